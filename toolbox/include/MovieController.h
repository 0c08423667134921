// The standard movie controller: a bar of buttons and a time slider under a movie, driven by the
// events its client passes to it. Every action goes through the client's action filter first.
#pragma once

#include "MacWindows.h"
#include "Movies.h"

typedef ComponentInstance MovieController;
typedef Boolean (*MCActionFilterWithRefConProcPtr)(MovieController mc, short action, void* params,
                                                   long refCon);
typedef MCActionFilterWithRefConProcPtr MCActionFilterWithRefConUPP;

enum : OSType {
    MovieControllerComponentType = 0x706C6179, // 'play'
    kStandardControllerSubType = 0x6170706C,   // 'appl'
};

// Actions (MCDoAction). The comment gives what `params` is.
enum : short {
    mcActionIdle = 1,                   // nil
    mcActionDraw = 2,                   // WindowRef
    mcActionActivate = 3,               // nil
    mcActionDeactivate = 4,             // nil
    mcActionMouseDown = 5,              // EventRecord*
    mcActionKey = 6,                    // EventRecord*
    mcActionPlay = 8,                   // Fixed rate, by value
    mcActionGoToTime = 12,              // TimeRecord*
    mcActionSetVolume = 14,             // short, by value
    mcActionGetVolume = 15,             // short*
    mcActionStep = 18,                  // long steps, by value
    mcActionSetLooping = 21,            // Boolean, by value
    mcActionGetLooping = 22,            // Boolean*
    mcActionSetLoopIsPalindrome = 23,   // Boolean, by value
    mcActionGetLoopIsPalindrome = 24,   // Boolean*
    mcActionSetGrowBoxBounds = 25,      // Rect*
    mcActionControllerSizeChanged = 26, // nil
    mcActionSetSelectionBegin = 29,     // TimeRecord*
    mcActionSetSelectionDuration = 30,  // TimeRecord*
    mcActionSetKeysEnabled = 32,        // Boolean, by value
    mcActionGetKeysEnabled = 33,        // Boolean*
    mcActionSetPlaySelection = 34,      // Boolean, by value
    mcActionGetPlaySelection = 35,      // Boolean*
    mcActionSetUseBadge = 36,           // Boolean, by value
    mcActionGetUseBadge = 37,           // Boolean*
    mcActionSetFlags = 38,              // long, by value
    mcActionGetFlags = 39,              // long* (in: 0x80000000 asks for the explicit flags)
    mcActionSetPlayEveryFrame = 40,     // Boolean, by value
    mcActionGetPlayEveryFrame = 41,     // Boolean*
    mcActionGetPlayRate = 42,           // Fixed*
    mcActionBadgeClick = 44,            // Boolean* (false: the badge does nothing)
    mcActionMovieClick = 45,            // EventRecord*
    mcActionSuspend = 46,               // nil
    mcActionResume = 47,                // nil
    mcActionMovieEdited = 50,           // nil
    mcActionGetDragEnabled = 51,        // Boolean*
    mcActionSetDragEnabled = 52,        // Boolean, by value
    mcActionGetSelectionBegin = 53,     // TimeRecord*
    mcActionGetSelectionDuration = 54,  // TimeRecord*
    mcActionPrerollAndPlay = 55,        // Fixed rate, by value
    mcActionLinkToURL = 59,             // Handle of the URL's characters
    mcActionCustomButtonClick = 60,     // EventRecord*
};

// NewMovieController flags (the top-left flag is the value the plug-in passes for it).
enum : long {
    mcNotVisible = 1 << 0,
    mcScaleMovieToFit = 1 << 1,
    mcWithBadge = 1 << 2,
    mcTopLeftMovie = 1 << 3,
    mcWithFrame = 1 << 4,
};
// The controller's own flags (actions 38, 39).
enum : long {
    mcFlagSuppressMovieFrame = 1 << 0,
    mcFlagSuppressStepButtons = 1 << 1,
    mcFlagSuppressSpeakerButton = 1 << 2,
    mcFlagsUseWindowPalette = 1 << 3,
    mcFlagsDontInvalidate = 1 << 4,
    mcFlagsUseCustomButton = 1 << 5,
};
// QuickTime VR's controller flags, and the bit that names the explicitly set flags.
enum : UInt32 {
    kQTVRExplicitFlagSet = 0x80000000,
    mcFlagQTVRSuppressBackBtn = 1 << 16,
    mcFlagQTVRSuppressZoomBtns = 1 << 17,
    mcFlagQTVRSuppressHotSpotBtn = 1 << 18,
    mcFlagQTVRSuppressTranslateBtn = 1 << 19,
    mcFlagQTVRSuppressHelpText = 1 << 20,
    mcFlagQTVRSuppressHotSpotNames = 1 << 21,
};
// MCGetControllerInfo.
enum : long {
    mcInfoUndoAvailable = 1 << 0,
    mcInfoCutAvailable = 1 << 1,
    mcInfoCopyAvailable = 1 << 2,
    mcInfoPasteAvailable = 1 << 3,
    mcInfoClearAvailable = 1 << 4,
    mcInfoHasSound = 1 << 5,
    mcInfoIsPlaying = 1 << 6,
    mcInfoIsLooping = 1 << 7,
    mcInfoIsInPalindrome = 1 << 8,
    mcInfoEditingEnabled = 1 << 9,
};
// MCPositionController.
enum : UInt32 { mcPositionDontInvalidate = 1 << 5 };

// The height of the controller's bar.
enum { kMCBarHeight = 16 };

#define QT_FUNCTION QT_DECLARE
#include "lists/MovieController.inc"
#undef QT_FUNCTION
