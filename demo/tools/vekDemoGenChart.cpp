// The demo's chart samples.

#include "demo/tools/vekDemoGen.h"
#include "demo/tools/vekDemoGenSample.h"
#include "objects/chart/vekChart.h"

namespace vekora {

namespace {

using namespace vekDemoGenReports;

// Makes a framed, titled chart view on Parent, the look shared by the three charts of the sample.
// It adds no series, so Series(0) of the returned view may be used only after Binding has run on
// it. The callers keep the pointer just to set more properties and don't free it.
TvekChartView* Chart(TSample& S, TvekComponent* Parent, double L, double T, double W, double H,
                     const QString& Title) {
    auto* View = S.Make<TvekChartView>(Parent);
    View->SetBounds(L, T, W, H);
    View->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    View->Frame()->SetColor(kGrey);
    View->Chart()->Title()->FText = Title;
    View->Chart()->Title()->FFontBold = true;
    View->Chart()->Title()->FFontColor = kNavy;
    return View;
}

// Adds a series of the given kind and returns the data item that feeds it, with its data type
// already set. The caller still has to give the item its sources, and its dataset or band where
// the type needs one.
TvekSeriesItem* Binding(TvekChartView* View, TvekChartSeries Kind, TvekSeriesDataType Type) {
    View->AddSeries(Kind);
    // The new item is taken to be the last in the list: after the first call on a view Count is 1,
    // so index 0 is returned, the same index the callers use for the chart's own series.
    TvekSeriesItem* Item = View->SeriesData()->GetSeries(View->SeriesData()->Count() - 1);
    Item->FDataType = Type;
    return Item;
}

// Countries and their people from the table as a whole, the largest five and the rest; bars of the area
// of each country as the table prints; and a year's visitors typed into the chart itself.
void Sample24(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Charts"),
        {QStringLiteral("Charts of three kinds of data."), QString(),
         QStringLiteral("The pie takes the population of every country from the whole table and shows "
                        "the five largest and the rest. The bars collect the area of each country while "
                        "the table prints below them. The line shows monthly figures typed into the "
                        "chart itself.")});
    auto* Title = S.Title(QStringLiteral("Countries in charts"), 250);
    S.Use(D->FCountry);

    // The two title charts share the width with a gap of 8: this one ends at kWidth / 2 - 4 and
    // the next starts at kWidth / 2 + 4.
    TvekChartView* Pie = Chart(S, Title, 0, 44, kWidth / 2 - 4, 240, QStringLiteral("Population"));
    TvekSeriesItem* People = Binding(Pie, TvekChartSeries::csPie, TvekSeriesDataType::dtDBData);
    People->SetDataSet(D->FCountry);
    People->SetSource(1, QStringLiteral("Country.\"Name\""));
    People->SetSource(2, QStringLiteral("Country.\"Population\""));
    // The limit counts the collected slice too: 6 gives the five largest countries and one slice
    // for the rest, as the sample's description says.
    People->FTopN = 6;
    People->FTopNCaption = QStringLiteral("Other countries");
    Pie->Chart()->Series(0)->Marks()->FVisible = true;
    Pie->Chart()->Legend()->FTextStyle = TLegendTextStyle::ltsRightPercent;

    TvekChartView* Line = Chart(S, Title, kWidth / 2 + 4, 44, kWidth / 2 - 4, 240,
                                QStringLiteral("Visitors per month (thousands)"));
    TvekSeriesItem* Visitors = Binding(Line, TvekChartSeries::csLine, TvekSeriesDataType::dtFixedData);
    // Source 1 holds the labels and source 2 the values, paired by position: Jan goes with 42, Dec
    // with 58. Both lists have twelve entries and must stay equal in length.
    Visitors->SetSource(1, QStringLiteral("Jan;Feb;Mar;Apr;May;Jun;Jul;Aug;Sep;Oct;Nov;Dec"));
    Visitors->SetSource(2, QStringLiteral("42;38;51;64;80;97;121;118;88;66;47;58"));
    // The cast is unchecked and holds only because Binding was called with csLine; another kind of
    // series needs another cast here.
    auto* LineSeries = static_cast<TLineSeries*>(Line->Chart()->Series(0));
    LineSeries->Pointer()->FVisible = true;
    LineSeries->Pointer()->FStyle = TSeriesPointerStyle::psCircle;
    LineSeries->SetSeriesColor(TAlphaColor(0xFF2E7D32u));
    Line->Chart()->Legend()->FVisible = false;
    Line->Chart()->FView3D = false;

    auto* Table = S.Table(D->FCountry, 20,
                          {{190, QStringLiteral("Country"), QStringLiteral("Name")},
                           {170, QStringLiteral("Capital"), QStringLiteral("Capital")},
                           {150, QStringLiteral("Continent"), QStringLiteral("Continent")},
                           {108, QStringLiteral("Area (km²)"), QStringLiteral("Area")},
                           {100, QStringLiteral("Population"), QStringLiteral("Population")}});
    // The bars belong in the summary because their values are gathered while the table's rows
    // print, so the chart has to come after them.
    auto* Summary = S.Band<TvekReportSummary>(300);
    TvekChartView* Bars = Chart(S, Summary, 0, 8, kWidth, 280, QStringLiteral("Area of each country (km²)"));
    TvekSeriesItem* Area = Binding(Bars, TvekChartSeries::csBar, TvekSeriesDataType::dtBandData);
    // Ties the series to the band made above, so Table must be created before this point.
    Area->SetDataBand(Table);
    Area->SetSource(1, QStringLiteral("Country.\"Name\""));
    Area->SetSource(2, QStringLiteral("Country.\"Area\""));
    Area->FSortOrder = TvekSeriesSortOrder::soDescending;
    Bars->Chart()->Series(0)->SetColorEachPoint(true);
    Bars->Chart()->Legend()->FVisible = false;
    Bars->Chart()->LeftAxis()->Title()->FCaption = QStringLiteral("km²");
    S.PageFooter();
    // Saving comes last, once every band and chart is set up; the number names the template, here
    // 24.vk3.
    S.Save(Dir, 24);
}

} // namespace

// Data must not be null: the sample reads its FCountry dataset directly.
void vekDemoWriteChartTemplates(const QString& Dir, TDataModule3* Data) {
    Sample24(Dir, Data);
}

} // namespace vekora
