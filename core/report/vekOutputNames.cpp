/*
 * Proposes a file name for a report and a folder for the dialog that asks for it. The folder of
 * the last choice is one string for the whole process, touched only under FolderLock. A choice
 * writes it, and the next dialog reads it, falling back to the documents folder and then to the
 * home folder when it has gone.
 */
#include "core/report/vekOutputNames.h"

#include "core/report/vekReport.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>

namespace vekora {

namespace {
namespace vekoutputnames {
QMutex& FolderLock() {
    static QMutex Lock;
    return Lock;
}
QString& LastFolder() {
    static QString Folder;
    return Folder;
}
} // namespace vekoutputnames
} // namespace

QString vekReportOutputName(const TvekReport* Report, const QString& Ext) {
    if (Report == nullptr) return QString();
    QString Name = Report->ReportOptions()->Name.trimmed();
    if (Name.isEmpty()) Name = QFileInfo(QString(Report->FileName()).replace(u'\\', u'/')).completeBaseName();
    QString Safe;
    for (const QChar C : Name)
        Safe += C == u'/' || C == u'\\' || C.category() == QChar::Other_Control ? u'-' : C;
    // A name of dots alone would name a folder.
    if (Safe.count(u'.') == Safe.size()) return QString();
    return Safe + Ext;
}

QString vekFileDialogFolder() {
    {
        const QMutexLocker Guard(&vekoutputnames::FolderLock());
        // Read only while Guard lives; the return copies it before the lock is released.
        const QString& Last = vekoutputnames::LastFolder();
        if (!Last.isEmpty() && QFileInfo(Last).isDir()) return Last;
    }
    const QString Documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!Documents.isEmpty() && QFileInfo(Documents).isDir()) return Documents;
    return QDir::homePath();
}

void vekNoteFileDialogChoice(const QString& FileName) {
    if (FileName.isEmpty()) return;
    const QString Folder = QFileInfo(FileName).absolutePath();
    const QMutexLocker Guard(&vekoutputnames::FolderLock());
    vekoutputnames::LastFolder() = Folder;
}

} // namespace vekora
