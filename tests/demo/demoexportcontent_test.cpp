// What the demo samples show reaches the exported documents, read back with tools of their own
// (pdftotext, unzip, xmllint, Python's csv module, LibreOffice): the cross-tab corner in every format,
// shapes, gradients and turned text, links and their targets, and the packages' version marks.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

const QString Demo = QStringLiteral(VEKORA_DEMO_DIR);

struct TContentToolRun {
    int Code = -1;
    QByteArray Out;
    QByteArray Err;
};

TContentToolRun Tool(const QString& Program, const QStringList& Args, int Seconds = 180) {
    QProcess P;
    P.setStandardInputFile(QProcess::nullDevice());
    P.start(Program, Args);
    TContentToolRun R;
    if (!P.waitForFinished(Seconds * 1000)) {
        P.kill();
        P.waitForFinished();
        ADD_FAILURE() << Program.toStdString() << " did not finish";
        return R;
    }
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = P.readAllStandardOutput();
    R.Err = P.readAllStandardError();
    return R;
}

QString Unzipped(const QString& Package, const QString& Part) {
    return QString::fromUtf8(Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), Package, Part}).Out);
}

QByteArray FileBytes(const QString& Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

// A sample built once into a prepared report in the fixture's folder. Outside the anonymous namespace:
// a test's class derives from it, and unity batches would warn of its internal linkage.
class DemoExportContent : public ::testing::Test {
protected:
    QString Prepared(const QString& Sample) {
        const QString Out = Dir.filePath(Sample + QStringLiteral(".vkp"));
        if (QFileInfo::exists(Out)) return Out;
        const vek_test::TVekoraRun R = vek_test::RunVekora(
            {"build", Demo + "/samples/" + Sample + ".vk3", "--data", Demo + "/Data", "-o", Out});
        EXPECT_EQ(R.Code, 0) << Sample.toStdString() << "\n" << R.Err.toStdString();
        return Out;
    }
    // The exported file (for picture formats its first page).
    QString Export(const QString& Sample, const QString& Format) {
        const QString Out = Dir.filePath(Sample + u'.' + Format);
        const vek_test::TVekoraRun R =
            vek_test::RunVekora({"export", Prepared(Sample), "--format", Format, "-o", Out});
        EXPECT_EQ(R.Code, 0) << Sample.toStdString() << " " << Format.toStdString() << "\n"
                             << R.Err.toStdString();
        // A picture format writes one file per page, named after the page.
        const QStringList Written = R.Out.split(u'\n', Qt::SkipEmptyParts);
        return QFileInfo::exists(Out) || Written.isEmpty() ? Out : Written.first().trimmed();
    }
    // LibreOffice's conversion of a file into Target ("pdf", "odt"), in a folder and profile of its own.
    QString Office(const QString& File, const QString& Target) {
        const QString Base = Dir.filePath(QStringLiteral("office-") + QFileInfo(File).fileName());
        const QString Profile = QUrl::fromLocalFile(Base + QStringLiteral("-profile")).toString();
        const TContentToolRun R =
            Tool(QStringLiteral("soffice"),
                 {QStringLiteral("-env:UserInstallation=") + Profile, QStringLiteral("--headless"),
                  QStringLiteral("--norestore"), QStringLiteral("--convert-to"), Target,
                  QStringLiteral("--outdir"), Base, File});
        const QString Out = QDir(Base).filePath(QFileInfo(File).completeBaseName() + u'.' + Target);
        EXPECT_TRUE(R.Code == 0 && QFileInfo::exists(Out)) << File.toStdString() << "\n"
                                                           << R.Out.toStdString();
        return Out;
    }
    QTemporaryDir Dir;
};

namespace {

// The pages `vekora render` draws of a prepared report, in page order.
QList<QImage> Rendered(const QString& Prepared, const QString& Folder) {
    QDir().mkpath(Folder);
    const vek_test::TVekoraRun R = vek_test::RunVekora({"render", Prepared, "-o", Folder + "/page.png"});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    QList<QImage> Pages;
    for (int N = 1; QFileInfo::exists(QStringLiteral("%1/page.%2.png").arg(Folder).arg(N)); ++N)
        Pages << QImage(QStringLiteral("%1/page.%2.png").arg(Folder).arg(N))
                     .convertToFormat(QImage::Format_RGB32);
    return Pages;
}

// Pixels whose channels differ by more than Tolerance; -1 for pictures of different sizes.
int DifferentPixels(const QImage& A, const QImage& B, int Tolerance) {
    if (A.size() != B.size()) return -1;
    const QImage X = A.convertToFormat(QImage::Format_RGB32), Y = B.convertToFormat(QImage::Format_RGB32);
    int Count = 0;
    for (int Row = 0; Row < X.height(); ++Row) {
        const auto* P = reinterpret_cast<const QRgb*>(X.constScanLine(Row));
        const auto* Q = reinterpret_cast<const QRgb*>(Y.constScanLine(Row));
        for (int Col = 0; Col < X.width(); ++Col)
            if (std::abs(qRed(P[Col]) - qRed(Q[Col])) > Tolerance ||
                std::abs(qGreen(P[Col]) - qGreen(Q[Col])) > Tolerance ||
                std::abs(qBlue(P[Col]) - qBlue(Q[Col])) > Tolerance)
                ++Count;
    }
    return Count;
}

// The words pdftotext finds, with their boxes.
struct TPdfWord {
    QString Text;
    double XMin, YMin, XMax, YMax;
    double Width() const { return XMax - XMin; }
    double Height() const { return YMax - YMin; }
};

QList<TPdfWord> PdfWords(const QString& Pdf) {
    const QString Html =
        QString::fromUtf8(Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Pdf, "-"}).Out);
    static const QRegularExpression Word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<TPdfWord> Words;
    for (const QRegularExpressionMatch& M : Word.globalMatch(Html))
        Words << TPdfWord{M.captured(5), M.captured(1).toDouble(), M.captured(2).toDouble(),
                          M.captured(3).toDouble(), M.captured(4).toDouble()};
    return Words;
}

