// What a writer may replace and how a new output takes the old one's place: links followed, devices,
// FIFOs, folders and read-only files refused (also for root), modes kept, nothing left behind.

#include "rtl/OutputFiles.h"
#include "tests/support/FileSizeLimit.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vekora;

namespace {

QByteArray OutputFilesBytes(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}

void OutputFilesWrite(const QString& Path, const QByteArray& Bytes) {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << Path.toStdString();
    File.write(Bytes);
}

// Everything in the folder, hidden entries included, sorted.
QStringList OutputFilesEntries(const QString& Folder) {
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

mode_t OutputFilesMode(const QString& Path) {
    struct stat Info {};
    return ::lstat(QFile::encodeName(Path).constData(), &Info) == 0 ? Info.st_mode : 0;
}

// The id of a process that ran and has ended.
pid_t OutputFilesDeadPid() {
    const pid_t Child = ::fork();
    if (Child == 0) ::_exit(0);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Child;
}

} // namespace

// Every kind of target a write meets, through the one helper all file writers use.
TEST(OutputFiles, WriteRefusesWhatItMayNotReplaceAndChangesNothing) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString D = Dir.path() + u'/';
    OutputFilesWrite(D + "ro.txt", "OLD");
    ASSERT_EQ(::chmod(QFile::encodeName(D + "ro.txt").constData(), 0444), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(D + "fifo").constData(), 0644), 0);
    ASSERT_TRUE(QDir(D).mkdir("folder"));
    ASSERT_TRUE(QFile::link(D + "fifo", D + "link-to-fifo"));
    ASSERT_TRUE(QFile::link("loop2", D + "loop1"));
    ASSERT_TRUE(QFile::link("loop1", D + "loop2"));
    // A device of the folder's own where root may make one; /dev/null otherwise, which only root could
    // replace and which is only looked at here.
    const bool OwnDevice =
        ::mknod(QFile::encodeName(D + "null").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString Device = OwnDevice ? D + "null" : QStringLiteral("/dev/null");
    const QStringList Before = OutputFilesEntries(D);

    const struct {
        QString Name;
        QString Says;
    } Cases[] = {
        {D + "no/such/out.txt", QStringLiteral("Cannot create file \"%1\". No such file or directory")},
        {D + "ro.txt/out.txt", QStringLiteral("Cannot create file \"%1\". Not a directory")},
        {D + "ro.txt", QStringLiteral("Existing file \"%1\" is not writable")},
        {D + "fifo", QStringLiteral("Cannot create file \"%1\". Not a regular file")},
        {D + "link-to-fifo", QStringLiteral("Cannot create file \"%1\". Not a regular file")},
        {Device, QStringLiteral("Cannot create file \"%1\". Not a regular file")},
        {D + "folder", QStringLiteral("Cannot create file \"%1\". Is a directory")},
        {D + "loop1", QStringLiteral("Cannot create file \"%1\". Too many levels of symbolic links")},
        {QString(), QStringLiteral("Cannot create file \"%1\". No such file or directory")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name.toStdString());
        try {
            WriteFileAtomically(C.Name, "NEW");
            ADD_FAILURE() << "written";
        } catch (const EFOpenError& E) {
            EXPECT_EQ(E.Message(), C.Says.arg(C.Name));
        }
        EXPECT_THROW(TSafeFileStream Stream(C.Name), EFOpenError);
        TSafeFileSet Set;
        EXPECT_THROW(Set.AddFile(C.Name), EFOpenError);
    }
    EXPECT_EQ(OutputFilesEntries(D), Before);
    EXPECT_EQ(OutputFilesBytes(D + "ro.txt"), QByteArray("OLD"));
    EXPECT_EQ(OutputFilesMode(D + "ro.txt") & 07777, 0444u);
    EXPECT_TRUE(S_ISFIFO(OutputFilesMode(D + "fifo")));
    EXPECT_TRUE(S_ISLNK(OutputFilesMode(D + "link-to-fifo")));
    EXPECT_TRUE(S_ISCHR(OutputFilesMode(Device)));
    EXPECT_FALSE(QFileInfo::exists(D + "no"));
}

