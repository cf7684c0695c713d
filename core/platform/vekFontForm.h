#pragma once
// The library's font dialog: edits a TvekFont (family, size, style, colour) with a live sample. A
// caller copies its font in with FontS()->Assign, shows the form with ShowModal and, on mrOk, copies
// FontS() back.

#include "core/platform/vekForm.h"
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vekora {

class TvekFont;
class TvekToolButton;

class TvekFontForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekFontForm(QWidget* Owner = nullptr);
    ~TvekFontForm() override;

    TvekFont* FontS() const { return FFontS.get(); }
    // Sets the style buttons from the font (also done when the form is shown or resized).
    void FormActivate();

    QLabel *FontL = nullptr, *SizeL = nullptr, *ColorL = nullptr;
    QGroupBox *GroupBox1 = nullptr, *Sample = nullptr;
    QWidget* PaintBox1 = nullptr;
    QLineEdit *FontE = nullptr, *SizeE = nullptr;
    QListWidget *FontLB = nullptr, *SizeLB = nullptr;
    QPushButton *OkBtn = nullptr, *CancelBtn = nullptr;
    TvekToolButton *BoldB = nullptr, *ItalicB = nullptr, *UnderlineB = nullptr, *StrikeoutB = nullptr;
    QComboBox* ComboColorBox1 = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FontEChanged(const QString& Text);
    void SizeEChanged(const QString& Text);
    void FontLBChanged();
    void PaintSample();
    std::unique_ptr<TvekFont> FFontS;
    bool FIsCallFromEdit = false;
};

} // namespace vekora
