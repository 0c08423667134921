// The movie area: one form rectangle that shows one movie under a movie controller. It owns the movie
// and the controller, places them by its placement mode, and passes drawing, idle, clicks, keys and the
// edit menu to the controller; its options live in its properties record.
#pragma once

#include "MovieController.h"
#include "QuickTimeVR.h"
#include "framework/CXArea.h"
#include "movie/area/KavimoProps.h"

class CMovie;

class CKavimoArea : public CXArea, public CKavimoAreaProps {
public:
    CKavimoArea();
    ~CKavimoArea() override;

    void InitArea(AreaParams* params) override;
    void InitAreaPort(GrafPtr port, Rect* rect) override;
    void DoIdle() override;
    void DoCursor(Point* where) override;
    bool DoMouseDown(EventRecord* event) override;
    bool DoKeyEvent(EventRecord* event) override;
    void DoSwitchPageIn() override { CXArea::DoSwitchPageIn(); }
    void DoSwitchPageOut() override { CXArea::DoSwitchPageOut(); }
    void DoScroll(Rect* rect) override;
    void DoDraw() override;
    void DoUndo() override;
    void DoCut() override;
    void DoCopy() override;
    void DoPaste() override;
    void DoClear() override;
    void DoSelectAll() override { SelectAll(); }
    void InstallMenus() override {}
    void DeInstallMenus() override {}
    void DoMenuCommand(short, short) override {}
    void DoSetupMenus(MenuRef menu) override;
    bool CanBeSelected() override { return true; }
    void SetupAreaRect(Rect* rect) override;

    OSErr SetMovie(CMovie* movie);
    void DisposeControllerAndMovie();
    OSErr CreateControllerInForm();
    OSErr SetupControllerCommon();
    void ApplyAreaOptionsToController();
    void SetupControllerPosition();
    void SetupControllerClip();
    void SetMovieControllerRects(Rect* movieRect, Rect* controllerRect);
    void CalcPlacement(long placement, Rect* movieRect, Rect* controllerRect);
    long RectsToPlacement(const Rect* movieRect, const Rect* controllerRect);
    void Calc4DWindowContentRegion(RgnHandle region);
    // Select-all's own answer (the edit-menu operation drops it).
    OSErr SelectAll();

    OSErr SetMoviePlacement(long placement);
    long GetMoviePlacement() const { return fProps.placement; }
    void SetVisible(Boolean visible);
    OSErr SetControllerVisible(Boolean visible);
    OSErr GetControllerVisible(Boolean* visible);
    OSErr SetUseBadge(Boolean on);
    OSErr GetUseBadge(Boolean* on);
    OSErr SetKeysEnabled(Boolean on);
    OSErr GetKeysEnabled(Boolean* on);
    OSErr SetDragEnabled(Boolean on);
    OSErr GetDragEnabled(Boolean* on);
    OSErr SetLooping(long mode);
    OSErr GetLooping(long* mode);
    OSErr SetPlaySelection(Boolean on);
    OSErr GetPlaySelection(Boolean* on);
    OSErr SetEditingEnabled(Boolean on);
    OSErr GetEditingEnabled(Boolean* on);
    void SetPartVisible(short part, Boolean visible);
    Boolean GetPartVisible(short part);
    static long PartToButton(long part);
    static long ButtonToPart(long button);

    // The controller's action filter and the QuickTime VR procedures; the area is their reference.
    static Boolean ActionFilter(MovieController controller, short action, void* params, long refCon);
    static OSErr VREnterNode(QTVRInstance instance, UInt32 nodeID, SInt32 refCon);
    static OSErr VRLeaveNode(QTVRInstance instance, UInt32 fromNodeID, UInt32 toNodeID, Boolean* cancel,
                             SInt32 refCon);
    static void VRIntercept(QTVRInstance instance, QTVRInterceptPtr message, SInt32 refCon, Boolean* cancel);
    static OSErr VRMouseOverHotSpot(QTVRInstance instance, UInt32 hotSpotID, UInt32 flags, SInt32 refCon);

    // QuickTime VR's hot-spot reports, from the mouse-over procedure.
    OSErr VRMouseEnterHotSpot(QTVRInstance instance, UInt32 hotSpotID);
    OSErr VRMouseLeaveHotSpot(QTVRInstance instance, UInt32 hotSpotID);
    static OSErr TextMediaProc(Handle text, Movie movie, short* displayFlag, long refCon);

    // The event method: the three longint parameters (area, movie, code) and its handled answer.
    OSErr CallEventHandler(long methodID, short code, Boolean* handled);
    // The area's method when it takes the code, else the global handler's, else 0.
    long ChooseEventMethod(short code) const;
    void SetEventVars(const EventRecord* event);
    void SetKeyEventVars(const EventRecord* event);
    void GetEventVars(EventRecord* event);
    static void CheckInitCallbackVars();
    static short MCAction2KavimoEvent(short action);
    // The run-time handler of an area, or with area 0 the global one; -50 for an unknown method or area.
    static OSErr SetEventHandler(long area, const unsigned char* name, long mask);
    static OSErr GetEventHandler(long area, unsigned char* name, long* mask);

    // The form editor's properties dialog on a container; true when confirmed and rewritten.
    static Boolean DoPropertiesDialog(QTAtomContainer container, unsigned char* name, Rect* rect);

    Rect fMovieRect;      // window coordinates, as last read back from QuickTime
    Rect fControllerRect; // window coordinates, as last read back
    SInt16 fControllerBarHeight;
    SInt16 fWindowHilited;
    SInt32 fCallbacksEnabled; // 1 while controller actions and VR callbacks may call the event method
    SInt32 fEventMethodID;    // 0 or less: no event method
    Handle fMethodParams;     // the result and three parameters of the event-method call
    MovieController fController;
    CMovie* fMovie; // owned
    QTVRInstance fQTVRInstance;
    Boolean fVisible; // the area's own visibility, apart from the page's
    QTAtomContainer fPropertiesContainer;
    KavimoProps fProps;

#if defined(KV_TARGET_WIN32)
    CGrafPtr fQTPort; // QuickTime's port for the area's native window
#endif

private:
    Boolean WindowHilited() const;
    GrafPtr ControllerPort() const;
    OSErr DoBooleanAction(short action, Boolean value);
    OSErr GetBooleanAction(short action, Boolean* value);
    bool InMovieOrController(Point where) const;
    // A call made for a controller action or a VR procedure: the method may ask for answer 301.
    OSErr CallForEvent(long methodID, short code, Boolean* handled);
    // The controller changed size or its movie was edited: place and clip it again.
    void ReLayoutForController();
};

// Keeps the area's own controller calls from reaching its event method.
class SSuspendCallbacks {
public:
    explicit SSuspendCallbacks(CKavimoArea* area) : fArea(area), fSaved(area ? area->fCallbacksEnabled : 0) {
        if (fArea) fArea->fCallbacksEnabled = 0;
    }
    ~SSuspendCallbacks() {
        if (fArea) fArea->fCallbacksEnabled = fSaved;
    }
    SSuspendCallbacks(const SSuspendCallbacks&) = delete;
    SSuspendCallbacks& operator=(const SSuspendCallbacks&) = delete;

private:
    CKavimoArea* fArea;
    SInt32 fSaved;
};

constexpr long kMethodParamsSize = 1040; // four 260-byte host value blocks
