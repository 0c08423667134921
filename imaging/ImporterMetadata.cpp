// What an importer's image file says about itself: its metadata list, its colour profile and the
// profile's name, the roles of the images of a multi-image file and the pages built on them, the
// embedded thumbnail, and the Photoshop segments (APP13) of a JPEG stream.
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/KPlug.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/QTCatalogues.h"

namespace {

constexpr OSErr kNoImporter = OSErr(0x8001);
// The user data type whose items hold the role codes of an image, read by RolesOf and
// IsIndexedImageOfType and written by SetImageIndexInfo.
constexpr OSType kRole = FOUR_CHAR_CODE("nth?");
constexpr OSErr kNotJPEG = -2026;    // the data do not start with a start-of-image marker
constexpr OSErr kBadSegment = -8969; // a segment length below 2
constexpr long kDontColorMatch = 8;  // the importer flag that keeps colour matching off

bool IsText(OSType type) {
    return (type >> 24) == 0xA9;
}

// Item `index` of that type into h, as text for a text item.
OSErr ReadItem(UserData list, OSType type, long index, Handle h) {
    // Text items are stored with their own length and language fields; GetUserDataText strips
    // these, while GetUserData would return them as part of the bytes. Indexes count from 1.
    return IsText(type) ? GetUserDataText(list, h, type, index, 0) : GetUserData(list, h, type, index);
}

// One role code becomes one bit, so several roles of an image can be combined. An unknown code
// gives 0 and so changes nothing when it is combined.
unsigned long RoleFlag(UInt32 code) {
    switch (code) {
    case FOUR_CHAR_CODE("n=th"):
        return kIndexedImageThumbnail;
    case FOUR_CHAR_CODE("n=ly"):
        return kIndexedImageLayer;
    case FOUR_CHAR_CODE("n=pg"):
        return kIndexedImagePage;
    case FOUR_CHAR_CODE("n=rs"):
        return kIndexedImageResolution;
    default:
        return 0;
    }
}

// The codes are stored big-endian whatever the host's order: the bytes 6E 3D 70 67 give
// 0x6E3D7067, which is 'n=pg'. The casts widen each byte before its shift, so the top byte does
// not run into the sign bit of an int.
UInt32 BE32(const void* p) {
    const UInt8* b = static_cast<const UInt8*>(p);
    return UInt32(b[0]) << 24 | UInt32(b[1]) << 16 | UInt32(b[2]) << 8 | b[3];
}

// The flags of the 'nth?' items of a list.
unsigned long RolesOf(UserData list) {
    // One item may carry several codes back to back, and there may be several items; all of them
    // are combined. If the scratch handle cannot be made, the answer is 0, the same as for an
    // image without roles.
    unsigned long flags = 0;
    Handle h = QTMLNewHandle(0);
    if (!h) return 0;
    for (long i = 1; i <= CountUserDataType(list, kRole); ++i) {
        if (GetUserData(list, h, kRole, i) != noErr || QTMLGetHandleSize(h) < 4) continue;
        // Only whole codes are read: an item of 10 bytes gives those at 0 and 4, and its last 2
        // bytes are ignored.
        for (Size at = 0; at + 4 <= QTMLGetHandleSize(h); at += 4)
            flags |= RoleFlag(BE32(*h + at));
    }
    QTMLDisposeHandle(h);
    return flags;
}

// A bare pointer into the block, good only until the handle moves or is resized; the callers fetch
// it anew for each access and do not keep it.
unsigned long* Words(Handle h) {
    return reinterpret_cast<unsigned long*>(*h);
}
long WordCount(Handle h) {
    return h ? long(QTMLGetHandleSize(h) / Size(sizeof(unsigned long))) : 0;
}

} // namespace

// ---- metadata

OSErr CImporter::LoadMetaData() {
    if (metadata) return noErr;
    if (!importer) return kNoImporter;
    UserData list = nullptr;
    OSErr error = NewUserData(&list);
    if (!list) return error != noErr ? error : OSErr(memFullErr);
    metadata = list;
    return OSErr(GraphicsImportGetMetaData(importer, list));
}

