// The movie area's event method: which method takes an event code, the event variables it reads, the
// call with its three longint parameters and its answer, and the handlers set at run time.
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/ValueBlock.h"
#include "framework/utils/StateSavers.h"
#include "movie/CMovie.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/CKavimoAreaManager.h"
#include "movie/area/KavimoEventVars.h"

namespace {

// CheckInitCallbackVars walks this table, so a new event variable has to be added here to be
// initialised with the others.
CFourDVar* const kAllVars[] = {
    &gKVEventWhat,   &gKVEventMessage, &gKVEventWhen,   &gKVEventWhereH, &gKVEventWhereV, &gKVEventModifiers,
    &gKVEventChar,   &gKVRate,         &gKVTime,        &gKVVolume,      &gKVSteps,       &gKVURL,
    &gKVText,        &gKVNode,         &gKVTargetNode,  &gKVHotSpot,     &gKVPanAngle,    &gKVTiltAngle,
    &gKVFieldOfView, &gKVViewCenterX,  &gKVViewCenterY, &gKVCallScript};

constexpr size_t kBlockSize = 260;
// CallEventHandler sizes and clears the parameter handle by this constant but steps through it as
// an array of ValueBlock. The two sizes must agree, or the later blocks would land at the wrong
// offsets.
static_assert(sizeof(ValueBlock) == kBlockSize, "a host value block is 260 bytes");

// Bit n of the mask stands for event code n: a mask of 5 takes codes 0 and 2. The range test comes
// first because a shift by a negative count or by 32 and more is undefined.
bool MaskTakes(SInt32 mask, short code) {
    return code >= 0 && code < 32 && (UInt32(mask) & (UInt32(1) << code)) != 0;
}

// Names are length-prefixed and cut to 31 characters, so a 40-character name keeps its first 31.
// All 32 bytes are cleared first, so callers can copy the whole array without stray bytes. A null
// name becomes an empty one.
void CopyName(const unsigned char* from, unsigned char* to) {
    size_t n = from ? from[0] : 0;
    if (n > 31) n = 31;
    std::memset(to, 0, 32);
    to[0] = UInt8(n);
    if (n) std::memcpy(to + 1, from + 1, n);
}

long Get(CFourDVar& var) {
    long v = 0;
    var.GetValue(&v);
    return v;
}

} // namespace

void CKavimoArea::CheckInitCallbackVars() {
    // The table is walked once; later calls return here. SetEventHandler comes through this method
    // before it installs a handler.
    if (gCallbackVarsInited) return;
    for (CFourDVar* v : kAllVars)
        v->Init();
    gCallbackVarsInited = true;
}

short CKavimoArea::MCAction2KavimoEvent(short action) {
    switch (action) {
    case 5:
        return kKVEventMouseDown;
    case 6:
        return kKVEventKey;
    case 8:
    case 55:
        return kKVEventPlay;
    case 12:
        return kKVEventGoToTime;
    case 14:
        return kKVEventVolume;
    case 18:
        return kKVEventStep;
    case 26:
        return kKVEventSizeChanged;
    case 29:
        return kKVEventSelectionBegin;
    case 30:
        return kKVEventSelectionDuration;
    case 44:
        return kKVEventBadgeClick;
    case 45:
        return kKVEventMovieClick;
    case 59:
        return kKVEventLinkToURL;
    case 60:
        return kKVEventCustomButton;
    default:
        // This covers the edit action, 50, and every action not listed above, so a result of
        // kKVEventMovieEdited does not prove that the movie was edited.
        return kKVEventMovieEdited;
    }
}

// The choice is made for each code on its own. An area with a method whose mask leaves out a code
// still lets the global handler take that code, and 0 means that nobody wants it.
long CKavimoArea::ChooseEventMethod(short code) const {
    if (fEventMethodID > 0 && MaskTakes(fProps.eventMask, code)) return fEventMethodID;
    if (gEventHandlerMethodID > 0 && MaskTakes(gEventHandlerMask, code)) return gEventHandlerMethodID;
    return 0;
}

OSErr CKavimoArea::CallEventHandler(long methodID, short code, Boolean* handled) {
    *handled = false;
    if (methodID < 1 || !fMethodParams) return noErr;
    // What the method does to the controller must not call it again.
    SSuspendCallbacks suspend(this);
    SPortSetter port(fPort);
    // SetHandleSize returns no error, so the size is read again to learn whether the handle really
    // grew to 1040 bytes.
    if (GetHandleSize(fMethodParams) < long(4 * kBlockSize)) SetHandleSize(fMethodParams, 4 * kBlockSize);
    if (GetHandleSize(fMethodParams) < long(4 * kBlockSize)) return memFullErr;
    {
        // The lock lasts only for this inner block, while the raw pointer is in use. The pointer
        // must not be kept across the method call, so it is taken again under a new lock
        // afterwards.
        SHandleLocker lock(fMethodParams);
        ValueBlock* blocks = reinterpret_cast<ValueBlock*>(*fMethodParams);
        // Block 0 receives the result and blocks 1 to 3 carry area, movie and code. Clearing them
        // removes what the last call left behind.
        std::memset(blocks, 0, 4 * kBlockSize);
        blocks[0].fKind = kKindUndefined;
        const SInt32 values[3] = {SInt32(uintptr_t(this)), SInt32(uintptr_t(fMovie)), SInt32(code)};
        for (int i = 0; i < 3; ++i) {
            blocks[i + 1].fKind = kKindLongint;
            blocks[i + 1].u.fLongint = values[i];
        }
    }
    OSErr error = OSErr(FourD::CallMethodID(methodID, 3, fMethodParams));
    if (error == noErr) {
        SHandleLocker lock(fMethodParams);
        long answer = 0;
        ValueBlock* result = reinterpret_cast<ValueBlock*>(*fMethodParams);
        // A result that cannot be read as a number leaves the event unhandled.
        if (Value2Long(result, &answer) == noErr) *handled = answer != 0;
        // A text or picture answer is ours once the call is over.
        FreeValueBlock(result);
    }
    return error;
}

