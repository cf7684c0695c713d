#pragma once
// The chart component that chart views own: a business chart drawn by our own code over QPainter, with
// title and foot, legend, two axes, walls, an oblique 3D view, and seven series kinds told apart by
// class (line, area, point, bar, horizontal bar, pie, fast line). Every setting is a published
// property, so templates store it and scripts change it; the series and their points travel in the
// chart's own stream (SaveChartToStream / LoadChartFromStream).
//
// Drawing depends on nothing but the chart and the target size: the same chart gives the same pixels.

#include "core/platform/Graphics.h"
#include "rtl/Component.h"
#include "rtl/Streams.h"
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <memory>
#include <vector>

class QPainter;

namespace vekora {

// Scoped: several of these value names are taken by other objects' enumerations.
enum class TLegendStyle { lsAuto, lsSeries, lsValues, lsLastValues };
VEK_ENUM_INFO(TLegendStyle, lsAuto, lsSeries, lsValues, lsLastValues)
enum class TLegendAlignment { laLeft, laRight, laTop, laBottom };
VEK_ENUM_INFO(TLegendAlignment, laLeft, laRight, laTop, laBottom)
enum class TLegendTextStyle {
    ltsPlain,
    ltsLeftValue,
    ltsRightValue,
    ltsLeftPercent,
    ltsRightPercent,
    ltsXValue
};
VEK_ENUM_INFO(TLegendTextStyle, ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent, ltsRightPercent,
              ltsXValue)
enum class TChartListOrder { loNone, loAscending, loDescending };
VEK_ENUM_INFO(TChartListOrder, loNone, loAscending, loDescending)
enum class TGradientDirection { gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft };
VEK_ENUM_INFO(TGradientDirection, gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft)
enum class TSeriesMarksStyle {
    smsValue,
    smsPercent,
    smsLabel,
    smsLabelPercent,
    smsLabelValue,
    smsLegend,
    smsPercentTotal,
    smsLabelPercentTotal,
    smsXValue
};
VEK_ENUM_INFO(TSeriesMarksStyle, smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend,
              smsPercentTotal, smsLabelPercentTotal, smsXValue)
enum class TAxisLabelStyle { talAuto, talNone, talValue, talMark, talText };
VEK_ENUM_INFO(TAxisLabelStyle, talAuto, talNone, talValue, talMark, talText)
enum class TSeriesPointerStyle {
    psRectangle,
    psCircle,
    psTriangle,
    psDownTriangle,
    psCross,
    psDiagCross,
    psStar,
    psDiamond,
    psSmallDot
};
VEK_ENUM_INFO(TSeriesPointerStyle, psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross,
              psStar, psDiamond, psSmallDot)
enum class TMultiArea { maNone, maStacked, maStacked100 };
VEK_ENUM_INFO(TMultiArea, maNone, maStacked, maStacked100)
enum class TMultiBar { mbNone, mbSide, mbStacked, mbStacked100 };
VEK_ENUM_INFO(TMultiBar, mbNone, mbSide, mbStacked, mbStacked100)
enum class TBarStyle { bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient };
VEK_ENUM_INFO(TBarStyle, bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient)
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
VEK_ENUM_INFO(TPenStyle, psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame)

// A point colour that says "no colour of its own": the series colour (or the palette) is used.
inline constexpr TAlphaColor clTeeColor = TAlphaColor(0x00FFFFFFu);

class TChartSeries;
class TCustomChart;

class TTeePen : public TPersistent {
    VEK_CLASS(TTeePen, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;
    TAlphaColor FColor = TAlphaColor(0xFF000000u);
    int FWidth = 1;
    TPenStyle FStyle = TPenStyle::psSolid;
    bool FVisible = true;
};

class TTeeBrush : public TPersistent {
    VEK_CLASS(TTeeBrush, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    TAlphaColor FColor = TAlphaColor(0xFFFFFFFFu);
    bool FVisible = true;
};

class TTeeGradient : public TPersistent {
    VEK_CLASS(TTeeGradient, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    bool FVisible = false;
    TAlphaColor FStartColor = TAlphaColor(0xFFFFFFFFu);
    TAlphaColor FEndColor = TAlphaColor(0xFFFFFF00u);
    TGradientDirection FDirection = TGradientDirection::gdTopBottom;
};

class TChartTitle : public TPersistent {
    VEK_CLASS(TChartTitle, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    // Lines separated by line breaks.
    QString FText;
    bool FVisible = true;
    TAlphaColor FFontColor = TAlphaColor(0xFF000080u);
    double FFontSize = 10;
    bool FFontBold = false;
};

class TChartAxisTitle : public TPersistent {
    VEK_CLASS(TChartAxisTitle, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    QString FCaption;
};

class TChartAxis : public TPersistent {
    VEK_CLASS(TChartAxis, TPersistent)
public:
    TChartAxis();
    ~TChartAxis() override;
    static void DeclareProperties(TPropertyBuilder& P);
    TChartAxisTitle* Title() const { return FTitle.get(); }
    TTeePen* Grid() const { return FGrid.get(); }
    bool FVisible = true;
    bool FAutomatic = true;
    double FMinimum = 0;
    double FMaximum = 0;
    // 0: chosen from the range.
    double FIncrement = 0;
    bool FLabels = true;
    TAxisLabelStyle FLabelStyle = TAxisLabelStyle::talAuto;
    bool FInverted = false;

private:
    std::unique_ptr<TChartAxisTitle> FTitle;
    std::unique_ptr<TTeePen> FGrid;
};

class TCustomChartLegend : public TPersistent {
    VEK_CLASS(TCustomChartLegend, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    bool FVisible = true;
    TLegendAlignment FAlignment = TLegendAlignment::laRight;
    TLegendStyle FLegendStyle = TLegendStyle::lsAuto;
    TLegendTextStyle FTextStyle = TLegendTextStyle::ltsLeftValue;
    TAlphaColor FColor = TAlphaColor(0xFFFFFFFFu);
    bool FFrameVisible = true;
};

class TChartLegend : public TCustomChartLegend {
    VEK_CLASS(TChartLegend, TCustomChartLegend)
};

class TChartWall : public TPersistent {
    VEK_CLASS(TChartWall, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    bool FVisible = true;
    TAlphaColor FColor = TAlphaColor(0xFFF4F4F4u);
};

class TView3DOptions : public TPersistent {
    VEK_CLASS(TView3DOptions, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    // Degrees; 345 tilts a pie so that its rim shows, 270 and 90 flatten it to an edge.
    int FElevation = 345;
    int FRotation = 345;
    bool FOrthogonal = true;
    // The direction of the oblique depth, in degrees from the horizontal.
    int FOrthoAngle = 45;
    int FPerspective = 15;
    int FZoom = 100;
    int FHorizOffset = 0;
    int FVertOffset = 0;
};

class TSeriesMarks : public TPersistent {
    VEK_CLASS(TSeriesMarks, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    bool FVisible = false;
    TSeriesMarksStyle FStyle = TSeriesMarksStyle::smsLabel;
    TAlphaColor FColor = TAlphaColor(0xFFFFFFE1u);
};

class TSeriesPointer : public TPersistent {
    VEK_CLASS(TSeriesPointer, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    bool FVisible = false;
    TSeriesPointerStyle FStyle = TSeriesPointerStyle::psRectangle;
    int FHorizSize = 4;
    int FVertSize = 4;
};

// One coordinate of a series' points.
class TChartValueList : public TPersistent {
    VEK_CLASS(TChartValueList, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P);
    int Count() const { return int(FValues.size()); }
    // Raises EListError for an index out of range.
    double Value(int Index) const;
    QString FName;
    bool FDateTime = false;
    TChartListOrder FOrder = TChartListOrder::loNone;
    std::vector<double> FValues;
};

// A series: points (X, Y, label, colour, null flag) and how to draw them. Its kind is its class.
class TChartSeries : public TComponent {
    VEK_CLASS(TChartSeries, TComponent)
public:
    explicit TChartSeries(TComponent* AOwner);
    ~TChartSeries() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TCustomChart* ParentChart() const { return FParentChart; }
    TChartValueList* XValues() const { return FXValues.get(); }
    TChartValueList* YValues() const { return FYValues.get(); }
    TSeriesMarks* Marks() const { return FMarks.get(); }

