#pragma once
// Compares two drawings of the same page pixel by pixel, forgiving what anti-aliasing changes.

#include <QtGui/QImage>
#include <cstdlib>

namespace pdfimages {

// Colours that anti-aliasing or a reader's rounding could make of one another.
inline bool Near(QRgb P, QRgb Q) {
    return std::abs(qRed(P) - qRed(Q)) <= 64 && std::abs(qGreen(P) - qGreen(Q)) <= 64 &&
           std::abs(qBlue(P) - qBlue(Q)) <= 64;
}

// The pixels of A and B (of one size) that differ by more than anti-aliasing: a pixel counts when the
// other drawing has no pixel of its colour within one pixel of it, looked at both ways. A line moved
// by two pixels, a strip left white or a word on another line count along their whole length.
inline qint64 Mismatches(const QImage& A, const QImage& B) {
    const auto Found = [](const QImage& In, int X, int Y, QRgb Colour) {
        for (int DY = -1; DY <= 1; ++DY)
            for (int DX = -1; DX <= 1; ++DX) {
                const int PX = X + DX, PY = Y + DY;
                if (PX >= 0 && PY >= 0 && PX < In.width() && PY < In.height() &&
                    Near(In.pixel(PX, PY), Colour))
                    return true;
            }
        return false;
    };
    qint64 Count = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
            if (Near(P, Q)) continue;
            if (!Found(B, X, Y, P) || !Found(A, X, Y, Q)) ++Count;
        }
    return Count;
}

} // namespace pdfimages
