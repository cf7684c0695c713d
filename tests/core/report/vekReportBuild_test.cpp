// The report's build road with an engine and prepared pages that record what they are asked: the
// script compiled and its main block run, expressions compiled once per build, errors under each
// silent mode, the template put back after a build, values, aggregates and the entry points.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekProgress.h"
#include "core/report/vekExpressionCache.h"
#include "core/report/vekReport.h"
#include "rtl/ComponentStream.h"
#include "rtl/Dialogs.h"
#include "rtl/Handles.h"
#include "rtl/TypInfo.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <gtest/gtest.h>

using namespace vekora;

// Takes the place of the engine that would lay out the pages. Run hands control to OnRun, so a
// test's code executes at the point of PrepareReport where the script has been compiled, its main
// block has run and expressions can be computed. Result lets a test fail the build without an
// exception.
class TvekBuildTestEngine : public TvekCustomEngine {
public:
    using TvekCustomEngine::TvekCustomEngine;
    // Running is true only while OnRun executes. The local guard clears it in its destructor, so
    // it is also cleared when OnRun throws, as the "engine raises" case does.
    bool Run() override {
        ++RunCount;
        Running = true;
        struct Stop {
            bool& R;
            ~Stop() { R = false; }
        } Guard{Running};
        if (OnRun) OnRun(this);
        return Result;
    }
    // Notes each request as "name|expression|band|flags", with "-" where no band was given, and
    // answers 42 every time. A test can thus check how the report took the call apart:
    // SUM(<Orders."Qty">, MasterData1, 3) arrives as SUM|<Orders."Qty">|MasterData1|3.
    Variant GetAggregateValue(const QString& Name, const QString& Expression, TvekComponent* Band,
                              int Flags) override {
        Aggregates << QStringLiteral("%1|%2|%3|%4")
                          .arg(Name, Expression, Band != nullptr ? Band->Name() : QStringLiteral("-"))
                          .arg(Flags);
        return Variant(42);
    }
    std::function<void(TvekBuildTestEngine*)> OnRun;
    int RunCount = 0;
    bool Result = true;
    QStringList Aggregates;
};

// Prepared pages that hold nothing and record what was asked of them. The logical numbers 3 and 7
// are chosen apart from the engine's and the current page's, so that Page and Page#, or TotalPages
// and TotalPages#, cannot be mistaken for each other.
class TvekBuildTestPages : public TvekCustomPreviewPages {
public:
    using TvekCustomPreviewPages::TvekCustomPreviewPages;
    void Clear() override { ++Clears; }
    int GetLogicalPageNo() override { return 3; }
    int GetLogicalTotalPages() override { return 7; }
    bool Print() override {
        ++Prints;
        return true;
    }
    // The pointer is kept only to be compared; the filter is neither used nor freed here.
    bool Export(TComponent* Filter) override {
        Exported = Filter;
        return true;
    }
    int Clears = 0;
    int Prints = 0;
    TComponent* Exported = nullptr;
};

// A preview control that ignores progress, so a build can report to it without any drawing.
class TvekBuildTestPreview : public TvekCustomPreview {
public:
    void Init() override { ++Inits; }
    void InternalOnProgressStart(TvekReport*, TvekProgressType, int) override {}
    void InternalOnProgress(TvekReport*, TvekProgressType, int) override {}
    void InternalOnProgressStop(TvekReport*, TvekProgressType, int) override {}
    int Inits = 0;
};

class TvekBuildTestPreviewForm : public TvekCustomPreviewForm {
public:
    // The control becomes a Qt child of the form, so it is freed with the form, and Preview
    // returns a pointer that is valid as long as the form lives.
    TvekBuildTestPreviewForm() : FControl(new TvekBuildTestPreview) { FControl->setParent(this); }
    TvekCustomPreview* Preview() override { return FControl; }
    void Init() override { ++Inits; }
    // Collects the status texts. An empty list is how a test sees that the report wrote nothing
    // into its window.
    void SetMessageText(const QString& Text, bool) override { Messages << Text; }
    int Inits = 0;
    QStringList Messages;

private:
    TvekBuildTestPreview* FControl;
};

// A designer that opens no window. Its counters are static because a modally shown designer is
// already destroyed when DesignReport returns, and a test could not ask the object any more. They
// keep their values between tests, so a test sets a counter to zero before relying on it.
class TvekBuildTestDesigner : public TvekCustomDesigner {
public:
    TvekBuildTestDesigner(TvekReport* R, bool Preview) : TvekCustomDesigner(nullptr, R, Preview) {}
    void FormShow(QObject*) override { ++Shown; }
    void UpdateDataTree() override { ++DataTreeUpdates; }
    // Returns at once as if the user had closed the designer with OK, so DesignReport does not
    // wait for input.
    TModalResult ShowModal() override {
        ++ShownModal;
        return mrOk;
    }
    static inline int Shown = 0;
    static inline int ShownModal = 0;
    static inline int DataTreeUpdates = 0;
};

// A design environment's editors, told apart by their class names.
namespace {
// Neither editor has any content: DesignReport looks at the class name, accepts this one and does
// nothing for the other.
class TvekReportEditor : public TObject {
    VEK_CLASS(TvekReportEditor, TObject)
};
class TvekViewEditor : public TObject {
    VEK_CLASS(TvekViewEditor, TObject)
};
} // namespace

// Registers the recording doubles for one test and puts the previous services back afterwards.
struct TvekBuildTestServices {
    // Members are initialized before the constructor's body runs, so this copy holds the factories
    // as they were before the doubles went in.
    TvekReportServiceFactories Saved = vekReportServices();
    TvekDesignerFactory SavedDesigner = DesignerFormClass;
    TvekBuildTestServices() {
        // The report gets its engine and pages from these factories, so the object must be
        // declared before the report. It is then also destroyed after it, when no report of the
        // test needs the doubles any longer.
        vekReportServices().CreateEngine = [](TvekReport* R) { return new TvekBuildTestEngine(R); };
        vekReportServices().CreatePreviewPages = [](TvekReport* R) { return new TvekBuildTestPages(R); };
        // Without this factory ShowReport has no preview window to open. A test that wants one
        // installs its own after declaring the services.
        vekReportServices().CreatePreviewForm = nullptr;
    }
    ~TvekBuildTestServices() {
        vekReportServices() = Saved;
        DesignerFormClass = SavedDesigner;
    }
};

// Collects the texts the report's error handler shows as message boxes.
class TvekBuildTestDialogs : public TConsoleDialogService {
public:
    // The list belongs to the caller and must outlive this service, which writes each message into
    // it.
    explicit TvekBuildTestDialogs(QStringList* AShown) : Shown(AShown) {}
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        *Shown << Msg;
        // An immediate OK keeps the error handler from waiting for an answer on the console.
        return mrOk;
    }
    QStringList* Shown;
};

// The cast relies on the factories of TvekBuildTestServices having been in place when the report
// made its engine. The same holds for the pages below.
static TvekBuildTestEngine* vekBuildEngine(TvekReport& R) {
    return static_cast<TvekBuildTestEngine*>(R.Engine());
}
static TvekBuildTestPages* vekBuildPages(TvekReport& R) {
    return static_cast<TvekBuildTestPages*>(R.PreviewPages());
}
static void vekBuildScript(TvekReport& R, const QString& Text) {
    R.ScriptText()->SetText(Text);
}

// Follows one build from OnBeginDoc to OnEndDoc and then a second one, to show which state belongs
// to a single build: the prepared pages are cleared, the script's variables are set anew and the
// cache of compiled expressions starts empty.
TEST(VekReportBuild, ScriptRunsAndEachExpressionCompilesOncePerBuild) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    // Bump changes a script variable, which makes calls countable: if a cached value were returned
    // in place of a new call, the numbers would stop rising.
    vekBuildScript(R, "var N: Integer;\n"
                      "function Bump: Integer;\nbegin\n  N := N + 1;\n  Result := N;\nend;\n"
                      "begin\n  N := 10;\nend.");
    QStringList Order;
    R.OnBeginDoc = [&](TObject*) { Order << "begin"; };
    R.OnAfterScriptCompile = [&](TObject*) { Order << "compiled"; };
    R.OnEndDoc = [&](TObject*) { Order << "end"; };
    std::vector<Variant> Got;
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine* E) {
        Order << "run";
        EXPECT_TRUE(E->Running);
        // The first three texts differ at most in letter case and share one compiled function, but
        // each still calls Bump. The two literals must not share one, because there the case is
        // part of the value.
        for (const char* Expr : {"Bump", "Bump", "bump", "'a'", "'A'", "Bump + 100"})
            Got.push_back(R.Calc(QString::fromLatin1(Expr)));
    };

    ASSERT_TRUE(R.PrepareReport());
    EXPECT_EQ(Order, QStringList({"begin", "compiled", "run", "end"}));
    EXPECT_EQ(vekBuildEngine(R)->RunCount, 1);
    EXPECT_EQ(vekBuildPages(R)->Clears, 1);
    ASSERT_EQ(Got.size(), 6u);
    // The main block set N to 10; every use calls the function again.
    EXPECT_EQ(Got[0].ToInt(), 11);
    EXPECT_EQ(Got[1].ToInt(), 12);
    EXPECT_EQ(Got[2].ToInt(), 13);
    // Literals that differ in letter case stay apart.
    EXPECT_EQ(Got[3].ToString(), "a");
    EXPECT_EQ(Got[4].ToString(), "A");
    // The main block left N at 10 and three calls made it 13. This fourth call gives 14, and 14 +
    // 100 is 114.
    EXPECT_EQ(Got[5].ToInt(), 114);
    // Bump (bump shares it), 'a', 'A', Bump + 100.
    EXPECT_EQ(R.ExpressionCache()->Count(), 4);
    // Four entries are numbered vk3f0 to vk3f3; the first and the last are looked up in the
    // cache's script.
    EXPECT_NE(R.ExpressionCache()->Script()->FindLocal("vk3f0"), nullptr);
    EXPECT_NE(R.ExpressionCache()->Script()->FindLocal("vk3f3"), nullptr);

    // The next build starts from an empty cache and numbers from 0 again.
    Got.clear();
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) { Got.push_back(R.Calc("Bump * 2")); };
    ASSERT_TRUE(R.PrepareReport());
    // The main block ran again and set N back to 10, so Bump gives 11 and the result is 22.
    // Without that, N would have gone on from 14.
    EXPECT_EQ(Got.at(0).ToInt(), 22);
    EXPECT_EQ(R.ExpressionCache()->Count(), 1);
    EXPECT_NE(R.ExpressionCache()->Script()->FindLocal("vk3f0"), nullptr);
    EXPECT_EQ(R.ExpressionCache()->Script()->FindLocal("vk3f1"), nullptr);
}

