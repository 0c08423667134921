// The host's resource-file service and editors against a fake host: the selector sequences, the
// fields each call fills, who owns the handles that cross, and the neutral answers on error.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

namespace {

constexpr SInt32 kClassicHost = 0x0680;
// A host below version 11 is answered on the road the build takes for it: the classic entry, or the
// version-11 one in the 64-bit build, which has no other. `handler` takes the classic fields of either.
template <class Handler> void AnswerOnTheRoad(FakeHost& host, Handler handler) {
    // Both entries get a copy of the handler, as the build decides which one is called. The two
    // block types differ, so handlers take the block as auto&. What they capture by reference
    // stays shared with the test.
    host.onClassic = [handler](SInt32 selector, ParameterBlock& b) { return handler(selector, b); };
    host.onV11 = [handler](SInt32 selector, FDEngineBlock& b) { return handler(selector, b.classic); };
}
// A classic field of a call as sent, on whichever entry it went.
#define SENT(call, field)                                                                                    \
    ((call).v11 ? Field((call).engine.classic.field)                                                         \
                : Field(std::decay_t<decltype((call).engine.classic.field)>((call).classic.field)))
// Unsigned here, while the block's parameter is compared as signed, hence the SInt32 casts in the
// checks.
const unsigned long kType = FOUR_CHAR_CODE("TEXT");

// The handle holds exactly the characters of s, with no terminator, so its size is the text's
// length. The test that asks for it must dispose it.
Handle Bytes(const std::string& s) {
    Handle h = NewHandle(Size(s.size()));
    std::memcpy(*h, s.data(), s.size());
    return h;
}

// Takes the length from the handle's size and not from a terminator. A null handle reads as an
// empty string.
std::string Text(Handle h) {
    return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string();
}

// Two host calls are expected: -312 fetches the resource and -314 gives the host's handle back.
// The caller is left with a copy of its own.
TEST(FourDHostResourcesTest, GetCopiesTheResourceAndReleasesTheHostsHandle) {
    FakeHost host(kClassicHost);
    Handle hostResource = Bytes("host bytes");
    AnswerOnTheRoad(host, [&](SInt32 selector, auto& b) {
        // The handle is set for the fetch only. In the release call the block must already carry
        // it, put there by the wrapper.
        if (selector == -312) b.handle = hostResource;
        return 0;
    });
    char** data = Bytes("old");
    // Counted while "old" is alive. One handle goes and one comes, so the total must be the same
    // afterwards.
    long live = TBMem_LiveHandles();
    EXPECT_EQ(noErr, FourD::Get4DRes(7, kType, 128, &data));
    EXPECT_EQ("host bytes", Text(data));
    EXPECT_EQ(live, TBMem_LiveHandles()) << "the old data went, a copy came";
    ASSERT_EQ(2u, host.Count());
    EXPECT_EQ(-312, host.At(0).selector);
    EXPECT_EQ(7, SENT(host.At(0), table));
    EXPECT_EQ(SInt32(kType), SENT(host.At(0), param1));
    EXPECT_EQ(128, SENT(host.At(0), param2));
    EXPECT_EQ(-314, host.At(1).selector);
    EXPECT_EQ(static_cast<void*>(hostResource), SENT(host.At(1), handle));
    // The fetch carried the type in param1. A zero here shows that the release did not reuse that
    // block.
    EXPECT_EQ(0, SENT(host.At(1), param1)) << "a fresh block";
    DisposeHandle(data);
    DisposeHandle(hostResource);
}

// A write is three calls: fetch with -312, then -316 once the new bytes are in the host's own
// handle, then release with -314.
TEST(FourDHostResourcesTest, SetWritesOnlyAResourceThatExists) {
    FakeHost host(kClassicHost);
    Handle hostResource = Bytes("old contents");
    // Captured by reference, so clearing it later makes the same handler answer a fetch with no
    // handle.
    bool exists = true;
    AnswerOnTheRoad(host, [&](SInt32 selector, auto& b) {
        if (selector == -312 && exists) b.handle = hostResource;
        return 0;
    });
    Handle data = Bytes("new");
    EXPECT_EQ(noErr, FourD::Set4DRes(7, kType, 128, data));
    // The host's handle also took the new length: "old contents" has 12 characters and "new" has
    // 3.
    EXPECT_EQ("new", Text(hostResource));
    ASSERT_EQ(3u, host.Count());
    EXPECT_EQ(-316, host.At(1).selector);
    EXPECT_EQ(-314, host.At(2).selector);
    exists = false;
    EXPECT_EQ(resNotFound, FourD::Set4DRes(7, kType, 129, data)) << "nothing written is no success";
    // Three calls from the first write plus one fetch. Without a handle neither -316 nor -314 is
    // sent.
    EXPECT_EQ(4u, host.Count());
    DisposeHandle(data);
    DisposeHandle(hostResource);
}

// Ownership depends on the answer: on success the copy belongs to the host, on an error the
// wrapper disposes it. The caller's own handle stays the caller's both times.
TEST(FourDHostResourcesTest, AddHandsTheHostACopyAndTakesItBackOnError) {
    FakeHost host(kClassicHost);
    SInt16 answer = 0;
    Handle given = nullptr;
    AnswerOnTheRoad(host, [&](SInt32, auto& b) {
        // Kept so that the test can look at the copy and dispose it in the host's place.
        given = static_cast<Handle>(b.handle);
        b.error = answer;
        return 0;
    });
    Handle data = Bytes("abc");
    long live = TBMem_LiveHandles();
    EXPECT_EQ(noErr, FourD::Add4DRes(7, kType, 130, data));
    EXPECT_NE(data, given);
    EXPECT_EQ("abc", Text(given));
    EXPECT_EQ(live + 1, TBMem_LiveHandles()) << "the copy is the host's";
    // Brings the count back to live, the number the refused add is measured against.
    DisposeHandle(given);
    answer = -194;
    // After this call given points to a handle already disposed, so it must not be read or
    // disposed again.
    EXPECT_EQ(-194, FourD::Add4DRes(7, kType, 130, data));
    EXPECT_EQ(live, TBMem_LiveHandles()) << "a refused copy is disposed";
    DisposeHandle(data);
}

// Three calls: -313 finds the resource by index, -318 asks for its ID and -314 releases it. The
// handle from the first call has to reach the second.
TEST(FourDHostResourcesTest, IndexedIDsAskTheIDOnTheSameBlockThenRelease) {
    FakeHost host(kClassicHost);
    // Only the address matters: it stands for the host's handle and is compared as a pointer.
    int resource = 0;
    host.onClassic = [&](SInt32 selector, ParameterBlock& b) {
        if (selector == -313) b.handle = &resource;
        if (selector == -318) b.param2 = 131;
        return 0;
    };
    short id = 0;
    EXPECT_EQ(noErr, FourD::GetInd4DResID(7, kType, 2, &id));
    EXPECT_EQ(131, id);
    ASSERT_EQ(3u, host.Count());
    EXPECT_EQ(2, Field(host.At(0).classic.param2));
    EXPECT_EQ(0, Field(host.At(1).classic.param1)) << "the type is cleared for the ID query";
    EXPECT_EQ(static_cast<void*>(&resource), Field(host.At(1).classic.handle));
    EXPECT_EQ(-314, host.At(2).selector);
}

// The fake reports an error and still fills the result fields, so a wrapper that copied them
// without looking at the error would hand out 5, 9 or "xyz".
TEST(FourDHostResourcesTest, CountsAndNamesAreNeutralOnError) {
    FakeHost host(kClassicHost);
    host.onClassic = [](SInt32, ParameterBlock& b) {
        b.error = -193;
        b.param1 = b.param2 = b.param3 = 5;
        b.table = 9;
        // Four bytes: the length 3 and its three characters.
        std::memcpy(b.name, "\x03xyz", 4);
        return 0;
    };
    // Each start value differs from the neutral answer expected: 1 where 0 must come back, and 0
    // for the reference, where -1 must.
    long count = 1, ref = 0;
    unsigned long type = 1, stamp = 1;
    short id = 1;
    unsigned char name[256] = "\x03old";
    EXPECT_EQ(-193, FourD::Count4DRes(7, kType, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(-193, FourD::GetIndResType(7, 1, &type));
    EXPECT_EQ(0u, type);
    EXPECT_EQ(-193, FourD::Get4DResTimestamp(7, kType, 1, &stamp));
    EXPECT_EQ(0u, stamp);
    EXPECT_EQ(-193, FourD::GetUnique4DResID(7, kType, &id));
    EXPECT_EQ(0, id);
    EXPECT_EQ(-193, FourD::Get4DResName(7, kType, 1, name));
    // A zero length byte is enough to empty the name; the bytes after it do not count.
    EXPECT_EQ(0, name[0]);
    EXPECT_EQ(-193, FourD::Open4DResFile(nullptr, &ref));
    EXPECT_EQ(-1, ref);
#if !defined(KV_TARGET_WIN64)
    // Here -193 makes the reference -1 although the table field holds 9. The 64-bit build is left
    // out because the version-11 entry takes the reference whatever the error.
    EXPECT_EQ(-193, FourD::GetStruct4DResFileRef(&ref));
    EXPECT_EQ(-1, ref);
#endif
    // Not the -193 the fake gives, so this result is the wrapper's own.
    EXPECT_EQ(paramErr, FourD::Lock4DRes(7, kType, 1));
}

// The wrapper first asks with -347 which file belongs to the structure, then fetches the list from
// the file named in that answer.
TEST(FourDHostResourcesTest, StructureListsComeFromTheStructuresFile) {
    FakeHost host(kClassicHost);
    Handle styles = Bytes("styles");
    AnswerOnTheRoad(host, [&](SInt32 selector, auto& b) {
        if (selector == -347) {
            b.table = 3;
            b.error = -1; // no file of its own: the answer still names one
        }
        if (selector == -312) b.handle = styles;
        return 0;
    });
    char** list = nullptr;
    EXPECT_EQ(noErr, FourD::GetStyleXList(&list));
    EXPECT_EQ("styles", Text(list));
    // The 3 from the first answer has become the file of the second call.
    EXPECT_EQ(3, SENT(host.At(1), table));
    EXPECT_EQ(SInt32(FOUR_CHAR_CODE("Stlx")), SENT(host.At(1), param1));
    EXPECT_EQ(128, SENT(host.At(1), param2));
    DisposeHandle(list);
    DisposeHandle(styles);
}

// The host edits the text inside the handle it is given and reports through param1 whether
// something changed. Only then may the caller's formula take the new text.
TEST(FourDHostResourcesTest, EditedFormulasReplaceTheirTextAndTheBlocksHandleIsDisposed) {
    FakeHost host(kClassicHost);
    bool edited = true;
    host.onClassic = [&](SInt32, ParameterBlock& b) {
        Handle h = static_cast<Handle>(b.handle);
        EXPECT_EQ("[T]f", Text(h));
        if (edited) {
            // Resized before the copy, because "[T]f+1" needs 6 bytes and the handle holds 4.
            // Resizing can move the block, so *h is read again afterwards.
            SetHandleSize(h, 6);
            std::memcpy(*h, "[T]f+1", 6);
        }
        b.param1 = edited ? 1 : 0;
        return 0;
    };
    char** formula = Bytes("[T]f");
    long live = TBMem_LiveHandles();
    EXPECT_TRUE(FourD::EditFormula(&formula, 4));
    EXPECT_EQ("[T]f+1", Text(formula));
    // The second argument of EditFormula travels in the table field.
    EXPECT_EQ(4, Field(host.Last().classic.table));
    // Puts the original text and length back for the second round, in which the host reports no
    // edit.
    std::memcpy(*formula, "[T]f", 4);
    SetHandleSize(formula, 4);
    edited = false;
    EXPECT_FALSE(FourD::EditFormula(&formula, 4));
    EXPECT_EQ("[T]f", Text(formula));
    // Neither round leaves a handle behind: the edited one and the unedited one are both disposed.
    EXPECT_EQ(live, TBMem_LiveHandles());
    DisposeHandle(formula);
}

// The handler leaves the result fields as they came, which counts as not edited: the call answers
// false and pict still names the same handle.
TEST(FourDHostResourcesTest, APictureEditedWithoutATitleHandsTheHostAnEmptyName) {
    FakeHost host(kClassicHost);
    Handle picture = Bytes("0123456789pict");
    PicHandle pict = reinterpret_cast<PicHandle>(picture);
    Handle handed = nullptr;
    AnswerOnTheRoad(host, [&](SInt32, auto& b) {
        handed = static_cast<Handle>(b.handle);
        return 0;
    });
    EXPECT_FALSE(FourD::EditPict(&pict, nullptr)) << "nothing edited";
    ASSERT_EQ(1u, host.Count());
    EXPECT_EQ(-402, host.Last().selector);
    EXPECT_EQ(0, SENT(host.Last(), name[0]));
    EXPECT_EQ(SInt32(FOUR_CHAR_CODE("PICT")), SENT(host.Last(), param4));
    // Readable after the call, so the wrapper has not disposed the copy. The test disposes it in
    // the host's place.
    EXPECT_EQ("0123456789pict", Text(handed)) << "the host got a copy of the picture";
    EXPECT_EQ(picture, reinterpret_cast<Handle>(pict));
    DisposeHandle(handed); // the host's
    DisposeHandle(picture);
}

// From version 11 on the dual-path calls take the version-11 entry (the only road of the 64-bit build).
TEST(FourDHostResourcesTest, TheVersion11RoadGetsSetsAddsAndNamesTheStructuresFile) {
    // At this version the calls go to the version-11 entry in every build, so a handler on that
    // side alone is enough.
    FakeHost host(0x1200);
    Handle hostResource = Bytes("host bytes");
    SInt16 addError = 0;
    host.onV11 = [&](SInt32 selector, FDEngineBlock& b) {
        switch (selector) {
        case -347:
            b.classic.table = 9;
            b.classic.error = -1; // the version-11 answer is the reference whatever the error
            break;
        case -312:
            b.classic.handle = hostResource;
            break;
        case -310:
            b.classic.error = addError;
            break;
        default:
            break;
        }
        return 0;
    };
    long ref = 0;
    EXPECT_EQ(noErr, FourD::GetStruct4DResFileRef(&ref));
    EXPECT_EQ(9, ref);
    char** data = nullptr;
    EXPECT_EQ(noErr, FourD::Get4DRes(9, kType, 128, &data));
    EXPECT_EQ("host bytes", Text(data));
    char** replacement = Bytes("new");
    EXPECT_EQ(noErr, FourD::Set4DRes(9, kType, 128, replacement));
    EXPECT_EQ("new", Text(hostResource)) << "written into the host's resource";
    // Taken after the get and the set, so just the two adds count against it.
    long live = TBMem_LiveHandles();
    EXPECT_EQ(noErr, FourD::Add4DRes(9, kType, 129, replacement));
    EXPECT_EQ(live + 1, TBMem_LiveHandles()) << "the host keeps the copy it was given";
    // The recorded call still holds the handle given to the host. Disposing it returns the count
    // to live before the refused add.
    DisposeHandle(static_cast<Handle>(host.Last().engine.classic.handle));
    addError = -194;
    EXPECT_EQ(-194, FourD::Add4DRes(9, kType, 130, replacement));
    EXPECT_EQ(live, TBMem_LiveHandles()) << "a refused copy is disposed";

    std::vector<SInt32> selectors;
    for (size_t i = 0; i < host.Count(); ++i) {
        EXPECT_TRUE(host.At(i).v11) << i;
        selectors.push_back(host.At(i).selector);
    }
    // In order: the structure's file, a get (fetch, release), a set (fetch, -316, release) and two
    // adds. The checks below rely on this order: call 1 is the get's fetch and call 2 its release.
    EXPECT_EQ((std::vector<SInt32>{-347, -312, -314, -312, -316, -314, -310, -310}), selectors);
    const FDEngineClassic& get = host.At(1).engine.classic;
    EXPECT_EQ(9, Field(get.table));
    // Both sides are widened to 64 bits, so the check does not depend on the width of the field.
    EXPECT_EQ(SInt64(SInt32(kType)), SInt64(Field(get.param1)));
    EXPECT_EQ(128, SInt64(Field(get.param2)));
    EXPECT_EQ(static_cast<void*>(hostResource), Field(host.At(2).engine.classic.handle));
    DisposeHandle(data);
    DisposeHandle(replacement);
    DisposeHandle(hostResource);
}

} // namespace
