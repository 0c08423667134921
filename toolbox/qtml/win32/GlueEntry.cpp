// QTMLGLUE.DLL's entry points: __InitQTMLGlue fills the plug-in's function table (one slot per
// QuickTime function of the lists) and starts the Movie Toolbox; __DeinitQTMLGlue stops it. The glue's
// own reset, __ResetQTMLGlue (called by ASINTPPC.dll's TBControl_Reset), resets what lives in this
// library: QuickTime, its components, its resource files, its QuickDraw and its heap.
#include "AtomContainers.h"
#include "Components.h"
#include "MovieController.h"
#include "QTML.h"
#include "QTMLGlue.h"
#include "QuickTime.h"
#include "SequenceGrabber.h"
#include "QuickTimeComponents.h"
#include "QuickTimeVR.h"
#include "StdCompression.h"
#include "ToolboxControl.h"
#include "internal/Reset.h"

extern "C" long __InitQTMLGlue(QTMLGlueTable* table) {
    // A table of another layout would receive pointers where the caller expects something else.
    if (!table || table->fVersion != kQTMLGlueTableVersion || table->fSize != kQTMLGlueTableSize)
        return paramErr;
    for (void*& slot : table->fSlots)
        slot = nullptr;
#define TB_FUNCTION(ret, name, params, args)
#define QT_FUNCTION(ret, name, params, args) table->fSlots[kQTSlot_##name] = reinterpret_cast<void*>(&name);
#include "lists/AtomContainers.inc"
#include "lists/Components.inc"
#include "lists/GraphicsExport.inc"
#include "lists/GraphicsImport.inc"
#include "lists/MovieImport.inc"
#include "lists/QTML.inc"
#include "lists/QuickTime.inc"
#include "lists/SequenceGrabber.inc"
#include "lists/MovieController.inc"
#include "lists/QuickTimeVR.inc"
#include "lists/StdCompression.inc"
#undef QT_FUNCTION
#undef TB_FUNCTION
    return EnterMovies();
}

extern "C" long __DeinitQTMLGlue(void) {
    ExitMovies();
    // The host's window manager must not call into a glue that may be unloaded next.
    TBWindows_WatchNativeSurfaces(nullptr);
    return noErr;
}

extern "C" void __ResetQTMLGlue(void) {
    tb::ResetQuickTimeLayer();
    tb::ResetResources(); // closing its files disposes their handles while the heap still counts them
    tb::ResetQuickDraw(); // the glue's own ports and worlds
    tb::ResetMemory();
}
