/*
 * Builds script-driven dialogs out of Qt widgets: a page owns a form, and its controls own widgets
 * that sit in that form or in another control's widget. Values set on a page or control are stored
 * by the base class and then pushed to the Qt side. Events travel the other way, through an event
 * filter for controls and through the form's hooks for pages, and end in script routines run by
 * the report. Those calls go through RunInHandler, which records a failure in the report instead
 * of letting it unwind into Qt. The page connects its hooks just for the time of ShowModal, and
 * FApplying keeps geometry from bouncing between page and form.
 */
#include "core/objects/vekDialogControls.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/platform/vekReportPrompts.h"
#include "core/platform/vekRes.h"
#include "core/report/vekGlobalDataSets.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "rtl/SysUtils.h"
#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <cmath>
#include <mutex>

namespace vekora {

namespace {
namespace vekDialogControls_cpp {

// Turns a stored coordinate into whole widget units. Halves go to the even neighbour under the
// default rounding mode, so 10.5 gives 10 and 11.5 gives 12. NaN and infinity become 0, and the
// clamp to a million either way keeps the conversion to int defined for huge values.
int RoundUnits(double Value) {
    if (!std::isfinite(Value)) return 0;
    return int(std::clamp(std::nearbyint(Value), -1.0e6, 1.0e6));
}

// Gives null both for an object without a report and for one whose report is not a TvekReport, so
// callers test the result before they run a script routine.
TvekReport* ReportOf(const TvekComponent* Obj) {
    return dynamic_cast<TvekReport*>(Obj->Report());
}

// Runs a script routine or handler from inside Qt's event handling: a failure goes to the report's
// error handling and its list of errors (to the error box without a report), and stays here.
template <class Fn> void RunInHandler(TvekReport* Report, Fn&& Call) {
    // The message is copied out of the exception so that the reporting below runs after the catch
    // block has ended, outside the handling of the first failure.
    QString Message;
    try {
        Call();
        return;
    } catch (const Exception& E) {
        Message = E.Message();
    } catch (const std::exception& E) {
        Message = QString::fromLocal8Bit(E.what());
    }
    if (Report == nullptr) {
        vekErrorMsg(Message);
        return;
    }
    // The list gets the message before the common handler runs, because that handler may throw and
    // the entry must exist by then.
    Report->Errors()->Add(Message);
    try {
        vekCommonErrorHandler(Report, Message);
    } catch (...) {
        // A report that re-raises its errors has them in its list; nothing may unwind through Qt.
    }
}

// Key events pass no buttons. For mouse events Qt's button set includes the button just pressed
// but no longer the one just released, so a plain left press carries ssLeft and its release does
// not.
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton) {
    TShiftState Shift;
    if (Modifiers & Qt::ShiftModifier) Shift.Include(ssShift);
    if (Modifiers & Qt::AltModifier) Shift.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier) Shift.Include(ssCtrl);
    if (Buttons & Qt::LeftButton) Shift.Include(ssLeft);
    if (Buttons & Qt::RightButton) Shift.Include(ssRight);
    if (Buttons & Qt::MiddleButton) Shift.Include(ssMiddle);
    return Shift;
}

// Buttons other than right and middle, such as the side buttons, are reported as mbLeft. The click
// logic in the event filter tests the Qt button itself, so a side button still produces no click.
TMouseButton ButtonOf(Qt::MouseButton Button) {
    if (Button == Qt::RightButton) return mbRight;
    if (Button == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

// One row of the key table, which is searched by the first field when a key arrives and by the
// second when a script has changed it.
struct TKeyPair {
    int Qt;
    int Code;
};
// Both searches take the first match, so row order matters where a code occurs twice: Return
// stands before Enter, and code 13 therefore turns back into Key_Return.
constexpr TKeyPair DialogKeyTable[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},    {Qt::Key_Pause, 19},
    {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},      {Qt::Key_Home, 36},    {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
};

} // namespace vekDialogControls_cpp
} // namespace

using namespace vekDialogControls_cpp;

// Letters and digits have the same value on both sides and pass straight through. Function keys
// are shifted as a block, so F5 gives 112 + 4 = 116, and the rest come from the table. The result
// 0 means that the key has no code; the event filter then skips the key-down and key-up routines.
int vekKeyCodeOfQtKey(int QtKey) {
    if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9))
        return QtKey;
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return 112 + (QtKey - Qt::Key_F1);
    for (const TKeyPair& P : DialogKeyTable)
        if (P.Qt == QtKey) return P.Code;
    return 0;
}

// Inverse of vekKeyCodeOfQtKey, except that Enter does not survive the round trip: it becomes 13
// and comes back as Return. Code 116 gives F5 again, and an unknown code gives 0, which the event
// filter treats as a swallowed key.
int vekQtKeyOfKeyCode(int KeyCode) {
    if ((KeyCode >= 'A' && KeyCode <= 'Z') || (KeyCode >= '0' && KeyCode <= '9')) return KeyCode;
    if (KeyCode >= 112 && KeyCode < 112 + 24) return Qt::Key_F1 + (KeyCode - 112);
    for (const TKeyPair& P : DialogKeyTable)
        if (P.Code == KeyCode) return P.Qt;
    return 0;
}

// ---------------------------------------------------------------- TvekDialogForm

TvekDialogForm::TvekDialogForm(TComponent* AOwner)
    : TvekForm(nullptr), FThreadSafe(AOwner != nullptr && AOwner->Tag() == vekThreadSafeFormTag) {
    // Closing is the page's decision while it shows the form.
    OnCloseQuery = [](TvekForm*, bool& CanClose) { CanClose = false; };
}

// Silent while the form is hidden, so geometry set up before showing is not reported back as a
// change. The sender is null; the page's hook ignores it.
void TvekDialogForm::Modified() {
    if (FOnModify && isVisible()) FOnModify(nullptr);
}

void TvekDialogForm::moveEvent(QMoveEvent* Event) {
    TvekForm::moveEvent(Event);
    Modified();
}

