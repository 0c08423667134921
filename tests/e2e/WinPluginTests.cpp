// The Windows builds' plug-in module as the host sees it: exactly the exports of its build, the host's
// Toolbox bound by ordinal (32-bit) or by name (64-bit), and the temporary folder of the host deleted at
// shut-down without following a link.
#if defined(KV_TARGET_WIN)
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "PluginFixture.h"
#include "tests/support/Links.h"

namespace fs = std::filesystem;

namespace {

// The first half reads the loaded module's headers in memory: a module handle is the address where
// the image starts, and the tables hold offsets to add to it. From these come the exported names
// and the way a library's imports are bound. The second half puts folders and links into the
// temporary directory, runs the plug-in from start-up to shut-down and checks what is left. Which
// folder it deletes depends on the host's window, so the window tests load their own host after
// preparing the windows.
const IMAGE_NT_HEADERS* Headers(HMODULE module) {
    auto base = reinterpret_cast<const BYTE*>(module);
    auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// Walks the table of exported names. An entry exported by ordinal alone has no name and does not
// appear, and the set makes the order in the module irrelevant.
std::set<std::string> ExportNames(HMODULE module) {
    std::set<std::string> names;
    auto base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A zero address means that the module has no such table; reading on would take the image's
    // start for one.
    if (dir.VirtualAddress == 0) return names;
    auto exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    auto nameRVAs = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + nameRVAs[i]));
    return names;
}

// One library's imports, split by how each is bound. Both counts stay 0 when the module does not
// import from the library at all.
struct Imports {
    long byOrdinal = 0;
    long byName = 0;
};

// How the module imports from one library.
Imports ImportsFrom(HMODULE module, const char* library) {
    Imports found;
    auto base = reinterpret_cast<const BYTE*>(module);
    const IMAGE_DATA_DIRECTORY& dir =
        Headers(module)->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return found;
    // The list carries no length; a descriptor with a zero Name ends it.
    for (auto d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
        // Library names are compared without regard to case, as Windows itself treats them.
        if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), library) != 0) continue;
        // The loader overwrites the FirstThunk table with the addresses of the bound functions, so
        // the names and ordinals are read from OriginalFirstThunk. Some linkers leave that one at
        // 0, and then FirstThunk is all there is.
        auto thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        // A zero entry ends the table. The top bit of an entry tells an ordinal from the offset of
        // a name.
        for (; thunk->u1.AddressOfData; ++thunk)
            (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal) ? found.byOrdinal : found.byName) += 1;
    }
    return found;
}

// Finds the module that the host has already loaded and takes no reference to it, so there is
// nothing to free. The handle is valid only until the host unloads the plug-in.
HMODULE PluginModule(kvh::HostSim& host) {
    return GetModuleHandleA(host.PluginPath().c_str());
}

} // namespace

TEST_F(PluginTest, TheModuleExportsExactlyTheEntriesOfItsBuild) {
    HMODULE module = PluginModule(Host());
    ASSERT_NE(nullptr, module) << Host().PluginPath();
#if defined(KV_TARGET_WIN64)
    // Whole sets are compared, so an extra export fails the test just as a missing one does.
    EXPECT_EQ((std::set<std::string>{"DllMain", "FourDDllMain", "FourDPack", "FourDPackex"}),
              ExportNames(module));
#else
    // The 32-bit stdcall form carries an underscore and the size of its arguments: 12 bytes, that
    // is three of 4 bytes. 64-bit code has no such decoration.
    EXPECT_EQ((std::set<std::string>{"DllMain", "FourDPack", "_FourDDllMain@12"}), ExportNames(module));
#endif
}

TEST_F(PluginTest, TheHostToolboxIsBoundByOrdinalIn32BitsAndByNameIn64Bits) {
    Imports imports = ImportsFrom(PluginModule(Host()), "ASINTPPC.dll");
#if defined(KV_TARGET_WIN64)
    // Also proves that the library was found: a wrong library name would leave both counts at 0.
    EXPECT_GT(imports.byName, 0);
    EXPECT_EQ(0, imports.byOrdinal);
#else
    EXPECT_GT(imports.byOrdinal, 0);
    EXPECT_EQ(0, imports.byName);
#endif
    EXPECT_EQ(0, ImportsFrom(PluginModule(Host()), "QTMLGLUE.DLL").byName +
                     ImportsFrom(PluginModule(Host()), "QTMLGLUE.DLL").byOrdinal)
        << "QuickTime's glue is loaded at run time, never bound";
}

