// The designer's tool windows: the data tree, the report tree, the evaluate and watch windows and the
// expression editor, and what the surface does with them (drops from the data tree, the field pop-up,
// Escape while pasted objects follow the mouse).

#include "core/data/vekDataSets.h"
#include "core/data/vekVariables.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditExpr.h"
#include "designer/vekEditReport.h"
#include "designer/vekEditStrings.h"
#include "designer/vekEditVar.h"
#include "designer/vekEvaluateForm.h"
#include "designer/vekInsp.h"
#include "designer/vekReportTree.h"
#include "designer/vekWatchForm.h"
#include "rtl/Bitmap.h"
#include "rtl/Dialogs.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "script/runtime/tl_iinterpreter.h"
#include "script/runtime/tl_itools.h"
#include "script/runtime/tl_xml.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/OnModal.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/Xdo.h"
#include "tests/support/XdoDrag.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Message boxes are answered OK and kept; file dialogs are cancelled.
using TToolsDialogs = TRecordingDialogs;

// A dataset whose fields are as wide as Width characters.
class TWideDataSet : public TvekUserDataSet {
public:
    using TvekUserDataSet::TvekUserDataSet;
    // The field name is ignored, so each field reports the same width. The default of 80 lies
    // above the 50 characters at which a drop caps its width, which lets a drop test see the cap
    // at work.
    int GetDisplayWidth(const QString&) override { return Width; }
    int Width = 80;
};

// A report with datasets Customers (Company, CustNo, Addr; 80 characters wide), SpareParts and Parts,
// two variable categories, and a page with a title and a master data band on Customers holding one
// text object; its designer window, made as the report makes it (not shown).
struct TToolsRig {
    // A plain pointer to the service now installed by SetDialogService, which owns it. It must not
    // be used once the destructor has put the former service back.
    TToolsDialogs* Dialogs;
    // The service that was in place before the rig, held here so the destructor can return it.
    std::unique_ptr<TDialogService> Saved;
    vek_test::TIniFileScope IniFile;
    // Declared before Report and Form, so the folder with the settings file is removed only after
    // both are gone.
    QTemporaryDir Dir;
    TvekReport Report;
    // This and the four pointers below are never deleted by the rig. Each object is created with
    // the report, or an object on it, as its parent.
    TvekReportPage* Page;
    TvekReportTitle* Title;
    TvekMasterData* Band;
    TvekMemoView* Memo;
    TWideDataSet* Customers;
    // Points into Report, so it must go first. It is empty when the rig is built with MakeForm
    // false, and between a reset and the next Open.
    std::unique_ptr<TvekDesignerForm> Form;

    // Gives a dataset the same Name and UserName, so a test can look for one word both in the tree
    // and in the inserted text. Fields holds one name per line: "Name\nCost\n" gives Name and
    // Cost.
    TvekUserDataSet* AddDataSet(const QString& Name, const QString& Fields) {
        // The choice goes by the exact name. The constructor relies on it when it casts the result
        // for Customers to TWideDataSet.
        auto* DS =
            Name == QLatin1String("Customers") ? new TWideDataSet(&Report) : new TvekUserDataSet(&Report);
        DS->SetName(Name);
        DS->SetUserName(Name);
        DS->Fields()->SetText(Fields);
        // The order of these calls is the report order the data tree shows while sorting is off.
        Report.DataSets()->Add(DS);
        return DS;
    }

    // Builds the whole report before the designer, so the window opens on finished content. With
    // MakeForm false, Form stays null and neither Data nor W may be called until Open has run.
    explicit TToolsRig(bool MakeForm = true) {
        auto Service = std::make_unique<TToolsDialogs>();
        // Taken before the move, because Service is empty afterwards.
        Dialogs = Service.get();
        Saved = SetDialogService(std::move(Service));
        // Named before Open creates the designer, so the window works with a settings file in the
        // temporary folder from the start.
        Report.SetIniFile(Dir.filePath(QStringLiteral("tools.config")));
        Customers =
            static_cast<TWideDataSet*>(AddDataSet(QStringLiteral("Customers"), "Company\nCustNo\nAddr\n"));
        // SpareParts goes in ahead of Parts, so report order and sorted order differ. One name
        // also ends with the other, which shows whether names are compared whole.
        AddDataSet(QStringLiteral("SpareParts"), "Part\n");
        AddDataSet(QStringLiteral("Parts"), "Name\nCost\n");
        TvekVariables* V = Report.Variables();
        // A leading space makes the entry a category, and the entries after it belong to it until
        // the next category. Sum therefore falls under Totals and Heading under Titles.
        V->Add()->SetName(QStringLiteral(" Totals"));
        V->Add()->SetName(QStringLiteral("Sum"));
        V->Add()->SetName(QStringLiteral(" Titles"));
        V->Add()->SetName(QStringLiteral("Heading"));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Title = new TvekReportTitle(Page);
        Title->SetName(QStringLiteral("ReportTitle1"));
        // The title covers 20 to 60 on the page and the data band 100 to 180, so the two never
        // overlap and a height picks out one of them.
        Title->SetTop(20);
        Title->SetHeight(40);
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetTop(100);
        Band->SetHeight(80);
        Band->SetDataSet(Customers);
        Memo = new TvekMemoView(Band);
        Memo->SetName(QStringLiteral("Memo1"));
        // On the page the object covers 200 to 320 across and 110 to 130 down. The mouse positions
        // in the pop-up tests, such as 220 and 320 - 8, are worked out from this.
        Memo->SetBounds(200, 10, 120, 20); // band-relative: 110 on the page
        if (MakeForm) Open();
    }
    // Calls FormShow directly, so the window is set up without appearing on a screen. It can be
    // called again after Form.reset() to open a second designer on the same report.
    void Open() {
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(Page);
    }
    // The designer goes while the recording dialogs are still installed, so a message box during
    // its closing would still be answered. Report is a member and is destroyed after this body,
    // later than the window that uses it.
    ~TToolsRig() {
        Form.reset();
        SetDialogService(std::move(Saved));
    }
    TvekDataTreeForm* Data() const { return Form->DataTree(); }
    TDesignerWorkspace* W() const { return Form->Workspace(); }
};

// The child of Parent captioned Text; nil when none.
QTreeWidgetItem* ToolsChild(QTreeWidgetItem* Parent, const QString& Text) {
    // Looks at direct children only and returns the first exact match. Parent must not be null, so
    // nested calls need the outer item to exist.
    for (int I = 0; I < Parent->childCount(); ++I)
        if (Parent->child(I)->text(0) == Text) return Parent->child(I);
    return nullptr;
}

// Lists direct children from top to bottom, so one comparison with a QStringList checks names,
// count and order together.
QStringList ToolsCaptions(QTreeWidgetItem* Parent) {
    QStringList Names;
    for (int I = 0; I < Parent->childCount(); ++I) Names << Parent->child(I)->text(0);
    return Names;
}

// The cast is unchecked: Item must be a TvekTreeViewItem and not null.
int ToolsImage(QTreeWidgetItem* Item) {
    return static_cast<TvekTreeViewItem*>(Item)->CloseImageIndex();
}

// The first item anywhere in Tree whose caption starts with Prefix.
QTreeWidgetItem* ToolsFind(QTreeWidget* Tree, const QString& Prefix) {
    // The iterator visits a parent before its children and the first match wins. A prefix has to
    // be long enough: "Page#" passes over the system variable "Page", while "Page" would stop at
    // it.
    for (QTreeWidgetItemIterator It(Tree); *It; ++It)
        if ((*It)->text(0).startsWith(Prefix)) return *It;
    return nullptr;
}

// Selects the field Company in Tree and gives the screen point of its item, where a drag starts.
QPoint ToolsCompanyOnScreen(TvekTreeView* Tree) {
    QTreeWidgetItem* Company = ToolsFind(Tree, "Company");
    Tree->setCurrentItem(Company);
    // Lets pending layout and scrolling finish, since the item's rectangle is read next and would
    // otherwise be out of date.
    QApplication::processEvents();
    // The item's rectangle is in viewport coordinates, while the mouse is driven in screen
    // coordinates.
    return Tree->viewport()->mapToGlobal(Tree->visualItemRect(Company).center());
}

// Shows Form modally and runs Act once it is up; a form Act leaves open is closed with mrAbort.
TModalResult ToolsRunModal(TvekForm& Form, const std::function<void()>& Act) {
    // ShowModal blocks, so the work is queued first and runs from the dialog's own event loop. The
    // lambda may hold references because ShowModal returns only after it has run.
    QTimer::singleShot(0, &Form, [&] {
        Act();
        // An ASSERT that fails inside Act leaves only Act, so this line still runs and ends the
        // modal loop instead of letting the test hang. A result Act set by closing the form is
        // kept.
        if (Form.isVisible()) Form.SetModalResult(mrAbort);
    });
    return Form.ShowModal();
}

// Compares addresses and never reads through Object, so it can also ask about an object that has
// been freed since.
bool ToolsHas(const TList* List, const void* Object) {
    for (int I = 0; I < List->Count(); ++I)
        if (List->Items(I) == Object) return true;
    return false;
}

} // namespace

