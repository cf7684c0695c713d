/*
 * Keeps a chart's settings and series, saves and loads them through a stream, and paints them with
 * a QPainter. A series holds its points in five parallel arrays that grow through InsertPoint,
 * which also decides the order of the points. A series and its chart point at each other:
 * AddSeries and RemoveSeries keep both ends in step, and the series' destructor unhooks itself
 * from the chart. For drawing, Draw builds a short-lived ChartPainter whose Paint fills the
 * background, lets the titles and the legend cut their room off the area, and gives the rest to a
 * pie or to a chart with axes. TeeCreateBitmap runs the same path into an image.
 */
#include "objects/chart/vekChartLayer.h"
#include "rtl/ComponentStream.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/FormatFloat.h"
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace vekora {

// --- published properties ------------------------------------------------------------------------------

void TTeePen::DeclareProperties(TPropertyBuilder& P) {
    using C = TTeePen;
    P.Prop("Color", &C::FColor, &C::FColor).Type("TAlphaColor");
    P.Prop("Width", &C::FWidth, &C::FWidth).Default(1);
    P.Prop("Style", &C::FStyle, &C::FStyle).Default(TPenStyle::psSolid);
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(true);
}

// Copies the four fields when Source is a pen. Other sources, a null one among them, go to the
// inherited method. A field added to the pen has to be added here as well as in DeclareProperties,
// or copies lose it.
void TTeePen::Assign(TPersistent* Source) {
    if (auto* Pen = dynamic_cast<TTeePen*>(Source)) {
        FColor = Pen->FColor, FWidth = Pen->FWidth, FStyle = Pen->FStyle, FVisible = Pen->FVisible;
        return;
    }
    inherited::Assign(Source);
}

void TTeeBrush::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Color", &TTeeBrush::FColor, &TTeeBrush::FColor).Type("TAlphaColor");
    P.Prop("Visible", &TTeeBrush::FVisible, &TTeeBrush::FVisible).Default(true);
}

void TTeeGradient::DeclareProperties(TPropertyBuilder& P) {
    using C = TTeeGradient;
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(false);
    P.Prop("StartColor", &C::FStartColor, &C::FStartColor).Type("TAlphaColor");
    P.Prop("EndColor", &C::FEndColor, &C::FEndColor).Type("TAlphaColor");
    P.Prop("Direction", &C::FDirection, &C::FDirection).Default(TGradientDirection::gdTopBottom);
}

void TChartTitle::DeclareProperties(TPropertyBuilder& P) {
    using C = TChartTitle;
    P.Prop("Text", &C::FText, &C::FText);
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(true);
    P.Prop("FontColor", &C::FFontColor, &C::FFontColor).Type("TAlphaColor");
    P.Prop("FontSize", &C::FFontSize, &C::FFontSize);
    P.Prop("FontBold", &C::FFontBold, &C::FFontBold).Default(false);
}

void TChartAxisTitle::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Caption", &TChartAxisTitle::FCaption, &TChartAxisTitle::FCaption);
}

// The axis makes and owns its title and grid pen for its whole life, so the drawing code uses both
// without a null check.
TChartAxis::TChartAxis() : FTitle(std::make_unique<TChartAxisTitle>()), FGrid(std::make_unique<TTeePen>()) {
    FGrid->FColor = TAlphaColor(0xFFC8C8C8u);
    FGrid->FStyle = TPenStyle::psDot;
}

TChartAxis::~TChartAxis() = default;

void TChartAxis::DeclareProperties(TPropertyBuilder& P) {
    using C = TChartAxis;
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(true);
    P.Prop("Automatic", &C::FAutomatic, &C::FAutomatic).Default(true);
    P.Prop("Minimum", &C::FMinimum, &C::FMinimum);
    P.Prop("Maximum", &C::FMaximum, &C::FMaximum);
    P.Prop("Increment", &C::FIncrement, &C::FIncrement);
    P.Prop("Labels", &C::FLabels, &C::FLabels).Default(true);
    P.Prop("LabelStyle", &C::FLabelStyle, &C::FLabelStyle).Default(TAxisLabelStyle::talAuto);
    P.Prop("Inverted", &C::FInverted, &C::FInverted).Default(false);
    // Title and Grid are declared with a getter alone: their own properties can change, but the
    // objects stay the ones the constructor made.
    P.Prop("Title", &C::Title);
    P.Prop("Grid", &C::Grid);
}

void TCustomChartLegend::DeclareProperties(TPropertyBuilder& P) {
    using C = TCustomChartLegend;
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(true);
    P.Prop("Alignment", &C::FAlignment, &C::FAlignment).Default(TLegendAlignment::laRight);
    P.Prop("LegendStyle", &C::FLegendStyle, &C::FLegendStyle).Default(TLegendStyle::lsAuto);
    P.Prop("TextStyle", &C::FTextStyle, &C::FTextStyle).Default(TLegendTextStyle::ltsLeftValue);
    P.Prop("Color", &C::FColor, &C::FColor).Type("TAlphaColor");
    P.Prop("FrameVisible", &C::FFrameVisible, &C::FFrameVisible).Default(true);
}

void TChartWall::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Visible", &TChartWall::FVisible, &TChartWall::FVisible).Default(true);
    P.Prop("Color", &TChartWall::FColor, &TChartWall::FColor).Type("TAlphaColor");
}

void TView3DOptions::DeclareProperties(TPropertyBuilder& P) {
    using C = TView3DOptions;
    P.Prop("Elevation", &C::FElevation, &C::FElevation).Default(345);
    P.Prop("Rotation", &C::FRotation, &C::FRotation).Default(345);
    P.Prop("Orthogonal", &C::FOrthogonal, &C::FOrthogonal).Default(true);
    P.Prop("OrthoAngle", &C::FOrthoAngle, &C::FOrthoAngle).Default(45);
    P.Prop("Perspective", &C::FPerspective, &C::FPerspective).Default(15);
    P.Prop("Zoom", &C::FZoom, &C::FZoom).Default(100);
    P.Prop("HorizOffset", &C::FHorizOffset, &C::FHorizOffset).Default(0);
    P.Prop("VertOffset", &C::FVertOffset, &C::FVertOffset).Default(0);
}

void TSeriesMarks::DeclareProperties(TPropertyBuilder& P) {
    using C = TSeriesMarks;
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(false);
    P.Prop("Style", &C::FStyle, &C::FStyle).Default(TSeriesMarksStyle::smsLabel);
    P.Prop("Color", &C::FColor, &C::FColor).Type("TAlphaColor");
}

void TSeriesPointer::DeclareProperties(TPropertyBuilder& P) {
    using C = TSeriesPointer;
    P.Prop("Visible", &C::FVisible, &C::FVisible).Default(false);
    P.Prop("Style", &C::FStyle, &C::FStyle).Default(TSeriesPointerStyle::psRectangle);
    P.Prop("HorizSize", &C::FHorizSize, &C::FHorizSize).Default(4);
    P.Prop("VertSize", &C::FVertSize, &C::FVertSize).Default(4);
}

void TChartValueList::DeclareProperties(TPropertyBuilder& P) {
    using C = TChartValueList;
    P.Prop("Name", &C::FName, &C::FName);
    P.Prop("DateTime", &C::FDateTime, &C::FDateTime).Default(false);
    P.Prop("Order", &C::FOrder, &C::FOrder).Default(TChartListOrder::loNone);
}

// Raises EListError for an index outside 0 to Count() - 1, so an empty list refuses index 0 too.
double TChartValueList::Value(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FValues[size_t(Index)];
}

// --- series ----------------------------------------------------------------------------------------------

TChartSeries::TChartSeries(TComponent* AOwner)
    : TComponent(AOwner), FXValues(std::make_unique<TChartValueList>()),
      FYValues(std::make_unique<TChartValueList>()), FMarks(std::make_unique<TSeriesMarks>()) {
    FXValues->FName = QStringLiteral("X");
    // X starts out ascending, so InsertPoint sorts points by X unless a descendant or a loaded
    // property changes the order.
    FXValues->FOrder = TChartListOrder::loAscending;
    FYValues->FName = QStringLiteral("Y");
}

TChartSeries::~TChartSeries() {
    // Without this the chart would keep a dangling pointer in its list. FreeAllSeries and
    // RemoveSeries clear FParentChart beforehand, in which case nothing is left to do here.
    if (FParentChart != nullptr) FParentChart->RemoveSeries(this);
}

void TChartSeries::DeclareProperties(TPropertyBuilder& P) {
    using C = TChartSeries;
    P.Prop("Title", &C::FTitle, &C::SetTitle);
    P.Prop("SeriesColor", &C::FSeriesColor, &C::SetSeriesColor).Type("TAlphaColor");
    P.Prop("Active", &C::FActive, &C::SetActive).Default(true);
    P.Prop("ColorEachPoint", &C::FColorEachPoint, &C::SetColorEachPoint).Default(false);
    P.Prop("ShowInLegend", &C::FShowInLegend, &C::FShowInLegend).Default(true);
    P.Prop("Marks", &C::Marks);
    P.Prop("XValues", &C::XValues);
    P.Prop("YValues", &C::YValues);
}

// The five lists are parallel and have to be emptied together. Settings such as the title, the
// colour and the order of X stay.
void TChartSeries::Clear() {
    FXValues->FValues.clear();
    FYValues->FValues.clear();
    FLabels.clear();
    FColors.clear();
    FNulls.clear();
}

