// Every offscreen made here has bounds (0, 0, height, width), is cleared to white with a black
// foreground, and belongs to the caller. Pixel states changed here are always restored.
#include "imaging/OffscreenUtils.h"

#include "FixMath.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/OffscreenPicture.h"

namespace {

// Makes, refills, copies, inverts and shrinks QuickDraw offscreens, and turns them into pictures.
// A depth code or an image description is first translated into a depth or pixel format and a
// colour table; the world is made from these and then passes through InitOffscreen. Inverting or
// picturing a part works on a copy from WorkingWorld, which its user disposes when it is not the
// world handed in. GetThumbnail draws into a small world and sends it through OffscreenToPict,
// which turns to CompressOffscreenToPict when the rows are too long for QuickDraw's row-bytes
// field.
const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kBlack = {0, 0, 0};

// A Rect lists top, left, bottom, right, so the height comes before the width.
Rect BoundsOf(short width, short height) {
    Rect r = {0, 0, height, width};
    return r;
}

// CopyBits is declared for bit maps but tells a pixel map by the high bits of its rowBytes, so the
// cast is enough. The handle is dereferenced afresh for each call because the pointer is good only
// while the block does not move.
const BitMap* BitsOf(PixMapHandle pixels) {
    return reinterpret_cast<const BitMap*>(*pixels);
}

// The GWorld depth and colour table for a depth code (the table is the caller's to dispose).
void DepthAndTableFor(short code, short* depth, CTabHandle* table) {
    *table = nullptr;
    // Codes up to 32 are plain depths, codes above are grey depths plus 32. So 8 gives depth 8
    // with colour table 72, 40 gives depth 8 with grey table 40, and 24 gives depth 32 without a
    // table.
    if (code <= 32) {
        *depth = code == 24 ? 32 : code;
        if (code >= 2 && code <= 8) *table = QTMLGetCTable(short(code + 64));
    } else {
        *depth = short(code - 32);
        *table = QTMLGetCTable(code);
    }
}

OSErr MakeWorld(GWorldPtr* world, short depth, short width, short height, CTabHandle table,
                Boolean temporaryFirst) {
    Rect bounds = BoundsOf(width, height);
    return temporaryFirst ? COffscreenUtils::NewTempGWorld(world, depth, &bounds, table, nullptr, 0)
                          : OSErr(QTMLNewGWorld(world, depth, &bounds, table, nullptr, 0));
}

void SetResolution(GWorldPtr world, Fixed hRes, Fixed vRes) {
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    (*pixels)->hRes = hRes;
    (*pixels)->vRes = vRes;
}

// The GWorld depth (or QuickTime pixel format) and colour table for an image description.
void DescriptionDepthAndTable(ImageDescriptionHandle description, bool quickTime, short* depth,
                              CTabHandle* table) {
    // QTNewGWorld takes the depth as its pixel format, so with quickTime set it goes through
    // unchanged: 24 stays 24 and 40 stays 40. A plain GWorld gets 32 and 8 for these.
    short d = (*description)->depth, id = (*description)->clutID;
    *table = nullptr;
    if (d <= 32) {
        *depth = d == 24 && !quickTime ? short(32) : d;
        // A clutID of 0 means the table travels inside the description, a positive one is a
        // table's ID, and -1 asks for the standard table of the depth, so depth 4 gets table 68.
        // Any other negative ID leaves the table NULL.
        if (d >= 2 && d <= 8) {
            if (id == 0)
                GetImageDescriptionCTable(description, table);
            else if (id > 0)
                *table = QTMLGetCTable(id);
            else if (id == -1)
                *table = QTMLGetCTable(short(d + 64));
        }
    } else {
        *depth = quickTime ? d : short(d - 32);
        // For grey depths the depth is itself the table's ID, 40 for 8-bit grey, unless the
        // description carries its own table.
        if (id == 0)
            GetImageDescriptionCTable(description, table);
        else
            *table = QTMLGetCTable(d);
    }
}

OSErr MakeQTWorld(GWorldPtr* world, short format, short width, short height, CTabHandle table,
                  Boolean temporaryFirst) {
    Rect bounds = BoundsOf(width, height);
    return QTNewGWorld(world, OSType(format), &bounds, table, nullptr, temporaryFirst ? 0x1000 : 0);
}

// A 32-bit pixel map of three 8-bit components counts its alpha too.
void FourComponents(GWorldPtr world) {
    PixMapHandle pixels = QTMLGetGWorldPixMap(world);
    if ((*pixels)->pixelSize == 32 && (*pixels)->cmpCount == 3 && (*pixels)->cmpSize == 8)
        (*pixels)->cmpCount = 4;
}

// Updates a world whose pixels were purged, freeing more memory after each failure.
OSErr Unpurge(GWorldPtr* world, ImageDescriptionHandle description, short width, short height,
              bool quickTime) {
    if (!world || !*world || !description || !*description) return paramErr;
    // Pixels still in memory are left alone, contents included. Only a world that has to be
    // updated below ends up cleared to white.
    if (COffscreenUtils::PixelsAreInMemory(*world)) return noErr;
    short depth;
    CTabHandle table;
    DescriptionDepthAndTable(description, quickTime, &depth, &table);
    Rect bounds = BoundsOf(width, height);
    // The pixel bytes plus 64K to spare: 480 rows of 2560 bytes ask for 1228800 + 65536 = 1294336
    // bytes.
    Size needed = Size(height) * QTMLGetPixRowBytes(QTMLGetGWorldPixMap(*world)) + 0x10000;
    OSErr error = noErr;
    // Up to four tries, with a stronger remedy after each failure: purge, then purge and compact,
    // then MaxMem, which purges and compacts the whole heap. The fourth failure gives up with
    // memFullErr.
    for (int attempt = 0;; ++attempt) {
        // The update takes the address of the caller's pointer and may change it, so *world is
        // read again afterwards and no copy of the old pointer should be kept.
        GWorldFlags result = quickTime ? QTUpdateGWorld(world, OSType(depth), &bounds, table, nullptr, 0)
                                       : QTMLUpdateGWorld(world, depth, &bounds, table, nullptr, 0);
        if (!(result & gwFlagErr)) break;
        if (attempt == 3) {
            error = memFullErr;
            break;
        }
        if (attempt <= 1) PurgeMem(needed);
        if (attempt == 1) CompactMem(needed);
        if (attempt == 2) {
            Size grow = 0;
            MaxMem(&grow);
        }
    }
    if (table) QTMLDisposeCTable(table);
    if (error != noErr) return error;
    SetResolution(*world, (*description)->hRes, (*description)->vRes);
    if (quickTime) FourComponents(*world);
    COffscreenUtils::InitOffscreen(*world);
    return noErr;
}

// The part of a world to work on: the bounds, or a copy of the part when it is smaller.
OSErr WorkingWorld(GWorldPtr world, const Rect* part, Boolean temporaryFirst, GWorldPtr* working,
                   Rect* used) {
    *working = world;
    QTMLGetPortBounds(world, used);
    // In this case and when the part covers the whole world, *working is the caller's own world.
    // Whoever disposes the working world must compare the two first.
    if (!part || EqualRect(part, used)) return noErr;
    Rect bounds = *used, section;
    SectRect(part, &bounds, &section);
    if (EqualRect(&section, &bounds)) return noErr;
    *used = section;
    // The copy starts at (0, 0), while *used stays in the coordinates of the source world.
    // InvertOffscreen needs it to put the pixels back in their place.
    return COffscreenUtils::NewOffscreenCopy(working, world, &section, temporaryFirst);
}

} // namespace

