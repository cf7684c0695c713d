// `vekora script`: the same program written in each language gives the same values; compile errors,
// run-time errors and bad expressions give their positions and exit codes.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace scriptcli_test {

using CliResult = vek_test::TVekoraRun;
using vek_test::RunVekora;

const QString ProgramsDir = QStringLiteral(VEKORA_TEST_DATA "/script/programs");

class ScriptCliPrograms : public testing::TestWithParam<const char*> {};

// Recursion, every loop kind, case/switch/select, try/except reading ExceptionMessage, arrays, string
// indexing, default parameters (not in JScript) and a used unit.
TEST_P(ScriptCliPrograms, SameResultsInEveryLanguage) {
    QStringList Args{QStringLiteral("script"),
                     ProgramsDir + QStringLiteral("/features.") + QString::fromLatin1(GetParam())};
    for (const char* Name :
         {"fact", "total", "down", "w", "r", "kind", "msg", "sq", "ch", "dp", "tr", "1 + 2"})
        Args << QStringLiteral("--eval") << QString::fromLatin1(Name);
    const CliResult R = RunVekora(Args);
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out.toStdString(), "3628800\n55\n27\n7\n10\none,few,many\nboom\n30\neo\n18\n121\n3\n");
    EXPECT_TRUE(R.Err.isEmpty()) << R.Err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ScriptCliPrograms, testing::Values("pas", "cpp", "vb", "js"));

class ScriptCliTest : public testing::Test {
protected:
    QString Write(const QString& Name, const QByteArray& Text) {
        const QString Path = Dir.filePath(Name);
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Text);
        return Path;
    }
    QTemporaryDir Dir;
};

TEST_F(ScriptCliTest, CompileErrorPrintsFileLineColumnAndExitsOne) {
    const QString File = Write("bad.pas", "var s: String;\nbegin\n  for s := 1 to 2 do ;\nend.\n");
    const CliResult R = RunVekora({"script", File});
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Err, "vekora script: " + File +
                         QStringLiteral(":3:8: For loop variable must be numeric variable\n"));
    EXPECT_TRUE(R.Out.isEmpty());
}

// Programs that once compiled to nothing and ran silently: text no statement begins with (a comment
// word in capitals among it) is refused where it stands.
TEST_F(ScriptCliTest, ProgramsThatOnceCompiledToNothing) {
    struct Case {
        const char* Name;
        const char* Text;
        int Code;
        const char* Out;
        const char* Err; // after the file name
    };
    const Case Cases[] = {
        {"rem.vb", "rem the answer\nx = 6 * 7\n", 0, "42\n", ""},
        {"caps.vb", "REM the answer\nx = 6 * 7\n", 1, "", ":1:1: Statement expected\n"},
        {"paren.js", "(function () { x = 42; })();\n", 1, "", ":1:1: Statement expected\n"},
        {"later.js", "x = 42;\n(x);\n", 1, "", ":2:1: Statement expected\n"},
        {"endif.vb", "x = 42\nEndIf\n", 1, "", ":2:1: Statement expected\n"},
    };
    for (const Case& C : Cases) {
        const QString File = Write(QString::fromLatin1(C.Name), C.Text);
        const CliResult R = RunVekora({"script", File, "--eval", "x"});
        EXPECT_EQ(R.Code, C.Code) << C.Name << ": " << R.Err.toStdString();
        EXPECT_EQ(R.Out.toStdString(), C.Out) << C.Name;
        EXPECT_EQ(R.Err, *C.Err ? "vekora script: " + File + QString::fromLatin1(C.Err) : QString())
            << C.Name;
    }
}

TEST_F(ScriptCliTest, RunTimeErrorPrintsTheFailingStatementAndExitsTwo) {
    const QString File = Write("fail.js", "var a = 1;\na = StrToInt(\"x1\");\n");
    const CliResult R = RunVekora({"script", File, "--eval", "a"});
    EXPECT_EQ(R.Code, 2);
    EXPECT_TRUE(R.Err.startsWith("vekora script: " + File + QStringLiteral(":2:1: "))) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.isEmpty());
}

TEST_F(ScriptCliTest, EvalThatDoesNotCompileExitsOneAfterTheEarlierValues) {
    const QString File = Write("ok.vb", "Dim n As Integer\nn = 4\n");
    const CliResult R = RunVekora({"script", File, "--eval", "n * 2", "--eval", "(n + 1"});
    EXPECT_EQ(R.Code, 1);
    EXPECT_EQ(R.Out, QStringLiteral("8\n"));
    EXPECT_TRUE(R.Err.startsWith(QStringLiteral("vekora script: --eval (n + 1: "))) << R.Err.toStdString();
}

