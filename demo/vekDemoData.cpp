/*
 * Builds the demo's datasets from one static table whose rows tie a client dataset, a report
 * adapter, a file and alias text together through pointers to members. The constructor creates the
 * client datasets and chains four of them by key. Loading then walks the rows, reads each file and
 * creates an adapter only where the read succeeded. Lookup by user name, the alias and file lists
 * and the destructor walk the same rows, so a lookup finds a dataset only after loading.
 */
#include "demo/vekDemoData.h"

#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace vekora {

namespace {
namespace vekDemoDataModule {

// Each entry is a field name, "=" and the shown name. Adjacent literals are joined without a
// separator, so a line that is followed by another must keep its closing ";".
const char kBioAliases[] = "Species No=Species No;Category=Category;Common_Name=Common Name;"
                           "Species Name=Species Name;Length (cm)=Length (cm);Length_In=Length In;"
                           "Notes=Notes;Graphic=Graphic";
const char kCustAliases[] = "CustNo=Cust No;Company=Company;Addr1=Addr1;Addr2=Addr2;City=City;State=State;"
                            "Zip=Zip;Country=Country;Phone=Phone;FAX=FAX;TaxRate=Tax Rate;Contact=Contact;"
                            "LastInvoiceDate=Last Invoice Date";
const char kOrderAliases[] =
    "OrderNo=Order No;CustNo=Cust No;CustCompany=Cust Company;SaleDate=Sale Date;ShipDate=Ship Date;"
    "EmpNo=Emp No;ShipToContact=Ship To Contact;ShipToAddr1=Ship To Addr1;ShipToAddr2=Ship To Addr2;"
    "ShipToCity=Ship To City;ShipToState=Ship To State;ShipToZip=Ship To Zip;ShipToCountry=Ship To Country;"
    "ShipToPhone=Ship To Phone;ShipVIA=Ship VIA;PO=PO;Terms=Terms;PaymentMethod=Payment Method;"
    "ItemsTotal=Items Total;TaxRate=Tax Rate;Freight=Freight;AmountPaid=Amount Paid";
const char kPartAliases[] = "PartNo=Part No;VendorNo=Vendor No;Description=Description;OnHand=On Hand;"
                            "OnOrder=On Order;Cost=Cost;ListPrice=List Price";

// One report dataset of the module, in creation order. Aliases nil: the list is left alone; empty: only
// the separator settings are made.
struct TTable {
    // Pointers to members, applied with this->*, let one constant table serve whichever module
    // instance walks it.
    TClientDataSet* TDataModule3::*Client;
    TvekDBDataset* TDataModule3::*Adapter;
    const char* Name;
    const char* UserName;
    const char* File;
    const char* Aliases;
};

// Row order is the loading order and the order of the file list. A new row needs its client
// dataset created in the constructor, because loading uses that pointer without a null test.
const TTable kTables[] = {
    {&TDataModule3::CDBio, &TDataModule3::FBiolife, "Biolife", "Bio", "biolife.xml", kBioAliases},
    {&TDataModule3::CDCust, &TDataModule3::FCustomers, "Customers", "Customers", "customer.xml",
     kCustAliases},
    {&TDataModule3::CDCross, &TDataModule3::FCrossTest, "Cross", "Cross", "crosstest.xml", nullptr},
    {&TDataModule3::CDUnicode, &TDataModule3::FUnicode, "Unicode", "Unicode", "unicode.xml", nullptr},
    {&TDataModule3::CDorders, &TDataModule3::FOrders, "Orders", "Orders", "orders.xml", kOrderAliases},
    {&TDataModule3::CDItems, &TDataModule3::FItems, "Items", "Items", "items.xml", ""},
    {&TDataModule3::CDparts, &TDataModule3::FPart, "Parts", "Parts", "parts.xml", kPartAliases},
    {&TDataModule3::CDCustQuery, &TDataModule3::FSales, "Sales", "Sales", "customer_query.xml", ""},
    {&TDataModule3::CDCountry, &TDataModule3::FCountry, "Country", "Country", "country.xml", nullptr},
};

// The module is passed as owner, so the destructor deletes only the adapters by hand.
TClientDataSet* NewClient(TDataModule3* Owner, const char* Name) {
    auto* D = new TClientDataSet(Owner);
    D->SetName(QString::fromLatin1(Name));
    return D;
}

TDataSource* NewSource(TDataModule3* Owner, const char* Name, TDataSet* DataSet) {
    auto* S = new TDataSource(Owner);
    S->SetName(QString::fromLatin1(Name));
    S->SetDataSet(DataSet);
    return S;
}

// One key name serves both as the master's field and as the detail's index, so both tables must
// call it the same, as customers and orders do with CustNo.
void LinkDetail(TClientDataSet* Detail, TDataSource* Master, const char* Key) {
    Detail->SetMasterSource(Master);
    Detail->SetMasterFields(QString::fromLatin1(Key));
    Detail->SetIndexFieldNames(QString::fromLatin1(Key));
    Detail->SetPacketRecords(0);
}

} // namespace vekDemoDataModule
} // namespace

