// Syntax errors of the four languages (message and "line:col" of the first error) and the unusual texts
// that compile.

#include "ilparser_support.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace syntaxerrors_test {

using ilparser_support::CompileToIL;
using ilparser_support::Shape;

// Used units resolve to empty texts, so that include lines need no files.
ilparser_support::ILResult Compile(const char* Language, const char* Source) {
    // Passed by address, so it has to live until CompileToIL returns. A new host for each call
    // keeps one row of a table from affecting the next.
    TtlILHost Host;
    Host.OnGetUnit = [](const QString&, QString& Text) { Text.clear(); };
    return CompileToIL(QString::fromLatin1(Language), QString::fromUtf8(Source), &Host);
}

// One text that must be refused, with the exact report expected. The rows have no names, so a
// failing check prints the language and the source instead.
struct ErrorCase {
    const char* Language;
    // The whole text, with \n as its line breaks. In BasicScript the last break matters: "a = 1"
    // without one is itself an error, at 1:6, just behind the text.
    const char* Source;
    // Compared as a whole, quotes included. Keywords appear in upper case, and C++Script and
    // JScript report a missing handler in Pascal's words, 'FINALLY' or 'EXCEPT', while BasicScript
    // says 'CATCH'.
    const char* Msg;
    // Line and column both count from 1. When the text ends too early the place is just behind it:
    // "begin end" has 9 characters and gives 1:10, and a text of two lines that ends in a line
    // break gives 3:1.
    const char* Pos;
};

