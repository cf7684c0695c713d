// The report classes as scripts use them: Pascal programs over a report built in code.

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/vekClassRTTI.h"
#include "core/data/vekDataSets.h"
#include "core/data/vekVariables.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "tests/core/bindings/BindingsScriptRun.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace vekClassRTTI_test {

// Runs Pascal programs over a small report built in C++ and compares both sides: what the program
// saw, read from script variables, and what it changed, read from the report objects.
// TRttiReportFixture builds report, page, band and memo, hands them to its script by name and adds
// an engine that records its calls. The bindings must be registered before AddRTTI brings them
// into a script, which is why this function runs first in the fixture and in the one test that
// does without it. Objects reach scripts as handles, so deleting one leaves a stale handle behind,
// not a usable pointer.
void RegisterAllBindings() {
    vekRegisterScriptBindings();
    vekRegisterReportBindings();
}

// An engine whose free space is fixed, and that records the bands it is asked to show.
class TRttiTestEngine : public TvekCustomEngine {
public:
    using TvekCustomEngine::TvekCustomEngine;
    // An unusual value on purpose: a script that reads 321.5 must have come through this override.
    double FreeSpace() override { return 321.5; }
    // Nothing is drawn. The pointer is kept, so a test can tell both that the call arrived and
    // which band it carried.
    void ShowBand(TvekComponent* Band) override { Shown.push_back(Band); }
    // Bands in the order of the calls, not owned. An empty list proves that no call got through,
    // which the test of nil arguments relies on.
    std::vector<TvekComponent*> Shown;
};

// Report > page > master data band > Memo1, and a script that knows them.
struct TRttiReportFixture {
    TRttiReportFixture() {
        RegisterAllBindings();
        // The report comes first because the page, band, memo and engine all take its pointer.
        Report = std::make_unique<TvekReport>();
        Page = new TvekReportPage(Report.get());
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekMasterData(Report.get());
        // The constructor argument ties the band to the report, while SetParent gives it its place
        // in the page tree. Page1.Objects and AllObjects count by that tree.
        Band->SetParent(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Memo = new TvekMemoView(Report.get());
        Memo->SetParent(Band);
        Memo->SetName(QStringLiteral("Memo1"));
        Memo->SetBounds(10, 5, 100, 20);
        Engine = std::make_unique<TRttiTestEngine>(Report.get());
        // AddRTTI brings in what has been registered, so it follows RegisterAllBindings and
        // precedes any program.
        Script.AddRTTI();
        // Each object goes in under the same name it carries in the report, so a program can write
        // Memo1 and FindObject('Memo1') for the same memo.
        Script.AddObject(QStringLiteral("Report"), Report.get());
        Script.AddObject(QStringLiteral("Page1"), Page);
        Script.AddObject(QStringLiteral("MasterData1"), Band);
        Script.AddObject(QStringLiteral("Memo1"), Memo);
        // The engine is added as a variable of the base class, the one scripts know. The calls are
        // virtual, so they still land in TRttiTestEngine.
        Script.AddVariable(QStringLiteral("Engine"), QStringLiteral("TvekCustomEngine"),
                           tlObjectToVariant(Engine.get()));
    }
    // The order of the members matters: they are destroyed from the last to the first, so the
    // script goes before the engine and the engine before the report they both point to.
    std::unique_ptr<TvekReport> Report;
    // Page, Band and Memo are plain pointers into the report's tree; the fixture does not delete
    // them.
    TvekReportPage* Page;
    TvekMasterData* Band;
    TvekMemoView* Memo;
    std::unique_ptr<TRttiTestEngine> Engine;
    TtlScript Script;
};

} // namespace vekClassRTTI_test

using namespace vekClassRTTI_test;

