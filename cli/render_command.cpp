/*
 * Turns chosen pages of a report into PNG pictures, one file for each page or a single picture on
 * standard output. vekRenderCommand reads the arguments into TRenderOptions and hands Run over to
 * vekCliRun. Run loads the source, resolves the page range to zero-based indexes and takes the
 * pages in ascending order: it checks the pixel size, draws on a white bitmap, encodes and writes.
 * File names are printed after the commit, so a listed name stands for a finished file.
 */
#include "cli/render_command.h"

#include "cli/cli_output.h"
#include "cli/cli_support.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekExportDriver.h"
#include "rtl/OutputFiles.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <cmath>
#include <cstdio>
#include <set>

namespace vekora {

namespace {
namespace vek_render_command {

// The figures repeat kMaxZoom and kMaxPixels and must change with them. An A4 page is about 794 x
// 1123 pixels at zoom 1; 200000000 / 891662 is 224.3, whose root 14.976 is cut to 14.97.
const char kRenderUsage[] =
    "Usage: vekora render SOURCE [--page N | --pages RANGE] [--zoom Z] -o OUT.png\n"
    "                     [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "                     [--max-memory MB]\n"
    "\n"
    "Draws the pages of a prepared report into PNG files, one per page: OUT.N.png for page N.\n"
    "SOURCE is a prepared report (.vkp) or a template, which is built first as by 'vekora build'.\n"
    "\n"
    "Options:\n"
    "  --page N                 draws page N only\n"
    "  --pages RANGE            draws the pages of RANGE, for example 1,3-5 or 2-\n"
    "  --zoom Z                 scale of the drawing, above 0 and at most 20; 1 (the default) is 96\n"
    "                           pixels an inch. A page's picture has at most 200000000 pixels,\n"
    "                           which an A4 page reaches above zoom 14.97\n"
    "  -o, --output OUT.png     the name the files are made from; '-' writes the picture of one\n"
    "                           page to standard output\n"
    "  --dataset, --var, --data as for 'vekora build' (templates only)\n"
    "  --max-memory MB          as for 'vekora build'; for a .vkp too, whose pages are read\n"
    "                           from the file as they are drawn\n"
    "  -h, --help               shows this help\n";

// Larger drawings would need gigabytes of memory.
constexpr double kMaxZoom = 20;
// A bound on the zoom alone would not do, as the page size counts too. At four bytes a pixel this
// is about 800 MB.
constexpr qint64 kMaxPixels = 200'000'000;

void PrintErr(const QString& Text) {
    vekCliPrintErr(QStringLiteral("vekora render: ") + Text);
}

// An empty Pages means the whole report; --page and --pages both end up in it. Output is the
// pattern the file names are made from, or '-' for standard output.
struct TRenderOptions {
    QString Source;
    QString Pages;
    double Zoom = 1;
    QString Output;
    vekora::TvekCliBuildOptions Build;
};

// Error text, empty on success; Help set for --help.
QString ParseArguments(int argc, char** argv, TRenderOptions& Options, bool& Help) {
    // One flag serves both options, since they fill the same field and a second one would silently
    // replace the first.
    bool PageGiven = false;
    static const QStringList Known =
        QStringList{"--page", "--pages", "--zoom", "-o", "--output"} + vekora::vekCliBuildOptionNames();
    const QString Error = vekora::vekCliReadArguments(
        argc, argv, Known, {}, Options.Source, Help,
        [&](const QString& Name, const QString& Value) -> QString {
            if (Name == u"--page" || Name == u"--pages") {
                if (PageGiven) return QStringLiteral("give either --page or --pages, once");
                PageGiven = true;
                bool Ok = true;
                // toInt gives 0 for a text that is no number, so the test refuses "x" as well as
                // "0" and "-2".
                if (Name == u"--page" && (Value.trimmed().toInt(&Ok) < 1 || !Ok))
                    return QStringLiteral("--page wants a page number, not '%1'").arg(Value);
                Options.Pages = Value;
            } else if (Name == u"--zoom") {
                bool Ok = false;
                Options.Zoom = Value.trimmed().toDouble(&Ok);
                if (!Ok || !(Options.Zoom > 0) || Options.Zoom > kMaxZoom)
                    return QStringLiteral("--zoom wants a number above 0 and at most %1, not '%2'")
                        .arg(kMaxZoom)
                        .arg(Value);
            } else if (Name == u"-o" || Name == u"--output") {
                Options.Output = Value;
            } else {
                // What is left in Known belongs to the build options, whose own reader checks the
                // value.
                return vekora::vekCliTakeBuildOption(Options.Build, Name, Value);
            }
            return QString();
        });
    // Help ends the checks here: 'render --help' names no source and must not be told so.
    if (!Error.isEmpty() || Help) return Error;
    if (Options.Source.isEmpty()) return QStringLiteral("no source given");
    if (Options.Output.isEmpty()) return QStringLiteral("no output given (-o OUT.png)");
    return QString();
}

// The largest zoom, in hundredths, at which a page of Size fits kMaxPixels (at most kMaxZoom).
double LargestZoom(const QPoint& Size) {
    // The same rounding as in Run. If the two differed, the zoom named in the error message could
    // itself be refused.
    const auto Fits = [&](double Zoom) {
        return std::max(1.0, std::ceil(Size.x() * Zoom)) * std::max(1.0, std::ceil(Size.y() * Zoom)) <=
               double(kMaxPixels);
    };
    // A side of 0 counts as 1, which keeps the division below from dividing by zero.
    const double Area = std::max(1.0, double(Size.x())) * std::max(1.0, double(Size.y()));
    // The root ignores that both sides are rounded up to whole pixels, so the first guess may be
    // slightly too large; the loop then steps down by hundredths.
    double Zoom = std::min(kMaxZoom, std::floor(std::sqrt(double(kMaxPixels) / Area) * 100) / 100);
    while (Zoom > 0.01 && !Fits(Zoom)) Zoom -= 0.01;
    return Zoom;
}

// OUT.png gives OUT.3.png for page 3; a name without ".png" gets ".3.png" added.
QString PageFileName(const QString& Output, int PageNo) {
    // The ending is cut whatever its case: "out.PNG" gives "out.3.png" for page 3.
    QString Base = Output;
    if (Base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) Base.chop(4);
    return Base + u'.' + QString::number(PageNo) + QStringLiteral(".png");
}

// Whether every pixel is opaque (a page drawn over white is, unless a picture left holes).
bool IsOpaque(const QImage& Image) {
    if (!Image.hasAlphaChannel()) return true;
    const bool Direct =
        Image.format() == QImage::Format_ARGB32 || Image.format() == QImage::Format_ARGB32_Premultiplied;
    // Both direct formats keep the alpha in the same byte of a 32-bit pixel, and premultiplying
    // changes the colours, not the alpha, so they are scanned without a copy.
    const QImage Argb = Direct ? Image : Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Argb.height(); ++Y) {
        const auto* Line = reinterpret_cast<const QRgb*>(Argb.constScanLine(Y));
        for (int X = 0; X < Argb.width(); ++X)
            if (qAlpha(Line[X]) != 255) return false;
    }
    return true;
}

// Encodes a page as PNG. Compressing takes most of a render: zlib's fastest level (quality 80 is level 1
// for Qt's PNG writer, against its default of the slowest) makes files a few per cent larger in a third
// of the time, and an opaque page goes without the alpha channel. The pixels stay the same.
bool EncodePng(const QImage& Image, QByteArray& Png) {
    QBuffer Buffer(&Png);
    if (!Buffer.open(QIODevice::WriteOnly)) return false;
    QImageWriter Writer(&Buffer, "PNG");
    Writer.setQuality(80);
    return Writer.write(IsOpaque(Image) ? Image.convertToFormat(QImage::Format_RGB32) : Image);
}

int Run(const TRenderOptions& Options) {
    vekora::TvekCliSource Source;
    // A source that does not load ends the command with the code Load gives.
    if (const int Code = Source.Load("render", Options.Source, Options.Build); Code != 0) return Code;
    TvekCustomPreviewPages* Pages = Source.Report().PreviewPages();
    const int Count = Pages->Count();
    std::set<int> Indexes;
    try {
        // A range that cannot be used is the caller's mistake, hence code 2 and not 1.
        Indexes = vekPageRangeIndexes(Options.Pages, Count);
    } catch (const Exception& E) {
        PrintErr(E.Message());
        return 2;
    }
    if (Count == 0) {
        PrintErr(QStringLiteral("%1: the report has no pages").arg(Options.Source));
        return 1;
    }
    // An empty set stands for the whole report.
    if (Indexes.empty())
        for (int I = 0; I < Count; ++I) Indexes.insert(I);
    // Checked before drawing starts: two pictures one after the other on one stream would not be a
    // readable PNG.
    const bool ToStream = vekCliIsStandardOutput(Options.Output);
    if (ToStream && Indexes.size() > 1) {
        PrintErr(
            QStringLiteral("standard output takes the picture of one page, and %1 pages are to be drawn: "
                           "choose one with --page N, or give -o a file name")
                .arg(Indexes.size()));
        return 1;
    }

    // The pages take the old files' places together when all are drawn: a failed or killed run
    // replaces none of them and leaves nothing behind.
    TSafeFileSet Files;
    QStringList Written;
    for (int Index : Indexes) {
        const QPoint Size = Pages->GetPageSize(Index);
        // In floating point first: a damaged page may claim any size.
        const double W = std::max(1.0, std::ceil(Size.x() * Options.Zoom));
        // At least one pixel each way: 794 at zoom 0.001 is 0.794 and becomes 1.
        const double H = std::max(1.0, std::ceil(Size.y() * Options.Zoom));
        if (W * H > double(kMaxPixels)) {
            PrintErr(QStringLiteral("page %1 would be %2 x %3 pixels, more than %4; the largest --zoom for "
                                    "this page is %5")
                         .arg(Index + 1)
                         .arg(W, 0, 'f', 0)
                         .arg(H, 0, 'f', 0)
                         .arg(kMaxPixels)
                         .arg(LargestZoom(Size), 0, 'f', 2));
            return 1;
        }
        // The casts cannot overflow: both sides are at least 1 and their product is at most
        // 200000000, so neither side exceeds that.
        const int Width = int(W), Height = int(H);
        TBitmapCanvas Canvas(Width, Height);
        Canvas.BeginScene();
        // White paper under the page; the bitmap would otherwise keep what the page leaves
        // unpainted.
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        try {
            Pages->DrawPage(Index, &Canvas, Options.Zoom, Options.Zoom, 0, 0);
        } catch (const Exception& E) {
            PrintErr(QStringLiteral("%1: page %2: %3").arg(Options.Source).arg(Index + 1).arg(E.Message()));
            return 1;
        }
        Canvas.EndScene();
        const QString FileName = QFileInfo(PageFileName(Options.Output, Index + 1)).absoluteFilePath();
        QByteArray Png;
        if (!EncodePng(Canvas.Image(), Png)) {
            PrintErr(QStringLiteral("cannot encode page %1 as PNG").arg(Index + 1));
            return 1;
        }
        if (ToStream) {
            if (const QString Error = vekCliWriteStandardOutput(Png); !Error.isEmpty()) {
                PrintErr(Error);
                return 1;
            }
            // Nothing joins the file set in this case, so the commit below has no file to move.
            continue;
        }
        try {
            // AddFile returns the path to write to; the final name is taken at the commit.
            WriteFileAtomically(Files.AddFile(FileName), Png);
        } catch (const Exception& E) {
            PrintErr(E.Message());
            return 1;
        }
        Written << FileName;
    }
    try {
        Files.Commit();
    } catch (const Exception& E) {
        PrintErr(E.Message());
        return 1;
    }
    for (const QString& FileName : Written) std::printf("%s\n", FileName.toLocal8Bit().constData());
    // Flushed before the warnings, so that the list of files is out ahead of them and of the early
    // end.
    std::fflush(stdout);
    // What drawing met (a stored picture that does not decode, drawn empty; a symbol that shows an error
    // in its place) is a warning: the pictures are written.
    TStrings* Errors = Source.Report().Errors();
    for (int I = 0; I < Errors->Count(); ++I)
        PrintErr(QStringLiteral("warning: %1: %2").arg(Options.Source, Errors->Get(I)));
    vekCliEndNow(0);
    return 0;
}

} // namespace vek_render_command
} // namespace

int vekRenderCommand(int argc, char** argv) {
    using namespace vek_render_command;
    TRenderOptions Options;
    bool Help = false;
    const QString Error = ParseArguments(argc, argv, Options, Help);
    // The lambda refers to Options, which lives until vekCliRun has returned.
    return vekCliRun("render", kRenderUsage, Help, Error, [&Options] { return Run(Options); });
}

} // namespace vekora