    void Clear();
    // Each returns the position of the new point. Add puts it at X = the number of points.
    int Add(double AValue, const QString& ALabel = QString(), TAlphaColor AColor = clTeeColor);
    int AddXY(double AX, double AY, const QString& ALabel = QString(), TAlphaColor AColor = clTeeColor);
    // A point without a value: a gap in lines and areas, no bar, no slice.
    int AddNull(const QString& ALabel = QString());
    // Raises EListError for an index out of range.
    void Delete(int Index);
    int Count() const { return FXValues->Count(); }
    QString Label(int Index) const;
    bool IsNull(int Index) const;
    // The colour the point is drawn in (its own, else the series', else the palette's).
    TAlphaColor ValueColor(int Index) const;
    void SetValueColor(int Index, TAlphaColor Value);

    TAlphaColor SeriesColor() const { return FSeriesColor; }
    void SetSeriesColor(TAlphaColor Value) { FSeriesColor = Value; }
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    bool ColorEachPoint() const { return FColorEachPoint; }
    void SetColorEachPoint(bool Value) { FColorEachPoint = Value; }
    const QString& Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }

    // Pies draw on their own, without axes.
    virtual bool UsesAxes() const { return true; }

    // The point's own colour, clTeeColor when it has none.
    TAlphaColor PointColor(int Index) const;
    // Puts a point where the X list's order wants it (at the end without an order).
    int InsertPoint(double AX, double AY, const QString& ALabel, TAlphaColor AColor, bool ANull);

protected:
    friend class TCustomChart;
    void CheckIndex(int Index) const;

