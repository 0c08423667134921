// MCDraw: the movie's current frame in its box, then the bar (or, with the bar hidden, the badge),
// drawn with QuickDraw in the controller's port and inside its clip.
#include "QuickTime.h"
#include "quicktime/controller/ControllerInternal.h"
#include "quicktime/vr/VRInternal.h"

namespace tb::mc {

namespace {

// Draws a controller from back to front: the movie's picture, its outline, any VR hot spots, then
// the bar or the badge. MCDraw first offers the draw to the client's filter, then switches to the
// right port, saves its clip and colours, and puts them back at the end. The helpers below it draw
// into the current port with the current foreground colour, so they rely on their caller having
// set both. DrawBar takes its button rectangles from Layout, where an empty rectangle means the
// button is not there.
const RGBColor kBarFace = {0xDDDD, 0xDDDD, 0xDDDD};
const RGBColor kBarEdge = {0x5555, 0x5555, 0x5555};
const RGBColor kGlyph = {0x0000, 0x0000, 0x0000};
const RGBColor kDimmed = {0x9999, 0x9999, 0x9999};
const RGBColor kTrack = {0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kSelection = {0x7777, 0x9999, 0xCCCC};
const RGBColor kBadge = {0xFFFF, 0xCCCC, 0x0000};

// Leaves `color` as the port's foreground colour, so a caller that needs another one must set it
// again afterwards.
void Paint(const Rect& r, const RGBColor& color) {
    RGBForeColor(&color);
    PaintRect(&r);
}

void Line(int h1, int v1, int h2, int v2) {
    MoveTo(short(h1), short(v1));
    LineTo(short(h2), short(v2));
}

// A triangle pointing right (or left), drawn as vertical lines of shrinking height.
void Triangle(const Rect& r, bool right) {
    // Six columns, each a pixel shorter at both ends. With r.left 0 and cv 8, the first runs from
    // 3 to 13 at column 5 and the last is the single point 8 at column 10.
    const int cv = (r.top + r.bottom) / 2;
    for (int i = 0; i < 6; ++i) {
        const int h = right ? r.left + 5 + i : r.right - 6 - i;
        Line(h, cv - (5 - i), h, cv + (5 - i));
    }
}

void DrawPlay(const Rect& r, bool playing) {
    // While the movie plays the button shows two upright bars, each three pixels wide, as a click
    // would pause it.
    if (playing) {
        Paint(Rect{short(r.top + 4), short(r.left + 4), short(r.bottom - 4), short(r.left + 7)}, kGlyph);
        Paint(Rect{short(r.top + 4), short(r.left + 9), short(r.bottom - 4), short(r.left + 12)}, kGlyph);
    } else {
        Triangle(r, true);
    }
}

void DrawSpeaker(const Rect& r, bool muted) {
    Paint(Rect{short(r.top + 6), short(r.left + 3), short(r.bottom - 6), short(r.left + 6)}, kGlyph);
    // The cone widens by a pixel up and down per column: in a button from 0 to 16 the first column
    // covers rows 6 to 9 and the fourth rows 3 to 12.
    for (int i = 0; i < 4; ++i)
        Line(r.left + 6 + i, r.top + 6 - i, r.left + 6 + i, r.bottom - 7 + i);
    if (!muted) Line(r.left + 12, r.top + 4, r.left + 12, r.bottom - 5);
}

void DrawStep(const Rect& r, bool forward) {
    Triangle(r, forward);
    // The upright line stands on the side the triangle points to.
    const int h = forward ? r.right - 4 : r.left + 3;
    Line(h, r.top + 3, h, r.bottom - 4);
}

void DrawSlider(const ControllerObject& c, const Rect& r, bool active) {
    Rect track = {short(r.top + 5), short(r.left + 2), short(r.bottom - 5), short(r.right - 2)};
    if (track.right <= track.left) return;
    Paint(track, kTrack);
    TimeValue start = 0, duration = 0;
    GetMovieSelection(c.movie, &start, &duration);
    if (duration > 0) {
        Rect sel = track;
        sel.left = SliderPosition(c, r, start);
        sel.right = SliderPosition(c, r, start + duration);
        // A selection so short that both ends fall on the same pixel is not painted.
        if (sel.right > sel.left) Paint(sel, kSelection);
    }
    // The edge is drawn after the fill and the selection, which would otherwise cover it.
    RGBForeColor(&kBarEdge);
    FrameRect(&track);
    // An inactive controller shows the track and selection but no position marker.
    if (!active) return;
    const short x = SliderPosition(c, r, GetMovieTime(c.movie, nullptr));
    Paint(Rect{short(r.top + 2), short(x - 2), short(r.bottom - 2), short(x + 2)}, kGlyph);
}

bool Shown(const Rect& r) {
    return r.right > r.left;
}

// Back (a triangle), zoom out (-), zoom in (+), hot spots (a frame), translate (a cross of arrows).
void DrawVRButtons(const BarLayout& l) {
    // Each VR button is drawn only if the layout gave it some width.
    if (Shown(l.back)) Triangle(l.back, false);
    const auto cv = [](const Rect& r) { return (r.top + r.bottom) / 2; };
    const auto ch = [](const Rect& r) { return (r.left + r.right) / 2; };
    if (Shown(l.zoomOut)) Line(l.zoomOut.left + 4, cv(l.zoomOut), l.zoomOut.right - 5, cv(l.zoomOut));
    if (Shown(l.zoomIn)) {
        Line(l.zoomIn.left + 4, cv(l.zoomIn), l.zoomIn.right - 5, cv(l.zoomIn));
        Line(ch(l.zoomIn), l.zoomIn.top + 4, ch(l.zoomIn), l.zoomIn.bottom - 5);
    }
    if (Shown(l.hotSpots)) {
        Rect r = l.hotSpots;
        InsetRect(&r, 4, 4);
        FrameRect(&r);
    }
    if (Shown(l.translate)) {
        Line(l.translate.left + 3, cv(l.translate), l.translate.right - 4, cv(l.translate));
        Line(ch(l.translate), l.translate.top + 3, ch(l.translate), l.translate.bottom - 4);
    }
}

void DrawBar(const ControllerObject& c) {
    const Rect& bar = c.bar;
    if (bar.right <= bar.left || bar.bottom <= bar.top) return;
    Paint(bar, kBarFace);
    RGBForeColor(&kBarEdge);
    FrameRect(&bar);
    if (!c.movie) return;
    const BarLayout l = Layout(c);
    RGBForeColor(c.active ? &kGlyph : &kDimmed);
    // A VR controller's bar has neither play button nor slider, so nothing after its buttons
    // applies.
    if (c.vrController) {
        DrawVRButtons(l);
        return;
    }
    // QuickTime marks a muted movie by a negative volume, so that and zero both draw the speaker
    // without its sound line.
    if (l.speaker.right > l.speaker.left) DrawSpeaker(l.speaker, GetMovieVolume(c.movie) <= 0);
    // DrawSpeaker and DrawPlay paint in kGlyph and leave it set; without a reset the later buttons
    // of an inactive bar would come out black instead of dimmed.
    RGBForeColor(c.active ? &kGlyph : &kDimmed);
    if (l.play.right > l.play.left) DrawPlay(l.play, IsPlaying(c));
    RGBForeColor(c.active ? &kGlyph : &kDimmed);
    if (l.stepBack.right > l.stepBack.left) DrawStep(l.stepBack, false);
    if (l.stepForward.right > l.stepForward.left) DrawStep(l.stepForward, true);
    if (l.custom.right > l.custom.left) {
        Rect knob = l.custom;
        InsetRect(&knob, 4, 4);
        FrameRect(&knob);
    }
    if (l.slider.right > l.slider.left) DrawSlider(c, l.slider, c.active);
}

void DrawMovie(const ControllerObject& c) {
    const Rect box = MovieBox(c);
    if (box.right <= box.left || box.bottom <= box.top) return;
    // The picture is made for this call and belongs to it, hence the KillPicture once it is drawn.
    PicHandle frame = GetMoviePict(c.movie, GetMovieTime(c.movie, nullptr));
    if (!frame) return;
    RgnHandle saved = nullptr;
    if (c.movieClip) {
        saved = NewRgn();
        if (saved) GetClip(saved);
        RgnHandle clip = NewRgn();
        if (clip) {
            // The movie's clip can only narrow the clip already in force. Should `saved` be
            // missing, the region is intersected with itself and comes out as movieClip.
            SectRgn(saved ? saved : c.movieClip, c.movieClip, clip);
            SetClip(clip);
            // SetClip copies the region into the port, so this one can go at once.
            DisposeRgn(clip);
        }
    }
    DrawPicture(frame, &box);
    KillPicture(frame);
    // The earlier clip comes back here so that the outline and bar are not cut off by the movie's
    // own clip.
    if (saved) {
        SetClip(saved);
        DisposeRgn(saved);
    }
}

} // namespace

} // namespace tb::mc

using namespace tb::mc;

ComponentResult MCDraw(MovieController mc, WindowRef w) {
    bool handled = false;
    ComponentResult result = Act(mc, mcActionDraw, w, &handled);
    // Looked up again because the filter may have disposed of the controller during Act.
    ControllerObject* c = Find(mc);
    if (!c || handled || result != noErr) return result;
    // The controller's own port takes precedence; the window passed in serves only when none is
    // set.
    CGrafPtr port = c->port ? c->port : (w ? GetWindowPort(w) : nullptr);
    if (!port) return paramErr;
    GrafPtr previous = nullptr;
    GetPort(&previous);
    SetPort(port);
    RGBColor fore, back;
    GetForeColor(&fore);
    GetBackColor(&back);
    RgnHandle savedClip = NewRgn();
    if (savedClip) GetClip(savedClip);
    if (c->clip) SetClip(c->clip);
    if (c->movie) DrawMovie(*c);
    if (c->movie && c->frame && !(c->flags & mcFlagSuppressMovieFrame)) {
        Rect outline = MovieBox(*c);
        // Grown by one pixel on each side, so the outline surrounds the picture instead of
        // covering its edge.
        InsetRect(&outline, -1, -1);
        RGBForeColor(&kBarEdge);
        FrameRect(&outline);
    }
    if (QTVRInstance vr = tb::vr::InstanceOf(mc)) tb::vr::DrawHotSpots(vr);
    if (c->visible)
        DrawBar(*c);
    else if (c->useBadge && c->movie) {
        // The badge stands in for the bar, so it is considered only while the bar is hidden.
        const Rect badge = BadgeRect(*c);
        if (badge.right > badge.left) {
            RGBForeColor(&kBadge);
            PaintRect(&badge);
            RGBForeColor(&kBarEdge);
            FrameRect(&badge);
        }
    }
    // Clip and colours belong to the port, so they are restored while it is still current; the
    // switch back to the previous port comes last.
    if (savedClip) {
        SetClip(savedClip);
        DisposeRgn(savedClip);
    }
    RGBForeColor(&fore);
    RGBBackColor(&back);
    SetPort(previous);
    return noErr;
}
