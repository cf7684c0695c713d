#pragma once
// The printer layer: one abstract printer (papers, bins, sizes and unprintable margins in millimetres,
// resolution, a canvas, document and page operations), the list of printers with its current printer,
// the virtual printer that stands in when the system offers none, and the built-in paper table.
//
// Paper numbers are the Windows paper-size codes (1 = Letter, 9 = A4, ...); 256 is a custom size given
// by width and height.

#include "rtl/Object.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QPoint>
#include <QtCore/QString>
#include <memory>
#include <vector>

namespace vekora {

class TCanvas;

VEK_ENUM(TPrinterOrientation, poPortrait, poLandscape)

// The paper number of a custom size.
inline constexpr int vekCustomPaper = 256;
// The bin number of the "Default" bin every printer offers.
inline constexpr int vekDefaultBin = 7;

// One record of the paper table: width and height in tenths of a millimetre, portrait as stored.
struct TvekPaperInfo {
    qint32 Typ;
    const char* Name;
    qint32 X;
    qint32 Y;
};
inline constexpr int vekPaperCount = 66;
extern const TvekPaperInfo vekPaperInfo[vekPaperCount];

// Width and height in millimetres of a paper number of the table. False (outputs untouched) when the
// table has no such number.
bool vekGetPaperDimensions(int APaperSize, double& APaperWidth, double& APaperHeight);

// The number a paper or bin list keeps with each of its names (the list owns these objects).
class TvekListNumber : public TObject {
    VEK_CLASS(TvekListNumber, TObject)
public:
    explicit TvekListNumber(int AValue = 0) : Value(AValue) {}
    int Value;
};

// The number stored with line Index of a paper or bin list; EListError for an index off the list.
int vekListNumber(const TStrings* List, int Index);

class TvekCustomPrinter : public TObject {
    VEK_CLASS(TvekCustomPrinter, TObject)
public:
    TvekCustomPrinter(const QString& AName, const QString& APort);
    ~TvekCustomPrinter() override;

    // Reads the device's capabilities once (sizes, margins, DPI, defaults).
    virtual void Init() = 0;
    // Cancels the open document.
    virtual void Abort() = 0;
    virtual void BeginDoc() = 0;
    virtual void BeginPage() = 0;
    // A document in the printer's own language.
    virtual void BeginRAWDoc() = 0;
    virtual void EndDoc() = 0;
    virtual void EndPage() = 0;
    virtual void EndRAWDoc() = 0;
    virtual void WriteRAWDoc(const QByteArray& buf) = 0;
    // Paper (number, and millimetres for custom sizes) and orientation for layout.
    virtual void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                               TPrinterOrientation AOrientation) = 0;
    // Paper, orientation, bin, duplex mode and copies for the pages that follow.
    virtual void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                                TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) = 0;
    virtual void PropertiesDlg() = 0;
    // True: go on printing.
    virtual bool ShowPrintDialog() = 0;
    // Whether the printer makes the copies of a page it is asked for (SetPrintParams' ACopies); when
    // not, the pages are sent as often as copies are wanted.
    virtual bool MakesCopies() const { return true; }

    // Position of the first bin (paper) whose number is ABin (APaper); -1 when none.
    int BinIndex(int ABin) const;
    int PaperIndex(int APaper) const;
    // The number of the named bin (paper); an unknown name gives the number of the first item.
    int BinNameToNumber(const QString& ABin) const;
    int PaperNameToNumber(const QString& APaper) const;
    // The number kept with item Index of the paper (bin) list.
    int PaperNumber(int Index) const { return vekListNumber(FPapers.get(), Index); }
    int BinNumber(int Index) const { return vekListNumber(FBins.get(), Index); }

    int Bin() const { return FBin; }
    int Duplex() const { return FDuplex; }
    TStrings* Bins() const { return FBins.get(); }
    // The surface pages are drawn on while a document is open; null for a printer that draws nothing.
    TCanvas* Canvas() const { return FCanvas; }
    TPrinterOrientation DefOrientation() const { return FDefOrientation; }
    int DefPaper() const { return FDefPaper; }
    double DefPaperHeight() const { return FDefPaperHeight; }
    double DefPaperWidth() const { return FDefPaperWidth; }
    int DefDuplex() const { return FDefDuplex; }
    int DefBin() const { return FDefBin; }
    QPoint DPI() const { return FDPI; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    quint32 Handle() const { return FHandle; }
    bool Initialized() const { return FInitialized; }
    const QString& Name() const { return FName; }
    int Paper() const { return FPaper; }
    TStrings* Papers() const { return FPapers.get(); }
    double PaperHeight() const { return FPaperHeight; }
    double PaperWidth() const { return FPaperWidth; }
    double LeftMargin() const { return FLeftMargin; }
    double TopMargin() const { return FTopMargin; }
    double RightMargin() const { return FRightMargin; }
    double BottomMargin() const { return FBottomMargin; }
    TPrinterOrientation Orientation() const { return FOrientation; }
    const QString& Port() const { return FPort; }
    bool Printing() const { return FPrinting; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }
    TNotifyEvent OnDocStarted;

protected:
    // The size of paper APaperSize in millimetres as it lies for AOrientation: a table paper gets the
    // table's size (exchanged for landscape); 256, or a number the table lacks (which becomes 256),
    // keeps the given size as it is.
    static void ResolvePaperSize(int& APaperSize, double& APaperWidth, double& APaperHeight,
                                 TPrinterOrientation AOrientation);

    int FBin = -1;
    int FDuplex = -1;
    std::unique_ptr<TStringList> FBins;
    TCanvas* FCanvas = nullptr;
    TPrinterOrientation FDefOrientation = poPortrait;
    int FDefPaper = 0;
    double FDefPaperHeight = 0;
    double FDefPaperWidth = 0;
    int FDefDuplex = 0;
    int FDefBin = 0;
    QPoint FDPI;
    QString FFileName;
    quint32 FHandle = 0;
    bool FInitialized = false;
    QString FName;
    int FPaper = 0;
    std::unique_ptr<TStringList> FPapers;
    double FPaperHeight = 0;
    double FPaperWidth = 0;
    double FLeftMargin = 0;
    double FTopMargin = 0;
    double FRightMargin = 0;
    double FBottomMargin = 0;
    TPrinterOrientation FOrientation = poPortrait;
    QString FPort;
    bool FPrinting = false;
    QString FTitle;
};

