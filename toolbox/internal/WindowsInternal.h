// The records behind WindowRef, ControlRef, DialogRef and the Carbon event objects, and the calls the
// window, event, control and dialog managers make on each other.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "internal/QDInternal.h"

namespace tb {
constexpr UInt32 kWindowMagic = 0x57494E44;  // 'WIND'
constexpr UInt32 kControlMagic = 0x434E544C; // 'CNTL'
constexpr UInt32 kDialogMagic = 0x444C4F47;  // 'DLOG'
} // namespace tb

namespace tb {
// On Windows the compatibility library's window record begins the window: its kind and the next
// window of the list sit where the host's plug-ins read them.
#if defined(KV_TARGET_WIN64)
constexpr size_t kRecordKindOffset = 136, kRecordNextOffset = 200, kWindowRecordSize = 208;
#elif defined(KV_TARGET_WIN32)
constexpr size_t kRecordKindOffset = 108, kRecordNextOffset = 144, kWindowRecordSize = 148;
#endif
} // namespace tb

struct OpaqueWindowPtr {
#if defined(KV_TARGET_WIN)
    alignas(8) UInt8 record[tb::kWindowRecordSize] = {};
#endif
    UInt32 magic = tb::kWindowMagic;
    GrafPtr port = nullptr;
    Rect content = {0, 0, 0, 0}; // global
    bool visible = false;
    bool hilited = false;
    bool titled = false;
    short procID = 0;
    short kind = kApplicationWindowKind;
    WindowClass windowClass = kDocumentWindowClass;
    WindowAttributes attributes = 0;
    long refCon = 0;
    std::string title;
    tb::Bands updateRgn; // local
    bool inUpdate = false;
    tb::Bands savedVis;
    std::vector<ControlRef> controls; // in creation order; the last is on top
    DialogRef dialog = nullptr;
    OpaqueEventTargetRef* target = nullptr;
    void* nativeWindow = nullptr; // the native window the host shows this window in
};

struct OpaqueControlRef {
    UInt32 magic = tb::kControlMagic;
    WindowRef owner = nullptr;
    Rect bounds = {0, 0, 0, 0};
    std::string title;
    SInt32 value = 0;
    SInt32 minimum = 0;
    SInt32 maximum = 0;
    short procID = 0;
    bool visible = true;
    short hilite = 0; // 0 active, 255 inactive, otherwise the highlighted part
    long refCon = 0;
    UInt32 command = 0;
    bool indeterminate = false;
    OpaqueMenuRef* menu = nullptr; // pop-up buttons
    ControlFontStyleRec font = {};
};

namespace tb {

struct DialogItem {
    DialogItemType type = userItem;
    Handle handle = nullptr; // text items: the text; controls: the ControlRef; user items: the procedure
    Rect box = {0, 0, 0, 0};
    bool hidden = false;
    SInt16 resID = 0; // icon and picture items
};

} // namespace tb

struct OpaqueDialogPtr {
    UInt32 magic = tb::kDialogMagic;
    WindowRef window = nullptr;
    std::vector<tb::DialogItem> items;
    DialogItemIndex defaultItem = 0;
    DialogItemIndex cancelItem = 0;
    Handle itemList = nullptr; // the dialog's copy of its DITL
};

namespace tb {

// The window when it is live, else null.
WindowRef LiveWindow(WindowRef window);
ControlRef LiveControl(ControlRef control);
DialogRef LiveDialog(DialogRef dialog);
// Adds the items of a DITL after the dialog's own, their boxes moved by the offset.
bool AppendItems(DialogRef dialog, Handle ditl, Point offset);
const std::vector<WindowRef>& WindowList(); // front to back
// Windows builds: each window's record (kind, next window) and the list head brought up to date.
void SyncWindowRecords();
// Tells the watcher of native surfaces that this window's pixels moved or went (NativeSurfaces.cpp).
void NativeSurfaceChanged(WindowRef window);
// The frontmost visible window with a pending update, or null.
WindowRef WindowNeedingUpdate();
short MenuBarHeight();
// Controls, for the window and dialog managers.
void DisposeControlsOf(WindowRef window);
ControlPartCode HitPart(ControlRef c, Point local);
// Dialogs, for the window manager (a dialog window disposed directly takes its dialog with it).
void ForgetDialog(DialogRef dialog);
// Events: the first queued mouse-up (removed), for tracking a click; false when none is queued.
bool TakeMouseUp(EventRecord& event);
Point MouseLocation();
// Puts an event back at the head of the queue.
void PushEventFront(const EventRecord& event);
void SetButtonState(bool down);
// The Carbon event target of a window (made on demand) and its disposal with the window.
OpaqueEventTargetRef* WindowTarget(WindowRef window);
void DisposeWindowTarget(WindowRef window);
void ResetCarbonEvents();
void ResetMenus();
void ResetDialogManager();

} // namespace tb
