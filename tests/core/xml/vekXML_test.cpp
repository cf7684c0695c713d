#include "core/xml/vekXML.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OwnTempFolder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

using namespace vekora;

namespace vek_xml_test {

const QByteArray XmlHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

QByteArray XmlSave(TvekXMLDocument& Doc) {
    TMemoryStream Stream;
    Doc.SaveToStream(&Stream);
    return Stream.Bytes();
}

void XmlLoad(TvekXMLDocument& Doc, const QByteArray& Bytes) {
    TMemoryStream Stream(Bytes);
    Doc.LoadFromStream(&Stream, false);
}

// The tree as one line of text, to compare structure and attributes at once.
QString XmlDump(const TvekXMLItem* Item) {
    QString Result = Item->Name();
    if (!Item->Text().isEmpty()) Result += u'[' + Item->Text() + u']';
    if (Item->Count() > 0) {
        Result += u'(';
        for (int I = 0; I < Item->Count(); ++I) {
            if (I > 0) Result += u',';
            Result += XmlDump(Item->Items(I));
        }
        Result += u')';
    }
    return Result;
}

} // namespace vek_xml_test

using namespace vek_xml_test;

TEST(vekXMLText, EscapesTheSixCharactersAndNothingElse) {
    const struct {
        QString In, Out;
    } Cases[] = {
        {"a&b", "a&#38;b"},
        // The five letters of "&quot;" are text like any other: as "&#34;" they would read back as '"'.
        {"&quot;", "&#38;quot;"},
        {"x&quot", "x&#38;quot"},
        {"<\"\n\r>", "&#60;&#34;&#10;&#13;&#62;"},
        {"tab\t'apostrophe' \u00e9\u20ac", "tab\t'apostrophe' \u00e9\u20ac"},
        {"", ""},
    };
    for (const auto& C : Cases) EXPECT_EQ(vekStrToXML(C.In), C.Out) << C.In.toStdString();
    // Long texts go another way through the escaper; the result must not differ.
    const QString Short = "a\"b&c<d>\n";
    EXPECT_EQ(vekStrToXML(Short.repeated(10)), vekStrToXML(Short).repeated(10));
}

// What no XML document can hold, not even as a reference, is left out: the file stays well-formed.
TEST(vekXMLText, LeavesOutWhatNoXmlDocumentMayHold) {
    const struct {
        QString In, Out;
    } Cases[] = {
        {QString("a") + QChar(1) + "b" + QChar(0x1B) + "c" + QChar(0) + "d", "abcd"},
        {QString("x") + QChar(0xFFFE) + QChar(0xFFFF) + "y", "xy"},
        {QString("lone") + QChar(0xD800) + "high" + QChar(0xDC00) + "low", "lonehighlow"},
        {QString("pair") + QChar(0xD83D) + QChar(0xDE00), QString("pair") + QChar(0xD83D) + QChar(0xDE00)},
        {"tab\tstays", "tab\tstays"},
    };
    for (const auto& C : Cases) EXPECT_EQ(vekStrToXML(C.In), C.Out) << C.In.toStdString();
}

TEST(vekXMLText, AppendedAttributesFollowWhatIsThere) {
    const struct {
        QString Before;
        const char* Name;
        QString Value;
        QString Plain, Escaped;
    } Cases[] = {
        {"", "u", "text", " u=\"text\"", " u=\"text\""},
        {" l=\"1\"", "t", "2.5", " l=\"1\" t=\"2.5\"", " l=\"1\" t=\"2.5\""},
        {"x", "Hint", "", "x Hint=\"\"", "x Hint=\"\""},
        {"", "u", "<a & \"b\">\r\n", " u=\"<a & \"b\">\r\n\"",
         " u=\"&#60;a &#38; &#34;b&#34;&#62;&#13;&#10;\""},
        {"", "u", "&quot;\u00e9", " u=\"&quot;\u00e9\"", " u=\"&#38;quot;\u00e9\""},
        // Control characters, non-characters and half pairs are left out; a tab and a whole pair stay.
        {"", "u",
         QString("a") + QChar(1) + "b\tc" + QChar(0x1B) + QChar(0xFFFF) + QChar(0xD800) + "d" +
             QChar(0xD83D) + QChar(0xDE00),
         QString(" u=\"a") + QChar(1) + "b\tc" + QChar(0x1B) + QChar(0xFFFF) + QChar(0xD800) + "d" +
             QChar(0xD83D) + QChar(0xDE00) + '"',
         QString(" u=\"ab\tcd") + QChar(0xD83D) + QChar(0xDE00) + '"'},
    };
    for (const auto& C : Cases) {
        QString Plain = C.Before;
        vekAppendAttr(Plain, QLatin1String(C.Name), C.Value);
        EXPECT_EQ(Plain, C.Plain) << C.Value.toStdString();
        QString Escaped = C.Before;
        vekAppendXMLAttr(Escaped, QLatin1String(C.Name), C.Value);
        EXPECT_EQ(Escaped, C.Escaped) << C.Value.toStdString();
        EXPECT_EQ(Escaped, C.Before + ' ' + C.Name + "=\"" + vekStrToXML(C.Value) + '"');
    }
    // Many appends to one string, as a prepared object's attributes are written.
    QString Many;
    for (int I = 0; I < 1000; ++I) vekAppendAttr(Many, QLatin1String("n"), QString::number(I));
    EXPECT_TRUE(Many.startsWith(" n=\"0\" n=\"1\""));
    EXPECT_TRUE(Many.endsWith(" n=\"999\""));
}

TEST(vekXMLText, UnescapesReferencesAndTheFourNamedEntities) {
    const struct {
        QString In, Out;
    } Cases[] = {
        {"&#65;&#66;", "AB"},
        {"&#x41;", "A"},
        {"&#X41;&#$42;&#0x43;", "ABC"},
        {"a &amp; b", "a & b"},
        {"a & b", "a & b"},
        {"&amp;lt;", "&lt;"},
        {"&quot;&lt;&gt;", "\"<>"},
        {"&QUOT;", "&QUOT;"},
        {"&#65", "&#65"},                                 // no ';': left as it is
        {"x&", "x&"},                                     // a reference cannot start at the last character
        {"&#128512;", QString::fromUtf16(u"\U0001F600")}, // beyond U+FFFF: a surrogate pair
        {"&#x1F600;", QString::fromUtf16(u"\U0001F600")},
        {"&#1114112;", QString(QChar(0xFFFD))}, // no code point
        {"&#-1;", QString(QChar(0xFFFD))},
        {vekStrToXML("round \"trip\" <&>\r\n"), "round \"trip\" <&>\r\n"},
    };
    for (const auto& C : Cases) EXPECT_EQ(vekXMLToStr(C.In), C.Out) << C.In.toStdString();
}

