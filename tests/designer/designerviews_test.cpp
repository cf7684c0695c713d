// What the designer's views show after the commands a user gives: a new report's data tree and history,
// the report tree and the tab bar after an insertion or an event, the language box and the script
// dialogs, the status bar on the script page, the place over the page after undo, redo and tab
// switches, Delete Guides, the colour pop-up's greyed-out button and the desktop's standard keys.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekReportTree.h"
#include "rtl/Dialogs.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace vekora;

namespace {

// Records the messages (each answered as No would be) and the parameters of the last file dialog,
// which is cancelled.
class TViewsDialogs : public TRecordingDialogs {
public:
    bool OpenFileDialog(TFileDialogParams& P) override {
        ++Opened;
        Last = P;
        return TRecordingDialogs::OpenFileDialog(P);
    }
    bool SaveFileDialog(TFileDialogParams& P) override {
        Last = P;
        return TRecordingDialogs::SaveFileDialog(P);
    }
    int Opened = 0;
    TFileDialogParams Last;
};

// A report listing the dataset Customers, with a data page, a report page holding a title and a master
// data band, and a second report page; its designer window, made as the report makes it.
struct TViewsRig {
    TViewsDialogs* Dialogs;
    std::unique_ptr<TDialogService> Saved;
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page;
    TvekMasterData* Band;
    std::unique_ptr<TvekDesignerForm> Form;
    TViewsRig() {
        auto Service = std::make_unique<TViewsDialogs>();
        Dialogs = Service.get();
        Saved = SetDialogService(std::move(Service));
        Report.SetIniFile(Dir.filePath(QStringLiteral("views.config")));
        auto* DS = new TvekUserDataSet(&Report);
        DS->SetName(QStringLiteral("Customers"));
        DS->SetUserName(QStringLiteral("Customers"));
        DS->Fields()->SetText(QStringLiteral("Company\nCity\n"));
        Report.DataSets()->Add(DS);
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        auto* Title = new TvekReportTitle(Page);
        Title->SetName(QStringLiteral("ReportTitle1"));
        Title->SetBounds(0, 20, 700, 40);
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, 100, 700, 100);
        (new TvekReportPage(&Report))->SetName(QStringLiteral("Page2"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
    }
    ~TViewsRig() {
        Form.reset();
        SetDialogService(std::move(Saved));
    }
    // Shown and active, small enough for the page to scroll.
    void Show() {
        Form->resize(760, 520);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void ClickAt(double X, double Y) {
        TDesignerWorkspace* W = Form->Workspace();
        const double S = W->Scale();
        W->MouseMove({}, X * S, Y * S);
        W->MouseDown(mbLeft, {}, X * S, Y * S);
        W->MouseUp(mbLeft, {}, X * S, Y * S);
    }
    // The tab that shows the page of that name (undo makes the pages anew).
    int TabOf(const char* Name) const {
        for (int I = 0; I < Report.PagesCount(); ++I)
            if (Report.Pages(I)->Name() == QLatin1String(Name)) return I + 1;
        return -1;
    }
    bool Enabled(const char* Name) const { return Form->Action(QLatin1String(Name))->isEnabled(); }
};

// The captions under the data tree's root; empty without datasets.
QStringList ViewsDataSets(TvekDesignerForm& Form) {
    QStringList Names;
    QTreeWidget* Tree = Form.DataTree()->DataTree;
    if (Tree->topLevelItemCount() == 0) return Names;
    QTreeWidgetItem* Root = Tree->topLevelItem(0);
    for (int I = 0; I < Root->childCount(); ++I) Names << Root->child(I)->text(0);
    return Names;
}

// The component whose report-tree item holds C's item, nil when C has none.
TvekComponent* ViewsTreeParent(TvekReportTreeForm* Tree, TvekComponent* C) {
    const auto& Components = Tree->Components();
    const auto& Nodes = Tree->Nodes();
    for (size_t I = 0; I < Components.size(); ++I) {
        if (Components[I] != C) continue;
        QTreeWidgetItem* Up = Nodes[I]->parent();
        for (size_t J = 0; J < Nodes.size(); ++J)
            if (Nodes[J] == Up) return Components[J];
        return nullptr;
    }
    return nullptr;
}

int ViewsRegistryIndex(TClass Class) {
    for (int I = 0; I < vekObjects()->Count(); ++I)
        if (vekObjects()->GetObjectItem(I)->ClassRef == Class && vekObjects()->GetObjectItem(I)->Flags == 0)
            return I;
    return -1;
}

} // namespace

TEST(DesignerViews, ANewReportShowsItsOwnDataAndStartsItsHistoryEmpty) {
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    EXPECT_EQ(ViewsDataSets(Form), QStringList{"Customers"});
    Rig.Band->SetHeight(60);
    Form.SetModified(true);
    ASSERT_TRUE(Rig.Enabled("UndoMI"));
    // Not saved: the changes are thrown away with the old report.
    Form.NewReportCmdExecute();
    EXPECT_EQ(Rig.Dialogs->Messages.size(), 1);
    EXPECT_EQ(Rig.Report.DataSets()->Count(), 0);
    EXPECT_TRUE(ViewsDataSets(Form).isEmpty());
    EXPECT_EQ(Form.DataTree()->DataTree->topLevelItemCount(), 0);
    EXPECT_FALSE(Rig.Enabled("UndoMI"));
    EXPECT_FALSE(Rig.Enabled("UndoB"));
    EXPECT_FALSE(Form.Undo());
    EXPECT_EQ(Rig.Report.FindObject(QStringLiteral("Page2")), nullptr);
    // The first change of the new report is the first one undo takes back.
    Form.SetModified(true);
    EXPECT_TRUE(Rig.Enabled("UndoMI"));
    ASSERT_TRUE(Form.Undo());
    EXPECT_EQ(Rig.Report.FindObject(QStringLiteral("Page2")), nullptr);
    EXPECT_FALSE(Rig.Enabled("UndoMI"));
}

TEST(DesignerViews, NewObjectsAndBandsShowInTheReportTreeWhereTheyAre) {
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.SetPage(Rig.Page);
    const int Text = ViewsRegistryIndex(TvekMemoView::StaticClass());
    ASSERT_GE(Text, 0);
    Form.PaletteButton(Text)->trigger();
    Rig.ClickAt(40, 130); // inside the master data band
    auto* Memo = dynamic_cast<TvekMemoView*>(static_cast<TvekComponent*>(Form.SelectedObjects()->Items(0)));
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Memo->Parent(), Rig.Band);
    EXPECT_EQ(ViewsTreeParent(Form.ReportTree(), Memo), Rig.Band);
    // The snapshot holds it in its band too: undo and redo give it back there (as a new object: the
    // old one is freed, so its name is read first).
    const QString MemoName = Memo->Name();
    ASSERT_TRUE(Form.Undo());
    ASSERT_TRUE(Form.Redo());
    auto* Again = dynamic_cast<TvekMemoView*>(Rig.Report.FindObject(MemoName));
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(Again->Parent()->Name(), QStringLiteral("MasterData1"));

