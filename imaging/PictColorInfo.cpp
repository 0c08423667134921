// Picture colour information: a playback through recording hooks into a 1 x 1, 1-bit world.
#include "imaging/PictColorInfo.h"

#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"

namespace {

// State shared by both forms of GetPictColorInfo and the hooks, because the drawing procedures
// have no parameter through which a context could be passed. One playback at a time may use it: a
// second call clears it at the start and again in Finish. Between the two, the hooks write depth,
// table and error, while GetPicHook uses dataOffset, readPosition and buffer.
struct PictColorState {
    GWorldPtr world;
    long depth;
    CTabHandle table;
    OSErr error;
    long dataOffset;
    long dataSize;
    // Counted from the start of the picture, not of the file; GetPicHook adds dataOffset to reach
    // the importer's offset.
    long readPosition;
    BufferInfo* buffer;
    Boolean cutShort; // importer form: QuickDraw asked for bytes past the end of the data
};

PictColorState gPictColorState;

void ClearState() {
    std::memset(&gPictColorState, 0, sizeof gPictColorState);
}

// Nulling the pointer makes repeated calls harmless, which matters because the hooks and Finish
// may each call this in one playback.
void DropTable() {
    if (gPictColorState.table) QTMLDisposeCTable(gPictColorState.table);
    gPictColorState.table = nullptr;
}

// Vector and text drawing needs full colour whatever was recorded before.
void ForceDirect() {
    gPictColorState.depth = 32;
    DropTable();
}

// The shape hooks ignore their arguments and draw nothing; being called at all is the information
// they record.
void TextHook(short, const void*, Point, Point) {
    ForceDirect();
}
void LineHook(Point) {
    ForceDirect();
}
void RectHook(short, const Rect*) {
    ForceDirect();
}
void RRectHook(short, const Rect*, short, short) {
    ForceDirect();
}
void OvalHook(short, const Rect*) {
    ForceDirect();
}
void ArcHook(short, const Rect*, short, short) {
    ForceDirect();
}
void PolyHook(short, Handle) {
    ForceDirect();
}
void RgnHook(short, RgnHandle) {
    ForceDirect();
}

// Depths 1 to 8 and the grey codes 33 to 40 come with a colour table; 16, 24 and 32 do not, so for
// them the recorded table stays null.
bool IndexedOrGrey(long depth) {
    return depth <= 8 || (depth >= 33 && depth <= 40);
}

// An image deeper than what was recorded takes over the depth and brings its table.
void RecordDescription(ImageDescriptionHandle desc) {
    long depth = (**desc).depth;
    // An equal depth is turned away too, so of two 8-bit images the first one's table is kept.
    if (depth <= gPictColorState.depth) return;
    gPictColorState.depth = depth;
    DropTable();
    if (IndexedOrGrey(depth)) gPictColorState.error = GetImageDescriptionCTable(desc, &gPictColorState.table);
}

void BitsHook(const BitMap* srcBits, const Rect*, const Rect*, short, RgnHandle) {
    if (!srcBits) return;
    // The high bit of rowBytes marks a PixMap. Without it the record is a plain 1-bit BitMap,
    // which has no PixMap fields to read, and counts as depth 1 only when nothing has been
    // recorded yet.
    if (!(srcBits->rowBytes & 0x8000)) {
        if (gPictColorState.depth == 0) {
            gPictColorState.depth = 1;
            DropTable();
        }
        return;
    }
    // MakeImageDescriptionForPixMap takes a handle while the hook gets a bare pointer, so the
    // record is copied into one. The copy still points at the source's pixels and colour table, so
    // just the handle itself is disposed of below.
    PixMapHandle copy = reinterpret_cast<PixMapHandle>(QTMLNewHandleClear(sizeof(PixMap)));
    if (!copy) return;
    std::memcpy(*copy, srcBits, sizeof(PixMap));
    ImageDescriptionHandle desc = nullptr;
    gPictColorState.error = MakeImageDescriptionForPixMap(copy, &desc);
    if (gPictColorState.error == noErr && desc) RecordDescription(desc);
    if (desc) QTMLDisposeHandle(reinterpret_cast<Handle>(desc));
    QTMLDisposeHandle(reinterpret_cast<Handle>(copy));
}

void StdPixHook(PixMap* src, const Rect*, MatrixRecord*, short, RgnHandle, PixMap*, const Rect*, short) {
    ImageDescriptionHandle desc = nullptr;
    gPictColorState.error = GetCompressedPixMapInfo(src, &desc, nullptr, nullptr, nullptr, nullptr);
    // The description belongs to the compressed image, not to us.
    if (gPictColorState.error == noErr && desc) RecordDescription(desc);
}

void GetPicHookStd(void* dataPtr, short byteCount) {
    QTMLStdGetPic(dataPtr, byteCount);
}

// Feeds QuickDraw the picture's bytes from the importer, in order, each call continuing at
// readPosition. Any failed read, not just one past the end, leads to the filler and sets cutShort.
void GetPicHook(void* dataPtr, short byteCount) {
    if (!dataPtr || byteCount <= 0) return;
    std::memset(dataPtr, 0, size_t(byteCount));
    OSErr error = Read_Buffered_Data(gPictColorState.buffer, dataPtr,
                                     gPictColorState.dataOffset + gPictColorState.readPosition, byteCount);
    if (error == noErr) {
        gPictColorState.readPosition += byteCount;
        return;
    }
    // Past the end of the data QuickDraw is handed end-of-picture opcodes (00 FF on the picture's even
    // offsets), so that the playback ends; the picture is reported cut short whatever the hooks met
    // after that.
    // The position moves on over them, or a version 1 picture would read the same no-op forever.
    unsigned char* p = static_cast<unsigned char*>(dataPtr);
    // Parity follows the picture position, not the index in this request: a 2-byte request at
    // position 51 gets FF 00, and the next one carries on in step.
    for (short i = 0; i < byteCount; ++i)
        p[i] = ((gPictColorState.readPosition + i) & 1) ? 0xFF : 0x00;
    gPictColorState.readPosition += byteCount;
    gPictColorState.cutShort = true;
}

// Starts from the standard procedures so that entries not replaced here keep working. The importer
// form also replaces getPicProc, since its handle holds just the head of the picture; the other
// form has all the data in memory.
void RecordingProcs(CQDProcs* procs, bool importer) {
    QTMLSetStdCProcs(procs);
    procs->textProc = TextHook;
    procs->lineProc = LineHook;
    procs->rectProc = RectHook;
    procs->rRectProc = RRectHook;
    procs->ovalProc = OvalHook;
    procs->arcProc = ArcHook;
    procs->polyProc = PolyHook;
    procs->rgnProc = RgnHook;
    procs->bitsProc = BitsHook;
    if (importer) {
        procs->getPicProc = GetPicHook;
    } else {
        procs->getPicProc = GetPicHookStd;
        procs->newProc1 = reinterpret_cast<void*>(StdPixHook);
    }
}

// Picture data is big-endian, so the value is built byte by byte whatever the host's order: 01 2C
// gives 300, and FF FE gives -2.
short FrameCoordinate(const unsigned char* bytes, int at) {
    return short((bytes[at] << 8) | bytes[at + 1]);
}

// Plays the picture through the procedures into a new 1 x 1 world; the recorded error, else QuickDraw's.
OSErr Play(PicHandle picture, CQDProcs* procs) {
    Rect bounds = {0, 0, 1, 1};
    OSErr error = QTMLNewGWorld(&gPictColorState.world, 1, &bounds, nullptr, nullptr, 0);
    if (error != noErr) {
        gPictColorState.world = nullptr;
        return error;
    }
    // The procedures are the caller's local variable, so the world must not outlive that caller;
    // Finish disposes of it before the caller returns.
    QTMLSetPortGrafProcs(gPictColorState.world, procs);
    QTMLSetGWorld(gPictColorState.world, nullptr);
    QTMLHidePen();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(*picture);
    // The frame follows the 2-byte size field, hence the offsets from 2. Drawing into the
    // picture's own frame keeps it unscaled.
    Rect frame;
    frame.top = FrameCoordinate(bytes, 2);
    frame.left = FrameCoordinate(bytes, 4);
    frame.bottom = FrameCoordinate(bytes, 6);
    frame.right = FrameCoordinate(bytes, 8);
    QTMLDrawPicture(picture, &frame);
    // Checked first, since the filler can let the playback end without any other error.
    if (gPictColorState.cutShort) return eofErr;
    return gPictColorState.error != noErr ? gPictColorState.error : OSErr(QTMLQDError());
}

// Hands the table over to the caller, who must dispose of it. Clearing the field keeps Finish from
// freeing it; if the caller passed no table pointer, Finish does free it.
void StoreOutputs(short* depth, CTabHandle* table) {
    if (depth) *depth = short(gPictColorState.depth);
    if (table) {
        *table = gPictColorState.table;
        gPictColorState.table = nullptr;
    }
}

// Restores the port before disposing of the world, which may still be the current one. Works from
// a partly filled state as well, so failed calls come through here too.
void Finish(CGrafPtr savedPort, GDHandle savedDevice) {
    QTMLSetGWorld(savedPort, savedDevice);
    if (gPictColorState.world) QTMLDisposeGWorld(gPictColorState.world);
    DropTable();
    if (BufferInfo* info = gPictColorState.buffer) {
        if (info->buffer) DisposePtr(info->buffer);
        DisposePtr(reinterpret_cast<Ptr>(info));
    }
    ClearState();
}

// Fills the buffer from `from` with what the data holds there, up to the buffer's size.
void Refill(BufferInfo* info, long from) {
    long n = info->end - from;
    if (n > info->bufferSize) n = info->bufferSize;
    if (n < 0) n = 0;
    if (n > 0) GraphicsImportReadData(info->importer, info->buffer, (unsigned long)from, (unsigned long)n);
    info->first = from;
    info->last = from + n;
}

} // namespace

