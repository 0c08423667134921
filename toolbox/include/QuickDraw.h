// QuickDraw of our platform layer: graphics ports and offscreen worlds with real pixels (1 to 32 bits,
// big-endian pixel layout as on the Mac), colour tables, rectangular and general regions, CopyBits with
// scaling, simple shapes, and pictures (recorded between OpenCPicture and ClosePicture, drawn by
// DrawPicture).
#pragma once

#include "ToolboxBinding.h"
#include "FixMath.h"

typedef short QDErr;
typedef unsigned long GWorldFlags;
typedef short StyleParameter;
typedef unsigned char Style;

// Ports, windows' ports and offscreen worlds are one kind of object, reached only through its accessors.
struct OpaqueGrafPtr;
typedef OpaqueGrafPtr* GrafPtr;
typedef GrafPtr CGrafPtr;
typedef CGrafPtr GWorldPtr;

#pragma pack(push, 2)
struct Pattern {
    UInt8 pat[8];
};
typedef UInt16 Bits16[16];
struct Cursor {
    Bits16 data;
    Bits16 mask;
    Point hotSpot;
};
typedef Cursor* CursPtr;
typedef CursPtr* CursHandle;

struct BitMap {
    Ptr baseAddr;
    SInt16 rowBytes;
    Rect bounds;
};

struct ColorSpec {
    SInt16 value;
    RGBColor rgb;
};
struct ColorTable {
    SInt32 ctSeed;
    SInt16 ctFlags;
    SInt16 ctSize; // entries - 1
    ColorSpec ctTable[1];
};
typedef ColorTable* CTabPtr;
typedef CTabPtr* CTabHandle;

// rowBytes carries the pixel-map flag 0x8000; the low 14 bits are the row length in bytes.
struct PixMap {
    Ptr baseAddr;
    SInt16 rowBytes;
    Rect bounds;
    SInt16 pmVersion;
    SInt16 packType;
    SInt32 packSize;
    Fixed hRes;
    Fixed vRes;
    SInt16 pixelType; // 0 indexed, 16 direct
    SInt16 pixelSize;
    SInt16 cmpCount;
    SInt16 cmpSize;
    OSType pixelFormat;
    CTabHandle pmTable;
    void* pmExt;
};
typedef PixMap* PixMapPtr;
typedef PixMapPtr* PixMapHandle;

struct GDevice {
    SInt16 gdRefNum;
    SInt16 gdID;
    SInt16 gdType;
    Handle gdITable;
    SInt16 gdResPref;
    void* gdSearchProc;
    void* gdCompProc;
    SInt16 gdFlags;
    PixMapHandle gdPMap;
    SInt32 gdRefCon;
    Handle gdNextGD;
    Rect gdRect;
    SInt32 gdMode;
    SInt16 gdCCBytes;
    SInt16 gdCCDepth;
    Handle gdCCXData;
    Handle gdCCXMask;
    Handle gdExt;
};
typedef GDevice* GDPtr;
typedef GDPtr* GDHandle;

// A region handle begins with its size and bounding box; what follows is the layer's own band data.
struct MacRegion {
    UInt16 rgnSize;
    Rect rgnBBox;
};
typedef MacRegion Region;
typedef MacRegion* RgnPtr;
typedef RgnPtr* RgnHandle;

// A picture handle holds the PICT data: the low 16 bits of its size, its frame, then the opcodes, all
// big-endian (as a picture is on every platform): read the fields through byte-order helpers.
struct Picture {
    SInt16 picSize;
    Rect picFrame;
};
typedef Picture* PicPtr;
typedef Picture** PicHandle;

// A colour icon: its pixel map (pixels in iconData), mask and one-bit image (bits in iconMaskData, the
// mask's rows first).
struct CIcon {
    PixMap iconPMap;
    BitMap iconMask;
    BitMap iconBMap;
    Handle iconData;
    SInt16 iconMaskData[1];
};
typedef CIcon* CIconPtr;
typedef CIconPtr* CIconHandle;

struct OpenCPicParams {
    Rect srcRect;
    Fixed hRes;
    Fixed vRes;
    SInt16 version; // -2 for an extended version 2 picture
    SInt16 reserved1;
    SInt32 reserved2;
};

struct FontInfo {
    SInt16 ascent;
    SInt16 descent;
    SInt16 widMax;
    SInt16 leading;
};

struct PenState {
    Point pnLoc;
    Point pnSize;
    SInt16 pnMode;
    Pattern pnPat;
};

// The port's drawing bottlenecks; a null entry means the standard procedure.
typedef void (*QDTextProcPtr)(short byteCount, const void* textBuf, Point numer, Point denom);
typedef void (*QDLineProcPtr)(Point newPt);
typedef void (*QDRectProcPtr)(short verb, const Rect* r);
typedef void (*QDRRectProcPtr)(short verb, const Rect* r, short ovalWidth, short ovalHeight);
typedef void (*QDOvalProcPtr)(short verb, const Rect* r);
typedef void (*QDArcProcPtr)(short verb, const Rect* r, short startAngle, short arcAngle);
typedef void (*QDPolyProcPtr)(short verb, Handle poly);
typedef void (*QDRgnProcPtr)(short verb, RgnHandle rgn);
typedef void (*QDBitsProcPtr)(const BitMap* srcBits, const Rect* srcRect, const Rect* dstRect, short mode,
                              RgnHandle maskRgn);
typedef void (*QDCommentProcPtr)(short kind, short dataSize, Handle dataHandle);
typedef short (*QDTxMeasProcPtr)(short byteCount, const void* textAddr, Point* numer, Point* denom,
                                 FontInfo* info);
