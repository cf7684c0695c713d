// Dragging items out of the tree and the list box, drops on the list box, tree icons that follow the
// strip, and the tool button's frame on a form being designed.

#include "core/platform/vekFMXControls.h"
#include "tests/core/platform/error_boxes.h"
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

using namespace vekora;

// Records the drag instead of running it.
struct DragRecord {
    int Count = 0;
    QString Text;
    bool HasPicture = false;
    QObject* Source = nullptr;
    // Filled in by the tree's recorder alone; the list's recorder leaves it null.
    QTreeWidgetItem* DraggedItem = nullptr;
};

// Both recorders call this from inside ExecDrag. It copies the text out of the mime data because
// the record is read after the gesture, when the drag may be gone; Source is kept as a bare
// pointer to compare with the widget's address.
static void vekRecordDrag(DragRecord& Record, const QDrag* Drag) {
    ++Record.Count;
    Record.Text = Drag->mimeData()->text();
    Record.HasPicture = !Drag->pixmap().isNull();
    Record.Source = Drag->source();
}

// Overriding ExecDrag keeps the platform's drag loop, which would wait for real mouse input, out
// of the test. The tree's own code still decides whether a drag starts and what it carries.
class DragWatchTree : public TvekTreeView {
public:
    DragRecord Record;

protected:
    Qt::DropAction ExecDrag(QDrag* Drag) override {
        vekRecordDrag(Record, Drag);
        // This has to be read while the drag is running, since the test expects DraggedItem() to
        // be null again once the gesture is over.
        Record.DraggedItem = DraggedItem();
        return Qt::IgnoreAction;
    }
};

class DragWatchList : public TvekListBox {
public:
    DragRecord Record;

protected:
    Qt::DropAction ExecDrag(QDrag* Drag) override {
        vekRecordDrag(Record, Drag);
        // Unlike the tree's recorder, this one reports that a target took the item, so the test
        // can check that the list keeps both of its items even after a successful copy.
        return Qt::CopyAction;
    }
};

