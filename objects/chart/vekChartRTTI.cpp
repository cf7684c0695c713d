/*
 * Publishes chart views and their data bindings to scripts. The constructor registers the
 * enumerations and classes and gives every member one of two callbacks. A script's access comes
 * back through CallMethod or GetProp, which pick the member by class and upper-case name and wrap
 * objects as variants. A new member therefore needs both its registration and a branch for its
 * name.
 */
#include "objects/chart/vekChartRTTI.h"
#include "core/bindings/vekClassRTTI.h"
#include "objects/chart/vekChart.h"

namespace vekora {

TvekChartFunctions::TvekChartFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    // Both callbacks capture this, so the module has to outlive any script call made through them.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    const TtlGetValueEvent G = [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); };
    S->AddEnum(QStringLiteral("TvekSeriesDataType"), QStringLiteral("dtDBData, dtBandData, dtFixedData"));
    // The number behind a name comes back in ADDSERIES through a plain cast to TvekChartSeries, so
    // the names have to keep that enumeration's order.
    S->AddEnum(QStringLiteral("TvekChartSeries"), vekChartSeriesNames());

    vekRttiClass(S, TvekSeriesItem::StaticClass(), QStringLiteral("TPersistent"));
    TtlClassVariable* Data = vekRttiClass(S, TvekSeriesData::StaticClass(), QStringLiteral("TPersistent"));
    Data->AddMethod(QStringLiteral("function Add: TvekSeriesItem"), M);
    // An indexed read arrives in CallMethod as ITEMS.GET, with the index as parameter 0.
    Data->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"),
                             QStringLiteral("TvekSeriesItem"), M, true);

    TtlClassVariable* View = vekRttiClass(S, TvekChartView::StaticClass(), QStringLiteral("TvekView"));
    View->AddProperty(QStringLiteral("Chart"), QStringLiteral("TChart"), G);
    View->AddIndexProperty(QStringLiteral("Series"), QStringLiteral("Integer"),
                           QStringLiteral("TChartSeries"), M, true);
    View->AddProperty(QStringLiteral("SeriesData"), QStringLiteral("TvekSeriesData"), G);
    View->AddProperty(QStringLiteral("SeriesCount"), QStringLiteral("Integer"), G);
    View->AddMethod(QStringLiteral("procedure AddSeries(ASeries:TvekChartSeries)"), M);
}

Variant TvekChartFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                       TtlMethodHelper* Caller) {
    // Classes are compared for identity: a derived class passed here matches no branch and yields
    // 0.
    if (ClassType == TvekSeriesData::StaticClass()) {
        auto* Data = vekRttiObject<TvekSeriesData>(tlObjectToVariant(Instance));
        if (MethodName == u"ADD") return tlObjectToVariant(Data->Add());
        if (MethodName == u"ITEMS.GET")
            return tlObjectToVariant(Data->GetSeries(Caller->GetVParam(0).ToInt()));
    } else if (ClassType == TvekChartView::StaticClass()) {
        auto* View = vekRttiObject<TvekChartView>(tlObjectToVariant(Instance));
        // Indexes the chart's own list: with three series, 0 to 2 work and 3 raises EListError.
        if (MethodName == u"SERIES.GET")
            return tlObjectToVariant(View->Chart()->Series(Caller->GetVParam(0).ToInt()));
        if (MethodName == u"ADDSERIES")
            View->AddSeries(static_cast<TvekChartSeries>(Caller->GetVParam(0).ToInt()));
    }
    // Reached for unknown names and also after ADDSERIES, a procedure without a result of its own.
    return Variant(0);
}

Variant TvekChartFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    if (ClassType != TvekChartView::StaticClass()) return Variant(0);
    auto* View = vekRttiObject<TvekChartView>(tlObjectToVariant(Instance));
    if (PropName == u"CHART") return tlObjectToVariant(View->Chart());
    if (PropName == u"SERIESCOUNT") return Variant(View->Chart()->SeriesCount());
    if (PropName == u"SERIESDATA") return tlObjectToVariant(View->SeriesData());
    return Variant(0);
}

} // namespace vekora
