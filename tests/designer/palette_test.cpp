// The designer's object palette, the insertion of the objects it arms, and the window's state sync:
// the tool-bar states and boxes that follow the selection, and what follows a change in one view.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekInsp.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A report with a data page, a report page holding a master data band, and a dialog page, opened in
// a designer (not shown) on the report page.
struct TPaletteRig {
    // Declared ahead of Form on purpose: members are destroyed in reverse order, so the designer
    // that was handed this report's address goes before the report does.
    TvekReport Report;
    TvekReportPage* Page;
    TvekMasterData* Band;
    std::unique_ptr<TvekDesignerForm> Form;
    // The order in which the pages are made fixes the tab numbers the tests use: the script tab is
    // 0, Data is 1, Page1 is 2 and Dialog1 is 3. A page added between them would shift those
    // numbers.
    TPaletteRig() {
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        // The band covers 0 to 700 across and 40 to 140 down, which is why the tests click at Y =
        // 60 when they want an object dropped into it.
        Band->SetBounds(0, 40, 700, 100);
        (new TvekDialogPage(&Report))->SetName(QStringLiteral("Dialog1"));
        // The form is built only once the pages exist, and FormShow is called by hand because the
        // window itself is never shown.
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
    }
    TvekDesignerForm* operator->() { return Form.get(); }
    // Clicks the armed insertion tool at (X, Y) units of the page.
    void ClickAt(double X, double Y) {
        // The tests speak in page units while the surface takes mouse positions in scaled pixels,
        // so both coordinates are multiplied by the scale. Move, press and release share one
        // point, which makes this a click and not a drag.
        TDesignerWorkspace* W = Form->Workspace();
        const double S = W->Scale();
        W->MouseMove({}, X * S, Y * S);
        W->MouseDown(mbLeft, {}, X * S, Y * S);
        W->MouseUp(mbLeft, {}, X * S, Y * S);
    }
};

// Finds the first registry entry with this class and exactly these flags. One class may be
// registered several times, told apart by the flags alone: TvekShapeView with 2 is another entry
// than TvekShapeView with 0. Gives -1 when there is no match, so callers assert the index before
// relying on it.
int RegistryIndex(TClass Class, quint16 Flags = 0) {
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        if (Item->ClassRef == Class && Item->Flags == Flags) return I;
    }
    return -1;
}

int CategoryIndex(const QString& Name) {
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        // The null class is what marks a category's own entry. Objects belonging to the category
        // carry the same CategoryName, so comparing the name alone could return one of them
        // instead.
        if (Item->ClassRef == nullptr && Item->CategoryName == Name) return I;
    }
    return -1;
}

// The cast is unchecked and so is the index: a test that is not sure of the selection asserts its
// count first, or puts the result through dynamic_cast.
TvekComponent* Selected(TvekDesignerForm& Form, int Index = 0) {
    return static_cast<TvekComponent*>(Form.SelectedObjects()->Items(Index));
}

// The action is dereferenced without a check, so Name has to be one the form knows.
bool Pressed(TvekDesignerForm& Form, const char* Name) {
    return Form.Action(QLatin1String(Name))->isChecked();
}

} // namespace

