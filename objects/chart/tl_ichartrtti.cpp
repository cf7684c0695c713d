/*
 * Publishes the chart classes to a script and answers the script's calls on them. The constructor
 * registers types first, then classes, then the members of two series classes, handing over three
 * handlers that lead back to CallMethod, GetProp and SetProp. Those pick the target by class and
 * then by upper-case member name, so a member needs both a registration and a branch in the
 * matching handler.
 */
#include "objects/chart/tl_ichartrtti.h"
#include "core/bindings/vekClassRTTI.h"
#include "objects/chart/vekChartLayer.h"

namespace vekora {

TtlChartFunctions::TtlChartFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    // The three handlers capture this module by pointer, so it must live as long as the script can
    // call them.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    const TtlGetValueEvent G = [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); };
    const TtlSetValueEvent W = [this](TObject* I, TClass C, const QString& N, const Variant& V) {
        SetProp(I, C, N, V);
    };
    S->AddType(QStringLiteral("TChartValue"), fvtFloat);
    // Both columns are plain text with no tie to the C++ enumerations, so the compiler will not
    // notice when a name here and its counterpart there drift apart.
    const struct {
        const char *Name, *Values;
    } Enums[] = {
        {"TLegendStyle", "lsAuto, lsSeries, lsValues, lsLastValues"},
        {"TLegendAlignment", "laLeft, laRight, laTop, laBottom"},
        {"TLegendTextStyle",
         "ltsPlain, ltsLeftValue, ltsRightValue, ltsLeftPercent,ltsRightPercent, ltsXValue"},
        {"TChartListOrder", "loNone, loAscending, loDescending"},
        {"TGradientDirection", "gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft"},
        {"TSeriesMarksStyle", "smsValue, smsPercent, smsLabel, smsLabelPercent, smsLabelValue, smsLegend, "
                              "smsPercentTotal, smsLabelPercentTotal, smsXValue"},
        {"TAxisLabelStyle", "talAuto, talNone, talValue, talMark, talText"},
        {"THorizAxis", "aTopAxis, aBottomAxis"},
        {"TVertAxis", "aLeftAxis, aRightAxis"},
        {"TTeeBackImageMode", "pbmStretch, pbmTile, pbmCenter"},
        {"TPanningMode", "pmNone, pmHorizontal, pmVertical, pmBoth"},
        {"TSeriesPointerStyle",
         "psRectangle, psCircle, psTriangle, psDownTriangle, psCross, psDiagCross, psStar, "
         "psDiamond, psSmallDot"},
        {"TMultiArea", "maNone, maStacked, maStacked100"},
        {"TMultiBar", "mbNone, mbSide, mbStacked, mbStacked100"},
        {"TBarStyle", "bsRectangle, bsPyramid, bsInvPyramid, bsCilinder, bsEllipse, bsArrow, bsRectGradient"},
        {"TPenEndStyle", "esRound, esSquare, esFlat"},
        {"TPenMode", "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, "
                     "pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"},
        {"TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"},
    };
    for (const auto& E : Enums) S->AddEnum(QLatin1String(E.Name), QLatin1String(E.Values));

    // The ancestor is given by name, and where it is itself in this table it stands in an earlier
    // row: TLineSeries follows TCustomSeries, which follows TChartSeries. Keep that order when
    // adding a class.
    const std::pair<TClass, const char*> Classes[] = {
        {TChartValueList::StaticClass(), "TPersistent"},
        {TChartAxisTitle::StaticClass(), "TPersistent"},
        {TChartAxis::StaticClass(), "TPersistent"},
        {TCustomChartLegend::StaticClass(), "TPersistent"},
        {TChartLegend::StaticClass(), "TCustomChartLegend"},
        {TSeriesMarks::StaticClass(), "TPersistent"},
        {TTeeGradient::StaticClass(), "TPersistent"},
        {TChartWall::StaticClass(), "TPersistent"},
        {TTeeBrush::StaticClass(), "TBrush"},
        {TChartTitle::StaticClass(), "TPersistent"},
        {TView3DOptions::StaticClass(), "TPersistent"},
        {TTeePen::StaticClass(), "TComponent"},
        {TChartSeries::StaticClass(), "TComponent"},
        {TSeriesPointer::StaticClass(), "TPersistent"},
        {TCustomSeries::StaticClass(), "TChartSeries"},
        {TLineSeries::StaticClass(), "TCustomSeries"},
        {TPointSeries::StaticClass(), "TCustomSeries"},
        {TAreaSeries::StaticClass(), "TCustomSeries"},
        {TCustomBarSeries::StaticClass(), "TChartSeries"},
        {TBarSeries::StaticClass(), "TCustomBarSeries"},
        {THorizBarSeries::StaticClass(), "TCustomBarSeries"},
        {TCircledSeries::StaticClass(), "TChartSeries"},
        {TPieSeries::StaticClass(), "TCircledSeries"},
        {TFastLineSeries::StaticClass(), "TChartSeries"},
        {TCustomChart::StaticClass(), "TWinControl"},
        {TChart::StaticClass(), "TCustomChart"},
    };
    for (const auto& [Class, Ancestor] : Classes) vekRttiClass(S, Class, QLatin1String(Ancestor));

