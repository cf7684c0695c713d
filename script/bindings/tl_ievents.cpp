// Event bridges: the values each native event passes to the script, and what comes back.

#include "script/bindings/tl_ievents.h"
#include "rtl/TypInfo.h"
#include <memory>

namespace vekora {

int tlShiftToInt(TShiftState Shift) {
    // 0x3FF keeps the ten lowest bits, from ssShift (1) to ssCommand (512); higher bits are
    // dropped, so scripts see 0 to 1023.
    return static_cast<int>(Shift.Bits() & 0x3FF);
}

void TtlNotifyEvent::DoEvent(TObject* Sender) {
    // Nothing is read back, so the arguments can be a temporary list.
    CallHandler({tlObjectToVariant(Sender)});
}

void TtlKeyEvent::DoEvent(TObject* Sender, quint16& Key, QChar& KeyChar, TShiftState Shift) {
    // A named vector is needed here because CallHandler leaves the changed var parameters in it.
    // The positions follow the native argument order: 1 is the key, 2 the character.
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(int(Key)), Variant(QString(KeyChar)),
                              Variant(tlShiftToInt(Shift))};
    CallHandler(Args);
    // Convert both before writing either, so a bad value leaves the native event as it was.
    const qint64 NewKey = Args[1].ToInt64();
    // Without this check the cast below would wrap, and 65536 would silently become key 0.
    if (NewKey < 0 || NewKey > 0xFFFF)
        throw EConvertError(QStringLiteral("Key %1 is not a Word").arg(NewKey));
    const QString NewChar = Args[2].ToString();
    Key = static_cast<quint16>(NewKey);
    // Only the first UTF-16 unit is used: "ab" gives "a", and an empty string gives the null
    // character.
    KeyChar = NewChar.isEmpty() ? QChar(0) : NewChar.at(0);
}

void TtlCloseEvent::DoEvent(TObject* Sender, TCloseAction& Action) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(int(Action))};
    CallHandler(Args);
    const qint64 NewAction = Args[1].ToInt64();
    // Accepts 0 to 3, the range of TCloseAction. The throw comes before the assignment, so Action
    // keeps its earlier value.
    if (NewAction < caNone || NewAction > caMinimize)
        throw EConvertError(QStringLiteral("Invalid TCloseAction value %1").arg(NewAction));
    Action = static_cast<TCloseAction>(NewAction);
}

void TtlCloseQueryEvent::DoEvent(TObject* Sender, bool& CanClose) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(CanClose)};
    CallHandler(Args);
    CanClose = Args[1].ToBool();
}

void TtlMouseWheelEvent::DoEvent(TObject* Sender, TShiftState Shift, int WheelDelta, bool& Handled) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(tlShiftToInt(Shift)), Variant(WheelDelta),
                              Variant(Handled)};
    CallHandler(Args);
    // Index 3 is Handled, the only value copied back; changes to the shift state or the wheel
    // delta stay in Args.
    Handled = Args[3].ToBool();
}

void TtlCanFocusEvent::DoEvent(TObject* Sender, bool& ACanFocus) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(ACanFocus)};
    CallHandler(Args);
    ACanFocus = Args[1].ToBool();
}

// The file names are held twice: in the copied record and in a list the script can edit. Edits
// reach the record only through GetRectP, and never the caller's Data.
TtlDragObject::TtlDragObject(const TDragObject& Data) : FRecord(Data) {
    for (const QString& File : Data.Files) FFiles.Add(File);
}

void TtlDragObject::DeclareProperties(TPropertyBuilder& P) {
    // Only getters are passed, so the three properties cannot be assigned, yet the list behind
    // Files can still be edited through its pointer.
    P.Prop("Source", &TtlDragObject::GetSource);
    P.Prop("Data", &TtlDragObject::GetData);
    P.Prop("Files", &TtlDragObject::GetStringList);
}

TDragObject TtlDragObject::GetRect() {
    // Goes through GetRectP so that the returned copy contains the list's current lines.
    return *GetRectP();
}

TDragObject* TtlDragObject::GetRectP() {
    // Cleared first, as repeated calls would otherwise append the names again. The returned
    // pointer refers to a member, so it is valid only while this object lives, and later list
    // edits need another call.
    FRecord.Files.clear();
    for (int I = 0; I < FFiles.Count(); ++I) FRecord.Files.append(FFiles.Strings(I));
    return &FRecord;
}

void TtlMouseEvent::DoEvent(TObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y) {
    // Coordinates are widened from float to double for the script; all arguments go one way.
    CallHandler({tlObjectToVariant(Sender), Variant(int(Button)), Variant(tlShiftToInt(Shift)),
                 Variant(double(X)), Variant(double(Y))});
}

void TtlMouseMoveEvent::DoEvent(TObject* Sender, TShiftState Shift, float X, float Y) {
    CallHandler(
        {tlObjectToVariant(Sender), Variant(tlShiftToInt(Shift)), Variant(double(X)), Variant(double(Y))});
}

// The wrappers of one call are freed when the handler returns or fails; a script that kept one holds a
// dead handle.
void TtlOnPaintEvent::DoEvent(TObject* Sender, TObject* Canvas, const QRectF& ARect) {
    const auto Rect = std::make_unique<TtlRectF>(ARect);
    CallHandler({tlObjectToVariant(Sender), tlObjectToVariant(Canvas), tlObjectToVariant(Rect.get())});
}

void TtlDragOverEvent::DoEvent(TObject* Sender, const TDragObject& Data, const QPointF& Point, bool& Accept) {
    // The wrappers belong to this call and must outlive CallHandler, since Args holds only their
    // handles.
    const auto Drag = std::make_unique<TtlDragObject>(Data);
    const auto Pt = std::make_unique<TtlPointF>(Point);
    std::vector<Variant> Args{tlObjectToVariant(Sender), tlObjectToVariant(Drag.get()),
                              tlObjectToVariant(Pt.get()), Variant(Accept)};
    CallHandler(Args);
    // Accept alone returns to the native event; edits to the file list vanish with the wrapper.
    Accept = Args[3].ToBool();
}

void TtlDragDropEvent::DoEvent(TObject* Sender, const TDragObject& Data, const QPointF& Point) {
    const auto Drag = std::make_unique<TtlDragObject>(Data);
    const auto Pt = std::make_unique<TtlPointF>(Point);
    CallHandler({tlObjectToVariant(Sender), tlObjectToVariant(Drag.get()), tlObjectToVariant(Pt.get())});
}

} // namespace vekora
