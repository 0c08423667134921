// ColorSync's profiles opened from their data, and the descriptions they give themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ColorSync.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "internal/ByteOrder.h"

namespace {

// A version 2 profile of one tag: the description, as a text description ("desc" type).
std::vector<UInt8> ProfileNamed(const std::string& name) {
    // The header takes 128 bytes, the tag count 4 and the single table entry 12, so the tag's data
    // start at 144. For the name "x" the tag takes 12 + 1 + 1 + 4 + 4 + 2 + 1 + 67 = 92 bytes and
    // the profile 236.
    const size_t tagAt = 128 + 4 + 12, tagSize = 12 + name.size() + 1 + 4 + 4 + 2 + 1 + 67;
    std::vector<UInt8> p(tagAt + tagSize, 0);
    tb::WriteBE32(p.data(), uint32_t(p.size()));
    tb::WriteBE32(p.data() + 8, 0x02100000);
    tb::WriteBE32(p.data() + 12, 0x6D6E7472); // 'mntr'
    tb::WriteBE32(p.data() + 16, 0x52474220); // 'RGB '
    tb::WriteBE32(p.data() + 20, 0x58595A20); // 'XYZ '
    std::memcpy(p.data() + 36, "acsp", 4);
    tb::WriteBE32(p.data() + 128, 1);
    tb::WriteBE32(p.data() + 132, 0x64657363); // 'desc'
    tb::WriteBE32(p.data() + 136, uint32_t(tagAt));
    tb::WriteBE32(p.data() + 140, uint32_t(tagSize));
    tb::WriteBE32(p.data() + tagAt, 0x64657363);
    // The count includes the closing zero byte, which the zero-filled vector already supplies.
    tb::WriteBE32(p.data() + tagAt + 8, uint32_t(name.size() + 1));
    std::memcpy(p.data() + tagAt + 12, name.data(), name.size());
    return p;
}

std::string Describe(const std::vector<UInt8>& bytes, CMError* error) {
    Handle h = NewHandle(Size(bytes.size()));
    // An empty vector may have no data pointer, so nothing is copied for it.
    if (!bytes.empty()) std::memcpy(*h, bytes.data(), bytes.size());
    CMProfileLocation where;
    std::memset(&where, 0, sizeof where);
    where.locType = cmHandleBasedProfile;
    where.u.handleLoc.h = h;
    CMProfileRef ref = nullptr;
    *error = CMOpenProfile(&ref, &where);
    // The zero length makes the result an empty string when the profile does not open.
    Str255 name = {0};
    if (*error == noErr) {
        // Starts at a value other than the expected 0, so the check below shows that the call
        // wrote it.
        ScriptCode script = 1;
        *error = CMGetScriptProfileDescription(ref, name, &script);
        EXPECT_EQ(0, script);
        // Closes the profile even when its description could not be read; the handle it was opened
        // on is disposed only afterwards.
        EXPECT_EQ(noErr, CMCloseProfile(ref));
    }
    DisposeHandle(h);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

} // namespace

TEST(ColorSyncTest, AProfileGivesTheDescriptionItHolds) {
    CMError error = 0;
    EXPECT_EQ("Studio Display", Describe(ProfileNamed("Studio Display"), &error));
    EXPECT_EQ(noErr, error);
}

TEST(ColorSyncTest, DataThatAreNoProfileAreRefused) {
    struct Case {
        const char* what;
        std::vector<UInt8> bytes;
    };
    std::vector<UInt8> noSignature = ProfileNamed("x"), tooShort = ProfileNamed("x"),
                       longer = ProfileNamed("x");
    std::memcpy(noSignature.data() + 36, "abcd", 4);
    // 100 bytes end inside the 128-byte header.
    tooShort.resize(100);
    // The header now claims 10 bytes more than the handle holds; the rest stays valid, so only the
    // size can cause the refusal.
    tb::WriteBE32(longer.data(), uint32_t(longer.size() + 10));
    const Case cases[] = {{"no signature", noSignature},
                          {"shorter than a header", tooShort},
                          {"shorter than it says", longer},
                          {"nothing", {}}};
    for (const Case& c : cases) {
        CMError error = 0;
        EXPECT_EQ("", Describe(c.bytes, &error)) << c.what;
        EXPECT_EQ(cmProfileError, error) << c.what;
    }
}

TEST(ColorSyncTest, UnknownReferencesAndLocationsAreParameterErrors) {
    // Starts as a value that is not null, so the check after the failed open shows that the
    // reference was cleared.
    CMProfileRef ref = reinterpret_cast<CMProfileRef>(1);
    CMProfileLocation where;
    std::memset(&where, 0, sizeof where);
    where.locType = cmFileBasedProfile;
    EXPECT_EQ(cmParameterError, CMOpenProfile(&ref, &where));
    EXPECT_EQ(nullptr, ref);
    // The address of a local is not null but names no open profile, so the call must recognise its
    // own references.
    EXPECT_EQ(cmParameterError, CMCloseProfile(reinterpret_cast<CMProfileRef>(&where)));
    Str255 name;
    EXPECT_EQ(cmParameterError, CMGetScriptProfileDescription(nullptr, name, nullptr));
}
