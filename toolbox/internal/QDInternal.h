// QuickDraw's state and the pieces its files and the window, control and dialog managers share: the port
// record behind a GrafPtr, pixel access for every depth, the clip a drawing call honours, and filling.
#pragma once

#include <map>
#include <set>

#include "QuickDraw.h"
#include "internal/QDRegions.h"

struct OpaqueWindowPtr;

namespace tb {
struct PictRecorder;
enum class PortKind { Desk, Plain, GWorld, Window };
constexpr UInt32 kPortMagic = 0x504F5254; // 'PORT'
} // namespace tb

struct OpaqueGrafPtr {
    UInt32 magic = tb::kPortMagic;
    tb::PortKind kind = tb::PortKind::Plain;
    PixMapHandle pixMap = nullptr; // the port's pixel map (the main device's for a port without pixels)
    bool ownsPixMap = false;
    Handle pixels = nullptr; // the pixel storage the port owns (null: none, or the caller's buffer)
    GDHandle device = nullptr;
    bool ownsDevice = false;
    Rect portRect = {0, 0, 0, 0};
    tb::Bands visRgn;
    tb::Bands clipRgn;
    RGBColor fg = {0, 0, 0};
    RGBColor bg = {0xFFFF, 0xFFFF, 0xFFFF};
    Pattern pnPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Pattern bkPat = {{0, 0, 0, 0, 0, 0, 0, 0}};
    Pattern fillPat = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    Point pnLoc = {0, 0};
    Point pnSize = {1, 1};
    short pnMode = patCopy;
    short pnVis = 0;
    short txFont = 0;
    Style txFace = 0;
    short txMode = srcOr;
    short txSize = 0;
    bool hasProcs = false;
    CQDProcs procs{};
    tb::PictRecorder* picSave = nullptr;
    tb::Bands* rgnSave = nullptr;
    OpaqueWindowPtr* window = nullptr;
    Point globalOrigin = {0, 0}; // the global point of the port rectangle's top-left corner
    // QuickTime's worlds may be wider than a pixel map's 14-bit row-bytes field can state: their
    // whole row bytes are kept here (0 when the field holds them).
    bool wideRows = false;
    long longRowBytes = 0;
};

namespace tb {

struct QDState {
    GrafPtr port = nullptr;
    GDHandle device = nullptr;
    GDHandle mainDevice = nullptr;
    GrafPtr deskPort = nullptr;
    short screenWidth = 1024;
    short screenHeight = 768;
    std::set<GrafPtr> ports; // every live port but the desk port
    QDErr error = noErr;
    long ctSeed = 1024;
    short cursor = 0;
    int cursorHidden = 0;
    CursHandle systemCursors[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
};

QDState& QD();
void SetQDError(QDErr err);
// The port when it is live, else null.
GrafPtr LivePort(GrafPtr port);
// The current port (the desk port, which has no pixels, when none was set).
GrafPtr CurrentPort();
GrafPtr DeskPort();
GDHandle MainDevice();
// The live port whose pixel map this is, or null.
GrafPtr PortOfPixMap(PixMapHandle pm);
// A new port record of that kind on the main device, registered; the caller gives it pixels.
GrafPtr NewPortRecord(PortKind kind);
void DisposePortRecord(GrafPtr port);
// Points the pixel map at the port's own storage (after it moved).
void SyncBaseAddr(GrafPtr port);
// The bytes of a row of a pixel map: its row-bytes field, or a wide world's whole row bytes.
long RowBytesOf(const PixMap* pm);
// NewGWorld for QuickTime, whose worlds may have more row bytes than the pixel map's field holds.
QDErr NewWideGWorld(GWorldPtr* offscreenGWorld, short pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                    GDHandle aGDevice, GWorldFlags flags);

// Pixels of a bit map or pixel map, addressed in its own coordinates (its bounds).
struct PixelTarget {
    UInt8* base = nullptr;
    long rowBytes = 0;
    Rect bounds = {0, 0, 0, 0};
    short depth = 1;
    bool direct = false;
    bool packed24 = false; // a 24-bit buffer of NewGWorldFromPtr
    bool bitMap = false;   // a 1-bit BitMap: 0 white, 1 black
    CTabHandle table = nullptr;
};
bool TargetFromBits(const BitMap* bits, PixelTarget& t);
bool TargetFromPort(GrafPtr port, PixelTarget& t);
UInt32 ReadValue(const PixelTarget& t, int h, int v);
void WriteValue(const PixelTarget& t, int h, int v, UInt32 value);
RGBColor ValueToRGB(const PixelTarget& t, UInt32 value);
UInt32 RGBToValue(const PixelTarget& t, const RGBColor& c);
// The bit-wise inverse of a pixel value at that depth.
UInt32 InvertValue(const PixelTarget& t, UInt32 value);
long NearestIndex(CTabHandle table, const RGBColor& c);

// Colour tables: a new copy of a standard table (1, 2, 4, 8 bits; 33, 34, 36, 40 for greys), or of a table.
CTabHandle NewStandardCTable(short id);
CTabHandle CopyCTable(CTabHandle table);
long NextCTSeed();

// The area a drawing call may touch in a port, in its local coordinates.
Bands DrawClip(GrafPtr port);
// Fills an area (local coordinates, clipped here) with a pattern in one of the pattern modes (any mode
// is folded into patCopy..notPatBic); `invert` inverts the pixels instead.
void FillArea(GrafPtr port, const Bands& area, const Pattern& pat, const RGBColor& fore, const RGBColor& back,
              short mode, bool invert = false);
// Shapes as areas; rows of spans (row -> pairs) made into bands.
Bands BandsFromRows(std::map<int, std::vector<int>>& rows);
Bands OvalBands(const Rect& r);
Bands RoundRectBands(const Rect& r, int ovalWidth, int ovalHeight);
Bands FrameOf(const Bands& shape, const Bands& inner);

// The standard shape bottleneck on an area (records into an open picture or region, then draws).
void DrawShape(short verb, const Bands& area, const Pattern* fillPat);

// Picture recording hooks (Pictures.cpp): null-safe, they do nothing without an open picture.
void RecordRect(GrafPtr port, short verb, const Rect& r);
void RecordFillPattern(GrafPtr port, const Pattern& pat);
void RecordColors(GrafPtr port);
void RecordBits(GrafPtr port, const BitMap* src, const Rect& srcRect, const Rect& dstRect, short mode,
                RgnHandle mask);
void RecordComment(GrafPtr port, short kind, short size, Handle data);
void RecordClip(GrafPtr port);
void DisposeRecorder(GrafPtr port);

// CopyBits' worker, with an optional extra clip in destination coordinates.
void CopyPixels(const PixelTarget& src, const PixelTarget& dst, const Rect& srcRect, const Rect& dstRect,
                short mode, const Bands* clip, const RGBColor& fore, const RGBColor& back);

} // namespace tb
