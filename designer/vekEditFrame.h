#pragma once
// The frame editor: which lines a frame draws, colour, style and width of one line or of all four, and
// the drop shadow, on a working frame the caller copies in and out.

#include "core/platform/vekForm.h"
#include <memory>

class QComboBox;
class QPushButton;
class QToolButton;

namespace vekora {

class TvekColorBox;
class TvekFrame;
class TvekFrameLine;

class TvekFrameEditorForm : public TvekForm {
public:
    explicit TvekFrameEditorForm(QWidget* AOwner);
    ~TvekFrameEditorForm() override;

    TvekFrame* Frame() const { return FFrame.get(); }
    // Shows the working frame; run again after assigning into it.
    void FormShow() { UpdateControls(); }
    void UpdateControls();
    // The line colour, style and width apply to: the left line for "All Frame Lines".
    TvekFrameLine* GetFrameLine() const;
    // The action of the control with that tag; Value carries a chosen colour (70, 110) or style (80).
    void BClick(int Tag, quint32 Value = 0);

    QToolButton* FrameTopB;
    QToolButton* FrameBottomB;
    QToolButton* FrameLeftB;
    QToolButton* FrameRightB;
    QToolButton* FrameAllB;
    QToolButton* FrameNoB;
    TvekColorBox* FrameColorB;
    QToolButton* FrameStyleB;
    QComboBox* FrameWidthCB;
    QToolButton* ShadowB;
    TvekColorBox* ShadowColorB;
    QComboBox* ShadowWidthCB;
    QComboBox* FrameLineCB;
    QPushButton* OkB;
    QPushButton* CancelB;

private:
    // Reads a width box into Value; false (and a message naming the box) when it holds no number.
    bool ReadWidth(QComboBox* Box, double& Value) const;
    void OkBClick();
    std::unique_ptr<TvekFrame> FFrame;
    bool FUpdating = false;
};

} // namespace vekora
