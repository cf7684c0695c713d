// The design surface: band layout, drawing, mouse and key operations, guides, deletion, and the rulers
// and pop-ups beside it.

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtCore/QMimeData>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QFocusEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

constexpr double Cm01 = 3.77953;

int Px(double Mm) {
    return int(std::nearbyint(Mm * 96 / 25.4));
}

// A page in centimetres with captions and a 0.1 cm grid: a report title 1 cm high, a master data band
// 0.5 cm high and a page footer, with a text object in the title and one in the data band.
struct TSurfaceRig {
    TvekReport Report;
    TvekReportPage* Page;
    TvekReportTitle* Title;
    TvekMasterData* Data;
    TvekPageFooter* Footer;
    TvekMemoView* Memo1;
    TvekMemoView* Memo2;
    TList Objects, Selected;
    QWidget Host;
    TDesignerWorkspace* W;
    int Modified = 0;
    TvekRect LastPosition;

    TSurfaceRig() {
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        for (auto Set : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetRightMargin,
                         &TvekReportPage::SetTopMargin, &TvekReportPage::SetBottomMargin})
            (Page->*Set)(10);
        Title = new TvekReportTitle(Page);
        Title->SetName(QStringLiteral("ReportTitle1"));
        Title->SetHeight(10 * Cm01);
        Title->SetTop(300);
        Data = new TvekMasterData(Page);
        Data->SetName(QStringLiteral("MasterData1"));
        Data->SetHeight(5 * Cm01);
        Data->SetTop(100);
        Footer = new TvekPageFooter(Page);
        Footer->SetName(QStringLiteral("PageFooter1"));
        Footer->SetHeight(5 * Cm01);
        Memo1 = new TvekMemoView(Title);
        Memo1->SetName(QStringLiteral("Memo1"));
        Memo1->SetBounds(10, 0, 100, 20);
        Memo2 = new TvekMemoView(Data);
        Memo2->SetName(QStringLiteral("Memo2"));
        Memo2->SetBounds(50, 0, 100, 5 * Cm01);
        W = new TDesignerWorkspace(&Host);
        W->Objects = &Objects;
        W->SelectedObjects = &Selected;
        W->Page = Page;
        W->SetShowBandCaptions(true);
        W->SetShowGuides(true);
        W->OnModify = [this](TvekDesignerWorkspace*) { ++Modified; };
        W->OnNotifyPosition = [this](const TvekRect& R) { LastPosition = R; };
        Reload();
        W->SetOrigin(QPoint(10, 10));
        W->SetPageDimensions(Px(210), Px(297), QRect(QPoint(Px(10), Px(10)), QPoint(Px(10), Px(10))));
        Host.resize(900, 1200);
        Host.show();
        QApplication::processEvents();
    }
    ~TSurfaceRig() {
        W->Objects = nullptr;
        W->SelectedObjects = nullptr;
    }
    void Reload() {
        Objects.Clear();
        for (TvekComponent* C : Page->AllObjects()) Objects.Add(C);
        Objects.Add(&Report);
        Objects.Add(Page);
        Selected.Clear();
        Selected.Add(Page);
    }
    void Select(std::initializer_list<TvekComponent*> List) {
        Selected.Clear();
        for (TvekComponent* C : List) Selected.Add(C);
    }
    // Surface pixels of a point in units.
    QPointF At(double X, double Y) const { return QPointF(X * W->Scale(), Y * W->Scale()); }
    void Send(QEvent::Type Type, QPointF P, Qt::MouseButton Button, Qt::MouseButtons Buttons,
              Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        QMouseEvent E(Type, P, W->mapToGlobal(P), Button, Buttons, Mods);
        QApplication::sendEvent(W, &E);
    }
    void Hover(QPointF P, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        Send(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton, Mods);
    }
    // Hover, press, drag in one step and release, as a hand on the mouse does.
    void Drag(QPointF From, QPointF To, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        Hover(From, Mods);
        Send(QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton, Mods);
        Send(QEvent::MouseMove, From, Qt::NoButton, Qt::LeftButton, Mods);
        Send(QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton, Mods);
    }
    void Release(QPointF At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
        Send(QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton, Mods);
    }
    QImage Picture() {
        TBitmapCanvas C(W->width(), W->height());
        C.Image().fill(Qt::white);
        if (C.BeginScene()) {
            W->DoDraw(&C);
            C.EndScene();
        }
        return C.Image();
    }
};

bool IsBlack(QRgb P) {
    return qRed(P) < 60 && qGreen(P) < 60 && qBlue(P) < 60;
}

} // namespace

TEST(DesignSurface, BandsStackByPrintOrderOnTheGridAndTakeTheObjectsUnderThem) {
    TSurfaceRig R;
    EXPECT_NEAR(R.Title->Top(), 18.89765, 1e-6);
    EXPECT_NEAR(R.Data->Top(), 113.3859, 1e-6);
    EXPECT_NEAR(R.Footer->Top(), 188.9765, 1e-6);
    // Bands are drawn first and hit last.
    for (int I = 0; I < 3; ++I)
        EXPECT_TRUE(dynamic_cast<TvekBand*>(static_cast<TvekComponent*>(R.Objects[I])));
    EXPECT_EQ(R.Memo1->Parent(), R.Title);
    EXPECT_EQ(R.Memo2->Parent(), R.Data);

    // An object whose top falls in the gap between two bands lies on the page; in a band it joins it.
    R.Memo1->SetTop(80 - R.Title->Top());
    R.W->AdjustBands(true);
    EXPECT_EQ(R.Memo1->Parent(), R.Page);
    EXPECT_NEAR(R.Memo1->Top(), 80, 1e-9);
    R.Memo1->SetTop(R.Footer->Top() + 2);
    R.W->AdjustBands(true);
    EXPECT_EQ(R.Memo1->Parent(), R.Footer);
    EXPECT_NEAR(R.Memo1->Top(), 2, 1e-9);

    // Without captions bands stack without strips.
    R.W->SetShowBandCaptions(false);
    EXPECT_EQ(R.W->BandHeader(), 0);
    EXPECT_NEAR(R.Title->Top(), 0, 1e-9);
}

