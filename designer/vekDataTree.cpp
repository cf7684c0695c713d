/*
 * Shows a report's datasets, variables, script functions and script classes as trees on four tabs,
 * and turns the current entry into text that can be inserted in an expression. UpdateItems fills
 * the first two trees; ShowTab fills the other two from one XML description, generated when first
 * needed. An item's FData leads back to its dataset or XML item, which the insert text, the
 * function hint and the selection rely on. FUpdating silences the handlers while a tree is
 * rebuilt. The names of folded datasets go to a list shared by the whole program, from which a new
 * form takes its first state.
 */
#include "designer/vekDataTree.h"

#include "core/data/vekDataSets.h"
#include "core/data/vekVariables.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "script/runtime/tl_iinterpreter.h"
#include "script/runtime/tl_itools.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace vekora {

// One list for the whole run, created on first use. It is returned by reference because
// KeepCollapsed assigns to it.
QStringList& vekDataTreeCollapsed() {
    static QStringList Names;
    return Names;
}

namespace {

constexpr int DataImage = 72, FieldImage = 54, GroupImage = 66, VariableImage = 224, FunctionImage = 52,
              ClassImage = 78;

// Data is kept as a plain pointer that the tree does not own, so a tree must be refilled when the
// objects behind it go away. Nodes made without Data are groups, and the code that reads FData
// takes null to mean that.
TvekTreeViewItem* AddNode(TvekTreeView* Tree, TvekTreeViewItem* Parent, const QString& Text, int Image,
                          void* Data = nullptr) {
    TvekTreeViewItem* Item = Tree->AddItem(Parent, Text);
    Item->FOpenImageIndex = Image;
    Item->SetCloseImageIndex(Image);
    Item->FData = Data;
    return Item;
}

// Clearing and filling a tree shows nothing of the steps between.
struct TTreeUpdate {
    TvekTreeView* Tree;
    // Painting is switched back on in the destructor, so an early return or an exception during a
    // fill cannot leave the tree frozen.
    explicit TTreeUpdate(TvekTreeView* ATree) : Tree(ATree) { Tree->setUpdatesEnabled(false); }
    ~TTreeUpdate() { Tree->setUpdatesEnabled(true); }
};

QWidget* NewPanel(QWidget* Parent, const char* Name) {
    auto* P = new QWidget(Parent);
    P->setObjectName(QLatin1String(Name));
    auto* L = new QVBoxLayout(P);
    L->setContentsMargins(0, 0, 0, 0);
    L->setSpacing(0);
    return P;
}

// The declaration without its leading keyword.
QString WithoutKeyword(const QString& Declaration) {
    // For "function Abs(e: Extended): Extended" the first blank is at 8, so the text from 9 on
    // remains: "Abs(e: Extended): Extended". Text without a blank gives an empty string, and the
    // result is cut to 255 characters.
    const qsizetype Blank = Declaration.indexOf(u' ');
    return Blank < 0 ? QString() : Declaration.mid(Blank + 1).left(255);
}

} // namespace

