#pragma once
// The preview control: shows the prepared pages of one report and carries out every preview command.
// It holds an outline tree, a thumbnail strip and the main page area (both TvekPreviewWorkspace), a
// message panel with a Cancel button and a hint callout; it keeps the current page and the zoom, lays
// the pages out again whenever their size on screen changes, and leaves drawing, hit testing,
// printing, export and storing to the report's prepared pages.

#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "engine/vekPreviewWorkspace.h"
#include <QtCore/QRectF>
#include <functional>

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace vekora {

class TvekPreviewForm;
class TvekSplitter;
class TvekTreeView;

class TvekPreview : public TvekCustomPreview {
    Q_OBJECT
    VEK_CLASS(TvekPreview, TvekCustomPreview)
public:
    explicit TvekPreview(QWidget* Parent = nullptr);
    ~TvekPreview() override;

    // --- the report's interface ---
    TCanvas* GetCanvas() override { return nullptr; }
    // Readies the panes, zoom and first page from the report's preview options.
    void Init() override;
    void ShowHint(const QRect& aRect, const QString& Text) override;
    void HideHint() override;
    void ClearBackBuffer() override;
    void Lock() override;
    // Hides the message, lays the pages out and repaints.
    void Unlock() override;
    // Builds the report again and keeps the reader's place.
    void RefreshReport() override;
    void InternalOnProgressStart(TvekReport* Sender, TvekProgressType ProgressType, int Progress) override;
    void InternalOnProgress(TvekReport* Sender, TvekProgressType ProgressType, int Progress) override;
    void InternalOnProgressStop(TvekReport* Sender, TvekProgressType ProgressType, int Progress) override;
    void SetPageNo(int Value) override;
    // Scrolls so that the point Top report units below the top margin of page PageN is at the top.
    void SetPosition(int PageN, int Top) override;
    // Empties the outline, both page lists and the page numbers; a build left running ends here.
    void ReportRemoved() override;

    // --- navigation ---
    void First() { SetPageNo(1); }
    void Prior() { SetPageNo(FPageNo - 1); }
    void Next() { SetPageNo(FPageNo + 1); }
    void Last() { SetPageNo(PageCount()); }
    int PageNo() const { return FPageNo; }
    int PageCount() const;
    int GetTopPosition();

    // --- zoom ---
    double Zoom() const { return FZoom; }
    // Clamped to 0.25 ... 5; the zoom mode becomes zmDefault.
    void SetZoom(double Value);
    TvekZoomMode ZoomMode() const { return FZoomMode; }
    void SetZoomMode(TvekZoomMode Value);
    // A wheel step: zooms by a tenth with Zoom, else scrolls 20 pixels.
    void MouseWheelScroll(int Delta, bool Horz, bool Zoom);

    // --- commands; each does nothing while a build runs ---
    void Print();
    // With a file dialog.
    void SaveToFile();
    void SaveToFile(const QString& FileName);
    void LoadFromFile();
    void LoadFromFile(const QString& FileName);
    void Export(TvekCustomExportFilter* Filter);
    // Designs the current page; the store takes the result when the designer changed it.
    void Edit();
    void EditTemplate();
    void PageSetupDialog() { PageSetupDlg(); }
    void PageSetupDlg();
    void AddPage();
    void DeletePage();
    // Asks for a text and moves to the next page whose text objects hold it (Ctrl+F too).
    void Find();
    // The first page from the current one (page 1 with FromTop) with a text object holding Text
    // becomes current, that object comes into view and the page area marks it; false (and no mark)
    // when none does. Without FromTop a search on the page of the marked object goes on after it.
    bool FindText(const QString& Text, bool FromTop, bool CaseSensitive);
    // F3: the next object holding the text searched last (Find when nothing was searched yet).
    void FindNext();
    // The object the last search found: its page (0-based; -1 when nothing is marked) and its
    // rectangle in report pixels from the paper's top-left corner.
    int FoundPage() const { return FFoundPage; }
    const QRectF& FoundRect() const { return FFoundRect; }
    // Removes the mark; the pages it stood on have changed.
    void ClearFound();
    void Clear();
    // Asks a running build to stop.
    void Cancel();

    // --- layout and panes ---
    void UpdatePages();
    // Lays the thumbnail strip out for its width; the widest page fits it.
    void UpdateThumbnails();
    void UpdateOutline();
    // Fires OnPageChanged.
    void UpdatePageNumbers();
    bool OutlineVisible() const;
    void SetOutlineVisible(bool Value);
    bool ThumbnailVisible() const;
    void SetThumbnailVisible(bool Value);
    int OutlineWidth() const { return FOutlineWidth; }
    void SetOutlineWidth(int Value);
    // The outline or the thumbnail strip shows beside the pages.
    bool SplitterVisible() const { return OutlineVisible() || ThumbnailVisible(); }

    // --- messages ---
    void ShowMessage(const QString& S);
    void HideMessage();

    // --- properties ---
    TAlphaColor ActiveFrameColor() const { return FWorkspace->ActiveFrameColor(); }
    void SetActiveFrameColor(TAlphaColor Value) { FWorkspace->SetActiveFrameColor(Value); }
    TAlphaColor BackColor() const { return FWorkspace->BackColor(); }
    void SetBackColor(TAlphaColor Value);
    TAlphaColor FrameColor() const { return FWorkspace->FrameColor(); }
    void SetFrameColor(TAlphaColor Value);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor Value) { FOutlineColor = Value; }
    // A build (the first one or a rebuild) is filling the prepared pages.
    bool Building() const { return FRunning || FRefreshing; }
    bool Running() const { return FRunning; }
    bool Locked() const { return FLocked; }

    TvekPreviewWorkspace* Workspace() const { return FWorkspace; }
    TvekPreviewWorkspace* Thumbnail() const { return FThumbnail; }
    TvekTreeView* OutlineTree() const { return FOutline; }
    QMenu* OutlinePopup() const { return FOutlinePopup; }
    QFrame* MessagePanel() const { return FMessagePanel; }
    QLabel* MessageLabel() const { return FMessageLabel; }
    QPushButton* CancelButton() const { return FCancelButton; }
    QFrame* HintPanel() const { return FHintPanel; }
    QLabel* HintLabel() const { return FHintLabel; }

    // The main workspace's own mouse-down event: reading and setting it here reach the workspace's.
    decltype(TvekPreviewWorkspace::OnMouseDown)& OnMouseDown() { return FWorkspace->OnMouseDown; }
    std::function<void(TvekPreview* Sender, int PageNo)> OnPageChanged;
    std::function<void(TvekPreview* Sender)> OnClick;
    std::function<void(TvekPreview* Sender)> OnDblClick;

    // The find-text and page-settings dialogs; tests replace them.
    struct TPageSettingsAnswer {
        bool Ok = false;
        // The edited settings go to every report page of the template and the report is built again.
        bool ApplyToAll = false;
    };
    static std::function<void(TvekPreview* Preview)>& FindTextHook();
    static std::function<TPageSettingsAnswer(TvekReportPage* Page, TvekReport* Report)>& PageSettingsHook();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The window this control fills; nil when a program placed it on a form of its own.
    TvekPreviewForm* PreviewForm() const;
    void UpdateOutlineLevel(QTreeWidgetItem* Parent);
    // Widens the side pane so that the outline's items show whole, up to half of the control.
    void FitOutlineWidth();
    void OnOutlineClick(QTreeWidgetItem* Item);
    void ApplySplitterSizes();
    // Empty page lists and outline, page 1, no scroll range. RunEvents as in ClearPointerTexts.
    void ClearPanes(bool RunEvents = true);
    // The link address and hint of the object under the pointer leave the status bar, the callout goes.
    // The window's message setter runs pending events; without RunEvents its panels are emptied directly.
    void ClearPointerTexts(bool RunEvents = true);
    void SetPanesVisible(bool Outline, bool Thumbnails);
    void KeyDown(QKeyEvent* Event);

    TvekTreeView* FOutline;
    QMenu* FOutlinePopup;
    TvekPreviewWorkspace* FThumbnail;
    TvekSplitter* FSplitter;
    TvekPreviewWorkspace* FWorkspace;
    QFrame* FMessagePanel;
    QLabel* FMessageLabel;
    QPushButton* FCancelButton;
    QFrame* FHintPanel;
    QLabel* FHintLabel;
    int FPageNo = 1;
    double FZoom = 1.0;
    TvekZoomMode FZoomMode = zmDefault;
    TAlphaColor FOutlineColor = TAlphaColor(0xFFFFFFFFu);
    int FOutlineWidth = 120;
    bool FLocked = false;
    bool FRunning = false;
    bool FRefreshing = false;
    // Set while the control scrolls to a page it chose: the scroll's own page report is not taken.
    bool FScrollingToPage = false;
    int FLayoutDepth = 0;
    int FThumbnailDepth = 0;
    int FFoundPage = -1;
    // The found object's place among its page's objects, where a further search goes on.
    int FFoundObject = -1;
    QRectF FFoundRect;
    QString FLastFindText;
    bool FLastFindCase = false;
};

} // namespace vekora