TEST(DesignSurface, ABandGrowsToHoldItsObjectsAndAnObjectAboveItPushesAllDown) {
    TSurfaceRig R;
    const double H = R.Data->Height();
    R.Memo2->SetBounds(0, -10, 50, 8);
    auto* Aligned = new TvekMemoView(R.Data);
    Aligned->SetBounds(0, 4, 50, 200); // bottom-aligned: neither grows the band nor decides the shift
    Aligned->SetAlign(baBottom);
    const double AlignedTop = Aligned->Top();
    R.W->AdjustBandHeight(R.Data);
    EXPECT_NEAR(R.Data->Height(), H, 1e-9); // 8 + 10 fits: bands only grow
    EXPECT_NEAR(R.Memo2->Top(), 0, 1e-9);
    EXPECT_NEAR(Aligned->Top(), AlignedTop + 10, 1e-9);
    R.Memo2->SetBounds(0, 0, 50, H + 30);
    R.W->AdjustBandHeight(R.Data);
    EXPECT_NEAR(R.Data->Height(), H + 30, 1e-9);
}

TEST(DesignSurface, ThePaperGoesWithTheSurfaceToANewParentAndStaysBeneathIt) {
    TSurfaceRig R;
    QWidget Other;
    R.W->setParent(&Other);
    EXPECT_EQ(R.W->MarginsPanel()->parentWidget(), &Other);
    const QObjectList& Children = Other.children();
    EXPECT_LT(Children.indexOf(R.W->MarginsPanel()), Children.indexOf(R.W));
    // The surface keeps its place over the printable area of the paper.
    EXPECT_EQ(R.W->pos(), R.W->Origin() + QPoint(Px(10), Px(10)));
    R.W->setParent(&R.Host); // back where the rig frees it
    EXPECT_EQ(R.W->MarginsPanel()->parentWidget(), &R.Host);
}

TEST(DesignSurface, HandlesAreThreeFiveAndSevenPixelsWideByZoom) {
    const std::pair<double, int> Cases[] = {{0.5, 3}, {1, 5}, {2, 7}};
    for (const auto& [Scale, Width] : Cases) {
        TSurfaceRig R;
        R.W->SetScale(Scale);
        R.W->SetShowGrid(false);
        R.Select({R.Memo2});
        const QImage Image = R.Picture();
        // The handle in the middle of the right edge, where nothing else is black.
        const int X = int(std::nearbyint((R.Memo2->AbsLeft() + R.Memo2->Width()) * Scale));
        const int Y = int(std::nearbyint((R.Memo2->AbsTop() + R.Memo2->Height() / 2) * Scale));
        int Black = 0;
        for (int I = X - 8; I <= X + 8; ++I) Black += IsBlack(Image.pixel(I, Y)) ? 1 : 0;
        EXPECT_EQ(Black, Width) << "zoom " << Scale;
    }
}

TEST(DesignSurface, MouseMovesAndSizesInGridStepsAndTellsOnceAtTheRelease) {
    TSurfaceRig R;
    const double Left = R.Memo2->Left();
    const QPointF Centre = R.At(R.Memo2->AbsLeft() + 50, R.Memo2->AbsTop() + 9);
    QTest::mouseClick(R.W, Qt::LeftButton, {}, Centre.toPoint());
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Memo2);
    R.Modified = 0;
    // 38 pixels are ten whole grid steps and a rest that stays behind.
    R.Drag(Centre, Centre + QPointF(38, 0));
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmMove);
    R.Release(Centre + QPointF(38, 0));
    EXPECT_NEAR(R.Memo2->Left(), Left + 10 * Cm01, 1e-6);
    EXPECT_EQ(R.Modified, 1);
    EXPECT_EQ(R.Memo2->Parent(), R.Data);

    // A release lost to a broken grab (a window took the focus mid-drag) ends the gesture all the same.
    R.Modified = 0;
    R.Drag(Centre + QPointF(38, 0), Centre + QPointF(76, 0));
    QFocusEvent Out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(R.W, &Out);
    EXPECT_FALSE(R.W->IsMouseDown());
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmNone);
    EXPECT_EQ(R.Modified, 1);
    EXPECT_NEAR(R.Memo2->Left(), Left + 20 * Cm01, 1e-6);

    // The bottom-right handle sizes.
    const double Width = R.Memo2->Width();
    const QPointF Corner = R.At(R.Memo2->AbsLeft() + Width, R.Memo2->AbsTop() + R.Memo2->Height());
    R.Drag(Corner, Corner + QPointF(19, 0));
    EXPECT_EQ(R.W->CursorType(), ct2);
    R.Release(Corner + QPointF(19, 0));
    EXPECT_NEAR(R.Memo2->Width(), Width + 5 * Cm01, 1e-6);
}

TEST(DesignSurface, DraggingALinesEndPastItsStartSwapsTheHandle) {
    TSurfaceRig R;
    R.W->GridAlign = false;
    auto* Line = new TvekLineView(R.Data);
    Line->SetBounds(100, 10, 100, 0);
    R.Reload();
    R.Select({Line});
    const QPointF End = R.At(Line->AbsLeft() + 100, Line->AbsTop());
    R.Drag(End, End - QPointF(150, 0));
    // The right end became the left end: the user drags the mirrored handle on.
    EXPECT_EQ(R.W->CursorType(), ct6);
    EXPECT_NEAR(Line->Left(), 50, 1e-9);
    EXPECT_NEAR(Line->Width(), 50, 1e-9);
    R.Release(End - QPointF(150, 0));
    EXPECT_NEAR(Line->Left(), 50, 1e-9);
    EXPECT_NEAR(Line->Width(), 50, 1e-9);
}