// FDesigner stays null when the owner is not a designer; such a form reads the shared fold list
// but does not write it.
TvekDataTreeForm::TvekDataTreeForm(QWidget* AOwner)
    : QWidget(AOwner, Qt::Window), FXML(std::make_unique<TtlXMLDocument>()),
      FDesigner(dynamic_cast<TvekCustomDesigner*>(AOwner)) {
    setObjectName(QStringLiteral("vekDataTreeForm"));
    resize(220, 400);
    auto* FormLayout = new QVBoxLayout(this);
    FormLayout->setContentsMargins(0, 0, 0, 0);
    // Everything visible sits in this one panel, so that DockInto can move it out of the window in
    // a single step.
    MainDataPanel = new QWidget(this);
    MainDataPanel->setObjectName(QStringLiteral("MainDataPanel"));
    FormLayout->addWidget(MainDataPanel);
    auto* Main = new QVBoxLayout(MainDataPanel);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    auto* Title = new QLabel(vekGet(2100), MainDataPanel);
    Title->setObjectName(QStringLiteral("Label1"));
    Title->setFixedHeight(std::max(18, Title->sizeHint().height()));
    Main->addWidget(Title);
    FTabs = new QTabBar(MainDataPanel);
    FTabs->setObjectName(QStringLiteral("FTabs"));
    FTabs->setExpanding(false);
    // The tabs must stand in the order in which the panels are added to FPanels below (data,
    // variables, functions, classes), because ShowTab uses one index for both.
    for (int Id : {2101, 2102, 2103, 2106}) FTabs->addTab(vekGet(Id));
    FTabs->setFixedHeight(std::max(21, FTabs->sizeHint().height()));
    Main->addWidget(FTabs);
    FPanels = new QStackedWidget(MainDataPanel);
    Main->addWidget(FPanels, 1);

    const auto NewTree = [this](QWidget* Panel, const char* Name) {
        auto* Tree = new TvekTreeView(Panel);
        Tree->setObjectName(QLatin1String(Name));
        Tree->SetImages(&vekResources().GetImages());
        Tree->FManualDragAndDrop = true;
        Tree->setDragEnabled(false);
        // A narrow dock scrolls long declarations sideways instead of cutting them.
        Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        Tree->header()->setStretchLastSection(false);
        // OnDblClick is looked up at the time of the click, so it may be set or replaced after the
        // trees are built.
        connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] {
            vekGuard([this] {
                if (OnDblClick) OnDblClick();
            });
        });
        return Tree;
    };

    QWidget* DataPn = NewPanel(FPanels, "DataPn");
    auto* DataArea = new QWidget(DataPn);
    auto* DataStack = new QStackedLayout(DataArea);
    DataTree = NewTree(DataArea, "DataTree");
    // These signals also come while the tree is being refilled; KeepCollapsed ignores them then.
    connect(DataTree, &QTreeWidget::itemCollapsed, this, [this] { KeepCollapsed(); });
    connect(DataTree, &QTreeWidget::itemExpanded, this, [this] { KeepCollapsed(); });
    NoDataL = new QLabel(DataArea);
    NoDataL->setObjectName(QStringLiteral("NoDataL"));
    NoDataL->setWordWrap(true);
    NoDataL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NoDataL->setContentsMargins(20, 10, 0, 0);
    // A label has no double-click signal, so eventFilter catches the event and the notice answers
    // a double click as the trees do.
    NoDataL->installEventFilter(this);
    DataStack->addWidget(DataTree);
    DataStack->addWidget(NoDataL);
    DataPn->layout()->addWidget(DataArea);
    CBPanel = new QWidget(DataPn);
    CBPanel->setObjectName(QStringLiteral("CBPanel"));
    auto* CBLayout = new QVBoxLayout(CBPanel);
    CBLayout->setContentsMargins(4, 2, 4, 2);
    InsFieldCB = new QCheckBox(vekGet(2104), CBPanel);
    InsFieldCB->setObjectName(QStringLiteral("InsFieldCB"));
    InsFieldCB->setChecked(true);
    InsCaptionCB = new QCheckBox(vekGet(2105), CBPanel);
    InsCaptionCB->setObjectName(QStringLiteral("InsCaptionCB"));
    SortCB = new QCheckBox(vekGet(6004), CBPanel);
    SortCB->setObjectName(QStringLiteral("SortCB"));
    for (QCheckBox* B : {InsFieldCB, InsCaptionCB, SortCB}) CBLayout->addWidget(B);
    // The signal is clicked, which setChecked does not send: code that sets the box itself must
    // also call FillDataTree.
    connect(SortCB, &QCheckBox::clicked, this, [this] { vekGuard([this] { FillDataTree(); }); });
    // The panel starts hidden, but FillDataTree reads SortCB all the same.
    CBPanel->hide();
    DataPn->layout()->addWidget(CBPanel);
    FPanels->addWidget(DataPn);

    QWidget* VariablesPn = NewPanel(FPanels, "VariablesPn");
    VariablesTree = NewTree(VariablesPn, "VariablesTree");
    VariablesPn->layout()->addWidget(VariablesTree);
    FPanels->addWidget(VariablesPn);

    QWidget* FunctionsPn = NewPanel(FPanels, "FunctionsPn");
    auto* Splitter1 = new QSplitter(Qt::Vertical, FunctionsPn);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    FunctionsTree = NewTree(Splitter1, "FunctionsTree");
    HintPanel = new QScrollArea(Splitter1);
    HintPanel->setObjectName(QStringLiteral("HintPanel"));
    HintPanel->setWidgetResizable(true);
    HintPanel->setMinimumHeight(20);
    auto* Hint = new QWidget(HintPanel);
    auto* HintLayout = new QVBoxLayout(Hint);
    HintLayout->setContentsMargins(4, 4, 4, 4);
    FunctionNameL = new QLabel(Hint);
    FunctionNameL->setObjectName(QStringLiteral("FunctionNameL"));
    FunctionNameL->setWordWrap(true);
    QFont Bold = FunctionNameL->font();
    Bold.setBold(true);
    FunctionNameL->setFont(Bold);
    FunctionDescL = new QLabel(Hint);
    FunctionDescL->setObjectName(QStringLiteral("FunctionDescL"));
    FunctionDescL->setWordWrap(true);
    HintLayout->addWidget(FunctionNameL);
    HintLayout->addWidget(FunctionDescL);
    HintLayout->addStretch(1);
    HintPanel->setWidget(Hint);
    Splitter1->addWidget(FunctionsTree);
    Splitter1->addWidget(HintPanel);
    Splitter1->setSizes({300, 96});
    FunctionsPn->layout()->addWidget(Splitter1);
    FPanels->addWidget(FunctionsPn);
    // The signal comes for group nodes and during a refill too; FunctionsTreeChange sorts those
    // cases out.
    connect(FunctionsTree, &QTreeWidget::currentItemChanged, this,
            [this] { vekGuard([this] { FunctionsTreeChange(); }); });

    QWidget* ClassesPn = NewPanel(FPanels, "ClassesPn");
    ClassesTree = NewTree(ClassesPn, "ClassesTree");
    ClassesPn->layout()->addWidget(ClassesTree);
    FPanels->addWidget(ClassesPn);

    // Connected last on purpose: adding the first tab already sends currentChanged, and ShowTab
    // would then run before the panels and trees exist.
    connect(FTabs, &QTabBar::currentChanged, this, [this](int Index) { vekGuard([&] { ShowTab(Index); }); });
}

