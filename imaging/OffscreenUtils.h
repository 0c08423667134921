// Offscreen graphics worlds sized and coloured for an image description or a depth code, cleared to
// white, copied between, turned into pictures and thumbnails, inverted, and their pixels' purge state.
// Depth codes: 1 to 32 are colour depths, 33, 34, 36 and 40 grey at 1, 2, 4 and 8 bits.
#pragma once

#include "Movies.h"
#include "QuickDraw.h"

class COffscreenUtils {
public:
    static OSErr NewTempGWorld(GWorldPtr* world, short depth, const Rect* bounds, CTabHandle table,
                               GDHandle device, GWorldFlags flags);
    static OSErr NewOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width, short height,
                              Boolean temporaryFirst);
    static OSErr NewOffscreen(GWorldPtr* world, short depth, short width, short height,
                              Boolean temporaryFirst);
    static OSErr NewOffscreen(GWorldPtr* world, short depth, short width, short height,
                              Boolean temporaryFirst, Fixed hRes, Fixed vRes);
    static OSErr NewQTOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                short height, Boolean temporaryFirst);
    static OSErr NewQTOffscreen(GWorldPtr* world, short depth, short width, short height,
                                Boolean temporaryFirst);
    static OSErr NewQTOffscreen(GWorldPtr* world, short depth, short width, short height,
                                Boolean temporaryFirst, Fixed hRes, Fixed vRes);
    static void InitOffscreen(GWorldPtr world);
    // Brings purged pixels back, freeing memory between attempts.
    static OSErr UnpurgeOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                  short height, Boolean temporaryFirst);
    static OSErr UnpurgeQTOffscreen(GWorldPtr* world, ImageDescriptionHandle description, short width,
                                    short height, Boolean temporaryFirst);
    static OSErr CopyOffscreen(PixMapHandle source, PixMapHandle destination, const Rect* sourceRect,
                               const Rect* destinationRect, short mode, RgnHandle mask);
    static OSErr CopyOffscreen(GWorldPtr source, PixMapHandle destination, const Rect* sourceRect,
                               const Rect* destinationRect, short mode, RgnHandle mask);
    static OSErr CopyOffscreen(PixMapHandle source, GWorldPtr destination, const Rect* sourceRect,
                               const Rect* destinationRect, short mode, RgnHandle mask);
    static OSErr CopyOffscreen(GWorldPtr source, GWorldPtr destination, const Rect* sourceRect,
                               const Rect* destinationRect, short mode, RgnHandle mask);
    static OSErr NewOffscreenCopy(GWorldPtr* world, ImageDescriptionHandle description, GWorldPtr source,
                                  const Rect* part, Boolean temporaryFirst);
    static OSErr NewOffscreenCopy(GWorldPtr* world, GWorldPtr source, const Rect* part,
                                  Boolean temporaryFirst);
    static OSErr NewQTOffscreenCopy(GWorldPtr* world, ImageDescriptionHandle description, GWorldPtr source,
                                    const Rect* part, Boolean temporaryFirst);
    static OSErr NewQTOffscreenCopy(GWorldPtr* world, GWorldPtr source, const Rect* part,
                                    Boolean temporaryFirst);
    static OSErr OffscreenToPict(PicHandle* picture, GWorldPtr world, const Rect* part,
                                 Boolean temporaryFirst);
    // The pixels (or a part) recorded as an uncompressed QuickTime image: the form for worlds whose
    // rows are longer than a QuickDraw pixel map can state.
    static OSErr CompressOffscreenToPict(PicHandle* picture, GWorldPtr world, const Rect* part,
                                         Boolean temporaryFirst);
    // The pixels compressed by a codec at a depth (0: the world's own) and quality, recorded as a
    // compressed QuickTime image. The Mac build only.
    static OSErr CompressOffscreenToPict(PicHandle* picture, GWorldPtr world, short depth, CodecQ quality,
                                         CodecType codecType, Boolean showProgress, const Rect* part,
                                         Boolean temporaryFirst);
    static OSErr GetThumbnail(PicHandle* picture, GWorldPtr source, short width, short height, short depth,
                              const RGBColor* background, const Rect* part);
    static OSErr InvertOffscreen(GWorldPtr world, const Rect* part, Boolean temporaryFirst);
    static short GetImageDepth(ImageDescriptionHandle description);
    // The depth codes a thumbnail can be made at (0: the source's own).
    static bool IsThumbnailDepth(short depth);
    // Whether two depth codes make the same offscreen (24 and 32 bits are one).
    static bool SameOffscreenDepth(short a, short b);
    static Boolean PixelsAreInMemory(GWorldPtr world);
    static Boolean PixelsAreInMemory(PixMapHandle pixels);
    static Boolean GetPixelsPurgeable(GWorldPtr world);
    static Boolean GetPixelsPurgeable(PixMapHandle pixels);
    static void SetPixelsPurgeable(GWorldPtr world, Boolean purgeable);
    static void SetPixelsPurgeable(PixMapHandle pixels, Boolean purgeable);
};
