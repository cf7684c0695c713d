// Debugging from the script page: a run stops before the line asked for (a step, the caret's line, a
// breakpoint), goes on from there, stops for good, and the evaluate window sees the standing run's
// variables; outside a run it evaluates against the report's script.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekEvaluateForm.h"
#include "designer/vekWatchForm.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A preview window that only counts how often a built report was shown.
class TDebugPreviewForm : public TvekCustomPreviewForm {
public:
    explicit TDebugPreviewForm(TvekReport* R) : FReport(R) {}
    TvekCustomPreview* Preview() override { return nullptr; }
    void Init() override {}
    void SetMessageText(const QString&, bool) override {}
    TModalResult ShowModal() override {
        ++Shown;
        if (FReport->BuildTimerActive()) FReport->OnTimer();
        return mrOk;
    }
    static inline int Shown = 0;

private:
    TvekReport* FReport;
};

// Lines 12 to 14 run in the main block; the band's handler (lines 7 and 8) runs while the engine prints.
const QStringList DebugScript = {
    "var",                                                   // 1
    "  i: Integer;",                                         // 2
    "",                                                      // 3
    "procedure Title1OnBeforePrint(Sender: TvekComponent);", // 4
    "var j: Integer;",                                       // 5
    "begin",                                                 // 6
    "  j := i * 7;",                                         // 7
    "  j := j + 1;",                                         // 8
    "end;",                                                  // 9
    "",                                                      // 10
    "begin",                                                 // 11
    "  i := 1;",                                             // 12
    "  i := i + 1;",                                         // 13
    "  ShowMessage('main block ran to its end');",           // 14
    "end.",                                                  // 15
};

struct TDebugRig {
    std::function<TvekCustomPreviewForm*(TvekReport*)> SavedFactory;
    std::unique_ptr<TDialogService> SavedDialogs;
    TRecordingDialogs* Dialogs;
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    explicit TDebugRig(const QStringList& Script = DebugScript) {
        SavedFactory = vekReportServices().CreatePreviewForm;
        vekReportServices().CreatePreviewForm = [](TvekReport* R) { return new TDebugPreviewForm(R); };
        auto D = std::make_unique<TRecordingDialogs>();
        Dialogs = D.get();
        SavedDialogs = SetDialogService(std::move(D));
        TDebugPreviewForm::Shown = 0;
        Report.SetShowProgress(false);
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        auto* Band = new TvekReportTitle(Page);
        Band->SetName(QStringLiteral("Title1"));
        Band->SetBounds(0, 20, 700, 40);
        Band->FOnBeforePrint = QStringLiteral("Title1OnBeforePrint");
        // Its expression runs in a script of its own, whose lines are none of the script page's.
        auto* Memo = new TvekMemoView(Band);
        Memo->SetName(QStringLiteral("Memo1"));
        Memo->SetBounds(0, 0, 200, 20);
        Memo->Memo()->SetText(QStringLiteral("[i * 2]"));
        TStringList Lines;
        for (const QString& L : Script) Lines.Add(L);
        Report.SetScriptText(&Lines);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(nullptr);
    }
    ~TDebugRig() {
        Form.reset();
        SetDialogService(std::move(SavedDialogs));
        vekReportServices().CreatePreviewForm = SavedFactory;
    }
    TtlSyntaxMemo* Memo() const { return Form->CodeWindow(); }
    void Trigger(const char* Name) const { Form->Action(QLatin1String(Name))->trigger(); }
    bool MainBlockEnded() const {
        for (const QString& M : Dialogs->Messages)
            if (M.contains(QStringLiteral("main block ran to its end"))) return true;
        return false;
    }
};

