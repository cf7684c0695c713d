#pragma once
// Runs one of the independent PDF tools (qpdf, pdffonts, pdftotext, pdfinfo) and collects its output.

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace pdftools {

struct ToolRun {
    int Code = -1;
    QString Out; // standard output, then standard error
};

inline ToolRun Tool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    ToolRun R;
    if (!P.waitForFinished(60000)) return R;
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = QString::fromUtf8(P.readAllStandardOutput() + P.readAllStandardError());
    return R;
}

} // namespace pdftools
