// Index fields and master/detail links of the client dataset.

#include "rtl/db/DBClient.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace {

QString TablePath(const char* Name) {
    return QStringLiteral(VEKORA_TEST_DATA "/db/") + QLatin1String(Name);
}

QStringList Column(TDataSet& DS, const char* FieldName) {
    QStringList Values;
    TField* Field = DS.FieldByName(QLatin1String(FieldName));
    for (DS.First(); !DS.Eof(); DS.Next())
        Values << (Field->IsNull() ? QStringLiteral("null") : Field->AsString());
    return Values;
}

TEST(IndexFields, SortAscendingIgnoringCaseFirst) {
    TClientDataSet Cust(nullptr);
    Cust.SetIndexFieldNames(QStringLiteral("Company"));
    Cust.LoadFromFile(TablePath("customer.xml"));
    EXPECT_EQ(Column(Cust, "Company"), (QStringList{"cayman Divers World Unlimited", "Kauai Dive Shoppe",
                                                    "Sight Diver", "Tom Sawyer Diving Centre", "Unisco"}));
    Cust.SetIndexFieldNames(QStringLiteral("CustNo"));
    EXPECT_EQ(Column(Cust, "CustNo"), (QStringList{"1221", "1231", "1351", "1354", "1356"}));
    Cust.SetIndexFieldNames(QString()); // back to the packet's order
    EXPECT_EQ(Column(Cust, "CustNo"), (QStringList{"1351", "1221", "1231", "1354", "1356"}));
}

TEST(IndexFields, SeveralFieldsStableWithNullsFirst) {
    TClientDataSet DS(nullptr);
    DS.FieldDefs()->Add(QStringLiteral("Group"), ftString, 5);
    DS.FieldDefs()->Add(QStringLiteral("Amount"), ftFloat);
    DS.FieldDefs()->Add(QStringLiteral("Tag"), ftInteger);
    DS.CreateDataSet();
    const std::vector<std::vector<Variant>> Rows = {
        {"b", 2.5, 1}, {"a", 10.0, 2}, {"b", Variant::Null(), 3}, {"a", 9.0, 4},
        {"B", 2.5, 5}, {"a", 10.0, 6}, {Variant::Null(), 1.0, 7}, {"b", 2.5, 8},
    };
    for (const auto& Row : Rows) DS.AppendRecord(Row);
    DS.SetIndexFieldNames(QStringLiteral("Group; Amount"));
    // Null first, 9 before 10 (numbers by value), "B" before "b" (case decides only between texts that are
    // otherwise equal, so "a" still comes before both), ties keep their order.
    EXPECT_EQ(Column(DS, "Tag"), (QStringList{"7", "4", "2", "6", "5", "3", "1", "8"}));
    // Records appended to a sorted dataset land in their place, after their equals.
    DS.AppendRecord({"a", 10.0, 9});
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Tag"))->AsInteger(), 9);
    EXPECT_EQ(DS.RecNo(), 5);
    EXPECT_EQ(Column(DS, "Tag"), (QStringList{"7", "4", "2", "6", "9", "5", "3", "1", "8"}));
}

