// The graphics importers ('grip'): PICT file data played through QuickDraw, and JPEG, PNG, GIF, TIFF
// and BMP read by the still-image readers. An importer reads its data from a handle (given directly or
// by a 'hndl' data reference) or from a file (an 'alis' data reference), between an offset and a limit;
// it draws the current image into a graphics world through its bounds, source rectangle and mode.
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "internal/ByteOrder.h"
#include "internal/ComponentRegistry.h"
#include "internal/ImporterState.h"
#include "internal/StillImages.h"

using tb::ImporterState;

namespace {

constexpr OSType kPict = FOUR_CHAR_CODE("PICT");
constexpr unsigned long kPictFileHeader = 512; // PICT file data: a header, then the picture
constexpr size_t kPictHead = 10;               // size word and frame
constexpr OSType kHndl = FOUR_CHAR_CODE("hndl"), kAlis = FOUR_CHAR_CODE("alis");

// The state of a live graphics importer and the format it reads (an alias reads its target's).
ImporterState* ImporterData(ComponentInstance ci, OSType* format = nullptr) {
    // Only instances of graphics importer components yield a state. For a null component, a failed
    // info call or another type the result is null and *format stays untouched, so callers test
    // the pointer before they use the format.
    Component c = tb::ComponentOfInstance(ci);
    ComponentDescription d;
    if (!c || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr ||
        d.componentType != GraphicsImporterComponentType)
        return nullptr;
    // The state is looked up under the instance's own subtype, even for an alias. Only the format
    // reported below is swapped for the target's.
    auto* state = static_cast<ImporterState*>(tb::InstanceState(ci, d.componentType, d.componentSubType));
    if (format) {
        *format = d.componentSubType;
        // When the component is no alias, or its target can't be described, the subtype set above
        // stands.
        ComponentDescription t;
        if (Component target = ResolveComponentAlias(c))
            if (GetComponentInfo(target, &t, nullptr, nullptr, nullptr) == noErr)
                *format = t.componentSubType;
    }
    return state;
}

// The handle an importer reads: the one given directly, or the one a 'hndl' data reference names.
Handle DataHandleOf(const ImporterState& data) {
    // The direct handle wins over any reference. The two setters keep them exclusive: each clears
    // what the other stored.
    if (data.dataHandle) return data.dataHandle;
    // A 'hndl' reference is a handle whose block holds another handle's value. The nil and size
    // tests come first, so the copy below can't read past a short or empty block.
    if (data.dataRefType == kHndl && data.dataRef && *data.dataRef &&
        GetHandleSize(data.dataRef) >= Size(sizeof(Handle))) {
        Handle h = nullptr;
        std::memcpy(&h, *data.dataRef, sizeof h);
        return h;
    }
    return nullptr;
}

// Forgets what was read of the old data.
void DataChanged(ImporterState* data) {
    // Everything derived from the data goes at once, because AllBytes and Still trust their flags
    // and would otherwise serve the old file or image. The index returns to 1, since the new data
    // may hold fewer images, and set rectangles go because they were measured against the old
    // image.
    data->fileBytes.clear();
    data->fileRead = false;
    data->stillRead = false;
    data->imageIndex = 1;
    data->boundsSet = data->sourceSet = false;
}

// Reads a file's data fork into *out. An empty file gives noErr and leaves *out as it came, so
// callers pass an empty vector.
OSErr ReadWholeFile(const FSSpec& file, std::vector<UInt8>* out) {
    short ref = 0;
    OSErr error = FSpOpenDF(&file, fsRdPerm, &ref);
    if (error != noErr) return error;
    long size = 0;
    error = GetEOF(ref, &size);
    if (error == noErr && size > 0) {
        out->resize(size_t(size));
        long count = size;
        error = FSRead(ref, &count, out->data());
        // Reaching the end of the file while still getting every byte asked for counts as success;
        // a short read stays an error.
        if (error == eofErr && count == size) error = noErr;
    }
    // The fork is closed whether or not the size or the read failed, and a failed read leaves no
    // partial bytes behind.
    FSClose(ref);
    if (error != noErr) out->clear();
    return error;
}

// The whole data of the importer (before its offset and limit).
OSErr AllBytes(ImporterState* data, const UInt8** bytes, size_t* size) {
    *bytes = nullptr;
    *size = 0;
    // Handle data are not copied: the pointer aims into the handle's own block. It is therefore
    // fetched afresh for each operation and not kept in the state.
    if (Handle h = DataHandleOf(*data)) {
        // A handle without a block has its own error, which GraphicsImportGetDataOffsetAndSize and
        // GraphicsImportReadData turn into paramErr.
        if (!*h) return nilHandleErr;
        *bytes = reinterpret_cast<const UInt8*>(*h);
        *size = size_t(GetHandleSize(h));
        return noErr;
    }
    // With no handle, only an alias can supply bytes. An importer that was never given data ends
    // here too.
    if (data->dataRefType != kAlis || !data->dataRef) return paramErr;
    // The file is read once and kept until DataChanged. The flag is set only after success, so a
    // failed resolve or read is tried again on the next call.
    if (!data->fileRead) {
        FSSpec file;
        Boolean changed = false;
        OSErr error = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(data->dataRef), &file, &changed);
        if (error == noErr) error = ReadWholeFile(file, &data->fileBytes);
        if (error != noErr) return error;
        data->fileRead = true;
    }
    *bytes = data->fileBytes.data();
    *size = data->fileBytes.size();
    return noErr;
}

