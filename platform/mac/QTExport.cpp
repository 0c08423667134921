// Movie export settings as text, and images exported through graphics exporters with the settings
// the caller asked for (thumbnail, Exif, tags, profile, resolution, depth) and IPTC in JPEG output.
#include "imaging/QTExport.h"

#include <algorithm>
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "framework/FourD.h"
#include "framework/utils/StringUtils.h"
#include "imaging/AtomPaths.h"
#include "imaging/ComponentUtils.h"
#include "imaging/Handles.h"
#include "imaging/NavExport.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/QTCatalogues.h"

// Size written into the thumbnail setting of each export. Both are read at export time, so a
// change affects the next export.
long gExportExifThumbWidth = 160;
long gExportExifThumbHeight = 120;

namespace {

constexpr OSType kVide = FOUR_CHAR_CODE("vide"), kSptl = FOUR_CHAR_CODE("sptl");
constexpr OSType kThum = FOUR_CHAR_CODE("thum"), kExif = FOUR_CHAR_CODE("exif"),
                 kMeta = FOUR_CHAR_CODE("meta");
constexpr OSType kIccp = FOUR_CHAR_CODE("iccp"), kReso = FOUR_CHAR_CODE("reso"),
                 kIptc = FOUR_CHAR_CODE("iptc");
constexpr OSType kJPEG = FOUR_CHAR_CODE("JPEG"), kTIFF = FOUR_CHAR_CODE("TIFF");

// Assembles the value byte by byte, so the result doesn't depend on the processor's byte order.
// Atom data is kept big-endian, and the parsing below relies on that.
UInt32 BE32(const UInt8* p) {
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | p[3];
}
void PutBE32(UInt8* p, UInt32 v) {
    p[0] = UInt8(v >> 24);
    p[1] = UInt8(v >> 16);
    p[2] = UInt8(v >> 8);
    p[3] = UInt8(v);
}

// Matches QuickTime's named quality constants exactly. A value between them, such as 600, gives
// "Unknown Quality" and isn't rounded to a neighbour.
const char* QualityName(long quality) {
    switch (quality) {
    case 0:
        return "Min Quality";
    case 256:
        return "Low Quality";
    case 512:
        return "Normal Quality";
    case 768:
        return "High Quality";
    case 1023:
        return "Max Quality";
    case 1024:
        return "Lossless Quality";
    default:
        return "Unknown Quality";
    }
}

// Finds the first video settings atom at the container's root. The result 0 means none; with
// create set, it means that the insertion failed too.
QTAtom FindVide(QTAtomContainer settings, bool create) {
    QTAtom vide = QTFindChildByIndex(settings, kParentAtomIsContainer, kVide, 1, nullptr);
    if (!vide && create &&
        QTInsertChild(settings, kParentAtomIsContainer, kVide, 0, 1, 0, nullptr, &vide) != noErr)
        vide = 0;
    return vide;
}

// Sets the first child of that type under the atom, creating it when missing.
OSErr SetChild(QTAtomContainer settings, QTAtom parent, OSType type, const void* data, long size) {
    // Replacing the data of an existing atom avoids a second child of the same type, which the
    // lookups by index 1 would never reach.
    QTAtom atom = QTFindChildByIndex(settings, parent, type, 1, nullptr);
    if (atom) return QTSetAtomData(settings, atom, size, data);
    return QTInsertChild(settings, parent, type, 0, 1, size, data, nullptr);
}

// Removes just the first child of the type; when there is none, nothing happens and no error is
// reported.
void RemoveChild(QTAtomContainer settings, QTAtom parent, OSType type) {
    QTAtom atom = QTFindChildByIndex(settings, parent, type, 1, nullptr);
    if (atom) QTRemoveAtom(settings, atom);
}

// Returns 0 when the component can't be identified. That matches neither JPEG nor TIFF, so the
// Exif and IPTC steps are then skipped.
OSType ExporterSubtype(GraphicsExportComponent exporter) {
    ComponentDescription d;
    Component c = QTUtils_GetComponentFromInstance(exporter);
    if (!c || Vtx_GetComponentInfo(c, &d, nullptr, nullptr, nullptr) != noErr) return 0;
    return d.componentSubType;
}

// Whether some user-data item's type begins with one of the two-character prefixes.
bool HasItemWithPrefix(UserData userData, const UInt16* prefixes, int count) {
    // Type 0 starts the walk and also ends it. The upper 16 bits of a type are its first two
    // characters: 0x65780001 shifted right by 16 gives 0x6578, which matches the first prefix used
    // below.
    for (OSType type = OSType(GetNextUserDataType(userData, 0)); type;
         type = OSType(GetNextUserDataType(userData, type)))
        for (int i = 0; i < count; ++i)
            if (UInt16(type >> 16) == prefixes[i]) return true;
    return false;
}

// Decides from the request alone whether Exif is wanted; ExportToDataRefCanEnableExif then decides
// whether the depth permits it. For JPEG the thumbnail flag counts only when no metadata is to be
// exported; otherwise a matching user-data item is required. TIFF needs metadata in either case
// and accepts one prefix fewer.
bool ExportToDataRefShouldEnableExif(const GraphicInput* input, GraphicsExportComponent exporter,
                                     unsigned long flags) {
    const OSType subtype = ExporterSubtype(exporter);
    const bool metadata = (flags & kExportMetadata) && input->userData;
    if (subtype == kJPEG) {
        const UInt16 prefixes[] = {0x6578, 0x6770, 0x7469};
        if (metadata) return HasItemWithPrefix(input->userData, prefixes, 3);
        return (flags & kExportThumbnail) != 0;
    }
    if (subtype == kTIFF) {
        const UInt16 prefixes[] = {0x6578, 0x6770};
        return metadata && HasItemWithPrefix(input->userData, prefixes, 2);
    }
    return false;
}

bool ExportToDataRefCanEnableExif(const GraphicInput* input, GraphicsExportComponent exporter,
                                  QTAtomContainer settings) {
    const OSType subtype = ExporterSubtype(exporter);
    if (subtype != kJPEG && subtype != kTIFF) return false;
    // A depth of 40 is QuickTime's code for 8-bit grey, for which Exif is not switched on. The
    // depth in the settings takes precedence; the input's own depth is consulted only when the
    // settings leave it at 0.
    short depth = GetExportSettingsDepth(settings, 0);
    if (depth == 40) return false;
    if (depth == 0 && GetGraphicInputDepth(input) == 40) return false;
    return true;
}

// Writes three big-endian 32-bit values: on or off, width, height. With the default size and the
// flag set they are 1, 160 and 120. The atom is written even when the flag is clear, so that a 1
// left in reused settings is overwritten.
OSErr ApplyThumbnailSetting(QTAtomContainer settings, QTAtom vide, unsigned long flags) {
    UInt8 data[12];
    PutBE32(data, (flags & kExportThumbnail) ? 1 : 0);
    PutBE32(data + 4, UInt32(gExportExifThumbWidth));
    PutBE32(data + 8, UInt32(gExportExifThumbHeight));
    return SetChild(settings, vide, kThum, data, sizeof data);
}

OSErr ApplyExifSetting(QTAtomContainer settings, QTAtom vide) {
    const UInt8 on = 1;
    return SetChild(settings, vide, kExif, &on, 1);
}

void RemoveExifSetting(QTAtomContainer settings, QTAtom vide) {
    RemoveChild(settings, vide, kExif);
}

OSErr ApplyTagSetting(QTAtomContainer settings, QTAtom vide, const GraphicInput* input, unsigned long flags) {
    // Reused settings may still hold the tags of an earlier image, so the atom is removed when no
    // metadata is to be written.
    if (!(flags & kExportMetadata) || !input->userData) {
        RemoveChild(settings, vide, kMeta);
        return noErr;
    }
    Handle flat = NewHandle(0);
    if (!flat) return MemError();
    OSErr error = PutUserDataIntoHandle(input->userData, flat);
    if (error == noErr) {
        // SetChild gets a raw pointer into the handle while it may allocate memory in the
        // container, so the block must not move meanwhile.
        HLock(flat);
        error = SetChild(settings, vide, kMeta, *flat, long(GetHandleSize(flat)));
    }
    DisposeHandle(flat);
    return error;
}

OSErr ApplyProfileSetting(QTAtomContainer settings, QTAtom vide, const GraphicInput* input,
                          unsigned long flags) {
    // As with the tags, a profile left in reused settings is removed when embedding is off or the
    // input has no profile data, so that it can't end up in a different image.
    if (!(flags & kExportEmbedProfile) || !input->profile || !*input->profile) {
        RemoveChild(settings, vide, kIccp);
        return noErr;
    }
    HLock(input->profile);
    OSErr error = SetChild(settings, vide, kIccp, *input->profile, long(GetHandleSize(input->profile)));
    HUnlock(input->profile);
    return error;
}

bool HasResolutionSetting(QTAtomContainer settings, QTAtom vide) {
    return QTFindChildByIndex(settings, vide, kReso, 1, nullptr) != 0;
}

// Stores horizontal, then vertical resolution as big-endian Fixed values; 72 dpi is 0x00480000.
// Called only when the settings have no resolution yet, so one given by the caller wins.
OSErr ApplyResolutionSetting(QTAtomContainer settings, QTAtom vide, const GraphicInput* input) {
    Fixed h = 0, v = 0;
    GetGraphicInputRes(input, &h, &v);
    UInt8 data[8];
    PutBE32(data, UInt32(h));
    PutBE32(data + 4, UInt32(v));
    return SetChild(settings, vide, kReso, data, sizeof data);
}

void RemoveResolutionSetting(QTAtomContainer settings, QTAtom vide) {
    RemoveChild(settings, vide, kReso);
}

// Builds the settings for one export on a private container and hands them to the exporter. The
// caller's handle is only read here; RetrieveExportToDataRefSettings updates it after the export.
// The steps stop at the first error, but the container is disposed in either case.
OSErr ApplyExportToDataRefSettings(const GraphicInput* input, GraphicsExportComponent exporter,
                                   Handle* settings, unsigned long flags) {
    QTAtomContainer container = nullptr;
    OSErr error;
    if (settings && *settings) {
        container = *settings;
        // HandToHand replaces the variable with a handle to a copy. If it fails, there is no copy
        // to dispose and the original still belongs to the caller, hence the direct return.
        error = HandToHand(&container);
        if (error != noErr) return error;
    } else {
        error = OSErr(GraphicsExportGetSettingsAsAtomContainer(exporter, &container));
        if (error != noErr) return error;
    }
    QTAtom vide = FindVide(container, true);
    if (!vide) error = invalidAtomErr;
    if (error == noErr) error = ApplyThumbnailSetting(container, vide, flags);
    // The depth is read from the container being built, so a depth chosen by the caller can rule
    // Exif out even if the input itself would allow it.
    if (error == noErr && ExportToDataRefShouldEnableExif(input, exporter, flags) &&
        ExportToDataRefCanEnableExif(input, exporter, container))
        error = ApplyExifSetting(container, vide);
    if (error == noErr) error = ApplyTagSetting(container, vide, input, flags);
    if (error == noErr) error = ApplyProfileSetting(container, vide, input, flags);
    if (error == noErr && !HasResolutionSetting(container, vide))
        error = ApplyResolutionSetting(container, vide, input);
    if (error == noErr) error = OSErr(GraphicsExportSetSettingsFromAtomContainer(exporter, container));
    QTDisposeAtomContainer(container);
    return error;
}

// Returns the exporter's settings to the caller for reuse, without the values derived from this
// particular input. It reports noErr even when the settings can't be fetched or stored, so a
// finished export doesn't fail because of them.
OSErr RetrieveExportToDataRefSettings(const GraphicInput* input, GraphicsExportComponent exporter,
                                      Handle* settings, unsigned long flags, bool depthInherited) {
    if (!settings) return noErr;
    QTAtomContainer container = nullptr;
    if (GraphicsExportGetSettingsAsAtomContainer(exporter, &container) != noErr || !container) return noErr;
    if (QTAtom vide = FindVide(container, false)) {
        if (ExportToDataRefShouldEnableExif(input, exporter, flags) &&
            ExportToDataRefCanEnableExif(input, exporter, container))
            RemoveExifSetting(container, vide);
        // A depth of 0 means "take it from the input". Restoring it keeps the depth of this image
        // from being forced on the next one exported with the same settings.
        if (depthInherited) SetExportSettingsDepth(container, vide, 0);
        // Without this, HasResolutionSetting would find this image's resolution next time and the
        // next input's own would not be applied.
        RemoveResolutionSetting(container, vide);
    }
    const Size size = GetHandleSize(container);
    if (size > 0) {
        // The handle is resized or created first and its master pointer read afterwards, since
        // resizing can move the block.
        if (ResizeOrNewQTMLHandle(settings, size) == noErr) std::memcpy(**settings, *container, size_t(size));
    }
    QTDisposeAtomContainer(container);
    return noErr;
}

// Reads bytes of the exporter's output.
OSErr ReadOutput(GraphicsExportComponent exporter, unsigned long offset, void* data, unsigned long size) {
    return OSErr(GraphicsExportReadOutputData(exporter, data, offset, size));
}

// Inserts the first IPTC item as an APP13 segment just before the start-of-scan marker of the
// written JPEG. The caller must have checked that user data is present. Other formats return noErr
// untouched; a failure here makes the whole export fail.
OSErr PostExportToDataRefInjectIPTC(const GraphicInput* input, GraphicsExportComponent exporter,
                                    unsigned long exportedSize) {
    if (ExporterSubtype(exporter) != kJPEG) return noErr;
    Handle iptc = NewHandle(0);
    if (!iptc) return MemError();
    OSErr error = GetUserData(input->userData, iptc, kIptc, 1);
    const long iptcSize = error == noErr ? long(GetHandleSize(iptc)) : 0;
    Ptr head = nullptr, tail = nullptr;
    unsigned long p = 0;
    if (error == noErr && iptcSize > 0) {
        UInt8 b[2];
        error = OSErr(GraphicsExportSetOutputMark(exporter, 0));
        if (error == noErr) error = ReadOutput(exporter, 0, b, 2);
        if (error == noErr && (b[0] != 0xFF || b[1] != 0xD8)) error = userDataItemNotFound;
        // The walk starts behind the two-byte start-of-image marker and goes from segment to
        // segment. An output that ends before a scan marker turns up stops it through the read
        // error.
        unsigned long offset = 2;
        while (error == noErr) {
            UInt8 c = 0;
            while ((error = ReadOutput(exporter, offset, &c, 1)) == noErr && c != 0xFF)
                ++offset;
            if (error != noErr) break;
            p = offset;
            // A marker may be preceded by several 0xFF fill bytes. Afterwards p is the position of
            // the last 0xFF and offset that of the marker code. With FF E0 at position 2, p is 2
            // and offset 3.
            while ((error = ReadOutput(exporter, offset, &c, 1)) == noErr && c == 0xFF)
                p = offset++;
            if (error != noErr) break;
            ++offset; // past the marker code
            // The start-of-scan marker ends the header segments. Leaving here keeps p on its 0xFF,
            // which is where the new segment goes.
            if (c == 0xDA) break;
            UInt8 len[2];
            error = ReadOutput(exporter, offset, len, 2);
            if (error != noErr) break;
            // The big-endian length includes its own two bytes, so anything below 2 is invalid. A
            // segment at 2 with length 16 has its length field at 4, and the next marker is looked
            // for at 20.
            const unsigned long length = (unsigned long)(len[0] << 8 | len[1]);
            if (length < 2) error = codecBadDataErr;
            offset += length;
        }
        // A JPEG segment's length field has 16 bits and here covers itself, the 14-byte signature
        // and the data, so at most 65519 bytes of IPTC fit.
        if (error == noErr && (p + 2 > exportedSize || iptcSize + 16 > 0xFFFF)) error = codecBadDataErr;
        if (error == noErr) {
            // Everything before and after the insertion point is read into memory before the first
            // write, because the longer output overwrites the place where the tail was.
            head = NewPtr(Size(p));
            tail = NewPtr(Size(exportedSize - p));
            if (!head || !tail) error = memFullErr;
        }
        if (error == noErr) error = ReadOutput(exporter, 0, head, p);
        if (error == noErr) error = ReadOutput(exporter, p, tail, exportedSize - p);
        // Writes continue from the output mark, so it goes back to the start once and the four
        // parts follow one another. With p at 600, 5000 bytes exported and 100 bytes of IPTC, the
        // tail moves from 600 to 718 and the output grows to 5118.
        if (error == noErr) error = OSErr(GraphicsExportSetOutputMark(exporter, 0));
        if (error == noErr) error = OSErr(GraphicsExportWriteOutputData(exporter, head, p));
        // The marker's two bytes are not part of the length, hence 16 and not 18. For 100 bytes of
        // IPTC the field holds 116, or 00 74. The signature's 14 bytes include its terminating
        // zero.
        UInt8 segment[4 + 14] = {0xFF, 0xED, UInt8((iptcSize + 16) >> 8), UInt8(iptcSize + 16)};
        std::memcpy(segment + 4, "Photoshop 3.0", 14);
        if (error == noErr) error = OSErr(GraphicsExportWriteOutputData(exporter, segment, sizeof segment));
        if (error == noErr) {
            HLock(iptc);
            error = OSErr(GraphicsExportWriteOutputData(exporter, *iptc, (unsigned long)iptcSize));
        }
        if (error == noErr) error = OSErr(GraphicsExportWriteOutputData(exporter, tail, exportedSize - p));
    }
    if (head) DisposePtr(head);
    if (tail) DisposePtr(tail);
    DisposeHandle(iptc);
    return error;
}

// The input's image description, made here (*made true) or the caller's.
ImageDescriptionHandle InputDescription(const GraphicInput* input, bool* made) {
    *made = false;
    ImageDescriptionHandle d = nullptr;
    // GWorlds and PixMaps get a new description that the caller must dispose, while a pointer
    // input lends its own. An importer input falls to the default and yields null, so its depth is
    // reported as 0.
    switch (input->kind) {
    case kGraphicInputGWorld:
        if (input->source && MakeImageDescriptionForPixMap(
                                 GetGWorldPixMap(static_cast<GWorldPtr>(input->source)), &d) == noErr)
            *made = true;
        break;
    case kGraphicInputPixMap:
        if (input->source &&
            MakeImageDescriptionForPixMap(static_cast<PixMapHandle>(input->source), &d) == noErr)
            *made = true;
        break;
    case kGraphicInputPtr:
        d = input->description;
        break;
    default:
        break;
    }
    // A handle whose master pointer is null can't be read and is treated as no description. If it
    // was made here it is disposed and *made reset, so callers never free it again.
    return d && *d ? d
                   : (*made && d ? (DisposeHandle(reinterpret_cast<Handle>(d)), *made = false, nullptr)
                                 : nullptr);
}

} // namespace

