#pragma once
// The program's temporary files go to a folder of the test's own while the object lives (TMPDIR is
// read each time a file is made), and what they take on disk can be counted there.

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <sys/stat.h>

namespace vek_test {

// The 512-byte blocks the files of Folder take on disk: a hole in a file takes none.
inline qint64 FolderBlocks(const QString& Folder) {
    qint64 Sum = 0;
    const QDir Dir(Folder);
    for (const QString& Name : Dir.entryList(QDir::Files | QDir::Hidden)) {
        struct stat St {};
        if (::stat(QFile::encodeName(Dir.filePath(Name)).constData(), &St) == 0) Sum += St.st_blocks;
    }
    return Sum;
}

class TOwnTempFolder {
public:
    TOwnTempFolder() : FOld(qgetenv("TMPDIR")) { qputenv("TMPDIR", QFile::encodeName(FDir.path())); }
    ~TOwnTempFolder() {
        if (FOld.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOld);
    }
    TOwnTempFolder(const TOwnTempFolder&) = delete;
    TOwnTempFolder& operator=(const TOwnTempFolder&) = delete;

    bool IsValid() const { return FDir.isValid(); }
    QString Path() const { return FDir.path(); }
    qint64 Blocks() const { return FolderBlocks(FDir.path()); }

private:
    QTemporaryDir FDir;
    QByteArray FOld;
};

} // namespace vek_test
