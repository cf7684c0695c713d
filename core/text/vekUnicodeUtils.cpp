/*
 * Keeps an ordered list of UTF-16 strings with unowned object pointers, and converts it to and
 * from text, bytes, files and component streams. Loading decodes bytes and hands the text to
 * SetTextStr, which splits it into items; saving joins the items with GetTextStr and lays them out
 * low byte first. The text and stream forms carry strings only, so objects survive just in Assign,
 * AssignTo and AddStrings. Restore, IsPlain and SameLines serve saved copies of the list that
 * share its storage until one side is changed.
 */
#include "core/text/vekUnicodeUtils.h"

#include "rtl/ComponentStream.h"
#include "rtl/StringList.h"
#include <QtCore/QStringDecoder>

namespace vekora {

TvekWideStrings::~TvekWideStrings() = default;

void TvekWideStrings::Assign(TPersistent* Source) {
    if (auto* Wide = dynamic_cast<TvekWideStrings*>(Source)) {
        // Clear would empty the source too if a list were assigned to itself.
        if (Wide == this) return;
        Clear();
        AddStrings(Wide);
        return;
    }
    if (auto* Strings = dynamic_cast<TStrings*>(Source)) {
        Clear();
        for (int I = 0; I < Strings->Count(); ++I) AddObject(Strings->Get(I), Strings->Objects(I));
        return;
    }
    inherited::Assign(Source);
}

void TvekWideStrings::AssignTo(TPersistent* Dest) {
    if (auto* Wide = dynamic_cast<TvekWideStrings*>(Dest)) {
        Wide->Assign(this);
        return;
    }
    if (auto* Strings = dynamic_cast<TStrings*>(Dest)) {
        // BeginUpdate is matched by EndUpdate on both paths: a raise while adding still ends the
        // update before it goes on to the caller.
        Strings->BeginUpdate();
        try {
            Strings->Clear();
            for (const TWString& Item : FList) Strings->AddObject(Item.WString, Item.Obj);
        } catch (...) {
            Strings->EndUpdate();
            throw;
        }
        Strings->EndUpdate();
        return;
    }
    inherited::AssignTo(Dest);
}

QString TvekWideStrings::Get(int Index) const {
    if (Index < 0 || Index >= GetCount()) return QString();
    return FList[Index].WString;
}

TObject* TvekWideStrings::GetObject(int Index) const {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    return FList[Index].Obj;
}

void TvekWideStrings::PutObject(int Index, TObject* Obj) {
    if (Index < 0 || Index >= GetCount()) return;
    FList[Index].Obj = Obj;
}

int TvekWideStrings::Add(const QString& S) {
    FList.append(TWString{S, nullptr});
    return GetCount() - 1;
}

// The object goes in through the index Add returns, which is in range by then, so PutObject does
// not ignore it.
int TvekWideStrings::AddObject(const QString& S, TObject* Obj) {
    const int Index = Add(S);
    PutObject(Index, Obj);
    return Index;
}

void TvekWideStrings::AddStrings(const TvekWideStrings* Source) {
    if (Source == nullptr) return;
    // A copy first, so that adding a list to itself doubles it instead of running forever.
    const QList<TWString> Items = Source->FList;
    for (const TWString& Item : Items) AddObject(Item.WString, Item.Obj);
}

void TvekWideStrings::Clear() {
    FList.clear();
}

// The strict check behind Delete, Exchange and Move. Get, GetObject and PutObject do not use it:
// they tolerate a bad index.
void TvekWideStrings::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TvekWideStrings::Delete(int Index) {
    CheckIndex(Index);
    FList.removeAt(Index);
}

int TvekWideStrings::IndexOf(const QString& S) const {
    for (int I = 0; I < GetCount(); ++I)
        if (FList[I].WString == S) return I;
    return -1;
}

// Compares pointers only; nil finds the first item that has no object.
int TvekWideStrings::IndexOfObject(const TObject* Obj) const {
    for (int I = 0; I < GetCount(); ++I)
        if (FList[I].Obj == Obj) return I;
    return -1;
}

void TvekWideStrings::Insert(int Index, const QString& S) {
    if (Index < 0 || Index > GetCount()) throw Exception(QStringLiteral("Wide String Out of Bounds"));
    if (Index < GetCount())
        FList[Index].WString = S;
    else
        Add(S);
}

// Insert comes first: at Count it creates the item PutObject then fills, and for a bad index it
// raises before an object is touched.
void TvekWideStrings::InsertObject(int Index, const QString& S, TObject* Obj) {
    Insert(Index, S);
    PutObject(Index, Obj);
}

void TvekWideStrings::Exchange(int Index1, int Index2) {
    // Both indexes are checked before the swap, so a failure leaves the list as it was.
    CheckIndex(Index1);
    CheckIndex(Index2);
    FList.swapItemsAt(Index1, Index2);
}

void TvekWideStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    // NewIndex is the item's place after its removal: with A B C D, moving 0 to 2 gives B C A D.
    FList.move(CurIndex, NewIndex);
}