// Connects the source to the exporter according to its kind. Raw memory also needs its size and an
// image description, as nothing in the pointer tells its layout. The input must not be null; an
// unknown kind gives paramErr.
OSErr SetExporterInput(const GraphicInput* input, GraphicsExportComponent exporter) {
    switch (input->kind) {
    case kGraphicInputImporter:
        return OSErr(
            GraphicsExportSetInputGraphicsImporter(exporter, static_cast<ComponentInstance>(input->source)));
    case kGraphicInputGWorld:
        return OSErr(GraphicsExportSetInputGWorld(exporter, static_cast<GWorldPtr>(input->source)));
    case kGraphicInputPtr:
        return OSErr(GraphicsExportSetInputPtr(exporter, static_cast<Ptr>(input->source),
                                               (unsigned long)input->size, input->description));
    case kGraphicInputPixMap:
        return OSErr(GraphicsExportSetInputPixmap(exporter, static_cast<PixMapHandle>(input->source)));
    default:
        return paramErr;
    }
}

// Composes a line such as "Codec: 'name', Depth: 24, High Quality, Frame Rate: 24.00" from the
// exporter's spatial and temporal settings. A missing atom just leaves its part out, so noErr can
// come with an empty text. On the earlier errors the buffer is not touched.
OSErr QTUtils_GetMovieExportSettingsAsText(ComponentInstance exporter, char* text, long size) {
    if (!exporter || !text || size < 1) return paramErr;
    QTAtomContainer settings = nullptr;
    OSErr error = OSErr(MovieExportGetSettingsAsAtomContainer(exporter, &settings));
    if (error != noErr) return error;
    if (!settings || !QTAtomUtils::IsValidContainerHeader(*settings)) {
        if (settings) QTDisposeAtomContainer(settings);
        return paramErr;
    }
    text[0] = 0;
    UInt8 sptl[14];
    long got = sizeof sptl;
    long atomSize = 0;
    // The exact size is required because the fields are read at fixed offsets: codec type at 0,
    // depth at 8, quality at 10.
    if (QTAtomUtils::GetSize(settings, "/vide:1/sptl:1", &atomSize) == noErr && atomSize == 14 &&
        QTAtomUtils::GetData(settings, "/vide:1/sptl:1", sptl, &got) == noErr && got == 14) {
        const OSType codec = BE32(sptl);
        const short depth = short(sptl[8] << 8 | sptl[9]);
        const long quality = long(BE32(sptl + 10));
        char name[256] = {};
        // The zero fields act as wildcards, so the first image compressor of this codec type is
        // found, whoever made it.
        ComponentDescription want = {FOUR_CHAR_CODE("imco"), codec, 0, 0, 0};
        Component c = FindNextComponent(nullptr, &want);
        Handle nameHandle = c ? NewHandle(0) : nullptr;
        if (nameHandle && Vtx_GetComponentInfo(c, &want, nameHandle, nullptr, nullptr) == noErr &&
            GetHandleSize(nameHandle) > 0) {
            const UInt8 length = UInt8(**nameHandle);
            // The name is a Pascal string; its length byte is limited to what the handle really
            // holds. At most 255 bytes are copied into the zeroed 256, so the name stays
            // terminated.
            const long n = std::min<long>(length, long(GetHandleSize(nameHandle)) - 1);
            std::memcpy(name, *nameHandle + 1, size_t(n));
        }
        if (nameHandle) DisposeHandle(nameHandle);
        // With no component name to show, the four characters of the codec type stand in; the
        // bytes after them are already zero.
        if (!name[0]) PutBE32(reinterpret_cast<UInt8*>(name), codec);
        AppendFormatedText(text, size, "Codec: '%s', Depth: %2d, %s,", name, int(depth),
                           QualityName(quality));
    }
    UInt8 tprl[12];
    got = sizeof tprl;
    if (long(std::strlen(text)) < size - 2 &&
        QTAtomUtils::GetSize(settings, "/vide:1/tprl:1", &atomSize) == noErr && atomSize == 12 &&
        QTAtomUtils::GetData(settings, "/vide:1/tprl:1", tprl, &got) == noErr && got == 12) {
        // The frame rate is a 16.16 Fixed value: 0x00180000 divided by 65536 gives 24.00. Zero
        // means that no rate was set and is shown as "Best".
        const Fixed rate = Fixed(BE32(tprl + 4));
        if (rate)
            AppendFormatedText(text, size, " Frame Rate: %3.2f", double(rate) / 65536.0);
        else
            AppendFormatedText(text, size, " Frame Rate: Best");
    }
    const size_t length = std::strlen(text);
    // The codec part ends in a comma for the frame rate to follow. If none was added, the comma is
    // cut off.
    if (length && text[length - 1] == ',') text[length - 1] = 0;
    QTDisposeAtomContainer(settings);
    return noErr;
}

