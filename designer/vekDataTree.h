#pragma once
// The data tree: what a report author can put into texts and scripts, in four tabs: the report's
// datasets and their fields, its variables with the system variables, the script's functions with
// their descriptions, and the script's classes. Its owner docks MainDataPanel (the window itself is
// never shown), asks GetFieldName for the text of the selected item and takes drags from its trees.

#include <QtCore/QPair>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace vekora {

class TtlXMLDocument;
class TvekCustomDesigner;
class TvekReport;
class TvekTreeView;
class TvekTreeViewItem;

class TvekDataTreeForm : public QWidget {
public:
    // The owner is usually the designer window; a designer owner keeps the collapsed datasets for the
    // next designer's data tree of the program's run.
    explicit TvekDataTreeForm(QWidget* AOwner);
    ~TvekDataTreeForm() override;

    TvekReport* Report() const { return FReport; }
    void SetReport(TvekReport* Value) { FReport = Value; }
    // Refills the data and variables trees.
    void UpdateItems();
    // Shows tab 0 to 3 (data, variables, functions, classes); other indexes do nothing.
    void ShowTab(int Index);
    int GetActivePage() const;
    // The text to insert for the selected item of the shown tab: <Dataset."Field">, <Variable>, a call
    // skeleton of a function; empty for an item with children and on the classes tab.
    QString GetFieldName() const;
    bool IsDataField() const { return GetActivePage() == 0; }
    // The data tab selects the dataset that is the designer's only selected object.
    void UpdateSelection();
    // The tab shown and the number of its selected top-level item.
    QPair<int, int> GetLastPosition() const;
    void SetLastPosition(QPair<int, int> Value);
    // Whether Object is one of the four trees (a drag's source the data tree answers for).
    bool IsOwnTree(const QObject* Object) const;
    // For the viewport of a text box that takes this tree's items: a drag is accepted when it comes
    // from one of the trees and the tree has a text to give; a drop then calls Insert (the text goes
    // where the box's caret or selection is, not under the pointer). True when Event was a drag event.
    bool FilterTextDrop(QEvent* Event, const std::function<void()>& Insert) const;

    // Puts MainDataPanel into Panel (filling it) for a dialog that shows the tree beside its own
    // controls: the hint area gets HintHeight pixels, a double click calls DblClick, and the trees are
    // filled from the report.
    void DockInto(QWidget* Panel, int HintHeight, std::function<void()> DblClick);

    // What the owner docks.
    QWidget* MainDataPanel = nullptr;
    // Hidden until the owner shows it.
    QWidget* CBPanel = nullptr;
    QCheckBox* InsFieldCB = nullptr;
    QCheckBox* InsCaptionCB = nullptr;
    QCheckBox* SortCB = nullptr;
    QLabel* NoDataL = nullptr;
    QTabBar* FTabs = nullptr;
    TvekTreeView* DataTree = nullptr;
    TvekTreeView* VariablesTree = nullptr;
    TvekTreeView* FunctionsTree = nullptr;
    TvekTreeView* ClassesTree = nullptr;
    QScrollArea* HintPanel = nullptr;
    QLabel* FunctionNameL = nullptr;
    QLabel* FunctionDescL = nullptr;
    // A double click on a tree or on the no-data text.
    std::function<void()> OnDblClick;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FillDataTree();
    void FillVariablesTree();
    void FillFunctionsTree();
    void FillClassesTree();
    void FunctionsTreeChange();
    TvekTreeView* ActiveTree() const;
    // The names of the dataset items now collapsed.
    QStringList CollapsedDatasets() const;
    // The designer's tree keeps them for the next designer as the user folds them.
    void KeepCollapsed();

    std::unique_ptr<TtlXMLDocument> FXML;
    TvekReport* FReport = nullptr;
    // The designer owning the tree, else none: only the designer's tree keeps the collapsed datasets.
    TvekCustomDesigner* FDesigner = nullptr;
    bool FUpdating = false;
    bool FFirstTime = true;
    QStackedWidget* FPanels = nullptr;
};

// The datasets that were collapsed when the designer's last data tree went (for tests and resets).
QStringList& vekDataTreeCollapsed();

} // namespace vekora
