// Dataset navigation, bookmarks, events, field lookup, data sources and the closed-dataset rules.

#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include "rtl/db/DBClient.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// Three records with Id 1..3, built in code.
class SmallDataSet : public testing::Test {
protected:
    // CreateDataSet builds the fields from FieldDefs and opens the dataset, so the definitions
    // come first. AppendRecord leaves the cursor on the new record, which is why First follows the
    // loop.
    void SetUp() override {
        DS.FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
        DS.FieldDefs()->Add(QStringLiteral("Name"), ftString, 10);
        DS.CreateDataSet();
        for (int I = 1; I <= 3; ++I) DS.AppendRecord({I, QStringLiteral("N%1").arg(I)});
        DS.First();
    }
    int Id() { return DS.FieldByName(QStringLiteral("Id"))->AsInteger(); }
    TClientDataSet DS{nullptr};
};

TEST_F(SmallDataSet, WalkForwardAndBackSetsEofAndBof) {
    std::vector<int> Seen;
    // Eof turns true when Next finds no further record, not on arrival at the last one, so the
    // body still runs for record 3.
    for (DS.First(); !DS.Eof(); DS.Next()) Seen.push_back(Id());
    EXPECT_EQ(Seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Id(), 3); // Next at the end stays on the last record
    EXPECT_EQ(DS.RecNo(), 3);

    Seen.clear();
    for (DS.Last(); !DS.Bof(); DS.Prior()) Seen.push_back(Id());
    EXPECT_EQ(Seen, (std::vector<int>{3, 2, 1}));

    DS.Last();
    EXPECT_TRUE(DS.Eof());
    DS.First();
    EXPECT_TRUE(DS.Bof());
    EXPECT_FALSE(DS.Eof());
    // MoveBy returns the distance really moved: from record 1 of 3, asking for 5 gives 2.
    EXPECT_EQ(DS.MoveBy(5), 2);
    EXPECT_TRUE(DS.Eof());
    EXPECT_EQ(DS.MoveBy(-1), -1);
    EXPECT_FALSE(DS.Eof());
    DS.SetRecNo(1);
    EXPECT_EQ(Id(), 1);
    EXPECT_THROW(DS.SetRecNo(4), EDatabaseError);
    EXPECT_THROW(DS.SetRecNo(0), EDatabaseError);
}

TEST_F(SmallDataSet, EmptyDataSetIsAtBothEnds) {
    // The records are gone but the dataset is still open, so First is allowed, unlike on a closed
    // one.
    DS.EmptyDataSet();
    EXPECT_TRUE(DS.IsEmpty());
    EXPECT_EQ(DS.RecordCount(), 0);
    DS.First();
    EXPECT_TRUE(DS.Eof());
    EXPECT_TRUE(DS.Bof());
    EXPECT_EQ(DS.RecNo(), 0);
    EXPECT_TRUE(DS.FieldByName(QStringLiteral("Id"))->IsNull());
    EXPECT_EQ(DS.GetBookmark(), TBookmark());
}

TEST_F(SmallDataSet, ClosedDataSetRefusesNavigationAndReadsNull) {
    // The field is fetched while the dataset is open; the test keeps the pointer over Close to
    // show that reading through it gives null and 0 instead of an error.
    TField* IdField = DS.FieldByName(QStringLiteral("Id"));
    DS.Close();
    EXPECT_TRUE(DS.Eof());
    EXPECT_TRUE(DS.Bof());
    EXPECT_EQ(DS.RecNo(), 0);
    for (auto Action : std::vector<std::function<void()>>{
             [&] { DS.First(); }, [&] { DS.Next(); }, [&] { DS.Last(); }, [&] { (void)DS.RecordCount(); },
             [&] { (void)DS.GetBookmark(); }, [&] { DS.AppendRecord({1}); }}) {
        try {
            Action();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), "Cannot perform this operation on a closed dataset");
        }
    }
    EXPECT_TRUE(IdField->IsNull());
    EXPECT_EQ(IdField->AsInteger(), 0);
    // The records stay, and the field objects are the same after reopening.
    DS.Open();
    EXPECT_EQ(DS.RecordCount(), 3);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Id")), IdField);
    EXPECT_EQ(IdField->AsInteger(), 1);
}

TEST_F(SmallDataSet, FieldLookupAndNames) {
    // Names match without regard to case. FindField reports a missing name as nullptr, while
    // FieldByName and the Find of FieldDefs raise.
    EXPECT_EQ(DS.FindField(QStringLiteral("NAME")), DS.Fields()->Fields(1));
    EXPECT_EQ(DS.FindField(QStringLiteral("Nope")), nullptr);
    try {
        DS.FieldByName(QStringLiteral("Nope"));
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Field 'Nope' not found");
    }
    TStringList Names;
    DS.GetFieldNames(&Names);
    EXPECT_EQ(Names.ToStringList(), (QStringList{"Id", "Name"}));
    EXPECT_EQ(DS.AggFields()->Count(), 0);
    EXPECT_TRUE(DS.FieldDefs()->Updated());
    EXPECT_EQ(DS.FieldDefs()->Find(QStringLiteral("name"))->Size(), 10);
    EXPECT_THROW(DS.FieldDefs()->Find(QStringLiteral("x")), EDatabaseError);
    EXPECT_EQ(DS.Fields()->Fields(1)->Index(), 1);
    EXPECT_EQ(DS.Fields()->Fields(1)->DisplayLabel(), "Name");
    EXPECT_THROW(DS.Fields()->Fields(2), EListError);
}

