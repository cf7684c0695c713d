// Byte layout of the component stream. Numbers are little-endian.
//
//   value      = tag byte (TValueType), then its payload:
//     vaNull(0)         no payload; ends a list, a collection, an item or a property list
//     vaList(1)         values up to a vaNull
//     vaInt8(2)         1 byte, signed        vaInt16(3)  2 bytes, signed
//     vaInt32(4)        4 bytes, signed       vaInt64(5)  8 bytes, signed
//     vaDouble(6)       8-byte IEEE double    vaDate(7)   8-byte IEEE double, days since 1899-12-30
//     vaCurrency(8)     8 bytes, signed, the amount times 10,000
//     vaString(9)       text                  vaIdent(10) text (an identifier)
//     vaFalse(11), vaTrue(12)                 no payload
//     vaBinary(13)      uint32 byte count, then the bytes
//     vaSet(14)         texts (element names) up to an empty text
//     vaNil(15)         no payload: no object, no routine, an unassigned variant
//     vaCollection(16)  items up to a vaNull; each item is vaList, a property list, vaNull
//     vaNullVariant(17) no payload: the Null variant
//   text       = uint32 count of UTF-16 code units, then the units (2 bytes each)
//   property   = text name (no tag), then a value; names may be dotted paths into nested objects
//   property list = properties up to a vaNull
//
// A reader never reads past the end of the stream and never trusts a count further than the bytes that
// remain: a short or corrupt stream raises EReadError naming the offset of the value that failed.

#include "rtl/ComponentStream.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/Handles.h"
#include <QtCore/QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vekora {

namespace {
namespace vek_componentstream {

// The highest tag ReadValue accepts. A tag added to the format has to raise this bound, or the
// reader rejects it as unknown, and SkipValue needs a case for its payload.
constexpr int MaxTag = vaNullVariant;

// The property's declared type decides, not the object it holds now, so a nil reference is still
// recognised as one. Types without a class answer false.
bool IsComponentClass(const TTypeInfo* Type) {
    const TTypeInfo* T = Type->Underlying();
    return T->ClassType != nullptr && T->ClassType->InheritsFrom(TComponent::StaticClass());
}

bool IsCollectionClass(const TTypeInfo* Type) {
    const TTypeInfo* T = Type->Underlying();
    return T->ClassType != nullptr && T->ClassType->InheritsFrom(TCollection::StaticClass());
}

// A collection as written, for comparison with an ancestor's.
QByteArray CollectionBytes(TCollection* Items) {
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    Writer.WriteCollection(Items);
    return Stream.Bytes();
}

} // namespace vek_componentstream
} // namespace

using namespace vek_componentstream;

// --- writer -------------------------------------------------------------------------------------------

void TWriter::WriteRaw(const void* Data, qint64 Count) {
    FStream->WriteBuffer(Data, Count);
}

void TWriter::WriteValue(TValueType Value) {
    const quint8 Tag = quint8(Value);
    WriteRaw(&Tag, 1);
}

// Writes no tag, because property names and set elements are bare texts; WriteString and
// WriteIdent put theirs in front. The count is in UTF-16 units, not characters: "Tag" becomes 3 as
// four bytes and then six bytes of units, ten in all. An empty text is four zero bytes.
void TWriter::WriteText(const QString& Value) {
    const quint32 Count = qToLittleEndian(quint32(Value.size()));
    WriteRaw(&Count, 4);
    QByteArray Units(Value.size() * 2, Qt::Uninitialized);
    for (int I = 0; I < Value.size(); ++I) qToLittleEndian(Value.at(I).unicode(), Units.data() + 2 * I);
    WriteRaw(Units.constData(), Units.size());
}

// Picks the narrowest tag that holds the value: 127 takes vaInt8 and two bytes in all, 128 takes
// vaInt16 and three, 40000 takes vaInt32 and five. ReadInt64 accepts each of these widths, so the
// choice does not matter to an integer property.
void TWriter::WriteInteger(qint64 Value) {
    if (Value >= -128 && Value <= 127) {
        WriteValue(vaInt8);
        const qint8 V = qint8(Value);
        WriteRaw(&V, 1);
    } else if (Value >= -32768 && Value <= 32767) {
        WriteValue(vaInt16);
        const qint16 V = qToLittleEndian(qint16(Value));
        WriteRaw(&V, 2);
    } else if (Value >= INT_MIN && Value <= INT_MAX) {
        WriteValue(vaInt32);
        const qint32 V = qToLittleEndian(qint32(Value));
        WriteRaw(&V, 4);
    } else
        WriteInt64(Value);
}

void TWriter::WriteInt64(qint64 Value) {
    WriteValue(vaInt64);
    const qint64 V = qToLittleEndian(Value);
    WriteRaw(&V, 8);
}

