#pragma once
// Objects cross into scripts as integer handles, never as addresses. The table below maps each handle
// to a live object; an object leaves it when it is destroyed, so a stale or made-up handle raises
// EInvalidPointer instead of being dereferenced. Handles are never reused.

#include "rtl/Object.h"
#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace vekora {

VEK_DECLARE_EXCEPTION(EInvalidPointer, Exception)
VEK_DECLARE_EXCEPTION(EInvalidCast, Exception)

// The handle of an object; 0 stands for nil.
using TObjectHandle = qint64;

class TObjectHandles {
public:
    static TObjectHandles& Instance();

    // The object's handle, made on first request and kept for the object's life; 0 for nil.
    TObjectHandle HandleOf(TObject* Obj);
    // The live object of a handle; nil for 0. Raises EInvalidPointer for a freed or unknown handle.
    TObject* ObjectOf(TObjectHandle Handle) const;
    bool IsLive(TObjectHandle Handle) const;
    int Count() const;

private:
    friend class TObject;
    TObjectHandles() = default;
    // Called by the destructor of an object that has a handle.
    void Forget(TObject* Obj);

    mutable QMutex FLock;
    QHash<TObjectHandle, TObject*> FObjects;
    TObjectHandle FLastHandle = 0;
};

inline TObjectHandle ObjectToHandle(TObject* Obj) {
    return TObjectHandles::Instance().HandleOf(Obj);
}

inline TObject* HandleToObject(TObjectHandle Handle) {
    return TObjectHandles::Instance().ObjectOf(Handle);
}

// The object of a handle as a T; nil for 0. Raises EInvalidPointer for a stale handle and EInvalidCast
// when the object is not a T.
template <class T> T* HandleToObjectAs(TObjectHandle Handle) {
    TObject* Obj = HandleToObject(Handle);
    if (Obj == nullptr) return nullptr;
    if (!Obj->InheritsFrom(T::StaticClass()))
        throw EInvalidCast(QStringLiteral("Invalid class typecast: %1 is not a %2")
                               .arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

} // namespace vekora
