/*
 * Opens, walks and reads a platform dataset on behalf of a report. A run starts with Initialize,
 * which settles the dataset to use and puts the handlers on it, goes on through Open, First, Next
 * and Eof, and ends in Finalize; navigation and value calls open the dataset on demand through
 * EnsureOpen. Opening fills the sorted field list with report names and attaches a platform field
 * to each, and GetValue, GetDisplayText and the blob methods look names up there through a small
 * cache. FInitialized, FBookmark and the field list all describe the dataset in FDS, so they are
 * dropped when it changes or is freed.
 */
#include "core/data/vekDBSet.h"

#include "core/platform/vekRes.h"
#include "core/text/vekUnicodeUtils.h"

namespace vekora {

namespace {
namespace vek_dbset {

// Restores the adapter's handlers on the way out of Finalize, whatever Close or the bookmark did.
struct TvekDBSetFinalizeGuard {
    std::function<void()> Done;
    ~TvekDBSetFinalizeGuard() { Done(); }
};

// How GetValue reads a field of a class.
enum class TValueRead { AsVariant, BCD, LargeInt, TimeStamp, Blob };

// A function of the field's class alone: the adapter keeps it with the field it found.
TValueRead ValueRead(const TField* Field) {
    const TClass Class = Field->ClassType();
    if (Class->InheritsFrom(TFMTBCDField::StaticClass())) return TValueRead::BCD;
    if (Class->InheritsFrom(TLargeintField::StaticClass())) return TValueRead::LargeInt;
    if (Class->InheritsFrom(TSQLTimeStampField::StaticClass())) return TValueRead::TimeStamp;
    if (Class->InheritsFrom(TBlobField::StaticClass())) return TValueRead::Blob;
    return TValueRead::AsVariant;
}

} // namespace vek_dbset
} // namespace

TvekDBDataset::TvekDBDataset(TComponent* AOwner) : TvekCustomDBDataSet(AOwner) {}

TvekDBDataset::~TvekDBDataset() {
    // The installed handlers capture this adapter, so they must come off before it goes; a
    // platform dataset that outlives it would otherwise call into a destroyed object at its next
    // open or close.
    RestoreHandlers();
    FDS = nullptr;
}

void TvekDBDataset::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("BCDToCurrency"), &TvekDBDataset::BCDToCurrency, &TvekDBDataset::SetBCDToCurrency)
        .Default(false);
    P.Prop(QStringLiteral("DataSet"), &TvekDBDataset::DataSet, &TvekDBDataset::SetDataSet)
        .Stored(&TvekDBDataset::IsLinkStored);
    P.Prop(QStringLiteral("DataSource"), &TvekDBDataset::DataSource, &TvekDBDataset::SetDataSource)
        .Stored(&TvekDBDataset::IsLinkStored);
}

// --- links ------------------------------------------------------------------------------------------

void TvekDBDataset::SetDataSet(TDataSet* Value) {
    if (Value != FDataSet) {
        if (FDataSet != nullptr && FDataSet != FDS) FDataSet->RemoveFreeNotification(this);
        FDataSet = Value;
        if (FDataSet != nullptr) FDataSet->FreeNotification(this);
    }
    // Only a non-nil value clears the other link: setting DataSet to nil leaves DataSource in
    // place, and UpdateDS then falls back to it.
    if (Value != nullptr && FDataSource != nullptr) {
        FDataSource->RemoveFreeNotification(this);
        FDataSource = nullptr;
    }
    UpdateDS();
}

void TvekDBDataset::SetDataSource(TDataSource* Value) {
    if (Value != FDataSource) {
        if (FDataSource != nullptr) FDataSource->RemoveFreeNotification(this);
        FDataSource = Value;
        if (FDataSource != nullptr) FDataSource->FreeNotification(this);
    }
    if (Value != nullptr && FDataSet != nullptr) {
        FDataSet->RemoveFreeNotification(this);
        FDataSet = nullptr;
    }
    UpdateDS();
}