// The one place where points enter a series. It finds a position from the order of X, inserts at
// that same position in all five lists, and returns it. With ascending X of 1, 2, 2, 5 a new 2
// lands at index 3, after its equals; with loNone the point goes to the end.
int TChartSeries::InsertPoint(double AX, double AY, const QString& ALabel, TAlphaColor AColor, bool ANull) {
    auto& Xs = FXValues->FValues;
    size_t At = Xs.size();
    // Points stay in the order of X when the list asks for it; equal X keep the order they came in.
    if (FXValues->FOrder == TChartListOrder::loAscending)
        At = size_t(std::upper_bound(Xs.begin(), Xs.end(), AX) - Xs.begin());
    else if (FXValues->FOrder == TChartListOrder::loDescending)
        At = size_t(std::upper_bound(Xs.begin(), Xs.end(), AX, std::greater<double>()) - Xs.begin());
    Xs.insert(Xs.begin() + qsizetype(At), AX);
    FYValues->FValues.insert(FYValues->FValues.begin() + qsizetype(At), AY);
    FLabels.insert(FLabels.begin() + qsizetype(At), ALabel);
    FColors.insert(FColors.begin() + qsizetype(At), AColor);
    FNulls.insert(FNulls.begin() + qsizetype(At), ANull);
    return int(At);
}

// The point count serves as X, which numbers points 0, 1, 2 as they come. If earlier points got
// their X from AddXY, the new one need not be last: after X 0 and 10 it gets X 2 and, in ascending
// order, index 1.
int TChartSeries::Add(double AValue, const QString& ALabel, TAlphaColor AColor) {
    return InsertPoint(Count(), AValue, ALabel, AColor, false);
}

int TChartSeries::AddXY(double AX, double AY, const QString& ALabel, TAlphaColor AColor) {
    return InsertPoint(AX, AY, ALabel, AColor, false);
}

// A null keeps its place and label but carries the value 0 and a flag. Code that sums or draws
// values has to ask IsNull first, or the 0 would pass for real data.
int TChartSeries::AddNull(const QString& ALabel) {
    return InsertPoint(Count(), 0, ALabel, clTeeColor, true);
}

void TChartSeries::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Removes the point from all five lists, so that the same index goes on meaning the same point in
// each. The X values of later points are not renumbered.
void TChartSeries::Delete(int Index) {
    CheckIndex(Index);
    const auto At = qsizetype(Index);
    FXValues->FValues.erase(FXValues->FValues.begin() + At);
    FYValues->FValues.erase(FYValues->FValues.begin() + At);
    FLabels.erase(FLabels.begin() + At);
    FColors.erase(FColors.begin() + At);
    FNulls.erase(FNulls.begin() + At);
}

QString TChartSeries::Label(int Index) const {
    CheckIndex(Index);
    return FLabels[size_t(Index)];
}

TAlphaColor TChartSeries::PointColor(int Index) const {
    CheckIndex(Index);
    return FColors[size_t(Index)];
}

bool TChartSeries::IsNull(int Index) const {
    CheckIndex(Index);
    return FNulls[size_t(Index)];
}

namespace {

// The colours series and points take when they have none of their own.
const quint32 Palette[] = {0xFFFF0000u, 0xFF00C000u, 0xFFFFD700u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF808080u,
                           0xFFFF00FFu, 0xFF008080u, 0xFF000080u, 0xFF800000u, 0xFF008000u, 0xFF808000u,
                           0xFF800080u, 0xFFC0C0C0u, 0xFF00FF80u, 0xFF0080FFu};
constexpr int PaletteSize = int(sizeof(Palette) / sizeof(Palette[0]));

// Wraps round the 16 colours: index 16 gives the first one again. The second modulo keeps negative
// indexes in range, because C++ gives -1 % 16 as -1; adding 16 turns that into 15, the last
// colour.
TAlphaColor PaletteColor(int Index) {
    return TAlphaColor(Palette[((Index % PaletteSize) + PaletteSize) % PaletteSize]);
}

} // namespace

// Finds the colour to draw a point with. The point's own colour comes first, then the palette by
// point index if points are coloured one by one, then the series colour, and last the palette by
// the series' position in the chart.
TAlphaColor TChartSeries::ValueColor(int Index) const {
    CheckIndex(Index);
    const TAlphaColor Own = FColors[size_t(Index)];
    if (Own != clTeeColor) return Own;
    // Series without axes, such as pies, take this branch even when FColorEachPoint is off;
    // otherwise their slices would all come out in one colour.
    if (FColorEachPoint || !UsesAxes()) return PaletteColor(Index);
    if (FSeriesColor != clTeeColor) return FSeriesColor;
    // The position counts inactive series too, so hiding one series leaves the colours of the
    // others alone, while ExchangeSeries swaps them. A series without a chart counts as position
    // 0.
    const int At = FParentChart != nullptr
                       ? std::max(0, int(std::find(FParentChart->FSeriesList.begin(),
                                                   FParentChart->FSeriesList.end(), this) -
                                         FParentChart->FSeriesList.begin()))
                       : 0;
    return PaletteColor(At);
}

void TChartSeries::SetValueColor(int Index, TAlphaColor Value) {
    CheckIndex(Index);
    FColors[size_t(Index)] = Value;
}

TCustomSeries::TCustomSeries(TComponent* AOwner)
    : TChartSeries(AOwner), FPointer(std::make_unique<TSeriesPointer>()),
      FLinePen(std::make_unique<TTeePen>()) {
    FLinePen->FColor = clTeeColor; // the series colour
    FLinePen->FWidth = 2;
}

TCustomSeries::~TCustomSeries() = default;

void TCustomSeries::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Pointer", &TCustomSeries::Pointer);
    P.Prop("LinePen", &TCustomSeries::LinePen);
}

TPointSeries::TPointSeries(TComponent* AOwner) : TCustomSeries(AOwner) {
    // A point series draws no line in DrawAxesChart, so without visible pointers its points would
    // not show.
    FPointer->FVisible = true;
}

void TAreaSeries::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("MultiArea", &TAreaSeries::FMultiArea, &TAreaSeries::FMultiArea).Default(TMultiArea::maNone);
}

TCustomBarSeries::TCustomBarSeries(TComponent* AOwner)
    : TChartSeries(AOwner), FBarPen(std::make_unique<TTeePen>()) {}

TCustomBarSeries::~TCustomBarSeries() = default;

void TCustomBarSeries::DeclareProperties(TPropertyBuilder& P) {
    using C = TCustomBarSeries;
    P.Prop("MultiBar", &C::FMultiBar, &C::FMultiBar).Default(TMultiBar::mbSide);
    P.Prop("BarStyle", &C::FBarStyle, &C::FBarStyle).Default(TBarStyle::bsRectangle);
    P.Prop("BarWidthPercent", &C::FBarWidthPercent, &C::FBarWidthPercent).Default(70);
    P.Prop("BarPen", &C::BarPen);
}

TCircledSeries::TCircledSeries(TComponent* AOwner) : TChartSeries(AOwner) {
    // Slices keep the order they were added in; sorting by X would move them round the circle.
    FXValues->FOrder = TChartListOrder::loNone;
}

void TCircledSeries::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Circled", &TCircledSeries::FCircled, &TCircledSeries::FCircled).Default(true);
}

void TPieSeries::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("RotationAngle", &TPieSeries::FRotationAngle, &TPieSeries::FRotationAngle).Default(0);
}

TFastLineSeries::TFastLineSeries(TComponent* AOwner)
    : TChartSeries(AOwner), FLinePen(std::make_unique<TTeePen>()) {
    // clTeeColor stands for "no colour of its own": ToQPen replaces it with the series colour that
    // DrawAxesChart passes in.
    FLinePen->FColor = clTeeColor;
}

TFastLineSeries::~TFastLineSeries() = default;

void TFastLineSeries::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("LinePen", &TFastLineSeries::LinePen);
}

// The series classes this chart knows, built on first use. CreateNewSeries and LoadChartFromStream
// accept no class outside it, and vekSeriesGalleryName matches it by position with its table of
// names.
const std::vector<TClass>& vekChartSeriesClasses() {
    static const std::vector<TClass> Classes = {TLineSeries::StaticClass(),     TAreaSeries::StaticClass(),
                                                TPointSeries::StaticClass(),    TBarSeries::StaticClass(),
                                                THorizBarSeries::StaticClass(), TPieSeries::StaticClass(),
                                                TFastLineSeries::StaticClass()};
    return Classes;
}

QString vekSeriesGalleryName(TClass SeriesClass) {
    if (SeriesClass == nullptr) return QString();
    // Names runs parallel to vekChartSeriesClasses, so index 4 is THorizBarSeries and "Horiz.
    // Bar". A class added there needs its name at the same place here, or the loop would read past
    // the end of the table.
    static const char* const Names[] = {"Line", "Area", "Point", "Bar", "Horiz. Bar", "Pie", "Fast Line"};
    const auto& Classes = vekChartSeriesClasses();
    for (size_t I = 0; I < Classes.size(); ++I)
        if (Classes[I] == SeriesClass) return QString::fromLatin1(Names[I]);
    return SeriesClass->ClassName();
}

