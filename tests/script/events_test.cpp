// Event bridges: a control fires its native events and script procedures assigned to them see the
// arguments and change the var ones.

#include "rtl/Component.h"
#include "rtl/TypInfo.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_ievents.h"
#include <gtest/gtest.h>

using namespace vekora;

// A control with public event fields, so a test can fire an event by calling the field, as native
// code would, and then look at the arguments it passed.
class TEventsTestControl : public TComponent {
    VEK_CLASS(TEventsTestControl, TComponent)
public:
    explicit TEventsTestControl(TComponent* AOwner) : TComponent(AOwner) {}
    // Each event is registered with the same field for both accessors. The names must match those
    // given to AddEvent in EventsRun, since the script assigns its handlers by these names.
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Event("OnKeyDown", &TEventsTestControl::FOnKeyDown, &TEventsTestControl::FOnKeyDown);
        P.Event("OnCloseQuery", &TEventsTestControl::FOnCloseQuery, &TEventsTestControl::FOnCloseQuery);
        P.Event("OnMouseWheel", &TEventsTestControl::FOnMouseWheel, &TEventsTestControl::FOnMouseWheel);
    }
    TKeyEvent FOnKeyDown;
    TCloseQueryEvent FOnCloseQuery;
    TMouseWheelEvent FOnMouseWheel;
};

namespace events_test {

// Compiles the handlers together with a main body that only assigns them, then runs that body
// once. The handlers themselves run later, when a test calls the control's event fields.
struct EventsRun {
    explicit EventsRun(const QStringList& Handlers, const QString& Assign) {
        S.AddRTTI();
        S.Add(QString(), new TtlClassesFunctions(&S));
        TtlClassVariable* Cls = S.AddClass(TEventsTestControl::StaticClass(), QStringLiteral("TComponent"));
        // Each event name is paired with the bridge class for its native signature. The bridge
        // turns the native arguments into script values and carries the var ones back.
        Cls->AddEvent(QStringLiteral("OnKeyDown"), tlEventClassOf<TtlKeyEvent>());
        Cls->AddEvent(QStringLiteral("OnCloseQuery"), tlEventClassOf<TtlCloseQueryEvent>());
        Cls->AddEvent(QStringLiteral("OnMouseWheel"), tlEventClassOf<TtlMouseWheelEvent>());
        S.AddObject(QStringLiteral("Ctl"), &Ctl);
        S.SetSyntaxType(QStringLiteral("PascalScript"));
        // The variable is declared ahead of the handlers because their bodies assign to it.
        QStringList Lines{QStringLiteral("var seen: Integer;")};
        Lines << Handlers << QStringLiteral("begin") << Assign << QStringLiteral("end.");
        S.SetLines(Lines);
        // The result is only stored here, since a fatal gtest assertion cannot be used in a
        // constructor. Tests must check Compiled before they fire an event.
        Compiled = S.Compile();
        if (Compiled) S.Execute();
    }
    // The destructor body runs before any member is destroyed, so the script is cleared while Ctl,
    // which it knows by address, still exists.
    ~EventsRun() { S.Clear(); }

    // Ctl is declared before S and is therefore destroyed after it. Swapping the two would leave
    // the script with the address of a dead control during its own destruction.
    TEventsTestControl Ctl{nullptr};
    TtlScript S;
    bool Compiled = false;
};

} // namespace events_test

using namespace events_test;

