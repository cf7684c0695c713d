// The designer's report dialogs: variables, styles, report settings and report datasets. Each works
// on a copy or checks its fields first, so the report changes only on OK.

#include "core/data/vekDataSets.h"
#include "core/data/vekVariables.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekFontForm.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "designer/tl_synmemo.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditFrame.h"
#include "designer/vekEditPage.h"
#include "designer/vekEditPicture.h"
#include "designer/vekEditReport.h"
#include "designer/vekEditReportData.h"
#include "designer/vekEditStyle.h"
#include "designer/vekEditVar.h"
#include "rtl/Bitmap.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tests/support/OnModal.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A report with a page and its designer window, and a dialog service that records messages.
struct TDialogRig {
    TRecordingDialogs* Dialogs;
    TDialogServiceOverride Scope{[this] {
        auto S = std::make_unique<TRecordingDialogs>();
        Dialogs = S.get();
        return S;
    }()};
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    TDialogRig() {
        vekRegisterDesigner();
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, false);
        Form->FormShow(Form.get());
    }
};

QStringList Names(const TvekVariables* V) {
    QStringList L;
    for (int I = 0; I < V->Count(); ++I) L << V->Items(I)->Name() + u'=' + V->Items(I)->Value().ToString();
    return L;
}

QStringList Names(const TvekStyles* S) {
    QStringList L;
    for (int I = 0; I < S->Count(); ++I)
        L << S->Items(I)->Name() + u'/' + QString::number(quint32(S->Items(I)->Color()), 16);
    return L;
}

QTreeWidgetItem* FindNode(QTreeWidget* Tree, const QString& Text) {
    const auto Found = Tree->findItems(Text, Qt::MatchExactly | Qt::MatchRecursive);
    return Found.isEmpty() ? nullptr : Found.first();
}

QByteArray SavedTemplate(TvekReport& Report) {
    TMemoryStream S;
    Report.SaveToStream(&S);
    return S.Bytes();
}

// The next modal loop: when it is the page options editor, its left margin is typed and it is closed
// with Result; any other dialog is aborted. The flag tells whether the page options editor came up.
// Clicks the button of the dialog's tool bar that stands for the action Name, as the mouse would: such
// buttons take no focus.
void PressToolButton(QWidget* Dialog, const char* Name) {
    auto* Bar = Dialog->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(Bar, nullptr);
    QWidget* B = Bar->widgetForAction(Dialog->findChild<QAction*>(QLatin1String(Name)));
    ASSERT_NE(B, nullptr) << Name;
    QTest::mouseClick(B, Qt::LeftButton);
}

std::shared_ptr<bool> AnswerPageOptions(TModalResult Result, const QString& LeftMargin) {
    auto Seen = std::make_shared<bool>(false);
    QTimer::singleShot(0, [Seen, Result, LeftMargin] {
        QWidget* W = QApplication::activeModalWidget();
        auto* Editor = dynamic_cast<TvekPageEditorForm*>(W);
        if (Editor == nullptr) {
            if (auto* Other = dynamic_cast<TvekForm*>(W)) Other->SetModalResult(mrAbort);
            return;
        }
        *Seen = true;
        Editor->MarginLeftE->setText(LeftMargin);
        (Result == mrOk ? Editor->OKB : Editor->CancelB)->click();
    });
    return Seen;
}

} // namespace

TEST(VariablesEditor, BuildsCategoriesAndVariablesOnTheCopyUntilOk) {
    TDialogRig Rig;
    TvekVarEditorForm Editor(Rig.Form.get());
    EXPECT_EQ(Editor.Root()->text(0), "(no variables defined)");
    Editor.NewVarBClick(); // an empty list: nothing to add a variable to
    EXPECT_EQ(Editor.Variables()->Count(), 0);
    EXPECT_EQ(Editor.Root()->childCount(), 0);
    Editor.Variables()->Add()->SetName("Rate");
    Editor.FillVariables();
    Editor.NewVarBClick(); // no categories: the variable stands uncategorised
    EXPECT_EQ(Names(Editor.Variables()), (QStringList{"Rate=", "New Variable1="}));
    EXPECT_EQ(Editor.Root()->childCount(), 2);
    Editor.DeleteBClick();
    Editor.VarTree()->setCurrentItem(Editor.Root()->child(0));
    Editor.DeleteBClick();
    EXPECT_EQ(Editor.Variables()->Count(), 0);

    Editor.NewCategoryBClick();
    EXPECT_EQ(Editor.Root()->child(0)->text(0), "New Category1");
    EXPECT_EQ(Editor.Root()->text(0), "Variables");
    Editor.VarTree()->setCurrentItem(Editor.Root());
    Editor.NewVarBClick();
    Editor.NewVarBClick();
    EXPECT_EQ(Names(Editor.Variables()),
              (QStringList{" New Category1=", "New Variable1=", "New Variable2="}));
    Editor.VarTree()->setCurrentItem(FindNode(Editor.VarTree(), "New Variable1"));
    Editor.DeleteBClick();
    Editor.NewVarBClick();
    EXPECT_GE(Editor.Variables()->IndexOf("New Variable1"), 0);

    // An expression typed and OK pressed without leaving the node is stored.
    Editor.VarTree()->setCurrentItem(FindNode(Editor.VarTree(), "New Variable2"));
    Editor.ExprMemo()->setPlainText("<Data.\"Total\"> * 2");
    EXPECT_EQ(Rig.Report.Variables()->Count(), 0); // the report is untouched before OK
    Editor.OkBClick();
    EXPECT_EQ(Editor.ModalResult(), mrOk);
    EXPECT_EQ(Rig.Report.Variables()->Variables("New Variable2").ToString(), "<Data.\"Total\"> * 2");

    // OK stores the box into the selected variable even unedited: its value comes back as text.
    TvekVariables* V = Rig.Report.Variables();
    V->Items(V->IndexOf("New Variable1"))->SetValue(Variant(5));
    TvekVarEditorForm Again(Rig.Form.get());
    Again.VarTree()->setCurrentItem(FindNode(Again.VarTree(), "New Variable1"));
    Again.OkBClick();
    const Variant Stored = V->Items(V->IndexOf("New Variable1"))->Value();
    EXPECT_EQ(Stored.VarType(), varUString);
    EXPECT_EQ(Stored.ToString(), "5");
}

namespace {

// A picture that shows something: a cell off the sheet would be wholly transparent.
bool ShowsAPicture(const QIcon& Icon) {
    const QImage Image = Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (qAlpha(Image.pixel(X, Y)) != 0) return true;
    return false;
}

} // namespace

// The tool bars of both editors show pictures and keep the command's name as the tip; the variables
// tree shows the picture of a category and of a variable.
TEST(EditorToolBars, ShowPicturesAndTheVariablesTreeItsImages) {
    TDialogRig Rig;
    TvekVarEditorForm Vars(Rig.Form.get());
    TvekStyleEditorForm Styles(Rig.Form.get());
    for (QWidget* Editor : std::initializer_list<QWidget*>{&Vars, &Styles}) {
        auto* Bar = Editor->findChild<QToolBar*>(QStringLiteral("ToolBar"));
        ASSERT_NE(Bar, nullptr);
        for (QAction* A : Bar->actions()) {
            if (A->isSeparator()) continue;
            EXPECT_TRUE(ShowsAPicture(A->icon())) << A->objectName().toStdString();
            EXPECT_FALSE(A->toolTip().isEmpty()) << A->objectName().toStdString();
        }
    }
    Vars.NewCategoryBClick();
    Vars.NewVarBClick();
    QTreeWidgetItem* Category = Vars.Root()->child(0);
    ASSERT_NE(Category, nullptr);
    ASSERT_EQ(Category->childCount(), 1);
    for (QTreeWidgetItem* Node : {Vars.Root(), Category, Category->child(0)})
        EXPECT_TRUE(ShowsAPicture(Node->icon(0))) << Node->text(0).toStdString();
    EXPECT_NE(Category->icon(0).pixmap(16, 16).toImage(),
              Category->child(0)->icon(0).pixmap(16, 16).toImage());
    Vars.FillVariables();
    EXPECT_TRUE(ShowsAPicture(Vars.Root()->child(0)->child(0)->icon(0)));
}

