#pragma once
// A report stand-in for the printable objects' tests: it answers expressions from a table (or a
// function), keeps the script's Self and Value and a list of global variables.

#include "core/objects/vekViews.h"
#include <QtCore/QHash>
#include <functional>

using namespace vekora;

class TvekViewsTestReport : public TvekComponent, public IvekCalcHost {
    VEK_CLASS(TvekViewsTestReport, TvekComponent)
public:
    explicit TvekViewsTestReport(TComponent* AOwner) : TvekComponent(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }

    Variant Calc(const QString& Expression) override {
        Calls << Expression;
        if (OnCalc) return OnCalc(Expression);
        return Values.value(Expression, Variant());
    }
    void SetSelfValue(TvekView* View) override { Self = View; }
    void SetLocalValue(const Variant& Value) override { LocalValue = Value; }
    bool GetGlobalVariable(const QString& Name, Variant& Value) override {
        if (!Globals.contains(Name)) return false;
        Value = Globals.value(Name);
        return true;
    }

    QHash<QString, Variant> Values;
    QHash<QString, Variant> Globals;
    std::function<Variant(const QString&)> OnCalc;
    QStringList Calls;
    TvekView* Self = nullptr;
    Variant LocalValue;
};