const TPdfWord* Find(const QList<TPdfWord>& Words, const QString& Text) {
    for (const TPdfWord& W : Words)
        if (W.Text == Text) return &W;
    return nullptr;
}

} // namespace

// Sample 63 draws its corner ("Salesperson" under the row caption): every format holds it, text formats
// in their text, the picture formats as the page `vekora render` draws.
TEST_F(DemoExportContent, CrossTabCornerReachesEveryFormat) {
    const QString Vkp = Prepared(QStringLiteral("63"));
    const QString Corner = QStringLiteral("Salesperson");
    for (const char* Format : {"csv", "txt", "html", "xls", "rtf"}) {
        SCOPED_TRACE(Format);
        EXPECT_TRUE(QString::fromUtf8(FileBytes(Export(QStringLiteral("63"), QLatin1String(Format))))
                        .contains(Corner));
    }
    for (const char* Format : {"ods", "odt"}) {
        SCOPED_TRACE(Format);
        EXPECT_TRUE(
            Unzipped(Export(QStringLiteral("63"), QLatin1String(Format)), QStringLiteral("content.xml"))
                .contains(Corner));
    }
    const QString Pdf = Export(QStringLiteral("63"), QStringLiteral("pdf"));
    EXPECT_TRUE(QString::fromUtf8(Tool(QStringLiteral("pdftotext"), {Pdf, "-"}).Out).contains(Corner));

    // The header row of the CSV file, read by Python's csv module, starts with the corner and has as
    // many fields as the rows below it.
    const TContentToolRun Csv =
        Tool(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                             "encoding='utf-8')))))"),
              Dir.filePath(QStringLiteral("63.csv"))});
    ASSERT_EQ(Csv.Code, 0) << Csv.Err.toStdString();
    const QJsonArray Rows = QJsonDocument::fromJson(Csv.Out).array();
    int Header = -1;
    for (int I = 0; I < Rows.size(); ++I)
        if (Rows[I].toArray().first().toString() == Corner) Header = I;
    ASSERT_GE(Header, 0) << Csv.Out.toStdString();
    const QJsonArray Head = Rows[Header].toArray(), First = Rows[Header + 1].toArray();
    EXPECT_EQ(Head[1].toString(), u"East");
    EXPECT_EQ(First[0].toString(), u"Anna Berg");
    EXPECT_EQ(Head.size(), First.size());

    // Lossless pictures are the rendered page itself; JPEG and GIF differ only by their coding.
    const QList<QImage> Pages = Rendered(Vkp, Dir.filePath(QStringLiteral("render63")));
    ASSERT_FALSE(Pages.isEmpty());
    const struct {
        const char* Format;
        int Tolerance;
    } Pictures[] = {{"png", 0}, {"bmp", 0}, {"tif", 0}, {"gif", 40}, {"jpeg", 100}};
    for (const auto& P : Pictures) {
        SCOPED_TRACE(P.Format);
        const QImage Page(Export(QStringLiteral("63"), QLatin1String(P.Format)));
        ASSERT_FALSE(Page.isNull());
        EXPECT_EQ(DifferentPixels(Page, Pages.first(), P.Tolerance), 0);
    }
}

