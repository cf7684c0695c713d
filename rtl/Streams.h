#pragma once
// Byte streams: the abstract TStream with 64-bit positions, memory, file and string streams, and the
// file helpers the other file writers share.

#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace vekora {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };
// The classic names of the origins.
inline constexpr TSeekOrigin soFromBeginning = soBeginning;
inline constexpr TSeekOrigin soFromCurrent = soCurrent;
inline constexpr TSeekOrigin soFromEnd = soEnd;

// File modes of TFileStream: one access mode, optionally combined with one share mode; fmCreate
// creates the file (or truncates it) and opens it for reading and writing.
inline constexpr quint16 fmCreate = 0xFF00;
inline constexpr quint16 fmOpenRead = 0x0000;
inline constexpr quint16 fmOpenWrite = 0x0001;
inline constexpr quint16 fmOpenReadWrite = 0x0002;
inline constexpr quint16 fmShareCompat = 0x0000;
inline constexpr quint16 fmShareExclusive = 0x0010;
inline constexpr quint16 fmShareDenyWrite = 0x0020;
inline constexpr quint16 fmShareDenyNone = 0x0030;

class TStream : public TObject {
    VEK_CLASS(TStream, TObject)
public:
    TStream() = default;

    // Read and Write move up to Count bytes and return how many they moved (0 for Count <= 0).
    virtual qint64 Read(void* Buffer, qint64 Count) = 0;
    virtual qint64 Write(const void* Buffer, qint64 Count) = 0;
    // Returns the new position. A position before the start raises EStreamError; one past the end
    // is allowed (a write there extends the stream).
    virtual qint64 Seek(qint64 Offset, TSeekOrigin Origin) = 0;

    qint64 Position() { return Seek(0, soCurrent); }
    void SetPosition(qint64 Pos) { Seek(Pos, soBeginning); }
    virtual qint64 Size();
    // Sets the size; the position stays unless it would lie past the new end.
    virtual void SetSize(qint64 NewSize);

    // Like Read and Write, but raise EReadError ("Stream read error") / EWriteError ("Stream write
    // error") when fewer than Count bytes move.
    void ReadBuffer(void* Buffer, qint64 Count);
    void WriteBuffer(const void* Buffer, qint64 Count);
    void WriteBuffer(const QByteArray& Bytes) { WriteBuffer(Bytes.constData(), Bytes.size()); }
    // Copies Count bytes from Source's position; Count <= 0 copies the whole of Source from its start.
    // Returns the number of bytes copied; a short source raises EReadError.
    qint64 CopyFrom(TStream* Source, qint64 Count);
    // The bytes from the position to the end; the position ends at the end.
    QByteArray ReadRemaining();
};

// A stream over a byte block in memory. Memory() stays valid until the next size change.
class TMemoryStream : public TStream {
    VEK_CLASS(TMemoryStream, TStream)
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray& Bytes) : FData(Bytes) {}

    qint64 Read(void* Buffer, qint64 Count) override;
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Size() override { return FData.size(); }
    void SetSize(qint64 NewSize) override;

    char* Memory() { return FData.data(); }
    const QByteArray& Bytes() const { return FData; }
    void Clear();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const QString& FileName);
    // Written to a temporary file that replaces FileName only when complete.
    void SaveToFile(const QString& FileName);

protected:
    QByteArray FData;
    qint64 FPosition = 0;
};

// A memory stream whose bytes are also seen as text (UTF-8).
class TStringStream : public TMemoryStream {
    VEK_CLASS(TStringStream, TMemoryStream)
public:
    TStringStream() = default;
    explicit TStringStream(const QString& AString) : TMemoryStream(AString.toUtf8()) {}
    explicit TStringStream(const QByteArray& Bytes) : TMemoryStream(Bytes) {}

    // The whole content decoded as UTF-8.
    QString DataString() const { return QString::fromUtf8(FData); }
    // Count bytes from the position decoded as UTF-8 (fewer at the end of the stream).
    QString ReadString(qint64 Count);
    void WriteString(const QString& AString);
};

// A stream over an open file. The share modes lock the file against other streams that ask for
// conflicting access (advisory locks): fmShareExclusive against all, fmShareDenyWrite against writers.
class TFileStream : public TStream {
    VEK_CLASS(TFileStream, TStream)
public:
    // Raises EFOpenError "Cannot open file "x". <reason>" (or "Cannot create file ...") on failure.
    TFileStream(const QString& AFileName, quint16 Mode);
    ~TFileStream() override;

    qint64 Read(void* Buffer, qint64 Count) override;
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    void SetSize(qint64 NewSize) override;

    const QString& FileName() const { return FFileName; }
    int Handle() const { return FHandle; }

protected:
    // An open descriptor the stream adopts and closes; the name is the one its errors give.
    struct TAdoptHandle {
        int Handle;
    };
    TFileStream(const QString& AFileName, TAdoptHandle Adopt) : FFileName(AFileName), FHandle(Adopt.Handle) {}

private:
    QString FFileName;
    int FHandle = -1;
};

// The whole content of a file; raises EFOpenError when it cannot be opened, EReadError on a short read.
QByteArray ReadFileBytes(const QString& FileName);
// Writes Bytes to a temporary file in FileName's folder and renames it over FileName, so that a failed
// write leaves the old file whole (TSafeFileStream, rtl/OutputFiles.h: links are followed, what is not a
// writable regular file is refused). Raises EFOpenError when the file cannot be created, EWriteError
// when the write or the rename fails.
void WriteFileAtomically(const QString& FileName, const QByteArray& Bytes);

} // namespace vekora
