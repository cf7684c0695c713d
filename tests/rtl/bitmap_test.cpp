/*
 * Puts a bitmap through resizing, assignment and change events, then through image streams and
 * files with bad input, and last through the component stream that carries properties. One small
 * picture with a single half-transparent pixel feeds all three tests, so lost alpha shows up as a
 * mismatch. Stream round trips compare both sides as ARGB32, because QImage equality also depends
 * on the pixel format.
 */
#include "rtl/Bitmap.h"
#include "rtl/ComponentStream.h"
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

TBitmap BmpTestPicture() {
    QImage Image(3, 2, QImage::Format_ARGB32);
    Image.fill(QColor(10, 20, 30));
    Image.setPixelColor(2, 1, QColor(200, 100, 50, 128));
    return TBitmap(Image);
}

} // namespace

TEST(BitmapTest, SizeAssignAndChangeEvents) {
    TBitmap Bmp;
    EXPECT_TRUE(Bmp.IsEmpty());
    int Changes = 0;
    Bmp.OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Bmp);
        ++Changes;
    };
    Bmp.SetSize(4, 3);
    EXPECT_EQ(Bmp.Width(), 4);
    EXPECT_EQ(Bmp.Height(), 3);
    EXPECT_FALSE(Bmp.IsEmpty());
    EXPECT_EQ(Bmp.Image().pixelColor(3, 2).alpha(), 0); // new pixels are transparent
    EXPECT_EQ(Changes, 1);
    EXPECT_THROW(Bmp.SetSize(-1, 2), EInvalidGraphic);

    TBitmap Source = BmpTestPicture();
    Bmp.Assign(&Source);
    // One event from SetSize and one from Assign: the rejected SetSize(-1, 2) in between raised
    // none.
    EXPECT_EQ(Changes, 2);
    EXPECT_EQ(Bmp.Image(), Source.Image());
    // Growing keeps the old picture at the top left.
    Bmp.SetWidth(5);
    EXPECT_EQ(Bmp.Image().pixelColor(0, 0), QColor(10, 20, 30));
    Bmp.Assign(nullptr);
    EXPECT_TRUE(Bmp.IsEmpty());

    TPersistent Other;
    EXPECT_THROW(Bmp.Assign(&Other), EConvertError);
}

TEST(BitmapTest, StreamsFilesAndBadData) {
    TBitmap Source = BmpTestPicture();
    TMemoryStream Stream;
    Source.SaveToStream(&Stream);
    EXPECT_TRUE(Stream.Bytes().startsWith("\x89PNG"));
    // Saving leaves the position at the end, so loading needs a rewind.
    Stream.SetPosition(0);
    TBitmap Loaded;
    Loaded.LoadFromStream(&Stream);
    EXPECT_EQ(Loaded.Image().convertToFormat(QImage::Format_ARGB32),
              Source.Image().convertToFormat(QImage::Format_ARGB32));

    QTemporaryDir Dir;
    const QString Png = Dir.filePath("pic.png");
    const QString Bmp = Dir.filePath("pic.bmp");
    Source.SaveToFile(Png);
    Source.SaveToFile(Bmp);
    TBitmap FromPng, FromBmp;
    FromPng.LoadFromFile(Png);
    FromBmp.LoadFromFile(Bmp);
    EXPECT_EQ(FromPng.Width(), 3);
    EXPECT_EQ(FromBmp.Height(), 2);
    // Probes an opaque pixel, so the check does not depend on the BMP file keeping alpha.
    EXPECT_EQ(FromBmp.Image().pixelColor(0, 0), QColor(10, 20, 30));

    EXPECT_THROW(FromPng.LoadFromFile(Dir.filePath("missing.png")), EFOpenError);
    // A correct 8-byte PNG signature followed by 11 bytes of junk, so the data looks like a PNG
    // but cannot be decoded.
    TMemoryStream Garbage(QByteArray("\x89PNG\r\n\x1a\n not really", 19));
    EXPECT_THROW(FromPng.LoadFromStream(&Garbage), EInvalidGraphic);
    EXPECT_EQ(FromPng.Width(), 3); // unchanged by the failed load
}

TEST(BitmapTest, TravelsInTheComponentStream) {
    TBitmap Source = BmpTestPicture();
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    Writer.WriteProperties(&Source);
    // Closes the property list, which tells ReadProperties where to stop.
    Writer.WriteListEnd();
    Stream.SetPosition(0);
    TBitmap Copy;
    TReader Reader(&Stream);
    Reader.ReadProperties(&Copy);
    EXPECT_EQ(Copy.Image().convertToFormat(QImage::Format_ARGB32),
              Source.Image().convertToFormat(QImage::Format_ARGB32));
}
