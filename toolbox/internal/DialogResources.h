// The Dialog Manager's resources: DLOG (a dialog's window) and DITL (its items), read from their
// big-endian bytes with every field bounded by the resource's size.
#pragma once

#include <string>
#include <vector>

#include "MacTypes.h"

namespace tb {

struct DialogTemplate {
    Rect bounds = {0, 0, 0, 0};
    SInt16 procID = 0;
    bool visible = false;
    bool goAway = false;
    SInt32 refCon = 0;
    SInt16 itemsID = 0;
    std::string title;   // Mac Roman
    UInt16 position = 0; // the positioning word after the title, 0 when absent
};

struct ItemTemplate {
    Rect box = {0, 0, 0, 0};
    UInt8 type = 0; // item type, with itemDisable
    std::vector<UInt8> data;
};

bool ParseDLOG(const UInt8* data, size_t size, DialogTemplate& out);
bool ParseDITL(const UInt8* data, size_t size, std::vector<ItemTemplate>& out);

} // namespace tb