    TvekComponent* Band = Form.InsertBand(2); // a page header
    ASSERT_NE(Band, nullptr);
    EXPECT_EQ(ViewsTreeParent(Form.ReportTree(), Band), Form.Page());
}

TEST(DesignerViews, TheScriptPageIsMarkedByItsTabAndTellsTheCaretInTheStatusBar) {
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.SetPage(Rig.Page);
    Form.CodeWindow()->Lines()->SetText(QStringLiteral("begin\n  ShowMessage('a');\nend.\n"));
    Form.CodeWindow()->UpdateView();
    // What an event's double-click does: the script page, its tab marked, the caret in the handler.
    Form.SwitchToCodeWindow();
    Form.SetCodePos(3, 2);
    EXPECT_EQ(Form.Page(), nullptr);
    EXPECT_EQ(Form.Tabs()->currentIndex(), 0);
    EXPECT_EQ(Form.CodeWindow()->GetPos(), QPoint(3, 2));
    EXPECT_EQ(Form.StatusText(0), "2; 3");
    EXPECT_EQ(Form.StatusText(1), "");
    Form.CodeWindow()->SetPos(5, 3);
    EXPECT_EQ(Form.StatusText(0), "3; 5");
    // Back on a page the caret's place is no longer told.
    Form.Tabs()->setCurrentIndex(Rig.TabOf("Page1"));
    EXPECT_EQ(Form.Page(), Rig.Page);
    EXPECT_NE(Form.StatusText(0), "3; 5");
}

TEST(DesignerViews, TheLanguageBoxAndTheScriptDialogsFollowTheReportsLanguage) {
    struct Case {
        const char* Language;
        int FilterIndex;
        const char* Ext;
    };
    const Case Cases[] = {{"PascalScript", 1, "pas"},
                          {"C++Script", 2, "cpp"},
                          {"JScript", 3, "js"},
                          {"BasicScript", 4, "vb"},
                          {"NoSuchScript", 5, ""}};
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    for (const Case& C : Cases) {
        Rig.Report.SetScriptLanguage(QLatin1String(C.Language));
        Form.ReloadReport();
        if (C.FilterIndex < 5)
            EXPECT_EQ(Form.LangCB()->currentText(), QLatin1String(C.Language));
        else
            EXPECT_EQ(Form.LangCB()->currentIndex(), -1);
        // Each dialog has its own filter text.
        const std::pair<void (TvekDesignerForm::*)(), QString> Commands[] = {
            {&TvekDesignerForm::OpenScriptBClick, vekGet(2472)},
            {&TvekDesignerForm::SaveScriptBClick, vekGet(2473)}};
        for (const auto& [Command, Filter] : Commands) {
            (Form.*Command)();
            EXPECT_EQ(Rig.Dialogs->Last.FilterIndex, C.FilterIndex) << C.Language;
            EXPECT_EQ(Rig.Dialogs->Last.DefaultExt, QLatin1String(C.Ext)) << C.Language;
            EXPECT_EQ(Rig.Dialogs->Last.Filter, Filter);
        }
    }
    // Undo of a change of language shows the language it brings back.
    Rig.Report.SetScriptLanguage(QStringLiteral("PascalScript"));
    Form.ReloadReport();
    Rig.Report.SetScriptLanguage(QStringLiteral("JScript"));
    Form.SetModified(true);
    ASSERT_TRUE(Form.Undo());
    EXPECT_EQ(Form.LangCB()->currentText(), "PascalScript");
    EXPECT_EQ(Form.ScriptDefaultExt(), "pas");
    ASSERT_TRUE(Form.Redo());
    EXPECT_EQ(Form.LangCB()->currentText(), "JScript");
    EXPECT_EQ(Form.ScriptDefaultExt(), "js");
}

TEST(DesignerViews, UndoRedoAndTabSwitchesKeepThePlaceOverThePage) {
    TViewsRig Rig;
    Rig.Show();
    TvekDesignerForm& Form = *Rig.Form;
    Form.SetScale(2);
    Form.SetPage(Rig.Page);
    QScrollBar* H = Form.ScrollBox()->horizontalScrollBar();
    QScrollBar* V = Form.ScrollBox()->verticalScrollBar();
    ASSERT_GT(H->maximum(), 120);
    ASSERT_GT(V->maximum(), 300);
    const QPoint Place(120, 300);
    Form.SetViewportPosition(Place);
    ASSERT_EQ(Form.ViewportPosition(), Place);
    Rig.Band->SetHeight(80);
    Form.SetModified(true);
    const struct {
        const char* What;
        std::function<void()> Act;
    } Steps[] = {
        {"undo", [&] { ASSERT_TRUE(Form.Undo()); }},
        {"redo", [&] { ASSERT_TRUE(Form.Redo()); }},
        {"script tab and back",
         [&] {
             Form.Tabs()->setCurrentIndex(0);
             Form.Tabs()->setCurrentIndex(Rig.TabOf("Page1"));
         }},
        {"other page and back",
         [&] {
             Form.Tabs()->setCurrentIndex(Rig.TabOf("Page2"));
             EXPECT_EQ(Form.ViewportPosition(), QPoint(0, 0));
             Form.Tabs()->setCurrentIndex(Rig.TabOf("Page1"));
         }},
    };
    for (const auto& Step : Steps) {
        Step.Act();
        EXPECT_EQ(Form.ViewportPosition(), Place) << Step.What;
    }
    Form.hide();
}

TEST(DesignerViews, DeleteGuidesRemovesTheGuidesOfTheReportPageAsOneChange) {
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.SetPage(Rig.Page);
    Rig.Page->HGuides()->Add(QStringLiteral("100"));
    Rig.Page->VGuides()->Add(QStringLiteral("50"));
    // As a guide dragged from a ruler records itself.
    Form.SetModified(true);
    ASSERT_TRUE(Rig.Enabled("DeleteGuidesMI"));
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    Form.Action(QStringLiteral("DeleteGuidesMI"))->trigger();
    EXPECT_EQ(Rig.Page->HGuides()->Count(), 0);
    EXPECT_EQ(Rig.Page->VGuides()->Count(), 0);
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots + 1);
    EXPECT_TRUE(Form.Modified());
    // Undo gives them back; on the script page the command changes nothing.
    ASSERT_TRUE(Form.Undo());
    auto* Back = dynamic_cast<TvekReportPage*>(Rig.Report.FindObject(QStringLiteral("Page1")));
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->HGuides()->Count(), 1);
    Form.SetPage(nullptr);
    Form.Action(QStringLiteral("DeleteGuidesMI"))->trigger();
    EXPECT_EQ(Back->HGuides()->Count(), 1);
}

