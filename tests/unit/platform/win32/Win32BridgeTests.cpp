// The 32-bit build's bridges between the host's Toolbox and QuickTime's: regions through native
// regions, host texts through native paths, QuickTime's movie file dialogs, the late-bound metering
// calls, and the savers of QuickTime's layer, which leave the host's port alone.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ASI.h"
#include "MacMemory.h"
#include "MacWindows.h"
#include "QTML.h"
#include "QTMLGlue.h"
#include "ToolboxControl.h"
#include "framework/CTextBlock.h"
#include "framework/utils/FullPaths.h"
#include "framework/utils/KFiles.h"
#include "framework/utils/StateSavers.h"
#include "platform/win/WinFiles.h"
#include "platform/win32qt/Win32Bridges.h"
#include "tests/unit/platform/win32/NativeRegionMaker.h"

namespace fs = std::filesystem;

namespace {

// Moves regions, file specifications and dialog answers between two Toolboxes that live side by
// side, the host's and QuickTime's, each with its own heap and its own current port. Regions cross
// by way of a Windows region and texts by way of a native path, so the tests compare the result
// with the source and ask which heap owns it. Calls into QuickTime go through the table at
// gQTMLGlue, which one test patches and has to put back. Live-handle counts show whether a
// conversion disposed what it replaced.
class Win32Bridge : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

// Builds the expected region with the host's own union, without GDI, so that it can judge the
// conversion independently. The caller disposes the result.
RgnHandle HostRegionOf(const NativeRegionRect* rects, int count) {
    RgnHandle all = NewRgn();
    RgnHandle one = NewRgn();
    for (int i = 0; i < count; ++i) {
        SetRectRgn(one, short(rects[i].left), short(rects[i].top), short(rects[i].right),
                   short(rects[i].bottom));
        // The union is both source and destination; it starts empty, so the first pass simply
        // takes over the first rectangle.
        UnionRgn(all, one, all);
    }
    DisposeRgn(one);
    return all;
}

// Left, top, right, bottom. The first two touch and form an L, and the third stands apart, so a
// conversion that kept only the bounds, 0, 0, 60, 50, would not equal the union.
const NativeRegionRect kThree[] = {{0, 0, 40, 10}, {0, 10, 10, 50}, {30, 20, 60, 30}};

TEST_F(Win32Bridge, ANativeRegionOfThreeRectanglesBecomesAHostRegionEqualToTheirUnion) {
    HRGN native = MakeNativeRegion(kThree, 3);
    RgnHandle host = HRGNToASIRgn(native);
    ASSERT_NE(nullptr, host);
    EXPECT_EQ(TBMem_HeapID(), TBMem_HandleHeap(reinterpret_cast<Handle>(host))) << "a host region";
    RgnHandle expected = HostRegionOf(kThree, 3);
    EXPECT_TRUE(EqualRgn(expected, host));
    DisposeRgn(expected);
    // The conversion made a region of its own and left the native one alone, so both have to be
    // released.
    DisposeRgn(host);
    DeleteNativeRegion(native);
    EXPECT_EQ(nullptr, HRGNToASIRgn(nullptr));
}

TEST_F(Win32Bridge, AHostRegionCrossesIntoQuickTimesHeapAndBackUnchanged) {
    RgnHandle host = HostRegionOf(kThree, 3);
    RgnHandle qt = QTMLNewRgn();
    // Counted with the empty region already live: the conversion disposes that one and makes
    // another, so the number stays the same.
    long qtLive = TBQTML_LiveHandles();
    ASSERT_NE(nullptr, ASIRgnToQTMLRgn(host, &qt));
    EXPECT_EQ(TBQTML_HeapID(), TBQTML_HandleHeap(reinterpret_cast<Handle>(qt))) << "QuickTime's region";
    EXPECT_EQ(qtLive, TBQTML_LiveHandles()) << "the region held before was disposed";
    EXPECT_EQ(1, TBASI_LiveNativeRegions()) << "the host library keeps the native region it gave";
    // With nothing held before, the way back allocates a new region in the host's heap, which the
    // test must dispose.
    RgnHandle back = nullptr;
    QTMLRgnToASIRgn(qt, &back);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(TBMem_HeapID(), TBMem_HandleHeap(reinterpret_cast<Handle>(back)));
    EXPECT_TRUE(EqualRgn(host, back));
    // Converting the same region again replaces qt once more, so the single dispose below is
    // enough, and it reuses the native region instead of making a second.
    ASIRgnToQTMLRgn(host, &qt);
    EXPECT_EQ(1, TBASI_LiveNativeRegions()) << "one native region per host region";
    QTMLDisposeRgn(qt);
    DisposeRgn(back);
    DisposeRgn(host);
}

TEST_F(Win32Bridge, WhatIsNotARegionGivesNoRegionOnEitherSide) {
    RgnHandle qt = QTMLNewRgn();
    long qtLive = TBQTML_LiveHandles();
    // Without a source the held region still goes and the variable becomes null, so the caller is
    // not left with a dangling handle.
    EXPECT_EQ(nullptr, ASIRgnToQTMLRgn(nullptr, &qt));
    EXPECT_EQ(nullptr, qt);
    EXPECT_EQ(qtLive - 1, TBQTML_LiveHandles()) << "the region held before is disposed even so";
    RgnHandle host = NewRgn();
    // Not a real region, only a non-null value that shows the call writes null when it fails.
    RgnHandle back = reinterpret_cast<RgnHandle>(1);
    QTMLRgnToASIRgn(host, &back);
    EXPECT_EQ(nullptr, back) << "a host region is not QuickTime's to read";
    DisposeRgn(host);
    RgnHandle qtRegion = QTMLNewRgn();
    EXPECT_EQ(nullptr, ASIRgnToQTMLRgn(qtRegion, &qt)) << "nor a QuickTime region the host's";
    QTMLDisposeRgn(qtRegion);
}

long sNativePathCalls = 0;
// Takes the place of QuickTime's path call: it counts and answers noErr without looking at the
// path, so "C:\x" need not exist.
OSErr CountingNativePathNameToFSSpec(char*, FSSpec*, long) {
    ++sNativePathCalls;
    return noErr;
}

TEST_F(Win32Bridge, AnEmptyTextPathAnswersNoSuchVolumeWithoutCallingQuickTime) {
    ASSERT_NE(nullptr, gQTMLGlue);
    // A reference into the function table itself, so assigning to it redirects the calls that go
    // through this entry.
    void*& slot = gQTMLGlue->fSlots[kQTSlot_NativePathNameToFSSpec];
    void* saved = slot;
    slot = reinterpret_cast<void*>(&CountingNativePathNameToFSSpec);
    sNativePathCalls = 0;
    FSSpec spec{};
    CTextBlock empty;
    // An empty text and a null one are both answered before the table is reached, so the counter
    // stays at 0.
    EXPECT_EQ(nsvErr, CTextBlockToFSSpec(&empty, &spec));
    EXPECT_EQ(nsvErr, CTextBlockToFSSpec(nullptr, &spec));
    EXPECT_EQ(0, sNativePathCalls);
    CTextBlock some("C:\\x");
    EXPECT_EQ(noErr, CTextBlockToFSSpec(&some, &spec));
    EXPECT_EQ(1, sNativePathCalls) << "a text path goes through QuickTime's call";
    // Without this, later tests would get the counting function, which answers noErr and leaves
    // the specification unfilled.
    slot = saved;
}

// Mac Roman text of an ANSI path.
std::string MacText(const std::string& ansi) {
    // The conversion is byte for byte, so the Mac text is exactly as long as the ANSI text.
    std::string mac(ansi.size(), 0);
    ASI_AnsiToMacBuf(ansi.data(), &mac[0], long(ansi.size()));
    return mac;
}

TEST_F(Win32Bridge, TextPathsBecomeQuickTimeSpecificationsAndComeBackInTheirLongForm) {
    char longTemp[1024];
    std::string temp = fs::temp_directory_path().string();
    // The path comes back in long form, so the folder has to be spelled that way from the start
    // for the texts to match.
    ASSERT_GT(GetLongPathNameCompat(temp.c_str(), longTemp, sizeof longTemp), 0u);
    std::string folder = std::string(longTemp);
    if (folder.back() != '\\') folder += '\\';
    folder += "kv-bridges-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    fs::create_directories(folder);
    const std::string file = folder + "\\Caf\xE9 clip.mov"; // e acute in the ANSI code page
    std::ofstream(file) << "x";

    std::string text = MacText(file);
    // " clip.mov" is 9 characters, so the accented letter is the tenth from the end; 0x8E is its
    // Mac Roman code, 0xE9 its ANSI one.
    EXPECT_EQ('\x8E', text[text.size() - 10]) << "the host's text holds the Mac character";
    CTextBlock path(text.c_str(), short(text.size()));
    FSSpec spec{};
    ASSERT_EQ(noErr, CTextBlockToFSSpec(&path, &spec));
    // The name is a Pascal string in Mac Roman: its length is in name[0] and the text starts at
    // name[1].
    EXPECT_EQ(std::string("Caf\x8E clip.mov"),
              std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0]));
    // Starts with other text, so the result must replace the contents and not add to them.
    CTextBlock back("previous");
    ASSERT_EQ(noErr, FSSpecToCTextBlock(&spec, &back));
    EXPECT_EQ(text, std::string(*back.fHandle, size_t(back.GetLength())));

    CTextBlock missing(MacText(folder + "\\later.mov").c_str());
    EXPECT_EQ(fnfErr, CTextBlockToFSSpec(&missing, &spec)) << "QuickTime's answer passes through";
    CTextBlock tooLong(std::string(1100, 'a').c_str());
    EXPECT_NE(noErr, CTextBlockToFSSpec(&tooLong, &spec)) << "a path longer than the buffer is refused";
    back.SetLength(0);
    path.SetLength(0);
    missing.SetLength(0);
    tooLong.SetLength(0);
    fs::remove_all(folder);
}

