// A plug-in area inside a host dialog: created in a form object through the area manager's own
// creation event, then driven by the host through the handler registered for that object.
#include <cstring>

#include "MacMemory.h"
#include "framework/CXAreaManager.h"
#include "framework/FourD.h"
#include "framework/dialogs/FourDDialog.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"

namespace {

// The data registered with the handler: the area (as the host's reference) and its manager.
struct DialogAreaRecord {
    CXArea* area;
    CXAreaManager* manager;
};
#if !defined(KV_TARGET_WIN64)
static_assert(sizeof(DialogAreaRecord) == 8, "dialog area record");
#endif

const UInt16 kInitAreaX = 602;
const UInt16 kCloseArea = 17;

} // namespace

CXArea* FourDDialog::SetupPluginArea(const char* name, CXAreaManager* manager, short table) {
    if (!manager) return nullptr;
    DialogAreaRecord* record = reinterpret_cast<DialogAreaRecord*>(NewPtr(sizeof(DialogAreaRecord)));
    if (!record) return nullptr;
    record->area = nullptr;
    record->manager = nullptr;
    WindowRef window = FourD::LMGetWindowList();
    while (window && FourD::GetFourDDialogFromWindow(window) != this)
        window = FourD::GetNextMacWindow(window);
    if (!window) {
        DisposePtr(reinterpret_cast<Ptr>(record));
        return nullptr;
    }
    InitXStruct init;
    std::memset(&init, 0, sizeof init);
    init.fHeaderByte1 = 9;
    init.fBackColor = 0xFFFFFF;
    init.fFormType = 1;
    init.fTable = table;
    EventRecord event{};
    event.what = kInitAreaX;
    event.message = UInt32(uintptr_t(&init));
    event.modifiers = 2;
    Rect rect;
    GetRect(name, &rect);
    unsigned char pname[256];
    CopyC2PStrN(name, pname, 255);
    SPortSetter port(reinterpret_cast<GrafPtr>(GetWindowPort(window)));
    manager->DispatchEvent(&event, &rect, pname, &record->area);
    CXArea* area = record->area;
    if (area) {
        EventRecord idle{};
        manager->DispatchEvent(&idle, &rect, pname, &record->area);
        record->manager = manager;
        SetAreaHandler(name, reinterpret_cast<void*>(&FourDDialogAreaHandler), record);
    } else {
        DisposePtr(reinterpret_cast<Ptr>(record));
    }
    return area;
}

void FourDDialogAreaHandler(long* data, unsigned char* name, Rect* rect, EventRecord* event) {
    DialogAreaRecord* record = reinterpret_cast<DialogAreaRecord*>(data);
    if (!record || !event) return;
    if (record->manager) record->manager->DispatchEvent(event, rect, name, &record->area);
    if (event->what == kCloseArea) DisposePtr(reinterpret_cast<Ptr>(record));
}
