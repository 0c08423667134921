// Small Toolbox helpers.
#include "framework/utils/ToolboxMisc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"

OSErr AddPictTrailer(Picture** picture, PictEndBlock* trailer) {
    Handle h = reinterpret_cast<Handle>(picture);
    if (!h) return nilHandleErr;
    Size size = GetHandleSize(h);
    if (size < 10) return -11005;
    SetHandleSize(h, size + 6);
    OSErr error = MemError();
    if (error != noErr) return error;
    PictEndBlock zero = {0, 0};
    const PictEndBlock* source = trailer ? trailer : &zero;
    std::memcpy(*h + size, &source->fValue, 4);
    std::memcpy(*h + size + 4, &source->fShort, 2);
    return noErr;
}

OSErr RemovePictTrailer(Picture** picture, PictEndBlock* trailer) {
    Handle h = reinterpret_cast<Handle>(picture);
    if (!h) return nilHandleErr;
    Size size = GetHandleSize(h);
    if (size < 16) return -11005;
    if (trailer) {
        std::memcpy(&trailer->fValue, *h + size - 6, 4);
        std::memcpy(&trailer->fShort, *h + size - 2, 2);
    }
    SetHandleSize(h, size - 6);
    return MemError();
}

long RGB2FourDColor(const RGBColor* color) {
    auto component = [](UInt16 value) { return long(std::lround(double(value) * 255.0 / 65535.0)); };
    return (component(color->red) << 16) | (component(color->green) << 8) | component(color->blue);
}

void VersToVesr4D(unsigned long version, unsigned char* out) {
    FourD::VersToVers4D(version, out);
}

char* _p2c(unsigned char* pstring) {
    // A full 255-character string has no byte after it in its 256-byte storage: its last character
    // gives way to the terminator rather than writing past the string.
    unsigned n = pstring[0];
    pstring[n < 255 ? n + 1 : 255] = 0;
    return reinterpret_cast<char*>(pstring + 1);
}

short _psprintf(unsigned char* out, const char* format, ...) {
    static char sBuffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(sBuffer, sizeof sBuffer, format, args);
    va_end(args);
    size_t n = std::strlen(sBuffer);
    if (n > 255) n = 255;
    out[0] = UInt8(n);
    std::memcpy(out + 1, sBuffer, n);
    return short(n);
}