// QuickTime's specifications hold names of up to 255 characters, past the host's 31.
TEST_F(Win32Bridge, LongFileNamesBecomeQuickTimeSpecificationsWhole) {
    char longTemp[1024];
    ASSERT_GT(GetLongPathNameCompat(fs::temp_directory_path().string().c_str(), longTemp, sizeof longTemp),
              0u);
    std::string folder = longTemp;
    if (folder.back() != '\\') folder += '\\';
    folder += "kv-long-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    fs::create_directories(folder);
    // 32 is the first length the host cannot hold. The name is length - 4 letters plus ".mov", so
    // 32 means 28 letters.
    for (size_t length : {32, 100, 200}) {
        const std::string name = std::string(length - 4, 'n') + ".mov";
        const std::string file = folder + "\\" + name;
        CTextBlock missing(file.c_str(), short(file.size()));
        FSSpec spec{};
        // The file does not exist yet, but the specification already holds the whole name; the
        // second half repeats the check once it does.
        EXPECT_EQ(fnfErr, CTextBlockToFSSpec(&missing, &spec)) << length;
        EXPECT_EQ(name, std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0])) << length;
        std::ofstream(file) << "x";
        CTextBlock path(file.c_str(), short(file.size()));
        ASSERT_EQ(noErr, CTextBlockToFSSpec(&path, &spec)) << length;
        EXPECT_EQ(name, std::string(reinterpret_cast<char*>(spec.name + 1), spec.name[0])) << length;
        FInfo info;
        EXPECT_EQ(noErr, FSpGetFInfo(&spec, &info)) << "the host reads the long name it cannot make";
        CTextBlock back;
        ASSERT_EQ(noErr, FSSpecToCTextBlock(&spec, &back)) << length;
        EXPECT_EQ(file, std::string(*back.fHandle, size_t(back.GetLength()))) << length;
        FSSpec host{};
        const std::string mac = MacText(file);
        Str255 macPath;
        // A length byte holds at most 255. The cut keeps it from wrapping round and keeps the copy
        // inside the Str255.
        macPath[0] = UInt8(mac.size() < 255 ? mac.size() : 255);
        std::memcpy(macPath + 1, mac.data(), macPath[0]);
        EXPECT_EQ(bdNamErr, FSMakeFSSpec(0, 0, macPath, &host)) << "the host's names stay at 31 characters";
        EXPECT_EQ(bdNamErr, QTMLFileSpecToFileSpec(&spec, &host)) << "nor can the host name it";
        back.SetLength(0);
        path.SetLength(0);
        missing.SetLength(0);
    }
    // One more than a length byte can hold, so the name is refused and not cut short.
    const std::string tooLong = folder + "\\" + std::string(256, 'n');
    CTextBlock refused(tooLong.c_str(), short(tooLong.size()));
    FSSpec spec{};
    EXPECT_EQ(bdNamErr, CTextBlockToFSSpec(&refused, &spec)) << "a name of 256 characters";
    refused.SetLength(0);
    fs::remove_all(folder);
}

