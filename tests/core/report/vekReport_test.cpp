#include "core/report/vekReport.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekForm.h"
#include "rtl/ComponentStream.h"
#include "rtl/IniFiles.h"
#include "rtl/TypInfo.h"
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <gtest/gtest.h>

using namespace vekora;

TEST(VekReport, NewReportIsEmptyWithDefaults) {
    TvekReport R;
    EXPECT_EQ(R.PagesCount(), 0);
    EXPECT_EQ(R.ScriptLanguage(), "PascalScript");
    EXPECT_EQ(R.ScriptText()->Count(), 3);
    EXPECT_EQ(R.ScriptText()->Strings(0), "begin");
    EXPECT_EQ(R.ScriptText()->Strings(1), "");
    EXPECT_EQ(R.ScriptText()->Strings(2), "end.");
    EXPECT_EQ(R.Version(), "2022.1.2");
    R.SetVersion("1.0");
    EXPECT_EQ(R.Version(), "2022.1.2");
    EXPECT_EQ(R.PrintOptions()->Printer, "Default");
    EXPECT_EQ(R.SysVariables()->Count(), 9);
    EXPECT_TRUE(R.IsKind(okReport));
    EXPECT_TRUE(R.OldStyleProgress());
}

TEST(VekReport, SilentModeAndErrorList) {
    TvekReport R;
    R.EngineOptions()->SetSilentMode(true);
    EXPECT_EQ(R.EngineOptions()->NewSilentMode, simSilent);
    R.EngineOptions()->NewSilentMode = simReThrow;
    EXPECT_FALSE(R.EngineOptions()->SilentMode());
    R.Errors()->Add("b");
    R.Errors()->Add("a");
    R.Errors()->Add("b");
    EXPECT_EQ(R.Errors()->Count(), 2);
    EXPECT_EQ(R.Errors()->Strings(0), "a");
    EXPECT_THROW(vekCommonErrorHandler(&R, "boom"), Exception);
}

TEST(VekReport, OptionAssignCopiesOnlyItsFields) {
    TvekEngineOptions A, B;
    A.MaxMemSize = 99;
    A.EnableThreadSafe = true;
    A.DestroyForms = false;
    QThread Thread;
    A.ReportThread = &Thread;
    B.Assign(&A);
    EXPECT_EQ(B.MaxMemSize, 99);
    EXPECT_FALSE(B.EnableThreadSafe);
    EXPECT_EQ(B.ReportThread, nullptr);
    EXPECT_TRUE(B.DestroyForms);
    TvekPreviewOptions P;
    B.Assign(&P); // another class: ignored
    EXPECT_EQ(B.MaxMemSize, 99);

    TvekReportOptions O;
    O.Author = "me";
    O.Name = "n";
    O.Password = "p";
    O.Info = true;
    O.Clear();
    EXPECT_EQ(O.Author, "me");
    EXPECT_TRUE(O.Name.isEmpty());
    EXPECT_TRUE(O.Password.isEmpty());
}

TEST(VekReport, FreedDataSetLeavesTheLists) {
    TvekReport R;
    auto* DS = new TvekUserDataSet(&R);
    DS->SetUserName("Orders");
    R.DataSets()->Add(DS);
    R.SetDataSet(DS);
    EXPECT_EQ(R.DataSets()->Find("orders"), R.DataSets()->Items(0));
    EXPECT_EQ(R.DataSetName(), "Orders");
    delete DS;
    EXPECT_EQ(R.DataSets()->Count(), 0);
    EXPECT_EQ(R.DataSet(), nullptr);
}

namespace vek_report_clear_test {

// Owned by the report outside its tree, so it stays when the report clears: it must hear of every
// object freed, as a link it keeps may point at any of them.
class TvekClearListener : public TComponent {
    VEK_CLASS(TvekClearListener, TComponent)
public:
    explicit TvekClearListener(TComponent* AOwner) : TComponent(AOwner) {}
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opInsert) {
            ++Inserted;
            return;
        }
        ++Removed;
        if (AComponent == Link) Link = nullptr;
    }
    TComponent* Link = nullptr;
    int Inserted = 0;
    int Removed = 0;
};

class TvekClearDesigner : public TvekCustomDesigner {
public:
    explicit TvekClearDesigner(TvekReport* R) : TvekCustomDesigner(nullptr, R) {}
    void UpdateDataTree() override { ++DataTreeUpdates; }
    int DataTreeUpdates = 0;
};

} // namespace vek_report_clear_test

