#pragma once
// The object inspector: a painted two-column grid (name, value) of the published properties and events
// of the inspected objects, with an in-place edit, a value list, an editor button and expandable
// sub-objects. The form itself stays hidden: its main panel is what a host docks (the designer window
// docks it on its left; an editor window may make an inspector of its own and dock it elsewhere).

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSplitter;
class QTabBar;
class QToolButton;

namespace vekora {

class TList;
class TObject;
class TvekCustomDesigner;
class TvekPropertyItem;
class TvekPropertyList;

class TvekObjectInspector : public QWidget {
public:
    explicit TvekObjectInspector(TvekCustomDesigner* ADesigner);
    ~TvekObjectInspector() override;

    // What a host docks; it stays owned by the inspector's form unless the host takes it.
    QWidget* MainPanel() const { return FMainPanel; }

    // The objects listed in the object combo (components show "name: class").
    TList* Objects() const { return FObjects; }
    void SetObjects(TList* Value);
    TList* SelectedObjects() const { return FSelectedObjects; }
    // Rebuilds the grid for the objects of Value (the list is kept, not copied).
    void SetSelectedObjects(TList* Value);
    int ItemIndex() const { return FItemIndex; }
    // Setting the selected row commits a changed text of the old row first.
    void SetItemIndex(int Value);
    double SplitterPos() const { return FSplitterPos; }
    void SetSplitterPos(double Value);
    int Splitter1Pos() const;
    void SetSplitter1Pos(int Value);

    // Inspects Objects through the inspector's own list.
    void Inspect(const std::vector<TObject*>& Objects);
    void UpdateProperties();
    // Frees the property lists, so that no editor outlives the objects it edits (the designer locks
    // before it rebuilds or frees its objects).
    void ClearProperties();
    void DisableUpdate() { FDisableUpdate = true; }
    void EnableUpdate() { FDisableUpdate = false; }
    void DoResize() { FormResize(); }
    // Commits a pending edit, as leaving the inspector's window does.
    void FormDeactivate();

    std::function<void(QObject* Sender)> OnModify;
    std::function<void(QObject* Sender)> OnSelectionChanged;

    // 0 the properties, 1 the events.
    int TabIndex() const;
    void SetTabIndex(int Value);
    int RowCount() const { return int(FRows.size()); }
    TvekPropertyItem* Row(int Index) const { return FRows.at(size_t(Index)).Item; }
    int RowDepth(int Index) const { return FRows.at(size_t(Index)).Depth; }
    // The row of that property name at the top level, or -1.
    int FindRow(const QString& Name) const;
    double RowHeight() const { return FRowHeight; }
    QWidget* Grid() const { return FPB; }
    QLineEdit* Edit1() const { return FEdit1; }
    QToolButton* EditBtn() const { return FEditBtn; }
    QToolButton* ComboBtn() const { return FComboBtn; }
    QComboBox* ObjectsCB() const { return FObjectsCB; }
    QLabel* PropL() const { return FPropL; }
    QLabel* DescrL() const { return FDescrL; }
    TvekPropertyList* PropertyList() const { return FPropertyList.get(); }
    TvekPropertyList* EventList() const { return FEventList.get(); }

    // The grid's mouse, also used by the painted grid widget.
    void GridMouseDown(double X, double Y);
    void GridMouseMove(double X, double Y, bool ButtonDown);
    void GridMouseUp();
    void GridDblClick();
    void GridPaint(QPainter* Painter);
    // Runs the selected row's editor (the "..." button, Enter on a dialog row, a double click).
    void EditRow();
    // Opens the selected row's value list; ChooseValue picks an entry of it.
    void ShowValueList();
    QWidget* ValueList() const { return FValueList; }
    void ChooseValue(const QString& Text);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    struct TRow {
        TvekPropertyItem* Item;
        int Depth;
    };
    void BuildRows();
    void FormResize();
    void LayoutControls();
    void SetValue(int Row, const QString& Text);
    void FillObjectsCB();
    void ObjectsCBChange(int Index);
    void TabChange(int Index);
    bool Edit1Key(int Key);
    // Whether the lists' objects are still the inspected ones.
    bool ListsValid() const;

    TvekCustomDesigner* FDesigner = nullptr;
    TList* FObjects = nullptr;
    TList* FSelectedObjects = nullptr;
    std::unique_ptr<TList> FTempList;
    std::unique_ptr<TvekPropertyList> FPropertyList;
    std::unique_ptr<TvekPropertyList> FEventList;
    TvekPropertyList* FList = nullptr;
    std::vector<TRow> FRows;
    int FItemIndex = -1;
    double FRowHeight = 17;
    double FSplitterPos = 80;
    // Until the user or the settings place the split it stays at half the grid's width.
    bool FSplitterPlaced = false;
    // A second divider set before the panel was laid out, or -1.
    int FPendingSplit1 = -1;
    int FWheelRest = 0;
    QString FLastPosition;
    bool FDisableDblClick = false;
    bool FDisableUpdate = false;
    // Set while the value list is open: that stops layout but not the painting of the rows.
    bool FListOpen = false;
    bool FDown = false;
    bool FUpdatingObjectsCB = false;
    bool FUpdatingPB = false;
    bool FEditChanged = false;
    bool FPanelGone = false;

    QWidget* FMainPanel = nullptr;
    QComboBox* FObjectsCB = nullptr;
    QLabel* FCaption = nullptr;
    QTabBar* FTabs = nullptr;
    QSplitter* FSplitter1 = nullptr;
    QScrollArea* FBox = nullptr;
    QWidget* FPanel = nullptr;
    QWidget* FPB = nullptr;
    QLineEdit* FEdit1 = nullptr;
    QToolButton* FEditBtn = nullptr;
    QToolButton* FComboBtn = nullptr;
    QWidget* FHintPanel = nullptr;
    QLabel* FPropL = nullptr;
    QLabel* FDescrL = nullptr;
    QWidget* FValueList = nullptr;
    QWidget* FViewport = nullptr;
    QPointer<QWidget> FPanelGuard;
};

} // namespace vekora
