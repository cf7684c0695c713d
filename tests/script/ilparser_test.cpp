// The grammar interpreter: the IL of one program per language against its golden file, the IL form of
// nodes, tokens and report references, used units, the language directive, unusable grammars and the
// nesting limit.

#include "ilparser_support.h"
#include "rtl/SysUtils.h"
#include "script/compiler/tl_iconst.h"
#include "script/compiler/tl_ilanguages.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace ilparser_test {

using ilparser_support::CompileToIL;
using ilparser_support::Shape;

// Each test compiles a small source with TtlILParser and compares the IL, or the message, position
// and unit that the TtlILHost holds after a failure. Tests needing one compilation go through
// CompileToIL; those that look into the IL tree, or reuse a parser for several runs, drive
// TtlILParser themselves and call SelectLanguage before MakeILScript. Used units come from an
// OnGetUnit handler or, where none is set, from the folders of IncludePath. Special grammars are
// built by TestGrammar and put under their own names into the language list, which all tests of
// the process share, so a new test needs a name not yet taken.
const QString ILDataDir = QStringLiteral(VEKORA_TEST_DATA "/script/il");

// Gives an empty string when the file can't be opened, so callers must treat empty as missing. The
// file is opened without text mode, so line ends reach the comparison as they are stored.
QString ReadText(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(File.readAll());
}

// The IL after its declaration, without layout, positions included.
std::string CompactIL(const QString& Language, const QString& Source) {
    // CompileToIL makes a fresh host here, so no units or errors carry over between calls. The
    // check below is the non-fatal EXPECT form because ASSERT returns without a value, which a
    // function returning a string can't do; after a failed run the returned string is empty and
    // the caller's comparison fails as well.
    const auto R = CompileToIL(Language, Source);
    EXPECT_TRUE(R.Ok) << R.Msg.toStdString() << " at " << R.Pos.toStdString();
    static const QRegularExpression Layout(QStringLiteral("\n *"));
    QString IL = R.IL;
    IL.remove(Layout);
    IL.remove(QStringLiteral("<?xml version=\"1.0\"?>"));
    return IL.toStdString();
}

// ---------------------------------------------------------------------------------------- golden IL

struct GoldenCase {
    const char* Language;
    const char* Source; // in the IL data folder; the golden IL is Source + ".il.xml"
};

// Needs no code of its own: the fixture just gives TEST_P access to the GoldenCase through
// GetParam.
class ILGolden : public testing::TestWithParam<GoldenCase> {};

// Set VEKORA_UPDATE_GOLDEN=1 to rewrite the golden files after a deliberate change (and review them).
TEST_P(ILGolden, ProgramMatchesGoldenIL) {
    const GoldenCase& C = GetParam();
    TtlILHost Host;
    // With no OnGetUnit handler, used units are looked up in these folders in turn. The first one
    // is there to be passed over, so a lookup that gives up at a folder without the file would
    // fail here.
    Host.IncludePath = {QStringLiteral("/nonexistent-vekora-folder"), ILDataDir};
    const QString Source = ReadText(ILDataDir + u'/' + QString::fromLatin1(C.Source));
    // Catches a missing source file as well as an empty one, before the empty text could be
    // compiled and reported as a puzzling syntax error.
    ASSERT_FALSE(Source.isEmpty());
    const auto R = CompileToIL(QString::fromLatin1(C.Language), Source, &Host);
    ASSERT_TRUE(R.Ok) << R.Msg.toStdString() << " at " << R.Pos.toStdString() << " in '"
                      << R.Unit.toStdString() << "'";
    const QString GoldenFile = ILDataDir + u'/' + QString::fromLatin1(C.Source) + QStringLiteral(".il.xml");
    // The test looks at whether the variable exists and not at its value, so setting it to 0
    // rewrites the files too.
    if (qEnvironmentVariableIsSet("VEKORA_UPDATE_GOLDEN")) {
        // Out must stay local to this block: its destructor flushes and closes the file before
        // ReadText opens it for the comparison below. Declared outside, it could still hold
        // unwritten data at that point.
        QFile Out(GoldenFile);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Out.write(R.IL.toUtf8());
    }
    EXPECT_EQ(R.IL.toStdString(), ReadText(GoldenFile).toStdString());
}