TEST(DesignSurface, RubberBandSelectsObjectsButNoBands) {
    TSurfaceRig R;
    R.Drag(R.At(2, 5), R.At(400, 140), Qt::ControlModifier);
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmSelectionRect);
    R.Release(R.At(400, 140));
    ASSERT_EQ(R.Selected.Count(), 2);
    EXPECT_TRUE(R.Selected.IndexOf(R.Memo1) >= 0);
    EXPECT_TRUE(R.Selected.IndexOf(R.Memo2) >= 0);
    // The right button selects like the left and asks for the pop-up, without starting a drag.
    int Popups = 0, Edits = 0;
    R.W->OnPopup = [&](TvekDesignerWorkspace*, double, double) { ++Popups; };
    R.W->OnEdit = [&](TvekDesignerWorkspace*) { ++Edits; };
    const QPoint OnMemo2 = R.At(R.Memo2->AbsLeft() + 20, R.Memo2->AbsTop() + 5).toPoint();
    QTest::mouseClick(R.W, Qt::RightButton, {}, OnMemo2);
    QContextMenuEvent Menu(QContextMenuEvent::Mouse, OnMemo2, R.W->mapToGlobal(OnMemo2));
    QApplication::sendEvent(R.W, &Menu);
    EXPECT_EQ(Popups, 1);
    EXPECT_FALSE(R.W->IsMouseDown());
    // Pressed on a selected object, the whole selection stays.
    EXPECT_EQ(R.Selected.Count(), 2);

    // A band pressed at its caption strip is selected itself.
    QTest::mouseClick(R.W, Qt::LeftButton, {}, R.At(300, R.Data->Top() - 5).toPoint());
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Data);
    // A double click asks for the editor of the one selected entry, once.
    QTest::mouseDClick(R.W, Qt::LeftButton, {}, R.At(300, R.Data->Top() - 5).toPoint());
    EXPECT_EQ(Edits, 1);
}

TEST(DesignSurface, GroupScalingNotifiesTheFactorsAndKeepsAZeroDimension) {
    TSurfaceRig R;
    R.W->GridAlign = false;
    R.Select({R.Memo1, R.Memo2});
    const QPointF Teal = R.At(R.Memo2->AbsLeft() + 100, R.Memo2->AbsTop() + R.Memo2->Height());
    R.Drag(Teal, Teal + QPointF(70, 0));
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmScale);
    // Width, height, then the two factors.
    EXPECT_NEAR(R.LastPosition.Left, 210, 1e-9);
    EXPECT_NEAR(R.LastPosition.Right, 1.5, 1e-9);
    EXPECT_NEAR(R.LastPosition.Bottom, 1, 1e-9);
    R.Release(Teal + QPointF(70, 0));
    EXPECT_NEAR(R.Memo1->Left(), 10, 1e-9);
    EXPECT_NEAR(R.Memo1->Width(), 150, 1e-9);
    EXPECT_NEAR(R.Memo2->Left(), 70, 1e-9);
    EXPECT_NEAR(R.Memo2->Width(), 150, 1e-9);

    // Two vertical lines one above the other: no width to scale, which stays 0 (never not-a-number).
    auto* L1 = new TvekLineView(R.Page);
    L1->SetBounds(300, 60, 0, 10);
    auto* L2 = new TvekLineView(R.Page);
    L2->SetBounds(300, 75, 0, 10);
    R.Reload();
    R.W->AdjustBands(true);
    R.Select({L1, L2});
    const QPointF End = R.At(300, 85);
    R.Drag(End, End + QPointF(30, 10));
    R.Release(End + QPointF(30, 10));
    EXPECT_EQ(L1->Width(), 0);
    EXPECT_EQ(L2->Width(), 0);
    EXPECT_TRUE(std::isfinite(L1->Left()));
    EXPECT_NEAR(L2->Height() + L2->AbsTop() - L1->AbsTop(), 35, 1e-6);
}

TEST(DesignSurface, AClickWithTheInsertionToolGivesTheDefaultSizeOnTheGrid) {
    TSurfaceRig R;
    TvekInsertion Inserted;
    R.W->OnInsert = [&](TvekDesignerWorkspace* S) { Inserted = S->Insertion(); };
    R.W->SetInsertion(TvekMemoView::StaticClass(), 94.5, 18.9, 0);
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmInsertObject);
    const QPointF P = R.At(100, 80);
    R.Hover(P);
    QTest::mouseClick(R.W, Qt::LeftButton, {}, P.toPoint());
    EXPECT_EQ(Inserted.ComponentClass, TvekMemoView::StaticClass());
    EXPECT_NEAR(Inserted.Width, 94.5, 1e-9);
    EXPECT_NEAR(Inserted.Height, 18.9, 1e-9);
    EXPECT_NEAR(Inserted.Left, 26 * Cm01, 1e-6);
    EXPECT_NEAR(Inserted.Top, 21 * Cm01, 1e-6);
    // The tool stays armed until the designer cancels it.
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmInsertObject);
    // A right click (the pop-up) leaves it armed, and the next click inserts where it is made.
    QTest::mouseClick(R.W, Qt::RightButton, {}, P.toPoint());
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmInsertObject);
    const QPointF P2 = R.At(200, 80);
    R.Hover(P2);
    QTest::mouseClick(R.W, Qt::LeftButton, {}, P2.toPoint());
    EXPECT_NEAR(Inserted.Left, 52 * Cm01, 1e-6);
    EXPECT_NEAR(Inserted.Top, 21 * Cm01, 1e-6);
    R.W->SetInsertion(nullptr, 0, 0, 0);
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmNone);
}

namespace {

// A ruler whose drag drops at a chosen point of the surface, through the surface's own drag events.
class TTestRuler : public TvekRuler {
public:
    TTestRuler(QWidget* Parent, QWidget* Target, QPointF Drop)
        : TvekRuler(Parent, false), FTarget(Target), FDrop(Drop) {}

protected:
    Qt::DropAction ExecDrag(QDrag* Drag) override {
        const QMimeData* Data = Drag->mimeData();
        QDragEnterEvent Enter(FDrop.toPoint(), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FTarget, &Enter);
        QDragMoveEvent Move(FDrop.toPoint(), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FTarget, &Move);
        QDropEvent Drop(FDrop, Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(FTarget, &Drop);
        return Qt::CopyAction;
    }

private:
    QWidget* FTarget;
    QPointF FDrop;
};

} // namespace

TEST(DesignSurface, AGuidePulledFromTheTopRulerIsStoredInUnitsAndDraggedOffItGoes) {
    TSurfaceRig R;
    R.W->SetScale(2);
    R.W->GridAlign = false;
    R.Modified = 0;
    TTestRuler Ruler(&R.Host, R.W, QPointF(300, 100));
    Ruler.BeginGuideDrag();
    ASSERT_EQ(R.Page->HGuides()->Count(), 1);
    EXPECT_EQ(R.Page->HGuides()->Strings(0), QStringLiteral("50"));
    EXPECT_EQ(R.Modified, 1);

    // Over the guide the surface offers to move it; dragged to 2 units it is removed.
    R.Hover(R.At(300, 50));
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmMoveGuide);
    R.Drag(R.At(300, 50), R.At(300, 30));
    EXPECT_EQ(R.Page->HGuides()->Strings(0), QStringLiteral("30"));
    R.Send(QEvent::MouseMove, R.At(300, 2), Qt::NoButton, Qt::LeftButton);
    R.Release(R.At(300, 2));
    EXPECT_EQ(R.Page->HGuides()->Count(), 0);
}