TEST(vekXMLText, ReferencesThatAreNoNumberRaiseConversionErrors) {
    for (const QString In : {"&#4a;", "&#;x;", "&#99999999999;", "&#x100000000;", "&#12 3;"})
        EXPECT_THROW(vekXMLToStr(In), EConvertError) << In.toStdString();
}

TEST(vekXMLText, ValuesByVariantType) {
    EXPECT_EQ(vekValueToXML(Variant(42)), "42");
    EXPECT_EQ(vekValueToXML(Variant(qint64(9007199254740993LL))), "9007199254740993");
    EXPECT_EQ(vekValueToXML(Variant(2.5)), "2.5");
    EXPECT_EQ(vekValueToXML(Variant(true)), "1");
    EXPECT_EQ(vekValueToXML(Variant(false)), "0");
    EXPECT_EQ(vekValueToXML(Variant(QStringLiteral("a<b"))), "a&#60;b");
    EXPECT_EQ(vekValueToXML(Variant()), "");
    EXPECT_EQ(vekValueToXML(Variant::Null()), "");
}

TEST(vekXMLItem, AttributesAreFoundByNameIgnoringCase) {
    TvekXMLItem Item;
    Item.SetProp("Left", "10");
    EXPECT_EQ(Item.Text(), "Left=\"10\"");
    Item.SetProp("top", "5");
    EXPECT_EQ(Item.Text(), "Left=\"10\" top=\"5\"");
    Item.SetProp("LEFT", "7");
    EXPECT_EQ(Item.Text(), "LEFT=\"7\" top=\"5\"");
    EXPECT_EQ(Item.Prop("left"), "7");
    EXPECT_TRUE(Item.PropExists("Top"));
    EXPECT_FALSE(Item.PropExists("op"));
    EXPECT_EQ(Item.Prop("missing"), "");
    Item.DeleteProp("LEFT");
    EXPECT_EQ(Item.Text(), "top=\"5\"");
    Item.SetProp("Note", "say \"hi\"\n");
    EXPECT_EQ(Item.Text(), "top=\"5\" Note=\"say &#34;hi&#34;&#10;\"");
    EXPECT_EQ(Item.Prop("NOTE"), "say \"hi\"\n");
    // A name inside another attribute's value is no attribute.
    Item.SetText("a=\"x b=1\" b=\"2\"");
    EXPECT_EQ(Item.Prop("b"), "2");
}

TEST(vekXMLItem, ChildrenMoveBetweenParentsAndAreFreedWithThem) {
    TvekXMLItem Root;
    TvekXMLItem* A = Root.Add("a");
    TvekXMLItem* B = Root.Add("b");
    Root.AddItem(A); // moves to the end
    EXPECT_EQ(XmlDump(&Root), "(b,a)");
    TvekXMLItem* C = B->Add("c");
    A->AddItem(C);
    EXPECT_EQ(C->Parent(), A);
    EXPECT_EQ(B->Count(), 0);
    Root.InsertItem(0, Root.Add("z"));
    EXPECT_EQ(XmlDump(&Root), "(z,b,a(c))");
    EXPECT_EQ(Root.Find("A"), 2);
    EXPECT_EQ(Root.FindItem("new")->Parent(), &Root);
    EXPECT_EQ(C->Root(), &Root);
    EXPECT_THROW(C->AddItem(&Root), EListError); // no cycles
    EXPECT_THROW(Root.Items(9), EListError);
    TvekXMLItem Stray;
    EXPECT_THROW(Root.InsertItem(9, &Stray), EListError);
    delete A; // takes C along and leaves Root's list
    EXPECT_EQ(XmlDump(&Root), "(z,b,new)");
    TvekXMLItem Item;
    Item.SetOffset(3ll << 31);
    EXPECT_EQ(Item.Offset(), 3ll << 31);
}

TEST(vekXMLWriter, WritesTheLibraryFormatByteForByte) {
    TvekXMLDocument Doc;
    Doc.Root()->SetName("a");
    EXPECT_EQ(XmlSave(Doc), XmlHeader + "<a/>");

    TvekXMLItem* B = Doc.Root()->Add("b");
    B->SetProp("x", "1");
    Doc.SetAutoIndent(true);
    EXPECT_EQ(XmlSave(Doc), XmlHeader + "\r\n<a>\r\n  <b x=\"1\"/>\r\n</a>\r\n");

    B->SetValue("content");
    TvekXMLItem* P = B->Add("p");
    P->SetUnloadable(true);
    P->Add("q");
    TvekXMLItem* X = Doc.Root()->Add("x");
    X->SetText(" a=\"1\"");
    X->SetUnloadable(true);
    Doc.SetAutoIndent(false);
    EXPECT_EQ(XmlSave(Doc), XmlHeader + "<a><b x=\"1\"><p ld=\"0\"><q/></p></b><x a=\"1\" ld=\"0\"/></a>");
    P->Clear();
    B->Clear();
    EXPECT_EQ(XmlSave(Doc), XmlHeader + "<a><b x=\"1\">content</b><x a=\"1\" ld=\"0\"/></a>");
}

