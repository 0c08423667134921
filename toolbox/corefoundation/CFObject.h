// The common base of Core Foundation objects: a type id and a reference count, and the registry of live
// objects. Every reference handed in is checked against the registry, so a stale or foreign pointer is
// ignored instead of followed.
#pragma once

#include "CoreFoundation.h"

namespace tb::cf {

enum : CFTypeID { kStringTypeID = 7, kURLTypeID = 29, kBundleTypeID = 31 };

class Object {
public:
    explicit Object(CFTypeID type) : fType(type) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    CFTypeID fType;
    long fRefCount = 1;
    bool fImmortal = false; // CFSTR constants and the main bundle: retain and release do nothing
};

// Enters a new object (count 1) into the registry and answers it.
void RegisterObject(Object* object);
template <class T> T* Register(T* object) {
    RegisterObject(object);
    return object;
}

// Marks a registered object immortal; it no longer counts as live.
void MakeImmortal(Object* object);

// The live object a reference stands for, or nullptr.
Object* Lookup(CFTypeRef ref);
// The same, only when it has the given type.
template <class T> T* As(CFTypeRef ref, CFTypeID type) {
    Object* o = Lookup(ref);
    return (o != nullptr && o->fType == type) ? static_cast<T*>(o) : nullptr;
}

void Retain(Object* object);
void Release(Object* object);

// Objects that are neither freed nor immortal.
long LiveObjects();

} // namespace tb::cf