OSErr COffscreenUtils::NewOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                    short height, Boolean temporaryFirst) {
    *world = nullptr;
    if (!description || !*description) return paramErr;
    short depth;
    CTabHandle table;
    DescriptionDepthAndTable(description, false, &depth, &table);
    OSErr error = MakeWorld(world, depth, width, height, table, temporaryFirst);
    // The new world keeps a copy of the table, so this one is disposed whether or not the world
    // could be made.
    if (table) QTMLDisposeCTable(table);
    if (error != noErr) return error;
    SetResolution(*world, (*description)->hRes, (*description)->vRes);
    InitOffscreen(*world);
    return noErr;
}

OSErr COffscreenUtils::NewQTOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                      short height, Boolean temporaryFirst) {
    *world = nullptr;
    if (!description || !*description) return paramErr;
    short format;
    CTabHandle table;
    DescriptionDepthAndTable(description, true, &format, &table);
    OSErr error = MakeQTWorld(world, format, width, height, table, temporaryFirst);
    if (table) QTMLDisposeCTable(table);
    if (error != noErr) return error;
    SetResolution(*world, (*description)->hRes, (*description)->vRes);
    FourComponents(*world);
    InitOffscreen(*world);
    return noErr;
}

OSErr COffscreenUtils::NewQTOffscreen(GWorldPtr* world, short depthCode, short width, short height,
                                      Boolean temporaryFirst) {
    CTabHandle table = nullptr;
    // Unlike in NewOffscreen, the code itself goes on to QuickTime as the pixel format, and only
    // the table is looked up here: 40 makes a format 40 world with table 40.
    if (depthCode >= 33)
        table = QTMLGetCTable(depthCode);
    else if (depthCode >= 2 && depthCode <= 8)
        table = QTMLGetCTable(short(depthCode + 64));
    OSErr error = MakeQTWorld(world, depthCode, width, height, table, temporaryFirst);
    if (table) QTMLDisposeCTable(table);
    if (error != noErr) return error;
    FourComponents(*world);
    InitOffscreen(*world);
    return noErr;
}