TEST(EventBridges, KeyHandlerWritesKeyAndKeyCharBack) {
    struct Case {
        const char* Body;
        quint16 Key;
        QChar KeyChar;
    };
    // Key starts as 65 and KeyChar as 'a'. The script sees KeyChar as a string, but the native
    // argument is one character: 'xyz' comes back as its first character 'x', and an empty string
    // as the null character. An empty body must leave both values as they were.
    const Case Cases[] = {{"Key := 0;", 0, u'a'},
                          {"", 65, u'a'},
                          {"KeyChar := 'xyz';", 65, u'x'},
                          {"KeyChar := '';", 65, QChar(0)}};
    for (const Case& C : Cases) {
        EventsRun R(
            {"procedure KeyH(Sender: TObject; var Key: Integer; var KeyChar: String; Shift: Integer);",
             "begin seen := Shift; " + QString::fromLatin1(C.Body) + " end;"},
            "Ctl.OnKeyDown := 'KeyH';");
        ASSERT_TRUE(R.Compiled) << R.S.ErrorMsg().toStdString();
        // Shows that assigning the procedure's name in the script bound the native event, before
        // the test calls it.
        ASSERT_TRUE(R.Ctl.FOnKeyDown);
        quint16 Key = 65;
        QChar KeyChar = u'a';
        R.Ctl.FOnKeyDown(&R.Ctl, Key, KeyChar, TShiftState{ssShift, ssCommand});
        EXPECT_EQ(Key, C.Key) << C.Body;
        EXPECT_EQ(KeyChar, C.KeyChar) << C.Body;
        // The shift state reaches the script as an integer with one bit per key: ssShift gives 1
        // and ssCommand 512, so the handler sees 513.
        EXPECT_EQ(R.S.GetVariables("seen").ToInt64(), 1 + 512);
    }
}

TEST(EventBridges, BadKeyLeavesTheNativeEventAlone) {
    // 70000 does not fit the 16-bit native key, whose largest value is 65535. The handler also
    // sets a valid KeyChar, which must not be written back either: the arguments are changed
    // together or not at all.
    EventsRun R({"procedure KeyH(Sender: TObject; var Key: Integer; var KeyChar: String; Shift: Integer);",
                 "begin Key := 70000; KeyChar := 'z'; end;"},
                "Ctl.OnKeyDown := 'KeyH';");
    ASSERT_TRUE(R.Compiled) << R.S.ErrorMsg().toStdString();
    quint16 Key = 65;
    QChar KeyChar = u'a';
    // The conversion error leaves through the native event call, so the code that fires an event
    // gets to see it.
    EXPECT_THROW(R.Ctl.FOnKeyDown(&R.Ctl, Key, KeyChar, TShiftState{}), EConvertError);
    EXPECT_EQ(Key, 65);
    EXPECT_EQ(KeyChar, u'a');
}

TEST(EventBridges, BooleanVarArgumentsComeBack) {
    EventsRun R({"procedure CQ(Sender: TObject; var CanClose: Boolean);", "begin CanClose := False; end;",
                 "procedure MW(Sender: TObject; Shift, WheelDelta: Integer; var Handled: Boolean);",
                 "begin seen := WheelDelta; Handled := True; end;"},
                "Ctl.OnCloseQuery := 'CQ'; Ctl.OnMouseWheel := 'MW';");
    ASSERT_TRUE(R.Compiled) << R.S.ErrorMsg().toStdString();
    // Each flag starts as the opposite of what its handler assigns, so neither check can pass
    // without a write back.
    bool CanClose = true, Handled = false;
    R.Ctl.FOnCloseQuery(&R.Ctl, CanClose);
    R.Ctl.FOnMouseWheel(&R.Ctl, TShiftState{}, -120, Handled);
    EXPECT_FALSE(CanClose);
    EXPECT_TRUE(Handled);
    // The negative wheel delta must keep its sign on the way into the script.
    EXPECT_EQ(R.S.GetVariables("seen").ToInt64(), -120);
}

