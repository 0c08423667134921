// Host texts to and from file specifications in the 32-bit build. QuickTime for Windows shares the
// host's file layer here, so a text path becomes a specification through the host's full paths.
#include "MacMemory.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/KFiles.h"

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
    return FileSpecToCTextBlock(spec, text);
}
