// Printing, alerts and confirmations, tips, and the host's picture and formula editors.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"

namespace {

const SInt32 kTagWHER = SInt32(FOUR_CHAR_CODE("WHER"));
const SInt32 kTagTIPS = SInt32(FOUR_CHAR_CODE("TIPS"));

// An alert or a confirmation (selector 249 or 250) of a length-prefixed text: its address in the
// classic block, UTF-16 in the version-11 block. Answers the entry's value and param2.
SInt32 AskUser(short selector, unsigned char* text, SInt32* answer) {
    if (FourD::IsVersion11OrLater()) {
        FDEngineBlock b{};
        FourD::CopyPStrToUniChars(text, b.uniName);
        SInt32 result = FourD::CallFourD11(short(-selector), b);
        *answer = SInt32(b.classic.param2);
        return result;
    }
    ParameterBlock b{};
    b.param1 = SInt32(intptr_t(text));
    SInt32 result = FourD::CallFourD(selector, b);
    *answer = b.param2;
    return result;
}

void FormatPString(unsigned char* out, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    CopyC2PStr(text, out);
}

} // namespace

bool FourD::IsPrinterBusy() {
    ParameterBlock b{};
    CallFourD(120, b);
    return b.error != noErr || b.param1 != 0;
}

bool FourD::AcquirePrinter() {
    ParameterBlock b{};
    CallFourD(104, b);
    return b.error == noErr;
}

SInt32 FourD::ReleasePrinter() {
    ParameterBlock b{};
    return CallFourD(105, b);
}

SInt32 FourD::AlertV6(unsigned char* text) {
    SInt32 answer = 0;
    return AskUser(249, text, &answer);
}

bool FourD::Confirm(unsigned char* text) {
    SInt32 answer = 0;
    AskUser(250, text, &answer);
    return answer == 1;
}

SInt32 FourD::AlertV6(const char* format, ...) {
    unsigned char text[256];
    va_list args;
    va_start(args, format);
    FormatPString(text, format, args);
    va_end(args);
    return AlertV6(text);
}

bool FourD::Confirm(const char* format, ...) {
    unsigned char text[256];
    va_list args;
    va_start(args, format);
    FormatPString(text, format, args);
    va_end(args);
    return Confirm(text);
}

SInt32 FourD::AlertV6(short listID, int index, ...) {
    unsigned char pformat[256];
    GetPluginIndString(pformat, listID, short(index));
    char format[256];
    CopyP2CStr(pformat, format);
    unsigned char text[256];
    va_list args;
    va_start(args, index);
    FormatPString(text, format, args);
    va_end(args);
    return AlertV6(text);
}

SInt32 FourD::CreateTip(Rect* rect, Point* where, unsigned char* text) {
#if defined(KV_TARGET_WIN64)
    (void)rect;
    (void)where;
    (void)text;
    return 0;
#else
    ParameterBlock b{};
    b.param1 = SInt32(intptr_t(rect));
    if (where) {
        b.param2 = kTagWHER;
        b.param3 = where->h;
        b.param4 = where->v;
    }
    b.longValue = kTagTIPS;
    UInt8 n = text ? (text[0] > 247 ? 247 : text[0]) : 0;
    b.name[0] = n;
    if (n) std::memcpy(b.name + 1, text + 1, n);
    return CallFourD(-305, b);
#endif
}

SInt32 FourD::TipsEnabled() {
    ParameterBlock b{};
    CallFourD(-256, b);
    return b.param1;
}

SInt32 FourD::SetTipsEnabled(unsigned char value) {
    ParameterBlock b{};
    b.param1 = value;
    return CallFourD(-257, b);
}

bool FourD::EditPict(Picture*** picture, const unsigned char* title) {
    ParameterBlock b{};
    if (*picture) {
        Handle copy = reinterpret_cast<Handle>(*picture);
        if (HandToHand(&copy) != noErr) return false;
        b.handle = copy;
    }
    if (title) CopyPStr(title, b.name); // no title: the editor's own
    b.param4 = SInt32(FOUR_CHAR_CODE("PICT"));
#if defined(KV_TARGET_WIN64)
    // The classic block's 32-bit param1 would cut the edited picture's address on this build: it is
    // asked on the version-11 entry, whose param1 holds it whole.
    FDEngineBlock engine{};
    std::memcpy(engine.classic.name, b.name, sizeof b.name);
    engine.classic.handle = b.handle;
    engine.classic.param4 = b.param4;
    CallFourD11(-402, engine);
    Picture** edited = reinterpret_cast<Picture**>(intptr_t(engine.classic.param1));
#else
    CallFourD(-402, b);
    Picture** edited = reinterpret_cast<Picture**>(intptr_t(b.param1));
#endif
    // The copy handed over is the host's from here on.
    if (!edited) return false;
    if (*picture) DisposeHandle(reinterpret_cast<Handle>(*picture));
    *picture = edited;
    return true;
}

bool FourD::EditFormula(char*** formula, long table) {
    ParameterBlock b{};
    if (*formula) {
        Handle copy = *formula;
        if (HandToHand(&copy) != noErr) return false;
        b.handle = copy;
    }
    b.table = SInt16(table);
    CallFourD(-248, b);
    bool edited = b.param1 != 0;
    Handle text = static_cast<Handle>(b.handle);
    if (edited && text) {
        long size = GetHandleSize(text);
        if (!*formula) *formula = NewHandle(0);
        if (*formula) {
            SetHandleSize(*formula, size);
            if (MemError() == noErr)
                std::memcpy(**formula, *text, size_t(size));
            else
                edited = false;
        } else {
            edited = false;
        }
    }
    if (text) DisposeHandle(text);
    return edited;
}
