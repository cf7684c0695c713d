// Demo samples exported to HTML, OpenDocument text and spreadsheet and GIF, drawn by the readers people
// use (headless Chromium, LibreOffice, Gnumeric) and compared with `vekora render` of the same page:
// every text line, shape and frame of the page is there, at its place within a few pixels, wrapped as
// the page wraps it.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace exportreaders_test {

const QString& Demo() {
    static const QString Path = QDir::cleanPath(QStringLiteral(VEKORA_TEST_DATA "/../../demo"));
    return Path;
}

QString Sample(const QString& N) {
    return Demo() + QStringLiteral("/samples/") + N + QStringLiteral(".vk3");
}

struct TRun {
    int Code = -1;
    QString Out;
};

TRun RunTool(const QString& Program, const QStringList& Args, int Seconds = 180,
             const QProcessEnvironment& Env = QProcessEnvironment()) {
    QProcess P;
    P.setProcessChannelMode(QProcess::MergedChannels);
    if (!Env.isEmpty()) P.setProcessEnvironment(Env);
    P.start(Program, Args);
    TRun R;
    if (!P.waitForStarted(30000)) return R;
    if (!P.waitForFinished(Seconds * 1000)) {
        P.kill();
        P.waitForFinished();
        return R;
    }
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = QString::fromUtf8(P.readAll());
    return R;
}

// One LibreOffice run converts all Files to PDF, into the folder Out of Dir.
void ConvertToPdf(const QTemporaryDir& Dir, const QStringList& Files, const QString& Out) {
    const QString Profile = QUrl::fromLocalFile(Dir.filePath(QStringLiteral("profile"))).toString();
    RunTool(QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=") + Profile, QStringLiteral("--headless"),
                        QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                        QStringLiteral("--outdir"), Dir.filePath(Out)} +
                Files,
            600);
}

void Export(const QString& N, const QString& Format, const QString& Out) {
    const vek_test::TVekoraRun R =
        vek_test::RunVekora({QStringLiteral("export"), Sample(N), QStringLiteral("--data"), Demo() + "/Data",
                             QStringLiteral("--format"), Format, QStringLiteral("--pages"),
                             QStringLiteral("1"), QStringLiteral("-o"), Out});
    ASSERT_EQ(R.Code, 0) << N.toStdString() << " " << Format.toStdString() << ": " << R.Err.toStdString();
}

QImage Render(const QString& N, const QString& Dir, int Zoom = 1) {
    const QString Base = Dir + QStringLiteral("/render%1x%2").arg(N).arg(Zoom);
    vek_test::RunVekora({QStringLiteral("render"), Sample(N), QStringLiteral("--data"), Demo() + "/Data",
                         QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--zoom"),
                         QString::number(Zoom), QStringLiteral("-o"), Base + QStringLiteral(".png")});
    return QImage(Base + QStringLiteral(".1.png")).convertToFormat(QImage::Format_RGB32);
}

// --- what a page shows: its ink, and the ink of one drawing that the other lacks ---------------------

struct TInk {
    int W = 0, H = 0;
    std::vector<uchar> Px;
    bool At(int X, int Y) const { return X >= 0 && Y >= 0 && X < W && Y < H && Px[size_t(Y) * W + X]; }
};

// Pixels clearly darker or more colourful than the white page.
TInk Ink(const QImage& Page) {
    TInk R{Page.width(), Page.height(), std::vector<uchar>(size_t(Page.width()) * Page.height(), 0)};
    for (int Y = 0; Y < R.H; ++Y) {
        const QRgb* Line = reinterpret_cast<const QRgb*>(Page.constScanLine(Y));
        for (int X = 0; X < R.W; ++X)
            R.Px[size_t(Y) * R.W + X] = std::min({qRed(Line[X]), qGreen(Line[X]), qBlue(Line[X])}) < 170;
    }
    return R;
}

// The ink grown by Radius pixels each way.
TInk Grown(const TInk& In, int Radius) {
    TInk Rows = In, Out = In;
    for (int Y = 0; Y < In.H; ++Y)
        for (int X = 0; X < In.W; ++X) {
            bool Any = false;
            for (int D = -Radius; D <= Radius && !Any; ++D) Any = In.At(X + D, Y);
            Rows.Px[size_t(Y) * In.W + X] = Any;
        }
    for (int Y = 0; Y < In.H; ++Y)
        for (int X = 0; X < In.W; ++X) {
            bool Any = false;
            for (int D = -Radius; D <= Radius && !Any; ++D) Any = Rows.At(X, Y + D);
            Out.Px[size_t(Y) * In.W + X] = Any;
        }
    return Out;
}

