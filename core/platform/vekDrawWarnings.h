#pragma once
// An object that draws an error message in its own place (a barcode whose text its symbology cannot
// encode) says so here each time it is drawn. A program whose pages nobody looks at (the command line)
// installs a handler and passes the message on; without one nothing happens.

#include <QtCore/QString>
#include <functional>

namespace vekora {

using TvekDrawWarningHandler = std::function<void(const QString& ObjectName, const QString& Message)>;

// Replaces the handler; nil removes it.
void vekSetDrawWarningHandler(TvekDrawWarningHandler Handler);
void vekDrawWarning(const QString& ObjectName, const QString& Message);

} // namespace vekora
