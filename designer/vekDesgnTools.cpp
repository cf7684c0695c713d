// The designer window's tool windows: the data tree docked right with the watch window under it, the
// report tree docked left above the inspector, the View menu's entries that show them, the settings
// they keep, and the expression editor behind every expression button.

#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditExpr.h"
#include "designer/vekInsp.h"
#include "designer/vekReportTree.h"
#include "designer/vekWatchForm.h"
#include "rtl/List.h"
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace vekora {

void TvekDesignerForm::BuildToolCommands() {
    // Left dock: the report tree above the inspector.
    QLayout* LeftLayout = FLeftDockTB->layout();
    FLeftDockSplitter = new QSplitter(Qt::Vertical, FLeftDockTB);
    FLeftDockSplitter->setObjectName(QStringLiteral("Splitter3"));
    FLeftDockSplitter->setChildrenCollapsible(false);
    FReportTree = new TvekReportTreeForm(this);
    FReportTree->MainPanel->setParent(FLeftDockSplitter);
    FReportTree->MainPanel->setMinimumHeight(100);
    FReportTree->OnSelectionChanged = [this](QObject*) { ReportTreeSelect(); };
    LeftLayout->removeWidget(FInspector->MainPanel());
    FLeftDockSplitter->addWidget(FReportTree->MainPanel);
    FLeftDockSplitter->addWidget(FInspector->MainPanel());
    FLeftDockSplitter->setSizes({FLeftDockSplit, 400});
    // The report tree keeps its stored height when the window grows.
    FLeftDockSplitter->setStretchFactor(0, 0);
    FLeftDockSplitter->setStretchFactor(1, 1);
    LeftLayout->addWidget(FLeftDockSplitter);

    // Right dock: the data tree with its option boxes, the watch window under it until hidden.
    auto* RightLayout = new QVBoxLayout(FRightDockTB);
    RightLayout->setContentsMargins(0, 0, 0, 0);
    FRightDockSplitter = new QSplitter(Qt::Vertical, FRightDockTB);
    FRightDockSplitter->setObjectName(QStringLiteral("RightSplitter"));
    FRightDockSplitter->setChildrenCollapsible(false);
    FDataTree = new TvekDataTreeForm(this);
    FDataTree->SetReport(Report());
    FDataTree->CBPanel->show();
    FDataTree->MainDataPanel->setParent(FRightDockSplitter);
    FRightDockSplitter->addWidget(FDataTree->MainDataPanel);
    FWatchForm = new TvekWatchForm(this);
    FWatchForm->FScript = Report()->Script();
    FWatchForm->setParent(FRightDockSplitter, Qt::Widget);
    FRightDockSplitter->addWidget(FWatchForm);
    FWatchForm->hide();
    RightLayout->addWidget(FRightDockSplitter);
    FWorkspace->FDesigner = this;
    UpdateDataTree();

    // The View menu shows and hides them.
    QMenu* View = Action(QStringLiteral("ViewMenu"))->menu();
    View->addSeparator();
    const std::pair<const char*, int> Entries[] = {
        {"InspectorMI", 2394}, {"DataTreeMI", 2395}, {"ReportTreeMI", 2396}, {"WatchesMI", 2475}};
    const std::vector<QWidget*> Panels = {FInspector->MainPanel(), FDataTree->MainDataPanel,
                                          FReportTree->MainPanel, FWatchForm};
    for (size_t I = 0; I < Panels.size(); ++I) {
        const QString Name = QLatin1String(Entries[I].first);
        QAction* A = AddMenuAction(View, Name);
        A->setText(vekGet(Entries[I].second));
        A->setCheckable(true);
        A->setChecked(!Panels[I]->isHidden());
        A->setEnabled(true);
        FBuilt.insert(Name, true);
        QWidget* Panel = Panels[I];
        connect(A, &QAction::triggered, this,
                [Panel](bool Checked) { vekGuard([&] { Panel->setVisible(Checked); }); });
    }
    FitDockWidths();
}

void TvekDesignerForm::FitDockWidths() {
    // The first widths (stored ones replace them) fit what the docks show in this system's fonts: the
    // inspector's name column, half its width, a long property name; the data tree its tabs without
    // scroll arrows and a field name two levels deep.
    const int Scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QFont RowFont(QStringLiteral("Segoe UI"));
    RowFont.setPixelSize(11);
    const int Name = QFontMetrics(RowFont).horizontalAdvance(QStringLiteral("AllowExpressions")) + 20;
    FLeftDockSize = std::max(FLeftDockSize, 2 * Name + Scroll + 4);
    int Right = 0;
    for (const QTabBar* Tabs : FDataTree->MainDataPanel->findChildren<QTabBar*>())
        Right = std::max(Right, Tabs->sizeHint().width() + 8);
    for (const QTreeWidget* Tree : FDataTree->MainDataPanel->findChildren<QTreeWidget*>())
        Right = std::max(Right, Tree->fontMetrics().horizontalAdvance(QStringLiteral("Last Invoice Date")) +
                                    3 * Tree->indentation() + Tree->iconSize().width() + Scroll + 12);
    FRightDockSize = std::max(FRightDockSize, Right);
}

void TvekDesignerForm::UpdateReportTree() {
    if (FReportTree != nullptr) FReportTree->UpdateItems();
}

void TvekDesignerForm::ReportTreeSelect() {
    if (SelectedObjects()->Count() == 0) return;
    auto* C = static_cast<TvekComponent*>(SelectedObjects()->Items(0));
    // An object of another page is shown on its page first; the script page stays shown.
    TvekComponent* Owner = C->IsKind(okPage) ? C : C->Page();
    if (Page() != nullptr && Owner != nullptr && Owner != Page() && C != Report()) {
        SetPage(Owner);
        SelectedObjects()->Clear();
        SelectedObjects()->Add(C);
    }
    FWorkspace->SelectionChanged();
}

QString TvekDesignerForm::InsertExpression(const QString& Expr) {
    return vekEditExpression(this, Report(), Expr);
}

void TvekDesignerForm::ApplyToolSettings() {
    if (FInspector != nullptr) {
        if (FSplitPos >= 0) FInspector->SetSplitterPos(FSplitPos);
        FInspector->SetSplitter1Pos(FSplit1Pos);
    }
    if (FLeftDockSplitter != nullptr) {
        const int Whole =
            std::max(FLeftDockSplitter->height() - FLeftDockSplitter->handleWidth(), FLeftDockSplit + 100);
        FLeftDockSplitter->setSizes({FLeftDockSplit, Whole - FLeftDockSplit});
    }
    if (FWatchForm != nullptr) FWatchForm->SetWatchText(FWatchList);
}

void TvekDesignerForm::ReadToolSettings(TvekDesignerSettings& S) const {
    // Dividers count as the user's once the window was laid out.
    if (FInspector != nullptr && FInspector->MainPanel()->isVisible()) {
        S.SplitPos = int(std::nearbyint(FInspector->SplitterPos()));
        S.Split1Pos = FInspector->Splitter1Pos();
    }
    if (FLeftDockSplitter != nullptr && FLeftDockSplitter->isVisible() && FReportTree->MainPanel->isVisible())
        S.LeftDockSplit = FLeftDockSplitter->sizes().value(0);
    if (FWatchForm != nullptr) S.WatchList = FWatchForm->WatchText();
}

} // namespace vekora