// The places where one drawing has ink that the other has nowhere within 3 pixels (Scale being the
// export's vertical scale), both ways, each a patch of at least 30 such pixels: a text line, shape or
// frame line missing, moved or wrapped otherwise. The drawings are first laid over each other at the
// offset where their ink agrees most.
// With Overlay named, the drawings laid over each other are saved there: ink of both black, the page's
// alone red, the reader's alone blue.
QStringList Differences(const QImage& Page, const QImage& Shown, double Scale,
                        const QString& Overlay = QString()) {
    const TInk A = Ink(Page), B = Ink(Shown);
    auto Corner = [](const TInk& I) {
        QPoint C(I.W, I.H);
        for (int Y = 0; Y < I.H; ++Y)
            for (int X = 0; X < I.W; ++X)
                if (I.At(X, Y)) C = QPoint(std::min(C.x(), X), std::min(C.y(), Y));
        return C;
    };
    const QPoint CA = Corner(A), CB = Corner(B);
    const TInk NearB = Grown(B, 1);
    int BestX = 0, BestY = 0;
    qint64 Best = -1;
    for (int DY = -8; DY <= 8; ++DY)
        for (int DX = -8; DX <= 8; ++DX) {
            const int OX = CB.x() - CA.x() + DX, OY = int(std::lround(CB.y() - CA.y() * Scale)) + DY;
            qint64 Hits = 0;
            for (int Y = 0; Y < A.H; Y += 2)
                for (int X = 0; X < A.W; X += 2)
                    if (A.At(X, Y) && NearB.At(X + OX, int(std::lround(Y * Scale)) + OY)) ++Hits;
            if (Hits > Best) Best = Hits, BestX = OX, BestY = OY;
        }
    if (!Overlay.isEmpty()) {
        QImage Both(A.W, A.H, QImage::Format_RGB32);
        for (int Y = 0; Y < A.H; ++Y)
            for (int X = 0; X < A.W; ++X) {
                const bool InA = A.At(X, Y), InB = B.At(X + BestX, int(std::lround(Y * Scale)) + BestY);
                Both.setPixel(X, Y,
                              InA && InB ? qRgb(0, 0, 0)
                              : InA      ? qRgb(230, 0, 0)
                              : InB      ? qRgb(0, 110, 255)
                                         : qRgb(255, 255, 255));
            }
        Both.save(Overlay);
    }
    QStringList Result;
    // Off(X, Y): ink of From at (X, Y) with no ink of To within reach at the mapped place.
    auto Patches = [&Result](const TInk& From, const TInk& ToNear, auto Map, const QString& What) {
        TInk Off{From.W, From.H, std::vector<uchar>(From.Px.size(), 0)};
        for (int Y = 0; Y < From.H; ++Y)
            for (int X = 0; X < From.W; ++X) {
                if (!From.At(X, Y)) continue;
                const QPoint P = Map(X, Y);
                Off.Px[size_t(Y) * From.W + X] = !ToNear.At(P.x(), P.y());
            }
        std::vector<uchar> Seen(Off.Px.size(), 0);
        std::vector<QPoint> Stack;
        for (int Y = 0; Y < Off.H; ++Y)
            for (int X = 0; X < Off.W; ++X) {
                if (!Off.At(X, Y) || Seen[size_t(Y) * Off.W + X]) continue;
                QRect Box(X, Y, 1, 1);
                int Count = 0;
                Stack.assign(1, QPoint(X, Y));
                Seen[size_t(Y) * Off.W + X] = 1;
                while (!Stack.empty()) {
                    const QPoint P = Stack.back();
                    Stack.pop_back();
                    ++Count;
                    Box = Box.united(QRect(P, QSize(1, 1)));
                    for (int DY = -2; DY <= 2; ++DY)
                        for (int DX = -2; DX <= 2; ++DX) {
                            const int NX = P.x() + DX, NY = P.y() + DY;
                            if (!Off.At(NX, NY) || Seen[size_t(NY) * Off.W + NX]) continue;
                            Seen[size_t(NY) * Off.W + NX] = 1;
                            Stack.emplace_back(NX, NY);
                        }
                }
                if (Count >= 30)
                    Result << QStringLiteral("%1 %2 pixels in %3x%4 at %5,%6")
                                  .arg(What)
                                  .arg(Count)
                                  .arg(Box.width())
                                  .arg(Box.height())
                                  .arg(Box.x())
                                  .arg(Box.y());
            }
    };
    Patches(
        A, Grown(B, 3), [&](int X, int Y) { return QPoint(X + BestX, int(std::lround(Y * Scale)) + BestY); },
        QStringLiteral("page's ink not shown:"));
    Patches(
        B, Grown(A, 3),
        [&](int X, int Y) { return QPoint(X - BestX, int(std::lround((Y - BestY) / Scale))); },
        QStringLiteral("shown ink not on the page:"));
    return Result;
}

QString Browser() {
    for (const char* Name : {"chromium", "chromium-browser"}) {
        const QString Path = QStandardPaths::findExecutable(QLatin1String(Name));
        if (!Path.isEmpty()) return Path;
    }
    return QString();
}

// Headless Chromium on Html with the browser's own settings and the arguments that set what it makes.
void RunBrowser(const QString& Html, const QString& Dir, const QStringList& Make) {
    QStringList Args{QStringLiteral("--headless"),
                     QStringLiteral("--disable-gpu"),
                     QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"),
                     QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"),
                     QStringLiteral("--user-data-dir=") + Dir + QStringLiteral("/chromium")};
    Args << Make;
    if (geteuid() == 0) Args << QStringLiteral("--no-sandbox");
    Args << QUrl::fromLocalFile(Html).toString();
    RunTool(Browser(), Args);
}

QImage Screenshot(const QString& Html, const QString& Dir, QSize Window) {
    const QString Shot = Html + QStringLiteral(".png");
    RunBrowser(Html, Dir,
               {QStringLiteral("--hide-scrollbars"),
                QStringLiteral("--window-size=%1,%2").arg(Window.width()).arg(Window.height()),
                QStringLiteral("--screenshot=") + Shot});
    return QImage(Shot).convertToFormat(QImage::Format_RGB32);
}

