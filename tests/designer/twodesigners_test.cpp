// Two designers open on one template: a save that would overwrite what the other wrote first asks.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "rtl/List.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Records each question and answers it with Answer.
class TAskedDialogs : public TRecordingDialogs {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType Type, TMsgDlgButtons Buttons, TMsgDlgBtn Default,
                            const QString& Caption) override {
        TRecordingDialogs::MessageDlg(Msg, Type, Buttons, Default, Caption);
        return Answer;
    }
    TModalResult Answer = mrNo;
};

// A designer of its own on the template File, as a second `vekora design` has.
struct TDesignerOn {
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    explicit TDesignerOn(const QString& File) {
        Report.LoadFromFile(File);
        Report.SetFileName(File);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(static_cast<TvekPage*>(Report.FindObject(QStringLiteral("Page1"))));
    }
    ~TDesignerOn() { Form->SetModified(false); }
    // An edit as the author makes one, then File > Save.
    void EditAndSave(const std::function<void(TvekReport&)>& Edit) {
        Edit(Report);
        Form->SetModified(true);
        Form->Action(QStringLiteral("SaveB"))->trigger();
    }
};

// What the file holds now.
QString MemoLefts(const QString& File) {
    TvekReport R;
    R.LoadFromFile(File);
    QStringList L;
    for (const char* Name : {"Memo1", "Memo2"})
        if (TvekComponent* M = R.FindObject(QLatin1String(Name))) L << QString::number(M->Left());
    return L.join(u' ');
}

} // namespace

TEST(DesignerTwoOnOneFile, TheSecondSaveAsksBeforeOverwritingTheFirstsAndNoLeavesTheFile) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("shared.vk3"));
    {
        TvekReport R;
        auto* Page = new TvekReportPage(&R);
        Page->SetName(QStringLiteral("Page1"));
        auto* Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, 40, 700, 40);
        for (const char* Name : {"Memo1", "Memo2"}) {
            auto* M = new TvekMemoView(Band);
            M->SetName(QLatin1String(Name));
            M->SetBounds(10, 4, 80, 20);
        }
        R.SaveToFile(File);
    }
    auto Service = std::make_unique<TAskedDialogs>();
    TAskedDialogs* Asked = Service.get();
    TDialogServiceOverride Override(std::move(Service));
    TDesignerOn First(File), Second(File);

    // The second moves Memo1 and saves: nobody else wrote the file, so nothing is asked.
    Second.EditAndSave([](TvekReport& R) { R.FindObject(QStringLiteral("Memo1"))->SetLeft(300); });
    EXPECT_TRUE(Asked->Messages.isEmpty()) << Asked->Messages.join(u'\n').toStdString();
    EXPECT_EQ(MemoLefts(File), QStringLiteral("300 10"));

    // The first moves Memo2 and saves: it is told, and No keeps the second's file and its own edit.
    First.EditAndSave([](TvekReport& R) { R.FindObject(QStringLiteral("Memo2"))->SetLeft(200); });
    ASSERT_EQ(Asked->Messages.size(), 1);
    EXPECT_TRUE(Asked->Messages[0].contains(File)) << Asked->Messages[0].toStdString();
    EXPECT_TRUE(Asked->Messages[0].contains(QLatin1String("changed on disk")));
    EXPECT_EQ(MemoLefts(File), QStringLiteral("300 10"));
    EXPECT_TRUE(First.Form->Modified());

    // Asked again, Yes overwrites; its own saves after that ask nothing.
    Asked->Answer = mrYes;
    First.Form->Action(QStringLiteral("SaveB"))->trigger();
    EXPECT_EQ(Asked->Messages.size(), 2);
    EXPECT_EQ(MemoLefts(File), QStringLiteral("10 200"));
    EXPECT_FALSE(First.Form->Modified());
    First.EditAndSave([](TvekReport& R) { R.FindObject(QStringLiteral("Memo1"))->SetLeft(20); });
    EXPECT_EQ(Asked->Messages.size(), 2);
    EXPECT_EQ(MemoLefts(File), QStringLiteral("20 200"));

    // Now the second is the one behind.
    Asked->Answer = mrNo;
    Second.EditAndSave([](TvekReport& R) { R.FindObject(QStringLiteral("Memo2"))->SetLeft(50); });
    EXPECT_EQ(Asked->Messages.size(), 3);
    EXPECT_EQ(MemoLefts(File), QStringLiteral("20 200"));
}
