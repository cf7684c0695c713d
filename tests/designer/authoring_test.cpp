// What an author does in the designer stays done and never brings it down: pasting in the text editor,
// saving from the script page and after undo, undo of objects the surface still points at, and values
// typed into the inspector and left by a click on the page.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekCtrls.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditMemo.h"
#include "rtl/Dialogs.h"
#include "tests/support/OnModal.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A list report as the author meets it: a Customers dataset, a master data band holding Memo3 and
// Memo4, saved in a folder of its own and opened in a designer window that is shown.
struct TAuthorRig {
    std::unique_ptr<TDialogService> Saved = SetDialogService(std::make_unique<TRecordingDialogs>());
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page = nullptr;
    TvekUserDataSet* Customers = nullptr;
    std::unique_ptr<TvekDesignerForm> Form;
    QString FileName;

    TAuthorRig() {
        Report.SetIniFile(Dir.filePath(QStringLiteral("designer.config")));
        Customers = new TvekUserDataSet(&Report);
        Customers->SetName(QStringLiteral("Customers"));
        Customers->SetUserName(QStringLiteral("Customers"));
        Customers->Fields()->SetText(QStringLiteral("Company\nCity\n"));
        Report.DataSets()->Add(Customers);
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Page->SetDefaults();
        auto* Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetTop(100);
        Band->SetHeight(40);
        Band->SetDataSet(Customers);
        for (const auto& [Name, Left] : {std::pair{"Memo3", 10.0}, std::pair{"Memo4", 200.0}}) {
            auto* M = new TvekMemoView(Band);
            M->SetName(QLatin1String(Name));
            M->SetBounds(Left, 10, 150, 20);
        }
        FileName = Dir.filePath(QStringLiteral("list.vk3"));
        Report.SaveToFile(FileName);
        Report.SetFileName(FileName);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->resize(1200, 800);
        Form->show();
        Form->activateWindow();
        (void)QTest::qWaitForWindowActive(Form.get());
        Form->SetPage(Page);
    }
    ~TAuthorRig() {
        Form.reset();
        SetDialogService(std::move(Saved));
    }
    TDesignerWorkspace* W() const { return Form->Workspace(); }
    TvekMemoView* Memo(const char* Name) const {
        return dynamic_cast<TvekMemoView*>(Report.FindObject(QLatin1String(Name)));
    }
    void Select(TvekComponent* C) const {
        Form->SelectedObjects()->Clear();
        Form->SelectedObjects()->Add(C);
        W()->SelectionChanged();
    }
};

} // namespace

// Ctrl+C with nothing selected leaves the clipboard empty; Qt's own paste of a clipboard without a
// single format crashed the designer.
TEST(AuthorTextEditor, PastingAnEmptyClipboardAndACopiedLineInTheTextEditor) {
    TAuthorRig Rig;
    Rig.Select(Rig.Memo("Memo3"));
    // What an empty X clipboard gives: data that lists no format at all.
    QGuiApplication::clipboard()->setMimeData(new QMimeData);
    QString Edited;
    const auto Seen = vek_test::OnModal<TvekMemoEditorForm>([&](TvekMemoEditorForm* Editor) {
        QPlainTextEdit* Memo = Editor->Memo;
        QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(Memo, QStringLiteral("TotalMemo"));
        QTest::keyClick(Memo, Qt::Key_Return);
        QTest::keyClick(Memo, Qt::Key_C, Qt::ControlModifier); // nothing selected: nothing copied
        QTest::keyClick(Memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_Insert, Qt::ShiftModifier);
        // A copied line pastes as usual.
        QTest::keyClick(Memo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Memo, Qt::Key_V, Qt::ControlModifier);
        Edited = Memo->toPlainText();
        Editor->OkB->click();
    });
    Rig.Form->ObjectEdit();
    ASSERT_TRUE(*Seen);
    EXPECT_EQ(Edited.toStdString(), "TotalMemo\nTotalMemo\n");
    EXPECT_EQ(Rig.Memo("Memo3")->Text().toStdString(), "TotalMemo\r\nTotalMemo\r\n");
}
