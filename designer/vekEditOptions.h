#pragma once
// The "Designer Options" dialog: units and grid steps, grid switches, the fonts of the code window and
// of the text editor, band placement and a few behaviour switches of the designer window that owns it.

#include "core/platform/vekForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vekora {

class TvekDesignerForm;
class TStrings;

class TvekOptionsEditor : public TvekForm {
    Q_OBJECT
public:
    explicit TvekOptionsEditor(TvekDesignerForm* ADesigner);

    // Fills the lists and shows the designer's values.
    void FormShow();
    // Empty when every field holds a usable value, else what is wrong with the first one that does not.
    QString Validate() const;
    // Writes the shown values into the designer; only after Validate found nothing.
    void FormClose();
    // OK: checks every field first, so that a bad one keeps the dialog open and changes nothing.
    void OkBClick();
    // The designer's default settings, then closes; the shown values are not written back over them.
    void RestoreDefaultsBClick();

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
    QLabel *Label12, *Label13, *Label14, *Label15, *Label16, *Label17;
    QRadioButton *CMRB, *InchesRB, *PixelsRB;
    QLineEdit *CME, *InchesE, *PixelsE, *DialogFormE, *GapE;
    QCheckBox *ShowGridCB, *AlignGridCB, *EditAfterInsCB, *BandsCaptionsCB, *DropFieldsCB, *StartupCB;
    QCheckBox *FreeBandsCB, *ObjectFontCB;
    QComboBox *CodeWindowFontCB, *CodeWindowSizeCB, *MemoEditorFontCB, *MemoEditorSizeCB;
    QPushButton *OkB, *CancelB, *RestoreDefaultsB;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void FormCreate();
    bool UnitsEnabled() const;
    TvekDesignerForm* FDesigner;
};

// The font sizes the dialog offers, smallest first.
void FillSizes(TStrings* List);

} // namespace vekora
