#include "core/xml/vekXML.h"

#include "core/platform/vekUtils.h"
#include "core/xml/vekDeflate.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/OutputFiles.h"
#include "rtl/StringList.h"
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QtEndian>
#include <algorithm>
#include <cstring>
#include <fcntl.h>

namespace vekora {

namespace {
namespace vek_xml {

constexpr int BlockSize = 4096;

// The text-to-integer conversion of numeric character references: blanks, a sign, then decimal digits
// or hexadecimal ones after $, x, X, 0x or 0X; 32 bits at most.
qint64 ReferenceValue(const QString& Digits) {
    const auto Fail = [&Digits]() -> qint64 {
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Digits));
    };
    int I = 0;
    const int N = int(Digits.size());
    while (I < N && Digits.at(I) == u' ') ++I;
    bool Negative = false;
    if (I < N && (Digits.at(I) == u'+' || Digits.at(I) == u'-')) Negative = Digits.at(I++) == u'-';
    int Base = 10;
    if (I < N && (Digits.at(I) == u'$' || Digits.at(I) == u'x' || Digits.at(I) == u'X')) {
        Base = 16;
        ++I;
    } else if (I + 1 < N && Digits.at(I) == u'0' && (Digits.at(I + 1) == u'x' || Digits.at(I + 1) == u'X')) {
        Base = 16;
        I += 2;
    }
    if (I >= N) Fail();
    quint64 Value = 0;
    for (; I < N; ++I) {
        const char16_t U = Digits.at(I).unicode();
        int Digit = -1;
        if (U >= u'0' && U <= u'9')
            Digit = U - u'0';
        else if (Base == 16 && U >= u'a' && U <= u'f')
            Digit = U - u'a' + 10;
        else if (Base == 16 && U >= u'A' && U <= u'F')
            Digit = U - u'A' + 10;
        if (Digit < 0) Fail();
        Value = Value * Base + quint64(Digit);
        if (Value > 0xFFFFFFFFull) Fail();
    }
    // Decimal values must fit a signed 32-bit integer; hexadecimal ones may use all 32 bits.
    if (Base == 10 && Value > (Negative ? 0x80000000ull : 0x7FFFFFFFull)) Fail();
    const qint64 Signed = Base == 16 ? qint64(qint32(quint32(Value))) : qint64(Value);
    return Negative ? -Signed : Signed;
}

void AppendCodePoint(QString& Result, qint64 Code) {
    if (Code >= 0 && Code <= 0xFFFF)
        Result += QChar(char16_t(Code));
    else if (Code > 0xFFFF && Code <= 0x10FFFF) {
        const char32_t Ucs = char32_t(Code);
        Result += QChar(QChar::highSurrogate(Ucs));
        Result += QChar(QChar::lowSurrogate(Ucs));
    } else
        Result += QChar(QChar::ReplacementCharacter);
}

bool SameName(QStringView A, QStringView B) {
    // Names are mostly met in the case they were written: the plain comparison settles those at once.
    return A.size() == B.size() && (A == B || CompareTextAZ(A, B) == 0);
}

// A tag's attribute bytes as text: UTF-8, or Latin-1 in documents of the old format. Mostly they are
// ASCII, which both read alike, unit for byte: those go to Out unit for byte (it has Length units);
// false, Out half written, for UTF-8 beyond ASCII.
bool AttributeUnits(char16_t* Out, const char* Data, qsizetype Length, bool OldFormat) {
    for (qsizetype I = 0; I < Length; ++I) {
        const auto Byte = static_cast<unsigned char>(Data[I]);
        if (Byte >= 0x80 && !OldFormat) return false;
        Out[I] = Byte;
    }
    return true;
}

QString AttributeText(const char* Data, qsizetype Length, bool OldFormat) {
    QString Text(Length, Qt::Uninitialized);
    if (!AttributeUnits(reinterpret_cast<char16_t*>(Text.data()), Data, Length, OldFormat))
        return QString::fromUtf8(Data, Length);
    return Text;
}

// As AttributeText, into Text's own room when it has enough and holds it alone.
void AttributeTextInto(QString& Text, const char* Data, qsizetype Length, bool OldFormat) {
    if (!Text.isDetached() || Text.capacity() < Length) {
        Text = AttributeText(Data, Length, OldFormat);
        return;
    }
    Text.resize(Length);
    if (!AttributeUnits(reinterpret_cast<char16_t*>(Text.data()), Data, Length, OldFormat))
        Text = QString::fromUtf8(Data, Length);
}

// Where ' ld="0"' (ASCII case ignored) starts in ' ' + Text, -1 when nowhere.
int MarkerAt(const QString& Text) {
    const qsizetype N = Text.size();
    const QChar* T = Text.constData();
    for (qsizetype I = 0; I + 6 <= N; ++I) {
        if ((T[I] != u'l' && T[I] != u'L') || (I > 0 && T[I - 1] != u' ')) continue;
        if ((T[I + 1] == u'd' || T[I + 1] == u'D') && T[I + 2] == u'=' && T[I + 3] == u'"' &&
            T[I + 4] == u'0' && T[I + 5] == u'"')
            return int(I);
    }
    return -1;
}

QChar UpperUnit(QChar C) {
    const char16_t U = C.unicode();
    if (U < 128) return (U >= u'a' && U <= u'z') ? QChar(char16_t(U - 32)) : C;
    if (C.isSurrogate()) return C;
    return C.toUpper();
}

// S as UTF-8 at Out's end; ASCII (names, attributes of printed objects) without a converted copy.
void AppendUtf8(QByteArray& Out, const QString& S) {
    const qsizetype Count = S.size();
    const auto* From = reinterpret_cast<const char16_t*>(S.constData());
    qsizetype I = 0;
    while (I < Count && From[I] < 0x80) ++I;
    if (I < Count) {
        Out.append(S.toUtf8());
        return;
    }
    const qsizetype At = Out.size();
    Out.resize(At + Count);
    char* To = Out.data() + At;
    for (qsizetype K = 0; K < Count; ++K) To[K] = char(From[K]);
}

// Reading an item whose stored copy was given back.
[[noreturn]] void GivenBackItem(const TvekXMLItem* Item) {
    throw EInvalidOp(
        QStringLiteral("The stored copy of \"%1\" was given back after its last reading").arg(Item->Name()));
}

} // namespace vek_xml
} // namespace

using namespace vek_xml;

// --- text routines ------------------------------------------------------------------------------------

// Every "&" is escaped, that of a "&quot;" in the text too: written as "&#34;" it would read back as a
// quote, and a memo showing the five letters would print '"' once copied or saved.
QString vekStrToXML(const QString& Text) {
    QString Result;
    Result.reserve(Text.size() + 16);
    const int N = int(Text.size());
    for (int I = 0; I < N; ++I) {
        const QChar C = Text.at(I);
        switch (C.unicode()) {
        case 10: Result += QLatin1String("&#10;"); break;
        case 13: Result += QLatin1String("&#13;"); break;
        case 34: Result += QLatin1String("&#34;"); break;
        case 60: Result += QLatin1String("&#60;"); break;
        case 62: Result += QLatin1String("&#62;"); break;
        case 38: Result += QLatin1String("&#38;"); break;
        default:
            // No XML document can hold other control characters, U+FFFE, U+FFFF or half a surrogate
            // pair, not even as a reference: they are left out, so the file stays well-formed and reads
            // back as it was written.
            if ((C.unicode() < 32 && C.unicode() != 9) || C.unicode() == 0xFFFE || C.unicode() == 0xFFFF)
                break;
            if (C.isHighSurrogate() && !(I + 1 < N && Text.at(I + 1).isLowSurrogate())) break;
            if (C.isLowSurrogate() && !(I > 0 && Text.at(I - 1).isHighSurrogate())) break;
            Result += C;
        }
    }
    return Result;
}

