#pragma once
// The display format editor: kind, format string and decimal separator of a private copy of a format,
// shown as a dialog or with its three groups hosted in another window.

#include "core/platform/vekForm.h"
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace vekora {

class TvekFormat;

class TvekFormatEditorForm : public TvekForm {
public:
    explicit TvekFormatEditorForm(QWidget* AOwner);
    ~TvekFormatEditorForm() override;

    // The working copy: the caller assigns into it before FormShow and reads it afterwards.
    TvekFormat* Format() const { return FFormat.get(); }
    void FormShow();
    // Writes the controls into the working copy (on every close, whatever the result).
    void FormHide();
    void HostControls(QWidget* Host);
    void UnhostControls() { FormHide(); }
    void CategoryLBClick();
    void FormatLBClick();

    QListWidget* CategoryLB;
    QListWidget* FormatLB;
    QLineEdit* FormatE;
    QLineEdit* SeparatorE;
    QLabel* SeparatorL;
    QPushButton* OkB;
    QPushButton* CancelB;

private:
    std::unique_ptr<TvekFormat> FFormat;
    QGroupBox* CategoryL;
    QGroupBox* FormatL;
    QGroupBox* GroupBox1;
};

} // namespace vekora
