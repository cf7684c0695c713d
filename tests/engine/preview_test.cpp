// The preview: page layout and hit search of the workspace, its back buffer, the mouse, and the
// control and window over a store double of hand-built A4 pages; saving and opening a prepared report
// through the control over the real store.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekRes.h"
#include "engine/vekEngineServices.h"
#include "engine/vekOutline.h"
#include "engine/vekPreview.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

namespace preview_test {

// Prepared pages held as page objects. Each page draws a band of its own colour 100 report units
// below its top, so a misplaced copy in the back buffer shows.
class PreviewTestPages : public TvekCustomPreviewPages {
public:
    explicit PreviewTestPages(int Count, TvekReport* AReport = nullptr) : TvekCustomPreviewPages(AReport) {
        for (int I = 0; I < Count; ++I) Pages.push_back(NewPage());
    }
    static std::unique_ptr<TvekReportPage> NewPage() {
        auto Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetPaperSize(9); // A4
        Page->SetTopMargin(10);
        return Page;
    }

    int GetCount() override { return int(Pages.size()); }
    TvekReportPage* GetPage(int Index) override {
        return Index >= 0 && Index < GetCount() ? Pages[size_t(Index)].get() : nullptr;
    }
    QPoint GetPageSize(int Index) override {
        TvekReportPage* P = GetPage(Index);
        if (P == nullptr) return QPoint(0, 0);
        return QPoint(int(std::nearbyint(P->PaperWidth() * vk01cm)),
                      int(std::nearbyint(P->PaperHeight() * vk01cm)));
    }
    void Clear() override { Pages.clear(); }
    void AddEmptyPage(int Index) override { Pages.insert(Pages.begin() + Index, NewPage()); }
    void DeletePage(int Index) override { Pages.erase(Pages.begin() + Index); }
    void ModifyPage(int Index, TvekReportPage*) override { Modified.push_back(Index); }
    void DrawPage(int Index, TCanvas* Canvas, double ScaleX, double, double OffsetX, double OffsetY,
                  const QRectF&) override {
        ++Drawn;
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = TAlphaColor(0xFF000000u | quint32(0x203040 * (Index + 1) & 0xFFFFFF));
        Canvas->FillRect(QRectF(OffsetX + 50 * ScaleX, OffsetY + 100 * ScaleX, 500 * ScaleX, 40 * ScaleX), 0,
                         0, AllCorners, 1);
    }
    void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState, double Scale, double OffsetX,
                    double OffsetY, bool Click, TCursor& Cursor, bool) override {
        Over.push_back({Index, X, Y, Button, Scale, OffsetX, OffsetY, Click});
        Cursor = crHandPoint;
    }
    bool Print() override {
        ++Printed;
        return Command();
    }
    bool Export(TComponent* Filter) override {
        Exported.push_back(Filter);
        return Command();
    }
    bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound) override {
        Loaded << FileName + (ExceptionIfNotFound ? QStringLiteral(" (must exist)") : QString());
        return false;
    }

    struct OverCall {
        int Index, X, Y;
        TMouseButton Button;
        double Scale, OffsetX, OffsetY;
        bool Click;
    };
    std::vector<std::unique_ptr<TvekReportPage>> Pages;
    std::vector<int> Modified;
    std::vector<OverCall> Over;
    std::vector<TComponent*> Exported;
    int Drawn = 0;
    int Printed = 0;
    // The page on view that printing and exporting were given, and what they do meanwhile.
    std::vector<int> CommandPages;
    std::function<void()> During;
    QStringList Loaded;

private:
    bool Command() {
        CommandPages.push_back(CurPreviewPage);
        if (During) During();
        return true;
    }
};

// Messages are recorded rather than printed; file dialogs answer with FileName.
using PreviewTestDialogs = vekora::TRecordingDialogs;

// A control attached to a report and a store of Count A4 pages, shown at a given size.
struct PreviewRig {
    explicit PreviewRig(int Count, QSize Size = QSize(900, 700)) : Store(Count, &Report) {
        Preview.Report = &Report;
        Preview.PreviewPages = &Store;
        Preview.resize(Size);
        Preview.show();
        Preview.Init();
        // The splitter settles its panes through posted events.
        QApplication::processEvents();
    }
    TvekReport Report;
    PreviewTestPages Store;
    TvekPreview Preview;
};

// --- layout -------------------------------------------------------------------------------------------

TEST(PreviewLayout, PagesFlowInCentredRowsTenPixelsApart) {
    struct Case {
        const char* Name;
        std::vector<QSize> Pages;
        int ClientWidth;
        std::vector<QPoint> Offsets;
        QPoint MaxBounds;
    };
    const std::vector<Case> Cases = {
        // 804 + 794 <= 2000 joins the first row; 1608 + 794 does not. d = (2000 - 1608 + 10) div 2 + 10.
        {"three A4 in 2000",
         {{794, 1123}, {794, 1123}, {794, 1123}},
         2000,
         {{211, 10}, {1015, 10}, {613, 1143}},
         {1608, 2266}},
        // A page wider than the area is a row of its own at the gap.
        {"too wide", {{900, 500}, {300, 200}}, 800, {{10, 10}, {260, 520}}, {910, 720}},
        // A narrower area truncates toward zero: (601 - 804 + 10) div 2 is negative, so 0 + 10.
        {"one per row", {{794, 1123}, {794, 1123}}, 601, {{10, 10}, {10, 1143}}, {804, 2266}},
        {"empty", {}, 1000, {}, {0, 0}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TvekPageList List;
        for (QSize S : C.Pages) List.AddPage(S.width(), S.height(), 1.0);
        List.CalcBounds(C.ClientWidth);
        ASSERT_EQ(List.Count(), int(C.Offsets.size()));
        for (int I = 0; I < List.Count(); ++I)
            EXPECT_EQ(QPoint(List.Items(I).OffsetX, List.Items(I).OffsetY), C.Offsets[size_t(I)]) << I;
        EXPECT_EQ(List.GetMaxBounds(), C.MaxBounds);
    }
}

TEST(PreviewLayout, PageSizesFollowTheZoomRoundedToEven) {
    TvekPageList List;
    List.AddPage(794, 1123, 0.5); // 397 and 561.5
    List.AddPage(5, 3, 0.5);      // 2.5 and 1.5
    EXPECT_EQ(QSize(List.Items(0).Width, List.Items(0).Height), QSize(397, 562));
    EXPECT_EQ(QSize(List.Items(1).Width, List.Items(1).Height), QSize(2, 2));
}

TEST(PreviewLayout, FindPageSearchesRowsWithAFifthPageBias) {
    TvekPageList List;
    for (int I = 0; I < 3; ++I) List.AddPage(794, 1123, 1.0);
    List.CalcBounds(2000); // rows at 10 (pages 0, 1) and 1143 (page 2); a fifth of a page is 225
    struct Case {
        int Y, X, Expected;
    };
    const std::vector<Case> Cases = {
        {-216, 0, -1},  // above the first page, out of the bias
        {-215, 0, 1},   // 10 <= -215 + 225: the last page of that row
        {0, 0, 1},      // the last page of the first row
        {917, 0, 1},    // 1143 > 917 + 225
        {918, 0, 2},    // the next row counts from a fifth of a page above it
        {100000, 0, 2}, // below everything: the last page
        {500, 300, 0},  // on the first page
        {500, 1100, 1}, // on the second page of the row
        {500, 1010, 1}, // in the gap between them: the row's last page
        {500, 1004, 0}, // the first page's last column
        {1200, 700, 2}, // on the third page
    };
    for (const Case& C : Cases) EXPECT_EQ(List.FindPage(C.Y, C.X), C.Expected) << C.Y << "," << C.X;
}

TEST(PreviewLayout, BoundsMirrorForRightToLeftAndFallBackToAnA4Frame) {
    TvekPageList List;
    List.AddPage(794, 1123, 1.0);
    List.CalcBounds(1000); // offset (113, 10)
    EXPECT_EQ(List.GetPageBounds(0, 1000, 1, false), QRect(QPoint(113, 10), QSize(794, 1123)));
    EXPECT_EQ(List.GetPageBounds(0, 1000, 1, true), QRect(QPoint(1000 - 794 - 113, 10), QSize(794, 1123)));
    // Outside the list: an A4 frame, centred when it fits, else at the gap; its top scales too.
    EXPECT_EQ(List.GetPageBounds(5, 1000, 1, false), QRect(QPoint(103, 10), QSize(794, 1123)));
    EXPECT_EQ(List.GetPageBounds(-1, 500, 0.5, false), QRect(QPoint(52, 5), QSize(397, 562)));
    EXPECT_EQ(List.GetPageBounds(-1, 500, 1, false).left(), 10);
}

TEST(PreviewLayout, ControlLaysThreeA4PagesOutForTheAreaLessTheScrollReserve) {
    // 2026 pixels of area leave 2000 for the layout; the area is tall enough to need no scroll bar.
    PreviewRig Rig(3, QSize(2026, 3000));
    TvekPreviewWorkspace* W = Rig.Preview.Workspace();
    ASSERT_EQ(W->ClientRect().width(), 2026);
    const TvekPageList& L = W->PageList();
    ASSERT_EQ(L.Count(), 3);
    EXPECT_EQ(QPoint(L.Items(0).OffsetX, L.Items(0).OffsetY), QPoint(211, 10));
    EXPECT_EQ(QPoint(L.Items(1).OffsetX, L.Items(1).OffsetY), QPoint(1015, 10));
    EXPECT_EQ(QPoint(L.Items(2).OffsetX, L.Items(2).OffsetY), QPoint(613, 1143));
    EXPECT_EQ(W->VertRange(), 2266 + 10);
    EXPECT_EQ(W->HorzRange(), 1608 + 10);
}

// --- the back buffer ------------------------------------------------------------------------------------

QImage PaintWorkspace(TvekPreviewWorkspace& W) {
    QImage Image(W.ClientRect().size(), QImage::Format_ARGB32_Premultiplied);
    QPainter Painter(&Image);
    W.DrawPages(Painter, QRectF(W.ClientRect()));
    return Image;
}

// A 900 x 600 page area showing every page of Store at zoom 1.
void LayOut(TvekPreviewWorkspace& W, PreviewTestPages& Store) {
    W.SetPreviewPages(&Store);
    W.resize(900, 600);
    W.show();
    for (int I = 0; I < Store.Count(); ++I) W.AddPage(794, 1123);
    W.CalcPageBounds(W.ClientRect().width() - 26);
    W.UpdateScrollBars();
}

TEST(PreviewWorkspace, ScrollingReusesTheBufferAndDrawsOnlyTheUncoveredStrip) {
    PreviewTestPages Store(6);
    TvekPreviewWorkspace W;
    LayOut(W, Store);
    const int Width = W.ClientRect().width();
    ASSERT_EQ(W.ClientRect().height(), 600);

    PaintWorkspace(W);
    ASSERT_EQ(W.LastDrawnRects(), std::vector<QRect>{QRect(0, 0, Width, 600)});

    struct Step {
        int DY, DX;
        std::vector<QRect> Drawn;
    };
    W.SetVertPosition(1000);
    PaintWorkspace(W);
    const std::vector<Step> Steps = {
        {30, 0, {QRect(0, 570, Width, 30)}}, // down 30: only the bottom rows
        {-45, 0, {QRect(0, 0, Width, 45)}},  // up 45: only the top rows
        {0, 0, {}},                          // no move: nothing drawn, the old image shows
        {700, 0, {QRect(0, 0, Width, 600)}}, // a jump beyond the view redraws everything
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.DY);
        W.SetVertPosition(W.VertPosition() + S.DY);
        const QImage Incremental = PaintWorkspace(W);
        EXPECT_EQ(W.LastDrawnRects(), S.Drawn);
        // The reused image is the one a full redraw gives.
        W.ClearBackBuffer();
        EXPECT_EQ(PaintWorkspace(W), Incremental);
    }
}