// With case-sensitive expressions the spellings Length and length are two texts for the cache.
// Both compute the same value, because the script itself does not mind the case, but two entries
// are kept.
TEST(VekReportBuild, CaseSensitiveExpressionsKeepCodeApart) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    R.SetCaseSensitiveExpressions(true);
    EXPECT_TRUE(R.CaseSensitiveExpressions());
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) {
        EXPECT_EQ(R.Calc("Length('abc')").ToInt(), 3);
        EXPECT_EQ(R.Calc("length('abc')").ToInt(), 3);
    };
    ASSERT_TRUE(R.PrepareReport());
    EXPECT_EQ(R.ExpressionCache()->Count(), 2);
}

// Uses the cache without a report: first the text each language is given, then which expressions
// are kept. An expression that does not compile takes no place, while one that compiles and then
// fails when run does.
TEST(VekReportBuild, ExpressionCacheWrappersAndErrors) {
    // The number in the function's name keeps wrappers apart within one script. The language's
    // name is matched without regard to case, as "c++script" shows.
    EXPECT_EQ(TvekExpressionCache::WrapperText("PascalScript", "1 + 2", 0),
              "function vk3f0: Variant; begin Result := 1 + 2 end; begin end.");
    EXPECT_EQ(TvekExpressionCache::WrapperText("c++script", "x", 4), "Variant vk3f4() { return x; } {}");
    EXPECT_EQ(TvekExpressionCache::WrapperText("BasicScript", "x", 1),
              "function vk3f1\r\nreturn x\r\nend function");
    EXPECT_EQ(TvekExpressionCache::WrapperText("JScript", "x", 2), "function vk3f2() { return x; }");
    // An unknown language gives an empty text; further down the same language makes Calc report an
    // error.
    EXPECT_TRUE(TvekExpressionCache::WrapperText("Cobol", "x", 2).isEmpty());

    TtlScript Main;
    Main.AddRTTI();
    TvekExpressionCache Cache(&Main);
    QString Error;
    EXPECT_EQ(Cache.Calc("2 * 21", Error, nullptr).ToInt(), 42);
    EXPECT_TRUE(Error.isEmpty());
    // A syntax error is reported, not kept, and reported again on the next call.
    for (int I = 0; I < 2; ++I) {
        // The result is null and the reason is in Error. The second round must give the same
        // message, so a failed compilation may not leave behind an entry that would answer the
        // next call.
        EXPECT_TRUE(Cache.Calc("1 +* 2", Error, nullptr).IsNull());
        EXPECT_TRUE(Error.startsWith("Error in expression '1 +* 2': ")) << Error.toStdString();
    }
    // Still only "2 * 21": the expression that failed twice has not been counted.
    EXPECT_EQ(Cache.Count(), 1);
    Cache.Calc("1.5 / 0", Error, nullptr);
    EXPECT_EQ(Error, "Floating point division by zero");
    // The division was compiled before it failed, so it is kept as the second entry, and its
    // message is the run-time one without the "Error in expression" start.
    EXPECT_EQ(Cache.Count(), 2);
    Cache.SetScriptLanguage("Cobol");
    Cache.Calc("3", Error, nullptr);
    EXPECT_TRUE(Error.startsWith("Error in expression '3': ")) << Error.toStdString();
    Cache.Clear();
    EXPECT_EQ(Cache.Count(), 0);
}

// One way to make a build fail. Setup arranges it on a fresh report, Expected is a part of the
// message, and EngineRuns says whether the failure comes only after the engine has been started.
struct TvekBuildErrorCase {
    const char* Name;
    std::function<void(TvekReport&)> Setup;
    const char* Expected;
    bool EngineRuns;
};

// Runs each of the five failures under each of the three silent modes. The mode decides only where
// the message goes; in all 15 runs PrepareReport gives no true result and the message is in
// Errors.
TEST(VekReportBuild, ErrorsAreReportedUnderEverySilentMode) {
    const std::vector<TvekBuildErrorCase> Cases = {
        {"missing dataset", [](TvekReport& R) { R.DataSets()->Add(nullptr)->SetDataSetName("Ghost"); },
         "Dataset \"Ghost\" does not exist", false},
        {"script syntax", [](TvekReport& R) { vekBuildScript(R, "begin\n  x := ;\nend."); },
         "Script error at 2:", false},
        {"main block raises", [](TvekReport& R) { vekBuildScript(R, "begin\n  StrToInt('zz');\nend."); },
         "'zz' is not a valid integer value", false},
        {"engine raises",
         [](TvekReport& R) {
             // This is set on the engine of the report under test, because each run makes its own
             // report and so its own engine.
             vekBuildEngine(R)->OnRun = [](TvekBuildTestEngine*) { throw Exception("engine failed"); };
         },
         "engine failed", true},
        {"expression fails",
         [](TvekReport& R) {
             vekBuildEngine(R)->OnRun = [&R](TvekBuildTestEngine*) {
                 // The current object's name is put before the message, which is why the expected
                 // text starts with "Memo7: ".
                 R.SetCurObject("Memo7");
                 R.Calc("NoSuchThing + 1");
             };
         },
         "Memo7: Error in expression 'NoSuchThing + 1'", true},
    };
    for (const TvekBuildErrorCase& Case : Cases) {
        for (TvekSilentMode Mode : {simSilent, simReThrow, simMessageBoxes}) {
            SCOPED_TRACE(std::string(Case.Name) + " / mode " + std::to_string(int(Mode)));
            TvekBuildTestServices Services;
            QStringList Shown;
            // Takes in message boxes for this run only. It is installed for the other modes too,
            // where an empty list proves that nothing was shown.
            TDialogServiceOverride Dialogs(std::make_unique<TvekBuildTestDialogs>(&Shown));
            TvekReport R;
            R.EngineOptions()->NewSilentMode = Mode;
            Case.Setup(R);
            QString Raised;
            bool Result = false;
            try {
                // If the call throws, the assignment does not happen and Result keeps its false,
                // so one check below serves all modes.
                Result = R.PrepareReport();
            } catch (const Exception& E) {
                Raised = E.Message();
            }
            EXPECT_FALSE(Result);
            // The first three failures happen before the layout starts, so the engine must not
            // have been asked at all.
            EXPECT_EQ(vekBuildEngine(R)->RunCount, Case.EngineRuns ? 1 : 0);
            ASSERT_GE(R.Errors()->Count(), 1);
            EXPECT_TRUE(R.Errors()->Text().contains(Case.Expected)) << R.Errors()->Text().toStdString();
            // The exception and the message box both begin with this line and then carry the
            // collected messages. A silent build shows neither, and its caller reads Errors.
            const QString Header = "The following error(s) have occured:\r\n";
            switch (Mode) {
            case simSilent:
                EXPECT_TRUE(Raised.isEmpty());
                EXPECT_TRUE(Shown.isEmpty());
                break;
            case simReThrow:
                EXPECT_TRUE(Raised.startsWith(Header)) << Raised.toStdString();
                EXPECT_TRUE(Raised.contains(Case.Expected));
                break;
            case simMessageBoxes:
                // A single box is expected for the whole build, whatever number of errors was
                // collected.
                ASSERT_EQ(Shown.size(), 1);
                EXPECT_TRUE(Shown[0].startsWith(Header));
                EXPECT_TRUE(Shown[0].contains(Case.Expected));
                break;
            }
        }
    }
}

// Runs one build that changes a memo, adds an object, sets variables and alters a print option.
// With DestroyForms the report is put back to its state before the build; without it the changes
// stay.
TEST(VekReportBuild, TemplateComesBackAfterABuildThatChangedIt) {
    for (bool DestroyForms : {true, false}) {
        SCOPED_TRACE(DestroyForms ? "DestroyForms" : "kept");
        TvekBuildTestServices Services;
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simReThrow;
        R.EngineOptions()->DestroyForms = DestroyForms;
        auto* Page = new TvekReportPage(&R);
        Page->SetName("Page1");
        auto* Memo = new TvekMemoView(Page);
        Memo->SetName("Memo1");
        Memo->SetText("before");
        R.Variables()->SetVariable("Counter", Variant(1));
        R.ReportOptions()->Password = "secret";
        R.ReportOptions()->PrevPassword = "secret";
        // The first call changes an existing variable and the second adds one. Putting the
        // template back must therefore both restore a value and remove a name.
        vekBuildScript(R, "begin\n  Set('Counter', 5);\n  Set('Added', 'x');\nend.");
        vekBuildEngine(R)->OnRun = [&R, DestroyForms](TvekBuildTestEngine*) {
            // The template's password is away while the build runs from its snapshot.
            EXPECT_EQ(R.ReportOptions()->Password, DestroyForms ? "" : "secret");
            EXPECT_EQ(R.Variables()->Variables("Counter").ToInt(), 5);
            auto* M = static_cast<TvekMemoView*>(R.FindObject("Memo1"));
            M->SetText("during");
            // The extra memo makes the page hold two objects, so the page's count shows afterwards
            // whether the objects were put back or kept.
            new TvekMemoView(M->Parent());
            R.PrintOptions()->SplicingLine = 9;
        };
        ASSERT_TRUE(R.PrepareReport());
        // The memo is looked up again by name, as restoring the template may have replaced the
        // object that Memo pointed to.
        auto* After = dynamic_cast<TvekMemoView*>(R.FindObject("Memo1"));
        ASSERT_NE(After, nullptr);
        EXPECT_EQ(R.ReportOptions()->Password, "secret");
        if (DestroyForms) {
            // The text is trimmed because it may come back with a line break at its end.
            EXPECT_EQ(After->Text().trimmed(), "before");
            EXPECT_EQ(R.Variables()->Variables("Counter").ToInt(), 1);
            EXPECT_EQ(R.Variables()->IndexOf("Added"), -1);
            EXPECT_EQ(R.FindObject("Page1")->Objects().size(), 1u);
            // The value 9 set during the build is gone and the option reads 3 again, so options
            // are restored along with the objects.
            EXPECT_EQ(R.PrintOptions()->SplicingLine, 3);
        } else {
            EXPECT_EQ(After->Text().trimmed(), "during");
            EXPECT_EQ(R.Variables()->Variables("Counter").ToInt(), 5);
            EXPECT_EQ(R.FindObject("Page1")->Objects().size(), 2u);
        }
    }
}

