// Handles and pictures between the host and QuickTime: copies, the host picture trailer, PICT file
// data and the same-file test.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "QTML.h"
#include "ToolboxControl.h"
#include "imaging/Handles.h"

namespace {

// Host handles and QuickTime's: one heap on the Mac, two on 32-bit Windows, where a handle of the wrong
// heap is refused (so every crossing below is checked to land in the right one).
bool SeparateHeaps() {
    // Equal ids mean that both managers share one heap.
    return TBQTML_HeapID() != TBMem_HeapID();
}

long LiveHandles() {
    // On a shared heap both counters would see the same handles, so adding them would count each
    // one twice.
    return TBMem_LiveHandles() + (SeparateHeaps() ? TBQTML_LiveHandles() : 0);
}

// Keeps host and QuickTime handles in separate lists so that TearDown can dispose each through the
// manager that made it, and then checks that nothing else stayed alive.
class HandlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = LiveHandles();
    }
    void TearDown() override {
        // Null entries are skipped, which lets a test strike out a handle that the code under test
        // has already disposed.
        for (Handle h : fMade)
            if (h) DisposeHandle(h);
        for (Handle h : fMadeQT)
            if (h) QTMLDisposeHandle(h);
        EXPECT_EQ(fLive, LiveHandles());
        TBControl_Reset();
    }
    // A host handle, and one of QuickTime's.
    Handle Make(const std::vector<UInt8>& bytes) {
        // An empty vector gives a handle of size 0. The copy is skipped then because data() of an
        // empty vector may be null.
        Handle h = NewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        fMade.push_back(h);
        return h;
    }
    Handle MakeQT(const std::vector<UInt8>& bytes) {
        Handle h = QTMLNewHandle(Size(bytes.size()));
        if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
        fMadeQT.push_back(h);
        return h;
    }
    static std::vector<UInt8> Bytes(Handle h) {
        // Checks the heap before reading, and only records a failure, so the test goes on. A null
        // handle reads as no bytes.
        EXPECT_EQ(TBMem_HeapID(), TBMem_HandleHeap(h)) << "a host handle";
        return h ? std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                                      reinterpret_cast<UInt8*>(*h) + GetHandleSize(h))
                 : std::vector<UInt8>();
    }
    static std::vector<UInt8> BytesQT(Handle h) {
        EXPECT_EQ(TBQTML_HeapID(), TBQTML_HandleHeap(h)) << "a QuickTime handle";
        return h ? std::vector<UInt8>(reinterpret_cast<UInt8*>(*h),
                                      reinterpret_cast<UInt8*>(*h) + QTMLGetHandleSize(h))
                 : std::vector<UInt8>();
    }
    static PicHandle Pic(Handle h) { return reinterpret_cast<PicHandle>(h); }
    // Takes over a handle made by the code under test. Each handle may be added once only, since
    // TearDown would dispose a second entry again.
    void Own(Handle h) { fMade.push_back(h); }
    void OwnQT(Handle h) { fMadeQT.push_back(h); }

    std::vector<Handle> fMade;
    std::vector<Handle> fMadeQT;
    long fLive = 0;
};

// The host's order of a picture's five header words: little-endian on 32-bit Windows.
std::vector<UInt8> HostHeaderOrder(std::vector<UInt8> pict) {
#if defined(KV_TARGET_WIN32)
    // Swaps the bytes of at most five 16-bit words. The test on i + 1 leaves an odd last byte
    // where it is, so a 9-byte picture has four words swapped.
    for (size_t i = 0; i + 1 < pict.size() && i < 10; i += 2)
        std::swap(pict[i], pict[i + 1]);
#endif
    return pict;
}

