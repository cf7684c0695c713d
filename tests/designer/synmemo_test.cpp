// The script code editor driven by keys and the mouse as a user drives it: indentation on Return,
// padding past a line's end, the undo limit, bookmarks, word selection, read-only mode, Tab through
// the focus chain, keypad and AltGr characters, input methods, search with F3 and the dialog, and the
// colouring scanner over the cases that matter. Under a real display (xvfb-run, QT_QPA_PLATFORM=xcb)
// a picture of the editor is taken and xdotool's Ctrl+Shift+3 sets a bookmark.

#include "core/platform/vekFMX.h"
#include "designer/tl_synmemo.h"
#include "tests/support/Pictures.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

using namespace vekora;

namespace synmemo_test {

// The classes as digits, a line feed as "|".
QString Digits(const QString& Classes) {
    QString R;
    for (QChar C : Classes) R += C == u'\n' ? QChar(u'|') : QChar(u'0' + C.unicode());
    return R;
}

class SynMemo : public ::testing::Test {
protected:
    void SetUp() override {
        M.resize(600, 300);
        M.show();
        QApplication::processEvents();
    }
    void SetText(const QString& Text) {
        TStringList L;
        L.SetText(Text);
        M.SetLines(&L);
    }
    QString Text() { return M.Lines()->Text(); }
    void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier, const QString& Text = QString()) {
        QKeyEvent Press(QEvent::KeyPress, K, Mods, Text);
        QApplication::sendEvent(&M, &Press);
    }
    void Type(const QString& S) {
        for (QChar C : S) Key(0, Qt::NoModifier, QString(C));
    }
    // The middle of cell (column, line) in widget coordinates.
    QPoint CellPoint(int Col, int Line) {
        const int X = int(20 + M.Border()->Width() + (Col - 1 + 0.3) * M.CharWidth());
        const int Y = int(M.Border()->Width() + (Line - 1 + 0.5) * M.CharHeight());
        return QPoint(X, Y);
    }
    TtlSyntaxMemo M;
};

TEST_F(SynMemo, ReturnIndentsTheNewLineLikeTheOldOne) {
    SetText(QStringLiteral("    abc def\n"));
    M.SetPos(9, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), QStringLiteral("    abc\n    def\n"));
    EXPECT_EQ(M.GetPos(), QPoint(5, 2));
    // A blank line indents to the caret's column.
    SetText(QStringLiteral("\n"));
    M.SetPos(7, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(M.GetPos(), QPoint(7, 2));
    Type(QStringLiteral("x"));
    EXPECT_EQ(Text(), QStringLiteral("\n      x\n"));
    // Two undo entries per Return: first the indentation goes, then the split.
    SetText(QStringLiteral("  ab\n"));
    M.SetPos(4, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), QStringLiteral("  a\n  b\n"));
    M.Undo();
    EXPECT_EQ(Text(), QStringLiteral("  a\nb\n"));
    M.Undo();
    EXPECT_EQ(Text(), QStringLiteral("  ab\n"));
    EXPECT_EQ(M.GetPos(), QPoint(4, 1));
    // Return with a modifier does nothing.
    Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("  ab\n"));
}

TEST_F(SynMemo, TypingPastTheEndPadsAndLinesReadTrimmed) {
    SetText(QString());
    EXPECT_EQ(M.Lines()->Count(), 1);
    M.SetPos(10, 1);
    Type(QStringLiteral("x  "));
    EXPECT_EQ(M.GetPos(), QPoint(13, 1));
    EXPECT_EQ(M.Lines()->Strings(0), QStringLiteral("         x"));
    // Delete past the end joins the next line at the caret.
    SetText(QStringLiteral("ab\ncd\n"));
    M.SetPos(5, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), QStringLiteral("ab  cd\n"));
    // The joined line keeps its indentation, as a join by Backspace does.
    SetText(QStringLiteral("one\n   two  \n"));
    M.SetPos(4, 1);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Text(), QStringLiteral("one   two\n"));
    // Backspace on the first character unindents to the line above's indentation.
    SetText(QStringLiteral("  a\n    x\n"));
    M.SetPos(5, 2);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), QStringLiteral("  a\n  x\n"));
    EXPECT_EQ(M.GetPos(), QPoint(3, 2));
    // At column 1 it joins the line to the one above.
    Key(Qt::Key_Home);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Text(), QStringLiteral("  a  x\n"));
    EXPECT_EQ(M.GetPos(), QPoint(4, 1));
}

