// The QuickTime VR structure readers on written VR movies: the world header and its counts, node
// headers, names and comments, hot-spot records, types, links, URLs and strings, and damaged or
// missing atoms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "AtomContainers.h"
#include "MacErrors.h"
#include "MovieController.h"
#include "QTML.h"
#include "QuickTime.h"
#include "ToolboxControl.h"
#include "movie/VRReaders.h"
#include "movie/VRUtils.h"
#include "tests/fixtures/MovieVRFixtures.h"

namespace {

using fixtures::Code;
using fixtures::VRHotSpotSpec;
using fixtures::VRNodeSpec;

// Copies as many bytes as the handle's size says, so zero bytes inside a string atom's head
// survive into the comparison. A null handle becomes the text "<null>", which makes a failed
// lookup show up as a readable mismatch instead of a null dereference.
std::string Chars(Handle h) {
    return h ? std::string(*h, size_t(QTMLGetHandleSize(h))) : std::string("<null>");
}

// Each test reads a complete movie built in memory. The builder's bytes go into fData, a handle
// data reference opens them as fMovie, and the controller and the VR track together give fVR, the
// instance the readers take. A fatal failure in SetUp skips the test body but still runs TearDown,
// so the members start null and most are checked before they are released.
class VRReadersTest : public ::testing::Test {
protected:
    // Node 10 ("hall", comment "entry") with a link (5, to 20, named "door") and a URL hot spot (6,
    // unnamed); node 20 an object with nothing. The VR track is the third track.
    void SetUp() override {
        TBControl_Reset();
        ASSERT_EQ(noErr, EnterMovies());
        fixtures::MovieBuilder b;
        // The video and sound tracks come first to push the VR track to third place. The track
        // lookup then has to pass over other media, which the check on track 3 below confirms.
        b.AddVideoTrack(100, 50).Frame(0x808080, 600);
        b.AddSoundTrack(1000).Samples(600, 1, 1);
        VRHotSpotSpec link;
        link.id = 5;
        link.right = link.bottom = 20;
        // The destination is the ID of the other node added below, so the link reader has a value
        // that differs from both the hot spot's ID and its own node's.
        link.destination = 20;
        link.name = "door";
        link.comment = "to the garden";
        VRHotSpotSpec url;
        // No name or comment is set here, which gives the name reader a hot spot whose name is
        // missing.
        url.id = 6;
        url.type = Code("url ");
        url.url = "http://example.com/";
        // Node 20 has empty texts and no hot spots, so every "nothing there" case can be tested on
        // a node that does exist.
        fixtures::AddVRTrack(b, {VRNodeSpec{10, Code("pano"), "hall", "entry", {link, url}},
                                 VRNodeSpec{20, Code("obje"), "", "", {}}});
        fixtures::Bytes bytes = b.Build();
        fData = QTMLNewHandle(Size(bytes.size()));
        std::memcpy(*fData, bytes.data(), bytes.size());
        // A handle data reference holds the value of the data handle, not the movie's bytes. That
        // is why sizeof(Handle) bytes are copied from the address of fData.
        Handle ref = QTMLNewHandle(sizeof(Handle));
        std::memcpy(*ref, &fData, sizeof(Handle));
        short id = 0;
        ASSERT_EQ(noErr, NewMovieFromDataRef(&fMovie, 0, &id, ref, HandleDataHandlerSubType));
        // The reference is only needed for the call that opens the movie. fData itself must stay,
        // because the movie's media are still read from it.
        QTMLDisposeHandle(ref);
        const Rect r = {0, 0, 200, 200};
        fController = NewMovieController(fMovie, &r, mcTopLeftMovie);
        ASSERT_NE(nullptr, fController);
        Track vrTrack = VRUtils_GetFirstVRTrack(fMovie);
        ASSERT_EQ(GetMovieIndTrack(fMovie, 3), vrTrack) << "the first VR track is the third track";
        ASSERT_EQ(noErr, QTVRGetQTVRInstance(&fVR, vrTrack, fController));
        ASSERT_NE(nullptr, fVR);
    }
    // Release runs against the order of creation: the controller uses the movie and the movie
    // reads from fData, so the data handle goes last, before ExitMovies.
    void TearDown() override {
        if (fController) DisposeMovieController(fController);
        if (fMovie) DisposeMovie(fMovie);
        if (fData) QTMLDisposeHandle(fData);
        ExitMovies();
        TBControl_Reset();
    }

