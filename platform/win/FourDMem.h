// A small handle API of the Windows builds over the host's version-11 handles, with a module error code
// as the Memory Manager keeps one: 0, -108 (out of memory) or -109 (null handle), set by every call.
#pragma once

#include "MacTypes.h"

extern "C" {
Handle FourDNewHandle(long size);
Handle FourDNewHandleClear(long size);
void FourDDisposeHandle(Handle h);
OSErr FourDMemError(void);
long FourDGetHandleSize(Handle h);
void FourDSetHandleSize(Handle h, long size);
void FourDHLock(Handle h);
void FourDHUnlock(Handle h);
void FourDBlockMove(const void* source, void* destination, long count);
OSErr FourDHandAndHand(Handle source, Handle destination);
OSErr FourDPtrAndHand(const void* source, Handle destination, long count);
OSErr FourDPtrToHand(const void* source, Handle* destination, long count);
}
