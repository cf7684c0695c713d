#include "core/xml/vekXMLSerializer.h"

#include "core/report/vekClass.h"
#include "tests/core/report/vekTestObjects.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace vekora;

namespace vek_serializer_test {

const QByteArray TemplateHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

QByteArray SaveTree(TvekComponent* Root) {
    TMemoryStream Stream;
    Root->SaveToStream(&Stream);
    return Stream.Bytes();
}

// Reads Bytes into Root through a serializer of its own; returns the serializer's errors.
QStringList LoadTree(TvekComponent* Root, const QByteArray& Bytes) {
    TMemoryStream Stream(Bytes);
    TvekXMLSerializer Serializer(&Stream);
    Serializer.ReadRootComponent(Root);
    return Serializer.Errors()->ToStringList();
}

QByteArray TemplateFixture(const QString& Name) {
    return ReadFileBytes(QStringLiteral(VEKORA_TEST_DATA "/xml/") + Name);
}

// A report with one object of every kind the serializer handles.
struct TSampleReport {
    TvekTestReport Report{nullptr};
    TvekTestPage* Page;
    TvekTestBand* Band;
    TvekTestBoxView* Box;
    TvekTestMemoView* Memo;

    TSampleReport() {
        vekRegisterTestObjects();
        Report.FTitle = "Sales & \"Co\"";
        Page = new TvekTestPage(&Report);
        Page->SetName("Page1");
        Page->SetBounds(0, 0, 793.7, 1122.5);
        Band = new TvekTestBand(Page);
        Band->SetName("Band1");
        Band->SetBounds(0, 100, 718.1, 37.8);
        Box = new TvekTestBoxView(Band);
        Box->SetName("Box1");
        Box->SetBounds(1.5, 2, 100, 20.25);
        Box->FCaption = "Say \"hi\" <now> & \u00e9\u20ac";
        Box->FCount = 3;
        Box->FBig = 9007199254740993LL; // 2^53 + 1: no double holds it
        Box->SetTag(-5000000000LL);
        Box->FKind = tskTwo;
        Box->FKinds = {tskOne, tskTwo};
        Box->FRatio = 0.5f;
        Box->FLetter = QChar(u'Z');
        Box->FLines.SetText("alpha\nbeta\n");
        Box->FFrame->FTyp = {tskNone, tskTwo};
        Box->FFrame->FWidth = 2;
        Box->FValue = Variant(QStringLiteral("v1"));
        Box->FOnBeforePrint = "Box1OnBeforePrint";
        Box->FPoints = {1, 300, -5};
        TvekFont Font;
        Font.SetName("Courier New");
        Font.SetSize(12);
        Font.SetStyle({fsBold});
        Box->SetFont(&Font);
        Memo = new TvekTestMemoView(Band);
        Memo->SetName("Memo1");
        Memo->SetBounds(120, 2, 200, 20);
        Memo->FText = "A\r\nB\r\n";
        Memo->FAutoWidth = true;
        Box->FLink = Memo;
    }
};

} // namespace vek_serializer_test

using namespace vek_serializer_test;

TEST(vekXMLSerializer, TemplateIsWrittenByteForByte) {
    TSampleReport Sample;
    const QByteArray Saved = SaveTree(&Sample.Report);
    EXPECT_EQ(Saved, TemplateFixture("sample_report.vk3")) << Saved.constData();
}

TEST(vekXMLSerializer, TemplateReloadsIntoAnEqualTree) {
    TSampleReport Sample;
    const QByteArray Saved = SaveTree(&Sample.Report);

    TvekTestReport Copy(nullptr);
    EXPECT_TRUE(LoadTree(&Copy, Saved).isEmpty());
    EXPECT_EQ(SaveTree(&Copy), Saved);

    ASSERT_EQ(Copy.AllObjects().size(), 4u);
    auto* Box = static_cast<TvekTestBoxView*>(Copy.FindObject("box1"));
    auto* Memo = static_cast<TvekTestMemoView*>(Copy.FindObject("Memo1"));
    ASSERT_NE(Box, nullptr);
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Box->Owner(), &Copy);
    EXPECT_EQ(Box->Parent()->Name(), "Band1");
    EXPECT_EQ(Box->FLink, Memo); // resolved after the whole tree was read
    EXPECT_EQ(Box->FBig, 9007199254740993LL);
    EXPECT_EQ(Box->Tag(), -5000000000LL);
    EXPECT_EQ(Box->FCaption, Sample.Box->FCaption);
    EXPECT_EQ(Box->FLines.Text(), "alpha\nbeta\n");
    EXPECT_EQ(Box->FPoints, (std::vector<int>{1, 300, -5}));
    EXPECT_EQ(Box->FFrame->FWidth, 2);
    EXPECT_EQ(Box->Font()->Name(), "Courier New");
    EXPECT_FALSE(Box->ParentFont());
    EXPECT_TRUE(Memo->ParentFont());
    EXPECT_EQ(Memo->FText, "A\r\nB");
    EXPECT_EQ(Copy.FTitle, Sample.Report.FTitle);
    EXPECT_FALSE(Box->IsLoading());
}

TEST(vekXMLSerializer, TemplateIsWellFormedXml) {
    TSampleReport Sample;
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Name = Dir.filePath("sample.vk3");
    TMemoryStream Stream;
    Sample.Report.SaveToStream(&Stream);
    Stream.SaveToFile(Name);
    QProcess Lint;
    Lint.start("xmllint", {"--noout", Name});
    ASSERT_TRUE(Lint.waitForFinished(30000));
    EXPECT_EQ(Lint.exitCode(), 0) << Lint.readAllStandardError().constData();
}