// Checks one tree in report order, then the same tree after the sort box is clicked, and last the
// variables tree, which the box leaves alone.
TEST(DataTree, ShowsDatasetsFieldsAndVariablesWithTheirPicturesInReportOrderOrSorted) {
    TToolsRig R;
    TvekDataTreeForm* D = R.Data();
    ASSERT_NE(D, nullptr);
    EXPECT_FALSE(D->CBPanel->isHidden());
    ASSERT_EQ(D->DataTree->topLevelItemCount(), 1);
    QTreeWidgetItem* Root = D->DataTree->topLevelItem(0);
    EXPECT_EQ(Root->text(0), "Data");
    EXPECT_EQ(ToolsImage(Root), 72);
    EXPECT_EQ(ToolsCaptions(Root), QStringList({"Customers", "SpareParts", "Parts"}));
    QTreeWidgetItem* Customers = ToolsChild(Root, "Customers");
    EXPECT_EQ(ToolsImage(Customers), 72);
    EXPECT_EQ(ToolsCaptions(Customers), QStringList({"Company", "CustNo", "Addr"}));
    EXPECT_EQ(ToolsImage(Customers->child(0)), 54);
    EXPECT_FALSE(D->DataTree->IconOf(54).isNull());
    for (int I = 0; I < Root->childCount(); ++I) EXPECT_TRUE(Root->child(I)->isExpanded()) << I;

    D->SortCB->click();
    // The root is fetched again because sorting rebuilds the content, and the old item need not
    // outlive that.
    Root = D->DataTree->topLevelItem(0);
    // Sorting works on both levels: Parts moves ahead of SpareParts, and within Customers the
    // field Addr moves ahead of Company and CustNo.
    EXPECT_EQ(ToolsCaptions(Root), QStringList({"Customers", "Parts", "SpareParts"}));
    EXPECT_EQ(ToolsCaptions(ToolsChild(Root, "Customers")), QStringList({"Addr", "Company", "CustNo"}));

    QTreeWidgetItem* Vars = D->VariablesTree->topLevelItem(0);
    EXPECT_EQ(Vars->text(0), "Variables");
    EXPECT_EQ(ToolsImage(Vars), 66);
    // Sorting is still on, yet Totals stays ahead of Titles, so categories keep the report's
    // order. The leading space that marks them is not shown, and the system variables come last.
    EXPECT_EQ(ToolsCaptions(Vars), QStringList({"Totals", "Titles", "System variables"}));
    EXPECT_EQ(ToolsImage(ToolsChild(Vars, "Totals")), 66);
    EXPECT_EQ(ToolsCaptions(ToolsChild(Vars, "Totals")), QStringList({"Sum"}));
    EXPECT_EQ(ToolsImage(ToolsChild(ToolsChild(Vars, "Totals"), "Sum")), 224);
    EXPECT_EQ(ToolsCaptions(ToolsChild(Vars, "System variables")),
              QStringList({"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#",
                           "CopyName#"}));
}

// Uses the data tree on its own, without a designer, which shows that SetReport followed by
// UpdateItems is enough to fill it.
TEST(DataTree, AReportWithoutDatasetsShowsTheNoDataText) {
    TvekReport Report;
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    QWidget Owner;
    TvekDataTreeForm D(&Owner);
    D.SetReport(&Report);
    D.UpdateItems();
    // With no dataset there is not even a "Data" root, so code that takes topLevelItem(0) must
    // expect null.
    EXPECT_EQ(D.DataTree->topLevelItemCount(), 0);
    EXPECT_TRUE(D.NoDataL->text().startsWith("No data available\r\n\r\nGo to the"));
    // Nothing is selected, and the text to insert is then empty rather than an error.
    EXPECT_TRUE(D.GetFieldName().isEmpty());
}

// The folded names live in one list shared by all data trees of the process. The test empties it
// before it starts and again at the end, so it neither inherits nor leaves folded datasets.
TEST(DataTree, CollapsedDatasetsStayCollapsedInTheNextDesignerByWholeName) {
    vekDataTreeCollapsed().clear();
    TToolsRig R;
    QTreeWidgetItem* Root = R.Data()->DataTree->topLevelItem(0);
    ToolsChild(Root, "SpareParts")->setExpanded(false);
    // A refill keeps what the user folded.
    R.Data()->UpdateItems();
    Root = R.Data()->DataTree->topLevelItem(0);
    EXPECT_FALSE(ToolsChild(Root, "SpareParts")->isExpanded());
    // The list is read once the window is gone, because by then the folded names must have been
    // handed over to it.
    R.Form.reset();
    EXPECT_EQ(vekDataTreeCollapsed(), QStringList({"SpareParts"}));
    R.Open();
    Root = R.Data()->DataTree->topLevelItem(0);
    EXPECT_FALSE(ToolsChild(Root, "SpareParts")->isExpanded());
    // Parts is the tail of SpareParts, so a comparison by part of the name would wrongly fold it
    // too.
    EXPECT_TRUE(ToolsChild(Root, "Parts")->isExpanded());
    EXPECT_TRUE(ToolsChild(Root, "Customers")->isExpanded());
    // The window is closed before the list is cleared. In the other order its closing would put
    // SpareParts back into the shared list for the tests that follow.
    R.Form.reset();
    vekDataTreeCollapsed().clear();
}

// GetFieldName answers for the current item of the active tab. The table runs through the four
// tabs, and the checks after it cover categories, the description labels and a tab number that
// does not exist.
TEST(DataTree, TextToInsertForEachKindOfItem) {
    TToolsRig R;
    TvekDataTreeForm* D = R.Data();
    TtlScript* S = R.Report.Script();
    // A handler that does nothing. The routines are only listed by their declarations and never
    // called.
    const auto None = [](TObject*, TClass, const QString&, Variant&) { return Variant(); };
    // The routines are registered after the designer has opened but before its functions tab is
    // shown, and the tab is expected to list them.
    S->AddMethod(QStringLiteral("function Answer: Integer"), TtlCallMethodEvent(None),
                 QStringLiteral("ctOther"), QStringLiteral("AnswerDesc"));
    S->AddMethod(QStringLiteral("procedure Ring"), TtlCallMethodEvent(None), QStringLiteral("ctOther"));
    // Three parameters in two groups: a and b share a type and c has its own. The inserted text
    // has one comma between each pair, so it is "Blend(,,)" with two commas.
    S->AddMethod(QStringLiteral("function Blend(a, b: Integer; c: String): String"), TtlCallMethodEvent(None),
                 QStringLiteral("ctOther"));
    S->AddMethod(QStringLiteral("function Secret: Integer"), TtlCallMethodEvent(None),
                 QStringLiteral("hidden"));

    // Tab is the index given to ShowTab, Item a caption prefix for ToolsFind, and Want the text to
    // insert, empty where the item offers none.
    struct TCase {
        int Tab;
        QString Item;
        QString Want;
    };
    const TCase Cases[] = {
        {0, "Company", "<Customers.\"Company\">"},
        {0, "Customers", ""}, // a dataset item has children
        {1, "Page#", "<Page#>"},
        {1, "Sum", "<Sum>"},
        {2, "Answer", "Answer"},
        {2, "Ring", ""}, // no parameters and no colon
        {2, "Blend(", "Blend(,,)"},
        {2, "IntToStr(", "IntToStr()"},
        {3, "TObject", ""},
    };
    for (const TCase& C : Cases) {
        // The tab has to be switched before the item is chosen, because GetFieldName reads the
        // tree of the active tab.
        D->ShowTab(C.Tab);
        EXPECT_EQ(D->GetActivePage(), C.Tab);
        QTreeWidget* Tree = C.Tab == 0   ? D->DataTree
                            : C.Tab == 1 ? D->VariablesTree
                            : C.Tab == 2 ? D->FunctionsTree
                                         : D->ClassesTree;
        QTreeWidgetItem* Item = ToolsFind(Tree, C.Item);
        // Stops the test when the item is missing, since a null current item would only give a
        // misleading empty text below.
        ASSERT_NE(Item, nullptr) << C.Item.toStdString();
        Tree->setCurrentItem(Item);
        EXPECT_EQ(D->GetFieldName(), C.Want) << C.Item.toStdString();
        // IsDataField depends on the tab and not on the item: it holds for the dataset Customers
        // as well, although that has no text to insert.
        EXPECT_EQ(D->IsDataField(), C.Tab == 0);
    }
    // Categories read as their texts; a routine of the hidden category is not shown; a function shows
    // its declaration and description.
    D->ShowTab(2);
    QTreeWidgetItem* Functions = D->FunctionsTree->topLevelItem(0);
    EXPECT_EQ(Functions->text(0), "Functions");
    EXPECT_NE(ToolsChild(Functions, "String"), nullptr);
    EXPECT_NE(ToolsChild(Functions, "Other"), nullptr);
    EXPECT_EQ(ToolsFind(D->FunctionsTree, "Secret"), nullptr);
    QTreeWidgetItem* Answer = ToolsFind(D->FunctionsTree, "Answer");
    EXPECT_EQ(ToolsImage(Answer), 52);
    D->FunctionsTree->setCurrentItem(Answer);
    EXPECT_EQ(D->FunctionNameL->text(), "function Answer: Integer");
    EXPECT_EQ(D->FunctionDescL->text(), "AnswerDesc");
    // Choosing a category must clear the declaration left by the routine chosen before it.
    D->FunctionsTree->setCurrentItem(Functions);
    EXPECT_TRUE(D->FunctionNameL->text().isEmpty());
    D->ShowTab(3);
    QTreeWidgetItem* Classes = D->ClassesTree->topLevelItem(0);
    EXPECT_EQ(Classes->text(0), "Classes");
    ASSERT_GT(Classes->childCount(), 0);
    EXPECT_EQ(ToolsImage(Classes->child(0)), 78);
    // A class that has not been opened carries the single child "more..." in place of its members.
    EXPECT_EQ(ToolsCaptions(Classes->child(0)), QStringList({"more..."}));
    D->ShowTab(7); // no such tab
    // An unknown tab number is ignored, so the classes tab stays active.
    EXPECT_EQ(D->GetActivePage(), 3);
}

// The data tree follows the designer's selection when exactly one dataset is selected, and drops
// its current item when the selection grows to two objects.
TEST(DataTree, FollowsADatasetSelectedInTheDesigner) {
    TToolsRig R;
    TvekDataTreeForm* D = R.Data();
    D->ShowTab(0);
    TList* Sel = R.Form->SelectedObjects();
    Sel->Clear();
    // The list compares and holds bare addresses, so the dataset is turned into its TvekComponent
    // base first and the address stored is the component's.
    Sel->Add(static_cast<TvekComponent*>(R.Customers));
    // The tests change the selection list directly and then call UpdateInspector, which carries
    // the change to the tool windows.
    R.Form->UpdateInspector();
    ASSERT_NE(D->DataTree->currentItem(), nullptr);
    EXPECT_EQ(D->DataTree->currentItem()->text(0), "Customers");
    Sel->Add(R.Memo);
    R.Form->UpdateInspector();
    EXPECT_EQ(D->DataTree->currentItem(), nullptr);
}

