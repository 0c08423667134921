// The Mac's window kinds, window list and highlight colour: the Toolbox's, or the host's answer for
// the kind from version 6.8 on.
#include <cstdint>
#include <cstdio>

#include "MacWindows.h"
#include "QuickDraw.h"
#include "framework/FourD.h"
#include "framework/FourDEvaluate.h"
#include "framework/ValueBlock.h"

short FourD::WindowKind(Window window) {
    if (!window) return 0;
    if (!IsVersion68OrLater()) return GetWindowKind(window);
    char name[256];
    GetCommandNameC(445, name);
    if (!name[0]) return 0;
    char statement[300];
    std::snprintf(statement, sizeof statement, "%s(%ld)", name, long(intptr_t(window)));
    ValueBlock value;
    long kind = 0;
    if (EvaluateStatement(statement, &value) != noErr || Value2Long(&value, &kind) != noErr) kind = 0;
    FreeValueBlock(&value);
    return short(kind);
}

FourD::Window FourD::GetNextMacWindow(Window window) {
    return window ? GetNextWindow(window) : nullptr;
}

FourD::Window FourD::LMGetWindowList() {
    return GetWindowList();
}

void FourD::LMGetHiliteColor(RGBColor* color) {
    if (color) LMGetHiliteRGB(color);
}