// Answers the first item of the type only. *item must be null or a QuickTime-memory handle on
// entry; it is brought to size 0 before the list is loaded, so a failure does not leave old
// contents in it.
OSErr CImporter::GetMetaDataItem(OSType type, Handle* item) {
    if (!item) return paramErr;
    OSErr error = ResizeOrNewQTMLHandle(item, 0);
    if (error != noErr) return error;
    error = LoadMetaData();
    if (!metadata) return error;
    return ReadItem(metadata, type, 1, *item);
}

// Builds one row for each item of each type, in two passes over the list: the first counts, the
// second fills. Two items of one type and one of another give three rows. The caller owns the
// table and the data handle in each row.
OSErr CImporter::GetImageMeta(ImageMeta*** table) {
    if (!table) return paramErr;
    *table = nullptr;
    OSErr error = LoadMetaData();
    if (!metadata) return error;
    long count = 0;
    // GetNextUserDataType starts from 0 and answers 0 after the last type, so an empty list gives
    // no rounds and a table of size 0.
    for (OSType type = OSType(GetNextUserDataType(metadata, 0)); type;
         type = OSType(GetNextUserDataType(metadata, type)))
        count += CountUserDataType(metadata, type);
    Handle rows = nullptr;
    error = ResizeOrNewQTMLHandle(&rows, Size(count * long(sizeof(ImageMeta))));
    if (error != noErr) return error;
    // row points into the block while the loop allocates more handles; without the lock an
    // allocation could move the table away from under it.
    QTMLHLock(rows);
    ImageMeta* row = reinterpret_cast<ImageMeta*>(*rows);
    for (OSType type = OSType(GetNextUserDataType(metadata, 0)); type;
         type = OSType(GetNextUserDataType(metadata, type)))
        for (long i = 1; i <= CountUserDataType(metadata, type); ++i, ++row) {
            // Each row gets a handle of its own. If it cannot be made, the row keeps its type with
            // null data, so readers of the table must test data.
            Handle data = QTMLNewHandle(0);
            if (data) ReadItem(metadata, type, i, data); // a failed read leaves it empty
            row->type = type;
            row->data = data;
        }
    QTMLHUnlock(rows);
    *table = reinterpret_cast<ImageMeta**>(rows);
    return noErr;
}

OSErr CImporter::GetMetaData(Handle flattened) {
    OSErr error = LoadMetaData();
    if (!metadata) return error;
    return PutUserDataIntoHandle(metadata, flattened);
}

// GetMetaData needs an existing handle to flatten into; this makes one and hands it out only on
// success, so *flattened is null after any error.
OSErr CImporter::GetTagContainer(Handle* flattened) {
    if (!flattened) return paramErr;
    *flattened = nullptr;
    Handle h = QTMLNewHandle(0);
    if (!h) return memFullErr;
    OSErr error = GetMetaData(h);
    if (error != noErr) {
        QTMLDisposeHandle(h);
        return error;
    }
    *flattened = h;
    return noErr;
}

// ---- profile

OSErr CImporter::LoadProfile() {
    if (profile) return noErr;
    if (!importer) return kNoImporter;
    // The upper half of the version holds the release as hexadecimal digits: 0x06408000 gives
    // 0x0640 and takes this branch, 0x06508000 gives 0x0650 and goes on below.
    if ((gQuickTimeVersion >> 16) < 0x0650)
        return OSErr(GraphicsImportGetColorSyncProfile(importer, &profile));
    long flags = 0;
    GraphicsImportGetFlags(importer, &flags);
    // The flag is on only while the profile is fetched: flags of 1 become 9 for the call and go
    // back to 1 after it. The restore runs whether or not the fetch succeeded, so drawing keeps
    // the caller's setting.
    if (!(flags & kDontColorMatch)) GraphicsImportSetFlags(importer, flags | kDontColorMatch);
    OSErr error = OSErr(GraphicsImportGetColorSyncProfile(importer, &profile));
    GraphicsImportSetFlags(importer, flags);
    return error;
}

