// The 64-bit build's file commands are stubs made from their declarations: each answers -2093 and
// leaves its outputs alone.
#include <gtest/gtest.h>

#include "framework/CTextBlock.h"
#include "movie/commands/FileCommands.h"

// The results go into an array first, so all ten calls have run, in the order listed, before
// anything is checked.
TEST(Win64FileCommands, EveryFileCommandAnswersNoQuickTime) {
    CTextBlock path("C:\\clip.mov");
    // The 5 is neither zero nor -2093, so a stub that cleared out or stored its error there would
    // fail the check after the loop; settings starts null for the same comparison.
    long out = 5, time = 0;
    Handle settings = nullptr;
    const long results[] = {
        KV_TestMovieFile(&path, nullptr, &out),
        KV_ConvertFileToMovieFile(&path, &path, 0, 0),
        KV_DeleteMovieFile(&path),
        KV_CreateRefMovieFile(&out, nullptr, nullptr),
        KV_SaveMovie(1),
        KV_SaveMovieInFile(1, &path, 0),
        KV_NewMovieFile(&path),
        KV_FlattenMovie(1, &path, 0),
        KV_ImportMovieFromFile(1, 0, &time, &path, 0, 0, &settings, &out),
        KV_ExportMovieToFile(1, 0, &path, 0, 0, &settings),
    };
    for (long r : results)
        EXPECT_EQ(-2093, r);
    EXPECT_EQ(5, out);
    EXPECT_EQ(nullptr, settings);
    path.SetLength(0);
}
