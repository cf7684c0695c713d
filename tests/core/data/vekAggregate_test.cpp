/*
 * Checks the totals of a report, from finding calls such as SUM(x) in the texts to reading their
 * values back. A text object's calls become items of a TvekAggregateList, tied to the band whose
 * rows they count and to the band that shows them. Rows are then fed by setting values in a host
 * and calling AddValue, which has the host evaluate the expressions. Small test components and a
 * counting host stand in for the report and its engine, so the host must hold a row's values
 * before that row is added. Later tests use the real band classes, because there the links between
 * bands decide which rows a total counts.
 */
#include "core/data/vekAggregate.h"

#include "core/objects/vekPages.h"

#include "core/report/vekClass.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <QtCore/QHash>
#include <gtest/gtest.h>

using namespace vekora;

// Answers to okReport alone, so code that asks for an object's kind takes it for the report
// without a whole TvekReport being built.
class TvekAggTestReport : public TvekComponent {
    VEK_CLASS(TvekAggTestReport, TvekComponent)
public:
    explicit TvekAggTestReport(TComponent* AOwner) : TvekComponent(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
};

// A band by kind only: IsKind says okBand, but the object is no TvekBand. Tests that need footers,
// groups or vertical bands use the real classes instead.
class TvekAggTestBand : public TvekComponent {
    VEK_CLASS(TvekAggTestBand, TvekComponent)
public:
    explicit TvekAggTestBand(TComponent* AOwner) : TvekComponent(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okBand; }
};

// A text object known by its kind, its published properties and GetXMLText. The list cannot know
// this class, so whatever it learns about the memo has to come through those.
class TvekAggTestMemo : public TvekComponent {
    VEK_CLASS(TvekAggTestMemo, TvekComponent)
public:
    explicit TvekAggTestMemo(TComponent* AOwner) : TvekComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        // FAllow and FDelims are published under these names, and changing the fields alters what
        // is found. Renaming a property here would cut the list off from the field behind it.
        P.Prop("AllowExpressions", &TvekAggTestMemo::FAllow, &TvekAggTestMemo::FAllow).Default(true);
        P.Prop("ExpressionDelimiters", &TvekAggTestMemo::FDelims, &TvekAggTestMemo::FDelims);
    }
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okTextObject; }
    QString GetXMLText() const override { return FText; }
    bool FAllow = true;
    // The opening and closing delimiters stand in one string, split by a comma.
    QString FDelims = QStringLiteral("[,]");
    QString FText;
};

namespace vek_aggregate_test {

// Expressions evaluate to the current row's value of that name; every evaluation is counted.
struct TAggHost : TvekAggregateHost {
    QHash<QString, Variant> Row;
    QHash<QString, Variant> Variables;
    // Counts evaluations, so a test can tell which functions ask the host for a value and which do
    // not.
    int Calls = 0;
    QString CurObject;
    Variant Calc(const QString& Expression) override {
        ++Calls;
        // The expression's text is the key, matched exactly. A name that is not in the row gives
        // Null, which is how tests feed rows without a value.
        return Row.value(Expression, Variant::Null());
    }
    void SetCurObject(const QString& Name) override { CurObject = Name; }
    bool FindVariable(const QString& Name, Variant& Value) override {
        // Value is left alone when the name is unknown; the result alone says whether there is
        // something to read.
        if (!Variables.contains(Name)) return false;
        Value = Variables.value(Name);
        return true;
    }
    // Any text containing a dot followed by a double quote passes for a field, which is enough for
    // Items."SUM(x)".
    bool IsDataSetField(const QString& Text) override { return Text.contains(QStringLiteral(".\"")); }
};

// A report with two data bands and a footer holding one text object.
struct TAggReport {
    // Members are built in this order and destroyed in reverse. List keeps the address of Host, so
    // Host has to stay declared before it.
    TvekAggTestReport Report{nullptr};
    TvekAggTestBand* Master;
    TvekAggTestBand* Detail;
    TvekAggTestBand* Footer;
    TvekAggTestMemo* Memo;
    TAggHost Host;
    TvekAggregateList List{&Host};

