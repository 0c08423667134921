// The process variables a movie area fills for its event method, the event codes of the method, and
// the global (area-less) event handler.
#pragma once

#include "framework/CFourDVar.h"

extern CFourDVar gKVEventWhat;
extern CFourDVar gKVEventMessage;
extern CFourDVar gKVEventWhen;
extern CFourDVar gKVEventWhereH;
extern CFourDVar gKVEventWhereV;
extern CFourDVar gKVEventModifiers;
extern CFourDVar gKVEventChar;
extern CFourDVar gKVRate;
extern CFourDVar gKVTime;
extern CFourDVar gKVVolume;
extern CFourDVar gKVSteps;
extern CFourDVar gKVURL;
extern CFourDVar gKVText;
extern CFourDVar gKVNode;
extern CFourDVar gKVTargetNode;
extern CFourDVar gKVHotSpot;
extern CFourDVar gKVPanAngle;
extern CFourDVar gKVTiltAngle;
extern CFourDVar gKVFieldOfView;
extern CFourDVar gKVViewCenterX;
extern CFourDVar gKVViewCenterY;
extern CFourDVar gKVCallScript;

// Declared in the host once per load, by the event-handler function only.
extern bool gCallbackVarsInited;

// The handler that takes the events an area's own method does not.
extern unsigned char gEventHandlerMethod[32];
extern SInt32 gEventHandlerMethodID;
extern SInt32 gEventHandlerMask;

// The hot spot under the mouse at the last report, one for all areas.
extern UInt32 gLastHotSpotID;

enum KavimoEventCode : short {
    kKVEventMovieEdited = 0,
    kKVEventMouseDown = 1,
    kKVEventKey = 2,
    kKVEventPlay = 3,
    kKVEventGoToTime = 4,
    kKVEventVolume = 5,
    kKVEventStep = 6,
    kKVEventBadgeClick = 7,
    kKVEventMovieClick = 8,
    kKVEventCustomButton = 9,
    kKVEventSelectionBegin = 10,
    kKVEventSelectionDuration = 11,
    kKVEventLinkToURL = 12,
    kKVEventSizeChanged = 14,
    kKVEventEnterNode = 16,
    kKVEventLeaveNode = 17,
    kKVEventEnterHotSpot = 18,
    kKVEventLeaveHotSpot = 19,
    kKVEventTriggerHotSpot = 20,
    kKVEventPan = 21,
    kKVEventTilt = 22,
    kKVEventFieldOfView = 23,
    kKVEventViewCenter = 24,
};
