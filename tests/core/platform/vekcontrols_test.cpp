// The library's controls: image list, tree icons and in-place editing, list box items, scroll window.

#include "core/platform/vekCtrls.h"
#include "core/platform/vekFMXControls.h"
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitterHandle>
#include <gtest/gtest.h>

using namespace vekora;

TEST(TvekImageList, ClearKeepsTheBitmaps) {
    QImage A(16, 16, QImage::Format_ARGB32), B(16, 16, QImage::Format_ARGB32);
    TvekImageList List;
    // AddMasked returns the index of the new entry, with or without the second argument.
    EXPECT_EQ(List.AddMasked(&A), 0);
    EXPECT_EQ(List.AddMasked(&B, 0xFFFFFFFF), 1);
    // The list hands back the very pointer it was given; an index outside the list gives nullptr
    // instead of raising.
    EXPECT_EQ(List.Get(1), &B);
    EXPECT_EQ(List.Get(2), nullptr);
    EXPECT_EQ(List.Get(-1), nullptr);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_FALSE(A.isNull()); // still alive, owned by the caller
}

TEST(TvekTreeView, StripCellsAndIcons) {
    TvekTreeView Tree;
    // Without a strip there are no cells, so even index 0 gives a null rectangle.
    EXPECT_TRUE(Tree.GetBitmapRect(0).isNull());
    QImage Strip(160, 418, QImage::Format_ARGB32);
    Strip.fill(Qt::red);
    Tree.LoadResouces(Strip, 16, 16);
    // Cells are counted row by row. A strip 160 wide holds 10 cells of 16, so index 12 is row 1,
    // column 2, which puts its corner at 32, 16.
    EXPECT_EQ(Tree.GetBitmapRect(12), QRect(QPoint(32, 16), QPoint(47, 31))); // (32, 16)-(48, 32)
    EXPECT_EQ(Tree.GetBitmapRect(0), QRect(0, 0, 16, 16));
    EXPECT_TRUE(Tree.GetBitmapRect(-1).isNull());
    EXPECT_TRUE(Tree.IconOf(100000).isNull()); // past the strip: no icon, no out-of-bounds copy

    TvekTreeViewItem* Root = Tree.AddItem(nullptr, QStringLiteral("Report"));
    TvekTreeViewItem* Child = Tree.AddItem(Root, QStringLiteral("Page1"));
    EXPECT_EQ(Child->parent(), Root);
    // A new item starts at -1, meaning no picture, and so its icon is null.
    EXPECT_EQ(Root->FCloseImageIndex, -1);
    EXPECT_TRUE(Root->icon(0).isNull());
    // The setter refreshes the icon at once; no further call is needed.
    Root->SetCloseImageIndex(3);
    EXPECT_FALSE(Root->icon(0).isNull());
}

TEST(TvekTreeView, InPlaceEditing) {
    TvekTreeView Tree;
    Tree.show();
    TvekTreeViewItem* Item = Tree.AddItem(nullptr, QStringLiteral("Band1"));
    // DoEdit works on the current item, so one has to be set first.
    Tree.setCurrentItem(Item);
    Tree.DoEdit();
    EXPECT_FALSE(Tree.IsEditing()); // not editable
    Tree.SetEditable(true);
    QString Seen;
    // The handler gets the text by reference before it is stored and may change it: "Header" is
    // typed, Seen holds "Header" and the item ends up as "HEADER".
    Tree.OnEdited = [&](TvekTreeView*, TvekTreeViewItem*, QString& Text) {
        Seen = Text;
        Text = Text.toUpper();
    };
    Tree.DoEdit();
    ASSERT_TRUE(Tree.IsEditing());
    EXPECT_EQ(Tree.EditBox()->text(), QStringLiteral("Band1"));

    // Enter with an empty text changes nothing and keeps the editor open.
    Tree.EditBox()->clear();
    QTest::keyClick(Tree.EditBox(), Qt::Key_Return);
    EXPECT_TRUE(Tree.IsEditing());
    EXPECT_EQ(Item->text(0), QStringLiteral("Band1"));

    Tree.EditBox()->setText(QStringLiteral("Header"));
    QTest::keyClick(Tree.EditBox(), Qt::Key_Return);
    EXPECT_FALSE(Tree.IsEditing());
    EXPECT_EQ(Seen, QStringLiteral("Header"));
    EXPECT_EQ(Item->text(0), QStringLiteral("HEADER"));

    Tree.DoEdit();
    Tree.EditBox()->setText(QStringLiteral("Dropped"));
    // Escape closes the editor and the typed text is lost; the item keeps what the last Enter gave
    // it.
    QTest::keyClick(Tree.EditBox(), Qt::Key_Escape);
    EXPECT_FALSE(Tree.IsEditing());
    EXPECT_EQ(Item->text(0), QStringLiteral("HEADER"));
}

