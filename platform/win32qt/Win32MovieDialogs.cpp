// The 32-bit build shows its movie file dialogs directly: QuickTime for Windows' standard file dialogs.
#include "movie/MovieDialogs.h"
#include "platform/win32qt/Win32Bridges.h"

OSErr ShowMovieOpenDialog(FSSpec* file) {
    return GetMovieFile(file);
}

OSErr ThreadedPutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName) {
    return PutMovieFile(file, windowTitle, defaultName);
}

OSErr ThreadedPutFile(FSSpec* file, OSType fileType, OSType creator, ConstStr255Param windowTitle,
                      ConstStr255Param defaultName) {
    return PutFile(file, fileType, creator, windowTitle, defaultName);
}
