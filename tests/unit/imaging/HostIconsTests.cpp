// Host colour icons: the icon's pixels land where its mask is set, scaled onto the rectangle.
#include <gtest/gtest.h>

#include <cstring>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "imaging/HostIcons.h"

namespace {

TEST(HostIcons, TheIconIsPlottedThroughItsMask) {
    TBControl_Reset();
    GWorldPtr world = nullptr;
    Rect bounds = {0, 0, 4, 4};
    ASSERT_EQ(noErr, NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0));
    CGrafPtr port;
    GDHandle device;
    GetGWorld(&port, &device);
    SetGWorld(world, nullptr);
    EraseRect(&bounds);

    // A 2 x 2 icon of 32-bit red pixels whose mask sets only the top-left pixel.
    CIconHandle icon = reinterpret_cast<CIconHandle>(NewHandleClear(sizeof(CIcon) + 2 * 2));
    CIcon& c = **icon;
    // The top bit marks the record as a PixMap rather than a BitMap; the 8 is the row length, 2
    // pixels of 4 bytes.
    c.iconPMap.rowBytes = SInt16(0x8000 | 8);
    c.iconPMap.bounds = {0, 0, 2, 2};
    c.iconPMap.pixelType = RGBDirect;
    c.iconPMap.pixelSize = 32;
    c.iconPMap.cmpCount = 3;
    c.iconPMap.cmpSize = 8;
    c.iconPMap.pixelFormat = k32ARGBPixelFormat;
    c.iconMask.rowBytes = 2;
    c.iconMask.bounds = {0, 0, 2, 2};
    c.iconBMap = c.iconMask;
    // Rows are 2 bytes long, so 0x80 is the leftmost bit of row 0 and the last two bytes are row
    // 1.
    unsigned char mask[4] = {0x80, 0, 0, 0};
    std::memcpy(c.iconMaskData, mask, 4);
    c.iconData = NewHandle(16);
    const unsigned char red[4] = {0xFF, 0xFF, 0, 0};
    for (int i = 0; i < 4; ++i)
        std::memcpy(*(**icon).iconData + 4 * i, red, 4);

    Rect where = {0, 0, 4, 4};
    PlotASICIcon(&where, icon);
    RGBColor inked, blank;
    // The 2 x 2 icon doubles onto the 4 x 4 rectangle: (1, 1) falls in its masked-in top-left
    // pixel, (3, 3) in its bottom-right one, which must leave the erased background.
    GetCPixel(1, 1, &inked);
    GetCPixel(3, 3, &blank);
    EXPECT_EQ(0xFFFF, int(inked.red));
    EXPECT_EQ(0, int(inked.green));
    EXPECT_EQ(0xFFFF, int(blank.green));
    EXPECT_FALSE(IsHandleLocked((**icon).iconData));
    // A null icon must be tolerated.
    PlotASICIcon(&where, nullptr);

    // The old port comes back before the world it replaced is disposed of.
    SetGWorld(port, device);
    // The pixels are a handle of their own, reached through the icon, so they go first.
    DisposeHandle((**icon).iconData);
    DisposeHandle(reinterpret_cast<Handle>(icon));
    DisposeGWorld(world);
    TBControl_Reset();
}

} // namespace
