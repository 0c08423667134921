// Handles and pictures between the host and QuickTime: copies, the host picture trailer, PICT file
// data and the same-file test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "imaging/Handles.h"

namespace {

class HandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
    }
    void TearDown() override {
        for (Handle h : fMade)
            if (h) DisposeHandle(h);
        EXPECT_EQ(fLive, TBMem_LiveHandles());
        TBControl_Reset();
    }
    Handle Make(const std::vector<UInt8>& bytes) {
        Handle h = NewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        fMade.push_back(h);
        return h;
    }
    static std::vector<UInt8> Bytes(Handle h) {
        return h ? std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                                      reinterpret_cast<UInt8*>(*h) + GetHandleSize(h))
                 : std::vector<UInt8>();
    }
    static PicHandle Pic(Handle h) { return reinterpret_cast<PicHandle>(h); }
    void Own(Handle h) { fMade.push_back(h); }

    std::vector<Handle> fMade;
    long fLive = 0;
};

std::vector<UInt8> Seq(size_t n, UInt8 first = 1) {
    std::vector<UInt8> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = UInt8(first + i);
    return v;
}

TEST_F(HandlesTest, CopyHandleMakesResizesAndEmpties) {
    Handle destination = nullptr;
    ASSERT_EQ(noErr, CopyHandle(Make({1, 2, 3}), &destination));
    Own(destination);
    EXPECT_EQ((std::vector<UInt8>{1, 2, 3}), Bytes(destination));
    ASSERT_EQ(noErr, CopyQTMLHandle(Make({9}), &destination));
    EXPECT_EQ((std::vector<UInt8>{9}), Bytes(destination)) << "the same handle, resized";
    ASSERT_EQ(noErr, CopyASIHandleToQTMLHandle(nullptr, &destination));
    ASSERT_NE(nullptr, destination) << "a missing source gives an empty handle, not a missing one";
    EXPECT_EQ(0, GetHandleSize(destination));
    Handle source = Make({1, 2});
    Handle failed = nullptr;
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr, CopyQTMLHandleToASIHandle(source, &failed));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(nullptr, failed);
}

TEST_F(HandlesTest, HostPicturesCarryTheTrailerBothWays) {
    struct Case {
        size_t size;
        size_t hostSize;
    } cases[] = {{10, 16}, {9, 16}, {0, 16}, {300, 306}};
    for (const Case& c : cases) {
        std::vector<UInt8> pict = Seq(c.size);
        PicHandle host = nullptr;
        ASSERT_EQ(noErr, QTMLPictToASIPict(Pic(Make(pict)), &host)) << c.size;
        Own(reinterpret_cast<Handle>(host));
        std::vector<UInt8> bytes = Bytes(reinterpret_cast<Handle>(host));
        ASSERT_EQ(c.hostSize, bytes.size()) << c.size;
        EXPECT_TRUE(std::equal(pict.begin(), pict.end(), bytes.begin()));
        for (size_t i = c.size; i < c.size + 6; ++i)
            EXPECT_EQ(0, bytes[i]) << "the empty trailer follows the picture";
        PicHandle back = nullptr;
        ASSERT_EQ(noErr, ASIPictToQTMLPict(host, &back));
        Own(reinterpret_cast<Handle>(back));
        std::vector<UInt8> round = Bytes(reinterpret_cast<Handle>(back));
        ASSERT_EQ(c.hostSize - 6, round.size());
        EXPECT_TRUE(std::equal(pict.begin(), pict.end(), round.begin())) << c.size;
    }
    PicHandle back = nullptr;
    ASSERT_EQ(noErr, ASIPictToQTMLPict(Pic(Make(Seq(15))), &back));
    Own(reinterpret_cast<Handle>(back));
    EXPECT_EQ(std::vector<UInt8>(10, 0), Bytes(reinterpret_cast<Handle>(back)))
        << "too short: nothing copied";
}

TEST_F(HandlesTest, PictFileDataIs512ZeroBytesAndThePicture) {
    Handle data = Make({1});
    std::vector<UInt8> pict = Seq(20);
    ASSERT_EQ(noErr, QTMLPictToQTMLPictData(Pic(Make(pict)), &data));
    fMade.push_back(data);
    fMade[0] = nullptr; // the old output was disposed by the call
    std::vector<UInt8> bytes = Bytes(data);
    ASSERT_EQ(512u + 20u, bytes.size());
    EXPECT_EQ(std::vector<UInt8>(512, 0), std::vector<UInt8>(bytes.begin(), bytes.begin() + 512));
    EXPECT_TRUE(std::equal(pict.begin(), pict.end(), bytes.begin() + 512));

    Handle fromHost = nullptr;
    ASSERT_EQ(noErr, ASIPictToQTMLPictData(Pic(Make(Seq(26))), &fromHost));
    Own(fromHost);
    EXPECT_EQ(512 + 20, GetHandleSize(fromHost)) << "the host trailer is left out";
    Handle none = nullptr;
    EXPECT_EQ(paramErr, QTMLPictToQTMLPictData(nullptr, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(HandlesTest, EmptyQuickTimePictureAndNewHandles) {
    PicHandle pict = nullptr;
    ASSERT_EQ(noErr, SetEmptyQTMLPict(&pict));
    Own(reinterpret_cast<Handle>(pict));
    EXPECT_EQ(std::vector<UInt8>(10, 0), Bytes(reinterpret_cast<Handle>(pict)));
    Handle h = reinterpret_cast<Handle>(1);
    ASSERT_EQ(noErr, NewQTMLHandle(&h, 33, true));
    Own(h);
    EXPECT_EQ(33, GetHandleSize(h));
    EXPECT_FALSE(IsQTMLHandleLocked(h));
    HLock(h);
    EXPECT_TRUE(IsQTMLHandleLocked(h));
    HUnlock(h);
    Handle failed = reinterpret_cast<Handle>(1);
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr, NewQTMLHandle(&failed, 10, false));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(nullptr, failed);
}

TEST_F(HandlesTest, SameFileComparesNamesIgnoringCase) {
    FSSpec a{-101, 20, {5, 'C', 'l', 'i', 'p', 'X'}};
    FSSpec b{-101, 20, {5, 'c', 'L', 'I', 'P', 'x'}};
    EXPECT_TRUE(SameQTMLFile(&a, &b));
    b.parID = 21;
    EXPECT_FALSE(SameQTMLFile(&a, &b));
    b.parID = 20;
    b.vRefNum = -102;
    EXPECT_FALSE(SameQTMLFile(&a, &b));
    b.vRefNum = -101;
    b.name[0] = 4;
    EXPECT_FALSE(SameQTMLFile(&a, &b));
}

} // namespace
