/*
 * Implements a tree of named components in which an owner destroys what it owns. FComponents keeps
 * the order and FNameIndex finds names without regard to case, so Insert, Remove and ChangeName
 * must change the two in step. Separately from ownership, FFreeNotifies links components that want
 * to hear of each other's end. Insertions and removals are announced through Notification, which
 * passes them down the tree until it meets a component that is being destroyed.
 */
#include "rtl/Component.h"
#include <algorithm>

namespace vekora {

namespace {

// The key under which FindComponent finds a name: each code point case folded, as the case-insensitive
// comparison of two strings folds them, so that equal keys are exactly the names that compare equal.
QString NameKey(const QString& Name) {
    // Both paths must give the same key for names that compare equal. The ASCII path adds 32 to
    // capitals, so A (65) becomes a (97), which is what case folding gives too. The Kelvin sign
    // takes the other path and still folds to the plain letter k.
    bool Ascii = true;
    for (QChar C : Name)
        if (C.unicode() >= 0x80) {
            Ascii = false;
            break;
        }
    QString Key;
    if (Ascii) {
        Key = Name;
        for (QChar& C : Key)
            if (C >= u'A' && C <= u'Z') C = QChar(char16_t(C.unicode() + 32));
        return Key;
    }
    Key.reserve(Name.size());
    // Going through UCS-4 folds a surrogate pair as one character; folded half by half it would
    // keep its case.
    for (char32_t U : Name.toUcs4()) {
        const char32_t F = QChar::toCaseFolded(U);
        if (QChar::requiresSurrogates(F)) {
            Key.append(QChar(QChar::highSurrogate(F)));
            Key.append(QChar(QChar::lowSurrogate(F)));
        } else
            Key.append(QChar(char16_t(F)));
    }
    return Key;
}

} // namespace

bool IsValidIdent(const QString& Name) {
    if (Name.isEmpty()) return false;
    // Names are mostly ASCII: their classes are known without asking Unicode.
    const auto AsciiIdent = [](char16_t C, bool First) {
        return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' ||
               (!First && C >= u'0' && C <= u'9');
    };
    bool Ascii = true;
    // Stops at the first non-ASCII character, and the whole name is then checked again by Unicode
    // classes. Line1 passes here, 1Line fails at its first character.
    for (qsizetype I = 0; I < Name.size() && Ascii; ++I) {
        const char16_t C = Name.at(I).unicode();
        if (C >= 0x80)
            Ascii = false;
        else if (!AsciiIdent(C, I == 0))
            return false;
    }
    if (Ascii) return true;
    // The test looks at single UTF-16 units, and half of a surrogate pair is not a letter, so
    // names with characters outside the basic plane are refused.
    const QChar First = Name.at(0);
    if (!(First.isLetter() || First == u'_')) return false;
    for (QChar C : Name)
        if (!(C.isLetterOrNumber() || C == u'_')) return false;
    return true;
}

TComponent::TComponent(TComponent* AOwner) {
    // The name is still empty here, so no name clash can arise. The owner's opInsert notification
    // goes out before any descendant's constructor body has run, so an override must not rely on
    // the new component's own fields.
    if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole subtree first, so notifications sent during the teardown are not passed down
    // through components that are about to go.
    Destroying();
    // Tell everyone who asked; each removes its link back to us.
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Other->RemoveNotification(this);
        Other->Notification(this, opRemove);
    }
    DestroyComponents();
    // Comes last, so the owner still lists this component while its children are destroyed. When
    // the owner itself is deleting it, DestroyComponents has already cleared FOwner and this step
    // is skipped.
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Name", &TComponent::FName, &TComponent::SetName).Type("TComponentName").Stored(false);
    P.Prop("Tag", &TComponent::FTag, &TComponent::SetTag).Type("NativeInt").Default(0);
}