TEST(PreviewWorkspace, DrawsOnlyPagesNearTheViewAndNothingWhenLocked) {
    PreviewTestPages Store(200);
    TvekPreviewWorkspace W;
    LayOut(W, Store);
    W.SetVertPosition(W.PageList().Items(100).OffsetY - 10);
    Store.Drawn = 0;
    const QImage Shown = PaintWorkspace(W);
    EXPECT_EQ(Store.Drawn, 1); // page 101 fills the view
    // A white page with its black frame, on the grey background.
    EXPECT_EQ(Shown.pixel(5, 300), 0xFF808080u);
    EXPECT_EQ(Shown.pixel(400, 300), 0xFFFFFFFFu);

    W.SetLocked(true);
    Store.Drawn = 0;
    const QImage Locked = PaintWorkspace(W);
    EXPECT_EQ(Store.Drawn, 0);
    EXPECT_EQ(Locked.pixel(400, 300), 0xFF808080u);
}

// --- the mouse ------------------------------------------------------------------------------------------

TEST(PreviewWorkspace, MovesAndClicksReachObjectOverWithThePageAndItsOffset) {
    PreviewRig Rig(3, QSize(1000, 700));
    TvekPreviewWorkspace* W = Rig.Preview.Workspace();
    QWidget* Port = W->viewport();
    const TvekPageItem First = W->PageList().Items(0);

    QTest::mouseMove(Port, QPoint(First.OffsetX + 100, 200));
    ASSERT_FALSE(Rig.Store.Over.empty());
    const PreviewTestPages::OverCall Move = Rig.Store.Over.back();
    EXPECT_EQ(Move.Index, 0);
    EXPECT_FALSE(Move.Click);
    EXPECT_EQ(Move.OffsetX, First.OffsetX);
    EXPECT_EQ(Move.OffsetY, First.OffsetY);
    EXPECT_EQ(Port->cursor().shape(), Qt::PointingHandCursor);

    // A click on the second page, further down: it becomes current and gets the click.
    W->SetVertPosition(400);
    const TvekPageItem Second = W->PageList().Items(1);
    Rig.Store.Over.clear();
    QTest::mouseClick(Port, Qt::LeftButton, Qt::NoModifier,
                      QPoint(Second.OffsetX + 10, Second.OffsetY - 400 + 20));
    ASSERT_FALSE(Rig.Store.Over.empty());
    EXPECT_EQ(Rig.Store.Over.back().Index, 1);
    EXPECT_TRUE(Rig.Store.Over.back().Click);
    EXPECT_EQ(Rig.Store.Over.back().OffsetY, Second.OffsetY - 400);
    EXPECT_EQ(Rig.Preview.PageNo(), 2);

    // The right button gives no click to the objects.
    Rig.Store.Over.clear();
    QTest::mouseClick(Port, Qt::RightButton, Qt::NoModifier, QPoint(Second.OffsetX + 10, 50));
    EXPECT_TRUE(Rig.Store.Over.empty());
}

TEST(PreviewControl, ItsMouseDownEventIsTheMainWorkspacesOnly) {
    PreviewRig Rig(2);
    Rig.Preview.SetThumbnailVisible(true);
    QApplication::processEvents();
    std::vector<TMouseButton> Pressed;
    Rig.Preview.OnMouseDown() = [&](TvekPreviewWorkspace* Sender, TMouseButton Button, TShiftState, QPointF) {
        EXPECT_EQ(Sender, Rig.Preview.Workspace());
        Pressed.push_back(Button);
    };
    QTest::mousePress(Rig.Preview.Workspace()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(60, 60));
    QTest::mousePress(Rig.Preview.Thumbnail()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(Pressed, (std::vector<TMouseButton>{mbRight}));
    EXPECT_TRUE(bool(Rig.Preview.OnMouseDown()));
}

TEST(PreviewWorkspace, HandScrollingFollowsThePointer) {
    PreviewRig Rig(3, QSize(700, 500));
    TvekPreviewWorkspace* W = Rig.Preview.Workspace();
    W->SetVertPosition(300);
    QWidget* Port = W->viewport();
    QTest::mousePress(Port, Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));
    QMouseEvent Drag(QEvent::MouseMove, QPointF(200, 250), Port->mapToGlobal(QPointF(200, 250)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Port, &Drag);
    EXPECT_EQ(W->VertPosition(), 350);
    QTest::mouseRelease(Port, Qt::LeftButton, Qt::NoModifier, QPoint(200, 250));
}

TEST(PreviewWorkspace, ThumbnailsIgnoreMovesAndAClickOnlyChangesThePage) {
    PreviewRig Rig(5, QSize(1000, 700));
    Rig.Preview.SetThumbnailVisible(true);
    TvekPreviewWorkspace* T = Rig.Preview.Thumbnail();
    ASSERT_EQ(T->PageList().Count(), 5);
    const TvekPageItem Third = T->PageList().Items(2);
    QTest::mouseMove(T->viewport(), QPoint(Third.OffsetX + 5, Third.OffsetY + 5));
    QTest::mouseClick(T->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Third.OffsetX + 5, Third.OffsetY + 5));
    EXPECT_TRUE(Rig.Store.Over.empty());
    EXPECT_EQ(Rig.Preview.PageNo(), 3);
    // The main area scrolled to the clicked page.
    EXPECT_EQ(Rig.Preview.Workspace()->VertPosition(),
              Rig.Preview.Workspace()->PageList().Items(2).OffsetY - 10);
}

// The control's click events hear the page area only: a click on a thumbnail just changes the page.
TEST(PreviewWorkspace, ClicksAndDoubleClicksOfThePageAreaReachTheControlsEvents) {
    PreviewRig Rig(3, QSize(1000, 700));
    Rig.Preview.SetThumbnailVisible(true);
    QStringList Heard;
    Rig.Preview.OnClick = [&Heard, &Rig](TvekPreview* Sender) {
        EXPECT_EQ(Sender, &Rig.Preview);
        Heard << QStringLiteral("click");
    };
    Rig.Preview.OnDblClick = [&Heard](TvekPreview*) { Heard << QStringLiteral("double"); };
    const QPoint At(300, 200);
    QTest::mouseClick(Rig.Preview.Workspace()->viewport(), Qt::LeftButton, Qt::NoModifier, At);
    QTest::mouseDClick(Rig.Preview.Workspace()->viewport(), Qt::LeftButton, Qt::NoModifier, At);
    // How many releases a double click brings is the platform's; the double click comes once.
    ASSERT_FALSE(Heard.isEmpty());
    EXPECT_EQ(Heard.first(), QStringLiteral("click"));
    EXPECT_EQ(Heard.count(QStringLiteral("double")), 1) << Heard.join(' ').toStdString();
    Heard.clear();
    const TvekPageItem Second = Rig.Preview.Thumbnail()->PageList().Items(1);
    const QPoint OnThumb(Second.OffsetX + 5, Second.OffsetY + 5);
    QTest::mouseClick(Rig.Preview.Thumbnail()->viewport(), Qt::LeftButton, Qt::NoModifier, OnThumb);
    QTest::mouseDClick(Rig.Preview.Thumbnail()->viewport(), Qt::LeftButton, Qt::NoModifier, OnThumb);
    EXPECT_TRUE(Heard.isEmpty()) << Heard.join(' ').toStdString();
    EXPECT_EQ(Rig.Preview.PageNo(), 2);
}

// --- the control ----------------------------------------------------------------------------------------

TEST(PreviewControl, ZoomIsClampedAndAWheelStepStopsAtPointThree) {
    PreviewRig Rig(2);
    TvekPreview& P = Rig.Preview;
    struct Case {
        double Set, Expected;
    };
    for (const Case& C : std::vector<Case>{{0.2, 0.25}, {6, 5.0}, {1.5, 1.5}, {0.25, 0.25}, {5, 5}})
        EXPECT_DOUBLE_EQ((P.SetZoom(C.Set), P.Zoom()), C.Expected) << C.Set;
    P.SetZoom(std::nan(""));
    EXPECT_DOUBLE_EQ(P.Zoom(), 5);

    P.SetZoomMode(zmPageWidth);
    P.SetZoom(0.35);
    EXPECT_EQ(P.ZoomMode(), zmDefault);
    P.MouseWheelScroll(-120, false, true);
    EXPECT_DOUBLE_EQ(P.Zoom(), 0.3);
    P.MouseWheelScroll(120, false, true);
    EXPECT_DOUBLE_EQ(P.Zoom(), 0.4);
    // The laid-out pages follow the zoom.
    EXPECT_EQ(P.Workspace()->PageList().Items(0).Width, int(std::nearbyint(794 * 0.4)));
}

TEST(PreviewControl, InitTakesTheZoomOfTheOptionsWithinTheLimits) {
    for (double Zoom : {0.1, 7.0, std::nan("")}) {
        TvekReport Report;
        PreviewTestPages Store(2, &Report);
        Report.PreviewOptions()->Zoom = Zoom;
        TvekPreview Preview;
        Preview.Report = &Report;
        Preview.PreviewPages = &Store;
        Preview.Init();
        EXPECT_GE(Preview.Zoom(), 0.25) << Zoom;
        EXPECT_LE(Preview.Zoom(), 5.0) << Zoom;
        EXPECT_GT(Preview.Workspace()->PageList().Items(0).Width, 0);
    }
}

