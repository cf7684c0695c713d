// The adapter over a platform dataset: aliases and hidden fields, missing fields, ranges over the
// platform records, value conversions, widths, links, and the platform dataset's handlers.

#include "core/data/vekDBSet.h"
#include "core/text/vekUnicodeUtils.h"
#include "rtl/db/DBClient.h"
#include "tests/core/data/vekDataSetsTestReport.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

class VekDBSetTest : public testing::Test {
protected:
    // Eight customers, CustNo 1..8; the extra columns are null in every row but the first.
    void SetUp() override {
        Table.FieldDefs()->Add(QStringLiteral("CustNo"), ftInteger);
        Table.FieldDefs()->Add(QStringLiteral("Company"), ftString, 30);
        Table.FieldDefs()->Add(QStringLiteral("Amount"), ftFMTBcd);
        Table.FieldDefs()->Add(QStringLiteral("Big"), ftLargeint);
        Table.FieldDefs()->Add(QStringLiteral("Stamp"), ftTimeStamp);
        Table.FieldDefs()->Add(QStringLiteral("Notes"), ftMemo);
        Table.CreateDataSet();
        Table.AppendRecord({1, QStringLiteral("Kauai"), 12.5, Variant(5000000000LL),
                            Variant::FromDate(45000.5), QStringLiteral("first\nsecond")});
        for (int I = 2; I <= 8; ++I) Table.AppendRecord({I, QStringLiteral("Company %1").arg(I)});
        Table.First();
        DS = new TvekDBDataset(&Report);
        DS->SetName(QStringLiteral("Customers"));
        DS->SetDataSet(&Table);
        DS->SetReportRef(&Report);
    }
    std::vector<int> Walk() {
        std::vector<int> Seen;
        for (DS->First(); !DS->Eof() && Seen.size() < 20; DS->Next())
            Seen.push_back(DS->GetValue(QStringLiteral("CustNo")).ToInt());
        return Seen;
    }

    TClientDataSet Table{nullptr};
    TvekDataSetTestReport Report;
    TvekDBDataset* DS = nullptr;
};

TEST_F(VekDBSetTest, AliasesRenameAndHideFields) {
    DS->FieldAliases()->SetText(QStringLiteral("CustNo=Cust No\n-Company=Company\n"));
    TStringList List;
    DS->GetFieldList(&List);
    EXPECT_EQ(List.Text(), QStringLiteral("Cust No\n"));
    DS->Initialize();
    EXPECT_EQ(DS->GetValue(QStringLiteral("cust no")), Variant(1));
    EXPECT_EQ(DS->GetDisplayText(QStringLiteral("Cust No")), QStringLiteral("1"));
    EXPECT_EQ(DS->FieldsCount(), 1);
    EXPECT_TRUE(Report.FErrors.Text().isEmpty());
    DS->Finalize();
}

TEST_F(VekDBSetTest, WithoutAliasesEveryPlatformFieldIsListed) {
    TStringList List;
    DS->GetFieldList(&List);
    EXPECT_EQ(List.Text(), QStringLiteral("CustNo\nCompany\nAmount\nBig\nStamp\nNotes\n"));
    EXPECT_TRUE(DS->HasField(QStringLiteral("company")));
}

TEST_F(VekDBSetTest, UnlistedOrMissingFieldsGiveFieldNotFoundAndAnError) {
    // "Ghost" is listed through an alias but the platform dataset has no such field.
    DS->FieldAliases()->SetText(QStringLiteral("CustNo=CustNo\nGhost=Ghost\n"));
    DS->Initialize();
    const QString Expected = QStringLiteral("Field not found: Customers.\"%1\"");
    for (const QString& Name : {QStringLiteral("Ghost"), QStringLiteral("Nowhere")}) {
        SCOPED_TRACE(Name.toStdString());
        Report.FErrors.Clear();
        EXPECT_EQ(DS->GetDisplayText(Name), Expected.arg(Name));
        EXPECT_TRUE(DS->GetValue(Name).IsNull());
        EXPECT_FALSE(DS->IsBlobField(Name));
        EXPECT_EQ(Report.FErrors.IndexOf(QStringLiteral("Memo1: ") + Expected.arg(Name)), 0);
    }
    // Without a report the line goes nowhere, and nothing fails.
    DS->SetReportRef(nullptr);
    EXPECT_TRUE(DS->GetValue(QStringLiteral("Ghost")).IsNull());
    DS->Finalize();
}

