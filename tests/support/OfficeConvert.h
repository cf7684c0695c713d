#pragma once
// Converts a document with LibreOffice (`soffice --headless --convert-to`) and returns the converted
// file's text (UTF-8), empty when the conversion failed. Every call uses a profile of its own, so tests
// running in parallel do not share one.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <gtest/gtest.h>

namespace vek_test {

// Target is the --convert-to argument ("txt:Text", "csv"); Suffix the converted file's suffix.
inline QString OfficeConvert(const QString& File, const QString& Target, const QString& Suffix) {
    QTemporaryDir Work;
    const QString Profile = QUrl::fromLocalFile(Work.filePath(QStringLiteral("profile"))).toString();
    const QString OutDir = Work.filePath(QStringLiteral("out"));
    QDir().mkpath(OutDir);
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + Profile, QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--convert-to"), Target,
             QStringLiteral("--outdir"), OutDir, File});
    if (!P.waitForStarted(30000)) {
        ADD_FAILURE() << "soffice did not start (scripts/deps.sh installs LibreOffice)";
        return {};
    }
    if (!P.waitForFinished(180000)) {
        P.kill();
        P.waitForFinished();
        ADD_FAILURE() << "soffice did not finish converting " << File.toStdString();
        return {};
    }
    const QString Log = QString::fromUtf8(P.readAll());
    QFile Out(QDir(OutDir).filePath(QFileInfo(File).completeBaseName() + u'.' + Suffix));
    if (!Out.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "soffice wrote no " << Suffix.toStdString() << " for " << File.toStdString() << "\n"
                      << Log.toStdString();
        return {};
    }
    return QString::fromUtf8(Out.readAll());
}

// Converts every file with one LibreOffice start (a start takes seconds) into OutDir, each under its
// own base name with the target's suffix; false, with a failure added, when LibreOffice did not run.
inline bool OfficeConvertAll(const QStringList& Files, const QString& Target, const QString& OutDir) {
    QTemporaryDir Work;
    const QString Profile = QUrl::fromLocalFile(Work.filePath(QStringLiteral("profile"))).toString();
    QDir().mkpath(OutDir);
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    P.start(QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=") + Profile, QStringLiteral("--headless"),
                        QStringLiteral("--norestore"), QStringLiteral("--convert-to"), Target,
                        QStringLiteral("--outdir"), OutDir} +
                Files);
    if (!P.waitForStarted(30000)) {
        ADD_FAILURE() << "soffice did not start (scripts/deps.sh installs LibreOffice)";
        return false;
    }
    if (!P.waitForFinished(600000)) {
        P.kill();
        P.waitForFinished();
        ADD_FAILURE() << "soffice did not finish converting " << Files.size() << " files";
        return false;
    }
    return true;
}

} // namespace vek_test
