// Data references and the movies made from them: aliases of files ('alis'), handles holding the movie's
// data ('hndl') and URLs ('url ': file:, http:, https:). Every movie made from a reference reads only
// its movie atom; its samples are read later, from the same stream.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "Files.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "quicktime/QTInternal.h"
#include "quicktime/URLFetch.h"
#include "quicktime/format/MovieFile.h"

namespace tb::qt {

namespace {

// An alias: a small header, the file specification it was made from, and the file's POSIX path.
constexpr size_t kAliasHeader = 80;
// Written at offset 6 by MakeAlias and required there by AliasPath, so a change to the layout
// needs a new number, or old aliases would be misread.
constexpr uint16_t kAliasVersion = 2;

// Callers test for fnfErr to tell a missing file from other failures, so a missing folder in the
// path must map to it too.
OSErr ErrnoToOSErr(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return fnfErr;
    case EACCES:
    case EPERM:
        return permErr;
    case EISDIR:
        return notAFileErr;
    case EMFILE:
    case ENFILE:
        return tmfoErr;
    default:
        return ioErr;
    }
}

// A handle's bytes read as they are when the read happens; a handle that was disposed reads as empty.
class HandleByteStream : public qtf::ByteStream {
public:
    // Holds the handle without owning it: whoever made it must keep it alive while samples are
    // still to be read.
    explicit HandleByteStream(Handle h) : fHandle(h) {}
    // Checked at each call, so the size follows a handle that is resized or disposed after the
    // stream was made.
    uint64_t Size() const override { return IsHandleValid(fHandle) ? uint64_t(GetHandleSize(fHandle)) : 0; }

protected:
    bool DoReadAt(uint64_t offset, void* buffer, size_t n) override {
        // Dereferences the handle anew for each read, since a handle's block may move. The range
        // must lie within the present size.
        std::memcpy(buffer, *fHandle + offset, n);
        return true;
    }

private:
    Handle fHandle;
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one pass and never rescans its output: "a%20b" becomes "a b", and "%2520" becomes
// "%20". A '%' without two hex digits after it, as in "50%" or "%zz", is copied unchanged.
std::string PercentDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The path of a file: URL ("file:///a/b", "file://localhost/a/b", "file:/a/b"; on Windows the drive
// follows the slash: "file:///C:/a/b"); false otherwise.
bool FileURLPath(const std::string& url, std::string& path) {
    if (Lower(url.substr(0, 5)) != "file:") return false;
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        rest = rest.substr(2);
        const size_t slash = rest.find('/');
        if (slash == std::string::npos) return false;
        const std::string host = Lower(rest.substr(0, slash));
        if (!host.empty() && host != "localhost") return false;
        rest = rest.substr(slash);
    }
    if (rest.empty() || rest[0] != '/') return false;
    // Decoding waits until the host is split off, so an escaped slash can't be taken for the end
    // of the host.
    path = PercentDecode(rest);
#if defined(_WIN32)
    // "/C:/a" names the drive's path.
    const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[1])) &&
                       path[2] == ':' && (path.size() == 3 || path[3] == '/');
    // "/C:/a" becomes "C:/a". A name such as "/C:x" is left alone, as no slash follows the colon.
    if (drive) path.erase(0, 1);
#endif
    return true;
}

// The zero-terminated string of a handle (the whole handle when it holds no zero).
std::string HandleString(Handle h) {
    // The handle's size bounds the search, so a string without a terminator is not read past its
    // end.
    const Size n = GetHandleSize(h);
    const char* p = *h;
    size_t len = 0;
    while (len < size_t(n) && p[len] != 0)
        ++len;
    return std::string(p, len);
}

