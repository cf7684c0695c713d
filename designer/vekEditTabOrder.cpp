/*
 * Reorders the children of one parent while the form is open: each move changes the parent's
 * object order and the focus chain immediately, so FormShow first records both for FormClose to
 * restore. FItems runs parallel to the rows of ControlsLB, and a row number indexes both, so a
 * move has to change the two together. The constructor ends with FormShow, which means the parent
 * is picked from the designer's selection at that moment.
 */
#include "designer/vekEditTabOrder.h"
#include "core/objects/vekDialogControls.h"
#include "core/platform/vekRes.h"
#include "core/report/vekServices.h"
#include "designer/vekEditCommon.h"
#include "rtl/List.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace vekora {

TvekTabOrderEditorForm::TvekTabOrderEditorForm(TvekCustomDesigner* ADesigner)
    : TvekForm(ADesigner), FDesigner(ADesigner) {
    setWindowTitle(vekGet(5400));
    resize(303, 215);
    ControlsLB = new QListWidget(this);
    UpB = new QPushButton(vekGet(5402), this);
    DownB = new QPushButton(vekGet(5403), this);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OkB, {UpB, DownB, CancelB});
    auto* Side = new QVBoxLayout;
    for (QPushButton* B : {UpB, DownB}) Side->addWidget(B);
    Side->addStretch();
    for (QPushButton* B : {OkB, CancelB}) Side->addWidget(B);
    auto* Row = new QHBoxLayout;
    Row->addWidget(ControlsLB, 1);
    Row->addLayout(Side);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(new QLabel(vekGet(5401), this));
    Main->addLayout(Row);
    connect(UpB, &QPushButton::clicked, this, [this] { UpBClick(); });
    connect(DownB, &QPushButton::clicked, this, [this] { DownBClick(); });
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };
    FormShow();
}

void TvekTabOrderEditorForm::FormShow() {
    TList* Selected = FDesigner->SelectedObjects();
    // The first selected object becomes the parent; with no selection it is the page, which may be
    // null and then leaves the list empty.
    FParent = Selected != nullptr && Selected->Count() > 0 ? static_cast<TvekComponent*>(Selected->Items(0))
                                                           : FDesigner->Page();
    ControlsLB->clear();
    FOldOrder.clear();
    FOldChain.clear();
    FItems.clear();
    if (FParent == nullptr) return;
    // A copy of all children, including those not listed below, since restoring sets the complete
    // order.
    FOldOrder = FParent->Objects();
    for (TvekComponent* Child : FOldOrder) {
        auto* C = dynamic_cast<TvekDialogControl*>(Child);
        // Children that aren't dialog controls or have no widget can't take part in the focus
        // chain, so they get no row.
        if (C == nullptr || C->Control() == nullptr) continue;
        FItems.push_back(C);
        FOldChain.push_back(C->Control());
        ControlsLB->addItem(C->Name() + QStringLiteral(": ") + C->GetDescription());
    }
}

// Step is -1 or 1. Moves past an end do nothing: row 0 up gives -1, and row 2 of three down gives
// 3. The same goes for no selection, where Index is -1.
void TvekTabOrderEditorForm::Move(int Step) {
    const int Index = ControlsLB->currentRow();
    const int Other = Index + Step;
    if (Index < 0 || Other < 0 || Other >= static_cast<int>(FItems.size())) return;
    // Only the two controls change places among the children; unlisted children keep theirs.
    std::vector<TvekComponent*> Order = FParent->Objects();
    // With children A, X, B and X unlisted, moving B up gives B, X, A. Both searches succeed as
    // long as the listed controls are still children of FParent.
    auto A = std::find(Order.begin(), Order.end(), FItems[Index]);
    auto B = std::find(Order.begin(), Order.end(), FItems[Other]);
    std::iter_swap(A, B);
    FParent->SetObjectOrder(Order);
    std::swap(FItems[Index], FItems[Other]);
    // takeItem hands the item over without deleting it, and insertItem gives it back to the list.
    // The rows are neighbours, so Other is the right position after the removal too.
    QListWidgetItem* Item = ControlsLB->takeItem(Index);
    ControlsLB->insertItem(Other, Item);
    // The selection follows the moved control, so that repeated clicks carry it further.
    ControlsLB->setCurrentRow(Other);
    UpdateOrder();
}

void TvekTabOrderEditorForm::ChainFocus(const std::vector<QWidget*>& Widgets) {
    if (Widgets.empty()) return;
    // Chained from their container on, so that the first control is the one the window focuses
    // first. Qt leaves out widgets that take no focus, and counts the chain round the window as
    // already in order: the container takes focus for as long as the chain is made.
    QWidget* Host = Widgets.front()->parentWidget();
    // The policy is saved here and put back after the loop, so the container doesn't stay a tab
    // stop because of the chaining.
    const Qt::FocusPolicy Policy = Host != nullptr ? Host->focusPolicy() : Qt::NoFocus;
    if (Host != nullptr) Host->setFocusPolicy(Qt::TabFocus);
    QWidget* Previous = Host;
    // Links neighbours pairwise: for A and B first container to A, then A to B. Without a
    // container the chain starts at A.
    for (QWidget* W : Widgets) {
        if (Previous != nullptr) QWidget::setTabOrder(Previous, W);
        Previous = W;
    }
    if (Host != nullptr) Host->setFocusPolicy(Policy);
}

void TvekTabOrderEditorForm::UpdateOrder() {
    std::vector<QWidget*> Widgets;
    for (TvekDialogControl* C : FItems) Widgets.push_back(C->Control());
    ChainFocus(Widgets);
}

// Any result other than mrOk undoes the moves, both in the object order and in the focus chain.
// With no parent nothing was recorded, so there is nothing to restore.
void TvekTabOrderEditorForm::FormClose() {
    if (ModalResult() == mrOk || FParent == nullptr) return;
    FParent->SetObjectOrder(FOldOrder);
    ChainFocus(FOldChain);
}

void TvekTabOrderEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
