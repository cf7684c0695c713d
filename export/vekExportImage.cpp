#include "export/vekExportImage.h"

#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "export/vekExportDialogs.h"
#include "export/vekExportFile.h"
#include "export/vekImageConverter.h"
#include "rtl/Bitmap.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <QtCore/QFileInfo>
#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

// A combined picture is cut off beyond this many pixels either way.
constexpr int kMaxCombinedSide = 30000;
// A separate picture larger than this is refused, with the page and its size named.
constexpr int kMaxSeparateSide = 30000;
constexpr qint64 kMaxSeparatePixels = 400'000'000;

// Pixels from report units: a size far beyond any picture (a prepared report may say anything) is
// clamped before it becomes an integer.
int Rnd(long double Value) {
    return vekViewRound(Value);
}

// The name with the part from the last "." of its file name replaced by Tail ("a.jpg" -> "a.1.jpeg").
QString ReplaceExtension(const QString& FileName, const QString& Tail) {
    const qsizetype Slash = FileName.lastIndexOf(u'/');
    const qsizetype Dot = FileName.lastIndexOf(u'.');
    return (Dot > Slash ? FileName.left(Dot) : FileName) + Tail;
}

// A page stored raw is megabytes of mostly white; every TIFF reader takes LZW, which shrinks it to
// about the size of the PNG.
constexpr int kTiffLzw = 1;

} // namespace

QByteArray vekEncodeImage(const QImage& Image, const QString& Ext) {
    if (Ext == u"gif") return vekEncodeGIF(Image);
    if (Ext == u"tif") return EncodeImage(Image, "tif", kTiffLzw);
    return EncodeImage(Image, Ext.toLatin1().constData());
}

TvekCustomImageExport::TvekCustomImageExport(TComponent* AOwner, const QString& FilterKey, const QString& Ext)
    : TvekCustomExportFilter(AOwner) {
    FilterDesc = vekResources().Get(FilterKey);
    DefaultExt = Ext;
}

TvekCustomImageExport::~TvekCustomImageExport() = default;

void TvekCustomImageExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekCustomImageExport;
    P.Prop("CropImages", &C::CropImages, &C::CropImages).Default(false);
    P.Prop("Monochrome", &C::Monochrome, &C::Monochrome).Default(false);
}

TModalResult TvekCustomImageExport::ShowModal() {
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8600);
    Spec.FileFilter = FilterDesc;
    Spec.DefaultExt = DefaultExt;
    Spec.SettingsCaption = vekGet(8601);
    Spec.SkipWithStream = false;
    if (SlaveExport)
        SeparateFiles = false;
    else
        Spec.RangeChecks = {{vekGet(8604), &SeparateFiles}};
    Spec.Checks = {{vekGet(8605), &CropImages}};
    Spec.Numbers = {{vekGet(8602), &JPEGQuality, ClassNameIs(QStringLiteral("TvekJPEGExport"))},
                    {vekGet(8603), &Resolution, true}};
    return vekRunExportDialog(this, Spec);
}

bool TvekCustomImageExport::Start() {
    if (SlaveExport) {
        const QString ReportFile = Report != nullptr ? Report->FileName() : QString();
        const QString Base =
            ReportFile.isEmpty() ? GetTempFile() : GetTemporaryFolder() + QFileInfo(ReportFile).fileName();
        FileName = ReplaceExtension(Base, DefaultExt);
        SeparateFiles = false;
    }
    CurPage = false;
    FCurrentPage = 0;
    FYOffset = 0;
    FBitmap.reset();
    FDiv = (long double)Resolution / 96;
    FMaxX = FMaxY = 0;
    FFirstPage = true;
    const bool Result = !FileName.isEmpty() || Stream != nullptr;
    if (!FileName.contains(u'/') && !DefaultPath.isEmpty()) FileName = DefaultPath + u'/' + FileName;
    FFileSet.reset();
    FWritten.clear();
    FSaveFailed = false;
    if (Result && Stream == nullptr) {
        // The pictures are named after the output: a device, a FIFO or a folder named as the output
        // is refused as the other formats refuse it, not filled up with numbered files beside it.
        if (const QFileInfo Target(FileName); Target.exists() && !Target.isFile())
            ResolveOutputFile(FileName);
        FFileSet = std::make_unique<TSafeFileSet>();
    }
    return Result;
}