TvekDataTreeForm::~TvekDataTreeForm() {
    // The trees may be gone already with the dock that held them: nothing here reaches them.
    FUpdating = true;
}

// Only a form owned by a designer stores its state. During a refill the tree is half built, and
// datasets not yet opened would be stored as folded.
void TvekDataTreeForm::KeepCollapsed() {
    if (FDesigner != nullptr && !FUpdating) vekDataTreeCollapsed() = CollapsedDatasets();
}

// Panel must not have a layout yet, as Qt refuses a second one. From here on the trees are
// children of Panel and are destroyed with it, while their handlers still belong to this form,
// which has to stay alive for them to work.
void TvekDataTreeForm::DockInto(QWidget* Panel, int HintHeight, std::function<void()> DblClick) {
    auto* Layout = new QVBoxLayout(Panel);
    Layout->setContentsMargins(0, 0, 0, 0);
    MainDataPanel->setParent(Panel);
    Layout->addWidget(MainDataPanel);
    // The fixed height also means that the splitter can no longer resize the hint.
    HintPanel->setFixedHeight(HintHeight);
    // The panel is never narrower than its tabs: behind scroll arrows a user would not find them.
    int Tabs = 0;
    for (const QTabBar* Bar : MainDataPanel->findChildren<QTabBar*>())
        Tabs = std::max(Tabs, Bar->sizeHint().width());
    Panel->setMinimumWidth(Tabs + 8);
    OnDblClick = std::move(DblClick);
    // The first fill takes the stored fold state, so FReport must be set before docking:
    // UpdateItems ends that first-time state even when there is no report to list.
    UpdateItems();
}

