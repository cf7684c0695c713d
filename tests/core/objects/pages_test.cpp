/*
 * Checks that a page's paper, orientation, margins, pixel size, columns and bands stay consistent
 * when one of them changes. Paper and margins are in millimetres; the page's Width and Height
 * follow in pixels through the factor vk01cm. The pages are built without a report and read
 * straight after each setter, so the order of calls within a test matters. The drawing test
 * renders to a bitmap and samples pixels on both sides of the margin edges.
 */
#include "core/objects/vekPages.h"

#include "core/platform/Graphics.h"

#include "rtl/Conversions.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace vekora;

TEST(VekPages, NewPageTakesPaperNineFromTheTable) {
    TvekReportPage Page(nullptr);
    double W = 0, H = 0;
    // The table's own numbers serve as the expectation, so a failed lookup has to stop the test
    // here.
    ASSERT_TRUE(vekGetPaperDimensions(9, W, H));
    EXPECT_EQ(Page.PaperSize(), 9);
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), W);
    EXPECT_DOUBLE_EQ(Page.PaperHeight(), H);
    EXPECT_EQ(Page.Orientation(), poPortrait);
    EXPECT_DOUBLE_EQ(Page.Width(), std::nearbyint(W * vk01cm));
    EXPECT_DOUBLE_EQ(Page.Height(), std::nearbyint(H * vk01cm));
    EXPECT_EQ(Page.FBin, 7);
    EXPECT_TRUE(Page.FPrintIfEmpty);
    EXPECT_TRUE(Page.FTitleBeforeHeader);

    // Paper sizes are kept to eight decimals, so 100.123456789 becomes 100.12345679. A width set
    // by hand also replaces the paper number with the custom one.
    Page.SetPaperWidth(100.123456789);
    EXPECT_EQ(Page.PaperSize(), vekCustomPaperSize);
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), 100.12345679);
    EXPECT_DOUBLE_EQ(Page.Width(), std::nearbyint(100.12345679 * vk01cm));

    // A number outside the table keeps the size; a landscape page takes the table's size turned.
    Page.SetPaperSize(9999);
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), 100.12345679);
    // Orientation is set before the size: SetPaperSize then has to swap the table's W x H itself,
    // as no later turn would do it.
    Page.SetOrientation(poLandscape);
    Page.SetPaperSize(9);
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), H);
    EXPECT_DOUBLE_EQ(Page.PaperHeight(), W);
}

// Margins move with the paper's edges. Turning to landscape gives left = old top (30), right = old
// bottom (40), top = old right (20), bottom = old left (10). Turning back needs the inverse
// mapping; applying the same one twice would exchange opposite margins.
TEST(VekPages, OrientationRotatesPaperAndMargins) {
    TvekReportPage Page(nullptr);
    Page.SetSizeAndDimensions(9, 210, 297);
    Page.SetLeftMargin(10);
    Page.SetRightMargin(20);
    Page.SetTopMargin(30);
    Page.SetBottomMargin(40);
    Page.SetOrientation(poLandscape);
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), 297);
    EXPECT_DOUBLE_EQ(Page.PaperHeight(), 210);
    EXPECT_DOUBLE_EQ(Page.LeftMargin(), 30);
    EXPECT_DOUBLE_EQ(Page.RightMargin(), 40);
    EXPECT_DOUBLE_EQ(Page.TopMargin(), 20);
    EXPECT_DOUBLE_EQ(Page.BottomMargin(), 10);
    EXPECT_DOUBLE_EQ(Page.Width(), std::nearbyint(297 * vk01cm));
    Page.SetOrientation(poLandscape); // unchanged: nothing turns
    EXPECT_DOUBLE_EQ(Page.LeftMargin(), 30);
    Page.SetOrientation(poPortrait);
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), 210);
    EXPECT_DOUBLE_EQ(Page.LeftMargin(), 10);
    EXPECT_DOUBLE_EQ(Page.RightMargin(), 20);
    EXPECT_DOUBLE_EQ(Page.TopMargin(), 30);
    EXPECT_DOUBLE_EQ(Page.BottomMargin(), 40);
}

TEST(VekPages, ColumnsPageCountAndBackground) {
    TvekReportPage Page(nullptr);
    Page.SetSizeAndDimensions(9, 210, 297);
    for (auto M : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetRightMargin}) (Page.*M)(10);
    Page.SetColumns(3);
    // The columns share the paper less its side margins: (210 - 10 - 10) / 3 = 63.33. Positions
    // are offsets stored as text, starting at 0.
    EXPECT_NEAR(Page.ColumnWidth(), 190.0 / 3, 1e-12);
    ASSERT_EQ(Page.ColumnPositions()->Count(), 3);
    EXPECT_EQ(Page.ColumnPositions()->Strings(0), "0");
    EXPECT_EQ(Page.ColumnPositions()->Strings(1), FloatToStr(190.0 / 3));
    EXPECT_EQ(Page.ColumnPositions()->Strings(2), FloatToStr(2 * (190.0 / 3)));
    Page.SetColumns(0);
    EXPECT_EQ(Page.ColumnPositions()->Count(), 0);

    // Zero and negative counts are ignored, so the 4 stays.
    Page.SetPageCount(4);
    Page.SetPageCount(0);
    Page.SetPageCount(-3);
    EXPECT_EQ(Page.PageCount(), 4);

    Page.FBackPicturePrintable = false;
    // The argument tells whether the page is printing. The printable flag matters for printing
    // alone, while the visible flag hides the background on screen too.
    EXPECT_TRUE(Page.BackgroundVisible(false));
    EXPECT_FALSE(Page.BackgroundVisible(true));
    Page.FBackPictureVisible = false;
    EXPECT_FALSE(Page.BackgroundVisible(false));
}

