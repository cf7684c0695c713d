#pragma once
// The tab order editor: orders the dialog controls of a dialog page (or of the selected container)
// and chains their widgets' focus in that order at once; any result but OK puts the old order back.

#include "core/platform/vekForm.h"
#include <vector>

class QListWidget;
class QPushButton;

namespace vekora {

class TvekComponent;
class TvekCustomDesigner;
class TvekDialogControl;

class TvekTabOrderEditorForm : public TvekForm {
public:
    explicit TvekTabOrderEditorForm(TvekCustomDesigner* ADesigner);

    TvekComponent* Parent() const { return FParent; }
    void FormShow();
    void UpBClick() { Move(-1); }
    void DownBClick() { Move(1); }
    // The widgets' focus chain follows the list.
    void UpdateOrder();
    void FormClose();

    QListWidget* ControlsLB;
    QPushButton* UpB;
    QPushButton* DownB;
    QPushButton* OkB;
    QPushButton* CancelB;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void Move(int Step);
    void ChainFocus(const std::vector<QWidget*>& Widgets);
    TvekCustomDesigner* FDesigner;
    TvekComponent* FParent = nullptr;
    std::vector<TvekComponent*> FOldOrder;
    std::vector<QWidget*> FOldChain;
    std::vector<TvekDialogControl*> FItems;
};

} // namespace vekora
