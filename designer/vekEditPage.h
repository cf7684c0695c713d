#pragma once
// The page options editor: paper, orientation, margins, bins, columns, duplex and the page switches
// of the designer's current report page, shown in the designer's units and stored in millimetres.

#include "core/platform/vekForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vekora {

class TvekCustomPrinter;
class TvekDesignerForm;
class TvekReportPage;

// The name of Printer's paper Index in the paper list: the printer's name (its size for a paper it
// gives no name), led by the common name ("Letter", "A4") where the printer's name lacks it.
QString vekPaperListName(const TvekCustomPrinter* Printer, int Index);

class TvekPageEditorForm : public TvekForm {
public:
    explicit TvekPageEditorForm(TvekDesignerForm* ADesigner);

    void FormShow();
    void SizeCBClick();
    void PortraitRBChange();
    void WidthEChange();
    void ColumnsNumberSChange();
    // Checks every field; empty when all hold fitting numbers, else the message naming the first bad one.
    QString Validate() const;
    // Writes the fields into Page (all checked before).
    void ChangePage(TvekReportPage* Page) const;

    QTabWidget* TabControl1;
    QComboBox* SizeCB;
    QLineEdit* WidthE;
    QLineEdit* HeightE;
    QRadioButton* PortraitRB;
    QRadioButton* LandscapeRB;
    QLabel* PortraitImg;
    QLabel* LandscapeImg;
    QLineEdit* MarginLeftE;
    QLineEdit* MarginTopE;
    QLineEdit* MarginRightE;
    QLineEdit* MarginBottomE;
    QComboBox* Tray1CB;
    QComboBox* Tray2CB;
    QCheckBox* PrintOnPrevCB;
    QCheckBox* MirrorMarginsCB;
    QCheckBox* LargeHeightCB;
    QCheckBox* EndlessWidthCB;
    QCheckBox* EndlessHeightCB;
    QComboBox* DuplexCB;
    QSpinBox* ColumnsNumberS;
    QLineEdit* ColumnWidthE;
    QPlainTextEdit* ColumnPositionsM;
    QPushButton* OKB;
    QPushButton* CancelB;

private:
    void OkBClick();
    void FormClose();
    // The length in Edit in millimetres (0 when it is no number).
    double EditMM(const QLineEdit* Edit, bool IsX) const;
    QString UnitsText(double MM, bool IsX) const;
    TvekReportPage* Page() const;
    TvekDesignerForm* FDesigner;
    bool FUpdating = false;
};

} // namespace vekora
