#pragma once
// Report datasets: the record sources that bands iterate over and text objects read fields from.
//
// The report drives a dataset in this order: it sets ReportRef and calls Initialize; the engine calls
// First, reads values and calls Next until Eof; at the end the report calls Finalize, also when the
// build failed, so that a dataset can give back what Initialize took.
//
// Ranges: RangeBegin rbFirst starts at the first record, rbCurrent at the one current when the source
// was opened. RangeEnd reLast runs to the source's end, reCurrent stops after the record current when
// opened, reCount after RangeEndCount records (numbered 0 to RangeEndCount - 1 in RecNo).
//
// Every dataset is in the global dataset list (core/report/vekGlobalDataSets.h) from its construction
// to its destruction.

#include "core/objects/vekDialogComponent.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"
#include <functional>
#include <memory>

namespace vekora {

VEK_ENUM(TvekRangeBegin, rbFirst, rbCurrent)
VEK_ENUM(TvekRangeEnd, reLast, reCurrent, reCount)
VEK_ENUM(TvekFieldType, fftNumeric, fftString, fftBoolean)

using TvekCheckEOFEvent = std::function<void(TObject* Sender, bool& Eof)>;
using TvekGetValueEvent = std::function<void(const QString& VarName, Variant& Value)>;
using TvekNewGetValueEvent = std::function<void(TObject* Sender, const QString& VarName, Variant& Value)>;

// What a dataset asks of the report it serves (its ReportRef): the name of the object being printed
// and the list that collects the report's errors. The report class implements it.
class IvekDataSetReport {
public:
    virtual ~IvekDataSetReport() = default;
    virtual QString CurObject() const = 0;
    virtual TStrings* Errors() const = 0;
};

// Releases the global dataset list's lock that a dataset's destructor took, after every base of the
// dataset has gone: no lookup of the list runs while a dataset is taken apart. It is the first base,
// so that it is destroyed last; it has no state, so it adds nothing to the object's layout.
class TvekDataSetListHold {
protected:
    TvekDataSetListHold() = default;
    ~TvekDataSetListHold();
    // Takes the lock for the release above.
    static void Hold();
};

class TvekDataSet : private TvekDataSetListHold, public TvekDialogComponent {
    VEK_CLASS(TvekDataSet, TvekDialogComponent)
public:
    explicit TvekDataSet(TComponent* AOwner);
    ~TvekDataSet() override;
    static void DeclareProperties(TPropertyBuilder& P);

    virtual QString GetDisplayText(const QString& Index);
    virtual int GetDisplayWidth(const QString& Index);
    virtual TvekFieldType GetFieldType(const QString& Index);
    virtual Variant GetValue(const QString& Index);
    // Raises "Invalid property value" for an empty or all-blank name; stores the name as given.
    virtual void SetUserName(const QString& Value);
    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual void Open();
    virtual void Close();
    virtual void First();
    virtual void Next();
    virtual void Prior();
    virtual bool Eof();
    virtual int FieldsCount() { return 0; }
    virtual bool IsBlobField(const QString& FieldName);
    // RangeEndCount for a first-to-count range, else 0 (unknown).
    virtual int RecordCount();
    virtual void AssignBlobTo(const QString& FieldName, TObject* Target);
    virtual void GetFieldList(TStrings* List);

    // Whether GetFieldList lists the name (ignoring case).
    bool HasField(const QString& FieldName);

    // A user name that is empty or equal to the name follows the name.
    void SetName(const QString& NewName) override;

    bool CloseDataSource() const { return FCloseDataSource; }
    void SetCloseDataSource(bool Value) { FCloseDataSource = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    bool OpenDataSource() const { return FOpenDataSource; }
    void SetOpenDataSource(bool Value) { FOpenDataSource = Value; }
    TvekRangeBegin RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TvekRangeBegin Value) { FRangeBegin = Value; }
    TvekRangeEnd RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TvekRangeEnd Value) { FRangeEnd = Value; }
    int RangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int Value) { FRangeEndCount = Value; }
    const QString& UserName() const { return FUserName; }
    int RecNo() const { return FRecNo; }
    // The report this dataset serves in the current build; cleared when that report is freed.
    TvekComponent* ReportRef() const { return FReportRef; }
    void SetReportRef(TvekComponent* Value);

    TvekCheckEOFEvent OnCheckEOF;
    TNotifyEvent OnFirst;
    TNotifyEvent OnNext;
    TNotifyEvent OnPrior;
    TNotifyEvent OnOpen;
    TNotifyEvent OnClose;

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    // Appends "<current object>: Text" to the errors of the report in ReportRef, when there is one.
    void AddReportError(const QString& Text);

    bool FInitialized = false;
    int FRecNo = 0;

