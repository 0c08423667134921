// Writes the starting corpus of every fuzz target, one folder per target below the given folder,
// from the test fixtures' builders: movies (plain, with user data, VR), pictures of every image
// kind, atom containers and area properties, resource files, forms and host blocks.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AtomContainers.h"
#include "MacMemory.h"
#include "movie/area/KavimoProps.h"
#include "resources/ResourceFork.h"
#include "tests/fixtures/AtomContainerFixtures.h"
#include "tests/fixtures/MovieFixtures.h"
#include "tests/fixtures/MovieVRFixtures.h"
#include "tests/fixtures/PictFixtures.h"
#include "tests/fixtures/StillFixtures.h"

namespace {

using fixtures::Bytes;
using fixtures::Code;

// Set once by main before the first Write, which puts it in front of each path it makes.
std::string gRoot;

// High byte first whatever the machine's own order: 0x0102 goes in as 1, 2.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
// High half first, so 7 goes in as 0, 0, 0, 7.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, uint16_t(v >> 16));
    Put16(b, uint16_t(v));
}
// The count in front is 16 bits wide, so a block has to stay below 65536 bytes for the count to
// match what follows it.
void Block(Bytes& b, const Bytes& block) {
    Put16(b, uint16_t(block.size()));
    b.insert(b.end(), block.begin(), block.end());
}

// The target's folder is made on each call and the result of mkdir is not looked at, since from
// the second seed on the folder is already there. If it could not be made, the write below fails
// and is reported, and the run goes on with the next seed.
void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string dir = gRoot + "/" + target;
    mkdir(dir.c_str(), 0777);
    if (!fixtures::WriteBytes(dir + "/" + name, bytes))
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", name.c_str());
}

// ---- movies

Bytes PlainMovie() {
    // The two frames' 300 add up to the 600 that the time scale and the text are given too. The
    // annotation after the frames is chained to the video track, so the same code occurs once in
    // the movie's user data and once in a track's.
    fixtures::MovieBuilder b;
    b.TimeScale(600)
        .Annotation(fixtures::TextCode("nam"), "clip")
        .Annotation(fixtures::TextCode("cpy"), "me", 1);
    b.AddVideoTrack(8, 6)
        .Frame(0x102030, 300)
        .Frame(0xFFFFFF, 300)
        .Annotation(fixtures::TextCode("nam"), "v");
    b.AddSoundTrack(8000).Samples(40, 1, 20);
    b.AddTextTrack().Text("hello", 600);
    return b.Build();
}

// Takes the paths PlainMovie leaves out: a selection, poster and preview, a track with edits, a
// track that is neither video, sound nor text, and a user data item of raw bytes.
Bytes EditedMovie() {
    fixtures::MovieBuilder b;
    b.MovieFirst(false).Selection(10, 20).Poster(5).Preview(0, 30).ControllerType(Code("none"));
    // In a QuickTime edit list a media time of -1 marks an empty edit, so the second edit shows
    // nothing. The third has a rate of 2 << 16, which is 2.0 as a Fixed.
    b.AddVideoTrack(4, 4).Frame(0x00FF00, 100).Edit(50, 0).Edit(50, -1).Edit(100, 0, 2 << 16);
    // Three samples at two per chunk leave the last chunk with a single one, and sample 2 is left
    // out of the sync samples.
    b.AddTrack(Code("tmcd")).Samples(3, 4, 10).ExplicitSizes().SamplesPerChunk(2).SyncSamples({1, 3});
    b.RawItem(Code("WLOC"), {0, 1, 0, 2});
    return b.Build();
}

Bytes VRMovie() {
    fixtures::MovieBuilder b;
    b.AddVideoTrack(16, 8).Frame(0x808080, 600);
    fixtures::VRHotSpotSpec link;
    // The destination 20 is the id of the second node below, so the link leads to a node the movie
    // holds. A change to either number has to be made in both places.
    link.id = 5, link.right = link.bottom = 8, link.destination = 20, link.name = "door",
    link.comment = "out";
    fixtures::VRHotSpotSpec url;
    // The code ends in a space because a type code has four characters.
    url.id = 6, url.type = Code("url "), url.url = "http://example.com/";
    fixtures::AddVRTrack(b, {fixtures::VRNodeSpec{10, Code("pano"), "hall", "entry", {link, url}},
                             fixtures::VRNodeSpec{20, Code("obje"), "", "", {}}});
    return b.Build();
}

