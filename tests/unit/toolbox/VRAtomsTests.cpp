// The QT atom containers of QuickTime VR data: read back as written, bounded by each atom's size,
// and the nodes and world records read from them.
#include <gtest/gtest.h>

#include "internal/ByteOrder.h"
#include "quicktime/format/VRAtoms.h"
#include "tests/fixtures/MovieVRFixtures.h"

namespace {

using tb::qtf::VRAtom;

TEST(VRAtoms, AContainerIsReadBackAsWritten) {
    VRAtom root;
    // Both children share a type and differ in id, so a lookup must match the two together. The
    // second has neither data nor children, which checks that an empty atom survives the round
    // trip.
    VRAtom parent{0x70617274, 7, {}, {VRAtom{0x6C656166, 3, {1, 2, 3}, {}}, VRAtom{0x6C656166, 4, {}, {}}}};
    root.children.push_back(parent);
    const std::vector<uint8_t> bytes = tb::qtf::WriteAtomContainer(root);
    VRAtom read;
    ASSERT_TRUE(tb::qtf::ReadAtomContainer(bytes.data(), bytes.size(), read));
    const VRAtom* p = read.Child(0x70617274, 7);
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(2u, p->ChildrenOf(0x6C656166).size());
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), p->Child(0x6C656166, 3)->data);
    EXPECT_EQ(nullptr, p->Child(0x6C656166, 5));
}

TEST(VRAtoms, DamagedContainersAreRefused) {
    // The last check of this test reads these same bytes with success, which shows that the
    // refusals come from the damage and not from the fixture.
    const fixtures::Bytes good =
        fixtures::VRNodeInfo(fixtures::VRNodeSpec{1, fixtures::Code("pano"), "a", "", {}});
    struct Case {
        const char* what;
        // Zero means that nothing is overwritten.
        size_t at; // where a 32-bit value is put
        uint32_t value;
        size_t cut; // bytes kept (0: all)
    };
    // The root's size is at 12, its type at 16 and its first child's size at 32. The root's head
    // thus takes 20 bytes, and a size of 8 cannot even cover it.
    const Case cases[] = {
        {"the root sized past the end", 12, 0xFFFF, 0},   {"the root smaller than its head", 12, 8, 0},
        {"a child sized past its parent", 32, 0x1000, 0}, {"not a 'sean' root", 16, 0x41424344, 0},
        {"cut inside the node header", 0, 0, 40},         {"only the container head", 0, 0, 12},
    };
    for (const Case& c : cases) {
        // Damage goes into a fresh copy, so one case does not affect the next.
        fixtures::Bytes b = good;
        if (c.at) fixtures::PutBE32(b, c.at, c.value);
        if (c.cut) b.resize(c.cut);
        tb::qtf::VRNode node;
        EXPECT_FALSE(tb::qtf::ReadVRNode(b.data(), b.size(), node)) << c.what;
    }
    tb::qtf::VRNode node;
    EXPECT_FALSE(tb::qtf::ReadVRNode(nullptr, 0, node));
    EXPECT_TRUE(tb::qtf::ReadVRNode(good.data(), good.size(), node));
}

TEST(VRAtoms, ANodeGivesItsHotSpotsWithTheirLinksAndURLs) {
    fixtures::VRHotSpotSpec link;
    link.id = 3;
    link.top = 1;
    link.left = 2;
    link.bottom = 30;
    link.right = 40;
    link.destination = 9;
    fixtures::VRHotSpotSpec url;
    url.id = 4;
    url.type = fixtures::Code("url ");
    url.url = "http://example.com/";
    const fixtures::Bytes bytes =
        fixtures::VRNodeInfo(fixtures::VRNodeSpec{8, fixtures::Code("obje"), "", "", {link, url}});
    tb::qtf::VRNode node;
    ASSERT_TRUE(tb::qtf::ReadVRNode(bytes.data(), bytes.size(), node));
    EXPECT_EQ(8u, node.id);
    EXPECT_EQ(fixtures::Code("obje"), node.type);
    // Hot spots keep the order in which they were written: the link comes first, the URL second.
    ASSERT_EQ(2u, node.hotSpots.size());
    EXPECT_EQ(9u, node.hotSpots[0].destination);
    // Index 3 is the right edge, as the rectangle is stored as top, left, bottom, right.
    EXPECT_EQ(40, node.hotSpots[0].rect[3]);
    EXPECT_EQ(std::string("http://example.com/"),
              std::string(node.hotSpots[1].url.begin(), node.hotSpots[1].url.end()));
    // The node also keeps the whole container, byte for byte, beside the parsed fields.
    EXPECT_EQ(bytes, node.info);
}

} // namespace
