// Host texts to and from file specifications, over the platform's full-path functions. The 32-bit
// Windows build converts through QuickTime's native-path calls instead and has its own bodies.
#include "framework/utils/FullPaths.h"

#include "MacMemory.h"
#include "framework/CTextBlock.h"
#include "framework/utils/KFiles.h"

#if !defined(KV_TARGET_WIN32)

OSErr CTextBlockToFSSpec(CTextBlock* text, FSSpec* spec) {
    if (!text || text->GetLength() < 1 || !text->fHandle) return nsvErr;
    short length = text->GetLength();
    if (GetHandleSize(text->fHandle) < length) length = short(GetHandleSize(text->fHandle));
    bool wasLocked = IsHandleLocked(text->fHandle);
    if (!wasLocked) HLock(text->fHandle);
    OSErr error = P_FSpLocationFromFullPath(length, *text->fHandle, spec);
    if (!wasLocked) HUnlock(text->fHandle);
    return error;
}

OSErr FSSpecToCTextBlock(FSSpec* spec, CTextBlock* text) {
#if defined(KV_TARGET_WIN64)
    text->SetLength(0);
    short length = 0;
    char** path = nullptr;
    OSErr error = P_FSpGetFullPath(spec, &length, &path);
    if (error != noErr) return error;
    text->fHandle = path;
    text->fLength = length;
    return noErr;
#else
    return XFileSpecToCTextBlock(spec, text);
#endif
}

#endif
