// Offscreen image objects and their factory.
#include "imaging/posix/COffscreen.h"

#include <cstring>

#include "FixMath.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "framework/utils/StateSavers.h"
#include "imaging/Handles.h"
#include "imaging/OffscreenUtils.h"
#include "imaging/RectUtils.h"

namespace {

// Implements offscreen images that own a QuickDraw world and two image descriptions. Each Create
// empties the object, has COffscreenUtils make a world and passes it to Store, which takes
// ownership and fills in the descriptions. Copying and decompressing both end in the PixMapHandle
// form of CopyPixelsTo, where CopyBits does the work. Clones and thumbnails are new objects that
// are created, drawn into and handed to the caller only on success. Their picture forms build a
// temporary offscreen and convert it with GetAsPict.
constexpr OSErr kDepthErr = -157;
// The CopyBits transfer mode that dithers when the destination has fewer colours.
constexpr short kDitherCopy = 64;
// 72 in 16.16 fixed point: the upper half, 0x48, is the whole number 72.
constexpr Fixed k72dpi = 0x00480000;

// Locks the pixels of a world for a scope, putting their state back after.
class SLockedPixels {
public:
    // The state is taken before locking, so the destructor puts back what the caller had. Locks
    // can therefore nest: an inner one returns pixels the outer one locked to their locked state.
    // Locking fails when the pixels have been purged, so callers must test Locked() before
    // touching them.
    explicit SLockedPixels(PixMapHandle pixels) : fPixels(pixels) {
        if (!pixels) return;
        fState = GetPixelsState(pixels);
        fLocked = LockPixels(pixels);
    }
    ~SLockedPixels() {
        if (fPixels) SetPixelsState(fPixels, fState);
    }
    bool Locked() const { return fLocked; }
    // A copy would put the saved state back a second time, possibly while the pixels are still in
    // use.
    SLockedPixels(const SLockedPixels&) = delete;
    SLockedPixels& operator=(const SLockedPixels&) = delete;

private:
    PixMapHandle fPixels;
    GWorldFlags fState = 0;
    bool fLocked = false;
};

// The caller owns the copy and releases it with QTMLDisposeHandle.
OSErr CopyDescription(ImageDescriptionHandle source, ImageDescriptionHandle* out) {
    Handle copy = nullptr;
    OSErr error = CopyQTMLHandle(reinterpret_cast<Handle>(source), &copy);
    *out = reinterpret_cast<ImageDescriptionHandle>(copy);
    return error;
}

} // namespace

// A null world marks an empty object. It holds no image until a Create succeeds.
COffscreen::COffscreen()
    : width(0), height(0), purgeable(false), world(nullptr), givenDesc(nullptr), madeDesc(nullptr) {}

// The qualified name makes it plain that no override is reached: during destruction the derived
// part is already gone.
COffscreen::~COffscreen() {
    COffscreen::Destroy();
}

// The base destructor calls Destroy again straight afterwards, which does nothing more because the
// pointers are null by then.
CQTOffscreen::~CQTOffscreen() {
    Destroy();
}

// Each pointer is cleared once its object is released, so this can run at any time and repeatedly,
// on an empty object too.
void COffscreen::Destroy() {
    width = height = 0;
    purgeable = false;
    if (world) DisposeGWorld(world);
    world = nullptr;
    if (givenDesc) QTMLDisposeHandle(reinterpret_cast<Handle>(givenDesc));
    givenDesc = nullptr;
    if (madeDesc) QTMLDisposeHandle(reinterpret_cast<Handle>(madeDesc));
    madeDesc = nullptr;
}

// Clone calls this so that the copy's world is made by the same class's Create.
COffscreen* COffscreen::NewOfSameClass() {
    return new COffscreen();
}

COffscreen* CQTOffscreen::NewOfSameClass() {
    return new CQTOffscreen();
}

