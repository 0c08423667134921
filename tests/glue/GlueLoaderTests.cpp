// The 32-bit build's glue loader, as one table of cases: a plug-in installed in a database's Plugins
// folder, a glue library (missing, without its entry, failing, too old, working) in one of the folders
// of the installation, and the first QuickTime command's answer. The library found first wins and is
// unloaded at shut-down. Then what the start-up does with the library: the port association of hosts
// before version 11. This program lives in a folder of its own, which holds no glue library.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HostSim.h"
#include "ToolboxControl.h"
#include "tests/glue/GlueHostWindow.h"

namespace fs = std::filesystem;

namespace {

// A null module means the running program, so the answer does not depend on the current folder.
fs::path ProgramFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return fs::path(path).parent_path();
}

// The built plug-in and the glue libraries, beside this program's folder in the build tree.
fs::path BuildTree() {
    // A program in out/gluetests gives out, and the working library is then out/bin/QTMLGLUE.DLL.
    return ProgramFolder().parent_path();
}

enum Glue { kNone, kNoInit, kFails, kQT3, kWorking };

// The libraries share one file name, so each is kept in a subfolder of its own. None lies directly
// beside the program, where it could be found without having been placed.
fs::path GlueFile(Glue glue) {
    switch (glue) {
    case kNoInit:
        return ProgramFolder() / "noinit" / "QTMLGLUE.DLL";
    case kFails:
        return ProgramFolder() / "fails" / "QTMLGLUE.DLL";
    case kQT3:
        return ProgramFolder() / "qt3" / "QTMLGLUE.DLL";
    case kWorking:
        return BuildTree() / "bin" / "QTMLGLUE.DLL";
    default:
        return fs::path();
    }
}

struct Placement {
    Glue glue;
    const char* folder; // below the installation's root
};

struct GlueCase {
    const char* name;
    std::vector<Placement> placements;
    // The answer expected of KV_GetQuickTimeVersion: 0 for success, otherwise the error. The code
    // a failing library returns comes through unchanged, as -2095 does.
    SInt32 result;
    const char* bundle = "KavimoLight.bundle/Contents/Windows"; // below the database's Plugins folder
};

// An installation in a temporary folder: the database DB with the plug-in's bundle in its Plugins.
class GlueInstallation : public ::testing::Test {
protected:
    // Process ID and counter give each test a fresh root: the second test of process 4242 gets
    // kv-glue-4242-2. A folder left by an earlier process with the same ID is cleared first.
    void SetUp() override {
        TBControl_Reset();
        static int counter = 0;
        fRoot = fs::temp_directory_path() /
                ("kv-glue-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
        fs::remove_all(fRoot);
    }
    // Copies the plug-in and its resource file in the layout of a bundle, with Resources beside
    // the Windows folder. The copies throw on failure, which fails the test at once. It also sets
    // fModule, so it must run before a host loads the plug-in.
    void Install(const char* bundle = "KavimoLight.bundle/Contents/Windows") {
        fs::path windows = fRoot / "DB" / "Plugins" / bundle;
        fs::path contents = windows.parent_path();
        fs::create_directories(windows);
        fs::create_directories(contents / "Resources");
        fs::path built = BuildTree() / "Plugins" / "KavimoLight.bundle" / "Contents";
        fs::copy_file(built / "Windows" / "KavimoLight.4DX", windows / "KavimoLight.4DX");
        fs::copy_file(built / "Resources" / "KavimoLight.rsrc", contents / "Resources" / "KavimoLight.rsrc");
        fModule = windows / "KavimoLight.4DX";
    }
    void TearDown() override {
        // The host goes before the folder is deleted, since Windows does not delete the file of a
        // loaded module. A deletion that still fails is ignored and does not fail the test.
        fHost.reset();
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
        TBControl_Reset();
    }
    // The folder may exist already, but the copy throws if it holds a glue library, so a case can
    // place one library per folder.
    void Place(const Placement& p) {
        fs::path folder = fRoot / p.folder;
        fs::create_directories(folder);
        fs::copy_file(GlueFile(p.glue), folder / "QTMLGLUE.DLL");
    }

    fs::path fRoot, fModule;
    std::unique_ptr<kvh::HostSim> fHost;
};

class GlueLoader : public GlueInstallation, public ::testing::WithParamInterface<GlueCase> {};

} // namespace

TEST_P(GlueLoader, TheFirstQuickTimeCommandAnswersWhatTheGlueFoundFirstAllows) {
    const GlueCase& c = GetParam();
    Install(c.bundle);
    // The libraries are in place before the host loads the plug-in, so the search sees the
    // finished installation whenever it happens.
    for (const Placement& p : c.placements)
        Place(p);
    fHost = std::make_unique<kvh::HostSim>();
    ASSERT_TRUE(fHost->Load(fModule.string())) << fHost->LoadError();
    fHost->Init();
    kvh::CallResult r = fHost->Call("KV_GetQuickTimeVersion");
    ASSERT_TRUE(r.called) << r.error;
    EXPECT_EQ(c.result, r.result);
    if (c.result == 0) {
        EXPECT_EQ("F0000764", r.values[0].text) << "the version of the glue's QuickTime";
    }
    fHost->Deinit();
    // A lookup by full path matches only a module loaded from that very file, so a library of the
    // same name elsewhere cannot disturb the check. It stands between Deinit and Unload to show
    // that the shut-down itself released the library.
    for (const Placement& p : c.placements)
        EXPECT_EQ(nullptr, GetModuleHandleA((fRoot / p.folder / "QTMLGLUE.DLL").string().c_str()))
            << "unloaded at shut-down: " << p.folder;
    fHost->Unload();
}

