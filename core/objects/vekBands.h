#pragma once
// Bands: horizontal strips of a report page that the engine prints zero, one or many times. A band's
// children are the objects printed with it. The eighteen kinds have fixed numbers (their index in
// vekBandClasses); the engine links data bands with their headers, footers and groups through the
// public working fields.

#include "core/objects/vekViews.h"
#include "rtl/Variant.h"
#include <array>
#include <memory>
#include <vector>

namespace vekora {

class TvekChild;
class TvekUserDataSet;

class TvekBand : public TvekReportComponent {
    VEK_CLASS(TvekBand, TvekReportComponent)
public:
    explicit TvekBand(TComponent* AOwner);
    ~TvekBand() override;
    static void DeclareProperties(TPropertyBuilder& P);

    bool IsKind(TvekObjectKind Kind) const override { return Kind == okBand; }
    // A band has no appearance of its own; its objects draw themselves.
    void Draw(TCanvas*, long double, long double, long double, long double) override {}
    void Notification(TComponent* AComponent, TOperation Operation) override;
    QString GetDescription() override;

    // The index in vekBandClasses of the last kind this band is; 0 when none.
    int BandNumber() const;
    // The class name without its first "Tvek" and then its first "Band".
    QString GetBandName() const;

    // On a dot-matrix page positions snap to the character cell.
    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetHeight(double Value) override;

    TvekChild* Child() const { return FChild; }
    // Raises "Circular child reference is not allowed" when the chain from Value reaches this band.
    void SetChild(TvekChild* Value);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool Value) { FVertical = Value; }

    bool FAllowSplit = false;
    TvekChild* FChild = nullptr;
    bool FKeepChild = false;
    TvekNotifyEvent FOnAfterCalcHeight;
    QString FOutlineText;
    bool FOverflow = false;
    bool FStartNewPage = false;
    bool FStretched = false;
    bool FPrintChildIfInvisible = false;
    bool FVertical = false;

    // Working fields of the engine.
    std::vector<TvekBand*> FSubBands;
    TvekBand* FHeader = nullptr;
    TvekBand* FFooter = nullptr;
    TvekBand* FGroup = nullptr;
    int FLineN = 0;
    int FLineThrough = 0;
    int FOriginalObjectsCount = -1;
    bool FHasVBands = false;
    double FStretchedHeight = 0;

protected:
    // Publishing helpers: every kind publishes its own selection of the band settings.
    static void PublishAllowSplit(TPropertyBuilder& P);
    static void PublishChild(TPropertyBuilder& P);
    static void PublishKeepChild(TPropertyBuilder& P);
    static void PublishOutlineText(TPropertyBuilder& P);
    static void PublishPrintChildIfInvisible(TPropertyBuilder& P);
    static void PublishStartNewPage(TPropertyBuilder& P);
    static void PublishStretched(TPropertyBuilder& P);
    // AllowSplit, Child, KeepChild, PrintChildIfInvisible, StartNewPage, Stretched.
    static void PublishCommon(TPropertyBuilder& P);

private:
    bool OnDotMatrixPage() const;
};

class TvekDataBand : public TvekBand {
    VEK_CLASS(TvekDataBand, TvekBand)
public:
    explicit TvekDataBand(TComponent* AOwner);
    ~TvekDataBand() override;
    static void DeclareProperties(TPropertyBuilder& P);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    QString GetDescription() override;

    TvekDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TvekDataSet* Value);
    QString DataSetName() const;
    void SetDataSetName(const QString& Value);
    int RowCount() const { return FRowCount; }
    // Also the record count of the virtual dataset that feeds a band without a dataset.
    void SetRowCount(int Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value) { FColumns = Value; }
    int CurColumn() const { return FCurColumn; }
    // A column beyond Columns is column 1; the band moves to the column's left edge.
    void SetCurColumn(int Value);
    // Made when first asked for: most bands (every rebuilt one) never read records of their own.
    TvekUserDataSet* VirtualDataSet() const;

    double FColumnGap = 0;
    double FColumnWidth = 0;
    int FColumns = 0;
    int FCurColumn = 0;
    TvekDataSet* FDataSet = nullptr;
    QString FDataSetName;
    bool FFooterAfterEach = false;
    bool FKeepFooter = false;
    bool FKeepHeader = false;
    bool FKeepTogether = false;
    bool FPrintIfDetailEmpty = false;
    int FRowCount = 0;
    TvekNotifyEvent FOnMasterDetail;
    double FMaxY = 0;

private:
    mutable std::unique_ptr<TvekUserDataSet> FVirtualDataSet;
};

#define VEK_BAND_CLASS(Name, Base)                                                                           \
    class Name : public Base {                                                                               \
        VEK_CLASS(Name, Base)                                                                                \
    public:                                                                                                  \
        explicit Name(TComponent* AOwner);                                                                   \
        static void DeclareProperties(TPropertyBuilder& P);

VEK_BAND_CLASS(TvekHeader, TvekBand)
bool FReprintOnNewPage = false;
};
VEK_BAND_CLASS(TvekFooter, TvekBand)
}
;
VEK_BAND_CLASS(TvekMasterData, TvekDataBand)
}
;
VEK_BAND_CLASS(TvekDetailData, TvekDataBand)
}
;
VEK_BAND_CLASS(TvekSubdetailData, TvekDataBand)
}
;
VEK_BAND_CLASS(TvekDataBand4, TvekDataBand)
}
;
VEK_BAND_CLASS(TvekDataBand5, TvekDataBand)
}
;
VEK_BAND_CLASS(TvekDataBand6, TvekDataBand)
}
;
VEK_BAND_CLASS(TvekPageHeader, TvekBand)
bool FPrintOnFirstPage = true;
}
;
VEK_BAND_CLASS(TvekPageFooter, TvekBand)
bool FPrintOnFirstPage = true;
bool FPrintOnLastPage = true;
}
;
VEK_BAND_CLASS(TvekColumnHeader, TvekBand)
}
;
VEK_BAND_CLASS(TvekColumnFooter, TvekBand)
}
;
VEK_BAND_CLASS(TvekGroupHeader, TvekBand)
QString Diff(TvekComponent* AComponent) override;
QString FCondition;
QString FDrillName;
bool FDrillDown = false;
bool FExpandDrillDown = false;
bool FShowFooterIfDrillDown = false;
bool FShowChildIfDrillDown = false;
bool FKeepTogether = false;
bool FReprintOnNewPage = false;
bool FResetPageNumbers = false;
Variant FLastValue;
}
;
VEK_BAND_CLASS(TvekGroupFooter, TvekBand)
bool FHideIfSingleDataRecord = false;
}
;
VEK_BAND_CLASS(TvekReportTitle, TvekBand)
}
;
VEK_BAND_CLASS(TvekReportSummary, TvekBand)
}
;
VEK_BAND_CLASS(TvekChild, TvekBand)
}
;
VEK_BAND_CLASS(TvekOverlay, TvekBand)
bool FPrintOnTop = false;
}
;
VEK_BAND_CLASS(TvekNullBand, TvekBand)
bool IsKind(TvekObjectKind Kind) const override {
    return Kind == okBand || Kind == okNullBand;
}
}
;

#undef VEK_BAND_CLASS

// The band kinds by number.
extern const std::array<TClass, 18>& vekBandClasses();
// Registers every band class for the template reader.
void vekRegisterBandClasses();

} // namespace vekora
