// Drawing prepared pages: fills, frames and text where the page geometry puts them, mirror margins,
// clipping, the bitmap cache and printer canvases; the mouse over a drawn page: hints, cursors,
// page and anchor links, outside links, click events and drill-down toggles.

#include "core/xml/vekXML.h"
#include "engine/vekOutline.h"
#include "engine/vekPageDrawing.h"
#include "rtl/SysUtils.h"
#include "tests/engine/pagedrawing_support.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtPrintSupport/QPrinter>
#include <gtest/gtest.h>

using namespace vekora;

namespace pagedrawing_test {

using namespace pagedrawing_support;

class PageDrawingTest : public testing::Test {
protected:
    PageDrawingTest() { Report.EngineOptions()->NewSilentMode = simSilent; }
    TvekReport Report;
    TTestPages Pages{&Report};
    TvekPageBitmapCache Cache;
};

// Margins of 10 mm (left) and 5 mm (top) put the printable area at (37.8, 18.9): the page colour fills
// only it, a red shape and a framed text land at their band's position plus the margins.
TEST_F(PageDrawingTest, FillsFramesAndTextLandWhereThePageGeometryPutsThem) {
    TvekReportPage* Page = Pages.AddPage();
    Page->SetColor(TAlphaColor(0xFF00C000u));
    auto* Band = AddBand<TvekMasterData>(Page, "Data", 10, 60);
    AddShape(Band, "RedBox", 20, 5, 30, 20, Red); // page pixels 57.8..87.8 x 33.9..53.9
    TvekMemoView* Memo = AddMemo(Band, "Text", 80, 5, 60, 30, "HH");
    Memo->SetColor(White);
    Memo->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    Memo->Frame()->SetColor(TAlphaColor(0xFF0000FFu));
    Memo->Frame()->SetWidth(2);

    Sheet S;
    vekDrawPreviewPage(Pages, Cache, 0, &S.Canvas, 1, 1, 0, 0, QRectF());
    EXPECT_TRUE(IsWhite(S.At(20, 10))) << "the margin stays unpainted";
    EXPECT_EQ(S.At(45, 25).green(), 0xC0) << "the page colour fills the printable area";
    EXPECT_TRUE(IsRed(S.At(72, 44)));
    EXPECT_FALSE(IsRed(S.At(54, 44)));
    EXPECT_FALSE(IsRed(S.At(72, 30)));
    const QColor Frame = S.At(118, 50);
    EXPECT_GT(Frame.blue(), 150);
    EXPECT_LT(Frame.red(), 100);
    // The text starts inside the frame, at its top-left corner plus the gaps (the shape's black
    // outline lies left of the area searched).
    const QRect Text = S.DarkBox(QRect(100, 20, 160, 60));
    ASSERT_FALSE(Text.isEmpty());
    EXPECT_GE(Text.left(), 119);
    EXPECT_LE(Text.left(), 126);
    EXPECT_GE(Text.top(), 34);
    EXPECT_LE(Text.bottom(), 54);
    EXPECT_LT(Text.right(), 160);
}

// With mirror margins (20 mm left, 5 mm right), the second page takes the right margin on the left.
TEST_F(PageDrawingTest, MirrorMarginsSwapOnEvenPageNumbers) {
    for (int I = 0; I < 2; ++I) {
        TvekReportPage* Page = Pages.AddPage(60, 40, 20, 5, 5, 3);
        Page->FMirrorMargins = true;
        AddShape(AddBand<TvekMasterData>(Page, "Data", 0, 30), "Box", 0, 0, 10, 10, Red);
    }
    Sheet First, Second;
    vekDrawPreviewPage(Pages, Cache, 0, &First.Canvas, 1, 1, 0, 0, QRectF());
    vekDrawPreviewPage(Pages, Cache, 1, &Second.Canvas, 1, 1, 0, 0, QRectF());
    EXPECT_TRUE(IsRed(First.At(80, 24)));
    EXPECT_TRUE(IsWhite(First.At(23, 24)));
    EXPECT_TRUE(IsRed(Second.At(23, 24)));
    EXPECT_TRUE(IsWhite(Second.At(80, 24)));
    // The page keeps its own margins after drawing.
    EXPECT_EQ(Pages.PageList[1]->LeftMargin(), 20);
    EXPECT_EQ(Pages.PageList[1]->RightMargin(), 5);
}

TEST_F(PageDrawingTest, ClipRectLeavesOutViewsOutsideIt) {
    TvekReportPage* Page = Pages.AddPage();
    AddShape(AddBand<TvekMasterData>(Page, "Data", 10, 60), "RedBox", 20, 5, 30, 20, Red);
    struct Case {
        QRectF Clip;
        bool Drawn;
    } Cases[] = {
        {QRectF(0, 0, 20, 20), false},     // above and left of the box
        {QRectF(150, 100, 50, 40), false}, // below and right
        {QRectF(70, 0, 1, 180), true},     // a one-pixel column through it
        {QRectF(0, 40, 260, 1), true},     // a one-pixel row through it
        {QRectF(60, 30, 10, 10), true},    // its top-left part
        {QRectF(0, 0, 260, 180), true},
    };
    for (const Case& C : Cases) {
        Sheet S;
        vekDrawPreviewPage(Pages, Cache, 0, &S.Canvas, 1, 1, 0, 0, C.Clip);
        EXPECT_EQ(IsRed(S.At(72, 44)), C.Drawn) << C.Clip.x() << "," << C.Clip.y();
    }
}

TEST_F(PageDrawingTest, BitmapCacheKeepsDrawnPagesAtOneScale) {
    TvekPreviewOptions* Options = Report.PreviewOptions();
    Options->PagesInPictureCache = true;
    Options->PagesInCache = 2;
    for (int I = 0; I < 3; ++I)
        AddShape(AddBand<TvekMasterData>(Pages.AddPage(), "Data", 10, 60), "RedBox", 20, 5, 30, 20, Red);

    Sheet S;
    vekDrawPreviewPage(Pages, Cache, 0, &S.Canvas, 1, 1, 5, 7, QRectF());
    EXPECT_TRUE(Cache.Contains(0));
    Pages.GetPageCalls = 0;
    vekDrawPreviewPage(Pages, Cache, 0, &S.Canvas, 1, 1, 5, 7, QRectF());
    EXPECT_EQ(Pages.GetPageCalls, 0) << "a cached page is not rebuilt";
    EXPECT_TRUE(IsRed(S.At(72 + 5, 44 + 7))) << "the bitmap lands at the offset";
    EXPECT_TRUE(IsWhite(S.At(2, 2)));

    // Only PagesInCache bitmaps are kept, the oldest go first.
    vekDrawPreviewPage(Pages, Cache, 1, &S.Canvas, 1, 1, 0, 0, QRectF());
    vekDrawPreviewPage(Pages, Cache, 2, &S.Canvas, 1, 1, 0, 0, QRectF());
    EXPECT_EQ(Cache.Count(), 2);
    EXPECT_FALSE(Cache.Contains(0));

    // Another scale drops every bitmap.
    Sheet Half;
    vekDrawPreviewPage(Pages, Cache, 1, &Half.Canvas, 0.5, 0.5, 0, 0, QRectF());
    EXPECT_EQ(Cache.Count(), 1);
    EXPECT_TRUE(IsRed(Half.At(36, 22)));

    // A page wider than the largest bitmap is drawn directly, every time.
    Options->MaxPagePictureWidth = 100;
    Sheet Direct;
    vekDrawPreviewPage(Pages, Cache, 0, &Direct.Canvas, 2, 2, 0, 0, QRectF());
    EXPECT_EQ(Cache.Count(), 0);
    EXPECT_TRUE(IsRed(Direct.At(144, 88)));
    Pages.GetPageCalls = 0;
    vekDrawPreviewPage(Pages, Cache, 0, &Direct.Canvas, 2, 2, 0, 0, QRectF());
    EXPECT_GT(Pages.GetPageCalls, 0);
}

TEST_F(PageDrawingTest, WithoutThePictureOptionNothingIsCached) {
    AddShape(AddBand<TvekMasterData>(Pages.AddPage(), "Data", 10, 60), "RedBox", 20, 5, 30, 20, Red);
    Sheet S;
    vekDrawPreviewPage(Pages, Cache, 0, &S.Canvas, 1, 1, 0, 0, QRectF());
    EXPECT_EQ(Cache.Count(), 0);
    EXPECT_TRUE(IsRed(S.At(72, 44)));
}

// A printer's canvas is never cached and leaves out the views that are not printable.
TEST_F(PageDrawingTest, PrinterCanvasSkipsNonPrintableViews) {
    Report.PreviewOptions()->PagesInPictureCache = true;
    TvekReportPage* Page = Pages.AddPage(120, 60, 10, 10, 10, 10);
    auto* Band = AddBand<TvekMasterData>(Page, "Data", 0, 80);
    AddMemo(Band, "Shown", 0, 0, 300, 20, "PRINTEDWORD");
    AddMemo(Band, "Hidden", 0, 30, 300, 20, "SCREENWORD")->SetPrintable(false);

    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath("page.pdf");
    {
        QPrinter Printer(QPrinter::HighResolution);
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Pdf);
        TCanvas Canvas(&Printer);
        ASSERT_TRUE(Canvas.BeginScene());
        const double Scale = Printer.resolution() / 96.0;
        vekDrawPreviewPage(Pages, Cache, 0, &Canvas, Scale, Scale, 0, 0, QRectF());
        Canvas.EndScene();
    }
    EXPECT_EQ(Cache.Count(), 0);
    QProcess P;
    P.start("pdftotext", {Pdf, "-"});
    ASSERT_TRUE(P.waitForFinished(60000));
    const QString Text = QString::fromUtf8(P.readAllStandardOutput());
    EXPECT_TRUE(Text.contains("PRINTEDWORD")) << Text.toStdString();
    EXPECT_FALSE(Text.contains("SCREENWORD")) << Text.toStdString();

