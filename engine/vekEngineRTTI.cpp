/*
 * Exposes the engine and the outline to report scripts. The constructor declares the script
 * classes and their method signatures, all bound to one handler that ends in CallMethod.
 * CallMethod picks the class, then the method by its upper-case name, and forwards to the live
 * object. A new script method therefore needs both a declaration and a branch there.
 */
#include "engine/vekEngineRTTI.h"

#include "core/bindings/vekClassRTTI.h"
#include "core/objects/vekBands.h"
#include "core/report/vekServices.h"
#include "engine/vekEngine.h"
#include "engine/vekOutline.h"
#include "engine/vekPreviewPages.h"
#include "rtl/SysUtils.h"
#include <algorithm>
#include <cmath>

namespace vekora {

TvekEngineFunctions::TvekEngineFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    // The handler captures this, so the module must outlive any script that can still call these
    // methods.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    TtlClassVariable* Cls = vekRttiClass(S, TvekCustomEngine::StaticClass(), QStringLiteral("TPersistent"));
    for (const char* Syntax :
         {"procedure AddAnchor(const Text: String)", "procedure NewPage", "procedure NewColumn",
          "procedure ShowBand(Band: TvekBand)", "procedure StopReport", "function FreeSpace: Double",
          "function GetAnchorPage(const Text: String): Integer"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    vekRttiClass(S, TvekEngine::StaticClass(), QStringLiteral("TvekCustomEngine"));
    Cls = vekRttiClass(S, TvekCustomOutline::StaticClass(), QStringLiteral("TPersistent"));
    for (const char* Syntax :
         {"procedure AddItem(const Text: String)", "procedure LevelRoot", "procedure LevelUp"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    vekRttiClass(S, TvekOutline::StaticClass(), QStringLiteral("TvekCustomOutline"));
}

Variant TvekEngineFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                        TtlMethodHelper* Caller) {
    const QString& N = MethodName;
    if (ClassType == TvekCustomEngine::StaticClass()) {
        auto* E = static_cast<TvekCustomEngine*>(Instance);
        // Both calls need the anchors of the prepared pages and throw without them, before the
        // argument is read.
        if (N == u"ADDANCHOR" || N == u"GETANCHORPAGE") {
            auto* Pages = dynamic_cast<TvekPreviewPages*>(E->PreviewPages);
            if (Pages == nullptr || Pages->Anchors() == nullptr)
                throw Exception(QStringLiteral("The engine has no prepared pages"));
            const QString Text = Caller->GetVParam(0).ToString();
            if (N == u"GETANCHORPAGE") return Variant(Pages->Anchors()->GetAnchorPage(Text));
            Pages->Anchors()->AddAnchor(Text);
        }
        if (N == u"NEWPAGE") E->NewPage();
        if (N == u"NEWCOLUMN") E->NewColumn();
        if (N == u"SHOWBAND") E->ShowBand(vekRttiObject<TvekBand>(Caller->GetVParam(0)));
        if (N == u"STOPREPORT") E->StopReport();
        if (N == u"FREESPACE") return Variant(E->FreeSpace());
    } else if (ClassType == TvekCustomOutline::StaticClass()) {
        auto* O = static_cast<TvekCustomOutline*>(Instance);
        if (N == u"ADDITEM") {
            TvekCustomEngine* E = O->Engine();
            const double Y = E != nullptr ? E->CurY : 0;
            // CurY is rounded to a whole number, 120.5 giving 120 in the default rounding mode.
            // The clamp keeps it within a 32-bit int, since converting a double outside that range
            // is undefined.
            O->AddItem(Caller->GetVParam(0).ToString(), int(std::clamp(std::nearbyint(Y), -2.0e9, 2.0e9)));
        }
        if (N == u"LEVELROOT") O->LevelRoot();
        if (N == u"LEVELUP") O->LevelUp();
    }
    // Procedures end here too, as does an unmatched class or name, so a declaration without a
    // branch yields 0 and no error.
    return Variant(0);
}

} // namespace vekora
