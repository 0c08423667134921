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
struct OpaqueMenuRef;

#pragma pack(push, 2)
// The font of a control's text: the flags say which of the other fields count.
struct ControlFontStyleRec {
    SInt16 flags;
    SInt16 font;
    SInt16 size;
    SInt16 style;
    SInt16 mode;
    SInt16 just;
    RGBColor foreColor;
    RGBColor backColor;
};
// The selected range of an edit text.
struct ControlEditTextSelectionRec {
    SInt16 selStart;
    SInt16 selEnd;
};
#pragma pack(pop)
enum : SInt16 {
    kControlUseFontMask = 0x0001,
    kControlUseFaceMask = 0x0002,
    kControlUseSizeMask = 0x0004,
    kControlFontBigSystemFont = -1,
    kControlFontSmallSystemFont = -2,
};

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
    kControlPopupButtonProc = 400, // the control's minimum at creation is its menu's ID
    popupMenuProc = 1008,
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
    kControlMenuPart = 2,
    kControlInactivePart = 255,
};
enum : OSType {
    kControlProgressBarIndeterminateTag = 0x696E6465, // 'inde'
    kControlProgressBarAnimatingTag = 0x616E696D,     // 'anim'
    kControlPopupButtonMenuHandleTag = 0x6D68616E,    // 'mhan'
    kControlFontStyleTag = 0x666F6E74,                // 'font'
};
constexpr OSErr errUnknownControl = -30584;
constexpr OSErr errDataNotSupported = -30587;
constexpr OSErr errInvalidPartCode = -30588;

#define TB_FUNCTION TB_DECLARE
#include "lists/Controls.inc"
#undef TB_FUNCTION
