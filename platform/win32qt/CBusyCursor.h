// The Windows busy cursor shown while QuickTime starts: after a delay the system's wait cursor, and the
// cursor that was showing put back at the end. Only one is active at a time.
#pragma once

#include <vector>

class CBusyCursor {
public:
    // Times in 60ths of a second.
    CBusyCursor(void* module, short cursorID, short delay, short interval);
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

    static CBusyCursor* fCurrentTask;

private:
    bool fActive = false;
    void* fModule = nullptr;
    unsigned long fDeadline = 0; // tick count in milliseconds
    unsigned long fInterval = 0; // milliseconds
    short fCursorID = 0;
    void* fSavedCursor = nullptr;
    std::vector<void*> fCursors; // the animation's cursor handles, freed by the current task
};

// The host's arrow cursor (the Toolbox's InitCursor, whose names clash with Win32's cursor calls).
void HostInitCursor();
