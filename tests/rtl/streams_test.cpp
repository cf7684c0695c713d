/*
 * Puts in-memory, string and file streams through the shared read, write, seek and resize calls,
 * and checks the position and size that each call leaves behind. Many steps start from the
 * position the step before has left, so their order matters. The file tests work in a temporary
 * folder of their own and close each stream by ending its block before the next one opens the same
 * path. The remaining tests cover share locks, offsets above 32 bits, and saves that must either
 * replace the old file completely or leave it alone.
 */
#include "rtl/Streams.h"
#include "tests/support/FileSizeLimit.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// Reads through QFile, not through the streams under test, so a stream that misreads its own
// output cannot hide it. A file that cannot be opened gives a marker text that matches no expected
// content.
QByteArray StreamsTestFileBytes(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(Streams, MemoryStreamSeekReadAndWrite) {
    TMemoryStream Stream;
    Stream.WriteBuffer(QByteArray("0123456789"));
    struct Case {
        qint64 Offset;
        TSeekOrigin Origin;
        qint64 Expected;
    };
    Stream.SetPosition(4);
    // The stream holds 10 bytes and each case starts where the last one ended: 2, then 2+3=5,
    // 10-1=9, 10+5=15 and 15-15=0. A position past the end is allowed and does not grow the
    // stream, as the reads below still find only 10 bytes.
    for (const Case& C : {Case{2, soFromBeginning, 2}, Case{3, soFromCurrent, 5}, Case{-1, soFromEnd, 9},
                          Case{5, soFromEnd, 15}, Case{-15, soCurrent, 0}}) {
        EXPECT_EQ(Stream.Seek(C.Offset, C.Origin), C.Expected);
        EXPECT_EQ(Stream.Position(), C.Expected);
    }
    // A refused seek must leave the position where it was, here at 0 from the last case.
    EXPECT_THROW(Stream.Seek(-1, soBeginning), EStreamError);
    EXPECT_EQ(Stream.Position(), 0);

    char Buffer[4] = {};
    Stream.SetPosition(8);
    // Read gives what is left, 2 of the 4 bytes asked for and then 0 at the end. ReadBuffer takes
    // a short read as an error.
    EXPECT_EQ(Stream.Read(Buffer, 4), 2);
    EXPECT_EQ(Stream.Read(Buffer, 4), 0);
    Stream.SetPosition(8);
    EXPECT_THROW(Stream.ReadBuffer(Buffer, 4), EReadError);

    // Writing past the end fills the gap with zeros.
    Stream.SetPosition(12);
    Stream.WriteBuffer("ab", 2);
    EXPECT_EQ(Stream.Size(), 14);
    EXPECT_EQ(Stream.Bytes(), QByteArray("0123456789\0\0ab", 14));
    // Shrinking pulls the position back from 14 to the new end at 3, and the next write relies on
    // that to append. It makes 7 bytes, then three bytes written at 5 overwrite two and add one,
    // which gives 8.
    Stream.SetSize(3);
    EXPECT_EQ(Stream.Position(), 3);
    EXPECT_EQ(QByteArray(Stream.Memory(), 3), QByteArray("012"));
    // At the end a write appends; inside, it overwrites and grows by what reaches past the end.
    Stream.WriteBuffer("3456", 4);
    Stream.SetPosition(5);
    Stream.WriteBuffer("xyz", 3);
    EXPECT_EQ(Stream.Bytes(), QByteArray("01234xyz"));
    EXPECT_EQ(Stream.Position(), 8);
    Stream.SetSize(3);
    EXPECT_THROW(Stream.SetSize(-1), EStreamError);
    EXPECT_EQ(Stream.Write(Buffer, 0), 0);
    EXPECT_EQ(Stream.Read(Buffer, -5), 0);
    Stream.Clear();
    EXPECT_EQ(Stream.Size(), 0);
    EXPECT_EQ(Stream.Position(), 0);
}

TEST(Streams, CopyFromCopiesCountBytesOrTheWholeSource) {
    TMemoryStream Source(QByteArray("abcdef"));
    // Standing at 4, the source would yield only "ef" if a count of 0 went on from the current
    // position.
    Source.SetPosition(4);
    TMemoryStream All;
    EXPECT_EQ(All.CopyFrom(&Source, 0), 6); // 0: everything, from the start
    EXPECT_EQ(All.Bytes(), QByteArray("abcdef"));

    Source.SetPosition(1);
    TMemoryStream Part;
    // A positive count starts at the source's own position and moves it: from 1, three bytes are
    // "bcd" and leave it at 4. Only two bytes remain after that, so asking for 10 raises an error.
    EXPECT_EQ(Part.CopyFrom(&Source, 3), 3);
    EXPECT_EQ(Part.Bytes(), QByteArray("bcd"));
    EXPECT_EQ(Source.Position(), 4);
    EXPECT_THROW(Part.CopyFrom(&Source, 10), EReadError);
    EXPECT_THROW(Part.CopyFrom(nullptr, 1), EStreamError);

    // Large copies go in chunks.
    TMemoryStream Big;
    Big.SetSize(200000);
    // The mark sits in the very last byte, so a copy that lost the end of its final chunk would
    // show even if the size were right.
    Big.Memory()[199999] = 'z';
    TMemoryStream Copy;
    Copy.CopyFrom(&Big, 0);
    EXPECT_EQ(Copy.Size(), 200000);
    EXPECT_EQ(Copy.Bytes().back(), 'z');
}

TEST(Streams, StringStreamSeesItsBytesAsUtf8) {
    TStringStream Stream(QStringLiteral("Grüß"));
    // Two ASCII letters take one byte each and the two others take two each, which makes 6.
    // DataString does not move the position, so the first ReadString below still starts at 0.
    EXPECT_EQ(Stream.Size(), 6);
    EXPECT_EQ(Stream.DataString(), QStringLiteral("Grüß"));
    EXPECT_EQ(Stream.ReadString(4), QStringLiteral("Grü")); // counts bytes
    EXPECT_EQ(Stream.ReadString(2), QStringLiteral("ß"));
    Stream.Seek(0, soEnd);
    Stream.WriteString(QStringLiteral("!"));
    EXPECT_EQ(Stream.DataString(), QStringLiteral("Grüß!"));
    EXPECT_EQ(Stream.ReadString(10), QString());
}

TEST(Streams, FileStreamModes) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("data.bin"));
    {
        TFileStream Stream(Path, fmCreate);
        Stream.WriteBuffer(QByteArray("hello world"));
        EXPECT_EQ(Stream.Size(), 11);
        EXPECT_EQ(Stream.FileName(), Path);
    }
    {
        TFileStream Stream(Path, fmOpenReadWrite);
        // Five back from 11 is 6, so six new bytes overwrite five and reach 12. Cutting the file
        // to 5 then pulls the position back with it.
        Stream.Seek(-5, soFromEnd);
        Stream.WriteBuffer(QByteArray("WORLD!"));
        EXPECT_EQ(Stream.Position(), 12);
        Stream.SetSize(5);
        EXPECT_EQ(Stream.Position(), 5);
    }
    EXPECT_EQ(StreamsTestFileBytes(Path), QByteArray("hello"));
    {
        TFileStream Stream(Path, fmOpenRead);
        char Buffer[8] = {};
        EXPECT_EQ(Stream.Read(Buffer, 8), 5);
        EXPECT_THROW(Stream.WriteBuffer("x", 1), EWriteError);
    }
    {
        TFileStream Stream(Path, fmCreate); // truncates
        EXPECT_EQ(Stream.Size(), 0);
    }
}

