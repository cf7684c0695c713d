// The ZIP writer: stored and deflated entries with their sizes and checksums, entry names, folder
// search, offsets in a stream that already holds data, the limits of the format and the DOS times; the
// archives are checked by unzip.

#include "core/xml/vekDeflate.h"
#include "export/vekZip.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace vekora;

namespace {

// Path must hold a slash: the text before the last one is created as a folder, parents included,
// so tests can name files in folders that do not exist yet. A failed open is recorded as a failure
// and ends this helper alone; the calling test goes on.
void WriteFile(const QString& Path, const QByteArray& Bytes) {
    QDir().mkpath(Path.left(Path.lastIndexOf(u'/')));
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

// The fixed seed gives the same bytes on each run, so the packed size of the noise does not change
// from run to run.
QByteArray Noise(int Size) {
    QByteArray B(Size, Qt::Uninitialized);
    QRandomGenerator Gen(7);
    for (char& C : B) C = char(Gen.bounded(256));
    return B;
}

// ZIP numbers are little-endian whatever the machine. The caller makes sure that two bytes from At
// on lie inside B.
quint16 U16(const QByteArray& B, qsizetype At) {
    return qFromLittleEndian<quint16>(B.constData() + At);
}

quint32 U32(const QByteArray& B, qsizetype At) {
    return qFromLittleEndian<quint32>(B.constData() + At);
}

// One entry as its local header gives it.
struct TLocal {
    // 0 means stored, 8 means deflated.
    quint16 Method;
    // Packed is the length of Data as it stands in the archive, Size the length after unpacking;
    // for a stored entry they are equal.
    quint32 Crc, Packed, Size;
    QByteArray Name, Data;
};

// The local entries of an archive that starts at Start, read by following the headers.
std::vector<TLocal> LocalEntries(const QByteArray& Zip, qsizetype Start = 0) {
    std::vector<TLocal> Result;
    qsizetype At = Start;
    // 30 bytes is the fixed part of a local header. The walk ends at the first other signature,
    // which in a whole archive is that of the central directory.
    while (At + 30 <= Zip.size() && U32(Zip, At) == 0x04034B50) {
        TLocal E{U16(Zip, At + 8), U32(Zip, At + 14), U32(Zip, At + 18), U32(Zip, At + 22), {}, {}};
        const quint16 NameLen = U16(Zip, At + 26);
        E.Name = Zip.mid(At + 30, NameLen);
        E.Data = Zip.mid(At + 30 + NameLen, E.Packed);
        // The next header follows the data directly. "empty.txt" takes 30 + 9 + 0 bytes, so the
        // second entry starts at 39. The length of an extra field is not added, so an entry with
        // one would end the walk early and show up as a wrong entry count.
        At += 30 + NameLen + E.Packed;
        Result.push_back(E);
    }
    return Result;
}

// Size is the room for the output, not the length expected. Callers pass 16 bytes more than they
// expect, so slightly too long an output comes back whole and fails the comparison; one that does
// not fit gives the "<broken>" marker.
QByteArray Inflate(const QByteArray& Raw, int Size) {
    QByteArray Out(Size, Qt::Uninitialized);
    z_stream Z{};
    // Negative window bits select raw deflate data without the zlib header and trailer, which is
    // how ZIP entries hold it.
    inflateInit2(&Z, -15);
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Raw.constData()));
    Z.avail_in = uInt(Raw.size());
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = uInt(Out.size());
    // All input and output space is there at once, so a single call must reach the end of the
    // stream; any other result counts as broken.
    const int Rc = inflate(&Z, Z_FINISH);
    inflateEnd(&Z);
    return Rc == Z_STREAM_END ? Out.left(qsizetype(Z.total_out)) : QByteArray("<broken>");
}

// Needs the unzip program on the search path. A non-zero exit code fails the test with the tool's
// error text, but what it wrote to standard output is still returned.
QString Unzip(const QStringList& Args) {
    QProcess P;
    P.start(QStringLiteral("unzip"), Args);
    EXPECT_TRUE(P.waitForFinished(60000));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    return QString::fromUtf8(P.readAllStandardOutput());
}

} // namespace

