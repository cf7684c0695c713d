#include "core/report/vekClass.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekRes.h"
#include "tests/core/report/vekTestObjects.h"
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using namespace vekora;

namespace vek_class_test {

struct TPageFixture : testing::Test {
    TvekTestReport Report{nullptr};
    TvekTestPage* Page = nullptr;

    void SetUp() override {
        vekRegisterTestObjects();
        Page = new TvekTestPage(&Report);
        Page->SetName("Page1");
        Page->SetBounds(0, 0, 500, 300);
    }
    TvekTestBoxView* Box(TvekComponent* Parent, const QString& Name, double L, double T, double W, double H,
                         TvekAlign Align = baNone) {
        auto* B = new TvekTestBoxView(Parent);
        B->SetName(Name);
        B->SetBounds(L, T, W, H);
        B->FAlign = Align;
        return B;
    }
};

// Frees another object when it hears that the one it watches is gone.
class TvekTestDropper : public TvekTestBoxView {
    VEK_CLASS(TvekTestDropper, TvekTestBoxView)
public:
    explicit TvekTestDropper(TComponent* AOwner) : TvekTestBoxView(AOwner) {}
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TvekTestBoxView::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent == FWatched && FDrop != nullptr) {
            TvekComponent* Drop = FDrop;
            FDrop = nullptr;
            delete Drop;
        }
    }
    TvekComponent* FWatched = nullptr;
    TvekComponent* FDrop = nullptr;
};

// Counts the font changes it hears of.
class TvekTestFontWatcher : public TvekTestBoxView {
    VEK_CLASS(TvekTestFontWatcher, TvekTestBoxView)
public:
    explicit TvekTestFontWatcher(TComponent* AOwner) : TvekTestBoxView(AOwner) {}
    void FontChanged(TObject* Sender) override {
        TvekTestBoxView::FontChanged(Sender);
        ++Heard;
    }
    int Heard = 0;
};

// A text object of a class without an AutoWidth property.
class TvekTestLabelView : public TvekTestBoxView {
    VEK_CLASS(TvekTestLabelView, TvekTestBoxView)
public:
    explicit TvekTestLabelView(TComponent* AOwner) : TvekTestBoxView(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okView || Kind == okTextObject; }
};

// Asks for its report while only this base of it is made, as a constructor that checks a name would.
class TvekTestAskingBase : public TvekComponent {
    VEK_CLASS(TvekTestAskingBase, TvekComponent)
public:
    explicit TvekTestAskingBase(TComponent* AOwner) : TvekComponent(AOwner) { AskedWhileMade = Report(); }
    TvekComponent* AskedWhileMade = nullptr;
};

class TvekTestLateReport : public TvekTestAskingBase {
    VEK_CLASS(TvekTestLateReport, TvekTestAskingBase)
public:
    explicit TvekTestLateReport(TComponent* AOwner) : TvekTestAskingBase(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
};

// Writes down the report it finds while it is freed.
class TvekTestLastWords : public TvekTestBoxView {
    VEK_CLASS(TvekTestLastWords, TvekTestBoxView)
public:
    explicit TvekTestLastWords(TComponent* AOwner) : TvekTestBoxView(AOwner) {}
    ~TvekTestLastWords() override {
        if (Seen != nullptr) *Seen = Report();
    }
    TvekComponent** Seen = nullptr;
};

QStringList ObjectNames(const TvekComponent::TObjectList& List) {
    QStringList Result;
    for (TvekComponent* C : List) Result << C->Name();
    return Result;
}

} // namespace vek_class_test

using namespace vek_class_test;

