// Templates of the desktop edition: their 0x00BBGGRR colours load as opaque ARGB, "no colour" as
// transparent, once; templates of this edition load as they were saved.

#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "objects/ConverterVK3toVKFMX.h"
#include "objects/vekChBox.h"
#include "objects/vekCross.h"
#include "objects/vekGradient.h"
#include "objects/vekObjectsRegister.h"
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace converter_test {

// VEKORA_TEST_DATA has to expand to a string literal: the compiler joins it to the rest of the
// path, so a build that lacks the macro stops here.
const QString Fixture = QStringLiteral(VEKORA_TEST_DATA "/objects/desktop_colours.vk3");

// Gives null both for a name the report lacks and for an object of another type. The failed
// expectation is recorded with the name but does not stop the test, so a caller that needs the
// object has to check the result itself.
template <class T> T* Find(TvekReport& R, const char* Name) {
    auto* Obj = dynamic_cast<T*>(R.FindObject(QLatin1String(Name)));
    EXPECT_NE(Obj, nullptr) << Name;
    return Obj;
}

// The colours the fixture's objects must have after loading, whether converted now or loaded from a
// converted copy.
void ExpectConverted(TvekReport& R) {
    auto* Memo1 = Find<TvekMemoView>(R, "Memo1");
    auto* Memo2 = Find<TvekMemoView>(R, "Memo2");
    auto* Shape = Find<TvekShapeView>(R, "Shape1");
    auto* Gradient = Find<TvekGradientView>(R, "Gradient1");
    // A failed assertion leaves only this function; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(Memo1 && Memo2 && Shape && Gradient);
    // Expected values read 0xAARRGGBB. The alpha byte is what tells black from no colour: black
    // text must come out as 0xFF000000, while a missing colour must be 0.
    const struct {
        const char* What;
        TAlphaColor Actual;
        quint32 Expected;
    } Cases[] = {
        {"no fill", Memo1->Color(), 0},
        {"red text", Memo1->Font()->Color(), 0xFFFF0000u},
        {"blue frame", Memo1->Frame()->Color(), 0xFF0000FFu},
        {"left line", Memo1->Frame()->LeftLine()->Color(), 0xFF0000FFu},
        {"bottom line", Memo1->Frame()->BottomLine()->Color(), 0xFF0000FFu},
        {"green shadow", Memo1->Frame()->ShadowColor(), 0xFF008000u},
        {"yellow highlight", Memo1->Highlight()->Color(), 0xFFFFFF00u},
        {"red highlighted text", Memo1->Highlight()->Font()->Color(), 0xFFFF0000u},
        {"fill 0 stays transparent", Memo2->Color(), 0},
        {"black text", Memo2->Font()->Color(), 0xFF000000u},
        {"black frame", Memo2->Frame()->Color(), 0xFF000000u},
        {"no shadow colour", Memo2->Frame()->ShadowColor(), 0},
        {"no highlighted text colour", Memo2->Highlight()->Font()->Color(), 0},
        {"shape fill", Shape->Color(), 0xFF0080FFu},
        {"shape frame", Shape->Frame()->Color(), 0xFF000080u},
        {"gradient begin", Gradient->FBeginColor, 0xFFFFFFFFu},
        {"gradient end", Gradient->FEndColor, 0xFF808080u},
        {"red mark", Find<TvekCheckBoxView>(R, "CheckBox1")->FCheckColor, 0xFFFF0000u},
        {"black mark", Find<TvekCheckBoxView>(R, "CheckBox2")->FCheckColor, 0xFF000000u},
        {"no mark colour", Find<TvekCheckBoxView>(R, "CheckBox3")->FCheckColor, 0},
    };
    // The cast to quint32 lets a mismatch print as a plain number, in hex after the case's name.
    for (const auto& C : Cases)
        EXPECT_EQ(quint32(C.Actual), C.Expected) << C.What << std::hex << " " << quint32(C.Actual);
}

} // namespace converter_test

using namespace converter_test;