TEST_F(VekDBSetTest, InactivePlatformDataSetShowsTheQuotedName) {
    DS->Open();
    Table.Close(); // closed behind the adapter's back, with no handler installed
    EXPECT_EQ(DS->GetDisplayText(QStringLiteral("Company")), QStringLiteral("Customers.\"Company\""));
    EXPECT_EQ(Report.FErrors.Count(), 0);
}

TEST_F(VekDBSetTest, RangesOverThePlatformRecords) {
    struct Case {
        TvekRangeBegin Begin;
        TvekRangeEnd End;
        int Count;
        std::vector<int> Expected;
    };
    for (const Case& C :
         {Case{rbFirst, reLast, 0, {1, 2, 3, 4, 5, 6, 7, 8}}, Case{rbCurrent, reCurrent, 0, {5}},
          Case{rbCurrent, reLast, 0, {5, 6, 7, 8}}, Case{rbFirst, reCurrent, 0, {1, 2, 3, 4, 5}},
          Case{rbFirst, reCount, 3, {1, 2, 3}}, Case{rbCurrent, reCount, 2, {5, 6}},
          Case{rbFirst, reCount, 20, {1, 2, 3, 4, 5, 6, 7, 8}}}) {
        SCOPED_TRACE(testing::Message() << int(C.Begin) << "/" << int(C.End) << "/" << C.Count);
        Table.SetRecNo(5);
        DS->SetRangeBegin(C.Begin);
        DS->SetRangeEnd(C.End);
        DS->SetRangeEndCount(C.Count);
        DS->Initialize();
        EXPECT_EQ(Walk(), C.Expected);
        DS->Finalize();
        // Back on the record that was current at open whenever a bookmark was taken.
        if (C.Begin == rbCurrent || C.End == reCurrent) {
            EXPECT_EQ(Table.RecNo(), 5);
        }
        EXPECT_TRUE(Table.Active()); // closed only with CloseDataSource
    }
    DS->SetCloseDataSource(true);
    DS->Initialize();
    Walk();
    DS->Finalize();
    EXPECT_FALSE(Table.Active());
}

TEST_F(VekDBSetTest, ValuesKeepTheirKindAndNullsStayNull) {
    DS->Initialize();
    DS->First();
    EXPECT_EQ(DS->GetValue(QStringLiteral("Amount")).Kind(), VarKind::Double);
    EXPECT_EQ(DS->GetValue(QStringLiteral("Big")), Variant(5000000000LL));
    EXPECT_EQ(DS->GetValue(QStringLiteral("Stamp")).Kind(), VarKind::Date);
    EXPECT_EQ(DS->GetValue(QStringLiteral("Notes")), Variant(QStringLiteral("first\nsecond")));
    DS->SetBCDToCurrency(true);
    EXPECT_EQ(DS->GetValue(QStringLiteral("Amount")).Kind(), VarKind::Currency);
    DS->Next();
    for (const char* Name : {"Amount", "Big", "Stamp"})
        EXPECT_TRUE(DS->GetValue(QString::fromUtf8(Name)).IsNull()) << Name;
    DS->Finalize();
}

