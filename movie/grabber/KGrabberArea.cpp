// The video-capture area over the sequence grabber.
#include "movie/grabber/KGrabberArea.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "MacErrors.h"
#include "QTML.h"
#include "Menus.h"
#include "Scrap.h"
#include "TextUtils.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"
#include "imaging/RectUtils.h"
#include "movie/grabber/GrabberAreaPort.h"
#include "movie/area/AreaPlaceholder.h"

// Shows a live capture preview inside a host plug-in area and copies frames from it to the scrap.
// InitAreaPort opens the grabber once for an area in an input form, and nearly everything else
// does nothing while fGrabber is null. Channels sit in a fixed slot table whose rectangles are
// area-relative, while the grabber works in port coordinates, so values are shifted by fAreaRect's
// corner on the way in and out. Idle calls drive the grabber, and a moved or resized area has its
// channels placed again.
CKGrabberAreaManager* gKGrabberAreaManager = nullptr;

namespace {

constexpr OSType kPictFlavor = 0x50494354; // 'PICT'

// The scrap is cleared after the conversion has succeeded, so a picture that can't be converted
// leaves the user's old scrap contents in place.
void PutPictureOnScrap(PicHandle picture) {
    // The grabbed picture is QuickTime's; the scrap takes a host picture.
    PicHandle hostPicture = nullptr;
    if (QTMLPictToASIPict(picture, &hostPicture) != noErr || !hostPicture) return;
    ClearCurrentScrap();
    // The reference is fetched after the clear because ClearCurrentScrap makes earlier scrap
    // references stale.
    ScrapRef scrap = nullptr;
    if (GetCurrentScrap(&scrap) == noErr) {
        HLock(reinterpret_cast<Handle>(hostPicture));
        PutScrapFlavor(scrap, kPictFlavor, 0, GetHandleSize(reinterpret_cast<Handle>(hostPicture)),
                       *hostPicture);
        HUnlock(reinterpret_cast<Handle>(hostPicture));
    }
    DisposeHandle(reinterpret_cast<Handle>(hostPicture));
}

} // namespace

// ---- the area

CKGrabberArea::CKGrabberArea()
    : fVisibleArea(true), fGrabber(nullptr), fPreview(false), fOutput(nullptr), fQTPort(nullptr) {
    std::memset(fChannels, 0, sizeof fChannels);
    for (RgnHandle& r : fRegions)
        r = NewRgn();
}

// Teardown runs from the inside out: the grabber stops, gives up its output and is closed before
// the port it draws in is released.
CKGrabberArea::~CKGrabberArea() {
    for (RgnHandle& r : fRegions)
        if (r) DisposeRgn(r);
    if (fGrabber) {
        SGStop(fGrabber);
        if (fOutput) SGDisposeOutput(fGrabber, fOutput);
        CloseComponent(fGrabber); // closes its channels
    }
    GrabberAreaPort_Release(this);
}

void CKGrabberArea::InitArea(AreaParams* params) {
    CXArea::InitArea(params);
    fProcess = FourD::CurrentProcess();
}

// The fGrabber test makes repeated calls harmless: an area opens one grabber at most. Every
// failure just leaves fGrabber null, and the area then lives on without a preview. On the Mac the
// bound port is fPort itself, so the inherited call comes first.
void CKGrabberArea::InitAreaPort(GrafPtr port, Rect* rect) {
    CXArea::InitAreaPort(port, rect);
    if (fParams.fPrinting || !InInputForm() || fGrabber) return;
    CGrafPtr grabberPort = GrabberAreaPort_Bind(this);
    if (!grabberPort) return;
    SeqGrabComponent grabber = OpenDefaultComponent(SeqGrabComponentType, 0);
    if (!grabber) return;
    if (SGInitialize(grabber) != noErr || SGSetGWorld(grabber, grabberPort, nullptr) != noErr) {
        CloseComponent(grabber);
        return;
    }
    // Stored after both setup calls have worked, so a non-null fGrabber means an initialised
    // component that has a port.
    fGrabber = grabber;
    CalcAreaContentRgn();
}

