#pragma once
// Compares two drawings of the same page pixel by pixel, forgiving what anti-aliasing changes.

#include <QtGui/QImage>
#include <algorithm>
#include <cstdlib>

namespace pdfimages {

// Colours that anti-aliasing or a reader's rounding could make of one another.
inline bool Near(QRgb P, QRgb Q) {
    return std::abs(qRed(P) - qRed(Q)) <= 64 && std::abs(qGreen(P) - qGreen(Q)) <= 64 &&
           std::abs(qBlue(P) - qBlue(Q)) <= 64;
}

// The pixels of A and B (of one size) that differ by more than anti-aliasing: a pixel counts when its
// colour is not within the colours the other drawing has within one pixel of it (a partly covered
// edge pixel lies between the colours around it), looked at both ways. A line moved by two pixels, a
// strip left white or a word on another line count along their whole length.
inline qint64 Mismatches(const QImage& A, const QImage& B) {
    const auto Covered = [](const QImage& In, int X, int Y, QRgb Colour) {
        int Lo[3] = {255, 255, 255}, Hi[3] = {0, 0, 0};
        for (int DY = -1; DY <= 1; ++DY)
            for (int DX = -1; DX <= 1; ++DX) {
                const int PX = X + DX, PY = Y + DY;
                if (PX < 0 || PY < 0 || PX >= In.width() || PY >= In.height()) continue;
                const QRgb C = In.pixel(PX, PY);
                const int V[3] = {qRed(C), qGreen(C), qBlue(C)};
                for (int K = 0; K < 3; ++K) Lo[K] = std::min(Lo[K], V[K]), Hi[K] = std::max(Hi[K], V[K]);
            }
        const int V[3] = {qRed(Colour), qGreen(Colour), qBlue(Colour)};
        for (int K = 0; K < 3; ++K)
            if (V[K] < Lo[K] - 48 || V[K] > Hi[K] + 48) return false;
        return true;
    };
    qint64 Count = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X) {
            const QRgb P = A.pixel(X, Y), Q = B.pixel(X, Y);
            if (Near(P, Q)) continue;
            if (!Covered(B, X, Y, P) || !Covered(A, X, Y, Q)) ++Count;
        }
    return Count;
}

} // namespace pdfimages
