/*
 * Builds one text from one of three sources chosen by radio button: a system variable, an
 * aggregate call or free text. The constructor creates and connects the controls and ends with
 * FormShow, which sets them from FText and FAggregateOnly; values given to these fields later take
 * effect when FormShow runs again. While the user works, the change handlers keep band, dataset,
 * field and expression consistent and refresh the sample through CreateAggregate. On closing,
 * FormClose uses the same CreateAggregate to write FText, and only if the result is mrOk.
 */
#include "designer/vekEditSysMemo.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "designer/vekEditCommon.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

TvekSysMemoEditorForm::TvekSysMemoEditorForm(TvekCustomDesigner* ADesigner)
    : TvekForm(ADesigner), FDesigner(ADesigner) {
    setWindowTitle(vekGet(3300));
    SysVariableRB = new QRadioButton(vekGet(3307), this);
    GroupBox1 = new QGroupBox(this);
    SysVariableCB = new QComboBox(GroupBox1);
    (new QVBoxLayout(GroupBox1))->addWidget(SysVariableCB);
    AggregateRB = new QRadioButton(vekGet(3306), this);
    AggregatePanel = new QGroupBox(this);
    auto* G = new QGridLayout(AggregatePanel);
    DataBandCB = new QComboBox(AggregatePanel);
    DataSetCB = new QComboBox(AggregatePanel);
    DataFieldCB = new QComboBox(AggregatePanel);
    FunctionCB = new QComboBox(AggregatePanel);
    ExpressionE = new TvekEditWithButton(AggregatePanel);
    QWidget* Fields[] = {DataBandCB, DataSetCB, DataFieldCB, FunctionCB, ExpressionE};
    // Labels and fields are paired by position: row 0 joins text 3301 with DataBandCB, row 4 joins
    // 3305 with ExpressionE. Reordering Fields would put the labels beside the wrong controls.
    for (int I = 0; I < 5; ++I) {
        G->addWidget(new QLabel(vekGet(3301 + I), AggregatePanel), I, 0);
        G->addWidget(Fields[I], I, 1);
    }
    CountInvisibleCB = new QCheckBox(vekGet(3308), AggregatePanel);
    RunningTotalCB = new QCheckBox(vekGet(3310), AggregatePanel);
    SampleL = new QLabel(AggregatePanel);
    // Rows 5 to 7 follow the five field rows and span both columns.
    G->addWidget(CountInvisibleCB, 5, 0, 1, 2);
    G->addWidget(RunningTotalCB, 6, 0, 1, 2);
    G->addWidget(SampleL, 7, 0, 1, 2);
    TextRB = new QRadioButton(vekGet(3309), this);
    GroupBox2 = new QGroupBox(this);
    TextE = new QLineEdit(GroupBox2);
    (new QVBoxLayout(GroupBox2))->addWidget(TextE);
    OKB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OKB, {CancelB});
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OKB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    for (QWidget* W : {static_cast<QWidget*>(SysVariableRB), static_cast<QWidget*>(GroupBox1),
                       static_cast<QWidget*>(AggregateRB), static_cast<QWidget*>(AggregatePanel),
                       static_cast<QWidget*>(TextRB), static_cast<QWidget*>(GroupBox2)})
        Main->addWidget(W);
    Main->addLayout(Buttons);

    FunctionCB->addItems({QStringLiteral("SUM"), QStringLiteral("MIN"), QStringLiteral("MAX"),
                          QStringLiteral("AVG"), QStringLiteral("COUNT")});
    // Filling an empty combo box selects its first item; -1 takes that back, so the user has to
    // choose a function, which AggregateValid checks.
    FunctionCB->setCurrentIndex(-1);
    // FormShow compares the object's text with these entries to recognise a system variable.
    for (int I = 1; I <= 6; ++I) SysVariableCB->addItem(vekResources().Get(QStringLiteral("vt%1").arg(I)));

    // Connected after the function and variable lists are filled, so that filling them runs no
    // handlers.
    connect(DataBandCB, &QComboBox::currentIndexChanged, this, [this] { DataBandCBChange(); });
    connect(DataSetCB, &QComboBox::currentIndexChanged, this, [this] { DataSetCBChange(); });
    // CreateAggregate prefers the expression to the field, so an old expression has to go or it
    // would hide the field just picked.
    connect(DataFieldCB, &QComboBox::currentIndexChanged, this, [this] {
        ExpressionE->clear();
        UpdateSample();
    });
    connect(FunctionCB, &QComboBox::currentIndexChanged, this, [this] { UpdateSample(); });
    connect(CountInvisibleCB, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    connect(RunningTotalCB, &QCheckBox::toggled, this, [this] { UpdateSample(); });
    // textEdited reports typing but not clear() or setText(), which is why code that changes the
    // expression calls UpdateSample itself.
    connect(ExpressionE, &QLineEdit::textEdited, this, [this] { UpdateSample(); });
    connect(AggregateRB, &QRadioButton::toggled, this, [this] { UpdateSample(); });
    ExpressionE->OnButtonClick = [this](TvekEditWithButton*) {
        // An empty answer keeps the expression as it was.
        const QString S = vekAskExpression(this, ExpressionE->text());
        if (!S.isEmpty()) ExpressionE->setText(S);
        UpdateSample();
    };
    connect(OKB, &QPushButton::clicked, this, [this] { OkBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };
    FormShow();
}

void TvekSysMemoEditorForm::FormShow() {
    FReport = FDesigner->Report();
    SysVariableRB->setChecked(true);
    {
        // Without the blocker, adding the first band would select it and run DataBandCBChange,
        // which would pick that band's dataset.
        const QSignalBlocker Quiet(DataBandCB);
        DataBandCB->clear();
        TList* Objects = FDesigner->Objects();
        // The list may be null and holds objects of all kinds; only data bands are offered.
        for (int I = 0; Objects != nullptr && I < Objects->Count(); ++I)
            if (auto* Band = dynamic_cast<TvekDataBand*>(static_cast<TObject*>(Objects->Items(I))))
                DataBandCB->addItem(Band->Name());
        DataBandCB->setCurrentIndex(-1);
    }
    vekFillDataSetNames(DataSetCB, FReport);
    FillDataFieldCB();
    // The object's text ends with its line break when it has one.
    const QString S = FText.endsWith(QLatin1String("\r\n")) ? FText.chopped(2) : FText;
    const int Variable = SysVariableCB->findText(S);
    // In aggregate-only mode the other two choices are hidden along with the radio buttons;
    // AggregatePanel isn't in this list and stays visible.
    for (QWidget* W :
         {static_cast<QWidget*>(SysVariableRB), static_cast<QWidget*>(AggregateRB),
          static_cast<QWidget*>(TextRB), static_cast<QWidget*>(SysVariableCB), static_cast<QWidget*>(TextE),
          static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox2)})
        W->setVisible(!FAggregateOnly);
    // Outside aggregate-only mode, an empty text or a known variable opens the variable choice;
    // for an empty text Variable is normally -1 and nothing is selected. Other text goes to the
    // free text field, including an aggregate such as "[COUNT(Band1)]", which isn't taken apart
    // into the controls again.
    if (FAggregateOnly) {
        setWindowTitle(vekResources().Get(QStringLiteral("agAggregate")));
        AggregateRB->setChecked(true);
        adjustSize();
    } else if (S.isEmpty() || Variable >= 0) {
        SysVariableRB->setChecked(true);
        SysVariableCB->setCurrentIndex(Variable);
    } else {
        TextRB->setChecked(true);
        TextE->setText(S);
        TextE->setFocus();
    }
    UpdateSample();
}