// The lambda names each case by its file extension: substr(8) cuts the eight characters of
// "program.", so "program.pas" becomes "pas". Test names may hold just letters, digits and
// underscores, which rules out "C++Script". A source whose name starts differently needs another
// way to get its name, and one shorter than eight characters would make substr throw.
INSTANTIATE_TEST_SUITE_P(
    Languages, ILGolden,
    testing::Values(GoldenCase{"PascalScript", "program.pas"}, GoldenCase{"C++Script", "program.cpp"},
                    GoldenCase{"BasicScript", "program.vb"}, GoldenCase{"JScript", "program.js"}),
    [](const testing::TestParamInfo<GoldenCase>& Info) { return std::string(Info.param.Source).substr(8); });

// ------------------------------------------------------------------------------------------ IL form

TEST(ILForm, NodesCarryStartPositionsAndTokensTheirEnd) {
    // expr: pos at its first token, pos1 right after its last one; tokens: right after the token.
    EXPECT_EQ(CompactIL("PascalScript", "begin a := b + 1 end."),
              "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\">"
              "<node text=\"a\" pos=\"1:8\"/></dsgn><expr pos=\"1:12\" pos1=\"1:17\"><dsgn pos=\"1:12\">"
              "<node text=\"b\" pos=\"1:13\"/></dsgn><op text=\"+\" pos=\"1:15\"/>"
              "<number text=\"1\" pos=\"1:17\"/></expr></assignstmt></compoundstmt><types/></program>");
}

// The reference runs from column 12 to the bracket in column 20. The ">" in column 17 stands
// between double quotes and must not end it. The inner nodes all take position 1:20, while the
// surrounding expr keeps the opening bracket as pos and column 21, right after the reference, as
// pos1. The text between the brackets becomes a single-quoted string with its own quotes and ">"
// escaped for XML.
TEST(ILForm, ReportReferenceIsACallOfGetAtTheClosingBracket) {
    EXPECT_EQ(CompactIL("PascalScript", "begin x := <T.\"a>b\"> end."),
              "<program><compoundstmt pos=\"1:1\"><assignstmt pos=\"1:7\"><dsgn pos=\"1:7\">"
              "<node text=\"x\" pos=\"1:8\"/></dsgn><expr pos=\"1:12\" pos1=\"1:21\"><dsgn pos=\"1:20\">"
              "<node text=\"Get\" pos=\"1:20\"/><expr pos=\"1:20\">"
              "<string text=\"'T.&#34;a&#62;b&#34;'\" pos=\"1:20\"/></expr></dsgn></expr></assignstmt>"
              "</compoundstmt><types/></program>");
}

// Covers the whole way of a string literal: the C++ escapes are resolved, the result is put in
// single quotes, escaped for the IL and unescaped again when the tree is read. The expected value
// therefore holds a real line break and plain double quotes.
TEST(ILForm, TokenTextsAreEscapedAndReadBack) {
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("C++Script"));
    ASSERT_TRUE(Parser.MakeILScript(QStringLiteral("{ s = \"<a href=\\\"x\\\">&\\n\"; }")));
    const TtlXMLItem* Root = Parser.ILScript()->Root();
    // Path to the value: the block, its assignment, then child 1, since child 0 is the designator
    // of s. The name check below guards the path before the next child is taken.
    const TtlXMLItem* Expr = Root->Items(0)->Items(0)->Items(1);
    ASSERT_EQ(Expr->Name(), "expr");
    EXPECT_EQ(Expr->Items(0)->Prop(QStringLiteral("text")), "'<a href=\"x\">&\n'");
}

// An empty block is enough here because the types are copied from the grammar and don't depend on
// the source. They are found by counting from the end, as the number of children before them
// varies with the program.
TEST(ILForm, GrammarTypesAreTheLastChild) {
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("C++Script"));
    ASSERT_TRUE(Parser.MakeILScript(QStringLiteral("{ }")));
    const TtlXMLItem* Root = Parser.ILScript()->Root();
    const TtlXMLItem* Types = Root->Items(Root->Count() - 1);
    ASSERT_EQ(Types->Name(), "types");
    ASSERT_EQ(Types->Count(), 5);
    EXPECT_EQ(Types->Items(0)->Name(), "int");
    EXPECT_EQ(Types->Items(0)->Prop(QStringLiteral("type")), "integer");
    EXPECT_EQ(Types->Items(4)->Prop(QStringLiteral("type")), "extended");
}