#if defined(KV_TARGET_WIN64)
// The second entry runs commands as the first does, once the first has initialised the plug-in.
TEST_F(PluginTest, TheSecondEntryRunsCommandsAsTheFirstDoes) {
    // Runs through the first entry, before UseEntry switches the calls to the other one.
    Host().Init();
    kvh::CallResult first = Host().Call("KV_GetVersion");
    ASSERT_TRUE(Host().UseEntry("FourDPackex"));
    kvh::CallResult second = Host().Call("KV_GetVersion");
    ASSERT_TRUE(second.called) << second.error;
    EXPECT_EQ(0, second.result);
    EXPECT_EQ(first.values, second.values);
    // Without this, two empty answers would count as equal.
    EXPECT_FALSE(second.values[0].text.empty());
    EXPECT_EQ(-2093, Host().Call("KV_GetQuickTimeVersion").result) << "QuickTime commands as refused";
    Host().Deinit();
}
#endif

#if defined(KV_TARGET_WIN32)
TEST_F(PluginTest, TheGlueLibraryExportsItsTwoEntries) {
    HMODULE glue = GetModuleHandleA("QTMLGLUE.DLL");
    ASSERT_NE(nullptr, glue);
    std::set<std::string> names = ExportNames(glue);
    // Looks the names up one by one, so further exports of the glue library do not matter.
    EXPECT_EQ(1u, names.count("__InitQTMLGlue"));
    EXPECT_EQ(1u, names.count("__DeinitQTMLGlue"));
}
#endif

// The temporary folder of this host: named after the host's window, or, for a host without one (as
// here), after its process, so two windowless hosts never share one.
class WinTempFolderTest : public PluginTest {
protected:
    // The plug-in is loaded but not yet initialised when this returns, so that a test can lay out
    // its folders first and then call Init.
    void SetUp() override {
        PluginTest::SetUp();
        fTemp = fs::temp_directory_path();
        fFolder = fTemp / ("KavimoLight_P" + Hex(GetCurrentProcessId()));
        // The next process id serves only to make a name of the same form that is not this host's.
        fOther = fTemp / ("KavimoLight_P" + Hex(GetCurrentProcessId() + 1));
        fOutside = fTemp / ("kv-outside-" + std::to_string(GetCurrentProcessId()));
        // A process id can be used again, so a folder left by an earlier run may bear this name.
        testsupport::RemoveTree(fFolder.string());
        fs::create_directories(fOutside);
        std::ofstream(fOutside / "keep.txt") << "precious";
    }
    // The base class unloads the plug-in first; the folders are removed only when it can no longer
    // use them.
    void TearDown() override {
        PluginTest::TearDown();
        testsupport::RemoveTree(fFolder.string());
        testsupport::RemoveTree(fOther.string());
        testsupport::RemoveTree(fOutside.string());
    }
    // Eight upper-case digits with leading zeros: 0xA00F gives 0000A00F. The text must match the
    // name the plug-in builds, digit for digit. A long has 32 bits on Windows, so the result fits
    // the buffer.
    static std::string Hex(unsigned long value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08lX", value);
        return text;
    }
    fs::path fTemp, fFolder, fOther, fOutside;
};

TEST_F(WinTempFolderTest, ShutDownDeletesTheFolderOfThisHostAndLeavesAnotherAlone) {
    // Two levels deep, with a file in the lowest, since a folder can be removed only once it is
    // empty.
    fs::create_directories(fFolder / "nested" / "deeper");
    std::ofstream(fFolder / "a.mov") << "data";
    std::ofstream(fFolder / "nested" / "deeper" / "b.mov") << "data";
    fs::create_directories(fOther);
    Host().Init();
    Host().Deinit();
    EXPECT_FALSE(fs::exists(fFolder));
    EXPECT_TRUE(fs::exists(fOther)) << "another host's folder is left alone";
}

TEST_F(WinTempFolderTest, ALinkInsideIsNeverFollowed) {
    fs::create_directories(fFolder);
    // A failure to make the link ends the test, as it would otherwise pass without having tested
    // anything.
    ASSERT_TRUE(testsupport::MakeLink(fOutside.string(), (fFolder / "to-outside").string(), true));
    Host().Init();
    Host().Deinit();
    EXPECT_TRUE(fs::exists(fOutside / "keep.txt"));
}

TEST_F(WinTempFolderTest, ALinkInPlaceOfTheFolderIsNotFollowed) {
    ASSERT_TRUE(testsupport::MakeLink(fOutside.string(), fFolder.string(), true));
    Host().Init();
    Host().Deinit();
    // Only the link's target is checked; whether the link itself remains is left open.
    EXPECT_TRUE(fs::exists(fOutside / "keep.txt"));
}