private:
    bool FCloseDataSource = false;
    bool FEnabled = true;
    bool FEof = false;
    bool FOpenDataSource = true;
    TvekRangeBegin FRangeBegin = rbFirst;
    TvekRangeEnd FRangeEnd = reLast;
    int FRangeEndCount = 0;
    TvekComponent* FReportRef = nullptr;
    QString FUserName;
};

// A dataset whose field names are a list and whose values come from events.
class TvekUserDataSet : public TvekDataSet {
    VEK_CLASS(TvekUserDataSet, TvekDataSet)
public:
    explicit TvekUserDataSet(TComponent* AOwner);
    ~TvekUserDataSet() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TStrings* Fields() const { return FFields.get(); }
    // Copies the lines.
    void SetFields(TStrings* Value);

    // Both events run when both are set; the second sees what the first left, and wins.
    QString GetDisplayText(const QString& Index) override;
    Variant GetValue(const QString& Index) override;
    int FieldsCount() override { return FFields->Count(); }
    void GetFieldList(TStrings* List) override;

    TvekGetValueEvent OnGetValue;
    TvekNewGetValueEvent OnNewGetValue;

private:
    std::unique_ptr<TStringList> FFields;
};

// Base of the datasets over a database: field aliases ("FieldName=Alias" lines; a field name starting
// with "-" hides the field) and the fields found when the source opens.
class TvekCustomDBDataSet : public TvekDataSet {
    VEK_CLASS(TvekCustomDBDataSet, TvekDataSet)
public:
    explicit TvekCustomDBDataSet(TComponent* AOwner);
    ~TvekCustomDBDataSet() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TStrings* FieldAliases() const { return FFieldAliases.get(); }
    // Copies the lines.
    void SetFieldAliases(TStrings* Value);
    // The names GetFieldList gave at the last open, sorted, ignoring case, each with its platform field
    // (nil when the source lacks it).
    TStringList* Fields() const { return FFields.get(); }

    int FieldsCount() override;
    // Alias to field name, and field name to alias; a name in no line comes back unchanged.
    QString ConvertAlias(const QString& Name) const;
    QString GetAlias(const QString& Name) const;

private:
    std::unique_ptr<TStringList> FFieldAliases;
    std::unique_ptr<TStringList> FFields;
};

// Base of the components of a database engine package (none in this library).
class TvekDBComponents : public TComponent {
    VEK_CLASS(TvekDBComponents, TComponent)
public:
    explicit TvekDBComponents(TComponent* AOwner) : TComponent(AOwner) {}
    virtual QString GetDescription() { return QString(); }
};

// Base of a database connection of a database engine package; the base holds nothing.
class TvekCustomDatabase : public TvekDialogComponent {
    VEK_CLASS(TvekCustomDatabase, TvekDialogComponent)
public:
    explicit TvekCustomDatabase(TComponent* AOwner) : TvekDialogComponent(AOwner) {}

    virtual void SetConnected(bool Value) { Q_UNUSED(Value); }
    virtual void SetDatabaseName(const QString& Value) { Q_UNUSED(Value); }
    virtual void SetLoginPrompt(bool Value) { Q_UNUSED(Value); }
    virtual void SetParams(TStrings* Value) { Q_UNUSED(Value); }
    virtual bool GetConnected() { return false; }
    virtual QString GetDatabaseName() { return QString(); }
    virtual bool GetLoginPrompt() { return false; }
    virtual TStrings* GetParams() { return nullptr; }
    virtual QString ToString() { return QString(); }
    virtual void FromString(const QString& Connection) { Q_UNUSED(Connection); }
    virtual void SetLogin(const QString& Login, const QString& Password) {
        Q_UNUSED(Login);
        Q_UNUSED(Password);
    }

    bool Connected() { return GetConnected(); }
    QString DatabaseName() { return GetDatabaseName(); }
    bool LoginPrompt() { return GetLoginPrompt(); }
    TStrings* Params() { return GetParams(); }
};

// Makes the dataset classes known by name to the serializer and the designer.
void vekRegisterDataSetClasses();

} // namespace vekora
