#pragma once
// Qt events of script controls and forms reach the script handlers assigned to them: mouse, keys,
// wheel, focus, size, painting and drag-and-drop for controls; activation, size, painting and closing
// for forms. One event filter per widget serves them; a handler's error goes to the error box and
// never into Qt.

#include "rtl/ShiftState.h"
#include <QtCore/QObject>
#include <functional>

class QWidget;
class QEvent;

namespace vekora {

class TtlControl;
class TtlCommonCustomForm;

// The modifier keys and mouse buttons of a Qt event as the library's shift state.
TShiftState tlShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);

class TtlControlEventFilter : public QObject {
public:
    TtlControlEventFilter(TtlControl* AControl, QWidget* Widget);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Paint(QWidget* Widget, QEvent* Event);
    TtlControl* FControl;
    bool FInPaint = false;
};

class TtlFormEventFilter : public QObject {
public:
    TtlFormEventFilter(TtlCommonCustomForm* AForm, QWidget* Widget);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TtlCommonCustomForm* FForm;
    bool FInPaint = false;
};

} // namespace vekora
