#pragma once
// The chart editor: the series of a chart view with their data bindings (dataset, data band or fixed
// data, the value expressions, sort order, top N and X type), the chart and each series in an embedded
// inspector, and new series chosen in the gallery. It works on a copy of the chart view and copies it
// back only on OK. The context menu switches the 3D view and the axes of every selected chart.

#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "designer/vekCustomEditors.h"
#include <array>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidgetItem;

namespace vekora {

class TvekChartView;
class TvekObjectInspector;
class TvekReport;
class TvekSeriesItem;
class TvekDataSet;

class TvekChartEditor : public TvekViewEditor {
    VEK_CLASS(TvekChartEditor, TvekViewEditor)
public:
    using TvekViewEditor::TvekViewEditor;
    // True when the dialog closed with OK; only then does the chart take the edited copy.
    bool Edit() override;
    bool HasEditor() override { return true; }
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    // Tag 1 sets the 3D view, tag 2 the axes of every selected chart that may be modified.
    bool Execute(int Tag, bool Checked) override;
};

class TvekChartEditorForm : public TvekForm {
public:
    explicit TvekChartEditorForm(TvekCustomDesigner* ADesigner);
    ~TvekChartEditorForm() override;

    void FormShow();
    void FillBandsList();
    void FillChartTree();
    // Commits the pending edits of the current binding first; raises (and changes nothing) when they
    // do not check.
    void SetCurSeries(TvekSeriesItem* Value);
    void ShowSeriesData();
    // Writes the form's fields into the current binding, in the dialog's order: a top N that is no
    // whole number raises there, and the fields after it stay as they were.
    void UpdateSeriesData();
    void SetModified(bool Value);
    void DoClick();
    void FillDropDownLists(TvekDataSet* DataSet);
    void DatasetsCBClick();
    void DatabandsCBClick();
    void DBSourceRBClick();
    void ChartTreeClick();
    // Opens the gallery and adds the chosen kind with its binding.
    void AddBClick();
    void DeleteBClick();
    // Moves the current series one place towards the start (-1) or the end (+1) of the chart, with its
    // binding; the pending edits are committed first (a bad top N moves nothing).
    void MoveSeries(int Delta);
    // The tree's item Node was edited to S: the current series takes the name (a trailing " - " and
    // gallery name are dropped) and S becomes the item's text. A name that is no identifier, or one
    // another series has, is refused with a message and S stays the item's old text.
    void ChartTreeEdited(QTreeWidgetItem* Node, QString& S);
    void OkBClick();

    // The text of a series' tree item: its name, " - " and its gallery name.
    static QString SeriesText(TvekChartView* Chart, int Index);

    std::unique_ptr<TvekChartView> FChart;
    TvekSeriesItem* FCurSeries = nullptr;
    std::unique_ptr<TvekObjectInspector> FInspector;
    bool FModified = false;
    TvekReport* FReport = nullptr;
    TvekCustomDesigner* FDesigner;
    bool FUpdating = false;
    int FValuesGBHeight = 0;
    // The gallery runs through this, so that a test can answer it.
    std::function<TModalResult(class TvekChartGalleryForm& Gallery)> OnRunGallery;

    TvekTreeView* ChartTree;
    QPushButton* AddB;
    QPushButton* DeleteB;
    QPushButton* UPB;
    QPushButton* DownB;
    QPushButton* EditB;
    QWidget* InspSite;
    QWidget* SourcePanel;
    QGroupBox* DataSourceGB;
    QRadioButton* DBSourceRB;
    QRadioButton* BandSourceRB;
    QRadioButton* FixedDataRB;
    QComboBox* DatasetsCB;
    QComboBox* DatabandsCB;
    QGroupBox* ValuesGB;
    std::array<QLabel*, 6> ValuesL;
    std::array<QComboBox*, 6> ValuesCB;
    QGroupBox* OptionsGB;
    QComboBox* SortCB;
    QLineEdit* TopNE;
    QLineEdit* TopNCaptionE;
    QComboBox* XTypeCB;
    QLabel* HintL;
    QPushButton* OkB;
    QPushButton* CancelB;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

// Registers the editor for chart views and hides the chart properties the inspector does not offer;
// once per run.
void vekRegisterChartEditor();

} // namespace vekora
