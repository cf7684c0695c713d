#pragma once
// The variables editor: a tree of the report's variable categories and variables over a working copy,
// the selected variable's expression below it; the report takes the copy only on OK.

#include "core/platform/vekForm.h"
#include <QtCore/QStringList>
#include <memory>

class QAction;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace vekora {

class TvekCustomDesigner;
class TvekDataTreeForm;
class TvekReport;
class TvekVariables;

// Reads the variables file FileName into Target. The file is read into a list of its own first: when
// it is broken or its root is not "variables" this raises and Target stays as it was.
void vekLoadVariablesFile(TvekVariables* Target, const QString& FileName);
// The same from bytes already read.
void vekLoadVariablesBytes(TvekVariables* Target, const QByteArray& Bytes);

// The list as lines: a category by its name, a variable by its name after one blank.
QStringList vekVariablesToLines(const TvekVariables* Variables);
// Rebuilds Variables from such lines; entries whose names were there before keep their values, new
// ones get an empty text. Blank lines are skipped.
void vekVariablesFromLines(TvekVariables* Variables, const QStringList& Lines);

class TvekVarEditorForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekVarEditorForm(TvekCustomDesigner* Designer);
    ~TvekVarEditorForm() override;

    TvekVariables* Variables() const { return FVariables.get(); }
    QTreeWidget* VarTree() const { return FVarTree; }
    QPlainTextEdit* ExprMemo() const { return FExprMemo; }
    // The data tree beside the variables: its fields go into the expression.
    TvekDataTreeForm* DataTree() const { return FDataTree; }
    QTreeWidgetItem* Root() const;

    void FillVariables();
    void NewCategoryBClick();
    void NewVarBClick();
    // Starts renaming the selected node in place.
    void EditBClick();
    void DeleteBClick();
    void EditListBClick();
    void LoadBClick();
    void SaveBClick();
    void OkBClick();
    void CancelBClick();
    // Renames Node to Text as an in-place edit ending would; false (and the old text back) when refused.
    bool RenameNode(QTreeWidgetItem* Node, const QString& Text);
    // Replaces the expression's selection with the data tree's item (a double click in the tree).
    void OnDataTreeDblClick();
    // The lines editor the list command opens: true with the edited lines. Tests replace it.
    std::function<bool(QStringList& Lines)> EditLines;
    // The base name plus the smallest number from 1 that no entry has.
    QString CreateUniqueName(const QString& Base) const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    enum TNodeKind { nkRoot, nkCategory, nkVariable };
    TNodeKind Kind(QTreeWidgetItem* Node) const;
    // The entry name of Node: a category's with its leading blank.
    QString EntryName(QTreeWidgetItem* Node) const;
    bool HasCategories() const;
    void UpdateItem0();
    void VarTreeChange(QTreeWidgetItem* Current);
    void VarTreeChanging(QTreeWidgetItem* Previous);
    void StoreExpression();
    // The in-place edit's end: OldText is the node's text before the edit.
    bool Rename(QTreeWidgetItem* Node, const QString& OldText, const QString& Text);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const QString& Text, bool Category);

    TvekCustomDesigner* FDesigner;
    TvekReport* FReport;
    std::unique_ptr<TvekVariables> FVariables;
    TvekDataTreeForm* FDataTree = nullptr;
    QTreeWidget* FVarTree = nullptr;
    QPlainTextEdit* FExprMemo = nullptr;
    bool FUpdating = false;
    bool FExprMemoModified = false;
    QString FNodeOldText;
    QTreeWidgetItem* FEditing = nullptr;
};

} // namespace vekora