void TWriter::WriteFloat(double Value) {
    WriteValue(vaDouble);
    // The bits are copied into an integer first, so that the byte order is swapped on an integer
    // and never on a double.
    quint64 Bits;
    std::memcpy(&Bits, &Value, 8);
    Bits = qToLittleEndian(Bits);
    WriteRaw(&Bits, 8);
}

// The payload is that of WriteFloat; only the tag differs. It is what lets ReadVariant give back a
// date instead of a plain number.
void TWriter::WriteDate(double Value) {
    WriteValue(vaDate);
    quint64 Bits;
    std::memcpy(&Bits, &Value, 8);
    Bits = qToLittleEndian(Bits);
    WriteRaw(&Bits, 8);
}

void TWriter::WriteCurrency(qint64 Scaled) {
    WriteValue(vaCurrency);
    const qint64 V = qToLittleEndian(Scaled);
    WriteRaw(&V, 8);
}

void TWriter::WriteString(const QString& Value) {
    WriteValue(vaString);
    WriteText(Value);
}

void TWriter::WriteIdent(const QString& Value) {
    WriteValue(vaIdent);
    WriteText(Value);
}

void TWriter::WriteBinary(const QByteArray& Bytes) {
    WriteValue(vaBinary);
    const quint32 Count = qToLittleEndian(quint32(Bytes.size()));
    WriteRaw(&Count, 4);
    WriteRaw(Bytes.constData(), Bytes.size());
}

// Stores names instead of bit numbers, so a stream keeps its meaning when the enumeration is
// reordered. With bits 0 and 2 set (value 5), the names of elements 0 and 2 follow, then the empty
// text that ends the set. A nameless element raises EWriteError, since an empty name would read as
// that end.
void TWriter::WriteSet(const TTypeInfo* SetType, qint64 Bits) {
    WriteValue(vaSet);
    const TTypeInfo* Element = SetType->Underlying()->CompType;
    // A set lives in one 64-bit ordinal, so 63 is the highest element. The shift works on an
    // unsigned value, which brings in zeros when bit 63 is set.
    for (int I = 0; I < 64; ++I)
        if ((quint64(Bits) >> I) & 1u) {
            const QString Name = Element != nullptr ? GetEnumName(Element, I) : QString();
            if (Name.isEmpty())
                throw EWriteError(
                    QStringLiteral("Set element %1 of %2 has no name").arg(I).arg(SetType->Name));
            WriteText(Name);
        }
    WriteText(QString());
}

// The tag carries the variant's kind. An Int takes the narrowest width, while an Int64 is written
// as vaInt64 even for 5, because ReadVariant tells the two apart by that tag alone. An unassigned
// variant is vaNil, not vaNull, so it can stand inside a list without ending it.
void TWriter::WriteVariant(const Variant& Value) {
    switch (Value.Kind()) {
    case VarKind::Empty: WriteValue(vaNil); break;
    case VarKind::Null: WriteValue(vaNullVariant); break;
    case VarKind::Bool: WriteBoolean(Value.RawBool()); break;
    case VarKind::Int: WriteInteger(Value.RawInt64()); break;
    case VarKind::Int64: WriteInt64(Value.RawInt64()); break;
    case VarKind::Double: WriteFloat(Value.RawDouble()); break;
    case VarKind::Currency: WriteCurrency(Value.RawInt64()); break;
    case VarKind::Date: WriteDate(Value.RawDouble()); break;
    case VarKind::String: WriteString(Value.RawString()); break;
    case VarKind::Array: {
        if (Value.ArrayDimCount() != 1)
            throw EWriteError(QStringLiteral("Only one-dimensional variant arrays can be written"));
        WriteListBegin();
        // Only the elements are written, in order from the low bound; the bounds themselves are
        // not in the stream. An element may itself be an array, which recursion writes as a nested
        // list.
        for (int I = Value.ArrayLowBound(1); I <= Value.ArrayHighBound(1); ++I)
            WriteVariant(Value.GetElement({I}));
        WriteListEnd();
        break;
    }
    case VarKind::Object: throw EWriteError(QStringLiteral("An object cannot be written as a variant"));
    }
}

// A nil collection is written like an empty one. Each item is closed by its own vaNull and the
// collection by one more, so a single item without properties gives vaCollection, vaList, vaNull,
// vaNull.
void TWriter::WriteCollection(TCollection* Value) {
    WriteValue(vaCollection);
    if (Value != nullptr)
        for (int I = 0; I < Value->Count(); ++I) {
            WriteListBegin();
            WriteProperties(Value->Items(I));
            WriteListEnd();
        }
    WriteListEnd();
}

