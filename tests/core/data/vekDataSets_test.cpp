// Report datasets: defaults, count ranges and the end test, user names, aliases, user datasets; the
// global dataset list with lookups per report; the shared numeric routines.

#include "core/data/vekDataSets.h"
#include "core/report/vekGlobalDataSets.h"
#include "tests/core/data/vekDataSetsTestReport.h"
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace vekora;

namespace {

// The locker is a local object, so it lives until the lookup has finished. The pointer is only
// searched for, never followed here, which lets a test ask about a dataset it has already
// destroyed.
bool InGlobalList(const TvekDataSet* DS) {
    TvekGlobalDataSetsLocker Locker(GlobalDataSets());
    return GlobalDataSets()->IndexOf(DS) >= 0;
}

// An empty UserName skips the setter, because the setter throws on a blank name; the dataset then
// stays without a user name. With an Owner the component tree frees the result, with nullptr the
// caller must.
TvekUserDataSet* NewUserDataSet(TComponent* Owner, const QString& UserName, bool Enabled = true) {
    auto* DS = new TvekUserDataSet(Owner);
    if (!UserName.isEmpty()) DS->SetUserName(UserName);
    DS->SetEnabled(Enabled);
    return DS;
}

} // namespace

TEST(VekDataSet, NewDataSetHasDefaultsAndLivesInTheGlobalList) {
    auto DS = std::make_unique<TvekUserDataSet>(nullptr);
    EXPECT_TRUE(DS->Enabled());
    EXPECT_TRUE(DS->OpenDataSource());
    EXPECT_FALSE(DS->CloseDataSource());
    EXPECT_EQ(DS->RangeBegin(), rbFirst);
    EXPECT_EQ(DS->RangeEnd(), reLast);
    EXPECT_EQ(DS->RangeEndCount(), 0);
    EXPECT_EQ(DS->Width(), 28);
    EXPECT_FALSE(DS->vkComponentStyle().Contains(csPreviewVisible));
    // Kept as a bare address so that the list can still be asked about it after reset() has
    // destroyed the object.
    const TvekDataSet* Raw = DS.get();
    EXPECT_TRUE(InGlobalList(Raw));
    DS.reset();
    EXPECT_FALSE(InGlobalList(Raw));
}

namespace {

// Asks from another thread, while it is destroyed, whether the global dataset list is free.
class TListProbe : public TComponent {
public:
    // The result goes through a reference to the caller's variable, since the probe itself no
    // longer exists when the test reads it.
    TListProbe(TComponent* AOwner, bool& AListFree) : TComponent(AOwner), FListFree(AListFree) {}
    ~TListProbe() override {
        // The attempt is made from a second thread because a recursive lock would let the
        // destroying thread in again and report the list as free.
        std::thread Other([this] {
            FListFree = GlobalDataSets()->FCriticalSection->tryLock();
            // A lock that was obtained must be released by the same thread before it ends, or the
            // list would stay locked for everyone after it.
            if (FListFree) GlobalDataSets()->FCriticalSection->unlock();
        });
        // Joining here keeps the captured this valid for as long as the other thread uses it.
        Other.join();
    }

private:
    bool& FListFree;
};

} // namespace

TEST(VekDataSet, DestructionHoldsTheGlobalListUntilTheBaseClassesHaveGone) {
    // The probe is owned by the dataset, so the component base frees it after the dataset's own
    // destructor: the list must still be locked then, and free again afterwards.
    bool ListFreeDuringDestruction = true;
    auto* DS = new TvekUserDataSet(nullptr);
    // Not a leak: the dataset owns the probe and frees it during its own destruction, which is the
    // moment being measured.
    new TListProbe(DS, ListFreeDuringDestruction);
    delete DS;
    // The flag started as true, so this also fails if the probe's destructor never ran.
    EXPECT_FALSE(ListFreeDuringDestruction);
    bool ListFreeAfterwards = false;
    std::thread Other([&] {
        ListFreeAfterwards = GlobalDataSets()->FCriticalSection->tryLock();
        if (ListFreeAfterwards) GlobalDataSets()->FCriticalSection->unlock();
    });
    Other.join();
    EXPECT_TRUE(ListFreeAfterwards);
}

