// Scoped state savers: each records a piece of Toolbox state and makes a change in its constructor,
// and puts the recorded state back in its destructor, on every way out of the scope. The SQTML family
// acts on the graphics and memory layer QuickTime uses, the others on the host's Toolbox (the same
// calls on the Mac). The 64-bit Windows build has only SHandleLocker and SResFileSetter.
#pragma once

#include "MacMemory.h"
#include "Resources.h"

#if !defined(KV_TARGET_WIN64)
#include "QuickDraw.h"

class SQTMLPortSetter {
public:
    explicit SQTMLPortSetter(GrafPtr port);
    ~SQTMLPortSetter();
    SQTMLPortSetter(const SQTMLPortSetter&) = delete;
    SQTMLPortSetter& operator=(const SQTMLPortSetter&) = delete;

private:
    GrafPtr fPreviousPort;
};

class SPortSetter {
public:
    explicit SPortSetter(GrafPtr port);
    ~SPortSetter();
    SPortSetter(const SPortSetter&) = delete;
    SPortSetter& operator=(const SPortSetter&) = delete;

private:
    GrafPtr fPreviousPort;
};

#if defined(KV_TARGET_WIN32)
// Disposes the shared colour window-manager port at shut-down (the next use makes it again).
void DisposeSharedWMgrPort();
#endif

// Makes the shared colour window-manager port current.
class SQTMLWMgrPortSetter {
public:
    SQTMLWMgrPortSetter();
    ~SQTMLWMgrPortSetter();
    SQTMLWMgrPortSetter(const SQTMLWMgrPortSetter&) = delete;
    SQTMLWMgrPortSetter& operator=(const SQTMLWMgrPortSetter&) = delete;

private:
    GrafPtr fPreviousPort;
};

class SQTMLGWorldSetter {
public:
    SQTMLGWorldSetter(GWorldPtr world, GDHandle device);
    ~SQTMLGWorldSetter();
    SQTMLGWorldSetter(const SQTMLGWorldSetter&) = delete;
    SQTMLGWorldSetter& operator=(const SQTMLGWorldSetter&) = delete;

private:
    CGrafPtr fPreviousWorld;
    GDHandle fPreviousDevice;
};

// Records a world's pixel lock and purge state; it does not lock (the scope does).
class SQTMLPixelsState {
public:
    explicit SQTMLPixelsState(GWorldPtr world);
    ~SQTMLPixelsState();
    SQTMLPixelsState(const SQTMLPixelsState&) = delete;
    SQTMLPixelsState& operator=(const SQTMLPixelsState&) = delete;

private:
    PixMapHandle fPixMap;
    GWorldFlags fPixelsState;
};

class SQTMLColorState {
public:
    SQTMLColorState();
    ~SQTMLColorState();
    SQTMLColorState(const SQTMLColorState&) = delete;
    SQTMLColorState& operator=(const SQTMLColorState&) = delete;

private:
    RGBColor fForeColor;
    RGBColor fBackColor;
};

class SQTMLTextState {
public:
    SQTMLTextState();
    ~SQTMLTextState();
    SQTMLTextState(const SQTMLTextState&) = delete;
    SQTMLTextState& operator=(const SQTMLTextState&) = delete;

private:
    SInt16 fFont;
    SInt16 fSize;
    SInt16 fFace;
    SInt16 fMode;
};

class STextState {
public:
    STextState();
    ~STextState();
    STextState(const STextState&) = delete;
    STextState& operator=(const STextState&) = delete;

private:
    SInt16 fFont;
    SInt16 fSize;
    SInt16 fFace;
    SInt16 fMode;
};

// Locks a QuickTime-memory handle for the scope and leaves its lock as it found it.
class SQTMLHandleLocker {
public:
    explicit SQTMLHandleLocker(Handle h);
    ~SQTMLHandleLocker();
    SQTMLHandleLocker(const SQTMLHandleLocker&) = delete;
    SQTMLHandleLocker& operator=(const SQTMLHandleLocker&) = delete;

private:
    Handle fHandle;
    Boolean fWasLocked;
};
#endif

// Locks a host-memory handle for the scope and leaves its lock as it found it.
class SHandleLocker {
public:
    explicit SHandleLocker(Handle h);
    ~SHandleLocker();
    SHandleLocker(const SHandleLocker&) = delete;
    SHandleLocker& operator=(const SHandleLocker&) = delete;

private:
    Handle fHandle;
    Boolean fWasLocked;
};

class SResFileSetter {
public:
    explicit SResFileSetter(SInt16 refNum);
    ~SResFileSetter();
    SResFileSetter(const SResFileSetter&) = delete;
    SResFileSetter& operator=(const SResFileSetter&) = delete;

private:
    SInt16 fPreviousFile;
    SInt16 fWantedFile;
};
