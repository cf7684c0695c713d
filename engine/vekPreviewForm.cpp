/*
 * Builds the preview window around one TvekPreview and keeps its toolbar, menus and status bar in
 * step with it. The constructor creates and wires the widgets; Init comes after it and shapes them
 * from the report's preview options and the registered export filters. A user's action goes from a
 * button, menu item or key to the preview control, mostly through vekGuard so that an exception
 * does not escape into Qt. What comes back goes through OnPageChanged and the Update methods,
 * which set texts, enabled states and menu visibility. Whether a build is running decides much of
 * this: commands are disabled, closing is refused and the Close button cancels instead.
 */
#include "engine/vekPreviewForm.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "rtl/Conversions.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

namespace {
namespace vekpreviewform {
QImage Glyph(int Row, int Col) {
    QImage Image;
    vekResources().LoadImageFromResouce(Image, Row, Col);
    return Image;
}

// How long the note on leaving full screen stays, in milliseconds.
constexpr int FullScreenNoteTime = 4000;

// The fixed width keeps the neighbouring panels in place when the text changes. The label belongs
// to Parent.
QLabel* NewPanel(QWidget* Parent, int Width) {
    auto* Panel = new QLabel(Parent);
    Panel->setFixedWidth(Width);
    Panel->setFrameShape(QFrame::StyledPanel);
    Panel->setFrameShadow(QFrame::Sunken);
    return Panel;
}
} // namespace vekpreviewform
} // namespace

TvekPreviewForm::TvekPreviewForm(QWidget* Parent) : TvekCustomPreviewForm(Parent) {
    FormCreate();
}

TvekPreviewForm::~TvekPreviewForm() = default;

// Left is in toolbar pixels. Buttons are 25 wide and placed 26 apart (5, 31, 57, 83), and Init
// relies on that one-pixel gap when it closes the toolbar up. A negative GlyphRow leaves the
// button without a picture. The event filter is what makes the button show its callout.
TvekToolButton* TvekPreviewForm::NewButton(int Left, int HintId, int GlyphRow, int GlyphCol) {
    auto* Button = new TvekToolButton(ToolBar);
    Button->setGeometry(Left, 3, 25, 25);
    Button->SetHint(vekGet(HintId));
    if (GlyphRow >= 0) Button->SetBitmap(vekpreviewform::Glyph(GlyphRow, GlyphCol));
    Button->installEventFilter(this);
    return Button;
}

