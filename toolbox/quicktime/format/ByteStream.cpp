// Byte streams over memory and POSIX files; every read is checked against the stream's size first.
#include "quicktime/format/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef O_CLOEXEC
// Where the system lacks the flag, zero lets it be combined into the open flags without effect.
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace tb::qtf {

namespace {

// One positioned read: pread where there is one, a seek and a read elsewhere (the layer is
// single-threaded, so nothing moves the position in between).
long ReadAtOffset(int fd, void* buffer, size_t n, uint64_t offset) {
#if defined(_WIN32)
    // A failed seek returns -1 just as a failed read does, so DoReadAt needs only one test.
    if (_lseeki64(fd, int64_t(offset), SEEK_SET) < 0) return -1;
    return ::_read(fd, buffer, unsigned(n));
#else
    return long(::pread(fd, buffer, n, off_t(offset)));
#endif
}

} // namespace

bool ByteStream::ReadAt(uint64_t offset, void* buffer, size_t n) {
    // The offset is tested first so that the subtraction cannot wrap, and subtracting avoids the
    // overflow that offset + n could have. With a size of 100, a read of 20 at 90 fails because
    // only 10 bytes remain; a read of 0 at 100 succeeds.
    if (offset > Size() || n > Size() - offset) return false;
    if (n == 0) return true;
    if (!DoReadAt(offset, buffer, n)) return false;
    // Only reads that succeeded are counted.
    if (fCounters) {
        fCounters->bytesRead += n;
        ++fCounters->reads;
        for (const auto& [start, size] : fSampleRanges) {
            // The overlap of the read with the noted range: for a range of 500 bytes at 1000, a
            // read of 200 at 900 gives lo 1000 and hi 1100, so 100 sample bytes. Without an
            // overlap hi is not above lo, and the test keeps the unsigned difference from
            // wrapping.
            const uint64_t lo = std::max(start, offset);
            const uint64_t hi = std::min(start + size, offset + n);
            if (hi > lo) fCounters->sampleBytesRead += hi - lo;
        }
    }
    return true;
}

bool MemoryByteStream::DoReadAt(uint64_t offset, void* buffer, size_t n) {
    // ReadAt has already checked the range, so this copy relies on being reached through it.
    std::memcpy(buffer, fData + offset, n);
    return true;
}

namespace {

// A file open for reading. On Windows others may still replace or delete it, as on POSIX systems: a
// movie saved over the file it reads from keeps reading the data it opened.
int OpenForReading(const std::string& path) {
#if defined(_WIN32)
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // Windows errors are turned into errno values, so Open reports a failure the same way on
        // both systems.
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                : error == ERROR_ACCESS_DENIED                                 ? EACCES
                                                                               : EIO;
        return -1;
    }
    int fd = _open_osfhandle(intptr_t(h), _O_RDONLY | _O_BINARY);
    // Once the conversion succeeds the descriptor owns the handle and closing it closes both; only
    // after a failure must the handle be closed here.
    if (fd < 0) CloseHandle(h);
    return fd;
#else
    return ::open(path.c_str(), O_RDONLY | O_BINARY | O_CLOEXEC);
#endif
}

} // namespace

std::unique_ptr<FileByteStream> FileByteStream::Open(const std::string& path, int& errnoOut) {
    const int fd = OpenForReading(path);
    if (fd < 0) {
        errnoOut = errno;
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        errnoOut = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return nullptr;
    }
    errnoOut = 0;
    // The size is taken once, at opening. Bytes added to the file later stay out of reach, and if
    // the file shrinks, a read past its new end fails in DoReadAt.
    return std::unique_ptr<FileByteStream>(new FileByteStream(fd, uint64_t(st.st_size)));
}

FileByteStream::~FileByteStream() {
    ::close(fFd);
}

bool FileByteStream::DoReadAt(uint64_t offset, void* buffer, size_t n) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        // One call may return fewer bytes than asked: 60 of 100 moves the pointer and offset by 60
        // and asks for the other 40.
        const long got = ReadAtOffset(fFd, out, n, offset);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the file ended early, which is a failure because ReadAt promises exactly n
        // bytes.
        if (got <= 0) return false;
        out += got;
        offset += uint64_t(got);
        n -= size_t(got);
    }
    return true;
}

bool OutputStream::Write(const void* data, size_t n) {
    if (n == 0) return true;
    if (!DoWrite(data, n)) return false;
    // The position moves only after the whole block was accepted, so a failed write leaves it
    // unchanged.
    fPosition += n;
    if (fCounters) fCounters->bytesWritten += n;
    return true;
}

bool OutputStream::WriteZeros(uint64_t n) {
    static const uint8_t zeros[64 * 1024] = {};
    while (n > 0) {
        // Large runs go out in blocks of 64 KB: 150000 zeros become two of 65536 and one of 18928.
        // Each goes through Write, so the position and counters include them.
        const size_t part = size_t(std::min<uint64_t>(n, sizeof(zeros)));
        if (!Write(zeros, part)) return false;
        n -= part;
    }
    return true;
}

bool VectorOutputStream::DoWrite(const void* data, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    fBytes.insert(fBytes.end(), b, b + n);
    return true;
}

std::unique_ptr<FileOutputStream> FileOutputStream::Create(const std::string& path, int& errnoOut) {
    // An existing file loses its contents here, before anything is written.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_CLOEXEC, 0644);
    if (fd < 0) {
        errnoOut = errno;
        return nullptr;
    }
    errnoOut = 0;
    return std::unique_ptr<FileOutputStream>(new FileOutputStream(fd));
}

FileOutputStream::~FileOutputStream() {
    // The result is lost here, so a caller who must know that the data was written calls Close
    // first.
    Close();
}

bool FileOutputStream::Close() {
    if (fFd >= 0) {
        if (::close(fFd) != 0) fFailed = true;
        // The descriptor is forgotten even if closing failed, so a second Close, or the
        // destructor, does not close it again and just returns the same result.
        fFd = -1;
    }
    return !fFailed;
}

bool FileOutputStream::DoWrite(const void* data, size_t n) {
    if (fFd < 0) return false;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const long put = long(::write(fFd, b, n));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // The failure is remembered, so Close reports it even if the caller ignored the result
            // of Write.
            fFailed = true;
            return false;
        }
        b += put;
        n -= size_t(put);
    }
    return true;
}

} // namespace tb::qtf