TEST(Streams, FileStreamOpenErrorsNameFileAndReason) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    struct Case {
        QString Path;
        quint16 Mode;
        QString Message;
    };
    const QString Missing = Dir.filePath(QStringLiteral("x"));
    const QString InMissingDir = Dir.filePath(QStringLiteral("nodir/x"));
    // fmCreate words the message as "Cannot create", the opening modes as "Cannot open". The
    // folder case needs care because Linux lets a folder be opened for reading, so the system call
    // alone would not report it.
    const Case Cases[] = {
        {Missing, fmOpenRead,
         QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(Missing)},
        {Missing, fmOpenReadWrite | fmShareDenyNone,
         QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(Missing)},
        {Dir.path(), fmOpenRead, QStringLiteral("Cannot open file \"%1\". Is a directory").arg(Dir.path())},
        {InMissingDir, fmCreate,
         QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(InMissingDir)},
        {QString(), fmOpenRead, QStringLiteral("Cannot open file \"\". No such file or directory")},
    };
    for (const Case& C : Cases) {
        try {
            TFileStream Stream(C.Path, C.Mode);
            // ADD_FAILURE lets the remaining cases run, where FAIL would leave the test at the
            // first one.
            ADD_FAILURE() << "opened " << C.Path.toStdString();
        } catch (const EFOpenError& E) {
            EXPECT_EQ(E.Message(), C.Message);
            EXPECT_EQ(E.ClassName(), QStringLiteral("EFOpenError"));
        }
    }
}

