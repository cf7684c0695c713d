#include "core/xml/vekDeflate.h"
#include <QtCore/QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace vekora;

namespace {

// Inflates with zlib itself, independent of the writer.
QByteArray Inflate(const QByteArray& Compressed, size_t ExpectedSize) {
    QByteArray Out(static_cast<qsizetype>(ExpectedSize + 1), '\0');
    uLongf Size = static_cast<uLongf>(Out.size());
    const int Rc = uncompress(reinterpret_cast<Bytef*>(Out.data()), &Size,
                              reinterpret_cast<const Bytef*>(Compressed.constData()),
                              static_cast<uLong>(Compressed.size()));
    EXPECT_EQ(Rc, Z_OK);
    Out.resize(static_cast<qsizetype>(Size));
    return Out;
}

QByteArray Deflated(const QByteArray& Data, TZCompressionLevel Level, qint64 SourcePosition = 0) {
    TMemoryStream Source(Data);
    Source.SetPosition(SourcePosition);
    TMemoryStream Dest;
    vekDeflateStream(&Source, &Dest, Level);
    EXPECT_EQ(Source.Position(), Data.size());
    return Dest.Bytes();
}

} // namespace

TEST(Deflate, OutputInflatesBackAtEveryLevel) {
    QByteArray Big;
    for (int I = 0; I < 30000; ++I) Big += QByteArray::number(I * 7919 % 1000) + ' ';
    const QByteArray Inputs[] = {"0123456789", QByteArray(300000, 'x'), Big, QByteArray("\0\1\2\xff", 4)};
    for (TZCompressionLevel Level : {zcNone, zcFastest, zcDefault, zcMax}) {
        for (const QByteArray& Input : Inputs) {
            const QByteArray Out = Deflated(Input, Level);
            ASSERT_GE(Out.size(), 6);
            EXPECT_EQ(static_cast<uchar>(Out[0]), 0x78); // zlib header, 32 K window
            EXPECT_EQ(((static_cast<uchar>(Out[0]) << 8) | static_cast<uchar>(Out[1])) % 31, 0);
            EXPECT_EQ(Inflate(Out, static_cast<size_t>(Input.size())), Input) << "level " << Level;
        }
    }
    // Levels do what they say: stored data is larger than the input, the best level beats it.
    EXPECT_GT(Deflated(Big, zcNone).size(), Big.size());
    EXPECT_LT(Deflated(Big, zcMax).size(), Big.size() / 2);
}

TEST(Deflate, EmptySourceGivesACompleteStream) {
    const QByteArray Out = Deflated(QByteArray(), zcDefault);
    ASSERT_GE(Out.size(), 6);
    EXPECT_EQ(Out.right(4), QByteArray("\0\0\0\1", 4)); // Adler-32 of nothing
    EXPECT_EQ(Inflate(Out, 0), QByteArray());
}

TEST(Deflate, SourceIsReadFromItsStartAndDestKeepsWhatItHad) {
    const QByteArray Text = "hello, compressed world";
    TMemoryStream Source(Text);
    Source.SetPosition(7);
    TMemoryStream Dest;
    Dest.WriteBuffer(QByteArray("HEAD"));
    vekDeflateStream(&Source, &Dest, zcFastest);
    EXPECT_TRUE(Dest.Bytes().startsWith("HEAD"));
    EXPECT_EQ(Inflate(Dest.Bytes().mid(4), static_cast<size_t>(Text.size())), Text);
    EXPECT_THROW(vekDeflateStream(nullptr, &Dest, zcFastest), EZCompressionError);
}

// The fastest level takes a plain memory stream's bytes whole and reads other streams (a file, a string
// stream) chunk by chunk: each kind, empty or longer than a chunk, inflates back to its content, ends at
// its end and leaves what Dest held before.
TEST(Deflate, FastestLevelReadsEveryKindOfSource) {
    QByteArray Big;
    for (int I = 0; I < 40000; ++I) Big += QByteArray::number(I * 7919 % 1000) + ' ';
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString FileName = Dir.filePath(QStringLiteral("source.bin"));
    for (const QByteArray& Input : {QByteArray(), QByteArray("x"), Big}) {
        {
            TFileStream File(FileName, fmCreate);
            File.WriteBuffer(Input);
        }
        TMemoryStream Memory(Input);
        TStringStream String(Input);
        TFileStream File(FileName, fmOpenRead);
        const std::pair<const char*, TStream*> Sources[] = {
            {"memory", &Memory}, {"string", &String}, {"file", &File}};
        for (const auto& [Kind, Source] : Sources) {
            SCOPED_TRACE(std::string(Kind) + " " + std::to_string(Input.size()));
            Source->SetPosition(Source->Size() / 2);
            TMemoryStream Dest;
            Dest.WriteBuffer(QByteArray("kept"));
            vekDeflateStream(Source, &Dest, zcFastest);
            EXPECT_EQ(Source->Position(), Input.size());
            ASSERT_TRUE(Dest.Bytes().startsWith("kept"));
            const QByteArray Out = Dest.Bytes().mid(4);
            ASSERT_GE(Out.size(), 6);
            EXPECT_EQ(((static_cast<uchar>(Out[0]) << 8) | static_cast<uchar>(Out[1])) % 31, 0);
            EXPECT_EQ(Inflate(Out, static_cast<size_t>(Input.size())), Input);
        }
    }
}

