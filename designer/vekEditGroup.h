#pragma once
// The group editor: the condition a group header breaks on (a dataset field or an expression) and
// its five options.

#include "core/platform/vekForm.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

namespace vekora {

class TvekEditWithButton;
class TvekGroupHeader;
class TvekReport;

class TvekGroupEditorForm : public TvekForm {
public:
    explicit TvekGroupEditorForm(QWidget* AOwner);

    TvekGroupHeader* FGroupHeader = nullptr;
    void FormShow();
    void FormClose();
    void FillDataFieldCB();
    void DataFieldRBClick();

    QRadioButton* DataFieldRB;
    QRadioButton* ExpressionRB;
    QComboBox* DataSetCB;
    QComboBox* DataFieldCB;
    TvekEditWithButton* ExpressionE;
    QCheckBox* KeepGroupTogetherCB;
    QCheckBox* StartNewPageCB;
    QCheckBox* OutlineCB;
    QCheckBox* DrillCB;
    QCheckBox* ResetCB;
    QPushButton* OKB;
    QPushButton* CancelB;

private:
    TvekReport* FReport = nullptr;
};

} // namespace vekora
