// Views that must follow the report at once: the report tree's mark, a cross-tab edge being dragged,
// a text object sized after it was moved past its band's edge.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekReportTree.h"
#include "rtl/List.h"
#include "tests/support/ShownDesigner.h"
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A master-data band with two text objects, in a designer shown at 100 %.
struct TViewsRig : TShownDesigner {
    TViewsRig() : TShownDesigner(true) {
        AddBand(40, 80);
        AddMemo("Memo1", 40, 10);
        AddMemo("Memo2", 300, 10);
        Show();
        Form->Workspace()->GridAlign = false;
    }
    TDesignerWorkspace* W() const { return Form->Workspace(); }
    QPoint Pixel(double X, double Y) const { return QPoint(int(X * W()->Scale()), int(Y * W()->Scale())); }
    void ClickAt(double X, double Y) { QTest::mouseClick(W(), Qt::LeftButton, {}, Pixel(X, Y)); }
    // The report tree's highlighted rows.
    QStringList Marked() const {
        QStringList Names;
        for (QTreeWidgetItem* Item : Form->ReportTree()->Tree->selectedItems()) Names << Item->text(0);
        return Names;
    }
};

} // namespace

TEST(DesignerStaleViews, TheReportTreeMarksWhatAClickOnThePageSelects) {
    TViewsRig Rig;
    for (const char* Name : {"Memo1", "Memo2", "Memo1"}) {
        SCOPED_TRACE(Name);
        TvekComponent* M = Rig.Find(Name);
        Rig.ClickAt(M->AbsLeft() + 10, M->AbsTop() + 5);
        ASSERT_EQ(Rig.Form->SelectedObjects()->Items(0), static_cast<void*>(M));
        EXPECT_EQ(Rig.Marked(), QStringList{QLatin1String(Name)});
    }
    // After a move (the tree is rebuilt with the change) and with a second object added by Shift.
    TvekComponent* M2 = Rig.Find("Memo2");
    const QPoint From = Rig.Pixel(M2->AbsLeft() + 10, M2->AbsTop() + 5);
    QTest::mousePress(Rig.W(), Qt::LeftButton, {}, From);
    QTest::mouseMove(Rig.W(), From + QPoint(30, 0));
    QTest::mouseRelease(Rig.W(), Qt::LeftButton, {}, From + QPoint(30, 0));
    EXPECT_EQ(Rig.Marked(), QStringList{QStringLiteral("Memo2")});
    TvekComponent* M1 = Rig.Find("Memo1");
    Rig.ClickAt(M1->AbsLeft() + 10, M1->AbsTop() + 5);
    EXPECT_EQ(Rig.Marked(), QStringList{QStringLiteral("Memo1")});
    QTest::mouseClick(Rig.W(), Qt::LeftButton, Qt::ShiftModifier,
                      Rig.Pixel(M2->AbsLeft() + 10, M2->AbsTop() + 5));
    EXPECT_EQ(Rig.Form->SelectedObjects()->Count(), 2);
    EXPECT_EQ(Rig.Marked(), QStringList{QStringLiteral("Memo1")});
    // A click on no object selects the page.
    Rig.ClickAt(600, 300);
    EXPECT_EQ(Rig.Marked(), QStringList{QStringLiteral("Page1")});
}

// Sizing a text object by its right handle changes its width only, wherever the author moved it.
TEST(DesignerStaleViews, ATextObjectMovedPastItsBandsLeftEdgeKeepsItsPlaceWhenSized) {
    for (const double Left : {-20.0, 40.0}) {
        SCOPED_TRACE(Left);
        TViewsRig Rig;
        TvekComponent* M = Rig.Find("Memo1");
        M->SetLeft(Left);
        Rig.Form->SelectedObjects()->Clear();
        Rig.Form->SelectedObjects()->Add(M);
        Rig.W()->SelectionChanged();
        const QPoint Handle = Rig.Pixel(M->AbsLeft() + M->Width(), M->AbsTop() + M->Height() / 2);
        QTest::mouseMove(Rig.W(), Handle);
        QTest::mousePress(Rig.W(), Qt::LeftButton, {}, Handle);
        for (int Step = 1; Step <= 3; ++Step) QTest::mouseMove(Rig.W(), Handle + QPoint(10 * Step, 0));
        QTest::mouseRelease(Rig.W(), Qt::LeftButton, {}, Handle + QPoint(30, 0));
        EXPECT_DOUBLE_EQ(M->Left(), Left);
        EXPECT_NEAR(M->Width(), 100 + 30 / Rig.W()->Scale(), 1e-6);
    }
}