// Cases with 0x10001 cover both no library at all and a working one in a place that is not
// searched. In "first_match_wins" the old library in DB/Plugins must answer 0x10005; a 0 would
// mean that DB/Extras was searched first, or that the search went on after a library that was too
// old.
INSTANTIATE_TEST_SUITE_P(
    Cases, GlueLoader,
    ::testing::Values(GlueCase{"no_library_anywhere", {}, 0x10001},
                      GlueCase{"no_init_entry", {{kNoInit, "DB/Plugins"}}, 0x10002},
                      GlueCase{"init_fails", {{kFails, "DB/Plugins"}}, -2095},
                      GlueCase{"QuickTime_3", {{kQT3, "DB/Plugins"}}, 0x10005},
                      GlueCase{"working_in_the_databases_plugins", {{kWorking, "DB/Plugins"}}, 0},
                      GlueCase{"working_in_Win4DX", {{kWorking, "DB/Win4DX"}}, 0},
                      GlueCase{"working_beside_the_database", {{kWorking, "Extras"}}, 0},
                      GlueCase{"working_in_Database", {{kWorking, "DB/Database/Resources"}}, 0},
                      GlueCase{"working_in_Server_Database", {{kWorking, "DB/Server Database/Extras"}}, 0},
                      GlueCase{"the_bundle_suffix_in_upper_case",
                               {{kWorking, "DB/Plugins"}},
                               0,
                               "KavimoLight.BUNDLE/CONTENTS/WINDOWS"},
                      GlueCase{"no_bundle_no_search_of_the_installation",
                               {{kWorking, "DB/Plugins"}},
                               0x10001,
                               "KavimoLight/Contents/Windows"},
                      GlueCase{"working_beside_the_plugin",
                               {{kWorking, "DB/Plugins/KavimoLight.bundle/Contents/Windows"}},
                               0},
                      GlueCase{"first_match_wins", {{kQT3, "DB/Plugins"}, {kWorking, "DB/Extras"}}, 0x10005},
                      GlueCase{"a_later_folder_after_an_empty_one", {{kWorking, "DB/Extras"}}, 0},
                      GlueCase{"not_a_folder_of_the_installation", {{kWorking, "DB/Other"}}, 0x10001}),
    [](const ::testing::TestParamInfo<GlueCase>& info) { return std::string(info.param.name); });

namespace {

struct AssociationCase {
    const char* name;
    SInt32 version;
    bool hostWindow;
    long associations; // while QuickTime runs
};

class GluePortAssociation : public GlueInstallation, public ::testing::WithParamInterface<AssociationCase> {};

} // namespace

// Hosts before version 11 have QuickTime associate the native parent of their frontmost window.
TEST_P(GluePortAssociation, IsMadeForTheFrontWindowOfOldHostsOnly) {
    const AssociationCase& c = GetParam();
    Install();
    Place({kWorking, "DB/Plugins"});
    // The window exists before the host starts, so it is already in front when the first command
    // brings QuickTime up.
    void* window = c.hostWindow ? NewHostWindow() : nullptr;
    fHost = std::make_unique<kvh::HostSim>();
    fHost->State().version = c.version;
    ASSERT_TRUE(fHost->Load(fModule.string())) << fHost->LoadError();
    fHost->Init();
    // This command makes the plug-in load the glue library; the module lookup below finds nothing
    // before it.
    ASSERT_EQ(0, fHost->Call("KV_GetQuickTimeVersion").result);
    // The lookup adds no reference to the module, so there is nothing to free and the plug-in's
    // own unloading is undisturbed.
    HMODULE glue = GetModuleHandleA((fRoot / "DB" / "Plugins" / "QTMLGLUE.DLL").string().c_str());
    ASSERT_NE(nullptr, glue);
    // The count is asked of the very library the plug-in loaded, through its exported function.
    // The step through void* keeps compilers from warning about a cast between unlike function
    // types.
    auto live = reinterpret_cast<long (*)()>(
        reinterpret_cast<void*>(GetProcAddress(glue, "TBQTML_LivePortAssociations")));
    ASSERT_NE(nullptr, live);
    // Read before Deinit, because the expected number holds only while QuickTime runs.
    EXPECT_EQ(c.associations, live());
    fHost->Deinit();
    fHost->Unload();
    DisposeHostWindow(window);
}

// Version 10 is 0x1000 and version 11 is 0x1100. The cases from 11 on have a window too, so their
// 0 comes from the version and not from a lack of windows.
INSTANTIATE_TEST_SUITE_P(Cases, GluePortAssociation,
                         ::testing::Values(AssociationCase{"version_10_with_a_window", 0x1000, true, 1},
                                           AssociationCase{"version_10_without_a_window", 0x1000, false, 0},
                                           AssociationCase{"version_11", 0x1100, true, 0},
                                           AssociationCase{"version_12", 0x1200, true, 0}),
                         [](const ::testing::TestParamInfo<AssociationCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // case names must keep to those and be unique.
                             return std::string(info.param.name);
                         });
