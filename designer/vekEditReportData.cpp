/*
 * Offers the datasets a report can use as a check list and stores the checked ones.
 * BuildDatasetList collects, sorts and ticks them, and each row carries a pointer to its dataset.
 * ShowModal passes the result to FormClose, which reads the rows back into the report on OK. The
 * last size is kept in two file-level variables, so a dialog created later opens with it.
 */
#include "designer/vekEditReportData.h"

#include "core/data/vekDataSets.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "rtl/StringList.h"
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <algorithm>

namespace vekora {

namespace {
// The size the dialog had when it last closed; 0 until then.
int GRememberedWidth = 0, GRememberedHeight = 0;
// The row holds a bare pointer and does not own the dataset, which must therefore live until
// FormClose has read the rows.
constexpr int DataSetRole = Qt::UserRole;
} // namespace

TvekReportDataForm::TvekReportDataForm(QWidget* Owner) : TvekForm(Owner) {
    setObjectName(QStringLiteral("vekReportDataForm"));
    TvekDesigner* Comp = DesignerComponent();
    setWindowTitle(vekGet(Comp != nullptr && Comp->Standalone ? 5800 : 2800));
    resize(229, 239);
    FDatasetsLB = new QListWidget(this);
    FDatasetsLB->setObjectName(QStringLiteral("DatasetsLB"));
    FOKB = new QPushButton(vekGet(1), this);
    FOKB->setObjectName(QStringLiteral("OKB"));
    FOKB->setDefault(true);
    FCancelB = new QPushButton(vekGet(2), this);
    FCancelB->setObjectName(QStringLiteral("CancelB"));
    // The list fills the window, the buttons keep its bottom right corner at any size.
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(FOKB);
    Buttons->addWidget(FCancelB);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(4, 4, 4, 4);
    Main->addWidget(FDatasetsLB, 1);
    Main->addLayout(Buttons);
    connect(FOKB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(FCancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TvekReportDataForm::~TvekReportDataForm() = default;

void TvekReportDataForm::FormShow() {
    // Both sizes are stored together, so testing the width is enough; before the first close the
    // size set in the constructor stays.
    if (GRememberedWidth != 0) resize(GRememberedWidth, GRememberedHeight);
    BuildDatasetList();
}

void TvekReportDataForm::BuildDatasetList() {
    FDatasetsLB->clear();
    if (Report == nullptr) return;
    std::vector<TvekDataSet*> Sets;
    TvekReportDataSets* Enabled = Report->EnabledDataSets();
    // Enabled datasets, if there are any, are the whole choice; otherwise the active ones are
    // listed. Entries without a dataset are skipped.
    if (Enabled->Count() > 0) {
        for (int I = 0; I < Enabled->Count(); ++I)
            if (TvekDataSet* D = Enabled->Items(I)->DataSet()) Sets.push_back(D);
    } else {
        TStringList List;
        Report->GetActiveDataSetList(&List);
        for (int I = 0; I < List.Count(); ++I)
            if (auto* D = dynamic_cast<TvekDataSet*>(List.Objects(I))) Sets.push_back(D);
    }
    // Case is ignored, and the stable sort leaves names such as "Orders" and "orders" in the order
    // they were collected.
    std::stable_sort(Sets.begin(), Sets.end(), [](TvekDataSet* A, TvekDataSet* B) {
        return A->UserName().compare(B->UserName(), Qt::CaseInsensitive) < 0;
    });
    for (TvekDataSet* D : Sets) {
        // A dataset of another report is that report's own.
        if (dynamic_cast<TvekReport*>(D->Owner()) != nullptr && D->Owner() != Report) continue;
        auto* Item = new QListWidgetItem(D->UserName(), FDatasetsLB);
        Item->setData(DataSetRole, QVariant::fromValue(static_cast<void*>(D)));
        Item->setFlags(Item->flags() | Qt::ItemIsUserCheckable);
        // The ticks start from the report's present list, so OK without a change keeps the listed
        // datasets it had.
        Item->setCheckState(Report->DataSets()->Find(D) != nullptr ? Qt::Checked : Qt::Unchecked);
    }
}

// The size is remembered after Cancel as well, so this comes before the test of the result.
void TvekReportDataForm::FormClose(TModalResult Result) {
    GRememberedWidth = width();
    GRememberedHeight = height();
    if (Result != mrOk || Report == nullptr) return;
    // The report's list is built anew in the sorted order of the rows. A dataset that was in it
    // but had no row here drops out.
    Report->DataSets()->Clear();
    for (int I = 0; I < FDatasetsLB->count(); ++I) {
        QListWidgetItem* Item = FDatasetsLB->item(I);
        if (Item->checkState() == Qt::Checked)
            Report->DataSets()->Add(static_cast<TvekDataSet*>(Item->data(DataSetRole).value<void*>()));
    }
}

TModalResult TvekReportDataForm::ShowModal() {
    const TModalResult Result = TvekForm::ShowModal();
    FormClose(Result);
    return Result;
}

} // namespace vekora