// A variable whose value is text is computed as an expression, so variables may refer to each
// other. Direct and Loop name themselves, and Ping comes back to itself through Pong; each must
// end in an error instead of endless recursion.
TEST(VekReportBuild, SelfReferencingVariablesAreReportedNotRecursed) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    R.Variables()->SetVariable("Direct", Variant("Direct"));
    R.Variables()->SetVariable("Loop", Variant("<Loop> + 1"));
    R.Variables()->SetVariable("Ping", Variant("<Pong> * 2"));
    R.Variables()->SetVariable("Pong", Variant("<Ping>"));
    // A chain that ends is no cycle: Base gives 21 and Fine gives 42. It is computed after the
    // three failures, so nothing they left behind may make a sound variable look like a cycle.
    R.Variables()->SetVariable("Fine", Variant("<Base> * 2"));
    R.Variables()->SetVariable("Base", Variant("20 + 1"));
    QStringList Failed;
    Variant Fine;
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) {
        for (const char* Name : {"Direct", "Loop", "Ping"}) {
            try {
                // Calc throws here even though the report is silent. The mode governs what
                // PrepareReport does with the errors, not what the caller of Calc sees.
                R.Calc(QString::fromLatin1(Name));
            } catch (const Exception&) {
                Failed << Name;
            }
        }
        Fine = R.Calc("Fine");
    };
    // The test's engine caught the exceptions itself and returned true, but the recorded errors
    // still make the build fail.
    EXPECT_FALSE(R.PrepareReport());
    EXPECT_EQ(Failed, QStringList({"Direct", "Loop", "Ping"}));
    EXPECT_EQ(Fine.ToInt(), 42);
    const QString Errors = R.Errors()->Text();
    EXPECT_TRUE(Errors.contains("Variable \"Direct\" refers to itself")) << Errors.toStdString();
    EXPECT_TRUE(Errors.contains("Variable \"Loop\" refers to itself"));
    // The message names the variable that was asked for, Ping, and not Pong, where the circle
    // closes.
    EXPECT_TRUE(Errors.contains("Variable \"Ping\" refers to itself"));
}

// Asks for one name from each source a report can draw on: dataset fields, variables, the host's
// event, system variables, script variables and aggregates. The sources hold different values
// where they could be confused, so a wrong source shows as a wrong number.
TEST(VekReportBuild, ValueLookupAndScriptHelpers) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    // The dataset is made without an owner, so the test frees it itself at the end.
    auto* DS = new TvekUserDataSet(nullptr);
    DS->SetUserName("Orders");
    DS->OnGetValue = [](const QString& Name, Variant& V) {
        if (Name == "Qty") V = Variant(7);
        if (Name == "Missing") V = Variant::Null();
    };
    R.DataSets()->Add(DS);
    auto* Page = new TvekReportPage(&R);
    Page->SetName("Page1");
    auto* Band = new TvekMasterData(Page);
    Band->SetName("MasterData1");
    R.Variables()->SetVariable("Three", Variant("1 + 2"));
    // A text of several lines is not computed but handed back as it stands, unlike "1 + 2" above,
    // which gives 3.
    R.Variables()->SetVariable("Lines", Variant("1 + 2\n3"));
    R.OnGetValue = [](const QString& Name, Variant& V) {
        if (Name == "FromHost") V = Variant("host");
    };
    vekBuildScript(R, "var Local: Integer;\nbegin\n  Local := 5;\nend.");

    std::map<std::string, Variant> Got;
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine* E) {
        // These engine values differ from the 7 pages the prepared pages report, and CurPage 1
        // differs from their page 3. Page# is CurPage + 1 and so must come out as 2.
        E->TotalPages = 9;
        E->CurLine = 4;
        E->CurLineThrough = 40;
        R.PreviewPages()->CurPage = 1;
        const std::vector<const char*> Exprs = {
            "Orders.\"Qty\"",
            "Orders.\"Missing\"",
            "Three",
            "Lines",
            "FromHost",
            "page",
            "Page#",
            "TotalPages",
            "TotalPages#",
            "Line",
            "Line#",
            "Local",
            "<Three> * 10",
            "IIF(1 < 2, 'yes', 'no')",
            "IIF(1 > 2, 'yes', 'no')",
            "IIF(1 / 0 > 1, 1, 2)",
            "SUM(<Orders.\"Qty\">, MasterData1, 3)",
            "COUNT(MasterData1)",
            "Get('AVG(<Orders.\"Qty\">)')",
            "Get('Nope')",
        };
        for (const char* Expr : Exprs) Got[Expr] = R.Calc(QString::fromLatin1(Expr));
        // The local value is set only now and is read through the name Value: 17 + 1 gives the 18
        // checked below.
        R.SetLocalValue(Variant(17));
        Got["Value"] = R.Calc("Value + 1");
    };
    EXPECT_FALSE(R.PrepareReport()); // Get('Nope') recorded an error
    EXPECT_EQ(Got["Orders.\"Qty\""].ToInt(), 7);
    // ConvertNulls: the user dataset's fields count as numbers.
    EXPECT_FALSE(Got["Orders.\"Missing\""].IsNull());
    EXPECT_EQ(Got["Three"].ToInt(), 3);
    EXPECT_EQ(Got["Lines"].ToString(), "1 + 2\n3");
    EXPECT_EQ(Got["FromHost"].ToString(), "host");
    EXPECT_EQ(Got["page"].ToInt(), 3);
    EXPECT_EQ(Got["Page#"].ToInt(), 2);
    EXPECT_EQ(Got["TotalPages"].ToInt(), 7);
    EXPECT_EQ(Got["TotalPages#"].ToInt(), 9);
    EXPECT_EQ(Got["Line"].ToInt(), 4);
    EXPECT_EQ(Got["Line#"].ToInt(), 40);
    EXPECT_EQ(Got["Local"].ToInt(), 5);
    EXPECT_EQ(Got["<Three> * 10"].ToInt(), 30);
    EXPECT_EQ(Got["IIF(1 < 2, 'yes', 'no')"].ToString(), "yes");
    EXPECT_EQ(Got["IIF(1 > 2, 'yes', 'no')"].ToString(), "no");
    // The condition fails with a division by zero, so neither branch is taken and the result is
    // empty rather than 1 or 2.
    EXPECT_TRUE(Got["IIF(1 / 0 > 1, 1, 2)"].IsEmpty());
    // The number is the fixed answer of the test's engine. What the report passed on is checked in
    // Aggregates.
    EXPECT_EQ(Got["SUM(<Orders.\"Qty\">, MasterData1, 3)"].ToInt(), 42);
    EXPECT_EQ(Got["Value"].ToInt(), 18);
    // COUNT has its band as first argument, so its expression is empty. Missing flags become 0 and
    // a missing band is noted as "-". The aggregate asked for through Get takes the same way as
    // the ones written directly.
    EXPECT_EQ(vekBuildEngine(R)->Aggregates,
              QStringList({"SUM|<Orders.\"Qty\">|MasterData1|3", "COUNT||MasterData1|0",
                           "AVG|<Orders.\"Qty\">|-|0"}));
    EXPECT_TRUE(Got["Get('Nope')"].IsNull());
    EXPECT_TRUE(R.Errors()->Text().contains("Unknown variable or datafield: Nope"));
    delete DS;
    // Deleting the dataset removed its entry from the report, so the report holds no pointer to a
    // freed object.
    EXPECT_EQ(R.DataSets()->Count(), 0);
}

// A report variable and a system variable share the name Line. As long as the name is in the list
// of system variables, the engine's 4 wins over the 99.
TEST(VekReportBuild, SystemVariablesAreTheOnesListedNow) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    new TvekReportPage(&R);
    R.Variables()->SetVariable("Line", Variant(99));
    std::vector<Variant> Got;
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine* E) {
        E->CurLine = 4;
        Got.push_back(R.Calc("Line"));
        // Out of the list, the name is the report variable's.
        R.SysVariables()->Delete(R.SysVariables()->IndexOf("Line"));
        Got.push_back(R.Calc("Line"));
        R.SysVariables()->Add("Line");
        // The name put back as "Line" is found as "LINE", so the list is searched without regard
        // to case.
        Got.push_back(R.Calc("LINE"));
    };
    R.PrepareReport();
    ASSERT_EQ(Got.size(), 3u);
    EXPECT_EQ(Got[0].ToInt(), 4);
    EXPECT_EQ(Got[1].ToInt(), 99);
    EXPECT_EQ(Got[2].ToInt(), 4);
}