// Meant for the event filter of a text control. Drag enter, move and drop are reported as handled
// even when refused, so the control's own drop handling does not see them. Other events pass
// through untouched.
bool TvekDataTreeForm::FilterTextDrop(QEvent* Event, const std::function<void()>& Insert) const {
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* Drag = static_cast<QDragMoveEvent*>(Event);
        if (IsOwnTree(Drag->source()) && !GetFieldName().isEmpty())
            Drag->acceptProposedAction();
        else
            Drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* Drop = static_cast<QDropEvent*>(Event);
        if (IsOwnTree(Drop->source()) && !GetFieldName().isEmpty()) {
            Drop->acceptProposedAction();
            vekGuard([&] { Insert(); });
        } else
            Drop->ignore();
        return true;
    }
    default: return false;
    }
}

// Qt gives a null source for a drag that began in another application; it counts as foreign.
bool TvekDataTreeForm::IsOwnTree(const QObject* Object) const {
    return Object != nullptr && (Object == DataTree || Object == VariablesTree || Object == FunctionsTree ||
                                 Object == ClassesTree);
}

// Returns the captions of the folded datasets, which are the children of the single root. An empty
// tree gives an empty list.
QStringList TvekDataTreeForm::CollapsedDatasets() const {
    QStringList Names;
    if (DataTree->topLevelItemCount() == 0) return Names;
    QTreeWidgetItem* Root = DataTree->topLevelItem(0);
    for (int I = 0; I < Root->childCount(); ++I)
        if (!Root->child(I)->isExpanded()) Names << Root->child(I)->text(0);
    return Names;
}

// Functions and classes are left out here, since ShowTab fills them.
void TvekDataTreeForm::UpdateItems() {
    FillDataTree();
    FillVariablesTree();
    FFirstTime = false;
}

// Rebuilds the tree and keeps its folding. The folded names must be gathered before clear()
// removes the items: the first fill takes them from the shared list, later ones from the tree
// itself. A dataset not among those names is opened, so a newly added one starts open.
void TvekDataTreeForm::FillDataTree() {
    if (FReport == nullptr) return;
    TStringList List;
    FReport->GetDataSetList(&List);
    if (SortCB->isChecked()) List.Sort();
    // Names compare whole: "SpareParts" folded leaves "Parts" open.
    const QStringList Collapsed = FFirstTime ? vekDataTreeCollapsed() : CollapsedDatasets();
    auto* Stack = static_cast<QStackedLayout*>(DataTree->parentWidget()->layout());
    {
        FUpdating = true;
        // Runs on each way out of the block, including the early return without datasets. The flag
        // must be cleared before KeepCollapsed is called, which would otherwise do nothing. Update
        // is declared later and so is destroyed first, which means painting is back on by then.
        struct TDone {
            TvekDataTreeForm* Form;
            ~TDone() {
                Form->FUpdating = false;
                Form->KeepCollapsed();
            }
        } Done{this};
        const TTreeUpdate Update(DataTree);
        DataTree->clear();
        if (List.Count() == 0) {
            NoDataL->setText(vekResources().Get(QStringLiteral("dtNoData")) + QStringLiteral("\r\n\r\n") +
                             vekResources().Get(QStringLiteral("dtNoData1")));
            Stack->setCurrentWidget(NoDataL);
            return;
        }
        Stack->setCurrentWidget(DataTree);
        TvekTreeViewItem* Root =
            AddNode(DataTree, nullptr, vekResources().Get(QStringLiteral("dtData")), DataImage);
        for (int I = 0; I < List.Count(); ++I) {
            auto* DS = dynamic_cast<TvekDataSet*>(List.Objects(I));
            // Entries of the list whose object is not a dataset are passed over.
            if (DS == nullptr) continue;
            TStringList Fields;
            try {
                DS->GetFieldList(&Fields);
            } catch (const std::exception&) {
                // A dataset that cannot list its fields still shows, with what it gave.
            }
            if (SortCB->isChecked()) Fields.Sort();
            // The dataset node and its field nodes all carry the dataset: GetFieldName reads it
            // from a field, and UpdateSelection finds the dataset node by it.
            TvekTreeViewItem* Item = AddNode(DataTree, Root, FReport->GetAlias(DS), DataImage, DS);
            for (int F = 0; F < Fields.Count(); ++F)
                AddNode(DataTree, Item, Fields.Strings(F), FieldImage, DS);
        }
        Root->setExpanded(true);
        for (int I = 0; I < Root->childCount(); ++I)
            if (!Collapsed.contains(Root->child(I)->text(0))) Root->child(I)->setExpanded(true);
    }
}