// Works out for each registry entry whether a button is due and compares that with what the form
// built, so the test holds for whatever set of objects is registered.
TEST(DesignerPalette, ButtonsForCategoriesAndLooseObjectsWithTheirHints) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    ASSERT_GT(vekObjects()->Count(), 0);
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        // Two kinds of entry earn a button: an object outside any category, and a category that at
        // least one object names. An object inside a category earns none, as it is reached through
        // the category's popup.
        const bool Loose = Item->ClassRef != nullptr && Item->CategoryName.isEmpty();
        bool Category = false;
        // The test on ClassRef in the loop condition keeps the scan from running for object
        // entries, so Category stays false for them.
        for (int J = 0; J < vekObjects()->Count() && Item->ClassRef == nullptr; ++J)
            Category = Category || (vekObjects()->GetObjectItem(J)->ClassRef != nullptr &&
                                    vekObjects()->GetObjectItem(J)->CategoryName == Item->CategoryName);
        QAction* Button = Form.PaletteButton(I);
        EXPECT_EQ(Button != nullptr, Loose || Category) << I;
        if (Button == nullptr) continue;
        // The Tag is the registry index. The entries of a category's popup carry it too, and it is
        // how a test finds the one it wants.
        EXPECT_EQ(Button->property("Tag").toInt(), I);
        EXPECT_EQ(Button->toolTip(), TvekDesignerForm::ObjectHint(I));
    }
    // A hint is the resource text of the entry's key, else the object's own description.
    const int Draw = CategoryIndex(QStringLiteral("Draw"));
    ASSERT_GE(Draw, 0);
    EXPECT_EQ(Form.PaletteButton(Draw)->toolTip(), vekResources().Get(QStringLiteral("obCatDraw")));
    const int Text = RegistryIndex(TvekMemoView::StaticClass());
    ASSERT_GE(Text, 0);
    // A memo without a parent, made only to ask for its description; it belongs to no report and
    // goes away with the test.
    TvekMemoView Trial(nullptr);
    EXPECT_EQ(Form.PaletteButton(Text)->toolTip(), Trial.GetDescription());
    EXPECT_FALSE(Form.PaletteButton(Text)->toolTip().isEmpty());

    // A category no registered object carries gets no button.
    vekObjects()->RegisterCategory(QStringLiteral("Nothing here"), nullptr, QString(), 10);
    // A new entry goes to the end of the registry, so the last index is the one just registered,
    // and the indices found earlier stay valid.
    const int Empty = vekObjects()->Count() - 1;
    // The buttons were made before this entry was registered, so the toolbar has to be built again
    // before its absence means anything.
    Form.CreateObjectsToolbar();
    EXPECT_EQ(Form.PaletteButton(Empty), nullptr);
    EXPECT_NE(Form.PaletteButton(Draw), nullptr);
    // The registry is shared by the tests and outlives this one. The temporary entry is deleted,
    // and the toolbar is then rebuilt so that it no longer reflects it.
    delete vekObjects()->GetObjectItem(Empty);
    Form.CreateObjectsToolbar();
}

TEST(DesignerPalette, EachPageKindShowsTheButtonsThatFitIt) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // Only for indices that have a button, since the pointer is not checked: a loose object or a
    // category in use.
    const auto Visible = [&Form](int Index) { return Form.PaletteButton(Index)->isVisible(); };
    const int Text = RegistryIndex(TvekMemoView::StaticClass());
    const int Picture = RegistryIndex(TvekPictureView::StaticClass());
    const int Draw = CategoryIndex(QStringLiteral("Draw"));
    QAction* BandTool = Form.Action("ObjectBandB");
    QAction* Select = Form.Action("ObjectSelectB");
    struct Case {
        int Tab;
        bool Text, Picture, Draw, Band;
    };
    // Tabs: script, data page, report page, dialog page. Text objects and the line of the Draw
    // category may stand on a data page, so they and the category show there; a picture does not.
    const Case Cases[] = {{0, false, false, false, false},
                          {1, true, false, true, false},
                          {2, true, true, true, true},
                          {3, false, false, false, false}};
    for (const Case& C : Cases) {
        // Switches pages through the tab bar, as a user would. The designer opens on tab 2, so
        // even the first case, tab 0, is a real change of tab.
        Form.Tabs()->setCurrentIndex(C.Tab);
        EXPECT_EQ(Visible(Text), C.Text) << C.Tab;
        EXPECT_EQ(Visible(Picture), C.Picture) << C.Tab;
        EXPECT_EQ(Visible(Draw), C.Draw) << C.Tab;
        EXPECT_EQ(BandTool->isVisible(), C.Band) << C.Tab;
        EXPECT_TRUE(Select->isVisible());
        EXPECT_TRUE(Select->isChecked()); // a page switch ends any insertion
        // A wider check than the table: whichever buttons are visible must fit the page kind. It
        // works in one direction only and does not demand that each fitting button be shown.
        for (int I = 0; I < vekObjects()->Count(); ++I) {
            QAction* B = Form.PaletteButton(I);
            if (B == nullptr || !B->isVisible()) continue;
            const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
            // An object entry carries its own set of page kinds; for a category entry the form is
            // asked instead.
            const TvekObjectCategories Cats =
                Item->ClassRef != nullptr ? Item->Category : Form.GetCategory(I);
            const TvekObjectCategory Wanted = C.Tab == 1 ? ctData : C.Tab == 2 ? ctReport : ctDialog;
            EXPECT_TRUE(Cats.Contains(Wanted)) << C.Tab << " " << I;
        }
    }
    // A dot-matrix page shows the band tool and only dot-matrix objects.
    TvekReport Dmp;
    // The dot-matrix flag is set before the designer is built. No page is added here, so the cast
    // below also checks that the designer comes up with a dot-matrix page of its own.
    Dmp.SetDotMatrixReport(true);
    TvekDesignerForm DmpForm(nullptr, &Dmp);
    DmpForm.FormShow(&DmpForm);
    ASSERT_NE(dynamic_cast<TvekDMPPage*>(DmpForm.Page()), nullptr);
    EXPECT_TRUE(DmpForm.Action("ObjectBandB")->isVisible());
    // The registry index found for the first form serves this one as well, because both forms draw
    // on the same registry.
    EXPECT_FALSE(DmpForm.PaletteButton(Text)->isVisible());
    const int DmpText = RegistryIndex(TvekDMPMemoView::StaticClass());
    ASSERT_GE(DmpText, 0);
    EXPECT_TRUE(DmpForm.PaletteButton(DmpText)->isVisible());
}