// Covers both directions: first the content and pictures, then a choice in the tree changing the
// designer's selection, and last the designer's selection changing the tree's current item.
TEST(ReportTree, ShowsTheReportsObjectsWithTheirPicturesAndFollowsTheSelection) {
    TToolsRig R;
    TvekReportTreeForm* T = R.Form->ReportTree();
    ASSERT_NE(T, nullptr);
    QTreeWidgetItem* Top = T->Tree->topLevelItem(0);
    EXPECT_EQ(Top->text(0), "Report");
    EXPECT_EQ(ToolsImage(Top), 134);
    QTreeWidgetItem* P = ToolsChild(Top, "Page1");
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(ToolsImage(P), 135);
    EXPECT_EQ(ToolsImage(ToolsChild(Top, "Data")), 53);
    QTreeWidgetItem* B = ToolsChild(P, "MasterData1");
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(ToolsImage(B), 162);
    EXPECT_EQ(ToolsImage(ToolsChild(P, "ReportTitle1")), 154);
    ASSERT_NE(ToolsChild(B, "Memo1"), nullptr);
    EXPECT_EQ(ToolsImage(ToolsChild(B, "Memo1")), 102);
    for (QTreeWidgetItemIterator It(T->Tree); *It; ++It) {
        // Leaves are skipped because being expanded means something only for items with children.
        if ((*It)->childCount() > 0) {
            EXPECT_TRUE((*It)->isExpanded());
        }
    }
    // A class the object registry does not know has no picture.
    EXPECT_EQ(TvekReportTreeForm::ImageOf(R.Customers), -1);
    // A detail band shares the picture of the master data band. The new band gets the page as its
    // parent and is not deleted by the test.
    EXPECT_EQ(TvekReportTreeForm::ImageOf(new TvekDetailData(R.Page)), 162);

    // A click selects that object alone; the designer's selection shows in the tree.
    T->Tree->setCurrentItem(ToolsChild(B, "Memo1"));
    ASSERT_EQ(R.Form->SelectedObjects()->Count(), 1);
    EXPECT_EQ(R.Form->SelectedObjects()->Items(0), R.Memo);
    // With two objects selected the current item is the band, which was added first. The data tree
    // behaves differently and clears its current item for two objects.
    R.Form->SelectedObjects()->Clear();
    R.Form->SelectedObjects()->Add(R.Band);
    R.Form->SelectedObjects()->Add(R.Memo);
    R.Form->UpdateInspector();
    EXPECT_EQ(T->Tree->currentItem(), B);
}

// Choosing an object in the tree selects it in both cases. The shown page changes from the data
// page to the object's page, but a null page, which stands for the script, stays.
TEST(ReportTree, AnObjectOfAnotherPageShowsItsPageButTheScriptPageStays) {
    TToolsRig R;
    TvekReportTreeForm* T = R.Form->ReportTree();
    // The rig adds only Page1, so page 0 is the data page the report has by itself.
    TvekComponent* Data = R.Report.Pages(0);
    ASSERT_NE(dynamic_cast<TvekDataPage*>(Data), nullptr);
    const struct {
        const char* What;
        TvekComponent* Shown;
        TvekComponent* Then;
    } Cases[] = {{"from the data page", Data, R.Page}, {"from the script page", nullptr, nullptr}};
    for (const auto& Case : Cases) {
        R.Form->SetPage(Case.Shown);
        T->UpdateItems();
        // The tree reports a choice only when its current item changes. Clearing it first makes
        // choosing Memo1 a change even if a refill had left it current.
        T->Tree->setCurrentItem(nullptr);
        T->Tree->setCurrentItem(ToolsFind(T->Tree, "Memo1"));
        EXPECT_EQ(R.Form->Page(), Case.Then) << Case.What;
        ASSERT_EQ(R.Form->SelectedObjects()->Count(), 1) << Case.What;
        // The selection holds Memo1 even while the script page stays in front.
        EXPECT_EQ(R.Form->SelectedObjects()->Items(0), R.Memo) << Case.What;
    }
}

TEST(ReportTree, TheRestrictionHidesTheDataPageAndAFreedObjectLeavesWithTheChange) {
    TToolsRig R;
    TvekReportTreeForm* T = R.Form->ReportTree();
    // Deleting on the surface frees the object; the tree holds no item for it once the change is made.
    R.Form->SelectedObjects()->Clear();
    R.Form->SelectedObjects()->Add(R.Memo);
    // Kept only to compare addresses. The object is freed by DeleteObjects, so the pointer must
    // not be followed afterwards.
    TvekComponent* Gone = R.Memo;
    R.W()->DeleteObjects();
    for (TvekComponent* C : T->Components()) EXPECT_NE(C, Gone);
    EXPECT_EQ(ToolsFind(T->Tree, "Memo1"), nullptr);

    // The settings object is not handed to anything: its restrictions apply while it exists and
    // end when it leaves its scope.
    TvekDesigner Settings;
    Settings.Restrictions = TvekDesignerRestrictions{drDontEditInternalDatasets};
    // The restriction does not reach the tree by itself in this test; the refill takes the data
    // page out.
    T->UpdateItems();
    EXPECT_EQ(ToolsChild(T->Tree->topLevelItem(0), "Data"), nullptr);
}

// Plays a drop through the surface's own calls: DataDragOver prepares the insertion at a point and
// DataDragDrop turns it into objects. Only the caption box is ticked by hand, so the field box
// must be ticked when the window opens.
TEST(DataDrop, AFieldMakesABoundObjectAndItsCaptionInTheBandUnderTheDrop) {
    TToolsRig R;
    TvekDataTreeForm* D = R.Data();
    TDesignerWorkspace* W = R.W();
    D->InsCaptionCB->setChecked(true);
    D->ShowTab(0);
    D->DataTree->setCurrentItem(ToolsFind(D->DataTree, "Company"));
    EXPECT_TRUE(W->DataDragAccepted(D->DataTree));
    EXPECT_FALSE(W->DataDragAccepted(D->VariablesTree->viewport())); // not a tree of the data tree
    EXPECT_FALSE(W->DataDragAccepted(nullptr));
    // Over the data band, low enough that the caption one row up stays in it.
    const double S = W->Scale();
    // Mouse positions are page units times the scale. The height is 100 + 45 = 145, inside the
    // band's 100 to 180, with room for a caption above.
    const QPointF At(300 * S, (R.Band->Top() + 45) * S);
    W->DataDragOver(At);
    // 80 characters are capped at 50: 400 units on the 0.1 cm grid.
    EXPECT_NEAR(W->Insertion().Width, std::nearbyint(400 / W->GridX) * W->GridX, 1e-6);
    W->DataDragDrop(At);
    // The new object's name joins dataset and field without the punctuation of
    // "<Customers.\"Company\">".
    auto* Field = dynamic_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("CustomersCompany")));
    ASSERT_NE(Field, nullptr);
    EXPECT_EQ(Field->DataSet(), R.Customers);
    EXPECT_EQ(Field->DataField(), "Company");
    EXPECT_EQ(Field->Parent(), R.Band);
    TvekMemoView* Caption = nullptr;
    // The caption's name is not known beforehand, so it is found by its text. The bound field does
    // not count as one, since it was already found by name and the caption must have no dataset.
    for (TvekComponent* C : R.Band->Objects())
        if (auto* M = dynamic_cast<TvekMemoView*>(C); M != nullptr && M->Text().startsWith("Company"))
            Caption = M;
    ASSERT_NE(Caption, nullptr);
    EXPECT_EQ(Caption->DataSet(), nullptr);
    EXPECT_NEAR(Caption->AbsTop() + Caption->Height(), Field->AbsTop(), 1e-6); // one row above
    EXPECT_TRUE(ToolsHas(R.Form->SelectedObjects(), Field));
    EXPECT_TRUE(ToolsHas(R.Form->SelectedObjects(), Caption));
    // The pending insertion is cleared after the drop, so later mouse moves do not go on placing
    // the same object.
    EXPECT_EQ(W->Insertion().ComponentClass, nullptr);
    EXPECT_TRUE(R.Form->Modified());

    // The same field again gets a number.
    D->DataTree->setCurrentItem(ToolsFind(D->DataTree, "Company"));
    W->DataDragOver(At);
    W->DataDragDrop(At);
    EXPECT_NE(R.Report.FindObject(QStringLiteral("CustomersCompany1")), nullptr);
    D->InsFieldCB->setChecked(false);
    D->InsCaptionCB->setChecked(false);
    D->DataTree->setCurrentItem(ToolsFind(D->DataTree, "Company"));
    // The count is taken after the first two drops, so the comparison below covers only the drop
    // made with both boxes cleared.
    const size_t Before = R.Page->AllObjects().size();
    W->DataDragOver(At);
    W->DataDragDrop(At);
    EXPECT_EQ(R.Page->AllObjects().size(), Before); // neither box: nothing
}

// The sample format supplies colour, font, frame and alignment for both dropped objects, but must
// not touch the dataset or field that the drop has set.
TEST(DataDrop, DroppedObjectsTakeTheSampleLook) {
    TToolsRig R;
    TvekDataTreeForm* D = R.Data();
    TDesignerWorkspace* W = R.W();
    // The look last given to a text object becomes the sample.
    TvekMemoView Look(nullptr);
    Look.SetColor(TAlphaColor(0xFFFFE0A0u));
    Look.Font()->SetName(QStringLiteral("Courier New"));
    Look.Font()->SetSize(14);
    Look.Frame()->SetTyp(TvekFrameTypes{ftLeft, ftBottom});
    Look.SetHAlign(haCenter);
    Look.SetVAlign(vaBottom);
    // Has to come before the drag, because the dropped objects take the sample as it stands when
    // they are made.
    R.Form->SampleFormat()->SetAsSample(&Look);
    D->InsCaptionCB->setChecked(true);
    D->ShowTab(0);
    D->DataTree->setCurrentItem(ToolsFind(D->DataTree, "Company"));
    const QPointF At(300 * W->Scale(), (R.Band->Top() + 45) * W->Scale());
    W->DataDragOver(At);
    W->DataDragDrop(At);
    auto* Field = dynamic_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("CustomersCompany")));
    ASSERT_NE(Field, nullptr);
    TvekMemoView* Caption = nullptr;
    for (TvekComponent* C : R.Band->Objects())
        if (auto* M = dynamic_cast<TvekMemoView*>(C); M != nullptr && M->Text().startsWith("Company"))
            Caption = M;
    ASSERT_NE(Caption, nullptr);
    // Field and caption are both checked, as the look must reach each object of the drop and not
    // only the bound one.
    for (TvekMemoView* M : {Field, Caption}) {
        SCOPED_TRACE(M->Name().toStdString());
        EXPECT_EQ(M->Color(), Look.Color());
        EXPECT_EQ(M->Font()->Name(), "Courier New");
        EXPECT_DOUBLE_EQ(M->Font()->Size(), 14);
        EXPECT_EQ(M->Frame()->Typ(), Look.Frame()->Typ());
        EXPECT_EQ(M->HAlign(), haCenter);
        EXPECT_EQ(M->VAlign(), vaBottom);
    }
    EXPECT_EQ(Field->DataField(), "Company"); // the look leaves the binding alone
}

