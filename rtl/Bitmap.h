#pragma once
// A bitmap over QImage for the pictures of reports: size, copying, change notification, and loading
// and saving as files and streams (PNG when written; whatever Qt reads when loaded).

#include "rtl/Object.h"
#include "rtl/Streams.h"
#include <QtGui/QImage>
#include <functional>

namespace vekora {

VEK_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

// Image in Format ("PNG", "jpg", ...) as Qt writes it. Raises EWriteError naming the picture's size
// and, where Qt gives none, the reason (a JPEG holds at most 65535 pixels a side).
// Compression: the writer's own setting when negative, else the format's compression code.
QByteArray EncodeImage(const QImage& Image, const char* Format, int Compression = -1);

class TBitmap : public TPersistent {
    VEK_CLASS(TBitmap, TPersistent)
public:
    using TNotifyEvent = std::function<void(TObject* Sender)>;

    TBitmap() = default;
    TBitmap(int AWidth, int AHeight) { SetSize(AWidth, AHeight); }
    explicit TBitmap(const QImage& AImage) : FImage(AImage) {}

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    void SetWidth(int Value) { SetSize(Value, Height()); }
    void SetHeight(int Value) { SetSize(Width(), Value); }
    // New pixels are transparent; the old picture keeps its place at the top left. Negative sizes
    // raise EInvalidGraphic.
    void SetSize(int AWidth, int AHeight);
    bool IsEmpty() const { return FImage.isNull() || FImage.width() == 0 || FImage.height() == 0; }
    void Clear();

    const QImage& Image() const { return FImage; }
    void SetImage(const QImage& Value);

    void Assign(TPersistent* Source) override;

    // Raise EFOpenError when the file cannot be opened and EInvalidGraphic when its bytes are no
    // picture Qt can read. An empty stream (from the current position) gives an empty bitmap.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(TStream* Stream);
    // The format follows the file name's extension (PNG when it names none Qt writes); the file is
    // replaced only when complete. An empty bitmap writes nothing to a stream.
    void SaveToFile(const QString& FileName) const;
    void SaveToStream(TStream* Stream, const char* Format = "PNG") const;

    TNotifyEvent OnChange;

protected:
    // The picture as PNG bytes in the component stream, under "Data".
    void DefineProperties(TFiler* Filer) override;
    void Changed();

private:
    void LoadFromBytes(const QByteArray& Bytes);
    QImage FImage;
};

} // namespace vekora