    // On screen both show.
    Sheet S(500, 300);
    vekDrawPreviewPage(Pages, Cache, 0, &S.Canvas, 1, 1, 0, 0, QRectF());
    EXPECT_TRUE(S.DarkBox().bottom() > 37 + 30);
}

// ---------------------------------------------------------------------------------------------------
// The mouse over a page

class ObjectOverTest : public PageDrawingTest {
protected:
    ObjectOverTest() {
        Report.SetPreview(&Preview);
        Preview.UseReportHints = true;
        for (int I = 0; I < 5; ++I) Pages.AddPage();
        Band = AddBand<TvekMasterData>(Pages.PageList[0].get(), "Data", 10, 60);
        // Device rectangle at scale 1: (58, 34) to (88, 54).
        View = AddMemo(Band, "Link", 20, 5, 30, 20, "x");
        Opened.clear();
        SavedHandler = vekOpenUrlHandler();
        vekOpenUrlHandler() = [this](const QUrl& Url) {
            Opened << Url.toString();
            return true;
        };
        Pages.CurPage = 3;
        Anchors.AddAnchor("Total", 120);
    }
    ~ObjectOverTest() override {
        vekOpenUrlHandler() = SavedHandler;
        Report.SetPreview(nullptr);
    }
    TCursor Over(int X, int Y, bool Click, TMouseButton Button = mbLeft) {
        TCursor Cursor = crDefault;
        vekPreviewObjectOver(Pages, 0, X, Y, Button, {}, 1, 0, 0, Click, Cursor, false, &Anchors);
        return Cursor;
    }

