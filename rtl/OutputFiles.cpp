#include "rtl/OutputFiles.h"

#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vekora {

namespace {
namespace outputfiles {

// As many links as the system itself follows in one name.
constexpr int kMaxLinks = 40;
// What the hidden temporaries' names end with, before "PID-XXXXXX".
constexpr char kTempMark[] = ".vektmp-";
// A long target name is cut to this many bytes in its temporary's name, which must stay below NAME_MAX.
constexpr qsizetype kMaxHint = 180;

QString ErrnoText(int Error) {
    // Said when the name led somewhere else at the end than at the start.
    if (Error == ESTALE) return QStringLiteral("The file changed while it was written");
    return QString::fromLocal8Bit(std::strerror(Error));
}

QByteArray ParentOf(const QByteArray& Path) {
    const qsizetype Slash = Path.lastIndexOf('/');
    if (Slash < 0) return QByteArrayLiteral(".");
    if (Slash == 0) return QByteArrayLiteral("/");
    return Path.left(Slash);
}

QByteArray BaseOf(const QByteArray& Path) {
    return Path.mid(Path.lastIndexOf('/') + 1);
}

QByteArray Joined(const QByteArray& Folder, const QByteArray& Name) {
    return Folder.endsWith('/') ? Folder + Name : Folder + '/' + Name;
}

// A name for a temporary of Hint in Folder: hidden, with this process's id and six random characters.
QByteArray TempName(const QByteArray& Folder, const QByteArray& Hint) {
    static const char Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray Random(6, 'x');
    for (char& C : Random) C = Chars[QRandomGenerator::global()->bounded(int(sizeof(Chars) - 1))];
    const QByteArray Stem = Hint.isEmpty() ? QByteArray() : '.' + Hint.left(kMaxHint);
    return Joined(Folder, Stem + kTempMark + QByteArray::number(qint64(::getpid())) + '-' + Random);
}

bool IsWritable(const struct stat& Info, const QByteArray& Path) {
    return (Info.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, Path.constData(), W_OK, AT_EACCESS) == 0;
}

enum class TKind { File, Folder };

[[noreturn]] void FailCreate(TKind Kind, const QString& Name, const QString& Reason) {
    throw EFOpenError((Kind == TKind::File ? QStringLiteral("Cannot create file \"%1\". %2")
                                           : QStringLiteral("Cannot create the folder \"%1\". %2"))
                          .arg(Name, Reason));
}

// A folder that is there but takes no new entry (no permission, a read-only or full file system).
[[noreturn]] void FailWriteInto(const QString& Folder, const QString& Reason) {
    throw EFOpenError(QStringLiteral("Cannot write into the folder \"%1\". %2").arg(Folder, Reason));
}

// Refuses a folder without any write permission bit, also for root, whom the system itself would let
// through: the same rule as for a file that is replaced.
void CheckFolderWritable(const QByteArray& Folder) {
    struct stat Info {};
    if (::stat(Folder.constData(), &Info) == 0 && S_ISDIR(Info.st_mode) && !IsWritable(Info, Folder))
        FailWriteInto(QFile::decodeName(Folder), ErrnoText(EACCES));
}

// The path that writing Name replaces or creates, links followed; what may not be replaced raises.
QByteArray ResolvePath(const QString& Name, TKind Kind) {
    QByteArray Path = QFile::encodeName(Name);
    if (Name.isEmpty()) FailCreate(Kind, Name, ErrnoText(ENOENT));
    if (Path.contains('\0')) FailCreate(Kind, Name, ErrnoText(EINVAL));
    if (Kind == TKind::Folder)
        while (Path.size() > 1 && Path.endsWith('/')) Path.chop(1);
    for (int Links = 0; Links <= kMaxLinks; ++Links) {
        struct stat Info {};
        if (::lstat(Path.constData(), &Info) != 0) {
            const int Error = errno;
            if (Error != ENOENT) FailCreate(Kind, Name, ErrnoText(Error));
            // A new file: only its folder must be there. Nothing is made for it.
            struct stat Parent {};
            if (::stat(ParentOf(Path).constData(), &Parent) != 0) FailCreate(Kind, Name, ErrnoText(errno));
            if (!S_ISDIR(Parent.st_mode)) FailCreate(Kind, Name, ErrnoText(ENOTDIR));
            return Path;
        }
        if (S_ISLNK(Info.st_mode)) {
            // The kernel's rule for links in shared folders such as /tmp, which a link followed here by
            // hand would escape: one planted by another user is not followed.
            struct stat Folder {};
            if (::stat(ParentOf(Path).constData(), &Folder) == 0 && (Folder.st_mode & S_ISVTX) != 0 &&
                (Folder.st_mode & S_IWOTH) != 0 && Info.st_uid != ::geteuid() && Info.st_uid != Folder.st_uid)
                FailCreate(Kind, Name,
                           QStringLiteral("The link \"%1\" lies in a folder anyone may write to and belongs "
                                          "to another user: it is not followed")
                               .arg(QFile::decodeName(Path)));
            QByteArray Link(PATH_MAX, '\0');
            const ssize_t N = ::readlink(Path.constData(), Link.data(), size_t(Link.size()));
            if (N < 0 || N >= Link.size()) FailCreate(Kind, Name, ErrnoText(N < 0 ? errno : ENAMETOOLONG));
            Link.truncate(qsizetype(N));
            Path = Link.startsWith('/') ? Link : Joined(ParentOf(Path), Link);
            continue;
        }
        if (Kind == TKind::File && S_ISDIR(Info.st_mode)) FailCreate(Kind, Name, ErrnoText(EISDIR));
        if (Kind == TKind::File && !S_ISREG(Info.st_mode))
            FailCreate(Kind, Name, QStringLiteral("Not a regular file"));
        if (Kind == TKind::Folder && !S_ISDIR(Info.st_mode)) FailCreate(Kind, Name, ErrnoText(ENOTDIR));
        if (!IsWritable(Info, Path))
            throw EFOpenError((Kind == TKind::File ? QStringLiteral("Existing file \"%1\" is not writable")
                                                   : QStringLiteral("Existing folder \"%1\" is not writable"))
                                  .arg(Name));
        return Path;
    }
    FailCreate(Kind, Name, ErrnoText(ELOOP));
}

void RemoveTree(const QByteArray& Path) {
    if (!Path.isEmpty()) QDir(QFile::decodeName(Path)).removeRecursively();
}

// ---- What this process made, for the runs after it
// A temporary name alone proves nothing: a user may name a file like one. So each process lists what it
// makes in a record of its own, in a folder of this user's in the temporary folder ("vekora-UID", made
// private), and keeps the record locked while it runs: a record whose lock can be taken belongs to a run
// that ended, and what it lists (device, inode and name, so that a later file of that name is not taken
// for it) is removed by the next run. A record is one line a temporary, "DEVICE INODE PERCENT-ENCODED-PATH".

// The folder of the records, made if need be; empty when it is not this user's private folder (someone
// else made it first): then nothing is recorded, and nothing removed.
QByteArray RecordFolder() {
    const QByteArray Path =
        Joined(QFile::encodeName(QDir::tempPath()), "vekora-" + QByteArray::number(qint64(::geteuid())));
    ::mkdir(Path.constData(), 0700);
    struct stat Info {};
    if (::lstat(Path.constData(), &Info) != 0 || !S_ISDIR(Info.st_mode) || Info.st_uid != ::geteuid() ||
        (Info.st_mode & 077) != 0)
        return QByteArray();
    return Path;
}

// One line of a record.
struct TRecorded {
    quint64 Device = 0;
    quint64 Inode = 0;
    QByteArray Path;
};

std::vector<TRecorded> ReadRecord(int Fd) {
    QByteArray Text;
    char Buffer[4096];
    if (::lseek(Fd, 0, SEEK_SET) != 0) return {};
    for (ssize_t N; (N = ::read(Fd, Buffer, sizeof(Buffer))) > 0;) Text.append(Buffer, qsizetype(N));
    std::vector<TRecorded> Result;
    for (const QByteArray& Line : Text.split('\n')) {
        const QList<QByteArray> Fields = Line.split(' ');
        if (Fields.size() != 3) continue;
        bool DeviceOk = false, InodeOk = false;
        TRecorded R{Fields[0].toULongLong(&DeviceOk), Fields[1].toULongLong(&InodeOk),
                    QByteArray::fromPercentEncoding(Fields[2])};
        if (DeviceOk && InodeOk && R.Path.startsWith('/')) Result.push_back(std::move(R));
    }
    return Result;
}

bool IsStill(const TRecorded& R, const struct stat& Info) {
    return quint64(Info.st_dev) == R.Device && quint64(Info.st_ino) == R.Inode;
}

struct TRecord {
    std::mutex Lock;
    pid_t Owner = 0;
    // A record a folder of records: the temporary folder may change while a process runs.
    std::map<QByteArray, std::pair<int, QByteArray>> Open; // folder -> handle, record's name