TEST(DesignSurface, AnEdgeWithinSixUnitsOfAGuideSnapsToIt) {
    const std::pair<double, double> Cases[] = {{4.1, 80}, {4.0, 74}};
    for (const auto& [Step, Top] : Cases) {
        TSurfaceRig R;
        R.W->GridAlign = false;
        // A guide text with a comma reads as well.
        R.Page->HGuides()->Add(QStringLiteral("80,0"));
        auto* M = new TvekMemoView(R.Page);
        M->SetBounds(300, 70, 50, 30);
        R.Reload();
        R.W->AdjustBands(true);
        R.Select({M});
        const QPointF P = R.At(320, 85);
        R.Drag(P, P + QPointF(0, Step));
        R.Release(P + QPointF(0, Step));
        EXPECT_NEAR(M->AbsTop(), Top, 1e-9) << "step " << Step;
        // Hidden guides do not snap, though they stay with the page.
        R.W->SetShowGuides(false);
        M->SetTop(70);
        const QPointF Q = R.At(320, 85);
        R.Drag(Q, Q + QPointF(0, 4.1));
        R.Release(Q + QPointF(0, 4.1));
        EXPECT_NEAR(M->AbsTop(), 74.1, 1e-9);
        EXPECT_EQ(R.Page->HGuides()->Count(), 1);
    }
}

// The page is among the objects an edge lines up with: an object moved to the page's top edge shows an
// alignment line to it.
TEST(DesignSurface, AnEdgeOnThePagesTopShowsAnAlignmentLine) {
    TSurfaceRig R;
    R.W->GridAlign = false;
    auto* M = new TvekMemoView(R.Page);
    M->SetBounds(300, 4, 50, 10);
    R.Reload();
    R.W->AdjustBands(true);
    R.Select({M});
    const QPointF P = R.At(320, 8);
    R.Drag(P, P - QPointF(0, 4 * R.W->Scale()));
    ASSERT_NEAR(M->AbsTop(), 0, 1e-9);
    bool Found = false;
    const TvekVirtualGuides& G = R.W->VirtualGuides();
    for (int I = 0; I < G.Count(); ++I)
        Found = Found || (G.GetGuides(I).Top == 0 && G.GetGuides(I).Bottom == 0 &&
                          G.GetGuides(I).Right == R.Page->AbsLeft());
    EXPECT_TRUE(Found) << G.Count() << " lines";
    // They show for the paint after the step that found them, and are gone after it.
    const QImage Shown = R.W->grab().toImage();
    EXPECT_EQ(Shown.pixel(int(100 * R.W->Scale()), 0), 0xFFFFCC00u);
    EXPECT_EQ(R.W->VirtualGuides().Count(), 0);
    EXPECT_NE(R.W->grab().toImage().pixel(int(100 * R.W->Scale()), 0), 0xFFFFCC00u);
    R.Release(P - QPointF(0, 4 * R.W->Scale()));
}

