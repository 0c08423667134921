// Offscreen images: a graphics world with the description it was made from and a description of its
// own pixels, with copying, thumbnails, inversion and pictures. CQTOffscreen makes its world through
// QuickTime (keeping grey and QuickTime's pixel formats). The Mac build only.
#pragma once

#include "Movies.h"
#include "QuickDraw.h"

// Holds one image at a time: Create fills the object, Destroy empties it, and a null world means
// there is none. On an empty object the calls that need an image return paramErr, false or null.
// Drawing calls funnel into the PixMapHandle form of CopyPixelsTo, so an override of it affects
// them too. The subclass changes how worlds are made and restored, and inherits the copying and
// thumbnails. New offscreens returned through a pointer belong to the caller, who deletes them.
class COffscreen {
public:
    COffscreen();
    // Virtual because clones and thumbnails are deleted through a COffscreen pointer whatever
    // their class.
    virtual ~COffscreen();
    // Replaces any image already held, which is gone even if the call fails. The description is
    // copied, so the caller keeps its own.
    virtual OSErr Create(ImageDescriptionHandle description, short width, short height, Boolean purgeable);
    virtual OSErr Create(long depth, short width, short height, Boolean purgeable);
    virtual OSErr Create(long depth, short width, short height, Fixed hRes, Fixed vRes, Boolean purgeable);
    // Call this before drawing when InMemory() is false, as the copying calls fail on pixels they
    // can't lock.
    virtual OSErr Unpurge(Boolean purgeable);
    virtual Boolean InMemory();
    virtual Boolean GetPurgeable();
    virtual void SetPurgeable(Boolean purgeable);
    virtual OSErr FillWithColor(const RGBColor* colour);
    // Coordinates count from the image's top-left corner; only images described as 24 or 32 bits
    // deep are accepted.
    virtual OSErr GetPixelValues(long x, long y, long w, long h, UInt32* values);
    // Null rectangles stand for the whole source and the whole destination.
    virtual OSErr CopyPixelsTo(GWorldPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                               short mode, RgnHandle mask);
    virtual OSErr CopyPixelsTo(PixMapHandle destination, const Rect* sourceRect, const Rect* destinationRect,
                               short mode, RgnHandle mask);
    // Unlike CopyPixelsTo, this takes no null rectangles and refuses a source reaching outside the
    // image.
    virtual OSErr DecompressPixelsTo(GWorldPtr destination, const Rect* sourceRect,
                                     const Rect* destinationRect, long quality, short mode, RgnHandle mask);
    virtual OSErr DecompressPixelsTo(PixMapHandle destination, const Rect* sourceRect,
                                     const Rect* destinationRect, long quality, short mode, RgnHandle mask);
    virtual OSErr DecompressPixelsToCompat(GWorldPtr destination, const Rect* sourceRect,
                                           const Rect* destinationRect, long quality, short mode,
                                           RgnHandle mask);
    virtual OSErr DecompressTo(GWorldPtr destination, const Rect* sourceRect, const Rect* destinationRect,
                               short mode, long quality, RgnHandle mask);
    virtual OSErr GetAsPict(PicHandle* picture, const Rect* sourceRect, Boolean temporaryFirst);
    virtual OSErr GetThumbnail(PicHandle* picture, short boxWidth, short boxHeight, short depth,
                               const RGBColor* background, const Rect* sourceRect);
    // With a background colour the thumbnail is exactly the box's size and the image is centred in
    // it.
    virtual OSErr GetThumbnail(COffscreen** thumbnail, short boxWidth, short boxHeight, short depth,
                               const RGBColor* background, const Rect* sourceRect);
    virtual OSErr CreateThumbnail(PicHandle* picture, short maxWidth, short maxHeight, short depth,
                                  long quality);
    // A depth the helpers don't accept for thumbnails gives an error of its own, not paramErr; 0
    // keeps the current depth.
    virtual OSErr CreateThumbnail(COffscreen** thumbnail, short maxWidth, short maxHeight, short depth,
                                  long quality);
    virtual OSErr CreateSubThumbnail(PicHandle* picture, const Rect* sourceRect, short maxWidth,
                                     short maxHeight, short depth, long quality);
    virtual OSErr CreateSubThumbnail(COffscreen** thumbnail, const Rect* sourceRect, short maxWidth,
                                     short maxHeight, short depth, long quality);
    virtual OSErr Invert(const Rect* rect, Boolean temporaryFirst);
    // Borrowed, like the pixel map below: the caller must not dispose of it.
    virtual GWorldPtr GetGWorldPtr();
    virtual PixMapHandle GetPixMapHandle();
    virtual OSErr GetOrigImageDesc(ImageDescriptionHandle* description);
    virtual OSErr GetMadeImageDesc(ImageDescriptionHandle* description);
    virtual void Destroy();

