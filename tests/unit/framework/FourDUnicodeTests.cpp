// FourD's host Unicode strings, conversions, character sets, pictures and host handles, against a fake
// host on the version-11 entry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "tests/unit/framework/FourDValuesTestsHost.h"

// The platform's byte encoding: Mac Roman on the Mac, the ANSI code page (Windows Latin-1) on Windows.
#if defined(KV_TARGET_WIN)
#define E_ACUTE "\xE9"
#define CAPITAL_E_ACUTE "\xC9"
#else
#define E_ACUTE "\x8E"
#define CAPITAL_E_ACUTE "\x83"
#endif
// A conversion that fails or does not fit leaves an empty string; the Windows builds also answer -50.
#if defined(KV_TARGET_WIN)
constexpr short kNotConverted = paramErr;
#else
constexpr short kNotConverted = noErr;
#endif
namespace {

// Pascal strings start with a length byte, so "\x03xyz" gives "xyz". Going by the length rather
// than a terminator also works for text that has no zero after it.
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Widens each char to one unit and adds the closing zero, so "ok" gives three units. Pass ASCII
// only: where char is signed, a byte such as 0xE9 would widen to 0xFFE9 instead of 0x00E9.
std::vector<UniChar> Units(const char* ascii) {
    std::vector<UniChar> units(ascii, ascii + std::strlen(ascii));
    units.push_back(0);
    return units;
}

// Copies up to and including the closing zero, so results compare directly with Units(). The zero
// is the only bound on the loop. Handlers call this while the host call is still running, so the
// test's copy does not depend on how long the sent buffer lives.
std::vector<UniChar> ZeroTerminated(const UniChar* units) {
    std::vector<UniChar> out;
    for (; *units; units++)
        out.push_back(*units);
    out.push_back(0);
    return out;
}

// Each test gets its own fixture and so its own fake host, with no calls recorded yet. A test
// installs a handler that plays the host, calls FourD, then checks both the result and the fields
// the host was sent.
class FourDUnicodeTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    FakeHost fHost{0x1130};
};

TEST_F(FourDUnicodeTest, CreateFDStringSendsAnEmptyStringAndCopiesTheAnswer) {
    // An empty string that still has an address, so the test can tell the host's pointer from a
    // null one.
    static UniChar hostUnits[1] = {0};
    std::vector<UniChar> sent;
    fHost.onV11 = [&](SInt32, FDEngineBlock& b) -> SInt32 {
        // The units travel in the handle field of the nested classic block, apart from the string
        // block itself.
        sent = ZeroTerminated(static_cast<UniChar*>(b.classic.handle));
        b.fdString = FDStringBlock{0, hostUnits, 11, 22};
        return 0;
    };
    FDStringBlock string{};
    EXPECT_EQ(FourD::CreateFDString(&string), 0);
    EXPECT_EQ(fHost.Last().selector, -612);
    EXPECT_TRUE(fHost.Last().v11);
    EXPECT_EQ(sent, std::vector<UniChar>{0});
    EXPECT_EQ(Field(string.fChars), hostUnits);
    EXPECT_EQ(Field(string.fHost1), 11u);
    EXPECT_EQ(Field(string.fHost2), 22u);

    // This host reports an error but also writes a count of 99. The error must win: the caller's
    // block has to stay as it was.
    fHost.onV11 = [](SInt32, FDEngineBlock& b) -> SInt32 {
        b.classic.error = -108;
        b.fdString.fCount = 99;
        return 0;
    };
    FDStringBlock untouched{};
    EXPECT_EQ(FourD::CreateFDString(&untouched), -108);
    EXPECT_EQ(Field(untouched.fCount), 0);
}

TEST_F(FourDUnicodeTest, SetFDStringSendsBlockAndUnitsAndReadsBack) {
    static UniChar stored[3] = {'o', 'k', 0};
    fHost.onV11 = [](SInt32, FDEngineBlock& b) -> SInt32 {
        b.fdString.fCount = 2;
        b.fdString.fChars = stored;
        return 0;
    };
    // The 5 and 6 stand for the host's own fields from an earlier call. They must go out with the
    // block, since the host gets it as input and not just as a place for its answer.
    FDStringBlock string{0, nullptr, 5, 6};
    std::vector<UniChar> units = Units("ok");
    EXPECT_EQ(FourD::SetFDString(&string, units.data()), 0);
    EXPECT_EQ(fHost.Last().selector, -613);
    EXPECT_EQ(Field(fHost.Last().engine.fdString.fHost1), 5u);
    // The caller's own pointer goes to the host, not a copy of the units.
    EXPECT_EQ(Field(fHost.Last().engine.classic.handle), units.data());
    EXPECT_EQ(Field(string.fCount), 2);
    EXPECT_EQ(Field(string.fChars), stored);
    EXPECT_EQ(FourD::SetFDString(nullptr, units.data()), paramErr);
}