// Opens a local file directly or downloads the whole body into memory before returning. A file:
// URL naming another host falls through to the scheme test and fails there with
// couldNotResolveDataRef.
OSErr MovieFromURL(const std::string& url, std::shared_ptr<qtf::ByteStream>& stream) {
    std::string path;
    if (FileURLPath(url, path)) return OpenSourceFile(path, stream);
    const std::string scheme = Lower(url.substr(0, url.find(':')));
    if (url.find(':') == std::string::npos || (scheme != "http" && scheme != "https"))
        return couldNotResolveDataRef;

    // The download reports to the progress procedure of movies being made.
    const MovieProgressUPP proc = State().defaultProgressProc;
    const long refcon = State().defaultProgressRefcon;
    // No movie exists yet, so the procedure gets a null one. Each open message is matched by a
    // close message below, even when the download fails.
    ReportProgress(proc, refcon, nullptr, movieProgressOpen, progressOpLoadMovieIntoRam, 0);
    std::vector<uint8_t> body;
    const OSErr err = FetchURL(url, body, [proc, refcon](uint64_t received, uint64_t total) {
        // A total of 0 gives no fraction to report, so progress stays at 0. Otherwise 250 of 1000
        // bytes give 0.25, sent as 16384 in 16.16. An error from the procedure makes this callback
        // return false.
        const double fraction = total ? double(received) / double(total) : 0.0;
        return ReportProgress(proc, refcon, nullptr, movieProgressUpdatePercent, progressOpLoadMovieIntoRam,
                              Fixed(fraction * 65536.0)) == noErr;
    });
    // Brings the report to 100 percent even if the total was 0 throughout.
    if (err == noErr)
        ReportProgress(proc, refcon, nullptr, movieProgressUpdatePercent, progressOpLoadMovieIntoRam,
                       0x10000);
    ReportProgress(proc, refcon, nullptr, movieProgressClose, progressOpLoadMovieIntoRam, 0x10000);
    if (err != noErr) return err;
    stream = std::make_shared<qtf::MemoryByteStream>(std::move(body));
    return noErr;
}

OSErr StreamOfDataRef(Handle dataRef, OSType type, std::shared_ptr<qtf::ByteStream>& stream) {
    switch (type) {
    case AliasDataHandlerSubType: {
        std::string path;
        const OSErr err = AliasPath(dataRef, path);
        // AliasPath returns paramErr for a malformed alias; that means a bad reference, not a file
        // that can't be found.
        if (err != noErr) return err == paramErr ? invalidDataRef : couldNotResolveDataRef;
        // The file an alias names is gone: the reference no longer resolves.
        const OSErr open = OpenSourceFile(path, stream);
        return open == fnfErr ? couldNotResolveDataRef : open;
    }
    case HandleDataHandlerSubType: {
        // The reference holds a handle value, not the data itself. It is copied out with memcpy
        // and checked before use.
        if (GetHandleSize(dataRef) < Size(sizeof(Handle))) return invalidDataRef;
        Handle inner = nullptr;
        std::memcpy(&inner, *dataRef, sizeof(Handle));
        if (!inner || !IsHandleValid(inner)) return invalidDataRef;
        // Nothing is copied: the movie reads the caller's own handle from now on, unlike in
        // NewMovieFromHandle.
        stream = std::make_shared<HandleByteStream>(inner);
        return noErr;
    }
    case URLDataHandlerSubType:
        return MovieFromURL(HandleString(dataRef), stream);
    default:
        return cantFindHandler;
    }
}

} // namespace

OSErr SpecToPath(const FSSpec& spec, std::string& path) {
    std::vector<char> buffer(1024);
    OSErr err = TBFiles_FSSpecToPath(&spec, buffer.data(), long(buffer.size()));
    // Takes paramErr to mean that the path did not fit, and tries once more with 64 KB. A second
    // failure goes back to the caller.
    if (err == paramErr) {
        buffer.resize(65536);
        err = TBFiles_FSSpecToPath(&spec, buffer.data(), long(buffer.size()));
    }
    if (err != noErr) return err;
    path = buffer.data();
    return noErr;
}

OSErr PathToSpec(const std::string& path, FSSpec& spec) {
    return TBFiles_PathToFSSpec(path.c_str(), &spec);
}