// Keeps a new world with its descriptions: the given one copied (or, when none, the made one).
OSErr COffscreen::Store(GWorldPtr made, short w, short h, Boolean purge, ImageDescriptionHandle given) {
    // The object owns the world from here on, so the Destroy below also releases it when a
    // description can't be made.
    world = made;
    width = w;
    height = h;
    purgeable = purge;
    OSErr error = MakeImageDescriptionForPixMap(GetGWorldPixMap(world), &madeDesc);
    // With no given description, givenDesc becomes a second, separate copy of madeDesc. Both
    // handles are then set after success, and Destroy can dispose of each on its own.
    if (error == noErr) error = CopyDescription(given ? given : madeDesc, &givenDesc);
    if (error != noErr) Destroy();
    return error;
}

// The old image is lost even when this fails, and a null description also leaves the object empty.
// The description must not be this object's own givenDesc, which Destroy disposes of before it
// would be read.
OSErr COffscreen::Create(ImageDescriptionHandle description, short w, short h, Boolean purge) {
    Destroy();
    if (!description) return paramErr;
    GWorldPtr made = nullptr;
    OSErr error = COffscreenUtils::NewOffscreen(&made, description, w, h, true);
    // Nothing has been stored yet, so the object simply stays empty.
    if (error != noErr) return error;
    if (purge) COffscreenUtils::SetPixelsPurgeable(made, true);
    return Store(made, w, h, purge, description);
}

// The depth is narrowed to short for the helper. With null passed to Store, the new world's own
// description serves as the given one too.
OSErr COffscreen::Create(long depth, short w, short h, Boolean purge) {
    Destroy();
    GWorldPtr made = nullptr;
    OSErr error = COffscreenUtils::NewOffscreen(&made, short(depth), w, h, true);
    if (error != noErr) return error;
    if (purge) COffscreenUtils::SetPixelsPurgeable(made, true);
    return Store(made, w, h, purge, nullptr);
}

// As the form above, but the world is made at the resolutions passed in.
OSErr COffscreen::Create(long depth, short w, short h, Fixed hRes, Fixed vRes, Boolean purge) {
    Destroy();
    GWorldPtr made = nullptr;
    OSErr error = COffscreenUtils::NewOffscreen(&made, short(depth), w, h, true, hRes, vRes);
    if (error != noErr) return error;
    if (purge) COffscreenUtils::SetPixelsPurgeable(made, true);
    return Store(made, w, h, purge, nullptr);
}

// The same steps and rules as the base class; only the helper that makes the world differs.
OSErr CQTOffscreen::Create(ImageDescriptionHandle description, short w, short h, Boolean purge) {
    Destroy();
    if (!description) return paramErr;
    GWorldPtr made = nullptr;
    OSErr error = COffscreenUtils::NewQTOffscreen(&made, description, w, h, true);
    if (error != noErr) return error;
    if (purge) COffscreenUtils::SetPixelsPurgeable(made, true);
    return Store(made, w, h, purge, description);
}

OSErr CQTOffscreen::Create(long depth, short w, short h, Boolean purge) {
    Destroy();
    GWorldPtr made = nullptr;
    OSErr error = COffscreenUtils::NewQTOffscreen(&made, short(depth), w, h, true);
    if (error != noErr) return error;
    if (purge) COffscreenUtils::SetPixelsPurgeable(made, true);
    return Store(made, w, h, purge, nullptr);
}

OSErr CQTOffscreen::Create(long depth, short w, short h, Fixed hRes, Fixed vRes, Boolean purge) {
    Destroy();
    GWorldPtr made = nullptr;
    OSErr error = COffscreenUtils::NewQTOffscreen(&made, short(depth), w, h, true, hRes, vRes);
    if (error != noErr) return error;
    if (purge) COffscreenUtils::SetPixelsPurgeable(made, true);
    return Store(made, w, h, purge, nullptr);
}

// Needs both the world and givenDesc, so it works only after a successful Create. The world goes
// by address, which lets the helper put another in its place; fetch world and pixel map pointers
// again after this call.
OSErr COffscreen::Unpurge(Boolean purge) {
    if (!world || !givenDesc) return paramErr;
    OSErr error = COffscreenUtils::UnpurgeOffscreen(&world, givenDesc, width, height, true);
    if (error == noErr) purgeable = purge;
    return error;
}