TEST(PreviewControl, ZoomModesFitThePageToTheArea) {
    PreviewRig Rig(2, QSize(900, 700));
    TvekPreview& P = Rig.Preview;
    const QRect Area = P.Workspace()->ClientRect();
    P.SetZoomMode(zmPageWidth);
    EXPECT_NEAR(P.Zoom(), (P.Workspace()->ClientRect().width() - 26) / 794.0, 1e-9);
    P.SetZoomMode(zmWholePage);
    EXPECT_NEAR(P.Zoom(), (P.Workspace()->ClientRect().height() - 26) / 1123.0, 1e-9);
    EXPECT_LE(P.Workspace()->PageList().Items(0).Height, Area.height() - 20);
}

TEST(PreviewControl, PageNumbersAreClampedAndPublished) {
    PreviewRig Rig(12);
    TvekPreview& P = Rig.Preview;
    std::vector<int> Events;
    P.OnPageChanged = [&](TvekPreview*, int N) { Events.push_back(N); };
    P.SetPageNo(0);
    EXPECT_EQ(P.PageNo(), 1);
    P.SetPageNo(1000);
    EXPECT_EQ(P.PageNo(), 12);
    EXPECT_EQ(Events, (std::vector<int>{1, 12}));
    // The last pages cannot scroll to the top of the view; the chosen page stays current anyway.
    P.Last();
    EXPECT_EQ(P.PageNo(), 12);
    P.Prior();
    EXPECT_EQ(P.PageNo(), 11);
    P.First();
    EXPECT_EQ(P.Workspace()->VertPosition(), 0);

    PreviewRig Empty(0);
    int Fired = 0;
    Empty.Preview.OnPageChanged = [&](TvekPreview*, int) { ++Fired; };
    Empty.Preview.SetPageNo(3);
    EXPECT_EQ(Empty.Preview.PageNo(), 1);
    EXPECT_EQ(Fired, 0);
}

TEST(PreviewControl, DeletingAndAddingPagesKeepsAValidCurrentPage) {
    struct Case {
        int Count, Current, ExpectedCount, ExpectedPage;
    };
    for (const Case& C : std::vector<Case>{{5, 5, 4, 4}, {5, 4, 4, 3}, {5, 1, 4, 1}}) {
        PreviewRig Rig(C.Count);
        Rig.Preview.SetPageNo(C.Current);
        Rig.Preview.DeletePage();
        EXPECT_EQ(Rig.Store.Count(), C.ExpectedCount);
        EXPECT_EQ(Rig.Preview.PageNo(), C.ExpectedPage) << C.Current;
        EXPECT_EQ(Rig.Preview.Workspace()->PageList().Count(), C.ExpectedCount);
    }
    PreviewRig Rig(2);
    Rig.Preview.SetPageNo(2);
    Rig.Preview.AddPage();
    EXPECT_EQ(Rig.Store.Count(), 3);
    EXPECT_EQ(Rig.Preview.PageNo(), 2);
    EXPECT_EQ(Rig.Preview.Workspace()->PageList().Count(), 3);
}

TEST(PreviewControl, OutlineAndThumbnailsShareTheSidePane) {
    PreviewRig Rig(3);
    TvekPreview& P = Rig.Preview;
    P.SetOutlineVisible(true);
    EXPECT_TRUE(P.OutlineVisible());
    EXPECT_FALSE(P.ThumbnailVisible());
    EXPECT_TRUE(P.SplitterVisible());
    P.SetThumbnailVisible(true);
    EXPECT_FALSE(P.OutlineVisible());
    EXPECT_TRUE(P.ThumbnailVisible());
    // While no build runs the strip holds every page at a tenth.
    EXPECT_EQ(P.Thumbnail()->PageList().Count(), 3);
    EXPECT_EQ(P.Thumbnail()->PageList().Items(0).Width, 79);
    P.SetOutlineVisible(true);
    EXPECT_FALSE(P.ThumbnailVisible());
    P.SetOutlineVisible(false);
    EXPECT_FALSE(P.SplitterVisible());
    P.SetOutlineWidth(150);
    EXPECT_EQ(P.OutlineWidth(), 150);
    // One width for both side panes, whichever shows.
    for (bool Thumbs : {false, true}) {
        if (Thumbs)
            P.SetThumbnailVisible(true);
        else
            P.SetOutlineVisible(true);
        QApplication::processEvents();
        QWidget* Pane = Thumbs ? static_cast<QWidget*>(P.Thumbnail()) : P.OutlineTree();
        EXPECT_EQ(Pane->width(), 150) << Thumbs;
        EXPECT_EQ(P.Workspace()->x(), 150 + 4) << "the page area starts right of pane and splitter";
    }
}

// A program's control outlives the reports it served: a report lets go of the control it no longer
// drives, and leaves alone one that another report has taken since.
TEST(PreviewControl, AReportLetsGoOnlyOfTheControlsItStillDrives) {
    TvekPreview First, Second;
    auto Old = std::make_unique<TvekReport>();
    Old->SetPreview(&First);
    ASSERT_EQ(First.Report, Old.get());
    Old->SetPreview(&Second);
    EXPECT_EQ(First.Report, nullptr);
    EXPECT_EQ(First.PreviewPages, nullptr);
    EXPECT_EQ(Second.Report, Old.get());

    TvekReport New;
    New.SetPreview(&Second);
    Old.reset();
    EXPECT_EQ(Second.Report, &New);
    EXPECT_EQ(Second.PreviewPages, New.PreviewPages());
    // The released control's commands find no report and do nothing.
    First.RefreshReport();
    First.Print();
    EXPECT_EQ(First.PageCount(), 0);
}

