// The movie area's platform side: the port its controller draws in, the window's hilite state, the
// controller's clip regions, drawing through the controller and clicks passed to it.
#pragma once

#include "Events.h"

class CKavimoArea;

void KavimoAreaPort_Bind(CKavimoArea* area);
void KavimoAreaPort_Release(CKavimoArea* area);
GrafPtr KavimoAreaPort_Get(const CKavimoArea* area);
Boolean KavimoAreaPort_Hilited(const CKavimoArea* area);
void KavimoAreaPort_SetClip(CKavimoArea* area);
void KavimoAreaPort_Draw(CKavimoArea* area);
void KavimoAreaPort_Click(CKavimoArea* area, EventRecord* event);
