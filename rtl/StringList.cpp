/*
 * Keeps ordered lines of text, each with an optional object pointer, and converts them to and from
 * plain text, delimited text, name/value pairs, streams and files. TStrings builds these
 * conversions on a few primitives such as Get, Insert, Delete and Clear; TStringList stores the
 * items in FList and replaces several general routines with direct ones. While FSorted is set,
 * lines enter through AddObject at the position Find reports, and edits that choose a position
 * raise. Changes to the items sit between Changing and Changed, and a BeginUpdate/EndUpdate
 * bracket reduces their events to one pair.
 */
#include "rtl/StringList.h"

#include "rtl/MergeSort.h"
#include "rtl/Streams.h"
#include <QtCore/QStringDecoder>
#include <atomic>
#include <exception>

namespace vekora {

namespace {
// Brackets a series of changes with BeginUpdate/EndUpdate, also when one of them raises.
class TStringsUpdateScope {
public:
    explicit TStringsUpdateScope(TStrings* Strings)
        : FStrings(Strings), FExceptions(std::uncaught_exceptions()) {
        FStrings->BeginUpdate();
    }
    // Destructors are noexcept by default; noexcept(false) lets an error raised by a change
    // handler reach the caller instead of terminating the program.
    ~TStringsUpdateScope() noexcept(false) {
        // Compared with the count taken at construction, not with zero: a scope opened inside a
        // destructor during unwinding still ends normally when nothing new was raised.
        if (std::uncaught_exceptions() == FExceptions) {
            FStrings->EndUpdate();
            return;
        }
        // Unwinding already: a failing change handler must not end the program.
        try {
            FStrings->EndUpdate();
        } catch (...) {
        }
    }
    TStringsUpdateScope(const TStringsUpdateScope&) = delete;
    TStringsUpdateScope& operator=(const TStringsUpdateScope&) = delete;

private:
    TStrings* FStrings;
    int FExceptions;
};

// Compares UTF-16 code units without folding case, so "B" against "a" gives 66 - 97 = -31 and
// upper case sorts first. When one string is a prefix of the other, the shorter one comes first.
int StringListCompareOrdinal(const QString& S1, const QString& S2) {
    const qsizetype N = std::min(S1.size(), S2.size());
    for (qsizetype I = 0; I < N; ++I) {
        const int D = int(S1[I].unicode()) - int(S2[I].unicode());
        if (D != 0) return D;
    }
    return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

// Reads a quoted part starting at Pos (on the opening quote): a doubled quote stands for one quote,
// a single one closes the part; without a closing quote the part runs to the end. Pos ends after it.
QString StringListExtractQuoted(const QString& Text, qsizetype& Pos, QChar Quote) {
    // For "a""b",c with Pos at 0 the result is a"b and Pos ends at 6, on the comma.
    QString Result;
    ++Pos;
    while (Pos < Text.size()) {
        const QChar C = Text[Pos++];
        if (C != Quote) {
            Result += C;
        } else if (Pos < Text.size() && Text[Pos] == Quote) {
            Result += Quote;
            ++Pos;
        } else {
            break;
        }
    }
    return Result;
}

// Leaves out NUL, which SetDelimitedTextWith treats as the end of the text and not as a blank.
bool StringListIsBlank(QChar C) {
    return C.unicode() >= 1 && C.unicode() <= u' ';
}
} // namespace

// Folds only a to z, by subtracting 32, so the result does not depend on the locale and accented
// letters differ by case. Folding goes to upper case, which puts "_" (95) after every letter: "a"
// against "_" gives 65 - 95 = -30.
int CompareTextAZ(QStringView S1, QStringView S2) {
    const qsizetype N = std::min(S1.size(), S2.size());
    for (qsizetype I = 0; I < N; ++I) {
        int C1 = S1[I].unicode();
        int C2 = S2[I].unicode();
        if (C1 >= 'a' && C1 <= 'z') C1 -= 32;
        if (C2 >= 'a' && C2 <= 'z') C2 -= 32;
        if (C1 != C2) return C1 - C2;
    }
    return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

// --------------------------------------------------------------------------------------------- TStrings

void TStrings::Error(const QString& Message, qint64 Data) {
    throw EListError(Message.arg(Data));
}

// Without object storage each valid index yields null; a descendant that keeps objects overrides
// this together with PutObject.
TObject* TStrings::GetObject(int Index) const {
    Get(Index); // the index check
    return nullptr;
}

// The object is fetched before Delete drops it with the line, and a bad index raises there, before
// the update begins. A descendant whose Delete frees objects needs its own Put, as TStringList
// has.
void TStrings::Put(int Index, const QString& S) {
    TObject* const Obj = GetObject(Index);
    TStringsUpdateScope Scope(this);
    Delete(Index);
    InsertObject(Index, S, Obj);
}

void TStrings::PutObject(int /*Index*/, TObject* /*AObject*/) {}

void TStrings::InsertObject(int Index, const QString& S, TObject* AObject) {
    TStringsUpdateScope Scope(this);
    Insert(Index, S);
    PutObject(Index, AObject);
}

int TStrings::Add(const QString& S) {
    const int Result = GetCount();
    Insert(Result, S);
    return Result;
}

// Uses the index Add returns rather than the old count, so the object still meets its line when a
// descendant places the line elsewhere.
int TStrings::AddObject(const QString& S, TObject* AObject) {
    TStringsUpdateScope Scope(this);
    const int Result = Add(S);
    PutObject(Result, AObject);
    return Result;
}

void TStrings::AddStrings(TStrings* Strings) {
    if (Strings == nullptr) return;
    // A snapshot first: Strings may be this list.
    std::vector<std::pair<QString, TObject*>> Lines;
    Lines.reserve(static_cast<size_t>(Strings->GetCount()));
    // Object pointers are copied, not the objects, so both lists then refer to the same ones and
    // at most one of the lists may own them.
    for (int I = 0; I < Strings->GetCount(); ++I) Lines.emplace_back(Strings->Get(I), Strings->GetObject(I));
    TStringsUpdateScope Scope(this);
    for (const auto& [S, Obj] : Lines) AddObject(S, Obj);
}

void TStrings::AddStrings(const QStringList& Strings) {
    TStringsUpdateScope Scope(this);
    for (const QString& S : Strings) Add(S);
}

// Equality is whatever CompareStrings says, so case counts only if the descendant makes it count.
// The first match wins.
int TStrings::IndexOf(const QString& S) const {
    for (int I = 0; I < GetCount(); ++I)
        if (CompareStrings(Get(I), S) == 0) return I;
    return -1;
}

// The name ends at the first separator: with "=" the line "a=b=c" has the name "a". Lines without
// a separator are passed over, even if their whole text equals Name.
int TStrings::IndexOfName(const QString& Name) const {
    for (int I = 0; I < GetCount(); ++I) {
        const QString S = Get(I);
        const qsizetype P = S.indexOf(FNameValueSeparator);
        if (P >= 0 && CompareStrings(S.left(P), Name) == 0) return I;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    for (int I = 0; I < GetCount(); ++I)
        if (GetObject(I) == AObject) return I;
    return -1;
}

void TStrings::Exchange(int Index1, int Index2) {
    // Both lines and objects are read before the first Put, which overwrites one of them; a bad
    // index therefore raises before any change.
    const QString S1 = Get(Index1), S2 = Get(Index2);
    TObject* const O1 = GetObject(Index1);
    TObject* const O2 = GetObject(Index2);
    TStringsUpdateScope Scope(this);
    Put(Index1, S2);
    PutObject(Index1, O2);
    Put(Index2, S1);
    PutObject(Index2, O1);
}

// NewIndex is the line's final position, counted after its removal: moving 0 to 2 in A, B, C
// leaves B, C after Delete and gives B, C, A.
void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    const QString S = Get(CurIndex);
    TObject* const Obj = GetObject(CurIndex);
    // Checked before anything is removed, so that a bad target loses no line.
    if (NewIndex < 0 || NewIndex >= GetCount())
        Error(QStringLiteral("List index out of bounds (%1)"), NewIndex);
    TStringsUpdateScope Scope(this);
    Delete(CurIndex);
    InsertObject(NewIndex, S, Obj);
}

// Compares the text exactly, whatever CompareStrings would say about case, and ignores the
// objects.
bool TStrings::Equals(TStrings* Strings) const {
    if (Strings == nullptr || Strings->GetCount() != GetCount()) return false;
    for (int I = 0; I < GetCount(); ++I)
        if (Get(I) != Strings->Get(I)) return false;
    return true;
}

QStringList TStrings::ToStringList() const {
    QStringList Result;
    Result.reserve(GetCount());
    for (int I = 0; I < GetCount(); ++I) Result.append(Get(I));
    return Result;
}

void TStrings::Assign(TPersistent* Source) {
    auto* Strings = dynamic_cast<TStrings*>(Source);
    if (Strings == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning a list to itself must stop here, since Clear would empty the source before it is
    // copied.
    if (Strings == this) return;
    TStringsUpdateScope Scope(this);
    Clear();
    FDelimiter = Strings->FDelimiter;
    FQuoteChar = Strings->FQuoteChar;
    FNameValueSeparator = Strings->FNameValueSeparator;
    FStrictDelimiter = Strings->FStrictDelimiter;
    FLineBreak = Strings->FLineBreak;
    AddStrings(Strings);
}

void TStrings::BeginUpdate() {
    // The state is announced while the count is still 0, because TStringList fires OnChanging only
    // at 0. If that handler raises, the count stays untouched and no EndUpdate is owed.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    if (FUpdateCount == 0) return; // an unmatched EndUpdate changes nothing
    // Lowered before SetUpdateState, the reverse of BeginUpdate, so that Changed sees 0 and fires
    // OnChange once for the whole bracket.
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool /*Updating*/) {}

// The last line gets a line break too, so a list with one empty line gives one break while an
// empty list gives empty text, and SetTextStr can tell them apart.
QString TStrings::GetTextStr() const {
    QString Result;
    for (int I = 0; I < GetCount(); ++I) {
        Result += Get(I);
        Result += FLineBreak;
    }
    return Result;
}

void TStrings::SetTextStr(const QString& Value) {
    TStringsUpdateScope Scope(this);
    Clear();
    const qsizetype N = Value.size();
    qsizetype Pos = 0;
    while (Pos < N) {
        qsizetype End = Pos;
        while (End < N && Value[End] != u'\r' && Value[End] != u'\n') ++End;
        Add(Value.mid(Pos, End - Pos));
        Pos = End;
        // Taking an optional CR and then an optional LF accepts CR, LF and CRLF as one break each.
        // "a\r\n\r\nb" gives a, an empty line and b; a break at the very end adds no extra line.
        if (Pos < N && Value[Pos] == u'\r') ++Pos;
        if (Pos < N && Value[Pos] == u'\n') ++Pos;
    }
}

QString TStrings::DelimitedText() const {
    return DelimitedTextWith(FDelimiter, FQuoteChar, FStrictDelimiter);
}

void TStrings::SetDelimitedText(const QString& Value) {
    SetDelimitedTextWith(Value, FDelimiter, FQuoteChar, FStrictDelimiter);
}

// Uses a fixed comma and double quote, independent of the list's own delimiter settings.
QString TStrings::CommaText() const {
    return DelimitedTextWith(u',', u'"', false);
}

void TStrings::SetCommaText(const QString& Value) {
    SetDelimitedTextWith(Value, u',', u'"', false);
}

QString TStrings::DelimitedTextWith(QChar Delimiter, QChar Quote, bool Strict) const {
    const int N = GetCount();
    // A single empty line is written as a pair of quotes, because empty text would read back as a
    // list with no lines.
    if (N == 1 && Get(0).isEmpty()) return QString(2, Quote);
    QString Result;
    for (int I = 0; I < N; ++I) {
        const QString S = Get(I);
        bool NeedsQuotes = false;
        for (const QChar C : S) {
            // Without Strict the reader also splits at blanks, so a line containing one must be
            // quoted; in strict mode blanks are ordinary text.
            if (C == Quote || C == Delimiter || C.unicode() == 0 || (!Strict && C.unicode() <= u' ')) {
                NeedsQuotes = true;
                break;
            }
        }
        if (I > 0) Result += Delimiter;
        if (NeedsQuotes) {
            QString Quoted = S;
            // Quotes inside the line are doubled, matching StringListExtractQuoted: a"b is written
            // as "a""b".
            Quoted.replace(Quote, QString(2, Quote));
            Result += Quote + Quoted + Quote;
        } else {
            Result += S;
        }
    }
    return Result;
}

void TStrings::SetDelimitedTextWith(const QString& Value, QChar Delimiter, QChar Quote, bool Strict) {
    // A NUL ends the text, as it always has for this routine.
    const qsizetype NulAt = Value.indexOf(QChar(u'\0'));
    // The cut also guarantees progress below: without Strict, a NUL would neither be skipped as a
    // blank nor taken into a part, and the loop would add empty lines forever.
    const QString Text = NulAt >= 0 ? Value.left(NulAt) : Value;
    const qsizetype N = Text.size();
    TStringsUpdateScope Scope(this);
    Clear();
    qsizetype Pos = 0;
    auto SkipBlanks = [&] {
        if (!Strict)
            while (Pos < N && StringListIsBlank(Text[Pos])) ++Pos;
    };
    SkipBlanks();
    // Each pass reads one part and then at most one delimiter. Without Strict a blank alone also
    // separates parts: with commas, a "b,c",d gives a, then b,c, then d. In strict mode a b,c
    // gives "a b" and "c".
    while (Pos < N) {
        if (Text[Pos] == Quote) {
            Add(StringListExtractQuoted(Text, Pos, Quote));
        } else {
            // The part may be empty: in ",a" the scan stops at once on the comma, adds an empty
            // line, and the delimiter step below moves on.
            const qsizetype Start = Pos;
            while (Pos < N && Text[Pos] != Delimiter && (Strict || Text[Pos].unicode() > u' ')) ++Pos;
            Add(Text.mid(Start, Pos - Start));
        }
        SkipBlanks();
        if (Pos < N && Text[Pos] == Delimiter) {
            ++Pos;
            if (Pos == N) Add(QString()); // a trailing delimiter ends with an empty part
            SkipBlanks();
        }
    }
}

QString TStrings::Names(int Index) const {
    const QString S = Get(Index);
    const qsizetype P = S.indexOf(FNameValueSeparator);
    return P >= 0 ? S.left(P) : QString();
}

// A missing name and a name with an empty value both give an empty string; IndexOfName tells them
// apart.
QString TStrings::Values(const QString& Name) const {
    const int I = IndexOfName(Name);
    return I >= 0 ? ValueFromIndex(I) : QString();
}

// An empty Value removes the line, so this routine never stores a name with nothing after the
// separator. An unknown name first gets a blank line to be filled by Put.
void TStrings::SetValues(const QString& Name, const QString& Value) {
    int I = IndexOfName(Name);
    if (!Value.isEmpty()) {
        if (I < 0) I = Add(QString());
        Put(I, Name + FNameValueSeparator + Value);
    } else if (I >= 0) {
        Delete(I);
    }
}

QString TStrings::ValueFromIndex(int Index) const {
    // A negative index, such as a failed IndexOfName result, gives an empty string instead of
    // raising.
    if (Index < 0) return QString();
    const QString S = Get(Index);
    const qsizetype P = S.indexOf(FNameValueSeparator);
    return P >= 0 ? S.mid(P + 1) : QString();
}

void TStrings::SetValueFromIndex(int Index, const QString& Value) {
    if (!Value.isEmpty()) {
        if (Index < 0) Index = Add(QString());
        Put(Index, Names(Index) + FNameValueSeparator + Value);
    } else if (Index >= 0) {
        Delete(Index);
    }
}

// A byte order mark decides the encoding; without one, UTF-8 is tried first and Latin-1 is the
// fallback for the whole content, not just for the bytes that failed.
QString TStrings::DecodeText(const QByteArray& Bytes) {
    if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
    if (Bytes.startsWith("\xFF\xFE") || Bytes.startsWith("\xFE\xFF")) {
        QStringDecoder Decoder(Bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE);
        // The decoder also drops the mark; an odd last byte is not text.
        const QByteArray Body = Bytes.left(Bytes.size() & ~qsizetype(1));
        QString Result = Decoder.decode(Body);
        if (!Result.isEmpty() && Result[0] == QChar(0xFEFF)) Result.remove(0, 1);
        return Result;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. A final lone byte E9 thus leads to the Latin-1 reading.
    QStringDecoder Utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString Result = Utf8.decode(Bytes);
    if (!Utf8.hasError()) return Result;
    // Not UTF-8: an 8-bit file of older tools. Latin-1 keeps every byte.
    return QString::fromLatin1(Bytes);
}

void TStrings::LoadFromStream(TStream* Stream) {
    if (Stream == nullptr) throw EStreamError(QStringLiteral("No stream to load from"));
    // Loads from the stream's current position, not its start. Reading and decoding finish before
    // SetTextStr clears the list, so a failed read keeps the old lines.
    SetTextStr(DecodeText(Stream->ReadRemaining()));
}

void TStrings::SaveToStream(TStream* Stream) const {
    if (Stream == nullptr) throw EStreamError(QStringLiteral("No stream to save to"));
    // Writes UTF-8 without a byte order mark, whatever encoding the text was loaded from.
    Stream->WriteBuffer(GetTextStr().toUtf8());
}

void TStrings::LoadFromFile(const QString& FileName) {
    SetTextStr(DecodeText(ReadFileBytes(FileName)));
}

void TStrings::SaveToFile(const QString& FileName) const {
    WriteFileAtomically(FileName, GetTextStr().toUtf8());
}

int TStrings::CompareStrings(const QString& S1, const QString& S2) const {
    return CompareTextAZ(S1, S2);
}

// ------------------------------------------------------------------------------------------ TStringList

TStringList::~TStringList() {
    if (FOwnsObjects)
        for (TStringItem& Item : FList) delete Item.FObject;
}

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Guards operations that choose a position or replace text, since one line out of order would
// mislead the binary search in Find.
void TStringList::CheckUnsorted() const {
    if (FSorted) throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
}

QString TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FString;
}

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[static_cast<size_t>(Index)].FObject;
}

// Replaces the text in place, so the object stays attached and, unlike in the base version,
// nothing passes through Delete.
void TStringList::Put(int Index, const QString& S) {
    CheckUnsorted();
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FString = S;
    Changed();
}

// Allowed on a sorted list, because the order depends on the strings alone.
void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[static_cast<size_t>(Index)].FObject = AObject;
    Changed();
}

void TStringList::Insert(int Index, const QString& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const QString& S, TObject* AObject) {
    CheckUnsorted();
    // Index may equal the count, which appends.
    if (Index < 0 || Index > GetCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    InsertItem(Index, S, AObject);
}

// Does no checks of its own: AddObject calls it on sorted lists with the position from Find, and
// InsertObject checks beforehand. Changing runs first, so an OnChanging handler that raises leaves
// the items as they were.
void TStringList::InsertItem(int Index, const QString& S, TObject* AObject) {
    Changing();
    FList.insert(FList.begin() + Index, TStringItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    TObject* const Obj = FList[static_cast<size_t>(Index)].FObject;
    // The item leaves the list before its object is freed, so a destructor that looks at the list
    // finds no dangling pointer.
    FList.erase(FList.begin() + Index);
    if (FOwnsObjects) delete Obj;
    Changed();
}

void TStringList::Clear() {
    if (FList.empty()) return;
    Changing();
    std::vector<TStringItem> Old;
    // Swapping the items out first means that object destructors already see an empty list.
    Old.swap(FList);
    if (FOwnsObjects)
        for (TStringItem& Item : Old) delete Item.FObject;
    Changed();
}

int TStringList::Add(const QString& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const QString& S, TObject* AObject) {
    int Index = GetCount();
    // Find also sets Index on a miss, to the insertion point. An unsorted list skips the search,
    // keeps Index at the count and so appends without consulting FDuplicates.
    if (FSorted && Find(S, Index)) {
        switch (FDuplicates) {
        // Nothing is stored, so AObject does not enter the list and stays with the caller.
        case dupIgnore: return Index;
        case dupError: throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        case dupAccept: break;
        }
    }
    InsertItem(Index, S, AObject);
    return Index;
}

int TStringList::IndexOf(const QString& S) const {
    if (!FSorted) return TStrings::IndexOf(S);
    int Index = -1;
    return Find(S, Index) ? Index : -1;
}

void TStringList::Exchange(int Index1, int Index2) {
    CheckUnsorted();
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
    Changed();
}

void TStringList::Move(int CurIndex, int NewIndex) {
    CheckUnsorted();
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    Changing();
    // The item is moved out and erased directly rather than through Delete, which would free an
    // object the list owns.
    TStringItem Item = std::move(FList[static_cast<size_t>(CurIndex)]);
    FList.erase(FList.begin() + CurIndex);
    FList.insert(FList.begin() + NewIndex, std::move(Item));
    Changed();
}

void TStringList::Assign(TPersistent* Source) {
    auto* List = dynamic_cast<TStringList*>(Source);
    if (List == nullptr || List == this) {
        TStrings::Assign(Source);
        return;
    }
    // Take the source's rules first, unsorted while copying, so that the copy keeps every line.
    TStringsUpdateScope Scope(this);
    NewStamp();
    // Sorting is off while the lines are added, as dupIgnore would drop and dupError would reject
    // lines that compare equal. SetSorted restores the source's state at the end. FOwnsObjects is
    // not taken over, so this list keeps its own ownership setting.
    FSorted = false;
    FDuplicates = List->FDuplicates;
    FCaseSensitive = List->FCaseSensitive;
    TStrings::Assign(Source);
    SetSorted(List->FSorted);
}

bool TStringList::Find(const QString& S, int& Index) const {
    if (!FSorted) {
        Index = TStrings::IndexOf(S);
        const bool Found = Index >= 0;
        // A miss reports the count, the place where an unsorted list would append.
        if (!Found) Index = GetCount();
        return Found;
    }
    // Binary search for the first line not below S. In a, b, b, c with dupAccept, looking for b
    // hits index 1, goes on to the left, sees a at 0 and ends with L = 1, the first b. Looking for
    // b in a, c finds nothing and gives the insertion point 1.
    bool Result = false;
    int L = 0, H = GetCount() - 1;
    while (L <= H) {
        const int I = L + (H - L) / 2;
        const int C = CompareStrings(FList[static_cast<size_t>(I)].FString, S);
        if (C < 0) {
            L = I + 1;
        } else {
            H = I - 1;
            if (C == 0) {
                Result = true;
                if (FDuplicates != dupAccept) L = I;
            }
        }
    }
    Index = L;
    return Result;
}

void TStringList::Sort() {
    CustomSort([](TStringList* List, int Index1, int Index2) {
        return List->CompareStrings(List->FList[static_cast<size_t>(Index1)].FString,
                                    List->FList[static_cast<size_t>(Index2)].FString);
    });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    // A sorted list is left alone, because an order other than that of CompareStrings would break
    // Find.
    if (FSorted || GetCount() < 2 || !Compare) return;
    std::vector<int> Order(FList.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = static_cast<int>(I);
    // The comparison sees the lines where they are; they move only once the order is known.
    VekMergeSort(Order, [&](int A, int B) { return Compare(this, A, B) < 0; });
    // Compare receives the list itself and could change it; with another line count the indexes in
    // Order would no longer fit.
    if (Order.size() != FList.size()) throw EStringListError(QStringLiteral("List changed while sorting"));
    Changing();
    std::vector<TStringItem> Sorted;
    Sorted.reserve(FList.size());
    // Order lists old indexes in their new sequence: for c, a, b it is 1, 2, 0. Each index occurs
    // once, so no item is moved from twice.
    for (int I : Order) Sorted.push_back(std::move(FList[static_cast<size_t>(I)]));
    FList.swap(Sorted);
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Sorts before the flag is set, since CustomSort returns at once on a sorted list. Turning the
    // flag off leaves the lines where they are.
    if (Value) Sort();
    FSorted = Value;
    NewStamp();
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value) return;
    FCaseSensitive = Value;
    NewStamp();
    if (FSorted) {
        // Cleared so that SetSorted does not return early and really sorts again. The two orders
        // differ: B comes before a when case counts, and after it when it does not.
        FSorted = false;
        SetSorted(true);
    }
}

void TStringList::SetCapacity(int NewCapacity) {
    if (NewCapacity < GetCount())
        throw EListError(QStringLiteral("List capacity out of bounds (%1)").arg(NewCapacity));
    // Only ever grows the storage; a value below the present capacity has no effect.
    FList.reserve(static_cast<size_t>(NewCapacity));
}

int TStringList::CompareStrings(const QString& S1, const QString& S2) const {
    return FCaseSensitive ? StringListCompareOrdinal(S1, S2) : CompareTextAZ(S1, S2);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    // Taken even inside an update bracket, so the stamp shows changes whose events are held back.
    NewStamp();
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::NewStamp() {
    // Shared by all lists: a list made where a freed one lay never takes over its stamps.
    static std::atomic<quint64> Last{0};
    // fetch_add returns the previous value, so the first stamp is 1 and 0 is not handed out.
    // Relaxed order is enough because only uniqueness matters, not the ordering of other memory.
    FChangeStamp = Last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

} // namespace vekora