// Counts upward from first and wraps after 255, so neighbouring bytes differ and a shifted copy
// would show.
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
    Handle qt = nullptr;
    ASSERT_EQ(noErr, CopyASIHandleToQTMLHandle(destination, &qt));
    OwnQT(qt);
    EXPECT_EQ((std::vector<UInt8>{1, 2, 3}), BytesQT(qt)) << "a host block crosses into QuickTime's heap";
    // qt already holds a handle here, which is reused and resized; that is why it is not handed to
    // OwnQT again.
    ASSERT_EQ(noErr, CopyQTMLHandle(MakeQT({9}), &qt));
    EXPECT_EQ((std::vector<UInt8>{9}), BytesQT(qt)) << "the same handle, resized";
    ASSERT_EQ(noErr, CopyQTMLHandleToASIHandle(qt, &destination));
    EXPECT_EQ((std::vector<UInt8>{9}), Bytes(destination)) << "and back into the host's";
    ASSERT_EQ(noErr, CopyASIHandleToQTMLHandle(nullptr, &qt));
    ASSERT_NE(nullptr, qt) << "a missing source gives an empty handle, not a missing one";
    EXPECT_EQ(0, QTMLGetHandleSize(qt));
    // The source is made before allocations start to fail, so that only the copy can run out of
    // memory.
    Handle source = MakeQT({1, 2});
    Handle failed = nullptr;
    TBMem_FailAllocations(0, -1);
    // A check that does not stop the test is needed here, because the next line must run to let
    // allocations succeed again.
    EXPECT_EQ(memFullErr, CopyQTMLHandleToASIHandle(source, &failed));
    TBMem_FailAllocations(0, 0);
    EXPECT_EQ(nullptr, failed);
}

TEST_F(HandlesTest, HostPicturesCarryTheTrailerBothWays) {
    // The host size is the picture, filled up to at least 10 bytes, plus a 6-byte trailer: 0 and 9
    // both give 10 + 6 = 16, and 300 gives 306.
    struct Case {
        size_t size;
        size_t hostSize;
    } cases[] = {{10, 16}, {9, 16}, {0, 16}, {300, 306}};
    for (const Case& c : cases) {
        std::vector<UInt8> pict = Seq(c.size);
        PicHandle host = nullptr;
        ASSERT_EQ(noErr, QTMLPictToASIPict(Pic(MakeQT(pict)), &host)) << c.size;
        Own(reinterpret_cast<Handle>(host));
        std::vector<UInt8> bytes = Bytes(reinterpret_cast<Handle>(host));
        ASSERT_EQ(c.hostSize, bytes.size()) << c.size;
        // The picture, the unfilled rest of a short one and the empty trailer, all zero.
        std::vector<UInt8> expected = pict;
        expected.resize(c.hostSize, 0);
        EXPECT_EQ(HostHeaderOrder(expected), bytes) << c.size;
        PicHandle back = nullptr;
        ASSERT_EQ(noErr, ASIPictToQTMLPict(host, &back));
        OwnQT(reinterpret_cast<Handle>(back));
        std::vector<UInt8> round = BytesQT(reinterpret_cast<Handle>(back));
        // Going back drops only the trailer, not the filling: a 9-byte picture returns as 10
        // bytes. So the comparison below covers just the original length.
        ASSERT_EQ(c.hostSize - 6, round.size());
        EXPECT_TRUE(std::equal(pict.begin(), pict.end(), round.begin())) << c.size;
    }
    PicHandle back = nullptr;
    // Fifteen bytes are one short of the smallest host picture, 10 + 6, and give an empty picture
    // of ten zero bytes instead of an error.
    ASSERT_EQ(noErr, ASIPictToQTMLPict(Pic(Make(Seq(15))), &back));
    OwnQT(reinterpret_cast<Handle>(back));
    EXPECT_EQ(std::vector<UInt8>(10, 0), BytesQT(reinterpret_cast<Handle>(back)))
        << "too short: nothing copied";
}

