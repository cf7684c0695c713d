/*
 * This is a Qt text editor with syntax colouring: keys, mouse, input methods and drops become
 * caret moves and edits of a string list, FText. Caret and selection are 1-based (column, line)
 * points, while bookmarks, breakpoints and the active line are 0-based. A typical edit takes an
 * undo snapshot, changes FText with FAllowLinesChange off, corrects the bookmarks, places the
 * caret with SetPos and has UpdateSyntax rescan the text into FSynStrings, one class code per
 * character. Paint reads both in parallel to draw runs of equal look. With FAllowLinesChange on, a
 * list change counts as an outside one and resets the editor.
 */
#include "designer/tl_synmemo.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekGuard.h"
#include <QtCore/QMimeData>
#include <QtCore/QSet>
#include <QtGui/QGuiApplication>
#include <QtGui/QInputMethodEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

constexpr int UndoLimit = 32;
// A flag added on top of a character's class code by GetCharAttr and masked out again by SetAttr,
// so no class code may use this bit.
constexpr int AttrSelected = 16;

// Decides where Ctrl+Left, Ctrl+Right and a double click end a word. Everything from 127 up counts
// as part of a word, so accented letters do not split it; the syntax scanner's own test below is
// limited to ASCII.
bool IsMemoWordChar(QChar C) {
    const char16_t U = C.unicode();
    return (U >= u'0' && U <= u'9') || (U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') || U == u'_' ||
           U >= 127;
}

bool IsScanLetter(QChar C) {
    const char16_t U = C.unicode();
    return (U >= u'A' && U <= u'Z') || (U >= u'a' && U <= u'z') || U == u'_';
}

bool IsScanIdentChar(QChar C) {
    return IsScanLetter(C) || (C.unicode() >= u'0' && C.unicode() <= u'9');
}

QString Spaces(int N) {
    return QString(qMax(N, 0), u' ');
}

// Cuts blanks and also tabs and other control characters, since everything up to code 32 counts.
// Blanks at the start stay, because they are the indentation.
QString TrimRight(const QString& S) {
    qsizetype N = S.size();
    while (N > 0 && S[N - 1].unicode() <= 32) --N;
    return S.left(N);
}

// Inserted text breaks lines with line feeds only: the editor counts one character per break.
QString LineFeedsOnly(QString S) {
    // The pair has to go first: replacing lone carriage returns before it would turn one break
    // into two line feeds and add an empty line.
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    S.replace(u'\r', u'\n');
    return S;
}

// The digit of a number-row or keypad key. With Shift a real keyboard reports the shifted symbol, so
// the US layout's symbols count, and under X11 the key's position on the number row as well.
int DigitOf(const QKeyEvent* E, bool Shifted) {
    const int K = E->key();
    if (K >= Qt::Key_0 && K <= Qt::Key_9) return K - Qt::Key_0;
    if (!Shifted) return -1;
    // The index is the digit, so the closing parenthesis of Shift+0 stands first and the opening
    // one of Shift+9 last.
    static const int Symbols[10] = {
        Qt::Key_ParenRight, Qt::Key_Exclam,      Qt::Key_At,        Qt::Key_NumberSign, Qt::Key_Dollar,
        Qt::Key_Percent,    Qt::Key_AsciiCircum, Qt::Key_Ampersand, Qt::Key_Asterisk,   Qt::Key_ParenLeft};
    for (int D = 0; D < 10; ++D)
        if (Symbols[D] == K) return D;
    if (QGuiApplication::platformName() == u"xcb") {
        const quint32 Code = E->nativeScanCode(); // X11 key codes 10..19: the keys 1..9 and 0
        // Code 10 gives 1 and code 18 gives 9; code 19 gives 10 % 10, which is 0.
        if (Code >= 10 && Code <= 19) return int((Code - 9) % 10);
    }
    return -1;
}

// The lists are indexed by the enum's value, so their order has to follow it. The last one is
// empty: plain text has no keywords. The words are in lower case because the scanner lowers a word
// before it looks it up.
const QString& KeywordList(TSyntaxType Syntax) {
    static const QString Lists[] = {
        QStringLiteral(
            "and,array,begin,case,const,div,do,downto,else,end,except,finally,for,function,if,in,is,"
            "mod,nil,not,of,or,procedure,program,repeat,shl,shr,string,then,to,try,until,uses,var,"
            "while,with,xor"),
        QStringLiteral(
            "bool,break,case,char,continue,define,default,delete,do,double,else,except,finally,float,"
            "for,if,include,int,is,new,return,string,switch,try,variant,void,while"),
        QStringLiteral(
            "break,case,continue,default,delete,do,else,except,finally,for,function,import,in,is,if,"
            "new,return,switch,try,var,while,with"),
        QStringLiteral(
            "addressof,and,as,byref,byval,case,catch,delete,dim,do,else,elseif,end,endif,exit,"
            "finally,for,function,if,imports,is,loop,mod,new,next,not,or,rem,return,select,set,step,"
            "sub,then,to,try,wend,while,with,xor"),
        QStringLiteral(
            "active,after,all,alter,and,any,as,asc,ascending,at,auto,base_name,before,begin,between,by,cache,"
            "cast,check,column,commit,committed,computed,conditional,constraint,containing,count,create,"
            "current,cursor,database,debug,declare,default,delete,desc,descending,distinct,do,domain,drop,"
            "else,"
            "end,entry_point,escape,exception,execute,exists,exit,external,extract,filter,for,foreign,from,"
            "full,function,generator,grant,group,having,if,in,inactive,index,inner,insert,into,is,isolation,"
            "join,key,left,level,like,merge,names,no,not,null,of,on,only,or,order,outer,parameter,password,"
            "plan,position,primary,privileges,procedure,protected,read,retain,returns,revoke,right,rollback,"
            "schema,select,set,shadow,shared,snapshot,some,suspend,table,then,to,transaction,trigger,"
            "uncommitted,union,unique,update,user,using,values,view,wait,when,where,while,with,work"),
        QString()};
    return Lists[qBound(0, int(Syntax), 5)];
}

// Holds the same lists as hash sets, built once on first use, so that a rescan of the whole text
// after an edit looks each word up without searching a string. The order has to match KeywordList.
const QSet<QString>& KeywordSet(TSyntaxType Syntax) {
    static const auto Make = [](TSyntaxType S) {
        QSet<QString> Set;
        for (const QString& W : KeywordList(S).split(u',', Qt::SkipEmptyParts)) Set.insert(W);
        return Set;
    };
    static const QSet<QString> Sets[] = {Make(stPascal), Make(stCpp), Make(stJs),
                                         Make(stVB),     Make(stSQL), Make(stText)};
    return Sets[qBound(0, int(Syntax), 5)];
}

// Lists the characters that can open a token in some language; the scanner skips everything else.
// A character that opens nothing in the current language falls through to the scanner's last
// branch and stays plain text.
bool IsTokenStart(QChar C) {
    return C == u'"' || C == u'\'' || C == u'(' || C == u'-' || C == u'/' || C == u'{' || IsScanLetter(C);
}

} // namespace

QString tlSyntaxKeywords(TSyntaxType Syntax) {
    return KeywordList(Syntax);
}

// Returns a string as long as the text, with a class code at each character's place. Control
// characters are copied instead of classed, so the line breaks sit where they do in the text and
// splitting the result at line feeds gives one class string per line. Tokens are taken from left
// to right and skipped whole, so a keyword inside a string or comment is not looked up: in Pascal,
// the 'if' of x := 'if' is part of a string.
QString tlSyntaxClasses(const QString& Text, TSyntaxType Syntax) {
    const int N = int(Text.size());
    QString Classes(N, QChar(tlClassText));
    for (int K = 0; K < N; ++K)
        if (Text[K].unicode() <= 31) Classes[K] = Text[K];
    // Reads one character ahead without a bounds check at each use; past the end it gives a null
    // character, which matches no delimiter.
    const auto At = [&](int K) { return K < N ? Text[K] : QChar(0); };
    const bool Pascal = Syntax == stPascal;
    // A null character switches a kind of token off, which is how plain text goes without comments
    // and strings. The isNull tests below keep a null character in the text from matching it.
    const QChar LineComment = Syntax == stSQL ? u'-' : Syntax == stText ? QChar(0) : u'/';
    const QChar PairOpen = Pascal ? u'(' : Syntax == stText ? QChar(0) : u'/';
    const QChar PairClose = Pascal ? u')' : u'/';
    const QChar Quote = Pascal ? u'\'' : Syntax == stText ? QChar(0) : u'"';
    const QSet<QString>& Keywords = KeywordSet(Syntax);
    int I = 0;
    while (I < N) {
        while (I < N && (Text[I].unicode() <= 32 || !IsTokenStart(Text[I]))) ++I;
        if (I >= N) break;
        const int Start = I;
        const QChar Ch = Text[I];
        char16_t Class = tlClassText;
        // The whole identifier is taken before the lookup, digits included, so the "end" in "end1"
        // or "send" does not count as a keyword.
        if (IsScanLetter(Ch)) {
            while (I < N && IsScanIdentChar(Text[I])) ++I;
            if (Keywords.contains(Text.mid(Start, I - Start).toLower())) Class = tlClassKeyword;
        } else if (!LineComment.isNull() && Ch == LineComment && At(I + 1) == LineComment) {
            while (I < N && Text[I] != u'\n' && Text[I] != u'\r') ++I;
            ++I;
            Class = tlClassComment;
        } else if (Pascal && Ch == u'{') {
            while (I < N && Text[I] != u'}') ++I;
            ++I;
            Class = tlClassComment;
        } else if (!PairOpen.isNull() && Ch == PairOpen && At(I + 1) == u'*') {
            I += 2;
            while (I < N && !(Text[I] == u'*' && At(I + 1) == PairClose)) ++I;
            I += 2;
            Class = tlClassComment;
        } else if (!Quote.isNull() && Ch == Quote) {
            // A string ends at its closing quote or at the line's end, so an open quote colours no
            // more than its own line. A doubled Pascal quote needs no case of its own: 'it''s' is
            // read as two strings side by side, both with the string class.
            ++I;
            while (I < N && Text[I] != Quote && Text[I] != u'\n' && Text[I] != u'\r') ++I;
            ++I;
            Class = tlClassString;
        } else {
            // A lone delimiter, such as the minus in a - b, is passed as plain text. Without this
            // step the loop would stay at the same character for good.
            ++I;
        }
        for (int K = Start; K < qMin(I, N); ++K)
            if (Text[K].unicode() > 31) Classes[K] = QChar(Class);
    }
    return Classes;
}

