// The lexer, configured from each built-in language's grammar document.

#include "script/compiler/tl_ilanguages.h"
#include "script/compiler/tl_iparser.h"
#include "script/runtime/tl_xml.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace lexer_test {

// Looks up the "parser" section among the children of the grammar's root and hands that item to
// LoadSettings. The result comes back through the reference parameter, because a fatal gtest
// assertion needs a function that returns void and ends only that function.
void ConfigureLexer(TtlParser& Parser, const QString& Language) {
    TtlXMLDocument Grammar;
    Grammar.LoadFromString(tlGetLanguage(Language));
    // Clearing before loading keeps one language's keywords and flags from leaking into the next
    // when the same parser is configured several times in a row.
    Parser.Clear();
    const int Index = Grammar.Root()->Find(QStringLiteral("parser"));
    // A missing section gives a negative index, which must not reach Items below.
    ASSERT_GE(Index, 0);
    Parser.LoadSettings(Grammar.Root()->Items(Index));
}

// Selects the parser method that ReadToken calls for a row, so one table can drive methods with
// different result types and preconditions.
enum class Reader { Number, String, Ident, Word, Char, Report, EOL };

// One row: the source is read once, from Start, and both the token and the position left behind
// are compared. The source is UTF-16 because positions count UTF-16 units.
struct LexCase {
    const char* Language;
    const char16_t* Source;
    // Counted from 1. In "é😀x" the emoji takes positions 2 and 3, so the row that reads "x" starts
    // at 4.
    int Start; // position the reader starts at
    Reader Read;
    // The normalised token rather than the source text: strings come back in single quotes
    // whatever the language's own quote is, and "0x1F" becomes "$1F". An empty token means that
    // nothing was read.
    const char16_t* Token; // for EOL "1" or "0"
    // Line and column, both from 1. A number or string that fails leaves the position at the
    // start, as "'abc" stays at 1:1, while GetIdent moves past a keyword it refuses: "begin" gives
    // an empty token at 1:6.
    const char* After;     // GetXYPosition after reading
};

// Turns each reader's answer into a string, so that all rows share a single comparison.
QString ReadToken(TtlParser& Parser, Reader Read) {
    switch (Read) {
    case Reader::Number: return Parser.GetNumber();
    case Reader::String: return Parser.GetString();
    case Reader::Ident: return Parser.GetIdent();
    case Reader::Word: return Parser.GetWord();
    case Reader::Char: return Parser.GetChar();
    case Reader::Report:
        // The grammar reads the opening bracket as a character first.
        if (Parser.GetChar() != u"<") return QStringLiteral("<no bracket>");
        // The closing bracket stays unread. In "<a[<b>]> + 1" the token is the six characters from
        // 2 to 7, and the position ends at 8, on the outer ">". The inner pair of brackets belongs
        // to the token.
        return Parser.GetVKString();
    case Reader::EOL: return Parser.GetEOL() ? QStringLiteral("1") : QStringLiteral("0");
    }
    // Each enumerator returns inside the switch, so this line only serves a value outside the
    // enumeration.
    return QString();
}

