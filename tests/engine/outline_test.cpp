// Outline, anchors, logical page numbers and the name dictionary over a stand-in store: a document
// root and a current page.

#include "core/xml/vekXML.h"
#include "engine/vekOutline.h"
#include "engine_fixture.h"
#include "rtl/SysUtils.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace outline_test {

// The base classes stand in for the store and the engine; the document root is a bare item.
struct FakeStore {
    FakeStore() { Pages.Engine = &Engine; }
    TvekXMLItem Root;
    TvekCustomPreviewPages Pages{nullptr};
    TvekCustomEngine Engine{nullptr};
    int& CurPage = Pages.CurPage;
    TvekStoreLink Link() { return {&Pages, &Root}; }
};

using engine_fixture::OutlineTree;

TEST(Outline, AddItemNestsUntilLevelUpWhichStopsAtTheRoot) {
    FakeStore Store;
    TvekOutline Outline(&Store.Pages, &Store.Root);
    EXPECT_EQ(Outline.GetCount(), 0);
    EXPECT_EQ(Outline.GetCurPosition(), nullptr);

    Outline.LevelRoot();
    Outline.AddItem("Chapter <1>", 10); // nests from here
    Store.CurPage = 1;
    Outline.AddItem("Section \"a\"", 20);
    Outline.LevelUp();
    Outline.AddItem("Section b", 30);
    Outline.LevelUp();
    Outline.LevelUp();
    Outline.LevelUp(); // at the root: stays
    EXPECT_EQ(Outline.CurItem, Outline.Root());
    Outline.AddItem("Chapter 2", 40);
    EXPECT_EQ(OutlineTree(Outline.Root()),
              "Chapter <1>:0:10[Section \"a\":1:20 Section b:1:30] Chapter 2:1:40");
    EXPECT_EQ(Outline.Root()->Name(), "outline");
    EXPECT_EQ(Store.Root.Count(), 1);

    TvekCustomOutline* Base = &Outline; // as the report and the engine reach it
    Base->LevelRoot();
    ASSERT_EQ(Base->Count(), 2);
    QString Text;
    int Page = -5, Top = -5;
    Outline.GetItem(1, Text, Page, Top);
    EXPECT_EQ(Text, "Chapter 2");
    EXPECT_EQ(Page, 1);
    EXPECT_EQ(Top, 40);
    Outline.LevelDown(0);
    EXPECT_EQ(Outline.GetCount(), 2);
    EXPECT_EQ(Outline.GetCurPosition()->Prop("text"), "Section b");
    EXPECT_THROW(Outline.LevelDown(2), EListError);

    // AddItem without a current item starts at the root rather than failing.
    FakeStore Fresh;
    TvekOutline Other(&Fresh.Pages, &Fresh.Root);
    Other.AddItem("x", 1);
    EXPECT_EQ(OutlineTree(Other.Root()), "x:0:1");
}

TEST(Outline, GetItemKeepsOutputsForEmptyAttributesAndRejectsNonIntegers) {
    FakeStore Store;
    TvekOutline Outline(&Store.Pages, &Store.Root);
    Outline.LevelRoot();
    Outline.Root()->Add("item")->SetProp("text", "bare");
    TvekXMLItem* Bad = Outline.Root()->Add("item");
    Bad->SetProp("text", "bad");
    Bad->SetProp("page", "3x");
    QString Text;
    int Page = 7, Top = 8;
    Outline.GetItem(0, Text, Page, Top);
    EXPECT_EQ(Text, "bare");
    EXPECT_EQ(Page, 7);
    EXPECT_EQ(Top, 8);
    try {
        Outline.GetItem(1, Text, Page, Top);
        ADD_FAILURE();
    } catch (const EConvertError& E) {
        EXPECT_TRUE(E.Message().contains("\"page\"")) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains("3x"));
    }
}

TEST(Outline, ShiftItemsMovesOnlyTheNextSiblingsSubtree) {
    FakeStore Store;
    TvekOutline Outline(&Store.Pages, &Store.Root);
    Outline.LevelRoot();
    Outline.AddItem("A", 100);
    Outline.LevelUp();
    TvekXMLItem* Mark = Outline.GetCurPosition();
    Store.CurPage = 2;
    Outline.AddItem("B", 500);
    Outline.AddItem("B1", 520);
    Outline.AddItem("B1a", 530);
    Outline.LevelUp();
    Outline.LevelUp();
    Outline.LevelUp();
    Outline.AddItem("C", 600);
    Outline.LevelUp();

    Outline.ShiftItems(Mark, 40); // B's subtree moves to page 3, B to top 40
    EXPECT_EQ(OutlineTree(Outline.Root()), "A:0:100 B:3:40[B1:3:60[B1a:3:70]] C:2:600");

    const QString Before = OutlineTree(Outline.Root());
    Outline.ShiftItems(Outline.GetCurPosition(), 0); // the last item: nothing
    Outline.ShiftItems(nullptr, 0);
    EXPECT_EQ(OutlineTree(Outline.Root()), Before);
}

