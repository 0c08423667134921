// Graphics ports: QuickDraw's state object, the current port and device, the desk port that is current
// before any other, the main screen's device, and the accessors of a port's settings.
#include <cstring>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/QDInternal.h"
#include "internal/Reset.h"

namespace tb {

namespace {

// One static QDState holds the set of created ports, the current port and device, the cached main
// device and the desk port. The last two are made on first use, so no start-up call is needed.
// Accessors pass their port through LivePort, which looks the pointer up before it is followed,
// and a dead port gets a neutral answer or is ignored. NewPortRecord and DisposePortRecord are the
// pair that adds ports to the set and takes them out, and ResetQuickDraw empties it and returns
// the state to its defaults. Clip and visible areas are stored as bands and turned into region
// handles only at the calls that exchange them.
const Rect kWideOpen = {-32767, -32767, 32767, 32767};

// Constructed on first call, so code that runs during static initialisation can use it too.
QDState& State() {
    static QDState state;
    return state;
}

Rect ScreenRect() {
    QDState& s = State();
    // Rect runs top, left, bottom, right, so the height comes before the width.
    Rect r = {0, 0, s.screenHeight, s.screenWidth};
    return r;
}

} // namespace

QDState& QD() {
    return State();
}

void SetQDError(QDErr err) {
    State().error = err;
}

// The main screen's device and pixel map live in static storage, not in the counted heap: they exist
// for the whole run, so a test's count of live blocks never sees them appear.
GDHandle MainDevice() {
    QDState& s = State();
    if (s.mainDevice) return s.mainDevice;
    static GDevice device;
    static PixMap pixMap;
    static GDPtr devicePtr;
    static PixMapPtr pixMapPtr;
    // The records are cleared because ResetQuickDraw forgets the cached handle and the next call
    // fills the same storage again.
    device = GDevice();
    pixMap = PixMap();
    devicePtr = &device;
    pixMapPtr = &pixMap;
    // The high bit marks the record as a PixMap rather than a BitMap; the row length itself is
    // zero.
    pixMap.rowBytes = SInt16(0x8000);
    pixMap.bounds = ScreenRect();
    // Resolution is 16.16 fixed point, here 72 dots per inch.
    pixMap.hRes = pixMap.vRes = 72 << 16;
    pixMap.pixelType = RGBDirect;
    pixMap.pixelSize = 32;
    pixMap.cmpCount = 3;
    pixMap.cmpSize = 8;
    pixMap.pixelFormat = k32ARGBPixelFormat;
    device.gdType = 2; // direct device
    device.gdPMap = &pixMapPtr;
    device.gdRect = ScreenRect();
    device.gdFlags = SInt16(0x8000 | 0x0800 | 0x0001); // main screen, screen device, colour
    s.mainDevice = &devicePtr;
    return s.mainDevice;
}

// The desk port is kept out of the set of ports, so it is not counted as live, DisposePortRecord
// ignores it, and ResetQuickDraw deletes it separately.
GrafPtr DeskPort() {
    QDState& s = State();
    if (s.deskPort) return s.deskPort;
    GDHandle gd = MainDevice();
    GrafPtr p = new OpaqueGrafPtr;
    p->kind = PortKind::Desk;
    p->device = gd;
    p->pixMap = gd ? (**gd).gdPMap : nullptr;
    p->portRect = ScreenRect();
    p->visRgn = RectBands(p->portRect);
    p->clipRgn = RectBands(kWideOpen);
    s.deskPort = p;
    return p;
}

// Looks the pointer up by value without following it, so a port already disposed can be passed and
// yields null. Callers must not read the port's fields before this test.
GrafPtr LivePort(GrafPtr port) {
    if (!port) return nullptr;
    QDState& s = State();
    if (port == s.deskPort) return port;
    return s.ports.count(port) ? port : nullptr;
}

GrafPtr CurrentPort() {
    QDState& s = State();
    if (!s.port) s.port = DeskPort();
    return s.port;
}

GrafPtr PortOfPixMap(PixMapHandle pm) {
    if (!pm) return nullptr;
    // Ownership is tested too, because plain ports share the main device's pixel map and a match
    // on the handle alone could name the wrong port.
    for (GrafPtr p : State().ports)
        if (p->pixMap == pm && p->ownsPixMap) return p;
    return nullptr;
}

// The new port is registered at once but has no pixel map, bounds or visible area yet; the caller
// fills them in, as CreateNewPort does.
GrafPtr NewPortRecord(PortKind kind) {
    GrafPtr p = new OpaqueGrafPtr;
    p->kind = kind;
    p->device = MainDevice();
    p->clipRgn = RectBands(kWideOpen);
    State().ports.insert(p);
    return p;
}

// Copies the current address of the pixel block into the pixel map. The block can move whenever
// memory is allocated, so this has to run again before baseAddr is used.
void SyncBaseAddr(GrafPtr port) {
    if (port && port->pixels && port->pixMap && *port->pixMap) (**port->pixMap).baseAddr = *port->pixels;
}

void DisposePortRecord(GrafPtr port) {
    QDState& s = State();
    // A second disposal of the same pointer, or the desk port, ends here.
    if (!s.ports.count(port)) return;
    s.ports.erase(port);
    // The current port and device are replaced before anything is released, so the shared state
    // does not keep a pointer to freed memory.
    if (s.port == port) s.port = DeskPort();
    if (port->ownsDevice && s.device == port->device) s.device = MainDevice();
    DisposeRecorder(port);
    delete port->rgnSave;
    if (port->ownsPixMap && port->pixMap) {
        // The colour table goes first, because its handle is stored inside the pixel map.
        if ((**port->pixMap).pmTable) DisposeHandle(reinterpret_cast<Handle>((**port->pixMap).pmTable));
        DisposeHandle(reinterpret_cast<Handle>(port->pixMap));
    }
    if (port->pixels) DisposeHandle(port->pixels);
    if (port->ownsDevice && port->device) DisposeHandle(reinterpret_cast<Handle>(port->device));
    port->magic = 0;
    delete port;
}

void ResetQuickDraw() {
    QDState& s = State();
    // Each disposal erases the entry, so the loop takes the first one afresh instead of holding an
    // iterator.
    while (!s.ports.empty())
        DisposePortRecord(*s.ports.begin());
    // Comes after the loop, since disposing of the current port makes the desk port current and
    // may even create it.
    if (s.deskPort) delete s.deskPort;
    // Also forgets the current port, the main device, the cursors and the screen size.
    s = QDState();
}

} // namespace tb

