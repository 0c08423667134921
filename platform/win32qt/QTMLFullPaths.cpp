// Host texts to and from QuickTime's file specifications in the 32-bit build. The two layers share no
// file-specification type, so the text (in the Mac character set) goes through the native path (in the
// ANSI code page) that QuickTime's native-path calls take and give.
#include <cstring>

#include "ASI.h"
#include "MacMemory.h"
#include "QTML.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "platform/win/WinFiles.h"

namespace {

// Not re-entrant: every caller runs on the host process that called the command.
char sTextPath[1024];
char sSpecPath[1024];

} // namespace

OSErr CTextBlockToFSSpec(CTextBlock* text, FSSpec* spec) {
    if (!text || text->GetLength() < 1 || !text->fHandle) return nsvErr;
    long length = text->GetLength();
    Size available = GetHandleSize(text->fHandle);
    if (available < length) length = long(available);
    if (length < 1) return nsvErr;
    // A path the buffer cannot hold whole would name another file.
    if (length > long(sizeof sTextPath) - 1) return bdNamErr;
    length = ASI_MacToAnsiBuf(*text->fHandle, sTextPath, length);
    sTextPath[length] = 0;
    return NativePathNameToFSSpec(sTextPath, spec, 0);
}

OSErr FSSpecToCTextBlock(FSSpec* spec, CTextBlock* text) {
    text->SetLength(0);
    sSpecPath[0] = 0;
    OSErr error = FSSpecToNativePathName(spec, sSpecPath, sizeof sSpecPath, 0);
    if (error != noErr) return error;
    sSpecPath[sizeof sSpecPath - 1] = 0;
    // The long form of an item that exists; a missing one keeps the path as it is.
    char longPath[sizeof sSpecPath];
    unsigned long n = GetLongPathNameCompat(sSpecPath, longPath, sizeof longPath);
    if (n > 0 && n < sizeof longPath) std::memcpy(sSpecPath, longPath, n + 1);
    long length = long(std::strlen(sSpecPath));
    char mac[sizeof sSpecPath];
    length = ASI_AnsiToMacBuf(sSpecPath, mac, length);
    mac[length] = 0;
    return text->SetTo(mac, short(length));
}