// A level without children yet is its own mark: what is written inside it afterwards (from its first
// child) moves, the level's item and what came before stay.
TEST(Outline, ShiftItemsFromAnEmptyLevelMovesItsFirstChildsSubtree) {
    struct Case {
        const char* Name;
        bool Nested; // the empty level is an item, else the outline node itself
        bool Write;  // items are written inside the level after the mark
        const char* Tree;
    };
    const Case Cases[] = {
        {"root", false, true, "B:3:40[B1:3:60] C:2:700"},
        {"item", true, true, "A:0:100[B:3:40[B1:3:60] C:2:700]"},
        {"nothing written", true, false, "A:0:100"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        FakeStore Store;
        TvekOutline Outline(&Store.Pages, &Store.Root);
        Outline.LevelRoot();
        if (C.Nested) Outline.AddItem("A", 100);
        TvekXMLItem* Mark = Outline.GetCurPosition();
        EXPECT_EQ(Mark, Outline.CurItem);
        Store.CurPage = 2;
        if (C.Write) {
            Outline.AddItem("B", 500);
            Outline.AddItem("B1", 520);
            Outline.LevelUp();
            Outline.LevelUp();
            Outline.AddItem("C", 700);
            Outline.LevelUp();
        }
        Outline.ShiftItems(Mark, 40);
        EXPECT_EQ(OutlineTree(Outline.Root()), C.Tree);
    }

    // The outline node handed out as the mark, the current item forgotten since: the node that follows
    // it in the store's document is no outline item and stays as it is.
    FakeStore Store;
    TvekOutline Outline(&Store.Pages, &Store.Root);
    Outline.LevelRoot();
    TvekXMLItem* Mark = Outline.GetCurPosition();
    TvekXMLItem* Anchors = Store.Root.Add("anchors");
    Outline.ResetCurItem();
    Outline.ShiftItems(Mark, 40);
    EXPECT_EQ(Anchors->Prop("page"), "");
    EXPECT_EQ(Anchors->Prop("top"), "");
}

TEST(Outline, CheckPagesRejectsDamagedFileValues) {
    struct Case {
        const char* Page;
        const char* Top;
        bool Ok;
    };
    const Case Cases[] = {{"0", "5", true}, {"2", "-3", true}, {"3", "5", false}, {"-1", "5", false},
                          {"", "5", false}, {"1", "", false},  {"x", "5", false}, {"1", "9999999999", false}};
    for (const Case& C : Cases) {
        FakeStore Store;
        TvekOutline Outline(&Store.Pages, &Store.Root);
        TvekAnchors Anchors(Store.Link());
        // Nested, so the check must walk the tree.
        TvekXMLItem* Parent = Outline.Root()->Add("item");
        Parent->SetProp("text", "p");
        Parent->SetProp("page", "0");
        Parent->SetProp("top", "0");
        for (TvekXMLItem* Item : {Parent->Add("item"), Anchors.Root()->Add("item")}) {
            Item->SetProp("text", "t");
            Item->SetProp("page", C.Page);
            Item->SetProp("top", C.Top);
        }
        if (C.Ok) {
            EXPECT_NO_THROW(Outline.CheckPages(3)) << C.Page << "/" << C.Top;
            EXPECT_NO_THROW(Anchors.CheckPages(3)) << C.Page << "/" << C.Top;
        } else {
            EXPECT_THROW(Outline.CheckPages(3), EConvertError) << C.Page << "/" << C.Top;
            EXPECT_THROW(Anchors.CheckPages(3), EConvertError) << C.Page << "/" << C.Top;
        }
    }
}

TEST(Anchors, FindTheLastOfANameIgnoringCaseAndShiftTheLaterOnes) {
    FakeStore Store;
    TvekAnchors Anchors(Store.Link());
    EXPECT_EQ(Anchors.GetAnchorCurPosition(), -1);
    EXPECT_EQ(Anchors.GetAnchorPage("none"), 1);

    Store.Engine.CurY = 10.5; // halves go to the even neighbour
    Anchors.AddAnchor("Total & <sum>");
    Store.CurPage = 3;
    Anchors.AddAnchor("total & <SUM>", 11.5);
    Anchors.AddAnchor("Other", 99.4);
    EXPECT_EQ(OutlineTree(Anchors.Root()), "Total & <sum>:0:10 total & <SUM>:3:12 Other:3:99");
    EXPECT_EQ(Anchors.GetAnchorPage("TOTAL & <sum>"), 4);
    EXPECT_EQ(Anchors.FindAnchor("other"), Anchors.Root()->Items(2));
    EXPECT_EQ(Anchors.FindAnchor("Othe"), nullptr);
    EXPECT_EQ(Anchors.GetAnchorCurPosition(), 2);

    Anchors.ShiftAnchors(0, 2); // the second and third move: CorrY = 2 - 12
    EXPECT_EQ(OutlineTree(Anchors.Root()), "Total & <sum>:0:10 total & <SUM>:4:2 Other:4:89");
    for (int From : {2, 5, -2}) Anchors.ShiftAnchors(From, 0); // nothing after From
    Anchors.ShiftAnchors(-1, 20);                              // from the first
    EXPECT_EQ(OutlineTree(Anchors.Root()), "Total & <sum>:1:20 total & <SUM>:5:12 Other:5:99");

    for (double Bad : {1e12, -1e12, std::nan("")}) EXPECT_THROW(Anchors.AddAnchor("x", Bad), EConvertError);
    EXPECT_EQ(Anchors.Root()->Count(), 3);

    // The anchor text survives the document's text form.
    TvekXMLDocument Doc;
    Doc.Root()->SetName("preparedreport");
    Doc.Root()->AddItem(Anchors.Root());
    TMemoryStream S;
    Doc.SaveToStream(&S);
    S.SetPosition(0);
    TvekXMLDocument Read;
    Read.LoadFromStream(&S);
    TvekAnchors Loaded(TvekStoreLink{nullptr, Read.Root()});
    EXPECT_EQ(Loaded.GetAnchorPage("total & <sum>"), 6);
}

TEST(LogicalPageNumbers, GroupsCloseWithTheirSizeAndRestartAtOne) {
    FakeStore Store;
    TvekLogicalPageNumbers Numbers(Store.Link());
    // Before any page: from the store's marks.
    Store.CurPage = -1;
    Store.Engine.TotalPages = 7;
    EXPECT_EQ(Numbers.GetLogicalPageNo(), 0);
    EXPECT_EQ(Numbers.GetLogicalTotalPages(), 7);

    for (Store.CurPage = 0; Store.CurPage < 3; ++Store.CurPage) Numbers.IncLogicalPageNumber(false);
    Store.CurPage = 2;
    EXPECT_EQ(Numbers.GetLogicalTotalPages(), 0); // group still open
    Numbers.ResetLogicalPageNumber(false, -1);
    for (Store.CurPage = 3; Store.CurPage < 5; ++Store.CurPage) Numbers.IncLogicalPageNumber(false);
    Store.CurPage = 4;
    Numbers.ResetLogicalPageNumber(false, -1); // stops at the group's first page
    const TvekXMLItem* Node = Numbers.Root();
    ASSERT_EQ(Node->Count(), 5);
    QStringList NT;
    for (int I = 0; I < 5; ++I) NT << Node->Items(I)->Prop("n") + "/" + Node->Items(I)->Prop("t");
    EXPECT_EQ(NT.join(' '), "1/3 2/3 3/3 1/2 2/2");

    Store.CurPage = 1;
    EXPECT_EQ(Numbers.GetLogicalPageNo(), 2);
    EXPECT_EQ(Numbers.GetLogicalTotalPages(), 3);
    Store.CurPage = 7; // no item: from the marks
    Store.Pages.FirstPage = 2;
    Store.Engine.TotalPages = 9;
    EXPECT_EQ(Numbers.GetLogicalPageNo(), 6);
    EXPECT_EQ(Numbers.GetLogicalTotalPages(), 7);

    // The final pass of a double pass reuses the first pass's numbers.
    Numbers.IncLogicalPageNumber(true);
    Numbers.ResetLogicalPageNumber(true, -1);
    EXPECT_EQ(Node->Count(), 5);
    EXPECT_EQ(Numbers.LogicalPageN(), 0);

    // A damaged number is a conversion error, not a wrong page number.
    Numbers.Root()->Items(0)->SetProp("n", "one");
    Store.CurPage = 0;
    Store.Pages.FirstPage = 0;
    EXPECT_THROW(Numbers.GetLogicalPageNo(), EConvertError);
}

TEST(Dictionary, CreateUniqueNameFindsTheSmallestFreeNumber) {
    struct Case {
        QStringList Taken;
        QString Expected;
        QString Base = "m";
    };
    QStringList OneToFive = {"m1", "m2", "m3", "m4", "m5"}, Many, ManyWithGap;
    for (int I = 20000; I >= 1; --I) Many << "m" + QString::number(I);
    ManyWithGap = Many;
    ManyWithGap.removeAll("m7");
    const Case Cases[] = {
        {{}, "m1"},
        {OneToFive, "m6"},
        {{"m2"}, "m1"},
        {{"m1", "m3"}, "m2"},
        {{"M1", "b1", "m2"}, "m3"}, // aliases ignore case
        {{"m01", "m1x", "mm1"}, "m1"},
        {{"m10000"}, "m1"},
        {Many, "m20001"},
        {ManyWithGap, "m7"},
        {{"x11", "x12"}, "x13", "x1"},
        {{"x1", "x11"}, "x12", "x1"},
        {{"1", "2"}, "3", ""},
    };
    for (const Case& C : Cases) {
        TvekDictionary D;
        for (const QString& N : C.Taken) D.Add(N, "Page0." + N, nullptr);
        EXPECT_EQ(D.CreateUniqueName(C.Base), C.Expected) << C.Taken.mid(0, 3).join(',').toStdString();
    }

    // Adding one after another fills the gaps first.
    TvekDictionary D;
    for (const char* N : {"m2", "m4"}) D.Add(N, "", nullptr);
    QStringList Made;
    for (int I = 0; I < 4; ++I) Made << D.AddUnique("m", "", nullptr);
    EXPECT_EQ(Made, QStringList({"m1", "m3", "m5", "m6"}));
}

TEST(Dictionary, AliasesFindSourceNamesAndObjectsAndSurviveAFile) {
    TObject Memo, Band, Other;
    TvekDictionary D;
    EXPECT_EQ(D.AddUnique("m", "Page0.Memo1", &Memo), "m1");
    EXPECT_EQ(D.AddUnique("b", "Page0.Band1", &Band), "b1");
    EXPECT_EQ(D.AddUnique("m", "Page1.Memo \"<&>\"", nullptr), "m2");
    D.Add("M1", "Page1.Again", &Other); // taken, ignoring case: keeps its entry
    EXPECT_EQ(D.GetObject("M1"), &Memo);
    EXPECT_EQ(D.GetSourceName("m1"), "Page0.Memo1");
    EXPECT_EQ(D.GetObject("x9"), nullptr);
    EXPECT_EQ(D.GetSourceName("x9"), "");
    EXPECT_EQ(D.Names(), QStringList({"b1", "m1", "m2"}));

    TvekXMLItem Node;
    Node.Add("stale");
    D.SaveToXML(&Node);
    ASSERT_EQ(Node.Count(), 3);
    EXPECT_EQ(Node.Items(2)->Name(), "m2");
    EXPECT_EQ(Node.Items(2)->Prop("name"), "Page1.Memo \"<&>\"");

    TvekDictionary Loaded;
    QStringList Asked;
    Loaded.LoadFromXML(&Node, 2, [&](int Page, const QString& Name) -> TObject* {
        Asked << QString::number(Page) + ":" + Name;
        return Name == "Memo1" ? &Memo : nullptr;
    });
    EXPECT_EQ(Asked, QStringList({"0:Band1", "0:Memo1", "1:Memo \"<&>\""}));
    EXPECT_EQ(Loaded.Names(), D.Names());
    EXPECT_EQ(Loaded.GetObject("m1"), &Memo);
    EXPECT_EQ(Loaded.GetSourceName("m2"), "Page1.Memo \"<&>\"");
    D.Clear();
    EXPECT_EQ(D.Count(), 0);
    EXPECT_EQ(D.CreateUniqueName("m"), "m1");
}

TEST(Dictionary, DamagedEntriesAreClearErrorsAndLeaveItEmpty) {
    const char* Bad[] = {"",         "Memo1",   "Page.Memo1", "Pagex.Memo1", "Page2.Memo1",
                         "Page-1.M", "page0.M", "Page0"};
    for (const char* SourceName : Bad) {
        TvekXMLItem Node;
        Node.Add("m1")->SetProp("name", "Page0.Memo1");
        Node.Add("m2")->SetProp("name", SourceName);
        TvekDictionary D;
        try {
            D.LoadFromXML(&Node, 2, nullptr);
            ADD_FAILURE() << SourceName;
        } catch (const EConvertError& E) {
            EXPECT_TRUE(E.Message().contains("\"m2\"")) << E.Message().toStdString();
        }
        EXPECT_EQ(D.Count(), 0) << SourceName;
    }
}

} // namespace outline_test
