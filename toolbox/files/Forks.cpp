// Data forks: the table of open files behind file reference numbers, reads and writes at the mark, the
// end of file and the mark.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/FileSystem.h"

using namespace tb;
using namespace tb::files;

namespace {

enum : SInt16 { kFirstRefNum = 2, kLastRefNum = 32767 };

OpenFork* FindFork(short refNum) {
    auto& forks = State().forks;
    auto found = forks.find(refNum);
    return found != forks.end() ? &found->second : nullptr;
}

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
        s.nextRefNum = n >= kLastRefNum ? SInt16(kFirstRefNum) : SInt16(n + 1);
        if (s.forks.find(n) == s.forks.end()) return n;
    }
    return 0;
}

bool SizeOf(int fd, long* size) {
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    *size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : long(st.st_size);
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
    bool wantsWrite = permission != fsCurPerm && permission != fsRdPerm;
    if (wantsWrite && hasWriter) {
        *refNum = writer;
        return opWrErr;
    }
    int fd = -1;
    bool writable = false;
    if (permission == fsCurPerm) {
        if (!hasWriter) fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        writable = fd >= 0;
        if (fd < 0) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        writable = wantsWrite;
        fd = open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    }
    if (fd < 0) return ErrorOfErrno(errno);
    SInt16 n = NextRefNum();
    if (n == 0) {
        close(fd);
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
    while (got < wanted) {
        ssize_t n = read(fork->fd, static_cast<char*>(buffPtr) + got, size_t(wanted - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *count = got;
            return ioErr;
        }
        if (n == 0) break;
        got += long(n);
    }
    *count = got;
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
    long wanted = *count;
    long done = 0;
    while (done < wanted) {
        ssize_t n = write(fork->fd, static_cast<const char*>(buffPtr) + done, size_t(wanted - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *count = done;
            return n < 0 ? ErrorOfErrno(errno) : OSErr(ioErr);
        }
        done += long(n);
    }
    *count = done;
    return noErr;
}

TB_API OSErr FSClose(short refNum) {
    auto& forks = State().forks;
    auto found = forks.find(refNum);
    if (found == forks.end()) return rfNumErr;
    int fd = found->second.fd;
    forks.erase(found);
    return close(fd) == 0 ? OSErr(noErr) : OSErr(ioErr);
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
    if (ftruncate(fork->fd, off_t(logEOF)) != 0) return ErrorOfErrno(errno);
    // The mark never lies past the end of the file.
    if (lseek(fork->fd, 0, SEEK_CUR) > off_t(logEOF)) lseek(fork->fd, off_t(logEOF), SEEK_SET);
    return noErr;
}

TB_API OSErr GetFPos(short refNum, long* filePos) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    if (filePos == nullptr) return paramErr;
    off_t mark = lseek(fork->fd, 0, SEEK_CUR);
    if (mark < 0) return ioErr;
    *filePos = long(mark);
    return noErr;
}

TB_API OSErr SetFPos(short refNum, short posMode, long posOff) {
    OpenFork* fork = FindFork(refNum);
    if (fork == nullptr) return rfNumErr;
    long eof = 0;
    off_t mark = lseek(fork->fd, 0, SEEK_CUR);
    if (!SizeOf(fork->fd, &eof) || mark < 0) return ioErr;
    long long target;
    switch (posMode) {
    case fsAtMark:
        return noErr;
    case fsFromStart:
        target = posOff;
        break;
    case fsFromLEOF:
        target = (long long)eof + posOff;
        break;
    case fsFromMark:
        target = (long long)mark + posOff;
        break;
    default:
        return paramErr;
    }
    if (target < 0) return posErr;
    // Past the end: the mark stops at the end of the file.
    if (target > eof) {
        lseek(fork->fd, off_t(eof), SEEK_SET);
        return eofErr;
    }
    lseek(fork->fd, off_t(target), SEEK_SET);
    return noErr;
}
