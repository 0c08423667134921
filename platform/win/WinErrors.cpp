// Windows errors as the Mac OS codes the plug-in answers.
#include <windows.h>

#include "platform/win/WinFiles.h"

OSErr MacErrorOfWindowsError(unsigned long error) {
    switch (error) {
    case 0:
        return noErr;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return fnfErr;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return permErr;
    case ERROR_INVALID_DRIVE:
        return nsvErr;
    case ERROR_HANDLE_DISK_FULL:
        return dskFulErr;
    case ERROR_FILE_EXISTS:
        return dupFNErr;
    default: // 1 (invalid function), 4 (too many open files) and everything else
        return ioErr;
    }
}

OSErr GetLastOSErr() {
    return MacErrorOfWindowsError(GetLastError());
}
