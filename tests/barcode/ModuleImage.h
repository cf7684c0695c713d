#pragma once
// Turns a packed module image (rows from the top, (Width + 7) / 8 bytes a row, the leftmost module in
// the high bit, a set bit dark) into a picture a barcode reader can be given.

#include <QtCore/QByteArray>
#include <QtGui/QImage>

namespace vek_test {

// A literal with its embedded NULs and high bytes, all of it but the terminating NUL.
template <size_t N> QByteArray Bytes(const char (&Literal)[N]) {
    return QByteArray(Literal, qsizetype(N - 1));
}

inline bool ModuleIsDark(const QByteArray& Image, int Width, int Row, int Column) {
    const int RowBytes = (Width + 7) / 8;
    return (quint8(Image[Row * RowBytes + Column / 8]) & (0x80 >> (Column % 8))) != 0;
}

// Each module ModuleW x ModuleH pixels, with Quiet light modules (of ModuleW) around the symbol.
inline QImage RenderModules(const QByteArray& Image, int Width, int Height, int ModuleW, int ModuleH,
                            int Quiet) {
    QImage Picture((Width + 2 * Quiet) * ModuleW, Height * ModuleH + 2 * Quiet * ModuleW,
                   QImage::Format_Grayscale8);
    Picture.fill(255);
    for (int R = 0; R < Height; ++R)
        for (int C = 0; C < Width; ++C) {
            if (!ModuleIsDark(Image, Width, R, C)) continue;
            for (int Y = 0; Y < ModuleH; ++Y) {
                uchar* Line = Picture.scanLine(Quiet * ModuleW + R * ModuleH + Y);
                for (int X = 0; X < ModuleW; ++X) Line[(Quiet + C) * ModuleW + X] = 0;
            }
        }
    return Picture;
}

} // namespace vek_test