OSErr CQTOffscreen::Unpurge(Boolean purge) {
    if (!world || !givenDesc) return paramErr;
    OSErr error = COffscreenUtils::UnpurgeQTOffscreen(&world, givenDesc, width, height, true);
    if (error == noErr) purgeable = purge;
    return error;
}

// False for an empty object as well as for one whose pixels are gone.
Boolean COffscreen::InMemory() {
    return world && COffscreenUtils::PixelsAreInMemory(world);
}

// Answers from the world's pixels, not from the purgeable field.
Boolean COffscreen::GetPurgeable() {
    return world && COffscreenUtils::GetPixelsPurgeable(world);
}

void COffscreen::SetPurgeable(Boolean purge) {
    if (world) COffscreenUtils::SetPixelsPurgeable(world, purge);
}

OSErr COffscreen::FillWithColor(const RGBColor* colour) {
    if (!world || !colour) return paramErr;
    // EraseRect paints the current port in its background colour, so the world has to be current
    // first. The colour state is declared second and thus ends first, while the world is still the
    // current port.
    SQTMLGWorldSetter current(world, nullptr);
    SQTMLColorState colours;
    RGBBackColor(colour);
    Rect box;
    GetPortBounds(world, &box);
    EraseRect(&box);
    return noErr;
}

// Writes w * h values row by row, each as 0x00RRGGBB, so the caller's array must hold that many.
// The area must lie wholly inside the image; nothing is clipped.
OSErr COffscreen::GetPixelValues(long x, long y, long w, long h, UInt32* values) {
    if (!world || !givenDesc || x < 0 || y < 0 || w <= 0 || h <= 0 || !values || x + w > width ||
        y + h > height)
        return paramErr;
    const short depth = (*givenDesc)->depth;
    // Only depths with a whole byte per colour can be read by the loop below.
    if (depth != 24 && depth != 32) return paramErr;
    PixMapHandle pixels = GetGWorldPixMap(world);
    SLockedPixels lock(pixels);
    if (!lock.Locked()) return paramErr;
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    const long rowBytes = GetPixRowBytes(pixels);
    // The step between pixels comes from the world itself, since a 24-bit description may go with
    // 4-byte pixels.
    const long bytes = (**pixels).pixelSize / 8;
    for (long row = 0; row < h; ++row)
        for (long col = 0; col < w; ++col) {
            // In 4-byte pixels the colour follows a leading byte, which is skipped. With 64 bytes
            // a row, pixel (2, 1) has its red at 64 + 8 + 1 = 73, or at 64 + 6 = 70 with 3-byte
            // pixels. Bytes 12 34 56 in hex become 0x123456.
            const UInt8* p = base + (y + row) * rowBytes + (x + col) * bytes + (bytes == 4 ? 1 : 0);
            *values++ = UInt32(p[0]) << 16 | UInt32(p[1]) << 8 | p[2];
        }
    return noErr;
}

OSErr COffscreen::CopyPixelsTo(GWorldPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                               short mode, RgnHandle mask) {
    if (!destination || !world) return paramErr;
    // The destination becomes the current port, so the colours set by the other form are set
    // there.
    SQTMLGWorldSetter current(destination, nullptr);
    PixMapHandle pixels = GetGWorldPixMap(destination);
    // The other form locks these pixels again; its lock ends first and leaves them locked for this
    // one.
    SLockedPixels lock(pixels);
    if (!lock.Locked()) return paramErr;
    return CopyPixelsTo(pixels, sourceRect, destinationRect, mode, mask);
}

// Leaves the current port as it is, so a caller with a bare pixel map decides which port's colours
// are changed and restored.
OSErr COffscreen::CopyPixelsTo(PixMapHandle destination, const Rect* sourceRect, const Rect* destinationRect,
                               short mode, RgnHandle mask) {
    if (!destination || !world) return paramErr;
    PixMapHandle source = GetGWorldPixMap(world);
    SLockedPixels sourceLock(source);
    SLockedPixels destinationLock(destination);
    if (!sourceLock.Locked() || !destinationLock.Locked()) return paramErr;
    // A null rectangle means the whole of that side; differing sizes make CopyBits scale.
    Rect from, to = (**destination).bounds;
    GetPortBounds(world, &from);
    if (sourceRect) from = *sourceRect;
    if (destinationRect) to = *destinationRect;
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    SQTMLColorState colours;
    // CopyBits tints the copy with the port's foreground and background colours. Black on white
    // leaves the pixels' colours unchanged.
    RGBForeColor(&black);
    RGBBackColor(&white);
    // The handles are dereferenced only here, after the calls that could move memory. CopyBits
    // accepts a pixel map in place of a bitmap.
    CopyBits(reinterpret_cast<const BitMap*>(*source), reinterpret_cast<const BitMap*>(*destination), &from,
             &to, mode, mask);
    // CopyBits returns nothing, so its result has to be asked for right after it.
    return QDError();
}