TEST(VariablesEditor, CancelAndRefusedRenamesLeaveEverything) {
    TDialogRig Rig;
    TvekVariables* V = Rig.Report.Variables();
    V->Add()->SetName(" Money");
    V->AddVariable("Money", "Rate", Variant(QString("1.5")));
    V->Add()->SetName(" Dates");
    const QStringList Before = Names(V);
    {
        TvekVarEditorForm Editor(Rig.Form.get());
        QTreeWidgetItem* Rate = FindNode(Editor.VarTree(), "Rate");
        Editor.VarTree()->setCurrentItem(Rate);
        Editor.ExprMemo()->setPlainText("2");
        Editor.VarTree()->setCurrentItem(Editor.Root()); // leaving stores into the copy
        EXPECT_EQ(Editor.Variables()->Variables("Rate").ToString(), "2");

        QTreeWidgetItem* Money = FindNode(Editor.VarTree(), "Money");
        EXPECT_FALSE(Editor.RenameNode(Money, "Dates"));
        EXPECT_EQ(Money->text(0), "Money");
        EXPECT_EQ(Rig.Dialogs->Messages.value(0), "Duplicate name");
        EXPECT_FALSE(Editor.RenameNode(Money, "   "));
        EXPECT_EQ(Money->text(0), "Money");
        EXPECT_TRUE(Editor.RenameNode(Money, "  Cash "));
        EXPECT_GE(Editor.Variables()->IndexOf(" Cash"), 0);
        Editor.CancelBClick();
        EXPECT_EQ(Editor.ModalResult(), mrCancel);
    }
    EXPECT_EQ(Names(V), Before);
}

// A category added to a list of uncategorised variables leaves them under the root beside it: they are
// still variables to show, rename, delete and add beside, or the tree and the list part ways.
TEST(VariablesEditor, UncategorisedVariablesStayVariablesBesideANewCategory) {
    TDialogRig Rig;
    TvekVariables* V = Rig.Report.Variables();
    V->Add()->SetName("Rate");
    V->Items(0)->SetValue(Variant(QString("1.5")));
    TvekVarEditorForm Editor(Rig.Form.get());
    Editor.NewCategoryBClick();
    QTreeWidgetItem* Rate = FindNode(Editor.VarTree(), "Rate");
    ASSERT_NE(Rate, nullptr);
    Editor.VarTree()->setCurrentItem(Rate);
    EXPECT_EQ(Editor.ExprMemo()->toPlainText(), "1.5");
    Editor.NewVarBClick(); // goes into the category, not under the variable
    EXPECT_EQ(Names(Editor.Variables()), (QStringList{"Rate=1.5", " New Category1=", "New Variable1="}));
    QTreeWidgetItem* Added = FindNode(Editor.VarTree(), "New Variable1");
    ASSERT_NE(Added, nullptr);
    EXPECT_EQ(Added->parent()->text(0), "New Category1");
    Rate = FindNode(Editor.VarTree(), "Rate");
    EXPECT_TRUE(Editor.RenameNode(Rate, "Fee"));
    EXPECT_EQ(Names(Editor.Variables()), (QStringList{"Fee=1.5", " New Category1=", "New Variable1="}));
    Editor.VarTree()->setCurrentItem(Rate);
    Editor.DeleteBClick();
    EXPECT_EQ(FindNode(Editor.VarTree(), "Fee"), nullptr);
    Editor.OkBClick();
    EXPECT_EQ(Names(V), (QStringList{" New Category1=", "New Variable1="}));
}

// The tool buttons take no focus: a name still being typed in the tree counts for the button pressed,
// or OK gives the report the old name and a list command acts on it.
TEST(VariablesEditor, ANameStillBeingTypedCountsForTheToolButtons) {
    const struct {
        const char* Button;
        QStringList Kept;
    } Cases[] = {{"OkB", {" Money="}}, {"NewVarB", {" Money=", "New Variable1="}}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Button);
        TDialogRig Rig;
        TvekVarEditorForm Editor(Rig.Form.get());
        const auto Seen = vek_test::OnModal<TvekVarEditorForm>([&](TvekVarEditorForm* F) {
            const auto Press = [F](const char* Name) { PressToolButton(F, Name); };
            Press("NewCategoryB");
            Press("EditB");
            QApplication::processEvents();
            auto* Edit = F->VarTree()->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(Edit, nullptr) << "renaming started";
            Edit->selectAll();
            QTest::keyClicks(Edit, QStringLiteral("Money"));
            Press(C.Button);
            if (F->isVisible()) Press("OkB");
        });
        EXPECT_EQ(Editor.ShowModal(), mrOk);
        ASSERT_TRUE(*Seen);
        EXPECT_EQ(Names(Rig.Report.Variables()), C.Kept);
    }
}

// The tree's keys: Insert adds a category into an empty list and a variable after that, Delete deletes,
// F2 renames in place; in the form Ctrl+Enter is OK (storing the box) and Escape is Cancel.
TEST(VariablesEditor, KeysOfTheTreeAndTheForm) {
    TDialogRig Rig;
    {
        TvekVarEditorForm Editor(Rig.Form.get());
        Editor.show();
        Editor.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Editor));
        QTreeWidget* Tree = Editor.VarTree();
        Tree->setFocus();
        QTest::keyClick(Tree, Qt::Key_Insert);
        EXPECT_EQ(Names(Editor.Variables()), (QStringList{" New Category1="}));
        EXPECT_EQ(Editor.Root()->child(0)->text(0), "New Category1");
        QTest::keyClick(Tree, Qt::Key_Insert);
        QTest::keyClick(Tree, Qt::Key_Insert);
        EXPECT_EQ(Names(Editor.Variables()),
                  (QStringList{" New Category1=", "New Variable1=", "New Variable2="}));
        Tree->setFocus();
        QTest::keyClick(Tree, Qt::Key_Delete);
        EXPECT_EQ(Names(Editor.Variables()), (QStringList{" New Category1=", "New Variable1="}));
        Tree->setCurrentItem(Editor.Root()->child(0));
        Tree->setFocus();
        QTest::keyClick(Tree, Qt::Key_F2);
        QApplication::processEvents();
        auto* Line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(Line, nullptr);
        Line->setText("Money");
        QTest::keyClick(Line, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(Names(Editor.Variables()), (QStringList{" Money=", "New Variable1="}));
        Tree->setCurrentItem(FindNode(Tree, "New Variable1"));
        Editor.ExprMemo()->setFocus();
        Editor.ExprMemo()->setPlainText("42");
        QTest::keyClick(Editor.ExprMemo(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(Editor.ModalResult(), mrOk);
        EXPECT_EQ(Names(Rig.Report.Variables()), (QStringList{" Money=", "New Variable1=42"}));
    }
    TvekVarEditorForm Editor(Rig.Form.get());
    Editor.show();
    Editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Editor));
    Editor.VarTree()->setFocus();
    QTest::keyClick(Editor.VarTree(), Qt::Key_Insert);
    QTest::keyClick(Editor.VarTree(), Qt::Key_Escape);
    EXPECT_EQ(Editor.ModalResult(), mrCancel);
    EXPECT_EQ(Names(Rig.Report.Variables()), (QStringList{" Money=", "New Variable1=42"}));
}