// Slot numbers start at 1 and the array at 0: slot 1 is fChannels[0] and slot 4 is fChannels[3].
// Numbers outside that range give null, but a free slot still gives a pointer, so callers check
// fChannel themselves.
GrabberChannelSlot* CKGrabberArea::Slot(long slot) {
    return slot >= 1 && slot <= kChannelSlots ? &fChannels[slot - 1] : nullptr;
}

// Takes the lowest free slot: with 1 and 3 in use, the new channel gets 2. On failure *slot stays
// 0, which is no valid slot number. A full table reports the same error as a missing grabber.
OSErr CKGrabberArea::NewChannel(OSType type, long* slot) {
    if (slot) *slot = 0;
    if (!fGrabber) return couldntGetRequiredComponent;
    long free = 0;
    for (long i = 1; i <= kChannelSlots && !free; ++i)
        if (!fChannels[i - 1].fChannel) free = i;
    if (!free) return couldntGetRequiredComponent;
    SGChannel channel = nullptr;
    if (OSErr error = OSErr(SGNewChannel(fGrabber, type, &channel))) return error;
    SGSetChannelRefCon(channel, long(reinterpret_cast<intptr_t>(this)));
    if (type == SeqGrabVideoChannelType) {
        Boolean screenBuffer = false;
        if (SGGetUseScreenBuffer(channel, &screenBuffer) == noErr && screenBuffer)
            SGSetUseScreenBuffer(channel, false);
    }
    // The slot has to be filled before the placement call, because SetupChannelPlacement looks the
    // channel up by its slot number and gives up on an empty one.
    fChannels[free - 1] = {channel, type, {0, 0, 0, 0}};
    SetupChannelPlacement(free);
    if (slot) *slot = free;
    return noErr;
}

OSErr CKGrabberArea::DisposeChannel(long slot) {
    GrabberChannelSlot* s = Slot(slot);
    if (!s) return badSGChannel;
    if (s->fChannel && fGrabber) SGDisposeChannel(fGrabber, s->fChannel);
    // Zeroing the slot marks it free for NewChannel and empties its rectangle, so DoCopy passes
    // over it. Disposing of an already free slot succeeds.
    std::memset(s, 0, sizeof *s);
    return noErr;
}

// Prefers an exact half or quarter of the source size, then leaves the placing in the box to
// FitRectScaledProp. A 640 by 480 source in a 400 by 300 box is halved to 320 by 240. A 1600 by
// 1200 source fails at half (800 by 600) and passes at a quarter, 400 by 300. If even a quarter is
// too big, the full source size is handed on.
void CKGrabberArea::FitChannelRect(const Rect* source, const Rect* box, Rect* out, Boolean centred) {
    const short sw = short(source->right - source->left), sh = short(source->bottom - source->top);
    const short bw = short(box->right - box->left), bh = short(box->bottom - box->top);
    short w = sw, h = sh;
    if (sw > bw || sh > bh) {
        if (sw / 2 <= bw && sh / 2 <= bh) {
            w = short(sw / 2), h = short(sh / 2);
        } else if (sw / 4 <= bw && sh / 4 <= bh) {
            w = short(sw / 4), h = short(sh / 4);
        }
    }
    Rect chosen = {0, 0, h, w};
    FitRectScaledProp(&chosen, box, out, centred, nullptr);
}

void CKGrabberArea::SetupChannelPlacement(long slot) {
    GrabberChannelSlot* s = Slot(slot);
    // A sound channel has no picture bounds, so its rectangle stays empty.
    if (!s || !s->fChannel || s->fType == SeqGrabSoundChannelType) return;
    Rect source;
    if (SGGetSrcVideoBounds(s->fChannel, &source) != noErr) return;
    Rect box = fAreaRect;
    // Moves the box to a 0, 0 origin, because SetChannelRect expects area-relative coordinates and
    // adds the area's corner itself.
    OffsetRect(&box, short(-box.left), short(-box.top));
    Rect placed;
    FitChannelRect(&source, &box, &placed, true);
    SetChannelRect(slot, &placed);
}

