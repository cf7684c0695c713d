#include "rtl/Collection.h"
#include "rtl/Component.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Records every notification it receives, and drops its reference to a component being freed.
class TCompTestWatcher : public TComponent {
    VEK_CLASS(TCompTestWatcher, TComponent)
public:
    TCompTestWatcher(TComponent* AOwner, QStringList* ALog) : TComponent(AOwner), FLog(ALog) {}
    explicit TCompTestWatcher(TComponent* AOwner) : TComponent(AOwner) {}
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (FLog != nullptr)
            FLog->append(Name() + (Operation == opInsert ? ":insert:" : ":remove:") + AComponent->Name());
        if (Operation == opRemove && AComponent == FLink) FLink = nullptr;
    }
    void Loaded() override {
        TComponent::Loaded();
        ++FLoadedCalls;
    }
    QStringList* FLog = nullptr;
    TComponent* FLink = nullptr;
    int FLoadedCalls = 0;
};

// Counts destructions, to show that an owner frees what it owns exactly once.
class TCompTestCounted : public TComponent {
    VEK_CLASS(TCompTestCounted, TComponent)
public:
    TCompTestCounted(TComponent* AOwner, int* ACounter) : TComponent(AOwner), FCounter(ACounter) {}
    ~TCompTestCounted() override { ++*FCounter; }
    int* FCounter;
};

class TCompTestItem : public TCollectionItem {
    VEK_CLASS(TCompTestItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    void Assign(TPersistent* Source) override {
        if (auto* S = dynamic_cast<TCompTestItem*>(Source)) {
            FText = S->FText;
            return;
        }
        inherited::Assign(Source);
    }
    QString FText;
};

// Counts the change notifications it receives (nil: the whole collection).
class TCompTestItems : public TCollection {
    VEK_CLASS(TCompTestItems, TCollection)
public:
    TCompTestItems() : TCollection(TCompTestItem::StaticClass()) {}
    int FWholeUpdates = 0;

protected:
    void Update(TCollectionItem* Item) override {
        if (Item == nullptr) ++FWholeUpdates;
    }
};

QString CompTestTexts(TCollection& C) {
    QStringList Texts;
    for (int I = 0; I < C.Count(); ++I) Texts << static_cast<TCompTestItem*>(C.Items(I))->FText;
    return Texts.join(u',');
}

} // namespace

TEST(ComponentTest, OwnerFreesWhatItOwns) {
    int Destroyed = 0;
    auto* Root = new TCompTestCounted(nullptr, &Destroyed);
    auto* A = new TCompTestCounted(Root, &Destroyed);
    auto* B = new TCompTestCounted(Root, &Destroyed);
    new TCompTestCounted(A, &Destroyed); // grandchild
    A->SetName("A");
    B->SetName("B");
    EXPECT_EQ(Root->ComponentCount(), 2);
    EXPECT_EQ(Root->Components(1), B);
    EXPECT_EQ(B->ComponentIndex(), 1);
    EXPECT_EQ(A->Owner(), Root);
    EXPECT_THROW(Root->Components(2), EListError);

    // Freeing a child takes it out of its owner's list.
    delete B;
    EXPECT_EQ(Destroyed, 1);
    EXPECT_EQ(Root->ComponentCount(), 1);
    EXPECT_EQ(Root->FindComponent("b"), nullptr);

    delete Root;
    EXPECT_EQ(Destroyed, 4);
}

