/*
 * Exposes the cross-tab views to report scripts and carries script calls through to them. The
 * constructor registers the function enum, the methods and the properties on the shared base
 * class, then the two concrete views beneath it. At run time a script call arrives at one of three
 * handlers with the object and a member name, and the handler casts the object and picks the
 * member by comparing names in capitals. Arrays, levels and function numbers from a script are
 * checked by the helpers before they reach the view, and a bad one raises an exception.
 */
#include "objects/vekCrossRTTI.h"
#include "objects/vekCross.h"
#include "rtl/SysUtils.h"

namespace vekora {

namespace {

// A script array (indexes from 0) as the values of one key.
TvekVariantArray ScriptArray(const Variant& A) {
    if (!A.IsArray() || A.ArrayDimCount() != 1)
        throw EVariantTypeCastError(QStringLiteral("Invalid variant type conversion"));
    TvekVariantArray Result;
    const int High = A.ArrayHighBound(1);
    // Positions below the array's low bound are filled with Null so that every value keeps its
    // script index: bounds 1 to 3 give four entries, Null and then elements 1, 2 and 3. A high
    // bound of -1 gives an empty result.
    for (int I = 0; I <= High; ++I)
        Result.push_back(I >= A.ArrayLowBound(1) ? A.GetElement({I}) : Variant::Null());
    return Result;
}

// The per-level tables have 32 entries; a script never reaches past them.
int CheckedLevel(const Variant& V) {
    const int Level = V.ToInt();
    // Both ends are tested because the level is used as an index: with 32 entries, 31 passes while
    // 32 and -1 raise.
    if (Level < 0 || Level >= CROSS_DIM_SIZE)
        throw Exception(
            QStringLiteral("Cell level %1 is out of range (0 to %2)").arg(Level).arg(CROSS_DIM_SIZE - 1));
    return Level;
}

// The range test comes before the cast, so no number outside the enum becomes a TvekCrossFunction.
// It takes cfNone as the lowest value and cfCount as the highest; a function added after cfCount
// would be refused until the bound moves.
TvekCrossFunction CheckedFunction(const Variant& V) {
    const int F = V.ToInt();
    if (F < cfNone || F > cfCount) throw Exception(QStringLiteral("%1 is not a cell function").arg(F));
    return TvekCrossFunction(F);
}

} // namespace

TvekCrossFunctions::TvekCrossFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    // One handler serves every method and the indexed property. It captures this, so the module
    // has to live as long as the script can call it.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    AScript->AddEnum(QStringLiteral("TvekCrossFunction"),
                     QStringLiteral("cfNone, cfSum, cfMin, cfMax, cfAvg, cfCount"));
    TtlClassVariable* Cls = AScript->AddClass(TvekCustomCrossView::StaticClass(), QStringLiteral("TvekView"));
    // When AddClass yields no class variable, the members are attached to the class already known
    // by that name.
    if (Cls == nullptr) Cls = AScript->FindClass(QStringLiteral("TvekCustomCrossView"));
    if (Cls != nullptr) {
        // Each name declared here needs a branch in CallMethod, spelled in capitals; without one
        // the call quietly returns 0.
        for (const char* Syntax : {"procedure AddValue(Rows, Columns, Cells: array)", "procedure BeginMatrix",
                                   "function ColCount: Integer", "function RowCount: Integer",
                                   "function IsGrandTotalColumn(Index: Integer): Boolean",
                                   "function IsGrandTotalRow(Index: Integer): Boolean",
                                   "function IsTotalColumn(Index: Integer): Boolean",
                                   "function IsTotalRow(Index: Integer): Boolean"})
            Cls->AddMethod(QLatin1String(Syntax), M);
        Cls->AddProperty(
            QStringLiteral("ClearBeforePrint"), QStringLiteral("Boolean"),
            [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); },
            [this](TObject* I, TClass C, const QString& N, const Variant& V) { SetProp(I, C, N, V); });
        Cls->AddIndexProperty(QStringLiteral("CellFunctions"), QStringLiteral("Integer"),
                              QStringLiteral("TvekCrossFunction"), M);
    }
    AScript->AddClass(TvekCrossView::StaticClass(), QStringLiteral("TvekCustomCrossView"));
    AScript->AddClass(TvekDBCrossView::StaticClass(), QStringLiteral("TvekCustomCrossView"));
}

// Procedures, unmatched names and objects that are not cross-tabs all end in the result 0.
Variant TvekCrossFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                       TtlMethodHelper* Caller) {
    Q_UNUSED(ClassType);
    auto* Cross = dynamic_cast<TvekCustomCrossView*>(Instance);
    if (Cross == nullptr) return Variant(0);
    const QString& N = MethodName;
    if (N == u"ADDVALUE") {
        // All three arrays are converted before AddValue is entered, so a bad argument raises with
        // no value added.
        Cross->AddValue(ScriptArray(Caller->GetVParam(0)), ScriptArray(Caller->GetVParam(1)),
                        ScriptArray(Caller->GetVParam(2)));
    } else if (N == u"BEGINMATRIX") {
        Cross->BeginMatrix();
    } else if (N == u"COLCOUNT") {
        return Variant(Cross->ColCount());
    } else if (N == u"ROWCOUNT") {
        return Variant(Cross->RowCount());
    } else if (N == u"ISGRANDTOTALCOLUMN") {
        return Variant(Cross->IsGrandTotalColumn(Caller->GetVParam(0).ToInt()));
    } else if (N == u"ISGRANDTOTALROW") {
        return Variant(Cross->IsGrandTotalRow(Caller->GetVParam(0).ToInt()));
    } else if (N == u"ISTOTALCOLUMN") {
        return Variant(Cross->IsTotalColumn(Caller->GetVParam(0).ToInt()));
    } else if (N == u"ISTOTALROW") {
        return Variant(Cross->IsTotalRow(Caller->GetVParam(0).ToInt()));
    } else if (N == u"CELLFUNCTIONS.GET") {
        return Variant(int(Cross->CellFunctions(CheckedLevel(Caller->GetVParam(0)))));
    } else if (N == u"CELLFUNCTIONS.SET") {
        // Parameter 0 is the level in brackets and parameter 1 the assigned function; both are
        // checked before the view changes.
        Cross->SetCellFunctions(CheckedLevel(Caller->GetVParam(0)), CheckedFunction(Caller->GetVParam(1)));
    }
    return Variant(0);
}

Variant TvekCrossFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    Q_UNUSED(ClassType);
    auto* Cross = dynamic_cast<TvekCustomCrossView*>(Instance);
    if (Cross != nullptr && PropName == u"CLEARBEFOREPRINT") return Variant(Cross->ClearBeforePrint);
    return Variant(0);
}

// An unknown name or a foreign object is ignored, and Value is converted only once both match.
void TvekCrossFunctions::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                 const Variant& Value) {
    Q_UNUSED(ClassType);
    auto* Cross = dynamic_cast<TvekCustomCrossView*>(Instance);
    if (Cross != nullptr && PropName == u"CLEARBEFOREPRINT") Cross->ClearBeforePrint = Value.ToBool();
}

} // namespace vekora