TEST(ZipArchive, SmallFilesAreStoredLargerOnesDeflated) {
    QTemporaryDir Dir;
    // The sizes 128 and 129 stand on both sides of the limit: up to 128 bytes an entry is stored,
    // from 129 on it is deflated.
    const struct {
        const char* Name;
        QByteArray Data;
        quint16 Method;
    } Cases[] = {
        {"empty.txt", QByteArray(), 0},
        {"exactly128.txt", QByteArray(128, 'a'), 0},
        {"just129.txt", QByteArray(129, 'a'), 8},
        // Deflate makes noise larger; the entry is deflated all the same.
        {"noise.bin", Noise(4000), 8},
    };
    TvekZipArchive Zip;
    for (const auto& C : Cases) {
        WriteFile(Dir.filePath(QLatin1String(C.Name)), C.Data);
        Zip.AddFile(Dir.filePath(QLatin1String(C.Name)));
    }
    // No root was set, so the archive took the folder of the added files, with a slash at the end;
    // this is why the entry names below are bare file names.
    EXPECT_EQ(Zip.RootFolder, Dir.path() + u'/');
    TMemoryStream Out;
    Zip.SaveToStream(&Out);
    const std::vector<TLocal> Entries = LocalEntries(Out.Bytes());
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(Entries.size(), std::size(Cases));
    for (size_t I = 0; I < Entries.size(); ++I) {
        const auto& C = Cases[I];
        const TLocal& E = Entries[I];
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(E.Name, QByteArray(C.Name));
        EXPECT_EQ(E.Method, C.Method);
        EXPECT_EQ(E.Size, quint32(C.Data.size()));
        EXPECT_EQ(E.Crc,
                  quint32(crc32(0, reinterpret_cast<const Bytef*>(C.Data.constData()), uInt(C.Data.size()))));
        EXPECT_EQ(C.Method == 0 ? E.Data : Inflate(E.Data, int(C.Data.size()) + 16), C.Data);
    }
    EXPECT_EQ(Entries[0].Crc, 0u);
    EXPECT_GT(Entries[3].Packed, Entries[3].Size);

    const QString File = Dir.filePath(QStringLiteral("out.zip"));
    // The same archive is saved a second time, so saving must leave its file list in place.
    Zip.SaveToFile(File);
    const QString Test = Unzip({QStringLiteral("-t"), File});
    EXPECT_TRUE(Test.contains(u"No errors detected")) << Test.toStdString();
    EXPECT_EQ(Unzip({QStringLiteral("-p"), File, QStringLiteral("just129.txt")}), QString(129, u'a'));
}

// A file deflated as it was written goes into the archive as it stands, with the CRC-32 and size it
// was given; unzip reads it back.
TEST(ZipArchive, APrepackedFileIsTheEntrysData) {
    QTemporaryDir Dir;
    QByteArray Content;
    // Each row has 11 fixed characters and the digits of its number: 220000 + 88890 = 308890
    // bytes.
    for (int I = 0; I < 20000; ++I) Content += "<row n=\"" + QByteArray::number(I) + "\"/>";
    const QString Packed = Dir.filePath(QStringLiteral("content.xml"));
    quint32 Crc = 0;
    {
        // The inner scope ends both streams before the archive reads the file. Raw writes into
        // File and is declared after it, so it is destroyed first.
        TFileStream File(Packed, fmCreate);
        TvekRawDeflateStream Raw(&File, zcDefault);
        Raw.WriteBuffer(Content);
        // Finish must come before the checksum is taken and the file is used, since it completes
        // the deflate data.
        Raw.Finish();
        Crc = Raw.Crc();
    }
    WriteFile(Dir.filePath(QStringLiteral("styles.xml")), QByteArray(300, 's'));
    TvekZipArchive Zip;
    Zip.AddDir(Dir.path());
    // The file is already listed by AddDir. Its length on disk gives only the packed size, so the
    // checksum and the unpacked size have to be handed over.
    Zip.SetPrepacked(Packed, Crc, Content.size());
    const QString File = Dir.filePath(QStringLiteral("out.zip"));
    // The archive lies in the folder it packs, but it is created after AddDir has run, so it is
    // not among the two entries.
    Zip.SaveToFile(File);
    QFile In(File);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    const std::vector<TLocal> Entries = LocalEntries(In.readAll());
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[0].Name, "content.xml");
    EXPECT_EQ(Entries[0].Method, 8);
    EXPECT_EQ(Entries[0].Size, quint32(Content.size()));
    // Equal lengths show that the data was not deflated a second time.
    EXPECT_EQ(Entries[0].Packed, quint32(QFileInfo(Packed).size()));
    EXPECT_EQ(Inflate(Entries[0].Data, int(Content.size()) + 16), Content);
    const QString Test = Unzip({QStringLiteral("-t"), File});
    EXPECT_TRUE(Test.contains(u"No errors detected")) << Test.toStdString();
    EXPECT_EQ(Unzip({QStringLiteral("-p"), File, QStringLiteral("content.xml")}).toUtf8(), Content);
}

