// The script engine's XML layer: escaping, attributes, the item tree, and the text format both ways.

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

namespace scriptxml_test {

// Feeds short literal texts to the XML helpers and compares the exact results, then saves whole
// trees and loads them back. The escape tests call two free functions, the item tests work on a
// TtlXMLItem with or without children, and the document tests go through TtlXMLDocument: its
// Root() is filled, written with SaveToBytes or SaveToFile, and read again. MakeSample and
// FillLargeDocument build trees, and ExpectSameTree compares two of them node by node. The tests
// share no state, so they can run in any order.
struct EscapeCase {
    // The field names fit the StrToXML table. In the XMLToStr table the roles are swapped: this
    // field is the input with its references and the other one is the expected decoded text.
    const char16_t* Plain;
    const char16_t* Escaped;
};

// The six are `<`, `&`, `>`, `"`, CR and LF. Each turns into its decimal code, so "R&D" gives
// "R&#38;D" because `&` is 38. Tab, the single quote and letters outside ASCII pass through
// unchanged.
TEST(ScriptXmlEscape, StrToXMLEscapesTheSixCharactersAsDecimalReferences) {
    const EscapeCase Cases[] = {
        {u"a<b", u"a&#60;b"},
        {u"R&D", u"R&#38;D"},
        {u"x>y", u"x&#62;y"},
        {u"say \"hi\"", u"say &#34;hi&#34;"},
        {u"l1\r\nl2", u"l1&#13;&#10;l2"},
        {u"tab\tand 'single' stay", u"tab\tand 'single' stay"},
        {u"Grüße 😀", u"Grüße 😀"},
        // An escaped-looking text is escaped again, so it comes back as it was.
        {u"&quot;", u"&#38;quot;"},
        {u"&#60;", u"&#38;#60;"},
        {u"", u""},
    };
    for (const auto& C : Cases) {
        const QString Plain = QString::fromUtf16(C.Plain);
        EXPECT_EQ(StrToXML(Plain), QString::fromUtf16(C.Escaped)) << Plain.toStdString();
        // Decoding must undo escaping for every row. "&quot;" survives because its `&` was written
        // as "&#38;"; left alone, it would come back as a quote character.
        EXPECT_EQ(XMLToStr(StrToXML(Plain)), Plain) << Plain.toStdString();
    }
}

// Four spellings of hexadecimal are read: in "&#x41;&#X42;&#$43;&#0x44;" the codes 41 to 44 give A
// to D. A blank before the digits is tolerated. "&#128512;" lies above U+FFFF, so one reference
// produces two UTF-16 units.
TEST(ScriptXmlEscape, XMLToStrDecodesNumericReferencesAndQuotOnly) {
    const EscapeCase Cases[] = {
        {u"&#60;&#62;", u"<>"},
        {u"&lt;&gt;&amp;&apos;", u"&lt;&gt;&amp;&apos;"},
        {u"&quot;x&quot;", u"\"x\""},
        {u"&#x41;&#X42;&#$43;&#0x44;", u"ABCD"},
        {u"&# 65;", u"A"},
        {u"&#128512;", u"😀"},
        {u"&#x1F600;", u"😀"},
        // Scanning goes on after the produced character: "&#38;#60;" is the text "&#60;".
        {u"&#38;#60;", u"&#60;"},
        // No closing semicolon, or too short to be a reference: left as it is.
        {u"&#65", u"&#65"},
        {u"a&#", u"a&#"},
        {u"&#;x", u"&#;x"},
        {u"end&", u"end&"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(XMLToStr(QString::fromUtf16(C.Plain)), QString::fromUtf16(C.Escaped))
            << QString::fromUtf16(C.Plain).toStdString();
}

// These differ from the texts the previous test leaves alone: here at least one character stands
// between "&#" and a closing semicolon, so the text counts as a reference and its number must be
// valid. 1114112 is 0x110000, one past the last Unicode code point, and the long run of nines does
// not fit in 64 bits.
TEST(ScriptXmlEscape, BadNumericReferencesRaiseConvertErrors) {
    for (const char16_t* Text :
         {u"&#abc;", u"&#12a;", u"&#x;", u"&#;;", u"&#-1;", u"&#1114112;", u"&#99999999999999999999;"})
        EXPECT_THROW(XMLToStr(QString::fromUtf16(Text)), EConvertError)
            << QString::fromUtf16(Text).toStdString();
}

TEST(ScriptXmlItem, PropReadsWritesAndReplacesAttributesInPlace) {
    TtlXMLItem Item;
    // "xtext" stands first on purpose: a plain search for `text="` would hit inside it and return
    // "no".
    Item.SetText(QStringLiteral("xtext=\"no\" text=\"begin\" pos=\"1:5\""));
    EXPECT_EQ(Item.Prop(QStringLiteral("text")), QStringLiteral("begin"));
    EXPECT_EQ(Item.Prop(QStringLiteral("XTEXT")), QStringLiteral("no")); // the first attribute matches
    EXPECT_EQ(Item.Prop(QStringLiteral("Pos")), QStringLiteral("1:5"));
    EXPECT_TRUE(Item.PropExists(QStringLiteral("POS")));
    // "os" is the tail of "pos"; a match in the middle of a name must not count.
    EXPECT_FALSE(Item.PropExists(QStringLiteral("os")));
    EXPECT_EQ(Item.Prop(QStringLiteral("missing")), QString());

    // The replaced attribute keeps its place between its neighbours but takes the spelling passed
    // in, so `text` becomes `TEXT`. The value is escaped on the way in and decoded again by Prop.
    Item.SetProp(QStringLiteral("TEXT"), QStringLiteral("a<\"b\">&c"));
    EXPECT_EQ(Item.Text(), QStringLiteral("xtext=\"no\" TEXT=\"a&#60;&#34;b&#34;&#62;&#38;c\" pos=\"1:5\""));
    EXPECT_EQ(Item.Prop(QStringLiteral("text")), QStringLiteral("a<\"b\">&c"));

    // A name not found is appended at the end, after one separating blank.
    Item.SetProp(QStringLiteral("new"), QStringLiteral("line1\nline2"));
    EXPECT_TRUE(Item.Text().endsWith(QStringLiteral("pos=\"1:5\" new=\"line1&#10;line2\"")));
    EXPECT_EQ(Item.Prop(QStringLiteral("new")), QStringLiteral("line1\nline2"));

    // With no text yet there is nothing to separate, so no leading blank is written.
    TtlXMLItem Empty;
    Empty.SetProp(QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_EQ(Empty.Text(), QStringLiteral("a=\"1\""));
    TtlXMLItem Blank;
    // The text already ends in a blank, which serves as the separator; a second one would show up
    // in the saved tag.
    Blank.SetText(QStringLiteral("a=\"1\" "));
    Blank.SetProp(QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(Blank.Text(), QStringLiteral("a=\"1\" b=\"2\""));
}

// Which attribute a name finds: the case of any letter is ignored, a name must begin the text or follow
// a blank, and must be followed by `="`.
TEST(ScriptXmlItem, PropFindsTheFirstAttributeOfTheName) {
    struct Case {
        const char16_t* Text;
        const char16_t* Name;
        const char16_t* Value; // nullptr: not found
    };
    // The first row needs case folding beyond ASCII, since ä has to match Ä. In the three rows
    // with a second `name="2"` and a flawed first candidate, the search has to go on past "xname",
    // past the blank before `=` and past the missing quote instead of giving up.
    const Case Cases[] = {
        {u"\u00e4b=\"1\"", u"\u00c4B", u"1"},
        {u"name=\"1\" name=\"2\"", u"NAME", u"1"},
        {u"xname=\"1\" name=\"2\"", u"name", u"2"},
        {u"name =\"1\" name=\"2\"", u"name", u"2"},
        {u"name=1 name=\"2\"", u"name", u"2"},
        {u"name=\"\"", u"name", u""},
        {u"name=", u"name", nullptr},
        {u"nam=\"1\"", u"name", nullptr},
        {u"", u"name", nullptr},
    };
    for (const Case& C : Cases) {
        TtlXMLItem Item;
        Item.SetText(QString::fromUtf16(C.Text));
        const QString Name = QString::fromUtf16(C.Name);
        // PropExists is needed beside Prop because an empty value and a missing attribute both
        // read as an empty string: `name=""` exists, `name=` does not.
        EXPECT_EQ(Item.PropExists(Name), C.Value != nullptr) << Item.Text().toStdString();
        EXPECT_EQ(Item.Prop(Name), C.Value != nullptr ? QString::fromUtf16(C.Value) : QString())
            << Item.Text().toStdString();
    }
}

TEST(ScriptXmlItem, PropLookupKeepsIndexesWhereUpperCaseGrowsAText) {
    // "ß" upper-cases to "SS" in full case mapping; indexes into the text must still line up.
    TtlXMLItem Item;
    // Two "ß" would become "SSSS", so a position found in such an upper-cased copy would lie two
    // characters too far right in the real text, and SetProp would cut out the wrong part.
    Item.SetText(QStringLiteral("s=\"ßß\" text=\"v\""));
    EXPECT_EQ(Item.Prop(QStringLiteral("text")), QStringLiteral("v"));
    Item.SetProp(QStringLiteral("text"), QStringLiteral("w"));
    EXPECT_EQ(Item.Text(), QStringLiteral("s=\"ßß\" text=\"w\""));
}

TEST(ScriptXmlItem, TreeOperations) {
    TtlXMLItem Root;
    Root.SetName(QStringLiteral("program"));
    TtlXMLItem* Ident = Root.Add();
    Ident->SetName(QStringLiteral("ident"));
    TtlXMLItem* Expr = Root.Add();
    Expr->SetName(QStringLiteral("expr"));
    // Find ignores case and answers with an index, or -1 when no child has the name. It leaves the
    // tree as it is.
    EXPECT_EQ(Root.Find(QStringLiteral("IDENT")), 0);
    EXPECT_EQ(Root.Find(QStringLiteral("none")), -1);
    EXPECT_EQ(Root.FindItem(QStringLiteral("Expr")), Expr);
    // Unlike Find, FindItem does not fail on an unknown name: it adds a child at the end and
    // returns it. A lookup through it can therefore change the tree.
    TtlXMLItem* Made = Root.FindItem(QStringLiteral("types"));
    EXPECT_EQ(Root.Count(), 3);
    EXPECT_EQ(Root.IndexOf(Made), 2);
    EXPECT_EQ(Made->Parent(), &Root);
    // Root climbs through the parents to the top, so a grandchild gives the outermost item and not
    // its direct parent.
    EXPECT_EQ(Made->Add()->Root(), &Root);

    // AddItem moves an item from its former parent; InsertItem places it.
    Expr->AddItem(Ident);
    EXPECT_EQ(Root.Count(), 2);
    EXPECT_EQ(Ident->Parent(), Expr);
    // Ident is under Expr at this point, so the insertion also has to take it out of there; Expr
    // is empty afterwards.
    Root.InsertItem(0, Ident);
    EXPECT_EQ(Root.Items(0), Ident);
    EXPECT_EQ(Expr->Count(), 0);
    EXPECT_THROW(Root.InsertItem(5, Expr), EListError);
    // Root has three children here (Ident, Expr and Made), which makes 3 the first index out of
    // range.
    EXPECT_THROW(Root.Items(3), EListError);
    EXPECT_THROW(Root.Items(-1), EListError);
    // An item cannot become its own descendant.
    EXPECT_THROW(Ident->AddItem(&Root), EListError);
    EXPECT_THROW(Ident->AddItem(Ident), EListError);

    // Deleting an item takes it out of its parent's list.
    delete Expr;
    EXPECT_EQ(Root.Count(), 2);
    EXPECT_EQ(Root.IndexOf(Expr), -1);

    // SetParent leaves the old list without joining the new one.
    TtlXMLItem* Loose = Root.Items(1);
    Loose->SetParent(Ident);
    EXPECT_EQ(Root.Count(), 1);
    EXPECT_EQ(Ident->Count(), 0);
    EXPECT_EQ(Loose->Parent(), Ident);
    Loose->SetParent(nullptr);
    // Loose left Root's list at the first SetParent and did not join Ident's, so the test holds
    // the pointer and has to delete it itself.
    delete Loose;
}

TEST(ScriptXmlItem, AssignMakesADeepCopy) {
    TtlXMLItem Source;
    Source.SetName(QStringLiteral("src"));
    Source.SetText(QStringLiteral("a=\"1\""));
    for (int I = 0; I < 2; ++I) Source.Add()->SetName(QStringLiteral("c%1").arg(I));
    Source.Items(1)->Add()->SetName(QStringLiteral("grandchild"));

    TtlXMLItem Target;
    // The target starts with more children than the source. Ending up with two shows that Assign
    // replaces the old children and does not add to them.
    for (int I = 0; I < 5; ++I) Target.Add();
    Target.Assign(&Source);
    EXPECT_EQ(Target.Name(), QStringLiteral("src"));
    EXPECT_EQ(Target.Text(), QStringLiteral("a=\"1\""));
    ASSERT_EQ(Target.Count(), 2);
    // The children must be new items, not the source's own pointers; otherwise two parents would
    // list the same item.
    EXPECT_NE(Target.Items(0), Source.Items(0));
    EXPECT_EQ(Target.Items(1)->Parent(), &Target);
    EXPECT_EQ(Target.Items(1)->Items(0)->Name(), QStringLiteral("grandchild"));
    EXPECT_EQ(Source.Count(), 2);

    // A descendant as source: copied before the target's children go.
    TtlXMLItem* Child = Target.Items(1);
    // Child belongs to the children that Target gives up here, so the pointer must not be used
    // after this call.
    Target.Assign(Child);
    EXPECT_EQ(Target.Name(), QStringLiteral("c1"));
    ASSERT_EQ(Target.Count(), 1);
    EXPECT_EQ(Target.Items(0)->Name(), QStringLiteral("grandchild"));

    Target.Assign(nullptr);
    EXPECT_EQ(Target.Count(), 0);
}

// Builds a root with a single attribute-bearing child. The saving test compares exact bytes, so a
// change here means changing its literals too.
void MakeSample(TtlXMLDocument& Doc) {
    Doc.Root()->SetName(QStringLiteral("program"));
    TtlXMLItem* Ident = Doc.Root()->Add();
    Ident->SetName(QStringLiteral("ident"));
    Ident->SetProp(QStringLiteral("text"), QStringLiteral("x"));
}

TEST(ScriptXmlDocument, SavesTheDocumentedTextWithAndWithoutIndent) {
    TtlXMLDocument Doc;
    MakeSample(Doc);
    // A childless item takes the short form `<ident .../>`, and without indent no line break is
    // written, not even after the declaration.
    EXPECT_EQ(Doc.SaveToBytes(), QByteArray("<?xml version=\"1.0\"?><program><ident text=\"x\"/></program>"));
    // With AutoIndent each tag stands on its own line, ended by CR LF, and is set in by two blanks
    // per level below the root.
    Doc.AutoIndent = true;
    EXPECT_EQ(Doc.SaveToBytes(),
              QByteArray("<?xml version=\"1.0\"?>\r\n<program>\r\n  <ident text=\"x\"/>\r\n</program>\r\n"));
    // An attribute text that already begins with a blank gets no second one.
    Doc.Root()->SetText(QStringLiteral(" a=\"1\""));
    Doc.AutoIndent = false;
    EXPECT_TRUE(Doc.SaveToBytes().contains("<program a=\"1\">"));
}

// Saved leaves out the XML declaration; the loop puts it in front before comparing.
struct LoadCase {
    const char* Input;
    const char* Saved; // the tree written back without indent
};

TEST(ScriptXmlDocument, ReaderAcceptedForms) {
    // The first row shows that items still open at the end of the input are closed silently. An
    // end tag is matched without regard to case (`</A>` closes `<a>`), text between tags is
    // dropped, and reading stops once the root is closed, so `<ignored/>` has no effect.
    const LoadCase Cases[] = {
        {"<?xml version=\"1.0\"?><a><b>", "<a><b/></a>"},
        // The blank before "/>" stays part of the attribute text.
        {"<?xml version=\"1.0\"?>\r\n<a>\r\n  <b x=\"1\" />\r\n</A>", "<a><b x=\"1\" /></a>"},
        {"<?xml version=\"1.0\"?><a>text is skipped<b/>more</a>", "<a><b/></a>"},
        {"<!-- lead --><?xml version=\"1.0\"?><a><!-- a > b <c> --><b/><!----></a>", "<a><b/></a>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a t=\"Grüße &#34;x&#34;\"/>",
         "<a t=\"Grüße &#34;x&#34;\"/>"},
        {"<?xml?><a/><ignored/>", "<a/>"},
    };
    for (const auto& C : Cases) {
        TtlXMLDocument Doc;
        Doc.LoadFromBytes(QByteArray(C.Input));
        // The expected declaration is the same for every row: an encoding given in the input is
        // not kept when the tree is written back.
        EXPECT_EQ(Doc.SaveToBytes(), QByteArray("<?xml version=\"1.0\"?>") + C.Saved) << C.Input;
    }
    // Attribute values decode every numeric form and "&quot;", and no other named entity.
    TtlXMLDocument Doc;
    Doc.LoadFromBytes("<?xml version=\"1.0\"?><a t=\"Grüße &#34;x&#34;\" u=\"&quot;q&quot; &#x41;&#$42;&#67; "
                      "&lt;&amp;\"/>");
    EXPECT_EQ(Doc.Root()->Prop(QStringLiteral("t")), QStringLiteral("Grüße \"x\""));
    EXPECT_EQ(Doc.Root()->Prop(QStringLiteral("u")), QStringLiteral("\"q\" ABC &lt;&amp;"));
}

// The blank alone separates a tag's name from its attributes, and one trailing blank alone is dropped:
// a tab or a line break there belongs to the name or to the attribute text.
TEST(ScriptXmlDocument, OnlyTheBlankSeparatesTheNameFromTheAttributes) {
    // In the last row the first blank ends the name, the second stays in the text and the one
    // before `>` is dropped, which leaves ` b="1"`. In the row before it the slash follows the
    // blank, so that blank is kept.
    const struct {
        const char* Input;
        QString Name, Text;
    } Cases[] = {
        {"<a\tb=\"1\"/>", "a\tb=\"1\"", ""},
        {"<a b=\"1\"\t><c/></a>", "a", "b=\"1\"\t"},
        {"<a b=\"1\"\n />", "a", "b=\"1\"\n "},
        {"<a  b=\"1\" >", "a", " b=\"1\""},
    };
    for (const auto& C : Cases) {
        TtlXMLDocument Doc;
        Doc.LoadFromBytes(QByteArray("<?xml version=\"1.0\"?>") + C.Input);
        EXPECT_EQ(Doc.Root()->Name(), C.Name) << C.Input;
        EXPECT_EQ(Doc.Root()->Text(), C.Text) << C.Input;
    }
}

TEST(ScriptXmlDocument, ReaderRefusesMalformedInput) {
    // The declaration must come first, so a lone `<a/>` is refused. An end tag has to close the
    // innermost open item: `<a><b></a>` fails because `b` is open, although leaving out both end
    // tags would be accepted.
    const char* Cases[] = {
        "",
        "<a/>",
        "<?xml version=\"1.0\"?><a></c>",
        "<?xml version=\"1.0\"?><a><b></a>",
        "<?xml version=\"1.0\"?><a <b>",
        "<?xml version=\"1.0\"?><a><b",
        "<?xml version=\"1.0\"?><a><!-- never closed",
        "<?xml version=\"1.0\"?></a>",
        "<?xml version=\"1.0\"?><a><></a>",
        "<?xml version=\"1.0\"",
    };
    for (const char* Input : Cases) {
        TtlXMLDocument Doc;
        // Gives the document old content, so that the count check below also shows that a failed
        // load discards what was there before.
        Doc.Root()->Add();
        try {
            Doc.LoadFromBytes(QByteArray(Input));
            ADD_FAILURE() << "accepted: " << Input;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Invalid file format")) << Input;
        }
        // After a refusal the root has no children, neither old ones nor those read before the
        // error.
        EXPECT_EQ(Doc.Root()->Count(), 0) << Input;
    }
}

TEST(ScriptXmlDocument, NestingDeeperThanTheLimitIsRefused) {
    // Opening tags are enough to nest, because the reader closes whatever is still open at the end
    // of the input.
    const auto Nested = [](int Levels) {
        QByteArray Text = "<?xml version=\"1.0\"?>";
        for (int I = 0; I < Levels; ++I) Text += "<a>";
        return Text;
    };
    TtlXMLDocument Doc;
    // The root and MaxDepth levels below it load.
    Doc.LoadFromBytes(Nested(TtlXMLReader::MaxDepth + 1));
    int Depth = 0;
    // Walks down the first children and counts the steps. The root itself is not counted, so
    // MaxDepth + 1 tags give a depth of MaxDepth.
    for (TtlXMLItem* Item = Doc.Root(); Item->Count() > 0; Item = Item->Items(0)) ++Depth;
    EXPECT_EQ(Depth, TtlXMLReader::MaxDepth);

    // MaxDepth + 2 is the first number of tags over the limit; the other value lies far beyond it.
    // Both must end in an exception with its own message, not in the general format error.
    for (int Levels : {TtlXMLReader::MaxDepth + 2, 200000}) {
        try {
            Doc.LoadFromBytes(Nested(Levels));
            ADD_FAILURE() << "accepted " << Levels << " levels";
        } catch (const Exception& E) {
            EXPECT_TRUE(E.Message().contains(QStringLiteral("nested deeper than")))
                << E.Message().toStdString();
        }
    }
}

void ExpectSameTree(const TtlXMLItem* A, const TtlXMLItem* B) {
    ASSERT_EQ(A->Name(), B->Name());
    ASSERT_EQ(A->Text(), B->Text()) << A->Name().toStdString();
    // A failed ASSERT returns from this call, so the loop below cannot ask B for a child it lacks.
    // The caller one level up still goes on with the next sibling.
    ASSERT_EQ(A->Count(), B->Count()) << A->Name().toStdString();
    for (int I = 0; I < A->Count(); ++I) ExpectSameTree(A->Items(I), B->Items(I));
}

void FillLargeDocument(TtlXMLDocument& Doc) {
    Doc.Root()->SetName(QStringLiteral("program"));
    // The values are handed out by I % 6, so children 3 and 4 get "&quot;&#60;" and the text with
    // the umlauts. The round-trip test looks at exactly these two; reordering the list breaks it.
    const QString Values[] = {QStringLiteral("plain"),       QStringLiteral("<>&\"'"),
                              QStringLiteral("line\r\nend"), QStringLiteral("&quot;&#60;"),
                              QStringLiteral("Grüße 😀 ü"),   QString()};
    for (int I = 0; I < 1500; ++I) {
        TtlXMLItem* Item = Doc.Root()->Add();
        Item->SetName(I % 3 ? QStringLiteral("expr") : QStringLiteral("ident"));
        Item->SetProp(QStringLiteral("text"), Values[I % 6]);
        Item->SetProp(QStringLiteral("pos"), QStringLiteral("%1:%2").arg(I).arg(I % 80 + 1));
        if (I % 5 == 0) Item->Add()->SetName(QStringLiteral("op"));
    }
}

TEST(ScriptXmlDocument, RoundTripsThroughStreamsAndFiles) {
    TtlXMLDocument Doc;
    FillLargeDocument(Doc);
    for (bool Indent : {false, true}) {
        Doc.AutoIndent = Indent;
        const QByteArray Bytes = Doc.SaveToBytes();
        ASSERT_GT(Bytes.size(), 3 * 4096); // several buffer blocks each way
        TtlXMLDocument Loaded;
        Loaded.LoadFromBytes(Bytes);
        ExpectSameTree(Doc.Root(), Loaded.Root());
        // ExpectSameTree compares the raw attribute text. These two checks add that the decoded
        // values are the ones put in, which a mistake made equally on both sides would hide.
        EXPECT_EQ(Loaded.Root()->Items(4)->Prop(QStringLiteral("text")), QStringLiteral("Grüße 😀 ü"));
        EXPECT_EQ(Loaded.Root()->Items(3)->Prop(QStringLiteral("text")), QStringLiteral("&quot;&#60;"));
    }

    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("il.xml"));
    // AutoIndent is still true from the last pass of the loop, so the file is written with indent.
    Doc.SaveToFile(Path);
    TtlXMLDocument FromFile;
    FromFile.LoadFromFile(Path);
    ExpectSameTree(Doc.Root(), FromFile.Root());
    EXPECT_THROW(FromFile.LoadFromFile(Dir.filePath(QStringLiteral("missing.xml"))), EFOpenError);
}

// Items nobody named (a new document's root, a child made by Add) read back as they were saved, also
// one inside another; "</>" as older writers wrote such an item is read as one.
TEST(ScriptXmlDocument, ItemsWithoutANameReadBackAsSaved) {
    // Each function fills the root of a new document. The shapes differ in where the unnamed item
    // stands: as the bare root, before a named sibling, with an attribute and a child, with
    // several children, and as a root that holds another unnamed item.
    const std::function<void(TtlXMLItem*)> Trees[] = {
        [](TtlXMLItem*) {},
        [](TtlXMLItem* Root) {
            Root->SetName(QStringLiteral("a"));
            Root->Add();
            Root->Add()->SetName(QStringLiteral("b"));
        },
        [](TtlXMLItem* Root) {
            Root->SetName(QStringLiteral("a"));
            TtlXMLItem* Unnamed = Root->Add();
            Unnamed->SetProp(QStringLiteral("x"), QStringLiteral("1"));
            Unnamed->Add()->SetName(QStringLiteral("c"));
        },
        [](TtlXMLItem* Root) {
            Root->SetName(QStringLiteral("a"));
            TtlXMLItem* Unnamed = Root->Add();
            Unnamed->Add()->SetName(QStringLiteral("c"));
            Unnamed->Add()->SetName(QStringLiteral("d"));
            Root->Add()->SetName(QStringLiteral("e"));
        },
        [](TtlXMLItem* Root) {
            Root->Add()->SetName(QStringLiteral("c"));
            Root->Add();
        },
    };
    for (const auto& Fill : Trees)
        for (bool Indent : {false, true}) {
            TtlXMLDocument Doc;
            Doc.AutoIndent = Indent;
            Fill(Doc.Root());
            const QByteArray Bytes = Doc.SaveToBytes();
            TtlXMLDocument Loaded;
            ASSERT_NO_THROW(Loaded.LoadFromBytes(Bytes)) << Bytes.toStdString();
            ExpectSameTree(Doc.Root(), Loaded.Root());
        }
    TtlXMLDocument Doc;
    // A childless item normally ends in "/>", but without a name that would give "</>", which is
    // also how the end tag of an unnamed item looks. Such an item is therefore written as a pair.
    EXPECT_EQ(Doc.SaveToBytes(), QByteArray("<?xml version=\"1.0\"?><></>"));
    Doc.LoadFromBytes("<?xml version=\"1.0\"?></>");
    EXPECT_TRUE(Doc.Root()->Name().isEmpty());
    // The innermost open item is `a`, which "</>" cannot close, so it is read as an unnamed child
    // and `b` becomes its sibling.
    Doc.LoadFromBytes("<?xml version=\"1.0\"?><a></><b/></a>");
    ASSERT_EQ(Doc.Root()->Count(), 2);
    EXPECT_TRUE(Doc.Root()->Items(0)->Name().isEmpty());
    EXPECT_EQ(Doc.Root()->Items(1)->Name(), QStringLiteral("b"));
}

TEST(ScriptXmlDocument, LoadingLeavesTheStreamAfterTheLastTagRead) {
    TMemoryStream Stream(QByteArray("prefix<?xml version=\"1.0\"?><a><b/></a>rest"));
    // Loading starts at the current position and not at the start of the stream; 6 is the length
    // of "prefix".
    Stream.SetPosition(6);
    TtlXMLDocument Doc;
    Doc.LoadFromStream(&Stream);
    EXPECT_EQ(Doc.Root()->Name(), QStringLiteral("a"));
    // The position must be right behind "</a>", even if the reader fetched more than that, so that
    // a caller can go on with its own data at "rest".
    EXPECT_EQ(Stream.Position(), qint64(QByteArray("prefix<?xml version=\"1.0\"?><a><b/></a>").size()));
}

TEST(ScriptXmlDocument, SavedTextIsWellFormedForAnIndependentParser) {
    const QString Xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (Xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    TtlXMLDocument Doc;
    // Every item in this document has a name. An unnamed one is written as "<></>", which is not
    // well-formed XML, so such a tree could not be used here.
    FillLargeDocument(Doc);
    Doc.AutoIndent = true;
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("doc.xml"));
    Doc.SaveToFile(Path);
    QProcess Lint;
    Lint.start(Xmllint, {QStringLiteral("--noout"), Path});
    // The exit code means something only once the process has ended, hence the hard stop if it
    // does not finish within a minute.
    ASSERT_TRUE(Lint.waitForFinished(60000));
    EXPECT_EQ(Lint.exitCode(), 0) << Lint.readAllStandardError().toStdString();
}

} // namespace scriptxml_test