TEST(DesignerPalette, AnObjectButtonArmsTheSurfaceWithItsSizeAndACategoryListsItsObjects) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TDesignerWorkspace* W = Form.Workspace();
    const int Text = RegistryIndex(TvekMemoView::StaticClass());
    // A text object's new instance has no size: it takes the default size of the units (centimetres).
    Form.PaletteButton(Text)->trigger();
    EXPECT_EQ(W->Insertion().ComponentClass, TvekMemoView::StaticClass());
    // At 37.7953 units to the centimetre, the default of 2.5 by 0.5 cm comes to about 94.49 by
    // 18.90 units.
    EXPECT_NEAR(W->Insertion().Width, 2.5 * 37.7953, 1e-9);
    EXPECT_NEAR(W->Insertion().Height, 0.5 * 37.7953, 1e-9);
    EXPECT_TRUE(Form.PaletteButton(Text)->isChecked());
    EXPECT_FALSE(Pressed(Form, "ObjectSelectB"));
    EXPECT_EQ(Rig.Page->Objects().size(), 1u); // the trial instance is gone
    Form.SetUnits(duChars);
    // The tool is armed again after the change of units, so that the size read below is that of an
    // arming done in characters. The units go back to centimetres afterwards.
    Form.ObjectsButtonClick(Text, Form.PaletteButton(Text));
    EXPECT_DOUBLE_EQ(W->Insertion().Width, 96);
    EXPECT_DOUBLE_EQ(W->Insertion().Height, 17);
    Form.SetUnits(duCM);

    // The select tool cancels the insertion.
    Form.Action("ObjectSelectB")->trigger();
    EXPECT_EQ(W->Insertion().ComponentClass, nullptr);
    EXPECT_TRUE(Pressed(Form, "ObjectSelectB"));

    // A category pops up its objects in registry order; choosing one arms it with its flags.
    const int Draw = CategoryIndex(QStringLiteral("Draw"));
    Form.PaletteButton(Draw)->trigger();
    QStringList Expected;
    QList<int> Tags;
    // The expected list is gathered by walking the registry upwards, which is what makes the
    // comparison below a check of order as well as of content.
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        if (Item->ClassRef != nullptr && Item->CategoryName == u"Draw") {
            Expected << TvekDesignerForm::ObjectHint(I);
            Tags << I;
        }
    }
    QStringList Shown;
    QList<int> ShownTags;
    for (QAction* A : Form.ObjectsPopup()->actions()) {
        Shown << A->text();
        ShownTags << A->property("Tag").toInt();
    }
    EXPECT_EQ(Shown, Expected);
    EXPECT_EQ(ShownTags, Tags);
    // Opening a category arms nothing by itself; the insertion begins only when one of its entries
    // is chosen.
    EXPECT_EQ(W->Insertion().ComponentClass, nullptr);
    // Hiding the popup leaves its actions in place, and the loop below triggers one of them.
    Form.ObjectsPopup()->hide();
    const int Ellipse = RegistryIndex(TvekShapeView::StaticClass(), 2);
    ASSERT_GE(Ellipse, 0);
    for (QAction* A : Form.ObjectsPopup()->actions())
        if (A->property("Tag").toInt() == Ellipse) A->trigger();
    EXPECT_EQ(W->Insertion().ComponentClass, TvekShapeView::StaticClass());
    EXPECT_EQ(W->Insertion().Flags, 2);

    // On the script page nothing is armed.
    Form.SetPage(nullptr);
    // The ellipse was still armed a moment ago, so an empty insertion here shows both that the old
    // tool was dropped and that this click armed no new one, although the index is a valid one.
    Form.ObjectsButtonClick(Text, nullptr);
    EXPECT_EQ(W->Insertion().ComponentClass, nullptr);
}

