// Hostile still images refused before their readers allocate what the file claims: the largest block
// asked of the allocator while reading, seen through the sanitizer runtime's hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacErrors.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"
#include "ToolboxControl.h"
#include "tests/fixtures/StillFixtures.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*))
    __attribute__((weak));

namespace {

size_t gLargestBlock = 0;
void NoteBlock(const volatile void*, size_t size) {
    if (size > gLargestBlock) gLargestBlock = size;
}
void NoteFree(const volatile void*) {}

// The natural-bounds answer of an importer of that subtype for the bytes, and the largest block
// asked while it read them.
OSErr BoundsOf(OSType subtype, const std::vector<uint8_t>& bytes, size_t* largest) {
    ComponentInstance gi = OpenDefaultComponent(GraphicsImporterComponentType, subtype);
    EXPECT_NE(nullptr, gi);
    Handle data = NewHandle(Size(bytes.size()));
    std::memcpy(*data, bytes.data(), bytes.size());
    EXPECT_EQ(noErr, GraphicsImportSetDataHandle(gi, data));
    gLargestBlock = 0;
    __sanitizer_install_malloc_and_free_hooks(NoteBlock, NoteFree);
    Rect r;
    const OSErr error = OSErr(GraphicsImportGetNaturalBounds(gi, &r));
    __sanitizer_install_malloc_and_free_hooks(nullptr, nullptr);
    *largest = gLargestBlock;
    CloseComponent(gi);
    DisposeHandle(data);
    return error;
}

} // namespace

TEST(StillAllocationTest, AChunkClaimingGigabytesIsRefusedWithoutAllocatingThem) {
    // Found by fuzzing: a text chunk whose length field says 1.9 GB made libpng allocate that much.
    ASSERT_NE(nullptr, __sanitizer_install_malloc_and_free_hooks) << "the tests run with the sanitizers";
    TBControl_Reset();
    std::vector<uint8_t> png = fixtures::MakePNGStill(fixtures::StillOptions());
    const uint8_t chunk[] = {0x77, 0x77, 0x77, 0x0C, 't', 'E', 'X', 't',
                             'C',  'o',  'm',  'm',  'e', 'n', 't', 0};
    png.insert(png.begin() + 8 + 25, chunk, chunk + sizeof chunk); // after the signature and IHDR
    size_t largest = 0;
    EXPECT_EQ(codecBadDataErr, BoundsOf(0x504E4766, png, &largest)); // 'PNGf'
    EXPECT_LT(largest, size_t(64) << 20);
    TBControl_Reset();
}

TEST(StillAllocationTest, AGIFFrameOfGigapixelsIsRefusedWithoutAllocatingIt) {
    ASSERT_NE(nullptr, __sanitizer_install_malloc_and_free_hooks) << "the tests run with the sanitizers";
    TBControl_Reset();
    // A 16 x 16 screen and a frame of 46340 x 46340 (just within what giflib multiplies), its data a
    // clear and an end code.
    const std::vector<uint8_t> gif = {'G',  'I',  'F',  '8',  '9', 'a', 16,  0,    16, 0,   0x80, 0,
                                      0,    0,    0,    0,    255, 255, 255, 0x2C, 0,  0,   0,    0,
                                      0x04, 0xB5, 0x04, 0xB5, 0,   2,   1,   0x2C, 0,  0x3B};
    size_t largest = 0;
    EXPECT_EQ(codecBadDataErr, BoundsOf(0x47494666, gif, &largest)); // 'GIFf'
    EXPECT_LT(largest, size_t(64) << 20);
    TBControl_Reset();
}
