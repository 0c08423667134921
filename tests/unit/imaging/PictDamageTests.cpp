// Damaged pictures through every reader of the picture code: each cut and each byte set to 0xFF ends
// in an error or a partial answer, never a fault or a read past the end (the sanitizers watch).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "imaging/PictColorInfo.h"
#include "imaging/PictParse.h"
#include "imaging/PictScan.h"
#include "tests/fixtures/PictFixtures.h"

using fixtures::PictBuilder;
using fixtures::PictImage;

namespace {

// Mixes a comment, text, a compressed image, a direct image and an indexed image, so that damage
// at successive offsets falls into records with different length rules.
std::vector<uint8_t> RichPicture() {
    PictImage indexed;
    indexed.colors = fixtures::DistinctColors(16);
    indexed.pixelSize = 4;
    indexed.cmpSize = 4;
    PictImage deep;
    deep.pixelSize = 32;
    deep.cmpCount = 3;
    deep.cmpSize = 16;
    PictBuilder b(2);
    b.HeaderOp()
        .DefHilite()
        .Clip(2, 4)
        .LongComment(3, {1, 2, 3})
        .Text("ab")
        .CompressedImage(8, 0, 2, 2, fixtures::DistinctColors(2));
    b.DirectImage(deep).IndexedImage(0x98, indexed).End();
    return b.Bytes();
}

// Every reader on one damaged copy; the outputs it hands back are released.
void ReadAll(std::vector<uint8_t> bytes, bool expectError) {
    const unsigned long size = (unsigned long)bytes.size();
    long seed = -1;
    CTabHandle table = nullptr;
    HackPictGetColorTableInfo(bytes.data(), size, &seed, &table);
    // Each table is released and the pointer cleared before the next reader, so a reader that
    // gives none cannot lead to a double disposal.
    if (table) DisposeCTable(table);
    table = nullptr;
    short depth = 0, clutID = 0;
    HackPictGetQTDepth(bytes.data(), size, &depth, &clutID, &table);
    if (table) DisposeCTable(table);
    table = nullptr;
    // The component repair writes into its input. It gets its own copy so the readers after it
    // still see the damage as it was made.
    std::vector<uint8_t> writable = bytes;
    HackPictDirectBitsComponentSize(writable.data(), size);
    ParsePict(reinterpret_cast<char*>(bytes.data()), size);
    // Shorter data cannot hold the Picture record that a PicHandle points to, so it is not passed
    // on as one.
    if (bytes.size() >= sizeof(Picture)) {
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        OSErr error = GetPictColorInfo(reinterpret_cast<PicHandle>(h), &depth, &table);
        if (table) DisposeCTable(table);
        if (expectError) {
            EXPECT_NE(noErr, error);
        }
        DisposeHandle(h);
    }
}

TEST(PictDamage, EveryCutEndsWithoutFault) {
    TBControl_Reset();
    long live = TBMem_LiveHandles();
    std::vector<uint8_t> good = RichPicture();
    // At least three bytes are lost each time, so no cut merely drops the two-byte end opcode. An
    // error is demanded from 10 bytes up, where the handle reader runs.
    for (size_t cut = 0; cut + 2 < good.size(); ++cut) {
        SCOPED_TRACE(cut);
        ReadAll(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), cut >= 10);
    }
    EXPECT_EQ(live, TBMem_LiveHandles());
}

TEST(PictDamage, EveryByteSetToAllOnesEndsWithoutFault) {
    TBControl_Reset();
    long live = TBMem_LiveHandles();
    std::vector<uint8_t> good = RichPicture();
    // The first ten bytes, size and frame, stay intact. No error is demanded, since a changed
    // colour or pixel byte still leaves a readable picture.
    for (size_t i = 10; i < good.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<uint8_t> bad = good;
        bad[i] = 0xFF;
        ReadAll(bad, false);
    }
    EXPECT_EQ(live, TBMem_LiveHandles());
}

} // namespace