TEST(DesignerPalette, InsertedObjectsAreNamedSelectedAndRecordedOnceEach) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TDesignerWorkspace* W = Form.Workspace();
    const int Text = RegistryIndex(TvekMemoView::StaticClass());
    // Counts are compared with this starting value, so the test does not depend on how many
    // snapshots the designer takes when it opens.
    const int Start = Form.UndoBuffer()->UndoCount();
    std::vector<TvekComponent*> Made;
    // Both points lie inside the band, 180 units apart. The button is triggered again in each
    // round because the tool lets go after one click.
    for (double X : {20.0, 200.0}) {
        Form.PaletteButton(Text)->trigger();
        Rig.ClickAt(X, 60);
        // Has to be an assert: Selected reads item 0 without looking whether there is one.
        ASSERT_EQ(Form.SelectedObjects()->Count(), 1);
        Made.push_back(Selected(Form));
        // One object per armed click: the surface is back in selection.
        EXPECT_EQ(W->Insertion().ComponentClass, nullptr);
        EXPECT_TRUE(Pressed(Form, "ObjectSelectB"));
    }
    ASSERT_EQ(Made.size(), 2u);
    for (TvekComponent* C : Made) {
        ASSERT_NE(dynamic_cast<TvekMemoView*>(C), nullptr);
        EXPECT_FALSE(C->Name().isEmpty());
        // Laid into the band it was dropped on.
        EXPECT_EQ(C->Parent(), Rig.Band);
        EXPECT_TRUE(Form.Objects()->IndexOf(C) >= 0);
    }
    EXPECT_NE(Made[0]->Name(), Made[1]->Name());
    EXPECT_EQ(Rig.Report.FindObject(Made[0]->Name()), Made[0]);
    // Two insertions, two snapshots: arming the tool and the selection change after the click must
    // not add any of their own.
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Start + 2);
    EXPECT_TRUE(Form.Modified());

    // A line keeps the tool armed for the next line.
    const int Line = RegistryIndex(TvekLineView::StaticClass());
    ASSERT_GE(Line, 0);
    Form.ObjectsButtonClick(Line, nullptr);
    // Armed with no size, so the line's extent comes from the drag below, from 20 to 120 across at
    // a constant height. These mouse positions go to the surface as they are, without ClickAt's
    // scaling.
    W->SetInsertion(TvekLineView::StaticClass(), 0, 0, 0);
    W->MouseMove({}, 20, 70);
    W->MouseDown(mbLeft, {}, 20, 70);
    W->MouseMove({}, 120, 70);
    W->MouseUp(mbLeft, {}, 120, 70);
    EXPECT_NE(dynamic_cast<TvekLineView*>(Selected(Form)), nullptr);
    EXPECT_EQ(W->Insertion().ComponentClass, TvekLineView::StaticClass());
    // The line tool does not let go by itself, so it is disarmed by hand before the next part
    // begins.
    W->SetInsertion(nullptr, 0, 0, 0);

    // Refused by the settings component, or ending above the page: nothing is made.
    const size_t Before = Rig.Report.AllObjects().size();
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    {
        // The settings component is never handed to the form: it takes effect merely by existing.
        // The braces limit its life to this one attempt.
        TvekDesigner Comp(nullptr);
        Comp.Restrictions = TvekDesignerRestrictions{drDontInsertObject};
        Form.PaletteButton(Text)->trigger();
        Rig.ClickAt(300, 60);
        EXPECT_TRUE(Pressed(Form, "ObjectSelectB"));
    }
    EXPECT_EQ(Rig.Report.AllObjects().size(), Before);
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots);
}

TEST(DesignerPalette, TheBandToolPopsUpTheBandMenuWhoseTagsInsertBands) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.Action("ObjectBandB")->trigger();
    EXPECT_TRUE(Form.BandsPopup()->isVisible());
    Form.BandsPopup()->hide();
    // 14 (also the add-child-band command's) makes a child band, 104 a vertical header.
    Form.Action("ChildMI")->trigger();
    EXPECT_NE(dynamic_cast<TvekChild*>(Selected(Form)), nullptr);
    Form.Action("HeaderMI1")->trigger();
    // An inserted band becomes the selection, which is how the test gets hold of it without
    // knowing its name.
    auto* Header = dynamic_cast<TvekHeader*>(Selected(Form));
    ASSERT_NE(Header, nullptr);
    EXPECT_TRUE(Header->Vertical());
    EXPECT_TRUE(Pressed(Form, "ObjectSelectB"));
    // An armed object tool is let go of and the selection tool pressed again, from the band menu
    // as from the add-child-band command.
    for (const char* Insert : {"MasterDataMI", "ChildMI"}) {
        const int Text = RegistryIndex(TvekMemoView::StaticClass());
        ASSERT_GE(Text, 0);
        Form.PaletteButton(Text)->trigger();
        // These two asserts establish the starting state in each round. Without them the checks
        // after the insertion would also pass if the tool had never been armed.
        ASSERT_EQ(Form.Workspace()->Insertion().ComponentClass, TvekMemoView::StaticClass());
        ASSERT_FALSE(Pressed(Form, "ObjectSelectB"));
        Form.Action(Insert)->trigger();
        EXPECT_TRUE(Pressed(Form, "ObjectSelectB")) << Insert;
        EXPECT_FALSE(Form.PaletteButton(Text)->isChecked()) << Insert;
        EXPECT_EQ(Form.Workspace()->Insertion().ComponentClass, nullptr) << Insert;
    }
    // The preview designer inserts no bands.
    TvekReport Report;
    new TvekReportPage(&Report);
    // The third argument makes this a preview designer. It has a report page, so the band tool is
    // disabled because of the mode and not for want of a page.
    TvekDesignerForm Preview(nullptr, &Report, true);
    Preview.FormShow(&Preview);
    EXPECT_FALSE(Preview.Action("ObjectBandB")->isEnabled());
}