TEST(VekClassRTTI, ConstantsDatesAndDeclaredFunctions) {
    RegisterAllBindings();
    TtlScript S;
    S.AddRTTI();
    // The expressions are Pascal, so the language is chosen before the first Evaluate.
    S.SetSyntaxType(QStringLiteral("PascalScript"));
    struct Case {
        const char* Expression;
        Variant Expected;
    };
    // At 96 pixels to the inch a centimetre is 96 / 2.54, about 37.7953, and ten of them 377.953.
    // The constant carries just those four decimals, since the unrounded quotient would miss the
    // tolerance used below. The date is 29 February of a leap year, so a slip in encoding or
    // decoding would show in month or day.
    const Case Cases[] = {
        {"vk1cm * 10", Variant(377.953)},
        {"vk1in", Variant(96.0)},
        {"vk01in", Variant(9.6)},
        {"vk1CharX", Variant(9.6)},
        {"vk1CharY", Variant(17.0)},
        {"YearOf(EncodeDate(2024, 2, 29))", Variant(2024)},
        {"MonthOf(EncodeDate(2024, 2, 29))", Variant(2)},
        {"DayOf(EncodeDate(2024, 2, 29))", Variant(29)},
        {"IIF(1 > 2, 'yes', 'no')", Variant(QStringLiteral("no"))},
        {"haCenter", Variant(2)},
        {"fsxCondensed", Variant(32)},
        {"reCount", Variant(2)},
    };
    for (const Case& C : Cases) {
        const Variant V = S.Evaluate(QLatin1String(C.Expression));
        // Checked right after each Evaluate, before the value is used. On failure the value is
        // printed as text to show what came back.
        ASSERT_FALSE(S.EvaluteRiseError()) << C.Expression << ": " << V.ToString().toStdString();
        if (C.Expected.IsString())
            EXPECT_EQ(V.ToString(), C.Expected.ToString()) << C.Expression;
        else
            EXPECT_NEAR(V.ToDouble(), C.Expected.ToDouble(), 1e-9) << C.Expression;
    }
}

// Texts, lines (copied, not shared), variables, the tree and the engine from a script.
TEST(VekClassRTTI, ScriptReachesReportObjects) {
    TRttiReportFixture F;
    // X starts at 5 and the program adds 37. The 42 checked below requires both the read and the
    // write to reach the report's own variables.
    F.Report->Variables()->SetVariable(QStringLiteral("X"), Variant(5));
    // L first names a list the program makes itself: two lines go into the memo, and a third is
    // added after the assignment, which must not reach the memo. That list is freed before L is
    // pointed at the memo's own lines, and these are not freed by the program. So n is 2 and the
    // tag becomes T2.
    ASSERT_EQ(tl_bindings_test::RunBindingsScript(
                  F.Script, {"var L: TWideStrings; n, kids, all: Integer; old, tag: String; space: Double;",
                             "  pg: String;",
                             "begin",
                             "  old := Memo1.Text;",
                             "  Memo1.Text := 'Hello';",
                             "  Report.Variables['X'] := Report.Variables['X'] + 37;",
                             "  L := TWideStrings.Create;",
                             "  L.Add('one'); L.Add('two');",
                             "  Memo1.Lines := L;",
                             "  L.Add('three');",
                             "  L.Free;",
                             "  L := Memo1.Lines;",
                             "  n := L.Count;",
                             "  Memo1.TagStr := 'T' + IntToStr(n);",
                             "  tag := Memo1.TagStr;",
                             "  kids := Page1.Objects.Count;",
                             "  all := Page1.AllObjects.Count;",
                             "  pg := Memo1.Page.Name;",
                             "  space := Engine.FreeSpace;",
                             "  Engine.ShowBand(MasterData1);",
                             "end."}),
              std::string());
    // The old text is read before the first write, and a new memo has none.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("old")).ToString(), QString());
    // The lines have replaced 'Hello', which was assigned earlier through Text.
    EXPECT_EQ(F.Memo->Memo()->Count(), 2);
    EXPECT_EQ(F.Memo->Memo()->Get(1), QStringLiteral("two"));
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("n")).ToInt(), 2);
    EXPECT_EQ(F.Memo->TagStr(), QStringLiteral("T2"));
    EXPECT_EQ(F.Report->Variables()->Variables(QStringLiteral("X")).ToInt(), 42);
    // Objects counts the direct children, here the band alone; AllObjects goes deeper and counts
    // the memo inside the band as well, which makes 2.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("kids")).ToInt(), 1);
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("all")).ToInt(), 2);
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("pg")).ToString(), QStringLiteral("Page1"));
    EXPECT_DOUBLE_EQ(F.Script.GetVariables(QStringLiteral("space")).ToDouble(), 321.5);
    // The size is asserted before the first element is read.
    ASSERT_EQ(F.Engine->Shown.size(), 1u);
    EXPECT_EQ(F.Engine->Shown[0], F.Band);
    // A missing template: false, no error (and the report is cleared, as a failed load leaves it).
    ASSERT_EQ(tl_bindings_test::RunBindingsScript(
                  F.Script, {"var missing: Boolean;", "begin",
                             "  missing := Report.LoadFromFile('/nonexistent/none.vkr');", "end."}),
              std::string());
    // The failed load stands at the end of the test because it clears the report: the checks above
    // still needed the memo and the band.
    EXPECT_FALSE(F.Script.GetVariables(QStringLiteral("missing")).ToBool());
}

