/*
 * Edits a report's variables through a tree and an expression memo, and converts a variable list
 * to and from XML files and plain text lines. Categories and variables share one flat list, where
 * a leading blank in the name marks a category; tree nodes show the name without that blank, so
 * code going from node to list has to put it back. Moving the selection first stores the memo's
 * text for the node being left and then loads the next one, and commands that need the whole list
 * up to date call StoreExpression first. FUpdating mutes the tree and memo signals while the code
 * itself changes the widgets, and FExprMemoModified tells whether the memo holds text not yet
 * stored.
 */
#include "designer/vekEditVar.h"

#include "core/data/vekVariables.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/xml/vekXML.h"
#include "designer/vekDataTree.h"
#include "designer/vekEditCommon.h"
#include "designer/vekEditStrings.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace vekora {

namespace {

// Holds 66 on a category node and 80 on a variable node; Kind reads it back, and the same number
// picks the node's icon.
constexpr int KindRole = Qt::UserRole;

// The test serves two opposite notations. In the variable list a leading blank marks a category,
// while in the text lines of the list editor it marks a variable.
bool IsHeader(const QString& Name) {
    return Name.startsWith(u' ');
}

// Ctrl+Enter (either Return or the keypad's Enter) with no other modifier.
bool IsCtrlEnter(const QKeyEvent* Event) {
    // The keypad's Enter arrives with KeypadModifier set, so without masking it the comparison
    // with a bare Ctrl would fail for that key.
    const auto Mods = Event->modifiers() & ~Qt::KeypadModifier;
    return (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Mods == Qt::ControlModifier;
}

// The lines editor of the designer, for the list command.
bool EditLinesInEditor(QWidget* Owner, QStringList& Lines) {
    // Lines is rewritten after mrOk alone; when the user cancels, the caller's list keeps its
    // contents and the result is false.
    TvekStringsEditorForm Form(Owner);
    TStringList List;
    for (const QString& Line : Lines) List.Add(Line);
    Form.SetLines(&List);
    if (Form.ShowModal() != mrOk) return false;
    Form.GetLines(&List);
    Lines.clear();
    for (int I = 0; I < List.Count(); ++I) Lines << List.Strings(I);
    return true;
}

} // namespace

void vekLoadVariablesBytes(TvekVariables* Target, const QByteArray& Bytes) {
    TMemoryStream Stream;
    Stream.Write(Bytes.constData(), Bytes.size());
    // Writing leaves the position at the end of the stream, so it goes back to the start before
    // the document is read from it.
    Stream.SetPosition(0);
    TvekXMLDocument Document;
    Document.LoadFromStream(&Stream);
    // The root's name is compared without regard to case, so "Variables" passes as well as
    // "variables".
    if (Document.Root()->Name().compare(QLatin1String("variables"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Not a variables file"));
    TvekVariables Scratch;
    Scratch.LoadFromXMLItem(Document.Root(), Document.OldVersion());
    Target->Assign(&Scratch);
}

void vekLoadVariablesFile(TvekVariables* Target, const QString& FileName) {
    // Other programs may read the file at the same time, but not write to it while it is being
    // read.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    QByteArray Bytes(int(Stream.Size()), Qt::Uninitialized);
    Stream.ReadBuffer(Bytes.data(), Bytes.size());
    vekLoadVariablesBytes(Target, Bytes);
}

// Moves the blank from the categories to the variables. The entries " Customers" and "Name" become
// the lines "Customers" and " Name", so variables appear indented under their category. The order
// of the list is kept, as it is what ties a variable to the category above it in the lines.
QStringList vekVariablesToLines(const TvekVariables* Variables) {
    QStringList Lines;
    for (int I = 0; I < Variables->Count(); ++I) {
        const QString& Name = Variables->Items(I)->Name();
        Lines << (IsHeader(Name) ? Name.mid(1, 255) : u' ' + Name);
    }
    return Lines;
}

// The inverse of vekVariablesToLines: the line "Sales" becomes the category entry " Sales", and
// the line " Total" becomes the variable "Total". The new list is built apart from Variables,
// because the old values are still looked up there while the loop runs; it replaces the old list
// in one step at the end.
void vekVariablesFromLines(TvekVariables* Variables, const QStringList& Lines) {
    TvekVariables Result;
    for (const QString& Line : Lines) {
        if (Line.trimmed().isEmpty()) continue;
        const QString Name = IsHeader(Line) ? Line.mid(1, 255) : u' ' + Line;
        TvekVariable* Item = Result.Add();
        Item->SetName(Name);
        // The lookup uses the converted entry name, not the line. A line whose text was changed is
        // therefore a new entry and starts empty, even if it stands where the old one stood.
        const int Old = Variables->IndexOf(Name);
        Item->SetValue(Old >= 0 ? Variables->Items(Old)->Value() : Variant(QString()));
    }
    Variables->Assign(&Result);
}

// Builds the window around a copy of the report's variables. The event filter is installed on the
// tree before the memo exists, which is why eventFilter tests FExprMemo for null. FillVariables
// comes last because selecting the root runs the selection handlers, and these write to the memo.
TvekVarEditorForm::TvekVarEditorForm(TvekCustomDesigner* Designer)
    : TvekForm(Designer), FDesigner(Designer), FReport(Designer->Report()),
      FVariables(std::make_unique<TvekVariables>()) {
    setObjectName(QStringLiteral("vekVarEditorForm"));
    setWindowTitle(vekGet(2900));
    resize(532, 548);
    FVariables->Assign(FReport->Variables());
    EditLines = [this](QStringList& Lines) { return EditLinesInEditor(FDesigner, Lines); };

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    auto* Bar = new QToolBar(this);
    Bar->setObjectName(QStringLiteral("ToolBar"));
    // Adds one toolbar button that runs a click method of this form through vekGuard. The
    // connected lambda captures this and Handler by value, since it outlives the constructor's
    // locals.
    const auto Button = [this, Bar](const char* Name, int Hint, int Row, int Col,
                                    void (TvekVarEditorForm::*Handler)()) {
        QAction* A = Bar->addAction(vekSheetIcon(Row, Col), vekGet(Hint));
        A->setObjectName(QLatin1String(Name));
        A->setToolTip(vekGet(Hint));
        connect(A, &QAction::triggered, this,
                [this, Handler] { vekGuard([this, Handler] { (this->*Handler)(); }); });
    };
    Button("NewCategoryB", 2901, 20, 2, &TvekVarEditorForm::NewCategoryBClick);
    Button("NewVarB", 2902, 6, 0, &TvekVarEditorForm::NewVarBClick);
    Button("EditB", 2903, 11, 3, &TvekVarEditorForm::EditBClick);
    Button("DeleteB", 2904, 5, 1, &TvekVarEditorForm::DeleteBClick);
    Button("EditListB", 2905, 10, 5, &TvekVarEditorForm::EditListBClick);
    Button("LoadB", 2906, 0, 1, &TvekVarEditorForm::LoadBClick);
    Button("SaveB", 2907, 0, 2, &TvekVarEditorForm::SaveBClick);
    Bar->addSeparator();
    Button("CancelB", 2, 21, 2, &TvekVarEditorForm::CancelBClick);
    Button("OkB", 1, 21, 0, &TvekVarEditorForm::OkBClick);
    Layout->addWidget(Bar);

    auto* Split = new QSplitter(Qt::Vertical, this);
    Split->setObjectName(QStringLiteral("Splitter1"));
    auto* Split2 = new QSplitter(Qt::Horizontal, Split);
    Split2->setObjectName(QStringLiteral("Splitter2"));
    FVarTree = new QTreeWidget(Split2);
    FVarTree->setObjectName(QStringLiteral("VarTree"));
    FVarTree->setHeaderHidden(true);
    // With the view's own triggers off, in-place editing starts through EditBClick, which records
    // the node and its old text for Rename.
    FVarTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FVarTree->installEventFilter(this);
    // The data tree's window stays hidden; its panel lives beside the variables.
    auto* Panel = new QWidget(Split2);
    Panel->setObjectName(QStringLiteral("Panel"));
    FDataTree = new TvekDataTreeForm(Designer);
    FDataTree->SetReport(FReport);
    FDataTree->DockInto(Panel, 64, [this] { OnDataTreeDblClick(); });
    // The data tree's tabs all show, at any font: the window widens for them, the two halves alike.
    if (const auto* Tabs = Panel->findChild<QTabBar*>()) Panel->setMinimumWidth(Tabs->sizeHint().width() + 4);
    // The window grows but does not shrink here. With a tab bar 280 wide the panel needs 284, and
    // with a handle of 5 the window becomes 2 * 284 + 5 = 573; with a tab bar 200 wide the sum is
    // 413 and the width of 532 stays.
    resize(std::max(width(), 2 * Panel->minimumWidth() + Split2->handleWidth()), height());
    Split2->setStretchFactor(0, 1);
    Split2->setStretchFactor(1, 1);
    FExprMemo = new TvekPlainTextEdit(Split);
    FExprMemo->setObjectName(QStringLiteral("ExprMemo"));
    FExprMemo->installEventFilter(this);
    FExprMemo->setAcceptDrops(true);
    // Drops are ours to check: the memo would take any text.
    FExprMemo->viewport()->installEventFilter(this);
    // When the window gets taller, the trees take four parts of the extra height and the memo one.
    Split->setStretchFactor(0, 4);
    Split->setStretchFactor(1, 1);
    Layout->addWidget(Split);

    // The order matters: VarTreeChange replaces the memo's text and clears the modified flag, so
    // the text of the node being left has to be stored before that.
    connect(FVarTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
                vekGuard([&] {
                    VarTreeChanging(Previous);
                    VarTreeChange(Current);
                });
            });
    // The signal comes for any change to a node's data, so it is taken as the end of an in-place
    // edit when the node is the one EditBClick recorded. FEditing is cleared before Rename, which
    // may write the node's text again. By now the node already shows the new text, so the old one
    // comes from FNodeOldText.
    connect(FVarTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) {
        if (FUpdating || Item != FEditing) return;
        FEditing = nullptr;
        vekGuard([&] { Rename(Item, FNodeOldText, Item->text(0)); });
    });
    // Text set by VarTreeChange arrives under FUpdating and does not count as the user's edit.
    connect(FExprMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (!FUpdating) FExprMemoModified = true;
    });
    FillVariables();
    FVarTree->setFocus();
}

TvekVarEditorForm::~TvekVarEditorForm() {
    // Its panel is ours and goes with this window; the rest of it goes now.
    delete FDataTree;
}

void TvekVarEditorForm::OnDataTreeDblClick() {
    const QString Text = FDataTree->GetFieldName();
    if (Text.isEmpty()) return;
    // Focused first: entering the box clears its modified flag, which would lose the field on leaving.
    FExprMemo->setFocus();
    FExprMemo->textCursor().insertText(Text);
    FExprMemoModified = true;
}

QTreeWidgetItem* TvekVarEditorForm::Root() const {
    return FVarTree->topLevelItem(0);
}

// Asks the list rather than the tree; NewVarBClick uses the answer to choose between a flat list
// and a categorised one.
bool TvekVarEditorForm::HasCategories() const {
    for (int I = 0; I < FVariables->Count(); ++I)
        if (IsHeader(FVariables->Items(I)->Name())) return true;
    return false;
}

TvekVarEditorForm::TNodeKind TvekVarEditorForm::Kind(QTreeWidgetItem* Node) const {
    // No node at all counts as the root, so callers may pass an empty selection: the memo is
    // cleared for it and DeleteBClick does nothing.
    if (Node == nullptr || Node == Root()) return nkRoot;
    // By what the node was made for, not by where it stands: a category added to a list of uncategorised
    // variables leaves those beside it under the root, and they stay variables.
    return Node->data(0, KindRole).toInt() == 66 ? nkCategory : nkVariable;
}

QString TvekVarEditorForm::EntryName(QTreeWidgetItem* Node) const {
    return Kind(Node) == nkCategory ? u' ' + Node->text(0) : Node->text(0);
}

// Creates a node without touching the variable list; callers add the entry themselves. FUpdating
// is put back to its former value instead of false, because FillVariables calls this with the flag
// already set and still needs it afterwards.
QTreeWidgetItem* TvekVarEditorForm::AddNode(QTreeWidgetItem* Parent, const QString& Text, bool Category) {
    const bool Was = FUpdating;
    FUpdating = true;
    auto* Node = new QTreeWidgetItem(Parent, QStringList{Text});
    Node->setData(0, KindRole, Category ? 66 : 80);
    Node->setIcon(0, vekStripIcon(Category ? 66 : 80));
    Node->setFlags(Node->flags() | Qt::ItemIsEditable);
    FUpdating = Was;
    return Node;
}

// The root's caption depends on whether it has children, so this has to run after nodes are added
// or deleted.
void TvekVarEditorForm::UpdateItem0() {
    const bool Was = FUpdating;
    FUpdating = true;
    if (QTreeWidgetItem* R = Root())
        R->setText(
            0, vekResources().Get(R->childCount() > 0 ? QStringLiteral("vaVar") : QStringLiteral("vaNoVar")));
    FUpdating = Was;
}

// Rebuilds the whole tree from FVariables. Variables are placed under their categories, or
// directly under the root when the list has no category. Memo text that was not stored beforehand
// is lost, because the old nodes go while FUpdating is set.
void TvekVarEditorForm::FillVariables() {
    FUpdating = true;
    FVarTree->clear();
    // The root is made here and not by AddNode, so it does not get the editable flag. Kind
    // recognises it by its position before looking at its role value.
    auto* R = new QTreeWidgetItem(FVarTree, QStringList{QString()});
    R->setData(0, KindRole, 66);
    R->setIcon(0, vekStripIcon(66));
    TStringList Categories, Vars;
    FVariables->GetCategoriesList(&Categories);
    for (int I = 0; I < Categories.Count(); ++I) {
        QTreeWidgetItem* C = AddNode(R, Categories.Strings(I), true);
        FVariables->GetVariablesList(Categories.Strings(I), &Vars);
        for (int J = 0; J < Vars.Count(); ++J) AddNode(C, Vars.Strings(J), false);
    }
    if (Categories.Count() == 0) {
        FVariables->GetVariablesList(QString(), &Vars);
        for (int J = 0; J < Vars.Count(); ++J) AddNode(R, Vars.Strings(J), false);
    }
    UpdateItem0();
    FVarTree->expandAll();
    // FUpdating is dropped before the root is selected, so that the selection handler runs,
    // empties the memo and resets the modified flag.
    FUpdating = false;
    FVarTree->setCurrentItem(R);
}

// Shows the value of the node just entered; the root and categories have none and leave the memo
// empty. Afterwards the memo matches the list, so the modified flag is cleared.
void TvekVarEditorForm::VarTreeChange(QTreeWidgetItem* Current) {
    if (FUpdating) return;
    FNodeOldText = Current != nullptr ? Current->text(0) : QString();
    FUpdating = true;
    if (Kind(Current) == nkVariable)
        FExprMemo->setPlainText(FVariables->Variables(Current->text(0)).ToString());
    else
        FExprMemo->clear();
    FUpdating = false;
    FExprMemoModified = false;
}

// Writes the memo back to the variable being left. An unmodified memo is not written, which
// matters because storing turns the value into text: a variable that was merely looked at keeps
// its value as it was.
void TvekVarEditorForm::VarTreeChanging(QTreeWidgetItem* Previous) {
    if (FUpdating || !FExprMemoModified || Previous == nullptr || Kind(Previous) != nkVariable) return;
    const int I = FVariables->IndexOf(Previous->text(0));
    if (I >= 0) FVariables->Items(I)->SetValue(Variant(FExprMemo->toPlainText()));
    FExprMemoModified = false;
}

// Brings the list up to date and then selects the root. The flag is already clear when the
// selection moves, so the selection handler does not store a second time.
void TvekVarEditorForm::StoreExpression() {
    VarTreeChanging(FVarTree->currentItem());
    FVarTree->setCurrentItem(Root());
}

// Base carries the leading blank when a category is meant. If " New Category1" and " New
// Category3" exist, the result is " New Category2".
QString TvekVarEditorForm::CreateUniqueName(const QString& Base) const {
    for (int I = 1;; ++I) {
        const QString Name = Base + QString::number(I);
        if (FVariables->IndexOf(Name) < 0) return Name;
    }
}

void TvekVarEditorForm::NewCategoryBClick() {
    const QString Name = CreateUniqueName(QStringLiteral(" New Category"));
    // The entry goes into the list with its blank, while the node gets the name without it.
    FVariables->Add()->SetName(Name);
    QTreeWidgetItem* Node = AddNode(Root(), Name.mid(1), true);
    FVarTree->expandAll();
    UpdateItem0();
    FVarTree->setCurrentItem(Node);
}

// Adds an empty variable where the selection suggests. In an empty tree it does nothing; the
// Insert key makes a category in that case.
void TvekVarEditorForm::NewVarBClick() {
    QTreeWidgetItem* R = Root();
    if (R->childCount() == 0) return;
    const QString Name = CreateUniqueName(QStringLiteral("New Variable"));
    if (!HasCategories()) {
        // Without categories the variable stands in the list uncategorised.
        TvekVariable* Item = FVariables->Add();
        Item->SetName(Name);
        // The entry has to be complete before its node is selected, since the selection handler
        // looks up the value by the node's name.
        Item->SetValue(Variant(QString()));
        FVarTree->setCurrentItem(AddNode(R, Name, false));
        UpdateItem0();
        return;
    }
    // The target is the selected category, or the category of the selected variable. With the root
    // or an uncategorised variable selected, the search below takes the last category node
    // instead.
    QTreeWidgetItem* Sel = FVarTree->currentItem();
    QTreeWidgetItem* Category = nullptr;
    switch (Kind(Sel)) {
    case nkCategory: Category = Sel; break;
    case nkVariable: Category = Sel->parent() != R ? Sel->parent() : nullptr; break;
    case nkRoot: break;
    }
    // The last category under the root; an uncategorised variable beside it is no category.
    for (int I = R->childCount() - 1; Category == nullptr && I >= 0; --I)
        if (Kind(R->child(I)) == nkCategory) Category = R->child(I);
    if (Category == nullptr) return;
    FVariables->AddVariable(Category->text(0), Name, Variant(QString()));
    QTreeWidgetItem* Node = AddNode(Category, Name, false);
    FVarTree->expandAll();
    UpdateItem0();
    FVarTree->setCurrentItem(Node);
}

void TvekVarEditorForm::EditBClick() {
    QTreeWidgetItem* Sel = FVarTree->currentItem();
    if (Sel == nullptr || Sel == Root()) return;
    // Both fields are set before the editor opens, because the itemChanged handler needs them when
    // the edit ends.
    FNodeOldText = Sel->text(0);
    FEditing = Sel;
    FVarTree->editItem(Sel);
}

bool TvekVarEditorForm::RenameNode(QTreeWidgetItem* Node, const QString& Text) {
    return Node != nullptr && Rename(Node, Node->text(0), Text);
}

// Checks the new name and applies it to the list entry and the node together. Trimming also keeps
// a variable from getting a leading blank, which would turn its entry into a category. A refused
// name is undone through Revert, since after an in-place edit the node already shows it.
bool TvekVarEditorForm::Rename(QTreeWidgetItem* Node, const QString& OldText, const QString& Text) {
    if (Node == nullptr || Node == Root()) return false;
    const bool Category = Kind(Node) == nkCategory;
    const QString NewText = Text.trimmed();
    const auto Revert = [&] {
        const bool Was = FUpdating;
        FUpdating = true;
        Node->setText(0, OldText);
        FUpdating = Was;
    };
    if (NewText.isEmpty()) {
        Revert();
        return false;
    }
    // Typing "Total " over "Total" ends here: nothing is renamed, but the node still has to lose
    // the extra blank.
    if (NewText == OldText) {
        Revert();
        return true;
    }
    const QString OldName = Category ? u' ' + OldText : OldText;
    const QString NewName = Category ? u' ' + NewText : NewText;
    // A case change of the same entry is a rename, not a duplicate.
    const int Found = FVariables->IndexOf(NewName), Own = FVariables->IndexOf(OldName);
    if (Found >= 0 && Found != Own) {
        Revert();
        vekErrorMsg(vekResources().Get(QStringLiteral("vaDupName")));
        return false;
    }
    // The entry is renamed where it stands, so it keeps its value and its place in the list.
    if (Own >= 0) FVariables->Items(Own)->SetName(NewName);
    const bool Was = FUpdating;
    FUpdating = true;
    Node->setText(0, NewText);
    FUpdating = Was;
    if (Node == FVarTree->currentItem()) FNodeOldText = NewText;
    return true;
}

void TvekVarEditorForm::DeleteBClick() {
    QTreeWidgetItem* Sel = FVarTree->currentItem();
    const TNodeKind K = Kind(Sel);
    if (K == nkRoot) return;
    // The list is changed while the node still exists, as its text is the key for the deletion.
    if (K == nkVariable)
        FVariables->DeleteVariable(Sel->text(0));
    else
        FVariables->DeleteCategory(Sel->text(0));
    // Deleting the current node makes the tree pick another one. The flag keeps the handlers from
    // working with the node that is going; the new current node is loaded explicitly below. Child
    // nodes go with their category.
    FUpdating = true;
    delete Sel;
    FUpdating = false;
    UpdateItem0();
    VarTreeChange(FVarTree->currentItem());
}

void TvekVarEditorForm::EditListBClick() {
    // Rebuilding from the lines copies values out of the list, so a pending expression has to be
    // stored first or the old value would come back.
    StoreExpression();
    QStringList Lines = vekVariablesToLines(FVariables.get());
    if (EditLines && EditLines(Lines)) {
        vekVariablesFromLines(FVariables.get(), Lines);
        FillVariables();
    }
    FVarTree->setCurrentItem(Root());
}

void TvekVarEditorForm::LoadBClick() {
    TFileDialogParams P;
    P.Filter = vekGet(2909);
    P.DefaultExt = QStringLiteral("vkd");
    P.FileMustExist = true;
    if (DialogService().OpenFileDialog(P)) {
        // Pending memo text is not stored, as the file replaces the whole list. If loading raises,
        // FillVariables is skipped and the tree still matches the unchanged list.
        vekLoadVariablesFile(FVariables.get(), P.FileName);
        FillVariables();
    }
    PeekLastModalResult();
}

void TvekVarEditorForm::SaveBClick() {
    // The file is written from the working copy, including an expression still in the memo, and
    // not from the report's own variables. The selection moves to the root even if the dialog is
    // cancelled.
    StoreExpression();
    TFileDialogParams P;
    P.Filter = vekGet(2910);
    P.DefaultExt = QStringLiteral("vkd");
    P.OverwritePrompt = true;
    if (DialogService().SaveFileDialog(P)) FVariables->SaveToFile(P.FileName);
    PeekLastModalResult();
}

void TvekVarEditorForm::OkBClick() {
    // The flag is forced because focus entering the memo clears it: text typed before the focus
    // left and came back would otherwise be missed. VarTreeChanging still ignores the memo unless
    // a variable is selected.
    FExprMemoModified = true;
    StoreExpression();
    FReport->Variables()->Assign(FVariables.get());
    SetModalResult(mrOk);
}

void TvekVarEditorForm::CancelBClick() {
    SetModalResult(mrCancel);
}

bool TvekVarEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (FExprMemo != nullptr && Watched == FExprMemo->viewport() &&
        FDataTree->FilterTextDrop(Event, [this] { OnDataTreeDblClick(); }))
        return true;
    // Modifications are counted from the moment the memo is entered, so a caller that inserts text
    // has to set the focus first.
    if (Event->type() == QEvent::FocusIn && Watched == FExprMemo) FExprMemoModified = false;
    // The focus test leaves keys typed into the in-place editor alone: there Return ends the edit
    // and Delete removes a character instead of the node.
    if (Event->type() == QEvent::KeyPress && Watched == FVarTree && FVarTree->hasFocus()) {
        auto* K = static_cast<QKeyEvent*>(Event);
        // Let through so that keyPressEvent can treat it as OK instead of starting a rename.
        if (IsCtrlEnter(K)) return false;
        bool Done = true;
        vekGuard([&] {
            switch (K->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_F2: EditBClick(); break;
            case Qt::Key_Insert:
                // The first entry has to be a category, as NewVarBClick adds nothing to an empty
                // tree.
                if (Root()->childCount() == 0)
                    NewCategoryBClick();
                else
                    NewVarBClick();
                break;
            case Qt::Key_Delete: DeleteBClick(); break;
            default: Done = false;
            }
        });
        return Done;
    }
    return TvekForm::eventFilter(Watched, Event);
}

void TvekVarEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (IsCtrlEnter(Event)) {
        vekGuard([this] { OkBClick(); });
        return;
    }
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        CancelBClick();
        return;
    }
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