// ---- Settings --------------------------------------------------------------------------------------

TtlFontSettings::TtlFontSettings() {
    FFill.Color = TAlphaColor(0xFF000000u);
    FFont.Family = QStringLiteral("Courier New");
    FFont.Size = 13;
}

// Copies the colour and font but not the OnFontChange handler, which belongs to the receiving
// object. The font goes through SetFont so that this handler runs. A source of another type is
// left to TPersistent.
void TtlFontSettings::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TtlFontSettings*>(Source)) {
        FFill = S->FFill;
        SetFont(S->FFont);
        return;
    }
    TPersistent::Assign(Source);
}

void TtlFontSettings::SetFill(const TBrush& Value) {
    FFill = Value;
}

void TtlFontSettings::SetFont(const TFont& Value) {
    FFont = Value;
    if (OnFontChange) OnFontChange(this);
}

TtlBorderSettings::TtlBorderSettings() {
    FFill.Color = TAlphaColor(0xFFC0C0C0u);
}

void TtlBorderSettings::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TtlBorderSettings*>(Source)) {
        FFill = S->FFill;
        FWidth = S->FWidth;
        return;
    }
    TPersistent::Assign(Source);
}

// Values outside 0 to 3 are cut to the nearest limit; at 0 the border takes no room and Paint
// leaves out its separating lines.
void TtlBorderSettings::SetWidth(int Value) {
    FWidth = qBound(0, Value, 3);
}

void tlRegisterSynMemoClasses() {
    RegisterClasses({TtlFontSettings::StaticClass(), TtlBorderSettings::StaticClass()});
}

// ---- The editor ------------------------------------------------------------------------------------

TtlSyntaxMemo::TtlSyntaxMemo(QWidget* Parent)
    : QWidget(Parent), FText(std::make_unique<TStringList>()), FBorder(std::make_unique<TtlBorderSettings>()),
      FFontSettings(std::make_unique<TtlFontSettings>()), FTextAttr(std::make_unique<TtlFontSettings>()),
      FCommentAttr(std::make_unique<TtlFontSettings>()), FKeywordAttr(std::make_unique<TtlFontSettings>()),
      FStringAttr(std::make_unique<TtlFontSettings>()), FTmpCanvas(std::make_unique<TBitmapCanvas>(1, 1)) {
    Fill.Color = TAlphaColor(0xFFFFFFFFu);
    GutterFill.Color = TAlphaColor(0xFFF5F5F5u);
    TFont F = FKeywordAttr->Font();
    F.Style = TFontStyles{fsBold};
    FKeywordAttr->SetFont(F);
    FKeywordAttr->SetFill({bkSolid, TAlphaColor(0xFF000080u)});
    FStringAttr->SetFill({bkSolid, TAlphaColor(0xFF000080u)});
    F = FCommentAttr->Font();
    F.Style = TFontStyles{fsItalic};
    FCommentAttr->SetFont(F);
    FCommentAttr->SetFill({bkSolid, TAlphaColor(0xFF008000u)});
    // Just the base font has a handler. FontChanged passes its family and size on to the four
    // looks, whose SetFont calls therefore do not lead back here.
    FFontSettings->OnFontChange = [this](TObject*) { FontChanged(); };

    FBookmarks.fill(-1);
    // The editor keeps at least one line, so that the caret has a place to stand. It is added
    // before the handler is attached and so does not count as an outside change.
    FText->Add(QString());
    FText->OnChange = [this](TObject*) { LinesChange(); };

    FVScroll = new QScrollBar(Qt::Vertical, this);
    FVScroll->setFocusPolicy(Qt::NoFocus);
    FVScroll->hide();
    connect(FVScroll, &QScrollBar::valueChanged, this, [this](int Value) {
        vekGuard([&] {
            // UpdateScrollBar sets FUpdating while it changes the bar's range and value. Without
            // this test the bar, cutting its old value to a new range, would overwrite the very
            // offset it is about to be given.
            if (FUpdating) return;
            FOffset.setY(qMin(Value, LineCount()));
            update();
        });
    });

    FPopupMenu = new QMenu(this);
    FPopupMenu->addAction(QStringLiteral("Cut"), this, [this] { vekGuard([&] { CutToClipboard(); }); });
    FPopupMenu->addAction(QStringLiteral("Copy"), this, [this] { vekGuard([&] { CopyToClipboard(); }); });
    FPopupMenu->addAction(QStringLiteral("Paste"), this, [this] { vekGuard([&] { PasteFromClipboard(); }); });

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt no longer clears the background before a paint, so Paint has to cover the whole widget;
    // it does so by filling it with the border colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    FShowGutter = FShowFooter = true;
    FGutterWidth = FFooterHeight = 20;
    // The character size has to be known before the window size can be worked out from it, as
    // UpdateWindowSize does nothing while the width is 0.
    CalcCharSize();
    resize(200, 200);
    SetSyntaxType(stPascal);
    SetPos(1, 1);
}

TtlSyntaxMemo::~TtlSyntaxMemo() {
    // The handler holds a pointer to this editor, so it is taken off before the members go: a
    // notice from the list during its destruction would otherwise reach a half-destroyed object.
    FText->OnChange = nullptr;
}

// Hands out the editor's own list, trimmed of trailing blanks, and turns FAllowLinesChange on so
// that changes made through the pointer reset the caret, the undo history and the colouring. The
// trimming runs with the flag off, or fetching the text would itself count as such a change. The
// list stays owned by the editor.
TStringList* TtlSyntaxMemo::Lines() {
    FAllowLinesChange = false;
    FText->BeginUpdate();
    for (int I = 0; I < LineCount(); ++I) {
        const QString S = LineAt(I);
        // LineAt returns a leading part of the stored line, so equal lengths mean equal text and
        // the line is left alone.
        if (S.size() != FText->Strings(I).size()) FText->SetStrings(I, S);
    }
    FText->EndUpdate();
    FAllowLinesChange = true;
    return FText.get();
}

void TtlSyntaxMemo::SetLines(TStrings* Value) {
    FAllowLinesChange = true;
    FText->Assign(Value);
}

// Runs when the list reports a change and treats it as a new text if the flag allows. The flag is
// turned off first, because adding the empty line below reports a change as well. It stays off
// afterwards; Lines and SetLines turn it on again.
void TtlSyntaxMemo::LinesChange() {
    if (!FAllowLinesChange) return;
    FAllowLinesChange = false;
    if (LineCount() == 0) FText->Add(QString());
    FMoved = true;
    // The snapshots hold the former text, so an undo after this point would bring it back in place
    // of the new one.
    FUndo.clear();
    FOffset = QPoint(0, 0);
    FSelStart = QPoint(0, 0);
    SetPos(1, 1);
    UpdateSyntax();
    UpdateScrollBar();
}

void TtlSyntaxMemo::SetSyntaxType(TSyntaxType Value) {
    FSyntaxType = Value;
    FKeywords = KeywordList(Value);
    UpdateSyntax();
}

void TtlSyntaxMemo::SetShowGutter(bool Value) {
    FShowGutter = Value;
    FGutterWidth = Value ? 20 : 0;
    UpdateWindowSize();
    update();
}

void TtlSyntaxMemo::SetShowFooter(bool Value) {
    FShowFooter = Value;
    FFooterHeight = Value ? 20 : 0;
    UpdateWindowSize();
    update();
}

void TtlSyntaxMemo::SetTextAttr(TtlFontSettings* Value) {
    FTextAttr->Assign(Value);
    UpdateSyntax();
}

void TtlSyntaxMemo::SetCommentAttr(TtlFontSettings* Value) {
    FCommentAttr->Assign(Value);
    UpdateSyntax();
}

void TtlSyntaxMemo::SetKeywordAttr(TtlFontSettings* Value) {
    FKeywordAttr->Assign(Value);
    UpdateSyntax();
}

void TtlSyntaxMemo::SetStringAttr(TtlFontSettings* Value) {
    FStringAttr->Assign(Value);
    UpdateSyntax();
}