// The bytes the importer reads: its data between the offset and the limit.
OSErr DataBytes(ImporterState* data, const UInt8** bytes, size_t* size) {
    OSErr error = AllBytes(data, bytes, size);
    if (error != noErr) return error;
    // Both ends are clamped, the limit first, so the subtraction below can't wrap. With 1000
    // bytes, offset 512 and limit 0xFFFFFFFF, the limit becomes 1000 and 488 bytes remain. An
    // offset beyond the end gives zero bytes and no error.
    const size_t limit = data->refLimit < *size ? size_t(data->refLimit) : *size;
    const size_t offset = data->refOffset < limit ? size_t(data->refOffset) : limit;
    *bytes += offset;
    *size = limit - offset;
    return noErr;
}

// The picture's frame moved to (0, 0); false when the data hold no picture.
bool PictNaturalBounds(const UInt8* p, size_t size, Rect* r) {
    // At least 522 bytes are needed, the file header plus ten, before the frame may be read.
    // DrawPict and GraphicsImportGetImageDescription rely on this test when they subtract the
    // header from the size.
    if (!p || size < kPictFileHeader + kPictHead) return false;
    p += kPictFileHeader;
    // The frame is four signed big-endian words in the order top, left, bottom, right, behind the
    // size word, which is not used. A frame of 10, 20, 110, 220 gives {0, 0, 100, 200}.
    const short top = short(tb::ReadBE16(p + 2)), left = short(tb::ReadBE16(p + 4));
    const short bottom = short(tb::ReadBE16(p + 6)), right = short(tb::ReadBE16(p + 8));
    *r = {0, 0, short(bottom - top), short(right - left)};
    return true;
}

// The current image of a still-image importer, read once per image.
OSErr Still(ImporterState* data, OSType format, const tb::StillImage** out) {
    // The cached image answers questions about size, count, resolution, metadata and profile.
    // Pixels are not taken from it: StillWorld makes its own read with the flag set to true.
    if (!data->stillRead) {
        const UInt8* bytes = nullptr;
        size_t size = 0;
        OSErr error = DataBytes(data, &bytes, &size);
        if (error == noErr)
            error = tb::ReadStill(format, bytes, size, long(data->imageIndex), false, &data->still);
        if (error != noErr) return error;
        // Set only after a successful read, so an error is not remembered. The pointer handed out
        // refers to the importer's own state, and the next read replaces what it shows.
        data->stillRead = true;
    }
    *out = &data->still;
    return noErr;
}

// A graphics importer with its data: its state and format.
ComponentResult Importer(ComponentInstance ci, ImporterState** out, OSType* format) {
    // Used by calls that must interpret the data. Plain setters and getters call ImporterData
    // alone, and so work even for a format nobody here can read.
    ImporterState* data = ImporterData(ci, format);
    if (!data) return badComponentInstance;
    *out = data;
    if (*format != kPict && !tb::CanReadStill(*format)) return cantFindHandler;
    return noErr;
}

// The rectangle is zeroed first and stays zero on failure, which the bounds and source getters
// depend on because they ignore the result. For still images a success also leaves data->still
// filled.
ComponentResult NaturalBounds(ImporterState* data, OSType format, Rect* r) {
    *r = {0, 0, 0, 0};
    if (format == kPict) {
        const UInt8* bytes = nullptr;
        size_t size = 0;
        OSErr error = DataBytes(data, &bytes, &size);
        if (error != noErr) return error;
        // Data too short to hold a header and a frame are reported as bad data. The frame's values
        // themselves are not judged.
        return PictNaturalBounds(bytes, size, r) ? noErr : codecBadDataErr;
    }
    const tb::StillImage* still = nullptr;
    OSErr error = Still(data, format, &still);
    if (error == noErr) *r = {0, 0, still->height, still->width};
    return error;
}

// The natural bounds mapped by the importer's scale and translation.
Rect MappedBounds(const ImporterState& d, const Rect& natural) {
    // Only the two scale entries and the two shifts are used, so rotation or skew in the matrix
    // has no effect on the bounds.
    const MatrixRecord& m = d.matrix;
    // Scale and shift are 16.16 fixed-point, and the product is taken in 64 bits because it can
    // exceed 32. For v = 200, scale 0x8000 (one half) and shift 0x100000 (16), the sum is 7602176,
    // and shifting right by 16 gives 116. Any fraction is dropped.
    auto map = [](Fixed scale, Fixed shift, short v) { return short((int64_t(v) * scale + shift) >> 16); };
    // A Rect lists top, left, bottom, right, so the vertical scale and shift come first and
    // alternate with the horizontal ones.
    return {map(m.matrix[1][1], m.matrix[2][1], natural.top),
            map(m.matrix[0][0], m.matrix[2][0], natural.left),
            map(m.matrix[1][1], m.matrix[2][1], natural.bottom),
            map(m.matrix[0][0], m.matrix[2][0], natural.right)};
}

