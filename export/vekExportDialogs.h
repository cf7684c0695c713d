#pragma once
// The options dialog of the plain-text and CSV exports: the page range, the filter's check boxes (and
// the CSV separator), "Open after export", then the save dialog.

#include "core/report/vekServices.h"
#include <QtCore/QString>
#include <vector>

namespace vekora {

struct TvekExportDialogSpec {
    int Caption = 0;    // resource number of the window caption
    int FileFilter = 0; // resource number of the save dialog's filter
    int DefaultExt = 0; // resource number of the save dialog's default extension
    struct TCheck {
        QString Text;
        bool* Value;
    };
    std::vector<TCheck> Checks;   // in the settings group
    QString* Separator = nullptr; // a separator field when set
    bool* OpenAfterExport = nullptr;
};

// With a stream set on the filter, mrOk at once. Otherwise shows the dialog; on OK reads the page range
// and the options back and, unless the filter is a slave export, asks for the file name (mrCancel when
// that is cancelled). A slave export switches OpenAfterExport off.
TModalResult vekRunExportDialog(TvekCustomExportFilter* Filter, const TvekExportDialogSpec& Spec);

} // namespace vekora
