// The movie file dialogs of the 32-bit build: QuickTime for Windows' standard file dialogs.
#include "QTML.h"
#include "platform/win32qt/Win32Bridges.h"

// Each dialog fills a local reply, and the caller's file is written only once sfGood is set, so
// cancelling leaves it unchanged.
OSErr GetMovieFile(FSSpec* file) {
    SFTypeList types = {FOUR_CHAR_CODE("MooV"), 0, 0, 0};
    StandardFileReply reply = {};
    // The count of 1 limits the filter to the first entry.
    StandardGetFilePreview(nullptr, 1, types, &reply);
    if (!reply.sfGood) return userCanceledErr;
    *file = reply.sfFile;
    return noErr;
}

OSErr PutMovieFile(FSSpec* file, ConstStr255Param prompt, ConstStr255Param defaultName) {
    StandardFileReply reply = {};
    // CustomPutFile takes (-1, -1) as a request to centre, not as a position.
    Point centred = {-1, -1};
    CustomPutFile(prompt, defaultName, &reply, 0, centred, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!reply.sfGood) return userCanceledErr;
    *file = reply.sfFile;
    return noErr;
}

OSErr PutFile(FSSpec* file, OSType, OSType, ConstStr255Param prompt, ConstStr255Param defaultName) {
    return PutMovieFile(file, prompt, defaultName);
}