// How a value is read depends on its field's class: fields of every class read in any order, each
// twice in a row and after another, keep their own kinds.
TEST_F(VekDBSetTest, ValueKindsFollowEachFieldInAnyOrder) {
    DS->Initialize();
    DS->First();
    // Currency comes only from the decimal fields' own way of reading.
    DS->SetBCDToCurrency(true);
    const struct {
        const char* Field;
        VarKind Kind;
    } Reads[] = {
        {"CustNo", VarKind::Int},      {"Amount", VarKind::Currency}, {"Amount", VarKind::Currency},
        {"CustNo", VarKind::Int},      {"Big", VarKind::Int64},       {"Big", VarKind::Int64},
        {"Company", VarKind::String},  {"Stamp", VarKind::Date},      {"Notes", VarKind::String},
        {"Amount", VarKind::Currency}, {"Notes", VarKind::String},    {"Big", VarKind::Int64},
        {"Stamp", VarKind::Date},      {"CustNo", VarKind::Int},
    };
    for (const auto& R : Reads) EXPECT_EQ(DS->GetValue(QString::fromUtf8(R.Field)).Kind(), R.Kind) << R.Field;
    EXPECT_EQ(DS->GetValue(QStringLiteral("Big")), Variant(5000000000LL));
    EXPECT_EQ(DS->GetValue(QStringLiteral("Notes")), Variant(QStringLiteral("first\nsecond")));
    DS->Finalize();
}

// The adapter remembers which field a name found; whatever changes the list of fields, or reopens the
// dataset under other names, is seen by the next read.
TEST_F(VekDBSetTest, FieldLookUpFollowsChangesOfTheFieldList) {
    DS->Initialize();
    DS->First();
    EXPECT_EQ(DS->GetValue(QStringLiteral("Company")), Variant(QStringLiteral("Kauai")));
    EXPECT_EQ(DS->GetValue(QStringLiteral("company")), Variant(QStringLiteral("Kauai")));
    TStringList* Fields = DS->Fields();
    int Company = -1, Amount = -1;
    ASSERT_TRUE(Fields->Find(QStringLiteral("Company"), Company));
    ASSERT_TRUE(Fields->Find(QStringLiteral("Amount"), Amount));

    // Another field object under the same name, of a class read its own way (currency comes only from
    // the decimal fields' reading).
    DS->SetBCDToCurrency(true);
    Fields->PutObject(Company, Fields->Objects(Amount));
    EXPECT_EQ(DS->GetValue(QStringLiteral("Company")).Kind(), VarKind::Currency);
    EXPECT_FALSE(DS->IsBlobField(QStringLiteral("Company")));
    // The name leaves the list.
    Fields->Delete(Company);
    Report.FErrors.Clear();
    EXPECT_TRUE(DS->GetValue(QStringLiteral("Company")).IsNull());
    EXPECT_EQ(Report.FErrors.Count(), 1);
    // More names than the adapter remembers, each read twice, then the first again.
    const char* Names[] = {"CustNo", "Amount", "Big", "Stamp", "Notes", "custno", "AMOUNT", "big", "stamp"};
    for (int Round = 0; Round < 2; ++Round)
        for (const char* Name : Names) EXPECT_FALSE(DS->GetValue(QString::fromUtf8(Name)).IsEmpty()) << Name;
    EXPECT_EQ(DS->GetValue(QStringLiteral("CustNo")), Variant(1));
    DS->Finalize();

    // Reopened under aliases: the old names are gone, the new one reads the platform field.
    DS->FieldAliases()->SetText(QStringLiteral("Company=Firm\n"));
    DS->Initialize();
    DS->First();
    EXPECT_EQ(DS->GetValue(QStringLiteral("Firm")), Variant(QStringLiteral("Kauai")));
    Report.FErrors.Clear();
    EXPECT_TRUE(DS->GetValue(QStringLiteral("CustNo")).IsNull());
    EXPECT_EQ(Report.FErrors.Count(), 1);
    DS->Finalize();
}