    TAggReport() {
        Master = Make<TvekAggTestBand>(&Report, "MasterData1");
        Detail = Make<TvekAggTestBand>(&Report, "DetailData1");
        Footer = Make<TvekAggTestBand>(&Report, "Footer1");
        Memo = Make<TvekAggTestMemo>(Footer, "Memo1");
    }
    template <class T> T* Make(TvekComponent* Parent, const char* Name) {
        // The report owns each object, whatever its parent is. The parent is set separately,
        // because it decides which band a memo's totals are shown in.
        auto* Obj = new T(&Report);
        Obj->SetParent(Parent);
        Obj->SetName(QString::fromLatin1(Name));
        return Obj;
    }
    // Collects the calls of Text (the master band is the default) and returns how many were found.
    int Find(const QString& Text) {
        // The result is the count of the whole list, not of this text alone, so the tests take a
        // fresh TAggReport for each text they count.
        Memo->FText = Text;
        List.FindAggregates(Memo, Master);
        return List.Count();
    }
    // Feeds one row of "x" through the band.
    void Feed(TvekComponent* Band, const Variant& X, int VColumn = 0) {
        // The value goes into the host first, since AddValue evaluates the items at once. Column 0
        // means the plain, columnless totals.
        Host.Row[QStringLiteral("x")] = X;
        List.AddValue(Band, VColumn);
    }
};

} // namespace vek_aggregate_test

using namespace vek_aggregate_test;

// Pos goes in on the opening parenthesis and comes out just past the closing one.
TEST(VekAggregate, ParamsSplitRespectsQuotesAndNesting) {
    struct Case {
        const char* Text;
        const char* P1;
        const char* P2;
        const char* P3;
        int End;
    };
    // In the second case the comma inside f(a,b) does not split, the blanks before Band1 and 3 are
    // kept, and the closing parenthesis at index 20 gives End 21. In the third, commas and
    // parentheses inside either kind of quotes count as text. In the last the text ends first: B
    // was closed by its comma and is kept, the 1 was not and is dropped, and End is the length, 9.
    const Case Cases[] = {
        {"SUM(x)", "x", "", "", 6},
        {"SUM(f(a,b), Band1, 3) + 1", "f(a,b)", " Band1", " 3", 21},
        {"MAX('a,)b', \"c,(\")", "'a,)b'", " \"c,(\"", "", 18},
        {"COUNT(B,1", "B", "", "", 9},
    };
    for (const Case& C : Cases) {
        const QString S = QString::fromUtf8(C.Text);
        int Pos = int(S.indexOf(u'('));
        QString P1, P2, P3;
        vekAggregateGet3Params(S, Pos, P1, P2, P3);
        EXPECT_EQ(P1, QString::fromUtf8(C.P1)) << C.Text;
        EXPECT_EQ(P2, QString::fromUtf8(C.P2)) << C.Text;
        EXPECT_EQ(P3, QString::fromUtf8(C.P3)) << C.Text;
        EXPECT_EQ(Pos, C.End) << C.Text;
    }
}

