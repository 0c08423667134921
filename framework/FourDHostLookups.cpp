// The host look-ups that plug-in areas and host dialogs rest on: table and field names, the current
// record, the window of a host dialog and its process, host colours, and the plug-in's own resources
// and text styles.
#include <cstring>

#include "MacMemory.h"
#include "MacWindows.h"
#include "QuickDraw.h"
#include "Resources.h"
#include "framework/FourD.h"
#include "framework/utils/StateSavers.h"
#include "framework/utils/StringUtils.h"

// Tables and fields.

short FourD::GetFileName(short table, unsigned char* name) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(11, b);
    if (b.error == noErr)
        CopyPStr(b.name, name);
    else
        name[0] = 0;
    return b.error;
}

short FourD::GetFieldType(short table, short field, short* type) {
    short error = CallDual(
        12,
        [&](auto& b) {
            b.table = table;
            b.field = field;
        },
        [&](auto& b, FDEngineBlock*) { *type = short(b.error == noErr ? b.param1 : -1); });
    return error;
}

short FourD::GetFileFieldNum(unsigned char* name, short* table, short* field) {
    ParameterBlock b{};
    CopyPStr(name, b.name);
    CallFourD(50, b);
    *table = b.table;
    *field = b.field;
    return b.error;
}

short FourD::RecordNumber(short table, long* record) {
    ParameterBlock b{};
    b.table = table;
    CallFourD(73, b);
    *record = b.error == noErr ? b.record : -1;
    return b.error;
}

// Windows and host dialogs.

SInt32 FourD::GetWindowProcess(WindowRef window) {
    SInt32 process = 0;
    CallDual(
        90, [&](auto& b) { b.handle = window; },
        [&](auto& b, FDEngineBlock*) { process = SInt32(b.param1); });
    return process;
}

FourDDialog* FourD::GetFourDDialogFromWindow(WindowRef window) {
    FourDDialog* dialog = nullptr;
    CallDual(
        261, [&](auto& b) { b.param2 = decltype(b.param2)(intptr_t(window)); },
        [&](auto& b, FDEngineBlock*) { dialog = reinterpret_cast<FourDDialog*>(intptr_t(b.param1)); });
    return dialog;
}

WindowRef FourD::GetWindowFromFourDDialog(FourDDialog* dialog) {
    WindowRef window = nullptr;
    CallDual(
        262, [&](auto& b) { b.param1 = decltype(b.param1)(intptr_t(dialog)); },
        [&](auto& b, FDEngineBlock*) { window = reinterpret_cast<WindowRef>(intptr_t(b.param2)); });
    return window;
}

WindowRef FourD::GetNextMacWindow(WindowRef window) {
    return window ? GetNextWindow(window) : nullptr;
}

WindowRef FourD::LMGetWindowList() {
    return GetWindowList();
}

// Colours.

namespace {

// By platform interface (rows 0 to 3) and colour number, in the column order -2, -1, -4, -3.
const UInt32 g4DHackColors[4][4] = {
    {0xFFFFFF, 0x000000, 0xFFFFFF, 0x7F7F7F},
    {0xFFFFFF, 0x000000, 0xFFFFFF, 0x404040},
    {0xC0C0C0, 0x000000, 0xFFFFFF, 0x404040},
    {0xDDDDDD, 0x000000, 0xFFFFFF, 0x888888},
};

int HackColumn(long color) {
    switch (color) {
    case -2:
        return 0;
    case -1:
        return 1;
    case -4:
        return 2;
    default:
        return 3;
    }
}

} // namespace

short FourD::GetPlatformInterface(long* value) {
    ParameterBlock b{};
    CallFourD(164, b);
    *value = b.param1;
    return b.error;
}

short FourD::GetRGBColor(long color, RGBColor* rgb) {
    rgb->red = rgb->green = rgb->blue = 0;
    if (color < -4) return paramErr;
    UInt32 value = UInt32(color);
    if (color < 0) {
        long platform = 0;
        if (GetPlatformInterface(&platform) != noErr) {
            value = 0xFFFFFF;
        } else {
            if (platform >= 4 || platform < 0) platform = 3;
            value = g4DHackColors[platform][HackColumn(color)];
        }
    }
    rgb->red = UInt16(((value >> 16) & 0xFF) * 257);
    rgb->green = UInt16(((value >> 8) & 0xFF) * 257);
    rgb->blue = UInt16((value & 0xFF) * 257);
    return noErr;
}

// The plug-in's resources and styles.

Handle FourD::GetPluginResource(unsigned long type, short id) {
    SResFileSetter plugin(fPackageResFile);
    return GetResource(ResType(type), id);
}

Handle FourD::GetPluginResourceByName(unsigned long type, unsigned char const* name) {
    SResFileSetter plugin(fPackageResFile);
    return GetNamedResource(ResType(type), name);
}

namespace {

enum {
    kStyleListHeader = 4,
    kStyleXSize = 376,
    kStyleIDAt = 32,
    kStyleSpecSize = 68,
#if defined(KV_TARGET_WIN)
    kPlatformSpecAt = 172,
#else
    kPlatformSpecAt = 240,
#endif
    kSpecSizeAt = 66,
    kSpecFaceAt = 67,
};

// The Mac build reads the list's 16-bit values as they are; the Windows builds read them big-endian
// from hosts older than 6.8.
SInt16 Host16(const UInt8* p) {
#if defined(KV_TARGET_WIN)
    if (!FourD::IsVersion68OrLater()) return SInt16((UInt16(p[0]) << 8) | p[1]);
#endif
    SInt16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

short FourD::GetPlatformStyleByID(short resID, short styleID, short* font, short* size, short* face) {
    Handle list = GetPluginResource(FOUR_CHAR_CODE("Stlx"), resID);
    if (!list) return resNotFound;
    long bytes = GetHandleSize(list);
    if (bytes < kStyleListHeader + kStyleXSize) return paramErr;
    const UInt8* data = reinterpret_cast<const UInt8*>(*list);
    long count = Host16(data);
    // Only the records the resource holds whole are searched.
    long whole = (bytes - kStyleListHeader) / kStyleXSize;
    if (count > whole) count = whole;
    for (long i = 0; i < count; ++i) {
        const UInt8* record = data + kStyleListHeader + i * kStyleXSize;
        if (Host16(record + kStyleIDAt) != styleID) continue;
        const UInt8* spec = record + kPlatformSpecAt;
        unsigned char name[64];
        std::memcpy(name, spec, sizeof name);
        if (name[0] > 63) name[0] = 63;
        if (font) GetFNum(name, font);
        if (size) *size = spec[kSpecSizeAt];
        if (face) *face = spec[kSpecFaceAt];
        return noErr;
    }
    // Not found: the outputs hold what a zeroed specification gives.
    if (font) *font = 0;
    if (size) *size = 0;
    if (face) *face = 0;
    return noErr;
}
