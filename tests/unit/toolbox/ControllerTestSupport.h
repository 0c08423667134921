// Shared ground of the movie-controller tests: a movie of three coloured frames (with or without
// sound) under a controller, an action filter that records what it hears and can refuse actions.
#pragma once

#include <vector>

#include "MovieController.h"
#include "tests/unit/toolbox/MovieTestSupport.h"

namespace movietest {

// Reference values are longs, which cannot hold a pointer on every build: a test's objects go by
// their place in a table instead.
inline std::vector<void*>& RefTable() {
    static std::vector<void*> table;
    return table;
}
inline long RefOf(void* object) {
    RefTable().push_back(object);
    return long(RefTable().size() - 1);
}
template <typename T> T* FromRef(long refCon) {
    return static_cast<T*>(RefTable().at(size_t(refCon)));
}

// Records every action it is given; refuses those in `refuse`.
struct FilterLog {
    std::vector<short> actions;
    std::vector<short> refuse;
    MovieController disposeOn = nullptr; // disposes this controller from inside the filter
    static Boolean Filter(MovieController mc, short action, void*, long refCon) {
        auto* log = FromRef<FilterLog>(refCon);
        log->actions.push_back(action);
        if (log->disposeOn == mc) {
            log->disposeOn = nullptr;
            DisposeMovieController(mc);
            return true;
        }
        for (short a : log->refuse)
            if (a == action) return true;
        return false;
    }
    bool Heard(short action) const {
        for (short a : actions)
            if (a == action) return true;
        return false;
    }
};

class ControllerTest : public MovieTest {
protected:
    // 160 x 48 video: red, green, blue frames of 600 units (one second each at 600), and 3 s of sound.
    Movie OpenClip(bool withSound = true, OSType controllerType = 0) {
        MovieBuilder b;
        b.TimeScale(600);
        b.AddVideoTrack(160, 48).Frame(0xFF0000, 600).Frame(0x00FF00, 600).Frame(0x0000FF, 600);
        if (withSound) b.AddSoundTrack(1000).Samples(3000, 1, 1);
        if (controllerType) b.ControllerType(controllerType);
        Write("clip.mov", b);
        return OpenFile("clip.mov");
    }
    MovieController Make(Movie m, long flags = mcTopLeftMovie, Rect r = {10, 20, 210, 220}) {
        MovieController mc = NewMovieController(m, &r, flags);
        EXPECT_NE(nullptr, mc);
        return mc;
    }
    static Rect BoundsOf(MovieController mc) {
        Rect r = {};
        EXPECT_EQ(noErr, MCGetControllerBoundsRect(mc, &r));
        return r;
    }
    static void* Value(long v) { return reinterpret_cast<void*>(intptr_t(v)); }
    static TimeRecord Record(TimeValue t, TimeScale scale = 600) {
        TimeRecord r = {};
        r.value.lo = UInt32(t);
        r.scale = scale;
        return r;
    }
};

inline bool SameRect(const Rect& a, short top, short left, short bottom, short right) {
    return a.top == top && a.left == left && a.bottom == bottom && a.right == right;
}

} // namespace movietest