// Passing 0 for vide makes the function look the atom up itself. The result 0 stands for an unset
// depth as well as for missing or malformed settings; callers treat them alike and use the input's
// depth. Bytes 00 18 at offset 8 give 24.
short GetExportSettingsDepth(QTAtomContainer settings, QTAtom vide) {
    if (!settings) return 0;
    if (!vide) vide = FindVide(settings, false);
    if (!vide) return 0;
    QTAtom sptl = QTFindChildByIndex(settings, vide, kSptl, 1, nullptr);
    UInt8 data[14];
    long got = sizeof data;
    if (!sptl || QTAtomUtils::GetData(settings, sptl, data, &got) != noErr || got != 14) return 0;
    return short(data[8] << 8 | data[9]);
}

// Rewrites just the two depth bytes and stores the other twelve as read. Settings without a usable
// spatial atom are left as they are, with noErr, because they already count as having no depth.
OSErr SetExportSettingsDepth(QTAtomContainer settings, QTAtom vide, short depth) {
    if (!settings) return paramErr;
    if (!vide) vide = FindVide(settings, false);
    if (!vide) return noErr;
    QTAtom sptl = QTFindChildByIndex(settings, vide, kSptl, 1, nullptr);
    UInt8 data[14];
    long got = sizeof data;
    if (!sptl || QTAtomUtils::GetData(settings, sptl, data, &got) != noErr || got != 14) return noErr;
    data[8] = UInt8(UInt16(depth) >> 8);
    data[9] = UInt8(depth);
    return QTSetAtomData(settings, sptl, sizeof data, data);
}

