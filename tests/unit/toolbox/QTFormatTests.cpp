// The movie-file format on its own: what the writer writes reads back the same (versions 0 and 1,
// 32- and 64-bit sizes, size 0, 64-bit chunk offsets, the movie before or after its data), the
// factory's classes, unknown atoms kept byte for byte, and text lists with their languages.
#include <gtest/gtest.h>

#include "quicktime/format/MovieFile.h"
#include "tests/fixtures/MovieFixtures.h"

using namespace tb::qtf;
using fixtures::AtomSpan;
using fixtures::Code;
using fixtures::MovieBuilder;
using fixtures::TextCode;
using tb::AppendBE32;
using tb::BEReader;

namespace {

// The tests build a file in memory with MovieBuilder, parse it through Read, and compare the
// MovieData fields or the bytes written again. Read wraps the bytes in a memory stream, and
// Rewritten turns a parsed movie back into atoms and then bytes, so the two together make a round
// trip. Some tests go below this and parse a ContainerAtom directly, handing it the payload
// without the 8-byte header. Odd layouts are made by patching a built file at offsets found with
// FindAtom.
OSErr Read(const fixtures::Bytes& file, MovieData& movie) {
    MemoryByteStream stream(file);
    return ReadMovie(stream, movie);
}

// The movie atom of a parsed movie, written again.
Bytes Rewritten(const MovieData& movie, bool wide = false) {
    // Write appends to the vector. With wide set, the chunk offsets are written as 64-bit values.
    Bytes out;
    AtomsFromMovie(movie, wide)->Write(out);
    return out;
}

// Gives nearly every field a distinct value, so that a swapped or dropped field shows. The first
// test checks these numbers one by one, so the two have to be changed together.
void BuildSample(MovieBuilder& b) {
    b.TimeScale(1000)
        .Dates(100, 200)
        .PreferredRate(0x20000)
        .PreferredVolume(0x80)
        .Preview(1, 2)
        .Poster(3)
        .Selection(4, 5)
        .CurrentTime(6)
        .Annotation(TextCode("nam"), "A", 0)
        .Annotation(TextCode("nam"), "B", 2)
        .RawItem(Code("XYZW"), {9, 8, 7});
    // The frames last 1 and 2 units, so the media lasts 3. The edits add up to 500 + 1000 = 1500,
    // and a media time of -1 marks the second as an empty edit.
    b.AddVideoTrack(8, 6, 30)
        .Frame(0x123456, 1)
        .Frame(0x654321, 2)
        .Layer(-1)
        .Volume(0)
        .Dates(11, 12)
        .TrackMatrix(fixtures::Translated(5 << 16, 7 << 16))
        .SyncSamples({1})
        .Edit(500, 0)
        .Edit(1000, -1);
    // 800 samples at 100 to a chunk make 8 chunks, each with its own offset in the table.
    b.AddSoundTrack(8000).Samples(800, 1, 1).SamplesPerChunk(100);
    b.AddTrack(Code("qtvr")).Samples(1, 4, 600, {1, 2, 3, 4}).Enabled(false).Usage(2);
}

} // namespace

TEST(QTFormatTest, AMovieReadsBackAsItWasBuilt) {
    MovieBuilder b;
    BuildSample(b);
    MovieData m;
    ASSERT_EQ(noErr, Read(b.Build(), m));
    EXPECT_EQ(1000u, m.timeScale);
    EXPECT_EQ(100u, m.creationTime);
    EXPECT_EQ(200u, m.modificationTime);
    EXPECT_EQ(0x20000, m.preferredRate);
    EXPECT_EQ(0x80, m.preferredVolume);
    EXPECT_EQ(1u, m.previewTime);
    EXPECT_EQ(2u, m.previewDuration);
    EXPECT_EQ(3u, m.posterTime);
    EXPECT_EQ(4u, m.selectionTime);
    EXPECT_EQ(5u, m.selectionDuration);
    EXPECT_EQ(6u, m.currentTime);
    // An assertion, because the tracks are indexed next.
    ASSERT_EQ(3u, m.tracks.size());
    const TrackData& v = m.tracks[0];
    EXPECT_EQ(FCC("vide"), v.media.mediaType);
    EXPECT_EQ(30u, v.media.timeScale);
    EXPECT_EQ(3u, v.media.duration);
    EXPECT_EQ(-1, v.layer);
    EXPECT_EQ(11u, v.creationTime);
    // Entry 6 is the horizontal translation, in 16.16 fixed point like the track width checked
    // below it.
    EXPECT_EQ(5 << 16, v.matrix[6]);
    EXPECT_EQ(8 << 16, v.width);
    ASSERT_EQ(2u, v.edits.size());
    EXPECT_EQ(-1, v.edits[1].mediaTime);
    EXPECT_EQ(1500u, v.duration);
    EXPECT_TRUE(v.media.samples.hasSyncTable);
    EXPECT_EQ(2u, v.media.samples.sampleCount);
    const TrackData& s = m.tracks[1];
    EXPECT_EQ(800u, s.media.samples.sampleCount);
    // Samples of one size are described by a single number and need no table of sizes.
    EXPECT_EQ(1u, s.media.samples.constantSize);
    EXPECT_EQ(8u, s.media.samples.chunkOffsets.size());
    EXPECT_EQ(2u, m.tracks[2].flags); // in movie, not enabled
    // Two items and not three: the annotations with the same code share one text list, and the raw
    // item is the other.
    ASSERT_EQ(2u, m.userData.size());
    std::vector<UserDataText> texts;
    ASSERT_TRUE(ParseTextList(m.userData[0].data, texts));
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ(2, texts[1].language);
    EXPECT_EQ(Bytes({9, 8, 7}), m.userData[1].data);
}