TEST(ILForm, AbandonedPartialMatchesLeaveNoIL) {
    // The operator read before a failing operand is given back with its input: no dangling `op`, and
    // the next element starts at the operator (where JScript then refuses the text it cannot read).
    const auto R = CompileToIL(QStringLiteral("JScript"), QStringLiteral("a = b - -c"));
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, QStringLiteral("Statement expected"));
    // Column 7 is the first minus. Had the operator been kept, the error would stand later, at the
    // second minus in column 9.
    EXPECT_EQ(R.Pos, QStringLiteral("1:7"));
}

// Host and Parser serve both runs on purpose. The failed run must leave a root without children,
// and the good one must clear message and position and leave exactly two children, the block and
// the types.
TEST(ILForm, CompilerStateIsResetBetweenRuns) {
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("PascalScript"));
    ASSERT_FALSE(Parser.MakeILScript(QStringLiteral("begin x := end.")));
    EXPECT_EQ(Host.ErrorMsg, "Expression expected");
    EXPECT_EQ(Parser.ILScript()->Root()->Count(), 0);
    ASSERT_TRUE(Parser.MakeILScript(QStringLiteral("begin x := 1 end.")));
    EXPECT_EQ(Host.ErrorMsg, "");
    EXPECT_EQ(Host.ErrorPos, "");
    EXPECT_EQ(Parser.ILScript()->Root()->Count(), 2);
}

// ---------------------------------------------------------------------------------------- used units

struct UnitSources {
    // Unit name to source text. A name that isn't in the table yields an empty text, which the
    // parser accepts as an empty unit.
    QHash<QString, QString> Texts;
    // Names in the order the parser asked for them. The list grows over several compilations until
    // a test clears it.
    QStringList Asked;
    // The handler keeps a pointer to this object, so the object must stay in place and alive for
    // as long as the host compiles.
    void Install(TtlILHost& Host) {
        Host.OnGetUnit = [this](const QString& Name, QString& Text) {
            Asked.append(Name);
            Text = Texts.value(Name);
        };
    }
};

// Lists units by their opening tags, so a unit comes before the units nested in it. The pattern
// expects unit to be the first attribute and returns the name as escaped in the IL.
std::string UnitOrder(const QString& IL) {
    QStringList Units;
    static const QRegularExpression Unit(QStringLiteral("<uses unit=\"([^\"]*)\""));
    for (auto It = Unit.globalMatch(IL); It.hasNext();) Units.append(It.next().captured(1));
    return Units.join(u' ').toStdString();
}

TEST(UsedUnits, UnitsOfAClauseStandLastFirstAndEachOnlyOnce) {
    TtlILHost Host;
    UnitSources Units;
    // The unit a.pas names itself and c.pas, and c.pas is also named by b.pas. Across all clauses
    // that makes five mentions for three units, so both a self-reference and a shared unit are
    // covered.
    Units.Texts = {{"a.pas", "uses 'a.pas', 'c.pas'; begin end."},
                   {"b.pas", "uses 'c.pas'; var InB: Integer; begin end."},
                   {"c.pas", "var InC: Integer; begin end."}};
    Units.Install(Host);
    auto R = CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'a.pas', 'b.pas'; begin end."),
                         &Host);
    ASSERT_TRUE(R.Ok) << R.Msg.toStdString();
    // b (which pulls in c) first, then a, which finds c and itself included already.
    EXPECT_EQ(UnitOrder(R.IL), "b.pas c.pas a.pas");
    // Three questions for five mentions: a unit already included is not even asked for again,
    // which also ends the self-reference of a.pas.
    EXPECT_EQ(Units.Asked.join(u' ').toStdString(), "b.pas c.pas a.pas");
    const QString IL = Shape(R.IL);
    EXPECT_TRUE(IL.contains(QStringLiteral("<uses unit=\"b.pas\"><program><uses unit=\"c.pas\"><program><var>"
                                           "<ident text=\"InC\"/><type text=\"Integer\"/></var>")));
    EXPECT_TRUE(IL.contains(QStringLiteral("</uses><uses unit=\"a.pas\"><program><compoundstmt/>"
                                           "<types/></program></uses><compoundstmt/><types/></program>")))
        << IL.toStdString();

    // The earlier names must go, or they would mix with the new ones. That c.pas is asked for
    // again with the same host shows that the record of included units lasts for one compilation.
    Units.Asked.clear();
    R = CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'c.pas', 'c.pas'; begin end."),
                    &Host);
    ASSERT_TRUE(R.Ok);
    EXPECT_EQ(UnitOrder(R.IL), "c.pas");
    EXPECT_EQ(Units.Asked.join(u' ').toStdString(), "c.pas");
}

