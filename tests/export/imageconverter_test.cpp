// The image converter: every picture kind decodes as the format it names, at the bitmap's size.

#include "export/vekImageConverter.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// A picture with a few flat colours, so that every encoder keeps them recognisable.
TBitmap FlatPicture(int W, int H) {
    QImage Image(W, H, QImage::Format_ARGB32);
    Image.fill(Qt::white);
    QPainter P(&Image);
    // Halves are rounded down. At 37 by 21 red covers columns 0 to 17 and rows 0 to 9, blue starts
    // at column 18 and row 10, and the other two quarters stay white.
    P.fillRect(0, 0, W / 2, H / 2, QColor(200, 0, 0));
    P.fillRect(W / 2, H / 2, W - W / 2, H - H / 2, QColor(0, 0, 180));
    P.end();
    return TBitmap(Image);
}

// The format is recognised from the bytes, as there is no file name to go by. Bytes that cannot be
// decoded give a null image, which then fails the callers' size checks.
QImage Decode(const QByteArray& Bytes, QByteArray* Format = nullptr) {
    QBuffer Buffer;
    Buffer.setData(Bytes);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer);
    // Asked before read(), while the buffer still stands at the start of the picture.
    if (Format != nullptr) *Format = Reader.format();
    return Reader.read();
}

QByteArray Encode(const TBitmap& Bitmap, TvekPictureType Kind) {
    TMemoryStream Stream;
    SaveGraphicAs(&Bitmap, &Stream, Kind);
    return Stream.Bytes();
}

TEST(ImageConverter, GifOfAWhitePageKeepsItsWhiteAndBlack) {
    // A page: white, black text, a band of many shades. Up to 256 colours every pixel is exact; above,
    // the colours most pixels have (the white of the page, the black of its text) are still exact.
    for (const int Shades : {200, 3000}) {
        QImage Page(400, 300, QImage::Format_RGB32);
        Page.fill(Qt::white);
        for (int Y = 20; Y < 40; ++Y)
            for (int X = 20; X < 200; ++X) Page.setPixelColor(X, Y, Qt::black);
        // The shades fill rows from 100 down, 400 to a row, so 3000 of them end in row 107. No two
        // are alike: red runs through 256 values before green moves on by 20, and green gets no
        // further than 220.
        for (int I = 0; I < Shades; ++I)
            Page.setPixelColor(I % 400, 100 + I / 400, QColor(I % 256, (I / 256) * 20 % 256, 128));
        // Both images must have the same pixel format for the comparison of whole images.
        const QImage Read = Decode(vekEncodeGIF(Page)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Read.size(), Page.size());
        // White and black take two of the 256 palette places, leaving 254 for the shades.
        if (Shades <= 254) {
            EXPECT_EQ(Read, Page) << Shades << " shades";
        } else {
            EXPECT_EQ(Read.pixelColor(300, 250), QColor(Qt::white)) << Shades << " shades";
            EXPECT_EQ(Read.pixelColor(30, 30), QColor(Qt::black)) << Shades << " shades";
        }
    }
}

} // namespace

TEST(ImageConverter, EveryKindDecodesAsItsFormatAtTheBitmapSize) {
    // The two metafile kinds are written as PNG, in their extension as well as in their content.
    const struct {
        TvekPictureType Kind;
        const char* Extension;
        const char* Format;
        bool Lossless;
    } Cases[] = {
        {gpPNG, "png", "png", true}, {gpBMP, "bmp", "bmp", true},   {gpEMF, "png", "png", true},
        {gpWMF, "png", "png", true}, {gpJPG, "jpg", "jpeg", false}, {gpGIF, "gif", "gif", true},
    };
    const TBitmap Bitmap = FlatPicture(37, 21);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Extension);
        EXPECT_EQ(GetPicFileExtension(Case.Kind), QString::fromLatin1(Case.Extension));
        QByteArray Format;
        const QImage Read = Decode(Encode(Bitmap, Case.Kind), &Format);
        EXPECT_EQ(Format, QByteArray(Case.Format));
        ASSERT_EQ(Read.size(), QSize(37, 21));
        // The points lie well away from the borders between the colours, where JPEG would blend
        // neighbouring pixels.
        const QColor Red = Read.pixelColor(3, 3), Blue = Read.pixelColor(33, 18),
                     White = Read.pixelColor(33, 3);
        const int Slack = Case.Lossless ? 0 : 24;
        EXPECT_NEAR(Red.red(), 200, Slack);
        EXPECT_NEAR(Red.blue(), 0, Slack);
        EXPECT_NEAR(Blue.blue(), 180, Slack);
        EXPECT_NEAR(White.green(), 255, Slack);
    }
}