// DataSet wins over DataSource. A data source is asked for its dataset only at this moment, so
// when it is pointed elsewhere the adapter follows at the next Initialize or link change.
void TvekDBDataset::UpdateDS() {
    if (FDataSet != nullptr)
        SetDS(FDataSet);
    else if (FDataSource != nullptr)
        SetDS(FDataSource->DataSet());
    else
        SetDS(nullptr);
}

void TvekDBDataset::SetDS(TDataSet* Value) {
    // Initialize comes through here on every run; an unchanged dataset keeps its field list,
    // bookmark and handlers.
    if (Value == FDS) return;
    // The handlers belong to the dataset they were put on.
    RestoreHandlers();
    // The bookmark and the field objects in the list belong to the old dataset. With FInitialized
    // false, the next access opens the new one.
    FBookmark.clear();
    FInitialized = false;
    Fields()->Clear();
    FDS = Value;
    // Heard of when freed, also when it came through the data source.
    if (FDS != nullptr) FDS->FreeNotification(this);
}

void TvekDBDataset::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Must come before the link setters below: they end in SetDS, which with FDS already nil
    // returns at once instead of writing handlers into an object that is being destroyed.
    if (AComponent == FDS) {
        // A freed dataset fires nothing and takes its handlers with it.
        FHandlersInstalled = false;
        FSavedAfterOpen = nullptr;
        FSavedBeforeClose = nullptr;
        FDS = nullptr;
        FBookmark.clear();
        FInitialized = false;
        Fields()->Clear();
    }
    if (AComponent == FDataSource)
        SetDataSource(nullptr);
    else if (AComponent == FDataSet)
        SetDataSet(nullptr);
}

void TvekDBDataset::InstallHandlers() {
    // The installed test keeps the chain finite: if the adapter's own handler were saved as the
    // found one, DoAfterOpen would call itself without end.
    if (FDS == nullptr || FHandlersInstalled) return;
    FSavedAfterOpen = FDS->AfterOpen;
    FSavedBeforeClose = FDS->BeforeClose;
    FDS->AfterOpen = [this](TDataSet* Sender) { DoAfterOpen(Sender); };
    FDS->BeforeClose = [this](TDataSet* Sender) { DoBeforeClose(Sender); };
    FHandlersInstalled = true;
}

void TvekDBDataset::RestoreHandlers() {
    if (!FHandlersInstalled) return;
    FHandlersInstalled = false;
    if (FDS != nullptr) {
        FDS->AfterOpen = std::move(FSavedAfterOpen);
        FDS->BeforeClose = std::move(FSavedBeforeClose);
    }
    // Nulled explicitly, both for the case without a dataset and so that nothing depends on what
    // the moves left behind.
    FSavedAfterOpen = nullptr;
    FSavedBeforeClose = nullptr;
}

void TvekDBDataset::NotConnected() const {
    throw Exception(vekResFormat(QStringLiteral("dbNotConn"), {Variant(Name())}));
}

// --- life of a run ----------------------------------------------------------------------------------

void TvekDBDataset::Initialize() {
    UpdateDS();
    if (FDS == nullptr) NotConnected();
    InstallHandlers();
    FEofFlag = false;
    // Makes each run pass through Open again, also when the platform dataset is already open, so
    // that the field list and the bookmark are taken afresh.
    FInitialized = false;
}

void TvekDBDataset::Open() {
    if (FInitialized) return;
    if (FDS == nullptr) NotConnected();
    // Set before the platform dataset opens: a chained AfterOpen handler that reads through this
    // adapter then passes EnsureOpen instead of starting a second Open. A failure below takes it
    // back, so a later call can try again.
    FInitialized = true;
    try {
        FDS->Open();
        // The direct call fills the field list even if opening fired no event. Its nil Sender
        // keeps the chained handler from running a second time.
        DoAfterOpen(nullptr);
        // Remembers the record the dataset stands on now, before the report moves it. The same
        // bookmark serves as the start for rbCurrent, as the end for reCurrent, and as the place
        // Finalize returns to.
        if (RangeBegin() == rbCurrent || RangeEnd() == reCurrent)
            FBookmark = FDS->GetBookmark();
        else
            FBookmark.clear();
    } catch (...) {
        FInitialized = false;
        throw;
    }
    inherited::Open();
}

