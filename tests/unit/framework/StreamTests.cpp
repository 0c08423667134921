// Byte streams: the big-endian records, handle streams' bounds, growth and clean-up, file streams.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/CStream.h"

namespace {

// Byte streams are tested by writing through one stream, letting its scope end, and then checking
// the handle's raw bytes or reading them back through a second stream. The fixture gives each test
// an empty handle and compares the number of live handles before and after. The inner scopes
// matter, because a handle stream cuts its handle to the current position when it is destroyed, so
// final sizes are checked after the closing brace. The Mac part does the same with a file on disk.
std::vector<unsigned char> Bytes(Handle h) {
    return std::vector<unsigned char>(reinterpret_cast<unsigned char*>(*h),
                                      reinterpret_cast<unsigned char*>(*h) + GetHandleSize(h));
}

class StreamTest : public ::testing::Test {
protected:
    // The live count is taken before the fixture's own handle is made. TearDown disposes that
    // handle first and then compares, so the two counts match only if the test left nothing
    // behind.
    void SetUp() override {
        TBControl_Reset();
        fLive = TBMem_LiveHandles();
        fHandle = NewHandle(0);
    }
    void TearDown() override {
        if (fHandle) DisposeHandle(fHandle);
        EXPECT_EQ(fLive, TBMem_LiveHandles());
    }
    long fLive = 0;
    Handle fHandle = nullptr;
};

// In the stream a long takes four bytes and a short two, whatever their size in memory, so
// 0x01020304 followed by 0x0506 gives the six bytes 1 to 6.
TEST_F(StreamTest, NumbersAreWrittenMostSignificantByteFirst) {
    {
        CHandleStream s(fHandle, 0);
        EXPECT_EQ(noErr, s.Write(long(0x01020304)));
        EXPECT_EQ(noErr, s.Write(short(0x0506)));
    }
    EXPECT_EQ((std::vector<unsigned char>{1, 2, 3, 4, 5, 6}), Bytes(fHandle));
    CHandleStream r(fHandle, 0);
    long l = 0;
    short sh = 0;
    EXPECT_EQ(noErr, r.Read(&l));
    EXPECT_EQ(noErr, r.Read(&sh));
    EXPECT_EQ(0x01020304, l);
    EXPECT_EQ(0x0506, sh);
}

// The second argument of 1 asks for padding, which depends on the position and not on the string's
// own length. Three characters and a length byte end at 4, so nothing is added.
TEST_F(StreamTest, AStringIsPaddedOnlyToAnEvenPosition) {
    unsigned char abc[] = {3, 'a', 'b', 'c'};
    {
        CHandleStream s(fHandle, 0);
        EXPECT_EQ(noErr, s.Write(abc, 1));
        EXPECT_EQ(4, s.GetPosition());
    }
    EXPECT_EQ((std::vector<unsigned char>{3, 'a', 'b', 'c'}), Bytes(fHandle));
    SetHandleSize(fHandle, 0);
    {
        CHandleStream s(fHandle, 0);
        unsigned char one[] = {0x7F};
        // One byte first makes the same string end at 1 + 4 = 5, so a zero follows it and the
        // handle holds six bytes.
        s.WriteData(one, 1);
        EXPECT_EQ(noErr, s.Write(abc, 1));
    }
    EXPECT_EQ((std::vector<unsigned char>{0x7F, 3, 'a', 'b', 'c', 0}), Bytes(fHandle));
    CHandleStream r(fHandle, 0);
    // Skips the lone 0x7F. The string then runs from 1 to 5, and reading with the same padding
    // flag must also step over the zero, ending at 6.
    r.SetPosition(1);
    unsigned char text[256] = {0};
    EXPECT_EQ(noErr, r.Read(text, 1));
    EXPECT_EQ(0, std::memcmp(abc, text, 4));
    EXPECT_EQ(6, r.GetPosition());
}

TEST_F(StreamTest, AShortReadCopiesWhatIsThereAndKeepsTheTarget) {
    SetHandleSize(fHandle, 8);
    std::memset(*fHandle, 0x11, 8);
    CHandleStream s(fHandle, 0);
    // Two of the eight bytes are left, but a long needs four. The read fails with eofErr and keeps
    // the target at 5, yet the position still moves to the end.
    EXPECT_EQ(noErr, s.SetPosition(6));
    long value = 5;
    EXPECT_EQ(eofErr, s.Read(&value));
    EXPECT_EQ(5, value);
    EXPECT_EQ(8, s.GetPosition());
    unsigned char text[256] = {2, 'x', 'y'};
    // The byte at 7 is 0x11, a length of 17 with no characters behind it, so the read fails after
    // the length was already taken from the stream.
    s.SetPosition(7);
    EXPECT_EQ(eofErr, s.Read(text, 0));
    EXPECT_EQ(2, text[0]) << "the old length stays";
}

TEST_F(StreamTest, PositionsOutsideTheStreamAreRefused) {
    SetHandleSize(fHandle, 8);
    CHandleStream s(fHandle, 0);
    s.SetPosition(2);
    // The size is 8, so 9 lies past the end and -1 before the start, each with its own error. A
    // refused move keeps the old position of 2.
    EXPECT_EQ(eofErr, s.SetPosition(9));
    EXPECT_EQ(posErr, s.SetPosition(-1));
    EXPECT_EQ(2, s.GetPosition());
    EXPECT_EQ(paramErr, s.ReadData(nullptr, -1));
    EXPECT_EQ(paramErr, s.WriteData(nullptr, -1));
}

TEST_F(StreamTest, WritesGrowTheHandleByTheGrowthAndTheEndCutsItBack) {
    char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    {
        // With a growth of 64, the first ten bytes enlarge the empty handle to 64, while GetSize
        // still reports the ten written. The spare 54 bytes go when the stream ends.
        CHandleStream s(fHandle, 64);
        EXPECT_EQ(noErr, s.WriteData(ten, 10));
        EXPECT_EQ(64, GetHandleSize(fHandle));
        EXPECT_EQ(10, s.GetSize());
    }
    EXPECT_EQ(10, GetHandleSize(fHandle));
    // A stream without a handle can be made. Moving bytes through it fails, but a write of zero
    // bytes succeeds because there is nothing to store.
    CHandleStream none(nullptr, 64);
    EXPECT_EQ(nilHandleErr, none.WriteData(ten, 10));
    EXPECT_EQ(noErr, none.WriteData(ten, 0));
    EXPECT_EQ(nilHandleErr, none.ReadData(ten, 1));
}

// The cut happens even if the stream was only read: stopping after three of eight bytes shortens
// the handle to 3. The lock state is the one found when the stream was made, so the unlock inside
// the scope is undone.
TEST_F(StreamTest, TheEndCutsTheHandleAtThePositionAndRestoresItsState) {
    SetHandleSize(fHandle, 8);
    HLock(fHandle);
    {
        CHandleStream s(fHandle, 0);
        char three[3];
        EXPECT_EQ(noErr, s.ReadData(three, 3));
        HUnlock(fHandle);
    }
    EXPECT_EQ(3, GetHandleSize(fHandle));
    EXPECT_TRUE(IsHandleLocked(fHandle));
    HUnlock(fHandle);
}

TEST_F(StreamTest, HandlesTextsAndDatesMakeTheirWayBack) {
    Handle payload = NewHandle(3);
    std::memcpy(*payload, "xyz", 3);
    CTextBlock text("hello");
    DateBlock date = {19, 12, 2026};
    {
        CHandleStream s(fHandle, 16);
        EXPECT_EQ(noErr, s.Write(payload, 1));
        EXPECT_EQ(noErr, s.Write(static_cast<char**>(nullptr), 1));
        EXPECT_EQ(noErr, s.Write(&text, 1));
        EXPECT_EQ(noErr, s.Write(&date));
    }
    // The handle takes 4 for its length, 3 characters and 1 pad; the null handle a zero length of
    // 4; the text 2 for its length, 5 characters and 1 pad; the date 6. That makes 26, with none
    // of the growth left over.
    EXPECT_EQ(4u + 3 + 1 + 4 + 2 + 5 + 1 + 6, Bytes(fHandle).size());
    CHandleStream r(fHandle, 0);
    Handle back = nullptr, empty = nullptr;
    CTextBlock textBack;
    DateBlock dateBack = {0, 0, 0};
    EXPECT_EQ(noErr, r.Read(&back, 1));
    EXPECT_EQ(noErr, r.Read(&empty, 1));
    EXPECT_EQ(noErr, r.Read(&textBack, 1));
    EXPECT_EQ(noErr, r.Read(&dateBack));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(0, std::memcmp(*back, "xyz", 3));
    ASSERT_NE(nullptr, empty) << "a zero length makes an empty handle";
    EXPECT_EQ(0, GetHandleSize(empty));
    char chars[16] = {0};
    textBack.CopyTo(chars);
    EXPECT_STREQ("hello", chars);
    EXPECT_EQ(2026, dateBack.fYear);
    DisposeHandle(back);
    DisposeHandle(empty);
    DisposeHandle(payload);
    // The texts are emptied as well, since TearDown counts the handles that are still live.
    text.SetLength(0);
    textBack.SetLength(0);
}

TEST_F(StreamTest, ATextRecordLongerThanATextKeeps32000CharactersAndReadsPastTheRest) {
    for (short length : {short(32000), short(32001), short(32767)}) {
        SCOPED_TRACE(length);
        SetHandleSize(fHandle, 0);
        {
            CHandleStream s(fHandle, 0);
            // The record is written by hand, as a length and its characters, because its length
            // may exceed what a text keeps. At 32767 the reader must skip 767 characters, or the
            // next short would be made of 'k' bytes instead of 0x1234.
            ASSERT_EQ(noErr, s.Write(length));
            std::vector<char> chars(size_t(length), 'k');
            ASSERT_EQ(noErr, s.WriteData(chars.data(), length));
            ASSERT_EQ(noErr, s.Write(short(0x1234)));
        }
        CHandleStream r(fHandle, 0);
        CTextBlock text;
        short next = 0;
        EXPECT_EQ(noErr, r.Read(&text, 0));
        EXPECT_EQ(noErr, r.Read(&next));
        EXPECT_EQ(32000, text.GetLength());
        EXPECT_EQ(32000, GetHandleSize(text.fHandle));
        EXPECT_EQ('k', text.GetChar(32000));
        EXPECT_EQ(0x1234, next) << "the record's last characters were read past";
        text.SetLength(0);
    }
}

TEST_F(StreamTest, TheBaseStreamDoesNothing) {
    struct Plain : CStream {};
    Plain s;
    EXPECT_EQ(0, s.GetPosition());
    // The base write reports success but stores nothing, so a subclass that does not override it
    // gets no error to show for it.
    EXPECT_EQ(noErr, s.Write(long(1)));
    EXPECT_EQ(0, s.GetSize());
}

#if defined(KV_TARGET_MAC)
// The leading slash becomes the colon after the volume name: "/tmp/x" turns into "Macintosh
// HD:tmp:x".
std::string HFS(const std::filesystem::path& p) {
    std::string s = "Macintosh HD" + p.string();
    for (char& c : s)
        if (c == '/') c = ':';
    return s;
}

TEST_F(StreamTest, AFileStreamCreatesAMissingFileAndStaysClosedInAMissingFolder) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / "kv-streams";
    // Clears what an earlier run may have left, so that the file really is missing when the stream
    // opens it.
    fs::remove_all(folder);
    fs::create_directories(folder);
    Str255 path;
    std::string hfs = HFS(folder / "data.bin");
    path[0] = (unsigned char)hfs.size();
    std::memcpy(path + 1, hfs.data(), hfs.size());
    {
        CFileStream s(path);
        EXPECT_EQ(noErr, s.Write(long(0x0A0B0C0D)));
        EXPECT_EQ(4, s.GetPosition());
        EXPECT_EQ(4, s.GetSize());
        EXPECT_EQ(noErr, s.SetPosition(0));
        long value = 0;
        EXPECT_EQ(noErr, s.Read(&value));
        EXPECT_EQ(0x0A0B0C0D, value);
        EXPECT_EQ(eofErr, s.Read(&value));
    }
    EXPECT_EQ(4u, fs::file_size(folder / "data.bin"));
    hfs = HFS(folder / "missing" / "data.bin");
    path[0] = (unsigned char)hfs.size();
    std::memcpy(path + 1, hfs.data(), hfs.size());
    // A missing file is created, but a missing folder is not. The object can still be used, with
    // position 0 and an error from each write.
    CFileStream closed(path);
    EXPECT_EQ(0, closed.GetPosition());
    EXPECT_NE(noErr, closed.Write(long(1)));
    fs::remove_all(folder);
}
#endif

} // namespace