// The document's pictures keep their own heights in rows 3 % lower than the page's; for a comparison of
// the layout at the rows' scale they are shown as low as their rows (their own sizes are checked where
// the export is tested).
void ShrinkPicturesToTheRows(const QString& Html) {
    QFile F(Html);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    QString Text = QString::fromUtf8(F.readAll());
    F.close();
    static const QRegularExpression Img(QStringLiteral("(<img [^>]* height=\")([0-9]+)\""));
    QString Result;
    qsizetype Done = 0;
    for (auto It = Img.globalMatch(Text); It.hasNext();) {
        const QRegularExpressionMatch M = It.next();
        Result += Text.mid(Done, M.capturedStart() - Done) + M.captured(1) +
                  QString::number(std::lround(M.captured(2).toDouble() / 1.03)) + u'"';
        Done = M.capturedEnd();
    }
    Result += Text.mid(Done);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Result.toUtf8());
}

// Samples with shapes under texts (rounded boxes), texts of several lines, turned texts, shapes, arrows,
// gradients and check boxes; for HTML also memos that wrap beside pictures (8), in a large font (9),
// HTML tags with sub- and superscripts (32), markers drawn over a cross-tab's numbers (64) and boxes in
// columns (94); for the office documents a page of charts and a cross-tab of numbers with thousands
// separators.
const char* const kHtmlSamples[] = {"7", "8", "9", "31", "32", "43", "64", "94"};
const char* const kOfficeSamples[] = {"7", "24", "31", "65"};

TEST(ExportReaders, ChromiumShowsTheHtmlAsThePage) {
    ASSERT_FALSE(Browser().isEmpty()) << "scripts/deps.sh installs chromium";
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    for (const char* N : kHtmlSamples) {
        const QString Html = Dir.filePath(QStringLiteral("s%1.html").arg(QLatin1String(N)));
        Export(QLatin1String(N), QStringLiteral("html"), Html);
        ShrinkPicturesToTheRows(Html);
        const QImage Page = Render(QLatin1String(N), Dir.path());
        const QImage Shown = Screenshot(
            Html, Dir.path(), QSize(std::max(900, Page.width() + 100), std::max(1400, Page.height() + 300)));
        ASSERT_FALSE(Page.isNull() || Shown.isNull()) << N;
        // The HTML table's rows are 3 % lower than the page's.
        const QStringList Off = Differences(
            Page, Shown, 1 / 1.03, Dir.autoRemove() ? QString() : Html + QStringLiteral(".diff.png"));
        EXPECT_TRUE(Off.isEmpty()) << Html.toStdString() << ":\n  "
                                   << Off.mid(0, 12).join("\n  ").toStdString();
    }
}

TEST(ExportReaders, LibreOfficeShowsTheOpenDocumentsAsThePage) {
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    QStringList Files;
    for (const char* N : kOfficeSamples)
        for (const char* Kind : {"odt", "ods"}) {
            Files << Dir.filePath(QStringLiteral("%1%2.%1").arg(QLatin1String(Kind), QLatin1String(N)));
            Export(QLatin1String(N), QLatin1String(Kind), Files.last());
        }
    ConvertToPdf(Dir, Files, QStringLiteral("pdf"));
    for (const char* N : kOfficeSamples) {
        const QImage Page = Render(QLatin1String(N), Dir.path());
        for (const char* Kind : {"odt", "ods"}) {
            const QString Pdf =
                Dir.filePath(QStringLiteral("pdf/%1%2.pdf").arg(QLatin1String(Kind), QLatin1String(N)));
            ASSERT_TRUE(QFile::exists(Pdf)) << "LibreOffice wrote no " << Pdf.toStdString();
            RunTool(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"), QStringLiteral("1"),
                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                     QStringLiteral("-singlefile"), Pdf, Pdf});
            // As many pages as the report's (a sample's first page, exported alone, is one page).
            const QString Info = RunTool(QStringLiteral("pdfinfo"), {Pdf}).Out;
            EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))))
                << Kind << " of sample " << N << ":\n"
                << Info.toStdString();
            const QImage Shown = QImage(Pdf + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(Page.isNull() || Shown.isNull()) << N;
            const QStringList Off = Differences(Page, Shown, 1);
            EXPECT_TRUE(Off.isEmpty())
                << Kind << " of sample " << N << ":\n  " << Off.mid(0, 12).join("\n  ").toStdString();
        }
    }
}

// A sheet as wide as the printable area: LibreOffice, rounding each column to its own units, moved the
// last column onto a sheet of its own (a blank sheet or one column alone).
TEST(ExportReaders, LibreOfficePrintsASpreadsheetPageOnOneSheet) {
    QTemporaryDir Dir;
    const char* const Samples[] = {"11", "66", "69", "101"};
    QStringList Files;
    for (const char* N : Samples) {
        Files << Dir.filePath(QStringLiteral("s%1.ods").arg(QLatin1String(N)));
        Export(QLatin1String(N), QStringLiteral("ods"), Files.last());
    }
    ConvertToPdf(Dir, Files, QStringLiteral("pdf"));
    for (const char* N : Samples) {
        const QString Pdf = Dir.filePath(QStringLiteral("pdf/s%1.pdf").arg(QLatin1String(N)));
        ASSERT_TRUE(QFile::exists(Pdf)) << "LibreOffice wrote no " << Pdf.toStdString();
        const QString Info = RunTool(QStringLiteral("pdfinfo"), {Pdf}).Out;
        EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\n"))))
            << "sample " << N << ":\n"
            << Info.toStdString();
    }
}

