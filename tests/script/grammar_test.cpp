// The four built-in grammar documents: structure, counts, settings, and every rule against its compact
// notation.

#include "script/compiler/tl_ilanguages.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace vekora;

namespace grammar_test {

using Pairs = std::vector<std::pair<const char*, const char*>>;

// Checks the built-in grammars in two ways: against a table of expected facts, and by printing the
// parsed rules back into a compact notation. tlGetLanguage supplies the text, LoadGrammar parses
// it, and the tests walk the tree, whose root holds the parser section, the types section and then
// the rules from index 2 on. Notation and Join call each other to print a rule, while
// CheckReferences walks the same tree to see that rule and error names resolve. The printed rules
// are compared with the comments in the resource file and with samples fixed in the test.
struct GrammarFacts {
    const char* Language;
    const char* Resource;
    int Keywords;
    const char* KeywordNames; // in document order, blank-separated
    int Rules;
    int Errors;
    Pairs Settings; // in document order
    Pairs Aliases;
};

// The strings and counts here are compared exactly and in order, so a keyword, setting, alias,
// error or rule added to a grammar, or merely moved in the case of the first three, needs the same
// change here.
const GrammarFacts Grammars[] = {
    {"PascalScript",
     ":/vekscript/grammars/pascal.xml",
     40,
     "and array begin break case const continue div do downto else end except exit finally for "
     "function goto if in is label mod not of or procedure program repeat shl shr then to try "
     "until uses var while with xor",
     48,
     20,
     {{"commentline1", "//"},
      {"commentblock1", "{,}"},
      {"commentblock2", "(*,*)"},
      {"stringquotes", "'"},
      {"hexsequence", "$"}},
     {}},
    {"C++Script",
     ":/vekscript/grammars/cpp.xml",
     19,
     "break case continue define default delete do else except finally for in is if new return "
     "switch try while",
     47,
     18,
     {{"commentline1", "//"},
      {"commentblock1", "/*,*/"},
      {"commentblock2", "/*,*/"},
      {"stringquotes", "\""},
      {"hexsequence", "0x"},
      {"specstrchar", "1"},
      {"casesensitive", "1"}},
     {{"int", "integer"},
      {"long", "integer"},
      {"void", "integer"},
      {"bool", "boolean"},
      {"float", "extended"}}},
    {"BasicScript",
     ":/vekscript/grammars/basic.xml",
     40,
     "addressof and as byref byval case catch delete dim do else elseif end endif exit finally "
     "for function if imports is loop mod new next not or rem return select set step sub then "
     "to try wend while with xor",
     47,
     29,
     {{"commentline1", "'"},
      {"commentline2", "rem"},
      {"commentblock1", "/\\,/\\"},
      {"commentblock2", "/\\,/\\"},
      {"stringquotes", "\""},
      {"hexsequence", "0x"},
      {"declarevars", "0"},
      {"skipeol", "0"},
      {"skipchar", "_"},
      {"endoftext", "err29"}},
     {{"decimal", "extended"}}},
    {"JScript",
     ":/vekscript/grammars/jscript.xml",
     22,
     "break case continue default delete do else except finally for function import in is if "
     "new return switch try var while with",
     42,
     17,
     {{"commentline1", "//"},
      {"commentblock1", "/*,*/"},
      {"commentblock2", "/*,*/"},
      {"stringquotes", "\""},
      {"hexsequence", "0x"},
      {"specstrchar", "1"},
      {"declarevars", "0"},
      {"endoftext", "err3"}},
     {}},
};

// The element names that stand for built-in kinds of rule parts. A child whose name is not in this
// set is taken as a reference to a rule, so a new kind must be added here or CheckReferences
// reports it as a missing rule.
const QSet<QString> Kinds = {
    QStringLiteral("char"),         QStringLiteral("keyword"),
    QStringLiteral("ident"),        QStringLiteral("number"),
    QStringLiteral("string"),       QStringLiteral("vkstring"),
    QStringLiteral("eol"),          QStringLiteral("sequence"),
    QStringLiteral("switch"),       QStringLiteral("optionalswitch"),
    QStringLiteral("optional"),     QStringLiteral("loop"),
    QStringLiteral("optionalloop"),
};

// The attributes of an item in the order they are written.
std::vector<std::pair<QString, QString>> Attributes(const TtlXMLItem* Item) {
    // The pattern runs on the raw attribute text and the value is decoded afterwards. A quote
    // inside a value is therefore still written as a reference: text="&#34;" is matched whole and
    // then becomes a single quote character. Decoding first would end the value too early.
    static const QRegularExpression Attribute(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    std::vector<std::pair<QString, QString>> Result;
    for (const auto& Match : Attribute.globalMatch(Item->Text()))
        Result.emplace_back(Match.captured(1), XMLToStr(Match.captured(2)));
    return Result;
}

// Declared ahead because Join prints children through Notation, and Notation prints its groups
// through Join.
QString Notation(const TtlXMLItem* Element);

// An item without children gives an empty text, so an empty group prints as its brackets alone.
QString Join(const TtlXMLItem* Item, const QString& Separator) {
    QStringList Parts;
    for (int I = 0; I < Item->Count(); ++I) Parts << Notation(Item->Items(I));
    return Parts.join(Separator);
}

// Prints a rule element in the compact notation the grammar files carry as comments.
QString Notation(const TtlXMLItem* Element) {
    // The kind decides the part in front, including the brackets of a group; the remaining
    // attributes are added behind it as suffixes. A name that is none of the kinds handled here,
    // such as a rule reference, prints as itself.
    const QString Kind = Element->Name();
    const QString Text = Element->Prop(QStringLiteral("text"));
    QString Result;
    if (Kind == u"char")
        Result = u'\'' + Text + u'\'';
    else if (Kind == u"keyword")
        Result = Text.isEmpty() ? Kind : Text;
    else if (Kind == u"sequence")
        Result = u'(' + Join(Element, QStringLiteral(" ")) + u')';
    else if (Kind == u"switch")
        Result = u'{' + Join(Element, QStringLiteral(" | ")) + u'}';
    else if (Kind == u"optionalswitch")
        Result = u'{' + Join(Element, QStringLiteral(" | ")) + QStringLiteral("}?");
    else if (Kind == u"optional")
        Result = u'[' + Join(Element, QStringLiteral(" ")) + u']';
    else if (Kind == u"loop" || Kind == u"optionalloop") {
        // Both loops share the brackets and differ in the mark behind them: ")*" for a loop, ")*?"
        // for an optional one.
        Result = u'(' + Join(Element, QStringLiteral(" ")) +
                 (Kind == u"loop" ? QStringLiteral(")*") : QStringLiteral(")*?"));
        // The text of a loop goes behind the mark in quotes, as in (string+file!1)*','. A loop
        // without text gets nothing here.
        if (!Text.isEmpty()) Result += u'\'' + Text + u'\'';
    } else
        Result = Kind;
    // Suffixes follow the order in which the attributes are written, so swapping two attributes in
    // a grammar changes the notation. For example skip="0" add="op" addtext=">=" on the character
    // '=' prints as '='~0+op/>=.
    for (const auto& [Name, Value] : Attributes(Element)) {
        // The text has already been printed in front, or as the text of a loop.
        if (Name == u"text") continue;
        // Drops the three letters "err" and keeps the number, so err="err20" prints as !20.
        if (Name == u"err")
            Result += u'!' + Value.mid(3);
        else if (Name == u"node")
            Result += u':' + Value;
        else if (Name == u"add")
            Result += u'+' + Value;
        else if (Name == u"addtext")
            Result += u'/' + Value;
        else if (Name == u"skip")
            Result += u'~' + Value;
        else if (Name == u"term")
            Result += u'^';
        else if (Name == u"opt")
            Result += u'%';
        else
            Result += QStringLiteral("<unknown attribute %1>").arg(Name);
    }
    // An attribute not known above leaves its name in the result, so the comparison with the
    // expected notation fails and shows which one it was.
    return Result;
}

// Of a rule's own attributes just node is printed; the others are left out and so go unchecked by
// the comparisons. A rule without children ends at the equals sign with no blank behind it, so a
// bare rule named empty prints as "empty =".
QString RuleNotation(const TtlXMLItem* Rule) {
    QString Result = Rule->Name();
    if (Rule->PropExists(QStringLiteral("node"))) Result += u':' + Rule->Prop(QStringLiteral("node"));
    Result += QStringLiteral(" =");
    if (Rule->Count() > 0) Result += u' ' + Join(Rule, QStringLiteral(" "));
    return Result;
}

void LoadGrammar(TtlXMLDocument& Doc, const char* Language) {
    Doc.LoadFromString(tlGetLanguage(QString::fromLatin1(Language)));
}

// Goes down through nested groups and passes the name of the outermost rule along, so a failure
// deep inside still says which rule to look at. The checks are EXPECTs, so one bad name does not
// hide the next.
void CheckReferences(const TtlXMLItem* Element, const TtlXMLItem* Root, const TtlXMLItem* Errors,
                     const QString& Rule) {
    for (int I = 0; I < Element->Count(); ++I) {
        const TtlXMLItem* Child = Element->Items(I);
        if (!Kinds.contains(Child->Name())) {
            EXPECT_GE(Root->Find(Child->Name()), 2)
                << "rule " << Rule.toStdString() << " names the missing rule " << Child->Name().toStdString();
        }
        // Error names are looked up among the children of the errors section, where index 0 is
        // already a valid hit, unlike rule names, which must be found at 2 or later because the
        // root's first two children are sections.
        if (Child->PropExists(QStringLiteral("err"))) {
            EXPECT_GE(Errors->Find(Child->Prop(QStringLiteral("err"))), 0) << Rule.toStdString();
        }
        CheckReferences(Child, Root, Errors, Rule);
    }
}

TEST(ScriptGrammars, DocumentStructureAndCounts) {
    for (const GrammarFacts& G : Grammars) {
        SCOPED_TRACE(G.Language);
        const QString Text = tlGetLanguage(QString::fromLatin1(G.Language));
        EXPECT_TRUE(Text.startsWith(QStringLiteral("<?xml version=\"1.0\"?><language text=\"%1\"><parser>")
                                        .arg(QString::fromLatin1(G.Language))));
        // The text is handed out in packed form: no line breaks, no comments and no single blank
        // between two elements. The comments can therefore be read from the resource file but not
        // from this text.
        EXPECT_FALSE(Text.contains(u'\n') || Text.contains(u'\r') || Text.contains(QStringLiteral("<!--")) ||
                     Text.contains(QStringLiteral("> <")));

        TtlXMLDocument Doc;
        LoadGrammar(Doc, G.Language);
        const TtlXMLItem* Root = Doc.Root();
        EXPECT_EQ(Root->Name(), QStringLiteral("language"));
        // Two sections and at least the rules "empty" and "program". This and the asserts below
        // stop the test before an index runs past the end.
        ASSERT_GE(Root->Count(), 4);
        const TtlXMLItem* Parser = Root->Items(0);
        const TtlXMLItem* Types = Root->Items(1);
        ASSERT_EQ(Parser->Name(), QStringLiteral("parser"));
        ASSERT_EQ(Types->Name(), QStringLiteral("types"));

        // Settings first, in order, then the keywords and the errors.
        ASSERT_EQ(Parser->Count(), int(G.Settings.size()) + 2);
        for (int I = 0; I < int(G.Settings.size()); ++I) {
            EXPECT_EQ(Parser->Items(I)->Name(), QString::fromLatin1(G.Settings[I].first));
            EXPECT_EQ(Parser->Items(I)->Prop(QStringLiteral("text")),
                      QString::fromLatin1(G.Settings[I].second));
        }
        // The two sections are counted from the end because the number of settings differs by
        // language. PascalScript has 5 settings, so the parser has 7 children, with the keywords
        // at index 5 and the errors at 6.
        const TtlXMLItem* Keywords = Parser->Items(Parser->Count() - 2);
        const TtlXMLItem* Errors = Parser->Items(Parser->Count() - 1);
        ASSERT_EQ(Keywords->Name(), QStringLiteral("keywords"));
        ASSERT_EQ(Errors->Name(), QStringLiteral("errors"));
        EXPECT_EQ(Keywords->Count(), G.Keywords);
        QStringList KeywordNames;
        for (int I = 0; I < Keywords->Count(); ++I) KeywordNames << Keywords->Items(I)->Name();
        // Comparing the joined names checks spelling, order and duplicates at once, which the
        // count alone would not.
        EXPECT_EQ(KeywordNames.join(u' '), QString::fromLatin1(G.KeywordNames));
        for (int I = 0; I < Keywords->Count(); ++I) {
            EXPECT_EQ(Keywords->Items(I)->Name(), Keywords->Items(I)->Name().toLower());
            EXPECT_EQ(Keywords->Items(I)->Count(), 0);
        }
        EXPECT_EQ(Errors->Count(), G.Errors);
        for (int I = 0; I < Errors->Count(); ++I) {
            EXPECT_TRUE(Errors->Items(I)->Name().startsWith(QStringLiteral("err")));
            EXPECT_FALSE(Errors->Items(I)->Prop(QStringLiteral("text")).isEmpty());
        }

        // Must stop on a mismatch, as the loop below uses the same index for the table's aliases.
        ASSERT_EQ(Types->Count(), int(G.Aliases.size()));
        for (int I = 0; I < Types->Count(); ++I) {
            EXPECT_EQ(Types->Items(I)->Name(), QString::fromLatin1(G.Aliases[I].first));
            EXPECT_EQ(Types->Items(I)->Prop(QStringLiteral("type")),
                      QString::fromLatin1(G.Aliases[I].second));
        }

        // Rules: the count given for the language, "empty" first and without body, "program" present,
        // no name twice, and every reference and error name resolves.
        EXPECT_EQ(Root->Count() - 2, G.Rules);
        EXPECT_EQ(Root->Items(2)->Name(), QStringLiteral("empty"));
        EXPECT_EQ(Root->Items(2)->Count(), 0);
        // Found below 2 it would be a section, not a rule.
        EXPECT_GE(Root->Find(QStringLiteral("program")), 2);
        QSet<QString> Names;
        for (int I = 2; I < Root->Count(); ++I) {
            const TtlXMLItem* Rule = Root->Items(I);
            // A rule named like a built-in kind could not be referred to: CheckReferences would
            // take the reference for the kind.
            EXPECT_FALSE(Kinds.contains(Rule->Name())) << Rule->Name().toStdString();
            EXPECT_FALSE(Names.contains(Rule->Name())) << Rule->Name().toStdString();
            Names.insert(Rule->Name());
            CheckReferences(Rule, Root, Errors, Rule->Name());
        }
    }
}

TEST(ScriptGrammars, EveryRuleMatchesTheNotationWrittenAboveIt) {
    // The lazy match ends each capture at the nearest closing mark, so two comments on one line
    // stay apart. The dot does not match a line break, so a notation has to stand on one line,
    // with a blank inside each mark.
    static const QRegularExpression Comment(QStringLiteral("<!-- (.*?) -->"));
    for (const GrammarFacts& G : Grammars) {
        SCOPED_TRACE(G.Language);
        TtlXMLDocument Doc;
        LoadGrammar(Doc, G.Language); // also makes the resources available
        QFile File(QString::fromLatin1(G.Resource));
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        QStringList Notations;
        for (const auto& Match : Comment.globalMatch(QString::fromUtf8(File.readAll())))
            Notations << Match.captured(1);
        // Comments and rules are paired by position alone. One extra or missing comment of this
        // form would shift the pairs behind it, so the counts must agree before they are compared.
        ASSERT_EQ(Notations.size(), Doc.Root()->Count() - 2);
        for (int I = 0; I < Notations.size(); ++I)
            EXPECT_EQ(RuleNotation(Doc.Root()->Items(I + 2)), Notations[I]);
    }
}

TEST(ScriptGrammars, SampleRulesAsTheLanguagesDefineThem) {
    // These expected texts are fixed in the test. The comparison with the comments in the grammar
    // file cannot notice when a rule and its comment are changed together; these samples can.
    const std::pair<const char*, const char*> Samples[] = {
        {"PascalScript", "usesclause:uses = USES (string+file!1)*',' ';'!5"},
        {"PascalScript",
         "designator:dsgn = ['@'+addr] ident+node ({('.' keyword+node!1) | ('['+node exprlist!2 "
         "']'!8) | ('(' exprlist!2 ')'!7)})*?"},
        {"PascalScript", "relop = {('>' '='~0+op/>=) | ('<' '>'~0+op/<>) | ('<' '='~0+op/<=) | '>'+op/> | "
                         "'<'+op/< | '='+op/= | IN+op/in | IS+op/is}"},
        {"PascalScript", "casestmt:casestmt = CASE expression!2 OF!12 (caseselector)*';'~1 [ELSE statement] "
                         "[';'] END!11"},
        {"C++Script",
         "assignstmt:assignstmt = designator {('+'%+modificator '='~0) | ('-'%+modificator '='~0) | "
         "('*'%+modificator '='~0) | ('/'%+modificator '='~0) | '='} expression!2"},
        {"C++Script", "repeatstmt:repeatstmt = DO statement [';'] WHILE!14 '('!12 expression!2 empty+inverse "
                      "')'!7 ';'!5"},
        {"BasicScript", "mulop = {'*'+op | '/'+op | '\\'+op/div | MOD+op/mod | AND+op/and}"},
        {"BasicScript", "procstmt:procedure = SUB ident+name!1 [formalparameters] eol [statements] END!11 "
                        "empty:exit SUB!25"},
        {"JScript", "functionheading = FUNCTION ident+name!2 formalparameters"},
        {"JScript", "statements:compoundstmt = (statement)*?"},
    };
    for (const auto& [Language, Expected] : Samples) {
        TtlXMLDocument Doc;
        LoadGrammar(Doc, Language);
        // The rule's name ends at the first colon or blank: "usesclause:uses = ..." gives
        // usesclause, and "relop = ..." gives relop.
        const QString Name =
            QString::fromLatin1(Expected).section(QRegularExpression(QStringLiteral("[: ]")), 0, 0);
        const int Index = Doc.Root()->Find(Name);
        ASSERT_GE(Index, 2) << Expected;
        EXPECT_EQ(RuleNotation(Doc.Root()->Items(Index)), QString::fromLatin1(Expected)) << Language;
    }
}

// Looks at the text before parsing, since a parsed document would show the decoded characters and
// hide how they were written. The codes are 34 for the double quote, 38 for the ampersand, 60 and
// 62 for the angle brackets.
TEST(ScriptGrammars, SpecialCharactersAreWrittenAsNumericReferences) {
    const QString Cpp = tlGetLanguage(QStringLiteral("C++Script"));
    EXPECT_TRUE(Cpp.contains(QStringLiteral("<stringquotes text=\"&#34;\"/>")));
    EXPECT_TRUE(Cpp.contains(QStringLiteral("<char text=\"&#38;\" add=\"addr\"/>")));
    const QString Pascal = tlGetLanguage(QStringLiteral("PascalScript"));
    EXPECT_TRUE(Pascal.contains(
        QStringLiteral("<char text=\"&#60;\"/><vkstring/><char text=\"&#62;\" err=\"err20\"/>")));
    // Error messages follow the same rule for the bracket, while their apostrophes stay as they
    // are.
    EXPECT_TRUE(Pascal.contains(QStringLiteral("<err20 text=\"'&#62;' expected\"/>")));
}

} // namespace grammar_test