TEST_F(TPageFixture, ObjectsBelongToTheReportAndSitInTheirParent) {
    auto* Band = new TvekTestBand(Page);
    Band->SetName("Band1");
    auto* A = Box(Band, "A", 0, 0, 1, 1);
    auto* B = Box(Page, "B", 0, 0, 1, 1);
    EXPECT_EQ(A->Owner(), &Report);
    EXPECT_EQ(A->Parent(), Band);
    EXPECT_EQ(A->Report(), &Report);
    EXPECT_EQ(A->Page(), Page);
    EXPECT_EQ(Page->Page(), Page);
    EXPECT_EQ(ObjectNames(Report.AllObjects()), QStringList({"Page1", "Band1", "A", "B"}));
    EXPECT_EQ(Report.FindObject("a"), A);
    EXPECT_EQ(Report.FindObject("Report"), nullptr);

    A->SetParent(Page);
    EXPECT_EQ(ObjectNames(Page->Objects()), QStringList({"Band1", "B", "A"}));
    EXPECT_THROW(Band->SetParent(Band), EComponentError);
    Page->SetParent(&Report);
    EXPECT_THROW(Report.SetParent(A), EComponentError); // no cycles
    delete B;
    EXPECT_EQ(ObjectNames(Report.AllObjects()), QStringList({"Page1", "Band1", "A"}));
    EXPECT_EQ(Report.FindComponent("B"), nullptr);

    // An object outside any report is owned by what it was given.
    TvekTestBoxView Loose(nullptr);
    EXPECT_EQ(Loose.Report(), nullptr);
    EXPECT_EQ(Loose.BaseName(), "TestBox");
    EXPECT_EQ(Page->BaseName(), "TestPage");
}

