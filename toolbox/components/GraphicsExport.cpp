// The graphics exporters' export: an input image (a GWorld, a pixel map or 32-bit pixels in memory),
// an output data reference ('hndl' or 'alis') written from a mark, settings as an atom container.
// 'BMPf' writes a 24-bit BMP file; 'JPEG', 'PNGf' and 'TIFF' are written by their libraries, at the
// settings' quality, resolution and colour profile (and, for JPEG, an Exif segment when asked).
#include <cstdio>
#include <cstring>
#include <vector>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "internal/ByteOrder.h"
#include "internal/ComponentRegistry.h"
#include "internal/GraphicsExporter.h"
#include "internal/StillImages.h"

namespace {

// Turns the chosen input into 32-bit pixels, encodes them by the exporter's subtype and writes the
// bytes to the output. An ExportState per instance carries the input, private copies of the output
// reference and settings, and the mark; the entry points fetch it with StateOf, which refuses
// instances of another type. An input and an output reference must be set before
// GraphicsExportDoExport. WriteAt serves that call and GraphicsExportWriteOutputData, which
// carries on from the mark. The movie exporter's settings calls share the same copying code.
constexpr OSType kVide = FOUR_CHAR_CODE("vide"), kSptl = FOUR_CHAR_CODE("sptl"),
                 kTprl = FOUR_CHAR_CODE("tprl");
constexpr OSType kExif = FOUR_CHAR_CODE("exif"), kIccp = FOUR_CHAR_CODE("iccp"),
                 kReso = FOUR_CHAR_CODE("reso");

// Gives null unless the instance is live and its component has the wanted type. That type check is
// what allows the cast, so a component of either exporter type must keep an ExportState as its
// instance state.
tb::ExportState* StateOf(ComponentInstance ci, OSType type = GraphicsExporterComponentType) {
    Component c = tb::ComponentOfInstance(ci);
    ComponentDescription d;
    if (!c || GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr || d.componentType != type)
        return nullptr;
    return static_cast<tb::ExportState*>(tb::InstanceState(ci, d.componentType, d.componentSubType));
}

// Reads and writes the output through its data reference.
OSErr OutputFile(const tb::ExportState& s, short* refNum) {
    FSSpec file;
    Boolean changed = false;
    OSErr error = ResolveAlias(nullptr, reinterpret_cast<AliasHandle>(s.outputRef), &file, &changed);
    // A missing file is no error, since the next step creates it; in the same way dupFNErr below
    // means that the file is already there and can be opened.
    if (error != noErr && error != fnfErr) return error;
    error = FSpCreate(&file, FOUR_CHAR_CODE("ogle"), s.subtype, 0);
    if (error != noErr && error != dupFNErr) return error;
    return FSpOpenDF(&file, fsRdWrPerm, refNum);
}

// A 'hndl' reference is a handle whose contents are another Handle, the one that holds the data.
// That inner handle belongs to the caller; it is checked on each use because it may have been
// disposed of since the reference was set.
Handle OutputHandle(const tb::ExportState& s) {
    if (GetHandleSize(s.outputRef) < Size(sizeof(Handle))) return nullptr;
    Handle h = nullptr;
    std::memcpy(&h, *s.outputRef, sizeof(Handle));
    return h && IsHandleValid(h) ? h : nullptr;
}

// Writes size bytes at offset. With truncate the output ends right after them; without it, bytes
// beyond stay. Writing 4 bytes at 10 into a 20-byte output leaves 20 bytes, or 14 with truncate.
OSErr WriteAt(tb::ExportState& s, unsigned long offset, const void* data, unsigned long size, bool truncate) {
    if (!s.outputRef) return paramErr;
    if (s.outputRefType == FOUR_CHAR_CODE("hndl")) {
        Handle h = OutputHandle(s);
        if (!h) return paramErr;
        unsigned long end = offset + size;
        if (truncate || end > (unsigned long)GetHandleSize(h)) {
            SetHandleSize(h, Size(end));
            if (MemError() != noErr) return MemError();
        }
        // The handle is dereferenced after the resize, which may have moved its block. A zero size
        // skips the copy, so data may then be null.
        if (size) std::memcpy(*h + offset, data, size);
        return noErr;
    }
    if (s.outputRefType != FOUR_CHAR_CODE("alis")) return paramErr;
    short ref = 0;
    OSErr error = OutputFile(s, &ref);
    if (error != noErr) return error;
    error = SetFPos(ref, fsFromStart, long(offset));
    long count = long(size);
    if (error == noErr && size) error = FSWrite(ref, &count, data);
    // The end of the file is set after the data is written, which cuts off what an earlier, longer
    // file held.
    if (error == noErr && truncate) error = SetEOF(ref, long(offset + size));
    FSClose(ref);
    return error;
}

// All or nothing for a handle: a range that runs past the end gives eofErr and copies no bytes.
OSErr ReadAt(const tb::ExportState& s, unsigned long offset, void* data, unsigned long size) {
    if (!s.outputRef || !data) return paramErr;
    if (s.outputRefType == FOUR_CHAR_CODE("hndl")) {
        Handle h = OutputHandle(s);
        if (!h) return paramErr;
        unsigned long total = (unsigned long)GetHandleSize(h);
        // Subtracting rather than adding keeps a huge size from wrapping round. With 100 bytes,
        // offset 90 and size 20, 20 is more than the 10 left, so the read is refused.
        if (offset > total || size > total - offset) return eofErr;
        if (size) std::memcpy(data, *h + offset, size);
        return noErr;
    }
    if (s.outputRefType != FOUR_CHAR_CODE("alis")) return paramErr;
    short ref = 0;
    OSErr error = OutputFile(s, &ref);
    if (error != noErr) return error;
    error = SetFPos(ref, fsFromStart, long(offset));
    long count = long(size);
    if (error == noErr && size) error = FSRead(ref, &count, data);
    FSClose(ref);
    return error;
}

// The first 'vide' atom's child of that type, or 0.
QTAtom VideChild(QTAtomContainer settings, OSType type) {
    if (!settings) return 0;
    QTAtom vide = QTFindChildByIndex(settings, kParentAtomIsContainer, kVide, 1, nullptr);
    return vide ? QTFindChildByIndex(settings, vide, type, 1, nullptr) : 0;
}

// The depth is the signed 16-bit value at byte 8 of the 14-byte 'sptl' atom. A missing atom or one
// of another size gives 0, which callers take as no depth chosen.
long SettingsDepth(const tb::ExportState& s) {
    QTAtom sptl = VideChild(s.settings, kSptl);
    long size = 0;
    Ptr p = nullptr;
    if (!sptl || QTGetAtomDataPtr(s.settings, sptl, &size, &p) != noErr || size != 14) return 0;
    return short(tb::ReadBE16(p + 8));
}

// The input as 32-bit pixels (xRGB, rows top to bottom).
// An importer's current image drawn into a new 32-bit world, with its description's depth and resolution.
OSErr ImporterWorld(ComponentInstance importer, GWorldPtr* world, bool* grey, Fixed* hRes, Fixed* vRes) {
    *world = nullptr;
    Rect natural = {0, 0, 0, 0};
    OSErr error = OSErr(GraphicsImportGetNaturalBounds(importer, &natural));
    if (error != noErr) return error;
    ImageDescriptionHandle desc = nullptr;
    if (GraphicsImportGetImageDescription(importer, &desc) == noErr && desc) {
        // Depths above 32 up to 40 are QuickTime's grey depths, 32 plus the bits per pixel, so 40
        // is 8-bit grey. This has to come from the description, because the world drawn below is
        // 32-bit whatever the image was.
        const short depth = (**desc).depth;
        *grey = depth > 32 && depth <= 40;
        // Both must be positive to replace the caller's values; otherwise its default resolution
        // stands.
        if ((**desc).hRes > 0 && (**desc).vRes > 0) *hRes = (**desc).hRes, *vRes = (**desc).vRes;
        DisposeHandle(reinterpret_cast<Handle>(desc));
    }
    error = NewGWorld(world, 32, &natural, nullptr, nullptr, 0);
    if (error != noErr) return error;
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GraphicsImportGetGWorld(importer, &port, &device);
    Rect bounds = {0, 0, 0, 0};
    GraphicsImportGetBoundsRect(importer, &bounds);
    // The importer belongs to the caller, so its port and bounds, saved above, are put back after
    // the draw and before the error is looked at. The new world passes to the caller on success
    // and is disposed of here on failure.
    GraphicsImportSetGWorld(importer, *world, nullptr);
    GraphicsImportSetBoundsRect(importer, &natural);
    error = OSErr(GraphicsImportDraw(importer));
    GraphicsImportSetBoundsRect(importer, &bounds);
    GraphicsImportSetGWorld(importer, port, device);
    if (error != noErr) {
        DisposeGWorld(*world);
        *world = nullptr;
    }
    return error;
}

// Fills pixels with width * height * 4 bytes and no gaps between rows, whatever the input kind.
// The resolutions are changed just when the input has its own, so the caller must set defaults
// first.
OSErr InputPixels(const tb::ExportState& s, std::vector<UInt8>* pixels, short* width, short* height,
                  bool* grey, Fixed* hRes, Fixed* vRes) {
    *grey = false;
    if (s.inputKind == FOUR_CHAR_CODE("PTR ")) {
        if (!s.data || !s.description || !*s.description) return paramErr;
        // Pixels in memory must already be uncompressed and 32-bit, with rows packed without
        // padding: a 100 by 50 image needs at least 20000 bytes. The image's size is checked
        // against dataSize before any byte is read.
        const ImageDescription& d = **s.description;
        if (d.cType != FOUR_CHAR_CODE("raw ") || d.depth != 32 || d.width <= 0 || d.height <= 0 ||
            s.dataSize < (unsigned long)d.width * d.height * 4)
            return paramErr;
        *width = d.width;
        *height = d.height;
        pixels->assign(s.data, s.data + (unsigned long)d.width * d.height * 4);
        return noErr;
    }
    PixMapHandle source = nullptr;
    GWorldPtr drawn = nullptr;
    if (s.inputKind == FOUR_CHAR_CODE("GRIP")) {
        bool greyImage = false;
        OSErr error = ImporterWorld(s.importer, &drawn, &greyImage, hRes, vRes);
        if (error != noErr) return error;
        source = GetGWorldPixMap(drawn);
        *grey = greyImage;
    } else if (s.inputKind == FOUR_CHAR_CODE("GWLD") && s.gworld)
        source = GetGWorldPixMap(s.gworld);
    else if (s.inputKind == FOUR_CHAR_CODE("PXMP"))
        source = s.pixmap;
    if (!source || !*source) return paramErr;
    Rect r = (**source).bounds;
    // For a drawn importer image, ImporterWorld has already given the grey flag and resolution;
    // its 32-bit world would say nothing about the source. Otherwise an 8-bit indexed map without
    // a colour table counts as grey.
    if (!drawn) {
        *grey = (**source).pixelSize == 8 && (**source).pixelType == 0 && (**source).pmTable == nullptr;
        if ((**source).hRes > 0 && (**source).vRes > 0) *hRes = (**source).hRes, *vRes = (**source).vRes;
    }
    *width = short(r.right - r.left);
    *height = short(r.bottom - r.top);
    GWorldPtr world = nullptr;
    // The copy starts at 0,0 whatever the origin of the source: bounds from left 10 to right 110
    // give a width of 100.
    Rect local = {0, 0, *height, *width};
    OSErr error = *width <= 0 || *height <= 0 ? paramErr : NewGWorld(&world, 32, &local, nullptr, nullptr, 0);
    if (error != noErr) {
        if (drawn) DisposeGWorld(drawn);
        return error;
    }
    PixMapHandle target = GetGWorldPixMap(world);
    LockPixels(target);
    // CopyBits converts the source's depth to 32 bits on the way, so the code below deals with one
    // pixel format.
    CopyBits(reinterpret_cast<const BitMap*>(*source), reinterpret_cast<const BitMap*>(*target), &r, &local,
             srcCopy, nullptr);
    long rowBytes = GetPixRowBytes(target);
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(target));
    pixels->resize((unsigned long)*width * *height * 4);
    // Copied row by row because the world's rowBytes may be larger than width * 4.
    for (short y = 0; y < *height; ++y)
        std::memcpy(pixels->data() + (unsigned long)y * *width * 4, base + y * rowBytes,
                    (unsigned long)*width * 4);
    UnlockPixels(target);
    DisposeGWorld(world);
    if (drawn) DisposeGWorld(drawn);
    return noErr;
}

