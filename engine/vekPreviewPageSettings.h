#pragma once
// The page-settings dialog of the preview: paper size, orientation and margins of one prepared page,
// in the length unit the designer uses, with the paper list of the current printer, and whether the
// change applies to the current page only or to all pages.

#include "core/platform/vekPrinter.h"
#include "rtl/TypInfo.h"
#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vekora {

class TvekReport;
class TvekReportPage;

// The length units of the designer's rulers and dialogs. Pixels and characters have no length of
// their own; dialogs show them as centimetres.
VEK_ENUM(TvekDesignerUnits, duCM, duInches, duPixels, duChars)

double mmToUnits(double mm, TvekDesignerUnits Units);
double UnitsTomm(double Value, TvekDesignerUnits Units);

class TvekPageSettingsForm : public QDialog {
public:
    explicit TvekPageSettingsForm(QWidget* Parent = nullptr);

    // Fills the controls from FPage, in the units of the report's settings file.
    void FormShow();
    // True when the change applies to all pages (the report is built again).
    bool NeedRebuild() const;
    // OK checks every field first: a field that is not a size keeps the dialog open, names the field
    // and changes nothing. Then the values go into FPage.
    void done(int Result) override;
    // The checks of OK: empty when every field holds a valid size, else what is wrong.
    QString Validate() const;

    TvekReportPage* FPage = nullptr;
    TvekReport* FReport = nullptr;
    TvekDesignerUnits FUnits = duCM;
    bool FUpdating = false;

    QGroupBox* SizeL;
    QComboBox* SizeCB;
    QLabel* WidthL;
    QLineEdit* WidthE;
    QLabel* UnitL1;
    QLabel* HeightL;
    QLineEdit* HeightE;
    QLabel* UnitL2;
    QGroupBox* OrientationL;
    QRadioButton* PortraitRB;
    QRadioButton* LandscapeRB;
    QLabel* PortraitImg;
    QLabel* LandscapeImg;
    QGroupBox* MarginsL;
    QLabel* LeftL;
    QLineEdit* MarginLeftE;
    QLabel* TopL;
    QLineEdit* MarginTopE;
    QLabel* RightL;
    QLineEdit* MarginRightE;
    QLabel* BottomL;
    QLineEdit* MarginBottomE;
    QLabel* UnitL3;
    QLabel* UnitL4;
    QLabel* UnitL5;
    QLabel* UnitL6;
    QGroupBox* OtherL;
    QRadioButton* ApplyToCurRB;
    QRadioButton* ApplyToAllRB;
    QPushButton* OKB;
    QPushButton* CancelB;

    // Handlers of the controls (public so that a caller without an event loop can drive them).
    void PortraitRBClick();
    void SizeCBClick();
    void WidthEChange();

private:
    QString ToText(double mm) const;
    // Millimetres from an edit; false when the text is not a number.
    bool FromText(const QLineEdit* Edit, double& mm) const;
    // The paper number of the selected item of the size list.
    int SelectedPaper() const;
    TPrinterOrientation SelectedOrientation() const;
    TPrinterOrientation FShownOrientation;
};

// Runs the dialog modally on Page; true on OK (the page then holds the new values and NeedRebuild
// says whether every page is to follow).
bool vekShowPageSettings(TvekReportPage* Page, TvekReport* Report, bool& NeedRebuild,
                         QWidget* Parent = nullptr);

} // namespace vekora
