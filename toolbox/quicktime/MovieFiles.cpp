// Movie files: opening (read-only opens never write), making movies from them, creating them, and
// writing movies into them self-contained (the movie atom and all its samples in the data fork). A file
// is written beside its destination and renamed over it, so a movie can be saved over the file it reads
// its samples from; the file's Finder type and creator are kept.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Files.h"
#include "MacMemory.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "quicktime/QTInternal.h"
#include "quicktime/format/MovieFile.h"

using namespace tb::qt;

namespace {

// The pointer leads into the table of open files and is valid until CloseMovieFile erases the
// entry.
OpenMovieFileRecord* FindMovieFile(short refNum) {
    auto it = State().movieFiles.find(refNum);
    return it == State().movieFiles.end() ? nullptr : &it->second;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The pointers are borrowed from the movie, which must outlive the list. Their order becomes the
// track numbering of the written file.
std::vector<TrackObject*> TracksToWrite(const MovieObject& m, bool activeOnly) {
    std::vector<TrackObject*> tracks;
    for (const auto& t : m.tracks)
        if (!activeOnly || (t->data.flags & 1)) tracks.push_back(t.get());
    return tracks;
}

// Puts the new file in the place of the old one, also while a movie reads the old one: where an open
// file cannot be replaced (Windows), the old one is first moved aside, then removed (its data lasts
// until its readers close it).
OSErr PutFileInPlace(const std::string& temp, const std::string& path) {
    // Where rename replaces an existing file, as on POSIX systems, this is the whole job, and
    // readers that have the old file open keep its data.
    if (std::rename(temp.c_str(), path.c_str()) == 0) return noErr;
    static int counter = 0;
    const std::string aside = temp + ".old-" + std::to_string(++counter);
    if (std::rename(path.c_str(), aside.c_str()) != 0) return ioErr;
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // The new file could not be moved in, so the old one gets its name back. The caller
        // removes the temporary file.
        std::rename(aside.c_str(), path.c_str());
        return ioErr;
    }
    std::remove(aside.c_str());
    return noErr;
}

// Writes the movie, self-contained, to the file of `spec`. The progress procedure, when given, hears the
// flatten operation and may cancel it (progressProcAborted; nothing is left of the new data).
OSErr WriteMovieFile(const MovieObject& m, const FSSpec& spec, bool movieFirst, bool activeOnly,
                     MovieProgressUPP proc, long refcon) {
    std::string path;
    OSErr pathErr = SpecToPath(spec, path);
    if (pathErr != noErr) return pathErr;
    static int counter = 0;
    // The temporary file goes into the destination's folder, because a rename does not work across
    // volumes. For /a/b/Film.mov, process 12 makes /a/b/.kvqt-12-1.tmp. Without a slash, npos + 1
    // wraps to 0 and the folder part is empty. The counter keeps names apart within the process.
    const size_t slash = path.rfind('/');
    const std::string temp = path.substr(0, slash + 1) + ".kvqt-" + std::to_string(getpid()) + "-" +
                             std::to_string(++counter) + ".tmp";
    // Read before writing, since the rename replaces the file this information belongs to.
    FInfo info = {};
    const bool hadInfo = FSpGetFInfo(&spec, &info) == noErr;

    int e = 0;
    auto out = tb::qtf::FileOutputStream::Create(temp, e);
    if (!out) return e == EACCES ? permErr : ioErr;
    out->SetCounters(&State().io);
    // One list serves both the description and the read callback below, so the track numbers the
    // writer passes back fit ReadChunk.
    const auto tracks = TracksToWrite(m, activeOnly);
    const tb::qtf::MovieData description = Describe(m, tracks);
    const Movie movie = ToMovie(&m);
    OSErr err = ReportProgress(proc, refcon, movie, movieProgressOpen, progressOpFlatten, 0);
    // Starts as cancelled so that a procedure refusing the open message takes the cancel path in
    // the switch below, without anything being written.
    tb::qtf::WriteResult result = tb::qtf::WriteResult::cancelled;
    if (err == noErr) {
        tb::qtf::WriteOptions options;
        options.movieFirst = movieFirst;
        result = tb::qtf::WriteMovie(
            *out, description,
            [&](size_t t, size_t c, uint64_t size, tb::qtf::Bytes& data) {
                return ReadChunk(m, tracks, t, c, size, data);
            },
            options,
            [&](double fraction) {
                // The fraction is passed on as a 16.16 fixed number, so 0.5 becomes 0x8000. An
                // error from the procedure returns false, which tells the writer to stop.
                return ReportProgress(proc, refcon, movie, movieProgressUpdatePercent, progressOpFlatten,
                                      Fixed(fraction * 65536.0)) == noErr;
            });
        // Sent after a failed or cancelled write too, so a procedure that accepted the open
        // message also gets the close. Its answer is ignored.
        ReportProgress(proc, refcon, movie, movieProgressClose, progressOpFlatten, 0x10000);
    }
    // Closed before the rename and whatever the result was. Buffered data may fail to reach the
    // disk at this point, so a failed close turns a good result into a disk full error.
    const bool closed = out->Close();
    switch (result) {
    case tb::qtf::WriteResult::ok:
        err = closed ? noErr : dskFulErr;
        break;
    case tb::qtf::WriteResult::cancelled:
        err = progressProcAborted;
        break;
    case tb::qtf::WriteResult::readFailed:
        err = endOfDataReached;
        break;
    case tb::qtf::WriteResult::writeFailed:
        err = dskFulErr;
        break;
    }
    if (err == noErr) err = PutFileInPlace(temp, path);
    if (err != noErr) {
        // Every failure from here back to the open message ends by removing the temporary file.
        // Until PutFileInPlace runs, the destination has not been touched.
        std::remove(temp.c_str());
        return err;
    }
    // The new file has no Finder information of its own, so the old type and creator are put back.
    if (hadInfo) FSpSetFInfo(&spec, &info);
    return noErr;
}

// Deletes the file when the flag asks for it, then creates it as a movie file.
OSErr MakeMovieFile(const FSSpec& spec, OSType creator, ScriptCode script, long flags) {
    std::string path;
    const OSErr pathErr = SpecToPath(spec, path);
    if (pathErr != noErr) return pathErr;
    if (Exists(path)) {
        // An existing file is an error unless the caller asked for its deletion.
        if (!(flags & createMovieFileDeleteCurFile)) return dupFNErr;
        const OSErr err = FSpDelete(&spec);
        if (err != noErr) return err;
    }
    return FSpCreate(&spec, creator, MovieFileType, script);
}

// Opens the file by its path and builds a movie that reads its samples from that stream. The movie
// pointer is set to null at the start.
OSErr MovieFromFileSpec(const FSSpec& spec, MovieObject*& movie) {
    movie = nullptr;
    std::string path;
    OSErr err = SpecToPath(spec, path);
    if (err != noErr) return err;
    std::shared_ptr<tb::qtf::ByteStream> stream;
    err = OpenSourceFile(path, stream);
    if (err == noErr) err = MovieFromStream(std::move(stream), movie);
    if (err != noErr) return err;
    movie->sourcePath = path;
    Handle alias = nullptr;
    // The alias becomes the movie's default data reference. Failing to make one is not an error:
    // the movie works without it, and GetMovieDefaultDataRef then reports that there is none.
    if (MakeAlias(spec, alias) == noErr) {
        movie->defaultDataRef.assign(reinterpret_cast<uint8_t*>(*alias),
                                     reinterpret_cast<uint8_t*>(*alias) + GetHandleSize(alias));
        movie->defaultDataRefType = AliasDataHandlerSubType;
        movie->hasDefaultDataRef = true;
        DisposeHandle(alias);
    } else if (alias) {
        DisposeHandle(alias);
    }
    return noErr;
}

} // namespace