// Expects bytes that passed PictNaturalBounds; otherwise subtracting the header could wrap.
// DrawPicture scales the picture's frame to the given bounds, so neither the source rectangle nor
// the graphics mode plays a part for pictures.
OSErr DrawPict(const UInt8* bytes, size_t size, const Rect& bounds) {
    const Size pictSize = Size(size - kPictFileHeader);
    // DrawPicture takes a handle that starts at the picture itself, so the part behind the header
    // is copied into a temporary one.
    Handle picture = NewHandle(pictSize);
    if (!picture) return memFullErr;
    std::memcpy(*picture, bytes + kPictFileHeader, size_t(pictSize));
    DrawPicture(reinterpret_cast<PicHandle>(picture), &bounds);
    // The drawing's error is fetched before the temporary handle is disposed of.
    OSErr result = QDError();
    DisposeHandle(picture);
    return result;
}

// The current image's pixels in a new 32-bit world.
OSErr StillWorld(ImporterState* data, OSType format, GWorldPtr* world) {
    *world = nullptr;
    // This read decodes into a local image, so the pixels are freed on return and the importer's
    // cached image stays small. On success the caller owns the world and must dispose of it.
    const UInt8* bytes = nullptr;
    size_t size = 0;
    OSErr error = DataBytes(data, &bytes, &size);
    tb::StillImage image;
    if (error == noErr) error = tb::ReadStill(format, bytes, size, long(data->imageIndex), true, &image);
    if (error != noErr) return error;
    Rect r = {0, 0, image.height, image.width};
    error = NewGWorld(world, 32, &r, nullptr, nullptr, 0);
    if (error != noErr) return error;
    PixMapHandle pm = GetGWorldPixMap(*world);
    LockPixels(pm);
    UInt8* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    const long rowBytes = GetPixRowBytes(pm);
    // Rows are copied one at a time because the image is packed at four bytes a pixel while the
    // world's rows may be padded. A width of 3 needs 12 bytes a row, yet the world may step by 16;
    // a single block copy would then skew the image.
    for (short y = 0; y < image.height; ++y)
        std::memcpy(base + y * rowBytes, image.pixels.data() + size_t(y) * size_t(image.width) * 4,
                    size_t(image.width) * 4);
    UnlockPixels(pm);
    return noErr;
}

// Without a callback the answer is noErr, so drawing goes on. Any other answer from the callback
// is a request to stop.
ComponentResult Progress(const ImporterState& data, short message, Fixed done) {
    if (!data.drawProgress.progressProc) return noErr;
    return data.drawProgress.progressProc(message, done, data.drawProgress.progressRefCon);
}

// Draws the current image into the current port.
ComponentResult DrawCurrent(ComponentInstance ci, ImporterState* data, OSType format) {
    // The caller selects the port beforehand: GraphicsImportDraw picks the importer's world, and
    // GraphicsImportGetAsPicture a scratch world with a picture open.
    Rect bounds = {0, 0, 0, 0};
    GraphicsImportGetBoundsRect(ci, &bounds);
    // A refusal at the opening message ends the call before any drawing, and no closing message
    // follows it.
    if (Progress(*data, 0, 0) != noErr) return codecAbortErr; // codecProgressOpen
    ComponentResult result = noErr;
    if (format == kPict) {
        const UInt8* bytes = nullptr;
        size_t size = 0;
        Rect natural;
        result = DataBytes(data, &bytes, &size);
        // The frame itself isn't needed here. The call proves that the data are long enough for
        // DrawPict.
        if (result == noErr && !PictNaturalBounds(bytes, size, &natural)) result = codecBadDataErr;
        if (result == noErr) result = DrawPict(bytes, size, bounds);
    } else {
        GWorldPtr world = nullptr;
        result = StillWorld(data, format, &world);
        if (result == noErr) {
            Rect source = {0, 0, 0, 0};
            // The source rectangle picks the part of the image to show, and CopyBits scales it to
            // the bounds. A 100 by 100 source with 200 by 200 bounds is drawn at double size.
            GraphicsImportGetSourceRect(ci, &source);
            CGrafPtr port = nullptr;
            GDHandle device = nullptr;
            // The destination is whatever port is current, not data->port, so one routine serves
            // both direct drawing and picture recording.
            GetGWorld(&port, &device);
            PixMapHandle pm = GetGWorldPixMap(world);
            LockPixels(pm);
            // CopyBits colours its result with the port's foreground and background. Black on
            // white leaves the image's colours as they are; the caller's two colours are put back
            // afterwards.
            RGBColor fore, back, black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
            GetForeColor(&fore);
            GetBackColor(&back);
            RGBForeColor(&black);
            RGBBackColor(&white);
            CopyBits(reinterpret_cast<const BitMap*>(*pm), GetPortBitMapForCopyBits(port), &source, &bounds,
                     short(data->mode), nullptr);
            RGBForeColor(&fore);
            RGBBackColor(&back);
            result = QDError();
            UnlockPixels(pm);
            DisposeGWorld(world);
        }
    }
    // Completion is reported as 0x10000, which is 1.0 in fixed-point, and only after a successful
    // draw. A refusal here changes the result to codecAbortErr, though the image is already drawn.
    if (result == noErr && Progress(*data, 1, 0x10000) != noErr) result = codecAbortErr;
    // Sent after failures as well, so every accepted opening message is matched by a closing one.
    // The answer is ignored because nothing is left to stop.
    Progress(*data, 2, 0x10000); // codecProgressClose
    return result;
}

} // namespace

