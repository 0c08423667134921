// Test-only controls of our platform layer (Gestalt answers, injected failures, scripted alert
// answers, volumes and special folders). The plug-in never includes this header.
#pragma once

#include "Components.h"
#include "Files.h"
#include "Movies.h"
#include "Navigation.h"

// What an item that a save dialog's client added showed when the dialog ended.
struct TBNavCustomItem {
    SInt16 value, minimum, maximum; // controls
    Boolean active, visible;
    SInt16 fontFlags, font, fontSize; // controls: their font style
    char text[256];                   // a control's title or a text item's text
    UInt16 menuCount;                 // pop-up buttons: the items of the menu
    char menu[32][64];
};

// Told of a native window whose host window's pixels moved or went.
typedef void (*TBNativeSurfaceProc)(void* nativeWindow);

#define TB_FUNCTION TB_DECLARE
#include "lists/Control.inc"
#undef TB_FUNCTION
