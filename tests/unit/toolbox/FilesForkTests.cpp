// Data forks over a test volume: reading and writing at the mark, short reads, the end of file and the
// mark, access permissions, and the errors for bad reference numbers.
#include <cstring>

#include "FilesTests.h"

using namespace filestest;

namespace {

class FilesForkTest : public TestVolume {
protected:
    // Opens the data fork of an item on the test volume. A failed open is recorded but does not
    // stop the test. The caller has to close the number returned, unless a reset does it.
    short Open(const std::string& partialPath, SInt8 permission) {
        FSSpec spec = SpecOf(partialPath);
        short refNum = 0;
        EXPECT_EQ(noErr, FSpOpenDF(&spec, permission, &refNum)) << partialPath;
        return refNum;
    }
};

TEST_F(FilesForkTest, WritesThenReadsBack) {
    WriteFile("f", "");
    short refNum = Open("f", fsRdWrPerm);
    long count = 11;
    ASSERT_EQ(noErr, FSWrite(refNum, &count, "hello world"));
    EXPECT_EQ(11, count);
    long eof = 0, mark = 0;
    ASSERT_EQ(noErr, GetEOF(refNum, &eof));
    ASSERT_EQ(noErr, GetFPos(refNum, &mark));
    EXPECT_EQ(11, eof);
    EXPECT_EQ(11, mark);
    // Offset 6 is the w of world, just after "hello " with its space.
    ASSERT_EQ(noErr, SetFPos(refNum, fsFromStart, 6));
    // Zeroed so that the five bytes read are followed by a terminator, which the string comparison
    // needs.
    char buffer[16] = {};
    count = 5;
    ASSERT_EQ(noErr, FSRead(refNum, &count, buffer));
    EXPECT_EQ(5, count);
    EXPECT_STREQ("world", buffer);
    // The file is closed before it is read from outside, so the check does not depend on when
    // writes reach the disk.
    ASSERT_EQ(noErr, FSClose(refNum));
    EXPECT_EQ("hello world", ReadFile("f"));
}

TEST_F(FilesForkTest, AShortReadAnswersEofErrWithTheCountRead) {
    WriteFile("f", "abc");
    short refNum = Open("f", fsRdPerm);
    char buffer[16] = {};
    long count = 10;
    EXPECT_EQ(eofErr, FSRead(refNum, &count, buffer));
    EXPECT_EQ(3, count);
    EXPECT_STREQ("abc", buffer);
    // The mark is now at the end, so even one byte is too many. A request for zero bytes succeeds
    // there, since nothing is missing from it.
    count = 1;
    EXPECT_EQ(eofErr, FSRead(refNum, &count, buffer));
    EXPECT_EQ(0, count);
    count = 0;
    EXPECT_EQ(noErr, FSRead(refNum, &count, buffer));
    FSClose(refNum);
}

TEST_F(FilesForkTest, WritesToAReadOnlyOpenAreRefused) {
    WriteFile("f", "abc");
    short refNum = Open("f", fsRdPerm);
    long count = 3;
    EXPECT_EQ(wrPermErr, FSWrite(refNum, &count, "xyz"));
    EXPECT_EQ(0, count);
    // Changing the length counts as writing, so it needs write permission even though no data is
    // passed.
    EXPECT_EQ(wrPermErr, SetEOF(refNum, 0));
    FSClose(refNum);
    EXPECT_EQ("abc", ReadFile("f"));
}

TEST_F(FilesForkTest, SetFPosModesAndLimits) {
    WriteFile("f", "0123456789");
    short refNum = Open("f", fsRdPerm);
    struct Case {
        short mode;
        long offset;
        OSErr err;
        long mark; // afterwards
    };
    // The cases share one open file of 10 bytes, and each starts at the mark the last one left.
    // From 4, adding 3 gives 7; fsAtMark ignores its 99; 10 - 2 gives 8. Position 10, the end
    // itself, is allowed, but 12 answers eofErr and leaves the mark at 10. From 3, going back 4
    // would give -1, so posErr leaves it at 3. An unknown mode changes nothing.
    const Case cases[] = {
        {fsFromStart, 4, noErr, 4},    {fsFromMark, 3, noErr, 7},  {fsAtMark, 99, noErr, 7},
        {fsFromLEOF, -2, noErr, 8},    {fsFromMark, -8, noErr, 0}, {fsFromStart, 10, noErr, 10},
        {fsFromStart, 12, eofErr, 10}, {fsFromStart, 3, noErr, 3}, {fsFromMark, -4, posErr, 3},
        {fsFromLEOF, 1, eofErr, 10},   {77, 0, paramErr, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.err, SetFPos(refNum, c.mode, c.offset)) << c.mode << " " << c.offset;
        long mark = -1;
        ASSERT_EQ(noErr, GetFPos(refNum, &mark));
        EXPECT_EQ(c.mark, mark) << c.mode << " " << c.offset;
    }
    FSClose(refNum);
}

TEST_F(FilesForkTest, SetEOFTruncatesAndPullsTheMarkBack) {
    WriteFile("f", "0123456789");
    short refNum = Open("f", fsRdWrPerm);
    // The mark is put at 8 so that cutting the file to 4 leaves it beyond the new end and it has
    // to move back.
    ASSERT_EQ(noErr, SetFPos(refNum, fsFromStart, 8));
    ASSERT_EQ(noErr, SetEOF(refNum, 4));
    long mark = 0, eof = 0;
    GetFPos(refNum, &mark);
    GetEOF(refNum, &eof);
    EXPECT_EQ(4, eof);
    EXPECT_EQ(4, mark);
    ASSERT_EQ(noErr, SetEOF(refNum, 6)); // growing pads with zeros
    EXPECT_EQ(paramErr, SetEOF(refNum, -1));
    FSClose(refNum);
    // The explicit length is needed because the text contains zero bytes, at the first of which a
    // plain C string would end.
    EXPECT_EQ(std::string("0123\0\0", 6), ReadFile("f"));
}

TEST_F(FilesForkTest, BadReferenceNumbersAnswerRfNumErr) {
    long count = 1, value = 0;
    char c = 0;
    EXPECT_EQ(rfNumErr, FSRead(999, &count, &c));
    EXPECT_EQ(rfNumErr, FSWrite(999, &count, &c));
    EXPECT_EQ(rfNumErr, GetEOF(999, &value));
    EXPECT_EQ(rfNumErr, SetEOF(999, 0));
    EXPECT_EQ(rfNumErr, GetFPos(999, &value));
    EXPECT_EQ(rfNumErr, SetFPos(999, fsFromStart, 0));
    EXPECT_EQ(rfNumErr, FSClose(999));

    WriteFile("f", "");
    short refNum = Open("f", fsRdPerm);
    ASSERT_EQ(noErr, FSClose(refNum));
    // A number that was valid a moment ago must be refused just like 999, which was never opened.
    EXPECT_EQ(rfNumErr, FSClose(refNum));
    EXPECT_EQ(rfNumErr, FSRead(refNum, &count, &c));
}

TEST_F(FilesForkTest, OneWriterAtATime) {
    WriteFile("f", "abc");
    short writer = Open("f", fsRdWrPerm);
    FSSpec spec = SpecOf("f");
    short second = 0;
    EXPECT_EQ(opWrErr, FSpOpenDF(&spec, fsWrPerm, &second));
    // The refused open still answers a number: that of the path which already has the file open
    // for writing.
    EXPECT_EQ(writer, second);
    // Current permission falls back to reading while another path writes.
    short current = 0;
    ASSERT_EQ(noErr, FSpOpenDF(&spec, fsCurPerm, &current));
    EXPECT_NE(writer, current);
    long count = 1;
    EXPECT_EQ(wrPermErr, FSWrite(current, &count, "x"));
    FSClose(current);
    FSClose(writer);
    current = Open("f", fsCurPerm);
    // The refused write set count to 0, so it must be set again or this write would ask for
    // nothing.
    count = 1;
    EXPECT_EQ(noErr, FSWrite(current, &count, "x"));
    FSClose(current);
}

TEST_F(FilesForkTest, OpeningMissingFilesAndFolders) {
    MakeFolder("D");
    FSSpec folder = SpecOf("D"), missing = SpecOf("none");
    // Starts at 5 so that the 0 expected after the failed open shows it was cleared.
    short refNum = 5;
    EXPECT_EQ(notAFileErr, FSpOpenDF(&folder, fsRdPerm, &refNum));
    EXPECT_EQ(0, refNum);
    EXPECT_EQ(fnfErr, FSpOpenDF(&missing, fsRdPerm, &refNum));
    // The file is missing too, so paramErr instead of fnfErr shows that the null output is checked
    // before the lookup.
    EXPECT_EQ(paramErr, FSpOpenDF(&missing, fsRdPerm, nullptr));
}

TEST_F(FilesForkTest, AnOpenFileCannotBeDeletedAndShowsAsOpen) {
    WriteFile("f", "abc");
    short refNum = Open("f", fsRdPerm);
    FSSpec spec = SpecOf("f");
    // An open for reading only is enough to block deletion; the same call succeeds at the end,
    // once the file is closed.
    EXPECT_EQ(fBsyErr, FSpDelete(&spec));
    std::string name = P("f");
    CInfoPBRec pb{};
    pb.ioNamePtr = reinterpret_cast<StringPtr>(name.data());
    pb.ioVRefNum = fVRefNum;
    pb.ioDirID = fsRtDirID;
    ASSERT_EQ(noErr, PBGetCatInfoSync(&pb));
    EXPECT_NE(0, pb.ioFlAttrib & 0x80);
    FSClose(refNum);
    EXPECT_EQ(noErr, FSpDelete(&spec));
}

TEST_F(FilesForkTest, AResetClosesOpenFiles) {
    WriteFile("f", "abc");
    short refNum = Open("f", fsRdPerm);
    // The file is left open on purpose: the reset must close it and make its number invalid.
    TBControl_Reset();
    long eof = 0;
    EXPECT_EQ(rfNumErr, GetEOF(refNum, &eof));
}

} // namespace
