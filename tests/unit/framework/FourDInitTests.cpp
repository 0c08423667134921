// The host wrapper's start-up, in process: the entry address, the structure and preferences paths (HFS
// paths on the Mac build, native paths of at most 260 bytes on the Windows builds).
#include <gtest/gtest.h>
#include <unistd.h>
#if defined(KV_TARGET_WIN)
#include <windows.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>

#include "HostSim.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/KFiles.h"

namespace fs = std::filesystem;

namespace {

class FourDInit : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        std::string pattern = (fs::temp_directory_path() / "kv-init-XXXXXX").string();
        fRoot = mkdtemp(pattern.data());
        fs::create_directories(fRoot / "Base");
        std::ofstream(fRoot / "Base" / "Base.4DB") << "structure";
        fHost = std::make_unique<kvh::HostSim>();
        fHost->Attach(&FourDPack, {});
        fHost->State().structureFolder = (fRoot / "Base").string();
        fHost->State().structureFileName = "Base.4DB";
    }
    void TearDown() override {
        fHost->Deinit();
        fHost.reset();
        TBControl_Reset();
        fs::remove_all(fRoot);
    }
    std::unique_ptr<kvh::HostSim> fHost;
    fs::path fRoot;
};

#if defined(KV_TARGET_WIN)
// The host's path of a folder: its full long form, ending in a backslash.
std::string HostFolderPath(const fs::path& folder) {
    char full[MAX_PATH], longForm[MAX_PATH];
    DWORD n = GetFullPathNameA(folder.string().c_str(), sizeof full, full, nullptr);
    EXPECT_TRUE(n > 0 && n < sizeof full);
    DWORD m = GetLongPathNameA(full, longForm, sizeof longForm);
    std::string path = m > 0 && m < sizeof longForm ? std::string(longForm, m) : std::string(full, n);
    if (path.back() != '\\') path += '\\';
    return path;
}
#else
std::string HostFolderPath(const fs::path& posix) {
    char path[4096];
    EXPECT_EQ(0, TBFiles_PosixToHFSPath(posix.c_str(), path, sizeof path));
    return path;
}
#endif

// A classic host and a version-11 one; the 64-bit build talks to a version-11 host only (it has no
// classic road, and an older host offers it no version-11 entry).
#if defined(KV_TARGET_WIN64)
const SInt32 kHostVersions[] = {0x1130, 0x1200};
#else
const SInt32 kHostVersions[] = {0x0680, 0x1200};
#endif

} // namespace

TEST_F(FourDInit, ClassicEntryIsCapturedOnlyByTheFirstInitialisationSelector) {
    gCall4DAdr = nullptr;
    fHost->Init(-200);
    EXPECT_EQ(nullptr, gCall4DAdr);
    EXPECT_EQ(reinterpret_cast<FourDCallBack>(&kvh_HostEntry), FourD::fCallBackAddress);
    fHost->Deinit();
    fHost->Init(-1);
    EXPECT_EQ(reinterpret_cast<FourDCallBack>(&kvh_HostEntry), gCall4DAdr);
}

TEST_F(FourDInit, StructurePathsAndSpecsOnEveryHostRoad) {
    for (SInt32 version : kHostVersions) {
        fHost->State().version = version;
        fHost->Init();
        std::string folder = HostFolderPath(fRoot / "Base");
        EXPECT_EQ(folder, FourD::fStructureFolderPath) << std::hex << version;
        EXPECT_EQ(folder + "Base.4DB", FourD::fStructurePath);
        EXPECT_TRUE(IsFolderSpec(&FourD::fStructureFolderSpec));
        FSSpec file;
        ASSERT_EQ(0, FourD::GetStructFile(&file));
        EXPECT_EQ(std::string("Base.4DB"), std::string(reinterpret_cast<char*>(file.name + 1), file.name[0]));
        EXPECT_EQ(0, fHost->LiveStrings());
        fHost->Deinit();
    }
}

TEST_F(FourDInit, AClientHasNoStructureFile) {
    fHost->State().programInfo = kvh::kProgramClient;
    fHost->Init();
    EXPECT_STREQ("", FourD::fStructurePath);
    EXPECT_STREQ("", FourD::fStructureFolderPath);
    FSSpec file;
    std::memset(&file, 0x55, sizeof file);
    EXPECT_EQ(fnfErr, FourD::GetStructFile(&file));
    EXPECT_EQ(0, int(file.vRefNum));
    EXPECT_EQ(0, long(file.parID));
    EXPECT_EQ(0, file.name[0]);
}

#if !defined(KV_TARGET_WIN)
TEST_F(FourDInit, ClassicPreferencesPathIsCutToTheBuffer) {
    // A real folder whose full path is longer than the plug-in's path buffer.
    fs::path deep = fRoot;
    while (HostFolderPath(deep).size() < 1100) {
        deep /= std::string(200, 'p');
        fs::create_directory(deep);
    }
    fHost->State().version = 0x0680;
    fHost->State().PreferencesFolder() = deep.string();
    fHost->Init();
    EXPECT_EQ(1024u, std::strlen(FourD::fPrefsFolderPath));
    EXPECT_EQ(HostFolderPath(deep).substr(0, 1024), FourD::fPrefsFolderPath);
}
#else
// A host path longer than the 261 bytes the plug-in keeps (no such folder need exist for the host to
// name it): the classic road of the 32-bit build cuts it to 260 bytes; the version-11 road's conversion
// does not fit and leaves the path empty.
TEST_F(FourDInit, ALongPreferencesPathIsCutOrLeftEmpty) {
    std::string deep = HostFolderPath(fRoot);
    while (deep.size() < 400)
        deep += std::string(50, 'p') + "\\";
    for (SInt32 version : kHostVersions) {
        SCOPED_TRACE(version);
        fHost->State().version = version;
        fHost->State().PreferencesFolder() = deep;
        fHost->Init();
#if defined(KV_TARGET_WIN32)
        const bool cut = version < 0x1100;
#else
        const bool cut = false; // the 64-bit build has only the version-11 road
#endif
        if (cut) {
            EXPECT_EQ(260u, std::strlen(FourD::fPrefsFolderPath));
            EXPECT_EQ(deep.substr(0, 260), FourD::fPrefsFolderPath);
        } else {
            EXPECT_STREQ("", FourD::fPrefsFolderPath);
        }
        fHost->Deinit();
    }
}
#endif

TEST_F(FourDInit, PreferencesFolderBecomesASpecification) {
    fs::create_directories(fRoot / "Prefs");
    for (SInt32 version : kHostVersions) {
        fHost->State().version = version;
        fHost->State().PreferencesFolder() = (fRoot / "Prefs").string();
        fHost->Init();
        EXPECT_EQ(HostFolderPath(fRoot / "Prefs"), FourD::fPrefsFolderPath);
        EXPECT_TRUE(IsFolderSpec(&FourD::fPrefsFolderSpec)) << std::hex << version;
        fHost->Deinit();
    }
}
