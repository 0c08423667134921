// The movie area's options: each one talks to the controller when there is one and is stored into the
// working properties only when the controller took it; without a controller it is only stored.
#include <cstdint>

#include "MacErrors.h"
#include "QuickTime.h"
#include "movie/CMovie.h"
#include "movie/VRUtils.h"
#include "movie/area/CKavimoArea.h"

namespace {

// Some controller actions take their value in the pointer argument itself, not behind it. Going
// through intptr_t widens the long to pointer size first, so true travels as the pointer value 1
// and is not an address.
void* ByValue(long value) {
    return reinterpret_cast<void*>(intptr_t(value));
}

struct PartButton {
    long part;
    long button;
};
// Parts 5 to 15 have no row. The flags need a table because part 4 breaks the pattern: parts 1 to
// 3 are 1, 2 and 4, but part 4 is 0x20 and not 8. From 16 on the flag is 1 shifted left by the
// part number, so part 17 gives 0x20000.
const PartButton kPartButtons[] = {{1, 0x1},       {2, 0x2},      {3, 0x4},      {4, 0x20},
                                   {16, 0x10000},  {17, 0x20000}, {18, 0x40000}, {19, 0x80000},
                                   {20, 0x100000}, {21, 0x200000}};

// Hands back the address of the record's field, so SetPartVisible can write through it and both
// part methods can use null as the test for an unknown part. Part 1 is absent on purpose: the
// frame is handled by those methods before they come here.
SInt32* PartField(KavimoProps& p, short part) {
    switch (part) {
    case 2:
        return &p.stepButtons;
    case 3:
        return &p.speakerButton;
    case 4:
        return &p.customButton;
    case 16:
        return &p.vrBackButton;
    case 17:
        return &p.vrZoomButtons;
    case 18:
        return &p.vrHotSpotButton;
    case 19:
        return &p.vrTranslateButton;
    case 20:
        return &p.vrHelpText;
    case 21:
        return &p.vrHotSpotNames;
    default:
        return nullptr;
    }
}

} // namespace

// No flag in the table is 0, so 0 can only mean that the part is unknown.
long CKavimoArea::PartToButton(long part) {
    for (const PartButton& p : kPartButtons)
        if (p.part == part) return p.button;
    return 0;
}

// The match is on one whole flag. A combination such as 0x3 equals no row and gives 0, although
// parts 1 and 2 are both in it.
long CKavimoArea::ButtonToPart(long button) {
    for (const PartButton& p : kPartButtons)
        if (p.button == button) return p.part;
    return 0;
}

// The controller must exist: callers test fController before they come here. The suspension lasts
// until the function returns, so it covers the whole action.
OSErr CKavimoArea::DoBooleanAction(short action, Boolean value) {
    SSuspendCallbacks suspend(this);
    return OSErr(MCDoAction(fController, action, ByValue(value ? 1 : 0)));
}

// Here the action gets the address of a Boolean to fill, where DoBooleanAction passes the value in
// the pointer. The caller's variable is written only on noErr, so on failure it keeps what the
// caller put there.
OSErr CKavimoArea::GetBooleanAction(short action, Boolean* value) {
    SSuspendCallbacks suspend(this);
    Boolean b = false;
    OSErr error = OSErr(MCDoAction(fController, action, &b));
    if (error == noErr) *value = b ? 1 : 0;
    return error;
}

OSErr CKavimoArea::SetMoviePlacement(long placement) {
    // The record can also hold -1 for a free placement, but that value is refused here. It is set
    // when a command gives the movie or the controller a rectangle of its own.
    if (placement < 0 || placement > 2) return paramErr;
    fProps.placement = SInt32(placement);
    if (fController) {
        SetupControllerPosition();
        SetupControllerClip();
    }
    return noErr;
}

void CKavimoArea::SetVisible(Boolean visible) {
    // Reduced to 0 or 1 so that the comparison with fVisible holds for any nonzero value: 255
    // becomes 1 and counts as already visible.
    visible = visible ? 1 : 0;
    if (visible == fVisible) return;
    fVisible = visible;
    if (fController) {
        if (visible) {
            SetMovieControllerRects(&fMovieRect, &fControllerRect);
        } else {
            // The stored rectangles stay, so showing the area again puts everything back.
            Rect movie = {0, 0, 0, 0}, controller = {0, 0, 0, 0};
            // Detached before the boxes are emptied, because an attached controller is positioned
            // together with its movie and the two could not be placed separately.
            MCSetControllerAttached(fController, false);
            SetMovieBox(fMovie->fMovie, &movie);
            MCSetControllerBoundsRect(fController, &controller);
        }
        SetupControllerClip();
    }
    DoInvalidate();
}

OSErr CKavimoArea::SetControllerVisible(Boolean visible) {
    visible = visible ? 1 : 0;
    if (!fController) {
        fProps.controllerVisible = visible;
        return noErr;
    }
    // When the controller is already in the wanted state only the record is brought into line,
    // which spares the layout and the redraw below.
    if ((MCGetVisible(fController) == 1) == (visible != 0)) {
        fProps.controllerVisible = visible;
        return noErr;
    }
    OSErr error;
    {
        // The size change this makes is the area's own: it is laid out, but no method hears of it.
        SSuspendCallbacks suspend(this);
        // The inner block ends the suspension right after this call, so the layout that follows
        // runs with callbacks restored.
        error = OSErr(MCSetVisible(fController, visible));
    }
    if (error) return error;
    fProps.controllerVisible = visible;
    // The movie takes the bar's room (or gives it back) in the computed placements.
    SetupControllerPosition();
    // The clip is set after the position, once the rectangles have moved, and the redraw is asked
    // for last.
    SetupControllerClip();
    DoInvalAreaRect(nullptr);
    return noErr;
}