const ErrorCase ErrorCases[] = {
    // The second character of an operator must follow without a blank.
    {"PascalScript", "begin a : = 1 end.", "'=' expected", "1:11"},
    {"PascalScript", "begin a := 1 < > 2 end.", "';' expected", "1:14"},
    {"PascalScript", "var a: array[1. .10] of Integer; begin end.", "']' expected", "1:15"},
    // A const section needs one declaration; the error is not lost to a later list.
    {"PascalScript", "const begin end.", "Identifier expected", "1:7"},
    {"PascalScript", "const begin a := 1; b := 2 end.", "Identifier expected", "1:7"},
    // Only the first error counts.
    {"PascalScript", "begin a := 1; b := 2; c := ; d := 4; e := ; end.", "Expression expected", "1:28"},
    {"PascalScript", "begin end", "'.' expected", "1:10"},
    {"PascalScript", "program ; begin end.", "Identifier expected", "1:9"},
    {"PascalScript", "uses a; begin end.", "Identifier expected", "1:6"},
    {"PascalScript", "uses 'a.pas' begin end.", "';' expected", "1:14"},
    {"PascalScript", "end.", "'BEGIN' expected", "1:1"},
    {"PascalScript", "begin if a b := 1 end.", "'THEN' expected", "1:12"},
    {"PascalScript", "begin while a b end.", "'DO' expected", "1:15"},
    {"PascalScript", "begin for i = 1 to 2 do end.", "':' expected", "1:13"},
    {"PascalScript", "begin for i := 1 at 2 do end.", "'TO' or 'DOWNTO' expected", "1:18"},
    {"PascalScript", "begin repeat a := 1 end.", "'UNTIL' expected", "1:21"},
    {"PascalScript", "begin try a := 1; end.", "'FINALLY' or 'EXCEPT' expected", "1:19"},
    {"PascalScript", "begin case a 1: b end.", "'OF' expected", "1:14"},
    {"PascalScript", "begin case a of 1 b end end.", "':' expected", "1:19"},
    {"PascalScript", "begin case a of 1: b end.", "';' expected", "1:25"},
    {"PascalScript", "begin a := (1 end.", "')' expected", "1:15"},
    {"PascalScript", "begin a := b[1 end.", "']' expected", "1:16"},
    {"PascalScript", "begin a := <T.\"x\" end.", "'>' expected", "1:23"},
    {"PascalScript", "begin with do a; end.", "Expression expected", "1:12"},
    {"PascalScript", "begin a := b.; end.", "Identifier expected", "1:14"},
    {"PascalScript", "begin a := not ; end.", "Expression expected", "1:16"},
    {"PascalScript", "procedure P begin end; begin end.", "';' expected", "1:13"},
    {"PascalScript", "function F: ; begin end; begin end.", "Identifier expected", "1:13"},
    {"PascalScript", "var a Integer; begin end.", "':' expected", "1:7"},
    {"PascalScript", "const a 1; begin end.", "'=' expected", "1:9"},
    {"PascalScript", "begin\n  x := 1;\n  y :=\nend.", "Expression expected", "4:1"},

    // C++Script keywords are case-sensitive: `If` is a routine being called.
    {"C++Script", "{ If (a) b = 1; }", "';' expected", "1:10"},
    // Cases hold one statement; a break after it ends the list.
    {"C++Script", "{ switch (i) { case 1: a = 1; break; } }", "'}' expected", "1:31"},
    {"C++Script", "#include \"a.cpp\"\n#include \"b.cpp\"\n{ }", "'DEFINE' expected", "2:2"},
    {"C++Script", "{ a = ; }", "Expression expected", "1:7"},
    {"C++Script", "{ if a) b(); }", "'(' expected", "1:6"},
    {"C++Script", "{ do a(); (x); }", "'WHILE' expected", "1:11"},
    {"C++Script", "{ try { } }", "'FINALLY' or 'EXCEPT' expected", "1:11"},
    {"C++Script", "int x;", "'{' expected", "1:7"},
    {"C++Script", "{ a = 1; ", "'}' expected", "1:10"},
    {"C++Script", "{ x = y[1; }", "']' expected", "1:10"},
    {"C++Script", "{ a = (1; }", "')' expected", "1:9"},
    {"C++Script", "{ switch (a) { case 1: b(); default b(); } }", "':' expected", "1:37"},
    {"C++Script", "void f(int) { } { }", "Identifier expected", "1:11"},
    {"C++Script", "{ a = 1 }", "';' expected", "1:9"},

    // BasicScript: the single-line If has no Else; Next stands alone; Case needs its colon.
    {"BasicScript", "If x Then a = 1 Else a = 2\n", "End of line expected", "1:17"},
    {"BasicScript", "For i = 1 To 2\nNext i\n", "End of line expected", "2:6"},
    {"BasicScript", "Select Case x\nCase 1\nEnd Select\n", "':' expected", "2:7"},
    {"BasicScript", "Select Case x\nCase 1:\ny = 1\nCase Else\nEnd Select\n", "':' expected", "4:10"},
    {"BasicScript", "a = 1", "End of line expected", "1:6"},
    {"BasicScript", "x = 1 +\n", "End of line expected", "1:7"},
    {"BasicScript", "Function F\nReturn (n + 1\nEnd Function", "')' expected", "2:14"},
    {"BasicScript", "If a = 1\nEnd If\n", "'THEN' expected", "1:9"},
    {"BasicScript", "If a Then\nx = 1\nEnd\n", "'IF' expected", "3:4"},
    {"BasicScript", "If a Then\nx = 1\n", "'END' expected", "3:1"},
    {"BasicScript", "While a\nx = 1\n", "'WEND' expected", "3:1"},
    {"BasicScript", "Do\nLoop x\n", "'WHILE' expected", "2:6"},
    {"BasicScript", "Sub P\nEnd Function\n", "'SUB' expected", "2:5"},
    {"BasicScript", "Function F\nEnd Sub\n", "'FUNCTION' expected", "2:5"},
    {"BasicScript", "Try\nx = 1\nEnd Try\n", "'FINALLY' or 'CATCH' expected", "3:1"},
    {"BasicScript", "Try\nFinally\nEnd\n", "'TRY' expected", "3:4"},
    {"BasicScript", "With a\nx = 1\nEnd\n", "'WITH' expected", "3:4"},
    {"BasicScript", "Dim a[1\n", "']' expected", "1:8"},
    {"BasicScript", "Select x\n", "'CASE' expected", "1:8"},
    {"BasicScript", "Select Case x\nCase 1:\nx = 1\n", "'END' expected", "4:1"},
    {"BasicScript", "Select Case x\nCase 1:\nEnd\n", "'SELECT' expected", "3:4"},
    {"BasicScript", "For i = 1 2\n", "'TO' expected", "1:11"},
    {"BasicScript", "For = 1 To 2\nNext\n", "Identifier expected", "1:5"},
    {"BasicScript", "For i 1 To 2\nNext\n", "'=' expected", "1:7"},
    {"BasicScript", "For i = 1 To 2\nx = 1\n", "'NEXT' expected", "3:1"},
    {"BasicScript", "Select Case x\nCase 1:\nCase Else:\nx = 1\nCase 2:\nEnd Select\n", "'END' expected",
     "5:1"},

    // JScript.
    {"JScript", "switch (i) { case 1: a = 1; break; }", "'}' expected", "1:29"},
    {"JScript", "for (i = 0; ; i++) x();", "Expression expected", "1:13"},
    {"JScript", "function (a) { }", "Expression expected", "1:10"},
    {"JScript", "if (a) { x = 1; ", "'}' expected", "1:17"},
    {"JScript", "do x(); (a);", "'WHILE' expected", "1:9"},
    {"JScript", "do x(); while (a)", "';' expected", "1:18"},
    {"JScript", "try { } catch { }", "'FINALLY' or 'EXCEPT' expected", "1:9"},
    {"JScript", "with (a b) x = 1;", "')' expected", "1:9"},
    {"JScript", "x = a[1;", "']' expected", "1:8"},
    {"JScript", "while a) x();", "'(' expected", "1:7"},
    {"JScript", "switch (a) { case 1: x(); default x(); }", "':' expected", "1:35"},
    {"JScript", "switch (a) x();", "'{' expected", "1:12"},
    {"JScript", "var a[;", "Expression expected", "1:7"},
    {"JScript", "x = <a.b", "'>' expected", "1:9"},
    {"JScript", "import x;", "Identifier expected", "1:8"},

    // Statement lists have no closing word: text that no statement reads is refused where it begins,
    // rather than dropped with everything after it.
    {"JScript", "(1 + 2);", "Statement expected", "1:1"},
    {"JScript", "  /* note */\n(function () { x = 1; })();", "Statement expected", "2:1"},
    {"JScript", "x = 1; )", "Statement expected", "1:8"},
    {"JScript", "x = 1;\ny = 2;\n}\nz = 3;", "Statement expected", "3:1"},
    {"BasicScript", "x = 1\nEndIf\nthis is not compiled (\n", "Statement expected", "2:1"},
    {"BasicScript", "EndIf\n", "Statement expected", "1:1"},
    {"BasicScript", "' a comment\n\n  Next\nx = 1\n", "Statement expected", "3:3"},
    // The comment word is "rem" as written; "REM" and "Rem" are the keyword, which begins no statement.
    {"BasicScript", "REM a comment in capitals\nx = 1\n", "Statement expected", "1:1"},
    {"BasicScript", "x = 1\nRem another\n", "Statement expected", "2:1"},
    {"BasicScript", "x = remainder REM why\n", "End of line expected", "1:15"},
};

