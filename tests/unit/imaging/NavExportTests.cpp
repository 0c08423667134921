// The save-as-export dialogs: the custom area's sizing, the file name following the chosen format,
// the options button, the exporters offered, cancel and missing exporters, and exports through the
// dialog that write real files (read back by a graphics importer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "imaging/AtomPaths.h"
#include "imaging/CImporter.h"
#include "imaging/NavExport.h"

#if !defined(KV_TARGET_WIN) // the export dialogs exist on the Mac build only

namespace {

// Two path components are cut from the end of the plug-in's path, so
// "/b/K.bundle/Contents/MacOS/K" would give "/b/K.bundle/Contents" and then the resource file
// below it. A path without a separator is left whole by substr.
std::string PluginResources() {
    std::string path = kvh::HostSim::DefaultPluginPath();
    for (int i = 0; i < 2; ++i)
        path = path.substr(0, path.find_last_of("/\\"));
    return path + "/Resources/KavimoLight.rsrc";
}

// Builds a Pascal string: the vector is filled with the length, then the characters overwrite it
// from index 1, so "abc" becomes 3, 'a', 'b', 'c' with no terminating zero. The length must fit
// one byte. The data of a temporary lasts just to the end of the full expression, which is enough
// when it is passed straight to a call.
std::vector<UInt8> P(const std::string& s) {
    std::vector<UInt8> p(s.size() + 1, UInt8(s.size()));
    std::copy(s.begin(), s.end(), p.begin() + 1);
    return p;
}

// The length byte decides how much is read, so nothing depends on a zero after the name.
std::string NameOf(const FSSpec& spec) {
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

// The null arguments skip the selection, which FileNameTakesTheChosenExportersExtension asks for
// separately. The expectation is not fatal, so a test goes on after a failure here.
std::string EditName() {
    char name[256] = {};
    EXPECT_TRUE(TBNav_LastEditName(name, sizeof name, nullptr, nullptr));
    return name;
}

// The tests use item 1 for the pop-up of exporters, item 2 for the options button and item 3 for
// the settings text. The state describes the last dialog, so read it before running another one.
TBNavCustomItem Item(short item) {
    TBNavCustomItem state;
    std::memset(&state, 0, sizeof state);
    EXPECT_TRUE(TBNav_LastCustomItem(item, &state)) << item;
    return state;
}

// Packs four characters with the first in the highest byte: "JPEG" becomes 0x4A504547. The casts
// to UInt8 keep a character above 0x7F from being sign-extended into the other bytes. The string
// must have at least four characters.
Component Exporter(const char* subtype) {
    OSType t = (OSType(UInt8(subtype[0])) << 24) | (OSType(UInt8(subtype[1])) << 16) |
               (OSType(UInt8(subtype[2])) << 8) | OSType(UInt8(subtype[3]));
    return QTUtils_GetComponent(GraphicsExporterComponentType, t);
}

} // namespace

// Each test runs once for every 4D version in the suite's parameter list. The fixture owns the
// resource file, the simulated host, a temporary folder, the offscreen world, the movie and the
// settings container in fBlock, so a test that replaces one of them must not leave the old one
// behind.
class NavExportTest : public ::testing::TestWithParam<SInt32> {
protected:
    void SetUp() override {
        TBControl_Reset();
        EnterMovies();
        QTUtils_Init();
        FSSpec spec = {};
        // A fatal failure here skips the test body, yet TearDown still runs, which is why TearDown
        // checks its handles and fRes before releasing them.
        ASSERT_EQ(noErr, TBFiles_PathToFSSpec(PluginResources().c_str(), &spec)) << PluginResources();
        fRes = FSpOpenResFile(&spec, fsRdPerm);
        ASSERT_GT(fRes, 0) << "the plug-in's resources are built with the plug-in";
        // Opening a resource file makes it the current one. Switching to the system file means
        // that the code under test has to find its resources through fPackageResFile and not by
        // luck.
        UseResFile(0);
        fHost = std::make_unique<kvh::HostSim>();
        // The simulated host and the FourD statics must tell the same version. It is stored before
        // IsVersion11OrLater is asked below, which decides whether the second entry point is set
        // or stays null.
        fHost->State().version = GetParam();
        FourD::fVersion = GetParam();
        FourD::fCallBackAddress = &kvh_HostEntry;
        FourD::fCallBack11Address = FourD::IsVersion11OrLater() ? &kvh_HostEntry11 : nullptr;
        FourD::fPackageResFile = fRes;
        std::string made = (std::filesystem::temp_directory_path() / "kv-navexport-XXXXXX").string();
        // mkdtemp writes the folder's real name over the X characters, so it needs a writable
        // buffer with a terminating zero and not the string's constant data.
        std::vector<char> pattern(made.begin(), made.end());
        pattern.push_back(0);
        ASSERT_NE(nullptr, mkdtemp(pattern.data()));
        // The canonical form resolves symbolic links, which the temporary folder of a Mac usually
        // has in its path.
        fFolder = std::filesystem::canonical(pattern.data()).string();
        // A Rect is written top, left, bottom, right, so this world is 40 pixels wide and 30 high.
        // The export test expects these numbers when it reads its file back.
        Rect r = {0, 0, 30, 40};
        ASSERT_EQ(noErr, NewGWorld(&fWorld, 32, &r, nullptr, nullptr, 0));
        // The input only borrows the world; TearDown disposes of fWorld itself.
        fInput = GraphicInput{kGraphicInputGWorld, fWorld, 0, nullptr, nullptr, nullptr};
    }
    void TearDown() override {
        if (fBlock.settings) QTDisposeAtomContainer(fBlock.settings);
        if (fMovie) DisposeMovie(fMovie);
        if (fWorld) DisposeGWorld(fWorld);
        QTUtils_Deinit();
        // An instance that a test opened and did not close, such as an importer missing its
        // CloseComponent, fails here.
        EXPECT_EQ(0, TBComponents_LiveInstances());
        // The entry points are cleared before the host is destroyed, so that no later callback can
        // reach a host that is gone.
        FourD::fCallBackAddress = nullptr;
        FourD::fCallBack11Address = nullptr;
        FourD::fPackageResFile = 0;
        fHost.reset();
        if (fRes > 0) CloseResFile(fRes);
        std::filesystem::remove_all(fFolder);
        TBControl_Reset();
    }
    std::string Posix(const std::string& name) const { return fFolder + "/" + name; }
    // A block for the image dialog with that default name, preselecting that exporter.
    NavExportParamBlock& Block(const std::string& name, const char* exporter = nullptr) {
        // The block stores just a pointer to the name, so the bytes are kept in fName. Each call
        // returns the same fBlock and replaces those bytes: a reference from an earlier call sees
        // the new contents, and fields set through it before are cleared.
        fName = P(name);
        // The last dialog's settings must go before the memset, which would otherwise wipe the one
        // pointer to them.
        if (fBlock.settings) QTDisposeAtomContainer(fBlock.settings);
        std::memset(&fBlock, 0, sizeof fBlock);
        fBlock.defaultFileName = fName.data();
        fBlock.file = &fFile;
        if (exporter) fBlock.exporter = Exporter(exporter);
        return fBlock;
    }
    // A movie with one empty track of that media type.
    MovieInput MovieWith(OSType mediaType) {
        // The movie is handed to fMovie for TearDown to dispose of, and the returned input just
        // refers to it. Call this at most once in a test, since a second call would overwrite the
        // first movie.
        fMovie = NewMovie(0);
        Track t = NewMovieTrack(fMovie, 0, 0, 0);
        EXPECT_NE(nullptr, NewTrackMedia(t, mediaType, 600, nullptr, 0));
        return MovieInput{fMovie, nullptr, 0, -1};
    }
    short fRes = 0;
    std::unique_ptr<kvh::HostSim> fHost;
    std::string fFolder;
    GWorldPtr fWorld = nullptr;
    GraphicInput fInput{};
    Movie fMovie = nullptr;
    // Backs fBlock.defaultFileName and must therefore live as long as the block is in use.
    std::vector<UInt8> fName;
    // Receives the file chosen in the dialog, through fBlock.file.
    FSSpec fFile{};
    // Its settings handle belongs to the fixture, which releases it in Block or in TearDown.
    NavExportParamBlock fBlock{};
};

TEST_P(NavExportTest, CustomAreaIsRaisedTo370By73UnlessOfferedBackTheSameEdge) {
    // The handler remembers the last edges it left in these two globals. They are cleared so that
    // the first offer cannot match a value from an earlier test.
    gLastTryWidth = gLastTryHeight = 0;
    NavCBRec cb;
    std::memset(&cb, 0, sizeof cb);
    struct Step {
        short width, height, wantWidth, wantHeight;
    } steps[] = {{300, 50, 370, 73}, {370, 73, 370, 73}, {360, 80, 370, 80}};
    // Each width and height is raised on its own: 360 by 80 becomes 370 by 80. The second step
    // offers what the first one left, right edge 390 and bottom edge 173, and gets it back
    // unchanged.
    for (const Step& s : steps) {
        cb.customRect = Rect{100, 20, SInt16(100 + s.height), SInt16(20 + s.width)};
        ASSERT_EQ(noErr, NavExportHandlerCustomize(&cb, nullptr));
        EXPECT_EQ(s.wantWidth, cb.customRect.right - cb.customRect.left) << s.width;
        EXPECT_EQ(s.wantHeight, cb.customRect.bottom - cb.customRect.top) << s.height;
    }
    // Right and bottom lie before left and top here. The expected edges are 20 + 370 = 390 and 100
    // + 73 = 173.
    cb.customRect = Rect{100, 20, 0, 0};
    NavExportHandlerCustomize(&cb, nullptr);
    EXPECT_EQ(390, cb.customRect.right) << "an empty area gets 370 by 73";
    EXPECT_EQ(173, cb.customRect.bottom);
    // Offered back the edge it left, the procedure keeps it even when short.
    cb.customRect = Rect{100, 20, 150, 300};
    // In spite of their names the globals are compared with the right and bottom edges, not with
    // sizes: this area is 300 - 20 = 280 wide and 150 - 100 = 50 high, and is accepted because its
    // edges are 300 and 150.
    gLastTryWidth = 300;
    gLastTryHeight = 150;
    NavExportHandlerCustomize(&cb, nullptr);
    EXPECT_EQ(300, cb.customRect.right);
    EXPECT_EQ(150, cb.customRect.bottom);

    // The dialog agrees on 370 by 73 when it first offers 300 by 50.
    TBNav_ScriptCustomArea(300, 50);
    // Answers are scripted before the call, because the dialog does not return until it is
    // finished.
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, NavExportImageParamBlockDialog(&fInput, &Block("a")));
    Rect area;
    long rounds = 0;
    ASSERT_TRUE(TBNav_LastCustomArea(&area, &rounds));
    EXPECT_EQ(370, area.right - area.left);
    EXPECT_EQ(73, area.bottom - area.top);
    // The first round raises 300 by 50, and the second offers the raised size and finds it
    // settled. A handler that kept changing the area would need more rounds.
    EXPECT_EQ(2, rounds);
}