// The order matters: the menu items take their pictures from the toolbar buttons, and the wiring
// captures FPreview by value, so both must exist before they are used.
void TvekPreviewForm::FormCreate() {
    setWindowTitle(vekGet(100));
    // A window of its own, not a dialog: window managers maximise (and so show full screen) only
    // windows that offer the maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    // The window is still hidden, so Qt holds the resize event back until it is shown. resizeEvent
    // uses FullScreenNote, which is only made further down.
    resize(803, 584);
    // The dialog's own grip stays off because the status bar carries a QSizeGrip.
    setSizeGripEnabled(false);

    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);

    ToolBar = new QWidget(this);
    ToolBar->setFixedHeight(31);
    PrintB = NewButton(5, 102, 19, 5);
    OpenB = NewButton(31, 104, 0, 1);
    SaveB = NewButton(57, 106, 0, 2);
    ExportB = NewButton(83, 108, 17, 9);
    Line1 = new TvekToolSeparator(ToolBar);
    Line1->setGeometry(111, 7, 5, 16);
    ZoomCB = new QComboBox(ToolBar);
    ZoomCB->setEditable(true);
    // A typed zoom such as 130% is applied but does not join the list.
    ZoomCB->setInsertPolicy(QComboBox::NoInsert);
    ZoomCB->setGeometry(116, 4, 69, 22);
    // Keys typed in an editable combo box go to its inner line edit, so the filter has to sit
    // there for Ctrl+F to be seen.
    ZoomCB->lineEdit()->installEventFilter(this);
    ZoomCB->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
                      QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%"),
                      QStringLiteral("300%")});
    // The hint number 0 is only a placeholder; the hint is set by resource name right after, as
    // for the whole-page button.
    PageWidthB = NewButton(192, 0, 23, 5);
    PageWidthB->SetHint(vekResources().Get(QStringLiteral("zmPageWidth")));
    WholePageB = NewButton(218, 0, 23, 6);
    WholePageB->SetHint(vekResources().Get(QStringLiteral("zmWholePage")));
    FullScreenBtn = NewButton(244, 150, 19, 9);
    Line2 = new TvekToolSeparator(ToolBar);
    Line2->setGeometry(272, 7, 5, 16);
    OutlineB = NewButton(278, 129, 19, 6);
    ThumbB = NewButton(304, 131, 7, 8);
    PageSettingsB = NewButton(330, 121, 19, 4);
    DesignerB = NewButton(356, 133, 19, 8);
    Line3 = new TvekToolSeparator(ToolBar);
    Line3->setGeometry(384, 7, 5, 16);
    FirstB = NewButton(390, 135, 18, 5);
    PriorB = NewButton(416, 137, 18, 6);
    PageE = new QLineEdit(ToolBar);
    PageE->setGeometry(443, 4, 49, 22);
    PageE->installEventFilter(this);
    NextB = NewButton(494, 139, 18, 7);
    LastB = NewButton(520, 141, 18, 8);
    CancelB = new QPushButton(vekResources().Get(QStringLiteral("clClose")), ToolBar);
    CancelB->setGeometry(568, 4, 68, 23);
    CancelB->setFocusPolicy(Qt::NoFocus);
    // Enter in a field of a QDialog can press an auto-default button; here that would close the
    // window or stop a build.
    CancelB->setAutoDefault(false);
    Layout->addWidget(ToolBar);

    FPreview = new TvekPreview(this);
    // The stretch factor gives the preview the height that the two fixed bars leave.
    Layout->addWidget(FPreview, 1);

    StatusBar = new QWidget(this);
    StatusBar->setFixedHeight(24);
    auto* StatusLayout = new QHBoxLayout(StatusBar);
    StatusLayout->setContentsMargins(2, 1, 2, 1);
    StatusLayout->setSpacing(2);
    Panel0 = vekpreviewform::NewPanel(StatusBar, 249);
    Panel1 = vekpreviewform::NewPanel(StatusBar, 265);
    Panel2 = vekpreviewform::NewPanel(StatusBar, 273);
    StatusLayout->addWidget(Panel0);
    StatusLayout->addWidget(Panel1);
    StatusLayout->addWidget(Panel2);
    StatusLayout->addStretch(1);
    StatusLayout->addWidget(new QSizeGrip(StatusBar), 0, Qt::AlignBottom | Qt::AlignRight);
    Layout->addWidget(StatusBar);

    ExportPopup = new QMenu(this);
    RightMenu = new QMenu(this);
    CollapseMI = RightMenu->addAction(vekGet(601));
    ExpandMI = RightMenu->addAction(vekGet(600));
    N1 = RightMenu->addSeparator();
    OpenMI = RightMenu->addAction(QIcon(QPixmap::fromImage(OpenB->Bitmap())), vekGet(104));
    SaveMI = RightMenu->addAction(QIcon(QPixmap::fromImage(SaveB->Bitmap())), vekGet(106));
    PrintMI = RightMenu->addAction(QIcon(QPixmap::fromImage(PrintB->Bitmap())), vekGet(102));
    ExportMI = RightMenu->addMenu(QIcon(QPixmap::fromImage(ExportB->Bitmap())), vekGet(108));
    ExportPDFMI = RightMenu->addAction(vekGet(151));
    ExportMailMI = RightMenu->addAction(vekGet(152));
    ExportMailMI->setVisible(false);
    FindMI = RightMenu->addAction(vekGet(110));
    // The key itself is the control's (Ctrl+F); the menu only names it.
    FindMI->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The action belongs to the menu, so with widget context it does not claim Ctrl+F for the
    // whole window and the key still reaches the handlers of the preview and of the toolbar
    // fields.
    FindMI->setShortcutContext(Qt::WidgetShortcut);
    FullScrMI = RightMenu->addAction(QIcon(QPixmap::fromImage(FullScreenBtn->Bitmap())), vekGet(150));
    ZoomInMI = RightMenu->addAction(vekGet(125));
    ZoomOutMI = RightMenu->addAction(vekGet(127));

    // The callout is a child of the window, outside the layout: it hangs below the 31-pixel
    // toolbar and would be clipped as a child of it.
    HintPanel = new QLabel(this);
    HintPanel->setWordWrap(true);
    HintPanel->setAlignment(Qt::AlignCenter);
    HintPanel->setFrameShape(QFrame::Box);
    HintPanel->setAutoFillBackground(true);
    HintPanel->hide();

    // Full screen has no bars: a note says how to leave it.
    FullScreenNote = new QLabel(vekResources().Get(QStringLiteral("clFullScreenExit")), this);
    FullScreenNote->setAlignment(Qt::AlignCenter);
    FullScreenNote->setFrameShape(QFrame::Box);
    FullScreenNote->setAutoFillBackground(true);
    FullScreenNote->setMargin(8);
    FullScreenNote->hide();

    // Passing this as the context ends the connection with the window. The inner lambda takes no
    // arguments, so it suits signals with or without a checked flag, and vekGuard keeps exceptions
    // out of Qt's signal code.
    auto Wire = [this](auto* Sender, auto Signal, auto Body) {
        connect(Sender, Signal, this, [Body] { vekora::vekGuard(Body); });
    };
    TvekPreview* P = FPreview;
    Wire(PrintB, &QToolButton::clicked, [P] { P->Print(); });
    Wire(PrintMI, &QAction::triggered, [P] { P->Print(); });
    Wire(OpenB, &QToolButton::clicked, [this] { OpenClick(); });
    Wire(OpenMI, &QAction::triggered, [this] { OpenClick(); });
    Wire(SaveB, &QToolButton::clicked, [this] { SaveClick(); });
    Wire(SaveMI, &QAction::triggered, [this] { SaveClick(); });
    Wire(ExportB, &QToolButton::clicked, [this] {
        // getCount placeholder
        if (ExportPopup->actions().size() == FPopUpExporttemsCount)
            ExportPopup->popup(ExportB->mapToGlobal(QPoint(0, 0)));
    });
    Wire(ExportPDFMI, &QAction::triggered, [this] {
        if (FPDFExport != nullptr) FPreview->Export(FPDFExport);
    });
    Wire(ExportMailMI, &QAction::triggered, [this] {
        if (FEmailExport != nullptr) FPreview->Export(FEmailExport);
    });
    Wire(FindMI, &QAction::triggered, [P] { P->Find(); });
    // A chosen item and Enter after typing both arrive here. A bad number is reported and the box
    // shows the zoom in force again.
    auto ZoomEntered = [this](const QString& Text) {
        if (!vekora::vekGuard([&] { ApplyZoomText(Text); })) UpdateZoom();
        // The keyboard goes back to the pages after either outcome, so that the next keys navigate
        // instead of editing the zoom.
        FPreview->setFocus();
    };
    // activated comes only from a user's choice, so the text that UpdateZoom writes into the box
    // does not set the zoom again.
    connect(ZoomCB, &QComboBox::activated, this,
            [this, ZoomEntered](int Index) { ZoomEntered(ZoomCB->itemText(Index)); });
    connect(ZoomCB->lineEdit(), &QLineEdit::returnPressed, this,
            [this, ZoomEntered] { ZoomEntered(ZoomCB->currentText()); });
    Wire(ZoomInMI, &QAction::triggered, [P] { P->SetZoom(P->Zoom() + 0.25); });
    // The step is 25 percentage points. At 25% this asks for 0, which SetZoom clamps back to 0.25.
    Wire(ZoomOutMI, &QAction::triggered, [P] { P->SetZoom(P->Zoom() - 0.25); });
    Wire(PageWidthB, &QToolButton::clicked, [P] { P->SetZoomMode(zmPageWidth); });
    Wire(WholePageB, &QToolButton::clicked, [P] { P->SetZoomMode(zmWholePage); });
    Wire(FullScreenBtn, &QToolButton::clicked, [this] { SwitchToFullScreen(); });
    Wire(FullScrMI, &QAction::triggered, [this] { SwitchToFullScreen(); });
    Wire(OutlineB, &QToolButton::clicked, [P] { P->SetOutlineVisible(!P->OutlineVisible()); });
    Wire(ThumbB, &QToolButton::clicked, [P] { P->SetThumbnailVisible(!P->ThumbnailVisible()); });
    Wire(PageSettingsB, &QToolButton::clicked, [P] { P->PageSetupDlg(); });
    Wire(DesignerB, &QToolButton::clicked, [P] { P->Edit(); });
    Wire(FirstB, &QToolButton::clicked, [P] { P->First(); });
    Wire(PriorB, &QToolButton::clicked, [P] { P->Prior(); });
    Wire(NextB, &QToolButton::clicked, [P] { P->Next(); });
    Wire(LastB, &QToolButton::clicked, [P] { P->Last(); });
    Wire(CancelB, &QPushButton::clicked, [this] { CancelOrClose(); });
    Wire(CollapseMI, &QAction::triggered, [this] { DrillDown(false); });
    Wire(ExpandMI, &QAction::triggered, [this] { DrillDown(true); });

    FPreview->OnPageChanged = [this](TvekPreview*, int PageNo) { OnPageChanged(PageNo); };
    // A double click only leaves full screen; it does not enter it.
    FPreview->OnDblClick = [this](TvekPreview*) {
        if (FFullScreen) SwitchToFullScreen();
    };
    FPreview->Workspace()->OnMouseUp = [this](TvekPreviewWorkspace* Sender, TMouseButton Button, TShiftState,
                                              QPointF Pos) {
        // The mouse position is in viewport coordinates, hence the mapping through the viewport
        // and not through the workspace itself.
        if (Button == mbRight && RightMenu->actions().size() == FPopUpMItemsCount)
            RightMenu->popup(Sender->viewport()->mapToGlobal(Pos.toPoint()));
    };
    FPreview->setFocus();
    FFullScreen = false;
    FPDFExport = nullptr;
    FEmailExport = nullptr;
}

