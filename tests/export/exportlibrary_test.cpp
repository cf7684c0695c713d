// The export library's registry of filter classes: what programs and the command line can create.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "export/vekExportCSV.h"
#include "export/vekExportHTML.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportODF.h"
#include "export/vekExportRTF.h"
#include "export/vekExportText.h"
#include "export/vekExportXML.h"
#include "rtl/Component.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// Exists only to be registered and created: the test checks its place in the lists and its derived
// name, and no export runs through it, so ExportObject can stay empty.
class TvekTestSheetExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekTestSheetExport, TvekCustomExportFilter)
public:
    // The leading dot and the capitals are there for the name check below: ".XSh" has to come out
    // as "xsh".
    explicit TvekTestSheetExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) { DefaultExt = ".XSh"; }
    void ExportObject(TvekComponent*) override {}
};

class TvekTestPlainExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekTestPlainExport, TvekCustomExportFilter)
public:
    explicit TvekTestPlainExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
        DefaultExt = "plain";
    }
    void ExportObject(TvekComponent*) override {}
};

// Walks the filter instances in the registry, not the registered classes, so a class shows up here
// only once a filter of it has been created.
QStringList RegisteredNames() {
    QStringList Names;
    for (int I = 0; I < vekExportFilters()->Count(); ++I)
        Names << vekExportFilters()->GetExportFilterItem(I)->Filter->ClassName();
    return Names;
}

} // namespace

TEST(ExportLibrary, FilterClassesAreCreatedInRegistrationOrderAndJoinTheRegistry) {
    vekRegisterExportLibrary();
    vekRegisterExportFilterClass(TvekTestSheetExport::StaticClass());
    vekRegisterExportFilterClass(TvekTestPlainExport::StaticClass());
    // Were the repeat accepted, the sheet class would stand last and both checks on the final two
    // classes would fail.
    vekRegisterExportFilterClass(TvekTestSheetExport::StaticClass()); // once only
    EXPECT_EQ(GetClass(QStringLiteral("tvektestsheetexport")), TvekTestSheetExport::StaticClass());

    const std::vector<TClass> Classes = vekExportFilterClasses();
    // Stops the test here because Classes.size() - 2 is unsigned and would wrap to a huge index
    // with fewer than two classes.
    ASSERT_GE(Classes.size(), 2u);
    EXPECT_EQ(Classes[Classes.size() - 2], TvekTestSheetExport::StaticClass());
    EXPECT_EQ(Classes.back(), TvekTestPlainExport::StaticClass());

    // Taken as a baseline because the registry may already hold other filters; only what is added
    // to it and removed again is checked.
    const QStringList Before = RegisteredNames();
    {
        // Owner frees the filters at the end of this block, so the plain pointers in Filters must
        // not be used after it.
        TComponent Owner(nullptr);
        const std::vector<TvekCustomExportFilter*> Filters = vekCreateExportFilters(&Owner);
        ASSERT_EQ(Filters.size(), Classes.size());
        EXPECT_EQ(Filters.back()->Owner(), &Owner);
        EXPECT_EQ(vekExportFilterName(Filters[Filters.size() - 2]), u"xsh");
        EXPECT_EQ(vekExportFilterName(Filters.back()), u"plain");
        const QStringList After = RegisteredNames();
        ASSERT_EQ(After.size(), Before.size() + int(Filters.size()));
        EXPECT_EQ(After.last(), u"TvekTestPlainExport");
        EXPECT_EQ(After[After.size() - 2], u"TvekTestSheetExport");
    }
    // Freed with their owner, they leave the registry.
    EXPECT_EQ(RegisteredNames(), Before);
}

TEST(ExportLibrary, OnlyFilterClassesRegister) {
    EXPECT_THROW(vekRegisterExportFilterClass(TComponent::StaticClass()), Exception);
    EXPECT_THROW(vekRegisterExportFilterClass(nullptr), Exception);
}

// A file name without a folder goes into the filter's default folder, for every table-like format; without
// a file name and a stream there is nothing to start.
template <class T> QString WriteIntoDefaultFolder(const QString& Name, const QString& Folder, bool& Refused) {
    std::unique_ptr<T> Filter(TvekCustomExportFilter::CreateNoRegister<T>());
    Filter->ShowProgress = false;
    // Tried with neither a file name nor a stream. The same filter is started again below, so a
    // refused start must leave it usable.
    Refused = !Filter->Start();
    Filter->FileName = Name;
    Filter->DefaultPath = Folder;
    if (!Filter->Start()) return QStringLiteral("no start");
    TvekReportPage Page(nullptr);
    Page.SetPaperSize(9);
    // The memo is declared after the page it belongs to, so it is destroyed first, while its page
    // still exists.
    TvekMemoView Memo(&Page);
    Memo.SetBounds(10, 10, 100, 20);
    Memo.Memo()->SetText(QStringLiteral("kept"));
    Filter->StartPage(&Page, 0);
    Filter->ExportObject(&Memo);
    Filter->FinishPage(&Page, 0);
    Filter->Finish();
    // Read after Finish, so the caller sees the path the filter settled on and not the bare name
    // it was given.
    return Filter->FileName;
}