void TtlSyntaxMemo::SetBorder(TtlBorderSettings* Value) {
    FBorder->Assign(Value);
    UpdateWindowSize();
    update();
}

// Passes the base font's family and size to the four looks and leaves their styles, so keywords
// keep their bold and comments their italics. The order matters: the window size is counted in
// characters, and the scroll bar's page and visibility depend on the window size.
void TtlSyntaxMemo::FontChanged() {
    const TFont& Base = FFontSettings->Font();
    for (TtlFontSettings* A : {FTextAttr.get(), FCommentAttr.get(), FKeywordAttr.get(), FStringAttr.get()}) {
        TFont F = A->Font();
        F.Family = Base.Family;
        F.Size = Base.Size;
        A->SetFont(F);
    }
    CalcCharSize();
    UpdateWindowSize();
    UpdateScrollBar();
    UpdateSyntax();
}

// ---- Text model ------------------------------------------------------------------------------------

QString TtlSyntaxMemo::LineAt(int I) const {
    return I >= 0 && I < LineCount() ? TrimRight(FText->Strings(I)) : QString();
}

int TtlSyntaxMemo::LineLength(int I) const {
    return I < 0 ? 0 : int(LineAt(I).size());
}

// The column of the first character that is not a space: 3 for two spaces and a word. An empty or
// blank line gives 1, the same as a line without indentation, so callers that need the difference
// test LineAt first.
int TtlSyntaxMemo::GetLineBegin(int I) const {
    const QString S = LineAt(I);
    for (int K = 0; K < S.size(); ++K)
        if (S[K] != u' ') return K + 1;
    return 1;
}

int TtlSyntaxMemo::GetPlainTextPos(QPoint P) const {
    int Result = 0;
    for (int I = 0; I < P.y() - 1 && I < LineCount(); ++I) Result += int(FText->Strings(I).size()) + 1;
    return Result + P.x();
}

// The inverse of GetPlainTextPos. For offset 5 in "ab", break, "cd", Z is 4 and the last break
// before it is at index 2, which gives column 4 - 2 = 2; one break lies before Z, so the line is
// 2. Offsets outside the text are cut to its first or last character.
QPoint TtlSyntaxMemo::GetPosPlainText(const QString& Text, int N) const {
    const int Z = qBound(0, N - 1, qMax(int(Text.size()) - 1, 0));
    // At Z = 0 the search would start from -1, which Qt takes as the last character, and would
    // find a break behind the position.
    const int LastBreak = Z == 0 ? -1 : int(Text.lastIndexOf(u'\n', Z - 1));
    const int Line = int(QStringView(Text).left(Z).count(u'\n')) + 1;
    return QPoint(Z - LastBreak, Line);
}

// Replaces the whole text as an edit of the editor's own: with the flag off, LinesChange leaves
// the caret and the undo history alone. An empty text still gets its one line.
void TtlSyntaxMemo::StoreText(const QString& Whole) {
    FAllowLinesChange = false;
    FText->SetText(Whole);
    if (LineCount() == 0) FText->Add(QString());
}

void TtlSyntaxMemo::StoreLine(int I, const QString& S) {
    FAllowLinesChange = false;
    FText->SetStrings(I, S);
}

// The selection runs from where it was begun to the caret, so its end may lie before its start;
// this returns the two in text order. The key ranks by line and then by column. As columns lie
// between 1 and FMaxLength, the last column of a line still ranks below the first of the next. The
// 64-bit product keeps it from overflowing on large line numbers.
void TtlSyntaxMemo::OrderedSel(QPoint& Start, QPoint& End) const {
    const auto Key = [this](QPoint P) { return qint64(P.y()) * FMaxLength + P.x(); };
    Start = FSelStart;
    End = FSelEnd;
    if (Key(End) < Key(Start)) std::swap(Start, End);
}

void TtlSyntaxMemo::SetSelection(QPoint Anchor, QPoint End) {
    FSelStart = Anchor;
    FSelEnd = End;
    update();
}

void TtlSyntaxMemo::ClearSel() {
    if (!HasSel()) return;
    // A start of (0, 0) stands for no selection. It cannot be mistaken for a real place, since
    // SetPos keeps the caret at 1 or above.
    FSelStart = QPoint(0, 0);
    update();
}

// Extends the selection to the caret after a move. FTempPos has to hold the caret from before the
// move: with Shift+Right from column 3, it gives the start 3 and FPos the end 4, which selects the
// character in column 3. A selection that already exists keeps its start.
void TtlSyntaxMemo::AddSel() {
    if (!HasSel()) FSelStart = FTempPos;
    FSelEnd = FPos;
    update();
}

void TtlSyntaxMemo::DoChange() {
    FModified = true;
    if (OnChange) OnChange(nullptr);
}

// The whole text is rescanned, not just the edited line, because opening or closing a block
// comment can change the class of all lines after it. Edits call this once the list has its final
// content, so that FSynStrings and FText agree line by line.
void TtlSyntaxMemo::UpdateSyntax() {
    FAllowLinesChange = false;
    FUpdatingSyntax = true;
    FSynStrings = tlSyntaxClasses(FText->Text(), FSyntaxType).split(u'\n');
    FSynStrings.append(QStringLiteral(" "));
    FUpdatingSyntax = false;
    update();
}

void TtlSyntaxMemo::UpdateView() {
    UpdateSyntax();
}

// Saves the caret and the full text, so Undo can restore any kind of edit in the same way. It has
// to run before the text is touched. Beyond 32 entries the oldest is dropped.
void TtlSyntaxMemo::AddUndo() {
    if (!FMoved) return;
    FUndo.push_back({FPos, FText->Text()});
    while (int(FUndo.size()) > UndoLimit) FUndo.pop_front();
}

void TtlSyntaxMemo::Undo() {
    if (FReadOnly) return;
    FMoved = true;
    if (FUndo.empty()) return;
    const TUndoEntry E = FUndo.back();
    FUndo.pop_back();
    StoreText(E.Text);
    FSelStart = QPoint(0, 0);
    SetPos(E.Pos.x(), E.Pos.y());
    UpdateScrollBar();
    UpdateSyntax();
    DoChange();
}

void TtlSyntaxMemo::CorrectBookmark(int Line, int Delta) {
    for (int& B : FBookmarks)
        if (B >= 0 && B >= Line) B = qMax(B + Delta, Line - 1);
    // A set's elements cannot be changed in place, so a new one is built; breakpoints that end up
    // on the same line become one.
    std::set<int> Moved;
    for (const int B : FBreakPoints) Moved.insert(B >= Line ? qMax(B + Delta, Line - 1) : B);
    FBreakPoints = std::move(Moved);
}

// Moves the caret and scrolls the view to it. Coordinates are cut to the valid range, so callers
// may pass 0 or a line past the end; the column may lie behind the line's text, up to FMaxLength.
// It also removes a shown message, restarts the blinking and reports the new position. The
// selection is left to the caller.
void TtlSyntaxMemo::SetPos(int X, int Y) {
    if (!FMessage.isEmpty()) {
        FMessage.clear();
        update();
    }
    FPos = QPoint(qBound(1, X, FMaxLength), qBound(1, Y, qMax(LineCount(), 1)));
    if (FWindowSize.x() != 0 && FWindowSize.y() != 0) {
        if (LineCount() <= FOffset.y()) FOffset.setY(qMax(LineCount() - 1, 0));
        if (FOffset.x() + FWindowSize.x() < FPos.x())
            FOffset.setX(FPos.x() - FWindowSize.x());
        else if (FOffset.x() >= FPos.x())
            FOffset.setX(FPos.x() - 1);
        else if (FOffset.y() + FWindowSize.y() < FPos.y())
            FOffset.setY(FPos.y() - FWindowSize.y());
        else if (FOffset.y() >= FPos.y())
            FOffset.setY(FPos.y() - 1);
    }
    RestartCaret();
    UpdateScrollBar();
    update();
    if (OnChangePos) OnChangePos(nullptr);
}

QString TtlSyntaxMemo::GetSelText() const {
    if (!HasSel()) return QString();
    QPoint S, E;
    OrderedSel(S, E);
    // The selection's end is exclusive and the offsets below are inclusive. In "abcd", a selection
    // from 2 to 4 gives offsets 2 and 3, so "bc". An end in column 1 becomes column 0, the offset
    // of the break before that line, which is then copied too.
    E.rx() -= 1;
    // A start past its line's end starts at the line break, which is then part of the text.
    S.setX(qMin(S.x(), int(FText->Strings(S.y() - 1).size()) + 1));
    if (LineLength(E.y() - 1) < E.x()) E.setX(LineLength(E.y() - 1));
    const int P1 = GetPlainTextPos(S), P2 = GetPlainTextPos(E);
    if (P2 < P1) return QString();
    return FText->Text().mid(P1 - 1, P2 - P1 + 1);
}

