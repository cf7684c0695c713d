/*
 * Tests the demo's data module by registering its tables from a folder of XML files and reading
 * them through their datasets. One test walks each table on its own, another walks the customer,
 * order, item and part links, and a third damages copies of the files to see that the remaining
 * tables still load. The last hands the data files and sample templates to an external XML
 * checker. Registration returns the module that owns the datasets and fills a list of errors. The
 * tests bracket reading with Initialize and Open before it, Close and Finalize after it.
 */
#include "demo/vekDemoData.h"

#include "core/report/vekGlobalDataSets.h"
#include "rtl/StringList.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

QString vekDemoDataDir() {
    return QStringLiteral(VEKORA_DEMO_DIR "/Data");
}

// The field list a report sees: aliases where the module gives them.
QStringList vekDemoFieldList(TvekDataSet* DS) {
    // The list lives on the stack and the dataset fills it through the pointer; the names are
    // copied out before it goes.
    TStringList List;
    DS->GetFieldList(&List);
    QStringList Out;
    for (int I = 0; I < List.Count(); ++I) Out << List.Strings(I);
    return Out;
}

} // namespace

TEST(DemoData, NineTablesUnderTheirUserNames) {
    QStringList Errors;
    // Problems arrive in Errors, one entry per table that fails, so an empty list means every file
    // loaded.
    auto Module = vekDemoRegisterTables(vekDemoDataDir(), Errors);
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();

    struct Row {
        const char* UserName;
        const char* Name;
        const char* SomeField; // as reports name it
        // A lower bound compared with >=, so records can be added to a file without touching this
        // table.
        int MinRecords;
    };
    const Row Rows[] = {
        {"Bio", "Biolife", "Common Name", 10},      {"Customers", "Customers", "Last Invoice Date", 15},
        {"Cross", "Cross", "Amount", 50},           {"Unicode", "Unicode", "Greeting", 8},
        {"Orders", "Orders", "Ship To Country", 1}, {"Items", "Items", "PartNo", 1},
        {"Parts", "Parts", "List Price", 1},        {"Sales", "Sales", "ItemsTotal", 30},
        {"Country", "Country", "Continent", 10}};
    for (const Row& R : Rows) {
        SCOPED_TRACE(R.UserName);
        // Templates find the tables by user name in the global list.
        TvekDataSet* DS = vekFindDataSet(nullptr, QString::fromLatin1(R.UserName), Module.get());
        ASSERT_NE(DS, nullptr);
        // The global search and the module's own lookup must give the very same object, not just
        // two datasets of equal name.
        EXPECT_EQ(DS, Module->ReportDataSet(QString::fromLatin1(R.UserName)));
        EXPECT_EQ(DS->Name(), QString::fromLatin1(R.Name));
        DS->Initialize();
        DS->Open();
        EXPECT_TRUE(vekDemoFieldList(DS).contains(QString::fromLatin1(R.SomeField)))
            << vekDemoFieldList(DS).join(',').toStdString();
        int Count = 0;
        // Counts by walking to Eof, which also proves that the records can be stepped through.
        for (DS->First(); !DS->Eof(); DS->Next()) ++Count;
        EXPECT_GE(Count, R.MinRecords);
        DS->Close();
        DS->Finalize();
    }
    // "Biolife" is the component's name only.
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("Biolife"), Module.get()), nullptr);
    // Freed with the module, the datasets leave the global list.
    Module.reset();
    // Searches without naming an owner; a dataset left registered after the reset would be found
    // here as a dangling pointer.
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("Bio"), nullptr), nullptr);
}

TEST(DemoData, AliasesOrderAndLinks) {
    QStringList Errors;
    auto Module = vekDemoRegisterTables(vekDemoDataDir(), Errors);
    ASSERT_TRUE(Errors.isEmpty());
    TvekDBDataset* Cust = Module->FCustomers;
    TvekDBDataset* Orders = Module->FOrders;
    // Both datasets stay open together, because the orders shown depend on where the customer
    // dataset stands.
    Cust->Initialize();
    Orders->Initialize();
    Cust->Open();
    Orders->Open();
    // Fields appear under their aliases; values come through them.
    const QStringList Fields = vekDemoFieldList(Cust);
    EXPECT_TRUE(Fields.contains("Cust No"));
    EXPECT_FALSE(Fields.contains("CustNo"));
    EXPECT_TRUE(vekDemoFieldList(Module->FBiolife).contains("Length In"));

    // Customers by company name; orders follow the current customer, and every customer has some.
    QString Previous;
    int Customers = 0, Orders1 = 0;
    for (Cust->First(); !Cust->Eof(); Cust->Next()) {
        const QString Company = Cust->GetValue("Company").ToString();
        // Previous starts null, which sorts before any name, so the first customer passes. After
        // that a name may equal its predecessor but not precede it, ignoring case.
        EXPECT_LE(Previous.compare(Company, Qt::CaseInsensitive), 0) << Company.toStdString();
        Previous = Company;
        const Variant No = Cust->GetValue("Cust No");
        int Count = 0;
        // First is called again for each customer, so the walk begins at the first order linked to
        // the customer now current.
        for (Orders->First(); !Orders->Eof(); Orders->Next()) {
            EXPECT_EQ(Orders->GetValue("Cust No").ToString(), No.ToString());
            // The company name read through the order must match the master's, which checks the
            // lookup as well as the link.
            EXPECT_EQ(Orders->GetValue("Cust Company").ToString(), Company);
            ++Count;
        }
        EXPECT_GE(Count, 1) << Company.toStdString();
        Orders1 += Count;
        ++Customers;
    }
    // Summed over all customers, the linked orders must equal the records stored. An order whose
    // customer does not exist would make the sum fall short; one shown under two customers would
    // make it too large.
    EXPECT_EQ(Orders1, Module->CDorders->StoredRecordCount());
    EXPECT_GT(Customers, 15);

    // Items follow the order and parts the item: the item's part is the one shown.
    Cust->First();
    // Puts both masters on their first record before the details open, so the loop below covers
    // the items of one order only.
    Orders->First();
    Module->FItems->Initialize();
    Module->FPart->Initialize();
    Module->FItems->Open();
    Module->FPart->Open();
    for (Module->FItems->First(); !Module->FItems->Eof(); Module->FItems->Next()) {
        EXPECT_EQ(Module->FItems->GetValue("OrderNo").ToString(), Orders->GetValue("Order No").ToString());
        // Each step of the items changes which part is linked, so the part dataset is positioned
        // anew before it is read. The assertion on Eof stops the test if an item has no part.
        Module->FPart->First();
        ASSERT_FALSE(Module->FPart->Eof());
        EXPECT_EQ(Module->FPart->GetValue("Part No").ToString(),
                  Module->FItems->GetValue("PartNo").ToString());
    }
    for (TvekDBDataset* DS : {Cust, Orders, Module->FItems, Module->FPart}) {
        DS->Close();
        DS->Finalize();
    }
}

