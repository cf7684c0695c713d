#pragma once
// The style editor: the report's named styles (fill colour, font, frame) over a working copy, with a
// painted sample of the selected one; the report takes the copy only on OK.

#include "core/platform/vekForm.h"
#include <memory>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace vekora {

class TvekCustomDesigner;
class TvekReport;
class TvekStyles;

// Reads the styles file FileName into Target through a set of its own: when the file is broken or its
// root is not "style" this raises and Target stays as it was.
void vekLoadStylesFile(TvekStyles* Target, const QString& FileName);
void vekLoadStylesBytes(TvekStyles* Target, const QByteArray& Bytes);
// FileName with its extension (if any) replaced by ".vks".
QString vekStyleFileName(const QString& FileName);

class TvekStyleEditorForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekStyleEditorForm(TvekCustomDesigner* Designer);
    ~TvekStyleEditorForm() override;

    TvekStyles* Styles() const { return FStyles.get(); }
    QListWidget* StylesTV() const { return FStylesTV; }
    QWidget* PaintBox() const { return FPaintBox; }
    QPushButton* ColorB() const { return FColorB; }
    QPushButton* FontB() const { return FFontB; }
    QPushButton* FrameB() const { return FFrameB; }

    // Copies the report's styles in and fills the list.
    void FormShow();
    void UpdateStyles(int Index);
    void AddBClick();
    void DeleteBClick();
    void EditBClick();
    void LoadBClick();
    void SaveBClick();
    void OkBClick();
    void CancelBClick();
    // The selected style's new name; false (the old name kept, an error shown) for a duplicate or an
    // empty name.
    bool RenameStyle(int Index, const QString& Name);
    // Draws the sample of the selected style into Image (of the paint box's size).
    void PaintSample(QImage& Image) const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void StylesTVClick();
    void ColorBClick();
    void FontBClick();
    void FrameBClick();
    int Selected() const;

    TvekReport* FReport;
    std::unique_ptr<TvekStyles> FStyles;
    QListWidget* FStylesTV = nullptr;
    QWidget* FPaintBox = nullptr;
    QPushButton* FColorB = nullptr;
    QPushButton* FFontB = nullptr;
    QPushButton* FFrameB = nullptr;
    bool FUpdating = false;
};

} // namespace vekora