    TRecordingPreview Preview;
    TvekMasterData* Band = nullptr;
    TvekMemoView* View = nullptr;
    QStringList Opened;
    std::function<bool(const QUrl&)> SavedHandler;
    TvekXMLItem Root;
    TvekAnchors Anchors{TvekStoreLink{&Pages, &Root}};
};

TEST_F(ObjectOverTest, LinksLeadToPagesAnchorsAndOnlySafeOutsideAddresses) {
    Anchors.AddAnchor("total", 40); // a later anchor of the same name, ignoring case, wins
    struct Case {
        const char* URL;
        const char* Preview;
        const char* Opened;
    } Cases[] = {
        {"@3", "SetPageNo:3", ""},
        {"@ 5", "SetPageNo:5", ""},
        // Past either end: the preview's own page number rule shows the last or the first page.
        {"@6", "SetPageNo:6", ""},
        {"@0", "SetPageNo:0", ""},
        {"#TOTAL", "SetPosition:4:40", ""},
        {"#nowhere", "", ""},
        {"https://example.com/a?b=1", "", "https://example.com/a?b=1"},
        {"http://example.com", "", "http://example.com"},
        {"mailto:someone@example.com", "", "mailto:someone@example.com"},
        {"file:///tmp/no-such-report.pdf", "", ""}, // only an existing, non-executable file opens
        {"javascript:alert(1)", "", ""},
        {"ftp://example.com/x", "", ""},
        {"rm -rf ~; echo", "", ""},
        {"example.com", "", ""},
        {"http://", "", ""},
    };
    for (const Case& C : Cases) {
        Preview.Calls.clear();
        Opened.clear();
        View->SetURL(QString::fromUtf8(C.URL));
        EXPECT_NO_THROW(Over(60, 40, true)) << C.URL;
        EXPECT_EQ(Preview.Calls.join(' ').toStdString(), C.Preview) << C.URL;
        EXPECT_EQ(Opened.join(' ').toStdString(), C.Opened) << C.URL;
    }
    // A page link that is no number is the template's error: it reaches the preview, which reports it.
    for (const char* URL : {"@abc", "@", "@3x"}) {
        Preview.Calls.clear();
        View->SetURL(QString::fromUtf8(URL));
        EXPECT_THROW(Over(60, 40, true), EConvertError) << URL;
        EXPECT_TRUE(Preview.Calls.isEmpty()) << URL;
    }
}

