// Offscreen image objects: making and remaking them, pixel values, copies and clones, thumbnails
// fitted into a box or to a maximum size, and the factory.
#include <gtest/gtest.h>

#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "imaging/posix/COffscreen.h"

namespace {

// The tests make offscreen images through the factory or directly, paint or poke known colours
// into them, and read single pixels back from the image, its clones and its thumbnails. Objects
// handed out through a pointer belong to the test, which deletes them. The fixture compares the
// count of live handles before and after, so an object or description that is left over makes the
// test fail in TearDown.
class COffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
    }
    void TearDown() override {
        EXPECT_EQ(fLive, TBMem_LiveHandles());
        TBControl_Reset();
    }
    // The 32-bit pixel at (x, y) of an offscreen as 0x00RRGGBB.
    static UInt32 Pixel(COffscreen* o, long x, long y) {
        // The top byte of a pixel that was read is zero, so this start value can't pass for one if
        // the call stores nothing.
        UInt32 v = 0xFFFFFFFF;
        EXPECT_EQ(noErr, o->GetPixelValues(x, y, 1, 1, &v));
        return v;
    }
    static void Paint(COffscreen* o, const Rect& r, const RGBColor& colour) {
        CGrafPtr port = nullptr;
        GDHandle device = nullptr;
        // The current world is remembered and set again below, so painting doesn't change where
        // later drawing goes.
        GetGWorld(&port, &device);
        SetGWorld(o->GetGWorldPtr(), nullptr);
        RGBForeColor(&colour);
        PaintRect(&r);
        SetGWorld(port, device);
    }
    long fLive = 0;
};

} // namespace

TEST_F(COffscreenTest, PixelValuesAreRedGreenBlueWordsInsideTheImage) {
    COffscreen* o = nullptr;
    ASSERT_EQ(noErr, COffscreenFactory::NewCOffscreen(&o, 32, 4, 2, false));
    PixMapHandle pm = o->GetPixMapHandle();
    // The pixels are locked for as long as their base address is in use.
    LockPixels(pm);
    UInt8* p = reinterpret_cast<UInt8*>(GetPixBaseAddr(pm));
    // Written byte by byte as unused, red, green, blue, so the expected 0x00112233 doesn't depend
    // on the host's byte order.
    p[0] = 0x00, p[1] = 0x11, p[2] = 0x22, p[3] = 0x33;
    UnlockPixels(pm);
    EXPECT_EQ(0x00112233u, Pixel(o, 0, 0));
    UInt32 values[8];
    EXPECT_EQ(noErr, o->GetPixelValues(0, 0, 4, 2, values));
    // The last of 4 * 2 values, the pixel at (3, 1).
    EXPECT_EQ(0x00FFFFFFu, values[7]) << "made white";
    EXPECT_EQ(paramErr, o->GetPixelValues(1, 0, 4, 1, values)) << "one past the width";
    EXPECT_EQ(paramErr, o->GetPixelValues(0, 0, 0, 1, values));
    EXPECT_EQ(paramErr, o->GetPixelValues(-1, 0, 1, 1, values));
    delete o;
    ASSERT_EQ(noErr, COffscreenFactory::NewCOffscreen(&o, 8, 4, 2, false));
    EXPECT_EQ(paramErr, o->GetPixelValues(0, 0, 1, 1, values)) << "an 8-bit world";
    delete o;
}

TEST_F(COffscreenTest, CreatingAgainReplacesTheWorldAndItsDescriptions) {
    // A local object, destroyed at the end of the test body and so before TearDown counts the
    // handles.
    COffscreen o;
    ASSERT_EQ(noErr, o.Create(32, 10, 10, Fixed(144L << 16), Fixed(144L << 16), true));
    EXPECT_TRUE(o.purgeable);
    const long live = TBMem_LiveHandles();
    ASSERT_EQ(noErr, o.Create(32, 20, 5, false));
    // The first world and its descriptions are gone: the second set takes up as many handles as
    // the first did.
    EXPECT_EQ(live, TBMem_LiveHandles());
    EXPECT_EQ(20, o.width);
    EXPECT_EQ(5, o.height);
    ImageDescriptionHandle made = nullptr, given = nullptr;
    ASSERT_EQ(noErr, o.GetMadeImageDesc(&made));
    ASSERT_EQ(noErr, o.GetOrigImageDesc(&given));
    EXPECT_EQ(20, (*made)->width);
    EXPECT_EQ(5, (*given)->height);
    // The descriptions handed out are the caller's to dispose of.
    QTMLDisposeHandle(reinterpret_cast<Handle>(made));
    QTMLDisposeHandle(reinterpret_cast<Handle>(given));
    // The cast picks the overload that takes a description. The refused call also drops the
    // earlier world, so the object is empty and the calls after it fail with paramErr.
    EXPECT_EQ(paramErr, o.Create(static_cast<ImageDescriptionHandle>(nullptr), 4, 4, false));
    EXPECT_EQ(nullptr, o.GetGWorldPtr());
    EXPECT_EQ(paramErr, o.GetMadeImageDesc(&made));
    EXPECT_EQ(paramErr, o.FillWithColor(nullptr));
}

