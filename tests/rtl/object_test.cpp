/*
 * Checks the run-time class information of TObject descendants and the copy protocol of
 * TPersistent. Small local classes form two lines below TPersistent, one of them two levels deep,
 * plus an abstract class. Class references are compared by address, and they answer ancestry
 * questions and create objects. Copying starts at the destination's Assign; if that does not know
 * the source, the source's AssignTo gets a turn, and an exception follows when neither can do it.
 */
#include "rtl/Object.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace {

class TObjTestShape : public TPersistent {
    VEK_CLASS(TObjTestShape, TPersistent)
public:
    int FSides = 0;
    void Assign(TPersistent* Source) override {
        // The cast also gives null for a null source, so that case goes to the inherited Assign
        // too, which raises.
        if (auto* S = dynamic_cast<TObjTestShape*>(Source)) {
            FSides = S->FSides;
            return;
        }
        inherited::Assign(Source);
    }
};

class TObjTestSquare : public TObjTestShape {
    VEK_CLASS(TObjTestSquare, TObjTestShape)
public:
    // The count differs from the base default 0, so a test can tell that this constructor ran.
    TObjTestSquare() { FSides = 4; }
};

class TObjTestAbstract : public TPersistent {
    VEK_CLASS(TObjTestAbstract, TPersistent)
public:
    // The pure virtual method makes the class impossible to instantiate, which its class reference
    // has to report.
    virtual int Area() const = 0;
};

// Knows how to copy itself into a shape, though a shape does not know it.
class TObjTestTriangleSpec : public TPersistent {
    VEK_CLASS(TObjTestTriangleSpec, TPersistent)
protected:
    void AssignTo(TPersistent* Dest) override {
        if (auto* S = dynamic_cast<TObjTestShape*>(Dest)) {
            S->FSides = 3;
            return;
        }
        // Reached for a destination that is not a shape; the inherited version reports the failed
        // conversion.
        inherited::AssignTo(Dest);
    }
};

} // namespace

TEST(ObjectTest, ClassInformation) {
    TObjTestSquare Square;
    EXPECT_EQ(Square.ClassName(), "TObjTestSquare");
    EXPECT_EQ(Square.ClassType(), TObjTestSquare::StaticClass());
    EXPECT_EQ(Square.ClassParent(), TObjTestShape::StaticClass());
    EXPECT_EQ(TPersistent::StaticClass()->ClassParent(), TObject::StaticClass());
    EXPECT_EQ(TObject::StaticClass()->ClassParent(), nullptr);
    EXPECT_TRUE(Square.InheritsFrom(TObject::StaticClass()));
    EXPECT_TRUE(Square.InheritsFrom(TPersistent::StaticClass()));
    EXPECT_TRUE(Square.InheritsFrom(TObjTestSquare::StaticClass()));
    // The relation goes one way: a base does not inherit from its descendant.
    EXPECT_FALSE(TObjTestShape::StaticClass()->InheritsFrom(TObjTestSquare::StaticClass()));
    // The name comparison ignores case.
    EXPECT_TRUE(Square.ClassNameIs("tobjtestsquare"));
    EXPECT_TRUE(Is<TObjTestShape>(&Square));
    EXPECT_FALSE(Is<TObjTestShape>(nullptr));
    // Through a base pointer the class is still the most derived one.
    const TObject* AsObject = &Square;
    EXPECT_EQ(AsObject->ClassName(), "TObjTestSquare");
}

// Against a walk up the parents: every pair of classes, siblings at the same depth and classes of another
// line among them.
TEST(ObjectTest, InheritsFromFollowsTheParentChain) {
    const TClass Classes[] = {TObject::StaticClass(),          TPersistent::StaticClass(),
                              TObjTestShape::StaticClass(),    TObjTestSquare::StaticClass(),
                              TObjTestAbstract::StaticClass(), TObjTestTriangleSpec::StaticClass()};
    // Six classes give 36 pairs. The walk begins at the class itself, so a class counts as
    // inheriting from itself, and it ends at the null parent of TObject.
    for (TClass C : Classes) {
        for (TClass A : Classes) {
            bool Walked = false;
            for (TClass P = C; P != nullptr; P = P->ClassParent()) Walked = Walked || P == A;
            EXPECT_EQ(C->InheritsFrom(A), Walked)
                << C->ClassName().toStdString() << " from " << A->ClassName().toStdString();
        }
        EXPECT_FALSE(C->InheritsFrom(nullptr));
    }
}

TEST(ObjectTest, CreationByClassReference) {
    TClass C = TObjTestSquare::StaticClass();
    ASSERT_TRUE(C->CanCreate());
    // Create hands over a new object that the caller must free, hence the unique_ptr.
    std::unique_ptr<TObject> Obj(C->Create());
    // Fatal, because the static_cast below is valid only if the object really has this class.
    ASSERT_EQ(Obj->ClassType(), C);
    EXPECT_EQ(static_cast<TObjTestSquare*>(Obj.get())->FSides, 4);

    EXPECT_FALSE(TObjTestAbstract::StaticClass()->CanCreate());
    // Creation raises for an abstract class and does not return null, so CanCreate is the way to
    // ask first.
    EXPECT_THROW(TObjTestAbstract::StaticClass()->Create(), EAbstractError);
}

TEST(ObjectTest, AssignCopiesOrRaises) {
    TObjTestShape A, B;
    B.FSides = 7;
    A.Assign(&B);
    EXPECT_EQ(A.FSides, 7);

    // The source's AssignTo is asked when the destination does not know the source.
    TObjTestTriangleSpec Spec;
    // The shape's Assign does not recognize the triangle class and calls the inherited one, which
    // lets Spec.AssignTo set the 3 sides.
    A.Assign(&Spec);
    EXPECT_EQ(A.FSides, 3);

    TPersistent Plain;
    try {
        // The reverse direction has no support on either side: Spec has no Assign of its own, and
        // a shape has no AssignTo. The message names the source first, then the destination.
        Spec.Assign(&A);
        FAIL() << "expected EConvertError";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a TObjTestShape to a TObjTestTriangleSpec");
    }
    try {
        // A null source has no class to name, so the message says nil in its place.
        Plain.Assign(nullptr);
        FAIL() << "expected EConvertError";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "Cannot assign a nil to a TPersistent");
    }
}
