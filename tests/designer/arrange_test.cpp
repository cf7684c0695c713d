// The designer's edit and arrange commands: alignment, spacing, sizing, z-order, select all, set to
// grid, the context menu's child band, and undo around typed script and a save.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnSample.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/Dialogs.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A page with two bands, three text objects in the first and one in the second, in a designer.
struct TArrangeRig {
    TvekReport Report;
    TvekReportPage* Page;
    TvekBand* Band1;
    TvekBand* Band2;
    TvekMemoView* M[4];
    std::unique_ptr<TvekDesignerForm> Form;
    TArrangeRig() {
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band1 = new TvekMasterData(Page);
        Band1->SetName(QStringLiteral("Band1"));
        Band1->SetBounds(0, 40, 700, 100);
        Band2 = new TvekPageFooter(Page);
        Band2->SetName(QStringLiteral("Band2"));
        Band2->SetBounds(0, 200, 700, 100);
        for (int I = 0; I < 4; ++I) {
            M[I] = new TvekMemoView(I < 3 ? Band1 : Band2);
            M[I]->SetName(QStringLiteral("M%1").arg(I));
            M[I]->SetBounds(10 + 100 * I, 5 + I, 40 + 10 * I, 20 + 2 * I);
        }
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->Tabs()->setCurrentIndex(2);
    }
    // The objects looked up again: undo rebuilds the report from its snapshot.
    TvekComponent* Find(const char* Name) const { return Report.FindObject(QLatin1String(Name)); }
    void Select(std::initializer_list<TvekComponent*> Objects) {
        Form->SelectedObjects()->Clear();
        for (TvekComponent* C : Objects) Form->SelectedObjects()->Add(C);
        // The tool bars follow the selection, as after a click on the surface.
        Form->UpdateControls();
    }
    void Run(const char* Name) { Form->Action(QLatin1String(Name))->trigger(); }
    int Snapshots() const { return Form->UndoBuffer()->UndoCount(); }
};

} // namespace

TEST(DesignerArrange, AlignAndSizeToTheFirstSelectedObject) {
    struct Case {
        const char* Command;
        double Left, Top, Width, Height; // of M1 afterwards; M0 is the reference
    };
    // M0: 10, 5, 40 x 20; M1: 110, 6, 50 x 22.
    const Case Cases[] = {
        {"AlignLeftsB", 10, 6, 50, 22},      {"AlignRightsB", 0, 6, 50, 22},
        {"AlignHorzCentersB", 5, 6, 50, 22}, {"AlignTopsB", 110, 5, 50, 22},
        {"AlignBottomsB", 110, 3, 50, 22},   {"AlignVertCentersB", 110, 4, 50, 22},
        {"SameWidthB", 110, 6, 40, 22},      {"SameHeightB", 110, 6, 50, 20},
    };
    for (const Case& C : Cases) {
        TArrangeRig Rig;
        Rig.Select({Rig.M[0], Rig.M[1]});
        const int Before = Rig.Snapshots();
        Rig.Run(C.Command);
        SCOPED_TRACE(C.Command);
        EXPECT_DOUBLE_EQ(Rig.M[1]->Left(), C.Left);
        EXPECT_DOUBLE_EQ(Rig.M[1]->Top(), C.Top);
        EXPECT_DOUBLE_EQ(Rig.M[1]->Width(), C.Width);
        EXPECT_DOUBLE_EQ(Rig.M[1]->Height(), C.Height);
        EXPECT_DOUBLE_EQ(Rig.M[0]->Left(), 10); // the reference stays
        EXPECT_EQ(Rig.Snapshots(), Before + 1);

        // One object is too few: nothing changes and nothing is recorded.
        Rig.Select({Rig.M[2]});
        Rig.Run(C.Command);
        EXPECT_DOUBLE_EQ(Rig.M[2]->Left(), 210);
        EXPECT_EQ(Rig.Snapshots(), Before + 1);
    }

    // A restricted object is skipped; the others still move.
    TArrangeRig Rig;
    Rig.M[1]->SetRestrictions(TvekRestrictions{rfDontMove});
    Rig.Select({Rig.M[0], Rig.M[1], Rig.M[2]});
    Rig.Run("AlignLeftsB");
    EXPECT_DOUBLE_EQ(Rig.M[1]->Left(), 110);
    EXPECT_DOUBLE_EQ(Rig.M[2]->Left(), 10);
    Rig.M[2]->SetRestrictions(TvekRestrictions{rfDontSize});
    Rig.Run("SameWidthB");
    EXPECT_DOUBLE_EQ(Rig.M[1]->Width(), 40); // may not move, but may be sized
    EXPECT_DOUBLE_EQ(Rig.M[2]->Width(), 60);
}

