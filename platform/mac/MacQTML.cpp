// QuickTime start-up on the Mac: the version answers and the Movie Toolbox. QuickTime is never shut
// down: it stays initialised until the process ends.
#include "Gestalt.h"
#include "QuickTime.h"
#include "framework/KPlug.h"

long QTML_Init() {
    // A new start must not report the versions of an earlier one.
    gQuickTimeVersion = 0;
    gQuickTimeVRVersion = 0;
    SInt32 version = 0;
    OSErr error = Gestalt(FOUR_CHAR_CODE("qtim"), &version);
    if (error == noErr) {
        gQuickTimeVersion = UInt32(version);
        error = EnterMovies();
    }
    SInt32 vr = 0;
    if (Gestalt(FOUR_CHAR_CODE("qtvv"), &vr) == noErr) gQuickTimeVRVersion = UInt32(vr);
    return error;
}

void QTML_Deinit() {}
