/*
 * Gives report datasets their common behaviour: a row counter with range limits, events around
 * each step, and an entry in the global dataset list that is guarded by a lock. TvekDataSet
 * supplies neutral answers for fields and values, which descendants override and whose navigation
 * they extend by calling the inherited method. TvekUserDataSet gets its values from event
 * handlers, while TvekCustomDBDataSet keeps the alias lines and the field list that a database
 * adapter fills on opening. Errors found while reading go to the report the dataset is attached
 * to.
 */
#include "core/data/vekDataSets.h"

#include "core/data/vekDBSet.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/report/vekGlobalDataSets.h"

namespace vekora {

namespace {
namespace vek_datasets {

// A resource text, or the library's own wording when the loaded table lacks the key.
QString DataSetResText(const QString& Key, const QString& Fallback) {
    const QString Text = vekResources().Get(Key);
    // Relies on the resource table answering a missing key with the key itself.
    return Text == Key ? Fallback : Text;
}

// The text before the first "=" of an alias line (the whole line without one), and the text after it.
QString AliasLineName(const QString& Line) {
    // Only the first "=" separates: "A=B=C" has the name "A" and the value "B=C".
    const qsizetype Eq = Line.indexOf(u'=');
    return Eq < 0 ? Line : Line.left(Eq);
}

QString AliasLineValue(const QString& Line) {
    const qsizetype Eq = Line.indexOf(u'=');
    return Eq < 0 ? Line : Line.mid(Eq + 1);
}

// Locks taken by dataset destructors on this thread and not yet released by their last base. A
// dataset whose construction failed never took one, and its hold base then releases nothing (unless
// it was made inside another dataset's destruction, which no code of the library does).
thread_local int HeldDataSetLocks = 0;

} // namespace vek_datasets
} // namespace

using namespace vek_datasets;

// --- TvekDataSetListHold ----------------------------------------------------------------------------

void TvekDataSetListHold::Hold() {
    // Counted only once the lock is taken, so the count matches the releases this thread still
    // owes.
    GlobalDataSets()->Lock();
    ++HeldDataSetLocks;
}

TvekDataSetListHold::~TvekDataSetListHold() {
    if (HeldDataSetLocks == 0) return;
    --HeldDataSetLocks;
    GlobalDataSets()->Unlock();
}

// --- TvekDataSet ------------------------------------------------------------------------------------

TvekDataSet::TvekDataSet(TComponent* AOwner) : TvekDialogComponent(AOwner) {
    // The list is shared between threads, so it changes only under its lock; the locker releases
    // it when the constructor ends.
    TvekGlobalDataSetsLocker Locker(GlobalDataSets());
    GlobalDataSets()->Add(this);
}

TvekDataSet::~TvekDataSet() {
    // The lock stays held until the hold base goes, after the base classes, so that no other thread
    // walks the list while this dataset is being taken apart.
    Hold();
    GlobalDataSets()->Remove(this);
    // Withdraws the free notification from the report, which would otherwise still refer to this
    // dataset after its end.
    SetReportRef(nullptr);
    // The owner hears of the removal now, while this is still a dataset: from the base destructors on,
    // it would only see a plain component and keep a dangling entry in its dataset lists.
    if (Owner() != nullptr) Owner()->RemoveComponent(this);
}

void TvekDataSet::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Enabled"), &TvekDataSet::Enabled, &TvekDataSet::SetEnabled).Default(true);
    P.Prop(QStringLiteral("RangeBegin"), &TvekDataSet::RangeBegin, &TvekDataSet::SetRangeBegin)
        .Default(rbFirst);
    P.Prop(QStringLiteral("RangeEnd"), &TvekDataSet::RangeEnd, &TvekDataSet::SetRangeEnd).Default(reLast);
    P.Prop(QStringLiteral("RangeEndCount"), &TvekDataSet::RangeEndCount, &TvekDataSet::SetRangeEndCount)
        .Default(0);
    P.Prop(QStringLiteral("UserName"), &TvekDataSet::UserName, &TvekDataSet::SetUserName);
    P.Event(QStringLiteral("OnCheckEOF"), &TvekDataSet::OnCheckEOF, &TvekDataSet::OnCheckEOF);
    P.Event(QStringLiteral("OnFirst"), &TvekDataSet::OnFirst, &TvekDataSet::OnFirst);
    P.Event(QStringLiteral("OnNext"), &TvekDataSet::OnNext, &TvekDataSet::OnNext);
    P.Event(QStringLiteral("OnPrior"), &TvekDataSet::OnPrior, &TvekDataSet::OnPrior);
}

QString TvekDataSet::GetDisplayText(const QString& Index) {
    Q_UNUSED(Index);
    return QString();
}

int TvekDataSet::GetDisplayWidth(const QString& Index) {
    Q_UNUSED(Index);
    return 10;
}