// The report keeps what each text it was asked for turned out to be; every change between two requests
// for the same text must show in the second one, whether the text comes in the same string again (as
// the engine's objects ask) or in a new one.
TEST(VekReportBuild, ValuesAskedForAgainFollowWhatChangedMeanwhile) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    new TvekReportPage(&R);
    vekBuildScript(R, "var Local: Integer;\nfunction Twice(X: Integer): Integer;\nbegin\n  Result := X * 2;\n"
                      "end;\nbegin\n  Local := 5;\n  Set('Made', 6);\nend.");
    // The dataset's field has the same full name as the report variable set below. While the
    // dataset is in the list, its 2 hides the variable's 1.
    auto* Late = new TvekUserDataSet(nullptr);
    Late->SetUserName("Late");
    Late->OnGetValue = [](const QString& Name, Variant& V) {
        if (Name == "F") V = Variant(2);
    };
    R.Variables()->SetVariable("Late.\"F\"", Variant(1));
    TvekBuildTestEngine* E = vekBuildEngine(R);
    // Before anything was asked for, no kept place may stand for the empty text.
    Variant Nothing;
    EXPECT_FALSE(R.DoGetValue(QString(), Nothing));

    const struct {
        const char* Text;
        std::function<void()> Change; // made before the text is asked for again
        const char* Before;
        const char* After;
    } Steps[] = {
        {"Late.\"F\"", [&] { R.DataSets()->Add(Late); }, "1", "2"},
        {"Late.\"F\"", [&] { R.DataSets()->Delete("Late"); }, "2", "1"},
        {"Line", [&] { R.SysVariables()->Delete(R.SysVariables()->IndexOf("Line")); }, "4", "error"},
        {"LINE", [&] { R.SysVariables()->Add("Line"); }, "error", "4"},
        {"Local", [&] { R.Variables()->SetVariable("Local", Variant(8)); }, "5", "8"},
        {"Local", [&] { R.Variables()->DeleteVariable("Local"); }, "8", "5"},
        {"Local",
         [&] {
             // The handler answers for one name only, so all other texts keep their source while
             // it is installed.
             R.OnGetValue = [](const QString& Name, Variant& V) {
                 if (Name == "Local") V = Variant(9);
             };
         },
         "5", "9"},
        {"Local", [&] { R.OnGetValue = nullptr; }, "9", "5"},
        // A symbol taken out of the script is never reached again.
        {"Local",
         [&] {
             TtlCustomVariable* Symbol = R.Script()->FindLocal("Local");
             // The symbol is first taken out of the script and then freed. From then on a kept
             // pointer to it would lead to freed memory, so the text has to be looked up afresh
             // and fail.
             R.Script()->Remove(Symbol);
             delete Symbol;
         },
         "5", "error"},
        {"Extra", [&] { R.Script()->AddVariable("Extra", "Integer", Variant(3)); }, "error", "3"},
        {"Made", [&] { R.Variables()->SetVariable("Made", Variant("<Line> + 1")); }, "6", "5"},
        // A compiled expression whose cache was emptied is compiled again, not run from memory.
        {"Twice(<Line>)", [&] { R.ExpressionCache()->Clear(); }, "8", "8"},
        {"Twice(<Line>)", [&] { E->CurLine = 5; }, "8", "10"},
    };

    QStringList Got;
    E->OnRun = [&](TvekBuildTestEngine*) {
        E->CurLine = 4;
        // Turns an exception into the word "error", so that a failing request is one entry in the
        // list like any other and the steps after it still run.
        const auto Ask = [&](const QString& Text) {
            try {
                return R.Calc(Text).ToString();
            } catch (const Exception&) {
                return QStringLiteral("error");
            }
        };
        for (const auto& S : Steps) {
            // One string object serves the three requests before the change and the first one
            // after it, so it is met again at the same address.
            const QString Text = QString::fromLatin1(S.Text);
            // Asked three times, so that the string is known by its place before the change.
            for (int I = 0; I < 3; ++I) Got << Text + u' ' + Ask(Text);
            S.Change();
            // After the change the text is asked for twice: in the known string and in a newly
            // built one with the same characters. Both must give the new value, whether the report
            // finds the text by address or by content.
            Got << Text + u' ' + Ask(Text) << Text + u' ' + Ask(QString::fromLatin1(S.Text));
        }
        // The last step moved the line to 5; the expected values that follow count on 4.
        E->CurLine = 4;

        // A string changed in place after it was asked for is the new text.
        QString Text = QStringLiteral("Li") + QStringLiteral("ne");
        for (int I = 0; I < 3; ++I) Got << Ask(Text);
        Text[0] = u'P';
        Text[1] = u'a';
        Text[2] = u'g';
        Text[3] = u'e';
        // Length and string object are the same as before, but the characters now read "Page", so
        // the answer must be the logical page 3 and not the remembered line.
        Got << Ask(Text);
        // Past the number of texts kept, the table starts afresh and the first text is found again.
        const QString First = QStringLiteral("Line#");
        E->CurLineThrough = 40;
        for (int I = 0; I < 3; ++I) Got << Ask(First);
        // Answers the many names below, so that each of the 5000 texts gets a value and is not
        // just an error.
        R.OnGetValue = [](const QString& Name, Variant& V) {
            if (Name.startsWith(u'N')) V = Variant(1);
        };
        for (int I = 0; I < 5000; ++I) Ask(QStringLiteral("N%1").arg(I));
        R.OnGetValue = nullptr;
        // The first text is asked for through the string used before the flood. The expected 40
        // shows that no stale place is taken for it after the table was started afresh.
        Got << Ask(First);
    };
    R.PrepareReport();

    // Mirrors the requests: three answers from before each change and two from after it, followed
    // by the single answers of the last part.
    QStringList Expected;
    for (const auto& S : Steps) {
        const QString Text = QString::fromLatin1(S.Text);
        for (int I = 0; I < 3; ++I) Expected << Text + u' ' + QString::fromLatin1(S.Before);
        for (int I = 0; I < 2; ++I) Expected << Text + u' ' + QString::fromLatin1(S.After);
    }
    Expected << "4"
             << "4"
             << "4"
             << "3"
             << "40"
             << "40"
             << "40"
             << "40";
    EXPECT_EQ(Got, Expected);
    // The report's list does not own the dataset; its step removed it from the list before the
    // test frees it here.
    delete Late;
}

// A condition of numbers, operators and system variables gives what it gave while they stay; any
// other text runs every time it is asked for (its routines and the host's answers may count the calls).
TEST(VekReportBuild, ConditionsFollowTheirSystemVariablesAndOthersRunEachTime) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    new TvekReportPage(&R);
    // Counted raises Calls each time it runs, so its value reveals whether the routine was really
    // called or an earlier result reused.
    vekBuildScript(R, "var Calls: Integer;\nfunction Counted: Integer;\nbegin\n  Calls := Calls + 1;\n"
                      "  Result := Calls;\nend;\nbegin\nend.");
    TvekBuildTestEngine* E = vekBuildEngine(R);
    // Counts the host's answers in the same way: each real request for Answer makes it one larger.
    int Asked = 0;
    R.OnGetValue = [&](const QString& Name, Variant& V) {
        if (Name == "Answer") V = Variant(++Asked);
    };
    QStringList Got;
    E->OnRun = [&](TvekBuildTestEngine*) {
        const auto Ask = [&](const QString& Text) {
            try {
                Got << Text + u' ' + R.Calc(Text).ToString();
            } catch (const Exception&) {
                Got << Text + QStringLiteral(" error");
            }
        };
        const QString Zebra = QStringLiteral("<Line> mod 2 = 0");
        // Repeated lines allow a kept answer to be used, and the changes force a new one: 4, 4, 5,
        // 5, 6 give True, True, False, False, True.
        for (int Line : {4, 4, 5, 5, 6}) {
            E->CurLine = Line;
            Ask(Zebra);
        }
        // At first (4 + 7) * 2 is 22, which just meets the limit. With Line# at 6 it is 20, so the
        // condition turns False although Line itself has not changed.
        E->CurLine = 4;
        E->CurLineThrough = 7;
        for (int I = 0; I < 2; ++I) Ask(QStringLiteral("(<Line> + <Line#>) * 2 >= 22"));
        E->CurLineThrough = 6;
        Ask(QStringLiteral("(<Line> + <Line#>) * 2 >= 22"));
        // Line no longer a system variable: the reference is no longer one either.
        R.SysVariables()->Delete(R.SysVariables()->IndexOf("Line"));
        Ask(Zebra);
        R.SysVariables()->Add("Line");
        // The name is a system variable again, so the answer must go back to True and not stay at
        // what was found while it was missing.
        Ask(Zebra);
        // These texts contain a routine or a name the host answers, so no result may be reused:
        // Calls goes from 1 to 3 and the answers are 10, 20 and 30.
        for (int I = 0; I < 3; ++I) Ask(QStringLiteral("Counted > 0"));
        for (int I = 0; I < 3; ++I) Ask(QStringLiteral("<Answer> * 10"));
        for (int I = 0; I < 2; ++I) Ask(QStringLiteral("<Line> + Counted"));
    };
    R.PrepareReport();
    EXPECT_EQ(Got, QStringList({"<Line> mod 2 = 0 True", "<Line> mod 2 = 0 True", "<Line> mod 2 = 0 False",
                                "<Line> mod 2 = 0 False", "<Line> mod 2 = 0 True",
                                "(<Line> + <Line#>) * 2 >= 22 True", "(<Line> + <Line#>) * 2 >= 22 True",
                                "(<Line> + <Line#>) * 2 >= 22 False", "<Line> mod 2 = 0 False",
                                "<Line> mod 2 = 0 True", "Counted > 0 True", "Counted > 0 True",
                                "Counted > 0 True", "<Answer> * 10 10", "<Answer> * 10 20",
                                "<Answer> * 10 30", "<Line> + Counted 8", "<Line> + Counted 9"}));
    // Three runs of "Counted > 0" and two of the sum make 5, so no request was skipped and none
    // ran the routine twice.
    EXPECT_EQ(R.Script()->FindLocal("Calls")->GetValue().ToInt(), 5);
}

