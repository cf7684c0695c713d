// Number and date formatting run once per printed value of a report; these keep an eye on their cost.

#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/FormatFloat.h"
#include <benchmark/benchmark.h>

using namespace vekora;

namespace {

void BM_FormatFloatGrouped(benchmark::State& state) {
    const TFormatSettings settings = TFormatSettings::Invariant();
    // Starting negative and rising by 0.37, the value stays below zero for about 3.3 million
    // passes, so until then the bracketed section of the format is used.
    double value = -1234567.891;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatFloat(QStringLiteral("#,##0.00;(#,##0.00);\"zero\""), value, settings));
        value += 0.37;
    }
}
BENCHMARK(BM_FormatFloatGrouped);

void BM_FormatFloatScientific(benchmark::State& state) {
    const TFormatSettings settings = TFormatSettings::Invariant();
    double value = 6.02214076e23;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatFloat(QStringLiteral("0.000E+00"), value, settings));
        // Scaled rather than added to: doubles near 6e23 lie about 67 million apart, so a small
        // addend would be lost in rounding.
        value *= 1.0001;
    }
}
BENCHMARK(BM_FormatFloatScientific);

void BM_FloatToStr(benchmark::State& state) {
    const TFormatSettings settings = TFormatSettings::Invariant();
    // A third has no finite binary form, so the conversion meets a long fraction; adding 1.25
    // changes the value and keeps that long tail.
    double value = 1.0 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatToStr(value, settings));
        value += 1.25;
    }
}
BENCHMARK(BM_FloatToStr);

void BM_FormatDateTimeFull(benchmark::State& state) {
    const TFormatSettings settings = TFormatSettings::Invariant();
    TDateTime value = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            FormatDateTime(QStringLiteral("dddd, d mmmm yyyy hh:nn:ss.zzz am/pm"), value, settings));
        // Dates count in days, so this moves on one day and 8.64 seconds, changing weekday, date
        // and time together.
        value += 1.0001;
    }
}
BENCHMARK(BM_FormatDateTimeFull);

void BM_FormatDateTimeShort(benchmark::State& state) {
    const TFormatSettings settings = TFormatSettings::Invariant();
    TDateTime value = EncodeDate(2024, 2, 29);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatDateTime(QStringLiteral("c"), value, settings));
        // The first value is midnight; 0.7 of a day adds 16 hours 48 minutes, giving later values
        // a time part.
        value += 0.7;
    }
}
BENCHMARK(BM_FormatDateTimeShort);

} // namespace
