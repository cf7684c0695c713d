/*
 * Answers message, input, file and print requests through one replaceable service. The free
 * routines forward to the service held in a function-local static, which starts as the console
 * implementation. For a message box, the free MessageDlg settles the button set and the default,
 * and the service then shows the text and turns its answer into a modal result. A reference from
 * DialogService() is good only while that service stays alive, so fetch it again after
 * SetDialogService.
 */
#include "rtl/Dialogs.h"

#include <QtCore/QCoreApplication>

namespace vekora {

TModalResult ModalResultOfButton(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
    }
    // Reached only by a value outside the enumerators, since each button has its own case above.
    return mrNone;
}

// With mbYesNoCancel and mbOK requested, OK is not in the set, so Yes answers. With mbAbortIgnore
// none of the preferred buttons is present either, and the scan in enum order gives Abort.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons Buttons, TMsgDlgBtn Requested) {
    if (Buttons.Contains(Requested)) return Requested;
    for (TMsgDlgBtn Preferred : {mbOK, mbYes, mbRetry})
        if (Buttons.Contains(Preferred)) return Preferred;
    // The scan relies on the enumerators being contiguous from mbYes to mbClose; a button added
    // after mbClose would be missed here and masked off by FromBits.
    for (int B = mbYes; B <= mbClose; ++B)
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(B))) return static_cast<TMsgDlgBtn>(B);
    return mbOK;
}

QString MsgDlgCaption(TMsgDlgType DlgType) {
    switch (DlgType) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return QCoreApplication::applicationName();
}

QString MsgDlgButtonCaption(TMsgDlgBtn Button) {
    switch (Button) {
    case mbYes: return QStringLiteral("Yes");
    case mbNo: return QStringLiteral("No");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Cancel");
    case mbAbort: return QStringLiteral("Abort");
    case mbRetry: return QStringLiteral("Retry");
    case mbIgnore: return QStringLiteral("Ignore");
    case mbAll: return QStringLiteral("All");
    case mbNoToAll: return QStringLiteral("No to All");
    case mbYesToAll: return QStringLiteral("Yes to All");
    case mbHelp: return QStringLiteral("Help");
    case mbClose: return QStringLiteral("Close");
    }
    return QString();
}

// "Text|*.txt;*.csv|All" splits into three parts and gives two entries: "Text" with masks "*.txt"
// and "*.csv", then "All" with "*".
QList<TFileFilterItem> ParseFileDialogFilter(const QString& Filter) {
    QList<TFileFilterItem> Result;
    if (Filter.isEmpty()) return Result;
    const QStringList Parts = Filter.split(u'|');
    for (qsizetype I = 0; I < Parts.size(); I += 2) {
        TFileFilterItem Item;
        Item.Description = Parts[I].trimmed();
        const QString MaskText = I + 1 < Parts.size() ? Parts[I + 1] : QString();
        for (const QString& Mask : MaskText.split(u';', Qt::SkipEmptyParts)) {
            const QString Trimmed = Mask.trimmed();
            if (!Trimmed.isEmpty()) Item.Masks.append(Trimmed);
        }
        if (Item.Masks.isEmpty()) Item.Masks.append(QStringLiteral("*"));
        // Must follow the mask fallback, so that an entry without a description has at least "*"
        // to show.
        if (Item.Description.isEmpty()) Item.Description = Item.Masks.join(u';');
        Result.append(Item);
    }
    return Result;
}

// A null FOut silences the output while the dialogs still return their answers. Flushing each line
// keeps it in order with other writers to the same destination.
void TConsoleDialogService::WriteLine(const QString& Text) {
    if (FOut == nullptr) return;
    const QByteArray Bytes = Text.toUtf8() + '\n';
    std::fwrite(Bytes.constData(), 1, static_cast<size_t>(Bytes.size()), FOut);
    std::fflush(FOut);
}