TEST_F(WinTempFolderTest, ShutDownWithoutAFolderDeletesNothing) {
    Host().Init();
    Host().Deinit();
    EXPECT_TRUE(fs::exists(fOutside / "keep.txt"));
    EXPECT_FALSE(fs::exists(fFolder));
}
// A host with a main window: the folder is named after the window (the window of this process whose
// class is the host's path or a prefix of it, found when the plug-in is loaded).
TEST(WinHostWindow, TheTemporaryFolderIsNamedAfterTheHostsWindow) {
    // This test does not use the fixture, which would load the plug-in before the window exists,
    // so it resets the controls itself at both ends.
    TBControl_Reset();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    // Windows limits the length of a class name, so a long path is cut to its first 255
    // characters; the plug-in accepts such a prefix.
    std::string className = std::string(exe).substr(0, 255);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className.c_str();
    RegisterClassA(&wc);
    HWND window = CreateWindowA(className.c_str(), "4D", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window) << "the test prefix has wine's null display driver";
    char name[64];
    // The window handle as eight hex digits. Handles have only 32 significant bits even in 64-bit
    // Windows, so the cast loses nothing.
    std::snprintf(name, sizeof name, "KavimoLight_%08X", unsigned(reinterpret_cast<uintptr_t>(window)));
    fs::path folder = fs::temp_directory_path() / name;
    fs::create_directories(folder / "inside");
    {
        // Loaded only now, with window and folder in place; the inner block ends the host's life
        // before the checks.
        kvh::HostSim host;
        ASSERT_TRUE(host.Load()) << host.LoadError();
        host.Init();
        host.Deinit();
        host.Unload();
    }
    EXPECT_FALSE(fs::exists(folder));
    // The window goes before its class, because a class cannot be unregistered while one of its
    // windows exists.
    DestroyWindow(window);
    UnregisterClassA(className.c_str(), wc.hInstance);
    testsupport::RemoveTree(folder.string());
    TBControl_Reset();
}
// Another process owning a top-level window of the host's class: the plug-in never adopts it, and the
// host's temporary folder is named after this windowless process instead.
TEST(WinHostWindow, AWindowOfAnotherProcessIsNeverAdopted) {
    TBControl_Reset();
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    std::string className = std::string(exe).substr(0, 255);
    std::string owner = (fs::path(exe).parent_path() / "kvwindowowner.exe").string();
    std::string tag = std::to_string(GetCurrentProcessId());
    // The process id in the names keeps test runs at the same time from signalling each other's
    // events.
    std::string readyName = "kv-owner-ready-" + tag, quitName = "kv-owner-quit-" + tag;
    // Manual reset and not yet signalled: once set, the event stays set, even if the wait begins
    // later.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
    HANDLE quit = CreateEventA(nullptr, TRUE, FALSE, quitName.c_str());
    // The program and the class name are quoted because paths may contain spaces; unquoted, they
    // would reach the owner as several arguments.
    std::string command = "\"" + owner + "\" \"" + className + "\" " + readyName + " " + quitName;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(
        CreateProcessA(owner.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Waits for the process as well as the event. If the owner ends early without signalling, the
    // result is WAIT_OBJECT_0 + 1 and the test fails at once instead of after 30 seconds.
    HANDLE waits[2] = {ready, pi.hProcess};
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 30000)) << "the owner made its window";

    // An unfiltered search by the host's class finds the other process's window.
    HWND other = FindWindowA(className.c_str(), nullptr);
    ASSERT_NE(nullptr, other);
    DWORD otherProcess = 0;
    GetWindowThreadProcessId(other, &otherProcess);
    // Confirms the trap is set: a search by class alone would really hand over the other process's
    // window.
    EXPECT_EQ(pi.dwProcessId, otherProcess);

    char name[64];
    std::snprintf(name, sizeof name, "KavimoLight_%08X", unsigned(reinterpret_cast<uintptr_t>(other)));
    fs::path otherFolder = fs::temp_directory_path() / name;
    std::snprintf(name, sizeof name, "KavimoLight_P%08lX", GetCurrentProcessId());
    fs::path ownFolder = fs::temp_directory_path() / name;
    // Both possible folders exist, so the outcome shows which name the plug-in chose: adopting the
    // window would delete this one and leave the other.
    fs::create_directories(otherFolder / "inside");
    fs::create_directories(ownFolder / "inside");
    {
        kvh::HostSim host;
        ASSERT_TRUE(host.Load()) << host.LoadError();
        host.Init();
        host.Deinit();
        host.Unload();
    }
    EXPECT_TRUE(fs::exists(otherFolder / "inside")) << "the other host's folder is left alone";
    EXPECT_FALSE(fs::exists(ownFolder)) << "this host has no window of its own";

    // The owner keeps its window until told to quit, so it was there during the whole life of the
    // host above.
    SetEvent(quit);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    CloseHandle(ready);
    CloseHandle(quit);
    // This folder is expected to survive the shut-down, so the test has to remove it.
    testsupport::RemoveTree(otherFolder.string());
    testsupport::RemoveTree(ownFolder.string());
    TBControl_Reset();
}
#endif