    // The open record in the current folder of records, made on first use; -1 when there is none.
    int Handle(QByteArray* Name = nullptr) {
        if (Owner != ::getpid()) {
            // A forked child keeps its own record: its parent's stays its parent's.
            for (auto& Entry : Open) ::close(Entry.second.first);
            Open.clear();
            Owner = ::getpid();
        }
        const QByteArray Folder = RecordFolder();
        if (Folder.isEmpty()) return -1;
        if (auto It = Open.find(Folder); It != Open.end()) {
            if (Name != nullptr) *Name = It->second.second;
            return It->second.first;
        }
        for (int Attempt = 0; Attempt < 10; ++Attempt) {
            QByteArray Path = Joined(Folder, "run-XXXXXX");
            const int Fd = ::mkostemp(Path.data(), O_CLOEXEC | O_APPEND);
            // The folder goes with the last record of another run: it is made again.
            if (Fd < 0 && errno == ENOENT && !RecordFolder().isEmpty()) continue;
            if (Fd < 0) return -1;
            // Another run may have taken the lock of the new, empty record before it was locked here, and
            // removed it: then a fresh one is made.
            struct stat Mine {
            }, There{};
            if (::flock(Fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(Fd, &Mine) == 0 &&
                ::lstat(Path.constData(), &There) == 0 && Mine.st_dev == There.st_dev &&
                Mine.st_ino == There.st_ino) {
                Open[Folder] = {Fd, Path};
                if (Name != nullptr) *Name = Path;
                return Fd;
            }
            ::close(Fd);
        }
        return -1;
    }

    // Drops the records once nothing they list is left; one that still lists a temporary is kept for
    // the next run. The caller holds Lock.
    void End() {
        if (Owner != ::getpid()) return;
        for (auto& [Folder, Entry] : Open) {
            bool Clean = true;
            for (const TRecorded& R : ReadRecord(Entry.first)) {
                struct stat Info {};
                if (::lstat(R.Path.constData(), &Info) == 0 && IsStill(R, Info)) Clean = false;
            }
            if (Clean) ::unlink(Entry.second.constData());
            ::close(Entry.first);
            // The folder goes with its last record.
            ::rmdir(Folder.constData());
        }
        Open.clear();
    }
    ~TRecord() { End(); }
};

TRecord& Record() {
    static TRecord R;
    return R;
}

QByteArray AbsolutePath(const QByteArray& Path) {
    if (Path.startsWith('/')) return Path;
    return QFile::encodeName(QDir::current().absoluteFilePath(QFile::decodeName(Path)));
}

// Lists the file or folder Fd has open, named Path, in this process's record.
void NoteTemporary(int Fd, const QByteArray& Path) {
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0) return;
    TRecord& R = Record();
    const std::lock_guard<std::mutex> Guard(R.Lock);
    const int Handle = R.Handle();
    if (Handle < 0) return;
    const QByteArray Line = QByteArray::number(quint64(Info.st_dev)) + ' ' +
                            QByteArray::number(quint64(Info.st_ino)) + ' ' +
                            AbsolutePath(Path).toPercentEncoding("/") + '\n';
    [[maybe_unused]] const ssize_t Written = ::write(Handle, Line.constData(), size_t(Line.size()));
}

// Lists Path, a temporary that now holds another file (an old folder swapped out), in the record.
void NoteTemporary(const QByteArray& Path) {
    const int Fd = ::open(Path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) return;
    NoteTemporary(Fd, Path);
    ::close(Fd);
}

// Removes what a record lists that is still the file it made, then the record; how many went.
int RemoveRecorded(const QByteArray& RecordPath, int RecordFd) {
    int Removed = 0;
    for (const TRecorded& R : ReadRecord(RecordFd)) {
        const int Fd = ::open(R.Path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) continue;
        struct stat Info {};
        // Only the same file, still this user's, and held by no one.
        if (::fstat(Fd, &Info) == 0 && IsStill(R, Info) && (S_ISREG(Info.st_mode) || S_ISDIR(Info.st_mode)) &&
            Info.st_uid == ::geteuid() && ::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            if (S_ISDIR(Info.st_mode))
                RemoveTree(R.Path);
            else
                ::unlink(R.Path.constData());
            ++Removed;
        }
        ::close(Fd);
    }
    ::unlink(RecordPath.constData());
    return Removed;
}

// The hidden temporaries this process made, for RemoveOwnTemporaries; those gone (renamed into place
// or removed) are dropped now and then.
struct TMadeTemps {
    std::mutex Lock;
    std::vector<QByteArray> Names;
    size_t PruneAt = 64;

