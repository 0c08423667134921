// Control Manager of our platform layer: push buttons, check boxes, radio buttons and progress bars in a
// window, drawn into its pixels, found and tracked with the mouse events of the event queue.
#pragma once

#include "MacWindows.h"

struct OpaqueControlRef;
typedef OpaqueControlRef* ControlRef;
typedef ControlRef ControlHandle;
typedef SInt16 ControlPartCode;
typedef OSType ControlKind;
typedef void (*ControlActionProcPtr)(ControlRef theControl, ControlPartCode partCode);
typedef ControlActionProcPtr ControlActionUPP;

enum {
    pushButProc = 0,
    checkBoxProc = 1,
    radioButProc = 2,
    kControlPushButtonProc = 368,
    kControlCheckBoxProc = 369,
    kControlRadioButtonProc = 370,
    kControlProgressBarProc = 80,
    kControlStaticTextProc = 288,
    kControlUserPaneProc = 256,
};
enum : ControlPartCode {
    kControlNoPart = 0,
    kControlIndicatorPart = 129,
    kControlButtonPart = 10,
    kControlCheckBoxPart = 11,
    kControlRadioButtonPart = 11,
    inButton = 10,
    inCheckBox = 11,
    kControlEntireControl = 0,
    kControlInactivePart = 255,
};
enum : OSType {
    kControlProgressBarIndeterminateTag = 0x696E6465, // 'inde'
    kControlProgressBarAnimatingTag = 0x616E696D,     // 'anim'
};
constexpr OSErr errUnknownControl = -30584;
constexpr OSErr errDataNotSupported = -30587;
constexpr OSErr errInvalidPartCode = -30588;

#define TB_FUNCTION TB_DECLARE
#include "lists/Controls.inc"
#undef TB_FUNCTION