// Replaces the selection, or inserts at the caret when there is none; typing, pasting, dropping,
// Tab and unindenting all go through here. The edit is made on the text as one string, so it may
// cross any number of lines, and the new caret place is worked out from the offset behind the
// inserted text.
void TtlSyntaxMemo::SetSelText(const QString& Text) {
    if (FReadOnly) return;
    const QString Value = LineFeedsOnly(Text);
    FAllowLinesChange = false;
    AddUndo();
    QPoint S, E;
    if (HasSel()) {
        OrderedSel(S, E);
        E.rx() -= 1;
    } else {
        S = FPos;
        // An end one column before the start makes an empty range: P2 is P1 - 1 and the count is
        // 0.
        E = QPoint(FPos.x() - 1, FPos.y());
    }
    S.setY(qBound(1, S.y(), LineCount()));
    E.setY(qBound(1, E.y(), LineCount()));
    const QString Stored = FText->Strings(S.y() - 1);
    // A caret behind the line's end gets the gap filled with spaces first. Typing x in column 5 of
    // "ab" stores "ab" and two spaces, then puts the x at offset 5. Without it the offset would
    // run into the next line.
    if (Stored.size() < S.x() - 1) StoreLine(S.y() - 1, Stored + Spaces(S.x() - 1 - int(Stored.size())));
    if (LineLength(E.y() - 1) < E.x()) E.setX(LineLength(E.y() - 1));
    QString T = FText->Text();
    const int P1 = GetPlainTextPos(S), P2 = GetPlainTextPos(E);
    const int Count = qMax(P2 - P1 + 1, 0);
    // Breaks are counted before the removal, since the bookmarks move by the breaks put in less
    // those taken out.
    const int Removed = int(QStringView(T).mid(P1 - 1, Count).count(u'\n'));
    T.remove(P1 - 1, Count);
    T.insert(P1 - 1, Value);
    const QPoint NewPos = GetPosPlainText(T, P1 + int(Value.size()));
    StoreText(T);
    CorrectBookmark(S.y(), int(Value.count(u'\n')) - Removed);
    FSelStart = QPoint(0, 0);
    SetPos(NewPos.x(), NewPos.y());
    DoChange();
    UpdateSyntax();
}

void TtlSyntaxMemo::SelectAll() {
    SetPos(0, 0);
    FSelStart = FPos;
    SetPos(LineLength(LineCount() - 1) + 1, LineCount());
    FSelEnd = FPos;
    update();
}

void TtlSyntaxMemo::CopyToClipboard() {
    if (HasSel()) SetClipboard(GetSelText());
}

void TtlSyntaxMemo::CutToClipboard() {
    if (FReadOnly) return;
    if (HasSel()) {
        // The text is copied before the next call removes it, as GetSelText reads the selection
        // from the live text.
        SetClipboard(GetSelText());
        SetSelText(QString());
    }
    update();
}

void TtlSyntaxMemo::PasteFromClipboard() {
    if (FReadOnly) return;
    SetSelText(GetClipboard());
}

void TtlSyntaxMemo::ShowMessage(const QString& Text) {
    FMessage = Text;
    update();
}

// ---- Bookmarks -------------------------------------------------------------------------------------

int TtlSyntaxMemo::IsBookmark(int Line) const {
    for (int N = 0; N < 10; ++N)
        if (FBookmarks[N] == Line) return N;
    return -1;
}

void TtlSyntaxMemo::AddBookmark(int Line, int Number) {
    if (Number < 0 || Number >= 10) return;
    FBookmarks[Number] = Line;
    update();
}

void TtlSyntaxMemo::DeleteBookmark(int Number) {
    if (Number < 0 || Number >= 10) return;
    FBookmarks[Number] = -1;
    update();
}

void TtlSyntaxMemo::GotoBookmark(int Number) {
    if (Number < 0 || Number >= 10 || FBookmarks[Number] < 0) return;
    // SetPos raises the column 0 to 1, and the added 1 turns the stored line index into a caret
    // line. A bookmark behind the text's end leads to the last line.
    SetPos(0, FBookmarks[Number] + 1);
}

void TtlSyntaxMemo::SetActiveLine(int Line) {
    FActiveLine = Line;
    update();
}

void TtlSyntaxMemo::ToggleBreakPoint(int Line) {
    if (Line < 0) return;
    // The erase reports how many entries it removed; 0 means that the line had no breakpoint and
    // gets one now.
    if (FBreakPoints.erase(Line) == 0) FBreakPoints.insert(Line);
    update();
}

// ---- Editing operations ----------------------------------------------------------------------------

void TtlSyntaxMemo::DoLeft() {
    SetPos(qMax(FPos.x() - 1, 1), FPos.y());
}

void TtlSyntaxMemo::DoRight() {
    SetPos(qMin(FPos.x() + 1, FMaxLength), FPos.y());
}

// Goes to the start of the word at or before the caret: from the character left of it back over
// separators and then over the word. In "foo bar" with the caret in column 6, J starts at 4, the
// "b", and stops at 3, which gives column 5. With no word to the left it goes to column 1, and it
// stays on its line.
void TtlSyntaxMemo::DoCtrlL() {
    const QString S = LineAt(FPos.y() - 1);
    int J = qMin(FPos.x(), int(S.size()) + 1) - 2;
    while (J >= 0 && !IsMemoWordChar(S[J])) --J;
    while (J >= 0 && IsMemoWordChar(S[J])) --J;
    SetPos(J + 2, FPos.y());
}

// Goes to the start of the next word: over the rest of the current one, then over the separators.
// From column 1 of "foo bar" it stops at index 4, so column 5. After the last word it stops behind
// the text, and from there on it does nothing.
void TtlSyntaxMemo::DoCtrlR() {
    const QString S = LineAt(FPos.y() - 1);
    int I = FPos.x() - 1;
    if (I >= S.size()) return;
    while (I < S.size() && IsMemoWordChar(S[I])) ++I;
    while (I < S.size() && !IsMemoWordChar(S[I])) ++I;
    SetPos(I + 1, FPos.y());
}

void TtlSyntaxMemo::DoPgUp() {
    const int Step = qMax(FWindowSize.y() - 1, 1);
    QPoint P = FPos;
    if (FOffset.y() > FWindowSize.y()) {
        FOffset.ry() -= Step;
        P.ry() -= Step;
    } else if (FOffset.y() > 0) {
        P.ry() -= FOffset.y();
        FOffset.setY(0);
    } else {
        P.setY(1);
    }
    SetPos(P.x(), P.y());
    update();
}

void TtlSyntaxMemo::DoPgDn() {
    const int Step = qMax(FWindowSize.y() - 1, 1);
    QPoint P = FPos;
    if (LineCount() > FOffset.y() + FWindowSize.y()) {
        FOffset.ry() += Step;
        P.ry() += Step;
    } else {
        // This is one more than the view can start at; SetPos cuts it to the last line, which then
        // stands at the top of the view.
        FOffset.setY(LineCount());
        P.setY(LineCount());
    }
    SetPos(P.x(), P.y());
    update();
}

// Splits the line at the caret and gives the new line the indentation of the old one. With two
// spaces and "abcd", and the caret before the "c", the line keeps two spaces and "ab", the next
// gets "cd", and the final call puts two spaces before it. That call also reports the change and
// rescans the text, so it is made even when there is nothing to insert.
void TtlSyntaxMemo::DoReturn() {
    if (FReadOnly) return;
    FAllowLinesChange = false;
    // The indentation goes in through SetSelText, which would otherwise replace a selection.
    FSelStart = QPoint(0, 0);
    AddUndo();
    const int L = FPos.y() - 1;
    const QString S = FText->Strings(L);
    // GetLineBegin gives 1 for a blank line, so there the caret's own column serves as the
    // indentation.
    const int Indent = LineAt(L).isEmpty() ? FPos.x() : GetLineBegin(L);
    StoreLine(L, S.left(FPos.x() - 1));
    FText->Insert(L + 1, S.mid(FPos.x() - 1));
    CorrectBookmark(FPos.y(), 1);
    SetPos(1, FPos.y() + 1);
    SetSelText(Spaces(Indent - 1));
}

// Removes the selection, the character at the caret or, behind the line's text, the break to the
// next line. On the last line there is no break to remove.
void TtlSyntaxMemo::DoDel() {
    if (FReadOnly) return;
    // The plain deletion does not move the caret, so SetPos, which otherwise clears a message, is
    // not called.
    FMessage.clear();
    if (HasSel()) {
        SetSelText(QString());
        return;
    }
    FAllowLinesChange = false;
    AddUndo();
    const int L = FPos.y() - 1;
    QString S = FText->Strings(L);
    if (FPos.x() <= LineLength(L)) {
        S.remove(FPos.x() - 1, 1);
        StoreLine(L, S);
    } else if (L + 1 < LineCount()) {
        // The joined text has to start at the caret. With "ab", the caret in column 5 and "cd"
        // below, two spaces are added first and the result has the "c" in column 5.
        if (S.size() < FPos.x() - 1) S += Spaces(FPos.x() - 1 - int(S.size()));
        StoreLine(L, S + LineAt(L + 1));
        FText->Delete(L + 1);
        CorrectBookmark(FPos.y(), -1);
    }
    UpdateScrollBar();
    UpdateSyntax();
    DoChange();
}

