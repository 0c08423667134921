// Pictures: recording shapes, colours and pixels between OpenCPicture and ClosePicture as an extended
// version 2 picture, playing them back (scaled) through the port's bottlenecks, version 1 pictures, and
// damaged picture data that stops playback with an error, never reading past the handle.
#include <cstring>
#include <vector>

#include "QDTests.h"

namespace {

// Each test records a picture or assembles one byte by byte, plays it into an offscreen World, and
// judges the result by pixels, stored bytes or QDError. Recording and playback both act on the
// current port, so SetGWorld comes before OpenCPicture and again before DrawPicture whenever the
// target changes. Bytes and FromBytes move a picture between its handle and a vector, which lets a
// test cut or alter it. Tests that hook the port's procedures count through globals, which are
// reset before the playback they measure.
class QDPicture : public QDTest {};

// Copies the data out, so the result stays usable after KillPicture. The length comes from the
// handle and not from the picture's own size field, which has only 16 bits.
std::vector<UInt8> Bytes(PicHandle pic) {
    const UInt8* p = reinterpret_cast<const UInt8*>(*pic);
    return std::vector<UInt8>(p, p + GetHandleSize(reinterpret_cast<Handle>(pic)));
}

// Whether a version 2 opcode appears at an opcode position (even offsets after the header).
bool HasOpcode(const std::vector<UInt8>& b, UInt16 op) {
    // The first opcode stands at 10, after 2 bytes of size and 8 of frame. Aligned words are
    // compared without parsing the operands, and the i + 1 test keeps the second byte inside the
    // vector.
    for (size_t i = 10; i + 1 < b.size(); i += 2)
        if (b[i] == (op >> 8) && b[i + 1] == (op & 0xFF)) return true;
    return false;
}

// The bytes go into a new handle without any check of their content, so damaged pictures can be
// built too. The caller disposes of it with KillPicture.
PicHandle FromBytes(const std::vector<UInt8>& b) {
    Handle h = nullptr;
    PtrToHand(b.data(), &h, long(b.size()));
    return reinterpret_cast<PicHandle>(h);
}

// Leaves the given world current and its foreground black. The caller owns the returned handle.
PicHandle RecordShapes(const World& on, const Rect& frame) {
    SetGWorld(on.get(), nullptr);
    // Both resolutions are 16.16 fixed-point numbers, so 72 << 16 is 72 dots per inch. The -2
    // selects the extended version 2 header.
    OpenCPicParams params = {frame, 72 << 16, 72 << 16, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    // Set after the picture is opened, so that the colour change becomes part of the recording.
    RGBForeColor(&kRed);
    Rect painted = MakeRect(2, 2, 6, 6);
    PaintRect(&painted);
    RGBForeColor(&kBlue);
    Rect framed = MakeRect(10, 0, 20, 10);
    FrameRect(&framed);
    ClosePicture();
    // Comes after ClosePicture, so this change reaches the port but not the picture.
    RGBForeColor(&kBlack);
    return pic;
}

TEST_F(QDPicture, RecordingWritesAnExtendedVersionTwoPictureAndDrawsNothing) {
    World port(32, 20, 10);
    Rect frame = MakeRect(0, 0, 20, 10);
    PicHandle pic = RecordShapes(port, frame);
    // An assertion and not an expectation, because Bytes dereferences the handle.
    ASSERT_NE(nullptr, pic);
    std::vector<UInt8> b = Bytes(pic);
    // The size field can hold only the low 16 bits of the length, so the real size is masked the
    // same way before comparing.
    EXPECT_EQ(b.size() & 0xFFFF, size_t((b[0] << 8) | b[1])) << "big-endian, as all of the picture";
    // A stored rectangle runs top, left, bottom, right, so the height 10 comes before the width
    // 20.
    const UInt8 frameBytes[] = {0, 0, 0, 0, 0, 10, 0, 20};
    EXPECT_EQ(0, std::memcmp(&b[2], frameBytes, 8));
    // In words: opcode 0x0011 with version 0x02FF, then the header opcode 0x0C00, whose data
    // starts with 0xFFFE, the -2 of the parameters.
    const UInt8 head[] = {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0xFF, 0xFE};
    EXPECT_EQ(0, std::memcmp(&b[10], head, sizeof head));
    // The last word is the end opcode 0x00FF, written as two bytes like the other version 2
    // opcodes.
    EXPECT_EQ(0x00, b[b.size() - 2]);
    EXPECT_EQ(0xFF, b[b.size() - 1]);
    EXPECT_TRUE(HasOpcode(b, kPictOpRGBFgCol));
    EXPECT_TRUE(HasOpcode(b, kPictOpPaintRect));
    EXPECT_TRUE(HasOpcode(b, kPictOpFrameRect));
    // The pixel (3, 3) lies inside the painted square from 2 to 6 and would be red had the
    // recording also drawn.
    EXPECT_EQ(kWhite, port.Pixel(3, 3)) << "the pen is hidden while recording";
    KillPicture(pic);
}

TEST_F(QDPicture, APlayedPictureDrawsItsShapesAtTheirPlaceAndScaled) {
    World recorder(32, 20, 10);
    PicHandle pic = RecordShapes(recorder, MakeRect(0, 0, 20, 10));
    World same(32, 20, 10), doubled(32, 40, 20);
    SetGWorld(same.get(), nullptr);
    // The destination has the size of the recorded frame, so coordinates map one to one.
    Rect at = MakeRect(0, 0, 20, 10);
    DrawPicture(pic, &at);
    EXPECT_EQ(noErr, QDError());
    EXPECT_EQ(kRed, same.Pixel(2, 2));
    // The square covers 2 up to but not including 6 both ways: (5, 5) is its last pixel and (6, 6)
    // the first outside.
    EXPECT_EQ(kRed, same.Pixel(5, 5));
    EXPECT_EQ(kWhite, same.Pixel(6, 6));
    EXPECT_EQ(kBlue, same.Pixel(10, 5)) << "the frame's left side";
    EXPECT_EQ(kWhite, same.Pixel(15, 5)) << "inside the frame";
    RGBColor fore;
    GetForeColor(&fore);
    // The last colour the picture sets is blue, so black here shows that playback put the port's
    // colour back.
    EXPECT_EQ(kBlack, fore) << "the port's colour is the caller's again";
    SetGWorld(doubled.get(), nullptr);
    // Twice the frame in both directions: the red square from 2 to 6 becomes 4 to 12, so (11, 11)
    // is red and (12, 12) is not.
    Rect big = MakeRect(0, 0, 40, 20);
    DrawPicture(pic, &big);
    EXPECT_EQ(kRed, doubled.Pixel(4, 4));
    EXPECT_EQ(kRed, doubled.Pixel(11, 11));
    EXPECT_EQ(kWhite, doubled.Pixel(12, 12));
    KillPicture(pic);
}

TEST_F(QDPicture, PixelsCopiedIntoARecordingPortPlayBackTheSameAtEachDepth) {
    // Depth and row length decide the expected opcode. At 1 bit, 64 pixels fill 8 bytes a row and
    // are packed, while 8 pixels need a single byte and are stored plain. The 32-bit source uses
    // the direct opcode even when it is one pixel wide.
    struct Case {
        short depth;
        short width;
        UInt16 opcode;
    } cases[] = {{32, 16, kPictOpDirectBitsRect}, {16, 16, kPictOpDirectBitsRect},
                 {8, 16, kPictOpPackBitsRect},    {1, 64, kPictOpPackBitsRect},
                 {1, 8, kPictOpBitsRect},         {32, 1, kPictOpDirectBitsRect}};
    for (const Case& c : cases) {
        World src(c.depth, c.width, 6), port(32, c.width, 6), out(32, c.width, 6);
        // Half the width, but at least 1: for the one-pixel source 1 / 2 is 0, and the rectangle
        // would be empty.
        src.Paint(MakeRect(0, 0, short(c.width / 2 ? c.width / 2 : 1), 3), kBlack);
        // One red pixel in the last column of the last row shows whether rows are unpacked to
        // their very end. A 1-bit world cannot hold red, so it goes without.
        if (c.depth >= 8) src.Paint(MakeRect(short(c.width - 1), 5, c.width, 6), kRed);
        SetGWorld(port.get(), nullptr);
        Rect r = MakeRect(0, 0, c.width, 6);
        OpenCPicParams params = {r, 72 << 16, 72 << 16, -2, 0, 0};
        PicHandle pic = OpenCPicture(&params);
        // The destination is the recording port's own bitmap, which is what makes the copy part of
        // the picture.
        CopyBits(src.bits(), GetPortBitMapForCopyBits(port.get()), &r, &r, srcCopy, nullptr);
        ClosePicture();
        EXPECT_TRUE(HasOpcode(Bytes(pic), c.opcode)) << c.depth << " x " << c.width;
        SetGWorld(out.get(), nullptr);
        DrawPicture(pic, &r);
        EXPECT_EQ(noErr, QDError()) << c.depth;
        // Compared with the source and not with the recording port, which stays white because
        // recording draws nothing.
        for (short v = 0; v < 6; ++v)
            for (short h = 0; h < c.width; ++h)
                ASSERT_EQ(src.Pixel(h, v), out.Pixel(h, v)) << "depth " << c.depth << " at " << h << "," << v;
        KillPicture(pic);
    }
}

// What the hooked procedures saw during one playback. The comment's bytes are copied into a
// string, so they can be checked after DrawPicture has returned.
struct Counts {
    int rects = 0;
    int bits = 0;
    int comments = 0;
    short lastKind = 0;
    std::string lastData;
};
// Global because the procedures are plain function pointers, and a lambda that captures a local
// cannot become one.
Counts gCounts;

TEST_F(QDPicture, PlaybackGoesThroughThePortsBottlenecksAndDeliversComments) {
    World port(32, 10, 10), src(32, 2, 2);
    src.Paint(MakeRect(0, 0, 2, 2), kBlue);
    SetGWorld(port.get(), nullptr);
    Rect r = MakeRect(0, 0, 10, 10), two = MakeRect(0, 0, 2, 2);
    OpenCPicParams params = {r, 72 << 16, 72 << 16, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    PaintRect(&two);
    // A comment without data, to be delivered with a null handle and size 0.
    PicComment(100, 0, nullptr);
    Handle data = nullptr;
    // Exactly five bytes and no terminating zero, so the reader has to go by the size.
    PtrToHand("hello", &data, 5);
    PicComment(200, 5, data);
    Rect elsewhere = MakeRect(5, 5, 7, 7);
    CopyBits(src.bits(), GetPortBitMapForCopyBits(port.get()), &two, &elsewhere, srcCopy, nullptr);
    ClosePicture();
    // Disposed before playback, which still expects "hello": the picture has to hold its own copy
    // of the comment's data.
    DisposeHandle(data);

    CQDProcs procs;
    // Fills in the whole table, so it must run before single entries are replaced; afterwards it
    // would overwrite them.
    SetStdCProcs(&procs);
    procs.rectProc = [](short verb, const Rect* rect) {
        ++gCounts.rects;
        // Passes the call on to the standard procedure, without which the shape would be counted
        // but not drawn.
        StdRect(verb, rect);
    };
    procs.bitsProc = [](const BitMap* b, const Rect* s, const Rect* d, short mode, RgnHandle mask) {
        ++gCounts.bits;
        StdBits(b, s, d, mode, mask);
    };
    procs.commentProc = [](short kind, short size, Handle h) {
        ++gCounts.comments;
        gCounts.lastKind = kind;
        // The handle is null for the comment without data, so it is tested before it is
        // dereferenced.
        gCounts.lastData = h ? std::string(*h, size_t(size)) : std::string();
    };
    gCounts = Counts();
    World out(32, 10, 10);
    // Hooked after the World has erased itself, so the constructor's EraseRect is not counted.
    SetPortGrafProcs(out.get(), &procs);
    SetGWorld(out.get(), nullptr);
    DrawPicture(pic, &r);
    EXPECT_EQ(1, gCounts.rects);
    EXPECT_EQ(1, gCounts.bits);
    // Both comments arrive, the empty one too, and the values checked next show that they come in
    // recording order, 200 last.
    EXPECT_EQ(2, gCounts.comments);
    EXPECT_EQ(200, gCounts.lastKind);
    EXPECT_EQ("hello", gCounts.lastData);
    EXPECT_EQ(kBlack, out.Pixel(0, 0)) << "the standard procedures still draw";
    EXPECT_EQ(kBlue, out.Pixel(6, 6));
    KillPicture(pic);
}

TEST_F(QDPicture, AVersionOnePictureDraws) {
    // Size, frame (0, 0, 10, 10), version 1, PaintRect (2, 2, 5, 5), end.
    std::vector<UInt8> b = {0, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0x11, 0x01, 0x31, 0, 2, 0, 2, 0, 5, 0, 5, 0xFF};
    // The 22 bytes fit in the low byte of the size field. Version 1 opcodes are single bytes with
    // no padding, so the operands of 0x31 follow directly at an odd offset.
    b[1] = UInt8(b.size());
    PicHandle pic = FromBytes(b);
    World out(32, 10, 10);
    SetGWorld(out.get(), nullptr);
    Rect r = MakeRect(0, 0, 10, 10);
    DrawPicture(pic, &r);
    EXPECT_EQ(noErr, QDError());
    EXPECT_EQ(kBlack, out.Pixel(2, 2));
    // The square ends before 5, so (5, 5) is the first pixel outside it.
    EXPECT_EQ(kWhite, out.Pixel(5, 5));
    KillPicture(pic);
}

TEST_F(QDPicture, PlaybackIsClippedByThePortAndLeavesItsClipAsItWas) {
    World recorder(32, 10, 10), out(32, 10, 10);
    SetGWorld(recorder.get(), nullptr);
    Rect r = MakeRect(0, 0, 10, 10);
    OpenCPicParams params = {r, 72 << 16, 72 << 16, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    PaintRect(&r);
    ClosePicture();
    SetGWorld(out.get(), nullptr);
    Rect left = MakeRect(0, 0, 5, 10);
    // The picture paints all ten columns, but the clip admits only columns 0 to 4.
    ClipRect(&left);
    DrawPicture(pic, &r);
    EXPECT_EQ(kBlack, out.Pixel(4, 4));
    EXPECT_EQ(kWhite, out.Pixel(5, 4));
    RgnHandle clip = NewRgn();
    // GetClip fills a region the caller has allocated. Comparing its bounds shows that the clip
    // playback worked with has not stayed in the port.
    GetClip(clip);
    Rect bounds;
    GetRegionBounds(clip, &bounds);
    EXPECT_TRUE(EqualRect(&bounds, &left));
    DisposeRgn(clip);
    KillPicture(pic);
}

TEST_F(QDPicture, DamagedPicturesStopWithAnErrorAtEveryCut) {
    World recorder(32, 16, 8), src(8, 16, 8), out(32, 16, 8);
    src.Paint(MakeRect(0, 0, 8, 8), kRed);
    SetGWorld(recorder.get(), nullptr);
    Rect r = MakeRect(0, 0, 16, 8);
    OpenCPicParams params = {r, 72 << 16, 72 << 16, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    PaintRect(&r);
    CopyBits(src.bits(), GetPortBitMapForCopyBits(recorder.get()), &r, &r, srcCopy, nullptr);
    ClosePicture();
    std::vector<UInt8> good = Bytes(pic);
    KillPicture(pic);
    SetGWorld(out.get(), nullptr);
    // Cuts run from an empty handle to one that lacks just the last byte. From cut 2 on, the size
    // field still states the full length, so playback has to take its limit from the handle.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        PicHandle part = FromBytes(std::vector<UInt8>(good.begin(), good.begin() + long(cut)));
        DrawPicture(part, &r);
        EXPECT_EQ(paramErr, QDError()) << "cut at " << cut;
        KillPicture(part);
    }
    // Lies inside: every byte after the header in turn set to 0xFF.
    for (size_t i = 40; i < good.size(); ++i) {
        // Index 40 is the first byte after the header: 10 of size and frame, 4 of version, then
        // the header opcode with its 24 bytes of data.
        std::vector<UInt8> bad = good;
        bad[i] = 0xFF;
        PicHandle p = FromBytes(bad);
        // No error is expected here, since a changed byte may still form a valid picture, for
        // example as another pixel value. The check is that playback comes back at all.
        DrawPicture(p, &r);
        KillPicture(p);
    }
    DrawPicture(nullptr, &r);
    EXPECT_EQ(paramErr, QDError());
    std::vector<UInt8> unknown = good;
    // Byte 11 is the low half of the 0x0011 that should open a version 2 picture.
    unknown[11] = 0x12; // no version opcode
    PicHandle p = FromBytes(unknown);
    DrawPicture(p, &r);
    EXPECT_EQ(paramErr, QDError());
    KillPicture(p);
}

// Bytes asked for through the hooked reading procedure. Global for the same reason as gCounts.
long gPulled = 0;

TEST_F(QDPicture, APortsReadingProcedureHandsOverEverythingAfterTheFrame) {
    World recorder(32, 16, 8), src(8, 16, 8), out(32, 16, 8);
    src.Paint(MakeRect(0, 0, 8, 8), kRed);
    SetGWorld(recorder.get(), nullptr);
    Rect r = MakeRect(0, 0, 16, 8);
    OpenCPicParams params = {r, 72 << 16, 72 << 16, -2, 0, 0};
    PicHandle pic = OpenCPicture(&params);
    CopyBits(src.bits(), GetPortBitMapForCopyBits(recorder.get()), &r, &r, srcCopy, nullptr);
    ClosePicture();
    std::vector<UInt8> good = Bytes(pic);

    CQDProcs procs;
    SetStdCProcs(&procs);
    procs.getPicProc = [](void* data, short count) {
        gPulled += count;
        // The standard procedure supplies the bytes and has to be called, or the player would
        // interpret an unfilled buffer.
        StdGetPic(data, count);
    };
    SetPortGrafProcs(out.get(), &procs);
    SetGWorld(out.get(), nullptr);
    gPulled = 0;
    DrawPicture(pic, &r);
    EXPECT_EQ(noErr, QDError());
    // Equality shows that each byte from the version opcode to the end opcode is asked for once,
    // with none skipped and none read ahead.
    EXPECT_EQ(long(good.size()) - 10, gPulled) << "the size and frame come from the handle";
    EXPECT_EQ(kRed, out.Pixel(3, 3));
    KillPicture(pic);
    // Cut short, the reading procedure runs out of picture: an error, nothing read past the end.
    for (size_t cut = 12; cut < good.size(); cut += 7) {
        PicHandle part = FromBytes(std::vector<UInt8>(good.begin(), good.begin() + long(cut)));
        DrawPicture(part, &r);
        EXPECT_EQ(paramErr, QDError()) << "cut at " << cut;
        KillPicture(part);
    }
}

// Calls that arrived with the expected arguments: several hooks add the result of a comparison, so
// a call with wrong data leaves its count at 0.
struct ShapeCounts {
    int text = 0, rRects = 0, ovals = 0, arcs = 0, polys = 0, regions = 0;
} gShapes;

TEST_F(QDPicture, TextArcsPolygonsAndRegionsReachThePortsOwnProcedures) {
    // The size field stays 0 and there is no header opcode, yet playback is expected to succeed.
    std::vector<UInt8> b = {0, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0x00, 0x11, 0x02, 0xFF};
    auto op = [&](UInt16 code) {
        // Version 2 opcodes start at even offsets. The text operands end at offset 23, so one zero
        // is added and the next opcode starts at 24.
        if (b.size() & 1) b.push_back(0);
        b.push_back(UInt8(code >> 8));
        b.push_back(UInt8(code));
    };
    auto rect = [&]() { b.insert(b.end(), {0, 1, 0, 1, 0, 5, 0, 5}); };
    op(0x0028);
    // The point (5, 5), a length byte of 2, then the two characters.
    b.insert(b.end(), {0, 5, 0, 5, 2, 'h', 'i'});
    op(0x0041);
    rect();
    op(0x0051);
    rect();
    op(0x0061);
    rect();
    // The start angle 0 and the arc angle 90, one word each.
    b.insert(b.end(), {0, 0, 0, 90});
    op(0x0071);
    // A polygon's size word counts itself and its bounding box, 2 + 8 = 10, so this one has no
    // points. The region below has the same smallest form.
    b.insert(b.end(), {0, 10});
    rect();
    op(0x0081);
    b.insert(b.end(), {0, 10});
    rect();
    op(0x00FF);
    PicHandle pic = FromBytes(b);
    CQDProcs procs;
    SetStdCProcs(&procs);
    // None of these hooks calls a standard procedure, so nothing is drawn and only the arrival of
    // each shape is tested.
    procs.textProc = [](short count, const void* text, Point, Point) {
        gShapes.text += (count == 2 && std::memcmp(text, "hi", 2) == 0);
    };
    procs.rRectProc = [](short, const Rect*, short, short) { ++gShapes.rRects; };
    procs.ovalProc = [](short, const Rect*) { ++gShapes.ovals; };
    procs.arcProc = [](short, const Rect*, short, short arc) { gShapes.arcs += arc == 90; };
    procs.polyProc = [](short, Handle poly) { gShapes.polys += GetHandleSize(poly) == 10; };
    procs.rgnProc = [](short, RgnHandle rgn) { gShapes.regions += rgn != nullptr; };
    World out(32, 10, 10);
    SetPortGrafProcs(out.get(), &procs);
    SetGWorld(out.get(), nullptr);
    gShapes = ShapeCounts();
    // As large as the frame, so no scaling alters the values the hooks check.
    Rect r = MakeRect(0, 0, 10, 10);
    DrawPicture(pic, &r);
    EXPECT_EQ(noErr, QDError());
    EXPECT_EQ(1, gShapes.text);
    EXPECT_EQ(1, gShapes.rRects);
    EXPECT_EQ(1, gShapes.ovals);
    EXPECT_EQ(1, gShapes.arcs);
    EXPECT_EQ(1, gShapes.polys);
    EXPECT_EQ(1, gShapes.regions);
    KillPicture(pic);
}

TEST_F(QDPicture, OnlyOnePictureAtATimeOnAPort) {
    World port(32, 4, 4);
    SetGWorld(port.get(), nullptr);
    Rect r = MakeRect(0, 0, 4, 4);
    PicHandle first = OpenPicture(&r);
    ASSERT_NE(nullptr, first);
    // The refused call must leave the first recording open, for the ClosePicture that follows ends
    // that one.
    EXPECT_EQ(nullptr, OpenPicture(&r));
    ClosePicture();
    PicHandle again = OpenPicture(&r);
    EXPECT_NE(nullptr, again);
    ClosePicture();
    // The two handles are separate pictures, and each is disposed of by the caller.
    KillPicture(first);
    KillPicture(again);
}

} // namespace