void TWriter::WritePropName(const QString& Name) {
    WriteText(Name);
}

// WriteData must write exactly one value after the name: SkipValue steps over one value per
// property, and ReadProperties takes what follows as the next name. ReadData is ignored here; the
// reader's override uses it, so one declaration serves both directions.
void TWriter::DefineProperty(const QString& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const QString& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
    if (!HasData || !WriteData) return;
    // The data is collected in memory first because the byte count stands before the bytes and is
    // known only once WriteData has finished.
    TMemoryStream Data;
    WriteData(&Data);
    WritePropName(Name);
    WriteBinary(Data.Bytes());
}

void TWriter::WriteDefinedProperties(TPersistent* Instance) {
    if (Instance != nullptr) CallDefineProperties(Instance, this);
}

// Writes no closing vaNull; the caller ends the list, as WriteCollection does. csWriting is set on
// a component for the whole run and is cleared on the exception path too, so a failed write does
// not leave the state behind. Objects that are not components, such as collection items, have no
// such state.
void TWriter::WriteProperties(TPersistent* Instance) {
    if (Instance == nullptr) return;
    auto* Component = dynamic_cast<TComponent*>(Instance);
    if (Component != nullptr) Component->SetWriting(true);
    try {
        WritePublished(Instance, FAncestor, QString());
        WriteDefinedProperties(Instance);
    } catch (...) {
        if (Component != nullptr) Component->SetWriting(false);
        throw;
    }
    if (Component != nullptr) Component->SetWriting(false);
}

void TWriter::WritePublished(TPersistent* Instance, TPersistent* Ancestor, const QString& Prefix) {
    // The ancestor is read through the instance's own property descriptors, which fit only the
    // same class. With any other class it is dropped, and values are then compared with the
    // declared defaults. This also covers collection items, which come here with the writer's
    // FAncestor.
    if (Ancestor != nullptr && Ancestor->ClassType() != Instance->ClassType()) Ancestor = nullptr;
    for (const TPropInfo* P : GetPropInfos(Instance->ClassType()))
        // Nested objects are written through their own properties, setter or not.
        if (P->IsStored(Instance) && (!P->IsReadOnly() || P->Kind() == tkClass))
            WritePublishedProperty(Instance, Ancestor, P, Prefix);
}

// A component that is the root, belongs to it or has no owner goes by its plain name. One owned by
// another component is qualified: Memo1 owned by Form2 gives "Form2.Memo1". Only one level of
// owner is added.
QString TWriter::ReferenceName(TComponent* Component) const {
    if (Component == FRoot || Component->Owner() == FRoot || Component->Owner() == nullptr)
        return Component->Name();
    return Component->Owner()->Name() + u'.' + Component->Name();
}