// Lists the variables by category under one root, followed by the fixed system names. Folding is
// not remembered for this tree; a refill opens everything.
void TvekDataTreeForm::FillVariablesTree() {
    if (FReport == nullptr) return;
    const TTreeUpdate Update(VariablesTree);
    VariablesTree->clear();
    TvekTreeViewItem* Root =
        AddNode(VariablesTree, nullptr, vekResources().Get(QStringLiteral("dtVar")), GroupImage);
    TStringList Categories, Variables;
    TvekVariables* Vars = FReport->Variables();
    Vars->GetCategoriesList(&Categories, true);
    for (int I = 0; I < Categories.Count(); ++I) {
        TvekTreeViewItem* Category = AddNode(VariablesTree, Root, Categories.Strings(I), GroupImage);
        Vars->GetVariablesList(Categories.Strings(I), &Variables);
        for (int J = 0; J < Variables.Count(); ++J)
            AddNode(VariablesTree, Category, Variables.Strings(J), VariableImage);
    }
    // Without categories the variables hang directly under the root, with no group between.
    if (Categories.Count() == 0) {
        Vars->GetVariablesList(QString(), &Variables);
        for (int J = 0; J < Variables.Count(); ++J)
            AddNode(VariablesTree, Root, Variables.Strings(J), VariableImage);
    }
    TvekTreeViewItem* Sys =
        AddNode(VariablesTree, Root, vekResources().Get(QStringLiteral("dtSysVar")), GroupImage);
    // These names are offered for each report, whatever variables it defines. GetFieldName wraps
    // them like the others, so "Page#" is inserted as <Page#>.
    for (const char* Name :
         {"Date", "Time", "Page", "Page#", "TotalPages", "TotalPages#", "Line", "Line#", "CopyName#"})
        AddNode(VariablesTree, Sys, QLatin1String(Name), VariableImage);
    VariablesTree->expandAll();
}

// Serves both the tab bar's signal and direct calls. An index outside 0 to 3 is ignored, which
// covers the -1 a tab bar sends when it has no current tab.
void TvekDataTreeForm::ShowTab(int Index) {
    if (Index < 0 || Index > 3) return;
    if (FTabs->currentIndex() != Index) {
        // Without the blocker, setting the tab would send currentChanged and enter this method a
        // second time.
        const QSignalBlocker Block(FTabs);
        FTabs->setCurrentIndex(Index);
    }
    FPanels->setCurrentIndex(Index);
    // The data and variables trees do not depend on the script, so the description is not
    // generated for them.
    if (Index < 2 || FReport == nullptr) return;
    // An empty root means that nothing has been generated yet. AddRTTI has to come first, so that
    // what it adds to the script is part of the description both tabs use.
    if (FXML->Root()->Count() == 0) {
        FReport->Script()->AddRTTI();
        GenerateXMLContents(FReport->Script(), FXML->Root());
    }
    if (Index == 2 && FunctionsTree->topLevelItemCount() < 2) FillFunctionsTree();
    if (Index == 3 && ClassesTree->topLevelItemCount() < 2) FillClassesTree();
}