    void Add(const QByteArray& Name) {
        const std::lock_guard<std::mutex> Guard(Lock);
        if (Names.size() >= PruneAt) {
            struct stat Info {};
            std::erase_if(Names, [&Info](const QByteArray& N) { return ::lstat(N.constData(), &Info) != 0; });
            PruneAt = std::max<size_t>(64, Names.size() * 2);
        }
        Names.push_back(Name);
    }
};

TMadeTemps& MadeTemps() {
    static TMadeTemps Made;
    return Made;
}

// A new hidden folder or file named by TempName, locked for as long as Lock stays open: a removal of
// stale temporaries passes over it. -1 with errno set when it cannot be made.
int CreateTemp(const QByteArray& Folder, const QByteArray& Hint, TKind Kind, QByteArray& Name) {
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        Name = TempName(Folder, Hint);
        int Fd = -1;
        if (Kind == TKind::Folder) {
            // Made with the permissions a new folder gets; the umask applies.
            if (::mkdir(Name.constData(), 0777) == 0) {
                Fd = ::open(Name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (Fd < 0) {
                    const int Error = errno;
                    ::rmdir(Name.constData());
                    errno = Error;
                    return -1;
                }
            }
        } else {
            Fd = ::open(Name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }
        if (Fd >= 0) {
            ::flock(Fd, LOCK_EX | LOCK_NB);
            MadeTemps().Add(Name);
            NoteTemporary(Fd, Name);
            return Fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

// Whether an unnamed temporary can be given a name at the end (through its /proc link).
bool CanLinkUnnamed() {
    static const bool Result = ::access("/proc/self/fd", X_OK) == 0;
    return Result;
}

// What the old file was: the new one keeps its mode and, as far as this user may, its owner and group.
void GiveOldMode(int Fd, const struct stat& Old) {
    if (::geteuid() == 0) {
        if (::fchown(Fd, Old.st_uid, Old.st_gid) != 0) {
        }
    } else if (Old.st_gid != ::getegid()) {
        if (::fchown(Fd, uid_t(-1), Old.st_gid) != 0) {
        }
    }
    ::fchmod(Fd, Old.st_mode & 07777);
}

void GiveOldMode(const QByteArray& Path, const struct stat& Old) {
    const int Fd = ::open(Path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0) return;
    GiveOldMode(Fd, Old);
    ::close(Fd);
}

} // namespace outputfiles
} // namespace

using namespace outputfiles;

QString ResolveOutputFile(const QString& FileName) {
    return QFile::decodeName(ResolvePath(FileName, TKind::File));
}

int RemoveStaleTemporaries() {
    static std::mutex Mutex;
    static QSet<QByteArray> Done;
    static pid_t DoneBy = 0;
    const QByteArray Folder = RecordFolder();
    if (Folder.isEmpty()) return 0;
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        // A forked child is a process of its own.
        if (DoneBy != ::getpid()) {
            Done.clear();
            DoneBy = ::getpid();
        }
        if (Done.contains(Folder)) return 0;
        Done.insert(Folder);
    }
    QByteArray Own;
    {
        TRecord& R = Record();
        const std::lock_guard<std::mutex> Guard(R.Lock);
        R.Handle(&Own);
    }
    std::vector<QByteArray> Records;
    if (DIR* D = ::opendir(Folder.constData())) {
        while (const dirent* E = ::readdir(D))
            if (std::strncmp(E->d_name, "run-", 4) == 0) Records.push_back(Joined(Folder, E->d_name));
        ::closedir(D);
    }
    int Removed = 0;
    for (const QByteArray& Path : Records) {
        if (Path == Own) continue;
        const int Fd = ::open(Path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (Fd < 0) continue;
        struct stat Info {};
        // A record that can be locked is one of a run that ended.
        if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_uid == ::geteuid() &&
            ::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            Removed += RemoveRecorded(Path, Fd);
        ::close(Fd);
    }
    return Removed;
}

void RecordTemporary(int Fd, const QByteArray& Path) {
    NoteTemporary(Fd, Path);
}

void EndTemporaryRecord() {
    TRecord& R = Record();
    const std::lock_guard<std::mutex> Guard(R.Lock);
    R.End();
}

// ------------------------------------------------------------------------------------- TSafeFileStream

TSafeFileStream::TSafeFileStream(const QString& AFileName)
    : TSafeFileStream(AFileName, OpenTemporary(AFileName)) {}

TSafeFileStream::TSafeFileStream(const QString& AFileName, TOpened Opened)
    : TFileStream(AFileName, TAdoptHandle{Opened.Handle}), FTarget(std::move(Opened.Target)),
      FTempName(std::move(Opened.TempName)) {}

TSafeFileStream::TOpened TSafeFileStream::OpenTemporary(const QString& AFileName) {
    const QByteArray Target = ResolvePath(AFileName, TKind::File);
    const QByteArray Folder = ParentOf(Target);
    CheckFolderWritable(Folder);
    RemoveStaleTemporaries();
    if (CanLinkUnnamed()) {
        const int Fd = ::open(Folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (Fd >= 0) {
            // Named only at the end, and locked then too, so no removal of stale temporaries takes it.
            ::flock(Fd, LOCK_EX | LOCK_NB);
            return {Fd, QFile::decodeName(Target), QByteArray()};
        }
        // Other errors (no permission, no space) are the folder's; only a missing feature falls back.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            FailCreate(TKind::File, AFileName, ErrnoText(errno));
    }
    QByteArray Name;
    const int Fd = CreateTemp(Folder, BaseOf(Target), TKind::File, Name);
    if (Fd < 0) FailCreate(TKind::File, AFileName, ErrnoText(errno));
    return {Fd, QFile::decodeName(Target), Name};
}

TSafeFileStream::~TSafeFileStream() {
    if (!FDone && !FTempName.isEmpty()) ::unlink(FTempName.constData());
}

void TSafeFileStream::Commit() {
    if (FDone) return;
    const auto Fail = [this](int Error) {
        if (!FTempName.isEmpty()) ::unlink(FTempName.constData());
        FTempName.clear();
        FDone = true;
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName(), ErrnoText(Error)));
    };
    // What is there now may have changed while the content was written: checked again.
    QByteArray Target;
    try {
        Target = ResolvePath(FileName(), TKind::File);
    } catch (...) {
        if (!FTempName.isEmpty()) ::unlink(FTempName.constData());
        FTempName.clear();
        FDone = true;
        throw;
    }
    if (Target != QFile::encodeName(FTarget)) Fail(ESTALE);
    struct stat Old {};
    if (::stat(Target.constData(), &Old) == 0) GiveOldMode(Handle(), Old);
    if (FTempName.isEmpty()) {
        const QByteArray Proc = "/proc/self/fd/" + QByteArray::number(Handle());
        QByteArray Name;
        int Attempt = 0;
        for (;; ++Attempt) {
            Name = TempName(ParentOf(Target), BaseOf(Target));
            if (::linkat(AT_FDCWD, Proc.constData(), AT_FDCWD, Name.constData(), AT_SYMLINK_FOLLOW) == 0)
                break;
            if (errno != EEXIST || Attempt == 100) Fail(errno);
        }
        FTempName = Name;
        NoteTemporary(Handle(), Name);
    }
    if (::rename(FTempName.constData(), Target.constData()) != 0) Fail(errno);
    FTempName.clear();
    FDone = true;
}

void WriteFileAtomically(const QString& FileName, const QByteArray& Bytes) {
    TSafeFileStream File(FileName);
    File.WriteBuffer(Bytes);
    File.Commit();
}

// ---------------------------------------------------------------------------------------- TSafeFileSet

// A staged folder: locked while the set lives, removed with whatever is left in it when the set goes.
struct TSafeFileSet::TStaging {
    QByteArray Path;
    int Lock = -1;
    ~TStaging() {
        RemoveTree(Path);
        if (Lock >= 0) ::close(Lock);
    }
};

TSafeFileSet::TSafeFileSet() = default;
TSafeFileSet::~TSafeFileSet() = default;

TSafeFileSet::TStaging& TSafeFileSet::FilesStagingIn(const QByteArray& Folder) {
    if (auto It = FFileStagings.find(Folder); It != FFileStagings.end()) return *It->second;
    CheckFolderWritable(Folder);
    RemoveStaleTemporaries();
    auto Staging = std::make_unique<TStaging>();
    Staging->Lock = CreateTemp(Folder, QByteArray(), TKind::Folder, Staging->Path);
    if (Staging->Lock < 0) {
        const int Error = errno;
        Staging->Path.clear();
        // The folder is there (the file's name was resolved in it): it is the one that takes nothing.
        FailWriteInto(QFile::decodeName(Folder), ErrnoText(Error));
    }
    TStaging* Result = Staging.get();
    FStagings.push_back(std::move(Staging));
    FFileStagings[Folder] = Result;
    return *Result;
}

QString TSafeFileSet::StagedName(const QString& Path) const {
    for (const TEntry& E : FFolders) {
        if (Path == E.Name || Path == E.Name + u'/') return QFile::decodeName(E.Staged) + u'/';
        if (Path.startsWith(E.Name + u'/')) return QFile::decodeName(E.Staged) + Path.mid(E.Name.size());
    }
    for (const TEntry& E : FFiles)
        if (Path == E.Name) return QFile::decodeName(E.Staged);
    return Path;
}

QString TSafeFileSet::AddFile(const QString& FileName) {
    const QString Staged = StagedName(FileName);
    if (Staged != FileName) return Staged;
    const QByteArray Target = ResolvePath(FileName, TKind::File);
    for (const TEntry& E : FFiles)
        if (E.Target == Target) return QFile::decodeName(E.Staged);
    TStaging& Staging = FilesStagingIn(ParentOf(Target));
    TEntry Entry{FileName, Target, Joined(Staging.Path, BaseOf(Target)), nullptr};
    FFiles.push_back(Entry);
    return QFile::decodeName(Entry.Staged);
}

QString TSafeFileSet::AddFolder(const QString& FolderName) {
    QString Name = FolderName;
    while (Name.size() > 1 && Name.endsWith(u'/')) Name.chop(1);
    for (const TEntry& E : FFolders)
        if (E.Name == Name) return QFile::decodeName(E.Staged) + u'/';
    const QByteArray Target = ResolvePath(Name, TKind::Folder);
    const QByteArray Parent = ParentOf(Target);
    CheckFolderWritable(Parent);
    RemoveStaleTemporaries();
    auto Staging = std::make_unique<TStaging>();
    Staging->Lock = CreateTemp(Parent, BaseOf(Target), TKind::Folder, Staging->Path);
    if (Staging->Lock < 0) {
        const int Error = errno;
        Staging->Path.clear();
        // The new folder is made inside its parent, which is there: the parent takes nothing.
        if (Error == EACCES || Error == EPERM || Error == EROFS || Error == ENOSPC || Error == EDQUOT)
            FailWriteInto(QFile::decodeName(Parent), ErrnoText(Error));
        FailCreate(TKind::Folder, Name, ErrnoText(Error));
    }
    FFolders.push_back(TEntry{Name, Target, Staging->Path, Staging.get()});
    FStagings.push_back(std::move(Staging));
    return QFile::decodeName(FFolders.back().Staged) + u'/';
}

void TSafeFileSet::Fail(const TEntry& Entry, int Error) {
    throw EWriteError((Entry.Staging != nullptr ? QStringLiteral("Cannot write the folder \"%1\". %2")
                                                : QStringLiteral("Cannot write file \"%1\". %2"))
                          .arg(Entry.Name, ErrnoText(Error)));
}

void TSafeFileSet::Commit() {
    for (TEntry& E : FFolders) {
        // Checked again: what is there may have changed while the content was written.
        if (ResolvePath(E.Name, TKind::Folder) != E.Target) Fail(E, ESTALE);
        struct stat Old {};
        if (::lstat(E.Target.constData(), &Old) != 0) {
            if (::rename(E.Staged.constData(), E.Target.constData()) != 0) Fail(E, errno);
            E.Staging->Path.clear();
            continue;
        }
        ::chmod(E.Staged.constData(), Old.st_mode & 07777);
        // Swapped in one step; the staged name then holds the old folder, removed with the staging.
        if (::renameat2(AT_FDCWD, E.Staged.constData(), AT_FDCWD, E.Target.constData(), RENAME_EXCHANGE) ==
            0) {
            NoteTemporary(E.Staged);
            continue;
        }
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) Fail(E, errno);
        // Without the swap: the old folder steps aside first, and comes back when the new one cannot go in.
        QByteArray Aside;
        const int Lock = CreateTemp(ParentOf(E.Target), BaseOf(E.Target), TKind::Folder, Aside);
        if (Lock < 0) Fail(E, errno);
        ::close(Lock);
        if (::rename(E.Target.constData(), Aside.constData()) != 0) {
            const int Error = errno;
            ::rmdir(Aside.constData());
            Fail(E, Error);
        }
        NoteTemporary(Aside);
        if (::rename(E.Staged.constData(), E.Target.constData()) != 0) {
            const int Error = errno;
            ::rename(Aside.constData(), E.Target.constData());
            Fail(E, Error);
        }
        E.Staging->Path = Aside;
    }
    for (const TEntry& E : FFiles) {
        // A name reserved but never written stays as it was.
        struct stat Staged {};
        if (::lstat(E.Staged.constData(), &Staged) != 0 && errno == ENOENT) continue;
        if (ResolvePath(E.Name, TKind::File) != E.Target) Fail(E, ESTALE);
        struct stat Old {};
        if (::stat(E.Target.constData(), &Old) == 0) GiveOldMode(E.Staged, Old);
        if (::rename(E.Staged.constData(), E.Target.constData()) != 0) Fail(E, errno);
    }
    FFiles.clear();
    FFolders.clear();
    FFileStagings.clear();
    FStagings.clear();
}

// ------------------------------------------------------------------------------------ TTemporaryFolder

void RemoveOwnTemporaries() {
    TMadeTemps& Made = MadeTemps();
    const std::lock_guard<std::mutex> Guard(Made.Lock);
    for (const QByteArray& Name : Made.Names) {
        struct stat Info {};
        if (::lstat(Name.constData(), &Info) != 0) continue;
        if (S_ISDIR(Info.st_mode))
            RemoveTree(Name);
        else
            ::unlink(Name.constData());
    }
    Made.Names.clear();
    EndTemporaryRecord();
}

TTemporaryFolder::TTemporaryFolder() {
    const QByteArray Base = QFile::encodeName(QDir::tempPath());
    RemoveStaleTemporaries();
    QByteArray Name;
    FLock = CreateTemp(Base, QByteArrayLiteral("vekora"), TKind::Folder, Name);
    if (FLock < 0)
        throw EFOpenError(QStringLiteral("Cannot create a temporary folder in \"%1\". %2")
                              .arg(QDir::tempPath(), ErrnoText(errno)));
    // Private: what an export stages there is the user's data.
    ::chmod(Name.constData(), 0700);
    FPath = QFile::decodeName(Name) + u'/';
}

TTemporaryFolder::~TTemporaryFolder() {
    QDir(FPath).removeRecursively();
    if (FLock >= 0) ::close(FLock);
}

} // namespace vekora