TEST(IndexFields, UnknownOrBlobFieldIsRefusedAndChangesNothing) {
    TClientDataSet DS(nullptr);
    DS.LoadFromFile(TablePath("alltypes.xml"));
    DS.SetIndexFieldNames(QStringLiteral("Species No"));
    DS.Last();
    try {
        DS.SetIndexFieldNames(QStringLiteral("Species No;Colour"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Field 'Colour' not found");
    }
    EXPECT_THROW(DS.SetIndexFieldNames(QStringLiteral("Notes")), EDatabaseError);
    EXPECT_EQ(DS.IndexFieldNames(), "Species No");
    EXPECT_EQ(DS.RecNo(), 3);
    // Names with blanks and parentheses work as index fields.
    DS.SetIndexFieldNames(QStringLiteral("Length (cm)"));
    EXPECT_EQ(Column(DS, "Species No"), (QStringList{"90030", "90020", "90050"}));
}

// The demo's chain: orders follow customers, items follow orders.
class MasterDetail : public testing::Test {
protected:
    void SetUp() override {
        Cust.SetIndexFieldNames(QStringLiteral("Company"));
        Cust.LoadFromFile(TablePath("customer.xml"));
        CustDS.SetDataSet(&Cust);
        Orders.SetMasterSource(&CustDS);
        Orders.SetMasterFields(QStringLiteral("CustNo"));
        Orders.SetIndexFieldNames(QStringLiteral("CustNo"));
        Orders.SetPacketRecords(0);
        Orders.LoadFromFile(TablePath("orders.xml"));
        OrdersDS.SetDataSet(&Orders);
        Items.SetMasterSource(&OrdersDS);
        Items.SetMasterFields(QStringLiteral("OrderNo"));
        Items.SetIndexFieldNames(QStringLiteral("OrderNo"));
        Items.LoadFromFile(TablePath("items.xml"));
    }
    void GotoCustomer(int CustNo) {
        for (Cust.First(); !Cust.Eof(); Cust.Next())
            if (Cust.FieldByName(QStringLiteral("CustNo"))->AsInteger() == CustNo) return;
        FAIL() << "no customer " << CustNo;
    }
    TClientDataSet Cust{nullptr}, Orders{nullptr}, Items{nullptr};
    TDataSource CustDS{nullptr}, OrdersDS{nullptr};
};

TEST_F(MasterDetail, DetailShowsOnlyTheMastersRecords) {
    // The master's key is a float field, the detail's an integer one: they compare by value.
    Cust.First(); // cayman Divers World Unlimited, 1354: no orders
    EXPECT_TRUE(Orders.IsEmpty());
    EXPECT_TRUE(Orders.Eof());
    EXPECT_TRUE(Items.IsEmpty());
    GotoCustomer(1221);
    EXPECT_EQ(Orders.RecordCount(), 3);
    EXPECT_EQ(Column(Orders, "OrderNo"), (QStringList{"1023", "1076", "1123"})); // packet order among equals
    GotoCustomer(1351);
    EXPECT_EQ(Column(Orders, "OrderNo"), (QStringList{"1003", "1004"}));
    EXPECT_EQ(Orders.RecNo(), 2); // Column left the detail on its last record
}

TEST_F(MasterDetail, GrandchildFollowsEveryLevel) {
    QStringList Lines;
    for (Cust.First(); !Cust.Eof(); Cust.Next())
        for (Orders.First(); !Orders.Eof(); Orders.Next())
            Lines << QStringLiteral("%1/%2:%3")
                         .arg(Cust.FieldByName(QStringLiteral("CustNo"))->AsString(),
                              Orders.FieldByName(QStringLiteral("OrderNo"))->AsString(),
                              Column(Items, "ItemNo").join(u','));
    EXPECT_EQ(Lines, (QStringList{"1221/1023:3,2,1", "1221/1076:2,1", "1221/1123:4,3,2,1", "1351/1003:2,1",
                                  "1351/1004:1", "1356/1005:1", "1356/1059:"}));
}

TEST_F(MasterDetail, DetailScrollsToItsFirstRecordAndTellsItsOwnListeners) {
    int Scrolls = 0;
    Orders.AfterScroll = [&](TDataSet*) { ++Scrolls; };
    GotoCustomer(1221);
    Orders.Last();
    Scrolls = 0;
    GotoCustomer(1356);
    EXPECT_EQ(Orders.RecNo(), 1);
    EXPECT_GE(Scrolls, 1);
    // Moving the master to a record with the same key leaves the detail where it is.
    Orders.Next();
    Scrolls = 0;
    Cust.SetRecNo(Cust.RecNo());
    EXPECT_EQ(Orders.RecNo(), 2);
    EXPECT_EQ(Scrolls, 0);
    // The handler counts into this test's frame; the fixture's teardown must not call it.
    Orders.AfterScroll = nullptr;
}

TEST_F(MasterDetail, ClosedMasterShowsAllAndBrokenLinksShowNone) {
    Cust.Close();
    EXPECT_EQ(Orders.RecordCount(), 7);
    Cust.Open();
    EXPECT_TRUE(Orders.IsEmpty()); // back on cayman Divers, who has no orders
    GotoCustomer(1221);
    EXPECT_EQ(Orders.RecordCount(), 3);
    EXPECT_THROW(Orders.SetMasterFields(QStringLiteral("CustomerNumber")), EDatabaseError);
    EXPECT_EQ(Orders.MasterFields(), "CustNo");
    EXPECT_EQ(Orders.RecordCount(), 3);
    Orders.SetMasterSource(nullptr);
    EXPECT_EQ(Orders.RecordCount(), 7);
    EXPECT_THROW(Cust.SetMasterSource(&CustDS), EDatabaseError); // its own source
}

TEST_F(MasterDetail, DisabledMasterControlsHoldTheDetailUntilEnabled) {
    GotoCustomer(1221);
    Cust.DisableControls();
    GotoCustomer(1351);
    EXPECT_EQ(Orders.RecordCount(), 3);
    Cust.EnableControls();
    EXPECT_EQ(Orders.RecordCount(), 2);
}

TEST_F(MasterDetail, NullMasterKeyShowsNothing) {
    TClientDataSet Master(nullptr);
    Master.FieldDefs()->Add(QStringLiteral("CustNo"), ftInteger);
    Master.CreateDataSet();
    Master.AppendRecord({Variant::Null()});
    CustDS.SetDataSet(&Master);
    EXPECT_TRUE(Orders.IsEmpty());
    Master.AppendRecord({1356});
    EXPECT_EQ(Column(Orders, "OrderNo"), (QStringList{"1005", "1059"}));
}

TEST(MasterDetailKeys, KeysOfAnotherKindCompareInTheDetailsForm) {
    // Integer codes whose order differs from the order of their texts ("10" < "9").
    TClientDataSet Detail(nullptr);
    Detail.FieldDefs()->Add(QStringLiteral("Code"), ftInteger);
    Detail.CreateDataSet();
    for (int Code : {9, 10, 100, 10}) Detail.AppendRecord({Code});
    Detail.SetIndexFieldNames(QStringLiteral("Code"));
    TClientDataSet Master(nullptr);
    Master.FieldDefs()->Add(QStringLiteral("Code"), ftString, 10);
    Master.CreateDataSet();
    Master.AppendRecord({QStringLiteral("10")});
    TDataSource MasterDS(nullptr);
    MasterDS.SetDataSet(&Master);
    Detail.SetMasterSource(&MasterDS);
    Detail.SetMasterFields(QStringLiteral("Code"));
    EXPECT_EQ(Detail.RecordCount(), 2);
    Master.AppendRecord({QStringLiteral("1x")}); // no number: no records
    EXPECT_TRUE(Detail.IsEmpty());

    // A float key against an integer field compares by value.
    TClientDataSet Floats(nullptr);
    Floats.FieldDefs()->Add(QStringLiteral("Code"), ftFloat);
    Floats.CreateDataSet();
    Floats.AppendRecord({100.0});
    MasterDS.SetDataSet(&Floats);
    EXPECT_EQ(Detail.RecordCount(), 1);
    Floats.AppendRecord({9.5});
    EXPECT_TRUE(Detail.IsEmpty());
}

TEST_F(MasterDetail, BookmarksOfHiddenRecordsAreNotValid) {
    GotoCustomer(1221);
    const TBookmark Mark = Orders.GetBookmark();
    GotoCustomer(1351);
    EXPECT_FALSE(Orders.BookmarkValid(Mark));
    EXPECT_THROW(Orders.GotoBookmark(Mark), EDatabaseError);
    GotoCustomer(1221);
    Orders.Last();
    Orders.GotoBookmark(Mark);
    EXPECT_EQ(Orders.RecNo(), 1);
}

} // namespace