// The world holds uncompressed pixels: decompressing them onto a rectangle is the scaled copy of the
// source rectangle onto it, which is what the copy does.
OSErr COffscreen::DecompressPixelsTo(GWorldPtr destination, const Rect* sourceRect,
                                     const Rect* destinationRect, long quality, short mode, RgnHandle mask) {
    if (!destination || !world) return paramErr;
    SQTMLGWorldSetter current(destination, nullptr);
    PixMapHandle pixels = GetGWorldPixMap(destination);
    SLockedPixels lock(pixels);
    if (!lock.Locked()) return paramErr;
    return DecompressPixelsTo(pixels, sourceRect, destinationRect, quality, mode, mask);
}

// Stricter than CopyPixelsTo: both rectangles are required, neither may be empty, and the source
// must lie within the world's bounds. The quality is ignored.
OSErr COffscreen::DecompressPixelsTo(PixMapHandle destination, const Rect* sourceRect,
                                     const Rect* destinationRect, long, short mode, RgnHandle mask) {
    if (!destination || !world || !sourceRect || !destinationRect) return paramErr;
    Rect bounds;
    GetPortBounds(world, &bounds);
    if (EmptyRect(sourceRect) || EmptyRect(destinationRect) || sourceRect->left < bounds.left ||
        sourceRect->top < bounds.top || sourceRect->right > bounds.right ||
        sourceRect->bottom > bounds.bottom)
        return paramErr;
    return CopyPixelsTo(destination, sourceRect, destinationRect, mode, mask);
}

OSErr COffscreen::DecompressPixelsToCompat(GWorldPtr destination, const Rect* sourceRect,
                                           const Rect* destinationRect, long quality, short mode,
                                           RgnHandle mask) {
    return DecompressPixelsTo(destination, sourceRect, destinationRect, quality, mode, mask);
}

// Takes the mode before the quality, the reverse of DecompressPixelsTo. Null rectangles become the
// full port bounds, and the source isn't checked against the world, as this goes straight to
// CopyPixelsTo.
OSErr COffscreen::DecompressTo(GWorldPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                               short mode, long, RgnHandle mask) {
    if (!destination || !world) return paramErr;
    Rect from, to;
    GetPortBounds(world, &from);
    GetPortBounds(destination, &to);
    return CopyPixelsTo(destination, sourceRect ? sourceRect : &from, destinationRect ? destinationRect : &to,
                        mode, mask);
}

// The output is cleared before the world is checked, so a caller never sees a stale picture after
// a failure here.
OSErr COffscreen::GetAsPict(PicHandle* picture, const Rect* sourceRect, Boolean temporaryFirst) {
    if (!picture) return paramErr;
    *picture = nullptr;
    if (!world) return paramErr;
    return COffscreenUtils::OffscreenToPict(picture, world, sourceRect, temporaryFirst);
}

OSErr COffscreen::Invert(const Rect* rect, Boolean temporaryFirst) {
    if (!world) return paramErr;
    return COffscreenUtils::InvertOffscreen(world, rect, temporaryFirst);
}

// The world still belongs to this object and goes with the next Create or Destroy.
GWorldPtr COffscreen::GetGWorldPtr() {
    return world;
}

PixMapHandle COffscreen::GetPixMapHandle() {
    return world ? GetGWorldPixMap(world) : nullptr;
}

// Hands out a copy that the caller must dispose of, so changing it doesn't affect this object.
OSErr COffscreen::GetOrigImageDesc(ImageDescriptionHandle* description) {
    if (!description) return paramErr;
    *description = nullptr;
    if (!world || !givenDesc) return paramErr;
    return CopyDescription(givenDesc, description);
}

