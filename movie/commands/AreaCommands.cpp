// The area commands. Each one first checks that its reference is a live movie area (-50 and cleared
// outputs otherwise); the controller's numbered actions run with the area's callbacks suspended.
#include "movie/commands/AreaCommands.h"

#include <cstdint>

#include "Components.h"
#include "FixMath.h"
#include "MacErrors.h"
#include "QuickTime.h"
#include "framework/utils/StringUtils.h"
#include "movie/CMovie.h"
#include "movie/CMovieFactory.h"
#include "movie/area/CKavimoArea.h"
#include "movie/area/CKavimoAreaManager.h"

namespace {

// Callers answer paramErr when this gives null, so a stale reference ends there.
CKavimoArea* Area(long reference) {
    return CKavimoAreaManager::LiveArea(reference);
}

// Only 1 is true. Other nonzero values, such as -1 or 2, switch an option off.
bool IsTrue(long value) {
    return value == 1;
}

// The controller is used without a test, so each caller checks fController first.
long Action(CKavimoArea* area, short action, void* params) {
    SSuspendCallbacks suspend(area);
    return MCDoAction(area->fController, action, params);
}

// A zero from the controller is not yet taken as success: QuickTime's current error is asked as
// well and returned if there is one.
long ActionResult(long result) {
    return result ? result : GetMoviesError();
}

// The getter is a member function pointer, so one body serves all Boolean options. The getters
// leave b alone when they fail, so the output is then 0 beside the error.
template <typename Getter> long GetBoolean(long reference, long* out, Getter getter) {
    *out = 0;
    CKavimoArea* a = Area(reference);
    if (!a) return paramErr;
    Boolean b = false;
    OSErr error = (a->*getter)(&b);
    *out = b ? 1 : 0;
    return error;
}

// No controller is required here: the area's setters store the option without one.
template <typename Setter> long SetBoolean(long reference, long value, Setter setter) {
    CKavimoArea* a = Area(reference);
    if (!a) return paramErr;
    return (a->*setter)(IsTrue(value));
}

bool ValidPart(long part) {
    return (part >= 1 && part <= 4) || (part >= 16 && part <= 21);
}

// Offsets from the area's top-left corner.
void ToArea(const CKavimoArea* a, const Rect& r, long* left, long* top, long* right, long* bottom) {
    *left = r.left - a->fAreaRect.left;
    *top = r.top - a->fAreaRect.top;
    *right = r.right - a->fAreaRect.left;
    *bottom = r.bottom - a->fAreaRect.top;
}

// The four values are both input and output, measured from the area's corner. With the area at
// left 100 and top 50, an input of left 10 and top 20 becomes 110 and 70 in the port, and the
// subtraction at the end turns the result back.
long SetAreaRect(long reference, long* left, long* top, long* right, long* bottom, bool movie) {
    CKavimoArea* a = Area(reference);
    if (!a || !a->fController) return paramErr;
    // A Rect is laid out as top, left, bottom, right, so the arguments are not in the order of the
    // parameters.
    Rect r = {short(*top + a->fAreaRect.top), short(*left + a->fAreaRect.left),
              short(*bottom + a->fAreaRect.top), short(*right + a->fAreaRect.left)};
    if (movie)
        a->SetMovieControllerRects(&r, nullptr);
    else
        a->SetMovieControllerRects(nullptr, &r);
    // The rectangle was passed by address, so it is compared, stored and returned as the call left
    // it. A rectangle equal to the stored one keeps the current placement; a different one makes
    // the placement free, -1.
    Rect& stored = movie ? a->fMovieRect : a->fControllerRect;
    if (!EqualRect(&r, &stored)) {
        a->fProps.placement = -1;
        stored = r;
    }
    ToArea(a, r, left, top, right, bottom);
    // The clip follows the new rectangle before the area is marked for redrawing.
    a->SetupControllerClip();
    a->DoInvalidate();
    return noErr;
}

// The outputs are cleared first, so a bad reference or an area without a controller returns four
// zeros with the error.
long GetAreaRectOf(long reference, long* left, long* top, long* right, long* bottom, bool movie) {
    *left = *top = *right = *bottom = 0;
    CKavimoArea* a = Area(reference);
    if (!a || !a->fController) return paramErr;
    ToArea(a, movie ? a->fMovieRect : a->fControllerRect, left, top, right, bottom);
    return noErr;
}

} // namespace

void KMovie_Area(EventRecord* event, Rect* rect, unsigned char* name, long* reference) {
    // The long that the host keeps for the area is handed on as the place of an area pointer.
    // Without a manager the event is ignored.
    if (gKavimoAreaManager)
        gKavimoAreaManager->DispatchEvent(event, rect, name, reinterpret_cast<CXArea**>(reference));
}

