// The page tabs: reordering pages by dragging a tab, the tab menu, and tab switches that a settings
// component refuses.

#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "rtl/Dialogs.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A data page and three report pages in a shown designer window.
struct TTabsRig {
    TDialogServiceOverride Scope{std::make_unique<TRecordingDialogs>()};
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    explicit TTabsRig(int ReportPages = 3) {
        vekRegisterDesigner();
        new TvekDataPage(&Report);
        for (int I = 1; I <= ReportPages; ++I)
            (new TvekReportPage(&Report))->SetName("Page" + QString::number(I));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, false);
        Form->FormShow(Form.get());
        Form->resize(900, 600);
        Form->show();
    }
    QTabBar* Tabs() const { return Form->Tabs(); }
    void Send(QEvent::Type Type, QPoint Pos, Qt::MouseButton Button = Qt::LeftButton) {
        const Qt::MouseButtons Held =
            Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
        QMouseEvent E(Type, QPointF(Pos), QPointF(Tabs()->mapToGlobal(Pos)),
                      Type == QEvent::MouseMove ? Qt::NoButton : Button, Held, Qt::NoModifier);
        QApplication::sendEvent(Tabs(), &E);
    }
    // Presses on tab From, moves Distance pixels to the right, then to tab To and releases there.
    void Drag(int From, int To, int Distance) {
        const QPoint Start = Tabs()->tabRect(From).center();
        Send(QEvent::MouseButtonPress, Start);
        Send(QEvent::MouseMove, Start + QPoint(1, 0));
        Send(QEvent::MouseMove, Start + QPoint(Distance, 0));
        Send(QEvent::MouseButtonRelease, Tabs()->tabRect(To).center());
    }
    QStringList PageNames() const {
        QStringList L;
        for (int I = 1; I < Report.PagesCount(); ++I) L << Report.Pages(I)->Name();
        return L;
    }
    QStringList TabTexts() const {
        QStringList L;
        for (int I = 2; I < Tabs()->count(); ++I) L << Tabs()->tabText(I);
        return L;
    }
};

} // namespace

TEST(PageTabs, DraggingATabMovesItsPageOnlyPastTheThresholdAndBetweenMovableTabs) {
    // Tabs: 0 the script, 1 the data page, 2 to 4 the report pages Page1 to Page3.
    const struct {
        int From, To, Distance;
        QStringList Pages;
    } Cases[] = {
        {4, 2, 5, {"Page3", "Page1", "Page2"}},  // page 3 onto page 1 becomes page 1
        {2, 4, -4, {"Page2", "Page3", "Page1"}}, // and back the other way
        // Each move is measured against the value the move before left (1 here), not the press:
        // the second move starts the drag however short.
        {4, 2, 3, {"Page3", "Page1", "Page2"}},
        {4, 1, 5, {"Page1", "Page2", "Page3"}}, // the data page's tab takes no drop
        {4, 0, 5, {"Page1", "Page2", "Page3"}}, // nor does the script tab
        {1, 3, 5, {"Page1", "Page2", "Page3"}}, // and the data page's tab does not move
        {3, 3, 5, {"Page1", "Page2", "Page3"}}, // a tab dropped on itself changes nothing
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(QString("%1 -> %2 by %3").arg(C.From).arg(C.To).arg(C.Distance).toStdString());
        TTabsRig Rig;
        Rig.Form->SetModified(false);
        const int Snapshots = Rig.Form->UndoBuffer()->UndoCount();
        Rig.Drag(C.From, C.To, C.Distance);
        EXPECT_EQ(Rig.PageNames(), C.Pages);
        EXPECT_EQ(Rig.TabTexts(), C.Pages);
        const bool Moved = C.Pages != QStringList({"Page1", "Page2", "Page3"});
        EXPECT_EQ(Rig.Form->UndoBuffer()->UndoCount(), Snapshots + (Moved ? 1 : 0));
        EXPECT_EQ(Rig.Form->Modified(), Moved);
        EXPECT_EQ(Rig.Form->DragTabItem(), -1);
        // The tab of the shown page is the current one.
        EXPECT_EQ(Rig.Tabs()->currentIndex(), Rig.Form->GetPageIndex() + 1);
    }
    // One move of 3 pixels from the press is no drag: released over another tab, nothing moves.
    TTabsRig Rig;
    const QPoint Start = Rig.Tabs()->tabRect(4).center();
    Rig.Send(QEvent::MouseButtonPress, Start);
    Rig.Send(QEvent::MouseMove, Start + QPoint(3, 0));
    EXPECT_EQ(Rig.Form->DragTabItem(), -1);
    Rig.Send(QEvent::MouseButtonRelease, Rig.Tabs()->tabRect(2).center());
    EXPECT_EQ(Rig.PageNames(), QStringList({"Page1", "Page2", "Page3"}));
}

TEST(PageTabs, AMovedTabKeepsItsPageIndexUntilTheTabsAreRebuiltAndUndoRestoresTheOrder) {
    TTabsRig Rig;
    Rig.Drag(4, 2, 6);
    ASSERT_EQ(Rig.PageNames(), QStringList({"Page3", "Page1", "Page2"}));
    EXPECT_EQ(Rig.Tabs()->tabData(2).toInt(), 3);
    // Still movable after the move: its index is still above 0.
    EXPECT_TRUE(Rig.Form->TabDragOver(2, 3));
    Rig.Form->ReloadPages(1);
    EXPECT_EQ(Rig.Tabs()->tabData(2).toInt(), 1);
    ASSERT_TRUE(Rig.Form->Undo());
    EXPECT_EQ(Rig.PageNames(), QStringList({"Page1", "Page2", "Page3"}));
}

