// The Navigation Services dialogs: the movie filter's rules, importer restriction, several files,
// cancel, the default location, the save dialog, the image dialog's format menu and filter.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/utils/StringUtils.h"
#include "imaging/FileDialogs.h"
#include "imaging/NavDialogs.h"

#if !defined(KV_TARGET_WIN) // Navigation Services exist on the Mac build only

namespace {

// The casts to UInt8 keep characters above 0x7F from being sign-extended into the higher bytes.
// "JPEG" gives 0x4A504547, first character highest.
OSType Code(const char* s) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}

std::string NameOf(const FSSpec& spec) {
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// The number of records is derived from the handle's size, as no count is stored with them; a null
// handle counts as 0.
long Count(ImporterInfoHandle h) {
    return h ? long(GetHandleSize(reinterpret_cast<Handle>(h)) / Size(sizeof(ImporterInfo))) : 0;
}

} // namespace

// Gives each test an empty temporary folder and a started QTUtils, and checks at the end that no
// component instance is left open.
class NavDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        QTUtils_Init();
        std::string made = (std::filesystem::temp_directory_path() / "kv-nav-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, terminated copy of
        // the pattern.
        std::vector<char> pattern(made.begin(), made.end());
        pattern.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        // The temporary directory may lie behind a symbolic link. The resolved path is kept so
        // that it can be compared with the paths the dialogs report.
        fFolder = std::filesystem::canonical(pattern.data()).string();
    }
    void TearDown() override {
        QTUtils_Deinit();
        // Instances are counted after QTUtils has been shut down, which must have closed its own,
        // and before the reset.
        EXPECT_EQ(0, TBComponents_LiveInstances());
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    std::string Posix(const std::string& name) const { return fFolder + "/" + name; }
    FSSpec Make(const std::string& name, UInt16 finderFlags = 0) {
        // The stream is a temporary and closes at the end of the statement, so the file exists
        // with one byte in it before its spec is made.
        std::ofstream(Posix(name)) << "x";
        FSSpec spec;
        EXPECT_EQ(noErr, TBFiles_PathToFSSpec(Posix(name).c_str(), &spec));
        if (finderFlags) {
            FInfo info;
            FSpGetFInfo(&spec, &info);
            // The flags are added to those the file already has, after reading its Finder
            // information, so its type and creator stay as they were.
            info.fdFlags |= finderFlags;
            FSpSetFInfo(&spec, &info);
        }
        return spec;
    }
    // Asks the movie filter about an item, as the dialog does.
    bool Shows(Boolean (*filter)(AEDesc*, void*, void*, NavFilterModes), const FSSpec& spec,
               NavDialogData& data, NavFilterModes mode = kNavFilteringBrowserList) {
        NavFileOrFolderInfo info;
        std::memset(&info, 0, sizeof info);
        FInfo finder;
        // A folder has no Finder file information, so a failing call marks the item as one. A spec
        // of a file that does not exist would count as a folder too.
        info.isFolder = FSpGetFInfo(&spec, &finder) != noErr;
        if (!info.isFolder) info.fileAndFolder.fileInfo.finderInfo = finder;
        AEDesc item;
        AECreateDesc(typeFSS, &spec, sizeof spec, &item);
        bool shown = filter(&item, &info, &data, mode);
        AEDisposeDesc(&item);
        return shown;
    }
    // The records pointer goes straight into the catalogue's handle, so the catalogue must outlive
    // the result and must not be resized meanwhile. A selected record of -1 means that no single
    // format is chosen.
    NavDialogData DataOf(ImporterInfoHandle catalogue, UInt32 flags) {
        NavDialogData data;
        std::memset(&data, 0, sizeof data);
        data.records = *catalogue;
        data.count = Count(catalogue);
        data.flags = flags;
        data.selectedRecord = -1;
        return data;
    }

    std::string fFolder;
};