long KV_SetAreaMovie(long area, long movie) {
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    // Zero takes the movie out of the area. It is handled before the lookup, which would otherwise
    // have to treat it as a reference like any other.
    if (movie == 0) return a->SetMovie(nullptr);
    CMovie* m = CMovieFactory::LiveMovie(movie);
    if (!m) return paramErr;
    return a->SetMovie(m);
}

long KV_GetAreaMovie(long area, long* movie) {
    *movie = 0;
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    *movie = a->fMovie ? CMovieFactory::ReferenceOf(a->fMovie) : 0;
    return noErr;
}

long KV_SetControllerVisible(long area, long visible) {
    return SetBoolean(area, visible, &CKavimoArea::SetControllerVisible);
}

long KV_GetControllerVisible(long area, long* visible) {
    return GetBoolean(area, visible, &CKavimoArea::GetControllerVisible);
}

// The range is tested on the long before it is narrowed, since 65537 would otherwise turn into
// part 1.
long KV_SetControllerPartVisible(long area, long part, long visible) {
    CKavimoArea* a = Area(area);
    if (!a || !ValidPart(part)) return paramErr;
    a->SetPartVisible(short(part), IsTrue(visible));
    return noErr;
}

// Parts 16 to 21 also read as 0, without an error, when the area has no VR movie.
long KV_GetControllerPartVisible(long area, long part, long* visible) {
    *visible = 0;
    CKavimoArea* a = Area(area);
    if (!a || !ValidPart(part)) return paramErr;
    *visible = a->GetPartVisible(short(part)) ? 1 : 0;
    return noErr;
}

long KV_SetKeysEnabled(long area, long enabled) {
    return SetBoolean(area, enabled, &CKavimoArea::SetKeysEnabled);
}

long KV_GetKeysEnabled(long area, long* enabled) {
    return GetBoolean(area, enabled, &CKavimoArea::GetKeysEnabled);
}

long KV_SetDragEnabled(long area, long enabled) {
    return SetBoolean(area, enabled, &CKavimoArea::SetDragEnabled);
}

long KV_GetDragEnabled(long area, long* enabled) {
    return GetBoolean(area, enabled, &CKavimoArea::GetDragEnabled);
}

// The mode is not checked here; the area refuses anything outside 0 to 2.
long KV_SetLooping(long area, long mode) {
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    return a->SetLooping(mode);
}

// The zero is needed for the result and not just for errors: the area leaves the value alone when
// the controller is not looping, so 0 is what reports no looping.
long KV_GetLooping(long area, long* mode) {
    *mode = 0;
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    return a->GetLooping(mode);
}

long KV_SetPlaySelection(long area, long on) {
    return SetBoolean(area, on, &CKavimoArea::SetPlaySelection);
}

long KV_GetPlaySelection(long area, long* on) {
    return GetBoolean(area, on, &CKavimoArea::GetPlaySelection);
}

// This goes straight to the controller, so it needs one and leaves the record's playAllFrames
// unchanged. The value travels inside the pointer.
long KV_SetPlayAllFrames(long area, long on) {
    CKavimoArea* a = Area(area);
    if (!a || !a->fController) return paramErr;
    return Action(a, 40, reinterpret_cast<void*>(intptr_t(IsTrue(on) ? 1 : 0)));
}

long KV_GetPlayAllFrames(long area, long* on) {
    *on = 0;
    CKavimoArea* a = Area(area);
    if (!a || !a->fController) return paramErr;
    Boolean b = false;
    // Action 41 fills a Boolean through its address, in contrast to action 40, which takes the
    // value itself.
    long result = Action(a, 41, &b);
    *on = b ? 1 : 0;
    return result;
}

long KV_SetBadgeUsage(long area, long on) {
    return SetBoolean(area, on, &CKavimoArea::SetUseBadge);
}

long KV_GetBadgeUsage(long area, long* on) {
    return GetBoolean(area, on, &CKavimoArea::GetUseBadge);
}

// Accepts 0 to 2. A free placement comes only from setting a rectangle.
long KV_SetMoviePlacement(long area, long placement) {
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    return a->SetMoviePlacement(placement);
}

long KV_GetMoviePlacement(long area, long* placement) {
    CKavimoArea* a = Area(area);
    if (!a) return paramErr; // the caller's value stays
    *placement = a->GetMoviePlacement();
    return noErr;
}

long KV_SetAreaVisible(long area, long visible) {
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    a->SetVisible(IsTrue(visible));
    return noErr;
}