// A call counts when it stands inside the delimiters, outside quotes, with the parenthesis
// directly after the function's name; letter case does not matter. Words that are variables are
// followed into their values.
TEST(VekAggregate, FindingCallsInTexts) {
    struct Case {
        const char* Text;
        int Found;
        const char* FirstName;
    };
    const Case Cases[] = {
        {"Total: [SUM(x)]", 1, "SUM(x)"},
        {"[sum(x)] and [Max(x, DetailData1)]", 2, "sum(x)"},
        {"[SUM (x)]", 0, ""},
        {"['SUM(x)']", 0, ""},
        {"SUM(x) outside brackets", 0, ""},
        {"[1 + (AVG(x) * 2)]", 1, "AVG(x)"},
        {"[<COUNT(DetailData1)>]", 1, "COUNT(DetailData1)"},
        {"[Totals]", 1, "MIN(x,,1)"},     // inside a variable's value
        {"[Nested + 1]", 1, "MIN(x,,1)"}, // a variable naming a variable
        {"[Loop]", 0, ""},                // a variable naming itself ends
        {"[Items.\"SUM(x)\"]", 0, ""},    // a dataset field
        {"[SUM(]", 0, ""},                // the parenthesis is the last character
        {"[", 0, ""},
        // After brackets that held a call the walk resumes on the closing one, which starts a word.
        {"[(SUM(x))MAX(x)]", 1, "SUM(x)"},
        {"[<COUNT(DetailData1)>SUM(x)]", 1, "COUNT(DetailData1)"},
        {"[(1)MAX(x)]", 1, "MAX(x)"}, // a parenthesis without a call is stepped over
        {"[(SUM(x)) + MAX(x)]", 2, "SUM(x)"},
    };
    for (const Case& C : Cases) {
        // A new report for each text keeps the items of one case out of the next one's count.
        TAggReport R;
        R.Host.Variables[QStringLiteral("Totals")] = QStringLiteral("MIN(x,,1)");
        // Nested leads to Totals and from there to MIN(x,,1), so two steps are needed to reach the
        // call. Loop names itself, and the search has to end instead of following it forever.
        R.Host.Variables[QStringLiteral("Nested")] = QStringLiteral("Totals");
        R.Host.Variables[QStringLiteral("Loop")] = QStringLiteral("Loop");
        // ASSERT guards the lines below: with an empty list, Items(0) would have nothing to
        // return.
        ASSERT_EQ(R.Find(QString::fromUtf8(C.Text)), C.Found) << C.Text;
        if (C.Found > 0) {
            // OriginalName keeps the call as it was written, so sum(x) stays in lower case.
            EXPECT_EQ(R.List.Items(0)->OriginalName, QString::fromUtf8(C.FirstName)) << C.Text;
            EXPECT_EQ(R.List.Items(0)->ParentBand, R.Footer);
            EXPECT_EQ(R.List.Items(0)->MemoName, "Memo1");
        }
    }
}

TEST(VekAggregate, BandAndFlagsParameters) {
    TAggReport R;
    // The parameters are expression, band and flags, but COUNT takes no expression and starts with
    // the band. So the 2 in COUNT(DetailData1, 2) is its flags.
    R.Find(QStringLiteral("[MAX(x)][MAX(x, DetailData1, 3)][COUNT(DetailData1, 2)][MIN(x, NoSuchBand)]"
                          "[SUM(x, Memo1)]"));
    ASSERT_EQ(R.List.Count(), 5);
    struct Expect {
        TvekAggregateFunction F;
        TvekComponent* Band;
        bool Invisible;
        bool DontReset;
        const char* Expr;
    };
    // Flags add up: 1 counts invisible bands and 2 keeps the total from being reset, so 3 sets
    // both. Without a band, or with the unknown NoSuchBand, the item falls back to the default
    // band, MasterData1.
    const Expect E[] = {
        {agMax, R.Master, false, false, "x"}, {agMax, R.Detail, true, true, "x"},
        {agCount, R.Detail, false, true, ""}, {agMin, R.Master, false, false, "x"},
        {agSum, R.Memo, false, false, "x"}, // the object named, though it is no band
    };
    for (int I = 0; I < 5; ++I) {
        const TvekAggregateItem* Item = R.List.Items(I);
        EXPECT_EQ(Item->AggregateFunction, E[I].F) << I;
        EXPECT_EQ(Item->Band, E[I].Band) << I;
        EXPECT_EQ(Item->CountInvisibleBands, E[I].Invisible) << I;
        EXPECT_EQ(Item->DontReset, E[I].DontReset) << I;
        EXPECT_EQ(Item->Expression, QString::fromUtf8(E[I].Expr)) << I;
    }
    TAggReport Bad;
    // The blank second parameter is accepted; it is the flags text abc, not a number, that raises
    // the error.
    EXPECT_THROW(Bad.Find(QStringLiteral("[SUM(x, , abc)]")), EConvertError);

    TAggReport Off;
    // With AllowExpressions off the text is not searched, although it holds a proper call.
    Off.Memo->FAllow = false;
    EXPECT_EQ(Off.Find(QStringLiteral("[SUM(x)]")), 0);
    TAggReport Custom;
    // Once the delimiters change, square brackets are plain text: SUM(x) is passed over and AVG(x)
    // is the one call found.
    Custom.Memo->FDelims = QStringLiteral("<%,%>");
    EXPECT_EQ(Custom.Find(QStringLiteral("[SUM(x)] <%AVG(x)%>")), 1);
    EXPECT_EQ(Custom.List.Items(0)->AggregateFunction, agAvg);
}