// Names, attributes and values beyond ASCII go out as UTF-8 (a half surrogate pair as Qt converts it);
// a document far longer than the writer's buffer comes out whole, indented or not.
TEST(vekXMLWriter, WritesTextBeyondAsciiAndLongDocumentsWhole) {
    TvekXMLDocument Doc;
    Doc.Root()->SetName(QString::fromUtf8("r\u00e9"));
    TvekXMLItem* Item = Doc.Root()->Add(QString::fromUtf8("\u00fc"));
    Item->SetText(QString::fromUtf8(" t=\"Gr\u00fc\u00dfe \u20ac \U0001D11E\""));
    Item->SetValue(QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd") + QChar(0xD800));
    const QByteArray Value = (QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd") + QChar(0xD800)).toUtf8();
    EXPECT_EQ(XmlSave(Doc), XmlHeader +
                                "<r\xc3\xa9><\xc3\xbc t=\"Gr\xc3\xbc\xc3\x9f"
                                "e \xe2\x82\xac \xf0\x9d\x84\x9e\">" +
                                Value + "</\xc3\xbc></r\xc3\xa9>");

    Doc.Root()->Clear();
    Doc.Root()->SetName("list");
    QByteArray Plain = XmlHeader + "<list>", Indented = XmlHeader + "\r\n<list>\r\n";
    for (int I = 0; I < 3000; ++I) {
        TvekXMLItem* Row = Doc.Root()->Add("row");
        Row->SetProp("n", QString::number(I));
        Row->Add("cell")->SetValue(QStringLiteral("value %1").arg(I));
        const QByteArray N = QByteArray::number(I);
        Plain += "<row n=\"" + N + "\"><cell>value " + N + "</cell></row>";
        Indented += "  <row n=\"" + N + "\">\r\n    <cell>value " + N + "</cell>\r\n  </row>\r\n";
    }
    Plain += "</list>";
    Indented += "</list>\r\n";
    EXPECT_TRUE(XmlSave(Doc) == Plain);
    Doc.SetAutoIndent(true);
    EXPECT_TRUE(XmlSave(Doc) == Indented);
}

TEST(vekXMLReader, ReadsWellFormedAndToleratedInput) {
    const struct {
        QByteArray In;
        QString Tree;
    } Cases[] = {
        {"<a b=\"1\" c=\"2\"><d/><e x=\"&#34;\" /></a>", "a[b=\"1\" c=\"2\"](d,e[x=\"&#34;\" ])"},
        {"<a><b/>", "a(b)"}, // the end of the stream closes open elements
        {"<a>text <!-- x > y --> more<b/></a>", "a(b)"},
        {"<A><b></B></a>", "A(b)"},
        {"<a><!---> still a comment <c/> --><b/></a>", "a(b)"},
        {"<a ld=\"0\"><b/></a>", "a(b)"},
        {"<a q=\"1\" ld=\"0\"><b/></a>", "a[q=\"1\"](b)"},
        {"<a LD=\"0\" q=\"1\"><b/></a>", "a[q=\"1\"](b)"},
        {"<a ld=\"0\"/>", "a[ld=\"0\"]"}, // closed in its own tag: an ordinary attribute
        // The marker is a whole attribute, found behind any other text.
        {"<a xld=\"0\" q=\"1\"><b/></a>", "a[xld=\"0\" q=\"1\"](b)"},
        {"<a q=\"1\"ld=\"0\"><b/></a>", "a[q=\"1\"ld=\"0\"](b)"},
        {"<a q=\"1\"  lD=\"0\"><b/></a>", "a[q=\"1\" ](b)"},
        {"<a q=\"\xC4\xB0\xC3\x9F\" ld=\"0\" r=\"2\"><b/></a>", "a[q=\"\u0130\u00DF\" r=\"2\"](b)"},
        {"<a ld=\"1\"><b/></a>", "a[ld=\"1\"](b)"},
        {"\xEF\xBB\xBF junk <a/>", "a"},
    };
    for (const auto& C : Cases) {
        TvekXMLDocument Doc;
        XmlLoad(Doc, XmlHeader + C.In);
        EXPECT_EQ(XmlDump(Doc.Root()), C.Tree) << C.In.constData();
        EXPECT_FALSE(Doc.OldVersion());
    }
}

// The reader takes the file in blocks: tags and comments that start or end at a block's edge read as any
// other, and names come back right however many different ones a document has.
TEST(vekXMLReader, TagsAtBlockEdgesAndManyNamesReadWhole) {
    for (int Shift = -6; Shift <= 6; ++Shift) {
        SCOPED_TRACE(Shift);
        QByteArray In = XmlHeader + "<r><p v=\"";
        In += QByteArray(4096 - In.size() - 3 + Shift, 'x') + "\"/>";
        QString Tree = "r(p[v=\"" + QString(4096 - XmlHeader.size() - 9 - 3 + Shift, u'x') + "\"]";
        In += "<!-- a > b --><c/>";
        Tree += ",c";
        for (int I = 0; I < 60; ++I) {
            const QByteArray Name = "n" + QByteArray::number(I % 23) + (I % 2 ? "" : "\xC3\xA4");
            In += '<' + Name + " k=\"" + QByteArray(I * 37 % 200, 'a' + char(I % 26)) + "\"/>";
            Tree += u',' + QString::fromUtf8(Name) + "[k=\"" + QString(I * 37 % 200, QChar(u'a' + I % 26)) +
                    "\"]";
        }
        In += "</r>";
        Tree += u')';
        TvekXMLDocument Doc;
        XmlLoad(Doc, In);
        EXPECT_EQ(XmlDump(Doc.Root()), Tree);
    }
}

TEST(vekXMLReader, BrokenInputRaisesInvalidFileFormat) {
    const QByteArray Cases[] = {
        "",
        "<a/>",                  // no header
        "<?xml version=\"1.0\"", // the stream ends inside the header
        "<?xml?><a b=\"1\"",     // ... inside a tag
        "<?xml?><a><b <c/></a>", // '<' inside a tag
        "<?xml?><a></c>",        // end tag of another element
        "<?xml?><a><b></a></b>",
        "<?xml?><a><></a>", // an empty tag
        "<?xml?><a><  ></a>",
        "<?xml?><!----><>", // an empty root tag right after a comment: no bytes behind it
        "<?xml?><a><!-- x --><></a>",
    };
    for (const QByteArray& In : Cases) {
        TvekXMLDocument Doc;
        try {
            XmlLoad(Doc, In);
            ADD_FAILURE() << "accepted: " << In.constData();
        } catch (const TvekInvalidXMLException& E) {
            EXPECT_EQ(E.Message(), "Invalid file format");
        }
    }
}

// A document broken inside an element keeps the elements read before it, as far as they were complete.
TEST(vekXMLReader, BrokenInputLeavesWhatWasReadBeforeIt) {
    const struct {
        QByteArray In;
        QString Tree;
    } Cases[] = {
        {"<r q=\"1\"><a/><b><c/></r>", "r[q=\"1\"](a)"},
        {"<r><a><x/><y/></a><b v=\"2\"/><c><d><e/></d><f></c>", "r(a(x,y),b[v=\"2\"])"},
        {"<r><a/><b/><c x=\"1\"", "r(a,b)"},
    };
    for (const auto& C : Cases) {
        TvekXMLDocument Doc;
        EXPECT_THROW(XmlLoad(Doc, XmlHeader + C.In), TvekInvalidXMLException) << C.In.constData();
        EXPECT_EQ(XmlDump(Doc.Root()), C.Tree) << C.In.constData();
    }
}

TEST(vekXMLReader, DeepNestingIsRefusedNotOverflowingTheStack) {
    QByteArray Deep = XmlHeader;
    for (int I = 0; I < 200000; ++I) Deep += "<a>";
    TvekXMLDocument Doc;
    EXPECT_THROW(XmlLoad(Doc, Deep), TvekInvalidXMLException);

    QByteArray Fits = XmlHeader;
    for (int I = 0; I < vekXMLMaxDepth; ++I) Fits += "<a>";
    XmlLoad(Doc, Fits);
    int Depth = 0;
    for (TvekXMLItem* I = Doc.Root(); I->Count() > 0; I = I->Items(0)) ++Depth;
    EXPECT_EQ(Depth, vekXMLMaxDepth - 1);
}

TEST(vekXMLReader, RandomAndMutatedBytesNeverCrash) {
    QRandomGenerator Random(12345);
    const QByteArray Valid = XmlHeader + "<a x=\"1&#10;\"><b y=\"&#65;\"/><!-- c --><c ld=\"0\"><d/></c></a>";
    const QByteArray Alphabet = "<>/!-\"=&#;ld0 ?xmlab";
    for (int Round = 0; Round < 2000; ++Round) {
        QByteArray Bytes;
        if (Round % 2 == 0) {
            Bytes = Valid;
            for (int K = 0; K < 3; ++K)
                Bytes[Random.bounded(int(Bytes.size()))] = Alphabet.at(Random.bounded(int(Alphabet.size())));
        } else {
            Bytes.resize(Random.bounded(1, 300));
            for (char& C : Bytes)
                C = Round % 4 == 1 ? char(Random.bounded(256)) : Alphabet.at(Random.bounded(20));
            if (Round % 8 == 1) Bytes.prepend(XmlHeader);
        }
        TvekXMLDocument Doc;
        try {
            const bool Partial = Round % 3 == 0;
            auto Stream = std::make_unique<TMemoryStream>(Bytes);
            Doc.LoadFromStream(Stream.get(), Partial);
            if (Partial) Stream.release(); // kept by the document
            for (int I = 0; I < Doc.Root()->Count(); ++I) {
                TvekXMLItem* Item = Doc.Root()->Items(I);
                Doc.LoadItem(Item);
                (void)Item->Prop("x");
            }
            (void)XmlSave(Doc);
        } catch (const Exception&) {
            // Invalid input: a clear error is all that is asked.
        }
    }
}

TEST(vekXMLReader, OldFormatHeaderReadsAttributesAsEightBitText) {
    TvekXMLDocument Doc;
    XmlLoad(Doc, "<?xml version=\"1.0\"?><a n=\"caf\xE9\"/>");
    EXPECT_TRUE(Doc.OldVersion());
    EXPECT_EQ(Doc.Root()->Prop("n"), QString::fromUtf16(u"caf\u00e9"));
    XmlLoad(Doc, "<?xml version=\"1.1\"?><a n=\"caf\xC3\xA9\"/>");
    EXPECT_FALSE(Doc.OldVersion());
    EXPECT_EQ(Doc.Root()->Prop("n"), QString::fromUtf16(u"caf\u00e9"));
}

TEST(vekXMLReader, LeavesTheStreamAfterTheLastTagRead) {
    TMemoryStream Stream(QByteArray("<a x=\"1\"/><b y=\"2\"/>tail"));
    TvekXMLItem First, Second;
    {
        TvekXMLReader Reader(&Stream);
        Reader.ReadRootItem(&First);
    }
    EXPECT_EQ(Stream.Position(), 10);
    {
        TvekXMLReader Reader(&Stream);
        Reader.ReadRootItem(&Second);
    }
    EXPECT_EQ(XmlDump(&First) + XmlDump(&Second), "a[x=\"1\"]b[y=\"2\"]");
}

TEST(vekXMLDocument, PartialLoadingKeepsUnloadableItemsOnDisk) {
    const QByteArray Text =
        XmlHeader + "<r><p n=\"1\" ld=\"0\"><c v=\"a\"/><c v=\"b\"/></p><p ld=\"0\"><c/></p></r>";
    auto* Stream = new TMemoryStream(Text);
    TvekXMLDocument Doc;
    Doc.LoadFromStream(Stream, true); // the document owns the stream now
    TvekXMLItem* P1 = Doc.Root()->Items(0);
    EXPECT_EQ(XmlDump(Doc.Root()), "r(p[n=\"1\"],p)");
    EXPECT_FALSE(P1->Loaded());
    EXPECT_TRUE(P1->Unloadable());

    // Saved while unloaded: the children come from disk, the items stay unloaded.
    EXPECT_EQ(XmlSave(Doc), Text);
    EXPECT_FALSE(P1->Loaded());

    Doc.LoadItem(P1);
    EXPECT_TRUE(P1->Loaded());
    EXPECT_EQ(XmlDump(P1), "p[n=\"1\"](c[v=\"a\"],c[v=\"b\"])");

    // Swapped out to the temporary file and back, changed on the way.
    P1->Items(0)->SetProp("v", "changed");
    Doc.UnloadItem(P1);
    EXPECT_FALSE(P1->Loaded());
    EXPECT_EQ(P1->Count(), 0);
    Doc.LoadItem(Doc.Root()->Items(1)); // still read from the source
    EXPECT_EQ(XmlDump(Doc.Root()->Items(1)), "p(c)");
    Doc.LoadItem(P1);
    EXPECT_EQ(XmlDump(P1), "p[n=\"1\"](c[v=\"changed\"],c[v=\"b\"])");

    // An unloadable item that never was on disk has nothing to read back.
    TvekXMLItem* Fresh = Doc.Root()->Add("fresh");
    Fresh->SetUnloadable(true);
    Fresh->Clear();
    Doc.LoadItem(Fresh);
    EXPECT_EQ(Fresh->Count(), 0);
    EXPECT_TRUE(XmlSave(Doc).endsWith("<fresh ld=\"0\"/></r>"));
}

TEST(vekXMLDocument, FullLoadKeepsTheMarkerForTheNextSave) {
    const QByteArray Text = XmlHeader + "<r><p ld=\"0\"><c/></p></r>";
    TvekXMLDocument Doc;
    XmlLoad(Doc, Text);
    EXPECT_EQ(XmlDump(Doc.Root()), "r(p(c))");
    EXPECT_TRUE(Doc.Root()->Items(0)->Loaded());
    EXPECT_EQ(XmlSave(Doc), Text);
}

TEST(vekXMLDocument, SaveToFileReplacesTheFileAndReloadsIt) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Name = Dir.filePath("doc.xml");
    TvekXMLDocument Doc;
    Doc.SetAutoIndent(true);
    Doc.Root()->SetName("r");
    TvekXMLItem* P = Doc.Root()->Add("p");
    P->SetUnloadable(true);
    P->Add("c")->SetProp("t", "a \"quoted\" <value> & more\r\n");
    Doc.SaveToFile(Name);
    EXPECT_FALSE(QFile::exists(Name + ".tmp"));
    // Reloaded with partial loading: the unloadable item is on disk again.
    ASSERT_EQ(Doc.Root()->Count(), 1);
    EXPECT_FALSE(Doc.Root()->Items(0)->Loaded());

    // Saved again over the file it reads its unloaded items from.
    Doc.Root()->Add("q");
    Doc.SaveToFile(Name);
    Doc.LoadItem(Doc.Root()->Items(0));
    EXPECT_EQ(Doc.Root()->Items(0)->Items(0)->Prop("t"), "a \"quoted\" <value> & more\r\n");

    // An independent parser accepts the file.
    QProcess Lint;
    Lint.start("xmllint", {"--noout", Name});
    ASSERT_TRUE(Lint.waitForFinished(30000));
    EXPECT_EQ(Lint.exitCode(), 0) << Lint.readAllStandardError().constData();
}

TEST(vekXMLDocument, FailedSaveLeavesTheOldFileAndTheTreeWhole) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // A folder in the way is refused before anything is written.
    const QString Blocked = Dir.filePath("blocked");
    ASSERT_TRUE(QDir().mkpath(Blocked + "/inside"));
    TvekXMLDocument Doc;
    Doc.Root()->SetName("r");
    EXPECT_THROW(Doc.SaveToFile(Blocked), EFOpenError);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"blocked"});
    EXPECT_TRUE(QDir(Blocked + "/inside").exists());
    EXPECT_THROW(Doc.SaveToFile(Dir.filePath("missing/doc.xml")), EFOpenError);
    EXPECT_EQ(Doc.Root()->Name(), "r");

    // A good file survives a failed save of a document whose unloaded items it holds.
    const QString Good = Dir.filePath("good.xml");
    Doc.Root()->Add("p")->SetUnloadable(true);
    Doc.Root()->Items(0)->Add("c");
    Doc.SaveToFile(Good);
    const QByteArray Before = ReadFileBytes(Good);
    {
        // The write itself fails half-way, while the unloaded item is read from the old file.
        TFileSizeLimit Limit(16);
        EXPECT_THROW(Doc.SaveToFile(Good), EWriteError);
    }
    EXPECT_EQ(ReadFileBytes(Good), Before);
    TMemoryStream Copy;
    Doc.SaveToStream(&Copy);
    EXPECT_EQ(Copy.Bytes(), Before);
}

