#pragma once
// The chart report object. It owns a chart (objects/chart/vekChartLayer.h) and one data binding per
// chart series. A binding gathers its values while the report runs — from a whole dataset when the
// view prints, from the records of a data band as they print, or from fixed text — and turns them into
// the series' points when the view draws. The chart is rendered into a picture at the object's own
// size only when its data or size changed; every other drawing scales that picture.
//
// Gathered values are kept as one text per slot: each value follows a ";", with "\" and ";" inside a
// value escaped by a "\", so that no value can split into two points.

#include "core/objects/vekViews.h"
#include "objects/chart/vekChartHelpers.h"
#include "objects/chart/vekChartLayer.h"
#include "rtl/Collection.h"
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <memory>

namespace vekora {

class TvekDataBand;
class TvekDataSet;
class TvekChartView;

enum class TvekSeriesDataType { dtDBData, dtBandData, dtFixedData };
VEK_ENUM_INFO(TvekSeriesDataType, dtDBData, dtBandData, dtFixedData)
// Scoped: the cross-tab's sort order uses the same value names.
enum class TvekSeriesSortOrder { soNone, soAscending, soDescending };
VEK_ENUM_INFO(TvekSeriesSortOrder, soNone, soAscending, soDescending)

// The kinds of series scripts and the designer may ask a chart view for. The first six have their own
// series class, csGantt and csFastLine give the fast line; AddSeries refuses the others.
enum class TvekChartSeries {
    csLine,
    csArea,
    csPoint,
    csBar,
    csHorizBar,
    csPie,
    csGantt,
    csFastLine,
    csArrow,
    csBubble,
    csChartShape,
    csHorizArea,
    csHorizLine,
    csPolar,
    csRadar,
    csPolarBar,
    csGauge,
    csSmith,
    csPyramid,
    csDonut,
    csBezier,
    csCandle,
    csVolume,
    csPointFigure,
    csHistogram,
    csHorizHistogram,
    csErrorBar,
    csError,
    csHighLow,
    csFunnel,
    csBox,
    csHorizBox,
    csSurface,
    csContour,
    csWaterFall,
    csColorGrid,
    csVector3D,
    csTower,
    csTriSurface,
    csPoint3D,
    csBubble3D,
    csMyPoint,
    csBarJoin,
    csBar3D
};
VEK_ENUM_INFO(TvekChartSeries, csLine, csArea, csPoint, csBar, csHorizBar, csPie, csGantt, csFastLine,
              csArrow, csBubble, csChartShape, csHorizArea, csHorizLine, csPolar, csRadar, csPolarBar,
              csGauge, csSmith, csPyramid, csDonut, csBezier, csCandle, csVolume, csPointFigure, csHistogram,
              csHorizHistogram, csErrorBar, csError, csHighLow, csFunnel, csBox, csHorizBox, csSurface,
              csContour, csWaterFall, csColorGrid, csVector3D, csTower, csTriSurface, csPoint3D, csBubble3D,
              csMyPoint, csBarJoin, csBar3D)

// The kind names, in the order of TvekChartSeries.
QString vekChartSeriesNames();

// A value list as the bindings keep it (see the header comment), and back.
QString vekJoinChartValues(const QStringList& Values);
// Gathered lists (starting with ";") keep every value, an empty last one too; a text written by hand
// ("1;2;3") knows no escapes and is cut at every ";", with no final empty piece.
QStringList vekSplitChartValues(const QString& Text);
// One more value at the end of a gathered list.
void vekAppendChartValue(QString& List, const QString& Value);

class TvekSeriesItem : public TCollectionItem {
    VEK_CLASS(TvekSeriesItem, TCollectionItem)
public:
    explicit TvekSeriesItem(TCollection* ACollection);
    ~TvekSeriesItem() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // Rebuilds the series' points from the gathered values.
    void FillSeries(TChartSeries* Series);