TvekFieldType TvekDataSet::GetFieldType(const QString& Index) {
    Q_UNUSED(Index);
    return fftNumeric;
}

Variant TvekDataSet::GetValue(const QString& Index) {
    Q_UNUSED(Index);
    return Variant::Null();
}

void TvekDataSet::SetUserName(const QString& Value) {
    // Only the test trims: a name of blanks is refused, while " Orders " is stored with its
    // blanks.
    if (Value.trimmed().isEmpty())
        throw Exception(
            DataSetResText(QStringLiteral("prInvProp"), QStringLiteral("Invalid property value")));
    FUserName = Value;
}

void TvekDataSet::Open() {
    if (OnOpen) OnOpen(this);
}

void TvekDataSet::Close() {
    if (OnClose) OnClose(this);
}

void TvekDataSet::First() {
    // Rows count from 0, so FRecNo is 0 on the first row.
    FRecNo = 0;
    FEof = false;
    if (OnFirst) OnFirst(this);
}

void TvekDataSet::Next() {
    FEof = false;
    ++FRecNo;
    // With RangeEndCount 3, two calls take FRecNo from 0 to 2. The third reaches 3, is set back to
    // 2 so the counter stays on the last row, and raises FEof; OnNext does not fire for it.
    if (FRangeEnd == reCount && FRecNo >= FRangeEndCount) {
        FRecNo = FRangeEndCount - 1;
        FEof = true;
        return;
    }
    if (OnNext) OnNext(this);
}

void TvekDataSet::Prior() {
    --FRecNo;
    if (OnPrior) OnPrior(this);
}

bool TvekDataSet::Eof() {
    // FEof is needed because Next sets FRecNo back below the count. The comparison covers an empty
    // range: with RangeEndCount 0 the end is reached right after First. The handler receives this
    // answer and may change it either way.
    bool Result = FRangeEnd == reCount && (FRecNo >= FRangeEndCount || FEof);
    if (OnCheckEOF) OnCheckEOF(this, Result);
    return Result;
}

bool TvekDataSet::IsBlobField(const QString& FieldName) {
    Q_UNUSED(FieldName);
    return false;
}

int TvekDataSet::RecordCount() {
    // The count is known in advance only for a range that starts at the first row and ends by
    // count; for other ranges 0 stands for an unknown number, not for an empty dataset.
    return FRangeBegin == rbFirst && FRangeEnd == reCount ? FRangeEndCount : 0;
}

void TvekDataSet::AssignBlobTo(const QString& FieldName, TObject* Target) {
    Q_UNUSED(FieldName);
    Q_UNUSED(Target);
}

void TvekDataSet::GetFieldList(TStrings* List) {
    if (List != nullptr) List->Clear();
}

bool TvekDataSet::HasField(const QString& FieldName) {
    // Goes through the virtual GetFieldList, so it sees names as the descendant lists them,
    // aliases included, and rebuilds the list on each call.
    TStringList List;
    GetFieldList(&List);
    for (int I = 0; I < List.Count(); ++I)
        if (List[I].compare(FieldName, Qt::CaseInsensitive) == 0) return true;
    return false;
}

void TvekDataSet::SetName(const QString& NewName) {
    inherited::SetName(NewName);
    if (!NewName.isEmpty() && (FUserName.isEmpty() || FUserName == Name())) SetUserName(NewName);
}

void TvekDataSet::SetReportRef(TvekComponent* Value) {
    if (Value == FReportRef) return;
    // The notification moves along with the reference, so Notification can clear the pointer when
    // the report is freed first.
    if (FReportRef != nullptr) FReportRef->RemoveFreeNotification(this);
    FReportRef = Value;
    if (FReportRef != nullptr) FReportRef->FreeNotification(this);
}

void TvekDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FReportRef) FReportRef = nullptr;
}

void TvekDataSet::AddReportError(const QString& Text) {
    // The cast gives nil without a report, or when the object set is not one that collects errors;
    // the text is then dropped. Otherwise the entry starts with the object being evaluated, as in
    // "Memo1: " followed by the text.
    auto* Report = dynamic_cast<IvekDataSetReport*>(FReportRef);
    if (Report == nullptr) return;
    if (TStrings* Errors = Report->Errors()) Errors->Add(Report->CurObject() + QStringLiteral(": ") + Text);
}

// --- TvekUserDataSet --------------------------------------------------------------------------------

TvekUserDataSet::TvekUserDataSet(TComponent* AOwner)
    : TvekDataSet(AOwner), FFields(std::make_unique<TStringList>()) {}

TvekUserDataSet::~TvekUserDataSet() = default;

void TvekUserDataSet::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Fields"), &TvekUserDataSet::Fields, &TvekUserDataSet::SetFields);
    P.Event(QStringLiteral("OnGetValue"), &TvekUserDataSet::OnGetValue, &TvekUserDataSet::OnGetValue);
    P.Event(QStringLiteral("OnNewGetValue"), &TvekUserDataSet::OnNewGetValue,
            &TvekUserDataSet::OnNewGetValue);
}