// Signals are blocked because refilling would otherwise fire the field handler and clear
// ExpressionE. With no dataset chosen or found, the list is left empty.
void TvekSysMemoEditorForm::FillDataFieldCB() {
    DataFieldCB->blockSignals(true);
    DataFieldCB->clear();
    TvekDataSet* DataSet = FReport != nullptr && DataSetCB->currentIndex() >= 0
                               ? FReport->GetDataset(DataSetCB->currentText())
                               : nullptr;
    if (DataSet != nullptr) {
        TStringList Fields;
        DataSet->GetFieldList(&Fields);
        for (int I = 0; I < Fields.Count(); ++I) DataFieldCB->addItem(Fields.Get(I));
    }
    DataFieldCB->setCurrentIndex(-1);
    DataFieldCB->blockSignals(false);
}

// Choosing a band preselects its dataset, unless the band has none or has a TvekUserDataSet; then
// the dataset choice stays as it was.
void TvekSysMemoEditorForm::DataBandCBChange() {
    auto* Page = FDesigner->Page();
    auto* Band =
        Page == nullptr ? nullptr : dynamic_cast<TvekDataBand*>(Page->FindObject(DataBandCB->currentText()));
    if (Band != nullptr && Band->DataSet() != nullptr && !Is<TvekUserDataSet>(Band->DataSet())) {
        // The combo box is searched by the dataset's alias; an alias not listed gives -1, which
        // deselects.
        DataSetCB->setCurrentIndex(DataSetCB->findText(FReport->GetAlias(Band->DataSet())));
        // Called directly because setCurrentIndex sends no signal when the index stays the same;
        // field and expression are thus reset in that case too.
        DataSetCBChange();
    }
    UpdateSample();
}

