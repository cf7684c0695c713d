/*
 * Byte streams over a growing memory block and over POSIX file descriptors, behind a base class
 * whose helpers are built from the Read, Write and Seek of the concrete stream. Read may return
 * fewer bytes than asked; ReadBuffer turns such a shortfall into an exception, and WriteBuffer
 * does the same for writes. Memory streams keep their own position in FPosition, while file
 * streams rely on the kernel's file offset, so the descriptor opened by the constructor must stay
 * open until the destructor. Failed system calls surface as exceptions carrying the errno text.
 */
#include "rtl/Streams.h"

#include <QtCore/QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vekora {

namespace {
// Largest byte count moved by one read(2)/write(2) call.
constexpr qint64 StreamsMaxChunk = qint64(1) << 30;

QString StreamsErrnoText(int Error) {
    return QString::fromLocal8Bit(std::strerror(Error));
}

// There is no upper limit: a position past the end is valid, and readers and writers must cope
// with it. With Size 10 and soEnd, Offset -4 gives 6, while -11 gives -1 and raises.
qint64 StreamsNewPosition(qint64 Position, qint64 Size, qint64 Offset, TSeekOrigin Origin) {
    qint64 Base = 0;
    switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = Position; break;
    case soEnd: Base = Size; break;
    default: throw EStreamError(QStringLiteral("Invalid stream seek origin (%1)").arg(int(Origin)));
    }
    qint64 Result = 0;
    if (__builtin_add_overflow(Base, Offset, &Result) || Result < 0)
        throw EStreamError(QStringLiteral("Invalid stream position (%1)").arg(Offset));
    return Result;
}
} // namespace

// ---------------------------------------------------------------------------------------------- TStream

qint64 TStream::Size() {
    // Measured by moving to the end and back, so it needs a seekable stream and disturbs the
    // position for a moment.
    const qint64 Pos = Seek(0, soCurrent);
    const qint64 Result = Seek(0, soEnd);
    Seek(Pos, soBeginning);
    return Result;
}

void TStream::SetSize(qint64 /*NewSize*/) {
    throw EStreamError(QStringLiteral("Stream size cannot be changed"));
}

void TStream::ReadBuffer(void* Buffer, qint64 Count) {
    // Without this, a negative Count would differ from the 0 bytes read and raise.
    if (Count <= 0) return;
    if (Read(Buffer, Count) != Count) throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* Buffer, qint64 Count) {
    if (Count <= 0) return;
    if (Write(Buffer, Count) != Count) throw EWriteError(QStringLiteral("Stream write error"));
}

qint64 TStream::CopyFrom(TStream* Source, qint64 Count) {
    if (Source == nullptr) throw EStreamError(QStringLiteral("No source stream to copy from"));
    // A Count of zero or less means the whole source from its start, whatever its position; a
    // positive Count copies from where the source stands.
    if (Count <= 0) {
        Source->SetPosition(0);
        Count = Source->Size();
    }
    const qint64 Result = Count;
    constexpr qint64 ChunkSize = 64 * 1024;
    // The buffer is never larger than the copy needs: 150000 bytes go as 65536, 65536 and 18928.
    // If a chunk fails, those before it are already written.
    QByteArray Chunk(static_cast<qsizetype>(std::min(Count, ChunkSize)), '\0');
    while (Count > 0) {
        const qint64 N = std::min(Count, ChunkSize);
        Source->ReadBuffer(Chunk.data(), N);
        WriteBuffer(Chunk.constData(), N);
        Count -= N;
    }
    return Result;
}

QByteArray TStream::ReadRemaining() {
    const qint64 Remaining = Size() - Position();
    // Negative when the position lies past the end.
    if (Remaining <= 0) return QByteArray();
    if (Remaining > std::numeric_limits<qsizetype>::max() / 2)
        throw EOutOfMemory(QStringLiteral("Stream too large"));
    QByteArray Result(static_cast<qsizetype>(Remaining), '\0');
    // Cut to what really arrived, so a file that shrank after it was measured gives a shorter
    // result and not trailing zeros.
    Result.resize(static_cast<qsizetype>(Read(Result.data(), Remaining)));
    return Result;
}

// ---------------------------------------------------------------------------------------- TMemoryStream

