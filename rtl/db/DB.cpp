/*
 * Turns the current record of a store into typed values and tells listeners when that record
 * changes. Opening a dataset lets its descendant fill the field definitions, builds the field
 * objects from them and puts the cursor on the first record. A field keeps no value of its own: a
 * read asks the dataset for the cursor position, fetches the stored value there and converts it.
 * Cursor moves, opening and closing go from the dataset through its data sources to their links,
 * while the event handlers are called by the dataset directly. The cursor is a 0-based view
 * position, -1 when there is no record.
 */
#include "rtl/db/DB.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/FormatFloat.h"
#include "rtl/StringList.h"
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {
namespace vek_db {

// Built on first use and then shared, so the returned reference stays valid.
const QString& ClosedDataSetText() {
    static const QString Text = QStringLiteral("Cannot perform this operation on a closed dataset");
    return Text;
}

// Null as 0 and texts through the strict text conversions, so that "12x" raises EConvertError.
double VariantToFloat(const Variant& V) {
    if (V.IsNull() || V.IsEmpty()) return 0.0;
    if (V.IsString()) return StrToFloat(V.RawString());
    return V.ToDouble();
}

// Follows VariantToFloat for nulls and texts. It is kept apart because a double holds whole
// numbers exactly only up to 2^53: 9007199254740993 would come back as 9007199254740992.
qint64 VariantToInt64(const Variant& V) {
    if (V.IsNull() || V.IsEmpty()) return 0;
    if (V.IsString()) return StrToInt64(V.RawString());
    return V.ToInt64();
}

} // namespace vek_db
} // namespace

// Shared by TFieldDefs::Find and TFields::FieldByName, so both raise the same wording.
QString FieldNotFoundText(const QString& FieldName) {
    return QStringLiteral("Field '%1' not found").arg(FieldName);
}

// --- TFieldDefs --------------------------------------------------------------------------------------

TFieldDef* TFieldDefs::Items(int Index) const {
    // The sign is tested before the cast to size_t, where -1 would become a huge index.
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

// Renaming just marks the owner's name index as stale; the next IndexOf rebuilds it. A definition
// outside a list has no owner to tell.
void TFieldDef::SetName(const QString& Value) {
    FName = Value;
    if (FOwner != nullptr) FOwner->FIndexStale = true;
}

TFieldDef* TFieldDefs::Add(const QString& Name, TFieldType DataType, int Size, bool Required) {
    if (Name.trimmed().isEmpty()) throw EDatabaseError(QStringLiteral("Field name missing"));
    // IndexOf also rebuilds a stale index, so the insert below goes into a current one.
    if (IndexOf(Name) >= 0) throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(Name));
    auto Def = std::make_unique<TFieldDef>(Name, DataType, Size, Required);
    // Count() does not include the new definition until push_back, so the third one gets FieldNo 3
    // here and index 2 in FIndex below.
    Def->FFieldNo = Count() + 1;
    Def->FOwner = this;
    FIndex.insert(Name.toCaseFolded(), Count());
    FItems.push_back(std::move(Def));
    return FItems.back().get();
}

// Destroys the definitions, so pointers obtained from Add, Items or Find end here. FUpdated keeps
// its value.
void TFieldDefs::Clear() {
    FItems.clear();
    FIndex.clear();
    FIndexStale = false;
}

// The rebuild after a rename happens here, on demand, so even this const lookup can write to the
// list.
int TFieldDefs::IndexOf(const QString& Name) const {
    if (FIndexStale) {
        // Renamed definitions may share a name now: the first one is the one found.
        auto* Self = const_cast<TFieldDefs*>(this);
        // Runs backwards because insert replaces the value of an existing key, leaving the lowest
        // index in place. With the names A, B, a the key "a" is first set to 2 and finally to 0.
        Self->FIndex.clear();
        for (int I = Count() - 1; I >= 0; --I)
            Self->FIndex.insert(FItems[size_t(I)]->Name().toCaseFolded(), I);
        Self->FIndexStale = false;
    }
    return FIndex.value(Name.toCaseFolded(), -1);
}

TFieldDef* TFieldDefs::Find(const QString& Name) const {
    const int I = IndexOf(Name);
    if (I < 0) throw EDatabaseError(FieldNotFoundText(Name));
    return FItems[size_t(I)].get();
}

// Asks the dataset once. An open dataset is not asked, since its store has already supplied the
// definitions. If the dataset raises, FUpdated stays false and the next call tries again.
void TFieldDefs::Update() {
    if (FUpdated) return;
    if (FDataSet != nullptr && !FDataSet->Active()) FDataSet->InternalInitFieldDefs();
    FUpdated = true;
}