// A click or key tells of a new selection before it moves: the handler still sees the old item selected,
// and an open editor gives its text to the item it was editing. A change made by the program is told just
// after, with the item that was selected. Either way users of the tree hear of the new item once.
TEST(TvekTreeView, BeforeChangeComesWithTheItemSelectedSoFar) {
    TvekTreeView Tree;
    Tree.resize(200, 200);
    Tree.show();
    TvekTreeViewItem* First = Tree.AddItem(nullptr, QStringLiteral("Band1"));
    TvekTreeViewItem* Second = Tree.AddItem(nullptr, QStringLiteral("Band2"));
    TvekTreeViewItem* Third = Tree.AddItem(nullptr, QStringLiteral("Band3"));
    // Accepts null, since there is no item before the first selection; it is then written as "-".
    auto Text = [](const QTreeWidgetItem* Item) {
        return Item != nullptr ? Item->text(0) : QStringLiteral("-");
    };
    QStringList Seen;
    // Records both the item announced and the one the tree holds as current, so the log shows
    // which of them came first.
    Tree.OnBeforeChange = [&](TvekTreeView* Sender, TvekTreeViewItem* Node) {
        Seen << QString(QStringLiteral("before ") + Text(Node) + QStringLiteral(", selected ") +
                        Text(Sender->currentItem()));
    };
    Tree.OnEdited = [&](TvekTreeView* Sender, TvekTreeViewItem* Node, QString&) {
        Seen << QString(QStringLiteral("edited ") + Text(Node) + QStringLiteral(", selected ") +
                        Text(Sender->currentItem()));
    };
    QObject::connect(&Tree, &QTreeWidget::currentItemChanged,
                     [&](QTreeWidgetItem* Current, QTreeWidgetItem*) {
                         Seen << QString(QStringLiteral("now ") + Text(Current));
                     });

    // A change by the program: the log starts with "before -, selected Band1", as the tree has
    // already moved when the handler runs, yet users connected to the signal hear of it after
    // that.
    Tree.setCurrentItem(First);
    Tree.setFocus();
    Tree.SetEditable(true);
    Tree.DoEdit();
    Tree.EditBox()->setText(QStringLiteral("Header"));
    // The key goes to the tree, not to the editor. The handler runs first, then the open editor
    // gives its text to Band1, and only then does the selection move to Band2.
    QTest::keyClick(&Tree, Qt::Key_Down);
    EXPECT_FALSE(Tree.IsEditing());
    EXPECT_EQ(First->text(0), QStringLiteral("Header"));
    EXPECT_EQ(Tree.currentItem(), Second);

    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualItemRect(Third).center());
    EXPECT_EQ(Tree.currentItem(), Third);
    // The item is already current, so this click must add nothing to the log.
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, {}, Tree.visualItemRect(Third).center());
    Tree.setCurrentItem(Third); // no change, no word of one

    // Joined into one string, so a failure prints the whole sequence. "edited Band1" still shows
    // the old text because the item is changed after the handler returns.
    EXPECT_EQ(Seen.join(u'|').toStdString(),
              "before -, selected Band1|now Band1|before Band1, selected Band1|edited Band1, selected Band1|"
              "now Band2|before Band2, selected Band2|now Band3");
}