TEST_F(VekDBSetTest, BlobsGoIntoLinesAndStreams) {
    DS->Initialize();
    DS->First();
    EXPECT_TRUE(DS->IsBlobField(QStringLiteral("Notes")));
    EXPECT_FALSE(DS->IsBlobField(QStringLiteral("Company")));
    TvekWideStrings Lines;
    DS->AssignBlobTo(QStringLiteral("Notes"), &Lines);
    ASSERT_EQ(Lines.Count(), 2);
    EXPECT_EQ(Lines[1], QStringLiteral("second"));
    TMemoryStream Stream;
    DS->AssignBlobTo(QStringLiteral("Notes"), &Stream);
    EXPECT_EQ(Stream.Position(), 0);
    EXPECT_EQ(Stream.Size(), 12);
    DS->AssignBlobTo(QStringLiteral("Company"), &Lines); // not a blob: untouched
    EXPECT_EQ(Lines.Count(), 2);
    DS->Finalize();
}

TEST_F(VekDBSetTest, WidthsAndTypesFromFieldsOrDefinitions) {
    EXPECT_EQ(DS->GetDisplayWidth(QStringLiteral("Company")), 30);
    EXPECT_EQ(DS->GetFieldType(QStringLiteral("Company")), fftString);
    EXPECT_EQ(DS->GetFieldType(QStringLiteral("CustNo")), fftNumeric);
    EXPECT_EQ(DS->GetFieldType(QStringLiteral("Nowhere")), fftNumeric);

    // A dataset known only by its definitions.
    TClientDataSet Defs(nullptr);
    Defs.FieldDefs()->Add(QStringLiteral("When"), ftDateTime);
    Defs.FieldDefs()->Add(QStringLiteral("Count"), ftLargeint);
    Defs.FieldDefs()->Add(QStringLiteral("Name"), ftWideString, 25);
    Defs.FieldDefs()->Add(QStringLiteral("Flag"), ftBoolean);
    Defs.FieldDefs()->SetUpdated(true);
    DS->SetDataSet(&Defs);
    struct Case {
        const char* Name;
        int Width;
    };
    for (const Case& C :
         {Case{"When", 20}, Case{"Count", 15}, Case{"Name", 25}, Case{"Flag", 10}, Case{"None", 10}})
        EXPECT_EQ(DS->GetDisplayWidth(QString::fromUtf8(C.Name)), C.Width) << C.Name;
}

TEST_F(VekDBSetTest, LinksExcludeEachOtherAndFollowFreeing) {
    auto Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(&Table);
    DS->SetDataSource(Source.get());
    EXPECT_EQ(DS->DataSet(), nullptr);
    EXPECT_EQ(DS->DS(), &Table);
    DS->SetDataSet(&Table);
    EXPECT_EQ(DS->DataSource(), nullptr);
    DS->SetDataSource(Source.get());
    Source.reset();
    EXPECT_EQ(DS->DataSource(), nullptr);
    EXPECT_EQ(DS->DS(), nullptr);

    auto Other = std::make_unique<TClientDataSet>(nullptr);
    DS->SetDataSet(Other.get());
    DS->Initialize();
    Other.reset();
    EXPECT_EQ(DS->DataSet(), nullptr);
    EXPECT_EQ(DS->DS(), nullptr);
    DS->Finalize(); // nothing left to restore
}

TEST_F(VekDBSetTest, NotConnectedIsAClearError) {
    DS->SetDataSet(nullptr);
    for (auto Call : {+[](TvekDBDataset* D) { D->Initialize(); }, +[](TvekDBDataset* D) { D->First(); }}) {
        try {
            Call(DS);
            ADD_FAILURE() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), QStringLiteral("DataSet Customers is not connected to data"));
        }
    }
    EXPECT_EQ(DS->GetDisplayText(QStringLiteral("Company")), QStringLiteral("Customers.\"Company\""));
}

