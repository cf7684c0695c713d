#pragma once
// The script code editor: a widget of its own that keeps the text as lines on a grid of columns and
// lines (both from 1; a caret may stand past a line's end, typing there pads the line), colours it by
// the script language, and draws text, selection, a gutter with bookmarks and the debugger's active
// line, and a footer with the caret position or a message through the library's canvas. Also the look
// settings of its colouring classes, the colouring scanner, and its search dialog.

#include "core/platform/Graphics.h"
#include "rtl/StringList.h"
#include <QtCore/QBasicTimer>
#include <QtCore/QPoint>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <set>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

namespace vekora {

VEK_ENUM(TSyntaxType, stPascal, stCpp, stJs, stVB, stSQL, stText)

// The comma list of the key words of a syntax (empty for stText).
QString tlSyntaxKeywords(TSyntaxType Syntax);

// Colouring classes of the characters of a text.
inline constexpr char16_t tlClassText = 1;
inline constexpr char16_t tlClassComment = 3;
inline constexpr char16_t tlClassKeyword = 4;
inline constexpr char16_t tlClassString = 5;

// The colouring scan: one class per character of Text (lines joined by and ended with line feeds),
// control characters keeping their own code, so the result splits into lines at its line feeds.
QString tlSyntaxClasses(const QString& Text, TSyntaxType Syntax);

// The look of one colouring class: the text colour and the font (size in pixels).
class TtlFontSettings : public TPersistent {
    VEK_CLASS(TtlFontSettings, TPersistent)
public:
    TtlFontSettings();
    // Copies fill and font from another TtlFontSettings.
    void Assign(TPersistent* Source) override;
    const TBrush& Fill() const { return FFill; }
    void SetFill(const TBrush& Value);
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value);
    // Fired by every change of the font.
    TNotifyEvent OnFontChange;

private:
    TBrush FFill;
    TFont FFont;
};

// The editor's frame: fill and width (0..3).
class TtlBorderSettings : public TPersistent {
    VEK_CLASS(TtlBorderSettings, TPersistent)
public:
    TtlBorderSettings();
    void Assign(TPersistent* Source) override;
    const TBrush& Fill() const { return FFill; }
    void SetFill(const TBrush& Value) { FFill = Value; }
    int Width() const { return FWidth; }
    void SetWidth(int Value);

private:
    TBrush FFill;
    int FWidth = 1;
};

// Registers the two settings classes by name.
void tlRegisterSynMemoClasses();

class TtlSyntaxMemo : public QWidget {
public:
    explicit TtlSyntaxMemo(QWidget* Parent = nullptr);
    ~TtlSyntaxMemo() override;

