// Component helpers: information read through aliases, alias resources written byte for byte into a
// resource file and registered from it, unregistering by description, and the effect type.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files.h"
#include "MacMemory.h"
#include "QTML.h"
#include "Resources.h"
#include "StdCompression.h"
#include "ToolboxControl.h"
#include "imaging/AtomPaths.h"
#include "imaging/ComponentUtils.h"
#include "tests/support/BothHeaps.h"

namespace fs = std::filesystem;

namespace {

const OSType kAliasSubtype = FOUR_CHAR_CODE("alis");
const OSType kMaker = FOUR_CHAR_CODE("KVML");

// Reads a Pascal string, whose first byte is the length. Going through UInt8 keeps a length above
// 127 from turning negative. A null or zero-sized handle gives a marker that cannot be confused
// with a string of length 0.
std::string Text(Handle h) {
    if (!h || QTMLGetHandleSize(h) == 0) return "<empty>";
    return std::string(*h + 1, size_t(UInt8((*h)[0])));
}

// Gives each test an empty resource file in a directory of its own and the standard compression
// component as the target for aliases. TearDown checks that no resource file stayed open and that
// no handle leaked in either heap.
class ComponentUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLive = LiveHandlesOfBothHeaps();
        // The process id separates test programs that run at the same time, and the counter
        // separates the tests within one process.
        static int counter = 0;
        fDir = fs::temp_directory_path() /
               ("kvcomp" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(fDir);
        const ComponentDescription want = {StandardCompressionType, StandardCompressionSubType, 0, 0, 0};
        // A null start searches from the beginning of the component list, and the zero fields
        // match anything. The cast is needed because the call takes a non-const description.
        fTarget = FindNextComponent(nullptr, const_cast<ComponentDescription*>(&want));
        ASSERT_NE(nullptr, fTarget);
        const OSErr made = TBFiles_PathToFSSpec((fDir / "aliases.rsrc").string().c_str(), &fFile);
        // The file does not exist yet, so fnfErr is the right answer here; the spec is filled in
        // all the same and is used to create the file.
        ASSERT_EQ(fnfErr, made);
        FSpCreateResFile(&fFile, kMaker, FOUR_CHAR_CODE("rsrc"), 0);
        // FSpCreateResFile returns nothing, so its result has to be fetched through ResError.
        ASSERT_EQ(noErr, ResError());
    }
    void TearDown() override {
        // Both resource managers are asked, since the code under test may open the file through
        // either. A file left open could also keep the directory from being removed on Windows.
        EXPECT_EQ(0, TBRes_OpenFiles());
        EXPECT_EQ(0, TBQTML_OpenResFiles());
        EXPECT_EQ(fLive, LiveHandlesOfBothHeaps());
        TBControl_Reset();
        fs::remove_all(fDir);
    }
    // Counts only registered aliases; an alias that was merely written to a file does not appear
    // here.
    long CountAliases() {
        ComponentDescription want = {StandardCompressionType, kAliasSubtype, 0, 0, 0};
        return CountComponents(&want);
    }
    fs::path fDir;
    FSSpec fFile = {};
    Component fTarget = nullptr;
    long fLive = 0;
};

TEST_F(ComponentUtilsTest, AComponentThatIsNoAliasReadsAsItself) {
    // The handle has to start with size 0, because the call refuses one that already holds bytes.
    Handle name = QTMLNewHandle(0);
    ComponentDescription cd = {};
    ASSERT_EQ(noErr, Vtx_GetComponentInfo(fTarget, &cd, name, nullptr, nullptr));
    EXPECT_EQ("Standard Image Compression", Text(name));
    EXPECT_EQ(StandardCompressionType, cd.componentType);
    EXPECT_FALSE(IsAliasComponent(fTarget));
    // A handle that already holds bytes is refused.
    EXPECT_EQ(paramErr, Vtx_GetComponentInfo(fTarget, &cd, name, nullptr, nullptr));
    QTMLDisposeHandle(name);
    EXPECT_EQ(noErr, Vtx_GetComponentInfo(fTarget, &cd, nullptr, nullptr, nullptr));
}