OSErr CImporter::GetProfile(Handle* copy) {
    if (!copy) return paramErr;
    *copy = nullptr;
    OSErr error = LoadProfile();
    // No error with a null *copy means that the image has no profile. The cached handle stays with
    // the object, and the caller gets a copy to dispose.
    if (error != noErr || !profile) return error;
    return CopyQTMLHandle(profile, copy);
}

// Our QuickTime reads the profile of every format it reads, so an image without one has no profile
// name to find elsewhere: the name stays empty.
OSErr CImporter::GetProfileName(Str255 name) {
    if (!name) return paramErr;
    // A length byte of 0 makes an empty Pascal string, the answer on every path that finds no
    // profile.
    name[0] = 0;
    OSErr error = LoadProfile();
    if (profile) return QTUtils_GetProfileName(profile, name);
    return error;
}

// ---- image roles and pages

OSErr CImporter::LoadIndexedImageInfo() {
    if (imageFlags) return noErr;
    if (!importer) return kNoImporter;
    unsigned long count = 0;
    // A single image, or an importer that cannot count, gets one word of 0. LoadPageImageInfo
    // takes an image without roles as a page, so such a file still has one page.
    if (GraphicsImportGetImageCount(importer, &count) != noErr || count < 2) {
        imageFlags = QTMLNewHandleClear(sizeof(unsigned long));
        return imageFlags ? noErr : OSErr(memFullErr);
    }
    unsigned long current = 0;
    // The roles are read by making each image current in turn, so the present index is kept here
    // to be put back below.
    OSErr error = OSErr(GraphicsImportGetImageIndex(importer, &current));
    if (error != noErr) return error;
    Handle flags = QTMLNewHandleClear(Size(count * sizeof(unsigned long)));
    if (!flags) return memFullErr;
    unsigned long all = 0;
    LoadComponentDescription();
    const OSType subtype = componentDesc.componentSubType;
    // A TIFF or PDF of more than 4 images is taken as a document of pages without visiting each
    // image: one with 5 images is marked as pages outright, one with 4 goes through the loop
    // below.
    if ((subtype == FOUR_CHAR_CODE("TIFF") || subtype == FOUR_CHAR_CODE("PDF ")) && count > 4) {
        for (unsigned long i = 0; i < count; ++i)
            Words(flags)[i] = kIndexedImagePage;
        all = kIndexedImagePage;
    } else {
        for (unsigned long i = 0; i < count; ++i) {
            // GraphicsImportGetMetaData describes the current image, so the index is set first;
            // QuickTime counts images from 1, the words from 0. An image whose list cannot be made
            // or read keeps 0.
            GraphicsImportSetImageIndex(importer, i + 1);
            UserData list = nullptr;
            if (NewUserData(&list) != noErr || !list) continue;
            if (GraphicsImportGetMetaData(importer, list) == noErr) Words(flags)[i] = RolesOf(list);
            all |= Words(flags)[i];
            DisposeUserData(list);
        }
    }
    GraphicsImportSetImageIndex(importer, current);
    // Stored before the FlashPix step, which changes imageFlags in place and does nothing while it
    // is null.
    imageFlags = flags;
    // A FlashPix file that names no resolutions gets them added. A thumbnail is added only if no
    // image has that role already, so one named by the file is kept.
    if (!(all & kIndexedImageResolution) && IsFlashPixImporter())
        InjectFakeFlashPixIndexedImageInfo(!(all & kIndexedImageThumbnail));
    return noErr;
}