// Leaves out a value that the reader would have anyway. With an ancestor that means equal to the
// ancestor's value; without one the test depends on the kind, and floats and strings have none, so
// they are written even when zero or empty.
void TWriter::WritePublishedProperty(TPersistent* Instance, TPersistent* Ancestor, const TPropInfo* P,
                                     const QString& Prefix) {
    const QString Name = Prefix + P->Name();
    const TTypeInfo* Type = P->PropType()->Underlying();
    switch (Type->Kind) {
    case tkInteger:
    case tkInt64:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet: {
        const qint64 Value = P->GetOrd(Instance);
        // With an ancestor the declared default does not count. If the default is 0, the ancestor
        // holds 5 and the instance 0, the 0 must be written, or the object would keep the 5.
        if (Ancestor != nullptr ? Value == P->GetOrd(Ancestor) : (P->HasDefault() && Value == P->Default()))
            return;
        WritePropName(Name);
        if (Type->Kind == tkEnumeration) {
            if (Type == TypeInfoBoolean())
                WriteBoolean(Value != 0);
            else
                WriteIdent(GetEnumName(Type, Value));
        } else if (Type->Kind == tkSet)
            WriteSet(Type, Value);
        else if (Type->Kind == tkChar || Type->Kind == tkWChar)
            WriteChar(QChar(char16_t(Value)));
        else
            WriteInteger(Value);
        return;
    }
    case tkFloat: {
        const double Value = P->GetFloat(Instance);
        if (Ancestor != nullptr && Value == P->GetFloat(Ancestor)) return;
        WritePropName(Name);
        // The property type is a float either way; the value itself tells whether it is a date and
        // so which tag it gets. ReadFloat takes both.
        if (P->GetValue(Instance).IsDate())
            WriteDate(Value);
        else
            WriteFloat(Value);
        return;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: {
        const QString Value = P->GetStr(Instance);
        if (Ancestor != nullptr && Value == P->GetStr(Ancestor)) return;
        WritePropName(Name);
        WriteString(Value);
        return;
    }
    case tkVariant: {
        const Variant Value = P->GetValue(Instance);
        if (Ancestor != nullptr && VarSameValue(Value, P->GetValue(Ancestor))) return;
        if (Ancestor == nullptr && Value.IsEmpty()) return;
        WritePropName(Name);
        WriteVariant(Value);
        return;
    }
    case tkMethod: {
        if (!P->IsRoutineName()) return; // native handlers live in code, not in streams
        const QString Value = P->GetStr(Instance);
        if (Ancestor != nullptr ? Value == P->GetStr(Ancestor) : Value.isEmpty()) return;
        WritePropName(Name);
        // An empty name gets this far only when the ancestor has a routine. vaNil then records
        // that the instance has none; leaving the property out would keep the ancestor's.
        if (Value.isEmpty())
            WriteValue(vaNil);
        else
            WriteIdent(Value);
        return;
    }
    case tkClass: {
        TObject* Value = P->GetObject(Instance);
        TObject* AncestorValue = Ancestor != nullptr ? P->GetObject(Ancestor) : nullptr;
        if (IsComponentClass(Type)) {
            auto* Ref = static_cast<TComponent*>(Value);
            auto* AncestorRef = static_cast<TComponent*>(AncestorValue);
            if (Ancestor != nullptr) {
                if (Ref == nullptr && AncestorRef == nullptr) return;
                // References are compared by name, ignoring case, since the instance and its
                // ancestor may each point at their own component of the same name. Comparing
                // pointers would write such a reference although nothing changed.
                if (Ref != nullptr && AncestorRef != nullptr &&
                    Ref->Name().compare(AncestorRef->Name(), Qt::CaseInsensitive) == 0)
                    return;
            } else if (Ref == nullptr) {
                // The callback may supply a name for a reference that is nil now, which is written
                // as if the reference were set. Without a callback or a name, the property is left
                // out.
                const QString Kept = OnNilReference ? OnNilReference(Instance, P) : QString();
                if (Kept.isEmpty()) return;
                WritePropName(Name);
                WriteIdent(Kept);
                return;
            }
            WritePropName(Name);
            if (Ref == nullptr)
                WriteValue(vaNil);
            else
                WriteIdent(ReferenceName(Ref));
        } else if (IsCollectionClass(Type)) {
            auto* Items = static_cast<TCollection*>(Value);
            // An empty collection is left out only when there is no ancestor. If the ancestor has
            // items and the instance has none, the empty collection is written, and ReadCollection
            // clears the items on reading it.
            if (Items == nullptr || (Ancestor == nullptr && Items->Count() == 0)) return;
            if (Ancestor != nullptr &&
                CollectionBytes(Items) == CollectionBytes(static_cast<TCollection*>(AncestorValue)))
                return;
            WritePropName(Name);
            WriteCollection(Items);
        } else if (auto* Nested = dynamic_cast<TPersistent*>(Value)) {
            // A nested object gets no value of its own; its properties are written under a longer
            // name, such as "Font.Size" for Size inside Font. The cast gives null for a nil
            // object, which writes nothing.
            WritePublished(Nested, dynamic_cast<TPersistent*>(AncestorValue), Name + u'.');
        }
        return;
    }
    default: return;
    }
}

// --- reader -------------------------------------------------------------------------------------------

TReader::~TReader() = default;

// Does not return. Readers such as ReadInt64 and ReadIdent rely on that and have no result after
// the call.
void TReader::Error(qint64 Offset, const QString& Message) const {
    throw EReadError(QStringLiteral("Component stream error at offset %1: %2").arg(Offset).arg(Message));
}

// The remaining length is checked before reading, so a short stream fails with the position still
// at the start of the item. The second test catches a stream that delivers less than its size
// promised.
void TReader::ReadRaw(void* Data, qint64 Count) {
    const qint64 Offset = FStream->Position();
    if (Count > FStream->Size() - Offset) Error(Offset, QStringLiteral("unexpected end of the stream"));
    if (FStream->Read(Data, Count) != Count) Error(Offset, QStringLiteral("unexpected end of the stream"));
}

// Keeps the offset of the tag in FValueOffset, so that an error found later in the payload can
// still name the start of the value.
TValueType TReader::ReadValue() {
    FValueOffset = FStream->Position();
    const quint8 Tag = ReadNumber<quint8>();
    // The check comes before the cast, so the switches on TValueType see only tags of the format.
    if (Tag > MaxTag) Error(FValueOffset, QStringLiteral("unknown value tag %1").arg(Tag));
    return TValueType(Tag);
}

// Looks at the next tag without consuming it. Only the position is restored: FValueOffset now
// names this value, and a bad tag or the end of the stream raises here already.
TValueType TReader::NextValue() {
    const qint64 Offset = FStream->Position();
    const TValueType Value = ReadValue();
    FStream->SetPosition(Offset);
    return Value;
}

// Peeks at one raw byte without checking it as a tag, because in a property list the next byte
// belongs to a name, not to a value. For "Tag" it is 3, the low byte of the count, so the list
// goes on. The vaNull is left for ReadListEnd to consume.
bool TReader::EndOfList() {
    const qint64 Offset = FStream->Position();
    const quint8 Tag = ReadNumber<quint8>();
    FStream->SetPosition(Offset);
    return Tag == vaNull;
}

void TReader::CheckValue(TValueType Expected) {
    const TValueType Value = ReadValue();
    if (Value != Expected)
        Error(FValueOffset, QStringLiteral("%1 expected, %2 found")
                                .arg(GetEnumName(TypeInfoOf<TValueType>(), Expected),
                                     GetEnumName(TypeInfoOf<TValueType>(), Value)));
}

// The count is widened to 64 bits before doubling; in 32 bits, 0x80000000 units times 2 would wrap
// to 0 and pass the check. A count of 0 gives the empty text, which ReadSet and SkipValue take as
// the end of a set.
QString TReader::ReadText() {
    const qint64 Offset = FStream->Position();
    const quint32 Count = qFromLittleEndian(ReadNumber<quint32>());
    // Checked against what remains before anything is allocated.
    if (qint64(Count) * 2 > FStream->Size() - FStream->Position())
        Error(Offset, QStringLiteral("text of %1 characters runs past the end of the stream").arg(Count));
    QByteArray Units(qsizetype(Count) * 2, Qt::Uninitialized);
    ReadRaw(Units.data(), Units.size());
    QString Text(qsizetype(Count), Qt::Uninitialized);
    for (quint32 I = 0; I < Count; ++I)
        Text[I] = QChar(qFromLittleEndian<quint16>(Units.constData() + 2 * I));
    return Text;
}

// Accepts every integer width and sign-extends it, so a value written as vaInt8 can fill a 64-bit
// property.
qint64 TReader::ReadInt64() {
    switch (ReadValue()) {
    case vaInt8: return ReadNumber<qint8>();
    case vaInt16: return qFromLittleEndian(ReadNumber<qint16>());
    case vaInt32: return qFromLittleEndian(ReadNumber<qint32>());
    case vaInt64: return qFromLittleEndian(ReadNumber<qint64>());
    default: Error(FValueOffset, QStringLiteral("integer expected"));
    }
}

// The tag's width does not matter, only the value: a vaInt64 holding 7 is accepted, while
// 2147483648 raises EReadError.
int TReader::ReadInteger() {
    const qint64 Value = ReadInt64();
    if (Value < INT_MIN || Value > INT_MAX) Error(FValueOffset, QStringLiteral("integer out of range"));
    return int(Value);
}

// Integers are accepted where a float is expected, and dates too, as they share the payload of a
// double. A currency is refused, since its integer is scaled by 10,000.
double TReader::ReadFloat() {
    const TValueType Value = NextValue();
    if (Value == vaDouble || Value == vaDate) {
        ReadValue();
        const quint64 Bits = qFromLittleEndian(ReadNumber<quint64>());
        double Result;
        std::memcpy(&Result, &Bits, 8);
        return Result;
    }
    if (Value == vaInt8 || Value == vaInt16 || Value == vaInt32 || Value == vaInt64)
        return double(ReadInt64());
    ReadValue();
    Error(FValueOffset, QStringLiteral("float expected"));
}

double TReader::ReadDate() {
    if (NextValue() != vaDate) {
        ReadValue();
        Error(FValueOffset, QStringLiteral("date expected"));
    }
    return ReadFloat();
}

// Returns the scaled integer as stored: 1.5 comes back as 15000.
qint64 TReader::ReadCurrency() {
    CheckValue(vaCurrency);
    return qFromLittleEndian(ReadNumber<qint64>());
}

QString TReader::ReadString() {
    CheckValue(vaString);
    return ReadText();
}

QChar TReader::ReadChar() {
    const QString Text = ReadString();
    if (Text.size() != 1) Error(FValueOffset, QStringLiteral("one character expected"));
    return Text.at(0);
}

// Some words are stored as bare tags without text. They are turned back into their names here, so
// a caller such as the enumeration branch can look up "True" like any other identifier.
QString TReader::ReadIdent() {
    switch (ReadValue()) {
    case vaIdent: return ReadText();
    case vaFalse: return QStringLiteral("False");
    case vaTrue: return QStringLiteral("True");
    case vaNil: return QStringLiteral("nil");
    default: Error(FValueOffset, QStringLiteral("identifier expected"));
    }
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
    case vaTrue: return true;
    case vaFalse: return false;
    default: Error(FValueOffset, QStringLiteral("Boolean expected"));
    }
}

