// The host wrapper's start-up, in process: the entry address, the structure and preferences paths.
#include <gtest/gtest.h>
#include <unistd.h>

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
        char pattern[] = "/tmp/kv-init-XXXXXX";
        fRoot = mkdtemp(pattern);
        fs::create_directories(fRoot / "Base");
        std::ofstream(fRoot / "Base" / "Base.4DB") << "structure";
        fHost = std::make_unique<kvh::HostSim>();
        fHost->Attach(reinterpret_cast<kvh::FourDPackProc>(&FourDPack), {});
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

std::string HFS(const fs::path& posix) {
    char path[4096];
    EXPECT_EQ(0, TBFiles_PosixToHFSPath(posix.c_str(), path, sizeof path));
    return path;
}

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
    for (SInt32 version : {0x0680, 0x1200}) {
        fHost->State().version = version;
        fHost->Init();
        std::string folder = HFS(fRoot / "Base");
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

TEST_F(FourDInit, ClassicPreferencesPathIsCutToTheBuffer) {
    // A real folder whose full path is longer than the plug-in's path buffer.
    fs::path deep = fRoot;
    while (HFS(deep).size() < 1100) {
        deep /= std::string(200, 'p');
        fs::create_directory(deep);
    }
    fHost->State().version = 0x0680;
    fHost->State().PreferencesFolder() = deep.string();
    fHost->Init();
    EXPECT_EQ(1024u, std::strlen(FourD::fPrefsFolderPath));
    EXPECT_EQ(HFS(deep).substr(0, 1024), FourD::fPrefsFolderPath);
}

TEST_F(FourDInit, PreferencesFolderBecomesASpecification) {
    fs::create_directories(fRoot / "Prefs");
    for (SInt32 version : {0x0680, 0x1200}) {
        fHost->State().version = version;
        fHost->State().PreferencesFolder() = (fRoot / "Prefs").string();
        fHost->Init();
        EXPECT_EQ(HFS(fRoot / "Prefs"), FourD::fPrefsFolderPath);
        EXPECT_TRUE(IsFolderSpec(&FourD::fPrefsFolderSpec)) << std::hex << version;
        fHost->Deinit();
    }
}