// Every cross-tab sample: each exported page (PNG) is the page the preview draws, corner included.
TEST_F(DemoExportContent, CrossTabSamplesExportWhatThePageShows) {
    for (const char* Sample :
         {"60", "61", "62", "63", "64", "65", "66", "67", "68", "69", "70", "71", "73", "101"}) {
        SCOPED_TRACE(Sample);
        const QString Name = QLatin1String(Sample);
        const QList<QImage> Pages = Rendered(Prepared(Name), Dir.filePath(QStringLiteral("render") + Name));
        ASSERT_FALSE(Pages.isEmpty());
        const QString First = Export(Name, QStringLiteral("png"));
        for (int N = 1; N <= Pages.size(); ++N) {
            const QString File =
                QString(First).replace(QStringLiteral(".1.png"), QStringLiteral(".%1.png").arg(N));
            EXPECT_EQ(DifferentPixels(QImage(File), Pages[N - 1], 0), 0) << File.toStdString();
        }
    }
}

// Sample 31 in HTML: shapes and gradients are pictures on clear cells (no strip of fill colour beside
// them), the gradients keep their colours, and every CSS length carries its unit.
TEST_F(DemoExportContent, HtmlShapesAndGradientsOfSample31) {
    const QString Html = QString::fromUtf8(FileBytes(Export(QStringLiteral("31"), QStringLiteral("html"))));
    // The page's own style sheet, not the print one before it.
    const qsizetype From = Html.indexOf(u"<style type=\"text/css\"><!--"),
                    To = Html.indexOf(u"</style>", From);
    ASSERT_TRUE(From >= 0 && To > From);
    const QString Css = Html.mid(From, To - From);
    QHash<QString, QString> Rules;
    static const QRegularExpression Rule(QStringLiteral("\\.(s\\d+) \\{([^}]*)\\}"));
    for (const QRegularExpressionMatch& M : Rule.globalMatch(Css)) Rules.insert(M.captured(1), M.captured(2));
    // A length: a number with a unit; a bare number other than 0 is no CSS length.
    static const QRegularExpression Bare(QStringLiteral(
        "(width|height|size|indent|spacing|margin|padding)[a-z-]*:\\s*[0-9.]*[1-9][0-9.]*\\s*;"));
    EXPECT_FALSE(Bare.match(Css).hasMatch()) << Bare.match(Css).captured(0).toStdString();

    static const QRegularExpression Picture(
        QStringLiteral("<td[^>]* class=\"(s\\d+)\"[^>]*><div[^>]*><img src=\"([^\"]+)\""));
    int Pictures = 0, Gradients = 0;
    for (const QRegularExpressionMatch& M : Picture.globalMatch(Html)) {
        ++Pictures;
        EXPECT_TRUE(Rules.value(M.captured(1)).contains(u"background-color: transparent;"))
            << M.captured(0).toStdString() << Rules.value(M.captured(1)).toStdString();
        const QImage Image(Dir.filePath(QUrl::fromPercentEncoding(M.captured(2).toUtf8())));
        ASSERT_FALSE(Image.isNull()) << M.captured(2).toStdString();
        // The gradients are the pictures of 105 x 80 pixels, as large as their objects: each runs
        // through many colours, one colour would be a flat fill.
        if (Image.width() != 105 || Image.height() != 80) continue;
        ++Gradients;
        QSet<QRgb> Colours;
        for (int Y = 0; Y < Image.height(); Y += 2)
            for (int X = 0; X < Image.width(); X += 2) Colours.insert(Image.pixel(X, Y));
        EXPECT_GT(Colours.size(), 10) << M.captured(2).toStdString();
    }
    // Six gradients, six shapes, three lines, four turned texts and eight check boxes.
    EXPECT_GE(Pictures, 20);
    EXPECT_EQ(Gradients, 6);
}