// Marks each image as a resolution and, if asked, the smallest by area as the thumbnail too.
// Images of 1000x800, 500x400 and 250x200 all become resolutions, and the third also the
// thumbnail. Existing bits are kept, and the current image is put back at the end.
OSErr CImporter::InjectFakeFlashPixIndexedImageInfo(Boolean markThumbnail) {
    if (!imageFlags || !importer) return noErr;
    unsigned long current = 0;
    GraphicsImportGetImageIndex(importer, &current);
    long smallest = -1;
    long long smallestArea = 32767LL * 32767LL;
    for (long i = 0; i < WordCount(imageFlags); ++i) {
        GraphicsImportSetImageIndex(importer, (unsigned long)(i + 1));
        Rect r = {0, 0, 0, 0};
        GraphicsImportGetNaturalBounds(importer, &r);
        Words(imageFlags)[i] |= kIndexedImageResolution;
        // Widened before the multiplication, because the product of two Rect sides can exceed 32
        // bits. The comparison below is strict, so the first of equally small images wins.
        const long long area = (long long)(r.right - r.left) * (r.bottom - r.top);
        if (area < smallestArea) {
            smallestArea = area;
            smallest = i;
        }
    }
    if (markThumbnail && smallest >= 0) Words(imageFlags)[smallest] |= kIndexedImageThumbnail;
    GraphicsImportSetImageIndex(importer, current);
    return noErr;
}

// Maps page numbers to image numbers: word page - 1 of pageIndex holds the image's number, counted
// from 1. Loading the flags comes first, since the pages are picked by them.
OSErr CImporter::LoadPageImageInfo() {
    if (pageIndex) return noErr;
    OSErr error = LoadIndexedImageInfo();
    if (error != noErr) return error;
    if (!imageFlags) return nilHandleErr;
    const long n = WordCount(imageFlags);
    Handle pages = QTMLNewHandleClear(Size(n * long(sizeof(unsigned long))));
    if (!pages) return memFullErr;
    long found = 0;
    for (long i = 0; i < n; ++i) {
        const unsigned long f = Words(imageFlags)[i];
        // An image is a page if it says so, or if it claims none of the other roles. Flags of
        // page, thumbnail, none and layer give the images 1 and 3; an image marked both page and
        // thumbnail counts as a page.
        if ((f & kIndexedImagePage) ||
            !(f & (kIndexedImageThumbnail | kIndexedImageLayer | kIndexedImageResolution)))
            Words(pages)[found++] = (unsigned long)(i + 1);
    }
    // The block was made for the case that all images are pages; it is cut to those found because
    // WordCount takes the page count from the handle's size.
    QTMLSetHandleSize(pages, Size(found * long(sizeof(unsigned long))));
    pageIndex = pages;
    return noErr;
}

OSErr CImporter::GetIndexedImageType(long image, unsigned long* flags) {
    if (flags) *flags = 0;
    OSErr error = LoadIndexedImageInfo();
    if (error != noErr) return error;
    if (!imageFlags) return nilHandleErr;
    // The words exist for images 1 to the count only; 0 or a number past the end would read
    // outside the block.
    if (image < 1 || image > WordCount(imageFlags)) return paramErr;
    if (flags) *flags = Words(imageFlags)[image - 1];
    return noErr;
}

OSErr CImporter::CountPages(long* count) {
    if (count) *count = 0;
    OSErr error = LoadPageImageInfo();
    if (error != noErr) return error;
    if (!pageIndex) return nilHandleErr;
    if (count) *count = WordCount(pageIndex);
    return noErr;
}

// Looks the current image up in pageIndex: with pages at images 1 and 3, image 3 is page 2. If the
// current image is not a page, the answer is 0 with no error, so callers must test for 0.
OSErr CImporter::GetCurrentPage(long* page) {
    if (page) *page = 0;
    OSErr error = LoadPageImageInfo();
    if (error != noErr) return error;
    if (!pageIndex) return nilHandleErr;
    long current = 0;
    error = GetCurrentImage(&current);
    if (error != noErr) return error;
    for (long i = 0; i < WordCount(pageIndex); ++i)
        if (long(Words(pageIndex)[i]) == current) {
            if (page) *page = i + 1;
            break;
        }
    return noErr;
}

