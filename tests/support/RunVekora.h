#pragma once
// Runs the built `vekora` program with arguments and collects its exit code and output.

#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QStringList>

namespace vek_test {

struct TVekoraRun {
    // -1 when the program crashed or did not finish in time.
    int Code = -1;
    QString Out;
    QString Err;
};

// Env is the program's whole environment (the test's own by default).
inline TVekoraRun RunVekora(const QStringList& Args,
                            const QProcessEnvironment& Env = QProcessEnvironment::systemEnvironment()) {
    QProcess P;
    P.setProcessEnvironment(Env);
    P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), Args);
    TVekoraRun R;
    if (!P.waitForFinished(120000)) {
        P.kill();
        P.waitForFinished();
        return R;
    }
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = QString::fromUtf8(P.readAllStandardOutput());
    R.Err = QString::fromUtf8(P.readAllStandardError());
    return R;
}

} // namespace vek_test