TEST(vekXMLSerializer, DefaultsAndAncestors) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Box = new TvekTestBoxView(&Report);
    auto* Ancestor = new TvekTestBoxView(&Report);
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOwner(&Report);

    // Declared defaults are skipped; floats without an ancestor are always written.
    EXPECT_EQ(Serializer.ObjToXML(Box),
              " Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Ratio=\"0\" Lines.Text=\"\" Frame.Width=\"1\"");
    Serializer.SetSerializeDefaultValues(true);
    EXPECT_TRUE(Serializer.ObjToXML(Box).contains(" Count=\"0\""));
    EXPECT_TRUE(Serializer.ObjToXML(Box).contains(" Visible=\"True\""));
    Serializer.SetSerializeDefaultValues(false);

    // Against an ancestor: floats within 1e-6 are equal, empty strings are never written, a reference
    // the ancestor has and the object lacks is "nil".
    Box->SetLeft(5 + 1e-7);
    Ancestor->SetLeft(5);
    Ancestor->FCaption = "abc";
    Ancestor->FLink = Ancestor;
    Ancestor->FLines.SetText("x");
    Box->FLines.SetText("x");
    EXPECT_EQ(Serializer.ObjToXML(Box, "", Ancestor), " Link=\"nil\"");
    Box->FLink = Ancestor;
    Box->FCount = 7;
    EXPECT_EQ(Serializer.ObjToXML(Box, "", Ancestor), " Count=\"7\"");

    // Prefixes reach nested objects and PropData.
    Box->FPoints = {1};
    // "Points" (a count and UTF-16 units), then a list holding the one-byte integer 1.
    EXPECT_EQ(Serializer.ObjToXML(Box, "Sub.", Ancestor).toStdString(),
              " Sub.Count=\"7\" Sub.PropData=\"0600000050006F0069006E007400730001020100\"");
    EXPECT_EQ(Serializer.ObjToXML(nullptr), "");
}

TEST(vekXMLSerializer, TextObjectsCarryTheirLinesInText) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Memo = new TvekTestMemoView(&Report);
    Memo->FText = "A\r\nB\r\n";
    TvekXMLSerializer Serializer(nullptr);
    EXPECT_TRUE(Serializer.ObjToXML(Memo).endsWith(" Text=\"A&#13;&#10;B\""));
    // An empty last line is kept: dropping the break would lose it.
    Memo->FText = "A\r\n\r\n";
    EXPECT_TRUE(Serializer.ObjToXML(Memo).endsWith(" Text=\"A&#13;&#10;&#13;&#10;\""));

    for (const QString Attr : {"Text=\"x&#10;y\"", "x=\"x&#10;y\"", "u=\"x&#10;y\""}) {
        Memo->FText.clear();
        Serializer.XMLToObj(Attr, Memo);
        EXPECT_EQ(Memo->FText, "x\ny") << Attr.toStdString();
    }
    // A text that holds entity names reads back as it was written, "&quot;" among them.
    Memo->FText = "Write &quot; or &amp; or &#34;";
    const QString Stored = Serializer.ObjToXML(Memo);
    Memo->FText.clear();
    Serializer.XMLToObj(Stored, Memo);
    EXPECT_EQ(Memo->FText, "Write &quot; or &amp; or &#34;") << Stored.toStdString();
    // So do the copies the engine prints, made through the stored form or property by property.
    auto* Copy = new TvekTestMemoView(&Report);
    Copy->Assign(Memo);
    EXPECT_EQ(Copy->FText, Memo->FText);
    Copy->FText.clear();
    Copy->AssignProperties(Memo);
    EXPECT_EQ(Copy->FText, Memo->FText);
    // In documents of the old format "u" holds UTF-8 bytes read one byte a character.
    Serializer.SetOldFormat(true);
    Serializer.XMLToObj(QString::fromLatin1("u=\"caf\xC3\xA9\""), Memo);
    EXPECT_EQ(Memo->FText, QString::fromUtf16(u"caf\u00e9"));
}

// An old-style header is also what a template written by hand has, in UTF-8 as it declares: a text
// that forms valid UTF-8 is read so, any other as the 8-bit text it was.
TEST(vekXMLSerializer, OldFormatTextsThatAreUtf8ReadAsUtf8) {
    vekRegisterTestObjects();
    TvekTestBoxView Box(nullptr);
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOldFormat(true);
    const struct {
        const char* Bytes;
        const char16_t* Text;
    } Cases[] = {
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         u"Gr\u00f6\u00dfe"},
        {"caf\xE9", u"caf\u00e9"},               // not UTF-8: the 8-bit text
        {"\xC3\xA9\xC3", u"\u00c3\u00a9\u00c3"}, // a cut sequence is not UTF-8 either
        {"plain", u"plain"},
    };
    for (const auto& C : Cases) {
        Serializer.XMLToObj(QStringLiteral("Caption=\"") + QString::fromLatin1(C.Bytes) + u'"', &Box);
        EXPECT_EQ(Box.FCaption, QString::fromUtf16(C.Text)) << C.Bytes;
    }
}