    Handle fData = nullptr;
    Movie fMovie = nullptr;
    MovieController fController = nullptr;
    QTVRInstance fVR = nullptr;
};

TEST_F(VRReadersTest, WorldHeaderGivesTheDefaultNodeAndTheNodeTable) {
    QTVRWorldHeaderAtom header;
    ASSERT_EQ(noErr, VRUtils_GetVRWorldHeaderAtomData(fVR, &header));
    // The header is handed out as it is stored, so its fields need VRUtils_FieldValue. Read
    // directly on a little-endian machine, the ID 10 (bytes 0, 0, 0, 10) would come out as
    // 167772160. VRUtils_GetDefaultNodeID gives the converted value.
    EXPECT_EQ(10u, VRUtils_FieldValue(header.defaultNodeID)) << "stored big-endian";
    EXPECT_EQ(10u, VRUtils_GetDefaultNodeID(fVR));
    EXPECT_EQ(0u, VRUtils_GetSceneFlags(fVR));
    EXPECT_EQ(nullptr, VRUtils_GetSceneName(fVR)) << "a world without a name";

    Handle ids = QTMLNewHandle(0);
    ASSERT_EQ(2u, VRUtils_GetNodeCount(fVR, ids));
    // The call resizes the empty handle to hold the list: two IDs of 4 bytes each make 8.
    ASSERT_EQ(8, QTMLGetHandleSize(ids));
    // The same index reader serves node lists and hot-spot lists, since both are packed 4-byte
    // IDs. Indexes start at 0, and -1 reports an index out of range or a null argument.
    EXPECT_EQ(10, VRUtils_GetHotSpotIDByIndex(fVR, ids, 0));
    EXPECT_EQ(20, VRUtils_GetHotSpotIDByIndex(fVR, ids, 1));
    EXPECT_EQ(-1, VRUtils_GetHotSpotIDByIndex(fVR, ids, 2)) << "an index equal to the count";
    EXPECT_EQ(-1, VRUtils_GetHotSpotIDByIndex(fVR, nullptr, 0));
    EXPECT_EQ(-1, VRUtils_GetHotSpotIDByIndex(nullptr, ids, 0));
    QTMLDisposeHandle(ids);
    // A null handle asks for the count alone.
    EXPECT_EQ(2u, VRUtils_GetNodeCount(fVR, nullptr));
}

TEST_F(VRReadersTest, NodeHeadersTypesNamesAndComments) {
    QTVRNodeHeaderAtom header;
    ASSERT_EQ(noErr, VRUtils_GetNodeHeaderAtomData(fVR, 10, &header));
    EXPECT_EQ(10u, VRUtils_FieldValue(header.nodeID));
    OSType type = 0;
    EXPECT_EQ(noErr, VRUtils_GetNodeType(fVR, 20, &type));
    EXPECT_EQ(OSType(Code("obje")), type);
    Handle name = QTMLNewHandle(0), comment = QTMLNewHandle(0);
    EXPECT_EQ(noErr, VRUtils_GetNodeInfo(fVR, 10, &type, name, comment));
    EXPECT_EQ(OSType(Code("pano")), type);
    EXPECT_EQ("hall", Chars(name));
    EXPECT_EQ("entry", Chars(comment));
    // The handle gets known text first, so a call that leaves it alone can be told from one that
    // empties it. The null comment handle in the next call shows that a caller may skip a text it
    // doesn't want.
    QTMLSetHandleSize(name, 3);
    std::memcpy(*name, "old", 3);
    EXPECT_EQ(noErr, VRUtils_GetNodeInfo(fVR, 20, &type, name, nullptr));
    EXPECT_EQ("old", Chars(name)) << "a node without a name leaves the handle alone";
    QTMLDisposeHandle(name);
    QTMLDisposeHandle(comment);

    // Unlike VRUtils_GetNodeInfo, which puts the bare text into the caller's handle, this returns
    // a new handle with the whole atom, and the caller disposes it.
    Handle whole = VRUtils_GetNodeName(fVR, 10);
    ASSERT_NE(nullptr, whole);
    // The explicit length is needed because the literal starts with zero bytes, and without it the
    // string would end at once. The head takes 4 bytes and "hall" another 4, which makes 8.
    EXPECT_EQ(std::string("\0\0\0\4hall", 8), Chars(whole)) << "the string atom with its head";
    QTMLDisposeHandle(whole);
    whole = VRUtils_GetNodeComment(fVR, 10);
    EXPECT_EQ(std::string("\0\0\0\5entry", 9), Chars(whole));
    QTMLDisposeHandle(whole);
    EXPECT_EQ(nullptr, VRUtils_GetNodeName(fVR, 20));
}

TEST_F(VRReadersTest, HotSpotCountsRecordsTypesAndLinks) {
    Handle ids = QTMLNewHandle(0);
    ASSERT_EQ(2u, VRUtils_GetHotSpotCount(fVR, 10, ids));
    EXPECT_EQ(5, VRUtils_GetHotSpotIDByIndex(fVR, ids, 0));
    EXPECT_EQ(6, VRUtils_GetHotSpotIDByIndex(fVR, ids, 1));
    // The handle still holds the two IDs of node 10. Counting a node without hot spots must shrink
    // it to 0, or a caller would read stale IDs.
    EXPECT_EQ(0u, VRUtils_GetHotSpotCount(fVR, 20, ids));
    EXPECT_EQ(0, QTMLGetHandleSize(ids));
    QTMLDisposeHandle(ids);

    QTVRHotSpotInfoAtom info;
    ASSERT_EQ(noErr, VRUtils_GetHotSpotAtomData(fVR, 10, 5, &info));
    // The record keeps its stored byte order and needs VRUtils_FieldValue, while
    // VRUtils_GetHotSpotType below returns a value ready to compare.
    EXPECT_EQ(OSType(Code("link")), VRUtils_FieldValue(info.hotSpotType));
    OSType type = 0;
    EXPECT_EQ(noErr, VRUtils_GetHotSpotType(fVR, 10, 6, &type));
    EXPECT_EQ(OSType(Code("url ")), type);
    // The start value 9 is neither the link's target nor 0, so the write on success and the
    // clearing on failure both show.
    UInt32 to = 9;
    EXPECT_EQ(noErr, VRUtils_GetHotSpotNodeLink(fVR, 10, 5, &to));
    EXPECT_EQ(20u, to);
    EXPECT_EQ(cannotFindAtomErr, VRUtils_GetHotSpotNodeLink(fVR, 10, 6, &to)) << "a URL hot spot has no link";
    EXPECT_EQ(0u, to);
    EXPECT_EQ(cannotFindAtomErr, VRUtils_GetHotSpotType(fVR, 10, 99, &type));
    EXPECT_EQ(OSType(Code("undf")), type);
}

TEST_F(VRReadersTest, HotSpotNamesCommentsAndURLs) {
    Handle url = QTMLNewHandle(0);
    // The URL arrives as bare text in the caller's handle, without the 4-byte head that the name
    // and comment readers keep.
    EXPECT_EQ(noErr, VRUtils_GetHotSpotURLLink(fVR, 10, 6, url));
    EXPECT_EQ("http://example.com/", Chars(url));
    EXPECT_EQ(cannotFindAtomErr, VRUtils_GetHotSpotURLLink(fVR, 10, 5, url));
    QTMLDisposeHandle(url);

    Handle name = VRUtils_GetHotSpotName(fVR, 10, 5);
    EXPECT_EQ(std::string("\0\0\0\4door", 8), Chars(name));
    QTMLDisposeHandle(name);
    Handle comment = VRUtils_GetHotSpotComment(fVR, 10, 5);
    // The escape \15 is octal for 13, the length of "to the garden". With the 4 bytes of the head
    // that makes 17.
    EXPECT_EQ(std::string("\0\0\0\15to the garden", 17), Chars(comment));
    QTMLDisposeHandle(comment);
    EXPECT_EQ(nullptr, VRUtils_GetHotSpotName(fVR, 10, 6)) << "a name ID of 0 is no name";

    OSType type = 0;
    Handle n = QTMLNewHandle(0), c = QTMLNewHandle(0);
    // The combined reader strips the heads, so the same name that came back as 8 bytes above is
    // just "door" here.
    EXPECT_EQ(noErr, VRUtils_GetHotSpotInfo(fVR, 10, 5, &type, n, c));
    EXPECT_EQ(OSType(Code("link")), type);
    EXPECT_EQ("door", Chars(n));
    EXPECT_EQ("to the garden", Chars(c));
    QTMLDisposeHandle(n);
    QTMLDisposeHandle(c);
}

TEST_F(VRReadersTest, MissingNodesAndNullArgumentsAreRefused) {
    QTVRNodeHeaderAtom header;
    // For a node that isn't there only the failure is fixed, not the code. Null arguments must
    // give paramErr exactly.
    EXPECT_NE(noErr, VRUtils_GetNodeHeaderAtomData(fVR, 99, &header));
    EXPECT_EQ(paramErr, VRUtils_GetNodeHeaderAtomData(nullptr, 10, &header));
    EXPECT_EQ(paramErr, VRUtils_GetVRWorldHeaderAtomData(fVR, nullptr));
    // These two return a plain number with no room for an error, so 0 stands for failure.
    EXPECT_EQ(0u, VRUtils_GetNodeCount(nullptr, nullptr));
    EXPECT_EQ(0u, VRUtils_GetDefaultNodeID(nullptr));
    OSType type = 0;
    EXPECT_NE(noErr, VRUtils_GetNodeType(fVR, 99, &type));
    EXPECT_EQ(OSType(Code("????")), type);
}

// String atoms built by hand: the 16-bit length at offset 2 bounds the copy.
TEST(VRStringAtomTest, StringAtomsAreReadWithinTheirOwnSize) {
    TBControl_Reset();
    QTAtomContainer container = nullptr;
    ASSERT_EQ(noErr, QTNewAtomContainer(&container));
    // The length 3 plus the 4 bytes of the head equals the atom's 7 bytes, so the text fits
    // exactly.
    const UInt8 good[] = {0, 0, 0, 3, 'a', 'b', 'c'};
    // Six bytes less the head leave room for 2 characters, while the length field says 9.
    const UInt8 longer[] = {0, 0, 0, 9, 'a', 'b'}; // claims more than it holds
    // Two bytes end before the length field begins, so the size has to be checked before the
    // length is read.
    const UInt8 shortHead[] = {0, 0};
    const QTAtomType vrsg = Code("vrsg");
    ASSERT_EQ(noErr,
              QTInsertChild(container, kParentAtomIsContainer, vrsg, 1, 0, sizeof good, good, nullptr));
    ASSERT_EQ(noErr,
              QTInsertChild(container, kParentAtomIsContainer, vrsg, 2, 0, sizeof longer, longer, nullptr));
    ASSERT_EQ(noErr, QTInsertChild(container, kParentAtomIsContainer, vrsg, 3, 0, sizeof shortHead, shortHead,
                                   nullptr));
    Handle text = QTMLNewHandle(0);
    // The intact atom is read first, so the handle holds "abc" and the failing calls that follow
    // have something to spoil.
    EXPECT_EQ(noErr, VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 1, text));
    EXPECT_EQ("abc", Chars(text));
    EXPECT_EQ(invalidAtomErr, VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 2, text));
    EXPECT_EQ(invalidAtomErr, VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 3, text));
    EXPECT_EQ("abc", Chars(text)) << "damaged atoms leave the handle alone";
    // An absent string counts as success, unlike a damaged one. A caller that must tell "absent"
    // from "read" has to look at the handle, which stays as it was.
    EXPECT_EQ(noErr, VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 7, text)) << "absent";
    EXPECT_EQ("abc", Chars(text));
    EXPECT_EQ(paramErr, VRUtils_GetStringFromAtom(nullptr, kParentAtomIsContainer, 1, text));
    EXPECT_EQ(paramErr, VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 1, Handle(nullptr)));
    // The form without a handle argument returns a new handle with the head still in place, or
    // null when the atom is absent.
    Handle whole = VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 1);
    EXPECT_EQ(std::string("\0\0\0\3abc", 7), Chars(whole));
    QTMLDisposeHandle(whole);
    EXPECT_EQ(nullptr, VRUtils_GetStringFromAtom(container, kParentAtomIsContainer, 7));
    QTMLDisposeHandle(text);
    QTDisposeAtomContainer(container);
    TBControl_Reset();
}

} // namespace
