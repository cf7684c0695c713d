// Report scripts during a build: a template's script changes texts and variables and asks the engine,
// and a dialog page shown before the build decides whether it goes on.

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/vekClassRTTI.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekQtDialogs.h"
#include "core/report/vekReport.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Streams.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/core/objects/vekDialogTestControls.h"
#include "tests/support/FormsScript.h"
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace vekora;

namespace vekReportScript_test {

// Page1 with a report title of Height, named ReportTitle1.
TvekReportTitle* AddTitle(TvekReport& Report, double Height) {
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    auto* Title = new TvekReportTitle(&Report);
    Title->SetParent(Page);
    Title->SetName(QStringLiteral("ReportTitle1"));
    Title->SetHeight(Height);
    return Title;
}

void SetScript(TvekReport& Report, const QStringList& Lines) {
    TStringList Script;
    for (const QString& Line : Lines) Script.Add(Line);
    Report.SetScriptText(&Script);
    Report.SetScriptLanguage(QStringLiteral("PascalScript"));
}

// Loads the template saved in Template into Report and builds it, keeping what the script wrote.
bool BuildSaved(TMemoryStream& Template, TvekReport& Report) {
    Template.SetPosition(0);
    Report.LoadFromStream(&Template);
    Report.EngineOptions()->DestroyForms = false; // keep what the script wrote, to look at it
    Report.EngineOptions()->NewSilentMode = simReThrow;
    return Report.PrepareReport();
}

} // namespace vekReportScript_test

using namespace vekReportScript_test;

// The script of a template, saved and loaded again, reads and writes Memo1.Text, Report.Variables['X'] and
// Engine.FreeSpace while the report builds.
TEST(VekReportScript, TemplateScriptReachesObjectsVariablesAndEngine) {
    TMemoryStream Template;
    {
        TvekReport Source;
        auto* Title = AddTitle(Source, 40);
        Title->FOnBeforePrint = QStringLiteral("TitleBeforePrint");
        auto* Memo = new TvekMemoView(&Source);
        Memo->SetParent(Title);
        Memo->SetName(QStringLiteral("Memo1"));
        Memo->SetBounds(0, 0, 200, 20);
        Memo->SetText(QStringLiteral("before"));
        auto* Sum = new TvekMemoView(&Source);
        Sum->SetParent(Title);
        Sum->SetName(QStringLiteral("Memo2"));
        Sum->SetBounds(0, 20, 200, 20);
        Sum->SetText(QStringLiteral("[20 + 22]"));
        Source.Variables()->SetVariable(QStringLiteral("X"), Variant(41));
        SetScript(Source, {"procedure TitleBeforePrint(Sender: TvekComponent);", "begin",
                           "  Memo1.Text := Trim(Memo1.Text) + ' changed';",
                           "  Report.Variables['X'] := Report.Variables['X'] + 1;",
                           "  Report.Variables['Space'] := Engine.FreeSpace;", "  Engine.AddAnchor('title');",
                           "  Report.Variables['AnchorPage'] := Engine.GetAnchorPage('title');",
                           "  Outline.AddItem('Title');",
                           "  Report.Variables['Sum'] := Report.Calc('1 + 2');", "end;", "begin", "end."});
        Source.SaveToStream(&Template);
    }
    TvekReport Report;
    ASSERT_TRUE(BuildSaved(Template, Report));
    auto* Memo = dynamic_cast<TvekMemoView*>(Report.FindObject(QStringLiteral("Memo1")));
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Memo->Text().trimmed(), QStringLiteral("before changed"));
    EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("X")).ToInt(), 42);
    const double Space = Report.Variables()->Variables(QStringLiteral("Space")).ToDouble();
    EXPECT_GT(Space, 0);
    EXPECT_LT(Space, 1200);
    EXPECT_GE(Report.PreviewPages()->GetCount(), 1);
    EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("AnchorPage")).ToInt(), 1);
    EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("Sum")).ToInt(), 3);
    auto* Pages = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
    ASSERT_NE(Pages, nullptr);
    // The value a text object computed last is its Value for scripts.
    TtlScript After;
    After.AddRTTI();
    After.AddObject(QStringLiteral("Memo2"), Report.FindObject(QStringLiteral("Memo2")));
    EXPECT_EQ(After.Evaluate(QStringLiteral("Memo2.Value")).ToInt(), 42);
    Pages->GetOutline()->LevelRoot();
    ASSERT_EQ(Pages->GetOutline()->Count(), 1);
    QString Text;
    int OutlinePage = -1, Top = -1;
    Pages->GetOutline()->GetItem(0, Text, OutlinePage, Top);
    EXPECT_EQ(Text, QStringLiteral("Title"));
    EXPECT_EQ(OutlinePage, 0);
}

