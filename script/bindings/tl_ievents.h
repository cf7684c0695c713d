#pragma once
// Event bridges: script procedures as handlers of the common native events. Each bridge passes the
// native arguments to the procedure and copies its var parameters back into the native event.

#include "rtl/ShiftState.h"
#include "rtl/StringList.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QChar>

enum TCloseAction { caNone, caHide, caFree, caMinimize };

using TKeyEvent = std::function<void(TObject* Sender, quint16& Key, QChar& KeyChar, TShiftState Shift)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled)>;
using TCanFocusEvent = std::function<void(TObject* Sender, bool& ACanFocus)>;

// Scripts receive the shift state as the bits of its members in order (ssShift 1 ... ssCommand 512).
int tlShiftToInt(TShiftState Shift);

#define TL_EVENT_BRIDGE(Bridge, Native, Count)                                                               \
public:                                                                                                      \
    static constexpr int EventParamCount = Count;                                                            \
    static QString EventClassName() {                                                                        \
        return QStringLiteral(#Bridge);                                                                      \
    }                                                                                                        \
    using TtlCustomEvent::TtlCustomEvent;                                                                    \
    std::any GetMethod() override {                                                                          \
        return Native(MakeHandler(&Bridge::DoEvent));                                                        \
    }                                                                                                        \
    std::any GetEmptyMethod() override {                                                                     \
        return Native();                                                                                     \
    }

class TtlNotifyEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlNotifyEvent, TNotifyEvent, 1)
    void DoEvent(TObject* Sender);
};

class TtlKeyEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlKeyEvent, TKeyEvent, 4)
    void DoEvent(TObject* Sender, quint16& Key, QChar& KeyChar, TShiftState Shift);
};

class TtlCloseEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlCloseEvent, TCloseEvent, 2)
    void DoEvent(TObject* Sender, TCloseAction& Action);
};

class TtlCloseQueryEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlCloseQueryEvent, TCloseQueryEvent, 2)
    void DoEvent(TObject* Sender, bool& CanClose);
};

class TtlMouseWheelEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlMouseWheelEvent, TMouseWheelEvent, 4)
    void DoEvent(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled);
};

class TtlCanFocusEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlCanFocusEvent, TCanFocusEvent, 2)
    void DoEvent(TObject* Sender, bool& ACanFocus);
};