TEST(PageTabs, ARightClickOnATabPopsTheTabMenuUp) {
    TTabsRig Rig;
    const QPoint P = Rig.Tabs()->tabRect(3).center();
    Rig.Send(QEvent::MouseButtonPress, P, Qt::RightButton);
    Rig.Send(QEvent::MouseButtonRelease, P, Qt::RightButton);
    ASSERT_TRUE(Rig.Form->TabPopup()->isVisible());
    QStringList Entries;
    for (QAction* A : Rig.Form->TabPopup()->actions())
        if (!A->isSeparator()) Entries << A->objectName();
    EXPECT_TRUE(Entries.contains("NewPageMI1"));
    EXPECT_TRUE(Entries.contains("DeletePageMI1"));
    Rig.Form->TabPopup()->hide();
    // A press that does not become a drag leaves the pages alone.
    EXPECT_EQ(Rig.PageNames(), QStringList({"Page1", "Page2", "Page3"}));
}

TEST(PageTabs, ARefusedTabSwitchGoesToTheNextTabOrStaysPut) {
    const struct {
        TvekDesignerRestrictions Refused;
        int ReportPages;
        int Start; // the page shown first
        int Clicked;
        int Shown; // the tab shown afterwards
    } Cases[] = {
        {{}, 3, 0, 0, 0},
        {{drDontEditReportScript}, 3, 2, 0, 1},
        {{drDontEditInternalDatasets}, 3, 2, 1, 2},
        {{drDontEditInternalDatasets}, 3, 3, 1, 2},
        {{drDontEditReportScript, drDontEditInternalDatasets}, 3, 3, 0, 2},
        // Tab 2 is not there: the data page stays, with no endless redirect.
        {{drDontEditReportScript, drDontEditInternalDatasets}, 0, 0, 0, 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Clicked);
        TTabsRig Rig(C.ReportPages);
        Rig.Form->ReloadPages(C.Start);
        ASSERT_EQ(Rig.Tabs()->currentIndex(), C.Start + 1);
        TvekDesigner Comp(nullptr);
        Comp.Restrictions = C.Refused;
        Rig.Tabs()->setCurrentIndex(C.Clicked);
        EXPECT_EQ(Rig.Tabs()->currentIndex(), C.Shown);
        EXPECT_EQ(Rig.Form->GetPageIndex() + 1, C.Shown);
    }
}

TEST(PageTabsDisplay, AMovedTabAndTheTabMenuOnAShownDesigner) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TTabsRig Rig;
    Rig.Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Rig.Form.get()));
    Rig.Drag(4, 2, 8);
    ASSERT_EQ(Rig.TabTexts(), QStringList({"Page3", "Page1", "Page2"}));
    const QPoint P = Rig.Tabs()->tabRect(2).center();
    Rig.Send(QEvent::MouseButtonPress, P, Qt::RightButton);
    Rig.Send(QEvent::MouseButtonRelease, P, Qt::RightButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Rig.Form->TabPopup()));
    QTest::qWait(200);
    const QImage Shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("designer-tabs.png")));
    Rig.Form->TabPopup()->hide();
}

// With the real pointer: a press on a tab that wobbles two pixels starts a drag, which dropped back on
// its own tab moves nothing; the next click on another tab shows that tab's page.
TEST(PageTabsDisplay, AWobblingClickOnATabMovesNothingAndTheNextClickSwitches) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    using vek_test::Xdo;
    TTabsRig Rig;
    Rig.Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Rig.Form.get()));
    QTest::qWait(300);
    const auto Global = [&Rig](int Tab) {
        return Rig.Tabs()->mapToGlobal(Rig.Tabs()->tabRect(Tab).center());
    };
    const auto Num = [](int V) { return QString::number(V); };
    const QPoint Page2 = Global(3);
    Xdo({"mousemove", Num(Page2.x()), Num(Page2.y())});
    QTest::qWait(100);
    Xdo({"mousedown", "1"});
    QTest::qWait(100);
    for (int I = 0; I < 2; ++I) {
        Xdo({"mousemove_relative", "--", "1", "0"});
        QTest::qWait(100);
    }
    EXPECT_EQ(Rig.Form->DragTabItem(), 3); // the second move already carries the tab
    Xdo({"mouseup", "1"});
    QTest::qWait(300);
    EXPECT_EQ(Rig.PageNames(), QStringList({"Page1", "Page2", "Page3"}));
    EXPECT_EQ(Rig.Form->DragTabItem(), -1);
    EXPECT_EQ(Rig.Form->Page(), Rig.Report.Pages(2));
    const QPoint Page3 = Global(4);
    Xdo({"mousemove", Num(Page3.x()), Num(Page3.y())});
    QTest::qWait(100);
    Xdo({"click", "1"});
    QTest::qWait(300);
    EXPECT_EQ(Rig.Form->Page(), Rig.Report.Pages(3));
    EXPECT_EQ(Rig.Tabs()->currentIndex(), 4);
    const QImage Shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("designer-tabs-wobble.png")));
}
