#pragma once
// The printer back end over Qt Print Support and CUPS. Each printer of the list prints on its own
// QPrinter bound to its device, so choosing a printer in the list is choosing where pages go.
//
// The list learns of the system's printers through a print service: the system one asks CUPS (through
// QPrinterInfo); a program or a test can install another, for instance printers that write PDF files.

#include "core/platform/vekPrinter.h"
#include <QtCore/QList>
#include <QtCore/QMarginsF>
#include <QtGui/QPageLayout>
#include <QtGui/QPageSize>
#include <QtPrintSupport/QPrinter>
#include <memory>

namespace vekora {

// A print device as the system lists it.
struct TvekPrintDevice {
    QString Name;
    QString Port; // where the device is; empty when the system does not say
};

// What the printer list needs of the system's printing.
class TvekPrintService {
public:
    virtual ~TvekPrintService();
    // The devices, in the system's order.
    virtual QList<TvekPrintDevice> Devices() = 0;
    // Empty when the system has no default printer.
    virtual QString DefaultPrinterName() = 0;
    // The paper sizes the device offers.
    virtual QList<QPageSize> PageSizes(const QString& Name) = 0;
    // A print device set up for the printer Name, with its own default paper, margins and resolution;
    // null when the system does not offer that printer (any more).
    virtual std::unique_ptr<QPrinter> CreatePrinter(const QString& Name) = 0;
};

// The system's printers, from CUPS through QPrinterInfo.
class TvekSystemPrintService : public TvekPrintService {
public:
    QList<TvekPrintDevice> Devices() override;
    QString DefaultPrinterName() override;
    QList<QPageSize> PageSizes(const QString& Name) override;
    std::unique_ptr<QPrinter> CreatePrinter(const QString& Name) override;
};

// Printers whose pages go to PDF files (QPrinter::PdfFormat): for machines without a print queue, and
// for tests, which check the files with PDF tools.
class TvekPdfPrintService : public TvekPrintService {
public:
    struct TDevice {
        QString Name{};
        QString FileName{}; // the PDF the printer writes
        QString Port{};
        QPageSize PageSize = QPageSize(QPageSize::A4);
        QPageLayout::Orientation Orientation = QPageLayout::Portrait;
        QMarginsF Margins{}; // millimetres: the device's unprintable edges
        int Resolution = 600;
        QList<QPageSize> PageSizes{}; // empty: A4, A3, A5, Letter and Legal
    };

    void AddPrinter(const TDevice& Device);
    void SetDefaultPrinter(const QString& Name) { FDefault = Name; }

    QList<TvekPrintDevice> Devices() override;
    QString DefaultPrinterName() override { return FDefault; }
    QList<QPageSize> PageSizes(const QString& Name) override;
    std::unique_ptr<QPrinter> CreatePrinter(const QString& Name) override;

private:
    const TDevice* Find(const QString& Name) const;
    QList<TDevice> FDevices;
    QString FDefault;
};

// The service the printer list uses (the system one unless another was installed).
std::shared_ptr<TvekPrintService> vekPrintService();
// Installs Service (null restores the system one) and returns the one it replaces. A printer list built
// before keeps the service it was built with; vekFreePrinters lets the next vekPrinters use the new one.
std::shared_ptr<TvekPrintService> vekSetPrintService(std::shared_ptr<TvekPrintService> Service);

// Installs a service and a fresh program printer list for its lifetime, then puts the previous service
// back and drops the list built from this one.
class TvekPrintServiceScope {
public:
    explicit TvekPrintServiceScope(std::shared_ptr<TvekPrintService> Service);
    ~TvekPrintServiceScope();
    TvekPrintServiceScope(const TvekPrintServiceScope&) = delete;
    TvekPrintServiceScope& operator=(const TvekPrintServiceScope&) = delete;

private:
    std::shared_ptr<TvekPrintService> FPrevious;
};

// A printer of the system. Sizes and margins are millimetres whatever unit the device reports; the
// canvas paints on the device at DPI dots per inch, its origin at the printable area's corner.
class TvekPrinter : public TvekCustomPrinter {
    VEK_CLASS(TvekPrinter, TvekCustomPrinter)
public:
    TvekPrinter(const QString& AName, const QString& APort, std::shared_ptr<TvekPrintService> AService);
    ~TvekPrinter() override;

    void Init() override;
    // Cancels the document. A file being written is removed; a job for a system queue ends early (Qt
    // offers no way to withdraw the pages already drawn).
    void Abort() override;
    // Opens the document; raises when the device is gone or refuses it.
    void BeginDoc() override;
    void BeginPage() override;
    // Raw documents need a printer-language back end, which this one is not: they raise.
    void BeginRAWDoc() override;
    void EndDoc() override;
    void EndPage() override;
    void EndRAWDoc() override {}
    void WriteRAWDoc(const QByteArray& buf) override;
    void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                       TPrinterOrientation AOrientation) override;
    void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                        TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) override;
    void PropertiesDlg() override {}
    bool ShowPrintDialog() override { return false; }
    // A file (PDF) holds one copy of each page: Qt leaves further copies to the program.
    bool MakesCopies() const override;

    // Reads DPI, paper size and margins back from the device; false when there is no device.
    bool UpdateDeviceCaps();
    // The Qt print device; null until the printer is initialised or when the system lost the printer.
    QPrinter* Device() const { return FDevice.get(); }

private:
    bool EnsureDevice();
    void ApplyLayout();
    void ApplyPaper(int APaperSize, double APaperWidth, double APaperHeight,
                    TPrinterOrientation AOrientation);
    [[noreturn]] void Fail(const QString& What) const;

    bool FIsFirst = false;
    std::shared_ptr<TvekPrintService> FService;
    std::unique_ptr<QPrinter> FDevice;
    std::unique_ptr<TCanvas> FDeviceCanvas;
    QString FDeviceFileName; // the output file the service gave the device
    bool FHasLayout = false; // a paper was chosen, to be kept when the device is made again
    QPageSize FLayoutSize;
    QPageLayout::Orientation FLayoutOrientation = QPageLayout::Portrait;
    int FCopies = 1;
    int FDuplexMode = 0;
};

// The list of the system's printers.
class TvekPrinters : public TvekCustomPrinters {
    VEK_CLASS(TvekPrinters, TvekCustomPrinters)
public:
    // Uses the installed print service.
    TvekPrinters();
    explicit TvekPrinters(std::shared_ptr<TvekPrintService> AService);

    QString GetDefaultPrinter() override;
    void FillPrinters() override;

    TvekPrintService* Service() const { return FService.get(); }

private:
    std::shared_ptr<TvekPrintService> FService;
};

// The paper number of a Qt page size: its table number, or 256 when the table lacks it.
int vekPaperNumberOf(const QPageSize& Size);

} // namespace vekora