// Rows that look alike mark where languages differ. "0x1F" is one number in C++Script, but
// PascalScript stops after the "0". A number takes a dot or an exponent only if digits follow:
// "1..5" gives "1", and "1.5e" gives "1.5" and stops at column 4. JScript's "\x" takes more than
// two hexadecimal digits, so "\x1F600" is a single character, and with no digits it adds nothing.
// C++Script's "\t" is a plain "t", and BasicScript keeps the backslash.
const LexCase LexCases[] = {
    // PascalScript: "$" hexadecimal, quote doubling, control characters, three comment kinds.
    {"PascalScript", u"$FF;", 1, Reader::Number, u"$FF", "1:4"},
    {"PascalScript", u"  $1f", 1, Reader::Number, u"$1f", "1:6"},
    {"PascalScript", u"0x1F", 1, Reader::Number, u"0", "1:2"},
    {"PascalScript", u"$", 1, Reader::Number, u"", "1:1"},
    {"PascalScript", u"1..5", 1, Reader::Number, u"1", "1:2"},
    {"PascalScript", u"1.5e", 1, Reader::Number, u"1.5", "1:4"},
    {"PascalScript", u"2.5E-3)", 1, Reader::Number, u"2.5E-3", "1:7"},
    {"PascalScript", u"7e+", 1, Reader::Number, u"7", "1:2"},
    {"PascalScript", u"'It''s'", 1, Reader::String, u"'It's'", "1:8"},
    {"PascalScript", u"'abc'#13#10'def'", 1, Reader::String, u"'abc\r\ndef'", "1:17"},
    {"PascalScript", u"#$0D#65", 1, Reader::String, u"'\rA'", "1:8"},
    {"PascalScript", u"'a\\n'", 1, Reader::String, u"'a\\n'", "1:6"},
    {"PascalScript", u"''", 1, Reader::String, u"''", "1:3"},
    {"PascalScript", u"'abc", 1, Reader::String, u"", "1:1"},
    {"PascalScript", u"'ab\ncd'", 1, Reader::String, u"", "1:1"},
    {"PascalScript", u"# 13", 1, Reader::String, u"", "1:1"},
    {"PascalScript", u"'tab\there'", 1, Reader::String, u"'tab\there'", "1:11"},
    {"PascalScript", u"{ c }(* d *)// e\n  x", 1, Reader::Ident, u"x", "2:4"},
    {"PascalScript", u"{ (* } y", 1, Reader::Ident, u"y", "1:9"},
    {"PascalScript", u"{ never closed", 1, Reader::Ident, u"", "1:15"},
    {"PascalScript", u"a {", 2, Reader::Ident, u"", "1:3"},
    {"PascalScript", u"begin", 1, Reader::Ident, u"", "1:6"},
    {"PascalScript", u"BEGIN", 1, Reader::Word, u"BEGIN", "1:6"},
    {"PascalScript", u"café2 ", 1, Reader::Ident, u"café2", "1:6"},
    {"PascalScript", u"2abc", 1, Reader::Ident, u"", "1:1"},
    {"PascalScript", u":=", 1, Reader::Char, u":", "1:2"},
    {"PascalScript", u"_x", 1, Reader::Char, u"_", "1:2"},
    {"PascalScript", u" :", 1, Reader::Char, u"", "1:1"},
    {"PascalScript", u"<Customers.\"Name\">", 1, Reader::Report, u"Customers.\"Name\"", "1:18"},
    {"PascalScript", u"<Table.\"a>b\">", 1, Reader::Report, u"Table.\"a>b\"", "1:13"},
    {"PascalScript", u"<a[<b>]> + 1", 1, Reader::Report, u"a[<b>]", "1:8"},
    {"PascalScript", u"<open", 1, Reader::Report, u"open", "1:6"},
    {"PascalScript", u"a\r\nb", 2, Reader::EOL, u"0", "2:1"},
    {"PascalScript", u"é😀x", 4, Reader::Ident, u"x", "1:5"},

    // C++Script: "0x" hexadecimal, double quotes with escapes, case-sensitive keywords.
    {"C++Script", u"0x1F", 1, Reader::Number, u"$1F", "1:5"},
    {"C++Script", u"0xZ", 1, Reader::Number, u"", "1:1"},
    {"C++Script", u"10.25", 1, Reader::Number, u"10.25", "1:6"},
    {"C++Script", u"\"a\\x41\\n\"", 1, Reader::String, u"'aA\n'", "1:10"},
    {"C++Script", u"\"say \\\"hi\\\"\"", 1, Reader::String, u"'say \"hi\"'", "1:13"},
    {"C++Script", u"\"\\t\\\\\"", 1, Reader::String, u"'t\\'", "1:7"},
    {"C++Script", u"\"ab\"\"cd\"", 1, Reader::String, u"'abcd'", "1:9"},
    {"C++Script", u"\"x\\", 1, Reader::String, u"", "1:1"},
    // An escaped line end is a character of the string, which goes on on the next line.
    {"C++Script", u"\"x\\\ny\"", 1, Reader::String, u"'x\ny'", "2:3"},
    {"C++Script", u"\"x\\", 1, Reader::String, u"", "1:1"},
    {"C++Script", u"#13#10", 1, Reader::String, u"'\r\n'", "1:7"},
    {"C++Script", u"#0x41\"b\"", 1, Reader::String, u"'Ab'", "1:9"},
    {"C++Script", u"'x'", 1, Reader::String, u"", "1:1"},
    {"C++Script", u"/* a */ // b\n y", 1, Reader::Ident, u"y", "2:3"},
    {"C++Script", u"If", 1, Reader::Ident, u"If", "1:3"},
    {"C++Script", u"if", 1, Reader::Ident, u"", "1:3"},
    {"C++Script", u"<Customers.\"Name\">", 1, Reader::Report, u"Customers.\"Name\"", "1:18"},

    // BasicScript: line ends are tokens, "'" and "rem" comments, "_" continues a line.
    {"BasicScript", u"0x1F", 1, Reader::Number, u"$1F", "1:5"},
    {"BasicScript", u"\"It\"\"s\"", 1, Reader::String, u"'It\"s'", "1:8"},
    {"BasicScript", u"\"a\\n\"", 1, Reader::String, u"'a\\n'", "1:6"},
    {"BasicScript", u"#13#10", 1, Reader::String, u"'\r\n'", "1:7"},
    {"BasicScript", u"rem note\r\nx", 1, Reader::EOL, u"1", "2:1"},
    {"BasicScript", u"a rem note\r\nx", 2, Reader::EOL, u"1", "2:1"},
    // A comment after code stops before the CR; one that begins a line runs to the LF.
    {"BasicScript", u"a ' c\r\nx", 2, Reader::Ident, u"", "1:6"},
    {"BasicScript", u"' c\r\nx", 1, Reader::Ident, u"", "1:5"},
    {"BasicScript", u"a\nb", 2, Reader::EOL, u"1", "2:1"},
    {"BasicScript", u"\n\n\r\n x", 1, Reader::EOL, u"1", "4:1"},
    {"BasicScript", u"x", 1, Reader::EOL, u"0", "1:1"},
    // "rem" is a comment as a word of its own, in lower case only; a longer word is a name, and "REM"
    // is the keyword no statement begins with.
    {"BasicScript", u"remove = 1", 1, Reader::Ident, u"remove", "1:7"},
    {"BasicScript", u"x = remainder", 4, Reader::Ident, u"remainder", "1:14"},
    {"BasicScript", u"REMARK = 1", 1, Reader::Ident, u"REMARK", "1:7"},
    {"BasicScript", u"rem_x = 1", 1, Reader::Ident, u"rem_x", "1:6"},
    {"BasicScript", u"REM x", 1, Reader::Word, u"REM", "1:4"},
    {"BasicScript", u"Rem\r\nx", 1, Reader::EOL, u"0", "1:1"},
    {"BasicScript", u"rem\r\nx", 1, Reader::EOL, u"1", "2:1"},
    {"BasicScript", u"rem", 1, Reader::Ident, u"", "1:4"},
    {"BasicScript", u"_\r\n  y", 1, Reader::Ident, u"y", "2:4"},
    {"BasicScript", u"_abc", 1, Reader::Ident, u"abc", "1:5"},
    {"BasicScript", u"a _ ' c\r\n b", 2, Reader::Ident, u"b", "2:3"},
    {"BasicScript", u"a _ x", 2, Reader::Ident, u"x", "1:6"},
    {"BasicScript", u"/\\ c /\\ x", 1, Reader::Ident, u"x", "1:10"},
    {"BasicScript", u"<Customers.\"Name\">", 1, Reader::Report, u"Customers.\"Name\"", "1:18"},

    // JScript: "0x" hexadecimal, escapes, keywords without regard to case.
    {"JScript", u"0x1F", 1, Reader::Number, u"$1F", "1:5"},
    {"JScript", u"\"\\x41\\n\"", 1, Reader::String, u"'A\n'", "1:9"},
    {"JScript", u"\"\\X41\\N\\R\"", 1, Reader::String, u"'A\n\r'", "1:11"},
    {"JScript", u"\"\\x\"", 1, Reader::String, u"''", "1:5"},
    {"JScript", u"\"\\x1F600\"", 1, Reader::String, u"'😀'", "1:10"},
    {"JScript", u"#13#10", 1, Reader::String, u"'\r\n'", "1:7"},
    {"JScript", u"IF", 1, Reader::Ident, u"", "1:3"},
    {"JScript", u"// c\nfunction", 1, Reader::Word, u"function", "2:9"},
    {"JScript", u"/* a\n b */x", 1, Reader::Ident, u"x", "2:7"},
    {"JScript", u"<Customers.\"Name\">", 1, Reader::Report, u"Customers.\"Name\"", "1:18"},
};