// Runs one action at each pause of the run, in order, and notes the line of every pause. A pause with no
// action left stops the run, so a test that stops more often than it expects cannot hang.
struct TPauseDriver {
    TvekDesignerForm* Form;
    std::vector<std::function<void()>> Actions;
    std::vector<int> Lines;
    std::vector<int> ActiveLines;
    size_t Next = 0;
    bool Busy = false;
    // A pause whose action asked the run to go on is not counted again while it winds down: the run
    // leaves its pause only when the key's command is handled, which comes later on a loaded machine.
    // (The runs these tests drive never stop twice in a row on one line.)
    int HandledLine = -1;
    QTimer Timer;
    TPauseDriver(TvekDesignerForm* F, std::vector<std::function<void()>> A) : Form(F), Actions(std::move(A)) {
        Timer.setInterval(0);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (Busy) return;
            if (!Form->ScriptPaused()) {
                HandledLine = -1;
                return;
            }
            if (Form->PausedLine() == HandledLine) return;
            Busy = true;
            HandledLine = Form->PausedLine();
            Lines.push_back(Form->PausedLine());
            ActiveLines.push_back(Form->CodeWindow()->GetActiveLine());
            if (Next < Actions.size())
                Actions[Next++]();
            else
                Form->Action(QStringLiteral("StopScriptB"))->trigger();
            Busy = false;
        });
        Timer.start();
    }
};

// Notes a key press anywhere in the application. A key sent with xdotool arrives some time later; a pause
// that ends on it must not be taken for the next one before the key was handled.
struct TKeySeen : QObject {
    int Key;
    bool Seen = false;
    explicit TKeySeen(int K) : Key(K) { qApp->installEventFilter(this); }
    ~TKeySeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Key) Seen = true;
        return false;
    }
};

// The evaluate window the next modal loop shows: Expression is typed and evaluated, the result kept.
void EvaluateInNextWindow(const QString& Expression, QString& Result, QString* Shown = nullptr) {
    QTimer::singleShot(0, [Expression, &Result, Shown] {
        auto* F = qobject_cast<TvekEvaluateForm*>(QApplication::activeModalWidget());
        if (F == nullptr) {
            Result = QStringLiteral("no evaluate window");
            return;
        }
        if (Shown != nullptr) *Shown = F->ExpressionE->text();
        F->ExpressionE->setText(Expression);
        QTest::keyClick(F->ExpressionE, Qt::Key_Return);
        Result = F->ResultM->toPlainText();
        F->SetModalResult(mrCancel);
    });
}

} // namespace

