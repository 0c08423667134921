// Data forks: the table of open files behind file reference numbers, reads and writes at the mark, the
// end of file and the mark.
#include "files/FileSystem.h"
#include "os/HostOS.h"

using namespace tb;
using namespace tb::files;

namespace {

// Each open fork is an entry in State().forks that pairs a reference number with the system's
// file, its path and whether it may be written. FSpOpenDF adds the entry and FSClose removes it;
// the calls between look the number up first and answer rfNumErr when it is not there. The mark is
// not kept in the table: it belongs to the system's file, so reads, writes and the mark calls all
// act on the same one.
enum : SInt16 { kFirstRefNum = 2, kLastRefNum = 32767 };

// The pointer leads into the map and stays good while other forks open or close, but not once this
// entry is erased.
OpenFork* FindFork(short refNum) {
    auto& forks = State().forks;
    auto found = forks.find(refNum);
    return found != forks.end() ? &found->second : nullptr;
}

// Forks are matched by the text of their path, and read-only ones are passed over. refNum is left
// untouched when there is no writer.
const OpenFork* WriterOf(const std::string& path, SInt16* refNum) {
    for (const auto& [n, fork] : State().forks) {
        if (fork.path == path && fork.writable) {
            *refNum = n;
            return &fork;
        }
    }
    return nullptr;
}

// The next free reference number, going round so a closed number is not handed out again at once.
SInt16 NextRefNum() {
    FilesState& s = State();
    for (int tries = 0; tries < kLastRefNum; ++tries) {
        SInt16 n = s.nextRefNum;
        // The wrap from 32767 to 2 happens before the addition could leave the range of SInt16.
        s.nextRefNum = n >= kLastRefNum ? SInt16(kFirstRefNum) : SInt16(n + 1);
        if (s.forks.find(n) == s.forks.end()) return n;
    }
    // Zero is outside the range handed out, so FSpOpenDF can take it to mean that the table is
    // full.
    return 0;
}

// Sizes are capped at 2^31 - 1 because long may have 32 bits: a file of 3221225472 bytes is
// reported as 2147483647.
bool SizeOf(os::FileRef fd, long* size) {
    int64_t n = 0;
    if (!os::FileSize(fd, n)) return false;
    *size = n > 0x7FFFFFFF ? 0x7FFFFFFF : long(n);
    return true;
}

} // namespace

TB_API OSErr FSpOpenDF(const FSSpec* spec, SInt8 permission, short* refNum) {
    if (refNum == nullptr) return paramErr;
    *refNum = 0;
    Item item;
    OSErr err = ItemOfSpec(spec, item);
    if (err != noErr) return err;
    std::string path = item.Path();
    if (IsFolderPath(path)) return notAFileErr;
    // One writer at a time: a second request for write access gets the writer's number and opWrErr.
    SInt16 writer = 0;
    bool hasWriter = WriterOf(path, &writer) != nullptr;
    // Any permission other than these two counts as a request to write, values without a name
    // included.
    bool wantsWrite = permission != fsCurPerm && permission != fsRdPerm;
    if (wantsWrite && hasWriter) {
        *refNum = writer;
        return opWrErr;
    }
    os::FileRef fd = os::kNoFile;
    bool writable = false;
    // fsCurPerm takes write access when it can get it and otherwise falls back to reading without
    // an error. Only a failure of the read-only open is reported.
    if (permission == fsCurPerm) {
        if (!hasWriter && os::OpenFile(path, true, fd) == noErr) writable = true;
        if (!writable) err = os::OpenFile(path, false, fd);
    } else {
        writable = wantsWrite;
        err = os::OpenFile(path, writable, fd);
    }
    if (err != noErr) return err;
    SInt16 n = NextRefNum();
    if (n == 0) {
        // The file has no table entry yet, so nothing else would close it.
        os::CloseFile(fd);
        return tmfoErr;
    }
    State().forks[n] = OpenFork{fd, path, writable};
    *refNum = n;
    return noErr;
}

TB_API OSErr FSRead(short refNum, long* count, void* buffPtr) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    if (count == nullptr || *count < 0 || (buffPtr == nullptr && *count > 0)) return paramErr;
    long wanted = *count;
    long got = 0;
    OSErr err = os::ReadFile(fork->fd, buffPtr, wanted, got);
    *count = got;
    if (err != noErr) return err;
    // Asking for 100 bytes with 40 left sets count to 40 and answers eofErr. Asking for 0 bytes is
    // noErr even at the end of the file.
    return got < wanted ? OSErr(eofErr) : OSErr(noErr);
}

TB_API OSErr FSWrite(short refNum, long* count, const void* buffPtr) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    if (count == nullptr || *count < 0 || (buffPtr == nullptr && *count > 0)) return paramErr;
    if (!fork->writable) {
        *count = 0;
        return wrPermErr;
    }
    // The number of bytes written is passed back even when the write fails, so the caller can tell
    // how far it came.
    long done = 0;
    OSErr err = os::WriteFile(fork->fd, buffPtr, *count, done);
    *count = done;
    return err;
}

TB_API OSErr FSClose(short refNum) {
    auto& forks = State().forks;
    auto found = forks.find(refNum);
    if (found == forks.end()) return rfNumErr;
    os::FileRef fd = found->second.fd;
    // The entry goes before the file is closed, so the number is free even if closing fails, and a
    // second FSClose answers rfNumErr.
    forks.erase(found);
    return os::CloseFile(fd);
}

TB_API OSErr GetEOF(short refNum, long* logEOF) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    if (logEOF == nullptr) return paramErr;
    return SizeOf(fork->fd, logEOF) ? OSErr(noErr) : OSErr(ioErr);
}

TB_API OSErr SetEOF(short refNum, long logEOF) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    if (!fork->writable) return wrPermErr;
    if (logEOF < 0) return paramErr;
    OSErr err = os::SetFileSize(fork->fd, logEOF);
    if (err != noErr) return err;
    // The mark never lies past the end of the file.
    int64_t mark = 0;
    if (os::FileMark(fork->fd, mark) && mark > logEOF) os::SetFileMark(fork->fd, logEOF);
    return noErr;
}

TB_API OSErr GetFPos(short refNum, long* filePos) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    if (filePos == nullptr) return paramErr;
    int64_t mark = 0;
    if (!os::FileMark(fork->fd, mark)) return ioErr;
    *filePos = long(mark);
    return noErr;
}

TB_API OSErr SetFPos(short refNum, short posMode, long posOff) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    long eof = 0;
    int64_t mark = 0;
    // Size and mark are read before the mode is looked at, so even fsAtMark answers ioErr when
    // either cannot be had.
    if (!SizeOf(fork->fd, &eof) || !os::FileMark(fork->fd, mark)) return ioErr;
    long long target;
    switch (posMode) {
    case fsAtMark:
        return noErr;
    case fsFromStart:
        target = posOff;
        break;
    case fsFromLEOF:
        // The sum is made in long long because a 32-bit long would overflow for a large file and
        // offset. With an end of 100, an offset of -30 gives 70.
        target = (long long)eof + posOff;
        break;
    case fsFromMark:
        target = (long long)mark + posOff;
        break;
    default:
        return paramErr;
    }
    // The mark stays where it was: with an end of 100, fsFromLEOF and -130 give -30 and posErr.
    if (target < 0) return posErr;
    // Past the end: the mark stops at the end of the file.
    if (target > eof) {
        os::SetFileMark(fork->fd, eof);
        return eofErr;
    }
    os::SetFileMark(fork->fd, target);
    return noErr;
}