// A second control for events that carry records or objects, which the script receives as
// wrappers, next to the plain mouse values. Its fields are public for the same reason: tests fire
// them directly.
class TEventsPointerControl : public TComponent {
    VEK_CLASS(TEventsPointerControl, TComponent)
public:
    explicit TEventsPointerControl(TComponent* AOwner) : TComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Event("OnMouseDown", &TEventsPointerControl::FOnMouseDown, &TEventsPointerControl::FOnMouseDown);
        P.Event("OnMouseMove", &TEventsPointerControl::FOnMouseMove, &TEventsPointerControl::FOnMouseMove);
        P.Event("OnPaint", &TEventsPointerControl::FOnPaint, &TEventsPointerControl::FOnPaint);
        P.Event("OnDragOver", &TEventsPointerControl::FOnDragOver, &TEventsPointerControl::FOnDragOver);
        P.Event("OnDragDrop", &TEventsPointerControl::FOnDragDrop, &TEventsPointerControl::FOnDragDrop);
    }
    TMouseEvent FOnMouseDown;
    TMouseMoveEvent FOnMouseMove;
    TOnPaintEvent FOnPaint;
    TDragOverEvent FOnDragOver;
    TDragDropEvent FOnDragDrop;
};

namespace events_test {

// A script whose handlers record what they saw in `got` and may keep a wrapper in `kept`.
struct PointerEventsRun {
    // The main body assigns all five events, so Handlers must define MD, MM, PT, DOv and DDr even
    // when a test fires only one of them.
    explicit PointerEventsRun(const QStringList& Handlers) {
        S.AddRTTI();
        S.Add(QString(), new TtlClassesFunctions(&S));
        TtlClassVariable* Cls =
            S.AddClass(TEventsPointerControl::StaticClass(), QStringLiteral("TComponent"));
        Cls->AddEvent(QStringLiteral("OnMouseDown"), tlEventClassOf<TtlMouseEvent>());
        Cls->AddEvent(QStringLiteral("OnMouseMove"), tlEventClassOf<TtlMouseMoveEvent>());
        Cls->AddEvent(QStringLiteral("OnPaint"), tlEventClassOf<TtlOnPaintEvent>());
        Cls->AddEvent(QStringLiteral("OnDragOver"), tlEventClassOf<TtlDragOverEvent>());
        Cls->AddEvent(QStringLiteral("OnDragDrop"), tlEventClassOf<TtlDragDropEvent>());
        S.AddObject(QStringLiteral("Ctl"), &Ctl);
        S.SetSyntaxType(QStringLiteral("PascalScript"));
        QStringList Lines{QStringLiteral("var got: String; kept: TObject;")};
        Lines << Handlers << QStringLiteral("begin")
              << QStringLiteral("Ctl.OnMouseDown := 'MD'; Ctl.OnMouseMove := 'MM'; Ctl.OnPaint := 'PT';")
              << QStringLiteral("Ctl.OnDragOver := 'DOv'; Ctl.OnDragDrop := 'DDr';")
              << QStringLiteral("end.");
        S.SetLines(Lines);
        Compiled = S.Compile();
        if (Compiled) S.Execute();
    }
    ~PointerEventsRun() { S.Clear(); }
    // Every handler overwrites `got`, so it has to be read after one event and before the next is
    // fired.
    std::string Got() { return S.GetVariables("got").ToString().toStdString(); }

    TEventsPointerControl Ctl{nullptr};
    TtlScript S;
    bool Compiled = false;
};

// PT and DOv change their wrappers on purpose, to show that the native values stay as they were,
// and keep them to test their lifetime. In DOv, Accept is computed before 'c' is added: with two
// files it becomes True, while the other order would count three and refuse.
const QStringList PointerHandlers{
    "procedure MD(Sender: TObject; Button, Shift: Integer; X, Y: Double);",
    "begin got := IntToStr(Button) + ' ' + IntToStr(Shift) + ' ' + FloatToStr(X) + ' ' + FloatToStr(Y); end;",
    "procedure MM(Sender: TObject; Shift: Integer; X, Y: Double);",
    "begin got := IntToStr(Shift) + ' ' + FloatToStr(X + Y); end;",
    "procedure PT(Sender: TObject; Canvas: TObject; R: TtlRectF);",
    "begin got := FloatToStr(R.Left) + ' ' + FloatToStr(R.Bottom); R.Left := 99; kept := R; end;",
    "procedure DOv(Sender: TObject; Data: TtlDragObject; P: TtlPointF; var Accept: Boolean);",
    "begin got := TComponent(Data.Source).Name + ' ' + Data.Files.CommaText + ' ' + FloatToStr(P.pX);",
    "  Accept := Data.Files.Count = 2; Data.Files.Add('c'); kept := Data; end;",
    "procedure DDr(Sender: TObject; Data: TtlDragObject; P: TtlPointF);",
    "begin got := FloatToStr(P.pY) + ' ' + IntToStr(Data.Files.Count); end;"};

} // namespace events_test