// Makes a series of a listed class, names it and puts it into AChart. Both checks come before the
// object is made, so a refused call leaves the chart as it was. AOwner owns the series as a
// component, while the chart deletes it through FreeAllSeries if that comes first.
TChartSeries* CreateNewSeries(TComponent* AOwner, TCustomChart* AChart, TClass SeriesClass,
                              TClass FunctionClass) {
    const auto& Classes = vekChartSeriesClasses();
    if (AChart == nullptr || std::find(Classes.begin(), Classes.end(), SeriesClass) == Classes.end())
        throw EConvertError(QStringLiteral("Not a chart series class"));
    if (FunctionClass != nullptr)
        throw EConvertError(QStringLiteral("%1 is not a series function").arg(FunctionClass->ClassName()));
    int N = 1;
    // Looks for the lowest free number among the chart's series, ignoring letter case. With
    // Series1 and Series3 present the new one becomes Series2. Inactive series count as well.
    const auto Taken = [&](int K) {
        const QString Name = QStringLiteral("Series") + QString::number(K);
        for (int I = 0; I < AChart->SeriesCount(); ++I)
            if (AChart->Series(I)->Name().compare(Name, Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    while (Taken(N)) ++N;
    // The cast holds because SeriesClass was found in the list of series classes above.
    auto* Series = static_cast<TChartSeries*>(SeriesClass->Create(AOwner));
    Series->SetName(QStringLiteral("Series") + QString::number(N));
    AChart->AddSeries(Series);
    return Series;
}

// --- the chart -------------------------------------------------------------------------------------------

TCustomChart::TCustomChart(TComponent* AOwner)
    : TComponent(AOwner), FTitle(std::make_unique<TChartTitle>()), FFoot(std::make_unique<TChartTitle>()),
      FLegend(std::make_unique<TChartLegend>()), FLeftAxis(std::make_unique<TChartAxis>()),
      FBottomAxis(std::make_unique<TChartAxis>()), FLeftWall(std::make_unique<TChartWall>()),
      FBottomWall(std::make_unique<TChartWall>()), FBackWall(std::make_unique<TChartWall>()),
      FView3DOptions(std::make_unique<TView3DOptions>()), FGradient(std::make_unique<TTeeGradient>()),
      FFrame(std::make_unique<TTeePen>()) {
    FFoot->FFontColor = TAlphaColor(0xFFFF0000u);
    FFoot->FFontSize = 8;
    FBackWall->FColor = TAlphaColor(0xFFFFFFFFu);
}

TCustomChart::~TCustomChart() {
    // The series reach back into the list while they go.
    FreeAllSeries();
    // Other components the chart owns go while the members are still alive. Left to the base
    // destructor, they would go after FSeriesList had been destroyed.
    DestroyComponents();
}

void TCustomChart::DeclareProperties(TPropertyBuilder& P) {
    using C = TCustomChart;
    P.Prop("Color", &C::FColor, &C::FColor).Type("TAlphaColor");
    P.Prop("View3D", &C::FView3D, &C::FView3D).Default(true);
    P.Prop("View3DWalls", &C::FView3DWalls, &C::FView3DWalls).Default(true);
    P.Prop("AxisVisible", &C::FAxisVisible, &C::FAxisVisible).Default(true);
    P.Prop("Chart3DPercent", &C::FChart3DPercent, &C::FChart3DPercent).Default(15);
    P.Prop("BufferedDisplay", &C::FBufferedDisplay, &C::FBufferedDisplay).Default(false);
    P.Prop("Title", &C::Title);
    P.Prop("Foot", &C::Foot);
    P.Prop("Legend", &C::Legend);
    P.Prop("LeftAxis", &C::LeftAxis);
    P.Prop("BottomAxis", &C::BottomAxis);
    P.Prop("LeftWall", &C::LeftWall);
    P.Prop("BottomWall", &C::BottomWall);
    P.Prop("BackWall", &C::BackWall);
    P.Prop("View3DOptions", &C::View3DOptions);
    P.Prop("Gradient", &C::Gradient);
    P.Prop("Frame", &C::Frame);
}

// A series belongs to one chart at a time and stands in its list once: adding it again does
// nothing, and adding it to a second chart first takes it out of the old one. It joins at the end,
// which also makes it the last to be drawn.
void TCustomChart::AddSeries(TChartSeries* Series) {
    if (Series == nullptr || Series->FParentChart == this) return;
    if (Series->FParentChart != nullptr) Series->FParentChart->RemoveSeries(Series);
    Series->FParentChart = this;
    FSeriesList.push_back(Series);
}

// Unlinks the series without deleting it. A series that is not in the list is left untouched, its
// FParentChart included, so it may still belong to another chart.
void TCustomChart::RemoveSeries(TChartSeries* Series) {
    const auto It = std::find(FSeriesList.begin(), FSeriesList.end(), Series);
    if (It == FSeriesList.end()) return;
    FSeriesList.erase(It);
    Series->FParentChart = nullptr;
}

void TCustomChart::ExchangeSeries(int A, int B) {
    // Called for the range check alone: a bad index raises EListError before anything is swapped.
    Series(A);
    Series(B);
    std::swap(FSeriesList[size_t(A)], FSeriesList[size_t(B)]);
}

void TCustomChart::FreeAllSeries() {
    while (!FSeriesList.empty()) {
        TChartSeries* Series = FSeriesList.back();
        // Unlinked before the delete, so the loop is sure to shrink the list and the destructor
        // finds no chart to call back. Series made with another owner are deleted as well.
        RemoveSeries(Series);
        delete Series;
    }
}

TChartSeries* TCustomChart::Series(int Index) const {
    if (Index < 0 || Index >= SeriesCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FSeriesList[size_t(Index)];
}

// --- the chart's stream ----------------------------------------------------------------------------------

namespace {

const char ChartSignature[] = "VKCHART1";
// Eight characters, without the closing zero of the literal.
constexpr int SignatureSize = 8;

} // namespace

// Writes the signature, the chart's properties, then a list of series. A series consists of its
// class name, its properties, and a nested list of points. LoadChartFromStream reads the same
// sequence, so a change in the order here has to be made there too.
void SaveChartToStream(TCustomChart* Chart, TStream* Stream) {
    Stream->WriteBuffer(ChartSignature, SignatureSize);
    TWriter Writer(Stream);
    Writer.WriteProperties(Chart);
    Writer.WriteListEnd();
    Writer.WriteListBegin();
    for (int I = 0; I < Chart->SeriesCount(); ++I) {
        TChartSeries* Series = Chart->Series(I);
        Writer.WriteString(Series->ClassName());
        Writer.WriteProperties(Series);
        // A component's name is no stored property of its own, but the legend and the chart editor
        // show it: it goes with the series (older streams have none).
        if (!Series->Name().isEmpty()) {
            Writer.WritePropName(QStringLiteral("Name"));
            Writer.WriteString(Series->Name());
        }
        Writer.WriteListEnd();
        Writer.WriteListBegin();
        for (int J = 0; J < Series->Count(); ++J) {
            // Five values make up a point: X, Y, label, colour and null flag. The stream holds no
            // count; the reader goes on until the end of the list and so relies on complete groups
            // of five.
            Writer.WriteFloat(Series->XValues()->Value(J));
            Writer.WriteFloat(Series->YValues()->Value(J));
            Writer.WriteString(Series->Label(J));
            // Widened through quint32 so that a colour with high alpha stays positive: 0xFFFF0000
            // is stored as 4294901760, and the loader cuts it back to 32 bits.
            Writer.WriteInteger(qint64(quint32(Series->PointColor(J))));
            Writer.WriteBoolean(Series->IsNull(J));
        }
        Writer.WriteListEnd();
    }
    Writer.WriteListEnd();
}

void LoadChartFromStream(TCustomChart* Chart, TStream* Stream) {
    // The chart is emptied before the signature is checked, so after a failed load it has no
    // series, neither old nor new ones.
    Chart->FreeAllSeries();
    char Signature[SignatureSize] = {};
    // A stream shorter than the signature is refused in the same way as one with other bytes.
    if (Stream->Read(Signature, SignatureSize) != SignatureSize ||
        !std::equal(Signature, Signature + SignatureSize, ChartSignature))
        throw EReadError(QStringLiteral("Not a chart stream"));
    TReader Reader(Stream);
    try {
        Reader.ReadProperties(Chart);
        Reader.ReadListBegin();
        while (!Reader.EndOfList()) {
            const QString ClassName = Reader.ReadString();
            TClass Class = nullptr;
            for (TClass C : vekChartSeriesClasses())
                if (C->ClassNameIs(ClassName)) Class = C;
            // Only the chart's own series kinds: a stream does not get to make any other class.
            if (Class == nullptr) throw EReadError(QStringLiteral("%1 is not a chart series").arg(ClassName));
            auto* Series = static_cast<TChartSeries*>(Class->Create(Chart));
            // The series joins the chart before its properties are read. If one of the next reads
            // raises, the handler below finds it in the list and deletes it with the others.
            Chart->AddSeries(Series);
            Reader.ReadProperties(Series);
            // The points go in as stored: the stream keeps them in their order already.
            const TChartListOrder Order = Series->XValues()->FOrder;
            // Order is taken after ReadProperties, since it is a stored property that the stream
            // may have set. It is switched off so that InsertPoint appends, and put back once the
            // points are in. With stored X of 3, 1 the points would otherwise change places.
            Series->XValues()->FOrder = TChartListOrder::loNone;
            Reader.ReadListBegin();
            while (!Reader.EndOfList()) {
                const double X = Reader.ReadFloat();
                const double Y = Reader.ReadFloat();
                const QString Label = Reader.ReadString();
                const auto Color = TAlphaColor(quint32(Reader.ReadInt64()));
                const bool Null = Reader.ReadBoolean();
                Series->InsertPoint(X, Y, Label, Color, Null);
            }
            Reader.ReadListEnd();
            Series->XValues()->FOrder = Order;
        }
        Reader.ReadListEnd();
    } catch (...) {
        // Half-loaded series are dropped before the error goes on to the caller. Chart properties
        // already read keep their new values.
        Chart->FreeAllSeries();
        throw;
    }
}

// --- drawing ---------------------------------------------------------------------------------------------

namespace {

// A number fit for drawing: infinities and not-a-number draw as 0, and magnitudes stay within 1e15 so
// that ranges and steps remain finite and distinct.
double Finite(double V) {
    return std::isfinite(V) ? std::clamp(V, -1e15, 1e15) : 0;
}

// A setting of a stream within sane drawing limits.
double Limited(double V, double Low, double High) {
    // An infinity or not-a-number becomes Low, not the nearer limit. Callers choose Low so that it
    // can still be drawn, such as 1 for a pen width.
    return std::isfinite(V) ? std::clamp(V, Low, High) : Low;
}

QColor ToQColor(TAlphaColor C) {
    return QColor::fromRgba(quint32(C));
}

QColor Darker(TAlphaColor C, int Factor = 130) {
    return ToQColor(C).darker(Factor);
}

// Hinting is turned off so that text widths grow evenly with the painter's scale; otherwise labels
// measured at one zoom could outgrow their boxes at another.
QFont ChartFont(double PointSize, bool Bold = false) {
    QFont Font(QStringLiteral("Arial"));
    Font.setPointSizeF(PointSize);
    Font.setBold(Bold);
    Font.setHintingPreference(QFont::PreferNoHinting);
    return Font;
}

Qt::PenStyle ToQtStyle(TPenStyle Style) {
    switch (Style) {
    case TPenStyle::psDash: return Qt::DashLine;
    case TPenStyle::psDot: return Qt::DotLine;
    case TPenStyle::psDashDot: return Qt::DashDotLine;
    case TPenStyle::psDashDotDot: return Qt::DashDotDotLine;
    case TPenStyle::psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

// Builds the Qt pen for a chart pen. Fallback is used where the pen's colour is clTeeColor, and a
// hidden or clear pen draws nothing.
QPen ToQPen(const TTeePen* Pen, TAlphaColor Fallback) {
    if (!Pen->FVisible || Pen->FStyle == TPenStyle::psClear) return QPen(Qt::NoPen);
    QPen Result(ToQColor(Pen->FColor == clTeeColor ? Fallback : Pen->FColor));
    // A width of 0 becomes 1. Qt takes 0 as a cosmetic pen of one pixel, which would not grow with
    // the zoom.
    Result.setWidthF(Limited(Pen->FWidth, 1, 20));
    Result.setStyle(ToQtStyle(Pen->FStyle));
    return Result;
}

QString ValueText(double V) {
    return FormatFloat(QStringLiteral("#,##0.###"), Finite(V));
}

// A step of 1, 2 or 5 times a power of ten that cuts Range into about Parts pieces.
double NiceStep(double Range, int Parts) {
    // The negated test also catches not-a-number, and it keeps zero out of the logarithm below.
    if (!(Range > 0)) return 1;
    const double Raw = Range / std::max(1, Parts);
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    const double F = Raw / Power;
    // F lies from 1 up to 10 and is rounded up to 1, 2, 5 or 10. A range of 92 in 5 parts gives
    // 18.4, so Power is 10, F is 1.84 and the step is 20. Rounding up means about Parts pieces or
    // fewer.
    return (F <= 1 ? 1 : F <= 2 ? 2 : F <= 5 ? 5 : 10) * Power;
}

// One axis: a value range and the pixel range it maps onto. DrawAxesChart keeps two of them, V for
// values and X for categories, and swaps From and To to invert one.
struct Axis {
    double Min = 0, Max = 1, Step = 1;
    // The pixel range the axis maps onto (From for Min, To for Max).
    double From = 0, To = 1;
    // Linear mapping without a limit at the ends. With Min 0, Max 40, From 300 and To 100, the
    // value 10 maps to 250. Values outside the range map outside the pixels and are cut off by the
    // clip rectangle when the series are drawn.
    double Map(double V) const {
        if (Max == Min) return From;
        return From + (Finite(V) - Min) * (To - From) / (Max - Min);
    }
};

// Paints one chart once. Paint runs the steps in order, and the Draw methods for titles and legend
// return the area they leave free. Depth3D and Offset3D are set inside DrawAxesChart after the
// plot's size is known; what is drawn from there on uses them. Chart and painter are borrowed, not
// owned.
class ChartPainter {
public:
    ChartPainter(TCustomChart* AChart, QPainter& APainter) : Chart(AChart), P(APainter) {}
    void Paint(const QRectF& Rect);

private:
    std::vector<TChartSeries*> ActiveSeries() const;
    QRectF DrawTitle(TChartTitle* Title, QRectF Area, bool AtTop);
    QRectF DrawLegend(QRectF Area);
    void DrawPie(TChartSeries* Series, const QRectF& Area);
    void DrawAxesChart(const std::vector<TChartSeries*>& List, QRectF Area);
    void DrawMark(TChartSeries* Series, int Index, QPointF At, double Total);
    QString MarkText(TChartSeries* Series, int Index, double Total) const;
    QString XLabel(TChartSeries* Series, int Index) const;

    TCustomChart* Chart;
    QPainter& P;
    bool Depth3D = false;
    QPointF Offset3D;
};

// The visible series in chart order. That order decides which one is drawn on top and which comes
// first; the first one selects pie, upright or turned drawing.
std::vector<TChartSeries*> ChartPainter::ActiveSeries() const {
    std::vector<TChartSeries*> Result;
    for (int I = 0; I < Chart->SeriesCount(); ++I)
        if (Chart->Series(I)->Active()) Result.push_back(Chart->Series(I));
    return Result;
}

// Draws the title line by line at the top or bottom edge and returns the area without the strip it
// used. Two lines of 12 pixels take 28, padding included. A hidden or empty title takes no room at
// all.
QRectF ChartPainter::DrawTitle(TChartTitle* Title, QRectF Area, bool AtTop) {
    if (!Title->FVisible || Title->FText.isEmpty()) return Area;
    P.setFont(ChartFont(Limited(Title->FFontSize, 1, 144), Title->FFontBold));
    P.setPen(ToQColor(Title->FFontColor));
    const QStringList Lines = Title->FText.split(u'\n');
    const double LineHeight = QFontMetricsF(P.font()).height();
    const double Height = LineHeight * Lines.size() + 4;
    const double Top = AtTop ? Area.top() + 2 : Area.bottom() - Height + 2;
    for (int I = 0; I < Lines.size(); ++I)
        P.drawText(QRectF(Area.left(), Top + I * LineHeight, Area.width(), LineHeight), Qt::AlignCenter,
                   QString(Lines[I]).remove(u'\r'));
    if (AtTop)
        Area.setTop(Area.top() + Height);
    else
        Area.setBottom(Area.bottom() - Height);
    return Area;
}

// The text under a point: its label, or else its X as a date or as a number.
QString ChartPainter::XLabel(TChartSeries* Series, int Index) const {
    const QString Label = Series->Label(Index);
    if (!Label.isEmpty()) return Label;
    const double X = Series->XValues()->Value(Index);
    return Series->XValues()->FDateTime ? DateToStr(X) : ValueText(X);
}

// Collects the rows, measures them, places the box at one side of Area and returns what is left
// for the chart. Nothing is cut off when the legend is hidden or has no rows.
QRectF ChartPainter::DrawLegend(QRectF Area) {
    TChartLegend* Legend = Chart->Legend();
    const std::vector<TChartSeries*> List = ActiveSeries();
    if (!Legend->FVisible || List.empty()) return Area;
    struct Item {
        QString Text;
        TAlphaColor Color;
    };
    std::vector<Item> Items;
    // A legend of values lists the points of the first active series; otherwise there is one row
    // per active series. lsAuto takes values when exactly one series is active, which suits a pie.
    const bool Values = Legend->FLegendStyle == TLegendStyle::lsValues ||
                        (Legend->FLegendStyle == TLegendStyle::lsAuto && List.size() == 1);
    if (Values) {
        TChartSeries* S = List.front();
        double Total = 0;
        // Magnitudes are summed, so that negative values count as shares too: 30, -10 and 60 give
        // 30%, 10% and 60%. Nulls add nothing to the total but still get a row below.
        for (int I = 0; I < S->Count(); ++I)
            if (!S->IsNull(I)) Total += std::fabs(Finite(S->YValues()->Value(I)));
        for (int I = 0; I < S->Count(); ++I) {
            const QString Label = S->Label(I);
            const double V = S->YValues()->Value(I);
            const QString Percent = Total > 0 ? FormatFloat("0.##", 100 * std::fabs(Finite(V)) / Total) + u'%'
                                              : QStringLiteral("0%");
            QString Text;
            switch (Legend->FTextStyle) {
            case TLegendTextStyle::ltsPlain: Text = Label; break;
            case TLegendTextStyle::ltsLeftValue: Text = ValueText(V) + u' ' + Label; break;
            case TLegendTextStyle::ltsRightValue: Text = Label + u' ' + ValueText(V); break;
            case TLegendTextStyle::ltsLeftPercent: Text = Percent + u' ' + Label; break;
            case TLegendTextStyle::ltsRightPercent: Text = Label + u' ' + Percent; break;
            case TLegendTextStyle::ltsXValue: Text = ValueText(S->XValues()->Value(I)); break;
            }
            // Trimming removes the blank that is left over when a point has no label.
            Items.push_back({Text.trimmed(), S->ValueColor(I)});
        }
    } else {
        for (TChartSeries* S : List) {
            QString Text = S->Title();
            if (Text.isEmpty()) Text = S->Name();
            if (Legend->FLegendStyle == TLegendStyle::lsLastValues && S->Count() > 0)
                Text = ValueText(S->YValues()->Value(S->Count() - 1)) + u' ' + Text;
            // The same choice of colour as for lines in DrawAxesChart: the series' own, else that
            // of its first point, else the first of the palette. Both have to change together, or
            // swatch and line stop matching.
            Items.push_back({Text.trimmed(), S->SeriesColor() != clTeeColor ? S->SeriesColor()
                                             : S->Count() > 0               ? S->ValueColor(0)
                                                                            : PaletteColor(0)});
        }
    }
    if (Items.empty()) return Area;
    P.setFont(ChartFont(8));
    const QFontMetricsF Metrics(P.font());
    const double LineHeight = Metrics.height() + 2, Swatch = Metrics.height() * 0.8;
    double TextWidth = 0;
    for (const Item& I : Items) TextWidth = std::max(TextWidth, Metrics.horizontalAdvance(I.Text));
    const bool Vertical =
        Legend->FAlignment == TLegendAlignment::laLeft || Legend->FAlignment == TLegendAlignment::laRight;
    // All items get the width of the longest text, which keeps the entries of a horizontal legend
    // at even distances.
    const double ItemWidth = Swatch + 6 + TextWidth + 8;
    double Width = 0, Height = 0;
    if (Vertical) {
        // The box takes at most half the width at the side, and at most the full height, so room
        // for the chart remains. With a font height of 13 a row is 15 high and three rows make a
        // box of 51.
        Width = std::min(ItemWidth + 4, Area.width() / 2);
        Height = std::min(LineHeight * Items.size() + 6, Area.height());
    } else {
        Width = std::min(ItemWidth * Items.size() + 4, Area.width());
        Height = LineHeight + 6;
    }
    QRectF Box;
    switch (Legend->FAlignment) {
    case TLegendAlignment::laLeft:
        Box = QRectF(Area.left() + 4, Area.top() + (Area.height() - Height) / 2, Width, Height);
        Area.setLeft(Box.right() + 6);
        break;
    case TLegendAlignment::laRight:
        Box = QRectF(Area.right() - Width - 4, Area.top() + (Area.height() - Height) / 2, Width, Height);
        Area.setRight(Box.left() - 6);
        break;
    case TLegendAlignment::laTop:
        Box = QRectF(Area.left() + (Area.width() - Width) / 2, Area.top() + 2, Width, Height);
        Area.setTop(Box.bottom() + 4);
        break;
    case TLegendAlignment::laBottom:
        Box = QRectF(Area.left() + (Area.width() - Width) / 2, Area.bottom() - Height - 2, Width, Height);
        Area.setBottom(Box.top() - 4);
        break;
    }
    P.setBrush(ToQColor(Legend->FColor));
    P.setPen(Legend->FFrameVisible ? QPen(Qt::black) : QPen(Qt::NoPen));
    P.drawRect(Box);
    P.save();
    // The box may be smaller than its rows because of the limits above; the clip keeps swatches
    // and texts that do not fit from running into the chart.
    P.setClipRect(Box);
    for (size_t I = 0; I < Items.size(); ++I) {
        const double X = Vertical ? Box.left() + 4 : Box.left() + 4 + ItemWidth * double(I);
        const double Y = Vertical ? Box.top() + 3 + LineHeight * double(I) : Box.top() + 3;
        if (Y > Box.bottom()) break;
        P.setPen(Qt::black);
        P.setBrush(ToQColor(Items[I].Color));
        P.drawRect(QRectF(X, Y + (LineHeight - Swatch) / 2, Swatch, Swatch));
        P.drawText(QRectF(X + Swatch + 6, Y, TextWidth + 4, LineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   Items[I].Text);
    }
    P.restore();
    return Area;
}

// The text of a point's mark for the chosen style. Total is the sum of magnitudes over the
// non-null points and matters to the percent styles; a total of 0 shows as 0%. The plain label
// style falls back to the value when the point has no label.
QString ChartPainter::MarkText(TChartSeries* Series, int Index, double Total) const {
    const double V = Series->YValues()->Value(Index);
    const QString Label = Series->Label(Index);
    const QString Percent =
        (Total > 0 ? FormatFloat("0.##", 100 * std::fabs(Finite(V)) / Total) : QStringLiteral("0")) + u'%';
    switch (Series->Marks()->FStyle) {
    case TSeriesMarksStyle::smsValue: return ValueText(V);
    case TSeriesMarksStyle::smsPercent:
    case TSeriesMarksStyle::smsPercentTotal: return Percent;
    case TSeriesMarksStyle::smsLabel:
    case TSeriesMarksStyle::smsLegend: return Label.isEmpty() ? ValueText(V) : Label;
    case TSeriesMarksStyle::smsLabelPercent:
    case TSeriesMarksStyle::smsLabelPercentTotal: return Label + u' ' + Percent;
    case TSeriesMarksStyle::smsLabelValue: return Label + u' ' + ValueText(V);
    case TSeriesMarksStyle::smsXValue: return ValueText(Series->XValues()->Value(Index));
    }
    return QString();
}

// Draws a framed text centred over At with the box's lower edge on At. Callers shift At themselves
// where the mark should sit beside a shape instead of above it.
void ChartPainter::DrawMark(TChartSeries* Series, int Index, QPointF At, double Total) {
    const QString Text = MarkText(Series, Index, Total).trimmed();
    if (Text.isEmpty()) return;
    P.setFont(ChartFont(7));
    const QFontMetricsF Metrics(P.font());
    const QRectF Box(At.x() - Metrics.horizontalAdvance(Text) / 2 - 3, At.y() - Metrics.height() - 2,
                     Metrics.horizontalAdvance(Text) + 6, Metrics.height() + 2);
    P.setPen(Qt::black);
    P.setBrush(ToQColor(Series->Marks()->FColor));
    P.drawRect(Box);
    P.drawText(Box, Qt::AlignCenter, Text);
}

// Draws the series as slices of an ellipse: first the darker side of the disc, then the top, then
// the marks. Values count by magnitude and nulls are left out, in the total as well as in the
// slices, so the spans add up to 360 degrees.
void ChartPainter::DrawPie(TChartSeries* Series, const QRectF& Area) {
    double Total = 0;
    for (int I = 0; I < Series->Count(); ++I)
        if (!Series->IsNull(I)) Total += std::fabs(Finite(Series->YValues()->Value(I)));
    const bool Marks = Series->Marks()->FVisible;
    // Marks stand outside the ellipse and need the wider margin: in an area of 200 by 150 the
    // radius is 47 with marks and 69 without.
    const double Margin = Marks ? 28 : 6;
    double Radius = std::min(Area.width(), Area.height()) / 2 - Margin;
    if (Radius < 2) return;
    // The elevation tilts the pie away from the viewer: 270 and 90 degrees see it edge-on.
    double Squash = 1, Thick = 0;
    if (Chart->FView3D) {
        // At an elevation of 345 the sine is about -0.26, which squashes the height to 0.74 of the
        // width. The lower limit of 0.35 keeps a steeply tilted pie readable. With a radius of 100
        // and 15 percent depth the disc is 9 thick.
        const double Tilt = std::fabs(std::sin(Chart->View3DOptions()->FElevation * M_PI / 180.0));
        Squash = std::clamp(1 - Tilt, 0.35, 1.0);
        Thick = std::min(40.0, Radius * Limited(Chart->FChart3DPercent, 0, 100) / 100.0 * 0.6);
    }
    const double RX = Radius, RY = Radius * Squash;
    const QPointF Centre = Area.center() - QPointF(0, Thick / 2);
    const QRectF Ellipse(Centre.x() - RX, Centre.y() - RY, 2 * RX, 2 * RY);
    // All values are zero or null, or there are no points: an empty outline is drawn, and the
    // division by Total below is avoided.
    if (Total <= 0) {
        P.setPen(Qt::black);
        P.setBrush(Qt::NoBrush);
        P.drawEllipse(Ellipse);
        return;
    }
    // Walks the slices with their start and span in sixteenths of a degree, the unit of drawPie,
    // where a full circle is 5760. The side, the top and the marks share it, so they agree on
    // every edge.
    const auto ForEachSlice = [&](const std::function<void(int, int, int)>& Slice) {
        double Start = 0;
        if (auto* Pie = dynamic_cast<TPieSeries*>(Series)) Start = Pie->FRotationAngle % 360;
        for (int I = 0; I < Series->Count(); ++I) {
            if (Series->IsNull(I)) continue;
            const double Span = 360.0 * std::fabs(Finite(Series->YValues()->Value(I))) / Total;
            // Both edges are rounded from the running angle and the span is their difference, so
            // rounding leaves no gaps. Seven equal slices of 51.43 degrees get spans of 823 or 822
            // that still sum to 5760.
            const int A = int(std::lround(Start * 16)), B = int(std::lround((Start + Span) * 16)) - A;
            // A slice too thin for a sixteenth of a degree is not drawn, but Start still moves on
            // by its true span.
            if (B > 0) Slice(I, A, B);
            Start += Span;
        }
    };
    // The side is built from darker copies of the pie, one pixel apart, from the lowest up. The
    // top is painted last and covers all but the lower rim.
    for (int T = int(std::ceil(Thick)); T >= 1; --T)
        ForEachSlice([&](int I, int A, int B) {
            P.setPen(Qt::NoPen);
            P.setBrush(Darker(Series->ValueColor(I)));
            P.drawPie(Ellipse.translated(0, T), A, B);
        });
    ForEachSlice([&](int I, int A, int B) {
        P.setPen(QPen(Qt::black, 1));
        P.setBrush(ToQColor(Series->ValueColor(I)));
        P.drawPie(Ellipse, A, B);
    });
    if (Marks)
        ForEachSlice([&](int I, int A, int B) {
            // The middle of the slice in radians. Qt measures pie angles anticlockwise while y
            // grows downwards, hence the minus before the sine. The extra 8 lowers the point
            // because DrawMark puts its box above it.
            const double Mid = (A + B / 2.0) / 16.0 * M_PI / 180.0;
            const QPointF At(Centre.x() + (RX + 14) * std::cos(Mid),
                             Centre.y() - (RY + 14) * std::sin(Mid) + 8);
            DrawMark(Series, I, At, Total);
        });
}

void ChartPainter::DrawAxesChart(const std::vector<TChartSeries*>& List, QRectF Area) {
    // Horizontal bars turn the chart: values run along the bottom, categories up the left side.
    const bool Turned = dynamic_cast<THorizBarSeries*>(List.front()) != nullptr;
    // From here on the code speaks of a value axis and a category axis, and these two pick the
    // matching chart axis. In a turned chart the settings of BottomAxis therefore govern the
    // values.
    TChartAxis* ValueAxisProps = Turned ? Chart->BottomAxis() : Chart->LeftAxis();
    TChartAxis* CatAxisProps = Turned ? Chart->LeftAxis() : Chart->BottomAxis();

    // Ranges.
    double VMin = std::numeric_limits<double>::max(), VMax = -VMin;
    double XMin = VMin, XMax = -VMin;
    int BarSeries = 0;
    std::vector<double> StackPos, StackNeg;
    for (TChartSeries* S : List) {
        auto* Bar = dynamic_cast<TCustomBarSeries*>(S);
        if (Bar != nullptr) ++BarSeries;
        const bool Stacked = Bar != nullptr && (Bar->FMultiBar == TMultiBar::mbStacked ||
                                                Bar->FMultiBar == TMultiBar::mbStacked100);
        for (int I = 0; I < S->Count(); ++I) {
            // Nulls widen the X range but not the value range: their slot stays free on the axis,
            // and the 0 they carry does not pull the scale down.
            XMin = std::min(XMin, Finite(S->XValues()->Value(I)));
            XMax = std::max(XMax, Finite(S->XValues()->Value(I)));
            if (S->IsNull(I)) continue;
            double V = Finite(S->YValues()->Value(I));
            if (Stacked) {
                // Stacked bars reach the sum of the bars below them, so the range needs the
                // running sums. Positive and negative values pile up apart: 3, 4 and -2 at one
                // index reach from -2 to 7. The sums go by point index, not by X, as they do in
                // the drawing loop.
                if (StackPos.size() <= size_t(I))
                    StackPos.resize(size_t(I) + 1), StackNeg.resize(size_t(I) + 1);
                (V >= 0 ? StackPos : StackNeg)[size_t(I)] += V;
                V = V >= 0 ? StackPos[size_t(I)] : StackNeg[size_t(I)];
            }
            VMin = std::min(VMin, V);
            VMax = std::max(VMax, V);
        }
    }
    // No series had a value to offer, so the limits still hold their crossed starting values; 0 to
    // 1 stands in for them.
    if (VMin > VMax) VMin = 0, VMax = 1;
    if (XMin > XMax) XMin = 0, XMax = 1;
    // Bars grow from zero, so zero has to lie within the range, as it does when an area series
    // comes first. Values of 50 to 60 then give a scale from 0 instead of one from 50.
    if (BarSeries > 0 || dynamic_cast<TAreaSeries*>(List.front()) != nullptr) {
        VMin = std::min(VMin, 0.0);
        VMax = std::max(VMax, 0.0);
    }
    Axis V, X;
    if (ValueAxisProps->FAutomatic) {
        // A single value would leave a range of zero, with no step and nothing to divide by; it
        // gets one unit of room on both sides.
        if (VMin == VMax) VMin -= 1, VMax += 1;
        V.Step = ValueAxisProps->FIncrement > 0 ? ValueAxisProps->FIncrement : NiceStep(VMax - VMin, 5);
        // The ends move outwards to whole steps: values from 3 to 95 get a step of 20 and an axis
        // from 0 to 100.
        V.Min = std::floor(VMin / V.Step) * V.Step;
        V.Max = std::ceil(VMax / V.Step) * V.Step;
    } else {
        V.Min = Finite(ValueAxisProps->FMinimum);
        V.Max = Finite(ValueAxisProps->FMaximum);
        // A maximum that is not above the minimum would turn or flatten the scale, so the axis
        // becomes one unit long.
        if (!(V.Max > V.Min)) V.Max = V.Min + 1;
        V.Step = ValueAxisProps->FIncrement > 0 ? ValueAxisProps->FIncrement : NiceStep(V.Max - V.Min, 5);
    }
    // Too many ticks would only smear the axis.
    if (!std::isfinite(V.Step) || !(V.Step > 0) || (V.Max - V.Min) / V.Step > 50)
        V.Step = NiceStep(V.Max - V.Min, 5);
    // Ticks are counted, not summed up: a step lost in the rounding of a large value cannot stall.
    const int TickCount = int(std::min(200.0, std::floor((V.Max - V.Min) / V.Step + 0.5)));
    const auto Tick = [&](int I) { return V.Min + I * V.Step; };
    // Labelled points stand for categories: half a slot of room on either side keeps the first and last
    // whole.
    bool Labelled = false;
    for (TChartSeries* S : List)
        for (int I = 0; I < S->Count() && !Labelled; ++I) Labelled = !S->Label(I).isEmpty();
    // Labels on X 0 to 3 give an axis from -0.5 to 3.5, four slots of equal width. Bars need the
    // same room for their outer halves, and a single X needs it for a range above zero.
    const double Pad = BarSeries > 0 || XMin == XMax || Labelled ? 0.5 : 0;
    X.Min = XMin - Pad;
    X.Max = XMax + Pad;
    // Fixed category limits replace the padded range as a whole, and just when they are in order;
    // otherwise the automatic range stays.
    if (!CatAxisProps->FAutomatic && Finite(CatAxisProps->FMaximum) > Finite(CatAxisProps->FMinimum))
        X.Min = Finite(CatAxisProps->FMinimum), X.Max = Finite(CatAxisProps->FMaximum);

    // Room for the axis labels and titles.
    P.setFont(ChartFont(7.5));
    const QFontMetricsF Metrics(P.font());
    double ValueLabelWidth = 0;
    // Measures the texts of the ticks so that the left margin fits the widest one. In an upright
    // chart the labels are later drawn into exactly this width.
    for (int I = 0; I <= TickCount; ++I)
        ValueLabelWidth = std::max(ValueLabelWidth, Metrics.horizontalAdvance(ValueText(Tick(I))));
    double CatLabelWidth = 0;
    if (Turned)
        for (int I = 0; I < List.front()->Count(); ++I)
            CatLabelWidth = std::max(CatLabelWidth, Metrics.horizontalAdvance(XLabel(List.front(), I)));
    const bool AxesShown = Chart->FAxisVisible;
    double Left = 4, Bottom = 4;
    if (AxesShown) {
        // Category names up the left side may be long, so they get at most a third of the area;
        // longer ones are shortened with an ellipsis when drawn.
        const double LeftLabels = Turned ? std::min(CatLabelWidth, Area.width() / 3) : ValueLabelWidth;
        if (Chart->LeftAxis()->FVisible && Chart->LeftAxis()->FLabels) Left += LeftLabels + 6;
        if (Chart->BottomAxis()->FVisible && Chart->BottomAxis()->FLabels) Bottom += Metrics.height() + 4;
        if (!Chart->LeftAxis()->Title()->FCaption.isEmpty()) Left += Metrics.height() + 4;
        if (!Chart->BottomAxis()->Title()->FCaption.isEmpty()) Bottom += Metrics.height() + 4;
    }
    QRectF Plot(Area.left() + Left, Area.top() + 6, Area.width() - Left - 10, Area.height() - Bottom - 6);
    // Labels and titles have used up the area; nothing of the plot is drawn then.
    if (Plot.width() < 4 || Plot.height() < 4) return;
    Depth3D = Chart->FView3D;
    if (Depth3D) {
        // The depth is a share of the shorter side. For a plot of 400 by 200, 15 percent gives 30,
        // and at 45 degrees the back plane lies about 21 pixels to the right and 21 up. The front
        // plane gives up that much at its right and top, so that both planes fit.
        const double D =
            std::min(Plot.width(), Plot.height()) * Limited(Chart->FChart3DPercent, 0, 100) / 100.0;
        const double Angle = Chart->View3DOptions()->FOrthoAngle * M_PI / 180.0;
        Offset3D = QPointF(D * std::cos(Angle), -D * std::sin(Angle));
        Plot.setRight(Plot.right() - Offset3D.x());
        Plot.setTop(Plot.top() - Offset3D.y());
    }
    // The front plane is Plot; the back plane is Plot moved by Offset3D.
    const QRectF Back = Plot.translated(Offset3D);
    // Pixel y grows downwards, so upright values run from the bottom edge to the top one. In a
    // turned chart the first category stands at the bottom. This has to follow the depth step,
    // which still moves the edges of Plot.
    if (Turned) {
        V.From = Plot.left(), V.To = Plot.right();
        X.From = Plot.bottom(), X.To = Plot.top();
    } else {
        V.From = Plot.bottom(), V.To = Plot.top();
        X.From = Plot.left(), X.To = Plot.right();
    }
    if (ValueAxisProps->FInverted) std::swap(V.From, V.To);
    if (CatAxisProps->FInverted) std::swap(X.From, X.To);

    // Walls.
    P.setPen(QPen(Qt::black, 1));
    if (Chart->BackWall()->FVisible) {
        P.setBrush(ToQColor(Chart->BackWall()->FColor));
        P.drawRect(Back);
    }
    if (Depth3D && Chart->FView3DWalls) {
        if (Chart->LeftWall()->FVisible) {
            P.setBrush(ToQColor(Chart->LeftWall()->FColor));
            P.drawPolygon(QPolygonF({Plot.topLeft(), Back.topLeft(), Back.bottomLeft(), Plot.bottomLeft()}));
        }
        if (Chart->BottomWall()->FVisible) {
            P.setBrush(ToQColor(Chart->BottomWall()->FColor));
            P.drawPolygon(
                QPolygonF({Plot.bottomLeft(), Back.bottomLeft(), Back.bottomRight(), Plot.bottomRight()}));
        }
    }

    // Grid and value labels.
    P.setFont(ChartFont(7.5));
    // Swaps the coordinates for a turned chart, so callers can give value and category without
    // knowing the direction.
    const auto ValuePoint = [&](double Value, double Cat) {
        return Turned ? QPointF(V.Map(Value), X.Map(Cat)) : QPointF(X.Map(Cat), V.Map(Value));
    };
    for (int I = 0; I <= TickCount; ++I) {
        const double T = Tick(I);
        const double Pos = V.Map(T);
        if (ValueAxisProps->Grid()->FVisible) {
            P.setPen(ToQPen(ValueAxisProps->Grid(), TAlphaColor(0xFFC8C8C8u)));
            // Grid lines lie on the back plane, so the offset is added to the tick's position; the
            // tick labels further down stay with the front plane. Without depth the offset is zero
            // and both coincide.
            if (Turned)
                P.drawLine(QPointF(Pos + Offset3D.x(), Back.top()),
                           QPointF(Pos + Offset3D.x(), Back.bottom()));
            else
                P.drawLine(QPointF(Back.left(), Pos + Offset3D.y()),
                           QPointF(Back.right(), Pos + Offset3D.y()));
        }
        if (AxesShown && ValueAxisProps->FVisible && ValueAxisProps->FLabels &&
            ValueAxisProps->FLabelStyle != TAxisLabelStyle::talNone) {
            P.setPen(Qt::black);
            // Rounding can leave a tick just beside zero: from a fixed minimum of -0.6 with a step
            // of 0.2, the third tick comes to about 1e-16. Anything this small against the step is
            // written as a plain 0.
            const QString Text = ValueText(std::fabs(T) < V.Step * 1e-9 ? 0 : T);
            if (Turned)
                P.drawText(QRectF(Pos - 40, Plot.bottom() + 2, 80, Metrics.height()), Qt::AlignCenter, Text);
            else
                P.drawText(QRectF(Plot.left() - 4 - ValueLabelWidth, Pos - Metrics.height() / 2,
                                  ValueLabelWidth, Metrics.height()),
                           Qt::AlignRight | Qt::AlignVCenter, Text);
        }
    }
    // Category labels from the first series that has points; overlapping ones are left out.
    if (AxesShown && CatAxisProps->FVisible && CatAxisProps->FLabels &&
        CatAxisProps->FLabelStyle != TAxisLabelStyle::talNone) {
        P.setPen(Qt::black);
        double LastEnd = -std::numeric_limits<double>::max();
        TChartSeries* S = List.front();
        for (int I = 0; I < S->Count(); ++I) {
            const QString Text = XLabel(S, I);
            const double Pos = X.Map(S->XValues()->Value(I));
            if (Turned) {
                // Turned labels are right-aligned against the plot. CatLabelWidth is the full
                // width of the longest name, as the limit of a third applies to the margin.
                P.drawText(QRectF(Plot.left() - 4 - CatLabelWidth, Pos - Metrics.height() / 2, CatLabelWidth,
                                  Metrics.height()),
                           Qt::AlignRight | Qt::AlignVCenter,
                           Metrics.elidedText(Text, Qt::ElideRight, CatLabelWidth));
            } else {
                const double W = Metrics.horizontalAdvance(Text);
                // A label must start at least 4 pixels after the last one drawn. If one of width
                // 40 at 100 ends at 120, the next at 140 would start at 120 and is left out; one
                // at 150 starts at 130 and is drawn. LastEnd stays as it is for a label left out.
                if (Pos - W / 2 < LastEnd + 4) continue;
                P.drawText(QRectF(Pos - W / 2 - 1, Plot.bottom() + 2, W + 2, Metrics.height()),
                           Qt::AlignCenter, Text);
                LastEnd = Pos + W / 2;
            }
        }
    }
    if (AxesShown) {
        P.setPen(Qt::black);
        const QString LeftTitle = Chart->LeftAxis()->Title()->FCaption;
        if (!LeftTitle.isEmpty()) {
            P.save();
            // The origin moves to the middle of the title strip before the turn, so the rectangle
            // can be given around zero, with the plot's height as the width of the text line.
            // Restoring the painter undoes the move and the turn.
            P.translate(Area.left() + 2 + Metrics.height() / 2, Plot.center().y());
            P.rotate(-90);
            P.drawText(QRectF(-Plot.height() / 2, -Metrics.height() / 2, Plot.height(), Metrics.height()),
                       Qt::AlignCenter, LeftTitle);
            P.restore();
        }
        const QString BottomTitle = Chart->BottomAxis()->Title()->FCaption;
        if (!BottomTitle.isEmpty())
            P.drawText(
                QRectF(Plot.left(), Area.bottom() - Metrics.height() - 2, Plot.width(), Metrics.height()),
                Qt::AlignCenter, BottomTitle);
        if (Chart->LeftAxis()->FVisible) P.drawLine(Plot.topLeft(), Plot.bottomLeft());
        if (Chart->BottomAxis()->FVisible) P.drawLine(Plot.bottomLeft(), Plot.bottomRight());
    }

    // Series, back to front.
    P.save();
    // Covers the front and back plane plus a pixel for the outlines. Values beyond fixed axis
    // limits, which Map does not hold back, are cut off here.
    P.setClipRect(Plot.united(Back).adjusted(-1, -1, 1, 1));
    P.setRenderHint(QPainter::Antialiasing, true);
    // The pixels one unit of X takes up, whichever way the axis runs. Bar widths are shares of it,
    // so bars fit their slots when X goes up in steps of 1.
    const double Slot = std::fabs(X.Map(1) - X.Map(0));
    int BarIndex = 0;
    // The upper and lower ends of the stacks so far, by point index. They live across the series,
    // so that a stacked bar starts where the one before it ended.
    std::vector<double> BaseUp, BaseDown;
    for (TChartSeries* S : List) {
        // The sum of magnitudes without nulls, needed for the percent styles of the marks.
        double Total = 0;
        for (int I = 0; I < S->Count(); ++I)
            if (!S->IsNull(I)) Total += std::fabs(Finite(S->YValues()->Value(I)));
        if (auto* Bar = dynamic_cast<TCustomBarSeries*>(S)) {
            const bool Stacked =
                Bar->FMultiBar == TMultiBar::mbStacked || Bar->FMultiBar == TMultiBar::mbStacked100;
            const int Side = Bar->FMultiBar == TMultiBar::mbSide && !Stacked ? BarSeries : 1;
            // Side-by-side series share the slot. With a slot of 60, 70 percent and two bar
            // series, a bar is 21 wide and the shifts are -10.5 and +10.5, which centres the pair
            // on the category.
            const double Width = Slot * std::clamp(Bar->FBarWidthPercent, 1, 100) / 100.0 / Side;
            const double Shift = (Side > 1 ? BarIndex - (Side - 1) / 2.0 : 0) * Width;
            for (int I = 0; I < S->Count(); ++I) {
                if (S->IsNull(I)) continue;
                double From = 0, To = Finite(S->YValues()->Value(I));
                if (Stacked) {
                    // The sign of the point's own value picks the stack, before the base is added.
                    // Values 3 and 4 draw from 0 to 3 and from 3 to 7, while -2 goes from 0 down
                    // to -2.
                    auto& Base = To >= 0 ? BaseUp : BaseDown;
                    if (Base.size() <= size_t(I)) Base.resize(size_t(I) + 1);
                    From = Base[size_t(I)];
                    To += From;
                    Base[size_t(I)] = To;
                }
                // In a turned chart categories run upwards, against pixel y, so the shift changes
                // sign; the first series then sits lowest in its group.
                const double C = X.Map(S->XValues()->Value(I)) + (Turned ? -Shift : Shift);
                const QPointF A =
                    Turned ? QPointF(V.Map(From), C - Width / 2) : QPointF(C - Width / 2, V.Map(From));
                const QPointF B =
                    Turned ? QPointF(V.Map(To), C + Width / 2) : QPointF(C + Width / 2, V.Map(To));
                // Normalized because a negative value or an inverted axis puts the second corner
                // before the first; the 3D faces below rely on a proper left, right, top and
                // bottom.
                const QRectF R = QRectF(A, B).normalized();
                const TAlphaColor Color = S->ValueColor(I);
                P.setPen(ToQPen(Bar->BarPen(), TAlphaColor(0xFF000000u)));
                const bool Pyramid =
                    Bar->FBarStyle == TBarStyle::bsPyramid || Bar->FBarStyle == TBarStyle::bsInvPyramid;
                if (Pyramid) {
                    // The base stands on the value the bar starts from, the tip at the value it reaches;
                    // the inverted pyramid the other way round.
                    const bool Inverted = Bar->FBarStyle == TBarStyle::bsInvPyramid;
                    const double Base = V.Map(Inverted ? To : From), Tip = V.Map(Inverted ? From : To);
                    const QPolygonF Shape =
                        Turned
                            ? QPolygonF({QPointF(Base, R.top()), QPointF(Base, R.bottom()), QPointF(Tip, C)})
                            : QPolygonF({QPointF(R.left(), Base), QPointF(R.right(), Base), QPointF(C, Tip)});
                    P.setBrush(ToQColor(Color));
                    P.drawPolygon(Shape);
                } else if (Depth3D) {
                    // The top and the right face, in two darker shades, are drawn before the front
                    // so that its outline stays whole. The factor 0.8 stops the bar short of the
                    // back wall.
                    const QPointF D = Offset3D * 0.8;
                    P.setBrush(Darker(Color, 115));
                    P.drawPolygon(QPolygonF({R.topLeft(), R.topLeft() + D, R.topRight() + D, R.topRight()}));
                    P.setBrush(Darker(Color, 150));
                    P.drawPolygon(
                        QPolygonF({R.topRight(), R.topRight() + D, R.bottomRight() + D, R.bottomRight()}));
                }
                if (!Pyramid) {
                    P.setBrush(ToQColor(Color));
                    P.drawRect(R);
                }
                if (S->Marks()->FVisible)
                    DrawMark(S, I,
                             Turned ? QPointF(R.right() + 20, R.center().y() + 6)
                                    : QPointF(R.center().x(), R.top() - 2),
                             Total);
            }
            // Counts bar series alone, so lines between them leave no gap in the group. It has to
            // advance before the loop goes on to the next series.
            ++BarIndex;
            continue;
        }
        if (!S->UsesAxes()) continue;
        // Lines, areas, points and fast lines: runs of points between nulls.
        std::vector<QPolygonF> Runs(1);
        for (int I = 0; I < S->Count(); ++I) {
            if (S->IsNull(I)) {
                // A null ends the current run. Points 1, 2, null, 4 give the runs 1, 2 and 4, and
                // the line breaks between them. Several nulls in a row open no further empty runs.
                if (!Runs.back().isEmpty()) Runs.emplace_back();
                continue;
            }
            Runs.back() << ValuePoint(Finite(S->YValues()->Value(I)), S->XValues()->Value(I));
        }
        const TAlphaColor Color = S->SeriesColor() != clTeeColor ? S->SeriesColor()
                                  : S->Count() > 0               ? S->ValueColor(0)
                                                                 : PaletteColor(0);
        const TTeePen* Pen = nullptr;
        if (auto* Custom = dynamic_cast<TCustomSeries*>(S)) Pen = Custom->LinePen();
        if (auto* Fast = dynamic_cast<TFastLineSeries*>(S)) Pen = Fast->LinePen();
        const bool IsArea = dynamic_cast<TAreaSeries*>(S) != nullptr;
        const bool IsPoint = dynamic_cast<TPointSeries*>(S) != nullptr;
        for (const QPolygonF& Run : Runs) {
            if (Run.isEmpty()) continue;
            if (IsArea) {
                // An area is closed along the zero line, or along the nearer end of the axis if
                // zero is not on it: with an axis from 10 to 50 it goes down to 10.
                const double Zero = V.Map(std::clamp(0.0, V.Min, V.Max));
                QPolygonF Shape = Run;
                Shape << QPointF(Run.last().x(), Zero) << QPointF(Run.first().x(), Zero);
                if (Depth3D) {
                    P.setPen(Qt::NoPen);
                    P.setBrush(Darker(Color, 130));
                    P.drawPolygon(Shape.translated(Offset3D * 0.8));
                }
                P.setPen(ToQPen(Pen, TAlphaColor(0xFF000000u)));
                P.setBrush(ToQColor(Color));
                P.drawPolygon(Shape);
            } else if (!IsPoint) {
                // Joins each pair of neighbouring points with a ribbon towards the back. Fast
                // lines go without it and stay flat.
                if (Depth3D && dynamic_cast<TFastLineSeries*>(S) == nullptr)
                    for (int I = 0; I + 1 < Run.size(); ++I) {
                        P.setPen(QPen(Darker(Color, 160), 1));
                        P.setBrush(Darker(Color, 120));
                        P.drawPolygon(QPolygonF(
                            {Run[I], Run[I + 1], Run[I + 1] + Offset3D * 0.8, Run[I] + Offset3D * 0.8}));
                    }
                P.setPen(ToQPen(Pen, Color));
                P.setBrush(Qt::NoBrush);
                // A point alone between nulls has no segment to draw, so it is set as a dot with
                // the pen.
                if (Run.size() == 1)
                    P.drawPoint(Run.first());
                else
                    P.drawPolyline(Run);
            }
        }
        if (auto* Custom = dynamic_cast<TCustomSeries*>(S);
            Custom != nullptr && Custom->Pointer()->FVisible) {
            const TSeriesPointer* Ptr = Custom->Pointer();
            // These are half sizes: a setting of 4 gives a figure 8 pixels wide. The limits keep
            // it visible and within 50 pixels of its point.
            const double HX = Limited(Ptr->FHorizSize, 1, 50), HY = Limited(Ptr->FVertSize, 1, 50);
            for (int I = 0; I < S->Count(); ++I) {
                if (S->IsNull(I)) continue;
                const QPointF C = ValuePoint(Finite(S->YValues()->Value(I)), S->XValues()->Value(I));
                P.setPen(QPen(Qt::black, 1));
                P.setBrush(ToQColor(S->ValueColor(I)));
                switch (Ptr->FStyle) {
                case TSeriesPointerStyle::psCircle: P.drawEllipse(C, HX, HY); break;
                case TSeriesPointerStyle::psTriangle:
                    P.drawPolygon(
                        QPolygonF({C + QPointF(-HX, HY), C + QPointF(HX, HY), C + QPointF(0, -HY)}));
                    break;
                case TSeriesPointerStyle::psDownTriangle:
                    P.drawPolygon(
                        QPolygonF({C + QPointF(-HX, -HY), C + QPointF(HX, -HY), C + QPointF(0, HY)}));
                    break;
                case TSeriesPointerStyle::psCross:
                    P.drawLine(C - QPointF(HX, 0), C + QPointF(HX, 0));
                    P.drawLine(C - QPointF(0, HY), C + QPointF(0, HY));
                    break;
                case TSeriesPointerStyle::psDiagCross:
                case TSeriesPointerStyle::psStar:
                    P.drawLine(C - QPointF(HX, HY), C + QPointF(HX, HY));
                    P.drawLine(C + QPointF(-HX, HY), C + QPointF(HX, -HY));
                    if (Ptr->FStyle == TSeriesPointerStyle::psStar)
                        P.drawLine(C - QPointF(HX, 0), C + QPointF(HX, 0));
                    break;
                case TSeriesPointerStyle::psDiamond:
                    P.drawPolygon(QPolygonF(
                        {C + QPointF(-HX, 0), C + QPointF(0, -HY), C + QPointF(HX, 0), C + QPointF(0, HY)}));
                    break;
                case TSeriesPointerStyle::psSmallDot: P.drawEllipse(C, 1.5, 1.5); break;
                case TSeriesPointerStyle::psRectangle:
                    P.drawRect(QRectF(C.x() - HX, C.y() - HY, 2 * HX, 2 * HY));
                    break;
                }
            }
        }
        // Marks come after the series' own shapes and lie over them, but a series drawn later can
        // cover them.
        if (S->Marks()->FVisible)
            for (int I = 0; I < S->Count(); ++I)
                if (!S->IsNull(I))
                    DrawMark(S, I,
                             ValuePoint(Finite(S->YValues()->Value(I)), S->XValues()->Value(I)) -
                                 QPointF(0, 4),
                             Total);
    }
    P.restore();
}

// Paints the whole chart into Rect. Background and frame come first; then the title, the foot and
// the legend each take their strip from Area in this order, so the legend is centred in what the
// titles leave.
void ChartPainter::Paint(const QRectF& Rect) {
    P.save();
    P.setClipRect(Rect);
    if (Chart->Gradient()->FVisible) {
        const TTeeGradient* G = Chart->Gradient();
        QPointF From = Rect.topLeft(), To = Rect.bottomLeft();
        switch (G->FDirection) {
        case TGradientDirection::gdTopBottom: break;
        case TGradientDirection::gdBottomTop: std::swap(From, To); break;
        case TGradientDirection::gdLeftRight: To = Rect.topRight(); break;
        case TGradientDirection::gdRightLeft: From = Rect.topRight(), To = Rect.topLeft(); break;
        }
        QLinearGradient Fill(From, To);
        Fill.setColorAt(0, ToQColor(G->FStartColor));
        Fill.setColorAt(1, ToQColor(G->FEndColor));
        P.fillRect(Rect, Fill);
    } else
        P.fillRect(Rect, ToQColor(Chart->FColor));
    if (Chart->Frame()->FVisible) {
        P.setPen(ToQPen(Chart->Frame(), TAlphaColor(0xFF000000u)));
        P.setBrush(Qt::NoBrush);
        // Moved in by half a pixel because the pen is centred on the line; on the edge itself,
        // half of a one-pixel frame would fall outside the clip.
        P.drawRect(Rect.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    QRectF Area = Rect.adjusted(4, 4, -4, -4);
    Area = DrawTitle(Chart->Title(), Area, true);
    Area = DrawTitle(Chart->Foot(), Area, false);
    Area = DrawLegend(Area);
    const std::vector<TChartSeries*> List = ActiveSeries();
    if (Area.width() > 4 && Area.height() > 4) {
        // The first active series decides. If it needs no axes, it is drawn alone as a pie;
        // otherwise the series with axes are drawn together and those without are left out.
        if (!List.empty() && !List.front()->UsesAxes()) {
            P.setRenderHint(QPainter::Antialiasing, true);
            DrawPie(List.front(), Area);
        } else {
            std::vector<TChartSeries*> Axed;
            for (TChartSeries* S : List)
                if (S->UsesAxes()) Axed.push_back(S);
            if (Axed.empty()) {
                // An empty chart still shows its frame of axes.
                auto Empty = std::make_unique<TLineSeries>(nullptr);
                Axed.push_back(Empty.get());
                DrawAxesChart(Axed, Area);
            } else
                DrawAxesChart(Axed, Area);
        }
    }
    P.restore();
}

} // namespace

void TCustomChart::Draw(QPainter& Painter, const QRectF& Rect) {
    ChartPainter(this, Painter).Paint(Rect);
}

// Renders the chart into a new image at the given zoom. A zero, negative or non-finite scale
// counts as 1, and an image side never exceeds 8192 pixels.
QImage TCustomChart::TeeCreateBitmap(TAlphaColor BackColor, const QRectF& Rect, double Scale) {
    if (!(Scale > 0) || !std::isfinite(Scale)) Scale = 1;
    const double Most = 8192;
    // Both sides are limited by the scale, which keeps the proportions: 1000 by 500 at a scale of
    // 10 is cut to 8.192 and gives 8192 by 4096.
    Scale = std::min({Scale, Most / std::max(1.0, Rect.width()), Most / std::max(1.0, Rect.height())});
    // Clamped before the conversion: a chart may be any size, even one no integer holds.
    const auto Side = [Most](double Length) {
        // Rounds up to whole pixels, but takes off a hair first, so that a length of 200.0000001
        // from the multiplication stays 200 instead of 201.
        const double Pixels = std::ceil(Length - 1e-6);
        return std::isnan(Pixels) ? 1 : int(std::clamp(Pixels, 1.0, Most));
    };
    const int W = Side(Rect.width() * Scale);
    const int H = Side(Rect.height() * Scale);
    QImage Image(W, H, QImage::Format_ARGB32_Premultiplied);
    // 96 dots per inch: point sizes of texts come out as they do on report pages.
    Image.setDotsPerMeterX(3780);
    Image.setDotsPerMeterY(3780);
    // Shows through wherever the chart's own colour or gradient is translucent; it also sets every
    // pixel of an image that starts out uninitialised.
    Image.fill(ToQColor(BackColor));
    QPainter Painter(&Image);
    Painter.scale(Scale, Scale);
    // The rectangle is computed back from the whole pixels, not taken from Rect, so the background
    // reaches the last row and column after rounding up.
    Draw(Painter, QRectF(0, 0, W / Scale, H / Scale));
    // The painter has to let go of the image before it is handed to the caller.
    Painter.end();
    return Image;
}

} // namespace vekora
