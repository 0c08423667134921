// The plug-in's version texts and product names, built from its description record.
#include <cstdio>
#include <cstring>

#include "framework/FourD.h"
#include "framework/FourDPlug.h"

namespace {
// Turns a packed version number into text and joins it to the product name. GetVersionCString does
// the decoding; GetVersionString and GetProductFullName build C text first and convert it with
// PFromC, while Get4DStyleVersionC goes the other way, from Pascal text to C. Pascal results can
// take up to 256 bytes, the length byte included.
void PFromC(const char* text, unsigned char* out) {
    size_t n = std::strlen(text);
    // The length byte cannot count beyond 255, so a longer text is cut.
    if (n > 255) n = 255;
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
}
void CFromP(const unsigned char* text, char* out) {
    std::memcpy(out, text + 1, text[0]);
    out[text[0]] = 0;
}
} // namespace

void FourDPlug::GetVersionString(unsigned long version, unsigned char* out) {
    char text[64];
    GetVersionCString(version, text);
    PFromC(text, out);
}

void FourDPlug::GetVersionCString(unsigned long version, char* out) {
    UInt32 v = UInt32(version);
    unsigned majorBCD = (v >> 24) & 0xFF;
    // The major number is stored as two decimal digits, so 0x11 means 11, not 17. As a whole,
    // 0x06812003 splits into major 6, minor 8, fix 1, stage 0x20 and number 3, which gives
    // "6.8.1d3".
    int major = int((majorBCD >> 4) * 10 + (majorBCD & 15));
    int minor = int((v >> 20) & 15), fix = int((v >> 16) & 15);
    unsigned stage = (v >> 8) & 0xFF;
    int nonRelease = int(v & 0xFF);
    // Any other stage gives no letter, and the last byte is then left out of the text.
    char letter = stage == 0x20 ? 'd' : stage == 0x40 ? 'a' : stage == 0x60 ? 'b' : 0;
    if (letter) {
        if (fix == 0)
            std::snprintf(out, 64, "%d.%d%c%d", major, minor, letter, nonRelease);
        else
            std::snprintf(out, 64, "%d.%d.%d%c%d", major, minor, fix, letter, nonRelease);
    } else if (fix == 0) {
        std::snprintf(out, 64, "%d.%d", major, minor);
    } else {
        std::snprintf(out, 64, "%d.%d.%d", major, minor, fix);
    }
}

void FourDPlug::GetProductVersionString(unsigned char* out) {
    GetVersionString(fPlugInfo->fVersion, out);
}
void FourDPlug::GetProductVersionCString(char* out) {
    GetVersionCString(fPlugInfo->fVersion, out);
}
void FourDPlug::Get4DStyleVersion(unsigned char* out) {
    FourD::VersToVers4D(fPlugInfo->fVersion, out);
}

void FourDPlug::Get4DStyleVersionC(char* out) {
    unsigned char text[256];
    Get4DStyleVersion(text);
    CFromP(text, out);
}

void FourDPlug::zGetProductName(unsigned char* out) {
    PFromC(fPlugInfo->fProductName, out);
}

void FourDPlug::GetProductFullName(unsigned char* out) {
    char text[512];
    GetProductFullNameC(text);
    PFromC(text, out);
}

void FourDPlug::GetProductFullNameC(char* out) {
    char version[64];
    GetProductVersionCString(version);
    // The limit counts the terminating zero, so the caller's buffer has to hold 256 bytes.
    std::snprintf(out, 256, "%s v.%s", fPlugInfo->fProductName, version);
}

void FourDPlug::GetVersion(unsigned char* version, unsigned char* name) {
    Get4DStyleVersion(version);
    GetProductFullName(name);
}
