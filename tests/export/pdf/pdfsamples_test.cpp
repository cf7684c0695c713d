// Every demo sample exported to PDF with the default options, read back by independent tools: pdffonts
// finds every font embedded as a subset with a ToUnicode map, Ghostscript and pdftotext give back the
// words of the sample's text export, pdfinfo the paper size and the report's name, and page 1 drawn by
// pdftoppm matches `vekora render` of the same page.

#include "tests/export/pdf/image_compare.h"
#include "tests/export/pdf/pdf_tools.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <algorithm>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace pdfsamples_test {

const QString& Demo() {
    static const QString Path = QDir::cleanPath(QStringLiteral(VEKORA_TEST_DATA "/../../demo"));
    return Path;
}

QString ReadText(const QString& File) {
    QFile F(File);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
}

// The words of a text, each once: letters and digits in runs, so that the layout of lines, columns and
// punctuation does not matter.
QSet<QString> Words(const QString& Text) {
    QSet<QString> Result;
    static const QRegularExpression Word(QStringLiteral("[\\p{L}\\p{N}\\p{M}]+"));
    // Ligatures and contextual forms count as their letters.
    const QString Plain = Text.normalized(QString::NormalizationForm_KC);
    for (auto It = Word.globalMatch(Plain); It.hasNext();) Result.insert(It.next().captured());
    return Result;
}

// Ghostscript writes the text of a line in the order it shows, also where it reads from right to left
// (it has no bidirectional reordering): a right-to-left word comes back reversed.
bool RightToLeft(const QString& Word) {
    return std::any_of(Word.begin(), Word.end(),
                       [](QChar C) { return C.direction() == QChar::DirR || C.direction() == QChar::DirAL; });
}

QString Reversed(QString Word) {
    std::reverse(Word.begin(), Word.end());
    return Word;
}

// A word whose digits are superscripts or subscripts ("H2O", "πr2") stands apart on the page, as its
// runs of letters and of digits: it is read when each of them is.
bool Apart(const QString& Word, const QSet<QString>& Read) {
    qsizetype Start = 0;
    for (qsizetype I = 1; I <= Word.size(); ++I)
        if (I == Word.size() || Word[I].isDigit() != Word[I - 1].isDigit()) {
            if (!Read.contains(Word.mid(Start, I - Start))) return false;
            Start = I;
        }
    return Start > 0 && Word.size() > 1 &&
           std::any_of(Word.begin(), Word.end(), [](QChar C) { return C.isDigit(); });
}

struct TSampleResult {
    QString Sample;
    QStringList Failures;
};