int TvekDataTreeForm::GetActivePage() const {
    return FPanels->currentIndex();
}

void TvekDataTreeForm::FillFunctionsTree() {
    // Clearing the tree can change the current item, and FunctionsTreeChange must not read items
    // that are being removed. TDone lowers the flag even if the fill throws.
    FUpdating = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{FUpdating};
    const TTreeUpdate Update(FunctionsTree);
    FunctionsTree->clear();
    // Walks the XML recursively. A group's text is a resource key, a leaf's text is a declaration.
    // An item whose caption comes out as "hidden" is dropped together with everything below it.
    // Only leaves keep their XML item in FData, which is how the hint and GetFieldName tell
    // functions from groups.
    const std::function<void(TtlXMLItem*, TvekTreeViewItem*)> Add = [&](TtlXMLItem* X,
                                                                        TvekTreeViewItem* Parent) {
        const bool Group = X->Count() > 0;
        const QString Caption = Group ? vekResources().Get(X->Prop(QStringLiteral("text")))
                                      : WithoutKeyword(X->Prop(QStringLiteral("text")));
        if (Caption.compare(QLatin1String("hidden"), Qt::CaseInsensitive) == 0) return;
        TvekTreeViewItem* Item = AddNode(
            FunctionsTree, Parent, Parent == nullptr ? vekResources().Get(QStringLiteral("dtFunc")) : Caption,
            Group || Parent == nullptr ? GroupImage : FunctionImage, Group ? nullptr : X);
        for (int I = 0; I < X->Count(); ++I) Add(X->Items(I), Item);
    };
    Add(FXML->Root()->FindItem(QStringLiteral("Functions")), nullptr);
    FunctionsTree->expandAll();
}

// Relies on ShowTab having generated the XML. Class nodes keep their XML item in FData, and their
// text is shown as it stands, without a resource lookup.
void TvekDataTreeForm::FillClassesTree() {
    FUpdating = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{FUpdating};
    const TTreeUpdate Update(ClassesTree);
    ClassesTree->clear();
    TtlXMLItem* Classes = FXML->Root()->FindItem(QStringLiteral("Classes"));
    TvekTreeViewItem* Root =
        AddNode(ClassesTree, nullptr, vekResources().Get(QStringLiteral("2106")), GroupImage, Classes);
    for (int I = 0; I < Classes->Count(); ++I) {
        TtlXMLItem* X = Classes->Items(I);
        TvekTreeViewItem* Item = AddNode(ClassesTree, Root, X->Prop(QStringLiteral("text")), ClassImage, X);
        ClassesTree->AddItem(Item, QStringLiteral("more..."));
    }
}

// Shows the full declaration from the XML, including the keyword the caption lacks, and looks the
// description up as a resource key. A group or no current item clears both labels.
void TvekDataTreeForm::FunctionsTreeChange() {
    if (FUpdating) return;
    auto* Item = dynamic_cast<TvekTreeViewItem*>(FunctionsTree->currentItem());
    if (Item != nullptr && Item->childCount() == 0 && Item->FData != nullptr) {
        auto* X = static_cast<TtlXMLItem*>(Item->FData);
        FunctionNameL->setText(X->Prop(QStringLiteral("text")));
        FunctionDescL->setText(vekResources().Get(X->Prop(QStringLiteral("description"))));
    } else {
        FunctionNameL->clear();
        FunctionDescL->clear();
    }
}