OSErr ReportProgress(MovieProgressUPP proc, long refcon, Movie movie, short message, short operation,
                     Fixed fraction) {
    // Without a procedure the report counts as accepted, so a download goes on.
    if (!proc) return noErr;
    return proc(movie, message, operation, fraction, refcon);
}

// Sets the stream only on success; on failure the caller's pointer keeps its old value.
OSErr OpenSourceFile(const std::string& path, std::shared_ptr<qtf::ByteStream>& stream) {
    int e = 0;
    auto file = qtf::FileByteStream::Open(path, e);
    if (!file) return ErrnoToOSErr(e);
    stream = std::move(file);
    return noErr;
}

OSErr MovieFromStream(std::shared_ptr<qtf::ByteStream> stream, MovieObject*& movie) {
    movie = nullptr;
    // Attached before ReadMovie so that the reads of the movie atom are counted too.
    stream->SetCounters(&State().io);
    qtf::MovieData data;
    const OSErr err = qtf::ReadMovie(*stream, data);
    if (err != noErr) return err;
    // The movie takes over the stream, which has to outlive this call because samples are read
    // from it later.
    movie = CreateMovieFromData(std::move(data), std::move(stream));
    return noErr;
}

OSErr AliasPath(Handle alias, std::string& path) {
    if (!alias || !IsHandleValid(alias)) return paramErr;
    const Size size = GetHandleSize(alias);
    if (size < Size(kAliasHeader)) return paramErr;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*alias);
    const uint16_t length = tb::ReadBE16(p + 78);
    // The length at offset 78 is checked against the handle before the path is copied. A 12-byte
    // path needs at least 92 bytes; a longer handle is accepted.
    if (tb::ReadBE16(p + 6) != kAliasVersion || kAliasHeader + length > size_t(size)) return paramErr;
    path.assign(reinterpret_cast<const char*>(p + kAliasHeader), length);
    return noErr;
}

// Two results deliver an alias: noErr, and fnfErr for a file still to be made. Callers must
// therefore look at the handle as well as the code, and they own it.
OSErr MakeAlias(const FSSpec& spec, Handle& alias) {
    alias = nullptr;
    std::string path;
    const OSErr pathErr = SpecToPath(spec, path);
    if (pathErr != noErr) return pathErr;
    struct stat st;
    OSErr result = noErr;
    if (::stat(path.c_str(), &st) != 0) {
        // A file not made yet in a folder that exists still gets its alias, with fnfErr.
        const OSErr err = ErrnoToOSErr(errno);
        const size_t slash = path.rfind('/');
        // For "/new.mov" the slash is at 0 and the folder name would be empty, so "/" is tested
        // instead; for "/a/new.mov" it is "/a". If the folder is missing or isn't one, the first
        // error is returned.
        if (err != fnfErr || slash == std::string::npos ||
            ::stat(slash ? path.substr(0, slash).c_str() : "/", &st) != 0 || !S_ISDIR(st.st_mode))
            return err;
        result = fnfErr;
    }
    // The path length is stored in 16 bits.
    if (path.size() > 0xFFFF) return paramErr;
    std::vector<uint8_t> bytes(kAliasHeader + path.size(), 0);
    tb::WriteBE16(bytes.data() + 4, uint16_t(bytes.size()));
    tb::WriteBE16(bytes.data() + 6, kAliasVersion);
    tb::WriteBE16(bytes.data() + 8, uint16_t(spec.vRefNum));
    tb::WriteBE32(bytes.data() + 10, uint32_t(spec.parID));
    // The name fills offsets 14 to 77, ending right where the path length begins.
    std::memcpy(bytes.data() + 14, spec.name, 64);
    tb::WriteBE16(bytes.data() + 78, uint16_t(path.size()));
    std::memcpy(bytes.data() + kAliasHeader, path.data(), path.size());
    alias = NewHandle(Size(bytes.size()));
    if (!alias) return memFullErr;
    std::memcpy(*alias, bytes.data(), bytes.size());
    return result;
}

} // namespace tb::qt

