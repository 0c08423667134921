// Test-only controls of our platform layer (Gestalt answers, injected failures, scripted alert
// answers, volumes and special folders). The plug-in never includes this header.
#pragma once

#include "Components.h"
#include "Files.h"
#include "Movies.h"
#include "Navigation.h"

// Told of a native window whose host window's pixels moved or went.
typedef void (*TBNativeSurfaceProc)(void* nativeWindow);

#define TB_FUNCTION TB_DECLARE
#include "lists/Control.inc"
#undef TB_FUNCTION
