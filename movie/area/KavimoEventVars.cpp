// The event method's process variables (built at load), the global handler and the hot spot last
// reported.
#include "movie/area/KavimoEventVars.h"

#include "framework/HostTypes.h"

// In each definition the string repeats the C++ name and the kind fixes the host type, so a
// variable that is renamed or retyped must change in the header and in the methods that read it.
CFourDVar gKVEventWhat("gKVEventWhat", kKindLongint);
CFourDVar gKVEventMessage("gKVEventMessage", kKindLongint);
CFourDVar gKVEventWhen("gKVEventWhen", kKindLongint);
CFourDVar gKVEventWhereH("gKVEventWhereH", kKindLongint);
CFourDVar gKVEventWhereV("gKVEventWhereV", kKindLongint);
CFourDVar gKVEventModifiers("gKVEventModifiers", kKindLongint);
CFourDVar gKVEventChar("gKVEventChar", kKindLongint);
// Real, because a rate such as 0.5 would lose its fraction in a Longint.
CFourDVar gKVRate("gKVRate", kKindReal);
CFourDVar gKVTime("gKVTime", kKindLongint);
CFourDVar gKVVolume("gKVVolume", kKindLongint);
CFourDVar gKVSteps("gKVSteps", kKindLongint);
CFourDVar gKVURL("gKVURL", kKindText);
CFourDVar gKVText("gKVText", kKindText);
CFourDVar gKVNode("gKVNode", kKindLongint);
CFourDVar gKVTargetNode("gKVTargetNode", kKindLongint);
CFourDVar gKVHotSpot("gKVHotSpot", kKindLongint);
CFourDVar gKVPanAngle("gKVPanAngle", kKindReal);
CFourDVar gKVTiltAngle("gKVTiltAngle", kKindReal);
CFourDVar gKVFieldOfView("gKVFieldOfView", kKindReal);
CFourDVar gKVViewCenterX("gKVViewCenterX", kKindReal);
CFourDVar gKVViewCenterY("gKVViewCenterY", kKindReal);
CFourDVar gKVCallScript("gKVCallScript", kKindBoolean);

// False at every load, so the host declarations are made anew each time.
bool gCallbackVarsInited = false;

// The same 32 bytes as the Str31 that holds an area's own method name.
unsigned char gEventHandlerMethod[32] = {0};
SInt32 gEventHandlerMethodID = 0;
SInt32 gEventHandlerMask = 0;

UInt32 gLastHotSpotID = 0;
