#pragma once
// Base of the library's dialog windows: shown modally (a nested event loop per window), closed by
// setting a modal result (once CloseQuery allows it), never asked to close again once it closed with one.

#include "rtl/Dialogs.h"
#include <QtWidgets/QDialog>
#include <functional>
#include <memory>

namespace vekora {

class TMemIniFile;

// The library's settings file: "VekoraFMX.config" in the user's home folder unless a program names
// another one (an empty name puts the home file back).
QString vekDefaultIniFileName();
QString vekIniFileName();
void vekSetIniFileName(const QString& FileName);
// The settings file FileName (the library's when empty) read into memory; the caller writes it back
// with UpdateFile. Raises EIniFileException when the file exists but cannot be read.
std::unique_ptr<TMemIniFile> vekOpenIniFile(const QString& FileName = QString());

// Moves Window so that it stands in the middle of the primary screen's free area (nothing without a
// screen).
void vekCenterOnScreen(QWidget* Window);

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
    // A result other than mrNone closes a modally shown form unless CloseQuery refuses; a refusal puts
    // the result back to mrNone.
    void SetModalResult(TModalResult Value);

    // With StorePosition on, the window takes its last position from the settings file when it is
    // shown and writes it back when it hides (section "Form." + its class name).
    bool StorePosition() const { return FStorePosition; }
    void SetStorePosition(bool Value) { FStorePosition = Value; }
    // The settings file of this window; empty means the library's.
    const QString& IniFile() const { return FIniFile; }
    void SetIniFile(const QString& Value) { FIniFile = Value; }
    // Write and read the window position now; both raise when the settings file cannot be read or
    // written. A position that lies on no screen any more is moved onto the primary screen.
    void SavePosition();
    void RestorePosition();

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
    void setVisible(bool Visible) override;

private:
    void KeepOnScreen();
    bool FSession = false;
    bool FFormClosed = false;
    // A close is being asked and carried out: a result set meanwhile only changes the result.
    bool FClosing = false;
    TModalResult FModalResult = mrNone;
    bool FStorePosition = false;
    QString FIniFile;
};

} // namespace vekora