// The error lies two levels down, in the unit used by a unit. Position 2:8 is the "end" on the
// second line of b.pas, counted within that text and not within the main program or a.pas.
TEST(UsedUnits, UnitErrorIsReportedWithItsPositionAndUnit) {
    TtlILHost Host;
    UnitSources Units;
    Units.Texts = {{"a.pas", "uses 'b.pas';\nbegin end."}, {"b.pas", "begin\n  x := end."}};
    Units.Install(Host);
    auto R = CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("uses 'a.pas'; begin end."), &Host);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, "Expression expected");
    EXPECT_EQ(R.Pos, "2:8");
    EXPECT_EQ(R.Unit, "b.pas");
    // A later compilation with the same host starts with no error unit.
    R = CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("begin end."), &Host);
    EXPECT_TRUE(R.Ok);
    EXPECT_EQ(R.Unit, "");
}

// The table is empty, so the handler returns no text for none.js. That counts as success: the uses
// element stays, without a program inside, and the statement after the import is compiled as
// usual.
TEST(UsedUnits, EmptyUnitLeavesAnEmptyWrapper) {
    TtlILHost Host;
    UnitSources Units;
    Units.Install(Host);
    const auto R = CompileToIL(QStringLiteral("JScript"), QStringLiteral("import \"none.js\"\nx = 1"), &Host);
    ASSERT_TRUE(R.Ok);
    EXPECT_TRUE(Shape(R.IL).startsWith(QStringLiteral("<?xml version=\"1.0\"?><program><compoundstmt>"
                                                      "<uses unit=\"none.js\"/><assignstmt>")));
}

// The name holds a quote, an ampersand and angle brackets. The handler must get it as written in
// the source, and reading the attribute back must give the same characters, so escaping is
// confined to the IL text.
TEST(UsedUnits, UnitNamesAreEscapedInTheIL) {
    TtlILHost Host;
    UnitSources Units;
    Units.Texts = {{"a\"&<b>.pas", "begin end."}};
    Units.Install(Host);
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("PascalScript"));
    ASSERT_TRUE(Parser.MakeILScript(QStringLiteral("uses 'a\"&<b>.pas'; begin end.")));
    EXPECT_EQ(Units.Asked, QStringList{"a\"&<b>.pas"});
    const TtlXMLItem* Uses = Parser.ILScript()->Root()->Items(0);
    EXPECT_EQ(Uses->Name(), "uses");
    EXPECT_EQ(Uses->Prop(QStringLiteral("unit")), "a\"&<b>.pas");
}

TEST(UsedUnits, FilesAreSearchedAlongTheIncludePath) {
    QTemporaryDir First, Second;
    ASSERT_TRUE(First.isValid() && Second.isValid());
    QFile Unit(Second.path() + QStringLiteral("/u.vb"));
    ASSERT_TRUE(Unit.open(QIODevice::WriteOnly));
    Unit.write("Dim FromFile"); // the last line needs no line end: a file is read as lines
    // Closing writes the buffered text to disk; without it the compilation below could read an
    // empty file.
    Unit.close();
    TtlILHost Host;
    // The first folder lacks the file, so the search has to go on to the second. One path is given
    // without a closing slash and the other with one, as both forms must work.
    Host.IncludePath = {First.path(), Second.path() + u'/'};
    auto R = CompileToIL(QStringLiteral("BasicScript"), QStringLiteral("Imports \"u.vb\"\n"), &Host);
    ASSERT_TRUE(R.Ok) << R.Msg.toStdString();
    EXPECT_TRUE(R.IL.contains(QStringLiteral("<ident text=\"FromFile\"")));

    // Now no folder holds the unit. This surfaces as an exception out of MakeILScript and not as a
    // false result with an error message, so callers have to handle both ways of failing.
    Host.IncludePath = {First.path()};
    EXPECT_THROW(CompileToIL(QStringLiteral("BasicScript"), QStringLiteral("Imports \"u.vb\"\n"), &Host),
                 EFOpenError);
}

