// What an author does in the designer stays done and never brings it down: pasting in the text editor,
// saving from the script page and after undo, undo of objects the surface still points at, and values
// typed into the inspector and left by a click on the page.

#include "core/data/vekDataSets.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditMemo.h"
#include "designer/vekInsp.h"
#include "rtl/Dialogs.h"
#include "rtl/StringList.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/OnModal.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A list report as the author meets it: a Customers dataset, a master data band holding Memo3 and
// Memo4, saved in a folder of its own and opened in a designer window that is shown.
struct TAuthorRig {
    std::unique_ptr<TDialogService> Saved = SetDialogService(std::make_unique<TRecordingDialogs>());
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page = nullptr;
    TvekUserDataSet* Customers = nullptr;
    std::unique_ptr<TvekDesignerForm> Form;
    QString FileName;

    TAuthorRig() {
        Report.SetIniFile(Dir.filePath(QStringLiteral("designer.config")));
        Customers = new TvekUserDataSet(&Report);
        Customers->SetName(QStringLiteral("Customers"));
        Customers->SetUserName(QStringLiteral("Customers"));
        Customers->Fields()->SetText(QStringLiteral("Company\nCity\n"));
        Report.DataSets()->Add(Customers);
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Page->SetDefaults();
        auto* Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetTop(100);
        Band->SetHeight(40);
        Band->SetDataSet(Customers);
        for (const auto& [Name, Left] : {std::pair{"Memo3", 10.0}, std::pair{"Memo4", 200.0}}) {
            auto* M = new TvekMemoView(Band);
            M->SetName(QLatin1String(Name));
            M->SetBounds(Left, 10, 150, 20);
        }
        FileName = Dir.filePath(QStringLiteral("list.vk3"));
        Report.SaveToFile(FileName);
        Report.SetFileName(FileName);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->resize(1200, 800);
        Form->show();
        Form->activateWindow();
        (void)QTest::qWaitForWindowActive(Form.get());
        Form->SetPage(Page);
    }
    ~TAuthorRig() {
        Form.reset();
        SetDialogService(std::move(Saved));
    }
    TDesignerWorkspace* W() const { return Form->Workspace(); }
    TvekMemoView* Memo(const char* Name) const {
        return dynamic_cast<TvekMemoView*>(Report.FindObject(QLatin1String(Name)));
    }
    void Select(TvekComponent* C) const {
        Form->SelectedObjects()->Clear();
        Form->SelectedObjects()->Add(C);
        W()->SelectionChanged();
    }
};

} // namespace

namespace {

// Opens the text editor on Memo3 and, in it: Ctrl+A, a word, Return, Ctrl+C with nothing selected (the
// clipboard stays empty), Ctrl+V and Shift+Insert; then a copied line pasted as usual.
void PasteInTheTextEditor(TAuthorRig& Rig) {
    Rig.Select(Rig.Memo("Memo3"));
    QString Edited;
    const auto Seen = vek_test::OnModal<TvekMemoEditorForm>([&](TvekMemoEditorForm* Editor) {
        QPlainTextEdit* Memo = Editor->Memo;
        QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Memo, QStringLiteral("TotalMemo"));
        QTest::keyClick(Memo, Qt::Key_Return);
        QTest::keyClick(Memo, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_V, Qt::ControlModifier);
        Edited = Memo->toPlainText();
        Editor->OkB->click();
    });
    Rig.Form->ObjectEdit();
    ASSERT_TRUE(*Seen);
    EXPECT_EQ(Edited.toStdString(), "TotalMemo\nTotalMemo\n");
    EXPECT_EQ(Rig.Memo("Memo3")->Text().toStdString(), "TotalMemo\r\nTotalMemo\r\n");
}

} // namespace

// Qt's own paste of a clipboard that lists no format at all crashed the designer.
TEST(AuthorTextEditor, PastingAClipboardWithoutAFormatPastesNothing) {
    TAuthorRig Rig;
    // What an empty X clipboard gives: data that lists no format.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    PasteInTheTextEditor(Rig);
}

// The same on X, with no program owning the clipboard.
TEST(AuthorTextEditorDisplay, PastingAnEmptyXClipboardPastesNothing) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TAuthorRig Rig;
    QGuiApplication::clipboard()->clear();
    PasteInTheTextEditor(Rig);
}