// Object arguments that are nil or no longer alive stop the script with an error; nothing is changed.
TEST(VekClassRTTI, NilAndFreedObjectArgumentsAreScriptErrors) {
    TRttiReportFixture F;
    auto* Gone = new TvekMemoView(F.Report.get());
    Gone->SetParent(F.Band);
    // Added while the memo is alive, so that the script gets a real handle for it; the delete
    // below then makes that handle stale.
    F.Script.AddObject(QStringLiteral("Gone"), Gone);
    // A variable of an object type that holds 0 is nil to the script.
    F.Script.AddVariable(QStringLiteral("NoBand"), QStringLiteral("TvekBand"), Variant(0));
    delete Gone;
    const char* Programs[] = {
        "begin Memo1.Parent := nil; end.", "begin Memo1.Parent := Gone; end.",
        "begin Memo1.Lines := nil; end.",  "begin Engine.ShowBand(NoBand); end.",
        "begin Gone.Text := 'x'; end.",    "begin Memo1.SaveToStream(nil); end.",
    };
    // Each program runs in a script of its own, since one that has stopped with an error should
    // not influence the next.
    for (const char* Program : Programs) {
        TtlScript S;
        S.AddRTTI();
        S.AddObject(QStringLiteral("Memo1"), F.Memo);
        // The stale handle is copied from the first script. It cannot be made afresh here, because
        // AddObject takes a pointer and the memo no longer exists.
        S.AddVariable(QStringLiteral("Gone"), QStringLiteral("TvekMemoView"),
                      F.Script.GetVariables(QStringLiteral("Gone")));
        S.AddVariable(QStringLiteral("NoBand"), QStringLiteral("TvekBand"), Variant(0));
        S.AddVariable(QStringLiteral("Engine"), QStringLiteral("TvekCustomEngine"),
                      tlObjectToVariant(F.Engine.get()));
        // That there is an error is enough; its wording may differ from one program to the next.
        EXPECT_NE(tl_bindings_test::RunBindingsScript(S, {QLatin1String(Program)}), std::string()) << Program;
    }
    // Two of the programs tried to give the memo another parent, nil in one and the freed memo in
    // the other, and neither moved it.
    EXPECT_EQ(F.Memo->Parent(), F.Band);
    // The nil band was stopped before the call reached the engine, which would have recorded it.
    EXPECT_TRUE(F.Engine->Shown.empty());
}

// The preview buttons a script names are the preview's own: a script switches exactly those.
TEST(VekClassRTTI, PreviewButtonsAreThePreviewsOwn) {
    TRttiReportFixture F;
    // The script joins its button constants with or and assigns the resulting number to the set of
    // buttons.
    ASSERT_EQ(tl_bindings_test::RunBindingsScript(
                  F.Script,
                  {"begin",
                   "  Report.PreviewOptions.Buttons := pbPrint or pbFullScreen or pbThumbnails or pbClose;",
                   "end."}),
              std::string());
    // The expected set is built from the C++ enumeration, not from the script's numbers, so a
    // constant with a wrong bit shows up. Whole sets are compared, which means a button too many
    // fails as well as one too few.
    TvekPreviewButtons Expected;
    for (TvekPreviewButton B : {pbPrint, pbFullScreen, pbThumbnails, pbClose}) Expected.Include(B);
    EXPECT_EQ(F.Report->PreviewOptions()->Buttons, Expected);
    // Names the preview has no button for are unknown to scripts.
    for (const char* Name : {"pbFind", "pbTree", "pbRefresh", "pbTools", "pbExportQuick"}) {
        TtlScript S;
        const std::string Error = tl_bindings_test::RunBindingsScript(
            S, {"var b: Integer;", QStringLiteral("begin b := Ord(%1); end.").arg(QLatin1String(Name))});
        // The message itself is searched, so some other mistake in the small program could not
        // pass for an unknown name.
        EXPECT_NE(Error.find("Undeclared identifier"), std::string::npos) << Name << ": " << Error;
    }
}