TEST(DesignSurface, ArrowKeysNudgeByAUnitOrAGridStepAndAHeldKeyModifiesOnce) {
    TSurfaceRig R;
    R.Select({R.Memo2});
    R.W->setFocus();
    const double Left = R.Memo2->Left();
    R.Modified = 0;
    QTest::keyClick(R.W, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(R.Memo2->Left(), Left + 1, 1e-9);
    QTest::keyClick(R.W, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_NEAR(R.Memo2->Left(), Left + 1 + Cm01, 1e-9);
    EXPECT_EQ(R.Modified, 2);

    // A held key: repeated presses and releases, one real release at the end.
    R.Modified = 0;
    for (int I = 0; I < 5; ++I) {
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, QString(), I > 0);
        QApplication::sendEvent(R.W, &Press);
        if (I < 4) {
            QKeyEvent Up(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier, QString(), true);
            QApplication::sendEvent(R.W, &Up);
        }
    }
    QKeyEvent Up(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    QApplication::sendEvent(R.W, &Up);
    EXPECT_NEAR(R.Memo2->Left(), Left + 6 + Cm01, 1e-9);
    EXPECT_EQ(R.Modified, 1);

    // Tab walks from a band to its first object, and on through its siblings.
    R.Select({R.Data});
    QTest::keyClick(R.W, Qt::Key_Tab);
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Memo2);
    EXPECT_TRUE(R.W->hasFocus());

    // Shift+Left narrows by grid steps but never below nothing.
    R.Memo2->SetWidth(2 * Cm01);
    for (int I = 0; I < 3; ++I) QTest::keyClick(R.W, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_NEAR(R.Memo2->Width(), 0, 1e-9);
}

// Shift toggles without moving; Tab wraps within a band; two dot-matrix texts stick a character cell
// apart across a frame line; Alt with the right button leaves a band its objects; a band's top edge
// dragged down leaves its objects where they were.
TEST(DesignSurface, ShiftToggleTabWrapCharacterGapAndABandsTopEdge) {
    TSurfaceRig R;
    auto* Memo3 = new TvekMemoView(R.Data);
    Memo3->SetName(QStringLiteral("Memo3"));
    Memo3->SetBounds(300, 0, 40, 10);
    auto* A = new TvekDMPMemoView(R.Footer);
    A->SetBounds(0, 0, 50, 10);
    A->Frame()->SetTyp(TvekFrameTypes{ftRight});
    auto* B = new TvekDMPMemoView(R.Footer);
    B->SetBounds(200, 0, 50, 10);
    R.Reload();
    R.W->setFocus();

    R.Select({R.Memo1});
    const double Left = R.Memo2->Left();
    const QPointF OnMemo2 = R.At(R.Memo2->AbsLeft() + 20, R.Memo2->AbsTop() + 5);
    R.Drag(OnMemo2, OnMemo2 + QPointF(40, 0), Qt::ShiftModifier);
    R.Release(OnMemo2 + QPointF(40, 0), Qt::ShiftModifier);
    EXPECT_EQ(R.Selected.Count(), 2);
    EXPECT_TRUE(R.Selected.IndexOf(R.Memo2) >= 0);
    EXPECT_DOUBLE_EQ(R.Memo2->Left(), Left);
    QTest::mouseClick(R.W, Qt::LeftButton, Qt::ShiftModifier, OnMemo2.toPoint());
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Memo1);

    R.Select({Memo3});
    QTest::keyClick(R.W, Qt::Key_Tab);
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Memo2);

    R.Select({A});
    QTest::keyClick(R.W, Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(B->Left() - (A->Left() + A->Width()), 9.6, 1e-9);

    // Alt with the right button pops the menu up over a band that keeps its objects.
    R.Select({R.Data});
    int Popups = 0;
    R.W->OnPopup = [&](TvekDesignerWorkspace*, double, double) { ++Popups; };
    const QPointF Caption = R.At(300, R.Data->Top() - 5);
    R.Send(QEvent::MouseButtonPress, Caption, Qt::RightButton, Qt::RightButton, Qt::AltModifier);
    R.Send(QEvent::MouseButtonRelease, Caption, Qt::RightButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_EQ(Popups, 1);
    EXPECT_EQ(R.Memo2->Parent(), R.Data);

    R.W->FreeBandsPlacement = true;
    R.Data->SetHeight(20 * Cm01);
    // Both objects of the band well below its top: an object the edge passed would take the band along.
    R.Memo2->SetBounds(50, 10 * Cm01, 100, 5 * Cm01);
    Memo3->SetTop(10 * Cm01);
    R.W->AdjustBands(true);
    R.Select({R.Data});
    const double Top = R.Data->Top(), MemoTop = R.Memo2->AbsTop();
    const QPointF Edge = R.At(R.Data->AbsLeft() + R.Data->Width() / 2, R.Data->AbsTop());
    R.Drag(Edge, Edge + QPointF(0, 19));
    EXPECT_EQ(R.W->CursorType(), ct7);
    R.Release(Edge + QPointF(0, 19));
    EXPECT_NEAR(R.Data->Top(), Top + 5 * Cm01, 1e-6);
    EXPECT_NEAR(R.Memo2->AbsTop(), MemoTop, 1e-6);
    EXPECT_EQ(R.Memo2->Parent(), R.Data);
}

TEST(DesignSurface, AltArrowSticksAgainstANeighbourInAnotherBand) {
    TSurfaceRig R;
    R.Select({R.Memo1});
    R.W->setFocus();
    QTest::keyClick(R.W, Qt::Key_Down, Qt::AltModifier);
    // Flush on the page, whatever band each of them stands in.
    EXPECT_NEAR(R.Memo1->AbsTop() + R.Memo1->Height(), R.Memo2->AbsTop(), 1e-6);
    // A plain arrow selects the neighbour.
    R.Select({R.Memo1});
    QTest::keyClick(R.W, Qt::Key_Down);
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Memo2);
}

TEST(DesignSurface, GroupingTakesTheSmallestFreeNumberAndSelectsTheWholeGroup) {
    TSurfaceRig R;
    auto* A = new TvekMemoView(R.Data);
    A->SetGroupIndex(1);
    auto* B = new TvekMemoView(R.Data);
    B->SetGroupIndex(3);
    R.Reload();
    R.Select({R.Memo1, R.Memo2});
    R.W->GroupObjects();
    EXPECT_EQ(R.Memo1->GroupIndex(), 2);
    EXPECT_EQ(R.Memo2->GroupIndex(), 2);
    R.Select({R.Memo1});
    R.W->SelectionChanged();
    EXPECT_EQ(R.Selected.Count(), 2);
    R.W->UngroupObjects();
    EXPECT_EQ(R.Memo1->GroupIndex(), 0);
}

TEST(DesignSurface, DeletingABandTakesItsNestedObjectsOutOfBothListsFirst) {
    TSurfaceRig R;
    auto* Nested = new TvekMemoView(R.Memo1);
    Nested->SetName(QStringLiteral("Nested"));
    R.Reload();
    R.Select({R.Title, Nested});
    R.Modified = 0;
    R.W->setFocus();
    QTest::keyClick(R.W, Qt::Key_Delete);
    EXPECT_EQ(R.Report.FindObject(QStringLiteral("ReportTitle1")), nullptr);
    EXPECT_EQ(R.Report.FindObject(QStringLiteral("Memo1")), nullptr);
    EXPECT_EQ(R.Objects.Count(), 2 + 1 + 2); // two bands, their memo, the report and the page
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Page);
    EXPECT_EQ(R.Modified, 1);
    (void)R.Picture();
}

// The hover over a band's lower edge arms its sizing; Delete then takes the band, and a press with no
// move in between must not size the freed band.
TEST(DesignSurface, ABandDeletedWhileItsEdgeIsArmedIsNotSizedByTheNextPress) {
    TSurfaceRig R;
    R.W->AdjustBands(true);
    const double FooterHeight = R.Footer->Height();
    R.Select({R.Data});
    R.W->SelectionChanged();
    const QPointF Edge = R.At(R.Data->Left() + 20, R.Data->Top() + R.Data->Height());
    R.Hover(Edge);
    ASSERT_EQ(R.W->Mode(), TvekDesignMode1::dmSizeBand);
    R.W->setFocus();
    QTest::keyClick(R.W, Qt::Key_Delete);
    ASSERT_EQ(R.Report.FindObject(QStringLiteral("MasterData1")), nullptr);
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmNone);
    R.Send(QEvent::MouseButtonPress, Edge, Qt::LeftButton, Qt::LeftButton);
    R.Send(QEvent::MouseMove, Edge + QPointF(0, 40), Qt::NoButton, Qt::LeftButton);
    R.Release(Edge + QPointF(0, 40));
    EXPECT_EQ(R.Footer->Height(), FooterHeight);
    EXPECT_FALSE(R.W->IsMouseDown());
}

