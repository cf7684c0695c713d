/*
 * Checks message boxes, input prompts, button sets and file filters without a screen or a user.
 * Calls such as MessageDlg and InputBox go to the service installed at that moment: a console
 * service that answers by itself and writes a transcript, or a scripted one that returns preset
 * results and logs its arguments. The console test drives its service directly and compares the
 * text read back from a temporary file. The routing test installs the scripted service for one
 * block and then expects the console again, since the installed service is shared state that
 * outlasts the call.
 */
#include "rtl/Dialogs.h"
#include <cstdio>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// Everything the console service wrote to a temporary file.
QString DialogsTestRead(std::FILE* File) {
    // The stream was last written to, and C allows reading after writing only once the stream has
    // been flushed or repositioned. The rewind then makes the read start at the first byte.
    std::fflush(File);
    std::rewind(File);
    QByteArray Bytes;
    char Buffer[256];
    size_t N = 0;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, File)) > 0) Bytes.append(Buffer, qsizetype(N));
    // Decoding waits until all bytes are together, as a multi-byte character may straddle two
    // 256-byte reads.
    return QString::fromUtf8(Bytes);
}

// A scripted user: answers with fixed results and records what it was asked.
class TScriptedDialogs : public TDialogService {
public:
    TModalResult Answer = mrNo;
    bool Confirm = false;
    QStringList Calls;

    TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                            TMsgDlgBtn DefaultButton, const QString&) override {
        // Logs text, type, button bits and default button as numbers. The chained arg calls search
        // the text already filled in, so a test message must not contain a place marker such as
        // %1.
        Calls.append(QStringLiteral("msg %1 %2 %3 %4")
                         .arg(Msg)
                         .arg(int(DlgType))
                         .arg(Buttons.Bits())
                         .arg(int(DefaultButton)));
        return Answer;
    }
    bool InputQuery(const QString& Caption, const QString&, QString& Value, bool) override {
        Calls.append(QStringLiteral("input %1 %2").arg(Caption, Value));
        // The value is overwritten even when the answer is a cancel, so the tests can tell whether
        // the calling routine throws the edit away.
        Value = QStringLiteral("typed");
        return Confirm;
    }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
};
} // namespace

TEST(Dialogs, ButtonSetsUseThePlatformBits) {
    // Each button's bit is 1 shifted left by its enum value: mbCancel is 3 and gives 8. Sets add
    // up, so Yes, No and Cancel make 1 + 2 + 8 = 11.
    EXPECT_EQ(TMsgDlgButtons(mbYes).Bits(), 1u);
    EXPECT_EQ(TMsgDlgButtons(mbNo).Bits(), 2u);
    EXPECT_EQ(TMsgDlgButtons(mbOK).Bits(), 4u);
    EXPECT_EQ(TMsgDlgButtons(mbCancel).Bits(), 8u);
    EXPECT_EQ(TMsgDlgButtons(mbHelp).Bits(), 1024u);
    EXPECT_EQ(mbYesNoCancel.Bits(), 11u);
    // Bits beyond the twelve buttons are dropped, which leaves 2^12 - 1 = 4095.
    EXPECT_EQ(TMsgDlgButtons::FromBits(0xFFFFFFFF).Bits(), 4095u);
    EXPECT_TRUE(mbOKCancel.Contains(mbCancel));
    EXPECT_FALSE(mbOKCancel.Contains(mbYes));

    const std::pair<TMsgDlgBtn, TModalResult> Results[] = {
        {mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},         {mbCancel, mrCancel},
        {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbAll, mrAll},
        {mbNoToAll, 13},    {mbYesToAll, 14},   {mbHelp, mrHelp},     {mbClose, mrClose},
    };
    for (const auto& [Button, Result] : Results) EXPECT_EQ(ModalResultOfButton(Button), Result) << Button;
    EXPECT_EQ(mrAll, 12);
}

TEST(Dialogs, DefaultButtonChoice) {
    struct Case {
        TMsgDlgButtons Buttons;
        TMsgDlgBtn Requested;
        TMsgDlgBtn Expected;
    };
    // A requested button counts only if the set holds it. Otherwise a fallback is chosen by
    // preference: OK missing from Abort/Retry/Ignore gives Retry, and Abort only once Retry is
    // gone too. An empty set gives OK even though Yes was asked for.
    const Case Cases[] = {
        {mbYesNoCancel, mbNo, mbNo},
        {mbYesNoCancel, mbOK, mbYes},
        {mbOKCancel, mbHelp, mbOK},
        {mbAbortRetryIgnore, mbOK, mbRetry},
        {mbAbortIgnore, mbOK, mbAbort},
        {TMsgDlgButtons(), mbYes, mbOK},
        {TMsgDlgButtons(mbClose), mbOK, mbClose},
    };
    for (const Case& C : Cases) EXPECT_EQ(DefaultButtonOf(C.Buttons, C.Requested), C.Expected);
}