void Put16LE(std::vector<UInt8>& out, unsigned v) {
    out.push_back(UInt8(v));
    out.push_back(UInt8(v >> 8));
}
// Low half first and low byte first within it: 0x12345678 is written as 78 56 34 12.
void Put32LE(std::vector<UInt8>& out, unsigned long v) {
    Put16LE(out, unsigned(v & 0xFFFF));
    Put16LE(out, unsigned(v >> 16));
}

// Builds a 24-bit BMP in memory from xRGB pixels: a 14-byte file header, a 40-byte information
// header, so pixels start at 54, and then the rows.
std::vector<UInt8> MakeBMP(const std::vector<UInt8>& px, short w, short h) {
    // BMP rows are padded to a multiple of 4 bytes. For a width of 5, 15 bytes of pixels plus 3 is
    // 18, and clearing the low two bits gives 16.
    const unsigned long row = ((unsigned long)w * 3 + 3) & ~3UL, image = row * h;
    std::vector<UInt8> out{'B', 'M'};
    Put32LE(out, 54 + image);
    Put32LE(out, 0);
    Put32LE(out, 54);
    Put32LE(out, 40);
    Put32LE(out, (unsigned long)w);
    Put32LE(out, (unsigned long)h);
    Put16LE(out, 1);
    Put16LE(out, 24);
    // The last six header fields: no compression, the image size, 2835 pixels per metre each way
    // (72 dpi), and zero for the two colour counts.
    for (int i = 0; i < 6; ++i)
        Put32LE(out, i == 1 ? image : (i == 2 || i == 3) ? 2835 : 0);
    // A positive height means the bottom row comes first. The index is signed, so the loop can end
    // at -1.
    for (short y = short(h - 1); y >= 0; --y) {
        size_t start = out.size();
        for (short x = 0; x < w; ++x) {
            const UInt8* p = &px[((unsigned long)y * w + x) * 4];
            // Blue, green, red: the reverse of the xRGB order in memory, with the unused first
            // byte dropped.
            out.push_back(p[3]);
            out.push_back(p[2]);
            out.push_back(p[1]);
        }
        // Adds the padding, counted from the start of this row; for a width of 5 that is one zero
        // byte.
        out.resize(start + row, 0);
    }
    return out;
}