// A load failure and a page out of range both come back as paramErr, unlike in CountPages, which
// passes the load's own error on. The image is changed only after the checks.
OSErr CImporter::SetCurrentPage(long page) {
    if (!pageIndex && LoadPageImageInfo() != noErr) return paramErr;
    if (!pageIndex || page < 1 || page > WordCount(pageIndex)) return paramErr;
    const long image = long(Words(pageIndex)[page - 1]);
    if (image < 1) return paramErr;
    return SetCurrentImage(image);
}

// The strict forms count only images that carry the page role themselves. A file of one image,
// whose word is 0, has no strict page but one page by CountPages, so numbers from the two families
// must not be mixed.
OSErr CImporter::CountPagesStrict(long* count) {
    if (count) *count = 0;
    long images = 0;
    OSErr error = CountImages(&images);
    if (error != noErr) return error;
    long found = 0;
    for (long i = 1; i <= images; ++i) {
        unsigned long f = 0;
        error = GetIndexedImageType(i, &f);
        if (error != noErr) return error;
        if (f & kIndexedImagePage) ++found;
    }
    if (count) *count = found;
    return noErr;
}

OSErr CImporter::GetCurrentPageStrict(long* page) {
    if (page) *page = 0;
    long images = 0, current = 0;
    OSErr error = CountImages(&images);
    if (error == noErr) error = GetCurrentImage(&current);
    if (error != noErr) return error;
    long position = 0;
    for (long i = 1; i <= images; ++i) {
        unsigned long f = 0;
        // An image whose type cannot be read is passed over like one that is not a page;
        // CountPagesStrict stops with the error instead.
        if (GetIndexedImageType(i, &f) != noErr || !(f & kIndexedImagePage)) continue;
        ++position;
        if (i == current) {
            if (page) *page = position;
            break;
        }
    }
    return noErr;
}

OSErr CImporter::SetCurrentPageStrict(long page) {
    long images = 0;
    if (CountImages(&images) != noErr || page < 1) return paramErr;
    long position = 0;
    for (long i = 1; i <= images; ++i) {
        unsigned long f = 0;
        if (GetIndexedImageType(i, &f) != noErr) return paramErr;
        // position rises only for page images, as the test on its left decides whether the
        // increment runs. With flags of page, thumbnail and page, asking for page 2 selects image
        // 3.
        if ((f & kIndexedImagePage) && ++position == page) return SetCurrentImage(i);
    }
    return paramErr;
}

// The first image with the thumbnail role, counted from 1; 0 with no error means that there is
// none.
OSErr CImporter::GetThumbnailIndex(long* index) {
    if (index) *index = 0;
    long images = 0;
    OSErr error = CountImages(&images);
    if (error != noErr) return error;
    for (long i = 1; i <= images; ++i) {
        unsigned long f = 0;
        if (GetIndexedImageType(i, &f) == noErr && (f & kIndexedImageThumbnail)) {
            if (index) *index = i;
            break;
        }
    }
    return noErr;
}

OSErr CImporter::GetEmbeddedThumbnail(PicHandle* picture) {
    if (!picture) return paramErr;
    *picture = nullptr;
    long thumbnail = 0, current = 0;
    OSErr error = GetThumbnailIndex(&thumbnail);
    if (error != noErr) return error;
    // A file without a thumbnail is no error: *picture stays null, so callers must test it as well
    // as the result.
    if (thumbnail == 0) return noErr;
    error = GetCurrentImage(&current);
    if (error != noErr) return error;
    error = SetCurrentImage(thumbnail);
    if (error == noErr) error = OSErr(GraphicsImportGetAsPicture(importer, picture));
    // Runs even if the thumbnail could not be selected or drawn, so that later calls work on the
    // caller's image again. Its result is not kept, and error still tells how the picture went.
    SetCurrentImage(current);
    return error;
}

