#pragma once
// Series helpers: each turns one row of binding values (up to six texts) into one point of a chart
// series. Value series take a label, a Y value, an optional X and an optional colour; pies take a label,
// a slice value and an optional colour.

#include "objects/chart/vekChartLayer.h"
#include <memory>

namespace vekora {

// Scoped: the cross-tab has value names of its own.
enum class TvekSeriesXType { xtText, xtNumber, xtDate };
VEK_ENUM_INFO(TvekSeriesXType, xtText, xtNumber, xtDate)

// A number from text; text that is no number counts as 0, so that no bad value stops a drawing.
double vekChartValue(const QString& Text);
// A date-time from text (as the Y or X value of a date list); text that is no date counts as 0.
double vekChartDateValue(const QString& Text);
// Whether a value text stands for a missing value: empty, or "NULL" in any letter case.
bool vekChartIsNull(const QString& Text);
// A colour text ("Red", "#RRGGBB", "$AARRGGBB", a number); clTeeColor for empty or bad text. A
// colour written without alpha is taken as opaque.
TAlphaColor vekChartColor(const QString& Text);

class TvekSeriesHelper {
public:
    virtual ~TvekSeriesHelper() = default;
    // The names of the value slots, separated by ";".
    virtual QString GetParamNames() = 0;
    virtual void AddValues(TChartSeries* Series, const QString& v1, const QString& v2, const QString& v3,
                           const QString& v4, const QString& v5, const QString& v6,
                           TvekSeriesXType XType) = 0;
};

class TvekStdSeriesHelper : public TvekSeriesHelper {
public:
    QString GetParamNames() override;
    void AddValues(TChartSeries* Series, const QString& v1, const QString& v2, const QString& v3,
                   const QString& v4, const QString& v5, const QString& v6, TvekSeriesXType XType) override;
};

class TvekPieSeriesHelper : public TvekSeriesHelper {
public:
    QString GetParamNames() override;
    void AddValues(TChartSeries* Series, const QString& v1, const QString& v2, const QString& v3,
                   const QString& v4, const QString& v5, const QString& v6, TvekSeriesXType XType) override;
};

// The helper for the series' exact class (a descendant class gets the standard helper).
std::unique_ptr<TvekSeriesHelper> vekFindSeriesHelper(TChartSeries* Series);

} // namespace vekora
