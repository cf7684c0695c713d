// A few demo samples exported to PDF and drawn by three independent readers, poppler (pdftoppm),
// Ghostscript and MuPDF (mutool draw): every page must look the same in each, patch by patch within what
// rasterising glyphs and lines changes, so that a construct one reader draws and another drops (a font,
// a clip, a shading, an image, a word) is caught. 72 dpi keeps it cheap.

#include "tests/export/pdf/pdf_tools.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace pdfreaders_test {

const QString& ReadersDemo() {
    static const QString Path = QDir::cleanPath(QStringLiteral(VEKORA_TEST_DATA "/../../demo"));
    return Path;
}

// A table with charts (pies, lines, bars), turned texts with gradients, shapes and check boxes,
// pictures, and texts in many scripts: together the kinds of drawing the export writes.
const char* const kReaderSamples[] = {"24", "31", "8", "36"};
// Pages drawn of each sample: its first ones (the rest repeat what they show).
constexpr int kReaderPages = 3;

struct TReader {
    const char* Name;
    // The program and its arguments for the pages of Pdf as PNG files named after Prefix.
    QString Program;
    QStringList (*Args)(const QString& Pdf, const QString& Prefix);
};

const TReader kReaders[] = {
    {"poppler", QStringLiteral("pdftoppm"),
     [](const QString& Pdf, const QString& Prefix) {
         return QStringList{"-r", "72", "-l", QString::number(kReaderPages), "-png", Pdf, Prefix};
     }},
    {"Ghostscript", QStringLiteral("gs"),
     [](const QString& Pdf, const QString& Prefix) {
         return QStringList{"-q",
                            "-dSAFER",
                            "-dNOPAUSE",
                            "-dBATCH",
                            "-sDEVICE=png16m",
                            "-r72",
                            "-dTextAlphaBits=4",
                            "-dGraphicsAlphaBits=4",
                            "-dLastPage=" + QString::number(kReaderPages),
                            "-sOutputFile=" + Prefix + "-%03d.png",
                            Pdf};
     }},
    {"MuPDF", QStringLiteral("mutool"),
     [](const QString& Pdf, const QString& Prefix) {
         return QStringList{
             "draw", "-q", "-r", "72", "-o", Prefix + "-%03d.png", Pdf, "1-" + QString::number(kReaderPages)};
     }},
};

// The pages a reader drew, in order (each reader numbers its files in its own way).
std::vector<QImage> DrawnPages(const QString& Dir, const QString& Prefix) {
    std::vector<QImage> Pages;
    const QStringList Files = QDir(Dir).entryList({Prefix + "-*.png"}, QDir::Files, QDir::Name);
    for (const QString& File : Files)
        Pages.push_back(QImage(Dir + "/" + File).convertToFormat(QImage::Format_RGB32));
    return Pages;
}

// The readers round the page's size in points to whole pixels each in its own way: the common part.
QImage Common(const QImage& Page, QSize Size) {
    return Page.copy(0, 0, Size.width(), Size.height());
}

bool HasInk(const QImage& Page) {
    for (int Y = 0; Y < Page.height(); ++Y)
        for (int X = 0; X < Page.width(); ++X)
            if (qGray(Page.pixel(X, Y)) < 160) return true;
    return false;
}

// Two drawings of a page differ where a patch of one is not in the other: the page is cut into cells of
// kCell pixels, and a cell matches when its mean colour is within kCellTolerance of the other drawing's
// mean over the same cell moved by up to a pixel either way. Readers rasterise glyphs and thin lines
// each in their own way (hinting, anti-aliasing, Ghostscript's solid hairlines, a line falling on one
// pixel row or the next), which moves a cell's mean by up to about 35 at 72 dpi; a word, a fill, a
// shading or a picture drawn by one reader only moves many cells by 70 and more.
constexpr int kCell = 8;
constexpr int kCellTolerance = 48;
// Cells that may differ on a page.
constexpr int kCellsOff = 2;

struct TCellSums {
    int Width = 0, Height = 0;
    std::vector<qint64> Sums[3]; // per channel, (Width + 1) x (Height + 1): the sums above and left
    explicit TCellSums(const QImage& Image) : Width(Image.width()), Height(Image.height()) {
        for (auto& S : Sums) S.assign(size_t(Width + 1) * size_t(Height + 1), 0);
        for (int Y = 0; Y < Height; ++Y) {
            const auto* Line = reinterpret_cast<const QRgb*>(Image.constScanLine(Y));
            for (int X = 0; X < Width; ++X) {
                const int V[3] = {qRed(Line[X]), qGreen(Line[X]), qBlue(Line[X])};
                for (int C = 0; C < 3; ++C)
                    Sums[C][At(X + 1, Y + 1)] =
                        V[C] + Sums[C][At(X, Y + 1)] + Sums[C][At(X + 1, Y)] - Sums[C][At(X, Y)];
            }
        }
    }
    size_t At(int X, int Y) const { return size_t(Y) * size_t(Width + 1) + size_t(X); }
    // The mean of channel C over the cell at X, Y, cut to the image.
    double Mean(int C, int X, int Y) const {
        const int X2 = std::min(X + kCell, Width), Y2 = std::min(Y + kCell, Height);
        X = std::max(X, 0);
        Y = std::max(Y, 0);
        const qint64 S = Sums[C][At(X2, Y2)] - Sums[C][At(X, Y2)] - Sums[C][At(X2, Y)] + Sums[C][At(X, Y)];
        return double(S) / double(std::max(1, (X2 - X) * (Y2 - Y)));
    }
};

