#pragma once
// Event bridges: script procedures as handlers of the common native events. Each bridge passes the
// native arguments to the procedure and copies its var parameters back into the native event.

#include "rtl/ShiftState.h"
#include "rtl/StringList.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QChar>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QStringList>

namespace vekora {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// What a drag carries: the object dragged, file names and a data value.
struct TDragObject {
    TObject* Source = nullptr;
    QStringList Files;
    Variant Data;
};

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, float X, float Y)>;
// The canvas is whatever object the painting side draws on; scripts receive its handle.
using TOnPaintEvent = std::function<void(TObject* Sender, TObject* Canvas, const QRectF& ARect)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, const TDragObject& Data, const QPointF& Point, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, const TDragObject& Data, const QPointF& Point)>;

using TKeyEvent = std::function<void(TObject* Sender, quint16& Key, QChar& KeyChar, TShiftState Shift)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled)>;
using TCanFocusEvent = std::function<void(TObject* Sender, bool& ACanFocus)>;

// A drag record held as an object for one handler call: Source, Data and the file names as a string
// list that the script may change (GetRect gives the record with the list's current lines).
class TtlDragObject : public TPersistent {
    VEK_CLASS(TtlDragObject, TPersistent)
public:
    TtlDragObject() = default;
    explicit TtlDragObject(const TDragObject& Data);
    static void DeclareProperties(TPropertyBuilder& P);
    TDragObject GetRect();
    TDragObject* GetRectP();
    TStringList* GetStringList() { return &FFiles; }

    TObject* GetSource() const { return FRecord.Source; }
    Variant GetData() const { return FRecord.Data; }

private:
    TDragObject FRecord;
    TStringList FFiles;
};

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

class TtlMouseEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlMouseEvent, TMouseEvent, 5)
    void DoEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y);
};

class TtlMouseMoveEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlMouseMoveEvent, TMouseMoveEvent, 4)
    void DoEvent(TObject* Sender, TShiftState Shift, float X, float Y);
};

// The rectangle reaches the script as a TtlRectF that lives for the call only.
class TtlOnPaintEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlOnPaintEvent, TOnPaintEvent, 3)
    void DoEvent(TObject* Sender, TObject* Canvas, const QRectF& ARect);
};

class TtlDragOverEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlDragOverEvent, TDragOverEvent, 4)
    void DoEvent(TObject* Sender, const TDragObject& Data, const QPointF& Point, bool& Accept);
};

class TtlDragDropEvent : public TtlCustomEvent {
    TL_EVENT_BRIDGE(TtlDragDropEvent, TDragDropEvent, 3)
    void DoEvent(TObject* Sender, const TDragObject& Data, const QPointF& Point);
};

} // namespace vekora