TEST(DesignerViews, AnInsertedBandOpensItsEditorWhenTheOptionSaysSo) {
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.SetPage(Rig.Page);
    QStringList Shown;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (QWidget* Modal = QApplication::activeModalWidget(); Modal != nullptr && Modal != Form.window()) {
            Shown << QString::fromLatin1(Modal->metaObject()->className()) + u':' + Modal->objectName();
            Modal->close();
        }
    });
    Watch.start(20);
    for (bool Edit : {false, true}) {
        Form.EditAfterInsert = Edit;
        Shown.clear();
        ASSERT_NE(Form.InsertBand(6), nullptr); // a master data band: its editor picks the dataset
        EXPECT_EQ(Shown.size(), Edit ? 1 : 0) << Shown.join(u',').toStdString();
    }
    Watch.stop();
}

TEST(DesignerViews, TheGreyedOutOtherButtonOfTheColourPopUpChangesNoColour) {
    TViewsRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.SetPage(Rig.Page);
    auto* Memo = new TvekMemoView(Rig.Band);
    Memo->SetName(QStringLiteral("Memo9"));
    Memo->SetBounds(10, 10, 100, 20);
    Memo->Font()->SetColor(TAlphaColor(0xFFFF0000u));
    Form.ReloadObjects();
    Form.SelectedObjects()->Clear();
    Form.SelectedObjects()->Add(Memo);
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    Form.FontColorBClick(Form.Action(QStringLiteral("FontColorB")));
    ASSERT_NE(Form.ColorSelector(), nullptr);
    Form.ColorSelector()->Click(50, 125);
    EXPECT_EQ(Memo->Font()->Color(), TAlphaColor(0xFFFF0000u));
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots);
    EXPECT_FALSE(Form.ColorSelector()->isVisible());
}