TEST(ExportLibrary, ABareFileNameGoesIntoTheDefaultFolder) {
    vekRegisterExportLibrary();
    QTemporaryDir Dir, Elsewhere;
    // The working folder is another one, which must stay empty.
    const QString Current = QDir::currentPath();
    // The working folder belongs to the whole process, so it is put back at the end of the test,
    // before Elsewhere is deleted.
    ASSERT_TRUE(QDir::setCurrent(Elsewhere.path()));
    const struct {
        const char* Name;
        QString (*Write)(const QString&, const QString&, bool&);
    } Formats[] = {{"out.txt", &WriteIntoDefaultFolder<TvekSimpleTextExport>},
                   {"out.csv", &WriteIntoDefaultFolder<TvekCSVExport>},
                   {"out.xls", &WriteIntoDefaultFolder<TvekXMLExport>},
                   {"out.rtf", &WriteIntoDefaultFolder<TvekRTFExport>},
                   {"out.html", &WriteIntoDefaultFolder<TvekHTMLExport>},
                   {"out.ods", &WriteIntoDefaultFolder<TvekODSExport>},
                   {"out.odt", &WriteIntoDefaultFolder<TvekODTExport>}};
    for (const auto& F : Formats) {
        const QString Name = QString::fromLatin1(F.Name);
        // Starts as false so that the check passes only when the first Start was really refused.
        bool Refused = false;
        const QString Written = F.Write(Name, Dir.path(), Refused);
        EXPECT_TRUE(Refused) << F.Name;
        EXPECT_EQ(QFileInfo(Written).absoluteFilePath(), QDir(Dir.path()).filePath(Name)) << F.Name;
        // QFileInfo reports size 0 for a missing file too, so this one check covers both a file
        // not written and an empty one.
        EXPECT_GT(QFileInfo(Dir.filePath(Name)).size(), 0) << F.Name;
        EXPECT_FALSE(QFileInfo::exists(Elsewhere.filePath(Name))) << F.Name;
    }
    QDir::setCurrent(Current);
}

// On behalf of another caller a filter writes into the temporary folder, under the report's file name
// with its own extension, or under a new temporary name when the report has none.
template <class T> QString SlaveFileName(TvekReport* Report) {
    std::unique_ptr<T> Filter(TvekCustomExportFilter::CreateNoRegister<T>());
    Filter->ShowProgress = false;
    Filter->Report = Report;
    Filter->SlaveExport = true;
    // A name the slave export has to ignore: the caller expects a path in the temporary folder
    // whatever stands here.
    Filter->FileName = QStringLiteral("/chosen/elsewhere.out");
    if (!Filter->Start()) return QStringLiteral("no start");
    TvekReportPage Page(nullptr);
    Page.SetPaperSize(9);
    Filter->StartPage(&Page, 0);
    Filter->FinishPage(&Page, 0);
    Filter->Finish();
    return Filter->FileName;
}

TEST(ExportLibrary, ASlaveExportWritesIntoTheTemporaryFolderUnderTheReportsName) {
    vekRegisterExportLibrary();
    QTemporaryDir Temp;
    // A null result means the variable was unset, which differs from set but empty; the restoring
    // code below relies on that difference.
    const QByteArray OldTemp = qgetenv("TMPDIR");
    // On Unix Qt takes its temporary folder from TMPDIR, so the files land in a folder that this
    // test deletes.
    qputenv("TMPDIR", QFile::encodeName(Temp.path()));
    TvekReport Named(nullptr), Unnamed(nullptr);
    // Only the last extension is replaced: "sales.q3.vk3" becomes "sales.q3.csv", keeping the
    // inner dot.
    Named.SetFileName(QStringLiteral("/nowhere/sales.q3.vk3"));
    const struct {
        const char* Ext;
        QString (*Name)(TvekReport*);
    } Formats[] = {{"csv", &SlaveFileName<TvekCSVExport>},
                   {"xls", &SlaveFileName<TvekXMLExport>},
                   {"rtf", &SlaveFileName<TvekRTFExport>},
                   {"ods", &SlaveFileName<TvekODSExport>},
                   {"odt", &SlaveFileName<TvekODTExport>}};
    QStringList Made_;
    for (const auto& F : Formats) {
        const QString Ext = QString::fromLatin1(F.Ext);
        EXPECT_EQ(F.Name(&Named), QDir(Temp.path()).filePath(QStringLiteral("sales.q3.") + Ext)) << F.Ext;
        const QString Made = F.Name(&Unnamed);
        EXPECT_EQ(QFileInfo(Made).absolutePath(), QDir(Temp.path()).absolutePath()) << F.Ext;
        EXPECT_EQ(QFileInfo(Made).suffix(), Ext) << F.Ext;
        EXPECT_FALSE(Made_.contains(Made)) << F.Ext;
        Made_ << Made;
    }
    if (OldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", OldTemp);
    // The filters are gone by now, so this also shows that the files outlive the filter that wrote
    // them.
    for (const auto& F : Formats)
        EXPECT_TRUE(
            QFileInfo::exists(Temp.filePath(QStringLiteral("sales.q3.") + QString::fromLatin1(F.Ext))))
            << F.Ext;
}