// Print events run for the objects that name a routine, each its own, while objects of other classes
// and objects naming none come between them.
TEST(VekReportScript, PrintEventsRunForEachObjectThatNamesOne) {
    TMemoryStream Template;
    {
        TvekReport Source;
        auto* Title = AddTitle(Source, 100);
        Title->FOnAfterPrint = QStringLiteral("TitleAfter");
        const struct {
            bool System;
            const char* Before;
            const char* After;
        } Objects[] = {{false, "FirstBefore", ""},
                       {false, "", ""},
                       {true, "", "ThirdAfter"},
                       {false, "FourthBefore", ""},
                       {true, "", ""}};
        int N = 0;
        for (const auto& O : Objects) {
            TvekCustomMemoView* M = O.System ? static_cast<TvekCustomMemoView*>(new TvekSysMemoView(&Source))
                                             : new TvekMemoView(&Source);
            M->SetParent(Title);
            M->SetName(QStringLiteral("Text%1").arg(++N));
            M->SetBounds(0, N * 18, 200, 18);
            M->FOnBeforePrint = QString::fromUtf8(O.Before);
            M->FOnAfterPrint = QString::fromUtf8(O.After);
        }
        // Each routine appends its digit to the number Order: the digits give the order they ran in.
        SetScript(Source, {"procedure Note(D: Integer);",
                           "begin",
                           "  Report.Variables['Order'] := Report.Variables['Order'] * 10 + D;",
                           "end;",
                           "procedure FirstBefore(Sender: TvekComponent);",
                           "begin",
                           "  Note(1);",
                           "end;",
                           "procedure ThirdAfter(Sender: TvekComponent);",
                           "begin",
                           "  Note(3);",
                           "end;",
                           "procedure FourthBefore(Sender: TvekComponent);",
                           "begin",
                           "  Note(4);",
                           "end;",
                           "procedure TitleAfter(Sender: TvekComponent);",
                           "begin",
                           "  Note(9);",
                           "end;",
                           "begin",
                           "end."});
        Source.Variables()->SetVariable(QStringLiteral("Order"), Variant(0));
        Source.SaveToStream(&Template);
    }
    TvekReport Report;
    ASSERT_TRUE(BuildSaved(Template, Report));
    EXPECT_EQ(Report.Variables()->Variables(QStringLiteral("Order")).ToInt(), 1439);
}

// The dialog page shows before the build; its button's OnClick sets the modal result, and a cancelled
// dialog stops the build.
TEST(VekReportScript, DialogPageDecidesWhetherTheBuildGoesOn) {
    struct Case {
        const char* Result;
        bool Built;
    };
    for (const Case& C : {Case{"mrOk", true}, Case{"mrCancel", false}}) {
        // Dialogs show in a program that shows windows.
        TDialogServiceOverride Windows(std::make_unique<TQtDialogService>());
        TvekReport Report;
        Report.EngineOptions()->NewSilentMode = simSilent;
        Report.EngineOptions()->DestroyForms = false; // the timer below holds the page and the button
        auto* Dialog = new TvekDialogPage(&Report);
        Dialog->SetName(QStringLiteral("DialogPage1"));
        Dialog->SetBounds(0, 0, 240, 120);
        auto* Button = new TvekTestButtonControl(&Report);
        Button->SetParent(Dialog);
        Button->SetName(QStringLiteral("OkButton"));
        Button->SetBounds(20, 20, 80, 24);
        Button->FOnClick = QStringLiteral("OkButtonClick");
        AddTitle(Report, 30);
        SetScript(Report, {"var Clicked: Boolean;", "procedure OkButtonClick(Sender: TvekComponent);",
                           "begin", "  Clicked := True;",
                           QStringLiteral("  DialogPage1.ModalResult := %1;").arg(QLatin1String(C.Result)),
                           "end;", "begin", "end."});
        // Click the button once the dialog shows.
        int Clicks = 0;
        QTimer Clicker;
        Clicker.setInterval(1);
        QObject::connect(&Clicker, &QTimer::timeout, [&] {
            if (Clicks == 0 && Dialog->Form() != nullptr && Dialog->Form()->isVisible()) {
                ++Clicks;
                Button->Button()->click();
            }
        });
        Clicker.start();
        const bool Built = Report.PrepareReport();
        Clicker.stop();
        EXPECT_EQ(Clicks, 1) << C.Result;
        EXPECT_EQ(Built, C.Built) << C.Result;
    }
}

