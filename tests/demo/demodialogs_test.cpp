// The demo's dialog samples answered as a user would: the answers decide what the built report shows,
// and the controls' events change the dialog while it is shown.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekQtDialogs.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "demo/vekDemoMain.h"
#include "objects/vekDCtrl.h"
#include "tests/support/AnswerDialogs.h"
#include "tests/support/Pictures.h"
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <gtest/gtest.h>

using namespace vekora;

namespace demodialogs_test {

// The program shows windows, as the demo does: the dialogs wait for the test's answers.
struct DialogSample {
    explicit DialogSample(int Tag)
        : Data(vekDemoRegisterTables(QStringLiteral(VEKORA_DEMO_DIR "/Data"), Errors)) {
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        EXPECT_TRUE(Form.SelectSample(Tag));
        Report()->EngineOptions()->NewSilentMode = simSilent;
    }
    TvekReport* Report() { return Form.Report(); }
    template <class T> T* Control(const char* Name) {
        auto* C = dynamic_cast<T*>(Report()->FindObject(QLatin1String(Name)));
        EXPECT_NE(C, nullptr) << Name;
        return C;
    }
    // Builds with the given answer; true when the report was built.
    bool Build(int Result, std::function<void()> Fill = nullptr) {
        vek_test::TDialogAnswerer Answerer(Result, std::move(Fill));
        const bool Built = Report()->PrepareReport(true);
        EXPECT_EQ(Answerer.Answered(), 1);
        return Built;
    }
    // The texts of the built data rows, one list per row.
    std::vector<QStringList> Rows() {
        std::vector<QStringList> Result;
        for (int P = 0; P < Report()->PreviewPages()->Count(); ++P)
            for (TvekComponent* B : Report()->PreviewPages()->GetPage(P)->Objects()) {
                if (dynamic_cast<TvekMasterData*>(B) == nullptr) continue;
                QStringList Cells;
                for (TvekComponent* C : B->Objects())
                    if (auto* M = dynamic_cast<TvekMemoView*>(C)) Cells << M->Text().trimmed();
                Result.push_back(Cells);
            }
        return Result;
    }
    // Every text printed on the first page, one a line.
    QString FirstPageText() {
        QString Result;
        for (TvekComponent* C : Report()->PreviewPages()->GetPage(0)->AllObjects())
            if (auto* M = dynamic_cast<TvekMemoView*>(C)) Result += M->Text().trimmed() + u'\n';
        return Result;
    }
    TDialogServiceOverride Windows{std::make_unique<TQtDialogService>()};
    QStringList Errors;
    std::unique_ptr<TDataModule3> Data;
    TForm2 Form{QStringLiteral(VEKORA_DEMO_DIR "/samples")};
};

} // namespace demodialogs_test

using namespace demodialogs_test;

TEST(DemoDialogs, HelloVekoraGreetsAfterItsDialog) {
    DialogSample S(41);
    ASSERT_TRUE(S.Build(mrOk));
    EXPECT_TRUE(S.FirstPageText().contains(QStringLiteral("Hello from the report's script!")));
    EXPECT_FALSE(S.Build(mrCancel));
}