// The field and caption boxes concern dataset fields only. They are set so that a field would give
// a caption alone, yet the variable still gives exactly one text object.
TEST(DataDrop, AVariableMakesOneBracketedTextWhateverTheBoxesSay) {
    TToolsRig R;
    TvekDataTreeForm* D = R.Data();
    TDesignerWorkspace* W = R.W();
    D->InsFieldCB->setChecked(false);
    D->InsCaptionCB->setChecked(true);
    D->ShowTab(1);
    D->VariablesTree->setCurrentItem(ToolsFind(D->VariablesTree, "Heading"));
    const size_t Before = R.Page->AllObjects().size();
    // The height is 100 + 30 = 130, inside the data band, which must become the parent of the new
    // object.
    const QPointF At(100 * W->Scale(), (R.Band->Top() + 30) * W->Scale());
    ASSERT_TRUE(W->DataDragAccepted(D->VariablesTree));
    W->DataDragOver(At);
    // The height is the designer's default object height and is already known during the drag,
    // before anything is created.
    EXPECT_DOUBLE_EQ(W->Insertion().Height, R.Form->GetDefaultObjectSize().y());
    W->DataDragDrop(At);
    ASSERT_EQ(R.Page->AllObjects().size(), Before + 1);
    EXPECT_EQ(R.Report.FindObject(QStringLiteral("Heading"))->Parent(), R.Band);
    auto* M = dynamic_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("Heading")));
    ASSERT_NE(M, nullptr);
    // Trimmed because the text of the object may carry a line break at its end, which does not
    // matter to this check.
    EXPECT_EQ(M->Text().trimmed(), "[Heading]");
    EXPECT_EQ(M->DataSet(), nullptr);

    // A grid step of 0 divides nothing: the width is the characters' own.
    W->GridX = 0;
    D->ShowTab(1);
    D->VariablesTree->setCurrentItem(ToolsFind(D->VariablesTree, "Sum"));
    W->DataDragOver(At);
    EXPECT_DOUBLE_EQ(W->Insertion().Width, 80);
    // Leaving the surface drops the pending insertion without creating an object.
    W->DragLeave();
    EXPECT_EQ(W->Insertion().ComponentClass, nullptr);
}

// DataDragAccepted needs both permission to insert and an item with text to insert. Each part is
// taken away in turn.
TEST(DataDrop, RefusedWithoutPermissionOrOffAReportPage) {
    TToolsRig R;
    R.Data()->ShowTab(1);
    R.Data()->VariablesTree->setCurrentItem(ToolsFind(R.Data()->VariablesTree, "Sum"));
    EXPECT_TRUE(R.W()->DataDragAccepted(R.Data()->VariablesTree));
    {
        // The inner block ends the restriction, so the last check fails for its own reason and not
        // because inserting is forbidden.
        TvekDesigner Settings;
        Settings.Restrictions = TvekDesignerRestrictions{drDontInsertObject};
        EXPECT_FALSE(R.W()->DataDragAccepted(R.Data()->VariablesTree));
    }
    // The root has children, so its text to insert is empty.
    R.Data()->VariablesTree->setCurrentItem(R.Data()->VariablesTree->topLevelItem(0));
    EXPECT_FALSE(R.W()->DataDragAccepted(R.Data()->VariablesTree)); // nothing to insert
}

// ToIdent keeps letters, digits and underscores, drops digits before the first letter, and falls
// back to "Memo" when too little is left. In "<4x4.\"Axle\">" just "x4Axle" remains, 6 of 12
// characters, so half is not enough; "4x4Axle" keeps 6 of 7. An empty name stays empty.
TEST(DataDrop, IdentifiersFromNames) {
    const std::pair<const char*, const char*> Cases[] = {
        {"<Customers.\"CustNo\">", "CustomersCustNo"},
        {"<Customers.\"Company\">", "CustomersCompany"},
        {"9Alpha", "Alpha"},        // a name never starts with a digit
        {"4x4Axle", "x4Axle"},      // digits stay once a letter is kept
        {"<4x4.\"Axle\">", "Memo"}, // 6 of 12 characters are too few
        {"Field_2", "Field_2"},
        {"<#@!%>", "Memo"},
        {"", ""},
    };
    for (const auto& [Text, Want] : Cases)
        EXPECT_EQ(TDesignerWorkspace::ToIdent(QLatin1String(Text)), QLatin1String(Want)) << Text;
}

// Moving the mouse decides which text object shows the marker, a press on the marker opens the
// list, and a choice in the list sets the field. The test goes through this order and then through
// the edge cases.
TEST(FieldPopup, OffersTheBandsFieldsOnTextObjectsInDataBandsAndSetsTheChosenOne) {
    TToolsRig R;
    TDesignerWorkspace* W = R.W();
    const double S = W->Scale();
    auto* InTitle = new TvekMemoView(R.Title);
    InTitle->SetName(QStringLiteral("TitleMemo"));
    // On the page the object starts at 20 + 20 = 40, so TY below is 42, well away from Y at 110 +
    // 2 = 112.
    InTitle->SetBounds(10, 20, 100, 20);
    // The object was added behind the designer's back, so the surface has to read the page again
    // before the mouse can find it.
    R.Form->ReloadObjects();
    W->SelectedObjects->Clear();
    const double Y = R.Memo->AbsTop() + 2, TY = InTitle->AbsTop() + 2;
    W->MouseMove({}, 220 * S, Y * S);
    EXPECT_EQ(W->PopupMemo(), R.Memo);
    W->MouseMove({}, 20 * S, TY * S);
    EXPECT_EQ(W->PopupMemo(), nullptr); // a title band has no dataset
    // The move over the title cleared the marker, so the pointer returns to the data band before
    // the press.
    W->MouseMove({}, 220 * S, Y * S);
    // A press on the marker in the top-right corner opens the list of the band's fields.
    R.Memo->SetDataField(QStringLiteral("CustNo"));
    // The press is at 312 across and 116 down: 8 units inside the object's right edge and 6 below
    // its top.
    W->MouseDown(mbLeft, {}, (320 - 8) * S, (Y + 4) * S);
    ASSERT_NE(W->PopupForm(), nullptr);
    EXPECT_TRUE(W->PopupForm()->windowFlags().testFlag(Qt::Popup));
    QListWidget* List = W->PopupList();
    ASSERT_NE(List, nullptr);
    ASSERT_EQ(List->count(), 3);
    // The list opens with the field the object already has as its current row.
    EXPECT_EQ(List->currentItem()->text(), "CustNo");
    // The window has a fixed size here: three rows of 16 pixels need only 48 of its 162.
    EXPECT_EQ(W->PopupForm()->geometry().size(), QSize(140, 162));
    // Rows of 16 pixels, one under the other, each wide enough for its name.
    for (int I = 0; I < List->count(); ++I) {
        EXPECT_EQ(List->visualItemRect(List->item(I)).height(), 16) << I;
        EXPECT_GT(List->visualItemRect(List->item(I)).width(),
                  List->fontMetrics().horizontalAdvance(List->item(I)->text()))
            << I;
        EXPECT_EQ(List->visualItemRect(List->item(I)).top(),
                  List->visualItemRect(List->item(0)).top() + 16 * I);
    }
    // The press was used up by the marker, so the surface must not think a button is held and
    // start dragging the object.
    EXPECT_FALSE(W->IsMouseDown());
    W->DoLBClick(QStringLiteral("Addr"));
    EXPECT_EQ(R.Memo->DataField(), "Addr");
    // The rig gave the text object no dataset, so choosing a field must set the band's dataset
    // along with the field's name.
    EXPECT_EQ(R.Memo->DataSet(), R.Customers);
    // A window that closes with deleteLater is freed by a deferred event, which ordinary event
    // processing outside the main loop may leave waiting. Sending that event type explicitly makes
    // the result visible at once.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(W->PopupForm(), nullptr); // it freed itself; the surface holds no stale window
    EXPECT_TRUE(R.Form->Modified());

    // Near the page's left edge the list opens at the edge; without the option no marker.
    R.Memo->SetBounds(0, 10, 60, 20);
    // The pointer has to pass over the object again, because the press relies on what the last
    // move found.
    W->MouseMove({}, 20 * S, Y * S);
    W->MouseDown(mbLeft, {}, 55 * S, (Y + 4) * S);
    ASSERT_NE(W->PopupForm(), nullptr);
    EXPECT_EQ(W->PopupForm()->geometry().left(), W->mapToGlobal(QPoint(0, 0)).x());
    W->PopupForm()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The right button on the marker opens the list too, and no context menu.
    int ContextMenus = 0;
    const TvekPopupEvent Menu = W->OnPopup;
    // The designer's handler is replaced by a counter so that a context menu would show up as a
    // number. It is put back before the counter goes out of scope.
    W->OnPopup = [&](TvekDesignerWorkspace*, double, double) { ++ContextMenus; };
    W->MouseDown(mbRight, {}, 55 * S, (Y + 4) * S);
    ASSERT_NE(W->PopupForm(), nullptr);
    EXPECT_EQ(ContextMenus, 0);
    W->OnPopup = Menu;
    W->PopupForm()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Without this option the same press is an ordinary press on the surface, so it is followed by
    // a release to leave no button held.
    R.Form->DropFields = false;
    W->MouseDown(mbLeft, {}, 55 * S, (Y + 4) * S);
    EXPECT_EQ(W->PopupForm(), nullptr);
    W->MouseUp(mbLeft, {}, 55 * S, (Y + 4) * S);
}