// Uses non-fatal checks, so a failing row does not hide the ones after it.
TEST(ScriptLexer, TokensAndPositionsPerLanguage) {
    for (const LexCase& C : LexCases) {
        // A new parser for each row keeps the rows independent of their order.
        TtlParser Parser;
        ConfigureLexer(Parser, QString::fromLatin1(C.Language));
        const QString Source = QString::fromUtf16(C.Source);
        Parser.SetText(Source);
        // Must follow SetText, which puts the position back at the start of the new text; the
        // other way round, rows with a Start above 1 would read from the beginning.
        Parser.SetPosition(C.Start);
        const QString Token = ReadToken(Parser, C.Read);
        // The loop gives gtest no name for a row, so the language and source identify it in a
        // failure message.
        const std::string Label = std::string(C.Language) + " " + Source.toStdString();
        EXPECT_EQ(Token, QString::fromUtf16(C.Token)) << Label;
        EXPECT_EQ(Parser.GetXYPosition(), QString::fromLatin1(C.After)) << Label;
    }
}

TEST(ScriptLexer, PositionsAsLineAndColumn) {
    TtlParser Parser;
    Parser.SetText(QStringLiteral("ab\ncd"));
    // A line feed counts as the last column of the line it ends: position 3 is 1:3 and the next
    // line begins at 4. Position 6 is one past the last of the five characters and still has a
    // column.
    const std::pair<int, const char*> LfCases[] = {{1, "1:1"}, {3, "1:3"}, {4, "2:1"}, {6, "2:3"}};
    for (const auto& [Pos, Expected] : LfCases) {
        Parser.SetPosition(Pos);
        EXPECT_EQ(Parser.GetXYPosition(), QString::fromLatin1(Expected)) << Pos;
    }
    Parser.SetText(QStringLiteral("ab\r\ncd"));
    const std::pair<int, const char*> CrLfCases[] = {{3, "1:3"}, {4, "1:4"}, {5, "2:1"}};
    for (const auto& [Pos, Expected] : CrLfCases) {
        Parser.SetPosition(Pos);
        EXPECT_EQ(Parser.GetXYPosition(), QString::fromLatin1(Expected)) << Pos;
    }
    Parser.SetText(QStringLiteral("ab\ncd"));
    EXPECT_EQ(Parser.GetPlainPosition(QPoint(1, 2)), 4);
    EXPECT_EQ(Parser.GetPlainPosition(QPoint(3, 1)), 3);
    EXPECT_EQ(Parser.GetPlainPosition(QPoint(1, 0)), -1);
    EXPECT_EQ(Parser.GetPlainPosition(QPoint(1, 3)), -1);
    // Positions outside the text are clamped to it.
    Parser.SetPosition(100);
    // The upper limit is the text's length plus one, here 5 + 1, so that the end of the text is
    // itself a position.
    EXPECT_EQ(Parser.Position(), 6);
    Parser.SetPosition(-3);
    EXPECT_EQ(Parser.Position(), 1);
}

