// The page tabs' own commands: the tab menu on a right click, and reordering pages by dragging their
// tabs. The drag is the window's own state, not a platform drag, so no nested event loop runs while a
// tab is carried and the page order changes in one step with one undo snapshot.

#include "core/platform/vekGuard.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <cstdlib>

namespace vekora {

namespace {

// Hands the tab bar's mouse events to the window; a carried tab's moves and drop are the window's.
class TTabMouseFilter : public QObject {
public:
    TTabMouseFilter(TvekDesignerForm* Form, QObject* Parent) : QObject(Parent), FForm(Form) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        bool Eaten = false;
        vekGuard([&] {
            switch (Event->type()) {
            case QEvent::MouseButtonPress: {
                auto* M = static_cast<QMouseEvent*>(Event);
                FForm->TabMouseDown(M->button(), M->position().toPoint());
                break;
            }
            case QEvent::MouseMove: {
                auto* M = static_cast<QMouseEvent*>(Event);
                FForm->TabMouseMove(M->position().toPoint());
                Eaten = FForm->DragTabItem() >= 0;
                break;
            }
            case QEvent::MouseButtonRelease: {
                auto* M = static_cast<QMouseEvent*>(Event);
                Eaten = FForm->DragTabItem() >= 0 || M->button() == Qt::RightButton;
                FForm->TabMouseUp(M->button(), M->position().toPoint());
                break;
            }
            case QEvent::Leave: FForm->TabMouseLeave(); break;
            default: break;
            }
        });
        return Eaten || QObject::eventFilter(Watched, Event);
    }

private:
    TvekDesignerForm* FForm;
};

} // namespace

void TvekDesignerForm::BuildTabCommands() {
    FTabs->installEventFilter(new TTabMouseFilter(this, FTabs));
}

void TvekDesignerForm::TabMouseDown(Qt::MouseButton Button, const QPoint& Pos) {
    if (Button != Qt::LeftButton) return;
    FMouseTabX = Pos.x();
    FPressedTab = FTabs->tabAt(Pos);
    FMouseDown = FPressedTab >= 0;
}

void TvekDesignerForm::TabMouseMove(const QPoint& Pos) {
    if (FDragTabItem >= 0) {
        const int Target = FTabs->tabAt(Pos);
        FTabs->setCursor(TabDragOver(FDragTabItem, Target) || Target == FDragTabItem ? Qt::DragMoveCursor
                                                                                     : Qt::ForbiddenCursor);
        return;
    }
    if (!FMouseDown) return;
    // The value kept is replaced on every move, so the threshold is measured against the one before,
    // not always against the press.
    FMouseTabX = Pos.x() - FMouseTabX;
    if (std::abs(FMouseTabX) <= 3) return;
    const int Source = FPressedTab;
    if (Source < 0 || FTabs->tabData(Source).toInt() <= 0) return;
    FDragTabItem = Source;
    FTabs->setCursor(Qt::DragMoveCursor);
}

void TvekDesignerForm::TabMouseUp(Qt::MouseButton Button, const QPoint& Pos) {
    FMouseDown = false;
    if (Button == Qt::RightButton && FTabs->tabAt(Pos) >= 0) {
        FTabPopup->popup(FTabs->mapToGlobal(Pos));
        return;
    }
    if (Button != Qt::LeftButton || FDragTabItem < 0) return;
    const int Source = FDragTabItem;
    TabDragEnd();
    TabDragDrop(Source, FTabs->tabAt(Pos));
}

void TvekDesignerForm::TabMouseLeave() {
    FMouseDown = false;
    if (FDragTabItem >= 0 && !FTabs->rect().contains(FTabs->mapFromGlobal(QCursor::pos()))) TabDragEnd();
}

bool TvekDesignerForm::TabDragOver(int Source, int Target) const {
    const auto Movable = [this](int Tab) {
        return Tab >= 0 && Tab < FTabs->count() && FTabs->tabData(Tab).toInt() > 0;
    };
    return Source != Target && Movable(Source) && Movable(Target);
}

bool TvekDesignerForm::TabDragDrop(int Source, int Target) {
    FMouseDown = false;
    TvekReport* R = Report();
    if (!TabDragOver(Source, Target) || Source > R->PagesCount() || Target > R->PagesCount()) return false;
    TvekComponent::TObjectList Order = R->Objects();
    TvekComponent* Moved = Order[size_t(Source - 1)];
    Order.erase(Order.begin() + (Source - 1));
    Order.insert(Order.begin() + (Target - 1), Moved);
    R->SetObjectOrder(Order);
    {
        const QSignalBlocker Block(FTabs);
        FTabs->moveTab(Source, Target);
        FTabs->setCurrentIndex(GetPageIndex() + 1);
    }
    SetModified(true);
    return true;
}

void TvekDesignerForm::TabDragEnd() {
    FDragTabItem = -1;
    FMouseDown = false;
    FTabs->unsetCursor();
}

} // namespace vekora
