// Making and disposing movie controllers: each is an instance of the standard controller component
// ('play', 'appl'), or of QuickTime VR's ('play', 'qtvr') for a movie that asks for that controller.
#include <cstring>

#include "MacMemory.h"
#include "QuickTime.h"
#include "internal/ComponentRegistry.h"
#include "quicktime/QTInternal.h"
#include "quicktime/controller/ControllerInternal.h"
#include "quicktime/vr/VRInternal.h"

namespace tb::mc {

// Registers two controller component classes and ties each open instance to a ControllerObject
// that holds its state. Opening the component creates that object, NewMovieController fills it in
// and places the movie, and Find leads from a MovieController back to it in the calls that follow.
// Closing the component runs CloseController, which ends the object's life, so pointers from Find
// must not be kept past that. RegisterMovieControllers has to run before a controller can be
// opened.
void* OpenController() {
    return new ControllerObject();
}

// Runs when the component instance is closed. The two regions belong to the controller and are
// freed with it; the movie is left alone, since the controller only refers to it.
void CloseController(void* state) {
    auto* c = static_cast<ControllerObject*>(state);
    tb::vr::ForgetController(c->self); // its QuickTime VR instances go with it
    if (c->clip) DisposeRgn(c->clip);
    if (c->movieClip) DisposeRgn(c->movieClip);
    delete c;
}

namespace {

// The controller type the movie asks for in its 'ctyp' user data; the standard one otherwise.
OSType ControllerSubType(Movie movie) {
    UserData ud = GetMovieUserData(movie);
    UInt8 bytes[4];
    if (!ud || GetUserDataItem(ud, bytes, 4, kUserDataMovieControllerType, 1) != noErr)
        return kStandardControllerSubType;
    // The item is four bytes with the first character highest, so 'q', 't', 'v', 'r' becomes
    // 0x71747672 on a processor of either byte order.
    const OSType type =
        (OSType(bytes[0]) << 24) | (OSType(bytes[1]) << 16) | (OSType(bytes[2]) << 8) | bytes[3];
    // Any type other than QuickTime VR's falls back to the standard one, so the result is one of
    // the two registered subtypes.
    return type == kQTVRQTVRType ? OSType(kQTVRQTVRType) : OSType(kStandardControllerSubType);
}

// Where a new controller puts its movie inside `space`.
Rect PlaceMovie(const Rect& natural, const Rect& space, long flags) {
    const short w = short(natural.right - natural.left), h = short(natural.bottom - natural.top);
    Rect box = space;
    // Scaling to fit wins over mcTopLeftMovie when both flags are set; the movie's proportions are
    // not kept.
    if (flags & mcScaleMovieToFit) return box;
    if (flags & mcTopLeftMovie) {
        box.right = short(space.left + w);
        box.bottom = short(space.top + h);
        return box;
    }
    // Centred at its natural size: a 320 x 240 movie in a 400 x 300 space starts at left 40, top
    // 30. A movie wider than the space sticks out on both sides.
    box.left = short(space.left + (space.right - space.left - w) / 2);
    box.top = short(space.top + (space.bottom - space.top - h) / 2);
    // A movie taller than the space is pinned to the top and runs out at the bottom only.
    if (box.top < space.top) box.top = space.top;
    box.right = short(box.left + w);
    box.bottom = short(box.top + h);
    return box;
}

} // namespace

ControllerObject* Find(MovieController mc) {
    // A controller may be of either subtype, so both are tried; callers treat a null result as a
    // bad instance.
    if (void* s = InstanceState(mc, MovieControllerComponentType, kStandardControllerSubType))
        return static_cast<ControllerObject*>(s);
    return static_cast<ControllerObject*>(InstanceState(mc, MovieControllerComponentType, kQTVRQTVRType));
}

} // namespace tb::mc