TEST(VekAggregate, EveryFunctionOverRowsWithNulls) {
    TAggReport R;
    R.Find(QStringLiteral("[SUM(x)][AVG(x)][MIN(x)][MAX(x)][COUNT(MasterData1)]"));
    // The Null row sits between real values to show which functions skip it.
    for (const Variant& V : {Variant(5), Variant::Null(), Variant(7), Variant(-2)}) R.Feed(R.Master, V);
    // SUM is 5 + 7 - 2 = 10. AVG divides that by the 3 rows with a value, while COUNT takes in the
    // Null row and gives 4.
    const Variant Expected[] = {Variant(10), Variant(10.0 / 3), Variant(-2), Variant(7), Variant(4)};
    const char* Names[] = {"SUM", "AVG", "MIN", "MAX", "COUNT"};
    for (int I = 0; I < 5; ++I) {
        // The blanks around x must not prevent the match with the call SUM(x). COUNT is looked up
        // with an empty expression, because it has none.
        const Variant V = R.List.GetValue(R.Footer, 0, QString::fromLatin1(Names[I]),
                                          I == 4 ? QString() : QStringLiteral(" x "), nullptr, 0);
        EXPECT_DOUBLE_EQ(V.ToDouble(), Expected[I].ToDouble()) << Names[I];
    }
    EXPECT_EQ(R.List.Items(0)->ItemsCount, 4); // SUM counts the Null row
    EXPECT_EQ(R.List.Items(1)->ItemsCount, 3); // AVG does not
    // COUNT evaluates nothing: 4 rows x 4 evaluating items.
    EXPECT_EQ(R.Host.Calls, 16);
    // The list tells the host whose expression is being evaluated; here that is the memo the calls
    // were found in.
    EXPECT_EQ(R.Host.CurObject, "Memo1");
    // By call text, and no match at all.
    EXPECT_EQ(R.List.GetValue(R.Footer, QStringLiteral(" max(x) "), 0).ToInt(), 7);
    // The lookup goes by the band that shows the total. The memo sits in Footer1, so asking with
    // DetailData1 finds nothing and gives Null rather than 0.
    EXPECT_TRUE(R.List.GetValue(R.Detail, QStringLiteral("MAX(x)"), 0).IsNull());
    // Flags are part of the match: SUM(x) was written without any, so asking with 2 finds no item.
    EXPECT_TRUE(
        R.List.GetValue(R.Footer, 0, QStringLiteral("SUM"), QStringLiteral("x"), nullptr, 2).IsNull());
}

TEST(VekAggregate, BooleansNullsAndInvisibleBands) {
    TAggReport R;
    // The host is never given a y, so MIN(y) sees nothing but Null.
    R.Find(QStringLiteral("[SUM(x)][MIN(y)][COUNT(MasterData1,1)][COUNT(MasterData1,3)]"));
    R.Feed(R.Master, true);
    R.Feed(R.Master, false);
    R.Feed(R.Master, 2);
    EXPECT_EQ(R.List.Items(0)->Value().ToInt(), 3); // True counts as 1
    EXPECT_EQ(R.List.Items(1)->Value().ToInt(), 0); // MIN over only Null rows
    // From here on the band's rows count only for items with flag 1. The fourth row leaves SUM at
    // 3 and raises both COUNTs, with flags 1 and 3, from 3 to 4.
    R.Master->SetVisible(false);
    R.Feed(R.Master, 100);
    EXPECT_EQ(R.List.Items(0)->Value().ToInt(), 3);
    EXPECT_EQ(R.List.Items(2)->Value().ToInt(), 4);
    EXPECT_EQ(R.List.Items(3)->Value().ToInt(), 4);
}

