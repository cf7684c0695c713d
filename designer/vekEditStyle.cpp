/*
 * Edits named styles in FStyles, a working copy that FormShow takes from the report, so FormShow
 * has to run before the form shows anything. List rows run parallel to the items of FStyles: a row
 * number is used directly as a style index, and adding, deleting or loading goes through
 * UpdateStyles to rebuild the rows. FUpdating is raised while code itself changes the list, so
 * that the list's signals aren't taken for user input. OK assigns the copy to the report in one
 * step, while Cancel ends the form without touching the report.
 */
#include "designer/vekEditStyle.h"

#include "core/objects/vekMemoView.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekFontForm.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "core/xml/vekXML.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekEditCommon.h"
#include "designer/vekEditFrame.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFileInfo>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

// The target is assigned in the last statement, after parsing, the root check and the item load
// have all passed, so an exception in one of them can't leave it half filled.
void vekLoadStylesBytes(TvekStyles* Target, const QByteArray& Bytes) {
    TMemoryStream Stream;
    Stream.Write(Bytes.constData(), Bytes.size());
    // Writing leaves the position at the end; without the rewind the parser would find nothing to
    // read.
    Stream.SetPosition(0);
    TvekXMLDocument Document;
    Document.LoadFromStream(&Stream);
    // Case is ignored, so a root named "Style" or "STYLE" is accepted too.
    if (Document.Root()->Name().compare(QLatin1String("style"), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("Not a style file"));
    TvekStyles Scratch;
    Scratch.LoadFromXMLItem(Document.Root(), Document.OldVersion());
    Target->Assign(&Scratch);
}

void vekLoadStylesFile(TvekStyles* Target, const QString& FileName) {
    // Others may still read the file while it is open here, but not write it, so the size taken
    // below stays true for the read.
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    // No zero fill is needed: ReadBuffer is asked for the full length of the array.
    QByteArray Bytes(int(Stream.Size()), Qt::Uninitialized);
    Stream.ReadBuffer(Bytes.data(), Bytes.size());
    vekLoadStylesBytes(Target, Bytes);
}

// Only the part after the last dot of the file name counts as the extension. "report.xml" loses 3
// of its 10 characters and "report." gets "vks"; "a.b.xml" gives "a.b.vks"; "styles." gives
// "styles.vks" with no second dot; "dir.old/styles" has no suffix, as the dot is in the directory,
// and gives "dir.old/styles.vks".
QString vekStyleFileName(const QString& FileName) {
    const QFileInfo Info(FileName);
    const QString Suffix = Info.suffix();
    if (Suffix.isEmpty())
        return FileName.endsWith(u'.') ? FileName + QStringLiteral("vks") : FileName + QStringLiteral(".vks");
    return FileName.left(FileName.size() - Suffix.size()) + QStringLiteral("vks");
}

namespace {

// The paint box: it shows what PaintSample draws.
class TSamplePaintBox : public QWidget {
public:
    // The form is held as a plain pointer, not owned; it is also the widget's parent and so
    // outlives it.
    TSamplePaintBox(QWidget* Parent, const TvekStyleEditorForm* Form) : QWidget(Parent), FForm(Form) {}

protected:
    // Qt doesn't support exceptions leaving an event handler, so the drawing runs inside vekGuard.
    void paintEvent(QPaintEvent*) override {
        vekGuard([this] {
            // A new QImage has undefined pixels; PaintSample fills all of it before drawing.
            QImage Image(size(), QImage::Format_ARGB32_Premultiplied);
            FForm->PaintSample(Image);
            QPainter(this).drawImage(0, 0, Image);
        });
    }

private:
    const TvekStyleEditorForm* FForm;
};

// The list of styles, renamed in place. The tool buttons take no focus, so a name still being typed
// is handed in by the buttons themselves before they act.
class TStylesList : public QListWidget {
public:
    using QListWidget::QListWidget;
    // Does nothing unless a name is being edited. The view's editors are direct children of its
    // viewport, which is how the open one is found.
    void CommitEdit() {
        if (state() != EditingState) return;
        for (QWidget* Editor : viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Committing comes before closing: it writes the typed text to the item, whose
            // itemChanged signal runs RenameStyle at once. The style thus has its new name by the
            // time the button's handler runs. NoHint closes the editor without opening one on
            // another item.
            commitData(Editor);
            closeEditor(Editor, QAbstractItemDelegate::NoHint);
        }
    }
};

} // namespace

TvekStyleEditorForm::TvekStyleEditorForm(TvekCustomDesigner* Designer)
    : TvekForm(Designer), FReport(Designer->Report()), FStyles(std::make_unique<TvekStyles>(nullptr)) {
    setObjectName(QStringLiteral("vekStyleEditorForm"));
    setWindowTitle(vekGet(5100));
    resize(389, 251);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    auto* Bar = new QToolBar(this);
    Bar->setObjectName(QStringLiteral("ToolBar"));
    // Hint is a resource number that serves as both caption and tool tip; Row and Col pick the
    // icon from the sheet.
    const auto Button = [this, Bar](const char* Name, int Hint, int Row, int Col,
                                    void (TvekStyleEditorForm::*Handler)()) {
        QAction* A = Bar->addAction(vekSheetIcon(Row, Col), vekGet(Hint));
        A->setObjectName(QLatin1String(Name));
        A->setToolTip(vekGet(Hint));
        connect(A, &QAction::triggered, this, [this, Handler] {
            // FStylesTV is read at the click, not when the button is made, so the buttons can be
            // built here before the list exists. The cast holds because the constructor creates
            // the list as a TStylesList.
            static_cast<TStylesList*>(FStylesTV)->CommitEdit();
            vekGuard([this, Handler] { (this->*Handler)(); });
        });
    };
    Button("AddB", 5104, 8, 7, &TvekStyleEditorForm::AddBClick);
    Button("DeleteB", 5105, 5, 1, &TvekStyleEditorForm::DeleteBClick);
    Button("EditB", 5106, 10, 5, &TvekStyleEditorForm::EditBClick);
    Button("LoadB", 5107, 0, 1, &TvekStyleEditorForm::LoadBClick);
    Button("SaveB", 5108, 0, 2, &TvekStyleEditorForm::SaveBClick);
    Bar->addSeparator();
    Button("CancelB", 2, 21, 2, &TvekStyleEditorForm::CancelBClick);
    Button("OkB", 1, 21, 0, &TvekStyleEditorForm::OkBClick);
    Layout->addWidget(Bar);

    auto* Body = new QHBoxLayout;
    Body->setContentsMargins(4, 4, 4, 4);
    FStylesTV = new TStylesList(this);
    FStylesTV->setObjectName(QStringLiteral("StylesTV"));
    // The list doesn't start editing by itself on a click or key. EditBClick opens the editor
    // through editItem, which works regardless of the triggers.
    FStylesTV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FStylesTV->setFixedWidth(140);
    Body->addWidget(FStylesTV);
    auto* Right = new QVBoxLayout;
    auto* Buttons = new QHBoxLayout;
    const auto Push = [this, Buttons](const char* Name, int Caption) {
        auto* B = new QPushButton(vekGet(Caption), this);
        B->setObjectName(QLatin1String(Name));
        Buttons->addWidget(B);
        return B;
    };
    FColorB = Push("ColorB", 5101);
    FFontB = Push("FontB", 5102);
    FFrameB = Push("FrameB", 5103);
    // None is a default button: Enter in the list would pop up the colour selector.
    vekSetDefaultButton(nullptr, {FColorB, FFontB, FFrameB});
    Right->addLayout(Buttons);
    FPaintBox = new TSamplePaintBox(this, this);
    FPaintBox->setObjectName(QStringLiteral("PaintBox"));
    Right->addWidget(FPaintBox, 1);
    Body->addLayout(Right, 1);
    Layout->addLayout(Body, 1);

    connect(FColorB, &QPushButton::clicked, this, [this] { vekGuard([this] { ColorBClick(); }); });
    connect(FFontB, &QPushButton::clicked, this, [this] { vekGuard([this] { FontBClick(); }); });
    connect(FFrameB, &QPushButton::clicked, this, [this] { vekGuard([this] { FrameBClick(); }); });
    // Skipped during a rebuild, since UpdateStyles calls StylesTVClick itself once the rows are
    // complete.
    connect(FStylesTV, &QListWidget::currentRowChanged, this, [this] {
        if (!FUpdating) StylesTVClick();
    });
    // itemChanged comes for changes made by code as well, such as setFlags or the setText in
    // RenameStyle. Without the FUpdating test, RenameStyle would call itself again through its own
    // setText.
    connect(FStylesTV, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        if (FUpdating) return;
        vekGuard([this, Item] { RenameStyle(FStylesTV->row(Item), Item->text()); });
    });
    FStylesTV->installEventFilter(this);
}

