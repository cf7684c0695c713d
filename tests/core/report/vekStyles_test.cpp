/*
 * These tests cover style items, the sets that hold them and the style sheets that hold sets:
 * naming, saving to XML, loading and handing looks to text objects. Most go through a stream or
 * file and check the loaded copy, often with an old entry in the target to show that loading
 * replaces the contents. A small report and text object record what applying a style does to them,
 * and a one-property frame can be put in through the global frame factory for the length of a
 * scope. The last test leaves that factory alone and uses the library's frame and memo classes.
 */
#include "core/report/vekStyles.h"

#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/report/vekClass.h"
#include "rtl/TypInfo.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

// A frame as styles carry it: one plain property, made through the frame factory.
class TvekStyleTestFrame : public TPersistent {
    VEK_CLASS(TvekStyleTestFrame, TPersistent)
public:
    TvekStyleTestFrame() = default;
    static void DeclareProperties(TPropertyBuilder& P) {
        // The declared default and the initial value of FWidth are both 1; change them together,
        // or a frame that was never touched would no longer match its default.
        P.Prop("Width", &TvekStyleTestFrame::FWidth, &TvekStyleTestFrame::FWidth).Default(1.0);
    }
    // The cast is unchecked: Source must be a TvekStyleTestFrame and not null.
    void Assign(TPersistent* Source) override { FWidth = static_cast<TvekStyleTestFrame*>(Source)->FWidth; }
    double FWidth = 1;
};

// A report that owns a style set, and a text object whose Style setter copies the style's looks.
class TvekStyleTestReport : public TvekComponent {
    VEK_CLASS(TvekStyleTestReport, TvekComponent)
public:
    // Passing itself gives the set a report to work on; a set built without one, like Source in
    // LoadingAppliesToTextObjects, has no objects to change.
    explicit TvekStyleTestReport(TComponent* AOwner) : TvekComponent(AOwner), Styles(this) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
    TvekStyles Styles;
};

class TvekStyleTestMemo : public TvekComponent {
    VEK_CLASS(TvekStyleTestMemo, TvekComponent)
public:
    explicit TvekStyleTestMemo(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        // Written through the setter, so setting the property also fetches the looks, while a test
        // that assigns FStyle directly changes the name alone.
        P.Prop("Style", &TvekStyleTestMemo::FStyle, &TvekStyleTestMemo::SetStyle);
    }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okTextObject; }
    // The name is stored before the lookup, so an unknown one is kept while colour and font stay
    // as they were. The object must already belong to a TvekStyleTestReport, because the result of
    // Report() is cast and used unchecked.
    void SetStyle(const QString& Value) {
        FStyle = Value;
        auto* R = static_cast<TvekStyleTestReport*>(Report());
        if (TvekStyleItem* S = R->Styles.Find(Value)) {
            FColor = S->Color();
            Font()->Assign(S->Font());
        }
    }
    QString FStyle;
    TAlphaColor FColor = 0;
};

namespace vek_styles_test {

// Swaps the global frame factory for the lifetime of the object. The destructor puts the old one
// back even when a failed ASSERT leaves the test early.
struct FrameFactoryScope {
    // The old factory is saved in the initializer list, which runs before the body overwrites it.
    FrameFactoryScope() : Previous(vekStyleFrameFactory) {
        vekStyleFrameFactory = []() -> TPersistent* { return new TvekStyleTestFrame; };
    }
    ~FrameFactoryScope() { vekStyleFrameFactory = Previous; }
    TvekStyleFrameFactory Previous;
};

QByteArray SaveStyles(TvekStyles& Styles) {
    TMemoryStream Stream;
    Styles.SaveToStream(&Stream);
    return Stream.Bytes();
}

} // namespace vek_styles_test

using namespace vek_styles_test;

TEST(VekStyles, UniqueNamesAndDuplicateRefusal) {
    TvekStyles Styles;
    TvekStyleItem* A = Styles.Add();
    A->CreateUniqueName();
    EXPECT_EQ(A->Name(), "Style1");
    TvekStyleItem* C = Styles.Add();
    C->SetName(QStringLiteral("Style3"));
    TvekStyleItem* B = Styles.Add();
    // Style1 and Style3 are taken, so the first free number is 2; counting the items or going on
    // from the highest number would give another name.
    B->CreateUniqueName();
    EXPECT_EQ(B->Name(), "Style2");

    // Names are compared without regard to case, so this clashes with Style1, and the refused item
    // keeps its old name.
    EXPECT_THROW(B->SetName(QStringLiteral("style1")), Exception);
    EXPECT_EQ(B->Name(), "Style2");
    // An item does not clash with itself, so changing only the case of its own name is allowed.
    EXPECT_NO_THROW(B->SetName(QStringLiteral("STYLE2")));
    EXPECT_EQ(B->Name(), "STYLE2");
    EXPECT_EQ(Styles.Find(QStringLiteral("style3")), C);
    EXPECT_EQ(Styles.Find(QStringLiteral("nothing")), nullptr);

    TStringList Names;
    Styles.GetList(&Names);
    // The list follows the order in which the items were added, not the alphabet or the numbers.
    EXPECT_EQ(Names.ToStringList(), QStringList({"Style1", "Style3", "STYLE2"}));
}