void TvekCustomImageExport::NewBitmap(int Width, int Height) {
    FBitmap = std::make_unique<TBitmapCanvas>(Width, Height);
    FBitmap->BeginScene();
    FBitmap->Clear(TAlphaColor(0xFFFFFFFFu));
    FMinX = FBitmap->Image().width();
    FMinY = FBitmap->Image().height();
}

void TvekCustomImageExport::StartPage(TvekComponent* Page, int Index) {
    ++FCurrentPage;
    FPageNumber = Index + 1;
    // The first picture's name is checked before anything is drawn: a missing folder, a device, a FIFO,
    // a folder or a read-only file ends the export here.
    if (FFileSet != nullptr && FCurrentPage == 1)
        FFileSet->AddFile(ReplaceExtension(FileName, PageSuffix() + u'.' + ImageExtension()));
    if (SeparateFiles) {
        // After a picture that could not be written, the rest of the pages are not drawn.
        if (FSaveFailed) return;
        FDiv = (long double)Resolution / 96;
        const int W = Rnd(FDiv * Page->Width()), H = Rnd(FDiv * Page->Height());
        if (W > kMaxSeparateSide || H > kMaxSeparateSide || qint64(W) * H > kMaxSeparatePixels)
            throw EInvalidGraphic(QStringLiteral("Page %1 would be a picture of %2 x %3 pixels at %4 dpi, "
                                                 "more than a picture can hold")
                                      .arg(Index + 1)
                                      .arg(W)
                                      .arg(H)
                                      .arg(Resolution));
        FMaxX = FMaxY = 0;
        NewBitmap(W, H);
        return;
    }
    if (!FFirstPage) return;
    long double W = 0, H = 0;
    TvekCustomPreviewPages* Pages = Report != nullptr ? Report->PreviewPages() : nullptr;
    const int Count = Pages != nullptr ? Pages->Count() : 0;
    for (int I = 0; I < Count; ++I) {
        const QPoint Size = Pages->GetPageSize(I);
        W = std::max(W, (long double)Size.x());
        H += Size.y();
    }
    if (Count == 0) {
        W = Page->Width();
        H = Page->Height();
    }
    W = std::min(W * FDiv, (long double)kMaxCombinedSide);
    H = std::min(H * FDiv, (long double)kMaxCombinedSide);
    FFirstPage = false;
    NewBitmap(Rnd(W), Rnd(H));
}

void TvekCustomImageExport::ExportObject(TvekComponent* Obj) {
    auto* View = dynamic_cast<TvekView*>(Obj);
    if (View == nullptr || FBitmap == nullptr || !(View->Printable() || ExportNotPrintable)) return;
    if (View->Name() != QStringLiteral("_pagebackground")) {
        const long double L = View->AbsLeft() * FDiv, T = View->AbsTop() * FDiv;
        FMinX = std::min(FMinX, Rnd(L));
        FMinY = std::min(FMinY, Rnd(T) + FYOffset);
        FMaxX = std::max(FMaxX, Rnd((View->AbsLeft() + View->Width()) * FDiv) + 1);
        FMaxY = std::max(FMaxY, Rnd((View->AbsTop() + View->Height()) * FDiv) + FYOffset + 1);
    }
    View->Draw(FBitmap.get(), FDiv, FDiv, 0, FYOffset);
}

void TvekCustomImageExport::FinishPage(TvekComponent* Page, int) {
    if (SeparateFiles && Failed)
        FBitmap.reset();
    else if (SeparateFiles)
        FinishExport();
    else
        FYOffset = int(std::min<qint64>(qint64(FYOffset) + Rnd(FDiv * Page->Height()), kMaxCombinedSide + 1));
}

void TvekCustomImageExport::Finish() {
    if (!SeparateFiles && FBitmap && !Failed) FinishExport();
    FBitmap.reset();
    const std::unique_ptr<TSafeFileSet> Set = std::move(FFileSet);
    if (Set == nullptr || Failed || FSaveFailed) return;
    Set->Commit();
    if (Files() != nullptr)
        for (const QString& Name : FWritten) Files()->Add(Name);
}

