// kvsample: writes the demo's sample movie with the fixture writer: ten seconds at 600 units a second
// with a video, a sound and a text track, annotations, dates, rates, volumes, a selection, a preview
// and a poster. Usage: kvsample FILE
#include <cstdio>
#include <string>

#include "tests/fixtures/MovieFixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kvsample FILE\n");
        return 1;
    }
    using fixtures::kFixed1;
    using fixtures::TextCode;
    // Seconds from 1 January 1904 to 18 December 2026, 09:30:00, and an hour later.
    const uint64_t created = 3880431000ull;
    const uint64_t modified = created + 3600;
    fixtures::MovieBuilder m;
    m.TimeScale(600)
        .Dates(created, modified)
        .PreferredRate(kFixed1)
        .PreferredVolume(0x0100)
        .Selection(1200, 1800)
        .Preview(600, 1800)
        .Poster(3000)
        .Annotation(TextCode("nam"), "KavimoLight sample")
        .Annotation(TextCode("cpy"), "\xA9 2026 Kavimo")
        .Annotation(TextCode("inf"), "Made by the movie-file writer of the tests");
    fixtures::TrackBuilder& video = m.AddVideoTrack(160, 120);
    const uint32_t colours[] = {0xCC3333, 0x33CC33, 0x3333CC, 0xCCCC33, 0x33CCCC};
    for (uint32_t rgb : colours)
        video.Frame(rgb, 1200);
    m.AddSoundTrack(8000).Samples(80000, 1, 1);
    m.AddTextTrack().Text("Hello from KavimoLight", 6000);
    if (!m.WriteFile(argv[1])) {
        std::fprintf(stderr, "kvsample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
