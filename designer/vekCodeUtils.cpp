/*
 * Finds and inserts event handlers in script text, for four script languages. vekAddCodeRes puts
 * the language descriptors and event signatures into the resources, and GetLangParam and
 * GetEventParams read them back from there. Tokenize reduces the code to words and symbols outside
 * strings and comments; Headers picks the procedure headers from these tokens, and
 * vekLocateMainProc uses them to find where the main block opens. vekAddEvent joins both halves:
 * it builds a handler from the resources and inserts it at the main block's line. Lines are
 * counted from 0 unless noted.
 */
#include "designer/vekCodeUtils.h"
#include "core/platform/vekRes.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtCore/QStringList>
#include <vector>

namespace vekora {

namespace {

// A descriptor is a row of name="value" pairs, each separated from the next by one space.
// GetLangParam relies on that form, so a value cannot contain a double quote.
struct TLanguageRes {
    const char16_t* Name;
    const char16_t* Descriptor;
};

const TLanguageRes Languages[] = {
    {u"PascalScript",
     u"proc=\"procedure\" begin=\"begin\" end=\"end;\" lastend=\"end.\" openquote=\"{\" closequote=\"}\""},
    {u"C++Script", u"proc=\"void\" begin=\"{\" end=\"}\" lastend=\"}\" openquote=\"/*\" closequote=\"*/\""},
    {u"BasicScript",
     u"proc=\"sub\" begin=\"\" end=\"end sub\" lastend=\"\" openquote=\"/\\\" closequote=\"/\\\""},
    {u"JScript", u"proc=\"function\" begin=\"{\" end=\"}\" lastend=\"\" openquote=\"/*\" closequote=\"*/\""},
};

// Each signature is the text that follows the handler's name, including Pascal's closing
// semicolon. It is both written into new headers and compared with existing ones, so changing even
// a space changes which handlers are found.
struct TSignatureRes {
    const char16_t* Event;
    const char16_t* Pascal;
    const char16_t* Cpp;
    const char16_t* Basic;
    const char16_t* JS;
};

const TSignatureRes Signatures[] = {
    {u"TvekNotifyEvent", u"(Sender: TvekComponent);", u"(TvekComponent Sender)", u"(Sender)", u"(Sender)"},
    {u"TvekCloseQueryEvent", u"(Sender: TvekComponent; var CanClose: Boolean);",
     u"(TvekComponent Sender, bool &CanClose)", u"(Sender, byref CanClose)", u"(Sender, &CanClose)"},
    {u"TvekKeyEvent", u"(Sender: TvekComponent; var Key: Word; Shift: Integer);",
     u"(TvekComponent Sender, word &Key, int Shift)", u"(Sender, byref Key, Shift)",
     u"(Sender, &Key, Shift)"},
    {u"TvekKeyPressEvent", u"(Sender: TvekComponent; var Key: Char);", u"(TvekComponent Sender, char &Key)",
     u"(Sender, byref Key)", u"(Sender, &Key)"},
    {u"TvekMouseEvent", u"(Sender: TvekComponent; Button: TMouseButton; Shift: Integer; X, Y: Integer);",
     u"(TvekComponent Sender, TMouseButton Button, int Shift, int X, int Y)",
     u"(Sender, Button, Shift, X, Y)", u"(Sender, Button, Shift, X, Y)"},
    {u"TvekMouseMoveEvent", u"(Sender: TvekComponent; Shift: Integer; X, Y: Integer);",
     u"(TvekComponent Sender, int Shift, int X, int Y)", u"(Sender, Shift, X, Y)", u"(Sender, Shift, X, Y)"},
    {u"TvekPreviewClickEvent",
     u"(Sender: TvekView; Button: TMouseButton; Shift: Integer; var Modified: Boolean);",
     u"(TvekView Sender, TMouseButton Button, int Shift, bool &Modified)",
     u"(Sender, Button, Shift, byref Modified)", u"(Sender, Button, Shift, &Modified)"},
    {u"TvekRunDialogsEvent", u"(var Result: Boolean);", u"(bool &Result)", u"(byref Result)", u"(&Result)"},
};

QString Str(const char16_t* S) {
    return QString::fromUtf16(S);
}

// How a language writes comments and strings, as its grammar reads them.
enum class TLang { Pascal, Cpp, Basic, JS, Other };

// The names must agree with those in Languages. With any other name the code is still split into
// tokens, but nothing in it is taken as a string or comment.
TLang LangOf(const QString& Language) {
    if (Language.compare(u"PascalScript", Qt::CaseInsensitive) == 0) return TLang::Pascal;
    if (Language.compare(u"C++Script", Qt::CaseInsensitive) == 0) return TLang::Cpp;
    if (Language.compare(u"BasicScript", Qt::CaseInsensitive) == 0) return TLang::Basic;
    if (Language.compare(u"JScript", Qt::CaseInsensitive) == 0) return TLang::JS;
    return TLang::Other;
}

// Every character from code 127 up counts as part of a word, so names with non-ASCII letters stay
// in one piece. Digits count too, so a number is also a word.
bool IsCodeWordChar(QChar C) {
    const char16_t U = C.unicode();
    return (U >= u'0' && U <= u'9') || (U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') || U == u'_' ||
           U >= 127;
}

// A word or a one-character symbol of code, outside strings and comments.
struct TToken {
    int Line;
    int Col; // 0-based, in the line
    int End; // one past the token
    QString Text;
    bool Word;
    bool Is(const char16_t* S) const { return Text.compare(QStringView(S), Qt::CaseInsensitive) == 0; }
};

// Scans line by line and keeps one state across lines, the end mark of an open block comment.
// Strings and comments yield no tokens, so a brace or an "end" inside them cannot upset the block
// matching. Tokens come in text order, which Headers and MatchBackwards depend on.
std::vector<TToken> Tokenize(TStrings* Code, TLang Lang) {
    std::vector<TToken> Tokens;
    QString Close; // the end of the block comment the scan is in; empty outside one
    const bool Backslash = Lang == TLang::Cpp || Lang == TLang::JS;
    const QChar Quote = Lang == TLang::Pascal ? u'\'' : u'"';
    const bool HasStrings = Lang != TLang::Other;
    for (int L = 0; L < Code->Count(); ++L) {
        const QString S = Code->Strings(L);
        const int N = int(S.size());
        int I = 0;
        const auto At = [&](int K) { return K < N ? S[K] : QChar(0); };
        while (I < N) {
            if (!Close.isEmpty()) {
                const qsizetype P = S.indexOf(Close, I);
                // With no end mark on this line the rest is skipped, and Close stays set so that
                // the next line goes on inside the comment.
                if (P < 0) break;
                I = int(P + Close.size());
                Close.clear();
                continue;
            }
            const QChar C = S[I];
            if (C.isSpace()) {
                ++I;
                continue;
            }
            if (Lang != TLang::Basic && Lang != TLang::Other && C == u'/' && At(I + 1) == u'/') break;
            if (Lang == TLang::Basic && C == u'\'') break;
            if (Lang == TLang::Pascal && C == u'{') {
                Close = QStringLiteral("}");
                ++I;
                continue;
            }
            if (Lang == TLang::Pascal && C == u'(' && At(I + 1) == u'*') {
                Close = QStringLiteral("*)");
                I += 2;
                continue;
            }
            if ((Lang == TLang::Cpp || Lang == TLang::JS) && C == u'/' && At(I + 1) == u'*') {
                Close = QStringLiteral("*/");
                I += 2;
                continue;
            }
            if (Lang == TLang::Basic && C == u'/' && At(I + 1) == u'\\') {
                Close = QStringLiteral("/\\");
                I += 2;
                continue;
            }
            if (HasStrings && C == Quote) {
                // A string ends at its quote (a doubled quote, or an escaped one, stays inside) or at its
                // line's end.
                ++I;
                while (I < N) {
                    if (Backslash && S[I] == u'\\') {
                        I += 2;
                        continue;
                    }
                    if (S[I] == Quote) {
                        // In Pascal 'it''s' the quote after "it" is followed by another one, so
                        // both are skipped and the string goes on to the last quote.
                        if (!Backslash && At(I + 1) == Quote) {
                            I += 2;
                            continue;
                        }
                        ++I;
                        break;
                    }
                    ++I;
                }
                continue;
            }
            if (IsCodeWordChar(C)) {
                const int Start = I;
                while (I < N && IsCodeWordChar(S[I])) ++I;
                const QString Word = S.mid(Start, I - Start);
                // The whole word is compared, so "rem" drops the rest of the line while a name
                // such as "remark" stays a token.
                if (Lang == TLang::Basic && Word.compare(u"rem", Qt::CaseInsensitive) == 0) break;
                Tokens.push_back({L, Start, I, Word, true});
                continue;
            }
            Tokens.push_back({L, I, I + 1, QString(C), false});
            ++I;
        }
    }
    return Tokens;
}

// A procedure header: the proc word starting its line, the name, and "(" on the same line.
struct THeader {
    int Line;
    QString Name;
    QString Params; // from "(" to the end of the line's last token
};

std::vector<THeader> Headers(TStrings* Code, const QString& Language) {
    std::vector<THeader> Result;
    const QString Proc = GetLangParam(Language, QStringLiteral("proc"));
    if (Proc.isEmpty()) return Result;
    const std::vector<TToken> T = Tokenize(Code, LangOf(Language));
    for (size_t K = 0; K + 2 < T.size(); ++K) {
        // The proc word must stand in the first column; an indented one is not taken as a header.
        if (!(T[K].Word && T[K].Col == 0 && T[K].Text.compare(Proc, Qt::CaseInsensitive) == 0)) continue;
        const int Line = T[K].Line;
        if (T[K + 1].Line != Line || !T[K + 1].Word || T[K + 2].Line != Line || T[K + 2].Text != u"(")
            continue;
        size_t Last = K + 2;
        while (Last + 1 < T.size() && T[Last + 1].Line == Line) ++Last;
        const QString S = Code->Strings(Line);
        // Cutting at the last token's end drops a trailing comment: "procedure A(Sender:
        // TvekComponent); // x" gives the parameters "(Sender: TvekComponent);". The text comes
        // from the line itself, so its inner spacing is kept.
        Result.push_back({Line, T[K + 1].Text, S.mid(T[K + 2].Col, T[Last].End - T[K + 2].Col).trimmed()});
    }
    return Result;
}

// The line of the token that opens the block closed at T[Close]: Close() counts up, Open() down.
template <class FOpen, class FClose>
int MatchBackwards(const std::vector<TToken>& T, size_t CloseAt, FOpen Open, FClose Closes) {
    // Depth starts at 1 for the closing token itself, and the scan begins just before it. For
    // "begin begin end; end." it goes to 2 at the inner end, to 1 at the inner begin and to 0 at
    // the outer begin, whose line is returned. When no opening token balances it, the result is 0,
    // the first line.
    int Depth = 1;
    for (size_t K = CloseAt; K-- > 0;) {
        if (Closes(T[K]))
            ++Depth;
        else if (Open(T[K]) && --Depth == 0)
            return T[K].Line;
    }
    return 0;
}

} // namespace

void vekAddCodeRes() {
    TvekResources& Res = vekResources();
    for (const TLanguageRes& L : Languages) Res.Add(Str(L.Name), Str(L.Descriptor));
    for (const TSignatureRes& S : Signatures) {
        // One event becomes a list of language=signature lines, the form in which GetEventParams
        // looks up a language by name.
        const QStringList Lines{
            QStringLiteral("PascalScript=") + Str(S.Pascal), QStringLiteral("C++Script=") + Str(S.Cpp),
            QStringLiteral("BasicScript=") + Str(S.Basic), QStringLiteral("JScript=") + Str(S.JS)};
        Res.Add(Str(S.Event), Lines.join(QStringLiteral("\r\n")));
    }
}

QString GetLangParam(const QString& Language, const QString& Param) {
    const QString Descriptor = vekResources().GetRaw(Language);
    // A raw text equal to the name asked for is taken as "no such resource". Callers get an empty
    // string for that, for an absent parameter and for an empty value alike.
    if (Descriptor == Language || Param.isEmpty()) return QString();
    // The search ignores case, but the value is cut from Descriptor to keep its own case.
    // Positions carry over only while upper-casing keeps the length, as it does for the ASCII
    // descriptors above.
    const QString Upper = Descriptor.toUpper();
    const QString Key = Param.toUpper() + QStringLiteral("=\"");
    for (qsizetype P = Upper.indexOf(Key); P >= 0; P = Upper.indexOf(Key, P + 1)) {
        // A match must start a pair, otherwise a search for "end" could stop at the tail of
        // "lastend".
        if (P > 0 && Upper[P - 1] != u' ') continue;
        const qsizetype Start = P + Key.size();
        const qsizetype End = Descriptor.indexOf(u'"', Start);
        // A value without a closing quote runs to the end of the descriptor.
        return End < 0 ? Descriptor.mid(Start) : Descriptor.mid(Start, End - Start);
    }
    return QString();
}

QString GetEventParams(const QString& EventTypeName, const QString& Language) {
    if (EventTypeName.isEmpty()) return QString();
    const QString Stored = vekResources().GetRaw(EventTypeName);
    if (Stored == EventTypeName) return QString();
    TStringList Lines;
    Lines.SetText(Stored);
    return Lines.Values(Language);
}

QString GetEventParams(const TTypeInfo* EventType, const QString& Language) {
    return EventType ? GetEventParams(EventType->Name, Language) : QString();
}

void vekGetEventHandlersList(TStrings* Code, const QString& Language, const TTypeInfo* EventType,
                             TStrings* List) {
    List->Clear();
    const QString Params = GetEventParams(EventType, Language);
    // The list is cleared before this test, so an unknown event type or language leaves it empty
    // rather than with old names. Below, parameters must match in full apart from case; spacing
    // counts.
    if (Params.isEmpty()) return;
    for (const THeader& H : Headers(Code, Language))
        if (H.Params.left(255).compare(Params, Qt::CaseInsensitive) == 0) List->Add(H.Name);
}

int vekLocateEventHandler(TStrings* Code, const QString& Language, const QString& ProcName) {
    // The first header with the name wins, and case is ignored in every language.
    for (const THeader& H : Headers(Code, Language))
        if (H.Name.compare(ProcName, Qt::CaseInsensitive) == 0) return H.Line;
    return -1;
}

int vekLocateMainProc(TStrings* Code, const QString& Language) {
    const QString LastEnd = GetLangParam(Language, QStringLiteral("lastend"));
    // Without a "lastend" value, as for BasicScript and JScript, there is no main block to look
    // for. The last line stands in for it, or 0 when the code is empty.
    if (LastEnd.isEmpty()) return qMax(Code->Count() - 1, 0);
    const TLang Lang = LangOf(Language);
    if (Lang != TLang::Pascal && Lang != TLang::Cpp) return -1;
    const std::vector<TToken> T = Tokenize(Code, Lang);
    if (Lang == TLang::Pascal) {
        // The final "end." closes the main block; every begin, case, try and record inside it has an end.
        for (size_t K = T.size(); K-- > 0;) {
            // Scanning from the end finds the last "end" followed by a point, so an "end;" of an
            // inner block is passed over.
            if (!(T[K].Is(u"end") && K + 1 < T.size() && T[K + 1].Text == u".")) continue;
            return MatchBackwards(
                T, K,
                [](const TToken& X) {
                    return X.Is(u"begin") || X.Is(u"case") || X.Is(u"try") || X.Is(u"record");
                },
                [](const TToken& X) { return X.Is(u"end"); });
        }
        return -1;
    }
    // The last closing brace is taken as the main block's end, and its partner gives the line.
    for (size_t K = T.size(); K-- > 0;) {
        if (T[K].Text != u"}") continue;
        return MatchBackwards(
            T, K, [](const TToken& X) { return X.Text == u"{"; },
            [](const TToken& X) { return X.Text == u"}"; });
    }
    return -1;
}

int vekAddEvent(TStrings* Code, const QString& Language, const TTypeInfo* EventType,
                const QString& ProcName) {
    const int I = vekLocateMainProc(Code, Language);
    // Without a place for the handler the code stays untouched.
    if (I < 0) return -1;
    // Five lines: header, begin, an empty body line, end and an empty separator. BasicScript has
    // an empty "begin", so its second line is blank too.
    const QStringList Handler{GetLangParam(Language, QStringLiteral("proc")) + u' ' + ProcName +
                                  GetEventParams(EventType, Language),
                              GetLangParam(Language, QStringLiteral("begin")), QString(),
                              GetLangParam(Language, QStringLiteral("end")), QString()};
    Code->BeginUpdate();
    // Inserting at I + K keeps the handler's order and pushes the main block down by five lines.
    for (int K = 0; K < Handler.size(); ++K) Code->Insert(I + K, Handler[K]);
    Code->EndUpdate();
    return I + 3;
}

void vekEmptyCode(TStrings* Code, const QString& Language) {
    Code->BeginUpdate();
    Code->Clear();
    const QString LastEnd = GetLangParam(Language, QStringLiteral("lastend"));
    // Only languages with a "lastend" get a main block: PascalScript starts with "begin", an empty
    // line and "end.", whereas BasicScript and JScript start with no lines.
    if (!LastEnd.isEmpty()) {
        Code->Add(GetLangParam(Language, QStringLiteral("begin")));
        Code->Add(QString());
        Code->Add(LastEnd);
    }
    Code->EndUpdate();
}

} // namespace vekora