OSErr COffscreenUtils::NewQTOffscreen(GWorldPtr* world, short depth, short width, short height,
                                      Boolean temporaryFirst, Fixed hRes, Fixed vRes) {
    OSErr error = NewQTOffscreen(world, depth, width, height, temporaryFirst);
    // Set only after success, when *world is sure to be a world. The values are 16.16 fixed point,
    // so 72 dpi is 0x00480000.
    if (error == noErr) SetResolution(*world, hRes, vRes);
    return error;
}

OSErr COffscreenUtils::UnpurgeOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                        short height, Boolean) {
    return Unpurge(world, description, width, height, false);
}

OSErr COffscreenUtils::UnpurgeQTOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                          short height, Boolean) {
    return Unpurge(world, description, width, height, true);
}

OSErr COffscreenUtils::NewOffscreen(GWorldPtr* world, short depthCode, short width, short height,
                                    Boolean temporaryFirst) {
    short depth;
    CTabHandle table;
    DepthAndTableFor(depthCode, &depth, &table);
    OSErr error = MakeWorld(world, depth, width, height, table, temporaryFirst);
    if (table) QTMLDisposeCTable(table);
    if (error == noErr) InitOffscreen(*world);
    return error;
}

OSErr COffscreenUtils::NewOffscreen(GWorldPtr* world, short depth, short width, short height,
                                    Boolean temporaryFirst, Fixed hRes, Fixed vRes) {
    OSErr error = NewOffscreen(world, depth, width, height, temporaryFirst);
    if (error == noErr) SetResolution(*world, hRes, vRes);
    return error;
}

void COffscreenUtils::InitOffscreen(GWorldPtr world) {
    if (!world) return;
    Rect bounds;
    QTMLGetPortBounds(world, &bounds);
    // The port copies the region, so it can be disposed at once. With both regions at the bounds,
    // drawing that reaches outside is cut off, which GetThumbnail relies on when it draws a part.
    if (RgnHandle region = QTMLNewRgn()) {
        QTMLRectRgn(region, &bounds);
        QTMLSetPortVisibleRegion(world, region);
        QTMLSetPortClipRegion(world, region);
        QTMLDisposeRgn(region);
    }
    // The state is saved before the lock, so leaving the function also undoes the lock. Purged
    // pixels cannot be locked, and then nothing is erased.
    SQTMLPixelsState state(world);
    if (!QTMLLockPixels(QTMLGetGWorldPixMap(world))) return;
    SQTMLGWorldSetter current(world, nullptr);
    // Erasing fills with the background colour, so it must be set first. Black on white is also
    // what CopyBits needs in the current port to copy colours unchanged.
    QTMLRGBBackColor(&kWhite);
    QTMLRGBForeColor(&kBlack);
    QTMLEraseRect(&bounds);
}