TEST(DesignerArrange, AlignTopsAcrossBandsGivesOneAbsoluteTopVertCentresDoNot) {
    TArrangeRig Rig;
    Rig.Select({Rig.M[0], Rig.M[3]});
    Rig.Run("AlignTopsB");
    EXPECT_DOUBLE_EQ(Rig.M[3]->AbsTop(), Rig.M[0]->AbsTop());
    // Lifted to M0's height, M3 now stands in M0's band, which the layout makes its parent.
    EXPECT_EQ(Rig.M[3]->Parent(), Rig.Band1);
    Rig.Run("AlignBottomsB");
    EXPECT_DOUBLE_EQ(Rig.M[3]->AbsTop() + Rig.M[3]->Height(), Rig.M[0]->AbsTop() + Rig.M[0]->Height());

    TArrangeRig Own;
    Own.Select({Own.M[0], Own.M[3]});
    Own.Run("AlignVertCentersB");
    // Own coordinates: M3 (height 26) centres on M0's own centre 15, in its own band.
    EXPECT_DOUBLE_EQ(Own.M[3]->Top(), 2);
    EXPECT_NE(Own.M[3]->AbsTop(), Own.M[0]->AbsTop());
}

TEST(DesignerArrange, EvenSpacingOrdersByPositionNotByText) {
    struct Case {
        double Lefts[3];
        double Middle;   // the left the middle one by position gets
        int MiddleIndex; // which object that is
    };
    const Case Cases[] = {
        {{0, 10, 100}, 50, 1},
        {{50, 9, 12000}, 9 + (12000 - 9) / 2.0, 0},
        // As text "12000" sorts before "9000"; by number 500 and 12000 are the ends and stay.
        {{9000, 12000, 500}, 500 + (12000 - 500) / 2.0, 0},
    };
    for (const Case& C : Cases) {
        for (const bool Horizontal : {true, false}) {
            TArrangeRig Rig;
            for (int I = 0; I < 3; ++I) {
                if (Horizontal)
                    Rig.M[I]->SetLeft(C.Lefts[I]);
                else
                    Rig.M[I]->SetTop(C.Lefts[I]);
            }
            Rig.Select({Rig.M[0], Rig.M[1], Rig.M[2]});
            Rig.Run(Horizontal ? "SpaceHorzB" : "SpaceVertB");
            // Moved below every band, an object goes to the page: measure from the band's top.
            const auto Pos = [&](int I) {
                return Horizontal ? Rig.M[I]->Left() : Rig.M[I]->AbsTop() - Rig.Band1->AbsTop();
            };
            for (int I = 0; I < 3; ++I)
                EXPECT_DOUBLE_EQ(Pos(I), I == C.MiddleIndex ? C.Middle : C.Lefts[I])
                    << C.Lefts[0] << " " << C.Lefts[1] << " " << C.Lefts[2] << " object " << I;
        }
    }
    // Two objects are too few to space.
    TArrangeRig Rig;
    Rig.Select({Rig.M[0], Rig.M[1]});
    Rig.Run("SpaceHorzB");
    EXPECT_DOUBLE_EQ(Rig.M[1]->Left(), 110);
}

TEST(DesignerArrange, ZOrderKeepsSelectionOrderAndTheSelection) {
    TArrangeRig Rig;
    // Send to back of M1 then M2: M2 ends first, then M1.
    Rig.Select({Rig.M[1], Rig.M[2]});
    Rig.Run("SendtoBackMI");
    EXPECT_EQ(Rig.Band1->Objects(), (TvekComponent::TObjectList{Rig.M[2], Rig.M[1], Rig.M[0]}));
    EXPECT_EQ(Rig.Form->SelectedObjects()->Count(), 2);
    EXPECT_EQ(Rig.Form->SelectedObjects()->Items(0), Rig.M[1]);
    // Bring to front of M2 then M0: they end last in that order.
    Rig.Select({Rig.M[2], Rig.M[0]});
    Rig.Run("BringtoFrontMI");
    EXPECT_EQ(Rig.Band1->Objects(), (TvekComponent::TObjectList{Rig.M[1], Rig.M[2], Rig.M[0]}));
    // A restricted object keeps its place; the command still ends in a modification, as the alignment
    // commands do when every object was skipped.
    Rig.M[1]->SetRestrictions(TvekRestrictions{rfDontMove});
    Rig.Select({Rig.M[1]});
    const int Before = Rig.Snapshots();
    Rig.Run("BringtoFrontMI");
    EXPECT_EQ(Rig.Band1->Objects().front(), Rig.M[1]);
    EXPECT_EQ(Rig.Snapshots(), Before + 1);
}

