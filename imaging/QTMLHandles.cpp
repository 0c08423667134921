// QuickTime-memory handles and the picture conversions between the host and QuickTime. QuickTime's
// handles are made, sized and read through QuickTime's own memory calls: on the Mac they are the one
// Memory Manager, on 32-bit Windows QuickTime's heap apart from the host's, so a block that crosses is
// always copied into a handle of the other side.
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "TextUtils.h"
#include "imaging/Handles.h"

namespace {

const Size kPictHeaderSize = 10;  // size word and frame
const Size kTrailerSize = 6;      // the host picture trailer
const Size kPictFileHeader = 512; // the zero block before a PICT in a file

OSErr LastQTMLMemError() {
    OSErr error = QTMLMemError();
    return error ? error : OSErr(memFullErr);
}

Size QTMLSizeOf(Handle h) {
    return h ? QTMLGetHandleSize(h) : 0;
}

Size HostSizeOf(Handle h) {
    return h ? GetHandleSize(h) : 0;
}

// Makes or resizes *destination (a handle of the destination's side) to the source's size and copies
// the bytes: the two sides' memory calls are given, so one body serves every crossing.
struct Side {
    Size (*size)(Handle);
    OSErr (*resize)(Handle*, Size);
};

OSErr CopyAcross(Handle source, const Side& from, Handle* destination, const Side& to) {
    Size size = from.size(source);
    OSErr error = to.resize(destination, size);
    if (error != noErr) return error;
    if (source && size > 0) std::memcpy(**destination, *source, size_t(size));
    return noErr;
}

const Side kHost = {HostSizeOf, ResizeOrNewHandle};

#if defined(KV_TARGET_WIN32)
// The host of this build keeps a picture's size and frame (five 16-bit words) in its own byte order,
// QuickTime keeps them big-endian: the words are swapped on every crossing, both ways.
void SwapPictHeader(UInt8* p, Size available) {
    if (available < kPictHeaderSize) return;
    for (Size i = 0; i < kPictHeaderSize; i += 2) {
        UInt8 first = p[i];
        p[i] = p[i + 1];
        p[i + 1] = first;
    }
}
void PutHostPictHeaderOrder(Handle hostPicture) {
    SwapPictHeader(reinterpret_cast<UInt8*>(*hostPicture), GetHandleSize(hostPicture));
}
void PutQTMLPictHeaderOrder(UInt8* qtmlPicture, Size available) {
    SwapPictHeader(qtmlPicture, available);
}
#else
void PutHostPictHeaderOrder(Handle) {}
void PutQTMLPictHeaderOrder(UInt8*, Size) {}
#endif
const Side kQTML = {QTMLSizeOf, ResizeOrNewQTMLHandle};

Handle AsHandle(PicHandle picture) {
    return reinterpret_cast<Handle>(picture);
}

// A new unpurgeable QuickTime handle of 512 zero bytes followed by `length` picture bytes.
OSErr PictData(Handle picture, Size (*sizeOf)(Handle), Size length, Handle* data) {
    if (*data) {
        QTMLDisposeHandle(*data);
        *data = nullptr;
    }
    Handle h = QTMLNewHandleClear(kPictFileHeader + length);
    if (!h) return memFullErr;
    QTMLHNoPurge(h);
    Size available = sizeOf(picture);
    Size copied = length < available ? length : available;
    if (copied > 0) std::memcpy(*h + kPictFileHeader, *picture, size_t(copied));
    *data = h;
    return noErr;
}

} // namespace

Boolean IsQTMLHandleLocked(Handle h) {
    return h && (QTMLHGetState(h) & 0x80) != 0;
}

OSErr ResizeOrNewQTMLHandle(Handle* h, Size size) {
    if (!*h) {
        *h = QTMLNewHandle(size);
        return *h ? OSErr(noErr) : LastQTMLMemError();
    }
    QTMLSetHandleSize(*h, size);
    return QTMLMemError();
}

OSErr CopyQTMLHandle(Handle source, Handle* destination) {
    return CopyAcross(source, kQTML, destination, kQTML);
}

OSErr CopyASIHandleToQTMLHandle(Handle source, Handle* destination) {
    return CopyAcross(source, kHost, destination, kQTML);
}

OSErr CopyQTMLHandleToASIHandle(Handle source, Handle* destination) {
    return CopyAcross(source, kQTML, destination, kHost);
}

OSErr NewQTMLHandle(Handle* h, Size size, Boolean) {
    // The platform has no separate temporary memory: QuickTime's ordinary heap serves both requests.
    *h = QTMLNewHandle(size);
    return *h ? OSErr(noErr) : LastQTMLMemError();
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
    Size n = QTMLSizeOf(from);
    Handle to = AsHandle(*destination);
    // A picture shorter than its header still makes a whole empty host picture.
    Size size = n >= kPictHeaderSize ? n + kTrailerSize : kPictHeaderSize + kTrailerSize;
    OSErr error = ResizeOrNewHandle(&to, size);
    *destination = reinterpret_cast<PicHandle>(to);
    if (error != noErr) return error;
    std::memset(*to, 0, size_t(size));
    if (from && n > 0) BlockMove(*from, *to, n);
    PutHostPictHeaderOrder(to);
    return noErr;
}

OSErr ASIPictToQTMLPict(PicHandle source, PicHandle* destination) {
    Handle from = AsHandle(source);
    Size n = HostSizeOf(from);
    Handle to = AsHandle(*destination);
    Size size = n >= kPictHeaderSize + kTrailerSize ? n - kTrailerSize : kPictHeaderSize;
    OSErr error = ResizeOrNewQTMLHandle(&to, size);
    *destination = reinterpret_cast<PicHandle>(to);
    if (error != noErr) return error;
    if (from && n >= kPictHeaderSize + kTrailerSize) {
        std::memcpy(*to, *from, size_t(size));
        PutQTMLPictHeaderOrder(reinterpret_cast<UInt8*>(*to), size);
    } else {
        std::memset(*to, 0, size_t(size));
    }
    return noErr;
}

OSErr QTMLPictToQTMLPictData(PicHandle picture, Handle* data) {
    if (!picture) {
        if (*data) QTMLDisposeHandle(*data);
        *data = nullptr;
        return paramErr;
    }
    return PictData(AsHandle(picture), QTMLSizeOf, QTMLSizeOf(AsHandle(picture)), data);
}

OSErr ASIPictToQTMLPictData(PicHandle picture, Handle* data) {
    if (!picture) {
        if (*data) QTMLDisposeHandle(*data);
        *data = nullptr;
        return paramErr;
    }
    Size n = HostSizeOf(AsHandle(picture));
    Size length = n < kPictHeaderSize + kTrailerSize ? kPictHeaderSize : n - kTrailerSize;
    OSErr error = PictData(AsHandle(picture), HostSizeOf, length, data);
    if (error == noErr && n >= kPictHeaderSize)
        PutQTMLPictHeaderOrder(reinterpret_cast<UInt8*>(**data + kPictFileHeader), length);
    return error;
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