// A PICT file: a 512-byte header, then a picture of the pixels recorded by QuickDraw.
OSErr MakePICTFile(const std::vector<UInt8>& px, short w, short h, Fixed hRes, Fixed vRes,
                   std::vector<UInt8>* out) {
    Rect r = {0, 0, h, w};
    GWorldPtr world = nullptr;
    OSErr error = NewGWorld(&world, 32, &r, nullptr, nullptr, 0);
    if (error != noErr) return error;
    PixMapHandle pm = GetGWorldPixMap(world);
    LockPixels(pm);
    UInt8* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    for (short y = 0; y < h; ++y)
        std::memcpy(base + y * GetPixRowBytes(pm), px.data() + size_t(y) * size_t(w) * 4, size_t(w) * 4);
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    GetGWorld(&port, &device);
    // The picture records drawing in the current port, so the world is made current for it and the
    // caller's port is put back afterwards.
    SetGWorld(world, nullptr);
    OpenCPicParams header = {r, hRes, vRes, -2, 0, 0};
    PicHandle picture = OpenCPicture(&header);
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    // CopyBits colours its result with the port's foreground and background; black on white leaves
    // the pixels unchanged.
    RGBForeColor(&black);
    RGBBackColor(&white);
    CopyBits(reinterpret_cast<const BitMap*>(*pm), GetPortBitMapForCopyBits(world), &r, &r, srcCopy, nullptr);
    ClosePicture();
    SetGWorld(port, device);
    UnlockPixels(pm);
    DisposeGWorld(world);
    if (!picture) return memFullErr;
    out->assign(512, 0);
    const UInt8* bytes = reinterpret_cast<const UInt8*>(*picture);
    // The bytes are copied out before KillPicture frees the handle.
    out->insert(out->end(), bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(picture)));
    KillPicture(picture);
    return noErr;
}

