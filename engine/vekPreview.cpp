#include "engine/vekPreview.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekOutputNames.h"
#include "engine/vekPageDrawing.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekPreviewPageSettings.h"
#include "engine/vekSearchDialog.h"
#include "rtl/Dialogs.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <cmath>

namespace vekora {

namespace {
namespace vekpreview {
// Pixels of the page area kept free for the vertical scroll bar and the gaps beside the pages.
constexpr int ScrollReserve = 26;
constexpr double MinZoom = 0.25;
constexpr double MaxZoom = 5.0;
// Pages added one by one while a build runs; the rest arrive with the final layout.
constexpr int LiveLayoutPages = 50;
// Pixels the outline pane keeps free beside its widest item.
constexpr int OutlineSlack = 8;
// The thumbnails' size against the pages'.
constexpr double ThumbnailZoom = 0.1;
// Report pixels shown above a found text object.
constexpr int FoundContext = 40;

QString VkpFilter() {
    return vekResources().Get(QStringLiteral("clVKPfiles")) + QStringLiteral(" (*.vkp)|*.vkp");
}

// How far a prepared page's objects reach past its printable area, to the right and down, in pixels;
// 0 where they stay inside. The objects stand where the engine put them, in the area's coordinates.
QPointF Overflow(TvekReportPage* Page) {
    const double Width = (Page->PaperWidth() - Page->LeftMargin() - Page->RightMargin()) * vk01cm;
    const double Height = (Page->PaperHeight() - Page->TopMargin() - Page->BottomMargin()) * vk01cm;
    double Right = 0, Bottom = 0;
    for (TvekComponent* C : Page->AllObjects()) {
        if (C == Page) continue;
        Right = std::max(Right, C->AbsLeft() + C->Width() - Width);
        Bottom = std::max(Bottom, C->AbsTop() + C->Height() - Height);
    }
    return {Right, Bottom};
}

// A page's paper and margins, kept to put them back.
struct TPaper {
    explicit TPaper(TvekReportPage* Page)
        : Orientation(Page->Orientation()), Size(Page->PaperSize()), Width(Page->PaperWidth()),
          Height(Page->PaperHeight()), Left(Page->LeftMargin()), Right(Page->RightMargin()),
          Top(Page->TopMargin()), Bottom(Page->BottomMargin()) {}
    void Restore(TvekReportPage* Page) const {
        Page->SetOrientation(Orientation);
        Page->SetPaperWidth(Width);
        Page->SetPaperHeight(Height);
        Page->SetPaperSize(Size);
        Page->SetLeftMargin(Left);
        Page->SetRightMargin(Right);
        Page->SetTopMargin(Top);
        Page->SetBottomMargin(Bottom);
    }
    TPrinterOrientation Orientation;
    int Size;
    double Width, Height, Left, Right, Top, Bottom;
};
} // namespace vekpreview
} // namespace

std::function<void(TvekPreview*)>& TvekPreview::FindTextHook() {
    static std::function<void(TvekPreview*)> Hook = [](TvekPreview* Preview) {
        TvekSearchParams Params;
        if (!vekShowSearchDialog(Params, Preview)) return;
        if (!Preview->FindText(Params.Text, Params.FromTop, Params.CaseSensitive))
            vekInfoMsg(vekResources().Get(QStringLiteral("clStrNotFound")));
    };
    return Hook;
}

std::function<TvekPreview::TPageSettingsAnswer(TvekReportPage*, TvekReport*)>&
TvekPreview::PageSettingsHook() {
    static std::function<TPageSettingsAnswer(TvekReportPage*, TvekReport*)> Hook = [](TvekReportPage* Page,
                                                                                      TvekReport* Report) {
        TPageSettingsAnswer Answer;
        Answer.Ok = vekShowPageSettings(Page, Report, Answer.ApplyToAll);
        return Answer;
    };
    return Hook;
}

TvekPreview::TvekPreview(QWidget* Parent) : TvekCustomPreview(Parent) {
    resize(100, 100);
    setFocusPolicy(Qt::StrongFocus);
    UseReportHints = true;

    auto* Layout = new QHBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FSplitter = new TvekSplitter(Qt::Horizontal, this);
    FSplitter->setHandleWidth(4);
    FSplitter->setChildrenCollapsible(false);
    Layout->addWidget(FSplitter);

    FOutline = new TvekTreeView(FSplitter);
    FOutline->setHeaderHidden(true);
    FOutline->setContextMenuPolicy(Qt::CustomContextMenu);
    FOutlinePopup = new QMenu(this);
    FOutlinePopup->addAction(vekGet(601), this, [this] {
        FOutline->collapseAll();
        FOutline->setFocus();
    });
    FOutlinePopup->addAction(vekGet(600), this, [this] {
        FOutline->expandAll();
        FOutline->setFocus();
    });
    connect(FOutline, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { FOutlinePopup->popup(FOutline->viewport()->mapToGlobal(Pos)); });
    connect(FOutline, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* Item, int) { vekora::vekGuard([&] { OnOutlineClick(Item); }); });

