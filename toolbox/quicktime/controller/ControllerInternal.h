// The movie controller's state, its registry of live controllers and the pieces its calls share:
// the action path through the client's filter, the bar's layout and the hit test.
#pragma once

#include <vector>

#include "MovieController.h"
#include "quicktime/format/MovieAtoms.h"

namespace tb::qt {
struct MovieObject;
}

namespace tb::mc {

// The movie the scrap holds, as a new movie (over the original samples while the scrap still holds
// what PutMovieOnScrap put there); null when the scrap holds no movie.
qt::MovieObject* MovieFromScrap();
bool ScrapMovieBytes(qtf::Bytes& bytes);

// What an edit changed, kept so that MCUndo can put it back.
struct EditSnapshot {
    std::vector<std::vector<qtf::EditEntry>> edits; // per track
    std::vector<uint64_t> durations;
    std::vector<bool> hadEdits;
    TimeValue selectionTime = 0;
    TimeValue selectionDuration = 0;
};

struct ControllerObject {
    MovieController self = nullptr;
    bool vrController = false; // QuickTime VR's controller: its own buttons in the bar
    Movie movie = nullptr;
    Rect bar{}; // the bar's rectangle in the port's coordinates
    bool attached = true;
    bool visible = true;
    bool active = false;
    CGrafPtr port = nullptr;
    RgnHandle clip = nullptr; // owned copies; null: no clipping
    RgnHandle movieClip = nullptr;
    MCActionFilterWithRefConUPP filter = nullptr;
    long refCon = 0;
    UInt32 flags = 0;
    UInt32 explicitFlags = 0; // the flags a client set explicitly
    bool keysEnabled = false;
    bool useBadge = false;
    bool dragEnabled = false;
    bool playSelection = false;
    bool playEveryFrame = false;
    bool looping = false;
    bool palindrome = false;
    bool editing = false;
    bool frame = false; // a one-pixel frame around the movie (unless the flags suppress it)
    bool canUndo = false;
    EditSnapshot undo;
};

// The live controller behind `mc` (null for anything else, a disposed one too).
ControllerObject* Find(MovieController mc);
void* OpenController();
void CloseController(void* state);

// An action as the controller performs one: the client's filter first (true: it took the action and
// the controller does nothing more), then the controller's own handling. `handled` tells which.
// The filter may dispose the controller; the answer is then noErr and nothing more happens.
ComponentResult Act(MovieController mc, short action, void* params, bool* handled = nullptr);
// The controller's own handling of an action, once the filter let it pass.
ComponentResult Perform(MovieController mc, ControllerObject& c, short action, void* params);

// ---- layout
Rect MovieBox(const ControllerObject& c);
// Controller bounds: attached, the movie and the bar under it (the bar only while visible); detached,
// the bar alone.
Rect Bounds(const ControllerObject& c);
// The bar under the movie box, as wide as the movie.
void AttachBar(ControllerObject& c);
bool HasSound(const ControllerObject& c);

enum class Part {
    none,
    speaker,
    play,
    slider,
    stepBack,
    stepForward,
    custom,
    badge,
    movie,
    back,
    zoomOut,
    zoomIn,
    hotSpots,
    translate,
};
struct BarLayout {
    Rect speaker{}, play{}, slider{}, stepBack{}, stepForward{}, custom{};
    Rect back{}, zoomOut{}, zoomIn{}, hotSpots{}, translate{}; // a VR controller's
    Rect label{};                                              // its help text
};
BarLayout Layout(const ControllerObject& c);
Rect BadgeRect(const ControllerObject& c);
Part HitTest(const ControllerObject& c, Point where);
// The movie time the slider shows at horizontal position h, and back.
TimeValue SliderTime(const ControllerObject& c, const Rect& slider, short h);
short SliderPosition(const ControllerObject& c, const Rect& slider, TimeValue time);

bool IsPlaying(const ControllerObject& c);
// A click on one of a VR controller's buttons.
ComponentResult ClickVRButton(MovieController mc, Part part);
ComponentResult TogglePlay(MovieController mc);

} // namespace tb::mc