// Turned text, as LibreOffice lays it out: in the ODT text turned by 90 and 270 degrees runs upward and
// downward; in the ODS text turned by 180 degrees is a picture (a turned cell would put it on one line),
// while text turned by 90 degrees stays a cell's text.
TEST_F(DemoExportContent, TurnedTextOfSample31InOpenDocument) {
    const QList<TPdfWord> Text =
        PdfWords(Office(Export(QStringLiteral("31"), QStringLiteral("odt")), QStringLiteral("pdf")));
    // The word "Rotated" beside each angle: the two share a column, and the angle comes after it,
    // above it for upward text and below it for downward text.
    const auto Rotated = [&](const TPdfWord* Near) {
        for (const TPdfWord& W : Text)
            if (W.Text == u"Rotated" && std::abs(W.XMin - Near->XMin) < 2) return &W;
        return static_cast<const TPdfWord*>(nullptr);
    };
    const TPdfWord *Up = Find(Text, QStringLiteral("90°")), *Down = Find(Text, QStringLiteral("270°"));
    ASSERT_TRUE(Up != nullptr && Down != nullptr);
    for (const TPdfWord* W : {Up, Down}) {
        SCOPED_TRACE(W->Text.toStdString());
        ASSERT_NE(Rotated(W), nullptr);
        EXPECT_GT(W->Height(), W->Width());
        EXPECT_GT(Rotated(W)->Height(), Rotated(W)->Width() * 2);
    }
    EXPECT_LT(Up->YMax, Rotated(Up)->YMin);
    EXPECT_GT(Down->YMin, Rotated(Down)->YMax);

    const QList<TPdfWord> Sheet =
        PdfWords(Office(Export(QStringLiteral("31"), QStringLiteral("ods")), QStringLiteral("pdf")));
    EXPECT_EQ(Find(Sheet, QStringLiteral("180°")), nullptr);
    EXPECT_NE(Find(Sheet, QStringLiteral("90°")), nullptr);
}

