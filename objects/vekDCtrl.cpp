/*
 * Implements the controls a report's dialog form is built from, each one a thin wrapper round a Qt
 * widget. A constructor creates the widget, hands it to the base class through InitControl and
 * sets a starting size, and the getters and setters here mostly keep their state in the widget
 * itself. DeclareProperties names what templates and scripts can reach, while Qt's change signals
 * pass through DoOnChange, which holds the script's event back during loading. List-like widgets
 * are shown to the rest of the program as string lists, through a set of accessor functions that
 * are called only after an index check. Buttons with a modal result close the form that holds
 * them.
 */
#include "objects/vekDCtrl.h"

#include "core/objects/vekViews.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QTextDocument>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <cmath>

namespace vekora {

namespace {

// Dates of the report are days since 30 December 1899.
const QDate DayZero(1899, 12, 30);

// Keeps the whole days and drops the time of day. Floor rounds towards earlier days, so 1.75 gives
// 31 December 1899 and -0.25 gives 29 December 1899; a plain cast would turn the second into day
// zero. NaN and infinity have no integer value, so they are caught before the cast and become day
// zero.
QDate ToQDate(TDateTime Value) {
    if (!std::isfinite(double(Value))) return DayZero;
    return DayZero.addDays(qint64(std::floor(double(Value))));
}

// The reverse of ToQDate, always a whole number: 1 January 1900 gives 2, and a date before day
// zero gives a negative count.
TDateTime FromQDate(const QDate& Value) {
    return TDateTime(double(DayZero.daysTo(Value)));
}

// Closes the form that shows a button with a modal result.
void CloseWithResult(QWidget* Button, int Result) {
    // A result of mrNone marks an ordinary button, whose click leaves the form open. The callers
    // pass the result when the click arrives, so a value that a script's click handler has just
    // assigned is the one that counts.
    if (Result == mrNone || Button == nullptr) return;
    // window() climbs to the top-level widget. If that is not a TvekForm the cast gives null and
    // the click closes nothing.
    if (auto* Form = qobject_cast<TvekForm*>(Button->window())) Form->SetModalResult(Result);
}

// A tool button that shows its caption beside its glyph.
class TvekBitBtnWidget : public TvekToolButton {
public:
    TvekBitBtnWidget() {
        // A tool button normally takes focus by Tab alone; StrongFocus adds focus by click, as a
        // push button has.
        setFocusPolicy(Qt::StrongFocus);
        setAutoRaise(false);
    }

protected:
    void paintEvent(QPaintEvent* Event) override {
        // The base class paints first, so that the caption and the outline lie on top of its
        // drawing.
        TvekToolButton::paintEvent(Event);
        // Without a caption the base class's painting stands alone: this return skips the outline
        // below as well as the text.
        if (text().isEmpty()) return;
        QPainter Painter(this);
        Painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        QRect Area = rect();
        // Moves the left edge of the text to 2 pixels past the right edge of a glyph centred in
        // the button. With a width of 75 and a glyph of 16, (75 + 16) / 2 is 45 in whole numbers,
        // so the text starts at 47. Without a glyph the whole button is the text area.
        if (!Bitmap().isNull()) Area.setLeft(Area.left() + (width() + Bitmap().width()) / 2 + 2);
        // The conditional binds more loosely than the bitwise or, so the choice is between centred
        // text and text that is both left-aligned and vertically centred.
        Painter.drawText(Area, Bitmap().isNull() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter,
                         text());
        Painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws the right and bottom edges one pixel outside the rectangle given,
        // so the rectangle is shrunk to keep them inside the widget.
        Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The string list over a widget's lines, read and written whole.
TvekWidgetStrings::TAccess LinesAccess(std::function<QStringList()> Read,
                                       std::function<void(const QStringList&)> Write) {
    // For widgets that offer their text only as a whole. Each change reads all the lines, edits
    // the copy and writes everything back, so one edit costs as much as replacing the full text
    // and raises the widget's change signal in the same way. The accessors hold Read and Write by
    // value, since they outlive this call. They check no index themselves; TvekWidgetStrings does
    // that before it calls them.
    TvekWidgetStrings::TAccess A;
    A.Count = [Read] { return int(Read().size()); };
    A.Get = [Read](int I) { return Read().at(I); };
    A.Put = [Read, Write](int I, const QString& S) {
        QStringList L = Read();
        L[I] = S;
        Write(L);
    };
    A.Insert = [Read, Write](int I, const QString& S) {
        QStringList L = Read();
        L.insert(I, S);
        Write(L);
    };
    A.Delete = [Read, Write](int I) {
        QStringList L = Read();
        L.removeAt(I);
        Write(L);
    };
    A.Clear = [Write] { Write({}); };
    return A;
}

} // namespace

// ---------------------------------------------------------------- TvekWidgetStrings

void TvekWidgetStrings::Check(int Index, int Extra) const {
    // Extra widens the upper limit for insertion, where the position just past the end is valid.
    // With three lines, Get, Put and Delete accept 0 to 2, while Insert accepts 0 to 3 and appends
    // at 3. On an empty list only Insert at 0 passes.
    if (Index < 0 || Index >= GetCount() + Extra)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

QString TvekWidgetStrings::Get(int Index) const {
    // The check must come first: the accessors index straight into the widget's data, and a list
    // widget, for one, returns a null item for a row it does not have.
    Check(Index, 0);
    return FAccess.Get(Index);
}

int TvekWidgetStrings::GetCount() const {
    // A list with no Count accessor reads as empty, which makes Check reject every index given to
    // Get, Put or Delete before their accessors are called.
    return FAccess.Count ? FAccess.Count() : 0;
}

void TvekWidgetStrings::Put(int Index, const QString& S) {
    Check(Index, 0);
    FAccess.Put(Index, S);
}

void TvekWidgetStrings::Insert(int Index, const QString& S) {
    Check(Index, 1);
    FAccess.Insert(Index, S);
}

void TvekWidgetStrings::Delete(int Index) {
    Check(Index, 0);
    FAccess.Delete(Index);
}

void TvekWidgetStrings::Clear() {
    if (FAccess.Clear) FAccess.Clear();
}

// ---------------------------------------------------------------- TvekChangeControl

void TvekChangeControl::DoOnChange() {
    // Reading a template assigns properties, which changes the widget and raises its signals just
    // as a user's edit does. The event is therefore dropped while the control is loading.
    if (FOnChange.isEmpty() || IsLoading()) return;
    // The report can still be loading after this control has finished, so it is asked separately.
    // A control that belongs to no report runs no event either.
    if (const TvekComponent* R = Report(); R == nullptr || R->IsLoading()) return;
    RunEvent(FOnChange);
}

// ---------------------------------------------------------------- label

TvekLabelControl::TvekLabelControl(TComponent* AOwner) : TvekDialogControl(AOwner), FLabel(new QLabel()) {
    InitControl(FLabel);
    // Sets the vertical centring too, which SetAlignment adds to every horizontal choice.
    SetAlignment(TvekLabelAlign::taLeading);
}

void TvekLabelControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekLabelControl;
    P.Prop(QStringLiteral("Alignment"), &C::Alignment, &C::SetAlignment).Default(TvekLabelAlign::taLeading);
    P.Prop(QStringLiteral("AutoSize"), &C::AutoSize, &C::SetAutoSize).Default(true);
    P.Prop(QStringLiteral("Caption"), &C::LabelCaption, &C::SetLabelCaption);
    P.Prop(QStringLiteral("WordWrap"), &C::WordWrap, &C::SetWordWrap).Default(false);
    // Mouse events only: a label takes no keyboard focus, so no focus or key events are published.
    PublishEvents(P, {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekLabelControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obLabel"));
}

TvekLabelAlign TvekLabelControl::Alignment() const {
    // The mask removes the vertical part that SetAlignment put in. Whatever is neither centred nor
    // right-aligned is reported as leading, so a value always comes back.
    const Qt::Alignment A = FLabel->alignment() & Qt::AlignHorizontal_Mask;
    if (A & Qt::AlignHCenter) return TvekLabelAlign::taCenter;
    if (A & (Qt::AlignRight | Qt::AlignTrailing)) return TvekLabelAlign::taTrailing;
    return TvekLabelAlign::taLeading;
}

void TvekLabelControl::SetAlignment(TvekLabelAlign Value) {
    const Qt::Alignment H = Value == TvekLabelAlign::taCenter     ? Qt::AlignHCenter
                            : Value == TvekLabelAlign::taTrailing ? Qt::AlignTrailing
                                                                  : Qt::AlignLeading;
    FLabel->setAlignment(H | Qt::AlignVCenter);
}

void TvekLabelControl::SetAutoSize(bool Value) {
    // Switching this on fits the label at once, while switching it off leaves the last fitted size
    // in place.
    FAutoSize = Value;
    AutoFit();
}

// A template's stored size stands while it is read.
void TvekLabelControl::AutoFit() {
    // The setters go through this test, so they never reach the fixed-size branch of FitLabel.
    // That branch is reached from Draw and BeforeStartReport.
    if (FAutoSize && !IsLoading()) FitLabel();
}

void TvekLabelControl::SetLabelCaption(const QString& Value) {
    // The caption has to reach the widget before the fit, because the size hint is measured from
    // the text. The word wrap and font changes below follow the same order.
    SetCaption(Value);
    AutoFit();
}

bool TvekLabelControl::WordWrap() const {
    return FLabel->wordWrap();
}

void TvekLabelControl::SetWordWrap(bool Value) {
    FLabel->setWordWrap(Value);
    AutoFit();
}

void TvekLabelControl::FontChanged(TObject* Sender) {
    TvekDialogControl::FontChanged(Sender);
    AutoFit();
}

void TvekLabelControl::FitLabel() {
    // The size flows in opposite directions. With auto-size the widget's hint sets the control's
    // size; without it the control's size, rounded to whole pixels, is imposed on the widget.
    if (FAutoSize) {
        const QSize Needed = FLabel->sizeHint();
        SetWidth(Needed.width());
        SetHeight(Needed.height());
    } else {
        FLabel->resize(vekViewRound(Width()), vekViewRound(Height()));
    }
}

void TvekLabelControl::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                            long double OffsetY) {
    // Unlike AutoFit, this fits even while loading, so the control's size is settled before the
    // base class draws with it.
    FitLabel();
    TvekDialogControl::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
}

void TvekLabelControl::BeforeStartReport() {
    // Gives a fixed-size label's widget the control's size before the report starts. An auto-sized
    // label is left alone here, as its setters have already fitted it outside loading.
    if (!FAutoSize) FitLabel();
}

// ---------------------------------------------------------------- edit

TvekCustomEditControl::TvekCustomEditControl(TComponent* AOwner, QLineEdit* AEdit)
    : TvekChangeControl(AOwner), FCustomEdit(AEdit) {
    // The widget is also the context object, so the connection ends with the widget. The signal
    // comes from assignments by program code as well as from typing.
    QObject::connect(AEdit, &QLineEdit::textChanged, AEdit, [this] { DoOnChange(); });
    InitControl(AEdit);
}

int TvekCustomEditControl::MaxLength() const {
    // Qt's own "no limit" is its largest length; templates say 0.
    const int Max = FCustomEdit->maxLength();
    // With SetMaxLength this forms a round trip: 0 is stored as 32767 and read back as 0. A limit
    // of 40 comes back as 40, while one of 32767 or more also reads as 0.
    return Max >= 32767 ? 0 : Max;
}

void TvekCustomEditControl::SetMaxLength(int Value) {
    // Negative values count as no limit too. Qt cuts text that is already longer than the new
    // limit.
    FCustomEdit->setMaxLength(Value <= 0 ? 32767 : Value);
}

void TvekCustomEditControl::SetPasswordChar(QChar Value) {
    // The character works as a switch for the widget: any non-null value turns masking on, and Qt
    // then shows the mask character of the current style. The value itself is kept only so that
    // the property can return it.
    FPasswordChar = Value;
    FCustomEdit->setEchoMode(Value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

bool TvekCustomEditControl::ReadOnly() const {
    return FCustomEdit->isReadOnly();
}

void TvekCustomEditControl::SetReadOnly(bool Value) {
    FCustomEdit->setReadOnly(Value);
}

QString TvekCustomEditControl::Text() const {
    return FCustomEdit->text();
}

void TvekCustomEditControl::SetText(const QString& Value) {
    // Qt raises textChanged if the text differs, so a script that assigns Text outside loading
    // also triggers OnChange.
    FCustomEdit->setText(Value);
}

// The base class takes the new widget first, so FCustomEdit is already set when FEdit is copied
// from it. Both point to the same line edit.
TvekEditControl::TvekEditControl(TComponent* AOwner)
    : TvekCustomEditControl(AOwner, new QLineEdit()), FEdit(FCustomEdit) {
    SetWidth(121);
    SetHeight(21);
}

void TvekEditControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekEditControl;
    P.Prop(QStringLiteral("MaxLength"), &C::MaxLength, &C::SetMaxLength);
    P.Prop(QStringLiteral("PasswordChar"), &C::PasswordChar, &C::SetPasswordChar).Default(0);
    P.Prop(QStringLiteral("ReadOnly"), &C::ReadOnly, &C::SetReadOnly).Default(false);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    P.Prop(QStringLiteral("Text"), &C::Text, &C::SetText);
    P.Event(QStringLiteral("OnChange"), &C::FOnChange, &C::FOnChange);
    PublishEvents(P, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                      "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekEditControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obEdit"));
}

// ---------------------------------------------------------------- memo

TvekMemoControl::TvekMemoControl(TComponent* AOwner)
    : TvekChangeControl(AOwner), FMemo(new TvekPlainTextEdit()) {
    QPlainTextEdit* M = FMemo;
    // The accessors capture the widget pointer, not the control, and the list keeps no text of its
    // own. Reading Lines therefore always shows what the editor holds at that moment.
    FLines = std::make_unique<TvekWidgetStrings>(LinesAccess(
        [M] {
            const QString Text = M->toPlainText();
            // Splitting an empty string would give one empty line, so an empty memo is reported as
            // having no lines. A trailing line break does count: "a" followed by a break gives two
            // lines.
            return Text.isEmpty() ? QStringList() : Text.split(u'\n');
        },
        [M](const QStringList& L) { M->setPlainText(L.join(u'\n')); }));
    QObject::connect(M, &QPlainTextEdit::textChanged, M, [this] {
        // Trimming comes before the event, so that a script's handler sees text already within the
        // limit.
        KeepMaxLength();
        DoOnChange();
    });
    InitControl(M);
    // Qt shows scroll bars as needed unless told otherwise; this brings the widget in line with
    // the default declared for the property.
    SetShowScrollBars(false);
    SetWordWrap(true);
    SetWidth(185);
    SetHeight(89);
}

void TvekMemoControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekMemoControl;
    P.Prop(QStringLiteral("Lines"), &C::Lines, &C::SetLines);
    P.Prop(QStringLiteral("MaxLength"), &C::MaxLength, &C::SetMaxLength);
    P.Prop(QStringLiteral("ReadOnly"), &C::ReadOnly, &C::SetReadOnly).Default(false);
    P.Prop(QStringLiteral("ShowScrollBars"), &C::ShowScrollBars, &C::SetShowScrollBars).Default(false);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    P.Prop(QStringLiteral("WordWrap"), &C::WordWrap, &C::SetWordWrap).Default(true);
    P.Event(QStringLiteral("OnChange"), &C::FOnChange, &C::FOnChange);
    PublishEvents(P, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                      "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekMemoControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obMemoC"));
}

void TvekMemoControl::SetMaxLength(int Value) {
    // Negative limits become 0, which means no limit. Text already in the memo is cut at once.
    FMaxLength = std::max(Value, 0);
    KeepMaxLength();
}

// A plain text editor has no length limit of its own: text beyond the limit is cut off.
void TvekMemoControl::KeepMaxLength() {
    // Replacing the text below raises textChanged, which calls this method again before the first
    // call has finished. FTrimming makes that inner call return immediately.
    if (FTrimming || FMaxLength <= 0) return;
    const QString Text = FMemo->toPlainText();
    if (Text.size() <= FMaxLength) return;
    FTrimming = true;
    // Keeps the start of the text: with a limit of 5, "abcdefg" becomes "abcde". Line breaks count
    // as characters.
    FMemo->setPlainText(Text.left(FMaxLength));
    // Replacing the whole text sends the cursor to the start, so it is moved to the end, where
    // typing can go on. textCursor() returns a copy, which has no effect until it is set back.
    QTextCursor Cursor = FMemo->textCursor();
    Cursor.movePosition(QTextCursor::End);
    FMemo->setTextCursor(Cursor);
    FTrimming = false;
}

bool TvekMemoControl::ReadOnly() const {
    return FMemo->isReadOnly();
}

void TvekMemoControl::SetReadOnly(bool Value) {
    FMemo->setReadOnly(Value);
}

bool TvekMemoControl::ShowScrollBars() const {
    // Asking the vertical bar is enough, because SetShowScrollBars gives both bars the same
    // policy.
    return FMemo->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
}

void TvekMemoControl::SetShowScrollBars(bool Value) {
    const Qt::ScrollBarPolicy Policy = Value ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    FMemo->setVerticalScrollBarPolicy(Policy);
    FMemo->setHorizontalScrollBarPolicy(Policy);
}

bool TvekMemoControl::WordWrap() const {
    return FMemo->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void TvekMemoControl::SetWordWrap(bool Value) {
    FMemo->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---------------------------------------------------------------- button

TvekButtonControl::TvekButtonControl(TComponent* AOwner)
    : TvekDialogControl(AOwner), FButton(new QPushButton()) {
    InitControl(FButton);
    // After the script's OnClick, which the base connected first.
    QObject::connect(FButton, &QPushButton::clicked, FButton,
                     [this] { CloseWithResult(FButton, FModalResult); });
    // In a dialog, Qt makes push buttons auto-default, so that Enter can press whichever has the
    // focus. Turning this off leaves that role to the button marked through Default.
    FButton->setAutoDefault(false);
    SetWidth(75);
    SetHeight(25);
}

void TvekButtonControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekButtonControl;
    P.Prop(QStringLiteral("Cancel"), &C::Cancel, &C::SetCancel).Default(false);
    P.Prop(QStringLiteral("Caption"), &C::Caption, &C::SetCaption);
    P.Prop(QStringLiteral("Default"), &C::Default, &C::SetDefault).Default(false);
    P.Prop(QStringLiteral("ModalResult"), &C::ModalResult, &C::SetModalResult)
        .Type("TModalResult")
        .Default(0);
    P.Prop(QStringLiteral("WordWrap"), &C::WordWrap, &C::SetWordWrap).Default(false);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    PublishEvents(P, {"OnClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                      "OnMouseMove", "OnMouseUp"});
}

QString TvekButtonControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obButton"));
}

bool TvekButtonControl::Cancel() const {
    // The flag is read back from the widget: a button is the cancel button as long as Escape is
    // its shortcut.
    return FButton->shortcut() == QKeySequence(Qt::Key_Escape);
}

void TvekButtonControl::SetCancel(bool Value) {
    FButton->setShortcut(Value ? QKeySequence(Qt::Key_Escape) : QKeySequence());
}

bool TvekButtonControl::Default() const {
    return FButton->isDefault();
}

void TvekButtonControl::SetDefault(bool Value) {
    FButton->setDefault(Value);
}

// ---------------------------------------------------------------- check box and radio button

TvekCustomCheckControl::TvekCustomCheckControl(TComponent* AOwner, QAbstractButton* AButton, double AWidth)
    : TvekChangeControl(AOwner), FButtonWidget(AButton) {
    // toggled reports a change of state from any source, a click or SetChecked. Radio buttons
    // under one parent exclude each other, so choosing another one raises it twice: once for the
    // button that goes off and once for the one that goes on.
    QObject::connect(AButton, &QAbstractButton::toggled, AButton, [this] { DoOnChange(); });
    InitControl(AButton);
    SetWidth(AWidth);
    SetHeight(17);
}

void TvekCustomCheckControl::DeclareCheckProperties(TPropertyBuilder& P, bool DblClick) {
    using C = TvekCustomCheckControl;
    P.Prop(QStringLiteral("Caption"), &C::Caption, &C::SetCaption);
    P.Prop(QStringLiteral("Checked"), &C::Checked, &C::SetChecked).Default(false);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    P.Prop(QStringLiteral("WordWrap"), &C::WordWrap, &C::SetWordWrap).Default(false);
    P.Event(QStringLiteral("OnChange"), &C::FOnChange, &C::FOnChange);
    // The two lists differ only in OnDblClick.
    if (DblClick)
        PublishEvents(P, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                          "OnMouseDown", "OnMouseMove", "OnMouseUp"});
    else
        PublishEvents(P, {"OnClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                          "OnMouseMove", "OnMouseUp"});
}

bool TvekCustomCheckControl::Checked() const {
    return FButtonWidget->isChecked();
}

void TvekCustomCheckControl::SetChecked(bool Value) {
    FButtonWidget->setChecked(Value);
}

// The base constructor has already taken the QCheckBox made here, so the static cast of Control()
// is valid. The radio button below relies on the same order.
TvekCheckBoxControl::TvekCheckBoxControl(TComponent* AOwner)
    : TvekCustomCheckControl(AOwner, new QCheckBox(), 97), FCheckBox(static_cast<QCheckBox*>(Control())) {}

QString TvekCheckBoxControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obChBoxC"));
}

TvekRadioButtonControl::TvekRadioButtonControl(TComponent* AOwner)
    : TvekCustomCheckControl(AOwner, new QRadioButton(), 113),
      FRadioButton(static_cast<QRadioButton*>(Control())) {}

QString TvekRadioButtonControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obRButton"));
}

// ---------------------------------------------------------------- list box

TvekListBoxControl::TvekListBoxControl(TComponent* AOwner)
    : TvekDialogControl(AOwner), FListBox(new QListWidget()) {
    QListWidget* L = FListBox;
    TvekWidgetStrings::TAccess A;
    A.Count = [L] { return L->count(); };
    // item() returns null for a missing row, so this and Put depend on the index check in
    // TvekWidgetStrings.
    A.Get = [L](int I) { return L->item(I)->text(); };
    A.Put = [L](int I, const QString& S) { L->item(I)->setText(S); };
    A.Insert = [L](int I, const QString& S) { L->insertItem(I, S); };
    // takeItem only detaches the item and passes ownership to the caller, so it has to be deleted
    // here.
    A.Delete = [L](int I) { delete L->takeItem(I); };
    A.Clear = [L] { L->clear(); };
    FItems = std::make_unique<TvekWidgetStrings>(std::move(A));
    InitControl(L);
    SetWidth(121);
    SetHeight(97);
}

void TvekListBoxControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekListBoxControl;
    P.Prop(QStringLiteral("Items"), &C::Items, &C::SetItems);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    PublishEvents(P, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                      "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekListBoxControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obLBox"));
}

int TvekListBoxControl::ItemIndex() const {
    return FListBox->currentRow();
}

void TvekListBoxControl::SetItemIndex(int Value) {
    // Any index outside the list, or any index at all on an empty one, becomes -1, which leaves no
    // current row.
    FListBox->setCurrentRow(Value >= 0 && Value < FListBox->count() ? Value : -1);
}

// ---------------------------------------------------------------- combo box

TvekComboBoxControl::TvekComboBoxControl(TComponent* AOwner)
    : TvekChangeControl(AOwner), FComboBox(new QComboBox()) {
    QComboBox* B = FComboBox;
    TvekWidgetStrings::TAccess A;
    A.Count = [B] { return B->count(); };
    A.Get = [B](int I) { return B->itemText(I); };
    A.Put = [B](int I, const QString& S) { B->setItemText(I, S); };
    A.Insert = [B](int I, const QString& S) { B->insertItem(I, S); };
    A.Delete = [B](int I) { B->removeItem(I); };
    A.Clear = [B] { B->clear(); };
    FItems = std::make_unique<TvekWidgetStrings>(std::move(A));
    // The signal follows the index, not just the user's choice. Adding the first item to an empty
    // box makes it current, so filling the list can raise it as well.
    QObject::connect(B, &QComboBox::currentIndexChanged, B, [this] { DoOnChange(); });
    InitControl(B);
    SetWidth(145);
    SetHeight(21);
}

void TvekComboBoxControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekComboBoxControl;
    P.Prop(QStringLiteral("Items"), &C::Items, &C::SetItems);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    P.Prop(QStringLiteral("Text"), &C::Text, &C::SetText);
    // SetText rebuilds the list and so discards the current index. An index assigned before Items
    // or Text are filled does not survive, so it has to be set last.
    P.Prop(QStringLiteral("ItemIndex"), &C::ItemIndex, &C::SetItemIndex);
    P.Event(QStringLiteral("OnChange"), &C::FOnChange, &C::FOnChange);
    PublishEvents(P, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
}

QString TvekComboBoxControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obCBox"));
}