QByteArray TReader::ReadBinary() {
    CheckValue(vaBinary);
    const quint32 Count = qFromLittleEndian(ReadNumber<quint32>());
    if (qint64(Count) > FStream->Size() - FStream->Position())
        Error(FValueOffset,
              QStringLiteral("binary block of %1 bytes runs past the end of the stream").arg(Count));
    QByteArray Bytes(qsizetype(Count), Qt::Uninitialized);
    ReadRaw(Bytes.data(), Bytes.size());
    return Bytes;
}

// The reverse of WriteSet: each name is looked up and sets its bit, so the names of elements 0 and
// 2 give 1 + 4 = 5. An empty set gives 0 and a name given twice changes nothing. An unknown name
// raises an error instead of being dropped.
qint64 TReader::ReadSet(const TTypeInfo* SetType) {
    CheckValue(vaSet);
    const qint64 Offset = FValueOffset;
    const TTypeInfo* Element = SetType->Underlying()->CompType;
    quint64 Bits = 0;
    for (;;) {
        const QString Name = ReadText();
        if (Name.isEmpty()) break;
        const int Ordinal = Element != nullptr ? GetEnumValue(Element, Name) : -1;
        if (Ordinal < 0 || Ordinal > 63)
            Error(Offset, QStringLiteral("\"%1\" is not an element of %2").arg(Name, SetType->Name));
        Bits |= quint64(1) << Ordinal;
    }
    return qint64(Bits);
}