TEST_F(HandlesTest, PictFileDataIs512ZeroBytesAndThePicture) {
    // This has to be the first MakeQT of the test, as its entry is later cleared by index 0 to
    // keep TearDown from disposing the handle twice.
    Handle data = MakeQT({1});
    std::vector<UInt8> pict = Seq(20);
    ASSERT_EQ(noErr, QTMLPictToQTMLPictData(Pic(MakeQT(pict)), &data));
    OwnQT(data);
    fMadeQT[0] = nullptr; // the old output was disposed by the call
    std::vector<UInt8> bytes = BytesQT(data);
    ASSERT_EQ(512u + 20u, bytes.size());
    EXPECT_EQ(std::vector<UInt8>(512, 0), std::vector<UInt8>(bytes.begin(), bytes.begin() + 512));
    EXPECT_TRUE(std::equal(pict.begin(), pict.end(), bytes.begin() + 512));

    Handle fromHost = nullptr;
    // The last 6 of the 20 bytes are taken for the host trailer, which leaves 14. The header is
    // put into host order first so that the conversion has to turn it back.
    ASSERT_EQ(noErr, ASIPictToQTMLPictData(Pic(Make(HostHeaderOrder(pict))), &fromHost));
    OwnQT(fromHost);
    bytes = BytesQT(fromHost);
    ASSERT_EQ(512u + 14u, bytes.size()) << "the host trailer is left out";
    EXPECT_TRUE(std::equal(pict.begin(), pict.begin() + 14, bytes.begin() + 512))
        << "the picture in QuickTime's order";
    Handle none = nullptr;
    // A null picture is refused before any output is made.
    EXPECT_EQ(paramErr, QTMLPictToQTMLPictData(nullptr, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(HandlesTest, EmptyQuickTimePictureAndNewHandles) {
    PicHandle pict = nullptr;
    ASSERT_EQ(noErr, SetEmptyQTMLPict(&pict));
    OwnQT(reinterpret_cast<Handle>(pict));
    EXPECT_EQ(std::vector<UInt8>(10, 0), BytesQT(reinterpret_cast<Handle>(pict)));
    // The dummy start value shows that the output is overwritten without being read; using 1 as a
    // handle would crash.
    Handle h = reinterpret_cast<Handle>(1);
    ASSERT_EQ(noErr, NewQTMLHandle(&h, 33, true));
    OwnQT(h);
    EXPECT_EQ(33, QTMLGetHandleSize(h));
    EXPECT_FALSE(IsQTMLHandleLocked(h));
    QTMLHLock(h);
    EXPECT_TRUE(IsQTMLHandleLocked(h));
    QTMLHUnlock(h);
    // On failure the output must become null and not keep its old value.
    Handle failed = reinterpret_cast<Handle>(1);
    TBQTML_FailAllocations(0, -1);
    EXPECT_EQ(memFullErr, NewQTMLHandle(&failed, 10, false));
    TBQTML_FailAllocations(0, 0);
    EXPECT_EQ(nullptr, failed);
}

TEST_F(HandlesTest, SameFileComparesNamesIgnoringCase) {
    // Names are Pascal strings with the length 5 in front; the two differ only in the case of
    // their letters.
    FSSpec a{-101, 20, {5, 'C', 'l', 'i', 'p', 'X'}};
    FSSpec b{-101, 20, {5, 'c', 'L', 'I', 'P', 'x'}};
    EXPECT_TRUE(SameQTMLFile(&a, &b));
    // One field is changed at a time and then restored, so each refusal has a single cause: the
    // directory, then the volume, then the name.
    b.parID = 21;
    EXPECT_FALSE(SameQTMLFile(&a, &b));
    b.parID = 20;
    b.vRefNum = -102;
    EXPECT_FALSE(SameQTMLFile(&a, &b));
    b.vRefNum = -101;
    // Shortening the length to 4 compares ClipX with cLIP, so a common beginning is not enough.
    b.name[0] = 4;
    EXPECT_FALSE(SameQTMLFile(&a, &b));
}

} // namespace
