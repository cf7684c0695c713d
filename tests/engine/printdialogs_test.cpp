// The find-text and page-settings dialogs, driven offscreen through their handlers.

#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekPreviewPageSettings.h"
#include "engine/vekQtPrinter.h"
#include "engine/vekSearchDialog.h"
#include "rtl/Conversions.h"
#include "rtl/Dialogs.h"
#include "tests/support/IniFileScope.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

using namespace vekora;

namespace printdialogs_test {

TEST(SearchDialog, ShowsItsTextsAndHidesTheReplacePanel) {
    TvekSearchDialog Dialog;
    EXPECT_EQ(Dialog.windowTitle(), "Find Text");
    EXPECT_EQ(Dialog.TextL->text(), "Text to find:");
    EXPECT_EQ(Dialog.ReplaceL->text(), "Replace with");
    EXPECT_EQ(Dialog.SearchL->title(), "Search options");
    EXPECT_EQ(Dialog.TopCB->text(), "Search from beginning");
    EXPECT_EQ(Dialog.CaseCB->text(), "Case sensitive");
    EXPECT_EQ(Dialog.OkB->text(), "OK");
    EXPECT_EQ(Dialog.CancelB->text(), "Cancel");
    // The dialog is not shown here, so isVisible() would be false for the panel either way;
    // isHidden() reads the panel's own hide flag, which SetReplaceVisible changes.
    EXPECT_TRUE(Dialog.ReplacePanel->isHidden());
    Dialog.SetReplaceVisible(true);
    EXPECT_FALSE(Dialog.ReplacePanel->isHidden());
}

// A window manager draws a resize handle under a window whose height can change (a stray line under
// the dialog): the dialog's size is fixed, with and without the replacement panel.
TEST(SearchDialog, ItsSizeIsFixedWithAndWithoutTheReplacePanel) {
    TvekSearchDialog Dialog;
    // The third pass returns to the state without the panel, so the height must shrink from 206
    // back to 154 and not merely grow once.
    for (bool Replace : {false, true, false}) {
        SCOPED_TRACE(Replace);
        Dialog.SetReplaceVisible(Replace);
        // No event loop runs in this test, so a posted layout request would stay pending;
        // activating the layout by hand applies the new panel state before the sizes are read.
        Dialog.layout()->activate();
        EXPECT_EQ(Dialog.minimumSize(), Dialog.maximumSize());
        EXPECT_EQ(Dialog.maximumSize(), QSize(252, Replace ? 206 : 154));
    }
}

// F1 is the dialog's own help key: it stops there instead of reaching the window below; the other
// keys keep their ways (Escape cancels).
TEST(SearchDialog, F1IsTheDialogsHelpKey) {
    struct KeyLog : QWidget {
        QList<int> Keys;
        void keyPressEvent(QKeyEvent* Event) override { Keys.append(Event->key()); }
    } Below;
    // Below is the dialog's parent and is declared first. The dialog is therefore destroyed first
    // and leaves its parent's child list, so the parent does not try to delete an object on the
    // stack.
    TvekSearchDialog Dialog(&Below);
    Dialog.show();
    QTest::keyClick(Dialog.TextE, Qt::Key_F1);
    EXPECT_TRUE(Below.Keys.isEmpty());
    EXPECT_TRUE(Dialog.isVisible());
    // QDialog turns Escape into reject(), which hides the dialog. Rejected is also the result of a
    // fresh dialog, so the visibility check is the one that shows the key worked.
    QTest::keyClick(Dialog.TextE, Qt::Key_Escape);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), QDialog::Rejected);
}

TEST(SearchDialog, OpensAgainWithTheTextConfirmedBeforeSelected) {
    // vekLastSearchText() hands out the one remembered text by reference, shared by all dialogs of
    // the process. It is cleared here and at the end so that the tests do not depend on their
    // order.
    vekLastSearchText().clear();
    {
        TvekSearchDialog First;
        EXPECT_EQ(First.TextE->text(), "");
        First.TextE->setText("needle");
        First.accept();
    }
    {
        // A rejected dialog must not store its text: the third dialog still has to open with
        // "needle" and not with "other".
        TvekSearchDialog Cancelled;
        Cancelled.TextE->setText("other");
        Cancelled.reject();
    }
    TvekSearchDialog Second;
    EXPECT_EQ(Second.TextE->text(), "needle");
    Second.show();
    EXPECT_EQ(Second.TextE->selectedText(), "needle");
    Second.reject();
    vekLastSearchText().clear();
}