// Init moves only the controls listed here when it closes gaps. A control added to the toolbar but
// not to this list would keep its place and could be overlapped by its neighbours.
std::vector<QWidget*> TvekPreviewForm::ToolBarControls() const {
    return {PrintB,     OpenB,         SaveB,  ExportB,  Line1,  ZoomCB,        PageWidthB,
            WholePageB, FullScreenBtn, Line2,  OutlineB, ThumbB, PageSettingsB, DesignerB,
            Line3,      FirstB,        PriorB, PageE,    NextB,  LastB,         CancelB};
}

// Meant to run once per window: the export items are appended to the menus and the toolbar is
// closed up from its present positions. Without a report only the preview control is readied and
// the toolbar keeps its full layout.
void TvekPreviewForm::Init() {
    FPreview->Init();
    HintPanel->raise();
    TvekReport* Report = GetReport();
    if (Report == nullptr) return;
    TvekPreviewOptions* Options = Report->PreviewOptions();
    if (Options->Maximized) setWindowState(windowState() | Qt::WindowMaximized);
    // SetZoom resets the zoom mode to zmDefault, so the mode has to be set second or the option
    // would be lost.
    FPreview->SetZoom(Options->Zoom);
    FPreview->SetZoomMode(Options->ZoomMode);
    DesignerB->setEnabled(Options->AllowEdit);
    FPreview->Workspace()->SetRTL(Options->RTLPreview);

    const TvekPreviewButtons B = Options->Buttons;
    PrintB->setVisible(B.Contains(pbPrint));
    OpenB->setVisible(B.Contains(pbLoad));
    SaveB->setVisible(B.Contains(pbSave));
    ExportB->setVisible(B.Contains(pbExport));
    PageWidthB->setVisible(B.Contains(pbZoom));
    WholePageB->setVisible(B.Contains(pbZoom));
    ZoomCB->setVisible(B.Contains(pbZoom));
    FullScreenBtn->setVisible(B.Contains(pbFullScreen));
    OutlineB->setVisible(B.Contains(pbOutline));
    ThumbB->setVisible(B.Contains(pbThumbnails));
    PageSettingsB->setVisible(B.Contains(pbPageSetup));
    DesignerB->setVisible(B.Contains(pbEdit));
    for (QWidget* W : std::initializer_list<QWidget*>{FirstB, PriorB, PageE, NextB, LastB})
        W->setVisible(B.Contains(pbNavigator));
    CancelB->setVisible(B.Contains(pbClose));

    // isHidden tells whether a control was hidden explicitly. isVisible would be false for every
    // control as long as the window itself is not shown.
    auto AnyShown = [](std::initializer_list<QWidget*> List) {
        for (QWidget* W : List)
            if (!W->isHidden()) return true;
        return false;
    };
    // A separator shows only when something in the group after it does.
    Line1->setVisible(AnyShown({ZoomCB, PageWidthB, WholePageB, FullScreenBtn}));
    Line2->setVisible(AnyShown({OutlineB, ThumbB, PageSettingsB, DesignerB}));
    Line3->setVisible(AnyShown({FirstB, PriorB, PageE, NextB, LastB, CancelB}));

    // The toolbar closes up over hidden controls.
    const std::vector<QWidget*> Controls = ToolBarControls();
    // For a hidden SaveB (x 57, width 25) Edge is 82, so ExportB moves from 83 to 83 - 25 - 1 = 57
    // and Line1 from 111 to 85. Hidden controls further right move too, so their own gaps are
    // measured from the new places.
    for (QWidget* Hidden : Controls) {
        if (!Hidden->isHidden()) continue;
        const int Edge = Hidden->x() + Hidden->width();
        for (QWidget* W : Controls)
            if (W->x() > Edge) W->move(W->x() - Hidden->width() - 1, W->y());
    }
    // Without export filters the export button goes after the closing up: the other controls keep the
    // places they have with filters.
    if (vekExportFilters()->Count() == 0) ExportB->setVisible(false);

    TvekExportFilterCollection* Filters = vekExportFilters();
    for (int I = 0; I < Filters->Count(); ++I) {
        TvekCustomExportFilter* Filter = Filters->GetExportFilterItem(I)->Filter;
        if (Filter == nullptr) continue;
        const QString Text = Filter->FilterDescription() + QStringLiteral("...");
        for (QMenu* Menu : {ExportMI, ExportPopup}) {
            QAction* Item = Menu->addAction(Text);
            Item->setData(I);
            connect(Item, &QAction::triggered, this,
                    [this, I] { vekora::vekGuard([&] { ExportClick(I); }); });
        }
        // FPDFExport serves the separate PDF item of the right-click menu. If several filters had
        // this class name, the last one would be kept.
        if (Filter->ClassName() == QLatin1String("TvekPDFExport")) FPDFExport = Filter;
    }
    ExportPDFMI->setVisible(FPDFExport != nullptr);
    // The counts are taken after the last item is added; the mouse handlers compare against them
    // before opening a menu. Hidden actions and separators count as well, so the hiding done in
    // UpdateControls does not upset the comparison.
    FPopUpMItemsCount = int(RightMenu->actions().size());
    FPopUpExporttemsCount = int(ExportPopup->actions().size());
    if (!Report->ReportOptions()->Name.isEmpty()) setWindowTitle(Report->ReportOptions()->Name);
    UpdateControls();
}