// Compiles each row separately and goes on after a mismatch, so one run shows all the rows that a
// grammar change has affected.
TEST(SyntaxErrors, FirstErrorAndItsPosition) {
    for (const ErrorCase& C : ErrorCases) {
        const auto R = Compile(C.Language, C.Source);
        EXPECT_FALSE(R.Ok) << C.Language << ": " << C.Source;
        // Converted to std::string so that the comparison with the table's char pointer is by
        // content and a failure prints readable text.
        EXPECT_EQ(R.Msg.toStdString(), C.Msg) << C.Language << ": " << C.Source;
        EXPECT_EQ(R.Pos.toStdString(), C.Pos) << C.Language << ": " << C.Source;
        // The errors lie in the source text itself, so no unit may be named, not even in the rows
        // that use or include one.
        EXPECT_EQ(R.Unit, "") << C.Source;
    }
}

// A text that only has to compile. What it compiles to is not looked at here; the forms whose
// result matters have a row in ShapeCases.
struct GoodCase {
    const char* Language;
    const char* Source;
};

// Several rows are the counterpart of an error above and mark the border between the two. A break
// inside a case is fine within braces but not after a bare statement. PascalScript and C++Script
// ignore text behind the main block, while JScript refuses text that no statement reads. A lone
// trailing comma passes in "var a, :" and "f(1, )", and after a dot even a keyword such as "begin"
// is a plain name. A change that moves a row to the other table changes the language for existing
// scripts.
const GoodCase GoodCases[] = {
    // Text after the end of the start rule is not examined.
    {"PascalScript", "begin end. anything ( at all"},
    {"PascalScript", "begin ; ; end."},
    {"PascalScript", "begin case a of 1: b; 2: c; end end."},
    {"PascalScript", "begin case a of 1: b; else c; end end."},
    {"PascalScript", "begin case a of 1..3, 5: b else c end end."},
    {"PascalScript", "const A = 1; B = 'x'; var C: Integer; begin end."},
    {"PascalScript", "var a, : Integer; begin end."},
    {"PascalScript", "begin a.begin := 1; a.end end."},
    {"PascalScript", "begin a := $1F + #13 + #$0D'x' + 'It''s' + 1.5e3 end."},
    {"PascalScript",
     "var a: array[10] of Integer; b: array[1..10] of Integer; c: array of Integer; begin end."},
    {"PascalScript", "begin f(1, ) end."},
    {"PascalScript", "procedure A; procedure B; begin end; begin B end; begin A end."},
    {"PascalScript", "{ comment } (* another *) // line\nbegin end."},
    {"C++Script", "{ } trailing ( text"},
    {"C++Script", "{ ; ; }"},
    {"C++Script", "{ do s(); while (x); }"},
    {"C++Script", "{ a += 1; a -= 1; a *= 2; a /= 2; i++; i--; }"},
    {"C++Script", "{ s = \"a\"\"b\"; t = \"\\\"\\t\\x41\"; n = 0x1F; }"},
    {"C++Script", "int x; long y; float f; bool b; void g() { } { }"},
    {"C++Script", "#define A 1\n#define B \"x\"\n{ }"},
    {"C++Script", "{ switch (a) { case 1: { b = 1; break; } default: c(); } }"},
    {"BasicScript", "rem a comment\nx = 1\nrem another\n"},
    {"BasicScript", "a = 1 : b = 2\n"},
    {"BasicScript", "If x Then\na = 1\nElseIf y Then\na = 2\nElse\na = 3\nEnd If\n"},
    {"BasicScript", "Set a = b\n"},
    {"BasicScript", "remove = 1\nx = 2\n"},
    {"BasicScript", "x = _\n  1\n"},
    {"BasicScript", "' only a comment\n   \n\n"},
    {"BasicScript", "Dim d As Decimal\n"},
    {"BasicScript", "Select Case x\nCase 1, 2:\ny = 1\nCase Else:\ny = 2\nEnd Select\n"},
    {"JScript", "x = 1; // the end\n/* and more */\n"},
    {"JScript", "for (var i = 0, g; i < 1; i++) {}"},
    {"JScript", "x = 1\ny = 2"},
    {"JScript", "a += 1; i++"},
    {"JScript", "s = \"\\x41\\n\\r\""},
    {"JScript", "for (var i = 0; i < 3; i++) {}"},
    {"JScript", "for (; i < 3; ) {}"},
    {"JScript", "function f(&a, b) { return; }"},
};