TEST(EventBridges, MouseAndPaintArguments) {
    PointerEventsRun R(PointerHandlers);
    ASSERT_TRUE(R.Compiled) << R.S.ErrorMsg().toStdString();
    R.Ctl.FOnMouseDown(&R.Ctl, mbMiddle, TShiftState{ssCtrl, ssCommand}, 1.5f, 2.0f);
    // The middle button arrives as 2 and the shift state as 4 for ssCtrl plus 512 for ssCommand,
    // which is 516. The coordinates are exact in binary, so widening them from float to Double
    // does not change their text.
    EXPECT_EQ(R.Got(), "2 516 1.5 2");
    R.Ctl.FOnMouseMove(&R.Ctl, TShiftState{ssShift}, 1.25f, 2.0f);
    EXPECT_EQ(R.Got(), "1 3.25");
    // Built from two corners, so the bottom edge is 4.5 itself and not a height added to something
    // else.
    const QRectF Rect(QPointF(1, 2), QPointF(3, 4.5));
    // The canvas may be null here because the PT handler never uses it.
    R.Ctl.FOnPaint(&R.Ctl, nullptr, Rect);
    EXPECT_EQ(R.Got(), "1 4.5");
    EXPECT_EQ(Rect.left(), 1); // the wrapper is a copy
    // The wrapper lived for the call only: the script's copy of its handle is dead.
    EXPECT_THROW(tlObjectOf(R.S.GetVariables("kept")), EInvalidPointer);
}

TEST(EventBridges, DragOverAndDrop) {
    PointerEventsRun R(PointerHandlers);
    ASSERT_TRUE(R.Compiled) << R.S.ErrorMsg().toStdString();
    TComponent Source(nullptr);
    Source.SetName(QStringLiteral("Src"));
    const TDragObject Drag{&Source, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}, Variant(7)};
    bool Accept = false;
    R.Ctl.FOnDragOver(&R.Ctl, Drag, QPointF(3, 4), Accept);
    // The text is the source component's name, the file list as comma text and the x coordinate,
    // so all three came through the wrapper.
    EXPECT_EQ(R.Got(), "Src a.txt,b.txt 3");
    EXPECT_TRUE(Accept);
    EXPECT_EQ(Drag.Files.size(), 2); // the native record is untouched
    EXPECT_THROW(tlObjectOf(R.S.GetVariables("kept")), EInvalidPointer);
    // The same record is fired again. A count of 2 shows that the 'c' added during the drag-over
    // did not carry over into the wrapper made for the drop.
    R.Ctl.FOnDragDrop(&R.Ctl, Drag, QPointF(3, 4));
    EXPECT_EQ(R.Got(), "4 2");
}

TEST(EventBridges, DragObjectGivesBackTheChangedFileList) {
    TtlDragObject D(TDragObject{nullptr, {QStringLiteral("x")}, Variant(1)});
    D.GetStringList()->Add(QStringLiteral("y"));
    // No script is involved here. GetRect returns the drag record, and its Files must include the
    // line added through GetStringList; GetRectP has to show the same change through a pointer.
    EXPECT_EQ(D.GetRect().Files, QStringList({"x", "y"}));
    EXPECT_EQ(D.GetRectP()->Files.size(), 2);
}