// Written in pieces of every size, the raw stream inflates back whole, with the CRC-32 and count of all
// that was written; nothing can be written after its end, and it cannot be read or moved.
TEST(Deflate, RawStreamDeflatesWhatIsWrittenAsItComes) {
    QByteArray Big;
    for (int I = 0; I < 40000; ++I) Big += QByteArray::number(I * 7919 % 1000) + ' ';
    for (const QByteArray& Input : {QByteArray(), QByteArray("x"), Big}) {
        SCOPED_TRACE(Input.size());
        TMemoryStream Dest;
        Dest.WriteBuffer(QByteArray("kept"));
        TvekRawDeflateStream Raw(&Dest, zcDefault);
        for (qsizetype At = 0, Piece = 1; At < Input.size(); At += Piece, Piece = Piece * 3 + 1)
            Raw.WriteBuffer(Input.constData() + At, std::min(Piece, Input.size() - At));
        EXPECT_EQ(Raw.Position(), Input.size());
        Raw.Finish();
        Raw.Finish();
        EXPECT_THROW(Raw.WriteBuffer("y", 1), EStreamError);
        char C;
        EXPECT_THROW(Raw.Read(&C, 1), EStreamError);
        EXPECT_THROW(Raw.Seek(Input.size() + 1, soBeginning), EStreamError);
        EXPECT_EQ(Raw.Written(), Input.size());
        EXPECT_EQ(Raw.Crc(),
                  quint32(crc32(0, reinterpret_cast<const Bytef*>(Input.constData()), uInt(Input.size()))));
        const QByteArray Packed = Dest.Bytes();
        ASSERT_TRUE(Packed.startsWith("kept"));
        QByteArray Out(Input.size() + 16, '\0');
        z_stream Z{};
        ASSERT_EQ(inflateInit2(&Z, -15), Z_OK);
        Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.constData() + 4));
        Z.avail_in = uInt(Packed.size() - 4);
        Z.next_out = reinterpret_cast<Bytef*>(Out.data());
        Z.avail_out = uInt(Out.size());
        EXPECT_EQ(inflate(&Z, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(Z.avail_in, 0u);
        Out.resize(qsizetype(Z.total_out));
        inflateEnd(&Z);
        EXPECT_EQ(Out, Input);
    }
}

// A block packs in qCompress's form at each level: qUncompress reads it back, the unpacker reads it and
// what qCompress packs; a damaged block (cut short, a wrong size, a broken stream) unpacks to nothing.
TEST(Deflate, BlocksPackInTheFormQtReads) {
    QByteArray Big;
    for (int I = 0; I < 40000; ++I) Big += QByteArray::number(I * 7919 % 1000) + ' ';
    for (const QByteArray& Input : {QByteArray(), QByteArray("x"), Big}) {
        for (int Level : {1, 6, 9}) {
            SCOPED_TRACE(std::to_string(Input.size()) + " at " + std::to_string(Level));
            const QByteArray Packed = vekPackBlock(Input, Level);
            EXPECT_EQ(qUncompress(Packed), Input);
            EXPECT_EQ(vekUnpackBlock(Packed), Input);
            EXPECT_EQ(vekUnpackBlock(qCompress(Input, Level)), Input);
        }
    }
    const QByteArray Packed = vekPackBlock(Big, 6);
    EXPECT_LT(Packed.size(), Big.size() / 3);
    QByteArray WrongSize = Packed;
    WrongSize[3] = char(WrongSize[3] + 1);
    QByteArray Huge = Packed;
    Huge[0] = char(0x7f);
    QByteArray Broken = Packed;
    Broken[Broken.size() / 2] = char(~Broken[Broken.size() / 2]);
    for (const QByteArray& Damaged :
         {QByteArray(), Packed.left(3), Packed.left(Packed.size() - 5), WrongSize, Huge, Broken})
        EXPECT_TRUE(vekUnpackBlock(Damaged).isEmpty()) << Damaged.size();
}