TEST(ComponentTest, NamesAreIdentifiersUniqueWithinTheOwner) {
    TComponent Root(nullptr);
    auto* A = new TComponent(&Root);
    auto* B = new TComponent(&Root);
    A->SetName("Memo1");
    EXPECT_EQ(Root.FindComponent("MEMO1"), A);
    EXPECT_EQ(Root.FindComponent(""), nullptr);

    struct Case {
        const char* Name;
        bool Valid;
    };
    const Case Cases[] = {{"Memo2", true},
                          {"_x9", true},
                          {"", true},
                          {"9Lives", false},
                          {"a b", false},
                          {"a.b", false},
                          {"memo1", false},
                          {"Band_1", true},
                          // The characters next to letters, digits and the underscore in ASCII.
                          {"Z", true},
                          {"z09", true},
                          {"_", true},
                          {"@a", false},
                          {"a[", false},
                          {"`a", false},
                          {"a{", false},
                          {"a/", false},
                          {"a:", false},
                          {"a^", false},
                          // Letters and digits beyond ASCII, and what is neither.
                          {"Zähler", true},
                          {"é1", true},
                          {"aπ", true},
                          {"١a", false},
                          {"a€", false},
                          {"a\u00A0b", false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        B->SetName("Start");
        if (C.Valid) {
            B->SetName(C.Name);
            EXPECT_EQ(B->Name(), C.Name);
        } else {
            EXPECT_THROW(B->SetName(C.Name), EComponentError);
            EXPECT_EQ(B->Name(), "Start");
        }
    }
    // A change of case alone is allowed for the component itself.
    A->SetName("MEMO1");
    EXPECT_EQ(A->Name(), "MEMO1");
    // A component whose name is taken cannot join another owner.
    TComponent Other(nullptr);
    auto* Clash = new TComponent(&Other);
    Clash->SetName("memo1");
    EXPECT_THROW(Root.InsertComponent(Clash), EComponentError);
    EXPECT_EQ(Clash->Owner(), &Other);
}

// The owner finds its components by name through an index: it must follow every way a name comes and
// goes, and fold case exactly as the case-insensitive comparison of names does.
TEST(ComponentTest, FindComponentFollowsRenamesMovesAndFrees) {
    TComponent Root(nullptr), Other(nullptr);
    auto* A = new TComponent(&Root);
    A->SetName("Memo1");
    A->SetName("Memo2");
    EXPECT_EQ(Root.FindComponent("memo1"), nullptr);
    EXPECT_EQ(Root.FindComponent("MEMO2"), A);
    A->SetName("");
    EXPECT_EQ(Root.FindComponent("Memo2"), nullptr);
    A->SetName("Memo3");
    // A refused rename leaves both names where they were.
    auto* B = new TComponent(&Root);
    B->SetName("Band1");
    EXPECT_THROW(B->SetName("memo3"), EComponentError);
    EXPECT_EQ(Root.FindComponent("Band1"), B);
    EXPECT_EQ(Root.FindComponent("Memo3"), A);
    // Moved to another owner: found there only, and its name is free again here.
    Other.InsertComponent(A);
    EXPECT_EQ(Root.FindComponent("Memo3"), nullptr);
    EXPECT_EQ(Other.FindComponent("memo3"), A);
    auto* C = new TComponent(&Root);
    C->SetName("Memo3");
    Root.RemoveComponent(C);
    EXPECT_EQ(Root.FindComponent("Memo3"), nullptr);
    EXPECT_EQ(C->Owner(), nullptr);
    Root.InsertComponent(C);
    EXPECT_EQ(Root.FindComponent("Memo3"), C);
    // Renamed while owned elsewhere, freed, or freed with all the others.
    A->SetName("Page1");
    EXPECT_EQ(Other.FindComponent("Page1"), A);
    delete A;
    EXPECT_EQ(Other.FindComponent("Page1"), nullptr);
    Root.DestroyComponents();
    EXPECT_EQ(Root.FindComponent("Band1"), nullptr);
    auto* D = new TComponent(&Root);
    D->SetName("Band1");
    EXPECT_EQ(Root.FindComponent("band1"), D);
}

TEST(ComponentTest, FindComponentFoldsCaseAsNamesCompare) {
    // Pairs of identifiers; each must be found under the other exactly when the two compare equal.
    const char16_t* const Pairs[][2] = {
        {u"Memo1", u"MEMO1"},
        {u"Memo1", u"Memo10"},
        {u"\u00C4rger", u"\u00E4RGER"},
        {u"Stra\u00DFe", u"STRASSE"},
        {u"\u03A3\u0391", u"\u03C2\u03B1"},
        {u"\u03C3x", u"\u03C2X"},
        {u"K\u212A", u"kk"},
        {u"\u0130x", u"ix"},
        {u"_a", u"_A"},
        {u"Memo_1", u"Memo1"},
    };
    for (const auto& P : Pairs) {
        const QString First = QString::fromUtf16(P[0]), Second = QString::fromUtf16(P[1]);
        SCOPED_TRACE(First.toStdString() + " / " + Second.toStdString());
        TComponent Root(nullptr);
        auto* C = new TComponent(&Root);
        C->SetName(First);
        const bool Same = First.compare(Second, Qt::CaseInsensitive) == 0;
        EXPECT_EQ(Root.FindComponent(Second), Same ? C : nullptr);
        EXPECT_EQ(Root.FindComponent(First), C);
    }
}

TEST(ComponentTest, FreeNotificationsAreDelivered) {
    QStringList Log;
    auto Root = std::make_unique<TCompTestWatcher>(nullptr, &Log);
    Root->SetName("Root");
    auto* Sibling = new TCompTestWatcher(Root.get(), &Log);
    Sibling->SetName("Sibling");
    auto* Target = new TCompTestWatcher(Root.get(), &Log);
    Target->SetName("Target");
    // An unowned component that refers to Target asks to hear of its destruction.
    auto Outsider = std::make_unique<TCompTestWatcher>(nullptr, &Log);
    Outsider->SetName("Outsider");
    Outsider->FLink = Target;
    Target->FreeNotification(Outsider.get());
    EXPECT_TRUE(Target->ComponentState().Contains(csFreeNotification));
    Log.clear();

    delete Target;
    EXPECT_EQ(Outsider->FLink, nullptr);
    EXPECT_TRUE(Log.contains("Outsider:remove:Target"));
    EXPECT_TRUE(Log.contains("Root:remove:Target"));
    EXPECT_TRUE(Log.contains("Sibling:remove:Target")); // the owner passes it on
    EXPECT_EQ(Root->ComponentCount(), 1);

    // The link is mutual: freeing the listener first leaves nothing dangling in the other.
    auto* Second = new TCompTestWatcher(Root.get(), &Log);
    Second->SetName("Second");
    Second->FreeNotification(Outsider.get());
    Outsider.reset();
    Log.clear();
    delete Second;
    EXPECT_FALSE(Log.contains("Outsider:remove:Second"));
}

TEST(ComponentTest, StateFlagsAndLoaded) {
    TCompTestWatcher Root(nullptr);
    auto* Child = new TCompTestWatcher(&Root);
    Root.SetDesigning(true);
    EXPECT_TRUE(Child->ComponentState().Contains(csDesigning));
    // Components inserted into a designing owner design too.
    auto* Late = new TComponent(&Root);
    EXPECT_TRUE(Late->ComponentState().Contains(csDesigning));
    Root.SetDesigning(false, false);
    EXPECT_FALSE(Root.ComponentState().Contains(csDesigning));
    EXPECT_TRUE(Child->ComponentState().Contains(csDesigning));

    Root.SetAncestor(true);
    EXPECT_TRUE(Child->ComponentState().Contains(csAncestor));
    Child->SetWriting(true);
    EXPECT_TRUE(Child->ComponentState().Contains(csWriting));

    Child->SetLoading(true);
    EXPECT_TRUE(Child->IsLoadingState());
    Child->Loaded();
    EXPECT_FALSE(Child->IsLoadingState());
    EXPECT_EQ(Child->FLoadedCalls, 1);
}

TEST(ComponentTest, NameAndTagArePublished) {
    TComponent C(nullptr);
    SetPropValue(&C, "Name", Variant("Page1"));
    SetPropValue(&C, "Tag", Variant(12));
    EXPECT_EQ(C.Name(), "Page1");
    EXPECT_EQ(C.Tag(), 12);
    EXPECT_THROW(SetPropValue(&C, "Name", Variant("1x")), EComponentError);
    EXPECT_EQ(C.GetNamePath(), "Page1");
}

TEST(ComponentTest, CollectionsMakeMoveAndCopyItems) {
    TCompTestItems Items;
    for (const char* Text : {"a", "b", "c"}) static_cast<TCompTestItem*>(Items.Add())->FText = Text;
    ASSERT_EQ(Items.Items(0)->ClassType(), TCompTestItem::StaticClass()); // made through the item class
    EXPECT_EQ(Items.Items(2)->ID(), 2);
    EXPECT_EQ(Items.Items(1)->Collection(), &Items);

    static_cast<TCompTestItem*>(Items.Insert(0))->FText = "z";
    EXPECT_EQ(CompTestTexts(Items), "z,a,b,c");
    Items.Items(0)->SetIndex(3);
    EXPECT_EQ(CompTestTexts(Items), "a,b,c,z");
    EXPECT_THROW(Items.Items(0)->SetIndex(4), EListError);
    EXPECT_THROW(Items.Items(4), EListError);
    EXPECT_THROW(Items.Insert(9), EListError);

    Items.Delete(1);
    EXPECT_EQ(CompTestTexts(Items), "a,c,z");
    EXPECT_EQ(Items.FindItemID(1), nullptr); // IDs are not reused
    EXPECT_EQ(Items.FindItemID(3)->Index(), 2);
    EXPECT_EQ(Items.Items(1)->GetNamePath(), "TCompTestItems[1]");

    // An item freed directly leaves its collection; one moved joins the other collection.
    delete Items.Items(0);
    TCompTestItems Other;
    Items.Items(0)->SetCollection(&Other);
    EXPECT_EQ(CompTestTexts(Items), "z");
    EXPECT_EQ(CompTestTexts(Other), "c");

    // Assign copies items; updates inside BeginUpdate/EndUpdate are reported once.
    Other.FWholeUpdates = 0;
    Other.Assign(&Items);
    EXPECT_EQ(CompTestTexts(Other), "z");
    EXPECT_EQ(Other.FWholeUpdates, 1);
    Other.Clear();
    EXPECT_EQ(Other.Count(), 0);

    TPersistent Plain;
    EXPECT_THROW(Other.Assign(&Plain), EConvertError);
    EXPECT_THROW(TCollection(TComponent::StaticClass()), EConvertError);
}
