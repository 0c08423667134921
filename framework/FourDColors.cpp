// Host colours: the platform interface, the host's system colours, and colour numbers as RGB (the
// negative numbers are the host's default colours of its platform interface).
#include <cstdint>

#include "framework/FourDColors.h"

#include "framework/FourD.h"

// Rows: platform interface 0 to 3 (larger values use row 3); columns: colours -2, -1, -4, -3.
const UInt32 g4DHackColors[4][4] = {
    {0xFFFFFF, 0x000000, 0xFFFFFF, 0x7F7F7F},
    {0xFFFFFF, 0x000000, 0xFFFFFF, 0x404040},
    {0xC0C0C0, 0x000000, 0xFFFFFF, 0x404040},
    {0xDDDDDD, 0x000000, 0xFFFFFF, 0x888888},
};

namespace {

int HackColumn(long colour) {
    switch (colour) {
    case -2:
        return 0;
    case -1:
        return 1;
    case -4:
        return 2;
    default:
        return 3; // -3
    }
}

} // namespace

long Hack4DStdColor(long colour) {
    if (colour < -4 || colour > -1) return 0xFFFFFF;
    long platform = 0;
    if (FourD::GetPlatformInterface(&platform) != noErr) return 0xFFFFFF;
    long row = platform < 0 ? 0 : platform > 3 ? 3 : platform;
    return long(g4DHackColors[row][HackColumn(colour)]);
}

long MapDefaultColorToSysColors4DSelector(long colour) {
    long platform = 0;
    if (FourD::GetPlatformInterface(&platform) != noErr) return -1;
    if (platform == long(0xFFFFFFFF)) platform = 0;
    if (platform < 0 || platform > 3) return -1;
    switch (colour) {
    case -3:
        return 2;
    case -2:
        return platform == 3 ? 1 : 0;
    case -4:
        return 1;
    case -1:
        return 3;
    default:
        return -1;
    }
}

short FourD::GetPlatformInterface(long* value) {
    ParameterBlock b{};
    CallFourD(164, b);
    *value = b.param1;
    return b.error;
}

short FourD::GetColors(SysColors4D** colors) {
    ParameterBlock b{};
    CallFourD(163, b);
    *colors = b.error == noErr ? static_cast<SysColors4D*>(b.handle) : nullptr;
    return b.error;
}

short FourD::GetDrawingColor(short index, long* red, long* green, long* blue) {
    if (index > 3 || index < 0) return paramErr;
    ParameterBlock b{};
    CallFourD(163, b);
    if (b.error != noErr) return b.error;
    // Four consecutive pointers, one per index, each to three 16-bit channels.
    const UInt16* const* entries = static_cast<const UInt16* const*>(b.handle);
    const UInt16* channels = entries ? entries[index] : nullptr;
    if (!channels) return paramErr;
    *red = channels[0];
    *green = channels[1];
    *blue = channels[2];
    return noErr;
}

short FourD::GetRGBColor(long colour, RGBColor* rgb) {
    rgb->red = rgb->green = rgb->blue = 0;
    if (colour < -4) return paramErr;
    UInt32 value = colour >= 0 ? UInt32(colour) : UInt32(Hack4DStdColor(colour));
    rgb->red = UInt16(((value >> 16) & 0xFF) * 257);
    rgb->green = UInt16(((value >> 8) & 0xFF) * 257);
    rgb->blue = UInt16((value & 0xFF) * 257);
    return noErr;
}