TEST_F(NavDialogsTest, MovieFilterShowsMoviesAndWhatImportersOpen) {
    ImporterInfoHandle catalogue = QTUtils_CopySortedMovieImporterInfoHandle();
    ASSERT_NE(nullptr, catalogue);
    std::filesystem::create_directory(Posix("folder"));
    FSSpec folder;
    TBFiles_PathToFSSpec(Posix("folder").c_str(), &folder);
    struct Case {
        FSSpec spec;
        bool byTypeAndName; // flags 3
        bool importersOnly; // flags 16 | 3
    } cases[] = {
        {Make("a.mov"), true, false},
        {Make("b.MOV"), true, false},
        {Make("c.Moov"), true, false},
        {Make("song.wav"), true, true},
        {Make("photo.JPG"), true, true},
        {Make("notes.txt"), false, false},
        {Make("hidden.mov", 0x4000), false, false},
        {folder, true, true},
    };
    for (const Case& c : cases) {
        NavDialogData plain = DataOf(catalogue, 3);
        NavDialogData strict = DataOf(catalogue, 16 | 3);
        // Flag 16 drops what passes merely as a movie: a.mov shows under 3 but not under 16 | 3,
        // while song.wav has an importer and shows under both. Extensions match in either case,
        // hidden.mov is left out despite its name, and folders stay visible for browsing.
        EXPECT_EQ(c.byTypeAndName, Shows(NavGetMovieFilterProc, c.spec, plain)) << NameOf(c.spec);
        EXPECT_EQ(c.importersOnly, Shows(NavGetMovieFilterProc, c.spec, strict)) << NameOf(c.spec);
    }
    NavDialogData plain = DataOf(catalogue, 3);
    // The mode matters as well: the same a.mov is refused among the shortcut volumes but shown
    // among the recent items.
    EXPECT_FALSE(Shows(NavGetMovieFilterProc, cases[0].spec, plain, kNavFilteringShortCutVolumes));
    EXPECT_TRUE(Shows(NavGetMovieFilterProc, cases[0].spec, plain, kNavFilteringRecents));
    QTUtils_DisposeImporterInfoHandle(catalogue);
}

TEST_F(NavDialogsTest, RestrictingToJpegLeavesTheImageImporterOutUnlessGripIsListed) {
    // This adds a movie importer for JPEG beside the image importer, so that the type JPEG alone
    // keeps one record and adding grip keeps two.
    ComponentDescription d = {MovieImportType, Code("JPEG"), Code("test"), canMovieImportInPlace, 0};
    TBComponents_RegisterImportExport(&d, "JPEG movie", nullptr, 0, 0, nullptr);
    struct Case {
        std::vector<OSType> types;
        long kept;
    } cases[] = {
        {{Code("JPEG")}, 1}, {{Code("JPEG"), Code("grip")}, 2}, {{Code("WAVE"), Code("wav ")}, 1}, {{}, 5}};
    for (const Case& c : cases) {
        // RestrictImporters shrinks the handle it is given, so each case starts from a fresh
        // catalogue.
        ImporterInfoHandle catalogue = QTUtils_CopySortedMovieImporterInfoHandle();
        long before = Count(catalogue);
        ASSERT_EQ(noErr, RestrictImporters(catalogue, c.types.data(), long(c.types.size())));
        // An empty list restricts nothing. That case is compared with the count taken before, and
        // its 5 in the table is not used.
        EXPECT_EQ(c.types.empty() ? before : c.kept, Count(catalogue)) << c.types.size();
        QTUtils_DisposeImporterInfoHandle(catalogue);
    }
    EXPECT_EQ(paramErr, RestrictImporters(nullptr, nullptr, 1));
}

