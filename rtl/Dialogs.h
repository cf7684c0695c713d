#pragma once
// The message and dialog service: message boxes, input boxes, file and print dialogs.
//
// Every question the library asks a user goes through one TDialogService. The one installed at start
// answers on the console (a command-line run never blocks: messages go to standard output, questions
// take their default answer, nothing is read from standard input). Programs with a display install the
// Qt implementation; tests install their own.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdio>
#include <memory>

namespace vekora {

// Dialog kinds, in the platform's order.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Dialog buttons; as a set, button b is the bit 1 << b (Yes 1, No 2, OK 4, Cancel 8, ...).
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(TMsgDlgBtn Button) : FBits(1u << Button) {}
    // A set from its bits; bits beyond the known buttons are dropped.
    static constexpr TMsgDlgButtons FromBits(unsigned Bits) {
        TMsgDlgButtons Result;
        Result.FBits = Bits & ((1u << (mbClose + 1)) - 1);
        return Result;
    }
    constexpr unsigned Bits() const { return FBits; }
    constexpr bool Contains(TMsgDlgBtn Button) const { return (FBits & (1u << Button)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr TMsgDlgButtons operator|(TMsgDlgButtons Other) const { return FromBits(FBits | Other.FBits); }
    constexpr TMsgDlgButtons& operator|=(TMsgDlgButtons Other) {
        FBits |= Other.FBits;
        return *this;
    }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;

private:
    unsigned FBits = 0;
};

constexpr TMsgDlgButtons operator|(TMsgDlgBtn A, TMsgDlgBtn B) {
    return TMsgDlgButtons(A) | TMsgDlgButtons(B);
}

inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbYesAllNoAllCancel = mbYes | mbYesToAll | mbNo | mbNoToAll | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;
inline constexpr TMsgDlgButtons mbAbortIgnore = mbAbort | mbIgnore;

// The result of a modal dialog: the button that closed it.
using TModalResult = int;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrTryAgain = 10;
inline constexpr TModalResult mrContinue = 11;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

// The modal result a button gives.
TModalResult ModalResultOfButton(TMsgDlgBtn Button);
// The button that answers when the user just confirms: the requested one when it is in the set, else
// OK, Yes, Retry, then the first button of the set; OK for an empty set.
TMsgDlgBtn DefaultButtonOf(TMsgDlgButtons Buttons, TMsgDlgBtn Requested);
// The caption the system gives a dialog kind ("Warning", "Error", "Information", "Confirm"); the
// application's name for mtCustom.
QString MsgDlgCaption(TMsgDlgType DlgType);
// The button's label ("Yes", "No", "OK", "Cancel", ...).
QString MsgDlgButtonCaption(TMsgDlgBtn Button);

// One entry of a file dialog filter written as "Text files (*.txt)|*.txt|All files|*".
struct TFileFilterItem {
    QString Description;
    QStringList Masks; // "*.txt", "*.*"; split at ";"
};
// Parses a filter. Pairs missing their mask part get "*"; an empty filter gives an empty list.
QList<TFileFilterItem> ParseFileDialogFilter(const QString& Filter);

// What a file dialog is asked, and what it answers.
struct TFileDialogParams {
    QString Title;
    QString Filter;
    int FilterIndex = 1; // 1-based, as the classic dialogs count
    QString InitialDir;
    QString FileName;   // proposed name in, chosen name out
    QString DefaultExt; // appended (with ".") to a chosen name without extension
    bool MultiSelect = false;
    bool OverwritePrompt = false; // save dialogs: ask before replacing a file
    bool FileMustExist = false;   // open dialogs
    QStringList Files;            // out: every chosen file (one unless MultiSelect)
};

enum TPrintRange { prAllPages, prSelection, prPageNums };

// What a print dialog is asked, and what it answers.
struct TPrintDialogParams {
    QString PrinterName;
    int Copies = 1;
    bool Collate = false;
    TPrintRange PrintRange = prAllPages;
    QString PageNumbers; // "1,3,5-12" when PrintRange is prPageNums
    int MinPage = 1;
    int MaxPage = 1;
    bool PrintToFile = false;
    // The page on view (1-based), offered as "Current page"; 0 offers none. Choosing it answers
    // prPageNums with that page's number.
    int CurrentPage = 0;
    bool Reverse = false; // last page first
};

class TDialogService {
public:
    virtual ~TDialogService() = default;

    // A message box; returns the modal result of the button that closed it.
    virtual TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                    TMsgDlgBtn DefaultButton, const QString& Caption) = 0;
    // Asks for one line of text. True when confirmed (Value then holds the text); false leaves Value.
    virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value, bool Password) = 0;
    // True when the user chose files (Params.FileName and Params.Files are then set).
    virtual bool OpenFileDialog(TFileDialogParams& Params) = 0;
    virtual bool SaveFileDialog(TFileDialogParams& Params) = 0;
    // True when the user asked to print (Params then holds the choices).
    virtual bool PrintDialog(TPrintDialogParams& Params) = 0;
};

// Answers on the console: messages and questions are written to Out (standard output by default),
// each question takes its default answer, file dialogs are cancelled (there is nobody to pick a
// file) and a print dialog confirms its settings unchanged.
class TConsoleDialogService : public TDialogService {
public:
    explicit TConsoleDialogService(std::FILE* Out = stdout) : FOut(Out) {}

    TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                            TMsgDlgBtn DefaultButton, const QString& Caption) override;
    bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value, bool Password) override;
    bool OpenFileDialog(TFileDialogParams& Params) override;
    bool SaveFileDialog(TFileDialogParams& Params) override;
    bool PrintDialog(TPrintDialogParams& Params) override;

private:
    void WriteLine(const QString& Text);
    std::FILE* FOut;
};

// The current service (the console one until another is installed). Main thread only.
TDialogService& DialogService();
// Installs Service (null restores the console one) and returns the one it replaces.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> Service);

// Installs a service for the lifetime of this object and then puts the previous one back.
class TDialogServiceOverride {
public:
    explicit TDialogServiceOverride(std::unique_ptr<TDialogService> Service)
        : FPrevious(SetDialogService(std::move(Service))) {}
    ~TDialogServiceOverride() { SetDialogService(std::move(FPrevious)); }
    TDialogServiceOverride(const TDialogServiceOverride&) = delete;
    TDialogServiceOverride& operator=(const TDialogServiceOverride&) = delete;

private:
    std::unique_ptr<TDialogService> FPrevious;
};

// The routines callers use; all of them go through DialogService().
TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);
TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                        TMsgDlgBtn DefaultButton);
void ShowMessage(const QString& Msg);
// The text entered, or ADefault when cancelled.
QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault);
bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value);

} // namespace vekora
