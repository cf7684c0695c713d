/*
 * Implements the library's Qt controls: tool bar parts that paint themselves, a tree with icons
 * cut from a bitmap strip and an in-place text editor, and a list box whose rows can carry a check
 * box and a button. In the tree, a selection change passes through BeforeSelectionChange, which
 * tells the handler and closes an open edit before the current item is treated as moved. In the
 * list box, the item's data roles hold the state; the row widgets built by UpdateItemWidget show
 * it, and TvekListBoxStrings offers the same rows as a string list. Both controls share
 * TvekItemDragGesture: a press arms it, a long enough move starts a drag, and a release ends it.
 * Exceptions from the programs' event handlers are mostly caught and shown here, because they must
 * not travel through Qt's event code.
 */
#include "core/platform/vekFMXControls.h"

#include "core/platform/vekUtils.h"
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyledItemDelegate>
#include <algorithm>

namespace vekora {

// ---------------------------------------------------------------------------------------------------
// TvekImageList

int TvekImageList::AddMasked(QImage* Bitmap, quint32 /*MaskColor*/) {
    // The pointer itself is stored, not a copy of the image, and Get hands the same pointer back.
    // The mask colour has no effect.
    FImages.push_back(Bitmap);
    return int(FImages.size()) - 1;
}

QImage* TvekImageList::Get(int Index) const {
    return Index >= 0 && Index < Count() ? FImages[size_t(Index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Tool bar parts

TvekToolButton::TvekToolButton(QWidget* Parent) : QToolButton(Parent) {
    setAutoRaise(true);
    // Without a focus policy a click on the button leaves the keyboard focus where it was, for
    // example in a text being edited.
    setFocusPolicy(Qt::NoFocus);
}

void TvekToolButton::SetBitmap(const QImage& Value) {
    // A deep copy: a QImage may wrap a buffer it does not own, and the button goes on painting
    // after that buffer has changed or gone.
    FBitmap = Value.copy();
    update();
}

void TvekToolButton::SetDesigning(bool Value) {
    FDesigning = Value;
    update();
}

void TvekToolButton::enterEvent(QEnterEvent* Event) {
    FHot = true;
    update();
    QToolButton::enterEvent(Event);
}

void TvekToolButton::leaveEvent(QEvent* Event) {
    FHot = false;
    update();
    QToolButton::leaveEvent(Event);
}

void TvekToolButton::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    if (FHot || FDown || isDown() || isChecked()) {
        // Half a pixel inwards on each side puts the one-pixel pen on pixel centres, so the frame
        // stays inside the button. The fill and the frame are black at low opacity, which darkens
        // any background a little.
        const QRectF Inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        Painter.setOpacity(0.1);
        Painter.fillRect(Inner, Qt::black);
        Painter.setOpacity(0.3);
        Painter.setPen(QPen(Qt::black, 1));
        Painter.drawRect(Inner);
    }
    if (!FBitmap.isNull()) {
        Painter.setOpacity(isEnabled() ? 1.0 : 0.2);
        // Centres the bitmap at its own size, rounded to whole pixels so that it is not resampled:
        // a 16-pixel bitmap in a 25-pixel button starts at 4.5, rounded to 5. A bitmap larger than
        // the button gets a negative offset and is cut evenly on both sides.
        const int Left = qRound((width() - FBitmap.width()) / 2.0);
        const int Top = qRound((height() - FBitmap.height()) / 2.0);
        Painter.drawImage(QPoint(Left, Top), FBitmap);
    } else if (!text().isEmpty()) {
        Painter.setOpacity(isEnabled() ? 1.0 : 0.4);
        Painter.drawText(rect(), Qt::AlignCenter, text());
    }
    if (FDesigning) {
        // Filled bands rather than a wide pen: an aliased pen would leave the outer pixel row bare.
        Painter.setOpacity(1);
        // The bands are two pixels thick, or less on a button narrower or lower than that, so that
        // none starts outside the widget.
        const int W = width(), H = height(), Thick = std::min({2, W, H});
        Painter.fillRect(0, 0, W, Thick, Qt::black);
        Painter.fillRect(0, H - Thick, W, Thick, Qt::black);
        Painter.fillRect(0, 0, Thick, H, Qt::black);
        Painter.fillRect(W - Thick, 0, Thick, H, Qt::black);
    }
}

void TvekToolSeparator::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QColor Grey = QColor::fromRgba(0xFF808080u);
    // The longer side gives the direction: wider than high draws a horizontal line, anything else
    // a vertical one. The grey line and the white one beside it lie at 0.5 and 1.5, the centres of
    // the first two pixel rows or columns.
    if (width() > height()) {
        Painter.setPen(Grey);
        Painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        Painter.setPen(Qt::white);
        Painter.drawLine(QPointF(0, 1.5), QPointF(width(), 1.5));
    } else {
        Painter.setPen(Grey);
        Painter.drawLine(QPointF(0.5, 0), QPointF(0.5, height()));
        Painter.setPen(Qt::white);
        Painter.drawLine(QPointF(1.5, 0), QPointF(1.5, height()));
    }
}

void TvekToolGrip::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QColor Grey = QColor::fromRgba(0xFF808080u);
    const bool Across = width() > height();
    for (int I = 0; I < 4; ++I) {
        // Four 2x2 dots, four pixels apart, along the longer side: they start at 2, 6, 10 and 14.
        // Across the grip they are centred, so a height of 20 puts them on rows 9 and 10.
        const QRect Dot =
            Across ? QRect(2 + I * 4, height() / 2 - 1, 2, 2) : QRect(width() / 2 - 1, 2 + I * 4, 2, 2);
        Painter.fillRect(Dot, Grey);
    }
}

// ---------------------------------------------------------------------------------------------------
// Dragging items out of the tree and the list box

void TvekItemDragGesture::Press(const QMouseEvent* Event, bool Armed) {
    // The position is kept even when the gesture is not armed, since BeginItemDrag reads it back
    // through Start as the grip point. Only a left-button press on an item the caller approves
    // arms the gesture.
    FStart = Event->position().toPoint();
    FPending = Armed && Event->button() == Qt::LeftButton;
}

// Answers true at most once for a press, as FPending is cleared before returning, so further moves
// cannot start a second drag. The distance is the sum of both axes: from (10, 10) to (16, 14) it
// is 6 + 4 = 10, enough when the platform's start distance is 10.
bool TvekItemDragGesture::Moved(const QMouseEvent* Event) {
    if (!FPending || !(Event->buttons() & Qt::LeftButton) ||
        (Event->position().toPoint() - FStart).manhattanLength() < QApplication::startDragDistance())
        return false;
    FPending = false;
    return true;
}

namespace {
namespace vekfmxcontrols_drag {
// A drag of one item: its text, and a picture of the item as the user sees it.
QDrag* NewItemDrag(QWidget* Source, QWidget* Viewport, const QRect& ItemRect, const QString& Text,
                   QPoint Grip) {
    auto* Drag = new QDrag(Source);
    auto* Data = new QMimeData;
    Data->setText(Text);
    // The drag takes ownership of the mime data, so nothing here deletes it.
    Drag->setMimeData(Data);
    if (ItemRect.isValid()) {
        Drag->setPixmap(Viewport->grab(ItemRect));
        // Keeps the picture under the cursor at the point where the item was gripped. With the
        // item's corner at (0, 40) and a grip at (12, 47) the hot spot is (12, 7). A grip outside
        // the item leaves Qt's default hot spot.
        if (ItemRect.contains(Grip)) Drag->setHotSpot(Grip - ItemRect.topLeft());
    }
    return Drag;
}

void ReportError(const std::exception& E) {
    vekErrorMsg(QString::fromUtf8(E.what()));
}

// Starts a drag from a mouse handler, which no exception may leave.
template <class TStart> void StartFromMouse(TStart Start) {
    try {
        Start();
    } catch (const std::exception& E) {
        ReportError(E);
    }
}
} // namespace vekfmxcontrols_drag
} // namespace

// ---------------------------------------------------------------------------------------------------
// TvekTreeView

void TvekTreeViewItem::SetCloseImageIndex(int Value) {
    FCloseImageIndex = Value;
    UpdateIcon();
}

void TvekTreeViewItem::SetOpenImageIndex(int Value) {
    FOpenImageIndex = Value;
    UpdateIcon();
}

void TvekTreeViewItem::UpdateIcon() {
    // An item that is not yet in a TvekTreeView has no strip to take an icon from and is left
    // alone.
    auto* Tree = dynamic_cast<TvekTreeView*>(treeWidget());
    if (!Tree) return;
    setIcon(0, Tree->IconOf(isExpanded() ? FOpenImageIndex : FCloseImageIndex));
}

TvekTreeView::TvekTreeView(QWidget* Parent) : QTreeWidget(Parent) {
    setHeaderHidden(true);
    // Qt's own item editor stays off; DoEdit shows FEditBox in its place, which lets OnEdited see
    // the text before the item takes it.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(FIconWidth, FIconHeight));
    // A child of the viewport, so visualItemRect gives its geometry without conversion, and Qt
    // deletes it with the tree. The event filter is how the tree sees its Enter, Escape and loss
    // of focus.
    FEditBox = new QLineEdit(viewport());
    FEditBox->hide();
    FEditBox->installEventFilter(this);
    auto Refresh = [](QTreeWidgetItem* Item) {
        if (auto* Node = dynamic_cast<TvekTreeViewItem*>(Item)) Node->UpdateIcon();
    };
    connect(this, &QTreeWidget::itemExpanded, this, Refresh);
    connect(this, &QTreeWidget::itemCollapsed, this, Refresh);
    // A change the user makes was announced before it happened; one made by the program is announced
    // now, with the item that was selected.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* Current, QTreeWidgetItem* Previous) {
                const bool Announced =
                    Current != nullptr && FAnnounced.isValid() && indexFromItem(Current) == FAnnounced;
                // The announcement counts for one change only. Left in place, it would silence a
                // later change to the same item.
                FAnnounced = QPersistentModelIndex();
                if (!Announced) BeforeSelectionChange(dynamic_cast<TvekTreeViewItem*>(Previous));
            });
}