    TvekDataBand* DataBand() const { return FDataBand; }
    void SetDataBand(TvekDataBand* Value);
    TvekDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TvekDataSet* Value);
    QString DataSetName() const;
    void SetDataSetName(const QString& Value);
    const QString& Source(int K) const { return FSource[size_t(K - 1)]; }
    void SetSource(int K, const QString& Value) { FSource[size_t(K - 1)] = Value; }
    const QString& Values(int K) const { return FValues[size_t(K - 1)]; }
    // Also marks the binding's data as changed.
    void SetValues(int K, const QString& Value);
    void ClearValues();
    TvekChartView* View() const;

    // Slot accessors for the property list.
    template <int K> QString GetSourceK() const { return FSource[K - 1]; }
    template <int K> void SetSourceK(const QString& Value) { FSource[K - 1] = Value; }
    template <int K> QString GetValuesK() const { return FValues[K - 1]; }
    template <int K> void SetValuesK(const QString& Value) { SetValues(K, Value); }

    TvekSeriesDataType FDataType = TvekSeriesDataType::dtDBData;
    TvekSeriesSortOrder FSortOrder = TvekSeriesSortOrder::soNone;
    int FTopN = 0;
    QString FTopNCaption;
    TvekSeriesXType FXType = TvekSeriesXType::xtText;
    bool FIsDataChanged = false;

private:
    friend class TvekChartView;
    TvekDataBand* FDataBand = nullptr;
    TvekDataSet* FDataSet = nullptr;
    QString FDataSetName;
    QString FSource[6];
    QString FValues[6];
};

class TvekSeriesData : public TCollection {
    VEK_CLASS(TvekSeriesData, TCollection)
public:
    explicit TvekSeriesData(TvekChartView* AView);
    TvekSeriesItem* Add() { return static_cast<TvekSeriesItem*>(TCollection::Add()); }
    // Raises EListError for an index out of range.
    TvekSeriesItem* GetSeries(int Index) const { return static_cast<TvekSeriesItem*>(Items(Index)); }
    TvekChartView* View() const { return FView; }
    TPersistent* GetOwner() override;

private:
    TvekChartView* FView;
};

VEK_DECLARE_EXCEPTION(EChartError, Exception)

class TvekChartView : public TvekView {
    VEK_CLASS(TvekChartView, TvekView)
public:
    explicit TvekChartView(TComponent* AOwner);
    ~TvekChartView() override;
    static void DeclareProperties(TPropertyBuilder& P);

    void DefineProperties(TFiler* Filer) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    QString GetDescription() override;
    void BeforeStartReport() override;
    void OnNotify(TObject* Sender) override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    void GetData() override;
    void AfterPrint() override;

    // A new series of that kind with its binding. Raises EChartError for a kind that has no class.
    void AddSeries(TvekChartSeries Series);
    // A new chart with the default settings, and no bindings.
    void ClearSeries();
    // Every series from its binding.
    void FillChart();

    TChart* Chart() const { return FChart.get(); }
    TvekSeriesData* SeriesData() const { return FSeriesData.get(); }
    // The picture the last rendering made (null before the first).
    const QImage& NormalSize() const { return FNormalSize; }
    // Drops the picture, so that the next drawing renders the chart again (after its look changed).
    void InvalidatePicture() { FNormalSize = QImage(); }
    bool FIgnoreNulls = false;

protected:
    virtual void CreateChart();
    virtual TClass GetChartClass() { return TChart::StaticClass(); }

private:
    // The text one gathered value adds to its list.
    QString ValueText(int Slot, const Variant& Value, bool FromBand) const;

    std::unique_ptr<TChart> FChart;
    std::unique_ptr<TvekSeriesData> FSeriesData;
    QImage FNormalSize;
    // The zoom FNormalSize was drawn at.
    double FNormalScale = 0;
};

// Lets applications refer to the chart module.
class TvekChartObject : public TComponent {
    VEK_CLASS(TvekChartObject, TComponent)
public:
    explicit TvekChartObject(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
