// The keyboard state of the 32-bit Windows build: the key map comes from the host's library.
#include "Events.h"
#include "platform/win32qt/Win32Bridges.h"

namespace {

bool Down(const KeyMap keys, int code) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(keys);
    return (bytes[code / 8] >> (code % 8)) & 1;
}

} // namespace

Boolean KeyPressed(UInt16 keyCode) {
    if (keyCode >= 128) return false;
    KeyMap keys;
    GetKeys(keys);
    return Down(keys, keyCode);
}

UInt16 GetModifiers() {
    KeyMap keys;
    GetKeys(keys);
    UInt16 modifiers = 0;
    if (Down(keys, 56)) modifiers |= shiftKey;
    if (Down(keys, 58)) modifiers |= optionKey;
    if (Down(keys, 55)) modifiers |= cmdKey;
    if (Down(keys, 59)) modifiers |= controlKey;
    if (Down(keys, 57)) modifiers |= alphaLock;
    return modifiers;
}