TEST(QTFormatTest, ReadingAndWritingAgainChangesNothing) {
    MovieBuilder b;
    BuildSample(b);
    const fixtures::Bytes file = b.Build();
    MovieData first, second;
    ASSERT_EQ(noErr, Read(file, first));
    const AtomSpan moov = fixtures::FindAtom(file, Code("moov"));
    const Bytes original(file.begin() + long(moov.offset), file.begin() + long(moov.offset + moov.size));
    // Only the movie atom is compared, since Rewritten does not produce the media data. Equality
    // is byte for byte, so the order of the atoms counts too.
    EXPECT_EQ(original, Rewritten(first));
}

TEST(QTFormatTest, LargeDatesAndDurationsUseVersion1) {
    MovieData m;
    // Both values need more than 32 bits; 0x100000000 is the smallest that does.
    m.creationTime = 0x123456789ull;
    m.duration = 0x100000000ull;
    const Bytes moov = Rewritten(m);
    // moov header (8), mvhd header (8), then the version byte.
    EXPECT_EQ(1, moov[16]);
    ContainerAtom parsed(FCC("moov"));
    // Parse expects the payload, so the 8 bytes of size and type are skipped.
    BEReader in(moov.data() + 8, moov.size() - 8);
    ASSERT_EQ(noErr, parsed.Parse(in, ParseContext{AtomFactory::Movie()}));
    const auto* mvhd = parsed.Get<MvhdAtom>(FCC("mvhd"));
    ASSERT_NE(nullptr, mvhd);
    EXPECT_EQ(0x123456789ull, mvhd->fCreationTime);
    EXPECT_EQ(0x100000000ull, mvhd->fDuration);
    m.creationTime = 5;
    m.duration = 6;
    // Once both values fit in 32 bits, the writer has to return to the shorter version 0.
    EXPECT_EQ(0, Rewritten(m)[16]);
}

TEST(QTFormatTest, SixtyFourBitSizesAndSizeZeroAreRead) {
    MovieBuilder b;
    b.AddVideoTrack(2, 2).Frame(0xFF, 600);
    // The movie has to come first here, so that a longer movie header moves the data behind it.
    b.MovieFirst(true);
    fixtures::Bytes file = b.Build();
    // The movie atom with a 64-bit size; the data atom with size 0 (to the end of the file).
    const AtomSpan moov = fixtures::FindAtom(file, Code("moov"));
    fixtures::Bytes wide(file.begin(), file.begin() + long(moov.offset));
    // A size of 1 says that the real size follows the type as a 64-bit number. It is left at zero
    // here and filled in next.
    const uint8_t head[16] = {0, 0, 0, 1, 'm', 'o', 'o', 'v', 0, 0, 0, 0, 0, 0, 0, 0};
    wide.insert(wide.end(), head, head + 16);
    // Offset 12 is the low half of the 64-bit size. The header grows from 8 to 16 bytes, so the
    // atom is 8 larger than before.
    fixtures::PutBE32(wide, moov.offset + 12, uint32_t(moov.size + 8));
    wide.insert(wide.end(), file.begin() + long(moov.offset + 8), file.end());
    const AtomSpan mdat = fixtures::FindAtom(wide, Code("mdat"));
    // A size of 0 works only because the data atom is the last one in the file.
    fixtures::PutBE32(wide, mdat.offset, 0);
    // The chunk offsets moved by the 8 bytes the header grew.
    MovieData before;
    ASSERT_EQ(noErr, Read(file, before));
    const AtomSpan stco = fixtures::FindAtom(wide, Code("stco"));
    // The first offset stands 16 bytes into the atom, after 8 of header, 4 of version and flags
    // and 4 of entry count.
    fixtures::PutBE32(wide, stco.offset + 16, uint32_t(before.tracks[0].media.samples.chunkOffsets[0] + 8));
    MovieData m;
    ASSERT_EQ(noErr, Read(wide, m));
    EXPECT_EQ(1u, m.tracks.size());
    EXPECT_EQ(before.tracks[0].media.samples.chunkOffsets[0] + 8, m.tracks[0].media.samples.chunkOffsets[0]);
}