// The order matters for scripts: Modified lets the page take over the new size first, so a resize
// routine that reads the page's Width finds the current value.
void TvekDialogForm::resizeEvent(QResizeEvent* Event) {
    TvekForm::resizeEvent(Event);
    Modified();
    if (FOnResize && isVisible()) FOnResize();
}

void TvekDialogForm::showEvent(QShowEvent* Event) {
    TvekForm::showEvent(Event);
    if (FOnShow) FOnShow();
}

void TvekDialogForm::changeEvent(QEvent* Event) {
    TvekForm::changeEvent(Event);
    // Qt sends the same event for gaining and for losing activation, so the window's present state
    // decides which hook runs.
    if (Event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            if (FOnActivate) FOnActivate();
        } else if (FOnDeactivate)
            FOnDeactivate();
    }
}

// ---------------------------------------------------------------- TvekDialogControl

// Turns the widget's Qt events into the control's dispatchers.
class TvekDialogControl::TEventFilter : public QObject {
public:
    explicit TEventFilter(TvekDialogControl* AOwner) : FOwner(AOwner) {}
    // Mouse, focus and plain notifications return false, so the widget handles them as usual after
    // the script has run. Key events are the ones that can be held back.
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        QWidget* Control = FOwner->Control();
        // Lists and memos take their mouse in their viewport.
        auto* Area = qobject_cast<QAbstractScrollArea*>(Control);
        if (Watched != Control && (Area == nullptr || Watched != Area->viewport())) return false;
        switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* M = static_cast<QMouseEvent*>(Event);
            // Remembers that the latest press was the left button. Pressing the right button while
            // the left is held clears it, so letting go of the left button then makes no click.
            FPressed = M->button() == Qt::LeftButton;
            FOwner->DoOnMouseDown(ButtonOf(M->button()), ShiftOf(M->modifiers(), M->buttons()),
                                  M->position().x(), M->position().y());
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* M = static_cast<QMouseEvent*>(Event);
            FOwner->DoOnMouseUp(ButtonOf(M->button()), ShiftOf(M->modifiers(), M->buttons()),
                                M->position().x(), M->position().y());
            // Buttons report their clicks themselves (the keyboard clicks them too).
            const bool Inside = static_cast<QWidget*>(Watched)->rect().contains(M->position().toPoint());
            // A click needs a left press and a left release inside the same widget. Buttons are
            // left out because InitControl connects their clicked signal, and counting the release
            // too would run the routine twice.
            if (FPressed && Inside && M->button() == Qt::LeftButton &&
                qobject_cast<QAbstractButton*>(FOwner->Control()) == nullptr)
                FOwner->DoOnClick();
            FPressed = false;
            break;
        }
        // Qt sends this in place of the second press, so FPressed stays false and the second
        // release adds no click: a double click on a label gives one OnClick and one OnDblClick.
        case QEvent::MouseButtonDblClick: FOwner->DoOnDblClick(); break;
        case QEvent::MouseMove: {
            auto* M = static_cast<QMouseEvent*>(Event);
            FOwner->DoOnMouseMove(ShiftOf(M->modifiers(), M->buttons()), M->position().x(),
                                  M->position().y());
            break;
        }
        case QEvent::FocusIn: FOwner->DoOnEnter(); break;
        case QEvent::FocusOut: FOwner->DoOnExit(); break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return KeyEvent(static_cast<QKeyEvent*>(Event));
        default: break;
        }
        return false;
    }

private:
    // The key the script leaves is the one the widget gets: 0 swallows it, another key replaces it.
    bool KeyEvent(QKeyEvent* K) {
        // An event sent by Replay passes through this same filter. Letting it through untouched
        // keeps the script from seeing its own replacement and from replacing it again without
        // end.
        if (FReplaying) return false;
        const int Code = vekKeyCodeOfQtKey(K->key());
        const bool Down = K->type() == QEvent::KeyPress;
        // A key without a code, such as a punctuation key, skips OnKeyDown and OnKeyUp, but the
        // character it types still reaches OnKeyPress on the way down.
        if (Code == 0) return Down && KeyPress(K);
        const TShiftState Shift = ShiftOf(K->modifiers());
        const int NewCode = Down ? FOwner->DoOnKeyDown(Code, Shift) : FOwner->DoOnKeyUp(Code, Shift);
        // An unchanged key goes on to the character stage, and only for a press; a release goes
        // straight to the widget.
        if (NewCode == Code) return Down && KeyPress(K);
        if (NewCode == 0) return true;
        const int NewKey = vekQtKeyOfKeyCode(NewCode);
        // A code that no Qt key stands for cannot be replayed, so the original key is swallowed as
        // if the script had left 0.
        if (NewKey == 0) return true;
        QString Text = NewCode >= 32 && NewCode < 127 ? QString(QChar(NewCode)) : QString();
        // Letter codes are upper case; the text follows the Shift key as typed.
        if (NewCode >= 'A' && NewCode <= 'Z' && !(K->modifiers() & Qt::ShiftModifier)) Text = Text.toLower();
        // If a script changes 65 to 66 with Shift up, the widget gets Key_B with the text "b". The
        // replayed key does not pass through OnKeyPress, since the filter ignores it.
        QKeyEvent Replaced(K->type(), NewKey, K->modifiers(), Text);
        Replay(Replaced);
        return true;
    }

    // A typed character goes to the key-press routine; #0 swallows it, another character replaces it.
    bool KeyPress(QKeyEvent* K) {
        const QString Typed = K->text();
        // Scripts see just single printable characters. The control characters typed by Enter, Tab
        // or Backspace, and text of more than one code unit, go to the widget without a call.
        if (Typed.size() != 1 || !Typed.at(0).isPrint()) return false;
        const QChar NewChar = FOwner->DoOnKeyPress(Typed.at(0));
        if (NewChar == Typed.at(0)) return false;
        if (!NewChar.isNull()) {
            // The key stays as pressed and the text alone changes, so an edit that inserts the
            // event's text shows the script's character.
            QKeyEvent Replaced(K->type(), K->key(), K->modifiers(), QString(NewChar));
            Replay(Replaced);
        }
        return true;
    }

    // sendEvent returns after the widget has handled the event, so the flag covers exactly this
    // delivery and the event can live on the caller's stack.
    void Replay(QKeyEvent& Replaced) {
        FReplaying = true;
        QCoreApplication::sendEvent(FOwner->Control(), &Replaced);
        FReplaying = false;
    }

    // Plain back pointer: the control owns this filter and detaches it from the widget before it
    // goes.
    TvekDialogControl* FOwner;
    // True between a left press and the next press or release that changes it.
    bool FPressed = false;
    // True while a replacement key is on its way to the widget.
    bool FReplaying = false;
};

