/*
 * Lets the user bind a data band to one of the report's datasets or give it a plain record count.
 * FormShow loads the band into the controls, with each list entry carrying its dataset pointer, so
 * that FormClose can store the choice without a search by name. The band is written only when the
 * form closes with mrOk. FDataBand has to be set before FormShow, which uses it without a test.
 */
#include "designer/vekEditDataBand.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekEditCommon.h"
#include "rtl/StringList.h"
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

namespace {
// The dataset an entry of the list stands for; nil for "[not assigned]".
TvekDataSet* EntryDataSet(const QListWidgetItem* Item) {
    if (Item == nullptr) return nullptr;
    // The void pointer has to go back to TObject before dynamic_cast can test for a dataset; a
    // null pointer stays null.
    return dynamic_cast<TvekDataSet*>(static_cast<TObject*>(Item->data(Qt::UserRole).value<void*>()));
}
} // namespace

TvekDataBandEditorForm::TvekDataBandEditorForm(QWidget* AOwner) : TvekForm(AOwner) {
    setWindowTitle(vekGet(3100));
    resize(261, 221);
    auto* Group = new QGroupBox(this);
    DatasetsLB = new QListWidget(Group);
    RecordsS = new QSpinBox(Group);
    RecordsS->setRange(0, 10000);
    auto* Records = new QHBoxLayout;
    Records->addWidget(new QLabel(vekGet(3101), Group));
    Records->addWidget(RecordsS);
    auto* GL = new QVBoxLayout(Group);
    GL->addWidget(DatasetsLB, 1);
    GL->addLayout(Records);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OkB, {CancelB});
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(Group, 1);
    Main->addLayout(Buttons);
    // Picking by the arrow keys counts as a click too; filling the list does not.
    connect(DatasetsLB, &QListWidget::itemClicked, this, [this] { DatasetsLBClick(); });
    // Clicking the row that is already current changes no row, so both signals are connected. A
    // click on another row may run the handler twice, which does no harm as it only sets 0.
    connect(DatasetsLB, &QListWidget::currentRowChanged, this, [this] { DatasetsLBClick(); });
    connect(DatasetsLB, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(mrOk); });
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };
}

void TvekDataBandEditorForm::FormShow() {
    const QSignalBlocker Filling(DatasetsLB);
    DatasetsLB->clear();
    auto* NotAssigned = new QListWidgetItem(vekResources().Get(QStringLiteral("dbNotAssigned")), DatasetsLB);
    NotAssigned->setData(Qt::UserRole, QVariant::fromValue<void*>(nullptr));
    TStringList List;
    if (auto* Report = dynamic_cast<TvekReport*>(FDataBand->Report())) Report->GetDataSetList(&List);
    // Only the report's names are sorted. The entry for no dataset is already in the list and
    // stays at row 0, which DatasetsLBClick relies on.
    List.Sort();
    DatasetsLB->setCurrentRow(0);
    for (int I = 0; I < List.Count(); ++I) {
        auto* Item = new QListWidgetItem(List.Get(I), DatasetsLB);
        Item->setData(Qt::UserRole, QVariant::fromValue<void*>(List.Objects(I)));
        // Without the null test, an entry that has no object would match a band that has no
        // dataset and take the selection from row 0.
        if (List.Objects(I) != nullptr && List.Objects(I) == FDataBand->DataSet())
            DatasetsLB->setCurrentItem(Item);
    }
    RecordsS->setValue(FDataBand->RowCount());
}

// Row 0 means no dataset and -1 no selection; both leave the count alone. Picking row 2 turns a
// count of 5 into 0.
void TvekDataBandEditorForm::DatasetsLBClick() {
    // A bound band takes its records from the dataset.
    if (DatasetsLB->currentRow() > 0) RecordsS->setValue(0);
}

void TvekDataBandEditorForm::FormClose() {
    if (ModalResult() != mrOk || FDataBand == nullptr) return;
    // The two values are stored independently: a count typed after picking a dataset is written
    // along with it.
    FDataBand->SetDataSet(EntryDataSet(DatasetsLB->currentItem()));
    FDataBand->SetRowCount(RecordsS->value());
}

} // namespace vekora