TEST_P(NavExportTest, FileNameTakesTheChosenExportersExtension) {
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {{"holiday.mov", "holiday.jpg"},
                 {"holiday", "holiday.jpg"},
                 {".mov", ".mov"},
                 {"a.b.mov", "a.b.jpg"},
                 {"", ".jpg"}};
    // Only the last extension is replaced, so "a.b.mov" keeps "a.b". A name whose one dot comes
    // first is not treated as having an extension and stays as it is, while an empty name receives
    // the bare extension. Cancelling is enough, since the name is filled in before the user
    // answers.
    for (const Case& c : cases) {
        TBNav_ScriptCancel();
        EXPECT_EQ(userCanceledErr, NavExportImageParamBlockDialog(&fInput, &Block(c.name, "JPEG")));
        EXPECT_EQ(c.want, EditName()) << c.name;
        short start = -1, end = -1;
        TBNav_LastEditName(nullptr, 0, &start, &end);
        if (std::strcmp(c.name, ".mov") != 0) {
            EXPECT_EQ(0, start);
            // 32767 is the largest short, so this selection end lies beyond any name the dialog
            // can hold.
            EXPECT_EQ(32767, end) << "the whole name is selected";
        }
    }
}

TEST_P(NavExportTest, PopupListsTheSortedExportersAndOptionsFollowTheExporter) {
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, NavExportImageParamBlockDialog(&fInput, &Block("x", "BMPf")));
    TBNavCustomItem popup = Item(1);
    std::vector<std::string> names(popup.menu, popup.menu + popup.menuCount);
    EXPECT_EQ((std::vector<std::string>{"BMP", "JPEG Image", "PICT Image", "PNG Image", "TIFF Image"}),
              names);
    // Menu values count from 1, so BMP, first in the sorted list, has value 1.
    EXPECT_EQ(1, popup.value);
    EXPECT_EQ(5, popup.maximum);
    EXPECT_FALSE(Item(2).active) << "BMP has no settings dialog";
    EXPECT_STREQ("Options...", Item(2).text);
    EXPECT_STREQ("", Item(3).text) << "nor settings text";

    // Choosing PNG in the pop-up, then its options.
    TBNav_ScriptCustomClick(1, 4);
    // The clicks are played in the order they were scripted. The options button is inactive for
    // BMP, so PNG, fourth in the list, has to be chosen first.
    TBNav_ScriptCustomClick(2, 0);
    TBNav_ScriptChoose(Posix("out.png").c_str());
    // Counts are compared with a starting value, so dialogs shown earlier do not matter.
    const long shown = TBQT_ExportDialogCount();
    ASSERT_EQ(noErr, NavExportImageParamBlockDialog(&fInput, &Block("x.bmp", "BMPf")));
    EXPECT_EQ(shown + 1, TBQT_ExportDialogCount());
    EXPECT_EQ("x.png", EditName());
    EXPECT_TRUE(Item(2).active);
    EXPECT_STREQ("Quality: Normal, Depth: 0", Item(3).text) << "lines joined, no final comma";
    EXPECT_EQ(Exporter("PNGf"), fBlock.exporter);
    // The scripted path decides the file, so its name differs from "x.png", the name offered in
    // the edit field.
    EXPECT_EQ("out.png", NameOf(fFile));
    ASSERT_NE(nullptr, fBlock.settings) << "the exporter's settings";
    EXPECT_GT(GetHandleSize(fBlock.settings), 0);

    // Before Navigation Services 1.1.8 the item is found from the click's point.
    TBNav_SetLibraryVersion(0x01100000);
    // The pop-up is not touched this time, because the preselected JPEG exporter already has a
    // settings dialog. The count below is two above the start: one for PNG and one for this click.
    TBNav_ScriptCustomClick(2, 0);
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, NavExportImageParamBlockDialog(&fInput, &Block("x", "JPEG")));
    EXPECT_EQ(shown + 2, TBQT_ExportDialogCount());

    NavDialogOptions options;
    ASSERT_TRUE(TBNav_LastOptions(&options));
    const UInt32 flags = options.dialogOptionFlags;
    // The flags are compared as a whole, so an additional flag fails as well as a missing one. The
    // standard type pop-up is off because the dialog brings its own list of formats.
    EXPECT_EQ(UInt32(kNavNoTypePopup | kNavDontAutoTranslate), flags);
}

