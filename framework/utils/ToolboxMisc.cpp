// Small Toolbox helpers.
#include "framework/utils/ToolboxMisc.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <string>

#include "MacMemory.h"
#include "Resources.h"
#include "Scrap.h"
#include "Controls.h"
#include "framework/FourD.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"

// Adjusts picture handles, packs colours, formats version and other short texts, builds full paths
// and fetches clipboard data. AddPictTrailer and RemovePictTrailer mirror each other: six bytes
// are appended to or taken from the end of the handle. Handles are dereferenced again after any
// resize, since the block may have moved. zGetFullPath and GetFromClip give a new handle to the
// caller on success and report null when they fail.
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
    // Written field by field with memcpy because the picture size may be odd, which would leave
    // the trailer unaligned.
    std::memcpy(*h + size, &source->fValue, 4);
    std::memcpy(*h + size + 4, &source->fShort, 2);
    return noErr;
}

OSErr RemovePictTrailer(Picture** picture, PictEndBlock* trailer) {
    Handle h = reinterpret_cast<Handle>(picture);
    if (!h) return nilHandleErr;
    Size size = GetHandleSize(h);
    // The 10 bytes AddPictTrailer requires of a picture plus the six of the trailer.
    if (size < 16) return -11005;
    // The values are read out before the handle shrinks and their bytes are gone.
    if (trailer) {
        std::memcpy(&trailer->fValue, *h + size - 6, 4);
        std::memcpy(&trailer->fShort, *h + size - 2, 2);
    }
    SetHandleSize(h, size - 6);
    return MemError();
}

long RGB2FourDColor(const RGBColor* color) {
    // Scales 0..65535 to 0..255 with rounding: 65535 gives 255 and 32768 gives 127.502, so 128.
    // Red ends up in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
    auto component = [](UInt16 value) { return long(std::lround(double(value) * 255.0 / 65535.0)); };
    return (component(color->red) << 16) | (component(color->green) << 8) | component(color->blue);
}

void VersToVesr4D(unsigned long version, unsigned char* out) {
    FourD::VersToVers4D(version, out);
}

// Converts in place: the length byte stays and the result points into pstring, so it lives no
// longer than that storage.
char* _p2c(unsigned char* pstring) {
    // A full 255-character string has no byte after it in its 256-byte storage: its last character
    // gives way to the terminator rather than writing past the string.
    unsigned n = pstring[0];
    pstring[n < 255 ? n + 1 : 255] = 0;
    return reinterpret_cast<char*>(pstring + 1);
}

short _psprintf(unsigned char* out, const char* format, ...) {
    // One buffer serves every call, so calls must not overlap. The text is copied to out before
    // returning, and no caller holds a pointer into it.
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

OSErr SetEmptyPict(Picture*** picture) {
    Handle h = reinterpret_cast<Handle>(*picture);
    // The handle is stored back before the error is tested, so the caller's variable follows
    // whatever the resize left in h.
    OSErr error = ResizeOrNewHandle(&h, 16);
    *picture = reinterpret_cast<Picture**>(h);
    if (error != noErr) return error;
    std::memset(*h, 0, 16);
    return noErr;
}

namespace {

// A resource of the plug-in's own resource file, with the previous current file restored.
Handle GetOwnResource(ResType type, short id) {
    SResFileSetter plugin(FourD::fPackageResFile);
    // Get1Resource searches the current resource file alone, so the setter above must still be
    // alive during this call.
    return Get1Resource(type, id);
}

void AppendHex(std::string& text, unsigned value) {
    // Prints no leading zeros, so a packed-decimal byte 0x10 reads "10" and 0x01 reads "1".
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", value);
    text += digits;
}

} // namespace

void GetVersionString(short id, unsigned char* out, unsigned char shortText) {
    out[0] = 0;
    Handle vers = GetOwnResource(FOUR_CHAR_CODE("vers"), id);
    if (!vers) return;
    Size size = GetHandleSize(vers);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*vers);
    if (shortText) {
        // The short version string follows the four version bytes and the region code.
        if (size > 6) {
            size_t n = bytes[6];
            // A length byte that promises more than the resource holds is cut to the bytes present
            // after offset 7.
            if (Size(7 + n) > size) n = size_t(size - 7);
            out[0] = UInt8(n);
            std::memcpy(out + 1, bytes + 7, n);
        }
    } else if (size >= 4) {
        std::string text;
        // The version digits are packed decimal, so hexadecimal output shows them as written: 01
        // 23 60 04 gives "1.2.3b4". A zero third digit is left out together with its point.
        AppendHex(text, bytes[0]);
        text += '.';
        AppendHex(text, bytes[1] >> 4);
        if (bytes[1] & 0x0F) {
            text += '.';
            AppendHex(text, bytes[1] & 0x0F);
        }
        switch (bytes[2]) {
        case 0x20:
            text += 'd';
            break;
        case 0x40:
            text += 'a';
            break;
        case 0x60:
            text += 'b';
            break;
        default:
            break;
        }
        // Stage 0x80 gets neither letter nor number: 01 25 80 00 gives "1.2.5".
        if (bytes[2] != 0x80) AppendHex(text, bytes[3]);
        out[0] = UInt8(text.size());
        std::memcpy(out + 1, text.data(), text.size());
    }
    // The text has been copied to out by now; bytes points into this resource and must not be used
    // afterwards.
    ReleaseResource(vers);
}