long KV_GetAreaVisible(long area, long* visible) {
    *visible = 0;
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    *visible = a->fVisible ? 1 : 0;
    return noErr;
}

long KV_Play(long area, double rate) {
    CKavimoArea* a = Area(area);
    if (!a || !a->fController) return paramErr;
    SSuspendCallbacks suspend(a);
    // The rate becomes 16.16 fixed point: 1.0 is 0x10000, 0.5 is 0x8000, and a negative rate keeps
    // its sign through intptr_t. The test is on the converted value, so a rate too small for the
    // format, such as 0.000001, takes the same action as KV_Stop.
    Fixed fixed = X2Fix(rate);
    long result = fixed ? MCDoAction(a->fController, 55, reinterpret_cast<void*>(intptr_t(fixed)))
                        : MCDoAction(a->fController, 8, nullptr);
    return ActionResult(result);
}

long KV_Stop(long area) {
    CKavimoArea* a = Area(area);
    if (!a || !a->fController) return paramErr;
    return ActionResult(Action(a, 8, nullptr));
}

long KV_Step(long area, long steps) {
    CKavimoArea* a = Area(area);
    if (!a || !a->fController) return paramErr;
    // Only the low 16 bits count, and they are read as signed: -1 and 65535 both step back by one,
    // 65537 steps forward by one.
    return Action(a, 18, reinterpret_cast<void*>(intptr_t(SInt16(steps & 0xFFFF))));
}

long KV_SetEditingEnabled(long area, long on) {
    return SetBoolean(area, on, &CKavimoArea::SetEditingEnabled);
}

long KV_GetEditingEnabled(long area, long* on) {
    *on = 0;
    CKavimoArea* a = Area(area);
    // The area could answer from its record, but the command insists on a controller and otherwise
    // returns 0 with the error.
    if (!a || !a->fController) return paramErr;
    Boolean b = false;
    OSErr error = a->GetEditingEnabled(&b);
    *on = b ? 1 : 0;
    return error;
}

// The reference is passed on unresolved, because a handler can also be set for no area in
// particular; the class method sorts this out.
long KV_SetEventHandler(long area, unsigned char* name, long mask) {
    return short(CKavimoArea::SetEventHandler(area, name, mask));
}

long KV_GetEventHandler(long area, unsigned char* name, long* mask) {
    return short(CKavimoArea::GetEventHandler(area, name, mask));
}

long KV_GetControllerType(long area, unsigned char* type) {
    type[0] = 0;
    CKavimoArea* a = Area(area);
    if (!a || !a->fController) return paramErr;
    ComponentDescription d = {};
    // The Component Manager accepts an open instance in place of a component, which is what the
    // cast relies on. The subtype is written as text only on success, so on failure the name stays
    // empty.
    OSErr error = GetComponentInfo(Component(a->fController), &d, nullptr, nullptr, nullptr);
    if (error == noErr) OSTypeToString(d.componentSubType, type);
    return error;
}

// These are the stored port coordinates, not offsets from the area's corner as in KV_GetMovieRect,
// and no controller is needed.
long KV_GetAreaRect(long area, long* left, long* top, long* right, long* bottom) {
    *left = *top = *right = *bottom = 0;
    CKavimoArea* a = Area(area);
    if (!a) return paramErr;
    *left = a->fAreaRect.left;
    *top = a->fAreaRect.top;
    *right = a->fAreaRect.right;
    *bottom = a->fAreaRect.bottom;
    return noErr;
}

// The variables come back holding the rectangle actually used, so callers should read them again
// after the call.
long KV_SetControllerRect(long area, long* left, long* top, long* right, long* bottom) {
    return SetAreaRect(area, left, top, right, bottom, false);
}

long KV_SetMovieRect(long area, long* left, long* top, long* right, long* bottom) {
    return SetAreaRect(area, left, top, right, bottom, true);
}

long KV_GetControllerRect(long area, long* left, long* top, long* right, long* bottom) {
    return GetAreaRectOf(area, left, top, right, bottom, false);
}

// Gives the rectangle stored for the movie, which SetVisible keeps while the area is hidden.
long KV_GetMovieRect(long area, long* left, long* top, long* right, long* bottom) {
    return GetAreaRectOf(area, left, top, right, bottom, true);
}

long KV_GetControllerInfo(long, long*) {
    return noErr;
}

long KV_SetMovieScale(long, double) {
    return noErr;
}

long KV_GetMovieScale(long, double*) {
    return noErr;
}

long KV_SetAreaFlags(long, long) {
    return noErr;
}

long KV_GetAreaFlags(long, long*) {
    return noErr;
}