TEST(DesignerState, TheBoxesAndButtonsFollowTheSelectionWithoutRunningTheirHandlers) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    auto* Memo = new TvekMemoView(Rig.Band);
    Memo->SetName(QStringLiteral("Memo1"));
    Memo->SetBounds(10, 0, 100, 20);
    Memo->Font()->SetName(QStringLiteral("Courier New"));
    // The fraction is deliberate: the size box is expected to read 12, a whole number, for a font
    // of 12.4.
    Memo->Font()->SetSize(12.4f);
    Memo->Font()->SetStyle(TFontStyles{fsBold});
    Memo->SetHAlign(haCenter);
    Memo->SetVAlign(vaBottom);
    Memo->Frame()->SetTyp(TvekFrameTypes{ftTop, ftLeft});
    Memo->Frame()->SetWidth(1.5);
    auto* Shape = new TvekShapeView(Rig.Band);
    Shape->SetName(QStringLiteral("Shape1"));
    Shape->SetBounds(200, 0, 50, 50);
    // Both objects were created directly in the report after the designer had opened, so the pages
    // are reloaded before the objects are selected.
    Form.ReloadPages(1);

    // Counts the signals of the boxes that a handler could hang on. If the sync filled a box
    // without silencing it, this would rise, and merely selecting an object could write values
    // back into it.
    int Handled = 0;
    auto* FontName = Form.findChild<QComboBox*>(QStringLiteral("FontNameCB"));
    auto* FontSize = Form.findChild<QComboBox*>(QStringLiteral("FontSizeCB"));
    auto* FrameWidth = Form.findChild<QComboBox*>(QStringLiteral("FrameWidthCB"));
    for (QComboBox* Box : {FontName, FontSize, FrameWidth}) {
        QObject::connect(Box, &QComboBox::currentIndexChanged, [&Handled] { ++Handled; });
        QObject::connect(Box, &QComboBox::currentTextChanged, [&Handled] { ++Handled; });
    }
    int Toggled = 0;
    // Qt emits triggered when an action is activated but not when setChecked is called, so a sync
    // that only sets the pressed state leaves this counter at zero.
    QObject::connect(Form.Action("BoldB"), &QAction::triggered, [&Toggled] { ++Toggled; });

    // Editing the selection list is not enough: SelectionChanged is what makes the boxes and
    // buttons catch up, so it must follow once the list is complete.
    const auto Select = [&Form](std::initializer_list<TvekComponent*> List) {
        Form.SelectedObjects()->Clear();
        for (TvekComponent* C : List) Form.SelectedObjects()->Add(C);
        Form.Workspace()->SelectionChanged();
    };
    Select({Memo});
    EXPECT_EQ(Handled, 0);
    EXPECT_EQ(Toggled, 0);
    // The flag that marks a sync in progress must be down again when the sync ends.
    EXPECT_FALSE(Form.UpdatingControls());
    // The box lists the fonts installed; a name it lacks shows nothing.
    EXPECT_EQ(FontName->currentIndex(), FontName->findText("Courier New"));
    EXPECT_EQ(FontSize->currentText(), "12");
    EXPECT_EQ(FrameWidth->count(), 13);
    EXPECT_EQ(FrameWidth->itemText(0), "0.1");
    EXPECT_EQ(FrameWidth->currentText(), "1.5");
    // The buttons show the text object's font, alignment and frame lines.
    for (const char* Name : {"BoldB", "TextAlignCenterB", "TextAlignBottomB", "FrameTopB", "FrameLeftB"}) {
        EXPECT_TRUE(Form.Action(QLatin1String(Name))->isEnabled()) << Name;
        EXPECT_TRUE(Pressed(Form, Name)) << Name;
    }
    for (const char* Name : {"ItalicB", "TextAlignLeftB", "FrameBottomB"})
        EXPECT_FALSE(Pressed(Form, Name)) << Name;

    // Several objects: empty boxes and released buttons.
    Select({Memo, Shape});
    EXPECT_TRUE(FontSize->currentText().isEmpty());
    EXPECT_TRUE(FrameWidth->currentText().isEmpty());
    for (const char* Name : {"BoldB", "TextAlignCenterB", "FrameTopB"})
        EXPECT_FALSE(Pressed(Form, Name)) << Name;
    EXPECT_EQ(Handled, 0);
    EXPECT_EQ(Toggled, 0);

    // A shape has no frame lines: their buttons are disabled, and a disabled button never looks pressed.
    Select({Memo});
    // The memo is selected just before so that its buttons are pressed; the shape then has to
    // release them as well as disable them.
    Select({Shape});
    for (const char* Name : {"FrameTopB", "FrameLeftB", "TextAlignCenterB"}) {
        EXPECT_FALSE(Form.Action(QLatin1String(Name))->isEnabled()) << Name;
        EXPECT_FALSE(Pressed(Form, Name)) << Name;
    }
    EXPECT_EQ(Toggled, 0);
    // Save follows the modified flag.
    EXPECT_FALSE(Form.Action("SaveB")->isEnabled());
    // The button and the menu item show the same state differently: SaveB is greyed out while
    // there is nothing to save, SaveMI is hidden.
    EXPECT_FALSE(Form.Action("SaveMI")->isVisible());
    Form.SetModified(true);
    EXPECT_TRUE(Form.Action("SaveB")->isEnabled());
    EXPECT_TRUE(Form.Action("SaveMI")->isVisible());
}

