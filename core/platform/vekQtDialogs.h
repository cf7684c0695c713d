#pragma once
// The message and dialog service of programs with a display: Qt message boxes, input dialogs, file
// dialogs and the print dialog.

#include "rtl/Dialogs.h"

class QMessageBox;
class QWidget;

namespace vekora {

class TQtDialogService : public TDialogService {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                            TMsgDlgBtn DefaultButton, const QString& Caption) override;
    bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value, bool Password) override;
    bool OpenFileDialog(TFileDialogParams& Params) override;
    bool SaveFileDialog(TFileDialogParams& Params) override;
    bool PrintDialog(TPrintDialogParams& Params) override;
};

// Installs the Qt service when the program runs a QApplication; returns whether it did.
bool vekInstallQtDialogService();
// The width a window needs so that a window frame shows its whole title beside the frame's icon and
// buttons, in the window's font.
int vekTitleFitWidth(const QWidget* Window);
// The Qt name filters of a filter written as "Text files (*.txt)|*.txt|All files|*".
QStringList vekQtNameFilters(const QString& Filter);

} // namespace vekora
