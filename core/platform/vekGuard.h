#pragma once
// The one guard for code that runs inside a Qt event handler (a paint, a key, a click, a timer, a
// signal): Qt cannot carry an exception through its event loop, so a failure is reported and ends
// there.

#include <functional>

namespace vekora {

// Runs Body; anything it raises is shown through the library's error handler (the message box of the
// dialog service in force) and goes no further. False when Body raised. Never raises itself, even when
// showing the message fails.
bool vekGuard(const std::function<void()>& Body) noexcept;

} // namespace vekora
