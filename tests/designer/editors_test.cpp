// The designer's object editor dialogs and the tab order editor: what OK writes, that Cancel leaves
// the template alone, the checks made before anything applies, and the texts that must come back
// unchanged.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekPrinter.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekEditCommon.h"
#include "designer/vekEditDataBand.h"
#include "designer/vekEditExpr.h"
#include "designer/vekEditFormat.h"
#include "designer/vekEditFrame.h"
#include "designer/vekEditGroup.h"
#include "designer/vekEditHighlight.h"
#include "designer/vekEditMemo.h"
#include "designer/vekEditPage.h"
#include "designer/vekEditPicture.h"
#include "designer/vekEditStrings.h"
#include "designer/vekEditStyle.h"
#include "designer/vekEditSysMemo.h"
#include "designer/vekEditTabOrder.h"
#include "objects/vekDCtrl.h"
#include "rtl/Bitmap.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/Pictures.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Records the messages and answers an open dialog with FileName.
class TEditorDialogs : public TDialogService {
public:
    // Nothing is shown and the answer is OK, so a message cannot hold up a test. The texts are
    // kept for the tests to count and read.
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Messages << Msg;
        return mrOk;
    }
    // Answers as if the user had cancelled; the value passed in is left as it was.
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    // An empty FileName plays the user's Cancel. The filter is kept in either case, one entry for
    // each time a dialog was asked for.
    bool OpenFileDialog(TFileDialogParams& Params) override {
        Filters << Params.Filter;
        Params.FileName = FileName;
        return !FileName.isEmpty();
    }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
    QStringList Messages;
    QStringList Filters;
    QString FileName;
};

// A designer whose expression editor answers Answer.
class TTestDesigner : public TvekDesignerForm {
public:
    using TvekDesignerForm::TvekDesignerForm;
    // Stands in for the expression dialog: Asked keeps what an editor passed in, and the editor
    // gets Answer back as if the user had built it.
    QString InsertExpression(const QString& Expr) override {
        Asked << Expr;
        return Answer;
    }
    QString Answer;
    QStringList Asked;
};

// A report with one page, a text object and a dataset of two fields, in a designer window whose
// file and message dialogs are replaced.
struct TEditorRig {
    // Points into the service that was handed over to SetDialogService, so it is good only until
    // the destructor puts the earlier service back.
    TEditorDialogs* Dialogs;
    std::unique_ptr<TDialogService> SavedService;
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page;
    TvekMemoView* Memo;
    TvekUserDataSet* Customers;
    std::unique_ptr<TTestDesigner> Designer;

    TEditorRig() {
        auto Service = std::make_unique<TEditorDialogs>();
        Dialogs = Service.get();
        SavedService = SetDialogService(std::move(Service));
        // The editors' settings go to a file in the temporary folder, so each rig starts without
        // those of an earlier one. The MemoEditor test reads them back from there.
        Report.SetIniFile(Dir.filePath(QStringLiteral("editors.config")));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Memo = new TvekMemoView(Page);
        Memo->SetName(QStringLiteral("Memo1"));
        Memo->SetText(QStringLiteral("Hello\r\n"));
        Customers = new TvekUserDataSet(&Report);
        Customers->SetName(QStringLiteral("Customers"));
        Customers->SetUserName(QStringLiteral("Customers"));
        // The order counts: the tests pick fields by index, where 0 is Name and 1 is City.
        Customers->Fields()->SetText(QStringLiteral("Name\nCity\n"));
        // The editors offer the datasets of this list; as the only one added here, Customers is at
        // row 1 of the data band editor, after "[not assigned]".
        Report.DataSets()->Add(Customers);
        Designer = std::make_unique<TTestDesigner>(nullptr, &Report);
        Designer->FormShow(Designer.get());
        Designer->SetPage(Page);
    }
    ~TEditorRig() {
        // The window goes while the recording service is still in place and the report still
        // exists, so whatever it does on closing meets both.
        Designer.reset();
        SetDialogService(std::move(SavedService));
    }
    QByteArray Saved() {
        TMemoryStream S;
        Report.SaveToStream(&S);
        return S.Bytes();
    }
};

// Shows Form modally and runs Act once it is up. A form Act leaves open is closed with mrAbort.
TModalResult RunModal(TvekForm& Form, const std::function<void()>& Act) {
    // The timer runs inside the loop of ShowModal below, so Act finds the dialog open. An OK that
    // was refused leaves the form visible and so ends as mrAbort, which is how the tests tell a
    // refusal from mrOk and mrCancel.
    QTimer::singleShot(0, &Form, [&] {
        Act();
        if (Form.isVisible()) Form.SetModalResult(mrAbort);
    });
    return Form.ShowModal();
}

void Press(QAbstractButton* Ok, QAbstractButton* Cancel, TModalResult Result) {
    (Result == mrOk ? Ok : Cancel)->click();
}

// One dialog as its callers run it: Setup before the template is kept, Run shows the dialog, edits
// and closes it with Result and, on OK, copies back as the caller does.
struct TDialogCase {
    const char* Name;
    // May be null. What it changes belongs to the state the result is compared with, so it does
    // not count as an edit of the dialog.
    std::function<void(TEditorRig&)> Setup;
    std::function<void(TEditorRig&, TModalResult)> Run;
};