// Which texts count as conditions of references alone, and the references found: `<` is a reference
// where an operand stands and a comparison after one.
TEST(VekReportBuild, ConditionsOfReferencesAloneAreTheirTextsOnly) {
    // The accepted texts consist of numbers, operators, brackets and at least one reference. A
    // bare name, a string, a comment, a $ number or an unbalanced bracket rules a text out. In
    // "2<Line>1" the sign follows the operand 2, so it compares and leaves Line as a bare name.
    // The references are listed in the order they appear, repeats included.
    const struct {
        const char* Text;
        const char* Names; // "|"-joined; nullptr: not such a condition
    } Cases[] = {
        {"<Line> mod 2 = 0", "Line"},
        {"(<Line> + <Line#>) * 2 >= 22", "Line|Line#"},
        {"not (<Page#> = 1) and <Line> <> 3", "Page#|Line"},
        {"1.5 * <TotalPages#> div 2 - -<Line>", "TotalPages#|Line"},
        {"<Line>><Line>", "Line|Line"},
        {"<Line><>3", "Line"},
        {"5 < <Line>", "Line"},
        {"2<Line>1", nullptr},
        {"<Line> < Line > 1", nullptr},
        {"<Value> > 5 or Value > 5", nullptr},
        {"Counted > 0", nullptr},
        {"<Line> = True", nullptr},
        {"'<Line>' = '1'", nullptr},
        {"<Rows.\"Qty\"> > 5", nullptr},
        {"<Line> mod 2 = 0 // note", nullptr},
        {"<Line> mod 2 = 0 { note }", nullptr},
        {"((<Line>)", nullptr},
        {"<Line>)", nullptr},
        {"<Line", nullptr},
        {"<Line> +", nullptr},
        {"12 = 12", nullptr},
        {"$FF = <Line>", nullptr},
        {"", nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        QStringList Names;
        const bool Alone = vekReferencesAlone(QString::fromLatin1(C.Text), Names);
        EXPECT_EQ(Alone, C.Names != nullptr);
        // The names are compared only when a list is expected and the text was accepted. For a
        // refused text nothing is required of Names.
        if (Alone && C.Names != nullptr) {
            EXPECT_EQ(Names.join('|'), QString::fromLatin1(C.Names));
        }
    }
}

// Checks how a name is split into dataset and field, and what the report answers about datasets
// inside and outside its own list.
TEST(VekReportBuild, DatasetLookupsByUserName) {
    TvekBuildTestServices Services;
    TvekReport R;
    auto* A = new TvekUserDataSet(nullptr);
    A->SetUserName("Customers");
    auto* B = new TvekUserDataSet(nullptr);
    B->SetUserName("Other");
    R.DataSets()->Add(A);
    // The expected values follow from a split at the first dot that is followed by a quote, with
    // the last character dropped. Customers."A."B" therefore gives the field A."B, and the last
    // long case loses its final 1. The part before the dot must be a listed user name, in any
    // letter case; if it is not, the dataset is null though a field may still be returned.
    const struct {
        const char* Name;
        TvekDataSet* DS;
        const char* Field;
    } Cases[] = {
        {"customers.\"Company\"", A, "Company"},
        {"Customers.Company", nullptr, ""},
        {"Customers.\"", A, ""},
        {"\"Customers\".\"Company\"", nullptr, "Company"},
        {"Cust\"omers.\"Company\"", nullptr, "Company"},
        {"Customers.\"A.\"B\"", A, "A.\"B"},
        {"<Customers.\"Company\"> + 1", nullptr, "Company\"> + "},
        {"\"", nullptr, ""},
        {"", nullptr, ""},
    };
    for (const auto& C : Cases) {
        // Both outputs start with values that no case expects, so a call that left one of them
        // untouched would be noticed.
        TvekDataSet* DS = B;
        QString Field = "old";
        R.GetDatasetAndField(C.Name, DS, Field);
        EXPECT_EQ(DS, C.DS) << C.Name;
        EXPECT_EQ(Field, C.Field) << C.Name;
    }
    EXPECT_EQ(R.GetDataset("CUSTOMERS"), A);
    EXPECT_EQ(R.GetAlias(A), "Customers");
    // B exists and has a user name, but it is not in the report's list, and then a fixed notice
    // takes the place of the name.
    EXPECT_EQ(R.GetAlias(B), "(dataset is not included in Report.DataSets)");
    EXPECT_TRUE(R.GetAlias(nullptr).isEmpty());
    TStringList List;
    R.GetDataSetList(&List);
    EXPECT_EQ(List.Count(), 1);
    // The list still held one name from the call before. It is empty now, so the call replaces the
    // contents and does not add to them.
    R.GetDataSetList(&List, true);
    EXPECT_EQ(List.Count(), 0);
    // With the global list switched off, the active datasets are those in EnabledDataSets. Other
    // is listed although it was not added to DataSets.
    R.EngineOptions()->UseGlobalDataSetList = false;
    R.EnabledDataSets()->Add(B);
    R.GetActiveDataSetList(&List);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Strings(0), "Other");
    delete A;
    delete B;
}

// Two ways in which a build does not simply run through: the program stops it after the script was
// compiled, or ShowReport opens the preview first and leaves the build to a timer.
TEST(VekReportBuild, StoppedBuildSkipsTheEngineAndTimerStyleBuildsInsideThePreview) {
    TvekBuildTestServices Services;
    {
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simReThrow;
        // Stopping is no error: the result is false and the engine is not started, but nothing is
        // recorded and nothing is thrown, even under simReThrow.
        R.OnAfterScriptCompile = [&R](TObject*) { R.SetTerminated(true); };
        EXPECT_FALSE(R.PrepareReport());
        EXPECT_EQ(vekBuildEngine(R)->RunCount, 0);
        EXPECT_EQ(R.Errors()->Count(), 0);
    }
    TvekBuildTestPreviewForm* Form = nullptr;
    // The factory also stores the form it makes, so that the test can compare it with the one the
    // report holds. Form must live at least as long as this factory is used.
    vekReportServices().CreatePreviewForm = [&Form](TvekReport*) {
        return Form = new TvekBuildTestPreviewForm;
    };
    for (bool Succeeds : {true, false}) {
        SCOPED_TRACE(Succeeds ? "build succeeds" : "build fails");
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simSilent;
        // With the old style off, ShowReport shows the window and starts the timer. Modal is
        // switched off as well, so that the call returns and the test can watch the state in
        // between.
        R.SetOldStyleProgress(false);
        R.PreviewOptions()->Modal = false;
        vekBuildEngine(R)->Result = Succeeds;
        R.ShowReport();
        ASSERT_NE(Form, nullptr);
        EXPECT_EQ(R.PreviewForm(), Form);
        EXPECT_EQ(Form->Inits, 1);
        // Maximized (the default) leaves the window as it was designed; only the window's own Init
        // could change its state.
        EXPECT_TRUE(R.PreviewOptions()->Maximized);
        EXPECT_FALSE(Form->windowState() & Qt::WindowMaximized);
        EXPECT_TRUE(R.BuildTimerActive());
        // The timer needs the event loop, which has not run since ShowReport returned, so the
        // engine cannot have started yet.
        EXPECT_EQ(vekBuildEngine(R)->RunCount, 0);
        // The clock ends the waiting loop after 5 seconds, so a timer that does not fire gives a
        // failed check and not a test that hangs.
        QElapsedTimer Clock;
        Clock.start();
        while (vekBuildEngine(R)->RunCount == 0 && Clock.elapsed() < 5000) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // A form that frees itself does so by a posted event, which processEvents does not carry
        // out at this level. Sending it explicitly makes the form's end visible to the checks
        // below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(vekBuildEngine(R)->RunCount, 1);
        EXPECT_FALSE(R.BuildTimerActive());
        // A failed build closes the preview (it frees itself when closed).
        EXPECT_EQ(R.PreviewForm() != nullptr, Succeeds);
        // After a failed build the pointer is already null and deleting it does nothing. After a
        // successful one the form is still open and is freed here.
        delete R.PreviewForm();
        Form = nullptr;
    }
}