// Checks the file and records it under a reference number. No file descriptor is held: later calls
// reach the file again through the stored spec.
OSErr OpenMovieFile(const FSSpec* fileSpec, short* resRefNum, SInt8 permission) {
    if (resRefNum) *resRefNum = 0;
    if (!fileSpec || !resRefNum) return Fail<OSErr>(paramErr, paramErr);
    OpenMovieFileRecord record;
    const OSErr pathErr = SpecToPath(*fileSpec, record.path);
    if (pathErr != noErr) return Fail<OSErr>(pathErr, pathErr);
    struct stat st;
    if (::stat(record.path.c_str(), &st) != 0) return Fail<OSErr>(fnfErr, fnfErr);
    // Folders and other special files are refused.
    if (!S_ISREG(st.st_mode)) return Fail<OSErr>(notAFileErr, notAFileErr);
    // Write access is tested now, so that a locked file fails here and not at the first save.
    // Other permissions are accepted as read-only, and AddMovieResource refuses to write through
    // them.
    const bool writes = permission == fsWrPerm || permission == fsRdWrPerm;
    if (writes && ::access(record.path.c_str(), W_OK) != 0) return Fail<OSErr>(permErr, permErr);
    record.spec = *fileSpec;
    record.permission = permission;
    QTState& s = State();
    // The search starts after the last number given out, so a closed number is not reused at once.
    // It skips 0, which callers see as no file, and numbers still in use. After 0x7FFF it goes
    // back to the base, as one more would not fit a short.
    short ref = s.nextMovieFileRef;
    while (s.movieFiles.count(ref) || ref == 0)
        ref = short(ref == 0x7FFF ? kMovieFileRefNumBase : ref + 1);
    s.nextMovieFileRef = short(ref == 0x7FFF ? kMovieFileRefNumBase : ref + 1);
    s.movieFiles[ref] = record;
    *resRefNum = ref;
    SetError(noErr);
    return noErr;
}

