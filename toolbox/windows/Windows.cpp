// Window Manager: windows with a 32-bit backing store in window-local coordinates, the front-to-back
// window list, update regions (a visible window's invalid area becomes an update event), and hit testing.
#include <algorithm>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"
#include "internal/WindowsInternal.h"

namespace tb {

namespace {

struct WindowState {
    // Holds hidden windows as well as visible ones. A window is live exactly while it is in this
    // list, which is what LiveWindow tests.
    std::vector<WindowRef> windows; // front to back
};

WindowState& State() {
    static WindowState state;
    return state;
}

// Decides whether a title bar is added above the content; a procID not listed here gets one.
bool Titled(short procID) {
    switch (procID) {
    case dBoxProc:
    case plainDBox:
    case altDBoxProc:
        return false;
    default:
        return true;
    }
}

Rect LocalBounds(WindowRef w) {
    Rect r = {0, 0, SInt16(w->content.bottom - w->content.top), SInt16(w->content.right - w->content.left)};
    return r;
}

// The content plus the title bar above it, in global coordinates. Sides and bottom have no frame,
// and without a title the two rectangles are equal.
Rect StructureRect(WindowRef w) {
    Rect r = w->content;
    if (w->titled) r.top = SInt16(r.top - kTBWindowTitleBarHeight);
    return r;
}

// Backing pixels of the content's size, white.
bool MakeBacking(WindowRef w) {
    GrafPtr port = w->port;
    Rect local = LocalBounds(w);
    long width = local.right, height = local.bottom;
    long rowBytes = width * 4;
    // The row length must fit below the flag bits of rowBytes. At 4 bytes a pixel, a width of 4095
    // gives 16380 and passes, while 4096 gives 16384 and is refused.
    if (rowBytes > 0x3FFE) return false;
    Handle pixels = NewHandle(Size(rowBytes * (height > 0 ? height : 0)));
    if (!pixels) return false;
    for (long i = 0; i < rowBytes * height; ++i)
        (*pixels)[i] = char(0xFF);
    if (!port->pixMap) {
        port->pixMap = reinterpret_cast<PixMapHandle>(NewHandleClear(sizeof(PixMap)));
        if (!port->pixMap) {
            DisposeHandle(pixels);
            return false;
        }
        port->ownsPixMap = true;
    }
    // Frees whatever pixels the port still holds; SizeWindow clears this field beforehand to keep
    // the old ones.
    if (port->pixels) DisposeHandle(port->pixels);
    port->pixels = pixels;
    PixMap& pm = **port->pixMap;
    // The high bit marks the record as a PixMap rather than a BitMap, so readers must mask it off
    // to get the row length.
    pm.rowBytes = SInt16(0x8000 | rowBytes);
    pm.bounds = local;
    // The bounds follow the port's origin, so a pixel has the same coordinates in the map as in
    // portRect.
    OffsetRect(&pm.bounds, port->portRect.left, port->portRect.top);
    pm.hRes = pm.vRes = 72 << 16;
    pm.pixelType = RGBDirect;
    pm.pixelSize = 32;
    pm.cmpCount = 3;
    pm.cmpSize = 8;
    pm.pixelFormat = k32ARGBPixelFormat;
    pm.baseAddr = *pixels;
    return true;
}

// A behind of -1 means the front and null means the back. A window that is not in the list also
// means the back.
void PlaceInList(WindowRef w, WindowRef behind) {
    std::vector<WindowRef>& list = State().windows;
    // Taken out first, so moving a window that is already listed never leaves it there twice.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (behind == reinterpret_cast<WindowRef>(-1)) {
        list.insert(list.begin(), w);
    } else {
        auto it = behind ? std::find(list.begin(), list.end(), behind) : list.end();
        list.insert(it == list.end() ? list.end() : it + 1, w);
    }
    // The records hold the list head and each window's successor, so they must be rewritten after
    // every change of order.
    SyncWindowRecords();
}

// Replaces the update region rather than adding to it, as the whole port already covers anything
// that was there.
void InvalidateAll(WindowRef w) {
    w->updateRgn = RectBands(w->port->portRect);
}

} // namespace