    // The lookup needs the class registered by the loop above, so the members can only be added
    // after it.
    TtlClassVariable* Series = S->FindClass(QStringLiteral("TChartSeries"));
    Series->AddMethod(QStringLiteral("procedure Clear"), M);
    Series->AddMethod(QStringLiteral("procedure Delete(Index: Integer)"), M);
    Series->AddMethod(QStringLiteral("function Count: Integer"), M);
    Series->AddMethod(
        QStringLiteral("procedure Add(const AValue: Double; const ALabel: String; AColor: TColor)"), M);
    Series->AddProperty(QStringLiteral("Active"), QStringLiteral("Boolean"), G, W);
    Series->AddProperty(QStringLiteral("ColorEachPoint"), QStringLiteral("Boolean"), G, W);
    // Title is registered on the bar ancestor, which the table names for TBarSeries and
    // THorizBarSeries, and not on TChartSeries; line and pie series do not get it from here.
    S->FindClass(QStringLiteral("TCustomBarSeries"))
        ->AddProperty(QStringLiteral("Title"), QStringLiteral("String"), G, W);
}

// ClassType is compared by identity, so it has to be the very class the methods were registered
// on; a descendant such as TLineSeries would be answered with 0. The object's own class plays no
// part in the choice.
Variant TtlChartFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                      TtlMethodHelper* Caller) {
    if (ClassType != TChartSeries::StaticClass()) return Variant(0);
    auto* Series = vekRttiObject<TChartSeries>(tlObjectToVariant(Instance));
    // Parameters are read by position, in the order of the registered declaration. The colour goes
    // through 64 bits because an opaque ARGB value can exceed a signed 32-bit integer: 0xFFFF0000
    // is 4294901760, above 2147483647.
    if (MethodName == u"CLEAR")
        Series->Clear();
    else if (MethodName == u"ADD")
        Series->Add(Caller->GetVParam(0).ToDouble(), Caller->GetVParam(1).ToString(),
                    TAlphaColor(Caller->GetVParam(2).ToInt64()));
    else if (MethodName == u"DELETE")
        Series->Delete(Caller->GetVParam(0).ToInt());
    else if (MethodName == u"COUNT")
        return Variant(Series->XValues()->Count());
    // The procedures end here too, as does a name without a branch; only COUNT returns a result of
    // its own, taken from the length of the X value list.
    return Variant(0);
}

// An unmatched class or name falls through to 0, which a script cannot tell from a property that
// really holds 0 or False.
Variant TtlChartFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    if (ClassType == TChartSeries::StaticClass()) {
        auto* Series = vekRttiObject<TChartSeries>(tlObjectToVariant(Instance));
        if (PropName == u"ACTIVE") return Variant(Series->Active());
        if (PropName == u"COLOREACHPOINT") return Variant(Series->ColorEachPoint());
    } else if (ClassType == TCustomBarSeries::StaticClass() && PropName == u"TITLE")
        return Variant(vekRttiObject<TCustomBarSeries>(tlObjectToVariant(Instance))->Title());
    return Variant(0);
}

// Mirrors GetProp branch for branch, so a new writable property has to be added to both. The
// script's value is converted to the property's type here, and a name that matches nothing is
// ignored without an error.
void TtlChartFunctions::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                const Variant& Value) {
    if (ClassType == TChartSeries::StaticClass()) {
        auto* Series = vekRttiObject<TChartSeries>(tlObjectToVariant(Instance));
        if (PropName == u"ACTIVE") Series->SetActive(Value.ToBool());
        if (PropName == u"COLOREACHPOINT") Series->SetColorEachPoint(Value.ToBool());
    } else if (ClassType == TCustomBarSeries::StaticClass() && PropName == u"TITLE")
        vekRttiObject<TCustomBarSeries>(tlObjectToVariant(Instance))->SetTitle(Value.ToString());
}

} // namespace vekora