TEST(TvekListBox, ItemsAdapterChecksAndButtons) {
    TvekListBox List;
    TvekListBoxStrings* Items = List.Items();
    int Changes = 0;
    List.OnStringsChange = [&](TvekListBox*) { ++Changes; };
    EXPECT_EQ(Items->Add(QStringLiteral("Customers")), 0);
    EXPECT_EQ(Items->Add(QStringLiteral("Orders")), 1);
    // Each Add tells of the change once.
    EXPECT_EQ(Changes, 2);
    EXPECT_FALSE(List.CheckVisible(0));
    // The search ignores case.
    EXPECT_EQ(Items->IndexOf(QStringLiteral("ORDERS")), 1);
    Items->Exchange(0, 1);
    EXPECT_EQ(Items->Get(0), QStringLiteral("Orders"));
    // Inserted lines get a check box unless inserted at the index of the current last line.
    Items->Insert(1, QStringLiteral("Items"));
    EXPECT_FALSE(List.CheckVisible(1));
    // With three lines present, index 0 is not the last, so this line gets a check box.
    Items->Insert(0, QStringLiteral("Parts"));
    EXPECT_TRUE(List.CheckVisible(0));
    // Four lines are present, with indexes 0 to 3; indexes outside them raise EListError.
    EXPECT_THROW(Items->Insert(9, QStringLiteral("x")), EListError);
    EXPECT_THROW(Items->Get(4), EListError);
    EXPECT_THROW(Items->Delete(-1), EListError);

    TStringList Source;
    Source.AddStrings(QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Assign replaces the old lines. Of the three new ones all but the last have a check box,
    // which the checks on SetChecked below rely on.
    List.Assign(&Source);
    ASSERT_EQ(Items->GetCount(), 3);
    EXPECT_TRUE(List.CheckVisible(0));
    EXPECT_TRUE(List.CheckVisible(1));
    EXPECT_FALSE(List.CheckVisible(2));
    List.SetChecked(0, true);
    EXPECT_TRUE(List.Checked(0));
    List.SetChecked(2, true); // no check box: stays unchecked
    EXPECT_FALSE(List.Checked(2));

    List.SetButtonText(QStringLiteral("Edit"));
    List.SetShowButtons(true);
    int Clicked = -1;
    // The handler is told the index of the line whose button was clicked.
    List.OnButtonClick = [&](TvekListBox*, QPushButton*, int Index) { Clicked = Index; };
    ASSERT_NE(List.ItemButton(1), nullptr);
    EXPECT_EQ(List.ItemButton(1)->text(), QStringLiteral("Edit"));
    List.ItemButton(1)->click();
    EXPECT_EQ(Clicked, 1);
    // Hiding the buttons makes ItemButton return nullptr, so a pointer fetched earlier must not be
    // kept.
    List.SetShowButtons(false);
    EXPECT_EQ(List.ItemButton(1), nullptr);
}

TEST(TvekScrollWin, BarsShowOnlyForRangesBeyondTheClient) {
    TvekScrollWin Win;
    Win.resize(200, 150);
    Win.show();
    // Lets the layout settle, so that the client size read next is the real one.
    QApplication::processEvents();
    const int ClientHeight = Win.ClientRect().height();
    // A range that just fits needs no bar; one has to exceed the client.
    Win.SetVertRange(ClientHeight);
    EXPECT_EQ(Win.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    Win.SetVertRange(1000);
    EXPECT_EQ(Win.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The bar's own range must be up to date before positions are set and compared with its
    // maximum.
    QApplication::processEvents();
    Win.SetVertPosition(50);
    EXPECT_EQ(Win.VertPosition(), 50);
    QTest::keyClick(&Win, Qt::Key_End);
    EXPECT_EQ(Win.VertPosition(), Win.verticalScrollBar()->maximum());
    QTest::keyClick(&Win, Qt::Key_Home);
    EXPECT_EQ(Win.VertPosition(), 0);
    Win.SetVertPosition(100000); // clamped
    EXPECT_EQ(Win.VertPosition(), Win.verticalScrollBar()->maximum());
    Win.SetHorzRange(10);
    EXPECT_EQ(Win.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Page keys move by the visible extent, arrows by a fifth of it, the wheel by its own delta.
TEST(TvekScrollWin, KeysAndWheelMoveByTheVisibleExtent) {
    TvekScrollWin Win;
    Win.resize(200, 150);
    Win.show();
    // Ranges of 5000 leave room on both sides of position 1000, so no move is cut short at an end.
    Win.SetHorzRange(5000);
    Win.SetVertRange(5000);
    QApplication::processEvents();
    // Read after the bars have appeared, because they take room from the client area.
    const int Height = Win.ClientRect().height(), Width = Win.ClientRect().width();
    ASSERT_GT(Height, 10);
    ASSERT_GT(Width, 10);
    struct {
        Qt::Key Key;
        int DX, DY;
    } const Moves[] = {{Qt::Key_PageDown, 0, Height}, {Qt::Key_PageUp, 0, -Height},
                       {Qt::Key_Down, 0, Height / 5}, {Qt::Key_Up, 0, -(Height / 5)},
                       {Qt::Key_Right, Width / 5, 0}, {Qt::Key_Left, -(Width / 5), 0}};
    for (const auto& Move : Moves) {
        // Both positions are reset for each key, so moves do not add up and a key that moves the
        // wrong axis is noticed.
        Win.SetHorzPosition(1000);
        Win.SetVertPosition(1000);
        QTest::keyClick(&Win, Move.Key);
        EXPECT_EQ(Win.HorzPosition(), 1000 + Move.DX) << Move.Key;
        EXPECT_EQ(Win.VertPosition(), 1000 + Move.DY) << Move.Key;
    }
    Win.SetVertPosition(1000);
    const QPointF At = Win.viewport()->rect().center();
    // An angle delta of 120 is one notch of a usual wheel, turned away from the user, so the
    // position falls from 1000 to 880.
    QWheelEvent Wheel(At, Win.viewport()->mapToGlobal(At), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Win.viewport(), &Wheel);
    EXPECT_EQ(Win.VertPosition(), 1000 - 120);
    // An accepted event is not passed on to the parent, which could otherwise scroll as well.
    EXPECT_TRUE(Wheel.isAccepted());
}

TEST(TvekEditWithButton, ButtonFiresTheEvent) {
    TvekEditWithButton Edit;
    int Clicks = 0;
    Edit.OnButtonClick = [&](TvekEditWithButton* Sender) {
        EXPECT_EQ(Sender, &Edit);
        ++Clicks;
    };
    Edit.Button()->click();
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Edit.Button()->size(), QSize(22, 22));
}

namespace vekcontrols_test {

constexpr QRgb Grey = 0xFF808080u;

// grab() paints the widget without showing it. The fixed format makes pixels comparable with plain
// 0xAARRGGBB values.
QImage Painted(QWidget& W) {
    return W.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace vekcontrols_test

// The tool bar's small pieces draw their marks where a tool bar's look needs them: the etched rule, the
// grip's dots, the ellipsis of the edit button, the centred glyph and the hover shade of a tool button.
TEST(ToolBarPieces, PaintTheirMarks) {
    using namespace vekcontrols_test;
    // Wider than it is high, so the rule runs across: a grey row with a white one below it.
    TvekToolSeparator Across;
    Across.resize(40, 6);
    const QImage Rule = Painted(Across);
    EXPECT_EQ(Rule.pixel(20, 0), Grey);
    EXPECT_EQ(Rule.pixel(20, 1), 0xFFFFFFFFu);
    // Higher than wide turns the rule: a grey column with a white one to its right.
    TvekToolSeparator Down;
    Down.resize(6, 40);
    const QImage Column = Painted(Down);
    EXPECT_EQ(Column.pixel(0, 20), Grey);
    EXPECT_EQ(Column.pixel(1, 20), 0xFFFFFFFFu);

    TvekToolGrip Grip;
    Grip.resize(6, 20);
    const QImage Dots = Painted(Grip);
    // The dots are two pixels high and repeat every four, starting at 2.
    for (int Y : {2, 3, 6, 7, 10, 11, 14, 15}) EXPECT_EQ(Dots.pixel(2, Y), Grey) << Y;
    for (int Y : {4, 5, 8, 12, 16}) EXPECT_NE(Dots.pixel(2, Y), Grey) << Y;

    TvekEditButton Ellipsis;
    const QImage Three = Painted(Ellipsis);
    // Three dots, each two pixels wide, starting at 5, 10 and 15; the columns beside them must
    // stay clear.
    for (int X : {5, 6, 10, 11, 15, 16}) EXPECT_EQ(Three.pixel(X, 10), Grey) << X;
    for (int X : {4, 7, 9, 12, 14, 17}) EXPECT_NE(Three.pixel(X, 10), Grey) << X;

    TvekToolButton Button;
    // Centring an 8 pixel glyph in 24 leaves (24 - 8) / 2 = 8 on each side, so it covers 8 to 15
    // and pixels 7 and 16 lie just outside.
    Button.resize(24, 24);
    QImage Glyph(8, 8, QImage::Format_ARGB32);
    Glyph.fill(QColor(Qt::red));
    Button.SetBitmap(Glyph);
    Glyph.fill(QColor(Qt::blue)); // the button keeps its own copy
    const QImage Idle = Painted(Button);
    EXPECT_EQ(Idle.pixel(8, 8), 0xFFFF0000u);
    EXPECT_EQ(Idle.pixel(15, 15), 0xFFFF0000u);
    EXPECT_NE(Idle.pixel(7, 8), 0xFFFF0000u);
    EXPECT_NE(Idle.pixel(16, 15), 0xFFFF0000u);
    // Sent directly, so the result does not depend on where the real mouse is.
    QEnterEvent Enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&Button, &Enter);
    const QImage Hot = Painted(Button);
    EXPECT_LT(qGray(Hot.pixel(3, 3)), qGray(Idle.pixel(3, 3))); // shaded while the mouse is over it
    // The shade lies behind the glyph, whose colour is unchanged.
    EXPECT_EQ(Hot.pixel(8, 8), 0xFFFF0000u);
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(&Button, &Leave);
    EXPECT_EQ(Painted(Button).pixel(3, 3), Idle.pixel(3, 3));
    Button.setEnabled(false);
    const QRgb Faint = Painted(Button).pixel(8, 8);
    EXPECT_NE(Faint, 0xFFFF0000u);
    // Pure red has no green, so the green seen here comes from the background: with 240 there,
    // four fifths of it give 192.
    EXPECT_GT(qGreen(Faint), 150); // a fifth of the glyph over the background
}

TEST(TvekSplitter, DraggingTheHandleTellsOfEveryMove) {
    TvekSplitter Splitter(Qt::Horizontal);
    // The splitter becomes the parent of both widgets and deletes them.
    Splitter.addWidget(new QWidget);
    Splitter.addWidget(new QWidget);
    Splitter.resize(300, 100);
    Splitter.show();
    QApplication::processEvents();
    int Moves = 0;
    Splitter.OnMove = [&](TvekSplitter* Sender) {
        EXPECT_EQ(Sender, &Splitter);
        ++Moves;
    };
    // Handle 1 lies between the two widgets; Qt keeps handle 0, at the left edge, hidden.
    QSplitterHandle* Handle = Splitter.handle(1);
    const QPoint Grip = Handle->rect().center();
    const int Before = Splitter.sizes().at(0);
    QTest::mousePress(Handle, Qt::LeftButton, {}, Grip);
    QTest::mouseMove(Handle, Grip + QPoint(30, 0));
    QTest::mouseMove(Handle, Grip + QPoint(60, 0));
    QTest::mouseRelease(Handle, Qt::LeftButton, {}, Grip + QPoint(60, 0));
    EXPECT_GT(Splitter.sizes().at(0), Before);
    // At least one call for each of the two mouse moves; extra calls are allowed.
    EXPECT_GE(Moves, 2);
}