OSErr COffscreen::GetMadeImageDesc(ImageDescriptionHandle* description) {
    if (!description) return paramErr;
    *description = nullptr;
    if (!world || !madeDesc) return paramErr;
    return CopyDescription(madeDesc, description);
}

OSErr COffscreen::Clone(COffscreen** clone, const Rect* sourceRect, Boolean purge) {
    if (!clone) return paramErr;
    *clone = nullptr;
    if (!world || !givenDesc) return paramErr;
    // A Rect lists top, left, bottom, right, which is why height stands before width.
    Rect part = {0, 0, height, width};
    if (sourceRect) part = *sourceRect;
    COffscreen* made = NewOfSameClass();
    // The part from (10, 20) to (110, 70) gives a clone 100 wide and 50 high, and is copied to its
    // origin. givenDesc carries the depth and resolution over.
    OSErr error =
        made->Create(givenDesc, short(part.right - part.left), short(part.bottom - part.top), purge);
    if (error == noErr) {
        Rect to = {0, 0, short(part.bottom - part.top), short(part.right - part.left)};
        error = CopyPixelsTo(made->world, &part, &to, srcCopy, nullptr);
    }
    if (error != noErr) {
        delete made;
        return error;
    }
    *clone = made;
    return noErr;
}

// Copies the description but no pixels: the caller gets a new world of the given size to draw
// into.
OSErr CQTOffscreen::CloneSize(CQTOffscreen** clone, short w, short h, Boolean purge) {
    if (!clone) return paramErr;
    *clone = nullptr;
    if (!world || !givenDesc) return paramErr;
    auto* made = new CQTOffscreen();
    OSErr error = made->Create(givenDesc, w, h, purge);
    if (error != noErr) {
        delete made;
        return error;
    }
    *clone = made;
    return noErr;
}

// Fits the image into the maximum size without enlarging it, allowing for unequal resolutions.
// Depth 0 keeps the image's own depth. With equal resolutions, 300 by 200 in 100 by 100 becomes
// 100 by 67.
OSErr COffscreen::CreateThumbnail(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth,
                                  long quality) {
    if (!thumbnail) return paramErr;
    *thumbnail = nullptr;
    if (maxWidth < 0 || maxHeight < 0) return paramErr;
    if (!COffscreenUtils::IsThumbnailDepth(depth)) return kDepthErr;
    if (!world || !givenDesc) return paramErr;
    // A private copy, because its resolution is changed below while givenDesc must keep the
    // original one.
    ImageDescriptionHandle copy = nullptr;
    OSErr error = CopyDescription(givenDesc, &copy);
    if (error != noErr) return error;
    short w = 0, h = 0;
    Fixed hScale = 0, vScale = 0;
    CalcThumbnailSize(width, height, (*copy)->hRes, (*copy)->vRes, maxWidth, maxHeight, &w, &h, &hScale,
                      &vScale);
    COffscreen* made = new COffscreen();
    if (depth != 0 && !COffscreenUtils::SameOffscreenDepth(depth, (*copy)->depth)) {
        error = made->Create(long(depth), w, h, true);
    } else {
        (*copy)->hRes = (*copy)->vRes = k72dpi;
        // Both axes are now at 72, since the size from CalcThumbnailSize already makes up for
        // pixels that weren't square.
        error = made->Create(copy, w, h, true);
    }
    if (error == noErr) {
        Rect from = {0, 0, height, width}, to = {0, 0, h, w};
        // A width or height that came out as 0 makes the destination empty, and the call then
        // fails with paramErr.
        error =
            DecompressPixelsToCompat(made->world, &from, &to, quality ? quality : 512, kDitherCopy, nullptr);
    }
    // Released on both paths: Create has made its own copy in Store.
    QTMLDisposeHandle(reinterpret_cast<Handle>(copy));
    if (error != noErr) {
        delete made;
        return error;
    }
    *thumbnail = made;
    return noErr;
}