void TFieldDefs::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TFieldDefs*>(Source);
    if (Other == nullptr) {
        inherited::Assign(Source);
        return;
    }
    // Clear would destroy the source's definitions before they are copied.
    if (Other == this) return;
    Clear();
    for (const auto& Def : Other->FItems) {
        // Going through Add gives the copy its own number, owner and index entry in this list. Add
        // takes no precision, so that follows separately.
        TFieldDef* Copy = Add(Def->Name(), Def->DataType(), Def->Size(), Def->Required());
        Copy->SetPrecision(Def->Precision());
    }
    FUpdated = Other->FUpdated;
}

// --- TField ------------------------------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}
TField::~TField() = default;

// Gives -1 for a field without a dataset or one that is not in its list.
int TField::Index() const {
    return FDataSet != nullptr ? FDataSet->Fields()->IndexOf(this) : -1;
}

// The common source of field values. The checks come before any call to the store, so a closed
// dataset, a field without a definition or an empty view gives Null.
Variant TField::StoredValue() const {
    if (FDataSet == nullptr || !FDataSet->Active() || FFieldNo <= 0) return Variant::Null();
    const int Pos = FDataSet->CurrentPos();
    if (Pos < 0) return Variant::Null();
    // FieldNo counts from 1 and the store from 0: field number 3 reads definition index 2.
    return FDataSet->GetRecordValue(Pos, FFieldNo - 1);
}

QByteArray TField::StoredBytes() const {
    if (FDataSet == nullptr || !FDataSet->Active() || FFieldNo <= 0) return QByteArray();
    const int Pos = FDataSet->CurrentPos();
    if (Pos < 0) return QByteArray();
    return FDataSet->GetRecordBlob(Pos, FFieldNo - 1);
}

// A blob counts as null by its length, the other types by the stored variant. Neither way goes
// through GetAsVariant, so a descendant's conversion has no influence.
bool TField::IsNull() const {
    if (IsBlobType()) return StoredBytes().isEmpty();
    return StoredValue().IsNull();
}

void TField::AccessError(const QString& TypeName) const {
    throw EDatabaseError(QStringLiteral("Cannot access field '%1' as type %2").arg(FFieldName, TypeName));
}

Variant TField::GetAsVariant() const {
    return StoredValue();
}

QString TField::GetAsString() const {
    return StoredValue().ToString();
}

int TField::GetAsInteger() const {
    const qint64 V = GetAsLargeInt();
    // Raises instead of wrapping: 3000000000 would otherwise turn into -1294967296.
    if (V < INT32_MIN || V > INT32_MAX)
        throw EConvertError(
            QStringLiteral("Value of field '%1' is out of the Integer range").arg(FFieldName));
    return int(V);
}

qint64 TField::GetAsLargeInt() const {
    return vek_db::VariantToInt64(GetAsVariant());
}

// Starts from the virtual GetAsVariant rather than StoredValue, so an override such as the one in
// TCurrencyField takes part in the conversion.
double TField::GetAsFloat() const {
    return vek_db::VariantToFloat(GetAsVariant());
}

// In the default rounding mode nearbyint takes halves to the even neighbour: 0.03125 becomes
// 312.5, then 312, and the result is 0.0312.
double TField::GetAsCurrency() const {
    return std::nearbyint(GetAsFloat() * 10000.0) / 10000.0;
}

bool TField::GetAsBoolean() const {
    const Variant V = GetAsVariant();
    if (V.IsNull()) return false;
    if (V.IsBool()) return V.RawBool();
    if (V.IsNumeric()) return V.ToDouble() != 0.0;
    // Texts end here, as the base class has no reading for them; TStringField overrides the
    // method. AccessError does not return, so no value is needed after it.
    AccessError(QStringLiteral("Boolean"));
}

// Numbers pass through as a day count, texts are parsed, and null gives 0.0.
double TField::GetAsDateTime() const {
    const Variant V = GetAsVariant();
    if (V.IsNull()) return 0.0;
    if (V.IsString()) return StrToDateTime(V.RawString());
    return V.ToDouble();
}

// --- typed fields ------------------------------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftString);
    // A starting value: CreateFields replaces it with the definition's size for ftString and
    // ftFixedChar. DisplayWidth follows it unless set.
    SetSize(20);
}

QString TStringField::GetAsString() const {
    const Variant V = StoredValue();
    return V.IsString() ? V.RawString() : V.ToString();
}