    FThumbnail = new TvekPreviewWorkspace(FSplitter);
    FThumbnail->SetPreview(this);
    FThumbnail->SetZoom(vekpreview::ThumbnailZoom);
    FThumbnail->SetIsThumbnail(true);
    FThumbnail->hide();

    FWorkspace = new TvekPreviewWorkspace(FSplitter);
    FWorkspace->SetPreview(this);
    FSplitter->setStretchFactor(0, 0);
    FSplitter->setStretchFactor(1, 0);
    FSplitter->setStretchFactor(2, 1);
    FSplitter->OnMove = [this](TvekSplitter*) {
        const QList<int> Sizes = FSplitter->sizes();
        const int Side = OutlineVisible() ? Sizes.value(0) : Sizes.value(1);
        if (Side > 0) FOutlineWidth = Side;
        UpdatePages();
    };
    FWorkspace->viewport()->installEventFilter(this);
    FThumbnail->viewport()->installEventFilter(this);

    FMessagePanel = new QFrame(this);
    FMessagePanel->setFrameShape(QFrame::StyledPanel);
    FMessagePanel->setAutoFillBackground(true);
    FMessagePanel->setGeometry(0, 0, 0, 0);
    FMessagePanel->hide();
    FMessageLabel = new QLabel(FMessagePanel);
    FMessageLabel->setAlignment(Qt::AlignCenter);
    FMessageLabel->setGeometry(4, 20, 255, 20);
    FCancelButton = new QPushButton(vekResources().Get(QStringLiteral("clCancel")), FMessagePanel);
    FCancelButton->setGeometry(92, 44, 75, 25);
    FCancelButton->hide();
    connect(FCancelButton, &QPushButton::clicked, this, [this] {
        if (Report != nullptr) Report->SetTerminated(true);
    });

    FHintPanel = new QFrame(this);
    FHintPanel->setFrameShape(QFrame::Box);
    FHintPanel->setAutoFillBackground(true);
    FHintPanel->setGeometry(0, 0, 100, 40);
    FHintPanel->hide();
    FHintLabel = new QLabel(FHintPanel);
    FHintLabel->setWordWrap(true);
    FHintLabel->setAlignment(Qt::AlignCenter);
    auto* HintLayout = new QHBoxLayout(FHintPanel);
    HintLayout->setContentsMargins(3, 3, 3, 3);
    HintLayout->addWidget(FHintLabel);

    ApplySplitterSizes();
}

// The report holds the control through a guarded pointer, which forgets it by itself.
TvekPreview::~TvekPreview() = default;

TvekPreviewForm* TvekPreview::PreviewForm() const {
    return dynamic_cast<TvekPreviewForm*>(window());
}

int TvekPreview::PageCount() const {
    return PreviewPages != nullptr ? PreviewPages->Count() : 0;
}

// --- initialisation -----------------------------------------------------------------------------------

void TvekPreview::Init() {
    FWorkspace->SetPreviewPages(PreviewPages);
    FThumbnail->SetPreviewPages(PreviewPages);
    if (Report != nullptr) {
        TvekPreviewOptions* Options = Report->PreviewOptions();
        SetOutlineWidth(Options->OutlineWidth);
        SetOutlineVisible(Options->OutlineVisible);
        SetThumbnailVisible(Options->ThumbnailVisible);
        FZoomMode = Options->ZoomMode;
        // A template's zoom is kept within the limits the zoom setter keeps.
        if (std::isfinite(Options->Zoom))
            FZoom = std::clamp(Options->Zoom, vekpreview::MinZoom, vekpreview::MaxZoom);
        FWorkspace->SetRTL(Options->RTLPreview);
        FWorkspace->SetDoubleBuffered(Options->DoubleBuffered);
    }
    UpdatePages();
    UpdateOutline();
    First();
}

// --- layout ---------------------------------------------------------------------------------------------