// Every entry has to change something the template saves when closed with OK, since the test asks
// for different bytes then. New entries therefore need values other than those the rig starts
// with.
std::vector<TDialogCase> DialogCases() {
    return {
        {"format", nullptr,
         [](TEditorRig& R, TModalResult Result) {
             TvekFormatEditorForm F(R.Designer.get());
             // The editor works on a format of its own, so nothing reaches the text object until
             // the caller copies it back after OK.
             F.Format()->Assign(R.Memo->DisplayFormat());
             F.FormShow();
             const TModalResult Got = RunModal(F, [&] {
                 F.CategoryLB->setCurrentRow(1);
                 F.FormatE->setText(QStringLiteral("%2.2f"));
                 Press(F.OkB, F.CancelB, Result);
             });
             if (Got == mrOk) R.Memo->SetDisplayFormat(F.Format());
         }},
        {"highlight", nullptr,
         [](TEditorRig& R, TModalResult Result) {
             TvekHighlightEditorForm F(R.Designer.get());
             // This editor is given the object itself and writes to it on OK, which is why no
             // copying back follows.
             F.FMemoView = R.Memo;
             F.FormShow();
             RunModal(F, [&] {
                 F.ConditionE->setText(QStringLiteral("Value > 0"));
                 F.BoldCB->setChecked(true);
                 Press(F.OKB, F.CancelB, Result);
             });
         }},
        {"memo", nullptr,
         [](TEditorRig& R, TModalResult Result) {
             TvekMemoEditorForm F(R.Designer.get());
             F.FMemoView = R.Memo;
             F.FormShow();
             const TModalResult Got = RunModal(F, [&] {
                 F.Memo->setPlainText(QStringLiteral("Other\n"));
                 // The format and highlight editors inside this dialog are changed as well, so
                 // Cancel has to drop their edits along with the text. On OK the caller copies
                 // back only the text; the dialog sees to the rest.
                 F.FormatEditor()->CategoryLB->setCurrentRow(2);
                 F.HighlightEditor()->ConditionE->setText(QStringLiteral("1 = 1"));
                 Press(F.OkB, F.CancelB, Result);
             });
             if (Got == mrOk) R.Memo->SetText(F.FText);
         }},
        {"sysmemo", [](TEditorRig& R) { R.Memo->SetText(QStringLiteral("[DATE]\r\n")); },
         [](TEditorRig& R, TModalResult Result) {
             TvekSysMemoEditorForm F(R.Designer.get());
             F.FText = R.Memo->Text();
             F.FormShow();
             const TModalResult Got = RunModal(F, [&] {
                 F.SysVariableCB->setCurrentIndex(2);
                 Press(F.OKB, F.CancelB, Result);
             });
             if (Got == mrOk) R.Memo->SetText(F.FText);
         }},
        {"page", nullptr,
         [](TEditorRig& R, TModalResult Result) {
             TvekPageEditorForm F(R.Designer.get());
             // No FormShow is called here: this editor has its fields filled once it is
             // constructed.
             RunModal(F, [&] {
                 F.MarginLeftE->setText(QStringLiteral("1.5"));
                 F.MirrorMarginsCB->setChecked(true);
                 Press(F.OKB, F.CancelB, Result);
             });
         }},
        {"databand", [](TEditorRig& R) { new TvekDataBand(R.Page); },
         [](TEditorRig& R, TModalResult Result) {
             TvekDataBandEditorForm F(R.Designer.get());
             // The cast relies on Setup having just added the band as the last object of the page;
             // nothing may be added between the two.
             F.FDataBand = static_cast<TvekDataBand*>(R.Page->Objects().back());
             F.FormShow();
             RunModal(F, [&] {
                 F.DatasetsLB->setCurrentRow(1);
                 // Called by hand, because choosing a row from code is not a click and the handler
                 // is what a click would run.
                 F.DatasetsLBClick();
                 Press(F.OkB, F.CancelB, Result);
             });
         }},
        {"group", [](TEditorRig& R) { new TvekGroupHeader(R.Page); },
         [](TEditorRig& R, TModalResult Result) {
             TvekGroupEditorForm F(R.Designer.get());
             F.FGroupHeader = static_cast<TvekGroupHeader*>(R.Page->Objects().back());
             F.FormShow();
             RunModal(F, [&] {
                 F.ExpressionRB->setChecked(true);
                 F.ExpressionE->setText(QStringLiteral("<Customers.\"City\"> + 'x'"));
                 F.StartNewPageCB->setChecked(true);
                 Press(F.OKB, F.CancelB, Result);
             });
         }},
        {"strings", nullptr,
         [](TEditorRig& R, TModalResult Result) {
             TvekStringsEditorForm F(R.Designer.get());
             // The editor holds its own lines; the page's list is read here and written by
             // GetLines after OK.
             F.SetLines(R.Page->ColumnPositions());
             const TModalResult Got = RunModal(F, [&] {
                 F.Memo->setPlainText(QStringLiteral("12\n30\n"));
                 Press(F.OkB, F.CancelB, Result);
             });
             if (Got == mrOk) F.GetLines(R.Page->ColumnPositions());
         }},
        {"picture",
         [](TEditorRig& R) {
             QImage Image(4, 3, QImage::Format_ARGB32);
             Image.fill(Qt::red);
             // The answer of the file dialog that the Load button opens in Run; without it the
             // dialog would count as cancelled.
             R.Dialogs->FileName = R.Dir.filePath(QStringLiteral("red.png"));
             Image.save(R.Dialogs->FileName);
         },
         [](TEditorRig& R, TModalResult Result) {
             TvekPictureEditorForm F(R.Designer.get());
             // Starts from a copy of the page's picture, which is replaced only after OK.
             F.Picture()->Assign(R.Page->BackPicture());
             F.UpdateImage();
             const TModalResult Got = RunModal(F, [&] {
                 F.LoadB->click();
                 Press(F.OkB, F.CancelB, Result);
             });
             if (Got == mrOk) R.Page->SetBackPicture(F.Picture());
         }},
        {"frame", nullptr,
         [](TEditorRig& R, TModalResult Result) {
             TvekFrameEditorForm F(R.Designer.get());
             F.Frame()->Assign(R.Memo->Frame());
             F.FormShow();
             const TModalResult Got = RunModal(F, [&] {
                 F.FrameAllB->click();
                 F.ShadowB->click();
                 Press(F.OkB, F.CancelB, Result);
             });
             if (Got == mrOk) R.Memo->SetFrame(F.Frame());
         }},
    };
}

} // namespace

TEST(EditorDialogs, OkAppliesAndCancelLeavesTheTemplate) {
    for (const TDialogCase& Case : DialogCases()) {
        for (TModalResult Result : {mrCancel, mrOk}) {
            SCOPED_TRACE(std::string(Case.Name) + (Result == mrOk ? " OK" : " Cancel"));
            // A new rig for each dialog and each result, so no edit or setting of one round can
            // reach the next.
            TEditorRig R;
            if (Case.Setup) Case.Setup(R);
            // Kept after Setup, so that only what the dialog does can make a difference.
            const QByteArray Before = R.Saved();
            Case.Run(R, Result);
            if (Result == mrOk)
                EXPECT_NE(R.Saved(), Before);
            else
                EXPECT_EQ(R.Saved(), Before);
            // None of these edits is a wrong one, so a message would mean that a dialog refused or
            // complained about good input.
            EXPECT_TRUE(R.Dialogs->Messages.isEmpty()) << R.Dialogs->Messages.join('\n').toStdString();
        }
    }
}

