// The calls of QuickTime for Windows: its Gestalt entry (the platform keeps one table of answers) and
// port associations, each a record of the native window it was made for.
#include <set>

#include "Gestalt.h"
#include "QTML.h"
#include "ToolboxControl.h"

namespace {

struct PortAssociation {
    void* window;
};

std::set<PortAssociation*>& Associations() {
    static std::set<PortAssociation*>* live = new std::set<PortAssociation*>;
    return *live;
}

} // namespace

OSErr QTMLGestalt(OSType selector, SInt32* response) {
    return Gestalt(selector, response);
}

void* CreatePortAssociation(void* theWnd, Ptr, long) {
    if (!theWnd) return nullptr;
    PortAssociation* port = new PortAssociation{theWnd};
    Associations().insert(port);
    return port;
}

void DestroyPortAssociation(void* port) {
    auto* p = static_cast<PortAssociation*>(port);
    if (Associations().erase(p)) delete p;
}

long TBQTML_LivePortAssociations(void) {
    return long(Associations().size());
}
