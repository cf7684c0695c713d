// Dot-matrix objects on the character grid.

#include "core/objects/vekDMPClass.h"

#include "core/platform/vekPrinter.h"
#include "core/report/vekReport.h"
#include "rtl/Streams.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace vekDMPClass_test {

// Report > dot-matrix page > band, the way templates build it.
struct TDMPFixture {
    // Report is a member and so is complete before this body runs, which lets the page and band be
    // created with it. Tests parent their objects to Band, so styles set on the page can pass down
    // to them.
    TDMPFixture() {
        Page = new TvekDMPPage(&Report);
        Band = new TvekMasterData(&Report);
        Band->SetParent(Page);
    }
    TvekReport Report;
    TvekDMPPage* Page;
    TvekMasterData* Band;
};

} // namespace vekDMPClass_test

using namespace vekDMPClass_test;

TEST(VekDMPClass, GridSnapping) {
    enum TSetter { sLeft, sTop, sWidth, sHeight };
    struct Case {
        const char* Object;
        TvekAlign Align;
        TSetter Setter;
        double Value;
        double Expected;
    };
    // A cell is 9.6 wide and 17 high. Text goes to the nearest cell edge: 20 is 2.08 columns,
    // giving 19.2. With baRight the left edge is cut down instead: 19 is 1.98 columns, giving 9.6,
    // while an exact 28.8 must not lose a column. Lines sit in the middle of a cell: 20 gives 2.5
    // columns = 24, and -20 mirrors it to -24. A line with baWidth cuts its width, 57 giving 5
    // columns = 48. Line heights and command widths stay as given.
    const Case Cases[] = {
        {"text", baNone, sLeft, 20, 19.2},    {"text", baRight, sLeft, 19, 9.6},
        {"text", baNone, sLeft, 28.8, 28.8},  {"text", baRight, sLeft, 28.8, 28.8},
        {"text", baNone, sTop, 40, 34},       {"text", baNone, sWidth, 50, 48},
        {"text", baNone, sHeight, 30, 34},    {"line", baNone, sLeft, 20, 24},
        {"line", baNone, sLeft, 24, 24},      {"line", baRight, sLeft, 20, 14.4},
        {"line", baNone, sLeft, -20, -24},    {"line", baNone, sTop, 40, 42.5},
        {"line", baNone, sTop, 42.5, 42.5},   {"line", baNone, sWidth, 50, 48},
        {"line", baWidth, sWidth, 57, 48},    {"line", baNone, sHeight, 33, 33},
        {"command", baNone, sLeft, 20, 19.2}, {"command", baNone, sTop, 60, 68},
        {"command", baNone, sWidth, 33, 33},  {"band", baNone, sLeft, 20, 19.2},
        {"band", baNone, sTop, 40, 34},       {"band", baNone, sHeight, 25, 17},
    };
    for (const Case& C : Cases) {
        // Each row gets its own report, so no position or alignment carries over from the row
        // before.
        TDMPFixture F;
        TvekComponent* Obj = nullptr;
        const QString Kind = QLatin1String(C.Object);
        if (Kind == u"text")
            Obj = new TvekDMPMemoView(&F.Report);
        else if (Kind == u"line")
            Obj = new TvekDMPLineView(&F.Report);
        else if (Kind == u"command")
            Obj = new TvekDMPCommand(&F.Report);
        // The alignment is set before the value because it decides how the setter snaps. Obj is
        // still null for the "band" rows, which use the fixture's band.
        if (Obj != nullptr) {
            Obj->SetParent(F.Band);
            static_cast<TvekView*>(Obj)->SetAlign(C.Align);
        } else
            Obj = F.Band;
        switch (C.Setter) {
        case sLeft: Obj->SetLeft(C.Value); break;
        case sTop: Obj->SetTop(C.Value); break;
        case sWidth: Obj->SetWidth(C.Value); break;
        case sHeight: Obj->SetHeight(C.Value); break;
        }
        const double Got = C.Setter == sLeft    ? Obj->Left()
                           : C.Setter == sTop   ? Obj->Top()
                           : C.Setter == sWidth ? Obj->Width()
                                                : Obj->Height();
        // Multiples of 9.6 have no exact binary form, hence the tolerance.
        EXPECT_NEAR(Got, C.Expected, 1e-9)
            << C.Object << " align " << int(C.Align) << " setter " << int(C.Setter) << " value " << C.Value;
    }
}

