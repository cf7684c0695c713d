#pragma once
// TvekDBDataset: a platform dataset (rtl/db) seen as a report dataset. It opens and walks the platform
// dataset for the report, maps the report's field names (aliases) to platform fields, and turns field
// values into variants and display texts.
//
// While initialised it puts its own AfterOpen and BeforeClose handlers on the platform dataset and
// chains to the ones it found there; Finalize and the destructor put the found ones back, and a second
// Initialize never saves its own handler as the one to chain to. The report calls Finalize for every
// dataset it initialised, also when the build fails.

#include "core/data/vekDataSets.h"
#include "rtl/db/DB.h"
#include <array>

namespace vekora {

class TvekDBDataset : public TvekCustomDBDataSet {
    VEK_CLASS(TvekDBDataset, TvekCustomDBDataSet)
public:
    explicit TvekDBDataset(TComponent* AOwner);
    ~TvekDBDataset() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // Setting one of the two to a non-nil value clears the other.
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    // The dataset actually used: DataSet, else the data source's dataset.
    TDataSet* DS() const { return FDS; }
    // FMT-BCD values as currency instead of floating point.
    bool BCDToCurrency() const { return FBCDToCurrency; }
    void SetBCDToCurrency(bool Value) { FBCDToCurrency = Value; }

    // Raises "DataSet <name> is not connected to data" without a platform dataset.
    void Initialize() override;
    void Finalize() override;
    // Raises "DataSet <name> is not connected to data" without a platform dataset.
    void Open() override;
    void Close() override;
    void First() override;
    void Next() override;
    void Prior() override;
    bool Eof() override;
    int RecordCount() override;

    // A name the last open did not list, or whose platform field is missing, gives "Field not found:"
    // (and Null) and adds the error to the report; with no open platform dataset the text is
    // UserName."Index".
    QString GetDisplayText(const QString& Index) override;
    Variant GetValue(const QString& Index) override;
    int GetDisplayWidth(const QString& Index) override;
    TvekFieldType GetFieldType(const QString& Index) override;
    bool IsBlobField(const QString& FieldName) override;
    // Into a TvekWideStrings (memo and wide memo fields) or a stream (rewound to 0).
    void AssignBlobTo(const QString& FieldName, TObject* Target) override;
    void GetFieldList(TStrings* List) override;

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Templates keep the links only for an adapter outside a report (on a form or data module).
    bool IsLinkStored() const { return Report() == nullptr; }
    void SetDS(TDataSet* Value);
    void UpdateDS();
    void InstallHandlers();
    void RestoreHandlers();
    void EnsureOpen();
    [[noreturn]] void NotConnected() const;
    // The platform field listed under Index at the last open; nil when unlisted or missing.
    TField* ListedField(const QString& Index) const;
    QString FieldNotFound(const QString& Index) const;
    QString QuotedName(const QString& Index) const;
    // The adapter's AfterOpen (step A) and BeforeClose (step B); Sender nil when called directly.
    void DoAfterOpen(TDataSet* Sender);
    void DoBeforeClose(TDataSet* Sender);

    TBookmark FBookmark;
    TDataSet* FDataSet = nullptr;
    TDataSource* FDataSource = nullptr;
    TDataSet* FDS = nullptr;
    bool FEofFlag = false;
    bool FBCDToCurrency = false;
    // The handlers found on FDS while the adapter's own are installed there.
    bool FHandlersInstalled = false;
    TDataSetNotifyEvent FSavedAfterOpen;
    TDataSetNotifyEvent FSavedBeforeClose;
    // What ListedField found for the last few names: every printed field asks, and the search through
    // the listed names costs more than reading the value. A hit holds while the list's stamp does.
    struct TFieldHit {
        QString Name;
        TField* Field = nullptr;
        quint64 Stamp = 0;
        // How GetValue reads the field (its class decides; see ValueRead).
        int Read = 0;
    };
    mutable std::array<TFieldHit, 8> FFieldHits;
    mutable unsigned FNextFieldHit = 0;
    // ListedField's answer with the way to read it; nil when the platform dataset is not open.
    const TFieldHit* FieldHit(const QString& Index) const;
};

} // namespace vekora