// Blank text counts as False. After TryStrToBool has refused a text, its first letter alone
// decides, in either case: "yep" gives True, "nope" False, and "maybe" raises EConvertError.
bool TStringField::GetAsBoolean() const {
    const QString Text = GetAsString().trimmed();
    if (Text.isEmpty()) return false;
    bool Result = false;
    if (TryStrToBool(Text, Result)) return Result;
    // The classic single letters of yes/no columns.
    const QChar First = Text.at(0).toUpper();
    if (First == u'T' || First == u'Y') return true;
    if (First == u'F' || First == u'N') return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(Text));
}

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) {
    // The base constructor has already set ftString, so this later call decides the type. The
    // other derived field constructors rely on the same order.
    SetDataType(ftWideString);
}

// Without a pattern the virtual GetAsString supplies the text, so integer, float and decimal
// fields keep their own forms.
QString TNumericField::GetDisplayText() const {
    if (FDisplayFormat.isEmpty()) return GetAsString();
    return FormatFloat(FDisplayFormat, GetAsFloat());
}

QString TNumericField::GetAsString() const {
    const Variant V = StoredValue();
    // Null is tested first because VariantToInt64 would turn it into 0 and show "0".
    return V.IsNull() ? QString() : IntToStr(vek_db::VariantToInt64(V));
}

// TField would pass a number through as a day count; numeric fields refuse that reading.
double TNumericField::GetAsDateTime() const {
    AccessError(QStringLiteral("DateTime"));
}

TIntegerField::TIntegerField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftInteger);
}

TSmallintField::TSmallintField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftSmallint);
}

TAutoIncField::TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner) {
    SetDataType(ftAutoInc);
}

TLargeintField::TLargeintField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftLargeint);
}

TFloatField::TFloatField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftFloat);
}

QString TFloatField::GetAsString() const {
    const Variant V = StoredValue();
    return V.IsNull() ? QString() : FloatToStr(vek_db::VariantToFloat(V));
}

// A pattern wins over the money form, which applies when Currency is set and DisplayFormat is
// empty.
QString TFloatField::GetDisplayText() const {
    if (!DisplayFormat().isEmpty() || !FCurrency) return TNumericField::GetDisplayText();
    return Format(QStringLiteral("%m"), {Variant(GetAsFloat())});
}

TCurrencyField::TCurrencyField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftCurrency);
    SetCurrency(true);
}

// Null passes through before the conversion could make it 0. A currency value is a 64-bit integer
// scaled by 10000, whose range ends near 9.22e14, so the limit of 9.2e14 lies just inside it.
Variant TCurrencyField::GetAsVariant() const {
    const Variant V = StoredValue();
    if (V.IsNull()) return V;
    const double Value = vek_db::VariantToFloat(V);
    // Beyond the currency range the float is the only faithful form.
    if (std::fabs(Value) >= 9.2e14) return Variant(Value);
    return Variant::FromCurrencyValue(Value);
}

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) {
    SetDataType(ftBCD);
    SetSize(4);
}

QString TBCDField::GetAsString() const {
    const Variant V = StoredValue();
    if (V.IsNull()) return QString();
    // The raw integer is the amount times 10000, so 12.34 is held as 123400. Handing it over as it
    // is avoids a detour through a double, which could change digits of large amounts.
    if (V.Kind() == VarKind::Currency) return CurrToStr(V.RawInt64());
    return FloatToStr(vek_db::VariantToFloat(V));
}

QString TBCDField::GetDisplayText() const {
    if (!DisplayFormat().isEmpty() || !FCurrency) return TNumericField::GetDisplayText();
    // Passes the variant itself, where TFloatField passes a double, so an exact currency value
    // reaches Format unchanged.
    return Format(QStringLiteral("%m"), {GetAsVariant()});
}

TFMTBCDField::TFMTBCDField(TComponent* AOwner) : TFloatField(AOwner) {
    SetDataType(ftFMTBcd);
}

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftBoolean);
}

QString TBooleanField::GetAsString() const {
    const Variant V = StoredValue();
    // GetAsBoolean gives false for null, which would otherwise read as "False".
    if (V.IsNull()) return QString();
    return GetAsBoolean() ? QStringLiteral("True") : QStringLiteral("False");
}

// For "Yes;No" the separator is at 3, so left(3) gives "Yes" and mid(4) gives "No". Without a
// semicolon the whole text stands for True and False shows as empty.
QString TBooleanField::GetDisplayText() const {
    const int Sep = FDisplayValues.indexOf(u';');
    const QString TrueText = Sep < 0 ? FDisplayValues : FDisplayValues.left(Sep);
    const QString FalseText = Sep < 0 ? QString() : FDisplayValues.mid(Sep + 1);
    return GetAsBoolean() ? TrueText : FalseText;
}

