/*
 * Holds a picture as a QImage and reports its replacement through OnChange. Files and streams load
 * through LoadFromBytes, and both ways of saving encode through EncodeImage. A new picture is
 * built aside before it takes the place of the current one, so a load or resize that throws leaves
 * the old one as it was.
 */
#include "rtl/Bitmap.h"
#include "rtl/ComponentStream.h"
#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

namespace vekora {

void TBitmap::SetSize(int AWidth, int AHeight) {
    if (AWidth < 0 || AHeight < 0)
        throw EInvalidGraphic(QStringLiteral("Invalid bitmap size %1 x %2").arg(AWidth).arg(AHeight));
    if (AWidth == Width() && AHeight == Height() && !FImage.isNull()) return;
    // One zero side empties the whole bitmap. SetWidth(100) on an empty bitmap therefore asks for
    // 100 x 0 and leaves it empty; SetSize must give both sides at once.
    if (AWidth == 0 || AHeight == 0) {
        FImage = QImage();
    } else {
        QImage Sized(AWidth, AHeight, QImage::Format_ARGB32_Premultiplied);
        if (Sized.isNull())
            throw EOutOfMemory(
                QStringLiteral("Not enough memory for a bitmap of %1 x %2").arg(AWidth).arg(AHeight));
        Sized.fill(Qt::transparent);
        if (!FImage.isNull()) {
            QPainter Painter(&Sized);
            // Source mode copies the old pixels with their alpha instead of blending them. Going
            // from 100 x 50 to 60 x 80 keeps the left 60 columns and adds 30 transparent rows
            // below.
            Painter.setCompositionMode(QPainter::CompositionMode_Source);
            Painter.drawImage(0, 0, FImage);
        }
        FImage = Sized;
    }
    Changed();
}

void TBitmap::Clear() {
    if (FImage.isNull()) return;
    FImage = QImage();
    Changed();
}

void TBitmap::SetImage(const QImage& Value) {
    FImage = Value;
    Changed();
}

void TBitmap::Assign(TPersistent* Source) {
    if (auto* Other = dynamic_cast<TBitmap*>(Source)) {
        if (Other != this) SetImage(Other->FImage);
        return;
    }
    if (Source == nullptr) {
        Clear();
        return;
    }
    inherited::Assign(Source);
}

void TBitmap::LoadFromBytes(const QByteArray& Bytes) {
    if (Bytes.isEmpty()) {
        Clear();
        return;
    }
    QBuffer Buffer;
    Buffer.setData(Bytes);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer);
    // The reader is given no format, so it works it out from the bytes, whatever extension the
    // file had.
    QImage Loaded = Reader.read();
    if (Loaded.isNull())
        throw EInvalidGraphic(
            QStringLiteral("Unsupported or corrupt picture data: %1").arg(Reader.errorString()));
    SetImage(Loaded);
}

QByteArray EncodeImage(const QImage& Image, const char* Format, int Compression) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, Format);
    if (Compression >= 0) Writer.setCompression(Compression);
    if (Writer.write(Image)) return Bytes;
    const QByteArray Kind = QByteArray(Format).toLower();
    // Qt says "Unknown error" for what its JPEG writer refuses.
    constexpr int JpegSide = 65535;
    QString Reason = Writer.errorString();
    // Only a side above the limit replaces Qt's text: 65536 x 10 does, 65535 x 10 does not.
    if ((Kind == "jpg" || Kind == "jpeg") && (Image.width() > JpegSide || Image.height() > JpegSide))
        Reason = QStringLiteral("a jpg picture holds at most %1 pixels a side").arg(JpegSide);
    throw EWriteError(QStringLiteral("Cannot write the picture of %1 x %2 pixels as %3: %4")
                          .arg(Image.width())
                          .arg(Image.height())
                          .arg(QString::fromLatin1(Format), Reason));
}

void TBitmap::LoadFromFile(const QString& FileName) {
    LoadFromBytes(ReadFileBytes(FileName));
}

void TBitmap::LoadFromStream(TStream* Stream) {
    LoadFromBytes(Stream->ReadRemaining());
}

void TBitmap::SaveToStream(TStream* Stream, const char* Format) const {
    if (IsEmpty()) return;
    Stream->WriteBuffer(EncodeImage(FImage, Format));
}

void TBitmap::SaveToFile(const QString& FileName) const {
    QByteArray Format = QFileInfo(FileName).suffix().toLower().toLatin1();
    // The suffix picks the encoding: photo.JPG is written as jpg, while a name without a suffix,
    // or with one Qt cannot write, gets PNG bytes under its unchanged name.
    if (Format.isEmpty() || !QImageWriter::supportedImageFormats().contains(Format)) Format = "png";
    TMemoryStream Data;
    SaveToStream(&Data, Format.constData());
    WriteFileAtomically(FileName, Data.Bytes());
}

void TBitmap::DefineProperties(TFiler* Filer) {
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream* S) { LoadFromStream(S); },
        [this](TStream* S) { SaveToStream(S); }, !IsEmpty());
}

void TBitmap::Changed() {
    if (OnChange) OnChange(this);
}

} // namespace vekora
