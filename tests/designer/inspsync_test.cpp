// The inspector follows the report: after a change made elsewhere (surface keys, tool-bar and arrange
// commands, units) its rows give the object's values, and a value typed into it but not confirmed is
// saved by Save and asked about when the designer closes.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditPage.h"
#include "designer/vekInsp.h"
#include "rtl/Dialogs.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Records as its base does and answers every question with Answer.
class TAskingDialogs : public TRecordingDialogs {
public:
    // The question goes into the list the base class keeps, so its size tells how often the user
    // was asked.
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Messages << Msg;
        return Answer;
    }
    // Read at each question, so a test can change it after the rig is built.
    TModalResult Answer = mrNo;
};

struct TSyncRig {
    // Not owned here: the installed service belongs to SetDialogService until the destructor puts
    // Saved back.
    TAskingDialogs* Dialogs;
    std::unique_ptr<TDialogService> Saved;
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page;
    TvekReportTitle* Band;
    TvekMemoView* Memo1;
    TvekMemoView* Memo2;
    std::unique_ptr<TvekDesignerForm> Form;
    TSyncRig() {
        auto Service = std::make_unique<TAskingDialogs>();
        Dialogs = Service.get();
        Saved = SetDialogService(std::move(Service));
        // A path in the rig's own directory, given before the designer is created.
        Report.SetIniFile(Dir.filePath(QStringLiteral("sync.config")));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Page->SetDefaults();
        Band = new TvekReportTitle(Page);
        Band->SetName(QStringLiteral("ReportTitle1"));
        Band->SetHeight(100);
        Memo1 = new TvekMemoView(Band);
        Memo1->SetName(QStringLiteral("Memo1"));
        // Whole and half centimetres at 96 pixels an inch, where 1 cm is 96 / 2.54 = 37.7953: left
        // 1, width 3, height 0.5. Memo2 has left 5, top 1 and width 2, so the two differ in every
        // edge.
        Memo1->SetBounds(37.7953, 0, 113.3859, 18.8976);
        Memo2 = new TvekMemoView(Band);
        Memo2->SetName(QStringLiteral("Memo2"));
        Memo2->SetBounds(188.9765, 37.7953, 75.5906, 18.8976);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->resize(1000, 700);
        Form->SetPage(Page);
    }
    // The form goes first, while the asking service is still installed for anything it may want to
    // ask. Putting the earlier service back ends the use of Dialogs.
    ~TSyncRig() {
        Form.reset();
        SetDialogService(std::move(Saved));
    }
    TvekObjectInspector* Insp() const { return Form->Inspector(); }
    void Select(std::initializer_list<TvekComponent*> Objects) {
        Form->SelectedObjects()->Clear();
        for (TvekComponent* C : Objects) Form->SelectedObjects()->Add(C);
        // Tells the designer through its surface instead of refreshing the inspector directly, as
        // the updates are what is tested.
        Form->Workspace()->SelectionChanged();
    }
    // Memo1's new name typed into the inspector, neither Return pressed nor another row chosen, in a
    // report that was not modified.
    void TypeUnconfirmedName() {
        Select({Memo1});
        Form->SetModified(false);
        Insp()->SetItemIndex(Insp()->FindRow(QStringLiteral("Name")));
        // With the old name selected, the keys replace it; otherwise "Typed" would be added to
        // "Memo1".
        Insp()->Edit1()->selectAll();
        QTest::keyClicks(Insp()->Edit1(), QStringLiteral("Typed"));
    }
    // Reads the property editor, not the edit control, and leaves the current row where it is.
    QString Row(const QString& Name) const {
        const int R = Insp()->FindRow(Name);
        return R >= 0 ? Insp()->Row(R)->Editor()->GetValue() : QStringLiteral("<none>");
    }
    // The inspector's in-place edit on the row Name, as the user last left it.
    QString EditOn(const QString& Name) const {
        // Moves the inspector to the row and leaves it there; the command test relies on the edit
        // still standing on Left afterwards.
        Insp()->SetItemIndex(Insp()->FindRow(Name));
        return Insp()->Edit1()->text();
    }
};

} // namespace