namespace tb {

// A file's still-image format by its first bytes; 0 when none is recognised.
OSType SniffStillFormat(const UInt8* p, size_t size) {
    // Each test checks the length before it touches the bytes, so short or empty data fall through
    // to 0. PICT is not among the formats recognised; files of that kind are found by
    // GraphicsImporterClaimingFile.
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return kStillJPEG;
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return kStillPNG;
    if (size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0)) return kStillGIF;
    // TIFF exists in both byte orders, each with its own mark. The marks contain a zero byte, so
    // they are compared as memory, not as strings.
    if (size >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0)) return kStillTIFF;
    // Two letters alone are weak evidence, so a minimum length is asked for as well: a 20-byte
    // text beginning with "BM" gives 0.
    if (size >= 54 && p[0] == 'B' && p[1] == 'M') return kStillBMP;
    return 0;
}

} // namespace tb

// The importer keeps its own copy of the reference, and the caller remains the owner of the one
// passed in. For a 'hndl' reference only the handle's value is copied, so the data it names must
// outlive their use here.
ComponentResult GraphicsImportSetDataReference(GraphicsImportComponent ci, Handle dataRef,
                                               OSType dataReType) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!dataRef || !IsHandleValid(dataRef)) return paramErr;
    Handle copy = dataRef;
    // HandToHand replaces the variable with a new handle. Copying before the old reference is
    // disposed of means a failure leaves the importer unchanged, and passing in a reference equal
    // to the stored one still works.
    if (HandToHand(&copy) != noErr) return MemError();
    if (data->dataRef) DisposeHandle(data->dataRef);
    data->dataRef = copy;
    data->dataRefType = dataReType;
    // Without this, DataHandleOf would go on preferring the previous direct handle.
    data->dataHandle = nullptr;
    // A range set for the old data means nothing for the new. The largest limit stands for no
    // limit, since DataBytes clamps it to the actual size.
    data->refOffset = 0;
    data->refLimit = 0xFFFFFFFFUL;
    DataChanged(data);
    return noErr;
}

// On success the caller owns the returned handle in both branches. The outputs are cleared first,
// so a failure never leaves stale values in them.
ComponentResult GraphicsImportGetDataReference(GraphicsImportComponent ci, Handle* dataRef,
                                               OSType* dataReType) {
    if (dataRef) *dataRef = nullptr;
    if (dataReType) *dataReType = 0;
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!dataRef) return paramErr;
    if (!data->dataRef) {
        // An importer without any data has no reference to give.
        if (!data->dataHandle) return paramErr;
        Handle ref = NewHandle(sizeof(Handle)); // a handle given directly is named by a 'hndl' reference
        if (!ref) return memFullErr;
        std::memcpy(*ref, &data->dataHandle, sizeof(Handle));
        *dataRef = ref;
        if (dataReType) *dataReType = kHndl;
        return noErr;
    }
    // The stored reference is duplicated, so disposing of the result can't harm the importer.
    Handle copy = data->dataRef;
    if (HandToHand(&copy) != noErr) return MemError();
    *dataRef = copy;
    if (dataReType) *dataReType = data->dataRefType;
    return noErr;
}

// A file is stored as an alias reference and is not opened here, so trouble with reading it shows
// up at the first call that needs bytes.
ComponentResult GraphicsImportSetDataFile(GraphicsImportComponent ci, const FSSpec* theFile) {
    if (!ImporterData(ci)) return badComponentInstance;
    if (!theFile) return paramErr;
    AliasHandle alias = nullptr;
    OSErr error = QTNewAlias(theFile, &alias, true);
    if (error != noErr) return error;
    error = GraphicsImportSetDataReference(ci, reinterpret_cast<Handle>(alias), kAlis);
    // The setter has made its own copy, so this alias is disposed of whether the setter succeeded
    // or not.
    DisposeHandle(reinterpret_cast<Handle>(alias));
    return error;
}

ComponentResult GraphicsImportGetDataFile(GraphicsImportComponent ci, FSSpec* theFile) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!theFile) return paramErr;
    if (data->dataRefType != kAlis || !data->dataRef) return paramErr; // the data are no file
    Boolean changed = false;
    // The alias is resolved anew on each call, so the answer is where the file is now, not where
    // it was when it was set.
    return ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(data->dataRef), theFile, &changed);
}

// The handle is kept as it is, neither copied nor disposed of by this layer, so the caller must
// keep it alive. A null handle is accepted and leaves the importer without data. If the contents
// change later, call this again: the cached image doesn't notice.
ComponentResult GraphicsImportSetDataHandle(ComponentInstance ci, Handle h) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (data->dataRef) DisposeHandle(data->dataRef);
    data->dataRef = nullptr;
    data->dataRefType = 0;
    data->dataHandle = h;
    data->refOffset = 0;
    data->refLimit = 0xFFFFFFFFUL;
    DataChanged(data);
    return noErr;
}

// Returns the live data handle, not a copy, so the caller must not dispose of it while the
// importer uses it. Data in a file have no handle and give nilHandleErr.
ComponentResult GraphicsImportGetDataHandle(GraphicsImportComponent ci, Handle* h) {
    if (h) *h = nullptr;
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!h) return paramErr;
    *h = DataHandleOf(*data);
    return *h ? noErr : nilHandleErr;
}