namespace vek_xml_test {

// Each element handed on as "depth name[text]", for comparison with the tree read the usual way.
class XmlElementLines : public TvekXMLVisitor {
public:
    QStringList Lines;
    void Element(int Depth, const QString& Name, const QString& Text) override {
        Lines << QString::number(Depth) + u' ' + Name + (Text.isEmpty() ? QString() : u'[' + Text + u']');
    }
};

void XmlTreeLines(const TvekXMLItem* Item, int Depth, QStringList& Lines) {
    for (int I = 0; I < Item->Count(); ++I) {
        const TvekXMLItem* Child = Item->Items(I);
        Lines << QString::number(Depth) + u' ' + Child->Name() +
                     (Child->Text().isEmpty() ? QString() : u'[' + Child->Text() + u']');
        XmlTreeLines(Child, Depth + 1, Lines);
    }
}

} // namespace vek_xml_test

// Pages on disk are read element by element, without items: the elements, and every refusal, are
// those the item reader gives.
TEST(vekXMLReader, ElementsHandedOnAreThoseOfTheTree) {
    QByteArray Deep;
    for (int I = 0; I <= vekXMLMaxDepth; ++I) Deep += "<a>";
    QByteArray Fits;
    for (int I = 0; I < vekXMLMaxDepth; ++I) Fits += "<a>";
    const QByteArray Cases[] = {
        "<a b=\"1\" c=\"2\"><d/><e x=\"&#34;\" /></a>",
        "<r><a q=\"1\"><x/><y v=\"\xC4\xB0\"/></a><b v=\"2\"/><c><d><e/></d></c></r>",
        "<a><b/>", // the end of the stream closes open elements
        "<a>text <!-- x > y --> more<b/></a>",
        "<A><b></B></a>",
        "<r><a q=\"1\" ld=\"0\"><b/></a><c LD=\"0\" q=\"2\"><d/></c><e ld=\"0\"/></r>",
        "<r/>",
        "</r>",
        "",
        "<r><b <c/></r>",
        "<r><a></c></r>",
        "<r><a><b></a></b></r>",
        "<r><></r>",
        "<r><a/><b/><c x=\"1\"",
        Deep,
        Fits,
    };
    for (const QByteArray& In : Cases) {
        SCOPED_TRACE(In.left(80).constData());
        TMemoryStream TreeStream(XmlHeader + In);
        TvekXMLReader TreeReader(&TreeStream);
        TreeReader.ReadHeader();
        TvekXMLItem Root;
        bool TreeRefused = false;
        try {
            TreeReader.ReadRootItem(&Root);
        } catch (const TvekInvalidXMLException&) {
            TreeRefused = true;
        }

        TMemoryStream Stream(XmlHeader + In);
        TvekXMLReader Reader(&Stream);
        Reader.ReadHeader();
        XmlElementLines Elements;
        bool Refused = false;
        bool Read = false;
        try {
            Read = Reader.ReadElements(Elements);
        } catch (const TvekInvalidXMLException& E) {
            EXPECT_EQ(E.Message(), "Invalid file format");
            Refused = true;
        }
        EXPECT_EQ(Refused, TreeRefused);
        if (TreeRefused) continue;
        EXPECT_EQ(Read, !Root.Name().isEmpty() && !Root.Name().startsWith(u'/'));
        QStringList Expected;
        XmlTreeLines(&Root, 0, Expected);
        EXPECT_EQ(Elements.Lines, Expected);
        // Both leave the stream at the same place.
        EXPECT_EQ(Reader.Position(), TreeReader.Position());
    }
}