// The bytes of a settings atom under 'vide'; empty when there is none.
std::vector<UInt8> VideData(QTAtomContainer settings, OSType type) {
    QTAtom atom = VideChild(settings, type);
    long size = 0;
    Ptr p = nullptr;
    if (!atom || QTGetAtomDataPtr(settings, atom, &size, &p) != noErr || size <= 0) return {};
    return std::vector<UInt8>(p, p + size);
}

// A quality set by GraphicsExportSetCompressionQuality wins, even over settings given later. Next
// comes the value at byte 10 of a 14-byte 'sptl' atom, and failing that 512.
long SettingsQuality(const tb::ExportState& s) {
    if (s.qualitySet) return s.quality;
    std::vector<UInt8> sptl = VideData(s.settings, kSptl);
    return sptl.size() == 14 ? long(tb::ReadBE32(sptl.data() + 10)) : 512;
}

// An empty Exif segment: its identifier and a big-endian TIFF header with no entries.
std::vector<UInt8> ExifSegment() {
    // The first byte is the APP1 marker code. The offset 8 counts from 'MM' and leads to the
    // directory, whose zero entry count and zero link to a next one end the segment.
    const UInt8 body[] = {0xE1, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
    return std::vector<UInt8>(body, body + sizeof body);
}

// Builds a 'vide' atom holding 'sptl', and 'tprl' too for a movie exporter. Each step runs only if
// the ones before it worked; on failure the container is disposed of and out is null.
OSErr DefaultSettings(OSType type, OSType subtype, QTAtomContainer* out) {
    QTAtomContainer c = nullptr;
    OSErr error = QTNewAtomContainer(&c);
    QTAtom vide = 0;
    if (error == noErr) error = QTInsertChild(c, kParentAtomIsContainer, kVide, 1, 1, 0, nullptr, &vide);
    // The bytes left at zero include the depth at 8, so SettingsDepth gives 0 and an export with
    // these settings keeps the input's own greyness.
    char sptl[14] = {};
    tb::WriteBE32(sptl, subtype == FOUR_CHAR_CODE("JPEG") ? FOUR_CHAR_CODE("jpeg") : FOUR_CHAR_CODE("raw "));
    tb::WriteBE32(sptl + 10, 512);
    if (error == noErr) error = QTInsertChild(c, vide, kSptl, 1, 1, sizeof sptl, sptl, nullptr);
    if (error == noErr && type == MovieExportType) {
        char tprl[12] = {};
        tb::WriteBE32(tprl, 512);
        error = QTInsertChild(c, vide, kTprl, 1, 1, sizeof tprl, tprl, nullptr);
    }
    if (error != noErr && c) {
        QTDisposeAtomContainer(c);
        c = nullptr;
    }
    *out = c;
    return error;
}

// Hands out a copy that the caller must dispose of, so changing it does not touch the exporter.
// With no settings the caller gets a new, empty container.
ComponentResult CopySettingsOut(tb::ExportState* s, Handle* out) {
    if (!out) return paramErr;
    *out = nullptr;
    if (!s) return badComponentInstance;
    if (!s->settings) return QTNewAtomContainer(out);
    Handle copy = s->settings;
    if (HandToHand(&copy) != noErr) return MemError();
    *out = copy;
    return noErr;
}

ComponentResult CopySettingsIn(tb::ExportState* s, Handle settings) {
    if (!s) return badComponentInstance;
    if (!settings || !IsHandleValid(settings)) return paramErr;
    Handle copy = settings;
    // Copied before the old settings are released, so a failed copy leaves them in place.
    if (HandToHand(&copy) != noErr) return MemError();
    if (s->settings) DisposeHandle(s->settings);
    s->settings = copy;
    return noErr;
}

// Overwrites every input field, so choosing one kind clears what another left behind. Just the
// pointers and handles are kept: the caller's world, pixels, description or importer must still
// exist when the export runs.
ComponentResult SetInput(ComponentInstance ci, OSType kind, const tb::ExportState& input) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    s->inputKind = kind;
    s->gworld = input.gworld;
    s->pixmap = input.pixmap;
    s->data = input.data;
    s->dataSize = input.dataSize;
    s->description = input.description;
    s->importer = input.importer;
    return noErr;
}

} // namespace