// ---- JPEG markers

OSErr CImporter::FirstMarker(unsigned long* offset, UInt8* marker) {
    if (!offset || !marker) return paramErr;
    *marker = 0;
    if (!importer) return kNoImporter;
    UInt8 b[2];
    for (UInt8& byte : b) {
        OSErr error = OSErr(GraphicsImportReadData(importer, &byte, *offset, 1));
        if (error != noErr) return error;
        ++*offset;
    }
    if (b[0] != 0xFF || b[1] != 0xD8) return kNotJPEG;
    *marker = 0xD8;
    return noErr;
}

// Leaves offset just past the marker's code, which is where SkipSegment and ReadSegment expect the
// length. With FF FF E1 at 20, the marker is E1 and offset becomes 23.
OSErr CImporter::NextMarker(unsigned long* offset, UInt8* marker) {
    if (!offset || !marker) return paramErr;
    *marker = 0;
    if (!importer) return kNoImporter;
    UInt8 byte = 0;
    // Bytes before the next FF are passed over, so the walk finds its place again after stray
    // bytes between segments.
    do {
        OSErr error = OSErr(GraphicsImportReadData(importer, &byte, *offset, 1));
        if (error != noErr) return error;
        ++*offset;
    } while (byte != 0xFF);
    while (byte == 0xFF) { // fill bytes
        OSErr error = OSErr(GraphicsImportReadData(importer, &byte, *offset, 1));
        if (error != noErr) return error;
        ++*offset;
    }
    *marker = byte;
    return noErr;
}

OSErr CImporter::SkipSegment(unsigned long* offset) {
    if (!offset) return paramErr;
    if (!importer) return kNoImporter;
    UInt8 b[2];
    OSErr error = OSErr(GraphicsImportReadData(importer, b, *offset, 2));
    if (error != noErr) return error;
    *offset += 2;
    const unsigned length = unsigned(b[0] << 8 | b[1]);
    // The length counts its own two bytes, so 2 is an empty segment and 16 leaves 14 bytes to
    // skip. Below 2, the unsigned subtraction would wrap and throw the cursor far off.
    if (length < 2) return kBadSegment;
    *offset += length - 2;
    return noErr;
}

// Hands out the contents without the length bytes and moves offset past them. The caller owns
// *segment, which stays null on any error.
OSErr CImporter::ReadSegment(unsigned long* offset, Handle* segment, Boolean scanToNextMarker) {
    if (!offset || !segment) return paramErr;
    *segment = nullptr;
    if (!importer) return kNoImporter;
    UInt8 b[2];
    OSErr error = OSErr(GraphicsImportReadData(importer, b, *offset, 2));
    if (error != noErr) return error;
    *offset += 2;
    const unsigned length = unsigned(b[0] << 8 | b[1]);
    if (length < 2) return kBadSegment;
    UInt16 count = UInt16(length - 2);
    if (scanToNextMarker) {
        // Stray bytes between the segment's declared end and the next marker belong to it.
        unsigned long at = *offset + count;
        UInt8 byte = 0;
        UInt16 extra = 0;
        while (GraphicsImportReadData(importer, &byte, at, 1) == noErr && byte != 0xFF) {
            ++at;
            ++extra;
        }
        // The extra bytes count only if a marker was found. With a declared content of 8 bytes and
        // 3 stray ones before an FF, the segment has 11; if the data end first, it keeps its
        // declared 8.
        if (byte == 0xFF) count = UInt16(count + extra);
    }
    Handle h = QTMLNewHandle(count);
    if (!h) return memFullErr;
    // An empty segment succeeds with a handle of size 0 and no read.
    error = count ? OSErr(GraphicsImportReadData(importer, *h, *offset, count)) : noErr;
    if (error != noErr) {
        QTMLDisposeHandle(h);
        return error;
    }
    *offset += count;
    *segment = h;
    return noErr;
}