namespace tb {

using mc::CloseController;
using mc::OpenController;

void RegisterMovieControllers() {
    ComponentClass standard;
    standard.description = {MovieControllerComponentType, kStandardControllerSubType, FOUR_CHAR_CODE("appl"),
                            0, 0};
    standard.name = "Standard Movie Controller";
    standard.info = "Plays a movie under a bar of buttons and a time slider";
    standard.open = OpenController;
    standard.close = CloseController;
    RegisterComponent(standard);
    // The copy carries over the type, manufacturer and the open and close functions, so both
    // classes share the same state object.
    ComponentClass vr = standard;
    vr.description.componentSubType = kQTVRQTVRType;
    vr.name = "QuickTime VR Controller";
    vr.info = "Moves around QuickTime VR nodes";
    RegisterComponent(vr);
}

} // namespace tb

using namespace tb::mc;

MovieController NewMovieController(Movie theMovie, const Rect* movieRect, long someFlags) {
    if (!tb::qt::FindMovie(theMovie)) return nullptr;
    if (!movieRect) return tb::qt::Fail<MovieController>(paramErr, nullptr);
    MovieController mc = OpenDefaultComponent(MovieControllerComponentType, ControllerSubType(theMovie));
    ControllerObject* c = Find(mc);
    if (!c) return tb::qt::Fail<MovieController>(memFullErr, nullptr);
    c->self = mc;
    c->vrController = ControllerSubType(theMovie) == kQTVRQTVRType;
    c->movie = theMovie;
    c->visible = !(someFlags & mcNotVisible);
    c->useBadge = (someFlags & mcWithBadge) != 0;
    c->frame = (someFlags & mcWithFrame) != 0;
    Rect natural;
    GetMovieBox(theMovie, &natural);
    Rect space = *movieRect;
    // A visible bar takes its height from the bottom of the caller's rectangle; the movie is
    // placed in what is left.
    if (c->visible) space.bottom = short(space.bottom - kMCBarHeight);
    // A rectangle lower than the bar would otherwise give a space of negative height.
    if (space.bottom < space.top) space.bottom = space.top;
    const Rect box = PlaceMovie(natural, space, someFlags);
    SetMovieBox(theMovie, &box);
    // The bar is attached after SetMovieBox, here and in MCSetMovie, so that it goes by the
    // movie's new box.
    AttachBar(*c);
    tb::qt::SetError(noErr);
    return mc;
}

void DisposeMovieController(MovieController mc) {
    if (Find(mc)) CloseComponent(mc);
}

ComponentResult MCSetMovie(MovieController mc, Movie theMovie, WindowRef movieWindow, Point where) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    // A null movie is accepted and detaches the current one; the bar is then left as it was.
    if (theMovie && !tb::qt::FindMovie(theMovie)) return invalidMovie;
    c->movie = theMovie;
    if (movieWindow) c->port = GetWindowPort(movieWindow);
    if (theMovie) {
        Rect box;
        GetMovieBox(theMovie, &box);
        // Moves the box without resizing it: a left edge at 10 and where.h of 50 shift it by 40.
        OffsetRect(&box, short(where.h - box.left), short(where.v - box.top));
        SetMovieBox(theMovie, &box);
        AttachBar(*c);
    }
    // The saved undo state describes the previous movie's tracks and must not be applied to
    // another.
    c->canUndo = false;
    return noErr;
}

Movie MCGetIndMovie(MovieController mc, short index) {
    ControllerObject* c = Find(mc);
    return c && index == 0 ? c->movie : nullptr;
}

MCActionFilterWithRefConUPP NewMCActionFilterWithRefConUPP(MCActionFilterWithRefConProcPtr userRoutine) {
    // A UPP is the plain function pointer here. Nothing is allocated, so disposing of one has
    // nothing to do.
    return userRoutine;
}

void DisposeMCActionFilterWithRefConUPP(MCActionFilterWithRefConUPP) {}

ComponentResult MCSetActionFilterWithRefCon(MovieController mc, MCActionFilterWithRefConUPP blob,
                                            long refCon) {
    ControllerObject* c = Find(mc);
    if (!c) return badComponentInstance;
    // Act hands refCon back with each filter call; a null filter turns filtering off.
    c->filter = blob;
    c->refCon = refCon;
    return noErr;
}
