// The registry of live Core Foundation objects and their reference counting.
#include "corefoundation/CFObject.h"

#include <unordered_set>

#include "ToolboxControl.h"

namespace tb::cf {
namespace {

// Never destroyed: objects may be released from static destructors of the plug-in.
struct Registry {
    std::unordered_set<const void*> objects;
    long mortal = 0;
};
Registry& TheRegistry() {
    static Registry* r = new Registry;
    return *r;
}

} // namespace

void RegisterObject(Object* object) {
    TheRegistry().objects.insert(object);
    ++TheRegistry().mortal;
}

void MakeImmortal(Object* object) {
    if (object == nullptr || object->fImmortal) return;
    object->fImmortal = true;
    --TheRegistry().mortal;
}

Object* Lookup(CFTypeRef ref) {
    if (ref == nullptr) return nullptr;
    Registry& r = TheRegistry();
    if (r.objects.find(ref) == r.objects.end()) return nullptr;
    // Only Object pointers enter the registry, so this cast restores what was stored.
    return static_cast<Object*>(const_cast<void*>(ref));
}

void Retain(Object* object) {
    if (object != nullptr && !object->fImmortal) ++object->fRefCount;
}

void Release(Object* object) {
    if (object == nullptr || object->fImmortal) return;
    if (--object->fRefCount > 0) return;
    Registry& r = TheRegistry();
    r.objects.erase(object);
    --r.mortal;
    delete object;
}

long LiveObjects() {
    return TheRegistry().mortal;
}

} // namespace tb::cf

using namespace tb::cf;

TB_API void CFRelease(CFTypeRef cf) {
    Release(Lookup(cf));
}

TB_API CFTypeRef CFRetain(CFTypeRef cf) {
    Object* o = Lookup(cf);
    Retain(o);
    return o != nullptr ? cf : nullptr;
}

TB_API CFTypeID CFGetTypeID(CFTypeRef cf) {
    Object* o = Lookup(cf);
    return o != nullptr ? o->fType : 0;
}

TB_API CFTypeID CFStringGetTypeID(void) {
    return kStringTypeID;
}
TB_API CFTypeID CFURLGetTypeID(void) {
    return kURLTypeID;
}
TB_API CFTypeID CFBundleGetTypeID(void) {
    return kBundleTypeID;
}
TB_API long TBCF_LiveObjects(void) {
    return LiveObjects();
}