ComponentResult GraphicsImportSetDataReferenceOffsetAndLimit(GraphicsImportComponent ci, unsigned long offset,
                                                             unsigned long limit) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    // The limit is an end position, not a length: offset 100 and limit 300 select 200 bytes. Equal
    // values are allowed and select nothing.
    if (limit < offset) return paramErr;
    data->refOffset = offset;
    data->refLimit = limit;
    // Another range may hold another image, so everything read is dropped. This includes the
    // file's bytes, the image index and any set rectangles.
    DataChanged(data);
    return noErr;
}

ComponentResult GraphicsImportGetDataReferenceOffsetAndLimit(GraphicsImportComponent ci,
                                                             unsigned long* offset, unsigned long* limit) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    // The values come back as they were set, not clamped to the data. By default the limit reads
    // 0xFFFFFFFF even for a small file.
    if (offset) *offset = data->refOffset;
    if (limit) *limit = data->refLimit;
    return noErr;
}

// Offsets count from the start of the importer's whole data; a picture's begin after its header.
ComponentResult GraphicsImportGetDataOffsetAndSize(ComponentInstance ci, unsigned long* offset,
                                                   unsigned long* size) {
    OSType format = 0;
    ImporterState* data = ImporterData(ci, &format);
    if (!data) return badComponentInstance;
    const UInt8* bytes = nullptr;
    size_t total = 0;
    // The whole data are needed, not the range from DataBytes, because the answer must count from
    // the very start.
    OSErr error = AllBytes(data, &bytes, &total);
    if (error != noErr) return error == nilHandleErr ? paramErr : error;
    const unsigned long limit = data->refLimit < total ? data->refLimit : (unsigned long)total;
    unsigned long start = data->refOffset < limit ? data->refOffset : limit;
    // The start never passes the limit, so the size can't wrap below zero. A 2000-byte picture
    // file with the default range gives offset 512 and size 1488; one shorter than its header
    // gives size 0.
    if (format == kPict) start = start + kPictFileHeader < limit ? start + kPictFileHeader : limit;
    if (offset) *offset = start;
    if (size) *size = limit - start;
    return noErr;
}

// The offset counts from the start of the whole data, and the importer's own offset and limit
// don't apply. Results of GraphicsImportGetDataOffsetAndSize can thus be passed straight in.
ComponentResult GraphicsImportReadData(ComponentInstance ci, void* dataPtr, unsigned long dataOffset,
                                       unsigned long dataSize) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!dataPtr) return paramErr;
    const UInt8* bytes = nullptr;
    size_t total = 0;
    OSErr error = AllBytes(data, &bytes, &total);
    if (error != noErr) return error == nilHandleErr ? paramErr : error;
    // Comparing against the remainder avoids adding two large numbers that could overflow. With
    // 1000 bytes, offset 900 and size 200, 200 exceeds the remaining 100 and nothing is copied.
    if (dataOffset > total || dataSize > total - dataOffset) return eofErr;
    // An empty file may have a null data pointer, so a copy of zero bytes is skipped.
    if (dataSize > 0) std::memcpy(dataPtr, bytes + dataOffset, dataSize);
    return noErr;
}

ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent ci, Rect* naturalBounds) {
    if (!naturalBounds) return paramErr;
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    return NaturalBounds(data, format, naturalBounds);
}

// On success the caller owns the new handle. *desc is null after any failure past the first check.
ComponentResult GraphicsImportGetImageDescription(GraphicsImportComponent ci, ImageDescriptionHandle* desc) {
    if (!desc) return paramErr;
    *desc = nullptr;
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    Rect r;
    // This must come before the still branch below, which reads data->still directly and relies on
    // this call having filled it.
    result = NaturalBounds(data, format, &r);
    if (result != noErr) return result;
    Handle d = NewHandleClear(sizeof(ImageDescription));
    if (!d) return memFullErr;
    ImageDescription* id = reinterpret_cast<ImageDescription*>(*d);
    id->idSize = sizeof(ImageDescription);
    // Natural bounds start at (0, 0), so right and bottom are the width and height.
    id->width = r.right;
    id->height = r.bottom;
    id->frameCount = 1;
    id->clutID = -1;
    const UInt8* bytes = nullptr;
    size_t size = 0;
    // Called only for the size of the selected range.
    DataBytes(data, &bytes, &size);
    if (format == kPict) {
        // Pictures are described as QuickTime describes them: 32 bits, no colour table.
        id->cType = FOUR_CHAR_CODE("pict");
        id->hRes = id->vRes = 72L << 16;
        // The header isn't part of the picture, so a 10512-byte file is described as 10000 bytes.
        // Still images count their full range.
        id->dataSize = SInt32(size) - SInt32(kPictFileHeader);
        id->depth = 32;
    } else {
        const tb::StillImage* still = &data->still;
        id->cType = still->codec;
        id->hRes = still->hRes;
        id->vRes = still->vRes;
        id->dataSize = SInt32(size);
        id->depth = still->depth;
    }
    *desc = reinterpret_cast<ImageDescriptionHandle>(d);
    return noErr;
}

// Set bounds override the matrix without changing it. They hold until a new matrix, new data or
// range, or another image index clears them.
ComponentResult GraphicsImportSetBoundsRect(GraphicsImportComponent ci, const Rect* bounds) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!bounds) return paramErr;
    data->bounds = *bounds;
    data->boundsSet = true;
    return noErr;
}