using namespace vekDemoDataModule;

TDataModule3::TDataModule3(TComponent* AOwner) : TComponent(AOwner) {
    CDBio = NewClient(this, "CDBio");
    CDCust = NewClient(this, "CDCust");
    CDCust->SetIndexFieldNames(QStringLiteral("Company"));
    CDCross = NewClient(this, "CDCross");
    CDUnicode = NewClient(this, "CDUnicode");
    CDCountry = NewClient(this, "CDCountry");
    // Ordering by continent keeps the countries of one continent next to each other.
    CDCountry->SetIndexFieldNames(QStringLiteral("Continent"));
    CDCustQuery = NewClient(this, "CDCustQuery");
    CDorders = NewClient(this, "CDorders");
    CDItems = NewClient(this, "CDItems");
    CDparts = NewClient(this, "CDparts");
    CDCurQuote = NewClient(this, "CDCurQuote");
    CDEmpl = NewClient(this, "CDEmpl");
    CDnextcust = NewClient(this, "CDnextcust");
    CDnextitem = NewClient(this, "CDnextitem");
    CDnextord = NewClient(this, "CDnextord");
    CDVendors = NewClient(this, "CDVendors");
    // Each source needs its dataset to exist, and each link below needs its source, so this order
    // of creation has to stay.
    CustDS = NewSource(this, "CustDS", CDCust);
    OrdersDS = NewSource(this, "OrdersDS", CDorders);
    ItemsDS = NewSource(this, "ItemsDS", CDItems);
    LinkDetail(CDorders, CustDS, "CustNo");
    LinkDetail(CDItems, OrdersDS, "OrderNo");
    LinkDetail(CDparts, ItemsDS, "PartNo");
}

TDataModule3::~TDataModule3() {
    // The adapters leave the global list and unhook from their client datasets before those go.
    for (const TTable& T : kTables) {
        // Deleting null does nothing, so a row whose table never loaded needs no test.
        delete (this->*T.Adapter);
        this->*T.Adapter = nullptr;
    }
}

// A second call clears the old errors and retries only the tables that have no adapter yet; loaded
// ones are skipped.
void TDataModule3::DataModuleCreate(const QString& DataDir) {
    FErrors.clear();
    const QDir Dir(DataDir);
    for (const TTable& T : kTables) {
        if (this->*T.Adapter != nullptr) continue;
        TClientDataSet* Client = this->*T.Client;
        const QString File = Dir.filePath(QString::fromLatin1(T.File));
        // A failed read leaves the adapter member null and moves on to the next row: without
        // orders.xml, FOrders stays null while items.xml is still tried.
        try {
            Client->LoadFromFile(File);
        } catch (const Exception& E) {
            FErrors << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(File), E.Message());
            continue;
        }
        auto* DS = new TvekDBDataset(this);
        DS->SetName(QString::fromLatin1(T.Name));
        DS->SetUserName(QString::fromLatin1(T.UserName));
        DS->SetDataSet(Client);
        if (T.Aliases != nullptr) {
            // Pairs hold blanks ("Species No=Species No"); only ";" separates them.
            auto* Aliases = static_cast<TStringList*>(DS->FieldAliases());
            Aliases->SetDelimiter(QLatin1Char(';'));
            Aliases->SetStrictDelimiter(true);
            // The text is split by the two settings above, so they must be made first.
            if (*T.Aliases != 0) Aliases->SetDelimitedText(QString::fromLatin1(T.Aliases));
        }
        this->*T.Adapter = DS;
    }
}

// Reads only the static table, so it works without a module. "bio" gives eight lines, the first
// "Species No=Species No"; "Items", whose alias text is empty, gives none.
QStringList vekDemoFieldAliases(const QString& UserName) {
    for (const TTable& T : kTables)
        if (T.Aliases != nullptr && *T.Aliases != 0 &&
            QString::fromLatin1(T.UserName).compare(UserName, Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(T.Aliases).split(u';', Qt::SkipEmptyParts);
    return {};
}

// Compares the adapter's present user name, not the one in the row. The module keeps ownership of
// the result, which must not be used after the module is gone.
TvekDBDataset* TDataModule3::ReportDataSet(const QString& UserName) const {
    for (const TTable& T : kTables) {
        TvekDBDataset* DS = this->*T.Adapter;
        if (DS != nullptr && DS->UserName().compare(UserName, Qt::CaseInsensitive) == 0) return DS;
    }
    return nullptr;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QStringList& vekDemoDataFiles() {
    static const QStringList Files = [] {
        QStringList L;
        for (const TTable& T : kTables) L << QString::fromLatin1(T.File);
        return L;
    }();
    return Files;
}

// New errors are appended and earlier lines in Errors stay. The caller must hold the returned
// module, since its destructor deletes the adapters.
std::unique_ptr<TDataModule3> vekDemoRegisterTables(const QString& DataDir, QStringList& Errors) {
    auto Module = std::make_unique<TDataModule3>();
    Module->DataModuleCreate(DataDir);
    Errors << Module->Errors();
    return Module;
}

} // namespace vekora
