// The designer's clipboard commands: cut, copy and paste of objects through the object clipboard, or of
// script text in the code editor while the script page is shown, and the state of the Paste button.

#include "core/objects/vekDialogComponent.h"
#include "core/platform/vekGuard.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/List.h"
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <utility>

namespace vekora {

void TvekDesignerForm::BuildClipboardCommands() {
    FClipboard = std::make_unique<TvekClipboard>(this);
    FClipboard->SetPictureCache(FPictureCache.get());
    const std::pair<const char*, void (TvekDesignerForm::*)()> Commands[] = {
        {"CutMI", &TvekDesignerForm::CutCmdExecute},     {"CutB", &TvekDesignerForm::CutCmdExecute},
        {"CopyMI", &TvekDesignerForm::CopyCmdExecute},   {"CopyB", &TvekDesignerForm::CopyCmdExecute},
        {"PasteMI", &TvekDesignerForm::PasteCmdExecute}, {"PasteB", &TvekDesignerForm::PasteCmdExecute}};
    for (const auto& [Name, Handler] : Commands) {
        QAction* A = Action(QLatin1String(Name));
        if (A == nullptr) continue;
        FBuilt.insert(QLatin1String(Name), true);
        A->setEnabled(true);
        connect(A, &QAction::triggered, this,
                [this, Command = Handler] { vekGuard([this, Command] { (this->*Command)(); }); });
    }
    // Another program may fill the clipboard at any time; the button follows it.
    if (QClipboard* System = QGuiApplication::clipboard())
        connect(System, &QClipboard::dataChanged, this, &TvekDesignerForm::TimerTimer, Qt::UniqueConnection);
    TimerTimer();
}

void TvekDesignerForm::TimerTimer() {
    QAction* Paste = Action(QStringLiteral("PasteB"));
    if (Paste == nullptr || !FBuilt.value(QStringLiteral("PasteB"), false)) return;
    // GetPasteAvailable answers false for a clipboard that cannot be read.
    Paste->setEnabled(Page() == nullptr || (FClipboard != nullptr && CheckOp(drDontInsertObject) &&
                                            FClipboard->GetPasteAvailable()));
}

void TvekDesignerForm::CutCmdExecute() {
    if (Page() == nullptr) {
        FCodeMemo->CutToClipboard();
        return;
    }
    if (FClipboard == nullptr || FWorkspace == nullptr) return;
    FClipboard->Copy();
    // Deleting records the change itself: a cut is one undo step.
    FWorkspace->DeleteObjects();
    UpdateInspector();
    TimerTimer();
}

void TvekDesignerForm::CopyCmdExecute() {
    if (Page() == nullptr) {
        FCodeMemo->CopyToClipboard();
        return;
    }
    if (FClipboard == nullptr) return;
    FClipboard->Copy();
    TimerTimer();
}

void TvekDesignerForm::PasteCmdExecute() {
    if (Page() == nullptr) {
        FCodeMemo->PasteFromClipboard();
        return;
    }
    // Pasting inserts objects: a designer that may not insert any may not paste them either.
    if (FClipboard == nullptr || FWorkspace == nullptr || !CheckOp(drDontInsertObject)) return;
    const int Count = FClipboard->Paste();
    FWorkspace->raise();
    FWorkspace->SelectionChanged();
    FWorkspace->update();
    if (Count <= 0 || SelectedObjects()->Count() == 0) return;
    auto* First = static_cast<TvekComponent*>(SelectedObjects()->Items(0));
    if (Is<TvekDialogComponent>(First)) {
        SetModified(true);
    } else if (First != Page()) {
        // The pasted objects follow the mouse until a click places them (one snapshot then, with the
        // bands in their places); Escape meanwhile takes them away again.
        FWorkspace->SimulateMove();
    }
}

} // namespace vekora