ComponentResult GraphicsImportGetBoundsRect(GraphicsImportComponent ci, Rect* bounds) {
    if (!bounds) return paramErr;
    OSType format = 0;
    ImporterState* data = ImporterData(ci, &format);
    if (!data) return badComponentInstance;
    // Set bounds are returned without touching the data, so this succeeds even when the data can't
    // be read.
    if (data->boundsSet) {
        *bounds = data->bounds;
        return noErr;
    }
    Rect natural = {0, 0, 0, 0};
    // Failure is deliberately not reported: an unreadable image or format leaves an empty
    // rectangle, moved by the matrix's shift, and the call still returns noErr.
    if (format == kPict || tb::CanReadStill(format)) NaturalBounds(data, format, &natural);
    *bounds = MappedBounds(*data, natural);
    return noErr;
}

ComponentResult GraphicsImportSetSourceRect(GraphicsImportComponent ci, const Rect* sourceRect) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!sourceRect) return paramErr;
    // Given in the image's own coordinates, before any scaling. Only the drawing of still images
    // reads it.
    data->source = *sourceRect;
    data->sourceSet = true;
    return noErr;
}

ComponentResult GraphicsImportGetSourceRect(GraphicsImportComponent ci, Rect* sourceRect) {
    if (!sourceRect) return paramErr;
    OSType format = 0;
    ImporterState* data = ImporterData(ci, &format);
    if (!data) return badComponentInstance;
    if (data->sourceSet) {
        *sourceRect = data->source;
        return noErr;
    }
    Rect natural = {0, 0, 0, 0};
    // As with the bounds, unreadable data give an empty rectangle and noErr. The matrix is not
    // applied, since the source lies in the image's own space.
    if (format == kPict || tb::CanReadStill(format)) NaturalBounds(data, format, &natural);
    *sourceRect = natural;
    return noErr;
}

ComponentResult GraphicsImportSetMatrix(GraphicsImportComponent ci, const MatrixRecord* matrix) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    // A null matrix restores the one a fresh importer state starts with.
    data->matrix = matrix ? *matrix : ImporterState().matrix;
    data->boundsSet = false; // the bounds follow the matrix
    return noErr;
}

ComponentResult GraphicsImportGetMatrix(GraphicsImportComponent ci, MatrixRecord* matrix) {
    if (!matrix) return paramErr;
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    *matrix = data->matrix;
    return noErr;
}

ComponentResult GraphicsImportSetQuality(GraphicsImportComponent ci, UInt32 quality) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    data->quality = quality;
    return noErr;
}

ComponentResult GraphicsImportGetQuality(GraphicsImportComponent ci, UInt32* quality) {
    if (!quality) return paramErr;
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    *quality = data->quality;
    return noErr;
}

ComponentResult GraphicsImportSetGraphicsMode(GraphicsImportComponent ci, long graphicsMode,
                                              const RGBColor* opColor) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    data->mode = graphicsMode;
    // A null colour keeps the earlier one, so the mode can be changed alone.
    if (opColor) data->opColor = *opColor;
    return noErr;
}

ComponentResult GraphicsImportGetGraphicsMode(GraphicsImportComponent ci, long* graphicsMode,
                                              RGBColor* opColor) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (graphicsMode) *graphicsMode = data->mode;
    if (opColor) *opColor = data->opColor;
    return noErr;
}

ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle gd) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    // The world is only referred to and never disposed of here, so it must stay valid while it is
    // set. A null port leaves the choice to the moment of drawing.
    data->port = port;
    data->device = gd;
    return noErr;
}

ComponentResult GraphicsImportGetGWorld(GraphicsImportComponent ci, CGrafPtr* port, GDHandle* gd) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (port) *port = data->port;
    if (gd) *gd = data->device;
    return noErr;
}

ComponentResult GraphicsImportSetFlags(GraphicsImportComponent ci, long flags) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    data->flags = flags;
    return noErr;
}

ComponentResult GraphicsImportGetFlags(GraphicsImportComponent ci, long* flags) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!flags) return paramErr;
    *flags = data->flags;
    return noErr;
}

ComponentResult GraphicsImportSetProgressProc(GraphicsImportComponent ci,
                                              ICMProgressProcRecordPtr progressProc) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    // The record is copied, so the caller's may go out of scope. A null pointer removes the
    // callback.
    data->drawProgress = progressProc ? *progressProc : ICMProgressProcRecord{nullptr, 0};
    return noErr;
}

ComponentResult GraphicsImportGetProgressProc(GraphicsImportComponent ci,
                                              ICMProgressProcRecordPtr progressProc) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    if (!progressProc) return paramErr;
    *progressProc = data->drawProgress;
    return noErr;
}

// Draws into the importer's world (the current port when none was set) at its bounds.
ComponentResult GraphicsImportDraw(GraphicsImportComponent ci) {
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    // Saved only after the early return above, so from here on one path leads through the restore,
    // whatever the drawing returns.
    GetGWorld(&savedPort, &savedDevice);
    if (data->port) SetGWorld(data->port, data->device);
    result = DrawCurrent(ci, data, format);
    SetGWorld(savedPort, savedDevice);
    return result;
}