TEST(UsedUnits, LongChainOfUnitsStopsAtTheNestingLimit) {
    TtlILHost Host;
    // Unit 1 imports unit 2, unit 2 imports unit 3 and so on. No name comes twice, so the check
    // for included units can't end the chain and the nesting limit has to.
    Host.OnGetUnit = [](const QString& Name, QString& Text) {
        Text = QStringLiteral("import \"%1\"\n").arg(Name.toInt() + 1);
    };
    const auto R = CompileToIL(QStringLiteral("JScript"), QStringLiteral("import \"1\""), &Host);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, SNestingTooDeep);
    // The error must be placed in some unit of the chain. Which one depends on the limit, so just
    // the presence of a name is checked.
    EXPECT_FALSE(R.Unit.isEmpty());
}

// ------------------------------------------------------------------------------------ language directive

TEST(LanguageDirective, FirstLineSelectsTheLanguage) {
    // The directive allows a blank after "#", any case, several blanks before the name, and a
    // trailing blank and carriage return after it. BasicScript has to win over the PascalScript
    // passed as the language.
    const auto R =
        CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("# Language  BasicScript \r\nx = 1\r\n"));
    ASSERT_TRUE(R.Ok) << R.Msg.toStdString();
    EXPECT_TRUE(R.IL.contains(QStringLiteral("<assignstmt pos=\"2:1\">")));

    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("PascalScript"));
    try {
        // An unknown language in the directive raises, with the same message as tlGetLanguage,
        // instead of returning false.
        Parser.MakeILScript(QStringLiteral("#language Klingon\nbegin end."));
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Language 'Klingon' not found");
    }
}

TEST(LanguageDirective, NothingOfThePreviousGrammarStays) {
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("C++Script"));
    // Keywords compared without regard to case again.
    EXPECT_TRUE(Parser.MakeILScript(QStringLiteral("#language PascalScript\nBEGIN x := 1 END.")))
        << Host.ErrorMsg.toStdString();
    EXPECT_FALSE(Parser.Parser()->CaseSensitive());

    // The same parser goes on from BasicScript, where variables need no declaration, to a source
    // whose directive asks for PascalScript.
    Parser.SelectLanguage(QStringLiteral("BasicScript"));
    EXPECT_FALSE(Parser.NeedDeclareVars());
    // "rem" starts no comment and declarations are required again.
    ASSERT_TRUE(
        Parser.MakeILScript(QStringLiteral("#language PascalScript\nbegin remove := 1; rem := 2 end.")))
        << Host.ErrorMsg.toStdString();
    EXPECT_TRUE(Parser.NeedDeclareVars());
    EXPECT_TRUE(Parser.ILText().contains(QStringLiteral("<node text=\"remove\"")));
    EXPECT_TRUE(Parser.ILText().contains(QStringLiteral("<node text=\"rem\"")));
}

TEST(LanguageDirective, OtherFirstLinesAreSource) {
    // C++Script's include line and a word that only begins with "language" are no directives.
    TtlILHost Host;
    // The included unit gets an empty text, so the include line needs no file on disk.
    Host.OnGetUnit = [](const QString&, QString& Text) { Text.clear(); };
    EXPECT_TRUE(CompileToIL(QStringLiteral("C++Script"), QStringLiteral("#include \"x\"\n{ }"), &Host).Ok);
    // Since "#languages" is taken as source, PascalScript stays selected and complains about a
    // text that doesn't start a program.
    const auto R = CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("#languages BasicScript\n"));
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, "'BEGIN' expected");
}

// ---------------------------------------------------------------------------------- unusable grammars

QString TestGrammar(const QString& Rules, const QString& Errors = QString()) {
    // Builds the smallest grammar around the given rules. Errors fills the table that err
    // attributes refer to; left out, the table is empty. Rules must contain a program element, or
    // compiling raises.
    return QStringLiteral("<?xml version=\"1.0\"?><language text=\"t\"><parser><keywords/><errors>") +
           Errors + QStringLiteral("</errors></parser><types/><empty/>") + Rules +
           QStringLiteral("</language>");
}

