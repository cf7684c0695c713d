/*
 * Turns Qt events of one watched widget into calls of the handlers stored on its control or form.
 * A control's event is first translated by the helpers below (shift state, key code, button, drag
 * data), then passed to the handler under a guard. Returning false lets the widget go on with the
 * event, and returning true ends it here. Paint events are sent to the widget a second time from
 * inside the filter, with FInPaint set, so that script drawing can go before or after the widget's
 * own.
 */
#include "core/bindings/tl_iwidgetevents.h"

#include "core/bindings/tl_iformsrtti.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekUtils.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

namespace vekora {

// Modifiers and buttons end up in one set: Shift held with the left button gives ssShift and
// ssLeft. Key events leave Buttons at its default and so report modifiers only.
TShiftState tlShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
    TShiftState S;
    if (Modifiers & Qt::ShiftModifier) S.Include(ssShift);
    if (Modifiers & Qt::AltModifier) S.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier) S.Include(ssCtrl);
    if (Modifiers & Qt::MetaModifier) S.Include(ssCommand);
    if (Buttons & Qt::LeftButton) S.Include(ssLeft);
    if (Buttons & Qt::RightButton) S.Include(ssRight);
    if (Buttons & Qt::MiddleButton) S.Include(ssMiddle);
    return S;
}

namespace {
namespace tl_iwidgetevents_cpp {

// Scripts speak the common virtual-key codes: letters and digits are their upper-case characters, the
// named keys have the numbers of the key-code constants; the digits and the decimal key of the numeric
// keypad have codes of their own (VKNUMPAD0 to VKNUMPAD9, VKDECIMAL).
// Makes a canvas the one a control or form gives as Canvas while its paint handler runs.
class TPaintCanvasScope {
public:
    // FSaved takes the old handle in the initializer list, before the body overwrites the slot.
    TPaintCanvasScope(TObjectHandle& Slot, TtlScriptCanvas* Canvas) : FSlot(Slot), FSaved(Slot) {
        Slot = ObjectToHandle(Canvas);
    }
    // Puts back the earlier handle and not zero, so a paint nested in another gives the outer one
    // its canvas again. It also runs when the handler leaves by an exception.
    ~TPaintCanvasScope() { FSlot = FSaved; }
    TPaintCanvasScope(const TPaintCanvasScope&) = delete;
    TPaintCanvasScope& operator=(const TPaintCanvasScope&) = delete;

private:
    TObjectHandle& FSlot;
    TObjectHandle FSaved;
};

// The keypad test comes first because Qt gives both sets of digits the same key value: 5 on the
// keypad becomes 96 + 5 = 101, 5 on the main row stays 53. A result of 0 means the key has no code
// here.
quint16 KeyCodeOf(int QtKey, Qt::KeyboardModifiers Modifiers) {
    if (Modifiers & Qt::KeypadModifier) {
        if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) return quint16(96 + (QtKey - Qt::Key_0));
        // Keyboard layouts differ in whether the decimal key types a period or a comma, so both
        // give the same code.
        if (QtKey == Qt::Key_Period || QtKey == Qt::Key_Comma) return 110;
    }
    // Qt's values for these keys are already the upper-case character codes, so A is 65 with or
    // without Shift.
    if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9))
        return quint16(QtKey);
    // F5 gives 112 + 4 = 116. Keys above F12 go on to the switch and end at 0.
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F12) return quint16(112 + (QtKey - Qt::Key_F1));
    switch (QtKey) {
    case Qt::Key_Cancel: return 3;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. Scripts get 9 for both and tell them apart by
    // ssShift.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Help: return 47;
    case Qt::Key_Super_L: return 91;
    case Qt::Key_Super_R: return 92;
    case Qt::Key_Menu: return 93;
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Slash: return 111;
    case Qt::Key_NumLock: return 144;
    case Qt::Key_ScrollLock: return 145;
    default: return 0;
    }
}

TMouseButton ButtonOf(Qt::MouseButton Button) {
    if (Button == Qt::RightButton) return mbRight;
    if (Button == Qt::MiddleButton) return mbMiddle;
    return mbLeft;
}