namespace tb {

ExportState* NewExportState(OSType type, OSType subtype) {
    auto* s = new ExportState();
    s->subtype = subtype;
    // On failure DefaultSettings leaves the settings null, so deleting the state is enough.
    if (DefaultSettings(type, subtype, &s->settings) != noErr) {
        delete s;
        return nullptr;
    }
    return s;
}

// Releases the two handles the state owns, its copies of the reference and settings. The inputs
// are the caller's and are left alone; null is accepted.
void DisposeExportState(ExportState* state) {
    if (!state) return;
    if (state->outputRef) DisposeHandle(state->outputRef);
    if (state->settings) QTDisposeAtomContainer(state->settings);
    delete state;
}

} // namespace tb

ComponentResult GraphicsExportSetInputGraphicsImporter(GraphicsExportComponent ci,
                                                       GraphicsImportComponent grip) {
    tb::ExportState in;
    in.importer = grip;
    return SetInput(ci, FOUR_CHAR_CODE("GRIP"), in);
}

ComponentResult GraphicsExportSetInputGWorld(GraphicsExportComponent ci, GWorldPtr gworld) {
    tb::ExportState in;
    in.gworld = gworld;
    return SetInput(ci, FOUR_CHAR_CODE("GWLD"), in);
}

ComponentResult GraphicsExportSetInputPixmap(GraphicsExportComponent ci, PixMapHandle pixmap) {
    tb::ExportState in;
    in.pixmap = pixmap;
    return SetInput(ci, FOUR_CHAR_CODE("PXMP"), in);
}