OSErr COffscreenUtils::CopyOffscreen(PixMapHandle source, PixMapHandle destination, const Rect* sourceRect,
                                     const Rect* destinationRect, short mode, RgnHandle mask) {
    if (!source || !*source || !destination || !*destination) return paramErr;
    // Without a source rectangle the whole map is copied, and without a destination rectangle it
    // lands at the same coordinates. Rectangles of different size scale the image: 200 by 100 into
    // 100 by 50 halves it.
    Rect from = sourceRect ? *sourceRect : (*source)->bounds;
    Rect to = destinationRect ? *destinationRect : from;
    // Both states are read before either lock, so maps that came in locked stay locked, a single
    // successful lock is undone, and the same map may be given as source and destination.
    GWorldFlags sourceState = QTMLGetPixelsState(source), destinationState = QTMLGetPixelsState(destination);
    OSErr error = noErr;
    if (QTMLLockPixels(source) && QTMLLockPixels(destination)) {
        QTMLCopyBits(BitsOf(source), BitsOf(destination), &from, &to, mode, mask);
        // QDError tells only of the latest QuickDraw call, so it is asked before the states are
        // put back.
        error = QTMLQDError();
    }
    QTMLSetPixelsState(source, sourceState);
    QTMLSetPixelsState(destination, destinationState);
    return error;
}

OSErr COffscreenUtils::CopyOffscreen(GWorldPtr source, PixMapHandle destination, const Rect* sourceRect,
                                     const Rect* destinationRect, short mode, RgnHandle mask) {
    if (!source) return paramErr;
    return CopyOffscreen(QTMLGetGWorldPixMap(source), destination, sourceRect, destinationRect, mode, mask);
}

OSErr COffscreenUtils::CopyOffscreen(PixMapHandle source, GWorldPtr destination, const Rect* sourceRect,
                                     const Rect* destinationRect, short mode, RgnHandle mask) {
    if (!destination) return paramErr;
    return CopyOffscreen(source, QTMLGetGWorldPixMap(destination), sourceRect, destinationRect, mode, mask);
}

OSErr COffscreenUtils::CopyOffscreen(GWorldPtr source, GWorldPtr destination, const Rect* sourceRect,
                                     const Rect* destinationRect, short mode, RgnHandle mask) {
    if (!source || !destination) return paramErr;
    return CopyOffscreen(QTMLGetGWorldPixMap(source), QTMLGetGWorldPixMap(destination), sourceRect,
                         destinationRect, mode, mask);
}

namespace {

// The signature shared by the description forms of NewOffscreen and NewQTOffscreen, which lets
// NewCopyOf serve both.
typedef OSErr (*OffscreenMaker)(GWorldPtr*, ImageDescriptionHandle, short, short, Boolean);

// A new offscreen of the kind `make` makes, holding the part of the source (all of it without a part).
OSErr NewCopyOf(OffscreenMaker make, GWorldPtr* world, ImageDescriptionHandle description, GWorldPtr source,
                const Rect* part, Boolean temporaryFirst) {
    *world = nullptr;
    if (!source) return paramErr;
    Rect bounds, section;
    QTMLGetPortBounds(source, &bounds);
    // The part is cut to the source's bounds and the copy moved to the origin. In a 300 by 200
    // source, a part from left 200 to 400 and top 50 to 150 gives a world 100 by 100.
    section = bounds;
    if (part) SectRect(part, &bounds, &section);
    short width = short(section.right - section.left), height = short(section.bottom - section.top);
    OSErr error = make(world, description, width, height, temporaryFirst);
    if (error != noErr) return error;
    Rect to = BoundsOf(width, height);
    error = COffscreenUtils::CopyOffscreen(source, *world, &section, &to, srcCopy, nullptr);
    // A world that could not be filled is not handed out: the caller gets NULL and has nothing to
    // dispose.
    if (error != noErr) {
        QTMLDisposeGWorld(*world);
        *world = nullptr;
    }
    return error;
}

} // namespace

