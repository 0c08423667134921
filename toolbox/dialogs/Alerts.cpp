// Standard alerts and the beep, without a screen: each alert is recorded and answered from a queue of
// scripted item hits, or with its default button.
#include <cstring>
#include <deque>
#include <string>

#include "Dialogs.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"

namespace {

// Imitates alerts by writing down what was asked and handing back a prepared answer. One
// DialogState holds the waiting answers, the latest alert and the two counters. Answers must be
// pushed before the StandardAlert calls that use them, and each alert takes one from the front.
// The TBDialogs calls then read back what was recorded, and ResetDialogs returns everything to its
// starting values.
struct AlertRecord {
    SInt16 type = -1;
    std::string error;
    std::string explanation;
    std::string buttons[3]; // default, cancel, other
    bool hasButton[3] = {false, false, false};
};

struct DialogState {
    std::deque<SInt16> answers;
    AlertRecord last;
    long alertCount = 0;
    long beepCount = 0;
};

DialogState& State() {
    // The state is built on first use, so it does not depend on the order in which other globals
    // are set up.
    static DialogState state;
    return state;
}

// The button texts an alert parameter block may ask for with -1.
const char* const kDefaultButtonText[3] = {"OK", "Cancel", "Don't Save"};

std::string FromPascal(ConstStr255Param s) {
    // The first byte is the length and the text follows it without a terminator. A null string
    // reads as empty.
    return s ? std::string(reinterpret_cast<const char*>(s + 1), s[0]) : std::string();
}

void SetButton(AlertRecord& r, int index, ConstStringPtr text) {
    // A null text means the alert has no such button, so hasButton stays false.
    if (!text) return;
    r.hasButton[index] = true;
    // The value -1 is a marker and no address, so it must be compared before the text is read.
    r.buttons[index] =
        text == reinterpret_cast<ConstStringPtr>(-1) ? kDefaultButtonText[index] : FromPascal(text);
}

void CopyOut(const std::string& s, char* out, long capacity) {
    if (!out || capacity <= 0) return;
    // One byte is kept for the terminator: "Cancel" with a capacity of 4 is copied as "Can".
    size_t n = s.size() < size_t(capacity - 1) ? s.size() : size_t(capacity - 1);
    std::memcpy(out, s.data(), n);
    out[n] = 0;
}

} // namespace

namespace tb {
void ResetDialogs() {
    State() = DialogState();
}
} // namespace tb

OSErr StandardAlert(SInt16 inAlertType, ConstStr255Param inError, ConstStr255Param inExplanation,
                    const AlertStdAlertParamRec* inAlertParam, SInt16* outItemHit) {
    DialogState& s = State();
    AlertRecord r;
    r.type = inAlertType;
    r.error = FromPascal(inError);
    r.explanation = FromPascal(inExplanation);
    SInt16 defaultButton = kAlertStdAlertOKButton;
    if (inAlertParam) {
        // The default button exists even without a text and then uses the standard one. Cancel and
        // other appear only when given.
        SetButton(r, 0,
                  inAlertParam->defaultText ? inAlertParam->defaultText
                                            : reinterpret_cast<ConstStringPtr>(-1));
        SetButton(r, 1, inAlertParam->cancelText);
        SetButton(r, 2, inAlertParam->otherText);
        if (inAlertParam->defaultButton > 0) defaultButton = inAlertParam->defaultButton;
    } else {
        SetButton(r, 0, reinterpret_cast<ConstStringPtr>(-1));
    }
    s.last = r;
    ++s.alertCount;
    SInt16 hit = defaultButton;
    // A queued answer is used up even when the caller passes no outItemHit. It is not checked
    // against the buttons shown.
    if (!s.answers.empty()) {
        hit = s.answers.front();
        s.answers.pop_front();
    }
    if (outItemHit) *outItemHit = hit;
    return noErr;
}

void SysBeep(short duration) {
    (void)duration;
    ++State().beepCount;
}

void TBDialogs_PushAlertAnswer(SInt16 itemHit) {
    State().answers.push_back(itemHit);
}

long TBDialogs_AlertCount(void) {
    return State().alertCount;
}

long TBDialogs_BeepCount(void) {
    return State().beepCount;
}

void TBDialogs_LastAlert(SInt16* alertType, char* error, char* explanation, long capacity) {
    // Before the first alert the type is -1 and both texts are empty.
    const AlertRecord& r = State().last;
    if (alertType) *alertType = r.type;
    CopyOut(r.error, error, capacity);
    CopyOut(r.explanation, explanation, capacity);
}

Boolean TBDialogs_LastAlertButton(SInt16 button, char* text, long capacity) {
    const AlertRecord& r = State().last;
    // Buttons are numbered from 1 (default, cancel, other), the array from 0. A missing button
    // also clears the caller's text.
    if (button < 1 || button > 3 || !r.hasButton[button - 1]) {
        CopyOut(std::string(), text, capacity);
        return false;
    }
    CopyOut(r.buttons[button - 1], text, capacity);
    return true;
}