ComponentResult GraphicsExportSetInputPtr(GraphicsExportComponent ci, Ptr p, unsigned long size,
                                          ImageDescriptionHandle desc) {
    tb::ExportState in;
    in.data = p;
    in.dataSize = size;
    in.description = desc;
    return SetInput(ci, FOUR_CHAR_CODE("PTR "), in);
}

// Keeps a copy of the reference, so the caller may dispose of its own. For 'hndl' this copies the
// reference and not the handle it names, which must stay valid. Types other than 'hndl' and 'alis'
// are accepted here and fail with paramErr on the first read or write.
ComponentResult GraphicsExportSetOutputDataReference(GraphicsExportComponent ci, Handle dataRef,
                                                     OSType dataRefType) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    if (!dataRef || !IsHandleValid(dataRef)) return paramErr;
    Handle copy = dataRef;
    if (HandToHand(&copy) != noErr) return MemError();
    if (s->outputRef) DisposeHandle(s->outputRef);
    s->outputRef = copy;
    s->outputRefType = dataRefType;
    // The mark is a position in the old output, so a new one starts at 0.
    s->mark = 0;
    return noErr;
}

ComponentResult GraphicsExportSetSettingsFromAtomContainer(GraphicsExportComponent ci,
                                                           void* qtAtomContainer) {
    return CopySettingsIn(StateOf(ci), static_cast<Handle>(qtAtomContainer));
}

ComponentResult GraphicsExportGetSettingsAsAtomContainer(GraphicsExportComponent ci,
                                                         void* qtAtomContainerPtr) {
    return CopySettingsOut(StateOf(ci), static_cast<Handle*>(qtAtomContainerPtr));
}