TEST(OutputFiles, LinksAreFollowedAndModesKept) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString D = Dir.path() + u'/';
    ASSERT_TRUE(QDir(D).mkdir("real"));
    OutputFilesWrite(D + "real/t.txt", "ORIGINAL");
    ASSERT_EQ(::chmod(QFile::encodeName(D + "real/t.txt").constData(), 0604), 0);
    ASSERT_TRUE(QFile::link("real/t.txt", D + "link"));       // relative
    ASSERT_TRUE(QFile::link(D + "link", D + "link-to-link")); // a chain
    ASSERT_TRUE(QFile::link("real/new.txt", D + "dangling")); // names a file not yet there

    WriteFileAtomically(D + "link-to-link", "FIRST");
    WriteFileAtomically(D + "link", "SECOND");
    EXPECT_TRUE(S_ISLNK(OutputFilesMode(D + "link")));
    EXPECT_TRUE(S_ISLNK(OutputFilesMode(D + "link-to-link")));
    EXPECT_EQ(OutputFilesBytes(D + "real/t.txt"), QByteArray("SECOND"));
    EXPECT_EQ(OutputFilesMode(D + "real/t.txt") & 07777, 0604u);
    EXPECT_EQ(ResolveOutputFile(D + "link-to-link"), D + "real/t.txt");

    WriteFileAtomically(D + "dangling", "CREATED");
    EXPECT_TRUE(S_ISLNK(OutputFilesMode(D + "dangling")));
    EXPECT_EQ(OutputFilesBytes(D + "real/new.txt"), QByteArray("CREATED"));
    // A new file gets the mode any new file gets.
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    EXPECT_EQ(OutputFilesMode(D + "real/new.txt") & 07777, 0666 & ~Mask);
    EXPECT_EQ(OutputFilesEntries(D + "real"), QStringList({"new.txt", "t.txt"}));
}

TEST(OutputFiles, AStreamReplacesTheOldFileOnlyAtCommit) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath("out.bin");
    OutputFilesWrite(Path, "OLD");
    {
        TSafeFileStream Stream(Path);
        Stream.WriteBuffer(QByteArray("NEW CONTENT"));
        Stream.SetPosition(0);
        Stream.WriteBuffer(QByteArray("new"));
        EXPECT_EQ(OutputFilesBytes(Path), QByteArray("OLD"));
        EXPECT_EQ(OutputFilesEntries(Dir.path()), QStringList{"out.bin"}) << "the temporary has no name";
        // Given up without Commit: nothing changes, nothing stays.
    }
    EXPECT_EQ(OutputFilesBytes(Path), QByteArray("OLD"));
    {
        TSafeFileStream Stream(Path);
        Stream.WriteBuffer(QByteArray("NEW CONTENT"));
        Stream.SetPosition(0);
        Stream.WriteBuffer(QByteArray("new"));
        Stream.Commit();
        EXPECT_EQ(Stream.Target(), Path);
    }
    EXPECT_EQ(OutputFilesBytes(Path), QByteArray("new CONTENT"));
    EXPECT_EQ(OutputFilesEntries(Dir.path()), QStringList{"out.bin"});

    // A target that turns into something else while the content is written is not replaced.
    {
        TSafeFileStream Stream(Path);
        Stream.WriteBuffer(QByteArray("LATE"));
        ASSERT_TRUE(QFile::remove(Path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path).constData(), 0644), 0);
        EXPECT_THROW(Stream.Commit(), EFOpenError);
    }
    EXPECT_TRUE(S_ISFIFO(OutputFilesMode(Path)));
    EXPECT_EQ(OutputFilesEntries(Dir.path()), QStringList{"out.bin"});

    // A write that fails half-way leaves nothing either.
    const QString Other = Dir.filePath("other.bin");
    OutputFilesWrite(Other, "KEPT");
    {
        TFileSizeLimit Limit(32);
        EXPECT_THROW(WriteFileAtomically(Other, QByteArray(4096, 'x')), EWriteError);
    }
    EXPECT_EQ(OutputFilesBytes(Other), QByteArray("KEPT"));
    EXPECT_EQ(OutputFilesEntries(Dir.path()), QStringList({"other.bin", "out.bin"}));
}

