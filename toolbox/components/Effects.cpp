// The video effects: components of type 'imdc' that describe their parameters in an atom container
// (the 'srcs' atom counts the sources an effect mixes; an effect made from nothing has none).
#include <cstring>

#include "AtomContainers.h"
#include "MacErrors.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "internal/ByteOrder.h"
#include "internal/ComponentRegistry.h"

namespace {

constexpr OSType kEffectType = FOUR_CHAR_CODE("imdc");

struct Effect {
    const char* subtype;
    const char* name;
    long sources; // -1: no 'srcs' atom
};

const Effect kEffects[] = {
    {"dslv", "Cross Fade", 2}, {"smpt", "Wipe", 2}, {"blur", "Blur", 1}, {"fire", "Fire", -1}};

const Effect* EffectOf(ComponentInstance ci) {
    Component c = tb::ComponentOfInstance(ci);
    ComponentDescription d;
    if (!c || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr || d.componentType != kEffectType)
        return nullptr;
    for (const Effect& e : kEffects)
        if (tb::ReadBE32(e.subtype) == d.componentSubType) return &e;
    return nullptr;
}

} // namespace

namespace tb {

void RegisterEffects() {
    for (const Effect& e : kEffects) {
        ComponentClass k;
        k.description = {kEffectType, OSType(ReadBE32(e.subtype)), FOUR_CHAR_CODE("appl"), 0, 0};
        k.name = e.name;
        k.open = []() -> void* { return new char(0); };
        k.close = [](void* state) { delete static_cast<char*>(state); };
        RegisterComponent(k);
    }
}

} // namespace tb

// A new container describing the effect's parameters: its name and the number of its sources.
ComponentResult ImageCodecGetParameterList(ComponentInstance ci, QTAtomContainer* parameterDescription) {
    if (!parameterDescription) return paramErr;
    *parameterDescription = nullptr;
    const Effect* effect = EffectOf(ci);
    if (!effect) return badComponentInstance;
    QTAtomContainer c = nullptr;
    OSErr error = QTNewAtomContainer(&c);
    if (error == noErr)
        error = QTInsertChild(c, kParentAtomIsContainer, FOUR_CHAR_CODE("name"), 1, 1,
                              long(std::strlen(effect->name)), effect->name, nullptr);
    if (error == noErr && effect->sources >= 0) {
        char count[4];
        tb::WriteBE32(count, uint32_t(effect->sources));
        error = QTInsertChild(c, kParentAtomIsContainer, FOUR_CHAR_CODE("srcs"), 1, 1, 4, count, nullptr);
    }
    if (error != noErr) {
        if (c) QTDisposeAtomContainer(c);
        return error;
    }
    *parameterDescription = c;
    return noErr;
}
