// Dialogs from scripts: MessageDlg maps the script's kinds and buttons to the dialog service's, input
// boxes return the service's answers, and Execute reaches the file and print dialogs.

#include "rtl/Dialogs.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_idialogsrtti.h"
#include <QtCore/QProcess>
#include <gtest/gtest.h>

using namespace vekora;

namespace dialogsrtti_test {

// Answers every question with what the test set, and records what it was asked.
class DialogsScriptedService : public TDialogService {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn,
                            const QString&) override {
        Asked << Msg;
        LastType = DlgType;
        LastButtons = Buttons;
        return Answer;
    }
    bool InputQuery(const QString&, const QString&, QString& Value, bool) override {
        // On refusal Value is not written, so the script's variable keeps its old text only if the
        // binding leaves it alone as well.
        if (!Confirm) return false;
        Value = Typed;
        return true;
    }
    bool OpenFileDialog(TFileDialogParams& Params) override {
        // The name is built from InitialDir, so the "/tmp/chosen.txt" expected later also proves
        // that the script's InitialDir reached Params.
        Params.FileName = Params.InitialDir + QStringLiteral("/chosen.txt");
        return Confirm;
    }
    // Params is left untouched and the answer is a refusal, so a script's FileName has to survive
    // a cancelled save.
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams& Params) override {
        // The pages must be recorded before they are overwritten with "2-4" below, or AskedPages
        // would hold this service's own answer instead of the script's request.
        AskedPages = Params.PageNumbers;
        Params.Copies = 3;
        Params.PrintRange = prPageNums;
        Params.PageNumbers = QStringLiteral("2-4");
        Params.PrinterName = QStringLiteral("Office");
        return Confirm;
    }

    QStringList Asked;
    TMsgDlgType LastType = mtCustom;
    TMsgDlgButtons LastButtons;
    TModalResult Answer = mrNone;
    bool Confirm = true;
    QString Typed;
    QString AskedPages;
};

// Keeps the script alive after RunDialogsScript returns, so that a test can read its global
// variables. Error stays empty when the source compiled.
struct DialogsRun {
    TtlScript S;
    QString Error;
};

// Vars is pasted behind "var " and Body between "begin" and "end.", so both must bring their own
// semicolons. The bindings are added before Compile, which has to resolve the dialog names. An
// exception raised by the running script is not caught here and goes on to the caller.
void RunDialogsScript(DialogsRun& R, const QString& Vars, const QString& Body) {
    R.S.AddRTTI();
    R.S.Add(QString(), new TtlClassesFunctions(&R.S));
    R.S.Add(QString(), new TtlDialogsFunctions(&R.S));
    R.S.SetSyntaxType(QStringLiteral("PascalScript"));
    R.S.SetLines({QStringLiteral("var ") + Vars, QStringLiteral("begin"), Body, QStringLiteral("end.")});
    // A compile error is stored as "position: message" and the script is not run. Callers check
    // Error before any variable, so a broken script fails with its position rather than with odd
    // values.
    if (!R.S.Compile()) {
        R.Error = R.S.ErrorPos() + QStringLiteral(": ") + R.S.ErrorMsg();
        return;
    }
    R.S.Execute();
}

} // namespace dialogsrtti_test

using namespace dialogsrtti_test;

TEST(DialogsRTTI, MessageDlgMapsKindsAndButtonsAndReturnsTheAnswer) {
    struct Case {
        const char* Call;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
    };
    // mbNone adds nothing to the set: [mbNone, mbCancel] must arrive as mbCancel alone.
    const Case Cases[] = {
        {"MessageDlg('q', mtConfirmation, [mbYes, mbNo], 0)", mtConfirmation, mbYes | mbNo},
        {"MessageDlg('q', mtWarning, [mbOk], 0)", mtWarning, TMsgDlgButtons(mbOK)},
        {"MessageDlg('q', mtError, [mbAbort, mbRetry, mbIgnore], 0)", mtError, mbAbortRetryIgnore},
        {"MessageDlg('q', mtInformation, [mbNone, mbCancel], 0)", mtInformation, TMsgDlgButtons(mbCancel)},
        // No button at all: the service still gets OK, so the box can be closed.
        {"MessageDlg('q', mtCustom, [mbNone], 0)", mtCustom, TMsgDlgButtons(mbOK)}};
    for (const Case& C : Cases) {
        auto* Service = new DialogsScriptedService;
        Service->Answer = mrYes;
        // The override takes ownership of the service. The raw pointer stays usable for the checks
        // below only while Installed is in scope.
        TDialogServiceOverride Installed{std::unique_ptr<TDialogService>(Service)};
        DialogsRun R;
        RunDialogsScript(R, "r: Integer;", QStringLiteral("r := ") + QLatin1String(C.Call) + ";");
        ASSERT_EQ(R.Error.toStdString(), "") << C.Call;
        // Answer was set to mrYes, which differs from the service's default of mrNone, so the
        // match shows that this service's answer came back.
        EXPECT_EQ(R.S.GetVariables("r").ToInt64(), mrYes) << C.Call;
        EXPECT_EQ(Service->LastType, C.Type) << C.Call;
        EXPECT_EQ(Service->LastButtons.Bits(), C.Buttons.Bits()) << C.Call;
    }
}