TEST(DesignerDebug, RunsStopWhereAskedAndGoOnFromThere) {
    struct TCase {
        const char* Name;
        int CaretLine;                // where the caret stands before the run starts
        std::vector<int> Breakpoints; // 1-based
        const char* Start;
        // One command per expected pause, with the line the user puts the caret on first (0: none).
        std::vector<std::pair<const char*, int>> Resume;
        std::vector<int> Pauses;
    };
    const TCase Cases[] = {
        {"a step stops before the first line and each step advances one line",
         1,
         {},
         "StepScriptB",
         {{"StepScriptB", 0}, {"StepScriptB", 0}, {"RunScriptB", 0}},
         {12, 13, 14}},
        {"run to cursor stops at the caret's line", 14, {}, "RunToCursorB", {{"RunScriptB", 0}}, {14}},
        {"a breakpoint stops a run", 1, {13}, "RunScriptB", {{"RunScriptB", 0}}, {13}},
        {"a breakpoint in a handler stops while the engine prints",
         1,
         {8},
         "RunScriptB",
         {{"RunScriptB", 0}},
         {8}},
        {"stepping goes from the main block into the handler the engine calls",
         1,
         {14},
         "RunScriptB",
         {{"StepScriptB", 0}, {"StepScriptB", 0}, {"StepScriptB", 0}},
         {14, 7, 8}},
        {"run to cursor from a pause",
         1,
         {12},
         "RunScriptB",
         {{"RunToCursorB", 7}, {"RunScriptB", 0}},
         {12, 7}},
        {"without a breakpoint the run does not stop", 1, {}, "RunScriptB", {}, {}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDebugRig Rig;
        for (const int B : C.Breakpoints) Rig.Memo()->ToggleBreakPoint(B - 1);
        Rig.Memo()->SetPos(1, C.CaretLine);
        std::vector<std::function<void()>> Actions;
        for (const auto& [Name, Caret] : C.Resume)
            Actions.push_back([&Rig, Name, Caret] {
                if (Caret > 0) Rig.Memo()->SetPos(1, Caret);
                Rig.Trigger(Name);
            });
        TPauseDriver Driver(Rig.Form.get(), Actions);
        Rig.Trigger(C.Start);
        EXPECT_EQ(Driver.Lines, C.Pauses);
        EXPECT_EQ(Driver.Next, C.Resume.size());
        // The code editor marks the line the run stands at, and nothing once it goes on.
        for (size_t I = 0; I < Driver.Lines.size(); ++I)
            EXPECT_EQ(Driver.ActiveLines[I], Driver.Lines[I] - 1);
        EXPECT_EQ(Rig.Memo()->GetActiveLine(), -1);
        EXPECT_TRUE(Rig.MainBlockEnded());
        EXPECT_EQ(TDebugPreviewForm::Shown, 1);
        EXPECT_FALSE(Rig.Form->ScriptRunning());
        EXPECT_FALSE(Rig.Report.Script()->OnRunLine());
        // The breakpoints outlive the run, which reloads the script text.
        EXPECT_EQ(Rig.Memo()->BreakPoints().size(), C.Breakpoints.size());
    }
}

TEST(DesignerDebug, StopEndsARunStandingAtALineAndNothingMoreRunsOrShows) {
    TDebugRig Rig;
    Rig.Memo()->ToggleBreakPoint(12); // line 13
    Rig.Memo()->ToggleBreakPoint(13);
    bool EditorWritable = true, PreviewEnabled = true, EvaluateEnabled = false, CanClose = true;
    TPauseDriver Driver(Rig.Form.get(), {[&] {
                            // A window whose script is running is not closed, and nothing is asked.
                            Rig.Form->FormCloseQuery(CanClose);
                            // While the run stands, the report cannot be changed under the build.
                            EditorWritable = !Rig.Memo()->ReadOnly();
                            PreviewEnabled = Rig.Form->Action(QStringLiteral("PreviewB"))->isEnabled();
                            EvaluateEnabled = Rig.Form->Action(QStringLiteral("EvaluateMI"))->isEnabled();
                            Rig.Trigger("StopScriptB");
                        }});
    const QByteArray Before = [&] {
        TMemoryStream S;
        Rig.Report.SaveToStream(&S);
        return S.Bytes();
    }();
    Rig.Trigger("RunScriptB");
    EXPECT_EQ(Driver.Lines, std::vector<int>{13});
    EXPECT_FALSE(CanClose);
    EXPECT_FALSE(EditorWritable);
    EXPECT_FALSE(PreviewEnabled);
    EXPECT_TRUE(EvaluateEnabled);
    // Line 14 never ran, the engine never printed, no preview opened; the window is usable again.
    EXPECT_FALSE(Rig.MainBlockEnded());
    EXPECT_EQ(TDebugPreviewForm::Shown, 0);
    EXPECT_FALSE(Rig.Form->ScriptRunning());
    EXPECT_FALSE(Rig.Memo()->ReadOnly());
    EXPECT_TRUE(Rig.Form->Action(QStringLiteral("PreviewB"))->isEnabled());
    EXPECT_TRUE(Rig.Form->Tabs()->isEnabled());
    EXPECT_TRUE(Rig.Dialogs->Messages.isEmpty()) << Rig.Dialogs->Messages.join(u'|').toStdString();
    TMemoryStream After;
    Rig.Report.SaveToStream(&After);
    EXPECT_EQ(After.Bytes().size(), Before.size());
    // A new run starts afresh: the stop is not remembered.
    Rig.Memo()->ToggleBreakPoint(12);
    Rig.Memo()->ToggleBreakPoint(13);
    Rig.Trigger("RunScriptB");
    EXPECT_TRUE(Rig.MainBlockEnded());
    EXPECT_EQ(TDebugPreviewForm::Shown, 1);
}

TEST(DesignerDebug, EvaluateDuringAPauseShowsTheStandingRunsVariables) {
    TDebugRig Rig;
    Rig.Memo()->ToggleBreakPoint(12); // line 13: the main block, after i := 1
    Rig.Memo()->ToggleBreakPoint(7);  // line 8: the handler, after j := i * 7 with i = 2
    QString MainValue, LocalValue, Watch;
    Rig.Form->WatchForm()->SetWatchText(QStringLiteral("i"));
    TPauseDriver Driver(Rig.Form.get(), {[&] {
                                             EvaluateInNextWindow(QStringLiteral("i"), MainValue);
                                             Rig.Trigger("EvaluateB");
                                             Watch = Rig.Form->WatchForm()->WatchLB->item(0)->text();
                                             Rig.Trigger("RunScriptB");
                                         },
                                         [&] {
                                             EvaluateInNextWindow(QStringLiteral("j + i"), LocalValue);
                                             Rig.Trigger("EvaluateMI");
                                             Rig.Trigger("RunScriptB");
                                         }});
    const int Errors = Rig.Report.Errors()->Count();
    Rig.Trigger("RunScriptB");
    EXPECT_EQ(Driver.Lines, (std::vector<int>{13, 8}));
    EXPECT_EQ(MainValue, QStringLiteral("1"));
    EXPECT_EQ(LocalValue, QStringLiteral("16"));
    EXPECT_EQ(Watch, QStringLiteral("i: 1"));
    // Once the run is over the watch shows it has nothing to look at; its errors are not the report's.
    EXPECT_EQ(Rig.Form->WatchForm()->WatchLB->item(0)->text(), QStringLiteral("i: not accessible"));
    EXPECT_EQ(Rig.Report.Errors()->Count(), Errors);
}

TEST(DesignerDebug, EvaluateFromTheMenuOutsideARun) {
    TDebugRig Rig;
    QMenu* Edit = Rig.Form->MainMenu()->findChild<QMenu*>(QStringLiteral("EditMenu"));
    ASSERT_NE(Edit, nullptr);
    QAction* Entry = Rig.Form->Action(QStringLiteral("EvaluateMI"));
    ASSERT_NE(Entry, nullptr);
    EXPECT_TRUE(Edit->actions().contains(Entry));
    EXPECT_EQ(Entry->text(), QStringLiteral("Evaluate"));
    EXPECT_TRUE(Entry->isEnabled());
    const struct {
        const char* Expression;
        const char* Shows;
    } Cases[] = {{"1 = 1", "True"}, {"'a' + 'b'", "'ab'"}, {"6 * 7", "42"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expression);
        QString Result;
        EvaluateInNextWindow(QLatin1String(C.Expression), Result);
        Entry->trigger();
        EXPECT_EQ(Result, QLatin1String(C.Shows));
    }
    // A text that does not compile is an error, not a string.
    QString Broken;
    EvaluateInNextWindow(QStringLiteral("1 +"), Broken);
    Entry->trigger();
    EXPECT_TRUE(Broken.startsWith(vekResources().Get(QStringLiteral("mbError")) + QStringLiteral(": ")))
        << Broken.toStdString();
    // The selected script text is the expression the window starts with.
    Rig.Memo()->SetSelection(QPoint(3, 12), QPoint(9, 12));
    QString Shown, Ignored;
    EvaluateInNextWindow(QStringLiteral("0"), Ignored, &Shown);
    Rig.Trigger("EvaluateB");
    EXPECT_EQ(Shown, QStringLiteral("i := 1"));
}

TEST(DesignerDebug, KeysOfTheScriptPageDriveTheRun) {
    TDebugRig Rig;
    Rig.Form->show();
    Rig.Form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Rig.Form.get()));
    TtlSyntaxMemo* Memo = Rig.Memo();
    Memo->setFocus();
    // F5 sets a breakpoint on the caret's line and clears it again.
    Memo->SetPos(1, 13);
    QTest::keyClick(Memo, Qt::Key_F5);
    EXPECT_TRUE(Memo->IsBreakPoint(12));
    QTest::keyClick(Memo, Qt::Key_F5);
    EXPECT_FALSE(Memo->IsBreakPoint(12));
    Memo->SetPos(1, 7);
    QTest::keyClick(Memo, Qt::Key_F5);
    // Another window above the designer (as the modal preview of a build is) still takes the run's keys.
    QWidget Other;
    TPauseDriver Driver(Rig.Form.get(), {[&] { QTest::keyClick(Rig.Form->CodeWindow(), Qt::Key_F8); },
                                         [&] { QTest::keyClick(Rig.Form->CodeWindow(), Qt::Key_F9); },
                                         [&] {
                                             Other.show();
                                             QTest::keyClick(&Other, Qt::Key_F7);
                                         },
                                         [&] { QTest::keyClick(&Other, Qt::Key_F2, Qt::ControlModifier); }});
    QTest::keyClick(Memo, Qt::Key_F7);
    EXPECT_EQ(Driver.Lines, (std::vector<int>{12, 13, 7, 8}));
    EXPECT_EQ(Driver.Next, 4u);
    EXPECT_TRUE(Rig.MainBlockEnded());
    EXPECT_EQ(TDebugPreviewForm::Shown, 0); // Ctrl+F2 stopped it in the handler
}

