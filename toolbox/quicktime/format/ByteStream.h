// The byte streams beneath the movie-file format: random-access input (a file, a block of memory) that
// counts what it reads, and sequential output (a file, a byte vector) that counts what it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tb::qtf {

// What streams read and wrote. Reads inside a noted sample range count as sample bytes too, so a test
// can tell that opening a movie never touched its sample data.
struct IOCounters {
    uint64_t bytesRead = 0;
    uint64_t sampleBytesRead = 0;
    uint64_t bytesWritten = 0;
    uint64_t reads = 0;
};

class ByteStream {
public:
    virtual ~ByteStream() = default;
    virtual uint64_t Size() const = 0;
    // Exactly n bytes at offset; false when the range passes the end or the read fails.
    bool ReadAt(uint64_t offset, void* buffer, size_t n);

    void SetCounters(IOCounters* counters) { fCounters = counters; }
    // A range [offset, offset + size) that holds sample data ('mdat' contents).
    void NoteSampleRange(uint64_t offset, uint64_t size) { fSampleRanges.emplace_back(offset, size); }

protected:
    virtual bool DoReadAt(uint64_t offset, void* buffer, size_t n) = 0;

private:
    IOCounters* fCounters = nullptr;
    std::vector<std::pair<uint64_t, uint64_t>> fSampleRanges;
};

// Bytes in memory, owned or borrowed (a borrowed block must outlive the stream).
class MemoryByteStream : public ByteStream {
public:
    explicit MemoryByteStream(std::vector<uint8_t> bytes) : fOwned(std::move(bytes)) {
        fData = fOwned.data();
        fSize = fOwned.size();
    }
    MemoryByteStream(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
    uint64_t Size() const override { return fSize; }

protected:
    bool DoReadAt(uint64_t offset, void* buffer, size_t n) override;

private:
    std::vector<uint8_t> fOwned;
    const uint8_t* fData = nullptr;
    size_t fSize = 0;
};

// A file opened read-only: nothing this stream does can change the file.
class FileByteStream : public ByteStream {
public:
    // Null when the file cannot be opened; errnoOut receives the reason.
    static std::unique_ptr<FileByteStream> Open(const std::string& path, int& errnoOut);
    ~FileByteStream() override;
    uint64_t Size() const override { return fSize; }

protected:
    bool DoReadAt(uint64_t offset, void* buffer, size_t n) override;

private:
    FileByteStream(int fd, uint64_t size) : fFd(fd), fSize(size) {}
    int fFd;
    uint64_t fSize;
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    bool Write(const void* data, size_t n);
    // n zero bytes.
    bool WriteZeros(uint64_t n);
    uint64_t Position() const { return fPosition; }
    void SetCounters(IOCounters* counters) { fCounters = counters; }

protected:
    virtual bool DoWrite(const void* data, size_t n) = 0;

private:
    uint64_t fPosition = 0;
    IOCounters* fCounters = nullptr;
};

class VectorOutputStream : public OutputStream {
public:
    std::vector<uint8_t>& Bytes() { return fBytes; }

protected:
    bool DoWrite(const void* data, size_t n) override;

private:
    std::vector<uint8_t> fBytes;
};

// A file created (or truncated) for writing.
class FileOutputStream : public OutputStream {
public:
    static std::unique_ptr<FileOutputStream> Create(const std::string& path, int& errnoOut);
    ~FileOutputStream() override;
    // Flushes and closes; false when a write or the close failed.
    bool Close();

protected:
    bool DoWrite(const void* data, size_t n) override;

private:
    explicit FileOutputStream(int fd) : fFd(fd) {}
    int fFd;
    bool fFailed = false;
};

} // namespace tb::qtf