TEST(VekReport, ClearingTellsWhatStaysOfEveryObjectFreed) {
    using namespace vek_report_clear_test;
    TvekReport R;
    auto* Listener = new TvekClearListener(&R);
    auto* Page = new TvekReportPage(&R);
    auto* Band = new TvekMasterData(Page);
    auto* First = new TvekMemoView(Band);
    auto* Second = new TvekMemoView(Band);
    First->SetFlowTo(Second);
    for (const char* Name : {"Orders", "Lines", "Parts"}) {
        auto* DS = new TvekUserDataSet(&R);
        DS->SetUserName(Name);
        R.DataSets()->Add(DS);
    }
    // Arrivals are told too, outside a template being read.
    EXPECT_EQ(Listener->Inserted, 7);
    Listener->Link = Second;
    TvekClearDesigner Designer(&R);
    R.SetDesigner(&Designer);
    const int Freed = R.ComponentCount() - 1;
    R.Clear();
    EXPECT_EQ(Listener->Removed, Freed);
    EXPECT_EQ(Listener->Link, nullptr);
    ASSERT_EQ(R.ComponentCount(), 1);
    EXPECT_EQ(R.Components(0), Listener);
    EXPECT_EQ(R.DataSets()->Count(), 0);
    // Three datasets went; the designer rebuilds its data tree once.
    EXPECT_EQ(Designer.DataTreeUpdates, 1);
    R.SetDesigner(nullptr);
    // Freed alone, a dataset is still told at once.
    auto* DS = new TvekUserDataSet(&R);
    R.DataSets()->Add(DS);
    R.SetDesigner(&Designer);
    delete DS;
    EXPECT_EQ(Designer.DataTreeUpdates, 2);
    // So is one of the report's that it does not list; another component is no data.
    delete new TvekUserDataSet(&R);
    EXPECT_EQ(Designer.DataTreeUpdates, 3);
    delete new TvekClearListener(&R);
    EXPECT_EQ(Designer.DataTreeUpdates, 3);
    R.SetDesigner(nullptr);
}

// Objects freed together keep no link to one that went before them (the address sanitizer sees a
// destructor that reads one), whether the report clears or is freed, and whichever goes first.
TEST(VekReport, ObjectsFreedTogetherDropTheirLinksToEachOther) {
    for (bool ShownPageFirst : {true, false})
        for (bool ByDestructor : {false, true}) {
            SCOPED_TRACE(testing::Message() << ShownPageFirst << ByDestructor);
            auto R = std::make_unique<TvekReport>();
            TvekReportPage* Shown = ShownPageFirst ? new TvekReportPage(R.get()) : nullptr;
            auto* Page = new TvekReportPage(R.get());
            if (!ShownPageFirst) Shown = new TvekReportPage(R.get());
            auto* Band = new TvekMasterData(Page);
            auto* Child = new TvekChild(Page);
            Band->SetChild(Child);
            // Two subreports on one page: the page unlinks only the one it knows.
            auto* Sub1 = new TvekSubreport(Band);
            auto* Sub2 = new TvekSubreport(Band);
            Sub1->SetPage(Shown);
            Sub2->SetPage(Shown);
            auto* Last = new TvekMemoView(Band);
            auto* Flowing = new TvekMemoView(Band);
            Flowing->SetFlowTo(Last);
            if (ByDestructor)
                R.reset();
            else
                R->Clear();
            if (R) EXPECT_EQ(R->AllObjects().size(), 0u);
        }
}

TEST(VekReport, PasswordScrambleIsTenUnitsDown) {
    EXPECT_EQ(TvekReport::EncodePwd("abc"), QString("WXY"));
    EXPECT_EQ(TvekReport::DecodePwd(TvekReport::EncodePwd(QString(QChar(3)) + "zé")),
              QString(QChar(3)) + "zé");
    EXPECT_TRUE(TvekReport::EncodePwd("").isEmpty());
}

TEST(VekReport, PreviewClickReachesTheHostHandler) {
    TvekReport R;
    TvekUserDataSet View(nullptr); // any report object will do
    struct Case {
        bool DblClick;
        bool ModifiedIn;
    };
    for (const Case C : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        QString Called;
        R.OnClickObject = [&](TvekComponent* Sender, int Button, TShiftState Shift, bool& Modified) {
            EXPECT_EQ(Sender, &View);
            EXPECT_EQ(Button, 1);
            EXPECT_TRUE(Shift.Contains(ssCtrl));
            Called = "click";
            Modified = !Modified;
        };
        R.OnDblClickObject = [&](TvekComponent*, int, TShiftState, bool& Modified) {
            Called = "double";
            Modified = !Modified;
        };
        bool Modified = C.ModifiedIn;
        R.DoPreviewClick(&View, 1, TShiftState{ssCtrl}, Modified, C.DblClick);
        EXPECT_EQ(Called, C.DblClick ? "double" : "click");
        EXPECT_EQ(Modified, !C.ModifiedIn);
    }
}