TModalResult TConsoleDialogService::MessageDlg(const QString& Msg, TMsgDlgType DlgType,
                                               TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton,
                                               const QString& Caption) {
    const QString Title = Caption.isEmpty() ? MsgDlgCaption(DlgType) : Caption;
    // Resolved again because the service can be called directly, as ShowMessage does. A default
    // already in the set comes back unchanged, and an empty set answers OK.
    const TMsgDlgBtn Answer = DefaultButtonOf(Buttons, DefaultButton);
    QString Line = Title.isEmpty() ? Msg : Title + QStringLiteral(": ") + Msg;
    // A plain notice (OK only) needs no answer shown; a question shows the choices and the answer taken.
    if (!Buttons.IsEmpty() && Buttons != TMsgDlgButtons(mbOK)) {
        QStringList Choices;
        for (int B = mbYes; B <= mbClose; ++B)
            if (Buttons.Contains(static_cast<TMsgDlgBtn>(B)))
                Choices.append(MsgDlgButtonCaption(static_cast<TMsgDlgBtn>(B)));
        // For mbYesNo with default mbNo, a confirmation "Delete?" prints "Confirm: Delete?
        // [Yes/No] -> No" and returns mrNo.
        Line +=
            QStringLiteral(" [") + Choices.join(u'/') + QStringLiteral("] -> ") + MsgDlgButtonCaption(Answer);
    }
    WriteLine(Line);
    return ModalResultOfButton(Answer);
}

// Value is not modified, so the caller's proposed text becomes the confirmed answer. For a
// password the value is left out of the line, which keeps it from the output.
bool TConsoleDialogService::InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                                       bool Password) {
    QString Line = Caption.isEmpty() ? Prompt : Caption + QStringLiteral(": ") + Prompt;
    if (!Password) Line += QStringLiteral(" -> ") + Value;
    WriteLine(Line);
    return true;
}

bool TConsoleDialogService::OpenFileDialog(TFileDialogParams& Params) {
    WriteLine((Params.Title.isEmpty() ? QStringLiteral("Open") : Params.Title) +
              QStringLiteral(": no file chosen (no user to ask)"));
    return false;
}

bool TConsoleDialogService::SaveFileDialog(TFileDialogParams& Params) {
    WriteLine((Params.Title.isEmpty() ? QStringLiteral("Save") : Params.Title) +
              QStringLiteral(": no file chosen (no user to ask)"));
    return false;
}

bool TConsoleDialogService::PrintDialog(TPrintDialogParams& Params) {
    WriteLine(QStringLiteral("Print") +
              (Params.PrinterName.isEmpty() ? QString() : QStringLiteral(" on ") + Params.PrinterName) +
              QStringLiteral(" -> OK"));
    return true;
}

namespace {
// Created on the first call, so it is usable even from another file's static initialiser. It
// returns the pointer by reference because SetDialogService replaces what it holds.
std::unique_ptr<TDialogService>& DialogsCurrentService() {
    static std::unique_ptr<TDialogService> Current = std::make_unique<TConsoleDialogService>();
    return Current;
}
} // namespace

TDialogService& DialogService() {
    return *DialogsCurrentService();
}

std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> Service) {
    // Keeps the stored pointer non-null, which DialogService() needs as it dereferences without a
    // check.
    if (!Service) Service = std::make_unique<TConsoleDialogService>();
    // The old service is moved out before the new one goes in; assigning first would destroy it.
    // Ownership passes to the caller, and ignoring the result deletes the old service.
    std::unique_ptr<TDialogService> Previous = std::move(DialogsCurrentService());
    DialogsCurrentService() = std::move(Service);
    return Previous;
}

TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    return MessageDlg(Msg, DlgType, Buttons, HelpCtx, DefaultButtonOf(Buttons, mbOK));
}

TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int /*HelpCtx*/,
                        TMsgDlgBtn DefaultButton) {
    // A box without buttons could never be closed; it gets OK.
    if (Buttons.IsEmpty()) Buttons = mbOK;
    // The default is chosen after an empty set has become OK, so it belongs to the set passed on.
    // The empty caption leaves the title to the service; the console one derives it from DlgType.
    return DialogService().MessageDlg(Msg, DlgType, Buttons, DefaultButtonOf(Buttons, DefaultButton),
                                      QString());
}

void ShowMessage(const QString& Msg) {
    DialogService().MessageDlg(Msg, mtCustom, mbOK, mbOK, QString());
}

QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault) {
    QString Value = ADefault;
    // A cancel returns ADefault itself, whatever the service did to the working copy.
    if (!DialogService().InputQuery(ACaption, APrompt, Value, false)) return ADefault;
    return Value;
}

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value) {
    // The service edits a copy, so the caller's Value changes only on confirmation, even if an
    // implementation writes to its argument and then returns false.
    QString Edited = Value;
    if (!DialogService().InputQuery(ACaption, APrompt, Edited, false)) return false;
    Value = Edited;
    return true;
}

} // namespace vekora