void TvekPreview::UpdatePages() {
    if (FLocked || PageCount() == 0) return;
    const QPoint Size = PreviewPages->GetPageSize(FPageNo - 1);
    if (Size.y() == 0) return;
    const double AreaWidth = FWorkspace->ClientRect().width(), AreaHeight = FWorkspace->ClientRect().height();
    double Fit = 0;
    if (FZoomMode == zmWholePage) {
        if (Size.x() > 0 && Size.y() / AreaHeight >= Size.x() / AreaWidth)
            Fit = (AreaHeight - vekpreview::ScrollReserve) / Size.y();
        else if (Size.x() > 0)
            Fit = (AreaWidth - vekpreview::ScrollReserve) / Size.x();
    } else if (FZoomMode == zmPageWidth && Size.x() > 0) {
        Fit = (AreaWidth - vekpreview::ScrollReserve) / Size.x();
    }
    // An area narrower than the reserve has no fitting zoom; the old one stays.
    if (Fit > 0) FZoom = Fit;

    // The new layout shows the current page at the point the reader was at, not whatever page the old
    // scroll position falls on at the new zoom; that scroll must not choose the current page either.
    const std::optional<QPointF> Reading = FWorkspace->ReadingPoint(FPageNo);
    const bool WasScrollingToPage = FScrollingToPage;
    FScrollingToPage = true;
    struct TRestore {
        bool& Flag;
        bool Value;
        ~TRestore() { Flag = Value; }
    } Restore{FScrollingToPage, WasScrollingToPage};
    FWorkspace->SetZoom(FZoom);
    FWorkspace->ClearPageList();
    const int Count = PageCount();
    for (int I = 0; I < Count; ++I) {
        const QPoint S = PreviewPages->GetPageSize(I);
        FWorkspace->AddPage(S.x(), S.y());
    }
    FWorkspace->CalcPageBounds(vekPreviewRound(FWorkspace->ClientRect().width() - vekpreview::ScrollReserve));
    FWorkspace->UpdateScrollBars();
    FWorkspace->ReapplyScrollPositions();
    if (Reading && FZoomMode != zmWholePage) FWorkspace->ShowReadingPoint(FPageNo, *Reading);
    UpdateThumbnails();
    if (FZoomMode == zmWholePage) FWorkspace->SetPosition(FPageNo, 0);
    if (!FRefreshing) {
        FWorkspace->viewport()->update();
        FThumbnail->viewport()->update();
    }
    if (TvekPreviewForm* Form = PreviewForm()) Form->UpdateZoom();
}

void TvekPreview::UpdateThumbnails() {
    // The strip fills once the build is done.
    if (FRunning) FThumbnail->ClearPageList();
    if (FLocked || FRunning || PageCount() == 0) return;
    const int Count = PageCount();
    // A tenth of the size, or less for pages wider than the strip (landscape ones in a narrow strip):
    // every thumbnail shows whole.
    const int Room = FThumbnail->ClientRect().width() - vekpreview::ScrollReserve;
    int Widest = 0;
    for (int I = 0; I < Count; ++I) Widest = std::max(Widest, PreviewPages->GetPageSize(I).x());
    double Scale = vekpreview::ThumbnailZoom;
    if (Widest > 0 && Room > 0) Scale = std::min(Scale, double(Room) / Widest);
    FThumbnail->SetZoom(Scale);
    FThumbnail->ClearPageList();
    for (int I = 0; I < Count; ++I) {
        const QPoint S = PreviewPages->GetPageSize(I);
        FThumbnail->AddPage(S.x(), S.y());
    }
    FThumbnail->CalcPageBounds(std::max(0, Room));
    FThumbnail->UpdateScrollBars();
    FThumbnail->ReapplyScrollPositions();
    FThumbnail->viewport()->update();
}

void TvekPreview::SetZoom(double Value) {
    if (!std::isfinite(Value)) return;
    FZoom = std::clamp(Value, vekpreview::MinZoom, vekpreview::MaxZoom);
    FZoomMode = zmDefault;
    UpdatePages();
}

void TvekPreview::SetZoomMode(TvekZoomMode Value) {
    FZoomMode = Value;
    UpdatePages();
}

void TvekPreview::SetPageNo(int Value) {
    // The scroll to a chosen page reports the page at the top of the view, which near the end of the
    // layout can be an earlier one; the chosen page stands.
    if (FScrollingToPage) return;
    if (Value > PageCount()) Value = PageCount();
    if (Value < 1) Value = PageCount() > 0 ? 1 : 0;
    if (Value == 0) return;
    FPageNo = Value;
    FWorkspace->SetPageNo(Value);
    FThumbnail->SetPageNo(Value);
    FScrollingToPage = true;
    try {
        FWorkspace->SetToPageNo(Value);
        FThumbnail->SetToPageNo(Value);
    } catch (...) {
        FScrollingToPage = false;
        throw;
    }
    FScrollingToPage = false;
    UpdatePageNumbers();
}

void TvekPreview::SetPosition(int PageN, int Top) {
    if (PageN > PageCount()) PageN = PageCount();
    // Page 0 (as collapsing a drill-down asks) means the top of the first page.
    if (PageN < 1 && PageCount() > 0) PageN = 1;
    FScrollingToPage = true;
    try {
        FWorkspace->SetPosition(PageN, Top);
    } catch (...) {
        FScrollingToPage = false;
        throw;
    }
    FScrollingToPage = false;
    // The page the view now starts with becomes current.
    if (PageN >= 1) {
        FPageNo = PageN;
        FWorkspace->SetPageNo(PageN);
        FThumbnail->SetPageNo(PageN);
        UpdatePageNumbers();
    }
}

int TvekPreview::GetTopPosition() {
    return FWorkspace->GetTopPosition();
}

void TvekPreview::UpdatePageNumbers() {
    if (OnPageChanged) OnPageChanged(this, FPageNo);
}

