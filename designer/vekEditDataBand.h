#pragma once
// The data band editor ("Select DataSet"): the band's dataset, or none and a record count.

#include "core/platform/vekForm.h"

class QListWidget;
class QPushButton;
class QSpinBox;

namespace vekora {

class TvekDataBand;

class TvekDataBandEditorForm : public TvekForm {
public:
    explicit TvekDataBandEditorForm(QWidget* AOwner);

    TvekDataBand* FDataBand = nullptr;
    void FormShow();
    void FormClose();
    void DatasetsLBClick();

    QListWidget* DatasetsLB;
    QSpinBox* RecordsS;
    QPushButton* OkB;
    QPushButton* CancelB;
};

} // namespace vekora
