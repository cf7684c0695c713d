#pragma once
// The library's own controls for tool bars, trees and lists, as Qt widgets: flat tool buttons with
// separators and grips, a bitmap list, a tree view with icons from one image strip and in-place editing,
// and a list box whose items can carry a check box and a button.

#include "rtl/StringList.h"
#include <QtGui/QImage>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QDrag;
class QLineEdit;
class QMimeData;
class QMouseEvent;
class QPushButton;

namespace vekora {

// A press with the left button that becomes a drag once the mouse has moved far enough with the button
// held; a plain click (or the first half of a double click) stays a click.
class TvekItemDragGesture {
public:
    // Armed: the press may start a drag (dragging is on and the press hit the selected item).
    void Press(const QMouseEvent* Event, bool Armed);
    // True once, when the pressed mouse has moved far enough to start the drag.
    bool Moved(const QMouseEvent* Event);
    void Release() { FPending = false; }
    QPoint Start() const { return FStart; }

private:
    QPoint FStart;
    bool FPending = false;
};

// A list of bitmaps it does not own.
class TvekImageList {
public:
    TvekImageList() = default;
    // Appends Bitmap (the mask colour is not used) and returns its index.
    int AddMasked(QImage* Bitmap, quint32 MaskColor = 0);
    // The bitmap at Index; nil for an index outside the list.
    QImage* Get(int Index) const;
    int Count() const { return int(FImages.size()); }
    // Empties the list; the bitmaps stay alive.
    void Clear() { FImages.clear(); }
    void Draw() {}
    int FWidth = 16;
    int FHeight = 16;

private:
    std::vector<QImage*> FImages;
};

// A flat tool button painting its own glyph: centred, faded when disabled, with a light frame while the
// mouse is over it or it is pressed.
class TvekToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit TvekToolButton(QWidget* Parent = nullptr);
    const QImage& Bitmap() const { return FBitmap; }
    // Copies the bitmap.
    void SetBitmap(const QImage& Value);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& Value) { setToolTip(Value); }
    bool Down() const { return FDown; }
    // A button that stays pressed (a pane shown) looks pressed until it is let go.
    void SetDown(bool Value) {
        FDown = Value;
        update();
    }
    // On a form being designed the button shows a frame, so that one without a glyph can be found.
    bool Designing() const { return FDesigning; }
    void SetDesigning(bool Value);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    QImage FBitmap;
    bool FDown = false;
    bool FHot = false;
    bool FDesigning = false;
};

// An etched rule between tool buttons: across when wider than high, else down.
class TvekToolSeparator : public QWidget {
    Q_OBJECT
public:
    explicit TvekToolSeparator(QWidget* Parent = nullptr) : QWidget(Parent) {}

protected:
    void paintEvent(QPaintEvent* Event) override;
};

// Four grey dots along the longer side: the handle of a tool bar.
class TvekToolGrip : public QWidget {
    Q_OBJECT
public:
    explicit TvekToolGrip(QWidget* Parent = nullptr) : QWidget(Parent) {}

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TvekTreeView;

class TvekTreeViewItem : public QTreeWidgetItem {
public:
    TvekTreeViewItem() = default;
    // -1: no icon.
    int FCloseImageIndex = -1;
    int FOpenImageIndex = -1;
    // For the owner's use.
    void* FData = nullptr;
    int CloseImageIndex() const { return FCloseImageIndex; }
    void SetCloseImageIndex(int Value);
    int OpenImageIndex() const { return FOpenImageIndex; }
    void SetOpenImageIndex(int Value);
    // Shows the open or closed icon of the tree's strip for the item's state.
    void UpdateIcon();
};

// A tree with item icons cut from one image strip, and in-place editing of item texts.
class TvekTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TvekTreeView(QWidget* Parent = nullptr);
    ~TvekTreeView() override;

    // A new item with Text under Parent (the tree's top level when nil).
    TvekTreeViewItem* AddItem(TvekTreeViewItem* Parent, const QString& Text);
    // Takes an owned icon strip of cells IconWidth x IconHeight.
    void LoadResouces(const QImage& Strip, int IconWidth, int IconHeight);
    // Uses Strip without owning it (an owned strip is dropped).
    void SetImages(const QImage* Strip);
    // The strip cell of icon Index; empty without a strip or for an index outside it.
    QRect GetBitmapRect(int Index) const;
    QIcon IconOf(int Index) const;

    bool Editable() const { return FEditable; }
    void SetEditable(bool Value) { FEditable = Value; }
    bool IsEditing() const { return FIsEditing; }
    QLineEdit* EditBox() const { return FEditBox; }
    // Starts editing the selected item when Editable.
    void DoEdit();
    // Acts only while editing a selected item with a non-empty edit text: with Accept the item takes the
    // text (through OnEdited), then the editor closes.
    void EndEdit(bool Accept);