// Without windows a script's own DialogPage1.ShowModal cannot be answered: it returns at once as
// cancelled (twice in a row too) and the build goes on.
TEST(VekReportScript, ScriptShowModalWithoutWindowsIsCancelled) {
    TvekReport Report;
    Report.EngineOptions()->NewSilentMode = simReThrow;
    auto* Dialog = new TvekDialogPage(&Report);
    Dialog->SetName(QStringLiteral("DialogPage1"));
    AddTitle(Report, 30);
    SetScript(Report, {"var a, b: Integer;", "begin", "  a := DialogPage1.ShowModal;",
                       "  b := DialogPage1.ShowModal;", "end."});
    ASSERT_TRUE(Report.PrepareReport()) << Report.Errors()->Text().toStdString();
    EXPECT_EQ(Report.Script()->GetVariables(QStringLiteral("a")).ToInt(), int(mrCancel));
    EXPECT_EQ(Report.Script()->GetVariables(QStringLiteral("b")).ToInt(), int(mrCancel));
    EXPECT_EQ(Report.PreviewPages()->Count(), 1);
}

// A report's script builds a form with controls: form events, published properties over the widgets,
// list and combo items, memo lines, painting, fonts, line metrics, cloning and animation.
TEST(VekReportScript, FormsAndControlsOfTheScript) {
    if (!QFile::exists(QString::fromLatin1(vek_test::FormsScriptFontFile))) GTEST_SKIP() << "no DejaVu Sans";
    TvekReport Report;
    Report.EngineOptions()->NewSilentMode = simReThrow;
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    const QStringList Lines = vek_test::FormsScriptText().split(u'\n');
    ASSERT_FALSE(Lines.isEmpty());
    SetScript(Report, Lines);
    ASSERT_TRUE(Report.PrepareReport());
    TtlScript* S = Report.Script();
    EXPECT_EQ(S->GetVariables(QStringLiteral("Log")).ToString().toStdString(), vek_test::FormsScriptLog);

    // The widgets behind the properties.
    auto* Form = dynamic_cast<TtlCommonCustomForm*>(tlObjectOf(S->GetVariables(QStringLiteral("F"))));
    ASSERT_NE(Form, nullptr);
    const Qt::WindowFlags Flags = Form->Form()->windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(Flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(Flags & Qt::WindowMaximizeButtonHint);
    auto* Label = dynamic_cast<TtlControl*>(tlObjectOf(S->GetVariables(QStringLiteral("Lb"))));
    ASSERT_NE(Label, nullptr);
    EXPECT_EQ(Label->Widget()->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(Label->Widget()->font().pixelSize(), 20);
    EXPECT_EQ(Label->Widget()->cursor().shape(), Qt::PointingHandCursor);
    auto* Effect = qobject_cast<QGraphicsOpacityEffect*>(Label->Widget()->graphicsEffect());
    ASSERT_NE(Effect, nullptr);
    EXPECT_DOUBLE_EQ(Effect->opacity(), 0.5);
    auto* List = dynamic_cast<TtlControl*>(tlObjectOf(S->GetVariables(QStringLiteral("L"))));
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(static_cast<QListWidget*>(List->Widget())->selectedItems().size(), 2);
    // The button painted itself onto the bitmap.
    auto* Bitmap = dynamic_cast<TBitmap*>(tlObjectOf(S->GetVariables(QStringLiteral("Bmp"))));
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_EQ(qAlpha(Bitmap->Image().pixel(50, 25)), 255);
    // The button's modal result closes its form.
    auto* Button = dynamic_cast<TtlControl*>(tlObjectOf(S->GetVariables(QStringLiteral("B"))));
    ASSERT_NE(Button, nullptr);
    Form->Show();
    static_cast<QPushButton*>(Button->Widget())->click();
    EXPECT_EQ(Form->ModalResult(), 1);
    delete Form;
}