// Reached from selectionCommand for the user's moves and from currentItemChanged for the
// program's. A failing handler is reported and does not stop the change. An open edit is accepted
// here if it belongs to the item being left.
void TvekTreeView::BeforeSelectionChange(TvekTreeViewItem* Selected) {
    try {
        if (OnBeforeChange) OnBeforeChange(this, Selected);
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
    if (FIsEditing && FEditedItem == Selected) EndEdit(true);
}

// Clicks and keys ask for the selection command before they move the current item: the place to tell
// of the change while the old item is still the selected one.
QItemSelectionModel::SelectionFlags TvekTreeView::selectionCommand(const QModelIndex& Index,
                                                                   const QEvent* Event) const {
    const bool UserMove =
        Event != nullptr && (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::KeyPress);
    // Qt may ask for the command more than once during one press or key, so an index already
    // announced is not announced again.
    if (UserMove && Index.isValid() && Index != currentIndex() && Index != FAnnounced) {
        // Qt declares this hook const, yet announcing calls the handler and changes FAnnounced.
        auto* Self = const_cast<TvekTreeView*>(this);
        Self->BeforeSelectionChange(SelectedItem());
        Self->FAnnounced = Index;
    }
    return QTreeWidget::selectionCommand(Index, Event);
}

TvekTreeView::~TvekTreeView() = default;

TvekTreeViewItem* TvekTreeView::AddItem(TvekTreeViewItem* Parent, const QString& Text) {
    auto* Item = new TvekTreeViewItem();
    Item->setText(0, Text);
    if (Parent)
        Parent->addChild(Item);
    else
        addTopLevelItem(Item);
    // Must follow the insertion, because UpdateIcon finds the strip through the item's tree.
    Item->UpdateIcon();
    return Item;
}

void TvekTreeView::LoadResouces(const QImage& Strip, int IconWidth, int IconHeight) {
    // At least one pixel each way, since GetBitmapRect divides by the width.
    FIconWidth = std::max(1, IconWidth);
    FIconHeight = std::max(1, IconHeight);
    FOwnedStrip = Strip;
    FPicBitmap = &FOwnedStrip;
    setIconSize(QSize(FIconWidth, FIconHeight));
    RefreshIcons();
}

// Uses the caller's strip through its pointer, without a copy, so the strip has to stay alive
// while the tree shows icons from it. The strip held since LoadResouces is released, and null
// leaves the items without icons. The icon size stays as it was.
void TvekTreeView::SetImages(const QImage* Strip) {
    FOwnedStrip = QImage();
    FPicBitmap = Strip;
    RefreshIcons();
}

void TvekTreeView::RefreshIcons() {
    // Items added before the strip arrived take their icons now.
    for (QTreeWidgetItemIterator It(this); *It; ++It)
        if (auto* Node = dynamic_cast<TvekTreeViewItem*>(*It)) Node->UpdateIcon();
}

QRect TvekTreeView::GetBitmapRect(int Index) const {
    if (!FPicBitmap || FPicBitmap->isNull() || Index < 0) return QRect();
    const int PerRow = FPicBitmap->width() / FIconWidth;
    if (PerRow <= 0) return QRect();
    // Cells are numbered row by row from the top left. In a strip 64 pixels wide with 16x16 icons
    // there are four to a row, so index 5 is row 1, column 1, the rectangle at (16, 16).
    const int Row = Index / PerRow, Column = Index % PerRow;
    return QRect(Column * FIconWidth, Row * FIconHeight, FIconWidth, FIconHeight);
}

QIcon TvekTreeView::IconOf(int Index) const {
    const QRect Cell = GetBitmapRect(Index);
    // The whole cell must lie in the strip: QImage::copy would fill the part outside with blank
    // pixels instead of failing, and an index past the last icon would give an empty picture
    // rather than no icon.
    if (Cell.isEmpty() || !FPicBitmap->rect().contains(Cell)) return QIcon();
    return QIcon(QPixmap::fromImage(FPicBitmap->copy(Cell)));
}

TvekTreeViewItem* TvekTreeView::SelectedItem() const {
    return dynamic_cast<TvekTreeViewItem*>(currentItem());
}

// Opens the editor over the current item, with its text selected. Double click and Enter both come
// here; without a current item or with editing disabled nothing happens.
void TvekTreeView::DoEdit() {
    TvekTreeViewItem* Item = SelectedItem();
    if (!Item || !FEditable) return;
    FEditedItem = Item;
    FEditBox->setText(Item->text(0));
    FEditBox->setGeometry(visualItemRect(Item));
    FEditBox->show();
    FEditBox->setFocus();
    FEditBox->selectAll();
    // Set last, so that the tree's own loss of focus, caused by setFocus above, does not find an
    // edit to cancel.
    FIsEditing = true;
}

// Closes the editor, giving the item the typed text when Accept is true. The handler runs before
// the item changes, so it can still read the old text from Item; if it throws, the error is shown
// and the item takes the text all the same.
void TvekTreeView::EndEdit(bool Accept) {
    TvekTreeViewItem* Item = FEditedItem;
    if (!Item || !FIsEditing || FEditBox->text().isEmpty()) return;
    if (Accept) {
        QString Text = FEditBox->text();
        try {
            if (OnEdited) OnEdited(this, Item, Text);
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
        Item->setText(0, Text);
    }
    // Cleared before the editor is hidden: hiding takes its focus away, and the event filter would
    // otherwise call EndEdit again from inside this call.
    FIsEditing = false;
    FEditedItem = nullptr;
    FEditBox->hide();
    setFocus();
}

void TvekTreeView::mouseDoubleClickEvent(QMouseEvent* Event) {
    QTreeWidget::mouseDoubleClickEvent(Event);
    DoEdit();
}

void TvekTreeView::mousePressEvent(QMouseEvent* Event) {
    // Comes before Qt handles the press, which may move the current item away from the one being
    // edited.
    if (FIsEditing) EndEdit(true);
    QTreeWidget::mousePressEvent(Event);
    FAnnounced = QPersistentModelIndex(); // a change announced but refused stays no promise
    QTreeWidgetItem* Hit = itemAt(Event->position().toPoint());
    // Checked after Qt has handled the press, so one press can both select an item and begin
    // dragging it.
    FDragGesture.Press(Event, FManualDragAndDrop && Hit && Hit == currentItem() && SelectedItem());
}

void TvekTreeView::mouseMoveEvent(QMouseEvent* Event) {
    if (FDragGesture.Moved(Event))
        vekfmxcontrols_drag::StartFromMouse([this] { BeginItemDrag(); });
    else
        QTreeWidget::mouseMoveEvent(Event);
}

void TvekTreeView::mouseReleaseEvent(QMouseEvent* Event) {
    FDragGesture.Release();
    QTreeWidget::mouseReleaseEvent(Event);
}

bool TvekTreeView::BeginItemDrag() {
    TvekTreeViewItem* Item = SelectedItem();
    if (!Item) return false;
    QDrag* Drag = vekfmxcontrols_drag::NewItemDrag(this, viewport(), visualItemRect(Item), Item->text(0),
                                                   FDragGesture.Start());
    // Set only while the drag runs. The guard below resets it and schedules the drag's deletion
    // even when ExecDrag leaves by an exception.
    FDraggedItem = Item;
    struct TDragDone {
        TvekTreeView* Tree;
        QDrag* Drag;
        ~TDragDone() {
            Tree->FDraggedItem = nullptr;
            Drag->deleteLater();
        }
    } Done{this, Drag};
    ExecDrag(Drag);
    return true;
}

Qt::DropAction TvekTreeView::ExecDrag(QDrag* Drag) {
    // Blocks until the drag is dropped or cancelled. The tree offers all three actions and leaves
    // the choice to the target.
    return Drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// The tree is a drag source only: nothing dropped on it moves or adds items.
void TvekTreeView::dragEnterEvent(QDragEnterEvent* Event) {
    Event->ignore();
}

void TvekTreeView::dragMoveEvent(QDragMoveEvent* Event) {
    Event->ignore();
}

void TvekTreeView::dropEvent(QDropEvent* Event) {
    Event->ignore();
}

void TvekTreeView::keyPressEvent(QKeyEvent* Event) {
    QTreeWidget::keyPressEvent(Event);
    // Clears an announcement that Qt did not follow with a change of item, as the mouse press
    // does.
    FAnnounced = QPersistentModelIndex();
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) DoEdit();
}

void TvekTreeView::focusOutEvent(QFocusEvent* Event) {
    QTreeWidget::focusOutEvent(Event);
    // Focus moving into the editor is not leaving the tree.
    if (FIsEditing && !FEditBox->hasFocus() && QApplication::focusWidget() != FEditBox) EndEdit(false);
}

bool TvekTreeView::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FEditBox) {
        if (Event->type() == QEvent::KeyPress) {
            const int Key = static_cast<QKeyEvent*>(Event)->key();
            if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
                EndEdit(true);
                // Ends the key here; if it went on to the tree, keyPressEvent would take Enter as
                // a request to open the editor again.
                return true;
            }
            if (Key == Qt::Key_Escape) {
                EndEdit(false);
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut && FIsEditing) {
            EndEdit(false);
        }
    }
    return QTreeWidget::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------------------------------
// TvekListBox

namespace {
namespace vekfmxcontrols {
// The item's check-box visibility lives in a data role, since Qt shows a check box whenever the item
// carries a check state.
constexpr int CheckVisibleRole = Qt::UserRole + 1;
// Holds the address of the object attached to a row. The row does not own the object: deleting the
// row leaves it alone.
constexpr int ObjectRole = Qt::UserRole + 2;

// An item with a row widget shows its check box there, beside the button, where a click reaches it:
// the item's own box would lie under the row widget, drawn but out of the mouse's reach.
class TRowItemDelegate : public QStyledItemDelegate {
public:
    explicit TRowItemDelegate(TvekListBox* Parent) : QStyledItemDelegate(Parent), FList(Parent) {}

protected:
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override {
        QStyledItemDelegate::initStyleOption(Option, Index);
        // Only the drawing of the item's own box is switched off; the check state stays in the
        // item, where Checked reads it.
        if (FList->ShowButtons()) Option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
    }

private:
    TvekListBox* FList;
};
} // namespace vekfmxcontrols
} // namespace

// QListWidget::item gives null outside the list, and the methods that follow use its result
// directly, so the index is checked first. Without a list box the count is 0 and no index passes.
void TvekListBoxStrings::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error(QStringLiteral("List index out of bounds (%1)"), Index);
}