    // The text. Reading rewrites every line without its trailing spaces first; the list is the editor's
    // own, and a change the owner makes through it (or an assignment) resets caret, scroll and undo.
    TStringList* Lines();
    void SetLines(TStrings* Value);
    TSyntaxType SyntaxType() const { return FSyntaxType; }
    void SetSyntaxType(TSyntaxType Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    bool ShowGutter() const { return FShowGutter; }
    void SetShowGutter(bool Value);
    bool ShowFooter() const { return FShowFooter; }
    void SetShowFooter(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    TtlFontSettings* FontSettings() const { return FFontSettings.get(); }
    TtlFontSettings* TextAttr() const { return FTextAttr.get(); }
    TtlFontSettings* CommentAttr() const { return FCommentAttr.get(); }
    TtlFontSettings* KeywordAttr() const { return FKeywordAttr.get(); }
    TtlFontSettings* StringAttr() const { return FStringAttr.get(); }
    // Setting an attribute takes its values and re-colours.
    void SetFontSettings(TtlFontSettings* Value) { FFontSettings->Assign(Value); }
    void SetTextAttr(TtlFontSettings* Value);
    void SetCommentAttr(TtlFontSettings* Value);
    void SetKeywordAttr(TtlFontSettings* Value);
    void SetStringAttr(TtlFontSettings* Value);
    TtlBorderSettings* Border() const { return FBorder.get(); }
    void SetBorder(TtlBorderSettings* Value);
    TBrush Fill;
    TBrush GutterFill;
    TAlphaColor BlockColor = TAlphaColor(0xFF0000FFu);
    TAlphaColor BlockFontColor = TAlphaColor(0xFFFFFFFFu);

    // The caret (column, line), both from 1.
    QPoint GetPos() const { return FPos; }
    void SetPos(int X, int Y);
    QString GetSelText() const;
    // Replaces the selection by Value, or inserts Value at the caret; nothing when read-only.
    void SetSelText(const QString& Value);
    // The selection's two ends (anchor first); SelStart().x() is 0 without a selection.
    QPoint SelStart() const { return FSelStart; }
    QPoint SelEnd() const { return FSelEnd; }
    void SetSelection(QPoint Anchor, QPoint End);
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Undo();
    int UndoCount() const { return int(FUndo.size()); }
    // Shows Text in the footer in place of the caret position until the caret next moves.
    void ShowMessage(const QString& Text);
    QString Message() const { return FMessage; }
    void UpdateView();
    // Searches from the caret (after the selection when there is one) to the end, ignoring case; selects
    // the hit. Otherwise the footer says 'Text "x" not found.' and false.
    bool Find(const QString& Text);
    // The search dialog (Ctrl+F); when it closes with OK, Find with its text. LastSearch takes the text
    // either way.
    void ShowSearchDialog();
    QString LastSearch;

    // Bookmarks 0..9 hold a 0-based line index or -1.
    int IsBookmark(int Line) const;
    void AddBookmark(int Line, int Number);
    void DeleteBookmark(int Number);
    void GotoBookmark(int Number);
    int Bookmark(int Number) const { return Number >= 0 && Number < 10 ? FBookmarks[Number] : -1; }
    int GetActiveLine() const { return FActiveLine; }
    void SetActiveLine(int Line);
    // Breakpoints hold 0-based line indices and move with their lines as lines are inserted or deleted;
    // a new text keeps them, so a run that reloads the script does not lose them.
    bool IsBreakPoint(int Line) const { return FBreakPoints.count(Line) != 0; }
    void ToggleBreakPoint(int Line);
    const std::set<int>& BreakPoints() const { return FBreakPoints; }

    // The class of position (column, line), both from 1: one of the tlClass numbers.
    int GetCharClass(int X, int Y) const;
    float CharWidth() const { return FCharWidth; }
    float CharHeight() const { return FCharHeight; }
    QPoint WindowSize() const { return FWindowSize; }
    // Columns and lines scrolled out (from 0).
    QPoint Offset() const { return FOffset; }
    // The grid position of a point of the widget, as a click or a drop maps it.
    QPoint PointToPos(QPointF Point) const;
    QScrollBar* VScroll() const { return FVScroll; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    // Moves the caret to the grid position of Point and inserts Text there (a drop from a tree view).
    void DropText(QPointF Point, const QString& Text);

    std::function<void(TObject*)> OnChange;
    // The caret moved (by a key, a click, a search or the program).
    std::function<void(TObject*)> OnChangePos;
    // A drop's handlers; by default text dropped from a tree view is inserted at the drop point.
    std::function<bool(QDropEvent*)> OnDragOver;
    std::function<void(QDropEvent*)> OnDragDrop;

protected:
    bool event(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void inputMethodEvent(QInputMethodEvent* Event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    struct TUndoEntry {
        QPoint Pos;
        QString Text;
    };

    void KeyDown(QKeyEvent* Event);
    // Whether KeyDown acts on the key (so that a shortcut of the window must not take it).
    bool OwnsKey(const QKeyEvent* Event) const;
    void DialogKey(Qt::KeyboardModifiers Modifiers, bool Backtab);
    QString LineAt(int I) const;
    int LineLength(int I) const;
    int LineCount() const { return FText->Count(); }
    int GetLineBegin(int I) const;
    int GetPlainTextPos(QPoint P) const;
    QPoint GetPosPlainText(const QString& Text, int N) const;
    bool HasSel() const { return FSelStart.x() != 0; }
    void OrderedSel(QPoint& Start, QPoint& End) const;
    void ClearSel();
    void AddSel();
    void DoChange();
    void UpdateSyntax();
    void AddUndo();
    // Stores lines without firing the reset of an outside change.
    void StoreText(const QString& Whole);
    void StoreLine(int I, const QString& S);
    void CorrectBookmark(int Line, int Delta);
    void DoLeft();
    void DoRight();
    void DoCtrlL();
    void DoCtrlR();
    void DoPgUp();
    void DoPgDn();
    void DoReturn();
    void DoDel();
    void DoBackspace();
    void DoDeleteLine();
    void UnIndent();
    void ShiftSelected(bool Right);
    void LinesChange();
    void CalcCharSize();
    void UpdateWindowSize();
    void UpdateScrollBar();
    void FontChanged();
    QRectF ClientRect() const;
    void SetAttr(TCanvas& Canvas, int Attr, TAlphaColor& Back, TAlphaColor& Fore) const;
    float MeasureRun(TCanvas& Canvas, const QString& S) const;
    float MyTextOut(TCanvas& Canvas, const QString& S, float X, float Y, int Attr);
    int GetCharAttr(int X, int Y) const;
    float GetCharWidth(const QString& S, int FirstColumn) const;
    QRectF CaretRect() const;
    void RestartCaret();
    void Paint(TCanvas& Canvas);
    void ShowPos(TCanvas& Canvas);
    void BookmarkDraw(TCanvas& Canvas, int I, float Y);
    void ActiveLineDraw(TCanvas& Canvas, int I, float Y);

    std::unique_ptr<TStringList> FText;
    QStringList FSynStrings;
    std::deque<TUndoEntry> FUndo;
    std::unique_ptr<TtlBorderSettings> FBorder;
    std::unique_ptr<TtlFontSettings> FFontSettings, FTextAttr, FCommentAttr, FKeywordAttr, FStringAttr;
    std::unique_ptr<TBitmapCanvas> FTmpCanvas;
    QScrollBar* FVScroll = nullptr;
    QMenu* FPopupMenu = nullptr;
    QBasicTimer FCaretTimer;
    bool FCaretOn = true;
    bool FAllowLinesChange = false;
    float FCharHeight = 0;
    float FCharWidth = 0;
    bool FDown = false;
    int FGutterWidth = 0;
    int FFooterHeight = 0;
    bool FIsMonoType = false;
    QString FKeywords;
    int FMaxLength = 1024;
    QString FMessage;
    bool FModified = false;
    bool FMoved = true;
    QPoint FOffset{0, 0};
    QPoint FPos{1, 1};
    bool FReadOnly = false;
    QPoint FSelEnd{0, 0};
    QPoint FSelStart{0, 0};
    TSyntaxType FSyntaxType = stPascal;
    QPoint FTempPos{1, 1};
    bool FUpdating = false;
    bool FUpdatingSyntax = false;
    QPoint FWindowSize{0, 0};
    int KWheel = -1;
    bool FShowGutter = false;
    bool FShowFooter = false;
    std::array<int, 10> FBookmarks;
    int FActiveLine = -1;
    std::set<int> FBreakPoints;
};

// The search dialog: "Search for text", an edit and the buttons Search and Cancel.
class TtlSynMemoSearch : public QDialog {
public:
    explicit TtlSynMemoSearch(QWidget* Parent = nullptr);
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* Search;
    QPushButton* Button1;

protected:
    void showEvent(QShowEvent* Event) override;
};

} // namespace vekora