// Printed from a browser with its own settings, each page of the report takes one sheet of the report's
// paper: the browser's Letter sheets and margins split every page block in two.
TEST(ExportReaders, ChromiumPrintsEachHtmlPageOnOneSheet) {
    ASSERT_FALSE(Browser().isEmpty()) << "scripts/deps.sh installs chromium";
    QTemporaryDir Dir;
    const QString Html = Dir.filePath(QStringLiteral("s5.html")),
                  Pdf = Dir.filePath(QStringLiteral("s5.pdf"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {QStringLiteral("export"), Sample(QStringLiteral("5")), QStringLiteral("--data"), Demo() + "/Data",
         QStringLiteral("--format"), QStringLiteral("html"), QStringLiteral("-o"), Html});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    RunBrowser(Html, Dir.path(), {QStringLiteral("--print-to-pdf=") + Pdf});
    const QString Info = RunTool(QStringLiteral("pdfinfo"), {Pdf}).Out;
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+8\n")))) << Info.toStdString();
    // A4, to a point.
    const QRegularExpressionMatch Size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(Info);
    ASSERT_TRUE(Size.hasMatch()) << Info.toStdString();
    EXPECT_NEAR(Size.captured(1).toDouble(), 595.3, 1);
    EXPECT_NEAR(Size.captured(2).toDouble(), 841.9, 1);
}

TEST(ExportReaders, GnumericReadsTheSpreadsheetsWithoutAWarning) {
    QTemporaryDir Dir;
    const struct {
        const char* Sample;
        const char* Cell; // a cell as Gnumeric prints it, with its number format
    } Cases[] = {{"24", "Egypt,Cairo"}, {"31", "Rotated 0°"}, {"65", "\"1,086.69\""}, {"65", "249.00"}};
    for (const auto& C : Cases) {
        const QString Ods = Dir.filePath(QStringLiteral("s%1.ods").arg(QLatin1String(C.Sample)));
        if (!QFile::exists(Ods)) Export(QLatin1String(C.Sample), QStringLiteral("ods"), Ods);
        const QString Csv = Ods + QStringLiteral(".txt");
        const TRun R = RunTool(QStringLiteral("ssconvert"),
                               {QStringLiteral("-O"), QStringLiteral("format=preserve"), Ods, Csv});
        ASSERT_EQ(R.Code, 0) << "scripts/deps.sh installs gnumeric: " << R.Out.toStdString();
        // Gnumeric says nothing of a document it reads as it stands.
        EXPECT_TRUE(R.Out.trimmed().isEmpty()) << C.Sample << ": " << R.Out.toStdString();
        QFile F(Csv);
        ASSERT_TRUE(F.open(QIODevice::ReadOnly)) << C.Sample;
        EXPECT_TRUE(QString::fromUtf8(F.readAll()).contains(QString::fromUtf8(C.Cell)))
            << C.Sample << " " << C.Cell;
    }
}

namespace {

// The amounts ("1,870.53") a PDF's text holds, sorted; glued ones ("11,870.5314,992.21") are taken apart
// the way a reader sees them, so a cut or glued amount differs from the report's.
QStringList Amounts(const QString& Pdf) {
    const QString Text = RunTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}).Out;
    static const QRegularExpression Amount(QStringLiteral("\\d[\\d,]*\\.\\d\\d"));
    QStringList Found;
    for (auto M = Amount.globalMatch(Text); M.hasNext();) Found << M.next().captured();
    Found.sort();
    return Found;
}

} // namespace

// Amounts of the Excel XML workbook show whole in LibreOffice and Gnumeric, as the report's own PDF
// shows them: columns narrower than the page made them ### or ran them into their neighbours.
TEST(ExportReaders, SpreadsheetProgramsShowTheExcelXmlAmountsWhole) {
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    const QStringList Samples{QStringLiteral("65"), QStringLiteral("66")};
    QStringList Files;
    for (const QString& N : Samples) {
        Files << Dir.filePath(QStringLiteral("s%1.xls").arg(N));
        Export(N, QStringLiteral("xls"), Files.last());
        Export(N, QStringLiteral("pdf"), Dir.filePath(QStringLiteral("s%1.pdf").arg(N)));
    }
    ConvertToPdf(Dir, Files, QStringLiteral("office"));
    for (const QString& N : Samples) {
        const QStringList Report = Amounts(Dir.filePath(QStringLiteral("s%1.pdf").arg(N)));
        ASSERT_GT(Report.size(), 10) << N.toStdString();
        const QString Office = Dir.filePath(QStringLiteral("office/s%1.pdf").arg(N));
        const QString Gnumeric = Dir.filePath(QStringLiteral("gnumeric%1.pdf").arg(N));
        const TRun R =
            RunTool(QStringLiteral("ssconvert"), {Dir.filePath(QStringLiteral("s%1.xls").arg(N)), Gnumeric});
        ASSERT_EQ(R.Code, 0) << R.Out.toStdString();
        for (const QString& Pdf : {Office, Gnumeric}) {
            ASSERT_TRUE(QFile::exists(Pdf)) << Pdf.toStdString();
            const QString Text = RunTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}).Out;
            EXPECT_FALSE(Text.contains(QStringLiteral("###"))) << Pdf.toStdString();
            EXPECT_EQ(Amounts(Pdf), Report) << Pdf.toStdString();
        }
    }
}

