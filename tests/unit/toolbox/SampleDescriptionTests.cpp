// The sample descriptions the movie-file writer makes for sound and compressed video, and the decoder
// configuration carried in their extension atoms, read back from whole and from damaged bytes.
#include <gtest/gtest.h>

#include "internal/ByteOrder.h"
#include "quicktime/format/SampleDescriptions.h"

namespace {

using namespace tb::qtf;

// Descriptions are built from format fields and then checked as big-endian values at fixed
// offsets. Extension atoms follow the fixed fields: SoundFieldsEnd finds that point in a sound
// description, kImageFieldsEnd marks it in an image description, and DescriptionExtension looks
// from there for an atom by type and answers its contents without the header. EsdsDecoderConfig
// takes those contents in turn. Absent or damaged data gives empty Bytes.
TEST(SampleDescriptions, SoundDescriptionsOfUncompressedAndCompressedSound) {
    SoundFormat pcm;
    pcm.format = FCC("sowt");
    pcm.channels = 2;
    pcm.sampleSize = 16;
    pcm.sampleRate = 22050;
    Bytes d = SoundDescriptionBytes(pcm);
    ASSERT_EQ(36u, d.size());
    EXPECT_EQ(36u, tb::ReadBE32(d.data()));
    EXPECT_EQ(FCC("sowt"), tb::ReadBE32(d.data() + 4));
    EXPECT_EQ(1, tb::ReadBE16(d.data() + 14)) << "the first data reference";
    EXPECT_EQ(0, tb::ReadBE16(d.data() + 16)) << "version 0";
    EXPECT_EQ(2, tb::ReadBE16(d.data() + 24));
    EXPECT_EQ(16, tb::ReadBE16(d.data() + 26));
    // The rate is 16.16 fixed point, with the whole hertz in the upper half: 22050 is stored as
    // 0x56220000.
    EXPECT_EQ(22050u << 16, tb::ReadBE32(d.data() + 32));

    SoundFormat aac;
    aac.format = FCC("mp4a");
    aac.compressed = true;
    aac.framesPerPacket = 1024;
    aac.sampleRate = 96000; // beyond what 16.16 holds
    const Bytes config = {0x12, 0x10};
    d = SoundDescriptionBytes(aac, EsdsAtom(0x40, 0x05, config));
    EXPECT_EQ(1, tb::ReadBE16(d.data() + 16)) << "version 1: the packet fields follow";
    EXPECT_EQ(0xFFFE, tb::ReadBE16(d.data() + 28)) << "compression id -2";
    // 96000 needs 17 bits, so the whole part is held at 65535 instead of wrapping to 30464.
    EXPECT_EQ(0xFFFFu << 16, tb::ReadBE32(d.data() + 32));
    EXPECT_EQ(1024u, tb::ReadBE32(d.data() + 36));
    // Version 1 adds four 32-bit packet fields to the 36 bytes of version 0, so extensions start
    // at 52.
    EXPECT_EQ(52u, SoundFieldsEnd(d));
    const Bytes esds = DescriptionExtension(d, SoundFieldsEnd(d), FCC("esds"));
    EXPECT_EQ(config, EsdsDecoderConfig(esds.data(), esds.size()));
    // The size field must count the extension too.
    EXPECT_EQ(d.size(), tb::ReadBE32(d.data()));
}

TEST(SampleDescriptions, ImageDescriptionsCarryTheirNameSizeAndExtensions) {
    const Bytes avcC = {1, 0x64, 0, 0x1F, 0xFF};
    Bytes d = ImageDescriptionBytes(FCC("avc1"), 320, 240, "H.264", 24, AtomBytes(FCC("avcC"), avcC));
    // 86 bytes of fixed fields, 8 for the atom's size and type, and 5 of configuration make 99.
    ASSERT_EQ(86u + 8 + avcC.size(), d.size());
    EXPECT_EQ(FCC("avc1"), tb::ReadBE32(d.data() + 4));
    EXPECT_EQ(320, tb::ReadBE16(d.data() + 32));
    EXPECT_EQ(240, tb::ReadBE16(d.data() + 34));
    // The name is a Pascal string, its length at 50 and its characters from 51.
    EXPECT_EQ(5, d[50]);
    EXPECT_EQ("H.264", std::string(reinterpret_cast<const char*>(d.data() + 51), 5));
    EXPECT_EQ(24, tb::ReadBE16(d.data() + 82));
    EXPECT_EQ(0xFFFF, tb::ReadBE16(d.data() + 84)) << "no colour table";
    EXPECT_EQ(avcC, DescriptionExtension(d, kImageFieldsEnd, FCC("avcC")));
    EXPECT_TRUE(DescriptionExtension(d, kImageFieldsEnd, FCC("esds")).empty());
}

TEST(SampleDescriptions, DamagedExtensionsGiveNothing) {
    const Bytes config = {0, 0, 1, 0xB0, 1};
    Bytes esds = EsdsAtom(0x20, 0x04, config);
    // Skips the atom's size and type, as EsdsDecoderConfig is given the contents alone.
    const Bytes payload(esds.begin() + 8, esds.end());
    EXPECT_EQ(config, EsdsDecoderConfig(payload.data(), payload.size()));
    // Each shorter prefix, from no bytes to one byte missing, must be refused whole; a partial
    // configuration would not do.
    for (size_t cut = 0; cut < payload.size(); ++cut)
        EXPECT_TRUE(EsdsDecoderConfig(payload.data(), cut).empty()) << cut;
    EXPECT_TRUE(
        EsdsDecoderConfig(EsdsAtom(0x20, 0x04, {}).data() + 8, EsdsAtom(0x20, 0x04, {}).size() - 8).empty());
    Bytes d = ImageDescriptionBytes(FCC("mp4v"), 16, 16, "MPEG-4 Video", 24, esds);
    // Offset 86 is the size field of the first extension, right after the fixed fields.
    tb::WriteBE32(d.data() + 86, 0xFFFF); // an extension that claims more than there is
    EXPECT_TRUE(DescriptionExtension(d, kImageFieldsEnd, FCC("esds")).empty());
    // Three bytes end long before offset 86, so the search starts beyond the data.
    EXPECT_TRUE(DescriptionExtension(Bytes(3, 0), kImageFieldsEnd, FCC("esds")).empty());
}

} // namespace
