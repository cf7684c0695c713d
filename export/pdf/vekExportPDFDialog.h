#pragma once
// The PDF export's options dialog: page range and export settings, document information, security
// and viewer preferences on four tabs. The filter fills the controls before showing it and reads them
// back after OK.

#include "core/platform/vekForm.h"

class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vekora {

class TvekPDFExportDialog : public TvekForm {
    Q_OBJECT
public:
    explicit TvekPDFExportDialog(QWidget* Owner = nullptr);
    ~TvekPDFExportDialog() override;

    QTabWidget* Pages = nullptr;
    QWidget *ExportPage = nullptr, *InfoPage = nullptr, *SecurityPage = nullptr, *ViewerPage = nullptr;
    QGroupBox *GroupPageRange = nullptr, *GroupQuality = nullptr, *DocInfoGB = nullptr, *SecGB = nullptr,
              *PermGB = nullptr, *ViewerGB = nullptr;
    QRadioButton *AllRB = nullptr, *CurPageRB = nullptr, *PageNumbersRB = nullptr;
    QLineEdit* PageNumbersE = nullptr;
    QLabel* DescrL = nullptr;
    QCheckBox *CompressedCB = nullptr, *EmbeddedCB = nullptr, *PrintOptCB = nullptr, *OutlineCB = nullptr,
              *BackgrCB = nullptr, *OpenCB = nullptr;
    QLineEdit *TitleE = nullptr, *AuthorE = nullptr, *SubjectE = nullptr, *KeywordsE = nullptr,
              *CreatorE = nullptr, *ProducerE = nullptr;
    QLabel *TitleL = nullptr, *AuthorL = nullptr, *SubjectL = nullptr, *KeywordsL = nullptr,
           *CreatorL = nullptr, *ProducerL = nullptr;
    QLineEdit *OwnPassE = nullptr, *UserPassE = nullptr;
    QLabel *OwnPassL = nullptr, *UserPassL = nullptr;
    QCheckBox *PrintCB = nullptr, *ModCB = nullptr, *CopyCB = nullptr, *AnnotCB = nullptr;
    QCheckBox *HideToolbarCB = nullptr, *HideMenubarCB = nullptr, *HideWindowUICB = nullptr,
              *FitWindowCB = nullptr, *CenterWindowCB = nullptr, *PrintScalingCB = nullptr;
    QPushButton *OkB = nullptr, *CancelB = nullptr;

protected:
    // F1 asks the resource store for the dialog's help.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // The captions, from the resource store.
    void FormCreate();
    // Typing page numbers chooses the page-numbers range.
    void PageNumbersEChange();
};

} // namespace vekora