using namespace tb::qt;

// With fnfErr the alias may still be set, as MakeAlias allows; the caller then has to dispose of
// it.
OSErr QTNewAlias(const FSSpec* fss, AliasHandle* alias, Boolean) {
    if (alias) *alias = nullptr;
    if (!fss || !alias) return Fail<OSErr>(paramErr, paramErr);
    Handle h = nullptr;
    const OSErr err = MakeAlias(*fss, h);
    *alias = reinterpret_cast<AliasHandle>(h);
    SetError(err);
    return err;
}

OSErr NewAliasMinimal(const FSSpec* target, AliasHandle* alias) {
    return QTNewAlias(target, alias, true);
}

// Works from the stored path alone, and reports wasChanged as false in every case. Its result is
// returned without being recorded through SetError.
OSErr ResolveAlias(const FSSpec*, AliasHandle alias, FSSpec* target, Boolean* wasChanged) {
    if (wasChanged) *wasChanged = false;
    if (!target) return paramErr;
    std::string path;
    OSErr err = AliasPath(reinterpret_cast<Handle>(alias), path);
    if (err != noErr) return err;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file in a folder that is still there is named as FSMakeFSSpec names it.
        PathToSpec(path, *target);
        return fnfErr;
    }
    err = PathToSpec(path, *target);
    return err;
}

OSErr NewMovieFromDataRef(Movie* m, short flags, short* id, Handle dataRef, OSType dataRefType) {
    // Outputs are cleared before the checks, so a failed call leaves no old movie or id behind.
    if (m) *m = nullptr;
    if (id) *id = 0;
    if (!m || !dataRef || !IsHandleValid(dataRef)) return Fail<OSErr>(paramErr, paramErr);
    std::shared_ptr<tb::qtf::ByteStream> stream;
    OSErr err = StreamOfDataRef(dataRef, dataRefType, stream);
    MovieObject* movie = nullptr;
    // Runs only if a stream was opened, as MovieFromStream uses it without a null test.
    if (err == noErr) err = MovieFromStream(std::move(stream), movie);
    if (err != noErr) return Fail<OSErr>(err, err);
    movie->active = (flags & newMovieActive) != 0;
    // The movie keeps the bytes of the reference, so the caller may dispose of dataRef itself. For
    // a 'hndl' reference these bytes are just the inner handle's value, and that handle must stay
    // alive.
    const Size size = GetHandleSize(dataRef);
    movie->defaultDataRef.assign(reinterpret_cast<const uint8_t*>(*dataRef),
                                 reinterpret_cast<const uint8_t*>(*dataRef) + size);
    movie->defaultDataRefType = dataRefType;
    movie->hasDefaultDataRef = true;
    // The same alias was already parsed when the stream was opened, so the result is not tested
    // again.
    if (dataRefType == AliasDataHandlerSubType) AliasPath(dataRef, movie->sourcePath);
    if (id) *id = movieInDataForkResID;
    *m = ToMovie(movie);
    SetError(noErr);
    return noErr;
}

OSErr NewMovieFromHandle(Movie* theMovie, Handle h, short newMovieFlags, Boolean* dataRefWasChanged) {
    if (theMovie) *theMovie = nullptr;
    if (dataRefWasChanged) *dataRefWasChanged = false;
    if (!theMovie || !h || !IsHandleValid(h)) return Fail<OSErr>(paramErr, paramErr);
    // The handle is the caller's: the movie keeps a copy of what it holds.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
    // Later changes to the handle, or its disposal, don't reach the movie.
    auto stream = std::make_shared<tb::qtf::MemoryByteStream>(std::vector<uint8_t>(p, p + GetHandleSize(h)));
    MovieObject* movie = nullptr;
    const OSErr err = MovieFromStream(stream, movie);
    if (err != noErr) return Fail<OSErr>(err, err);
    movie->active = (newMovieFlags & newMovieActive) != 0;
    *theMovie = ToMovie(movie);
    SetError(noErr);
    return noErr;
}