TEST_F(ScriptCliTest, LanguageDirectiveOverridesExtensionAndOption) {
    // Written in BasicScript although the name and the option say otherwise.
    const QString File = Write("mixed.pas", "#language BasicScript\nDim n\nn = \"b\" & \"c\"\n");
    const CliResult R = RunVekora({"script", File, "--lang", "JScript", "--eval", "n & \"d\""});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out, QStringLiteral("bcd\n"));
}

TEST_F(ScriptCliTest, LanguageOptionServesUnknownExtensions) {
    const QString File = Write("prog.txt", "int k = 6;\n{ k *= 7; }\n");
    EXPECT_EQ(RunVekora({"script", File, "--lang", "C++Script", "--eval", "k"}).Out, QStringLiteral("42\n"));
    const CliResult NoLanguage = RunVekora({"script", File});
    EXPECT_EQ(NoLanguage.Code, 1);
    EXPECT_FALSE(NoLanguage.Err.isEmpty());
}

// A language no one registered: the four that are, named; --lang is a usage error, a directive the file's.
TEST_F(ScriptCliTest, AnUnknownLanguageNamesTheFourThereAre) {
    const QString Names = QStringLiteral("PascalScript, C++Script, BasicScript, JScript");
    const CliResult Option = RunVekora({"script", Write("a.pas", "begin end."), "--lang", "foo"});
    EXPECT_EQ(Option.Code, 2);
    EXPECT_TRUE(Option.Err.contains("--lang foo: no such language; the languages are " + Names))
        << Option.Err.toStdString();
    const CliResult Directive = RunVekora({"script", Write("b.pas", "#language Cobol\nbegin end.")});
    EXPECT_EQ(Directive.Code, 1);
    EXPECT_TRUE(Directive.Err.contains("no language is named 'Cobol'; the languages are " + Names))
        << Directive.Err.toStdString();
    // Case does not matter.
    const CliResult Lower =
        RunVekora({"script", Write("c.txt", "var n = 2 * 3;"), "--lang", "jscript", "--eval", "n"});
    EXPECT_EQ(Lower.Code, 0) << Lower.Err.toStdString();
    EXPECT_EQ(Lower.Out, QStringLiteral("6\n"));
}

TEST_F(ScriptCliTest, UsageErrors) {
    EXPECT_EQ(RunVekora({"script", "--bogus"}).Code, 2);
    EXPECT_EQ(RunVekora({"script"}).Code, 2);
    EXPECT_EQ(RunVekora({"script", Write("a.pas", "begin end."), "--eval"}).Code, 2);
    EXPECT_EQ(RunVekora({"--bogus"}).Code, 2);
    const CliResult Missing = RunVekora({"script", Dir.filePath("missing.pas")});
    EXPECT_EQ(Missing.Code, 1);
    const CliResult Help = RunVekora({"--help"});
    EXPECT_EQ(Help.Code, 0);
    EXPECT_TRUE(Help.Out.contains(QStringLiteral("script"))) << Help.Out.toStdString();
}

// A script that asks for memory without end (a text doubled, a list grown in a loop) ends with a run-time
// error, as the same script in a report does, not with an uncaught exception. The program runs under an
// address-space limit, which the sanitizers' shadow memory cannot work in (gcc tells of AddressSanitizer
// by a macro, clang through __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define VEK_SCRIPTCLI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEK_SCRIPTCLI_ASAN 1
#endif
#endif
TEST(ScriptCliMemory, UnboundedAllocationIsARunTimeError) {
#if defined(VEK_SCRIPTCLI_ASAN)
    GTEST_SKIP() << "an address-space limit leaves no room for the sanitizer's shadow memory";
#else
    const QDir Scripts(QStringLiteral(VEKORA_TEST_DATA "/script/alloc"));
    const QStringList Files = Scripts.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(Files.size(), 8);
    for (const QString& Name : Files) {
        QProcess P;
        P.setChildProcessModifier([] {
            const rlimit Limit{rlim_t(384) << 20, rlim_t(384) << 20};
            ::setrlimit(RLIMIT_AS, &Limit);
        });
        P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"),
                {QStringLiteral("script"), Scripts.filePath(Name)});
        ASSERT_TRUE(P.waitForFinished(120000)) << Name.toStdString();
        const QString Err = QString::fromUtf8(P.readAllStandardError());
        EXPECT_EQ(P.exitStatus(), QProcess::NormalExit) << Name.toStdString() << ": " << Err.toStdString();
        EXPECT_EQ(P.exitCode(), 2) << Name.toStdString() << ": " << Err.toStdString();
        EXPECT_TRUE(Err.startsWith("vekora script: " + Scripts.filePath(Name) + u':')) << Err.toStdString();
        EXPECT_TRUE(Err.contains(QLatin1String("Out of memory"))) << Err.toStdString();
    }
#endif
}
} // namespace scriptcli_test