QString TvekListBoxStrings::Get(int Index) const {
    CheckIndex(Index);
    return FListBox->item(Index)->text();
}

int TvekListBoxStrings::GetCount() const {
    return FListBox ? FListBox->count() : 0;
}

TObject* TvekListBoxStrings::GetObject(int Index) const {
    CheckIndex(Index);
    // The variant carries a plain void pointer. PutObject converts from TObject* and this converts
    // back to TObject*, so both casts must keep naming the same type.
    return static_cast<TObject*>(FListBox->item(Index)->data(vekfmxcontrols::ObjectRole).value<void*>());
}

void TvekListBoxStrings::Put(int Index, const QString& S) {
    CheckIndex(Index);
    FListBox->item(Index)->setText(S);
}

void TvekListBoxStrings::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    FListBox->item(Index)->setData(vekfmxcontrols::ObjectRole,
                                   QVariant::fromValue(static_cast<void*>(AObject)));
}

int TvekListBoxStrings::Add(const QString& S) {
    // A line added this way starts without a check box; SetCheckVisible can give it one. The row
    // widget is made after the item is in the list, and OnStringsChange runs last, when the new
    // row is complete.
    QListWidgetItem* Item = FListBox->NewItem(S, false);
    FListBox->addItem(Item);
    FListBox->UpdateItemWidget(Item);
    if (FListBox->OnStringsChange) FListBox->OnStringsChange(FListBox);
    return FListBox->count() - 1;
}