// Copies what a script may need out of the mime data; null gives an empty object. Only local files
// enter Files, so a drag of one file and one web address lists one name.
TDragObject DragOf(const QMimeData* Mime) {
    TDragObject D;
    if (Mime == nullptr) return D;
    for (const QUrl& Url : Mime->urls())
        if (Url.isLocalFile()) D.Files << Url.toLocalFile();
    if (Mime->hasText()) D.Data = Variant(Mime->text());
    return D;
}

} // namespace tl_iwidgetevents_cpp
} // namespace

using namespace tl_iwidgetevents_cpp;

// The widget is the QObject parent and destroys the filter with itself. The control is only
// borrowed, and installing the filter is left to the caller.
TtlControlEventFilter::TtlControlEventFilter(TtlControl* AControl, QWidget* Widget)
    : QObject(Widget), FControl(AControl) {}

bool TtlControlEventFilter::eventFilter(QObject* Watched, QEvent* Event) {
    auto* W = qobject_cast<QWidget*>(Watched);
    if (W == nullptr || W != FControl->Widget()) return false;
    TtlControl* C = FControl;
    switch (Event->type()) {
    // Qt sends this in place of the second press, so a double click gives one OnMouseDown but two
    // OnMouseUp.
    case QEvent::MouseButtonDblClick: C->Fire(C->FOnDblClick); break;
    case QEvent::FocusIn: C->Fire(C->FOnEnter); break;
    case QEvent::FocusOut: C->Fire(C->FOnExit); break;
    case QEvent::Enter: C->Fire(C->FOnMouseEnter); break;
    case QEvent::Leave: C->Fire(C->FOnMouseLeave); break;
    case QEvent::Resize:
        // Children are realigned first, so that OnResize finds them placed for the new size.
        vekora::tlRealignChildren(C);
        C->Fire(C->FOnResize);
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const TKeyEvent& Handler = Event->type() == QEvent::KeyPress ? C->FOnKeyDown : C->FOnKeyUp;
        if (!Handler) break;
        auto* K = static_cast<QKeyEvent*>(Event);
        quint16 Key = KeyCodeOf(K->key(), K->modifiers());
        // Keys that produce no text, such as the arrows, give a null character; of a longer text
        // only the first character is passed.
        QChar KeyChar = K->text().isEmpty() ? QChar() : K->text().at(0);
        C->Guard([&] { Handler(C, Key, KeyChar, tlShiftOf(K->modifiers())); });
        // A handler that clears both the key and its character has eaten the key.
        return Key == 0 && KeyChar.isNull();
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const TMouseEvent& Handler =
            Event->type() == QEvent::MouseButtonPress ? C->FOnMouseDown : C->FOnMouseUp;
        if (!Handler) break;
        auto* M = static_cast<QMouseEvent*>(Event);
        const QPointF P = M->position();
        C->Guard([&] {
            // On release, buttons() no longer holds the button just let go. Adding button() keeps
            // it in the shift state: releasing the left button alone still reports ssLeft.
            Handler(C, ButtonOf(M->button()), tlShiftOf(M->modifiers(), M->buttons() | M->button()),
                    float(P.x()), float(P.y()));
        });
        break;
    }
    case QEvent::MouseMove: {
        if (!C->FOnMouseMove) break;
        auto* M = static_cast<QMouseEvent*>(Event);
        const QPointF P = M->position();
        C->Guard(
            [&] { C->FOnMouseMove(C, tlShiftOf(M->modifiers(), M->buttons()), float(P.x()), float(P.y())); });
        break;
    }
    case QEvent::Wheel: {
        if (!C->FOnMouseWheel) break;
        auto* Wh = static_cast<QWheelEvent*>(Event);
        // Stays false unless the handler sets it, so the widget scrolls as usual by default.
        bool Handled = false;
        C->Guard([&] {
            C->FOnMouseWheel(C, tlShiftOf(Wh->modifiers(), Wh->buttons()), Wh->angleDelta().y(), Handled);
        });
        return Handled;
    }
    case QEvent::Paint: return Paint(W, Event);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt derives the enter event from the move event, so one cast serves both.
        auto* D = static_cast<QDragMoveEvent*>(Event);
        const TDragObject Data = DragOf(D->mimeData());
        const QPointF P = D->position();
        if (Event->type() == QEvent::DragEnter && C->FOnDragEnter)
            C->Guard([&] { C->FOnDragEnter(C, Data, P); });
        // Asked on entering too: Qt sends no moves to a widget that refused the enter event.
        if (C->FOnDragOver) {
            bool Accept = false;
            C->Guard([&] { C->FOnDragOver(C, Data, P, Accept); });
            if (Accept)
                D->acceptProposedAction();
            else
                D->ignore();
            // The answer is final either way; passed on, the event could have it changed by the
            // widget.
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        if (!C->FOnDragDrop) break;
        auto* D = static_cast<QDropEvent*>(Event);
        const TDragObject Data = DragOf(D->mimeData());
        C->Guard([&] { C->FOnDragDrop(C, Data, D->position()); });
        D->acceptProposedAction();
        C->Fire(C->FOnDragEnd);
        return true;
    }
    case QEvent::DragLeave: C->Fire(C->FOnDragLeave); break;
    default: break;
    }
    return false;
}