qint64 TMemoryStream::Read(void* Buffer, qint64 Count) {
    // The position may lie past the end after a Seek, which would make the count below negative.
    if (Count <= 0 || FPosition >= FData.size()) return 0;
    const qint64 N = std::min(Count, qint64(FData.size()) - FPosition);
    std::memcpy(Buffer, FData.constData() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
}

qint64 TMemoryStream::Write(const void* Buffer, qint64 Count) {
    if (Count <= 0) return 0;
    qint64 End = 0;
    if (__builtin_add_overflow(FPosition, Count, &End) || End > std::numeric_limits<qsizetype>::max() / 2)
        throw EOutOfMemory(QStringLiteral("Memory stream too large"));
    // For example, with 1000 bytes filling the capacity, adding 10 reserves 1500, so the following
    // small writes need no new allocation.
    if (FPosition == FData.size()) {
        // Appended as it is copied, without clearing the new bytes first; the room grows as SetSize
        // grows it.
        if (End > FData.capacity())
            FData.reserve(static_cast<qsizetype>(std::max(End, qint64(FData.size()) * 3 / 2)));
        FData.append(static_cast<const char*>(Buffer), static_cast<qsizetype>(Count));
        FPosition = End;
        return Count;
    }
    // Only grows, so overwriting in the middle keeps the tail. With 4 bytes held and the position
    // at 10, writing 3 makes the size 13 and SetSize zeroes bytes 4 to 9.
    if (End > FData.size()) SetSize(End);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = End;
    return Count;
}

qint64 TMemoryStream::Seek(qint64 Offset, TSeekOrigin Origin) {
    FPosition = StreamsNewPosition(FPosition, FData.size(), Offset, Origin);
    return FPosition;
}

void TMemoryStream::SetSize(qint64 NewSize) {
    if (NewSize < 0) throw EStreamError(QStringLiteral("Invalid stream size (%1)").arg(NewSize));
    if (NewSize > std::numeric_limits<qsizetype>::max() / 2)
        throw EOutOfMemory(QStringLiteral("Memory stream too large"));
    const qsizetype OldSize = FData.size();
    // Grow geometrically so that many small writes stay linear.
    if (NewSize > FData.capacity())
        FData.reserve(static_cast<qsizetype>(std::max(NewSize, qint64(OldSize) * 3 / 2)));
    FData.resize(static_cast<qsizetype>(NewSize));
    // QByteArray::resize leaves added bytes uninitialized.
    if (NewSize > OldSize) std::memset(FData.data() + OldSize, 0, static_cast<size_t>(NewSize - OldSize));
    // Shrinking pulls the position back to the new end; growing leaves it alone.
    if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    if (Stream == nullptr) throw EStreamError(QStringLiteral("No stream to load from"));
    Stream->SetPosition(0);
    const qint64 Count = Stream->Size();
    // The old content is given up here, before reading, so a failed read does not bring it back.
    SetSize(Count);
    if (Count > 0) Stream->ReadBuffer(FData.data(), Count);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) {
    if (Stream == nullptr) throw EStreamError(QStringLiteral("No stream to save to"));
    // Writes everything regardless of FPosition, at the target's current position, which is not
    // rewound.
    Stream->WriteBuffer(FData.constData(), FData.size());
}

void TMemoryStream::LoadFromFile(const QString& FileName) {
    // If reading raises, the assignment never happens and the old content stays.
    FData = ReadFileBytes(FileName);
    FPosition = 0;
}

void TMemoryStream::SaveToFile(const QString& FileName) {
    WriteFileAtomically(FileName, FData);
}

// ---------------------------------------------------------------------------------------- TStringStream

QString TStringStream::ReadString(qint64 Count) {
    // Count is in UTF-8 bytes, not characters: "é" takes two, so a Count of 1 would split it.
    if (Count <= 0 || FPosition >= FData.size()) return QString();
    const qint64 N = std::min(Count, qint64(FData.size()) - FPosition);
    const QString Result = QString::fromUtf8(FData.constData() + FPosition, static_cast<qsizetype>(N));
    FPosition += N;
    return Result;
}

void TStringStream::WriteString(const QString& AString) {
    WriteBuffer(AString.toUtf8());
}

// ------------------------------------------------------------------------------------------ TFileStream

TFileStream::TFileStream(const QString& AFileName, quint16 Mode) : FFileName(AFileName) {
    const QByteArray Path = QFile::encodeName(AFileName);
    const bool Create = (Mode & 0xFF00) == fmCreate;
    const QString Action = Create ? QStringLiteral("Cannot create file") : QStringLiteral("Cannot open file");
    // Always throws, so nothing after a call to it runs.
    auto Fail = [&](const QString& Reason) {
        throw EFOpenError(QStringLiteral("%1 \"%2\". %3").arg(Action, AFileName, Reason));
    };
    if (AFileName.isEmpty()) Fail(StreamsErrnoText(ENOENT));
    // open(2) takes a C string and would stop at the NUL, opening a different file than the one
    // named.
    if (Path.contains('\0')) Fail(StreamsErrnoText(EINVAL));

    int Flags = O_CLOEXEC;
    if (Create) {
        // Existing content is gone as soon as the open succeeds.
        Flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (Mode & 0x0003) {
        case fmOpenRead: Flags |= O_RDONLY; break;
        case fmOpenWrite: Flags |= O_WRONLY; break;
        case fmOpenReadWrite: Flags |= O_RDWR; break;
        default: Fail(QStringLiteral("Invalid file mode (%1)").arg(Mode));
        }
    }
    // Reading waits for nothing: a FIFO must not block the open, and only regular files are read, so a
    // device such as /dev/zero or a pipe cannot feed endless or never-ending input.
    const bool ReadOnly = !Create && (Mode & 0x0003) == fmOpenRead;
    if (ReadOnly) Flags |= O_NONBLOCK;
    FHandle = ::open(Path.constData(), Flags, 0666);
    if (FHandle < 0) Fail(StreamsErrnoText(errno));

    struct stat Info {};
    // Asks about the descriptor, not the path, so the file checked is the very one opened.
    const bool Known = ::fstat(FHandle, &Info) == 0;
    // A folder can be opened for reading, hence the test. The descriptor is closed by hand because
    // an exception leaving a constructor skips the destructor.
    if ((Known && S_ISDIR(Info.st_mode)) || (ReadOnly && (!Known || !S_ISREG(Info.st_mode)))) {
        ::close(FHandle);
        FHandle = -1;
        Fail(Known && S_ISDIR(Info.st_mode) ? StreamsErrnoText(EISDIR)
                                            : QStringLiteral("Not a regular file"));
    }
    // O_NONBLOCK was only for the open; later reads get ordinary blocking behaviour.
    if (ReadOnly) ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    const quint16 Share = Create ? fmShareCompat : (Mode & 0x00F0);
    int Lock = 0;
    // flock is advisory: it holds back only those who also ask for a lock. LOCK_SH lets several
    // readers in together, and other share modes, like creating, take none.
    if (Share == fmShareExclusive)
        Lock = LOCK_EX;
    else if (Share == fmShareDenyWrite)
        Lock = LOCK_SH;
    // LOCK_NB makes a conflict fail at once instead of waiting for the other holder.
    if (Lock != 0 && ::flock(FHandle, Lock | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int Error = errno;
        ::close(FHandle);
        FHandle = -1;
        Fail(StreamsErrnoText(Error));
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

qint64 TFileStream::Read(void* Buffer, qint64 Count) {
    qint64 Done = 0;
    // One read(2) may return less than asked, so it repeats until Count is reached or the file
    // ends; a short result therefore means end of file.
    while (Done < Count) {
        const ssize_t N = ::read(FHandle, static_cast<char*>(Buffer) + Done,
                                 static_cast<size_t>(std::min(Count - Done, StreamsMaxChunk)));
        // Interrupted by a signal before any byte moved, so the same request is simply repeated.
        if (N < 0 && errno == EINTR) continue;
        if (N < 0)
            throw EReadError(
                QStringLiteral("Cannot read file \"%1\". %2").arg(FFileName, StreamsErrnoText(errno)));
        if (N == 0) break;
        Done += N;
    }
    return Done;
}

qint64 TFileStream::Write(const void* Buffer, qint64 Count) {
    qint64 Done = 0;
    while (Done < Count) {
        const ssize_t N = ::write(FHandle, static_cast<const char*>(Buffer) + Done,
                                  static_cast<size_t>(std::min(Count - Done, StreamsMaxChunk)));
        if (N < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since going on without progress could loop forever. Bytes
        // from earlier rounds stay written.
        if (N <= 0)
            throw EWriteError(
                QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, StreamsErrnoText(errno)));
        Done += N;
    }
    return Done;
}

qint64 TFileStream::Seek(qint64 Offset, TSeekOrigin Origin) {
    int Whence = SEEK_SET;
    switch (Origin) {
    case soBeginning: Whence = SEEK_SET; break;
    case soCurrent: Whence = SEEK_CUR; break;
    case soEnd: Whence = SEEK_END; break;
    default: throw EStreamError(QStringLiteral("Invalid stream seek origin (%1)").arg(int(Origin)));
    }
    // The kernel accepts offsets past the end; a later write there leaves a gap that reads as
    // zeros.
    const off_t Result = ::lseek(FHandle, static_cast<off_t>(Offset), Whence);
    if (Result < 0)
        throw EStreamError(
            QStringLiteral("Cannot seek in file \"%1\". %2").arg(FFileName, StreamsErrnoText(errno)));
    return Result;
}

void TFileStream::SetSize(qint64 NewSize) {
    if (NewSize < 0) throw EStreamError(QStringLiteral("Invalid stream size (%1)").arg(NewSize));
    const qint64 Pos = Position();
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EWriteError(
            QStringLiteral("Cannot resize file \"%1\". %2").arg(FFileName, StreamsErrnoText(errno)));
    // ftruncate does not move the file offset. After shrinking to 40 from position 100, the
    // position becomes 40, as in a memory stream.
    if (Pos > NewSize) SetPosition(NewSize);
}

// ----------------------------------------------------------------------------------------- File helpers

QByteArray ReadFileBytes(const QString& FileName) {
    // The shared lock lasts until the stream goes at return, and the open raises if another holder
    // has the file locked exclusively.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    return Stream.ReadRemaining();
}

} // namespace vekora
