// BMP and PICT, the still formats every build reads and writes: a world exported and read back by the
// importers, drawn and described.
#include <gtest/gtest.h>

#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"

namespace {

// Checks the BMP and PICT importers and exporters purely through toolbox calls. The first test
// paints a two-colour world, exports it into a handle, imports that handle and reads pixels of the
// redrawn world. The other three write BMP headers byte by byte into a zeroed handle and check
// which error comes back, and whether the bounds call or the drawing gives it. Each test resets
// the toolbox control state at both ends.
OSType Code(const char* s) {
    return OSType(UInt8(s[0])) << 24 | OSType(UInt8(s[1])) << 16 | OSType(UInt8(s[2])) << 8 | UInt8(s[3]);
}

// A 32-bit world whose left half is red and right half blue.
GWorldPtr HalfAndHalf(short w, short h) {
    // A Rect lists top, left, bottom, right, so the height comes before the width.
    Rect r = {0, 0, h, w};
    GWorldPtr world = nullptr;
    EXPECT_EQ(noErr, QTMLNewGWorld(&world, 32, &r, nullptr, nullptr, 0));
    PixMapHandle pm = QTMLGetGWorldPixMap(world);
    QTMLLockPixels(pm);
    for (short y = 0; y < h; ++y)
        for (short x = 0; x < w; ++x) {
            // Rows are stepped by the pixmap's own row bytes, which may exceed w * 4.
            UInt8* p = reinterpret_cast<UInt8*>(QTMLGetPixBaseAddr(pm)) + y * QTMLGetPixRowBytes(pm) + x * 4;
            // The bytes are alpha, red, green, blue. With w = 20, columns 0 to 9 get FF FF 00 00
            // and columns 10 to 19 get FF 00 00 FF.
            p[0] = 0xFF, p[1] = x < w / 2 ? 0xFF : 0, p[2] = 0, p[3] = x < w / 2 ? 0 : 0xFF;
        }
    QTMLUnlockPixels(pm);
    return world;
}

// The caller owns the returned handle and must dispose it; the world stays the caller's too.
Handle Export(const char* subtype, GWorldPtr world) {
    ComponentInstance ge = OpenDefaultComponent(GraphicsExporterComponentType, Code(subtype));
    EXPECT_NE(nullptr, ge);
    EXPECT_EQ(noErr, GraphicsExportSetInputGWorld(ge, world));
    Handle out = QTMLNewHandle(0);
    Handle ref = QTMLNewHandle(sizeof(Handle));
    // An 'hndl' reference is a handle whose contents are the target handle, so disposing ref later
    // leaves out alive.
    std::memcpy(*ref, &out, sizeof out);
    EXPECT_EQ(noErr, GraphicsExportSetOutputDataReference(ge, ref, Code("hndl")));
    EXPECT_EQ(noErr, GraphicsExportDoExport(ge, nullptr));
    CloseComponent(ge);
    QTMLDisposeHandle(ref);
    return out;
}

} // namespace

TEST(StillBMPTest, ExportedWorldsReadBackWithTheirPixels) {
    TBControl_Reset();
    GWorldPtr source = HalfAndHalf(20, 10);
    for (const char* subtype : {"BMPf", "PICT"}) {
        SCOPED_TRACE(subtype);
        Handle data = Export(subtype, source);
        ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, Code(subtype));
        ASSERT_NE(nullptr, gi);
        ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
        Rect natural;
        ASSERT_EQ(noErr, GraphicsImportGetNaturalBounds(gi, &natural));
        EXPECT_EQ(20, natural.right);
        EXPECT_EQ(10, natural.bottom);
        GWorldPtr back = nullptr;
        ASSERT_EQ(noErr, QTMLNewGWorld(&back, 32, &natural, nullptr, nullptr, 0));
        GraphicsImportSetGWorld(gi, back, nullptr);
        ASSERT_EQ(noErr, GraphicsImportDraw(gi));
        PixMapHandle pm = QTMLGetGWorldPixMap(back);
        // Row 5 of 10; pixels 2 and 17 lie well inside the red and blue halves.
        const UInt8* row =
            reinterpret_cast<const UInt8*>(QTMLGetPixBaseAddr(pm)) + 5 * QTMLGetPixRowBytes(pm);
        EXPECT_EQ(0xFF, row[2 * 4 + 1]) << "red on the left";
        EXPECT_EQ(0xFF, row[17 * 4 + 3]) << "blue on the right";
        EXPECT_EQ(0, row[17 * 4 + 1]);
        QTMLDisposeGWorld(back);
        CloseComponent(gi);
        QTMLDisposeHandle(data);
    }
    QTMLDisposeGWorld(source);
    TBControl_Reset();
}