TEST_P(NavExportTest, RefusalsAndCancel) {
    EXPECT_EQ(paramErr, NavExportImageParamBlockDialog(&fInput, nullptr));
    EXPECT_EQ(paramErr, NavExportMovieParamBlockDialog(nullptr, &Block("m")));
    MovieInput none = {nullptr, nullptr, 0, -1};
    EXPECT_EQ(paramErr, NavExportMovieParamBlockDialog(&none, &Block("m")));
    EXPECT_EQ(paramErr, ExportImageViaNavParamBlockDialog(&fInput, nullptr));
    // A copy is changed so that the fixture's block keeps its file. The copy shares the block's
    // pointers and must not release them.
    NavExportParamBlock noFile = Block("x");
    noFile.file = nullptr;
    EXPECT_EQ(paramErr, ExportImageViaNavParamBlockDialog(&fInput, &noFile));
    // A count of zero proves that the refusals above came before any dialog was opened.
    EXPECT_EQ(0, TBNav_DialogCount());

    // A movie without tracks: no exporter takes it.
    fMovie = NewMovie(0);
    MovieInput empty = {fMovie, nullptr, 0, -1};
    EXPECT_EQ(-8961, NavExportMovieParamBlockDialog(&empty, &Block("m")));
    // This has to follow the movie check, which needs registered exporters to show that none of
    // them takes an empty movie. With the components gone, even a valid image has no exporter.
    TBComponents_RemoveImportExport();
    EXPECT_EQ(-8961, NavExportImageParamBlockDialog(&fInput, &Block("x")));
    EXPECT_EQ(0, TBNav_DialogCount());
}