TEST(vekXMLSerializer, AttributesAreAppliedOneByOneAndFailuresCollected) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Box = new TvekTestBoxView(&Report);
    Box->SetName("Box1");
    auto* Other = new TvekTestBoxView(&Report);
    Other->SetName("Other");
    Box->FLink = Other;
    Box->FCount = 4;
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOwner(&Report);

    const QString Attributes =
        "Count=\"abc\" Caption=\"A&#10;B\" Width=\"12,5\" Frame.Width=\"2\" Nope.Width=\"3\" Unknown=\"1\" "
        "Kind=\"tskNine\" Kinds=\"99\" Big=\"-9223372036854775808\" Ratio=\"x\" l=\"7\" Top = \"3\" "
        "Link=\"Nobody\" Total=\"5\" Letter=\"65\" Value=\"&#60;\" OnBeforePrint=\"Go\" Tag=\"&#4a;\" "
        "Lines.Text=\"one&#13;&#10;two\" Visible=\"0\" Align=\"baWidth\"";
    Serializer.XMLToObj(Attributes, Box);
    Serializer.FixupReferences();

    EXPECT_EQ(Box->FCount, 4);
    EXPECT_EQ(Box->FCaption, "A\nB");
    EXPECT_EQ(Box->Width(), 12.5);
    EXPECT_EQ(Box->FFrame->FWidth, 2);
    EXPECT_EQ(Box->FKind, tskNone);
    EXPECT_EQ(Box->FKinds, TvekTestKinds());
    EXPECT_EQ(Box->FBig, std::numeric_limits<qint64>::min());
    EXPECT_EQ(Box->Left(), 7);
    EXPECT_EQ(Box->Top(), 3);
    EXPECT_EQ(Box->FLink, Other); // an unresolved name keeps the reference
    EXPECT_EQ(Box->FLetter, QChar(u'A'));
    EXPECT_EQ(Box->FValue.ToString(), "<");
    EXPECT_EQ(Box->FOnBeforePrint, "Go");
    EXPECT_EQ(Box->FLines.Count(), 2);
    EXPECT_FALSE(Box->Visible());
    EXPECT_EQ(Box->FAlign, baWidth);
    // Five failures, each listed once; unknown properties and paths are no failure.
    EXPECT_EQ(Serializer.Errors()->Count(), 5) << Serializer.Errors()->Text().toStdString();

    Serializer.XMLToObj("Link=\"nil\"", Box);
    Serializer.FixupReferences();
    EXPECT_EQ(Box->FLink, nullptr);
    Serializer.XMLToObj("Link=\"other\"", Box);
    Serializer.FixupReferences();
    EXPECT_EQ(Box->FLink, Other);
    // A reference to an object of the wrong class is an error, not a bad pointer.
    auto* Page = new TvekTestPage(&Report);
    Page->SetName("Page1");
    Serializer.XMLToObj("Link=\"Page1\"", Box);
    Serializer.FixupReferences();
    EXPECT_EQ(Box->FLink, Other);
    EXPECT_EQ(Serializer.Errors()->Count(), 6);

    // The report keeps its name whatever a template says.
    Report.SetName("Rep");
    Serializer.XMLToObj("Name=\"Other\" Title=\"T\"", &Report);
    EXPECT_EQ(Report.Name(), "Rep");
    EXPECT_EQ(Report.FTitle, "T");
}

TEST(vekXMLSerializer, BrokenPropDataIsDroppedAndSaid) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Box = new TvekTestBoxView(&Report);
    TvekXMLSerializer Serializer(nullptr);
    Serializer.XMLToObj("PropData=\"06000000500006006F00\" Count=\"2\"", Box);
    Serializer.XMLToObj("PropData=\"zz\" Caption=\"c\"", Box);
    EXPECT_EQ(Box->FCount, 2);
    EXPECT_EQ(Box->FCaption, "c");
    EXPECT_TRUE(Box->FPoints.empty());
    // Each attribute that could not be read is said; the rest of the attributes apply.
    EXPECT_EQ(Serializer.Errors()->Count(), 2) << Serializer.Errors()->Text().toStdString();
}

TEST(vekXMLSerializer, UnknownClassesAndBadValuesDoNotStopTheLoad) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    const QStringList Errors = LoadTree(&Report, TemplateFixture("broken_report.vk3"));
    EXPECT_EQ(Errors, QStringList({"'abc' is not a valid integer value", "Cannot find class TvekNope",
                                   "Cannot find class TvekTestFrame"}));
    ASSERT_NE(Report.FindObject("Page1"), nullptr);
    auto* Box = static_cast<TvekTestBoxView*>(Report.FindObject("Box1"));
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->FCaption, "after the bad count");
    EXPECT_EQ(Box->FLink, static_cast<TvekTestBoxView*>(Report.FindObject("Box2")));
    // The subtree of an unknown class is skipped with it; a second element of one name (names compare
    // without case) is a second object with a name of its own, and the first keeps its values.
    EXPECT_EQ(Report.FindObject("Hidden"), nullptr);
    EXPECT_EQ(Report.AllObjects().size(), 5u);
    EXPECT_EQ(static_cast<TvekTestBoxView*>(Report.FindObject("Box2"))->FCount, 5);
    int Nines = 0;
    for (TvekComponent* Obj : Report.AllObjects())
        if (auto* B = dynamic_cast<TvekTestBoxView*>(Obj); B != nullptr && B->FCount == 9) {
            ++Nines;
            EXPECT_NE(B->Name().compare("Box2", Qt::CaseInsensitive), 0) << B->Name().toStdString();
        }
    EXPECT_EQ(Nines, 1);
}

TEST(vekXMLSerializer, InvalidDocumentsRaiseInvalidFileFormat) {
    vekRegisterTestObjects();
    const QByteArray Cases[] = {
        "",
        "not xml at all",
        TemplateHeader + "<TvekTestReport><TvekTestPage Name=\"P\"></TvekTestReport>",
        TemplateHeader + "<TvekTestReport Title=\"unterminated",
        TemplateHeader + QByteArray("<TvekTestReport>") + QByteArray("<TvekTestPage>").repeated(100000),
    };
    for (const QByteArray& In : Cases) {
        TvekTestReport Report(nullptr);
        try {
            LoadTree(&Report, In);
            ADD_FAILURE() << "accepted: " << In.left(80).constData();
        } catch (const TvekInvalidXMLException& E) {
            EXPECT_EQ(E.Message(), "Invalid file format");
        }
        EXPECT_FALSE(Report.IsLoading());
    }
}

TEST(vekXMLSerializer, MutatedTemplatesNeverCrash) {
    TSampleReport Sample;
    const QByteArray Valid = SaveTree(&Sample.Report);
    QRandomGenerator Random(777);
    const QByteArray Alphabet = "<>/\"=&#;. 0123456789ABCDEFlx";
    for (int Round = 0; Round < 1500; ++Round) {
        QByteArray Bytes = Valid;
        const int Changes = Random.bounded(1, 6);
        for (int K = 0; K < Changes; ++K) {
            const int At = Random.bounded(int(Bytes.size()));
            if (Random.bounded(4) == 0)
                Bytes.remove(At, Random.bounded(1, 40));
            else
                Bytes[At] = Alphabet.at(Random.bounded(int(Alphabet.size())));
        }
        TvekTestReport Report(nullptr);
        try {
            LoadTree(&Report, Bytes);
            (void)SaveTree(&Report);
        } catch (const Exception&) {
            // A clear error is all that is asked of broken input.
        }
    }
}