TEST(OutputFiles, ASetReplacesItsFilesAndFoldersTogether) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString D = Dir.path() + u'/';
    OutputFilesWrite(D + "doc.html", "OLD DOC");
    ASSERT_TRUE(QDir(D).mkpath("doc.files/deeper"));
    OutputFilesWrite(D + "doc.files/old.png", "OLD PICTURE");
    ASSERT_EQ(::chmod(QFile::encodeName(D + "doc.files").constData(), 0750), 0);

    // Given up: the old outputs stay, the staged ones go.
    {
        TSafeFileSet Set;
        const QString Folder = Set.AddFolder(D + "doc.files");
        WriteFileAtomically(Set.AddFile(D + "doc.files/new.png"), "NEW PICTURE");
        WriteFileAtomically(Set.AddFile(D + "doc.html"), "NEW DOC");
        EXPECT_TRUE(QFileInfo(Folder + "new.png").isFile());
        EXPECT_EQ(Set.StagedName(D + "doc.files/x.png"), Folder + "x.png");
    }
    EXPECT_EQ(OutputFilesEntries(D), QStringList({"doc.files", "doc.html"}));
    EXPECT_EQ(OutputFilesBytes(D + "doc.html"), QByteArray("OLD DOC"));
    EXPECT_EQ(OutputFilesEntries(D + "doc.files"), QStringList({"deeper", "old.png"}));

    {
        TSafeFileSet Set;
        Set.AddFolder(D + "doc.files/");
        WriteFileAtomically(Set.AddFile(D + "doc.files/new.png"), "NEW PICTURE");
        WriteFileAtomically(Set.AddFile(D + "doc.html"), "NEW DOC");
        WriteFileAtomically(Set.AddFile(D + "doc.2.html"), "NEW PAGE");
        Set.AddFile(D + "doc.3.html"); // reserved, never written
        EXPECT_EQ(OutputFilesBytes(D + "doc.html"), QByteArray("OLD DOC"));
        Set.Commit();
    }
    EXPECT_EQ(OutputFilesEntries(D), QStringList({"doc.2.html", "doc.files", "doc.html"}));
    EXPECT_EQ(OutputFilesBytes(D + "doc.html"), QByteArray("NEW DOC"));
    // The folder is replaced whole, keeping its mode.
    EXPECT_EQ(OutputFilesEntries(D + "doc.files"), QStringList{"new.png"});
    EXPECT_EQ(OutputFilesMode(D + "doc.files") & 07777, 0750u);

    // A folder in a folder that does not exist is never made; one that is a file is refused.
    TSafeFileSet Set;
    EXPECT_THROW(Set.AddFolder(D + "no/such.files"), EFOpenError);
    EXPECT_THROW(Set.AddFolder(D + "doc.html"), EFOpenError);
    EXPECT_FALSE(QFileInfo::exists(D + "no"));
}

// The temporary folder pointed elsewhere for as long as the object lives.
struct OutputFilesTempDir {
    explicit OutputFilesTempDir(const QString& Path) : Old(qgetenv("TMPDIR")) {
        qputenv("TMPDIR", QFile::encodeName(Path));
    }
    ~OutputFilesTempDir() { qputenv("TMPDIR", Old); }
    QByteArray Old;
};

