/*
 * Turns the texts of one binding row into a single point of a chart series. vekFindSeriesHelper
 * picks the helper from the series' class, and its AddValues parses the texts with the vekChart
 * functions and adds a point or a null. Text that cannot be parsed gives 0 or clTeeColor instead
 * of an error.
 */
#include "objects/chart/vekChartHelpers.h"
#include "core/platform/AlphaColors.h"
#include "core/platform/vekUtils.h"
#include "rtl/DateUtils.h"

namespace vekora {

double vekChartValue(const QString& Text) {
    return vekIsValidFloat(Text) ? vekStrToFloat(Text) : 0;
}

double vekChartDateValue(const QString& Text) {
    TDateTime Value = 0;
    return TryStrToDateTime(Text, Value) ? double(Value) : 0;
}

bool vekChartIsNull(const QString& Text) {
    return Text.isEmpty() || Text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
}

TAlphaColor vekChartColor(const QString& Text) {
    if (Text.isEmpty()) return clTeeColor;
    try {
        const TAlphaColor Color = StringToAlphaColor(Text.trimmed());
        if (Color == clTeeColor) return Color;
        // An alpha of zero is read as "not given": 0x00FF0000 becomes 0xFFFF0000. clTeeColor has
        // to be returned before this step, or the marker could be changed into an ordinary colour.
        return (quint32(Color) & 0xFF000000u) == 0 ? TAlphaColor(quint32(Color) | 0xFF000000u) : Color;
    } catch (const Exception&) {
        return clTeeColor;
    }
}

QString TvekStdSeriesHelper::GetParamNames() {
    return QStringLiteral("Label;Y;X (optional);Color (optional)");
}

void TvekStdSeriesHelper::AddValues(TChartSeries* Series, const QString& v1, const QString& v2,
                                    const QString& v3, const QString& v4, const QString&, const QString&,
                                    TvekSeriesXType XType) {
    const TAlphaColor Color = vekChartColor(v4);
    if (vekChartIsNull(v2)) {
        Series->AddNull(v1);
        return;
    }
    const double Y = Series->YValues()->FDateTime ? vekChartDateValue(v2) : vekChartValue(v2);
    // Without an X text the label serves as X, so the label "2.5" under xtNumber puts the point at
    // 2.5. For xtText neither is parsed: Add uses the running point count as X.
    const QString S = v3.isEmpty() ? v1 : v3;
    switch (XType) {
    case TvekSeriesXType::xtText: Series->Add(Y, v1, Color); break;
    case TvekSeriesXType::xtNumber: Series->AddXY(vekChartValue(S), Y, v1, Color); break;
    case TvekSeriesXType::xtDate: Series->AddXY(vekChartDateValue(S), Y, v1, Color); break;
    }
}

QString TvekPieSeriesHelper::GetParamNames() {
    return QStringLiteral("Label;Pie;Color (optional)");
}

void TvekPieSeriesHelper::AddValues(TChartSeries* Series, const QString& v1, const QString& v2,
                                    const QString& v3, const QString&, const QString&, const QString&,
                                    TvekSeriesXType) {
    if (vekChartIsNull(v2)) {
        Series->AddNull(v1);
        return;
    }
    const double Value = Series->YValues()->FDateTime ? vekChartDateValue(v2) : vekChartValue(v2);
    Series->Add(Value, v1, vekChartColor(v3));
}

std::unique_ptr<TvekSeriesHelper> vekFindSeriesHelper(TChartSeries* Series) {
    // Compares the exact class, not the ancestry.
    if (Series != nullptr && Series->ClassType() == TPieSeries::StaticClass())
        return std::make_unique<TvekPieSeriesHelper>();
    return std::make_unique<TvekStdSeriesHelper>();
}

} // namespace vekora