TEST(vekXMLSerializer, SingleObjectStrings) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Page = new TvekTestPage(&Report);
    auto* Box = new TvekTestBoxView(Page);
    Box->SetName("Box1");
    Box->FCount = 2;
    Box->FLink = Box;
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOwner(&Report);
    const QString Text = Serializer.WriteComponentStr(Box);
    EXPECT_EQ(Text, "TvekTestBoxView Left=\"0\" Top=\"0\" Width=\"0\" Height=\"0\" Count=\"2\" Ratio=\"0\" "
                    "Link=\"Box1\" Lines.Text=\"\" Frame.Width=\"1\"");

    TvekComponent* Copy = Serializer.ReadComponentStr(Page, Text);
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->ClassName(), "TvekTestBoxView");
    EXPECT_EQ(Copy->Parent(), Page);
    EXPECT_EQ(static_cast<TvekTestBoxView*>(Copy)->FLink, Box);
    EXPECT_EQ(static_cast<TvekTestBoxView*>(Copy)->FCount, 2);
    TvekComponent* Unfixed = Serializer.ReadComponentStr(Page, Text, true);
    EXPECT_EQ(static_cast<TvekTestBoxView*>(Unfixed)->FLink, nullptr);

    EXPECT_EQ(Serializer.ReadComponentStr(Page, "   "), nullptr);
    EXPECT_THROW(Serializer.ReadComponentStr(Page, "TvekNope Count=\"1\""), EClassNotFound);
    EXPECT_THROW(Serializer.ReadComponentStr(Page, "TvekTestFrame Width=\"1\""), EClassNotFound);
    EXPECT_EQ(Page->Objects().size(), 3u);

    // Elements one after another on a stream.
    TMemoryStream Stream;
    TvekXMLSerializer Writer(&Stream);
    Writer.SetOwner(&Report);
    Writer.WriteComponent(Box);
    Writer.WriteComponent(Copy);
    EXPECT_TRUE(Stream.Bytes().startsWith("<TvekTestBoxView Left=\"0\""));
    EXPECT_TRUE(Stream.Bytes().endsWith("/>"));
    Stream.SetPosition(0);
    TvekXMLSerializer Reader(&Stream);
    EXPECT_NE(Reader.ReadComponent(Page), nullptr);
    EXPECT_NE(Reader.ReadComponent(Page), nullptr);
    EXPECT_EQ(Reader.ReadComponent(Page), nullptr);
    EXPECT_EQ(Page->Objects().size(), 5u);

    // Persistent objects take strings too, with references resolved at once.
    TvekTestFrame Frame;
    Serializer.ReadPersistentStr(&Report, &Frame, "Width=\"4\" Color=\"-16777216\"");
    EXPECT_EQ(Frame.FWidth, 4);
    EXPECT_EQ(Frame.FColor, -16777216);
}