TEST_F(ObjectOverTest, AnOutsideLinkThatNothingOpensTellsTheUser) {
    auto Boxes = std::make_unique<vekora::TRecordingDialogs>();
    vekora::TRecordingDialogs* Shown = Boxes.get();
    TDialogServiceOverride Override(std::move(Boxes));
    View->SetURL("https://example.org/prices");
    // A computer without a browser: the handler cannot open the address.
    vekOpenUrlHandler() = [this](const QUrl& Url) {
        Opened << Url.toString();
        return false;
    };
    EXPECT_NO_THROW(Over(60, 40, true));
    EXPECT_EQ(Opened.size(), 1);
    ASSERT_EQ(Shown->Messages.size(), 1);
    EXPECT_EQ(Shown->Messages[0],
              "Could not open https://example.org/prices: no program on this computer opens it.");
    // Links that open, and those that lead inside the report, say nothing.
    vekOpenUrlHandler() = [](const QUrl&) { return true; };
    Over(60, 40, true);
    View->SetURL("@2");
    Over(60, 40, true);
    EXPECT_EQ(Shown->Messages.size(), 1);
}

TEST_F(ObjectOverTest, MovingShowsCursorUrlAndHintWithoutFollowingLinks) {
    View->SetURL("@2");
    View->SetHint("Short|The long hint");
    View->SetShowHint(true);
    QStringList Messages;
    Report.OnMouseOverObject = [&](TvekComponent* Sender) { Messages << Sender->Name(); };

    EXPECT_EQ(Over(60, 40, false), crHandPoint);
    EXPECT_EQ(Preview.Calls.join(' '), "ShowHint:Short");
    EXPECT_EQ(Preview.HintRect, QRect(QPoint(58, 34), QPoint(88, 54)));
    EXPECT_TRUE(View->HintIsActive());
    EXPECT_EQ(Messages.join(' '), "Link");

    // Moving off the view hides the hint; the edges are half-open.
    Preview.Calls.clear();
    EXPECT_EQ(Over(88, 40, false), crDefault);
    EXPECT_EQ(Preview.Calls.join(' '), "HideHint");
    EXPECT_FALSE(View->HintIsActive());

    // A cursor of its own wins over the hand.
    View->SetCursor(crCross);
    EXPECT_EQ(Over(58, 34, false), crCross);

    // Without the preview's report hints no hint window shows.
    Preview.UseReportHints = false;
    Preview.Calls.clear();
    Over(60, 40, false);
    EXPECT_TRUE(Preview.Calls.isEmpty());
}