// On failure depth and table are left as the caller had them, unlike the importer form, which
// zeroes them first.
OSErr GetPictColorInfo(PicHandle picture, short* depth, CTabHandle* table) {
    if (!picture || !*picture || QTMLGetHandleSize(reinterpret_cast<Handle>(picture)) < Size(sizeof(Picture)))
        return paramErr;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    QTMLGetGWorld(&savedPort, &savedDevice);
    ClearState();
    CQDProcs procs;
    RecordingProcs(&procs, false);
    OSErr error = Play(picture, &procs);
    if (error == noErr) StoreOutputs(depth, table);
    Finish(savedPort, savedDevice);
    return error;
}

OSErr GetPictColorInfo(ComponentInstance importer, short* depth, CTabHandle* table) {
    if (depth) *depth = 0;
    if (table) *table = nullptr;
    ClearState();
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    QTMLGetGWorld(&savedPort, &savedDevice);
    CQDProcs procs;
    RecordingProcs(&procs, true);
    enum { kHeadSize = 42 };
    PicHandle head = reinterpret_cast<PicHandle>(QTMLNewHandleClear(kHeadSize));
    if (!head) {
        Finish(savedPort, savedDevice);
        return noErr;
    }
    unsigned long offset = 0, size = 0;
    OSErr error = OSErr(GraphicsImportGetDataOffsetAndSize(importer, &offset, &size));
    if (error == noErr) {
        gPictColorState.dataOffset = long(offset);
        gPictColorState.dataSize = long(size);
        gPictColorState.buffer = reinterpret_cast<BufferInfo*>(NewPtrClear(sizeof(BufferInfo)));
        if (!gPictColorState.buffer) error = MemError() != noErr ? MemError() : memFullErr;
    }
    if (error == noErr) {
        BufferInfo* info = gPictColorState.buffer;
        info->importer = importer;
        // One past the last byte, in the importer's offsets, like those given to
        // Read_Buffered_Data.
        info->end = long(offset + size);
        info->bufferSize = 1024;
        error = Read_Buffered_Data(info, *head, long(offset), kHeadSize);
    }
    if (error == noErr) {
        // The size and frame are already in the head, so streaming starts with the first opcode
        // after them.
        gPictColorState.readPosition = sizeof(Picture);
        error = Play(head, &procs);
        if (error == noErr) StoreOutputs(depth, table);
    }
    QTMLDisposeHandle(reinterpret_cast<Handle>(head));
    Finish(savedPort, savedDevice);
    return error;
}