void vekAppendAttr(QString& Out, QLatin1String Name, QStringView Value) {
    // One growth of Out instead of a string for each piece: prepared pages are written attribute by
    // attribute.
    const qsizetype Old = Out.size();
    Out.resize(Old + Name.size() + Value.size() + 4);
    QChar* P = Out.data() + Old;
    *P++ = u' ';
    for (const char C : Name) *P++ = QLatin1Char(C);
    *P++ = u'=';
    *P++ = u'"';
    if (!Value.isEmpty()) std::copy(Value.begin(), Value.end(), P);
    P += Value.size();
    *P = u'"';
}

void vekAppendXMLAttr(QString& Out, QLatin1String Name, const QString& Value) {
    // Most values hold nothing to escape or leave out, and go as they are.
    for (const QChar C : Value) {
        const char16_t U = C.unicode();
        if (U < 32 || U == 34 || U == 38 || U == 60 || U == 62 || C.isSurrogate() || U >= 0xFFFE) {
            vekAppendAttr(Out, Name, vekStrToXML(Value));
            return;
        }
    }
    vekAppendAttr(Out, Name, Value);
}

QString vekXMLToStr(const QString& Text) {
    const int N = int(Text.size());
    if (!Text.contains(u'&')) return Text;
    QString Result;
    Result.reserve(N);
    int I = 0;
    while (I < N) {
        const QChar C = Text.at(I);
        if (C == u'&' && I < N - 1) {
            if (Text.at(I + 1) == u'#' && I + 3 < N) {
                const int Semi = int(Text.indexOf(u';', I + 3));
                if (Semi >= 0) {
                    AppendCodePoint(Result, ReferenceValue(Text.mid(I + 2, Semi - I - 2)));
                    I = Semi + 1;
                    continue;
                }
            } else {
                const QStringView Rest = QStringView(Text).mid(I);
                static const struct {
                    const char16_t* Entity;
                    int Length;
                    char16_t Char;
                } Named[] = {
                    {u"&quot;", 6, u'"'}, {u"&amp;", 5, u'&'}, {u"&lt;", 4, u'<'}, {u"&gt;", 4, u'>'}};
                bool Found = false;
                for (const auto& E : Named)
                    if (Rest.startsWith(QStringView(E.Entity, E.Length))) {
                        Result += QChar(E.Char);
                        I += E.Length;
                        Found = true;
                        break;
                    }
                if (Found) continue;
            }
        }
        Result += C;
        ++I;
    }
    return Result;
}

QString vekValueToXML(const Variant& Value) {
    switch (Value.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64: return QString::number(Value.ToInt64());
    case varSingle:
    case varDouble:
    case varCurrency: return FloatToStr(Value.ToDouble());
    case varDate: return DateToStr(Value.RawDouble());
    case varBoolean: return Value.RawBool() ? QStringLiteral("1") : QStringLiteral("0");
    case varOleStr:
    case varString:
    case varUString:
    case varVariant: return vekStrToXML(Value.ToString());
    default: return QString();
    }
}

QString vekUppercase(const QString& Text) {
    QString Result = Text;
    QChar* Data = Result.data();
    for (qsizetype I = 0; I < Result.size(); ++I) Data[I] = UpperUnit(Data[I]);
    return Result;
}

// --- items ------------------------------------------------------------------------------------------

static_assert(sizeof(TvekXMLItem) <= 104, "an item of a prepared page fits in 112 bytes of the heap");

const QString& TvekXMLItem::NoValue() {
    static const QString None;
    return None;
}

void TvekXMLItem::SetValue(const QString& AValue) {
    if (AValue.isEmpty())
        FValue.reset();
    else if (FValue)
        *FValue = AValue;
    else
        FValue = std::make_unique<QString>(AValue);
}

TvekXMLItem::~TvekXMLItem() {
    Clear();
    if (FParent != nullptr && FParent->FItems) {
        auto& List = *FParent->FItems;
        const auto It = std::find(List.begin(), List.end(), this);
        if (It != List.end()) List.erase(It);
    }
}

void TvekXMLItem::Clear() {
    if (FItems) {
        // Detached first, so freeing many children does not search the list for each.
        std::unique_ptr<std::vector<TvekXMLItem*>> Children = std::move(FItems);
        for (TvekXMLItem* Child : *Children) Child->FParent = nullptr;
        for (TvekXMLItem* Child : *Children) delete Child;
    }
    if (FUnloadable) FLoaded = false;
}

TvekXMLItem* TvekXMLItem::Add() {
    auto* Item = new TvekXMLItem();
    AddItem(Item);
    return Item;
}

TvekXMLItem* TvekXMLItem::Add(const QString& AName) {
    TvekXMLItem* Item = Add();
    Item->FName = AName;
    return Item;
}

void TvekXMLItem::AddItem(TvekXMLItem* Item) {
    if (Item == nullptr) return;
    for (const TvekXMLItem* P = this; P != nullptr; P = P->FParent)
        if (P == Item) throw EListError(QStringLiteral("An XML item cannot become its own descendant"));
    if (!FItems) {
        // Room for a band's objects at once: the list then grows a few times per page, not per child.
        FItems = std::make_unique<std::vector<TvekXMLItem*>>();
        FItems->reserve(8);
    }
    FItems->push_back(Item);
    if (Item->FParent != nullptr) {
        auto& Old = *Item->FParent->FItems;
        const auto It = std::find(Old.begin(), Old.end(), Item);
        if (It != Old.end()) Old.erase(It);
    }
    Item->FParent = this;
}

void TvekXMLItem::InsertItem(int Index, TvekXMLItem* Item) {
    const int Limit = Item != nullptr && Item->FParent == this ? Count() - 1 : Count();
    if (Index < 0 || Index > Limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    AddItem(Item);
    auto& List = *FItems;
    std::rotate(List.begin() + Index, List.end() - 1, List.end());
}

int TvekXMLItem::Find(const QString& AName) const {
    for (int I = 0; I < Count(); ++I)
        if (SameName((*FItems)[size_t(I)]->FName, AName)) return I;
    return -1;
}

TvekXMLItem* TvekXMLItem::FindItem(const QString& AName) {
    const int I = Find(AName);
    return I >= 0 ? (*FItems)[size_t(I)] : Add(AName);
}

int TvekXMLItem::IndexOf(const TvekXMLItem* Item) const {
    if (!FItems) return -1;
    const auto It = std::find(FItems->begin(), FItems->end(), Item);
    return It == FItems->end() ? -1 : int(It - FItems->begin());
}

TvekXMLItem* TvekXMLItem::Root() {
    TvekXMLItem* Item = this;
    while (Item->FParent != nullptr) Item = Item->FParent;
    return Item;
}

TvekXMLItem* TvekXMLItem::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return (*FItems)[size_t(Index)];
}

bool TvekXMLItem::LocateProp(const QString& AName, int& Start, int& ValueStart, int& End) const {
    const int N = int(AName.size());
    const int L = int(FText.size());
    if (N == 0) return false;
    const QChar First = UpperUnit(AName.at(0));
    for (int S = 0; S + N + 1 < L; ++S) {
        if (S > 0 && FText.at(S - 1) != u' ') continue;
        if (UpperUnit(FText.at(S)) != First) continue;
        if (FText.at(S + N) != u'=' || FText.at(S + N + 1) != u'"') continue;
        bool Same = true;
        for (int K = 1; K < N && Same; ++K) Same = UpperUnit(FText.at(S + K)) == UpperUnit(AName.at(K));
        if (!Same) continue;
        Start = S;
        ValueStart = S + N + 2;
        End = int(FText.indexOf(u'"', ValueStart));
        if (End < 0) End = L;
        return true;
    }
    return false;
}

QString TvekXMLItem::Prop(const QString& AName) const {
    int Start, ValueStart, End;
    if (!LocateProp(AName, Start, ValueStart, End)) return QString();
    return vekXMLToStr(FText.mid(ValueStart, End - ValueStart));
}

void TvekXMLItem::SetProp(const QString& AName, const QString& Value) {
    const QString Attr = AName + QStringLiteral("=\"") + vekStrToXML(Value) + u'"';
    int Start, ValueStart, End;
    if (LocateProp(AName, Start, ValueStart, End))
        FText.replace(Start, qMin(End + 1, int(FText.size())) - Start, Attr);
    else if (FText.isEmpty() || FText.endsWith(u' '))
        FText += Attr;
    else
        FText += u' ' + Attr;
}