// A depth of 0 takes the choice back, and the settings' depth applies again.
ComponentResult GraphicsExportSetDepth(GraphicsExportComponent ci, long depth) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    s->depth = depth;
    return noErr;
}

ComponentResult GraphicsExportGetDepth(GraphicsExportComponent ci, long* depth) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    if (!depth) return paramErr;
    *depth = s->depth ? s->depth : SettingsDepth(*s);
    return noErr;
}

// Checks the exporter, gets the pixels, encodes them in memory and then writes, so a failure in
// the input or the encoder leaves the output untouched.
ComponentResult GraphicsExportDoExport(GraphicsExportComponent ci, unsigned long* actualSizeWritten) {
    if (actualSizeWritten) *actualSizeWritten = 0;
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    if (!s->outputRef) return paramErr;
    if (s->subtype != FOUR_CHAR_CODE("BMPf") && s->subtype != FOUR_CHAR_CODE("JPEG") &&
        s->subtype != FOUR_CHAR_CODE("PNGf") && s->subtype != FOUR_CHAR_CODE("TIFF") &&
        s->subtype != FOUR_CHAR_CODE("PICT"))
        return badComponentSelector;
    std::vector<UInt8> px;
    short w = 0, h = 0;
    bool grey = false;
    // Fixed is 16.16, so this is 72 dpi; it stands when neither the input nor the settings give a
    // resolution.
    Fixed hRes = 72L << 16, vRes = 72L << 16;
    OSErr error = InputPixels(*s, &px, &w, &h, &grey, &hRes, &vRes);
    if (error != noErr) return error;
    // 40 asks for grey and another nonzero depth for colour, whatever the input is; 0 keeps what
    // InputPixels found. The BMP and PICT writers are not passed the grey flag.
    long depth = s->depth ? s->depth : SettingsDepth(*s);
    if (depth == 40)
        grey = true;
    else if (depth)
        grey = false;
    std::vector<UInt8> out;
    if (s->subtype == FOUR_CHAR_CODE("BMPf")) {
        out = MakeBMP(px, w, h);
    } else if (s->subtype == FOUR_CHAR_CODE("PICT")) {
        error = MakePICTFile(px, w, h, hRes, vRes, &out);
        if (error != noErr) return error;
    } else {
        tb::StillPixels in;
        in.argb = px.data();
        in.width = w;
        in.height = h;
        in.grey = grey;
        // Alpha is kept when 32 was asked for outright; a depth of 0 does not count, and JPEG has
        // no alpha channel.
        in.alpha = depth == 32 && s->subtype != FOUR_CHAR_CODE("JPEG");
        in.quality = SettingsQuality(*s);
        in.hRes = hRes;
        in.vRes = vRes;
        std::vector<UInt8> reso = VideData(s->settings, kReso);
        // The settings' resolution replaces the input's if the atom is two 4-byte Fixed values and
        // neither is zero. 0x012C0000 is 300 dpi.
        if (reso.size() == 8 && tb::ReadBE32(reso.data()) && tb::ReadBE32(reso.data() + 4)) {
            in.hRes = Fixed(tb::ReadBE32(reso.data()));
            in.vRes = Fixed(tb::ReadBE32(reso.data() + 4));
        }
        std::vector<UInt8> profile = VideData(s->settings, kIccp);
        // The structure holds pointers to these local vectors, so they must live until the writer
        // returns. With no profile in the settings it points to an empty vector.
        in.profile = &profile;
        std::vector<std::vector<UInt8>> markers;
        std::vector<UInt8> exif = VideData(s->settings, kExif);
        // A first byte of 1 in the 'exif' atom asks for the segment; a missing atom or another
        // value leaves it out.
        if (!exif.empty() && exif[0] == 1) markers.push_back(ExifSegment());
        in.markers = &markers;
        if (s->subtype == FOUR_CHAR_CODE("JPEG"))
            error = tb::WriteJPEGStill(in, &out);
        else if (s->subtype == FOUR_CHAR_CODE("PNGf"))
            error = tb::WritePNGStill(in, &out);
        else
            error = tb::WriteTIFFStill(in, &out);
        if (error != noErr) return error;
    }
    // Starts at 0 whatever the mark is, and truncates so that no tail of a longer earlier export
    // remains.
    error = WriteAt(*s, 0, out.data(), (unsigned long)out.size(), true);
    if (error != noErr) return error;
    // Left at the end of the image, so a following GraphicsExportWriteOutputData appends to it.
    s->mark = (unsigned long)out.size();
    if (actualSizeWritten) *actualSizeWritten = (unsigned long)out.size();
    return noErr;
}

