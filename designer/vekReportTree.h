#pragma once
// The report tree: the report, its pages, their bands and objects, each with the picture of its kind.
// A click selects that object in the designer; the designer's selection shows in the tree. The owner
// docks MainPanel (the window itself is never shown) and rebuilds the tree whenever the report's
// structure changes, so that no item outlives its object.

#include <QtWidgets/QWidget>
#include <functional>
#include <vector>

namespace vekora {

class TvekComponent;
class TvekCustomDesigner;
class TvekReport;
class TvekTreeView;
class TvekTreeViewItem;

class TvekReportTreeForm : public QWidget {
public:
    explicit TvekReportTreeForm(TvekCustomDesigner* ADesigner);
    ~TvekReportTreeForm() override;

    // Rebuilds the tree from the report, then follows the designer's selection.
    void UpdateItems();
    // Selects the item of the designer's first selected object.
    void UpdateSelection();
    // Empties the tree (the objects it shows are about to go).
    void Clear();
    // The picture of a component's kind in the resource strip; -1 for none.
    static int ImageOf(const TvekComponent* Component);

    const std::vector<TvekComponent*>& Components() const { return FComponents; }
    const std::vector<TvekTreeViewItem*>& Nodes() const { return FNodes; }

    QWidget* MainPanel = nullptr;
    TvekTreeView* Tree = nullptr;
    // A click in the tree changed the designer's selection.
    std::function<void(QObject* Sender)> OnSelectionChanged;

private:
    void AddComponent(TvekComponent* Component, TvekTreeViewItem* Parent);
    void TreeChange();

    std::vector<TvekComponent*> FComponents;
    TvekCustomDesigner* FDesigner;
    std::vector<TvekTreeViewItem*> FNodes;
    TvekReport* FReport;
    bool FUpdating = false;
};

} // namespace vekora