TEST(DesignerState, APageRenamedInTheInspectorGetsItsNewTabCaption) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // A freshly opened designer has the page itself selected, so the inspector's change below
    // concerns the page.
    ASSERT_EQ(Selected(Form), Rig.Page);
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    Rig.Page->SetName(QStringLiteral("Invoice"));
    // Setting the name changes only the page. This call stands in for the inspector reporting an
    // edit, upon which the form renews the caption and records one snapshot.
    Form.Inspector()->OnModify(Form.Inspector());
    EXPECT_EQ(Form.Tabs()->tabText(2), "Invoice");
    EXPECT_EQ(Form.Page(), Rig.Page);
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots + 1);
}

TEST(DesignerState, TheDotMatrixMenuMarksFollowTheSelectedObjectsStyle) {
    TvekReport Report;
    Report.SetDotMatrixReport(true);
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    auto* Page = dynamic_cast<TvekDMPPage*>(Form.Page());
    ASSERT_NE(Page, nullptr);
    auto* Memo = new TvekDMPMemoView(Page);
    Memo->SetName(QStringLiteral("DMPMemo1"));
    Memo->SetFontStyle(TvekDMPFontStyles{fsxBold, fsxWide});
    Form.ReloadPages(1);
    Form.SelectedObjects()->Clear();
    Form.SelectedObjects()->Add(Memo);
    Form.Workspace()->SelectionChanged();
    // Lists marks that must be off beside the two that must be on, so a sync that ticked the whole
    // menu would fail too.
    const std::pair<const char*, bool> Marks[] = {{"BoldMI", true},    {"WideMI", true},
                                                  {"ItalicMI", false}, {"CondensedMI", false},
                                                  {"N12cpiMI", false}, {"SubScriptMI", false}};
    for (const auto& [Name, Checked] : Marks) EXPECT_EQ(Pressed(Form, Name), Checked) << Name;
    // Anything that is not a dot-matrix object has no style to show.
    Form.SelectedObjects()->Clear();
    Form.SelectedObjects()->Add(&Report);
    Form.Workspace()->SelectionChanged();
    // BoldMI was ticked for the memo a moment ago, so this checks that the old mark is taken away.
    EXPECT_FALSE(Pressed(Form, "BoldMI"));
}