// The current image drawn at its natural size into a new picture.
ComponentResult GraphicsImportGetAsPicture(GraphicsImportComponent ci, PicHandle* picture) {
    if (picture) *picture = nullptr;
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    if (!picture) return paramErr;
    // Read before anything is switched, so a bad image fails without disturbing the port or the
    // importer's settings.
    Rect natural;
    result = NaturalBounds(data, format, &natural);
    if (result != noErr) return result;
    GWorldPtr world = nullptr;
    // Recording needs a port to be open in. The world serves only for that and is discarded once
    // the picture is closed.
    result = NewGWorld(&world, 32, &natural, nullptr, nullptr, 0);
    if (result != noErr) return result;
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    // Only the four fields changed below are put back from this copy. Anything DrawCurrent caches
    // in the state meanwhile is kept.
    ImporterState saved = *data;
    // With no set rectangles and the starting matrix, DrawCurrent works out the natural size for
    // itself. The caller's scaling, cropping and mode therefore don't enter the picture.
    data->boundsSet = data->sourceSet = false;
    data->matrix = ImporterState().matrix;
    data->mode = 0;
    OpenCPicParams header = {natural, 72L << 16, 72L << 16, -2, 0, 0};
    PicHandle recorded = OpenCPicture(&header);
    result = DrawCurrent(ci, data, format);
    // Closed before the result is looked at and while the recording port is still current, so a
    // failed draw can't leave a picture open.
    ClosePicture();
    data->boundsSet = saved.boundsSet;
    data->sourceSet = saved.sourceSet;
    data->matrix = saved.matrix;
    data->mode = saved.mode;
    // The old port comes back before the world is disposed of; otherwise the current port would be
    // one that no longer exists.
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    if (result != noErr || !recorded) {
        // A picture from a failed draw is incomplete, so it is destroyed and the caller keeps the
        // null set at the start.
        if (recorded) KillPicture(recorded);
        return result != noErr ? result : memFullErr;
    }
    *picture = recorded;
    return noErr;
}

ComponentResult GraphicsImportGetImageCount(GraphicsImportComponent ci, unsigned long* imageCount) {
    if (!imageCount) return paramErr;
    *imageCount = 0;
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    if (format == kPict) {
        *imageCount = 1; // a picture holds one image
        return noErr;
    }
    const tb::StillImage* still = nullptr;
    // The count is found along with the current image, so asking for it also fills the cache.
    result = Still(data, format, &still);
    if (result == noErr) *imageCount = (unsigned long)still->count;
    return result;
}

ComponentResult GraphicsImportGetImageIndex(GraphicsImportComponent ci, unsigned long* imageIndex) {
    if (!imageIndex) return paramErr;
    *imageIndex = 0;
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result == noErr) *imageIndex = data->imageIndex;
    return result;
}

ComponentResult GraphicsImportSetImageIndex(GraphicsImportComponent ci, unsigned long imageIndex) {
    unsigned long count = 0;
    // Fetching the count also proves that the instance is valid and readable, which is why the
    // state below is used without a null test.
    ComponentResult result = GraphicsImportGetImageCount(ci, &count);
    if (result != noErr) return result;
    // Indexes start at 1: with three images, 1 to 3 are accepted, while 0 and 4 give paramErr.
    if (imageIndex < 1 || imageIndex > count) return paramErr;
    ImporterState* data = ImporterData(ci);
    // Choosing the current image again keeps its cache and rectangles. A real change drops only
    // what belonged to the old image; a file's bytes stay, since the data are the same.
    if (data->imageIndex != imageIndex) {
        data->imageIndex = imageIndex;
        data->stillRead = false;
        data->boundsSet = data->sourceSet = false;
    }
    return noErr;
}

// The current image's metadata added to a user-data list: text items as text, the rest as data.
ComponentResult GraphicsImportGetMetaData(GraphicsImportComponent ci, void* userData) {
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    if (!userData) return paramErr;
    if (format == kPict) return noErr; // pictures carry none
    const tb::StillImage* still = nullptr;
    result = Still(data, format, &still);
    if (result != noErr) return result;
    for (const auto& item : still->metadata) {
        Handle h = NewHandle(Size(item.second.size()));
        if (!h) return memFullErr;
        // An empty item still gets an entry with a zero-length handle; only the copy is skipped.
        if (!item.second.empty()) std::memcpy(*h, item.second.data(), item.second.size());
        result = (item.first >> 24) == 0xA9
                     ? AddUserDataText(static_cast<UserData>(userData), h, item.first, 1, 0)
                     : AddUserData(static_cast<UserData>(userData), h, item.first);
        DisposeHandle(h);
        // The first failure ends the loop. Items added before it stay in the caller's list.
        if (result != noErr) return result;
    }
    return noErr;
}

// The current image's ICC profile in a new handle; NULL when it has none.
ComponentResult GraphicsImportGetColorSyncProfile(GraphicsImportComponent ci, Handle* profile) {
    if (profile) *profile = nullptr;
    ImporterState* data = nullptr;
    OSType format = 0;
    ComponentResult result = Importer(ci, &data, &format);
    if (result != noErr) return result;
    if (!profile) return paramErr;
    if (format == kPict) return noErr;
    const tb::StillImage* still = nullptr;
    result = Still(data, format, &still);
    // One test covers two endings: an error is passed on, while an image without a profile returns
    // noErr with *profile still null.
    if (result != noErr || still->profile.empty()) return result;
    Handle h = NewHandle(Size(still->profile.size()));
    if (!h) return memFullErr;
    std::memcpy(*h, still->profile.data(), still->profile.size());
    *profile = h;
    return noErr;
}