TEST(VekDMPClass, SetBoundsDirectDoesNotSnap) {
    TDMPFixture F;
    auto* Memo = new TvekDMPMemoView(&F.Report);
    Memo->SetParent(F.Band);
    // None of the four values is a multiple of a cell, so any snapping would show. This is the way
    // to place an object off the grid.
    Memo->SetBoundsDirect(1, 2, 3, 4);
    EXPECT_DOUBLE_EQ(Memo->Left(), 1);
    EXPECT_DOUBLE_EQ(Memo->Top(), 2);
    EXPECT_DOUBLE_EQ(Memo->Width(), 3);
    EXPECT_DOUBLE_EQ(Memo->Height(), 4);
}

// The page's style reaches every object that takes its parent's font; an object with its own keeps it.
TEST(VekDMPClass, FontStylesPassFromThePage) {
    TDMPFixture F;
    auto* Inherits = new TvekDMPMemoView(&F.Report);
    Inherits->SetParent(F.Band);
    auto* Own = new TvekDMPMemoView(&F.Report);
    Own->SetParent(F.Band);
    // Giving an object its own style also switches ParentFont off, which is what shields it from
    // the page's later change.
    Own->SetFontStyle(TvekDMPFontStyles{fsxItalic});
    auto* Line = new TvekDMPLineView(&F.Report);
    Line->SetParent(F.Band);
    EXPECT_FALSE(Own->ParentFont());
    EXPECT_EQ(Inherits->Font()->Name(), QStringLiteral("Courier New"));
    EXPECT_EQ(Inherits->Font()->Size(), 12);
    EXPECT_EQ(Inherits->LineSpacing(), 1);
    EXPECT_EQ(Inherits->GapX(), 0);

    // The style is set after the objects were attached, so it has to travel down through the band
    // to reach them. Bold also shows in the ordinary Font.
    F.Page->SetFontStyle(TvekDMPFontStyles{fsxBold, fsxCondensed});
    EXPECT_TRUE(Inherits->ParentFont());
    EXPECT_EQ(Inherits->FontStyle(), (TvekDMPFontStyles{fsxBold, fsxCondensed}));
    EXPECT_TRUE(Inherits->Font()->Style().Contains(fsBold));
    EXPECT_EQ(Line->FontStyle(), (TvekDMPFontStyles{fsxBold, fsxCondensed}));
    EXPECT_EQ(Own->FontStyle(), TvekDMPFontStyles{fsxItalic});
    EXPECT_FALSE(Own->Font()->Style().Contains(fsBold));
    EXPECT_TRUE(Own->Font()->Style().Contains(fsItalic));
    // Each style is one bit, and the two set here add up to 1 + 32 = 33.
    EXPECT_EQ(vekDMPFontStylesToInt(Inherits->FontStyle()), 33);

    // Prepared pages store the style as the sum of its bits.
    TvekDMPMemoView Source(nullptr);
    EXPECT_TRUE(Inherits->Diff(&Source).contains(QStringLiteral(" FontStyle=\"33\"")));
    EXPECT_FALSE(Source.Diff(&Source).contains(QStringLiteral("FontStyle")));
}

TEST(VekDMPClass, CommandCharacters) {
    struct Case {
        const char* Command;
        QString Expected;
    };
    // A leading # introduces decimal codes, each with its own #; other text is read as pairs of
    // hex digits. A last digit without a partner is dropped, so 1B4 gives the single character 1B.
    const Case Cases[] = {
        {"#27#64", QString(QChar(27)) + QChar(64)},
        {"1B40", QString(QChar(0x1B)) + QChar(0x40)},
        {"1B4", QString(QChar(0x1B))},
        {"", QString()},
    };
    TvekDMPCommand Cmd(nullptr);
    for (const Case& C : Cases) {
        Cmd.SetCommand(QLatin1String(C.Command));
        EXPECT_EQ(Cmd.ToChr(), C.Expected) << C.Command;
    }
    // Rejected are an empty number between two signs or after a lone one, a character that is no
    // digit in its notation, and a code above 255. SetCommand takes any text; the error comes from
    // ToChr.
    for (const char* Bad : {"#27##64", "#2x", "1G", "#300", "#"}) {
        Cmd.SetCommand(QLatin1String(Bad));
        EXPECT_THROW(Cmd.ToChr(), EConvertError) << Bad;
    }
    TvekDMPCommand Source(nullptr);
    // The quote and the ampersand would break the attribute, so Diff writes them as character
    // references. The # stays as it is.
    Cmd.SetCommand(QStringLiteral("#27\"&"));
    EXPECT_TRUE(Cmd.Diff(&Source).contains(QStringLiteral(" Command=\"#27&#34;&#38;\"")));
}