namespace {

// The first box pdftotext gives each of Words in a PDF, as xMin, yMin, xMax, yMax.
QHash<QString, QRectF> WordBoxes(const QString& Pdf, const QStringList& Words) {
    const QString Boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Pdf, QStringLiteral("-")}).Out;
    static const QRegularExpression Word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QHash<QString, QRectF> Found;
    for (auto M = Word.globalMatch(Boxes); M.hasNext();) {
        const QRegularExpressionMatch W = M.next();
        if (Words.contains(W.captured(5)) && !Found.contains(W.captured(5)))
            Found.insert(W.captured(5), QRectF(QPointF(W.captured(1).toDouble(), W.captured(2).toDouble()),
                                               QPointF(W.captured(3).toDouble(), W.captured(4).toDouble())));
    }
    return Found;
}

} // namespace

namespace {

struct TWord {
    QString Text;
    QRectF Box;
};

// Every word pdftotext finds on the first page of a PDF, with its box in points.
std::vector<TWord> PageWords(const QString& Pdf) {
    const QString Boxes =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-l"),
                                              QStringLiteral("1"), Pdf, QStringLiteral("-")})
            .Out;
    static const QRegularExpression Word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<TWord> Found;
    for (auto M = Word.globalMatch(Boxes); M.hasNext();) {
        const QRegularExpressionMatch W = M.next();
        Found.push_back({W.captured(5), QRectF(QPointF(W.captured(1).toDouble(), W.captured(2).toDouble()),
                                               QPointF(W.captured(3).toDouble(), W.captured(4).toDouble()))});
    }
    return Found;
}