TEST(VariablesEditor, LinesRoundTripKeepsValuesOfUnchangedNames) {
    TvekVariables V;
    V.Add()->SetName(" Money");
    V.AddVariable("Money", "Rate", Variant(QString("1.5")));
    V.AddVariable("Money", "Tax", Variant(QString("0.2")));
    EXPECT_EQ(vekVariablesToLines(&V), (QStringList{"Money", " Rate", " Tax"}));
    vekVariablesFromLines(&V, {"Money", " Rate", "", "   ", " Duty", "Dates", " Tax"});
    EXPECT_EQ(Names(&V), (QStringList{" Money=", "Rate=1.5", "Duty=", " Dates=", "Tax=0.2"}));

    // Through the editor's list command, with the lines editor answering.
    TDialogRig Rig;
    Rig.Report.Variables()->Assign(&V);
    TvekVarEditorForm Editor(Rig.Form.get());
    Editor.EditLines = [](QStringList& Lines) {
        Lines.replaceInStrings(" Rate", " Fee");
        return true;
    };
    Editor.EditListBClick();
    EXPECT_EQ(Names(Editor.Variables()), (QStringList{" Money=", "Fee=", "Duty=", " Dates=", "Tax=0.2"}));
    EXPECT_TRUE(FindNode(Editor.VarTree(), "Fee") != nullptr);
    EXPECT_EQ(Editor.VarTree()->currentItem(), Editor.Root());
}

TEST(VariablesFile, BrokenOrForeignFilesLeaveTheListAsItWas) {
    QTemporaryDir Dir;
    TvekVariables V;
    V.Add()->SetName(" Cat");
    V.AddVariable("Cat", "A", Variant(QString("1")));
    const QString Good = Dir.filePath("good.vkd");
    V.SaveToFile(Good);
    TvekVariables Loaded;
    vekLoadVariablesFile(&Loaded, Good);
    EXPECT_EQ(Names(&Loaded), Names(&V));

    const QByteArray Cases[] = {
        "<?xml version=\"1.0\"?><stylesheet><item Name=\"x\"/></stylesheet>",
        "<?xml version=\"1.0\"?><variables><item Name=\"A\" Value=\"1\"",
        "<variables><item></variables>",
        "",
    };
    for (const QByteArray& Bytes : Cases) {
        SCOPED_TRACE(Bytes.toStdString());
        EXPECT_ANY_THROW(vekLoadVariablesBytes(&Loaded, Bytes));
        EXPECT_EQ(Names(&Loaded), Names(&V));
    }

    // The editor's load command reports the error and keeps its copy.
    TDialogRig Rig;
    Rig.Report.Variables()->Assign(&V);
    TvekVarEditorForm Editor(Rig.Form.get());
    const QString Bad = Dir.filePath("bad.vkd");
    QFile F(Bad);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Cases[0]);
    F.close();
    Rig.Dialogs->FileName = Bad;
    EXPECT_ANY_THROW(Editor.LoadBClick());
    EXPECT_EQ(Names(Editor.Variables()), Names(&V));
}

TEST(StyleEditor, WorksOnACopyAndRefusesDuplicateNames) {
    TDialogRig Rig;
    TvekStyles* S = Rig.Report.Styles();
    S->Add()->SetName("Header");
    S->Add()->SetName("Body");
    const QStringList Before = Names(S);
    {
        TvekStyleEditorForm Editor(Rig.Form.get());
        Editor.FormShow();
        EXPECT_EQ(Editor.StylesTV()->count(), 2);
        EXPECT_TRUE(Editor.ColorB()->isEnabled());
        EXPECT_ANY_THROW(Editor.RenameStyle(1, "header"));
        EXPECT_EQ(Editor.Styles()->Items(1)->Name(), "Body");
        EXPECT_EQ(Editor.StylesTV()->item(1)->text(), "Body");
        Editor.AddBClick();
        EXPECT_EQ(Editor.Styles()->Items(2)->Name(), "Style1");
        Editor.StylesTV()->setCurrentRow(2);
        Editor.DeleteBClick(); // the last one goes: the new last one is selected
        EXPECT_EQ(Editor.StylesTV()->currentRow(), 1);
        Editor.DeleteBClick();
        Editor.DeleteBClick();
        EXPECT_EQ(Editor.Styles()->Count(), 0);
        EXPECT_FALSE(Editor.ColorB()->isEnabled());
        Editor.DeleteBClick(); // nothing selected: nothing happens
        Editor.CancelBClick();
    }
    EXPECT_EQ(Names(S), Before);

    TvekStyleEditorForm Editor(Rig.Form.get());
    Editor.FormShow();
    // The edited text is the name as typed; only an empty one is refused.
    EXPECT_FALSE(Editor.RenameStyle(0, ""));
    EXPECT_EQ(Editor.Styles()->Items(0)->Name(), "Header");
    EXPECT_TRUE(Editor.RenameStyle(0, " Title "));
    Editor.Styles()->Items(0)->SetColor(0xFF112233u);
    Editor.OkBClick();
    EXPECT_EQ(Names(S), (QStringList{" Title /ff112233", Before[1]}));
}

// "Frame..." opens the frame editor on the selected style's frame; OK stores the edited frame in that
// style only, Cancel leaves it, and with no style selected the button is off.
TEST(StyleEditor, FrameButtonEditsTheSelectedStylesFrame) {
    struct TCase {
        TModalResult Result;
        bool Changed;
    };
    for (const TCase& C : {TCase{mrOk, true}, TCase{mrCancel, false}}) {
        SCOPED_TRACE(C.Result == mrOk ? "OK" : "Cancel");
        TDialogRig Rig;
        TvekStyles* S = Rig.Report.Styles();
        S->Add()->SetName("Header");
        S->Add()->SetName("Body");
        TvekStyleEditorForm Editor(Rig.Form.get());
        Editor.FormShow();
        Editor.StylesTV()->setCurrentRow(1);
        ASSERT_TRUE(Editor.FrameB()->isEnabled());
        bool Seen = false;
        QTimer::singleShot(0, [&] {
            auto* F = dynamic_cast<TvekFrameEditorForm*>(QApplication::activeModalWidget());
            if (F == nullptr) {
                if (auto* Other = dynamic_cast<TvekForm*>(QApplication::activeModalWidget()))
                    Other->SetModalResult(mrAbort);
                return;
            }
            Seen = true;
            F->FrameAllB->click();
            F->FrameWidthCB->setEditText(QStringLiteral("2"));
            (C.Result == mrOk ? F->OkB : F->CancelB)->click();
        });
        Editor.FrameB()->click();
        ASSERT_TRUE(Seen) << "the frame editor came up";
        const auto* Body = static_cast<TvekFrame*>(Editor.Styles()->Items(1)->Frame());
        const auto* Header = static_cast<TvekFrame*>(Editor.Styles()->Items(0)->Frame());
        const TvekFrameTypes All{ftLeft, ftRight, ftTop, ftBottom};
        EXPECT_EQ(Body->Typ() == All, C.Changed);
        EXPECT_EQ(Body->LeftLine()->Width() == 2, C.Changed);
        EXPECT_EQ(Header->Typ(), TvekFrameTypes());
        Editor.OkBClick();
        EXPECT_EQ(static_cast<TvekFrame*>(S->Items(1)->Frame())->Typ() == All, C.Changed);
    }
    TDialogRig Rig;
    TvekStyleEditorForm Empty(Rig.Form.get());
    Empty.FormShow();
    EXPECT_FALSE(Empty.FrameB()->isEnabled());
}