// Returns the whole list, not the chosen entry: items "A" and "B" give "A" and "B" joined by a
// carriage return and line feed. Use ItemIndex to find the selection.
QString TvekComboBoxControl::Text() const {
    QStringList Lines;
    for (int I = 0; I < FComboBox->count(); ++I) Lines << FComboBox->itemText(I);
    return Lines.join(QStringLiteral("\r\n"));
}

// Replaces all items with the lines of Value, the counterpart of Text(). The old selection is lost
// with the old items.
void TvekComboBoxControl::SetText(const QString& Value) {
    TStringList Lines;
    Lines.SetText(Value);
    FComboBox->clear();
    for (int I = 0; I < Lines.Count(); ++I) FComboBox->addItem(Lines[I]);
}

int TvekComboBoxControl::ItemIndex() const {
    return FComboBox->currentIndex();
}

void TvekComboBoxControl::SetItemIndex(int Value) {
    // As in the list box, an index outside the list clears the selection instead of being ignored.
    FComboBox->setCurrentIndex(Value >= 0 && Value < FComboBox->count() ? Value : -1);
}

// ---------------------------------------------------------------- panel, group box, bevel

TvekPanelControl::TvekPanelControl(TComponent* AOwner) : TvekDialogControl(AOwner), FPanel(new QFrame()) {
    FPanel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    InitControl(FPanel);
    SetWidth(185);
    SetHeight(41);
}

void TvekPanelControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekPanelControl;
    P.Prop(QStringLiteral("Alignment"), &C::Alignment, &C::SetAlignment).Default(TvekPanelAlign::taCenter);
    P.Prop(QStringLiteral("BevelWidth"), &C::BevelWidth, &C::SetBevelWidth).Default(1);
    P.Prop(QStringLiteral("Caption"), &C::Caption, &C::SetCaption);
    PublishEvents(P,
                  {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekPanelControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obPanel"));
}

TvekGroupBoxControl::TvekGroupBoxControl(TComponent* AOwner)
    : TvekDialogControl(AOwner), FGroupBox(new QGroupBox()) {
    InitControl(FGroupBox);
    SetWidth(185);
    SetHeight(105);
}

void TvekGroupBoxControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekGroupBoxControl;
    P.Prop(QStringLiteral("Caption"), &C::Caption, &C::SetCaption);
    PublishEvents(P,
                  {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekGroupBoxControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obGrBox"));
}

TvekBevelControl::TvekBevelControl(TComponent* AOwner) : TvekDialogControl(AOwner), FBevel(new QFrame()) {
    // A panel's frame, as the panel control has: a sunken panel draws its right and bottom edges in the
    // light colour, which vanishes on a light form, and the bevel looked cut off at the form's edge.
    FBevel->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    InitControl(FBevel);
    SetWidth(50);
    SetHeight(50);
}

QString TvekBevelControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obBevel"));
}

// ---------------------------------------------------------------- date edit

TvekDateEditControl::TvekDateEditControl(TComponent* AOwner)
    : TvekChangeControl(AOwner), FDateEdit(new QDateEdit()) {
    FDateEdit->setCalendarPopup(true);
    // Qt's own minimum lies in 1752 and would hold back earlier dates. The first day of year 100
    // is the earliest minimum that Qt accepts.
    FDateEdit->setMinimumDate(QDate(100, 1, 1));
    // Set before the signal is connected, so the starting date does not count as a change.
    FDateEdit->setDate(QDate::currentDate());
    QObject::connect(FDateEdit, &QDateEdit::dateChanged, FDateEdit, [this] { DoOnChange(); });
    InitControl(FDateEdit);
    SetWidth(145);
    SetHeight(21);
}

void TvekDateEditControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekDateEditControl;
    P.Prop(QStringLiteral("Date"), &C::Date, &C::SetDate).Type("TDate");
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    P.Prop(QStringLiteral("Time"), &C::Time, &C::SetTime).Type("TTime");
    // Bound straight to the field, so assigning it runs no setter.
    P.Prop(QStringLiteral("WeekNumbers"), &C::FWeekNumbers, &C::FWeekNumbers);
    P.Event(QStringLiteral("OnChange"), &C::FOnChange, &C::FOnChange);
    PublishEvents(P, {"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp"});
}

