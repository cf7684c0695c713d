#pragma once
// A dialog service for tests: message boxes are recorded instead of shown; a file dialog records the
// name it was offered and its filter, and answers with FileName (cancelled while that is empty).

#include "rtl/Dialogs.h"
#include <QtCore/QStringList>

namespace vekora {

class TRecordingDialogs : public TDialogService {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Messages << Msg;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams& Params) override { return Answer(Params); }
    bool SaveFileDialog(TFileDialogParams& Params) override { return Answer(Params); }
    bool PrintDialog(TPrintDialogParams&) override { return false; }

    QStringList Messages;
    // The file names and filters the file dialogs were opened with.
    QStringList Offered;
    QStringList Filters;
    // The file the user picks.
    QString FileName;

private:
    bool Answer(TFileDialogParams& Params) {
        Offered << Params.FileName;
        Filters << Params.Filter;
        Params.FileName = FileName;
        return !FileName.isEmpty();
    }
};

} // namespace vekora
