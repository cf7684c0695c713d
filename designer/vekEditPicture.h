#pragma once
// The picture editor: shows a picture, loads another from a file or clears it. The caller copies the
// picture into Picture() before showing the dialog and takes it back after OK.

#include "core/platform/vekForm.h"
#include <memory>

class QLabel;
class QToolButton;

namespace vekora {

class TBitmap;

class TvekPictureEditorForm : public TvekForm {
public:
    explicit TvekPictureEditorForm(QWidget* AOwner);
    ~TvekPictureEditorForm() override;

    TBitmap* Picture() const { return FPicture.get(); }
    // Shows the picture again after the caller assigned into it.
    void UpdateImage();
    void LoadBClick();
    void ClearBClick();
    // The open dialog's filter: the picture formats Qt reads here, then all files.
    static QString PictureFilter();

    QToolButton* LoadB;
    QToolButton* CopyB;
    QToolButton* PasteB;
    QToolButton* ClearB;
    QToolButton* CancelB;
    QToolButton* OkB;
    QLabel* Image;

private:
    std::unique_ptr<TBitmap> FPicture;
};

} // namespace vekora