TEST(SearchDialog, ModalEntryGivesTheChoicesBackOnOk) {
    vekLastSearchText() = "old";
    TvekSearchParams Params;
    Params.Replace = true;
    // FromTop is requested although it is not allowed. The check box must come up disabled, and
    // the call must give FromTop back as false.
    Params.AllowFromTop = false;
    Params.FromTop = true;
    // vekShowSearchDialog blocks until the dialog closes. The zero timer is queued before the call
    // and fires inside the dialog's own event loop, where the lambda fills the fields and clicks
    // OK; without it the test would wait forever.
    QTimer::singleShot(0, [] {
        auto* D = dynamic_cast<TvekSearchDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        EXPECT_FALSE(D->ReplacePanel->isHidden());
        EXPECT_FALSE(D->TopCB->isEnabled());
        D->TextE->setText("Total");
        D->ReplaceE->setText("Sum");
        D->CaseCB->setChecked(true);
        D->OkB->click();
    });
    ASSERT_TRUE(vekShowSearchDialog(Params));
    EXPECT_EQ(Params.Text, "Total");
    EXPECT_EQ(Params.ReplaceText, "Sum");
    EXPECT_TRUE(Params.CaseSensitive);
    EXPECT_FALSE(Params.FromTop);
    EXPECT_EQ(vekLastSearchText(), "Total");
    vekLastSearchText().clear();
}

// Messages go to a list instead of a box.
class PageSettingsMessages : public TDialogService {
public:
    // The list is borrowed, not owned, and has to outlive this service. The fixture ensures that
    // by declaring Messages before Dialogs.
    explicit PageSettingsMessages(QStringList* AList) : List(AList) {}
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        // Answering mrOk at once lets the dialog's handler go on without a user, so a refused
        // field can be checked right after accept() returns.
        List->append(Msg);
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
    QStringList* List;
};