// Defined here and not in the header because destroying the unique_ptr needs the full TvekStyles
// type, which the header only declares.
TvekStyleEditorForm::~TvekStyleEditorForm() = default;

// Gives -1 both for no current row and for a row without a matching style; callers take it as
// "nothing to do".
int TvekStyleEditorForm::Selected() const {
    const int I = FStylesTV->currentRow();
    return I >= 0 && I < FStyles->Count() ? I : -1;
}

void TvekStyleEditorForm::FormShow() {
    FStyles->Assign(FReport->Styles());
    UpdateStyles(0);
}

// Index is the row wanted after the rebuild, lowered to the last row if it lies beyond. Deleting
// row 2 of three styles leaves two, so 2 becomes 1. With no styles at all, 0 becomes -1, no row is
// selected and the buttons end up disabled.
void TvekStyleEditorForm::UpdateStyles(int Index) {
    FUpdating = true;
    FStylesTV->clear();
    for (int I = 0; I < FStyles->Count(); ++I) {
        auto* Item = new QListWidgetItem(FStyles->Items(I)->Name(), FStylesTV);
        Item->setFlags(Item->flags() | Qt::ItemIsEditable);
    }
    if (Index >= FStyles->Count()) Index = FStyles->Count() - 1;
    if (Index >= 0) FStylesTV->setCurrentRow(Index);
    FUpdating = false;
    // Called by hand because the row signals above were held back by FUpdating.
    StylesTVClick();
}

