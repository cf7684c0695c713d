#pragma once
// A real mouse drag on the X display, as a person makes it: press at From, a first pull, a slow
// approach and the release at To. Started and left running: the drop needs the event loop meanwhile.

#include <QtCore/QPoint>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

namespace vek_test {

inline std::unique_ptr<QProcess> XdoDrag(QPoint From, QPoint To) {
    const auto Arg = [](int V) { return QString::number(V); };
    auto X = std::make_unique<QProcess>();
    X->start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("xdotool mousemove %1 %2 sleep 0.3 mousedown 1 sleep 0.2 "
                                              "mousemove %3 %4 sleep 0.3 mousemove %5 %6 sleep 0.3 "
                                              "mousemove %7 %8 sleep 0.5 mouseup 1")
                                   .arg(Arg(From.x()), Arg(From.y()), Arg(From.x() + 20), Arg(From.y() + 5),
                                        Arg(To.x() - 10), Arg(To.y()), Arg(To.x()), Arg(To.y()))});
    return X;
}

} // namespace vek_test
