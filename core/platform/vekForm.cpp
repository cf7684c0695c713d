#include "core/platform/vekForm.h"

#include "core/platform/vekUtils.h"
#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>

TvekForm::TvekForm(QWidget* Parent, Qt::WindowFlags Flags) : QDialog(Parent, Flags) {}

TvekForm::~TvekForm() {
    EndSession();
}

void TvekForm::BeginSesssion() {
    FSession = true;
}

void TvekForm::EndSession() {
    FSession = false;
}

void TvekForm::PeekLastModalResult() {
    if (FSession) QCoreApplication::processEvents();
}

TModalResult TvekForm::ShowModal() {
    BeginSesssion();
    FFormClosed = false;
    FModalResult = mrNone;
    exec();
    EndSession();
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return FModalResult;
}

void TvekForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    if (Value == mrNone || !isVisible()) return;
    DoClose();
    if (FFormClosed) done(Value);
}

bool TvekForm::CloseQuery() {
    if (FFormClosed) return true;
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TvekForm::DoClose() {
    if (FFormClosed) return;
    if (OnClose) OnClose(this);
    if (FModalResult != mrNone) FFormClosed = true;
    EndSession();
    QCoreApplication::processEvents();
}

void TvekForm::closeEvent(QCloseEvent* Event) {
    // An exception never leaves an event handler: it is reported and the window stays open.
    try {
        if (!CloseQuery()) {
            Event->ignore();
            return;
        }
        if (FModalResult == mrNone) FModalResult = mrCancel;
        DoClose();
        Event->accept();
        QDialog::closeEvent(Event);
    } catch (const std::exception& E) {
        Event->ignore();
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
}

void TvekForm::reject() {
    // Escape and the window's close button come here: they ask CloseQuery like any other close.
    try {
        if (!CloseQuery()) return;
        if (FModalResult == mrNone) FModalResult = mrCancel;
        DoClose();
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
        return;
    }
    QDialog::reject();
}