TEST_F(SmallDataSet, ConversionsBetweenFieldTypes) {
    DS.AppendRecord({4, QStringLiteral("12x")});
    // A field object reads the current record, so this one pointer sees 12x now and 42 after the
    // next append.
    TField* Name = DS.FieldByName(QStringLiteral("Name"));
    EXPECT_THROW(Name->AsInteger(), EConvertError);
    EXPECT_THROW(Name->AsFloat(), EConvertError);
    DS.AppendRecord({5, QStringLiteral("42")});
    EXPECT_EQ(Name->AsInteger(), 42);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Id"))->AsString(), "5");
    // An integer field has no conversion to a date and raises EDatabaseError; text that merely
    // fails to parse, like 12x, raises EConvertError.
    EXPECT_THROW(DS.FieldByName(QStringLiteral("Id"))->AsDateTime(), EDatabaseError);
    EXPECT_THROW(DS.AppendRecord({QStringLiteral("six")}), EDatabaseError);
    EXPECT_EQ(DS.RecordCount(), 5); // the refused record was not added
}

TEST_F(SmallDataSet, BookmarksFindTheirRecordAfterResorting) {
    DS.SetRecNo(2);
    TBookmark Mark = DS.GetBookmark();
    EXPECT_TRUE(DS.BookmarkValid(Mark));
    DS.First();
    EXPECT_EQ(DS.CompareBookmarks(DS.GetBookmark(), Mark), -1);
    EXPECT_EQ(DS.CompareBookmarks(Mark, Mark), 0);
    DS.AppendRecord({0, QStringLiteral("A")});
    // The new record 0 sits last until the sort moves it to the front. The order is then 0, 1, 2,
    // 3, which puts the bookmarked record 2 at RecNo 3.
    DS.SetIndexFieldNames(QStringLiteral("Id"));
    EXPECT_EQ(Id(), 0); // the current record stays current across the re-sort
    DS.GotoBookmark(Mark);
    EXPECT_EQ(Id(), 2);
    EXPECT_EQ(DS.RecNo(), 3);
    DS.FreeBookmark(Mark);
    EXPECT_TRUE(Mark.isEmpty());
    EXPECT_FALSE(DS.BookmarkValid(Mark));
    EXPECT_FALSE(DS.BookmarkValid(QByteArray("junk")));
    EXPECT_THROW(DS.GotoBookmark(QByteArray("\xff\xff\xff\x7f", 4)), EDatabaseError);
}

TEST_F(SmallDataSet, EventsFireInOrderAndCanBeChainedAndRestored) {
    QStringList Log;
    DS.Close();
    DS.BeforeOpen = [&](TDataSet*) { Log << "BeforeOpen"; };
    DS.AfterOpen = [&](TDataSet* D) { Log << QStringLiteral("AfterOpen %1").arg(D->RecordCount()); };
    DS.BeforeClose = [&](TDataSet*) { Log << "BeforeClose"; };
    DS.AfterClose = [&](TDataSet* D) { Log << QStringLiteral("AfterClose %1").arg(D->Active()); };
    DS.AfterScroll = [&](TDataSet*) { Log << QStringLiteral("Scroll %1").arg(Id()); };
    DS.Open();
    DS.Next();
    DS.Last();
    DS.Next(); // does not move
    DS.Close();
    // Opening reports AfterOpen before the scroll to the first record, and the last Next adds no
    // entry because the cursor stays on 3.
    EXPECT_EQ(Log, (QStringList{"BeforeOpen", "AfterOpen 3", "Scroll 1", "Scroll 2", "Scroll 3",
                                "BeforeClose", "AfterClose 0"}));

    // An adapter saves the handler, installs its own that calls the saved one, and restores it later.
    Log.clear();
    TDataSetNotifyEvent Saved = DS.AfterOpen;
    // Saved is captured by value, so the adapter holds its own copy of the old handler. It may be
    // empty, hence the test before the call.
    DS.AfterOpen = [&, Saved](TDataSet* D) {
        Log << "adapter";
        if (Saved) Saved(D);
    };
    DS.Open();
    DS.Close();
    DS.AfterOpen = Saved;
    DS.Open();
    // The filter drops the scroll, close and adapter entries. The adapter was in place for the
    // first of the two openings, so it is counted once.
    EXPECT_EQ(Log.filter("Open"), (QStringList{"BeforeOpen", "AfterOpen 3", "BeforeOpen", "AfterOpen 3"}));
    EXPECT_EQ(Log.count("adapter"), 1);

    // The events are published, so they can also be saved and set through the property list.
    const std::any Handler = GetMethodProp(&DS, QStringLiteral("AfterOpen"));
    EXPECT_NE(std::any_cast<TDataSetNotifyEvent>(&Handler), nullptr);
    SetMethodProp(&DS, QStringLiteral("AfterOpen"), std::any(TDataSetNotifyEvent()));
    EXPECT_FALSE(DS.AfterOpen);
}