TEST(VekDataSet, CountRangeYieldsExactlyItsRecords) {
    struct Case {
        int Count;
        std::vector<int> RecNos; // RecNo seen while walking First..Eof
    };
    // With a count of 3 the walk sees RecNo 0, 1 and 2. The first two calls of Next move and raise
    // OnNext; the third finds the range used up, so Eof ends the loop with two events counted.
    // With a count of 0, Eof is already true after First and no event is expected.
    for (const Case& C : {Case{0, {}}, Case{1, {0}}, Case{3, {0, 1, 2}}}) {
        SCOPED_TRACE(C.Count);
        TvekUserDataSet DS(nullptr);
        DS.SetRangeEnd(reCount);
        DS.SetRangeEndCount(C.Count);
        int NextEvents = 0;
        DS.OnNext = [&](TObject*) { ++NextEvents; };
        std::vector<int> Seen;
        // The size limit stops the loop if Eof never turns true, so a broken range shows up as a
        // failed comparison and not as a hang.
        for (DS.First(); !DS.Eof() && Seen.size() < 10; DS.Next()) Seen.push_back(DS.RecNo());
        EXPECT_EQ(Seen, C.RecNos);
        // The move that ran out stays on the last record and tells no one.
        EXPECT_EQ(NextEvents, std::max(C.Count - 1, 0));
        // An empty range has no last record, so RecNo is not checked for it.
        if (C.Count > 0) {
            EXPECT_EQ(DS.RecNo(), C.Count - 1);
        }
    }
}

TEST(VekDataSet, LastRangeNeverEndsByItselfAndCheckEofOverrules) {
    TvekUserDataSet DS(nullptr);
    DS.First();
    for (int I = 0; I < 5; ++I) DS.Next();
    // The range end is still the default reLast, for which a user dataset has no limit of its own;
    // the end must come from OnCheckEOF.
    EXPECT_FALSE(DS.Eof());
    DS.OnCheckEOF = [](TObject*, bool& Eof) { Eof = true; };
    EXPECT_TRUE(DS.Eof());

    // A handler can keep a count range going; RecNo stays on the last index.
    TvekUserDataSet Counted(nullptr);
    Counted.SetRangeEnd(reCount);
    Counted.SetRangeEndCount(2);
    Counted.OnCheckEOF = [](TObject*, bool& Eof) { Eof = false; };
    Counted.First();
    // First gives RecNo 0 and the first Next gives 1, the last index of a count of 2. The other
    // three calls leave it there, while the handler keeps turning Eof back to false.
    for (int I = 0; I < 4; ++I) {
        Counted.Next();
        EXPECT_FALSE(Counted.Eof());
    }
    EXPECT_EQ(Counted.RecNo(), 1);
    // From 1 the two steps lead to 0 and then to -1.
    Counted.Prior();
    Counted.Prior();
    EXPECT_EQ(Counted.RecNo(), -1); // no lower bound
}

TEST(VekDataSet, RecordCountIsKnownOnlyForFirstToCount) {
    struct Case {
        TvekRangeBegin Begin;
        TvekRangeEnd End;
        int Expected;
    };
    for (const Case& C : {Case{rbFirst, reCount, 7}, Case{rbCurrent, reCount, 0}, Case{rbFirst, reLast, 0},
                          Case{rbFirst, reCurrent, 0}}) {
        TvekUserDataSet DS(nullptr);
        DS.SetRangeBegin(C.Begin);
        DS.SetRangeEnd(C.End);
        // The same count is set in every case, so an expected 0 comes from the choice of range and
        // not from a missing count.
        DS.SetRangeEndCount(7);
        EXPECT_EQ(DS.RecordCount(), C.Expected) << int(C.Begin) << "/" << int(C.End);
    }
}

TEST(VekDataSet, UserNameFollowsRenamesOnlyWhileEmptyOrEqual) {
    TvekDataSetTestReport Report;
    auto* DS = new TvekUserDataSet(&Report);
    DS->SetName(QStringLiteral("Data1"));
    EXPECT_EQ(DS->UserName(), QStringLiteral("Data1"));
    DS->SetName(QStringLiteral("DATA1")); // a case change alone keeps the name but the user name takes it
    EXPECT_EQ(DS->Name(), QStringLiteral("Data1"));
    EXPECT_EQ(DS->UserName(), QStringLiteral("DATA1"));
    DS->SetName(QString());
    EXPECT_EQ(DS->UserName(), QStringLiteral("DATA1"));
    DS->SetUserName(QStringLiteral("Customers"));
    // The user name no longer equals the component name, so this rename leaves it alone.
    DS->SetName(QStringLiteral("Data2"));
    EXPECT_EQ(DS->UserName(), QStringLiteral("Customers"));
}

TEST(VekDataSet, BlankUserNameIsRejectedAndKeepsTheOldOne) {
    TvekUserDataSet DS(nullptr);
    DS.SetUserName(QStringLiteral(" Orders "));
    EXPECT_EQ(DS.UserName(), QStringLiteral(" Orders ")); // stored as given
    // A string of spaces counts as blank just like an empty one, although spaces around real text
    // are kept.
    for (const QString& Bad : {QString(), QStringLiteral("   ")}) {
        try {
            DS.SetUserName(Bad);
            ADD_FAILURE() << "no error for '" << Bad.toStdString() << "'";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Invalid property value"));
        }
        EXPECT_EQ(DS.UserName(), QStringLiteral(" Orders "));
    }
}