// Opens an exporter instance for this one export and closes it whatever the outcome. The input is
// connected before the settings are applied.
OSErr QTUtils_ExportToDataRef(const GraphicInput* input, Handle dataRef, OSType dataRefType,
                              Component exporter, Handle* settings, unsigned long flags) {
    if (!input) return paramErr;
    ComponentInstance instance = nullptr;
    OSErr error = OSErr(OpenAComponent(exporter, &instance));
    if (error != noErr) return error;
    error = SetExporterInput(input, instance);
    if (error == noErr)
        error = QTUtils_ExportToDataRefWithExporter(input, dataRef, dataRefType, instance, settings, flags);
    CloseComponent(instance);
    return error;
}

OSErr QTUtils_ExportToDataRefWithExporter(const GraphicInput* input, Handle dataRef, OSType dataRefType,
                                          GraphicsExportComponent exporter, Handle* settings,
                                          unsigned long flags) {
    if (!input || !exporter) return paramErr;
    OSErr error = OSErr(GraphicsExportSetOutputDataReference(exporter, dataRef, dataRefType));
    if (error != noErr) return error;
    // Must be determined before the settings are applied and the depth is set, as the exporter
    // would afterwards report the input's depth as if it had been chosen.
    bool inherited;
    if (settings && *settings)
        inherited = GetExportSettingsDepth(*settings, 0) == 0;
    else {
        QTAtomContainer current = nullptr;
        inherited = GraphicsExportGetSettingsAsAtomContainer(exporter, &current) == noErr &&
                    GetExportSettingsDepth(current, 0) == 0;
        if (current) QTDisposeAtomContainer(current);
    }
    const bool iptc =
        (flags & kExportMetadata) && input->userData && CountUserDataType(input->userData, kIptc) > 0;
    error = ApplyExportToDataRefSettings(input, exporter, settings, flags);
    // Comes after the settings, since applying a container with depth 0 would undo it.
    if (inherited) GraphicsExportSetDepth(exporter, GetGraphicInputDepth(input));
    if (error != noErr) return error;
    unsigned long written = 0;
    error = OSErr(GraphicsExportDoExport(exporter, &written));
    // Stopping the export from its progress display is reported like cancelling a dialog, so
    // callers have one code to test.
    if (error == codecAbortErr) error = userCanceledErr;
    // The IPTC can only be inserted into finished output, and the settings are fetched last, when
    // all writing has succeeded.
    if (error == noErr && iptc) error = PostExportToDataRefInjectIPTC(input, exporter, written);
    if (error == noErr) error = RetrieveExportToDataRefSettings(input, exporter, settings, flags, inherited);
    return error;
}