TEST(Grammars, MissingRuleRaisesWhenReached) {
    // The missing rule stands behind a "!" within an optional part. For "x" the part is given up
    // at the "!", and as the grammar names no endoftext error, the unread "x" is no failure. For
    // "!" the interpreter goes on to the missing rule and raises.
    tlRegisterLanguage(
        QStringLiteral("@ilparser-missing"),
        TestGrammar(QStringLiteral("<program><optional><char text=\"!\"/><nosuchrule/></optional>"
                                   "</program>")));
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("@ilparser-missing"));
    // Not reached: compiles.
    EXPECT_TRUE(Parser.MakeILScript(QStringLiteral("x")));
    try {
        Parser.MakeILScript(QStringLiteral("!"));
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), SInvalidLanguage);
    }

    // Without a program rule the language can still be selected; the exception comes when a source
    // is compiled.
    tlRegisterLanguage(QStringLiteral("@ilparser-noprogram"), TestGrammar(QString()));
    Parser.SelectLanguage(QStringLiteral("@ilparser-noprogram"));
    EXPECT_THROW(Parser.MakeILScript(QStringLiteral("x")), Exception);
}

// "a b" contains a blank and can't be an XML element name. It is refused on selecting the
// language, before any source could produce broken IL from it.
TEST(Grammars, ElementNamesThatMakeNoTagAreRefused) {
    tlRegisterLanguage(QStringLiteral("@ilparser-badname"),
                       TestGrammar(QStringLiteral("<program><char add=\"a b\"/></program>")));
    TtlILHost Host;
    TtlILParser Parser(&Host);
    EXPECT_THROW(Parser.SelectLanguage(QStringLiteral("@ilparser-badname")), Exception);
}

TEST(Grammars, ErrorMissingFromTheTableRecordsNothing) {
    tlRegisterLanguage(
        QStringLiteral("@ilparser-errs"),
        TestGrammar(QStringLiteral("<program><optional><char text=\"x\" err=\"err99\"/></optional>"
                                   "<char text=\".\" err=\"err1\"/></program>"),
                    QStringLiteral("<err1 text=\"dot expected\"/>")));
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("@ilparser-errs"));
    // At the "." the optional "x" fails with err99, which the table lacks. Nothing may be recorded
    // for it, so the position stays empty after the successful run.
    EXPECT_TRUE(Parser.MakeILScript(QStringLiteral(" .")));
    EXPECT_EQ(Host.ErrorPos, "");
    EXPECT_FALSE(Parser.MakeILScript(QStringLiteral("\n ;")));
    EXPECT_EQ(Host.ErrorMsg, "dot expected");
    EXPECT_EQ(Host.ErrorPos, "2:2");
}

TEST(Grammars, EndOfTextNamesTheErrorForTextAfterTheProgram) {
    const QString Settings = QStringLiteral("<endoftext text=\"err1\"/>");
    QString Grammar =
        TestGrammar(QStringLiteral("<program><optionalloop><char text=\"!\"/></optionalloop></program>"),
                    QStringLiteral("<err1 text=\"! or nothing\"/>"));
    Grammar.replace(QStringLiteral("<parser>"), QStringLiteral("<parser>") + Settings);
    tlRegisterLanguage(QStringLiteral("@ilparser-end"), Grammar);
    TtlILHost Host;
    TtlILParser Parser(&Host);
    Parser.SelectLanguage(QStringLiteral("@ilparser-end"));
    // Blanks, line ends and comments after the last element don't count as text left over.
    EXPECT_TRUE(Parser.MakeILScript(QStringLiteral("! ! { a comment }\n")));
    EXPECT_FALSE(Parser.MakeILScript(QStringLiteral("!\n ! ;!")));
    EXPECT_EQ(Host.ErrorMsg, "! or nothing");
    EXPECT_EQ(Host.ErrorPos, "2:4");
    // Naming an error the table lacks makes the grammar unusable.
    Grammar.replace(Settings, QStringLiteral("<endoftext text=\"err7\"/>"));
    // A second name is used because the changed grammar would otherwise replace the one the parser
    // has just worked with.
    tlRegisterLanguage(QStringLiteral("@ilparser-end7"), Grammar);
    EXPECT_THROW(Parser.SelectLanguage(QStringLiteral("@ilparser-end7")), Exception);
}