using tb::CurrentPort;
using tb::LivePort;

void GetPort(GrafPtr* port) {
    if (port) *port = CurrentPort();
}

// A null or dead port leaves the current one in place. The device is not changed; SetGWorld
// handles both.
void SetPort(GrafPtr port) {
    if (LivePort(port)) tb::QD().port = port;
}

Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort) {
    GrafPtr old = CurrentPort();
    if (outOldPort) *outOldPort = old;
    SetPort(inNewPort);
    return old != inNewPort;
}

void GetGWorld(CGrafPtr* port, GDHandle* gdh) {
    if (port) *port = CurrentPort();
    if (gdh) *gdh = GetGDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
    GrafPtr p = LivePort(port);
    if (!p) return;
    tb::QDState& s = tb::QD();
    s.port = p;
    // An offscreen world brings its own device and gdh is ignored. For other ports gdh is used,
    // and null keeps the device already set.
    if (p->kind == tb::PortKind::GWorld)
        s.device = p->device;
    else if (gdh)
        s.device = gdh;
}

GDHandle GetGDevice(void) {
    tb::QDState& s = tb::QD();
    return s.device ? s.device : tb::MainDevice();
}

void SetGDevice(GDHandle gdh) {
    if (gdh) tb::QD().device = gdh;
}

GDHandle GetMainDevice(void) {
    return tb::MainDevice();
}

// A walk over the devices starts here and ends at the first GetNextDevice.
GDHandle GetDeviceList(void) {
    return tb::MainDevice();
}

GDHandle GetNextDevice(GDHandle curDevice) {
    (void)curDevice;
    return nullptr; // one screen
}

// Reading the code does not clear it.
QDErr QDError(void) {
    return tb::QD().error;
}

Boolean IsValidPort(CGrafPtr port) {
    return LivePort(port) != nullptr;
}