// ---- pictures

std::vector<Bytes> Pictures() {
    using fixtures::PictBuilder;
    using fixtures::PictImage;
    // The order of the pictures matters: main names them by their place, pict0 to pict9, so one
    // added in the middle renames those after it.
    std::vector<Bytes> out;
    PictImage indexed;
    indexed.colors = fixtures::GreyColors(256);
    out.push_back(PictBuilder(2).HeaderOp().DefHilite().Clip(2, 4).IndexedImage(0x98, indexed).End().Bytes());
    out.push_back(PictBuilder(2).HeaderOp().IndexedImage(0x90, indexed).End().Bytes());
    PictImage bits;
    // One bit per pixel and no pixel map, so no colours are set for it.
    bits.pixMap = false, bits.pixelSize = 1;
    out.push_back(PictBuilder(1).IndexedImage(0x90, bits).End().Bytes());
    PictImage four;
    // Sixteen colours are just what four bits can name, so no pixel value lacks a colour. The
    // width of 20 is given again to the PictBuilder below, and the two have to agree.
    four.pixelSize = four.cmpSize = 4, four.colors = fixtures::DistinctColors(16), four.width = 20;
    out.push_back(PictBuilder(2, 2, 20).HeaderOp().IndexedImage(0x98, four).End().Bytes());
    PictImage direct;
    // Three components of 8 bits fill 24 of the pixel's 32 bits; in the 16-bit image below, three
    // of 5 bits fill 15 of 16.
    direct.pixelSize = 32, direct.cmpCount = 3, direct.cmpSize = 8;
    out.push_back(PictBuilder(2).HeaderOp().DirectImage(direct).End().Bytes());
    PictImage direct16;
    direct16.pixelSize = 16, direct16.cmpCount = 3, direct16.cmpSize = 5, direct16.width = 12;
    out.push_back(PictBuilder(2, 2, 12).HeaderOp().DirectImage(direct16).End().Bytes());
    out.push_back(
        PictBuilder(2).HeaderOp().CompressedImage(8, 0, 0, 0, fixtures::GreyColors(4)).End().Bytes());
    // The compressed image above comes with a table of four greys; this one is given none.
    out.push_back(PictBuilder(2).HeaderOp().CompressedImage(32, -1).End().Bytes());
    // No pixel image at all, just comments, text and shapes, so a reader finds drawing operations
    // but no image to report.
    out.push_back(PictBuilder(2)
                      .HeaderOp()
                      .LongComment(100, {1, 2, 3})
                      .ShortComment(7)
                      .Text("hi")
                      .Line(0, 0, 2, 4)
                      .PaintRect(2, 4)
                      .End()
                      .Bytes());
    out.push_back(PictBuilder(1).Text("v1").PaintRect(2, 4).End().Bytes());
    return out;
}

// ---- atom containers, with a path in front for the atom target

Bytes Container() {
    using fixtures::AtomNode;
    // LIST has id 3 and name has id 5 though each is the first of its type, so a lookup by id and
    // one by position can't be mixed up unnoticed. The paths in main are written against these
    // types and ids and have to change with them.
    return fixtures::AtomContainerBytes(
        {AtomNode::Parent(
             Code("KVDI"), 1,
             {AtomNode::Long(Code("PLAC"), 1, 2), AtomNode::Long(Code("LOOP"), 1, 1),
              AtomNode::Text(Code("EVME"), 1, "method"),
              AtomNode::Parent(Code("LIST"), 3,
                               {AtomNode::Long(Code("ITEM"), 1, 7), AtomNode::Long(Code("ITEM"), 2, 8)})}),
         AtomNode::Text(Code("name"), 5, "x")});
}

// The path comes first behind a length byte, so it can have 255 characters at most. "/name?5"
// gives 7, the seven characters, then the op. The container needs no length because it runs to the
// end.
Bytes WithPath(const std::string& path, uint8_t op, const Bytes& container) {
    Bytes b;
    b.push_back(uint8_t(path.size()));
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(op);
    b.insert(b.end(), container.begin(), container.end());
    return b;
}