void TvekListBoxStrings::Insert(int Index, const QString& S) {
    if (Index < 0 || Index > GetCount()) Error(QStringLiteral("List index out of bounds (%1)"), Index);
    QListWidgetItem* Item = FListBox->NewItem(S, Index != GetCount() - 1);
    FListBox->insertItem(Index, Item);
    FListBox->UpdateItemWidget(Item);
}

void TvekListBoxStrings::Delete(int Index) {
    CheckIndex(Index);
    delete FListBox->takeItem(Index);
}

void TvekListBoxStrings::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    if (Index1 == Index2) return;
    const int Low = std::min(Index1, Index2), High = std::max(Index1, Index2);
    // The higher row is taken first so that the lower index still holds, and put back in the
    // opposite order. Exchanging 1 and 3 in A B C D gives A B C, then A C, then A D C, then A D C
    // B.
    QListWidgetItem* HighItem = FListBox->takeItem(High);
    QListWidgetItem* LowItem = FListBox->takeItem(Low);
    FListBox->insertItem(Low, HighItem);
    FListBox->insertItem(High, LowItem);
    // Qt drops a row's widget when its item is taken out, so both rows need new ones.
    FListBox->UpdateItemWidget(HighItem);
    FListBox->UpdateItemWidget(LowItem);
}