void TvekDBDataset::Close() {
    // OnClose fires first, while the platform dataset can still be read. The direct DoBeforeClose
    // resets the state even when no handler is installed.
    inherited::Close();
    DoBeforeClose(nullptr);
    if (FDS != nullptr) FDS->Close();
}

void TvekDBDataset::Finalize() {
    if (FDS == nullptr) return;
    // Runs after the Close at the end, so the chained BeforeClose still hears of that close, and
    // it also runs when GotoBookmark or Close throws.
    vek_dbset::TvekDBSetFinalizeGuard Guard{[this] {
        FBookmark.clear();
        RestoreHandlers();
        FInitialized = false;
    }};
    if (!FBookmark.isEmpty() && FDS->Active() && FDS->BookmarkValid(FBookmark)) FDS->GotoBookmark(FBookmark);
    FBookmark.clear();
    if (CloseDataSource()) Close();
}

void TvekDBDataset::DoAfterOpen(TDataSet* Sender) {
    // The list holds report names, so each is turned back into its platform name for the lookup:
    // with the alias line "CUST_NO=Customer" the list has "Customer" and FindField gets "CUST_NO".
    // A field that is missing leaves nil as the object, which the value methods report as not
    // found.
    TStringList* List = Fields();
    GetFieldList(List);
    if (FDS != nullptr)
        for (int I = 0; I < List->Count(); ++I)
            List->PutObject(I, FDS->FindField(ConvertAlias(List->Get(I))));
    if (FSavedAfterOpen && Sender != nullptr) FSavedAfterOpen(Sender);
}

void TvekDBDataset::DoBeforeClose(TDataSet* Sender) {
    // The found handler goes first, while the bookmark and the open state still hold.
    if (FSavedBeforeClose && Sender != nullptr) FSavedBeforeClose(Sender);
    FBookmark.clear();
    FInitialized = false;
}

// --- navigation -------------------------------------------------------------------------------------

void TvekDBDataset::EnsureOpen() {
    if (!FInitialized) Open();
}

void TvekDBDataset::First() {
    EnsureOpen();
    // An empty dataset has no record to come back to.
    if (RangeBegin() == rbFirst || FBookmark.isEmpty() || !FDS->BookmarkValid(FBookmark))
        FDS->First();
    else
        FDS->GotoBookmark(FBookmark);
    FEofFlag = false;
    inherited::First();
}

void TvekDBDataset::Next() {
    EnsureOpen();
    FEofFlag = false;
    // The bookmarked record is the last one delivered, so the test comes before moving. With the
    // bookmark on record 3, Next goes from 1 to 2 and from 2 to 3; the next call finds itself on
    // 3, sets the flag and stays there, without counting a row or firing OnNext.
    if (RangeEnd() == reCurrent) {
        TBookmark Here = FDS->GetBookmark();
        const bool AtEnd = FDS->CompareBookmarks(Here, FBookmark) == 0;
        FDS->FreeBookmark(Here);
        if (AtEnd) {
            FEofFlag = true;
            return;
        }
    }
    FDS->Next();
    inherited::Next();
}

void TvekDBDataset::Prior() {
    EnsureOpen();
    FDS->Prior();
    inherited::Prior();
}

bool TvekDBDataset::Eof() {
    EnsureOpen();
    // Asked first and unconditionally, so OnCheckEOF fires on each call. Its handler can end the
    // walk early, but cannot prolong it past the end of the platform dataset.
    const bool Result = inherited::Eof();
    return Result || FDS == nullptr || FDS->Eof() || FEofFlag;
}

int TvekDBDataset::RecordCount() {
    EnsureOpen();
    return FDS != nullptr && FDS->Active() ? FDS->RecordCount() : 0;
}

// --- fields -----------------------------------------------------------------------------------------