TEST(PreviewControl, AReportThatLetsGoEmptiesTheWindowUnlessAnotherReportTookIt) {
    enum THow { Freed, OtherControl, TakenThenFreed };
    struct Case {
        const char* Name;
        THow How;
        bool Emptied;
    };
    const std::vector<Case> Cases = {
        {"report freed", Freed, true},
        {"report given another control", OtherControl, true},
        {"control taken by another report, first one freed", TakenThenFreed, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto Old = std::make_unique<TvekReport>();
        TvekReport Taker;
        PreviewTestPages Store(4, Old.get());
        TvekXMLItem Root;
        Store.Outline = std::make_unique<TvekOutline>(&Store, &Root);
        Store.Outline->LevelRoot();
        Store.Outline->AddItem(QStringLiteral("Chapter 1"), 0);
        TvekPreviewForm Form;
        TvekPreview* P = Form.PreviewControl();
        TvekPreview Other;
        // The report links the control to its own store; the double stands in with pages and an outline.
        TvekReport* Driver = C.How == TakenThenFreed ? &Taker : Old.get();
        Old->SetPreview(P);
        if (C.How == TakenThenFreed) Taker.SetPreview(P);
        P->PreviewPages = &Store;
        Form.Init();
        Form.show();
        P->SetThumbnailVisible(true);
        P->SetPageNo(3);
        QApplication::processEvents();
        ASSERT_EQ(P->Report, Driver);
        ASSERT_EQ(P->OutlineTree()->topLevelItemCount(), 1);
        ASSERT_EQ(P->Workspace()->PageList().Count(), 4);
        ASSERT_EQ(P->Thumbnail()->PageList().Count(), 4);
        ASSERT_EQ(Form.PageE->text(), QStringLiteral("3"));
        ASSERT_TRUE(Form.PrintB->isEnabled());

        if (C.How == OtherControl)
            Old->SetPreview(&Other);
        else
            Old.reset();
        QApplication::processEvents();

        const int Pages = C.Emptied ? 0 : 4;
        EXPECT_EQ(P->Report, C.Emptied ? nullptr : &Taker);
        EXPECT_EQ(P->PageCount(), Pages);
        EXPECT_EQ(P->OutlineTree()->topLevelItemCount(), C.Emptied ? 0 : 1);
        EXPECT_EQ(P->Workspace()->PageList().Count(), Pages);
        EXPECT_EQ(P->Thumbnail()->PageList().Count(), Pages);
        EXPECT_EQ(P->PageNo(), C.Emptied ? 1 : 3);
        EXPECT_EQ(Form.PageE->text(), C.Emptied ? QStringLiteral("1") : QStringLiteral("3"));
        EXPECT_EQ(Form.Panel0->text(),
                  vekResFormat(QStringLiteral("clPageOf"), {Variant(C.Emptied ? 1 : 3), Variant(Pages)}));
        EXPECT_NE(Form.PrintB->isEnabled(), C.Emptied);
        EXPECT_NE(Form.NextB->isEnabled(), C.Emptied);
    }
}

TEST(PreviewControl, AReportFreedDuringItsBuildLeavesTheControlIdle) {
    TvekPreviewForm Form;
    TvekPreview* P = Form.PreviewControl();
    {
        TvekReport Old;
        Old.SetPreview(P);
        P->InternalOnProgressStart(&Old, ptRunning, 0);
        P->ShowMessage(QStringLiteral("Building"));
        ASSERT_TRUE(P->Building());
    }
    // The build's end never comes: the control must not refuse commands for good.
    EXPECT_FALSE(P->Building());
    EXPECT_TRUE(P->MessagePanel()->isHidden());
    PreviewTestPages Store(2);
    TvekReport New;
    New.SetPreview(P);
    P->PreviewPages = &Store;
    P->Init();
    P->Print();
    EXPECT_EQ(Store.Printed, 1);
    // A control still building would keep the strip empty.
    P->SetThumbnailVisible(true);
    EXPECT_EQ(P->Thumbnail()->PageList().Count(), 2);
}

TEST(PreviewControl, CommandsAreRefusedWhileABuildRuns) {
    PreviewRig Rig(4);
    TvekPreview& P = Rig.Preview;
    P.InternalOnProgressStart(&Rig.Report, ptRunning, 0);
    ASSERT_TRUE(P.Building());
    // The store is the report's to empty: a report may be built onto the pages of an earlier one.
    EXPECT_EQ(Rig.Store.Count(), 4);
    Rig.Store.Pages.resize(2);
    P.AddPage();
    P.DeletePage();
    P.Print();
    P.Export(nullptr);
    P.SaveToFile(QStringLiteral("/nonexistent/x.vkp"));
    P.LoadFromFile(QStringLiteral("/nonexistent/x.vkp"));
    EXPECT_EQ(Rig.Store.Count(), 2);
    EXPECT_EQ(Rig.Store.Printed, 0);
    // While building the strip stays empty.
    P.SetThumbnailVisible(true);
    EXPECT_EQ(P.Thumbnail()->PageList().Count(), 0);

    P.Cancel();
    EXPECT_TRUE(Rig.Report.Terminated());
    Rig.Report.SetTerminated(false);
    P.InternalOnProgressStop(&Rig.Report, ptRunning, 0);
    EXPECT_FALSE(P.Building());
    EXPECT_EQ(P.Thumbnail()->PageList().Count(), 2);
    P.Print();
    EXPECT_EQ(Rig.Store.Printed, 1);
    // Cancel does nothing outside a build.
    P.Cancel();
    EXPECT_FALSE(Rig.Report.Terminated());
}

TEST(PreviewControl, CtrlKeysRunOnlyTheCommandsThePreviewButtonsAllow) {
    PreviewRig Rig(2);
    TvekPreviewButtons Buttons = TvekPreviewOptions::AllButtons();
    Buttons.Exclude(pbPrint);
    Rig.Report.PreviewOptions()->Buttons = Buttons;
    QTest::keyClick(&Rig.Preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Rig.Store.Printed, 0);
    Rig.Report.PreviewOptions()->Buttons = TvekPreviewOptions::AllButtons();
    QTest::keyClick(&Rig.Preview, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Rig.Store.Printed, 1);

    // Ctrl+S asks where to save and Ctrl+O what to open, each only with its button allowed.
    auto Dialogs = std::make_unique<PreviewTestDialogs>();
    PreviewTestDialogs* D = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    D->FileName = QStringLiteral("/tmp/none/opened.vkp");
    const struct {
        Qt::Key Key;
        TvekPreviewButton Button;
        int Loaded;
    } Keys[] = {{Qt::Key_S, pbSave, 0}, {Qt::Key_O, pbLoad, 1}};
    for (const auto& K : Keys) {
        for (bool Allowed : {false, true}) {
            TvekPreviewButtons B = TvekPreviewOptions::AllButtons();
            if (!Allowed) B.Exclude(K.Button);
            Rig.Report.PreviewOptions()->Buttons = B;
            const qsizetype Asked = D->Filters.size();
            const qsizetype Loaded = Rig.Store.Loaded.size();
            // Saving is answered with no name: cancelled, nothing written.
            if (K.Key == Qt::Key_S) D->FileName.clear();
            QTest::keyClick(&Rig.Preview, K.Key, Qt::ControlModifier);
            EXPECT_EQ(D->Filters.size() - Asked, Allowed ? 1 : 0) << K.Key << ' ' << Allowed;
            EXPECT_EQ(Rig.Store.Loaded.size() - Loaded, Allowed ? K.Loaded : 0) << K.Key << ' ' << Allowed;
            D->FileName = QStringLiteral("/tmp/none/opened.vkp");
        }
    }
    EXPECT_FALSE(Rig.Preview.Locked());
}

TEST(PreviewControl, MessagePanelIsCentredAndHiddenByUnlock) {
    PreviewRig Rig(1, QSize(800, 600));
    Rig.Preview.Lock();
    Rig.Preview.ShowMessage(QStringLiteral("Saving file..."));
    EXPECT_TRUE(Rig.Preview.MessagePanel()->isVisible());
    EXPECT_EQ(Rig.Preview.MessagePanel()->geometry(), QRect(270, 175, 260, 75));
    EXPECT_EQ(Rig.Preview.MessageLabel()->text(), QStringLiteral("Saving file..."));
    Rig.Preview.Unlock();
    EXPECT_FALSE(Rig.Preview.MessagePanel()->isVisible());
    EXPECT_FALSE(Rig.Preview.Locked());
}

TEST(PreviewControl, HintCalloutSitsCentredUnderTheObject) {
    PreviewRig Rig(1, QSize(800, 600));
    Rig.Preview.ShowHint(QRect(100, 50, 200, 30), QStringLiteral("Customer number"));
    const QRect G = Rig.Preview.HintPanel()->geometry();
    EXPECT_TRUE(Rig.Preview.HintPanel()->isVisible());
    EXPECT_EQ(G.top(), 80);
    EXPECT_NEAR(G.left() + G.width() / 2.0, 200, 1);
    Rig.Preview.HideHint();
    EXPECT_FALSE(Rig.Preview.HintPanel()->isVisible());
}

TEST(PreviewControl, FindMovesToThePageWhoseTextHoldsTheWords) {
    PreviewRig Rig(4);
    auto* Memo = new TvekMemoView(Rig.Store.Pages[2].get());
    Memo->SetText(QStringLiteral("Grand Total: 1,200"));
    EXPECT_TRUE(Rig.Preview.FindText(QStringLiteral("grand total"), false, false));
    EXPECT_EQ(Rig.Preview.PageNo(), 3);
    Rig.Preview.SetPageNo(4);
    // From the current page on, unless asked to start at the top.
    EXPECT_FALSE(Rig.Preview.FindText(QStringLiteral("Grand"), false, false));
    EXPECT_EQ(Rig.Preview.PageNo(), 4);
    EXPECT_TRUE(Rig.Preview.FindText(QStringLiteral("Grand"), true, true));
    EXPECT_EQ(Rig.Preview.PageNo(), 3);
    EXPECT_FALSE(Rig.Preview.FindText(QStringLiteral("grand"), true, true));
}

TEST(PreviewControl, PageSettingsGoToTheCurrentPageOrTheWholeReport) {
    auto Saved = TvekPreview::PageSettingsHook();
    TvekPreview::TPageSettingsAnswer Answer;
    TvekReportPage* Asked = nullptr;
    TvekPreview::PageSettingsHook() = [&](TvekReportPage* Page, TvekReport*) {
        Asked = Page;
        Page->SetLeftMargin(25);
        return Answer;
    };
    PreviewRig Rig(3);
    Rig.Preview.SetPageNo(2);
    Rig.Preview.PageSetupDlg(); // cancelled
    EXPECT_EQ(Asked, Rig.Store.Pages[1].get());
    EXPECT_TRUE(Rig.Store.Modified.empty());
    Answer.Ok = true;
    Rig.Preview.PageSetupDlg();
    EXPECT_EQ(Rig.Store.Modified, std::vector<int>{1});
    EXPECT_FALSE(Rig.Preview.Locked());
    TvekPreview::PageSettingsHook() = Saved;
}

// New paper or margins for the current page alone must not push what the engine put on it off the
// page (its rows would vanish from the preview, the print and every export): such settings are refused
// with the reason and the page keeps its own. Settings that leave the content room are taken.
TEST(PreviewControl, PageSettingsThatWouldCutTheContentOffAreRefused) {
    auto Saved = TvekPreview::PageSettingsHook();
    auto Dialogs = std::make_unique<PreviewTestDialogs>();
    PreviewTestDialogs* D = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    PreviewRig Rig(2);
    TvekReportPage* Page = Rig.Store.Pages[0].get();
    Page->SetPaperSize(9); // A4 with 10 mm margins: 1047 pixels of height
    Page->SetTopMargin(10);
    Page->SetBottomMargin(10);
    auto* Last = new TvekMemoView(Page);
    Last->SetBounds(0, 980, 300, 40); // the last row, ending at 1020, near the bottom edge
    const struct {
        double Top, Bottom;
        bool Taken;
    } Cases[] = {{50, 10, false}, {10, 30, false}, {5, 10, true}, {15, 10, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Top);
        TvekPreview::PageSettingsHook() = [&](TvekReportPage* P, TvekReport*) {
            P->SetTopMargin(C.Top);
            P->SetBottomMargin(C.Bottom);
            TvekPreview::TPageSettingsAnswer Answer;
            Answer.Ok = true;
            return Answer;
        };
        Rig.Store.Modified.clear();
        D->Messages.clear();
        Rig.Preview.SetPageNo(1);
        Rig.Preview.PageSetupDlg();
        EXPECT_EQ(Rig.Store.Modified.size(), C.Taken ? 1u : 0u);
        EXPECT_DOUBLE_EQ(Page->TopMargin(), C.Taken ? C.Top : 10);
        EXPECT_DOUBLE_EQ(Page->BottomMargin(), 10);
        EXPECT_EQ(D->Messages.size(), C.Taken ? 0u : 1u);
        if (!C.Taken && !D->Messages.empty())
            EXPECT_TRUE(D->Messages[0].contains(QLatin1String("would fall off the page")))
                << D->Messages[0].toStdString();
        Page->SetTopMargin(10);
        Page->SetBottomMargin(10);
        EXPECT_FALSE(Rig.Preview.Locked());
    }
    TvekPreview::PageSettingsHook() = Saved;
}

TEST(PreviewControl, EditingAPageWithoutADesignerChangesNothing) {
    PreviewRig Rig(2);
    const TvekDesignerFactory Saved = DesignerFormClass;
    DesignerFormClass = nullptr;
    auto* Band = new TvekMasterData(Rig.Store.Pages[0].get());
    auto* Memo = new TvekMemoView(Band);
    Memo->SetText(QStringLiteral("x"));
    Rig.Preview.Edit();
    EXPECT_TRUE(Rig.Store.Modified.empty());
    EXPECT_FALSE(Rig.Preview.Locked());
    // The prepared page itself is left as it was.
    EXPECT_EQ(Memo->Parent(), Band);
    DesignerFormClass = Saved;
}

// With the designer installed, Edit opens it as a preview designer on a copy of the page whose objects
// stand on the page itself and which keeps the page's name; closed unchanged, the prepared page stays
// as it was.
TEST(PreviewControl, EditingAPageOpensThePreviewDesignerOnACopy) {
    PreviewRig Rig(2);
    ASSERT_TRUE(DesignerFormClass);
    Rig.Store.Pages[0]->SetName(QStringLiteral("ReportPage1"));
    auto* Band = new TvekMasterData(Rig.Store.Pages[0].get());
    Band->SetTop(50);
    auto* Memo = new TvekMemoView(Band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetTop(10);
    bool Preview = false;
    double MemoTop = -1;
    bool OnPage = false;
    QString PageName;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto* Designer = dynamic_cast<TvekCustomDesigner*>(QApplication::activeModalWidget());
        if (Designer == nullptr) return;
        Watch.stop();
        Preview = Designer->IsPreviewDesigner();
        if (Designer->Report()->PagesCount() > 0) {
            TvekComponent* Page = Designer->Report()->Pages(0);
            PageName = Page->Name();
            if (TvekComponent* Copy = Page->FindObject(QStringLiteral("Memo1"))) {
                OnPage = Copy->Parent() == Page;
                MemoTop = Copy->Top();
            }
        }
        Designer->close();
    });
    Watch.start(20);
    Rig.Preview.Edit();
    EXPECT_TRUE(Preview);
    EXPECT_TRUE(OnPage);
    EXPECT_DOUBLE_EQ(MemoTop, 60);
    EXPECT_EQ(PageName, QStringLiteral("ReportPage1"));
    EXPECT_TRUE(Rig.Store.Modified.empty());
    EXPECT_FALSE(Rig.Preview.Locked());
    EXPECT_EQ(Memo->Parent(), Band);
}