// There is no widget yet. FControl stays null until InitControl is given one, which is why the
// methods below test it before use.
TvekDialogControl::TvekDialogControl(TComponent* AOwner) : TvekReportComponent(AOwner) {}

TvekDialogControl::~TvekDialogControl() {
    Destroying();
    // The widget's last events (losing the focus) must not reach a control that is going.
    if (FControl) {
        // Undoes both installations made by InitControl, on the widget and, for a scroll area, on
        // its viewport.
        FControl->removeEventFilter(FFilter.get());
        if (auto* Area = qobject_cast<QAbstractScrollArea*>(FControl.data()))
            Area->viewport()->removeEventFilter(FFilter.get());
    }
    delete FControl.data();
}

// Events are left to PublishEvents, so a control can offer all of them or a selection. Caption and
// TabStop have accessors in this class but are not registered here. The default of true for
// Enabled agrees with what Enabled() returns without a widget.
void TvekDialogControl::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekDialogControl;
    P.Prop(QStringLiteral("Left"), &TvekComponent::Left, &TvekComponent::SetLeft);
    P.Prop(QStringLiteral("Top"), &TvekComponent::Top, &TvekComponent::SetTop);
    P.Prop(QStringLiteral("Width"), &TvekComponent::Width, &TvekComponent::SetWidth);
    P.Prop(QStringLiteral("Height"), &TvekComponent::Height, &TvekComponent::SetHeight);
    P.Prop(QStringLiteral("Font"), &TvekComponent::Font, &TvekComponent::SetFont)
        .Stored(&TvekComponent::IsFontStored);
    P.Prop(QStringLiteral("GroupIndex"), &TvekComponent::GroupIndex, &TvekComponent::SetGroupIndex)
        .Default(0);
    P.Prop(QStringLiteral("ParentFont"), &TvekComponent::ParentFont, &TvekComponent::SetParentFont)
        .Default(true);
    P.Prop(QStringLiteral("Enabled"), &C::Enabled, &C::SetEnabled).Default(true);
    P.Prop(QStringLiteral("Hint"), &C::Hint, &C::SetHint);
    P.Prop(QStringLiteral("ShowHint"), &C::ShowHint, &C::SetShowHint).NoDefault();
    P.Prop(QStringLiteral("Visible"), &TvekComponent::Visible, &TvekComponent::SetVisible).Default(true);
}

namespace {
namespace vekDialogControls_cpp {

using TEventField = QString TvekDialogControl::*;
// Ties each published event name to the string field that holds the routine's name. Both
// PublishEvents versions read this table, so a new common event needs its row here.
const std::pair<const char*, TEventField> DialogEvents[] = {
    {"OnClick", &TvekDialogControl::FOnClick},         {"OnDblClick", &TvekDialogControl::FOnDblClick},
    {"OnEnter", &TvekDialogControl::FOnEnter},         {"OnExit", &TvekDialogControl::FOnExit},
    {"OnKeyDown", &TvekDialogControl::FOnKeyDown},     {"OnKeyPress", &TvekDialogControl::FOnKeyPress},
    {"OnKeyUp", &TvekDialogControl::FOnKeyUp},         {"OnMouseDown", &TvekDialogControl::FOnMouseDown},
    {"OnMouseMove", &TvekDialogControl::FOnMouseMove}, {"OnMouseUp", &TvekDialogControl::FOnMouseUp},
};

} // namespace vekDialogControls_cpp
} // namespace

// The field pointer serves as both getter and setter, so publishing an event needs no accessor
// methods.
void TvekDialogControl::PublishEvents(TPropertyBuilder& P) {
    for (const auto& [Name, Field] : DialogEvents) P.Event(QLatin1String(Name), Field, Field);
}

// Publishes the chosen events in the order of Names. The comparison is case-sensitive, and a name
// that is not in the table is passed over without an error.
void TvekDialogControl::PublishEvents(TPropertyBuilder& P, std::initializer_list<const char*> Names) {
    for (const char* Wanted : Names)
        for (const auto& [Name, Field] : DialogEvents)
            if (qstrcmp(Name, Wanted) == 0) P.Event(QLatin1String(Name), Field, Field);
}

// Drops the first "Control" (7 letters) from the inherited name: "ButtonControl" would become
// "Button". A name without that word stays as it is.
QString TvekDialogControl::BaseName() const {
    QString Result = TvekReportComponent::BaseName();
    const qsizetype Ctl = Result.indexOf(QLatin1String("Control"));
    if (Ctl >= 0) Result.remove(Ctl, 7);
    return Result;
}

// Takes ownership of AControl and deletes the widget held before. Null is allowed and leaves the
// control without a widget.
void TvekDialogControl::InitControl(QWidget* AControl) {
    delete FControl.data();
    FControl = AControl;
    if (AControl == nullptr) return;
    FFilter = std::make_unique<TEventFilter>(this);
    AControl->installEventFilter(FFilter.get());
    // Without tracking, Qt reports moves only while a button is held, and OnMouseMove would miss
    // plain hovering.
    AControl->setMouseTracking(true);
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(AControl)) {
        Area->viewport()->installEventFilter(FFilter.get());
        Area->viewport()->setMouseTracking(true);
    }
    // The button itself is the connection's context, so the connection ends with the widget.
    if (auto* B = qobject_cast<QAbstractButton*>(AControl))
        QObject::connect(B, &QAbstractButton::clicked, B, [this] { DoOnClick(); });
    // Font and parent may have been set before the widget existed. Applying both again gives the
    // new widget its look, host, geometry and visibility.
    ApplyFont();
    SetParent(Parent());
}

