// The current port's colours, pen and text settings, text measuring with a fixed-pitch metric (the layer
// draws no glyphs; the pen still advances), font names, and the cursor.
#include <cstring>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/QDInternal.h"

namespace {

// Settings go straight into the record of the current port, reached through one helper that falls
// back on the desk port and so needs no null check. Colour setters store the value and then call
// tb::RecordColors. Text calls end in the port's own textProc or in StdText, which moves the pen
// by the same width that the measuring calls report. Pixel calls refresh the pixel map's base
// address before they look up a target. Cursor calls touch no port: they keep a number and a hide
// count in tb::QD().
GrafPtr Port() {
    return tb::CurrentPort();
}

RGBColor ClassicColor(long color) {
    switch (color) {
    case whiteColor:
        return {0xFFFF, 0xFFFF, 0xFFFF};
    case yellowColor:
        return {0xFC00, 0xF37D, 0x052F};
    case magentaColor:
        return {0xF2D7, 0x0856, 0x84EC};
    case redColor:
        return {0xDD6B, 0x08C2, 0x06A2};
    case cyanColor:
        return {0x0241, 0xAB54, 0xEAFF};
    case greenColor:
        return {0x0000, 0x8000, 0x11B0};
    case blueColor:
        return {0x0000, 0x0000, 0xD400};
    // Other values, blackColor among them, give black.
    default:
        return {0, 0, 0};
    }
}

// The fonts the layer knows by name.
struct FontName {
    short id;
    const char* name;
};
// Geneva stands under both 1 and 3: a search by name stops at the first match and gives 1, while a
// search for id 3 still finds the name.
const FontName kFonts[] = {{0, "Chicago"}, {1, "Geneva"},          {2, "New York"},   {3, "Geneva"},
                           {4, "Monaco"},  {20, "Times"},          {21, "Helvetica"}, {22, "Courier"},
                           {23, "Symbol"}, {1024, "Lucida Grande"}};

// Compares a Pascal string, whose first byte is its length, with a C string. ASCII letters match
// in either case, so "GENEVA" equals "Geneva".
bool SameName(ConstStr255Param p, const char* c) {
    size_t n = std::strlen(c);
    if (p[0] != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char a = p[1 + i], b = UInt8(c[i]);
        if (a >= 'a' && a <= 'z') a = UInt8(a - 32);
        if (b >= 'a' && b <= 'z') b = UInt8(b - 32);
        if (a != b) return false;
    }
    return true;
}

// A txSize of zero or less counts as 12 points, so the metrics never work from an unset size.
short EffectiveSize() {
    short size = Port()->txSize;
    return size > 0 ? size : 12;
}

// Every character is 7/12 of the point size wide (at least one pixel); bold adds one.
short CharPixels() {
    // Adding 6 before dividing by 12 rounds to the nearest pixel: size 10 gives 76 / 12 = 6, and
    // size 12 gives 90 / 12 = 7, or 8 in bold.
    short w = short((EffectiveSize() * 7 + 6) / 12);
    if (w < 1) w = 1;
    if (Port()->txFace & bold) ++w;
    return w;
}

} // namespace

void RGBForeColor(const RGBColor* color) {
    if (!color) return;
    Port()->fg = *color;
    // Must follow the store, because the call is handed only the port and not the new colour.
    tb::RecordColors(Port());
}

void RGBBackColor(const RGBColor* color) {
    if (!color) return;
    Port()->bg = *color;
    tb::RecordColors(Port());
}

void GetForeColor(RGBColor* color) {
    if (color) *color = Port()->fg;
}

void GetBackColor(RGBColor* color) {
    if (color) *color = Port()->bg;
}

void ForeColor(long color) {
    RGBColor c = ClassicColor(color);
    // Going through RGBForeColor gives the classic colours the same RecordColors call.
    RGBForeColor(&c);
}

void BackColor(long color) {
    RGBColor c = ClassicColor(color);
    RGBBackColor(&c);
}