TEST_F(ComponentUtilsTest, ARegisteredAliasTakesTheNameOfTheComponentItStandsFor) {
    Component alias = nullptr;
    ASSERT_EQ(noErr, RegisterAliasOfComponent(&alias, fTarget, kAliasSubtype, 0x10, &fFile, false));
    ASSERT_NE(nullptr, alias);
    EXPECT_TRUE(IsAliasComponent(alias));
    EXPECT_EQ(fTarget, ResolveComponentAlias(alias));
    EXPECT_EQ(1, CountAliases());

    Handle own = QTMLNewHandle(0);
    ComponentDescription cd = {};
    // The plain call describes the alias itself, with its own subtype and flags but no name.
    // Vtx_GetComponentInfo below follows the alias to its target for the name and info text.
    ASSERT_EQ(noErr, GetComponentInfo(alias, &cd, own, nullptr, nullptr));
    EXPECT_EQ("<empty>", Text(own)); // the alias has no name of its own
    EXPECT_EQ(kAliasSubtype, cd.componentSubType);
    EXPECT_EQ(0x10u, cd.componentFlags);
    Handle name = QTMLNewHandle(0), info = QTMLNewHandle(0);
    ASSERT_EQ(noErr, Vtx_GetComponentInfo(alias, &cd, name, info, nullptr));
    EXPECT_EQ("Standard Image Compression", Text(name));
    EXPECT_EQ("Chooses image compression settings", Text(info));
    for (Handle h : {own, name, info})
        QTMLDisposeHandle(h);

    // An alias opens as the component it stands for.
    ComponentInstance ci = nullptr;
    ASSERT_EQ(noErr, GetAComponentInstance(&ci, StandardCompressionType, kAliasSubtype, 0));
    EXPECT_EQ(noErr, CloseComponent(ci));
}

TEST_F(ComponentUtilsTest, AnAliasResourceIsWrittenByteForByteWithItsName) {
    // The length byte is written by hand: 8 for the eight characters of the name. The hex escape
    // ends at M only because M is no hex digit; a name beginning with a to f would be drawn into
    // it.
    const unsigned char name[] = "\x08My alias";
    ASSERT_EQ(noErr, AddAliasComponentToFile(fTarget, kAliasSubtype, kMaker, 0x4, &fFile, name));
    EXPECT_EQ(0, CountAliases()); // written, not registered
    // The file as QuickTime reads it: its resources are QuickTime's, on its heap.
    const short ref = QTMLFSpOpenResFile(&fFile, fsRdPerm);
    ASSERT_GT(ref, 0);
    // The search covers only the current resource file, which is the one just opened, and indexes
    // start at 1.
    Handle alias = QTMLGet1IndResource(FOUR_CHAR_CODE("thga"), 1);
    ASSERT_NE(nullptr, alias);
    short id = 0;
    ResType type = 0;
    // The id is chosen when the alias is written, so it has to be read back before the expected
    // bytes can be put together.
    QTMLGetResInfo(alias, &id, &type, nullptr);
    // The layout is a 20-byte description of the alias, four 6-byte references of type and id
    // (code, name, info, icon) and a 20-byte description of the target: 20 + 24 + 20 = 64. Numbers
    // are stored high byte first.
    const std::vector<UInt8> expected = {
        's',       'c', 'd', 'i', 'a',
        'l',       'i', 's', 'K', 'V',
        'M',       'L', 0,   0,   0,
        4,         0,   0,   0,   0, // the alias
        0,         0,   0,   0,   0,
        0, // no code
        'S',       'T', 'R', ' ', UInt8(UInt16(id) >> 8),
        UInt8(id), // its name
        0,         0,   0,   0,   0,
        0,         0,   0,   0,   0,
        0,         0, // info, icon
        's',       'c', 'd', 'i', 'i',
        'm',       'a', 'g', 'a', 'p',
        'p',       'l', 0,   0,   0,
        0,         0,   0,   0,   0, // the target
    };
    ASSERT_EQ(64, QTMLGetHandleSize(alias));
    EXPECT_EQ(expected,
              std::vector<UInt8>(reinterpret_cast<UInt8*>(*alias), reinterpret_cast<UInt8*>(*alias) + 64));
    // The name is a string resource stored under the same id as the alias.
    Handle text = QTMLGet1Resource(FOUR_CHAR_CODE("STR "), id);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("My alias", Text(text));

    Component registered = RegisterComponentResource(reinterpret_cast<ComponentResourceHandle>(alias), false);
    ASSERT_NE(nullptr, registered);
    Handle own = QTMLNewHandle(0), info = QTMLNewHandle(0);
    // A null description is accepted. Name and info are settled separately: the alias has its own
    // name, which is kept, but no info, which therefore comes from the target.
    ASSERT_EQ(noErr, Vtx_GetComponentInfo(registered, nullptr, own, info, nullptr));
    EXPECT_EQ("My alias", Text(own)); // its own name stays
    EXPECT_EQ("Chooses image compression settings", Text(info));
    QTMLDisposeHandle(own);
    QTMLDisposeHandle(info);
    // Closing the file releases the resources loaded from it, so alias and text are not disposed
    // by hand and must not be used after this.
    QTMLCloseResFile(ref);
}