double TBooleanField::GetAsDateTime() const {
    AccessError(QStringLiteral("DateTime"));
}

TDateTimeField::TDateTimeField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftDateTime);
}

// Null has to leave early, because GetAsDateTime makes it 0.0, a real date. DisplayFormat shapes
// AsString as well as the display text here; without one, the virtual DefaultText picks the date,
// time or combined form.
QString TDateTimeField::GetAsString() const {
    const Variant V = StoredValue();
    if (V.IsNull()) return QString();
    const double Value = GetAsDateTime();
    return FDisplayFormat.isEmpty() ? DefaultText(Value) : FormatDateTime(FDisplayFormat, Value);
}

bool TDateTimeField::GetAsBoolean() const {
    AccessError(QStringLiteral("Boolean"));
}

QString TDateTimeField::DefaultText(double Value) const {
    return DateTimeToStr(Value);
}

TDateField::TDateField(TComponent* AOwner) : TDateTimeField(AOwner) {
    SetDataType(ftDate);
}

QString TDateField::DefaultText(double Value) const {
    return DateToStr(Value);
}

TTimeField::TTimeField(TComponent* AOwner) : TDateTimeField(AOwner) {
    SetDataType(ftTime);
}

QString TTimeField::DefaultText(double Value) const {
    return TimeToStr(Value);
}

TSQLTimeStampField::TSQLTimeStampField(TComponent* AOwner) : TDateTimeField(AOwner) {
    SetDataType(ftTimeStamp);
}

// --- blobs -------------------------------------------------------------------------------------------

QString BlobBytesToText(TFieldType DataType, const QByteArray& Bytes) {
    // The cases must match those of BlobTextToBytes, or a text would not survive the way there and
    // back.
    switch (DataType) {
    case ftMemo:
    case ftFmtMemo: return QString::fromUtf8(Bytes);
    case ftWideMemo:
        // UTF-16 little-endian; an odd last byte is no character.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    default: return QString::fromLatin1(Bytes);
    }
}

QByteArray BlobTextToBytes(TFieldType DataType, const QString& Text) {
    switch (DataType) {
    case ftMemo:
    case ftFmtMemo: return Text.toUtf8();
    case ftWideMemo:
        // The length is in bytes, so 3 UTF-16 units give 6 bytes, with no terminator added. The
        // constructor copies them, so the result does not depend on Text.
        return QByteArray(reinterpret_cast<const char*>(Text.utf16()),
                          Text.size() * qsizetype(sizeof(char16_t)));
    // Latin-1 has no byte for characters above U+00FF, so the round trip is exact for texts within
    // that range, such as those BlobBytesToText makes from binary blobs.
    default: return Text.toLatin1();
    }
}

TBlobField::TBlobField(TComponent* AOwner) : TField(AOwner) {
    SetDataType(ftBlob);
}

QByteArray TBlobField::Bytes() const {
    return StoredBytes();
}

void TBlobField::SaveToStream(TStream* Stream) const {
    if (Stream == nullptr)
        throw EDatabaseError(QStringLiteral("No stream to save field '%1' to").arg(FieldName()));
    Stream->WriteBuffer(Bytes());
}

void TBlobField::SaveToFile(const QString& FileName) const {
    WriteFileAtomically(FileName, Bytes());
}

// An empty blob gives Null, in line with IsNull, while GetAsString gives an empty string for it.
Variant TBlobField::GetAsVariant() const {
    const QByteArray Data = Bytes();
    if (Data.isEmpty()) return Variant::Null();
    return Variant(BlobBytesToText(DataType(), Data));
}

QString TBlobField::GetAsString() const {
    return BlobBytesToText(DataType(), Bytes());
}

QString TBlobField::GetDisplayText() const {
    // Lower case for an empty blob, upper case when it holds something.
    const QString Label = BlobLabel();
    return QStringLiteral("(%1)").arg(IsNull() ? Label : Label.toUpper());
}

TMemoField::TMemoField(TComponent* AOwner) : TBlobField(AOwner) {
    SetDataType(ftMemo);
}

TWideMemoField::TWideMemoField(TComponent* AOwner) : TBlobField(AOwner) {
    SetDataType(ftWideMemo);
}

TGraphicField::TGraphicField(TComponent* AOwner) : TBlobField(AOwner) {
    SetDataType(ftGraphic);
}