void TvekPreview::MouseWheelScroll(int Delta, bool Horz, bool Zoom) {
    if (Delta == 0) return;
    const int Sign = Delta > 0 ? 1 : -1;
    if (Zoom) {
        FZoom = std::max(0.3, FZoom + Sign / 10.0);
        SetZoom(FZoom);
    } else if (Horz) {
        FWorkspace->SetHorzPosition(FWorkspace->HorzPosition() - 20 * Sign);
    } else {
        FWorkspace->SetVertPosition(FWorkspace->VertPosition() - 20 * Sign);
    }
}

// --- panes ------------------------------------------------------------------------------------------

bool TvekPreview::OutlineVisible() const {
    return !FOutline->isHidden();
}

bool TvekPreview::ThumbnailVisible() const {
    return !FThumbnail->isHidden();
}

void TvekPreview::SetPanesVisible(bool Outline, bool Thumbnails) {
    const bool Changed = Outline != OutlineVisible() || Thumbnails != ThumbnailVisible();
    FOutline->setVisible(Outline);
    FThumbnail->setVisible(Thumbnails);
    ApplySplitterSizes();
    if (TvekPreviewForm* Form = PreviewForm()) Form->UpdatePaneButtons();
    if (Changed) UpdatePages();
}

void TvekPreview::SetOutlineVisible(bool Value) {
    // The outline and the thumbnails share the side pane.
    SetPanesVisible(Value, Value ? false : ThumbnailVisible());
}

void TvekPreview::SetThumbnailVisible(bool Value) {
    SetPanesVisible(Value ? false : OutlineVisible(), Value);
    if (Value) FThumbnail->ReapplyScrollPositions();
}

void TvekPreview::SetOutlineWidth(int Value) {
    FOutlineWidth = std::max(0, Value);
    ApplySplitterSizes();
}

void TvekPreview::ApplySplitterSizes() {
    const int Side = OutlineVisible() || ThumbnailVisible() ? FOutlineWidth : 0;
    const int Rest = std::max(1, width() - Side - FSplitter->handleWidth());
    FSplitter->setSizes({OutlineVisible() ? FOutlineWidth : 0, ThumbnailVisible() ? FOutlineWidth : 0, Rest});
    FOutline->resize(FOutlineWidth, FOutline->height());
    FThumbnail->resize(FOutlineWidth, FThumbnail->height());
}

void TvekPreview::UpdateOutline() {
    FOutline->setUpdatesEnabled(false);
    FOutline->clear();
    try {
        if (PreviewPages != nullptr && PreviewPages->Outline != nullptr) {
            PreviewPages->Outline->LevelRoot();
            UpdateOutlineLevel(nullptr);
            if (Report != nullptr && Report->PreviewOptions()->OutlineExpand) FOutline->expandAll();
        }
    } catch (...) {
        FOutline->setUpdatesEnabled(true);
        throw;
    }
    FOutline->setUpdatesEnabled(true);
    FitOutlineWidth();
}

void TvekPreview::FitOutlineWidth() {
    if (FOutline->topLevelItemCount() == 0) return;
    // The widest shown item with its indentation, the frame and room for a vertical scroll bar.
    const int Needed = static_cast<QAbstractItemView*>(FOutline)->sizeHintForColumn(0) +
                       2 * FOutline->frameWidth() + FOutline->verticalScrollBar()->sizeHint().width() +
                       vekpreview::OutlineSlack;
    // The pages keep the larger part of the window; until the control is laid out, its window's
    // width tells how large it will be.
    const int Limit = std::max(FOutlineWidth, std::max(width(), window()->width()) / 2);
    if (Needed > FOutlineWidth) SetOutlineWidth(std::min(Needed, Limit));
}

void TvekPreview::UpdateOutlineLevel(QTreeWidgetItem* Parent) {
    TvekCustomOutline* Outline = PreviewPages->Outline.get();
    const int Count = Outline->Count();
    for (int I = 0; I < Count; ++I) {
        QString Text;
        int Page = 0, Top = 0;
        Outline->GetItem(I, Text, Page, Top);
        TvekTreeViewItem* Item = FOutline->AddItem(static_cast<TvekTreeViewItem*>(Parent), Text);
        Item->setData(0, Qt::UserRole, Page + 1);
        Item->setData(0, Qt::UserRole + 1, double(Top));
        Outline->LevelDown(I);
        UpdateOutlineLevel(Item);
        Outline->LevelUp();
    }
}

void TvekPreview::OnOutlineClick(QTreeWidgetItem* Item) {
    if (Item == nullptr) return;
    SetPosition(Item->data(0, Qt::UserRole).toInt(),
                int(std::trunc(Item->data(0, Qt::UserRole + 1).toDouble())));
    setFocus();
}

// --- locking, messages, hints -----------------------------------------------------------------------------

void TvekPreview::Lock() {
    FLocked = true;
    FWorkspace->SetLocked(true);
    FThumbnail->SetLocked(true);
}

void TvekPreview::Unlock() {
    HideMessage();
    FLocked = false;
    FWorkspace->SetLocked(false);
    FThumbnail->SetLocked(false);
    // What was painted while locked is the bare background: nothing of it is kept.
    FWorkspace->ClearBackBuffer();
    FThumbnail->ClearBackBuffer();
    UpdatePages();
    FWorkspace->viewport()->update();
    FThumbnail->viewport()->update();
}

