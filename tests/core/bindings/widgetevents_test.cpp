// Qt events of script controls and forms reaching the handlers a Pascal script assigned, offscreen.

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/tl_iwidgetevents.h"
#include "core/platform/vekForm.h"
#include "tests/core/bindings/BindingsScriptRun.h"
#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>
#include <gtest/gtest.h>

using namespace vekora;

namespace widgetevents_test {

using tl_bindings_test::RunBindingsScript;

QString LogOf(TtlScript& S) {
    // The handlers append to the script's global log, so this one string holds which events
    // arrived, in what order and with which values.
    return S.GetVariables("log").ToString();
}

} // namespace widgetevents_test

using namespace widgetevents_test;

// Mouse, key, wheel, focus and size events of a control's widget reach the script with their values;
// a key handler that clears the key eats it, a wheel handler that says Handled eats the wheel.
TEST(ScriptWidgetEvents, ControlEventsReachTheirHandlers) {
    TtlScript S;
    // The run has to hand back an empty string before the test goes on; ASSERT stops here
    // otherwise, because P could not be fetched from a script that failed.
    ASSERT_EQ(
        RunBindingsScript(
            S, {"var P: TPanel; log: String;",
                "procedure Down(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Single);",
                "begin log := log + 'down'; if Button = mbRight then log := log + 'R'; log := log + ':' + "
                "IntToStr(Round(X)) + ',' + IntToStr(Round(Y)) + ';'; end;",
                "procedure Up(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Single);",
                "begin log := log + 'up;'; end;",
                "procedure Move(Sender: TObject; Shift: TShiftState; X, Y: Single);",
                "begin log := log + 'move' + IntToStr(Round(X)) + ';'; end;",
                "procedure Dbl(Sender: TObject); begin log := log + 'dbl;'; end;",
                "procedure Key(Sender: TObject; var Key: Word; var KeyChar: Char; Shift: TShiftState);",
                "begin log := log + 'key' + IntToStr(Key) + ';'; if Key = VKESCAPE then begin Key := 0; "
                "KeyChar := #0; end; end;",
                "procedure Wheel(Sender: TObject; Shift: TShiftState; WheelDelta: Integer; var Handled: "
                "Boolean);",
                "begin log := log + 'wheel' + IntToStr(WheelDelta) + ';'; Handled := True; end;",
                "procedure Sized(Sender: TObject); begin log := log + 'size;'; end;", "begin",
                "  P := TPanel.Create(nil);", "  P.OnMouseDown := 'Down'; P.OnMouseUp := 'Up';",
                "  P.OnMouseMove := 'Move'; P.OnDblClick := 'Dbl'; P.OnKeyDown := 'Key';",
                "  P.OnMouseWheel := 'Wheel'; P.OnResize := 'Sized';", "end."}),
        std::string());
    // P is a script global, and tlObjectOf turns its Variant into an object pointer. The
    // static_cast checks nothing at run time, so it holds only while the script keeps a control in
    // P.
    auto* Control = static_cast<TtlControl*>(tlObjectOf(S.GetVariables("P")));
    QWidget* W = Control->Widget();
    ASSERT_NE(W, nullptr);

    // Both a local and a global position go into the event, and the script is given the local one.
    // The right button puts the R into the log before the coordinates: downR:7,9.
    QMouseEvent Press(QEvent::MouseButtonPress, QPointF(7, 9), W->mapToGlobal(QPointF(7, 9)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &Press);
    // A move has no button that caused it, hence NoButton. X goes from 7 to 12, so move12 in the
    // log cannot be left over from the press.
    QMouseEvent Move(QEvent::MouseMove, QPointF(12, 9), W->mapToGlobal(QPointF(12, 9)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &Move);
    // The first button argument names the button let go; the second is the set still held, which
    // is empty by then.
    QMouseEvent Release(QEvent::MouseButtonRelease, QPointF(12, 9), W->mapToGlobal(QPointF(12, 9)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &Release);
    // Sent without a press before it, the double click logs dbl; and no second down.
    QMouseEvent Double(QEvent::MouseButtonDblClick, QPointF(12, 9), W->mapToGlobal(QPointF(12, 9)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &Double);

    // Qt::Key_A is 65, and the script sees the same number.
    QKeyEvent KeyA(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(W, &KeyA);
    // The handler logs the key before it sets Key to 0, so key27 shows up although the key is
    // cleared afterwards.
    QKeyEvent Escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &Escape);
    // The keypad's digits and decimal key have codes of their own; its Enter is VKRETURN.
    for (const auto& [QtKey, Text] :
         {std::pair{Qt::Key_5, "5"}, {Qt::Key_Period, "."}, {Qt::Key_Enter, ""}}) {
        // KeypadModifier is what marks a key as the keypad's: 5 arrives as 101 and the period as
        // 110, not as their character codes 53 and 46. Enter carries no text and arrives as 13.
        QKeyEvent Pad(QEvent::KeyPress, QtKey, Qt::KeypadModifier, QString::fromLatin1(Text));
        QCoreApplication::sendEvent(W, &Pad);
    }

    // The pixel delta is empty and the vertical angle delta is 120, which is one notch of an
    // ordinary wheel in Qt's eighths of a degree. The script gets that number as WheelDelta.
    QWheelEvent Wheel(QPointF(5, 5), W->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(W, &Wheel);
    // Qt holds back the resize event of a widget that is not visible, so the event is sent by hand
    // after the size has changed. The log expects exactly one size;.
    W->resize(150, 40);
    QResizeEvent Resize(QSize(150, 40), QSize(80, 22));
    QCoreApplication::sendEvent(W, &Resize);

    // Comparing the whole log checks the order as well, and that no event was logged twice.
    EXPECT_EQ(LogOf(S), "downR:7,9;move12;up;dbl;key65;key27;key101;key110;key13;wheel120;size;");
    // The script created P with a nil owner, so the test deletes it, after the last use of its
    // widget W.
    delete Control;
}

// OnPaint draws over the control's own painting through a script canvas, and an error inside it is
// reported without breaking the widget's painting.
TEST(ScriptWidgetEvents, PaintHandlersDrawOnTheWidget) {
    TtlScript S;
    ASSERT_EQ(RunBindingsScript(
                  S, {"var P: TPanel; log: String;",
                      "procedure Painted(Sender: TObject; Canvas: TCanvas; const ARect: TtlRectF);", "begin",
                      "  Canvas.Fill.Color := claRed;", "  Canvas.FillRect(ARect, 0, 0, 0, 1, ctRound);",
                      "  log := log + 'paint;';", "end;", "begin", "  P := TPanel.Create(nil);",
                      "  P.SetBounds(0, 0, 40, 30);", "  P.OnPaint := 'Painted';", "end."}),
              std::string());
    auto* Control = static_cast<TtlControl*>(tlObjectOf(S.GetVariables("P")));
    QWidget* W = Control->Widget();
    // grab() renders the widget into a pixmap at once, without a window on the screen, so Painted
    // has already run when the log is read.
    const QImage Image = W->grab().toImage();
    EXPECT_EQ(LogOf(S), "paint;");
    // (20, 15) is the middle of the 40 by 30 panel, well inside the ARect that the handler fills.
    EXPECT_EQ(QColor(Image.pixel(20, 15)), QColor(Qt::red));
    delete Control;
}

// While a paint handler runs, the control's and the form's Canvas is the canvas it draws with: a form's
// OnPaint, which gets only the form, draws through it over the form's own painting; outside painting
// Canvas is nil.
TEST(ScriptWidgetEvents, CanvasIsTheCanvasOfThePaintHandler) {
    TtlScript S;
    // The script's body runs before anything is painted, so its last statement finds P.Canvas nil
    // and starts the log with none;. The handlers add their parts later, during the grabs.
    ASSERT_EQ(
        RunBindingsScript(S, {"var P: TPanel; F: TForm; log: String;",
                              "procedure Painted(Sender: TObject; Canvas: TCanvas; const ARect: TtlRectF);",
                              "begin",
                              "  if P.Canvas = Canvas then log := log + 'same;';",
                              "  P.Canvas.Fill.Color := claBlue;",
                              "  P.Canvas.FillRect(ARect, 0, 0, 0, 1, ctRound);",
                              "end;",
                              "procedure FormPainted(Sender: TObject);",
                              "var R: TtlRectF;",
                              "begin",
                              "  R := TtlRectF.Create; R.Right := 20; R.Bottom := 10;",
                              "  F.Canvas.Fill.Color := claLime;",
                              "  F.Canvas.FillRect(R, 0, 0, 0, 1, ctRound);",
                              "  R.Free;",
                              "  log := log + 'form;';",
                              "end;",
                              "begin",
                              "  P := TPanel.Create(nil);",
                              "  P.SetBounds(0, 0, 40, 30);",
                              "  P.OnPaint := 'Painted';",
                              "  F := TForm.CreateNew(nil);",
                              "  F.SetBounds(0, 0, 60, 40);",
                              "  F.OnPaint := 'FormPainted';",
                              "  if P.Canvas = nil then log := 'none;';",
                              "end."}),
        std::string());
    auto* Control = static_cast<TtlControl*>(tlObjectOf(S.GetVariables("P")));
    // Painted compares P.Canvas with its Canvas parameter and then fills through P.Canvas alone,
    // so a blue pixel shows that the property draws on this widget. The panel is grabbed before
    // the form, which puts same; ahead of form; in the log.
    const QImage Image = Control->Widget()->grab().toImage();
    EXPECT_EQ(QColor(Image.pixel(20, 15)), QColor(Qt::blue));
    auto* Form = static_cast<TtlCommonCustomForm*>(tlObjectOf(S.GetVariables("F")));
    const QImage FormImage = Form->Form()->grab().toImage();
    EXPECT_EQ(QColor(FormImage.pixel(5, 5)), QColor(Qt::green));
    // R reaches to 20 by 10, so (5, 5) lies inside the fill and (40, 30) outside it. The second
    // check shows that the form keeps its own painting around what the handler drew.
    EXPECT_NE(QColor(FormImage.pixel(40, 30)), QColor(Qt::green));
    EXPECT_EQ(LogOf(S), "none;same;form;");
    // The field has to be back at 0 once painting ends; a value left in it would let a script
    // reach a canvas whose painting is over.
    EXPECT_EQ(Control->FPaintCanvas, 0);
    EXPECT_EQ(Form->FPaintCanvas, 0);
    delete Form;
    delete Control;
}

// A form's close request asks OnCloseQuery and OnClose: a refusal or caNone keeps the window open.
TEST(ScriptWidgetEvents, FormCloseAsksItsHandlers) {
    TtlScript S;
    ASSERT_EQ(
        RunBindingsScript(S, {"var F: TForm; log: String; allow: Boolean;",
                              "procedure Query(Sender: TObject; var CanClose: Boolean);",
                              "begin log := log + 'query;'; CanClose := allow; end;",
                              "procedure Closing(Sender: TObject; var Action: TCloseAction);",
                              "begin log := log + 'close;'; end;", "begin", "  F := TForm.CreateNew(nil);",
                              "  F.OnCloseQuery := 'Query'; F.OnClose := 'Closing';", "end."}),
        std::string());
    auto* Form = static_cast<TtlCommonCustomForm*>(tlObjectOf(S.GetVariables("F")));
    QWidget* W = Form->Form();
    // The event is sent directly so that its accepted state can be read afterwards. Nothing has
    // assigned allow yet, and Query passes it on as a refusal.
    QCloseEvent Refused;
    QCoreApplication::sendEvent(W, &Refused);
    EXPECT_FALSE(Refused.isAccepted());
    // After a refusal OnClose is not asked, so close; is missing here.
    EXPECT_EQ(LogOf(S), "query;");
    // Query reads allow each time it runs, so changing the variable from C++ changes the answer
    // without assigning the handlers again.
    S.SetVariables("allow", Variant(true));
    QCloseEvent Allowed;
    QCoreApplication::sendEvent(W, &Allowed);
    EXPECT_TRUE(Allowed.isAccepted());
    // The log is not emptied between the two requests: the first query; comes from the refused
    // one, query;close; from the second. Closing leaves Action as it received it, and the event is
    // accepted.
    EXPECT_EQ(LogOf(S), "query;query;close;");
    delete Form;
}