TEST_F(ComponentUtilsTest, UnregisteringByDescriptionTakesTheAliasesFirst) {
    Component a = nullptr, b = nullptr;
    ASSERT_EQ(noErr, RegisterAliasOfComponent(&a, fTarget, kAliasSubtype, 0, &fFile, false));
    ASSERT_EQ(noErr, RegisterAliasOfComponent(&b, fTarget, kAliasSubtype, 0, &fFile, false));
    // Registering the same alias twice gives two separate components, and one call must remove
    // both.
    EXPECT_NE(a, b);
    EXPECT_EQ(2, CountAliases());
    const ComponentDescription aliases = {StandardCompressionType, kAliasSubtype, 0, 0, 0};
    EXPECT_EQ(noErr, UnregisterComponents(&aliases));
    EXPECT_EQ(0, CountAliases());
    // The old reference is no longer valid, which confirms that the component itself is gone and
    // not just missing from the count.
    EXPECT_EQ(invalidComponentID, UnregisterComponent(a));
    const ComponentDescription none = {FOUR_CHAR_CODE("none"), 0, 0, 0, 0};
    // A description that matches nothing counts as success.
    EXPECT_EQ(noErr, UnregisterComponents(&none));
}

TEST_F(ComponentUtilsTest, AliasesNeedATargetAndAWritableFile) {
    Component alias = nullptr;
    EXPECT_EQ(paramErr, RegisterAliasOfComponent(nullptr, fTarget, kAliasSubtype, 0, &fFile, false));
    EXPECT_EQ(paramErr, RegisterAliasOfComponent(&alias, nullptr, kAliasSubtype, 0, &fFile, false));
    EXPECT_EQ(paramErr, RegisterAliasOfComponent(&alias, fTarget, kAliasSubtype, 0, nullptr, false));
    EXPECT_EQ(paramErr, AddAliasComponentToFile(nullptr, kAliasSubtype, kMaker, 0, &fFile, nullptr));
    FSSpec missing = {};
    // This file is never created. The spec is well formed, so the failure below comes from the
    // file and not from the argument check.
    EXPECT_EQ(fnfErr, TBFiles_PathToFSSpec((fDir / "missing.rsrc").string().c_str(), &missing));
    EXPECT_NE(noErr, RegisterAliasOfComponent(&alias, fTarget, kAliasSubtype, 0, &missing, false));
    EXPECT_EQ(nullptr, alias);
    // The address of an unrelated variable stands in for a component that was never registered; it
    // has to be recognised as such and refused.
    EXPECT_EQ(invalidComponentID, RegisterAliasOfComponent(&alias, reinterpret_cast<Component>(&missing),
                                                           kAliasSubtype, 0, &fFile, false));
    // None of the refused calls may leave an alias registered.
    EXPECT_EQ(0, CountAliases());
}

