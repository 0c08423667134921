// The JPEG exporter's quality reaches libjpeg's quantisation: the lowest quality writes the smallest
// file. (The Windows builds hand the quality to the imaging component's encoder, which under wine
// writes one quality whatever it is asked.)
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"

TEST(JPEGQualityTest, TheLowestQualityWritesTheSmallestFile) {
    Rect r = {0, 0, 64, 64};
    GWorldPtr world = nullptr;
    ASSERT_EQ(noErr, NewGWorld(&world, 32, &r, nullptr, nullptr, 0));
    PixMapHandle pm = GetGWorldPixMap(world);
    UInt8* base = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    unsigned seed = 1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 4; ++x) {
            seed = seed * 1103515245 + 12345;
            base[y * GetPixRowBytes(pm) + x] = UInt8(seed >> 16);
        }
    std::vector<Size> sizes;
    for (UInt32 quality : {UInt32(0), UInt32(1023)}) {
        ComponentInstance ge = OpenDefaultComponent(GraphicsExporterComponentType, 0x4A504547); // 'JPEG'
        ASSERT_NE(nullptr, ge);
        ASSERT_EQ(noErr, GraphicsExportSetInputGWorld(ge, world));
        ASSERT_EQ(noErr, GraphicsExportSetCompressionQuality(ge, quality));
        Handle out = NewHandle(0);
        Handle ref = NewHandle(sizeof(Handle));
        std::memcpy(*ref, &out, sizeof out);
        ASSERT_EQ(noErr, GraphicsExportSetOutputDataReference(ge, ref, 0x686E646C)); // 'hndl'
        ASSERT_EQ(noErr, GraphicsExportDoExport(ge, nullptr));
        sizes.push_back(GetHandleSize(out));
        CloseComponent(ge);
        DisposeHandle(ref);
        DisposeHandle(out);
    }
    DisposeGWorld(world);
    EXPECT_LT(sizes[0], sizes[1]);
}