TEST(Streams, ShareModesLockOutConflictingStreams) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("locked.bin"));
    { TFileStream Create(Path, fmCreate); }
    {
        TFileStream Exclusive(Path, fmOpenReadWrite | fmShareExclusive);
        // Both streams belong to this process, so the lock has to be held per open stream; a lock
        // held per process would not conflict here.
        EXPECT_THROW(TFileStream(Path, fmOpenRead | fmShareDenyWrite), EFOpenError);
        TFileStream Unlocked(Path, fmOpenRead | fmShareDenyNone); // asks for no lock
    }
    // These opens succeed only because the exclusive stream was closed with its block. The two
    // readers share the file, and while they live an exclusive open is refused.
    TFileStream Reader1(Path, fmOpenRead | fmShareDenyWrite);
    TFileStream Reader2(Path, fmOpenRead | fmShareDenyWrite);
    EXPECT_THROW(TFileStream(Path, fmOpenReadWrite | fmShareExclusive), EFOpenError);
}

TEST(Streams, PositionsAndSizesBeyondFourGigabytes) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // The size is 5368709127, and cut to 32 bits it would come out as 1073741831. The cast comes
    // before the shift because 5 << 30 does not fit an int.
    const qint64 Big = (qint64(5) << 30) + 7;
    TFileStream Stream(Dir.filePath(QStringLiteral("sparse.bin")), fmCreate);
    Stream.SetSize(Big); // sparse: takes no space
    EXPECT_EQ(Stream.Size(), Big);
    EXPECT_EQ(Stream.Seek(-1, soFromEnd), Big - 1);
    Stream.WriteBuffer("x", 1);
    EXPECT_EQ(Stream.Position(), Big);
    Stream.SetSize(0);
}

TEST(Streams, MemoryStreamFilesAndAtomicWrites) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("mem.bin"));
    TMemoryStream Stream(QByteArray("first version"));
    Stream.SaveToFile(Path);
    TMemoryStream Loaded;
    Loaded.LoadFromFile(Path);
    EXPECT_EQ(Loaded.Bytes(), QByteArray("first version"));
    EXPECT_EQ(Loaded.Position(), 0);

    // A write that fails half-way leaves the old file as it was, and no temporary file behind: a large
    // one fails while writing, a small one only when the buffered bytes reach the disk.
    for (const int Size : {64 * 1024, 100}) {
        SCOPED_TRACE(Size);
        TMemoryStream Large;
        Large.SetSize(Size);
        {
            // Both sizes lie above the 32 given here. The limit object is gone before the old
            // content is read back.
            TFileSizeLimit Limit(32);
            EXPECT_THROW(Large.SaveToFile(Path), EWriteError);
        }
        EXPECT_EQ(StreamsTestFileBytes(Path), QByteArray("first version"));
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("mem.bin")});
    }

    EXPECT_THROW(Stream.SaveToFile(Dir.filePath(QStringLiteral("nodir/x.bin"))), EFOpenError);
    EXPECT_THROW(Loaded.LoadFromFile(Dir.filePath(QStringLiteral("none.bin"))), EFOpenError);

    TMemoryStream FromStream;
    // From position 6 on, the source would give only "version".
    Stream.SetPosition(6);
    FromStream.LoadFromStream(&Stream); // the whole source, whatever its position
    EXPECT_EQ(FromStream.Bytes(), QByteArray("first version"));
    TMemoryStream Target;
    Target.WriteBuffer("<", 1);
    // Saving writes at the target's position, after the "<", and does not clear what is already
    // there.
    FromStream.SaveToStream(&Target);
    EXPECT_EQ(Target.Bytes(), QByteArray("<first version"));
}