// Starts from BasicScript because its settings differ visibly from the defaults, then checks that
// Clear brings those defaults back.
TEST(ScriptLexer, ClearDropsTheSettingsOfThePreviousLanguage) {
    TtlParser Parser;
    ConfigureLexer(Parser, QStringLiteral("BasicScript"));
    // Tied to the keyword list in the BasicScript grammar: adding or removing a keyword there
    // changes this number.
    EXPECT_EQ(Parser.Keywords().size(), 40);
    EXPECT_FALSE(Parser.SkipEOL());
    Parser.Clear();
    EXPECT_TRUE(Parser.Keywords().isEmpty());
    EXPECT_TRUE(Parser.SkipEOL());
    EXPECT_FALSE(Parser.CaseSensitive());
    EXPECT_EQ(Parser.StringQuotes(), QStringLiteral("'"));
    EXPECT_EQ(Parser.HexSequence(), QStringLiteral("$"));
    EXPECT_EQ(Parser.CommentBlock2(), QStringLiteral("(*,*)"));
    Parser.SetText(QStringLiteral("remove _x"));
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("remove"));
    // Under BasicScript a leading "_" is a continuation mark, and "_abc" reads as "abc". Getting
    // "_x" whole shows that the mark is gone.
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("_x"));

    ConfigureLexer(Parser, QStringLiteral("C++Script"));
    EXPECT_TRUE(Parser.CaseSensitive());
    ConfigureLexer(Parser, QStringLiteral("PascalScript"));
    // C++Script has just switched case sensitivity on, so this holds only if loading PascalScript
    // resets it. "Begin" below then matches the keyword in any case.
    EXPECT_FALSE(Parser.CaseSensitive());
    EXPECT_TRUE(Parser.IsKeyWord(QStringLiteral("Begin")));
}

