// The busy cursor of the QuickTime start-up.
#include "platform/win32qt/CBusyCursor.h"

#include <windows.h>

// Shows the system wait cursor for the lifetime of an object: construction saves the current
// cursor and claims fCurrentTask, destruction puts the cursor back and gives up the claim.
CBusyCursor* CBusyCursor::fCurrentTask = nullptr;

CBusyCursor::CBusyCursor(void* module, short cursorID, short delay, short interval) {
    // An object built while another holds the claim keeps fActive false, so its destructor leaves
    // the outer one's cursor alone.
    if (fCurrentTask) return;
    fActive = true;
    fCurrentTask = this;
    fModule = module;
    fCursorID = cursorID;
    fDeadline = GetTickCount() + unsigned(delay) / 60 * 1000;
    fInterval = unsigned(interval) / 60 * 1000;
    fSavedCursor = GetCursor();
    SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
}

CBusyCursor::~CBusyCursor() {
    if (!fActive) return;
    // With no cursor showing before, the host's arrow comes back.
    if (fSavedCursor)
        SetCursor(static_cast<HCURSOR>(fSavedCursor));
    else
        HostInitCursor();
    if (fCurrentTask == this) {
        for (void* cursor : fCursors)
            DeleteObject(static_cast<HGDIOBJ>(cursor));
        fCursors.clear();
        fCurrentTask = nullptr;
    }
}