TEST_F(NavDialogsTest, ImportersOnlyWithNothingLeftIsAParameterError) {
    OSType none = Code("none");
    NavImportParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.chosenFiles = NewHandle(0);
    block.flags = 16 | 3;
    block.restrictTypes = &none;
    block.restrictCount = 1;
    // No importer handles the type "none", so the restricted list is empty and the call fails
    // before a dialog is shown, as the dialog count of 0 confirms.
    EXPECT_EQ(paramErr, NavGetMovieParamBlockDialog(&block));
    EXPECT_EQ(0, TBNav_DialogCount());
    TBComponents_RemoveImportExport();
    // Now the catalogue itself is empty, without a restriction. TearDown shuts QTUtils down once
    // more, so a second shutdown has to be harmless.
    QTUtils_Deinit();
    block.restrictCount = 0;
    EXPECT_EQ(paramErr, NavGetMovieParamBlockDialog(&block)) << "an empty catalogue under flag 16";
    DisposeHandle(block.chosenFiles);
}

TEST_F(NavDialogsTest, TwoFilesWithFlag32FillTheHandleAndTheFileFormGivesTheFirst) {
    Make("one.mov");
    Make("two.mov");
    TBNav_ScriptChoose(Posix("one.mov").c_str());
    TBNav_ScriptChoose(Posix("two.mov").c_str());
    NavImportParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.chosenFiles = NewHandle(0);
    block.flags = 32 | 3;
    ASSERT_EQ(noErr, NavGetMovieParamBlockDialog(&block));
    // The handle came in with size 0 and is grown to hold exactly one FSSpec per chosen file, in
    // the order of choosing.
    ASSERT_EQ(Size(2 * sizeof(FSSpec)), GetHandleSize(block.chosenFiles));
    FSSpec second;
    std::memcpy(&second, *block.chosenFiles + sizeof(FSSpec), sizeof second);
    EXPECT_EQ("two.mov", NameOf(second));
    NavDialogOptions options;
    ASSERT_TRUE(TBNav_LastOptions(&options));
    EXPECT_EQ(0xC3u, UInt32(options.dialogOptionFlags));
    DisposeHandle(block.chosenFiles);

    TBNav_ScriptChoose(Posix("one.mov").c_str());
    TBNav_ScriptChoose(Posix("two.mov").c_str());
    FSSpec first;
    // The same two choices go through the form that has room for one file: it returns the first
    // and drops the second without an error.
    ASSERT_EQ(noErr, NavGetMovieFile(&first, "Open", "Pick a movie", 32 | 3));
    EXPECT_EQ("one.mov", NameOf(first));
    ASSERT_TRUE(TBNav_LastOptions(&options));
    EXPECT_EQ("Open",
              std::string(reinterpret_cast<const char*>(options.windowTitle + 1), options.windowTitle[0]));
}

TEST_F(NavDialogsTest, CancelLeavesTheFileUntouched) {
    FSSpec file;
    // The spec is filled with a recognisable pattern, so that a dialog which writes to it before
    // noticing the cancel is caught by the comparison.
    std::memset(&file, 0x5A, sizeof file);
    FSSpec before = file;
    typedef OSErr (*Dialog)(FSSpec*);
    Dialog dialogs[] = {GetMovieFile, GetImageFile, GetPictFile};
    for (Dialog dialog : dialogs) {
        TBNav_ScriptCancel();
        EXPECT_EQ(userCanceledErr, dialog(&file));
        EXPECT_EQ(0, std::memcmp(&before, &file, sizeof file));
    }
    // The save dialog takes other arguments and so stands outside the loop; it also has to accept
    // null for its title and name.
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, PutMovieFile(&file, nullptr, nullptr));
    EXPECT_EQ(0, std::memcmp(&before, &file, sizeof file));
    // Three open dialogs and one save dialog: each call must really have shown its dialog and not
    // returned early.
    EXPECT_EQ(4, TBNav_DialogCount());
}