// The virtual printer (its papers are the whole paper table) and a report whose settings file is
// written by the test.
class PageSettingsTest : public ::testing::Test {
protected:
    // Page sizes and margins are in millimetres, while the form shows them in the chosen unit. The
    // form only borrows the page and the report, and both pointers have to be set before
    // FormShow() reads them.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        Report.SetIniFile(Dir.filePath("settings.ini"));
        Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetPaperSize(9);
        Page->SetLeftMargin(10);
        Page->SetTopMargin(12.5);
        Page->SetRightMargin(10);
        Page->SetBottomMargin(15);
        Form.FPage = Page.get();
        Form.FReport = &Report;
    }
    // Writes the file that SetUp named as the report's settings, so it has to run before
    // FormShow(). Opening with WriteOnly truncates, and a later call replaces the earlier unit.
    void SetUnits(int Units) {
        QFile F(Dir.filePath("settings.ini"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(QStringLiteral("[TvekDesignerForm]\nUnits=%1\n").arg(Units).toUtf8());
    }

    // Members are destroyed in reverse order: the form goes before the page and report it points
    // to, and the dialog service goes before the message list it appends to.
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    QStringList Messages;
    TDialogServiceOverride Dialogs{std::make_unique<PageSettingsMessages>(&Messages)};
    // A PDF service without printers leaves the program's list with only its virtual printer, so
    // the papers offered do not depend on the machine.
    TvekPrintServiceScope Printers{std::make_shared<TvekPdfPrintService>()};
    TvekReport Report;
    std::unique_ptr<TvekReportPage> Page;
    TvekPageSettingsForm Form;
};

TEST_F(PageSettingsTest, WithoutUnitsInTheSettingsShowsCentimetres) {
    Form.FormShow();
    EXPECT_EQ(Form.windowTitle(), "Page Settings");
    EXPECT_EQ(Form.FUnits, duCM);
    EXPECT_EQ(Form.UnitL1->text(), "cm");
    EXPECT_EQ(Form.UnitL6->text(), "cm");
    EXPECT_EQ(Form.WidthE->text(), "21");
    EXPECT_EQ(Form.HeightE->text(), "29.7");
    EXPECT_EQ(Form.MarginTopE->text(), "1.25");
    EXPECT_EQ(Form.MarginBottomE->text(), "1.5");
    EXPECT_TRUE(Form.PortraitRB->isChecked());
    EXPECT_FALSE(Form.PortraitImg->isHidden());
    EXPECT_TRUE(Form.LandscapeImg->isHidden());
    // "Custom" first, then the table's papers, unnamed ones by their size; A4 is selected.
    EXPECT_EQ(Form.SizeCB->count(), 67);
    EXPECT_EQ(Form.SizeCB->itemText(0), "Custom");
    EXPECT_EQ(Form.SizeCB->currentText(), "210 x 297 mm");
    EXPECT_TRUE(Form.ApplyToAllRB->isChecked());
    // NeedRebuild() follows the choice of pages: true while the settings apply to all, false once
    // only the current page is chosen, as the inches test shows.
    EXPECT_TRUE(Form.NeedRebuild());
}

TEST_F(PageSettingsTest, InchesShowTheSizeAsTextThatGivesTheMillimetresBack) {
    SetUnits(1);
    Form.FormShow();
    EXPECT_EQ(Form.UnitL1->text(), "in");
    // 210 / 25.4 is about 8.2677165 inches. The field holds the full text of that number, because
    // a rounded 8.27 would come back as 210.058 mm and miss the 1e-9 tolerance below.
    EXPECT_EQ(Form.WidthE->text(), FloatToStr(210 / 25.4));
    EXPECT_EQ(Form.HeightE->text(), FloatToStr(297 / 25.4));
    Form.ApplyToCurRB->setChecked(true);
    Form.accept();
    EXPECT_EQ(Form.result(), QDialog::Accepted);
    EXPECT_FALSE(Form.NeedRebuild());
    EXPECT_EQ(Page->PaperSize(), 9);
    EXPECT_NEAR(Page->PaperWidth(), 210, 1e-9);
    EXPECT_NEAR(Page->PaperHeight(), 297, 1e-9);
    EXPECT_NEAR(Page->TopMargin(), 12.5, 1e-9);
    EXPECT_NEAR(Page->BottomMargin(), 15, 1e-9);
}

// The designer's pixel and character units, and a number the settings should not hold, edit in
// centimetres.
TEST_F(PageSettingsTest, PixelAndCharacterUnitsEditInCentimetres) {
    const struct {
        int Units;
        TvekDesignerUnits Expected;
    } Cases[] = {{2, duPixels}, {3, duChars}, {7, duCM}, {-1, duCM}};
    // The same form is shown again for each case, so FormShow() has to read the settings anew.
    // FUnits keeps pixels or characters even though the fields are edited in centimetres.
    for (const auto& C : Cases) {
        SetUnits(C.Units);
        Form.FormShow();
        EXPECT_EQ(Form.FUnits, C.Expected) << C.Units;
        EXPECT_EQ(Form.UnitL3->text(), "cm") << C.Units;
        EXPECT_EQ(Form.WidthE->text(), "21") << C.Units;
        EXPECT_EQ(Form.MarginTopE->text(), "1.25") << C.Units;
    }
}

TEST_F(PageSettingsTest, TypingASizeChoosesCustomPaperAndOkWritesIt) {
    Form.FormShow();
    Form.WidthE->setText("10");
    // setText() does not emit textEdited, which Qt reserves for typing, so the signal is sent by
    // hand to reach the handler that selects custom paper.
    emit Form.WidthE->textEdited("10");
    EXPECT_EQ(Form.SizeCB->currentIndex(), 0);
    // A comma is accepted as the decimal separator: 0,5 cm becomes a left margin of 5 mm.
    Form.MarginLeftE->setText("0,5");
    Form.accept();
    // 256 is the number of custom paper. The typed 10 cm gives 100 mm, and the untouched height
    // stays at 297 mm.
    EXPECT_EQ(Page->PaperSize(), 256);
    EXPECT_NEAR(Page->PaperWidth(), 100, 1e-9);
    EXPECT_NEAR(Page->PaperHeight(), 297, 1e-9);
    EXPECT_NEAR(Page->LeftMargin(), 5, 1e-9);
}

TEST_F(PageSettingsTest, PaperAndOrientationChoicesShowTheirSizes) {
    Form.FormShow();
    // A5 from the list.
    Form.SizeCB->setCurrentIndex(11);
    // Changing the index in code does not emit activated, the signal of a user's choice, so it is
    // sent separately. Entry 0 is "Custom", which puts paper number 11 at index 11.
    emit Form.SizeCB->activated(11);
    EXPECT_EQ(Form.WidthE->text(), "14.8");
    EXPECT_EQ(Form.HeightE->text(), "21");
    Form.LandscapeRB->setChecked(true);
    EXPECT_EQ(Form.WidthE->text(), "21");
    EXPECT_EQ(Form.HeightE->text(), "14.8");
    EXPECT_TRUE(Form.PortraitImg->isHidden());
    EXPECT_FALSE(Form.LandscapeImg->isHidden());
    Form.accept();
    EXPECT_EQ(Page->PaperSize(), 11);
    EXPECT_EQ(Page->Orientation(), poLandscape);
    EXPECT_NEAR(Page->PaperWidth(), 210, 1e-9);
    EXPECT_NEAR(Page->PaperHeight(), 148, 1e-9);
}

TEST_F(PageSettingsTest, CustomPaperTurnsWithTheOrientation) {
    Page->SetSizeAndDimensions(256, 100, 150);
    Form.FormShow();
    EXPECT_EQ(Form.SizeCB->currentIndex(), 0);
    // Showing the page does not turn it.
    EXPECT_EQ(Form.WidthE->text(), "10");
    EXPECT_EQ(Form.HeightE->text(), "15");
    // Custom paper has no table size to look up, so turning it swaps the two fields: 10 x 15
    // becomes 15 x 10, and going back to portrait restores 10.
    Form.LandscapeRB->setChecked(true);
    EXPECT_EQ(Form.WidthE->text(), "15");
    EXPECT_EQ(Form.HeightE->text(), "10");
    Form.PortraitRB->setChecked(true);
    EXPECT_EQ(Form.WidthE->text(), "10");
}

TEST_F(PageSettingsTest, OkWithABadFieldNamesItKeepsTheDialogOpenAndChangesNothing) {
    struct Case {
        // A pointer to member names the field without an object, because every case builds its own
        // dialog.
        QLineEdit* TvekPageSettingsForm::*Edit;
        const char* Text;
        const char* Says;
    } Cases[] = {
        {&TvekPageSettingsForm::WidthE, "abc", "Width"},
        {&TvekPageSettingsForm::HeightE, "0", "Height"},
        {&TvekPageSettingsForm::MarginBottomE, "-1", "Bottom"},
        {&TvekPageSettingsForm::MarginRightE, "", "Right"},
        // Turned to landscape the paper is 29.7 cm wide: 29 + 1 cm of margins leave nothing.
        {&TvekPageSettingsForm::MarginLeftE, "29", "Left, Right"},
    };
    for (const Case& C : Cases) {
        Messages.clear();
        TvekPageSettingsForm Dialog;
        Dialog.FPage = Page.get();
        Dialog.FReport = &Report;
        Dialog.FormShow();
        // Orientation and top margin are valid changes made beside the bad field. The page must
        // still be portrait with a 12.5 mm top margin afterwards, so accept() has to check all
        // fields before it writes the first one.
        Dialog.LandscapeRB->setChecked(true);
        Dialog.MarginTopE->setText("2");
        (Dialog.*C.Edit)->setText(C.Text);
        // A known starting result makes the later check meaningful: anything other than Accepted
        // means that accept() returned without closing the dialog.
        Dialog.setResult(QDialog::Rejected);
        Dialog.accept();
        ASSERT_EQ(Messages.size(), 1) << C.Text;
        EXPECT_TRUE(Messages[0].startsWith(C.Says)) << Messages[0].toStdString();
        EXPECT_NE(Dialog.result(), QDialog::Accepted);
        EXPECT_EQ(Page->Orientation(), poPortrait) << C.Text;
        EXPECT_NEAR(Page->PaperWidth(), 210, 1e-9);
        EXPECT_NEAR(Page->TopMargin(), 12.5, 1e-9);
    }
}

} // namespace printdialogs_test