namespace vek_xml_test {

// The bytes the writer gives for an item and its children.
QByteArray XmlItemBytes(TvekXMLItem* Item) {
    TMemoryStream Stream;
    TvekXMLWriter Writer(&Stream);
    Writer.WriteRootItem(Item);
    return Stream.Bytes();
}

// A small record, its elements at known places: a[x="1"] holding b, then a again.
QByteArray XmlSmallRecord() {
    TvekXMLItem P;
    P.SetName("p");
    TvekXMLItem* A = P.Add("a");
    A->SetText("x=\"1\"");
    A->Add("b");
    P.Add("a");
    QByteArray Record;
    EXPECT_TRUE(TvekXMLPacked::Pack(&P, {}, Record));
    return Record;
}

} // namespace vek_xml_test

// Pages swapped out are kept in a packed form where they can be: read back (as items, element by
// element, or written into a saved file) they must give what writing them as XML and reading that back
// gave, odd names and texts included; what packing cannot keep goes as XML.
TEST(vekXMLDocument, SwappedItemsReadBackAsTheirXmlWould) {
    const struct {
        const char* What;
        std::function<void(TvekXMLItem*, TvekXMLDocument&)> Fill;
        bool Packed;
    } Cases[] = {
        {"a page of bands and objects",
         [](TvekXMLItem* P, TvekXMLDocument&) {
             for (int Row = 0; Row < 3; ++Row) {
                 TvekXMLItem* Band = P->Add("b1");
                 Band->SetText(QStringLiteral("t=\"%1\" h=\"18.9\"").arg(Row * 18.9));
                 Band->Add("m2")->SetText(
                     QStringLiteral("x=\"Row %1\" s=\"&#34;q&#34; &#38; \u00E9\u20AC\"").arg(Row));
                 Band->Add("m3");
             }
             P->Add("TvekMemoView")->SetText("Name=\"Memo1\" Text=\"\"");
         },
         true},
        {"nothing on the page", [](TvekXMLItem*, TvekXMLDocument&) {}, true},
        {"text after a blank", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText(" x=\"1\""); },
         true},
        {"text after two blanks", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("  x=\"1\""); },
         true},
        {"text ending in a blank", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("x=\"1\" "); },
         false},
        {"text ending in a blank, with children",
         [](TvekXMLItem* P, TvekXMLDocument&) {
             TvekXMLItem* A = P->Add("a");
             A->SetText("x=\"1\" ");
             A->Add("c");
         },
         false},
        {"text ending in '/'",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->Add("c")->SetText("x=1/"); }, false},
        {"'<' in a text", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("x=\"<\""); }, false},
        {"'>' in a text", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("x=\">\""); }, false},
        {"a marker in a text",
         [](TvekXMLItem* P, TvekXMLDocument&) {
             TvekXMLItem* A = P->Add("a");
             A->SetText("q=\"1\" LD=\"0\"");
             A->Add("c");
         },
         false},
        {"a marker in the text of an item without children",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("q=\"1\" ld=\"0\""); }, true},
        {"a value like a marker",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("old=\"0\" d=\"0\""); }, true},
        {"a pair of surrogates",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText(QStringLiteral("v=\"\U0001F600\"")); },
         false},
        {"half a pair",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText(QString(QChar(0xD800))); }, false},
        {"a control character", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetText("v=\"\t\""); },
         false},
        {"a name beyond ASCII",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add(QStringLiteral("\u00E9t\u00E9")); }, false},
        {"a name with a blank", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a b"); }, false},
        {"an empty name", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->Add(""); }, false},
        {"an element's content", [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("a")->SetValue("words"); },
         false},
        {"an unloadable item with children",
         [](TvekXMLItem* P, TvekXMLDocument&) {
             TvekXMLItem* Q = P->Add("q");
             Q->SetUnloadable(true);
             Q->Add("c")->SetText("v=\"1\"");
         },
         true},
        {"an unloadable item without children",
         [](TvekXMLItem* P, TvekXMLDocument&) { P->Add("q")->SetUnloadable(true); }, false},
        {"a swapped item inside",
         [](TvekXMLItem* P, TvekXMLDocument& Doc) {
             TvekXMLItem* Q = P->Add("q");
             Q->SetUnloadable(true);
             Q->SetText("n=\"2\"");
             Q->Add("c")->SetText("v=\"1\"");
             Q->Add("c")->Add("d");
             Doc.UnloadItem(Q);
             P->Add("e");
         },
         true},
        {"nested past the reader's depth",
         [](TvekXMLItem* P, TvekXMLDocument&) {
             for (int I = 0; I < vekXMLMaxDepth + 2; ++I) P = P->Add("a");
         },
         false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TvekXMLDocument Doc;
        Doc.Root()->SetName("r");
        TvekXMLItem* P = Doc.Root()->Add("p");
        P->SetUnloadable(true);
        P->SetText("n=\"1\"");
        C.Fill(P, Doc);
        QByteArray Record;
        EXPECT_EQ(TvekXMLPacked::Pack(
                      P,
                      [&Doc](const TvekXMLItem* Inner, TvekXMLItem* Into) {
                          TvekXMLItem Copy;
                          EXPECT_TRUE(Doc.ReadStoredItem(Inner, &Copy));
                          while (Copy.Count() > 0) Into->AddItem(Copy.Items(0));
                      },
                      Record),
                  C.Packed);

        // The document saved with the page in memory and read back: the reference.
        TvekXMLDocument Reference;
        bool ReferenceRefused = false;
        try {
            XmlLoad(Reference, XmlSave(Doc));
        } catch (const TvekInvalidXMLException&) {
            ReferenceRefused = true;
        }
        Doc.UnloadItem(P);
        ASSERT_FALSE(P->Loaded());
        ASSERT_EQ(P->Count(), 0);

        XmlElementLines Elements;
        TvekXMLItem Copy;
        QByteArray Saved;
        try {
            EXPECT_TRUE(Doc.VisitStoredItem(P, Elements));
            EXPECT_TRUE(Doc.ReadStoredItem(P, &Copy));
            Saved = XmlSave(Doc);
            EXPECT_FALSE(ReferenceRefused);
        } catch (const TvekInvalidXMLException&) {
            EXPECT_TRUE(ReferenceRefused);
            EXPECT_THROW(Doc.LoadItem(P), TvekInvalidXMLException);
            continue;
        }
        ASSERT_FALSE(ReferenceRefused);
        TvekXMLItem* Expected = Reference.Root()->Items(0);
        QStringList ExpectedLines;
        XmlTreeLines(Expected, 0, ExpectedLines);
        EXPECT_EQ(Elements.Lines, ExpectedLines);
        // Markers included: the children's bytes as they are written.
        Copy.SetUnloadable(true);
        EXPECT_EQ(XmlItemBytes(&Copy), XmlItemBytes(Expected));
        EXPECT_EQ(Saved, XmlSave(Reference));
        // Indented, each element on a line of its own at its depth.
        Doc.SetAutoIndent(true);
        Reference.SetAutoIndent(true);
        EXPECT_EQ(XmlSave(Doc), XmlSave(Reference));
        Doc.SetAutoIndent(false);
        Reference.SetAutoIndent(false);
        Doc.LoadItem(P);
        EXPECT_TRUE(P->Loaded());
        EXPECT_EQ(XmlSave(Doc), XmlSave(Reference));
        // Swapped again once read: the same again.
        Doc.UnloadItem(P);
        EXPECT_EQ(XmlSave(Doc), XmlSave(Reference));
    }
}

