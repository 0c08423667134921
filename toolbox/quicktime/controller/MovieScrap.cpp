// Movies on the scrap: a movie goes there flattened (a self-contained movie file as the 'moov'
// flavor), and the toolbox keeps it over its original samples too, so that a paste into the movie
// it was cut from reaches them while the scrap still holds it.
#include "QuickTime.h"
#include "Scrap.h"
#include "quicktime/QTInternal.h"
#include "quicktime/controller/ControllerInternal.h"
#include "quicktime/format/MovieFile.h"

namespace tb::mc {

namespace {

constexpr ScrapFlavorType kMovieFlavor = 0x6D6F6F76; // 'moov'

// The pointers are borrowed: the movie still owns its tracks, so the list is good only while they
// stay in place. PutMovieOnScrap gives this one list to both Describe and ReadChunk, so a track
// index means the same track to each.
std::vector<qt::TrackObject*> TracksOf(qt::MovieObject& m) {
    std::vector<qt::TrackObject*> tracks;
    for (auto& t : m.tracks)
        tracks.push_back(t.get());
    return tracks;
}

} // namespace

bool ScrapMovieBytes(qtf::Bytes& bytes) {
    ScrapRef scrap = nullptr;
    Size size = 0;
    // A missing scrap, a scrap without the movie flavor and an empty flavor all give false, so the
    // size is positive by the time it is cast for the resize.
    if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kMovieFlavor, &size) != noErr ||
        size <= 0)
        return false;
    bytes.resize(size_t(size));
    return GetScrapFlavorData(scrap, kMovieFlavor, &size, bytes.data()) == noErr;
}

qt::MovieObject* MovieFromScrap() {
    qtf::Bytes bytes;
    if (!ScrapMovieBytes(bytes)) return nullptr;
    qt::ScrapMovie& kept = qt::State().scrapMovie;
    // The kept record counts only while the scrap holds exactly the bytes put there with it. Once
    // something else has replaced them the comparison fails, and the movie is built from the
    // flattened file instead.
    if (kept.valid && kept.bytes == bytes) {
        // A copy is handed over, because the kept description has to serve further pastes.
        qtf::MovieData data = kept.data;
        qt::MovieObject* m = qt::CreateMovieFromData(std::move(data), kept.source);
        m->sourcePath = kept.sourcePath;
        return m;
    }
    auto stream = std::make_shared<qtf::MemoryByteStream>(std::move(bytes));
    qt::MovieObject* m = nullptr;
    return qt::MovieFromStream(stream, m) == noErr ? m : nullptr;
}

} // namespace tb::mc

using namespace tb;

OSErr PutMovieOnScrap(Movie theMovie, long) {
    qt::MovieObject* m = qt::FindMovie(theMovie);
    if (!m) return GetMoviesError();
    std::vector<qt::TrackObject*> tracks = mc::TracksOf(*m);
    const qtf::MovieData description = qt::Describe(*m, tracks);
    qtf::VectorOutputStream out;
    const auto chunks = [&](size_t track, size_t chunk, uint64_t size, qtf::Bytes& data) {
        return qt::ReadChunk(*m, tracks, track, chunk, size, data);
    };
    qtf::WriteOptions options;
    if (qtf::WriteMovie(out, description, chunks, options) != qtf::WriteResult::ok)
        return qt::Fail<OSErr>(endOfDataReached, endOfDataReached);
    // The movie is flattened completely before the scrap is cleared, so a failed sample read
    // leaves the old scrap contents in place.
    OSStatus err = ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    if (err == noErr) err = GetCurrentScrap(&scrap);
    if (err == noErr)
        err = PutScrapFlavor(scrap, mc::kMovieFlavor, kScrapFlavorMaskNone, Size(out.Bytes().size()),
                             out.Bytes().data());
    if (err != noErr) return qt::Fail<OSErr>(OSErr(err), OSErr(err));
    qt::ScrapMovie& kept = qt::State().scrapMovie;
    kept.valid = true;
    kept.data = description;
    kept.source = m->source;
    kept.sourcePath = m->sourcePath;
    // The buffer is moved only now, since PutScrapFlavor above still needed it. MovieFromScrap
    // compares the scrap with these bytes.
    kept.bytes = std::move(out.Bytes());
    qt::SetError(noErr);
    return noErr;
}

Movie NewMovieFromScrap(long newMovieFlags) {
    qt::MovieObject* m = mc::MovieFromScrap();
    if (!m) return qt::Fail<Movie>(noMovieFound, nullptr);
    m->active = (newMovieFlags & newMovieActive) != 0;
    qt::SetError(noErr);
    return qt::ToMovie(m);
}
