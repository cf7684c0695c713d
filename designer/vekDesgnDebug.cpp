// Debugging a run started from the script page: the run stops before a line when asked (a step, the line
// the caret was on, a breakpoint), and while it stands there the window waits in an event loop of its
// own. From there the run goes on, steps, runs to the caret or stops, and expressions are evaluated with
// the variables of the routine standing at the line.

#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekEvaluateForm.h"
#include "designer/vekInsp.h"
#include "designer/vekReportTree.h"
#include "designer/vekWatchForm.h"
#include "rtl/StringList.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <vector>

namespace vekora {

namespace {

// The entries that stay usable while a run stands at a line.
const QSet<QString>& DebugEntries() {
    static const QSet<QString> Names = {QStringLiteral("RunScriptB"),  QStringLiteral("RunToCursorB"),
                                        QStringLiteral("StepScriptB"), QStringLiteral("StopScriptB"),
                                        QStringLiteral("EvaluateB"),   QStringLiteral("BreakPointB"),
                                        QStringLiteral("EvaluateMI"),  QStringLiteral("EditMenu")};
    return Names;
}

// Whether a statement's program is the report's script or one of its routines. The expressions of text
// objects are compiled into scripts of their own (with a text of their own) below the report's script:
// their lines are no lines of the script page.
bool IsScriptPageProgram(TtlScript* Program, const TtlScript* ReportScript) {
    for (TtlScript* S = Program; S != nullptr; S = S->Parent()) {
        if (S == ReportScript) return true;
        if (!S->Lines().isEmpty()) return false;
    }
    return false;
}

// Disables what could change the report or the window while the build stands in the middle (the engine
// holds pointers into the template), and gives it back as it was.
class TPauseLock {
public:
    TPauseLock(const QHash<QString, QAction*>& Actions, std::initializer_list<QWidget*> Widgets) {
        for (auto It = Actions.cbegin(); It != Actions.cend(); ++It)
            if (It.value()->isEnabled() && !DebugEntries().contains(It.key())) {
                It.value()->setEnabled(false);
                FActions.emplace_back(It.value());
            }
        for (QWidget* W : Widgets)
            if (W != nullptr && W->isEnabled()) {
                W->setEnabled(false);
                FWidgets.emplace_back(W);
            }
    }
    ~TPauseLock() {
        for (const QPointer<QAction>& A : FActions)
            if (A) A->setEnabled(true);
        for (const QPointer<QWidget>& W : FWidgets)
            if (W) W->setEnabled(true);
    }
    TPauseLock(const TPauseLock&) = delete;
    TPauseLock& operator=(const TPauseLock&) = delete;

private:
    std::vector<QPointer<QAction>> FActions;
    std::vector<QPointer<QWidget>> FWidgets;
};

} // namespace

void TvekDesignerForm::BuildDebugCommands() {
    if (QMenu* Edit = FMainMenu->findChild<QMenu*>(QStringLiteral("EditMenu"))) {
        Edit->addSeparator();
        QAction* A = AddMenuAction(Edit, QStringLiteral("EvaluateMI"));
        A->setText(vekGet(5500));
        if (QAction* Button = Action(QStringLiteral("EvaluateB"))) A->setIcon(Button->icon());
    }
    // Run and stop are connected with the preview commands.
    BuildCommand("StepScriptB", &TvekDesignerForm::StepScriptBClick);
    BuildCommand("RunToCursorB", &TvekDesignerForm::RunToCursorBClick);
    BuildCommand("BreakPointB", &TvekDesignerForm::BreakPointBClick);
    BuildCommand("EvaluateB", &TvekDesignerForm::EvaluateBClick);
    BuildCommand("EvaluateMI", &TvekDesignerForm::EvaluateBClick);
}

void TvekDesignerForm::RunOrGoOn(bool Step, int ToLine) {
    if (!FScriptRunning) {
        StartScriptRun(Step, ToLine);
        return;
    }
    // A run that does not stand at a line (its build is handling events) takes no orders.
    if (FPauseLoop == nullptr) return;
    FScriptStep = Step;
    if (ToLine > 0) FRunToLine = ToLine;
    ResumeScript();
}

void TvekDesignerForm::RunScriptBClick() {
    RunOrGoOn(false, 0);
}

void TvekDesignerForm::StepScriptBClick() {
    RunOrGoOn(true, 0);
}

void TvekDesignerForm::RunToCursorBClick() {
    RunOrGoOn(false, FCodeMemo->GetPos().y());
}

void TvekDesignerForm::StopScriptBClick() {
    // The hook stays set to the end of the run (it may be the very call running now) but lets every
    // further line go by.
    FScriptStopped = true;
    Report()->Script()->Terminate();
    Report()->SetTerminated(true);
    ResumeScript();
}

void TvekDesignerForm::BreakPointBClick() {
    FCodeMemo->ToggleBreakPoint(FCodeMemo->GetPos().y() - 1);
}

void TvekDesignerForm::EvaluateBClick() {
    TvekEvaluateForm Form(this);
    Form.FScript = Report()->Script();
    QString Selected = FCodeMemo->GetSelText();
    // A selection over several lines is still one expression.
    Selected.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    if (!Selected.trimmed().isEmpty()) Form.ExpressionE->setText(Selected);
    const bool Was = std::exchange(FEvaluating, true);
    struct TReset {
        bool& Flag;
        bool Value;
        ~TReset() { Flag = Value; }
    } Reset{FEvaluating, Was};
    Form.ShowModal();
    // What the evaluation did to a variable shows in the watches at once.
    if (FPauseLoop != nullptr) UpdateWatches();
}

void TvekDesignerForm::UpdateWatches() {
    if (FWatchForm == nullptr) return;
    TvekReport* R = Report();
    FWatchForm->FScript = R->Script();
    FWatchForm->FScriptRunning = FScriptRunning;
    TStrings* Errors = R->Errors();
    const int Count = Errors->Count();
    FWatchForm->UpdateWatches();
    while (Errors->Count() > Count) Errors->Delete(Errors->Count() - 1);
}

void TvekDesignerForm::StartScriptRun(bool Step, int ToLine) {
    TtlScript* Script = Report()->Script();
    FScriptStep = Step;
    FRunToLine = ToLine;
    FScriptStopped = false;
    FScriptFirstTime = true;
    Script->SetOnRunLine([this](TtlScript* Sender, const QString& UnitName, const QString& Position) {
        OnRunLine(Sender, UnitName, Position);
    });
    FScriptRunning = true;
    struct TRunEnd {
        TvekDesignerForm* Form;
        TtlScript* Script;
        ~TRunEnd() {
            Form->FScriptRunning = false;
            Form->FScriptStep = false;
            Form->FRunToLine = 0;
            Script->SetOnRunLine(nullptr);
        }
    } End{this, Script};
    PreviewCmdExecute();
    FScriptRunning = false;
    UpdateWatches();
}

void TvekDesignerForm::OnRunLine(TtlScript* Sender, const QString& UnitName, const QString& Position) {
    // Lines of other units have no place on the script page; a pause never nests.
    if (!FScriptRunning || FScriptStopped || FPauseLoop != nullptr || !UnitName.isEmpty()) return;
    if (!IsScriptPageProgram(Sender, Report()->Script())) return;
    bool Ok = false;
    const int Line = Position.section(u':', 0, 0).toInt(&Ok);
    if (!Ok || Line < 1) return;
    if (!FScriptStep && Line != FRunToLine && !FCodeMemo->IsBreakPoint(Line - 1)) return;
    const int Column = Position.section(u':', 1, 1).toInt(&Ok);
    PauseScript(Line, Ok && Column > 0 ? Column : 1);
}

void TvekDesignerForm::PauseScript(int Line, int Column) {
    FScriptStep = false;
    if (Line == FRunToLine) FRunToLine = 0;
    FScriptFirstTime = false;
    FPausedLine = Line;
    TvekReport* R = Report();
    // The line is shown on the script page, whichever page the run started from.
    if (Page() != nullptr) SetPage(nullptr);
    FCodeMemo->SetPos(Column, Line);
    FCodeMemo->SetActiveLine(Line - 1);
    const bool WasReadOnly = FCodeMemo->ReadOnly();
    // The template comes back from its snapshot after the run: text typed now would be lost.
    FCodeMemo->SetReadOnly(true);
    // A progress window would stand above the window the user works in now.
    const bool Suspended = R->SuspendProgressWindow();
    UpdateWatches();
    {
        const TPauseLock Lock(FActions, {FTabs, FLangCB, FScaleCB, FStyleCB, FFontNameCB, FFontSizeCB,
                                         FFrameWidthCB, FObjectsTB1, FInspector, FReportTree, FDataTree});
        QEventLoop Loop;
        FPauseLoop = &Loop;
        // A build stopped from elsewhere (the preview closed, its Cancel) ends the pause as Stop does.
        QTimer Watch;
        Watch.setInterval(100);
        connect(&Watch, &QTimer::timeout, &Loop, [this, R] {
            if (R->Terminated()) vekGuard([this] { StopScriptBClick(); });
        });
        Watch.start();
        FCodeMemo->setFocus();
        Loop.exec();
        FPauseLoop = nullptr;
    }
    FPausedLine = 0;
    FCodeMemo->SetActiveLine(-1);
    FCodeMemo->SetReadOnly(WasReadOnly);
    if (Suspended && !FScriptStopped) R->ResumeProgressWindow();
}

void TvekDesignerForm::ResumeScript() {
    // The pause ends with the order: its loop leaves only after the event being handled, and an order
    // or a look at the pause meanwhile must not take it for one still standing.
    if (FPauseLoop == nullptr) return;
    FPauseLoop->quit();
    FPauseLoop = nullptr;
}

bool TvekDesignerForm::RunDebugKeyCommand(TvekDesignerKeyCommand Command) {
    const char* Name = nullptr;
    switch (Command) {
    case TvekDesignerKeyCommand::RunToCursor: Name = "RunToCursorB"; break;
    case TvekDesignerKeyCommand::ToggleBreakpoint: Name = "BreakPointB"; break;
    case TvekDesignerKeyCommand::StopScript: Name = "StopScriptB"; break;
    case TvekDesignerKeyCommand::Evaluate: Name = "EvaluateB"; break;
    case TvekDesignerKeyCommand::RunScript: Name = "RunScriptB"; break;
    case TvekDesignerKeyCommand::StepScript: Name = "StepScriptB"; break;
    default: return false;
    }
    QAction* A = Action(QLatin1String(Name));
    if (A == nullptr || !A->isEnabled()) return false;
    A->trigger();
    return true;
}

bool TvekDesignerForm::DebugKeyElsewhere(QObject* Watched, QEvent* Event) {
    // The evaluate window takes its own keys; a window of ours gets the usual handling.
    if (FPauseLoop == nullptr || FEvaluating || Event->type() != QEvent::KeyPress) return false;
    auto* W = qobject_cast<QWidget*>(Watched);
    if (W == nullptr || IsOwnWidget(W)) return false;
    auto* Key = static_cast<QKeyEvent*>(Event);
    TvekDesignerKeyContext Context;
    Context.ScriptShown = true;
    bool Handled = false;
    vekGuard(
        [&] { Handled = RunDebugKeyCommand(vekDesignerKeyCommand(Key->key(), Key->modifiers(), Context)); });
    return Handled;
}

} // namespace vekora
