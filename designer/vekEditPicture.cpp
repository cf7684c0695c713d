/*
 * Shows one bitmap in a scrolling label and lets the user replace or empty it. Loading and
 * clearing change FPicture, the dialog's own working copy, and then call UpdateImage to redraw the
 * label from it. OK and Cancel just set the modal result, so the caller has to read that result to
 * know whether to take the changed picture over.
 */
#include "designer/vekEditPicture.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "designer/vekEditCommon.h"
#include "rtl/Bitmap.h"
#include "rtl/Dialogs.h"
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

TvekPictureEditorForm::TvekPictureEditorForm(QWidget* AOwner)
    : TvekForm(AOwner), FPicture(std::make_unique<TBitmap>()) {
    setWindowTitle(vekGet(4000));
    resize(336, 307);
    auto* Bar = new QToolBar(this);
    LoadB = vekSheetButton(Bar, 0, 1, vekGet(4001));
    CopyB = vekSheetButton(Bar, 0, 6, vekGet(4002));
    PasteB = vekSheetButton(Bar, 0, 7, vekGet(4003));
    ClearB = vekSheetButton(Bar, 8, 2, vekGet(4004));
    CancelB = vekSheetButton(Bar, 21, 2, vekGet(2));
    OkB = vekSheetButton(Bar, 21, 0, vekGet(1));
    for (QToolButton* B : {LoadB, CopyB, PasteB, ClearB, CancelB, OkB}) Bar->addWidget(B);
    // Copy and paste have no action of their own.
    CopyB->setEnabled(false);
    PasteB->setEnabled(false);
    auto* Box = new QScrollArea(this);
    Image = new QLabel;
    Image->setAlignment(Qt::AlignCenter);
    Box->setWidget(Image);
    // With a resizable widget the label fills the whole box, so a small picture is centred in it,
    // while a larger one gets scroll bars.
    Box->setWidgetResizable(true);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->addWidget(Bar);
    Main->addWidget(Box, 1);
    Main->addWidget(new QStatusBar(this));
    connect(LoadB, &QToolButton::clicked, this, [this] { LoadBClick(); });
    connect(ClearB, &QToolButton::clicked, this, [this] { ClearBClick(); });
    connect(OkB, &QToolButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QToolButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// TBitmap is an incomplete type in the header, so the destructor has to stand here, where
// unique_ptr can see how to delete it.
TvekPictureEditorForm::~TvekPictureEditorForm() = default;

void TvekPictureEditorForm::UpdateImage() {
    Image->setPixmap(FPicture->IsEmpty() ? QPixmap() : QPixmap::fromImage(FPicture->Image()));
}

// Each filter is a pair of shown text and masks parted by a bar: the brackets are for the reader,
// the semicolon list selects the files.
QString TvekPictureEditorForm::PictureFilter() {
    // The usual picture kinds all show; what a file really holds decides whether it loads.
    return vekResources().Get(QStringLiteral("ftPictures")) +
           QStringLiteral(" (*.bmp *.jpg *.png *.ico *.wmf *.emf)|*.bmp;*.jpg;*.png;*.ico;*.wmf;*.emf|") +
           vekResources().Get(QStringLiteral("ftAllFiles")) + QStringLiteral("|*.*");
}

void TvekPictureEditorForm::LoadBClick() {
    TFileDialogParams Params;
    Params.Filter = PictureFilter();
    if (!DialogService().OpenFileDialog(Params)) return;
    try {
        // A file that is no picture leaves the old one.
        FPicture->LoadFromFile(Params.FileName);
    } catch (const std::exception& E) {
        // After a failed load the code still runs on to UpdateImage, which redraws whatever
        // FPicture holds.
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
    PeekLastModalResult();
    UpdateImage();
}

void TvekPictureEditorForm::ClearBClick() {
    FPicture->Clear();
    UpdateImage();
}

} // namespace vekora
