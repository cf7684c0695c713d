#pragma once
// A dialog service for tests: records the texts of message boxes instead of showing them.

#include "rtl/Dialogs.h"
#include <QtCore/QStringList>

using namespace vekora;

class PlatformErrorBoxes : public TDialogService {
public:
    explicit PlatformErrorBoxes(QStringList& Texts) : FTexts(Texts) {}
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        FTexts << Msg;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }

private:
    QStringList& FTexts;
};