// Peeks at the tag and leaves the reading to the method for that kind, which consumes the tag
// itself. The branches without such a method must call ReadValue, or the tag would be read again
// as the next value.
Variant TReader::ReadVariant() {
    switch (NextValue()) {
    case vaNil: ReadValue(); return Variant();
    case vaNullVariant: ReadValue(); return Variant::Null();
    case vaFalse:
    case vaTrue: return Variant(ReadBoolean());
    case vaInt8:
    case vaInt16:
    case vaInt32: return Variant(ReadInteger());
    case vaInt64: return Variant(static_cast<long long>(ReadInt64()));
    case vaDouble: return Variant(ReadFloat());
    case vaDate: return Variant::FromDate(ReadDate());
    case vaCurrency: return Variant::FromCurrency(ReadCurrency());
    case vaString: return Variant(ReadString());
    case vaList: {
        ReadListBegin();
        std::vector<Variant> Items;
        while (!EndOfList()) Items.push_back(ReadVariant());
        ReadListEnd();
        return VarArrayOf(Items);
    }
    default: ReadValue(); Error(FValueOffset, QStringLiteral("variant value expected"));
    }
}

// Replaces the content of the collection. BeginUpdate is paired with EndUpdate on both the normal
// and the exception path.
void TReader::ReadCollection(TCollection* Value) {
    CheckValue(vaCollection);
    Value->BeginUpdate();
    // FItems holds the chain of collection items being read, the outermost first. An error inside
    // an item skips its pop_back, so the handler cuts the chain back to this depth.
    const size_t Depth = FItems.size();
    try {
        // Items read before (a property given twice) are freed: references waiting in them go too.
        if (Value->Count() > 0 && !FFixups.empty()) {
            std::vector<const TPersistent*> Old;
            for (int I = 0; I < Value->Count(); ++I) Old.push_back(Value->Items(I));
            const auto IsOld = [&Old](const TPersistent* P) {
                return std::find(Old.begin(), Old.end(), P) != Old.end();
            };
            // A waiting reference is dropped if it belongs to one of these items or to something
            // inside one, such as an item of a nested collection; F.Items holds that chain of
            // enclosing items. This has to happen before Clear, or FixupReferences would set a
            // property on a freed object.
            std::erase_if(FFixups, [&](const Fixup& F) {
                return IsOld(F.Instance) || std::any_of(F.Items.begin(), F.Items.end(), IsOld);
            });
        }
        Value->Clear();
        while (!EndOfList()) {
            ReadListBegin();
            TCollectionItem* Item = Value->Add();
            // While the item is on the chain, each reference read beneath it is queued with a copy
            // of the chain.
            FItems.push_back(Item);
            ReadProperties(Item);
            FItems.pop_back();
        }
        ReadListEnd();
    } catch (...) {
        FItems.resize(Depth);
        Value->EndUpdate();
        throw;
    }
    Value->EndUpdate();
}

QString TReader::ReadPropName() {
    return ReadText();
}

