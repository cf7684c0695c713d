// Modal display of the library's forms and the progress window's Cancel.

#include "core/platform/vekForm.h"
#include "core/platform/vekProgress.h"
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace vekora;

TEST(TvekForm, TimerClosesTheFormWithItsModalResult) {
    for (TModalResult Wanted : {mrOk, mrCancel, mrYes}) {
        TvekForm Form;
        int CloseQueries = 0, Closes = 0;
        Form.OnCloseQuery = [&](TvekForm*, bool&) { ++CloseQueries; };
        Form.OnClose = [&](TvekForm*) { ++Closes; };
        QTimer::singleShot(30, &Form, [&] {
            EXPECT_TRUE(Form.SessionOpen());
            Form.SetModalResult(Wanted);
        });
        EXPECT_EQ(Form.ShowModal(), Wanted);
        EXPECT_TRUE(Form.FormClosed());
        EXPECT_FALSE(Form.SessionOpen());
        EXPECT_FALSE(Form.isVisible());
        EXPECT_EQ(Closes, 1);
        // Asked once as the result closed it; closed with a result: not asked again, and peeking after
        // the close does nothing.
        EXPECT_EQ(CloseQueries, 1);
        EXPECT_TRUE(Form.CloseQuery());
        EXPECT_EQ(CloseQueries, 1);
        Form.PeekLastModalResult();
    }
}

TEST(TvekForm, CloseQueryCanRefuseAndAClosedWindowGivesCancel) {
    TvekForm Form;
    int Refusals = 0;
    Form.OnCloseQuery = [&](TvekForm*, bool& CanClose) {
        CanClose = Refusals > 0;
        ++Refusals;
    };
    QTimer::singleShot(20, &Form, [&] {
        Form.close(); // refused
        EXPECT_TRUE(Form.isVisible());
        Form.close(); // allowed
    });
    EXPECT_EQ(Form.ShowModal(), mrCancel);
    EXPECT_EQ(Refusals, 2);

    // The form can be shown again afterwards. A modal result asks as a close does: refused, the form
    // stays open without a result.
    Refusals = 0;
    QTimer::singleShot(20, &Form, [&] {
        Form.SetModalResult(mrOk); // refused
        EXPECT_TRUE(Form.isVisible());
        EXPECT_EQ(Form.ModalResult(), mrNone);
        Form.SetModalResult(mrOk); // allowed
    });
    EXPECT_EQ(Form.ShowModal(), mrOk);
    EXPECT_EQ(Refusals, 2);

    // A handler that sets another result while it is asked (or told of the close) changes the result
    // the form closes with; it is not asked again.
    int Asked = 0;
    Form.OnCloseQuery = [&](TvekForm* Sender, bool&) {
        ++Asked;
        Sender->SetModalResult(mrYes);
    };
    Form.OnClose = [&](TvekForm* Sender) { Sender->SetModalResult(mrNo); };
    QTimer::singleShot(20, &Form, [&] { Form.SetModalResult(mrOk); });
    EXPECT_EQ(Form.ShowModal(), mrNo);
    EXPECT_EQ(Asked, 1);
    // The same when Escape closes it.
    QTimer::singleShot(20, &Form, [&] { QTest::keyClick(&Form, Qt::Key_Escape); });
    EXPECT_EQ(Form.ShowModal(), mrNo);
    EXPECT_EQ(Asked, 2);
}

TEST(TvekProgress, ExecuteTickAndLayout) {
    TvekProgress Progress;
    EXPECT_FALSE(Progress.isVisible());
    EXPECT_EQ(Progress.size(), QSize(271, 147));
    EXPECT_EQ(Progress.CancelB->text(), QStringLiteral("Cancel"));
    Progress.Execute(3, QStringLiteral("Working"), false, true);
    EXPECT_TRUE(Progress.isVisible());
    EXPECT_FALSE(Progress.CancelB->isVisible());
    EXPECT_EQ(Progress.LMessage->text(), QStringLiteral("Working"));
    EXPECT_EQ(Progress.LMessage->y(), 15);
    for (int I = 0; I < 5; ++I) Progress.Tick();
    EXPECT_EQ(Progress.Position(), 3); // stops at the maximum
    EXPECT_EQ(Progress.Bar->value(), 3);
    Progress.Reset();
    EXPECT_EQ(Progress.Position(), 0);

    Progress.Execute(10, QStringLiteral("No bar"), true, false);
    EXPECT_FALSE(Progress.Bar->isVisible());
    EXPECT_EQ(Progress.LMessage->y(), 35);
    EXPECT_TRUE(Progress.CancelB->isVisible());
}

TEST(TvekProgress, CancelTerminatesAndClosesTheWindow) {
    TvekProgress Progress;
    bool ReportTerminated = false;
    int Notified = 0;
    Progress.OnTerminate = [&](TvekProgress* Sender) {
        EXPECT_EQ(Sender, &Progress);
        ReportTerminated = true;
        ++Notified;
    };
    Progress.Execute(100, QStringLiteral("Preparing page 1"), true, true);
    // A long operation polls while the user presses Cancel.
    int Steps = 0;
    QTimer::singleShot(20, &Progress, [&] { QTest::mouseClick(Progress.CancelB, Qt::LeftButton); });
    while (!Progress.Terminated() && Steps < 500) {
        Progress.Tick();
        QTest::qWait(2);
        ++Steps;
    }
    EXPECT_TRUE(Progress.Terminated());
    EXPECT_TRUE(ReportTerminated);
    EXPECT_EQ(Notified, 1);
    EXPECT_FALSE(Progress.isVisible());
    Progress.SetTerminated(true); // already terminated: no second notice
    EXPECT_EQ(Notified, 1);

    Progress.Execute(5, QString(), true, true);
    EXPECT_FALSE(Progress.Terminated());
}