// A name typed into the list and not yet confirmed with Enter is the name OK and Save take: the tool
// buttons take no focus, so the open editor would otherwise keep it to itself. A typed duplicate is
// refused as ever, and OK then closes with the old name.
TEST(StyleEditor, ANameStillBeingTypedCountsForOkAndSave) {
    const struct {
        const char* Button;
        const char* Typed;
        const char* Kept;
    } Cases[] = {{"OkB", "Typed", "Typed"}, {"SaveB", "Typed", "Typed"}, {"OkB", "Header", "Style1"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Button) + " " + C.Typed);
        TDialogRig Rig;
        QTemporaryDir Dir;
        Rig.Dialogs->FileName = Dir.filePath("typed.vks");
        Rig.Report.Styles()->Add()->SetName("Header");
        TvekStyleEditorForm Editor(Rig.Form.get());
        Editor.FormShow();
        const auto Seen = vek_test::OnModal<TvekStyleEditorForm>([&](TvekStyleEditorForm* F) {
            const auto Press = [F](const char* Name) { PressToolButton(F, Name); };
            Press("AddB");
            QApplication::processEvents();
            auto* Edit = F->StylesTV()->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(Edit, nullptr) << "renaming started";
            Edit->selectAll();
            QTest::keyClicks(Edit, QLatin1String(C.Typed));
            if (&C == &Cases[0]) vek_test::SavePicture(F->grab(), QStringLiteral("styleeditor-renaming.png"));
            Press(C.Button);
            if (F->isVisible()) F->SetModalResult(mrCancel);
        });
        const TModalResult Result = Editor.ShowModal();
        ASSERT_TRUE(*Seen);
        ASSERT_EQ(Editor.Styles()->Count(), 2);
        EXPECT_EQ(Editor.Styles()->Items(1)->Name(), C.Kept);
        if (QLatin1String(C.Button) == QLatin1String("OkB")) {
            EXPECT_EQ(Result, mrOk);
            ASSERT_EQ(Rig.Report.Styles()->Count(), 2);
            EXPECT_EQ(Rig.Report.Styles()->Items(1)->Name(), C.Kept);
            EXPECT_EQ(Rig.Dialogs->Messages.size(), QLatin1String(C.Kept) == QLatin1String(C.Typed) ? 0 : 1);
        } else {
            TvekStyles Saved;
            vekLoadStylesFile(&Saved, Dir.filePath("typed.vks"));
            ASSERT_EQ(Saved.Count(), 2);
            EXPECT_EQ(Saved.Items(1)->Name(), C.Kept);
        }
    }
}

// "Color..." pops the colour selector up under the button and the picked colour goes to the selected
// style; "Font..." edits a copy of its font, which OK gives to the style and Cancel drops.
TEST(StyleEditor, ColourAndFontButtonsChangeOnlyTheSelectedStyle) {
    for (const TModalResult Result : {mrOk, mrCancel}) {
        SCOPED_TRACE(Result == mrOk ? "OK" : "Cancel");
        TDialogRig Rig;
        TvekStyles* S = Rig.Report.Styles();
        S->Add()->SetName("Header");
        S->Add()->SetName("Body");
        TvekStyleEditorForm Editor(Rig.Form.get());
        Editor.FormShow();
        Editor.StylesTV()->setCurrentRow(1);
        Editor.ColorB()->click();
        auto* Selector = Editor.ColorB()->findChild<TvekColorSelector*>();
        ASSERT_NE(Selector, nullptr);
        EXPECT_EQ(Selector->FBtnCaption, "Other...");
        Selector->Click(14, 14); // the first cell
        EXPECT_EQ(Editor.Styles()->Items(1)->Color(), vekSelectorColors()[0]);
        EXPECT_EQ(Editor.Styles()->Items(0)->Color(), S->Items(0)->Color());
        const int Size = Editor.Styles()->Items(1)->Font()->Size();
        const auto Seen = vek_test::OnModal<TvekFontForm>([&](TvekFontForm* F) {
            EXPECT_EQ(F->FontS()->Size(), Size);
            F->FontS()->SetSize(Size + 10);
            F->SetModalResult(Result);
        });
        Editor.FontB()->click();
        ASSERT_TRUE(*Seen);
        EXPECT_EQ(Editor.Styles()->Items(1)->Font()->Size(), Result == mrOk ? Size + 10 : Size);
        EXPECT_EQ(Editor.Styles()->Items(0)->Font()->Size(), Size);
        EXPECT_EQ(S->Items(1)->Font()->Size(), Size); // the report's own styles wait for OK
    }
}

TEST(StyleEditor, SavedListLoadsEqualAndTakesTheStyleExtension) {
    TDialogRig Rig;
    QTemporaryDir Dir;
    TvekStyles* S = Rig.Report.Styles();
    S->Add()->SetName("Header");
    S->Items(0)->SetColor(0xFFFF0000u);
    S->Add()->SetName("Body");
    TvekStyleEditorForm Editor(Rig.Form.get());
    Editor.FormShow();
    Rig.Dialogs->FileName = Dir.filePath("x.txt");
    Editor.SaveBClick();
    EXPECT_FALSE(QFile::exists(Dir.filePath("x.txt")));
    ASSERT_TRUE(QFile::exists(Dir.filePath("x.vks")));
    EXPECT_EQ(vekStyleFileName("a/b.c/name"), "a/b.c/name.vks");
    EXPECT_EQ(vekStyleFileName("y.vks"), "y.vks");

    TvekStyles Loaded;
    vekLoadStylesFile(&Loaded, Dir.filePath("x.vks"));
    EXPECT_EQ(Names(&Loaded), Names(S));

    // Another root, or broken XML, changes nothing.
    for (const QByteArray& Bytes : {QByteArray("<variables/>"), QByteArray("<style><item Name=")}) {
        EXPECT_ANY_THROW(vekLoadStylesBytes(&Loaded, Bytes));
        EXPECT_EQ(Names(&Loaded), Names(S));
    }

    // Saving again over an existing "x.vks" from "x.txt" asks first; "No" keeps the file.
    QFile::remove(Dir.filePath("x.vks"));
    QFile F(Dir.filePath("x.vks"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("keep");
    F.close();
    Editor.SaveBClick();
    EXPECT_EQ(Rig.Dialogs->Messages.size(), 1); // the recording service answers OK, not Yes
    QFile G(Dir.filePath("x.vks"));
    ASSERT_TRUE(G.open(QIODevice::ReadOnly));
    EXPECT_EQ(G.readAll(), "keep");
}

TEST(ReportSettings, BadCopiesChangeNothingAndOkWithoutChoiceKeepsInheritance) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    R.PrintOptions()->Copies = 3;
    R.ReportOptions()->Name = "Old";
    const QString Printer = R.PrintOptions()->Printer;
    for (const char* Copies : {"2x", "0", "", "-1"}) {
        SCOPED_TRACE(Copies);
        TvekReportEditorForm Editor(Rig.Form.get(), QString(), QString());
        EXPECT_FALSE(Editor.DetachRB->isEnabled()); // not inherited
        Editor.PrintersLB->setCurrentRow(0);
        Editor.NameE->setText("New");
        Editor.CopiesE->setText(Copies);
        EXPECT_ANY_THROW(Editor.Apply());
        EXPECT_EQ(R.PrintOptions()->Copies, 3);
        EXPECT_EQ(R.ReportOptions()->Name, "Old");
        EXPECT_EQ(R.PrintOptions()->Printer, Printer);
    }
    TvekComponent* Page = R.Pages(0);
    TvekReportEditorForm Editor(Rig.Form.get(), QString(), QString());
    Editor.CopiesE->setText(" 2 ");
    Editor.NameE->setText("New");
    Editor.PasswordE->setText("secret");
    Editor.Apply();
    EXPECT_EQ(R.PrintOptions()->Copies, 2);
    EXPECT_EQ(R.ReportOptions()->Name, "New");
    EXPECT_EQ(R.ReportOptions()->Password, "secret");
    EXPECT_EQ(R.Pages(0), Page); // no reload: the report was not rebuilt
}

TEST(ReportSettings, HiddenPasswordStaysAndFailedInheritanceRestoresTheReport) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    R.ReportOptions()->Password = "a";
    R.ReportOptions()->HiddenPassword = "b";
    QTemporaryDir Dir;
    QFile F(Dir.filePath("base.vk3"));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("<broken");
    F.close();
    TvekReportEditorForm Editor(Rig.Form.get(), Dir.path(), "vk3");
    EXPECT_FALSE(Editor.PasswordE->isEnabled());
    EXPECT_TRUE(Editor.PasswordE->text().isEmpty());
    ASSERT_EQ(Editor.InheritLV->count(), 1);
    Editor.InheritRB->setChecked(true);
    Editor.InheritLV->setCurrentRow(0);
    Editor.AuthorE->setText("Me");
    EXPECT_ANY_THROW(Editor.Apply());
    EXPECT_TRUE(R.ParentReport().isEmpty());
    EXPECT_EQ(R.ReportOptions()->Password, "a");
    EXPECT_EQ(R.ReportOptions()->HiddenPassword, "b");
    EXPECT_TRUE(R.FindObject("Page1") != nullptr);
}

