// Gestalt: a table of selectors and their answers, with the defaults of a Mac with QuickTime 7.6.4.
#include <map>

#include "Gestalt.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"

namespace {

struct Answer {
    SInt32 value;
    OSErr err;
};

struct GestaltState {
    std::map<OSType, Answer> answers;

    GestaltState() { FillDefaults(); }
    void FillDefaults() {
        answers.clear();
        answers[FOUR_CHAR_CODE("qtim")] = {0x07648000, noErr}; // QuickTime 7.6.4
        answers[FOUR_CHAR_CODE("qtvv")] = {0x07608000, noErr}; // QuickTime VR 7.6
        answers[FOUR_CHAR_CODE("sysv")] = {0x00001068, noErr}; // Mac OS X 10.6.8
    }
};

GestaltState& State() {
    static GestaltState state;
    return state;
}

} // namespace

namespace tb {
void ResetGestalt() {
    State().FillDefaults();
}
} // namespace tb

OSErr Gestalt(OSType selector, SInt32* response) {
    auto& answers = State().answers;
    auto it = answers.find(selector);
    if (it == answers.end()) return gestaltUndefSelectorErr;
    if (it->second.err != noErr) return it->second.err;
    if (!response) return paramErr;
    *response = it->second.value;
    return noErr;
}

void TBGestalt_Set(OSType selector, SInt32 value, OSErr err) {
    State().answers[selector] = {value, err};
}

void TBGestalt_Remove(OSType selector) {
    State().answers.erase(selector);
}