bool TtlControlEventFilter::Paint(QWidget* Widget, QEvent* Event) {
    TtlControl* C = FControl;
    if (FInPaint || (!C->FOnPainting && !C->FOnPaint)) return false;
    const QRectF Area = Widget->rect();
    const auto RunPaint = [&](const TOnPaintEvent& Handler) {
        if (!Handler) return;
        // Each handler gets its own painter, ended when this lambda returns. Qt allows one active
        // painter per widget, so one left open would block the widget's own painting. Locals go in
        // reverse order: the slot is restored before the canvas and painter disappear.
        QPainter Painter(Widget);
        TtlScriptCanvas Canvas(&Painter);
        const TPaintCanvasScope Scope(C->FPaintCanvas, &Canvas);
        C->Guard([&] { Handler(C, &Canvas, Area); });
    };
    // OnPainting draws under the control's own painting and OnPaint over it: the widget paints in
    // between, while this filter steps aside.
    RunPaint(C->FOnPainting);
    // The event sent below comes back through this filter; the flag makes it pass, where it would
    // otherwise recurse without end.
    FInPaint = true;
    QCoreApplication::sendEvent(Widget, Event);
    FInPaint = false;
    RunPaint(C->FOnPaint);
    return true;
}

TtlFormEventFilter::TtlFormEventFilter(TtlCommonCustomForm* AForm, QWidget* Widget)
    : QObject(Widget), FForm(AForm) {}

bool TtlFormEventFilter::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched != parent()) return false;
    TtlCommonCustomForm* F = FForm;
    // Gives true when there is no handler or it ran through, false when it raised.
    const auto Fire = [F](const TNotifyEvent& Handler) {
        return !Handler || vekora::vekGuard([&] { Handler(F); });
    };
    switch (Event->type()) {
    case QEvent::WindowActivate: Fire(F->FOnActivate); break;
    case QEvent::WindowDeactivate: Fire(F->FOnDeactivate); break;
    case QEvent::Resize:
        vekora::tlRealignChildren(F);
        Fire(F->FOnResize);
        break;
    case QEvent::Paint: {
        if (FInPaint || !F->FOnPaint) break;
        // The form paints itself first; OnPaint then draws over it through Canvas.
        FInPaint = true;
        QCoreApplication::sendEvent(Watched, Event);
        FInPaint = false;
        // Opened only after the form has finished painting, since two painters cannot be active on
        // it together.
        QPainter Painter(static_cast<QWidget*>(Watched));
        TtlScriptCanvas Canvas(&Painter);
        const TPaintCanvasScope Scope(F->FPaintCanvas, &Canvas);
        Fire(F->FOnPaint);
        return true;
    }
    case QEvent::Close: {
        bool CanClose = true;
        TCloseAction Action = caHide;
        // A handler that raises keeps the window open: closing stays the user's decision.
        if (!vekora::vekGuard([&] { CanClose = F->CloseQuery(); })) CanClose = false;
        // OnClose is asked only once CloseQuery has agreed. If it raises, the action becomes
        // caNone and the window stays open, whatever the handler had set before.
        if (CanClose && F->FOnClose && !vekora::vekGuard([&] { F->FOnClose(F, Action); })) Action = caNone;
        if (!CanClose || Action == caNone) {
            Event->ignore();
            return true;
        }
        break;
    }
    default: break;
    }
    return false;
}

} // namespace vekora