// Joins the contents of all APP13 segments before the image data in file order: segments of 100
// and 50 bytes give one block of 150. No error with a null *data means that the stream has none.
OSErr CImporter::GetAPP13Marker(Handle* data) {
    if (!data) return paramErr;
    *data = nullptr;
    if (!importer) return kNoImporter;
    unsigned long offset = 0, limit = 0;
    // The walk begins at the window's offset, since the JPEG need not start at the beginning of
    // the data reference.
    GraphicsImportGetDataReferenceOffsetAndLimit(importer, &offset, &limit);
    UInt8 marker = 0;
    OSErr error = FirstMarker(&offset, &marker);
    while (error == noErr) {
        error = NextMarker(&offset, &marker);
        // After start of scan (DA) comes compressed data, which cannot be walked as segments, and
        // D9 ends the image; the search is complete at either.
        if (error != noErr || marker == 0xDA || marker == 0xD9) break;
        if (marker != 0xED) {
            error = SkipSegment(&offset);
            continue;
        }
        Handle segment = nullptr;
        error = ReadSegment(&offset, &segment, true);
        if (error != noErr) break;
        const Size n = QTMLGetHandleSize(segment);
        if (!*data) {
            error = QTMLPtrToHand(*segment, data, n);
        } else {
            const Size at = QTMLGetHandleSize(*data);
            QTMLSetHandleSize(*data, at + n);
            // QTMLSetHandleSize reports nothing itself, so the memory error is tested before the
            // copy writes at the old end.
            error = QTMLMemError();
            if (error == noErr) std::memcpy(**data + at, *segment, size_t(n));
        }
        QTMLDisposeHandle(segment);
    }
    // All or nothing: an error after some segments were joined drops them, so a caller does not
    // mistake a part for the whole.
    if (error != noErr && *data) {
        QTMLDisposeHandle(*data);
        *data = nullptr;
    }
    return error;
}

// ---- role entries without an importer object

OSErr IsIndexedImageOfType(GraphicsImportComponent importer, OSType role, Boolean* isOfType) {
    // Compares the raw code and not a flag, so it also finds roles that RoleFlag does not know. It
    // looks at the importer's current image, leaves the index alone, and stops at the first match
    // or failed read.
    if (isOfType) *isOfType = false;
    if (!importer || !isOfType) return paramErr;
    UserData list = nullptr;
    OSErr error = NewUserData(&list);
    if (!list) return error != noErr ? error : OSErr(memFullErr);
    error = OSErr(GraphicsImportGetMetaData(importer, list));
    Handle h = QTMLNewHandle(0);
    for (long i = 1; error == noErr && h && i <= CountUserDataType(list, kRole) && !*isOfType; ++i) {
        error = GetUserData(list, h, kRole, i);
        for (Size at = 0; error == noErr && at + 4 <= QTMLGetHandleSize(h); at += 4)
            if (BE32(*h + at) == role) {
                *isOfType = true;
                break;
            }
    }
    if (h) QTMLDisposeHandle(h);
    DisposeUserData(list);
    return error;
}

OSErr SetImageIndexInfo(UserData list, OSType role) {
    Handle h = QTMLNewHandleClear(4);
    if (!h) return memFullErr;
    UInt8* p = reinterpret_cast<UInt8*>(*h);
    // Written byte by byte, high byte first, so that BE32 reads the same code back on any host:
    // 'n=pg' is stored as 6E 3D 70 67.
    p[0] = UInt8(role >> 24), p[1] = UInt8(role >> 16), p[2] = UInt8(role >> 8), p[3] = UInt8(role);
    // Adds a further item beside those already in the list, which RolesOf then combines. The list
    // takes a copy of the bytes, so the handle is disposed in either case.
    OSErr error = AddUserData(list, h, kRole);
    QTMLDisposeHandle(h);
    return error;
}

OSErr ReportIndexedImageTypes() {
    return noErr;
}