TEST_P(NavExportTest, CancelGivesUserCanceledAndLeavesTheCallerAlone) {
    Handle settings = nullptr;
    QTNewAtomContainer(&settings);
    const Handle before = settings;
    OSType type = FOUR_CHAR_CODE("PNGf");
    FSSpec file;
    // The filler makes the length byte 0x5A, so a zero there after the call can only have been
    // written by the call.
    std::memset(&file, 0x5A, sizeof file);
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr,
              QTUtils_ExportToFileWithPrompt(&fInput, nullptr, P("c").data(), &file, &type, &settings, 0));
    EXPECT_EQ(0, file.name[0]) << "the file is cleared first";
    EXPECT_EQ(FOUR_CHAR_CODE("PNGf"), type);
    EXPECT_EQ(before, settings);
    QTDisposeAtomContainer(settings);
}

TEST_P(NavExportTest, MovieExportersMatchTheMediaAndSortIgnoringCase) {
    // The third field of a movie exporter's description is the media type it accepts, here sound.
    // This exporter has a settings dialog and the next one does not, and the next one takes video,
    // so it must be absent from the list for a sound movie.
    ComponentDescription soundUI = {MovieExportType, FOUR_CHAR_CODE("ssss"), FOUR_CHAR_CODE("soun"),
                                    canMovieExportFiles | hasMovieExportUserInterface, 0};
    ComponentDescription video = {MovieExportType, FOUR_CHAR_CODE("vvvv"), FOUR_CHAR_CODE("vide"),
                                  canMovieExportFiles, 0};
    TBComponents_RegisterImportExport(&soundUI, "sound out", nullptr, 0, 0, nullptr);
    TBComponents_RegisterImportExport(&video, "Zed video", nullptr, 0, 0, nullptr);
    MovieInput input = MovieWith(FOUR_CHAR_CODE("soun"));
    ExporterInfoHandle h = BuildMovieExporterInfoHandle(&input, nullptr);
    std::vector<std::string> names;
    // The handle carries no count, so the number of records is its size divided by the size of one
    // record.
    for (long i = 0; i < long(GetHandleSize(reinterpret_cast<Handle>(h)) / Size(sizeof(ExporterInfo))); ++i) {
        const ExporterInfo& r = (*h)[i];
        names.emplace_back(reinterpret_cast<const char*>(r.name + 1), r.name[0]);
        EXPECT_EQ(FOUR_CHAR_CODE("TVOD"), r.creator);
        EXPECT_EQ(r.subtype, r.fileType);
    }
    QTUtils_DisposeExporterInfoHandle(h);
    // A comparison by bytes would put "sound out" after "WAVE", since small letters come after
    // capitals.
    EXPECT_EQ((std::vector<std::string>{"AIFF", "sound out", "WAVE"}), names)
        << "the sound exporters, sorted without regard to case";

    // The list is read as pairs of subtype and manufacturer, so four entries make a count of 2.
    // Zero accepts any manufacturer and keeps WAVE. The 'ssss' exporter was registered with
    // 'soun', not 'xxxx', and drops out, leaving one record.
    const OSType restrict[] = {FOUR_CHAR_CODE("WAVE"), 0, FOUR_CHAR_CODE("ssss"), FOUR_CHAR_CODE("xxxx")};
    NavExportParamBlock& block = Block("m");
    block.restrictList = restrict;
    block.restrictCount = 2;
    h = BuildMovieExporterInfoHandle(&input, &block);
    ASSERT_EQ(Size(sizeof(ExporterInfo)), GetHandleSize(reinterpret_cast<Handle>(h)))
        << "a pair's manufacturer must match when it is given";
    EXPECT_EQ(FOUR_CHAR_CODE("WAVE"), (*h)[0].subtype);
    QTUtils_DisposeExporterInfoHandle(h);
    // A count of zero lifts the restriction although the list pointer is still set, so the refusal
    // that follows comes from the flag alone.
    block.restrictCount = 0;
    block.flags = kNavExportFromProceduresOnly;
    EXPECT_EQ(-8961, NavExportMovieParamBlockDialog(&input, &block)) << "no exporter exports from procedures";

    // The dialog: the options button follows the exporter's settings dialog.
    block.flags = 0;
    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, NavExportMovieParamBlockDialog(&input, &Block("song.mov")));
    // No exporter was preselected, so the first of the sorted list, AIFF, gives the extension.
    EXPECT_EQ("song.aif", EditName());
    EXPECT_FALSE(Item(2).active) << "AIFF has no settings dialog";
    NavExportParamBlock& chosen = Block("song.mov");
    chosen.exporter = QTUtils_GetComponent(MovieExportType, FOUR_CHAR_CODE("ssss"));
    TBNav_ScriptCustomClick(2, 0);
    TBNav_ScriptChoose(Posix("song").c_str());
    const long shown = TBQT_ExportDialogCount();
    ASSERT_EQ(noErr, NavExportMovieParamBlockDialog(&input, &chosen));
    EXPECT_EQ(shown + 1, TBQT_ExportDialogCount());
    EXPECT_TRUE(Item(2).active);
    // "sound out" stands second, between AIFF and WAVE.
    EXPECT_EQ(2, Item(1).value);
    EXPECT_EQ("song", EditName()) << "an exporter without an extension leaves none";
    EXPECT_STREQ("Codec: 'raw ', Depth:  0, Normal Quality, Frame Rate: Best", Item(3).text);
    EXPECT_EQ(chosen.exporter, fBlock.exporter);
}