// One group header with drill-down is enough, so the search stops at the first. Without a report
// the answer is false.
bool TvekPreviewForm::ReportHasDrillDown() const {
    TvekReport* Report = GetReport();
    if (Report == nullptr) return false;
    for (TvekComponent* C : Report->AllObjects())
        if (auto* Header = dynamic_cast<TvekGroupHeader*>(C); Header != nullptr && Header->FDrillDown)
            return true;
    return false;
}

// Derives every state anew from the preview and the report, so it can be called after any change.
// It must run when a build starts and when it ends, since most commands depend on Building().
void TvekPreviewForm::UpdateControls() {
    const bool Running = FPreview->Building();
    const bool HasPages = FPreview->PageCount() > 0;
    TvekReport* Report = GetReport();
    auto Enable = [](TvekToolButton* Button, bool Value) {
        Button->setEnabled(Value);
        // A button that is disabled while pressed in would otherwise keep its pressed look.
        if (!Value) Button->SetDown(false);
    };
    Enable(PrintB, !Running && HasPages);
    Enable(OpenB, !Running);
    Enable(SaveB, !Running && HasPages);
    Enable(ExportB, !Running && HasPages);
    Enable(PageSettingsB, !Running && HasPages);
    Enable(DesignerB, !Running && Report != nullptr && Report->PreviewOptions()->AllowEdit);
    // The menu hides what the toolbar disables. It reads the buttons' state, so these lines have
    // to follow the Enable calls.
    PrintMI->setVisible(PrintB->isEnabled());
    OpenMI->setVisible(OpenB->isEnabled());
    SaveMI->setVisible(SaveB->isEnabled());
    // A submenu is shown or hidden in its parent menu through its menu action, not through the
    // QMenu itself.
    ExportMI->menuAction()->setVisible(ExportB->isEnabled());
    const bool Drill = !Running && ReportHasDrillDown();
    ExpandMI->setVisible(Drill);
    CollapseMI->setVisible(Drill);
    N1->setVisible(Drill);
    UpdateNavigation();
}