void TvekDBDataset::GetFieldList(TStrings* List) {
    if (List == nullptr) return;
    List->Clear();
    if (FieldAliases()->Count() == 0) {
        if (FDS == nullptr) return;
        try {
            FDS->GetFieldNames(List);
            TFields* Agg = FDS->AggFields();
            for (int I = 0; I < Agg->Count(); ++I) List->Add(Agg->Fields(I)->FieldName());
        } catch (const Exception&) {
            // The names read so far are what the designer can offer.
        }
        return;
    }
    // "CUST_NO=Customer" lists "Customer", a line without "=" lists itself, and a line starting
    // with "-" is hidden from the report.
    for (int I = 0; I < FieldAliases()->Count(); ++I) {
        const QString Line = FieldAliases()->Get(I);
        const qsizetype Eq = Line.indexOf(u'=');
        const QString FieldName = Eq < 0 ? Line : Line.left(Eq);
        if (FieldName.startsWith(u'-')) continue;
        List->Add(Eq < 0 ? Line : Line.mid(Eq + 1));
    }
}

TField* TvekDBDataset::ListedField(const QString& Index) const {
    const TFieldHit* Hit = FieldHit(Index);
    return Hit != nullptr ? Hit->Field : nullptr;
}

const TvekDBDataset::TFieldHit* TvekDBDataset::FieldHit(const QString& Index) const {
    // Field objects belong to the open platform dataset.
    if (FDS == nullptr || !FDS->Active()) return nullptr;
    // Looks through the eight remembered names first, then searches the list and overwrites the
    // slots in turn. Failed searches are remembered too, with a nil Field. The result points into
    // the cache, so use it before looking up further names.
    TStringList* List = Fields();
    const quint64 Stamp = List->ChangeStamp();
    // Sizes are compared first, then the data pointers, which are equal when both strings share
    // one buffer; only then are the characters compared. This comparison is case-sensitive while
    // the list's search is not, so two spellings of a name take two slots with the same field.
    for (const TFieldHit& Hit : FFieldHits)
        if (Hit.Stamp == Stamp && Hit.Name.size() == Index.size() &&
            (Hit.Name.constData() == Index.constData() || Hit.Name == Index))
            return &Hit;
    int I = -1;
    TField* Field = List->Find(Index, I) ? static_cast<TField*>(List->Objects(I)) : nullptr;
    TFieldHit& Hit = FFieldHits[FNextFieldHit++ % FFieldHits.size()];
    Hit.Name = Index;
    Hit.Field = Field;
    Hit.Stamp = Stamp;
    Hit.Read = Field != nullptr ? int(vek_dbset::ValueRead(Field)) : 0;
    return &Hit;
}

QString TvekDBDataset::QuotedName(const QString& Index) const {
    return UserName() + QStringLiteral(".\"") + Index + u'"';
}

QString TvekDBDataset::FieldNotFound(const QString& Index) const {
    return vekResources().Get(QStringLiteral("dbFldNotFound")) + u' ' + QuotedName(Index);
}

QString TvekDBDataset::GetDisplayText(const QString& Index) {
    if (FDS != nullptr) EnsureOpen();
    // Shows where the value would go, for example Customers."Name", without adding an error.
    if (FDS == nullptr || !FDS->Active()) return QuotedName(Index);
    if (Fields()->Count() == 0) return FDS->FieldByName(Index)->DisplayText();
    TField* Field = ListedField(Index);
    if (Field == nullptr) {
        const QString Result = FieldNotFound(Index);
        AddReportError(Result);
        return Result;
    }
    // Wide strings give their stored value, bypassing the field's display formatting.
    if (Is<TWideStringField>(Field)) return VarToStr(Field->AsVariant());
    return Field->DisplayText();
}