TEST_F(NavDialogsTest, DefaultLocationFileStartsInItsFolderWithItSelected) {
    FSSpec file = Make("start.mov");
    std::filesystem::create_directory(Posix("sub"));
    FSSpec sub;
    TBFiles_PathToFSSpec(Posix("sub").c_str(), &sub);
    struct Case {
        FSSpec location;
        std::string folder;
        std::string selection;
    } cases[] = {{file, fFolder, Posix("start.mov")}, {sub, Posix("sub"), ""}};
    for (const Case& c : cases) {
        NavImportParamBlock block;
        std::memset(&block, 0, sizeof block);
        block.chosenFiles = NewHandle(0);
        block.flags = 3;
        block.defaultLocation = &c.location;
        // The dialog is cancelled, since what matters is where it started, and that is recorded
        // all the same.
        TBNav_ScriptCancel();
        EXPECT_EQ(userCanceledErr, NavGetMovieParamBlockDialog(&block));
        char path[1024];
        ASSERT_TRUE(TBNav_LastLocation(path, sizeof path));
        EXPECT_EQ(c.folder, std::string(path));
        // The path buffer is reused: it holds the folder until TBNav_LastSelection succeeds, so
        // the text is compared only if a selection is expected.
        EXPECT_EQ(!c.selection.empty(), bool(TBNav_LastSelection(path, sizeof path)));
        if (!c.selection.empty()) {
            EXPECT_EQ(c.selection, std::string(path));
        }
        DisposeHandle(block.chosenFiles);
    }
}

TEST_F(NavDialogsTest, SaveDialogGivesTheFileAndNamesItsDefaults) {
    // The chosen file has not been created, and the save dialog must still give a spec for it.
    TBNav_ScriptChoose(Posix("saved.mov").c_str());
    FSSpec file;
    Str255 title, name;
    CopyC2PStr("Save as", title);
    CopyC2PStr("Untitled.mov", name);
    ASSERT_EQ(noErr, PutFile(&file, Code("MooV"), Code("TVOD"), title, name));
    EXPECT_EQ("saved.mov", NameOf(file));
    NavDialogOptions options;
    ASSERT_TRUE(TBNav_LastOptions(&options));
    EXPECT_EQ(UInt32(kNavDefaultNavDlogOptions + 3), UInt32(options.dialogOptionFlags));
    // The default name and the title arrive as Pascal strings and must reach the dialog's options
    // unchanged.
    EXPECT_TRUE(PStringsEqual(name, options.savedFileName));
    EXPECT_TRUE(PStringsEqual(title, options.windowTitle));
}

TEST_F(NavDialogsTest, FormatMenuListsTheRecordsAndSortsThemOnRequest) {
    ImporterInfoHandle catalogue = QTUtils_CopySortedGraphicImporterInfoHandle();
    const std::vector<std::string> sorted = {"BMP Image",  "GIF Image", "JPEG Image",
                                             "PICT Image", "PNG Image", "TIFF Image"};
    ASSERT_EQ(long(sorted.size()), Count(catalogue));
    // Swap two records so that sorting has work to do.
    std::swap((*catalogue)[0], (*catalogue)[2]);
    for (Boolean sort : {false, true}) {
        NavMenuItemSpecArrayHandle menu = BuildMenuArrayFromImporterInfoHandle(catalogue, sort);
        // Two items precede the formats, one for all readable images and a separator, so record i
        // is found at item i + 2.
        ASSERT_EQ(Size((2 + sorted.size()) * sizeof(NavMenuItemSpec)),
                  GetHandleSize(reinterpret_cast<Handle>(menu)));
        NavMenuItemSpec* items = *menu;
        EXPECT_EQ(0xFFFFFFFFu, UInt32(items[0].menuCreator));
        EXPECT_EQ(Code("DASH"), OSType(items[1].menuType));
        std::vector<std::string> names;
        for (size_t i = 2; i < 2 + sorted.size(); ++i)
            names.push_back(std::string(reinterpret_cast<const char*>(items[i].menuItemName + 1),
                                        items[i].menuItemName[0]));
        std::string firstName = sort ? "BMP Image" : "JPEG Image";
        EXPECT_EQ(firstName, names[0]);
        if (sort) {
            EXPECT_EQ(sorted, names);
        }
        // The creator field holds the record's index plus 1. After the swap BMP is record 2, so it
        // sorts to the top and still carries 3; unsorted, the first format is record 0 and carries
        // 1.
        EXPECT_EQ(sort ? 3u : 1u, UInt32(items[2].menuCreator)) << "an item keeps its record's index";
        DisposeHandle(reinterpret_cast<Handle>(menu));
    }
    QTUtils_DisposeImporterInfoHandle(catalogue);
}