// Consumes one whole value of any kind, payload included, and leaves the stream at whatever
// follows. Lists and collections are skipped recursively, so their nested values have to be well
// formed too.
void TReader::SkipValue() {
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
    case vaNullVariant: return;
    case vaList:
        while (!EndOfList()) SkipValue();
        ReadListEnd();
        return;
    case vaInt8: ReadNumber<qint8>(); return;
    case vaInt16: ReadNumber<qint16>(); return;
    case vaInt32: ReadNumber<qint32>(); return;
    case vaInt64:
    case vaDouble:
    case vaDate:
    case vaCurrency: ReadNumber<qint64>(); return;
    case vaString:
    case vaIdent: ReadText(); return;
    case vaBinary: {
        const quint32 Count = qFromLittleEndian(ReadNumber<quint32>());
        if (qint64(Count) > FStream->Size() - FStream->Position())
            Error(FValueOffset, QStringLiteral("binary block runs past the end of the stream"));
        // The block is stepped over without being read, so the length was checked above; no later
        // ReadRaw would catch the overrun at this value.
        FStream->Seek(Count, soCurrent);
        return;
    }
    case vaSet:
        while (!ReadText().isEmpty()) {
        }
        return;
    case vaCollection:
        while (!EndOfList()) {
            ReadListBegin();
            // Inside an item each entry is a bare name followed by a value, unlike a vaList of
            // plain values, so the name has to be consumed first.
            while (!EndOfList()) {
                ReadPropName();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    }
}

// ReadProperty sets FPropName and then lets the object declare its properties. The declaration
// whose name matches, ignoring case, reads the value, and FPropHandled keeps a second match from
// reading again. The HasData argument matters only for writing.
void TReader::DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
    if (FPropHandled || !ReadData || Name.compare(FPropName, Qt::CaseInsensitive) != 0) return;
    FPropHandled = true;
    ReadData(this);
}

void TReader::DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc&,
                                   bool) {
    if (FPropHandled || !ReadData || Name.compare(FPropName, Qt::CaseInsensitive) != 0) return;
    FPropHandled = true;
    // The whole block is taken out of the stream first. ReadData may then read less than all of it
    // without shifting the position of the next property.
    TMemoryStream Data(ReadBinary());
    ReadData(&Data);
}

// Reads one name and its value. A property the object defines itself is tried before the published
// ones, so it wins when both have the same name.
void TReader::ReadProperty(TPersistent* Instance) {
    const qint64 Offset = FStream->Position();
    const QString FullName = ReadPropName();
    // Walk a dotted name down to the nested object that holds the last part.
    TPersistent* Target = Instance;
    const QStringList Parts = FullName.split(u'.');
    // Walks all parts but the last: for "Font.Size" the loop moves from the instance to its Font
    // object, and Size is looked up there. A part that is missing, not an object or nil raises an
    // error, since nothing is created here.
    for (int I = 0; I + 1 < Parts.size(); ++I) {
        const TPropInfo* P = GetPropInfo(Target, Parts[I]);
        TPersistent* Next = nullptr;
        if (P != nullptr && P->Kind() == tkClass) Next = dynamic_cast<TPersistent*>(P->GetObject(Target));
        if (Next == nullptr)
            Error(Offset, QStringLiteral("%1 has no object property %2").arg(Target->ClassName(), Parts[I]));
        Target = Next;
    }
    const QString Name = Parts.last();
    // A name ending in a dot gets here: "Font." splits into "Font" and an empty last part.
    if (Name.isEmpty()) Error(Offset, QStringLiteral("empty property name"));

    // Reading a defined property can read further properties, for example through a collection,
    // and so enter this method again. The outer name and flag are saved here and restored on every
    // way out.
    const QString SavedName = FPropName;
    const bool SavedHandled = FPropHandled;
    FPropName = Name;
    FPropHandled = false;
    try {
        CallDefineProperties(Target, this);
        // Taken before the restore below, which overwrites FPropHandled with the outer property's
        // flag.
        const bool Handled = FPropHandled;
        FPropName = SavedName;
        FPropHandled = SavedHandled;
        if (Handled) return;
    } catch (...) {
        FPropName = SavedName;
        FPropHandled = SavedHandled;
        throw;
    }
    const TPropInfo* P = GetPropInfo(Target, Name);
    if (P == nullptr)
        Error(Offset, QStringLiteral("property %1.%2 does not exist").arg(Target->ClassName(), FullName));
    try {
        ReadPublishedProperty(Target, P);
    } catch (const EStreamError&) {
        // Stream errors pass unchanged, so the offset of the value that failed is kept. Another
        // Exception, such as one raised by a property's setter, knows nothing of the stream and
        // gets the offset and the property's name below.
        throw;
    } catch (const Exception& E) {
        Error(Offset,
              QStringLiteral("error reading %1.%2: %3").arg(Target->ClassName(), FullName, E.Message()));
    }
}

