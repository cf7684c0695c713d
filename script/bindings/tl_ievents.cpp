// Event bridges: the values each native event passes to the script, and what comes back.

#include "script/bindings/tl_ievents.h"

int tlShiftToInt(TShiftState Shift) {
    return static_cast<int>(Shift.Bits() & 0x3FF);
}

void TtlNotifyEvent::DoEvent(TObject* Sender) {
    CallHandler({tlObjectToVariant(Sender)});
}

void TtlKeyEvent::DoEvent(TObject* Sender, quint16& Key, QChar& KeyChar, TShiftState Shift) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(int(Key)), Variant(QString(KeyChar)),
                              Variant(tlShiftToInt(Shift))};
    CallHandler(Args);
    // Convert both before writing either, so a bad value leaves the native event as it was.
    const qint64 NewKey = Args[1].ToInt64();
    if (NewKey < 0 || NewKey > 0xFFFF)
        throw EConvertError(QStringLiteral("Key %1 is not a Word").arg(NewKey));
    const QString NewChar = Args[2].ToString();
    Key = static_cast<quint16>(NewKey);
    KeyChar = NewChar.isEmpty() ? QChar(0) : NewChar.at(0);
}

void TtlCloseEvent::DoEvent(TObject* Sender, TCloseAction& Action) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(int(Action))};
    CallHandler(Args);
    const qint64 NewAction = Args[1].ToInt64();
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
    Handled = Args[3].ToBool();
}

void TtlCanFocusEvent::DoEvent(TObject* Sender, bool& ACanFocus) {
    std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(ACanFocus)};
    CallHandler(Args);
    ACanFocus = Args[1].ToBool();
}