// A prepared page's objects start from their source copy's text and add their own attributes; the text
// split once must read exactly as the two joined, broken texts included.
TEST(vekXMLSerializer, ASplitTextReadsAsTheJoinedText) {
    vekRegisterTestObjects();
    const struct {
        const char* Base;
        const char* More;
    } Cases[] = {
        {"TvekTestBoxView Left=\"5\" Count=\"2\" Lines.Text=\"a&#13;&#10;b\"", "Count=\"3\" Link=\"Box1\""},
        {"TvekTestBoxView", "Count=\"7\""},
        {"TvekTestBoxView Count=\"x\" Frame.Width=\"3\"", "Ratio=\"2\""},
        // An unclosed value runs into the added attributes, a name without a value swallows the next name.
        {"TvekTestBoxView Count=\"4 ", "Ratio=\"2\""},
        {"TvekTestBoxView Count=\"4\" Stray", "Ratio=\"2\" Count=\"9\""},
        {"   ", "TvekTestBoxView Count=\"1\""},
        {"TvekNope Count=\"1\"", "Ratio=\"2\""},
        // Names read in ways of their own, an unknown one, and properties found by their class.
        {"TvekTestBoxView Name=\"Copy\" l=\"3\" Nope=\"1\" Count=\"2\" Ratio=\"0.5\"", "t=\"4\" Count=\"5\""},
        // Values converted once for their property, by number or by name, and values that fail to convert.
        {"TvekTestMemoView Visible=\"False\" AutoWidth=\"1\" Kind=\"tskTwo\" Kinds=\"3\" Big=\"-8\" "
         "Ratio=\"0.25\"",
         "Kind=\"1\""},
        // A name in other letters and with blanks around it reads as it does joined.
        {"TvekTestMemoView Kind=\" TSKTWO \" Count=\"2\"", "u=\"x\""},
        {"TvekTestMemoView Visible=\"maybe\" Count=\"1x\" Ratio=\"r\" Kind=\"tskNope\" Letter=\"99\"",
         "w=\"3\""},
        // Coordinates of the printed object, a broken one too.
        {"TvekTestMemoView Left=\"5\"", "l=\"7.5\" t=\"-2\" w=\"x\" h=\"1e2\""},
        // The copy's lines, replaced by the object's own, or kept when those do not read.
        {"TvekTestMemoView Text=\"[Rows.&#34;Id&#34;]\"", "l=\"1\" u=\"42\""},
        {"TvekTestMemoView Text=\"a&#13;&#10;b\"", "x=\"c&#10;d\""},
        {"TvekTestMemoView Text=\"keep\"", "u=\"&#zz;\""},
        {"TvekTestMemoView Text=\"keep\"", "u=\"one\" u=\"&#zz;\""},
        {"TvekTestMemoView Text=\"&#zz;\"", "Count=\"2\""},
        {"TvekTestMemoView Text=\"first\" Count=\"2\"", "Text=\"second\""},
        {"TvekTestBoxView Lines.Text=\"a\" Text=\"b\"", "u=\"c\""},
        // Dotted names through persistent objects, in the copy and in what the printed object adds.
        {"TvekTestBoxView Font.Name=\"A&#38;B\" Font.Style=\"1\" Font.Height=\"-16\" Frame.Typ=\"3\" "
         "Frame.Width=\"2.5\" Frame.Color=\"-16776961\" ParentFont=\"False\"",
         "Frame.Width=\"4\" Font.Color=\"255\" Frame.Typ=\"1\""},
        // Names under two objects in turn, with other attributes and unknown names between them: each
        // value reaches its own object.
        {"TvekTestBoxView Font.Name=\"A\" Frame.Width=\"2\" Font.Style=\"1\" Frame.Color=\"5\" "
         "Font.Height=\"-9\" "
         "Frame.Typ=\"2\"",
         "Frame.Width=\"3\""},
        {"TvekTestBoxView Font.Name=\"A\" Count=\"3\" Font.Style=\"1\" Font.Nope=\"1\" Font.Height=\"-9\" "
         "Frame.Width=\"1\" Frame.Nope=\"2\" Frame.Color=\"4\" Lines.Text=\"x\" Frame.Typ=\"1\"",
         "Font.Style=\"2\""},
        // A font name the page's font has and a band's may not, with and without ParentFont.
        {"TvekTestBoxView Font.Name=\"Arial\" Count=\"1\"", "Font.Style=\"1\""},
        {"TvekTestMemoView Font.Name=\"Arial\" ParentFont=\"False\"", "u=\"x\""},
        // Numbers an object adds under a dotted name: with leading zeros, signed, empty, too long.
        {"TvekTestBoxView Count=\"1\"",
         "Frame.Typ=\"007\" Frame.Color=\"-5\" Frame.Color=\"12\" Frame.Typ=\"\""},
        {"TvekTestBoxView",
         "Frame.Color=\"99999999999999999999\" Frame.Typ=\"x\" Frame.Color=\"$1F\" Frame.Width=\"7\""},
        // Dotted values that do not convert, names no object has, empty parts.
        {"TvekTestBoxView Frame.Width=\"w\" Frame.Typ=\"x\" Font.Style=\"zz\" Frame.Nope=\"1\" Frame.=\"2\" "
         ".Width=\"3\" Frame..Width=\"4\"",
         "Frame.Width=\"v\" Frame.Nope=\"1\" Frame.=\"2\" .Width=\"3\""},
        // Names read in ways of their own at a path's end, paths through a reference, a plain value
        // and an unknown object.
        {"TvekTestBoxView Lines.Text=\"a&#10;b\" Frame.Text=\"1\" Frame.Name=\"x\" Link.Count=\"2\" "
         "Count.Width=\"1\" Nope.Width=\"1\" Font.PropData=\"00\"",
         "Link=\"Box1\" Link.Count=\"3\" Lines.Text=\"c\" Count.Width=\"2\" Frame.l=\"1\""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Base) + " + " + C.More);
        struct TRead {
            QString Object, Errors;
            bool NotFound = false;
        };
        // The split text serves twice, as a page's objects share their copy's text.
        const TvekXMLObjectText Prepared = TvekXMLSerializer::PrepareComponentStr(C.Base);
        // Read split, an object may be made under a band of the page from the start: it reads as one
        // made under the page and then placed in the band, whether the band's font is the page's or not.
        const auto Read = [&](bool Split, bool UnderBand, const QString& BandFont) {
            TvekTestReport Report(nullptr);
            auto* Page = new TvekTestPage(&Report);
            (new TvekTestBoxView(Page))->SetName("Box1");
            auto* Band = new TvekTestBand(Page);
            Band->Font()->SetName(BandFont);
            const bool SameFont = Band->Font()->SameAs(*Page->Font());
            TvekXMLSerializer Serializer(nullptr);
            TRead R;
            // Two objects a serializer, as a page's objects are read: what is found for the first
            // serves the second.
            try {
                for (int Object = 0; Object < 2; ++Object) {
                    TvekComponent* Obj =
                        Split
                            ? Serializer.ReadComponentStr(Page, Prepared, C.More, UnderBand ? Band : nullptr)
                            : Serializer.ReadComponentStr(Page, QString(C.Base) + u' ' + C.More);
                    if (Obj != nullptr) {
                        if (UnderBand) {
                            EXPECT_EQ(Obj->Parent(),
                                      Prepared.Split && SameFont ? static_cast<TvekComponent*>(Band) : Page);
                            EXPECT_EQ(Obj->Owner(), Page->Owner());
                        }
                        Obj->SetParent(Band);
                        auto* Box = dynamic_cast<TvekTestBoxView*>(Obj);
                        R.Object += Serializer.WriteComponentStr(Obj) + u' ' + Obj->Font()->Name() +
                                    (Box != nullptr && Box->FLink != nullptr ? " linked" : "") + u'\n';
                    }
                }
            } catch (const EClassNotFound&) {
                R.NotFound = true;
            }
            R.Errors = Serializer.Errors()->Text();
            return R;
        };
        for (const QString& BandFont : {QStringLiteral("Arial"), QStringLiteral("Band Font")}) {
            const TRead Joined = Read(false, false, BandFont);
            for (int Time = 0; Time < 4; ++Time) {
                const TRead Split = Read(true, Time >= 2, BandFont);
                EXPECT_EQ(Split.Object, Joined.Object);
                EXPECT_EQ(Split.Errors, Joined.Errors);
                EXPECT_EQ(Split.NotFound, Joined.NotFound);
            }
        }
    }
}