TEST(VekAggregate, GroupsResetRunningTotalsAndUndo) {
    TAggReport R;
    // The two sums differ only in flag 2, so any difference between them comes from resetting.
    R.Find(QStringLiteral("[SUM(x)][SUM(x,,2)]"));
    // Group 1: 1 + 2, group 2: 10; the footer resets after each group.
    R.Feed(R.Master, 1);
    R.Feed(R.Master, 2);
    EXPECT_EQ(R.List.Items(0)->Value().ToInt(), 3);
    // Reset takes the band that shows the totals, not the one that feeds them. The first sum
    // starts again from nothing, the second keeps its 3 and reaches 13 with the next row.
    R.List.Reset(R.Footer);
    R.List.Reset(R.Master); // not the parent band: nothing happens
    R.Feed(R.Master, 10);
    EXPECT_EQ(R.List.Items(0)->Value().ToInt(), 10);
    EXPECT_EQ(R.List.Items(1)->Value().ToInt(), 13); // running total
    // A row that moves to the next page is taken back and fed again there.
    R.Feed(R.Master, 5);
    // The row is named by its band alone, so this takes back the last value added: 15 returns to
    // 10, and the count to the one row fed since the reset.
    R.List.DeleteValue(R.Master);
    EXPECT_EQ(R.List.Items(0)->Value().ToInt(), 10);
    EXPECT_EQ(R.List.Items(0)->ItemsCount, 1);
    // Before a second pass everything goes, running totals too.
    R.List.ClearValues();
    EXPECT_EQ(R.List.Items(1)->Value().ToInt(), 0);
    // Clearing empties the value but keeps the item's settings, so the second pass runs with the
    // same flags.
    EXPECT_TRUE(R.List.Items(1)->DontReset);
}

// Rows added between StartKeep and EndKeep may still move to the next page together, so a page
// footer's total must not show them before EndKeep.
TEST(VekAggregate, KeepTogetherHoldsPageFooterTotalsApart) {
    TvekAggTestReport Report(nullptr);
    TAggHost Host;
    TvekAggregateList List(&Host);
    auto* Page = new TvekReportPage(&Report);
    Page->SetParent(&Report);
    auto* Band = new TvekMasterData(&Report);
    Band->SetParent(Page);
    auto* PageFooter = new TvekPageFooter(&Report);
    PageFooter->SetParent(Page);
    auto* Memo = new TvekAggTestMemo(&Report);
    Memo->SetParent(PageFooter);
    Memo->FText = QStringLiteral("[SUM(x)][MAX(x)]");
    // The page footer does not say which rows it totals. The data band comes from the page's
    // FSubBands, so it has to be there before AddItems runs.
    Page->FSubBands.push_back(Band);
    List.AddItems(Page);
    ASSERT_EQ(List.Count(), 2);
    EXPECT_TRUE(List.Items(0)->IsPageFooter);
    EXPECT_EQ(List.Items(0)->Band, Band);

    Host.Row[QStringLiteral("x")] = 4;
    List.AddValue(Band);
    List.StartKeep();
    Host.Row[QStringLiteral("x")] = 9;
    List.AddValue(Band);
    List.AddValue(Band);
    EXPECT_EQ(List.Items(0)->Value().ToInt(), 4); // a footer printed now leaves the block out
    EXPECT_EQ(List.Items(1)->Value().ToInt(), 4);
    List.EndKeep();
    // The two rows held back join on EndKeep: 4 + 9 + 9 = 22 over 3 rows, and the maximum rises
    // from 4 to 9.
    EXPECT_EQ(List.Items(0)->Value().ToInt(), 22);
    EXPECT_EQ(List.Items(0)->ItemsCount, 3);
    EXPECT_EQ(List.Items(1)->Value().ToInt(), 9);

    // An item outside a page footer is not held apart.
    List.Items(1)->IsPageFooter = false;
    List.StartKeep();
    List.AddValue(Band);
    EXPECT_FALSE(List.Items(1)->Keeping);
    EXPECT_EQ(List.Items(0)->Value().ToInt(), 22);
    List.EndKeep();
    EXPECT_EQ(List.Items(0)->Value().ToInt(), 31);
}