// The first page of a PDF at 72 dpi, a pixel a point.
QImage FirstPage(const QString& Pdf) {
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), Pdf, Pdf});
    return QImage(Pdf + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Markers drawn over a cross-tab's amounts (sample 64) cut the amounts' cells. Each amount goes with the
// piece of its cell that shows it, not with the strip above the marker, where LibreOffice clipped it to
// a sliver (text document), moved it onto a row of its own (spreadsheet) or hid it in a row too low
// (RTF): every amount shows whole, on the line of its salesperson.
TEST(ExportReaders, LibreOfficeShowsTheAmountsBesideMarkersWhole) {
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    const QString Report = Dir.filePath(QStringLiteral("s64.pdf"));
    Export(QStringLiteral("64"), QStringLiteral("pdf"), Report);
    QStringList Files;
    for (const char* Kind : {"odt", "ods", "rtf"}) {
        Files << Dir.filePath(QStringLiteral("%1.%1").arg(QLatin1String(Kind)));
        Export(QStringLiteral("64"), QLatin1String(Kind), Files.last());
    }
    ConvertToPdf(Dir, Files, QStringLiteral("office"));
    static const QRegularExpression Amount(QStringLiteral("^\\d[\\d,]*\\.\\d\\d$"));
    const QStringList Names{QStringLiteral("Anna"), QStringLiteral("Carlos"), QStringLiteral("Mei"),
                            QStringLiteral("Olga"), QStringLiteral("Tom")};
    // Each amount with the salesperson on whose line it stands (none for the totals' line).
    auto Lines = [&](const std::vector<TWord>& Words) {
        QStringList Found;
        for (const TWord& W : Words) {
            if (!Amount.match(W.Text).hasMatch()) continue;
            QString On;
            for (const TWord& N : Words)
                if (Names.contains(N.Text) &&
                    std::fabs(N.Box.center().y() - W.Box.center().y()) < N.Box.height() / 2)
                    On = N.Text;
            Found << On + u' ' + W.Text;
        }
        Found.sort();
        return Found;
    };
    const QStringList Page = Lines(PageWords(Report));
    ASSERT_EQ(Page.size(), 30);
    for (const char* Kind : {"odt", "ods", "rtf"}) {
        SCOPED_TRACE(Kind);
        const QString Pdf = Dir.filePath(QStringLiteral("office/%1.pdf").arg(QLatin1String(Kind)));
        ASSERT_TRUE(QFile::exists(Pdf)) << "LibreOffice wrote no " << Pdf.toStdString();
        const std::vector<TWord> Words = PageWords(Pdf);
        EXPECT_EQ(Lines(Words).join(QStringLiteral(", ")).toStdString(),
                  Page.join(QStringLiteral(", ")).toStdString());
        // pdftotext reads a clipped text too: the lower half of each amount must have ink.
        const QImage Shown = FirstPage(Pdf);
        ASSERT_FALSE(Shown.isNull());
        for (const TWord& W : Words) {
            if (!Amount.match(W.Text).hasMatch()) continue;
            int Ink = 0;
            for (int Y = int(W.Box.center().y()); Y < int(W.Box.bottom()); ++Y)
                for (int X = int(W.Box.left()); X < int(W.Box.right()); ++X)
                    Ink += Shown.valid(X, Y) && qGray(Shown.pixel(X, Y)) < 160;
            EXPECT_GE(Ink, W.Text.size()) << W.Text.toStdString() << " shows its top only";
        }
    }
}

// Rounded boxes drawn under texts (sample 7): as a picture the texts' cells cut them to their top edge,
// as cells they lost their rounded corners, and as a picture floating from a cell the texts on the row
// below their tops were narrowed. In LibreOffice each name stands in its box's fill, with the frame at
// its left, every line of the page keeps its words, as the report's PDF shows them, and the page looks
// as the report draws it.
TEST(ExportReaders, LibreOfficeShowsTheRtfBoxesUnderTheirTexts) {
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    const QString Report = Dir.filePath(QStringLiteral("s7.pdf")),
                  Rtf = Dir.filePath(QStringLiteral("s7.rtf"));
    Export(QStringLiteral("7"), QStringLiteral("pdf"), Report);
    Export(QStringLiteral("7"), QStringLiteral("rtf"), Rtf);
    ConvertToPdf(Dir, {Rtf}, QStringLiteral("office"));
    const QString Pdf = Dir.filePath(QStringLiteral("office/s7.pdf"));
    ASSERT_TRUE(QFile::exists(Pdf)) << "LibreOffice wrote no " << Pdf.toStdString();
    // The page's lines, top to bottom, each its words left to right: a narrowed cell wraps a name or
    // moves a word to a line of its own.
    auto Lines = [](std::vector<TWord> Words) {
        std::sort(Words.begin(), Words.end(),
                  [](const TWord& A, const TWord& B) { return A.Box.center().y() < B.Box.center().y(); });
        std::vector<std::vector<TWord>> Rows;
        for (const TWord& W : Words) {
            if (Rows.empty() ||
                std::fabs(Rows.back().front().Box.center().y() - W.Box.center().y()) > W.Box.height() / 2)
                Rows.emplace_back();
            Rows.back().push_back(W);
        }
        QStringList Out;
        for (auto& Row : Rows) {
            std::sort(Row.begin(), Row.end(),
                      [](const TWord& A, const TWord& B) { return A.Box.left() < B.Box.left(); });
            QStringList Texts;
            for (const TWord& W : Row) Texts << W.Text;
            Out << Texts.join(u' ');
        }
        return Out;
    };
    const std::vector<TWord> Words = PageWords(Pdf);
    EXPECT_EQ(Lines(Words).join(QStringLiteral(" | ")).toStdString(),
              Lines(PageWords(Report)).join(QStringLiteral(" | ")).toStdString());
    const QImage Shown = FirstPage(Pdf);
    ASSERT_FALSE(Shown.isNull());
    const QStringList Countries{QStringLiteral("Egypt"),  QStringLiteral("Thailand"),
                                QStringLiteral("Canada"), QStringLiteral("Argentina"),
                                QStringLiteral("Brazil"), QStringLiteral("Chile")};
    int Checked = 0;
    for (const TWord& W : Words) {
        if (!Countries.contains(W.Text)) continue;
        SCOPED_TRACE(W.Text.toStdString());
        ++Checked;
        // The box's light blue just right of the name, where no letter is.
        const QRgb Fill = Shown.pixel(int(W.Box.right()) + 4, int(W.Box.center().y()));
        EXPECT_GT(qBlue(Fill), qRed(Fill) + 8) << "no fill beside the name";
        EXPECT_GT(qRed(Fill), 200) << "no fill beside the name";
        bool Frame = false;
        for (int X = int(W.Box.left()) - 1; X > int(W.Box.left()) - 12 && !Frame; --X)
            Frame = Shown.valid(X, int(W.Box.center().y())) &&
                    qGray(Shown.pixel(X, int(W.Box.center().y()))) < 120;
        EXPECT_TRUE(Frame) << "no frame left of the name";
    }
    EXPECT_EQ(Checked, Countries.size());
    // Drawn as a whole, every box keeps its rounded corners, its frame all round and the texts in it,
    // where the page has them (rows of one page are 14.5 twips a pixel, the page's 15). At twice the
    // size: a box 3 % lower than the page's has its bottom edge between two pixels, drawn light at 96 dpi.
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("192"), QStringLiteral("-f"), QStringLiteral("1"),
             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
             Pdf, Pdf + QStringLiteral("x2")});
    const QImage Page = Render(QStringLiteral("7"), Dir.path(), 2);
    const QImage Office = QImage(Pdf + QStringLiteral("x2.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(Page.isNull() || Office.isNull());
    const QStringList Off = Differences(Page, Office, 14.5 / 15,
                                        Dir.autoRemove() ? QString() : Pdf + QStringLiteral(".diff.png"));
    EXPECT_TRUE(Off.isEmpty()) << Off.mid(0, 12).join("\n  ").toStdString();
}

// Shapes, lines and arrows as pictures in their cells (sample 31): sized by their other words,
// LibreOffice made the pictures taller than their rows, which cut off their bottoms (the ellipse's, the
// triangle's, the diamond's tip, the rounded box's frame). Each shows whole, where the page has it
// (rows of one page are 14.5 twips a pixel, the page's 15), from the shapes' row to the gradients.
TEST(ExportReaders, LibreOfficeShowsTheRtfPicturesWhole) {
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    const QString Rtf = Dir.filePath(QStringLiteral("s31.rtf"));
    Export(QStringLiteral("31"), QStringLiteral("rtf"), Rtf);
    ConvertToPdf(Dir, {Rtf}, QStringLiteral("office"));
    const QString Pdf = Dir.filePath(QStringLiteral("office/s31.pdf"));
    ASSERT_TRUE(QFile::exists(Pdf)) << "LibreOffice wrote no " << Pdf.toStdString();
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-f"),
                                         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), Pdf, Pdf});
    const QImage Page = Render(QStringLiteral("31"), Dir.path());
    const QImage Office = QImage(Pdf + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(Page.isNull() || Office.isNull());
    static const QRegularExpression At(QStringLiteral(" at (\\d+),(\\d+)$"));
    QStringList Off;
    for (const QString& Patch : Differences(
             Page, Office, 14.5 / 15, Dir.autoRemove() ? QString() : Pdf + QStringLiteral(".diff.png"))) {
        const int Y = At.match(Patch).captured(2).toInt();
        if (Y > 140 && Y < 370) Off << Patch;
    }
    EXPECT_TRUE(Off.isEmpty()) << Off.mid(0, 12).join("\n  ").toStdString();
}