// A damaged record is refused as any broken file is, by both readers, whatever the damage.
TEST(vekXMLDocument, DamagedSwappedRecordsRaiseInvalidFileFormat) {
    const QByteArray Good = XmlSmallRecord();
    ASSERT_EQ(Good.size(), 57);
    const auto Patched = [&Good](int At, quint64 Value, int Size) {
        QByteArray Bytes = Good;
        for (int I = 0; I < Size; ++I) Bytes[At + I] = char((Value >> (8 * I)) & 0xFF);
        return Bytes;
    };
    const struct {
        const char* What;
        QByteArray Bytes;
    } Cases[] = {
        {"not a record", QByteArray("\x01VK2") + Good.mid(4)},
        {"one element more than there are", Patched(4, 4, 4)},
        {"one element less", Patched(4, 2, 4)},
        {"longer than the file", Patched(8, 1000, 8)},
        {"longer than its elements", Patched(8, 42, 8) + "x"},
        {"shorter than its elements", Patched(8, 40, 8)},
        {"the first element deeper than the item's children", Patched(16, 1, 2)},
        {"a depth two below the last", Patched(49, 3, 2)},
        {"a name not met before", Patched(18, 3, 2)},
        {"an empty name", Patched(24, 0, 4)},
        {"a name beyond the record", Patched(24, 0x40000000, 4)},
        {"a text beyond the record", Patched(20, 0x7FFFFFFF, 4)},
        {"a text one unit too long", Patched(20, 0x40000006, 4)},
        {"a wide text beyond the record", Patched(20, 100, 4)},
    };
    std::vector<std::pair<std::string, QByteArray>> All;
    for (const auto& C : Cases) All.emplace_back(C.What, C.Bytes);
    for (int Cut = 0; Cut < Good.size(); ++Cut)
        All.emplace_back("cut at " + std::to_string(Cut), Good.left(Cut));
    for (const auto& [What, Bytes] : All) {
        SCOPED_TRACE(What);
        ASSERT_NE(Bytes, Good);
        TMemoryStream Stream(Bytes);
        TvekXMLItem Into;
        try {
            TvekXMLPacked::Read(&Stream, 0, &Into);
            ADD_FAILURE() << "read";
        } catch (const TvekInvalidXMLException& E) {
            EXPECT_EQ(E.Message(), "Invalid file format");
        }
        XmlElementLines Elements;
        EXPECT_THROW(TvekXMLPacked::Visit(&Stream, 0, Elements), TvekInvalidXMLException);
    }
    // The record itself reads, from where it stands in a longer file.
    TMemoryStream Stream("junk" + Good + "more");
    ASSERT_TRUE(TvekXMLPacked::IsPacked(&Stream, 4));
    EXPECT_FALSE(TvekXMLPacked::IsPacked(&Stream, 0));
    TvekXMLItem Into;
    TvekXMLPacked::Read(&Stream, 4, &Into);
    EXPECT_EQ(XmlDump(&Into), "(a[x=\"1\"](b),a)");
    XmlElementLines Elements;
    TvekXMLPacked::Visit(&Stream, 4, Elements);
    EXPECT_EQ(Elements.Lines, QStringList({"0 a[x=\"1\"]", "1 b", "0 a"}));
}