void TvekListBoxStrings::Move(int CurIndex, int NewIndex) {
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    if (CurIndex == NewIndex) return;
    // NewIndex is the item's final position, counted after it has been taken out: moving 0 to 2 in
    // A B C D gives B C D, then B C A D.
    QListWidgetItem* Item = FListBox->takeItem(CurIndex);
    FListBox->insertItem(NewIndex, Item);
    FListBox->UpdateItemWidget(Item);
}

void TvekListBoxStrings::Clear() {
    if (FListBox) FListBox->clear();
}

// Returns the first line equal to S, ignoring case, or -1. It walks the rows one by one, so a
// search costs time in proportion to the list.
int TvekListBoxStrings::IndexOf(const QString& S) const {
    for (int I = 0; I < GetCount(); ++I)
        if (Get(I).compare(S, Qt::CaseInsensitive) == 0) return I;
    return -1;
}

TvekListBox::TvekListBox(QWidget* Parent)
    : QListWidget(Parent), FItems(std::make_unique<TvekListBoxStrings>(this)) {
    // Drops are offered to OnDragOver; without a handler every drop is refused.
    setAcceptDrops(true);
    // Drag events arrive at the viewport first, so it has to accept drops as well as the list
    // itself.
    viewport()->setAcceptDrops(true);
    setItemDelegate(new vekfmxcontrols::TRowItemDelegate(this));
    // The item's state is the one kept; the row's check box shows it.
    connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        if (QCheckBox* Box = ItemCheck(row(Item))) {
            // The item is the source here; without the blocker the box's toggled handler would run
            // and address the item again.
            const QSignalBlocker Quiet(Box);
            Box->setVisible(CheckVisible(row(Item)));
            Box->setChecked(Item->checkState() == Qt::Checked);
        }
    });
}