    // Not virtual itself; it gets the right class through NewOfSameClass and the virtual Create.
    OSErr Clone(COffscreen** clone, const Rect* sourceRect, Boolean purgeable);

    // The size asked for at creation, used for range checks and as the default source area.
    short width;
    short height;
    // Records the last request passed to Create or Unpurge; GetPurgeable reads the world instead.
    Boolean purgeable;
    GWorldPtr world;
    // Owned. Unpurge, Clone and CreateThumbnail use it, so it is set even when the image was
    // created from a depth alone.
    ImageDescriptionHandle givenDesc;
    // Owned. Describes the world's actual pixels, and GetThumbnail takes its depth and format from
    // it.
    ImageDescriptionHandle madeDesc;

protected:
    // A further subclass must override this too, or its clones will be of the parent class.
    virtual COffscreen* NewOfSameClass();
    // Takes over the world in every case: on failure it is disposed of, so callers must not
    // release it themselves.
    OSErr Store(GWorldPtr made, short w, short h, Boolean purge, ImageDescriptionHandle given);
};

class CQTOffscreen : public COffscreen {
public:
    ~CQTOffscreen() override;
    OSErr Create(ImageDescriptionHandle description, short width, short height, Boolean purgeable) override;
    OSErr Create(long depth, short width, short height, Boolean purgeable) override;
    OSErr Create(long depth, short width, short height, Fixed hRes, Fixed vRes, Boolean purgeable) override;
    OSErr Unpurge(Boolean purgeable) override;
    // Gives a new image of the same description at another size, without this one's pixels.
    OSErr CloneSize(CQTOffscreen** clone, short w, short h, Boolean purgeable);
    // A new offscreen holding the image mapped through the matrix (moved to start at the origin), at
    // the resolution of the mapped pixels over the mapped points; filled with the colour first when given.
    virtual OSErr TransformByMatrix(CQTOffscreen** transformed, const MatrixRecord* matrix, long quality,
                                    const RGBColor* fill);

protected:
    COffscreen* NewOfSameClass() override;
};

// Joins construction and Create in one step, so callers receive either a filled offscreen or null
// with an error code.
class COffscreenFactory {
public:
    static OSErr NewCOffscreen(COffscreen** out, ImageDescriptionHandle description, short w, short h,
                               Boolean purgeable);
    static OSErr NewCOffscreen(COffscreen** out, long depth, short w, short h, Boolean purgeable);
    static OSErr NewCOffscreen(COffscreen** out, long depth, short w, short h, Fixed hRes, Fixed vRes,
                               Boolean purgeable);
    static OSErr NewCOffscreen(CQTOffscreen** out, ImageDescriptionHandle description, short w, short h,
                               Boolean purgeable);
    static OSErr NewCOffscreen(CQTOffscreen** out, long depth, short w, short h, Boolean purgeable);
    static OSErr NewCOffscreen(CQTOffscreen** out, long depth, short w, short h, Fixed hRes, Fixed vRes,
                               Boolean purgeable);
};
