// The designer's preview (the template survives whatever the build does to it) and the script page's
// commands: the script language, and loading and saving the script text (running and stopping the script
// are in vekDesgnDebug.cpp).

#include "core/data/vekVariables.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekInsp.h"
#include "rtl/Dialogs.h"
#include "rtl/OutputFiles.h"
#include "rtl/StringList.h"
#include "script/compiler/tl_ilanguages.h"
#include "script/runtime/tl_iinterpreter.h"
#include "script/runtime/tl_itools.h"
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <memory>

namespace vekora {

namespace {

// Puts the options a preview from the designer changes back, also when the build raises.
class TPreviewOptionsGuard {
public:
    explicit TPreviewOptionsGuard(TvekReport* R)
        : FReport(R), FPreview(R->Preview()), FModal(R->PreviewOptions()->Modal),
          FMDIChild(R->PreviewOptions()->MDIChild), FDestroyForms(R->EngineOptions()->DestroyForms),
          FVariables(std::make_unique<TvekVariables>()) {
        FVariables->Assign(R->Variables());
        R->SetPreview(nullptr);
        R->PreviewOptions()->Modal = true;
        R->PreviewOptions()->MDIChild = false;
        // The template is restored by the designer from its own snapshot.
        R->EngineOptions()->DestroyForms = false;
    }
    ~TPreviewOptionsGuard() {
        FReport->SetPreview(FPreview);
        FReport->PreviewOptions()->Modal = FModal;
        FReport->PreviewOptions()->MDIChild = FMDIChild;
        FReport->EngineOptions()->DestroyForms = FDestroyForms;
        FReport->Variables()->Assign(FVariables.get());
    }
    TPreviewOptionsGuard(const TPreviewOptionsGuard&) = delete;
    TPreviewOptionsGuard& operator=(const TPreviewOptionsGuard&) = delete;

private:
    TvekReport* FReport;
    TvekCustomPreview* FPreview;
    bool FModal, FMDIChild, FDestroyForms;
    std::unique_ptr<TvekVariables> FVariables;
};

} // namespace

void TvekDesignerForm::BuildPreviewCommands() {
    for (const char* Name : {"PreviewMI", "PreviewB"})
        BuildCommand(Name, &TvekDesignerForm::PreviewCmdExecute);
    BuildCommand("RunScriptB", &TvekDesignerForm::RunScriptBClick);
    BuildCommand("StopScriptB", &TvekDesignerForm::StopScriptBClick);
    BuildCommand("OpenScriptB", &TvekDesignerForm::OpenScriptBClick);
    BuildCommand("SaveScriptB", &TvekDesignerForm::SaveScriptBClick);
    FBuilt.insert(QStringLiteral("LangCB"), true);
    FLangCB->setEnabled(true);
    connect(FLangCB, &QComboBox::activated, this, [this](int) { vekGuard([this] { LangCBClick(); }); });
}

bool TvekDesignerForm::CompileScript() {
    TvekReport* R = Report();
    R->SetScriptText(FCodeMemo->Lines());
    if (R->PrepareScript()) return true;
    TtlScript* Script = R->Script();
    QPoint P(1, 1);
    try {
        P = tlPosToPoint(Script->ErrorPos());
    } catch (const Exception&) {
        // A position that is no line and column leaves the caret at the start.
    }
    ReloadPages(-1);
    FCodeMemo->SetPos(std::max(1, P.x()), std::max(1, P.y()));
    FCodeMemo->ShowMessage(Script->ErrorMsg());
    return false;
}

void TvekDesignerForm::PreviewCmdExecute() {
    // A value being typed in the inspector counts.
    if (FInspector != nullptr) FInspector->SetItemIndex(FInspector->ItemIndex());
    if (!CheckOp(drDontPreviewReport)) return;
    TvekReport* R = Report();
    SavePagePosition();
    if (!CompileScript()) return;
    const int Index = GetPageIndex();
    // The snapshot the template comes back from is the state the user sees, typed script included.
    if (FCodeTyped) SetModified(true);
    try {
        FUndoBuffer->AddUndo(R);
    } catch (const std::exception& E) {
        // Without a copy the template could not be restored: the build does not start.
        vekErrorMsg(QString::fromUtf8(E.what()));
        return;
    }
    QString Failure;
    {
        const TPreviewOptionsGuard Options(R);
        try {
            R->ShowReport(true);
            // A build still waiting for its timer would run on the restored template.
            if (R->BuildTimerActive()) R->OnTimer();
        } catch (const std::exception& E) {
            // The errors of the build itself the report shows as its silent mode says; what escapes it
            // would otherwise be lost.
            Failure = QString::fromUtf8(E.what());
        }
    }
    Lock();
    try {
        FUndoBuffer->GetUndo(R);
    } catch (...) {
        ReloadPages(Index);
        throw;
    }
    R->Script()->ClearItems(R);
    FCodeMemo->SetLines(R->ScriptText());
    ScriptRecorded();
    // Back on the tab the preview started from (the script page included).
    ReloadPages(Index);
    // A run from the script page refreshes them itself once it has ended.
    if (!FScriptRunning) UpdateWatches();
    if (!Failure.isEmpty()) vekErrorMsg(Failure);
}

void TvekDesignerForm::LangCBClick() {
    TvekReport* R = Report();
    const QString Language = FLangCB->currentText();
    TStringList Languages;
    tlGetLanguageList(&Languages);
    const auto ShowCurrent = [this, R] {
        const QSignalBlocker Block(FLangCB);
        FLangCB->setCurrentIndex(FLangCB->findText(R->ScriptLanguage(), Qt::MatchFixedString));
    };
    // Only a language the script engine knows; a typed name would leave a script nothing can run. The
    // engine takes names in any letter case: the same language spelt otherwise is no change, and the
    // script stays.
    const int Index = Languages.IndexOf(Language);
    if (Index < 0 || Languages.Strings(Index).compare(R->ScriptLanguage(), Qt::CaseInsensitive) == 0 ||
        vekConfirmMsg(vekResources().Get(QStringLiteral("dsClearScript")), mbYesNo) != mrYes) {
        ShowCurrent();
        return;
    }
    R->SetScriptLanguage(Languages.Strings(Index));
    vekEmptyCode(FCodeMemo->Lines(), R->ScriptLanguage());
    FCodeMemo->UpdateView();
    UpdateSyntaxType();
    SetModified(true);
    ShowCurrent();
    // The new empty script is there to be written.
    if (isVisible()) FCodeMemo->setFocus();
}

void TvekDesignerForm::OpenScriptBClick() {
    TFileDialogParams Params;
    Params.Filter = FScriptDialogFilter;
    Params.FilterIndex = FScriptFilterIndex;
    Params.DefaultExt = FScriptDefaultExt;
    Params.FileMustExist = true;
    if (!DialogService().OpenFileDialog(Params) || Params.FileName.isEmpty()) return;
    TStringList Lines;
    Lines.LoadFromFile(Params.FileName);
    FCodeMemo->SetLines(&Lines);
    SetModified(true);
}

void TvekDesignerForm::SaveScriptBClick() {
    TFileDialogParams Params;
    Params.Filter = FSaveScriptDialogFilter;
    Params.FilterIndex = FScriptFilterIndex;
    Params.DefaultExt = FScriptDefaultExt;
    Params.OverwritePrompt = true;
    if (!DialogService().SaveFileDialog(Params) || Params.FileName.isEmpty()) return;
    // Written beside the old file and moved over it, so a failed write keeps the old script.
    TSafeFileStream Stream(Params.FileName);
    FCodeMemo->Lines()->SaveToStream(&Stream);
    Stream.Commit();
}

} // namespace vekora