TEST(QTFormatTest, SixtyFourBitChunkOffsetsRoundTrip) {
    MovieBuilder b;
    // Ten samples at five to a chunk give two chunks, so more than one offset has to survive.
    b.AddSoundTrack(100).Samples(10, 1, 1).SamplesPerChunk(5);
    MovieData m;
    ASSERT_EQ(noErr, Read(b.Build(), m));
    const Bytes wide = Rewritten(m, true);
    ContainerAtom parsed(FCC("moov"));
    BEReader in(wide.data() + 8, wide.size() - 8);
    ASSERT_EQ(noErr, parsed.Parse(in, ParseContext{AtomFactory::Movie()}));
    MovieData back;
    ASSERT_EQ(noErr, MovieFromAtoms(parsed, 1u << 20, back));
    EXPECT_EQ(m.tracks[0].media.samples.chunkOffsets, back.tracks[0].media.samples.chunkOffsets);
    // Without this check the round trip would also pass if the offsets had been written in the
    // 32-bit form.
    EXPECT_NE(std::string::npos, std::string(wide.begin(), wide.end()).find("co64"));
}

TEST(QTFormatTest, TheMovieMayFollowItsData) {
    MovieBuilder b;
    b.MovieFirst(false);
    b.AddVideoTrack(2, 2).Frame(0xFF, 600);
    const fixtures::Bytes file = b.Build();
    // Confirms the layout first, or a builder that ignored the setting would leave the case
    // untested.
    EXPECT_LT(fixtures::FindAtom(file, Code("mdat")).offset, fixtures::FindAtom(file, Code("moov")).offset);
    MovieData m;
    EXPECT_EQ(noErr, Read(file, m));
}

TEST(QTFormatTest, TheFactoryMakesEachTypesClassAndKeepsUnknownAtoms) {
    const AtomFactory& f = AtomFactory::Movie();
    // Each created atom lives only for its own statement, which is enough for testing its class.
    EXPECT_NE(nullptr, dynamic_cast<MvhdAtom*>(f.Create(FCC("mvhd")).get()));
    EXPECT_NE(nullptr, dynamic_cast<StcoAtom*>(f.Create(FCC("co64")).get()));
    EXPECT_NE(nullptr, dynamic_cast<ContainerAtom*>(f.Create(FCC("stbl")).get()));
    EXPECT_NE(nullptr, dynamic_cast<UserDataAtom*>(f.Create(FCC("udta")).get()));
    EXPECT_NE(nullptr, dynamic_cast<FreeAtom*>(f.Create(FCC("wide")).get()));
    EXPECT_NE(nullptr, dynamic_cast<RawAtom*>(f.Create(FCC("zzzz")).get()));

    // A container holding an unknown atom and padding writes them back as they were.
    const Bytes payload = {0, 0, 0, 12, 'z', 'z', 'z', 'z', 1,   2, 3,
                           4, 0, 0, 0,  10,  'f', 'r', 'e', 'e', 0, 0};
    ContainerAtom c(FCC("trak"));
    BEReader in(payload.data(), payload.size());
    ASSERT_EQ(noErr, c.Parse(in, ParseContext{f}));
    // The payload holds an atom of 12 bytes, 8 of header and 4 of data, and a free atom of 10.
    // Both have to be kept as children.
    ASSERT_EQ(2u, c.Children().size());
    Bytes out;
    c.WritePayload(out);
    EXPECT_EQ(payload, out);
}