// Word moves stop at the line's ends and take letters above code 127 as word characters; Shift extends
// the selection and a plain move drops it; Tab and Shift+Tab shift whole lines, unindenting no further
// than the least indented line; Return leaves two undo steps; the Insert and Delete keys reach the
// clipboard; a selection starting past its line's end includes that line's break.
TEST_F(SynMemo, WordMovesSelectionsBlockIndentAndTheClipboardKeys) {
    SetText(QString::fromUtf8("abc d\xc3\xa9"
                              "f\n  x\n"));
    M.SetPos(6, 1);
    const int Left[] = {5, 1, 1};
    for (int Col : Left) {
        Key(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(M.GetPos(), QPoint(Col, 1));
    }
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(M.GetPos(), QPoint(5, 1));
    Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(M.GetPos(), QPoint(8, 1));
    Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(M.GetSelText(), QString::fromUtf8("f"));
    Key(Qt::Key_Left);
    EXPECT_EQ(M.GetSelText(), QString());
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(M.GetSelText(), QString::fromUtf8("abc d\xc3\xa9"
                                                "f\n  x"));

    struct Case {
        const char* Text;
        QPoint From, To;
        int Key;
        const char* Result;
    };
    const Case Cases[] = {
        // The line the selection ends on at column 1 is not shifted.
        {"a\n b\nc\n", {1, 1}, {1, 3}, Qt::Key_Tab, "  a\n   b\nc\n"},
        {"   a\n\n  b\n", {1, 1}, {2, 3}, Qt::Key_Backtab, " a\n\nb\n"},
        {"  a\nb\n", {1, 1}, {2, 2}, Qt::Key_Backtab, "  a\nb\n"},
    };
    for (const Case& C : Cases) {
        SetText(QLatin1String(C.Text));
        M.SetSelection(C.From, C.To);
        Key(C.Key, C.Key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(Text(), QLatin1String(C.Result)) << C.Text;
    }
    SetText(QStringLiteral("ab\n"));
    M.SetPos(2, 1);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringLiteral("a  b\n"));

    SetText(QStringLiteral("  abcd\n"));
    M.SetPos(5, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Text(), QStringLiteral("  ab\n  cd\n"));
    M.Undo();
    EXPECT_EQ(Text(), QStringLiteral("  ab\ncd\n"));
    M.Undo();
    EXPECT_EQ(Text(), QStringLiteral("  abcd\n"));

    SetText(QStringLiteral("hello world\n"));
    M.SetSelection(QPoint(1, 1), QPoint(6, 1));
    Key(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(GetClipboard(), QStringLiteral("hello"));
    Key(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Text(), QStringLiteral(" world\n"));
    Key(Qt::Key_End);
    Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(Text(), QStringLiteral(" worldhello\n"));

    // What Cut takes is what it removes: from past the end of line 1 the line break goes too.
    SetText(QStringLiteral("ab\ncd\n"));
    M.SetSelection(QPoint(5, 1), QPoint(2, 2));
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(GetClipboard(), QStringLiteral("\nc"));
    EXPECT_EQ(Text(), QStringLiteral("ab  d\n"));
    // Ctrl+Y on the last line empties it and puts the caret at its start.
    SetText(QStringLiteral("a\nbb\n"));
    M.SetPos(2, 2);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("a\n\n"));
    EXPECT_EQ(M.GetPos(), QPoint(1, 2));
}

TEST_F(SynMemo, TheThirtyThirdEditDropsTheOldestUndoEntry) {
    SetText(QString());
    const QString Typed = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456");
    ASSERT_EQ(Typed.size(), 33);
    Type(Typed);
    EXPECT_EQ(M.UndoCount(), 32);
    for (int I = 0; I < 32; ++I) M.Undo();
    EXPECT_EQ(Text(), QStringLiteral("a\n"));
    EXPECT_EQ(M.GetPos(), QPoint(2, 1));
    M.Undo();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("a\n"));
    // The caret comes back wherever it stood, past column 99999 of the old format's digits too.
    TStringList Many;
    for (int I = 0; I < 100005; ++I) Many.Add(QString());
    M.SetLines(&Many);
    M.SetPos(3, 100004);
    Type(QStringLiteral("q"));
    M.SetPos(1, 1);
    M.Undo();
    EXPECT_EQ(M.GetPos(), QPoint(3, 100004));
    EXPECT_TRUE(M.Lines()->Strings(100003).isEmpty());
}

