// Host forms holding plug-in areas: creation records laid out as the host lays them out, and every
// area event sent with the form's port current.
#include <cstring>

#include "HostForms.h"
#include "QuickDraw.h"

namespace kvh {

namespace {

// The host's record of an area made by event 602.
#pragma pack(push, 2)
struct HostInitX {
    SInt16 reserved;
    SInt16 headerWord1, headerWord2;
    UInt8 headerByte1, headerByte2;
    SInt32 foreColor, backColor;
    UInt32 properties;
    SInt32 propertiesSize;
    UInt8 formType, printing;
    SInt16 page, table;
    UInt8 reserved2[4];
    UInt8 draggable, reserved3;
};
#pragma pack(pop)
// The plug-in reads this record by offset through the event's message, so a changed or added field
// that shifts the size has to stop the build.
static_assert(sizeof(HostInitX) == 36, "the host's area record");

// Makes a window's port current for one scope and puts the previous port back on every way out. A
// null window leaves the current port alone.
class PortSaver {
public:
    explicit PortSaver(WindowRef w) {
        GetPort(&fSaved);
        if (w) SetPort(GetWindowPort(w));
    }
    ~PortSaver() { SetPort(fSaved); }

private:
    GrafPtr fSaved = nullptr;
};

} // namespace

HostForm::HostForm(HostSim& host, SInt16 table, const std::string& title) : fHost(host), fTable(table) {
    // The order is top, left, bottom, right, so the window is 520 wide and 360 high.
    Rect bounds = {60, 60, 420, 580};
    UInt8 ptitle[256];
    // A Pascal string has a single length byte, so longer titles are cut at 255 bytes.
    size_t n = title.size() > 255 ? 255 : title.size();
    ptitle[0] = UInt8(n);
    std::memcpy(ptitle + 1, title.data(), n);
    fWindow =
        NewCWindow(nullptr, &bounds, ptitle, true, documentProc, reinterpret_cast<WindowRef>(-1), true, 0);
}

HostForm::~HostForm() {
    // Areas close while the window still exists, because Send makes its port current for the
    // closing event.
    for (auto& a : fAreas)
        if (a->open) Close(a->name);
    if (fWindow && IsValidWindowPtr(fWindow)) DisposeWindow(fWindow);
}

// The areas are held through unique pointers, so the result stays valid when more are added. With
// duplicate names the first one wins.
FormArea* HostForm::Area(const std::string& name) {
    for (auto& a : fAreas)
        if (a->name == name) return a.get();
    return nullptr;
}

AreaEventResult HostForm::AddArea(const FormArea& area) {
    fAreas.push_back(std::make_unique<FormArea>(area));
    FormArea& a = *fAreas.back();
    a.reference = 0;
    EventRecord e{};
    HostInitX x{};
    if (a.extended) {
        x.headerByte1 = 9;
        x.foreColor = a.foreColor;
        x.backColor = a.backColor;
        x.properties = a.properties.empty() ? 0 : UInt32(uintptr_t(a.properties.data()));
        x.propertiesSize = SInt32(a.properties.size());
        x.formType = a.formType;
        x.page = a.page;
        x.table = fTable;
        x.draggable = a.draggable ? 1 : 0;
        e.what = 602;
        // The message points at a local record, which is good only until the event below has been
        // answered.
        e.message = UInt32(uintptr_t(&x));
    } else {
        e.what = 16;
        // Going through UInt16 prevents sign extension: table -1 is sent as 65535.
        e.when = UInt32(UInt16(fTable));
        e.modifiers = a.formType;
    }
    PortSaver port(fWindow);
    AreaEventResult r = fHost.SendAreaEvent(e, a.rect, a.name, 0);
    a.reference = r.reference;
    // A zero reference means the plug-in made no area; the entry stays in the list but gets no
    // events.
    a.open = r.reference != 0;
    return r;
}

AreaEventResult HostForm::Send(const std::string& name, EventRecord event) {
    FormArea* a = Area(name);
    if (!a || !a->open) return AreaEventResult();
    PortSaver port(fWindow);
    AreaEventResult r = fHost.SendAreaEvent(event, a->rect, a->name, a->reference);
    // The plug-in may change its reference during an event, so the answer replaces the stored one.
    a->reference = r.reference;
    return r;
}

void HostForm::GotoPage(SInt16 page) {
    for (auto& a : fAreas) {
        EventRecord e{};
        e.what = 71;
        e.when = UInt32(page);
        if (a->open) Send(a->name, e);
    }
}

AreaEventResult HostForm::Close(const std::string& name) {
    EventRecord e{};
    e.what = 17;
    AreaEventResult r = Send(name, e);
    if (FormArea* a = Area(name)) {
        // Marked closed whatever the plug-in answered, so the destructor does not send a second
        // closing event.
        a->open = false;
        a->reference = r.reference;
    }
    return r;
}

} // namespace kvh
