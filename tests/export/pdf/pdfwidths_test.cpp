// The /W widths of the PDF fonts are the advances of the glyphs in the face's own file, for every
// installed family in its four styles: a reader places each glyph where the face says.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "export/pdf/vekExportPDF.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QRawFont>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace pdfwidths_test {

// The file of a family and style as fontconfig's own tool names it.
QString FaceFile(const QString& Family, bool Bold, bool Italic) {
    QProcess P;
    P.start("fc-match",
            {"-f", "%{file}",
             Family + QStringLiteral(":weight=%1:slant=%2").arg(Bold ? 200 : 80).arg(Italic ? 100 : 0)});
    P.waitForFinished(30000);
    return QString::fromUtf8(P.readAllStandardOutput());
}

TEST(PdfWidths, EveryGlyphWidthIsTheFacesAdvance) {
    QTemporaryDir Dir;
    const QString Families[] = {"Liberation Sans", "Liberation Serif", "Liberation Mono",
                                "DejaVu Sans",     "DejaVu Serif",     "DejaVu Sans Mono"};
    for (const QString& Family : Families)
        for (int Style = 0; Style < 4; ++Style) {
            const bool Bold = Style & 1, Italic = Style & 2;
            SCOPED_TRACE((Family + (Bold ? " bold" : "") + (Italic ? " italic" : "")).toStdString());
            TvekReportPage Page(nullptr);
            Page.SetWidth(794);
            Page.SetHeight(1123);
            auto* M = new TvekMemoView(&Page);
            M->SetParent(&Page);
            M->SetBounds(20, 20, 700, 40);
            M->SetText(QStringLiteral("The quick brown fox jumps over 1,234 lazy dogs; Wölfe & Füchse."));
            M->Font()->SetName(Family);
            TFontStyles S;
            if (Bold) S.Include(fsBold);
            if (Italic) S.Include(fsItalic);
            M->Font()->SetStyle(S);
            std::unique_ptr<TvekPDFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
            Filter->ShowDialog = false;
            Filter->Compressed = false;
            Filter->FileName = Dir.filePath("w.pdf");
            ASSERT_TRUE(Filter->Start());
            Filter->StartPage(&Page, 0);
            Filter->ExportObject(M);
            Filter->FinishPage(&Page, 0);
            Filter->Finish();
            QFile F(Filter->FileName);
            ASSERT_TRUE(F.open(QIODevice::ReadOnly));
            const QString Pdf = QString::fromLatin1(F.readAll());
            const QRegularExpressionMatch W = QRegularExpression("/W \\[ ([^\\r]*)\\]\\r\\n").match(Pdf);
            ASSERT_TRUE(W.hasMatch());
            const QString File = FaceFile(Family, Bold, Italic);
            const QRawFont Face(File, 1000, QFont::PreferNoHinting);
            ASSERT_TRUE(Face.isValid()) << File.toStdString();
            int Checked = 0;
            for (auto It = QRegularExpression("(\\d+) \\[([0-9.]+)\\]").globalMatch(W.captured(1));
                 It.hasNext();) {
                const QRegularExpressionMatch G = It.next();
                const quint32 Glyph = G.captured(1).toUInt();
                const QList<QPointF> Advance =
                    Face.advancesForGlyphIndexes(QList<quint32>{Glyph}, QRawFont::UseDesignMetrics);
                // Qt gives advances in 64ths of a pixel.
                EXPECT_NEAR(G.captured(2).toDouble(), Advance[0].x(), 1.0 / 64 + 1e-6) << "glyph " << Glyph;
                ++Checked;
            }
            // Every distinct character of the text has its glyph (the blank among them).
            EXPECT_GE(Checked, 30);
            const quint32 Space = Face.glyphIndexesForString(QStringLiteral(" ")).value(0);
            EXPECT_TRUE(W.captured(1).contains(QRegularExpression(QStringLiteral("(^| )%1 \\[").arg(Space))));
        }
}

} // namespace pdfwidths_test