TEST_F(SynMemo, BookmarksSetRemoveJumpAndFollowTheirLine) {
    SetText(QStringLiteral("one\ntwo\nthree\nfour\n"));
    M.SetPos(2, 3);
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("#"));
    EXPECT_EQ(M.Bookmark(3), 2);
    EXPECT_EQ(M.IsBookmark(2), 3);
    Key(Qt::Key_5, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(M.Bookmark(5), -1) << "another number on a bookmarked line changes nothing";
    Key(Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(M.Bookmark(3), -1);
    // A real keyboard reports Shift+3 as the number sign.
    Key(Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("#"));
    EXPECT_EQ(M.Bookmark(3), 2);
    M.SetPos(4, 1);
    Key(Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(M.GetPos(), QPoint(1, 3));
    // Three lines inserted above move it down by three; unindenting a line below moves nothing.
    M.SetPos(1, 2);
    M.SetSelText(QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(M.Bookmark(3), 5);
    SetText(QStringLiteral("x\n  y\nz\n"));
    M.AddBookmark(2, 1);
    M.SetPos(3, 2);
    Key(Qt::Key_Backspace);
    EXPECT_EQ(M.Lines()->Strings(1), QStringLiteral("y"));
    EXPECT_EQ(M.Bookmark(1), 2);
    // Deleting a line moves the bookmarks below it up.
    M.SetPos(1, 1);
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("y\nz\n"));
    EXPECT_EQ(M.Bookmark(1), 1);
}

TEST_F(SynMemo, DoubleClickSelectsTheWordAndTheNextClickStillCounts) {
    SetText(QStringLiteral("abc_12 + x\n"));
    QTest::mouseDClick(&M, Qt::LeftButton, Qt::NoModifier, CellPoint(3, 1));
    EXPECT_EQ(M.GetSelText(), QStringLiteral("abc_12"));
    EXPECT_EQ(M.GetPos(), QPoint(7, 1));
    QTest::mouseClick(&M, Qt::LeftButton, Qt::NoModifier, CellPoint(10, 1));
    EXPECT_EQ(M.GetPos(), QPoint(10, 1));
    EXPECT_TRUE(M.GetSelText().isEmpty());
    // Dragging maps press and move to the same line.
    QTest::mousePress(&M, Qt::LeftButton, Qt::NoModifier, CellPoint(1, 1));
    QMouseEvent Move(QEvent::MouseMove, QPointF(CellPoint(4, 1)), M.mapToGlobal(QPointF(CellPoint(4, 1))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&M, &Move);
    QTest::mouseRelease(&M, Qt::LeftButton, Qt::NoModifier, CellPoint(4, 1));
    EXPECT_EQ(M.GetSelText(), QStringLiteral("abc"));
    // Shift+Right from (5, 1) selects the character there; Left without Shift drops the selection.
    M.SetSelection(QPoint(0, 0), QPoint(0, 0));
    M.SetPos(5, 1);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(M.GetSelText(), QStringLiteral("1"));
    Key(Qt::Key_Left);
    EXPECT_TRUE(M.GetSelText().isEmpty());
}

TEST_F(SynMemo, AProportionalFontMapsPointsByMeasuredWidths) {
    TFont F = M.FontSettings()->Font();
    F.Family = QStringLiteral("DejaVu Sans");
    M.FontSettings()->SetFont(F);
    EXPECT_EQ(M.KeywordAttr()->Font().Family, QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(M.KeywordAttr()->Font().Style.Contains(fsBold));
    SetText(QStringLiteral("iiiiWWWW\n"));
    TBitmapCanvas C(1, 1);
    C.Font = F;
    const float B = float(M.Border()->Width());
    // The letters stand where they are measured, as the caret and the clicks below take them, not in
    // cells as wide as a "W", which ran the line 4 "W"s further out over the next run.
    const QImage Shot = M.grab().toImage();
    int Ink = 0;
    for (int Y = int(B) + 1; Y < int(B + M.CharHeight()); ++Y)
        for (int X = 21; X < Shot.width() - 20; ++X)
            if (qGray(Shot.pixel(X, Y)) < 128) Ink = qMax(Ink, X);
    EXPECT_GT(Ink, int(20 + B + C.TextWidth(QStringLiteral("iiiiWWW"))));
    EXPECT_LE(Ink, int(20 + B + C.TextWidth(QStringLiteral("iiiiWWWW"))) + 2);
    const float X = 20 + B + C.TextWidth(QStringLiteral("iiiiWW")) - 1;
    QTest::mouseClick(&M, Qt::LeftButton, Qt::NoModifier, QPoint(int(X), int(B + M.CharHeight() / 2)));
    EXPECT_EQ(M.GetPos(), QPoint(7, 1));
    // Right of the line's end the columns go on in cells.
    const float End = 20 + B + C.TextWidth(QStringLiteral("iiiiWWWW"));
    QTest::mouseClick(&M, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(End + 3 * M.CharWidth()), int(B + M.CharHeight() / 2)));
    EXPECT_EQ(M.GetPos(), QPoint(12, 1));
    // A drop inserts at the point it lands on.
    M.DropText(QPointF(X, B + M.CharHeight() / 2), QStringLiteral("<Cust.\"Name\">"));
    EXPECT_EQ(Text(), QStringLiteral("iiiiWW<Cust.\"Name\">WW\n"));
}

TEST_F(SynMemo, ReadOnlyIgnoresEveryEdit) {
    SetText(QStringLiteral("alpha\nbeta\n"));
    M.SetPos(1, 1);
    Type(QStringLiteral("x"));
    SetClipboard(QStringLiteral("zzz"));
    M.SetReadOnly(true);
    const QString Before = Text();
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_Y, Qt::ControlModifier);
    Key(Qt::Key_Z, Qt::ControlModifier);
    Type(QStringLiteral("q"));
    Key(Qt::Key_Return);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), Before);
    // Moving, selecting and copying still work.
    Key(Qt::Key_End, Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboard(), QStringLiteral("alpha"));
}

