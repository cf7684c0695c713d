// Hostile script sources: unterminated comments and strings, long flat chains of operators and units
// that are no regular files give compile errors; none compiles silently or exhausts the stack.

#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include "script/compiler/tl_iilparser.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/script/new_script.h"
#include <QtCore/QFile>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using namespace vekora;

namespace reliability_test {

using vek_test::NewScript;

// Feeds difficult sources to the compiler and checks that each ends in a defined outcome.
// NewScript loads the text, Compile returns false for a faulty one, and ErrorMsg and ErrorPos then
// tell what went wrong and where as "line:column". Units that cannot be opened as regular files
// leave Compile as an exception instead. Sound sources run beside the faulty ones, so that a check
// which refuses too much fails here as well.
TEST(ScriptReliability, UnterminatedCommentsAndStringsAreErrorsAtTheirStart) {
    struct Case {
        const char* Language;
        const char* Source;
        const char* Message;
        const char* Pos;
    } Cases[] = {
        {"JScript", "var a = 1;\n/* never closed\na = 2;", "Unterminated comment", "2:1"},
        {"C++Script", "{\n  int a = 1; /* open\n}", "Unterminated comment", "2:14"},
        {"PascalScript", "begin\n  a := 1; { open\nend.", "Unterminated comment", "2:11"},
        {"PascalScript", "begin (* open\nend.", "Unterminated comment", "1:7"},
        {"BasicScript", "dim a\na = 1\n/\\ open", "Unterminated comment", "3:1"},
        // A string without its end is no string: what the grammar expected there is missing.
        {"PascalScript", "var s: String;\nbegin\n  s := 'open\nend.", "Expression expected", "3:8"},
        {"C++Script", "{\n  string s = \"open;\n}", "Expression expected", "2:14"},
        {"JScript", "var s = \"open\\\";", "Expression expected", "1:9"},
        {"BasicScript", "dim s\ns = \"open", "Expression expected", "2:5"},
        // An error before the unterminated text stays the one reported.
        {"PascalScript", "begin\n  a := ;\nend. { open", "Expression expected", "2:8"},
    };
    for (const Case& C : Cases) {
        auto S = NewScript(QString::fromLatin1(C.Language), QString::fromUtf8(C.Source));
        EXPECT_FALSE(S->Compile()) << C.Language << ": " << C.Source;
        EXPECT_EQ(S->ErrorMsg().toStdString(), C.Message) << C.Language << ": " << C.Source;
        EXPECT_EQ(S->ErrorPos().toStdString(), C.Pos) << C.Language << ": " << C.Source;
    }
    // Closed ones still compile, comment markers inside strings included.
    const Case Sound[] = {
        {"JScript", "var a = \"/* not a comment\"; /* closed */", "", ""},
        {"PascalScript", "begin { closed } (* closed *) end.", "", ""},
        {"PascalScript", "var s: String; begin s := 'it''s { fine'; end.", "", ""},
    };
    // Message and Pos are empty in these rows because only success is checked; the error text is
    // printed if one fails.
    for (const Case& C : Sound) {
        auto S = NewScript(QString::fromLatin1(C.Language), QString::fromUtf8(C.Source));
        EXPECT_TRUE(S->Compile()) << C.Source << ": " << S->ErrorMsg().toStdString();
    }
}

TEST(ScriptReliability, LongFlatChainsAreRefusedInEveryLanguage) {
    QString Chain = QStringLiteral("1");
    // Makes 50000 operands joined by 49999 plus signs. There are no parentheses, so the depth
    // comes from the length of the chain alone.
    for (int I = 1; I < 50000; ++I) Chain += QStringLiteral("+1");
    const struct {
        const char* Language;
        QString Source;
    } Cases[] = {
        {"PascalScript",
         QStringLiteral("var a: Integer;\nbegin\n  a := ") + Chain + QStringLiteral(";\nend.")},
        {"C++Script", QStringLiteral("{\n  int a = 0;\n  a = ") + Chain + QStringLiteral(";\n}")},
        {"BasicScript", QStringLiteral("dim a\na = ") + Chain},
        {"JScript", QStringLiteral("var a = 0;\na = ") + Chain + QStringLiteral(";")},
    };
    for (const auto& C : Cases) {
        auto S = NewScript(QString::fromLatin1(C.Language), C.Source);
        EXPECT_FALSE(S->Compile()) << C.Language;
        EXPECT_EQ(S->ErrorMsg(), SNestingTooDeep) << C.Language;
    }
    // Evaluated expressions take the same road.
    auto S = NewScript(QStringLiteral("PascalScript"), QStringLiteral("begin end."));
    // The small program has to compile first, so that the failure checked below can come only from
    // the evaluated chain.
    ASSERT_TRUE(S->Compile());
    S->Evaluate(Chain);
    // Evaluate reports a refused expression through this flag, which has to be read after the
    // call.
    EXPECT_TRUE(S->EvaluteRiseError());
}

TEST(ScriptReliability, ChainsWithinTheLimitAreTypedAndComputed) {
    QString Chain = QStringLiteral("1");
    // Each step adds one net: 1000 odd steps append "-1+2" and 999 even steps append "+1". With
    // the leading 1 the value is 1 + 1000 + 999 = 2000, from 3000 operands. Mixing the signs also
    // shows that the chain is computed from left to right.
    for (int I = 1; I < 2000; ++I) Chain += I % 2 == 0 ? QStringLiteral("+1") : QStringLiteral("-1+2");
    auto S = NewScript(QStringLiteral("JScript"), QStringLiteral("var a = ") + Chain + QStringLiteral(";"));
    ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString();
    S->Execute();
    EXPECT_EQ(S->Evaluate(QStringLiteral("a")).ToInt64(), 2000);
    // A type error deep in the chain is still found where it is.
    auto Bad = NewScript(QStringLiteral("PascalScript"), QStringLiteral("var a: Integer;\nbegin\n  a := ") +
                                                             Chain + QStringLiteral(" + True;\nend."));
    // The chain itself is valid, as the run above shows, so the refusal comes from the Boolean
    // added as its last operand.
    EXPECT_FALSE(Bad->Compile());
    EXPECT_TRUE(Bad->ErrorMsg().startsWith(QStringLiteral("Incompatible types")))
        << Bad->ErrorMsg().toStdString();
}

TEST(ScriptReliability, UnitsThatAreNoRegularFilesAreRefusedAtOnce) {
    QTemporaryDir Dir;
    const QString Pipe = Dir.filePath(QStringLiteral("unit.pas"));
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A compiler that opened it plainly would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(Pipe).constData(), 0600), 0);
    // The other two fail differently: /dev/zero opens but never reaches an end, and a directory
    // has no text to read.
    for (const QString& Unit : {Pipe, QStringLiteral("/dev/zero"), Dir.path()}) {
        auto S =
            NewScript(QStringLiteral("PascalScript"), QStringLiteral("uses '%1';\nbegin end.").arg(Unit));
        // The refusal is an EFOpenError thrown out of Compile, not a false result with an error
        // message, so callers have to catch it.
        EXPECT_THROW(S->Compile(), EFOpenError) << Unit.toStdString();
    }
}

} // namespace reliability_test