// Goes through the entry points in one report: designing without and with a designer, designing
// from another environment, printing and exporting.
TEST(VekReportBuild, DesignPrintAndExportEntryPoints) {
    TvekBuildTestServices Services;
    TvekReport R;
    // The factory is saved and restored by TvekBuildTestServices, so the test may change it
    // freely.
    DesignerFormClass = nullptr;
    R.DesignReport(); // no designer installed: nothing
    EXPECT_EQ(R.Designer(), nullptr);
    EXPECT_FALSE(R.DesignPreviewPage());

    int Made = 0;
    DesignerFormClass = [&Made](QWidget*, TvekReport* Report, bool Preview) {
        ++Made;
        return new TvekBuildTestDesigner(Report, Preview);
    };
    TvekBuildTestDesigner::Shown = 0;
    R.SetModified(true);
    R.DesignReport(false);
    // The second call finds a designer open, so no other is made and FormShow is not called a
    // second time.
    R.DesignReport(false);
    EXPECT_EQ(Made, 1);
    EXPECT_EQ(TvekBuildTestDesigner::Shown, 1);
    // Opening the designer this way clears the flag that was set just before, in contrast to the
    // design environment's way further down.
    EXPECT_FALSE(R.Modified());
    ASSERT_NE(R.Designer(), nullptr);
    auto* DS = new TvekUserDataSet(nullptr);
    DS->SetUserName("Gone");
    R.DataSets()->Add(DS);
    // Adding the dataset may have updated the tree already. Starting from zero here means that
    // only the deletion is counted.
    TvekBuildTestDesigner::DataTreeUpdates = 0;
    delete DS;
    EXPECT_EQ(TvekBuildTestDesigner::DataTreeUpdates, 1);
    EXPECT_FALSE(R.DesignPreviewPage()); // a designer is open
    delete R.Designer();
    // The report must notice that its designer was deleted from outside; otherwise the next call
    // would activate an object that is gone.
    EXPECT_EQ(R.Designer(), nullptr);

    // From a design environment: only with one and the report's own editor; the designer then opens
    // modally, is gone afterwards and the report keeps its Modified flag.
    struct Environment : IvekDesignEnvironment {
    } Env;
    TvekReportEditor Editor;
    TvekViewEditor OtherEditor;
    // Only the last combination, an environment together with the report's own editor, opens a
    // designer. The others lack one of the two or come from another object's editor.
    struct {
        IvekDesignEnvironment* Designer;
        TObject* Editor;
        int Opens;
    } Cases[] = {{nullptr, &Editor, 0}, {&Env, nullptr, 0}, {&Env, &OtherEditor, 0}, {&Env, &Editor, 1}};
    for (const auto& C : Cases) {
        Made = 0;
        TvekBuildTestDesigner::ShownModal = 0;
        R.SetModified(true);
        R.DesignReport(C.Designer, C.Editor);
        EXPECT_EQ(Made, C.Opens);
        EXPECT_EQ(TvekBuildTestDesigner::ShownModal, C.Opens);
        // Holds for the case that opened one as well: the modal designer has been destroyed by the
        // time the call returns.
        EXPECT_EQ(R.Designer(), nullptr);
        EXPECT_TRUE(R.Modified());
    }
    // Opens the ordinary designer once more, so that the next call meets one that is already open.
    R.DesignReport(false);
    Made = 0;
    R.DesignReport(&Env, &Editor); // one is open: it is activated, no second one
    EXPECT_EQ(Made, 0);
    delete R.Designer();

    EXPECT_TRUE(R.Print());
    EXPECT_EQ(vekBuildPages(R)->Prints, 1);
    // The filter is made without registration and belongs to the test, which frees it after
    // comparing the pointer the pages received.
    auto* Filter = TvekCustomExportFilter::CreateNoRegister<TvekCustomExportFilter>();
    EXPECT_TRUE(R.Export(Filter));
    EXPECT_EQ(vekBuildPages(R)->Exported, Filter);
    delete Filter;
}

// A function added by the program is not part of the template's script, so it must be available
// again in each build. Two builds in a row show that the first did not use it up.
TEST(VekReportBuild, AddedFunctionsOutliveLaterBuilds) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    R.AddFunction("function Twice(X: Integer): Integer", "Mine", "Doubles");
    R.OnUserFunction = [](const QString& Name, Variant& Params) {
        // The name is compared in capitals so that the test does not depend on the letter case the
        // script hands over.
        EXPECT_EQ(Name.toUpper(), "TWICE");
        // The arguments arrive as one array; element 0 is X, so 21 gives 42.
        return Variant(Params.GetElement({0}).ToInt() * 2);
    };
    std::vector<int> Got;
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) { Got.push_back(R.Calc("Twice(21)").ToInt()); };
    ASSERT_TRUE(R.PrepareReport());
    ASSERT_TRUE(R.PrepareReport());
    EXPECT_EQ(Got, std::vector<int>({42, 42}));
}

// Scripts reach the engine through published properties, so the values are read back by name and
// not from the C++ members.
TEST(VekReportBuild, EngineStateIsPublishedForScripts) {
    TvekBuildTestServices Services;
    TvekReport R;
    // The option is set on the report's EngineOptions but read from the engine, which has to pass
    // it on.
    R.EngineOptions()->DoublePass = true;
    R.Engine()->TotalPages = 5;
    R.Engine()->PageHeight = 1000;
    EXPECT_TRUE(GetPropValue(R.Engine(), "DoublePass").ToBool());
    EXPECT_EQ(GetPropValue(R.Engine(), "TotalPages").ToInt(), 5);
    EXPECT_DOUBLE_EQ(GetPropValue(R.Engine(), "PageHeight").ToDouble(), 1000);
    R.Engine()->StopReport();
    // Stopping through the engine sets the report's own flag, the one that a build looks at.
    EXPECT_TRUE(R.Terminated());
}

// In the old style ShowReport builds at once behind a progress window and opens the preview only
// if the build succeeded and was not cancelled. The timer has no part in it.
TEST(VekReportBuild, OldStyleShowReportBuildsWithProgressThenPreviews) {
    TvekBuildTestServices Services;
    int Made = 0;
    vekReportServices().CreatePreviewForm = [&Made](TvekReport*) {
        ++Made;
        return new TvekBuildTestPreviewForm;
    };
    struct Case {
        const char* Name;
        bool EngineResult;
        bool Cancel;
        bool Previewed;
    };
    for (const Case& C : {Case{"built", true, false, true}, Case{"engine failed", false, false, false},
                          Case{"cancelled", true, true, false}}) {
        SCOPED_TRACE(C.Name);
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simSilent;
        R.PreviewOptions()->Modal = false;
        vekBuildEngine(R)->Result = C.EngineResult;
        // The marker is different from an empty text, so the check below proves that the message
        // was really read at the start and was empty.
        QString StartMessage = QStringLiteral("unset");
        QString Message;
        vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) {
            // The engine double makes the progress calls that an engine would make while it
            // builds: start, one page, stop. The progress object exists only between the start and
            // the stop.
            R.InternalOnProgressStart(ptRunning);
            // A failed assertion leaves just this lambda. The texts then keep their first values,
            // and the checks after ShowReport fail too.
            ASSERT_NE(R.Progress(), nullptr);
            StartMessage = R.Progress()->Message();
            R.InternalOnProgress(ptRunning, 1);
            ASSERT_NE(R.Progress(), nullptr);
            Message = R.Progress()->Message();
            // Cancelling in the progress window must reach the report. The engine still returns
            // true in this case, so Terminated alone keeps the preview from opening.
            if (C.Cancel) R.Progress()->SetTerminated(true);
            R.InternalOnProgressStop(ptRunning);
        };
        Made = 0;
        R.ShowReport();
        EXPECT_EQ(vekBuildEngine(R)->RunCount, 1);
        EXPECT_EQ(StartMessage, QString());
        EXPECT_EQ(Message, "Preparing page 1");
        EXPECT_EQ(R.Terminated(), C.Cancel);
        EXPECT_EQ(R.Progress(), nullptr);
        EXPECT_EQ(Made, C.Previewed ? 1 : 0);
        EXPECT_FALSE(R.BuildTimerActive());
        delete R.PreviewForm();
    }
}

// A report marked for use away from the user interface writes into no window: its preview's status bar
// neither, which a build in another thread would reach from there.
TEST(VekReportBuild, ThreadSafeReportWritesNoProgressMessage) {
    TvekBuildTestServices Services;
    TvekBuildTestPreviewForm* Form = nullptr;
    vekReportServices().CreatePreviewForm = [&Form](TvekReport*) {
        return Form = new TvekBuildTestPreviewForm;
    };
    for (const bool ThreadSafe : {false, true}) {
        SCOPED_TRACE(ThreadSafe ? "thread-safe" : "plain");
        TvekReport R;
        R.PreviewOptions()->Modal = false;
        // Opens the preview without a build, so the only message that can arrive is the one sent
        // below.
        R.ShowPreparedReport();
        ASSERT_NE(Form, nullptr);
        ASSERT_EQ(R.PreviewForm(), Form);
        // The option is set after the window has been opened. Both rounds thus have a window to
        // write to, and the missing message is due to the option alone.
        R.EngineOptions()->EnableThreadSafe = ThreadSafe;
        R.SetProgressMessage("link", true);
        EXPECT_EQ(Form->Messages, ThreadSafe ? QStringList() : QStringList{"link"});
        // The form is freed before the report goes out of scope at the end of the round, and the
        // pointer is cleared so that the next round's check means something.
        delete Form;
        Form = nullptr;
    }
}

// A build started by the timer has no caller that could catch an exception, and one thrown through
// Qt's event loop would end the program. Even under simReThrow the error is therefore shown as a
// message.
TEST(VekReportBuild, TimerBuildFailureStaysInsideTheEventLoop) {
    TvekBuildTestServices Services;
    QStringList Shown;
    TDialogServiceOverride Dialogs(std::make_unique<TvekBuildTestDialogs>(&Shown));
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    R.SetOldStyleProgress(false);
    // The services set no preview form for this test, so the failure is tested on the timer's way
    // alone.
    vekBuildEngine(R)->OnRun = [](TvekBuildTestEngine*) { throw Exception("timer build failed"); };
    R.ShowReport();
    EXPECT_TRUE(R.BuildTimerActive());
    QElapsedTimer Clock;
    Clock.start();
    while (vekBuildEngine(R)->RunCount == 0 && Clock.elapsed() < 5000) QCoreApplication::processEvents();
    EXPECT_EQ(vekBuildEngine(R)->RunCount, 1);
    // One message and no more: the error must not be shown a second time on its way out of the
    // build.
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_TRUE(Shown[0].contains("timer build failed"));
}