// A child that writes into D as an export does and ends without freeing anything, as a killed run ends:
// a staged file, a staged folder and a scratch folder stay behind. With Hold it waits, still running,
// until its pipe closes.
pid_t OutputFilesAbandonedRun(const QString& D, int* Hold = nullptr) {
    int Pipe[2] = {-1, -1};
    if (Hold != nullptr && ::pipe(Pipe) != 0) return -1;
    int Ready[2] = {-1, -1};
    if (::pipe(Ready) != 0) return -1;
    const pid_t Child = ::fork();
    if (Child == 0) {
        auto* Files = new TSafeFileSet;
        WriteFileAtomically(Files->AddFile(D + "out.pdf"), "half a document");
        auto* Folder = new TSafeFileSet;
        WriteFileAtomically(Folder->AddFolder(D + "doc.files") + "page.png", "a page");
        new TTemporaryFolder;
        [[maybe_unused]] const ssize_t Said = ::write(Ready[1], "R", 1);
        if (Hold != nullptr) {
            ::close(Pipe[1]);
            // Never outlives a test that failed before it let the child go.
            ::alarm(60);
            char C;
            [[maybe_unused]] const ssize_t Read = ::read(Pipe[0], &C, 1);
        }
        ::_exit(0);
    }
    char C;
    [[maybe_unused]] const ssize_t Read = ::read(Ready[0], &C, 1);
    ::close(Ready[0]);
    ::close(Ready[1]);
    if (Hold != nullptr) {
        ::close(Pipe[0]);
        *Hold = Pipe[1];
    } else {
        ::waitpid(Child, nullptr, 0);
    }
    return Child;
}

