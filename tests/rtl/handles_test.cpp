/*
 * Checks that a live object maps to one nonzero integer handle, that null maps to 0 both ways, and
 * that a handle stops resolving once its object is freed.
 */
#include "rtl/Component.h"
#include "rtl/Handles.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"
#include <gtest/gtest.h>

using namespace vekora;

TEST(HandlesTest, LiveObjectsCrossAsHandles) {
    EXPECT_EQ(ObjectToHandle(nullptr), 0);
    EXPECT_EQ(HandleToObject(0), nullptr);

    auto* Owner = new TComponent(nullptr);
    auto* Child = new TComponent(Owner);
    const TObjectHandle H = ObjectToHandle(Child);
    EXPECT_NE(H, 0);
    EXPECT_EQ(ObjectToHandle(Child), H); // one handle per object
    EXPECT_NE(ObjectToHandle(Owner), H);
    EXPECT_EQ(HandleToObject(H), Child);
    EXPECT_EQ(HandleToObjectAs<TComponent>(H), Child);
    // The handle is live, but a wrong target type raises instead of giving null.
    EXPECT_THROW(HandleToObjectAs<TStream>(H), EInvalidCast);

    // Freed through its owner, the child's handle is dead and stays dead.
    const int Before = TObjectHandles::Instance().Count();
    delete Owner;
    // Owner and child both received handles above, so freeing the owner removes two entries.
    EXPECT_EQ(TObjectHandles::Instance().Count(), Before - 2);
    EXPECT_FALSE(TObjectHandles::Instance().IsLive(H));
    try {
        HandleToObject(H);
        FAIL() << "a freed handle must raise";
    } catch (const EInvalidPointer& E) {
        EXPECT_TRUE(E.Message().contains(QString::number(H)));
    }
    // A new object never receives an old handle.
    TComponent Fresh(nullptr);
    // Handles keep growing, so a stale one cannot reach a newer object.
    EXPECT_GT(ObjectToHandle(&Fresh), H);
    EXPECT_THROW(HandleToObject(-5), EInvalidPointer);
    EXPECT_THROW(HandleToObject(H + 1000000), EInvalidPointer);
}