// Drops the record only. Movies made from the file have their own stream and stay usable.
OSErr CloseMovieFile(short resRefNum) {
    if (!State().movieFiles.erase(resRefNum)) return Fail<OSErr>(rfNumErr, rfNumErr);
    SetError(noErr);
    return noErr;
}

// The outputs are cleared before any check, so they are defined on failure. The movie is read from
// the data fork, and the resource id returned says so.
OSErr NewMovieFromFile(Movie* theMovie, short resRefNum, short* resId, StringPtr resName, short newMovieFlags,
                       Boolean* dataRefWasChanged) {
    if (theMovie) *theMovie = nullptr;
    if (dataRefWasChanged) *dataRefWasChanged = false;
    if (resName) resName[0] = 0;
    if (!theMovie) return Fail<OSErr>(paramErr, paramErr);
    const OpenMovieFileRecord* file = FindMovieFile(resRefNum);
    if (!file) return Fail<OSErr>(rfNumErr, rfNumErr);
    MovieObject* movie = nullptr;
    const OSErr err = MovieFromFileSpec(file->spec, movie);
    if (err != noErr) return Fail<OSErr>(err, err);
    // Activity follows the flag, unlike in CreateMovieFile and FlattenMovieData, which make their
    // movies active.
    movie->active = (newMovieFlags & newMovieActive) != 0;
    if (resId) *resId = movieInDataForkResID;
    *theMovie = ToMovie(movie);
    SetError(noErr);
    return noErr;
}