// Exports into memory. A handle already in *out is disposed first and *out set to null, so after
// an error the caller has nothing to free; on noErr it owns the new handle.
OSErr QTUtils_ExportToHandle(const GraphicInput* input, Handle* out, OSType fileType, Handle* settings,
                             unsigned long flags) {
    if (!input || !out) return paramErr;
    if (*out) DisposeHandle(*out);
    *out = nullptr;
    Component exporter = QTUtils_GetComponent(GraphicsExporterComponentType, fileType);
    if (!exporter) return cantFindHandler;
    Handle data = nullptr;
    OSErr error = NewQTMLHandle(&data, 0, false);
    Handle ref = nullptr;
    if (error == noErr) error = NewQTMLHandle(&ref, Size(sizeof(Handle)), false);
    if (error == noErr) {
        // A handle data reference is a handle whose contents are the target handle. The exporter
        // may resize the data, because the handle value itself stays the same.
        std::memcpy(*ref, &data, sizeof(Handle));
        error = QTUtils_ExportToDataRef(input, ref, FOUR_CHAR_CODE("hndl"), exporter, settings, flags);
    }
    if (ref) DisposeHandle(ref);
    if (error == noErr)
        *out = data;
    else if (data)
        DisposeHandle(data);
    return error;
}

OSErr QTUtils_ExportToFile(const GraphicInput* input, const FSSpec* file, OSType fileType, Handle* settings,
                           unsigned long flags) {
    if (!input || !file) return paramErr;
    Component exporter = QTUtils_GetComponent(GraphicsExporterComponentType, fileType);
    if (!exporter) return cantFindHandler;
    // An existing file is deleted before the export, so it is gone even if the export then fails.
    // That it didn't exist is no error.
    OSErr error = FSpDelete(file);
    if (error != noErr && error != fnfErr) return error;
    AliasHandle alias = nullptr;
    // The target was just deleted, so fnfErr is the expected answer here; the alias is usable all
    // the same.
    error = QTNewAlias(file, &alias, true);
    if ((error != noErr && error != fnfErr) || !alias) {
        if (alias) QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
        return error;
    }
    error = QTUtils_ExportToDataRef(input, reinterpret_cast<Handle>(alias), FOUR_CHAR_CODE("alis"), exporter,
                                    settings, flags);
    QTMLDisposeHandle(reinterpret_cast<Handle>(alias));
    // Removes a partly written file after a failed or cancelled export.
    if (error != noErr) FSpDelete(file);
    return error;
}