// A zoom of 1.25 shows as "125%", the form ApplyZoomText can read back.
void TvekPreviewForm::UpdateZoom() {
    ZoomCB->setEditText(QString::number(vekPreviewRound(FPreview->Zoom() * 100)) + QStringLiteral("%"));
}

void TvekPreviewForm::UpdatePaneButtons() {
    OutlineB->SetDown(FPreview->OutlineVisible());
    ThumbB->SetDown(FPreview->ThumbnailVisible());
    OutlineB->update();
    ThumbB->update();
}

void TvekPreviewForm::SetCancelText(const QString& Value) {
    CancelB->setText(Value);
}

// Hints go to the third panel, other messages to the second. Replacing an empty hint with an empty
// one is skipped, which spares a needless update as the pointer moves.
void TvekPreviewForm::SetMessageText(const QString& Value, bool IsHint) {
    if (IsHint) {
        if (!(Value.isEmpty() && Panel2->text().isEmpty())) Panel2->setText(Value);
    } else {
        Panel1->setText(Value);
    }
    // Running pending events makes the text appear at once, even in the middle of a build. It also
    // lets clicks and keys through, so a caller must expect the preview's state to have changed on
    // return. With EnableThreadSafe set no events are run here.
    if (TvekReport* Report = GetReport(); Report == nullptr || !Report->EngineOptions()->EnableThreadSafe)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
}