// Brings the buttons and the sample in line with the selection; update() queues a repaint, which
// then calls PaintSample.
void TvekStyleEditorForm::StylesTVClick() {
    const bool Any = Selected() >= 0;
    FColorB->setEnabled(Any);
    FFontB->setEnabled(Any);
    FFrameB->setEnabled(Any);
    FPaintBox->update();
}

// The white ground and the grey border are drawn even when no style is selected; the sample text
// needs a selection.
void TvekStyleEditorForm::PaintSample(QImage& Image) const {
    Image.fill(QColor(0xFF, 0xFF, 0xFF));
    QPainter P(&Image);
    TCanvas C(&P);
    if (!C.BeginScene()) return;
    C.Stroke.Kind = bkSolid;
    C.Stroke.Color = TAlphaColor(0xFF808080u);
    C.Stroke.Thickness = 1;
    C.Stroke.Dash = sdSolid;
    // The half-pixel offset centres the 1-wide line on whole pixels: in an image 100 wide the
    // edges lie at 0.5 and 99.5, covering the first and last pixel columns.
    C.DrawRect(QRectF(0.5, 0.5, Image.width() - 1, Image.height() - 1), 0, 0, AllCorners, 1);
    const int I = Selected();
    if (I < 0) return;
    // A temporary memo outside the report, so drawing the sample changes nothing there.
    TvekMemoView Memo(nullptr);
    Memo.ApplyStyle(FStyles->Items(I));
    Memo.SetText(vekResources().Get(QStringLiteral("dsStyleSample")));
    Memo.SetGapX(20);
    Memo.SetGapY(10);
    // Measured after the style, text and gaps are set, since the size is taken from the memo as it
    // then stands.
    Memo.SetWidth(Memo.CalcWidth());
    Memo.SetHeight(Memo.CalcHeight());
    // Centres the memo: one 80 wide in an image 200 wide starts at 60. A memo wider than the image
    // gets a negative left and overhangs both sides equally.
    Memo.SetLeft((Image.width() - Memo.Width()) / 2);
    Memo.SetTop((Image.height() - Memo.Height()) / 2);
    Memo.Draw(&C, 1, 1, 0, 0);
}

// The name is made before the list is rebuilt, because UpdateStyles reads it for the row. The new
// style is the last one, so Count - 1 selects it and its name opens for editing right away.
void TvekStyleEditorForm::AddBClick() {
    FStyles->Add()->CreateUniqueName();
    UpdateStyles(FStyles->Count() - 1);
    EditBClick();
}

void TvekStyleEditorForm::DeleteBClick() {
    const int I = Selected();
    if (I < 0) return;
    FStyles->Delete(I);
    // The same index now belongs to the style that followed the deleted one, or is lowered to the
    // last row.
    UpdateStyles(I);
}

void TvekStyleEditorForm::EditBClick() {
    if (QListWidgetItem* Item = FStylesTV->currentItem()) FStylesTV->editItem(Item);
}

bool TvekStyleEditorForm::RenameStyle(int Index, const QString& Name) {
    if (Index < 0 || Index >= FStyles->Count()) return false;
    TvekStyleItem* Style = FStyles->Items(Index);
    // Puts the style's current name back into its row. It looks the item up by index and raises
    // FUpdating so that setText isn't taken for another rename.
    const auto Revert = [&] {
        FUpdating = true;
        if (QListWidgetItem* Item = FStylesTV->item(Index)) Item->setText(Style->Name());
        FUpdating = false;
    };
    // An empty name is the one unstyled objects carry: applying such a style would restyle all of them.
    const QString NewName = Name;
    if (NewName.isEmpty()) {
        Revert();
        return false;
    }
    // An exception from SetName passes on to the caller, but only after the row shows the style's
    // own name again.
    try {
        Style->SetName(NewName);
    } catch (...) {
        Revert();
        throw;
    }
    // Also run on success, so that the row shows the name as the style holds it, even when the
    // call didn't come from the list.
    Revert();
    return true;
}