// A guide under the pointer is picked first; the marker is looked for only away from guides, so it
// stays as it was.
TEST(FieldPopup, AGuideUnderThePointerComesBeforeTheMarker) {
    TToolsRig R;
    TDesignerWorkspace* W = R.W();
    const double S = W->Scale();
    R.Form->ReloadObjects();
    W->SelectedObjects->Clear();
    // Comes to 110 + 2 = 112, the height used for the guide and for both moves over the object.
    const double Y = R.Memo->AbsTop() + 2;
    // Starts in the page corner, away from every object, so the surface begins with no marker and
    // the next check can tell that none was added.
    W->MouseMove({}, 1 * S, 1 * S);
    ASSERT_EQ(W->PopupMemo(), nullptr);
    // Guides are stored as text. This one lies at 113, one unit from the pointer at 112, which is
    // near enough to be picked.
    R.Page->HGuides()->Add(QString::number(Y + 1));
    W->MouseMove({}, 220 * S, Y * S);
    EXPECT_EQ(W->Mode(), TvekDesignMode1::dmMoveGuide);
    EXPECT_EQ(W->PopupMemo(), nullptr);
    R.Page->HGuides()->Clear();
    // The same move without the guide finds the marker, which shows that the guide alone had held
    // it back.
    W->MouseMove({}, 220 * S, Y * S);
    EXPECT_EQ(W->PopupMemo(), R.Memo);
}

TEST(PasteMove, EscapeWhilePastedObjectsFollowTheMouseDeletesThemAndAClickPlacesThem) {
    // Each pass builds its own rig, since the first one deletes the objects that the second one
    // must keep.
    for (const bool Escape : {true, false}) {
        TToolsRig R;
        TDesignerWorkspace* W = R.W();
        const double S = W->Scale();
        // Objects added as a paste adds them: on the band, in the page's list and selected.
        W->SelectedObjects->Clear();
        std::vector<TvekMemoView*> Pasted;
        for (int I = 0; I < 2; ++I) {
            auto* M = new TvekMemoView(R.Band);
            M->CreateUniqueName();
            // The two objects start at 20 and 150 and are 120 wide, which leaves a gap of 10
            // between them.
            M->SetBounds(20 + 130 * I, 10, 120, 20);
            // The surface works from its own lists, so a new object has to be entered in Objects
            // and SelectedObjects as well as in the band.
            W->Objects->Add(M);
            W->SelectedObjects->Add(M);
            Pasted.push_back(M);
        }
        // The name is copied while the object still exists, because after Escape the pointer can
        // no longer be followed to ask for it.
        const QString First = Pasted[0]->Name();
        W->SimulateMove();
        EXPECT_TRUE(W->SimulatingMove());
        W->MouseMove({}, 80 * S, (R.Band->Top() + 50) * S); // no button: the selection follows all the same
        EXPECT_GT(Pasted[0]->Left(), 20);
        if (Escape) {
            QTest::keyClick(W, Qt::Key_Escape);
            EXPECT_EQ(R.Report.FindObject(First), nullptr);
            // Only the address is compared, as the object may already be freed.
            EXPECT_FALSE(ToolsHas(W->Objects, Pasted[1]));
        } else {
            W->MouseDown(mbLeft, {}, 80 * S, 160 * S); // ignored: the button counts as held
            // The release ends the simulated move and leaves the objects where they are.
            W->MouseUp(mbLeft, {}, 80 * S, 160 * S);
            EXPECT_FALSE(W->SimulatingMove());
            int Key = Qt::Key_Escape;
            // Once the objects are placed, Escape is an ordinary key again and must not delete
            // them.
            W->KeyDown(Key, {});
            EXPECT_NE(R.Report.FindObject(First), nullptr);
        }
    }
}

// Strings come back in quotes and errors without them, which is how a caller can tell an error
// from a string value that happens to start with "Error: ".
TEST(Evaluate, ValuesAsTheWindowsShowThemAndErrorsAsErrors) {
    TtlScript Script;
    Script.AddRTTI();
    const std::pair<const char*, const char*> Cases[] = {
        {"1 = 1", "True"},        {"1 = 2", "False"},     {"'abc'", "'abc'"},
        {"Null", "Null"},         {"2 * 21", "42"},       {"1 +", "Error: "},
        {"Nonsense(", "Error: "}, {"1 div 0", "Error: "}, // a run-time error
    };
    for (const auto& [Expression, Want] : Cases) {
        const QString Got = vekEvaluateText(&Script, QLatin1String(Expression));
        if (QLatin1String(Want) == QLatin1String("Error: ")) {
            EXPECT_TRUE(Got.startsWith("Error: ")) << Expression << " gave " << Got.toStdString();
            EXPECT_FALSE(Got.startsWith("'")) << Expression;
            // The prefix has 7 characters, so a longer result means that a message follows it.
            EXPECT_GT(Got.size(), 7) << Expression;
        } else
            EXPECT_EQ(Got, QLatin1String(Want)) << Expression;
    }
}

// The same form works in two ways. Normally Return evaluates and leaves the window open; in watch
// mode it only confirms the expression, and nothing is evaluated.
TEST(Evaluate, ReturnEvaluatesIntoTheResultBoxExceptInWatchMode) {
    TtlScript Script;
    Script.AddRTTI();
    TvekEvaluateForm F(nullptr);
    // The form only points to the script, which must outlive it.
    F.FScript = &Script;
    F.ExpressionE->setText(QStringLiteral("1 = 1"));
    ToolsRunModal(F, [&] {
        QTest::keyClick(F.ExpressionE, Qt::Key_Return);
        EXPECT_EQ(F.ResultM->toPlainText(), "True");
        EXPECT_TRUE(F.isVisible());
        F.ExpressionE->setText(QStringLiteral("1 +"));
        QTest::keyClick(F.ExpressionE, Qt::Key_Return);
        EXPECT_TRUE(F.ResultM->toPlainText().startsWith("Error: "));
        // Escape sets mrCancel, so the mrAbort that ToolsRunModal would give an open form must not
        // be the result.
        QTest::keyClick(F.ExpressionE, Qt::Key_Escape);
    });
    EXPECT_EQ(F.ModalResult(), mrCancel);

    TvekEvaluateForm Watch(nullptr, true);
    Watch.FScript = &Script;
    Watch.ExpressionE->setText(QStringLiteral("1 = 1"));
    const TModalResult Got = ToolsRunModal(Watch, [&] {
        EXPECT_TRUE(Watch.ResultM->isHidden());
        EXPECT_FALSE(Watch.OkB->isHidden());
        QTest::keyClick(Watch.ExpressionE, Qt::Key_Return); // the default button confirms
    });
    EXPECT_EQ(Got, mrOk);
    // Confirming must not have evaluated the expression, even into the hidden box.
    EXPECT_TRUE(Watch.ResultM->toPlainText().isEmpty());
}

// The owner is small and stands in the corner, with its centre near (110, 85). A window centred on
// its owner would therefore miss the screen's centre by far more than the tolerance.
TEST(Evaluate, OpensCentredOnTheScreenWhereverItsOwnerStands) {
    QWidget Owner;
    Owner.setGeometry(10, 10, 200, 150);
    Owner.show();
    const QPoint Centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (const bool Watch : {false, true}) {
        TvekEvaluateForm F(&Owner, Watch);
        QPoint Got;
        ToolsRunModal(F, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
            // The window manager may still move the window after it is exposed, so pending events
            // are handled before the position is read.
            QApplication::processEvents();
            Got = F.frameGeometry().center();
            EXPECT_TRUE(vek_test::SavePicture(QGuiApplication::primaryScreen()->grabWindow(0),
                                              Watch ? "evaluate-watch-centred.png" : "evaluate-centred.png"));
        });
        // Within the frame a window manager adds, which is not known before the window is mapped.
        EXPECT_LE((Got - Centre).manhattanLength(), 30) << "watch mode " << Watch;
    }
}

// Runs a watch list through its whole life: restored from text, evaluated, switched off and on,
// added to, edited, deleted from and saved as text again.
TEST(Watches, RestoredWatchesComeBackEnabledAndSwitchOffAndOn) {
    TtlScript Script;
    Script.AddRTTI();
    TvekWatchForm F(nullptr);
    F.FScript = &Script;
    // Both kinds of line end are accepted and the empty line is left out, so the text gives three
    // watches.
    F.SetWatchText(QStringLiteral("1 = 1\r\n'x'\n\n2 +"));
    ASSERT_EQ(F.Watches().size(), 3);
    for (int I = 0; I < 3; ++I) EXPECT_TRUE(F.WatchEnabled(I)) << I;
    EXPECT_EQ(F.WatchLB->item(0)->text(), "1 = 1: not accessible");
    EXPECT_EQ(F.WatchLB->item(0)->checkState(), Qt::Checked);
    // Watches have values only while a script runs. The flag is set by hand, and UpdateWatches
    // then replaces "not accessible" with results.
    F.FScriptRunning = true;
    F.UpdateWatches();
    EXPECT_EQ(F.WatchLB->item(0)->text(), "1 = 1: True");
    EXPECT_EQ(F.WatchLB->item(1)->text(), "'x': 'x'");
    EXPECT_TRUE(F.WatchLB->item(2)->text().startsWith("2 +: Error: "));
    // The check mark switches a watch off and on.
    F.WatchLB->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(F.WatchEnabled(0));
    EXPECT_EQ(F.WatchLB->item(0)->text(), "1 = 1: disabled");
    F.WatchLB->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(F.WatchEnabled(0));
    EXPECT_EQ(F.WatchLB->item(0)->text(), "1 = 1: True");
    // The saved text holds expressions only, joined by a single line feed. Whether a watch was
    // switched off is not stored, so each one comes back enabled.
    EXPECT_EQ(F.WatchText(), "1 = 1\n'x'\n2 +");

    // Add, edit (the flag stays) and delete through the window's buttons.
    QString Answer = QStringLiteral("3 = 3");
    // Takes the place of the input window. It returns false for an empty Answer, which the form
    // treats as cancelled.
    F.OnAskExpression = [&](QString& E) {
        E = Answer;
        return !Answer.isEmpty();
    };
    F.AddB->click();
    EXPECT_EQ(F.WatchLB->item(3)->text(), "3 = 3: True");
    // Switched off before the edit, so the changed expression must still read "disabled" and not
    // show a value.
    F.SetWatchEnabled(1, false);
    F.WatchLB->setCurrentRow(1);
    Answer = QStringLiteral("'y'");
    F.EditB->click();
    EXPECT_EQ(F.WatchLB->item(1)->text(), "'y': disabled");
    Answer.clear();
    F.EditB->click(); // cancelled
    EXPECT_EQ(F.Watches().at(1), "'y'");
    // The cancelled edit left row 1 current, so this removes 'y' and the later watches move up.
    F.DeleteB->click();
    EXPECT_EQ(F.Watches(), QStringList({"1 = 1", "2 +", "3 = 3"}));
    // Neither the close button nor Escape closes it.
    F.show();
    // close() returns false when the window refuses the close event. Hiding it from outside, as
    // below, does not ask the window.
    EXPECT_FALSE(F.close());
    EXPECT_TRUE(F.isVisible());
    QTest::keyClick(F.WatchLB, Qt::Key_Escape);
    EXPECT_TRUE(F.isVisible());
    F.hide(); // the owner hides it
    EXPECT_TRUE(F.isHidden());
}