// The report picture goes through the picture editor into the report on OK, is written with the
// template and read back; a report without one writes no picture.
TEST(ReportSettings, ThePictureComesFromThePictureEditorAndTravelsWithTheTemplate) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    EXPECT_FALSE(QString::fromUtf8(SavedTemplate(R)).contains("ReportOptions.Picture"));
    QImage Red(6, 4, QImage::Format_ARGB32);
    Red.fill(QColor(255, 0, 0));
    R.ReportOptions()->Picture()->SetImage(Red);
    for (const TModalResult Answer : {mrCancel, mrOk}) {
        SCOPED_TRACE(int(Answer));
        TvekReportEditorForm Editor(Rig.Form.get(), QString(), QString());
        ASSERT_TRUE(Editor.PictureImg != nullptr && Editor.PictureL != nullptr);
        EXPECT_EQ(Editor.PictureB->text(), "Browse...");
        EXPECT_EQ(Editor.PictureL->text(), vekGet(4712));
        EXPECT_FALSE(Editor.PictureImg->pixmap().isNull()); // the report's picture shows
        auto Seen = std::make_shared<QSize>();
        vek_test::OnModal<TvekPictureEditorForm>([Seen, Answer](TvekPictureEditorForm* Pictures) {
            *Seen = Pictures->Picture()->Image().size();
            QImage Blue(3, 5, QImage::Format_ARGB32);
            Blue.fill(QColor(0, 0, 255));
            Pictures->Picture()->SetImage(Blue);
            Pictures->SetModalResult(Answer);
        });
        Editor.PictureB->click();
        EXPECT_EQ(*Seen, QSize(6, 4)); // the editor was given the shown picture
        Editor.Apply();
        EXPECT_EQ(R.ReportOptions()->Picture()->Image().size(), Answer == mrOk ? QSize(3, 5) : QSize(6, 4));
    }
    TMemoryStream Stream;
    R.SaveToStream(&Stream);
    Stream.SetPosition(0);
    TvekReport Loaded;
    Loaded.LoadFromStream(&Stream);
    const QImage Back = Loaded.ReportOptions()->Picture()->Image();
    ASSERT_EQ(Back.size(), QSize(3, 5));
    EXPECT_EQ(QColor(Back.pixel(1, 2)), QColor(0, 0, 255));
}

// The inheritance tab lists what the designer's template list gives (the settings component's event
// when it has one), and "..." makes the chosen file's folder the designer's templates folder.
TEST(ReportSettings, TheTemplateListIsTheDesignersAndBrowseChangesItsFolder) {
    QTemporaryDir First, Second;
    for (const QString& File :
         {First.filePath("a.vk3"), Second.filePath("b.vk3"), Second.filePath("c.vk3")}) {
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    const auto Shown = [](QListWidget* List) {
        QStringList Texts;
        for (int I = 0; I < List->count(); ++I) Texts << List->item(I)->text();
        return Texts;
    };
    {
        TDialogRig Rig;
        const QString Folder = TvekDesignerForm::NormalDir(First.path());
        TvekReportEditorForm Editor(Rig.Form.get(), Folder, QString());
        EXPECT_EQ(Shown(Editor.InheritLV), QStringList{"a.vk3"});
        ASSERT_TRUE(Editor.BrowseB != nullptr);
        EXPECT_TRUE(Editor.PathE->isReadOnly());
        Rig.Dialogs->FileName.clear(); // cancelled: nothing changes
        Editor.BrowseB->click();
        EXPECT_EQ(Editor.PathE->text(), Folder);
        Rig.Dialogs->FileName = Second.filePath("c.vk3");
        Editor.BrowseB->click();
        const QString Chosen = TvekDesignerForm::NormalDir(Second.path());
        EXPECT_EQ(Editor.PathE->text(), Chosen);
        EXPECT_EQ(Rig.Form->TemplatePath(), Chosen);
        EXPECT_EQ(Shown(Editor.InheritLV), (QStringList{"b.vk3", "c.vk3"}));
        EXPECT_EQ(Editor.ModalResult(), mrNone); // the file dialog's answer does not close the settings
    }
    TvekDesigner Comp(nullptr);
    Comp.OnGetTemplateList = [&](TStrings* List) {
        List->Add(QStringLiteral("Invoice base"));
        List->Add(First.filePath("a.vk3"));
    };
    TDialogRig Rig;
    TvekReportEditorForm Editor(Rig.Form.get(), Second.path(), QString());
    EXPECT_EQ(Shown(Editor.InheritLV), (QStringList{First.filePath("a.vk3"), "Invoice base"}));
    // The chosen entry is the file inherited from: the broken empty template is refused.
    Editor.InheritRB->setChecked(true);
    Editor.InheritLV->setCurrentRow(0);
    EXPECT_ANY_THROW(Editor.Apply());
    EXPECT_TRUE(Rig.Report.ParentReport().isEmpty());
}

// The tool bar's font box, filled when the designer starts and again after Report Settings' OK, draws
// each family's entry in that family.
TEST(ReportSettings, OkRefillsTheFontBoxWithEachEntryInItsOwnFont) {
    TDialogRig Rig;
    auto* Box = Rig.Form->findChild<QComboBox*>(QStringLiteral("FontNameCB"));
    ASSERT_TRUE(Box != nullptr);
    const auto Check = [Box] {
        ASSERT_GT(Box->count(), 0);
        EXPECT_EQ(Box->currentIndex(), -1);
        for (int I = 0; I < Box->count(); ++I) {
            const QVariant Font = Box->itemData(I, Qt::FontRole);
            ASSERT_TRUE(Font.canConvert<QFont>()) << Box->itemText(I).toStdString();
            EXPECT_EQ(Font.value<QFont>().family(), Box->itemText(I));
        }
    };
    Check();
    Box->clear();
    const auto Seen =
        vek_test::OnModal<TvekReportEditorForm>([](TvekReportEditorForm* F) { F->SetModalResult(mrOk); });
    Rig.Form->Action("ReportSettingsMI")->trigger();
    EXPECT_TRUE(*Seen);
    Check();
}

TEST(ReportData, CheckedDatasetsReplaceTheListOnlyOnOk) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    TvekUserDataSet A(nullptr), B(nullptr);
    A.SetUserName("Beta");
    B.SetUserName("Alpha");
    R.EnabledDataSets()->Add(&A);
    R.EnabledDataSets()->Add(&B);
    R.DataSets()->Add(&A);
    for (const bool Ok : {false, true}) {
        TvekReportDataForm Form(Rig.Form.get());
        Form.Report = &R;
        Form.FormShow();
        ASSERT_EQ(Form.DatasetsLB()->count(), 2);
        EXPECT_EQ(Form.DatasetsLB()->item(0)->text(), "Alpha");
        EXPECT_EQ(Form.DatasetsLB()->item(1)->checkState(), Qt::Checked);
        Form.DatasetsLB()->item(0)->setCheckState(Qt::Checked);
        Form.DatasetsLB()->item(1)->setCheckState(Qt::Unchecked);
        Form.FormClose(Ok ? mrOk : mrCancel);
        ASSERT_EQ(R.DataSets()->Count(), 1);
        EXPECT_EQ(R.DataSets()->Items(0)->DataSet(), Ok ? &B : &A);
        if (Ok) break;
    }
    R.DataSets()->Clear();
    R.EnabledDataSets()->Clear();
}