bool TvekXMLItem::PropExists(const QString& AName) const {
    int Start, ValueStart, End;
    return LocateProp(AName, Start, ValueStart, End);
}

void TvekXMLItem::DeleteProp(const QString& AName) {
    int Start, ValueStart, End;
    if (!LocateProp(AName, Start, ValueStart, End)) return;
    SetProp(AName, QString());
    // Name="" and the blank that separated it from the next attribute.
    FText.remove(Start, int(AName.size()) + 4);
}

// --- reader -----------------------------------------------------------------------------------------

TvekXMLReader::TvekXMLReader(TStream* Stream) : FStream(Stream) {
    FBuffer.resize(BlockSize);
    FPosition = Stream->Position();
    FSize = Stream->Size();
}

TvekXMLReader::~TvekXMLReader() {
    try {
        FStream->SetPosition(FPosition);
    } catch (const Exception&) {
        // A destructor must not throw; the stream stays where the last block read left it.
    }
}

void TvekXMLReader::SetPosition(qint64 Value) {
    FPosition = FStream->Seek(Value, soBeginning);
    FBufPos = FBufEnd = 0;
}

bool TvekXMLReader::ReadTag(QByteArray& Tag) {
    enum { Outside, InTag, InComment } State = Outside;
    int Dashes = 0;
    Tag.resize(0); // keeps its room for the next tag
    for (;;) {
        if (FBufPos >= FBufEnd) {
            if (FPosition >= FSize) break;
            FStream->SetPosition(FPosition);
            const qint64 Got = FStream->Read(FBuffer.data(), qMin<qint64>(BlockSize, FSize - FPosition));
            if (Got <= 0) break;
            FBufPos = 0;
            FBufEnd = int(Got);
        }
        const char C = FBuffer.at(FBufPos++);
        ++FPosition;
        switch (State) {
        case Outside:
            if (C == '<') State = InTag;
            break;
        case InTag: {
            if (C == '>') return true;
            if (C == '<') throw TvekInvalidXMLException();
            // C and the rest of the tag in the buffer go in one piece, unless they begin a comment.
            const char* Data = FBuffer.constData();
            int End = FBufPos;
            while (End < FBufEnd && Data[End] != '>' && Data[End] != '<') ++End;
            const int Before = int(Tag.size());
            const int Needed = 3 - Before - 1; // of the buffer, for the tag's first three characters
            if (Needed >= 0 && End - FBufPos >= Needed) {
                char First[3];
                std::memcpy(First, Tag.constData(), size_t(Before));
                First[Before] = C;
                std::memcpy(First + Before + 1, Data + FBufPos, size_t(Needed));
                if (std::memcmp(First, "!--", 3) == 0) {
                    FBufPos += Needed;
                    FPosition += Needed;
                    State = InComment;
                    Tag.clear();
                    Dashes = 0;
                    break;
                }
            }
            Tag += C;
            Tag.append(Data + FBufPos, End - FBufPos);
            FPosition += End - FBufPos;
            FBufPos = End;
            break;
        }
        case InComment:
            if (Dashes == 2) {
                if (C == '>') State = Outside;
                Dashes = 0;
            } else if (C == '-')
                ++Dashes;
            else
                Dashes = 0;
            break;
        }
    }
    if (State == InTag) throw TvekInvalidXMLException();
    Tag.clear();
    return false;
}

QString TvekXMLReader::TagName(const char* Data, qsizetype Length) {
    // An empty tag ("<>", also right after a comment) may come without any bytes behind it at all.
    if (Length <= 0) return QString();
    // A document repeats a few names over and over, mostly in the same order: they share one string
    // each, and the search starts behind the name found last.
    const int Count = int(std::size(FNames));
    for (int K = 1; K <= Count; ++K) {
        const int I = (FLastName + K) % Count;
        const TName& N = FNames[I];
        if (N.Bytes.size() == Length && std::memcmp(N.Bytes.constData(), Data, size_t(Length)) == 0) {
            FLastName = I;
            return N.Name;
        }
    }
    FLastName = FNextName;
    TName& Slot = FNames[FNextName];
    FNextName = (FNextName + 1) % Count;
    Slot.Bytes = QByteArray(Data, Length);
    Slot.Name = QString::fromUtf8(Data, Length);
    return Slot.Name;
}

bool TvekXMLReader::ReadTagView(QByteArrayView& Tag) {
    // Mostly the whole tag lies in the buffer: it is read where it is. Anything else (a tag across
    // blocks, a comment, a stray '<') goes the long way from the same place.
    const char* Data = FBuffer.constData();
    const char* Open = static_cast<const char*>(std::memchr(Data + FBufPos, '<', size_t(FBufEnd - FBufPos)));
    if (Open != nullptr) {
        const char* First = Open + 1;
        const char* P = First;
        const char* End = Data + FBufEnd;
        while (P < End && *P != '>' && *P != '<') ++P;
        if (P < End && *P == '>' && !(P - First >= 3 && std::memcmp(First, "!--", 3) == 0)) {
            const int Next = int(P + 1 - Data);
            FPosition += Next - FBufPos;
            FBufPos = Next;
            Tag = QByteArrayView(First, P - First);
            return true;
        }
    }
    const bool Found = ReadTag(FTag);
    Tag = QByteArrayView(FTag);
    return Found;
}

void TvekXMLReader::SplitTag(QByteArrayView Tag, QString& Name, QString& Text, bool TextRoom) {
    qsizetype Length = Tag.size();
    if (Length > 0 && Tag.at(Length - 1) == ' ') --Length;
    const char* BlankAt =
        Length > 0 ? static_cast<const char*>(std::memchr(Tag.data(), ' ', size_t(Length))) : nullptr;
    if (BlankAt == nullptr) {
        Name = TagName(Tag.data(), Length);
        Text.clear();
        return;
    }
    const qsizetype Blank = BlankAt - Tag.data();
    Name = TagName(Tag.data(), Blank);
    const char* AttrData = Tag.data() + Blank + 1;
    const qsizetype AttrLength = Length - Blank - 1;
    if (TextRoom)
        AttributeTextInto(Text, AttrData, AttrLength, FOldFormat);
    else
        Text = AttributeText(AttrData, AttrLength, FOldFormat);
}

void TvekXMLReader::ReadHeader() {
    QByteArray Tag;
    if (!ReadTag(Tag) || !Tag.startsWith("?xml")) throw TvekInvalidXMLException();
    const qsizetype V = Tag.indexOf("version=\"");
    const QByteArray Version = V >= 0 ? Tag.mid(V + 9, 3) : QByteArray();
    FOldFormat = Version == "1.0" && !Tag.contains("standalone=");
}

void TvekXMLReader::ReadRootItem(TvekXMLItem* Item, bool ReadChildren) {
    ReadItem(Item, ReadChildren, 0);
}

TvekXMLReader::TTag TvekXMLReader::ReadElementTag(QString& Name, QString& Text, int Depth, bool TextRoom) {
    QByteArrayView Tag;
    if (!ReadTagView(Tag)) {
        Name.clear();
        Text.clear();
        return TTag::None;
    }
    SplitTag(Tag, Name, Text, TextRoom);
    // "<>" or "< >": no element can be made of it, and taking it for the end would silently drop the rest.
    if (Name.isEmpty()) throw TvekInvalidXMLException();
    if (Name.startsWith(u'/')) return TTag::End;
    if (Name.endsWith(u'/')) {
        Name.chop(1);
        return TTag::Empty;
    }
    if (Text.endsWith(u'/')) {
        Text.chop(1);
        return TTag::Empty;
    }
    if (Depth >= vekXMLMaxDepth) throw TvekInvalidXMLException();
    return TTag::Open;
}

bool TvekXMLReader::TakeMarker(QString& Text) {
    // ld="0" marks an item that may stay on disk; the marker itself is not an attribute.
    const int At = MarkerAt(Text);
    if (At < 0) return false;
    if (At == 0)
        Text.remove(0, Text.size() > 6 && Text.at(6) == u' ' ? 7 : 6);
    else
        Text.remove(At - 1, 7);
    return true;
}