TEST(DesignerDebug, BreakpointsMoveWithTheirLinesAndSurviveANewText) {
    TtlSyntaxMemo Memo;
    TStringList Lines;
    for (const char* L : {"a", "b", "c", "d", "e"}) Lines.Add(QLatin1String(L));
    Memo.SetLines(&Lines);
    Memo.ToggleBreakPoint(3);
    Memo.SetPos(1, 1);
    Memo.SetSelText(QStringLiteral("new\n"));
    EXPECT_EQ(Memo.BreakPoints(), (std::set<int>{4}));
    // Deleting the line above brings it back.
    Memo.SetSelection(QPoint(1, 1), QPoint(1, 2));
    Memo.SetSelText(QString());
    EXPECT_EQ(Memo.BreakPoints(), (std::set<int>{3}));
    // A run reloads the same script: the breakpoints stay.
    Memo.SetLines(&Lines);
    EXPECT_TRUE(Memo.IsBreakPoint(3));
    Memo.ToggleBreakPoint(3);
    EXPECT_TRUE(Memo.BreakPoints().empty());
}

TEST(DesignerDebugDisplay, ARunStandingAtABreakpointAndTheEvaluateWindowPictures) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    const auto X = [](const QStringList& Args) {
        QProcess Tool;
        Tool.start(QStringLiteral("xdotool"), Args);
        return Tool.waitForFinished(10000) && Tool.exitCode() == 0;
    };
    const auto Picture = [](QWidget* W, const char* Name) {
        const QImage Shot = W->grab().toImage();
        EXPECT_TRUE(vek_test::SavePicture(Shot, QLatin1String(Name)));
        return Shot;
    };
    TDebugRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.resize(1100, 800);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    TtlSyntaxMemo* Memo = Rig.Memo();
    Memo->setFocus();
    Memo->ToggleBreakPoint(12); // line 13
    Memo->ToggleBreakPoint(7);  // line 8, in the handler
    QImage Stood, Evaluated;
    QString Result;
    bool Evaluating = false;
    TPauseDriver Driver(
        &Form,
        {[&] {
             QApplication::processEvents();
             Stood = Picture(&Form, "designer_debug.png");
             // Ctrl+F7 opens the evaluate window; the user types in it.
             QTimer::singleShot(300, [&] {
                 Evaluating = true;
                 auto* F = qobject_cast<TvekEvaluateForm*>(QApplication::activeModalWidget());
                 if (F == nullptr) return;
                 ASSERT_TRUE(QTest::qWaitForWindowActive(F));
                 EXPECT_TRUE(X({QStringLiteral("type"), QStringLiteral("i + 40")}));
                 EXPECT_TRUE(X({QStringLiteral("key"), QStringLiteral("Return")}));
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !F->ResultM->toPlainText().isEmpty(); }, 5000));
                 Result = F->ResultM->toPlainText();
                 Evaluated = Picture(F, "designer_evaluate.png");
                 EXPECT_TRUE(X({QStringLiteral("key"), QStringLiteral("Escape")}));
             });
             EXPECT_TRUE(X({QStringLiteral("key"), QStringLiteral("ctrl+F7")}));
             EXPECT_TRUE(QTest::qWaitFor([&] { return Evaluating; }, 5000));
             EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
             // The run goes on once this pause's handling returns.
             TKeySeen F9(Qt::Key_F9);
             EXPECT_TRUE(X({QStringLiteral("key"), QStringLiteral("F9")}));
             EXPECT_TRUE(QTest::qWaitFor([&] { return F9.Seen; }, 5000));
         },
         [&] {
             EXPECT_TRUE(X({QStringLiteral("key"), QStringLiteral("ctrl+F2")}));
         }});
    EXPECT_TRUE(X({QStringLiteral("key"), QStringLiteral("F9")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Driver.Lines.size() >= 2 && !Form.ScriptRunning(); }, 20000));
    EXPECT_EQ(Driver.Lines, (std::vector<int>{13, 8}));
    EXPECT_EQ(Result, QStringLiteral("41"));
    ASSERT_FALSE(Stood.isNull());
    // The standing line's blue band and red mark; the other breakpoint's pink band and dark mark.
    const QPoint At = Memo->mapTo(&Form, QPoint(0, 0));
    const auto Row = [&](int Line) {
        return At.y() + int(Memo->Border()->Width() + (Line - 0.5) * Memo->CharHeight());
    };
    EXPECT_EQ(Stood.pixelColor(At.x() + Memo->width() - 60, Row(13)), QColor(0xC8D8FF));
    EXPECT_EQ(Stood.pixelColor(At.x() + 7, Row(13)), QColor(0xFF0000));
    EXPECT_EQ(Stood.pixelColor(At.x() + Memo->width() - 60, Row(8)), QColor(0xFFD0D0));
    EXPECT_EQ(Stood.pixelColor(At.x() + 7, Row(8)), QColor(0x800000));
    EXPECT_EQ(Stood.pixelColor(At.x() + Memo->width() - 60, Row(12)), QColor(0xFFFFFF));
    EXPECT_FALSE(Evaluated.isNull());
}