// The method can answer in two ways: its result comes back in "handled", and the gKVCallScript
// variable ends up in fHandled. The variable is cleared first so that a value set during an
// earlier event does not count for this one.
OSErr CKavimoArea::CallForEvent(long methodID, short code, Boolean* handled) {
    gKVCallScript.SetValue(static_cast<unsigned char>(false));
    OSErr error = CallEventHandler(methodID, code, handled);
    unsigned char callScript = false;
    gKVCallScript.GetValue(&callScript);
    fHandled = callScript != 0;
    return error;
}

void CKavimoArea::SetEventVars(const EventRecord* event) {
    if (!event) return;
    gKVEventWhat.SetValue(long(event->what));
    gKVEventMessage.SetValue(long(event->message));
    gKVEventWhen.SetValue(long(event->when));
    // Positions are stored relative to the area: a click at 150 in an area whose left edge is 100
    // is stored as 50. GetEventVars adds the edge back.
    gKVEventWhereH.SetValue(long(event->where.h - fAreaRect.left));
    gKVEventWhereV.SetValue(long(event->where.v - fAreaRect.top));
    // UInt16 keeps the top modifier bit from turning the number negative: 0x8000 is stored as
    // 32768.
    gKVEventModifiers.SetValue(long(UInt16(event->modifiers)));
}

void CKavimoArea::SetKeyEventVars(const EventRecord* event) {
    if (!event) return;
    gKVEventWhat.SetValue(long(event->what));
    // The character is the low byte of the message, taken with its sign, so codes above 127 come
    // out negative: 0xE9 is stored as -23.
    gKVEventChar.SetValue(long(SInt8(event->message & 0xFF)));
    gKVEventWhen.SetValue(long(event->when));
    ValueBlock modifiers;
    std::memset(&modifiers, 0, sizeof modifiers);
    // The block is given the variable's own kind so that the number is converted to the type the
    // variable holds. If the conversion fails, the variable keeps its old value.
    modifiers.fKind = SInt8(gKVEventModifiers.fKind);
    if (Long2ValueBlock(long(UInt16(event->modifiers)), &modifiers) == noErr)
        gKVEventModifiers.SetValue(&modifiers);
}

void CKavimoArea::GetEventVars(EventRecord* event) {
    if (!event) return;
    event->what = EventKind(Get(gKVEventWhat));
    event->message = UInt32(Get(gKVEventMessage));
    event->when = UInt32(Get(gKVEventWhen));
    event->where.h = short(fAreaRect.left + Get(gKVEventWhereH));
    event->where.v = short(fAreaRect.top + Get(gKVEventWhereV));
    event->modifiers = EventModifiers(Get(gKVEventModifiers));
}

// The text sample is not looked at; each one gets display flag 0 and no error.
OSErr CKavimoArea::TextMediaProc(Handle, Movie, short* displayFlag, long) {
    if (displayFlag) *displayFlag = 0;
    return noErr;
}

OSErr CKavimoArea::SetEventHandler(long area, const unsigned char* name, long mask) {
    CheckInitCallbackVars();
    SInt32 id = 0;
    unsigned char method[32];
    CopyName(name, method);
    if (method[0]) {
        // The name is resolved before anything is stored, so an unknown method returns paramErr
        // and leaves the old handler in force. An empty name skips this and stores ID 0, which
        // switches the handler off.
        id = FourD::GetMethodID(method);
        if (id <= 0) return paramErr;
    }
    // Reference 0 is never a live area and falls through to the global handler. A nonzero
    // reference that is no longer live ends in paramErr.
    if (CKavimoArea* a = CKavimoAreaManager::LiveArea(area)) {
        std::memcpy(a->fProps.eventMethod, method, sizeof method);
        a->fEventMethodID = id;
        a->fProps.eventMask = SInt32(mask);
    } else if (area == 0) {
        std::memcpy(gEventHandlerMethod, method, sizeof method);
        gEventHandlerMethodID = id;
        gEventHandlerMask = SInt32(mask);
    } else {
        return paramErr;
    }
    return noErr;
}

OSErr CKavimoArea::GetEventHandler(long area, unsigned char* name, long* mask) {
    // Both answers are cleared first, so a bad reference gives an empty name and mask 0 along with
    // the error.
    if (name) name[0] = 0;
    if (mask) *mask = 0;
    const unsigned char* method = nullptr;
    SInt32 m = 0;
    if (CKavimoArea* a = CKavimoAreaManager::LiveArea(area)) {
        method = a->fProps.eventMethod;
        m = a->fProps.eventMask;
    } else if (area == 0) {
        method = gEventHandlerMethod;
        m = gEventHandlerMask;
    } else {
        return paramErr;
    }
    // The length byte is copied with the characters: a 3-letter name takes 4 bytes. The caller's
    // buffer needs room for 32.
    if (name) std::memcpy(name, method, size_t(method[0]) + 1);
    if (mask) *mask = m;
    return noErr;
}