bool TvekXMLReader::ReadElements(TvekXMLVisitor& Visitor) {
    QString Name;
    QString Text;
    const TTag Kind = ReadElementTag(Name, Text, 0);
    if (Kind == TTag::None || Kind == TTag::End) return false;
    if (Kind == TTag::Open) VisitChildren(Visitor, Name, 0);
    return true;
}

void TvekXMLReader::VisitChildren(TvekXMLVisitor& Visitor, const QString& ParentName, int Depth) {
    QString Name;
    QString Text;
    for (;;) {
        // The text is handed on and let go: the next element's is read into its room.
        const TTag Kind = ReadElementTag(Name, Text, Depth + 1, true);
        // The end of the stream ends the element, as it does for ReadItem.
        if (Kind == TTag::None) return;
        if (Kind == TTag::End) {
            if (!SameName(QStringView(Name).sliced(1), ParentName)) throw TvekInvalidXMLException();
            return;
        }
        if (Kind == TTag::Open) TakeMarker(Text);
        Visitor.Element(Depth, Name, Text);
        if (Kind == TTag::Open) VisitChildren(Visitor, Name, Depth + 1);
    }
}

void TvekXMLReader::ReadItem(TvekXMLItem* Item, bool ReadChildren, int Depth) {
    const qint64 Start = FPosition;
    if (ReadElementTag(Item->FName, Item->FText, Depth) != TTag::Open) return;
    // The children gather in a list kept for their depth and join the item's list at once, in a block of
    // the right size. A new item cannot hold its parent, nor be in another list.
    if (size_t(Depth) >= FChildren.size()) FChildren.resize(size_t(Depth) + 1);
    const auto Adopt = [this, Item, Depth] {
        std::vector<TvekXMLItem*>& Gathered = FChildren[size_t(Depth)];
        if (Gathered.empty()) return;
        if (!Item->FItems) Item->FItems = std::make_unique<std::vector<TvekXMLItem*>>();
        Item->FItems->insert(Item->FItems->end(), Gathered.begin(), Gathered.end());
        for (TvekXMLItem* Child : Gathered) Child->FParent = Item;
        Gathered.clear();
    };
    try {
        for (;;) {
            // The item the end tag was read into serves the next element.
            std::unique_ptr<TvekXMLItem> Child = FSpare ? std::move(FSpare) : std::make_unique<TvekXMLItem>();
            ReadItem(Child.get(), ReadChildren, Depth + 1);
            if (Child->FName.isEmpty()) {
                FSpare = std::move(Child);
                break;
            }
            if (Child->FName.startsWith(u'/')) {
                if (!SameName(QStringView(Child->FName).sliced(1), Item->FName))
                    throw TvekInvalidXMLException();
                FSpare = std::move(Child);
                break;
            }
            FChildren[size_t(Depth)].push_back(Child.release());
        }
    } catch (...) {
        // What was read stays in the item, as when each child joined it on its own.
        Adopt();
        throw;
    }
    Adopt();
    if (!TakeMarker(Item->FText)) return;
    Item->FUnloadable = true;
    if (!ReadChildren) {
        Item->Clear();
        Item->SetOffset(Start);
        Item->FLoaded = false;
        Item->FStore = TvekXMLItem::StoreSource;
    }
}

// --- writer -----------------------------------------------------------------------------------------

void TvekXMLWriter::Flush() {
    if (FBuffer.isEmpty()) return;
    FStream->WriteBuffer(FBuffer);
    FBuffer.clear();
}

void TvekXMLWriter::WriteHeader() {
    FBuffer.append("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");
    if (FAutoIndent) FBuffer.append("\r\n");
}

void TvekXMLWriter::WriteRootItem(TvekXMLItem* Item) {
    WriteItem(Item, 0);
    Flush();
}

void TvekXMLWriter::WriteItem(TvekXMLItem* Item, int Level) {
    if (FRawItems != nullptr && *FRawItems) {
        QByteArray Raw;
        if ((*FRawItems)(Item, Raw)) {
            FBuffer.append(Raw);
            if (FBuffer.size() > BlockSize) Flush();
            return;
        }
    }
    // An unloaded item is written with the children it has on disk; it stays unloaded.
    std::unique_ptr<TvekXMLItem> Restored;
    const std::vector<TvekXMLItem*>* Children = Item->FItems.get();
    if (Item->FUnloadable && !Item->FLoaded) {
        if (Item->FStore == TvekXMLItem::StoreGone) vek_xml::GivenBackItem(Item);
        TStream* Source = Item->FStore == TvekXMLItem::StoreTemp     ? FTempStream
                          : Item->FStore == TvekXMLItem::StoreSource ? FSourceStream
                                                                     : nullptr;
        if (Source != nullptr) {
            if (Item->FStore == TvekXMLItem::StoreTemp && (FRawItems == nullptr || !*FRawItems) &&
                TvekXMLPacked::IsPacked(FTempStream, Item->Offset())) {
                WritePackedItem(Item, Level);
                return;
            }
            Restored = std::make_unique<TvekXMLItem>();
            TvekXMLPacked::ReadStored(Item, FTempStream, FSourceStream, FSourceOldFormat, Restored.get());
            Children = Restored->FItems.get();
        }
    }
    // Each line goes straight into the buffer, as WriteLine would put it there: spilling a long
    // report's pages writes millions of items.
    using vek_xml::AppendUtf8;
    const auto StartLine = [&] {
        if (FAutoIndent) FBuffer.append(2 * qsizetype(Level), ' ');
    };
    const auto EndLine = [&] {
        if (FAutoIndent) FBuffer.append("\r\n", 2);
        if (FBuffer.size() > BlockSize) Flush();
    };
    const auto CloseTag = [&] {
        FBuffer.append("</", 2);
        AppendUtf8(FBuffer, Item->FName);
        FBuffer.append('>');
    };
    StartLine();
    FBuffer.append('<');
    AppendUtf8(FBuffer, Item->FName);
    if (!Item->FText.isEmpty()) {
        if (!Item->FText.startsWith(u' ')) FBuffer.append(' ');
        AppendUtf8(FBuffer, Item->FText);
    }
    if (Item->FUnloadable) FBuffer.append(" ld=\"0\"");
    if (Children != nullptr && !Children->empty()) {
        FBuffer.append('>');
        EndLine();
        for (TvekXMLItem* Child : *Children) WriteItem(Child, Level + 1);
        StartLine();
        CloseTag();
    } else if (!Item->Value().isEmpty()) {
        FBuffer.append('>');
        AppendUtf8(FBuffer, Item->Value());
        CloseTag();
    } else {
        FBuffer.append("/>", 2);
    }
    EndLine();
}

// --- packed records ---------------------------------------------------------------------------------