typedef void (*QDGetPicProcPtr)(void* dataPtr, short byteCount);
typedef void (*QDPutPicProcPtr)(const void* dataPtr, short byteCount);
typedef void (*QDOpcodeProcPtr)(const Rect* fromRect, const Rect* toRect, UInt16 opcode, SInt16 version);
struct CQDProcs {
    QDTextProcPtr textProc;
    QDLineProcPtr lineProc;
    QDRectProcPtr rectProc;
    QDRRectProcPtr rRectProc;
    QDOvalProcPtr ovalProc;
    QDArcProcPtr arcProc;
    QDPolyProcPtr polyProc;
    QDRgnProcPtr rgnProc;
    QDBitsProcPtr bitsProc;
    QDCommentProcPtr commentProc;
    QDTxMeasProcPtr txMeasProc;
    QDGetPicProcPtr getPicProc;
    QDPutPicProcPtr putPicProc;
    QDOpcodeProcPtr opcodeProc;
    void* newProc1;
    void* glyphsProc;
    void* printerStatusProc;
    void* newProc4;
    void* newProc5;
    void* newProc6;
};
#pragma pack(pop)

// Sizes of the 32-bit layout; the 64-bit build widens only the pointers.
static_assert(sizeof(BitMap) == 10 + sizeof(Ptr), "BitMap");
static_assert(sizeof(ColorSpec) == 8, "ColorSpec");
static_assert(sizeof(PixMap) == 38 + 3 * sizeof(void*), "PixMap");
static_assert(sizeof(MacRegion) == 10, "MacRegion");
static_assert(sizeof(Picture) == 10, "Picture");
static_assert(sizeof(OpenCPicParams) == 24, "OpenCPicParams");

// Transfer modes.
enum {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    notSrcCopy = 4,
    notSrcOr = 5,
    notSrcXor = 6,
    notSrcBic = 7,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    notPatCopy = 12,
    blend = 32,
    addPin = 33,
    addOver = 34,
    subPin = 35,
    transparent = 36,
    addMax = 37,
    subOver = 38,
    adMin = 39,
    ditherCopy = 64,
    hilite = 50,
};

// Shape verbs of the bottlenecks.
enum {
    kQDGrafVerbFrame = 0,
    kQDGrafVerbPaint = 1,
    kQDGrafVerbErase = 2,
    kQDGrafVerbInvert = 3,
    kQDGrafVerbFill = 4
};
enum { frame = 0, paint = 1, erase = 2, invert = 3, fill = 4 };

// Text faces.
enum {
    normal = 0,
    bold = 1,
    italic = 2,
    underline = 4,
    outline = 8,
    shadow = 16,
    condense = 32,
    extend = 64
};
enum { systemFont = 0, applFont = 1, kFontIDGeneva = 3, kFontIDMonaco = 4, kFontIDHelvetica = 21 };

// The classic eight colours of ForeColor and BackColor.
enum {
    whiteColor = 30,
    blackColor = 33,
    yellowColor = 69,
    magentaColor = 137,
    redColor = 205,
    cyanColor = 273,
    greenColor = 341,
    blueColor = 409,
};

// Pixel formats: the big-endian direct formats (bytes in memory as named) and the indexed depths.
enum : OSType {
    k1MonochromePixelFormat = 0x00000001,
    k2IndexedPixelFormat = 0x00000002,
    k4IndexedPixelFormat = 0x00000004,
    k8IndexedPixelFormat = 0x00000008,
    k16BE555PixelFormat = 0x00000010,
    k24RGBPixelFormat = 0x00000018,
    k32ARGBPixelFormat = 0x00000020,
};
enum { RGBDirect = 16 };

// GWorld flags: the pixel-state bits, the allocation options, and UpdateGWorld's answers.
enum : unsigned long {
    pixPurge = 1UL << 0,
    noNewDevice = 1UL << 1,
    useTempMem = 1UL << 2,
    keepLocal = 1UL << 3,
    pixelsPurgeable = 1UL << 6,
    pixelsLocked = 1UL << 7,
    clipPix = 1UL << 28,
    stretchPix = 1UL << 29,
    ditherPix = 1UL << 30,
    gwFlagErr = 1UL << 31,
    reallocPix = 1UL << 0,
    newDepth = 1UL << 2,
};

// The classic cursor resources.
enum { iBeamCursor = 1, crossCursor = 2, plusCursor = 3, watchCursor = 4 };

// Picture opcodes the layer records and draws.
enum {
    kPictOpNOP = 0x0000,
    kPictOpClipRgn = 0x0001,
    kPictOpRGBFgCol = 0x001A,
    kPictOpRGBBkCol = 0x001B,
    kPictOpFrameRect = 0x0030,
    kPictOpPaintRect = 0x0031,
    kPictOpEraseRect = 0x0032,
    kPictOpInvertRect = 0x0033,
    kPictOpFillRect = 0x0034,
    kPictOpBitsRect = 0x0090,
    kPictOpBitsRgn = 0x0091,
    kPictOpPackBitsRect = 0x0098,
    kPictOpPackBitsRgn = 0x0099,
    kPictOpDirectBitsRect = 0x009A,
    kPictOpDirectBitsRgn = 0x009B,
    kPictOpShortComment = 0x00A0,
    kPictOpLongComment = 0x00A1,
    kPictOpEndPic = 0x00FF,
    kPictOpHeaderOp = 0x0C00,
    kPictOpVersion = 0x0011,
};

#define TB_FUNCTION TB_DECLARE
#include "lists/QuickDraw.inc"
#undef TB_FUNCTION