TEST(VekPages, FindBandAndAlignBandsToColumns) {
    TvekReportPage Page(nullptr);
    Page.SetSizeAndDimensions(9, 210, 297);
    for (auto M : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetRightMargin,
                   &TvekReportPage::SetTopMargin, &TvekReportPage::SetBottomMargin})
        (Page.*M)(10);
    auto* Title = new TvekReportTitle(&Page);
    auto* Data = new TvekMasterData(&Page);
    auto* Vert = new TvekDetailData(&Page);
    for (TvekComponent* B : {static_cast<TvekComponent*>(Title), static_cast<TvekComponent*>(Data),
                             static_cast<TvekComponent*>(Vert)})
        B->SetParent(&Page);
    Vert->SetVertical(true);
    Vert->SetTop(100);
    // A search by base class accepts a derived band: TvekMasterData answers for TvekDataBand.
    // Without a match the result is null.
    EXPECT_EQ(Page.FindBand(TvekDataBand::StaticClass()), Data);
    EXPECT_EQ(Page.FindBand(TvekReportTitle::StaticClass()), Title);
    EXPECT_EQ(Page.FindBand(TvekOverlay::StaticClass()), nullptr);

    Page.SetColumns(2);
    Page.AlignChildren();
    // Two columns halve the 190 between the margins for the data band, while the title keeps the
    // full width. The vertical band runs from its top at 100 pixels down to the bottom margin, 297
    // - 20 = 277 below the top one.
    EXPECT_NEAR(Data->Width(), 95 * vk01cm, 1e-9);
    EXPECT_NEAR(Title->Width(), 190 * vk01cm, 1e-9);
    EXPECT_NEAR(Vert->Height(), 277 * vk01cm - 100, 1e-9);
    EXPECT_DOUBLE_EQ(Page.Width(), std::nearbyint(210 * vk01cm)); // back to the full paper
}

TEST(VekPages, DefaultsFromTheCurrentPrinterAndDataPage) {
    TvekReportPage Page(nullptr);
    Page.SetDefaults();
    TvekCustomPrinter* Printer = vekPrinters()->GetCurrentPrinter();
    ASSERT_NE(Printer, nullptr);
    // Compared with the printer's own values, so the test holds whichever printer is current.
    EXPECT_EQ(Page.PaperSize(), Printer->DefPaper());
    EXPECT_DOUBLE_EQ(Page.PaperWidth(), Printer->DefPaperWidth());
    EXPECT_DOUBLE_EQ(Page.LeftMargin(), 10);
    EXPECT_DOUBLE_EQ(Page.BottomMargin(), 10);

    TvekDataPage Data(nullptr);
    EXPECT_DOUBLE_EQ(Data.Width(), 1000);
    EXPECT_TRUE(Data.IsKind(okPage));
}

// The page colour covers the printable area only, the frame sits on its edge, and a background that
// is not printable disappears when the page prints.
TEST(VekPages, DrawFillsOnlyThePrintableArea) {
    TvekReportPage Page(nullptr);
    Page.SetPaperWidth(50);
    Page.SetPaperHeight(40);
    Page.SetLeftMargin(10);
    Page.SetTopMargin(5);
    Page.SetRightMargin(10);
    Page.SetBottomMargin(5);
    Page.SetColor(TAlphaColor(0xFF0000FFu));
    const int Left = static_cast<int>(std::lround(10 * vk01cm));
    const int Top = static_cast<int>(std::lround(5 * vk01cm));
    const int Right = static_cast<int>(std::lround(40 * vk01cm));
    const int Bottom = static_cast<int>(std::lround(35 * vk01cm));
    // Each call draws on a fresh white canvas, so no colour from an earlier pass can satisfy a
    // later check.
    auto Render = [&Page](bool Printing) {
        TBitmapCanvas Canvas(200, 160);
        EXPECT_TRUE(Canvas.BeginScene());
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        Page.SetIsPrinting(Printing);
        Page.Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        return Canvas.Image();
    };
    const QImage Screen = Render(false);
    // The mask drops alpha. The outside samples keep 3 pixels away from the edge, clear of the
    // frame and smoothing.
    EXPECT_EQ(Screen.pixel((Left + Right) / 2, (Top + Bottom) / 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(Screen.pixel(Left - 3, (Top + Bottom) / 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Screen.pixel((Left + Right) / 2, Bottom + 3) & 0xFFFFFF, 0xFFFFFFu);

    Page.FBackPicturePrintable = false;
    EXPECT_EQ(Render(true).pixel((Left + Right) / 2, (Top + Bottom) / 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(Render(false).pixel((Left + Right) / 2, (Top + Bottom) / 2) & 0xFFFFFF, 0x0000FFu);
}