void TComponent::SetName(const QString& NewName) {
    if (FName == NewName) return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("\"%1\" is not a valid component name").arg(NewName));
    if (FOwner != nullptr)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const QString& CurName, const QString& NewName) {
    // A change of case alone, such as edit1 to Edit1, is no clash. InsertComponent passes an empty
    // current name, so there any non-empty name is checked.
    if (AComponent != nullptr && !NewName.isEmpty() && CurName.compare(NewName, Qt::CaseInsensitive) != 0) {
        TComponent* Other = FindComponent(NewName);
        if (Other != nullptr && Other != AComponent)
            throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
    }
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const {
    if (FOwner == nullptr) return -1;
    const auto& List = FOwner->FComponents;
    const auto It = std::find(List.begin(), List.end(), this);
    return It == List.end() ? -1 : int(It - List.begin());
}

TComponent* TComponent::FindComponent(const QString& AName) const {
    if (AName.isEmpty() || FNameIndex.isEmpty()) return nullptr;
    const QString Key = NameKey(AName);
    auto It = FNameIndex.constFind(Key);
    if (It == FNameIndex.cend()) return nullptr;
    TComponent* Found = It.value();
    // Names are unique among the owned components unless a descendant's ValidateRename lets twins in;
    // then the first in the list answers, as a search of the list would.
    for (++It; It != FNameIndex.cend() && It.key() == Key; ++It)
        if (It.value()->ComponentIndex() < Found->ComponentIndex()) Found = It.value();
    return Found;
}

void TComponent::ChangeName(const QString& NewName) {
    if (FOwner != nullptr) {
        // The old entry is found by the key of the old name, so it must go before FName changes.
        // An unnamed component has no entry.
        if (!FName.isEmpty()) FOwner->FNameIndex.remove(NameKey(FName), this);
        if (!NewName.isEmpty()) FOwner->FNameIndex.insert(NameKey(NewName), this);
    }
    FName = NewName;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent == nullptr) return;
    ValidateInsert(AComponent);
    // Checked before the component leaves its old owner, so a refused insert changes nothing.
    ValidateRename(AComponent, QString(), AComponent->FName);
    // A component that this one already owns is also taken out and appended again, which moves it
    // to the end of the list.
    if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    // Sent after the insert, so the new component is in the list and hears of its own arrival.
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner != this) return;
    // Sent while the component is still listed and owned, so it is told of its own removal as
    // well.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (!AComponent->FName.isEmpty()) FNameIndex.insert(NameKey(AComponent->FName), AComponent);
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    const auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (It == FComponents.end()) return;
    FComponents.erase(It);
    if (!AComponent->FName.isEmpty()) FNameIndex.remove(NameKey(AComponent->FName), AComponent);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* Instance = FComponents.back();
        // Unlinking first keeps the destructor from calling back into this owner. The last
        // component is looked up afresh each round, because a destructor may free its siblings
        // too.
        Remove(Instance);
        delete Instance;
    }
}

void TComponent::Destroying() {
    // A subtree that is already marked is not walked again.
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    for (TComponent* C : FComponents) C->Destroying();
}

void TComponent::SetState(TComponentStateItem Item, bool Value) {
    if (Value)
        FComponentState.Include(Item);
    else
        FComponentState.Exclude(Item);
}

void TComponent::SetLoading(bool Value) {
    SetState(csLoading, Value);
}

void TComponent::SetWriting(bool Value) {
    SetState(csWriting, Value);
}

void TComponent::SetDesigning(bool Value, bool IncludeOwned) {
    SetState(csDesigning, Value);
    if (IncludeOwned)
        for (TComponent* C : FComponents) C->SetDesigning(Value, true);
}

void TComponent::SetAncestor(bool Value) {
    SetState(csAncestor, Value);
    for (TComponent* C : FComponents) C->SetAncestor(Value);
}

void TComponent::SetInline(bool Value) {
    SetState(csInline, Value);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    // The link is kept on both sides, so whichever component is destroyed first can take itself
    // off the other's list and leave no dangling pointer there.
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr) return;
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
    const auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (It != FFreeNotifies.end()) FFreeNotifies.erase(It);
}

void TComponent::Loaded() {
    FComponentState.Exclude(csLoading);
}

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    // Done before the csDestroying test, so the links are cut on both sides even when this
    // component is itself going away.
    if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
    if (FComponentState.Contains(csDestroying)) return;
    // A component may be freed by a notification: walk a copy, skipping components already gone. While
    // the list still holds the same component at the same place (the usual case) no search is needed, so
    // notifying stays linear in the number of owned components.
    const std::vector<TComponent*> Snapshot = FComponents;
    // The snapshot's pointers may be stale, so each is compared with the current list before it is
    // used. Components added during the walk are not notified by it.
    for (size_t I = 0; I < Snapshot.size(); ++I) {
        TComponent* C = Snapshot[I];
        const bool SamePlace = I < FComponents.size() && FComponents[I] == C;
        if (SamePlace || std::find(FComponents.begin(), FComponents.end(), C) != FComponents.end())
            C->Notification(AComponent, Operation);
    }
}

} // namespace vekora