// White is the answer when the port has no pixel target or the point lies outside its bounds.
// Reading does not look at the clip, which SetCPixel obeys.
void GetCPixel(short h, short v, RGBColor* cPix) {
    if (!cPix) return;
    *cPix = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    GrafPtr p = Port();
    // The pixels sit in a handle whose block can move, so the address held in the pixel map is
    // renewed before a target is made from the port.
    tb::SyncBaseAddr(p);
    tb::PixelTarget t;
    if (!tb::TargetFromPort(p, t)) return;
    Point pt = {v, h};
    if (!PtInRect(pt, &t.bounds)) return;
    *cPix = tb::ValueToRGB(t, tb::ReadValue(t, h, v));
}

void SetCPixel(short h, short v, const RGBColor* cPix) {
    if (!cPix) return;
    GrafPtr p = Port();
    tb::SyncBaseAddr(p);
    tb::PixelTarget t;
    if (!tb::TargetFromPort(p, t)) return;
    // A point outside the drawing clip is dropped silently.
    if (!tb::BandsContain(tb::DrawClip(p), h, v)) return;
    tb::WriteValue(t, h, v, tb::RGBToValue(t, *cPix));
}

void TextFont(short font) {
    Port()->txFont = font;
}

void TextFace(StyleParameter face) {
    Port()->txFace = Style(face);
}

void TextMode(short mode) {
    Port()->txMode = mode;
}

void TextSize(short size) {
    Port()->txSize = size;
}

// An unknown or null name yields 0, which is also Chicago's id, so 0 alone does not prove a match.
void GetFNum(ConstStr255Param name, short* familyID) {
    if (!familyID) return;
    *familyID = 0;
    if (!name) return;
    for (const FontName& f : kFonts)
        if (SameName(name, f.name)) {
            *familyID = f.id;
            return;
        }
}

void GetFontName(short familyID, Str255 name) {
    if (!name) return;
    // Set first, so that an id missing from the table leaves an empty Pascal string.
    name[0] = 0;
    for (const FontName& f : kFonts)
        if (f.id == familyID) {
            size_t n = std::strlen(f.name);
            name[0] = UInt8(n);
            std::memcpy(name + 1, f.name, n);
            return;
        }
}

void GetFontInfo(FontInfo* info) {
    if (!info) return;
    short size = EffectiveSize();
    // Ascent and descent round up, leading rounds down: size 12 gives 9, 3 and 2, and size 10
    // gives 8, 3 and 1.
    info->ascent = short((size * 3 + 3) / 4);
    info->descent = short((size + 3) / 4);
    info->widMax = CharPixels();
    info->leading = short(size / 6);
}

short StringWidth(ConstStr255Param s) {
    return s ? short(s[0] * CharPixels()) : 0;
}

// The bytes themselves do not matter, since they all have one width: five at plain size 12 measure
// 5 * 7 = 35.
short TextWidth(const void* textBuf, short firstByte, short byteCount) {
    (void)textBuf;
    (void)firstByte;
    return byteCount > 0 ? short(byteCount * CharPixels()) : 0;
}

short CharWidth(short ch) {
    (void)ch;
    return CharPixels();
}

void StdText(short count, const void* textAddr, Point numer, Point denom) {
    (void)textAddr;
    (void)numer;
    (void)denom;
    if (count > 0) Port()->pnLoc.h = SInt16(Port()->pnLoc.h + count * CharPixels());
}

void DrawText(const void* textBuf, short firstByte, short byteCount) {
    if (!textBuf || byteCount <= 0) return;
    GrafPtr p = Port();
    Point one = {1, 1};
    const char* text = static_cast<const char*>(textBuf) + firstByte;
    // A hook in the port's table takes over the whole call, pen movement included, and gets a
    // scale of 1/1.
    if (p->hasProcs && p->procs.textProc)
        p->procs.textProc(byteCount, text, one, one);
    else
        StdText(byteCount, text, one, one);
}