TEST(StillBMPTest, BadBMPDataAnswerAnError) {
    TBControl_Reset();
    ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, Code("BMPf"));
    ASSERT_NE(nullptr, gi);
    Handle data = QTMLNewHandleClear(80);
    (*data)[0] = 'B', (*data)[1] = 'M';
    (*data)[14] = 40; // header size
    (*data)[18] = 4;  // width 4
    (*data)[22] = 4;  // height 4
    (*data)[28] = 24; // bits
    (*data)[10] = 54; // pixels at 54: 48 bytes needed, 26 there
    ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
    Rect natural;
    EXPECT_EQ(noErr, GraphicsImportGetNaturalBounds(gi, &natural)) << "the header is whole";
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, QTMLNewGWorld(&world, 32, &natural, nullptr, nullptr, 0));
    GraphicsImportSetGWorld(gi, world, nullptr);
    EXPECT_EQ(codecBadDataErr, GraphicsImportDraw(gi)) << "the pixels are not";
    (*data)[30] = 1; // run-length coded
    // The bounds call has already read the old header, so the edited handle is set again before
    // asking.
    ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
    // Run-length code 1 goes with 8-bit pixels while the header still says 24, so now the bounds
    // call itself fails.
    EXPECT_EQ(codecBadDataErr, GraphicsImportGetNaturalBounds(gi, &natural));
    QTMLDisposeGWorld(world);
    CloseComponent(gi);
    QTMLDisposeHandle(data);
    TBControl_Reset();
}

TEST(StillBMPTest, ImagesTooLargeToDecodeAnswerMemFull) {
    TBControl_Reset();
    ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, Code("BMPf"));
    ASSERT_NE(nullptr, gi);
    Handle data = QTMLNewHandleClear(80);
    UInt8* p = reinterpret_cast<UInt8*>(*data);
    p[0] = 'B', p[1] = 'M', p[10] = 54, p[14] = 40, p[28] = 24;
    // Low byte first: 0x4E20 is 20000, which still fits the signed 16-bit fields of a Rect.
    p[18] = 0x20, p[19] = 0x4E; // 20000 wide
    p[22] = 0x20, p[23] = 0x4E; // 20000 high
    ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
    Rect natural;
    ASSERT_EQ(noErr, GraphicsImportGetNaturalBounds(gi, &natural));
    EXPECT_EQ(20000, natural.right);
    Rect small = {0, 0, 4, 4};
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, QTMLNewGWorld(&world, 32, &small, nullptr, nullptr, 0));
    GraphicsImportSetGWorld(gi, world, nullptr);
    GraphicsImportSetBoundsRect(gi, &small);
    // The 4 × 4 bounds do not help, since the whole image would be decoded. The pixel bytes are
    // missing here too, yet memFullErr is expected, so size is judged first.
    EXPECT_EQ(memFullErr, GraphicsImportDraw(gi)) << "400 million pixels are not decoded";
    QTMLDisposeGWorld(world);
    CloseComponent(gi);
    QTMLDisposeHandle(data);
    TBControl_Reset();
}

TEST(StillBMPTest, AHeaderSizeThatWrapsAroundIsBadData) {
    // Found by fuzzing: a header size near 4 GB passed the size check once added to 14.
    TBControl_Reset();
    ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, Code("BMPf"));
    ASSERT_NE(nullptr, gi);
    Handle data = QTMLNewHandleClear(102);
    (*data)[0] = 'B', (*data)[1] = 'M';
    // 0xFFFFFFFF + 14 wraps to 13 in 32 bits, which looks smaller than the 102 bytes held.
    for (int i = 14; i < 18; ++i)
        (*data)[i] = char(0xFF); // header size 0xFFFFFFFF
    (*data)[18] = 5, (*data)[22] = 3, (*data)[26] = 1, (*data)[28] = 8;
    ASSERT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
    Rect natural;
    EXPECT_EQ(codecBadDataErr, GraphicsImportGetNaturalBounds(gi, &natural));
    EXPECT_NE(noErr, GraphicsImportDraw(gi));
    CloseComponent(gi);
    QTMLDisposeHandle(data);
    TBControl_Reset();
}
