#pragma once
// Base of the library's dialog windows: shown modally (a nested event loop per window), closed by
// setting a modal result, never asked to close again once it closed with one.

#include "rtl/Dialogs.h"
#include <QtWidgets/QDialog>
#include <functional>

class TvekForm : public QDialog {
    Q_OBJECT
public:
    explicit TvekForm(QWidget* Parent = nullptr, Qt::WindowFlags Flags = Qt::WindowFlags());
    ~TvekForm() override;

    // Opens the session, shows the form modally and returns the modal result that closed it (mrCancel
    // when the window was closed without one).
    virtual TModalResult ShowModal();
    // Lets pending events run once while a session is open, so that a window that just closed finishes
    // closing before the caller goes on. Nothing once the session has ended.
    void PeekLastModalResult();
    void BeginSesssion();
    void EndSession();
    bool SessionOpen() const { return FSession; }
    bool FormClosed() const { return FFormClosed; }

    TModalResult ModalResult() const { return FModalResult; }
    // A result other than mrNone closes a modally shown form.
    void SetModalResult(TModalResult Value);

    // True at once after the form closed with a modal result; otherwise OnCloseQuery decides (true when
    // there is none).
    virtual bool CloseQuery();
    std::function<void(TvekForm* Sender, bool& CanClose)> OnCloseQuery;
    std::function<void(TvekForm* Sender)> OnClose;

protected:
    // The close handling: OnClose, then, with a modal result set, the form counts as closed and the
    // session ends; one round of pending events follows.
    virtual void DoClose();
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    bool FSession = false;
    bool FFormClosed = false;
    TModalResult FModalResult = mrNone;
};