    TCustomChart* FParentChart = nullptr;
    std::unique_ptr<TChartValueList> FXValues;
    std::unique_ptr<TChartValueList> FYValues;
    std::unique_ptr<TSeriesMarks> FMarks;
    std::vector<QString> FLabels;
    std::vector<TAlphaColor> FColors;
    std::vector<bool> FNulls;
    QString FTitle;
    TAlphaColor FSeriesColor = clTeeColor;
    bool FActive = true;
    bool FColorEachPoint = false;
    bool FShowInLegend = true;
};

class TCustomSeries : public TChartSeries {
    VEK_CLASS(TCustomSeries, TChartSeries)
public:
    explicit TCustomSeries(TComponent* AOwner);
    ~TCustomSeries() override;
    static void DeclareProperties(TPropertyBuilder& P);
    TSeriesPointer* Pointer() const { return FPointer.get(); }
    TTeePen* LinePen() const { return FLinePen.get(); }

protected:
    std::unique_ptr<TSeriesPointer> FPointer;
    std::unique_ptr<TTeePen> FLinePen;
};

class TLineSeries : public TCustomSeries {
    VEK_CLASS(TLineSeries, TCustomSeries)
public:
    explicit TLineSeries(TComponent* AOwner) : TCustomSeries(AOwner) {}
};

class TPointSeries : public TCustomSeries {
    VEK_CLASS(TPointSeries, TCustomSeries)
public:
    explicit TPointSeries(TComponent* AOwner);
};

class TAreaSeries : public TCustomSeries {
    VEK_CLASS(TAreaSeries, TCustomSeries)
public:
    explicit TAreaSeries(TComponent* AOwner) : TCustomSeries(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
    TMultiArea FMultiArea = TMultiArea::maNone;
};

class TCustomBarSeries : public TChartSeries {
    VEK_CLASS(TCustomBarSeries, TChartSeries)
public:
    explicit TCustomBarSeries(TComponent* AOwner);
    ~TCustomBarSeries() override;
    static void DeclareProperties(TPropertyBuilder& P);
    TTeePen* BarPen() const { return FBarPen.get(); }
    TMultiBar FMultiBar = TMultiBar::mbSide;
    TBarStyle FBarStyle = TBarStyle::bsRectangle;
    int FBarWidthPercent = 70;

protected:
    std::unique_ptr<TTeePen> FBarPen;
};

class TBarSeries : public TCustomBarSeries {
    VEK_CLASS(TBarSeries, TCustomBarSeries)
public:
    explicit TBarSeries(TComponent* AOwner) : TCustomBarSeries(AOwner) {}
};

class THorizBarSeries : public TCustomBarSeries {
    VEK_CLASS(THorizBarSeries, TCustomBarSeries)
public:
    explicit THorizBarSeries(TComponent* AOwner) : TCustomBarSeries(AOwner) {}
};

class TCircledSeries : public TChartSeries {
    VEK_CLASS(TCircledSeries, TChartSeries)
public:
    explicit TCircledSeries(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    bool UsesAxes() const override { return false; }
    bool FCircled = true;
};

class TPieSeries : public TCircledSeries {
    VEK_CLASS(TPieSeries, TCircledSeries)
public:
    explicit TPieSeries(TComponent* AOwner) : TCircledSeries(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
    // Degrees, counter-clockwise from three o'clock, where the first slice starts.
    int FRotationAngle = 0;
};

class TFastLineSeries : public TChartSeries {
    VEK_CLASS(TFastLineSeries, TChartSeries)
public:
    explicit TFastLineSeries(TComponent* AOwner);
    ~TFastLineSeries() override;
    static void DeclareProperties(TPropertyBuilder& P);
    TTeePen* LinePen() const { return FLinePen.get(); }

protected:
    std::unique_ptr<TTeePen> FLinePen;
};

class TCustomChart : public TComponent {
    VEK_CLASS(TCustomChart, TComponent)
public:
    explicit TCustomChart(TComponent* AOwner);
    ~TCustomChart() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // The series takes this chart as its parent; series the chart owns are freed with it.
    void AddSeries(TChartSeries* Series);
    void RemoveSeries(TChartSeries* Series);
    // Frees every series.
    void FreeAllSeries();
    // Swaps the places of two series (the drawing and legend order); raises EListError for an index out
    // of range.
    void ExchangeSeries(int A, int B);
    int SeriesCount() const { return int(FSeriesList.size()); }
    // Raises EListError for an index out of range.
    TChartSeries* Series(int Index) const;

