// A template of texts, arrows, every shape kind, check boxes and a transparent picture, exported by
// `vekora export --format pdf`: qpdf reads it, pdfimages lists the picture with its soft mask, and every
// page that pdftoppm renders at 96 dpi matches `vekora render` of the same page.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "objects/vekChBox.h"
#include "tests/export/pdf/pdf_tools.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>

using namespace vekora;

namespace pdfdrawcli_test {

// Draws one template by two routes and requires the results to agree. The builder fills two pages
// through Put, which creates an object, parents it to a band and places it there, and then saves
// the template to disk. The test passes that file to both the PDF export and the program's own
// renderer, checks the PDF's structure and image list, and finally compares the rasterised pages
// pixel by pixel. Each step reads files left by an earlier one, so the order matters.
template <class T> T* Put(TComponent* Band, double L, double T_, double W, double H) {
    auto* O = new T(Band);
    O->SetParent(static_cast<TvekComponent*>(Band));
    O->SetBounds(L, T_, W, H);
    return O;
}

// Two pages: texts, lines with arrows and shapes on the first; check boxes, a framed text and the
// transparent picture on the second.
void SaveDrawingTemplate(const QString& FileName) {
    TvekReport Report;
    int Names = 0;
    // The counter runs on across both pages, so no name repeats: the first page takes Obj1 to
    // Obj11 and the second starts at Obj12.
    const auto Named = [&](TvekComponent* C) { C->SetName(QStringLiteral("Obj%1").arg(++Names)); };
    TvekReportTitle* Bands[2];
    for (int P = 0; P < 2; ++P) {
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page%1").arg(P + 1));
        Page->SetDefaults();
        Bands[P] = new TvekReportTitle(Page);
        Bands[P]->SetName(QStringLiteral("Title%1").arg(P + 1));
        Bands[P]->SetBounds(0, 0, 700, 900);
    }
    auto* Heading = Put<TvekMemoView>(Bands[0], 0, 0, 500, 30);
    Heading->SetText(QStringLiteral("Lines, shapes and check boxes"));
    Heading->SetColor(TAlphaColor(0xFFE0E8FFu));
    Named(Heading);
    const TvekShapeKind Kinds[] = {skRectangle, skRoundRectangle, skEllipse,  skTriangle,
                                   skDiamond,   skDiagonal1,      skDiagonal2};
    for (int I = 0; I < 7; ++I) {
        // Four shapes to a row: I = 5 gives column 1 of row 1, so left 170 and top 200.
        auto* S = Put<TvekShapeView>(Bands[0], (I % 4) * 170, 60 + (I / 4) * 140, 150, 110);
        S->FShape = Kinds[I];
        S->FCurve = I;
        if (I % 2 == 0) S->SetColor(TAlphaColor(0xFF80C0FFu));
        S->Frame()->SetWidth(2);
        Named(S);
    }
    for (int I = 0; I < 3; ++I) {
        // The first line has no height and is level; the other two span a box 60 high.
        auto* L = Put<TvekLineView>(Bands[0], 20 + I * 230, 400, 180, I == 0 ? 0 : 60);
        L->FArrowEnd = true;
        L->FArrowStart = I == 2;
        L->FArrowSolid = I > 0;
        L->Frame()->SetWidth(2);
        L->Frame()->SetStyle(I == 1 ? fsDash : fsSolid);
        Named(L);
    }
    for (int I = 0; I < 8; ++I) {
        auto* B = Put<TvekCheckBoxView>(Bands[1], 20 + I * 50, 20, 30, 30);
        B->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        // The first four boxes are checked and the last four are not, and I % 4 takes each half
        // through styles 0 to 3: I = 5 is unchecked with style 1.
        B->FChecked = I < 4;
        B->FCheckStyle = TvekCheckStyle(I % 4);
        B->FUncheckStyle = TvekUncheckStyle(I % 4);
        Named(B);
    }
    auto* Framed = Put<TvekMemoView>(Bands[1], 20, 100, 300, 60);
    Framed->SetText(QStringLiteral("A framed text with a double line at the top"));
    Framed->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    Framed->Frame()->Line(ftTop)->SetStyle(fsDouble);
    Framed->Frame()->Line(ftTop)->SetWidth(1);
    Named(Framed);
    QImage Image(120, 80, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. Clearing it leaves the corners outside the ellipse
    // transparent, which gives the soft mask something to carry.
    Image.fill(Qt::transparent);
    QPainter Paint(&Image);
    Paint.setBrush(QColor(220, 60, 40));
    Paint.setPen(Qt::NoPen);
    Paint.drawEllipse(0, 0, 120, 80);
    // Painting must be finished before the image is handed to the picture object.
    Paint.end();
    auto* Picture = Put<TvekPictureView>(Bands[1], 400, 100, 120, 80);
    Picture->Picture()->SetImage(Image);
    Picture->SetTransparent(true);
    Named(Picture);
    Report.SaveToFile(FileName);
}

TEST(PdfDrawCli, EveryPageRendersAsTheReportDrawsIt) {
    QTemporaryDir Dir;
    const QString Template = Dir.filePath("drawing.vk3"), Pdf = Dir.filePath("drawing.pdf");
    SaveDrawingTemplate(Template);
    const vek_test::TVekoraRun Exported =
        vek_test::RunVekora({"export", Template, "--format", "pdf", "-o", Pdf});
    ASSERT_EQ(Exported.Code, 0) << Exported.Err.toStdString();
    // One output name serves both pages: the files are read back below as own.1.png and own.2.png.
    const vek_test::TVekoraRun Drawn =
        vek_test::RunVekora({"render", Template, "-o", Dir.filePath("own.png")});
    ASSERT_EQ(Drawn.Code, 0) << Drawn.Err.toStdString();

    const pdftools::ToolRun Check = pdftools::Tool("qpdf", {"--check", Pdf});
    EXPECT_EQ(Check.Code, 0) << Check.Out.toStdString();
    // The picture on page 2 with its mask; nothing else is an image.
    const QString List = pdftools::Tool("pdfimages", {"-list", Pdf}).Out;
    // The first two lines are the column titles and a rule; what remains is one row per image.
    const QStringList Rows = List.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(Rows.size(), 2) << List.toStdString();
    EXPECT_TRUE(Rows[0].contains(QRegularExpression("^\\s*2\\s+0\\s+image\\s.*\\srgb\\s+3\\s+8\\s+jpeg\\s")))
        << List.toStdString();
    EXPECT_TRUE(Rows[1].contains(QRegularExpression("^\\s*2\\s+1\\s+smask\\s.*\\sgray\\s+1\\s+8\\s")))
        << List.toStdString();

    pdftools::Tool("pdftoppm", {"-r", "96", "-png", Pdf, Dir.filePath("pdf")});
    for (int Page = 1; Page <= 2; ++Page) {
        SCOPED_TRACE(Page);
        const QImage Own = QImage(Dir.filePath(QStringLiteral("own.%1.png").arg(Page)))
                               .convertToFormat(QImage::Format_RGB32);
        const QImage Shown = QImage(Dir.filePath(QStringLiteral("pdf-%1.png").arg(Page)))
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(Own.isNull());
        // Equal sizes also keep the Shown.pixel calls below in range. If pdftoppm wrote no file,
        // Shown is null and the test stops here.
        ASSERT_EQ(Shown.size(), Own.size());
        qint64 Close = 0, Ink = 0;
        for (int Y = 0; Y < Own.height(); ++Y)
            for (int X = 0; X < Own.width(); ++X) {
                const QRgb A = Own.pixel(X, Y), B = Shown.pixel(X, Y);
                // A pixel adds one only if all three channels differ by at most 32: 200 against
                // 232 counts, 200 against 233 does not.
                Close += std::abs(qRed(A) - qRed(B)) <= 32 && std::abs(qGreen(A) - qGreen(B)) <= 32 &&
                         std::abs(qBlue(A) - qBlue(B)) <= 32;
                // Counts pixels that are not pure white, since two blank pages would otherwise
                // agree completely.
                Ink += A != qRgb(255, 255, 255);
            }
        // Something is drawn, and the two drawings agree.
        EXPECT_GT(Ink, 2000);
        // The cast avoids integer division, which would turn any share below one into 0.
        EXPECT_GE(double(Close) / (Own.width() * Own.height()), 0.98);
    }
}

} // namespace pdfdrawcli_test