// Qt lets Enter press an auto-default button that has the focus, so a button such as Cancel or Up
// must not be one where Enter is meant for OK or for the text.
TEST(EditorDialogs, OnlyTheDefaultButtonIsAutoDefaultAndCtrlEnterCounts) {
    TEditorRig R;
    TvekPageEditorForm Page(R.Designer.get());
    EXPECT_TRUE(Page.OKB->isDefault());
    EXPECT_TRUE(Page.OKB->autoDefault());
    EXPECT_FALSE(Page.CancelB->autoDefault());
    TvekTabOrderEditorForm Tab(R.Designer.get());
    EXPECT_FALSE(Tab.UpB->autoDefault());
    EXPECT_FALSE(Tab.DownB->autoDefault());
    // OK and Cancel of the style editor are tool buttons: Enter in its list presses none of the others.
    TvekStyleEditorForm Styles(R.Designer.get());
    for (QPushButton* B : {Styles.ColorB(), Styles.FontB(), Styles.FrameB()}) {
        EXPECT_FALSE(B->autoDefault()) << B->objectName().toStdString();
        EXPECT_FALSE(B->isDefault()) << B->objectName().toStdString();
    }
    // Enter makes a line in the text editor: none of its buttons is a default one.
    TvekMemoEditorForm Memo(R.Designer.get());
    EXPECT_FALSE(Memo.OkB->autoDefault());
    EXPECT_FALSE(Memo.OkB->isDefault());
    const QKeyEvent Return(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // The Enter of the number block carries the keypad modifier as well, so comparing the
    // modifiers with Ctrl alone would miss it.
    const QKeyEvent Keypad(QEvent::KeyPress, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    const QKeyEvent Plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    const QKeyEvent CtrlShift(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(vekIsCtrlEnter(&Return));
    EXPECT_TRUE(vekIsCtrlEnter(&Keypad));
    EXPECT_FALSE(vekIsCtrlEnter(&Plain));
    // Shift makes it another key combination: Ctrl must be the only modifier apart from the keypad
    // one.
    EXPECT_FALSE(vekIsCtrlEnter(&CtrlShift));
}

TEST(PageEditor, BadLengthNamesTheFieldAndChangesNothing) {
    TEditorRig R;
    const QByteArray Before = R.Saved();
    const struct {
        // A pointer to a member, so that one table can name an edit box and each round can reach
        // it in its own new form with F.*C.Edit.
        QLineEdit* TvekPageEditorForm::*Edit;
        const char* Text;
        const char* Named;
    } Cases[] = {
        {&TvekPageEditorForm::WidthE, "abc", "Width"},
        {&TvekPageEditorForm::MarginTopE, "-1", "Top"},
        {&TvekPageEditorForm::MarginLeftE, "150", "left and right margins"},
        {&TvekPageEditorForm::ColumnWidthE, "", "Columns Width"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        R.Dialogs->Messages.clear();
        // A new form for each case, so the wrong text of the one before is not still standing in
        // another box.
        TvekPageEditorForm F(R.Designer.get());
        F.MarginRightE->setText(QStringLiteral("6")); // typed before the bad field: must not apply
        const TModalResult Got = RunModal(F, [&] {
            (F.*C.Edit)->setText(QString::fromLatin1(C.Text));
            F.OKB->click();
        });
        EXPECT_EQ(Got, mrAbort); // the dialog stayed open
        ASSERT_EQ(R.Dialogs->Messages.size(), 1);
        EXPECT_TRUE(R.Dialogs->Messages[0].contains(QLatin1String(C.Named)))
            << R.Dialogs->Messages[0].toStdString();
        // The right margin typed first is valid by itself. The bytes stay equal only if all fields
        // are checked before the first one is written.
        EXPECT_EQ(R.Saved(), Before);
    }
    // A bad position line is named too.
    TvekPageEditorForm F(R.Designer.get());
    F.ColumnPositionsM->setPlainText(QStringLiteral("0\nx\n"));
    // Validate gives the message as its result, so the check can be made without running the
    // dialog or pressing OK.
    EXPECT_TRUE(F.Validate().contains(QLatin1String("Positions")));
}

TEST(PageEditor, ColumnsPapersAndUnits) {
    TEditorRig R;
    // The numbers below rest on these sizes: 210 mm less two margins of 10 mm leaves 190 mm for
    // the columns, and a third of that is 63.33 mm.
    R.Page->SetSizeAndDimensions(9, 210, 297);
    R.Page->SetLeftMargin(10);
    R.Page->SetRightMargin(10);
    R.Designer->SetUnits(duCM);
    {
        TvekPageEditorForm F(R.Designer.get());
        EXPECT_EQ(F.WidthE->text(), "21");
        EXPECT_EQ(F.MarginLeftE->text(), "1");
        F.ColumnsNumberS->setValue(3);
        // Setting the count fills in the positions at once: the first is 0 and each next one lies
        // a column further, at 190 / 3 = 63.33 mm and 126.67 mm, shown in centimetres with two
        // decimals.
        EXPECT_EQ(F.ColumnPositionsM->toPlainText(), "0\n6.33\n12.67");
        EXPECT_EQ(F.ColumnWidthE->text(), "6.33");
        // A count of 0 is one column.
        F.ColumnsNumberS->setValue(0);
        EXPECT_EQ(F.ColumnPositionsM->toPlainText(), "0");
    }
    // In pixels the positions of 190 mm over three columns, shown and stored.
    R.Designer->SetUnits(duPixels);
    {
        TvekPageEditorForm F(R.Designer.get());
        // Pixels are counted at 96 to the inch, so 210 mm are 210 * 96 / 25.4, about 793.7.
        EXPECT_EQ(F.WidthE->text(), vekFloatToStr(210 * 96 / 25.4));
        F.ColumnsNumberS->setValue(3);
        const QStringList Lines = F.ColumnPositionsM->toPlainText().split('\n');
        ASSERT_EQ(Lines.size(), 3);
        // Turned back into millimetres, the shown text may be off by its rounding but by no more
        // than 0.01.
        EXPECT_NEAR(R.Designer->UnitsTomm(vekStrToFloat(Lines[1])), 63.33, 0.01);
        EXPECT_NEAR(R.Designer->UnitsTomm(vekStrToFloat(Lines[2])), 126.67, 0.01);
        RunModal(F, [&] { F.OKB->click(); });
    }
    EXPECT_EQ(R.Page->Columns(), 3);
    // The page holds its positions in millimetres whatever unit the dialog showed; the values
    // typed in pixels have been converted by OK.
    ASSERT_EQ(R.Page->ColumnPositions()->Count(), 3);
    EXPECT_EQ(R.Page->ColumnPositions()->Get(0), "0");
    EXPECT_NEAR(vekStrToFloat(R.Page->ColumnPositions()->Get(1)), 63.33, 0.01);
    EXPECT_NEAR(vekStrToFloat(R.Page->ColumnPositions()->Get(2)), 126.67, 0.011);
    // The paper is still number 9: the width went to pixels and back without the paper being taken
    // for a custom one.
    EXPECT_EQ(R.Page->PaperSize(), 9);
    EXPECT_NEAR(R.Page->ColumnWidth(), 63.33, 0.005);
    {
        // Typing a width makes the paper custom; choosing a paper takes the printer's size.
        TvekPageEditorForm F(R.Designer.get());
        const int A4 = F.SizeCB->currentIndex();
        F.WidthE->setText(QStringLiteral("500"));
        // Entry 0 is the custom paper. It is chosen as soon as a width is typed, and choosing the
        // paper again brings its own width back.
        EXPECT_EQ(F.SizeCB->currentIndex(), 0);
        F.SizeCB->setCurrentIndex(A4);
        EXPECT_EQ(F.WidthE->text(), vekFloatToStr(210 * 96 / 25.4));
        F.LandscapeRB->setChecked(true);
        // Turning the page swaps its sides, so the width becomes the 297 mm that were the height.
        EXPECT_EQ(F.WidthE->text(), vekFloatToStr(297 * 96 / 25.4));
        // The form has not been shown here, so isVisible() would be false for any picture;
        // isHidden() tells that this one was hidden on purpose.
        EXPECT_TRUE(F.PortraitImg->isHidden());
    }
    // Characters: widths and heights of the same length differ.
    R.Designer->SetUnits(duChars);
    EXPECT_NE(R.Designer->mmToUnits(100, true), R.Designer->mmToUnits(100, false));
    // Worked out: 100 mm * 3.77953 pixels per mm / 9.6 pixels per character = 39.37, rounded to 39
    // characters. With false the height of a character is used, hence the other result above.
    EXPECT_EQ(R.Designer->mmToUnits(100, true), std::nearbyint(100 * 3.77953 / 9.6));
    R.Designer->SetUnits(duInches);
    EXPECT_DOUBLE_EQ(R.Designer->UnitsTomm(R.Designer->mmToUnits(33)), 33);
}

// A paper number the printer does not know shows the custom entry; OK gives the subreport pages the
// same settings and Cancel gives them to neither page.
TEST(PageEditor, UnknownPaperShowsCustomAndSubreportPagesFollowOnOk) {
    for (TModalResult Result : {mrCancel, mrOk}) {
        SCOPED_TRACE(Result == mrOk ? "OK" : "Cancel");
        TEditorRig R;
        R.Designer->SetUnits(duCM);
        R.Page->SetSizeAndDimensions(999, 100, 150);
        auto* Band = new TvekDataBand(R.Page);
        auto* Inner = new TvekReportPage(&R.Report);
        Inner->SetName(QStringLiteral("Page2"));
        auto* Sub = new TvekSubreport(Band);
        // The band's subreport points to the second page, and that link is how the settings of the
        // first page reach it.
        Sub->SetPage(Inner);
        // Kept after the pages are complete but before the form is made, so opening the dialog on
        // an unknown paper must not change the template either.
        const QByteArray Before = R.Saved();
        TvekPageEditorForm F(R.Designer.get());
        TvekCustomPrinter* Printer = vekPrinters()->CurrentPrinter();
        ASSERT_NE(Printer, nullptr);
        EXPECT_EQ(F.SizeCB->currentIndex(), Printer->PaperIndex(vekCustomPaper));
        EXPECT_EQ(F.WidthE->text(), "10");
        EXPECT_EQ(F.HeightE->text(), "15");
        RunModal(F, [&] {
            F.MarginLeftE->setText(QStringLiteral("2.5"));
            F.ColumnsNumberS->setValue(2);
            Press(F.OKB, F.CancelB, Result);
        });
        if (Result == mrCancel) {
            EXPECT_EQ(R.Saved(), Before);
            continue;
        }
        for (TvekReportPage* P : {R.Page, Inner}) {
            SCOPED_TRACE(P->Name().toStdString());
            // The unknown number 999 is not written back: OK stores the custom paper for both
            // pages, with the size of 100 mm kept.
            EXPECT_EQ(P->PaperSize(), vekCustomPaper);
            EXPECT_NEAR(P->PaperWidth(), 100, 1e-6);
            // Typed as 2.5 cm and stored as 25 mm, on the page and on the subreport's page alike.
            EXPECT_NEAR(P->LeftMargin(), 25, 1e-6);
            EXPECT_EQ(P->Columns(), 2);
        }
    }
}

TEST(SysMemoEditor, BuildsTheExampleFormsAndRefusesBrokenCalls) {
    TEditorRig R;
    auto* Band = new TvekDataBand(R.Page);
    Band->SetName(QStringLiteral("MasterData1"));
    Band->SetDataSet(R.Customers);
    // The band was made after the designer took its page, so it is put into the designer's object
    // list by hand, before FormShow fills the boxes. It is the only band offered and so has index
    // 0.
    R.Designer->Objects()->Add(Band);
    TvekSysMemoEditorForm F(R.Designer.get());
    F.FormShow();
    F.AggregateRB->setChecked(true);
    // With no function and no argument chosen, the sample is just the empty brackets.
    EXPECT_EQ(F.SampleL->text(), "()");
    // Sets every control of the aggregate part and returns the call built from them. An index of
    // -1 empties a box. Flags holds two bits, 1 for counting invisible bands and 2 for the running
    // total, so 3 ticks both.
    auto Build = [&](const char* Function, const char* Expression, bool Field, bool WithBand, int Flags) {
        F.FunctionCB->setCurrentIndex(F.FunctionCB->findText(QLatin1String(Function)));
        F.DataBandCB->setCurrentIndex(WithBand ? 0 : -1);
        F.DataSetCB->setCurrentIndex(Field ? F.DataSetCB->findText("Customers") : -1);
        F.DataFieldCB->setCurrentIndex(Field ? 1 : -1);
        F.ExpressionE->setText(QLatin1String(Expression));
        F.CountInvisibleCB->setChecked(Flags & 1);
        F.RunningTotalCB->setChecked(Flags & 2);
        return F.CreateAggregate();
    };
    // The typed expression goes into the call unchanged; the lines that follow take the chosen
    // field instead, in angle brackets with its dataset.
    EXPECT_EQ(Build("SUM", "<Customers.\"Total\"> * 2", false, false, 0), "SUM(<Customers.\"Total\"> * 2)");
    EXPECT_EQ(Build("SUM", "", true, true, 0), "SUM(<Customers.\"City\">,MasterData1)");
    EXPECT_EQ(Build("AVG", "", true, true, 3), "AVG(<Customers.\"City\">,MasterData1,3)");
    // COUNT counts the rows of a band, so the band is its first argument and no field is named.
    EXPECT_EQ(Build("COUNT", "", false, true, 0), "COUNT(MasterData1)");
    EXPECT_EQ(Build("COUNT", "", false, true, 1), "COUNT(MasterData1,1)");
    // Without a band: the other functions drop the flags, COUNT keeps them after a placeholder band.
    EXPECT_EQ(Build("MAX", "", true, false, 2), "MAX(<Customers.\"City\">)");
    EXPECT_EQ(Build("COUNT", "", false, false, 2), "COUNT(0,2)");
    EXPECT_EQ(F.SampleL->text(), "COUNT(0,2)");

    // A call that cannot compile is refused at OK and the text stays.
    F.FText = QStringLiteral("kept");
    // The two broken calls are one without a function, as no entry matches the empty name, and a
    // SUM that has neither a field nor an expression to add up.
    for (const char* Function : {"", "SUM"}) {
        SCOPED_TRACE(Function);
        R.Dialogs->Messages.clear();
        const TModalResult Got = RunModal(F, [&] {
            F.AggregateRB->setChecked(true);
            Build(Function, "", false, true, 0);
            F.OKB->click();
        });
        // OK was pressed but the dialog stayed open, with one message to say why.
        EXPECT_EQ(Got, mrAbort);
        EXPECT_EQ(R.Dialogs->Messages.size(), 1);
        EXPECT_EQ(F.FText, "kept");
    }
    // The same form, after being refused twice, accepts a complete call. FText then holds it in
    // the brackets that make it an expression in a text object.
    const TModalResult Got = RunModal(F, [&] {
        Build("COUNT", "", false, true, 0);
        F.OKB->click();
    });
    EXPECT_EQ(Got, mrOk);
    EXPECT_EQ(F.FText, "[COUNT(MasterData1)]");
}

TEST(SysMemoEditor, OpensVariablesTextAndAggregateOnly) {
    TEditorRig R;
    TvekSysMemoEditorForm F(R.Designer.get());
    // Variable says whether the dialog opens in the variable mode, Entry which variable it then
    // shows, and Edit what the text box holds. The line end at the end of a text must not keep it
    // from being recognised, and is not shown in the box.
    const struct {
        const char* Text;
        bool Variable;
        int Entry;
        const char* Edit;
    } Cases[] = {
        {"[PAGE#] of [TOTALPAGES#]\r\n", true, 4, ""},
        {"[LINE#]", true, 5, ""},
        {"", true, -1, ""},
        {"Total: [SUM(<a>)]\r\n", false, -1, "Total: [SUM(<a>)]"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        F.FText = QString::fromLatin1(C.Text);
        // Emptied first, so that a text left by an earlier case cannot pass for the one FormShow
        // should have put there.
        F.TextE->clear();
        F.FormShow();
        EXPECT_EQ(F.SysVariableRB->isChecked(), C.Variable);
        EXPECT_EQ(F.TextRB->isChecked(), !C.Variable);
        EXPECT_EQ(F.SysVariableCB->currentIndex(), C.Entry);
        EXPECT_EQ(F.TextE->text(), QLatin1String(C.Edit));
    }
    // Set before FormShow, which reads it and leaves only the aggregate part to choose, under a
    // title of its own.
    F.FAggregateOnly = true;
    F.FormShow();
    EXPECT_TRUE(F.AggregateRB->isChecked());
    EXPECT_TRUE(F.SysVariableRB->isHidden());
    EXPECT_TRUE(F.TextE->isHidden());
    EXPECT_EQ(F.windowTitle(), "Insert Aggregate");
}

TEST(MemoEditor, TextsComeBackByteForByte) {
    // The edge cases of line ends: no text at all, a single empty line, and empty lines at the
    // start and at the end, which are easily lost or doubled on the way through the editor.
    for (const char* Text : {"", "\r\n", "a\r\n", "a\r\nb\r\n\r\n", "\r\n\r\nx\r\n"}) {
        SCOPED_TRACE(Text);
        TEditorRig R;
        R.Memo->SetText(QString::fromLatin1(Text));
        // Makes sure the object itself keeps the text as given, so a difference found later was
        // made by the editor.
        ASSERT_EQ(R.Memo->Text(), QLatin1String(Text));
        TvekMemoEditorForm F(R.Designer.get());
        F.FMemoView = R.Memo;
        F.FormShow();
        // Shown, the text is where the keys go, the caret after its end.
        ASSERT_EQ(RunModal(F,
                           [&] {
                               EXPECT_EQ(F.focusWidget(), F.Memo);
                               EXPECT_EQ(F.Memo->textCursor().position(), F.Memo->toPlainText().size());
                               F.OkB->click();
                           }),
                  mrOk);
        EXPECT_EQ(F.FText, QLatin1String(Text));
    }
    // Each line break becomes "\r\n", and a last line without one gets it too.
    EXPECT_EQ(vekEditorToText(QStringLiteral("a\nb")), "a\r\nb\r\n");
}

TEST(MemoEditor, ExpressionsFormatsFontAndWordWrap) {
    TEditorRig R;
    // One string holds both delimiters with a comma between them: "<%" opens an expression and
    // "%>" closes it.
    R.Memo->SetExpressionDelimiters(QStringLiteral("<%,%>"));
    R.Memo->Font()->SetName(QStringLiteral("Courier New"));
    R.Memo->Font()->SetSize(20);
    R.Designer->UseObjectFont = false;
    {
        TvekMemoEditorForm F(R.Designer.get());
        F.FMemoView = R.Memo;
        F.FormShow();
        // With UseObjectFont off, the editor shows its own font and not the 20 point Courier New
        // of the object.
        EXPECT_EQ(F.Memo->font().family(), "Arial");
        EXPECT_EQ(F.Memo->font().pixelSize(), 13);
        EXPECT_FALSE(F.WordWrapB->isChecked());
        F.Memo->clear();
        R.Designer->Answer = QStringLiteral("<Customers.\"Name\">");
        F.ExprBClick();
        EXPECT_EQ(R.Designer->Asked, QStringList{QString()});
        // A single reference loses its own angle brackets before the delimiters go around it.
        EXPECT_EQ(F.Memo->toPlainText(), "<%Customers.\"Name\"%>");
        F.Memo->clear();
        // Here the first "<" and the last ">" belong to different references. Taking them away
        // would leave A."x"> + <B."y", so the expression goes in whole.
        F.InsertExpression(QStringLiteral("<A.\"x\"> + <B.\"y\">"));
        EXPECT_EQ(F.Memo->toPlainText(), "<%<A.\"x\"> + <B.\"y\">%>");

        TvekFormat Number;
        Number.Kind = fkNumeric;
        Number.FormatStr = QStringLiteral("%2.2f");
        Number.DecimalSeparator = QStringLiteral(",");
        F.Memo->setPlainText(QStringLiteral("[Total]"));
        F.Memo->moveCursor(QTextCursor::End);
        F.InsertFormat(&Number);
        // The caret stood after the closing bracket, and the suffix was still put inside it. The
        // separator "," replaces the point of "%2.2f" to give "%2,2f".
        EXPECT_EQ(F.Memo->toPlainText(), "[Total #n%2,2f]");
        // Plain text before the caret takes the suffix where it stands; no separator means ours.
        Number.DecimalSeparator.clear();
        F.Memo->setPlainText(QStringLiteral("Sum"));
        F.Memo->moveCursor(QTextCursor::End);
        F.InsertFormat(&Number);
        EXPECT_EQ(F.Memo->toPlainText(), QStringLiteral("Sum #n%2") + FormatSettings.DecimalSeparator + "2f");
        TvekFormat Text;
        // A format left at its defaults has nothing to add, so the text stays as the call before
        // left it.
        F.InsertFormat(&Text);
        EXPECT_EQ(F.Memo->toPlainText(), QStringLiteral("Sum #n%2") + FormatSettings.DecimalSeparator + "2f");
        F.WordWrapB->click();
        EXPECT_EQ(F.Memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // Closed with Cancel on purpose: word wrap is a setting of the editor and not of the text,
        // so it is still saved, as the next lines check.
        RunModal(F, [&] { F.CancelB->click(); });
    }
    std::unique_ptr<TMemIniFile> Ini = R.Report.GetIniFile();
    EXPECT_TRUE(Ini->ReadBool(QStringLiteral("TvekMemoEditorForm"), QStringLiteral("WordWrap"), false));
    // The section of the window's place may be named with or without the namespace; either one
    // shows that it was saved.
    EXPECT_TRUE(Ini->SectionExists(QStringLiteral("Form.vekora::TvekMemoEditorForm")) ||
                Ini->SectionExists(QStringLiteral("Form.TvekMemoEditorForm")));
    R.Designer->UseObjectFont = true;
    TvekMemoEditorForm F(R.Designer.get());
    F.FMemoView = R.Memo;
    F.FormShow();
    // A second form made from the same settings file opens with word wrap on, and with the
    // object's own font now that UseObjectFont is set.
    EXPECT_TRUE(F.WordWrapB->isChecked());
    EXPECT_EQ(F.Memo->font().family(), "Courier New");
    EXPECT_EQ(F.Memo->font().pointSizeF(), 20);
}

TEST(StringsEditor, LinesComeBackByteForByte) {
    TEditorRig R;
    TStringList Lines;
    // An empty list and a list of one empty line look the same in the editor's text, but must come
    // back with 0 and 1 lines.
    for (const QStringList& Case :
         {QStringList{"a", "b", ""}, QStringList{}, QStringList{""}, QStringList{"", "x"}}) {
        Lines.Clear();
        for (const QString& S : Case) Lines.Add(S);
        TvekStringsEditorForm F(R.Designer.get());
        F.SetLines(&Lines);
        ASSERT_EQ(RunModal(F, [&] { F.OkB->click(); }), mrOk);
        TStringList Back;
        // A line already in the target list: GetLines has to replace what is there, not add to it.
        Back.Add(QStringLiteral("old"));
        F.GetLines(&Back);
        // The count is checked beside the text, so that a lost or added empty line shows by its
        // number as well.
        EXPECT_EQ(Back.Count(), Case.size());
        EXPECT_EQ(Back.Text(), Lines.Text());
    }
    // Ctrl+Enter in the text closes with OK, Escape with Cancel.
    TvekStringsEditorForm F(R.Designer.get());
    EXPECT_EQ(
        RunModal(F,
                 [&] { QTest::keyClick(F.Memo, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier); }),
        mrOk);
    // The key is sent to the text and not to the window, so this also checks that the text does
    // not keep Escape to itself.
    EXPECT_EQ(RunModal(F, [&] { QTest::keyClick(F.Memo, Qt::Key_Escape); }), mrCancel);
}

TEST(FormatAndHighlightEditors, ShowWriteBackAndTransparent) {
    TEditorRig R;
    TvekFormatEditorForm F(R.Designer.get());
    const int Foreign = 7; // a kind the four do not hold, as a damaged template could give
    // The copy below writes as many bytes as an int has; were the enumeration smaller, it would
    // run over the field after Kind.
    static_assert(sizeof(Foreign) == sizeof(TvekFormatKind));
    std::memcpy(&F.Format()->Kind, &Foreign, sizeof Foreign);
    F.Format()->FormatStr = QStringLiteral("%2.2n");
    F.FormShow();
    // A kind the editor does not know opens as the first category, which offers no samples.
    EXPECT_EQ(F.CategoryLB->currentRow(), 0);
    EXPECT_EQ(F.FormatLB->count(), 0);
    F.CategoryLB->setCurrentRow(1);
    EXPECT_EQ(F.FormatLB->count(), 4);
    EXPECT_TRUE(F.SeparatorE->isEnabled());
    F.FormatLB->setCurrentRow(3);
    F.FormatLBClick();
    EXPECT_EQ(F.FormatE->text(), "%2.2m");
    // The box takes a text, but the separator is one character: of ";," only the ";" is kept.
    F.SeparatorE->setText(QStringLiteral(";,"));
    // This is where the editor writes its controls into the format, so the checks that follow have
    // to come after it.
    F.FormHide();
    EXPECT_EQ(F.Format()->Kind, fkNumeric);
    EXPECT_EQ(F.Format()->DecimalSeparator, ";");
    F.Format()->Kind = fkDateTime;
    F.Format()->FormatStr = QStringLiteral("hh:mm");
    F.FormShow();
    EXPECT_EQ(F.FormatLB->count(), 7);
    // The stored "hh:mm" is looked up among the seven samples of the date category and found in
    // the fourth place.
    EXPECT_EQ(F.FormatLB->currentRow(), 3);
    EXPECT_FALSE(F.SeparatorE->isEnabled());
    // A sample picked with the keys is the format, as a clicked one; one matching none stays as typed.
    QTest::keyClick(F.FormatLB, Qt::Key_Down);
    EXPECT_EQ(F.FormatE->text(), "hh:mm am/pm");
    F.Format()->FormatStr = QStringLiteral("yy-mm");
    F.FormShow();
    EXPECT_EQ(F.FormatLB->currentRow(), -1);
    EXPECT_EQ(F.FormatE->text(), "yy-mm");

    R.Memo->Font()->SetName(QStringLiteral("Verdana"));
    R.Memo->Font()->SetStyle(TFontStyles{fsStrikeout});
    // A colour other than transparent, so the editor opens with the other choice set and the
    // switch to transparent below is a real change.
    R.Memo->Highlight()->SetColor(0xFF00FF00u);
    TvekHighlightEditorForm H(R.Designer.get());
    H.FMemoView = R.Memo;
    H.FormShow();
    EXPECT_TRUE(H.OtherRB->isChecked());
    H.TransparentRB->setChecked(true);
    EXPECT_FALSE(H.BackColorB->isEnabled());
    H.ItalicCB->setChecked(true);
    H.FontColorB->SetColor(0xFFFF0000u);
    // Writes the controls to the text object as if closed with OK, without running the dialog.
    H.UnhostControls(mrOk);
    // Transparent is stored as colour 0.
    EXPECT_EQ(R.Memo->Highlight()->Color(), 0u);
    EXPECT_EQ(R.Memo->Highlight()->Font()->Name(), "Verdana");
    // The highlight takes the font name of the text object, but its style comes from the boxes
    // alone: italic was ticked, and the object's strikeout does not come along.
    EXPECT_EQ(R.Memo->Highlight()->Font()->Style(), TFontStyles{fsItalic});
    EXPECT_EQ(R.Memo->Highlight()->Font()->Color(), 0xFFFF0000u);
}

TEST(DataBandAndGroupEditors, BindingsConditionsAndOptions) {
    TEditorRig R;
    auto* Band = new TvekDataBand(R.Page);
    // A row count stands for a band without data. The editor shows it as 5 and sets it to 0 once a
    // dataset is picked.
    Band->SetRowCount(5);
    TvekDataBandEditorForm D(R.Designer.get());
    D.FDataBand = Band;
    D.FormShow();
    EXPECT_EQ(D.DatasetsLB->currentRow(), 0);
    EXPECT_EQ(D.DatasetsLB->item(0)->text(), "[not assigned]");
    EXPECT_EQ(D.RecordsS->value(), 5);
    D.DatasetsLB->setCurrentRow(1);
    D.DatasetsLBClick();
    EXPECT_EQ(D.RecordsS->value(), 0);
    // An entry picked with the keyboard resets the count the same way; "[not assigned]" keeps it.
    D.RecordsS->setValue(7);
    QTest::keyClick(D.DatasetsLB, Qt::Key_Up);
    EXPECT_EQ(D.DatasetsLB->currentRow(), 0);
    EXPECT_EQ(D.RecordsS->value(), 7);
    QTest::keyClick(D.DatasetsLB, Qt::Key_Down);
    EXPECT_EQ(D.DatasetsLB->currentRow(), 1);
    EXPECT_EQ(D.RecordsS->value(), 0);
    // Sends the list's own signal for a double click, which has to close the dialog as OK would.
    ASSERT_EQ(RunModal(D, [&] { D.DatasetsLB->itemDoubleClicked(D.DatasetsLB->item(1)); }), mrOk);
    EXPECT_EQ(Band->DataSet(), R.Customers);

    auto* Group = new TvekGroupHeader(R.Page);
    // In this form the editor can take the condition apart into a dataset and a field it knows, so
    // it opens in the data field mode.
    Group->FCondition = QStringLiteral("Customers.\"City\"");
    Group->FOutlineText = QStringLiteral("custom");
    TvekGroupEditorForm G(R.Designer.get());
    G.FGroupHeader = Group;
    G.FormShow();
    EXPECT_TRUE(G.DataFieldRB->isChecked());
    EXPECT_EQ(G.DataSetCB->currentText(), "Customers");
    EXPECT_EQ(G.DataFieldCB->currentText(), "City");
    EXPECT_FALSE(G.ExpressionE->isEnabled());
    EXPECT_TRUE(G.OutlineCB->isChecked());
    G.DataFieldCB->setCurrentIndex(0);
    ASSERT_EQ(RunModal(G, [&] { G.OKB->click(); }), mrOk);
    EXPECT_EQ(Group->FCondition, "Customers.\"Name\"");
    // The outline text follows the new condition: the text "custom" only decided that the box was
    // ticked and is replaced on OK.
    EXPECT_EQ(Group->FOutlineText, "Customers.\"Name\"");
    // An unknown dataset opens as an expression; data field mode without a field keeps it.
    Group->FCondition = QStringLiteral("Orders.\"Id\"");
    G.FormShow();
    EXPECT_TRUE(G.ExpressionRB->isChecked());
    EXPECT_EQ(G.ExpressionE->text(), "Orders.\"Id\"");
    R.Designer->Answer = QStringLiteral("<Customers.\"Name\"> + 1");
    // The button inside the edit box asks the designer for an expression; the answer prepared
    // above takes the place of the old text.
    G.ExpressionE->Button()->click();
    EXPECT_EQ(G.ExpressionE->text(), "<Customers.\"Name\"> + 1");
    ASSERT_EQ(RunModal(G,
                       [&] {
                           G.DataFieldRB->setChecked(true);
                           G.DataSetCB->setCurrentIndex(-1);
                           G.OutlineCB->setChecked(false);
                           G.OKB->click();
                       }),
              mrOk);
    EXPECT_EQ(Group->FCondition, "<Customers.\"Name\"> + 1");
    // Clearing the box removes the outline text instead of leaving the old one.
    EXPECT_TRUE(Group->FOutlineText.isEmpty());
}

// The field list chooses no field by itself: a new group closed with OK stays without condition, and a
// dataset picked in the data field mode without a field keeps the expression.
TEST(GroupEditor, NoFieldIsChosenUntilTheUserPicksOne) {
    TEditorRig R;
    auto* Group = new TvekGroupHeader(R.Page);
    TvekGroupEditorForm G(R.Designer.get());
    G.FGroupHeader = Group;
    G.FormShow();
    // The first dataset is chosen for a new group but no field of it, although both fields are
    // offered. OK then has nothing to write.
    EXPECT_EQ(G.DataSetCB->currentText(), "Customers");
    EXPECT_EQ(G.DataFieldCB->count(), 2);
    EXPECT_EQ(G.DataFieldCB->currentIndex(), -1);
    ASSERT_EQ(RunModal(G, [&] { G.OKB->click(); }), mrOk);
    EXPECT_EQ(Group->FCondition, "");

    // No dataset and field can be read from this, so the dialog opens with it as an expression.
    // That is the text to be kept when no field is picked.
    Group->FCondition = QStringLiteral("[Page#] div 10");
    G.FormShow();
    ASSERT_TRUE(G.ExpressionRB->isChecked());
    ASSERT_EQ(RunModal(G,
                       [&] {
                           G.DataFieldRB->setChecked(true);
                           G.DataSetCB->setCurrentIndex(0);
                           EXPECT_EQ(G.DataFieldCB->currentIndex(), -1);
                           G.OKB->click();
                       }),
              mrOk);
    EXPECT_EQ(Group->FCondition, "[Page#] div 10");
    // The same steps again with a field picked: now the expression gives way to it, which shows
    // that the field alone made the difference.
    G.FormShow();
    ASSERT_EQ(RunModal(G,
                       [&] {
                           G.DataFieldRB->setChecked(true);
                           G.DataSetCB->setCurrentIndex(0);
                           G.DataFieldCB->setCurrentIndex(1);
                           G.OKB->click();
                       }),
              mrOk);
    EXPECT_EQ(Group->FCondition, "Customers.\"City\"");
}

TEST(PictureAndFrameEditors, LoadingClearingAndLines) {
    TEditorRig R;
    TvekPictureEditorForm P(R.Designer.get());
    // There is no picture yet that could be copied.
    EXPECT_FALSE(P.CopyB->isEnabled());
    EXPECT_FALSE(P.PasteB->isEnabled());
    QImage Image(5, 2, QImage::Format_ARGB32);
    Image.fill(Qt::blue);
    const QString Good = R.Dir.filePath(QStringLiteral("blue.png"));
    ASSERT_TRUE(Image.save(Good));
    R.Dialogs->FileName = Good;
    P.LoadBClick();
    EXPECT_EQ(P.Picture()->Width(), 5);
    // Loads a file of these bytes through the dialog.
    const auto LoadBytes = [&](const char* Name, const QByteArray& Bytes) {
        QFile F(R.Dir.filePath(QLatin1String(Name)));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        // Closed before the editor reads the file, so the bytes have left the buffer.
        F.close();
        R.Dialogs->FileName = F.fileName();
        P.LoadBClick();
    };
    LoadBytes("bad.png", "not a picture");
    EXPECT_EQ(R.Dialogs->Messages.size(), 1);
    // The name ends in .png but the content is no picture. The width of 5 from blue.png shows that
    // a failed load does not clear what was there.
    EXPECT_EQ(P.Picture()->Width(), 5); // the old picture stays
    P.ClearBClick();
    EXPECT_TRUE(P.Picture()->IsEmpty());
    const QString Filter = R.Dialogs->Filters.value(0);
    EXPECT_EQ(Filter, QLatin1String("Pictures (*.bmp *.jpg *.png *.ico *.wmf *.emf)|"
                                    "*.bmp;*.jpg;*.png;*.ico;*.wmf;*.emf|All files|*.*"));
    // A kind offered that the codecs cannot read is said, and the picture stays.
    LoadBytes("drawing.wmf", QByteArray("\xd7\xcd\xc6\x9a\0\0", 6));
    EXPECT_EQ(R.Dialogs->Messages.size(), 2);
    EXPECT_TRUE(P.Picture()->IsEmpty());

    R.Dialogs->Messages.clear();
    TvekFrameEditorForm F(R.Designer.get());
    F.Frame()->SetTyp(TvekFrameTypes{ftLeft});
    F.FormShow();
    // FormShow presses the buttons that match the frame: only the left line was set.
    EXPECT_TRUE(F.FrameLeftB->isChecked());
    EXPECT_FALSE(F.FrameTopB->isChecked());
    // "Left Line" and a width: only the left line.
    F.FrameWidthCB->setEditText(QStringLiteral("3"));
    F.BClick(9);
    EXPECT_EQ(F.Frame()->LeftLine()->Width(), 3);
    EXPECT_EQ(F.Frame()->TopLine()->Width(), 1);
    // "All Frame Lines" and a colour: all four.
    F.FrameLineCB->setCurrentIndex(0);
    F.FrameColorB->Choose();
    ASSERT_NE(F.FrameColorB->Selector(), nullptr);
    // The point lies in a cell of 18 pixels after an edge of 5: x = 5 + 36 + 3 = 44 is column 2, y
    // = 5 + 18 + 3 = 26 is row 1. With eight colours to a row this is entry 8 + 2 = 10.
    F.FrameColorB->Selector()->Click(5 + 18 * 2 + 3, 5 + 18 + 3); // row 1, column 2
    const TAlphaColor Picked = vekSelectorColors()[8 + 2];
    ASSERT_NE(Picked, 0xFF000000u);
    EXPECT_EQ(F.FrameColorB->Color(), Picked);
    // The width 3 has now reached the other lines too, where the top one still had 1 before: with
    // all lines chosen, the values in the boxes go to the four of them.
    for (TvekFrameType T : {ftLeft, ftRight, ftTop, ftBottom}) {
        EXPECT_EQ(F.Frame()->Line(T)->Color(), Picked);
        EXPECT_EQ(F.Frame()->Line(T)->Width(), 3);
    }
    F.BClick(80, fsDot);
    EXPECT_EQ(F.Frame()->BottomLine()->Style(), fsDot);
    F.FrameAllB->click();
    EXPECT_TRUE(F.FrameTopB->isChecked());
    F.FrameNoB->click();
    EXPECT_TRUE(F.Frame()->Typ().IsEmpty());
    // Taking the lines away only switches them off. Their colour stays, so a line put back later
    // looks as before.
    EXPECT_EQ(F.Frame()->RightLine()->Color(), Picked);
    // A width that is no number: said, and nothing changes; OK refuses it.
    F.ShadowWidthCB->setEditText(QStringLiteral("wide"));
    F.BClick(12);
    // The shadow keeps its width of 4, as the text in the box cannot be read as a number.
    EXPECT_EQ(F.Frame()->ShadowWidth(), 4);
    ASSERT_EQ(R.Dialogs->Messages.size(), 1);
    EXPECT_TRUE(R.Dialogs->Messages[0].contains(QLatin1String("Shadow width")));
    EXPECT_EQ(RunModal(F,
                       [&] {
                           F.ShadowWidthCB->setEditText(QStringLiteral("wide"));
                           F.FrameWidthCB->setEditText(QStringLiteral("2"));
                           F.OkB->click();
                       }),
              mrAbort);
    // The frame width 2 was a good value, yet it was not applied: one wrong box keeps OK from
    // writing any of them.
    EXPECT_EQ(F.Frame()->LeftLine()->Width(), 3);
}

TEST(TabOrderEditor, RenumbersTheControlsAndCancelRestores) {
    TEditorRig R;
    auto* Dialog = new TvekDialogPage(&R.Report);
    Dialog->SetName(QStringLiteral("DialogPage1"));
    R.Designer->SetPage(Dialog);
    std::vector<TvekDialogControl*> Edits;
    for (int I = 1; I <= 3; ++I) {
        auto* E = new TvekEditControl(Dialog);
        E->SetName(QStringLiteral("Edit%1").arg(I));
        Edits.push_back(E);
        if (I == 1) new TvekUserDataSet(Dialog); // not listed, keeps its place
    }
    // Four objects in this order: Edit1, the dataset, Edit2, Edit3.
    const std::vector<TvekComponent*> Original = Dialog->Objects();
    // Tells whether the controls follow one another in the focus chain of the window in the given
    // order. The numbers count from 0 into Edits, so {2, 0, 1} means Edit3, Edit1, Edit2.
    auto Chain = [&](std::initializer_list<int> Order) {
        std::vector<int> O(Order);
        for (size_t I = 1; I < O.size(); ++I)
            if (Edits[O[I - 1]]->Control()->nextInFocusChain() != Edits[O[I]]->Control()) return false;
        return true;
    };
    for (TModalResult Result : {mrOk, mrCancel}) {
        SCOPED_TRACE(Result == mrOk ? "OK" : "Cancel");
        // Both rounds use the same page, and OK has left it in the new order, so each round starts
        // by putting the first one back.
        Dialog->SetObjectOrder(Original);
        TvekTabOrderEditorForm F(R.Designer.get());
        // Three entries for four objects, as the dataset is not a control.
        ASSERT_EQ(F.ControlsLB->count(), 3);
        EXPECT_TRUE(F.ControlsLB->item(0)->text().startsWith(QLatin1String("Edit1: ")));
        const TModalResult Got = RunModal(F, [&] {
            F.ControlsLB->setCurrentRow(2);
            F.UpBClick(); // Edit1 Edit3 Edit2
            F.UpBClick(); // Edit3 Edit1 Edit2
            F.UpBClick(); // first: nothing
            EXPECT_EQ(F.ControlsLB->currentRow(), 0);
            // The moves act on the page at once, while the dialog is still open. That is why
            // Cancel has work to do: it must put the old order back.
            EXPECT_TRUE(Chain({2, 0, 1}));
            const std::vector<TvekComponent*> Now = Dialog->Objects();
            EXPECT_EQ(Now[0], Edits[2]);
            EXPECT_EQ(Now[1], Original[1]); // the dataset between them stays
            EXPECT_EQ(Now[2], Edits[0]);
            EXPECT_EQ(Now[3], Edits[1]);
            F.ControlsLB->setCurrentRow(2);
            F.DownBClick(); // last: nothing
            Press(F.OkB, F.CancelB, Result);
        });
        EXPECT_EQ(Got, Result);
        // The window's focus starts at the first control.
        EXPECT_EQ(Dialog->Form()->nextInFocusChain(), Edits[Result == mrOk ? 2 : 0]->Control());
        if (Result == mrOk) {
            EXPECT_EQ(Dialog->Objects()[0], Edits[2]);
            EXPECT_TRUE(Chain({2, 0, 1}));
        } else {
            // The order is back as a whole, the dataset's place included, and the focus chain has
            // followed it.
            EXPECT_EQ(Dialog->Objects(), Original);
            EXPECT_TRUE(Chain({0, 1, 2}));
        }
    }
    // A new order has to name the objects of the page in full; a list with one of the four is
    // refused with an exception.
    EXPECT_THROW(Dialog->SetObjectOrder({Edits[0]}), Exception);
    // A page with no controls lists nothing, and the buttons do nothing.
    R.Designer->SetPage(R.Page);
    TvekTabOrderEditorForm Empty(R.Designer.get());
    EXPECT_EQ(Empty.ControlsLB->count(), 1 - 1);
    Empty.UpBClick();
    Empty.DownBClick();
}

// F1 is the help key of these dialogs, also while their list or text has the focus; a key they do not
// use goes on unhandled.
TEST(EditorDialogs, TheExpressionStyleAndTabOrderEditorsTakeTheHelpKey) {
    TEditorRig R;
    TvekExprEditorForm Expr(R.Designer.get(), &R.Report);
    TvekStyleEditorForm Styles(R.Designer.get());
    Styles.FormShow();
    TvekTabOrderEditorForm Tab(R.Designer.get());
    const struct {
        const char* Name;
        // The widget the key is sent to. It lies inside the dialog, so the key has to get from
        // there to the code that handles help.
        QWidget* Focus;
    } Cases[] = {{"expression", Expr.ExprMemo}, {"styles", Styles.StylesTV()}, {"tab order", Tab.ControlsLB}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        for (const Qt::Key Key : {Qt::Key_F1, Qt::Key_F12}) {
            QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
            // Handled before the call returns. Qt offers a key that a widget ignores to its
            // parent, and the event stays unaccepted when nobody on that way uses it, as with F12.
            QApplication::sendEvent(C.Focus, &Press);
            EXPECT_EQ(Press.isAccepted(), Key == Qt::Key_F1) << Key;
        }
    }
}

// Pictures for a person to look at, on a real display.
TEST(EditorDialogsDisplay, TextEditorAndPageOptionsPictures) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TEditorRig R;
    R.Memo->SetText(
        QStringLiteral("Invoice [<Customers.\"Name\">]\r\nTotal: [SUM(<Customers.\"Total\">)]\r\n"));
    // The picture has to be taken while the form is up, so it is done inside the modal run.
    // Closing with mrCancel keeps the template as it was for the next picture.
    auto Shoot = [&](TvekForm& F, const QString& Name) {
        RunModal(F, [&] {
            F.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
            QApplication::processEvents();
            const QImage Shot = F.grab().toImage();
            EXPECT_TRUE(vek_test::SavePicture(Shot, Name));
            // A check against an empty or collapsed window; the rest is for the eye.
            EXPECT_GT(Shot.width(), 200);
            F.SetModalResult(mrCancel);
        });
    };
    TvekMemoEditorForm M(R.Designer.get());
    M.FMemoView = R.Memo;
    M.FormShow();
    Shoot(M, QStringLiteral("editor-memo.png"));
    TvekPageEditorForm P(R.Designer.get());
    Shoot(P, QStringLiteral("editor-page.png"));
    // The form of the picture before is used again, now on its second tab with three columns
    // filled in.
    P.TabControl1->setCurrentIndex(1);
    P.ColumnsNumberS->setValue(3);
    Shoot(P, QStringLiteral("editor-page-columns.png"));
    // A new group: the dataset is chosen, the field box waits for a pick.
    auto* Group = new TvekGroupHeader(R.Page);
    TvekGroupEditorForm G(R.Designer.get());
    G.FGroupHeader = Group;
    G.FormShow();
    EXPECT_EQ(G.DataFieldCB->currentText(), "");
    Shoot(G, QStringLiteral("editor-group-new.png"));
}