void CKGrabberArea::SetupAllChannelPlacements() {
    for (long i = 1; i <= kChannelSlots; ++i)
        if (fChannels[i - 1].fChannel) SetupChannelPlacement(i);
}

// The rectangle goes both ways: it comes in as the wish and goes out as what the grabber really
// holds, even when setting it failed. With the area's corner at left 100, top 50, a wish with left
// 10, top 20 is sent as left 110, top 70.
OSErr CKGrabberArea::SetChannelRect(long slot, Rect* rect) {
    GrabberChannelSlot* s = Slot(slot);
    if (!s || !s->fChannel || !rect) return badSGChannel;
    Rect r = *rect;
    OffsetRect(&r, fAreaRect.left, fAreaRect.top);
    OSErr error = OSErr(SGSetChannelBounds(s->fChannel, &r));
    Rect got = {0, 0, 0, 0};
    SGGetChannelBounds(s->fChannel, &got);
    // An empty answer isn't shifted, so a channel without bounds keeps plain zeros instead of
    // negative offsets.
    if (!EmptyRect(&got)) OffsetRect(&got, short(-fAreaRect.left), short(-fAreaRect.top));
    s->fRect = got;
    *rect = got;
    return error;
}

void CKGrabberArea::GetChannelRect(long slot, Rect* rect) const {
    if (!rect) return;
    if (slot >= 1 && slot <= kChannelSlots)
        *rect = fChannels[slot - 1].fRect;
    else
        *rect = {0, 0, 0, 0};
}

long CKGrabberArea::GetGrabberChannelRefIndex(SGChannel channel) const {
    // Free slots hold null, so without the test on channel a null argument would match the first
    // free slot. 0 means not found.
    for (long i = 1; i <= kChannelSlots; ++i)
        if (channel && fChannels[i - 1].fChannel == channel) return i;
    return 0;
}

void CKGrabberArea::CalcAreaContentRgn() {
    if (fRegions[0]) RectRgn(fRegions[0], &fAreaRect);
}

OSErr CKGrabberArea::SetVisible(Boolean visible) {
    if (!fGrabber || visible == fVisibleArea) return noErr;
    fVisibleArea = visible;
    DoInvalidate();
    return noErr;
}

// Gives the grabber its time slice while it previews or records. An error while recording stops
// the grabber, and the preview starts again if fPreview is set; an error during a plain preview is
// ignored.
void CKGrabberArea::GrabberTask() {
    if (!fGrabber) return;
    Boolean previewing = false, recording = false;
    SGGetMode(fGrabber, &previewing, &recording);
    if (!previewing && !recording) return;
    if (SGIdle(fGrabber) != noErr && recording) {
        SGStop(fGrabber);
        if (fPreview) SGStartPreview(fGrabber);
    }
}

void CKGrabberArea::DoIdle() {
    CXArea::DoIdle();
    GrabberTask();
}

void CKGrabberArea::DoCursor(Point* where) {
    if (fGrabber && where && PtInRect(*where, &fAreaRect)) return;
    CXArea::DoCursor(where);
}

bool CKGrabberArea::DoMouseDown(EventRecord* event) {
    if (!fGrabber || !event) return false;
    Point where = event->where;
    // GlobalToLocal converts for the current port, so the area's port must be set before the point
    // is compared with fAreaRect.
    SPortSetter port(fPort);
    GlobalToLocal(&where);
    return PtInRect(where, &fAreaRect);
}

void CKGrabberArea::DoSwitchPageIn() {
    CXArea::DoSwitchPageIn();
    // The old state is read before it is overwritten, so a redraw is requested on a real change
    // and not on each page switch.
    const bool changed = !fVisibleArea;
    fVisibleArea = true;
    if (changed && fGrabber) DoInvalidate();
}