void TvekPreview::ClearBackBuffer() {
    FWorkspace->ClearBackBuffer();
}

void TvekPreview::ShowMessage(const QString& S) {
    FMessagePanel->setGeometry((width() - 260) / 2, (height() - 75) / 3, 260, 75);
    FMessageLabel->setText(S);
    FMessagePanel->show();
    FMessagePanel->raise();
    FMessagePanel->repaint();
}

void TvekPreview::HideMessage() {
    FMessagePanel->hide();
    FCancelButton->hide();
}

void TvekPreview::ShowHint(const QRect& aRect, const QString& Text) {
    FHintLabel->setText(Text);
    const QRect Measured = FHintLabel->fontMetrics().boundingRect(QRect(0, 0, 200, 1000),
                                                                  Qt::TextWordWrap | Qt::AlignCenter, Text);
    const int CalloutLength = 11;
    const int W = Measured.width() + 6, H = Measured.height() + CalloutLength + 10;
    FHintPanel->setGeometry(vekPreviewRound(aRect.left() + aRect.width() / 2.0 - W / 2.0),
                            aRect.top() + aRect.height(), W, H);
    FHintPanel->show();
    FHintPanel->raise();
}

void TvekPreview::HideHint() {
    FHintPanel->hide();
}

// --- building ---------------------------------------------------------------------------------------------

void TvekPreview::InternalOnProgressStart(TvekReport*, TvekProgressType ProgressType, int) {
    if (ProgressType != ptRunning || FRefreshing) return;
    // The report has emptied the store when it was asked to; a report built onto the pages of an
    // earlier one keeps them, so only the panes start afresh here. Running first: the panes cleared
    // here stay empty while the pages arrive.
    FRunning = true;
    ClearPanes();
    if (Report != nullptr) Report->DrillState()->Clear();
    if (TvekPreviewForm* Form = PreviewForm()) Form->UpdateControls();
}

void TvekPreview::InternalOnProgress(TvekReport*, TvekProgressType ProgressType, int Progress) {
    if (ProgressType != ptRunning) return;
    if (FRefreshing) {
        UpdatePageNumbers();
        return;
    }
    const bool FinalPass = Report != nullptr && Report->Engine() != nullptr && Report->Engine()->FinalPass;
    if (FinalPass && Progress < PageCount() && Progress < vekpreview::LiveLayoutPages) {
        const QPoint Size = PreviewPages->GetPageSize(Progress);
        FWorkspace->AddPage(Size.x(), Size.y());
        FWorkspace->CalcPageBounds(vekPreviewRound(FWorkspace->ClientRect().width()) -
                                   vekpreview::ScrollReserve);
    }
    if (Progress == 0 || Progress == 1) {
        SetPageNo(1);
        if (FinalPass) UpdatePages();
        if (Progress == 0)
            if (TvekPreviewForm* Form = PreviewForm())
                Form->SetCancelText(vekResources().Get(QStringLiteral("clCancel")));
    } else {
        UpdatePageNumbers();
        if (FinalPass) FWorkspace->UpdateScrollBars();
    }
    // One turn of the event loop, so that the window repaints and Cancel can be pressed.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TvekPreview::InternalOnProgressStop(TvekReport*, TvekProgressType ProgressType, int) {
    if (ProgressType != ptRunning || FRefreshing) return;
    FRunning = false;
    UpdatePageNumbers();
    FWorkspace->UpdateScrollBars();
    FThumbnail->UpdateScrollBars();
    UpdatePages();
    UpdateOutline();
    if (TvekPreviewForm* Form = PreviewForm()) {
        Form->SetCancelText(vekResources().Get(QStringLiteral("clClose")));
        Form->SetMessageText(QString(), false);
        Form->UpdateControls();
    }
}

void TvekPreview::Cancel() {
    if (Building() && Report != nullptr) Report->SetTerminated(true);
}

void TvekPreview::RefreshReport() {
    // A rebuild runs the event loop once per page; a second one must not start inside it.
    if (Report == nullptr || Building()) return;
    const int OldOffset = FWorkspace->VertPosition();
    const int P = FPageNo;
    ClearFound();
    Lock();
    FRefreshing = true;
    try {
        Report->PrepareReport(true);
        FLocked = false;
        FThumbnail->SetLocked(false);
        FPageNo = PageCount() >= P ? P : 1;
        UpdatePages();
        UpdateOutline();
    } catch (...) {
        FRefreshing = false;
        Unlock();
        throw;
    }
    FRefreshing = false;
    Unlock();
    // The layouts kept page P and the line being read on it; the old offset would point elsewhere
    // when the pages changed their size (new page settings), so it is only a fallback.
    if (PageCount() < P) FWorkspace->SetVertPosition(OldOffset);
    FWorkspace->SetLocked(false);
    FWorkspace->viewport()->update();
    FThumbnail->viewport()->update();
    if (PageCount() < P) SetPageNo(1);
}