OSErr CKavimoArea::GetControllerVisible(Boolean* visible) {
    *visible = fController ? MCGetVisible(fController) == 1 : fProps.controllerVisible == 1;
    // The controller's own answer wins and is written back, so the record catches up with a change
    // that did not come through SetControllerVisible.
    if (fController) fProps.controllerVisible = *visible;
    return noErr;
}

// Makes one setter and getter pair per option. SetKeysEnabled(true) sends action 32 with 1 and
// sets keys to 1 only if that succeeds; GetKeysEnabled asks with action 33 and copies the answer
// into keys. When an action fails, both the field and the getter's output stay as they were.
#define KV_BOOLEAN_OPTION(Setter, Getter, field, setAction, getAction)                                       \
    OSErr CKavimoArea::Setter(Boolean on) {                                                                  \
        on = on ? 1 : 0;                                                                                     \
        if (fController) {                                                                                   \
            if (OSErr error = DoBooleanAction(setAction, on)) return error;                                  \
        }                                                                                                    \
        fProps.field = on;                                                                                   \
        return noErr;                                                                                        \
    }                                                                                                        \
    OSErr CKavimoArea::Getter(Boolean* on) {                                                                 \
        if (!fController) {                                                                                  \
            *on = fProps.field == 1;                                                                         \
            return noErr;                                                                                    \
        }                                                                                                    \
        Boolean b = false;                                                                                   \
        if (OSErr error = GetBooleanAction(getAction, &b)) return error;                                     \
        *on = b;                                                                                             \
        fProps.field = b;                                                                                    \
        return noErr;                                                                                        \
    }

// The set action comes before the get action in each row. For drag the set number is the higher
// one, 52 against 51, so the order cannot be told from the numbers.
KV_BOOLEAN_OPTION(SetUseBadge, GetUseBadge, badge, 36, 37)
KV_BOOLEAN_OPTION(SetKeysEnabled, GetKeysEnabled, keys, 32, 33)
KV_BOOLEAN_OPTION(SetDragEnabled, GetDragEnabled, drag, 52, 51)
KV_BOOLEAN_OPTION(SetPlaySelection, GetPlaySelection, playSelection, 34, 35)
#undef KV_BOOLEAN_OPTION

OSErr CKavimoArea::SetLooping(long mode) {
    if (mode < 0 || mode > 2) return paramErr;
    if (fController) {
        // One mode becomes two switches: 0 sends false and false, 1 sends true and false, 2 sends
        // true and true.
        if (OSErr error = DoBooleanAction(21, mode != 0)) return error;
        if (OSErr error = DoBooleanAction(23, mode == 2)) return error;
    }
    fProps.looping = SInt32(mode);
    return noErr;
}

OSErr CKavimoArea::GetLooping(long* mode) {
    if (!fController) {
        *mode = fProps.looping;
        return noErr;
    }
    // Both switches are read before the output is touched. Looping with palindrome gives 2,
    // looping alone gives 1, and palindrome counts for nothing while looping is off.
    Boolean looping = false, palindrome = false;
    if (OSErr error = GetBooleanAction(22, &looping)) return error;
    if (OSErr error = GetBooleanAction(24, &palindrome)) return error;
    if (!looping) return noErr; // the caller's value stays
    *mode = palindrome ? 2 : 1;
    fProps.looping = SInt32(*mode);
    return noErr;
}

OSErr CKavimoArea::SetEditingEnabled(Boolean on) {
    on = on ? 1 : 0;
    if (fController) {
        if (OSErr error = OSErr(MCEnableEditing(fController, on))) return error;
    }
    fProps.editing = on;
    return noErr;
}

// The controller is asked when there is one, but unlike in GetControllerVisible the answer is not
// copied into the record.
OSErr CKavimoArea::GetEditingEnabled(Boolean* on) {
    *on = fController ? MCIsEditingEnabled(fController) == 1 : fProps.editing == 1;
    return noErr;
}

void CKavimoArea::SetPartVisible(short part, Boolean visible) {
    visible = visible ? 1 : 0;
    // The frame belongs to the area and not to the controller, so it is stored and laid out even
    // when there is no controller.
    if (part == 1) {
        fProps.frame = visible;
        SetupControllerPosition();
        SetupControllerClip();
        DoInvalAreaRect(nullptr);
        return;
    }
    SInt32* field = PartField(fProps, part);
    // The remaining parts are changed only through a controller. Without one, or for an unknown
    // part, the record keeps its old value.
    if (!field || !fController) return;
    long flag = PartToButton(part);
    // Part 4's flag works the other way round: making it visible hides flag 0x20, while the record
    // still stores 1. GetPartVisible turns the answer back in the same way.
    bool show = part == 4 ? !visible : visible;
    if (show)
        VRUtils_ShowControllerButton(fController, flag);
    else
        VRUtils_HideControllerButton(fController, flag);
    *field = visible;
}

Boolean CKavimoArea::GetPartVisible(short part) {
    if (part == 1) return fProps.frame == 1;
    if (!fController || !PartField(fProps, part)) return false;
    // Parts 16 to 21 exist only for a VR movie, so without a QTVR instance they read as hidden
    // whatever the controller's flags say.
    if (part >= 16 && !fQTVRInstance) return false;
    Boolean shown = VRUtils_IsControllerButtonVisible(fController, PartToButton(part));
    return part == 4 ? !shown : shown;
}