TvekListBox::~TvekListBox() {
    // The adapter must not reach the list while Qt tears the items down.
    FItems.reset();
}

// Makes an item that is not yet in any list. One without a check box gets no check state at all,
// since a state, even unchecked, would make Qt show a box.
QListWidgetItem* TvekListBox::NewItem(const QString& Text, bool CheckVisible) {
    auto* Item = new QListWidgetItem(Text);
    Item->setData(vekfmxcontrols::CheckVisibleRole, CheckVisible);
    if (CheckVisible) {
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        Item->setCheckState(Qt::Unchecked);
    }
    return Item;
}

// Builds the row's widget afresh, or removes it when buttons are off. The item must already be in
// the list, and setItemWidget at the end replaces and deletes an earlier widget, so callers may
// repeat the call to refresh a row.
void TvekListBox::UpdateItemWidget(QListWidgetItem* Item) {
    if (!FShowButtons) {
        if (itemWidget(Item)) removeItemWidget(Item);
        return;
    }
    auto* Host = new QWidget;
    auto* Layout = new QHBoxLayout(Host);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addStretch();
    auto* Check = new QCheckBox(FCheckBoxText, Host);
    Check->setObjectName(QStringLiteral("ItemCheck"));
    Check->setFixedWidth(90);
    Check->setChecked(Item->checkState() == Qt::Checked);
    Check->setVisible(Item->data(vekfmxcontrols::CheckVisibleRole).toBool());
    Layout->addWidget(Check);
    // Connected after the box got its first state, so building a row does not write to the item.
    // Later a click changes the item, and itemChanged then finds the box already in step; the
    // comparison avoids setting an equal state again.
    connect(Check, &QCheckBox::toggled, this, [Item](bool On) {
        if ((Item->checkState() == Qt::Checked) != On) Item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    });
    auto* Button = new QPushButton(FButtonText, Host);
    Button->setObjectName(QStringLiteral("ItemButton"));
    // Wide enough for its caption in the list's font ("Func", "A-Z").
    Button->setFixedWidth(std::max(40, Button->fontMetrics().horizontalAdvance(FButtonText) + 12));
    Layout->addWidget(Button);
    // The row number is looked up at the click, not when the button is made, because inserting or
    // moving lines changes it.
    connect(Button, &QPushButton::clicked, this, [this, Item, Button] {
        try {
            if (OnButtonClick) OnButtonClick(this, Button, row(Item));
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    });
    setItemWidget(Item, Host);
}

void TvekListBox::Assign(TStrings* Source) {
    if (!Source) return;
    clear();
    const int Count = Source->GetCount();
    for (int I = 0; I < Count; ++I) {
        // Each line but the last gets a check box: of three lines, rows 0 and 1 have one and row 2
        // has none.
        QListWidgetItem* Item = NewItem(Source->Get(I), I != Count - 1);
        addItem(Item);
        UpdateItemWidget(Item);
    }
}

void TvekListBox::SetShowButtons(bool Value) {
    FShowButtons = Value;
    for (int I = 0; I < count(); ++I) UpdateItemWidget(item(I));
}

void TvekListBox::SetCheckBoxText(const QString& Value) {
    FCheckBoxText = Value;
    for (int I = 0; I < count(); ++I)
        if (QCheckBox* Box = ItemCheck(I)) Box->setText(Value);
}

void TvekListBox::SetButtonText(const QString& Value) {
    FButtonText = Value;
    for (int I = 0; I < count(); ++I)
        if (QPushButton* Button = ItemButton(I)) {
            Button->setText(Value);
            // The same width rule as in UpdateItemWidget: a caption 50 pixels wide gives 62, one
            // of 20 gives the minimum of 40.
            Button->setFixedWidth(std::max(40, Button->fontMetrics().horizontalAdvance(Value) + 12));
        }
}

bool TvekListBox::CheckVisible(int Index) const {
    const QListWidgetItem* Item = item(Index);
    return Item && Item->data(vekfmxcontrols::CheckVisibleRole).toBool();
}

// Showing the box keeps a state the item already has. Hiding it removes the state entirely, so a
// checked row that is hidden and shown again comes back unchecked.
void TvekListBox::SetCheckVisible(int Index, bool Value) {
    QListWidgetItem* Item = item(Index);
    if (!Item) return;
    Item->setData(vekfmxcontrols::CheckVisibleRole, Value);
    if (Value) {
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        if (!Item->data(Qt::CheckStateRole).isValid()) Item->setCheckState(Qt::Unchecked);
    } else {
        Item->setFlags(Item->flags() & ~Qt::ItemIsUserCheckable);
        Item->setData(Qt::CheckStateRole, QVariant());
    }
    if (QCheckBox* Box = ItemCheck(Index)) Box->setVisible(Value);
}

bool TvekListBox::Checked(int Index) const {
    const QListWidgetItem* Item = item(Index);
    return Item && CheckVisible(Index) && Item->checkState() == Qt::Checked;
}

// Writes to the item only; the itemChanged handler brings the row's check box into line. A row
// without a visible check box is left unchanged.
void TvekListBox::SetChecked(int Index, bool Value) {
    if (QListWidgetItem* Item = item(Index); Item && CheckVisible(Index))
        Item->setCheckState(Value ? Qt::Checked : Qt::Unchecked);
}

// Finds the button by the object name UpdateItemWidget gave it, so the two names must match. Null
// for a row outside the list and while rows have no widgets.
QPushButton* TvekListBox::ItemButton(int Index) const {
    QListWidgetItem* Item = item(Index);
    QWidget* Host = Item ? itemWidget(Item) : nullptr;
    return Host ? Host->findChild<QPushButton*>(QStringLiteral("ItemButton")) : nullptr;
}

QCheckBox* TvekListBox::ItemCheck(int Index) const {
    QListWidgetItem* Item = item(Index);
    QWidget* Host = Item ? itemWidget(Item) : nullptr;
    return Host ? Host->findChild<QCheckBox*>(QStringLiteral("ItemCheck")) : nullptr;
}

void TvekListBox::mousePressEvent(QMouseEvent* Event) {
    QListWidget::mousePressEvent(Event);
    QListWidgetItem* Hit = itemAt(Event->position().toPoint());
    FDragGesture.Press(Event, FManualDragAndDrop && Hit && Hit == currentItem());
}

void TvekListBox::mouseMoveEvent(QMouseEvent* Event) {
    if (FDragGesture.Moved(Event))
        vekfmxcontrols_drag::StartFromMouse([this] { BeginItemDrag(); });
    else
        QListWidget::mouseMoveEvent(Event);
}

void TvekListBox::mouseReleaseEvent(QMouseEvent* Event) {
    FDragGesture.Release();
    QListWidget::mouseReleaseEvent(Event);
}

bool TvekListBox::BeginItemDrag() {
    QListWidgetItem* Item = currentItem();
    if (!Item) return false;
    QDrag* Drag = vekfmxcontrols_drag::NewItemDrag(this, viewport(), visualItemRect(Item), Item->text(),
                                                   FDragGesture.Start());
    {
        struct TDragDone {
            QDrag* Drag;
            ~TDragDone() { Drag->deleteLater(); }
        } Done{Drag};
        ExecDrag(Drag);
    }
    // Runs after the guard's block has closed, so the drag is already due for deletion even if
    // this handler throws. It is called after a cancelled drag too, as the result of ExecDrag is
    // not looked at.
    if (OnDragEnd) OnDragEnd(this);
    return true;
}

Qt::DropAction TvekListBox::ExecDrag(QDrag* Drag) {
    return Drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
}

// Asks OnDragOver for the action and answers Qt with it. The handler starts from IgnoreAction, so
// one that sets nothing refuses the drop. The source passed to it is null when the drag comes from
// another program.
void TvekListBox::AnswerDragOver(QDropEvent* Event) {
    Qt::DropAction Operation = Qt::IgnoreAction;
    try {
        if (OnDragOver)
            OnDragOver(this, Event->mimeData(), qobject_cast<QWidget*>(Event->source()),
                       Event->position().toPoint(), Operation);
    } catch (const std::exception& E) {
        // The handler may have chosen an action before it threw; the drop is refused regardless.
        Operation = Qt::IgnoreAction;
        vekfmxcontrols_drag::ReportError(E);
    }
    if (Operation == Qt::IgnoreAction) {
        Event->ignore();
        return;
    }
    // Sets the handler's own choice, which may differ from the action Qt proposed, so plain accept
    // follows and not acceptProposedAction, which would overwrite it.
    Event->setDropAction(Operation);
    Event->accept();
}

// The platform list's own drag-over handling (moving items inside the list) is left out: the list
// box's handler alone decides what may be dropped.
void TvekListBox::dragEnterEvent(QDragEnterEvent* Event) {
    AnswerDragOver(Event);
}

void TvekListBox::dragMoveEvent(QDragMoveEvent* Event) {
    AnswerDragOver(Event);
}

void TvekListBox::dragLeaveEvent(QDragLeaveEvent* Event) {
    Event->accept();
}

// The handler does the whole work of the drop; Qt's own handling, which would insert items, is not
// called. The event is accepted only after the handler has returned, and ignored when there is no
// handler or it throws.
void TvekListBox::dropEvent(QDropEvent* Event) {
    if (!OnDragDrop) {
        Event->ignore();
        return;
    }
    try {
        OnDragDrop(this, Event->mimeData(), qobject_cast<QWidget*>(Event->source()),
                   Event->position().toPoint());
        Event->accept();
    } catch (const std::exception& E) {
        Event->ignore();
        vekfmxcontrols_drag::ReportError(E);
    }
}

} // namespace vekora