namespace {

// The first graphics importer of that format that is no alias.
Component ImporterOfFormat(OSType format) {
    if (!format) return nullptr; // a zero subtype would match any importer
    // Zero in the other fields matches anything, so the search is by type and format alone.
    ComponentDescription looking = {GraphicsImporterComponentType, format, 0, 0, 0};
    for (Component c = FindNextComponent(nullptr, &looking); c; c = FindNextComponent(c, &looking))
        if (!ResolveComponentAlias(c)) return c;
    return nullptr;
}

// Opens an importer and gives it its data in one step. A null component is allowed, so the result
// of ImporterOfFormat can be passed in unchecked.
OSErr OpenOn(Component c, Handle dataRef, OSType dataRefType, ComponentInstance* gi) {
    if (!c) return cantFindHandler;
    OSErr error = OpenAComponent(c, gi);
    if (error != noErr) return error;
    error = GraphicsImportSetDataReference(*gi, dataRef, dataRefType);
    if (error != noErr) {
        // An importer that refused its data is closed here, so a failing caller has no instance to
        // clean up.
        CloseComponent(*gi);
        *gi = nullptr;
    }
    return error;
}

} // namespace

// The importer for a file: by its first bytes, else by its Finder type or its extension.
OSErr GetGraphicsImporterForFile(const FSSpec* theFile, ComponentInstance* gi) {
    if (gi) *gi = nullptr;
    if (!theFile || !gi) return paramErr;
    std::vector<UInt8> bytes;
    OSErr error = ReadWholeFile(*theFile, &bytes);
    if (error != noErr) return error;
    // Contents come before names: a PNG file with a JPEG extension opens the PNG importer. The
    // file is asked about by type or extension only when no format is recognised or no importer
    // for it is registered.
    Component c = ImporterOfFormat(tb::SniffStillFormat(bytes.data(), bytes.size()));
    if (!c) c = tb::GraphicsImporterClaimingFile(theFile);
    if (!c) return cantFindHandler;
    AliasHandle alias = nullptr;
    error = QTNewAlias(theFile, &alias, true);
    if (error != noErr) return error;
    // The importer takes its own copy of the alias, so the one made here is disposed of after
    // success and failure alike.
    error = OpenOn(c, reinterpret_cast<Handle>(alias), kAlis, gi);
    DisposeHandle(reinterpret_cast<Handle>(alias));
    return error;
}

// The importer for data named by a reference: a file's by GetGraphicsImporterForFile, a handle's by its
// first bytes. Other references (URLs) name no data this layer reads.
OSErr GetGraphicsImporterForDataRef(Handle dataRef, OSType dataRefType, ComponentInstance* gi) {
    if (gi) *gi = nullptr;
    if (!gi || !dataRef || !IsHandleValid(dataRef)) return paramErr;
    if (dataRefType == kAlis) {
        FSSpec file;
        Boolean changed = false;
        OSErr error = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(dataRef), &file, &changed);
        // The file route makes a new alias for the importer, so the caller's reference is used
        // only to find the file.
        return error == noErr ? GetGraphicsImporterForFile(&file, gi) : error;
    }
    // The reference must be large enough to hold a handle value before one is copied out of it.
    if (dataRefType != kHndl || GetHandleSize(dataRef) < Size(sizeof(Handle))) return cantFindHandler;
    Handle h = nullptr;
    std::memcpy(&h, *dataRef, sizeof h);
    if (!h || !*h) return cantFindHandler;
    // Handle data have no name or Finder type to fall back on. Unrecognised bytes, PICT among
    // them, give format 0, then a null component, and end as cantFindHandler.
    OSType format = tb::SniffStillFormat(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)));
    return OpenOn(ImporterOfFormat(format), dataRef, dataRefType, gi);
}

// The matrix an image asks to be shown with: ours show every image as it is stored.
ComponentResult GraphicsImportGetDefaultMatrix(GraphicsImportComponent ci, MatrixRecord* defaultMatrix) {
    if (!ImporterData(ci)) return badComponentInstance;
    if (!defaultMatrix) return paramErr;
    *defaultMatrix = ImporterState().matrix;
    return noErr;
}

ComponentResult GraphicsImportGetExportSettingsAsAtomContainer(GraphicsImportComponent ci,
                                                               void* qtAtomContainerPtr) {
    auto* out = static_cast<QTAtomContainer*>(qtAtomContainerPtr);
    if (!out) return paramErr;
    *out = nullptr;
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    // When no settings were stored, the caller gets a new, empty container instead of an error. In
    // either case the caller owns the result.
    if (!data->exportSettings) return QTNewAtomContainer(out);
    Handle copy = data->exportSettings;
    if (HandToHand(&copy) != noErr) return MemError();
    *out = copy;
    return noErr;
}

ComponentResult GraphicsImportSetExportSettingsFromAtomContainer(GraphicsImportComponent ci,
                                                                 void* qtAtomContainer) {
    ImporterState* data = ImporterData(ci);
    if (!data) return badComponentInstance;
    Handle settings = static_cast<Handle>(qtAtomContainer);
    if (!settings || !IsHandleValid(settings)) return paramErr;
    Handle copy = settings;
    // As with data references, the copy is made before the old settings are disposed of, so
    // running out of memory leaves them in place. The caller keeps its own container.
    if (HandToHand(&copy) != noErr) return MemError();
    if (data->exportSettings) DisposeHandle(data->exportSettings);
    data->exportSettings = copy;
    return noErr;
}