// Unanswered, the sample lists every customer with a phone number; a country and no phones list only
// that country's customers, under the title typed, without phone numbers.
TEST(DemoDialogs, AnswersToAskForParametersDecideWhatTheReportLists) {
    DialogSample S(42);
    const QRegularExpression Phone(QStringLiteral("^\\d{3}-\\d{3}-\\d{4}$"));
    ASSERT_TRUE(S.Build(mrOk)) << S.Report()->Errors()->Text().toStdString();
    std::vector<QStringList> Rows = S.Rows();
    EXPECT_EQ(Rows.size(), 22u); // the whole table
    ASSERT_FALSE(Rows.empty());
    EXPECT_TRUE(Rows.front().filter(Phone).size() == 1) << Rows.front().join('|').toStdString();
    EXPECT_TRUE(S.FirstPageText().contains(QStringLiteral("Our customers\n")));

    ASSERT_TRUE(S.Build(mrOk, [&] {
        auto* Title = S.Control<TvekEditControl>("TitleEdit");
        Title->FEdit->clear();
        QTest::keyClicks(Title->FEdit, QStringLiteral("Northern friends"));
        S.Control<TvekComboBoxControl>("CountryBox")->SetItemIndex(2);
        QTest::mouseClick(S.Control<TvekCheckBoxControl>("PhoneCheck")->FCheckBox, Qt::LeftButton, {},
                          QPoint(6, 8));
    }));
    Rows = S.Rows();
    ASSERT_EQ(Rows.size(), 2u);
    for (const QStringList& Row : Rows) {
        EXPECT_TRUE(Row.contains(QStringLiteral("Canada"))) << Row.join('|').toStdString();
        EXPECT_TRUE(Row.filter(Phone).isEmpty()) << Row.join('|').toStdString();
    }
    const QString Text = S.FirstPageText();
    EXPECT_TRUE(Text.contains(QStringLiteral("Northern friends - Canada"))) << Text.toStdString();
    EXPECT_FALSE(Text.contains(QStringLiteral("Phone\n")));
    EXPECT_EQ(S.Report()->Errors()->Count(), 0) << S.Report()->Errors()->Text().toStdString();

    // Cancel builds nothing.
    EXPECT_FALSE(S.Build(mrCancel));
}

// Typing and choosing run the sample's routines while its dialog is shown; the report prints the choice.
TEST(DemoDialogs, ControlsAndEventsAnswerTheUser) {
    DialogSample S(43);
    QString Echo, Info;
    ASSERT_TRUE(S.Build(mrOk, [&] {
        QTest::keyClicks(S.Control<TvekEditControl>("NameEdit")->FEdit, QStringLiteral("Ann"));
        Echo = S.Control<TvekLabelControl>("EchoLabel")->Caption();
        QListWidget* Colors = S.Control<TvekListBoxControl>("ColorList")->FListBox;
        QTest::mouseClick(Colors->viewport(), Qt::LeftButton, {},
                          Colors->visualItemRect(Colors->item(2)).center());
        Info = S.Control<TvekLabelControl>("InfoLabel")->Caption();
    })) << S.Report()->Errors()->Text().toStdString();
    EXPECT_EQ(Echo, QStringLiteral("Hello, Ann!"));
    EXPECT_EQ(Info, QStringLiteral("Medium Blue Circle"));
    const QString Text = S.FirstPageText();
    EXPECT_TRUE(Text.contains(QStringLiteral("Name: Ann"))) << Text.toStdString();
    EXPECT_TRUE(Text.contains(QStringLiteral("Choice: Medium Blue Circle"))) << Text.toStdString();
    EXPECT_EQ(S.Report()->Errors()->Count(), 0) << S.Report()->Errors()->Text().toStdString();
}

// The controls sample on a real display: the bevel round "Clear name" shows its four edges inside the
// form (a sunken frame drew its right and bottom edges in a colour the form's own fill hides).
TEST(DemoDialogsDisplay, TheClearNameBevelShowsItsFourEdges) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    DialogSample S(43);
    QImage Shot;
    QRect Bevel;
    ASSERT_TRUE(S.Build(mrOk, [&] {
        QWidget* Form = S.Control<TvekBevelControl>("Bevel1")->Control()->window();
        QTest::qWait(200);
        Bevel = S.Control<TvekBevelControl>("Bevel1")->Control()->geometry();
        Shot = Form->grab().toImage();
        EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("dialog-controls.png")));
    }));
    ASSERT_FALSE(Shot.isNull());
    ASSERT_LE(Bevel.right(), Shot.width() - 1);
    const QRgb Fill = Shot.pixel(Bevel.center().x(), Bevel.top() + 5);
    const auto Edge = [&](int X, int Y) { return std::abs(qGray(Shot.pixel(X, Y)) - qGray(Fill)) >= 24; };
    const int MidX = Bevel.center().x(), MidY = Bevel.top() + 5;
    EXPECT_TRUE(Edge(Bevel.left(), MidY)) << "left";
    EXPECT_TRUE(Edge(Bevel.right(), MidY)) << "right";
    EXPECT_TRUE(Edge(MidX, Bevel.top())) << "top";
    EXPECT_TRUE(Edge(MidX, Bevel.bottom())) << "bottom";
}