    TChartTitle* Title() const { return FTitle.get(); }
    TChartTitle* Foot() const { return FFoot.get(); }
    TChartLegend* Legend() const { return FLegend.get(); }
    TChartAxis* LeftAxis() const { return FLeftAxis.get(); }
    TChartAxis* BottomAxis() const { return FBottomAxis.get(); }
    TChartWall* LeftWall() const { return FLeftWall.get(); }
    TChartWall* BottomWall() const { return FBottomWall.get(); }
    TChartWall* BackWall() const { return FBackWall.get(); }
    TView3DOptions* View3DOptions() const { return FView3DOptions.get(); }
    TTeeGradient* Gradient() const { return FGradient.get(); }
    TTeePen* Frame() const { return FFrame.get(); }

    // Draws the whole chart into Rect.
    void Draw(QPainter& Painter, const QRectF& Rect);
    // An ARGB image of the chart laid out at Rect's size (96 dots per inch) and drawn Scale times as
    // large, background BackColor first.
    QImage TeeCreateBitmap(TAlphaColor BackColor, const QRectF& Rect, double Scale = 1);

    TAlphaColor FColor = TAlphaColor(0xFFFFFFFFu);
    bool FView3D = true;
    bool FView3DWalls = true;
    bool FAxisVisible = true;
    // The depth of the 3D view as a percentage of the plot's smaller side.
    int FChart3DPercent = 15;
    bool FBufferedDisplay = false;

private:
    std::unique_ptr<TChartTitle> FTitle;
    std::unique_ptr<TChartTitle> FFoot;
    std::unique_ptr<TChartLegend> FLegend;
    std::unique_ptr<TChartAxis> FLeftAxis;
    std::unique_ptr<TChartAxis> FBottomAxis;
    std::unique_ptr<TChartWall> FLeftWall;
    std::unique_ptr<TChartWall> FBottomWall;
    std::unique_ptr<TChartWall> FBackWall;
    std::unique_ptr<TView3DOptions> FView3DOptions;
    std::unique_ptr<TTeeGradient> FGradient;
    std::unique_ptr<TTeePen> FFrame;
    friend class TChartSeries;
    std::vector<TChartSeries*> FSeriesList;
};

class TChart : public TCustomChart {
    VEK_CLASS(TChart, TCustomChart)
public:
    explicit TChart(TComponent* AOwner) : TCustomChart(AOwner) {}
};

// The series classes a chart stream may name, in the order chart views list their kinds.
const std::vector<TClass>& vekChartSeriesClasses();

// The name the series gallery shows for a series class of vekChartSeriesClasses ("Line", "Area", "Point",
// "Bar", "Horiz. Bar", "Pie", "Fast Line"); the class name for any other class, empty for nil.
QString vekSeriesGalleryName(TClass SeriesClass);
inline QString vekSeriesGalleryName(TChartSeries* Series) {
    return Series != nullptr ? vekSeriesGalleryName(Series->ClassType()) : QString();
}

// A new series of SeriesClass, owned by AOwner, added to AChart and named "Series" with the first number
// no series of the chart has. Without an owner the chart frees the series with itself. No function
// classes exist here: a FunctionClass other than nil, and a class that is not one of
// vekChartSeriesClasses, raise EConvertError before anything is made.
TChartSeries* CreateNewSeries(TComponent* AOwner, TCustomChart* AChart, TClass SeriesClass,
                              TClass FunctionClass);

// The chart's own stream: a signature, the chart's published properties, then each series as its
// class name, its published properties and its points.
void SaveChartToStream(TCustomChart* Chart, TStream* Stream);
// Reads what SaveChartToStream wrote into Chart, whose series are replaced. Raises EReadError (and
// leaves Chart without series) for a stream that is not one, or names a class that is no series.
void LoadChartFromStream(TCustomChart* Chart, TStream* Stream);

} // namespace vekora