// Settings flow both ways: ApplySettings fills the watch window, and Settings reads the window's
// present content, not the text last applied.
TEST(Watches, TheDesignersSettingsFillTheWatchWindowAndReadItBack) {
    TToolsRig R;
    // A copy of the present settings is changed and applied, so only the watch list differs.
    TvekDesignerSettings S = R.Form->Settings();
    S.WatchList = QStringLiteral("Page#\n[Date] + 1");
    R.Form->ApplySettings(S);
    ASSERT_NE(R.Form->WatchForm(), nullptr);
    EXPECT_EQ(R.Form->WatchForm()->Watches(), QStringList({"Page#", "[Date] + 1"}));
    EXPECT_TRUE(R.Form->WatchForm()->WatchEnabled(1));
    R.Form->WatchForm()->SetWatchText(QStringLiteral("Line#"));
    EXPECT_EQ(R.Form->Settings().WatchList, "Line#");
    // The View menu shows the window.
    QAction* Show = R.Form->Action(QStringLiteral("WatchesMI"));
    ASSERT_NE(Show, nullptr);
    EXPECT_TRUE(Show->isEnabled());
    // The window starts hidden and its menu entry unchecked; triggering the entry shows it.
    EXPECT_FALSE(Show->isChecked());
    Show->trigger();
    EXPECT_FALSE(R.Form->WatchForm()->isHidden());
    // Escape in the docked list leaves the panel where it is.
    QTest::keyClick(R.Form->WatchForm()->WatchLB, Qt::Key_Escape);
    EXPECT_FALSE(R.Form->WatchForm()->isHidden());
}

// InsertExpression gives an empty string on Cancel, not the text it was given, so a caller must
// read empty as no change.
TEST(ExpressionEditor, ReturnsWhatWasTypedOnOkAndNothingOnCancel) {
    TToolsRig R;
    for (const TModalResult Result : {mrOk, mrCancel}) {
        QString Got = QStringLiteral("unset");
        // Queued first because InsertExpression blocks until its dialog closes; the lambda then
        // finds that dialog as the active modal window.
        QTimer::singleShot(0, R.Form.get(), [&] {
            auto* F = qobject_cast<TvekExprEditorForm*>(QApplication::activeModalWidget());
            ASSERT_NE(F, nullptr);
            EXPECT_EQ(F->ExprMemo->toPlainText(), "<Sum> + 1");
            // Selecting everything makes the typed text replace the expression instead of adding
            // to it.
            F->ExprMemo->selectAll();
            QTest::keyClicks(F->ExprMemo, QStringLiteral("2 * 3"));
            (Result == mrOk ? F->OkB : F->CancelB)->click();
        });
        Got = R.Form->InsertExpression(QStringLiteral("<Sum> + 1"));
        EXPECT_EQ(Got, Result == mrOk ? "2 * 3" : "") << int(Result);
    }
}

// The text to insert comes from the editor's own data tree and replaces what is selected. A drag
// is accepted only from a tree of that same data tree, and only if its current item has text.
TEST(ExpressionEditor, TheDataTreesTextReplacesTheSelectionAndOtherTreesAreRefused) {
    TToolsRig R;
    TvekExprEditorForm F(R.Form.get(), &R.Report);
    F.ExprMemo->setPlainText(QStringLiteral("1 + X"));
    F.FDataTree->ShowTab(0);
    F.FDataTree->DataTree->setCurrentItem(ToolsFind(F.FDataTree->DataTree, "Company"));
    QTextCursor C = F.ExprMemo->textCursor();
    // In "1 + X" the X stands between positions 4 and 5, so anchor 4 and caret 5 select just that
    // letter.
    C.setPosition(4);
    C.setPosition(5, QTextCursor::KeepAnchor);
    F.ExprMemo->setTextCursor(C);
    F.FDataTree->OnDblClick();
    EXPECT_EQ(F.ExprMemo->toPlainText(), "1 + <Customers.\"Company\">");
    EXPECT_TRUE(F.AcceptsDrag(F.FDataTree->DataTree));
    EXPECT_FALSE(F.AcceptsDrag(R.Data()->DataTree)); // the designer's own tree is another one
    F.FDataTree->DataTree->setCurrentItem(F.FDataTree->DataTree->topLevelItem(0));
    EXPECT_FALSE(F.AcceptsDrag(F.FDataTree->DataTree)); // nothing to insert
}

namespace {

// Selects the variable Name in the variables editor's tree.
void ToolsPickVariable(TvekVarEditorForm& F, const QString& Name) {
    // The search is recursive because variables lie below their categories. The ASSERT leaves only
    // this helper, so the calling test goes on with its former selection.
    const auto Found = F.VarTree()->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(Found.isEmpty()) << Name.toStdString();
    F.VarTree()->setCurrentItem(Found.first());
}

} // namespace

// The variables editor has the data tree beside its tree; a double click there replaces the
// expression's selection with the item and OK stores it. A drag from anywhere else is refused.
TEST(VariablesEditorDataTree, ADoubleClickedFieldReplacesTheSelectionAndStrangersCannotDrop) {
    TToolsRig R;
    TvekVarEditorForm F(R.Form.get());
    ASSERT_NE(F.DataTree(), nullptr);
    // The panel of the data tree is shown inside the editor, so its window is the editor and not a
    // form of its own.
    EXPECT_EQ(F.DataTree()->MainDataPanel->window(), &F);
    EXPECT_EQ(F.DataTree()->HintPanel->height(), 64);
    ToolsPickVariable(F, QStringLiteral("Sum"));
    F.ExprMemo()->setPlainText(QStringLiteral("1 + X"));
    QTextCursor C = F.ExprMemo()->textCursor();
    C.setPosition(4);
    C.setPosition(5, QTextCursor::KeepAnchor);
    F.ExprMemo()->setTextCursor(C);
    F.DataTree()->ShowTab(0);
    F.DataTree()->DataTree->setCurrentItem(ToolsFind(F.DataTree()->DataTree, "Company"));
    F.DataTree()->OnDblClick();
    EXPECT_EQ(F.ExprMemo()->toPlainText(), "1 + <Customers.\"Company\">");
    // A drop whose source is not one of the editor's trees changes nothing.
    QMimeData Data;
    Data.setText(QStringLiteral("dropped"));
    // An event built by hand has no drag source, just like a drag from another program. It goes to
    // the viewport, which is where the text box receives drags.
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F.ExprMemo()->viewport(), &Enter);
    EXPECT_FALSE(Enter.isAccepted());
    QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent although the drag was refused on entry, so the drop handler has to refuse
    // by itself too.
    QApplication::sendEvent(F.ExprMemo()->viewport(), &Drop);
    EXPECT_EQ(F.ExprMemo()->toPlainText(), "1 + <Customers.\"Company\">");
    // A dataset (an item with children) gives nothing to insert.
    F.DataTree()->DataTree->setCurrentItem(ToolsFind(F.DataTree()->DataTree, "Customers"));
    F.DataTree()->OnDblClick();
    EXPECT_EQ(F.ExprMemo()->toPlainText(), "1 + <Customers.\"Company\">");
    // The report's variable is read only after OK, which is the step that stores the edited
    // expression in the report.
    F.OkBClick();
    EXPECT_EQ(R.Report.Variables()->Variables(QStringLiteral("Sum")).ToString(),
              "1 + <Customers.\"Company\">");
}

// A field double-clicked into the box of one variable stays in it when another variable is picked next:
// the box takes the focus as the field goes in, and that focus must not count the box as unedited.
TEST(VariablesEditorDataTree, ADoubleClickedFieldIsKeptWhenTheNextVariableIsPicked) {
    TToolsRig R;
    TvekVarEditorForm F(R.Form.get());
    F.show();
    F.activateWindow();
    // A widget has the focus only in an active window, so without this wait the hasFocus check
    // below could fail for no fault of the editor.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&F));
    ToolsPickVariable(F, QStringLiteral("Sum"));
    F.DataTree()->ShowTab(0);
    // The focus starts in the tree, so the insertion really moves it into the expression box,
    // which is the moment this test is about.
    F.DataTree()->DataTree->setFocus();
    F.DataTree()->DataTree->setCurrentItem(ToolsFind(F.DataTree()->DataTree, "Company"));
    F.DataTree()->OnDblClick();
    ASSERT_TRUE(F.ExprMemo()->hasFocus());
    // Picking another variable is what stores the box's text in the one before; no OK is pressed.
    ToolsPickVariable(F, QStringLiteral("Heading"));
    EXPECT_TRUE(
        F.Variables()->Variables(QStringLiteral("Sum")).ToString().contains(u"<Customers.\"Company\">"))
        << F.Variables()->Variables(QStringLiteral("Sum")).ToString().toStdString();
    F.hide();
}