void TvekUserDataSet::SetFields(TStrings* Value) {
    // Copies the lines, and the caller keeps its own list. Nil empties the fields, and the
    // dataset's own list is left as it is.
    if (Value == nullptr)
        FFields->Clear();
    else if (Value != FFields.get())
        FFields->Assign(Value);
}

QString TvekUserDataSet::GetDisplayText(const QString& Index) {
    QString Result;
    if (OnGetValue) {
        Variant Value = Variant::Null();
        OnGetValue(Index, Value);
        Result = VarToStr(Value);
    }
    // When both events are assigned, the answer of this one replaces the text made from
    // OnGetValue.
    if (OnNewGetValue) {
        Variant Value = Variant::Null();
        OnNewGetValue(this, Index, Value);
        Result = VarToStr(Value);
    }
    return Result;
}

Variant TvekUserDataSet::GetValue(const QString& Index) {
    Variant Result = Variant::Null();
    if (OnGetValue) OnGetValue(Index, Result);
    // Works on the same variant as OnGetValue, so this handler sees the earlier answer and can
    // keep or replace it. Without handlers the value is Null.
    if (OnNewGetValue) OnNewGetValue(this, Index, Result);
    return Result;
}

void TvekUserDataSet::GetFieldList(TStrings* List) {
    if (List == nullptr) return;
    List->Assign(FFields.get());
}

// --- TvekCustomDBDataSet ----------------------------------------------------------------------------

TvekCustomDBDataSet::TvekCustomDBDataSet(TComponent* AOwner)
    : TvekDataSet(AOwner), FFieldAliases(std::make_unique<TStringList>()),
      FFields(std::make_unique<TStringList>()) {
    // Sorting lets names be found by search instead of a walk, and names that differ only in case
    // fall together into one entry. The alias lines stay unsorted, since their order decides which
    // of two matching lines counts.
    FFields->SetSorted(true);
    FFields->SetDuplicates(dupIgnore);
    FFields->SetCaseSensitive(false);
}

TvekCustomDBDataSet::~TvekCustomDBDataSet() = default;

void TvekCustomDBDataSet::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("CloseDataSource"), &TvekCustomDBDataSet::CloseDataSource,
           &TvekCustomDBDataSet::SetCloseDataSource)
        .Default(false);
    P.Prop(QStringLiteral("FieldAliases"), &TvekCustomDBDataSet::FieldAliases,
           &TvekCustomDBDataSet::SetFieldAliases);
    P.Prop(QStringLiteral("OpenDataSource"), &TvekCustomDBDataSet::OpenDataSource,
           &TvekCustomDBDataSet::SetOpenDataSource)
        .Default(true);
    // OnOpen and OnClose are fired by TvekDataSet but published only from this class on.
    P.Event(QStringLiteral("OnClose"), &TvekCustomDBDataSet::OnClose, &TvekCustomDBDataSet::OnClose);
    P.Event(QStringLiteral("OnOpen"), &TvekCustomDBDataSet::OnOpen, &TvekCustomDBDataSet::OnOpen);
}

void TvekCustomDBDataSet::SetFieldAliases(TStrings* Value) {
    if (Value == nullptr)
        FFieldAliases->Clear();
    else if (Value != FFieldAliases.get())
        FFieldAliases->Assign(Value);
}

int TvekCustomDBDataSet::FieldsCount() {
    // Counts what GetFieldList offers now, not the list filled at the last open, so it does not
    // depend on an earlier Open.
    TStringList List;
    GetFieldList(&List);
    return List.Count();
}

// From report name to platform name, the reverse of GetAlias: with the line "CUST_NO=Customer",
// "Customer" gives "CUST_NO" here and "CUST_NO" gives "Customer" there. The first matching line
// wins, and a name without a line is returned unchanged, so both also work with no aliases at all.
QString TvekCustomDBDataSet::ConvertAlias(const QString& Name) const {
    for (int I = 0; I < FFieldAliases->Count(); ++I) {
        const QString Line = FFieldAliases->Get(I);
        if (vekCompareText(AliasLineValue(Line), Name) == 0) return AliasLineName(Line);
    }
    return Name;
}

QString TvekCustomDBDataSet::GetAlias(const QString& Name) const {
    for (int I = 0; I < FFieldAliases->Count(); ++I) {
        const QString Line = FFieldAliases->Get(I);
        if (vekCompareText(AliasLineName(Line), Name) == 0) return AliasLineValue(Line);
    }
    return Name;
}

void vekRegisterDataSetClasses() {
    // Makes the two concrete classes known by name, so that streamed components of these types can
    // be created; the base classes are left out.
    RegisterClasses({TvekUserDataSet::StaticClass(), TvekDBDataset::StaticClass()});
}

} // namespace vekora