TEST(DesignerArrange, SelectAllTakesTheBandOfOneSelectedObjectElseThePage) {
    TArrangeRig Rig;
    Rig.Select({Rig.M[1]});
    Rig.Run("SelectAllMI");
    ASSERT_EQ(Rig.Form->SelectedObjects()->Count(), 3);
    for (int I = 0; I < 3; ++I) EXPECT_EQ(Rig.Form->SelectedObjects()->Items(I), Rig.M[I]);
    Rig.Select({Rig.Band2});
    Rig.Run("SelectAllMI");
    ASSERT_EQ(Rig.Form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(Rig.Form->SelectedObjects()->Items(0), Rig.M[3]);
    Rig.Select({Rig.M[0], Rig.M[3]});
    Rig.Run("SelectAllMI");
    ASSERT_EQ(Rig.Form->SelectedObjects()->Count(), 2);
    EXPECT_EQ(Rig.Form->SelectedObjects()->Items(0), Rig.Band1);
    EXPECT_EQ(Rig.Form->SelectedObjects()->Items(1), Rig.Band2);
}

TEST(DesignerArrange, SetToGridRoundsToTheStepAndAZeroStepChangesNothing) {
    TArrangeRig Rig;
    Rig.M[0]->SetBounds(14.5, 4, 2, 30);
    Rig.Select({Rig.M[0]});
    Rig.Form->Workspace()->GridX = Rig.Form->Workspace()->GridY = 9.6;
    Rig.Run("SetToGridB");
    EXPECT_DOUBLE_EQ(Rig.M[0]->Left(), 19.2);
    EXPECT_DOUBLE_EQ(Rig.M[0]->Top(), 0);
    EXPECT_DOUBLE_EQ(Rig.M[0]->Width(), 9.6); // rounds to 0, so one step
    EXPECT_DOUBLE_EQ(Rig.M[0]->Height(), 28.8);
    // The text object it touched gives new ones their look, as the other formatting commands do.
    Rig.M[1]->Font()->SetName(QStringLiteral("Courier New"));
    Rig.M[1]->SetHAlign(haRight);
    Rig.Select({Rig.M[1]});
    Rig.Run("SetToGridB");
    EXPECT_EQ(Rig.Form->SampleFormat()->Sample()->Font()->Name(), "Courier New");
    EXPECT_EQ(Rig.Form->SampleFormat()->Sample()->HAlign(), haRight);

    Rig.M[0]->SetBounds(14.5, 4, 2, 30);
    Rig.Form->Workspace()->GridX = 0;
    const int Before = Rig.Snapshots();
    Rig.Run("SetToGridB");
    EXPECT_DOUBLE_EQ(Rig.M[0]->Left(), 14.5);
    EXPECT_DOUBLE_EQ(Rig.M[0]->Width(), 2);
    EXPECT_EQ(Rig.Snapshots(), Before);
}

TEST(DesignerArrange, ContextMenuOfABandAddsAChildLinkedInBetween) {
    TArrangeRig Rig;
    auto* OldChild = new TvekChild(Rig.Page);
    OldChild->SetName(QStringLiteral("OldChild"));
    OldChild->SetBounds(0, 400, 700, 50);
    Rig.Band1->SetChild(OldChild);
    Rig.Form->ReloadObjects();
    Rig.Select({Rig.Band1});
    QMenu* Menu = Rig.Form->PagePopupPopup(0, 0, false);
    QStringList Texts;
    for (QAction* A : Menu->actions())
        if (!A->isSeparator()) Texts << A->text();
    EXPECT_EQ(Texts.mid(0, 2), (QStringList{"Edit...", "Add child band"}));
    EXPECT_TRUE(Texts.contains("Bring to Front"));
    EXPECT_FALSE(Texts.contains("Tab Order..."));
    QAction* Add = Menu->actions().at(1);
    const int Before = Rig.Snapshots();
    Add->trigger();
    TvekChild* New = Rig.Band1->Child();
    ASSERT_NE(New, nullptr);
    EXPECT_NE(New, OldChild);
    EXPECT_EQ(New->Child(), OldChild);
    EXPECT_GT(Rig.Snapshots(), Before);

    // A text object gets no child entry; the menu's delete runs the Delete command.
    Rig.Select({Rig.M[0]});
    Menu = Rig.Form->PagePopupPopup(0, 0, false);
    for (QAction* A : Menu->actions()) EXPECT_NE(A->text(), "Add child band");
    for (QAction* A : Menu->actions())
        if (A->text() == "Delete") A->trigger();
    EXPECT_EQ(Rig.Find("M0"), nullptr);
}

TEST(DesignerArrange, ContextMenuSwitchesOfATextTurnItsOptionOffAndOn) {
    TArrangeRig Rig;
    Rig.Select({Rig.M[0]});
    const auto Click = [&Rig](const char* Text) {
        QMenu* Menu = Rig.Form->PagePopupPopup(0, 0, false);
        for (QAction* A : Menu->actions())
            if (A->text() == QLatin1String(Text)) {
                A->trigger();
                return true;
            }
        return false;
    };
    // Each click switches the option from the state the menu shows, both ways.
    for (const bool Start : {true, false}) {
        Rig.M[0]->SetWordWrap(Start);
        Rig.M[0]->SetVisible(Start);
        ASSERT_TRUE(Click("Word Wrap"));
        EXPECT_EQ(Rig.M[0]->WordWrap(), !Start);
        ASSERT_TRUE(Click("Visible"));
        EXPECT_EQ(Rig.M[0]->Visible(), !Start);
        ASSERT_TRUE(Click("Word Wrap"));
        EXPECT_EQ(Rig.M[0]->WordWrap(), Start);
    }
}

TEST(DesignerArrange, UndoRecordsTypedScriptFirstAndUndoPastASaveAsksOnClose) {
    auto Service = std::make_unique<TRecordingDialogs>();
    TRecordingDialogs* Answers = Service.get();
    auto Saved = SetDialogService(std::move(Service));
    {
        TArrangeRig Rig;
        TvekDesignerForm& Form = *Rig.Form;
        EXPECT_FALSE(Form.Undo()); // nothing to undo
        EXPECT_FALSE(Form.Redo());
        EXPECT_EQ(Rig.Snapshots(), 1);

        // Script typed and never recorded is still there after undo and redo on a page (on the script
        // page Undo is the editor's own).
        Form.Tabs()->setCurrentIndex(0);
        const QString Old = Rig.Report.ScriptText()->Text();
        Form.CodeWindow()->setFocus();
        QTest::keyClicks(Form.CodeWindow(), "x:=1;");
        Form.Tabs()->setCurrentIndex(2);
        ASSERT_TRUE(Form.Undo());
        EXPECT_EQ(Rig.Report.ScriptText()->Text(), Old);
        ASSERT_TRUE(Form.Redo());
        EXPECT_TRUE(Rig.Report.ScriptText()->Text().startsWith("x:=1;"));

        // Undo past a save leaves the report modified, so closing asks.
        Form.Tabs()->setCurrentIndex(2);
        QTemporaryDir Dir;
        Rig.Report.SetFileName(Dir.filePath("saved.vk3"));
        ASSERT_TRUE(Form.SaveFile(false, false));
        EXPECT_FALSE(Form.Modified());
        ASSERT_TRUE(Form.Undo());
        EXPECT_TRUE(Form.Modified());
        bool CanClose = false;
        Form.FormCloseQuery(CanClose);
        EXPECT_EQ(Answers->Messages.size(), 1);
        EXPECT_TRUE(Form.Modified());
    }
    SetDialogService(std::move(Saved));
}

// The surface's context menu of a band on a real display; the picture is kept for a person to look at.
TEST(DesignerArrangeDisplay, TheContextMenuOfABandWithAddChildBand) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TArrangeRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    Rig.Select({Rig.Band1});
    Form.Workspace()->SelectionChanged();
    QMenu* Menu = Form.PagePopupPopup(60, 60);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QTest::qWait(200);
    bool HasChild = false;
    for (QAction* A : Menu->actions()) HasChild = HasChild || A->text() == "Add child band";
    EXPECT_TRUE(HasChild);
    const QImage Shot = Form.screen()->grabWindow(0).toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, "designer-band-menu.png"));
    EXPECT_TRUE(Menu->isVisible());
    Menu->close();
    Form.hide();
}