TEST(VekStyles, FileRoundTripKeepsOrderAndValues) {
    // Has to come before the styles: the casts of Frame() below are valid only for frames made by
    // this factory.
    FrameFactoryScope Frames;
    TvekStyles Styles;
    Styles.SetName(QStringLiteral("Corporate"));
    // Not in alphabetical order, so a set that sorted its items on saving or loading would fail.
    const QStringList Order{"Zeta", "Alpha", "Mid"};
    for (int I = 0; I < Order.size(); ++I) {
        TvekStyleItem* S = Styles.Add();
        S->SetName(Order[I]);
        // Each item gets values of its own, so mixed-up items show: for I = 2 the colour is
        // 0xFF000012, the font size 10 and the frame width 4.5.
        S->SetColor(TAlphaColor(0xFF000010u + quint32(I)));
        S->Font()->SetName(QStringLiteral("Courier New"));
        S->Font()->SetSize(float(8 + I));
        static_cast<TvekStyleTestFrame*>(S->Frame())->FWidth = 2.5 + I;
    }
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("corp.vks"));
    Styles.SaveToFile(File);

    TvekStyles Loaded;
    Loaded.LoadFromFile(File);
    EXPECT_EQ(Loaded.Name(), "Corporate");
    ASSERT_EQ(Loaded.Count(), 3);
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(Loaded.Items(I)->Name(), Order[I]);
        EXPECT_EQ(Loaded.Items(I)->Color(), TAlphaColor(0xFF000010u + quint32(I)));
        EXPECT_EQ(Loaded.Items(I)->Font()->Name(), "Courier New");
        EXPECT_FLOAT_EQ(Loaded.Items(I)->Font()->Size(), float(8 + I));
        EXPECT_DOUBLE_EQ(static_cast<TvekStyleTestFrame*>(Loaded.Items(I)->Frame())->FWidth, 2.5 + I);
    }
    // The file is the library's XML: root "style" with one "item" per style, Color always written.
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Text = F.readAll();
    EXPECT_TRUE(Text.contains("<style Name=\"Corporate\">")) << Text.constData();
    EXPECT_EQ(Text.count("<item "), 3);
    // The font is no element of its own: its properties are attributes of the item, with a dotted
    // name.
    EXPECT_TRUE(Text.contains("Font.Name=\"Courier New\""));
}

TEST(VekStyles, BadFilesLoadEmptyOrRaise) {
    struct Case {
        const char* Xml;
        int Count; // -1: raises
    };
    // A foreign root gives an empty set without an error, while tag names may differ in case and
    // unknown children are skipped. Text that is no XML and two items of the same name raise, and
    // "A" and "a" count as the same.
    const Case Cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><other Name=\"x\"><item Name=\"A\"/></other>", 0},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><STYLE Name=\"x\"><ITEM Name=\"A\"/><junk/></STYLE>", 1},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><style><item Name=\"A\"/><item Name=\"a\"/></style>", -1},
        {"not xml at all", -1},
        // Only A-Z fold: a long s (U+017F) is no "s", though Unicode folds it to one.
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><\xC5\xBFtyle Name=\"x\"><item "
         "Name=\"A\"/></\xC5\xBFtyle>",
         0},
        // Names that differ only by characters no XML file keeps are the same name once saved.
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><style><item Name=\"A\x13\"/><item Name=\"a\"/></style>",
         -1},
    };
    for (const Case& C : Cases) {
        TvekStyles Styles;
        // The old item makes the counts telling: 0 or 1 after loading means it was removed and not
        // added to.
        Styles.Add()->SetName(QStringLiteral("Old"));
        TMemoryStream Stream{QByteArray(C.Xml)};
        if (C.Count < 0) {
            EXPECT_THROW(Styles.LoadFromStream(&Stream), Exception) << C.Xml;
        } else {
            EXPECT_NO_THROW(Styles.LoadFromStream(&Stream)) << C.Xml;
            EXPECT_EQ(Styles.Count(), C.Count) << C.Xml;
        }
    }
}

