// Pictures inside QuickDraw: the recorder an open picture keeps on its port, and the pixel-data codecs
// (PackBits on bytes and on 16-bit words) shared by recording and drawing.
#pragma once

#include <cstring>
#include <vector>

#include "Movies.h"
#include "QuickDraw.h"
#include "internal/ByteOrder.h"
#include "internal/QDRegions.h"

namespace tb {

struct PictRecorder {
    PicHandle pic = nullptr;
    std::vector<UInt8> data; // everything after the picture's size and frame
    Rect frame = {0, 0, 0, 0};
    // The state last recorded, so that only changes are written.
    RGBColor fg = {0, 0, 0};
    RGBColor bg = {0xFFFF, 0xFFFF, 0xFFFF};
    Point pnSize = {1, 1};
    short pnMode = patCopy;
    Pattern pnPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Pattern fillPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Pattern bkPat = {{0, 0, 0, 0, 0, 0, 0, 0}};
};

void PackBitsBytes(const UInt8* src, size_t n, std::vector<UInt8>& out);
void PackBitsWords(const UInt8* src, size_t words, std::vector<UInt8>& out);
// Unpacks exactly `n` bytes (or `words` words) from `packed` bytes; false on damaged data.
bool UnpackBitsBytes(const UInt8* packed, size_t packedSize, UInt8* dst, size_t n);
bool UnpackBitsWords(const UInt8* packed, size_t packedSize, UInt8* dst, size_t words);

// Pixel rows of an image in a picture: the rows as stored (packed or not, per the pixel map's pack
// type and row length), read into `pixels` as the unpacked pixel map of that depth (32-bit rows as
// A, R, G, B bytes). False on damaged data.
bool ReadPictPixels(BEReader& r, long rowBytes, int rows, int width, short depth, short packType,
                    short cmpCount, std::vector<UInt8>& pixels, long& outRowBytes);
// Writes pixel rows for a picture (PackBits for rows of 8 bytes or more).
void WritePictPixels(std::vector<UInt8>& out, const UInt8* rowsData, long rowBytes, int rows, int width,
                     short depth);

// A compressed QuickTime image of a picture, as the player hands it to a port's pixel procedure
// (newProc1): a pixel map of this format whose pmExt points to this record, for GetCompressedPixMapInfo.
constexpr OSType kCompressedPixMapFormat = FOUR_CHAR_CODE("cpix");
struct CompressedPixMap {
    ImageDescriptionHandle description; // the 86 fields in machine order, extensions as stored
    const UInt8* data;
    long dataSize;
};

// Who draws a picture's compressed QuickTime images into a port without a pixel procedure of its own:
// the Image Compression Manager, in a library that has one (elsewhere they are stepped over).
using CompressedImageDrawer = void (*)(GrafPtr port, const CompressedPixMap& image, const Rect& srcRect,
                                       const MatrixRecord& matrix, short mode);
void SetCompressedImageDrawer(CompressedImageDrawer drawer);
CompressedImageDrawer GetCompressedImageDrawer();
// Records a compressed QuickTime image (its description in machine order) into a picture open on the
// port; nothing without one.
void RecordQuickTimeImage(GrafPtr port, const MatrixRecord& matrix, ImageDescriptionHandle desc,
                          const UInt8* data, long dataSize, const Rect& srcRect, short mode, RgnHandle mask);

// The 86 fixed bytes of an image description, from the file's big-endian order into the machine's.
inline void ImageDescriptionToNative(ImageDescription* d) {
    const UInt8* b = reinterpret_cast<const UInt8*>(d);
    ImageDescription n;
    n.idSize = SInt32(ReadBE32(b));
    n.cType = ReadBE32(b + 4);
    n.resvd1 = SInt32(ReadBE32(b + 8));
    n.resvd2 = SInt16(ReadBE16(b + 12));
    n.dataRefIndex = SInt16(ReadBE16(b + 14));
    n.version = SInt16(ReadBE16(b + 16));
    n.revisionLevel = SInt16(ReadBE16(b + 18));
    n.vendor = ReadBE32(b + 20);
    n.temporalQuality = ReadBE32(b + 24);
    n.spatialQuality = ReadBE32(b + 28);
    n.width = SInt16(ReadBE16(b + 32));
    n.height = SInt16(ReadBE16(b + 34));
    n.hRes = Fixed(ReadBE32(b + 36));
    n.vRes = Fixed(ReadBE32(b + 40));
    n.dataSize = SInt32(ReadBE32(b + 44));
    n.frameCount = SInt16(ReadBE16(b + 48));
    std::memcpy(n.name, b + 50, sizeof n.name);
    n.depth = SInt16(ReadBE16(b + 82));
    n.clutID = SInt16(ReadBE16(b + 84));
    std::memcpy(d, &n, sizeof n);
}

// The reverse: the 86 fixed bytes in the file's order.
inline void AppendImageDescriptionBE(std::vector<UInt8>& out, const ImageDescription& d) {
    AppendBE32(out, UInt32(d.idSize));
    AppendBE32(out, d.cType);
    AppendBE32(out, UInt32(d.resvd1));
    AppendBE16(out, UInt16(d.resvd2));
    AppendBE16(out, UInt16(d.dataRefIndex));
    AppendBE16(out, UInt16(d.version));
    AppendBE16(out, UInt16(d.revisionLevel));
    AppendBE32(out, d.vendor);
    AppendBE32(out, d.temporalQuality);
    AppendBE32(out, d.spatialQuality);
    AppendBE16(out, UInt16(d.width));
    AppendBE16(out, UInt16(d.height));
    AppendBE32(out, UInt32(d.hRes));
    AppendBE32(out, UInt32(d.vRes));
    AppendBE32(out, UInt32(d.dataSize));
    AppendBE16(out, UInt16(d.frameCount));
    out.insert(out.end(), d.name, d.name + sizeof d.name);
    AppendBE16(out, UInt16(d.depth));
    AppendBE16(out, UInt16(d.clutID));
}

} // namespace tb