void DrawString(ConstStr255Param s) {
    // Skips the length byte; an empty string passes a count of 0, which DrawText ignores.
    if (s) DrawText(s + 1, 0, s[0]);
}

void DrawChar(short ch) {
    char c = char(ch);
    // The text is a local byte, so a textProc may use the pointer only during the call.
    DrawText(&c, 0, 1);
}

// Leaves the pen's location and its pnVis count as they are.
void PenNormal(void) {
    GrafPtr p = Port();
    p->pnSize = Point{1, 1};
    p->pnMode = patCopy;
    GetQDGlobalsBlack(&p->pnPat);
}

void PenSize(short width, short height) {
    // Point holds v before h, so the height comes first.
    Port()->pnSize = Point{height, width};
}

void PenMode(short mode) {
    Port()->pnMode = mode;
}

void PenPat(const Pattern* pat) {
    if (pat) Port()->pnPat = *pat;
}

void BackPat(const Pattern* pat) {
    if (pat) Port()->bkPat = *pat;
}

// The pnVis count is not part of the saved state, so HidePen and ShowPen have to be balanced
// separately.
void GetPenState(PenState* pnState) {
    if (!pnState) return;
    GrafPtr p = Port();
    pnState->pnLoc = p->pnLoc;
    pnState->pnSize = p->pnSize;
    pnState->pnMode = p->pnMode;
    pnState->pnPat = p->pnPat;
}

void SetPenState(const PenState* pnState) {
    if (!pnState) return;
    GrafPtr p = Port();
    p->pnLoc = pnState->pnLoc;
    p->pnSize = pnState->pnSize;
    p->pnMode = pnState->pnMode;
    p->pnPat = pnState->pnPat;
}

void HidePen(void) {
    --Port()->pnVis;
}

void ShowPen(void) {
    ++Port()->pnVis;
}

void GetPen(Point* pt) {
    if (pt) *pt = Port()->pnLoc;
}

// Cursors: the classic ones are built in (their images are not drawn anywhere); a cursor record the
// plug-in passes is remembered as "other".
void InitCursor(void) {
    tb::QD().cursor = 0;
    tb::QD().cursorHidden = 0;
}

void SetCursor(const Cursor* crsr) {
    if (!crsr) return;
    tb::QDState& s = tb::QD();
    s.cursor = -1;
    // Matches by address and not by content: a copy of a built-in cursor counts as other, and so
    // does a built-in one not yet requested through GetCursor.
    for (short id = 1; id <= 4; ++id)
        if (s.systemCursors[id] && *s.systemCursors[id] == crsr) s.cursor = id;
}

// The classic cursors are the system's, in static storage (never disposed by their users).
CursHandle GetCursor(short cursorID) {
    tb::QDState& s = tb::QD();
    if (cursorID < 1 || cursorID > 4) return nullptr;
    static Cursor cursors[5];
    static CursPtr pointers[5];
    // Built on first request. After a reset has cleared the table, the same static records are
    // filled again, so their addresses stay the same.
    if (!s.systemCursors[cursorID]) {
        Cursor& c = cursors[cursorID];
        for (int i = 0; i < 16; ++i) {
            // Mixing in the id makes the four images differ; row 0 of cursor 1 is 0x0101 ^ 1 =
            // 0x0100.
            c.data[i] = UInt16(UInt16(0x0101u << (i % 8)) ^ UInt16(cursorID));
            c.mask[i] = 0xFFFF;
        }
        c.hotSpot = Point{8, 8};
        pointers[cursorID] = &c;
        s.systemCursors[cursorID] = &pointers[cursorID];
    }
    return s.systemCursors[cursorID];
}

void HideCursor(void) {
    ++tb::QD().cursorHidden;
}

void ShowCursor(void) {
    // The count stops at zero, so surplus calls cannot cancel a later HideCursor.
    if (tb::QD().cursorHidden > 0) --tb::QD().cursorHidden;
}

void ObscureCursor(void) {}

short TBQD_CurrentCursor(void) {
    return tb::QD().cursor;
}