OSErr COffscreen::CreateThumbnail(PicHandle* picture, short maxWidth, short maxHeight, short depth,
                                  long quality) {
    if (!picture) return paramErr;
    *picture = nullptr;
    COffscreen* thumbnail = nullptr;
    // The temporary thumbnail exists only when this succeeds, so the early return has nothing to
    // delete.
    OSErr error = CreateThumbnail(&thumbnail, maxWidth, maxHeight, depth, quality);
    if (error != noErr) return error;
    error = thumbnail->GetAsPict(picture, nullptr, false);
    delete thumbnail;
    return error;
}

OSErr COffscreen::CreateSubThumbnail(COffscreen** thumbnail, const Rect* sourceRect, short maxWidth,
                                     short maxHeight, short depth, long quality) {
    if (!thumbnail) return paramErr;
    *thumbnail = nullptr;
    COffscreen* part = nullptr;
    // The part is cloned first and the clone then shrunk, so the maximum size applies to the part
    // alone. A null rectangle clones the whole image. The clone keeps the resolutions, so the
    // correction for them still works.
    OSErr error = Clone(&part, sourceRect, true);
    if (error != noErr) return error;
    error = part->CreateThumbnail(thumbnail, maxWidth, maxHeight, depth, quality);
    delete part;
    return error;
}

OSErr COffscreen::CreateSubThumbnail(PicHandle* picture, const Rect* sourceRect, short maxWidth,
                                     short maxHeight, short depth, long quality) {
    if (!picture) return paramErr;
    *picture = nullptr;
    COffscreen* thumbnail = nullptr;
    OSErr error = CreateSubThumbnail(&thumbnail, sourceRect, maxWidth, maxHeight, depth, quality);
    if (error != noErr) return error;
    error = thumbnail->GetAsPict(picture, nullptr, false);
    delete thumbnail;
    return error;
}

// Scales by pixel counts alone, unlike CreateThumbnail, which allows for resolution. With a
// background the result fills the whole box; without one it is only as large as the scaled part.
OSErr COffscreen::GetThumbnail(COffscreen** thumbnail, short boxWidth, short boxHeight, short depth,
                               const RGBColor* background, const Rect* sourceRect) {
    if (!thumbnail) return paramErr;
    *thumbnail = nullptr;
    if (!world || !madeDesc) return paramErr;
    Rect source = {0, 0, height, width};
    if (sourceRect) source = *sourceRect;
    const short sw = short(source.right - source.left), sh = short(source.bottom - source.top);
    if (sw <= 0 || sh <= 0 || boxWidth < 0 || boxHeight < 0) return paramErr;
    Fixed scale = 0x10000;
    // The smaller ratio wins and one is the ceiling, so the part fits the box and is never
    // enlarged.
    if (FixRatio(boxWidth, sw) < scale) scale = FixRatio(boxWidth, sw);
    if (FixRatio(boxHeight, sh) < scale) scale = FixRatio(boxHeight, sh);
    const short fullW = short(Fix2Long(FixMul(Long2Fix(width), scale)));
    const short fullH = short(Fix2Long(FixMul(Long2Fix(height), scale)));
    const short drawnW = short(Fix2Long(FixMul(Long2Fix(sw), scale)));
    const short drawnH = short(Fix2Long(FixMul(Long2Fix(sh), scale)));
    const short left = short(Fix2Long(FixMul(Long2Fix(source.left), scale)));
    const short top = short(Fix2Long(FixMul(Long2Fix(source.top), scale)));
    short x = 0, y = 0, w = drawnW, h = drawnH;
    if (background) {
        w = boxWidth;
        h = boxHeight;
        // Centres the part in the box; without a background it stays at the origin.
        x = short((boxWidth - drawnW) / 2);
        y = short((boxHeight - drawnH) / 2);
    }
    // The whole image is drawn, shifted so that the wanted part lands at (x, y), and the
    // thumbnail's edges cut off the rest. For a 400 by 200 image, part 100 to 300 across and scale
    // 0.25 without a background, the image spans -25 to 75, so the 50-wide thumbnail shows the
    // part.
    Rect destination = {short(y - top), short(x - left), short(y - top + fullH), short(x - left + fullW)};
    COffscreen* made = new COffscreen();
    OSErr error;
    if (depth != 0 && !COffscreenUtils::SameOffscreenDepth(depth, (*madeDesc)->depth)) {
        error = made->Create(long(depth), w, h, true);
    } else {
        ImageDescriptionHandle copy = nullptr;
        error = CopyDescription(madeDesc, &copy);
        if (error == noErr) {
            (*copy)->hRes = (*copy)->vRes = k72dpi;
            error = made->Create(copy, w, h, true);
            QTMLDisposeHandle(reinterpret_cast<Handle>(copy));
        }
    }
    if (error == noErr) {
        // Made current for the erasing below. This scope closes before a failed thumbnail is
        // deleted, so its world is no longer the current port by then.
        SQTMLGWorldSetter current(made->world, nullptr);
        if (background) {
            SQTMLColorState colours;
            Rect box = {0, 0, h, w};
            RGBBackColor(background);
            EraseRect(&box);
            const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
            RGBBackColor(&white);
            // The image's area is set to white over the background before the pixels are copied
            // there.
            EraseRect(&destination);
        }
        Rect whole = {0, 0, height, width};
        error = CopyPixelsTo(made->world, &whole, &destination, kDitherCopy, nullptr);
    }
    if (error != noErr) {
        delete made;
        return error;
    }
    *thumbnail = made;
    return noErr;
}