// Only compares pointers, so it may be given a disposed window; callers use it before touching any
// field.
WindowRef LiveWindow(WindowRef window) {
    if (!window) return nullptr;
    const std::vector<WindowRef>& list = State().windows;
    return std::find(list.begin(), list.end(), window) != list.end() ? window : nullptr;
}

const std::vector<WindowRef>& WindowList() {
    return State().windows;
}

// The frontmost window with something to draw is served first. A hidden window keeps its update
// region but yields no event until shown.
WindowRef WindowNeedingUpdate() {
    for (WindowRef w : State().windows)
        if (w->visible && !w->updateRgn.empty()) return w;
    return nullptr;
}

void ResetWindows() {
    ResetDialogManager();
    // DisposeWindow takes the window out of the list, which is what ends this loop. The event
    // targets go with their windows, leaving only the shared ones to ResetCarbonEvents.
    while (!State().windows.empty())
        DisposeWindow(State().windows.front());
    ResetCarbonEvents();
    ResetMenus();
}

// The window a reference names: the window, or its port, which stands for it as the windows of the
// Windows host library begin with their port.
WindowRef WindowOrItsPort(WindowRef window) {
    if (LiveWindow(window)) return window;
    GrafPtr port = LivePort(reinterpret_cast<GrafPtr>(window));
    return port && port->kind == PortKind::Window ? port->window : nullptr;
}

} // namespace tb

using tb::LiveWindow;

WindowRef NewCWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                     short procID, WindowRef behind, Boolean goAwayFlag, long refCon) {
    (void)wStorage;
    (void)goAwayFlag;
    // An empty rectangle is accepted; only an inverted one is refused.
    if (!boundsRect || boundsRect->right < boundsRect->left || boundsRect->bottom < boundsRect->top)
        return nullptr;
    WindowRef w = new OpaqueWindowPtr;
    w->content = *boundsRect;
    w->procID = procID;
    w->titled = tb::Titled(procID);
    w->refCon = refCon;
    if (title) w->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
    w->port = tb::NewPortRecord(tb::PortKind::Window);
    w->port->window = w;
    w->port->portRect = tb::LocalBounds(w);
    // The whole port is visible to drawing even if other windows lie in front, since each window
    // has its own backing pixels.
    w->port->visRgn = tb::RectBands(w->port->portRect);
    // Point takes the vertical value first, hence top before left. MoveWindow must keep this equal
    // to the content's corner.
    w->port->globalOrigin = Point{boundsRect->top, boundsRect->left};
    // Done before the window enters the list, so a failure has only the port and the record to
    // undo.
    if (!tb::MakeBacking(w)) {
        tb::DisposePortRecord(w->port);
        delete w;
        return nullptr;
    }
    tb::PlaceInList(w, behind);
    if (visible) {
        // Only a visible window is marked for drawing now; for a hidden one ShowWindow does it
        // later.
        w->visible = true;
        tb::InvalidateAll(w);
    }
    return w;
}

WindowRef NewWindow(void* wStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                    short theProc, WindowRef behind, Boolean goAwayFlag, long refCon) {
    return NewCWindow(wStorage, boundsRect, title, visible, theProc, behind, goAwayFlag, refCon);
}

// The window starts hidden, in front of all others, and needs ShowWindow before it gets update
// events.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow) {
    if (!outWindow || !contentBounds) return paramErr;
    short procID = documentProc;
    switch (windowClass) {
    case kAlertWindowClass:
    case kModalWindowClass:
        procID = dBoxProc;
        break;
    case kPlainWindowClass:
        procID = plainDBox;
        break;
    case kMovableAlertWindowClass:
    case kMovableModalWindowClass:
        procID = movableDBoxProc;
        break;
    default:
        break;
    }
    *outWindow =
        NewCWindow(nullptr, contentBounds, nullptr, false, procID, reinterpret_cast<WindowRef>(-1), false, 0);
    // Any refusal by NewCWindow is reported this way, whether the cause was the size, the shape of
    // the bounds or memory.
    if (!*outWindow) return memFullErr;
    (*outWindow)->windowClass = windowClass;
    (*outWindow)->attributes = attributes;
    return noErr;
}

OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes) {
    if (!LiveWindow(window) || !outAttributes) return errInvalidWindowPtr;
    *outAttributes = window->attributes;
    return noErr;
}

void DisposeWindow(WindowRef window) {
    if (!LiveWindow(window)) return;
    // The dialog, controls and event target go first, while the window is still live and its port
    // still exists.
    if (window->dialog) tb::ForgetDialog(window->dialog);
    tb::DisposeControlsOf(window);
    tb::DisposeWindowTarget(window);
    std::vector<WindowRef>& list = tb::State().windows;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    tb::SyncWindowRecords();
    // Comes after the removal from the list and before the port is freed: a watcher that asks for
    // the surface at this point no longer finds the window, so it cannot pick up pixels about to
    // go.
    tb::NativeSurfaceChanged(window);
    tb::DisposePortRecord(window->port);
    window->magic = 0;
    delete window;
}

Boolean IsValidWindowPtr(WindowRef possibleWindow) {
    return LiveWindow(possibleWindow) != nullptr;
}

void ShowWindow(WindowRef window) {
    // A window already visible is left alone, so a repeated call does not cause a redraw.
    if (!LiveWindow(window) || window->visible) return;
    window->visible = true;
    tb::InvalidateAll(window);
}

void HideWindow(WindowRef window) {
    if (!LiveWindow(window)) return;
    window->visible = false;
}

// Changes visibility without changing the order or the highlighting.
void ShowHide(WindowRef window, Boolean showFlag) {
    if (showFlag)
        ShowWindow(window);
    else
        HideWindow(window);
}

Boolean IsWindowVisible(WindowRef window) {
    return LiveWindow(window) && window->visible;
}

void SelectWindow(WindowRef window) {
    if (!LiveWindow(window)) return;
    // Clears the mark everywhere first, so exactly one window is highlighted afterwards.
    // BringToFront changes the order only.
    for (WindowRef w : tb::WindowList())
        w->hilited = false;
    window->hilited = true;
    tb::PlaceInList(window, reinterpret_cast<WindowRef>(-1));
}

void BringToFront(WindowRef window) {
    if (LiveWindow(window)) tb::PlaceInList(window, reinterpret_cast<WindowRef>(-1));
}

void SendBehind(WindowRef window, WindowRef behindWindow) {
    // Sending a window behind itself is ignored. A null or no longer live behindWindow sends it to
    // the back.
    if (LiveWindow(window) && window != behindWindow) tb::PlaceInList(window, LiveWindow(behindWindow));
}

void HiliteWindow(WindowRef window, Boolean fHilite) {
    if (LiveWindow(window)) window->hilited = fHilite;
}

Boolean IsWindowHilited(WindowRef window) {
    window = tb::WindowOrItsPort(window);
    return window && window->hilited;
}

// Hidden windows are skipped, so this can differ from the head that GetWindowList returns.
WindowRef FrontWindow(void) {
    for (WindowRef w : tb::WindowList())
        if (w->visible) return w;
    return nullptr;
}

WindowRef FrontNonFloatingWindow(void) {
    for (WindowRef w : tb::WindowList())
        if (w->visible && w->windowClass != kFloatingWindowClass) return w;
    return nullptr;
}

WindowRef GetWindowList(void) {
    const std::vector<WindowRef>& list = tb::WindowList();
    return list.empty() ? nullptr : list.front();
}

// Works for hidden windows too, and returns null for the last window as well as for one not in the
// list.
WindowRef GetNextWindow(WindowRef window) {
    const std::vector<WindowRef>& list = tb::WindowList();
    auto it = std::find(list.begin(), list.end(), window);
    if (it == list.end() || ++it == list.end()) return nullptr;
    return *it;
}

