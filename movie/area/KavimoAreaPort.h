// The movie area's platform side: the port its controller draws in, the window's hilite state, the
// controller's clip regions, drawing through the controller, clicks passed to it and erasing.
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
// Erases the area rectangle on white, the port and colours kept (an area in an external window).
void KavimoAreaPort_Erase(CKavimoArea* area);
// Invalidates a rectangle in QuickTime's own port too, where it has one apart from the host's.
void KavimoAreaPort_InvalRect(CKavimoArea* area, const Rect* rect);