// ApplySetting answers whether the name is a lexer setting, not whether the value took effect:
// "yes" and "true" are accepted by name yet leave their flags off.
TEST(ScriptLexer, OnlyTheDocumentedValuesSwitchFlags) {
    TtlParser Parser;
    EXPECT_TRUE(Parser.ApplySetting(QStringLiteral("SpecStrChar"), QStringLiteral("yes")));
    EXPECT_TRUE(Parser.ApplySetting(QStringLiteral("casesensitive"), QStringLiteral("true")));
    // This flag is on by default, so here an unrecognised word must fail to switch it off.
    EXPECT_TRUE(Parser.ApplySetting(QStringLiteral("skipeol"), QStringLiteral("off")));
    EXPECT_FALSE(Parser.SpecStrChar());
    EXPECT_FALSE(Parser.CaseSensitive());
    EXPECT_TRUE(Parser.SkipEOL());
    // Setting names are matched without regard to case.
    EXPECT_TRUE(Parser.ApplySetting(QStringLiteral("SPECSTRCHAR"), QStringLiteral("1")));
    EXPECT_TRUE(Parser.SpecStrChar());
    // Not lexer settings: the compiler's own flag and the lists.
    EXPECT_FALSE(Parser.ApplySetting(QStringLiteral("declarevars"), QStringLiteral("0")));
    EXPECT_FALSE(Parser.ApplySetting(QStringLiteral("keywords"), QString()));
    EXPECT_FALSE(Parser.ApplySetting(QStringLiteral("errors"), QString()));
}

TEST(ScriptLexer, IdentifierCharacterSet) {
    TtlParser Parser;
    Parser.ConstructCharset(QStringLiteral("ab1"));
    Parser.SetText(QStringLiteral("aab1c 1ab"));
    // Reading stops at "c", which is not in the set. Position 7 below is the "1" that begins
    // "1ab"; it is in the set but may only continue a name.
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("aab1"));
    Parser.SetPosition(7);
    EXPECT_EQ(Parser.GetIdent(), QString()); // a digit never begins an identifier
    // Characters are taken modulo 256: U+0161 adds "a" (0x61).
    Parser.ConstructCharset(QString(QChar(0x161)));
    Parser.SetText(QStringLiteral("aaz"));
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("aa"));
    // Characters from #127 on are letters whatever the set says; the extended set adds nothing new for
    // them but keeps #128..#255 after a narrow identchars.
    Parser.SetText(QStringLiteral("\u00e9\u4e2dz"));
    // U+4E2D modulo 256 is 0x2D, a "-" that is not in the set, so it is accepted by the rule for
    // high characters and not through the set. The "z" ends the name.
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("\u00e9\u4e2d"));
    Parser.AddExtendedCharset();
    EXPECT_TRUE(Parser.InIdentifierCharset(QChar(0xE9)));
    EXPECT_FALSE(Parser.InIdentifierCharset(QChar(u'z')));
}

// Each "_ " is one continuation to skip, so skipping that called itself for every mark would go
// 200,000 calls deep.
TEST(ScriptLexer, LongContinuationRunsDoNotExhaustTheStack) {
    TtlParser Parser;
    ConfigureLexer(Parser, QStringLiteral("BasicScript"));
    QString Source;
    for (int I = 0; I < 200000; ++I) Source += QStringLiteral("_ ");
    Parser.SetText(Source + QStringLiteral("x"));
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("x"));
    // Here a line end follows the marks. BasicScript does not skip line ends by itself, so "y" is
    // found only because the continuation takes the line end with it.
    Parser.SetText(Source + QStringLiteral("\ny"));
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("y"));
}

// An empty marker is a prefix of any text, so a lexer comparing it literally would find a comment,
// a hexadecimal number or a quote at every position.
TEST(ScriptLexer, EmptyMarkersAndSettingsNeverMatch) {
    TtlParser Parser;
    Parser.SetCommentLine1(QString());
    // A block setting holds the opening and closing marks separated by a comma. This one has no
    // opening mark, so the "}" in the text has to remain an ordinary character.
    Parser.SetCommentBlock1(QStringLiteral(",}"));
    Parser.SetCommentBlock2(QString());
    Parser.SetHexSequence(QString());
    Parser.SetStringQuotes(QString());
    Parser.SetText(QStringLiteral("// x } 12 'a'"));
    EXPECT_EQ(Parser.GetChar(), QStringLiteral("/"));
    EXPECT_EQ(Parser.GetChar(), QStringLiteral("/"));
    EXPECT_EQ(Parser.GetIdent(), QStringLiteral("x"));
    // GetChar does not skip spaces itself and would return an empty string here, whereas GetIdent
    // and GetNumber do skip them.
    Parser.SkipSpaces();
    EXPECT_EQ(Parser.GetChar(), QStringLiteral("}"));
    EXPECT_EQ(Parser.GetNumber(), QStringLiteral("12"));
    EXPECT_EQ(Parser.GetString(), QString());
}

} // namespace lexer_test