// Report.GetDataset finds the datasets the report lists, by alias and ignoring case; a dataset the program
// has but the report does not list is nil to the script, whichever list the engine builds from.
TEST(VekClassRTTI, ReportGetDatasetKnowsTheReportsDatasetsOnly) {
    // Both datasets are made outside the loop and so outlive the fixture of each pass, whose
    // report is handed a bare pointer.
    auto Listed = std::make_unique<TvekUserDataSet>(nullptr);
    Listed->SetUserName(QStringLiteral("Customers"));
    auto Unlisted = std::make_unique<TvekUserDataSet>(nullptr);
    // This dataset exists and has a name, but it is never added to the report's list.
    Unlisted->SetUserName(QStringLiteral("Orders"));
    // Both settings run with a fresh report, so the list starts anew and the outcome must not
    // depend on the option.
    for (const bool Global : {true, false}) {
        TRttiReportFixture F;
        F.Report->DataSets()->Add(Listed.get());
        F.Report->EngineOptions()->UseGlobalDataSetList = Global;
        // 'CUSTOMERS' differs from the alias in case, 'Orders' belongs to a dataset the report
        // does not list, and no dataset is called 'None'. Comparing with nil turns each answer
        // into a Boolean the test can read.
        ASSERT_EQ(tl_bindings_test::RunBindingsScript(
                      F.Script, {"var listed, unlisted, missing: Boolean;", "begin",
                                 "  listed := Report.GetDataset('CUSTOMERS') <> nil;",
                                 "  unlisted := Report.GetDataset('Orders') <> nil;",
                                 "  missing := Report.GetDataset('None') <> nil;", "end."}),
                  std::string());
        // The printed flag tells which of the two passes failed.
        EXPECT_TRUE(F.Script.GetVariables(QStringLiteral("listed")).ToBool()) << Global;
        EXPECT_FALSE(F.Script.GetVariables(QStringLiteral("unlisted")).ToBool()) << Global;
        EXPECT_FALSE(F.Script.GetVariables(QStringLiteral("missing")).ToBool()) << Global;
    }
}

// A script's string list reads its files as UTF-16, as it writes them: what it saved comes back as it was,
// characters beyond Latin-1 too (read as 8-bit text, the euro sign came back as two other characters),
// and a file that starts with the UTF-16 mark is read without it.
TEST(VekClassRTTI, ScriptStringListsReadTheUtf16TheyWrite) {
    TRttiReportFixture F;
    // The directory is removed with its files when the test ends, whatever the outcome.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Saved = Dir.filePath(QStringLiteral("saved.txt"));
    const QString Marked = Dir.filePath(QStringLiteral("marked.txt"));
    QFile File(Marked);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // FF FE is the mark of little-endian UTF-16; five characters of two bytes follow, so 2 + 5 * 2
    // = 12. The length is given because the text contains zero bytes, at the first of which a
    // plain C string would end. The literal is split after FE because the letter A is a
    // hexadecimal digit and would otherwise be taken into the escape.
    File.write(QByteArray("\xFF\xFE"
                          "A\0\xE9\0\r\0\n\0B\0",
                          12));
    // Closed before the program runs, so that all bytes are in the file when the script opens it.
    File.close();
    // Paths and the euro text go in as variables, which keeps quoting and character encoding of
    // the program text out of the test.
    F.Script.AddVariable(QStringLiteral("SavedName"), QStringLiteral("String"), Variant(Saved));
    F.Script.AddVariable(QStringLiteral("MarkedName"), QStringLiteral("String"), Variant(Marked));
    F.Script.AddVariable(QStringLiteral("Euro"), QStringLiteral("String"),
                         Variant(QStringLiteral(u"\u20ac 5")));
    // The list is cleared between saving and loading, so the text can come from the file alone.
    // Both back and n are taken before the second load, which replaces the contents: Strings[0] is
    // then the first line of the marked file.
    ASSERT_EQ(tl_bindings_test::RunBindingsScript(
                  F.Script, {"var L: TWideStrings; back, marked: String; n: Integer;", "begin",
                             "  L := TWideStrings.Create;", "  L.Add('one'); L.Add(Euro);",
                             "  L.SaveToFile(SavedName);", "  L.Clear;", "  L.LoadFromFile(SavedName);",
                             "  back := L.Text; n := L.Count;", "  L.LoadFromFile(MarkedName);",
                             "  marked := L.Strings[0] + '|' + L.Strings[1];", "  L.Free;", "end."}),
              std::string());
    // Text ends each line with CR LF, the last one included.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("back")).ToString(),
              QStringLiteral(u"one\r\n\u20ac 5\r\n"));
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("n")).ToInt(), 2);
    // Had the mark been kept, an invisible character would stand before the A and the strings
    // would differ.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("marked")).ToString(), QString::fromUtf8("A\u00e9|B"));
}