void TvekPreviewForm::OnPageChanged(int PageNo) {
    TvekReport* Report = GetReport();
    // Before the final pass the total is not settled yet, so the panel shows the number of pages
    // built so far instead of "page of".
    const bool FirstPass = FPreview->Building() && Report != nullptr && Report->Engine() != nullptr &&
                           !Report->Engine()->FinalPass;
    if (FirstPass)
        Panel0->setText(vekResources().Get(QStringLiteral("clFirstPass")) + QStringLiteral(" ") +
                        QString::number(FPreview->PageCount()));
    else
        Panel0->setText(
            vekResFormat(QStringLiteral("clPageOf"), {Variant(PageNo), Variant(FPreview->PageCount())}));
    // repaint draws immediately; update would wait for the event loop, which a running build may
    // not reach for a while.
    Panel0->repaint();
    PageE->setText(QString::number(PageNo));
    UpdateNavigation();
}

void TvekPreviewForm::UpdateNavigation() {
    // There is no page before the first nor after the last.
    const int Count = FPreview->PageCount(), PageNo = FPreview->PageNo();
    // With an empty preview PageNo is 1 and Count is 0, so all four tests fail and the navigation
    // is disabled.
    FirstB->setEnabled(PageNo > 1);
    PriorB->setEnabled(PageNo > 1);
    NextB->setEnabled(PageNo < Count);
    LastB->setEnabled(PageNo < Count);
}

// "150 %" becomes "150" once the percent sign and the blanks are gone, and sets a zoom of 1.5.
// Empty input changes nothing. Only the first percent sign is dropped, so "50%%" is refused as a
// bad number. The caller must catch EConvertError; ZoomEntered does so with vekGuard.
void TvekPreviewForm::ApplyZoomText(const QString& Text) {
    QString S = Text;
    const int Percent = S.indexOf(u'%');
    if (Percent >= 0) S[Percent] = u' ';
    S.remove(u' ');
    if (S.isEmpty()) return;
    // A bad number is refused with the reason, as the page box does, and leaves the zoom as it was.
    double Value = 0;
    try {
        Value = vekStrToFloat(S);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("\"%1\" is not a zoom. Enter a percentage, for example 100%.")
                                .arg(Text.trimmed()));
    }
    FPreview->SetZoom(Value / 100);
}

void TvekPreviewForm::ApplyPageText(const QString& Text) {
    int Page = 0;
    if (!TryStrToInt(Text.trimmed(), Page)) {
        // The box shows the page on view again; what was typed is refused with the reason.
        PageE->setText(QString::number(FPreview->PageNo()));
        // With the number selected, the next typing replaces it. Both steps come before the throw,
        // which leaves the method.
        PageE->selectAll();
        throw EConvertError(QStringLiteral("\"%1\" is not a page number. Enter a number from 1 to %2.")
                                .arg(Text.trimmed())
                                .arg(FPreview->PageCount()));
    }
    // Only the syntax is checked here; the number goes to SetPageNo as typed, whatever its range.
    FPreview->SetPageNo(Page);
    FPreview->setFocus();
}

