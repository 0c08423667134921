// What the host answers about its windows, colours, printer and alerts (HostState::windowServices).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "MacTypes.h"

namespace kvh {

struct HostWindowServices {
    std::map<void*, SInt32> windowProcesses; // the process of each window the host knows
    std::map<void*, bool> focusable;
    void* focusedWindow = nullptr;
    SInt32 platformInterface = 2;
    SInt16 platformInterfaceError = 0;
    UInt16 drawingColors[4][3] = {{0xFFFF, 0xFFFF, 0xFFFF},
                                  {0xEEEE, 0xEEEE, 0xEEEE},
                                  {0x8888, 0x8888, 0x8888},
                                  {0x0000, 0x0000, 0x0000}};
    std::vector<std::string> alerts; // alert and confirmation texts, Mac Roman
    bool confirmAnswer = true;       // what the user answers a confirmation
    bool printerBusy = false, printerAcquired = false;
    SInt32 updateHDC = 0;          // the device context of the update in progress
    std::vector<std::string> tips; // tip texts shown
};

} // namespace kvh
