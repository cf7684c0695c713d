#include "designer/vekReportTree.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "designer/vekDesgn.h"
#include "objects/vekDCtrl.h"
#include "rtl/List.h"
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace vekora {

// ADesigner must not be null: its report is read in the initializer list and kept for the life of
// the form.
TvekReportTreeForm::TvekReportTreeForm(TvekCustomDesigner* ADesigner)
    : QWidget(ADesigner, Qt::Window), FDesigner(ADesigner), FReport(ADesigner->Report()) {
    setObjectName(QStringLiteral("vekReportTreeForm"));
    auto* FormLayout = new QVBoxLayout(this);
    FormLayout->setContentsMargins(0, 0, 0, 0);
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    FormLayout->addWidget(MainPanel);
    auto* Main = new QVBoxLayout(MainPanel);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    auto* Title = new QLabel(vekGet(2200), MainPanel);
    Title->setObjectName(QStringLiteral("Label1"));
    // The title is at least 18 high but grows with a larger font: a size hint of 22 gives 22, one
    // of 15 gives 18.
    Title->setFixedHeight(std::max(18, Title->sizeHint().height()));
    Main->addWidget(Title);
    Tree = new TvekTreeView(MainPanel);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->SetImages(&vekResources().GetImages());
    Main->addWidget(Tree, 1);
    // This signal also fires for keyboard moves and for changes made by code, which is why
    // TreeChange has to test FUpdating.
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { vekGuard([this] { TreeChange(); }); });
}

TvekReportTreeForm::~TvekReportTreeForm() = default;

// Looks in the fixed table first, where a subclass matches through InheritsFrom and the first
// match wins, then among the registered objects.
int TvekReportTreeForm::ImageOf(const TvekComponent* C) {
    // Descendants first where a kind's class has subclasses of its own: every data band level shows
    // the data band's picture.
    const std::pair<TClass, int> Kinds[] = {{TvekReport::StaticClass(), 134},
                                            {TvekReportPage::StaticClass(), 135},
                                            {TvekDialogPage::StaticClass(), 136},
                                            {TvekDataPage::StaticClass(), 53},
                                            {TvekReportTitle::StaticClass(), 154},
                                            {TvekReportSummary::StaticClass(), 155},
                                            {TvekPageHeader::StaticClass(), 156},
                                            {TvekPageFooter::StaticClass(), 157},
                                            {TvekColumnHeader::StaticClass(), 158},
                                            {TvekColumnFooter::StaticClass(), 159},
                                            {TvekHeader::StaticClass(), 160},
                                            {TvekFooter::StaticClass(), 161},
                                            {TvekDataBand::StaticClass(), 162},
                                            {TvekGroupHeader::StaticClass(), 163},
                                            {TvekGroupFooter::StaticClass(), 164},
                                            {TvekChild::StaticClass(), 165},
                                            {TvekOverlay::StaticClass(), 166},
                                            // Not on the palette, but found in templates: the bevel shows the
                                            // panel's picture, the bit button the button's.
                                            {TvekBevelControl::StaticClass(), 144},
                                            {TvekBitBtnControl::StaticClass(), 115}};
    for (const auto& [Class, Image] : Kinds)
        if (C->InheritsFrom(Class)) return Image;
    TvekObjectCollection* Objects = vekObjects();
    for (int I = 0; I < Objects->Count(); ++I) {
        auto* Item = static_cast<TvekObjectItem*>(Objects->Items(I));
        // Here the class must match exactly: a subclass that is not registered itself gets -1, not
        // its base's picture.
        if (Item->ClassRef == C->ClassType()) return Item->ButtonImageIndex;
    }
    return -1;
}

// Tree->clear() deletes the items, so the pointers in FNodes go with them. The signals are blocked
// because clearing moves the current item.
void TvekReportTreeForm::Clear() {
    const QSignalBlocker Block(Tree);
    FUpdating = true;
    Tree->clear();
    FComponents.clear();
    FNodes.clear();
    FUpdating = false;
}

void TvekReportTreeForm::UpdateItems() {
    // No item stays marked as under the mouse.
    QMouseEvent Away(QEvent::MouseMove, QPointF(-1, -1), QPointF(-1, -1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent before Clear and handled at once, while the old items still exist.
    QApplication::sendEvent(Tree->viewport(), &Away);
    Clear();
    {
        const QSignalBlocker Block(Tree);
        // Set again because Clear has just reset it.
        FUpdating = true;
        Tree->setUpdatesEnabled(false);
        AddComponent(FReport, nullptr);
        Tree->expandAll();
        Tree->setUpdatesEnabled(true);
        FUpdating = false;
    }
    // Runs after the signal blocker is gone, so FUpdating alone keeps TreeChange quiet here.
    UpdateSelection();
}

// Adds the component and then its children by recursion, parents before children. A data page is
// left out with its whole branch when the designer forbids editing internal datasets; otherwise
// only its dialog components get items.
void TvekReportTreeForm::AddComponent(TvekComponent* Component, TvekTreeViewItem* Parent) {
    const bool DataPage = Is<TvekDataPage>(Component);
    if (DataPage && DesignerComponent() != nullptr &&
        DesignerComponent()->Restrictions.Contains(drDontEditInternalDatasets))
        return;
    TvekTreeViewItem* Item =
        Tree->AddItem(Parent, Component == FReport ? QStringLiteral("Report") : Component->Name());
    FComponents.push_back(Component);
    FNodes.push_back(Item);
    // A plain pointer that TreeChange casts back to a component, valid only as long as the
    // component lives.
    Item->FData = Component;
    const int Image = ImageOf(Component);
    Item->FOpenImageIndex = Image;
    Item->SetCloseImageIndex(Image);
    for (TvekComponent* Child : Component->Objects())
        if (!DataPage || Is<TvekDialogComponent>(Child)) AddComponent(Child, Item);
}

void TvekReportTreeForm::TreeChange() {
    if (FUpdating) return;
    auto* Item = dynamic_cast<TvekTreeViewItem*>(Tree->currentItem());
    if (Item == nullptr) return;
    // A click leaves exactly one object selected, whatever was selected before.
    FDesigner->SelectedObjects()->Clear();
    FDesigner->SelectedObjects()->Add(static_cast<TvekComponent*>(Item->FData));
    if (OnSelectionChanged) OnSelectionChanged(this);
}

// An empty selection, or a first object that has no item in the tree, leaves the current item
// where it was.
void TvekReportTreeForm::UpdateSelection() {
    TList* Selected = FDesigner->SelectedObjects();
    if (Selected->Count() == 0) return;
    // setCurrentItem emits currentItemChanged before it returns. Without the flag TreeChange would
    // cut a selection of several objects down to the first one.
    FUpdating = true;
    auto* First = static_cast<TvekComponent*>(Selected->Items(0));
    for (size_t I = 0; I < FComponents.size(); ++I)
        if (FComponents[I] == First) {
            Tree->setCurrentItem(FNodes[I]);
            break;
        }
    FUpdating = false;
}

} // namespace vekora