// A printable object's routines are read from its fields, other objects' from their properties: each
// way, the routine an object names runs before or after it prints, and the host hears of every object.
TEST(VekReportBuild, PrintEventsRunTheRoutinesTheObjectsName) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    vekBuildScript(R, "var Log: String;\n"
                      "procedure Before(Sender: TObject);\nbegin\n  Log := Log + 'b';\nend;\n"
                      "procedure After(Sender: TObject);\nbegin\n  Log := Log + 'a';\nend;\n"
                      "begin\nend.");
    auto* Page = new TvekReportPage(&R);
    Page->SetName("Page1");
    auto* Band = new TvekMasterData(Page);
    Band->SetName("MD");
    auto* Memo = new TvekMemoView(Band);
    Memo->SetName("M");
    // The first two go through the overloads for the object's own class, the other two through the
    // one that takes any component. The same memo is tried both ways.
    enum TWay { Before, After, BeforeAsAnyObject, AfterAsAnyObject };
    struct TCase {
        const char* Object;
        TWay Way;
        bool Named; // the object names the routine
    };
    const TCase Cases[] = {
        {"MD", Before, true},
        {"MD", After, true},
        {"MD", Before, false},
        {"MD", After, false},
        {"M", Before, true},
        {"M", After, true},
        {"M", Before, false},
        {"M", After, false},
        {"M", BeforeAsAnyObject, true},
        {"M", AfterAsAnyObject, true},
        {"M", BeforeAsAnyObject, false},
        {"Page1", BeforeAsAnyObject, true},
        {"Page1", AfterAsAnyObject, true},
        {"Page1", AfterAsAnyObject, false},
    };
    QStringList Heard;
    // The program's events are recorded separately from the script's Log, because they must come
    // even for an object that names no routine.
    R.OnBeforePrint = [&](TvekComponent* C) { Heard << "before " + C->Name(); };
    R.OnAfterPrint = [&](TvekComponent* C) { Heard << "after " + C->Name(); };
    vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) {
        for (const TCase& Case : Cases) {
            const QString Object = QString::fromLatin1(Case.Object);
            SCOPED_TRACE(Object.toStdString() + " " + std::to_string(int(Case.Way)) + " " +
                         std::to_string(Case.Named));
            const bool IsBefore = Case.Way == Before || Case.Way == BeforeAsAnyObject;
            const QString Routine = Case.Named ? QString(IsBefore ? "Before" : "After") : QString();
            // Both objects' names are set again in each case, and the page's below. Only the
            // object under test can then name a routine, and nothing is left over from the case
            // before.
            for (TvekReportComponent* O :
                 {static_cast<TvekReportComponent*>(Band), static_cast<TvekReportComponent*>(Memo)}) {
                O->FOnBeforePrint = O->Name() == Object && IsBefore ? Routine : QString();
                O->FOnAfterPrint = O->Name() == Object && !IsBefore ? Routine : QString();
            }
            Page->FOnBeforePrint = Object == "Page1" && IsBefore ? Routine : QString();
            Page->FOnAfterPrint = Object == "Page1" && !IsBefore ? Routine : QString();
            // The overload is chosen by the pointer's static type, so the object has to be passed
            // as a plain component to reach the general way.
            TvekComponent* Any = Object == "Page1" ? static_cast<TvekComponent*>(Page)
                                 : Object == "MD"  ? static_cast<TvekComponent*>(Band)
                                                   : static_cast<TvekComponent*>(Memo);
            // Log grows through all cases, so each one compares with the text just before its own
            // call and expects one more letter or none.
            const QString LogBefore = R.Calc("Log").ToString();
            Heard.clear();
            switch (Case.Way) {
            case Before: Object == "MD" ? R.DoBeforePrint(Band) : R.DoBeforePrint(Memo); break;
            case After: Object == "MD" ? R.DoAfterPrint(Band) : R.DoAfterPrint(Memo); break;
            case BeforeAsAnyObject: R.DoBeforePrint(Any); break;
            case AfterAsAnyObject: R.DoAfterPrint(Any); break;
            }
            EXPECT_EQ(R.Calc("Log").ToString(), LogBefore + (Case.Named ? (IsBefore ? "b" : "a") : ""));
            // One entry is expected with the object's name, so the event comes once for each call,
            // whether or not a routine was named.
            EXPECT_EQ(Heard, QStringList({(IsBefore ? "before " : "after ") + Object}));
        }
    };
    ASSERT_TRUE(R.PrepareReport());
}

// IgnoreDevByZero drops the error of a floating-point division by zero, and only that one: an integer
// division by zero is still an error, and without the option both are.
TEST(VekReportBuild, IgnoreDevByZeroDropsOnlyAFloatingPointDivisionByZero) {
    TvekBuildTestServices Services;
    for (const bool Ignore : {true, false}) {
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simSilent;
        R.EngineOptions()->IgnoreDevByZero = Ignore;
        vekBuildScript(R, "begin\nend.");
        std::map<std::string, std::string> Raised;
        // Each expression is caught on its own, so that an error in the first does not keep the
        // other two from being computed.
        vekBuildEngine(R)->OnRun = [&](TvekBuildTestEngine*) {
            for (const char* Expr : {"1 / 0", "10 div 0", "2 + 3"}) {
                try {
                    R.Calc(QString::fromLatin1(Expr));
                    Raised[Expr] = "";
                } catch (const Exception& E) {
                    Raised[Expr] = E.Message().toStdString();
                }
            }
        };
        // False in both rounds, since the integer division fails whatever the option says.
        EXPECT_FALSE(R.PrepareReport()) << Ignore;
        // With the option on, Calc throws nothing for this expression; with it off, the message is
        // there.
        EXPECT_EQ(Raised["1 / 0"].empty(), Ignore) << Raised["1 / 0"];
        EXPECT_FALSE(Raised["10 div 0"].empty()) << Ignore;
        EXPECT_TRUE(Raised["2 + 3"].empty()) << Raised["2 + 3"];
        EXPECT_EQ(R.Errors()->Text().contains("Floating point division by zero"), !Ignore) << Ignore;
        // The comparison minds letter case. The capital D matches only the integer error's
        // message, not the "division by zero" inside the floating-point one.
        EXPECT_TRUE(R.Errors()->Text().contains("Division by zero")) << R.Errors()->Text().toStdString();
    }
}

// Each language's wrapper compiles and runs: the same expression gives the same value in all four, and
// the functions are numbered by the list's count, from vk3f0 again after Clear.
TEST(VekReportBuild, ExpressionCacheRunsInEveryLanguage) {
    TtlScript Main;
    Main.AddRTTI();
    for (const char* Language : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
        TvekExpressionCache Cache(&Main);
        // The language decides which wrapper is put around the expression, and it is set before
        // the first expression is compiled.
        Cache.SetScriptLanguage(QLatin1String(Language));
        QString Error;
        EXPECT_EQ(Cache.Calc("2 * 21", Error, nullptr).ToInt(), 42)
            << Language << ": " << Error.toStdString();
        EXPECT_EQ(Cache.Calc("(7 - 4) * 2", Error, nullptr).ToInt(), 6)
            << Language << ": " << Error.toStdString();
        // The repeated text finds its entry again, so the count below stays at 2 after three
        // calls.
        EXPECT_EQ(Cache.Calc("2 * 21", Error, nullptr).ToInt(), 42) << Language;
        EXPECT_EQ(Cache.Count(), 2) << Language;
        EXPECT_NE(Cache.Script()->FindLocal("vk3f0"), nullptr) << Language;
        EXPECT_NE(Cache.Script()->FindLocal("vk3f1"), nullptr) << Language;
        Cache.Clear();
        // Before Clear this expression was the second one, vk3f1. Compiled first in the empty
        // cache it becomes vk3f0, and the name vk3f1 is gone with the old script.
        EXPECT_EQ(Cache.Calc("(7 - 4) * 2", Error, nullptr).ToInt(), 6) << Language;
        EXPECT_NE(Cache.Script()->FindLocal("vk3f0"), nullptr) << Language;
        EXPECT_EQ(Cache.Script()->FindLocal("vk3f1"), nullptr) << Language;
    }
}

// The report's IIF and aggregates evaluate their texts in the routine running at the time: a condition
// sees that routine's locals and parameters. The same text in two routines reads each routine's own
// (compiled once for both, it read the first routine's variable in the second).
TEST(VekReportBuild, MacroFunctionsSeeTheLocalsOfTheRunningRoutine) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    R.EngineOptions()->DestroyForms = false;
    // Loc exists as a global variable and as a local one in three routines, so the value shows
    // which was read. Check(3) compares 5 > 3 and gives "big"; Check(-1) computes 5 - 1 > 10 and
    // gives "small". PA reads 5 and PB reads 1 through the same text. The main block reads the
    // global 0. PA runs once more at the end, to show that the main block's use of the text did
    // not change what PA sees.
    vekBuildScript(R, "var A, B, Main, Big, Small: Variant; Loc: Integer;\n"
                      "procedure Check(Limit: Integer);\n"
                      "var Loc: Integer;\n"
                      "begin\n"
                      "  Loc := 5;\n"
                      "  if Limit > 0 then Big := IIF(Loc > Limit, 'big', 'small')\n"
                      "  else Small := IIF(Loc + Limit > 10, 'big', 'small');\n"
                      "end;\n"
                      "procedure PA;\n"
                      "var Loc: Integer;\n"
                      "begin\n"
                      "  Loc := 5;\n"
                      "  A := IIF(Loc > 3, 'big', 'small');\n"
                      "end;\n"
                      "procedure PB;\n"
                      "var Loc: Integer;\n"
                      "begin\n"
                      "  Loc := 1;\n"
                      "  B := IIF(Loc > 3, 'big', 'small');\n"
                      "end;\n"
                      "begin\n"
                      "  Check(3);\n"
                      "  Check(-1);\n"
                      "  PA;\n"
                      "  PB;\n"
                      "  Loc := 0;\n"
                      "  Main := IIF(Loc > 3, 'big', 'small');\n"
                      "  PA;\n"
                      "end.");
    ASSERT_TRUE(R.PrepareReport()) << R.Errors()->Text().toStdString();
    EXPECT_EQ(R.Script()->GetVariables("Big").ToString(), "big");
    EXPECT_EQ(R.Script()->GetVariables("Small").ToString(), "small");
    EXPECT_EQ(R.Script()->GetVariables("A").ToString(), "big");
    EXPECT_EQ(R.Script()->GetVariables("B").ToString(), "small");
    EXPECT_EQ(R.Script()->GetVariables("Main").ToString(), "small");
}