// Cancel keeps the datasets but the next dialog opens at the size this one closed with; a dataset that
// another report owns is that report's and is not offered.
TEST(ReportData, CancelRemembersTheSizeAndAnotherReportsDatasetIsLeftOut) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    TvekReport Other;
    auto* Foreign = new TvekUserDataSet(&Other);
    Foreign->SetUserName("Foreign");
    TvekUserDataSet Own(nullptr);
    Own.SetUserName("Own");
    R.EnabledDataSets()->Add(Foreign);
    R.EnabledDataSets()->Add(&Own);
    {
        TvekReportDataForm Form(Rig.Form.get());
        Form.Report = &R;
        Form.FormShow();
        ASSERT_EQ(Form.DatasetsLB()->count(), 1);
        EXPECT_EQ(Form.DatasetsLB()->item(0)->text(), "Own");
        Form.DatasetsLB()->item(0)->setCheckState(Qt::Checked);
        Form.resize(311, 287);
        Form.FormClose(mrCancel);
    }
    EXPECT_EQ(R.DataSets()->Count(), 0);
    TvekReportDataForm Again(Rig.Form.get());
    Again.Report = &R;
    Again.FormShow();
    EXPECT_EQ(Again.size(), QSize(311, 287));
    R.EnabledDataSets()->Clear();
}

TEST(ReportCommands, NewReportMakesDataAndPage1WithBandsAndMemo) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    Rig.Form->SetModified(false);
    Rig.Form->Action("NewReportMI")->trigger();
    ASSERT_EQ(R.PagesCount(), 2);
    EXPECT_TRUE(dynamic_cast<TvekDataPage*>(R.Pages(0)) != nullptr);
    EXPECT_EQ(R.Pages(0)->Name(), "Data");
    auto* Page = dynamic_cast<TvekReportPage*>(R.Pages(1));
    ASSERT_TRUE(Page != nullptr);
    EXPECT_EQ(Page->Name(), "Page1");
    EXPECT_EQ(Rig.Form->Page(), Page);
    double Last = 0;
    for (const char* Name : {"ReportTitle1", "MasterData1", "PageFooter1"}) {
        SCOPED_TRACE(Name);
        TvekComponent* C = R.FindObject(Name);
        ASSERT_TRUE(C != nullptr);
        EXPECT_GT(C->Top(), Last);
        Last = C->Top();
        EXPECT_NEAR(C->Height(), 6 * vk01cm, 1e-6);
    }
    auto* Memo = dynamic_cast<TvekMemoView*>(R.FindObject("Memo1"));
    ASSERT_TRUE(Memo != nullptr);
    EXPECT_EQ(Memo->Parent(), R.FindObject("PageFooter1"));
    EXPECT_NEAR(Page->PaperWidth(), 210, 1e-6);
    EXPECT_NEAR(Memo->Left(), 170 * vk01cm, 1e-6);
    EXPECT_NEAR(Memo->Width(), 20 * vk01cm, 1e-6);
    EXPECT_NEAR(Memo->Height(), 5 * vk01cm, 1e-6);
    EXPECT_EQ(Memo->HAlign(), haRight);
    EXPECT_EQ(Memo->Text().trimmed(), "[Page#]");
    EXPECT_FALSE(Rig.Form->Modified());
}

// The bands go one caption strip and one band apart, by the caption height and the band size of the
// units the surface has when the command runs (a dialog page's pixels too); showing the new page keeps
// them there, and the surface stacks them by its own rule again from the first edit on.
TEST(ReportCommands, NewReportPlacesItsBandsByCaptionHeightAndUnits) {
    const double Cm = 6 * vk01cm;
    const struct {
        const char* Case;
        TvekDesignerUnits Units;
        bool FromDialogPage; // a dialog page (caption strips of 16) is shown when the command runs
        double Caption;      // set on the surface before the command; 0 keeps the units' own
        bool FreeBands;
        double H, S;
    } Cases[] = {
        {"centimetres, from a dialog page", duCM, true, 0, false, 16, 20},
        {"centimetres, caption 16", duCM, false, 16, false, 16, Cm},
        {"centimetres", duCM, false, 0, false, 5 * vk01cm, Cm},
        {"inches", duInches, false, 0, false, 19.2, 28.8},
        {"pixels", duPixels, false, 0, false, 16, 20},
        {"centimetres, free band placement", duCM, false, 0, true, 5 * vk01cm, Cm},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Case);
        TDialogRig Rig;
        TvekReport& R = Rig.Report;
        Rig.Form->SetOldUnits(C.Units);
        Rig.Form->SetUnits(C.Units);
        Rig.Form->FreeBandsPlacement = C.FreeBands;
        Rig.Form->UpdateWorkspaceOptions();
        if (C.FromDialogPage) Rig.Form->NewDialogCmdExecute();
        if (C.Caption > 0) Rig.Form->Workspace()->SetBandHeader(C.Caption);
        Rig.Form->SetModified(false);
        Rig.Form->Action("NewReportMI")->trigger();
        auto* Page = dynamic_cast<TvekReportPage*>(R.FindObject("Page1"));
        ASSERT_NE(Page, nullptr);
        EXPECT_EQ(Rig.Form->Page(), Page);
        EXPECT_EQ(Rig.Form->Units(), C.Units);
        const struct {
            const char* Name;
            double Top;
        } Bands[] = {
            {"ReportTitle1", C.H}, {"MasterData1", 2 * C.H + 2 * C.S}, {"PageFooter1", 3 * C.H + 4 * C.S}};
        for (const auto& B : Bands) {
            SCOPED_TRACE(B.Name);
            TvekComponent* Band = R.FindObject(B.Name);
            ASSERT_NE(Band, nullptr);
            EXPECT_EQ(Band->Parent(), Page);
            EXPECT_NEAR(Band->Top(), B.Top, 1e-6);
            EXPECT_NEAR(Band->Height(), C.S, 1e-6);
        }
        TvekComponent* Memo = R.FindObject("Memo1");
        ASSERT_NE(Memo, nullptr);
        EXPECT_EQ(Memo->Parent(), R.FindObject("PageFooter1"));
        EXPECT_NEAR(Memo->Top(), 0, 1e-6);
        EXPECT_NEAR(Memo->Left(), 170 * vk01cm, 1e-6);
        EXPECT_EQ(Rig.Form->Workspace()->FreeBandsPlacement, C.FreeBands);

        Rig.Form->Workspace()->AdjustBands(true);
        bool Moved = false;
        for (const auto& B : Bands) Moved = Moved || std::abs(R.FindObject(B.Name)->Top() - B.Top) > 1e-6;
        EXPECT_EQ(Moved, !C.FreeBands);
        EXPECT_EQ(Memo->Parent(), R.FindObject("PageFooter1"));
    }
}