void TtlSyntaxMemo::DoBackspace() {
    if (FReadOnly) return;
    FMessage.clear();
    if (HasSel()) {
        SetSelText(QString());
        return;
    }
    FAllowLinesChange = false;
    const int L = FPos.y() - 1;
    if (FPos.x() > 1) {
        // With the caret at the line's first character or on a blank line, Backspace goes back one
        // level of indentation. The snapshot is left to SetSelText in UnIndent, which is why
        // AddUndo comes after this test.
        if (FPos.x() == GetLineBegin(L) || LineAt(L).isEmpty()) {
            UnIndent();
            return;
        }
        AddUndo();
        QString S = FText->Strings(L);
        // Behind the stored text there is no character to take away, and the caret just moves
        // left.
        if (FPos.x() - 2 < S.size()) {
            S.remove(FPos.x() - 2, 1);
            StoreLine(L, S);
        }
        SetPos(FPos.x() - 1, FPos.y());
    } else if (L > 0) {
        AddUndo();
        // The removed line's bookmark goes to the line it joins.
        CorrectBookmark(L, -1);
        const QString Prev = LineAt(L - 1);
        StoreLine(L - 1, Prev + FText->Strings(L));
        FText->Delete(L);
        SetPos(int(Prev.size()) + 1, L);
        UpdateScrollBar();
    }
    UpdateSyntax();
    DoChange();
}

// Looks upwards for the nearest line with text that starts left of the caret, and removes the
// columns from there to the caret. With the caret in column 7 and such a line starting in 5,
// columns 5 and 6 go. Without one, a single column goes. It works by selecting these columns and
// replacing them with nothing.
void TtlSyntaxMemo::UnIndent() {
    int Target = FPos.x() - 1;
    for (int L = FPos.y() - 2; L >= 0; --L) {
        if (!LineAt(L).isEmpty() && GetLineBegin(L) < FPos.x()) {
            Target = GetLineBegin(L);
            break;
        }
    }
    // Only the caret line's own indentation goes: no line is removed, so the bookmarks stay.
    FSelStart = QPoint(Target, FPos.y());
    FSelEnd = FPos;
    SetSelText(QString());
}

// Moves the selected lines two columns right or up to two columns left. The selection keeps its
// columns, so the command can be repeated on the same lines.
void TtlSyntaxMemo::ShiftSelected(bool Right) {
    if (FReadOnly || !HasSel()) return;
    FAllowLinesChange = false;
    AddUndo();
    QPoint S, E;
    OrderedSel(S, E);
    int First = S.y() - 1, Last = E.y() - 1;
    // A selection that ends in column 1 holds no character of that line, so the line is not
    // shifted.
    if (E.x() == 1 && Last > First) --Last;
    Last = qMin(Last, LineCount() - 1);
    int Shift = 2;
    if (!Right)
        for (int L = First; L <= Last; ++L)
            if (!LineAt(L).isEmpty()) Shift = qMin(Shift, GetLineBegin(L) - 1);
    FText->BeginUpdate();
    for (int L = First; L <= Last; ++L) {
        if (Right)
            FText->SetStrings(L, Spaces(Shift) + FText->Strings(L));
        else if (!LineAt(L).isEmpty())
            FText->SetStrings(L, FText->Strings(L).mid(Shift));
    }
    FText->EndUpdate();
    UpdateSyntax();
    DoChange();
}

// Deletes the caret's line. The last line is emptied instead, which keeps the list from running
// empty. A bookmark on the deleted line stays at its number and so passes to the line that moves
// up.
void TtlSyntaxMemo::DoDeleteLine() {
    if (FReadOnly) return;
    FAllowLinesChange = false;
    FMoved = true;
    AddUndo();
    FSelStart = QPoint(0, 0);
    if (FPos.y() < LineCount()) {
        FText->Delete(FPos.y() - 1);
        CorrectBookmark(FPos.y(), -1);
        SetPos(FPos.x(), FPos.y());
    } else {
        StoreLine(FPos.y() - 1, QString());
        SetPos(1, FPos.y());
    }
    UpdateScrollBar();
    UpdateSyntax();
    DoChange();
}

// Searches line by line from the end of the selection or from the caret, without regard to case,
// and does not start over from the top. A match has to lie within one line. The match is selected
// with the caret behind it, so repeating the search finds the next one: in "abcabc" the first
// match of "abc" leaves the caret in column 4 and the second search starts there.
bool TtlSyntaxMemo::Find(const QString& Text) {
    if (!Text.isEmpty()) {
        QPoint From = FPos;
        if (HasSel()) {
            QPoint S;
            OrderedSel(S, From);
        }
        for (int L = qMax(From.y() - 1, 0); L < LineCount(); ++L) {
            const int Start = L == From.y() - 1 ? From.x() - 1 : 0;
            const qsizetype P = FText->Strings(L).indexOf(Text, Start, Qt::CaseInsensitive);
            if (P < 0) continue;
            SetPos(int(P) + 1, L + 1);
            SetPos(int(P + Text.size()) + 1, L + 1);
            SetSelection(QPoint(int(P) + 1, L + 1), FPos);
            return true;
        }
    }
    ShowMessage(QStringLiteral("Text \"") + Text + QStringLiteral("\" not found."));
    return false;
}

void TtlSyntaxMemo::ShowSearchDialog() {
    TtlSynMemoSearch Dialog(this);
    if (Dialog.exec() == QDialog::Accepted) Find(Dialog.Edit1->text());
    // The text is kept after Cancel as well, so F3 can look for it later.
    LastSearch = Dialog.Edit1->text();
}

// ---- Keyboard --------------------------------------------------------------------------------------

bool TtlSyntaxMemo::OwnsKey(const QKeyEvent* Event) const {
    const Qt::KeyboardModifiers Mods = Event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const int Key = Event->key();
    switch (Key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Insert: return Mods == (Mods & (Qt::ShiftModifier | Qt::ControlModifier));
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F3: return Mods == Qt::NoModifier || Mods == Qt::ShiftModifier;
    default: break;
    }
    if (Mods == Qt::ControlModifier)
        return Key == Qt::Key_C || Key == Qt::Key_V || Key == Qt::Key_X || Key == Qt::Key_Z ||
               Key == Qt::Key_A || Key == Qt::Key_F || Key == Qt::Key_Y || DigitOf(Event, false) >= 0;
    if (Mods == (Qt::ControlModifier | Qt::ShiftModifier)) return DigitOf(Event, true) >= 0;
    const QString Text = Event->text();
    return (Mods == Qt::NoModifier || Mods == Qt::ShiftModifier) && !Text.isEmpty() &&
           Text[0].unicode() >= 32 && Text[0].unicode() != 127;
}

bool TtlSyntaxMemo::event(QEvent* Event) {
    // The editor's own keys are not taken by the shortcuts of the window around it.
    if (Event->type() == QEvent::ShortcutOverride && OwnsKey(static_cast<QKeyEvent*>(Event))) {
        Event->accept();
        return true;
    }
    // Tab and Shift+Tab move the focus before a key handler sees them: the editor takes them here.
    if (Event->type() == QEvent::KeyPress) {
        auto* K = static_cast<QKeyEvent*>(Event);
        const Qt::KeyboardModifiers Mods = K->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
        if ((K->key() == Qt::Key_Tab && Mods == Qt::NoModifier) ||
            (K->key() == Qt::Key_Backtab && (Mods == Qt::ShiftModifier || Mods == Qt::NoModifier))) {
            vekGuard([&] { DialogKey(Mods, K->key() == Qt::Key_Backtab); });
            K->accept();
            return true;
        }
    }
    return QWidget::event(Event);
}

// With a selection, Tab and Shift+Tab shift its lines; without one, Tab puts in two spaces and
// Shift+Tab leaves the text as it is.
void TtlSyntaxMemo::DialogKey(Qt::KeyboardModifiers, bool Backtab) {
    FAllowLinesChange = false;
    if (!Backtab) {
        if (HasSel())
            ShiftSelected(true);
        else
            SetSelText(QStringLiteral("  "));
    } else if (HasSel()) {
        ShiftSelected(false);
    }
    FMoved = true;
}

void TtlSyntaxMemo::keyPressEvent(QKeyEvent* Event) {
    vekGuard([&] { KeyDown(Event); });
}