// Sample 35 links to a web page, to page 2 and to the anchor "Lace Moray". HTML jumps to the row of the
// anchor; RTF (read by LibreOffice) and ODT carry the web link, the anchor link and its bookmark, and
// LibreOffice's PDF of the ODT has the web link and the two links inside the document.
TEST_F(DemoExportContent, LinksOfSample35) {
    const QString Html = QString::fromUtf8(FileBytes(Export(QStringLiteral("35"), QStringLiteral("html"))));
    static const QRegularExpression Jump(QStringLiteral("<a href=\"#([^\"]+)\">Go to the Lace Moray</a>"));
    const QRegularExpressionMatch Link = Jump.match(Html);
    ASSERT_TRUE(Link.hasMatch()) << Html.toStdString();
    EXPECT_TRUE(Html.contains(QStringLiteral("<a name=\"%1\"></a>Lace Moray</td>").arg(Link.captured(1))));
    EXPECT_TRUE(Html.contains(u"<a href=\"https://example.org/vekora\">"));

    const QString Odt = Export(QStringLiteral("35"), QStringLiteral("odt"));
    const QString FromRtf =
        Office(Export(QStringLiteral("35"), QStringLiteral("rtf")), QStringLiteral("odt"));
    for (const QString& Package : {Odt, FromRtf}) {
        SCOPED_TRACE(Package.toStdString());
        const QString Content = Unzipped(Package, QStringLiteral("content.xml"));
        EXPECT_TRUE(Content.contains(u"xlink:href=\"https://example.org/vekora\""));
        // LibreOffice writes the link's text in a span of its own.
        static const QRegularExpression Anchor(
            QStringLiteral("xlink:href=\"#([^\"]+)\"[^>]*>(<text:span[^>]*>)?Go to the Lace Moray"));
        const QRegularExpressionMatch M = Anchor.match(Content);
        ASSERT_TRUE(M.hasMatch()) << Content.toStdString();
        const QRegularExpression Target(
            QStringLiteral("<text:bookmark text:name=\"%1\"/>(<text:span[^>]*>)?Lace Moray<")
                .arg(M.captured(1)));
        EXPECT_TRUE(Target.match(Content).hasMatch());
    }
    const QString Pdf = Office(Odt, QStringLiteral("pdf"));
    const QString Flat = Dir.filePath(QStringLiteral("35-flat.pdf"));
    ASSERT_EQ(Tool(QStringLiteral("qpdf"),
                   {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), Pdf, Flat})
                  .Code,
              0);
    const QByteArray Objects = FileBytes(Flat);
    EXPECT_TRUE(Objects.contains("/URI (https://example.org/vekora)"));
    EXPECT_EQ(Objects.count("/Dest ["), 2);
}

// The packages name their format's version and carry a PNG thumbnail their manifest lists; every
// generator mark shows the version `vekora --version` prints; the Excel XML is well-formed and
// states the report's version.
TEST_F(DemoExportContent, VersionsAndPackages) {
    const vek_test::TVekoraRun Version = vek_test::RunVekora({"--version"});
    ASSERT_EQ(Version.Code, 0);
    const QString Number = Version.Out.trimmed().section(u' ', 1);
    ASSERT_FALSE(Number.isEmpty());
    for (const char* Format : {"ods", "odt"}) {
        SCOPED_TRACE(Format);
        const QString Package = Export(QStringLiteral("63"), QLatin1String(Format));
        for (const char* Part : {"content.xml", "styles.xml", "meta.xml"}) {
            const QString Xml = Unzipped(Package, QLatin1String(Part));
            static const QRegularExpression Root(
                QStringLiteral("<office:document-[a-z]+ [^>]*office:version=\"1\\.2\""));
            EXPECT_TRUE(Root.match(Xml).hasMatch()) << Part;
        }
        const QString Manifest = Unzipped(Package, QStringLiteral("META-INF/manifest.xml"));
        EXPECT_TRUE(Manifest.contains(u"manifest:version=\"1.2\""));
        EXPECT_TRUE(Manifest.contains(u"manifest:full-path=\"Thumbnails/thumbnail.png\""));
        const QByteArray Thumb = Tool(QStringLiteral("unzip"), {QStringLiteral("-p"), Package,
                                                                QStringLiteral("Thumbnails/thumbnail.png")})
                                     .Out;
        EXPECT_TRUE(Thumb.startsWith("\x89PNG\r\n\x1a\n"));
        EXPECT_FALSE(
            Tool(QStringLiteral("unzip"), {QStringLiteral("-l"), Package}).Out.contains("thumbnail.bmp"));
        EXPECT_TRUE(Unzipped(Package, QStringLiteral("meta.xml"))
                        .contains(QStringLiteral("/Vekora/build:%1</meta:generator>").arg(Number)));
    }
    const QString Html = QString::fromUtf8(FileBytes(Export(QStringLiteral("63"), QStringLiteral("html"))));
    EXPECT_TRUE(Html.contains(QStringLiteral("<meta name=Generator content=\"Vekora %1 ").arg(Number)));
    const QString Xls = Export(QStringLiteral("63"), QStringLiteral("xls"));
    EXPECT_EQ(Tool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), Xls}).Code, 0);
    // The sample states no version of its own: the workbook joins its four empty parts.
    EXPECT_TRUE(FileBytes(Xls).contains("<Version>...</Version>"));
}