TBlobStream::TBlobStream(TBlobField* Field, TBlobStreamMode Mode) {
    if (Field == nullptr) throw EDatabaseError(QStringLiteral("No blob field for the stream"));
    if (Mode != bmRead)
        throw EDatabaseError(
            QStringLiteral("Cannot modify a read-only dataset (field '%1')").arg(Field->FieldName()));
    // Takes the bytes of the record that is current now; moving the cursor later does not change
    // the stream.
    FData = Field->Bytes();
}

qint64 TBlobStream::Write(const void*, qint64) {
    throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

// Types with the same value form share a class. The nullptr for the remaining ones makes
// CreateFields raise, so the dataset does not open with such a field.
TClass DefaultFieldClass(TFieldType DataType) {
    switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftGuid: return TStringField::StaticClass();
    case ftWideString:
    case ftFixedWideChar: return TWideStringField::StaticClass();
    case ftSmallint:
    case ftShortint:
    case ftByte: return TSmallintField::StaticClass();
    case ftInteger:
    case ftWord: return TIntegerField::StaticClass();
    case ftAutoInc: return TAutoIncField::StaticClass();
    // An unsigned 32-bit value can reach 4294967295, beyond what AsInteger accepts, hence the
    // 64-bit class.
    case ftLargeint:
    case ftLongWord: return TLargeintField::StaticClass();
    case ftFloat: return TFloatField::StaticClass();
    case ftCurrency: return TCurrencyField::StaticClass();
    case ftBCD: return TBCDField::StaticClass();
    case ftFMTBcd: return TFMTBCDField::StaticClass();
    case ftBoolean: return TBooleanField::StaticClass();
    case ftDate: return TDateField::StaticClass();
    case ftTime: return TTimeField::StaticClass();
    case ftDateTime: return TDateTimeField::StaticClass();
    case ftTimeStamp:
    case ftOraTimeStamp: return TSQLTimeStampField::StaticClass();
    case ftMemo:
    case ftFmtMemo: return TMemoField::StaticClass();
    case ftWideMemo: return TWideMemoField::StaticClass();
    case ftGraphic: return TGraphicField::StaticClass();
    case ftBlob:
    case ftBytes:
    case ftVarBytes:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob: return TBlobField::StaticClass();
    default: return nullptr;
    }
}

// --- TFields -----------------------------------------------------------------------------------------

TFields::~TFields() {
    Clear();
}

TField* TFields::Fields(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)];
}

int TFields::IndexOf(const TField* Field) const {
    const auto It = std::find(FItems.begin(), FItems.end(), Field);
    return It == FItems.end() ? -1 : int(It - FItems.begin());
}

// Searches in field order, so the first of several equal names wins.
TField* TFields::FindField(const QString& FieldName) const {
    for (TField* F : FItems)
        if (F->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0) return F;
    return nullptr;
}

TField* TFields::FieldByName(const QString& FieldName) const {
    TField* F = FindField(FieldName);
    if (F == nullptr) throw EDatabaseError(FieldNotFoundText(FieldName));
    return F;
}

void TFields::Add(TField* Field) {
    // The list deletes its fields in Clear, so a field entered twice would be deleted twice.
    // FMembers answers the question without a walk through FItems.
    if (Field == nullptr || FMembers.contains(Field)) return;
    FItems.push_back(Field);
    FMembers.insert(Field);
}

void TFields::Clear() {
    std::vector<TField*> Items;
    // The list is already empty while the fields are being destroyed, so a lookup made meanwhile
    // cannot return a dead one. They go in reverse order of adding.
    Items.swap(FItems);
    FMembers.clear();
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) delete *It;
}

// --- TDataSet ----------------------------------------------------------------------------------------

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFieldDefs(std::make_unique<TFieldDefs>(this)),
      FFields(std::make_unique<TFields>(this)), FAggFields(std::make_unique<TFields>(this)) {}

TDataSet::~TDataSet() {
    Destroying();
    // Descendants close before their store goes; this catches a dataset that never had one.
    FActive = false;
    FCurrent = -1;
    std::vector<TDataSource*> Sources;
    Sources.swap(FDataSources);
    for (TDataSource* Source : Sources) {
        // Cleared before the notification, so links that ask for their dataset or its state
        // already find none.
        Source->FDataSet = nullptr;
        try {
            Source->Notify(deActiveChanged);
        } catch (...) {
            // A link's failure must not escape a destructor.
        }
    }
}