TEST(VekAggregate, PerColumnValuesAreSeparateAndBounded) {
    TAggReport R;
    R.Find(QStringLiteral("[SUM(x)][AVG(x)][COUNT(MasterData1)]"));
    // The last argument is the column, and each column has totals of its own: column 2 gets 1 and
    // 3, column 3 gets 10.
    R.Feed(R.Master, 1, 2);
    R.Feed(R.Master, 3, 2);
    R.Feed(R.Master, 10, 3);
    R.Feed(R.Master, 99, 1001); // beyond the columns kept: not taken, no crash
    R.Feed(R.Master, 99, 1000000);
    // Reads a column's total by function name. The data band is passed too, where other tests pass
    // nullptr.
    const auto Get = [&](const char* F, int Col) {
        return R.List.GetValue(R.Footer, Col, QString::fromLatin1(F),
                               QString::fromLatin1(F) == u"COUNT" ? QString() : QStringLiteral("x"), R.Master,
                               0);
    };
    EXPECT_EQ(Get("SUM", 2).ToInt(), 4);
    EXPECT_DOUBLE_EQ(Get("AVG", 2).ToDouble(), 2.0);
    EXPECT_EQ(Get("COUNT", 2).ToInt(), 2);
    EXPECT_EQ(Get("SUM", 3).ToInt(), 10);
    EXPECT_EQ(Get("COUNT", 3).ToInt(), 1);
    // Reading a column that was never stored gives 0, just as feeding it was ignored.
    EXPECT_EQ(Get("SUM", 1001).ToInt(), 0);
    EXPECT_EQ(Get("COUNT", 1000000).ToInt(), 0);
    EXPECT_EQ(R.List.Items(0)->ItemsCount, 0); // column mode never raises the plain count
    // One reset of the showing band clears the column totals as well.
    R.List.Reset(R.Footer);
    EXPECT_EQ(Get("SUM", 2).ToInt(), 0);
}