// Copies count bytes from the importer's data through a buffer allocated on first use. With 1024
// bytes buffered from 0, a request for 100 at 1000 copies 24, refills at 1024 and copies the other
// 76.
OSErr Read_Buffered_Data(BufferInfo* info, void* destination, long offset, long count) {
    if (!info) return codecBadDataErr;
    if (count < 0 || offset < 0) return paramErr;
    if (!info->buffer) {
        info->buffer = NewPtrClear(info->bufferSize);
        if (!info->buffer) return MemError() != noErr ? MemError() : memFullErr;
        Refill(info, offset);
    }
    // Written as a subtraction so that a large offset plus count cannot overflow.
    bool pastEnd = offset > info->end || count > info->end - offset;
    // A request bigger than the buffer goes straight to the importer, whose result is returned in
    // place of the end check below.
    if (count > info->bufferSize)
        return OSErr(
            GraphicsImportReadData(info->importer, destination, (unsigned long)offset, (unsigned long)count));
    if (pastEnd) return eofErr;
    if (offset < info->first || offset >= info->last) Refill(info, offset);
    unsigned char* out = static_cast<unsigned char*>(destination);
    long copied = 0;
    while (copied < count) {
        long at = offset + copied;
        if (at >= info->last) {
            Refill(info, at);
            if (info->last <= at) break;
        }
        long n = info->last - at;
        if (n > count - copied) n = count - copied;
        std::memcpy(out + copied, info->buffer + (at - info->first), size_t(n));
        copied += n;
    }
    return noErr;
}