// One serializer reads a page's objects of many classes; a dotted name an object adds is found for its
// own class, also when an object of another class added the same name before.
TEST(vekXMLSerializer, AddedDottedNamesAreFoundForEachClass) {
    vekRegisterTestObjects();
    const struct {
        const char* Base;
        const char* More;
    } Objects[] = {
        {"TvekTestBoxView Count=\"1\"", "Frame.Width=\"4\" Font.Height=\"-20\""},
        {"TvekTestBand Top=\"2\"", "Frame.Width=\"5\" Font.Height=\"-30\""},
        {"TvekTestMemoView Text=\"m\"", "Frame.Width=\"6\" Frame.Color=\"7\""},
        {"TvekTestBoxView Count=\"2\"", "Frame.Color=\"8\" Frame.Width=\"9\" Font.Height=\"-40\""},
        {"TvekTestBand Top=\"3\"", "Frame.Width=\"10\""},
    };
    const auto Read = [&](bool Split) {
        TvekTestReport Report(nullptr);
        auto* Page = new TvekTestPage(&Report);
        TvekXMLSerializer Serializer(nullptr);
        QString Result;
        for (int Time = 0; Time < 2; ++Time)
            for (const auto& O : Objects) {
                const TvekXMLObjectText Prepared = TvekXMLSerializer::PrepareComponentStr(O.Base);
                TvekComponent* Obj = Split
                                         ? Serializer.ReadComponentStr(Page, Prepared, O.More)
                                         : Serializer.ReadComponentStr(Page, QString(O.Base) + u' ' + O.More);
                Result += Serializer.WriteComponentStr(Obj) + u'\n';
            }
        return Result + Serializer.Errors()->Text();
    };
    const QString Joined = Read(false);
    EXPECT_TRUE(Joined.contains("Frame.Width=\"9\"")) << Joined.toStdString();
    EXPECT_EQ(Read(true), Joined);
}

// A root element's text split once reads into object after object as the element itself reads; what the
// split text cannot stand for (children, a broken text, an unknown class) is read from the element.
TEST(vekXMLSerializer, ARootReadFromItsSplitTextReadsAsTheElement) {
    vekRegisterTestObjects();
    const struct {
        const char* Name;
        const char* Text;
        const char* Child;
    } Cases[] = {
        {"TvekTestBoxView", "Name=\"Root\" Left=\"5\" Count=\"2\" Ratio=\"0.5\" Kind=\"tskTwo\"", nullptr},
        {"TvekTestBoxView", "Font.Name=\"A\" Frame.Width=\"2\" Font.Style=\"1\" Lines.Text=\"a&#10;b\"",
         nullptr},
        {"TvekTestMemoView", "Text=\"x&#38;y\" AutoWidth=\"1\" Visible=\"maybe\" Count=\"1x\"", nullptr},
        {"TvekTestBoxView", "Count=\"4 ", nullptr},
        {"TvekTestBoxView", "Count=\"3\"", "Name=\"Child\" Count=\"9\""},
        {"TvekNope", "Count=\"1\"", nullptr},
        {"inherited", "Count=\"1\"", nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Name) + " " + C.Text);
        TvekXMLItem Item;
        Item.SetName(C.Name);
        Item.SetText(C.Text);
        if (C.Child != nullptr) Item.Add(QStringLiteral("TvekTestBoxView"))->SetText(C.Child);
        const TvekXMLObjectText Prepared =
            TvekXMLSerializer::PrepareComponentStr(Item.Name() + u' ' + Item.Text());
        const auto Read = [&](bool Split) {
            TvekXMLSerializer Serializer(nullptr);
            QString Result;
            for (int Object = 0; Object < 2; ++Object) {
                TvekTestMemoView Root(nullptr);
                if (Split)
                    Serializer.ReadRootComponent(&Root, &Item, Prepared);
                else
                    Serializer.ReadRootComponent(&Root, &Item);
                Serializer.SetOwner(nullptr);
                Result += Serializer.WriteComponentStr(&Root) + QString::number(Root.Objects().size()) +
                          (Root.IsLoading() ? " loading" : "") + u'\n';
            }
            return Result + Serializer.Errors()->Text();
        };
        const QString Joined = Read(false);
        EXPECT_EQ(Read(true), Joined);
    }
}

// One split text read into roots of different classes in turn: what was found for one class (a
// property, a path, whether two names in a row reach the same object) is found again for the other.
TEST(vekXMLSerializer, ASplitRootTextServesRootsOfEveryClassInTurn) {
    vekRegisterTestObjects();
    const char* Texts[] = {
        "Font.Name=\"A\" Font.Style=\"1\" Frame.Width=\"2\" Frame.Color=\"3\" Font.Height=\"-9\"",
        "Frame.Width=\"4\" Frame.Typ=\"1\" Count=\"2\" Frame.Color=\"5\" Lines.Text=\"a\" Lines.Text=\"b\"",
        "Lines.Text=\"x\" Font.Name=\"B\" Text=\"t&#233;\" Font.Style=\"2\" Top=\"3\"",
        "Font.Name=\"C\" Text=\"u\" Font.Style=\"1\" Text=\"v\"",
    };
    for (const char* Text : Texts) {
        SCOPED_TRACE(Text);
        TvekXMLItem Item;
        Item.SetName(QStringLiteral("TvekTestBoxView"));
        Item.SetText(Text);
        const TvekXMLObjectText Prepared =
            TvekXMLSerializer::PrepareComponentStr(Item.Name() + u' ' + Item.Text());
        const auto Read = [&](bool Split) {
            TvekXMLSerializer Serializer(nullptr);
            QString Result;
            // Box, memo, memo of an old document, memo, band, box: each change of class or format
            // finds the names again.
            for (int Object = 0; Object < 6; ++Object) {
                std::unique_ptr<TvekComponent> Root;
                if (Object >= 1 && Object <= 3)
                    Root = std::make_unique<TvekTestMemoView>(nullptr);
                else if (Object == 4)
                    Root = std::make_unique<TvekTestBand>(nullptr);
                else
                    Root = std::make_unique<TvekTestBoxView>(nullptr);
                Serializer.SetOldFormat(Object == 2);
                if (Split)
                    Serializer.ReadRootComponent(Root.get(), &Item, Prepared);
                else
                    Serializer.ReadRootComponent(Root.get(), &Item);
                Serializer.SetOwner(nullptr);
                Result += Serializer.WriteComponentStr(Root.get()) + u'\n';
            }
            return Result + Serializer.Errors()->Text();
        };
        const QString Joined = Read(false);
        EXPECT_EQ(Read(true), Joined);
    }
}