// Deflated records, alone or with an earlier one for dictionary, read as the record they hold; damage
// to them, to what they unpack to or to the key they name is refused as any broken file is.
TEST(vekXMLDocument, DeflatedSwappedRecordsReadBackAndRefuseDamage) {
    using namespace vek_xml_test;
    const QByteArray Good = XmlSmallRecord();
    QByteArray Key = Good;
    TvekXMLPacked::Deflate(Key);
    QByteArray Keyed = Good;
    TvekXMLPacked::Deflate(Keyed, Good, 4);
    ASSERT_EQ(Key.left(4), QByteArray("\x01VKZ"));
    ASSERT_EQ(Keyed.left(4), QByteArray("\x01VKD"));
    // "junk", the key, the keyed record: the keyed one at 4 + Key.size().
    const QByteArray File = "junk" + Key + Keyed;
    const qint64 KeyedAt = 4 + Key.size();
    const auto Reads = [](const QByteArray& Bytes, qint64 At) {
        TMemoryStream Stream(Bytes);
        EXPECT_TRUE(TvekXMLPacked::IsPacked(&Stream, At));
        TvekXMLItem Into;
        TvekXMLPacked::Read(&Stream, At, &Into);
        XmlElementLines Elements;
        TvekXMLPacked::Visit(&Stream, At, Elements);
        EXPECT_EQ(Elements.Lines, QStringList({"0 a[x=\"1\"]", "1 b", "0 a"}));
        return XmlDump(&Into);
    };
    EXPECT_EQ(Reads(File, 4), "(a[x=\"1\"](b),a)");
    EXPECT_EQ(Reads(File, KeyedAt), "(a[x=\"1\"](b),a)");

    const auto Patched = [](QByteArray Bytes, qint64 At, quint64 Value, int Size) {
        for (int I = 0; I < Size; ++I) Bytes[qsizetype(At) + I] = char((Value >> (8 * I)) & 0xFF);
        return Bytes;
    };
    QByteArray Inner = Patched(Good, 4, 4, 4); // one element more than there are
    TvekXMLPacked::Deflate(Inner);
    QByteArray NotARecord("\x01VK2 not a record at all");
    TvekXMLPacked::Deflate(NotARecord);
    QByteArray OtherKey = Patched(Good, 20, 0x40000002, 4);
    QByteArray KeyedOnOther = Good;
    TvekXMLPacked::Deflate(KeyedOnOther, OtherKey, 4);
    const struct {
        const char* What;
        QByteArray Bytes;
        qint64 At;
    } Cases[] = {
        {"packed longer than the file", Patched(File, 4 + 8, 100000, 8), 4},
        {"packed shorter than its data", Patched(File, 4 + 8, quint64(Key.size() - 17), 8), 4},
        {"a damaged deflate stream", Patched(File, 4 + 22, 0xFF, 1), 4},
        {"a damaged record inside", "junk" + Inner, 4},
        {"no record inside", "junk" + NotARecord, 4},
        {"a key after the record", Patched(File, KeyedAt + 16, quint64(KeyedAt), 8), KeyedAt},
        {"a key before the file", Patched(File, KeyedAt + 16, quint64(-4), 8), KeyedAt},
        {"a key that is no deflated record", Patched(File, KeyedAt + 16, 0, 8), KeyedAt},
        {"a key of other bytes than the dictionary", "junk" + Key + KeyedOnOther, KeyedAt},
        {"a keyed record longer than the file", Patched(File, KeyedAt + 8, 100000, 8), KeyedAt},
    };
    std::vector<std::tuple<std::string, QByteArray, qint64>> All;
    for (const auto& C : Cases) All.emplace_back(C.What, C.Bytes, C.At);
    for (qsizetype Cut = KeyedAt; Cut < File.size(); ++Cut)
        All.emplace_back("cut at " + std::to_string(Cut), File.left(Cut), KeyedAt);
    for (qsizetype Cut = 4; Cut < KeyedAt; ++Cut)
        All.emplace_back("key cut at " + std::to_string(Cut), File.left(Cut), 4);
    for (const auto& [What, Bytes, At] : All) {
        SCOPED_TRACE(What);
        TMemoryStream Stream(Bytes);
        TvekXMLItem Into;
        EXPECT_THROW(TvekXMLPacked::Read(&Stream, At, &Into), TvekInvalidXMLException);
        XmlElementLines Elements;
        EXPECT_THROW(TvekXMLPacked::Visit(&Stream, At, Elements), TvekInvalidXMLException);
    }
}