namespace {

// The left edge of Memo3 in the file as it is on disk.
double SavedLeft(const QString& FileName) {
    TvekReport Loaded;
    if (!Loaded.LoadFromFile(FileName)) return -1;
    auto* M = dynamic_cast<TvekMemoView*>(Loaded.FindObject(QStringLiteral("Memo3")));
    return M != nullptr ? M->Left() : -1;
}

QString SavedScript(const QString& FileName) {
    TvekReport Loaded;
    return Loaded.LoadFromFile(FileName) ? Loaded.ScriptText()->Text() : QString();
}

// Save is within reach: File > Save shown and the Save button enabled.
bool SaveReachable(TvekDesignerForm& Form) {
    return Form.Action(QStringLiteral("SaveMI"))->isVisible() &&
           Form.Action(QStringLiteral("SaveMI"))->isEnabled() &&
           Form.Action(QStringLiteral("SaveB"))->isEnabled();
}

enum class TSaveBy { CtrlS, FileMenu, Button };

void SaveBy(TAuthorRig& Rig, TSaveBy By) {
    QWidget* Focus = Rig.Form->Page() == nullptr ? static_cast<QWidget*>(Rig.Form->CodeWindow())
                                                 : static_cast<QWidget*>(Rig.W());
    switch (By) {
    case TSaveBy::CtrlS: QTest::keyClick(Focus, Qt::Key_S, Qt::ControlModifier); break;
    case TSaveBy::FileMenu: Rig.Form->Action(QStringLiteral("SaveMI"))->trigger(); break;
    case TSaveBy::Button: Rig.Form->Action(QStringLiteral("SaveB"))->trigger(); break;
    }
}

} // namespace