TEST(ZipArchive, FolderSearchNamesAndMissingFiles) {
    QTemporaryDir Dir;
    const QString Root = Dir.path() + u'/';
    for (const char* Name : {"b.xml", "a.xml", "mimetype", "Pictures/Pic1.png", "Pictures/Pic0.png",
                             "Pictures/deeper.d/x.txt", "Plain/inside.txt"})
        WriteFile(Root + QLatin1String(Name), QByteArray("data of ") + Name);
    TvekZipArchive Zip;
    Zip.RootFolder = Root;
    Zip.AddFile(Root + QStringLiteral("mimetype"));
    // The search takes only names with a dot: neither mimetype nor the folders Pictures and Plain.
    Zip.AddDir(Root);
    // Pictures needs its own call because the search of the root passes it by. Within it deeper.d
    // is entered, as its name has a dot.
    Zip.AddDir(Root + QStringLiteral("Pictures"));
    // A missing folder adds neither an entry nor an error, while the missing file after it adds an
    // error text and no entry.
    Zip.AddDir(Root + QStringLiteral("Missing"));
    Zip.AddFile(Root + QStringLiteral("gone.txt"));
    // A path outside the root keeps its whole path; a path given twice is packed twice.
    const QString Outside = Dir.path() + QStringLiteral("-outside.txt");
    // This path begins with the same text as the root but lacks its slash, so a comparison without
    // the slash would wrongly take it as inside.
    WriteFile(Outside, "outside");
    Zip.AddFile(Outside);
    Zip.AddFile(Outside);
    EXPECT_EQ(Zip.Errors()->Text(),
              QStringLiteral("File %1 not found!\n").arg(Root + QStringLiteral("gone.txt")));
    TMemoryStream Out;
    Zip.SaveToStream(&Out);
    QStringList Names;
    for (const TLocal& E : LocalEntries(Out.Bytes())) Names << QString::fromUtf8(E.Name);
    EXPECT_EQ(Names, (QStringList{"mimetype", "a.xml", "b.xml", "Pictures/Pic0.png", "Pictures/Pic1.png",
                                  "Pictures/deeper.d/x.txt", Outside, Outside}))
        << Names.join(u' ').toStdString();
    // The file lies beside the temporary folder, which therefore does not remove it.
    QFile::remove(Outside);
    Zip.Clear();
    EXPECT_EQ(Zip.GetCount(), 0);
    EXPECT_TRUE(Zip.RootFolder.isEmpty());
    EXPECT_EQ(Zip.Errors()->Count(), 0);
}