// Many pages swapped: the first ones packed only, then deflated alone, then with a key, and the keys
// themselves read back in any order, again after being read, and in the saved document, as the pages
// were.
TEST(vekXMLDocument, ManySwappedPagesReadBackInAnyOrder) {
    using namespace vek_xml_test;
    constexpr int Pages = 3 * TvekXMLPacked::KeyEvery + 5;
    TvekXMLDocument Doc;
    // Past the first few pages, as a long report's are.
    Doc.SetSwapDeflatedFrom(1000);
    Doc.SetSwapKeyedFrom(2000);
    Doc.Root()->SetName("r");
    for (int N = 0; N < Pages; ++N) {
        TvekXMLItem* P = Doc.Root()->Add("p");
        P->SetUnloadable(true);
        for (int Row = 0; Row < 4 + N % 3; ++Row) {
            TvekXMLItem* Band = P->Add("b");
            Band->SetText(QStringLiteral("t=\"%1\"").arg(Row * 23.4));
            Band->Add("m")->SetText(QStringLiteral("u=\"Row %1 of page %2\"").arg(Row).arg(N));
        }
    }
    const QByteArray Reference = XmlSave(Doc);
    QStringList Dumps;
    for (int N = 0; N < Pages; ++N) Dumps << XmlDump(Doc.Root()->Items(N));
    for (int N = 0; N < Pages; ++N) Doc.UnloadItem(Doc.Root()->Items(N));
    EXPECT_EQ(XmlSave(Doc), Reference);
    // Backwards, then every seventh again after it was loaded and swapped anew.
    for (int N = Pages - 1; N >= 0; --N) {
        SCOPED_TRACE(N);
        TvekXMLItem Copy;
        ASSERT_TRUE(Doc.ReadStoredItem(Doc.Root()->Items(N), &Copy));
        EXPECT_EQ(XmlDump(&Copy), Dumps[N]);
    }
    for (int N = 0; N < Pages; N += 7) {
        Doc.LoadItem(Doc.Root()->Items(N));
        EXPECT_EQ(XmlDump(Doc.Root()->Items(N)), Dumps[N]);
        Doc.UnloadItem(Doc.Root()->Items(N));
    }
    for (int N = 0; N < Pages; ++N) {
        TvekXMLItem Copy;
        ASSERT_TRUE(Doc.ReadStoredItem(Doc.Root()->Items(N), &Copy));
        EXPECT_EQ(XmlDump(&Copy), Dumps[N]) << N;
    }
    EXPECT_EQ(XmlSave(Doc), Reference);
}

// Pages read for the last time give their space in the temporary file back, in any order: a key stays
// until the pages deflated with it are given back too, and the holes leave every other page whole.
// Those given back refuse every way of reading them.
TEST(vekXMLDocument, GivenBackPagesFreeTheirSpaceAndLeaveTheOthersWhole) {
    using namespace vek_xml_test;
    const vek_test::TOwnTempFolder Temp;
    ASSERT_TRUE(Temp.IsValid());
    const auto Blocks = [&Temp] { return Temp.Blocks(); };

    constexpr int Pages = 3 * TvekXMLPacked::KeyEvery + 5;
    TvekXMLDocument Doc;
    Doc.SetSwapDeflatedFrom(0);
    Doc.SetSwapKeyedFrom(2000);
    Doc.Root()->SetName("r");
    // Letters at random: about ten kilobytes a page once deflated, so that holes free whole blocks.
    QRandomGenerator Random(98);
    for (int N = 0; N < Pages; ++N) {
        TvekXMLItem* P = Doc.Root()->Add("p");
        P->SetUnloadable(true);
        for (int Row = 0; Row < 40; ++Row) {
            QString Text(400, u'a');
            for (QChar& C : Text) C = QChar(u'a' + Random.bounded(26));
            P->Add("b")->SetText(QStringLiteral("u=\"%1\"").arg(Text));
        }
    }
    QStringList Dumps;
    for (int N = 0; N < Pages; ++N) Dumps << XmlDump(Doc.Root()->Items(N));
    for (int N = 0; N < Pages; ++N) Doc.UnloadItem(Doc.Root()->Items(N));
    const qint64 Whole = Blocks();
    ASSERT_GT(Whole, 1000); // half a megabyte and more

    // Every fifth page and the last stay; the rest go, shuffled.
    std::vector<int> Gone;
    for (int N = 0; N < Pages - 1; ++N)
        if (N % 5 != 0) Gone.push_back(N);
    for (size_t I = Gone.size() - 1; I > 0; --I) std::swap(Gone[I], Gone[Random.bounded(quint32(I + 1))]);
    for (int N : Gone) Doc.GiveBackStoredItem(Doc.Root()->Items(N));
    // Twelve pages stay, and four keys for them, with the blocks they share with pages given back.
    const qint64 Left = Blocks();
    EXPECT_LT(Left, Whole / 2) << Whole;

    for (int N = 0; N < Pages; ++N) {
        SCOPED_TRACE(N);
        TvekXMLItem* Item = Doc.Root()->Items(N);
        TvekXMLItem Copy;
        XmlElementLines Elements;
        if (N % 5 == 0 || N == Pages - 1) {
            ASSERT_TRUE(Doc.ReadStoredItem(Item, &Copy));
            EXPECT_EQ(XmlDump(&Copy), Dumps[N]);
            EXPECT_TRUE(Doc.VisitStoredItem(Item, Elements));
            EXPECT_EQ(Elements.Lines.size(), 40);
        } else {
            EXPECT_FALSE(Item->Loaded());
            EXPECT_THROW(Doc.ReadStoredItem(Item, &Copy), EInvalidOp);
            EXPECT_THROW(Doc.VisitStoredItem(Item, Elements), EInvalidOp);
            EXPECT_THROW(Doc.LoadItem(Item), EInvalidOp);
        }
    }
    EXPECT_THROW(XmlSave(Doc), EInvalidOp);
    // A page given back twice, or one in memory, changes nothing.
    Doc.GiveBackStoredItem(Doc.Root()->Items(1));
    Doc.LoadItem(Doc.Root()->Items(0));
    Doc.GiveBackStoredItem(Doc.Root()->Items(0));
    EXPECT_EQ(XmlDump(Doc.Root()->Items(0)), Dumps[0]);
    EXPECT_EQ(Blocks(), Left);

    // Pages swapped once every key is gone, as a build's second pass swaps after its first pass was
    // given back, take a key that is still there.
    for (int N = 1; N < Pages; ++N) Doc.GiveBackStoredItem(Doc.Root()->Items(N));
    for (int N = 0; N < 5; ++N) {
        TvekXMLItem* P = Doc.Root()->Add("p");
        P->SetUnloadable(true);
        P->Add("b")->SetText(QStringLiteral("u=\"second pass %1\"").arg(N));
        Doc.UnloadItem(P);
    }
    for (int N = 0; N < 5; ++N) {
        TvekXMLItem Copy;
        ASSERT_TRUE(Doc.ReadStoredItem(Doc.Root()->Items(Pages + N), &Copy));
        EXPECT_EQ(XmlDump(&Copy), QStringLiteral("p(b[u=\"second pass %1\"])").arg(N));
    }
}