bool TvekDataTreeForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == NoDataL && Event->type() == QEvent::MouseButtonDblClick) {
        vekGuard([this] {
            if (OnDblClick) OnDblClick();
        });
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

TvekTreeView* TvekDataTreeForm::ActiveTree() const {
    switch (GetActivePage()) {
    case 0: return DataTree;
    case 1: return VariablesTree;
    case 2: return FunctionsTree;
    default: return ClassesTree;
    }
}

// The text to insert for the current item of the visible tree. An empty result means there is
// nothing to insert, and FilterTextDrop refuses the drag because of it. Items with children, and
// the classes page, give an empty result.
QString TvekDataTreeForm::GetFieldName() const {
    auto* Item = dynamic_cast<TvekTreeViewItem*>(ActiveTree()->currentItem());
    if (Item == nullptr || Item->childCount() > 0) return QString();
    const QString Caption = Item->text(0);
    switch (GetActivePage()) {
    case 0: {
        // FData was filled from a TvekDataSet pointer and must be cast back to that same type. The
        // text uses the dataset's UserName, not the alias shown in the tree: a field Total of
        // Orders gives <Orders."Total">.
        auto* DS = static_cast<TvekDataSet*>(Item->FData);
        if (DS == nullptr) return QString();
        return u'<' + DS->UserName() + QStringLiteral(".\"") + Caption + QStringLiteral("\">");
    }
    case 1: return u'<' + Caption + u'>';
    case 2: {
        if (Item->FData == nullptr) return QString();
        // Counts parameters by their separators. "Copy(s: String; from, count: Integer): String"
        // has a bracket, one comma and one semicolon, so n is 3 and the result is "Copy(,,)", with
        // the places left to fill in. One parameter gives "Abs()". With n at 0, "Date: TDateTime"
        // is cut at the colon to "Date".
        int n = Caption.contains(u'(') ? 1 : 0;
        n += int(Caption.count(u',') + Caption.count(u';'));
        if (n == 0) {
            const qsizetype Colon = Caption.indexOf(u':');
            return Colon < 0 ? QString() : Caption.left(Colon);
        }
        return Caption.left(Caption.indexOf(u'(') + 1) + QString(n - 1, u',') + u')';
    }
    default: return QString();
    }
}

// Follows the designer's selection on the data page. The old mark is removed first, so it does not
// stay behind when several objects, none, or something other than a dataset is selected. The
// form's own designer is preferred to the report's.
void TvekDataTreeForm::UpdateSelection() {
    if (GetActivePage() != 0 || FReport == nullptr) return;
    // Qt keeps the current item and the selection apart, so both are cleared.
    DataTree->setCurrentItem(nullptr);
    DataTree->clearSelection();
    TvekCustomDesigner* D = FDesigner != nullptr ? FDesigner : FReport->Designer();
    if (D == nullptr || D->SelectedObjects()->Count() != 1 || DataTree->topLevelItemCount() == 0) return;
    auto* Selected = dynamic_cast<TvekDataSet*>(static_cast<TvekComponent*>(D->SelectedObjects()->Items(0)));
    if (Selected == nullptr) return;
    QTreeWidgetItem* Root = DataTree->topLevelItem(0);
    for (int I = 0; I < Root->childCount(); ++I)
        if (auto* Item = dynamic_cast<TvekTreeViewItem*>(Root->child(I));
            Item != nullptr && Item->FData == Selected) {
            DataTree->setCurrentItem(Item);
            return;
        }
}

// Gives the page and the index of the top-level item above the current one, or 0 when nothing is
// current. The place deeper in the tree is not kept.
QPair<int, int> TvekDataTreeForm::GetLastPosition() const {
    TvekTreeView* Tree = ActiveTree();
    QTreeWidgetItem* Item = Tree->currentItem();
    while (Item != nullptr && Item->parent() != nullptr) Item = Item->parent();
    return {GetActivePage(), Item != nullptr ? Tree->indexOfTopLevelItem(Item) : 0};
}

void TvekDataTreeForm::SetLastPosition(QPair<int, int> Value) {
    // Must come first, because it decides which tree ActiveTree returns and fills the functions or
    // classes tree before its items are counted. An index that no longer fits leaves the current
    // item alone.
    ShowTab(Value.first);
    TvekTreeView* Tree = ActiveTree();
    if (Value.second >= 0 && Value.second < Tree->topLevelItemCount())
        Tree->setCurrentItem(Tree->topLevelItem(Value.second));
}

} // namespace vekora
