#pragma once
// TComponent: an owner frees what it owns, names are unique among an owner's components, and objects
// that asked for it hear of a component's destruction (free notification).
//
// C++ destroys a derived class's members before the base destructor runs, so a class whose owned
// components reach back into its members while they are freed (a report whose objects leave their
// parent's child list) calls DestroyComponents() first thing in its own destructor.

#include "rtl/Object.h"
#include "rtl/TypInfo.h"
#include <QtCore/QMultiHash>
#include <functional>
#include <vector>

namespace vekora {

VEK_DECLARE_EXCEPTION(EComponentError, Exception)

VEK_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
         csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
VEK_SET(TComponentState, TComponentStateItem)

VEK_ENUM(TOperation, opInsert, opRemove)

// Whether Name is an identifier: a letter or underscore, then letters, digits or underscores.
bool IsValidIdent(const QString& Name);

class TComponent : public TPersistent {
    VEK_CLASS(TComponent, TPersistent)
public:
    using TGetChildProc = std::function<void(TComponent* Child)>;

    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TComponent* Owner() const { return FOwner; }
    const QString& Name() const { return FName; }
    // Checks the identifier syntax and the uniqueness among the owner's components (ignoring case);
    // raises EComponentError. An empty name is allowed.
    virtual void SetName(const QString& NewName);
    qint64 Tag() const { return FTag; }
    void SetTag(qint64 Value) { FTag = Value; }

    int ComponentCount() const { return int(FComponents.size()); }
    // Raises EListError for an index out of range.
    TComponent* Components(int Index) const;
    // The position in the owner's list, -1 without owner.
    int ComponentIndex() const;
    // The owned component of that name (ignoring case), or nil; nil for the empty name.
    TComponent* FindComponent(const QString& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, the last first.
    void DestroyComponents();
    // Marks this component and its owned components as being destroyed.
    void Destroying();

    const TComponentState& ComponentState() const { return FComponentState; }
    bool IsLoadingState() const { return FComponentState.Contains(csLoading); }
    void SetLoading(bool Value);
    void SetWriting(bool Value);
    // Sets or clears csDesigning here and, when IncludeOwned, in every owned component.
    void SetDesigning(bool Value, bool IncludeOwned = true);
    void SetAncestor(bool Value);
    void SetInline(bool Value);

    // Both components hear of the other's destruction (Notification with opRemove).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    // Called when the component has been read; clears csLoading.
    virtual void Loaded();
    // The components that form streaming writes as this component's children; none here.
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    virtual TComponent* GetChildOwner() { return nullptr; }
    virtual TComponent* GetChildParent() { return this; }

    TPersistent* GetOwner() override { return FOwner; }
    QString GetNamePath() override { return FName; }

    // Told about components inserted into or removed from the owner, and about the destruction of
    // components this one asked to be notified of. The base forwards to the owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

protected:
    // Raises EComponentError when NewName is taken by another owned component than AComponent.
    virtual void ValidateRename(TComponent* AComponent, const QString& CurName, const QString& NewName);
    // Sets the name without checks; the owner's name index follows.
    void ChangeName(const QString& NewName);
    virtual void ValidateInsert(TComponent*) {}
    void SetState(TComponentStateItem Item, bool Value);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    QString FName;
    qint64 FTag = 0;
    std::vector<TComponent*> FComponents;
    // The owned components by name, folded as FindComponent compares: a report owns thousands of
    // objects, and every object read or renamed asks whether its name is taken.
    QMultiHash<QString, TComponent*> FNameIndex;
    std::vector<TComponent*> FFreeNotifies;
    TComponentState FComponentState;
};

// Points Field at Value and asks Value to tell Owner when it is freed, so that Owner's Notification can
// clear Field; the previous target stops telling.
template <class T> void LinkFreeNotified(TComponent* Owner, T*& Field, T* Value) {
    if (Field == Value) return;
    if (Field != nullptr) Field->RemoveFreeNotification(Owner);
    Field = Value;
    if (Value != nullptr) Value->FreeNotification(Owner);
}

} // namespace vekora