// An atom container is a handle, so its size is the handle's size. The bytes are copied out before
// the container is disposed of. On failure the result is empty, and the seeds made from it are
// still written.
Bytes DefaultProperties() {
    QTAtomContainer c = nullptr;
    if (CKavimoAreaProps::GetDefaultPropertiesContainer(&c) != noErr || !c) return {};
    Bytes b(reinterpret_cast<uint8_t*>(*c), reinterpret_cast<uint8_t*>(*c) + GetHandleSize(c));
    QTDisposeAtomContainer(c);
    return b;
}

// ---- resource files, forms, lists

Bytes ResourceFile() {
    tb::ResourceFork fork;
    tb::ResourceEntry a;
    // The data is a string list: a 16-bit count of 2, then "one" and "two", each behind its length
    // byte.
    a.type = Code("STR#"), a.id = 128, a.data = {0, 2, 3, 'o', 'n', 'e', 3, 't', 'w', 'o'};
    tb::ResourceEntry b;
    b.type = Code("FO4D"), b.id = 129, b.hasName = true, b.name = "Form", b.data = {'F', 'O', 'R', 'M'};
    tb::ResourceEntry c;
    // A negative id, a name, an attribute and no data, next to an entry of the same type that has
    // data but no name.
    c.type = Code("STR#"), c.id = -1, c.hasName = true, c.name = "x", c.attributes = 0x20;
    fork.resources = {a, c, b};
    Bytes out;
    tb::WriteResourceFork(fork, out);
    return out;
}

// The size written is that of the data without the padding byte, which keeps the next atom on an
// even offset. The 17 bytes of FLAG are announced as 17 but take 18, so that atom is 26 bytes
// long. The type has to have four characters, as exactly four are copied.
void Atom(Bytes& b, const char* type, const Bytes& data) {
    b.insert(b.end(), type, type + 4);
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
}

Bytes Form() {
    Bytes body;
    Atom(body, "FONT", {0, 3, 0, 12, 0, 0, 0, 0, 0, 1});
    Atom(body, "FLAG", Bytes(17, 1));
    for (const char* name : {"bOK", "vText", "aLabels"}) {
        // Ten fixed bytes, then the name behind its length byte. "bOK" makes 11 + 3 = 14 bytes, an
        // even number, so no padding follows.
        Bytes o = {1, 0, 0, 10, 0, 10, 0, 30, 0, 110, uint8_t(std::string(name).size())};
        o.insert(o.end(), name, name + std::string(name).size());
        Atom(body, "OBJ ", o);
    }
    Bytes form = {'F', 'O', 'R', 'M'};
    // The size counts the four characters of LAYO and the atoms, but not FORM or itself: 116 bytes
    // of atoms give 120, in a form of 128 bytes.
    Put32(form, uint32_t(body.size() + 4));
    form.insert(form.end(), {'L', 'A', 'Y', 'O'});
    form.insert(form.end(), body.begin(), body.end());
    return form;
}