// A checked option of a text clicked off in the context menu with the mouse: the next menu shows it off.
TEST(DesignerArrangeDisplay, AnOptionClickedOffInTheContextMenuShowsOffInTheNextOne) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TArrangeRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    Rig.M[0]->SetWordWrap(true);
    Rig.Select({Rig.M[0]});
    Form.Workspace()->SelectionChanged();
    const auto WordWrapItem = [](QMenu* Menu) -> QAction* {
        for (QAction* A : Menu->actions())
            if (A->text() == "Word Wrap") return A;
        return nullptr;
    };
    QMenu* Menu = Form.PagePopupPopup(60, 60);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QAction* Item = WordWrapItem(Menu);
    ASSERT_NE(Item, nullptr);
    EXPECT_TRUE(Item->isChecked());
    QTest::qWait(200);
    QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(Item).center());
    QTest::qWait(200);
    EXPECT_FALSE(Rig.M[0]->WordWrap());
    Menu = Form.PagePopupPopup(60, 60);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Menu));
    QTest::qWait(200);
    Item = WordWrapItem(Menu);
    ASSERT_NE(Item, nullptr);
    EXPECT_FALSE(Item->isChecked());
    EXPECT_TRUE(vek_test::SavePicture(Form.screen()->grabWindow(0).toImage(), "designer-text-menu-off.png"));
    Menu->close();
    Form.hide();
}