// Handles a key in steps: the action of the key itself, then the Ctrl commands and bookmark
// digits, then the selection after a caret move, and last the typing of printable text. A key that
// none of them took is left unaccepted, so Qt offers it to the parent widget.
void TtlSyntaxMemo::KeyDown(QKeyEvent* Event) {
    const Qt::KeyboardModifiers Mods = Event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const bool Shift = Mods.testFlag(Qt::ShiftModifier);
    const bool Ctrl = Mods.testFlag(Qt::ControlModifier);
    const int Key = Event->key();
    FAllowLinesChange = false;
    // Has to be saved before the caret moves, as AddSel starts a new selection from it.
    FTempPos = FPos;
    bool Handled = true;
    switch (Key) {
    case Qt::Key_Left: Ctrl ? DoCtrlL() : DoLeft(); break;
    case Qt::Key_Right: Ctrl ? DoCtrlR() : DoRight(); break;
    case Qt::Key_Up: SetPos(FPos.x(), FPos.y() - 1); break;
    case Qt::Key_Down: SetPos(FPos.x(), FPos.y() + 1); break;
    case Qt::Key_Home: Ctrl ? SetPos(1, 1) : SetPos(1, FPos.y()); break;
    case Qt::Key_End:
        if (Ctrl)
            SetPos(LineLength(LineCount() - 1) + 1, LineCount());
        else
            SetPos(LineLength(FPos.y() - 1) + 1, FPos.y());
        break;
    case Qt::Key_PageUp: DoPgUp(); break;
    case Qt::Key_PageDown: DoPgDn(); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Mods == Qt::NoModifier) DoReturn();
        break;
    case Qt::Key_Delete: Mods == Qt::ShiftModifier ? CutToClipboard() : DoDel(); break;
    case Qt::Key_Backspace: DoBackspace(); break;
    case Qt::Key_Insert:
        if (Ctrl)
            CopyToClipboard();
        else if (Shift)
            PasteFromClipboard();
        break;
    case Qt::Key_F3: Find(LastSearch); break;
    default: Handled = false;
    }
    if (Mods == Qt::ControlModifier) {
        bool Command = true;
        switch (Key) {
        case Qt::Key_C: CopyToClipboard(); break;
        case Qt::Key_V: PasteFromClipboard(); break;
        case Qt::Key_X: CutToClipboard(); break;
        case Qt::Key_Z: Undo(); break;
        case Qt::Key_A: SelectAll(); break;
        case Qt::Key_F: ShowSearchDialog(); break;
        case Qt::Key_Y: DoDeleteLine(); break;
        default:
            if (const int D = DigitOf(Event, false); D >= 0)
                GotoBookmark(D);
            else
                Command = false;
        }
        // The first switch may have taken the key already, as with Ctrl+Left; this switch does not
        // know such keys and must not undo that.
        Handled = Handled || Command;
    } else if (Mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (const int D = DigitOf(Event, true); D >= 0) {
            const int Line = FPos.y() - 1;
            const int N = IsBookmark(Line);
            // A line without a bookmark gets this number, taking it from wherever it stood before.
            // The same number again removes it, and a different one leaves the line's bookmark as
            // it is.
            if (N == -1)
                AddBookmark(Line, D);
            else if (N == D)
                DeleteBookmark(D);
            Handled = true;
        }
    }
    switch (Key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        FMoved = true;
        if (Shift)
            AddSel();
        else
            ClearSel();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Insert:
    case Qt::Key_Delete: FMoved = true; break;
    default: break;
    }
    const QString Text = Event->text();
    // Enter, Backspace and Delete also carry text, but as control codes or 127, and are kept out
    // here; otherwise they would act a second time as typed characters.
    const bool Printable = !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](QChar C) {
        return C.unicode() >= 32 && C.unicode() != 127;
    });
    if (Printable && (Mods == Qt::NoModifier || Mods == Qt::ShiftModifier)) {
        SetSelText(Text);
        FMoved = true;
        Handled = true;
    }
    Event->setAccepted(Handled);
}

void TtlSyntaxMemo::inputMethodEvent(QInputMethodEvent* Event) {
    vekGuard([&] {
        // Text an input method commits types as keys would.
        const QString Text = Event->commitString();
        if (!Text.isEmpty() && !FReadOnly) {
            FAllowLinesChange = false;
            SetSelText(Text);
            FMoved = true;
        }
    });
    Event->accept();
}

QVariant TtlSyntaxMemo::inputMethodQuery(Qt::InputMethodQuery Query) const {
    if (Query == Qt::ImEnabled) return true;
    // Gives the input method the caret's place, so it can show its window beside it.
    if (Query == Qt::ImCursorRectangle) return CaretRect();
    return QWidget::inputMethodQuery(Query);
}

// ---- Mouse -----------------------------------------------------------------------------------------

QPoint TtlSyntaxMemo::PointToPos(QPointF Point) const {
    const float B = FBorder->Width();
    const float X = float(Point.x()) - FGutterWidth - B;
    const int Line =
        FCharHeight > 0 ? int(std::floor((float(Point.y()) - B) / FCharHeight)) + 1 + FOffset.y() : 1;
    if (FCharWidth <= 0) return QPoint(1, Line);
    // Rounds to the nearer edge between two characters: with cells 8 wide, an X of 13 is 1.6 cells
    // and gives column 3.
    if (FIsMonoType) return QPoint(int(std::nearbyint(X / FCharWidth)) + 1 + FOffset.x(), Line);
    // A proportional font: the first prefix of the visible text that reaches the point; right of the
    // line's end the columns continue in cells.
    const QString Visible = LineAt(Line - 1).mid(FOffset.x());
    // Prefix widths grow with the prefix: the smallest one that reaches X is found by halving.
    int Low = 0, High = int(Visible.size()) + 1;
    while (Low < High) {
        const int Mid = (Low + High) / 2;
        if (GetCharWidth(Visible.left(Mid), FOffset.x() + 1) >= X)
            High = Mid;
        else
            Low = Mid + 1;
    }
    if (Low <= Visible.size()) return QPoint(FOffset.x() + Low + 1, Line);
    const float Rest = X - GetCharWidth(Visible, FOffset.x() + 1);
    return QPoint(FOffset.x() + int(Visible.size()) + 1 + int(std::nearbyint(Rest / FCharWidth)), Line);
}

void TtlSyntaxMemo::mousePressEvent(QMouseEvent* Event) {
    vekGuard([&] {
        if (Event->button() == Qt::RightButton) {
            // The right button moves neither the caret nor the selection, so Cut and Copy in the
            // menu still have the selected text to work on.
            if (contextMenuPolicy() == Qt::DefaultContextMenu)
                FPopupMenu->popup(Event->globalPosition().toPoint());
            return;
        }
        FMoved = true;
        if (!hasFocus()) setFocus(Qt::MouseFocusReason);
        FDown = true;
        const QPoint P = PointToPos(Event->position());
        SetPos(P.x(), P.y());
        ClearSel();
    });
}

void TtlSyntaxMemo::mouseMoveEvent(QMouseEvent* Event) {
    vekGuard([&] {
        if (!FDown) return;
        FTempPos = FPos;
        const QPoint P = PointToPos(Event->position());
        // While the mouse stays within the same position there is nothing to extend, and a click
        // with a slight tremble does not start an empty selection.
        if (P == FTempPos) return;
        SetPos(P.x(), P.y());
        AddSel();
    });
}

void TtlSyntaxMemo::mouseReleaseEvent(QMouseEvent*) {
    FDown = false;
}

void TtlSyntaxMemo::mouseDoubleClickEvent(QMouseEvent* Event) {
    // Qt sends this in place of the second press, so no later press is to be swallowed.
    vekGuard([&] {
        if (Event->button() != Qt::LeftButton) return;
        const QPoint P = PointToPos(Event->position());
        SetPos(P.x(), P.y());
        DoCtrlL();
        // DoCtrlL has put the caret at the word's start; the scan below finds its end from there.
        FSelStart = FPos;
        const QString S = LineAt(FPos.y() - 1);
        int I = FPos.x() - 1;
        while (I < S.size() && IsMemoWordChar(S[I])) ++I;
        SetPos(I + 1, FPos.y());
        FSelEnd = FPos;
        // With no word at the caret both ends are equal, and the empty range is turned back into
        // no selection.
        if (FSelEnd == FSelStart) FSelStart = QPoint(0, 0);
        update();
    });
}

void TtlSyntaxMemo::wheelEvent(QWheelEvent* Event) {
    const int Delta = Event->angleDelta().y();
    // Scrolls through the bar, which keeps the value in its range and passes it on to FOffset. The
    // caret stays where it is, even out of view.
    if (Delta != 0) FVScroll->setValue(FVScroll->value() + (Delta > 0 ? 1 : -1) * KWheel);
    Event->accept();
}

void TtlSyntaxMemo::dragEnterEvent(QDragEnterEvent* Event) {
    dragMoveEvent(Event);
}