TEST_F(NavDialogsTest, ImageFilterFollowsTheFormatMenu) {
    ImporterInfoHandle catalogue = QTUtils_CopySortedGraphicImporterInfoHandle();
    NavDialogData data = DataOf(catalogue, 3);
    NavMenuItemSpecArrayHandle menu = BuildMenuArrayFromImporterInfoHandle(catalogue, false);
    FSSpec jpeg = Make("photo.jpg"), png = Make("shot.png"), text = Make("notes.txt");
    NavCBRec cb;
    std::memset(&cb, 0, sizeof cb);
    // Stands in for the user picking a menu item: the event procedure reads the item through the
    // param pointer and updates the data that the filter consults afterwards.
    auto select = [&](int item) {
        cb.eventData.eventDataParms.param = &(*menu)[item];
        NavGetImageEventProc(kNavCBPopupMenuSelect, &cb, &data);
    };
    select(0); // all readable images
    EXPECT_TRUE(Shows(NavGetImageFilterProc, jpeg, data));
    EXPECT_TRUE(Shows(NavGetImageFilterProc, png, data));
    EXPECT_FALSE(Shows(NavGetImageFilterProc, text, data));
    select(4); // the third record: JPEG
    // Item 4 less the two leading items is record 2, which is JPEG in the sorted catalogue of BMP,
    // GIF, JPEG.
    EXPECT_EQ(2, data.selectedRecord);
    EXPECT_TRUE(Shows(NavGetImageFilterProc, jpeg, data));
    EXPECT_FALSE(Shows(NavGetImageFilterProc, png, data));
    EXPECT_TRUE(Shows(NavGetImageFilterProc, png, data, kNavFilteringFavorites))
        << "favourites try every record";
    // A zeroed item carries neither the all-ones creator of the first item nor a record number. It
    // clears the selection and lets notes.txt through, which the item for readable images did not.
    NavMenuItemSpec allFiles;
    std::memset(&allFiles, 0, sizeof allFiles);
    cb.eventData.eventDataParms.param = &allFiles;
    NavGetImageEventProc(kNavCBPopupMenuSelect, &cb, &data);
    EXPECT_EQ(-1, data.selectedRecord);
    EXPECT_TRUE(Shows(NavGetImageFilterProc, text, data)) << "the dialog's own all-files item";
    DisposeHandle(reinterpret_cast<Handle>(menu));
    QTUtils_DisposeImporterInfoHandle(catalogue);
}

TEST_F(NavDialogsTest, PictDialogListsPicturesOnlyAndDescriptorsNeedAFileSpec) {
    Make("a.pct");
    Make("b.jpg");
    std::filesystem::create_directory(Posix("sub"));
    TBNav_ScriptFolder(fFolder.c_str());
    TBNav_ScriptChoose(Posix("a.pct").c_str());
    FSSpec file;
    ASSERT_EQ(noErr, GetPictFile(&file));
    EXPECT_EQ("a.pct", NameOf(file));
    // The folder holds three items; a.pct and the subfolder are listed and b.jpg is filtered out.
    EXPECT_EQ(2, TBNav_ListedCount());
    AEDesc other;
    long value = 1;
    AECreateDesc(Code("long"), &value, sizeof value, &other);
    // A descriptor of another type is a coercion error, while a null descriptor is a parameter
    // error.
    EXPECT_EQ(errAECoercionFail, GetFSSpecFromAEDesc(&other, &file));
    EXPECT_EQ(paramErr, GetFSSpecFromAEDesc(nullptr, &file));
    AEDisposeDesc(&other);
}

#endif