    std::function<void(TvekTreeView* Sender, TvekTreeViewItem* Node, QString& Text)> OnEdited;
    // Fired before the selection moves, with the item selected so far (nil when none); an editor open on
    // that item then closes with its text taken.
    std::function<void(TvekTreeView* Sender, TvekTreeViewItem* Node)> OnBeforeChange;
    // With this on, pulling the selected item with the left button drags it out of the tree (a drop
    // target elsewhere takes it: the drop's source is the tree, its text the item's). The tree itself
    // never takes drops, so its items are not moved by dragging.
    bool FManualDragAndDrop = false;
    // Starts the drag of the selected item now; false when no item is selected.
    bool BeginItemDrag();
    // The item being dragged; nil outside a drag.
    TvekTreeViewItem* DraggedItem() const { return FDraggedItem; }

protected:
    // Runs the drag (a separate step so that a test can watch it without a real drag).
    virtual Qt::DropAction ExecDrag(QDrag* Drag);
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& Index,
                                                         const QEvent* Event) const override;

private:
    TvekTreeViewItem* SelectedItem() const;
    void BeforeSelectionChange(TvekTreeViewItem* Selected);
    // The item a click or key is about to make current, already announced to OnBeforeChange.
    QPersistentModelIndex FAnnounced;
    void RefreshIcons();
    QLineEdit* FEditBox = nullptr;
    TvekTreeViewItem* FDraggedItem = nullptr;
    TvekItemDragGesture FDragGesture;
    QImage FOwnedStrip;
    const QImage* FPicBitmap = nullptr;
    int FIconWidth = 16;
    int FIconHeight = 16;
    bool FIsEditing = false;
    bool FEditable = false;
    TvekTreeViewItem* FEditedItem = nullptr;
};

class TvekListBox;

// The lines of a TvekListBox: each line is an item of the list box.
class TvekListBoxStrings : public TStrings {
    VEK_CLASS(TvekListBoxStrings, TStrings)
public:
    explicit TvekListBoxStrings(TvekListBox* ListBox = nullptr) : FListBox(ListBox) {}
    QString Get(int Index) const override;
    int GetCount() const override;
    TObject* GetObject(int Index) const override;
    void Put(int Index, const QString& S) override;
    void PutObject(int Index, TObject* AObject) override;
    int Add(const QString& S) override;
    void Insert(int Index, const QString& S) override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    // Moves the item itself, with everything it carries.
    void Move(int CurIndex, int NewIndex) override;
    void Clear() override;
    // Compares texts ignoring case.
    int IndexOf(const QString& S) const override;

private:
    void CheckIndex(int Index) const;
    TvekListBox* FListBox;
};

// A list box whose items can carry a check box and a button.
class TvekListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TvekListBox(QWidget* Parent = nullptr);
    ~TvekListBox() override;

    TvekListBoxStrings* Items() { return FItems.get(); }
    // Rebuilds the items from Source: one item per line, each with a check box except the last.
    void Assign(TStrings* Source);

    bool ShowButtons() const { return FShowButtons; }
    void SetShowButtons(bool Value);
    const QString& ButtonText() const { return FButtonText; }
    void SetButtonText(const QString& Value);
    const QString& CheckBoxText() const { return FCheckBoxText; }
    void SetCheckBoxText(const QString& Value);
    bool CheckVisible(int Index) const;
    void SetCheckVisible(int Index, bool Value);
    bool Checked(int Index) const;
    void SetChecked(int Index, bool Value);
    // The button of an item; nil while buttons are hidden.
    QPushButton* ItemButton(int Index) const;
    // The check box an item shows beside its button, with CheckBoxText; nil while buttons are hidden
    // (the item's own check box then serves).
    QCheckBox* ItemCheck(int Index) const;

    std::function<void(TvekListBox* Sender, QPushButton* Button, int ItemIndex)> OnButtonClick;
    std::function<void(TvekListBox* Sender)> OnStringsChange;

    // With this on, pulling the selected item with the left button drags it (source: the list box,
    // text: the item's); OnDragEnd follows when the drag is over, wherever it was dropped.
    bool FManualDragAndDrop = false;
    // Starts the drag of the selected item now; false when no item is selected.
    bool BeginItemDrag();
    // Drops on the list box: OnDragOver chooses the action (none refuses the drop); OnDragDrop takes
    // what was dropped. Source is the dragging widget of this program, nil for other programs.
    std::function<void(TvekListBox* Sender, const QMimeData* Data, QWidget* Source, QPoint Point,
                       Qt::DropAction& Operation)>
        OnDragOver;
    std::function<void(TvekListBox* Sender, const QMimeData* Data, QWidget* Source, QPoint Point)> OnDragDrop;
    std::function<void(TvekListBox* Sender)> OnDragEnd;

protected:
    // Runs the drag (a separate step so that a test can watch it without a real drag).
    virtual Qt::DropAction ExecDrag(QDrag* Drag);
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void AnswerDragOver(QDropEvent* Event);
    TvekItemDragGesture FDragGesture;
    friend class TvekListBoxStrings;
    QListWidgetItem* NewItem(const QString& Text, bool CheckVisible);
    void UpdateItemWidget(QListWidgetItem* Item);
    std::unique_ptr<TvekListBoxStrings> FItems;
    QString FCheckBoxText;
    QString FButtonText;
    bool FShowButtons = false;
};

} // namespace vekora
