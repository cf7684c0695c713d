#pragma once
// The state of the modifier keys and mouse buttons that comes with a key or mouse event. The order of
// the items is fixed: scripts receive the low eight bits of the set as a number (ShiftToByte).

#include "rtl/TypInfo.h"

namespace vekora {

VEK_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen,
         ssCommand, ssHorizontal)
VEK_SET(TShiftState, TShiftStateItem)

VEK_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)

} // namespace vekora