TEST_F(SmallDataSet, BeforeCloseMayVetoAndFailedOpenStaysClosed) {
    DS.BeforeClose = [](TDataSet*) { throw EDatabaseError(QStringLiteral("busy")); };
    // The exception stops Close and the dataset stays open. The handler has to be cleared before
    // the next Close, which would fail the same way.
    EXPECT_THROW(DS.Close(), EDatabaseError);
    EXPECT_TRUE(DS.Active());
    DS.BeforeClose = nullptr;
    DS.Close();
    // A closed dataset accepts an unknown index field; the name is checked on Open, and the
    // failure leaves it closed.
    DS.SetIndexFieldNames(QStringLiteral("Missing"));
    EXPECT_THROW(DS.Open(), EDatabaseError);
    EXPECT_FALSE(DS.Active());
}

// Records what a data link hears.
class RecordingLink : public TDataLink {
public:
    QStringList Heard;

protected:
    void ActiveChanged() override { Heard << QStringLiteral("active %1").arg(Active()); }
    void DataSetChanged() override { Heard << "changed"; }
    void DataSetScrolled() override { Heard << "scrolled"; }
};

TEST_F(SmallDataSet, DataSourcesTellTheirLinks) {
    TDataSource Source(nullptr);
    RecordingLink Link;
    Link.SetDataSource(&Source);
    Source.SetDataSet(&DS);
    EXPECT_EQ(Link.DataSet(), &DS);
    DS.Next();
    DS.DisableControls();
    DS.Next();
    DS.First();
    EXPECT_TRUE(DS.ControlsDisabled());
    DS.EnableControls(); // one change instead of the moves
    DS.Close();
    // The first two entries come from attaching: no open dataset at first, then DS, which is open.
    // One scrolled stands for the first Next, and the closing active 0 for Close.
    EXPECT_EQ(Link.Heard, (QStringList{"active 0", "active 1", "scrolled", "changed", "active 0"}));
    EXPECT_EQ(Source.State(), dsInactive);
}

TEST(DataSourceLinks, DestructionInEitherOrderUnlinks) {
    // Heap objects let the test choose the order: the dataset goes before its source, and the
    // source before its link, so each survivor has to drop its pointer.
    auto* DS = new TClientDataSet(nullptr);
    DS->FieldDefs()->Add(QStringLiteral("Id"), ftInteger);
    DS->CreateDataSet();
    auto* Source = new TDataSource(nullptr);
    Source->SetDataSet(DS);
    RecordingLink Link;
    Link.SetDataSource(Source);
    delete DS; // the source forgets it, and its link hears of it
    EXPECT_EQ(Source->DataSet(), nullptr);
    EXPECT_EQ(Link.Heard.last(), "active 0");
    delete Source;
    EXPECT_EQ(Link.DataSource(), nullptr);
}

TEST(DataSourceLinks, OwnerFreesDatasetsAndSourcesInAnyOrder) {
    auto* Module = new TComponent(nullptr);
    // Module owns all three and frees them, so the test deletes none itself. Detail refers to
    // Source and Source to Master, so whichever goes first, the others must not use it afterwards.
    auto* Master = new TClientDataSet(Module);
    auto* Source = new TDataSource(Module);
    auto* Detail = new TClientDataSet(Module);
    Master->LoadFromFile(QStringLiteral(VEKORA_TEST_DATA "/db/customer.xml"));
    Source->SetDataSet(Master);
    Detail->SetMasterSource(Source);
    Detail->SetMasterFields(QStringLiteral("CustNo"));
    Detail->LoadFromFile(QStringLiteral(VEKORA_TEST_DATA "/db/orders.xml"));
    delete Module; // the sanitizer build catches a use after free here
    SUCCEED();
}

TEST(DataSetClasses, AreRegisteredAndPublishTheirSettings) {
    RegisterDBClasses();
    TClass Class = GetClass(QStringLiteral("TClientDataSet"));
    // ASSERT stops the test here, because Class is dereferenced on the next line and the
    // static_cast below relies on it being TClientDataSet.
    ASSERT_EQ(Class, TClientDataSet::StaticClass());
    std::unique_ptr<TObject> Object(Class->Create(nullptr));
    auto* DS = static_cast<TClientDataSet*>(Object.get());
    // The dataset has no fields yet; as it is closed, the name is stored unchecked.
    SetStrProp(DS, QStringLiteral("IndexFieldNames"), QStringLiteral("Company"));
    EXPECT_EQ(DS->IndexFieldNames(), "Company");
    EXPECT_EQ(GetOrdProp(DS, QStringLiteral("PacketRecords")), -1);
    EXPECT_NE(GetPropInfo(DS, QStringLiteral("MasterSource")), nullptr);
    EXPECT_EQ(GetClass(QStringLiteral("TGraphicField")), TGraphicField::StaticClass());
}

} // namespace
