/*
 * Packs listed files into one ZIP archive. AddFile and AddDir only collect paths; SaveToStream
 * reads the files and writes for each a local header and its data, then a central directory built
 * from the same TEntry records, then the end record. A file takes one of three ways: copied as
 * already deflated, deflated through a scratch file when larger than 8 MiB, or handled in memory.
 * Since the target is never rewound, sizes and checksum must be known before an entry's header is
 * written.
 */
#include "export/vekZip.h"

#include "core/platform/vekUtils.h"
#include "core/xml/vekDeflate.h"
#include "export/vekExportFile.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>
#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace vekora {

namespace {

// Files up to this size are stored: deflate would gain nothing worth the trouble.
constexpr qint64 kStoreLimit = 128;
// Larger files are packed through a temporary file instead of in memory.
constexpr qint64 kMemoryLimit = 8 << 20;
constexpr quint16 kVersion = 20;
constexpr quint16 kDeflated = 8;
constexpr quint16 kStored = 0;

// One entry as its headers describe it.
struct TEntry {
    QByteArray Name;
    quint16 Method = kStored;
    TvekZipDosTime Modified;
    quint32 Crc = 0;
    quint32 CompressedSize = 0;
    quint32 Size = 0;
    quint32 Offset = 0;
};

// Little-endian fields, appended in the order written.
class TRecord {
public:
    // Each call returns the record itself, so a header is one chain whose order is the byte order
    // in the file: U16(20) appends the bytes 14 00 in hexadecimal.
    TRecord& U16(quint16 Value) {
        char Bytes[2];
        qToLittleEndian(Value, Bytes);
        FBytes.append(Bytes, 2);
        return *this;
    }
    TRecord& U32(quint32 Value) {
        char Bytes[4];
        qToLittleEndian(Value, Bytes);
        FBytes.append(Bytes, 4);
        return *this;
    }
    TRecord& Raw(const QByteArray& Value) {
        FBytes.append(Value);
        return *this;
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

[[noreturn]] void TooLarge(const QString& What) {
    throw EWriteError(
        QStringLiteral("The archive is too large for ZIP without ZIP64 extensions: %1").arg(What));
}

// 4294967295 still passes and 4294967296 raises, so no 32-bit field wraps around; What names the
// cause in the message.
quint32 Checked32(qint64 Value, const QString& What) {
    if (Value < 0 || Value > qint64(std::numeric_limits<quint32>::max())) TooLarge(What);
    return quint32(Value);
}

// The local header; the central directory header repeats its fields.
TRecord LocalHeader(const TEntry& E) {
    TRecord R;
    R.U32(0x04034B50).U16(kVersion).U16(0).U16(E.Method).U16(E.Modified.Time).U16(E.Modified.Date);
    R.U32(E.Crc).U32(E.CompressedSize).U32(E.Size).U16(quint16(E.Name.size())).U16(0).Raw(E.Name);
    return R;
}

// A file too large to hold in memory, deflated into an unnamed temporary file first: the local header
// needs the packed size. E holds the name and date already.
void WriteLargeEntry(TStream* Stream, const QString& Path, TEntry& E) {
    TFileStream Source(Path, fmOpenRead | fmShareDenyWrite);
    const std::unique_ptr<TFileStream> Packed = vekOpenScratchFile();
    vekDeflateStream(&Source, Packed.get(), zcDefault);
    E.Method = kDeflated;
    E.Crc = vekStreamCRC32(&Source);
    E.Size = Checked32(Source.Size(), Path);
    // Raw deflate data: without the zlib header and the Adler-32 trailer.
    const qint64 PackedSize = Packed->Size() - 6;
    E.CompressedSize = Checked32(PackedSize, Path);
    E.Offset = Checked32(Stream->Position(), Path);
    const TRecord Header = LocalHeader(E);
    // Tests where the entry would end before any of it is written, so an entry that crosses the
    // limit adds nothing to Stream.
    Checked32(Stream->Position() + Header.Bytes().size() + PackedSize, Path);
    Stream->WriteBuffer(Header.Bytes());
    // Skips the two zlib header bytes; the count stops short of the four Adler-32 bytes. Of 1006
    // packed bytes, the 1000 from position 2 are copied.
    Packed->SetPosition(2);
    Stream->CopyFrom(Packed.get(), PackedSize);
}

// A file deflated as it was written: its bytes are the entry's data.
void WritePrepackedEntry(TStream* Stream, const QString& Path, quint32 Crc, qint64 Size, TEntry& E) {
    TFileStream Source(Path, fmOpenRead | fmShareDenyWrite);
    E.Method = kDeflated;
    E.Crc = Crc;
    E.Size = Checked32(Size, Path);
    // The file's own length is the packed size, while Size and Crc describe the data before
    // deflating and go into the headers as given.
    const qint64 PackedSize = Source.Size();
    E.CompressedSize = Checked32(PackedSize, Path);
    E.Offset = Checked32(Stream->Position(), Path);
    const TRecord Header = LocalHeader(E);
    Checked32(Stream->Position() + Header.Bytes().size() + PackedSize, Path);
    Stream->WriteBuffer(Header.Bytes());
    Source.SetPosition(0);
    if (PackedSize > 0) Stream->CopyFrom(&Source, PackedSize);
}

// Repeats the local header's values, which must agree, and adds Offset so that a reader can find
// the entry. The zeros stand for no extra field, comment, disk number or attributes.
TRecord CentralHeader(const TEntry& E) {
    TRecord R;
    R.U32(0x02014B50).U16(kVersion).U16(kVersion).U16(0).U16(E.Method).U16(E.Modified.Time);
    R.U16(E.Modified.Date).U32(E.Crc).U32(E.CompressedSize).U32(E.Size).U16(quint16(E.Name.size()));
    R.U16(0).U16(0).U16(0).U16(0).U32(0).U32(E.Offset).Raw(E.Name);
    return R;
}

} // namespace

// Packs hours, minutes and half seconds into 5, 6 and 5 bits, and years since 1980, month and day
// into 7, 4 and 5. 2026-12-24 10:30:45 gives Time 10 * 2048 + 30 * 32 + 22 = 21462 and Date 46 *
// 512 + 12 * 32 + 24 = 23960. An invalid time becomes the start of 1980.
TvekZipDosTime vekZipDosDateTime(const QDateTime& Time) {
    QDateTime T = Time.toLocalTime();
    const QDateTime First(QDate(1980, 1, 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime Last(QDate(2107, 12, 31), QTime(23, 59, 58), Qt::LocalTime);
    if (!T.isValid() || T < First) T = First;
    if (T > Last) T = Last;
    const QDate D = T.date();
    const QTime C = T.time();
    TvekZipDosTime Result;
    Result.Time = quint16(C.hour() * 2048 + C.minute() * 32 + C.second() / 2);
    Result.Date = quint16((D.year() - 1980) * 512 + D.month() * 32 + D.day());
    return Result;
}

TvekZipArchive::TvekZipArchive()
    : FErrors(std::make_unique<TStringList>()), FFileList(std::make_unique<TStringList>()) {}

TvekZipArchive::~TvekZipArchive() = default;

void TvekZipArchive::AddFile(const QString& FileName) {
    if (!QFileInfo(FileName).isFile()) {
        FErrors->Add(QStringLiteral("File %1 not found!").arg(FileName));
        return;
    }
    FFileList->Add(FileName);
    // Keeps the trailing slash. A name without a slash leaves the folder empty, so the next file
    // sets it instead.
    if (RootFolder.isEmpty()) RootFolder = FileName.left(FileName.lastIndexOf(u'/') + 1);
}

void TvekZipArchive::AddDir(const QString& DirName) {
    const QFileInfo Info(DirName);
    if (!Info.isDir()) return;
    const QString Folder = DirName.endsWith(u'/') ? DirName : DirName + u'/';
    QDir Dir(Folder);
    const QStringList Names =
        Dir.entryList({QStringLiteral("*.*")},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& Name : Names) {
        const QString Path = Folder + Name;
        const QFileInfo Found(Path);
        // A name that is neither a folder nor a regular file, such as a broken link, ends as an
        // error line in AddFile.
        if (Found.isDir()) {
            if (!Found.isSymLink()) AddDir(Path);
        } else
            AddFile(Path);
    }
}

// FileName must be spelled exactly as in the file list, because SaveToStream looks it up by that
// text; a second call for the same name replaces the first.
void TvekZipArchive::SetPrepacked(const QString& FileName, quint32 Crc, qint64 Size) {
    FPrepacked.insert(FileName, {Crc, Size});
}

void TvekZipArchive::Clear() {
    FErrors->Clear();
    FFileList->Clear();
    FPrepacked.clear();
    RootFolder.clear();
}

void TvekZipArchive::SaveToStream(TStream* Stream) {
    const int Count = FFileList->Count();
    if (Count > 0xFFFF) TooLarge(QStringLiteral("%1 entries").arg(Count));
    std::vector<TEntry> Entries;
    Entries.reserve(size_t(Count));
    for (int I = 0; I < Count; ++I) {
        const QString Path = FFileList->Strings(I);
        TEntry E;
        QString Name = Path;
        if (!RootFolder.isEmpty()) {
            // With the root /tmp/a/ the path /tmp/a/xl/b.xml becomes xl/b.xml; a path that does
            // not contain the root keeps its full name.
            const qsizetype At = Name.indexOf(RootFolder);
            if (At >= 0) Name.remove(At, RootFolder.size());
        }
        Name.replace(u'\\', u'/');
        E.Name = Name.toUtf8();
        // The header field counts UTF-8 bytes in 16 bits, so the limit applies after encoding.
        if (E.Name.size() > 0xFFFF) TooLarge(QStringLiteral("the name of %1").arg(Path));
        E.Modified = vekZipDosDateTime(QFileInfo(Path).lastModified());
        // Comes before the size test, or a large prepacked file would be deflated a second time.
        if (const auto Packed = FPrepacked.constFind(Path); Packed != FPrepacked.constEnd()) {
            WritePrepackedEntry(Stream, Path, Packed->Crc, Packed->Size, E);
            Entries.push_back(E);
            if (OnProgress) OnProgress(this);
            continue;
        }
        if (QFileInfo(Path).size() > kMemoryLimit) {
            WriteLargeEntry(Stream, Path, E);
            Entries.push_back(E);
            if (OnProgress) OnProgress(this);
            continue;
        }
        // Read once: sizes, checksum and data all describe these bytes, even if the file changes.
        const QByteArray Data = ReadFileBytes(Path);
        QByteArray Packed;
        if (Data.size() > kStoreLimit) {
            TMemoryStream Source(Data);
            TMemoryStream Deflated;
            vekDeflateStream(&Source, &Deflated, zcDefault);
            // Raw deflate data: without the zlib header and the Adler-32 trailer.
            Packed = Deflated.Bytes().mid(2, Deflated.Bytes().size() - 6);
            E.Method = kDeflated;
        } else {
            Packed = Data;
            E.Method = kStored;
        }
        TMemoryStream Whole(Data);
        // The checksum covers the unpacked data, whichever method is used.
        E.Crc = vekStreamCRC32(&Whole);
        E.Size = Checked32(Data.size(), Path);
        E.CompressedSize = Checked32(Packed.size(), Path);
        E.Offset = Checked32(Stream->Position(), Path);
        const TRecord Header = LocalHeader(E);
        Checked32(Stream->Position() + Header.Bytes().size() + Packed.size(), Path);
        Stream->WriteBuffer(Header.Bytes());
        Stream->WriteBuffer(Packed);
        Entries.push_back(E);
        if (OnProgress) OnProgress(this);
    }
    const qint64 Start = Stream->Position();
    QByteArray Directory;
    for (const TEntry& E : Entries) Directory += CentralHeader(E).Bytes();
    const quint32 DirectoryStart = Checked32(Start, QStringLiteral("the central directory"));
    const quint32 DirectorySize = Checked32(Directory.size(), QStringLiteral("the central directory"));
    Stream->WriteBuffer(Directory);
    TRecord End;
    // Count appears twice, for this disk and for the whole archive, and fits 16 bits because of
    // the test at the top.
    End.U32(0x06054B50).U16(0).U16(0).U16(quint16(Count)).U16(quint16(Count));
    End.U32(DirectorySize).U32(DirectoryStart).U16(0);
    Stream->WriteBuffer(End.Bytes());
}

void TvekZipArchive::SaveToFile(const QString& FileName) {
    // The archive is built in memory first, so an exception in SaveToStream leaves the target file
    // as it was.
    TMemoryStream Out;
    SaveToStream(&Out);
    WriteFileAtomically(FileName, Out.Bytes());
}

} // namespace vekora