void TDataSet::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Active", &TDataSet::Active, &TDataSet::SetActive).Default(false).Stored(false);
    P.Event("BeforeOpen", &TDataSet::BeforeOpen, &TDataSet::BeforeOpen);
    P.Event("AfterOpen", &TDataSet::AfterOpen, &TDataSet::AfterOpen);
    P.Event("BeforeClose", &TDataSet::BeforeClose, &TDataSet::BeforeClose);
    P.Event("AfterClose", &TDataSet::AfterClose, &TDataSet::AfterClose);
    P.Event("BeforeScroll", &TDataSet::BeforeScroll, &TDataSet::BeforeScroll);
    P.Event("AfterScroll", &TDataSet::AfterScroll, &TDataSet::AfterScroll);
}

void TDataSet::SetActive(bool Value) {
    if (Value)
        Open();
    else
        Close();
}

// Called by Open once the store has filled the definitions. Name (with its case), type and number
// decide whether the existing objects stay.
void TDataSet::CreateFields() {
    // Keep the field objects when the structure is unchanged, so references to them stay valid.
    bool Same = FFields->Count() == FFieldDefs->Count();
    // Same starts as false when the counts differ, so the loop does not run and Fields(I) stays
    // within range.
    for (int I = 0; Same && I < FFieldDefs->Count(); ++I) {
        const TFieldDef* Def = FFieldDefs->Items(I);
        const TField* F = FFields->Fields(I);
        Same = F->FieldName() == Def->Name() && F->DataType() == Def->DataType() && F->FieldNo() == I + 1;
    }
    if (Same) return;
    // From here on, TField pointers taken earlier are dead.
    FFields->Clear();
    for (int I = 0; I < FFieldDefs->Count(); ++I) {
        const TFieldDef* Def = FFieldDefs->Items(I);
        const TClass FieldClass = DefaultFieldClass(Def->DataType());
        if (FieldClass == nullptr)
            throw EDatabaseError(QStringLiteral("Field '%1' is of an unknown type").arg(Def->Name()));
        // Created without a component owner, because TFields deletes the field and a second owner
        // must not.
        auto* F = static_cast<TField*>(FieldClass->Create(nullptr));
        F->FDataSet = this;
        F->FFieldName = Def->Name();
        // Replaces the type set by the constructor: an ftWord definition gets a TIntegerField,
        // which starts as ftInteger. Without this the comparison above would fail at each opening
        // and replace all fields.
        F->FDataType = Def->DataType();
        F->FFieldNo = I + 1;
        F->FRequired = Def->Required();
        // Size means characters or decimals for these types; the others keep what their
        // constructor set.
        if (Def->DataType() == ftString || Def->DataType() == ftWideString ||
            Def->DataType() == ftFixedChar || Def->DataType() == ftFixedWideChar || Def->DataType() == ftBCD)
            F->FSize = Def->Size();
        if (auto* Bcd = dynamic_cast<TBCDField*>(F)) Bcd->SetPrecision(Def->Precision());
        FFields->Add(F);
    }
}

// FActive turns true after the store and the fields are both ready, so until then field reads give
// Null.
void TDataSet::Open() {
    if (FActive) return;
    if (BeforeOpen) BeforeOpen(this);
    InternalOpen();
    try {
        FFieldDefs->SetUpdated(true);
        CreateFields();
    } catch (...) {
        // The store is open at this point and has to be released. When InternalOpen itself raises,
        // this is not reached.
        InternalClose();
        throw;
    }
    FActive = true;
    FCurrent = ViewCount() > 0 ? 0 : -1;
    // Bof is true on the first record after opening, while Eof is true just for an empty view, so
    // a loop that runs until Eof skips an empty dataset.
    FBof = true;
    FEof = FCurrent < 0;
    DataEvent(deActiveChanged);
    if (AfterOpen) AfterOpen(this);
    // A link or the AfterOpen handler may have closed the dataset, so the state is tested again.
    if (FActive && FCurrent >= 0 && AfterScroll) AfterScroll(this);
}

void TDataSet::Close() {
    if (!FActive) return;
    if (BeforeClose) BeforeClose(this);
    if (!FActive) return; // closed by the handler
    CloseQuietly();
    if (AfterClose) AfterClose(this);
}

void TDataSet::CloseQuietly() noexcept {
    if (!FActive) return;
    // Switched off before the store closes, so a field read in the meantime gives Null and does
    // not reach into the store.
    FActive = false;
    FCurrent = -1;
    FBof = FEof = true;
    InternalClose();
    try {
        DataEvent(deActiveChanged);
    } catch (...) {
        // The dataset is closed either way; a link's failure does not reopen it.
    }
}

void TDataSet::CheckActive() const {
    if (!FActive) throw EDatabaseError(vek_db::ClosedDataSetText());
}