TEST_F(COffscreenTest, ClonesCopyTheirPartAndKeepTheirClass) {
    CQTOffscreen* o = nullptr;
    ASSERT_EQ(noErr, COffscreenFactory::NewCOffscreen(&o, 32, 8, 8, false));
    const RGBColor red = {0xFFFF, 0, 0};
    // Top 0, left 4, bottom 8, right 8: the right half turns red and the left half stays white.
    Paint(o, {0, 4, 8, 8}, red);
    COffscreen* clone = nullptr;
    const Rect right = {2, 4, 6, 8};
    ASSERT_EQ(noErr, o->Clone(&clone, &right, false));
    // The clone comes back through a base class pointer, so only the cast can show that it has the
    // class of its source.
    EXPECT_NE(nullptr, dynamic_cast<CQTOffscreen*>(clone));
    EXPECT_EQ(4, clone->width);
    // The clone's own origin matches (4, 2) in the source, which lies in the red half.
    EXPECT_EQ(0x00FF0000u, Pixel(clone, 0, 0));
    delete clone;
    CQTOffscreen* sized = nullptr;
    ASSERT_EQ(noErr, o->CloneSize(&sized, 3, 2, false));
    EXPECT_EQ(3, sized->width);
    delete sized;
    delete o;
}

TEST_F(COffscreenTest, ThumbnailsFitABoxWithABackgroundOrAMaximumSize) {
    COffscreen* o = nullptr;
    ASSERT_EQ(noErr, COffscreenFactory::NewCOffscreen(&o, 32, 400, 200, false));
    const RGBColor blue = {0, 0, 0xFFFF}, grey = {0x8000, 0x8000, 0x8000};
    Paint(o, {0, 0, 200, 400}, blue);
    COffscreen* thumb = nullptr;
    // 400 by 200 scales by a quarter to 100 by 50. That leaves 50 rows of the box, 25 above and 25
    // below, so the image covers rows 25 to 74.
    ASSERT_EQ(noErr, o->GetThumbnail(&thumb, 100, 100, 0, &grey, nullptr));
    EXPECT_EQ(100, thumb->width);
    EXPECT_EQ(100, thumb->height);
    EXPECT_EQ(0x00808080u, Pixel(thumb, 50, 10)) << "background above the image";
    EXPECT_EQ(0x000000FFu, Pixel(thumb, 50, 25)) << "the image starts at 25";
    EXPECT_EQ(0x000000FFu, Pixel(thumb, 50, 74));
    EXPECT_EQ(0x00808080u, Pixel(thumb, 50, 76));
    delete thumb;
    ASSERT_EQ(noErr, o->GetThumbnail(&thumb, 1000, 1000, 0, nullptr, nullptr));
    EXPECT_EQ(400, thumb->width) << "never enlarged";
    delete thumb;
    // Here 100 by 100 is only a limit: the result has the image's own proportions and no
    // background around it.
    ASSERT_EQ(noErr, o->CreateThumbnail(&thumb, 100, 100, 0, 0));
    EXPECT_EQ(100, thumb->width);
    EXPECT_EQ(50, thumb->height);
    EXPECT_EQ(0x000000FFu, Pixel(thumb, 10, 10));
    delete thumb;
    EXPECT_EQ(OSErr(-157), o->CreateThumbnail(&thumb, 100, 100, 12, 0));
    EXPECT_EQ(paramErr, o->CreateThumbnail(&thumb, -1, 100, 0, 0));
    // The variable still held the address of the thumbnail deleted above, so the null comes from a
    // refused call.
    EXPECT_EQ(nullptr, thumb);
    // The square left half, 200 by 200, fills a limit of 50 by 50 exactly.
    const Rect left = {0, 0, 200, 200};
    ASSERT_EQ(noErr, o->CreateSubThumbnail(&thumb, &left, 50, 50, 8, 0));
    EXPECT_EQ(50, thumb->width);
    EXPECT_EQ(50, thumb->height);
    delete thumb;
    PicHandle picture = nullptr;
    // The type of the first argument selects the form that gives a picture, which the caller has
    // to kill.
    ASSERT_EQ(noErr, o->CreateThumbnail(&picture, 40, 40, 0, 0));
    ASSERT_NE(nullptr, picture);
    KillPicture(picture);
    delete o;
}