TEST_P(NavExportTest, ExportThroughTheDialogWritesTheChosenFile) {
    const long before = fHost->CountCalls(-663, true);
    // Starting from null, the call creates the container, and the test has to dispose of it.
    Handle settings = nullptr;
    OSType type = FOUR_CHAR_CODE("PNGf");
    FSSpec file;
    TBNav_ScriptChoose(fFolder.c_str()); // saved in the folder under the dialog's name
    ASSERT_EQ(noErr, QTUtils_ExportToFileWithPrompt(&fInput, nullptr, P("shot.tif").data(), &file, &type,
                                                    &settings, 0));
    EXPECT_EQ(FOUR_CHAR_CODE("PNGf"), type);
    EXPECT_EQ("shot.png", NameOf(file));
    ASSERT_NE(nullptr, settings);
    QTDisposeAtomContainer(settings);
    EXPECT_EQ(FourD::IsVersion11OrLater() ? before + 1 : before, fHost->CountCalls(-663, true))
        << "from 4D v11 on the dialog runs on the main thread";
    std::ifstream png(Posix("shot.png"), std::ios::binary);
    // The zeroed buffer makes the comparison below fail if the file is missing or shorter than the
    // eight bytes of the PNG signature.
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(0, std::memcmp(magic, "\x89PNG\r\n\x1A\n", 8));

    // The PNG, read back by an importer, exported again through the importer's dialog as JPEG.
    GraphicsImportComponent importer = nullptr;
    ASSERT_EQ(noErr, GetGraphicsImporterForFile(&file, &importer));
    Rect bounds;
    ASSERT_EQ(noErr, GraphicsImportGetNaturalBounds(importer, &bounds));
    EXPECT_EQ(40, bounds.right);
    EXPECT_EQ(30, bounds.bottom);
    QTAtomContainer own = nullptr;
    ASSERT_EQ(noErr, QTNewAtomContainer(&own));
    // A small atom of the test's own serves as a tracer. Its container is disposed of as soon as
    // the importer has it, and finding 'mark' again after the export shows that the settings
    // passed through the dialog.
    const UInt8 mark = 7;
    ASSERT_EQ(noErr,
              QTInsertChild(own, kParentAtomIsContainer, FOUR_CHAR_CODE("mark"), 1, 1, 1, &mark, nullptr));
    ASSERT_EQ(noErr, GraphicsImportSetExportSettingsFromAtomContainer(importer, own));
    QTDisposeAtomContainer(own);
    TBNav_ScriptCustomClick(1, 2); // JPEG
    TBNav_ScriptChoose(fFolder.c_str());
    // The type starts as TIFF and the pop-up click picks JPEG, so the value checked afterwards
    // must come from the dialog.
    OSType jpeg = FOUR_CHAR_CODE("TIFF");
    FSSpec out;
    ScriptCode script = 0;
    // No default name is passed, so the name offered comes from the source file: "shot.png"
    // becomes "shot.jpg".
    ASSERT_EQ(noErr,
              NavGraphicsImportDoExportImageFileDialog(importer, &file, nullptr, &jpeg, &out, &script));
    EXPECT_EQ(FOUR_CHAR_CODE("JPEG"), jpeg);
    EXPECT_EQ(-2, script);
    EXPECT_EQ("shot.jpg", NameOf(out));
    QTAtomContainer kept = nullptr;
    ASSERT_EQ(noErr, GraphicsImportGetExportSettingsAsAtomContainer(importer, &kept));
    EXPECT_NE(0, QTFindChildByIndex(kept, kParentAtomIsContainer, FOUR_CHAR_CODE("mark"), 1, nullptr))
        << "the dialog starts from the importer's settings and stores the final ones back";
    QTDisposeAtomContainer(kept);
    CloseComponent(importer);
    GraphicsImportComponent reader = nullptr;
    ASSERT_EQ(noErr, GetGraphicsImporterForFile(&out, &reader));
    ComponentDescription d;
    // The subtype of the importer found for the new file tells which format was really written.
    GetComponentInfo(QTUtils_GetComponentFromInstance(reader), &d, nullptr, nullptr, nullptr);
    EXPECT_EQ(FOUR_CHAR_CODE("JPEG"), d.componentSubType);
    ASSERT_EQ(noErr, GraphicsImportGetNaturalBounds(reader, &bounds));
    EXPECT_EQ(40, bounds.right);
    CloseComponent(reader);
}

