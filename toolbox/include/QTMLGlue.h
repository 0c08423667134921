// The function table between the 32-bit plug-in and QuickTime for Windows (QTMLGLUE.DLL): a version
// long, a size long, then one slot per QuickTime function. Each list that holds QuickTime functions owns
// a fixed block of slots and fills it in its own order, so an entry appended to a list never moves
// another's slot. The glue's __InitQTMLGlue fills a table whose header it accepts.
#pragma once

#include "MacTypes.h"

enum : UInt32 {
    kQTMLGlueTableVersion = 0x00060000,
    kQTMLGlueTableSize = 11920, // bytes, header included
};

#if defined(_WIN64)
enum { kQTMLGlueSlotCount = (kQTMLGlueTableSize - 8) / 8 };
#else
enum { kQTMLGlueSlotCount = (kQTMLGlueTableSize - 8) / 4 };
#endif

#pragma pack(push, 4)
struct QTMLGlueTable {
    UInt32 fVersion;
    UInt32 fSize;
    void* fSlots[kQTMLGlueSlotCount];
};
#pragma pack(pop)
#if !defined(_WIN64)
static_assert(sizeof(QTMLGlueTable) == kQTMLGlueTableSize, "the glue table is 11920 bytes");
#endif

// Slot numbers: the block of each list starts after its base; the entries follow in list order.
#define TB_FUNCTION(ret, name, params, args)
#define QT_FUNCTION(ret, name, params, args) kQTSlot_##name,
enum QTSlotsQuickTime : int {
    kQTSlotsQuickTimeBase = -1,
#include "lists/QuickTime.inc"
    kQTSlotsQuickTimeEnd
};
enum QTSlotsComponents : int {
    kQTSlotsComponentsBase = 1999,
#include "lists/Components.inc"
    kQTSlotsComponentsEnd
};
enum QTSlotsStdCompression : int {
    kQTSlotsStdCompressionBase = 2199,
#include "lists/StdCompression.inc"
    kQTSlotsStdCompressionEnd
};
enum QTSlotsSequenceGrabber : int {
    kQTSlotsSequenceGrabberBase = 2799,
#include "lists/SequenceGrabber.inc"
    kQTSlotsSequenceGrabberEnd
};
enum QTSlotsAtomContainers : int {
    kQTSlotsAtomContainersBase = 2299,
#include "lists/AtomContainers.inc"
    kQTSlotsAtomContainersEnd
};
enum QTSlotsGraphicsImport : int {
    kQTSlotsGraphicsImportBase = 2359,
#include "lists/GraphicsImport.inc"
    kQTSlotsGraphicsImportEnd
};
enum QTSlotsGraphicsExport : int {
    kQTSlotsGraphicsExportBase = 2459,
#include "lists/GraphicsExport.inc"
    kQTSlotsGraphicsExportEnd
};
enum QTSlotsMovieImport : int {
    kQTSlotsMovieImportBase = 2519,
#include "lists/MovieImport.inc"
    kQTSlotsMovieImportEnd
};
enum QTSlotsMovieController : int {
    kQTSlotsMovieControllerBase = 2559,
#include "lists/MovieController.inc"
    kQTSlotsMovieControllerEnd
};
enum QTSlotsQuickTimeVR : int {
    kQTSlotsQuickTimeVRBase = 2699,
#include "lists/QuickTimeVR.inc"
    kQTSlotsQuickTimeVREnd
};
enum QTSlotsQTML : int {
    kQTSlotsQTMLBase = 2899,
#include "lists/QTML.inc"
    kQTSlotsQTMLEnd
};
#undef QT_FUNCTION
#undef TB_FUNCTION

static_assert(kQTSlotsQuickTimeEnd <= 2000, "QuickTime.inc outgrew its block of glue slots");
static_assert(kQTSlotsComponentsEnd <= 2200, "Components.inc outgrew its block of glue slots");
static_assert(kQTSlotsStdCompressionEnd <= 2300, "StdCompression.inc outgrew its block of glue slots");
static_assert(kQTSlotsSequenceGrabberEnd <= 2899, "SequenceGrabber.inc outgrew its block of glue slots");
static_assert(kQTSlotsAtomContainersEnd <= 2360, "AtomContainers.inc outgrew its block of glue slots");
static_assert(kQTSlotsGraphicsImportEnd <= 2460, "GraphicsImport.inc outgrew its block of glue slots");
static_assert(kQTSlotsGraphicsExportEnd <= 2520, "GraphicsExport.inc outgrew its block of glue slots");
static_assert(kQTSlotsMovieImportEnd <= 2560, "MovieImport.inc outgrew its block of glue slots");
static_assert(kQTSlotsMovieControllerEnd <= 2700, "MovieController.inc outgrew its block of glue slots");
static_assert(kQTSlotsQuickTimeVREnd <= 2800, "QuickTimeVR.inc outgrew its block of glue slots");
static_assert(kQTSlotsQTMLEnd <= int(kQTMLGlueSlotCount), "QTML.inc outgrew its block of glue slots");

// The table while QuickTime is usable (set by the plug-in's loader; null otherwise).
extern QTMLGlueTable* gQTMLGlue;

inline void* QTMLGlueSlot(int slot) {
    return gQTMLGlue ? gQTMLGlue->fSlots[slot] : nullptr;
}

template <class T> inline T QTMLGlueZero() {
    return T();
}
template <> inline void QTMLGlueZero<void>() {}