TEST(VekDataSet, ReportRefIsClearedWhenTheReportGoes) {
    TvekUserDataSet DS(nullptr);
    auto Report = std::make_unique<TvekDataSetTestReport>();
    DS.SetReportRef(Report.get());
    EXPECT_EQ(DS.ReportRef(), Report.get());
    // The dataset outlives the report here; without the clearing, ReportRef would return a
    // dangling pointer.
    Report.reset();
    EXPECT_EQ(DS.ReportRef(), nullptr);
}

TEST(VekUserDataSet, ValueEventsRunInOrderAndTheSecondWins) {
    TvekUserDataSet DS(nullptr);
    EXPECT_TRUE(DS.GetValue(QStringLiteral("X")).IsNull());
    EXPECT_EQ(DS.GetDisplayText(QStringLiteral("X")), QString());

    QString SeenByNew;
    DS.OnGetValue = [](const QString& Name, Variant& Value) { Value = Name + QStringLiteral("-old"); };
    EXPECT_EQ(VarToStr(DS.GetValue(QStringLiteral("A"))), QStringLiteral("A-old"));
    DS.OnNewGetValue = [&](TObject* Sender, const QString& Name, Variant& Value) {
        EXPECT_EQ(Sender, &DS);
        SeenByNew = Value.IsNull() ? QStringLiteral("<null>") : VarToStr(Value);
        Value = 42;
        Q_UNUSED(Name);
    };
    // GetValue passes one Variant through both handlers: OnGetValue sets it to "A-old", then
    // OnNewGetValue sees that text and replaces it with 42.
    EXPECT_EQ(DS.GetValue(QStringLiteral("A")), Variant(42));
    EXPECT_EQ(SeenByNew, QStringLiteral("A-old"));
    // The display text gives each event a fresh Null.
    EXPECT_EQ(DS.GetDisplayText(QStringLiteral("A")), QStringLiteral("42"));
    EXPECT_EQ(SeenByNew, QStringLiteral("<null>"));
}

TEST(VekUserDataSet, FieldsAreCopiedAndListed) {
    TvekUserDataSet DS(nullptr);
    TStringList Source;
    Source.SetText(QStringLiteral("Id\nName\n"));
    DS.SetFields(&Source);
    // Emptying the source shows that SetFields copied the lines and did not keep the caller's
    // list.
    Source.Clear();
    EXPECT_EQ(DS.FieldsCount(), 2);
    EXPECT_TRUE(DS.HasField(QStringLiteral("NAME")));
    EXPECT_FALSE(DS.HasField(QStringLiteral("Nam")));
    TStringList List;
    // The leftover entry must disappear, because GetFieldList replaces the contents of the list
    // and does not append to them.
    List.Add(QStringLiteral("stale"));
    DS.GetFieldList(&List);
    EXPECT_EQ(List.Text(), QStringLiteral("Id\nName\n"));
}

TEST(VekCustomDBDataSet, AliasesConvertBothWays) {
    TvekCustomDBDataSet DS(nullptr);
    // Each line reads field=alias. Both directions ignore case when matching, so "cust no"
    // converts to CustNo and "CUSTNO" gets the alias Cust No. A name without a match comes back
    // exactly as it was passed in, including its case.
    DS.FieldAliases()->SetText(QStringLiteral("CustNo=Cust No\nCompany=Firm\nPlain\n"));
    struct Case {
        const char* In;
        const char* ToField; // ConvertAlias
        const char* ToAlias; // GetAlias
    };
    for (const Case& C : {Case{"Cust No", "CustNo", "Cust No"}, Case{"cust no", "CustNo", "cust no"},
                          Case{"CustNo", "CustNo", "Cust No"}, Case{"CUSTNO", "CUSTNO", "Cust No"},
                          Case{"custno", "custno", "Cust No"}, Case{"Firm", "Company", "Firm"},
                          Case{"Plain", "Plain", "Plain"}, Case{"Other", "Other", "Other"}}) {
        const QString In = QString::fromUtf8(C.In);
        EXPECT_EQ(DS.ConvertAlias(In), QString::fromUtf8(C.ToField)) << C.In;
        EXPECT_EQ(DS.GetAlias(In), QString::fromUtf8(C.ToAlias)) << C.In;
    }
}

TEST(VekGlobalDataSets, LookupByUserNameTakesTheFirstRegistered) {
    auto First = std::unique_ptr<TvekUserDataSet>(NewUserDataSet(nullptr, QStringLiteral("Customers")));
    auto Second = std::unique_ptr<TvekUserDataSet>(NewUserDataSet(nullptr, QStringLiteral("customers")));
    TvekDataSetTestReport Report;
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("CUSTOMERS"), &Report), First.get());
    First.reset();
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("CUSTOMERS"), &Report), Second.get());

    TvekUserDataSet Given(nullptr);
    // An empty name gives nullptr even when a dataset is passed in.
    EXPECT_EQ(vekFindDataSet(&Given, QString(), &Report), nullptr);
    // Without a report no search by name takes place: Second is still registered as "customers",
    // yet the given dataset is returned.
    EXPECT_EQ(vekFindDataSet(&Given, QStringLiteral("Customers"), nullptr), &Given);
    EXPECT_EQ(vekFindDataSet(&Given, QStringLiteral("NoSuchData"), &Report), &Given);
}