// Class names are found ignoring case, each to its own class however many a serializer has met.
TEST(vekXMLSerializer, ClassNamesAreFoundIgnoringCase) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Page = new TvekTestPage(&Report);
    TvekXMLSerializer Serializer(nullptr);
    const struct {
        const char* Text;
        TClass Class;
    } Cases[] = {
        {"TvekTestBoxView", TvekTestBoxView::StaticClass()},
        {"tvektestmemoview", TvekTestMemoView::StaticClass()},
        {"TVEKTESTBOXVIEW", TvekTestBoxView::StaticClass()},
        {"TvekTestBand", TvekTestBand::StaticClass()},
        {"TvekTestMemoView", TvekTestMemoView::StaticClass()},
        {"tvekTestband", TvekTestBand::StaticClass()},
    };
    for (int Time = 0; Time < 2; ++Time)
        for (const auto& C : Cases) {
            SCOPED_TRACE(C.Text);
            TvekComponent* Obj = Serializer.ReadComponentStr(Page, QString::fromLatin1(C.Text));
            ASSERT_NE(Obj, nullptr);
            EXPECT_EQ(Obj->ClassType(), C.Class);
        }
    EXPECT_THROW(Serializer.ReadComponentStr(Page, QStringLiteral("TvekTestNope")), EClassNotFound);
}

TEST(vekXMLSerializer, InheritedElementsApplyToExistingObjects) {
    TSampleReport Sample;
    Sample.Box->SetAncestor(true);
    TvekTestReport Ancestor(nullptr);
    auto* AncestorBox = new TvekTestBoxView(&Ancestor);
    AncestorBox->SetName("Box1");
    AncestorBox->Assign(Sample.Box);
    Sample.Box->FCount = 42;
    Sample.Report.Ancestors = [&](const QString& Name, TPersistent*& Result) {
        Result = Ancestor.FindObject(Name);
    };
    const QByteArray Saved = SaveTree(&Sample.Report);
    // The ancestor's link found no Memo1 of its own, so the link differs as well.
    EXPECT_TRUE(Saved.contains("<inherited Name=\"Box1\" Count=\"42\" Link=\"Memo1\"/>"))
        << Saved.constData();

    // Read into a tree that has the inherited object: its values change, nothing new is made.
    TSampleReport Target;
    Target.Box->FCount = 1;
    EXPECT_TRUE(LoadTree(&Target.Report, Saved).isEmpty());
    EXPECT_EQ(Target.Box->FCount, 42);
    EXPECT_EQ(Target.Report.AllObjects().size(), 4u);
    // Without the object, an inherited element is skipped.
    TvekTestReport Empty(nullptr);
    EXPECT_TRUE(LoadTree(&Empty, Saved).isEmpty());
    EXPECT_EQ(Empty.FindObject("Box1"), nullptr);
    EXPECT_NE(Empty.FindObject("Memo1"), nullptr);
}

// A second element of a name already read is a second object with a name of its own, as the designer
// would give it; the first keeps its values (it is not read again, which freed what references wait
// for).
TEST(vekXMLSerializer, ASecondObjectOfOneNameGetsANameOfItsOwn) {
    TSampleReport Sample;
    QByteArray Saved = SaveTree(&Sample.Report);
    const QByteArray Box = "<TvekTestBoxView Name=\"Box1\"";
    ASSERT_TRUE(Saved.contains(Box)) << Saved.constData();
    // The same box once more, with a count of its own.
    const qsizetype At = Saved.indexOf(Box);
    Saved.insert(At, Box + " Count=\"7\"/>");
    TvekTestReport Target(nullptr);
    EXPECT_TRUE(LoadTree(&Target, Saved).isEmpty());
    ASSERT_EQ(Target.AllObjects().size(), Sample.Report.AllObjects().size() + 1);
    auto* First = dynamic_cast<TvekTestBoxView*>(Target.FindObject("Box1"));
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(First->FCount, 7);
    // The second has a name of its own and the values of its element.
    auto* Second = dynamic_cast<TvekTestBoxView*>(First->Parent()->Objects()[1]);
    ASSERT_NE(Second, nullptr);
    EXPECT_NE(Second->Name(), "Box1");
    EXPECT_FALSE(Second->Name().isEmpty());
    EXPECT_EQ(Target.FindObject(Second->Name()), Second);
    EXPECT_EQ(Second->FCount, Sample.Box->FCount);
}

TEST(vekXMLSerializer, FixupListsCanBeCopied) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Box = new TvekTestBoxView(&Report);
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOwner(&Report);
    Serializer.XMLToObj("Link=\"Later\"", Box);
    std::vector<std::unique_ptr<TvekFixupItem>> Copies;
    Serializer.CopyFixupList(&Copies);
    Serializer.CopyFixupList(nullptr);
    ASSERT_EQ(Copies.size(), 1u);
    EXPECT_EQ(Copies[0]->Obj, Box);
    EXPECT_EQ(Copies[0]->Value, "Later");
    auto* Later = new TvekTestBoxView(&Report);
    Later->SetName("Later");
    Serializer.FixupReferences();
    EXPECT_EQ(Box->FLink, Later);
}