TEST(VekAggregate, AddItemsWalksFootersGroupsAndPageBands) {
    TvekAggTestReport Report(nullptr);
    TAggHost Host;
    TvekAggregateList List(&Host);
    auto* Page = new TvekReportPage(&Report);
    Page->SetParent(&Report);
    // Puts the bands side by side on the page, so nesting comes from the links set below and not
    // from the parents. The template lambda returns the band's own type, which those links need.
    const auto Band = [&]<class T>(T* B, const char* Name) {
        B->SetParent(Page);
        B->SetName(QString::fromLatin1(Name));
        return B;
    };
    const auto Memo = [&](TvekComponent* Parent, const char* Text) {
        auto* M = new TvekAggTestMemo(&Report);
        M->SetParent(Parent);
        M->FText = QString::fromLatin1(Text);
        return M;
    };
    auto* Master = Band(new TvekMasterData(&Report), "MasterData1");
    auto* Detail = Band(new TvekDetailData(&Report), "DetailData1");
    auto* Footer = Band(new TvekFooter(&Report), "Footer1");
    auto* FooterChild = Band(new TvekChild(&Report), "Child1");
    auto* GroupHeader = Band(new TvekGroupHeader(&Report), "GroupHeader1");
    auto* GroupFooter = Band(new TvekGroupFooter(&Report), "GroupFooter1");
    auto* Summary = Band(new TvekReportSummary(&Report), "ReportSummary1");
    auto* Title = Band(new TvekReportTitle(&Report), "ReportTitle1");
    // The links form the tree that is walked: the page holds Master, Master holds Detail and a
    // group, Detail has a footer, and that footer has a child band.
    Footer->SetChild(FooterChild);
    Master->FSubBands.push_back(Detail);
    Detail->FFooter = Footer;
    Master->FGroup = GroupHeader;
    // The header is listed among its own sub-bands. The walk must still end and take the group
    // footer once; a second visit would raise the count above 4.
    GroupHeader->FSubBands.push_back(GroupHeader);
    GroupHeader->FFooter = GroupFooter;
    Page->FSubBands.push_back(Master);

    // Each memo uses a different function, so the function alone tells which memo an item came
    // from.
    Memo(Footer, "[SUM(x)]");
    Memo(FooterChild, "[COUNT()]");
    Memo(GroupFooter, "[MAX(x)]");
    Memo(Summary, "[AVG(x)]");
    Memo(Title, "[MIN(x)]"); // a title shows no totals
    List.AddItems(Page);
    ASSERT_EQ(List.Count(), 4);
    struct Expect {
        TvekAggregateFunction F;
        TvekComponent* Band;
        TvekComponent* Parent;
    };
    // Items come in the order of the walk: the group's footer, the detail's footer, its child,
    // then the summary. COUNT() names no band and takes Detail, the band its footer belongs to,
    // while the summary totals the page's own data band, Master.
    const Expect E[] = {{agMax, Master, GroupFooter},
                        {agSum, Detail, Footer},
                        {agCount, Detail, FooterChild},
                        {agAvg, Master, Summary}};
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(List.Items(I)->AggregateFunction, E[I].F) << I;
        EXPECT_EQ(List.Items(I)->Band, E[I].Band) << I;
        EXPECT_EQ(List.Items(I)->ParentBand, E[I].Parent) << I;
    }
}

TEST(VekAggregate, VerticalCellTakesTheTotalsOfTheBandItWasCutFrom) {
    TvekAggTestReport Report(nullptr);
    TAggHost Host;
    TvekAggregateList List(&Host);
    auto* Column = new TvekMasterData(&Report);
    Column->SetVertical(true);
    auto* Plain = new TvekMasterData(&Report);
    // A cell kept from an earlier build sits in the vertical band and remembers its horizontal band.
    struct Case {
        TvekBand* Original;
        bool Vertical;
        bool TakesOriginal;
    };
    // Two things have to hold for the original band to be taken: the memo sits in a vertical band,
    // and the original is a footer or summary. The master data and page header cases fail the
    // second, the last case the first.
    const Case Cases[] = {
        {new TvekFooter(&Report), true, true},      {new TvekGroupFooter(&Report), true, true},
        {new TvekPageFooter(&Report), true, true},  {new TvekReportSummary(&Report), true, true},
        {new TvekMasterData(&Report), true, false}, {new TvekPageHeader(&Report), true, false},
        {new TvekFooter(&Report), false, false},
    };
    for (const Case& C : Cases) {
        auto* Memo = new TvekAggTestMemo(&Report);
        Memo->SetParent(C.Vertical ? static_cast<TvekBand*>(Column) : Plain);
        Memo->FOriginalBand = C.Original;
        Memo->FText = QStringLiteral("[SUM(x)]");
        List.FindAggregates(Memo, Column);
        // The cases share one list, so the item of the memo just searched is the last one.
        TvekAggregateItem* Item = List.Items(List.Count() - 1);
        EXPECT_EQ(Item->ParentBand, C.TakesOriginal ? C.Original : Memo->Parent())
            << C.Original->ClassName().toStdString();
        // The flag follows the band that was taken. A vertical cell cut from a page footer is
        // therefore held apart by StartKeep like the footer's own totals.
        EXPECT_EQ(Item->IsPageFooter, C.TakesOriginal && Is<TvekPageFooter>(C.Original));
    }
}
