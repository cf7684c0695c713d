/*
 * Hands out numbers for live objects and finds the objects again by number, with one lock around
 * the table. HandleOf records the number in the object and the object in the table, and Forget
 * undoes both, so the two sides agree.
 */
#include "rtl/Handles.h"
#include <QtCore/QMutexLocker>

namespace vekora {

TObjectHandles& TObjectHandles::Instance() {
    // Never destroyed: objects freed during program exit still find the table.
    static TObjectHandles* Table = new TObjectHandles();
    return *Table;
}

TObjectHandle TObjectHandles::HandleOf(TObject* Obj) {
    if (Obj == nullptr) return 0;
    QMutexLocker Lock(&FLock);
    if (Obj->FHandle == 0) {
        // Counting up before use makes the first handle 1, which leaves 0 free for nil.
        Obj->FHandle = ++FLastHandle;
        FObjects.insert(Obj->FHandle, Obj);
    }
    return Obj->FHandle;
}

TObject* TObjectHandles::ObjectOf(TObjectHandle Handle) const {
    if (Handle == 0) return nullptr;
    QMutexLocker Lock(&FLock);
    const auto It = FObjects.constFind(Handle);
    if (It == FObjects.constEnd())
        throw EInvalidPointer(
            QStringLiteral("Invalid object handle %1: the object was freed or never existed").arg(Handle));
    return It.value();
}

bool TObjectHandles::IsLive(TObjectHandle Handle) const {
    QMutexLocker Lock(&FLock);
    return FObjects.contains(Handle);
}

int TObjectHandles::Count() const {
    QMutexLocker Lock(&FLock);
    return int(FObjects.size());
}

void TObjectHandles::Forget(TObject* Obj) {
    QMutexLocker Lock(&FLock);
    FObjects.remove(Obj->FHandle);
    Obj->FHandle = 0;
}

} // namespace vekora