// A page switch, undo or new report lets go of the page's objects; an edge the hover armed goes too,
// or a press without a move in between would size a band of the page put away.
TEST(DesignSurface, AnArmedBandEdgeIsLetGoWithThePagesObjects) {
    TSurfaceRig R;
    R.W->AdjustBands(true);
    const double DataHeight = R.Data->Height();
    const QPointF Edge = R.At(R.Data->Left() + 20, R.Data->Top() + R.Data->Height());
    R.Hover(Edge);
    ASSERT_EQ(R.W->Mode(), TvekDesignMode1::dmSizeBand);
    R.W->ForgetObjects();
    EXPECT_EQ(R.W->Mode(), TvekDesignMode1::dmNone);
    R.Send(QEvent::MouseButtonPress, Edge, Qt::LeftButton, Qt::LeftButton);
    R.Send(QEvent::MouseMove, Edge + QPointF(0, 40), Qt::NoButton, Qt::LeftButton);
    R.Release(Edge + QPointF(0, 40));
    EXPECT_EQ(R.Data->Height(), DataHeight);
}

TEST(DesignSurface, AnInheritedObjectRefusesTheDeletionBeforeAnythingGoes) {
    TSurfaceRig R;
    R.Memo2->FAncestor = true;
    R.Memo1->SetRestrictions({rfDontDelete});
    auto* Free = new TvekMemoView(R.Footer);
    Free->SetName(QStringLiteral("Free"));
    R.Reload();
    R.Select({Free, R.Memo1, R.Memo2});
    try {
        R.W->DeleteObjects();
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Could not delete Memo2, it was introduced in the ancestor report"));
    }
    EXPECT_NE(R.Report.FindObject(QStringLiteral("Free")), nullptr);
    // Without the inherited one, the restricted object stays selected and the other goes.
    R.Select({Free, R.Memo1});
    R.W->DeleteObjects();
    EXPECT_EQ(R.Report.FindObject(QStringLiteral("Free")), nullptr);
    ASSERT_EQ(R.Selected.Count(), 1);
    EXPECT_EQ(R.Selected[0], R.Memo1);
}

namespace {

class TFailingView : public TvekView {
public:
    using TvekView::TvekView;
    void Draw(TCanvas*, long double, long double, long double, long double) override {
        throw Exception(QStringLiteral("broken"));
    }
};

} // namespace

TEST(DesignSurface, AnObjectThatFailsToDrawLeavesTheOthersDrawn) {
    TSurfaceRig R;
    R.W->SetShowGrid(false);
    auto* Bad = new TFailingView(R.Data);
    Bad->SetBounds(200, 0, 20, 10);
    R.Reload();
    R.W->AdjustBands(true);
    const QImage Image = R.Picture();
    // Memo2's top-left corner mark, drawn after the failing object.
    const int X = int(std::nearbyint(R.Memo2->AbsLeft())), Y = int(std::nearbyint(R.Memo2->AbsTop()));
    EXPECT_TRUE(IsBlack(Image.pixel(X + 1, Y)));
}

