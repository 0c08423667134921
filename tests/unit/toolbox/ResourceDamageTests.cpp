// Damaged and truncated resource files: every cut and every bad offset, count or length gives mapReadErr
// and no open file, never a crash; random damage never crashes either.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"

namespace fs = std::filesystem;

namespace {

const ResType kTest = FOUR_CHAR_CODE("TEST");

// Resource files are big-endian whatever the host is, so the bytes are put together by hand. The
// caller must make sure that four bytes exist at `at`; there is no check here.
UInt32 Get32(const std::vector<UInt8>& b, size_t at) {
    return (UInt32(b[at]) << 24) | (UInt32(b[at + 1]) << 16) | (UInt32(b[at + 2]) << 8) | b[at + 3];
}
// Overwrites in place and does not grow the vector. The top byte goes first: 20 becomes 00 00 00
// 14.
void Put32(std::vector<UInt8>& b, size_t at, UInt32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = UInt8(v >> (24 - 8 * i));
}
void Put16(std::vector<UInt8>& b, size_t at, UInt16 v) {
    b[at] = UInt8(v >> 8);
    b[at + 1] = UInt8(v);
}

class ResourceDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        // The process id keeps parallel runs apart and the counter keeps the tests of one run
        // apart, so no test sees another's file.
        static int counter = 0;
        fDir = fs::temp_directory_path() /
               ("kvdmg" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(fDir);
        MakeSoundFile();
    }
    void TearDown() override {
        TBControl_Reset();
        fs::remove_all(fDir);
    }

    FSSpec Spec() const {
        FSSpec spec = {};
        TBFiles_PathToFSSpec((fDir / "file.rsrc").string().c_str(), &spec);
        return spec;
    }

    // Two types, three resources, one named: built by the Resource Manager itself.
    void MakeSoundFile() {
        const FSSpec spec = Spec();
        FSpCreateResFile(&spec, 0, 0, 0);
        const short ref = FSpOpenResFile(&spec, fsRdWrPerm);
        ASSERT_GT(ref, 0);
        const char* bodies[] = {"first", "second", "third"};
        for (int i = 0; i < 3; ++i) {
            Handle h = NewHandle(Size(std::strlen(bodies[i])));
            std::memcpy(*h, bodies[i], std::strlen(bodies[i]));
            // The names are Pascal strings with the length byte written out; the escape \x04 ends
            // at N because that is no hexadecimal digit. Types and ids come out as TEST 1, TEST 2
            // and OTHR 3.
            AddResource(h, i == 2 ? FOUR_CHAR_CODE("OTHR") : kTest, SInt16(i + 1),
                        reinterpret_cast<ConstStr255Param>(i == 0 ? "\x04Name" : "\x00"));
        }
        // Must come before the file is read back, since closing writes out what was added. The
        // file also takes over the added handles, which is why the loop disposes none.
        CloseResFile(ref);
        std::ifstream in(fDir / "file.rsrc", std::ios::binary);
        fSound.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(fSound.size(), 256u);
        // The file begins with these four 32-bit fields. The tests work out their targets from
        // them, so they still hit the right fields if the writer lays out the file differently.
        fDataOffset = Get32(fSound, 0);
        fMapOffset = Get32(fSound, 4);
        fDataLength = Get32(fSound, 8);
        fMapLength = Get32(fSound, 12);
    }