// The script of the report shown before does not pass into the new one: the new report has the empty
// program of the settings component's language (PascalScript without one) in the report and the editor.
TEST(ReportCommands, NewReportStartsTheEmptyScriptOfTheDefaultLanguage) {
    for (const char* Language : {"", "C++Script", "BasicScript"}) {
        SCOPED_TRACE(*Language != 0 ? Language : "no settings component");
        std::unique_ptr<TvekDesigner> Settings;
        if (*Language != 0) {
            Settings = std::make_unique<TvekDesigner>();
            Settings->DefaultScriptLanguage = QLatin1String(Language);
        }
        TDialogRig Rig;
        TvekReport& R = Rig.Report;
        R.SetScriptLanguage(QStringLiteral("JScript"));
        R.ScriptText()->SetText(QStringLiteral("ShowMessage(\"old\");\n"));
        Rig.Form->ReloadReport();
        Rig.Form->SetModified(false);
        Rig.Form->Action("NewReportMI")->trigger();
        const QString Expected = *Language != 0 ? QLatin1String(Language) : QStringLiteral("PascalScript");
        TStringList Empty;
        vekEmptyCode(&Empty, Expected);
        EXPECT_EQ(R.ScriptLanguage().toStdString(), Expected.toStdString());
        // The editor always holds a line, also for a language whose empty program has none.
        EXPECT_EQ(R.ScriptText()->Text().trimmed().toStdString(), Empty.Text().trimmed().toStdString());
        EXPECT_EQ(Rig.Form->CodeWindow()->Lines()->Text().trimmed().toStdString(),
                  Empty.Text().trimmed().toStdString());
        EXPECT_EQ(Rig.Form->LangCB()->currentText().toStdString(), Expected.toStdString());
    }
}

// A Yes to the save question whose save does not happen keeps the report: the save dialog left
// unanswered, or a designer that may not save (the file is then not written either).
TEST(ReportCommands, NewReportStopsWhenTheSaveFailsOrIsCancelled) {
    struct TYes : TRecordingDialogs {
        TModalResult MessageDlg(const QString& M, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                                const QString&) override {
            Messages << M;
            return mrYes;
        }
    };
    for (const bool MayNotSave : {false, true}) {
        SCOPED_TRACE(MayNotSave ? "saving not allowed" : "no file name, the save dialog unanswered");
        std::unique_ptr<TvekDesigner> Settings;
        if (MayNotSave) {
            Settings = std::make_unique<TvekDesigner>();
            Settings->Restrictions = TvekDesignerRestrictions{drDontSaveReport};
        }
        QTemporaryDir Dir;
        TDialogRig Rig;
        TvekReport& R = Rig.Report;
        const QString Name = Dir.filePath(QStringLiteral("mine.vk3"));
        if (MayNotSave) R.SetFileName(Name);
        R.Pages(0)->SetName("Mine");
        Rig.Form->SetModified(true);
        TDialogServiceOverride Yes(std::make_unique<TYes>());
        Rig.Form->NewReportCmdExecute();
        ASSERT_TRUE(R.FindObject("Mine") != nullptr);
        EXPECT_TRUE(Rig.Form->Modified());
        EXPECT_FALSE(QFile::exists(Name));
    }
}

// A new report starts with the select tool: a palette button armed before it is released.
TEST(ReportCommands, NewReportPressesTheSelectTool) {
    TDialogRig Rig;
    int Text = -1;
    for (int I = 0; I < vekObjects()->Count() && Text < 0; ++I)
        if (vekObjects()->GetObjectItem(I)->ClassRef == TvekMemoView::StaticClass()) Text = I;
    ASSERT_GE(Text, 0);
    Rig.Form->PaletteButton(Text)->trigger();
    ASSERT_EQ(Rig.Form->Workspace()->Insertion().ComponentClass, TvekMemoView::StaticClass());
    ASSERT_FALSE(Rig.Form->Action("ObjectSelectB")->isChecked());
    Rig.Form->SetModified(false);
    Rig.Form->Action("NewReportMI")->trigger();
    EXPECT_TRUE(Rig.Form->Action("ObjectSelectB")->isChecked());
    EXPECT_FALSE(Rig.Form->PaletteButton(Text)->isChecked());
    EXPECT_EQ(Rig.Form->Workspace()->Insertion().ComponentClass, nullptr);
    EXPECT_EQ(Rig.Form->Workspace()->ToolMode(), dmSelect);
}

TEST(ReportCommands, DeletePageGuardsHoldFromTheMenuAsFromTheButton) {
    for (const char* Entry : {"DeletePageMI", "DeletePageMI1", "DeletePageB"}) {
        SCOPED_TRACE(Entry);
        TDialogRig Rig;
        TvekReport& R = Rig.Report;
        // Showing the report gave it its data page.
        auto* Data = dynamic_cast<TvekDataPage*>(R.FindObject("Data"));
        ASSERT_NE(Data, nullptr);
        Rig.Form->ReloadPages(-2);
        // The only report page stays.
        Rig.Form->Action(Entry)->trigger();
        EXPECT_EQ(R.PagesCount(), 2);
        // The data page stays.
        Rig.Form->SetPage(Data);
        Rig.Form->Action(Entry)->trigger();
        EXPECT_EQ(R.PagesCount(), 2);
        // A second report page goes, and the first one is shown.
        Rig.Form->Action("NewPageMI")->trigger();
        ASSERT_EQ(R.PagesCount(), 3);
        EXPECT_EQ(Rig.Form->Page(), R.Pages(2));
        Rig.Form->Action(Entry)->trigger();
        EXPECT_EQ(R.PagesCount(), 2);
        EXPECT_EQ(Rig.Form->Page()->Name(), "Page1");
    }
}

// Deleting the page a subreport shows takes the subreport object with it, so no object is left pointing
// at a freed page; a new dialog page stands where dialogs start, in the settings' default font.
TEST(ReportCommands, DeletingASubreportsPageDeletesTheSubreportAndNewDialogsTakeTheirPlace) {
    TDialogRig Rig;
    TvekReport& R = Rig.Report;
    auto* Inner = new TvekReportPage(&R);
    Inner->SetName(QStringLiteral("Inner"));
    auto* Sub = new TvekSubreport(R.FindObject("Page1"));
    Sub->SetName(QStringLiteral("Subreport1"));
    Sub->SetPage(Inner);
    Rig.Form->ReloadReport();
    Rig.Form->SetPage(Inner);
    const int Pages = R.PagesCount();
    Rig.Form->Action("DeletePageB")->trigger();
    EXPECT_EQ(R.PagesCount(), Pages - 1);
    EXPECT_EQ(R.FindObject("Inner"), nullptr);
    EXPECT_EQ(R.FindObject("Subreport1"), nullptr);
    EXPECT_EQ(Rig.Form->Page()->Name(), "Page1");
    EXPECT_TRUE(Rig.Form->Modified());

    TvekDesigner Settings(nullptr);
    Settings.DefaultFont()->SetName(QStringLiteral("Courier New"));
    Settings.DefaultFont()->SetSize(13);
    Rig.Form->Action("NewDialogB")->trigger();
    auto* Dialog = dynamic_cast<TvekDialogPage*>(Rig.Form->Page());
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog, R.Pages(R.PagesCount() - 1));
    EXPECT_EQ(QRectF(Dialog->Left(), Dialog->Top(), Dialog->Width(), Dialog->Height()),
              QRectF(265, 150, 300, 200));
    EXPECT_EQ(Dialog->Font()->Name(), "Courier New");
    EXPECT_EQ(Dialog->Font()->Size(), 13);
}

