#pragma once
// What the file dialogs of the preview and the exports propose: the report's own name for the file,
// and the folder the user last chose a file in (their documents folder at first), never the folder
// the program happens to run in.

#include <QtCore/QString>

namespace vekora {

class TvekReport;

// The report's name (else its template's file name, else empty) with Ext (".pdf") appended; the
// characters a file name cannot hold become "-".
QString vekReportOutputName(const TvekReport* Report, const QString& Ext);
// The folder a file dialog without a folder of its own starts in.
QString vekFileDialogFolder();
// A file chosen in a file dialog: its folder is where the next one starts.
void vekNoteFileDialogChoice(const QString& FileName);

} // namespace vekora