TEST_F(TPageFixture, ObjectsFindTheirReportAfterEveryChangeOfTheTree) {
    // A band with a box on the fixture's page, and a second report with a page; both asked first, so
    // that what they found before the change is what could be answered again.
    struct TTree {
        TvekComponent* Band;
        TvekComponent* Box;
        TvekTestReport* Other;
        TvekComponent* OtherPage;
    };
    struct TCase {
        const char* Name;
        std::function<void(TTree&)> Change;
        std::function<TvekComponent*(TTree&)> BoxReport, BandReport;
    };
    auto Mine = [this](TTree&) -> TvekComponent* { return &Report; };
    auto Others = [](TTree& T) -> TvekComponent* { return T.Other; };
    auto None = [](TTree&) -> TvekComponent* { return nullptr; };
    const TCase Cases[] = {
        {"nothing changes", [](TTree&) {}, Mine, Mine},
        {"the box moves to the other report", [](TTree& T) { T.Box->SetParent(T.OtherPage); }, Others, Mine},
        {"the band moves there with its box", [](TTree& T) { T.Band->SetParent(T.OtherPage); }, Others,
         Others},
        {"the page leaves its report", [](TTree& T) { T.Band->Parent()->SetParent(nullptr); }, None, None},
        {"the band leaves and comes back",
         [](TTree& T) {
             TvekComponent* Parent = T.Band->Parent();
             T.Band->SetParent(nullptr);
             T.Band->SetParent(Parent);
         },
         Mine, Mine},
        {"the other report's page takes the fixture's page",
         [](TTree& T) { T.Band->Parent()->SetParent(T.OtherPage); }, Others, Others},
        {"the band goes under a report inside the other report's page",
         [](TTree& T) {
             auto* Inner = new TvekTestReport(nullptr);
             Inner->SetParent(T.OtherPage);
             T.Band->SetParent(Inner);
         },
         [](TTree& T) { return T.Band->Parent(); }, [](TTree& T) { return T.Band->Parent(); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTree T;
        T.Band = new TvekTestBand(Page);
        T.Box = Box(T.Band, QString(), 0, 0, 1, 1);
        auto Other = std::make_unique<TvekTestReport>(nullptr);
        T.Other = Other.get();
        T.OtherPage = new TvekTestPage(T.Other);
        ASSERT_EQ(T.Box->Report(), &Report);
        ASSERT_EQ(T.Band->Report(), &Report);
        ASSERT_EQ(T.OtherPage->Report(), T.Other);
        Case.Change(T);
        EXPECT_EQ(T.Box->Report(), Case.BoxReport(T));
        EXPECT_EQ(T.Band->Report(), Case.BandReport(T));
        // The box asked again, as the engine does for every object it prints.
        EXPECT_EQ(T.Box->Report(), Case.BoxReport(T));
        delete T.Band;
        Page->SetParent(&Report); // the fixture's page, where a change took it, comes back
        Other.reset();
    }

    // An object asked while its class is not yet made answers for its own class afterwards.
    auto* Late = new TvekTestLateReport(Page);
    EXPECT_EQ(Late->AskedWhileMade, &Report);
    EXPECT_EQ(Late->Report(), Late);
    auto* InLate = Box(Late, "InLate", 0, 0, 1, 1);
    EXPECT_EQ(InLate->Report(), Late);
    delete Late;

    // Objects freed with their report no longer find it, whether under it or deeper down.
    for (bool Deeper : {false, true}) {
        SCOPED_TRACE(Deeper ? "deeper" : "under it");
        auto Gone = std::make_unique<TvekTestReport>(nullptr);
        TvekComponent* Parent = Gone.get();
        if (Deeper) Parent = new TvekTestPage(Gone.get());
        auto* Last = new TvekTestLastWords(Parent);
        TvekComponent* Seen = &Report;
        Last->Seen = &Seen;
        ASSERT_EQ(Last->Report(), Gone.get());
        Gone.reset();
        EXPECT_EQ(Seen, nullptr);
    }
}

TEST_F(TPageFixture, FreeingAnObjectTellsEveryOtherOne) {
    for (bool DropBefore : {true, false}) {
        auto* Early = Box(Page, "Early", 0, 0, 1, 1);
        auto* First = Box(Page, "First", 0, 0, 1, 1);
        auto* Dropper = new TvekTestDropper(Page);
        auto* Late = Box(Page, "Late", 0, 0, 1, 1);
        auto* Last = Box(Page, "Last", 0, 0, 1, 1);
        auto* Watched = Box(Page, "Watched", 0, 0, 1, 1);
        First->FLink = Watched;
        Last->FLink = Watched;
        Dropper->FWatched = Watched;
        // The object freed during the notice sits before or after the one that frees it.
        Dropper->FDrop = DropBefore ? Early : Late;
        if (DropBefore) Late->FLink = Watched; // right behind the shift the freeing makes
        delete Watched;
        EXPECT_EQ(First->FLink, nullptr);
        EXPECT_EQ(Last->FLink, nullptr);
        if (DropBefore) {
            EXPECT_EQ(Late->FLink, nullptr);
        }
        EXPECT_EQ(Report.FindObject(DropBefore ? "Early" : "Late"), nullptr);
        Page->Clear();
    }
}

TEST_F(TPageFixture, UniqueNamesAndRenaming) {
    auto* M1 = new TvekTestMemoView(Page);
    M1->CreateUniqueName();
    auto* M2 = new TvekTestMemoView(Page);
    M2->CreateUniqueName();
    EXPECT_EQ(M1->Name(), "TestMemo1");
    EXPECT_EQ(M2->Name(), "TestMemo2");
    delete M1;
    auto* M3 = new TvekTestMemoView(Page);
    M3->CreateUniqueName();
    EXPECT_EQ(M3->Name(), "TestMemo1");

    M3->SetName("testmemo1"); // a change of case alone is not applied
    EXPECT_EQ(M3->Name(), "TestMemo1");
    try {
        M3->SetName("TestMemo2");
        ADD_FAILURE() << "renamed over another object";
    } catch (const EDuplicateName& E) {
        EXPECT_EQ(E.Message(), "Duplicate name");
    }
    EXPECT_EQ(M3->Name(), "TestMemo1");
    {
        // A translated table words the report's duplicate apart from the style list's: the report's
        // text is the one shown here.
        const QString Kept = vekResources().GetRaw(QStringLiteral("prDupl"));
        vekResources().Add(QStringLiteral("prDupl"), QStringLiteral("Name taken"));
        try {
            M3->SetName("TestMemo2");
            ADD_FAILURE() << "renamed over another object";
        } catch (const EDuplicateName& E) {
            EXPECT_EQ(E.Message(), "Name taken");
        }
        vekResources().Add(QStringLiteral("prDupl"), Kept);
    }
    EXPECT_THROW(M3->SetName("not valid"), EComponentError);

    M3->FAncestor = true;
    try {
        M3->SetName("Other");
        ADD_FAILURE() << "renamed an inherited object";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Could not rename TestMemo1, it was introduced in the ancestor report");
    }
    M3->SetLoading(true); // the platform's own loading may rename
    M3->SetName("Other");
    EXPECT_EQ(M3->Name(), "Other");

    // Without a report the parent's tree is consulted; alone, the first number is taken.
    TvekTestBand Band(nullptr);
    auto* Child = new TvekTestBoxView(&Band);
    Child->CreateUniqueName();
    auto* Child2 = new TvekTestBoxView(&Band);
    Child2->CreateUniqueName();
    EXPECT_EQ(Child2->Name(), "TestBox2");
    TvekTestBoxView Alone(nullptr);
    Alone.CreateUniqueName();
    EXPECT_EQ(Alone.Name(), "TestBox1");
}

// Names are given from the first free number on, also after objects went or were renamed, and the
// search starts where the last one ended (thousands of same-named objects load in linear time).
TEST_F(TPageFixture, UniqueNamesTakeTheSmallestFreeNumberAfterChanges) {
    std::vector<TvekTestMemoView*> Memos;
    for (int I = 0; I < 5; ++I) {
        Memos.push_back(new TvekTestMemoView(Page));
        Memos.back()->CreateUniqueName();
    }
    const auto Next = [this] {
        auto* M = new TvekTestMemoView(Page);
        M->CreateUniqueName();
        return M->Name();
    };
    struct TStep {
        std::function<void()> Change;
        const char* Expected; // the name the next new object gets
    };
    const TStep Steps[] = {
        {[] {}, "TestMemo6"},
        {[&] { delete Memos[2]; }, "TestMemo3"},                // freed
        {[&] { Memos[0]->SetName("Other"); }, "TestMemo1"},     // renamed away
        {[&] { Memos[1]->SetName("TESTMEMO9"); }, "TestMemo2"}, // a name beyond the others
        {[] {}, "TestMemo7"},                                   // 8 is free, 9 is taken
        {[] {}, "TestMemo8"},
        {[] {}, "TestMemo10"},
        {[&] { Memos[3]->SetName("TestMemo04"); }, "TestMemo4"}, // a leading zero is another name
        {[&] { delete Memos[4]; }, "TestMemo5"},
    };
    for (const TStep& S : Steps) {
        S.Change();
        EXPECT_EQ(Next(), S.Expected);
    }
    // An object of the owner outside the tree keeps its name from being given, and is not remembered
    // as one of the tree's once it goes.
    auto* Outside = new TComponent(&Report);
    Outside->SetName("TestMemo11");
    EXPECT_EQ(Next(), "TestMemo12");
    delete Outside;
    EXPECT_EQ(Next(), "TestMemo11");
}

// The report counts its objects' names to check a new one; the counts must follow objects that are
// freed, renamed, moved in or out of the report with their children, or that sit in the tree without
// belonging to the report.
TEST_F(TPageFixture, NewNamesAreCheckedAgainstTheWholeTree) {
    auto* Band = new TvekTestBand(Page);
    Band->SetName("Band1");
    auto* A = Box(Band, "A", 0, 0, 1, 1);
    auto* B = Box(Page, "B", 0, 0, 1, 1);
    auto* Loose = new TvekTestBoxView(nullptr);
    Loose->SetName("Loose");
    Loose->SetParent(Page);
    EXPECT_EQ(Loose->Owner(), nullptr);
    const auto Taken = [&](const QString& Name) {
        try {
            B->SetName(Name);
        } catch (const EDuplicateName&) {
            return true;
        }
        B->SetName("B");
        return false;
    };
    EXPECT_TRUE(Taken("a"));
    EXPECT_TRUE(Taken("LOOSE"));
    EXPECT_TRUE(Taken("page1"));
    EXPECT_TRUE(Taken("Band1"));
    EXPECT_FALSE(Taken("C"));
    EXPECT_THROW(Report.SetName("b"), EDuplicateName);

    A->SetName("A2"); // the old name is free, the new one taken
    EXPECT_FALSE(Taken("A"));
    EXPECT_TRUE(Taken("a2"));
    delete Loose;
    EXPECT_FALSE(Taken("Loose"));

    delete A;
    EXPECT_FALSE(Taken("A2"));

    // A band from outside the report brings its objects' names along, and takes them away again.
    auto* Outside = new TvekTestBand(nullptr);
    Outside->SetName("Outside");
    auto* Inner = new TvekTestBoxView(Outside);
    Inner->SetName("Inner");
    EXPECT_FALSE(Taken("Inner"));
    Outside->SetParent(Page);
    EXPECT_TRUE(Taken("inner"));
    EXPECT_TRUE(Taken("Outside"));
    auto* Twin = new TvekTestBoxView(nullptr);
    Twin->SetName("Inner");
    Twin->SetParent(Band); // now two objects are called Inner
    Twin->SetName("Twin");
    EXPECT_TRUE(Taken("Inner"));
    Outside->SetParent(nullptr);
    EXPECT_FALSE(Taken("Inner"));
    EXPECT_FALSE(Taken("Outside"));
    EXPECT_TRUE(Taken("Twin"));
    delete Outside;

    // Cleared, the report has no names left; new objects are checked again.
    Report.Clear();
    auto* Again = new TvekTestPage(&Report);
    Again->SetName("Page1");
    auto* Other = new TvekTestBoxView(Again);
    EXPECT_THROW(Other->SetName("PAGE1"), EDuplicateName);
    Page = Again;
}

TEST_F(TPageFixture, BoundsRestrictionsAndAbsolutePositions) {
    auto* B = Box(Page, "B", 0, 0, 1, 1);
    B->SetIsDesigning(true);
    B->SetRestrictions({rfDontMove});
    B->SetBounds(10, 10, 50, 50);
    EXPECT_EQ(B->Left(), 0);
    EXPECT_EQ(B->Width(), 50);
    B->SetRestrictions({rfDontSize});
    B->SetBounds(10, 10, 60, 60);
    EXPECT_EQ(B->Left(), 10);
    EXPECT_EQ(B->Width(), 50);
    B->SetIsDesigning(false);
    B->SetBounds(1, 2, 3, 4);
    EXPECT_EQ(B->Height(), 4);

    Page->SetBounds(7, 0, 500, 300);
    auto* Band = new TvekTestBand(Page);
    Band->SetBounds(3, 100, 400, 50);
    auto* OnBand = Box(Band, "OnBand", 5, 8, 10, 10);
    EXPECT_EQ(OnBand->AbsTop(), 108);
    EXPECT_EQ(OnBand->AbsLeft(), 15);
    auto* Dialog = new TvekTestDialogPage(&Report);
    Dialog->SetBounds(40, 40, 200, 200);
    auto* OnDialog = Box(Dialog, "OnDialog", 5, 8, 10, 10);
    EXPECT_EQ(OnDialog->AbsTop(), 8);
    EXPECT_EQ(OnDialog->AbsLeft(), 5);
}

TEST_F(TPageFixture, FontsFlowDownToChildrenThatInheritThem) {
    auto* Band = new TvekTestBand(Page);
    auto* Inherits = Box(Band, "Inherits", 0, 0, 1, 1);
    auto* Own = Box(Band, "Own", 0, 0, 1, 1);
    TvekFont Courier;
    Courier.SetName("Courier New");
    Own->SetFont(&Courier);
    EXPECT_FALSE(Own->ParentFont());
    EXPECT_TRUE(Inherits->ParentFont());

    Page->Font()->SetSize(20);
    EXPECT_EQ(Band->Font()->Size(), 20);
    EXPECT_EQ(Inherits->Font()->Size(), 20);
    EXPECT_EQ(Own->Font()->Size(), 10);
    EXPECT_EQ(Own->Font()->Name(), "Courier New");

    // A child's own change turns its inheritance off.
    Inherits->Font()->SetSize(8);
    EXPECT_FALSE(Inherits->ParentFont());
    Page->Font()->SetSize(30);
    EXPECT_EQ(Inherits->Font()->Size(), 8);
    Inherits->SetParentFont(true);
    EXPECT_EQ(Inherits->Font()->Size(), 30);

    // A new child takes its parent's font.
    auto* Late = Box(Band, "Late", 0, 0, 1, 1);
    EXPECT_EQ(Late->Font()->Size(), 30);
    // So does a text object, made under the band or placed there later.
    auto* Memo = new TvekMemoView(Band);
    EXPECT_TRUE(Memo->ParentFont());
    EXPECT_EQ(Memo->Font()->Size(), 30);
    auto* Loose = new TvekMemoView(nullptr);
    EXPECT_TRUE(Loose->ParentFont());
    Loose->SetParent(Band);
    EXPECT_EQ(Loose->Font()->Size(), 30);
    Page->Font()->SetSize(12);
    EXPECT_EQ(Memo->Font()->Size(), 12);
    EXPECT_EQ(Loose->Font()->Size(), 12);
}

// An object that takes its parent's font hears of it each time, even when the font it had was the same:
// a class may change what it takes (a barcode keeps its text small).
TEST_F(TPageFixture, ObjectsHearOfTheParentsFontEachTimeTheyTakeIt) {
    auto* Band = new TvekTestBand(Page);
    auto* Other = new TvekTestBand(Page);
    ASSERT_TRUE(Band->Font()->SameAs(*Other->Font()));
    auto* Watcher = new TvekTestFontWatcher(Band);
    // Made under the band, the object heard nothing of its own class yet.
    EXPECT_EQ(Watcher->Heard, 0);
    EXPECT_TRUE(Watcher->Font()->SameAs(*Band->Font()));
    EXPECT_TRUE(Watcher->ParentFont());
    Watcher->SetParent(Band);
    EXPECT_EQ(Watcher->Heard, 1);
    Watcher->SetParent(Other);
    EXPECT_EQ(Watcher->Heard, 2);
    Watcher->SetParentFont(true);
    EXPECT_EQ(Watcher->Heard, 3);
    EXPECT_TRUE(Watcher->ParentFont());
    // Made under a parent of another font, it takes that font.
    Other->Font()->SetSize(17);
    auto* Late = new TvekTestFontWatcher(Other);
    EXPECT_EQ(Late->Font()->Size(), 17);
    EXPECT_TRUE(Late->ParentFont());
    EXPECT_EQ(ObjectNames(Other->Objects()).size(), 2);
}

TEST_F(TPageFixture, ClearKeepsInheritedObjectsOnly) {
    auto* Inherited1 = Box(Page, "I1", 0, 0, 1, 1);
    auto* Inherited2 = Box(Page, "I2", 0, 0, 1, 1);
    Inherited1->FAncestor = true;
    Inherited2->SetAncestor(true);
    Box(Inherited1, "OwnChild", 0, 0, 1, 1);
    Box(Page, "Own", 0, 0, 1, 1);
    Page->Clear();
    EXPECT_EQ(ObjectNames(Report.AllObjects()), QStringList({"Page1", "I1", "I2"}));
    EXPECT_EQ(Report.FindComponent("Own"), nullptr);
}

TEST_F(TPageFixture, AlignChildrenPlacesViewsAgainstNeighbours) {
    auto* First = Box(Page, "First", 0, 10, 100, 20);
    auto* Second = Box(Page, "Second", 150, 10, 50, 20, baLeft);
    Page->AlignChildren();
    EXPECT_EQ(Second->Left(), 100);

    // A stretching view between two others touches both; alone it spans the container.
    auto* Right = Box(Page, "Right", 400, 10, 50, 20);
    auto* Middle = Box(Page, "Middle", 250, 12, 10, 10, baWidth);
    Page->AlignChildren();
    EXPECT_EQ(Middle->Left(), 150);
    EXPECT_EQ(Middle->Width(), 250);
    EXPECT_EQ(First->Left(), 0);
    EXPECT_EQ(Right->Left(), 400);

    auto* Alone = Box(Page, "Alone", 70, 200, 10, 10, baWidth);
    auto* AtRight = Box(Page, "AtRight", 10, 250, 30, 10, baRight);
    auto* Centered = Box(Page, "Centered", 0, 100, 100, 10, baCenter);
    auto* Bottom = Box(Page, "Bottom", 0, 150, 10, 20, baBottom);
    Page->AlignChildren();
    EXPECT_EQ(Alone->Left(), 0);
    EXPECT_EQ(Alone->Width(), 500);
    EXPECT_EQ(AtRight->Left(), 470);
    EXPECT_EQ(Centered->Left(), 200);
    EXPECT_EQ(Bottom->Top(), 280);

    auto* Band = new TvekTestBand(Page);
    Band->SetBounds(0, 0, 300, 40);
    auto* Client = Box(Band, "Client", 5, 5, 5, 5, baClient);
    Band->AlignChildren();
    EXPECT_EQ(Client->Width(), 300);
    EXPECT_EQ(Client->Height(), 40);
    EXPECT_EQ(Client->Left(), 0);

    // Negative lefts come first: a left-aligned view finds the one further left as its neighbour.
    auto* Band2 = new TvekTestBand(Page);
    Band2->SetBounds(0, 0, 300, 40);
    Box(Band2, "Neg", -50, 0, 30, 10);
    auto* After = Box(Band2, "After", 20, 0, 30, 10, baLeft);
    Band2->AlignChildren();
    EXPECT_EQ(After->Left(), -20);
}

TEST_F(TPageFixture, DifferenceTextsForPreparedPages) {
    auto* A = Box(Page, "A", 10, 20, 30, 40);
    auto* Copy = Box(Page, "Copy", 10, 20, 30, 40);
    EXPECT_EQ(A->InternalDiff(Copy), "");
    A->SetTag(5);
    EXPECT_EQ(A->InternalDiff(Copy), " Tag=\"5\"");
    A->SetTag(0);
    A->SetLeft(10.00005);
    EXPECT_EQ(A->InternalDiff(Copy), "");
    A->SetBounds(11.5, 21, 31, 41);
    A->SetVisible(false);
    EXPECT_EQ(A->InternalDiff(Copy), " l=\"11.5\" t=\"21\" w=\"31\" h=\"41\" Visible=\"0\"");

    TvekFont Font;
    Font.SetName("Times \"New\"");
    Font.SetSize(12);
    Font.SetStyle({fsBold, fsUnderline});
    Font.SetColor(TAlphaColor(0xFFFF0000u));
    A->SetBounds(10, 20, 30, 40);
    A->SetVisible(true);
    A->SetFont(&Font);
    EXPECT_EQ(A->InternalDiff(Copy),
              " Font.Name=\"Times &#34;New&#34;\" Font.Size=\"12\" Font.Color=\"-65536\" "
              "Font.Style=\"5\" ParentFont=\"0\"");

    // Bands always give their top; text objects that size themselves never their width.
    auto* Band = new TvekTestBand(Page);
    auto* Band2 = new TvekTestBand(Page);
    EXPECT_EQ(Band->InternalDiff(Band2), " t=\"0\"");
    auto* Memo = new TvekTestMemoView(Page);
    auto* Memo2 = new TvekTestMemoView(Page);
    Memo->SetWidth(99);
    EXPECT_EQ(Memo->Diff(Memo2), " w=\"99\"");
    Memo->FAutoWidth = true;
    EXPECT_EQ(Memo->Diff(Memo2), "");
    // Objects of classes with and without the property in turn, as a page prints them: each class is
    // asked about its own.
    auto* Label = new TvekTestLabelView(Page);
    auto* Label2 = new TvekTestLabelView(Page);
    Label->SetWidth(77);
    for (int Time = 0; Time < 2; ++Time) {
        EXPECT_EQ(Label->Diff(Label2), " w=\"77\"");
        EXPECT_EQ(Memo->Diff(Memo2), "");
    }

    // The whole object: its attributes, then the differences; read back by the serializer.
    Copy->FCount = 3;
    Copy->SetTag(2);
    const QString All = Copy->AllDiff(A);
    EXPECT_EQ(All, "Tag=\"2\" Left=\"10\" Top=\"20\" Width=\"30\" Height=\"40\" Count=\"3\" Ratio=\"0\" "
                   "Lines.Text=\"\" Frame.Width=\"1\"  ParentFont=\"1\" Tag=\"2\"");
    auto* Target = Box(Page, "Target", 0, 0, 0, 0);
    TvekXMLSerializer Serializer(nullptr);
    Serializer.XMLToObj(All + A->InternalDiff(Target), Target);
    EXPECT_EQ(Target->FCount, 3);
    EXPECT_EQ(Target->Font()->Name(), "Times \"New\"");
    EXPECT_EQ(Target->Font()->Style(), TFontStyles({fsBold, fsUnderline}));
    EXPECT_EQ(Target->Left(), 10);
    EXPECT_EQ(Serializer.Errors()->Count(), 0);

    auto* Null = new TvekTestNullBand(Page);
    Null->SetBounds(3, 4, 0, 0);
    EXPECT_EQ(Null->AllDiff(nullptr), "Left=\"3\" Top=\"4\" Width=\"0\" Height=\"0\" l=\"3\" t=\"4\"");
}

TEST_F(TPageFixture, AssignCopiesPropertiesAndAssignAllTheSubtree) {
    TvekTestReport Other(nullptr);
    auto* Source = new TvekTestBoxView(&Other);
    Source->SetName("Source");
    Source->FCount = 4;
    Source->FPoints = {7};
    auto* SourceChild = new TvekTestBoxView(Source);
    SourceChild->SetName("SourceChild");

    auto* Dest = Box(Page, "Dest", 0, 0, 0, 0);
    Box(Dest, "OldChild", 0, 0, 1, 1);
    Dest->Assign(Source);
    EXPECT_EQ(Dest->Name(), "Dest");
    EXPECT_EQ(Dest->FCount, 4);
    EXPECT_EQ(Dest->FPoints, std::vector<int>{7});
    EXPECT_TRUE(Dest->Objects().empty()); // the load starts by clearing
    Dest->Assign(&Report);                // another class: a report object, copied as far as it goes
    Dest->Assign(nullptr);

    Dest->AssignAll(Source);
    ASSERT_EQ(Dest->Objects().size(), 1u);
    EXPECT_EQ(Dest->Objects()[0]->Name(), "SourceChild");
    EXPECT_EQ(Dest->Objects()[0]->Owner(), &Report);
    EXPECT_EQ(Report.SerializerCalls, 3);
}

TEST_F(TPageFixture, LoadingReportsErrorsToTheReport) {
    const QByteArray Text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                            "<TvekTestPage Width=\"x\"><TvekGone Name=\"G\"/><TvekTestBoxView Name=\"Kept\"/>"
                            "</TvekTestPage>";
    TMemoryStream Stream(Text);
    Report.ThreadSafe = true; // loads under the lock, which is recursive
    Page->LoadFromStream(&Stream);
    EXPECT_EQ(Report.LoadErrors.Count(), 2);
    EXPECT_NE(Report.FindObject("Kept"), nullptr);

    TMemoryStream Broken(QByteArray("<?xml?><TvekTestPage><a></b>"));
    EXPECT_THROW(Page->LoadFromStream(&Broken), TvekInvalidXMLException);
    EXPECT_EQ(Report.FindObject("Kept"), nullptr); // cleared before the load failed
}

TEST_F(TPageFixture, DataSetsAreFoundInTheGlobalListOrTheReportsOwn) {
    auto* DataSet = new TvekDataSet(&Report);
    DataSet->SetUserName("Customers");
    auto* B = Box(Page, "B", 0, 0, 1, 1);
    EXPECT_EQ(B->FindDataSet(nullptr, "customers"), DataSet);
    EXPECT_EQ(Report.FindDataSet(nullptr, "Customers"), DataSet);
    EXPECT_EQ(B->FindDataSet(nullptr, "Orders"), nullptr);
    TvekTestReport Other(nullptr);
    auto* Stranger = new TvekTestBoxView(&Other);
    EXPECT_EQ(Stranger->FindDataSet(nullptr, "Customers"), nullptr); // another report's dataset
    Report.OwnDataSetsOnly = true;
    EXPECT_EQ(B->FindDataSet(nullptr, "Customers"), nullptr);
}

// Objects are made in the blocks of objects freed before them: each starts as a new one all the same.
TEST(vekComponent, ObjectsMadeAfterOthersWereFreedStartAsNew) {
    const TClass Classes[] = {TvekMemoView::StaticClass(),   TvekMasterData::StaticClass(),
                              TvekPageHeader::StaticClass(), TvekPictureView::StaticClass(),
                              TvekShapeView::StaticClass(),  TvekReportPage::StaticClass()};
    const auto State = [](TvekComponent* Obj) {
        return Obj->Name() + u'|' + Obj->AllDiff(nullptr) + u'|' + Obj->GetXMLText() + u'|' +
               QString::number(Obj->Objects().size());
    };
    for (TClass Class : Classes) {
        SCOPED_TRACE(Class->ClassName().toStdString());
        std::unique_ptr<TvekComponent> Fresh(static_cast<TvekComponent*>(Class->Create(nullptr)));
        const QString Expected = State(Fresh.get());
        Fresh.reset();
        for (int Round = 0; Round < 3; ++Round) {
            // Freed changed, in the other classes' blocks too.
            for (TClass Other : Classes) {
                auto* Used = static_cast<TvekComponent*>(Other->Create(nullptr));
                Used->SetName("Used");
                Used->SetBounds(11, 12, 13, 14);
                Used->SetVisible(false);
                Used->SetXMLText("used text");
                delete Used;
            }
            std::unique_ptr<TvekComponent> Again(static_cast<TvekComponent*>(Class->Create(nullptr)));
            EXPECT_EQ(State(Again.get()), Expected);
        }
    }
}

TEST(vekComponent, DesignCreateAndFormChildren) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    TvekComponent* Page = TvekComponent::DesignCreate(TvekTestPage::StaticClass(), &Report, 0);
    EXPECT_TRUE(Page->IsDesigning());
    EXPECT_EQ(Page->Parent(), &Report);
    EXPECT_THROW(TvekComponent::DesignCreate(TvekTestFrame::StaticClass(), &Report, 0), EConvertError);
    new TvekTestBoxView(Page);
    int Children = 0;
    Page->GetChildren([&](TComponent*) { ++Children; }, &Report);
    EXPECT_EQ(Children, 1);
    EXPECT_EQ(Page->GetChildOwner(), Page);
    EXPECT_EQ(Page->GetDescription(), "TvekTestPage");
}