Variant TvekDBDataset::GetValue(const QString& Index) {
    if (FDS != nullptr) EnsureOpen();
    const TFieldHit* Hit = FieldHit(Index);
    TField* Field = Hit != nullptr ? Hit->Field : nullptr;
    if (Field == nullptr) {
        AddReportError(FieldNotFound(Index));
        return Variant::Null();
    }
    switch (vek_dbset::TValueRead(Hit->Read)) {
    case vek_dbset::TValueRead::BCD:
        // The typed getters here and below return plain numbers or dates, which cannot express a
        // missing value, so null is tested first.
        if (Field->IsNull()) return Variant::Null();
        return FBCDToCurrency ? Variant::FromCurrencyValue(Field->AsCurrency()) : Variant(Field->AsFloat());
    case vek_dbset::TValueRead::LargeInt:
        if (Field->IsNull()) return Variant::Null();
        return Variant(static_cast<long long>(Field->AsLargeInt()));
    case vek_dbset::TValueRead::TimeStamp:
        if (Field->IsNull()) return Variant::Null();
        return Variant::FromDate(Field->AsDateTime());
    case vek_dbset::TValueRead::Blob: {
        // The cast holds because ValueRead answers Blob only for TBlobField and its descendants.
        // The blob type then decides between the wide and the plain text getter.
        const TBlobType Type = static_cast<TBlobField*>(Field)->BlobType();
        if (Type == ftWideString || Type == ftFixedWideChar || Type == ftWideMemo)
            return Variant(Field->AsWideString());
        return Variant(Field->AsString());
    }
    case vek_dbset::TValueRead::AsVariant: break;
    }
    return Field->AsVariant();
}

int TvekDBDataset::GetDisplayWidth(const QString& Index) {
    int Result = 10;
    if (FDS == nullptr) return Result;
    // Does not open the dataset: without a field object the width comes from the field
    // definitions. A string field of size 30 gives 30, a date-time 20, and a type not handled
    // below the default 10.
    const QString FieldName = ConvertAlias(Index);
    if (TField* Field = FDS->FindField(FieldName)) return Field->DisplayWidth();
    TFieldDefs* Defs = FDS->FieldDefs();
    try {
        if (!Defs->Updated()) Defs->Update();
    } catch (const Exception&) {
        // Without definitions the width stays the default.
    }
    const int I = Defs->IndexOf(FieldName);
    if (I < 0) return Result;
    TFieldDef* Def = Defs->Items(I);
    switch (Def->DataType()) {
    case ftString:
    case ftWideString: Result = Def->Size(); break;
    case ftDateTime: Result = 20; break;
    case ftLargeint: Result = 15; break;
    default: break;
    }
    return Result;
}

TvekFieldType TvekDBDataset::GetFieldType(const QString& Index) {
    TField* Field = FDS != nullptr ? FDS->FindField(ConvertAlias(Index)) : nullptr;
    // An unknown field counts as numeric, as do dates and the other types not named below.
    if (Field == nullptr) return fftNumeric;
    switch (Field->DataType()) {
    case ftString:
    case ftMemo:
    case ftWideString: return fftString;
    case ftBoolean: return fftBoolean;
    default: return fftNumeric;
    }
}

bool TvekDBDataset::IsBlobField(const QString& FieldName) {
    if (FDS != nullptr) EnsureOpen();
    TField* Field = ListedField(FieldName);
    return Field != nullptr && Field->IsBlob();
}

void TvekDBDataset::AssignBlobTo(const QString& FieldName, TObject* Target) {
    if (FDS != nullptr) EnsureOpen();
    TField* Field = ListedField(FieldName);
    if (Field == nullptr || !Field->IsBlob() || Target == nullptr) return;
    auto* Blob = static_cast<TBlobField*>(Field);
    if (auto* Lines = Is<TvekWideStrings>(Target) ? static_cast<TvekWideStrings*>(Target) : nullptr) {
        // The text goes through a temporary stream, rewound because saving leaves it at its end.
        // Blobs that are neither kind of memo leave the lines untouched.
        TMemoryStream Temp;
        Blob->SaveToStream(&Temp);
        Temp.SetPosition(0);
        if (Is<TWideMemoField>(Blob))
            Lines->LoadFromWStream(&Temp);
        else if (Is<TMemoField>(Blob))
            Lines->SetText(Blob->AsWideString());
    } else if (Is<TStream>(Target)) {
        auto* Stream = static_cast<TStream*>(Target);
        if (Is<TWideMemoField>(Blob) && Is<TStringStream>(Stream))
            static_cast<TStringStream*>(Stream)->WriteString(Blob->AsWideString());
        else
            Blob->SaveToStream(Stream);
        // Writing leaves the position at the end; the receiver reads from the start.
        Stream->SetPosition(0);
    }
}

} // namespace vekora