TEST(ZipArchive, OffsetsArePositionsInTheTargetStream) {
    QTemporaryDir Dir;
    WriteFile(Dir.filePath(QStringLiteral("one.txt")), "first");
    WriteFile(Dir.filePath(QStringLiteral("two.txt")), QByteArray(300, 'x'));
    // No files: the end record alone, its directory at the starting position.
    for (const qsizetype Prefix : {0, 17}) {
        SCOPED_TRACE(Prefix);
        TMemoryStream Empty;
        Empty.WriteBuffer(QByteArray(Prefix, 'p'));
        TvekZipArchive None;
        None.SaveToStream(&Empty);
        const QByteArray& B = Empty.Bytes();
        // The end record is 22 bytes long when it has no comment. With a prefix of 17 it starts at
        // 17 and the stream ends at 39.
        ASSERT_EQ(B.size(), Prefix + 22);
        EXPECT_EQ(U32(B, Prefix), 0x06054B50u);
        EXPECT_EQ(U16(B, Prefix + 10), 0);
        EXPECT_EQ(U32(B, Prefix + 12), 0u);
        EXPECT_EQ(U32(B, Prefix + 16), quint32(Prefix));

        TMemoryStream Out;
        Out.WriteBuffer(QByteArray(Prefix, 'p'));
        TvekZipArchive Zip;
        Zip.AddFile(Dir.filePath(QStringLiteral("one.txt")));
        Zip.AddFile(Dir.filePath(QStringLiteral("two.txt")));
        int Progress = 0;
        Zip.OnProgress = [&](TObject* Sender) {
            EXPECT_EQ(Sender, &Zip);
            ++Progress;
        };
        Zip.SaveToStream(&Out);
        EXPECT_EQ(Progress, 2);
        const QByteArray& Z = Out.Bytes();
        const qsizetype End = Z.size() - 22;
        ASSERT_EQ(U32(Z, End), 0x06054B50u);
        EXPECT_EQ(U16(Z, End + 8), 2);
        EXPECT_EQ(U16(Z, End + 10), 2);
        const quint32 Size = U32(Z, End + 12), Start = U32(Z, End + 16);
        // The central directory ends exactly where the end record begins.
        EXPECT_EQ(qsizetype(Start) + Size, End);
        ASSERT_EQ(U32(Z, Start), 0x02014B50u);
        EXPECT_EQ(U32(Z, Start + 42), quint32(Prefix)); // the first local header
        // A central header has 46 fixed bytes before the name. "one.txt" has 7 characters, so the
        // second header is at Start + 53, provided there are no extra fields or comments.
        const qsizetype Second = Start + 46 + U16(Z, Start + 28);
        ASSERT_EQ(U32(Z, Second), 0x02014B50u);
        // Follows the stored offset to the second local header: the first entry takes 30 + 7 + 5
        // bytes, which gives 59 with a prefix of 17.
        EXPECT_EQ(U32(Z, U32(Z, Second + 42)), 0x04034B50u);
        EXPECT_EQ(U16(Z, Second + 10), 8);
    }
}

TEST(ZipArchive, LimitsOfTheFormatAreErrors) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("a.txt"));
    WriteFile(File, "a");
    TvekZipArchive Zip;
    // The entry count is a 16-bit field, so 65535 is the most it can hold; this is one more. The
    // repeated path counts each time.
    for (int I = 0; I < 65536; ++I) Zip.AddFile(File);
    TMemoryStream Out;
    EXPECT_THROW(Zip.SaveToStream(&Out), EWriteError);
    // The count must be checked before the first byte is written, so the target stays empty.
    EXPECT_EQ(Out.Size(), 0);
    // A file that went away after it was listed.
    TvekZipArchive Gone;
    Gone.AddFile(File);
    QFile::remove(File);
    EXPECT_THROW(Gone.SaveToStream(&Out), EFOpenError);
}

TEST(ZipArchive, DosTimes) {
    // Time is hour * 2048 + minute * 32 + second / 2, date is (year - 1980) * 512 + month * 32 +
    // day. 14:07:09 gives 28900, its 9 seconds becoming 4 units of two seconds; 2024-03-05 gives
    // 22629.
    const struct {
        QDateTime Time;
        quint16 DosTime, DosDate;
    } Cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), 14 * 2048 + 7 * 32 + 4, 44 * 512 + 3 * 32 + 5},
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)), 0, 1 * 32 + 1},
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 59)), 23 * 2048 + 59 * 32 + 29,
         127 * 512 + 12 * 32 + 31},
        // Beyond the years the format holds: the nearest time it can.
        {QDateTime(QDate(1970, 6, 1), QTime(12, 0, 0)), 0, 1 * 32 + 1},
        {QDateTime(QDate(2200, 1, 1), QTime(0, 0, 0)), 23 * 2048 + 59 * 32 + 29, 127 * 512 + 12 * 32 + 31},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Time.toString(Qt::ISODate).toStdString());
        const TvekZipDosTime T = vekZipDosDateTime(C.Time);
        EXPECT_EQ(T.Time, C.DosTime);
        EXPECT_EQ(T.Date, C.DosDate);
    }
}
