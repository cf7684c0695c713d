#pragma once
// The designer's own surface: guide lines pulled from the rulers, moved and removed on the page, the
// snapping of moved, sized and inserted edges to them, and the short alignment lines that show where
// an edge meets another object's edge exactly.

#include "designer/vekDesgnWorkspace.h"
#include "designer/vekPopupForm.h"
#include <QtCore/QPointer>
#include <vector>

class QListWidget;

namespace vekora {

class TStrings;
class TvekDesignerForm;
class TvekMemoView;
class TvekRuler;

// One alignment line, in units.
struct TvekGuideItem {
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class TvekVirtualGuides {
public:
    void Add(double Left, double Top, double Right, double Bottom) {
        FItems.push_back({Left, Top, Right, Bottom});
    }
    const TvekGuideItem& GetGuides(int Index) const { return FItems.at(size_t(Index)); }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }

private:
    std::vector<TvekGuideItem> FItems;
};

class TDesignerWorkspace : public TvekDesignerWorkspace {
public:
    explicit TDesignerWorkspace(QWidget* Parent);
    ~TDesignerWorkspace() override;

    bool ShowGuides() const { return FShowGuides; }
    void SetShowGuides(bool Value);
    // The current report page's guides; nil on other pages.
    TStrings* GetHGuides() const;
    TStrings* GetVGuides() const;
    void CreateVirtualGuides();
    const TvekVirtualGuides& VirtualGuides() const { return FVirtualGuides; }
    int Guide() const { return FGuide; }
    bool GuideIsVertical() const { return FGuideVertical; }

    void CheckGuides(double& kx, double& ky, bool& Skip) override;
    void SetInsertion(TClass AClass, double AWidth, double AHeight, quint16 AFlags) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, double X, double Y) override;
    void MouseMove(TShiftState Shift, double X, double Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, double X, double Y) override;
    void DoDraw(TCanvas* Canvas) override;

    // A ruler's guide drag over the surface and its drop, in surface pixels.
    bool DragAccepted(TvekRuler* Ruler) const;
    void DragOver(TvekRuler* Ruler, QPointF Point);
    void DragDrop(TvekRuler* Ruler, QPointF Point);
    void DragLeave();

    // --- what needs the designer window: drops from the data tree, the field pop-up, paste moves ---
    // The window the surface belongs to; set by the window once its data tree exists.
    TvekDesignerForm* FDesigner = nullptr;
    // Whether a drag from Source (a tree of the designer's data tree) may drop here.
    bool DataDragAccepted(const QObject* Source) const;
    // Arms the insertion of a text object sized for the dragged field and moves it under Point (pixels).
    void DataDragOver(QPointF Point);
    // Creates the field object and its caption (as the data tree's boxes say), or one text object for
    // a variable or function, at the insertion; they go into the band under Point.
    void DataDragDrop(QPointF Point);
    // A new object Obj on the page (page coordinates) goes to the first container of the page that
    // encloses it (WholeInside), or its top-left corner, whose answer is final; true when one took it.
    // When that container refuses, the band that holds the container grows to hold Obj, so that the
    // band placement puts Obj in it.
    bool OfferToContainer(TvekComponent* Obj, bool WholeInside);
    // Letters and "_" (digits too, after the first kept character) of Text; "Memo" when that keeps
    // less than two thirds of it.
    static QString ToIdent(const QString& Text);
    // Moves the selection with the mouse as if its button were held, until the next click; Escape
    // meanwhile deletes the selection (a paste is undone that way).
    void SimulateMove();
    bool SimulatingMove() const { return FSimulateMove; }
    // Places the objects of a simulated move where they are now, as the click would (a window closed
    // before that click must not lose a paste).
    void EndSimulatedMove();
    // The text object whose field pop-up marker is shown, the pop-up and its list while open.
    TvekMemoView* PopupMemo() const { return FMemo; }
    TvekPopupForm* PopupForm() const { return FPopupForm.data(); }
    QListWidget* PopupList() const { return FPopupForm != nullptr ? FListBox : nullptr; }
    // The pop-up's choice: the text object takes its band's dataset and the field.
    void DoLBClick(const QString& Field);
    // Lets go of every object of the page shown (the pop-up's text object, the pop-up itself, the
    // objects a gesture snaps to): undo, redo, a new report or a page switch is about to free or hide
    // them.
    void ForgetObjects();
    void DeleteObjects() override;
    void KeyDown(int& Key, TShiftState Shift) override;

protected:
    bool PressSimulated() const override { return FSimulateMove; }
    void DrawObjects() override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    // Guide values that read as numbers, with their line numbers.
    std::vector<std::pair<int, double>> ReadGuides(TStrings* List) const;
    bool OnReportPage() const;
    void CheckH(double Y, double& ky);
    void CheckV(double X, double& kx);
    void CheckHH(TvekComponent* O, double X, double Y, double ky);
    void CheckVV(TvekComponent* O, double X, double Y, double kx);
    // Moves a dropped field and its caption into the band under the page position Y.
    void KeepDropInBand(TvekComponent* Field, TvekComponent* Caption, double Y);
    // Moves the pasted selection into the band under the page position Y of the placing click.
    void KeepPasteInBand(double Y);

    bool FShowGuides = false;
    int FGuide = -1;
    bool FGuideVertical = false;
    TvekVirtualGuides FVirtualGuides;
    std::vector<TvekComponent*> FVirtualGuideObjects;
    TvekRuler* FDragObject = nullptr;
    QPointF FDragPoint{-1, -1};
    // The field pop-up: the text object under the mouse offering it, the window (gone once it closed)
    // and its list.
    TvekMemoView* FMemo = nullptr;
    QPointer<TvekPopupForm> FPopupForm;
    QListWidget* FListBox = nullptr;
    bool FSimulateMove = false;
    // A data-tree drag is over the surface.
    bool FDataDrag = false;
    void ShowFieldPopup();
    bool DropFields() const;
    // FMemo while it is one of the objects shown; nil otherwise.
    TvekMemoView* ShownMemo() const;
};

} // namespace vekora