TEST_F(ComponentUtilsTest, OpeningByDescriptionFindsTheFirstMatch) {
    ComponentInstance ci = nullptr;
    EXPECT_EQ(cantFindHandler, GetAComponentInstance(&ci, FOUR_CHAR_CODE("none"), 0, 0));
    // A zero subtype and manufacturer match any component of the type.
    ASSERT_EQ(noErr, GetAComponentInstance(&ci, StandardCompressionType, 0, 0));
    EXPECT_NE(nullptr, ci);
    EXPECT_EQ(noErr, CloseComponent(ci));
}

TEST_F(ComponentUtilsTest, TheEffectTypeIsTheRootWhatAtom) {
    QTAtomContainer params = nullptr;
    ASSERT_EQ(noErr, QTNewAtomContainer(&params));
    EXPECT_EQ(0u, GetWhatFromEffectParams(params));
    // Atom data is big-endian, so the bytes are given one by one. The result is compared with a
    // native constant, so a little-endian host must swap them when reading.
    const UInt8 what[] = {'d', 'i', 's', 's'};
    // Parent 0 is the container's root; the atom gets id 1 and index 1.
    ASSERT_EQ(noErr, QTInsertChild(params, 0, FOUR_CHAR_CODE("what"), 1, 1, 4, what, nullptr));
    EXPECT_EQ(FOUR_CHAR_CODE("diss"), GetWhatFromEffectParams(params));
    EXPECT_EQ(0u, GetWhatFromEffectParams(nullptr));
    EXPECT_TRUE(EffectsListTypeAtomIsInBigEndian());
    EXPECT_EQ(noErr, QTDisposeAtomContainer(params));
}

TEST(TargetedComponentsTest, DisposingARecordFreesItsArray) {
    TBControl_Reset();
    const long before = TBMem_LivePointers();
    // The record and its array are two separate blocks of the host heap, as
    // DisposeTargetedComponentsRecPtr frees both. A null record is accepted as well.
    auto* record = reinterpret_cast<TargetedComponentsRecPtr>(NewPtrClear(sizeof(TargetedComponentsRec)));
    record->count = 2;
    record->components = reinterpret_cast<Component*>(NewPtrClear(2 * sizeof(Component)));
    DisposeTargetedComponentsRecPtr(record);
    DisposeTargetedComponentsRecPtr(nullptr);
    EXPECT_EQ(before, TBMem_LivePointers());
}

} // namespace

TEST(ComponentUtilsEffectsTest, EffectsCountTheirSources) {
    TBControl_Reset();
    const struct {
        OSType effect;
        OSErr result;
        long sources;
    } cases[] = {{FOUR_CHAR_CODE("dslv"), noErr, 2},
                 {FOUR_CHAR_CODE("blur"), noErr, 1},
                 {FOUR_CHAR_CODE("fire"), noErr, 0}, // no 'srcs' atom
                 {FOUR_CHAR_CODE("none"), OSErr(-2003), 0}};
    for (const auto& c : cases) {
        // Starting at -1 shows that the count is written in every case: 0 then means a reported
        // zero, also when the effect is not found.
        long sources = -1;
        EXPECT_EQ(c.result, GetMaxEffectSources(c.effect, &sources));
        EXPECT_EQ(c.sources, sources);
    }
    EXPECT_EQ(paramErr, GetMaxEffectSources(FOUR_CHAR_CODE("dslv"), nullptr));
    TBControl_Reset();
}