TEST(DesignerDebug, TheLanguageBoxTakesTheSameLanguageInAnotherCaseAsNoChange) {
    // The question is answered Yes, so only the check itself can keep the script.
    struct TYes : TRecordingDialogs {
        TModalResult MessageDlg(const QString& Msg, TMsgDlgType T, TMsgDlgButtons B, TMsgDlgBtn D,
                                const QString& H) override {
            TRecordingDialogs::MessageDlg(Msg, T, B, D, H);
            return mrYes;
        }
    };
    TDebugRig Rig;
    auto Yes = std::make_unique<TYes>();
    TYes* Dialogs = Yes.get();
    auto Previous = SetDialogService(std::move(Yes));
    const QStringList Before = DebugScript;
    QComboBox* Box = Rig.Form->LangCB();
    Box->setEditable(true);
    Box->setEditText(QStringLiteral("pascalscript"));
    Rig.Form->LangCBClick();
    EXPECT_EQ(Rig.Report.ScriptLanguage(), QStringLiteral("PascalScript"));
    EXPECT_EQ(Rig.Memo()->Lines()->Strings(11), QStringLiteral("  i := 1;"));
    EXPECT_TRUE(Dialogs->Messages.isEmpty());
    EXPECT_EQ(Box->currentText(), QStringLiteral("PascalScript"));
    // Another language, typed in any case, is taken under its registered name with its empty script,
    // and the script editor takes the focus from the box.
    Rig.Form->show();
    EXPECT_TRUE(QTest::qWaitForWindowActive(Rig.Form.get()));
    Rig.Form->SetPage(nullptr);
    Box->setFocus();
    Box->setEditText(QStringLiteral("c++SCRIPT"));
    Rig.Form->LangCBClick();
    EXPECT_EQ(Rig.Report.ScriptLanguage(), QStringLiteral("C++Script"));
    EXPECT_EQ(Dialogs->Messages.size(), 1);
    EXPECT_NE(Rig.Memo()->Lines()->Count(), Before.size());
    EXPECT_TRUE(Rig.Memo()->hasFocus());
    Rig.Form->hide();
    SetDialogService(std::move(Previous));
}