TEST(SyntaxErrors, UnusualTextsCompile) {
    for (const GoodCase& C : GoodCases) {
        const auto R = Compile(C.Language, C.Source);
        // The message and position go into the failure text, since they tell which construct was
        // refused.
        EXPECT_TRUE(R.Ok) << C.Language << ": " << C.Source << " -> " << R.Msg.toStdString() << " at "
                          << R.Pos.toStdString();
        // Success must also leave both texts empty, so that a failed attempt at one rule does not
        // show up in the result once another rule has read the text.
        EXPECT_EQ(R.Msg, "");
        EXPECT_EQ(R.Pos, "");
    }
}

// The one case here in which a failure carries no message, so a caller has to look at Ok and
// cannot take an empty Msg as success. A text with just a comment and blank lines does compile, as
// GoodCases shows; it is the text without a single character that fails, and it gives no IL
// either.
TEST(SyntaxErrors, EmptyBasicTextFailsWithoutAMessage) {
    const auto R = Compile("BasicScript", "");
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, "");
    EXPECT_EQ(R.IL, "");
}

// Checks the result by fragments and not by the whole IL, so a row fails only when the part it is
// about changes.
struct ShapeCase {
    const char* Language;
    const char* Source;
    const char* Contains; // in the IL without positions; empty: see Lacks
    // A fragment that must not occur, usually the form a wrong reading would give. An empty one is
    // skipped, because each string contains the empty string and the check could then never pass.
    const char* Lacks;
};

