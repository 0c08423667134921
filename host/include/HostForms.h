// A host form with plug-in areas: the form's window, each area's creation event (the extended one
// with its host record, or the classic one), the area reference the host keeps for it, its events
// in the form's port, page changes and closing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacWindows.h"

namespace kvh {

struct FormArea {
    std::string name;
    Rect rect{10, 10, 110, 210};
    SInt16 page = 0;
    UInt8 formType = 1;
    SInt32 foreColor = 0, backColor = 0xFFFFFF;
    bool draggable = false;
    bool extended = true;          // created by event 602 with a host record, else by event 16
    std::vector<UInt8> properties; // the stored properties the host keeps with the form
    SInt32 reference = 0;          // the area reference, as the host keeps it
    bool open = false;
};

class HostForm {
public:
    explicit HostForm(HostSim& host, SInt16 table = 0, const std::string& title = "Input form");
    ~HostForm(); // closes the areas still open, then the window
    HostForm(const HostForm&) = delete;
    HostForm& operator=(const HostForm&) = delete;

    // Creates the area in the plug-in; the answer of the creation event.
    AreaEventResult AddArea(const FormArea& area);
    FormArea* Area(const std::string& name);
    // One event for an open area, with its reference; the reference is kept as the plug-in leaves it.
    AreaEventResult Send(const std::string& name, EventRecord event);
    // Event 71 to every area with the page in `when`.
    void GotoPage(SInt16 page);
    AreaEventResult Close(const std::string& name);

    WindowRef Window() const { return fWindow; }
    SInt16 Table() const { return fTable; }

private:
    HostSim& fHost;
    SInt16 fTable;
    WindowRef fWindow;
    std::vector<std::unique_ptr<FormArea>> fAreas;
};

} // namespace kvh
