#pragma once
// The preview window: one preview control filling the client area, a toolbar with every preview
// command, a status bar with the page number, messages and hints, the export menus built from the
// registered export filters, a right-button menu over the pages, full screen and the keys.

#include "core/report/vekServices.h"
#include "engine/vekPreview.h"
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;

namespace vekora {

class TvekToolButton;
class TvekToolSeparator;

class TvekPreviewForm : public TvekCustomPreviewForm {
    Q_OBJECT
    VEK_CLASS(TvekPreviewForm, TvekCustomPreviewForm)
public:
    explicit TvekPreviewForm(QWidget* Parent = nullptr);
    ~TvekPreviewForm() override;

    TvekCustomPreview* Preview() override { return FPreview; }
    TvekPreview* PreviewControl() const { return FPreview; }
    TvekReport* GetReport() const { return FPreview->Report; }
    // Readies the window for the report's preview options; the report calls it once.
    void Init() override;
    void SetMessageText(const QString& Value, bool IsHint) override;
    void SetDoubleBuffered(bool Value) override { FPreview->Workspace()->SetDoubleBuffered(Value); }
    // Enables the commands for the current state.
    void UpdateControls();
    // First and Prior are off on the first page, Next and Last on the last.
    void UpdateNavigation();
    // The zoom box shows the control's zoom.
    void UpdateZoom();
    // The outline and thumbnail buttons show whether their pane is open.
    void UpdatePaneButtons();
    void SetCancelText(const QString& Value);
    void SwitchToFullScreen();
    bool FullScreen() const { return FFullScreen; }
    // The window may close only while no build runs.
    bool CloseQuery() override;

    // The zoom box's text applied: "150 %" gives 1.5; a bad number is reported and changes nothing.
    void ApplyZoomText(const QString& Text);
    // The page edit's text applied; a bad number is reported and changes nothing.
    void ApplyPageText(const QString& Text);
    // Esc and the Close button: cancels a build while one runs, else closes the window.
    void CancelOrClose();

    // Toolbar, status bar and menus, in toolbar order.
    TvekToolButton* PrintB;
    TvekToolButton* OpenB;
    TvekToolButton* SaveB;
    TvekToolButton* ExportB;
    TvekToolSeparator* Line1;
    QComboBox* ZoomCB;
    TvekToolButton* PageWidthB;
    TvekToolButton* WholePageB;
    TvekToolButton* FullScreenBtn;
    TvekToolSeparator* Line2;
    TvekToolButton* OutlineB;
    TvekToolButton* ThumbB;
    TvekToolButton* PageSettingsB;
    TvekToolButton* DesignerB;
    TvekToolSeparator* Line3;
    TvekToolButton* FirstB;
    TvekToolButton* PriorB;
    QLineEdit* PageE;
    TvekToolButton* NextB;
    TvekToolButton* LastB;
    QPushButton* CancelB;
    QWidget* ToolBar;
    QWidget* StatusBar;
    QLabel* Panel0;
    QLabel* Panel1;
    QLabel* Panel2;
    QMenu* ExportPopup;
    QMenu* RightMenu;
    QAction* CollapseMI;
    QAction* ExpandMI;
    QAction* N1;
    QAction* OpenMI;
    QAction* SaveMI;
    QAction* PrintMI;
    QMenu* ExportMI;
    QAction* ExportPDFMI;
    QAction* ExportMailMI;
    QAction* FindMI;
    QAction* FullScrMI;
    QAction* ZoomInMI;
    QAction* ZoomOutMI;
    QLabel* HintPanel;
    // Shown for a few seconds on entering full screen: how to leave it.
    QLabel* FullScreenNote;

    TvekCustomExportFilter* PDFExport() const { return FPDFExport; }
    // Every toolbar control in its order, for laying the toolbar out.
    std::vector<QWidget*> ToolBarControls() const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void DoClose() override;

private:
    void FormCreate();
    TvekToolButton* NewButton(int Left, int HintId, int GlyphRow, int GlyphCol);
    void OnPageChanged(int PageNo);
    void ExportClick(int Index);
    void OpenClick();
    void SaveClick();
    void DrillDown(bool Expand);
    void ShowToolHint(QWidget* Control);
    bool ReportHasDrillDown() const;

    TvekPreview* FPreview;
    bool FFullScreen = false;
    Qt::WindowStates FOldState;
    TvekCustomExportFilter* FPDFExport = nullptr;
    TvekCustomExportFilter* FEmailExport = nullptr;
    int FPopUpMItemsCount = 0;
    int FPopUpExporttemsCount = 0;
};

// Registers the preview window with the report services, so that reports preview in it.
void vekRegisterPreviewForm();

} // namespace vekora