TEST_F(ObjectOverTest, ClickRunsTheReportHandlerAndStoresAModifiedPage) {
    QStringList Clicked;
    Report.OnClickObject = [&](TvekComponent* Sender, int Button, TShiftState, bool& Modified) {
        Clicked << Sender->Name() + ":" + QString::number(Button);
        Modified = Button == int(mbRight);
    };
    Over(60, 40, true);
    EXPECT_EQ(Clicked.join(' '), "Link:0");
    EXPECT_EQ(Pages.ModifiedIndex, -1);

    Over(60, 40, true, mbRight);
    EXPECT_EQ(Clicked.join(' '), "Link:0 Link:1");
    EXPECT_EQ(Pages.ModifiedIndex, 0);
    EXPECT_EQ(Pages.ModifiedPage, Pages.PageList[0].get());
    EXPECT_TRUE(Preview.Calls.contains("ClearBackBuffer"));

    // Nothing under the mouse: no click.
    Over(5, 5, true);
    EXPECT_EQ(Clicked.size(), 2);
}

TEST_F(ObjectOverTest, DrillDownHeaderTogglesItsNameInsteadOfFollowingTheLink) {
    auto* Header = AddBand<TvekGroupHeader>(Pages.PageList[0].get(), "Group", 80, 20);
    Header->FDrillDown = true;
    Header->FDrillName = "G1";
    TvekMemoView* Inside = AddMemo(Header, "InGroup", 20, 2, 30, 10, "x");
    Inside->SetURL("@2");
    // Device rectangle of Inside: (58, 101) to (88, 111).
    EXPECT_EQ(Over(60, 105, true), crHandPoint);
    ASSERT_EQ(Report.DrillState()->Count(), 1);
    EXPECT_EQ(Report.DrillState()->Strings(0), "G1");
    EXPECT_EQ(Preview.Calls.join(' '), "RefreshReport");
    Over(60, 105, true);
    EXPECT_EQ(Report.DrillState()->Count(), 0);
    // The right button and plain moves show the hand but toggle nothing.
    Over(60, 105, true, mbRight);
    Over(60, 105, false);
    EXPECT_EQ(Report.DrillState()->Count(), 0);
    // The header's own area away from its objects toggles too.
    Over(150, 105, true);
    EXPECT_EQ(Report.DrillState()->Count(), 1);
}

TEST_F(ObjectOverTest, NothingHappensWhileTheEngineRunsOrOutsideThePages) {
    View->SetURL("@2");
    TvekCustomEngine Engine(&Report);
    Pages.Engine = &Engine;
    Engine.Running = true;
    EXPECT_EQ(Over(60, 40, true), crDefault);
    Pages.Engine = nullptr;
    TCursor Cursor = crDefault;
    vekPreviewObjectOver(Pages, 7, 60, 40, mbLeft, {}, 1, 0, 0, true, Cursor, false, &Anchors);
    vekPreviewObjectOver(Pages, -1, 60, 40, mbLeft, {}, 1, 0, 0, true, Cursor, false, &Anchors);
    EXPECT_TRUE(Preview.Calls.isEmpty());
}

} // namespace pagedrawing_test