void TvekCustomImageExport::FinishExport() {
    if (!FBitmap) return;
    FBitmap->EndScene();
    // A picture on which nothing but the background was drawn stays whole.
    if (CropImages && FMaxX > FMinX && FMaxY > FMinY) {
        const QImage Whole = FBitmap->Image();
        QImage Cropped(FMaxX - FMinX, FMaxY - FMinY, QImage::Format_ARGB32_Premultiplied);
        Cropped.fill(Qt::white);
        QPainter P(&Cropped);
        P.setRenderHint(QPainter::SmoothPixmapTransform);
        P.drawImage(QRectF(0, 0, Cropped.width(), Cropped.height()), Whole,
                    QRectF(FMinX, FMinY, Cropped.width(), Cropped.height()));
        P.end();
        FBitmap->Image() = Cropped;
    }
    // The file records the resolution the page was drawn at, so that it shows and prints at its size.
    const int DotsPerMeter = qRound(Resolution / 0.0254);
    FBitmap->Image().setDotsPerMeterX(DotsPerMeter);
    FBitmap->Image().setDotsPerMeterY(DotsPerMeter);
    try {
        Save();
    } catch (...) {
        FBitmap.reset();
        throw;
    }
    FBitmap.reset();
}

QString TvekCustomImageExport::PageSuffix() const {
    return SeparateFiles ? u'.' + QString::number(NumberFilesByPage ? FPageNumber : FCurrentPage) : QString();
}

void TvekCustomImageExport::Save() {
    // One failed picture fails the export: the next ones would only fail again, one message each.
    if (FSaveFailed) return;
    FFileSuffix = PageSuffix();
    if (!ReportsSaveErrors()) {
        SaveImage(FBitmap->Image(), FFileSuffix, ImageExtension());
        return;
    }
    try {
        SaveImage(FBitmap->Image(), FFileSuffix, ImageExtension());
    } catch (const Exception& E) {
        FSaveFailed = true;
        vekExportReportError(this, E.Message());
    }
}

void TvekCustomImageExport::SaveImage(const QImage& Image, const QString& Suffix, const QString& Ext) {
    const QByteArray Bytes = vekEncodeImage(Image, Ext);
    if (Stream != nullptr) {
        Stream->WriteBuffer(Bytes);
        return;
    }
    const QString Name = ReplaceExtension(FileName, Suffix + u'.' + Ext);
    if (FFileSet == nullptr) FFileSet = std::make_unique<TSafeFileSet>();
    const QString Staged = FFileSet->AddFile(Name);
    try {
        WriteFileAtomically(Staged, Bytes);
    } catch (const Exception& E) {
        // The pictures are written under hidden names until all of them are there; the user knows
        // only the file they chose.
        QString Message = E.Message();
        Message.replace(Staged, FileName);
        throw EWriteError(Message);
    }
    if (!FWritten.contains(Name)) FWritten << Name;
}

// --- the five formats -------------------------------------------------------------------------------

TvekBMPExport::TvekBMPExport(TComponent* AOwner)
    : TvekCustomImageExport(AOwner, QStringLiteral("BMPexportFilter"), QStringLiteral(".bmp")) {}

QString TvekBMPExport::GetDescription() {
    return vekResources().Get(QStringLiteral("BMPexport"));
}

TvekTIFFExport::TvekTIFFExport(TComponent* AOwner)
    : TvekCustomImageExport(AOwner, QStringLiteral("TIFFexportFilter"), QStringLiteral(".tif")) {}

void TvekTIFFExport::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("MultiImage", &TvekTIFFExport::MultiImage, &TvekTIFFExport::MultiImage).Default(false);
}

QString TvekTIFFExport::GetDescription() {
    return vekResources().Get(QStringLiteral("TIFFexport"));
}

TvekJPEGExport::TvekJPEGExport(TComponent* AOwner)
    : TvekCustomImageExport(AOwner, QStringLiteral("JPEGexportFilter"), QStringLiteral(".jpg")) {}

void TvekJPEGExport::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("JPEGQuality", &TvekJPEGExport::JPEGQuality, &TvekJPEGExport::JPEGQuality).Default(90);
}

QString TvekJPEGExport::GetDescription() {
    return vekResources().Get(QStringLiteral("JPEGexport"));
}

TvekGIFExport::TvekGIFExport(TComponent* AOwner)
    : TvekCustomImageExport(AOwner, QStringLiteral("GifexportFilter"), QStringLiteral(".gif")) {}

QString TvekGIFExport::GetDescription() {
    return vekResources().Get(QStringLiteral("GIFexport"));
}

TvekPNGExport::TvekPNGExport(TComponent* AOwner)
    : TvekCustomImageExport(AOwner, QStringLiteral("PNGexportFilter"), QStringLiteral(".png")) {}

QString TvekPNGExport::GetDescription() {
    return vekResources().Get(QStringLiteral("PNGexport"));
}

} // namespace vekora