// Presses at From, moves by Distance with the left button held, releases.
static void vekDragGesture(QWidget* Viewport, QPoint From, int Distance) {
    QTest::mousePress(Viewport, Qt::LeftButton, Qt::NoModifier, From);
    const QPoint To = From + QPoint(Distance, 0);
    // A move event names no button of its own, so NoButton comes first and the held left button
    // goes in the following argument. Without it the move would look like plain hovering and start
    // no drag.
    QMouseEvent Move(QEvent::MouseMove, QPointF(To), Viewport->mapToGlobal(QPointF(To)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so a drag it starts has already been recorded
    // when the button is released.
    QApplication::sendEvent(Viewport, &Move);
    QTest::mouseRelease(Viewport, Qt::LeftButton, Qt::NoModifier, To);
}

TEST(ControlsDrag, TreeDragsTheSelectedItemOnlyWhenAskedTo) {
    // With a start distance of 10 pixels, for example, Far is 14 and passes the threshold, while
    // the short case below moves 5 and stays under it.
    const int Far = QApplication::startDragDistance() + 4;
    const struct {
        bool Manual;
        bool OnItem;
        int Distance;
        bool Drags;
    } Cases[] = {
        {true, true, Far, true},
        {false, true, Far, false},                                  // manual drag and drop off
        {true, true, QApplication::startDragDistance() / 2, false}, // a click, not a drag
        {true, false, Far, false},                                  // pressed on empty space
    };
    for (const auto& C : Cases) {
        // A new tree for every case keeps the count, the selection and the flag of one case out of
        // the next.
        DragWatchTree Tree;
        Tree.resize(200, 200);
        Tree.show();
        TvekTreeViewItem* Root = Tree.AddItem(nullptr, QStringLiteral("Customers"));
        Tree.AddItem(nullptr, QStringLiteral("Orders"));
        Tree.FManualDragAndDrop = C.Manual;
        // Two rows at the top of a tree 200 pixels high leave y = 190 below the last item, so that
        // press hits no item.
        const QPoint At = C.OnItem ? Tree.visualItemRect(Root).center() : QPoint(100, 190);
        vekDragGesture(Tree.viewport(), At, C.Distance);
        ASSERT_EQ(Tree.Record.Count, C.Drags ? 1 : 0) << C.Manual << C.OnItem << C.Distance;
        if (C.Drags) {
            EXPECT_EQ(Tree.Record.Text, QStringLiteral("Customers"));
            EXPECT_TRUE(Tree.Record.HasPicture);
            EXPECT_EQ(Tree.Record.Source, &Tree);
            EXPECT_EQ(Tree.Record.DraggedItem, Root);
            EXPECT_EQ(Tree.DraggedItem(), nullptr); // only during the drag
            EXPECT_EQ(Tree.topLevelItemCount(), 2); // nothing moved
        }
    }
    // With no items there is nothing to drag, so a direct call, without a mouse gesture, must
    // return false.
    DragWatchTree Empty;
    EXPECT_FALSE(Empty.BeginItemDrag());
}

TEST(ControlsDrag, TreeRefusesEveryDrop) {
    TvekTreeView Tree;
    Tree.AddItem(nullptr, QStringLiteral("Report"));
    Tree.show();
    QMimeData Data;
    Data.setText(QStringLiteral("Report"));
    // Qt passes over widgets that do not accept drops, so the second round is the one in which the
    // viewport itself is asked.
    for (bool DropsSwitchedOn : {false, true}) {
        // Even a caller switching drops on does not make the tree take them.
        Tree.viewport()->setAcceptDrops(DropsSwitchedOn);
        QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton,
                              Qt::NoModifier);
        // The flag starts out cleared, so finding it set afterwards would mean that a handler had
        // accepted the event.
        Enter.setAccepted(false);
        QApplication::sendEvent(Tree.viewport(), &Enter);
        EXPECT_FALSE(Enter.isAccepted()) << DropsSwitchedOn;
    }
    EXPECT_EQ(Tree.topLevelItemCount(), 1);
}

// Ends the simulated drag over the list, as the platform does when the mouse leaves.
static void vekLeaveDrag(QWidget* Viewport) {
    QDragLeaveEvent Leave;
    QApplication::sendEvent(Viewport, &Leave);
}

TEST(ControlsDrag, ListBoxDragsItsItemAndReportsTheEnd) {
    DragWatchList List;
    List.resize(200, 200);
    List.show();
    List.Items()->Add(QStringLiteral("Name"));
    List.Items()->Add(QStringLiteral("City"));
    int Ends = 0;
    List.OnDragEnd = [&](TvekListBox* Sender) {
        EXPECT_EQ(Sender, &List);
        ++Ends;
    };
    // The second row is pressed, so the text "City" shows that the drag carries the item under the
    // mouse and not simply the first one.
    const QPoint OnCity = List.visualItemRect(List.item(1)).center();
    vekDragGesture(List.viewport(), OnCity, QApplication::startDragDistance() + 4);
    EXPECT_EQ(List.Record.Count, 0); // off by default
    EXPECT_EQ(Ends, 0);

    // The gesture is repeated unchanged, so the flag accounts for the difference. The counts are
    // totals for both gestures: 0 after the first, 1 after the second.
    List.FManualDragAndDrop = true;
    vekDragGesture(List.viewport(), OnCity, QApplication::startDragDistance() + 4);
    ASSERT_EQ(List.Record.Count, 1);
    EXPECT_EQ(List.Record.Text, QStringLiteral("City"));
    EXPECT_TRUE(List.Record.HasPicture);
    EXPECT_EQ(List.Record.Source, &List);
    EXPECT_EQ(Ends, 1);
    EXPECT_EQ(List.count(), 2);
}

TEST(ControlsDrag, ListBoxDropsAreDecidedByItsHandlers) {
    TvekListBox List;
    List.resize(200, 200);
    List.show();
    QMimeData Field, Other;
    Field.setText(QStringLiteral("Field.Name"));
    Other.setText(QStringLiteral("Something"));
    // Gives the action the list settled on, with a refused event turned into IgnoreAction, so one
    // value tells both whether and how the data would be taken.
    auto Enter = [&](const QMimeData* Data) {
        QDragEnterEvent Event(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, Data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(List.viewport(), &Event);
        return Event.isAccepted() ? Event.dropAction() : Qt::IgnoreAction;
    };
    auto Drop = [&](const QMimeData* Data) {
        QDropEvent Event(QPointF(10, 10), Qt::CopyAction, Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(List.viewport(), &Event);
        return Event.isAccepted();
    };

    // Without a drag-over handler nothing is taken.
    EXPECT_EQ(Enter(&Field), Qt::IgnoreAction);

    // The handler accepts by setting Operation. For other texts it leaves Operation alone, and the
    // list is then expected to refuse, as the check with "Something" shows.
    List.OnDragOver = [](TvekListBox*, const QMimeData* Data, QWidget*, QPoint, Qt::DropAction& Operation) {
        if (Data->text().startsWith(QStringLiteral("Field."))) Operation = Qt::CopyAction;
    };
    // Accepted over the list, but without a drop handler the drop is refused and the platform list
    // adds no items of its own.
    EXPECT_EQ(Enter(&Field), Qt::CopyAction);
    EXPECT_FALSE(Drop(&Field));
    EXPECT_EQ(List.count(), 0);

    QStringList Dropped;
    List.OnDragDrop = [&](TvekListBox* Sender, const QMimeData* Data, QWidget*, QPoint) {
        Sender->Items()->Add(Data->text());
        Dropped << Data->text();
    };
    EXPECT_EQ(Enter(&Field), Qt::CopyAction);
    EXPECT_EQ(Enter(&Other), Qt::IgnoreAction);
    // The last enter was the refused one with the other data, yet this drop must be taken: the
    // outcome of an earlier enter does not decide it.
    EXPECT_TRUE(Drop(&Field));
    EXPECT_EQ(Dropped, QStringList{QStringLiteral("Field.Name")});
    EXPECT_EQ(List.Items()->Get(0), QStringLiteral("Field.Name"));
    vekLeaveDrag(List.viewport());
}

TEST(ControlsDrag, FailingDropHandlersAreReportedAndRefuse) {
    // Declared before Service and therefore destroyed after it, because the error boxes put their
    // messages into this list.
    QStringList Errors;
    TDialogServiceOverride Service(std::make_unique<PlatformErrorBoxes>(Errors));
    TvekListBox List;
    List.show();
    // Qt's event dispatch is not built for exceptions passing through it, so the list has to catch
    // this one itself, report its message and leave the event refused.
    List.OnDragOver = [](TvekListBox*, const QMimeData*, QWidget*, QPoint, Qt::DropAction&) {
        throw Exception(QStringLiteral("no drop here"));
    };
    List.OnDragDrop = [](TvekListBox*, const QMimeData*, QWidget*, QPoint) {
        throw Exception(QStringLiteral("drop failed"));
    };
    QMimeData Data;
    Data.setText(QStringLiteral("x"));
    QDragEnterEvent Enter(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &Enter);
    EXPECT_FALSE(Enter.isAccepted());

    // The drag-over handler now accepts, so the refusal of the drop further down can come only
    // from the failing drop handler.
    List.OnDragOver = [](TvekListBox*, const QMimeData*, QWidget*, QPoint, Qt::DropAction& Operation) {
        Operation = Qt::CopyAction;
    };
    QDragEnterEvent Again(QPoint(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &Again);
    ASSERT_TRUE(Again.isAccepted());
    QDropEvent Drop(QPointF(5, 5), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List.viewport(), &Drop);
    EXPECT_FALSE(Drop.isAccepted());
    // One message for each failing handler, in the order they ran; the accepted enter in between
    // adds none.
    EXPECT_EQ(Errors, (QStringList{QStringLiteral("no drop here"), QStringLiteral("drop failed")}));
    vekLeaveDrag(List.viewport());
}

TEST(ControlsIcons, ItemsTakeTheirIconsWhenTheStripArrives) {
    TvekTreeView Tree;
    TvekTreeViewItem* Folder = Tree.AddItem(nullptr, QStringLiteral("Data"));
    TvekTreeViewItem* Leaf = Tree.AddItem(Folder, QStringLiteral("Field"));
    // The indices are set before there are any images, so the items must remember them until a
    // strip arrives.
    Folder->SetCloseImageIndex(1);
    Folder->SetOpenImageIndex(2);
    Leaf->SetCloseImageIndex(3);
    EXPECT_TRUE(Folder->icon(0).isNull()); // no strip yet

    // Four cells of 16 by 16 pixels, each in its own shade of red: 0, 60, 120 and 180. The red
    // value of an icon divided by 60 is thus the index of its cell.
    QImage Strip(64, 16, QImage::Format_ARGB32);
    for (int Cell = 0; Cell < 4; ++Cell)
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) Strip.setPixel(Cell * 16 + X, Y, qRgb(Cell * 60, 0, 0));
    Tree.LoadResouces(Strip, 16, 16);
    auto IconRed = [](const QTreeWidgetItem* Item) {
        return Item->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8).red();
    };
    ASSERT_FALSE(Folder->icon(0).isNull());
    ASSERT_FALSE(Leaf->icon(0).isNull());
    EXPECT_EQ(IconRed(Folder), 60); // closed: cell 1
    EXPECT_EQ(IconRed(Leaf), 180);  // cell 3
    // Expanding the item must switch its icon by itself; the test makes no call to refresh it.
    Folder->setExpanded(true);
    EXPECT_EQ(IconRed(Folder), 120); // open: cell 2

    Tree.SetImages(nullptr);
    EXPECT_TRUE(Folder->icon(0).isNull());
    EXPECT_TRUE(Leaf->icon(0).isNull());
    // No index is set again, so cell 3 coming back shows that removing the strip cleared the icons
    // but not the items' indices.
    Tree.SetImages(&Strip);
    EXPECT_EQ(IconRed(Leaf), 180);
}

TEST(ControlsToolButton, FrameOnlyWhileDesigning) {
    TvekToolButton Button;
    Button.resize(25, 22);
    // Each call paints the button afresh, so the colour reflects the current designing state.
    auto Corner = [&] { return Button.grab().toImage().pixelColor(0, 0); };
    EXPECT_NE(Corner(), QColor(Qt::black));
    Button.SetDesigning(true);
    EXPECT_TRUE(Button.Designing());
    EXPECT_EQ(Corner(), QColor(Qt::black));
    // In a button of 25 by 22 pixels this is the last pixel at the bottom right, so the frame must
    // reach the far edges without falling outside them.
    EXPECT_EQ(Button.grab().toImage().pixelColor(24, 21), QColor(Qt::black));
    // The middle must not be black, which tells a frame from a filled rectangle.
    EXPECT_NE(Button.grab().toImage().pixelColor(12, 11), QColor(Qt::black));
    Button.SetDesigning(false);
    EXPECT_NE(Corner(), QColor(Qt::black));
}