// Makes the file, then optionally opens it for writing, then optionally creates an empty movie
// that refers to it. A null output pointer skips its step just as the matching flag does.
OSErr CreateMovieFile(const FSSpec* fileSpec, OSType creator, ScriptCode scriptTag, long createMovieFileFlags,
                      short* resRefNum, Movie* newmovie) {
    if (resRefNum) *resRefNum = 0;
    if (newmovie) *newmovie = nullptr;
    if (!fileSpec) return Fail<OSErr>(paramErr, paramErr);
    OSErr err = MakeMovieFile(*fileSpec, creator, scriptTag, createMovieFileFlags);
    if (err != noErr) return Fail<OSErr>(err, err);
    if (!(createMovieFileFlags & createMovieFileDontOpenFile) && resRefNum)
        err = OpenMovieFile(fileSpec, resRefNum, fsRdWrPerm);
    if (err == noErr && !(createMovieFileFlags & createMovieFileDontCreateMovie) && newmovie) {
        MovieObject* m = CreateMovieObject();
        m->active = true;
        Handle alias = nullptr;
        if (MakeAlias(*fileSpec, alias) == noErr) {
            m->defaultDataRef.assign(reinterpret_cast<uint8_t*>(*alias),
                                     reinterpret_cast<uint8_t*>(*alias) + GetHandleSize(alias));
            m->defaultDataRefType = AliasDataHandlerSubType;
            m->hasDefaultDataRef = true;
            DisposeHandle(alias);
        } else if (alias) {
            DisposeHandle(alias);
        }
        *newmovie = ToMovie(m);
    }
    if (err != noErr) {
        if (resRefNum && *resRefNum) CloseMovieFile(*resRefNum), *resRefNum = 0;
        // The file was created by this call, so it is deleted again when opening it fails.
        FSpDelete(fileSpec);
        return Fail<OSErr>(err, err);
    }
    SetError(noErr);
    return noErr;
}

// Writes the whole movie over the open file, with its samples and with all tracks, enabled or not.
// No progress procedure is called. The file must have been opened for writing.
OSErr AddMovieResource(Movie theMovie, short resRefNum, short* resId, ConstStr255Param) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return GetMoviesError();
    const OpenMovieFileRecord* file = FindMovieFile(resRefNum);
    if (!file) return Fail<OSErr>(rfNumErr, rfNumErr);
    if (file->permission != fsWrPerm && file->permission != fsRdWrPerm)
        return Fail<OSErr>(wrPermErr, wrPermErr);
    const OSErr err = WriteMovieFile(*m, file->spec, false, false, nullptr, 0);
    if (err != noErr) return Fail<OSErr>(err, err);
    if (resId) *resId = movieInDataForkResID;
    SetError(noErr);
    return noErr;
}

// Adding already replaces the file's entire contents, so updating is the same operation. The
// returned id goes into a local and is dropped.
OSErr UpdateMovieResource(Movie theMovie, short resRefNum, short, ConstStr255Param resName) {
    short id = 0;
    return AddMovieResource(theMovie, resRefNum, &id, resName);
}

OSErr DeleteMovieFile(const FSSpec* fileSpec) {
    if (!fileSpec) return Fail<OSErr>(paramErr, paramErr);
    const OSErr err = FSpDelete(fileSpec);
    SetError(err);
    return err;
}

Movie FlattenMovieData(Movie theMovie, long movieFlattenFlags, const FSSpec* theFile, OSType creator,
                       ScriptCode scriptTag, long createMovieFileFlags) {
    MovieObject* m = FindMovie(theMovie);
    if (!m) return nullptr;
    // With this flag the pointer is not an FSSpec but a data reference record, so it must be
    // refused before anything reads it as a file.
    if (!theFile || (movieFlattenFlags & flattenFSSpecPtrIsDataRefRecordPtr))
        return Fail<Movie>(paramErr, nullptr);
    // The empty file is created first with the wanted creator and type. WriteMovieFile then finds
    // this information on it and carries it over to the finished file.
    OSErr err = MakeMovieFile(*theFile, creator, scriptTag, createMovieFileFlags);
    if (err != noErr) return Fail<Movie>(err, nullptr);
    err = WriteMovieFile(*m, *theFile, (movieFlattenFlags & flattenForceMovieResourceBeforeMovieData) != 0,
                         (movieFlattenFlags & flattenActiveTracksOnly) != 0, m->progressProc,
                         m->progressRefcon);
    MovieObject* flat = nullptr;
    // The result is a new movie read back from the flattened file, independent of the one passed
    // in. If it cannot be read back, the call fails and the file is deleted.
    if (err == noErr) err = MovieFromFileSpec(*theFile, flat);
    if (err != noErr) {
        FSpDelete(theFile);
        return Fail<Movie>(err, nullptr);
    }
    flat->active = true;
    SetError(noErr);
    return ToMovie(flat);
}