// Field and expression were made for the previous dataset, so both are dropped.
void TvekSysMemoEditorForm::DataSetCBChange() {
    FillDataFieldCB();
    ExpressionE->clear();
    UpdateSample();
}

// Builds the call even while it is incomplete, for the sample: with nothing chosen it gives "()".
// With SUM, dataset Orders, field Total, band Band1 and both boxes ticked it gives
// SUM(<Orders."Total">,Band1,3).
QString TvekSysMemoEditorForm::CreateAggregate() const {
    const QString F = FunctionCB->currentIndex() >= 0 ? FunctionCB->currentText() : QString();
    // The two boxes add up to one number: 1 for invisible, 2 for running total, 3 for both, and 0
    // leaves the argument out.
    const int Flags = (CountInvisibleCB->isChecked() ? 1 : 0) + (RunningTotalCB->isChecked() ? 2 : 0);
    const QString Band = DataBandCB->currentIndex() >= 0 ? DataBandCB->currentText() : QString();
    const QString FlagText = Flags != 0 ? QStringLiteral(",%1").arg(Flags) : QString();
    // COUNT takes no expression. With Band1 and no flags it is COUNT(Band1); with no band and only
    // the running total it is COUNT(0,2).
    if (F == QLatin1String("COUNT")) {
        // The engine reads the first argument as the band: without one the flags need a placeholder.
        return QStringLiteral("COUNT(") + (Band.isEmpty() && Flags != 0 ? QStringLiteral("0") : Band) +
               FlagText + u')';
    }
    QString S = F + u'(';
    if (!ExpressionE->text().isEmpty())
        S += ExpressionE->text();
    else if (DataSetCB->currentIndex() >= 0 && DataFieldCB->currentIndex() >= 0)
        S += QStringLiteral("<") + DataSetCB->currentText() + QStringLiteral(".\"") +
             DataFieldCB->currentText() + QStringLiteral("\">");
    // The flags stand behind the band as third argument, so without a band they are left out here.
    if (!Band.isEmpty()) S += u',' + Band + FlagText;
    return S + u')';
}

// Mirrors the choice of arguments in CreateAggregate, so the two have to change together. An
// expression counts as present if it isn't empty; its content isn't examined.
bool TvekSysMemoEditorForm::AggregateValid() const {
    if (FunctionCB->currentIndex() < 0) return false;
    return FunctionCB->currentText() == QLatin1String("COUNT") || !ExpressionE->text().isEmpty() ||
           (DataSetCB->currentIndex() >= 0 && DataFieldCB->currentIndex() >= 0);
}

void TvekSysMemoEditorForm::UpdateSample() {
    SampleL->setText(AggregateRB->isChecked() ? CreateAggregate() : QString());
}

// Returning without a modal result keeps the form open, so the user can complete the aggregate.
void TvekSysMemoEditorForm::OkBClick() {
    if (AggregateRB->isChecked() && !AggregateValid()) {
        vekErrorMsg(QStringLiteral("The aggregate needs a function and, but for COUNT, an expression or a "
                                   "data field: ") +
                    CreateAggregate());
        return;
    }
    SetModalResult(mrOk);
}

// The aggregate gets its square brackets here, as CreateAggregate leaves them out. The last branch
// serves free text and also the variable choice with nothing selected, which then yields the
// content of TextE.
void TvekSysMemoEditorForm::FormClose() {
    if (ModalResult() != mrOk) return;
    if (SysVariableRB->isChecked() && SysVariableCB->currentIndex() >= 0)
        FText = SysVariableCB->currentText();
    else if (AggregateRB->isChecked())
        FText = u'[' + CreateAggregate() + u']';
    else
        FText = TextE->text();
}

} // namespace vekora