OSErr COffscreenUtils::NewOffscreenCopy(GWorldPtr* world, ImageDescriptionHandle description,
                                        GWorldPtr source, const Rect* part, Boolean temporaryFirst) {
    // The cast picks the overload that takes an image description; the bare name would be
    // ambiguous.
    return NewCopyOf(static_cast<OffscreenMaker>(&COffscreenUtils::NewOffscreen), world, description, source,
                     part, temporaryFirst);
}

OSErr COffscreenUtils::NewOffscreenCopy(GWorldPtr* world, GWorldPtr source, const Rect* part,
                                        Boolean temporaryFirst) {
    *world = nullptr;
    if (!source) return paramErr;
    ImageDescriptionHandle description = nullptr;
    // Describing the source's own pixel map gives the copy the same depth, colours and resolution.
    // The description is needed only while the copy is made.
    OSErr error = MakeImageDescriptionForPixMap(QTMLGetGWorldPixMap(source), &description);
    if (error != noErr) return error;
    error = NewOffscreenCopy(world, description, source, part, temporaryFirst);
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

OSErr COffscreenUtils::NewQTOffscreenCopy(GWorldPtr* world, ImageDescriptionHandle description,
                                          GWorldPtr source, const Rect* part, Boolean temporaryFirst) {
    return NewCopyOf(static_cast<OffscreenMaker>(&COffscreenUtils::NewQTOffscreen), world, description,
                     source, part, temporaryFirst);
}

OSErr COffscreenUtils::NewQTOffscreenCopy(GWorldPtr* world, GWorldPtr source, const Rect* part,
                                          Boolean temporaryFirst) {
    *world = nullptr;
    if (!source) return paramErr;
    ImageDescriptionHandle description = nullptr;
    OSErr error = MakeImageDescriptionForPixMap(QTMLGetGWorldPixMap(source), &description);
    if (error != noErr) return error;
    error = NewQTOffscreenCopy(world, description, source, part, temporaryFirst);
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

namespace {

// Whether QuickDraw's 14-bit row-bytes field states the whole rows of the pixel map.
bool RowBytesFit(PixMapHandle pixels) {
    // Fourteen bits reach 16383, so a 5000 pixel row of 32-bit pixels, 20000 bytes long, does not
    // fit.
    return long(UInt16((*pixels)->rowBytes) & 0x3FFF) == QTGetPixMapHandleRowBytes(pixels);
}

} // namespace

OSErr COffscreenUtils::OffscreenToPict(PicHandle* picture, GWorldPtr world, const Rect* part,
                                       Boolean temporaryFirst) {
    *picture = nullptr;
    if (!world) return paramErr;
    ImageDescriptionHandle description = nullptr;
    OSErr error = MakeImageDescriptionForPixMap(QTMLGetGWorldPixMap(world), &description);
    if (error != noErr) return error;
    GWorldPtr working = nullptr;
    Rect used;
    error = WorkingWorld(world, part, temporaryFirst, &working, &used);
    if (error == noErr) {
        PixMapHandle pixels = QTMLGetGWorldPixMap(working);
        if (RowBytesFit(pixels)) {
            SQTMLPixelsState state(working);
            if (QTMLLockPixels(pixels)) error = PictureOfLockedPixels(working, description, picture);
        } else {
            // The part is NULL because the working world already holds just the part; passing it
            // again would cut the copy in the wrong coordinates.
            error = CompressOffscreenToPict(picture, working, nullptr, temporaryFirst);
        }
    }
    // The working world is NULL when the copy failed, and the caller's own when no copy was
    // needed. Neither may be disposed.
    if (working && working != world) QTMLDisposeGWorld(working);
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

OSErr COffscreenUtils::CompressOffscreenToPict(PicHandle* picture, GWorldPtr world, const Rect* part,
                                               Boolean temporaryFirst) {
    *picture = nullptr;
    if (!world) return paramErr;
    GWorldPtr working = nullptr;
    Rect used;
    OSErr error = WorkingWorld(world, part, temporaryFirst, &working, &used);
    if (error != noErr) return error;
    // The description is of the pixels handed to the decompressor: the part's copy when there is one.
    ImageDescriptionHandle description = nullptr;
    PixMapHandle pixels = QTMLGetGWorldPixMap(working);
    error = MakeImageDescriptionForPixMap(pixels, &description);
    if (error == noErr) {
        SQTMLPixelsState state(working);
        if (QTMLLockPixels(pixels)) {
            // A picture records what is drawn in the current port, so the working world has to be
            // current before the picture is opened.
            SQTMLGWorldSetter current(working, nullptr);
            Rect b;
            QTMLGetPortBounds(working, &b);
            // The clip is set to the bounds before recording starts, so that the picture does not
            // depend on a clip the caller left in the port.
            QTMLClipRect(&b);
            OpenCPicParams header = {b, (*description)->hRes, (*description)->vRes, -2, 0, 0};
            if (PicHandle recorded = QTMLOpenCPicture(&header)) {
                // The pixels are drawn onto themselves: source and destination are the same map
                // and rectangle. The image stays as it was, while the open picture records the
                // call with its image data, without going through CopyBits and its row-bytes
                // limit.
                error = DecompressImage(QTMLGetPixBaseAddr(pixels), description, pixels, &b, &b, srcCopy,
                                        nullptr);
                // Recording must end before the picture can be killed or handed out, so it is
                // closed on failure too.
                QTMLClosePicture();
                if (error != noErr)
                    QTMLKillPicture(recorded);
                else
                    *picture = recorded;
            }
        }
    }
    if (description) QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    if (working != world) QTMLDisposeGWorld(working);
    return error;
}

bool COffscreenUtils::IsThumbnailDepth(short depth) {
    // 0 asks for the source's own depth; 34, 36 and 40 are the greys of 2, 4 and 8 bits.
    switch (depth) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 34:
    case 36:
    case 40:
        return true;
    default:
        return false;
    }
}

bool COffscreenUtils::SameOffscreenDepth(short a, short b) {
    // 24 and 32 count as one because DepthAndTableFor makes a 32-bit world of both. Grey codes
    // stay apart from plain ones: 40 is not the same as 8.
    auto norm = [](short d) { return d == 24 ? short(32) : d; };
    return norm(a) == norm(b);
}

OSErr COffscreenUtils::GetThumbnail(PicHandle* picture, GWorldPtr source, short width, short height,
                                    short depth, const RGBColor* background, const Rect* part) {
    *picture = nullptr;
    if (!source || width < 0 || height < 0) return paramErr;
    if (!IsThumbnailDepth(depth)) return OSErr(-157); // an unsupported depth
    PixMapHandle pixels = QTMLGetGWorldPixMap(source);
    SQTMLPixelsState state(source);
    if (!QTMLLockPixels(pixels)) return paramErr;
    ImageDescriptionHandle description = nullptr;
    OSErr error = MakeImageDescriptionForPixMap(pixels, &description);
    if (error != noErr) return error;
    Rect bounds;
    QTMLGetPortBounds(source, &bounds);
    short sourceWidth = short(bounds.right - bounds.left), sourceHeight = short(bounds.bottom - bounds.top);
    Rect p = part ? *part : BoundsOf(sourceWidth, sourceHeight);
    short partWidth = short(p.right - p.left), partHeight = short(p.bottom - p.top);
    // Starting from 1.0 in 16.16 means the image is never enlarged, and the smaller ratio wins so
    // that both sides fit. 640 by 480 into 100 by 100 gives 0.15625 against 0.2083, so the
    // thumbnail is 100 by 75.
    Fixed scale = 0x00010000;
    if (partWidth > 0 && FixRatio(width, partWidth) < scale) scale = FixRatio(width, partWidth);
    if (partHeight > 0 && FixRatio(height, partHeight) < scale) scale = FixRatio(height, partHeight);
    short thumbWidth = short(FixMul(Fixed(partWidth) << 16, scale) >> 16);
    short thumbHeight = short(FixMul(Fixed(partHeight) << 16, scale) >> 16);
    // With a background the thumbnail keeps the full size asked for and the image is centred: 75
    // rows in 100 start at row 12. Without one the world shrinks to the image.
    short offsetH = background ? short((width - thumbWidth) / 2) : 0;
    short offsetV = background ? short((height - thumbHeight) / 2) : 0;
    Rect drawing = BoundsOf(short(FixMul(Fixed(sourceWidth) << 16, scale) >> 16),
                            short(FixMul(Fixed(sourceHeight) << 16, scale) >> 16));
    // The whole source is scaled and then shifted so that the part falls on the thumbnail. For the
    // right half of a 640 wide source at scale 0.5, the drawing is 320 wide and starts at -160;
    // what lies outside is clipped.
    OffsetRect(&drawing, short(offsetH - (FixMul(Fixed(p.left) << 16, scale) >> 16)),
               short(offsetV - (FixMul(Fixed(p.top) << 16, scale) >> 16)));
    short sourceDepth = (*pixels)->pixelSize;
    GWorldPtr thumb = nullptr;
    short thumbW = background ? width : thumbWidth, thumbH = background ? height : thumbHeight;
    // When the depth does not change, the world is made from the description so that it keeps the
    // source's colour table, at 72 dpi. Otherwise the depth code decides the table.
    if (depth == 0 || depth == sourceDepth ||
        ((depth == 24 || depth == 32) && (sourceDepth == 24 || sourceDepth == 32))) {
        (*description)->hRes = (*description)->vRes = 0x00480000;
        error = NewOffscreen(&thumb, description, thumbW, thumbH, true);
    } else {
        error = NewOffscreen(&thumb, depth, thumbW, thumbH, true);
    }
    if (error == noErr) {
        {
            // The inner block puts back the previous world and the pixel state before the
            // thumbnail is turned into a picture and disposed; a current world must not be
            // disposed.
            SQTMLGWorldSetter current(thumb, nullptr);
            if (background) {
                Rect all = BoundsOf(thumbW, thumbH);
                QTMLRGBBackColor(background);
                QTMLEraseRect(&all);
                // White goes under the image, and it has to be the background colour again before
                // CopyBits, which would otherwise tint the copy.
                QTMLRGBBackColor(&kWhite);
                QTMLEraseRect(&drawing);
            }
            SQTMLPixelsState thumbState(thumb);
            if (QTMLLockPixels(QTMLGetGWorldPixMap(thumb))) {
                QTMLCopyBits(BitsOf(pixels), BitsOf(QTMLGetGWorldPixMap(thumb)), &bounds, &drawing,
                             ditherCopy, nullptr);
                error = QTMLQDError();
            }
        }
        if (error == noErr) error = OffscreenToPict(picture, thumb, nullptr, true);
        QTMLDisposeGWorld(thumb);
    }
    QTMLDisposeHandle(reinterpret_cast<Handle>(description));
    return error;
}

OSErr COffscreenUtils::InvertOffscreen(GWorldPtr world, const Rect* part, Boolean temporaryFirst) {
    if (!world) return paramErr;
    GWorldPtr working = nullptr;
    Rect used;
    OSErr error = WorkingWorld(world, part, temporaryFirst, &working, &used);
    if (error != noErr) return error;
    PixMapHandle pixels = QTMLGetGWorldPixMap(working);
    CTabHandle table = (*pixels)->pmTable;
    short size = (*pixels)->pixelSize;
    // For indexed pixels it is enough to invert the colours in the table; the pixel values stay as
    // they are. One-bit and direct pixels have no such table and are copied onto themselves
    // inverted.
    if (table && *table && size >= 2 && size <= 15) {
        // ctSize is the number of entries less one, hence the <=: a 16 entry table has 15 here.
        for (short i = 0; i <= (*table)->ctSize; ++i) {
            RGBColor& c = (*table)->ctTable[i].rgb;
            c.red = UInt16(~c.red);
            c.green = UInt16(~c.green);
            c.blue = UInt16(~c.blue);
        }
        // Gives the table a new seed; without it QuickDraw could go on using lookups cached for
        // the old colours.
        QTMLCTabChanged(table);
    } else {
        SQTMLPixelsState state(working);
        if (QTMLLockPixels(pixels)) {
            SQTMLGWorldSetter current(working, nullptr);
            Rect b = (*pixels)->bounds;
            QTMLCopyBits(BitsOf(pixels), BitsOf(pixels), &b, &b, notSrcCopy, nullptr);
        }
    }
    // Only the copy's table was inverted, so the colours outside the part are untouched. Copying
    // back matches the inverted colours to the nearest ones in the world's own table.
    if (working != world) {
        Rect from;
        QTMLGetPortBounds(working, &from);
        CopyOffscreen(working, world, &from, &used, srcCopy, nullptr);
        QTMLDisposeGWorld(working);
    }
    return noErr;
}

short COffscreenUtils::GetImageDepth(ImageDescriptionHandle description) {
    if (!description || !*description) return 0;
    short d = (*description)->depth, id = (*description)->clutID;
    short depth = d;
    // The ID of a standard grey table marks the image as grey: depth 8 with clutID 40 answers 40,
    // depth 8 with clutID 8 stays 8. Depths already above 32 are answered as they are.
    if (d <= 8 && id == d + 32) depth = short(d + 32);
    // A table inside the description has no telling ID, so its entries are looked at: the image is
    // grey when red, green and blue are equal in each of them. A single coloured entry ends the
    // search.
    if ((d == 2 || d == 4 || d == 8) && id == 0) {
        CTabHandle table = nullptr;
        if (GetImageDescriptionCTable(description, &table) == noErr && table) {
            bool grey = true;
            for (short i = 0; i <= (*table)->ctSize && grey; ++i) {
                const RGBColor& c = (*table)->ctTable[i].rgb;
                grey = c.red == c.green && c.green == c.blue;
            }
            if (grey) depth = short(d + 32);
        }
        if (table) QTMLDisposeCTable(table);
    }
    return depth;
}

Boolean COffscreenUtils::PixelsAreInMemory(PixMapHandle pixels) {
    if (!pixels) return false;
    // A trial lock gives the answer, since LockPixels fails on purged pixels. Putting the state
    // back keeps the test from leaving the pixels locked.
    GWorldFlags state = QTMLGetPixelsState(pixels);
    Boolean locked = QTMLLockPixels(pixels);
    QTMLSetPixelsState(pixels, state);
    return locked;
}

Boolean COffscreenUtils::PixelsAreInMemory(GWorldPtr world) {
    return world && PixelsAreInMemory(QTMLGetGWorldPixMap(world));
}

Boolean COffscreenUtils::GetPixelsPurgeable(PixMapHandle pixels) {
    return pixels && (QTMLGetPixelsState(pixels) & pixelsPurgeable) != 0;
}

Boolean COffscreenUtils::GetPixelsPurgeable(GWorldPtr world) {
    return world && GetPixelsPurgeable(QTMLGetGWorldPixMap(world));
}

void COffscreenUtils::SetPixelsPurgeable(PixMapHandle pixels, Boolean purgeable) {
    if (!pixels) return;
    // Forbidding the purge does not bring back pixels that are already gone. Check
    // PixelsAreInMemory afterwards, and use UnpurgeOffscreen or UnpurgeQTOffscreen, then draw
    // again.
    if (purgeable)
        QTMLAllowPurgePixels(pixels);
    else
        QTMLNoPurgePixels(pixels);
}

void COffscreenUtils::SetPixelsPurgeable(GWorldPtr world, Boolean purgeable) {
    if (world) SetPixelsPurgeable(QTMLGetGWorldPixMap(world), purgeable);
}