void CKGrabberArea::DoSwitchPageOut() {
    CXArea::DoSwitchPageOut();
    const bool changed = fVisibleArea;
    fVisibleArea = false;
    if (changed && fGrabber) DoInvalidate();
}

// Callers save fAreaRect before the inherited method changes it and pass it here. Both rectangles
// are invalidated: the old one to repaint what the area uncovered, the new one to show the preview
// in its new place.
void CKGrabberArea::AfterRectChange(const Rect& old) {
    if (!fGrabber || EqualRect(&old, &fAreaRect)) return;
    CalcAreaContentRgn();
    SetupAllChannelPlacements();
    Rect before = old, now = fAreaRect;
    DoInvalAreaRect(&before);
    DoInvalAreaRect(&now);
}

void CKGrabberArea::DoScroll(Rect* rect) {
    const Rect old = fAreaRect;
    CXArea::DoScroll(rect);
    AfterRectChange(old);
}

void CKGrabberArea::SetupAreaRect(Rect* rect) {
    const Rect old = fAreaRect;
    CXArea::SetupAreaRect(rect);
    AfterRectChange(old);
}

void CKGrabberArea::DoDraw() {
    if (fGrabber && InInputForm() && !fParams.fPrinting && fVisibleArea) {
        GrafPtr drawing = nullptr;
        // Remembers where the host is drawing before the port is switched. If that isn't the
        // area's own port, the pixels are copied across afterwards.
        GetPort(&drawing);
        SPortSetter port(fPort);
        Boolean previewing = false, recording = false;
        SGGetMode(fGrabber, &previewing, &recording);
        // While previewing or recording, the grabber paints this rectangle itself, so it is erased
        // just when both are off.
        if (!previewing && !recording) EraseRect(&fAreaRect);
        if (drawing && drawing != fPort)
            CopyBits(GetPortBitMapForCopyBits(fPort), GetPortBitMapForCopyBits(drawing), &fAreaRect,
                     &fAreaRect, srcCopy, nullptr);
    }
    CXArea::DoDraw();
}

void CKGrabberArea::DoCopy() {
    if (!fGrabber) return;
    const GrabberChannelSlot* source = nullptr;
    // The first used slot with a non-empty rectangle supplies the frame, which skips sound
    // channels.
    for (const GrabberChannelSlot& s : fChannels)
        if (s.fChannel && !EmptyRect(&s.fRect)) {
            source = &s;
            break;
        }
    if (!source) return;
    Rect grab = source->fRect;
    OffsetRect(&grab, fAreaRect.left, fAreaRect.top);
    Byte paused = 0;
    // The earlier pause state is saved and put back, so a grabber that was already paused stays
    // paused after the copy.
    SGGetPause(fGrabber, &paused);
    SGPause(fGrabber, 1);
    PicHandle picture = nullptr;
    const OSErr error = OSErr(SGGrabPict(fGrabber, &picture, &grab, 0, grabPictOffScreen));
    SGPause(fGrabber, paused);
    if (error == noErr && picture) PutPictureOnScrap(picture);
    if (picture) QTMLKillPicture(picture); // QuickTime's picture, in QuickTime's memory
}

void CKGrabberArea::DoSetupMenus(MenuRef menu) {
    // The listed items are all disabled first, then item 4 comes back if there is a grabber.
    for (UInt16 item : {1, 3, 4, 5, 6, 7})
        DisableMenuItem(menu, item);
    if (fGrabber) EnableMenuItem(menu, 4);
}

// ---- the manager

CXArea* CKGrabberAreaManager::CreateArea() {
    return new CKGrabberArea();
}

void CKGrabberAreaManager::DoDrawStructure(Rect* rect, unsigned char* name, long) {
    DrawAreaPlaceholder(rect, name, "KGrabber plug-in area");
}

void InitKGrabberArea() {
    if (!gKGrabberAreaManager) gKGrabberAreaManager = new CKGrabberAreaManager();
}

void DeinitKGrabberArea() {
    delete gKGrabberAreaManager; // closes its areas
    gKGrabberAreaManager = nullptr;
}