void MoveWindow(WindowRef window, short hGlobal, short vGlobal, Boolean front) {
    if (!LiveWindow(window)) return;
    // Shifts by the difference, which keeps the size. Moving the content from left 100 to hGlobal
    // 130 offsets it by 30. The pixels and local coordinates are unaffected.
    OffsetRect(&window->content, SInt16(hGlobal - window->content.left),
               SInt16(vGlobal - window->content.top));
    window->port->globalOrigin = Point{window->content.top, window->content.left};
    if (front) SelectWindow(window);
}

// Only the right and bottom edges move; the top left corner stays fixed in both global and local
// coordinates.
void SizeWindow(WindowRef window, short w, short h, Boolean fUpdate) {
    if (!LiveWindow(window) || w < 0 || h < 0) return;
    Rect old = window->content;
    window->content.right = SInt16(window->content.left + w);
    window->content.bottom = SInt16(window->content.top + h);
    GrafPtr port = window->port;
    port->portRect.right = SInt16(port->portRect.left + w);
    port->portRect.bottom = SInt16(port->portRect.top + h);
    // Keep what was drawn where it still fits.
    Handle oldPixels = port->pixels;
    // Detached so that MakeBacking does not dispose the old pixels, which are needed for the copy
    // below or for going back.
    port->pixels = nullptr;
    // A copy of the record, because MakeBacking overwrites the port's pixel map in place and the
    // old bounds and row length would be lost.
    PixMap oldMap = **port->pixMap;
    oldMap.baseAddr = oldPixels ? *oldPixels : nullptr;
    if (!tb::MakeBacking(window)) {
        // The pixel map was not changed, so restoring the handle and both rectangles brings back
        // the earlier state completely.
        port->pixels = oldPixels;
        window->content = old;
        port->portRect.right = SInt16(port->portRect.left + (old.right - old.left));
        port->portRect.bottom = SInt16(port->portRect.top + (old.bottom - old.top));
        return;
    }
    tb::PixelTarget src, dst;
    if (tb::TargetFromBits(reinterpret_cast<const BitMap*>(&oldMap), src) &&
        tb::TargetFromBits(reinterpret_cast<const BitMap*>(*port->pixMap), dst)) {
        Rect common;
        // Both maps share the port's coordinates, so the common rectangle serves as source and
        // destination and the drawing keeps its place.
        if (SectRect(&src.bounds, &dst.bounds, &common))
            tb::CopyPixels(src, dst, common, common, srcCopy, nullptr, RGBColor{0, 0, 0},
                           RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    }
    if (oldPixels) DisposeHandle(oldPixels);
    // Sent once the new pixels are installed, so a watcher that asks again gets the new address
    // and size.
    tb::NativeSurfaceChanged(window);
    port->visRgn = tb::RectBands(port->portRect);
    // Drops the parts of the old update region that a smaller window no longer has.
    window->updateRgn = tb::CombineBands(window->updateRgn, tb::RectBands(port->portRect), tb::RgnOp::Sect);
    if (fUpdate) {
        // Only the newly exposed area needs drawing: growing from 100 by 100 to 150 by 100 adds
        // the strip from 100 to 150. If there were no old pixels to read, the whole port is added.
        tb::Bands added =
            tb::CombineBands(tb::RectBands(port->portRect),
                             src.base ? tb::RectBands(src.bounds) : tb::Bands(), tb::RgnOp::Diff);
        window->updateRgn = tb::CombineBands(window->updateRgn, added, tb::RgnOp::Union);
    }
}

CGrafPtr GetWindowPort(WindowRef window) {
    return LiveWindow(window) ? window->port : nullptr;
}

WindowRef GetWindowFromPort(CGrafPtr port) {
    GrafPtr p = tb::LivePort(port);
    return p && p->kind == tb::PortKind::Window ? p->window : nullptr;
}

void SetPortWindowPort(WindowRef window) {
    if (LiveWindow(window)) SetPort(window->port);
}

Rect* GetWindowPortBounds(WindowRef window, Rect* bounds) {
    if (!bounds) return bounds;
    *bounds = LiveWindow(window) ? window->port->portRect : Rect{0, 0, 0, 0};
    return bounds;
}

// Accepts the window's port in place of the window, as GetWindowRegion and IsWindowHilited do.
// Results are global.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds) {
    window = tb::WindowOrItsPort(window);
    if (!window) return errInvalidWindowPtr;
    if (!globalBounds) return paramErr;
    switch (regionCode) {
    case kWindowContentRgn:
    case kWindowGlobalPortRgn:
        *globalBounds = window->content;
        return noErr;
    case kWindowStructureRgn:
        *globalBounds = tb::StructureRect(window);
        return noErr;
    case kWindowTitleBarRgn:
    case kWindowDragRgn:
        // Without a title bar there is no such region, so this is an error rather than an empty
        // rectangle.
        if (!window->titled) return paramErr;
        *globalBounds = Rect{SInt16(window->content.top - kTBWindowTitleBarHeight), window->content.left,
                             window->content.top, window->content.right};
        return noErr;
    default:
        return paramErr;
    }
}

OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds) {
    if (!LiveWindow(window)) return errInvalidWindowPtr;
    if (!globalBounds) return paramErr;
    Rect content = *globalBounds;
    // Structure bounds include the title bar, so the content starts lower by its height. An
    // untitled window's structure is its content and is used unchanged.
    if (regionCode == kWindowStructureRgn && window->titled)
        content.top = SInt16(content.top + kTBWindowTitleBarHeight);
    else if (regionCode != kWindowContentRgn && regionCode != kWindowStructureRgn)
        return paramErr;
    // Moving sets the top left corner and sizing then measures from it, so the steps must stay in
    // this order.
    MoveWindow(window, content.left, content.top, false);
    SizeWindow(window, SInt16(content.right - content.left), SInt16(content.bottom - content.top), true);
    return noErr;
}

OSStatus GetWindowRegion(WindowRef window, WindowRegionCode inRegionCode, RgnHandle ioWinRgn) {
    window = tb::WindowOrItsPort(window);
    if (!window) return errInvalidWindowPtr;
    if (!ioWinRgn) return paramErr;
    if (inRegionCode == kWindowUpdateRgn) {
        // The update region is kept in port coordinates. With content at left 100 and a port
        // origin of 20, it moves by 80 to become global.
        tb::Bands global =
            tb::OffsetBands(window->updateRgn, window->content.left - window->port->portRect.left,
                            window->content.top - window->port->portRect.top);
        return tb::WriteRegion(ioWinRgn, global) ? noErr : memFullErr;
    }
    Rect r;
    // The opaque region is answered with the structure rectangle; region codes GetWindowBounds
    // does not know return its error.
    OSStatus err = GetWindowBounds(
        window, inRegionCode == kWindowOpaqueRgn ? WindowRegionCode(kWindowStructureRgn) : inRegionCode, &r);
    if (err != noErr) return err;
    return tb::WriteRegion(ioWinRgn, tb::RectBands(r)) ? noErr : memFullErr;
}

short GetWindowKind(WindowRef window) {
    return LiveWindow(window) ? window->kind : 0;
}

void SetWindowKind(WindowRef window, short kind) {
    if (!LiveWindow(window)) return;
    window->kind = kind;
    // The kind is also kept in the record that is read without a call, so that copy has to follow.
    tb::SyncWindowRecords();
}

OSStatus GetWindowClass(WindowRef window, WindowClass* outClass) {
    if (!LiveWindow(window)) return errInvalidWindowPtr;
    if (outClass) *outClass = window->windowClass;
    return noErr;
}

long GetWRefCon(WindowRef window) {
    return LiveWindow(window) ? window->refCon : 0;
}

void SetWRefCon(WindowRef window, long data) {
    if (LiveWindow(window)) window->refCon = data;
}

void SetWTitle(WindowRef window, ConstStr255Param title) {
    if (LiveWindow(window) && title) window->title.assign(reinterpret_cast<const char*>(title + 1), title[0]);
}