TEST_F(VekDBSetTest, PlatformHandlersChainAndComeBack) {
    int OwnOpens = 0, OwnCloses = 0;
    Table.AfterOpen = [&](TDataSet*) { ++OwnOpens; };
    Table.BeforeClose = [&](TDataSet*) { ++OwnCloses; };
    Table.Close();
    OwnCloses = 0;

    DS->Initialize();
    DS->Initialize(); // must not save its own handler as the one to chain to
    DS->First();
    EXPECT_EQ(OwnOpens, 1);
    // Closing from elsewhere runs the adapter's step and chains once; the next access opens again.
    Table.Close();
    EXPECT_EQ(OwnCloses, 1);
    EXPECT_EQ(Walk().size(), 8u);
    EXPECT_EQ(OwnOpens, 2);
    DS->Finalize();

    OwnOpens = OwnCloses = 0;
    Table.Close();
    Table.Open();
    EXPECT_EQ(OwnOpens, 1);
    EXPECT_EQ(OwnCloses, 1);
    EXPECT_EQ(DS->Fields()->Count(), 6); // filled at the last open through the adapter

    // A build that fails half-way still gives the handlers back through Finalize or the destructor.
    DS->Initialize();
    delete DS;
    DS = nullptr;
    OwnOpens = OwnCloses = 0;
    Table.Close();
    Table.Open();
    EXPECT_EQ(OwnOpens, 1);
    EXPECT_EQ(OwnCloses, 1);
}

TEST_F(VekDBSetTest, WideFieldsReadAsTextAndBlobs) {
    TClientDataSet Wide(nullptr);
    Wide.FieldDefs()->Add(QStringLiteral("Flag"), ftBoolean);
    Wide.FieldDefs()->Add(QStringLiteral("Title"), ftWideString, 20);
    Wide.FieldDefs()->Add(QStringLiteral("Story"), ftWideMemo);
    Wide.CreateDataSet();
    const QString Story = QStringLiteral("Zürich \u4e2d\u6587\nline two \U0001F600");
    Wide.AppendRecord({true, QStringLiteral("Ålesund"), Story});
    Wide.First();
    DS->SetDataSet(&Wide);
    DS->Initialize();
    DS->First();

    EXPECT_EQ(DS->GetFieldType(QStringLiteral("Flag")), fftBoolean);
    EXPECT_EQ(DS->GetFieldType(QStringLiteral("Title")), fftString);
    EXPECT_EQ(DS->GetDisplayText(QStringLiteral("Title")), QStringLiteral("Ålesund"));
    EXPECT_EQ(DS->GetValue(QStringLiteral("Story")), Variant(Story));
    EXPECT_TRUE(DS->IsBlobField(QStringLiteral("Story")));

    // A wide memo goes into lines through its UTF-16 content, into a string stream as text.
    TvekWideStrings Lines;
    DS->AssignBlobTo(QStringLiteral("Story"), &Lines);
    ASSERT_EQ(Lines.Count(), 2);
    EXPECT_EQ(Lines[0], QStringLiteral("Zürich \u4e2d\u6587"));
    EXPECT_EQ(Lines[1], QStringLiteral("line two \U0001F600"));
    TStringStream Text;
    DS->AssignBlobTo(QStringLiteral("Story"), &Text);
    EXPECT_EQ(Text.Position(), 0);
    EXPECT_EQ(Text.DataString(), Story);
    DS->Finalize();
}

// A form or data module stores its adapter's links; a report keeps its datasets' links its own way.
TEST_F(VekDBSetTest, LinksAreStoredOnlyOutsideAReport) {
    TComponent Module(nullptr);
    auto* Alone = new TvekDBDataset(&Module);
    TDataSource Source(nullptr);
    const auto Stored = [&](const char* Prop) {
        return GetPropInfo(Alone, QString::fromLatin1(Prop))->IsStored(Alone);
    };
    Alone->SetDataSet(&Table);
    EXPECT_TRUE(Stored("DataSet"));
    Alone->SetDataSource(&Source);
    EXPECT_TRUE(Stored("DataSource"));
    Alone->SetParent(&Report);
    EXPECT_FALSE(Stored("DataSet"));
    EXPECT_FALSE(Stored("DataSource"));
    Alone->SetParent(nullptr);
}
