// QuickTime start-up and the QuickTime gate of the command dispatch.
#include "framework/KPlug.h"

#include "framework/CXParam.h"

// Holds the QuickTime version globals and ties QuickTime's life to the plug-in's lazy start.
// BigInit runs the base start first and records the outcome in fQTError, which CanCallCommand
// later reads to refuse commands. CommandNeedsQuickTime decides for both the lazy start and the
// refusal.
unsigned long gQuickTimeVersion = 0;
unsigned long gQuickTimeVRVersion = 0;

KPlug::KPlug(PlugInfo* info) : FourDPlug(info), fQTError(0) {}

void KPlug::BigInit() {
    FourDPlug::BigInit();
    fQTError = QTML_Init();
    // Versions sit in the high word: 0x0400 passes, 0x03FF is refused.
    if (fQTError == 0 && (gQuickTimeVersion >> 16) <= 0x03FF) fQTError = kQTTooOldErr;
}

void KPlug::Deinit() {
    if (fBigInitDone) QTML_Deinit();
    FourDPlug::Deinit();
}

bool KPlug::CommandNeedsBigInit(long selector, CXParam* params, CXResult* result) {
    return FourDPlug::CommandNeedsBigInit(selector, params, result) ||
           CommandNeedsQuickTime(selector, params, result);
}

bool KPlug::CanCallCommand(long selector, CXParam* params, CXResult* result) {
    if (!FourDPlug::CanCallCommand(selector, params, result)) return false;
    if (CommandNeedsQuickTime(selector, params, result) && fQTError != 0) {
        // Selectors count from 1, the table from 0.
        if ((fPlugInfo->fCommands[selector - 1].fResultKind & kKindMask) == kKindLongint)
            result->SetLong(fQTError);
        return false;
    }
    return true;
}

bool KPlug::TrackClientsOnServer() {
    return false;
}

bool KPlug::CommandNeedsQuickTime(long, CXParam*, CXResult*) {
    return true;
}