TEST(DialogsRTTI, MessageDlgRejectsValuesOutsideItsTypes) {
    TDialogServiceOverride Installed{std::make_unique<DialogsScriptedService>()};
    // The first call has a kind outside the enumeration, the second a button set passed as a plain
    // number. Both have to compile: a compile error would only fill R.Error, nothing would be
    // thrown and the expectation would fail.
    for (const char* Call : {"MessageDlg('q', 9, [mbOk], 0)", "MessageDlg('q', mtError, 4096, 0)"}) {
        DialogsRun R;
        EXPECT_THROW(RunDialogsScript(R, "r: Integer;", QStringLiteral("r := ") + QLatin1String(Call) + ";"),
                     EConvertError)
            << Call;
    }
}

// Confirmed input writes the typed text back; cancelled input leaves Value and gives InputBox's default.
TEST(DialogsRTTI, InputBoxAndInputQueryAnswers) {
    for (bool Confirm : {true, false}) {
        auto* Service = new DialogsScriptedService;
        Service->Confirm = Confirm;
        Service->Typed = QStringLiteral("typed");
        TDialogServiceOverride Installed{std::unique_ptr<TDialogService>(Service)};
        DialogsRun R;
        // v starts as 'old' and InputBox gets 'dflt', so a kept value, a default and the typed
        // text can all be told apart.
        RunDialogsScript(R, "v, b: String; ok: Boolean;",
                         "v := 'old'; ok := InputQuery('c', 'p', v); b := InputBox('c', 'p', 'dflt');");
        ASSERT_EQ(R.Error.toStdString(), "");
        EXPECT_EQ(R.S.GetVariables("ok").ToBool(), Confirm);
        EXPECT_EQ(R.S.GetVariables("v").ToString(), Confirm ? "typed" : "old");
        EXPECT_EQ(R.S.GetVariables("b").ToString(), Confirm ? "typed" : "dflt");
    }
}

TEST(DialogsRTTI, ExecuteOnFileAndPrintDialogs) {
    auto* Service = new DialogsScriptedService;
    TDialogServiceOverride Installed{std::unique_ptr<TDialogService>(Service)};
    DialogsRun R;
    // The script writes properties, calls Execute and reads them back, so each value makes the
    // round trip through the service's parameter record. f collects both file names,
    // "/tmp/chosen.txt" from the open dialog and "keep" from the refused save, joined by '|'. The
    // dialogs are created with a nil owner, so the script frees them itself.
    RunDialogsScript(
        R,
        "o: TOpenDialog; p: TPrinterSetupDialog; s: TSaveDialog; f, pg: String; c, rg: Integer; a, b: "
        "Boolean;",
        "o := TOpenDialog.Create(nil); o.InitialDir := '/tmp'; a := o.Execute; f := o.FileName;"
        "p := TPrinterSetupDialog.Create(nil); p.PageNumbers := '1'; p.Execute; c := p.Copies;"
        "pg := p.PrinterName + ':' + p.PageNumbers; if p.PrintRange = prPageNums then rg := 1 else rg := 0;"
        "s := TSaveDialog.Create(nil); s.FileName := 'keep'; b := s.Execute; f := f + '|' + s.FileName;"
        "o.Free; p.Free; s.Free;");
    ASSERT_EQ(R.Error.toStdString(), "");
    EXPECT_TRUE(R.S.GetVariables("a").ToBool());
    EXPECT_FALSE(R.S.GetVariables("b").ToBool());
    EXPECT_EQ(R.S.GetVariables("f").ToString(), "/tmp/chosen.txt|keep");
    EXPECT_EQ(R.S.GetVariables("c").ToInt64(), 3);
    // The range, pages and printer go to the service and come back from it.
    EXPECT_EQ(Service->AskedPages, "1");
    EXPECT_EQ(R.S.GetVariables("pg").ToString(), "Office:2-4");
    EXPECT_EQ(R.S.GetVariables("rg").ToInt64(), 1);
}

// The console service answers a command-line run at once with the default button.
TEST(DialogsRTTI, CommandLineRunDoesNotBlock) {
    QProcess P;
    P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"),
            {QStringLiteral("script"), QStringLiteral(VEKORA_TEST_DATA "/script/bindings/dialogs.pas"),
             QStringLiteral("--eval"), QStringLiteral("r"), QStringLiteral("--eval"), QStringLiteral("v")});
    // Closing the channel gives the child end of input, so a read from standard input cannot wait
    // for this test.
    P.closeWriteChannel();
    // The limit of 60000 ms turns a blocked child into a failure instead of a hanging test run,
    // and the assertion stops before the exit code of an unfinished process is read.
    ASSERT_TRUE(P.waitForFinished(60000));
    EXPECT_EQ(P.exitCode(), 0) << P.readAllStandardError().toStdString();
    // Only the end of the output is compared, so the script may print other text before the two
    // evaluated values.
    EXPECT_TRUE(P.readAllStandardOutput().endsWith("6\nkept\n"));
}