TEST(ImageConverter, KindOutsideTheSixHasNoExtensionAndWritesNothing) {
    // The value matches none of the six kinds. Asking for its extension gives an empty string, but
    // saving with it throws.
    const auto Bad = static_cast<TvekPictureType>(6);
    EXPECT_EQ(GetPicFileExtension(Bad), QString());
    const TBitmap Bitmap = FlatPicture(4, 4);
    TMemoryStream Stream;
    EXPECT_THROW(SaveGraphicAs(&Bitmap, &Stream, Bad), EInvalidGraphic);
    EXPECT_EQ(Stream.Size(), 0);
    const TBitmap Empty;
    // The kind is valid here, so the empty bitmap alone causes the error. The stream is shared by
    // both attempts and must still be empty after the second.
    EXPECT_THROW(SaveGraphicAs(&Empty, &Stream, gpPNG), EInvalidGraphic);
    EXPECT_EQ(Stream.Size(), 0);
}

TEST(ImageConverter, StreamFormAppendsAtTheCurrentPosition) {
    TMemoryStream Stream;
    Stream.WriteBuffer(QByteArray("HEAD"));
    const TBitmap Bitmap = FlatPicture(10, 8);
    SaveGraphicAs(&Bitmap, &Stream, gpBMP);
    const QByteArray Bytes = Stream.Bytes();
    // BM is the signature of a BMP file. Finding it directly after HEAD shows that saving neither
    // rewinds the stream nor overwrites what it holds.
    ASSERT_TRUE(Bytes.startsWith("HEADBM"));
    EXPECT_EQ(Decode(Bytes.mid(4)).size(), QSize(10, 8));
}

TEST(ImageConverter, FileFormReplacesTheFileAndFailsWithoutTouchingIt) {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("picture.gif"));
    // The old content is no picture, so a GIF read back from this name can only come from the
    // save.
    WriteFileAtomically(Name, QByteArray("old content"));
    const TBitmap Bitmap = FlatPicture(12, 9);
    SaveGraphicAs(&Bitmap, Name, gpGIF);
    QImageReader Reader(Name);
    EXPECT_EQ(Reader.format(), QByteArray("gif"));
    EXPECT_EQ(Reader.read().size(), QSize(12, 9));

    const TBitmap Empty;
    EXPECT_THROW(SaveGraphicAs(&Empty, Name, gpPNG), EInvalidGraphic);
    // The picture saved before must survive the failed call, so the bitmap has to be checked
    // before the file is replaced.
    EXPECT_EQ(QImageReader(Name).read().size(), QSize(12, 9));
    // The folder does not exist and saving must not create it. The test accepts any error derived
    // from Exception.
    EXPECT_THROW(SaveGraphicAs(&Bitmap, Dir.filePath(QStringLiteral("no/such/folder/p.png")), gpPNG),
                 Exception);
}

TEST(ImageConverter, GifKeepsTransparencyAndReducesManyColours) {
    // Few colours with a transparent corner: the palette is exact.
    QImage Image(16, 16, QImage::Format_ARGB32);
    Image.fill(QColor(10, 120, 30));
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X) Image.setPixelColor(X, Y, QColor(255, 0, 0, 0));
    QImage Read = Decode(vekEncodeGIF(Image));
    ASSERT_EQ(Read.size(), QSize(16, 16));
    // Only the alpha is compared, since the red under a fully transparent pixel need not survive.
    EXPECT_EQ(Read.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(Read.pixelColor(10, 10), QColor(10, 120, 30));

    // A smooth gradient has thousands of colours: they are reduced, and stay close.
    QImage Gradient(300, 40, QImage::Format_RGB32);
    // Red takes all 256 values across the width while blue mirrors it, and green has 40 steps,
    // which makes 10240 colours for at most 256 palette places.
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 300; ++X)
            Gradient.setPixelColor(X, Y, QColor(X * 255 / 299, Y * 6, 255 - X * 255 / 299));
    Read = Decode(vekEncodeGIF(Gradient));
    ASSERT_EQ(Read.size(), QSize(300, 40));
    for (const QPoint P : {QPoint(0, 0), QPoint(150, 20), QPoint(299, 39)}) {
        // The middle point, for example, is red 127, green 120, blue 128, because 150 * 255 / 299
        // is rounded down.
        const QColor Want = Gradient.pixelColor(P), Got = Read.pixelColor(P);
        EXPECT_NEAR(Got.red(), Want.red(), 24);
        EXPECT_NEAR(Got.green(), Want.green(), 24);
        EXPECT_NEAR(Got.blue(), Want.blue(), 24);
        // The source has no transparency, so reducing its colours must not turn any of these
        // points transparent.
        EXPECT_EQ(Got.alpha(), 255);
    }
}