// The list command edits the variables as lines in the designer's lines editor; OK there rebuilds the
// tree, Cancel keeps it.
TEST(VariablesEditorDataTree, TheListCommandOpensTheLinesEditor) {
    TToolsRig R;
    // Item 0 is the category " Totals", so item 1 is the variable Sum. Its value is used to see
    // whether it survives the editing of the list.
    R.Report.Variables()->Items(1)->SetValue(Variant(QStringLiteral("7")));
    // Cancel comes first, and the editor's own OK is never pressed, so the report is unchanged and
    // the second pass starts from the same lines.
    for (const TModalResult Answer : {mrCancel, mrOk}) {
        TvekVarEditorForm F(R.Form.get());
        auto Shown = std::make_shared<QString>();
        // Has to be registered before the command, which blocks while the lines editor is open.
        vek_test::OnModal<TvekStringsEditorForm>([Shown, Answer](TvekStringsEditorForm* Lines) {
            *Shown = Lines->Memo->toPlainText();
            // Lines mark the levels the opposite way to stored names: a variable is indented and a
            // category is not. "Totals" is thus stored as " Totals" and " New one" as "New one".
            // Leaving out Titles and Heading removes them.
            Lines->Memo->setPlainText(QStringLiteral("Totals\n Sum\n New one\n"));
            (Answer == mrOk ? Lines->OkB : Lines->CancelB)->click();
        });
        F.EditListBClick();
        EXPECT_EQ(*Shown, "Totals\n Sum\nTitles\n Heading\n");
        EXPECT_EQ(F.VarTree()->currentItem(), F.Root());
        QStringList Names;
        for (int I = 0; I < F.Variables()->Count(); ++I) Names << F.Variables()->Items(I)->Name();
        EXPECT_EQ(Names, Answer == mrOk ? (QStringList{" Totals", "Sum", "New one"})
                                        : (QStringList{" Totals", "Sum", " Titles", "Heading"}));
        // Sum keeps its value even after OK rebuilds the list, since the line with its name is
        // still there.
        EXPECT_EQ(F.Variables()->Variables(QStringLiteral("Sum")).ToString(), "7");
    }
}

// Registers one symbol of each kind and checks its text in the XML tree, first with all sections
// filled and then with only the routines.
TEST(ScriptSymbols, GenerateXMLContentsDescribesRoutinesClassesTypesAndValues) {
    TtlScript Script;
    const auto None = [](TObject*, TClass, const QString&, Variant&) { return Variant(); };
    Script.AddMethod(QStringLiteral("function Twice(x: Integer): Integer"), TtlCallMethodEvent(None),
                     QStringLiteral("ctMath"), QStringLiteral("TwiceDesc"));
    Script.AddEnum(QStringLiteral("TColour"), QStringLiteral("clRed, clGreen"));
    Script.AddConst(QStringLiteral("Answer"), QStringLiteral("Integer"), Variant(42));
    Script.AddVariable(QStringLiteral("Count"), QStringLiteral("Integer"), Variant(0));
    TtlClassVariable* Class = Script.AddClass(TObject::StaticClass(), QString());
    ASSERT_NE(Class, nullptr);
    TtlXMLDocument Doc;
    GenerateXMLContents(&Script, Doc.Root());
    TtlXMLItem* Root = Doc.Root();
    ASSERT_EQ(Root->Count(), 5);
    EXPECT_EQ(Root->Items(0)->Name(), "Functions");
    TtlXMLItem* Math = Root->FindItem(QStringLiteral("Functions"))->FindItem(QStringLiteral("ctMath"));
    // The category keeps its raw name in the XML. The data tree is where such a name becomes a
    // readable word, as "ctOther" does with "Other".
    EXPECT_EQ(Math->Prop("text"), "ctMath");
    ASSERT_EQ(Math->Count(), 1);
    EXPECT_EQ(Math->Items(0)->Prop("text"), "function Twice(x: Integer): Integer");
    EXPECT_EQ(Math->Items(0)->Prop("description"), "TwiceDesc");
    TtlXMLItem* Types = Root->FindItem(QStringLiteral("Types"));
    ASSERT_EQ(Types->Count(), 1);
    EXPECT_EQ(Types->Items(0)->Name(), "item");
    // The enumeration was given as "clRed, clGreen" but is listed in alphabetical order and
    // without spaces.
    EXPECT_EQ(Types->Items(0)->Prop("text"), "TColour: (clGreen,clRed)");
    TtlXMLItem* Constants = Root->FindItem(QStringLiteral("Constants"));
    ASSERT_EQ(Constants->Count(), 1);
    EXPECT_EQ(Constants->Items(0)->Prop("text"), "Answer: Integer = 42");
    EXPECT_EQ(Root->FindItem(QStringLiteral("Variables"))->Items(0)->Prop("text"), "Count: Integer");
    TtlXMLItem* Classes = Root->FindItem(QStringLiteral("Classes"));
    ASSERT_EQ(Classes->Count(), 1);
    EXPECT_TRUE(Classes->Items(0)->Prop("text").startsWith("TObject = class("));
    // Only the routines with FunctionsOnly.
    TtlXMLDocument Only;
    // With the flag set, the routines are written as before while the section for constants has no
    // entries.
    GenerateXMLContents(&Script, Only.Root(), true);
    EXPECT_EQ(Only.Root()->FindItem(QStringLiteral("Constants"))->Count(), 0);
    EXPECT_EQ(Only.Root()->FindItem(QStringLiteral("Functions"))->Count(), 1);
}

// Mostly makes pictures of the docked and modal tool windows for a person to look at. The checks
// make sure that windows appear and that the pictures are saved.
TEST(ToolWindowsDisplay, DataTreeAndReportTreeDockedInTheDesigner) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TToolsRig R;
    R.Form->resize(1200, 800);
    R.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(R.Form.get()));
    R.Data()->InsCaptionCB->setChecked(true);
    R.Data()->DataTree->setCurrentItem(ToolsFind(R.Data()->DataTree, "Company"));
    QApplication::processEvents();
    const QImage Tree = R.Data()->MainDataPanel->grab().toImage();
    EXPECT_TRUE(vek_test::SavePicture(Tree, QStringLiteral("designer-datatree.png")));
    EXPECT_GT(Tree.height(), 200);
    const QImage Whole = R.Form->grab().toImage();
    EXPECT_TRUE(vek_test::SavePicture(Whole, QStringLiteral("designer-tools.png")));
    R.Data()->ShowTab(2);
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(R.Data()->MainDataPanel->grab().toImage(),
                                      QStringLiteral("designer-functions.png")));
    // The watch window under the data tree, the evaluate window and the expression editor.
    R.Form->WatchForm()->SetWatchText(QStringLiteral("1 = 1\n'text'\n<Sum>"));
    // Index 2 is the third line, <Sum>, so the picture shows a disabled watch beside two enabled
    // ones.
    R.Form->WatchForm()->SetWatchEnabled(2, false);
    R.Form->Action(QStringLiteral("WatchesMI"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(R.Form->grab().toImage(), QStringLiteral("designer-watches.png")));
    // Opens a form modally, runs Act once the window is exposed, saves its picture and closes it.
    // Act comes before the picture, so whatever it changes can be seen in it.
    const auto Shoot = [&](TvekForm& F, const QString& Name, const std::function<void()>& Act) {
        ToolsRunModal(F, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
            Act();
            QApplication::processEvents();
            EXPECT_TRUE(vek_test::SavePicture(F.grab().toImage(), Name));
            F.SetModalResult(mrCancel);
        });
    };
    TvekEvaluateForm E(R.Form.get());
    E.FScript = R.Report.Script();
    E.ExpressionE->setText(QStringLiteral("IntToStr(6 * 7) + ' pages'"));
    // Evaluate is called directly so that the result box is filled when the picture is taken.
    Shoot(E, QStringLiteral("designer-evaluate.png"), [&] { E.Evaluate(); });
    TvekExprEditorForm X(R.Form.get(), &R.Report);
    X.ExprMemo->setPlainText(QStringLiteral("<Customers.\"Company\"> + ' ' + <Heading>"));
    Shoot(X, QStringLiteral("designer-expression.png"), [] {});
}

// Goes the whole way of a drag with X11 mouse input, where the DataDrop tests call the surface
// directly.
TEST(ToolWindowsDisplay, AFieldDraggedWithTheMouseOntoTheBandBecomesABoundObject) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TToolsRig R;
    R.Form->resize(1200, 800);
    R.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(R.Form.get()));
    R.Form->activateWindow();
    QApplication::processEvents();
    // Screen positions are read only after the window is exposed and its events are handled, since
    // they are wrong until it has its final place.
    const QPoint From = ToolsCompanyOnScreen(R.Data()->DataTree);
    TDesignerWorkspace* W = R.W();
    const QPoint To = W->mapToGlobal(QPoint(int(300 * W->Scale()), int((R.Band->Top() + 45) * W->Scale())));
    // A real press, pull and release, so that the drop's source is the tree as Qt reports it.
    const auto X = vek_test::XdoDrag(From, To);
    // The mouse commands run beside the test, so this thread has to keep handling events for the
    // drag to advance. qWaitFor does that for up to 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return R.Report.FindObject(QStringLiteral("CustomersCompany")) != nullptr; }, 10000))
        << "the drop made no object";
    // The mouse commands have to end before X goes out of scope, even if the object is already
    // there.
    X->waitForFinished(10000);
    auto* Field = dynamic_cast<TvekMemoView*>(R.Report.FindObject(QStringLiteral("CustomersCompany")));
    ASSERT_NE(Field, nullptr);
    EXPECT_EQ(Field->Parent(), R.Band);
    EXPECT_EQ(Field->DataField(), "Company");
    QApplication::processEvents();
    EXPECT_TRUE(
        vek_test::SavePicture(R.Form->grab().toImage(), QStringLiteral("designer-field-dropped.png")));
}