namespace {
namespace vek_xml_packed {

constexpr char Magic[4] = {'\x01', 'V', 'K', '1'};
constexpr char DeflatedMagic[4] = {'\x01', 'V', 'K', 'Z'};
constexpr char KeyedMagic[4] = {'\x01', 'V', 'K', 'D'};
// A keyed record's header: the key's offset follows the usual header.
constexpr int KeyedHeaderSize = TvekXMLPacked::HeaderSize + 8;
constexpr quint16 NewName = 0xFFFF;
constexpr quint32 UnloadableBit = 0x80000000u;
constexpr quint32 NarrowBit = 0x40000000u;
constexpr quint32 LengthBits = NarrowBit - 1;

// Units at To as little-endian UTF-16; the end of them.
char* PutUnits(char* To, QStringView Units) {
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        if (!Units.isEmpty()) std::memcpy(To, Units.data(), size_t(Units.size()) * 2);
    } else {
        for (qsizetype I = 0; I < Units.size(); ++I) qToLittleEndian(Units[I].unicode(), To + 2 * I);
    }
    return To + 2 * Units.size();
}

// A name the XML reader gives back as it is: ASCII letters, digits and "_-.:".
bool PlainName(const QString& Name) {
    if (Name.isEmpty()) return false;
    for (const QChar C : Name) {
        const char16_t U = C.unicode();
        if (!((U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') || (U >= u'0' && U <= u'9') || U == u'_' ||
              U == u'-' || U == u'.' || U == u':'))
            return false;
    }
    return true;
}

// Whether an ld="0" marker starts in Text (at its start or after a blank, ASCII case ignored).
bool HasMarker(QStringView Text) {
    const char16_t* T = reinterpret_cast<const char16_t*>(Text.data());
    for (qsizetype J = Text.indexOf(u"=\"0\""); J >= 0; J = Text.indexOf(u"=\"0\"", J + 1))
        if (J >= 2 && (T[J - 2] | 0x20) == u'l' && (T[J - 1] | 0x20) == u'd' && (J == 2 || T[J - 3] == u' '))
            return true;
    return false;
}

// The text the XML reader would give for Text written in a tag, or false when that is not simply Text
// without its leading blank: a trailing blank or '/', a '<' or '>', a unit UTF-8 does not carry
// unchanged, control characters, or (in the tag of an element with children, Open) an ld="0" marker
// the reader would take out.
// Narrow: every unit below U+0100, so the text may be kept a byte a unit.
bool PlainText(const QString& Text, QStringView& Plain, bool Open, bool& Narrow) {
    Plain = Text;
    Narrow = true;
    if (!Plain.isEmpty() && Plain.front() == u' ') Plain = Plain.sliced(1);
    if (Plain.isEmpty()) return true;
    if (Plain.back() == u' ' || Plain.back() == u'/') return false;
    const char16_t* T = reinterpret_cast<const char16_t*>(Plain.data());
    const qsizetype N = Plain.size();
    // One pass without branches over the units, most texts being plain; the few it doubts are looked at
    // unit by unit.
    bool Doubt = false;
    bool Wide = false;
    for (qsizetype I = 0; I < N; ++I) {
        const char16_t U = T[I];
        Doubt |= (U < 0x20) | (U == u'<') | (U == u'>') | (U >= 0xD800);
        Wide |= U >= 0x100;
    }
    Narrow = !Wide;
    if (Doubt)
        for (qsizetype I = 0; I < N; ++I) {
            const char16_t U = T[I];
            if (U < 0x20 || U == u'<' || U == u'>' || (U >= 0xD800 && (U < 0xE000 || U >= 0xFFFE)))
                return false;
        }
    return !Open || !HasMarker(Plain);
}

// Bytes of Source from Offset on, Size of them; damage raises.
QByteArray BytesAt(TStream* Source, qint64 Offset, quint64 Size) {
    const qint64 Room = Source->Size() - Offset;
    if (Offset < 0 || Room < 0 || Size > quint64(Room) || Size > 0x7fffffffU) throw TvekInvalidXMLException();
    QByteArray Bytes(qsizetype(Size), Qt::Uninitialized);
    Source->Seek(Offset, soBeginning);
    if (Source->Read(Bytes.data(), qint64(Size)) != qint64(Size)) throw TvekInvalidXMLException();
    return Bytes;
}

// The unpacked bytes of the deflated record at Offset, header and all, or empty when it is not one;
// a keyed record may only take a key that ends before it. Damage raises.
QByteArray InflatedAt(TStream* Source, qint64 Offset) {
    const auto Fail = [] { throw TvekInvalidXMLException(); };
    const QByteArray Header = BytesAt(Source, Offset, TvekXMLPacked::HeaderSize);
    const bool Alone = std::memcmp(Header.constData(), DeflatedMagic, 4) == 0;
    const bool Keyed = std::memcmp(Header.constData(), KeyedMagic, 4) == 0;
    if (!Alone && !Keyed) return {};
    const quint64 Packed = qFromLittleEndian<quint64>(Header.constData() + 8);
    QByteArray Whole;
    if (Alone) {
        Whole = vekUnpackBlock(BytesAt(Source, Offset + TvekXMLPacked::HeaderSize, Packed));
    } else {
        const qint64 KeyOffset =
            qFromLittleEndian<qint64>(BytesAt(Source, Offset + TvekXMLPacked::HeaderSize, 8).constData());
        if (KeyOffset < 0 || KeyOffset > Offset - TvekXMLPacked::HeaderSize) Fail();
        const QByteArray KeyHeader = BytesAt(Source, KeyOffset, TvekXMLPacked::HeaderSize);
        if (std::memcmp(KeyHeader.constData(), DeflatedMagic, 4) != 0) Fail();
        const quint64 KeyPacked = qFromLittleEndian<quint64>(KeyHeader.constData() + 8);
        if (KeyPacked > quint64(Offset - KeyOffset - TvekXMLPacked::HeaderSize)) Fail();
        // Pages are mostly read in order, many after the same key: the last key unpacked is kept with
        // its packed bytes, and serves again when those are the same.
        struct TLastKey {
            QByteArray Packed, Unpacked;
        };
        thread_local TLastKey Last;
        const QByteArray KeyBytes = BytesAt(Source, KeyOffset + TvekXMLPacked::HeaderSize, KeyPacked);
        if (KeyBytes != Last.Packed) {
            Last.Packed.clear();
            Last.Unpacked = vekUnpackBlock(KeyBytes);
            if (Last.Unpacked.isEmpty()) Fail();
            Last.Packed = KeyBytes;
        }
        const QByteArray& Key = Last.Unpacked;
        Whole = vekUnpackBlockWith(BytesAt(Source, Offset + KeyedHeaderSize, Packed), Key);
    }
    if (Whole.size() < TvekXMLPacked::HeaderSize) Fail();
    return Whole;
}

// The record at Offset whole, unpacked first when it was deflated: its element count and the bytes
// after its header. Damage raises.
quint32 RecordAt(TStream* Source, qint64 Offset, QByteArray& Payload) {
    const auto Fail = [] { throw TvekInvalidXMLException(); };
    char Header[TvekXMLPacked::HeaderSize];
    Source->Seek(Offset, soBeginning);
    if (Source->Read(Header, sizeof Header) != qint64(sizeof Header)) Fail();
    const qint64 Room = Source->Size() - Offset - TvekXMLPacked::HeaderSize;
    const QByteArray Whole = std::memcmp(Header, Magic, 4) == 0 ? QByteArray() : InflatedAt(Source, Offset);
    const char* Head = Whole.isEmpty() ? Header : Whole.constData();
    const qint64 Left = Whole.isEmpty() ? Room : Whole.size() - TvekXMLPacked::HeaderSize;
    if (std::memcmp(Head, Magic, 4) != 0) Fail();
    const quint32 Count = qFromLittleEndian<quint32>(Head + 4);
    const quint64 Length = qFromLittleEndian<quint64>(Head + 8);
    // Each element takes 8 bytes at least.
    if (Left < 0 || Length > quint64(Left) || quint64(Count) * 8 > Length) Fail();
    if (Whole.isEmpty()) {
        Payload = QByteArray(qsizetype(Length), Qt::Uninitialized);
        if (Source->Read(Payload.data(), qint64(Length)) != qint64(Length)) Fail();
    } else {
        if (Length != quint64(Left)) Fail();
        Payload = Whole.sliced(TvekXMLPacked::HeaderSize);
    }
    return Count;
}

// Reads a record's elements in order, checking each, and gives them to Element(Depth, Name, Units,
// Length, Narrow, Unloadable).
template <typename TElement> void WalkRecord(TStream* Source, qint64 Offset, TElement&& Element) {
    const auto Fail = [] { throw TvekInvalidXMLException(); };
    QByteArray Payload;
    const quint32 Count = RecordAt(Source, Offset, Payload);
    const char* P = Payload.constData();
    const char* End = P + Payload.size();
    std::vector<QString> Names;
    int Last = -1;
    for (quint32 K = 0; K < Count; ++K) {
        if (End - P < 8) Fail();
        const int Depth = qFromLittleEndian<quint16>(P);
        const quint16 NameIndex = qFromLittleEndian<quint16>(P + 2);
        const quint32 TextWord = qFromLittleEndian<quint32>(P + 4);
        P += 8;
        if (Depth > Last + 1 || Depth >= vekXMLMaxDepth - 1) Fail();
        Last = Depth;
        if (NameIndex == NewName) {
            if (End - P < 4) Fail();
            const quint32 Units = qFromLittleEndian<quint32>(P);
            P += 4;
            if (Units == 0 || quint64(End - P) < quint64(Units) * 2 || Names.size() >= NewName) Fail();
            QString New(qsizetype(Units), Qt::Uninitialized);
            qFromLittleEndian<quint16>(P, Units, New.data());
            P += qsizetype(Units) * 2;
            Names.push_back(std::move(New));
        } else if (NameIndex >= Names.size()) {
            Fail();
        }
        const QString& ElementName = NameIndex == NewName ? Names.back() : Names[NameIndex];
        const quint32 Units = TextWord & LengthBits;
        const bool Narrow = (TextWord & NarrowBit) != 0;
        const quint64 Bytes = quint64(Units) * (Narrow ? 1 : 2);
        if (quint64(End - P) < Bytes) Fail();
        Element(Depth, ElementName, P, qsizetype(Units), Narrow, (TextWord & UnloadableBit) != 0);
        P += qsizetype(Bytes);
    }
    if (P != End) Fail();
}

// A text of the record into Text: into the room it has when Reuse and it holds it alone.
void UnitsInto(QString& Text, const char* Units, qsizetype Length, bool Narrow, bool Reuse) {
    if (!Reuse || !Text.isDetached() || Text.capacity() < Length)
        Text = QString(Length, Qt::Uninitialized);
    else
        Text.resize(Length);
    if (!Narrow) {
        qFromLittleEndian<quint16>(Units, Length, Text.data());
        return;
    }
    char16_t* To = reinterpret_cast<char16_t*>(Text.data());
    const auto* From = reinterpret_cast<const unsigned char*>(Units);
    for (qsizetype I = 0; I < Length; ++I) To[I] = From[I];
}

} // namespace vek_xml_packed
} // namespace