// Gnumeric shows a four-line memo of the workbook on its four lines (its line feeds kept) and an 18-point
// title as much larger than the 11-point text as the report's PDF does.
TEST(ExportReaders, GnumericShowsTheExcelXmlLinesAndFontSizes) {
    QTemporaryDir Dir;
    const QString Xls = Dir.filePath(QStringLiteral("s43.xls")),
                  Report = Dir.filePath(QStringLiteral("s43.pdf"));
    Export(QStringLiteral("43"), QStringLiteral("xls"), Xls);
    Export(QStringLiteral("43"), QStringLiteral("pdf"), Report);
    const QString Shown = Dir.filePath(QStringLiteral("gnumeric43.pdf"));
    const TRun R = RunTool(QStringLiteral("ssconvert"), {Xls, Shown});
    ASSERT_EQ(R.Code, 0) << R.Out.toStdString();
    const QStringList Words{QStringLiteral("Controls"), QStringLiteral("Name:"), QStringLiteral("Choice:"),
                            QStringLiteral("Day:"), QStringLiteral("Notes:")};
    const QHash<QString, QRectF> Page = WordBoxes(Report, Words), Gnumeric = WordBoxes(Shown, Words);
    ASSERT_EQ(Page.size(), Words.size());
    ASSERT_EQ(Gnumeric.size(), Words.size())
        << RunTool(QStringLiteral("pdftotext"), {Shown, QStringLiteral("-")}).Out.toStdString();
    for (int I = 2; I < Words.size(); ++I)
        EXPECT_GT(Gnumeric[Words[I]].top(), Gnumeric[Words[I - 1]].bottom() - 1) << Words[I].toStdString();
    const double PageRatio = Page[Words[0]].height() / Page[Words[1]].height();
    const double GnumericRatio = Gnumeric[Words[0]].height() / Gnumeric[Words[1]].height();
    EXPECT_NEAR(GnumericRatio, PageRatio, PageRatio * 0.1);
}

namespace {

// The words of two or more letters or digits a PDF's text holds, each with its count, as the reader
// table counts them.
QHash<QString, int> PdfWords(const QString& Pdf) {
    static const QRegularExpression Word(QStringLiteral("\\w[\\w.,:/-]*\\w"));
    QHash<QString, int> Found;
    const QString Text = RunTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}).Out;
    for (auto M = Word.globalMatch(Text); M.hasNext();) ++Found[M.next().captured()];
    return Found;
}

// The words of the report's PDF that the reader's PDF shows fewer times.
QStringList MissingWords(const QString& Report, const QString& Shown) {
    const QHash<QString, int> Want = PdfWords(Report), Got = PdfWords(Shown);
    QStringList Missing;
    if (Want.isEmpty()) Missing << QStringLiteral("(the report's PDF shows no words)");
    for (auto It = Want.cbegin(); It != Want.cend(); ++It)
        if (Got.value(It.key()) < It.value()) Missing << It.key();
    Missing.sort();
    return Missing;
}

} // namespace