OSErr zGetFullPath(const FSSpec* spec, short* length, char*** path) {
    *length = 0;
    *path = nullptr;
    std::string full;
    CInfoPBRec pb;
    Str63 name;
    // An item whose parent is fsRtParID is a volume itself, so its name and a colon are the whole
    // path and no catalogue call is needed.
    if (spec->parID == fsRtParID) {
        full.assign(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
        full += ':';
    } else {
        // The File Manager writes names back through ioNamePtr, so it gets a private copy, held to
        // the 63 characters of a Str63.
        std::memcpy(name, spec->name, size_t(spec->name[0] > 63 ? 63 : spec->name[0]) + 1);
        std::memset(&pb, 0, sizeof pb);
        pb.ioNamePtr = name;
        pb.ioVRefNum = spec->vRefNum;
        pb.ioDirID = spec->parID;
        // With an empty name, -1 asks for the folder given by ioDirID; 0 looks the name up inside
        // that folder.
        pb.ioFDirIndex = name[0] == 0 ? -1 : 0;
        OSErr error = PBGetCatInfoSync(&pb);
        if (error != noErr) return error;
        full.assign(reinterpret_cast<const char*>(name + 1), name[0]);
        if (pb.ioFlAttrib & kioFlAttribDirMask) full += ':';
        long dirID = pb.ioParID;
        if (name[0] == 0 && pb.ioDirID == fsRtDirID) dirID = 0; // the root folder itself: done
        // Climbs from parent to parent, putting each name in front: "c", then "b:c", then
        // "Disk:b:c". The root folder carries the volume's name and ends the climb.
        while (dirID != 0) {
            std::memset(&pb, 0, sizeof pb);
            name[0] = 0;
            pb.ioNamePtr = name;
            pb.ioVRefNum = spec->vRefNum;
            pb.ioFDirIndex = -1;
            pb.ioDirID = dirID;
            error = PBGetCatInfoSync(&pb);
            if (error != noErr) return error;
            full.insert(0, std::string(reinterpret_cast<const char*>(name + 1), name[0]) + ":");
            if (dirID == fsRtDirID) break;
            dirID = pb.ioParID;
        }
    }
    // The length is answered in a short, which holds no more than 32767.
    if (full.size() > 32767) return bdNamErr;
    Handle h = nullptr;
    OSErr error = PtrToHand(full.data(), &h, long(full.size()));
    if (error != noErr) return error;
    *path = h;
    *length = short(GetHandleSize(h));
    return noErr;
}

OSErr GetFromClip(OSType type, char*** data) {
    if (data) *data = nullptr;
    ScrapRef scrap = nullptr;
    OSStatus error = GetCurrentScrap(&scrap);
    ScrapFlavorFlags flags = 0;
    // Each step runs only if the one before succeeded, so the first error is the one returned.
    if (error == noErr) error = GetScrapFlavorFlags(scrap, type, &flags);
    Size size = 0;
    if (error == noErr) error = GetScrapFlavorSize(scrap, type, &size);
    // Without data the caller just wants to know whether the flavour is there, and noErr says so
    // before anything is allocated.
    if (error != noErr || !data) return OSErr(error);
    Handle h = NewHandle(size);
    if (!h) {
        OSErr memory = MemError();
        return memory ? memory : OSErr(memFullErr);
    }
    // The block is locked because the Scrap Manager gets its bare address and memory could move
    // during the call.
    HLock(h);
    error = GetScrapFlavorData(scrap, type, &size, *h);
    HUnlock(h);
    if (error != noErr) {
        DisposeHandle(h);
        return OSErr(error);
    }
    *data = h;
    return noErr;
}

void DoDraw1Control(ControlRef control) {
    DrawControlInCurrentPort(control);
}
