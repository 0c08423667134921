// Form windows in kvhost scripts: windows opened at a rectangle, plug-in areas placed on them (with
// stored properties made by the plug-in's own properties dialog, as the form editor makes them),
// clicks, keys, idle ticks, page changes and edit actions sent as 4D sends them, and drawing.
#include <cstdlib>
#include <cstring>

#include "Events.h"
#include "HostDialogs.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"
#include "host/sim/HostScriptInternal.h"

namespace kvh {

namespace {

// Runs the script statements that open form windows, place plug-in areas on them, send them input
// and close them. Open windows sit in one list with the front one last, and most statements work
// on that window. Input statements build an event record and pass it to ScriptForms::Send, which
// also copies the area's reference back into the script's variable; a redraw pass follows. A
// window must be open before an area is placed, and an area must be placed before clicks or keys
// reach anything. Wrong parameters fail with a message, while input that finds no area is only
// reported.
class PortSaver {
public:
    explicit PortSaver(WindowRef w) {
        GetPort(&fSaved);
        SetPort(GetWindowPort(w));
    }
    ~PortSaver() { SetPort(fSaved); }

private:
    GrafPtr fSaved = nullptr;
};

// Reals lose their fraction toward zero (3.9 gives 3, -3.9 gives -3). Text is read as decimal up
// to the first character that doesn't fit, so "12px" gives 12 and "px" gives 0.
SInt32 Long(const Value& v) {
    switch (v.kind) {
    case ValueKind::Real:
        return SInt32(v.real);
    case ValueKind::Text:
    case ValueKind::String:
        return SInt32(std::strtol(v.text.c_str(), nullptr, 10));
    default:
        return v.longint;
    }
}

// A rectangle from 4D's order of coordinates: left, top, right, bottom.
bool RectOf(const std::vector<Value>& args, size_t first, Rect& r, std::string& error) {
    // Needs four values from index first on; the caller answers for that. The emptiness test below
    // sees the coordinates after they are cut to 16 bits.
    r.left = SInt16(Long(args[first]));
    r.top = SInt16(Long(args[first + 1]));
    r.right = SInt16(Long(args[first + 2]));
    r.bottom = SInt16(Long(args[first + 3]));
    if (r.right <= r.left || r.bottom <= r.top) {
        error = "the rectangle is empty (give left, top, right, bottom)";
        return false;
    }
    return true;
}

ScriptWindow* Front(ScriptRunner& runner, std::string& error) {
    ScriptWindow* w = runner.Forms().Front();
    if (!w) error = "no form window is open (Open window first)";
    return w;
}

const ScriptWindow::Area* FocusArea(ScriptWindow& w) {
    // Looks the focus up by name and falls back to the area placed last, so null comes back only
    // when the window has no areas.
    for (const ScriptWindow::Area& a : w.areas)
        if (a.name == w.focus) return &a;
    return w.areas.empty() ? nullptr : &w.areas.back();
}

// The "$" that marks a local variable isn't part of the area's name: "$movie" and "movie" both
// give "movie".
std::string AreaName(const std::string& variable) {
    return variable.empty() || variable[0] != '$' ? variable : variable.substr(1);
}

// The host's record of an area being created or edited (event 600 and 602): the stored properties'
// address at 16 and their size at 20.
struct PropertiesRecord {
    // Starts zeroed, so Address() stays 0 when the plug-in stores nothing; MakeProperties relies
    // on that to detect failure.
    UInt8 bytes[36] = {};
    UInt32 Address() const {
        UInt32 a;
        std::memcpy(&a, bytes + 16, 4);
        return a;
    }
    SInt32 Size() const {
        SInt32 s;
        std::memcpy(&s, bytes + 20, 4);
        return s;
    }
};

const char kEventList[] = "__kv_prop_evt_names";
const char kEventCodes[] = "__kv_prop_evt_ids";

// The form editor's way to give an area its event method: the plug-in's properties dialog, with the
// method's name typed and a row of the event list clicked for every code of the mask.
bool MakeProperties(ScriptRunner& runner, const std::string& name, const Rect& rect,
                    const std::string& method, UInt32 mask, std::vector<UInt8>& properties,
                    std::string& error) {
    HostSim& host = runner.Host();
    DialogHost& dialogs = Dialogs(host);
    // Shared because each step keeps its own copy of the lambda, yet all of them must add to the
    // one list read after the dialog.
    auto missing = std::make_shared<std::vector<int>>();
    std::vector<DialogStep> steps;
    for (int code = 0; code < 32; ++code) {
        // Bit n of the mask stands for event code n: a mask of 0x12 has bits 1 and 4 set and so
        // makes two steps.
        if (!((mask >> code) & 1)) continue;
        DialogStep s = DialogStep::Click(kEventList);
        // The row can't be known yet, since the codes array belongs to the dialog. The lookup is
        // therefore left to the step, which is given the dialog.
        s.decide = [code, missing](HostDialog& d, DialogStep& step) {
            const HostArray& codes = d.arrays[kEventCodes];
            // Rows count from 1, as element 0 of a 4D array isn't a list row.
            for (size_t row = 1; row < codes.elements.size(); ++row)
                if (codes.elements[row].longint == code) {
                    step.typed[kEventList] = std::to_string(row);
                    return;
                }
            missing->push_back(code);
            // Without a matching row the step must not name the list any more, or it would click
            // it with no row chosen.
            step.object.clear();
        };
        steps.push_back(s);
    }
    // Comes last, after the event rows, because OK ends the dialog; the method's name is typed in
    // the same step.
    steps.push_back(DialogStep::Click("__kv_prop_ok", {{"__kv_prop_handler", method}}));
    dialogs.DropSteps();
    dialogs.Script(steps);

    PropertiesRecord record;
    EventRecord e{};
    e.what = 600;
    // The plug-in writes its answer through this address, so the record has to outlive the call.
    e.message = UInt32(uintptr_t(record.bytes));
    AreaEventResult r = host.SendAreaEvent(e, rect, name, 0);
    // Steps the dialog didn't use must not wait for a later dialog.
    dialogs.DropSteps();
    for (int code : *missing)
        runner.Say("warning: the area's properties offer no event code " + std::to_string(code));
    // Both signs are needed: the modifiers value that marks the event as answered and a non-zero
    // address.
    if (r.event.modifiers != 0x600 || !record.Address()) {
        error = "the area's properties dialog did not give properties";
        return false;
    }
    const UInt8* block = reinterpret_cast<const UInt8*>(uintptr_t(record.Address()));
    // The copy has to be made before event 601 gives the block back. A size of zero or less yields
    // empty properties, which still counts as success.
    properties.assign(block, block + (record.Size() > 0 ? record.Size() : 0));
    // The block is the plug-in's: the host hands it back once it has its copy.
    EventRecord dispose{};
    dispose.what = 601;
    dispose.message = record.Address();
    host.SendAreaEvent(dispose, rect, name, 0);
    return true;
}

} // namespace

ScriptWindow* ScriptForms::Find(SInt32 reference) {
    // A window's reference is its window pointer as a longint, the same conversion OpenFormWindow
    // uses for its result.
    for (auto& w : windows)
        if (SInt32(intptr_t(w->form->Window())) == reference) return w.get();
    return nullptr;
}

AreaEventResult ScriptForms::Send(ScriptRunner& runner, ScriptWindow& window, const ScriptWindow::Area& area,
                                  EventRecord event) {
    AreaEventResult r = window.form->Send(area.name, event);
    // The area is looked up again after the event, as handling it may change the reference. If the
    // form no longer has the area, the variable keeps its value.
    if (FormArea* a = window.form->Area(area.name)) runner.Set(area.variable, Value::Longint(a->reference));
    return r;
}

void ScriptForms::Update(ScriptRunner& runner, ScriptWindow& window, bool all) {
    WindowRef w = window.form->Window();
    PortSaver port(w);
    Rect content;
    GetWindowPortBounds(w, &content);
    // Marking the whole content as needing an update makes the empty-region test below pass, so a
    // full redraw takes the same path as a partial one.
    if (all) InvalWindowRect(w, &content);
    RgnHandle update = NewRgn();
    GetWindowRegion(w, kWindowUpdateRgn, update);
    bool empty = EmptyRgn(update);
    DisposeRgn(update);
    // Nothing to redraw means no update events either, which lets UpdateAll run after every input
    // at little cost.
    if (empty) return;
    // Limits drawing to the update region and clears that region, so the same damage isn't drawn
    // again next time. It must be paired with EndUpdate.
    BeginUpdate(w);
    // The form's own background first; the areas draw over it.
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    EraseRect(&content);
    // Iterates over a copy, so a change to the window's areas while an event is handled can't
    // invalidate the loop.
    std::vector<ScriptWindow::Area> areas = window.areas;
    for (const ScriptWindow::Area& a : areas) {
        EventRecord e{};
        e.what = updateEvt;
        e.message = UInt32(uintptr_t(w));
        e.when = TickCount();
        Send(runner, window, a, e);
    }
    // An area may leave another port current after drawing, so the window's own is set again
    // before the update ends.
    SetPort(GetWindowPort(w));
    EndUpdate(w);
}

void ScriptForms::UpdateAll(ScriptRunner& runner) {
    // Goes by index and rereads the size each time, so the loop holds no iterator into the list
    // while events run.
    for (size_t i = 0; i < windows.size(); ++i)
        Update(runner, *windows[i], false);
}

void ScriptForms::Close(ScriptRunner& runner, ScriptWindow& window) {
    for (const ScriptWindow::Area& a : window.areas) {
        // Close first, then read the reference, so the script's variable shows the state after
        // closing.
        window.form->Close(a.name);
        if (FormArea* f = window.form->Area(a.name)) runner.Set(a.variable, Value::Longint(f->reference));
    }
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (it->get() == &window) {
            // Destroys the ScriptWindow and the form it owns; the window parameter must not be
            // used after this. The iterator is invalid too, hence the break.
            windows.erase(it);
            break;
        }
}

void ScriptForms::CloseAll(ScriptRunner& runner) {
    // Ends because each Close removes its window from the list; the front window goes first.
    while (!windows.empty())
        Close(runner, *windows.back());
}

// $window:=Open window(left;top;right;bottom{;type{;title}}): a form window, in front.
bool OpenFormWindow(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value& result,
                    std::string& error) {
    Rect bounds;
    if (!RectOf(args, 0, bounds, error)) return false;
    // The title is the sixth parameter; the fifth, the window type, isn't read.
    std::string title = args.size() > 5 ? ValueText(args[5]) : "Form";
    auto w = std::make_unique<ScriptWindow>();
    w->form = std::make_unique<HostForm>(runner.Host(), 0, title);
    WindowRef window = w->form->Window();
    // On failure the unique_ptr still owns the form and destroys it, and the list has not been
    // touched.
    if (!window || SetWindowBounds(window, kWindowContentRgn, &bounds) != noErr) {
        error = "the window cannot be made";
        return false;
    }
    SelectWindow(window);
    result = Value::Longint(SInt32(intptr_t(window)));
    // Going to the end of the list is what makes this the front window, so it must precede the
    // Front() call below.
    runner.Forms().windows.push_back(std::move(w));
    runner.Forms().Update(runner, *runner.Forms().Front(), true);
    return true;
}

// CLOSE WINDOW{(window)}: the areas get their close event, then the window goes.
bool CloseFormWindow(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&,
                     std::string& error) {
    ScriptWindow* w = args.empty() ? Front(runner, error) : runner.Forms().Find(Long(args[0]));
    if (!w) {
        // Front() has already set a message when no parameter was given; an empty one means that
        // Find() did not know the reference.
        if (error.empty()) error = "no form window " + std::to_string(Long(args[0])) + " is open";
        return false;
    }
    runner.Forms().Close(runner, *w);
    return true;
}

// PLACE PLUGIN AREA(area;"KMovie_Area";left;top;right;bottom{;method{;event mask}}) on the front window.
bool PlacePluginArea(ScriptRunner& runner, const ScriptLine& line, std::vector<Value>& args, Value&,
                     std::string& error) {
    ScriptWindow* w = Front(runner, error);
    if (!w) return false;
    const CommandInfo* command = runner.Host().FindCommand(ValueText(args[1]));
    if (!command || !command->IsArea()) {
        error = "the plug-in has no area " + ValueText(args[1]);
        return false;
    }
    Rect rect;
    if (!RectOf(args, 2, rect, error)) return false;
    // The variable's name comes from the script line, because args[0] holds only its value.
    ScriptWindow::Area area{line.args[0].text, AreaName(line.args[0].text)};
    // Names must be unique within a window, since areas are found by name. "$a" and "a" clash
    // here, as both give "a".
    if (w->form->Area(area.name)) {
        error = "the window already has an area " + area.name;
        return false;
    }
    FormArea a;
    a.name = area.name;
    a.rect = rect;
    std::string method = args.size() > 6 ? ValueText(args[6]) : std::string();
    // Without a method the dialog is skipped and the properties stay empty. With a method but no
    // mask, the mask is 0: no event row is clicked, only OK.
    if (!method.empty() && !MakeProperties(runner, area.name, rect, method,
                                           args.size() > 7 ? UInt32(Long(args[7])) : 0, a.properties, error))
        return false;
    w->form->AddArea(a);
    FormArea* made = w->form->Area(area.name);
    // Checked before the area joins the window's list, so later events go only to areas that
    // opened.
    if (!made || !made->open) {
        error = "the plug-in made no area";
        return false;
    }
    w->areas.push_back(area);
    w->focus = area.name;
    runner.Set(area.variable, Value::Longint(made->reference));
    runner.Say(area.variable + " = " + FormatValue(Value::Longint(made->reference)));
    runner.Forms().Update(runner, *w, true);
    return true;
}

// POST CLICK(x;y{;modifiers}): a mouse-down at a point of the front window, for the area under it.
bool PostClick(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&,
               std::string& error) {
    ScriptWindow* w = Front(runner, error);
    if (!w) return false;
    // A Point holds the vertical coordinate first, so the script's x and y change places.
    Point where{SInt16(Long(args[1])), SInt16(Long(args[0]))};
    const ScriptWindow::Area* hit = nullptr;
    // Searches from the area placed last, which is drawn on top, so it wins where areas overlap.
    // Areas that aren't open are passed over.
    for (auto it = w->areas.rbegin(); it != w->areas.rend() && !hit; ++it) {
        FormArea* a = w->form->Area(it->name);
        if (a && a->open && PtInRect(where, &a->rect)) hit = &*it;
    }
    if (!hit) {
        runner.Say("(no area there)");
        return true;
    }
    {
        // LocalToGlobal converts from the current port, so the window's port is set for this block
        // only. The simulated mouse gets the global point, the event the local one.
        PortSaver port(w->form->Window());
        Point global = where;
        LocalToGlobal(&global);
        TBEvents_SetMouse(global);
    }
    EventRecord e{};
    e.what = mouseDown;
    e.where = where;
    e.when = TickCount();
    e.modifiers = EventModifiers(args.size() > 2 ? Long(args[2]) : 0);
    w->focus = hit->name;
    runner.Forms().Send(runner, *w, *hit, e);
    runner.Forms().UpdateAll(runner);
    return true;
}

// POST KEY(code{;modifiers}): a key-down for the area that has the focus.
bool PostKey(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&, std::string& error) {
    ScriptWindow* w = Front(runner, error);
    if (!w) return false;
    const ScriptWindow::Area* a = FocusArea(*w);
    if (!a) {
        runner.Say("(no area has the focus)");
        return true;
    }
    EventRecord e{};
    e.what = keyDown;
    // Keeps the low byte, the character code: 269 (256 + 13) arrives as 13.
    e.message = UInt32(Long(args[0])) & charCodeMask;
    e.when = TickCount();
    e.modifiers = EventModifiers(args.size() > 1 ? Long(args[1]) : 0);
    runner.Forms().Send(runner, *w, *a, e);
    runner.Forms().UpdateAll(runner);
    return true;
}

// IDLE{(ticks)}: that many ticks of idle time (a null event to every area each tick).
bool Idle(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&, std::string& error) {
    SInt32 ticks = args.empty() ? 1 : Long(args[0]);
    // 36000 ticks are ten minutes at 60 ticks a second.
    if (ticks < 0 || ticks > 60 * 60 * 10) {
        error = "IDLE takes 0 to 36000 ticks";
        return false;
    }
    for (SInt32 t = 0; t < ticks; ++t) {
        runner.WaitTick();
        TBEvents_Advance(1);
        auto& windows = runner.Forms().windows;
        for (size_t i = 0; i < windows.size(); ++i) {
            std::vector<ScriptWindow::Area> areas = windows[i]->areas;
            for (const ScriptWindow::Area& a : areas) {
                EventRecord e{};
                e.what = nullEvent;
                e.when = TickCount();
                runner.Forms().Send(runner, *windows[i], a, e);
            }
        }
        // Redraws within each tick, so whatever idle handling marked for update is drawn before
        // the next one.
        runner.Forms().UpdateAll(runner);
    }
    return true;
}

// FORM GOTO PAGE(page): every area of the front window learns the page shown.
bool GotoPage(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&, std::string& error) {
    ScriptWindow* w = Front(runner, error);
    if (!w) return false;
    w->form->GotoPage(SInt16(Long(args[0])));
    // Changing the page may change area references, and this path doesn't go through Send, so the
    // variables are refreshed here.
    for (const ScriptWindow::Area& a : w->areas)
        if (FormArea* f = w->form->Area(a.name)) runner.Set(a.variable, Value::Longint(f->reference));
    runner.Forms().Update(runner, *w, true);
    return true;
}

// INVOKE ACTION(ak undo, ak cut, ak copy, ak paste, ak clear or ak select all) for the focused area.
bool InvokeAction(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&,
                  std::string& error) {
    static const struct {
        const char* action;
        UInt16 what;
    } kActions[] = {{"undo", 30}, {"cut", 31}, {"copy", 32}, {"paste", 33}, {"clear", 34}, {"selectAll", 35}};
    std::string action = ValueText(args[0]);
    // Zero means no match, which works because no action in the table has that code. The
    // comparison is case-sensitive: "selectall" is refused.
    UInt16 what = 0;
    for (const auto& a : kActions)
        if (action == a.action) what = a.what;
    if (!what) {
        error = "no edit action " + action + " (undo, cut, copy, paste, clear, selectAll)";
        return false;
    }
    ScriptWindow* w = Front(runner, error);
    if (!w) return false;
    const ScriptWindow::Area* a = FocusArea(*w);
    if (!a) {
        runner.Say("(no area has the focus)");
        return true;
    }
    EventRecord e{};
    e.what = what;
    e.when = TickCount();
    runner.Forms().Send(runner, *w, *a, e);
    runner.Forms().UpdateAll(runner);
    return true;
}

} // namespace kvh
