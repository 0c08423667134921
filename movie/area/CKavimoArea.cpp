// The movie area's life, its movie and controller, and the host events it passes to the controller.
#include "movie/area/CKavimoArea.h"

#include <cstring>
#include <initializer_list>

#include "FixMath.h"
#include "MacMemory.h"
#include "MacErrors.h"
#include "QTML.h"
#include "Menus.h"
#include "QuickTime.h"
#include "QuickDraw.h"
#include "framework/FourD.h"
#include "framework/utils/StateSavers.h"
#include "imaging/RectUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/VRUtils.h"
#include "movie/commands/MovieCommands.h"
#include "movie/area/CKavimoAreaManager.h"
#include "movie/area/KavimoAreaPort.h"

namespace {

// Keeps one movie and its QuickTime controller inside a form area and passes host events on to
// them. SetMovie takes ownership of a movie, creates and places the controller, then installs the
// callbacks; DisposeControllerAndMovie reverses this and destroys the movie. CalcPlacement derives
// the two rectangles from the area, the bar height and the movie's size; the values QuickTime
// accepts are then stored in fMovieRect and fControllerRect, which drawing, hit testing and
// invalidation read. InitArea must run before InitAreaPort, which unpacks the properties it
// stored, and both before SetMovie, which applies them.
constexpr long kTopLeftMovie = 8; // mcTopLeftMovie

// Collapses a rectangle to the area's top-left corner, so a part without size still has a position
// inside the area.
void EmptyRectAt(const Rect& area, Rect* r) {
    r->left = r->right = area.left;
    r->top = r->bottom = area.top;
}

bool IsEmpty(const Rect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

} // namespace

CKavimoArea::CKavimoArea()
    : fMovieRect{0, 0, 0, 0}, fControllerRect{0, 0, 0, 0}, fControllerBarHeight(0), fWindowHilited(0),
      fCallbacksEnabled(0), fEventMethodID(0), fMethodParams(NewHandleClear(kMethodParamsSize)),
      fController(nullptr), fMovie(nullptr), fQTVRInstance(nullptr), fVisible(true),
      fPropertiesContainer(nullptr) {
    fAreaRect = Rect{0, 0, 0, 0};
    std::memset(&fProps, 0, sizeof fProps);
#if defined(KV_TARGET_WIN32)
    fQTPort = nullptr;
#endif
}

CKavimoArea::~CKavimoArea() {
    // The controller goes while the port it was given still exists, which is why
    // KavimoAreaPort_Release comes last.
    DisposeControllerAndMovie();
    if (fMethodParams) DisposeHandle(fMethodParams);
    fMethodParams = nullptr;
    if (fPropertiesContainer) QTDisposeAtomContainer(fPropertiesContainer);
    fPropertiesContainer = nullptr;
    KavimoAreaPort_Release(this);
}

void CKavimoArea::InitArea(AreaParams* params) {
    CXArea::InitArea(params);
    if (fPropertiesContainer) QTDisposeAtomContainer(fPropertiesContainer);
    fPropertiesContainer = nullptr;
    // The stored block is used when it is large enough and recognised as a container, and is then
    // copied into a handle this area owns. Absent, unrecognised or uncopyable data leaves the
    // container null, and the defaults below take its place.
    if (params->fProperties && params->fPropertiesSize >= kMinPropertiesContainerSize &&
        IsPropertiesContainerBlock(params->fProperties, params->fPropertiesSize)) {
        Handle h = nullptr;
        if (QTMLPtrToHand(params->fProperties, &h, params->fPropertiesSize) == noErr)
            fPropertiesContainer = QTAtomContainer(h);
    }
    if (!fPropertiesContainer) GetDefaultPropertiesContainer(&fPropertiesContainer);
}

void CKavimoArea::InitAreaPort(GrafPtr port, Rect* rect) {
    CXArea::InitAreaPort(port, rect);
    KavimoAreaPort_Bind(this);
    SetDefaultProperties(&fProps);
    // Stored form properties are not read for external and standalone windows. An external window
    // keeps the plain defaults, and a standalone one gets its own settings on top of them.
    if (InExternalWindow() || InStandaloneWindow()) {
        if (InStandaloneWindow()) SetStandaloneWindowProperties(&fProps);
    } else if (fPropertiesContainer) {
        UnpackPropertiesFromContainer(fPropertiesContainer, &fProps);
    }
    // The method name is resolved to an ID here, once per port setup. Zero stands both for no name
    // and for a name that yields no positive ID.
    fEventMethodID = 0;
    if (fProps.eventMethod[0]) {
        SInt32 id = FourD::GetMethodID(fProps.eventMethod);
        fEventMethodID = id > 0 ? id : 0;
    }
}

GrafPtr CKavimoArea::ControllerPort() const {
    return KavimoAreaPort_Get(this);
}

Boolean CKavimoArea::WindowHilited() const {
    return KavimoAreaPort_Hilited(this);
}

// A null movie just clears the area. A movie that already has an owner is refused and stays with
// that owner. If creating the controller fails, the error is returned but the movie remains owned
// here, so the next disposal destroys it and the caller must not.
OSErr CKavimoArea::SetMovie(CMovie* movie) {
    // The movie shown already stays: destroying it first would leave the caller's pointer dangling.
    if (movie && movie == fMovie) {
        DoInvalAreaRect(nullptr);
        return noErr;
    }
    // The current movie goes first, whatever comes next.
    DisposeControllerAndMovie();
    OSErr result = noErr;
    if (movie) {
        if (movie->fOwnerArea) {
            result = kMovieShownInAreaErr;
        } else {
            movie->fOwnerArea = this;
            fMovie = movie;
            result = CreateControllerInForm();
            if (result == noErr) result = SetupControllerCommon();
        }
    }
    DoInvalAreaRect(nullptr);
    return result;
}

// Callbacks are switched off before anything is torn down, and the controller goes before the
// movie it refers to. The owner link is cut before the movie is destroyed. Pointers are tested and
// then nulled, so a repeated call disposes nothing twice.
void CKavimoArea::DisposeControllerAndMovie() {
    SPortSetter port(fPort);
    fCallbacksEnabled = 0;
    if (fController) DisposeMovieController(fController);
    fController = nullptr;
    if (fMovie) {
        fMovie->fOwnerArea = nullptr;
        CMovieFactory::DestroyMovie(fMovie);
    }
    fMovie = nullptr;
    fQTVRInstance = nullptr;
}

OSErr CKavimoArea::CreateControllerInForm() {
    if (!fMovie) return noErr;
    fController = NewMovieController(fMovie->fMovie, &fAreaRect, kTopLeftMovie);
    if (!fController) {
        OSErr error = GetMoviesError();
        // The toolbox may report no error although no controller came back; paramErr keeps that
        // from looking like success.
        return error ? error : OSErr(paramErr);
    }
    MCSetControllerPort(fController, CGrafPtr(ControllerPort()));
    // The order matters from here on: CalcPlacement needs the bar height, and it asks the
    // controller whether the bar is visible, so both the measurement and the options must precede
    // positioning.
    fControllerBarHeight = VRUtils_GetControllerBarHeight(fController);
    ApplyAreaOptionsToController();
    SetupControllerPosition();
    SetupControllerClip();
    DoInvalAreaRect(nullptr);
    return noErr;
}

// Runs after CreateControllerInForm, because the VR instance is obtained from the controller.
// Without a VR track fQTVRInstance stays null and the VR callbacks are skipped.
OSErr CKavimoArea::SetupControllerCommon() {
    if (!fController) return paramErr;
    if (Track vr = VRUtils_GetFirstVRTrack(fMovie->fMovie)) {
        QTVRInstance instance = nullptr;
        QTVRGetQTVRInstance(&instance, vr, fController);
        fQTVRInstance = instance;
        if (fQTVRInstance) QTVRSetAngularUnits(fQTVRInstance, 0);
    }
    MCSetActionFilterWithRefCon(fController, gKavimoAreaActionFilter, long(uintptr_t(this)));
    if (fQTVRInstance) {
        // The area itself travels as the reference value of each callback, so the static
        // procedures can find their object.
        SInt32 ref = SInt32(uintptr_t(this));
        QTVRSetEnteringNodeProc(fQTVRInstance, gEnterNodeProc, ref, 0);
        QTVRSetLeavingNodeProc(fQTVRInstance, gLeaveNodeProc, ref, 0);
        for (QTVRProcSelector s : {QTVRProcSelector(8202), QTVRProcSelector(8192), QTVRProcSelector(8193),
                                   QTVRProcSelector(8194), QTVRProcSelector(8195)})
            QTVRInstallInterceptProc(fQTVRInstance, s, gInterceptProc, ref, 0);
        QTVRSetMouseOverHotSpotProc(fQTVRInstance, gMouseOverHotSpotProc, ref, 0);
    }
    // Callbacks count as enabled once all of them are installed. The highlight state is recorded
    // together with the activation, so DoIdle calls MCActivate again only after a change.
    fCallbacksEnabled = 1;
    fWindowHilited = WindowHilited() ? 1 : 0;
    MCActivate(fController, WindowRef(ControllerPort()), fWindowHilited != 0);
    return noErr;
}

void CKavimoArea::ApplyAreaOptionsToController() {
    // Works from a copy, so writes to fProps along the way cannot alter options still waiting to
    // be applied.
    KavimoProps p = fProps;
    SetControllerVisible(p.controllerVisible == 1);
    SetUseBadge(p.badge == 1);
    SetKeysEnabled(p.keys == 1);
    SetLooping(p.looping);
    // The stored value changes only if the controller accepts the request, so fProps.editing does
    // not claim a state that was refused.
    if (MCEnableEditing(fController, p.editing == 1) == noErr) fProps.editing = p.editing == 1;
    SetDragEnabled(p.drag == 1);
    SetPlaySelection(p.playSelection == 1);
    // The stored play-all-frames value reaches a new controller too, so the form's option holds.
    if (p.playAllFrames == 1) {
        SSuspendCallbacks suspend(this);
        MCDoAction(fController, 40, reinterpret_cast<void*>(uintptr_t(1)));
    }
    // The two arrays are paired by index: customButton at index 2 belongs to part 4, for instance.
    // A value of -1 leaves the controller's own choice alone, 1 shows the part and other values
    // hide it. An entry added to one array needs its partner in the other and a higher loop bound.
    const SInt32 values[] = {p.stepButtons,       p.speakerButton, p.customButton,
                             p.vrBackButton,      p.vrZoomButtons, p.vrHotSpotButton,
                             p.vrTranslateButton, p.vrHelpText,    p.vrHotSpotNames};
    const short parts[] = {2, 3, 4, 16, 17, 18, 19, 20, 21};
    for (int i = 0; i < 9; ++i)
        if (values[i] != -1) SetPartVisible(parts[i], values[i] == 1);
}

// Computes both rectangles without touching the controller or the fields, so RectsToPlacement can
// try placements freely. An empty area gives two empty rectangles at its corner.
void CKavimoArea::CalcPlacement(long placement, Rect* movieRect, Rect* controllerRect) {
    Rect a = fAreaRect;
    short w = 0, h = 0;
    if (fMovie) {
        Fixed fw = 0, fh = 0;
        fMovie->GetDimensions(&fw, &fh);
        w = FixRound(fw);
        h = FixRound(fh);
    }
    short bar = fControllerBarHeight;
    bool frame = fProps.frame == 1;
    // A live controller is asked for its real state; the stored option serves until there is one.
    bool controllerVisible = fController ? MCGetVisible(fController) == 1 : fProps.controllerVisible == 1;
    Rect natural = {0, 0, 0, 0};
    if (h > 0) natural = Rect{0, 0, h, w};
    EmptyRectAt(a, movieRect);
    EmptyRectAt(a, controllerRect);
    if (IsEmpty(a)) return;
    // A movie without width or height, such as a sound-only one, gets just a bar across the area.
    // With an area 240 high and a bar of 16, placement 1 puts it at 0 to 16, placement 2 at 224 to
    // 240, and the others centre it: (240 - 16) / 2 = 112, so 112 to 128.
    if (IsEmpty(natural)) {
        Rect c = a;
        if (placement == 1) {
            c.bottom = short(c.top + bar);
        } else if (placement == 2) {
            c.top = short(c.bottom - bar);
        } else {
            c.bottom = short(c.top + bar);
            short dv = short(((a.bottom - a.top) - bar) / 2);
            OffsetRect(&c, 0, dv);
        }
        *controllerRect = c;
        return;
    }
    Rect space = a;
    // A visible bar takes its height from the movie's space. In an area 320 wide and 240 high with
    // a bar of 16, placement 2 stretches the movie over 0 to 224 and the bar follows at 224 to
    // 240. A hidden bar reserves nothing, so its rectangle then starts at 240, below the area.
    if (controllerVisible) space.bottom = short(space.bottom - bar);
    Rect m;
    Fixed scale = 0;
    if (placement == 1)
        FitRectScaledProp(&natural, &space, &m, false, &scale);
    else if (placement == 2)
        m = space;
    else
        FitRectScaledProp(&natural, &space, &m, true, &scale);
    *movieRect = m;
    controllerRect->left = m.left;
    controllerRect->right = m.right;
    controllerRect->top = m.bottom;
    controllerRect->bottom = short(m.bottom + bar);
    // The inset makes room for the one-pixel frame that DoDraw adds. It comes after the bar's
    // rectangle is derived, so the bar keeps the full width.
    if (frame && !IsEmpty(*movieRect)) InsetRect(movieRect, 1, 1);
}

// Inverts CalcPlacement by trial: placements 0, 1 and 2 are computed in turn and the first one
// matching both rectangles exactly is returned, so the lowest number wins when several coincide.
// The result -1 means a custom position.
long CKavimoArea::RectsToPlacement(const Rect* movieRect, const Rect* controllerRect) {
    for (long p = 0; p <= 2; ++p) {
        Rect m, c;
        CalcPlacement(p, &m, &c);
        if (EqualRect(&m, movieRect) && EqualRect(&c, controllerRect)) return p;
    }
    return -1;
}

void CKavimoArea::SetupControllerPosition() {
    if (!fController) return;
    Rect oldMovie = fMovieRect, oldController = fControllerRect;
    // Placement -1 marks custom rectangles, which are kept as they stand instead of being
    // computed.
    if (fProps.placement != -1) CalcPlacement(fProps.placement, &fMovieRect, &fControllerRect);
    SetMovieControllerRects(&fMovieRect, &fControllerRect);
    // The movie box was changed through the Movie Toolbox behind the controller's back, so the
    // controller has to be told.
    MCMovieChanged(fController, fMovie->fMovie);
    SPortSetter port(fPort);
    // Old and new places are both invalidated; otherwise a part that moved would leave its former
    // image behind.
    for (Rect* r : {&oldMovie, &fMovieRect, &oldController, &fControllerRect}) {
        KavimoAreaPort_InvalRect(this, r);
        DoInvalAreaRect(r);
    }
}

// Both arguments are read and written: each rectangle is set and then read back, so the caller
// ends up with what QuickTime really uses. A null argument leaves that part alone. The controller
// is detached first so that the bar can be placed independently of the movie.
void CKavimoArea::SetMovieControllerRects(Rect* movieRect, Rect* controllerRect) {
    if (!fController || (!movieRect && !controllerRect)) return;
    MCSetControllerAttached(fController, false);
    if (movieRect) {
        SetMovieBox(fMovie->fMovie, movieRect);
        GetMovieBox(fMovie->fMovie, movieRect);
        if (IsEmpty(*movieRect)) EmptyRectAt(fAreaRect, movieRect);
    }
    if (controllerRect) {
        MCSetControllerBoundsRect(fController, controllerRect);
        MCGetControllerBoundsRect(fController, controllerRect);
        if (IsEmpty(*controllerRect)) EmptyRectAt(fAreaRect, controllerRect);
    }
}

void CKavimoArea::Calc4DWindowContentRegion(RgnHandle region) {
    SetEmptyRgn(region);
    if (fWindow) FourD::GetWindowContentRegion(fWindow, region);
}

void CKavimoArea::SetupControllerClip() {
    if (!fController) return;
    KavimoAreaPort_SetClip(this);
}

void CKavimoArea::DoDraw() {
    CXArea::DoDraw();
    // Outside an input form, while printing, or when hidden or without a controller, the base
    // class's drawing is all that appears.
    if (!InInputForm() || fParams.fPrinting || !fController || !fVisible) return;
    KavimoAreaPort_Draw(this);
    if (fProps.frame == 1 && !IsEmpty(fMovieRect)) {
        // Growing by one pixel undoes the inset of CalcPlacement: a movie placed at 0 to 224 was
        // reduced to 1 to 223, and the frame lands back on 0 to 224.
        Rect r = fMovieRect;
        InsetRect(&r, -1, -1);
        SPortSetter port(fPort);
        FrameRect(&r);
    }
}

void CKavimoArea::DoIdle() {
    CXArea::DoIdle();
    if (!fController) return;
    SPortSetter port(fPort);
    SInt16 state = WindowHilited() ? 1 : 0;
    // Window activation is polled here and forwarded on a change, whereas MCIdle must run on every
    // pass, since it gives the movie its playing time.
    if (state != fWindowHilited) {
        fWindowHilited = state;
        MCActivate(fController, WindowRef(ControllerPort()), state != 0);
    }
    MCIdle(fController);
}

bool CKavimoArea::InMovieOrController(Point where) const {
    return PtInRect(where, &fMovieRect) || PtInRect(where, &fControllerRect);
}

void CKavimoArea::DoCursor(Point* where) {
    if (fController && InMovieOrController(*where)) return;
    CXArea::DoCursor(where);
}

// A click on the movie or its bar counts as handled whatever the controller does with it; other
// clicks go to the base class.
bool CKavimoArea::DoMouseDown(EventRecord* event) {
    if (!fController || !InMovieOrController(event->where)) return CXArea::DoMouseDown(event);
    KavimoAreaPort_Click(this, event);
    return true;
}

bool CKavimoArea::DoKeyEvent(EventRecord* event) {
    if (!fController) return false;
    Boolean keys = false;
    GetKeysEnabled(&keys);
    if (!keys) return false;
    // The low byte of the message is the character code. A false result, also given when keys are
    // disabled, tells the caller that the key was not used.
    ComponentResult handled = MCKey(fController, SInt8(event->message & 0xFF), event->modifiers);
    if (handled) {
        DoInvalAreaRect(&fMovieRect);
        DoInvalAreaRect(&fControllerRect);
    }
    return handled != 0;
}

// The old rectangle is saved first because the base class overwrites fAreaRect. If nothing
// changed, no controller work or redrawing follows.
void CKavimoArea::SetupAreaRect(Rect* rect) {
    Rect old = fAreaRect;
    CXArea::SetupAreaRect(rect);
    if (EqualRect(&old, &fAreaRect)) return;
    if (fController) {
        if (fProps.placement == -1) {
            // Custom rectangles follow the area's top-left corner and keep their requested size:
            // moving the left edge from 10 to 30 shifts both by 20, while a resize from the other
            // corner does not move them. Other placements are recomputed from the new area.
            short dh = short(fAreaRect.left - old.left), dv = short(fAreaRect.top - old.top);
            OffsetRect(&fMovieRect, dh, dv);
            OffsetRect(&fControllerRect, dh, dv);
            SetMovieControllerRects(&fMovieRect, &fControllerRect);
        } else {
            SetupControllerPosition();
        }
        SetupControllerClip();
    }
    DoInvalAreaRect(&old);
    DoInvalAreaRect(&fAreaRect);
}

void CKavimoArea::DoScroll(Rect* rect) {
    Rect old = fAreaRect, oldMovie = fMovieRect, oldController = fControllerRect;
    CXArea::DoScroll(rect);
    if (EqualRect(&old, &fAreaRect) || !fController) return;
    if (fProps.placement == -1) {
        short dh = short(fAreaRect.left - old.left), dv = short(fAreaRect.top - old.top);
        OffsetRect(&fMovieRect, dh, dv);
        OffsetRect(&fControllerRect, dh, dv);
        SetMovieControllerRects(&fMovieRect, &fControllerRect);
    } else {
        SetupControllerPosition();
    }
    // The clip is set up again because the area has moved. The invalidation below is needed for
    // custom placement, as SetMovieControllerRects does not request redrawing itself.
    SetupControllerClip();
    DoInvalAreaRect(&oldMovie);
    DoInvalAreaRect(&fMovieRect);
    DoInvalAreaRect(&oldController);
    DoInvalAreaRect(&fControllerRect);
}

void CKavimoArea::DoUndo() {
    if (fController) MCUndo(fController);
}

void CKavimoArea::DoCut() {
    if (!fController) return;
    // The controller returns the cut piece as a new movie that belongs to the caller, so it is
    // disposed once the scrap has its copy. A null result leaves the scrap untouched. DoCopy
    // follows the same rule.
    if (Movie m = MCCut(fController)) {
        PutMovieOnScrap(m, 0);
        DisposeMovie(m);
    }
}

void CKavimoArea::DoCopy() {
    if (!fController) return;
    if (Movie m = MCCopy(fController)) {
        PutMovieOnScrap(m, 0);
        DisposeMovie(m);
    }
}

void CKavimoArea::DoPaste() {
    // A null source makes the controller take the movie from the scrap, where DoCut and DoCopy put
    // theirs.
    if (fController) MCPaste(fController, nullptr);
}

void CKavimoArea::DoClear() {
    if (fController) MCClear(fController);
}

OSErr CKavimoArea::SelectAll() {
    if (!fController) return noErr;
    Movie m = MCGetIndMovie(fController, 0);
    if (!m) return noErr;
    TimeRecord t;
    std::memset(&t, 0, sizeof t);
    t.scale = GetMovieTimeScale(m);
    t.base = nullptr;
    // One record serves two actions: first with the value 0, then with the movie's whole duration,
    // both in the movie's own time scale. If the first fails, its error is returned and the second
    // is not sent.
    if (OSErr e = OSErr(MCDoAction(fController, 29, &t))) return e;
    t.value.lo = UInt32(GetMovieDuration(m));
    return OSErr(MCDoAction(fController, 30, &t));
}

void CKavimoArea::DoSetupMenus(MenuRef menu) {
    // Undo, cut, copy, paste, clear and select all, as the controller says it can do them.
    struct Item {
        UInt16 item;
        long flag;
    };
    static const Item kItems[] = {{1, 0x1}, {3, 0x2}, {4, 0x4}, {5, 0x8}, {6, 0x10}, {7, 0x200}};
    // Everything is disabled before the controller is asked, so a missing controller or a failed
    // query leaves all these items off. Flags of 0x6, for example, enable items 3 and 4, cut and
    // copy.
    for (const Item& i : kItems)
        DisableMenuItem(menu, i.item);
    if (!fController) return;
    long flags = 0;
    if (MCGetControllerInfo(fController, &flags) != noErr) return;
    for (const Item& i : kItems)
        if (flags & i.flag) EnableMenuItem(menu, i.item);
}