TEST(PageSettingsCommand, EachEntryOpensThePageOptionsAndOnlyOkRecordsOneChange) {
    for (const char* Entry : {"PageSettingsMI", "PageSettingsMI1", "PageSettingsB"}) {
        for (const TModalResult Result : {mrOk, mrCancel}) {
            SCOPED_TRACE(std::string(Entry) + (Result == mrOk ? " OK" : " Cancel"));
            TDialogRig Rig;
            auto* Page = dynamic_cast<TvekReportPage*>(Rig.Report.FindObject("Page1"));
            ASSERT_EQ(Rig.Form->Page(), Page);
            Rig.Form->SetModified(false);
            ASSERT_TRUE(Rig.Form->Action(Entry)->isEnabled());
            const QByteArray Before = SavedTemplate(Rig.Report);
            const int Snapshots = Rig.Form->UndoBuffer()->UndoCount();
            const int Width = Rig.Form->Workspace()->width();
            const double OldMargin = Page->LeftMargin();
            const auto Seen = AnswerPageOptions(Result, QStringLiteral("2")); // centimetres
            Rig.Form->Action(Entry)->trigger();
            ASSERT_TRUE(*Seen);
            if (Result == mrOk) {
                EXPECT_NEAR(Page->LeftMargin(), 20, 1e-9);
                EXPECT_EQ(Rig.Form->UndoBuffer()->UndoCount(), Snapshots + 1);
                EXPECT_TRUE(Rig.Form->Modified());
                // The surface lost what the margin grew by.
                EXPECT_NEAR(Width - Rig.Form->Workspace()->width(), (20 - OldMargin) * vk01cm, 1);
                // Undo gives the page and the surface their old margin back.
                ASSERT_TRUE(Rig.Form->Undo());
                auto* Back = dynamic_cast<TvekReportPage*>(Rig.Report.FindObject("Page1"));
                ASSERT_NE(Back, nullptr);
                EXPECT_NEAR(Back->LeftMargin(), OldMargin, 1e-9);
                EXPECT_EQ(Rig.Form->Workspace()->width(), Width);
            } else {
                EXPECT_EQ(SavedTemplate(Rig.Report), Before);
                EXPECT_EQ(Rig.Form->UndoBuffer()->UndoCount(), Snapshots);
                EXPECT_FALSE(Rig.Form->Modified());
                EXPECT_EQ(Rig.Form->Workspace()->width(), Width);
            }
        }
    }
}

TEST(PageSettingsCommand, IsDisabledAndRefusedOffAReportPageOnASubreportsPageAndWhenForbidden) {
    const char* const Cases[] = {"report page", "data page",      "dialog page",
                                 "script page", "subreport page", "forbidden"};
    for (const char* Case : Cases) {
        SCOPED_TRACE(Case);
        const QString C = QLatin1String(Case);
        std::unique_ptr<TvekDesigner> Settings;
        TDialogRig Rig;
        TvekReport& R = Rig.Report;
        if (C == "data page") Rig.Form->SetPage(R.FindObject("Data"));
        if (C == "dialog page") Rig.Form->NewDialogCmdExecute();
        if (C == "script page") Rig.Form->SetPage(nullptr);
        if (C == "subreport page") {
            auto* Inner = new TvekReportPage(&R);
            Inner->SetName(QStringLiteral("Inner"));
            auto* Sub = new TvekSubreport(R.FindObject("Page1"));
            Sub->SetName(QStringLiteral("Subreport1"));
            Sub->SetPage(Inner);
            Rig.Form->ReloadReport();
            Rig.Form->SetPage(Inner);
        }
        if (C == "forbidden") {
            Settings = std::make_unique<TvekDesigner>();
            Settings->Restrictions = TvekDesignerRestrictions{drDontChangePageOptions};
            Rig.Form->UpdateControls();
        }
        const bool Allowed = C == "report page";
        for (const char* Entry : {"PageSettingsMI", "PageSettingsMI1", "PageSettingsB"})
            EXPECT_EQ(Rig.Form->Action(Entry)->isEnabled(), Allowed) << Entry;
        Rig.Form->SetModified(false);
        const int Snapshots = Rig.Form->UndoBuffer()->UndoCount();
        const auto Seen = AnswerPageOptions(mrCancel, QStringLiteral("2"));
        Rig.Form->PageSettingsCmdExecute();
        QApplication::processEvents();
        EXPECT_EQ(*Seen, Allowed);
        EXPECT_EQ(Rig.Form->UndoBuffer()->UndoCount(), Snapshots);
    }
}

// On a real display: the variables editor with a category of two variables, and the style editor's
// sample, saved for a person to look at.
TEST(ReportDialogsDisplay, VariablesEditorAndStyleSample) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    TDialogRig Rig;
    TvekVariables* V = Rig.Report.Variables();
    V->Add()->SetName(" Money");
    V->AddVariable("Money", "Rate", Variant(QString("1.5")));
    V->AddVariable("Money", "Tax", Variant(QString("<Data.\"Tax\"> * 0.2")));
    {
        TvekVarEditorForm Editor(Rig.Form.get());
        Editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Editor));
        Editor.VarTree()->setCurrentItem(FindNode(Editor.VarTree(), "Tax"));
        QApplication::processEvents();
        EXPECT_EQ(Editor.ExprMemo()->toPlainText(), "<Data.\"Tax\"> * 0.2");
        EXPECT_TRUE(vek_test::SavePicture(Editor.grab(), "vareditor.png"));
    }
    {
        // An uncategorised variable beside a new category shows its value.
        TvekVariables Loose;
        Loose.Add()->SetName("Rate");
        Loose.Items(0)->SetValue(Variant(QString("1.5")));
        TvekVariables Kept;
        Kept.Assign(V);
        V->Assign(&Loose);
        TvekVarEditorForm Editor(Rig.Form.get());
        Editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Editor));
        Editor.NewCategoryBClick();
        Editor.VarTree()->setCurrentItem(FindNode(Editor.VarTree(), "Rate"));
        QApplication::processEvents();
        EXPECT_EQ(Editor.ExprMemo()->toPlainText(), "1.5");
        EXPECT_TRUE(vek_test::SavePicture(Editor.grab(), "vareditor-loose.png"));
        V->Assign(&Kept);
    }
    TvekStyles* S = Rig.Report.Styles();
    S->Add()->SetName("Header");
    S->Items(0)->SetColor(0xFFFFE080u);
    S->Items(0)->Font()->SetSize(16);
    TvekStyleEditorForm Editor(Rig.Form.get());
    Editor.FormShow();
    Editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Editor));
    QApplication::processEvents();
    const QImage Shot = Editor.grab().toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, "styleeditor.png"));
    // The sample's fill shows in the middle of the paint box.
    const QPoint Mid = Editor.PaintBox()->geometry().center();
    EXPECT_EQ(Shot.pixelColor(Mid).rgb() & 0xFFFFFF, 0xFFE080u) << "sample fill";
}

// On a real display: the designer after New Report, and the page options brought up by an X click on
// the page settings tool button, saved for a person to look at.
TEST(PageSettingsCommandDisplay, ANewReportAndThePageOptionsFromTheToolButton) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    TDialogRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.resize(1100, 800);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    Form.SetModified(false);
    Form.Action("NewReportMI")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(Form.grab(), "designer-newreport.png"));

    QWidget* Button = nullptr;
    for (QToolBar* Bar : Form.findChildren<QToolBar*>())
        if (QWidget* W = Bar->widgetForAction(Form.Action("PageSettingsB")); W != nullptr && W->isVisible())
            Button = W;
    ASSERT_NE(Button, nullptr);
    ASSERT_TRUE(Button->isEnabled());
    bool Shown = false;
    QTimer Poll;
    Poll.setInterval(50);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        auto* Editor = dynamic_cast<TvekPageEditorForm*>(QApplication::activeModalWidget());
        if (Editor == nullptr || !Editor->isVisible()) return;
        Poll.stop();
        QTest::qWait(200);
        EXPECT_TRUE(vek_test::SavePicture(Editor->grab(), "designer-pagesettings.png"));
        Shown = true;
        Editor->CancelB->click();
    });
    Poll.start();
    const QPoint Global = Button->mapToGlobal(Button->rect().center());
    QProcess X;
    X.start(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(X.waitForFinished(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown; }, 5000)) << "xdotool's click on the tool button";
    EXPECT_FALSE(Form.Modified());
}