TEST(PreviewControl, OutlineTreeMirrorsTheOutlineAndAClickGoesToItsPlace) {
    PreviewRig Rig(4);
    TvekXMLItem Root;
    Rig.Store.Outline = std::make_unique<TvekOutline>(&Rig.Store, &Root);
    TvekCustomOutline* O = Rig.Store.Outline.get();
    // Chapter 1 on page 1 with a section on page 2; Chapter 2 at 300 units down page 4.
    Rig.Store.CurPage = 0;
    O->LevelRoot();
    O->AddItem(QStringLiteral("Chapter 1"), 0);
    Rig.Store.CurPage = 1;
    O->AddItem(QStringLiteral("Section 1.1"), 40);
    Rig.Store.CurPage = 3;
    O->LevelRoot();
    O->AddItem(QStringLiteral("Chapter 2"), 300);
    Rig.Preview.UpdateOutline();

    TvekTreeView* Tree = Rig.Preview.OutlineTree();
    ASSERT_EQ(Tree->topLevelItemCount(), 2);
    ASSERT_EQ(Tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(Tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Section 1.1"));
    EXPECT_TRUE(Tree->topLevelItem(0)->isExpanded()); // OutlineExpand is on by default

    Rig.Preview.SetOutlineVisible(true);
    QApplication::processEvents();
    QTreeWidgetItem* Chapter2 = Tree->topLevelItem(1);
    QTest::mouseClick(Tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      Tree->visualItemRect(Chapter2).center());
    EXPECT_EQ(Rig.Preview.PageNo(), 4);
    // 300 units below the 10 mm top margin of page 4 is at the top of the view.
    const int PageTop = Rig.Preview.Workspace()->PageList().Items(3).OffsetY;
    const int Expected = PageTop - 10 + int(std::nearbyint(10 * vk01cm + 300));
    EXPECT_EQ(Rig.Preview.Workspace()->VertPosition(),
              std::min(Expected, Rig.Preview.Workspace()->verticalScrollBar()->maximum()));
}

TEST(PreviewControl, TopPositionIsTheInverseOfSetPosition) {
    PreviewRig Rig(6, QSize(900, 500));
    for (int Top : {0, 120, 555}) {
        Rig.Preview.SetPosition(3, Top);
        EXPECT_EQ(Rig.Preview.PageNo(), 3);
        // Top 0 shows the page's top edge; others count from the top margin.
        EXPECT_EQ(Rig.Preview.GetTopPosition(), Top == 0 ? int(std::nearbyint(-10 * vk01cm)) : Top) << Top;
    }
    // A page past the end is the last one.
    Rig.Preview.SetPosition(60, 0);
    EXPECT_EQ(Rig.Preview.PageNo(), 6);
}

TEST(PreviewControl, TheWheelScrollsAndWithCtrlZooms) {
    PreviewRig Rig(3);
    QWidget* Port = Rig.Preview.Workspace()->viewport();
    Rig.Preview.Workspace()->SetVertPosition(100);
    auto Wheel = [&](int Delta, Qt::KeyboardModifiers Modifiers) {
        QWheelEvent E(QPointF(50, 50), Port->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, Delta),
                      Qt::NoButton, Modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Port, &E);
    };
    Wheel(-120, Qt::NoModifier);
    EXPECT_EQ(Rig.Preview.Workspace()->VertPosition(), 120);
    Wheel(120, Qt::NoModifier);
    EXPECT_EQ(Rig.Preview.Workspace()->VertPosition(), 100);
    Wheel(120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Rig.Preview.Zoom(), 1.1);
}

// --- saving and opening through the real store -------------------------------------------------------------

TEST(PreviewControl, SaveAndOpenOfAPreparedReportRoundTrip) {
    QTemporaryDir Dir;
    TvekReport Report;
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    Page->SetPaperSize(9);
    auto* Band = new TvekReportTitle(Page);
    Band->SetName(QStringLiteral("Title"));
    Band->SetHeight(40);
    TvekPreviewPages Store(&Report);
    Store.AddSourcePage(Page);
    for (int I = 0; I < 3; ++I) {
        Store.AddPage(Page);
        Store.AddObject(Band);
    }
    ASSERT_EQ(Store.Count(), 3);

    TvekPreview Preview;
    Preview.Report = &Report;
    Preview.PreviewPages = &Store;
    Preview.resize(800, 600);
    Preview.show();
    Preview.Init();

    auto Dialogs = std::make_unique<PreviewTestDialogs>();
    PreviewTestDialogs* D = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    // The name chosen in the dialog gets the prepared report's extension.
    D->FileName = Dir.filePath(QStringLiteral("built.txt"));
    Preview.SaveToFile();
    ASSERT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("built.vkp"))));
    // The prepared report is well-formed XML for another reader too.
    QProcess Lint;
    Lint.start(QStringLiteral("xmllint"),
               {QStringLiteral("--noout"), Dir.filePath(QStringLiteral("built.vkp"))});
    ASSERT_TRUE(Lint.waitForFinished(60000));
    EXPECT_EQ(Lint.exitCode(), 0) << Lint.readAllStandardError().toStdString();
    EXPECT_EQ(D->Filters.value(0), QStringLiteral("Prepared Report (*.vkp)|*.vkp"));
    EXPECT_FALSE(Preview.Locked());

    Preview.SetThumbnailVisible(true);
    Preview.SetPageNo(3);
    ASSERT_GT(Preview.Workspace()->VertRange(), 0);
    Preview.Clear();
    EXPECT_EQ(Preview.PageCount(), 0);
    EXPECT_EQ(Preview.Workspace()->PageList().Count(), 0);
    // Both panes forget the pages: first page, nothing to scroll.
    EXPECT_EQ(Preview.Thumbnail()->PageList().Count(), 0);
    EXPECT_EQ(Preview.PageNo(), 1);
    for (const TvekPreviewWorkspace* W : {Preview.Workspace(), Preview.Thumbnail()}) {
        EXPECT_EQ(W->VertRange(), 0);
        EXPECT_EQ(W->HorzRange(), 0);
    }
    EXPECT_FALSE(Preview.Locked());
    Preview.SetThumbnailVisible(false);

    D->FileName = Dir.filePath(QStringLiteral("built.vkp"));
    Preview.LoadFromFile();
    EXPECT_EQ(Preview.PageCount(), 3);
    EXPECT_EQ(Preview.PageNo(), 1);
    EXPECT_EQ(Preview.Workspace()->PageList().Count(), 3);
    EXPECT_EQ(Store.GetPageSize(2), QPoint(794, 1123));
    EXPECT_FALSE(Preview.MessagePanel()->isVisible());

    // A file that cannot be written raises and leaves the control usable.
    EXPECT_ANY_THROW(Preview.SaveToFile(Dir.filePath(QStringLiteral("missing/dir/x.vkp"))));
    EXPECT_FALSE(Preview.Locked());
    EXPECT_FALSE(Preview.MessagePanel()->isVisible());
}

// --- the window -----------------------------------------------------------------------------------------

class PreviewMenuFilter : public TvekCustomExportFilter {
public:
    PreviewMenuFilter(const QString& Description)
        : TvekCustomExportFilter(nullptr), FDescription(Description) {}
    QString FilterDescription() override { return FDescription; }
    QString FDescription;
};

// Printing and exporting act on the page on view ("current page" of their dialogs); the control is
// usable again afterwards, also when the store fails.
TEST(PreviewControl, PrintAndExportTakeThePageOnViewAndUnlockAfterAFailure) {
    PreviewRig Rig(5);
    TvekPreview& P = Rig.Preview;
    PreviewMenuFilter Filter(QStringLiteral("Test file"));
    P.SetPageNo(3);
    P.Print();
    P.SetPageNo(5);
    P.Export(&Filter);
    EXPECT_EQ(Rig.Store.CommandPages, (std::vector<int>{3, 5}));
    ASSERT_EQ(Rig.Store.Exported.size(), 1u);
    EXPECT_EQ(Rig.Store.Exported[0], &Filter);

    Rig.Store.During = [&P] {
        P.Lock();
        throw Exception(QStringLiteral("disk full"));
    };
    const std::function<void()> Commands[] = {[&P] { P.Print(); }, [&P, &Filter] { P.Export(&Filter); }};
    for (const auto& Command : Commands) {
        EXPECT_THROW(Command(), Exception);
        EXPECT_FALSE(P.Locked());
        EXPECT_FALSE(P.Workspace()->Locked());
    }
    // No filter: nothing reaches the store.
    P.Export(nullptr);
    EXPECT_EQ(Rig.Store.Exported.size(), 2u);
}

struct FormRig {
    explicit FormRig(int Count) : Store(Count, &Report) {
        Form.PreviewControl()->Report = &Report;
        Form.PreviewControl()->PreviewPages = &Store;
    }
    void Init() {
        Form.Init();
        Form.show();
    }
    TvekReport Report;
    PreviewTestPages Store;
    TvekPreviewForm Form;
};

QStringList MenuTexts(QMenu* Menu) {
    QStringList Texts;
    for (QAction* A : Menu->actions()) Texts << A->text();
    return Texts;
}

TEST(PreviewWindow, ExportMenusListTheRegisteredFiltersInOrder) {
    const int Before = vekExportFilters()->Count();
    PreviewMenuFilter Html(QStringLiteral("HTML file")), Csv(QStringLiteral("CSV file")),
        Text(QStringLiteral("Text file"));
    FormRig Rig(2);
    Rig.Init();
    const QStringList Popup = MenuTexts(Rig.Form.ExportPopup);
    ASSERT_EQ(Popup.size(), Before + 3);
    EXPECT_EQ(Popup.mid(Before), (QStringList{QStringLiteral("HTML file..."), QStringLiteral("CSV file..."),
                                              QStringLiteral("Text file...")}));
    EXPECT_EQ(MenuTexts(Rig.Form.ExportMI), Popup);
    EXPECT_FALSE(Rig.Form.ExportB->isHidden());

    Rig.Form.ExportMI->actions().at(Before + 1)->trigger();
    ASSERT_EQ(Rig.Store.Exported.size(), 1u);
    EXPECT_EQ(Rig.Store.Exported[0], &Csv);
}

