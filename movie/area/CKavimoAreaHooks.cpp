// Until the event method is wired, the controller's actions and the VR procedures let QuickTime do
// its own work.
#include "movie/area/CKavimoArea.h"

Boolean CKavimoArea::ActionFilter(MovieController, short, void*, long) {
    return false;
}

OSErr CKavimoArea::VREnterNode(QTVRInstance, UInt32, SInt32) {
    return noErr;
}

OSErr CKavimoArea::VRLeaveNode(QTVRInstance, UInt32, UInt32, Boolean*, SInt32) {
    return noErr;
}

void CKavimoArea::VRIntercept(QTVRInstance, QTVRInterceptPtr, SInt32, Boolean*) {}

OSErr CKavimoArea::VRMouseOverHotSpot(QTVRInstance, UInt32, UInt32, SInt32) {
    return noErr;
}
