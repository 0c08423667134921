// The scoped state savers. The SQTML family goes through QuickTime's own QuickDraw and memory calls
// (QTML.h), the others through the host's Toolbox: on the Mac both are the same system calls, on 32-bit
// Windows they are two layers that keep their own current port and heap.
#include "framework/utils/StateSavers.h"

#if !defined(KV_TARGET_WIN64)
#include "QTML.h"
#include "imaging/Handles.h"
#if defined(KV_TARGET_MAC)
#include "platform/mac/MacUtils.h"
#endif

namespace {

#if !defined(KV_TARGET_MAC)
// The 32-bit Windows build has no Carbon glue: the saver keeps the shared world itself, made the same
// way, in QuickTime's QuickDraw (the port is made current there).
CGrafPtr gCWMgrPort = nullptr;

void GlueGetCWMgrPort(CGrafPtr* port) {
    // A world disposed behind our back (a reset of QuickTime's layer) is made again; a port found at its
    // address is another one unless it is still our 32 by 32 world.
    Rect kept = {0, 0, 0, 0};
    if (gCWMgrPort && QTMLIsValidPort(gCWMgrPort)) QTMLGetPortBounds(gCWMgrPort, &kept);
    if (kept.right != 32 || kept.bottom != 32) gCWMgrPort = nullptr;
    if (!gCWMgrPort) {
        Rect bounds = {0, 0, 32, 32};
        if (QTMLNewGWorld(&gCWMgrPort, 32, &bounds, nullptr, nullptr, 0) != noErr) gCWMgrPort = nullptr;
    }
    *port = gCWMgrPort;
}
#endif

} // namespace

#if !defined(KV_TARGET_MAC)
void DisposeSharedWMgrPort() {
    // Only our own 32 by 32 world is disposed; a reset may have put another port at its address.
    Rect kept = {0, 0, 0, 0};
    if (gCWMgrPort && QTMLIsValidPort(gCWMgrPort)) QTMLGetPortBounds(gCWMgrPort, &kept);
    if (kept.right == 32 && kept.bottom == 32) QTMLDisposeGWorld(gCWMgrPort);
    gCWMgrPort = nullptr;
}
#endif

namespace {

// Restores a QuickTime handle's lock to what it was, whichever way the scope changed it.
void RestoreQTMLLock(Handle h, bool wasLocked, bool lockedNow) {
    if (!lockedNow && wasLocked)
        QTMLHLock(h);
    else if (lockedNow && !wasLocked)
        QTMLHUnlock(h);
}

} // namespace

SQTMLPortSetter::SQTMLPortSetter(GrafPtr port) : fPreviousPort(nullptr) {
    QTMLGetPort(&fPreviousPort);
    QTMLSetPort(port);
}

SQTMLPortSetter::~SQTMLPortSetter() {
    QTMLSetPort(fPreviousPort);
}

SPortSetter::SPortSetter(GrafPtr port) {
    GetPort(&fPreviousPort);
    SetPort(port);
}

SPortSetter::~SPortSetter() {
    SetPort(fPreviousPort);
}

SQTMLWMgrPortSetter::SQTMLWMgrPortSetter() : fPreviousPort(nullptr) {
    CGrafPtr wmgrPort = nullptr;
    GlueGetCWMgrPort(&wmgrPort);
    QTMLGetPort(&fPreviousPort);
    QTMLSetPort(wmgrPort);
}

SQTMLWMgrPortSetter::~SQTMLWMgrPortSetter() {
    QTMLSetPort(fPreviousPort);
}

SQTMLGWorldSetter::SQTMLGWorldSetter(GWorldPtr world, GDHandle device)
    : fPreviousWorld(nullptr), fPreviousDevice(nullptr) {
    QTMLGetGWorld(&fPreviousWorld, &fPreviousDevice);
    QTMLSetGWorld(world, device);
}

SQTMLGWorldSetter::~SQTMLGWorldSetter() {
    QTMLSetGWorld(fPreviousWorld, fPreviousDevice);
}

SQTMLPixelsState::SQTMLPixelsState(GWorldPtr world) : fPixMap(nullptr), fPixelsState(0) {
    if (!world) return;
    fPixMap = QTMLGetGWorldPixMap(world);
    if (fPixMap) fPixelsState = QTMLGetPixelsState(fPixMap);
}

SQTMLPixelsState::~SQTMLPixelsState() {
    if (fPixMap) QTMLSetPixelsState(fPixMap, fPixelsState);
}

SQTMLColorState::SQTMLColorState() : fForeColor(), fBackColor() {
    QTMLGetForeColor(&fForeColor);
    QTMLGetBackColor(&fBackColor);
}

SQTMLColorState::~SQTMLColorState() {
    QTMLRGBForeColor(&fForeColor);
    QTMLRGBBackColor(&fBackColor);
}

SQTMLTextState::SQTMLTextState() {
    GrafPtr port = nullptr;
    QTMLGetPort(&port);
    fFont = QTMLGetPortTextFont(port);
    fSize = QTMLGetPortTextSize(port);
    fFace = SInt16(QTMLGetPortTextFace(port) & 0xFF);
    fMode = QTMLGetPortTextMode(port);
}

SQTMLTextState::~SQTMLTextState() {
    QTMLTextFont(fFont);
    QTMLTextSize(fSize);
    QTMLTextFace(fFace);
    QTMLTextMode(fMode);
}

STextState::STextState() {
    GrafPtr port;
    GetPort(&port);
    fFont = GetPortTextFont(port);
    fSize = GetPortTextSize(port);
    fFace = SInt16(GetPortTextFace(port) & 0xFF);
    fMode = GetPortTextMode(port);
}

STextState::~STextState() {
    TextFont(fFont);
    TextSize(fSize);
    TextFace(fFace);
    TextMode(fMode);
}

SQTMLHandleLocker::SQTMLHandleLocker(Handle h) : fHandle(nullptr), fWasLocked(false) {
    if (!h) return;
    fHandle = h;
    fWasLocked = IsQTMLHandleLocked(h);
    if (!fWasLocked) QTMLHLock(h);
}

SQTMLHandleLocker::~SQTMLHandleLocker() {
    if (fHandle) RestoreQTMLLock(fHandle, fWasLocked, IsQTMLHandleLocked(fHandle));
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