void GetWTitle(WindowRef window, Str255 title) {
    if (!title) return;
    title[0] = 0;
    if (!LiveWindow(window)) return;
    // A Pascal string holds its length in one byte, so longer titles are cut at 255.
    size_t n = std::min<size_t>(window->title.size(), 255);
    title[0] = UInt8(n);
    std::copy(window->title.begin(), window->title.begin() + n, title + 1);
}

short FindWindow(Point thePoint, WindowRef* window) {
    if (window) *window = nullptr;
    // The menu bar lies over every window, so it is tested first. At a height of 22, rows 0 to 21
    // belong to it at any horizontal position.
    if (thePoint.v >= 0 && thePoint.v < tb::MenuBarHeight()) return inMenuBar;
    for (WindowRef w : tb::WindowList()) {
        if (!w->visible) continue;
        if (PtInRect(thePoint, &w->content)) {
            if (window) *window = w;
            return inContent;
        }
        Rect structure = tb::StructureRect(w);
        // The content has already been ruled out, so a hit here can only be in the title bar.
        if (PtInRect(thePoint, &structure)) {
            if (window) *window = w;
            return inDrag;
        }
    }
    return inDesk;
}

OSStatus InvalWindowRect(WindowRef window, const Rect* bounds) {
    if (!LiveWindow(window)) return errInvalidWindowPtr;
    if (!bounds) return paramErr;
    tb::Bands area =
        tb::CombineBands(tb::RectBands(*bounds), tb::RectBands(window->port->portRect), tb::RgnOp::Sect);
    window->updateRgn = tb::CombineBands(window->updateRgn, area, tb::RgnOp::Union);
    return noErr;
}

OSStatus InvalWindowRgn(WindowRef window, RgnHandle region) {
    if (!LiveWindow(window)) return errInvalidWindowPtr;
    if (!region) return paramErr;
    tb::Bands area =
        tb::CombineBands(tb::RegionBands(region), tb::RectBands(window->port->portRect), tb::RgnOp::Sect);
    window->updateRgn = tb::CombineBands(window->updateRgn, area, tb::RgnOp::Union);
    return noErr;
}

// Takes the area out of the update region; once nothing is left, the window stops producing update
// events. The rectangle is in port coordinates.
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds) {
    if (!LiveWindow(window)) return errInvalidWindowPtr;
    if (!bounds) return paramErr;
    window->updateRgn = tb::CombineBands(window->updateRgn, tb::RectBands(*bounds), tb::RgnOp::Diff);
    return noErr;
}

OSStatus ValidWindowRgn(WindowRef window, RgnHandle region) {
    if (!LiveWindow(window)) return errInvalidWindowPtr;
    if (!region) return paramErr;
    window->updateRgn = tb::CombineBands(window->updateRgn, tb::RegionBands(region), tb::RgnOp::Diff);
    return noErr;
}

void BeginUpdate(WindowRef window) {
    // A nested call is ignored; otherwise the already narrowed region would be saved over the real
    // one and EndUpdate could not restore it.
    if (!LiveWindow(window) || window->inUpdate) return;
    // Drawing is limited to what needed it; the update region is then empty.
    window->inUpdate = true;
    window->savedVis = window->port->visRgn;
    // Has to be computed before the update region is cleared on the next line.
    window->port->visRgn = tb::CombineBands(window->port->visRgn, window->updateRgn, tb::RgnOp::Sect);
    window->updateRgn.clear();
}

void EndUpdate(WindowRef window) {
    // Without a matching BeginUpdate there is no saved region to put back, so the call does
    // nothing.
    if (!LiveWindow(window) || !window->inUpdate) return;
    window->port->visRgn = window->savedVis;
    window->inUpdate = false;
}

void DrawGrowIcon(WindowRef window) {
    (void)window;
}

long TBWindows_Count(void) {
    return long(tb::WindowList().size());
}

void InvalRect(const Rect* badRect) {
    GrafPtr port = nullptr;
    GetPort(&port);
    // The classic call names no window, so the current port decides; a port that is not a window's
    // is ignored.
    WindowRef window = GetWindowFromPort(port);
    if (window) InvalWindowRect(window, badRect);
}
