#pragma once
// Root of the run-time object model: TObject with class information, and TPersistent (Assign).
//
// Every class of the model starts its body with VEK_CLASS(Self, Parent). That gives it a class
// reference (Self::StaticClass(), obj->ClassType()), its name and parent for InheritsFrom, creation by
// class reference (TClassInfo::Create) when the class is concrete and constructible from
// (TComponent* AOwner) or from nothing, and the `inherited` alias. A class publishes properties by
// declaring `static void DeclareProperties(TPropertyBuilder& P);` (see rtl/TypInfo.h).
//
// Class information lives in function-local statics, so it exists as soon as a class is first used,
// also from a static library whose plain static initialisers the linker may drop.

#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <type_traits>
#include <vector>

namespace vekora {

class TObject;
class TPersistent;
class TComponent;
class TCollection;
class TFiler;
class TPropertyBuilder;
struct TClassInfo;

// A class reference: one TClassInfo per class, compared by address.
using TClass = const TClassInfo*;

struct TClassInfo {
    using TFactory = TObject* (*)(TComponent* AOwner);
    using TItemFactory = TObject* (*)(TCollection* ACollection);
    using TDeclareProps = void (*)(TPropertyBuilder& P);

    QString FClassName;
    TClass FParent = nullptr;
    TFactory FFactory = nullptr;           // null for abstract classes and classes without such a constructor
    TItemFactory FItemFactory = nullptr;   // collection items: made with their collection
    TDeclareProps FDeclareProps = nullptr; // may be inherited (then equal to the parent's)
    // The chain of parents from TObject down to FParent: InheritsFrom looks at one place of it.
    std::vector<TClass> FAncestors;

    const QString& ClassName() const { return FClassName; }
    TClass ClassParent() const { return FParent; }
    bool InheritsFrom(TClass AClass) const {
        if (AClass == this) return true;
        // An ancestor sits in the chain at the place of its own depth.
        return AClass != nullptr && AClass->FAncestors.size() < FAncestors.size() &&
               FAncestors[AClass->FAncestors.size()] == AClass;
    }
    bool ClassNameIs(const QString& Name) const { return FClassName.compare(Name, Qt::CaseInsensitive) == 0; }
    bool CanCreate() const { return FFactory != nullptr; }
    // A new instance; components get AOwner. Raises EAbstractError when the class cannot be created.
    TObject* Create(TComponent* AOwner = nullptr) const;
    // A new collection item inside ACollection. Raises EAbstractError when the class cannot be created so.
    TObject* CreateItem(TCollection* ACollection) const;

    template <class T> static TClassInfo Make(const QString& Name, TClass Parent) {
        TClassInfo Info;
        Info.FClassName = Name;
        Info.FParent = Parent;
        if (Parent != nullptr) {
            Info.FAncestors = Parent->FAncestors;
            Info.FAncestors.push_back(Parent);
        }
        if constexpr (!std::is_abstract_v<T>) {
            if constexpr (std::is_constructible_v<T, TComponent*>)
                Info.FFactory = [](TComponent* AOwner) -> TObject* { return new T(AOwner); };
            else if constexpr (std::is_default_constructible_v<T>)
                Info.FFactory = [](TComponent*) -> TObject* { return new T(); };
            if constexpr (std::is_constructible_v<T, TCollection*>)
                Info.FItemFactory = [](TCollection* ACollection) -> TObject* { return new T(ACollection); };
        }
        if constexpr (requires(TPropertyBuilder & P) { T::DeclareProperties(P); })
            Info.FDeclareProps = &T::DeclareProperties;
        return Info;
    }
};

#define VEK_CLASS(Self, Parent)                                                                              \
public:                                                                                                      \
    using inherited = Parent;                                                                                \
    static TClass StaticClass() {                                                                            \
        static const TClassInfo VekClassInfo =                                                               \
            TClassInfo::Make<Self>(QStringLiteral(#Self), Parent::StaticClass());                            \
        return &VekClassInfo;                                                                                \
    }                                                                                                        \
    TClass ClassType() const override {                                                                      \
        return StaticClass();                                                                                \
    }                                                                                                        \
                                                                                                             \
private:

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();

    static TClass StaticClass();
    virtual TClass ClassType() const { return StaticClass(); }

    QString ClassName() const { return ClassType()->ClassName(); }
    TClass ClassParent() const { return ClassType()->ClassParent(); }
    bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
    bool ClassNameIs(const QString& Name) const { return ClassType()->ClassNameIs(Name); }

private:
    friend class TObjectHandles;
    // The object's entry in the handle table (rtl/Handles.h), 0 when it has none.
    qint64 FHandle = 0;
};

// Whether Obj is an instance of T or of a class derived from it (nil is not).
template <class T> bool Is(const TObject* Obj) {
    return Obj != nullptr && Obj->InheritsFrom(T::StaticClass());
}

class TPersistent : public TObject {
    VEK_CLASS(TPersistent, TObject)
public:
    TPersistent() = default;
    // Copies Source into this object. The default asks Source->AssignTo(this), which raises
    // EConvertError "Cannot assign a <source class> to a <this class>".
    virtual void Assign(TPersistent* Source);
    // The owner used to build name paths (components: their owner; collection items: the collection).
    virtual TPersistent* GetOwner() { return nullptr; }
    virtual QString GetNamePath();

protected:
    virtual void AssignTo(TPersistent* Dest);
    // Declares data that is not published, written and read through the component stream.
    virtual void DefineProperties(TFiler* Filer);

private:
    void AssignError(TPersistent* Source);
    friend class TFiler;
    friend class TWriter;
    friend class TReader;
};

} // namespace vekora