OSErr COffscreen::GetThumbnail(PicHandle* picture, short boxWidth, short boxHeight, short depth,
                               const RGBColor* background, const Rect* sourceRect) {
    if (!picture) return paramErr;
    *picture = nullptr;
    COffscreen* thumbnail = nullptr;
    OSErr error = GetThumbnail(&thumbnail, boxWidth, boxHeight, depth, background, sourceRect);
    if (error != noErr) return error;
    // Asks for temporary memory first, where the picture form of CreateThumbnail passes false.
    error = thumbnail->GetAsPict(picture, nullptr, true);
    delete thumbnail;
    return error;
}

// ---- factory

namespace {

// Makes an empty object of the type out points to and lets the callback fill it. A failed object
// is deleted and *out stays null, so the caller owns something only on noErr. out itself must not
// be null.
template <typename T, typename Make> OSErr Made(T** out, Make make) {
    *out = nullptr;
    T* object = new T();
    OSErr error = make(object);
    if (error != noErr) {
        delete object;
        return error;
    }
    *out = object;
    return noErr;
}

} // namespace

// The type of the out pointer picks the class, and the other arguments pick the Create to run.
OSErr COffscreenFactory::NewCOffscreen(COffscreen** out, ImageDescriptionHandle description, short w, short h,
                                       Boolean purge) {
    return Made(out, [&](COffscreen* o) { return o->Create(description, w, h, purge); });
}
OSErr COffscreenFactory::NewCOffscreen(COffscreen** out, long depth, short w, short h, Boolean purge) {
    return Made(out, [&](COffscreen* o) { return o->Create(depth, w, h, purge); });
}
OSErr COffscreenFactory::NewCOffscreen(COffscreen** out, long depth, short w, short h, Fixed hRes, Fixed vRes,
                                       Boolean purge) {
    return Made(out, [&](COffscreen* o) { return o->Create(depth, w, h, hRes, vRes, purge); });
}
// Being given a CQTOffscreen pointer, this and the two forms below get their world through
// QuickTime.
OSErr COffscreenFactory::NewCOffscreen(CQTOffscreen** out, ImageDescriptionHandle description, short w,
                                       short h, Boolean purge) {
    return Made(out, [&](CQTOffscreen* o) { return o->Create(description, w, h, purge); });
}
OSErr COffscreenFactory::NewCOffscreen(CQTOffscreen** out, long depth, short w, short h, Boolean purge) {
    return Made(out, [&](CQTOffscreen* o) { return o->Create(depth, w, h, purge); });
}
OSErr COffscreenFactory::NewCOffscreen(CQTOffscreen** out, long depth, short w, short h, Fixed hRes,
                                       Fixed vRes, Boolean purge) {
    return Made(out, [&](CQTOffscreen* o) { return o->Create(depth, w, h, hRes, vRes, purge); });
}