TEST(AuthorSave, ScriptTypedOnTheScriptPageIsSavedByEachWayOfSaving) {
    for (const TSaveBy By : {TSaveBy::CtrlS, TSaveBy::FileMenu, TSaveBy::Button}) {
        SCOPED_TRACE(int(By));
        TAuthorRig Rig;
        TvekDesignerForm& Form = *Rig.Form;
        EXPECT_FALSE(Form.Action(QStringLiteral("SaveMI"))->isVisible());
        Form.Tabs()->setCurrentIndex(0);
        ASSERT_EQ(Form.Page(), nullptr);
        Form.CodeWindow()->setFocus();
        QTest::keyClick(Form.CodeWindow(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Form.CodeWindow(), Qt::Key_Return);
        QTest::keyClicks(Form.CodeWindow(), QStringLiteral("// kept by save"));
        EXPECT_TRUE(Form.Modified());
        EXPECT_TRUE(SaveReachable(Form));
        SaveBy(Rig, By);
        EXPECT_TRUE(SavedScript(Rig.FileName).contains(QStringLiteral("// kept by save")));
        EXPECT_FALSE(Form.Modified());
        EXPECT_FALSE(Form.Action(QStringLiteral("SaveMI"))->isVisible());
    }
}

TEST(AuthorSave, SavingKeepsTheUndoStepsAndSaveWorksAfterUndoAndRedo) {
    TAuthorRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TvekUndoBuffer& Buffer = *Form.UndoBuffer();
    TvekMemoView* Memo3 = Rig.Memo("Memo3");
    Memo3->SetLeft(50);
    Form.OnModify(Rig.W());
    Rig.Memo("Memo3")->SetLeft(90);
    Form.OnModify(Rig.W());
    ASSERT_EQ(Buffer.UndoCount(), 3);
    ASSERT_TRUE(Form.Undo());
    ASSERT_EQ(Rig.Memo("Memo3")->Left(), 50);

    // Saving writes the report and leaves its history as it was: the Redo step stays, and the next
    // Undo goes back one change.
    SaveBy(Rig, TSaveBy::CtrlS);
    EXPECT_EQ(SavedLeft(Rig.FileName), 50);
    EXPECT_EQ(Buffer.UndoCount(), 2);
    EXPECT_EQ(Buffer.RedoCount(), 1);
    EXPECT_TRUE(Form.Action(QStringLiteral("RedoMI"))->isEnabled());
    EXPECT_FALSE(Form.Modified());

    // Undo by its key, then save from the menu; Redo from the menu, then save by Ctrl+S: each time Save
    // is there and writes the state shown, and the step beyond stays to be redone.
    QTest::keyClick(Rig.W(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Rig.Memo("Memo3")->Left(), 10);
    EXPECT_TRUE(Form.Modified());
    ASSERT_TRUE(SaveReachable(Form));
    SaveBy(Rig, TSaveBy::FileMenu);
    EXPECT_EQ(SavedLeft(Rig.FileName), 10);
    EXPECT_EQ(Buffer.RedoCount(), 2);

    Form.Action(QStringLiteral("RedoMI"))->trigger();
    EXPECT_EQ(Rig.Memo("Memo3")->Left(), 50);
    ASSERT_TRUE(SaveReachable(Form));
    SaveBy(Rig, TSaveBy::CtrlS);
    EXPECT_EQ(SavedLeft(Rig.FileName), 50);
    EXPECT_FALSE(Form.Modified());
    ASSERT_TRUE(Form.Redo());
    EXPECT_EQ(Rig.Memo("Memo3")->Left(), 90);
}

TEST(AuthorScriptPage, UndoThereUndoesTheTypingAndNotTheReport) {
    TAuthorRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TvekComponent* Band = Form.InsertBand(0);
    ASSERT_NE(Band, nullptr);
    const QString BandName = Band->Name();
    const QString Script = Rig.Report.ScriptText()->Text();
    Form.Tabs()->setCurrentIndex(0);
    Form.CodeWindow()->setFocus();
    EXPECT_FALSE(Form.Action(QStringLiteral("UndoMI"))->isEnabled()); // nothing typed yet
    QTest::keyClick(Form.CodeWindow(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Form.CodeWindow(), QStringLiteral("// one"));
    EXPECT_TRUE(Form.Action(QStringLiteral("UndoMI"))->isEnabled());
    // Edit > Undo takes the typing back a step at a time, and nothing else.
    Form.Action(QStringLiteral("UndoMI"))->trigger();
    EXPECT_TRUE(Form.CodeWindow()->Lines()->Text().contains(QStringLiteral("// on\n")));
    int Steps = 1;
    for (; Steps < 20 && Form.Action(QStringLiteral("UndoMI"))->isEnabled(); ++Steps)
        Form.Action(QStringLiteral("UndoMI"))->trigger();
    EXPECT_EQ(Steps, 6);
    EXPECT_EQ(Form.CodeWindow()->Lines()->Text(), Script);
    EXPECT_EQ(Rig.Report.ScriptText()->Text(), Script);
    EXPECT_FALSE(Form.Undo()); // nothing left to undo there: the band stays
    EXPECT_NE(Rig.Report.FindObject(BandName), nullptr);
    // Back on the page, the first Undo takes the band away: the typing undone is no change of its own.
    Form.SetPage(Rig.Page);
    EXPECT_TRUE(Form.Undo());
    EXPECT_EQ(Rig.Report.FindObject(BandName), nullptr);
    // Redo on the script page redoes that report change, and the script page stays shown.
    Form.Tabs()->setCurrentIndex(0);
    ASSERT_TRUE(Form.Action(QStringLiteral("RedoMI"))->isEnabled());
    Form.Action(QStringLiteral("RedoMI"))->trigger();
    EXPECT_NE(Rig.Report.FindObject(BandName), nullptr);
    EXPECT_EQ(Form.Page(), nullptr);
}

TEST(AuthorScriptPage, AFieldDroppedFromTheDataTreeGoesInAsItsExpression) {
    TAuthorRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.Tabs()->setCurrentIndex(0);
    TvekDataTreeForm* Tree = Form.DataTree();
    Tree->ShowTab(0);
    QTreeWidgetItem* City = nullptr;
    for (QTreeWidgetItemIterator It(Tree->DataTree); *It != nullptr && City == nullptr; ++It)
        if ((*It)->text(0) == u"City") City = *It;
    ASSERT_NE(City, nullptr);
    EXPECT_FALSE(Form.CodeDropAccepted(Tree->DataTree)); // no item chosen yet
    Tree->DataTree->setCurrentItem(City);
    EXPECT_FALSE(Form.CodeDropAccepted(Form.Inspector()));
    ASSERT_TRUE(Form.CodeDropAccepted(Tree->DataTree));
    Form.CodeDrop(QPointF(2, 2));
    EXPECT_TRUE(Form.CodeWindow()->Lines()->Text().startsWith(QStringLiteral("<Customers.\"City\">")))
        << Form.CodeWindow()->Lines()->Text().toStdString();
    EXPECT_TRUE(Form.Modified());
}

// The field pop-up's marker points at a text object of the page shown; undo, redo, delete, a new
// report and a page switch free or hide that object, and the surface must let go of it first.
TEST(AuthorUndo, TheFieldMarkersObjectIsLetGoWhenUndoOrAPageSwitchTakesItAway) {
    TAuthorRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TDesignerWorkspace* W = Rig.W();
    const double S = W->Scale();
    const auto At = [S](double X, double Y) { return QPoint(int(X * S), int(Y * S)); };
    // Insert a text object into the data band, as the text tool and a click do.
    auto* Band = dynamic_cast<TvekBand*>(Rig.Report.FindObject(QStringLiteral("MasterData1")));
    ASSERT_NE(Band, nullptr);
    const double Row = Band->Top() + 12;
    W->SetInsertion(TvekMemoView::StaticClass(), 94.5, 18.9, 0);
    QTest::mouseMove(W, At(420, Row));
    QTest::mouseClick(W, Qt::LeftButton, {}, At(420, Row));
    ASSERT_EQ(Form.SelectedObjects()->Count(), 1);
    auto* Inserted =
        dynamic_cast<TvekMemoView*>(static_cast<TvekComponent*>(Form.SelectedObjects()->Items(0)));
    ASSERT_NE(Inserted, nullptr);
    const QString Name = Inserted->Name();
    QTest::mouseMove(W, At(Inserted->Left() + 5, Inserted->AbsTop() + 5));
    ASSERT_EQ(W->PopupMemo(), Inserted); // the marker shows on it
    (void)W->grab();

    QTest::keyClick(W, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(Rig.Report.FindObject(Name), nullptr);
    EXPECT_EQ(W->PopupMemo(), nullptr);
    (void)W->grab(); // drawing reads nothing freed
    QTest::mouseMove(W, At(420 + 5, Row + 5));
    QTest::mouseClick(W, Qt::LeftButton, {}, At(420 + 90, Row + 2)); // where the marker was

    // Redone, it offers its marker again; deleting it lets go of it as well.
    ASSERT_TRUE(Form.Redo());
    auto* Again = dynamic_cast<TvekMemoView*>(Rig.Report.FindObject(Name));
    ASSERT_NE(Again, nullptr);
    QTest::mouseMove(W, At(Again->Left() + 5, Again->AbsTop() + 5));
    ASSERT_EQ(W->PopupMemo(), Again);
    Rig.Select(Again);
    Form.DeleteCmdExecute();
    EXPECT_EQ(W->PopupMemo(), nullptr);
    (void)W->grab();

    // On the data page the marker of the report page's object is gone, and a choice from a pop-up
    // left open binds nothing there.
    TvekMemoView* Memo3 = Rig.Memo("Memo3");
    QTest::mouseMove(W, At(Memo3->Left() + 5, Memo3->AbsTop() + 5));
    ASSERT_EQ(W->PopupMemo(), Memo3);
    int DataTab = -1;
    for (int I = 0; I < Rig.Report.PagesCount(); ++I)
        if (dynamic_cast<TvekDataPage*>(Rig.Report.Pages(I)) != nullptr) DataTab = I + 1;
    ASSERT_GT(DataTab, 0);
    // Undo and redo loaded the report anew: its page is found by name.
    TvekComponent* Page1 = Rig.Report.FindObject(QStringLiteral("Page1"));
    Form.Tabs()->setCurrentIndex(DataTab);
    ASSERT_NE(Form.Page(), Page1);
    EXPECT_EQ(W->PopupMemo(), nullptr);
    QTest::mouseMove(W, At(Memo3->Left() + 5, Memo3->AbsTop() + 5));
    EXPECT_EQ(W->PopupMemo(), nullptr);
    W->DoLBClick(QStringLiteral("City"));
    EXPECT_TRUE(Memo3->DataField().isEmpty());
    (void)W->grab();

    // A new report frees every object of the old one.
    Form.SetPage(Page1);
    QTest::mouseMove(W, At(Memo3->Left() + 5, Memo3->AbsTop() + 5));
    ASSERT_EQ(W->PopupMemo(), Memo3);
    Form.NewReportCmdExecute();
    EXPECT_EQ(Rig.Report.FindObject(QStringLiteral("Memo3")), nullptr);
    EXPECT_EQ(W->PopupMemo(), nullptr);
    (void)W->grab();
}

namespace {

// Selects the inspector's row Name (a sub-row of Parent when given), clicks into its value and types
// Text without Enter.
bool TypeIntoRow(TvekObjectInspector* I, const QString& Name, const QString& Text,
                 const QString& Parent = {}) {
    int Row = I->FindRow(Parent.isEmpty() ? Name : Parent);
    if (Row < 0) return false;
    if (!Parent.isEmpty()) {
        I->Row(Row)->SetExpanded(true);
        I->DoResize();
        int Sub = -1;
        for (int R = Row + 1; R < I->RowCount() && I->RowDepth(R) > 0 && Sub < 0; ++R)
            if (I->Row(R)->Editor()->GetName() == Name) Sub = R;
        if (Sub < 0) return false;
        Row = Sub;
    }
    I->SetItemIndex(Row);
    QTest::mouseClick(I->Edit1(), Qt::LeftButton);
    I->Edit1()->setFocus();
    QTest::keyClick(I->Edit1(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(I->Edit1(), Text);
    return I->Edit1()->hasFocus();
}

} // namespace

// A value typed into the inspector counts once the author clicks another object on the page, as it
// does when they click another row.
TEST(AuthorInspector, AValueTypedAndLeftByAClickOnThePageIsKept) {
    struct Case {
        const char* Selected;
        const char* Parent;
        const char* Row;
        const char* Typed;
    };
    for (const Case& C : {Case{"Memo3", "", "GapX", "7"}, Case{"", "ReportOptions", "Author", "Kept"}}) {
        SCOPED_TRACE(C.Row);
        TAuthorRig Rig;
        TvekObjectInspector* I = Rig.Form->Inspector();
        if (*C.Selected != 0)
            Rig.Select(Rig.Memo(C.Selected));
        else
            Rig.Select(&Rig.Report);
        ASSERT_TRUE(TypeIntoRow(I, QLatin1String(C.Row), QLatin1String(C.Typed), QLatin1String(C.Parent)));
        TvekMemoView* Memo4 = Rig.Memo("Memo4");
        const double S = Rig.W()->Scale();
        const QPoint OnMemo4(int((Memo4->Left() + 20) * S), int((Memo4->AbsTop() + 5) * S));
        QTest::mouseMove(Rig.W(), OnMemo4);
        QTest::mouseClick(Rig.W(), Qt::LeftButton, {}, OnMemo4);
        ASSERT_EQ(Rig.Form->SelectedObjects()->Items(0), Memo4);
        if (*C.Selected != 0)
            EXPECT_EQ(Rig.Memo(C.Selected)->GapX(), 7);
        else
            EXPECT_EQ(Rig.Report.ReportOptions()->Author.toStdString(), C.Typed);
        EXPECT_TRUE(Rig.Form->Modified());
    }
}

// The DataField of a text object without a dataset has nothing to list; the drop-down button, one for
// every row, still opens the lists of the other rows afterwards.
TEST(AuthorInspector, AnEmptyValueListLeavesTheDropDownsUsable) {
    TAuthorRig Rig;
    TvekObjectInspector* I = Rig.Form->Inspector();
    Rig.Select(Rig.Memo("Memo3"));
    const int DataField = I->FindRow(QStringLiteral("DataField"));
    ASSERT_GE(DataField, 0);
    I->SetItemIndex(DataField);
    ASSERT_TRUE(I->ComboBtn()->isVisible());
    QTest::mouseClick(I->ComboBtn(), Qt::LeftButton);
    EXPECT_EQ(I->ValueList(), nullptr);
    EXPECT_TRUE(I->ComboBtn()->isEnabled());
    I->SetItemIndex(I->FindRow(QStringLiteral("DataSet")));
    QTest::mouseClick(I->ComboBtn(), Qt::LeftButton);
    ASSERT_NE(I->ValueList(), nullptr);
    I->ValueList()->close();
}
