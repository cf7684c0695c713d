#pragma once
// The report data dialog: a check list of the datasets the report may use; on OK the checked ones
// become the report's dataset list.

#include "core/platform/vekForm.h"

class QListWidget;
class QPushButton;

namespace vekora {

class TvekReport;

class TvekReportDataForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekReportDataForm(QWidget* Owner);
    ~TvekReportDataForm() override;

    TvekReport* Report = nullptr;
    QListWidget* DatasetsLB() const { return FDatasetsLB; }
    // Lays the dialog out and lists the datasets; Report must be set.
    void FormShow();
    void BuildDatasetList();
    // Remembers the size; with OK the checked datasets replace the report's list.
    void FormClose(TModalResult Result);
    TModalResult ShowModal() override;

private:
    QListWidget* FDatasetsLB = nullptr;
    QPushButton* FOKB = nullptr;
    QPushButton* FCancelB = nullptr;
};

} // namespace vekora