// The host widget is the parent control's own widget or the page's form. With another kind of
// parent, or a parent control that has no widget, there is no host and the widget stays hidden.
void TvekDialogControl::SetParent(TvekComponent* AParent) {
    TvekReportComponent::SetParent(AParent);
    if (FControl == nullptr) return;
    QWidget* Host = nullptr;
    if (auto* C = dynamic_cast<TvekDialogControl*>(AParent))
        Host = C->Control();
    else if (auto* P = dynamic_cast<TvekDialogPage*>(AParent))
        Host = P->Form();
    // Qt hides a widget when its parent is set, so visibility has to be restored afterwards, and a
    // needless change of parent is avoided.
    if (FControl->parentWidget() != Host) FControl->setParent(Host);
    ApplyGeometry();
    // A widget shown without a parent would open as a window of its own, hence the test for a
    // host.
    FControl->setVisible(Host != nullptr && Visible());
}

// Left and Top are used relative to the parent, which matches Qt, where a child's geometry is
// relative to its parent widget.
void TvekDialogControl::ApplyGeometry() {
    if (FControl)
        FControl->setGeometry(RoundUnits(Left()), RoundUnits(Top()), RoundUnits(Width()),
                              RoundUnits(Height()));
}

// The base class stores the value first because ApplyGeometry reads all four values back. The
// other three geometry setters work the same way.
void TvekDialogControl::SetLeft(double Value) {
    TvekReportComponent::SetLeft(Value);
    ApplyGeometry();
}

void TvekDialogControl::SetTop(double Value) {
    TvekReportComponent::SetTop(Value);
    ApplyGeometry();
}

void TvekDialogControl::SetWidth(double Value) {
    TvekReportComponent::SetWidth(Value);
    ApplyGeometry();
}

void TvekDialogControl::SetHeight(double Value) {
    TvekReportComponent::SetHeight(Value);
    ApplyGeometry();
}

// The value is stored in either case. An unhosted widget is not touched, and SetParent applies the
// stored value once there is a host.
void TvekDialogControl::SetVisible(bool Value) {
    TvekReportComponent::SetVisible(Value);
    if (FControl && FControl->parentWidget() != nullptr) FControl->setVisible(Value);
}

// Pushes the control's font to the widget. Family and style come by way of a TFont, the size from
// the font's height.
void TvekDialogControl::ApplyFont() {
    if (FControl == nullptr) return;
    TFont F;
    Font()->AssignToFont(F);
    FControl->setFont(vekMakeQFont(F.Family, Font()->GetHeight(), F.Style));
    QPalette Palette = FControl->palette();
    // Different widgets draw their text with different palette roles: labels use WindowText,
    // buttons ButtonText and edits Text. Setting all three covers each kind.
    Palette.setColor(QPalette::WindowText, QColor::fromRgba(Font()->Color()));
    Palette.setColor(QPalette::ButtonText, QColor::fromRgba(Font()->Color()));
    Palette.setColor(QPalette::Text, QColor::fromRgba(Font()->Color()));
    FControl->setPalette(Palette);
}

void TvekDialogControl::FontChanged(TObject* Sender) {
    TvekReportComponent::FontChanged(Sender);
    ApplyFont();
}

// Switching ParentFont can change which font is in force, so the widget is given the current one
// again.
void TvekDialogControl::SetParentFont(bool Value) {
    TvekReportComponent::SetParentFont(Value);
    ApplyFont();
}

// The widget holds this state; the class keeps no copy. Without a widget it reads as true and
// SetEnabled has no effect.
bool TvekDialogControl::Enabled() const {
    return FControl == nullptr || FControl->isEnabled();
}

void TvekDialogControl::SetEnabled(bool Value) {
    if (FControl) FControl->setEnabled(Value);
}

// The text lives in the widget too, under a different property for each kind. A widget of another
// kind reads as empty, and SetCaption leaves it alone, so a new widget kind has to be added to
// both methods.
QString TvekDialogControl::Caption() const {
    if (auto* B = qobject_cast<QAbstractButton*>(FControl.data())) return B->text();
    if (auto* L = qobject_cast<QLabel*>(FControl.data())) return L->text();
    if (auto* E = qobject_cast<QLineEdit*>(FControl.data())) return E->text();
    if (auto* G = qobject_cast<QGroupBox*>(FControl.data())) return G->title();
    return QString();
}

void TvekDialogControl::SetCaption(const QString& Value) {
    if (auto* B = qobject_cast<QAbstractButton*>(FControl.data()))
        B->setText(Value);
    else if (auto* L = qobject_cast<QLabel*>(FControl.data()))
        L->setText(Value);
    else if (auto* E = qobject_cast<QLineEdit*>(FControl.data()))
        E->setText(Value);
    else if (auto* G = qobject_cast<QGroupBox*>(FControl.data()))
        G->setTitle(Value);
}

bool TvekDialogControl::TabStop() const {
    return FControl != nullptr && (FControl->focusPolicy() & Qt::TabFocus);
}

// StrongFocus includes the TabFocus bit that TabStop() tests, while ClickFocus lacks it. Turning
// the tab stop off still lets the mouse give the control the focus.
void TvekDialogControl::SetTabStop(bool Value) {
    if (FControl) FControl->setFocusPolicy(Value ? Qt::StrongFocus : Qt::ClickFocus);
}

void TvekDialogControl::SetFocus() {
    if (FControl) FControl->setFocus(Qt::OtherFocusReason);
}