// The names a record has given, in order, and where each stands.
struct TvekXMLPacked::TNames {
    std::vector<QString> List;
    QHash<QString, quint16> Index;
    // The index of Name, or List's size for a name not met yet. Mostly the name is the very string of
    // one of the first few met: those are found by address, the rest by hash, so a page of many
    // names does not compare each with all before it.
    size_t Find(const QString& Name) const {
        constexpr size_t ByAddress = 8;
        for (size_t I = 0; I < List.size() && I < ByAddress; ++I)
            if (List[I].constData() == Name.constData()) return I;
        const auto It = Index.constFind(Name);
        return It != Index.constEnd() ? size_t(It.value()) : List.size();
    }
    void Add(const QString& Name) {
        Index.insert(Name, quint16(List.size()));
        List.push_back(Name);
    }
};

bool TvekXMLPacked::PackChildren(const std::vector<TvekXMLItem*>* Children, int Depth,
                                 const TResolve& Resolve, QByteArray& Out, TNames& Names, quint32& Count) {
    using namespace vek_xml_packed;
    if (Children == nullptr) return true;
    // As deep as the XML reader takes it, with room to spare.
    if (Depth >= vekXMLMaxDepth - 2) return false;
    for (const TvekXMLItem* Child : *Children) {
        if (!Child->Value().isEmpty() || !PlainName(Child->FName)) return false;
        // An unloaded item inside goes with the children it has on disk.
        std::unique_ptr<TvekXMLItem> Restored;
        const std::vector<TvekXMLItem*>* Inner = Child->FItems.get();
        if (Child->FUnloadable && !Child->FLoaded && Child->FStore != TvekXMLItem::StoreNone) {
            Restored = std::make_unique<TvekXMLItem>();
            Resolve(Child, Restored.get());
            Inner = Restored->FItems.get();
        }
        const bool HasChildren = Inner != nullptr && !Inner->empty();
        // Without children the XML of an unloadable item keeps its marker as text.
        if (Child->FUnloadable && !HasChildren) return false;
        QStringView Text;
        bool Narrow = true;
        if (!PlainText(Child->FText, Text, HasChildren, Narrow) || Text.size() > qsizetype(LengthBits))
            return false;
        const size_t Index = Names.Find(Child->FName);
        const bool New = Index == Names.List.size();
        if (New && Names.List.size() >= NewName) return false;
        // The element's bytes in one growth of Out.
        const qsizetype NameUnits = New ? Child->FName.size() : 0;
        const qsizetype At = Out.size();
        Out.resize(At + 8 + (New ? 4 + 2 * NameUnits : 0) + (Narrow ? 1 : 2) * Text.size());
        char* P = Out.data() + At;
        qToLittleEndian(quint16(Depth), P);
        qToLittleEndian(New ? NewName : quint16(Index), P + 2);
        qToLittleEndian(quint32(Text.size()) | (Child->FUnloadable ? UnloadableBit : 0) |
                            (Narrow ? NarrowBit : 0),
                        P + 4);
        P += 8;
        if (New) {
            Names.Add(Child->FName);
            qToLittleEndian(quint32(NameUnits), P);
            P = PutUnits(P + 4, Child->FName);
        }
        if (Narrow) {
            const char16_t* From = reinterpret_cast<const char16_t*>(Text.data());
            for (qsizetype I = 0; I < Text.size(); ++I) P[I] = char(From[I]);
        } else {
            PutUnits(P, Text);
        }
        ++Count;
        if (!PackChildren(Inner, Depth + 1, Resolve, Out, Names, Count)) return false;
    }
    return true;
}

bool TvekXMLPacked::Pack(const TvekXMLItem* Item, const TResolve& Resolve, QByteArray& Out) {
    using namespace vek_xml_packed;
    // The item's own tag is not kept, but its XML must read as it is written for its children to.
    // Its text is dropped on reading, a marker in it too.
    QStringView Text;
    bool Narrow = true;
    if (!PlainName(Item->FName) || !PlainText(Item->FText, Text, false, Narrow)) return false;
    Out.clear();
    Out.append(Magic, 4);
    Out.append(HeaderSize - 4, '\0');
    Out.reserve(16384);
    TNames Names;
    quint32 Count = 0;
    if (!PackChildren(Item->FItems.get(), 0, Resolve, Out, Names, Count)) return false;
    qToLittleEndian(Count, Out.data() + 4);
    qToLittleEndian(quint64(Out.size() - HeaderSize), Out.data() + 8);
    return true;
}

void TvekXMLPacked::Deflate(QByteArray& Record, const QByteArray& Key, qint64 KeyOffset) {
    // Swapped pages repeat the same names and attributes row after row: deflated, the file of a long
    // report shrinks to a fraction, for little time against building the pages. Each page alone is
    // too short for deflate to find much; with a page much like it for dictionary it packs to about
    // two thirds of that.
    const bool Keyed = !Key.isEmpty();
    const QByteArray Packed =
        Keyed ? vekPackBlockWith(Record, Key, SwapLevel) : vekPackBlock(Record, SwapLevel);
    QByteArray Out(Keyed ? vek_xml_packed::KeyedHeaderSize : HeaderSize, '\0');
    std::memcpy(Out.data(), Keyed ? vek_xml_packed::KeyedMagic : vek_xml_packed::DeflatedMagic, 4);
    qToLittleEndian(quint64(Packed.size()), Out.data() + 8);
    if (Keyed) qToLittleEndian(KeyOffset, Out.data() + HeaderSize);
    Out.append(Packed);
    Record = std::move(Out);
}

bool TvekXMLPacked::IsPacked(TStream* Source, qint64 Offset) {
    char First[4];
    Source->Seek(Offset, soBeginning);
    return Source->Read(First, 4) == 4 && (std::memcmp(First, vek_xml_packed::Magic, 4) == 0 ||
                                           std::memcmp(First, vek_xml_packed::DeflatedMagic, 4) == 0 ||
                                           std::memcmp(First, vek_xml_packed::KeyedMagic, 4) == 0);
}