TEST(DesignSurface, ADialogPageCornerDraggedPastItsOriginKeepsAClientArea) {
    TvekReport Report;
    auto* Dialog = new TvekDialogPage(&Report);
    Dialog->SetClientWidth(200);
    Dialog->SetClientHeight(150);
    TList Objects, Selected;
    Objects.Add(&Report);
    Objects.Add(Dialog);
    Selected.Add(Dialog);
    QWidget Host;
    auto* W = new TDesignerWorkspace(&Host);
    W->Objects = &Objects;
    W->SelectedObjects = &Selected;
    W->Page = Dialog;
    W->GridAlign = false;
    W->SetGridType(gtDialog);
    W->SetPageDimensions(200, 150, QRect());
    int Modified = 0;
    W->OnModify = [&Modified](TvekDesignerWorkspace*) { ++Modified; };
    Host.resize(400, 400);
    Host.show();
    const QPointF Corner(Dialog->ClientWidth() - 2, Dialog->ClientHeight() - 2);
    const auto Send = [W](QEvent::Type Type, QPointF P, Qt::MouseButton B, Qt::MouseButtons Bs) {
        QMouseEvent E(Type, P, W->mapToGlobal(P), B, Bs, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    };
    Send(QEvent::MouseMove, Corner, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(W->Mode(), TvekDesignMode1::dmSize);
    EXPECT_EQ(W->CursorType(), ct2);
    Send(QEvent::MouseButtonPress, Corner, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, Corner - QPointF(500, 500), Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, Corner - QPointF(500, 500), Qt::LeftButton, Qt::NoButton);
    EXPECT_GT(Dialog->ClientWidth(), 0);
    EXPECT_GT(Dialog->ClientHeight(), 0);
    EXPECT_GT(W->width(), 0);
    // The new size is reported once, at the release, so the designer records it.
    EXPECT_EQ(Modified, 1);
    W->Objects = nullptr;
    W->SelectedObjects = nullptr;
}

TEST(DesignControls, RulersOfNoScaleDrawNoTicksAndCustomColoursFillTheFreePlaces) {
    QWidget Host;
    TvekRuler Ruler(&Host, false);
    Ruler.resize(300, 23);
    for (double Scale : {0.0, -1.0, 1.0}) {
        Ruler.SetScale(Scale);
        TBitmapCanvas C(300, 23);
        ASSERT_TRUE(C.BeginScene());
        Ruler.Draw(&C);
        C.EndScene();
        int Ticks = 0;
        // Every black pixel but the mouse marker at the scale's origin.
        for (int X = 0; X < 300; ++X) Ticks += X != Ruler.Offset() && IsBlack(C.Image().pixel(X, 8)) ? 1 : 0;
        if (Scale > 0)
            EXPECT_GT(Ticks, 5);
        else
            EXPECT_EQ(Ticks, 0);
    }

    TvekColorSelector Selector(nullptr);
    TAlphaColor* Colors = vekSelectorColors();
    int Changed = 0;
    Selector.OnColorChanged = [&](TvekColorSelector*) { ++Changed; };
    Selector.Click(200, 30); // right of the last column: the last column
    EXPECT_EQ(Selector.Color, Colors[15]);
    Selector.Color = TAlphaColor(0xFF123456u);
    Selector.Click(50, 125);
    EXPECT_EQ(Colors[40], TAlphaColor(0xFF123456u));
    // The greyed-out "Other..." picks nothing.
    EXPECT_EQ(Changed, 1);
    TvekLineSelector Lines(nullptr);
    Lines.Click(40, 90);
    EXPECT_EQ(Lines.Style, 5);
}

// The scroll box leaves every key to the designer: none scrolls it, each goes on to its parent.
TEST(DesignControls, TheScrollBoxScrollsByNoKeyAndPassesEachOn) {
    struct TParent : QWidget {
        QList<int> Keys;
        void keyPressEvent(QKeyEvent* Event) override { Keys << Event->key(); }
    } Parent;
    TvekScrollBox Box(&Parent);
    Box.resize(200, 150);
    Box.Content()->resize(2000, 2000);
    Parent.show();
    Box.horizontalScrollBar()->setValue(300);
    Box.verticalScrollBar()->setValue(300);
    const QList<int> Keys{Qt::Key_Down,   Qt::Key_Right, Qt::Key_PageDown,
                          Qt::Key_PageUp, Qt::Key_Home,  Qt::Key_End};
    for (int Key : Keys) {
        SCOPED_TRACE(Key);
        QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(&Box, &Press);
        EXPECT_EQ(Box.horizontalScrollBar()->value(), 300);
        EXPECT_EQ(Box.verticalScrollBar()->value(), 300);
    }
    EXPECT_EQ(Parent.Keys, Keys);
}

// The left ruler's labels turn a quarter counter-clockwise and stand where the label formula puts them:
// a label of width w for the tick at p covers the ruler's rows from p - 3w/2 + 6 to p - w/2 + 6, and
// the columns from the ruler's width - text height - 8.
TEST(DesignControls, TheLeftRulersLabelsStandWhereTheFormulaPutsThem) {
    QWidget Host;
    TvekRuler Ruler(&Host, true);
    Ruler.resize(23, 420);
    Ruler.SetUnits(ruPixels);
    Ruler.SetScale(1);
    Ruler.SetOffset(0);
    Ruler.SetRulePosition(-100); // the marker off the ruler
    TBitmapCanvas C(23, 420);
    ASSERT_TRUE(C.BeginScene());
    Ruler.Draw(&C);
    C.EndScene();
    TBitmapCanvas Measure(10, 10);
    ASSERT_TRUE(Measure.BeginScene());
    Measure.Font.Family = QStringLiteral("Arial");
    Measure.Font.Size = 8;
    const auto Dark = [&](int X, int Y) { return qGray(C.Image().pixel(X, Y)) < 128; };
    for (const int Pos : {100, 200, 300}) {
        SCOPED_TRACE(Pos);
        const QString Text = QString::number(Pos);
        const double TW = Measure.TextWidth(Text), TH = Measure.TextHeight(Text);
        const double Bottom = Pos - TW / 2 + 6, Top = Bottom - TW;
        int First = -1, Last = -1, Left = 23;
        // The rows of the label, between the neighbouring ticks at Pos - 50 and Pos + 50.
        for (int Y = Pos - 45; Y < Pos + 45; ++Y)
            for (int X = 0; X < 23; ++X)
                if (Dark(X, Y)) {
                    if (First < 0) First = Y;
                    Last = Y;
                    Left = std::min(Left, X);
                }
        ASSERT_GE(First, 0) << "no label";
        EXPECT_NEAR(First, Top, 2.5);
        EXPECT_NEAR(Last + 1, Bottom, 2.5);
        EXPECT_GE(Left, int(23 - TH - 8) - 1);
    }
    Measure.EndScene();
}

namespace {

// The fixture page as a report of its own, for the designer window.
void FillFixtureReport(TvekReport& Report) {
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    for (auto Set : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetRightMargin,
                     &TvekReportPage::SetTopMargin, &TvekReportPage::SetBottomMargin})
        (Page->*Set)(10);
    auto* Title = new TvekReportTitle(Page);
    Title->SetName(QStringLiteral("ReportTitle1"));
    Title->SetHeight(10 * Cm01);
    auto* Data = new TvekMasterData(Page);
    Data->SetName(QStringLiteral("MasterData1"));
    Data->SetHeight(5 * Cm01);
    Data->SetTop(100);
    auto* Footer = new TvekPageFooter(Page);
    Footer->SetName(QStringLiteral("PageFooter1"));
    Footer->SetHeight(5 * Cm01);
    auto* Memo = new TvekMemoView(Title);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(10, 5, 300, 20);
    Memo->SetText(QStringLiteral("Customer list"));
    auto* Memo2 = new TvekMemoView(Data);
    Memo2->SetName(QStringLiteral("Memo2"));
    Memo2->SetBounds(10, 0, 200, 5 * Cm01);
    Memo2->SetText(QStringLiteral("[Customers.\"Company\"]"));
    Page->HGuides()->Add(QStringLiteral("150"));
}

} // namespace

TEST(DesignerWindowSurface, TheWindowShowsItsFirstReportPageBetweenTheRulers) {
    TvekReport Report;
    FillFixtureReport(Report);
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    TDesignerWorkspace* W = Form.Workspace();
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(Form.Page(), Report.FindObject(QStringLiteral("Page1")));
    EXPECT_EQ(W->Page, Form.Page());
    EXPECT_NEAR(Report.FindObject(QStringLiteral("MasterData1"))->Top(), 113.3859, 1e-6);
    EXPECT_EQ(W->Origin(), QPoint(10, 10));
    EXPECT_EQ(W->parentWidget(), Form.ScrollBox()->Content());
    EXPECT_EQ(Form.TopRuler()->Offset(), Form.ScrollBox()->x() + Form.ScrollBox()->frameWidth() + W->x());
    // A change on the surface marks the report modified.
    Form.SelectedObjects()->Clear();
    Form.SelectedObjects()->Add(Report.FindObject(QStringLiteral("Memo2")));
    W->SelectionChanged();
    W->DoNudge(1, 0, true);
    W->DoModify();
    EXPECT_TRUE(Form.Modified());
    Form.SetModified(false);
}

namespace {

// The designer window on the screen, 1100 by 800, exposed.
bool ShowDesigner(TvekDesignerForm& Form) {
    Form.FormShow(&Form);
    Form.resize(1100, 800);
    Form.show();
    Form.activateWindow();
    return QTest::qWaitForWindowExposed(&Form);
}

void XClick(QPoint Global) {
    vek_test::Xdo({QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

// Runs only on a real display: a click through X11 selects a text object, and the picture shows the
// page, its rulers and the selection's handles.
TEST(DesignerSurfaceDisplay, AnXClickSelectsAndThePictureShowsTheHandles) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TvekReport Report;
    FillFixtureReport(Report);
    TvekDesignerForm Form(nullptr, &Report);
    ASSERT_TRUE(ShowDesigner(Form));
    QApplication::processEvents();
    Form.ScrollBoxResize();
    TDesignerWorkspace* W = Form.Workspace();
    TvekComponent* Memo = Report.FindObject(QStringLiteral("Memo1"));
    const QPoint Inside(int(Memo->AbsLeft() + 40), int(Memo->AbsTop() + 10));
    XClick(W->mapToGlobal(Inside));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Form.SelectedObjects()->Count() == 1 && Form.SelectedObjects()->Items(0) == Memo; },
        5000))
        << "xdotool's click";
    QApplication::processEvents();
    const QImage Shot = Form.grab().toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("designer.png")));
    // The handle in the middle of the selection's right edge.
    const QPoint Handle = W->mapTo(&Form, QPoint(int(std::nearbyint(Memo->AbsLeft() + Memo->Width())),
                                                 int(std::nearbyint(Memo->AbsTop() + Memo->Height() / 2))));
    EXPECT_TRUE(IsBlack(Shot.pixel(Handle)));
    Form.SetModified(false);
}