TEST_F(FourDUnicodeTest, DisposeFDStringBlockZeroesTheBlockWhateverTheHostAnswers) {
    // The host gives two different answers here, -1 in the block and 17 as its return value. The
    // caller is expected to get the 17.
    fHost.onV11 = [](SInt32, FDEngineBlock& b) -> SInt32 {
        b.classic.error = -1;
        return 17;
    };
    UniChar units[1] = {'a'};
    FDStringBlock string{1, units, 3, 4};
    EXPECT_EQ(FourD::DisposeFDStringBlock(&string), 17);
    EXPECT_EQ(fHost.Last().selector, -614);
    EXPECT_EQ(Field(fHost.Last().engine.fdString.fChars), units);
    FDStringBlock zero{};
    // Comparing the whole block means the host fields, 3 and 4 before the call, must be cleared
    // along with the count and the pointer.
    EXPECT_EQ(std::memcmp(&string, &zero, sizeof string), 0);
    FourD::DisposeFDStringBlock(&string);
    EXPECT_EQ(Field(fHost.Last().engine.fdString.fChars), nullptr); // a second release passes an empty block
}

TEST_F(FourDUnicodeTest, BytesToHostStrings) {
    std::vector<UniChar> sent;
    fHost.onV11 = [&](SInt32, FDEngineBlock& b) -> SInt32 {
        sent = ZeroTerminated(static_cast<UniChar*>(b.classic.handle));
        return 0;
    };
    FDStringBlock string{};
    // The length counts bytes: C, a, f and the accented byte make 4, so "xyz" must not be sent.
    // The accented byte differs by platform, but the unit is 0x00E9 on both.
    EXPECT_EQ(FourD::CopyStringBufferToFDString("Caf" E_ACUTE "xyz", 4, &string), 0);
    EXPECT_EQ(fHost.Last().selector, -613);
    EXPECT_EQ(sent, (std::vector<UniChar>{'C', 'a', 'f', 0x00E9, 0}));
    EXPECT_EQ(FourD::CopyCStringToFDString("hi", &string), 0);
    EXPECT_EQ(sent, Units("hi"));
    size_t calls = fHost.Count();
    EXPECT_EQ(FourD::CopyCStringToFDString("", &string), 0);
    EXPECT_EQ(fHost.Count(), calls + 1); // an empty string is stored, not skipped
    EXPECT_EQ(sent, std::vector<UniChar>{0});

    EXPECT_EQ(FourD::CopyStringBufferToFDString(nullptr, 1, &string), paramErr);
    EXPECT_EQ(FourD::CopyStringBufferToFDString("a", 1, nullptr), paramErr);
    EXPECT_EQ(FourD::CopyCStringToFDString(nullptr, &string), paramErr);
    // Makes allocations fail, so a conversion that needs memory answers memFullErr. The second
    // call ends this; without it, later allocations would fail too.
    TBMem_FailAllocations(0, -1);
    EXPECT_EQ(FourD::CopyStringBufferToFDString("abc", 3, &string), memFullErr);
    TBMem_FailAllocations(0, 0);
}