TEST(InspectorSync, AfterEachCommandTheRowsGiveTheObjectsValues) {
    struct Case {
        const char* Name;
        std::function<void(TSyncRig&)> Run;
    };
    const Case Cases[] = {
        {"Ctrl+Right on the surface",
         [](TSyncRig& R) { QTest::keyClick(R.Form->Workspace(), Qt::Key_Right, Qt::ControlModifier); }},
        {"Shift+Down on the surface",
         [](TSyncRig& R) { QTest::keyClick(R.Form->Workspace(), Qt::Key_Down, Qt::ShiftModifier); }},
        {"align lefts",
         [](TSyncRig& R) {
             // Memo2 comes first so that Memo1 is the one that moves, from 1 cm towards 5.
             // Afterwards Memo1 is selected alone, as the rows are compared with its values.
             R.Select({R.Memo2, R.Memo1});
             R.Form->AlignLeftsBClick();
             R.Select({R.Memo1});
         }},
        {"centre horizontally", [](TSyncRig& R) { R.Form->CenterHorzBClick(); }},
        {"set to grid",
         [](TSyncRig& R) {
             R.Memo1->SetLeft(41.1);
             R.Form->SetToGridBClick();
         }},
        {"text centred from the tool bar",
         [](TSyncRig& R) { R.Form->Action(QStringLiteral("TextAlignCenterB"))->trigger(); }},
        {"units made inches", [](TSyncRig& R) { R.Form->SetUnits(duInches); }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TSyncRig R;
        R.Form->SetUnits(duCM);
        R.Select({R.Memo1});
        // The inspector has shown every row once, the edit standing on Left.
        const QString Before = R.EditOn(QStringLiteral("Left"));
        // Used as four plain numbers: Right holds the width and Bottom the height, not the edges.
        const TvekRect Was{R.Memo1->Left(), R.Memo1->Top(), R.Memo1->Width(), R.Memo1->Height()};
        const TvekHAlign WasAlign = R.Memo1->HAlign();
        C.Run(R);
        // Guards the checks below: they would pass for a command that did nothing, since the rows
        // were right before it.
        const bool Changed = Was.Left != R.Memo1->Left() || Was.Top != R.Memo1->Top() ||
                             Was.Right != R.Memo1->Width() || Was.Bottom != R.Memo1->Height() ||
                             WasAlign != R.Memo1->HAlign() || R.Form->Units() != duCM;
        EXPECT_TRUE(Changed) << "the command changed nothing";
        const double PerUnit = R.Form->Units() == duInches ? 96.0 : 37.7953;
        for (auto [Name, Value] :
             {std::pair{"Left", R.Memo1->Left()}, std::pair{"Top", R.Memo1->Top()},
              std::pair{"Width", R.Memo1->Width()}, std::pair{"Height", R.Memo1->Height()}}) {
            const QString Row = R.Row(QLatin1String(Name));
            // Rows show two decimals, so up to 0.005 is lost in rounding. In inches the width
            // 113.3859 is 1.1811, shown as 1.18.
            EXPECT_NEAR(Row.toDouble(), Value / PerUnit, 0.006) << Name << " shows " << Row.toStdString();
        }
        EXPECT_EQ(R.Row(QStringLiteral("HAlign")), R.Memo1->HAlign() == haCenter ? "haCenter" : "haLeft");
        // The in-place edit shows the value of its row now, not the one it had.
        EXPECT_EQ(R.Insp()->Edit1()->text(), R.Row(QStringLiteral("Left")));
        // Only a new Left or a new unit changes this text; moving down or centring the text leaves
        // it alone. In inches the 1 cm becomes 0.39.
        if (R.Memo1->Left() != Was.Left || R.Form->Units() != duCM)
            EXPECT_NE(R.Insp()->Edit1()->text(), Before);
    }
}

TEST(InspectorSync, PageOptionsOkShowsTheNewMarginInTheInspector) {
    TSyncRig R;
    R.Form->SetUnits(duCM);
    R.Select({R.Page});
    ASSERT_EQ(R.Row(QStringLiteral("LeftMargin")), "1");
    // Puts the edit on the margin before the dialog opens, so a stale text would show at the end.
    R.Insp()->SetItemIndex(R.Insp()->FindRow(QStringLiteral("LeftMargin")));
    bool Answered = false;
    QTimer Answer;
    // PageSettingsCmdExecute does not return until the dialog closes, so the timer starts first
    // and looks for the visible editor at each tick. It stops before pressing OK, so the dialog is
    // answered once.
    QObject::connect(&Answer, &QTimer::timeout, [&] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* Editor = dynamic_cast<TvekPageEditorForm*>(W);
                Editor != nullptr && Editor->isVisible()) {
                Answer.stop();
                Editor->MarginLeftE->setText(QStringLiteral("2.5"));
                Editor->OKB->click();
                Answered = true;
            }
    });
    Answer.start(20);
    R.Form->PageSettingsCmdExecute();
    ASSERT_TRUE(Answered);
    // The dialog and the row use centimetres, the page millimetres: 2.5 becomes 25 and is shown as
    // "2.50".
    EXPECT_DOUBLE_EQ(R.Page->LeftMargin(), 25);
    EXPECT_EQ(R.Row(QStringLiteral("LeftMargin")), "2.50");
    EXPECT_EQ(R.Insp()->Edit1()->text(), R.Row(QStringLiteral("LeftMargin")));
}

TEST(InspectorSync, ATypedValueNotConfirmedIsSavedAndAskedAboutOnClose) {
    {
        TSyncRig R;
        R.TypeUnconfirmedName();
        const QString File = R.Dir.filePath(QStringLiteral("typed.vk3"));
        R.Dialogs->FileName = File;
        // The file name comes from the dialog service, so it has to be set before this call.
        R.Form->SaveAsCmdExecute(true);
        QFile Saved(File);
        ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
        EXPECT_TRUE(Saved.readAll().contains("Name=\"Typed\""));
    }
    {
        TSyncRig R;
        R.TypeUnconfirmedName();
        R.Dialogs->Answer = mrCancel;
        // Starts as true, so a false afterwards can only come from FormCloseQuery.
        bool CanClose = true;
        R.Form->FormCloseQuery(CanClose);
        EXPECT_FALSE(CanClose);
        EXPECT_EQ(R.Dialogs->Messages.size(), 1);
        // The typed name reached the object before the question was asked, and Cancel stops the
        // closing without taking it back.
        EXPECT_EQ(R.Memo1->Name(), "Typed");
    }
}
