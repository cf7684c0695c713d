#include "core/platform/vekGuard.h"

#include "core/platform/vekUtils.h"
#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <cstdio>
#include <exception>

namespace vekora {

namespace {

// The error handler may itself fail (a dialog service that raises, no memory for the box); the
// message then goes to standard error, the last place that cannot raise.
void ReportError(const QString& Text) noexcept {
    try {
        vekErrorMsg(Text);
        return;
    } catch (...) {
    }
    try {
        const QByteArray Bytes = Text.toUtf8();
        std::fprintf(stderr, "%s\n", Bytes.constData());
    } catch (...) {
    }
}

} // namespace

bool vekGuard(const std::function<void()>& Body) noexcept {
    try {
        Body();
        return true;
    } catch (const Exception& E) {
        ReportError(E.Message());
    } catch (const std::exception& E) {
        ReportError(QString::fromUtf8(E.what()));
    } catch (...) {
        ReportError(QStringLiteral("An error of unknown kind"));
    }
    return false;
}

} // namespace vekora