TEST(PreviewWindow, TheExportButtonOpensItsMenuAtTheButtonWhileNothingWasAddedToIt) {
    PreviewMenuFilter Html(QStringLiteral("HTML file"));
    FormRig Rig(2);
    Rig.Init();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Rig.Form));
    QTest::mouseClick(Rig.Form.ExportB, Qt::LeftButton);
    ASSERT_TRUE(Rig.Form.ExportPopup->isVisible());
    EXPECT_EQ(Rig.Form.ExportPopup->pos(), Rig.Form.ExportB->mapToGlobal(QPoint(0, 0)));
    Rig.Form.ExportPopup->hide();
    // A menu that someone filled further is not the window's any more.
    Rig.Form.ExportPopup->addAction(QStringLiteral("Other"));
    QTest::mouseClick(Rig.Form.ExportB, Qt::LeftButton);
    EXPECT_FALSE(Rig.Form.ExportPopup->isVisible());
}

// Known to the window by its class name only.
class TvekPDFExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekPDFExport, TvekCustomExportFilter)
public:
    explicit TvekPDFExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {}
    QString FilterDescription() override { return QStringLiteral("PDF file"); }
};

TEST(PreviewWindow, ThePDFItemExportsThroughThePDFFilter) {
    FormRig Without(1);
    Without.Init();
    EXPECT_FALSE(Without.Form.ExportPDFMI->isVisible());

    TvekPDFExport Pdf(nullptr);
    FormRig Rig(1);
    Rig.Init();
    EXPECT_EQ(Rig.Form.PDFExport(), &Pdf);
    EXPECT_TRUE(Rig.Form.ExportPDFMI->isVisible());
    EXPECT_EQ(MenuTexts(Rig.Form.ExportPopup).last(), QStringLiteral("PDF file..."));
    Rig.Form.ExportPDFMI->trigger();
    EXPECT_EQ(Rig.Store.Exported, std::vector<TComponent*>{&Pdf});
}

TEST(PreviewWindow, WithoutFiltersTheExportButtonIsHidden) {
    if (vekExportFilters()->Count() != 0) GTEST_SKIP() << "filters registered by another test";
    FormRig Rig(1);
    Rig.Init();
    EXPECT_TRUE(Rig.Form.ExportB->isHidden());
    EXPECT_TRUE(Rig.Form.ExportPopup->actions().isEmpty());
    // The toolbar does not close up over it: it goes after the closing up.
    EXPECT_EQ(Rig.Form.Line1->x(), 111);
    EXPECT_EQ(Rig.Form.ZoomCB->x(), 116);
}

TEST(PreviewWindow, EscapeCancelsARunningBuildAndClosesTheWindowAfterwards) {
    FormRig Rig(3);
    Rig.Init();
    // The report hears of the close with the window as the sender, once it really closes.
    std::vector<TObject*> Closed;
    Rig.Report.OnClosePreview = [&](TObject* Sender) { Closed.push_back(Sender); };
    TvekPreview* P = Rig.Form.PreviewControl();
    P->InternalOnProgressStart(&Rig.Report, ptRunning, 0);
    EXPECT_FALSE(Rig.Form.PrintB->isEnabled());
    EXPECT_TRUE(Rig.Form.CancelB->isVisible());
    // The first page built turns Close into Cancel; the build's message stands until its end.
    P->InternalOnProgress(&Rig.Report, ptRunning, 0);
    EXPECT_EQ(Rig.Form.CancelB->text(), QStringLiteral("Cancel"));
    Rig.Form.SetMessageText(QStringLiteral("Building page 1"), false);
    EXPECT_EQ(Rig.Form.Panel1->text(), QStringLiteral("Building page 1"));

    QTest::keyClick(&Rig.Form, Qt::Key_Escape);
    EXPECT_TRUE(Rig.Report.Terminated());
    EXPECT_TRUE(Rig.Form.isVisible());
    // Closing is refused too while the build winds down.
    Rig.Form.close();
    EXPECT_TRUE(Rig.Form.isVisible());
    EXPECT_TRUE(Closed.empty());

    P->InternalOnProgressStop(&Rig.Report, ptRunning, 0);
    EXPECT_EQ(Rig.Form.CancelB->text(), QStringLiteral("Close"));
    EXPECT_TRUE(Rig.Form.Panel1->text().isEmpty());
    EXPECT_TRUE(Rig.Form.PrintB->isEnabled());
    EXPECT_EQ(Rig.Form.Panel0->text(), QStringLiteral("Page 1 of 3"));
    QTest::keyClick(&Rig.Form, Qt::Key_Escape);
    EXPECT_FALSE(Rig.Form.isVisible());
    ASSERT_EQ(Closed.size(), 1u);
    EXPECT_EQ(dynamic_cast<TvekPreviewForm*>(Closed[0]), &Rig.Form);
    EXPECT_EQ(Closed[0]->ClassName(), QStringLiteral("TvekPreviewForm"));
}