// Index was captured when Init filled the menus. The range check covers a collection that has
// become shorter since then.
void TvekPreviewForm::ExportClick(int Index) {
    TvekExportFilterCollection* Filters = vekExportFilters();
    if (Index < 0 || Index >= Filters->Count()) return;
    FPreview->Export(Filters->GetExportFilterItem(Index)->Filter);
}

void TvekPreviewForm::OpenClick() {
    FPreview->LoadFromFile();
    PeekLastModalResult();
    TvekReport* Report = GetReport();
    // The loaded pages may bring another report name, so the title is read again. Without a report
    // or a name it falls back to the caption set in FormCreate.
    const QString Name = Report != nullptr ? Report->ReportOptions()->Name : QString();
    setWindowTitle(Name.isEmpty() ? vekGet(100) : Name);
}

void TvekPreviewForm::SaveClick() {
    FPreview->SaveToFile();
    PeekLastModalResult();
}

// Opens or closes every drill-down group at once by changing the headers and building the report
// again. The flags and the drill state have to change before RefreshReport, because the pages on
// view come from that build. Nothing happens while another build runs.
void TvekPreviewForm::DrillDown(bool Expand) {
    TvekReport* Report = GetReport();
    if (Report == nullptr || FPreview->Building()) return;
    FPreview->Lock();
    for (TvekComponent* C : Report->AllObjects())
        if (auto* Header = dynamic_cast<TvekGroupHeader*>(C); Header != nullptr && Header->FDrillDown)
            Header->FExpandDrillDown = Expand;
    Report->DrillState()->Clear();
    FPreview->RefreshReport();
    // RefreshReport keeps the reader's place, but collapsing shortens the report and that place
    // may be gone, so the view returns to the start.
    if (!Expand) FPreview->SetPosition(0, 0);
}

void TvekPreviewForm::SwitchToFullScreen() {
    if (!FFullScreen) {
        StatusBar->hide();
        ToolBar->hide();
        // The state is saved before maximising. A window that was already maximised therefore
        // stays so after leaving full screen, while a normal one gets its old size back.
        FOldState = windowState();
        setWindowState(windowState() | Qt::WindowMaximized);
        FFullScreen = true;
        // The note's final width is needed for centring it, so its size is fixed first.
        FullScreenNote->adjustSize();
        FullScreenNote->move((width() - FullScreenNote->width()) / 2, 12);
        FullScreenNote->show();
        FullScreenNote->raise();
        // The note is the timer's context object: if the window and its note are destroyed within
        // the four seconds, the call is dropped.
        QTimer::singleShot(vekpreviewform::FullScreenNoteTime, FullScreenNote, &QWidget::hide);
    } else {
        FullScreenNote->hide();
        setWindowState(FOldState);
        StatusBar->show();
        ToolBar->show();
        FFullScreen = false;
    }
}

void TvekPreviewForm::resizeEvent(QResizeEvent* Event) {
    TvekCustomPreviewForm::resizeEvent(Event);
    // Maximising may reach the window only after SwitchToFullScreen has placed the note by the old
    // width, so the note is centred again on each resize.
    FullScreenNote->move((width() - FullScreenNote->width()) / 2, 12);
}

// Serves the toolbar button and Escape. Cancel only asks the build to stop, so closing takes
// another press once the build has ended.
void TvekPreviewForm::CancelOrClose() {
    if (FPreview->Building())
        FPreview->Cancel();
    else
        close();
}

// The window refuses to close during a build, which is still filling the preview it holds. The
// build has to be cancelled first.
bool TvekPreviewForm::CloseQuery() {
    if (FPreview->Building()) return false;
    return TvekCustomPreviewForm::CloseQuery();
}

// Once FormClosed() holds, a repeated call does nothing, so OnClosePreview is not fired twice for
// one window.
void TvekPreviewForm::DoClose() {
    if (FormClosed()) return;
    TvekCustomPreviewForm::DoClose();
    // Setting the attribute deletes nothing yet, so the window can still be handed to
    // OnClosePreview below.
    if (FreeOnClose) setAttribute(Qt::WA_DeleteOnClose);
    if (TvekReport* Report = GetReport(); Report != nullptr && Report->OnClosePreview)
        Report->OnClosePreview(this);
}

