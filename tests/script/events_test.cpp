// Event bridges: a control fires its native events and script procedures assigned to them see the
// arguments and change the var ones.

#include "rtl/Component.h"
#include "rtl/TypInfo.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_ievents.h"
#include <gtest/gtest.h>

class TEventsTestControl : public TComponent {
    VEK_CLASS(TEventsTestControl, TComponent)
public:
    explicit TEventsTestControl(TComponent* AOwner) : TComponent(AOwner) {}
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

struct EventsRun {
    explicit EventsRun(const QStringList& Handlers, const QString& Assign) {
        S.AddRTTI();
        S.Add(QString(), new TtlClassesFunctions(&S));
        TtlClassVariable* Cls = S.AddClass(TEventsTestControl::StaticClass(), QStringLiteral("TComponent"));
        Cls->AddEvent(QStringLiteral("OnKeyDown"), tlEventClassOf<TtlKeyEvent>());
        Cls->AddEvent(QStringLiteral("OnCloseQuery"), tlEventClassOf<TtlCloseQueryEvent>());
        Cls->AddEvent(QStringLiteral("OnMouseWheel"), tlEventClassOf<TtlMouseWheelEvent>());
        S.AddObject(QStringLiteral("Ctl"), &Ctl);
        S.SetSyntaxType(QStringLiteral("PascalScript"));
        QStringList Lines{QStringLiteral("var seen: Integer;")};
        Lines << Handlers << QStringLiteral("begin") << Assign << QStringLiteral("end.");
        S.SetLines(Lines);
        Compiled = S.Compile();
        if (Compiled) S.Execute();
    }
    ~EventsRun() { S.Clear(); }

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
        ASSERT_TRUE(R.Ctl.FOnKeyDown);
        quint16 Key = 65;
        QChar KeyChar = u'a';
        R.Ctl.FOnKeyDown(&R.Ctl, Key, KeyChar, TShiftState{ssShift, ssCommand});
        EXPECT_EQ(Key, C.Key) << C.Body;
        EXPECT_EQ(KeyChar, C.KeyChar) << C.Body;
        EXPECT_EQ(R.S.GetVariables("seen").ToInt64(), 1 + 512);
    }
}

TEST(EventBridges, BadKeyLeavesTheNativeEventAlone) {
    EventsRun R({"procedure KeyH(Sender: TObject; var Key: Integer; var KeyChar: String; Shift: Integer);",
                 "begin Key := 70000; KeyChar := 'z'; end;"},
                "Ctl.OnKeyDown := 'KeyH';");
    ASSERT_TRUE(R.Compiled) << R.S.ErrorMsg().toStdString();
    quint16 Key = 65;
    QChar KeyChar = u'a';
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
    bool CanClose = true, Handled = false;
    R.Ctl.FOnCloseQuery(&R.Ctl, CanClose);
    R.Ctl.FOnMouseWheel(&R.Ctl, TShiftState{}, -120, Handled);
    EXPECT_FALSE(CanClose);
    EXPECT_TRUE(Handled);
    EXPECT_EQ(R.S.GetVariables("seen").ToInt64(), -120);
}