TEST(VekDMPClass, OutboundTextIsCutToTheCells) {
    TvekDMPMemoView Memo(nullptr);
    // Room for three characters on two rows. "abcdef" is cut to "abc", "xy" is not padded and the
    // third line is dropped. Each remaining line ends in CR LF, the last one too, although the
    // input uses a bare line feed.
    Memo.SetBoundsDirect(0, 0, 3 * vk1CharX, 2 * vk1CharY);
    Memo.SetText(QStringLiteral("abcdef\nxy\nlast"));
    EXPECT_EQ(Memo.GetoutBoundText(), QStringLiteral("abc\r\nxy\r\n"));
}

TEST(VekDMPClass, PageDefaultsAndPaperOnWholeCharacters) {
    TDMPFixture F;
    F.Page->SetDefaults();
    // The default margins are one cell turned into millimetres: 9.6 / vk01cm = 2.54 for a column
    // and 17 / vk01cm = 4.498 for a row.
    EXPECT_NEAR(F.Page->LeftMargin(), 2.54, 1e-4);
    EXPECT_NEAR(F.Page->RightMargin(), 2.54, 1e-4);
    EXPECT_NEAR(F.Page->TopMargin(), 4.498, 1e-3);
    EXPECT_NEAR(F.Page->BottomMargin(), 4.498, 1e-3);
    const double WidthChars = F.Page->PaperWidth() * vk01cm / vk1CharX;
    const double HeightChars = F.Page->PaperHeight() * vk01cm / vk1CharY;
    EXPECT_NEAR(WidthChars, std::nearbyint(WidthChars), 1e-6);
    EXPECT_NEAR(HeightChars, std::nearbyint(HeightChars), 1e-6);
    F.Page->SetPaperWidth(100); // 39.37 characters round to 39
    // The stored width is the snapped one, 39 x 9.6 = 374.4 pixels or about 99.06 mm, not the 100
    // passed in.
    EXPECT_NEAR(F.Page->PaperWidth() * vk01cm, 39 * vk1CharX, 1e-6);
    EXPECT_EQ(F.Page->PaperSize(), vekCustomPaperSize);
}

// A template keeps the page's style, an object's own style and the commands.
TEST(VekDMPClass, TemplateRoundTrip) {
    vekRegisterDMPClasses();
    TMemoryStream Stream;
    {
        // The inner scope destroys the first report before loading starts, so whatever the second
        // one holds has come from the stream.
        TDMPFixture F;
        F.Page->SetName(QStringLiteral("Page1"));
        F.Band->SetName(QStringLiteral("MasterData1"));
        F.Page->SetFontStyle(TvekDMPFontStyles{fsxBold});
        auto* Own = new TvekDMPMemoView(&F.Report);
        Own->SetParent(F.Band);
        Own->SetName(QStringLiteral("Own"));
        Own->SetFontStyle(TvekDMPFontStyles{fsxItalic, fsx12cpi});
        auto* Inherits = new TvekDMPMemoView(&F.Report);
        Inherits->SetParent(F.Band);
        Inherits->SetName(QStringLiteral("Inherits"));
        auto* Cmd = new TvekDMPCommand(&F.Report);
        Cmd->SetParent(F.Band);
        Cmd->SetName(QStringLiteral("Cmd"));
        Cmd->SetCommand(QStringLiteral("#27#64"));
        F.Report.SaveToStream(&Stream);
    }
    Stream.SetPosition(0);
    TvekReport Loaded;
    Loaded.LoadFromStream(&Stream);
    auto* Page = dynamic_cast<TvekDMPPage*>(Loaded.FindObject(QStringLiteral("Page1")));
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->FontStyle(), TvekDMPFontStyles{fsxBold});
    auto* Own = dynamic_cast<TvekDMPMemoView*>(Loaded.FindObject(QStringLiteral("Own")));
    auto* Inherits = dynamic_cast<TvekDMPMemoView*>(Loaded.FindObject(QStringLiteral("Inherits")));
    auto* Cmd = dynamic_cast<TvekDMPCommand*>(Loaded.FindObject(QStringLiteral("Cmd")));
    // All three lookups must succeed before the pointers are used below.
    ASSERT_TRUE(Own != nullptr && Inherits != nullptr && Cmd != nullptr);
    EXPECT_EQ(Own->FontStyle(), (TvekDMPFontStyles{fsxItalic, fsx12cpi}));
    EXPECT_FALSE(Own->ParentFont());
    EXPECT_EQ(Inherits->FontStyle(), TvekDMPFontStyles{fsxBold});
    // The flag has to survive along with the style; otherwise the loaded object would look right
    // but no longer follow its page.
    EXPECT_TRUE(Inherits->ParentFont());
    EXPECT_EQ(Cmd->Command(), QStringLiteral("#27#64"));
}