CGrafPtr CreateNewPort(void) {
    GrafPtr p = tb::NewPortRecord(tb::PortKind::Plain);
    GDHandle gd = tb::MainDevice();
    // This is the main device's own handle, shared and not copied, so disposing of a plain port
    // must not release it.
    p->pixMap = gd ? (**gd).gdPMap : nullptr;
    p->portRect = gd ? (**gd).gdRect : Rect{0, 0, 0, 0};
    p->visRgn = tb::RectBands(p->portRect);
    return p;
}

void DisposePort(CGrafPtr port) {
    // Offscreen worlds and the desk port are refused by kind.
    if (LivePort(port) && port->kind == tb::PortKind::Plain) tb::DisposePortRecord(port);
}

Boolean IsPortColor(CGrafPtr port) {
    return LivePort(port) != nullptr;
}

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
    if (!rect) return rect;
    *rect = LivePort(port) ? port->portRect : Rect{0, 0, 0, 0};
    return rect;
}

// Changes portRect alone, whereas SetOrigin moves the visible area and an owned pixel map's bounds
// along with it.
void SetPortBounds(CGrafPtr port, const Rect* rect) {
    if (LivePort(port) && rect) port->portRect = *rect;
}

PixMapHandle GetPortPixMap(CGrafPtr port) {
    return LivePort(port) ? port->pixMap : nullptr;
}

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) {
    if (!LivePort(port) || !port->pixMap) return nullptr;
    // The pointer goes straight into the handle's block, so it holds only until that block moves.
    return reinterpret_cast<const BitMap*>(*port->pixMap);
}

// Fills the caller's region and returns it; for a dead port the region keeps its old contents.
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
    if (LivePort(port)) tb::WriteRegion(visRgn, port->visRgn);
    return visRgn;
}

void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn) {
    // The area is converted to bands, so later edits to the caller's region have no effect. A
    // region that cannot be read becomes an empty area.
    if (LivePort(port) && visRgn) port->visRgn = tb::RegionBands(visRgn);
}

RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
    if (LivePort(port)) tb::WriteRegion(clipRgn, port->clipRgn);
    return clipRgn;
}

void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn) {
    if (LivePort(port) && clipRgn) port->clipRgn = tb::RegionBands(clipRgn);
}

RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* foreColor) {
    if (foreColor) *foreColor = LivePort(port) ? port->fg : RGBColor{0, 0, 0};
    return foreColor;
}

RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* backColor) {
    if (backColor) *backColor = LivePort(port) ? port->bg : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    return backColor;
}

// Zero for a dead port is also a valid font id; IsValidPort tells the two apart.
short GetPortTextFont(CGrafPtr port) {
    return LivePort(port) ? port->txFont : 0;
}

Style GetPortTextFace(CGrafPtr port) {
    return LivePort(port) ? port->txFace : 0;
}

short GetPortTextMode(CGrafPtr port) {
    return LivePort(port) ? port->txMode : 0;
}

short GetPortTextSize(CGrafPtr port) {
    // This is the raw setting: zero can also mean the default size, which text measuring takes as
    // 12.
    return LivePort(port) ? port->txSize : 0;
}

Point* GetPortPenSize(CGrafPtr port, Point* penSize) {
    if (penSize) *penSize = LivePort(port) ? port->pnSize : Point{0, 0};
    return penSize;
}

Point* GetPortPenLocation(CGrafPtr port, Point* penLocation) {
    if (penLocation) *penLocation = LivePort(port) ? port->pnLoc : Point{0, 0};
    return penLocation;
}

short GetPortPenMode(CGrafPtr port) {
    return LivePort(port) ? port->pnMode : 0;
}

void GetPortGrafProcs(CGrafPtr port, CQDProcs* procs) {
    if (!procs) return;
    if (LivePort(port) && port->hasProcs)
        *procs = port->procs;
    else
        SetStdCProcs(procs);
}

void SetPortGrafProcs(CGrafPtr port, CQDProcs* procs) {
    if (!LivePort(port)) return;
    // Null switches the hooks off through the flag; the old table stays in the record but is no
    // longer consulted.
    port->hasProcs = procs != nullptr;
    if (procs) port->procs = *procs;
}

void SetStdCProcs(CQDProcs* procs) {
    if (!procs) return;
    // Clears the entries not set below, so that callers can test them for null.
    std::memset(procs, 0, sizeof *procs);
    procs->textProc = StdText;
    procs->lineProc = StdLine;
    procs->rectProc = StdRect;
    procs->rgnProc = StdRgn;
    procs->bitsProc = StdBits;
    procs->commentProc = StdComment;
    procs->getPicProc = StdGetPic;
    procs->putPicProc = StdPutPic;
}