QString TvekDateEditControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obDateEdit"));
}

TDateTime TvekDateEditControl::Date() const {
    return FromQDate(FDateEdit->date());
}

void TvekDateEditControl::SetDate(TDateTime Value) {
    // The time part of Value is dropped by ToQDate. Assigning the date already shown raises no
    // change signal.
    FDateEdit->setDate(ToQDate(Value));
}

TDateTime TvekDateEditControl::Time() const {
    // Read from the clock, not from the widget, so the chosen date has no influence on it.
    return Now();
}

// ---------------------------------------------------------------- image

TvekImageControl::TvekImageControl(TComponent* AOwner)
    : TvekDialogControl(AOwner), FImage(new QLabel()), FPicture(std::make_unique<TBitmap>()) {
    FImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label holds a pixmap made from the picture, not the picture itself. Refreshing it from
    // OnChange lets edits made directly to the bitmap show up without assigning the property
    // again.
    FPicture->OnChange = [this](TObject*) { FImage->setPixmap(QPixmap::fromImage(FPicture->Image())); };
    InitControl(FImage);
    SetWidth(100);
    SetHeight(100);
}

TvekImageControl::~TvekImageControl() {
    // FPicture is destroyed only after this body has run. Clearing the callback first keeps a late
    // change from reaching a control that is being taken apart.
    FPicture->OnChange = nullptr;
}

void TvekImageControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekImageControl;
    P.Prop(QStringLiteral("AutoSize"), &C::AutoSize, &C::SetAutoSize).Default(false);
    P.Prop(QStringLiteral("Center"), &C::Center, &C::SetCenter).Default(false);
    P.Prop(QStringLiteral("Picture"), &C::Picture, &C::SetPicture);
    P.Prop(QStringLiteral("Stretch"), &C::Stretch, &C::SetStretch).Default(false);
    PublishEvents(P, {"OnClick", "OnDblClick", "OnMouseDown", "OnMouseMove", "OnMouseUp"});
}

QString TvekImageControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obImageC"));
}

// ---------------------------------------------------------------- bit button

TvekBitBtnControl::TvekBitBtnControl(TComponent* AOwner)
    : TvekDialogControl(AOwner), FBitBtn(new TvekBitBtnWidget()), FGlyph(std::make_unique<TBitmap>()) {
    // Has to precede the connection below, for the same reason as in the push button: the script's
    // OnClick runs first and the form closes afterwards.
    InitControl(FBitBtn);
    QObject::connect(FBitBtn, &QToolButton::clicked, FBitBtn,
                     [this] { CloseWithResult(FBitBtn, FModalResult); });
    SetWidth(75);
    SetHeight(25);
}

void TvekBitBtnControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekBitBtnControl;
    P.Prop(QStringLiteral("Glyph"), &C::Glyph, &C::SetGlyph);
    P.Prop(QStringLiteral("Caption"), &C::Caption, &C::SetCaption);
    P.Prop(QStringLiteral("Margin"), &C::Margin, &C::SetMargin).Default(-1);
    P.Prop(QStringLiteral("ModalResult"), &C::ModalResult, &C::SetModalResult)
        .Type("TModalResult")
        .Default(0);
    P.Prop(QStringLiteral("NumGlyphs"), &C::NumGlyphs, &C::SetNumGlyphs).Default(1);
    P.Prop(QStringLiteral("Spacing"), &C::Spacing, &C::SetSpacing).Default(4);
    P.Prop(QStringLiteral("WordWrap"), &C::WordWrap, &C::SetWordWrap).Default(false);
    P.Prop(QStringLiteral("TabStop"), &C::TabStop, &C::SetTabStop).Default(true);
    PublishEvents(P, {"OnClick", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                      "OnMouseMove", "OnMouseUp"});
}

QString TvekBitBtnControl::GetDescription() {
    return vekResources().Get(QStringLiteral("obBBtn"));
}

TBitmap* TvekBitBtnControl::Glyph() const {
    // The widget holds the glyph in use, and FGlyph is refreshed from it at each call. The control
    // keeps ownership of the returned bitmap, so callers must not delete it, and the next call
    // overwrites its content.
    FGlyph->SetImage(FBitBtn->Bitmap());
    return FGlyph.get();
}

} // namespace vekora