// Works on copies in a temporary folder, so the demo's own files stay intact while three of them
// are damaged in different ways.
TEST(DemoData, EachTableLoadsOnItsOwn) {
    QTemporaryDir Dir;
    for (const QString& File : vekDemoDataFiles())
        ASSERT_TRUE(QFile::copy(QDir(vekDemoDataDir()).filePath(File), Dir.filePath(File)));
    // One file missing, one broken in the middle of a row, one whose index field is gone.
    ASSERT_TRUE(QFile::remove(Dir.filePath("customer.xml")));
    {
        QFile F(Dir.filePath("parts.xml"));
        ASSERT_TRUE(F.open(QIODevice::ReadWrite));
        const QByteArray Bytes = F.readAll();
        F.resize(0);
        F.write(Bytes.left(Bytes.size() / 2));
    }
    {
        QFile F(Dir.filePath("country.xml"));
        ASSERT_TRUE(F.open(QIODevice::ReadWrite));
        QByteArray Bytes = F.readAll();
        // Opening and closing tags change alike, so the file stays well-formed XML and only the
        // field name is missing. This separates a failing index from the parse failure of the
        // halved file.
        Bytes.replace("Continent", "Region");
        F.resize(0);
        F.seek(0);
        F.write(Bytes);
    }
    QStringList Errors;
    auto Module = vekDemoRegisterTables(Dir.path(), Errors);
    // Exactly three: a table that merely links to a damaged one must not add an error. The checks
    // by position below also fix the order of reporting.
    ASSERT_EQ(Errors.size(), 3) << Errors.join('\n').toStdString();
    EXPECT_TRUE(Errors[0].contains("customer.xml"));
    EXPECT_TRUE(Errors[1].contains("parts.xml"));
    EXPECT_TRUE(Errors[2].contains("country.xml"));
    EXPECT_EQ(Module->ReportDataSet("Customers"), nullptr);
    EXPECT_EQ(Module->ReportDataSet("Parts"), nullptr);
    EXPECT_EQ(Module->ReportDataSet("Country"), nullptr);
    // The six tables left of the nine, among them Orders and Items, whose linked tables are gone.
    for (const char* Name : {"Bio", "Cross", "Unicode", "Orders", "Items", "Sales"})
        EXPECT_NE(Module->ReportDataSet(Name), nullptr) << Name;
    // Without their master the orders all show.
    TvekDBDataset* Orders = Module->FOrders;
    Orders->Initialize();
    Orders->Open();
    int Count = 0;
    for (Orders->First(); !Orders->Eof(); Orders->Next()) ++Count;
    // With no customer dataset to filter them, the visible orders equal the stored ones.
    EXPECT_EQ(Count, Module->CDorders->StoredRecordCount());
    Orders->Close();
    Orders->Finalize();
}

TEST(DemoData, FilesAreWellFormedXml) {
    const QString Xmllint = QStandardPaths::findExecutable("xmllint");
    if (Xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    QStringList Files;
    for (const QString& File : vekDemoDataFiles()) Files << QDir(vekDemoDataDir()).filePath(File);
    const QDir Samples(QStringLiteral(VEKORA_DEMO_DIR "/samples"));
    for (const QString& File : Samples.entryList({"*.vk3"}, QDir::Files)) Files << Samples.filePath(File);
    // At least 32 files, so an empty or wrong samples folder cannot let the check pass unnoticed.
    ASSERT_GE(Files.size(), 9 + 23);
    QProcess P;
    P.start(Xmllint, QStringList{"--noout"} + Files);
    // -1 waits without a time limit; the exit code is valid only once the process has ended.
    ASSERT_TRUE(P.waitForFinished(-1));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
}