TEST(Dialogs, ConsoleAnswersWithDefaultsAndNeverBlocks) {
    std::FILE* Out = std::tmpfile();
    ASSERT_NE(Out, nullptr);
    TConsoleDialogService Console(Out);
    EXPECT_EQ(Console.MessageDlg(QStringLiteral("Disk full"), mtError, mbOK, mbOK, QString()), mrOk);
    EXPECT_EQ(
        Console.MessageDlg(QStringLiteral("Save changes?"), mtConfirmation, mbYesNoCancel, mbNo, QString()),
        mrNo);
    // A caption that is not empty replaces the word for the message type, so this warning is
    // printed as "Report:".
    EXPECT_EQ(
        Console.MessageDlg(QStringLiteral("Go on?"), mtWarning, mbYesNo, mbYes, QStringLiteral("Report")),
        mrYes);
    QString Value = QStringLiteral("42");
    EXPECT_TRUE(Console.InputQuery(QStringLiteral("Value"), QStringLiteral("Enter a number"), Value, false));
    EXPECT_EQ(Value, QStringLiteral("42"));
    QString Secret = QStringLiteral("hidden");
    // The last argument marks the input as hidden: the transcript shows the prompt but must not
    // show the value.
    EXPECT_TRUE(Console.InputQuery(QStringLiteral("Password"), QStringLiteral("Enter it"), Secret, true));
    TFileDialogParams File;
    File.FileName = QStringLiteral("report.vk3");
    EXPECT_FALSE(Console.OpenFileDialog(File));
    EXPECT_FALSE(Console.SaveFileDialog(File));
    TPrintDialogParams Print;
    Print.Copies = 2;
    EXPECT_TRUE(Console.PrintDialog(Print));
    EXPECT_EQ(Print.Copies, 2);
    // One comparison covers the text and order of all the calls above, so a call added there needs
    // its line here. A message with a single button prints no choices and no answer.
    EXPECT_EQ(DialogsTestRead(Out), QStringLiteral("Error: Disk full\n"
                                                   "Confirm: Save changes? [Yes/No/Cancel] -> No\n"
                                                   "Report: Go on? [Yes/No] -> Yes\n"
                                                   "Value: Enter a number -> 42\n"
                                                   "Password: Enter it\n"
                                                   "Open: no file chosen (no user to ask)\n"
                                                   "Save: no file chosen (no user to ask)\n"
                                                   "Print -> OK\n"));
    std::fclose(Out);
}

TEST(Dialogs, RoutinesGoThroughTheInstalledService) {
    // The override takes ownership; this plain pointer only serves to set answers and read the
    // log, and is used only inside the block.
    auto* Scripted = new TScriptedDialogs;
    {
        TDialogServiceOverride Override{std::unique_ptr<TDialogService>(Scripted)};
        EXPECT_EQ(&DialogService(), Scripted);

        Scripted->Answer = mrNo;
        EXPECT_EQ(MessageDlg(QStringLiteral("Q"), mtConfirmation, mbYesNo, 0), mrNo);
        EXPECT_EQ(MessageDlg(QStringLiteral("E"), mtError, TMsgDlgButtons(), 0), mrNo); // no buttons: OK
        MessageDlg(QStringLiteral("D"), mtWarning, mbYesNoCancel, 0, mbCancel);
        ShowMessage(QStringLiteral("Hi"));
        // "msg D 0 11 3" reads as type 0 (warning), bits 11 (Yes, No, Cancel) and default 3
        // (Cancel). The input calls further down add to the same log, so this check has to precede
        // them.
        EXPECT_EQ(Scripted->Calls,
                  (QStringList{QStringLiteral("msg Q 3 3 0"), QStringLiteral("msg E 1 4 2"),
                               QStringLiteral("msg D 0 11 3"), QStringLiteral("msg Hi 4 4 2")}));

        // Cancelled: the default comes back and the variable keeps its text.
        Scripted->Confirm = false;
        EXPECT_EQ(InputBox(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("dflt")),
                  QStringLiteral("dflt"));
        QString Value = QStringLiteral("kept");
        EXPECT_FALSE(InputQuery(QStringLiteral("C"), QStringLiteral("P"), Value));
        EXPECT_EQ(Value, QStringLiteral("kept"));
        Scripted->Confirm = true;
        EXPECT_TRUE(InputQuery(QStringLiteral("C"), QStringLiteral("P"), Value));
        EXPECT_EQ(Value, QStringLiteral("typed"));
        EXPECT_EQ(InputBox(QStringLiteral("C"), QStringLiteral("P"), QStringLiteral("dflt")),
                  QStringLiteral("typed"));
    }
    EXPECT_NE(dynamic_cast<TConsoleDialogService*>(&DialogService()), nullptr);
    // Installing nothing puts the console back.
    auto Previous = SetDialogService(nullptr);
    // Installing a service hands back the one it replaces, here the console that returned when the
    // override ended.
    EXPECT_NE(dynamic_cast<TConsoleDialogService*>(Previous.get()), nullptr);
    EXPECT_NE(dynamic_cast<TConsoleDialogService*>(&DialogService()), nullptr);
}

TEST(Dialogs, FileFilters) {
    // Descriptions and masks alternate between the bars, and semicolons split masks, with blanks
    // around them trimmed. "All" comes last without a mask and gets "*".
    const QList<TFileFilterItem> Items =
        ParseFileDialogFilter(QStringLiteral("Reports (*.vk3)|*.vk3|Pictures|*.png; *.jpg|All"));
    ASSERT_EQ(Items.size(), 3);
    EXPECT_EQ(Items[0].Description, QStringLiteral("Reports (*.vk3)"));
    EXPECT_EQ(Items[0].Masks, QStringList{QStringLiteral("*.vk3")});
    EXPECT_EQ(Items[1].Masks, (QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")}));
    EXPECT_EQ(Items[2].Masks, QStringList{QStringLiteral("*")});
    EXPECT_TRUE(ParseFileDialogFilter(QString()).isEmpty());
}