// A handler decides if there is one; otherwise a drag is accepted when it comes from a tree view
// of this program. A drag from another program has no source object and is refused.
void TtlSyntaxMemo::dragMoveEvent(QDragMoveEvent* Event) {
    bool Accept = false;
    vekGuard([&] {
        Accept = OnDragOver ? OnDragOver(Event) : qobject_cast<TvekTreeView*>(Event->source()) != nullptr;
    });
    if (Accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TtlSyntaxMemo::dropEvent(QDropEvent* Event) {
    vekGuard([&] {
        if (OnDragDrop) {
            OnDragDrop(Event);
            return;
        }
        if (qobject_cast<TvekTreeView*>(Event->source()) == nullptr) return;
        DropText(Event->position(), Event->mimeData()->text());
        Event->acceptProposedAction();
    });
}

void TtlSyntaxMemo::DropText(QPointF Point, const QString& Text) {
    FAllowLinesChange = false;
    const QPoint P = PointToPos(Point);
    // A selection left standing would be replaced by the dropped text, wherever the drop point is.
    FSelStart = QPoint(0, 0);
    SetPos(P.x(), P.y());
    SetSelText(Text);
}

// ---- Layout and painting ---------------------------------------------------------------------------

void TtlSyntaxMemo::CalcCharSize() {
    TBitmapCanvas& C = *FTmpCanvas;
    C.Font = FFontSettings->Font();
    C.Font.Style = TFontStyles();
    QRectF R(0, 0, 1000, 1000);
    C.MeasureText(R, QStringLiteral("WWWWWW"), false, {}, TTextAlign::Leading, TTextAlign::Leading);
    FCharHeight = float(R.height()) + 2;
    FCharWidth = float(R.width()) / 6;
    // Only this font family takes the quick path of counting cells. Any other, even one with equal
    // widths, is measured.
    FIsMonoType = C.Font.Family.toUpper().contains(u"COURIER NEW");
}

// Counts the whole columns and lines that fit. A width of 200 less a gutter of 20 and a border of
// 1 on each side leaves 178, which holds 22 cells of 8. A widget smaller than its margins gives 0,
// and SetPos then does not scroll.
void TtlSyntaxMemo::UpdateWindowSize() {
    if (FCharWidth == 0) return;
    const int B = FBorder->Width();
    FWindowSize = QPoint(qMax(int((width() - FGutterWidth - 2 * B) / FCharWidth), 0),
                         qMax(int((height() - FFooterHeight - 2 * B) / FCharHeight), 0));
}

void TtlSyntaxMemo::UpdateScrollBar() {
    if (!FVScroll) return;
    FUpdating = true;
    // The range goes to the last line's index, so the last line can be scrolled up to the top of
    // the view.
    FVScroll->setRange(0, qMax(LineCount() - 1, 0));
    FVScroll->setSingleStep(1);
    FVScroll->setPageStep(qMax(FWindowSize.y(), 1));
    FVScroll->setValue(FOffset.y());
    FVScroll->setVisible(FWindowSize.y() < LineCount());
    FUpdating = false;
}

void TtlSyntaxMemo::resizeEvent(QResizeEvent*) {
    vekGuard([&] {
        UpdateWindowSize();
        const int B = FBorder->Width();
        FVScroll->setGeometry(width() - 16 - B, B, 16, qMax(height() - FFooterHeight - B, 0));
        UpdateScrollBar();
    });
}

QRectF TtlSyntaxMemo::ClientRect() const {
    const int B = FBorder->Width();
    QRectF R(QPointF(B, B), QPointF(width() - B, height() - B));
    if (FVScroll->isVisible()) R.setRight(R.right() - FVScroll->width());
    return R;
}

// Safe lookup is needed because FSynStrings can be shorter than a queried place, such as a caret
// behind the line's end. Such places and control characters count as plain text.
int TtlSyntaxMemo::GetCharClass(int X, int Y) const {
    if (Y < 1 || Y > FSynStrings.size()) return tlClassText;
    const QString& S = FSynStrings[Y - 1];
    if (X < 1 || X > S.size()) return tlClassText;
    const int C = S[X - 1].unicode();
    return C == tlClassComment || C == tlClassKeyword || C == tlClassString ? C : tlClassText;
}

int TtlSyntaxMemo::GetCharAttr(int X, int Y) const {
    int Attr = GetCharClass(X, Y);
    if (HasSel()) {
        QPoint S, E;
        OrderedSel(S, E);
        const qint64 K = qint64(Y) * FMaxLength + X;
        // The end is exclusive, as in GetSelText, so the character at the caret behind a selection
        // is not marked.
        if (K >= qint64(S.y()) * FMaxLength + S.x() && K < qint64(E.y()) * FMaxLength + E.x())
            Attr |= AttrSelected;
    }
    return Attr;
}

void TtlSyntaxMemo::SetAttr(TCanvas& Canvas, int Attr, TAlphaColor& Back, TAlphaColor& Fore) const {
    const TtlFontSettings* Look = FTextAttr.get();
    switch (Attr & ~AttrSelected) {
    case tlClassComment: Look = FCommentAttr.get(); break;
    case tlClassKeyword: Look = FKeywordAttr.get(); break;
    case tlClassString: Look = FStringAttr.get(); break;
    default: break;
    }
    Canvas.Font = Look->Font();
    Back = Fill.Color;
    Fore = Look->Fill().Color;
    if (Attr & AttrSelected) {
        Back = BlockColor;
        Fore = BlockFontColor;
    }
    // A background of 0 tells MyTextOut to paint none. The stripe of an active line or a
    // breakpoint then shows through behind the text.
    if (Back == Fill.Color) Back = 0;
}

// Measures with a letter added and takes its width off again, so that blanks at the end of a run
// count even where a measurement leaves them out. Without them the next run would start too far
// left.
float TtlSyntaxMemo::MeasureRun(TCanvas& Canvas, const QString& S) const {
    if (S.isEmpty()) return 0;
    return Canvas.TextWidth(S + u'W') - Canvas.TextWidth(QStringLiteral("W"));
}

// Draws one run of equal look and returns where the next one starts. In the fixed-width font that
// end is counted in cells, so that rounding in the measurement cannot shift the text away from the
// caret, which CaretRect places by cells too.
float TtlSyntaxMemo::MyTextOut(TCanvas& Canvas, const QString& S, float X, float Y, int Attr) {
    TAlphaColor Back = 0, Fore = 0;
    SetAttr(Canvas, Attr, Back, Fore);
    const QRectF R = ClientRect();
    float End = qMin(X + MeasureRun(Canvas, S), float(R.right() - R.left()));
    if (FIsMonoType) End = X + float(S.size()) * FCharWidth;
    if (Back != 0) {
        Canvas.Fill.Color = Back;
        Canvas.FillRect(QRectF(QPointF(X + 1, Y), QPointF(End + 1, Y + FCharHeight + 1)), 0, 0, AllCorners,
                        1);
    }
    Canvas.Fill.Color = Fore;
    // A proportional font's run is drawn whole as well: set out in cells of a "W" its letters would run
    // past the measured end, into the next run, and away from where the caret and clicks place them.
    Canvas.FillText(QRectF(QPointF(X, Y), QPointF(End + 1, Y + 10000)), S, false, 1, {}, TTextAlign::Leading,
                    TTextAlign::Leading);
    return End;
}

// Measures text run by run, each in the font of its class, because bold and italic letters differ
// in width from plain ones: "if x" is the bold "if" plus the plain rest. The result matches the
// run ends of MyTextOut, which keeps the caret between the drawn letters. The loop goes one step
// past the last character to close the last run.
float TtlSyntaxMemo::GetCharWidth(const QString& S, int FirstColumn) const {
    if (FIsMonoType) return float(S.size()) * FCharWidth;
    TBitmapCanvas& C = *FTmpCanvas;
    float W = 0;
    int Start = 0;
    const auto AttrAt = [&](int K) { return GetCharClass(FirstColumn + K, FPos.y()); };
    for (int K = 1; K <= S.size(); ++K) {
        if (K < S.size() && AttrAt(K) == AttrAt(Start)) continue;
        TAlphaColor Back = 0, Fore = 0;
        SetAttr(C, AttrAt(Start), Back, Fore);
        W += MeasureRun(C, S.mid(Start, K - Start));
        Start = K;
    }
    return W;
}

QRectF TtlSyntaxMemo::CaretRect() const {
    const QString Line = LineAt(FPos.y() - 1);
    const int From = FOffset.x();
    const int Visible = qMax(qMin(FPos.x() - 1, int(Line.size())) - From, 0);
    float W = GetCharWidth(Line.mid(From, Visible), From + 1);
    // Behind the text the caret moves in whole cells. With cells 8 wide, three characters and the
    // caret in column 6, the text gives 24 and the two missing columns 16, so 40. If the view
    // starts behind the line's end, the cells are counted from the view's edge.
    if (FPos.x() - 1 > Line.size())
        W = std::nearbyint(W + float(FPos.x() - 1 - qMax(int(Line.size()), From)) * FCharWidth);
    const int B = FBorder->Width();
    return QRectF(FGutterWidth + W + B + 1, (FPos.y() - 1 - FOffset.y()) * FCharHeight + 1, 2, FCharHeight);
}

// Shows the caret at once and starts the blink interval anew, so it stays visible while it is
// being moved. Without focus the timer is not started.
void TtlSyntaxMemo::RestartCaret() {
    FCaretOn = true;
    if (hasFocus()) FCaretTimer.start(500, this);
}

void TtlSyntaxMemo::timerEvent(QTimerEvent* Event) {
    if (Event->timerId() != FCaretTimer.timerId()) return QWidget::timerEvent(Event);
    FCaretOn = !FCaretOn;
    // Repaints just the caret's surroundings; a full repaint twice a second would lay out all
    // visible text for nothing. The extra pixel on each side covers rounding.
    update(CaretRect().toAlignedRect().adjusted(-1, -1, 1, 1));
}

void TtlSyntaxMemo::focusInEvent(QFocusEvent* Event) {
    QWidget::focusInEvent(Event);
    RestartCaret();
    update();
}

void TtlSyntaxMemo::focusOutEvent(QFocusEvent* Event) {
    QWidget::focusOutEvent(Event);
    FCaretTimer.stop();
    update();
}

void TtlSyntaxMemo::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    vekGuard([&] {
        TCanvas Canvas(&Painter);
        if (!Canvas.BeginScene()) return;
        Paint(Canvas);
        Canvas.EndScene();
    });
}

// Paints from back to front: the border colour over the whole widget, then the text area, gutter
// and footer, the line stripes and text, the gutter marks, the caret and last the message or the
// position. What the later fills leave uncovered is seen as the border.
void TtlSyntaxMemo::Paint(TCanvas& Canvas) {
    const QRectF R = ClientRect();
    const float G = float(FGutterWidth), F = float(FFooterHeight), B = float(FBorder->Width());
    const float W = float(width()), H = float(height());
    Canvas.Fill = FBorder->Fill();
    Canvas.FillRect(QRectF(0, 0, W, H), 0, 0, AllCorners, 1);
    Canvas.Fill = Fill;
    Canvas.FillRect(R, 0, 0, AllCorners, 1);
    Canvas.Fill = GutterFill;
    Canvas.FillRect(QRectF(QPointF(R.left(), R.top()), QPointF(G - R.left(), H - F - R.top())), 0, 0,
                    AllCorners, 1);
    Canvas.FillRect(QRectF(QPointF(R.left(), H - F - R.top()), QPointF(W - R.left(), H - R.top())), 1, 1,
                    AllCorners, 1);
    if (B > 0) {
        Canvas.Stroke.Color = FBorder->Fill().Color;
        Canvas.Stroke.Kind = bkSolid;
        Canvas.Stroke.Cap = scRound;
        Canvas.Stroke.Thickness = B;
        Canvas.DrawLine(QPointF(G - B, R.top() + 1), QPointF(G - B, R.bottom() - F), 1);
        if (F > 0) Canvas.DrawLine(QPointF(G - B, R.bottom() - F), QPointF(R.right() - 1, R.bottom() - F), 1);
    }
    if (!FUpdatingSyntax) {
        const int SaveAt = Canvas.SaveState();
        // The clip keeps wide text out of the gutter and footer. It is lifted before the bookmarks
        // and other marks are drawn, since those lie in the gutter.
        Canvas.IntersectClipRect(QRectF(QPointF(G, R.top()), QPointF(R.right(), R.bottom() - F)));
        for (int I = FOffset.y(); I < FOffset.y() + FWindowSize.y() && I < LineCount(); ++I) {
            const QString S = FText->Strings(I);
            const float Y = float(I - FOffset.y()) * FCharHeight + float(R.top());
            // The line a run stands at stands out from the breakpoints around it.
            if (I == FActiveLine || IsBreakPoint(I)) {
                Canvas.Fill.Color = TAlphaColor(I == FActiveLine ? 0xFFC8D8FFu : 0xFFFFD0D0u);
                Canvas.FillRect(QRectF(QPointF(G, Y), QPointF(R.right(), Y + FCharHeight)), 0, 0, AllCorners,
                                1);
            }
            float X = G + B;
            const int First = FOffset.x() + 1;
            const int Last = qMin(FOffset.x() + FWindowSize.x(), int(S.size()));
            if (First <= S.size()) {
                int Start = First;
                int Attr = GetCharAttr(First, I + 1);
                for (int C = First + 1; C <= Last; ++C) {
                    const int A = GetCharAttr(C, I + 1);
                    // Characters of the same look are gathered and drawn together. In Pascal, "if
                    // x" is drawn at the third character as "if" in the keyword look, and the rest
                    // after the loop as one plain run.
                    if (A == Attr) continue;
                    X = MyTextOut(Canvas, S.mid(Start - 1, C - Start), X, Y, Attr);
                    Start = C;
                    Attr = A;
                }
                // The last run reaches one column past the window: what lies further is never seen, and
                // a very long line would be laid out whole at every paint.
                MyTextOut(Canvas, S.mid(Start - 1, qMax(Last - Start + 2, 1)), X, Y, Attr);
            }
        }
        Canvas.RestoreState(SaveAt);
        for (int I = FOffset.y(); I < FOffset.y() + FWindowSize.y() && I < LineCount(); ++I) {
            const float Y = float(I - FOffset.y()) * FCharHeight + float(R.top());
            BookmarkDraw(Canvas, I, Y);
            ActiveLineDraw(Canvas, I, Y);
        }
    }
    if (hasFocus() && FCaretOn) {
        Canvas.Fill.Color = TAlphaColor(0xFF000000u);
        Canvas.FillRect(CaretRect(), 0, 0, AllCorners, 1);
    }
    // A message takes the place of the position display until the next SetPos clears it.
    if (!FMessage.isEmpty()) {
        Canvas.Font = TFont{QStringLiteral("Tahoma"), 8, TFontStyles{fsBold}};
        const float Bar = Canvas.TextHeight(QStringLiteral("|"));
        Canvas.Fill.Color = TAlphaColor(0xFF800000u);
        Canvas.FillRect(QRectF(QPointF(R.left(), R.bottom() - Bar - 6), QPointF(R.right(), R.bottom())), 0, 0,
                        AllCorners, 1);
        Canvas.Fill.Color = TAlphaColor(0xFFFFFFFFu);
        const float Right = float(FMessage.size()) * Canvas.TextWidth(QStringLiteral("W")) + 6;
        Canvas.FillText(QRectF(QPointF(R.left() + 6, R.bottom() - Bar - 5), QPointF(Right, R.bottom())),
                        FMessage, false, 1, {}, TTextAlign::Leading, TTextAlign::Center);
    } else {
        ShowPos(Canvas);
    }
}

void TtlSyntaxMemo::ShowPos(TCanvas& Canvas) {
    if (FFooterHeight <= 0) return;
    const QRectF R = ClientRect();
    Canvas.Font = TFont{QStringLiteral("Tahoma"), 11, TFontStyles()};
    Canvas.Fill.Color = TAlphaColor(0xFF000000u);
    const float H = Canvas.TextHeight(QStringLiteral("|"));
    const float G = float(FGutterWidth);
    const QString Text = QStringLiteral("%1 : %2    ").arg(FPos.y()).arg(FPos.x());
    Canvas.FillText(QRectF(QPointF(G + R.left() + 2, R.bottom() - H - 8),
                           QPointF(G + 4 + 10 * FCharWidth, height() - H - 4 + FCharHeight)),
                    Text, false, 1, {}, TTextAlign::Leading, TTextAlign::Center);
}

void TtlSyntaxMemo::BookmarkDraw(TCanvas& Canvas, int I, float Y) {
    if (!FShowGutter) return;
    const int N = IsBookmark(I);
    if (N < 0) return;
    const float B = float(FBorder->Width());
    Canvas.Fill.Color = TAlphaColor(0xFF000000u);
    // The dark square lies one pixel right of and below the green one drawn over it, which leaves
    // a thin shadow.
    Canvas.FillRect(QRectF(QPointF(B + 3, Y + 1), QPointF(B + 13, Y + 12)), 0, 0, AllCorners, 1);
    Canvas.Fill.Color = TAlphaColor(0xFF008000u);
    Canvas.FillRect(QRectF(QPointF(B + 2, Y + 2), QPointF(B + 12, Y + 13)), 0, 0, AllCorners, 1);
    Canvas.Font = TFont{QStringLiteral("Tahoma"), 7, TFontStyles{fsBold}};
    Canvas.Fill.Color = TAlphaColor(0xFFFFFFFFu);
    const float W7 = Canvas.TextWidth(QStringLiteral("7")), H7 = Canvas.TextHeight(QStringLiteral("7"));
    Canvas.FillText(QRectF(QPointF(B + 4, Y + 2), QPointF(W7 + 4 + B, Y + 2 + H7)), QString::number(N), false,
                    1, {}, TTextAlign::Leading, TTextAlign::Center);
}

// The active line's mark is smaller than the breakpoint's and is drawn over it, so a line that is
// both shows a bright dot inside a dark ring.
void TtlSyntaxMemo::ActiveLineDraw(TCanvas& Canvas, int I, float Y) {
    if (FShowGutter && IsBreakPoint(I)) {
        Canvas.Fill.Color = TAlphaColor(0xFF800000u);
        Canvas.FillEllipse(QRectF(QPointF(2, Y + 2), QPointF(13, Y + 17)), 1);
    }
    if (!FShowGutter || I != FActiveLine) return;
    Canvas.Fill.Color = TAlphaColor(0xFFFF0000u);
    Canvas.FillEllipse(QRectF(QPointF(4, Y + 4), QPointF(11, Y + 15)), 1);
}

// ---- Search dialog ---------------------------------------------------------------------------------

TtlSynMemoSearch::TtlSynMemoSearch(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Search for text"));
    setWindowFlags(windowFlags() | Qt::Tool);
    Label1 = new QLabel(QStringLiteral("Search :"), this);
    Edit1 = new QLineEdit(this);
    Edit1->setMinimumWidth(193);
    Label1->setBuddy(Edit1);
    Search = new QPushButton(QStringLiteral("Search"), this);
    Search->setDefault(true);
    Button1 = new QPushButton(QStringLiteral("Cancel"), this);
    // Laid out by the texts' widths: the label never runs into the box in a wide font.
    auto* Line = new QHBoxLayout;
    Line->addWidget(Label1);
    Line->addWidget(Edit1, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(Search);
    Buttons->addWidget(Button1);
    auto* Main = new QVBoxLayout(this);
    Main->addLayout(Line);
    Main->addLayout(Buttons);
    Main->addStretch(1);
    // The window keeps its 249 by 129 even with a small font, and grows only for a wide one.
    const QSize Need = Main->sizeHint();
    setFixedSize(qMax(Need.width(), 249), qMax(Need.height(), 129));
    connect(Search, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->setFocus();
}

void TtlSynMemoSearch::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // On the screen's centre, not over the editor, which may be docked at any edge.
    if (!Event->spontaneous()) vekCenterOnScreen(this);
}

} // namespace vekora
