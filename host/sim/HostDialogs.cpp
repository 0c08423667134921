// The host's dialogs: contexts, dialogs opened on the plug-in's 'FO4D' forms with a window each, their
// variables, arrays and objects, the modal passes answered from the script, and plug-in areas inside
// them. Both entries answer the same calls; on the version-11 entry names and strings are UTF-16.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "MacMemory.h"
#include "MacWindows.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "TextUtils.h"
#include "host/include/HostDialogs.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostInternal.h"

namespace kvh {

// Runs the plug-in's dialogs without a user: each call arrives through a small stub that hands its
// positive number to AnswerDialog, which finds the dialog and reads or changes its state. A
// dialog's address is the reference the plug-in passes back, so DialogHost owns each one at a
// fixed place. Call 201 builds a dialog from a form and may take over a context's contents; each
// call 203 then plays one scripted step, and call 202 closes the dialog. The steps form one queue
// shared by all dialogs of the host, used in the order Script added them.
DialogStep DialogStep::Click(const std::string& object, std::map<std::string, std::string> typed) {
    DialogStep s;
    s.object = object;
    s.typed = std::move(typed);
    return s;
}

DialogStep DialogStep::Cancel() {
    DialogStep s;
    s.cancel = true;
    return s;
}

// With duplicate names the first object wins. The pointer leads into the objects vector and is
// good only until that vector changes.
FormObject* HostDialog::Object(const std::string& name) {
    for (FormObject& o : objects)
        if (o.name == name) return &o;
    return nullptr;
}

void DialogHost::Script(const std::vector<DialogStep>& steps) {
    fSteps.insert(fSteps.end(), steps.begin(), steps.end());
}

// Searches from the newest backwards and also returns a closed dialog, so its final state can be
// examined until ForgetClosed removes it.
HostDialog* DialogHost::Last() {
    for (auto it = fDialogs.rbegin(); it != fDialogs.rend(); ++it)
        if (!(*it)->isContext) return it->get();
    return nullptr;
}

// The reference is compared with known addresses and not read through, so zero or an outdated
// value gives null. Closed dialogs are not found either.
HostDialog* DialogHost::Find(const void* reference) {
    for (auto& d : fDialogs)
        if (d.get() == reference && (d->open || d->isContext)) return d.get();
    return nullptr;
}

HostDialog* DialogHost::FindByWindow(WindowRef window) {
    if (!window) return nullptr;
    // On Windows the host's ports are its windows: the port names the window too.
    for (auto& d : fDialogs)
        if (d->open &&
            (d->window == window || reinterpret_cast<WindowRef>(GetWindowPort(d->window)) == window))
            return d.get();
    return nullptr;
}

long DialogHost::OpenCount() const {
    long n = 0;
    for (auto& d : fDialogs)
        if (d->open) ++n;
    return n;
}

// Each dialog is allocated separately, so its address stays the same when the vector grows. The
// plug-in keeps that address as its reference.
HostDialog* DialogHost::NewDialog() {
    fDialogs.push_back(std::make_unique<HostDialog>());
    return fDialogs.back().get();
}

// Destroys the closed dialogs, so pointers to them obtained earlier from Last are no longer valid.
void DialogHost::ForgetClosed() {
    fDialogs.erase(
        std::remove_if(fDialogs.begin(), fDialogs.end(),
                       [](const std::unique_ptr<HostDialog>& d) { return !d->open && !d->isContext; }),
        fDialogs.end());
}

// Takes the oldest step off the queue. When the queue is empty it returns false and leaves the
// caller's step untouched.
bool DialogHost::NextStep(DialogStep& step) {
    if (fSteps.empty()) return false;
    step = fSteps.front();
    fSteps.erase(fSteps.begin());
    return true;
}

typedef void (*DialogAreaProc)(long* data, unsigned char* name, Rect* rect, EventRecord* event);
typedef void (*DialogFilterProc)(void* dialog, EventRecord* event, unsigned char* object, unsigned char b1,
                                 unsigned char b2);

// Calls the plug-in's area handler with the object's name, rectangle and the event. The result is
// false when the dialog is closed or the name has no handler.
bool DialogHost::SendAreaEvent(HostDialog& dialog, const std::string& object, EventRecord& event) {
    auto it = dialog.areas.find(object);
    if (!dialog.open || it == dialog.areas.end() || !it->second.handler) return false;
    // The handler and its data are copied because the erase below destroys the map entry. Removing
    // the entry before the call also means that a close event reaches an area once.
    AreaHandler h = it->second;
    if (event.what == 17) dialog.areas.erase(it); // the plug-in frees its data on close
    UInt8 name[256];
    ToPString(object, name, sizeof name);
    const FormObject* o = dialog.Object(object);
    // An area may be registered under a name that the form does not hold; its handler then gets an
    // empty rectangle.
    Rect rect = o ? o->rect : Rect{0, 0, 0, 0};
    reinterpret_cast<DialogAreaProc>(h.handler)(static_cast<long*>(h.data), name, &rect, &event);
    return true;
}

void DialogHost::CloseDialog(HostDialog& dialog) {
    // The form's plug-in areas are closed with it.
    std::vector<std::string> names;
    // The names are collected first because each close event erases its entry, which would upset a
    // loop over the map itself.
    for (auto& a : dialog.areas)
        names.push_back(a.first);
    for (const std::string& n : names) {
        EventRecord close{};
        close.what = 17;
        // The close events must go out while the dialog is still open, since SendAreaEvent refuses
        // a closed one. The window also still exists for the handlers.
        SendAreaEvent(dialog, n, close);
    }
    if (dialog.window) DisposeWindow(dialog.window);
    dialog.window = nullptr;
    // With both flags clear, Find no longer returns the dialog, but the object and its variables
    // remain until ForgetClosed.
    dialog.open = false;
    dialog.isContext = false;
}

// The dialog state is created on first use and then shared by every later call for the same host.
DialogHost& Dialogs(HostSim& host) {
    HostImpl& impl = host.Impl();
    if (!impl.dialogs) impl.dialogs = std::make_shared<DialogHost>();
    return *impl.dialogs;
}

namespace {

const SInt32 kTagMACH = 0x4D414348;
const ResType kFormResType = 0x464F3444; // 'FO4D'

// The bytes are widened before the shift, because a byte promoted to int could be shifted into the
// sign bit. Four readable bytes are needed.
UInt32 BE32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
SInt16 BE16(const UInt8* p) {
    return SInt16((UInt16(p[0]) << 8) | p[1]);
}

// The objects and fonts of a form resource; false when it is not a form.
bool ReadForm(Handle form, HostDialog& d) {
    std::vector<UInt8> bytes = HandleBytes(form);
    // The header takes 12 bytes: 'FORM', a big-endian size, then 'LAYO'.
    if (bytes.size() < 12 || BE32(&bytes[0]) != 0x464F524D || BE32(&bytes[8]) != 0x4C41594F) return false;
    // The stored size does not count the first eight bytes, so a size of 100 puts the end at 108.
    // An end beyond the resource rejects the form.
    size_t end = size_t(BE32(&bytes[4])) + 8;
    if (end > bytes.size()) return false;
    size_t pos = 12;
    while (pos + 8 <= end) {
        UInt32 type = BE32(&bytes[pos]);
        size_t n = BE32(&bytes[pos + 4]);
        size_t data = pos + 8;
        // Comparing with the space left avoids the overflow that adding a huge length to the
        // position could cause. A chunk that is too long ends the reading, but what was read
        // before it is kept and the form still counts as read.
        if (n > end - data) break;
        const UInt8* p = &bytes[data];
        // Ten bytes are needed because the last value read starts at offset 8.
        if (type == 0x464F4E54 && n >= 10) { // 'FONT'
            d.fonts.push_back(FormFont{BE16(p), BE16(p + 2), BE16(p + 8)});
        } else if (type == 0x4F424A20 && n >= 11 && size_t(p[10]) + 11 <= n) { // 'OBJ '
            // The name's length is at offset 10 and its letters start at 11, so an object with a
            // four-letter name needs at least 15 bytes. Shorter chunks are skipped.
            FormObject o;
            o.kind = FormObjectKind(p[0]);
            o.rect = Rect{BE16(p + 2), BE16(p + 4), BE16(p + 6), BE16(p + 8)};
            o.name.assign(reinterpret_cast<const char*>(p + 11), p[10]);
            d.objects.push_back(o);
        }
        // Chunks start at even distances: one with 15 bytes of data is followed by a pad byte, and
        // the next begins 16 bytes on.
        pos = data + n + (n & 1);
    }
    return true;
}

// The field may be full without a terminating zero, so the scan also stops at its capacity.
std::string CName(const UInt8* field, size_t capacity) {
    size_t n = 0;
    while (n < capacity && field[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(field), n);
}

std::string Units(const UniChar* units) {
    return UTF16ToMacRoman(units, UTF16Length(units));
}

// Cuts the text to leave room for the terminating zero: 300 characters in a field of 256 units
// become 255 and a zero. The capacity must be at least 1.
void PutUnits(const std::string& text, UniChar* units, size_t capacity) {
    std::vector<UniChar> u = MacRomanToUTF16(text);
    if (u.size() > capacity - 1) u.resize(capacity - 1);
    std::memcpy(units, u.data(), u.size() * sizeof(UniChar));
    units[u.size()] = 0;
}

// The object or variable name of a call.
std::string ObjectName(CallFields& f, FDEngineBlock* engine) {
    // A non-null engine block marks a version-11 call. The classic name is a zero-terminated
    // string, unlike the classic string values, which are Pascal strings.
    return engine ? Units(engine->uniString) : CName(f.string, sizeof f.string);
}

// A string value of a call (set) and its answer (get).
std::string StringIn(CallFields& f, FDEngineBlock* engine) {
    return engine ? Units(engine->uniName) : FromPString(f.name);
}
void StringOut(const std::string& s, CallFields& f, FDEngineBlock* engine) {
    if (engine)
        PutUnits(s, engine->uniName, 256);
    else
        ToPString(s, f.name, sizeof f.name);
}

// The number is taken from the first bytes of the field by copying, which does not depend on the
// alignment of the byte array.
double RealIn(const CallFields& f) {
    double v;
    std::memcpy(&v, f.real.bytes, sizeof v);
    return v;
}
void RealOut(double v, CallFields& f) {
    // The whole field is cleared first, so the bytes beyond the double do not keep the caller's
    // old contents.
    std::memset(&f.real, 0, sizeof f.real);
    std::memcpy(f.real.bytes, &v, sizeof v);
}

HostArray& Array(HostDialog& d, const std::string& name) {
    // An unknown name creates an empty array, even when the call only meant to read it.
    return d.arrays[name];
}

// Grows the array to hold the index, so asking for element 5 of an array with one element leaves
// six. A negative index means element 0. The reference is good until the array is next resized.
Value& Element(HostArray& a, SInt64 index) {
    if (index < 0) index = 0;
    if (a.elements.size() <= size_t(index)) a.elements.resize(size_t(index) + 1);
    return a.elements[size_t(index)];
}

void Declare(HostDialog& d, const std::string& name, ValueKind kind) {
    HostArray& a = d.arrays[name];
    a.kind = kind;
    // The old contents are dropped and element 0 alone is left. Calls count elements from 1, so a
    // freshly declared array has size 0.
    a.elements.assign(1, Value());
}

std::string TextOfHandle(Handle h) {
    std::vector<UInt8> b = HandleBytes(h);
    return std::string(b.begin(), b.end());
}

// Passes the dialog's own address as the reference, so the filter can call the host about this
// dialog while the modal pass is still running.
void CallFilter(HostDialog& d, void* filter, const std::string& object) {
    if (!filter) return;
    EventRecord event{};
    event.what = 1; // the click on the object
    UInt8 name[256];
    ToPString(object, name, sizeof name);
    ++d.filterCalls;
    reinterpret_cast<DialogFilterProc>(filter)(&d, &event, name, 0, 0);
}

SInt16 CreateDialog(HostImpl& host, DialogHost& dialogs, CallFields& f, FDEngineBlock* engine) {
    // An unknown or zero reference gives null here, and the dialog then starts without inherited
    // contents.
    HostDialog* context = dialogs.Find(reinterpret_cast<void*>(intptr_t(f.param4)));
    // The fields swap their usual roles in this call: the form's name comes from the name field
    // and the title from the string field.
    std::string form = engine ? Units(engine->uniName) : CName(f.name, sizeof f.name);
    std::string title = engine ? Units(engine->uniString) : FromPString(f.string);
    // Cleared early so that a missing or unreadable form answers with a zero reference, although
    // the call itself returns noErr.
    f.param1 = 0;
    UInt8 pform[256];
    ToPString(form, pform, sizeof pform);
    Handle resource = GetNamedResource(kFormResType, pform);
    // The dialog is recorded before the form is read, so Last can show what was asked for even
    // when no window came of it.
    HostDialog* d = dialogs.NewDialog();
    d->isContext = false;
    d->form = form;
    d->title = title;
    d->kind = f.shortValue;
    d->option = SInt32(f.param3);
    d->flag = f.flag;
    d->tag = f.longValue;
    const Rect* r = reinterpret_cast<const Rect*>(intptr_t(f.param2));
    if (r) d->rect = *r;
    if (context && context->isContext) {
        // The contents are copied and not shared. Clearing isContext afterwards makes the
        // context's reference unknown to Find and lets ForgetClosed discard it, even if the form
        // then fails to load.
        d->variables = context->variables;
        d->arrays = context->arrays;
        d->userData = context->userData;
        context->isContext = false; // the dialog replaces its context
    }
    // The host builds the dialog from the form resource as it is in memory.
    if (!resource || !ReadForm(resource, *d)) return noErr;
    // Text entries start with an empty text, so that call 205 finds them; values brought from the
    // context are left alone.
    for (const FormObject& o : d->objects)
        if (o.kind == FormObjectKind::TextEntry && !d->variables.count(o.name))
            d->variables[o.name] = Value::Text("");
    Rect bounds = d->rect;
    // An empty or inverted rectangle is replaced for the window by one 200 high and 400 wide. The
    // dialog's own rect keeps what the caller gave.
    if (bounds.bottom <= bounds.top || bounds.right <= bounds.left) bounds = Rect{60, 60, 260, 460};
    UInt8 ptitle[256];
    ToPString(title, ptitle, sizeof ptitle);
    // The value -1 as the window behind asks the Window Manager to place the new window in front
    // of all others.
    d->window = NewCWindow(nullptr, &bounds, ptitle, true, movableDBoxProc, reinterpret_cast<WindowRef>(-1),
                           false, 0);
    d->process = host.state.currentProcess;
    // Set only once the window exists, because FindByWindow and CloseDialog work with the window
    // of an open dialog.
    d->open = true;
    f.param1 = SInt64(intptr_t(d));
    return noErr;
}

// One call plays one step and reports whether the dialog is finished. It does not close the
// window; that takes a separate call 202.
SInt16 ModalPass(DialogHost& dialogs, HostDialog& d, CallFields& f, FDEngineBlock* engine) {
    ++d.modalPasses;
    DialogStep step;
    bool done = false, cancelled = false;
    // An end requested by call 425 between passes is honoured first and uses up no scripted step.
    // The value 2 means cancelled and 1 accepted.
    if (d.pendingEnd) {
        done = true;
        cancelled = d.pendingEnd == 2;
        d.pendingEnd = 0;
    } else if (!dialogs.NextStep(step)) {
        done = cancelled = true; // nobody is there to answer: the dialog is cancelled
    } else {
        // The step's own callback runs before its typed values are stored and its object is
        // clicked.
        if (step.decide) step.decide(d, step);
        for (auto& t : step.typed) {
            // A number typed over a longint (a box clicked, an entry or row chosen) stays a longint.
            auto v = d.variables.find(t.first);
            // Keeping the kind lets call 207 read the new number. The text is read as decimal up
            // to the first other character, so "12ab" gives 12 and a text without digits gives 0.
            if (v != d.variables.end() && v->second.kind == ValueKind::Longint)
                v->second = Value::Longint(SInt32(std::strtol(t.second.c_str(), nullptr, 10)));
            else
                d.variables[t.first] = Value::Text(t.second);
        }
        // The values and the clicked object are stored before the filter runs, so a filter that
        // calls back reads the new state.
        d.lastObject = step.object;
        void* filter = engine ? nullptr : reinterpret_cast<void*>(intptr_t(f.param2));
        // Only a classic call carrying the 'MACH' tag in param3 has param2 taken as a filter
        // address; otherwise no filter is called.
        if (!engine && SInt32(f.param3) != kTagMACH) filter = nullptr;
        if (!step.object.empty()) CallFilter(d, filter, step.object);
        const FormObject* o = d.Object(step.object);
        // A scripted cancel takes precedence over the kind of the clicked object.
        if (step.cancel || (o && o->kind == FormObjectKind::CancelButton)) {
            done = cancelled = true;
        } else if (o && o->kind == FormObjectKind::AcceptButton) {
            done = true;
        }
        // Tested after the buttons, so the filter has the last word: call 425 with a zero param2
        // turns a click on a cancel button into an acceptance. Clearing the request keeps it from
        // ending a later pass.
        if (d.pendingEnd) { // the filter validated or cancelled
            done = true;
            cancelled = d.pendingEnd == 2;
            d.pendingEnd = 0;
        }
    }
    if (engine)
        PutUnits(d.lastObject, engine->uniString, 256);
    else
        ToPString(d.lastObject, f.string, sizeof f.string);
    // The field flag2 says that the dialog is finished and flag that it was cancelled, so an
    // accepted dialog returns 1 and 0. An ordinary click returns 0 in both.
    f.flag2 = done ? 1 : 0;
    f.flag = cancelled ? 1 : 0;
    return noErr;
}

SInt16 AnswerDialog(int m, HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    DialogHost& dialogs = Dialogs(*host.owner);
    // The calls of this first switch do not take a dialog reference in param1 and must be answered
    // before the lookup below.
    switch (m) {
    case 200: {
        HostDialog* d = dialogs.NewDialog();
        f.param1 = SInt64(intptr_t(d));
        return noErr;
    }
    case 201:
        return CreateDialog(host, dialogs, f, engine);
    case 261: {
        HostDialog* d = dialogs.FindByWindow(reinterpret_cast<WindowRef>(intptr_t(f.param2)));
        f.param1 = SInt64(intptr_t(d));
        return noErr;
    }
    case 90: {
        HostDialog* d = dialogs.FindByWindow(static_cast<WindowRef>(f.handle));
        f.param1 = d ? d->process : 0;
        return noErr;
    }
    // The reference comes in the handle field. The end is only noted here; ModalPass acts on it,
    // at once if a filter made the call or otherwise on the next pass.
    case 425: {
        HostDialog* d = dialogs.Find(f.handle);
        if (!d) return -1;
        d->pendingEnd = f.param2 ? 2 : 1;
        return noErr;
    }
    default:
        break;
    }
    HostDialog* d = dialogs.Find(reinterpret_cast<void*>(intptr_t(f.param1)));
    // From here on an unknown or closed dialog fails with -1 before any field is changed.
    if (!d) return -1;
    std::string name = ObjectName(f, engine);
    switch (m) {
    case 202:
        // A context has no window or areas to close, so ending it only makes its reference
        // unknown.
        if (d->isContext)
            d->isContext = false;
        else
            dialogs.CloseDialog(*d);
        return noErr;
    case 203:
        return ModalPass(dialogs, *d, f, engine);
    case 262:
        f.param2 = SInt64(intptr_t(d->window));
        return noErr;
    case 258:
        d->userData = reinterpret_cast<void*>(intptr_t(f.param2));
        return noErr;
    case 259:
        f.param2 = SInt64(intptr_t(d->userData));
        return noErr;
    case 215:
        f.param2 = 1;
        return noErr;
    // These calls are accepted without effect once the dialog reference has been checked.
    case 216:
    case 226:
    case 227:
    case 244:
    case 416:
    case 341:
    case 241:
    case 260:
    case 329:
    case 330:
    case 235:
    case 263:
    case 236:
        return noErr;
    case 234:
        f.param2 = d->page;
        return noErr;
    case 233:
        d->page = SInt32(f.param2);
        return noErr;
    case 405:
        if (engine)
            PutUnits(d->lastObject, engine->uniString, 256);
        else
            ToPString(d->lastObject, f.string, sizeof f.string);
        return noErr;
    case 205: {
        auto it = d->variables.find(name);
        ValueBlock* v = static_cast<ValueBlock*>(f.handle);
        if (!v) return -1;
        // A missing variable is an error here, while the typed reads below answer with zero or an
        // empty value.
        if (it == d->variables.end()) return -1;
        ToValueBlock(it->second, *v);
        return noErr;
    }
    case 206: {
        ValueBlock* v = static_cast<ValueBlock*>(f.handle);
        if (!v) return -1;
        d->variables[name] = FromValueBlock(*v);
        return noErr;
    }
    case 207:
        // The count comes first because indexing the map would create the variable. The value's
        // longint member is read whatever its kind.
        f.longValue = d->variables.count(name) ? d->variables[name].longint : 0;
        return noErr;
    case 208:
        d->variables[name] = Value::Longint(f.longValue);
        return noErr;
    case 209:
        RealOut(d->variables.count(name) ? d->variables[name].real : 0, f);
        return noErr;
    case 210:
        d->variables[name] = Value::Real(RealIn(f));
        return noErr;
    case 211:
        StringOut(d->variables.count(name) ? d->variables[name].text : std::string(), f, engine);
        return noErr;
    case 212:
        d->variables[name] = Value::String(StringIn(f, engine));
        return noErr;
    case 309: {
        std::string text = d->variables.count(name) ? d->variables[name].text : std::string();
        if (engine)
            engine->fdString = host.NewString(MacRomanToUTF16(text));
        else
            f.handle = NewHandleOf(text.data(), text.size());
        return noErr;
    }
    case 308: {
        if (engine) {
            LiveString* s = host.FindString(engine->fdString);
            // The stored units end with a zero that is not part of the text, hence one less. A
            // string the host does not know becomes an empty text.
            d->variables[name] = Value::Text(s ? UTF16ToMacRoman(s->units.data(), s->units.size() - 1) : "");
        } else {
            d->variables[name] = Value::Text(TextOfHandle(static_cast<Handle>(f.handle)));
        }
        return noErr;
    }
    case 213:
        d->variables[name] = Value::Picture(HandleBytes(static_cast<Handle>(f.handle)));
        return noErr;
    case 230:
        d->variables[name] = Value::Date(f.date.fDay, f.date.fMonth, f.date.fYear);
        return noErr;
    case 231:
        f.date = d->variables.count(name) ? d->variables[name].date : DateBlock{};
        return noErr;
    case 338:
        d->variables[name] = Value::Time(f.longValue);
        return noErr;
    case 339:
        f.longValue = d->variables.count(name) ? d->variables[name].longint : 0;
        return noErr;
    // The two limits belong to the dialog as a whole; the name in the call is not used.
    case 252:
        d->numMin = RealIn(f);
        return noErr;
    case 253:
        d->numMax = RealIn(f);
        return noErr;
    case 239:
        Declare(*d, name, ValueKind::Longint);
        return noErr;
    case 327:
        Declare(*d, name, ValueKind::Real);
        return noErr;
    // All three calls declare a string array.
    case 228:
    case 224:
    case 225:
        Declare(*d, name, ValueKind::String);
        return noErr;
    case 331:
        Declare(*d, name, ValueKind::Text);
        return noErr;
    case 245:
        Declare(*d, name, ValueKind::Picture);
        return noErr;
    case 240:
        Element(Array(*d, name), f.param2) = Value::Longint(SInt32(f.param3));
        return noErr;
    case 328:
        Element(Array(*d, name), f.param2) = Value::Real(RealIn(f));
        return noErr;
    case 229:
        Element(Array(*d, name), f.param2) = Value::String(StringIn(f, engine));
        return noErr;
    case 332:
        Element(Array(*d, name), f.param2) = Value::Text(TextOfHandle(static_cast<Handle>(f.handle)));
        return noErr;
    case 246:
        Element(Array(*d, name), f.param2) = Value::Picture(HandleBytes(static_cast<Handle>(f.handle)));
        return noErr;
    case 219:
        // Reading also goes through Element, so an index past the end enlarges the array and
        // changes the size that call 242 reports.
        f.param3 = Element(Array(*d, name), f.param2).longint;
        return noErr;
    case 217:
        RealOut(Element(Array(*d, name), f.param2).real, f);
        return noErr;
    case 218:
        StringOut(Element(Array(*d, name), f.param2).text, f, engine);
        return noErr;
    case 333: {
        const Value& v = Element(Array(*d, name), f.param2);
        // An element that is not a text answers with a null handle. For a text, a new handle with
        // a copy is made on each call.
        f.handle = v.kind == ValueKind::Text ? NewHandleOf(v.text.data(), v.text.size()) : nullptr;
        return noErr;
    }
    case 242: {
        HostArray& a = Array(*d, name);
        // Element 0 exists beside the numbered ones and is left out of the count.
        f.param2 = a.elements.empty() ? 0 : SInt64(a.elements.size() - 1);
        return noErr;
    }
    case 243: {
        HostArray& a = Array(*d, name);
        SInt64 start = f.param2, count = f.param3;
        // Element 0 cannot be deleted, and a start beyond the last element changes nothing.
        if (start < 1 || count < 1 || size_t(start) >= a.elements.size()) return noErr;
        // The end is cut to the array's size. In an array numbered 1 to 5, start 2 and count 2
        // give an end of 4: elements 2 and 3 go, and the size becomes 3.
        size_t last = size_t(start + count) < a.elements.size() ? size_t(start + count) : a.elements.size();
        a.elements.erase(a.elements.begin() + start, a.elements.begin() + SInt64(last));
        return noErr;
    }
    case 223: {
        // Declared before the resource is looked for, so a missing list leaves an empty array and
        // not the old contents.
        Declare(*d, name, ValueKind::String);
        Handle list = GetResource(ResType(f.param2), SInt16(f.param3));
        if (!list) return noErr;
        std::vector<UInt8> b = HandleBytes(list);
        // The list resource starts with a big-endian count, and its strings are numbered from 1,
        // which matches the array's numbering.
        SInt16 count = b.size() >= 2 ? BE16(&b[0]) : 0;
        for (SInt16 i = 1; i <= count; ++i) {
            UInt8 item[256];
            GetIndString(item, SInt16(f.param3), i);
            Element(d->arrays[name], i) = Value::String(FromPString(item));
        }
        return noErr;
    }
    case 204:
        // An unknown object is ignored and the call still succeeds, as in the next few cases; call
        // 222 is the one that reports it.
        if (FormObject* o = d->Object(name)) o->enabled = f.flag != 0;
        return noErr;
    case 251:
        if (FormObject* o = d->Object(name)) o->editable = f.flag != 0;
        return noErr;
    case 232:
    case 337:
        if (FormObject* o = d->Object(name)) o->visible = f.param2 != 0;
        return noErr;
    case 340:
        if (FormObject* o = d->Object(name)) o->title = StringIn(f, engine);
        return noErr;
    case 222: {
        Rect* out = reinterpret_cast<Rect*>(intptr_t(f.param2));
        const FormObject* o = d->Object(name);
        if (out && o) *out = o->rect;
        return o ? noErr : -1;
    }
    case 221:
        // Registering the same name again replaces the handler and its data. No event is sent at
        // this point.
        d->areas[name] = AreaHandler{reinterpret_cast<void*>(intptr_t(f.param4)), f.handle};
        return noErr;
    case 238:
        f.table = 0;
        f.field = 0;
        return noErr;
    case 237:
        f.string[0] = 0;
        f.name[0] = 0;
        f.param2 = f.param4 = 0;
        return noErr;
    default:
        return -1;
    }
}

// The calls the host answers here, by the magnitude of their selector.
constexpr int kDialogCalls[] = {90,  200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213,
                                215, 216, 217, 218, 219, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230,
                                231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245,
                                246, 251, 252, 253, 258, 259, 260, 261, 262, 263, 308, 309, 327, 328, 329,
                                330, 331, 332, 333, 337, 338, 339, 340, 341, 405, 416, 425};
// A call needs both an entry in this list and a case in AnswerDialog: without the entry
// FindDialogHandler does not offer it, and without the case it answers -1.
constexpr size_t kDialogCallCount = sizeof kDialogCalls / sizeof kDialogCalls[0];

// A handler is not told its selector, so each list position gets a function of its own with the
// call number built in.
template <size_t I> SInt16 AnswerDialogCall(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    return AnswerDialog(kDialogCalls[I], host, f, engine);
}

template <size_t... I>
constexpr std::array<SelectorHandler, sizeof...(I)> Handlers(std::index_sequence<I...>) {
    // Expands to one function address per index, in the order of kDialogCalls, so the same index
    // serves both tables.
    return {{&AnswerDialogCall<I>...}};
}

const std::array<SelectorHandler, kDialogCallCount> kDialogHandlers =
    Handlers(std::make_index_sequence<kDialogCallCount>());

} // namespace

SelectorHandler FindDialogHandler(bool v11, SInt32 selector) {
    // The version-11 entry takes every call with its selector made negative.
    if (v11 && selector >= 0) return nullptr;
    // The classic entry accepts either sign for a dialog call, so 203 and -203 reach the same
    // handler.
    int m = selector < 0 ? -selector : selector;
    for (size_t i = 0; i < kDialogCallCount; ++i)
        if (kDialogCalls[i] == m) return kDialogHandlers[i];
    return nullptr;
}

} // namespace kvh
