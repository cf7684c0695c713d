// The picture cache: numbering, segments, file mode, and the hex items of a prepared report file.

#include "core/xml/vekXML.h"
#include "engine/vekPictureCache.h"
#include "rtl/Bitmap.h"
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

using namespace vekora;

namespace picturecache_test {

// The marker overwrites the pixel at (0, 0), so in a 1 by 1 image nothing of Color is left. W and
// H must both be at least 1 for that pixel to exist.
QImage MakeImage(int W, int H, QRgb Color) {
    QImage Image(W, H, QImage::Format_ARGB32);
    Image.fill(Color);
    Image.setPixel(0, 0, qRgba(1, 2, 3, 255)); // a pixel that tells a mix-up apart
    return Image;
}

// Item children "item" with stream = the hex given.
void FillItems(TvekXMLItem& Node, const QStringList& Streams) {
    for (const QString& S : Streams) Node.Add(QStringLiteral("item"))->SetProp(QStringLiteral("stream"), S);
}

QStringList StreamsOf(TvekXMLItem& Node) {
    QStringList Result;
    for (int I = 0; I < Node.Count(); ++I) {
        EXPECT_EQ(Node.Items(I)->Name(), "item");
        Result << Node.Items(I)->Prop(QStringLiteral("stream"));
    }
    return Result;
}

TEST(PictureCache, NumbersImagesFromOneAndReadsEachBackInBothModes) {
    for (bool FileMode : {false, true}) {
        SCOPED_TRACE(FileMode ? "file" : "memory");
        // Each pass needs a fresh cache, because the mode can only be switched while there are no
        // segments.
        TvekPictureCache Cache;
        Cache.SetUseFileCache(FileMode);
        TBitmap Empty;
        // An empty bitmap and a null pointer are both answered with 0. They use up no number and
        // open no segment, which is why the first real image below still gets 1.
        EXPECT_EQ(Cache.AddPicture(&Empty), 0);
        EXPECT_EQ(Cache.AddPicture(nullptr), 0);
        EXPECT_EQ(Cache.SegmentCount(), 0);

        const TBitmap A(MakeImage(3, 2, qRgba(255, 0, 0, 255)));
        const TBitmap B(MakeImage(5, 7, qRgba(0, 0, 255, 128)));
        const TBitmap C(MakeImage(1, 1, qRgba(0, 255, 0, 255)));
        EXPECT_EQ(Cache.AddPicture(&A), 1);
        EXPECT_EQ(Cache.AddPicture(&B), 2);
        EXPECT_EQ(Cache.AddPicture(&C), 3);
        EXPECT_EQ(Cache.Count(), 3);
        // There is one file per segment, not per image: the three small pictures share a segment
        // under the default limit.
        EXPECT_EQ(Cache.TempFiles().size(), FileMode ? 1 : 0);

        // Read out of order, so each read must find its own start and end.
        for (int N : {3, 1, 2, 2}) {
            TBitmap Out;
            Cache.GetPicture(N, &Out);
            const TBitmap& Expected = N == 1 ? A : N == 2 ? B : C;
            // QImage equality also compares the pixel format, and a decoded picture may come back
            // in another one, so both sides are converted first.
            EXPECT_EQ(Out.Image().convertToFormat(QImage::Format_ARGB32),
                      Expected.Image().convertToFormat(QImage::Format_ARGB32))
                << N;
        }
        // Numbers naming no image clear the picture.
        for (int N : {0, -1, 4, 1000}) {
            // Out starts with content, so a GetPicture that merely left it alone would fail the
            // check.
            TBitmap Out(MakeImage(2, 2, qRgba(9, 9, 9, 255)));
            Cache.GetPicture(N, &Out);
            EXPECT_TRUE(Out.IsEmpty()) << N;
        }
    }
}

TEST(PictureCache, ImagesLieBackToBackAndANewSegmentStartsAtTheLimit) {
    TvekPictureCache Cache;
    Cache.SetSegmentLimit(10);
    TvekXMLItem Source;
    // 4 + 6 bytes fill the first segment; the third image opens a second segment at offset 0 and
    // the last of a segment runs to its end.
    FillItems(Source, {"00010203", "0A0B0C0D0E0F", "FF", "1234"});
    Cache.LoadFromXML(&Source);
    ASSERT_EQ(Cache.Count(), 4);
    EXPECT_EQ(Cache.SegmentCount(), 2);
    const int Segments[] = {0, 0, 1, 1}, Offsets[] = {0, 4, 0, 1};
    for (int I = 0; I < 4; ++I) {
        // Items() counts from 0 while PictureBytes counts from 1: Get(1) and PictureBytes(2) are
        // the same image.
        EXPECT_EQ(Cache.Items()->Get(I)->Segment, Segments[I]) << I;
        EXPECT_EQ(Cache.Items()->Get(I)->Offset, Offsets[I]) << I;
    }
    // Picture 2 is the last of its segment, so its length is 10 - 4 = 6 bytes. Picture 3 ends
    // where picture 4 begins, at offset 1, which gives one byte.
    EXPECT_EQ(Cache.PictureBytes(2), QByteArray::fromHex("0A0B0C0D0E0F"));
    EXPECT_EQ(Cache.PictureBytes(3), QByteArray::fromHex("FF"));
    EXPECT_EQ(Cache.PictureBytes(4), QByteArray::fromHex("1234"));
    EXPECT_THROW(Cache.Items()->Get(4), EListError);

    // The limit cannot change under existing segments.
    Cache.SetSegmentLimit(1000);
    EXPECT_EQ(Cache.SegmentLimit(), 10);
}

TEST(PictureCache, SavedItemsLoadBackByteForByteWithTheSameNumbers) {
    TvekPictureCache Cache;
    // The limit is low enough to spread the four pictures over several segments. The assertion
    // after the loop guards this, since the later reload into a single segment relies on the
    // difference.
    Cache.SetSegmentLimit(300);
    const QImage Pictures[4] = {MakeImage(4, 4, qRgba(10, 20, 30, 255)),
                                MakeImage(9, 2, qRgba(200, 0, 5, 40)), MakeImage(1, 30, qRgba(0, 0, 0, 0)),
                                MakeImage(16, 16, qRgba(7, 77, 177, 255))};
    for (const QImage& Image : Pictures) {
        const TBitmap P(Image);
        Cache.AddPicture(&P);
    }
    ASSERT_GE(Cache.SegmentCount(), 2);

    TvekXMLItem Node;
    // Saving must replace what the node held; if this child stayed, the count of 4 below would
    // fail.
    Node.Add(QStringLiteral("stale"));
    Cache.SaveToXML(&Node);
    const QStringList Saved = StreamsOf(Node);
    ASSERT_EQ(Saved.size(), 4);
    for (const QString& S : Saved) {
        EXPECT_EQ(S, S.toUpper());
        EXPECT_TRUE(S.startsWith("89504E47")) << "PNG signature"; // what the bitmap writes
    }

    // Through the document text and back into a file-mode cache.
    TvekXMLDocument Doc;
    Doc.Root()->SetName(QStringLiteral("picturecache"));
    Cache.SaveToXML(Doc.Root());
    TMemoryStream Text;
    Doc.SaveToStream(&Text);
    // Saving leaves the position behind the written text, so the stream is rewound before it is
    // read.
    Text.SetPosition(0);
    TvekXMLDocument Read;
    Read.LoadFromStream(&Text);

    TvekPictureCache Loaded;
    Loaded.SetUseFileCache(true);
    Loaded.LoadFromXML(Read.Root());
    ASSERT_EQ(Loaded.Count(), 4);
    // The default limit takes all four pictures in one segment, so numbers and bytes are shown not
    // to depend on how the pictures were split.
    EXPECT_EQ(Loaded.SegmentCount(), 1);
    for (int N = 1; N <= 4; ++N) {
        EXPECT_EQ(Loaded.PictureBytes(N), Cache.PictureBytes(N)) << N;
        TBitmap Out;
        Loaded.GetPicture(N, &Out);
        EXPECT_EQ(Out.Image().convertToFormat(QImage::Format_ARGB32),
                  Pictures[N - 1].convertToFormat(QImage::Format_ARGB32));
    }
    TvekXMLItem Again;
    Loaded.SaveToXML(&Again);
    EXPECT_EQ(StreamsOf(Again), Saved);

    // An empty cache writes an empty node and reads back empty.
    TvekPictureCache None;
    // Node still holds the four items saved earlier, so a count of 0 shows they were removed.
    // Likewise, loading it below must drop the four pictures in Loaded.
    None.SaveToXML(&Node);
    EXPECT_EQ(Node.Count(), 0);
    Loaded.LoadFromXML(&Node);
    EXPECT_EQ(Loaded.Count(), 0);
    EXPECT_EQ(Loaded.SegmentCount(), 0);
}

TEST(PictureCache, DamagedStreamsAreClearErrorsAndLeaveTheCacheEmpty) {
    struct Case {
        QStringList Streams;
        // Only a part of the message is needed, as it is matched with contains.
        QString Message; // empty: loads
        QByteArray Last;
    };
    // Positions count characters from 1: "ab0G" splits into "ab" and "0G", and the bad pair starts
    // at 3. In that case picture 1 is valid, so the empty cache afterwards shows that pictures
    // already read are dropped too.
    const Case Cases[] = {
        {{"0102", "ab0G"},
         "Picture 2 of the picture cache is damaged: \"0G\" at position 3 is no hexadecimal byte",
         {}},
        {{"zz"}, "Picture 1 of the picture cache is damaged: \"zz\" at position 1", {}},
        {{"01 2"}, "\" 2\" at position 3", {}},
        {{"abcDEF"}, {}, QByteArray::fromHex("ABCDEF")}, // lower case is fine
        {{"ABC"}, {}, QByteArray::fromHex("AB")},        // an odd last digit is dropped
    };
    for (const Case& C : Cases) {
        TvekPictureCache Cache;
        TBitmap P(MakeImage(2, 2, qRgba(1, 1, 1, 255)));
        // With a picture present beforehand, a failed load must also discard the old content to
        // reach a count of 0.
        Cache.AddPicture(&P);
        TvekXMLItem Node;
        FillItems(Node, C.Streams);
        if (C.Message.isEmpty()) {
            Cache.LoadFromXML(&Node);
            EXPECT_EQ(Cache.PictureBytes(Cache.Count()), C.Last);
            continue;
        }
        try {
            Cache.LoadFromXML(&Node);
            ADD_FAILURE() << "no error for " << C.Streams.join(',').toStdString();
        } catch (const EConvertError& E) {
            EXPECT_TRUE(E.Message().contains(C.Message)) << E.Message().toStdString();
        }
        EXPECT_EQ(Cache.Count(), 0);
        EXPECT_EQ(Cache.SegmentCount(), 0);
    }

    // Bytes that are no picture fail to load as a picture, with the cache still usable.
    TvekPictureCache Cache;
    TvekXMLItem Node;
    // This is valid hexadecimal, so loading accepts it; the error comes only when GetPicture
    // decodes the bytes.
    FillItems(Node, {"DEADBEEF"});
    Cache.LoadFromXML(&Node);
    TBitmap Out;
    EXPECT_THROW(Cache.GetPicture(1, &Out), EInvalidGraphic);
    EXPECT_EQ(Cache.PictureBytes(1), QByteArray::fromHex("DEADBEEF"));
}

TEST(PictureCache, FileModeTakesEffectOnlyWithoutSegmentsAndClearRemovesItsFiles) {
    TvekPictureCache Cache;
    TBitmap P(MakeImage(8, 8, qRgba(3, 4, 5, 255)));
    Cache.AddPicture(&P);
    Cache.SetUseFileCache(true); // a segment exists: ignored
    EXPECT_FALSE(Cache.UseFileCache());
    Cache.Clear();
    EXPECT_EQ(Cache.Count(), 0);
    Cache.SetUseFileCache(true);
    EXPECT_TRUE(Cache.UseFileCache());

    // With a limit of one byte, the first picture already fills its segment, so the second opens
    // another and gets its own file.
    Cache.SetSegmentLimit(1);
    Cache.AddPicture(&P);
    Cache.AddPicture(&P);
    // The names are copied now because the list is empty after Clear.
    const QStringList Files = Cache.TempFiles();
    ASSERT_EQ(Files.size(), 2);
    EXPECT_NE(Files[0], Files[1]);
    for (const QString& F : Files) EXPECT_TRUE(QFileInfo::exists(F)) << F.toStdString();
    QFile::remove(Files[1]); // one already gone is no error
    Cache.Clear();
    for (const QString& F : Files) EXPECT_FALSE(QFileInfo::exists(F)) << F.toStdString();
    EXPECT_TRUE(Cache.TempFiles().isEmpty());

    // Destruction removes them too.
    QString Left;
    {
        TvekPictureCache Other;
        Other.SetUseFileCache(true);
        Other.AddPicture(&P);
        // value(0) yields an empty string if there is no file, so the next check fails instead of
        // reading out of range.
        Left = Other.TempFiles().value(0);
        EXPECT_TRUE(QFileInfo::exists(Left));
    }
    EXPECT_FALSE(QFileInfo::exists(Left));
}

TEST(PictureCache, SegmentReportsTheImageEndOnlyWhileOneIsRead) {
    TvekMemoryStream S;
    S.WriteBuffer(QByteArray("abcdefgh"));
    S.SetPosition(2);
    // A nonzero FSz is the end of the image as an absolute offset, not a length: from position 2
    // to 5 leaves the three bytes "cde". Seeking to the end reports 5 without moving the position.
    S.FSz = 5;
    EXPECT_EQ(S.Seek(0, soEnd), 5);
    EXPECT_EQ(S.Position(), 2);
    EXPECT_EQ(S.ReadRemaining(), "cde");
    // Zero means no image is being read, so the size and the end are those of all 8 bytes again.
    S.FSz = 0;
    EXPECT_EQ(S.Size(), 8);
    EXPECT_EQ(S.Seek(0, soEnd), 8);
}

} // namespace picturecache_test
