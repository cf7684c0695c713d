#include "rtl/Component.h"
#include <gtest/gtest.h>
#include <memory>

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
    const Case Cases[] = {{"Memo2", true}, {"_x9", true},  {"", true},       {"9Lives", false},
                          {"a b", false},  {"a.b", false}, {"memo1", false}, {"Band_1", true}};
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