TEST(VekGlobalDataSets, ReportsDoNotSeeEachOthersDataSets) {
    TvekDataSetTestReport A, B;
    TvekUserDataSet* OrdersA = NewUserDataSet(&A, QStringLiteral("Orders"));
    EXPECT_EQ(OrdersA->Owner(), &A);
    TvekUserDataSet Passed(nullptr);
    // Only A owns an "Orders" at this point, so the search for B skips it and falls back to the
    // dataset passed in.
    EXPECT_EQ(vekFindDataSet(&Passed, QStringLiteral("Orders"), &B), &Passed);
    EXPECT_EQ(vekFindDataSet(&Passed, QStringLiteral("Orders"), &A), OrdersA);

    TvekUserDataSet* OrdersB = NewUserDataSet(&B, QStringLiteral("Orders"));
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("Orders"), &B), OrdersB);
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("Orders"), &A), OrdersA);

    // A dataset outside any report (a data module's) serves every report; a non-report owner sees all.
    TComponent Module(nullptr);
    TvekUserDataSet* Shared = NewUserDataSet(&Module, QStringLiteral("Shared"));
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("shared"), &A), Shared);
    // Both reports now have an "Orders"; the module sees both and gets the one registered first.
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("Orders"), &Module), OrdersA);
}

TEST(VekGlobalDataSets, ListHoldsEnabledNamedDataSetsOnly) {
    TComponent Module(nullptr);
    // The global list is shared by the whole process, so the test looks for its own distinctive
    // names and does not rely on the number of entries.
    TvekUserDataSet* Named = NewUserDataSet(&Module, QStringLiteral("ZzListNamed"));
    NewUserDataSet(&Module, QString());
    TvekUserDataSet* Disabled = NewUserDataSet(&Module, QStringLiteral("ZzListDisabled"), false);
    TStringList List;
    List.Add(QStringLiteral("stale"));
    vekGetDataSetList(&List);
    EXPECT_EQ(List.IndexOf(QStringLiteral("stale")), -1);
    const int I = List.IndexOf(QStringLiteral("ZzListNamed"));
    ASSERT_GE(I, 0);
    EXPECT_EQ(List.Objects(I), Named);
    EXPECT_EQ(List.IndexOf(QStringLiteral("ZzListDisabled")), -1);
    for (int J = 0; J < List.Count(); ++J) EXPECT_FALSE(List[J].isEmpty());
    // Still found by name.
    EXPECT_EQ(vekFindDataSet(nullptr, QStringLiteral("ZzListDisabled"), &Module), Disabled);
}

TEST(VekSharedRoutines, Round8FloatDiffAndShiftToByte) {
    struct RoundCase {
        long double In, Out;
    };
    // The tolerance is relative to the expected value, so where 0 is expected the result must be
    // exactly 0. 0.999999999 rounds up to 1 at eight decimals, and 1e300 must come through
    // unharmed despite its size.
    for (const RoundCase& C : {RoundCase{1.5e-9L, 0}, RoundCase{0.1234567891L, 0.12345679L},
                               RoundCase{-0.1234567891L, -0.12345679L}, RoundCase{0.999999999L, 1.0L},
                               RoundCase{-1.5e-9L, 0}, RoundCase{1e300L, 1e300L}})
        EXPECT_NEAR(double(Round8(C.In)), double(C.Out), std::abs(double(C.Out)) * 1e-15) << double(C.In);

    // The limit lies between a difference of 0.00005, taken as equal, and 0.0002, taken as
    // different in either order.
    EXPECT_FALSE(FloatDiff(1.0, 1.00005));
    EXPECT_TRUE(FloatDiff(1.0, 1.0002));
    EXPECT_TRUE(FloatDiff(1.0002, 1.0));
    EXPECT_FALSE(FloatDiff(-3, -3));

    // The keys add up as bits: ssCtrl is in both this sum and the next, so 5 is 1 + 4 and 12 is 4
    // + 8.
    EXPECT_EQ(ShiftToByte({ssShift, ssCtrl}), 5);
    EXPECT_EQ(ShiftToByte({ssCtrl, ssLeft}), 12);
    EXPECT_EQ(ShiftToByte({ssTouch, ssPen, ssCommand, ssHorizontal}), 128);
    EXPECT_EQ(ShiftToByte({}), 0);
}