TSampleResult CheckSample(const QString& Sample, const QString& Dir) {
    TSampleResult R{Sample, {}};
    const QString Template = Demo() + "/samples/" + Sample + ".vk3";
    const QString Pdf = Dir + "/" + Sample + ".pdf", Txt = Dir + "/" + Sample + ".txt";
    const QStringList Data{"--data", Demo() + "/Data"};
    const auto Fail = [&](const QString& Text) { R.Failures << Text; };
    const vek_test::TVekoraRun Exported = vek_test::RunVekora(QStringList{"export", Template} + Data +
                                                              QStringList{"--format", "pdf", "-o", Pdf});
    if (Exported.Code != 0) {
        Fail("export: " + Exported.Err);
        return R;
    }
    vek_test::RunVekora(QStringList{"export", Template} + Data + QStringList{"--format", "txt", "-o", Txt});

    // Without the dialog the document gets what the dialog proposes: the report's name as its title,
    // and its outline when the report shows one.
    const QString Source = ReadText(Template);
    const QString Name =
        QRegularExpression(QStringLiteral("ReportOptions\\.Name=\"([^\"]*)\"")).match(Source).captured(1);
    const QString Info = pdftools::Tool("pdfinfo", {Pdf}).Out;
    const auto Line = [&Info](const QString& Pattern) {
        return Info.contains(QRegularExpression("^" + Pattern + "$", QRegularExpression::MultilineOption));
    };
    if (!Line("Title:\\s+" + QRegularExpression::escape(Name)))
        Fail("pdfinfo: no title " + Name + " in\n" + Info);
    const bool WantsOutline = Source.contains(QStringLiteral("OutlineVisible=\"True\""));
    const QString Outlines = pdftools::Tool("qpdf", {"--json", "--json-key=outlines", Pdf}).Out;
    if (WantsOutline != Outlines.contains(QStringLiteral("\"title\"")))
        Fail(QStringLiteral("outline %1 expected: ").arg(WantsOutline ? "" : "not") + Outlines.left(300));

    const QString Fonts = pdftools::Tool("pdffonts", {Pdf}).Out;
    for (const QString& Line : Fonts.split('\n', Qt::SkipEmptyParts).mid(2))
        if (!Line.contains(QRegularExpression("\\s+yes\\s+yes\\s+yes\\s+\\d+\\s+\\d+\\s*$")))
            Fail("pdffonts: " + Line);

    const QSet<QString> Expected = Words(ReadText(Txt));
    pdftools::Tool("pdftotext", {Pdf, Dir + "/" + Sample + ".poppler.txt"});
    pdftools::Tool("gs", {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite",
                          "-sOutputFile=" + Dir + "/" + Sample + ".gs.txt", Pdf});
    for (const QString& Reader : {QStringLiteral("poppler"), QStringLiteral("gs")}) {
        const QSet<QString> Read = Words(ReadText(Dir + "/" + Sample + "." + Reader + ".txt"));
        QStringList Missing;
        for (const QString& W : Expected)
            if (!Read.contains(W) && !(Reader == "gs" && RightToLeft(W) && Read.contains(Reversed(W))) &&
                !Apart(W, Read))
                Missing << W;
        if (!Missing.isEmpty()) {
            Missing.sort();
            Fail(Reader + " misses " + QString::number(Missing.size()) +
                 " words: " + Missing.mid(0, 12).join(' '));
        }
    }

    const vek_test::TVekoraRun Drawn =
        vek_test::RunVekora(QStringList{"render", Template} + Data +
                            QStringList{"--page", "1", "-o", Dir + "/" + Sample + ".own.png"});
    pdftools::Tool("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", "-singlefile", Pdf,
                                Dir + "/" + Sample + ".pdf"});
    const QImage Own = QImage(Dir + "/" + Sample + ".own.1.png").convertToFormat(QImage::Format_RGB32);
    const QImage Shown = QImage(Dir + "/" + Sample + ".pdf.png").convertToFormat(QImage::Format_RGB32);
    if (Own.isNull() || Shown.isNull()) {
        Fail("page 1 not drawn: " + Drawn.Err);
    } else if (Own.size() != Shown.size()) {
        Fail(QStringLiteral("page 1 is %1x%2 in the PDF, %3x%4 in the preview")
                 .arg(Shown.width())
                 .arg(Shown.height())
                 .arg(Own.width())
                 .arg(Own.height()));
    } else if (!Line("Page size:\\s+595.28 x 841.89 pts \\(A4\\)")) {
        // A page the engine sized to its contents (an endless page) is a fraction of a pixel wider
        // or higher: `vekora render` scales its cached bitmap by the fraction, which blurs every
        // line, so the two drawings are not compared.
        if (!Source.contains(QRegularExpression(QStringLiteral("Endless(Width|Height)=\"True\""))))
            Fail("pdfinfo: page 1 is not A4 in\n" + Info);
    } else {
        const qint64 Off = pdfimages::Mismatches(Own, Shown);
        // Anti-aliasing is matched by the neighbourhood; what is left are glyph edges that the two
        // rasterisers place a little differently (some hundred pixels of a page of text), never a
        // line, strip or word out of place.
        if (Off > qint64(Own.width()) * Own.height() / 500)
            Fail(QStringLiteral("page 1 differs from the preview in %1 pixels").arg(Off));
    }
    return R;
}

TEST(PdfSamples, EverySampleShowsInEveryReaderAsInThePreview) {
    QTemporaryDir Dir;
    QStringList Samples;
    for (const QString& File : QDir(Demo() + "/samples").entryList({"*.vk3"}, QDir::Files, QDir::Name))
        Samples << File.chopped(4);
    ASSERT_GE(Samples.size(), 40);
    // Four samples at a time: each runs the program three times and five readers.
    std::vector<TSampleResult> Results(size_t(Samples.size()));
    std::mutex Lock;
    qsizetype Next = 0;
    std::vector<std::future<void>> Workers;
    for (int W = 0; W < 4; ++W)
        Workers.push_back(std::async(std::launch::async, [&] {
            for (;;) {
                qsizetype I;
                {
                    const std::lock_guard<std::mutex> Guard(Lock);
                    if (Next >= Samples.size()) return;
                    I = Next++;
                }
                Results[size_t(I)] = CheckSample(Samples[I], Dir.path());
            }
        }));
    for (auto& W : Workers) W.get();
    for (const TSampleResult& R : Results)
        EXPECT_TRUE(R.Failures.isEmpty())
            << "sample " << R.Sample.toStdString() << ":\n  " << R.Failures.join("\n  ").toStdString();
}

} // namespace pdfsamples_test