// --- commands ---------------------------------------------------------------------------------------------

void TvekPreview::Print() {
    if (Building() || PreviewPages == nullptr) return;
    PreviewPages->CurPreviewPage = FPageNo;
    try {
        PreviewPages->Print();
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void TvekPreview::SaveToFile() {
    if (Building() || PreviewPages == nullptr) return;
    TFileDialogParams Params;
    Params.Filter = vekpreview::VkpFilter();
    Params.DefaultExt = QStringLiteral("vkp");
    Params.OverwritePrompt = true;
    Params.FileName = vekReportOutputName(Report, QStringLiteral(".vkp"));
    if (!DialogService().SaveFileDialog(Params) || Params.FileName.isEmpty()) return;
    FWorkspace->viewport()->update();
    const QFileInfo Info(Params.FileName);
    SaveToFile(Info.dir().filePath(Info.completeBaseName() + QStringLiteral(".vkp")));
}

void TvekPreview::SaveToFile(const QString& FileName) {
    if (Building() || PreviewPages == nullptr) return;
    Lock();
    ShowMessage(vekResources().Get(QStringLiteral("clSaving")));
    try {
        PreviewPages->SaveToFile(FileName);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void TvekPreview::LoadFromFile() {
    if (Building() || PreviewPages == nullptr) return;
    TFileDialogParams Params;
    Params.Filter = vekpreview::VkpFilter();
    Params.FileMustExist = true;
    if (!DialogService().OpenFileDialog(Params) || Params.FileName.isEmpty()) return;
    FWorkspace->viewport()->update();
    LoadFromFile(Params.FileName);
}

void TvekPreview::LoadFromFile(const QString& FileName) {
    if (Building() || PreviewPages == nullptr) return;
    Lock();
    ShowMessage(vekResources().Get(QStringLiteral("clLoading")));
    ClearFound();
    try {
        PreviewPages->LoadFromFile(FileName, false);
        // The texts told about the pointer over the report that was shown.
        ClearPointerTexts();
        FPageNo = 1;
        UpdateOutline();
    } catch (...) {
        // A file that cannot be read leaves the control usable.
        Unlock();
        throw;
    }
    Unlock();
    SetPageNo(1);
}

void TvekPreview::Export(TvekCustomExportFilter* Filter) {
    if (Building() || PreviewPages == nullptr || Filter == nullptr) return;
    PreviewPages->CurPreviewPage = FPageNo;
    try {
        PreviewPages->Export(Filter);
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
}

void TvekPreview::Clear() {
    if (Building() || PreviewPages == nullptr) return;
    Lock();
    try {
        PreviewPages->Clear();
    } catch (...) {
        Unlock();
        throw;
    }
    Unlock();
    ClearPanes();
}

void TvekPreview::ClearPointerTexts(bool RunEvents) {
    HideHint();
    if (TvekPreviewForm* Form = PreviewForm()) {
        if (RunEvents) {
            Form->SetMessageText(QString(), false);
            Form->SetMessageText(QString(), true);
        } else {
            Form->Panel1->clear();
            Form->Panel2->clear();
        }
    }
}

void TvekPreview::ClearPanes(bool RunEvents) {
    ClearPointerTexts(RunEvents);
    ClearFound();
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    UpdateOutline();
    FPageNo = 1;
    FWorkspace->SetPageNo(1);
    FThumbnail->SetPageNo(1);
    FWorkspace->SetHorzRange(0);
    FWorkspace->SetVertRange(0);
    if (ThumbnailVisible()) {
        FThumbnail->SetHorzRange(0);
        FThumbnail->SetVertRange(0);
    }
}

void TvekPreview::ReportRemoved() {
    // No report drives the control any more: a build it was showing will not report its end here.
    const bool WasBuilding = Building();
    FRunning = false;
    FRefreshing = false;
    FWorkspace->SetPreviewPages(nullptr);
    FThumbnail->SetPreviewPages(nullptr);
    ClearPanes(false);
    FLocked = false;
    FWorkspace->SetLocked(false);
    FThumbnail->SetLocked(false);
    HideMessage();
    FWorkspace->ClearBackBuffer();
    FThumbnail->ClearBackBuffer();
    FWorkspace->viewport()->update();
    FThumbnail->viewport()->update();
    UpdatePageNumbers();
    if (TvekPreviewForm* Form = PreviewForm()) {
        if (WasBuilding) Form->SetCancelText(vekResources().Get(QStringLiteral("clClose")));
        Form->UpdateControls();
    }
}

void TvekPreview::AddPage() {
    if (Building() || PreviewPages == nullptr) return;
    ClearFound();
    PreviewPages->AddEmptyPage(FPageNo - 1);
    UpdatePages();
    SetPageNo(FPageNo);
}

void TvekPreview::DeletePage() {
    if (Building() || PreviewPages == nullptr || PageCount() == 0) return;
    ClearFound();
    PreviewPages->DeletePage(FPageNo - 1);
    if (PageCount() <= FPageNo) FPageNo = std::max(1, FPageNo - 1);
    UpdatePages();
    SetPageNo(FPageNo);
}

void TvekPreview::Find() {
    if (Building()) return;
    if (FindTextHook()) FindTextHook()(this);
}

void TvekPreview::FindNext() {
    if (Building()) return;
    if (FLastFindText.isEmpty()) {
        Find();
        return;
    }
    if (!FindText(FLastFindText, false, FLastFindCase))
        vekInfoMsg(vekResources().Get(QStringLiteral("clStrNotFound")));
}

bool TvekPreview::FindText(const QString& Text, bool FromTop, bool CaseSensitive) {
    if (Building() || Text.isEmpty()) return false;
    FLastFindText = Text;
    FLastFindCase = CaseSensitive;
    const Qt::CaseSensitivity Case = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int StartPage = FromTop ? 0 : FPageNo - 1;
    // A further search from the page of the marked object does not find that object again.
    const int After = !FromTop && FFoundPage == StartPage ? FFoundObject : -1;
    for (int I = std::max(0, StartPage); I < PageCount(); ++I) {
        TvekReportPage* Page = PreviewPages->GetPage(I);
        if (Page == nullptr) continue;
        const TvekComponent::TObjectList Objects = Page->AllObjects();
        for (int K = I == StartPage ? After + 1 : 0; K < int(Objects.size()); ++K) {
            auto* Memo = dynamic_cast<TvekCustomMemoView*>(Objects[size_t(K)]);
            if (Memo == nullptr || !Memo->Text().contains(Text, Case)) continue;
            FFoundPage = I;
            FFoundObject = K;
            FFoundRect = vekPageObjectRect(Page, I, Memo);
            SetPageNo(I + 1);
            // The find comes into view with a little of what stands above it; near the top of its
            // page the page's top edge stays in view.
            // Clamped before the conversion: a prepared report may place a text anywhere.
            const double Above = std::trunc(Memo->AbsTop());
            const int Top = (Above < 1e9 ? int(std::max(Above, -1e9)) : int(1e9)) - vekpreview::FoundContext;
            if (Top > 0) SetPosition(I + 1, Top);
            FWorkspace->ClearBackBuffer();
            FWorkspace->viewport()->update();
            return true;
        }
    }
    ClearFound();
    return false;
}

void TvekPreview::ClearFound() {
    if (FFoundPage < 0) return;
    FFoundPage = -1;
    FFoundObject = -1;
    FFoundRect = QRectF();
    FWorkspace->ClearBackBuffer();
    FWorkspace->viewport()->update();
}

void TvekPreview::PageSetupDlg() {
    if (Building() || PreviewPages == nullptr || !PageSettingsHook()) return;
    TvekReportPage* Page = PreviewPages->GetPage(FPageNo - 1);
    if (Page == nullptr) return;
    const vekpreview::TPaper Before(Page);
    const QPointF OverflowBefore = vekpreview::Overflow(Page);
    const TPageSettingsAnswer Answer = PageSettingsHook()(Page, Report);
    // One page keeps what the engine put on it: paper or margins that leave part of it off the page
    // would lose those rows from the preview, the print and every export. Rebuilding the whole report
    // lays them out again.
    if (Answer.Ok && !Answer.ApplyToAll) {
        const QPointF After = vekpreview::Overflow(Page);
        const double Right = After.x() - std::max(0.0, OverflowBefore.x());
        const double Down = After.y() - std::max(0.0, OverflowBefore.y());
        if (Right > 0.5 || Down > 0.5) {
            Before.Restore(Page);
            vekErrorMsg(
                QStringLiteral("With these settings %1 mm of this page's content would fall off the page "
                               "and be lost. Choose a larger paper or smaller margins, or apply the "
                               "settings to all pages: the report is then built again.")
                    .arg(QString::number(std::max(Right, Down) / vk01cm, 'f', 1)));
            if (TvekPreviewForm* Form = PreviewForm()) Form->PeekLastModalResult();
            return;
        }
    }
    if (Answer.Ok) {
        if (Answer.ApplyToAll && Report != nullptr) {
            for (TvekComponent* C : Report->Objects()) {
                auto* RP = dynamic_cast<TvekReportPage*>(C);
                if (RP == nullptr) continue;
                RP->SetOrientation(Page->Orientation());
                RP->SetPaperWidth(Page->PaperWidth());
                RP->SetPaperHeight(Page->PaperHeight());
                RP->SetPaperSize(Page->PaperSize());
                RP->SetLeftMargin(Page->LeftMargin());
                RP->SetRightMargin(Page->RightMargin());
                RP->SetTopMargin(Page->TopMargin());
                RP->SetBottomMargin(Page->BottomMargin());
            }
            RefreshReport();
        } else {
            Lock();
            try {
                ClearFound();
                PreviewPages->ModifyPage(FPageNo - 1, Page);
            } catch (...) {
                Unlock();
                throw;
            }
            Unlock();
        }
    }
    if (TvekPreviewForm* Form = PreviewForm()) Form->PeekLastModalResult();
}

void TvekPreview::Edit() {
    if (Building() || PreviewPages == nullptr || Report == nullptr) return;
    TvekReportPage* Source = PreviewPages->GetPage(FPageNo - 1);
    if (Source == nullptr) return;
    // Every failure of the designer stays here: the prepared pages keep what they had.
    try {
        auto Temp = std::make_unique<TvekReport>(nullptr);
        auto* Page = static_cast<TvekReportPage*>(Source->ClassType()->Create(Temp.get()));
        Page->AssignAll(Source);
        // A copied root keeps no name of its own; the designer's tree names the page by it.
        Page->SetName(Source->Name());
        // The designer edits the page as printed: plain objects at their places, no bands.
        std::vector<TvekComponent*> Bands;
        for (TvekComponent* C : std::vector<TvekComponent*>(Page->AllObjects())) {
            if (auto* View = dynamic_cast<TvekView*>(C)) {
                View->SetDataField(QString());
                View->SetDataSet(nullptr);
                View->SetRestrictions(TvekRestrictions());
            }
            if (C->IsKind(okBand)) {
                Bands.push_back(C);
                continue;
            }
            if (C->Parent() != Page) {
                const double L = C->AbsLeft(), T = C->AbsTop();
                C->SetParentFont(false);
                C->SetParent(Page);
                C->SetLeft(L);
                C->SetTop(T);
                if (auto* View = dynamic_cast<TvekView*>(C))
                    if (View->Align() == baBottom || View->Align() == baClient) View->SetAlign(baNone);
            }
        }
        for (TvekComponent* Band : Bands) delete Band;
        Lock();
        try {
            // The designer may have replaced the page: its report's first page is the result.
            if (Temp->DesignPreviewPage() && Temp->PagesCount() > 0) {
                ClearFound();
                PreviewPages->ModifyPage(FPageNo - 1, dynamic_cast<TvekReportPage*>(Temp->Pages(0)));
            }
        } catch (...) {
            Unlock();
            throw;
        }
        Unlock();
    } catch (const std::exception&) {
    }
}

void TvekPreview::EditTemplate() {
    if (Building() || PreviewPages == nullptr) return;
    try {
        if (Report != nullptr) Report->DesignReport(true, false);
    } catch (const std::exception&) {
    }
}

// --- events ---------------------------------------------------------------------------------------------

void TvekPreview::KeyDown(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F3 && !(Event->modifiers() & Qt::ControlModifier)) {
        FindNext();
        return;
    }
    if (!(Event->modifiers() & Qt::ControlModifier)) {
        // The control holds the focus for the page area: the keys that scroll go there (End shows the
        // bottom of the last page, Home the top of the first).
        switch (Event->key()) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: QCoreApplication::sendEvent(FWorkspace, Event); return;
        default: return;
        }
    }
    if (Report == nullptr) return;
    const TvekPreviewButtons Buttons = Report->PreviewOptions()->Buttons;
    switch (Event->key()) {
    case Qt::Key_P:
        if (Buttons.Contains(pbPrint)) Print();
        break;
    case Qt::Key_S:
        if (Buttons.Contains(pbSave)) SaveToFile();
        break;
    case Qt::Key_O:
        if (Buttons.Contains(pbLoad)) LoadFromFile();
        break;
    case Qt::Key_F: Find(); break;
    default: break;
    }
}

void TvekPreview::keyPressEvent(QKeyEvent* Event) {
    TvekCustomPreview::keyPressEvent(Event);
    vekora::vekGuard([&] { KeyDown(Event); });
}

void TvekPreview::wheelEvent(QWheelEvent* Event) {
    vekora::vekGuard(
        [&] { MouseWheelScroll(Event->angleDelta().y(), false, Event->modifiers() & Qt::ControlModifier); });
    Event->accept();
}

bool TvekPreview::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWorkspace->viewport() && Event->type() == QEvent::Resize) {
        // A scroll bar that comes or goes with the new layout resizes the area once more; deeper
        // nesting would only repeat the same layout.
        if (PreviewPages != nullptr && FLayoutDepth < 2) {
            ++FLayoutDepth;
            vekora::vekGuard([&] { UpdatePages(); });
            --FLayoutDepth;
        }
    } else if (Watched == FThumbnail->viewport() && Event->type() == QEvent::Resize) {
        // The strip changes its width on its own when the window manager resizes the window (full
        // screen and back) or the splitter moves: its rows follow its width.
        if (PreviewPages != nullptr && FThumbnailDepth < 2) {
            ++FThumbnailDepth;
            vekora::vekGuard([&] { UpdateThumbnails(); });
            --FThumbnailDepth;
        }
    } else if (Watched == FWorkspace->viewport() && Event->type() == QEvent::Leave) {
        // Away from the pages no object is under the pointer.
        vekora::vekGuard([&] { ClearPointerTexts(); });
    } else if (Watched == FWorkspace->viewport() && Event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(Event));
        return true;
    }
    return TvekCustomPreview::eventFilter(Watched, Event);
}

} // namespace vekora
