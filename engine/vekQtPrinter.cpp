#include "engine/vekQtPrinter.h"
#include "core/platform/Graphics.h"
#include <QtCore/QFile>
#include <QtPrintSupport/QPrintEngine>
#include <QtPrintSupport/QPrinterInfo>
#include <algorithm>
#include <utility>

namespace vekora {

TvekPrintService::~TvekPrintService() = default;

// ---------------------------------------------------------------------------------------------------------
// The system's printers

QList<TvekPrintDevice> TvekSystemPrintService::Devices() {
    QList<TvekPrintDevice> Result;
    for (const QPrinterInfo& Info : QPrinterInfo::availablePrinters())
        Result.append({Info.printerName(), Info.location()});
    return Result;
}

QString TvekSystemPrintService::DefaultPrinterName() {
    return QPrinterInfo::defaultPrinterName();
}

QList<QPageSize> TvekSystemPrintService::PageSizes(const QString& Name) {
    return QPrinterInfo::printerInfo(Name).supportedPageSizes();
}

std::unique_ptr<QPrinter> TvekSystemPrintService::CreatePrinter(const QString& Name) {
    const QPrinterInfo Info = QPrinterInfo::printerInfo(Name);
    if (Info.isNull()) return nullptr;
    auto Printer = std::make_unique<QPrinter>(Info, QPrinter::HighResolution);
    // Qt falls back to another device (or to PDF) for a name it cannot bind; that is not this printer.
    if (Printer->outputFormat() != QPrinter::NativeFormat || Printer->printerName() != Name) return nullptr;
    return Printer;
}

// ---------------------------------------------------------------------------------------------------------
// Printers that write PDF files

void TvekPdfPrintService::AddPrinter(const TDevice& Device) {
    FDevices.append(Device);
}

const TvekPdfPrintService::TDevice* TvekPdfPrintService::Find(const QString& Name) const {
    for (const TDevice& Device : FDevices)
        if (Device.Name == Name) return &Device;
    return nullptr;
}

QList<TvekPrintDevice> TvekPdfPrintService::Devices() {
    QList<TvekPrintDevice> Result;
    for (const TDevice& Device : FDevices) Result.append({Device.Name, Device.Port});
    return Result;
}

QList<QPageSize> TvekPdfPrintService::PageSizes(const QString& Name) {
    const TDevice* Device = Find(Name);
    if (!Device) return {};
    if (!Device->PageSizes.isEmpty()) return Device->PageSizes;
    return {QPageSize(QPageSize::A4), QPageSize(QPageSize::A3), QPageSize(QPageSize::A5),
            QPageSize(QPageSize::Letter), QPageSize(QPageSize::Legal)};
}

std::unique_ptr<QPrinter> TvekPdfPrintService::CreatePrinter(const QString& Name) {
    const TDevice* Device = Find(Name);
    if (!Device) return nullptr;
    auto Printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Printer->setOutputFormat(QPrinter::PdfFormat);
    Printer->setOutputFileName(Device->FileName);
    Printer->setResolution(Device->Resolution);
    Printer->setFullPage(false);
    Printer->setPageLayout(
        QPageLayout(Device->PageSize, Device->Orientation, Device->Margins, QPageLayout::Millimeter));
    return Printer;
}

// ---------------------------------------------------------------------------------------------------------
// The installed service

namespace {
namespace vekQtPrinterService {
std::shared_ptr<TvekPrintService>& Installed() {
    static std::shared_ptr<TvekPrintService> Service;
    return Service;
}
} // namespace vekQtPrinterService
} // namespace

std::shared_ptr<TvekPrintService> vekPrintService() {
    auto& Service = vekQtPrinterService::Installed();
    if (!Service) Service = std::make_shared<TvekSystemPrintService>();
    return Service;
}

std::shared_ptr<TvekPrintService> vekSetPrintService(std::shared_ptr<TvekPrintService> Service) {
    std::shared_ptr<TvekPrintService> Previous = vekPrintService();
    vekQtPrinterService::Installed() = std::move(Service);
    return Previous;
}

TvekPrintServiceScope::TvekPrintServiceScope(std::shared_ptr<TvekPrintService> Service)
    : FPrevious(vekSetPrintService(std::move(Service))) {
    vekFreePrinters();
}

TvekPrintServiceScope::~TvekPrintServiceScope() {
    vekFreePrinters();
    vekSetPrintService(std::move(FPrevious));
}

int vekPaperNumberOf(const QPageSize& Size) {
    const int Id = Size.windowsId();
    double W = 0, H = 0;
    if (Id > 0 && Id < vekCustomPaper && vekGetPaperDimensions(Id, W, H)) return Id;
    return vekCustomPaper;
}

// ---------------------------------------------------------------------------------------------------------
// TvekPrinter

TvekPrinter::TvekPrinter(const QString& AName, const QString& APort,
                         std::shared_ptr<TvekPrintService> AService)
    : TvekCustomPrinter(AName, APort), FService(std::move(AService)) {}

TvekPrinter::~TvekPrinter() {
    // A document still open is dropped rather than sent half-made.
    if (FPrinting && FDevice) FDevice->abort();
    FDeviceCanvas.reset();
    FCanvas = nullptr;
}

void TvekPrinter::Fail(const QString& What) const {
    throw Exception(QStringLiteral("Printer \"%1\": %2").arg(FName, What));
}

bool TvekPrinter::EnsureDevice() {
    if (FDevice) return true;
    if (!FService) return false;
    FDevice = FService->CreatePrinter(FName);
    if (!FDevice) return false;
    FDeviceFileName = FDevice->outputFileName();
    FDeviceCanvas = std::make_unique<TCanvas>(FDevice.get());
    ApplyLayout();
    return true;
}

// Gives the device the paper, copies and duplex mode chosen so far (a device made again gets them too).
void TvekPrinter::ApplyLayout() {
    if (!FDevice) return;
    if (FHasLayout) {
        FDevice->setPageSize(FLayoutSize);
        FDevice->setPageOrientation(FLayoutOrientation);
    }
    // Copies and duplex belong to the whole job: Qt takes them only before it starts.
    if (FPrinting) return;
    FDevice->setCopyCount(FCopies);
    // The copies asked of the device are those of each page in a row: collated copies are sent as whole
    // documents one after the other, so the device must not collate (a print queue does by default).
    FDevice->setCollateCopies(false);
    if (FDevice->outputFormat() == QPrinter::NativeFormat && FDevice->printEngine() != nullptr) {
        // Qt names collation to a print server only when it is on; a queue whose own default is to
        // collate would then collate: it is told so in the job's options.
        // The key under which Qt's print-server engine keeps the job's options (name, value, ...);
        // other engines ignore it.
        const auto CupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        QStringList Options = FDevice->printEngine()->property(CupsOptions).toStringList();
        for (qsizetype I = 0; I + 1 < Options.size();)
            if (Options[I] == QLatin1String("Collate"))
                Options.remove(I, 2);
            else
                I += 2;
        if (FCopies > 1) Options << QStringLiteral("Collate") << QStringLiteral("False");
        FDevice->printEngine()->setProperty(CupsOptions, Options);
    }
    switch (FDuplexMode) {
    case 1: FDevice->setDuplex(QPrinter::DuplexLongSide); break;
    case 2: FDevice->setDuplex(QPrinter::DuplexShortSide); break;
    case 3: FDevice->setDuplex(QPrinter::DuplexNone); break;
    default: break; // the device's own setting
    }
}

bool TvekPrinter::UpdateDeviceCaps() {
    if (!FDevice) return false;
    FCanvas = FDeviceCanvas.get();
    const int Res = FDevice->resolution();
    FDPI = QPoint(Res, Res);
    const QRectF Paper = FDevice->paperRect(QPrinter::Millimeter);
    const QRectF Page = FDevice->pageRect(QPrinter::Millimeter);
    FPaperWidth = Paper.width();
    FPaperHeight = Paper.height();
    FLeftMargin = std::max(0.0, Page.left() - Paper.left());
    FTopMargin = std::max(0.0, Page.top() - Paper.top());
    FRightMargin = std::max(0.0, Paper.right() - Page.right());
    FBottomMargin = std::max(0.0, Paper.bottom() - Page.bottom());
    return true;
}

void TvekPrinter::Init() {
    if (FInitialized) return;
    if (FService) {
        for (const QPageSize& Size : FService->PageSizes(FName)) {
            const int Number = vekPaperNumberOf(Size);
            if (Number != vekCustomPaper && PaperIndex(Number) < 0)
                FPapers->AddObject(Size.name(), new TvekListNumber(Number));
        }
    }
    if (EnsureDevice()) {
        const QPageLayout Layout = FDevice->pageLayout();
        FDefOrientation = Layout.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
        FDefPaper = vekPaperNumberOf(Layout.pageSize());
        UpdateDeviceCaps();
    } else {
        // The system lost the printer: lay out on A4 until it is back (printing will say so).
        FDefOrientation = poPortrait;
        FDefPaper = 9;
        FDPI = QPoint(72, 72);
        FPaperWidth = 210;
        FPaperHeight = 297;
    }
    FOrientation = FDefOrientation;
    FPaper = FDefPaper;
    FDefPaperWidth = FPaperWidth;
    FDefPaperHeight = FPaperHeight;
    FDefBin = 0;
    FDefDuplex = 0;
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

void TvekPrinter::ApplyPaper(int APaperSize, double APaperWidth, double APaperHeight,
                             TPrinterOrientation AOrientation) {
    ResolvePaperSize(APaperSize, APaperWidth, APaperHeight, AOrientation);
    if (!(APaperWidth > 0) || !(APaperHeight > 0) || APaperWidth > 1e5 || APaperHeight > 1e5)
        throw EConvertError(
            QStringLiteral("Invalid paper size %1 x %2 mm").arg(APaperWidth).arg(APaperHeight));
    FPaper = APaperSize;
    FOrientation = AOrientation;
    // The device takes the sheet upright and turns it when it lies wider than high.
    FLayoutSize = QPageSize(QSizeF(std::min(APaperWidth, APaperHeight), std::max(APaperWidth, APaperHeight)),
                            QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    FLayoutOrientation = APaperWidth > APaperHeight ? QPageLayout::Landscape : QPageLayout::Portrait;
    FHasLayout = true;
    if (EnsureDevice()) {
        ApplyLayout();
        UpdateDeviceCaps();
    } else {
        FPaperWidth = APaperWidth;
        FPaperHeight = APaperHeight;
    }
}

void TvekPrinter::SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                                TPrinterOrientation AOrientation) {
    ApplyPaper(APaperSize, APaperWidth, APaperHeight, AOrientation);
}

void TvekPrinter::SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                                 TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) {
    FCopies = std::max(1, ACopies);
    FDuplexMode = ADuplex;
    ApplyPaper(APaperSize, APaperWidth, APaperHeight, AOrientation);
    FBin = ABin;
    FDuplex = ADuplex;
}

void TvekPrinter::BeginDoc() {
    if (FPrinting) Fail(QStringLiteral("a document is open already"));
    if (!EnsureDevice()) Fail(QStringLiteral("the system does not offer this printer"));
    // Print to file, or back to the device's own output after it.
    const QString Target = FFileName.isEmpty() ? FDeviceFileName : FFileName;
    if (FDevice->outputFileName() != Target) {
        if (Target.isEmpty()) {
            // Qt cannot take a printer back from a file; the device is made anew.
            FDeviceCanvas.reset();
            FDevice.reset();
            FCanvas = nullptr;
            if (!EnsureDevice()) Fail(QStringLiteral("the system does not offer this printer"));
        } else {
            FDevice->setOutputFileName(Target);
        }
    }
    FDevice->setDocName(FTitle);
    FIsFirst = true;
    if (!FDeviceCanvas->BeginScene()) Fail(QStringLiteral("the document was refused"));
    FPrinting = true;
    UpdateDeviceCaps();
}

void TvekPrinter::BeginPage() {
    if (!FPrinting) Fail(QStringLiteral("no document is open"));
    // The document's first page opens with the document.
    if (!FIsFirst && !FDevice->newPage()) Fail(QStringLiteral("a new page was refused"));
    FIsFirst = false;
    FDeviceCanvas->SetMatrix(TMatrix());
    UpdateDeviceCaps();
}

void TvekPrinter::EndPage() {
    if (!FPrinting) Fail(QStringLiteral("no document is open"));
}

void TvekPrinter::EndDoc() {
    if (!FPrinting) return;
    FDeviceCanvas->EndScene();
    FPrinting = false;
    FBin = -1;
    FDuplex = -1;
    const bool Failed = FDevice->printerState() == QPrinter::Error;
    UpdateDeviceCaps();
    if (Failed) Fail(QStringLiteral("the document could not be printed"));
}

void TvekPrinter::Abort() {
    if (!FPrinting) return;
    FDevice->abort();
    // Qt's PDF engine finishes the file even after abort; a cancelled document must not look like a
    // finished one, so its file goes.
    const QString Output = FDevice->outputFileName();
    FDeviceCanvas->EndScene();
    if (!Output.isEmpty()) QFile::remove(Output);
    FPrinting = false;
    FBin = -1;
    FDuplex = -1;
}

bool TvekPrinter::MakesCopies() const {
    if (!FDevice) return false;
    if (!FFileName.isEmpty() && FDevice->outputFormat() == QPrinter::NativeFormat) return false;
    return FDevice->supportsMultipleCopies();
}

void TvekPrinter::BeginRAWDoc() {
    Fail(QStringLiteral("raw documents cannot be printed"));
}

void TvekPrinter::WriteRAWDoc(const QByteArray&) {
    Fail(QStringLiteral("raw documents cannot be printed"));
}

// ---------------------------------------------------------------------------------------------------------
// TvekPrinters

TvekPrinters::TvekPrinters() : TvekPrinters(vekPrintService()) {}

TvekPrinters::TvekPrinters(std::shared_ptr<TvekPrintService> AService)
    : TvekCustomPrinters(TDeferFill{}), FService(std::move(AService)) {
    FillList();
}

QString TvekPrinters::GetDefaultPrinter() {
    return FService ? FService->DefaultPrinterName() : QString();
}

void TvekPrinters::FillPrinters() {
    Clear();
    if (!FService) return;
    for (const TvekPrintDevice& Device : FService->Devices()) {
        if (Device.Name.isEmpty()) continue;
        AddPrinter(std::make_unique<TvekPrinter>(Device.Name, Device.Port, FService));
        FPrinters->Add(Device.Name);
    }
}

} // namespace vekora