OSErr QTUtils_ExportToFileWithPrompt(const GraphicInput* input, ConstStr255Param windowTitle,
                                     ConstStr255Param defaultName, FSSpec* file, OSType* fileType,
                                     Handle* settings, unsigned long flags) {
    if (!input) return paramErr;
    // Cleared first, so that after cancelling the caller finds an empty spec and not the previous
    // file.
    if (file) {
        file->vRefNum = 0;
        file->parID = 0;
        file->name[0] = 0;
    }
    // The dialog works on a copy, so that a failed export leaves the caller's settings as they were.
    Handle chosenSettings = nullptr;
    if (settings && *settings) {
        chosenSettings = *settings;
        if (OSErr error = HandToHand(&chosenSettings)) return error;
    }
    OSType type = fileType ? *fileType : 0;
    FSSpec chosen;
    std::memset(&chosen, 0, sizeof chosen);
    OSErr error =
        FourD::IsVersion11OrLater()
            ? ThreadedNavExportImageDialog(input, defaultName, windowTitle, &type, &chosen, &chosenSettings)
            : NavExportImageDialog(input, defaultName, windowTitle, &type, &chosen, &chosenSettings);
    Handle exportSettings = nullptr;
    if (error == noErr && chosenSettings) {
        exportSettings = chosenSettings;
        error = HandToHand(&exportSettings);
        // After a failed copy the variable may still equal chosenSettings; without the reset, the
        // same handle would be disposed twice at the end.
        if (error != noErr) exportSettings = nullptr;
    }
    if (error == noErr) error = QTUtils_ExportToFile(input, &chosen, type, &exportSettings, flags);
    // Only a completed export changes the caller's file, type and settings.
    if (error == noErr) {
        if (file) *file = chosen;
        if (fileType) *fileType = type;
        if (settings) {
            if (*settings) DisposeHandle(*settings);
            *settings = exportSettings;
            // Ownership has passed to the caller, so the cleanup below must not see this handle.
            // Without a settings argument it is disposed there.
            exportSettings = nullptr;
        }
    }
    if (exportSettings) DisposeHandle(exportSettings);
    if (chosenSettings) DisposeHandle(chosenSettings);
    return error;
}

// Returns 0 when the input is null or has no image description, as with importer inputs.
short GetGraphicInputDepth(const GraphicInput* input) {
    if (!input) return 0;
    bool made = false;
    ImageDescriptionHandle d = InputDescription(input, &made);
    if (!d) return 0;
    short depth = COffscreenUtils::GetImageDepth(d);
    if (made) DisposeHandle(reinterpret_cast<Handle>(d));
    return depth;
}

void GetGraphicInputRes(const GraphicInput* input, Fixed* hRes, Fixed* vRes) {
    // 0x480000 is 72.0 as a Fixed value (0x48 is 72), the resolution used when the input has no
    // description. Either result pointer may be null.
    Fixed h = 0x480000, v = 0x480000;
    bool made = false;
    ImageDescriptionHandle d = input ? InputDescription(input, &made) : nullptr;
    if (d) {
        h = (*d)->hRes;
        v = (*d)->vRes;
        if (made) DisposeHandle(reinterpret_cast<Handle>(d));
    }
    if (hRes) *hRes = h;
    if (vRes) *vRes = v;
}
