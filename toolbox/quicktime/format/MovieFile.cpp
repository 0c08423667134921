// Reading the top level of a movie file and writing a whole one.
#include "quicktime/format/MovieFile.h"

namespace tb::qtf {

namespace {
constexpr uint64_t kMaxMovieAtom = 1u << 30;
} // namespace

OSErr ReadMovie(ByteStream& stream, MovieData& movie) {
    // Every top-level header is read and checked (a handful of atoms); the first movie atom is read
    // whole and parsed; the sample data is only noted.
    const uint64_t size = stream.Size();
    uint64_t pos = 0;
    std::unique_ptr<ContainerAtom> moov;
    while (pos < size) {
        uint8_t head[16];
        const uint64_t left = size - pos;
        if (left < 8 || !stream.ReadAt(pos, head, 8)) return invalidMovie;
        uint64_t atomSize = ReadBE32(head);
        const FourCC type = ReadBE32(head + 4);
        uint64_t headerSize = 8;
        if (atomSize == 1) {
            if (left < 16 || !stream.ReadAt(pos + 8, head + 8, 8)) return invalidMovie;
            atomSize = ReadBE64(head + 8);
            headerSize = 16;
        } else if (atomSize == 0) {
            atomSize = left;
        }
        if (atomSize < headerSize || atomSize > left) return invalidMovie;
        const uint64_t payload = atomSize - headerSize;
        if (type == FCC("mdat")) {
            stream.NoteSampleRange(pos + headerSize, payload);
        } else if (type == FCC("moov") && !moov) {
            // The movie atom is read whole, once: its size is the size of the sample tables.
            if (payload > kMaxMovieAtom) return memFullErr;
            Bytes bytes(static_cast<size_t>(payload));
            if (payload && !stream.ReadAt(pos + headerSize, bytes.data(), bytes.size())) return invalidMovie;
            moov = std::make_unique<ContainerAtom>(FCC("moov"));
            BEReader in(bytes.data(), bytes.size());
            const OSErr err = moov->Parse(in, ParseContext{AtomFactory::Movie(), 1});
            if (err != noErr) return err;
        }
        pos += atomSize;
    }
    if (!moov) return noMovieFound;
    return MovieFromAtoms(*moov, size, movie);
}

namespace {

Bytes FileTypeAtom() {
    Bytes out;
    FtypAtom().Write(out);
    return out;
}

// Lays the chunks out one after another from `base` and gives the sizes; the total is the data size.
uint64_t LayOutChunks(MovieData& movie, uint64_t base, std::vector<std::vector<uint64_t>>& sizes) {
    uint64_t at = base;
    sizes.assign(movie.tracks.size(), {});
    for (size_t t = 0; t < movie.tracks.size(); ++t) {
        SampleTable& table = movie.tracks[t].media.samples;
        const auto runs = table.Chunks();
        table.chunkOffsets.resize(runs.size());
        for (size_t c = 0; c < runs.size(); ++c) {
            const uint64_t chunkSize = table.ChunkSize(runs[c]);
            table.chunkOffsets[c] = at;
            sizes[t].push_back(chunkSize);
            at += chunkSize;
        }
    }
    return at - base;
}

Bytes MovieAtomBytes(const MovieData& movie, bool wide) {
    Bytes out;
    AtomsFromMovie(movie, wide)->Write(out);
    return out;
}

} // namespace

WriteResult WriteMovie(OutputStream& out, const MovieData& source, const ChunkReader& chunks,
                       const WriteOptions& options, const WriteProgress& progress, MovieData* written) {
    MovieData movie = source;
    // The tracks' own data now lies in this file.
    for (auto& t : movie.tracks)
        t.media.dataRefs.assign(1, DataRefEntry());

    const Bytes ftyp = options.fileType ? FileTypeAtom() : Bytes();
    std::vector<std::vector<uint64_t>> sizes;
    const uint64_t dataSize = LayOutChunks(movie, 0, sizes);
    const uint64_t mdatHeader = dataSize + 8 > 0xFFFFFFFFu ? 16 : 8;

    // Offsets depend on where the data begins, which (movie first) depends on the movie's size, which
    // depends only on the offsets' width: size it once with relative offsets, then place.
    bool wide = false;
    uint64_t dataStart = 0;
    Bytes moov;
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t moovSize = options.movieFirst ? MovieAtomBytes(movie, wide).size() : 0;
        dataStart = ftyp.size() + moovSize + mdatHeader;
        if (!wide && dataStart + dataSize > 0xFFFFFFFFu) {
            wide = true;
            continue;
        }
        break;
    }
    LayOutChunks(movie, dataStart, sizes);
    if (options.movieFirst) moov = MovieAtomBytes(movie, wide);

    if (!out.Write(ftyp.data(), ftyp.size())) return WriteResult::writeFailed;
    if (options.movieFirst && !out.Write(moov.data(), moov.size())) return WriteResult::writeFailed;
    uint8_t head[16];
    if (mdatHeader == 16) {
        WriteBE32(head, 1);
        WriteBE32(head + 4, FCC("mdat"));
        WriteBE64(head + 8, dataSize + 16);
    } else {
        WriteBE32(head, uint32_t(dataSize + 8));
        WriteBE32(head + 4, FCC("mdat"));
    }
    if (!out.Write(head, size_t(mdatHeader))) return WriteResult::writeFailed;

    uint64_t done = 0;
    Bytes data;
    for (size_t t = 0; t < sizes.size(); ++t)
        for (size_t c = 0; c < sizes[t].size(); ++c) {
            data.clear();
            if (!chunks(t, c, sizes[t][c], data) || data.size() != sizes[t][c])
                return WriteResult::readFailed;
            if (!out.Write(data.data(), data.size())) return WriteResult::writeFailed;
            done += data.size();
            if (progress && !progress(dataSize ? double(done) / double(dataSize) : 1.0))
                return WriteResult::cancelled;
        }
    if (!options.movieFirst) {
        moov = MovieAtomBytes(movie, wide);
        if (!out.Write(moov.data(), moov.size())) return WriteResult::writeFailed;
    }
    if (written) *written = std::move(movie);
    return WriteResult::ok;
}

} // namespace tb::qtf
