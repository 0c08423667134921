// Core Foundation bundles: a folder URL, its Info.plist string values and its executable. The main
// bundle is the host application; its values are set by tests.
#pragma once

#include <map>
#include <string>

#include "corefoundation/CFObject.h"

namespace tb::cf {

class Bundle : public Object {
public:
    Bundle(CFURLRef url, bool main) : Object(kBundleTypeID), fURL(url), fMain(main) {}
    ~Bundle() override;

    CFURLRef fURL; // owned
    bool fMain;
    bool fValuesRead = false;
    std::map<std::string, CFStringRef> fValues; // owned
    void* fLibrary = nullptr;
};

} // namespace tb::cf
