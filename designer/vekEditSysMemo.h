#pragma once
// The system text editor: a system variable, an aggregate call (function, band, dataset field or
// expression, two flags) or free text for a system text object; in aggregate-only mode it builds the
// call the text editor inserts.

#include "core/platform/vekForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vekora {

class TvekCustomDesigner;
class TvekEditWithButton;
class TvekReport;

class TvekSysMemoEditorForm : public TvekForm {
public:
    explicit TvekSysMemoEditorForm(TvekCustomDesigner* ADesigner);

    QString FText;
    bool FAggregateOnly = false;
    void FormShow();
    // The aggregate call of the controls, without its brackets.
    QString CreateAggregate() const;
    // Whether the call would compile: a function is chosen and, but for COUNT, it has an argument.
    bool AggregateValid() const;
    void UpdateSample();
    void FormClose();
    void DataBandCBChange();
    void DataSetCBChange();

    QRadioButton* AggregateRB;
    QRadioButton* SysVariableRB;
    QRadioButton* TextRB;
    QComboBox* DataBandCB;
    QComboBox* DataSetCB;
    QComboBox* DataFieldCB;
    QComboBox* FunctionCB;
    TvekEditWithButton* ExpressionE;
    QCheckBox* CountInvisibleCB;
    QCheckBox* RunningTotalCB;
    QComboBox* SysVariableCB;
    QLineEdit* TextE;
    QLabel* SampleL;
    QPushButton* OKB;
    QPushButton* CancelB;

private:
    void OkBClick();
    void FillDataFieldCB();
    TvekCustomDesigner* FDesigner;
    TvekReport* FReport = nullptr;
    QGroupBox* AggregatePanel;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
};

} // namespace vekora