void TReader::ReadPublishedProperty(TPersistent* Instance, const TPropInfo* P) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    // Object properties are let through because a collection is filled in place and needs no
    // setter.
    if (P->IsReadOnly() && Type->Kind != tkClass)
        Error(FStream->Position(), QStringLiteral("property %1 is read-only").arg(P->Name()));
    switch (Type->Kind) {
    case tkInteger:
    case tkInt64: P->SetOrd(Instance, ReadInt64()); return;
    case tkChar:
    case tkWChar: P->SetOrd(Instance, ReadChar().unicode()); return;
    case tkEnumeration: {
        // An enumeration may be stored by name, as a Boolean tag or as a number. A number is set
        // without a look at the element names, while an unknown name raises an error.
        if (NextValue() != vaIdent && NextValue() != vaTrue && NextValue() != vaFalse) {
            P->SetOrd(Instance, ReadInt64());
            return;
        }
        const QString Ident = ReadIdent();
        const int Ordinal = GetEnumValue(Type, Ident);
        if (Ordinal < 0)
            Error(FValueOffset, QStringLiteral("\"%1\" is not a value of %2").arg(Ident, Type->Name));
        P->SetOrd(Instance, Ordinal);
        return;
    }
    case tkSet: P->SetOrd(Instance, ReadSet(Type)); return;
    case tkFloat: P->SetFloat(Instance, ReadFloat()); return;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: P->SetStr(Instance, ReadString()); return;
    case tkVariant: P->SetValue(Instance, ReadVariant()); return;
    case tkMethod: {
        // The value is consumed even when the property does not take a routine name, so that the
        // next property starts at the right place. vaNil becomes the empty name; ReadIdent would
        // return the text "nil".
        const QString Ident = NextValue() == vaNil ? (ReadValue(), QString()) : ReadIdent();
        if (P->IsRoutineName()) P->SetStr(Instance, Ident);
        return;
    }
    // Collections are filled in place and so must already exist. A component is only queued by
    // name, because it may come later in the stream; FixupReferences sets it afterwards. Any other
    // object is written through dotted names, so a value for the object itself is an error.
    case tkClass: {
        if (IsCollectionClass(Type)) {
            auto* Items = static_cast<TCollection*>(P->GetObject(Instance));
            if (Items == nullptr)
                Error(FStream->Position(), QStringLiteral("collection %1 is nil").arg(P->Name()));
            ReadCollection(Items);
        } else if (IsComponentClass(Type)) {
            if (NextValue() == vaNil) {
                ReadValue();
                P->SetObject(Instance, nullptr);
            } else
                FFixups.push_back({Instance, P, ReadIdent(), FItems});
        } else
            Error(FStream->Position(), QStringLiteral("property %1 holds an object").arg(P->Name()));
        return;
    }
    default: Error(FStream->Position(), QStringLiteral("property %1 cannot be read").arg(P->Name()));
    }
}

// Consumes the closing vaNull as well, so the caller must not read it again, although on the
// writing side the caller of WriteProperties adds it.
void TReader::ReadProperties(TPersistent* Instance) {
    while (!EndOfList()) ReadProperty(Instance);
    ReadListEnd();
}

// The root comes first, then its owned components, then the callback. FindComponent matches plain
// names, so a qualified name such as "Form2.Memo1" is normally left to OnFindComponent.
TComponent* TReader::FindReference(const QString& Name) const {
    if (FRoot != nullptr) {
        if (FRoot->Name().compare(Name, Qt::CaseInsensitive) == 0 && !Name.isEmpty()) return FRoot;
        if (TComponent* Found = FRoot->FindComponent(Name)) return Found;
    }
    return OnFindComponent ? OnFindComponent(Name) : nullptr;
}

// Call this once the components that may be referred to have been read. Each queued reference is
// tried once: one that is not found goes to OnReferenceNotFound, or is passed over without that
// callback, and the property keeps its value.
void TReader::FixupReferences() {
    std::vector<Fixup> Pending;
    // The queue is emptied before the first setter runs, so references queued by a setter or
    // callback do not disturb the loop; they wait for another call.
    Pending.swap(FFixups);
    for (const Fixup& F : Pending)
        if (TComponent* Found = FindReference(F.Name)) {
            try {
                F.Prop->SetObject(F.Instance, Found);
            } catch (const EPropertyConvertError&) {
                // A component of another class under that name: the property keeps its value.
            }
        } else if (OnReferenceNotFound)
            OnReferenceNotFound(F.Instance, F.Prop, F.Name);
}

} // namespace vekora
