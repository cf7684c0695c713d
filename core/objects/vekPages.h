#pragma once
// Pages of a report. A report page describes printed paper (size from the printer list's paper table,
// orientation, margins in millimetres, columns, bins, duplex, background) and holds the bands the
// engine prints; a data page holds the report's non-visual data components.
//
// Paper sizes and margins are in millimetres; one millimetre is vk01cm report units.

#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/platform/vekPrinter.h"
#include "core/report/vekReport.h"
#include "rtl/Bitmap.h"
#include "rtl/StringList.h"
#include <memory>
#include <vector>

namespace vekora {

inline constexpr double vk01cm = 3.77953;
// Paper number of a custom size.
inline constexpr int vekCustomPaperSize = 256;

class TvekPage : public TvekComponent {
    VEK_CLASS(TvekPage, TvekComponent)
public:
    explicit TvekPage(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okPage; }
};

class TvekReportPage : public TvekPage {
    VEK_CLASS(TvekReportPage, TvekPage)
public:
    explicit TvekReportPage(TComponent* AOwner);
    ~TvekReportPage() override;
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Paper width and height in mm, rounded to 8 decimals; either makes the paper custom.
    virtual void SetPaperHeight(double Value);
    virtual void SetPaperWidth(double Value);
    // A number of the paper table takes its size (exchanged for landscape); others keep the size.
    virtual void SetPaperSize(int Value);
    // Margins of 10 mm and the current printer's default paper and orientation.
    virtual void SetDefaults();
    void SetSizeAndDimensions(int ASize, double AWidth, double AHeight);

    // Sizes children to the printable area: bands span it, or one column of a multi-column page.
    void AlignChildren() override;
    // The first direct child of that class (or a subclass); nil when none.
    TvekBand* FindBand(TClass BandClass) const;
    bool IsSubReport() const { return FSubReport != nullptr; }
    void ClearGuides();

    double PaperWidth() const { return FPaperWidth; }
    double PaperHeight() const { return FPaperHeight; }
    int PaperSize() const { return FPaperSize; }
    TPrinterOrientation Orientation() const { return FOrientation; }
    // Exchanges width and height and rotates the margins with the paper.
    void SetOrientation(TPrinterOrientation Value);
    double LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(double Value) { FLeftMargin = Value; }
    double RightMargin() const { return FRightMargin; }
    void SetRightMargin(double Value) { FRightMargin = Value; }
    double TopMargin() const { return FTopMargin; }
    void SetTopMargin(double Value) { FTopMargin = Value; }
    double BottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(double Value) { FBottomMargin = Value; }
    int Columns() const { return FColumns; }
    // Splits the printable width into N equal columns.
    void SetColumns(int Value);
    double ColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(double Value) { FColumnWidth = Value; }
    TStrings* ColumnPositions() const { return FColumnPositions.get(); }
    void SetColumnPositions(TStrings* Value) { FColumnPositions->Assign(Value); }
    TStrings* HGuides() const { return FHGuides.get(); }
    void SetHGuides(TStrings* Value) { FHGuides->Assign(Value); }
    TStrings* VGuides() const { return FVGuides.get(); }
    void SetVGuides(TStrings* Value) { FVGuides->Assign(Value); }
    int PageCount() const { return FPageCount; }
    // Values of 0 or less are ignored.
    void SetPageCount(int Value);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    TvekFrame* Frame() const { return FFrame.get(); }
    void SetFrame(TvekFrame* Value) { FFrame->Assign(Value); }
    TBitmap* BackPicture() const { return FBackPicture.get(); }
    void SetBackPicture(TBitmap* Value) { FBackPicture->Assign(Value); }
    TvekDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TvekDataSet* Value);
    QString DataSetName() const;
    void SetDataSetName(const QString& Value);
    // Whether the background shows in the given state (printing or on screen).
    bool BackgroundVisible(bool Printing) const {
        return FBackPictureVisible && (!Printing || FBackPicturePrintable);
    }
    // Paints the page colour, background picture and frame over the printable area (the paper less
    // its margins), at the scales and pixel offsets of the page's top-left paper corner.
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY);
    // The page colour; 0 when the page has none.
    TAlphaColor GetColor() const { return FColor; }
    // The printable area in report units.
    double PrintableWidth() const { return (FPaperWidth - FLeftMargin - FRightMargin) * vk01cm; }
    double PrintableHeight() const { return (FPaperHeight - FTopMargin - FBottomMargin) * vk01cm; }

    int FBin = 7;
    int FBinOtherPages = 7;
    TvekDuplexMode FDuplex = dmNone;
    bool FEndlessHeight = false;
    bool FEndlessWidth = false;
    bool FLargeDesignHeight = false;
    bool FMirrorMargins = false;
    QString FOutlineText;
    bool FPrintIfEmpty = true;
    bool FPrintOnPreviousPage = false;
    bool FResetPageNumbers = false;
    TvekComponent* FSubReport = nullptr;
    bool FTitleBeforeHeader = true;
    TvekNotifyEvent FOnAfterPrint;
    TvekNotifyEvent FOnBeforePrint;
    TvekNotifyEvent FOnManualBuild;
    bool FBackPictureVisible = true;
    bool FBackPicturePrintable = true;

    // Working fields of the engine.
    std::vector<TvekBand*> FSubBands;
    std::vector<TvekBand*> FVSubBands;

protected:
    double FPaperHeight = 0;
    int FPaperSize = 0;
    double FPaperWidth = 0;

private:
    void UpdateDimensions();

    std::unique_ptr<TBitmap> FBackPicture;
    TAlphaColor FColor = 0;
    std::unique_ptr<TvekFrame> FFrame;
    double FBottomMargin = 0;
    int FColumns = 0;
    double FColumnWidth = 0;
    std::unique_ptr<TStringList> FColumnPositions;
    TvekDataSet* FDataSet = nullptr;
    QString FDataSetName;
    std::unique_ptr<TStringList> FHGuides;
    double FLeftMargin = 0;
    TPrinterOrientation FOrientation = poPortrait;
    double FRightMargin = 0;
    double FTopMargin = 0;
    std::unique_ptr<TStringList> FVGuides;
    int FPageCount = 1;
};

class TvekDataPage : public TvekPage {
    VEK_CLASS(TvekDataPage, TvekPage)
public:
    explicit TvekDataPage(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
};

void vekRegisterPageClasses();

} // namespace vekora