TEST_F(Win32Bridge, TheMovieOpenDialogOffersMovieFilesAndLeavesTheSpecificationWhenCancelled) {
    // Recognisable old contents, so the checks after the cancelled dialog can tell that nothing
    // was written.
    FSSpec spec{-5, 77, {3, 'o', 'l', 'd'}};
    // No answer has been set since the reset, and the test dialog then acts as cancelled.
    EXPECT_EQ(userCanceledErr, GetMovieFile(&spec));
    EXPECT_EQ(-5, int(spec.vRefNum));
    EXPECT_EQ(77, int(spec.parID));
    EXPECT_EQ(3, spec.name[0]);
    OSType types[4] = {};
    EXPECT_EQ(1, TBQTML_LastFileDialog(types, 4, nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(FOUR_CHAR_CODE("MooV"), types[0]);

    FSSpec chosen{-2, 9, {4, 'c', 'l', 'i', 'p'}};
    TBQTML_SetFileDialogAnswer(true, &chosen);
    ASSERT_EQ(noErr, GetMovieFile(&spec));
    EXPECT_EQ(0, std::memcmp(&chosen, &spec, sizeof spec));
    // The cancelled dialog counts too.
    EXPECT_EQ(2, TBQTML_FileDialogCount());
}

TEST_F(Win32Bridge, TheMovieSaveDialogIsCentredWithThePromptAndDefaultName) {
    FSSpec spec{};
    // "\x08" is split from "clip.mov" because the c would be read as another hexadecimal digit;
    // "Save as" needs no split, as S is not one.
    EXPECT_EQ(userCanceledErr, PutMovieFile(&spec, reinterpret_cast<const unsigned char*>("\x07Save as"),
                                            reinterpret_cast<const unsigned char*>("\x08"
                                                                                   "clip.mov")));
    char prompt[64], name[64];
    Point where = {0, 0};
    // 5, like the zero point above, differs from the value expected, so a call that reported
    // nothing would fail the checks.
    short id = 5;
    TBQTML_LastFileDialog(nullptr, 0, prompt, name, sizeof prompt, &where, &id);
    EXPECT_STREQ("Save as", prompt);
    EXPECT_STREQ("clip.mov", name);
    EXPECT_EQ(-1, where.h);
    EXPECT_EQ(-1, where.v);
    EXPECT_EQ(0, id);
    FSSpec chosen{-2, 9, {3, 'n', 'e', 'w'}};
    TBQTML_SetFileDialogAnswer(true, &chosen);
    // The prompt and the default name may both be null.
    ASSERT_EQ(noErr, PutMovieFile(&spec, nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(&chosen, &spec, sizeof spec));
}

// QuickTime 7's client library sits beside the program, as QuickTime for Windows installs it: the calls
// reach QuickTime, which refuses a missing movie (the tests of a missing library run in a folder of
// their own).
TEST_F(Win32Bridge, MeteringCallsReachQuickTimeThroughItsClientLibrary) {
    UInt32 bands = 4;
    // The second pass repeats the calls once the first has bound them. A null movie needs no
    // media, and its invalidMovie is QuickTime's own answer, so it proves that the call arrived.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(invalidMovie, LateSetMovieAudioVolumeMeteringEnabled(nullptr, 0, true));
        EXPECT_EQ(invalidMovie, LateSetMovieAudioFrequencyMeteringNumBands(nullptr, 0, &bands));
    }
}

TEST_F(Win32Bridge, QuickTimesSaversLeaveTheHostsPortAndHeapAlone) {
    GrafPtr hostBefore = nullptr;
    GetPort(&hostBefore);
    GrafPtr qtBefore = nullptr;
    QTMLGetPort(&qtBefore);
    GrafPtr inside = nullptr;
    {
        // Switches QuickTime's current port when made and puts the old one back at the end of the
        // scope, so the port has to be read inside the braces.
        SQTMLWMgrPortSetter setter;
        QTMLGetPort(&inside);
        GrafPtr host = nullptr;
        GetPort(&host);
        EXPECT_EQ(hostBefore, host) << "the host's current port is not QuickTime's";
    }
    EXPECT_NE(qtBefore, inside);
    EXPECT_TRUE(QTMLIsValidPort(inside)) << "the shared world is QuickTime's";
    GrafPtr qtAfter = nullptr;
    QTMLGetPort(&qtAfter);
    EXPECT_EQ(qtBefore, qtAfter);

    Handle h = QTMLNewHandle(4);
    {
        SQTMLHandleLocker lock(h);
        // 0x80 is the lock bit of a handle's state. The handle was unlocked before, so it must be
        // clear again after the scope.
        EXPECT_NE(0, QTMLHGetState(h) & 0x80);
    }
    EXPECT_EQ(0, QTMLHGetState(h) & 0x80);
    QTMLDisposeHandle(h);
}

TEST_F(Win32Bridge, AWindowsRectangleIsInvalidatedThroughItsPortAndTheCurrentPortStays) {
    // Top, left, bottom, right: the content starts 30 down and 10 across, so the local square 0 to
    // 10 becomes 30 to 40 down and 10 to 20 across in the update region, which is in global
    // coordinates.
    Rect bounds = {30, 10, 130, 110};
    WindowRef w = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\x01W"), true,
                             documentProc, reinterpret_cast<WindowRef>(-1), false, 0);
    ASSERT_NE(nullptr, w);
    BeginUpdate(w); // the first drawing clears the update region
    EndUpdate(w);
    GWorldPtr world = nullptr;
    Rect r = {0, 0, 8, 8};
    ASSERT_EQ(noErr, NewGWorld(&world, 32, &r, nullptr, nullptr, 0));
    // Makes a port other than the window's current, since otherwise a call that forgot to restore
    // it would go unnoticed.
    SetPort(world);
    Rect part = {0, 0, 10, 10};
    EXPECT_EQ(noErr, InvalidateWindowRect(w, &part));
    GrafPtr current = nullptr;
    GetPort(&current);
    EXPECT_EQ(world, current);
    RgnHandle update = NewRgn();
    ASSERT_EQ(noErr, GetWindowRegion(w, kWindowUpdateRgn, update));
    Rect global;
    GetRegionBounds(update, &global);
    EXPECT_EQ(30, global.top);
    EXPECT_EQ(10, global.left);
    EXPECT_EQ(40, global.bottom);
    EXPECT_EQ(20, global.right);
    DisposeRgn(update);
    DisposeGWorld(world);
    DisposeWindow(w);
}

// The start and stop calls exist in this build too, so shared code can call them without a
// platform check; returning is all that is asked of them.
TEST(Win32Utils, TheMacOnlyUtilitiesDoNothingHere) {
    EXPECT_FALSE(IsRunningUnderRosetta());
    InitXUtils();
    DeinitXUtils();
}

} // namespace