void TvekXMLPacked::ReadStored(const TvekXMLItem* Item, TStream* TempStream, TStream* SourceStream,
                               bool SourceOldFormat, TvekXMLItem* Into) {
    if (Item->FStore == TvekXMLItem::StoreGone) vek_xml::GivenBackItem(Item);
    const bool Temp = Item->FStore == TvekXMLItem::StoreTemp;
    TStream* Source = Temp ? TempStream : Item->FStore == TvekXMLItem::StoreSource ? SourceStream : nullptr;
    if (Source == nullptr) return;
    // A user's file is only ever read as XML.
    if (Temp && IsPacked(Source, Item->Offset())) {
        Read(Source, Item->Offset(), Into);
        return;
    }
    TvekXMLReader Reader(Source);
    Reader.SetOldFormat(!Temp && SourceOldFormat);
    Reader.SetPosition(Item->Offset());
    Reader.ReadRootItem(Into, true);
}

void TvekXMLPacked::Read(TStream* Source, qint64 Offset, TvekXMLItem* Into) {
    // Each new item joins its parent at once, so what was read stays owned when damage is met.
    std::vector<TvekXMLItem*> Parents{Into};
    vek_xml_packed::WalkRecord(Source, Offset,
                               [&Parents](int Depth, const QString& Name, const char* Units, qsizetype Length,
                                          bool Narrow, bool Unloadable) {
                                   Parents.resize(size_t(Depth) + 1);
                                   TvekXMLItem* Parent = Parents.back();
                                   auto* Item = new TvekXMLItem();
                                   Item->FParent = Parent;
                                   if (!Parent->FItems)
                                       Parent->FItems = std::make_unique<std::vector<TvekXMLItem*>>();
                                   Parent->FItems->push_back(Item);
                                   Item->FName = Name;
                                   vek_xml_packed::UnitsInto(Item->FText, Units, Length, Narrow, false);
                                   Item->FUnloadable = Unloadable;
                                   Parents.push_back(Item);
                               });
}

void TvekXMLPacked::Visit(TStream* Source, qint64 Offset, TvekXMLVisitor& Visitor) {
    // The text is handed on and let go: the next element's is read into its room.
    QString Text;
    vek_xml_packed::WalkRecord(
        Source, Offset,
        [&](int Depth, const QString& Name, const char* Units, qsizetype Length, bool Narrow, bool) {
            vek_xml_packed::UnitsInto(Text, Units, Length, Narrow, true);
            Visitor.Element(Depth, Name, Text);
        });
}

// An unloaded item whose children are a record of the temporary file, written as WriteItem writes
// the items read back from the record, without making them: saving a long report spills every page.
// A damaged record raises before any of the item is kept in the buffer.
void TvekXMLWriter::WritePackedItem(TvekXMLItem* Item, int Level) {
    using vek_xml::AppendUtf8;
    const qsizetype Mark = FBuffer.size();
    const auto StartLine = [&](int At) {
        if (FAutoIndent) FBuffer.append(2 * qsizetype(At), ' ');
    };
    const auto EndLine = [&] {
        if (FAutoIndent) FBuffer.append("\r\n", 2);
    };
    const auto OpenTag = [&](int At, const QString& Name, const QString& Text, bool Unloadable) {
        StartLine(At);
        FBuffer.append('<');
        AppendUtf8(FBuffer, Name);
        if (!Text.isEmpty()) {
            if (!Text.startsWith(u' ')) FBuffer.append(' ');
            AppendUtf8(FBuffer, Text);
        }
        if (Unloadable) FBuffer.append(" ld=\"0\"");
    };
    const auto CloseTag = [&](int At, const QString& Name) {
        StartLine(At);
        FBuffer.append("</", 2);
        AppendUtf8(FBuffer, Name);
        FBuffer.append('>');
        EndLine();
    };
    // An element's tag ends once the next one tells whether it has children.
    struct TPending {
        int Depth = -1;
        QString Name, Text;
        bool Unloadable = false;
    } Pending;
    std::vector<QString> Open; // the names of the elements open, by depth
    const auto PutPending = [&](bool HasChildren) {
        OpenTag(Level + 1 + Pending.Depth, Pending.Name, Pending.Text, Pending.Unloadable);
        if (HasChildren) {
            FBuffer.append('>');
            Open.push_back(Pending.Name);
        } else {
            FBuffer.append("/>", 2);
        }
        EndLine();
    };
    const auto CloseFrom = [&](int Depth) {
        while (int(Open.size()) > Depth) {
            CloseTag(Level + int(Open.size()), Open.back());
            Open.pop_back();
        }
    };
    try {
        OpenTag(Level, Item->FName, Item->FText, true);
        bool Any = false;
        vek_xml_packed::WalkRecord(FTempStream, Item->Offset(),
                                   [&](int Depth, const QString& Name, const char* Units, qsizetype Length,
                                       bool Narrow, bool Unloadable) {
                                       if (!Any) {
                                           FBuffer.append('>');
                                           EndLine();
                                           Any = true;
                                       }
                                       if (Pending.Depth >= 0) PutPending(Depth == Pending.Depth + 1);
                                       CloseFrom(Depth);
                                       Pending.Depth = Depth;
                                       Pending.Name = Name;
                                       vek_xml_packed::UnitsInto(Pending.Text, Units, Length, Narrow, true);
                                       Pending.Unloadable = Unloadable;
                                   });
        if (Pending.Depth >= 0) PutPending(false);
        CloseFrom(0);
        if (Any) {
            CloseTag(Level, Item->FName);
        } else if (!Item->Value().isEmpty()) {
            FBuffer.append('>');
            AppendUtf8(FBuffer, Item->Value());
            FBuffer.append("</", 2);
            AppendUtf8(FBuffer, Item->FName);
            FBuffer.append('>');
            EndLine();
        } else {
            FBuffer.append("/>", 2);
            EndLine();
        }
    } catch (...) {
        FBuffer.truncate(Mark);
        throw;
    }
    if (FBuffer.size() > BlockSize) Flush();
}

// --- document ---------------------------------------------------------------------------------------

TvekXMLDocument::TvekXMLDocument() : FRoot(std::make_unique<TvekXMLItem>()) {}

TvekXMLDocument::~TvekXMLDocument() {
    DropStreams();
}

void TvekXMLDocument::DropStreams() {
    FSourceStream.reset();
    if (FTempStream) {
        FTempStream.reset();
        QFile::remove(FTempFileName);
    }
    FTempFileCreated = false;
    FTempFileName.clear();
    FSwapKey.clear();
    FSwapKeyOffset = -1;
    FSwapSinceKey = 0;
    FSwapRecords.clear();
}

void TvekXMLDocument::Clear() {
    FRoot->Clear();
    DropStreams();
}

void TvekXMLDocument::LoadFromStream(TStream* Stream, bool AllowPartialLoading) {
    DropStreams();
    FRoot->Clear();
    FRoot->FName.clear();
    FRoot->FText.clear();
    FRoot->FUnloadable = false;
    FRoot->FLoaded = true;
    FRoot->SetOffset(0);
    {
        TvekXMLReader Reader(Stream);
        Reader.ReadHeader();
        FOldVersion = Reader.OldFormat();
        Reader.ReadRootItem(FRoot.get(), !AllowPartialLoading);
    }
    if (AllowPartialLoading) FSourceStream.reset(Stream);
}

void TvekXMLDocument::LoadFromFile(const QString& FileName) {
    auto File = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(File.get(), true);
    File.release(); // the document keeps it as its side stream
}

void TvekXMLDocument::SaveToStream(TStream* Stream) {
    TvekXMLWriter Writer(Stream);
    Writer.SetAutoIndent(FAutoIndent);
    Writer.SetRawItems(&FRawItems);
    Writer.SetTempStream(FTempStream.get());
    Writer.SetSourceStream(FSourceStream.get(), FOldVersion);
    Writer.WriteHeader();
    Writer.WriteRootItem(FRoot.get());
}

void TvekXMLDocument::SaveToFile(const QString& FileName) {
    // Renamed while the old file may still be open: the document's kept stream goes on reading the
    // old data until the rename has succeeded, so a failure leaves both the file and the tree whole.
    {
        TSafeFileStream File(FileName);
        SaveToStream(&File);
        File.Commit();
    }
    DropStreams();
    LoadFromFile(FileName);
}