// Sums the sizes first, two units a line for CR LF, so the text is built in one allocation: "ab"
// and "c" reserve 4 + 3 = 7 units.
QString TvekWideStrings::GetTextStr() const {
    qsizetype Length = 0;
    for (const TWString& Item : FList) Length += Item.WString.size() + 2;
    QString Result;
    Result.reserve(Length);
    for (const TWString& Item : FList) {
        Result += Item.WString;
        Result += QLatin1String("\r\n");
    }
    return Result;
}

void TvekWideStrings::SetTextStr(const QString& Text) {
    // Most texts are one line without a NUL: one scan, and the list holds the text itself.
    bool OneLine = true;
    for (const QChar C : Text)
        if (C == u'\r' || C == u'\n' || C == QChar(0x2028) || C == QChar(0)) {
            OneLine = false;
            break;
        }
    if (OneLine) {
        // Empty text means no lines at all, not one empty line. A list holding one empty string
        // gives CR LF instead, so the two stay distinct.
        if (Text.isEmpty())
            Clear();
        else
            SetOneLine(Text);
        return;
    }
    Clear();
    // A NUL (a script's Chr(0), say) is dropped: it does not end the text, whose rest would be lost.
    QString WithoutNul;
    if (Text.contains(QChar(0))) WithoutNul = QString(Text).remove(QChar(0));
    // WithoutNul is still null when no NUL was found. Value then refers to Text itself, without a
    // copy.
    const QString& Value = WithoutNul.isNull() ? Text : WithoutNul;
    const QChar* P = Value.constData();
    const QChar* End = P + Value.size();
    auto IsBreak = [](QChar C) { return C == u'\r' || C == u'\n' || C == QChar(0x2028); };
    while (P < End) {
        const QChar* Start = P;
        while (P < End && !IsBreak(*P)) ++P;
        // A text of one line is shared, not copied: most printed texts are.
        if (Start == Value.constData() && P == End)
            Add(Value);
        else
            Add(QString(Start, P - Start));
        // The three tests run in this order so that CR LF counts as one break. "a", CR LF, CR LF,
        // "b" gives "a", "" and "b", while a break at the very end adds no further line.
        if (P < End && *P == u'\r') ++P;
        if (P < End && *P == u'\n') ++P;
        if (P < End && *P == QChar(0x2028)) ++P;
    }
}

// The characters tested must stay the ones SetTextStr splits at or drops. If the two sets differ,
// Restore brings back lines a pass through the text would have changed.
bool TvekWideStrings::IsPlain(const QList<TWString>& Items) {
    for (const TWString& Item : Items) {
        if (Item.Obj != nullptr) return false;
        for (const QChar C : Item.WString)
            if (C == u'\r' || C == u'\n' || C == QChar(0) || C == QChar(0x2028)) return false;
    }
    return true;
}

void TvekWideStrings::Restore(const QList<TWString>& Items, bool Plain) {
    if (!Plain) {
        // GetTextStr reads FList, so the items go in first. The pass through text then drops
        // objects and splits strings that hold breaks: an item "a", LF, "b" comes back as two.
        FList = Items;
        SetTextStr(GetTextStr());
        return;
    }
    // Plain lines come back as they are. A list of its own keeps its storage: a printed text is
    // restored after every copy, and would otherwise allocate a list for the next one.
    if (FList.isDetached() && FList.size() == Items.size()) {
        // Assigning item by item is only worthwhile while FList is unshared; writing to a shared
        // list would first copy it.
        for (qsizetype I = 0; I < Items.size(); ++I) FList[I] = Items[I];
    } else {
        FList = Items;
    }
}

// S is not scanned here, so the caller must know that it holds no break. The line's object becomes
// nil.
void TvekWideStrings::SetOneLine(const QString& S) {
    if (FList.isDetached() && FList.size() == 1)
        FList[0] = TWString{S, nullptr};
    else
        FList = QList<TWString>{TWString{S, nullptr}};
}

bool TvekWideStrings::SameLines(const QList<TWString>& Items) const {
    if (FList.size() != Items.size()) return false;
    // A list restored from Items shares them: no string needs comparing.
    if (FList.constData() == Items.constData()) return true;
    for (qsizetype I = 0; I < FList.size(); ++I) {
        const QString& A = FList[I].WString;
        const QString& B = Items[I].WString;
        // Restored lines share their strings with the saved ones.
        if (A.size() != B.size() || (A.constData() != B.constData() && A != B)) return false;
    }
    return true;
}

