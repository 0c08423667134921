// The product's command table: 360 slots, of which the movie area and the 54 KV_ commands are filled.
#pragma once

#include "framework/HostTypes.h"

enum { kKavimoCommandCount = 360 };

struct KavimoGlueTable {
    CommandEntry fEntries[kKavimoCommandCount];
};

extern const KavimoGlueTable gKavimo_GlueTable;