// The cells of A (of B's size) that B shows otherwise, and those of B that A shows otherwise.
int CellMismatches(const QImage& A, const QImage& B) {
    const TCellSums SA(A), SB(B);
    int Count = 0;
    for (const auto& [P, Q] : {std::pair(&SA, &SB), std::pair(&SB, &SA)})
        for (int Y = 0; Y + kCell <= A.height(); Y += kCell)
            for (int X = 0; X + kCell <= A.width(); X += kCell) {
                double Best = 1e9;
                for (int DY = -1; DY <= 1; ++DY)
                    for (int DX = -1; DX <= 1; ++DX) {
                        double Diff = 0;
                        for (int C = 0; C < 3; ++C)
                            Diff = std::max(Diff, std::abs(P->Mean(C, X, Y) - Q->Mean(C, X + DX, Y + DY)));
                        Best = std::min(Best, Diff);
                    }
                if (Best > kCellTolerance) ++Count;
            }
    return Count;
}

// Paints white over the inkiest patch of a word's size (48 x 12 pixels at 72 dpi).
void EraseWord(QImage& Page) {
    int BestX = 0, BestY = 0, Most = -1;
    for (int Y = 0; Y + 12 <= Page.height(); Y += 6)
        for (int X = 0; X + 48 <= Page.width(); X += 8) {
            int Ink = 0;
            for (int DY = 0; DY < 12; DY += 2)
                for (int DX = 0; DX < 48; DX += 2) Ink += qGray(Page.pixel(X + DX, Y + DY)) < 128;
            if (Ink > Most) Most = Ink, BestX = X, BestY = Y;
        }
    for (int DY = 0; DY < 12; ++DY)
        for (int DX = 0; DX < 48; ++DX) Page.setPixel(BestX + DX, BestY + DY, qRgb(255, 255, 255));
}

struct TReadersResult {
    QString Sample;
    QStringList Failures;
};

TReadersResult CompareReaders(const QString& Sample, const QString& Dir) {
    TReadersResult R{Sample, {}};
    const QString Pdf = Dir + "/" + Sample + ".pdf";
    const vek_test::TVekoraRun Exported =
        vek_test::RunVekora({"export", ReadersDemo() + "/samples/" + Sample + ".vk3", "--data",
                             ReadersDemo() + "/Data", "--format", "pdf", "-o", Pdf});
    if (Exported.Code != 0) {
        R.Failures << "export: " + Exported.Err;
        return R;
    }
    std::vector<std::vector<QImage>> Drawn;
    for (const TReader& Reader : kReaders) {
        const QString Prefix = Sample + "." + Reader.Name;
        const pdftools::ToolRun Run = pdftools::Tool(Reader.Program, Reader.Args(Pdf, Dir + "/" + Prefix));
        if (Run.Code != 0) R.Failures << QString(Reader.Name) + " failed: " + Run.Out.left(400);
        Drawn.push_back(DrawnPages(Dir, Prefix));
    }
    if (!R.Failures.isEmpty()) return R;
    const size_t Pages = Drawn[0].size();
    if (Pages == 0) R.Failures << "no page drawn";
    for (size_t K = 1; K < Drawn.size(); ++K)
        if (Drawn[K].size() != Pages)
            R.Failures << QStringLiteral("%1 drew %2 pages, poppler %3")
                              .arg(kReaders[K].Name)
                              .arg(Drawn[K].size())
                              .arg(Pages);
    if (!R.Failures.isEmpty()) return R;
    for (size_t P = 0; P < Pages; ++P) {
        if (!HasInk(Drawn[0][P])) R.Failures << QStringLiteral("page %1 is blank in poppler").arg(P + 1);
        for (size_t K = 1; K < Drawn.size(); ++K) {
            const QImage &A = Drawn[0][P], &B = Drawn[K][P];
            if (std::abs(A.width() - B.width()) > 1 || std::abs(A.height() - B.height()) > 1) {
                R.Failures << QStringLiteral("page %1 is %2x%3 in poppler, %4x%5 in %6")
                                  .arg(P + 1)
                                  .arg(A.width())
                                  .arg(A.height())
                                  .arg(B.width())
                                  .arg(B.height())
                                  .arg(kReaders[K].Name);
                continue;
            }
            const QSize Size(std::min(A.width(), B.width()), std::min(A.height(), B.height()));
            const int Off = CellMismatches(Common(A, Size), Common(B, Size));
            if (Off > kCellsOff)
                R.Failures << QStringLiteral(
                                  "page %1 differs between poppler and %2 in %3 cells of %4 pixels")
                                  .arg(P + 1)
                                  .arg(kReaders[K].Name)
                                  .arg(Off)
                                  .arg(kCell);
            // The comparison sees a word that one reader left out.
            if (P == 0 && K == 1) {
                QImage Erased = Common(A, Size);
                EraseWord(Erased);
                if (CellMismatches(Erased, Common(B, Size)) <= kCellsOff)
                    R.Failures << QStringLiteral("a word erased from page 1 goes unseen");
            }
        }
    }
    return R;
}

TEST(PdfReaders, EveryPageShowsTheSameInPopplerGhostscriptAndMuPDF) {
    for (const TReader& Reader : kReaders)
        ASSERT_FALSE(QStandardPaths::findExecutable(Reader.Program).isEmpty())
            << Reader.Program.toStdString() << " is missing: scripts/deps.sh installs it";
    QTemporaryDir Dir;
    std::vector<std::future<TReadersResult>> Runs;
    for (const char* Sample : kReaderSamples)
        Runs.push_back(std::async(std::launch::async, CompareReaders, QString(Sample), Dir.path()));
    for (auto& Run : Runs) {
        const TReadersResult R = Run.get();
        EXPECT_TRUE(R.Failures.isEmpty())
            << "sample " << R.Sample.toStdString() << ":\n  " << R.Failures.join("\n  ").toStdString();
    }
}

} // namespace pdfreaders_test