namespace {
// A program's preview control that counts what the report asks of it.
class TvekCountingPreview : public TvekCustomPreview {
public:
    void Init() override { ++Inits; }
    // The report calls this when the link is cut, both when another value is set and when the
    // report itself is freed.
    void ReportRemoved() override { ++Removals; }
    int Inits = 0;
    int Removals = 0;
};
} // namespace

// The external preview control is a published object property, between OldStyleProgress and
// PreviewOptions, so the program's inspector and scripts reach it by name.
TEST(VekReportPreview, ControlIsPublishedInItsPlace) {
    // Collects only what TvekReport itself declares. Inherited properties and events are left out,
    // so the list below stays valid when a base class changes.
    QStringList Own;
    for (const TPropInfo* P : GetPropInfos(TvekReport::StaticClass()))
        if (P->DeclaringClass() == TvekReport::StaticClass() && P->Kind() != tkMethod) Own << P->Name();
    // The comparison minds the order as well as the names, so a property added or moved in the
    // class must be entered here in its place.
    EXPECT_EQ(Own, QStringList({"Version", "ParentReport", "DataSet", "DataSetName", "DotMatrixReport",
                                "EngineOptions", "IniFile", "OldStyleProgress", "Preview", "PreviewOptions",
                                "PrintOptions", "ReportOptions", "ScriptLanguage", "ScriptText",
                                "ShowProgress", "StoreInDFM"}));
    const TPropInfo* P = GetPropInfo(TvekReport::StaticClass(), "Preview");
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Kind(), tkClass);
    EXPECT_EQ(P->TypeName(), "TvekCustomPreview");
    EXPECT_FALSE(P->IsReadOnly());
}

// Sets the property as an inspector or script would, by name, and checks both ends of the link:
// the report's pointer to the control and the control's pointers to the report and its pages.
TEST(VekReportPreview, SettingByNameLinksTheControlBothWays) {
    TvekBuildTestServices Services;
    TvekReport R;
    TvekCountingPreview P;
    SetObjectProp(&R, "Preview", &P);
    EXPECT_EQ(R.Preview(), &P);
    EXPECT_EQ(P.Report, &R);
    ASSERT_NE(R.PreviewPages(), nullptr);
    EXPECT_EQ(P.PreviewPages, R.PreviewPages());
    EXPECT_EQ(P.Inits, 1);
    // The property can be read as an object and as a variant that carries a handle. Both ways must
    // lead to the same control.
    EXPECT_EQ(GetObjectProp(&R, "Preview"), static_cast<TObject*>(&P));
    EXPECT_EQ(HandleToObject(GetPropValue(&R, "Preview").ObjectHandle()), static_cast<TObject*>(&P));
    // An object of another class is refused and changes nothing.
    TStringList NotAControl;
    // The string list is an object, but no preview control. The refusal must come before the old
    // link is touched, as the two checks after it show.
    EXPECT_THROW(SetObjectProp(&R, "Preview", &NotAControl), EPropertyConvertError);
    EXPECT_EQ(R.Preview(), &P);
    EXPECT_EQ(P.Report, &R);

    // A null value detaches. Both pointers in the control are cleared and it is told once that its
    // report is gone.
    SetPropValue(&R, "Preview", Variant::Null());
    EXPECT_EQ(R.Preview(), nullptr);
    EXPECT_EQ(P.Report, nullptr);
    EXPECT_EQ(P.PreviewPages, nullptr);
    EXPECT_EQ(P.Removals, 1);

    // While designing the control is linked but not readied.
    R.SetIsDesigning(true);
    SetPropValue(&R, "Preview", Variant::FromObject(ObjectToHandle(&P)));
    EXPECT_EQ(P.Report, &R);
    EXPECT_EQ(P.PreviewPages, R.PreviewPages());
    // Still the one call from the first link, so attaching while designing sets the pointers
    // without calling Init.
    EXPECT_EQ(P.Inits, 1);
}

// Whichever of the two is freed first, the other must not keep a pointer to it. The first block
// deletes the control, the second the report.
TEST(VekReportPreview, FreeingEitherSideClearsTheOthersLink) {
    TvekBuildTestServices Services;
    {
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simReThrow;
        auto* P = new TvekCountingPreview;
        SetObjectProp(&R, "Preview", P);
        // The control's parts go while it is half gone: the report must hold it no longer by then.
        TvekCustomPreview* SeenByPart = P;
        // The control's Qt children are destroyed near the end of its destruction, and this
        // child's signal reads the report's pointer at that moment. SeenByPart starts as P, so the
        // null found afterwards proves both that the signal came and that the link was already
        // cut.
        QObject::connect(new QObject(P), &QObject::destroyed, [&] { SeenByPart = R.Preview(); });
        delete P;
        EXPECT_EQ(SeenByPart, nullptr);
        EXPECT_EQ(R.Preview(), nullptr);
        EXPECT_EQ(GetObjectProp(&R, "Preview"), nullptr);
        // A build reports its progress to an attached control: none may be reached now.
        R.SetShowProgress(false);
        EXPECT_TRUE(R.PrepareReport());
    }
    {
        TvekCountingPreview P;
        auto R = std::make_unique<TvekReport>();
        SetObjectProp(R.get(), "Preview", &P);
        // The report goes while the control lives on. The control must have lost both its pointers
        // and been told once.
        R.reset();
        EXPECT_EQ(P.Report, nullptr);
        EXPECT_EQ(P.PreviewPages, nullptr);
        EXPECT_EQ(P.Removals, 1);
    }
}

// The control belongs to the program: templates and form streams leave it out, read back as before,
// and a template that names one anyway loads without error and attaches nothing.
TEST(VekReportPreview, StoredReportsLeaveTheControlOut) {
    TvekBuildTestServices Services;
    TvekReport R;
    R.ScriptText()->SetText("begin\n  Mark := 1;\nend.");
    R.SetDotMatrixReport(true);
    TvekCountingPreview P;
    // Keeps the form stream of the first round, the one without a control, so that the second
    // round can be compared with it byte for byte. The order false, then true matters for this.
    QByteArray FormWithout;
    for (const bool WithControl : {false, true}) {
        SCOPED_TRACE(WithControl ? "with a control" : "without one");
        R.SetPreview(WithControl ? &P : nullptr);
        TMemoryStream Template;
        R.SaveToStream(&Template);
        EXPECT_FALSE(Template.Bytes().contains("Preview=")) << Template.Bytes().constData();
        EXPECT_EQ(R.Preview(), WithControl ? &P : nullptr);
        TMemoryStream Form;
        {
            TWriter Writer(&Form);
            Writer.WriteProperties(&R);
            // The properties are written without their closing mark. It is added here so that the
            // reader below knows where the list ends.
            Writer.WriteListEnd();
        }
        if (WithControl)
            EXPECT_EQ(Form.Bytes(), FormWithout);
        else
            FormWithout = Form.Bytes();

        // A report loading a template keeps its own control.
        TvekCountingPreview Own;
        TvekReport Loaded;
        Loaded.EngineOptions()->NewSilentMode = simReThrow;
        Loaded.SetPreview(&Own);
        // Writing left the position at the end, so the stream has to be wound back before it is
        // loaded. The form stream below needs the same.
        Template.SetPosition(0);
        Loaded.LoadFromStream(&Template);
        EXPECT_EQ(Loaded.Errors()->Count(), 0) << Loaded.Errors()->Text().toStdString();
        EXPECT_EQ(Loaded.Preview(), &Own);
        EXPECT_EQ(Own.Report, &Loaded);
        // Lines are counted from 0, so this is the script's second line. It shows that the
        // template was really loaded and the control was not kept merely because nothing happened.
        EXPECT_EQ(Loaded.ScriptText()->Strings(1), "  Mark := 1;");

        TvekReport FromForm;
        Form.SetPosition(0);
        TReader Reader(&Form);
        Reader.ReadProperties(&FromForm);
        Reader.FixupReferences();
        // The reader stopped right at the end, so it understood each property and left nothing
        // over.
        EXPECT_EQ(Form.Position(), Form.Size());
        EXPECT_EQ(FromForm.Preview(), nullptr);
        // This property was set before the form was written, so finding it true shows that values
        // did come through the stream while the control stayed out.
        EXPECT_TRUE(FromForm.DotMatrixReport());
    }
    // The control is detached before the last part, which works with a report of its own.
    R.SetPreview(nullptr);

    // A template written by hand with a control's name and one of its properties. Both must be
    // passed over: an error would be thrown here because of simReThrow.
    const QByteArray Named = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                             "<TvekReport Preview=\"Preview1\" Preview.Visible=\"False\"/>";
    TvekReport Loaded;
    Loaded.EngineOptions()->NewSilentMode = simReThrow;
    TMemoryStream Stream(Named);
    Loaded.LoadFromStream(&Stream);
    EXPECT_EQ(Loaded.Errors()->Count(), 0) << Loaded.Errors()->Text().toStdString();
    EXPECT_EQ(Loaded.Preview(), nullptr);
}

// Scripts reach the control through Report.Preview. Without a control the property has to read as
// nil and must not make the script fail.
TEST(VekReportPreview, ScriptsSeeTheControl) {
    TvekBuildTestServices Services;
    for (const bool WithControl : {false, true}) {
        SCOPED_TRACE(WithControl ? "with a control" : "without one");
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simReThrow;
        // The progress display is switched off, so the build does nothing with the control beyond
        // what the script asks.
        R.SetShowProgress(false);
        TvekCountingPreview P;
        if (WithControl) R.SetPreview(&P);
        vekBuildScript(R, "var Attached: Boolean;\nbegin\n  Attached := Report.Preview <> nil;\nend.");
        ASSERT_TRUE(R.PrepareReport()) << R.Errors()->Text().toStdString();
        EXPECT_EQ(R.Script()->GetVariables("Attached").ToBool(), WithControl);
    }
}