// ------------------------------------------------------------------------------------------ nesting

TEST(Nesting, DeepNestingIsACompileErrorNotACrash) {
    struct Case {
        const char* Language;
        QString Source;
    };
    // Far more levels than the interpreter admits. The cases reach the depth by different routes:
    // brackets, blocks, prefix operators, nested statements and calls. Each has to end in an error
    // before the recursion uses up the stack.
    const int Deep = 20000;
    const Case Cases[] = {
        {"PascalScript", "begin x := " + QString(Deep, u'(') + '1' + QString(Deep, u')') + " end."},
        {"PascalScript", QStringLiteral("begin ").repeated(Deep) + QStringLiteral("end;").repeated(Deep)},
        {"PascalScript", "begin x := " + QStringLiteral("not ").repeated(Deep) + "1 end."},
        {"C++Script", "{" + QStringLiteral("if (a) ").repeated(Deep) + "b = 1; }"},
        {"BasicScript",
         QStringLiteral("If a Then\n").repeated(Deep) + QStringLiteral("End If\n").repeated(Deep)},
        {"JScript", "x = " + QStringLiteral("f(").repeated(Deep) + QString(Deep, u')')},
    };
    for (const Case& C : Cases) {
        const auto R = CompileToIL(QString::fromLatin1(C.Language), C.Source);
        EXPECT_FALSE(R.Ok) << C.Language;
        EXPECT_EQ(R.Msg, SNestingTooDeep) << C.Language;
        // The sources stand on one line except the BasicScript one, whose error may therefore lie
        // on any line. The std::string makes this a comparison of contents, not of pointers.
        EXPECT_TRUE(R.Pos.startsWith(QStringLiteral("1:")) || C.Language == std::string("BasicScript"))
            << R.Pos.toStdString();
    }
}

// The counterpart to the test above: a limit lowered so far that 100 brackets or blocks no longer
// compile would break real programs.
TEST(Nesting, UsualNestingCompiles) {
    const int Depth = 100;
    EXPECT_TRUE(CompileToIL(QStringLiteral("PascalScript"),
                            "begin x := " + QString(Depth, u'(') + '1' + QString(Depth, u')') + " end.")
                    .Ok);
    EXPECT_TRUE(CompileToIL(QStringLiteral("PascalScript"), QStringLiteral("begin ").repeated(Depth) +
                                                                QStringLiteral("end ").repeated(Depth) + '.')
                    .Ok);
}

// The program rule calls itself before it reads a character, so the input never moves on and the
// depth limit is the one thing that ends it. Hence the position is still 1:1.
TEST(Nesting, LeftRecursiveGrammarStops) {
    tlRegisterLanguage(QStringLiteral("@ilparser-leftrec"),
                       TestGrammar(QStringLiteral("<program><program/><char text=\"x\"/></program>")));
    const auto R = CompileToIL(QStringLiteral("@ilparser-leftrec"), QStringLiteral("x"));
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, SNestingTooDeep);
    EXPECT_EQ(R.Pos, "1:1");
}

TEST(Nesting, ILDeeperThanItsReaderAllowsIsTheSameError) {
    // Two IL levels every three steps: the IL nests deeper than the XML reader accepts long before the
    // interpreter reaches its own limit.
    tlRegisterLanguage(QStringLiteral("@ilparser-deepil"),
                       TestGrammar(QStringLiteral("<program><r/></program><r node=\"n\"><optional>"
                                                  "<char text=\"(\"/><r node=\"m\"/><char text=\")\"/>"
                                                  "</optional></r>")));
    // Each bracket costs three interpreter steps and adds two IL levels. With a MaxDepth of 1000,
    // for instance, 600 brackets would give about 1200 levels, too many for the reader, in about
    // 1800 steps.
    const int Depth = TtlXMLReader::MaxDepth * 6 / 10;
    // Keeps the test meaningful when either limit changes: if the interpreter's own limit were
    // reached first, the same message would appear and the reader's limit would go untested.
    static_assert(TtlXMLReader::MaxDepth * 6 / 10 * 3 < TtlILParser::MaxRuleDepth);
    const auto R =
        CompileToIL(QStringLiteral("@ilparser-deepil"), QString(Depth, u'(') + QString(Depth, u')'));
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Msg, SNestingTooDeep);
}

} // namespace ilparser_test
