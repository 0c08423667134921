// The host's "ThreadingModel" setting, the alert for a model that QuickTime cannot live with, and the
// StackSpace patch that falls back to the host's free-stack check.
#include "platform/mac/MacThreading.h"

#include "APELite.h"
#include "CoreFoundation.h"
#include "Dialogs.h"
#include "MacMemory.h"
#include "framework/FourD.h"
#include "movie/KavimoPlug.h"

namespace {

// Reads the host's threading model from its Info.plist and uses it for two start-up decisions:
// whether to warn the user and whether to patch StackSpace. The saved pointer is both the way to
// the unpatched routine and the sign that the patch is installed. Once installed, a call to
// StackSpace arrives in the patch, which asks the saved routine first and the host second.
typedef long (*StackSpaceProc)();
StackSpaceProc gStackSpace = nullptr;

// Whether the host application's Info.plist says "ThreadingModel" = "longjmp".
bool HostUsesLongjmp() {
    CFBundleRef host = CFBundleGetMainBundle();
    if (!host) return false;
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(host, CFSTR("ThreadingModel"));
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return false;
    return CFStringCompare(static_cast<CFStringRef>(value), CFSTR("longjmp"), 0) == kCFCompareEqualTo;
}

// Text beyond 255 characters is cut, since the length must fit in one byte. The output needs room
// for 256 bytes.
void ToPString(const char* text, unsigned char* out) {
    size_t n = 0;
    while (text[n] && n < 255) {
        out[n + 1] = static_cast<unsigned char>(text[n]);
        ++n;
    }
    out[0] = static_cast<unsigned char>(n);
}

} // namespace

void CheckHostThreadingModel() {
    UInt16 word = FourD::VersionWord();
    // Versions outside the range leave before the Info.plist is read: 0x1120 goes on, 0x10FF and
    // 0x1130 do not.
    if (FourD::Is4DServer() || word < 0x1100 || word > 0x112F) return;
    // A missing key or a value that is not a string counts as another model, so the alert appears.
    if (HostUsesLongjmp()) return;
    Str255 message, explanation, quit, resume;
    ToPString("4D is currently set to use the \"NewThread\" threading model, which is not compatible with "
              "Kavimo and QuickTime.",
              message);
    ToPString("You must change 4D's threading model to \"longjmp\" by editing the \"ThreadingModel\" key in "
              "4D's Info.plist file.",
              explanation);
    ToPString("Quit", quit);
    ToPString("Continue", resume);
    AlertStdAlertParamRec params = {};
    params.movable = true;
    params.helpButton = false;
    params.filterProc = nullptr;
    params.defaultText = quit;
    params.cancelText = resume;
    params.otherText = nullptr;
    params.defaultButton = kAlertStdAlertOKButton;
    params.cancelButton = kAlertStdAlertCancelButton;
    params.position = kWindowDefaultPosition;
    SInt16 hit = 0;
    StandardAlert(kAlertCautionAlert, message, explanation, &params, &hit);
    if (hit == kAlertStdAlertOKButton) FourD::Quit();
}

long StackSpacePatch() {
    // Calling StackSpace by name here would enter this patch again, so the saved pointer is used.
    long answer = gStackSpace ? gStackSpace() : 0;
    // Zero or a negative answer is taken as no usable figure, and the host is asked instead.
    if (answer > 0) return answer;
    long available = 0;
    FourD::CheckFreeStack(0, &available);
    return available;
}

void InstallStackSpacePatch() {
    // A second patch would save the first one as the original routine. After a failed attempt the
    // pointer is still null, so a later call tries again.
    if (gStackSpace) return;
    if (FourD::VersionWord() <= 0x10FF || HostUsesLongjmp())
        gStackSpace = reinterpret_cast<StackSpaceProc>(APEPatchCreate(
            reinterpret_cast<const void*>(&StackSpace), reinterpret_cast<const void*>(&StackSpacePatch)));
}

void RemoveStackSpacePatch() {
    if (!gStackSpace) return;
    APEPatchSetAddress(reinterpret_cast<void*>(gStackSpace), nullptr);
    gStackSpace = nullptr;
}