TEST_F(SynMemo, TabKeypadAltGrAndInputMethodsType) {
    SetText(QStringLiteral("a\nb\n"));
    M.setFocus();
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringLiteral("  a\nb\n"));
    // With a selection Tab indents the lines, Shift+Tab takes the indentation back.
    M.SetSelection(QPoint(1, 1), QPoint(2, 2));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Text(), QStringLiteral("    a\n  b\n"));
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(), QStringLiteral("  a\nb\n"));
    SetText(QString());
    Key(Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"));
    Key(Qt::Key_At, Qt::GroupSwitchModifier, QStringLiteral("@"));
    QInputMethodEvent Commit;
    Commit.setCommitString(QStringLiteral("é"));
    QApplication::sendEvent(&M, &Commit);
    Key(Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
    EXPECT_EQ(Text(), QStringLiteral("5@é\n"));
    // Paste turns CR LF into single breaks.
    SetClipboard(QStringLiteral("p\r\nq"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), QStringLiteral("5@ép\nq\n"));
    EXPECT_EQ(M.GetPos(), QPoint(2, 2));
}

TEST_F(SynMemo, SearchFindsFromTheCaretSelectsAndStopsAtTheEnd) {
    SetText(QStringLiteral("begin x := 1; x := 2;\n  X := 3;\nend.\n"));
    M.SetPos(1, 1);
    ASSERT_TRUE(M.Find(QStringLiteral("x")));
    EXPECT_EQ(M.GetSelText(), QStringLiteral("x"));
    EXPECT_EQ(M.GetPos(), QPoint(8, 1));
    ASSERT_TRUE(M.Find(QStringLiteral("x"))) << "later on the caret's line";
    EXPECT_EQ(M.GetPos(), QPoint(16, 1));
    M.LastSearch = QStringLiteral("x");
    Key(Qt::Key_F3);
    EXPECT_EQ(M.GetPos(), QPoint(4, 2));
    EXPECT_EQ(M.GetSelText(), QStringLiteral("X"));
    Key(Qt::Key_F3);
    EXPECT_EQ(M.Message(), QStringLiteral("Text \"x\" not found."));
    EXPECT_EQ(M.GetPos(), QPoint(4, 2));
    Key(Qt::Key_Left);
    EXPECT_TRUE(M.Message().isEmpty());
    // A one-line script, searched in capitals.
    SetText(QStringLiteral("if begin then"));
    EXPECT_TRUE(M.Find(QStringLiteral("BEGIN")));
    EXPECT_EQ(M.GetPos(), QPoint(9, 1));
    // An empty search text is never found.
    EXPECT_FALSE(M.Find(QString()));
    EXPECT_EQ(M.Message(), QStringLiteral("Text \"\" not found."));
}

TEST_F(SynMemo, TheSearchDialogSearchesAndKeepsItsTextEvenWhenCancelled) {
    SetText(QStringLiteral("a\nfoo\nbar\n"));
    const auto Answer = [](const QString& Text, bool Ok) {
        QTimer::singleShot(0, [=] {
            auto* D = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(D, nullptr);
            EXPECT_EQ(D->windowTitle(), QStringLiteral("Search for text"));
            // On the screen's centre, wherever the editor stands.
            const QPoint Centre = QGuiApplication::primaryScreen()->availableGeometry().center();
            EXPECT_LE((D->frameGeometry().center() - Centre).manhattanLength(), 30);
            EXPECT_GE(D->width(), 249);
            EXPECT_GE(D->height(), 129);
            EXPECT_TRUE(vek_test::SavePicture(D->grab().toImage(), QStringLiteral("synmemo-search.png")));
            D->findChild<QLineEdit*>()->setText(Text);
            for (QPushButton* B : D->findChildren<QPushButton*>())
                if (B->text() == (Ok ? QStringLiteral("Search") : QStringLiteral("Cancel"))) B->click();
        });
    };
    Answer(QStringLiteral("BAR"), true);
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(M.GetPos(), QPoint(4, 3));
    EXPECT_EQ(M.LastSearch, QStringLiteral("BAR"));
    Key(Qt::Key_Home, Qt::ControlModifier);
    Answer(QStringLiteral("foo"), false);
    Key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(M.GetPos(), QPoint(1, 1));
    Key(Qt::Key_F3);
    EXPECT_EQ(M.GetPos(), QPoint(4, 2));
}

TEST(SynMemoShortcuts, TheWindowsShortcutsLeaveTheEditorsKeysAlone) {
    QWidget Window;
    auto* M = new TtlSyntaxMemo(&Window);
    int Fired = 0;
    for (const QKeySequence& K : {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_C),
                                  QKeySequence(Qt::Key_Delete), QKeySequence(Qt::CTRL | Qt::Key_P)}) {
        auto* A = new QAction(&Window);
        A->setShortcut(K);
        QObject::connect(A, &QAction::triggered, [&] { ++Fired; });
        Window.addAction(A);
    }
    Window.show();
    QApplication::setActiveWindow(&Window);
    M->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    QTest::keyClicks(M, QStringLiteral("ab"));
    QTest::keyClick(M, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(M, Qt::Key_Left);
    QTest::keyClick(M, Qt::Key_Delete);
    EXPECT_EQ(M->Lines()->Strings(0), QString());
    EXPECT_EQ(Fired, 0);
    // A key the editor has no use for still reaches the window.
    QTest::keyClick(M, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Fired, 1);
}

TEST_F(SynMemo, PageDownOnTheLastPageLeavesTheLastLineAtTheTop) {
    QStringList L;
    for (int I = 1; I <= 100; ++I) L << QString::number(I);
    SetText(L.join(u'\n'));
    ASSERT_GT(M.WindowSize().y(), 2);
    EXPECT_TRUE(M.VScroll()->isVisible());
    for (int I = 0; I < 20; ++I) Key(Qt::Key_PageDown);
    EXPECT_EQ(M.GetPos().y(), 100);
    EXPECT_EQ(M.Offset().y(), 99);
    Key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(M.Offset().y(), 0);
    // An outside change of the text resets caret, scroll and undo.
    M.SetPos(1, 50);
    Type(QStringLiteral("z"));
    M.Lines()->Add(QStringLiteral("added"));
    EXPECT_EQ(M.GetPos(), QPoint(1, 1));
    EXPECT_EQ(M.UndoCount(), 0);
}

TEST(SynScan, ColouringClasses) {
    struct Case {
        TSyntaxType Syntax;
        const char* Text;
        const char* Classes;
    };
    const Case Cases[] = {
        // A brace comment over two lines; the word after it has its own class.
        {stPascal, "a { x\ny } begin", "11333|333144444"},
        {stPascal, "(*c*)begin", "3333344444"},
        {stPascal, "s := 'it''s'; // end", "11111555555511333333"},
        {stPascal, "BEGIN Begin x1 12", "44444144444111111"},
        {stCpp, "x = a /* c */ + b; // d", "11111133333331111113333"},
        // An unterminated string ends at its line's end.
        {stCpp, "s = \"abc\ny", "11115555|1"},
        {stCpp, "WHILE (*p) {", "444441111111"},
        {stSQL, "a -- b\nc - d", "113333|11111"},
        {stVB, "Dim s = \"x\" ' no", "4441111155511111"},
        {stText, "begin // 'x'", "111111111111"},
        {stJs, "{ var }", "1144411"},
    };
    for (const Case& C : Cases) {
        const QString Text = QString::fromUtf8(C.Text);
        SCOPED_TRACE(C.Text);
        EXPECT_EQ(Digits(tlSyntaxClasses(Text, C.Syntax)), QString::fromLatin1(C.Classes));
    }
    // Control characters keep their code; the scan never reads past the text.
    const QString Odd = QString(QChar(0)) + QStringLiteral("\t(*") + QChar(9);
    EXPECT_EQ(tlSyntaxClasses(Odd, stPascal), QString(QChar(0)) + QChar(9) + QChar(3) + QChar(3) + QChar(9));
    EXPECT_EQ(tlSyntaxKeywords(stText), QString());
}

TEST_F(SynMemo, TheEditorColoursItsLines) {
    SetText(QStringLiteral("{ one\ntwo } begin\n"));
    EXPECT_EQ(M.GetCharClass(1, 2), tlClassComment);
    EXPECT_EQ(M.GetCharClass(7, 2), tlClassKeyword);
    EXPECT_EQ(M.GetCharClass(40, 2), tlClassText);
    M.SetSyntaxType(stText);
    EXPECT_EQ(M.GetCharClass(1, 2), tlClassText);
    // The bookmark glyph shows only with the gutter; the bookmark itself stays.
    M.AddBookmark(0, 4);
    const QPoint Glyph(11, int(M.Border()->Width() + 11));
    EXPECT_EQ(M.grab().toImage().pixelColor(Glyph), QColor(0xFF008000u));
    M.SetShowGutter(false);
    EXPECT_NE(M.grab().toImage().pixelColor(Glyph), QColor(0xFF008000u));
    EXPECT_EQ(M.Bookmark(4), 0);
}

// Runs only on a real display: the editor's picture and a bookmark set through X11 key events.
TEST(SynMemoDisplay, PictureAndXdotoolBookmark) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TtlSyntaxMemo M;
    M.setWindowTitle(QStringLiteral("Script"));
    TStringList L;
    L.SetText(
        QStringLiteral("{ Greets the user }\nprocedure Memo1OnClick(Sender: TvekComponent);\nbegin\n"
                       "  ShowMessage('Hello, ' + UserName); // a string\n  (* paired *) x := 12;\nend;\n\n"
                       "begin\n  Memo1OnClick(nil);\nend."));
    M.SetLines(&L);
    M.resize(640, 260);
    M.show();
    M.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&M));
    M.setFocus();
    M.SetPos(5, 3);
    QProcess X;
    X.start(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+shift+3")});
    ASSERT_TRUE(X.waitForFinished(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return M.Bookmark(3) == 2; }, 5000)) << "xdotool's Ctrl+Shift+3";
    M.SetActiveLine(8);
    QApplication::processEvents();
    const QImage Shot = M.grab().toImage();
    const QString Out = QStringLiteral("synmemo.png");
    EXPECT_TRUE(vek_test::SavePicture(Shot, Out));
    // The bookmark's green square on line 3, navy key words, and the footer's grey.
    const int Y3 = int(M.Border()->Width() + 2 * M.CharHeight() + 11);
    EXPECT_EQ(Shot.pixelColor(11, Y3), QColor(0xFF008000u));
    EXPECT_EQ(Shot.pixelColor(11, Y3 - int(M.CharHeight())), QColor(0xF5F5F5));
    bool Navy = false;
    for (int X = 20; X < 200 && !Navy; ++X) {
        const QColor C = Shot.pixelColor(X, int(M.CharHeight() * 1.5));
        Navy = C.blue() > 100 && C.red() < 60 && C.green() < 60;
    }
    EXPECT_TRUE(Navy);
    EXPECT_EQ(Shot.pixelColor(300, M.height() - 8), QColor(0xF5F5F5));
    // A selection and the footer's message.
    ASSERT_TRUE(M.Find(QStringLiteral("UserName")));
    EXPECT_FALSE(M.Find(QStringLiteral("UserName")));
    M.SetSelection(QPoint(3, 4), QPoint(14, 4));
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(
        M.grab(), QString(Out).replace(QStringLiteral(".png"), QStringLiteral("-message.png"))));
}

} // namespace synmemo_test
