#pragma once
// Runs xdotool on the X display and gives its answer, trimmed; nothing when it does not end in time.

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace vek_test {

inline QString Xdo(const QStringList& Args) {
    QProcess P;
    P.start(QStringLiteral("xdotool"), Args);
    if (!P.waitForFinished(20000)) P.kill();
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

} // namespace vek_test