// A dataset walked from a script: navigation, the record number and the field members, each giving what
// the dataset gives for the current record.
TEST(VekClassRTTI, ScriptWalksADatasetAndReadsItsFields) {
    TRttiReportFixture F;
    auto DS = std::make_unique<TvekUserDataSet>(nullptr);
    DS->SetUserName(QStringLiteral("Items"));
    // With reCount the dataset ends after a set number of records, here 3, so the record numbers
    // run 0, 1, 2.
    DS->SetRangeEnd(reCount);
    DS->SetRangeEndCount(3);
    TStringList Fields;
    Fields.Add(QStringLiteral("Name"));
    Fields.Add(QStringLiteral("Qty"));
    DS->SetFields(&Fields);
    // The callback needs the dataset to ask for its record number, and a unique_ptr cannot be
    // copied into a lambda, so it captures the bare pointer.
    TvekUserDataSet* Raw = DS.get();
    // Both values are derived from the record number, so each one shows which record was current
    // when it was read: record 2 gives 'item2' and 20. For any other field name V is left as it
    // came.
    DS->OnGetValue = [Raw](const QString& Name, Variant& V) {
        if (Name == QLatin1String("Name")) V = Variant(QStringLiteral("item%1").arg(Raw->RecNo()));
        if (Name == QLatin1String("Qty")) V = Variant(Raw->RecNo() * 10);
    };
    F.Report->DataSets()->Add(DS.get());
    F.Script.AddObject(QStringLiteral("Items"), DS.get());
    // First puts the dataset on record 0 and the loop reads before it moves on, so an omitted Next
    // would never end. The counts, the field lookups and the field list are read once the walk is
    // over, and the list of names is appended to the same string s.
    ASSERT_EQ(tl_bindings_test::RunBindingsScript(
                  F.Script, {"var s: String; n, total, records, fields: Integer; has, hasNot: Boolean;",
                             "  kind: TvekFieldType; L: TStringList;",
                             "begin",
                             "  Items.First; total := 0;",
                             "  while not Items.Eof do begin",
                             "    s := s + Items.Value['Name'] + '@' +",
                             "      IntToStr(Items.RecNo) + ';';",
                             "    total := total + Items.Value['Qty'];",
                             "    Items.Next;",
                             "  end;",
                             "  Items.Prior; n := Items.RecNo;",
                             "  records := Items.RecordCount;",
                             "  fields := Items.FieldsCount;",
                             "  has := Items.HasField('Qty');",
                             "  hasNot := Items.HasField('Price');",
                             "  kind := Items.FieldType['Qty'];",
                             "  L := TStringList.Create;",
                             "  Items.GetFieldList(L);",
                             "  s := s + L.Text;",
                             "  L.Free;",
                             "end."}),
              std::string());
    // Three records, then the two field names. The list here is a TStringList, whose Text ends
    // lines with a single line feed, unlike the TWideStrings in the test above.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("s")).ToString(),
              QStringLiteral("item0@0;item1@1;item2@2;Name\nQty\n"));
    // 0 + 10 + 20, read as numbers through the variants.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("total")).ToInt(), 30);
    // The end leaves the dataset on its last record, one before which Prior goes.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("n")).ToInt(), 1);
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("records")).ToInt(), 3);
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("fields")).ToInt(), 2);
    EXPECT_TRUE(F.Script.GetVariables(QStringLiteral("has")).ToBool());
    EXPECT_FALSE(F.Script.GetVariables(QStringLiteral("hasNot")).ToBool());
    // Compared with the dataset's own answer, not with a fixed number, so the test holds whatever
    // type the dataset reports.
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("kind")).ToInt(),
              int(DS->GetFieldType(QStringLiteral("Qty"))));
}