namespace {
namespace vekUnicodeUtilsImpl {

// Each unit is put together from its bytes, so the result does not depend on the machine's byte
// order: AC 20 gives U+20AC. An odd last byte is dropped.
QString Utf16LE(const QByteArray& Bytes) {
    const qsizetype Units = Bytes.size() / 2;
    QString Result(Units, Qt::Uninitialized);
    for (qsizetype I = 0; I < Units; ++I) {
        const auto Lo = static_cast<uchar>(Bytes[2 * I]);
        const auto Hi = static_cast<uchar>(Bytes[2 * I + 1]);
        Result[I] = QChar(static_cast<char16_t>(Lo | (Hi << 8)));
    }
    return Result;
}

QString EightBit(const QByteArray& Bytes) {
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // Storing into a QString is what runs the decoding, so hasError must be asked after it. Being
    // stateless, the decoder counts a sequence cut off at the end as an error; a lone E9 thus
    // falls back to Latin-1.
    QString Text = Decoder.decode(Bytes);
    if (!Decoder.hasError()) return Text;
    return QString::fromLatin1(Bytes);
}

} // namespace vekUnicodeUtilsImpl
} // namespace

void TvekWideStrings::LoadFromStream(TStream* Stream) {
    const QByteArray Bytes = Stream->ReadRemaining();
    if (Bytes.size() > 2 && static_cast<uchar>(Bytes[0]) == 0xFF && static_cast<uchar>(Bytes[1]) == 0xFE)
        SetTextStr(vekUnicodeUtilsImpl::Utf16LE(Bytes.mid(2)));
    else
        SetTextStr(vekUnicodeUtilsImpl::EightBit(Bytes));
}

void TvekWideStrings::LoadFromWStream(TStream* Stream) {
    SetTextStr(vekUnicodeUtilsImpl::Utf16LE(Stream->ReadRemaining()));
}

void TvekWideStrings::LoadFromFile(const QString& FileName) {
    // Others may read the file while it is loaded, but not write to it.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

namespace {
namespace vekUnicodeUtilsImpl {

QByteArray TextBytes(const QString& Text) {
    QByteArray Bytes(Text.size() * 2, Qt::Uninitialized);
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const char16_t U = Text[I].unicode();
        Bytes[2 * I] = static_cast<char>(U & 0xFF);
        Bytes[2 * I + 1] = static_cast<char>(U >> 8);
    }
    return Bytes;
}

} // namespace vekUnicodeUtilsImpl
} // namespace

// No mark is written, so LoadFromWStream is the matching reader.
void TvekWideStrings::SaveToStream(TStream* Stream) const {
    const QByteArray Bytes = vekUnicodeUtilsImpl::TextBytes(GetTextStr());
    if (!Bytes.isEmpty()) Stream->WriteBuffer(Bytes);
}

void TvekWideStrings::SaveToFile(const QString& FileName) const {
    WriteFileAtomically(FileName, vekUnicodeUtilsImpl::TextBytes(GetTextStr()));
}

void TvekWideStrings::DefineProperties(TFiler* Filer) {
    const bool HasData = GetCount() > 0;
    // Only "UTF8W" has a writer; the other two names are registered with a reader alone.
    Filer->DefineProperty(
        QStringLiteral("Strings"), [this](TReader* R) { ReadData(R); }, nullptr, HasData);
    Filer->DefineProperty(
        QStringLiteral("UTF8"), [this](TReader* R) { ReadDataWOld(R); }, nullptr, HasData);
    Filer->DefineProperty(
        QStringLiteral("UTF8W"), [this](TReader* R) { ReadDataW(R); }, [this](TWriter* W) { WriteDataW(W); },
        HasData);
}

void TvekWideStrings::ReadData(TReader* Reader) {
    // The stream keeps one string kind, so the 8-bit and the wide forms read alike.
    ReadDataW(Reader);
}

void TvekWideStrings::ReadDataW(TReader* Reader) {
    Clear();
    Reader->ReadListBegin();
    while (!Reader->EndOfList()) Add(Reader->ReadString());
    Reader->ReadListEnd();
}

// Each character of the string read stands for one byte, and toLatin1 turns it back into that byte
// before the UTF-8 is decoded: the characters C3 and A9 become the single U+00E9.
void TvekWideStrings::ReadDataWOld(TReader* Reader) {
    // Old files kept UTF-8 bytes in 8-bit strings.
    Clear();
    Reader->ReadListBegin();
    while (!Reader->EndOfList()) Add(QString::fromUtf8(Reader->ReadString().toLatin1()));
    Reader->ReadListEnd();
}

void TvekWideStrings::WriteDataW(TWriter* Writer) {
    Writer->WriteListBegin();
    for (const TWString& Item : FList) Writer->WriteString(Item.WString);
    Writer->WriteListEnd();
}

} // namespace vekora