namespace vek_serializer_test {

// Every stored property of Obj, of its sub-objects and lists, and a text object's lines, as exact text
// (floats to all their digits and sign): what two copies must agree on beyond what their stored form
// shows.
QStringList ExactState(TPersistent* Obj, const QString& Prefix = QString(), int Depth = 0) {
    QStringList State;
    if (Obj == nullptr || Depth > 4) return State;
    for (const TPropInfo* P : GetPropInfos(Obj->ClassType())) {
        const QString Name = Prefix + P->Name();
        const TTypeInfo* Type = P->PropType()->Underlying();
        switch (Type->Kind) {
        case tkFloat: {
            const double V = P->GetFloat(Obj);
            State << Name + u'=' + QString::number(V, 'g', 17) + (std::signbit(V) ? "-" : "");
            break;
        }
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
        case tkMethod:
            if (Type->Kind != tkMethod || P->IsRoutineName()) State << Name + u'=' + P->GetStr(Obj);
            break;
        case tkVariant: State << Name + u'=' + P->GetValue(Obj).ToString(); break;
        case tkClass: {
            TObject* Sub = P->GetObject(Obj);
            if (Is<TComponent>(Sub))
                State << Name + QStringLiteral("->") + static_cast<TComponent*>(Sub)->Name();
            else if (Is<TStrings>(Sub))
                State << Name + QStringLiteral(".Text=") + static_cast<TStrings*>(Sub)->Text();
            else if (Is<TPersistent>(Sub) && Sub != Obj)
                State << ExactState(static_cast<TPersistent*>(Sub), Name + u'.', Depth + 1);
            break;
        }
        default: State << Name + u'=' + QString::number(P->GetOrd(Obj)); break;
        }
    }
    if (auto* C = dynamic_cast<TvekComponent*>(Obj); C != nullptr && C->IsKind(okTextObject))
        State << QStringLiteral("Text=") + C->GetXMLText();
    return State;
}

QByteArray SaveWithDefaults(TvekComponent* Obj) {
    TMemoryStream Stream;
    Obj->SaveToStream(&Stream, false, true);
    return Stream.Bytes();
}

} // namespace vek_serializer_test

// Copying property by property must give what writing the source out and reading it back gives, values
// that change on the way (a "&quot;", characters no XML holds, fractions, NaN) and values the writer
// leaves out (empty texts, a nameless enumeration value) included, across classes too.
TEST(vekXMLSerializer, AssignPropertiesGivesWhatTheStoredFormGives) {
    const QString Odd = QStringLiteral("&quot;a\x01"
                                       "b") +
                        QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("&lt;\tc\r\nd");
    const struct {
        const char* Case;
        std::function<void(TvekTestBoxView*)> Change;
    } Cases[] = {
        {"the sample as it is", [](TvekTestBoxView*) {}},
        {"texts that change on the way",
         [&](TvekTestBoxView* B) {
             B->FCaption = Odd;
             B->FLines.SetText(Odd);
             B->FValue = Variant(Odd);
             B->FOnBeforePrint = Odd;
             if (auto* M = dynamic_cast<TvekTestMemoView*>(B)) M->FText = Odd;
         }},
        {"empty texts and values",
         [](TvekTestBoxView* B) {
             B->FCaption.clear();
             B->FLines.Clear();
             B->FValue = Variant::Null();
             B->FOnBeforePrint.clear();
             B->FLink = nullptr;
         }},
        {"fractions, signs and sizes",
         [](TvekTestBoxView* B) {
             B->SetBounds(1.0 / 3, -0.0, 1e20, 123456789.123456789);
             B->FRatio = 0.1f;
             B->FBig = std::numeric_limits<qint64>::min();
             B->FCount = -1;
             B->FValue = Variant(2.5);
         }},
        {"values without a text form",
         [](TvekTestBoxView* B) {
             B->FKind = TvekTestKind(3); // within the enumeration's range, but without a name
             B->FRatio = std::numeric_limits<float>::quiet_NaN();
             B->SetWidth(std::numeric_limits<double>::infinity());
             B->FLetter = QChar(0x1F);
         }},
    };
    for (const auto& C : Cases) {
        for (const bool MemoSource : {false, true}) {
            for (const bool MemoTarget : {false, true}) {
                for (const bool Used : {false, true}) {
                    SCOPED_TRACE(std::string(C.Case) + (MemoSource ? ", from a memo" : ", from a box") +
                                 (MemoTarget ? " to a memo" : " to a box") + (Used ? " in use" : ""));
                    TSampleReport Sample;
                    TvekTestBoxView* Source = MemoSource ? Sample.Memo : Sample.Box;
                    C.Change(Source);
                    TvekTestBoxView* Copies[2];
                    for (TvekTestBoxView*& Copy : Copies) {
                        Copy =
                            MemoTarget ? new TvekTestMemoView(Sample.Band) : new TvekTestBoxView(Sample.Band);
                        if (Used) {
                            // What the source does not write stays as the copy had it.
                            Copy->FCaption = "old";
                            Copy->FCount = 9;
                            Copy->FLines.SetText("old lines");
                            Copy->FLink = Sample.Box;
                            new TvekTestBoxView(Copy); // a child, which both copies drop
                        }
                    }
                    Copies[0]->Assign(Source);
                    const QStringList ErrorsThroughText = Sample.Report.LoadErrors.ToStringList();
                    Sample.Report.LoadErrors.Clear();
                    Copies[1]->AssignProperties(Source);
                    EXPECT_EQ(Sample.Report.LoadErrors.ToStringList().join(u'\n').toStdString(),
                              ErrorsThroughText.join(u'\n').toStdString());
                    EXPECT_EQ(ExactState(Copies[1]).join(u'\n').toStdString(),
                              ExactState(Copies[0]).join(u'\n').toStdString());
                    EXPECT_EQ(SaveWithDefaults(Copies[1]), SaveWithDefaults(Copies[0]));
                    EXPECT_EQ(Copies[1]->FPoints, Copies[0]->FPoints);
                    EXPECT_EQ(Copies[1]->Objects().size(), Copies[0]->Objects().size());
                }
            }
        }
    }
}