TEST_F(FourDUnicodeTest, HostStringsToBytes) {
    // There is no closing zero here, so the count of 4 in the block is the only thing that ends
    // the text.
    std::vector<UniChar> units = {'C', 'a', 'f', 0x00E9};
    FDStringBlock string{4, units.data(), 0, 0};
    char buffer[16];
    EXPECT_EQ(FourD::CopyFDStringToCString(&string, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Caf" E_ACUTE);
    // One byte holds only the terminator, so any text that is not empty fails to fit.
    EXPECT_EQ(FourD::CopyFDStringToCString(&string, buffer, 1), kNotConverted);
    EXPECT_STREQ(buffer, "");
    std::strcpy(buffer, "old");
    // Four characters need five bytes with the terminator, so a size of 4 is one short. This is
    // the boundary case.
    EXPECT_EQ(FourD::CopyFDStringToCString(&string, buffer, 4), kNotConverted);
    EXPECT_STREQ(buffer, ""); // does not fit: empty rather than cut
    FDStringBlock empty{};
    std::strcpy(buffer, "old");
    // A block with a null pointer and a count of 0 is a valid empty string. Only a null block, a
    // null buffer or a size of 0 counts as a bad parameter.
    EXPECT_EQ(FourD::CopyFDStringToCString(&empty, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(FourD::CopyFDStringToCString(nullptr, buffer, 4), paramErr);
    EXPECT_EQ(FourD::CopyFDStringToCString(&string, nullptr, 4), paramErr);
    EXPECT_EQ(FourD::CopyFDStringToCString(&string, buffer, 0), paramErr);

    Str255 p;
    EXPECT_EQ(FourD::CopyFDStringToPStr(&string, p), 0);
    EXPECT_EQ(P(p), "Caf" E_ACUTE);
    // The conversions above work from the block's own count and pointer, without asking the host.
    EXPECT_EQ(fHost.Count(), 0u);
}

TEST_F(FourDUnicodeTest, BytesToUniCharArrays) {
    UniChar units[16];
    // Takes three bytes and leaves "zz" out. The result must end in a zero unit, because
    // ZeroTerminated reads until it finds one.
    EXPECT_EQ(FourD::CopyCharsBuffToUniChars("ab" E_ACUTE "zz", 3, units), 0);
    EXPECT_EQ(ZeroTerminated(units), (std::vector<UniChar>{'a', 'b', 0x00E9, 0}));
    // A negative length is refused rather than taken as "up to the terminator".
    EXPECT_EQ(FourD::CopyCharsBuffToUniChars("ab", -1, units), paramErr);
    EXPECT_EQ(FourD::CopyCharsBuffToUniChars(nullptr, 1, units), paramErr);
    unsigned char p[] = "\x03xyz";
    EXPECT_EQ(FourD::CopyPStrToUniChars(p, units), 0);
    EXPECT_EQ(ZeroTerminated(units), Units("xyz"));
    EXPECT_EQ(FourD::CopyCharsToUniChars("", units), 0);
    EXPECT_EQ(units[0], 0);
    EXPECT_EQ(FourD::CopyCharsToUniChars(nullptr, units), paramErr);
}

TEST_F(FourDUnicodeTest, UniCharArraysToBytes) {
    std::vector<UniChar> units = {0x00C9, 't', 0x00E9, 0};
    char c[16];
    EXPECT_EQ(FourD::CopyUniCharsToChars(units.data(), c), 0);
    EXPECT_STREQ(c, CAPITAL_E_ACUTE "t" E_ACUTE);
    UniChar none[1] = {0};
    EXPECT_EQ(FourD::CopyUniCharsToChars(none, c), 0);
    EXPECT_STREQ(c, "");
    EXPECT_EQ(FourD::CopyUniCharsToChars(nullptr, c), paramErr);

    // 300 characters are more than a length byte can state. The text is cut to 255 and the call
    // still succeeds, unlike CopyFDStringToCString, which empties a buffer that is too small.
    std::vector<UniChar> longUnits(300, 'w');
    longUnits.push_back(0);
    Str255 p;
    EXPECT_EQ(FourD::CopyUniCharsToPStr(longUnits.data(), p), 0);
    EXPECT_EQ(p[0], 255); // cut to a length-prefixed string
    // A Chinese character, which neither Mac Roman nor Windows Latin-1 can hold, so the conversion
    // fails on both platforms and the output must be empty.
    UniChar unconvertible[2] = {0x4E2D, 0};
    EXPECT_EQ(FourD::CopyUniCharsToPStr(unconvertible, p), kNotConverted);
    EXPECT_EQ(p[0], 0);
    char c2[8] = "old";
    EXPECT_EQ(FourD::CopyUniCharsToChars(unconvertible, c2), kNotConverted);
    EXPECT_STREQ(c2, "");
}

#if defined(KV_TARGET_WIN64)
TEST_F(FourDUnicodeTest, CharacterSetsAreCopiedUnchangedInThe64BitBuild) {
    // \x8E is an e with an acute accent in Mac Roman, and \xE9 is the same letter in Windows
    // Latin-1. A real conversion would change both bytes, so finding them unchanged shows a plain
    // copy.
    char out[300];
    EXPECT_EQ(FourD::MacToAnsiCString("mac\x8E", out), 0);
    EXPECT_STREQ(out, "mac\x8E");
    EXPECT_EQ(FourD::AnsiToMacCString("ansi\xE9", out), 0);
    EXPECT_STREQ(out, "ansi\xE9");
    unsigned char p[] = "\x02pq";
    Str255 pout;
    FourD::AnsiToMacPString(p, pout);
    EXPECT_EQ(P(pout), "pq");
    EXPECT_EQ(fHost.Count(), 0u) << "no host call";
}
#else
TEST_F(FourDUnicodeTest, CharacterSetsThroughTheHost) {
    // Upper-casing takes the place of a real conversion: changed letters show that the host's
    // output reached the caller. The return value of 3 shows that the host's answer is passed on.
    // Both pointers travel as integers in param3 and param4.
    fHost.onClassic = [](SInt32, ParameterBlock& b) -> SInt32 {
        const char* source = reinterpret_cast<const char*>(intptr_t(b.param3));
        char* destination = reinterpret_cast<char*>(intptr_t(b.param4));
        std::strcpy(destination, source);
        for (char* c = destination; *c; c++)
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
        return 3;
    };
    char out[300];
    EXPECT_EQ(FourD::MacToAnsiCString("mac", out), 3);
    EXPECT_STREQ(out, "MAC");
    EXPECT_EQ(fHost.Last().selector, -424);
    EXPECT_FALSE(fHost.Last().v11);
    // param1 carries the direction: 2 from Mac to ANSI here, 3 for the way back below.
    EXPECT_EQ(fHost.Last().classic.param1, 2);
    EXPECT_EQ(fHost.Last().classic.param2, 4);
    EXPECT_EQ(FourD::AnsiToMacCString("ansi", out), 3);
    EXPECT_EQ(fHost.Last().classic.param1, 3);
    unsigned char p[] = "\x02pq";
    Str255 pout;
    EXPECT_EQ(FourD::AnsiToMacPString(p, pout), 3);
    EXPECT_EQ(P(pout), "PQ");
}
#endif

// A host with pictures whose representations are described by texts.
class HostPicturesTest : public FourDUnicodeTest {
protected:
    void SetUp() override {
        FourDUnicodeTest::SetUp();
        // Each description is an identifier followed by the codes a representation goes by. The
        // searches by type below match against these codes.
        fDescriptions = {Units("com.apple.pict PICT"), Units("public.jpeg jpg JPEG"),
                         Units("public.png png PNGf")};
        // Selector -614 releases a string and is only counted here. Selector -671 serves two
        // requests, told apart by the handle field: with a handle the caller wants picture data
        // and gets fDataAnswer, without one it wants the description. Other selectors get a plain
        // success.
        fHost.onV11 = [this](SInt32 selector, FDEngineBlock& b) -> SInt32 {
            if (selector == -614) {
                fReleased++;
                return 0;
            }
            if (selector != -671) return 0;
            long rep = long(b.classic.param1);
            // Representations are numbered from 1, so with three descriptions 1 to 3 are valid,
            // while 0 and 4 get the error. That error is also how a caller can tell it has passed
            // the last one.
            if (rep < 1 || rep > long(fDescriptions.size())) {
                b.classic.error = -9999;
                return 0;
            }
            if (b.classic.handle) {
                b.classic.error = fDataAnswer;
                return 0;
            }
            std::vector<UniChar>& d = fDescriptions[size_t(rep - 1)];
            // The count leaves out the closing zero: "public.png png PNGf" is stored as 20 units
            // and reported as 19. The pointer is borrowed from fDescriptions, so that vector must
            // not change while a description is in use.
            b.fdString = FDStringBlock{SInt32(d.size() - 1), d.data(), 0, 0};
            return 0;
        };
    }
    // Only the address matters. The handlers never look inside the picture, and the tests just
    // check that the same pointer arrives.
    FDPictureBlock* Picture() { return reinterpret_cast<FDPictureBlock*>(&fPictureStandIn); }
    std::vector<std::vector<UniChar>> fDescriptions;
    int fPictureStandIn = 0;
    int fReleased = 0;
    short fDataAnswer = 0;
};

TEST_F(HostPicturesTest, GetPictureInfoHandsTheDescriptionToTheCaller) {
    FDStringBlock info{};
    EXPECT_EQ(FourD::GetPictureInfo(Picture(), 2, &info), 0);
    EXPECT_EQ(fHost.Last().selector, -671);
    EXPECT_EQ(fHost.Last().engine.pictureRef, Picture());
    EXPECT_EQ(fHost.Last().engine.classic.param1, 2);
    EXPECT_EQ(Field(info.fChars), fDescriptions[1].data());
    // The caller now holds the host's string, so FourD must not release it. Releasing it is up to
    // the caller.
    EXPECT_EQ(fReleased, 0);
    EXPECT_EQ(FourD::GetPictureInfo(Picture(), 1, nullptr), 0);
    EXPECT_EQ(fReleased, 1); // a description nobody asked for goes back to the host
    EXPECT_EQ(FourD::GetPictureInfo(Picture(), 7, &info), -9999);
    EXPECT_EQ(FourD::GetPictureInfo(nullptr, 1, &info), paramErr);
}

TEST_F(HostPicturesTest, GetPictureDataMapsTheHostsOneAndMinusOne) {
    // An empty handle will do, as this host writes no data. The test checks only that the handle
    // itself is passed on.
    Handle data = NewHandle(0);
    struct Case {
        short answer;
        // Both 1 and -1 turn into -8960, while 0 and ordinary errors such as -108 pass through as
        // they are.
        short result;
    } cases[] = {{0, 0}, {1, -8960}, {-1, -8960}, {-108, -108}};
    for (const Case& c : cases) {
        fDataAnswer = c.answer;
        EXPECT_EQ(FourD::GetPictureData(Picture(), 1, data), c.result) << c.answer;
        EXPECT_EQ(Field(fHost.Last().engine.classic.handle), data);
    }
    EXPECT_EQ(FourD::GetPictureData(nullptr, 1, data), paramErr);
    EXPECT_EQ(FourD::GetPictureData(Picture(), 1, nullptr), paramErr);
    DisposeHandle(data);
}

TEST_F(HostPicturesTest, CountsRepresentationsAndReleasesEachDescription) {
    // The host offers no count, so the total comes from asking for 1, 2, 3 and so on until an
    // index fails. Each description fetched on the way must be released, but the failed request
    // gives nothing to release.
    EXPECT_EQ(FourD::CountPictureReps(Picture()), 3);
    EXPECT_EQ(fReleased, 3);
    fDescriptions.clear();
    EXPECT_EQ(FourD::CountPictureReps(Picture()), 0);
    EXPECT_EQ(FourD::CountPictureReps(nullptr), 0);
}

TEST_F(HostPicturesTest, DescriptionAsCString) {
    char buffer[64];
    // The caller gets converted bytes and never sees the host's string, so here FourD has to
    // release it.
    EXPECT_EQ(FourD::GetFDPictureReprInfoCString(Picture(), 3, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "public.png png PNGf");
    EXPECT_EQ(fReleased, 1);
    std::strcpy(buffer, "old");
    EXPECT_EQ(FourD::GetFDPictureReprInfoCString(Picture(), 9, buffer, sizeof buffer), -9999);
    EXPECT_STREQ(buffer, "");
}

TEST_F(HostPicturesTest, FindsTheRepresentationForATypeByItsCode) {
    EXPECT_EQ(FourD::FindFDPictureReprForType(Picture(), FOUR_CHAR_CODE("PICT")), 1);
    // A type code has four characters, so the three-letter "jpg" is padded with a space. The
    // search has to match it to the unpadded word in the description. A result of 0 means no
    // match.
    EXPECT_EQ(FourD::FindFDPictureReprForType(Picture(), FOUR_CHAR_CODE("jpg ")), 2);
    EXPECT_EQ(FourD::FindFDPictureReprForType(Picture(), FOUR_CHAR_CODE("TIFF")), 0);
    unsigned long types[] = {FOUR_CHAR_CODE("TIFF"), FOUR_CHAR_CODE("png "), FOUR_CHAR_CODE("PICT")};
    unsigned long found = 1;
    EXPECT_EQ(FourD::FindFDPictureReprForType(Picture(), types, 3, &found), 1);
    EXPECT_EQ(found, FOUR_CHAR_CODE("PICT")); // representations are searched first, in order
    // With only two types given, PICT is no longer wanted. Representations 1 and 2 then match
    // nothing, and the third matches "png ".
    EXPECT_EQ(FourD::FindFDPictureReprForType(Picture(), types, 2, &found), 3);
    EXPECT_EQ(found, FOUR_CHAR_CODE("png "));
    EXPECT_EQ(FourD::FindFDPictureReprForType(Picture(), types, 1, &found), 0);
    // The variable still held "png " from the search before, so a zero shows that a failed search
    // clears it.
    EXPECT_EQ(found, 0u);
}

TEST_F(HostPicturesTest, BitmapAndDispose) {
    static int bitmap = 0;
    // Replaces the fixture's handler. Only -620 returns 5, which shows that DisposePictureV11
    // passes on the host's return value.
    fHost.onV11 = [](SInt32 selector, FDEngineBlock& b) -> SInt32 {
        if (selector == -618) b.classic.handle = &bitmap;
        return selector == -620 ? 5 : 0;
    };
    EXPECT_EQ(FourD::CreateNativeBitmapImage(Picture()), &bitmap);
    EXPECT_EQ(fHost.Last().selector, -618);
    EXPECT_EQ(fHost.Last().engine.pictureRef, Picture());
    EXPECT_EQ(FourD::DisposePictureV11(Picture()), 5);
    EXPECT_EQ(fHost.Last().selector, -620);
}

TEST_F(FourDUnicodeTest, HostHandles) {
    static char* master = nullptr;
    fHost.onV11 = [&](SInt32, FDEngineBlock& b) -> SInt32 {
        // The handle operations share one selector and param1 picks the operation: 1 new, 2
        // dispose, 3 set size, 4 get size, 5 lock, 6 unlock. The size travels in param2, outwards
        // for 1 and 3 and back for 4.
        switch (b.classic.param1) {
        case 1:
            if (b.classic.param2 < 0) {
                b.classic.error = -108;
            } else {
                b.classic.handle = &master;
            }
            break;
        case 3:
            // Sizes over 100 count as out of memory, so 50 below succeeds and 500 fails.
            b.classic.error = b.classic.param2 > 100 ? -108 : 0;
            break;
        case 4:
            b.classic.param2 = 64;
            break;
        }
        return 0;
    };
    char** h = FourD::NewHandleV11(10);
    EXPECT_EQ(h, &master);
    EXPECT_EQ(fHost.Last().selector, -434);
    EXPECT_EQ(fHost.Last().engine.classic.param2, 10);
    // The host reports -108 and leaves the handle field alone. The caller learns of the failure
    // only through the null result.
    EXPECT_EQ(FourD::NewHandleV11(-1), nullptr);
    EXPECT_TRUE(FourD::SetHandleSizeV11(h, 50));
    EXPECT_EQ(fHost.Last().engine.classic.param1, 3);
    EXPECT_FALSE(FourD::SetHandleSizeV11(h, 500));
    EXPECT_EQ(FourD::GetHandleSizeV11(h), 64);
    FourD::LockHandleV11(h);
    EXPECT_EQ(fHost.Last().engine.classic.param1, 5);
    FourD::UnlockHandleV11(h);
    EXPECT_EQ(fHost.Last().engine.classic.param1, 6);
    FourD::DisposeHandleV11(h);
    EXPECT_EQ(fHost.Last().engine.classic.param1, 2);
    EXPECT_EQ(Field(fHost.Last().engine.classic.handle), h);

    size_t calls = fHost.Count();
    FourD::DisposeHandleV11(nullptr);
    FourD::LockHandleV11(nullptr);
    FourD::UnlockHandleV11(nullptr);
    EXPECT_FALSE(FourD::SetHandleSizeV11(nullptr, 1));
    EXPECT_EQ(FourD::GetHandleSizeV11(nullptr), 0);
    EXPECT_EQ(fHost.Count(), calls); // a null handle makes no call
}

} // namespace