// Clamps the target into the view, with -1 for an empty one. Bof and Eof are left to the callers.
void TDataSet::MoveTo(int Pos, bool Scroll) {
    const int Count = ViewCount();
    if (Count == 0)
        Pos = -1;
    else
        Pos = std::clamp(Pos, 0, Count - 1);
    const bool Moved = Pos != FCurrent;
    // Runs while the cursor is still on the old record; an exception here cancels the move. The
    // links hear of the new position before AfterScroll does.
    if (Scroll && Moved && BeforeScroll) BeforeScroll(this);
    FCurrent = Pos;
    if (Moved) DataEvent(deDataSetScroll);
    // Also fires without a move when there is a record, as for First on record 1; BeforeScroll
    // needs a real move.
    if (Scroll && (Moved || Pos >= 0) && AfterScroll) AfterScroll(this);
}

void TDataSet::First() {
    CheckActive();
    MoveTo(0, true);
    FBof = true;
    FEof = FCurrent < 0;
}

void TDataSet::Last() {
    CheckActive();
    MoveTo(ViewCount() - 1, true);
    FEof = true;
    // An empty view is at both ends. With a single record, Last gives Eof true and Bof false.
    FBof = FCurrent < 0;
}

int TDataSet::MoveBy(int Distance) {
    CheckActive();
    const int Count = ViewCount();
    if (Count == 0) {
        FBof = FEof = true;
        return 0;
    }
    // Added in 64 bits, since a large Distance would overflow an int.
    const qint64 Wanted = qint64(FCurrent) + Distance;
    const int Target = int(std::clamp<qint64>(Wanted, 0, Count - 1));
    const int Moved = Target - FCurrent;
    if (Moved != 0) {
        if (BeforeScroll) BeforeScroll(this);
        FCurrent = Target;
        DataEvent(deDataSetScroll);
    }
    // Eof needs an attempt to go past the end. With 5 records, moving from the fourth to the fifth
    // leaves it false; the next MoveBy(1) wants position 5, moves 0 records and sets it. A loop
    // until Eof therefore still visits the last record. Bof works the same way at the front.
    FEof = Distance > 0 && Wanted > Count - 1;
    FBof = Distance < 0 && Wanted < 0;
    if (Moved != 0 && AfterScroll) AfterScroll(this);
    return Moved;
}

void TDataSet::Next() {
    MoveBy(1);
}

void TDataSet::Prior() {
    MoveBy(-1);
}

int TDataSet::RecordCount() const {
    CheckActive();
    return ViewCount();
}

void TDataSet::SetRecNo(int Value) {
    CheckActive();
    // Tested here because MoveTo would quietly clamp a wrong number to the nearest record.
    if (Value < 1 || Value > ViewCount()) throw EDatabaseError(QStringLiteral("Record not found"));
    MoveTo(Value - 1, true);
    // Going to a record by number clears both flags, even on the first or last one.
    FBof = FEof = false;
}

void TDataSet::Resync(int Pos) {
    if (!FActive) return;
    const int Count = ViewCount();
    // Position 9 in a view that has shrunk to 4 records lands on position 3.
    FCurrent = Count == 0 ? -1 : std::clamp(Pos < 0 ? 0 : Pos, 0, Count - 1);
    FBof = true;
    FEof = FCurrent < 0;
    // Sent as a change and not as a scroll, because the records around the cursor may differ too.
    DataEvent(deDataSetChanged);
    if (FCurrent >= 0 && AfterScroll) AfterScroll(this);
}

void TDataSet::GetFieldNames(TStrings* List) {
    if (List == nullptr) return;
    List->BeginUpdate();
    try {
        List->Clear();
        if (FFields->Count() > 0) {
            for (int I = 0; I < FFields->Count(); ++I) List->Add(FFields->Fields(I)->FieldName());
        } else {
            FFieldDefs->Update();
            for (int I = 0; I < FFieldDefs->Count(); ++I) List->Add(FFieldDefs->Items(I)->Name());
        }
    } catch (...) {
        // BeginUpdate needs its EndUpdate on the failing path as well; Update may raise while
        // asking the store.
        List->EndUpdate();
        throw;
    }
    List->EndUpdate();
}

TBookmark TDataSet::GetBookmark() const {
    CheckActive();
    return FCurrent >= 0 ? BookmarkAt(FCurrent) : TBookmark();
}

// A missing record must raise before MoveTo, which would clamp -1 to the first record.
void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    CheckActive();
    const int Pos = Bookmark.isEmpty() ? -1 : PositionOf(Bookmark);
    if (Pos < 0) throw EDatabaseError(QStringLiteral("Record not found"));
    MoveTo(Pos, true);
    FBof = FEof = false;
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    return FActive && !Bookmark.isEmpty() && PositionOf(Bookmark) >= 0;
}

