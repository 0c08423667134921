// QuickTime 7's metering calls bound late from "QTMLClient.dll", which is looked for beside this program
// (it lives in a folder of its own): without the library each call looks again, so a library that
// appears later is used; an entry the library lacks answers -2094 every time.
#include <gtest/gtest.h>

#include <filesystem>

#include "MacErrors.h"
#include "platform/win32qt/Win32Bridges.h"
#include "tests/glue/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder() {
    return fs::path(ProgramFolderPath());
}

} // namespace

TEST(LateMetering, AMissingLibraryIsLookedForAgainAndAMissingEntryAnswersEntryNotFound) {
    fs::path client = ProgramFolder() / "QTMLClient.dll";
    std::error_code ignored;
    fs::remove(client, ignored);
    ASSERT_FALSE(fs::exists(client));
    UInt32 bands = 8;
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(qtmlDllEntryNotFoundErr, LateSetMovieAudioVolumeMeteringEnabled(nullptr, 0, true));
        EXPECT_EQ(qtmlDllEntryNotFoundErr, LateSetMovieAudioFrequencyMeteringNumBands(nullptr, 0, &bands));
    }

    fs::copy_file(ProgramFolder() / "fakeclient" / "QTMLClient.dll", client);
    EXPECT_EQ(qtmlDllEntryNotFoundErr, LateSetMovieAudioFrequencyMeteringNumBands(nullptr, 0, &bands))
        << "the library is found now, without that entry";
    EXPECT_EQ(1234, LateSetMovieAudioVolumeMeteringEnabled(nullptr, 0, true))
        << "the call reaches the library";
    EXPECT_EQ(4321, LateSetMovieAudioVolumeMeteringEnabled(nullptr, 0, false));
    EXPECT_EQ(qtmlDllEntryNotFoundErr, LateSetMovieAudioFrequencyMeteringNumBands(nullptr, 0, &bands));
}
