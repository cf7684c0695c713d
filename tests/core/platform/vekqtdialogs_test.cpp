// The Qt message and dialog service, answered by a timer as a user would.

#include "core/platform/vekQtDialogs.h"
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// Runs Action on the modal dialog once it is shown.
void WhenModal(std::function<void(QWidget*)> Action) {
    // The dialog calls block in a modal loop of their own, so the answer has to be queued before
    // the dialog opens. That loop runs the timer, which looks every 10 ms until a modal widget
    // exists.
    auto* Timer = new QTimer;
    Timer->setInterval(10);
    // Timer and Action are captured by value because this function returns before the first tick.
    QObject::connect(Timer, &QTimer::timeout, [Timer, Action] {
        if (QWidget* Modal = QApplication::activeModalWidget()) {
            // Stopped before Action runs, so that a tick arriving while Action works cannot answer
            // twice. The timer is inside its own signal here, hence deleteLater instead of delete.
            Timer->stop();
            Timer->deleteLater();
            Action(Modal);
        }
    });
    Timer->start();
}
} // namespace

TEST(TQtDialogService, MessageBoxAnswersWithTheClickedButton) {
    TDialogServiceOverride Installed(std::make_unique<TQtDialogService>());
    struct Case {
        TMsgDlgButtons Buttons;
        const char* Click;
        TModalResult Result;
    };
    // The same button set is answered with both No and Yes, which shows that the result follows
    // the click and not a default.
    for (const Case& C : {Case{mbYesNoCancel, "No", mrNo}, Case{mbYesNoCancel, "Yes", mrYes},
                          Case{mbOKCancel, "Cancel", mrCancel}, Case{TMsgDlgButtons(mbOK), "OK", mrOk}}) {
        QString Shown;
        WhenModal([&](QWidget* Modal) {
            auto* Box = qobject_cast<QMessageBox*>(Modal);
            ASSERT_NE(Box, nullptr);
            Shown = Box->text();
            // findChild matches the object name, not the caption, so the service has to name its
            // buttons "Yes", "No" and so on.
            auto* Button = Box->findChild<QPushButton*>(QString::fromLatin1(C.Click));
            ASSERT_NE(Button, nullptr);
            Button->click();
        });
        EXPECT_EQ(MessageDlg(QStringLiteral("<b>Save changes?</b>"), mtConfirmation, C.Buttons), C.Result);
        EXPECT_EQ(Shown, QStringLiteral("<b>Save changes?</b>"));
    }
}

TEST(TQtDialogService, AShortMessageUnderALongerTitleLeavesRoomForTheWholeTitle) {
    TDialogServiceOverride Installed(std::make_unique<TQtDialogService>());
    // With an empty caption the title is whatever the service puts there; the width is therefore
    // compared with the title read from the dialog.
    for (const QString& Caption :
         {QString(), QStringLiteral("The report could not find what you asked for")}) {
        int Width = 0, TitleWidth = 0;
        WhenModal([&](QWidget* Modal) {
            Width = Modal->width();
            TitleWidth = Modal->fontMetrics().horizontalAdvance(Modal->windowTitle());
            Modal->findChild<QPushButton*>(QStringLiteral("OK"))->click();
        });
        DialogService().MessageDlg(QStringLiteral("Text not found"), mtInformation, TMsgDlgButtons(mbOK),
                                   mbOK, Caption);
        // A window frame puts its icon and buttons beside the title.
        EXPECT_GE(Width, TitleWidth + 150) << Caption.toStdString();
    }
}

TEST(TQtDialogService, InputQueryReturnsTheTypedText) {
    TDialogServiceOverride Installed(std::make_unique<TQtDialogService>());
    WhenModal([](QWidget* Modal) {
        auto* Dialog = qobject_cast<QInputDialog*>(Modal);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog->textValue(), QStringLiteral("old"));
        Dialog->setTextValue(QStringLiteral("new value"));
        Dialog->accept();
    });
    // Value goes in as the initial text and comes out as the typed one.
    QString Value = QStringLiteral("old");
    EXPECT_TRUE(InputQuery(QStringLiteral("Caption"), QStringLiteral("Prompt"), Value));
    EXPECT_EQ(Value, QStringLiteral("new value"));

    // Each WhenModal answers one dialog, so the second needs its own. Rejected, InputBox hands
    // back the default.
    WhenModal([](QWidget* Modal) { qobject_cast<QDialog*>(Modal)->reject(); });
    EXPECT_EQ(InputBox(QStringLiteral("Caption"), QStringLiteral("Prompt"), QStringLiteral("default")),
              QStringLiteral("default"));
}

TEST(TQtDialogService, NameFiltersCarryTheMasks) {
    // Labels and masks alternate between the bars: four pieces give two filters, and "All files"
    // gains its mask in parentheses.
    EXPECT_EQ(vekQtNameFilters(QStringLiteral("Report (*.vk3)|*.vk3|All files|*.*")),
              (QStringList{QStringLiteral("Report (*.vk3)"), QStringLiteral("All files (*.*)")}));
    // The mask list replaces the label's own parentheses, with spaces for semicolons: "(*.png)"
    // becomes "(*.png *.jpg)".
    EXPECT_EQ(vekQtNameFilters(QStringLiteral("Pictures (*.png)|*.png;*.jpg")),
              (QStringList{QStringLiteral("Pictures (*.png *.jpg)")}));
    EXPECT_TRUE(vekQtNameFilters(QString()).isEmpty());
}