    // Writes the bytes as the file and opens it; answers the reference number (the ResError in `err`).
    short OpenBytes(const std::vector<UInt8>& bytes, OSErr& err) {
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are on
        // disk before the file is opened. Truncating matters when an earlier round wrote a longer
        // file.
        std::ofstream(fDir / "file.rsrc", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const FSSpec spec = Spec();
        const short ref = FSpOpenResFile(&spec, fsRdPerm);
        // Read straight after the open, because the next Resource Manager call would replace it.
        err = ResError();
        return ref;
    }

    // Map positions: type list at map + 28 (count at +28, first type at +30), reference lists after it.
    size_t TypeEntry(int index) const { return fMapOffset + 30 + size_t(index) * 8; }
    // Two type entries of 8 bytes follow the count, so the first reference is at map + 46. In a
    // reference the name offset is at +2 and the 3-byte data offset at +5.
    size_t FirstRef() const { return fMapOffset + 30 + 2 * 8; }

    fs::path fDir;
    std::vector<UInt8> fSound;
    size_t fDataOffset = 0, fMapOffset = 0, fDataLength = 0, fMapLength = 0;
};

// The control for the other tests: if the undamaged bytes did not open, their refusals would prove
// nothing.
TEST_F(ResourceDamageTest, TheSoundFileOpens) {
    OSErr err;
    const short ref = OpenBytes(fSound, err);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(noErr, err);
    EXPECT_EQ(2, Count1Resources(kTest));
    EXPECT_EQ(1, Count1Resources(FOUR_CHAR_CODE("OTHR")));
}

TEST_F(ResourceDamageTest, TruncatedFilesGiveMapReadErr) {
    // The cuts fall inside the 16-byte header, right after it, in the reserved space before 256,
    // inside the first body's 4-byte length, one byte short of the data's end, at the map's start,
    // one byte short of the map's 28-byte header, halfway through the type count, and one byte
    // short of the end.
    const std::vector<size_t> cuts = {0,
                                      1,
                                      15,
                                      16,
                                      255,
                                      fDataOffset + 2,
                                      fDataOffset + fDataLength - 1,
                                      fMapOffset,
                                      fMapOffset + 27,
                                      fMapOffset + 29,
                                      fMapOffset + fMapLength - 1};
    for (size_t cut : cuts) {
        std::vector<UInt8> bytes(fSound.begin(), fSound.begin() + long(cut));
        OSErr err;
        EXPECT_EQ(-1, OpenBytes(bytes, err)) << "cut at " << cut;
        EXPECT_EQ(mapReadErr, err) << "cut at " << cut;
        EXPECT_EQ(0, TBRes_OpenFiles());
    }
}

struct Damage {
    const char* name;
    std::function<void(std::vector<UInt8>&)> apply;
};

TEST_F(ResourceDamageTest, BadOffsetsCountsAndLengthsGiveMapReadErr) {
    const size_t map = fMapOffset;
    // Counts are stored less one, so 0x7FFF claims 32768 types. The wrapping length is chosen
    // against 32-bit sums: a map at 0x200 plus 0xFFFFFFF0 gives 0x1F0, which looks like an end
    // inside the file. The name length is 5 bytes from the map's end, where the 4 letters of the
    // only name and their length byte lie.
    const std::vector<Damage> damages = {
        {"data offset past the end", [&](auto& b) { Put32(b, 0, UInt32(b.size())); }},
        {"map offset past the end", [&](auto& b) { Put32(b, 4, 0xFFFFFF00u); }},
        {"data length past the end", [&](auto& b) { Put32(b, 8, UInt32(b.size())); }},
        {"map length past the end", [&](auto& b) { Put32(b, 12, UInt32(fMapLength + 1)); }},
        {"huge map length wraps", [&](auto& b) { Put32(b, 12, 0xFFFFFFF0u); }},
        {"map too short for its header", [&](auto& b) { Put32(b, 12, 20); }},
        {"type list offset past the map", [&](auto& b) { Put16(b, map + 24, UInt16(fMapLength)); }},
        {"type count past the map", [&](auto& b) { Put16(b, map + 28, 0x7FFF); }},
        {"reference count past the map", [&](auto& b) { Put16(b, TypeEntry(0) + 4, 0x0FFF); }},
        {"reference list offset past the map", [&](auto& b) { Put16(b, TypeEntry(1) + 6, 0xFFF0); }},
        {"name offset past the names", [&](auto& b) { Put16(b, FirstRef() + 2, 0x4000); }},
        {"name length past the map", [&](auto& b) { b[map + fMapLength - 5] = 0xFF; }},
        {"data offset past the data", [&](auto& b) { b[FirstRef() + 5] = 0x7F; }},
        {"body length past the data", [&](auto& b) { Put32(b, fDataOffset, 0x00100000); }},
        {"reference lists shared by many types",
         [&](auto& b) {
             // A map of 256 types that all point at one reference: each would copy the same body.
             b.resize(map + 28);
             Put16(b, map + 24, 28);
             const size_t typeList = map + 28;
             // Room for the count, 256 entries and one reference: 2 + 2048 + 12 = 2062 bytes. The
             // zero fill leaves the reference's data offset at 0, the first body.
             b.resize(typeList + 2 + 256 * 8 + 12, 0);
             Put16(b, typeList, 255);
             for (int t = 0; t < 256; ++t) {
                 const size_t e = typeList + 2 + size_t(t) * 8;
                 Put32(b, e, UInt32(t));
                 Put16(b, e + 4, 0);
                 // Offsets to reference lists count from the start of the type list, so all
                 // entries get 2 + 2048 = 2050, and the count of 0 above means one reference.
                 Put16(b, e + 6, UInt16(2 + 256 * 8));
             }
             const size_t ref = typeList + 2 + 256 * 8;
             Put16(b, ref, 1);
             Put16(b, ref + 2, 0xFFFF);
             Put16(b, map + 26, UInt16(b.size() - map));
             // The map length is brought into line, 28 + 2062 = 2090, so the sharing is what
             // remains to be refused.
             Put32(b, 12, UInt32(b.size() - map));
         }},
    };
    for (const Damage& d : damages) {
        // A fresh copy each time, so the damages do not add up and the name in a failure message
        // is the whole cause.
        std::vector<UInt8> bytes = fSound;
        d.apply(bytes);
        OSErr err;
        EXPECT_EQ(-1, OpenBytes(bytes, err)) << d.name;
        EXPECT_EQ(mapReadErr, err) << d.name;
    }
    EXPECT_EQ(0, TBRes_OpenFiles());
}

TEST_F(ResourceDamageTest, RandomDamageNeverCrashes) {
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    UInt32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat quickly, the lowest simply alternating, and the
        // callers use `& 1` and small remainders; hence the shift.
        return seed >> 8;
    };
    for (int round = 0; round < 400; ++round) {
        std::vector<UInt8> bytes = fSound;
        const int flips = 1 + int(next() % 4);
        for (int i = 0; i < flips; ++i) {
            // Aim at the header and the map, where offsets live.
            const size_t at = (next() & 1) ? next() % 16 : fMapOffset + next() % fMapLength;
            bytes[at] = UInt8(next());
        }
        if (next() % 8 == 0) bytes.resize(next() % bytes.size());
        OSErr err;
        const short ref = OpenBytes(bytes, err);
        // Some damage does no harm, such as a byte replaced by itself, so a file that opens is
        // accepted. Its resources are then loaded to make the manager follow the damaged entries.
        if (ref > 0) {
            for (short i = 1; i <= Count1Resources(kTest); ++i)
                Get1IndResource(kTest, i);
            CloseResFile(ref);
        } else {
            EXPECT_EQ(mapReadErr, err);
        }
    }
    EXPECT_EQ(0, TBRes_OpenFiles());
}

} // namespace