// Red and blue change places and the alpha byte becomes FF. In 0x00123456 blue is 12, green 34 and
// red 56, which gives 0xFF563412. Zero turns into opaque black here, although a memo fill of 0
// must stay 0 after loading, so that exception has to be made outside this function.
TEST(TemplateConverter, ColourConversion) {
    const struct {
        quint32 In, Out;
    } Cases[] = {
        {0x000000FFu, 0xFFFF0000u}, {0x00FF0000u, 0xFF0000FFu},
        {0x0000FF00u, 0xFF00FF00u}, {0x00000000u, 0xFF000000u},
        {0x00123456u, 0xFF563412u}, {0xAB123456u, 0xFF563412u}, // top byte dropped
    };
    for (const auto& C : Cases) EXPECT_EQ(vekConvertDesktopColor(C.In), C.Out) << std::hex << C.In;
}

TEST(TemplateConverter, DesktopTemplateLoadsConvertedOnce) {
    vekRegisterObjects();
    TvekReport R;
    ASSERT_TRUE(R.LoadFromFile(Fixture, true));
    EXPECT_EQ(R.Errors()->Count(), 0) << R.Errors()->Text().toStdString();
    // The flag is part of what loading changes: it has to be true once the colours are converted,
    // because the copy saved below relies on it.
    EXPECT_TRUE(R.ReportOptions()->IsFMXReport);
    ExpectConverted(R);

    // Saved, it carries the mark and loads again without a second conversion.
    QTemporaryDir Dir;
    const QString Saved = Dir.filePath(QStringLiteral("converted.vk3"));
    R.SaveToFile(Saved);
    TvekReport Again;
    ASSERT_TRUE(Again.LoadFromFile(Saved, true));
    // The same expectations expose a second conversion, which would swap the bytes back: red text
    // 0xFFFF0000 would turn into blue 0xFF0000FF.
    ExpectConverted(Again);
}

// A template of this edition keeps every colour, the alpha byte included.
TEST(TemplateConverter, OwnTemplatesLoadUnchanged) {
    vekRegisterObjects();
    TvekReport R;
    auto* Page = new TvekReportPage(&R);
    Page->SetName(QStringLiteral("Page1"));
    auto* Memo = new TvekMemoView(Page);
    Memo->SetName(QStringLiteral("Memo1"));
    // The colours are picked so that a conversion would show: this half-transparent blue would
    // come back as opaque red, 0xFFFF0000.
    Memo->SetColor(0x800000FFu);
    // The same bits mean red in a desktop template, so the value alone cannot tell the loader
    // which edition wrote it.
    Memo->Font()->SetColor(0x000000FFu);
    Memo->Frame()->SetColor(0);
    // The cross-tab test below stores this same value in a desktop template and expects 0; here it
    // must survive.
    Memo->Frame()->SetShadowColor(0x1FFFFFFFu);
    auto* Box = new TvekCheckBoxView(Page);
    Box->SetName(QStringLiteral("CheckBox1"));
    Box->FCheckColor = 0x12345678u;
    TMemoryStream Stream;
    R.SaveToStream(&Stream);
    // Saving leaves the position at the end of the data, so the stream is rewound before it is
    // read.
    Stream.SetPosition(0);
    TvekReport Loaded;
    Loaded.LoadFromStream(&Stream);
    auto* M = Find<TvekMemoView>(Loaded, "Memo1");
    ASSERT_NE(M, nullptr);
    EXPECT_EQ(quint32(M->Color()), 0x800000FFu);
    EXPECT_EQ(quint32(M->Font()->Color()), 0x000000FFu);
    EXPECT_EQ(quint32(M->Frame()->Color()), 0u);
    EXPECT_EQ(quint32(M->Frame()->ShadowColor()), 0x1FFFFFFFu);
    EXPECT_EQ(quint32(Find<TvekCheckBoxView>(Loaded, "CheckBox1")->FCheckColor), 0x12345678u);
}