ComponentResult GraphicsExportGetSettingsAsText(GraphicsExportComponent ci, Handle* theText) {
    if (!theText) return paramErr;
    *theText = nullptr;
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    const long quality = SettingsQuality(*s);
    // Each name covers the range from its threshold up to the next, so 700 reads as Normal and 100
    // as Minimum.
    const char* name = quality >= 1024  ? "Lossless"
                       : quality >= 768 ? "High"
                       : quality >= 512 ? "Normal"
                       : quality >= 256 ? "Low"
                                        : "Minimum";
    char text[96];
    int n = std::snprintf(text, sizeof text, "Quality: %s\rDepth: %ld\r", name, SettingsDepth(*s));
    // Sized to the n characters without the closing zero byte, so readers must use the handle's
    // size.
    Handle h = NewHandle(n);
    if (!h) return MemError();
    std::memcpy(*h, text, size_t(n));
    *theText = h;
    return noErr;
}

ComponentResult GraphicsExportSetCompressionQuality(GraphicsExportComponent ci, UInt32 spatialQuality) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    s->quality = long(spatialQuality);
    // Kept as a separate flag because 0 is a quality a caller may ask for.
    s->qualitySet = true;
    return noErr;
}

ComponentResult GraphicsExportGetCompressionQuality(GraphicsExportComponent ci, UInt32* spatialQuality) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    if (!spatialQuality) return paramErr;
    *spatialQuality = UInt32(SettingsQuality(*s));
    return noErr;
}

// Reads at the given offset and neither uses nor moves the mark.
ComponentResult GraphicsExportReadOutputData(GraphicsExportComponent ci, void* dataPtr,
                                             unsigned long dataOffset, unsigned long dataSize) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    return ReadAt(*s, dataOffset, dataPtr, dataSize);
}

ComponentResult GraphicsExportWriteOutputData(GraphicsExportComponent ci, const void* dataPtr,
                                              unsigned long dataSize) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    if (!dataPtr && dataSize) return paramErr;
    // Writes over what is at the mark and does not truncate. From mark 0, writes of 100 and 50
    // bytes leave it at 150; a failed write leaves it where it was, so the caller can try again.
    OSErr error = WriteAt(*s, s->mark, dataPtr, dataSize, false);
    if (error == noErr) s->mark += dataSize;
    return error;
}

// The position is stored unchecked; an offset the output cannot take shows up as an error at the
// next write.
ComponentResult GraphicsExportSetOutputMark(GraphicsExportComponent ci, unsigned long mark) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    s->mark = mark;
    return noErr;
}

ComponentResult GraphicsExportGetOutputMark(GraphicsExportComponent ci, unsigned long* mark) {
    tb::ExportState* s = StateOf(ci);
    if (!s) return badComponentInstance;
    if (!mark) return paramErr;
    *mark = s->mark;
    return noErr;
}

// Passing MovieExportType makes StateOf refuse a graphics exporter's instance here, just as the
// calls above refuse a movie exporter's.
ComponentResult MovieExportGetSettingsAsAtomContainer(ComponentInstance ci, Handle* settings) {
    return CopySettingsOut(StateOf(ci, MovieExportType), settings);
}

ComponentResult MovieExportSetSettingsFromAtomContainer(ComponentInstance ci, Handle settings) {
    return CopySettingsIn(StateOf(ci, MovieExportType), settings);
}