void TvekPreviewForm::ShowToolHint(QWidget* Control) {
    QString Text;
    if (auto* Button = dynamic_cast<TvekToolButton*>(Control))
        Text = Button->Hint();
    else
        Text = Control->property("tag").toString();
    if (Text.isEmpty()) return;
    const int CalloutLength = 11;
    // The text wraps at 300 pixels; the height of 1000 is only a generous limit. The measured size
    // then gets 12 pixels of side padding, and 10 plus the callout's length in height.
    const QRect Measured = HintPanel->fontMetrics().boundingRect(QRect(0, 0, 300, 1000),
                                                                 Qt::TextWordWrap | Qt::AlignCenter, Text);
    int W = Measured.width() + 12;
    const int H = Measured.height() + CalloutLength + 10;
    // The callout is a child of the window, so the control's toolbar position is converted to
    // window coordinates.
    const QPoint TopLeft = Control->mapTo(this, QPoint(0, 0));
    const int L = TopLeft.x(), T = TopLeft.y(), CW = Control->width(), CH = Control->height();
    HintPanel->setText(Text);
    // With a text 88 pixels wide W is 100. Under FirstB at x 390 the middle is 390 + 12 = 402,
    // more than 50, so the hint starts at 352 below the button. For PrintB at x 5 the middle is
    // 17, so the hint goes to the right of the button, starting at x 30.
    if (L + CW / 2 > W / 2) {
        HintPanel->setContentsMargins(0, CalloutLength, 0, 0);
        HintPanel->setGeometry(L + CW / 2 - W / 2, T + CH, W, H);
    } else {
        // Too close to the window's left edge to centre under the control: the hint sits beside it.
        W += CalloutLength;
        HintPanel->setContentsMargins(CalloutLength / 2 + CalloutLength / 2, CalloutLength / 2, 0, 0);
        HintPanel->setGeometry(L + CW, T - H / 2 + CH / 2, W, H);
    }
    HintPanel->show();
    HintPanel->raise();
}

bool TvekPreviewForm::eventFilter(QObject* Watched, QEvent* Event) {
    // The text fields of the toolbar keep every key but Ctrl+F, which opens Find as in the page area.
    if (Event->type() == QEvent::KeyPress && (Watched == PageE || Watched == ZoomCB->lineEdit())) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Key->key() == Qt::Key_F && Key->modifiers() == Qt::ControlModifier) {
            vekora::vekGuard([this] { FPreview->Find(); });
            return true;
        }
    }
    if (Watched == PageE && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        // Enter is consumed here so that it does not travel on to the dialog. Other keys fall
        // through to the base filter and the field edits as usual.
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            vekora::vekGuard([&] { ApplyPageText(PageE->text()); });
            return true;
        }
    } else if (auto* Control = qobject_cast<QWidget*>(Watched);
               Control != nullptr && Control->parent() == ToolBar) {
        if (Event->type() == QEvent::Enter) vekora::vekGuard([&] { ShowToolHint(Control); });
        // A click may open a window (the designer, a dialog) that takes the pointer without a Leave:
        // the hint goes with the click, not with a Leave that never comes.
        if (Event->type() == QEvent::Leave || Event->type() == QEvent::MouseButtonPress) HintPanel->hide();
        // The callout is the toolbar's one hint: the buttons' own tooltips stay away.
        if (Event->type() == QEvent::ToolTip) return true;
    }
    return TvekCustomPreviewForm::eventFilter(Watched, Event);
}

// The return in the default case leaves only the lambda, so the event is accepted for every key
// and does not travel on to a parent.
void TvekPreviewForm::keyPressEvent(QKeyEvent* Event) {
    vekora::vekGuard([&] {
        switch (Event->key()) {
        // Escape is the Close button's key, in full screen too (F11 and a double click leave it).
        case Qt::Key_Escape: CancelOrClose(); break;
        case Qt::Key_F11: SwitchToFullScreen(); break;
        case Qt::Key_F1: vekResources().Help(nullptr); break;
        default: TvekCustomPreviewForm::keyPressEvent(Event); return;
        }
    });
    Event->accept();
}

// Has to run before a report asks for its preview window. The form is created without a parent,
// and the report argument is not used here.
void vekRegisterPreviewForm() {
    vekReportServices().CreatePreviewForm = [](TvekReport*) -> TvekCustomPreviewForm* {
        return new TvekPreviewForm();
    };
}

} // namespace vekora
