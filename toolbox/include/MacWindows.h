// Window Manager of our platform layer: windows with a real pixel backing store in window-local
// coordinates, a front-to-back window list, update regions that become update events, and the main
// screen they sit on.
#pragma once

#include "QuickDraw.h"
#include "Events.h"

struct OpaqueWindowPtr;
typedef OpaqueWindowPtr* WindowRef;
typedef WindowRef WindowPtr;
typedef UInt16 WindowRegionCode;
typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef short WindowPartCode;

// Where a point lies (FindWindow).
enum : WindowPartCode {
    inDesk = 0,
    inNoWindow = 0,
    inMenuBar = 1,
    inSysWindow = 2,
    inContent = 3,
    inDrag = 4,
    inGrow = 5,
    inGoAway = 6,
    inZoomIn = 7,
    inZoomOut = 8,
};
enum : WindowRegionCode {
    kWindowTitleBarRgn = 0,
    kWindowTitleTextRgn = 1,
    kWindowCloseBoxRgn = 2,
    kWindowZoomBoxRgn = 3,
    kWindowDragRgn = 5,
    kWindowGrowRgn = 6,
    kWindowCollapseBoxRgn = 7,
    kWindowStructureRgn = 32,
    kWindowContentRgn = 33,
    kWindowUpdateRgn = 34,
    kWindowOpaqueRgn = 35,
    kWindowGlobalPortRgn = 40,
};
// Window definition ids (the frame they draw is not simulated; a titled kind has a title bar).
enum {
    documentProc = 0,
    dBoxProc = 1,
    plainDBox = 2,
    altDBoxProc = 3,
    noGrowDocProc = 4,
    movableDBoxProc = 5,
    zoomDocProc = 8,
    rDocProc = 16,
    kWindowMovableModalDialogProc = 1029,
};
enum : WindowClass {
    kAlertWindowClass = 1,
    kMovableAlertWindowClass = 2,
    kModalWindowClass = 3,
    kMovableModalWindowClass = 4,
    kFloatingWindowClass = 5,
    kDocumentWindowClass = 6,
    kPlainWindowClass = 13,
};
enum : WindowAttributes { kWindowCompositingAttribute = 1u << 19 };
enum { kDialogWindowKind = 2, kApplicationWindowKind = 8, userKind = 8, dialogKind = 2 };
// The height of a titled window's title bar, above its content.
enum { kTBWindowTitleBarHeight = 22 };

WindowRef const kFirstWindowOfClass = reinterpret_cast<WindowRef>(-1);
WindowRef const kLastWindowOfClass = nullptr;

#define TB_FUNCTION TB_DECLARE
#include "lists/Windows.inc"
#undef TB_FUNCTION