TEST(VekStyles, LoadingAppliesToTextObjects) {
    TvekStyleTestReport Report(nullptr);
    auto* Known = new TvekStyleTestMemo(&Report);
    Known->SetParent(&Report);
    auto* Unknown = new TvekStyleTestMemo(&Report);
    Unknown->SetParent(&Report);
    // Set past the setter, so no style has been looked up yet, and whatever looks appear later
    // come from the load.
    Known->FStyle = QStringLiteral("heading");
    Unknown->FStyle = QStringLiteral("Gone");

    TvekStyles Source;
    TvekStyleItem* H = Source.Add();
    H->SetName(QStringLiteral("Heading"));
    H->SetColor(TAlphaColor(0xFF112233u));
    H->Font()->SetSize(20);
    const QByteArray Bytes = SaveStyles(Source);

    TMemoryStream Stream(Bytes);
    // Loading applies the styles by itself, with no call of Apply. "heading" finds "Heading" and
    // keeps its own spelling; "Gone" finds nothing, and the object's style name is emptied.
    Report.Styles.LoadFromStream(&Stream);
    EXPECT_EQ(Known->FStyle, "heading");
    EXPECT_EQ(Known->FColor, TAlphaColor(0xFF112233u));
    EXPECT_FLOAT_EQ(Known->Font()->Size(), 20);
    EXPECT_EQ(Unknown->FStyle, "");

    // A set of a style sheet has no report: Apply leaves objects alone.
    Known->FColor = 0;
    // The colour was reset to 0 just before, so any effect on the report's objects would show.
    Source.Apply();
    EXPECT_EQ(Known->FColor, 0);
}

TEST(VekStyles, ItemNamesReadAsTheyWillBeSaved) {
    TvekStyles Styles;
    TMemoryStream Stream{QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><style><item "
                                    "Name=\"cor\x13\x13ner\"/></style>")};
    Styles.LoadFromStream(&Stream);
    ASSERT_EQ(Styles.Count(), 1);
    // The two control characters are dropped on reading, so the name in memory is the one a saved
    // file would give back, and Find works with it.
    EXPECT_EQ(Styles.Items(0)->Name(), "corner");
    EXPECT_EQ(Styles.Find(QStringLiteral("corner")), Styles.Items(0));
}

TEST(VekStyles, StyleSheetRoundTripSkipsOtherChildren) {
    TvekStyleSheet Sheet;
    for (const char* Name : {"First", "Second"}) {
        TvekStyles* S = Sheet.Add();
        S->SetName(QString::fromLatin1(Name));
        S->Add()->SetName(QString::fromLatin1(Name) + QStringLiteral("Item"));
    }
    TMemoryStream Stream;
    Sheet.SaveToStream(&Stream);
    QByteArray Bytes = Stream.Bytes();
    // Three children are added behind the two saved sets. The unknown tag and the one starting
    // with a long s are skipped and STYLE is accepted, which makes 2 + 1 = 3 sets.
    Bytes.replace("</stylesheet>",
                  "<notastyle Name=\"X\"/><\xC5\xBFtyle Name=\"Y\"/><STYLE Name=\"Third\"/></stylesheet>");

    TvekStyleSheet Loaded;
    Loaded.Add()->SetName(QStringLiteral("Stale"));
    TMemoryStream In(Bytes);
    Loaded.LoadFromStream(&In);
    ASSERT_EQ(Loaded.Count(), 3);
    EXPECT_EQ(Loaded.IndexOf(QStringLiteral("Third")), 2);
    EXPECT_EQ(Loaded.IndexOf(QStringLiteral("second")), 1);
    EXPECT_EQ(Loaded.Find(QStringLiteral("FIRST"))->Items(0)->Name(), "FirstItem");
    // -1 means not found: the set that was there before loading has been replaced.
    EXPECT_EQ(Loaded.IndexOf(QStringLiteral("Stale")), -1);
    Loaded.Delete(0);
    EXPECT_EQ(Loaded.Items(0)->Name(), "Second");
    // Two sets are left after the deletion; an index out of range raises instead of giving null.
    EXPECT_THROW(Loaded.Items(5), EListError);
}

// A style made with the library's own frame class hands colour, font and frame to a text object; no
// style leaves the object as it was.
TEST(VekStyles, ApplyStyleCopiesLooksOntoATextObject) {
    TvekStyles Styles;
    TvekStyleItem* Item = Styles.Add();
    Item->SetName(QStringLiteral("Heading"));
    Item->SetColor(TAlphaColor(0xFF112233u));
    Item->Font()->SetSize(17);
    // No factory scope is active here, so the frame should be the library's own; the cast gives
    // null if it is not, and the test stops before using it.
    auto* StyleFrame = dynamic_cast<TvekFrame*>(Item->Frame());
    ASSERT_NE(StyleFrame, nullptr);
    StyleFrame->SetTyp(TvekFrameTypes{ftLeft, ftBottom});
    StyleFrame->SetWidth(3);

    // The memo has no owner and no report: ApplyStyle is handed the style item itself, so no
    // lookup by name is needed.
    TvekMemoView Memo(nullptr);
    Memo.ApplyStyle(nullptr);
    EXPECT_EQ(Memo.Color(), TAlphaColor(0));
    Memo.ApplyStyle(Styles.Find(QStringLiteral("heading")));
    EXPECT_EQ(Memo.Color(), TAlphaColor(0xFF112233u));
    EXPECT_EQ(Memo.Font()->Size(), 17);
    EXPECT_EQ(Memo.Frame()->Typ(), (TvekFrameTypes{ftLeft, ftBottom}));
    EXPECT_EQ(Memo.Frame()->Width(), 3);
}