// Renumbers the port's coordinates without moving pixels. With portRect.left at 0, SetOrigin(10,
// 0) makes it 10 and shifts the visible area by 10, while the clip keeps its numbers.
void SetOrigin(short h, short v) {
    GrafPtr p = CurrentPort();
    int dh = h - p->portRect.left, dv = v - p->portRect.top;
    if (!dh && !dv) return;
    OffsetRect(&p->portRect, SInt16(dh), SInt16(dv));
    p->visRgn = tb::OffsetBands(p->visRgn, dh, dv);
    // A shared pixel map is left alone, because its bounds also serve the screen and other ports.
    if (p->ownsPixMap && p->pixMap) OffsetRect(&(**p->pixMap).bounds, SInt16(dh), SInt16(dv));
}

void LocalToGlobal(Point* pt) {
    if (!pt) return;
    GrafPtr p = CurrentPort();
    // With a global origin of 50 and portRect.left at 10, local 15 becomes 15 + 50 - 10 = 55;
    // GlobalToLocal turns 55 back into 15.
    pt->h = SInt16(pt->h + p->globalOrigin.h - p->portRect.left);
    pt->v = SInt16(pt->v + p->globalOrigin.v - p->portRect.top);
}

void GlobalToLocal(Point* pt) {
    if (!pt) return;
    GrafPtr p = CurrentPort();
    pt->h = SInt16(pt->h - p->globalOrigin.h + p->portRect.left);
    pt->v = SInt16(pt->v - p->globalOrigin.v + p->portRect.top);
}

void QDFlushPortBuffer(CGrafPtr port, RgnHandle region) {
    (void)port;
    (void)region;
}

BitMap* GetQDGlobalsScreenBits(BitMap* screenBits) {
    if (!screenBits) return screenBits;
    tb::QDState& s = tb::QD();
    screenBits->baseAddr = nullptr;
    screenBits->rowBytes = 0;
    screenBits->bounds = Rect{0, 0, s.screenHeight, s.screenWidth};
    return screenBits;
}

CGrafPtr GetQDGlobalsThePort(void) {
    return CurrentPort();
}

namespace {
Pattern* FillPattern(Pattern* p, UInt8 even, UInt8 odd) {
    if (p)
        for (int i = 0; i < 8; ++i)
            p->pat[i] = (i % 2) ? odd : even;
    return p;
}
} // namespace

Pattern* GetQDGlobalsBlack(Pattern* black) {
    return FillPattern(black, 0xFF, 0xFF);
}
Pattern* GetQDGlobalsWhite(Pattern* white) {
    return FillPattern(white, 0x00, 0x00);
}
Pattern* GetQDGlobalsGray(Pattern* gray) {
    // Alternate bits, shifted by one on odd rows, form a checkerboard.
    return FillPattern(gray, 0xAA, 0x55);
}
Pattern* GetQDGlobalsLightGray(Pattern* ltGray) {
    // Two of eight bits are set in each row; the dark gray bytes are the exact complements, with
    // six set.
    return FillPattern(ltGray, 0x88, 0x22);
}
Pattern* GetQDGlobalsDarkGray(Pattern* dkGray) {
    return FillPattern(dkGray, 0x77, 0xDD);
}

void TBQD_SetMainScreen(short width, short height) {
    tb::QDState& s = tb::QD();
    if (width <= 0 || height <= 0) return;
    s.screenWidth = width;
    s.screenHeight = height;
    Rect r = {0, 0, height, width};
    // An existing device and desk port are changed in place, so handles already given out stay
    // good. Other ports keep their bounds.
    if (s.mainDevice) {
        (**s.mainDevice).gdRect = r;
        (**(**s.mainDevice).gdPMap).bounds = r;
    }
    if (s.deskPort) {
        s.deskPort->portRect = r;
        s.deskPort->visRgn = tb::RectBands(r);
    }
}

long TBQD_LivePorts(void) {
    return long(tb::QD().ports.size());
}

long TBQD_LiveGWorlds(void) {
    long n = 0;
    for (GrafPtr p : tb::QD().ports)
        if (p->kind == tb::PortKind::GWorld) ++n;
    return n;
}