TEST_P(NavExportTest, FailedExportLeavesNoFile) {
    // The temporary stream is closed at the end of this statement, so an old file is in place
    // before the export begins.
    std::ofstream(Posix("bad.jpg")) << "old";
    // The input kind is one the exporter code does not know. The block is valid, so the dialog
    // runs and the error comes from the export itself; the file, old contents included, is gone
    // afterwards.
    GraphicInput bad = {FOUR_CHAR_CODE("what"), fWorld, 0, nullptr, nullptr, nullptr};
    TBNav_ScriptChoose(Posix("bad.jpg").c_str());
    EXPECT_EQ(paramErr, ExportImageViaNavParamBlockDialog(&bad, &Block("bad", "JPEG")));
    EXPECT_FALSE(std::filesystem::exists(Posix("bad.jpg")));
}

TEST_P(NavExportTest, ImporterPromptedExportOffersTheSettingsFileName) {
    // The factory has to be ready before an importer is requested, and at the end the importer is
    // destroyed before the factory is closed down.
    CImporterFactory::InitFactory();
    FSSpec source;
    // source.png does not exist until the export below writes it, so the result of this call is
    // not asserted.
    TBFiles_PathToFSSpec(Posix("source.png").c_str(), &source);
    ASSERT_EQ(noErr, QTUtils_ExportToFile(&fInput, &source, FOUR_CHAR_CODE("PNGf"), nullptr, 0));
    CImporter* importer = nullptr;
    ASSERT_EQ(noErr, CImporterFactory::NewImporterForFile(&source, &importer));

    TBNav_ScriptCancel();
    EXPECT_EQ(userCanceledErr, importer->ExportToFileWithPrompt(nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ("source.bmp", EditName()) << "the image's own name, the first format chosen";

    struct Case {
        std::string name;
        std::string offered;
    } cases[] = {{"portrait.tif", "portrait.jpg"}, {std::string(70, 'n'), ".jpg"}};
    for (const Case& c : cases) {
        Handle settings = nullptr;
        ASSERT_EQ(noErr, QTNewAtomContainer(&settings));
        std::vector<UInt8> name = P(c.name);
        // The name to offer travels inside the settings, as a Pascal string in an 'FNAM' atom. The
        // 70-character case exceeds the limit and counts as no name, which leaves just ".jpg".
        ASSERT_EQ(noErr, QTAtomUtils::InsertString(settings, kParentAtomIsContainer, FOUR_CHAR_CODE("FNAM"),
                                                   1, 1, name.data(), nullptr));
        // The handle is remembered to show that the final settings are put into the caller's own
        // handle and not into a new one.
        const Handle given = settings;
        OSType type = FOUR_CHAR_CODE("JPEG");
        FSSpec file;
        // Only the folder is scripted, so the saved file takes the name in the edit field and both
        // can be compared with the same value.
        TBNav_ScriptChoose(fFolder.c_str());
        ASSERT_EQ(noErr, importer->ExportToFileWithPrompt(nullptr, &file, &type, &settings, 0)) << c.name;
        EXPECT_EQ(c.offered, EditName()) << "a name above 63 characters is not offered";
        EXPECT_EQ(c.offered, NameOf(file));
        EXPECT_EQ(FOUR_CHAR_CODE("JPEG"), type);
        EXPECT_TRUE(std::filesystem::exists(Posix(c.offered)));
        ASSERT_NE(nullptr, settings);
        EXPECT_EQ(given, settings) << "the caller's handle receives the settings";
        QTDisposeAtomContainer(settings);
    }
    CImporterFactory::DestroyImporter(importer);
    CImporterFactory::DeinitFactory();
}

// The two values lie on either side of the version 11 boundary, so both the direct path and the
// main-thread path of the dialog are run.
INSTANTIATE_TEST_SUITE_P(HostVersions, NavExportTest, ::testing::Values(SInt32(0x1000), SInt32(0x1100)));

#endif