TEST(DesignerViews, TheDesktopsStandardKeysRunTheirCommandsAndShowInTheMenus) {
    const std::pair<const char*, QKeySequence::StandardKey> Keys[] = {
        {"UndoMI", QKeySequence::Undo},     {"RedoMI", QKeySequence::Redo},
        {"SaveMI", QKeySequence::Save},     {"OpenMI", QKeySequence::Open},
        {"NewReportMI", QKeySequence::New}, {"SelectAllMI", QKeySequence::SelectAll},
        {"FindMI", QKeySequence::Find}};
    TViewsRig Rig;
    Rig.Show();
    TvekDesignerForm& Form = *Rig.Form;
    for (const auto& [Name, Key] : Keys) {
        QAction* A = Form.Action(QLatin1String(Name));
        ASSERT_FALSE(QKeySequence::keyBindings(Key).isEmpty()) << Name;
        EXPECT_EQ(A->shortcuts(), QKeySequence::keyBindings(Key)) << Name;
        EXPECT_FALSE(A->shortcut().toString(QKeySequence::NativeText).isEmpty()) << Name;
    }
    Form.SetPage(Rig.Page);
    QWidget* Surface = Form.Workspace();
    Surface->setFocus();
    ASSERT_TRUE(Surface->hasFocus());
    const auto Press = [&](QKeySequence::StandardKey Key) {
        const QKeyCombination K = QKeySequence::keyBindings(Key).first()[0];
        QTest::keyClick(QApplication::focusWidget(), K.key(), K.keyboardModifiers());
    };
    const double Height = Rig.Band->Height();
    Rig.Band->SetHeight(Height + 40);
    Form.SetModified(true);
    Press(QKeySequence::Undo);
    auto* Band = dynamic_cast<TvekBand*>(Rig.Report.FindObject(QStringLiteral("MasterData1")));
    ASSERT_NE(Band, nullptr);
    EXPECT_DOUBLE_EQ(Band->Height(), Height);
    Press(QKeySequence::Redo);
    Band = dynamic_cast<TvekBand*>(Rig.Report.FindObject(QStringLiteral("MasterData1")));
    ASSERT_NE(Band, nullptr);
    EXPECT_DOUBLE_EQ(Band->Height(), Height + 40);
    // Select all: the page's two bands.
    Form.Workspace()->setFocus();
    Press(QKeySequence::SelectAll);
    EXPECT_EQ(Form.SelectedObjects()->Count(), 2);
    // Save writes the file the report has.
    const QString File = Rig.Dir.filePath(QStringLiteral("saved.vk3"));
    Rig.Report.SetFileName(File);
    Form.SetModified(true);
    Press(QKeySequence::Save);
    EXPECT_TRUE(QFile::exists(File));
    EXPECT_FALSE(Form.Modified());
    // Open asks for a file; New makes a new report.
    Press(QKeySequence::Open);
    EXPECT_EQ(Rig.Dialogs->Opened, 1);
    Press(QKeySequence::New);
    EXPECT_EQ(Rig.Report.FindObject(QStringLiteral("Page2")), nullptr);
    Form.hide();
}
