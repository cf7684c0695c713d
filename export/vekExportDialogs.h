#pragma once
// The options dialog of the plain-text, CSV and image exports: the page range, the filter's check boxes,
// number fields and separator, "Open after export", then the save dialog.

#include "core/report/vekServices.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <vector>

namespace vekora {

struct TvekExportDialogSpec {
    QString Caption;
    QString FileFilter; // the save dialog's filter
    QString DefaultExt; // the save dialog's default extension, with its dot
    QString SettingsCaption;
    struct TCheck {
        QString Text;
        bool* Value;
        bool Enabled = true;
    };
    struct TNumber {
        QString Text;
        int* Value;
        bool Enabled;
    };
    std::vector<TCheck> RangeChecks; // below the page range
    std::vector<TCheck> Checks;      // in the settings group
    std::vector<TNumber> Numbers;    // integer fields in the settings group
    struct TChoice {
        QString Text;
        QStringList Items;
        int* Index; // the chosen item
    };
    std::vector<TChoice> Choices; // drop-down lists in the settings group
    // A group of radio buttons below the settings; the last one may carry an integer field that
    // accepts only digits and whose typing selects it.
    struct TRadioGroup {
        QString Caption;
        QStringList Items;
        int* Index = nullptr;  // the chosen item
        int* Number = nullptr; // the last item's field, when set
    };
    TRadioGroup Radios;           // shown when Items is not empty
    QString* Separator = nullptr; // a separator field when set
    bool* OpenAfterExport = nullptr;
    QString OpenAfterText;       // the caption of the open-after box; empty for the common one
    bool PageNumberKeys = false; // the page-numbers field takes only digits, "," and "-"
    // The dialog is skipped (mrOk) when the filter writes into a stream.
    bool SkipWithStream = true;
};

// With a stream set on the filter (and SkipWithStream), mrOk at once. Otherwise shows the dialog; on OK
// reads the page range and the options back and, unless the filter is a slave export, asks for the file
// name (mrCancel when that is cancelled). A slave export switches OpenAfterExport off. A number field
// that holds no integer raises EConvertError when OK is pressed.
TModalResult vekRunExportDialog(TvekCustomExportFilter* Filter, const TvekExportDialogSpec& Spec);

} // namespace vekora