int TDataSet::CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const {
    if (Bookmark1 == Bookmark2) return 0;
    if (Bookmark1.isEmpty()) return -1;
    if (Bookmark2.isEmpty()) return 1;
    // A bookmark outside the view gets -1 and so orders before those inside it. When both are
    // outside, or the dataset is closed, the bytes decide, which keeps the order consistent.
    const int P1 = FActive ? PositionOf(Bookmark1) : -1;
    const int P2 = FActive ? PositionOf(Bookmark2) : -1;
    if (P1 != P2) return P1 < P2 ? -1 : 1;
    return Bookmark1 < Bookmark2 ? -1 : 1;
}

// Calls nest: two DisableControls need two EnableControls. A surplus call is ignored, and nothing
// is sent unless an event was held back.
void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    if (--FDisableCount == 0 && FPendingEvent) {
        FPendingEvent = false;
        DataEvent(deDataSetChanged);
    }
}

// A null field fails the cast and raises too. A blob of another dataset is refused because its
// bytes follow that dataset's cursor.
std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    auto* Blob = dynamic_cast<TBlobField*>(Field);
    if (Blob == nullptr || Blob->DataSet() != this)
        throw EDatabaseError(QStringLiteral("Field '%1' is not a blob field of this dataset")
                                 .arg(Field != nullptr ? Field->FieldName() : QString()));
    return std::make_unique<TBlobStream>(Blob, Mode);
}

void TDataSet::DataEvent(int Event) {
    if (FDisableCount > 0) {
        // The kind of event is not kept; open, close and scroll all end up as one
        // deDataSetChanged.
        FPendingEvent = true;
        return;
    }
    // A link may attach or detach sources while it runs.
    const std::vector<TDataSource*> Sources = FDataSources;
    // Works on a copy and looks each source up again before use. A source destroyed meanwhile has
    // removed itself from FDataSources, so its pointer is compared but not followed.
    for (TDataSource* Source : Sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), Source) != FDataSources.end())
            Source->Notify(Event);
}

void TDataSet::AddDataSource(TDataSource* Source) {
    // A source entered twice would pass each event on twice.
    if (std::find(FDataSources.begin(), FDataSources.end(), Source) == FDataSources.end())
        FDataSources.push_back(Source);
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source), FDataSources.end());
}

// --- TDataSource and TDataLink -----------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    Destroying();
    // Leaves the dataset first, so no further event arrives while the links are being let go.
    if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
    FDataSet = nullptr;
    std::vector<TDataLink*> Links;
    Links.swap(FLinks);
    for (TDataLink* Link : Links) {
        // Cleared before ActiveChanged, so the link sees itself as inactive and its destructor
        // later leaves this source alone.
        Link->FDataSource = nullptr;
        try {
            Link->ActiveChanged();
        } catch (...) {
            // A link's failure must not escape a destructor.
        }
    }
}

void TDataSource::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
    P.Prop("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled).Default(true);
}

// The new dataset is in place before the links are told, so they read its state and not the old
// one's.
void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
    FDataSet = Value;
    if (FDataSet != nullptr) FDataSet->AddDataSource(this);
    Notify(deActiveChanged);
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    // State counts a disabled source as inactive, so for the links this resembles a close or an
    // open.
    Notify(deActiveChanged);
}

// Copies and rechecks the list as TDataSet::DataEvent does, because a link may detach or destroy
// another one.
void TDataSource::Notify(int Event) {
    const std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* Link : Links) {
        if (std::find(FLinks.begin(), FLinks.end(), Link) == FLinks.end()) continue;
        switch (Event) {
        case deActiveChanged: Link->ActiveChanged(); break;
        case deDataSetScroll: Link->DataSetScrolled(); break;
        default: Link->DataSetChanged(); break;
        }
    }
}

// Leaving FLinks is what lets a running Notify skip this link. ActiveChanged is not called, as the
// descendant's part is already gone.
TDataLink::~TDataLink() {
    if (FDataSource != nullptr) {
        auto& Links = FDataSource->FLinks;
        Links.erase(std::remove(Links.begin(), Links.end(), this), Links.end());
    }
}

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (FDataSource != nullptr) {
        auto& Links = FDataSource->FLinks;
        Links.erase(std::remove(Links.begin(), Links.end(), this), Links.end());
    }
    FDataSource = Value;
    if (FDataSource != nullptr) FDataSource->FLinks.push_back(this);
    // Called after the lists are up to date, also when the link was detached with a null source.
    ActiveChanged();
}

} // namespace vekora