// A cross-tab of the desktop edition keeps its own memos (cells, headers, totals, corner) and the objects
// placed in them outside the page's object list; they are converted like every other object, once.
TEST(TemplateConverter, CrossTabMemosAndTheirObjectsAreConverted) {
    vekRegisterObjects();
    TvekReport R;
    // Has to be set before saving, since the loader learns the edition from the stored template.
    // The colours below are therefore written in desktop byte order.
    R.ReportOptions()->IsFMXReport = false; // saved as a desktop template
    auto* Page = new TvekReportPage(&R);
    Page->SetName(QStringLiteral("Page1"));
    auto* Band = new TvekReportTitle(Page);
    Band->SetName(QStringLiteral("ReportTitle1"));
    auto* Cross = new TvekCrossView(Band);
    Cross->SetName(QStringLiteral("Cross1"));
    const std::vector<TvekCustomMemoView*> Memos = Cross->AllMemos();
    // Guards against an empty or short list, with which the loops below would pass while checking
    // little or nothing.
    ASSERT_GE(Memos.size(), 7u);
    // Every memo gets the same colours, so the check after loading does not depend on the order of
    // the lists.
    for (TvekCustomMemoView* M : Memos) {
        M->SetColor(TAlphaColor(0x00FF8000u)); // desktop blue-ish: 0x00BBGGRR
        M->Font()->SetColor(TAlphaColor(0x000000FFu));
        M->Frame()->SetColor(TAlphaColor(0x00FF0000u));
        M->Frame()->SetShadowColor(TAlphaColor(0x1FFFFFFFu));
        M->Highlight()->SetColor(TAlphaColor(0x0000FFFFu));
        M->Highlight()->Font()->SetColor(TAlphaColor(0x00008000u));
        M->Highlight()->SetCondition(QStringLiteral("Value > 0")); // a highlight is stored with its condition
    }
    auto* Box = new TvekCheckBoxView(nullptr);
    Box->SetName(QStringLiteral("Cross1Object1"));
    // Being placed in a cell memo is what makes the box a nested object of the cross-tab.
    Box->SetParent(Cross->CellMemos(0));
    Box->FCheckColor = TAlphaColor(0x000000FFu);
    Box->Frame()->SetColor(TAlphaColor(0x00004080u));
    // Proves the box is nested before saving, so a missing one later points to saving or loading.
    ASSERT_EQ(Cross->GetNestedObjects().size(), 1u);

    TMemoryStream Stream;
    R.SaveToStream(&Stream);
    Stream.SetPosition(0);
    TvekReport Loaded;
    Loaded.LoadFromStream(&Stream);
    // Saved as false, the flag comes back true, which keeps a later save and load from converting
    // again.
    EXPECT_TRUE(Loaded.ReportOptions()->IsFMXReport);
    auto* L = Find<TvekCrossView>(Loaded, "Cross1");
    ASSERT_NE(L, nullptr);
    const std::vector<TvekCustomMemoView*> LoadedMemos = L->AllMemos();
    ASSERT_EQ(LoadedMemos.size(), Memos.size());
    for (size_t I = 0; I < LoadedMemos.size(); ++I) {
        TvekCustomMemoView* M = LoadedMemos[I];
        // The fill shows the byte swap: 0x00FF8000 has blue FF, green 80 and red 00, hence
        // 0xFF0080FF. A second pass would give 0xFFFF8000 instead.
        const struct {
            const char* What;
            TAlphaColor Actual;
            quint32 Expected;
        } Cases[] = {
            {"fill", M->Color(), 0xFF0080FFu},
            {"text", M->Font()->Color(), 0xFFFF0000u},
            {"frame", M->Frame()->Color(), 0xFF0000FFu},
            {"no shadow colour", M->Frame()->ShadowColor(), 0},
            {"highlight", M->Highlight()->Color(), 0xFFFFFF00u},
            {"highlighted text", M->Highlight()->Font()->Color(), 0xFF008000u},
        };
        for (const auto& C : Cases)
            EXPECT_EQ(quint32(C.Actual), C.Expected)
                << "memo " << I << ": " << C.What << std::hex << " " << quint32(C.Actual);
    }
    const auto Nested = L->GetNestedObjects();
    // Stops the test before the first element of an empty list is read.
    ASSERT_EQ(Nested.size(), 1u);
    auto* LoadedBox = dynamic_cast<TvekCheckBoxView*>(Nested[0]);
    ASSERT_NE(LoadedBox, nullptr);
    EXPECT_EQ(quint32(LoadedBox->FCheckColor), 0xFFFF0000u);
    // From 0x00004080: blue 00, green 40, red 80. A box converted twice, once through its memo and
    // once by itself, would show 0xFF004080.
    EXPECT_EQ(quint32(LoadedBox->Frame()->Color()), 0xFF804000u);
}
