// The scoped state savers.
#include "framework/utils/StateSavers.h"

#if !defined(KV_TARGET_WIN64)
#include "imaging/Handles.h"
#if defined(KV_TARGET_MAC)
#include "platform/mac/MacUtils.h"
#endif

namespace {

#if !defined(KV_TARGET_MAC)
// The 32-bit Windows build has no Carbon glue: the saver keeps the shared world itself, made the same way.
CGrafPtr gCWMgrPort = nullptr;

void GlueGetCWMgrPort(CGrafPtr* port) {
    if (gCWMgrPort && !IsValidPort(gCWMgrPort)) gCWMgrPort = nullptr;
    if (!gCWMgrPort) {
        Rect bounds = {0, 0, 32, 32};
        if (NewGWorld(&gCWMgrPort, 32, &bounds, nullptr, nullptr, 0) != noErr) gCWMgrPort = nullptr;
    }
    *port = gCWMgrPort;
}
#endif

// Restores a handle's lock to what it was, whichever way the scope changed it.
void RestoreLock(Handle h, bool wasLocked, bool lockedNow) {
    if (!lockedNow && wasLocked)
        HLock(h);
    else if (lockedNow && !wasLocked)
        HUnlock(h);
}

} // namespace

SQTMLPortSetter::SQTMLPortSetter(GrafPtr port) {
    GetPort(&fPreviousPort);
    SetPort(port);
}

SQTMLPortSetter::~SQTMLPortSetter() {
    SetPort(fPreviousPort);
}

SPortSetter::SPortSetter(GrafPtr port) {
    GetPort(&fPreviousPort);
    SetPort(port);
}

SPortSetter::~SPortSetter() {
    SetPort(fPreviousPort);
}

SQTMLWMgrPortSetter::SQTMLWMgrPortSetter() {
    CGrafPtr wmgrPort = nullptr;
    GlueGetCWMgrPort(&wmgrPort);
    GetPort(&fPreviousPort);
    SetPort(wmgrPort);
}

SQTMLWMgrPortSetter::~SQTMLWMgrPortSetter() {
    SetPort(fPreviousPort);
}

SQTMLGWorldSetter::SQTMLGWorldSetter(GWorldPtr world, GDHandle device) {
    GetGWorld(&fPreviousWorld, &fPreviousDevice);
    SetGWorld(world, device);
}

SQTMLGWorldSetter::~SQTMLGWorldSetter() {
    SetGWorld(fPreviousWorld, fPreviousDevice);
}

SQTMLPixelsState::SQTMLPixelsState(GWorldPtr world) : fPixMap(nullptr), fPixelsState(0) {
    if (!world) return;
    fPixMap = GetGWorldPixMap(world);
    if (fPixMap) fPixelsState = GetPixelsState(fPixMap);
}

SQTMLPixelsState::~SQTMLPixelsState() {
    if (fPixMap) SetPixelsState(fPixMap, fPixelsState);
}

SQTMLColorState::SQTMLColorState() {
    GetForeColor(&fForeColor);
    GetBackColor(&fBackColor);
}

SQTMLColorState::~SQTMLColorState() {
    RGBForeColor(&fForeColor);
    RGBBackColor(&fBackColor);
}

namespace {

void ReadTextState(SInt16& font, SInt16& size, SInt16& face, SInt16& mode) {
    GrafPtr port;
    GetPort(&port);
    font = GetPortTextFont(port);
    size = GetPortTextSize(port);
    face = SInt16(GetPortTextFace(port) & 0xFF);
    mode = GetPortTextMode(port);
}

void WriteTextState(SInt16 font, SInt16 size, SInt16 face, SInt16 mode) {
    TextFont(font);
    TextSize(size);
    TextFace(face);
    TextMode(mode);
}

} // namespace

SQTMLTextState::SQTMLTextState() {
    ReadTextState(fFont, fSize, fFace, fMode);
}

SQTMLTextState::~SQTMLTextState() {
    WriteTextState(fFont, fSize, fFace, fMode);
}

STextState::STextState() {
    ReadTextState(fFont, fSize, fFace, fMode);
}

STextState::~STextState() {
    WriteTextState(fFont, fSize, fFace, fMode);
}

SQTMLHandleLocker::SQTMLHandleLocker(Handle h) : fHandle(nullptr), fWasLocked(false) {
    if (!h) return;
    fHandle = h;
    fWasLocked = IsQTMLHandleLocked(h);
    if (!fWasLocked) HLock(h);
}

SQTMLHandleLocker::~SQTMLHandleLocker() {
    if (fHandle) RestoreLock(fHandle, fWasLocked, IsQTMLHandleLocked(fHandle));
}
#endif

SHandleLocker::SHandleLocker(Handle h) : fHandle(nullptr), fWasLocked(false) {
    if (!h) return;
    fHandle = h;
    fWasLocked = IsHandleLocked(h);
    if (!fWasLocked) HLock(h);
}

SHandleLocker::~SHandleLocker() {
    if (!fHandle) return;
    bool lockedNow = IsHandleLocked(fHandle);
    if (!lockedNow && fWasLocked)
        HLock(fHandle);
    else if (lockedNow && !fWasLocked)
        HUnlock(fHandle);
}

SResFileSetter::SResFileSetter(SInt16 refNum) : fPreviousFile(CurResFile()), fWantedFile(refNum) {
    if (fPreviousFile != fWantedFile) UseResFile(fWantedFile);
}

SResFileSetter::~SResFileSetter() {
    if (fPreviousFile != fWantedFile) UseResFile(fPreviousFile);
}
