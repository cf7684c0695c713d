// The font work of a PDF export of 1,000 pages of text: every line mapped to glyphs and widths, then the
// font packed to the glyphs in use.

#include "export/pdf/vekTrueTypeCollection.h"
#include "export/pdf/vekTrueTypeFont.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStringList>
#include <benchmark/benchmark.h>
#include <vector>

using namespace vekora;

namespace {

// Asks fontconfig's fc-match for the path of the font file and reads it whole. A file that cannot
// be opened gives an empty array, on which the benchmark skips itself.
QByteArray FontData() {
    QProcess p;
    p.start(QStringLiteral("fc-match"),
            {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("Liberation Sans")});
    p.waitForFinished();
    QFile f(QString::fromLocal8Bit(p.readAllStandardOutput()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// 1,000 pages of 60 lines of about 80 characters, Latin, Cyrillic and Greek.
QStringList Lines() {
    const QStringList words = {
        QStringLiteral("Report"),  QStringLiteral("total"),    QStringLiteral("1234.56"),
        QStringLiteral("Отчёт"),   QStringLiteral("итого"),    QStringLiteral("Σύνολο"),
        QStringLiteral("αναφορά"), QStringLiteral("customer"), QStringLiteral("№ 42")};
    QStringList lines;
    for (int i = 0; i < 1000 * 60; ++i) {
        QString line;
        for (int w = 0; line.size() < 80; ++w) line += words[(i * 7 + w * 3) % words.size()] + u' ';
        lines.append(line);
    }
    return lines;
}

void BM_SubsetThousandPages(benchmark::State& state) {
    const QByteArray data = FontData();
    if (data.isEmpty()) {
        state.SkipWithError("Liberation Sans is not installed");
        return;
    }
    const QStringList lines = Lines();
    for (auto _ : state) {
        // Declared before the collection, which is given a raw pointer into these bytes, so it is
        // destroyed after it.
        QByteArray image = data;
        TrueTypeCollection collection;
        collection.Initialize(reinterpret_cast<const uint8_t*>(image.constData()), size_t(image.size()));
        TFont font;
        font.Family = QStringLiteral("Liberation Sans");
        TrueTypeFont* ttf = collection.GetTrueTypeFont(font, true);
        std::vector<uint16_t> glyphs;
        std::vector<uint32_t> widths;
        QList<uint16_t> components, used;
        // One flag for each 16-bit glyph number, so the index is always in range and a glyph joins
        // the used list once.
        std::vector<bool> seen(65536, false);
        for (const QString& line : lines) {
            ttf->GetGlyphIndices(line, glyphs, widths, false, components);
            for (uint16_t g : glyphs)
                if (!seen[g]) seen[g] = true, used.append(g);
        }
        QByteArray subset;
        // The duplicate filter covers the used list alone; the components go in as GetGlyphIndices
        // left them.
        collection.PackFont(font, used + components, subset, nullptr);
        benchmark::DoNotOptimize(subset.data());
        state.counters["subset_bytes"] = double(subset.size());
    }
}
BENCHMARK(BM_SubsetThousandPages)->Unit(benchmark::kMillisecond);

} // namespace
