// The Windows builds read a window's kind and the next window from the compatibility library's
// window record; the 32-bit build finds the front window through the host's low-memory block, the
// 64-bit build has no window list.
#include <cstdint>
#include <cstring>

#include "QuickDraw.h"
#include "framework/FourD.h"

namespace {

#if defined(KV_TARGET_WIN64)
constexpr size_t kKindOffset = 136, kNextOffset = 200;
#else
constexpr size_t kKindOffset = 108, kNextOffset = 144;
// The low-memory word that holds the address of the window-list head.
constexpr size_t kWindowListOffset = 44;
#endif

} // namespace

short FourD::WindowKind(Window window) {
    if (!window) return 0;
    SInt16 kind;
    std::memcpy(&kind, reinterpret_cast<const char*>(window) + kKindOffset, sizeof kind);
    return kind;
}

FourD::Window FourD::GetNextMacWindow(Window window) {
    if (!window) return nullptr;
    Window next;
    std::memcpy(&next, reinterpret_cast<const char*>(window) + kNextOffset, sizeof next);
    return next;
}

FourD::Window FourD::LMGetWindowList() {
#if defined(KV_TARGET_WIN64)
    return nullptr;
#else
    if (!fMacLowMem) return nullptr;
    UInt32 address;
    std::memcpy(&address, static_cast<const char*>(fMacLowMem) + kWindowListOffset, sizeof address);
    const Window* head = reinterpret_cast<const Window*>(uintptr_t(address));
    return head ? *head : nullptr;
#endif
}

#if defined(KV_TARGET_WIN32)
void FourD::LMGetHiliteColor(RGBColor* color) {
    if (color) LMGetHiliteRGB(color);
}
#endif
