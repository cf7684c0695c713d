/*
 * Encodes bitmaps as picture bytes, leaving every kind but GIF to the bitmap's own encoder and
 * building GIF here through giflib. Both SaveGraphicAs forms meet in the stream one, which refuses
 * bad input before it writes. For GIF, vekEncodeGIF tries an exact palette and falls back to a
 * quantized one when the colours are too many; either way a TGifIndexed carries the palette and
 * pixel indexes to giflib. The giflib calls must keep their order: version, screen, transparency
 * extension, image, lines, close.
 */
#include "export/vekImageConverter.h"

#include "rtl/SysUtils.h"
#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <gif_lib.h>
#include <vector>

namespace vekora {

namespace {

// The encoder of each kind, in the order of TvekPictureType.
const char* EncoderOf(TvekPictureType PicType) {
    switch (PicType) {
    case gpPNG:
    case gpEMF:
    case gpWMF: return "png";
    case gpBMP: return "bmp";
    case gpJPG: return "jpg";
    case gpGIF: return "gif";
    }
    return nullptr;
}

[[noreturn]] void GifFailed(int Code) {
    throw EWriteError(
        QStringLiteral("Cannot write the picture as gif: %1").arg(QString::fromLatin1(GifErrorString(Code))));
}

// giflib's output callback: UserData is the QByteArray given to EGifOpen, which must outlive the
// open file. Returning less than Length would count as a write error.
int WriteToByteArray(GifFileType* Gif, const GifByteType* Data, int Length) {
    static_cast<QByteArray*>(Gif->UserData)->append(reinterpret_cast<const char*>(Data), Length);
    return Length;
}

// Pixels holds one palette index per pixel, row after row without padding; Transparent is an index
// into Palette, or -1 when there is none.
struct TGifIndexed {
    std::vector<GifColorType> Palette;
    std::vector<GifByteType> Pixels;
    int Transparent = -1;
};

// Nothing when the picture has more than 256 colours.
bool ExactPalette(const QImage& Argb, TGifIndexed& Out) {
    QHash<QRgb, int> Index;
    const int W = Argb.width(), H = Argb.height();
    Out.Pixels.resize(size_t(W) * size_t(H));
    for (int Y = 0; Y < H; ++Y) {
        const QRgb* Line = reinterpret_cast<const QRgb*>(Argb.constScanLine(Y));
        for (int X = 0; X < W; ++X) {
            // Every pixel less than half opaque is the one transparent colour.
            const QRgb Key = qAlpha(Line[X]) < 128 ? 0u : (Line[X] | 0xFF000000u);
            auto It = Index.constFind(Key);
            if (It == Index.constEnd()) {
                // The 257th different key ends the attempt, as an index must fit one byte; the
                // transparent entry counts among the 256.
                if (Index.size() == 256) return false;
                const int I = int(Index.size());
                It = Index.insert(Key, I);
                Out.Palette.push_back(
                    GifColorType{GifByteType(qRed(Key)), GifByteType(qGreen(Key)), GifByteType(qBlue(Key))});
                // Opaque black has the key 0xFF000000, so 0 can only mean transparent.
                if (Key == 0u) Out.Transparent = I;
            }
            Out.Pixels[size_t(Y) * W + X] = GifByteType(It.value());
        }
    }
    return true;
}

void QuantizedPalette(const QImage& Argb, TGifIndexed& Out) {
    // White lies under the picture so that translucent pixels blend towards it; the quantizer
    // takes no alpha.
    QImage Flat(Argb.size(), QImage::Format_RGB32);
    Flat.fill(Qt::white);
    {
        QPainter P(&Flat);
        P.drawImage(0, 0, Argb);
    }
    const unsigned W = unsigned(Flat.width()), H = unsigned(Flat.height());
    const size_t N = size_t(W) * H;
    std::vector<GifByteType> R(N), G(N), B(N);
    for (unsigned Y = 0; Y < H; ++Y) {
        const QRgb* Line = reinterpret_cast<const QRgb*>(Flat.constScanLine(int(Y)));
        for (unsigned X = 0; X < W; ++X) {
            const size_t I = size_t(Y) * W + X;
            R[I] = GifByteType(qRed(Line[X]));
            G[I] = GifByteType(qGreen(Line[X]));
            B[I] = GifByteType(qBlue(Line[X]));
        }
    }
    int ColorCount = 256;
    Out.Palette.resize(256);
    Out.Pixels.resize(N);
    if (GifQuantizeBuffer(W, H, &ColorCount, R.data(), G.data(), B.data(), Out.Pixels.data(),
                          Out.Palette.data()) == GIF_ERROR)
        throw EWriteError(QStringLiteral("Cannot write the picture as gif: too large to reduce its colours"));
    Out.Palette.resize(size_t(ColorCount));
    // The reduction gives each entry the middle of its box of colours, so white comes out grey. Each
    // entry becomes the colour of its pixels on average, or the colour most of them have when that is
    // more than half of them: a white page stays white, its black text black.
    struct TEntry {
        qint64 R = 0, G = 0, B = 0, Count = 0;
        int Most = 0;
        QRgb MostColour = 0;
    };
    std::vector<TEntry> Entries(Out.Palette.size());
    QHash<quint64, int> Counts;
    for (size_t I = 0; I < N; ++I) {
        TEntry& E = Entries[Out.Pixels[I]];
        E.R += R[I], E.G += G[I], E.B += B[I], ++E.Count;
        // The key puts the palette index above the 24 colour bits, so a colour is counted
        // separately within each entry: index 3 with colour (1, 2, 3) gives 0x300010203.
        const int C =
            ++Counts[(quint64(Out.Pixels[I]) << 32) | (quint64(R[I]) << 16) | (quint64(G[I]) << 8) | B[I]];
        if (C > E.Most) E.Most = C, E.MostColour = qRgb(R[I], G[I], B[I]);
    }
    for (size_t I = 0; I < Entries.size(); ++I) {
        const TEntry& E = Entries[I];
        // An entry no pixel uses keeps the quantizer's colour; going on would divide by zero.
        if (E.Count == 0) continue;
        // Of 10 pixels, 6 of one colour are enough (12 > 10) and 5 are not. The average is rounded
        // to the nearest value: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
        if (2 * qint64(E.Most) > E.Count)
            Out.Palette[I] = GifColorType{GifByteType(qRed(E.MostColour)), GifByteType(qGreen(E.MostColour)),
                                          GifByteType(qBlue(E.MostColour))};
        else
            Out.Palette[I] = GifColorType{GifByteType((E.R + E.Count / 2) / E.Count),
                                          GifByteType((E.G + E.Count / 2) / E.Count),
                                          GifByteType((E.B + E.Count / 2) / E.Count)};
    }
}

} // namespace

QString GetPicFileExtension(TvekPictureType PicType) {
    const char* Encoder = EncoderOf(PicType);
    return Encoder != nullptr ? QString::fromLatin1(Encoder) : QString();
}

QByteArray vekEncodeGIF(const QImage& Image) {
    const QImage Argb = Image.convertToFormat(QImage::Format_ARGB32);
    TGifIndexed Indexed;
    if (!ExactPalette(Argb, Indexed)) {
        // The failed attempt may have left colours and a Transparent index behind; that index, if
        // kept, would make a quantized colour vanish.
        Indexed = TGifIndexed();
        QuantizedPalette(Argb, Indexed);
    }
    // A GIF colour map holds a power of two entries, at least two.
    int Bits = 1;
    while ((1 << Bits) < int(Indexed.Palette.size())) ++Bits;
    // Five colours raise Bits to 3, so three black entries that no pixel uses fill the map to
    // eight; a single colour still gets two entries.
    Indexed.Palette.resize(size_t(1) << Bits, GifColorType{0, 0, 0});

    QByteArray Bytes;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Bytes, WriteToByteArray, &Error);
    if (Gif == nullptr) GifFailed(Error);
    ColorMapObject* Map = GifMakeMapObject(1 << Bits, Indexed.Palette.data());
    // Releases both giflib objects before throwing, since neither has a destructor. Code is passed
    // by value because closing frees Gif and its Error field.
    auto Fail = [&](int Code) {
        if (Map != nullptr) GifFreeMapObject(Map);
        int Ignored = 0;
        EGifCloseFile(Gif, &Ignored);
        GifFailed(Code);
    };
    if (Map == nullptr) Fail(E_GIF_ERR_NOT_ENOUGH_MEM);
    const int W = Argb.width(), H = Argb.height();
    // The transparency extension belongs to GIF89a, and the version goes out with the screen
    // descriptor, so it must be chosen before that call.
    EGifSetGifVersion(Gif, Indexed.Transparent >= 0);
    if (EGifPutScreenDesc(Gif, W, H, Bits, 0, Map) == GIF_ERROR) Fail(Gif->Error);
    if (Indexed.Transparent >= 0) {
        GraphicsControlBlock Gcb{};
        Gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
        Gcb.TransparentColor = Indexed.Transparent;
        GifByteType Ext[4];
        const size_t Len = EGifGCBToExtension(&Gcb, Ext);
        if (EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(Len), Ext) == GIF_ERROR) Fail(Gif->Error);
    }
    if (EGifPutImageDesc(Gif, 0, 0, W, H, false, nullptr) == GIF_ERROR) Fail(Gif->Error);
    for (int Y = 0; Y < H; ++Y)
        if (EGifPutLine(Gif, Indexed.Pixels.data() + size_t(Y) * W, W) == GIF_ERROR) Fail(Gif->Error);
    GifFreeMapObject(Map);
    Map = nullptr;
    // Closing writes the trailer, so Bytes is complete only afterwards. A failure goes to
    // GifFailed directly, as Fail would close Gif a second time.
    if (EGifCloseFile(Gif, &Error) == GIF_ERROR) GifFailed(Error);
    return Bytes;
}

void SaveGraphicAs(const TBitmap* Bitmap, TStream* Stream, TvekPictureType PicType) {
    const char* Encoder = EncoderOf(PicType);
    if (Encoder == nullptr)
        throw EInvalidGraphic(QStringLiteral("Unknown picture kind %1").arg(int(PicType)));
    if (Bitmap == nullptr || Bitmap->IsEmpty())
        throw EInvalidGraphic(QStringLiteral("Cannot write an empty picture"));
    // The GIF is encoded whole before the stream is touched, so an encoder failure writes nothing.
    if (PicType == gpGIF) {
        Stream->WriteBuffer(vekEncodeGIF(Bitmap->Image()));
        return;
    }
    Bitmap->SaveToStream(Stream, Encoder);
}

void SaveGraphicAs(const TBitmap* Bitmap, const QString& FileName, TvekPictureType PicType) {
    TMemoryStream Data;
    SaveGraphicAs(Bitmap, &Data, PicType);
    WriteFileAtomically(FileName, Data.Bytes());
}

} // namespace vekora
