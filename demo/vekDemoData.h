#pragma once
// The demo's data module: nine sample tables read from XML data packets in one folder, each offered to
// reports as a TvekDBDataset under its user name ("Bio", "Customers", "Cross", "Unicode", "Orders",
// "Items", "Parts", "Sales", "Country"). Orders follow the current customer, items the current order
// and parts the current item.
//
// Every table loads on its own: a missing or broken file is reported in Errors and leaves that table
// out (its report dataset is not created), while the others load as usual. The adapters join the
// global dataset list while the module lives.

#include "core/data/vekDBSet.h"
#include "rtl/Component.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QStringList>
#include <memory>

namespace vekora {

class TDataModule3 : public TComponent {
    VEK_CLASS(TDataModule3, TComponent)
public:
    explicit TDataModule3(TComponent* AOwner = nullptr);
    ~TDataModule3() override;

    // Loads the nine tables from DataDir (the "Data" folder); an error per table that failed.
    void DataModuleCreate(const QString& DataDir);
    const QStringList& Errors() const { return FErrors; }

    // The report dataset of a user name ("Bio", ...); nil for a table that did not load.
    TvekDBDataset* ReportDataSet(const QString& UserName) const;

    // The client datasets and the links between them.
    TClientDataSet* CDBio;
    TClientDataSet* CDCust;
    TClientDataSet* CDCross;
    TClientDataSet* CDUnicode;
    TClientDataSet* CDCountry;
    TClientDataSet* CDCustQuery;
    TClientDataSet* CDorders;
    TClientDataSet* CDItems;
    TClientDataSet* CDparts;
    // Tables of the sample set that no sample uses: declared, never loaded.
    TClientDataSet* CDCurQuote;
    TClientDataSet* CDEmpl;
    TClientDataSet* CDnextcust;
    TClientDataSet* CDnextitem;
    TClientDataSet* CDnextord;
    TClientDataSet* CDVendors;
    TDataSource* CustDS;
    TDataSource* OrdersDS;
    TDataSource* ItemsDS;

    // The report datasets, nil until loaded.
    TvekDBDataset* FBiolife = nullptr;
    TvekDBDataset* FCustomers = nullptr;
    TvekDBDataset* FCrossTest = nullptr;
    TvekDBDataset* FUnicode = nullptr;
    TvekDBDataset* FOrders = nullptr;
    TvekDBDataset* FItems = nullptr;
    TvekDBDataset* FPart = nullptr;
    TvekDBDataset* FSales = nullptr;
    TvekDBDataset* FCountry = nullptr;

private:
    QStringList FErrors;
};

// The file names of the nine tables, in loading order.
const QStringList& vekDemoDataFiles();

// The "FIELD=Shown name" lines of the demo table whose user name is UserName (its templates name
// the fields so), empty for any other name.
QStringList vekDemoFieldAliases(const QString& UserName);

// The data module with the nine tables loaded from DataDir, for the demo window and the command line;
// the datasets stay registered until the module is freed. Errors gets one line per table that failed.
std::unique_ptr<TDataModule3> vekDemoRegisterTables(const QString& DataDir, QStringList& Errors);

} // namespace vekora
