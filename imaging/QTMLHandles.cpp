// QuickTime-memory handles and the picture conversions between the host and QuickTime. In this
// build the two memories are one Memory Manager, so a crossing is a plain copy.
#include <cstring>

#include "MacMemory.h"
#include "TextUtils.h"
#include "imaging/Handles.h"

namespace {

const Size kPictHeaderSize = 10;  // size word and frame
const Size kTrailerSize = 6;      // the host picture trailer
const Size kPictFileHeader = 512; // the zero block before a PICT in a file

OSErr LastMemError() {
    OSErr error = MemError();
    return error ? error : OSErr(memFullErr);
}

Size SizeOf(Handle h) {
    return h ? GetHandleSize(h) : 0;
}

Handle AsHandle(PicHandle picture) {
    return reinterpret_cast<Handle>(picture);
}

// A new unpurgeable QuickTime handle of 512 zero bytes followed by `length` picture bytes.
OSErr PictData(Handle picture, Size length, Handle* data) {
    if (*data) {
        DisposeHandle(*data);
        *data = nullptr;
    }
    Handle h = NewHandleClear(kPictFileHeader + length);
    if (!h) return memFullErr;
    HNoPurge(h);
    Size available = SizeOf(picture);
    Size copied = length < available ? length : available;
    if (copied > 0) std::memcpy(*h + kPictFileHeader, *picture, size_t(copied));
    *data = h;
    return noErr;
}

} // namespace

Boolean IsQTMLHandleLocked(Handle h) {
    return h && IsHandleLocked(h);
}

OSErr ResizeOrNewQTMLHandle(Handle* h, Size size) {
    return ResizeOrNewHandle(h, size);
}

OSErr CopyQTMLHandle(Handle source, Handle* destination) {
    return CopyHandle(source, destination);
}

OSErr CopyASIHandleToQTMLHandle(Handle source, Handle* destination) {
    return CopyHandle(source, destination);
}

OSErr CopyQTMLHandleToASIHandle(Handle source, Handle* destination) {
    return CopyHandle(source, destination);
}

OSErr NewQTMLHandle(Handle* h, Size size, Boolean) {
    // The platform has no separate temporary memory: the ordinary heap serves both requests.
    *h = NewHandle(size);
    return *h ? OSErr(noErr) : LastMemError();
}

OSErr SetEmptyQTMLPict(PicHandle* picture) {
    Handle h = AsHandle(*picture);
    OSErr error = ResizeOrNewQTMLHandle(&h, kPictHeaderSize);
    *picture = reinterpret_cast<PicHandle>(h);
    if (error != noErr) return error;
    std::memset(*h, 0, size_t(kPictHeaderSize));
    return noErr;
}

OSErr QTMLPictToASIPict(PicHandle source, PicHandle* destination) {
    Handle from = AsHandle(source);
    Size n = SizeOf(from);
    Handle to = AsHandle(*destination);
    // A picture shorter than its header still makes a whole empty host picture.
    Size size = n >= kPictHeaderSize ? n + kTrailerSize : kPictHeaderSize + kTrailerSize;
    OSErr error = ResizeOrNewHandle(&to, size);
    *destination = reinterpret_cast<PicHandle>(to);
    if (error != noErr) return error;
    std::memset(*to, 0, size_t(size));
    if (from && n > 0) std::memcpy(*to, *from, size_t(n));
    return noErr;
}

OSErr ASIPictToQTMLPict(PicHandle source, PicHandle* destination) {
    Handle from = AsHandle(source);
    Size n = SizeOf(from);
    Handle to = AsHandle(*destination);
    Size size = n >= kPictHeaderSize + kTrailerSize ? n - kTrailerSize : kPictHeaderSize;
    OSErr error = ResizeOrNewQTMLHandle(&to, size);
    *destination = reinterpret_cast<PicHandle>(to);
    if (error != noErr) return error;
    if (from && n >= kPictHeaderSize + kTrailerSize)
        std::memcpy(*to, *from, size_t(size));
    else
        std::memset(*to, 0, size_t(size));
    return noErr;
}

OSErr QTMLPictToQTMLPictData(PicHandle picture, Handle* data) {
    if (!picture) {
        if (*data) DisposeHandle(*data);
        *data = nullptr;
        return paramErr;
    }
    return PictData(AsHandle(picture), SizeOf(AsHandle(picture)), data);
}

OSErr ASIPictToQTMLPictData(PicHandle picture, Handle* data) {
    if (!picture) {
        if (*data) DisposeHandle(*data);
        *data = nullptr;
        return paramErr;
    }
    Size n = SizeOf(AsHandle(picture));
    return PictData(AsHandle(picture),
                    n < kPictHeaderSize + kTrailerSize ? kPictHeaderSize : n - kTrailerSize, data);
}

Boolean SameQTMLFile(const FSSpec* a, const FSSpec* b) {
    if (a->vRefNum != b->vRefNum || a->parID != b->parID) return false;
    // Names are copied into strings of their own: a specification's name is at most 63 characters.
    Str63 nameA, nameB;
    nameA[0] = a->name[0] > 63 ? 63 : a->name[0];
    nameB[0] = b->name[0] > 63 ? 63 : b->name[0];
    std::memcpy(nameA + 1, a->name + 1, nameA[0]);
    std::memcpy(nameB + 1, b->name + 1, nameB[0]);
    return EqualString(nameA, nameB, false, true);
}
