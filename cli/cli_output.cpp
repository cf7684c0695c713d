/*
 * Lets a command write its result to standard output through an ordinary file. The constructor
 * decides whether the given name means standard output and, if so, redirects the command to a file
 * in a private temporary folder. The command writes to FileName and then calls Finish, which
 * copies that file to the stream and removes the folder. For any other name the class only hands
 * the name back. Bytes already in memory can go to the stream directly, through the same write
 * loop.
 */
#include "cli/cli_output.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace vekora {

bool vekCliIsStandardOutput(const QString& Output) {
    if (Output == u"-") return true;
    struct stat Out {};
    struct stat Named {};
    if (::fstat(STDOUT_FILENO, &Out) != 0) return false;
    // A name that does not exist yet, the usual case for a new output file, fails here and counts
    // as an ordinary file.
    if (::stat(QFile::encodeName(Output).constData(), &Named) != 0) return false;
    // Inode numbers are unique only within a device, so both must agree. With "-o out.vkp >
    // out.vkp" they do, and the output is treated as a stream.
    return Out.st_dev == Named.st_dev && Out.st_ino == Named.st_ino;
}

TvekCliOutput::TvekCliOutput(const QString& Output, const QString& Suffix) : FFileName(Output) {
    if (!vekCliIsStandardOutput(Output)) return;
    auto Folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vekora-stdout-XXXXXX"));
    // Without a folder of its own the command writes the name as given, and the writer says why it
    // cannot.
    if (!Folder->isValid()) return;
    // The suffix keeps the extension the writer would see in a real name: "vkp" gives stdout.vkp.
    FFileName =
        Folder->filePath(Suffix.isEmpty() ? QStringLiteral("stdout") : QStringLiteral("stdout.") + Suffix);
    FFolder = std::move(Folder);
    FStream = true;
}

// Covers the ways out that skip Finish: QTemporaryDir removes its folder when it is destroyed.
TvekCliOutput::~TvekCliOutput() = default;

namespace {

QString WriteAll(const char* Data, qint64 Size) {
    // A reader that went away (`| head`) is an error to report, and the private folder still goes.
    std::signal(SIGPIPE, SIG_IGN);
    // A pipe may take fewer bytes than offered. If 4096 of 65536 are taken, the next write starts
    // at byte 4096.
    for (qint64 Done = 0; Done < Size;) {
        const ssize_t N = ::write(STDOUT_FILENO, Data + Done, size_t(Size - Done));
        // Interrupted by a signal before anything was written, so the same bytes are tried again.
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0)
            return QStringLiteral("cannot write to standard output: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        Done += N;
    }
    return QString();
}

QString CopyToStandardOutput(const QString& FileName) {
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read back '%1'").arg(FileName);
    // The copy bypasses the stdio buffer, so text printed earlier must leave it first or it would
    // come out after the file.
    std::fflush(stdout);
    char Buffer[1 << 16];
    for (;;) {
        const qint64 Read = File.read(Buffer, sizeof Buffer);
        if (Read < 0) return QStringLiteral("cannot read back '%1'").arg(FileName);
        if (Read == 0) return QString();
        if (QString Error = WriteAll(Buffer, Read); !Error.isEmpty()) return Error;
    }
}

} // namespace

QString vekCliWriteStandardOutput(const QByteArray& Bytes) {
    std::fflush(stdout);
    return WriteAll(Bytes.constData(), Bytes.size());
}

QString TvekCliOutput::Finish() {
    if (FFolder == nullptr) return QString();
    QStringList Written;
    // Hidden files and those in subfolders count too, so that an output of several files is
    // refused rather than copied in part.
    QDirIterator It(FFolder->path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (It.hasNext()) Written << QDir(FFolder->path()).relativeFilePath(It.next());
    QString Error;
    if (Written.size() == 1)
        Error = CopyToStandardOutput(FFolder->filePath(Written.first()));
    else if (Written.isEmpty())
        Error = QStringLiteral("nothing was written for standard output");
    else
        Error = QStringLiteral("standard output takes one file, and this output is %1 files (pictures of "
                               "several pages, or a document with its pictures): give -o a file name")
                    .arg(Written.size());
    // Removed here: a command that has written everything ends without running destructors.
    FFolder->remove();
    // A second call finds no folder and returns empty. FStream stays set, so ToStream still
    // answers correctly after Finish.
    FFolder.reset();
    return Error;
}

} // namespace vekora