TEST(PreviewWindow, ZoomBoxAndPageEditTakeTextsAndReportBadNumbers) {
    auto Dialogs = std::make_unique<PreviewTestDialogs>();
    PreviewTestDialogs* D = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    FormRig Rig(12);
    Rig.Report.PreviewOptions()->ZoomMode = zmDefault;
    Rig.Init();
    TvekPreview* P = Rig.Form.PreviewControl();
    struct Case {
        const char* Text;
        double Zoom;
        const char* Box; // the zoom box afterwards: a half per cent goes to the even neighbour
    };
    for (const Case& C : std::vector<Case>{{"150 %", 1.5, "150%"},
                                           {"%", 1.5, "150%"},
                                           {"62.5%", 0.625, "62%"},
                                           {"37.5%", 0.375, "38%"},
                                           {"75%", 0.75, "75%"},
                                           {"12,5%", 0.25, "25%"}}) {
        EXPECT_DOUBLE_EQ((Rig.Form.ApplyZoomText(QString::fromUtf8(C.Text)), P->Zoom()), C.Zoom) << C.Text;
        EXPECT_EQ(Rig.Form.ZoomCB->currentText().toStdString(), C.Box) << C.Text;
    }
    EXPECT_ANY_THROW(Rig.Form.ApplyZoomText(QStringLiteral("x%")));
    EXPECT_DOUBLE_EQ(P->Zoom(), 0.25);

    // Typed and entered: the handler reports a bad number instead of letting it escape.
    Rig.Form.ZoomCB->setFocus();
    Rig.Form.ZoomCB->lineEdit()->setText(QStringLiteral("abc"));
    QTest::keyClick(Rig.Form.ZoomCB->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(P->Zoom(), 0.25);
    ASSERT_EQ(D->Messages.size(), 1);
    // Refused in words, as the page box refuses a bad page.
    EXPECT_TRUE(D->Messages[0].contains(QStringLiteral("\"abc\" is not a zoom")))
        << D->Messages[0].toStdString();
    EXPECT_EQ(Rig.Form.ZoomCB->currentText(), QStringLiteral("25%"));

    Rig.Form.PageE->setText(QStringLiteral("7"));
    QTest::keyClick(Rig.Form.PageE, Qt::Key_Return);
    EXPECT_EQ(P->PageNo(), 7);
    EXPECT_EQ(Rig.Form.Panel0->text(), QStringLiteral("Page 7 of 12"));
    Rig.Form.PageE->setText(QStringLiteral("seven"));
    QTest::keyClick(Rig.Form.PageE, Qt::Key_Return);
    EXPECT_EQ(P->PageNo(), 7);
    ASSERT_EQ(D->Messages.size(), 2);
    // Refused in words, and the box shows the page on view again.
    EXPECT_TRUE(D->Messages[1].contains(QStringLiteral("\"seven\" is not a page number")))
        << D->Messages[1].toStdString();
    EXPECT_TRUE(D->Messages[1].contains(QStringLiteral("1 to 12"))) << D->Messages[1].toStdString();
    EXPECT_EQ(Rig.Form.PageE->text(), QStringLiteral("7"));
    Rig.Form.PageE->setText(QStringLiteral("99"));
    QTest::keyClick(Rig.Form.PageE, Qt::Key_Return);
    EXPECT_EQ(P->PageNo(), 12);
}

// The outline and thumbnail buttons look pressed exactly while their pane shows: the button's own
// pixels differ from its look when the pane is hidden (the mouse is elsewhere).
TEST(PreviewWindow, PaneButtonsLookPressedWhileTheirPaneShows) {
    FormRig Rig(3);
    Rig.Init();
    TvekPreview* P = Rig.Form.PreviewControl();
    QApplication::processEvents();
    for (TvekToolButton* Button : {Rig.Form.OutlineB, Rig.Form.ThumbB}) {
        const bool Outline = Button == Rig.Form.OutlineB;
        const auto Show = [&](bool Value) {
            if (Outline)
                P->SetOutlineVisible(Value);
            else
                P->SetThumbnailVisible(Value);
            QApplication::processEvents();
        };
        Show(false);
        const QImage Up = Button->grab().toImage();
        EXPECT_FALSE(Button->Down());
        QTest::mouseClick(Button, Qt::LeftButton);
        QTest::mouseMove(Rig.Form.PreviewControl());
        QApplication::processEvents();
        EXPECT_TRUE(Outline ? P->OutlineVisible() : P->ThumbnailVisible());
        EXPECT_TRUE(Button->Down());
        EXPECT_NE(Button->grab().toImage(), Up) << (Outline ? "outline" : "thumbnails");
        Show(false);
        EXPECT_EQ(Button->grab().toImage(), Up) << (Outline ? "outline" : "thumbnails");
    }
}

TEST(PreviewWindow, HiddenButtonsCloseUpTheToolbar) {
    PreviewMenuFilter Filter(QStringLiteral("Text file")); // keeps the export button
    FormRig Rig(1);
    TvekPreviewButtons Buttons = TvekPreviewOptions::AllButtons();
    Buttons.Exclude(pbZoom);
    Buttons.Exclude(pbFullScreen);
    Rig.Report.PreviewOptions()->Buttons = Buttons;
    Rig.Init();
    EXPECT_TRUE(Rig.Form.Line1->isHidden());
    EXPECT_FALSE(Rig.Form.Line2->isHidden());
    // Line1 (5 wide) closes up the controls right of 116; the zoom box and three buttons follow.
    EXPECT_EQ(Rig.Form.Line2->x(), 118);
    EXPECT_EQ(Rig.Form.OutlineB->x(), 124);
    EXPECT_EQ(Rig.Form.CancelB->x(), 568 - 154);
    EXPECT_EQ(Rig.Form.SaveB->x(), 57);
}

TEST(PreviewWindow, DrillDownItemsShowOnlyForReportsWithADrillDownGroup) {
    for (bool Drill : {false, true}) {
        FormRig Rig(1);
        auto* Page = new TvekReportPage(&Rig.Report);
        auto* Header = new TvekGroupHeader(Page);
        Header->FDrillDown = Drill;
        Rig.Init();
        EXPECT_EQ(Rig.Form.ExpandMI->isVisible(), Drill);
        EXPECT_EQ(Rig.Form.CollapseMI->isVisible(), Drill);
    }
}

// The page area's menu in its order, with the mail item kept out of sight; its zoom items step a quarter
// within the control's limits and leave a fitting mode.
TEST(PreviewWindow, RightMenuItemsAndTheirQuarterZoomSteps) {
    FormRig Rig(3);
    Rig.Report.PreviewOptions()->ZoomMode = zmPageWidth;
    Rig.Report.PreviewOptions()->RTLPreview = true;
    Rig.Init();
    TvekPreviewForm& F = Rig.Form;
    EXPECT_EQ(MenuTexts(F.RightMenu),
              (QStringList{"Collapse all", "Expand all", "", "Open", "Save", "Print", "Export",
                           "Export to PDF", "Send by E-mail", "Find", "Full Screen", "Zoom In", "Zoom Out"}));
    EXPECT_FALSE(F.ExportMailMI->isVisible());
    // The mirrored layout of the options reaches the page area.
    EXPECT_TRUE(F.PreviewControl()->Workspace()->RTL());

    TvekPreview* P = F.PreviewControl();
    P->SetZoom(1.0);
    P->SetZoomMode(zmPageWidth);
    struct Step {
        QAction* Item;
        double From, To;
    };
    for (const Step& S : std::vector<Step>{{F.ZoomInMI, 1.0, 1.25},
                                           {F.ZoomOutMI, 1.0, 0.75},
                                           {F.ZoomInMI, 4.9, 5.0},
                                           {F.ZoomOutMI, 0.4, 0.25}}) {
        P->SetZoom(S.From);
        S.Item->trigger();
        EXPECT_DOUBLE_EQ(P->Zoom(), S.To) << S.Item->text().toStdString() << ' ' << S.From;
        EXPECT_EQ(P->ZoomMode(), zmDefault);
        EXPECT_EQ(F.ZoomCB->currentText(), QStringLiteral("%1%").arg(qRound(S.To * 100)));
    }
    P->SetZoomMode(zmPageWidth);
    const double Fitted = P->Zoom();
    F.ZoomInMI->trigger();
    EXPECT_DOUBLE_EQ(P->Zoom(), std::min(Fitted + 0.25, 5.0));
    EXPECT_EQ(P->ZoomMode(), zmDefault);
}

// Collapse all and Expand all switch every drill-down group at once, forget the groups opened one by one
// and build again; collapsing returns to the top of the first page.
TEST(PreviewWindow, DrillDownItemsSwitchEveryDrillDownGroupAndRebuild) {
    vekRegisterEngineServices();
    FormRig Rig(6);
    Rig.Report.SetShowProgress(false);
    auto* Page = new TvekReportPage(&Rig.Report);
    Page->SetName(QStringLiteral("Page1"));
    const struct {
        const char* Name;
        bool Drill;
    } Headers[] = {{"Drill", true}, {"Nested", true}, {"Plain", false}};
    double Top = 0;
    for (const auto& H : Headers) {
        auto* Header = new TvekGroupHeader(Page);
        Header->SetName(QString::fromLatin1(H.Name));
        Header->SetBounds(0, Top, 700, 20);
        Header->FDrillDown = H.Drill;
        Top += 30;
    }
    auto* Master = new TvekMasterData(Page);
    Master->SetName(QStringLiteral("MasterData1"));
    Master->SetBounds(0, Top, 700, 20);
    Master->SetRowCount(2);
    // A build restores the template from its copy: the headers are looked up afresh.
    const auto Expanded = [&Rig](const char* Name) {
        auto* H = dynamic_cast<TvekGroupHeader*>(Rig.Report.FindObject(QString::fromLatin1(Name)));
        return H != nullptr && H->FExpandDrillDown;
    };
    Rig.Init();
    TvekPreview* P = Rig.Form.PreviewControl();
    for (bool Expand : {true, false}) {
        P->SetPageNo(4);
        Rig.Report.DrillState()->Add(QStringLiteral("MasterData1.1.GroupHeader1.1"));
        Rig.Report.PreviewPages()->Clear();
        (Expand ? Rig.Form.ExpandMI : Rig.Form.CollapseMI)->trigger();
        EXPECT_EQ(Expanded("Drill"), Expand);
        EXPECT_EQ(Expanded("Nested"), Expand);
        EXPECT_FALSE(Expanded("Plain"));
        EXPECT_EQ(Rig.Report.DrillState()->Count(), 0);
        // Built again: the report's own pages hold the new result.
        EXPECT_EQ(Rig.Report.PreviewPages()->Count(), 1) << Expand;
        EXPECT_FALSE(P->Locked());
        // Expanding keeps the reader's place; collapsing shows the first page from its top.
        EXPECT_EQ(P->PageNo(), Expand ? 4 : 1);
        if (!Expand) EXPECT_EQ(P->Workspace()->VertPosition(), 0);
    }
}

// Opening a prepared report from the toolbar or the page menu names the window after the report shown,
// or "Preview" when it has no name.
TEST(PreviewWindow, OpenNamesTheWindowAfterTheReport) {
    auto Dialogs = std::make_unique<PreviewTestDialogs>();
    PreviewTestDialogs* D = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    FormRig Rig(2);
    Rig.Report.ReportOptions()->Name = QStringLiteral("Monthly sales");
    Rig.Init();
    EXPECT_EQ(Rig.Form.windowTitle(), QStringLiteral("Monthly sales"));
    D->FileName = QStringLiteral("/tmp/none/built.vkp");
    const struct {
        const char* Name;
        bool FromMenu;
        const char* Caption;
    } Cases[] = {{"", false, "Preview"}, {"Yearly sales", true, "Yearly sales"}};
    for (const auto& C : Cases) {
        Rig.Report.ReportOptions()->Name = QString::fromUtf8(C.Name);
        if (C.FromMenu)
            Rig.Form.OpenMI->trigger();
        else
            Rig.Form.OpenB->click();
        EXPECT_EQ(Rig.Form.windowTitle(), QString::fromUtf8(C.Caption));
    }
    // A missing file is no error for the preview's Open.
    EXPECT_EQ(Rig.Store.Loaded, QStringList(2, D->FileName));
    EXPECT_EQ(D->Filters.value(0), QStringLiteral("Prepared Report (*.vkp)|*.vkp"));
    EXPECT_FALSE(Rig.Form.PreviewControl()->Locked());
}

TEST(PreviewWindow, FullScreenHidesTheBarsAndADoubleClickLeavesIt) {
    FormRig Rig(1);
    Rig.Init();
    QTest::keyClick(&Rig.Form, Qt::Key_F11);
    EXPECT_TRUE(Rig.Form.FullScreen());
    EXPECT_FALSE(Rig.Form.ToolBar->isVisible());
    EXPECT_FALSE(Rig.Form.StatusBar->isVisible());
    QTest::mouseDClick(Rig.Form.PreviewControl()->Workspace()->viewport(), Qt::LeftButton);
    EXPECT_FALSE(Rig.Form.FullScreen());
    EXPECT_TRUE(Rig.Form.ToolBar->isVisible());
}

TEST(PreviewWindow, ToolbarHintsShowUnderTheButtonAndBesideOneAtTheEdge) {
    FormRig Rig(1);
    Rig.Init();
    QEvent Enter(QEvent::Enter), Leave(QEvent::Leave);
    QApplication::sendEvent(Rig.Form.NextB, &Enter);
    ASSERT_TRUE(Rig.Form.HintPanel->isVisible());
    EXPECT_EQ(Rig.Form.HintPanel->text(), QStringLiteral("Next Page"));
    const QRect Button(Rig.Form.NextB->mapTo(&Rig.Form, QPoint(0, 0)), Rig.Form.NextB->size());
    EXPECT_EQ(Rig.Form.HintPanel->y(), Button.bottom() + 1);
    EXPECT_NEAR(Rig.Form.HintPanel->geometry().center().x(), Button.center().x(), 1);
    QApplication::sendEvent(Rig.Form.NextB, &Leave);
    EXPECT_FALSE(Rig.Form.HintPanel->isVisible());
    // The print button is too close to the left edge for a hint centred under it.
    QApplication::sendEvent(Rig.Form.PrintB, &Enter);
    EXPECT_EQ(Rig.Form.HintPanel->x(), Rig.Form.PrintB->mapTo(&Rig.Form, QPoint(0, 0)).x() + 25);
}

TEST(PreviewWindow, StatusTextsGoToTheirPanels) {
    FormRig Rig(1);
    Rig.Init();
    Rig.Form.SetMessageText(QStringLiteral("Exporting"), false);
    Rig.Form.SetMessageText(QStringLiteral("http://example.org"), true);
    EXPECT_EQ(Rig.Form.Panel1->text(), QStringLiteral("Exporting"));
    EXPECT_EQ(Rig.Form.Panel2->text(), QStringLiteral("http://example.org"));
    Rig.Form.SetMessageText(QString(), true);
    EXPECT_EQ(Rig.Form.Panel2->text(), QString());
}

TEST(PreviewWindow, TheReportMakesItThroughItsServices) {
    vekRegisterPreviewForm();
    std::unique_ptr<TvekCustomPreviewForm> Form(vekReportServices().CreatePreviewForm(nullptr));
    ASSERT_NE(Form, nullptr);
    EXPECT_NE(dynamic_cast<TvekPreview*>(Form->Preview()), nullptr);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Preview"));
}

// --- thumbnails, keys, navigation and the status bar ----------------------------------------------------

// Every page of the strip lies whole inside it, one under the other, and the strip scrolls over all.
void ExpectEveryThumbnailWhole(TvekPreviewWorkspace* Strip, const char* When) {
    const int Count = Strip->PageList().Count();
    const int Width = Strip->ClientRect().width();
    int Bottom = 0;
    for (int I = 0; I < Count; ++I) {
        const QRect B = Strip->PageList().GetPageBounds(I, Width, Strip->Zoom(), false);
        EXPECT_GE(B.left(), 0) << When << ", page " << I + 1;
        EXPECT_LE(B.left() + B.width(), Width) << When << ", page " << I + 1 << " is clipped";
        EXPECT_GT(B.top(), Bottom) << When << ", page " << I + 1 << " shares a row";
        Bottom = B.top() + B.height();
    }
    EXPECT_GE(Strip->verticalScrollBar()->maximum() + Strip->ClientRect().height(), Bottom) << When;
}

TEST(PreviewThumbnails, EveryPageShowsWholeAfterFullScreenAndTheCurrentOneIsMarked) {
    FormRig Rig(16);
    // A landscape page is wider than the strip at a tenth.
    Rig.Store.Pages[3]->SetOrientation(poLandscape);
    Rig.Init();
    TvekPreview* P = Rig.Form.PreviewControl();
    P->SetThumbnailVisible(true);
    QApplication::processEvents();
    TvekPreviewWorkspace* Strip = P->Thumbnail();
    ASSERT_EQ(Strip->PageList().Count(), 16);
    ExpectEveryThumbnailWhole(Strip, "at first");
    EXPECT_GT(Strip->verticalScrollBar()->maximum(), 0);

    // Full screen and back; a window manager resizes the panes on its own, which the splitter passes
    // on to the strip without a move of its own: the strip is wide for a while, then narrow again.
    auto* Splitter = P->findChild<QSplitter*>();
    ASSERT_NE(Splitter, nullptr);
    QTest::keyClick(&Rig.Form, Qt::Key_F11);
    QApplication::processEvents();
    const QList<int> Sizes = Splitter->sizes();
    Splitter->setSizes({0, 700, std::max(1, Sizes.value(2) - 700 + Sizes.value(1))});
    QApplication::processEvents();
    QTest::keyClick(&Rig.Form, Qt::Key_F11);
    Splitter->setSizes(Sizes);
    QApplication::processEvents();
    EXPECT_FALSE(Rig.Form.FullScreen());
    ExpectEveryThumbnailWhole(Strip, "after full screen");
    Strip->SetVertPosition(Strip->verticalScrollBar()->maximum());
    EXPECT_GT(Strip->VertPosition(), 0) << "the strip does not scroll";

    // The current page has a frame of its own around it; the others have none.
    P->SetPageNo(2);
    Strip->SetVertPosition(0);
    QApplication::processEvents();
    QImage Shot(Strip->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    {
        QPainter Painter(&Shot);
        Strip->DrawPages(Painter, QRectF(Strip->ClientRect()));
    }
    const QColor Mark = AlphaColorToQColor(vekCurrentThumbnailColor);
    auto FramedAt = [&](int Page) {
        const QRect B =
            Strip->PageList().GetPageBounds(Page, Strip->ClientRect().width(), Strip->Zoom(), false);
        return Shot.pixelColor(B.center().x(), B.top() - 3) == Mark;
    };
    EXPECT_TRUE(FramedAt(1));
    EXPECT_FALSE(FramedAt(0));
    EXPECT_FALSE(FramedAt(2));
}

TEST(PreviewWindow, NavigationButtonsAreOffAtTheEnds) {
    struct Case {
        int Count, Page;
        bool Back, Forward;
    };
    for (const Case& C : std::vector<Case>{
             {3, 1, false, true}, {3, 2, true, true}, {3, 3, true, false}, {1, 1, false, false}}) {
        FormRig Rig(C.Count);
        Rig.Init();
        Rig.Form.PreviewControl()->SetPageNo(C.Page);
        const std::string Where = std::to_string(C.Page) + " of " + std::to_string(C.Count);
        EXPECT_EQ(Rig.Form.FirstB->isEnabled(), C.Back) << Where;
        EXPECT_EQ(Rig.Form.PriorB->isEnabled(), C.Back) << Where;
        EXPECT_EQ(Rig.Form.NextB->isEnabled(), C.Forward) << Where;
        EXPECT_EQ(Rig.Form.LastB->isEnabled(), C.Forward) << Where;
    }
}

TEST(PreviewControl, EndAndHomeScrollAOnePageReportToItsBottomAndTop) {
    PreviewRig Rig(1);
    TvekPreview& P = Rig.Preview;
    P.SetZoom(1.0);
    QApplication::processEvents();
    TvekPreviewWorkspace* W = P.Workspace();
    ASSERT_GT(W->verticalScrollBar()->maximum(), 0);
    P.setFocus();
    QTest::keyClick(&P, Qt::Key_End);
    EXPECT_EQ(W->VertPosition(), W->verticalScrollBar()->maximum());
    QTest::keyClick(&P, Qt::Key_Home);
    EXPECT_EQ(W->VertPosition(), 0);
    QTest::keyClick(&P, Qt::Key_PageDown);
    EXPECT_GT(W->VertPosition(), 0);
    EXPECT_EQ(P.PageNo(), 1);
}

TEST(PreviewControl, F3FindsTheNextHitOfTheLastSearch) {
    auto Dialogs = std::make_unique<PreviewTestDialogs>();
    PreviewTestDialogs* D = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    auto Saved = TvekPreview::FindTextHook();
    int Asked = 0;
    TvekPreview::FindTextHook() = [&](TvekPreview* Preview) {
        ++Asked;
        Preview->FindText(QStringLiteral("total"), true, false);
    };
    PreviewRig Rig(5);
    for (int Page : {1, 3}) {
        auto* Memo = new TvekMemoView(Rig.Store.Pages[size_t(Page)].get());
        Memo->SetText(QStringLiteral("Total"));
    }
    TvekPreview& P = Rig.Preview;
    P.setFocus();
    // Nothing searched yet: F3 asks what to find.
    QTest::keyClick(&P, Qt::Key_F3);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(P.PageNo(), 2);
    QTest::keyClick(&P, Qt::Key_F3);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(P.PageNo(), 4);
    EXPECT_TRUE(D->Messages.isEmpty());
    // No hit after the last one: said, and the place stays.
    QTest::keyClick(&P, Qt::Key_F3);
    EXPECT_EQ(P.PageNo(), 4);
    EXPECT_EQ(D->Messages.size(), 1);
    TvekPreview::FindTextHook() = Saved;
}

// A store whose first page holds a link at its top that jumps to page 3, where nothing is under the
// pointer: what the status bar says follows the pointer.
class PreviewLinkPages : public PreviewTestPages {
public:
    using PreviewTestPages::PreviewTestPages;
    void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, double Scale,
                    double OffsetX, double OffsetY, bool Click, TCursor& Cursor, bool DBClick) override {
        PreviewTestPages::ObjectOver(Index, X, Y, Button, Shift, Scale, OffsetX, OffsetY, Click, Cursor,
                                     DBClick);
        // As the report passes its messages on to its preview window.
        auto* Form = static_cast<TvekPreviewForm*>(Preview->window());
        Form->SetMessageText(QString(), false);
        if (Index != 0) return;
        Form->SetMessageText(QStringLiteral("#page3"), false);
        if (Click) Preview->SetPosition(3, 0);
    }
    TvekPreview* Preview = nullptr;
};

TEST(PreviewWindow, LinkTextsLeaveTheStatusBarAfterTheJumpAndWithTheReport) {
    TvekReport Report;
    PreviewLinkPages Store(4, &Report);
    TvekPreviewForm Form;
    TvekPreview* P = Form.PreviewControl();
    P->Report = &Report;
    P->PreviewPages = &Store;
    Store.Preview = P;
    Form.Init();
    Form.show();
    QApplication::processEvents();
    QWidget* View = P->Workspace()->viewport();
    const QPoint OnLink(View->width() / 2, 40);
    QMouseEvent Move(QEvent::MouseMove, QPointF(OnLink), View->mapToGlobal(QPointF(OnLink)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(View, &Move);
    EXPECT_EQ(Form.Panel1->text(), QStringLiteral("#page3"));
    QTest::mouseClick(View, Qt::LeftButton, Qt::NoModifier, OnLink);
    EXPECT_EQ(P->PageNo(), 3);
    EXPECT_EQ(Form.Panel1->text(), QString()) << "the link's address stays after the jump";

    // Leaving the pages, and a new build, leave nothing behind either.
    Form.SetMessageText(QStringLiteral("#page3"), false);
    Form.SetMessageText(QStringLiteral("a hint"), true);
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(View, &Leave);
    EXPECT_EQ(Form.Panel1->text(), QString());
    EXPECT_EQ(Form.Panel2->text(), QString());
    Form.SetMessageText(QStringLiteral("#page3"), false);
    Form.SetMessageText(QStringLiteral("a hint"), true);
    P->InternalOnProgressStart(&Report, ptRunning, 0);
    P->InternalOnProgressStop(&Report, ptRunning, 0);
    EXPECT_EQ(Form.Panel2->text(), QString());
    EXPECT_EQ(Form.Panel1->text(), QString());
}

TEST(PreviewWindow, AClickedButtonTakesItsHintAndUnlockRedrawsEverything) {
    FormRig Rig(2);
    Rig.Init();
    QEvent Enter(QEvent::Enter);
    QApplication::sendEvent(Rig.Form.DesignerB, &Enter);
    ASSERT_TRUE(Rig.Form.HintPanel->isVisible());
    // The designer opens on the press and takes the pointer: no Leave comes.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(5, 5), Rig.Form.DesignerB->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Rig.Form.DesignerB, &Press);
    EXPECT_FALSE(Rig.Form.HintPanel->isVisible());

    // What was painted while locked (the bare background) is not shown again after the unlock.
    TvekPreview* P = Rig.Form.PreviewControl();
    TvekPreviewWorkspace* W = P->Workspace();
    QImage Target(W->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter Painter(&Target);
    P->Lock();
    W->DrawPages(Painter, QRectF(W->ClientRect()));
    P->Unlock();
    const int Drawn = Rig.Store.Drawn;
    W->DrawPages(Painter, QRectF(W->ClientRect()));
    EXPECT_GT(Rig.Store.Drawn, Drawn);
    ASSERT_EQ(W->LastDrawnRects().size(), 1u);
    EXPECT_EQ(W->LastDrawnRects()[0], W->ClientRect());
}

} // namespace preview_test