TEST(DesignerPaletteDisplay, TheDesignerOnDemoSample1ShowsItsTabsPaletteAndStatusTexts) {
    // The click below is sent by xdotool through the X server, so on another Qt platform the test
    // is skipped and not failed.
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TvekReport Report;
    ASSERT_TRUE(Report.LoadFromFile(QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/1.vk3")));
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    Form.resize(1200, 820);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QApplication::processEvents();
    // Pending events and the scroll box's layout are dealt with first, because the click position
    // is later computed from where the surface stands on screen.
    Form.ScrollBoxResize();
    ASSERT_NE(dynamic_cast<TvekReportPage*>(Form.Page()), nullptr);
    EXPECT_EQ(Form.Tabs()->tabText(0), "Code");
    EXPECT_GE(Form.Tabs()->count(), 3);

    // The palette shows its tools on the report page, each button on screen inside the window.
    auto* Bar = Form.findChild<QToolBar*>(QStringLiteral("ObjectsTB1"));
    ASSERT_NE(Bar, nullptr);
    int Shown = 0;
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        QAction* A = Form.PaletteButton(I);
        if (A == nullptr || !A->isVisible()) continue;
        // A visible action may still have no button on screen, since a toolbar hides what does not
        // fit; hence the widget is looked at too.
        QWidget* Button = Bar->widgetForAction(A);
        if (Button != nullptr && Button->isVisible()) ++Shown;
    }
    EXPECT_GE(Shown, 5);

    // A click on the first object of the page fills the position and size texts.
    TvekComponent* Target = nullptr;
    // Takes the first memo wider than 20 units, so that a click 8 units in from its left edge is
    // sure to fall within its width.
    for (TvekComponent* C : Form.Page()->AllObjects())
        if (dynamic_cast<TvekMemoView*>(C) != nullptr && C->Width() > 20) {
            Target = C;
            break;
        }
    ASSERT_NE(Target, nullptr);
    TDesignerWorkspace* W = Form.Workspace();
    const QPoint Inside(int((Target->AbsLeft() + 8) * W->Scale()), int((Target->AbsTop() + 4) * W->Scale()));
    // xdotool moves the pointer in screen coordinates, so the point on the surface is converted
    // first.
    const QPoint Global = W->mapToGlobal(Inside);
    QProcess X;
    X.start(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    // Also fails when xdotool cannot be started, so on an X display the tool is required.
    ASSERT_TRUE(X.waitForFinished(10000));
    // The click comes back as an ordinary event some time after xdotool has ended, so the event
    // loop is run for up to five seconds until the text appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form.StatusText(1).isEmpty(); }, 5000)) << "xdotool's click";
    EXPECT_EQ(Form.SelectedObjects()->Count(), 1);
    EXPECT_FALSE(Form.StatusText(0).isEmpty());
    // The text object's font shows in the size box.
    EXPECT_FALSE(Form.findChild<QComboBox*>(QStringLiteral("FontSizeCB"))->currentText().isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(Form.grab(), QStringLiteral("designer-sample1.png")));
    Form.SetModified(false);
}

TEST(DesignerPalette, NewTextObjectsTakeTheSampleLook) {
    // Has to exist before the rig: the designer's sample takes its starting font and reading
    // direction from this component.
    TvekDesigner Comp(nullptr);
    TvekFont Font;
    Font.SetName(QStringLiteral("Courier New"));
    Font.SetSize(14);
    Comp.SetDefaultFont(&Font);
    Comp.RTLLanguage = true;
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // The sample starts from the settings component; a memo made the sample hands on its look.
    TvekMemoView Model(nullptr);
    Model.SetColor(TAlphaColor(0xFFFFFF00u));
    Model.Font()->SetName(QStringLiteral("Liberation Serif"));
    Model.Font()->SetSize(9);
    Model.Frame()->SetTyp(TvekFrameTypes{ftBottom});
    Model.SetHAlign(haRight);
    Model.SetVAlign(vaCenter);
    EXPECT_EQ(Form.SampleFormat()->Sample()->Font()->Name(), "Courier New");
    EXPECT_TRUE(Form.SampleFormat()->Sample()->RTLReading());
    // From here on the model's look replaces the component's, so Courier New at 14 gives way to
    // Liberation Serif at 9.
    Form.SampleFormat()->SetAsSample(&Model);

    const int Text = RegistryIndex(TvekMemoView::StaticClass());
    Form.PaletteButton(Text)->trigger();
    Rig.ClickAt(20, 60);
    auto* Memo = dynamic_cast<TvekMemoView*>(Selected(Form));
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Memo->Color(), TAlphaColor(0xFFFFFF00u));
    EXPECT_EQ(Memo->Font()->Name(), "Liberation Serif");
    EXPECT_FLOAT_EQ(Memo->Font()->Size(), 9);
    EXPECT_EQ(Memo->Frame()->Typ(), TvekFrameTypes{ftBottom});
    EXPECT_EQ(Memo->HAlign(), haRight);
    EXPECT_EQ(Memo->VAlign(), vaCenter);
    // The component asked for right-to-left, but the model never turned it on; false here shows
    // that the sample's reading direction was replaced along with the rest.
    EXPECT_FALSE(Memo->RTLReading());
    EXPECT_FALSE(Memo->ParentFont());
    // The frame is a copy: changing the new object's leaves the sample's.
    Memo->Frame()->SetTyp(TvekFrameTypes{ftTop});
    EXPECT_EQ(Form.SampleFormat()->Sample()->Frame()->Typ(), TvekFrameTypes{ftBottom});
}

TEST(DesignerPalette, ASubreportGetsAPageOfItsOwnWhoseTabIsShown) {
    TPaletteRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // The count before the insertion is also the index of the page to come: with three pages at 0
    // to 2, the subreport's page is Pages(3).
    const int Pages = Rig.Report.PagesCount();
    const int Sub = RegistryIndex(TvekSubreport::StaticClass());
    ASSERT_GE(Sub, 0);
    Form.PaletteButton(Sub)->trigger();
    Rig.ClickAt(20, 60);
    ASSERT_EQ(Rig.Report.PagesCount(), Pages + 1);
    auto* Made = dynamic_cast<TvekSubreport*>(Rig.Report.FindObject(QStringLiteral("Subreport1")));
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(Made->Page(), Rig.Report.Pages(Pages));
    EXPECT_EQ(Form.Page(), Rig.Report.Pages(Pages));
    // The new page's tab carries the subreport's name.
    EXPECT_EQ(Form.Tabs()->tabText(Form.Tabs()->currentIndex()), "Subreport1");
}

// Deleting a subreport keeps its page but the page's tab loses the subreport's name; the page shown
// stays the one the subreport was on. Both ways of deleting go through the same path.
TEST(DesignerPalette, DeletingASubreportRenamesItsPageTab) {
    // Each way starts from a fresh rig: deleting the subreport directly, cutting it, and deleting
    // the band that holds it.
    for (const char* How : {"delete", "cut", "band"}) {
        SCOPED_TRACE(How);
        TPaletteRig Rig;
        TvekDesignerForm& Form = *Rig.Form;
        Form.PaletteButton(RegistryIndex(TvekSubreport::StaticClass()))->trigger();
        Rig.ClickAt(20, 60);
        auto* Made = dynamic_cast<TvekSubreport*>(Rig.Report.FindObject(QStringLiteral("Subreport1")));
        ASSERT_NE(Made, nullptr);
        // Kept aside now, since the subreport cannot be asked for its page once it is deleted.
        TvekReportPage* SubPage = Made->Page();
        ASSERT_NE(SubPage, nullptr);
        // With four pages the subreport's page has index 3, and the script tab in front moves it
        // to tab 4, which equals the page count.
        const int SubTab = Rig.Report.PagesCount(); // the code tab comes first
        ASSERT_EQ(Form.Tabs()->tabText(SubTab), "Subreport1");
        // Inserting the subreport brought its own page to the front, so the designer is first
        // taken back to the page the subreport stands on.
        Form.SetPage(Rig.Page);
        Form.SelectedObjects()->Clear();
        // In the band case only the band is selected; the subreport goes because it was dropped
        // into it. The cast gives both branches one pointer type.
        Form.SelectedObjects()->Add(QString(How) == "band" ? static_cast<TvekComponent*>(Rig.Band) : Made);
        Form.Workspace()->SelectionChanged();
        if (QString(How) == "cut")
            Form.Action(QStringLiteral("CutB"))->trigger();
        else
            Form.Workspace()->DeleteObjects();
        EXPECT_EQ(Rig.Report.FindObject(QStringLiteral("Subreport1")), nullptr);
        EXPECT_FALSE(SubPage->IsSubReport());
        // One tab for each page plus the script tab: the page survives the deletion and so does
        // its tab.
        ASSERT_EQ(Form.Tabs()->count(), Rig.Report.PagesCount() + 1);
        EXPECT_EQ(Form.Tabs()->tabText(SubTab), SubPage->Name());
        EXPECT_NE(Form.Tabs()->tabText(SubTab), "Subreport1");
        EXPECT_EQ(Form.Page(), Rig.Page);
        // Checks the tab bar apart from Form.Page(), since renewing the captions could leave the
        // two out of step.
        EXPECT_EQ(Form.Tabs()->tabText(Form.Tabs()->currentIndex()), "Page1");
    }
}