void TvekXMLDocument::CreateTempFile() {
    if (FTempFileCreated) return;
    FTempFileName = GetTempFile();
    try {
        FTempStream = std::make_unique<TFileStream>(FTempFileName, fmOpenReadWrite);
    } catch (...) {
        QFile::remove(FTempFileName);
        FTempFileName.clear();
        throw;
    }
    FTempFileCreated = true;
}

void TvekXMLDocument::UnloadItem(TvekXMLItem* Item) {
    if (Item == nullptr || !Item->FLoaded || !Item->FUnloadable) return;
    CreateTempFile();
    // Made in memory first: unloaded items inside it may have to be read back from the temporary file
    // itself. Packed, it is written and read without XML text handling; XML where packing cannot keep
    // what the XML would give.
    QByteArray Record;
    const auto Resolve = [this](const TvekXMLItem* Inner, TvekXMLItem* Into) {
        TvekXMLPacked::ReadStored(Inner, FTempStream.get(), FSourceStream.get(), FOldVersion, Into);
    };
    const qint64 Offset = FTempStream->Seek(0, soEnd);
    bool Keyed = false;
    if (TvekXMLPacked::Pack(Item, Resolve, Record)) {
        if (Offset < FSwapDeflatedFrom) {
            // kept as packed
        } else if (Offset < FSwapKeyedFrom) {
            TvekXMLPacked::Deflate(Record);
        } else if (FSwapKey.isEmpty() || FSwapSinceKey >= TvekXMLPacked::KeyEvery - 1) {
            FSwapKey = Record;
            FSwapKeyOffset = Offset;
            FSwapSinceKey = 0;
            TvekXMLPacked::Deflate(Record);
        } else {
            ++FSwapSinceKey;
            TvekXMLPacked::Deflate(Record, FSwapKey, FSwapKeyOffset);
            Keyed = true;
        }
    } else {
        TMemoryStream Buffer;
        {
            TvekXMLWriter Writer(&Buffer);
            Writer.SetTempStream(FTempStream.get());
            Writer.SetSourceStream(FSourceStream.get(), FOldVersion);
            Writer.WriteRootItem(Item);
        }
        Record = Buffer.Bytes();
    }
    FTempStream->Seek(Offset, soBeginning);
    FTempStream->WriteBuffer(Record);
    // Records are only ever appended, so the list stays in the order of their offsets.
    qint32 Key = -1;
    if (Keyed) {
        const auto It = std::lower_bound(FSwapRecords.begin(), FSwapRecords.end(), FSwapKeyOffset,
                                         [](const TSwapRecord& R, qint64 At) { return R.Offset < At; });
        if (It != FSwapRecords.end() && It->Offset == FSwapKeyOffset) {
            Key = qint32(It - FSwapRecords.begin());
            ++It->Users;
        }
    }
    FSwapRecords.push_back({Offset, Offset + Record.size(), Key, 0});
    Item->Clear();
    Item->SetOffset(Offset);
    Item->FStore = TvekXMLItem::StoreTemp;
    Item->FLoaded = false;
}

void TvekXMLDocument::GiveBackStoredItem(TvekXMLItem* Item) {
    if (Item == nullptr || Item->FLoaded || !Item->FUnloadable || Item->FStore != TvekXMLItem::StoreTemp)
        return;
    Item->FStore = TvekXMLItem::StoreGone;
    const auto It = std::lower_bound(FSwapRecords.begin(), FSwapRecords.end(), Item->Offset(),
                                     [](const TSwapRecord& R, qint64 At) { return R.Offset < At; });
    if (It == FSwapRecords.end() || It->Offset != Item->Offset() || It->Released) return;
    It->Released = true;
    // Records swapped from now on take a key of their own: this one may be gone before them.
    if (It->Offset == FSwapKeyOffset) {
        FSwapKey.clear();
        FSwapKeyOffset = -1;
    }
    const size_t Index = size_t(It - FSwapRecords.begin());
    // A key stays while records packed with it are still to be read.
    if (It->Users == 0) PunchRecord(Index);
    if (const qint32 Key = FSwapRecords[Index].Key; Key >= 0) {
        TSwapRecord& K = FSwapRecords[size_t(Key)];
        if (--K.Users == 0 && K.Released) PunchRecord(size_t(Key));
    }
}

void TvekXMLDocument::PunchRecord(size_t Index) {
    TSwapRecord& R = FSwapRecords[Index];
    if (R.Punched) return;
    R.Punched = true;
    auto* File = dynamic_cast<TFileStream*>(FTempStream.get());
    if (File == nullptr) return;
    // A file system frees only the whole blocks of a hole, and most records are shorter than a
    // block: the hole reaches over the neighbours given back before as far as the blocks it shares
    // with them, and is only made where it frees a block. The bytes left stay as they are, unread.
    constexpr qint64 Block = 4096;
    const auto Contiguous = [this](size_t I) { return FSwapRecords[I].End == FSwapRecords[I + 1].Offset; };
    qint64 From = R.Offset;
    const qint64 Floor = From / Block * Block;
    for (size_t I = Index; From > Floor && I > 0 && FSwapRecords[I - 1].Punched && Contiguous(I - 1); --I)
        From = std::max(Floor, FSwapRecords[I - 1].Offset);
    qint64 To = R.End;
    const qint64 Ceiling = (To + Block - 1) / Block * Block;
    for (size_t I = Index;
         To < Ceiling && I + 1 < FSwapRecords.size() && FSwapRecords[I + 1].Punched && Contiguous(I); ++I)
        To = std::min(Ceiling, FSwapRecords[I + 1].End);
    From = (From + Block - 1) / Block * Block;
    To = To / Block * Block;
#ifdef FALLOC_FL_PUNCH_HOLE
    // Where holes cannot be made the file keeps the bytes.
    if (To > From)
        (void)::fallocate(File->Handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, From, To - From);
#endif
}

TStream* TvekXMLDocument::StoreOf(const TvekXMLItem* Item) const {
    if (Item == nullptr || Item->FLoaded || !Item->FUnloadable) return nullptr;
    if (Item->FStore == TvekXMLItem::StoreGone) vek_xml::GivenBackItem(Item);
    return Item->FStore == TvekXMLItem::StoreTemp     ? FTempStream.get()
           : Item->FStore == TvekXMLItem::StoreSource ? FSourceStream.get()
                                                      : nullptr;
}

void TvekXMLDocument::ReadStored(const TvekXMLItem* Item, TvekXMLItem* Into) const {
    TvekXMLPacked::ReadStored(Item, FTempStream.get(), FSourceStream.get(), FOldVersion, Into);
}

void TvekXMLDocument::LoadItem(TvekXMLItem* Item) {
    TStream* Source = StoreOf(Item);
    if (Source == nullptr) return;
    TvekXMLItem Stored;
    ReadStored(Item, &Stored);
    if (Stored.FItems) {
        if (!Item->FItems) Item->FItems = std::make_unique<std::vector<TvekXMLItem*>>();
        for (TvekXMLItem* Child : *Stored.FItems) {
            Child->FParent = Item;
            Item->FItems->push_back(Child);
        }
        Stored.FItems.reset();
    }
    Item->FLoaded = true;
}

bool TvekXMLDocument::VisitStoredItem(const TvekXMLItem* Item, TvekXMLVisitor& Visitor) const {
    TStream* Source = StoreOf(Item);
    if (Source == nullptr) return false;
    if (Item->FStore == TvekXMLItem::StoreTemp && TvekXMLPacked::IsPacked(Source, Item->Offset())) {
        TvekXMLPacked::Visit(Source, Item->Offset(), Visitor);
        return true;
    }
    TvekXMLReader Reader(Source);
    Reader.SetOldFormat(Item->FStore == TvekXMLItem::StoreSource && FOldVersion);
    Reader.SetPosition(Item->Offset());
    Reader.ReadElements(Visitor);
    return true;
}

bool TvekXMLDocument::ReadStoredItem(const TvekXMLItem* Item, TvekXMLItem* Into) {
    TStream* Source = StoreOf(Item);
    if (Source == nullptr || Into == nullptr) return false;
    Into->Clear();
    ReadStored(Item, Into);
    Into->FName = Item->FName;
    Into->FText = Item->FText;
    Into->FUnloadable = false;
    return true;
}

} // namespace vekora