void TvekDialogControl::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                             long double OffsetY) {
    // Draws only on a canvas that is inside a scene, and only for a size that is at least one unit
    // after rounding, since an empty picture could not be painted on.
    if (FControl == nullptr || Canvas == nullptr || !Canvas->InScene()) return;
    const int W = RoundUnits(Width()), H = RoundUnits(Height());
    if (W <= 0 || H <= 0) return;
    // render() paints the widget at its own size, so that must match the picture or the result
    // would be cut off or leave a gap.
    if (FControl->size() != QSize(W, H)) FControl->resize(W, H);
    // The widget paints into a picture of its own, which the canvas then places: a widget painting
    // straight onto another widget's painter lands in that window's backing store at the window's
    // origin, far from the control, and stays there when another page is shown.
    QImage Picture(W, H, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the widget need not cover all of them.
    Picture.fill(Qt::transparent);
    FControl->render(&Picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The picture is made at size 1:1 and scaled when placed. With AbsLeft 10, Width 75, ScaleX 2
    // and OffsetX 5 it lands at x = 25 and is 150 wide.
    const QRectF Target(double(AbsLeft() * ScaleX + OffsetX), double(AbsTop() * ScaleY + OffsetY),
                        double(W * ScaleX), double(H * ScaleY));
    Canvas->DrawBitmap(Picture, QRectF(0, 0, W, H), Target, 1, true);
}

// Runs the routine named in FOnClick with this control as the sender. Reached from the event
// filter for most widgets and from the clicked signal for buttons; without a report nothing
// happens. The next three methods follow the same pattern.
void TvekDialogControl::DoOnClick() {
    if (TvekReport* R = ReportOf(this)) RunInHandler(R, [&] { R->DoNotifyEvent(this, FOnClick, true); });
}

void TvekDialogControl::DoOnDblClick() {
    if (TvekReport* R = ReportOf(this)) RunInHandler(R, [&] { R->DoNotifyEvent(this, FOnDblClick, true); });
}

void TvekDialogControl::DoOnEnter() {
    if (TvekReport* R = ReportOf(this)) RunInHandler(R, [&] { R->DoNotifyEvent(this, FOnEnter, true); });
}

void TvekDialogControl::DoOnExit() {
    if (TvekReport* R = ReportOf(this)) RunInHandler(R, [&] { R->DoNotifyEvent(this, FOnExit, true); });
}

// The same call for a routine name the caller supplies, for events that have no field in the
// common table.
void TvekDialogControl::RunEvent(const QString& Routine) {
    if (TvekReport* R = ReportOf(this)) RunInHandler(R, [&] { R->DoNotifyEvent(this, Routine, true); });
}

// Passes the sender's handle and the character, then reads element 1 back, because the script may
// change it. If it turns "a" into "A", 'A' is returned; an empty string gives the null character,
// which swallows the key. With no routine, or when the call fails, the typed character stands.
QChar TvekDialogControl::DoOnKeyPress(QChar Key) {
    TvekReport* R = ReportOf(this);
    if (R == nullptr || FOnKeyPress.isEmpty()) return Key;
    QChar Result = Key;
    RunInHandler(R, [&] {
        Variant Params = VarArrayOf({Variant(qint64(ObjectToHandle(this))), Variant(QString(Key))});
        R->DoParamEvent(FOnKeyPress, Params, true);
        const QString Left = Params.GetElement({1}).ToString();
        Result = Left.isEmpty() ? QChar() : Left.at(0);
    });
    return Result;
}

// Shared by key down and key up; the script can change the code in element 1. A failed call leaves
// the key as it was.
int TvekDialogControl::KeyEvent(const QString& Routine, int Key, TShiftState Shift) {
    TvekReport* R = ReportOf(this);
    if (R == nullptr || Routine.isEmpty()) return Key;
    int Result = Key;
    RunInHandler(R, [&] {
        Variant Params = VarArrayOf(
            {Variant(qint64(ObjectToHandle(this))), Variant(Key), Variant(int(ShiftToByte(Shift)))});
        R->DoParamEvent(Routine, Params, true);
        // Keeps the low 16 bits of what the script left, so 65601 becomes 65 and -1 becomes 65535,
        // which has no Qt key and is swallowed by the filter.
        Result = int(quint16(Params.GetElement({1}).ToInt()));
    });
    return Result;
}

int TvekDialogControl::DoOnKeyDown(int Key, TShiftState Shift) {
    return KeyEvent(FOnKeyDown, Key, Shift);
}

int TvekDialogControl::DoOnKeyUp(int Key, TShiftState Shift) {
    return KeyEvent(FOnKeyUp, Key, Shift);
}

// The order of the elements is the parameter order the script routine sees: sender, button, shift
// state, X, Y. Nothing is read back, so a script cannot alter or stop a mouse event here.
void TvekDialogControl::MouseEvent(const QString& Routine, TMouseButton Button, TShiftState Shift, double X,
                                   double Y) {
    TvekReport* R = ReportOf(this);
    if (R == nullptr || Routine.isEmpty()) return;
    RunInHandler(R, [&] {
        Variant Params = VarArrayOf({Variant(qint64(ObjectToHandle(this))), Variant(int(Button)),
                                     Variant(int(ShiftToByte(Shift))), Variant(X), Variant(Y)});
        R->DoParamEvent(Routine, Params, true);
    });
}

void TvekDialogControl::DoOnMouseDown(TMouseButton Button, TShiftState Shift, double X, double Y) {
    MouseEvent(FOnMouseDown, Button, Shift, X, Y);
}

void TvekDialogControl::DoOnMouseUp(TMouseButton Button, TShiftState Shift, double X, double Y) {
    MouseEvent(FOnMouseUp, Button, Shift, X, Y);
}

// Has its own call because a move has no button parameter. Tracking makes moves frequent, so the
// early return spares building the parameters when no routine is set.
void TvekDialogControl::DoOnMouseMove(TShiftState Shift, double X, double Y) {
    TvekReport* R = ReportOf(this);
    if (R == nullptr || FOnMouseMove.isEmpty()) return;
    RunInHandler(R, [&] {
        Variant Params = VarArrayOf({Variant(qint64(ObjectToHandle(this))), Variant(int(ShiftToByte(Shift))),
                                     Variant(X), Variant(Y)});
        R->DoParamEvent(FOnMouseMove, Params, true);
    });
}

// ---------------------------------------------------------------- TvekDialogPage

TvekDialogPage::TvekDialogPage(TComponent* AOwner) : TvekPage(AOwner) {
    // The form's constructor reads its owner's Tag to learn whether it belongs to a thread-safe
    // report. The page's own Tag is borrowed for that one call and then put back.
    const qint64 SavedTag = Tag();
    const TvekReport* R = ReportOf(this);
    SetTag(R != nullptr && R->EngineOptions()->EnableThreadSafe ? vekThreadSafeFormTag : 0);
    FForm = std::make_unique<TvekDialogForm>(this);
    SetTag(SavedTag);
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(8);
    // The form is new, so the page's initial colour and title have to be pushed to it once.
    SetColor(FColor);
    SetCaption(FCaption);
}

TvekDialogPage::~TvekDialogPage() {
    // Held during the whole teardown. The mutex is recursive, so a thread that already holds
    // LoadLock can destroy a page.
    std::lock_guard<QRecursiveMutex> Lock(LoadLock);
    Destroying();
    // The controls' widgets live in the form: they go with their controls, before the form.
    Clear();
    FForm.reset();
}

// Outer and client sizes are both published although they describe the same form size; the size
// setters decide which one counts while a page is loading.
void TvekDialogPage::DeclareProperties(TPropertyBuilder& P) {
    using D = TvekDialogPage;
    P.Prop(QStringLiteral("BorderStyle"), &D::BorderStyle, &D::SetBorderStyle).Default(bsSizeable);
    P.Prop(QStringLiteral("Caption"), &D::Caption, &D::SetCaption);
    P.Prop(QStringLiteral("Color"), &D::Color, &D::SetColor).Type("TAlphaColor").Default(qint64(0xFFF5F5F5u));
    P.Prop(QStringLiteral("Height"), &TvekComponent::Height, &TvekComponent::SetHeight);
    P.Prop(QStringLiteral("ClientHeight"), &D::ClientHeight, &D::SetClientHeight);
    P.Prop(QStringLiteral("Left"), &TvekComponent::Left, &TvekComponent::SetLeft);
    P.Prop(QStringLiteral("Position"), &D::Position, &D::SetPosition).Default(poScreenCenter);
    P.Prop(QStringLiteral("Top"), &TvekComponent::Top, &TvekComponent::SetTop);
    P.Prop(QStringLiteral("Width"), &TvekComponent::Width, &TvekComponent::SetWidth);
    P.Prop(QStringLiteral("ClientWidth"), &D::ClientWidth, &D::SetClientWidth);
    P.Prop(QStringLiteral("WindowState"), &D::WindowState, &D::SetWindowState).Default(wsNormal);
    P.Event(QStringLiteral("OnActivate"), &D::FOnActivate, &D::FOnActivate);
    P.Event(QStringLiteral("OnClick"), &D::FOnClick, &D::FOnClick);
    P.Event(QStringLiteral("OnCloseQuery"), &D::FOnCloseQuery, &D::FOnCloseQuery);
    P.Event(QStringLiteral("OnDeactivate"), &D::FOnDeactivate, &D::FOnDeactivate);
    P.Event(QStringLiteral("OnHide"), &D::FOnHide, &D::FOnHide);
    P.Event(QStringLiteral("OnKeyDown"), &D::FOnKeyDown, &D::FOnKeyDown);
    P.Event(QStringLiteral("OnKeyPress"), &D::FOnKeyPress, &D::FOnKeyPress);
    P.Event(QStringLiteral("OnKeyUp"), &D::FOnKeyUp, &D::FOnKeyUp);
    P.Event(QStringLiteral("OnShow"), &D::FOnShow, &D::FOnShow);
    P.Event(QStringLiteral("OnResize"), &D::FOnResize, &D::FOnResize);
}

QString TvekDialogPage::GetDescription() {
    return vekResources().Get(QStringLiteral("obDlgPage"));
}

void TvekDialogPage::ApplyGeometry() {
    if (FForm == nullptr || FApplying) return;
    // Keeps DoModify from copying the rounded geometry back. With Left at 10.4 the form goes to 10
    // and the page keeps 10.4.
    FApplying = true;
    FForm->setGeometry(RoundUnits(Left()), RoundUnits(Top()), std::max(RoundUnits(Width()), 0),
                       std::max(RoundUnits(Height()), 0));
    FApplying = false;
}

// Moves the form along one axis and keeps the other as the form has it. While FApplying is set the
// form is left alone, since a geometry transfer is already under way.
void TvekDialogPage::SetLeft(double Value) {
    TvekPage::SetLeft(Value);
    if (FForm && !FApplying) FForm->move(RoundUnits(Value), FForm->y());
}

void TvekDialogPage::SetTop(double Value) {
    TvekPage::SetTop(Value);
    if (FForm && !FApplying) FForm->move(FForm->x(), RoundUnits(Value));
}

void TvekDialogPage::SetWidth(double Value) {
    TvekPage::SetWidth(Value);
    // While loading, a client width that is already known wins: with ClientWidth 400 read first, a
    // later Width of 416 is stored but the form stays 400 wide.
    if (FForm == nullptr || FApplying || (IsLoading() && FClientWidth > 0)) return;
    FForm->resize(std::max(RoundUnits(Value), 0), FForm->height());
    // Read back from the form and not taken from Value, because the form's minimum or maximum size
    // may have limited it.
    FClientWidth = FForm->width();
}

// Follows the same rules as SetWidth, with FClientHeight deciding during loading.
void TvekDialogPage::SetHeight(double Value) {
    TvekPage::SetHeight(Value);
    if (FForm == nullptr || FApplying || (IsLoading() && FClientHeight > 0)) return;
    FForm->resize(FForm->width(), std::max(RoundUnits(Value), 0));
    FClientHeight = FForm->height();
}

// A Qt form's size is its client size: the frame belongs to the window system.
double TvekDialogPage::ClientWidth() const {
    // Without a form the last stored value is the answer.
    return FForm ? FForm->width() : FClientWidth;
}

double TvekDialogPage::ClientHeight() const {
    return FForm ? FForm->height() : FClientHeight;
}

void TvekDialogPage::SetClientWidth(double Value) {
    // A client area cannot be wider than the page, so such a value is ignored while loading. After
    // Width 416, a ClientWidth of 400 takes effect and sets both form and page to 400, while 450
    // would be dropped.
    if (IsLoading() && Value > Width()) return;
    FClientWidth = Value;
    if (FForm == nullptr) return;
    FForm->resize(std::max(RoundUnits(Value), 0), FForm->height());
    // Stores the width the form really took. The base setter is called directly because the page's
    // own SetWidth would resize the form once more.
    FApplying = true;
    TvekPage::SetWidth(FForm->width());
    FApplying = false;
}

// The vertical twin of SetClientWidth: the same limit during loading and the same way of storing
// the result.
void TvekDialogPage::SetClientHeight(double Value) {
    if (IsLoading() && Value > Height()) return;
    FClientHeight = Value;
    if (FForm == nullptr) return;
    FForm->resize(FForm->width(), std::max(RoundUnits(Value), 0));
    FApplying = true;
    TvekPage::SetHeight(FForm->height());
    FApplying = false;
}

void TvekDialogPage::SetCaption(const QString& Value) {
    FCaption = Value;
    if (FForm) FForm->setWindowTitle(Value);
}

void TvekDialogPage::SetColor(TAlphaColor Value) {
    FColor = Value;
    if (FForm == nullptr) return;
    // Starts from the form's present palette so that its other colours are kept; only the window
    // background changes.
    QPalette Palette = FForm->palette();
    Palette.setColor(QPalette::Window, QColor::fromRgba(Value));
    FForm->setPalette(Palette);
    FForm->setAutoFillBackground(true);
}

// Only the two centring values move the form; others are just remembered. Centring depends on the
// form's size, so Initialize calls this after ApplyGeometry.
void TvekDialogPage::SetPosition(TFormPosition Value) {
    FPosition = Value;
    if (FForm == nullptr) return;
    if (Value == poScreenCenter || Value == poDesktopCenter) vekora::vekCenterOnScreen(FForm.get());
}

int TvekDialogPage::ModalResult() const {
    return FForm ? FForm->ModalResult() : mrNone;
}

void TvekDialogPage::SetModalResult(int Value) {
    if (FForm) FForm->SetModalResult(TModalResult(Value));
}

// Runs one of the page's own routines with the page as the sender; an empty name or a missing
// report ends it early.
void TvekDialogPage::FormEvent(const QString& Routine) {
    TvekReport* R = ReportOf(this);
    if (R == nullptr || Routine.isEmpty()) return;
    RunInHandler(R, [&] { R->DoNotifyEvent(this, Routine, true); });
}

// Carries the form's geometry back to the page after the user moves or resizes it. The base
// setters are used, under FApplying, so that nothing is sent to the form again.
void TvekDialogPage::DoModify() {
    if (FForm == nullptr || FApplying) return;
    FApplying = true;
    TvekPage::SetLeft(FForm->x());
    TvekPage::SetTop(FForm->y());
    TvekPage::SetWidth(FForm->width());
    TvekPage::SetHeight(FForm->height());
    FApplying = false;
}

void TvekDialogPage::DoActivate() {
    // Centring happens while the form is hidden and is therefore not reported. Copying the
    // geometry here gives the activation routine the true position.
    DoModify();
    FormEvent(FOnActivate);
    TvekReport* R = ReportOf(this);
    // The page's routine runs first, then the hooks of the controls. Each hook has its own
    // RunInHandler, so one failure does not keep the others from running, and R may be null here.
    for (TvekComponent* Obj : AllObjects())
        if (auto* C = dynamic_cast<TvekDialogControl*>(Obj); C != nullptr && C->FOnActivate)
            RunInHandler(R, [&] { C->FOnActivate(this); });
}

// The script gets the current answer as element 1 and may change it. Without a routine, or if the
// call fails, CanClose keeps the value it came in with.
void TvekDialogPage::DoCloseQuery(bool& CanClose) {
    TvekReport* R = ReportOf(this);
    if (R == nullptr || FOnCloseQuery.isEmpty()) return;
    RunInHandler(R, [&] {
        Variant Params = VarArrayOf({Variant(qint64(ObjectToHandle(this))), Variant(CanClose)});
        R->DoParamEvent(FOnCloseQuery, Params, true);
        CanClose = Params.GetElement({1}).ToBool();
    });
}

// Prepares the form for showing: a visible form is hidden, then takes the stored geometry, then
// the position, which may override Left and Top, and last the window state. The hooks set here
// stay connected until ShowModal clears them.
void TvekDialogPage::Initialize() {
    if (FForm->isVisible()) FForm->hide();
    ApplyGeometry();
    SetPosition(FPosition);
    FForm->setWindowState(vekora::vekQtWindowState(FWindowState));
    FForm->FOnActivate = [this] { DoActivate(); };
    FForm->FOnDeactivate = [this] { FormEvent(FOnDeactivate); };
    FForm->FOnResize = [this] { FormEvent(FOnResize); };
    FForm->FOnShow = [this] { FormEvent(FOnShow); };
    FForm->OnCloseQuery = [this](TvekForm*, bool& CanClose) { DoCloseQuery(CanClose); };
}

void TvekDialogPage::ApplyBorderStyle() {
    Qt::WindowFlags Flags = Qt::Dialog;
    // bsNone drops the frame, and the two tool styles use a tool window in place of a dialog.
    // Other styles get a title bar with a close button.
    switch (FBorderStyle) {
    case bsNone: Flags |= Qt::FramelessWindowHint; break;
    case bsToolWindow:
    case bsSizeToolWin: Flags = Qt::Tool; break;
    default: Flags |= Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    }
    // Changing the flags makes Qt hide the window and may move it, so the geometry is saved and
    // set again.
    const QRect Geometry = FForm->geometry();
    FForm->setWindowFlags(Flags);
    FForm->setGeometry(Geometry);
    // These three styles must not be resized by the user. The other branch lifts the limits again,
    // which matters when an earlier showing had fixed the size.
    if (FBorderStyle == bsSingle || FBorderStyle == bsToolWindow || FBorderStyle == bsNone)
        FForm->setFixedSize(Geometry.size());
    else
        FForm->setMinimumSize(0, 0), FForm->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Shows the form and waits for its result. The steps depend on their order: geometry first, since
// ApplyBorderStyle freezes the size the form has by then, and the result reset to mrNone so that
// an earlier answer cannot count for this showing.
int TvekDialogPage::ShowModal() {
    Initialize();
    ApplyBorderStyle();
    FForm->SetModalResult(mrNone);
    FForm->FOnModify = [this](TObject*) { DoModify(); };
    const int Result = FForm->ShowModal();
    // Once the dialog is over, the form must stop calling script routines, and closing is refused
    // again as it was before the page was shown.
    FForm->FOnModify = nullptr;
    FForm->FOnActivate = nullptr;
    FForm->FOnDeactivate = nullptr;
    FForm->FOnResize = nullptr;
    FForm->FOnShow = nullptr;
    FForm->OnCloseQuery = [](TvekForm*, bool& CanClose) { CanClose = false; };
    return Result;
}

void TvekDialogPage::UpdateClientRect() {
    // Qt forms have no frame of their own inside their size: the client size is the form's size.
    FClientWidth = FForm->width();
    FClientHeight = FForm->height();
    if (FForm->isVisible()) FForm->hide();
}

// ---------------------------------------------------------------- designer drawing

void vekDrawDialogComponent(TvekDialogComponent* Component, TCanvas* Canvas) {
    if (Component == nullptr || Canvas == nullptr) return;
    // Component icons have a fixed size on the designer, so drawing sets 28 by 28 whatever was
    // stored before.
    Component->SetWidth(28);
    Component->SetHeight(28);
    const double X = RoundUnits(Component->Left());
    const double Y = RoundUnits(Component->Top());
    Canvas->Fill.Kind = bkSolid;
    Canvas->Fill.Color = TAlphaColor(0xFFF5F5F5u);
    Canvas->FillRect(QRectF(X, Y, 28, 28), 0, 0, AllCorners, 1);
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Thickness = 1;
    Canvas->Stroke.Color = TAlphaColor(0xFF000000u);
    Canvas->DrawRect(QRectF(X, Y, 28, 28), 0, 0, AllCorners, 1);
    Canvas->Stroke.Color = TAlphaColor(0xFFC0C0C0u);
    Canvas->DrawRect(QRectF(X + 1, Y + 1, 26, 26), 0, 0, AllCorners, 1);
    // The icon is looked up once per component. The flag is set even when no entry matches, so
    // that a missing icon does not cause a new search at each repaint.
    if (!Component->ImageIsLoaded()) {
        TvekObjectCollection* Objects = vekObjects();
        for (int I = 0; I < Objects->Count(); ++I) {
            TvekObjectItem* Item = Objects->GetObjectItem(I);
            // Needs the exact class, not an ancestor, and an entry that has a button image; the
            // first such entry is used.
            if (Item->ClassRef != Component->ClassType() || Item->ButtonImageIndex < 0) continue;
            QImage Icon;
            vekResources().LoadImageFromResouce(Icon, Item->ButtonImageIndex);
            Component->Image()->SetImage(Icon);
            break;
        }
        Component->SetImageIsLoaded(true);
    }
    if (!Component->Image()->IsEmpty()) {
        const QImage& Icon = Component->Image()->Image();
        Canvas->DrawBitmap(Icon, QRectF(0, 0, Icon.width(), Icon.height()), QRectF(X + 4, Y + 4, 21, 21), 1);
    }
    Canvas->Font.Family = QStringLiteral("Tahoma");
    Canvas->Font.Size = 10;
    Canvas->Font.Style = TFontStyles();
    Canvas->Fill.Color = TAlphaColor(0xFF000000u);
    const QString Name = Component->Name();
    const double TextWidth = Canvas->TextWidth(Name);
    // Centres the name under the box, whose middle is at X + 14. With X = 100 and a text 40 wide,
    // the rectangle runs from 93 to 135, centred on 114, with one spare unit on either side. It
    // starts 4 units below the box.
    Canvas->FillText(QRectF(X + 14 - TextWidth / 2 - 1, Y + 32, TextWidth + 2, 16), Name, false, 1, {},
                     TTextAlign::Center);
}

TModalResult vekRunDialogPage(TvekComponent* DialogPage) {
    auto* Page = dynamic_cast<TvekDialogPage*>(DialogPage);
    // A program that shows no windows (the command line, a test) cannot show a dialog and must not wait
    // for one: the dialog is taken as answered with its values as they are.
    if (Page == nullptr || !vekModalWindowsShown()) return mrOk;
    // Qt widgets belong to the GUI thread, and a thread-safe report may run on another one, so its
    // dialog counts as accepted without being shown.
    if (const TvekReport* R = ReportOf(Page); R != nullptr && R->EngineOptions()->EnableThreadSafe)
        return mrOk;
    return TModalResult(Page->ShowModal());
}

// The assignment replaces whatever was set before, so a host that wants its own way of showing
// dialogs must set it after this call.
void vekRegisterDialogClasses() {
    RegisterClasses({TvekDialogPage::StaticClass()});
    // Engines show the dialog pages through vekRunDialogPage unless their host set its own way.
    vekReportServices().RunDialogPage = vekRunDialogPage;
}

// States other than maximized and minimized, wsNormal among them, give a window without a special
// state.
Qt::WindowStates vekQtWindowState(TWindowState State) {
    if (State == wsMaximized) return Qt::WindowMaximized;
    if (State == wsMinimized) return Qt::WindowMinimized;
    return Qt::WindowNoState;
}

} // namespace vekora