// One byte for the style set, then form, list and strings, each behind a 16-bit count; a reader
// has to take them in this order.
Bytes FormInput(uint8_t styleSet) {
    // A count of 2, then "42" and "Label", each behind its length byte.
    Bytes strings = {0, 2, 2, '4', '2', 5, 'L', 'a', 'b', 'e', 'l'};
    Bytes list;
    Put16(list, 2);
    Put32(list, 7);
    list.insert(list.end(), {3, 'o', 'n', 'e'});
    // A negative number in 32 bits goes in as FF FF FF FE. The text after it has 8 characters, as
    // its length byte says.
    Put32(list, uint32_t(-2));
    list.insert(list.end(), {8, ':', '4', '0', '0', ',', '1', ' ', 'x'});
    Bytes b = {styleSet};
    Block(b, Form());
    Block(b, list);
    Block(b, strings);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    gRoot = argv[1];
    // mkdir makes just the last folder of the path, so the folders above it have to exist.
    mkdir(gRoot.c_str(), 0777);
    const Bytes movies[] = {PlainMovie(), EditedMovie(), VRMovie()};
    for (size_t i = 0; i < 3; ++i) {
        Write("movie_file", "movie" + std::to_string(i), movies[i]);
        Write("vr", "movie" + std::to_string(i), movies[i]);
    }
    const std::vector<Bytes> pictures = Pictures();
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string name = "pict" + std::to_string(i);
        Write("pict_parse", name, pictures[i]);
        Write("pict_color_info", name, pictures[i]);
        Write("pict_scan", name, pictures[i]);
    }
    const Bytes container = Container();
    // The fourth path names an atom the container does not have, and the last names none at all,
    // so failed lookups are in the corpus too.
    const char* paths[] = {"/KVDI:1/PLAC:1", "/KVDI?1/LIST:1?3/ITEM:2", "/name?5", "/KVDI:1/NEWW:1", "/"};
    // The index is also the op byte, so the five paths bring ops 0 to 4; moving a path gives it
    // another op.
    for (size_t i = 0; i < sizeof paths / sizeof *paths; ++i)
        Write("atom_container", "path" + std::to_string(i), WithPath(paths[i], uint8_t(i), container));
    const Bytes props = DefaultProperties();
    Write("atom_container", "props", WithPath("/KVDI:1/EVME:1", 1, props));
    Write("area_properties", "defaults", props);
    Write("area_properties", "other", container);
    Write("resource_file", "file", ResourceFile());
    for (uint8_t s = 0; s < 2; ++s)
        Write("dialog_form", "form" + std::to_string(s), FormInput(s));
    // Still images of every format the importers read, plain and with what the importers report.
    fixtures::StillOptions plain;
    fixtures::StillOptions rich;
    rich.width = 8, rich.height = 6, rich.images = 2, rich.comment = "note", rich.dpi = 144;
    rich.profile = fixtures::MakeICCProfile("Fuzz RGB");
    fixtures::StillOptions grey;
    grey.width = 7, grey.height = 2, grey.grey = true;
    fixtures::StillOptions alpha;
    alpha.width = 5, alpha.height = 3, alpha.alpha = true;
    Write("import_jpeg", "plain", fixtures::MakeJPEGStill(plain));
    Write("import_jpeg", "rich", fixtures::MakeJPEGStill(rich));
    Write("import_png", "plain", fixtures::MakePNGStill(plain));
    Write("import_png", "alpha", fixtures::MakePNGStill(alpha));
    Write("import_png", "rich", fixtures::MakePNGStill(rich));
    Write("import_png", "grey", fixtures::MakePNGStill(grey));
    Write("import_jpeg", "grey", fixtures::MakeJPEGStill(grey));
    Write("import_tiff", "grey", fixtures::MakeTIFFStill(grey));
    Write("import_gif", "plain", fixtures::MakeGIFStill(plain));
    Write("import_gif", "frames", fixtures::MakeGIFStill(rich));
    Write("import_tiff", "plain", fixtures::MakeTIFFStill(plain));
    // Set after the JPEG, PNG and GIF seeds have used these options, so it reaches just the TIFF
    // with pages.
    rich.pageFlags = true;
    Write("import_tiff", "pages", fixtures::MakeTIFFStill(rich));
    Write("import_bmp", "plain", fixtures::MakeBMPStill(plain));
    Write("import_bmp", "indexed", fixtures::MakeBMPStill(alpha, 8));
    // Host blocks: a text with a replacement, a value, an array, a two-dimensional array.
    Write("host_blocks", "text", {0,   0,   12, 'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l',
                                  'd', '!', 0,  12,  1,   'o', 2,   '0', '0', 0,   3,   0,   1});
    Write("host_blocks", "value", {1, 1, 0, 0, 0, 0, 0, 0, 0x24, 0x40, 0, 0, 0, 0, 0, 0});
    // Read by Arrays: the first 2 picks that function, the second the third kind,
    // kKindLongintArray. The count is 7 - 4 = 3 and the current index 1. The 16 is the length of
    // the element block, four numbers of 32 bits, and the last four bytes go to Find as 5.
    Write("host_blocks", "array",
          {2, 2, 0, 7, 0, 1, 0, 16, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5});
    // The first 3 picks Rows and the second asks for three rows; the bytes after them choose the
    // kinds, sizes and indexes.
    Write("host_blocks", "rows", {3, 3, 0, 1, 2, 3, 1, 1, 2, 2, 0, 0});
    return 0;
}
