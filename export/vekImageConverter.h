#pragma once
// Names and writes the pictures of exported objects in the kind a filter asks for. Pictures that reach
// the exports are bitmaps, so the vector kinds are written as PNG.

#include "rtl/Bitmap.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>

namespace vekora {

VEK_ENUM(TvekPictureType, gpPNG, gpBMP, gpEMF, gpWMF, gpJPG, gpGIF)

// The file extension without the dot ("png", "bmp", "jpg", "gif"); empty for a value outside the kinds.
QString GetPicFileExtension(TvekPictureType PicType);

// Encodes Bitmap at the stream's current position with the encoder's default settings. Raises
// EInvalidGraphic for an empty bitmap or a kind outside the six, EWriteError when the encoder fails.
void SaveGraphicAs(const TBitmap* Bitmap, TStream* Stream, TvekPictureType PicType);
// The same into a file, which is replaced only when the picture is complete.
void SaveGraphicAs(const TBitmap* Bitmap, const QString& FileName, TvekPictureType PicType);

// GIF encoding, which Qt lacks: an exact palette when the picture has at most 256 colours (pixels
// less than half opaque become one transparent entry), otherwise a median-cut palette of the picture
// over white. Raises EWriteError when the encoder fails.
QByteArray vekEncodeGIF(const QImage& Image);

} // namespace vekora