TEST(VekReport, IniFileBecomesTheLibrarysSettingsFile) {
    TvekReport R;
    EXPECT_EQ(R.GetIniFile()->FileName(), vekDefaultIniFileName());
    const QString File = QDir::temp().filePath("vekora-report-settings.config");
    R.SetIniFile(File);
    EXPECT_EQ(vekIniFileName(), File);
    EXPECT_EQ(R.GetIniFile()->FileName(), File);
    R.SetIniFile(QString());
    EXPECT_EQ(vekIniFileName(), vekDefaultIniFileName());
}

// Written into a form, a report with StoreInDFM off leaves out its script, its lists and its pages; its
// templates keep them.
TEST(VekReport, StoreInDFMOffLeavesTheReportOutOfTheForm) {
    for (const bool Store : {true, false}) {
        SCOPED_TRACE(Store ? "stored" : "left out");
        TvekReport R;
        R.SetStoreInDFM(Store);
        R.ScriptText()->SetText("begin\n  ScriptMark := 1;\nend.");
        R.Variables()->SetVariable("VariableMark", Variant(1));
        (new TvekReportPage(&R))->SetName("PageMark");
        TMemoryStream Form;
        TWriter Writer(&Form);
        Writer.WriteProperties(&R);
        // Texts of the form stream are in UTF-16, low byte first.
        QByteArray Units;
        for (const QChar C : QStringLiteral("VariableMark"))
            Units.append(char(C.unicode() & 0xFF)).append(char(C.unicode() >> 8));
        EXPECT_EQ(Form.Bytes().contains(Units), Store);
        std::vector<QString> Children;
        R.GetChildren([&](TComponent* C) { Children.push_back(C->Name()); }, &R);
        EXPECT_EQ(Children, Store ? std::vector<QString>{"PageMark"} : std::vector<QString>());
        // The script as the form's writer reads it, and afterwards.
        R.SetWriting(true);
        EXPECT_EQ(R.ScriptText()->Count(), Store ? 3 : 0);
        R.SetWriting(false);
        EXPECT_EQ(R.ScriptText()->Count(), 3);

        TMemoryStream Template;
        R.SaveToStream(&Template);
        for (const char* Mark : {"ScriptMark", "PageMark"})
            EXPECT_TRUE(Template.Bytes().contains(Mark)) << Mark;
    }
}

TEST(VekReport, ThreadReferenceIsNoPublishedProperty) {
    TvekEngineOptions O;
    EXPECT_EQ(O.ReportThread, nullptr);
    EXPECT_EQ(GetPropInfo(&O, "ReportThread"), nullptr);
    EXPECT_NE(GetPropInfo(&O, "DoublePass"), nullptr);
}

// Text objects of a report measure on the report's one measuring bitmap, which ends up holding the
// font of the last text measured; objects outside a report measure the same on a bitmap of their own.
TEST(VekReport, TextMeasuringUsesTheSharedBitmap) {
    TvekReport R;
    TBitmapCanvas* Bitmap = R.GetDrawBitmap();
    ASSERT_NE(Bitmap, nullptr);
    EXPECT_EQ(R.GetDrawBitmap(), Bitmap);
    EXPECT_EQ(Bitmap->Image().size(), QSize(1, 1));
    auto* Page = new TvekReportPage(&R);
    auto* Band = new TvekMasterData(Page);
    Band->SetBounds(0, 0, 400, 100);
    auto* Memo = new TvekMemoView(Band);
    Memo->SetBounds(0, 0, 200, 20);
    Memo->SetText("Three words here");
    Memo->Font()->SetName("Courier New");
    Memo->Font()->SetSize(20);
    const double InReport = Memo->CalcHeight();
    EXPECT_EQ(Bitmap->Font.Family, "Courier New");
    EXPECT_NEAR(Bitmap->Font.Size, 20 * 96 / 72.0, 1e-4);

    TvekMemoView Alone(nullptr);
    Alone.SetBounds(0, 0, 200, 20);
    Alone.SetText("Three words here");
    Alone.Font()->SetName("Courier New");
    Alone.Font()->SetSize(20);
    EXPECT_DOUBLE_EQ(Alone.CalcHeight(), InReport);
    Memo->Font()->SetName("Times New Roman");
    Memo->CalcWidth();
    EXPECT_EQ(Bitmap->Font.Family, "Times New Roman");
}

TEST(VekReport, FreesTheFormItIsEmbeddedIn) {
    QPointer<QWidget> Form = new QWidget();
    {
        TvekReport R;
        EXPECT_EQ(R.ParentForm(), nullptr);
        R.SetParentForm(Form);
        EXPECT_EQ(R.ParentForm(), Form.data());
    }
    EXPECT_TRUE(Form.isNull());
    // A form freed first is forgotten, not freed twice.
    TvekReport R;
    R.SetParentForm(new QWidget());
    delete R.ParentForm();
    EXPECT_EQ(R.ParentForm(), nullptr);
}