TEST(QTFormatTest, NestingIsBounded) {
    // Containers nested far deeper than any movie: refused, not followed down the stack.
    Bytes nested;
    const int depth = 200;
    for (int i = 0; i < depth; ++i) {
        // Each atom spans all those inside it: the outermost is 8 * 200 = 1600 bytes and the
        // innermost 8. The sizes are consistent, so only the depth can be the reason for refusal.
        AppendBE32(nested, uint32_t(8 * (depth - i)));
        AppendBE32(nested, FCC("trak"));
    }
    ContainerAtom c(FCC("moov"));
    BEReader in(nested.data(), nested.size());
    EXPECT_EQ(invalidMovie, c.Parse(in, ParseContext{AtomFactory::Movie()}));
}

TEST(QTFormatTest, TextListsKeepEachLanguage) {
    const std::vector<UserDataText> texts = {{0, {'h', 'i'}}, {1, {}}, {11, {'x'}}};
    const Bytes flat = FormatTextList(texts);
    // Each text is a two-byte length, a two-byte language and its bytes. The empty text still
    // writes its length 0 and language 1, which keeps its place in the list.
    EXPECT_EQ((Bytes{0, 2, 0, 0, 'h', 'i', 0, 0, 0, 1, 0, 1, 0, 11, 'x'}), flat);
    std::vector<UserDataText> back;
    ASSERT_TRUE(ParseTextList(flat, back));
    ASSERT_EQ(3u, back.size());
    EXPECT_EQ(11, back[2].language);
    // Cut inside the last text: the texts before it are kept and the list is reported damaged.
    std::vector<UserDataText> cut;
    // Without the final byte, the third text still claims a length of 1 but has nothing left to
    // read.
    EXPECT_FALSE(ParseTextList(Bytes(flat.begin(), flat.end() - 1), cut));
    EXPECT_EQ(2u, cut.size());
}

TEST(QTFormatTest, CompositionOffsetsPickTheSampleShownAndAreKeptWhenTheyCoverEverySample) {
    // Decoding order I P B B, shown I B B P: each frame lasts 10.
    MovieBuilder b;
    // Decoding starts at 0, 10, 20 and 30. Adding the offsets shows the samples at 10, 40, 20 and
    // 30, so the display runs from 10 up to but not including 50.
    b.AddVideoTrack(2, 2, 100)
        .Frame(1, 10)
        .Frame(2, 10)
        .Frame(3, 10)
        .Frame(4, 10)
        .CompositionOffsets({10, 30, 0, 0})
        .SyncSamples({1});
    MovieData m;
    ASSERT_EQ(noErr, Read(b.Build(), m));
    const auto& table = m.tracks[0].media.samples;
    // Four offsets make three entries, because equal neighbours share one: 10, 30, then 0 for two
    // samples.
    ASSERT_EQ(3u, table.compositionOffsets.size());
    struct Case {
        uint64_t time;
        uint32_t sample;
    } cases[] = {{10, 0}, {19, 0}, {20, 2}, {30, 3}, {45, 1}};
    for (const Case& c : cases) {
        // No sample has the index 99, so a call that succeeds without setting it is noticed.
        uint32_t index = 99;
        // Time 45 falls in the span from 40 to 50, which belongs to sample 1, although that sample
        // is decoded second.
        ASSERT_TRUE(table.DisplaySampleAtTime(c.time, index)) << c.time;
        EXPECT_EQ(c.sample, index) << c.time;
    }
    uint32_t index = 0;
    EXPECT_FALSE(table.DisplaySampleAtTime(5, index)) << "before the first frame shown";
    // The last frame shown starts at 40 and lasts 10, so 50 is already past the end.
    EXPECT_FALSE(table.DisplaySampleAtTime(50, index)) << "after the last";
    const fixtures::Bytes file = b.Build();
    const AtomSpan moov = fixtures::FindAtom(file, Code("moov"));
    EXPECT_EQ(Bytes(file.begin() + long(moov.offset), file.begin() + long(moov.offset + moov.size)),
              Rewritten(m));
    // Offsets that do not cover every sample are dropped.
    MovieBuilder shorter;
    // One offset for two samples. The movie still has to load without an error, only with its
    // composition table left empty.
    shorter.AddVideoTrack(2, 2, 100).Frame(1, 10).Frame(2, 10).CompositionOffsets({10});
    MovieData cut;
    ASSERT_EQ(noErr, Read(shorter.Build(), cut));
    EXPECT_TRUE(cut.tracks[0].media.samples.compositionOffsets.empty());
}