// The rows show how the other languages are brought to common forms. The hex number 0x1F is
// written in Pascal's way as $1F, and the escape \x41 becomes the character 'A', since hex 41 is
// 65. A loop that goes on while its condition holds carries an inverse mark, whereas "Loop Until"
// is a plain repeatstmt without one. An empty first place in a JScript for still gives a compound
// statement with an empty one inside, so the condition keeps its place as the second item.
const ShapeCase ShapeCases[] = {
    // The trailing separator goes: one argument.
    {"PascalScript", "begin f(1, ) end.",
     "<callstmt><dsgn><node text=\"f\"/><expr><number text=\"1\"/></expr></dsgn></callstmt>", "<expr><expr>"},
    {"PascalScript", "var a, : Integer; begin end.", "<var><ident text=\"a\"/><type text=\"Integer\"/></var>",
     ""},
    {"PascalScript", "begin for i := 3 downto 1 do ; end.", "<downto text=\"downto\"/>", ""},
    {"PascalScript", "begin a := not b end.", "<op text=\"not\"/>", ""},
    {"C++Script", "{ do s(); while (x); }", "<inverse text=\"\"/>", ""},
    {"C++Script", "{ ; }", "<compoundstmt><empty/></compoundstmt>", ""},
    {"C++Script", "{ a += 1; i++; }", "<modificator text=\"+\"/><expr><number text=\"1\"/>", ""},
    {"C++Script", "{ i--; }", "<callstmt><dsgn><node text=\"i\"/></dsgn><modificator text=\"-\"/></callstmt>",
     ""},
    {"C++Script", "{ n = 0x1F; }", "<number text=\"$1F\"/>", ""},
    {"BasicScript", "Do\nLoop While x\n", "<inverse text=\"\"/>", ""},
    {"BasicScript", "Do\nLoop Until x\n", "<repeatstmt>", "inverse"},
    {"BasicScript", "Sub P\nx = 1\nEnd Sub\n", "<exit/></procedure>", ""},
    {"BasicScript", "Set a = b\n", "<compoundstmt><assignstmt>", "<assignstmt><assignstmt>"},
    // "rem" starts a comment only as a word of its own.
    {"BasicScript", "remove = 1\nx = 2\n", "<node text=\"remove\"/>", ""},
    {"BasicScript", "x = remainder rem why\n", "<node text=\"remainder\"/>", "why"},
    {"BasicScript", "rem a\nx = 1 rem b\ny = 2\n", "<node text=\"y\"/>", "<node text=\"b\"/>"},
    {"BasicScript", "x = 7 \\ 2 & \"a\"\n", "<op text=\"div\"/><number text=\"2\"/><op text=\"strcat\"/>",
     ""},
    {"JScript", "do x(); while (a);", "<inverse text=\"\"/>", ""},
    {"JScript", "for (; i < 3; ) {}", "<cppforstmt><compoundstmt><empty/></compoundstmt><expr>", ""},
    // The declarators of the first place are one initialisation; the condition comes after them.
    {"JScript", "for (var i = 0, g; i < 1; i++) {}",
     "<cppforstmt><compoundstmt><var><ident text=\"i\"/><init><expr><number text=\"0\"/></expr></init></var>"
     "<var><ident text=\"g\"/></var></compoundstmt><expr>",
     ""},
    {"JScript", "s = \"\\x41\";", "<string text=\"'A'\"/>", ""},
};

TEST(SyntaxErrors, ILOfTheUnusualForms) {
    for (const ShapeCase& C : ShapeCases) {
        const auto R = Compile(C.Language, C.Source);
        // An ASSERT, unlike in the other loops: without a compiled text there is no IL to search,
        // so the test ends at this row and the rows after it are not run.
        ASSERT_TRUE(R.Ok) << C.Source << " -> " << R.Msg.toStdString();
        const QString IL = Shape(R.IL);
        // The first character is zero for an empty text, so this skips rows that give no fragment
        // to look for.
        if (*C.Contains) {
            EXPECT_TRUE(IL.contains(QString::fromUtf8(C.Contains))) << C.Source << "\n" << IL.toStdString();
        }
        if (*C.Lacks) {
            // The whole IL is printed on failure, because the fragment alone does not show where
            // the unwanted form turned up.
            EXPECT_FALSE(IL.contains(QString::fromUtf8(C.Lacks))) << C.Source << "\n" << IL.toStdString();
        }
    }
}

} // namespace syntaxerrors_test
