/*
 * Scans script text on demand for the grammar: each reader looks at the characters from FPosition
 * and moves it past what it recognises. Most readers call SkipSpaces first, which drops blanks,
 * comments and continuations and stores the token start in FLastPosition; Ident and GetNumber cut
 * their result from there. Markers, quotes and the character set are consulted while reading, so a
 * changed setting affects the next read. SetText must supply the text before reading, as it also
 * rewinds the position and builds the line index behind GetXYPosition and GetPlainPosition.
 */
#include "script/compiler/tl_iparser.h"

#include "script/runtime/tl_xml.h"

#include <algorithm>

namespace vekora {

namespace {
namespace tl_iparser_impl {

bool IsDigit(QChar C) {
    return C >= u'0' && C <= u'9';
}

bool IsHexDigit(QChar C) {
    return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F');
}

// Expects a character that passed IsHexDigit, since whatever is not a digit or a-f is computed as
// an upper-case letter. For 'f' the result is 102 - 97 + 10 = 15.
int HexValue(QChar C) {
    if (IsDigit(C)) return C.unicode() - u'0';
    if (C >= u'a' && C <= u'f') return C.unicode() - u'a' + 10;
    return C.unicode() - u'A' + 10;
}

// The ranges are the printable ASCII characters without space, letters and digits. The underscore
// (95) is therefore punctuation here even while the identifier set contains it.
bool IsPunctuation(QChar C) {
    const char16_t U = C.unicode();
    return (U >= 33 && U <= 47) || (U >= 58 && U <= 64) || (U >= 91 && U <= 96) || (U >= 123 && U <= 126);
}

bool IsLineEnd(QChar C) {
    return C == u'\n' || C == u'\r';
}

// Characters a string literal cannot hold unescaped: the controls but tab (a line end or the end of the
// text leaves the string unterminated).
bool EndsStringBadly(QChar C) {
    return C.unicode() < 32 && C != u'\t';
}

// Appends the character of a code point; codes beyond Unicode become U+FFFD.
void AppendCode(QString& Text, quint32 Code) {
    if (Code > 0x10FFFF) Code = 0xFFFD;
    // Codes above 16 bits need two UTF-16 units: 0x1F600 is appended as D83D followed by DE00.
    if (Code > 0xFFFF) {
        Text += QChar(QChar::highSurrogate(Code));
        Text += QChar(QChar::lowSurrogate(Code));
    } else {
        Text += QChar(char16_t(Code));
    }
}

// Code points are accumulated with saturation so that long digit runs cannot overflow.
quint32 AccumulateCode(quint32 Code, int Base, int Digit) {
    // The cap lies one above the last code point, and further digits keep a capped value there, so
    // AppendCode still sees it as out of range.
    const quint64 Next = quint64(Code) * Base + Digit;
    return Next > 0x110000 ? 0x110000 : quint32(Next);
}

} // namespace tl_iparser_impl
} // namespace

TtlParser::TtlParser() {
    // Clear leaves the text alone, so SetText is needed too: it gives FYList its first entry,
    // without which GetXYPosition would index an empty list.
    SetText(QString());
    Clear();
}

void TtlParser::Clear() {
    FKeywords.clear();
    FKeywordsExact.clear();
    FKeywordsFolded.clear();
    FCaseSensitive = false;
    FSpecStrChar = false;
    FCommentLine1 = QStringLiteral("//");
    FCommentLine2.clear();
    // Goes through the setter because SkipSpaces compares with the split markers, not with the
    // combined value.
    SetCommentBlock1(QStringLiteral("{,}"));
    SetCommentBlock2(QStringLiteral("(*,*)"));
    FHexSequence = QStringLiteral("$");
    ConstructCharset(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_"));
    FSkipChar.clear();
    FSkipEOL = true;
    FStringQuotes = QStringLiteral("'");
}

// Flags move only away from their default here: after casesensitive "1", a later "0" changes
// nothing until Clear or the setter resets it.
bool TtlParser::ApplySetting(const QString& Name, const QString& Value) {
    const QString Key = Name.toLower();
    if (Key == u"identchars")
        ConstructCharset(Value);
    else if (Key == u"commentline1")
        FCommentLine1 = Value;
    else if (Key == u"commentline2")
        FCommentLine2 = Value;
    else if (Key == u"commentblock1")
        SetCommentBlock1(Value);
    else if (Key == u"commentblock2")
        SetCommentBlock2(Value);
    else if (Key == u"stringquotes")
        FStringQuotes = Value;
    else if (Key == u"hexsequence")
        FHexSequence = Value;
    // Only the documented values switch a flag; anything else leaves the default.
    else if (Key == u"specstrchar")
        FSpecStrChar = FSpecStrChar || Value == u"1";
    else if (Key == u"casesensitive")
        FCaseSensitive = FCaseSensitive || Value == u"1";
    else if (Key == u"skipeol")
        FSkipEOL = FSkipEOL && Value != u"0";
    else if (Key == u"skipchar")
        FSkipChar = Value;
    else
        return false;
    return true;
}

void TtlParser::LoadSettings(const TtlXMLItem* ParserElement) {
    const int KeywordsIndex = ParserElement->Find(QStringLiteral("keywords"));
    if (KeywordsIndex >= 0) {
        const TtlXMLItem* Keywords = ParserElement->Items(KeywordsIndex);
        // The keyword is the name of the child element; its attributes are not looked at.
        for (int I = 0; I < Keywords->Count(); ++I) AddKeyword(Keywords->Items(I)->Name());
    }
    // The keywords child passes through this loop as well; ApplySetting rejects unknown names
    // without changing anything, so its result can be dropped.
    for (int I = 0; I < ParserElement->Count(); ++I) {
        const TtlXMLItem* Setting = ParserElement->Items(I);
        ApplySetting(Setting->Name(), Setting->Prop(QStringLiteral("text")));
    }
}

// "{,}" gives "{" and "}". A value without a comma leaves Close empty, and SkipSpaces then skips
// just the opening marker. Items after the second are ignored.
void TtlParser::SplitCommentBlock(const QString& Value, QString& Open, QString& Close) {
    Open.clear();
    Close.clear();
    const QStringList Items = Value.split(u',');
    if (Items.size() > 0) Open = Items[0];
    if (Items.size() > 1) Close = Items[1];
}

void TtlParser::SetCommentBlock1(const QString& Value) {
    FCommentBlock1 = Value;
    SplitCommentBlock(Value, FCommentBlock11, FCommentBlock12);
}

void TtlParser::SetCommentBlock2(const QString& Value) {
    FCommentBlock2 = Value;
    SplitCommentBlock(Value, FCommentBlock21, FCommentBlock22);
}

void TtlParser::ConstructCharset(const QString& Value) {
    FIdentifierCharset.reset();
    // The modulo keeps the index inside the 256 bits: U+0141 sets the bit of 0x41, the letter A.
    for (QChar C : Value) FIdentifierCharset.set(C.unicode() % 256);
}

// Adds to the present set, so it has to follow ConstructCharset, which starts by emptying it.
// Ident and CommentLineAt accept these characters even without this call.
void TtlParser::AddExtendedCharset() {
    for (int C = 128; C < 256; ++C) FIdentifierCharset.set(C);
}

void TtlParser::AddKeyword(const QString& Word) {
    const QString Folded = Word.toCaseFolded();
    // The first spelling wins: after "Begin", a later "BEGIN" enters neither the list nor the
    // exact set.
    if (FKeywordsFolded.contains(Folded)) return;
    const auto Less = [](const QString& A, const QString& B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    };
    FKeywords.insert(std::lower_bound(FKeywords.begin(), FKeywords.end(), Word, Less), Word);
    // Both sets are filled whatever FCaseSensitive says, so the flag may be changed after the
    // keywords were loaded.
    FKeywordsExact.insert(Word);
    FKeywordsFolded.insert(Folded);
}

bool TtlParser::IsKeyWord(const QString& Word) const {
    return FCaseSensitive ? FKeywordsExact.contains(Word) : FKeywordsFolded.contains(Word.toCaseFolded());
}

void TtlParser::NoteUnclosed(int Pos) {
    // Rules can be retried from an earlier position, so the comment met last may lie before the
    // one noted; the lowest position is kept.
    if (FUnclosedPosition != 0 && FUnclosedPosition <= Pos) return;
    FUnclosedPosition = Pos;
}

void TtlParser::SetText(const QString& Value) {
    FUnclosedPosition = 0;
    FText = Value;
    FSize = int(Value.size());
    FPosition = FLastPosition = 1;
    FYList.clear();
    // Each entry is the number of characters before its line, so a column is the position minus
    // the entry. "ab\ncd" gives 0 and 3, and the c at position 4 has column 1. A CR alone starts
    // no line.
    FYList.append(0);
    for (int I = 0; I < FSize; ++I)
        if (FText[I] == u'\n') FYList.append(I + 1);
}

void TtlParser::SetPosition(int Value) {
    // FLastPosition moves along so that it cannot point to a token read before the jump.
    FPosition = FLastPosition = std::clamp(Value, 1, FSize + 1);
}

bool TtlParser::TextAt(int Pos, const QString& Marker) const {
    // An empty marker matches nowhere, which is how a cleared setting switches its feature off. In
    // a text of 5 characters, a marker of 2 fits at position 4 at the latest.
    if (Marker.isEmpty() || Pos < 1 || Pos + Marker.size() - 1 > FSize) return false;
    return QStringView(FText).mid(Pos - 1, Marker.size()) == Marker;
}

bool TtlParser::CommentLineAt(int Pos, const QString& Marker) const {
    if (Marker.isEmpty() || Pos < 1 || Pos + Marker.size() - 1 > FSize) return false;
    const QChar Last = Marker.back();
    // The last character of the marker decides: "//" needs nothing special after it, while "rem"
    // must be followed by a character that cannot continue a name.
    const bool Word = Last.unicode() >= 127 || InIdentifierCharset(Last);
    if (!Word) return QStringView(FText).mid(Pos - 1, Marker.size()) == Marker;
    // A word that marks a comment ("rem") counts only on its own: a name such as "remove" that begins
    // with it would otherwise turn its statement into a comment without a word of warning. The marker
    // is matched as written, whatever case the language's keywords ignore.
    if (QStringView(FText).mid(Pos - 1, Marker.size()) != Marker) return false;
    const int After = Pos + int(Marker.size());
    return After > FSize || !(At(After).unicode() >= 127 || InIdentifierCharset(At(After)));
}

bool TtlParser::IsBlank(QChar C) const {
    // At returns a null character outside the text, and that counts as blank, so callers must
    // check the bounds themselves.
    if (C.unicode() > 32) return false;
    return FSkipEOL || !tl_iparser_impl::IsLineEnd(C);
}

void TtlParser::SkipSpaces() {
    // Each continuation character skipped owes one line end once the blanks after it are skipped. The
    // count replaces recursion, so a long run of continuation characters cannot exhaust the stack.
    int PendingLineEnds = 0;
    // Each pass skips one kind of thing and starts over, because blanks, comments and
    // continuations may follow one another in any order. The loop ends when a pass finds none of
    // them.
    for (;;) {
        while (FPosition <= FSize && IsBlank(At(FPosition))) ++FPosition;
        if (!FSkipChar.isEmpty() && FPosition <= FSize && At(FPosition) == FSkipChar[0]) {
            ++FPosition;
            ++PendingLineEnds;
            continue;
        }
        if (FPosition < FSize) {
            if (CommentLineAt(FPosition, FCommentLine1) || CommentLineAt(FPosition, FCommentLine2)) {
                // When line ends are tokens, a comment after code stops before a CR so the line end
                // stays whole for GetEOL.
                const bool CutAtCR = FPosition > 1 && At(FPosition - 1) != u'\n' && !FSkipEOL;
                while (FPosition <= FSize && At(FPosition) != u'\n' && !(CutAtCR && At(FPosition) == u'\r'))
                    ++FPosition;
                // The line end after the comment is still unread; the next pass skips it or leaves
                // it as a token, depending on FSkipEOL.
                continue;
            }
            const QString* Close = nullptr;
            // Kept because FPosition moves past the opening marker before it is known whether the
            // comment closes.
            const int CommentStart = FPosition;
            if (!FCommentBlock1.isEmpty() && TextAt(FPosition, FCommentBlock11)) {
                FPosition += FCommentBlock11.size();
                Close = &FCommentBlock12;
            } else if (!FCommentBlock2.isEmpty() && TextAt(FPosition, FCommentBlock21)) {
                FPosition += FCommentBlock21.size();
                Close = &FCommentBlock22;
            }
            if (Close) {
                while (FPosition <= FSize && !Close->isEmpty() && !TextAt(FPosition, *Close)) ++FPosition;
                // A comment that runs to the end of the text would hide the rest of the program.
                if (FPosition > FSize && !Close->isEmpty()) NoteUnclosed(CommentStart);
                // An unclosed comment leaves FPosition at FSize + 1; without the limit, adding the
                // length of the closing marker would push it beyond the end. Block comments do not
                // nest, as the first closing marker ends them.
                FPosition = std::min(FPosition + int(Close->size()), FSize + 1);
                continue;
            }
        }
        if (PendingLineEnds > 0) {
            // One owed line end pays for a whole run of CR and LF characters, so a CR LF pair or
            // following empty lines count once.
            if (FPosition <= FSize && tl_iparser_impl::IsLineEnd(At(FPosition))) {
                while (FPosition <= FSize && tl_iparser_impl::IsLineEnd(At(FPosition))) ++FPosition;
                --PendingLineEnds;
                continue;
            }
            // Something other than a line end follows, so what is still owed lapses; the
            // continuation characters stay skipped.
            PendingLineEnds = 0;
        }
        break;
    }
    FLastPosition = FPosition;
}

bool TtlParser::GetEOL() {
    // With FSkipEOL on, this call already consumes the line ends, and the result is then false.
    SkipSpaces();
    if (FPosition > FSize || !tl_iparser_impl::IsLineEnd(At(FPosition))) return false;
    while (FPosition <= FSize && tl_iparser_impl::IsLineEnd(At(FPosition))) ++FPosition;
    return true;
}

QString TtlParser::GetChar() {
    const QChar C = At(FPosition);
    if (FPosition > FSize || !tl_iparser_impl::IsPunctuation(C)) return QString();
    ++FPosition;
    return QString(C);
}

QString TtlParser::Ident() {
    SkipSpaces();
    if (FPosition > FSize) return QString();
    // A digit may continue a word but not begin one, so "9a" is no identifier although the default
    // set holds digits.
    const QChar First = At(FPosition);
    // Every character from #127 on counts as a letter, whatever the identifier set says.
    if (!(First.unicode() >= 127 || (InIdentifierCharset(First) && !tl_iparser_impl::IsDigit(First))))
        return QString();
    while (FPosition <= FSize && (At(FPosition).unicode() >= 127 || InIdentifierCharset(At(FPosition))))
        ++FPosition;
    return FText.mid(FLastPosition - 1, FPosition - FLastPosition);
}

QString TtlParser::GetIdent() {
    const QString Word = Ident();
    return IsKeyWord(Word) ? QString() : Word;
}

QString TtlParser::GetWord() {
    return Ident();
}

bool TtlParser::ReadQuotedPiece(QString& Piece) {
    if (FStringQuotes.isEmpty() || FPosition > FSize || At(FPosition) != FStringQuotes[0]) return false;
    const QChar Quote = FStringQuotes[0];
    // Works on a local position and text; FPosition and Piece change only once the closing quote
    // is found.
    int P = FPosition + 1;
    QString Text;
    // An unterminated piece is no piece: the position stays on its quote and the grammar reports
    // what it expected there.
    const auto Unterminated = [] { return false; };
    for (;;) {
        if (P > FSize) return Unterminated();
        const QChar C = At(P);
        if (FSpecStrChar && C == u'\\') {
            const QChar Escaped = At(P + 1);
            // A backslash that ends the text leaves the string unterminated; an escaped line end is
            // taken as written, continuing the string on the next line.
            if (P + 1 > FSize) return Unterminated();
            P += 2;
            // The escape letters work in either case. A character without a meaning of its own
            // stands for itself, so a doubled backslash gives one.
            const QChar Lower = Escaped.toLower();
            if (Lower == u'n') {
                Text += u'\n';
            } else if (Lower == u'r') {
                Text += u'\r';
            } else if (Lower == u'x') {
                if (!tl_iparser_impl::IsHexDigit(At(P))) continue; // "\x" alone adds nothing
                quint32 Code = 0;
                // The run of hex digits has no length limit: \x41B is the single code 0x41B, not
                // the letter A followed by B.
                while (P <= FSize && tl_iparser_impl::IsHexDigit(At(P)))
                    Code = tl_iparser_impl::AccumulateCode(Code, 16, tl_iparser_impl::HexValue(At(P++)));
                tl_iparser_impl::AppendCode(Text, Code);
            } else {
                Text += Escaped;
            }
            continue;
        }
        if (C == Quote) {
            // Doubling stands for a quote only while backslash escapes are off: 'it''s' reads as
            // it's. With escapes on, the first quote ends the piece and GetString goes on with a
            // new one.
            if (!FSpecStrChar && P + 1 <= FSize && At(P + 1) == Quote) {
                Text += Quote;
                P += 2;
                continue;
            }
            ++P;
            break;
        }
        if (tl_iparser_impl::EndsStringBadly(C)) return Unterminated();
        Text += C;
        ++P;
    }
    FPosition = P;
    Piece = Text;
    return true;
}

bool TtlParser::ReadControlCharPiece(QString& Piece) {
    if (FPosition > FSize || At(FPosition) != u'#') return false;
    const int Start = FPosition;
    ++FPosition;
    const int NumberStart = FPosition;
    // Finds the end of the number and checks that it has digits; the digits are then walked again
    // for the value. Both "#13" and "#$0D" give code 13 with the prefix "$".
    if (!ReadUnsignedInteger()) {
        FPosition = Start;
        return false;
    }
    quint32 Code = 0;
    int P = NumberStart;
    int Base = 10;
    if (TextAt(P, FHexSequence)) {
        P += FHexSequence.size();
        Base = 16;
    }
    for (; P < FPosition; ++P)
        Code = tl_iparser_impl::AccumulateCode(Code, Base, tl_iparser_impl::HexValue(At(P)));
    Piece.clear();
    tl_iparser_impl::AppendCode(Piece, Code);
    return true;
}

QString TtlParser::GetString() {
    SkipSpaces();
    QString Result;
    // Tells an empty literal from no literal: '' returns two quotes, a missing string returns an
    // empty text.
    bool Read = false;
    for (;;) {
        QString Piece;
        // No blanks are skipped between pieces, so they must touch, as in 'a'#13'b'.
        if (!ReadQuotedPiece(Piece) && !ReadControlCharPiece(Piece)) break;
        Result += Piece;
        Read = true;
    }
    // Strings reach the compiler in one form whatever the language's quote.
    return Read ? u'\'' + Result + u'\'' : QString();
}

bool TtlParser::ReadUnsignedInteger() {
    const int Start = FPosition;
    // The prefix is tried before decimal digits; with "0x" the leading zero would otherwise be
    // taken as a complete number.
    if (TextAt(FPosition, FHexSequence)) {
        FPosition += FHexSequence.size();
        if (!tl_iparser_impl::IsHexDigit(At(FPosition)) || FPosition > FSize) {
            FPosition = Start;
            return false;
        }
        while (FPosition <= FSize && tl_iparser_impl::IsHexDigit(At(FPosition))) ++FPosition;
        return true;
    }
    if (FPosition > FSize || !tl_iparser_impl::IsDigit(At(FPosition))) return false;
    while (FPosition <= FSize && tl_iparser_impl::IsDigit(At(FPosition))) ++FPosition;
    return true;
}

bool TtlParser::ReadUnsignedReal() {
    const int Start = FPosition;
    if (!ReadUnsignedInteger()) return false;
    if (At(FPosition) == u'.') {
        // "1..5" is the number 1 followed by two full stops.
        if (!tl_iparser_impl::IsDigit(At(FPosition + 1))) {
            // Gives up the whole real, the digits before the full stop included; GetNumber then
            // reads them again as an integer.
            FPosition = Start;
            return false;
        }
        ++FPosition;
        while (FPosition <= FSize && tl_iparser_impl::IsDigit(At(FPosition))) ++FPosition;
    }
    if (At(FPosition) == u'e' || At(FPosition) == u'E') {
        int P = FPosition + 1;
        if (At(P) == u'+' || At(P) == u'-') ++P;
        // The exponent counts only when a digit follows: "1e+5" is read whole, while "2em" yields
        // 2 and leaves "em" unread.
        if (tl_iparser_impl::IsDigit(At(P))) {
            while (P <= FSize && tl_iparser_impl::IsDigit(At(P))) ++P;
            FPosition = P;
        }
    }
    return true;
}

QString TtlParser::GetNumber() {
    SkipSpaces();
    const int Start = FPosition;
    if (!ReadUnsignedReal()) {
        FPosition = Start;
        if (!ReadUnsignedInteger()) {
            FPosition = Start;
            return QString();
        }
    }
    QString Result = FText.mid(FLastPosition - 1, FPosition - FLastPosition);
    // With the prefix "0x", the source text "0x1F" is returned as "$1F".
    if (!FHexSequence.isEmpty() && FHexSequence != u"$") Result.replace(FHexSequence, QStringLiteral("$"));
    return Result;
}

QString TtlParser::GetVKString() {
    const int Start = FPosition;
    // Starts at 1 for the bracket the caller has already read. Square and angle brackets share the
    // count, and those inside quotes are ignored. Without a closing bracket the rest of the text
    // is returned.
    int Depth = 1;
    bool InDouble = false;
    bool InSingle = false;
    while (FPosition <= FSize) {
        const QChar C = At(FPosition);
        if (!InDouble && !InSingle) {
            if (C == u'<' || C == u'[') {
                ++Depth;
            } else if (C == u'>' || C == u']') {
                if (--Depth == 0) break;
            }
        }
        if (C == u'"' && !InSingle)
            InDouble = !InDouble;
        else if (C == u'\'' && !InDouble)
            InSingle = !InSingle;
        ++FPosition;
    }
    return FText.mid(Start - 1, FPosition - Start);
}

QString TtlParser::GetXYPosition() const {
    // A #10 belongs to the line it ends: count the line starts strictly before the position.
    const auto Line = int(std::lower_bound(FYList.begin(), FYList.end(), FPosition) - FYList.begin());
    // In "ab\ncd" position 3, the line end, is 1:3 and position 4 is 2:1. The first entry is 0 and
    // positions start at 1, so Line is at least 1.
    const int Column = FPosition - FYList[Line - 1];
    return QStringLiteral("%1:%2").arg(Line).arg(Column);
}

int TtlParser::GetPlainPosition(const QPoint& Point) const {
    const int Index = Point.y() - 1;
    if (Index < 0 || Index >= FYList.size()) return -1;
    return FYList[Index] + Point.x();
}

} // namespace vekora