// The report members a script reaches through this module's own callbacks, each run once: positions,
// sizes, lookups, the report's options and collections, the global variables and an array.
TEST(VekClassRTTI, ScriptRunsTheReportMembersOfItsOwn) {
    TRttiReportFixture F;
    // Moves the band off the top of the page, so the memo's absolute top differs from its top
    // within the band.
    F.Band->SetTop(30);
    // An expression, as report variables hold them.
    F.Report->Variables()->SetVariable(QStringLiteral("Base"), Variant(QStringLiteral("4 * 2 + 1")));
    // Calc takes the name Base, finds the text 4 * 2 + 1 behind it and works that out. A[3] is
    // written and read with no size set before. Styles.Add returns the new style, so its name can
    // be set in the same statement. Options are written and read back in the script, and checked
    // again from C++ below.
    ASSERT_EQ(
        tl_bindings_test::RunBindingsScript(
            F.Script, {"var absL, absT, h, w, calc: Double; found, overflow, destroy, stopped: Boolean;",
                       "  A: TvekArray; fromArray, fromGlobal: Variant; styles: Integer;",
                       "begin",
                       "  Memo1.SetBounds(12, 7, 80, 25);",
                       "  absL := Memo1.AbsLeft; absT := Memo1.AbsTop;",
                       "  found := Page1.FindObject('Memo1') = Memo1;",
                       "  Memo1.Text := 'Wide text';",
                       "  h := Memo1.CalcHeight; w := Memo1.CalcWidth;",
                       "  overflow := MasterData1.Overflow;",
                       "  calc := Report.Calc('Base');",
                       "  Report.EngineOptions.DestroyForms := False;",
                       "  destroy := Report.EngineOptions.DestroyForms;",
                       "  Report.Terminated := True;",
                       "  stopped := Report.Terminated;",
                       "  A := TvekArray.Create;",
                       "  A[3] := 'three';",
                       "  fromArray := A[3];",
                       "  A.Free;",
                       "  vekGlobalVariables['ScriptGlobal'] := 11;",
                       "  fromGlobal := vekGlobalVariables['ScriptGlobal'];",
                       "  Report.Styles.Add.Name := 'Heading';",
                       "  styles := Report.Styles.Count;",
                       "end."}),
        std::string());
    // An absolute position is the memo's own offset, 12 or 7, plus that of the band, taken here
    // from the C++ side.
    EXPECT_DOUBLE_EQ(F.Script.GetVariables(QStringLiteral("absL")).ToDouble(), 12 + F.Band->AbsLeft());
    EXPECT_DOUBLE_EQ(F.Script.GetVariables(QStringLiteral("absT")).ToDouble(), 7 + F.Band->AbsTop());
    EXPECT_DOUBLE_EQ(F.Memo->Height(), 25);
    EXPECT_TRUE(F.Script.GetVariables(QStringLiteral("found")).ToBool());
    // Measured sizes depend on the installed fonts, so it is just checked that the text takes up
    // some room.
    EXPECT_GT(F.Script.GetVariables(QStringLiteral("h")).ToDouble(), 0);
    EXPECT_GT(F.Script.GetVariables(QStringLiteral("w")).ToDouble(), 0);
    EXPECT_FALSE(F.Script.GetVariables(QStringLiteral("overflow")).ToBool());
    EXPECT_DOUBLE_EQ(F.Script.GetVariables(QStringLiteral("calc")).ToDouble(), 9);
    EXPECT_FALSE(F.Script.GetVariables(QStringLiteral("destroy")).ToBool());
    // Read from the report itself, so a script that had changed a mere copy of the options would
    // fail here.
    EXPECT_FALSE(F.Report->EngineOptions()->DestroyForms);
    EXPECT_TRUE(F.Script.GetVariables(QStringLiteral("stopped")).ToBool());
    EXPECT_TRUE(F.Report->Terminated());
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("fromArray")).ToString(), QStringLiteral("three"));
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("fromGlobal")).ToInt(), 11);
    // The script's vekGlobalVariables and the C++ GlobalVariables() are the same collection.
    EXPECT_EQ(GlobalVariables()->Variables(QStringLiteral("ScriptGlobal")).ToInt(), 11);
    // The global variables outlive the fixture, so the entry is removed to keep it away from other
    // tests.
    GlobalVariables()->DeleteVariable(QStringLiteral("ScriptGlobal"));
    EXPECT_EQ(F.Script.GetVariables(QStringLiteral("styles")).ToInt(), 1);
    // The name was set after the style had been added, and the lookup still finds the style by it.
    ASSERT_NE(F.Report->Styles()->Find(QStringLiteral("Heading")), nullptr);
}
