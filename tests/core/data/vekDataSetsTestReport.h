#pragma once
// A stand-in report for the dataset tests: a report root that collects errors the way the report
// component does and names the object being printed.

#include "core/data/vekDataSets.h"
#include "rtl/StringList.h"

using namespace vekora;

class TvekDataSetTestReport : public TvekComponent, public IvekDataSetReport {
    VEK_CLASS(TvekDataSetTestReport, TvekComponent)
public:
    explicit TvekDataSetTestReport(TComponent* AOwner = nullptr) : TvekComponent(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
    QString CurObject() const override { return FCurObject; }
    TStrings* Errors() const override { return const_cast<TStringList*>(&FErrors); }

    QString FCurObject = QStringLiteral("Memo1");
    TStringList FErrors;
};
