// The compatibility library's window records on Windows: what the host's plug-ins read of a window
// without a call (its kind, the next window) and the head of the window list, kept up to date.
#include <cstring>

#include "ASI.h"
#include "internal/WindowsInternal.h"

namespace tb {

namespace {
WindowRef sWindowListHead = nullptr;
} // namespace

void SyncWindowRecords() {
    const std::vector<WindowRef>& list = WindowList();
    sWindowListHead = list.empty() ? nullptr : list.front();
#if defined(KV_TARGET_WIN)
    for (size_t i = 0; i < list.size(); ++i) {
        WindowRef w = list[i];
        WindowRef next = i + 1 < list.size() ? list[i + 1] : nullptr;
        std::memcpy(w->record + kRecordKindOffset, &w->kind, sizeof w->kind);
        std::memcpy(w->record + kRecordNextOffset, &next, sizeof next);
    }
#endif
}

} // namespace tb

void* ASI_WindowListHead(void) {
    return &tb::sWindowListHead;
}