void TvekStyleEditorForm::ColorBClick() {
    const int I = Selected();
    if (I < 0) return;
    auto* Selector = new TvekColorSelector(FColorB);
    Selector->setAttribute(Qt::WA_DeleteOnClose);
    Selector->FBtnCaption = vekResources().Get(QStringLiteral("dsColorOth"));
    Selector->Color = FStyles->Items(I)->Color();
    // The selection is looked up anew on each pick instead of using I, so a style deleted or
    // deselected since the popup opened isn't reached through an old index.
    Selector->OnColorChanged = [this](TvekColorSelector* Sender) {
        const int S = Selected();
        if (S >= 0) FStyles->Items(S)->SetColor(Sender->Color);
        FPaintBox->update();
    };
    Selector->Popup(FColorB);
}

void TvekStyleEditorForm::FontBClick() {
    const int I = Selected();
    if (I < 0) return;
    TvekFontForm Form(this);
    // The dialog works on a font of its own; the style's font changes only when it ends with mrOk.
    Form.FontS()->Assign(FStyles->Items(I)->Font());
    if (Form.ShowModal() == mrOk) FStyles->Items(I)->SetFont(Form.FontS());
    FPaintBox->update();
}

void TvekStyleEditorForm::FrameBClick() {
    const int I = Selected();
    if (I < 0) return;
    TvekFrameEditorForm Form(parentWidget() != nullptr ? parentWidget() : this);
    // The frame is copied in before FormShow runs and copied back only on mrOk.
    Form.Frame()->Assign(FStyles->Items(I)->Frame());
    Form.FormShow();
    if (Form.ShowModal() == mrOk) FStyles->Items(I)->SetFrame(Form.Frame());
    FPaintBox->update();
}

// A loaded file replaces the whole working set rather than adding to it; the report sees it only
// after OK. If loading raises, UpdateStyles is skipped, and the list still matches the unchanged
// set.
void TvekStyleEditorForm::LoadBClick() {
    TFileDialogParams P;
    P.Filter = vekResources().Get(QStringLiteral("dsStyleFile")) + QStringLiteral(" (*.vks)|*.vks");
    P.FileMustExist = true;
    if (TvekDesigner* Comp = DesignerComponent()) P.InitialDir = Comp->OpenDir;
    if (DialogService().OpenFileDialog(P)) {
        vekLoadStylesFile(FStyles.get(), P.FileName);
        UpdateStyles(0);
    }
    PeekLastModalResult();
}

// Saves the working copy, including edits not yet confirmed with OK.
void TvekStyleEditorForm::SaveBClick() {
    TFileDialogParams P;
    P.Filter = vekResources().Get(QStringLiteral("dsStyleFile")) + QStringLiteral(" (*.vks)|*.vks");
    P.OverwritePrompt = true;
    if (TvekDesigner* Comp = DesignerComponent()) P.InitialDir = Comp->SaveDir;
    if (DialogService().SaveFileDialog(P)) {
        const QString FileName = vekStyleFileName(P.FileName);
        // The dialog asked about the name chosen there; a changed extension names another file.
        bool Write = true;
        // If "styles.xml" was chosen, the file written is "styles.vks", about which the dialog
        // didn't ask, so the question is put here. An unchanged name isn't asked about twice.
        if (FileName != P.FileName && QFileInfo::exists(FileName))
            Write = MessageDlg(FileName + QStringLiteral(" already exists. Replace it?"), mtConfirmation,
                               mbYesNo) == mrYes;
        if (Write) FStyles->SaveToFile(FileName);
    }
    PeekLastModalResult();
}

void TvekStyleEditorForm::OkBClick() {
    FReport->Styles()->Assign(FStyles.get());
    SetModalResult(mrOk);
}

void TvekStyleEditorForm::CancelBClick() {
    SetModalResult(mrCancel);
}

// Takes F2 before the list does. Returning true ends the key's handling here; otherwise it could
// travel on to keyPressEvent and start the edit a second time.
bool TvekStyleEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FStylesTV && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F2 && FStylesTV->hasFocus()) {
        EditBClick();
        return true;
    }
    return TvekForm::eventFilter(Watched, Event);
}

// F2 arrives here when the focus is elsewhere in the form and the focused widget leaves the key
// unhandled.
void TvekStyleEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    if (Event->key() == Qt::Key_F2) {
        EditBClick();
        return;
    }
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
