// The password and name-conflict windows, answered by a timer that works them as a user would.

#include "core/platform/vekQtDialogs.h"
#include "core/platform/vekReportPrompts.h"
#include "core/report/vekReport.h"
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

using namespace vekora;

// Runs Action on the first window of type T that is shown, once the modal loop is running. The caller
// keeps the returned timer until the window closed.
template <class T> static std::unique_ptr<QTimer> vekPromptsAnswer(std::function<void(T*)> Action) {
    auto Timer = std::make_unique<QTimer>();
    // The timer polls every 10 ms because the prompt blocks its caller: ticks are delivered by the
    // event loop that the modal window runs.
    Timer->setInterval(10);
    QTimer* Raw = Timer.get();
    QObject::connect(Raw, &QTimer::timeout, [Raw, Action] {
        // Top-level widgets include hidden ones, so a form that exists but is not shown yet is
        // passed over until a later tick.
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* Form = dynamic_cast<T*>(W); Form != nullptr && Form->isVisible()) {
                // Stopped before Action runs, so that no later tick can answer a second window of
                // the same type.
                Raw->stop();
                Action(Form);
                return;
            }
    });
    Timer->start();
    return Timer;
}

TEST(VekReportPrompts, PasswordWindowGivesTheTypedTextOnOkOnly) {
    {
        // This form is inspected without being shown, and the block destroys it before the timer
        // starts looking for one.
        TvekPasswordForm Form;
        EXPECT_EQ(Form.windowTitle(), "Password");
        EXPECT_EQ(Form.PasswordL->text(), "Enter the password:");
        EXPECT_EQ(Form.PasswordE->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Form.OkB->text(), "OK");
        EXPECT_EQ(Form.CancelB->text(), "Cancel");
    }
    // Armed before the prompt is called, since that call does not return until the window is
    // answered.
    auto Answer = vekPromptsAnswer<TvekPasswordForm>([](TvekPasswordForm* F) {
        F->PasswordE->setText("s3cret");
        F->OkB->click();
    });
    QString Typed = "unchanged";
    EXPECT_TRUE(vekQtPasswordPrompt(Typed));
    EXPECT_EQ(Typed, "s3cret");

    Answer = vekPromptsAnswer<TvekPasswordForm>([](TvekPasswordForm* F) {
        F->PasswordE->setText("other");
        F->CancelB->click();
    });
    // Reset because the accepted prompt left "s3cret" here; Cancel must leave the caller's text
    // alone even though "other" was typed.
    Typed = "unchanged";
    EXPECT_FALSE(vekQtPasswordPrompt(Typed));
    EXPECT_EQ(Typed, "unchanged");
}

TEST(VekReportPrompts, InheritWindowTellsDeleteFromRename) {
    {
        TvekInheritErrorForm Form;
        EXPECT_EQ(Form.windowTitle(), "Inherit error");
        EXPECT_EQ(Form.DeleteRB->text(), "Delete duplicates");
        EXPECT_TRUE(Form.RenameRB->isChecked());
        EXPECT_EQ(Form.size(), QSize(256, 152));
    }
    struct Case {
        bool ChooseDelete;
        bool Ok;
    };
    for (const Case& C : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        auto Answer = vekPromptsAnswer<TvekInheritErrorForm>([C](TvekInheritErrorForm* F) {
            (C.ChooseDelete ? F->DeleteRB : F->RenameRB)->setChecked(true);
            (C.Ok ? F->OkB : F->CancelB)->click();
        });
        // Starts as the opposite of the choice, so OK has to write the result: for {true, true} it
        // goes in false and must come out true.
        bool Delete = !C.ChooseDelete;
        EXPECT_EQ(vekQtInheritErrorPrompt(Delete), C.Ok);
        // After Cancel just the return value is checked, not what Delete holds.
        if (C.Ok) {
            EXPECT_EQ(Delete, C.ChooseDelete);
        }
    }
}

TEST(VekReportPrompts, WindowsOnlyWhenTheProgramShowsThem) {
    EXPECT_FALSE(vekQtPromptsWanted());
    // The answer turns true once a Qt dialog service is installed in place of the current one.
    TDialogServiceOverride Qt(std::make_unique<TQtDialogService>());
    EXPECT_TRUE(vekQtPromptsWanted());
}