// The printer of a system without printers: it lays reports out on the paper table's sizes at 600 DPI
// and prints nothing.
class TvekVirtualPrinter : public TvekCustomPrinter {
    VEK_CLASS(TvekVirtualPrinter, TvekCustomPrinter)
public:
    using TvekCustomPrinter::TvekCustomPrinter;

    void Init() override;
    void Abort() override {}
    void BeginDoc() override {}
    void BeginPage() override {}
    void BeginRAWDoc() override {}
    void EndDoc() override {}
    void EndPage() override {}
    void EndRAWDoc() override {}
    void WriteRAWDoc(const QByteArray&) override {}
    void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                       TPrinterOrientation AOrientation) override;
    void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                        TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) override;
    void PropertiesDlg() override {}
    bool ShowPrintDialog() override { return false; }
};

// The printers of the system and the current one. With no system printer the list holds the virtual
// printer alone (and HasPhysicalPrinters is false).
class TvekCustomPrinters : public TObject {
    VEK_CLASS(TvekCustomPrinters, TObject)
public:
    TvekCustomPrinters();
    ~TvekCustomPrinters() override;

    // The system's default printer name; empty here.
    virtual QString GetDefaultPrinter();
    // Fills the list from the system; nothing here.
    virtual void FillPrinters();

    // Frees every printer and forgets every name.
    void Clear();
    // The printer at Index; null when Index is off the list.
    TvekCustomPrinter* GetItem(int Index) const;
    TvekCustomPrinter* Items(int Index) const { return GetItem(Index); }
    int Count() const { return static_cast<int>(FPrinterList.size()); }
    // Position of the printer named AName (case ignored); -1 when none.
    int IndexOf(const QString& AName) const;
    // Makes printer Value current and initialises it; -1 picks the system's default printer. An index
    // off the list raises EListError and changes nothing.
    void SetPrinterIndex(int Value);
    TvekCustomPrinter* GetCurrentPrinter() const { return GetItem(FPrinterIndex); }
    TvekCustomPrinter* CurrentPrinter() const { return GetCurrentPrinter(); }

    bool HasPhysicalPrinters() const { return FHasPhysicalPrinters; }
    // Names of the physical printers, in list order.
    TStrings* Printers() const { return FPrinters.get(); }
    int PrinterIndex() const { return FPrinterIndex; }

protected:
    struct TDeferFill {};
    // For back ends: builds the lists only; the back end's constructor calls FillList when its own
    // FillPrinters and GetDefaultPrinter can run.
    explicit TvekCustomPrinters(TDeferFill);
    // Fills the list (errors of the system are swallowed), falls back to the virtual printer when it
    // stays empty, and picks the default printer.
    void FillList();
    // Appends a printer the list then owns.
    void AddPrinter(std::unique_ptr<TvekCustomPrinter> APrinter);

    bool FHasPhysicalPrinters = false;
    std::unique_ptr<TStringList> FPrinters;
    int FPrinterIndex = -1;
    std::vector<std::unique_ptr<TvekCustomPrinter>> FPrinterList;
};

// The class of the printer list vekPrinters builds: the one a back end registered (the engine registers
// the system's printers), else the list of the virtual printer alone.
TClass ActualvekPrinterClass();
// Registers the printer list class of a back end (a TvekCustomPrinters); a list built before stays until
// it is freed.
void vekSetPrinterClass(TClass Class);
// The program's printer list, created on first call.
TvekCustomPrinters* vekPrinters();
// Frees the program's printer list; the next vekPrinters call builds it anew from the system.
void vekFreePrinters();
// Makes List the program's printer list (null: the next vekPrinters call builds one from the system).
void vekSetPrinters(std::unique_ptr<TvekCustomPrinters> List);

} // namespace vekora
