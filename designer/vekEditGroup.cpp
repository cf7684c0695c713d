/*
 * Lets the user choose what a group header breaks on, and sets its options. FGroupHeader must be
 * assigned before FormShow, which splits the stored condition into dataset and field where the
 * report can resolve it and otherwise shows it as an expression. Picking another dataset refills
 * the field list, and the radio buttons decide which inputs are enabled. The header stays
 * untouched while the form is open; FormClose writes everything back in one go, and only for an OK
 * result.
 */
#include "designer/vekEditGroup.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekEditCommon.h"
#include "rtl/StringList.h"
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

TvekGroupEditorForm::TvekGroupEditorForm(QWidget* AOwner) : TvekForm(AOwner) {
    setWindowTitle(vekGet(3200));
    resize(365, 307);
    auto* BreakOnL = new QGroupBox(vekGet(3201), this);
    DataFieldRB = new QRadioButton(vekGet(3203), BreakOnL);
    ExpressionRB = new QRadioButton(vekGet(3204), BreakOnL);
    DataSetCB = new QComboBox(BreakOnL);
    DataFieldCB = new QComboBox(BreakOnL);
    ExpressionE = new TvekEditWithButton(BreakOnL);
    auto* BL = new QGridLayout(BreakOnL);
    BL->addWidget(DataFieldRB, 0, 0, 1, 2);
    BL->addWidget(DataSetCB, 1, 0);
    BL->addWidget(DataFieldCB, 1, 1);
    BL->addWidget(ExpressionRB, 2, 0, 1, 2);
    BL->addWidget(ExpressionE, 3, 0, 1, 2);
    auto* OptionsL = new QGroupBox(vekGet(3202), this);
    auto* OL = new QVBoxLayout(OptionsL);
    KeepGroupTogetherCB = new QCheckBox(vekGet(3205), OptionsL);
    StartNewPageCB = new QCheckBox(vekGet(3206), OptionsL);
    OutlineCB = new QCheckBox(vekGet(3207), OptionsL);
    DrillCB = new QCheckBox(vekResources().Get(QStringLiteral("bvDrillDown")), OptionsL);
    ResetCB = new QCheckBox(vekResources().Get(QStringLiteral("bvResetPageNo")), OptionsL);
    for (QCheckBox* B : {KeepGroupTogetherCB, StartNewPageCB, OutlineCB, DrillCB, ResetCB}) OL->addWidget(B);
    OKB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OKB, {CancelB});
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OKB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(BreakOnL);
    Main->addWidget(OptionsL);
    Main->addLayout(Buttons);

    connect(DataSetCB, &QComboBox::currentIndexChanged, this, [this] { FillDataFieldCB(); });
    // One connection serves both radio buttons: they share a parent and exclude each other, so
    // choosing the expression also toggles this one off.
    connect(DataFieldRB, &QRadioButton::toggled, this, [this] { DataFieldRBClick(); });
    ExpressionE->OnButtonClick = [this](TvekEditWithButton*) {
        // An empty answer leaves the present expression in place.
        const QString S = vekAskExpression(this, ExpressionE->text());
        if (!S.isEmpty()) ExpressionE->setText(S);
    };
    connect(OKB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };
}

void TvekGroupEditorForm::FormShow() {
    FReport = dynamic_cast<TvekReport*>(FGroupHeader->Report());
    vekFillDataSetNames(DataSetCB, FReport);
    DataFieldRB->setChecked(true);
    const QString Condition = FGroupHeader->FCondition;
    TvekDataSet* DataSet = nullptr;
    QString Field;
    // DataSet and Field keep their empty starting values when there is no report, which leads a
    // non-empty condition to the expression branch.
    if (FReport != nullptr) FReport->GetDatasetAndField(Condition, DataSet, Field);
    if (Condition.isEmpty()) {
        DataSetCB->setCurrentIndex(DataSetCB->count() > 0 ? 0 : -1);
        // Called directly because currentIndexChanged is not emitted when the index already has
        // this value, and the list could then be stale.
        FillDataFieldCB();
        DataFieldCB->setFocus();
    } else if (DataSet != nullptr && !Field.isEmpty()) {
        DataSetCB->setCurrentIndex(DataSetCB->findText(FReport->GetAlias(DataSet)));
        // The fields must be loaded before findText can find one. FReport is not null here, since
        // DataSet can only have come from it.
        FillDataFieldCB();
        DataFieldCB->setCurrentIndex(DataFieldCB->findText(Field));
        DataFieldCB->setFocus();
    } else {
        ExpressionE->setText(Condition);
        ExpressionRB->setChecked(true);
        ExpressionE->setFocus();
    }
    // Sets the enabled states even if no radio button changed above, in which case toggled was not
    // emitted.
    DataFieldRBClick();
    KeepGroupTogetherCB->setChecked(FGroupHeader->FKeepTogether);
    StartNewPageCB->setChecked(FGroupHeader->FStartNewPage);
    OutlineCB->setChecked(!FGroupHeader->FOutlineText.trimmed().isEmpty());
    DrillCB->setChecked(FGroupHeader->FDrillDown);
    ResetCB->setChecked(FGroupHeader->FResetPageNumbers);
}

// Rebuilds the list from the dataset named in DataSetCB. With no report, no selection or an
// unknown name the list stays empty.
void TvekGroupEditorForm::FillDataFieldCB() {
    DataFieldCB->clear();
    TvekDataSet* DataSet = FReport != nullptr && DataSetCB->currentIndex() >= 0
                               ? FReport->GetDataset(DataSetCB->currentText())
                               : nullptr;
    if (DataSet == nullptr) return;
    TStringList Fields;
    DataSet->GetFieldList(&Fields);
    for (int I = 0; I < Fields.Count(); ++I) DataFieldCB->addItem(Fields.Get(I));
    // No field is chosen until the user picks one: OK without a pick keeps the expression.
    DataFieldCB->setCurrentIndex(-1);
}

void TvekGroupEditorForm::DataFieldRBClick() {
    DataSetCB->setEnabled(DataFieldRB->isChecked());
    DataFieldCB->setEnabled(DataFieldRB->isChecked());
    ExpressionE->setEnabled(ExpressionRB->isChecked());
}

void TvekGroupEditorForm::FormClose() {
    if (ModalResult() != mrOk || FGroupHeader == nullptr) return;
    TvekGroupHeader* H = FGroupHeader;
    // The index tests demand a real pick in both lists. Dataset Orders with field Total gives
    // Orders."Total", the form that FormShow hands to GetDatasetAndField next time. In all other
    // cases the expression box supplies the condition.
    if (DataFieldRB->isChecked() && DataSetCB->currentIndex() >= 0 && DataFieldCB->currentIndex() >= 0)
        H->FCondition = DataSetCB->currentText() + QStringLiteral(".\"") + DataFieldCB->currentText() +
                        QStringLiteral("\"");
    else
        H->FCondition = ExpressionE->text();
    H->FKeepTogether = KeepGroupTogetherCB->isChecked();
    H->FStartNewPage = StartNewPageCB->isChecked();
    // The check box stands for a non-blank outline text, so ticking it stores the condition as
    // that text. FCondition must therefore be set first.
    H->FOutlineText = OutlineCB->isChecked() ? H->FCondition : QString();
    H->FDrillDown = DrillCB->isChecked();
    H->FResetPageNumbers = ResetCB->isChecked();
}

} // namespace vekora