// The workbook's rows, columns, merges and wrap flags hold every word of the report's page. Gnumeric
// prints every cell in its own "Sans" whatever font the file names, and LibreOffice's default filter for
// the format drops the wrap flag: either cuts words off. Gnumeric given an Arial-metric font, and
// LibreOffice's filter that reads the wrap flag, show every word of the long wrapped texts (samples 8
// and 9), the merged amounts (68) and the wrapped heading beside the totals (70); a row too low, a column
// too narrow or a wrap flag lost would cut them again.
TEST(ExportReaders, ExcelXmlHoldsEveryWordForReadersThatTakeItsFontAndWrap) {
    QTemporaryDir Dir;
    Dir.setAutoRemove(qEnvironmentVariableIsEmpty("VEKORA_KEEP_TEST_FILES"));
    const QStringList Samples{QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("68"),
                              QStringLiteral("70")};
    for (const QString& N : Samples) {
        Export(N, QStringLiteral("xls"), Dir.filePath(QStringLiteral("s%1.xls").arg(N)));
        Export(N, QStringLiteral("pdf"), Dir.filePath(QStringLiteral("s%1.pdf").arg(N)));
    }
    // Every family Gnumeric asks for becomes Liberation Sans, the font of the report's PDF.
    const QString Fonts = Dir.filePath(QStringLiteral("fonts.conf"));
    {
        QFile Conf(Fonts);
        ASSERT_TRUE(Conf.open(QIODevice::WriteOnly));
        Conf.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                   "<include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                   "<match target=\"pattern\"><edit name=\"family\" mode=\"assign_replace\" "
                   "binding=\"strong\"><string>Liberation Sans</string></edit></match>\n</fontconfig>\n");
    }
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("FONTCONFIG_FILE"), Fonts);
    for (const QString& N : {QStringLiteral("9"), QStringLiteral("68"), QStringLiteral("70")}) {
        SCOPED_TRACE("Gnumeric, sample " + N.toStdString());
        const QString Shown = Dir.filePath(QStringLiteral("gnumeric%1.pdf").arg(N));
        const TRun R = RunTool(QStringLiteral("ssconvert"),
                               {Dir.filePath(QStringLiteral("s%1.xls").arg(N)), Shown}, 180, Env);
        ASSERT_EQ(R.Code, 0) << R.Out.toStdString();
        const QString Used = RunTool(QStringLiteral("pdffonts"), {Shown}).Out;
        ASSERT_TRUE(Used.contains(QStringLiteral("LiberationSans"))) << Used.toStdString();
        const QStringList Missing = MissingWords(Dir.filePath(QStringLiteral("s%1.pdf").arg(N)), Shown);
        EXPECT_TRUE(Missing.isEmpty()) << Missing.join(u' ').toStdString();
    }
    const QString Profile = QUrl::fromLocalFile(Dir.filePath(QStringLiteral("profile"))).toString();
    RunTool(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + Profile, QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--infilter=MS Excel 2003 XML"),
             QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
             Dir.filePath(QStringLiteral("office")), Dir.filePath(QStringLiteral("s8.xls")),
             Dir.filePath(QStringLiteral("s9.xls"))},
            600);
    for (const QString& N : {QStringLiteral("8"), QStringLiteral("9")}) {
        SCOPED_TRACE("LibreOffice, sample " + N.toStdString());
        const QString Shown = Dir.filePath(QStringLiteral("office/s%1.pdf").arg(N));
        ASSERT_TRUE(QFile::exists(Shown));
        const QStringList Missing = MissingWords(Dir.filePath(QStringLiteral("s%1.pdf").arg(N)), Shown);
        EXPECT_TRUE(Missing.isEmpty()) << Missing.join(u' ').toStdString();
    }
}

// Every sample page has more than 256 colours (its text is smoothed): the GIF reduces them and keeps the
// white of the page white. A page of at most 256 colours keeps every colour (the converter's own test).
TEST(ExportReaders, GifOfAPageKeepsItsWhite) {
    QTemporaryDir Dir;
    for (const char* N : {"1", "31"}) {
        const QImage Page = Render(QLatin1String(N), Dir.path());
        Export(QLatin1String(N), QStringLiteral("gif"),
               Dir.filePath(QStringLiteral("s%1.gif").arg(QLatin1String(N))));
        const QImage Shown = QImage(Dir.filePath(QStringLiteral("s%1.1.gif").arg(QLatin1String(N))))
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shown.size(), Page.size()) << N;
        qint64 White = 0, StillWhite = 0;
        for (int Y = 0; Y < Page.height(); ++Y)
            for (int X = 0; X < Page.width(); ++X)
                if (Page.pixel(X, Y) == 0xFFFFFFFFu) ++White, StillWhite += Shown.pixel(X, Y) == 0xFFFFFFFFu;
        EXPECT_GT(White, qint64(Page.width()) * Page.height() / 2) << N;
        EXPECT_EQ(StillWhite, White) << "sample " << N;
    }
}

// A page of boxes in a few flat colours (fewer than 256, frames and edges included): its GIF has the
// render's colours in every pixel.
TEST(ExportReaders, GifOfAPageOfFewColoursIsThePage) {
    QTemporaryDir Dir;
    const QString Template = QStringLiteral(VEKORA_TEST_DATA "/export/gif_few_colours.vk3");
    vek_test::RunVekora({QStringLiteral("render"), Template, QStringLiteral("--page"), QStringLiteral("1"),
                         QStringLiteral("-o"), Dir.filePath(QStringLiteral("page.png"))});
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {QStringLiteral("export"), Template, QStringLiteral("--format"), QStringLiteral("gif"),
         QStringLiteral("-o"), Dir.filePath(QStringLiteral("page.gif"))});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    const QImage Page =
        QImage(Dir.filePath(QStringLiteral("page.1.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage Shown =
        QImage(Dir.filePath(QStringLiteral("page.1.gif"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(Page.isNull());
    ASSERT_EQ(Shown.size(), Page.size());
    QSet<QRgb> Colours;
    qint64 Changed = 0;
    for (int Y = 0; Y < Page.height(); ++Y)
        for (int X = 0; X < Page.width(); ++X) {
            Colours.insert(Page.pixel(X, Y));
            Changed += Page.pixel(X, Y) != Shown.pixel(X, Y);
        }
    // More than white and one colour, fewer than a GIF's palette holds.
    EXPECT_GT(Colours.size(), 5);
    EXPECT_LE(Colours.size(), 256);
    EXPECT_EQ(Changed, 0) << "of " << Colours.size() << " colours";
}

} // namespace exportreaders_test