// Runs only on a real display: a click on the grey around the sheet gives the scroll box the focus, and
// Page Down from X11 then scrolls nothing; the picture shows the sheet where it was.
TEST(DesignerSurfaceDisplay, PageDownOnTheScrollBoxScrollsNothing) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TvekReport Report;
    FillFixtureReport(Report);
    TvekDesignerForm Form(nullptr, &Report);
    ASSERT_TRUE(ShowDesigner(Form));
    Form.SetScale(2);
    QApplication::processEvents();
    TvekScrollBox* Box = Form.ScrollBox();
    ASSERT_GT(Box->verticalScrollBar()->maximum(), 0) << "the sheet must be taller than the view";
    const int Before = Box->verticalScrollBar()->value();
    // The grey left of the sheet, below the top ruler.
    const QPoint Grey = Box->Content()->mapToGlobal(QPoint(
        std::max(1, Form.Workspace()->MarginsPanel()->x() / 2), Box->verticalScrollBar()->value() + 40));
    XClick(Grey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Box->hasFocus(); }, 5000)) << "xdotool's click";
    vek_test::Xdo({QStringLiteral("key"), QStringLiteral("Page_Down"), QStringLiteral("Page_Down"),
                   QStringLiteral("End")});
    QTest::qWait(300);
    EXPECT_EQ(Box->verticalScrollBar()->value(), Before);
    EXPECT_TRUE(vek_test::SavePicture(Form.grab().toImage(), QStringLiteral("designer-pagedown.png")));
    Form.SetModified(false);
}

// A vertical band's caption strip, left of the band, carries its kind in bold and its name: dark text
// pixels on the strip's colour, more of them for a longer name, and none outside the band's height.
TEST(DesignSurface, AVerticalBandsCaptionStripShowsItsKindAndName) {
    struct TCase {
        const char* Name;
        double Scale, Left, Height;
    };
    for (const TCase& C : {TCase{"MasterData2", 1, 300, 400}, TCase{"M", 1, 300, 400},
                           TCase{"MasterData2", 2, 300, 400}, TCase{"MasterData2", 1, 200, 58}}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(C.Name).arg(C.Scale).toStdString());
        TSurfaceRig R;
        R.W->SetShowGrid(false);
        auto* Band = new TvekMasterData(R.Page);
        Band->SetName(QLatin1String(C.Name));
        Band->SetVertical(true);
        Band->SetBounds(C.Left, 0, 60, C.Height);
        R.Reload();
        R.W->SetScale(C.Scale);
        R.W->AdjustBands(true);
        const QImage Image = R.W->grab().toImage();
        vek_test::SavePicture(
            Image, QStringLiteral("surface-vertical-band-%1-%2.png").arg(C.Name).arg(C.Scale * C.Height));
        const double S = C.Scale, H = R.W->BandHeader();
        const int X0 = int(std::nearbyint((Band->Left() - H) * S)) + 2,
                  X1 = int(std::nearbyint(Band->Left() * S)) - 1;
        // The caption sits at the strip's top, where the page is first seen: none of it lower down.
        int Dark = 0, Strip = 0, Lowest = 0, Highest = -1;
        for (int Y = 2; Y < int(Band->Height() * S) - 1; ++Y)
            for (int X = X0; X < X1; ++X) {
                const QRgb P = Image.pixel(X, Y);
                if (IsBlack(P)) {
                    ++Dark;
                    Lowest = Y;
                    if (Highest < 0) Highest = Y;
                } else if (P == 0xFFEEBB00u)
                    ++Strip;
            }
        EXPECT_GT(Strip, 0) << "the strip is filled";
        EXPECT_GT(Dark, C.Name[1] == 0 ? 30 : 100) << "caption text";
        EXPECT_LT(Lowest, 180 * S) << "the caption's lowest pixel";
        EXPECT_GE(Highest, 3) << "the caption is not cut at the strip's top";
        EXPECT_GT(Lowest, (C.Name[1] == 0 ? 40 : 90) * S) << "the caption's lowest pixel";
    }
}