// What a killed run leaves is listed in its record and removed by the next writer; what a running
// process holds stays, and so does any file merely named like a temporary, which may be a user's.
TEST(OutputFiles, OnlyTheTemporariesOfEndedRunsAreRemoved) {
    QTemporaryDir Dir, Temp, LiveDir;
    ASSERT_TRUE(Dir.isValid() && Temp.isValid() && LiveDir.isValid());
    const OutputFilesTempDir Scratch(Temp.path());
    const QString D = Dir.path() + u'/', T = Temp.path() + u'/';
    const QString Dead = QString::number(OutputFilesDeadPid());
    OutputFilesWrite(D + ".out.pdf.vektmp-" + Dead + "-aB3dE9", "a user's file");
    ASSERT_TRUE(QDir(D).mkpath(".vektmp-" + Dead + "-Zz0000/sub"));
    OutputFilesWrite(D + ".vektmp-" + Dead + "-Zz0000/sub/page.png", "a user's folder");
    OutputFilesWrite(D + "plain.txt", "a user's file");
    OutputFilesWrite(T + ".vekora.vektmp-" + Dead + "-Zz0000", "a user's file");
    const QStringList Users = OutputFilesEntries(D), UsersInTemp = OutputFilesEntries(T);

    int Hold = -1;
    const pid_t Live = OutputFilesAbandonedRun(LiveDir.path() + u'/', &Hold);
    ASSERT_GT(Live, 0);
    struct TRelease {
        int Fd;
        pid_t Child;
        ~TRelease() {
            ::close(Fd);
            ::waitpid(Child, nullptr, 0);
        }
    } Release{Hold, Live};
    ASSERT_GT(OutputFilesAbandonedRun(D), 0);
    const QStringList Held = OutputFilesEntries(LiveDir.path());
    // Each run left a staged file's folder and a staged folder beside the outputs, and a scratch folder.
    ASSERT_EQ(OutputFilesEntries(D).size(), Users.size() + 2);
    ASSERT_EQ(Held.size(), 2);

    WriteFileAtomically(D + "out.pdf", "DOC");
    QStringList Expected = Users + QStringList{"out.pdf"};
    Expected.sort();
    EXPECT_EQ(OutputFilesEntries(D), Expected);
    EXPECT_EQ(OutputFilesEntries(LiveDir.path()), Held);
    // In the temporary folder: the user's file, the running child's scratch folder, the records.
    const QString Records = "vekora-" + QString::number(::geteuid());
    QStringList InTemp = OutputFilesEntries(T);
    EXPECT_TRUE(InTemp.removeOne(Records));
    EXPECT_EQ(InTemp.size(), UsersInTemp.size() + 1);
    for (const QString& Name : UsersInTemp) EXPECT_TRUE(InTemp.contains(Name)) << Name.toStdString();
    EXPECT_EQ(OutputFilesEntries(T + Records).size(), 2) << "this process's record and the child's";

    // Once the child has ended as well, its leftovers go at the next removal (in a new process).
    ::close(Hold);
    ::waitpid(Live, nullptr, 0);
    Release.Fd = -1;
    const pid_t Next = ::fork();
    if (Next == 0) {
        const int Removed = RemoveStaleTemporaries();
        EndTemporaryRecord();
        ::_exit(Removed == 3 ? 0 : 1);
    }
    int Status = -1;
    ::waitpid(Next, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child's three temporaries went";
    EXPECT_EQ(OutputFilesEntries(LiveDir.path()), QStringList());
    EndTemporaryRecord();
    EXPECT_EQ(OutputFilesEntries(T), UsersInTemp) << "the records go with the last run";
}

// The kernel's rule for links in shared folders, applied to the links a writer follows itself: in a
// sticky folder anyone may write to, a link is followed only when it belongs to the writer or to the
// folder's owner. Giving a link another owner takes root.
TEST(OutputFiles, LinksInSharedFoldersAreFollowedOnlyForTheirOwners) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link another owner";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString D = Dir.path() + u'/';
    const QByteArray Shared = QFile::encodeName(D + "shared"), Link = Shared + "/planted.pdf";
    const uid_t Other = 12345;
    struct TCase {
        const char* What;
        mode_t Mode;
        uid_t FolderOwner, LinkOwner;
        bool Followed;
    } Cases[] = {
        {"another user's link in a sticky shared folder", 01777, 0, Other, false},
        {"the writer's own link", 01777, 0, 0, true},
        {"a link of the folder's owner", 01777, Other, Other, true},
        {"a shared folder that is not sticky", 0777, 0, Other, true},
        {"a sticky folder others may not write to", 01775, 0, Other, true},
    };
    ASSERT_EQ(::mkdir(Shared.constData(), 0700), 0);
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        OutputFilesWrite(D + "victim.txt", "VICTIM");
        ASSERT_EQ(::chmod(Shared.constData(), C.Mode), 0);
        ASSERT_EQ(::chown(Shared.constData(), C.FolderOwner, C.FolderOwner), 0);
        ::unlink(Link.constData());
        ASSERT_EQ(::symlink(QFile::encodeName(D + "victim.txt").constData(), Link.constData()), 0);
        ASSERT_EQ(::lchown(Link.constData(), C.LinkOwner, C.LinkOwner), 0);
        if (C.Followed) {
            WriteFileAtomically(QFile::decodeName(Link), "NEW");
            EXPECT_EQ(OutputFilesBytes(D + "victim.txt"), QByteArray("NEW"));
        } else {
            try {
                WriteFileAtomically(QFile::decodeName(Link), "NEW");
                ADD_FAILURE() << "written through the link";
            } catch (const EFOpenError& E) {
                EXPECT_TRUE(
                    E.Message().contains(QFile::decodeName(Link) + QStringLiteral("\" lies in a folder "
                                                                                  "anyone may write to")))
                    << E.Message().toStdString();
            }
            EXPECT_EQ(OutputFilesBytes(D + "victim.txt"), QByteArray("VICTIM"));
            EXPECT_THROW(ResolveOutputFile(QFile::decodeName(Link)), EFOpenError);
            TSafeFileSet Set;
            EXPECT_THROW(Set.AddFile(QFile::decodeName(Link)), EFOpenError);
        }
        EXPECT_EQ(OutputFilesEntries(QFile::decodeName(Shared)), QStringList{"planted.pdf"});
    }
}