// A right click from X11 on the marker of a text object in a data band opens the list of the band's
// fields, as a left click does, and no context menu; the picture shows the list under the marker.
TEST(ToolWindowsDisplay, ARightClickOnTheFieldMarkerOpensTheFieldList) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TToolsRig R;
    R.Form->resize(1200, 800);
    R.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(R.Form.get()));
    R.Form->activateWindow();
    QApplication::processEvents();
    TDesignerWorkspace* W = R.W();
    const double S = W->Scale();
    // In page units the marker is at 200 + 120 - 8 = 312 across and 110 + 5 = 115 down.
    const QPoint Marker = W->mapToGlobal(
        QPoint(int((R.Memo->Left() + R.Memo->Width() - 8) * S), int((R.Memo->AbsTop() + 5) * S)));
    // The pointer first stops 20 pixels to the left, so the surface gets a move over the object,
    // which sets the marker, before the click. Button 3 is the right button in X11.
    vek_test::Xdo({QStringLiteral("mousemove"), QString::number(Marker.x() - 20), QString::number(Marker.y()),
                   QStringLiteral("mousemove"), QString::number(Marker.x()), QString::number(Marker.y()),
                   QStringLiteral("click"), QStringLiteral("3")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return W->PopupForm() != nullptr && W->PopupForm()->isVisible(); }, 5000))
        << "the right click opened no field list";
    QApplication::processEvents();
    ASSERT_NE(W->PopupList(), nullptr);
    EXPECT_EQ(W->PopupList()->count(), 3);
    const QMenu* Menu = R.Form->findChild<QMenu*>(QStringLiteral("PagePopup"));
    // A menu that was never created counts as not shown, so a null pointer passes.
    EXPECT_TRUE(Menu == nullptr || !Menu->isVisible()) << "the context menu opened as well";
    EXPECT_TRUE(
        vek_test::SavePicture(W->PopupForm()->grab().toImage(), QStringLiteral("designer-field-list.png")));
    EXPECT_TRUE(vek_test::SavePicture(W->window()->screen()->grabWindow(0),
                                      QStringLiteral("designer-field-list-screen.png")));
    W->PopupForm()->close();
    QApplication::processEvents();
}

// A field pulled with the real mouse from the variables editor's data tree lands in the expression.
// Pictures of the editor and of Report Settings' description and inheritance tabs are saved.
TEST(ToolWindowsDisplay, TheVariablesEditorTakesAFieldDraggedIntoItsExpression) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TToolsRig R;
    TvekVarEditorForm F(R.Form.get());
    ToolsPickVariable(F, QStringLiteral("Sum"));
    F.ExprMemo()->setPlainText(QStringLiteral("1 + "));
    // The caret stands at the end, so the dropped field follows "1 + ".
    F.ExprMemo()->moveCursor(QTextCursor::End);
    ToolsRunModal(F, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        F.activateWindow();
        F.DataTree()->ShowTab(0);
        QApplication::processEvents();
        const QPoint From = ToolsCompanyOnScreen(F.DataTree()->DataTree);
        const QPoint To = F.ExprMemo()->viewport()->mapToGlobal(F.ExprMemo()->viewport()->rect().center());
        // Works inside the modal loop: the wait below handles events while the mouse commands run,
        // and the drop arrives during it.
        const auto X = vek_test::XdoDrag(From, To);
        EXPECT_TRUE(QTest::qWaitFor([&] { return F.ExprMemo()->toPlainText().contains(u"Company"); }, 10000))
            << "the drop put nothing into the expression";
        X->waitForFinished(10000);
        EXPECT_EQ(F.ExprMemo()->toPlainText(), "1 + <Customers.\"Company\">");
        QApplication::processEvents();
        EXPECT_TRUE(vek_test::SavePicture(F.grab().toImage(), QStringLiteral("designer-variables.png")));
    });
    QImage Picture(120, 80, QImage::Format_ARGB32);
    Picture.fill(QColor(0x2f, 0x6f, 0xbf));
    R.Report.ReportOptions()->Picture()->SetImage(Picture);
    R.Report.ReportOptions()->Name = QStringLiteral("Customer list");
    // Opening for writing is enough to create an empty file. The folder is then passed to the
    // settings form, so it has two reports to find.
    for (const char* Name : {"Invoice.vk3", "Letter.vk3"}) {
        QFile Template(R.Dir.filePath(QLatin1String(Name)));
        ASSERT_TRUE(Template.open(QIODevice::WriteOnly));
    }
    // A new form is made for each tab, so each picture shows the tab in a freshly opened window.
    for (const int Tab : {1, 2}) {
        TvekReportEditorForm S(R.Form.get(), R.Dir.path(), QString());
        ToolsRunModal(S, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&S));
            S.PageControl->setCurrentIndex(Tab);
            QApplication::processEvents();
            EXPECT_TRUE(vek_test::SavePicture(S.grab().toImage(),
                                              QStringLiteral("designer-report-settings-%1.png").arg(Tab)));
        });
    }
    // The tool bar's font list, each family in its own face.
    R.Form->resize(1200, 800);
    R.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(R.Form.get()));
    auto* Fonts = R.Form->findChild<QComboBox*>(QStringLiteral("FontNameCB"));
    ASSERT_NE(Fonts, nullptr);
    Fonts->showPopup();
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(Fonts->view()->window()->grab().toImage(),
                                      QStringLiteral("designer-font-names.png")));
    Fonts->hidePopup();
}

// A field pulled with the real mouse into the expression editor goes where the caret is, or over the
// selection, wherever the pointer lets it go.
TEST(ToolWindowsDisplay, TheExpressionEditorPutsADroppedFieldAtTheCaretOrOverTheSelection) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TToolsRig R;
    const struct {
        int From, To; // the caret's anchor and position
        // In "1 + X + 2" position 4 lies before the X. With no selection the field goes in ahead
        // of it, and with 4 to 5 selected it takes its place.
        const char* Expected;
    } Cases[] = {{4, 4, "1 + <Customers.\"Company\">X + 2"}, {4, 5, "1 + <Customers.\"Company\"> + 2"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expected);
        TvekExprEditorForm F(R.Form.get(), &R.Report);
        F.ExprMemo->setPlainText(QStringLiteral("1 + X + 2"));
        QTextCursor Cursor = F.ExprMemo->textCursor();
        Cursor.setPosition(C.From);
        Cursor.setPosition(C.To, QTextCursor::KeepAnchor);
        F.ExprMemo->setTextCursor(Cursor);
        ToolsRunModal(F, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
            F.activateWindow();
            F.FDataTree->ShowTab(0);
            QApplication::processEvents();
            const QPoint From = ToolsCompanyOnScreen(F.FDataTree->DataTree);
            QWidget* Memo = F.ExprMemo->viewport();
            // Lets go near the bottom right corner, far from the caret, so a drop that followed
            // the pointer would give a different text.
            const QPoint To = Memo->mapToGlobal(Memo->rect().bottomRight() - QPoint(20, 10));
            const auto X = vek_test::XdoDrag(From, To);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return F.ExprMemo->toPlainText().contains(u"Company"); }, 10000))
                << "the drop put nothing into the expression";
            X->waitForFinished(10000);
            EXPECT_EQ(F.ExprMemo->toPlainText(), C.Expected);
            // The drop also has to move the focus from the tree into the expression, so typing can
            // go on there.
            EXPECT_TRUE(F.ExprMemo->hasFocus());
        });
    }
}

// The check waits until the window is shown because the height it needs is not known before. Until
// then the stored value is handed back unchanged.
TEST(ToolWindows, TheInspectorsSecondDividerIsCheckedAgainstItsHeightOnceItIsLaidOut) {
    // Set while the window is still hidden, as the stored settings are, and checked when it shows: a
    // divider that would leave the list less than 20 pixels, or one below 10, goes back to 65.
    const struct {
        int Stored;
        bool Kept;
    } Cases[] = {{700, false}, {5, false}, {150, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Stored);
        TToolsRig R;
        TvekDesignerSettings S = R.Form->Settings();
        S.Split1Pos = C.Stored;
        R.Form->ApplySettings(S);
        EXPECT_EQ(R.Form->Settings().Split1Pos, C.Stored) << "a hidden inspector keeps what it was given";
        R.Form->resize(1200, 800);
        R.Form->show();
        QApplication::processEvents();
        TvekObjectInspector* I = R.Form->Inspector();
        // Makes sure the case of 700 means what it should: with a panel lower than 720, fewer than
        // 20 pixels are left for the list.
        ASSERT_LT(I->MainPanel()->height(), 700 + 20);
        // The widget holding the list may need more than 65 pixels, and the splitter cannot go
        // below that, so the larger of the two is expected.
        const int Least = I->PropL()->parentWidget()->minimumHeight();
        EXPECT_EQ(I->Splitter1Pos(), C.Kept ? C.Stored : std::max(65, Least));
        // Once corrected, the new position is also what gets stored, and the unusable value is
        // gone.
        EXPECT_EQ(R.Form->Settings().Split1Pos, I->Splitter1Pos());
    }
}

// Applies the dividers to a window that is already shown, so each takes effect on real heights and
// can be read back unchanged.
TEST(ToolWindows, TheStoredDividersPlaceTheReportTreeAndTheInspector) {
    TToolsRig R;
    R.Form->resize(1200, 800);
    R.Form->show();
    QApplication::processEvents();
    TvekDesignerSettings S = R.Form->Settings();
    S.LeftDockSplit = 180;
    S.SplitPos = 90;
    R.Form->ApplySettings(S);
    QApplication::processEvents();
    EXPECT_EQ(R.Form->ReportTree()->MainPanel->height(), 180);
    EXPECT_EQ(R.Form->Settings().LeftDockSplit, 180);
    EXPECT_EQ(R.Form->Settings().SplitPos, 90);
    // The View menu hides and shows the report tree.
    QAction* Entry = R.Form->Action(QStringLiteral("ReportTreeMI"));
    ASSERT_NE(Entry, nullptr);
    EXPECT_TRUE(Entry->isChecked());
    // The entry starts checked, so triggering it once hides the panel.
    Entry->trigger();
    EXPECT_TRUE(R.Form->ReportTree()->MainPanel->isHidden());
}
