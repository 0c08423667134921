// Track and movie geometry: dimensions, matrices (a track turned 90 degrees swaps its natural width
// and height), the movie box, and the pictures of frames (a version 2 PICT of one DirectBitsRect).
#include "tests/unit/toolbox/MovieTestSupport.h"

#include <cmath>

using namespace movietest;

namespace {

// Checks track and movie geometry through the numbers the calls return, and drawn frames through
// the pixels of their pictures. F() turns a plain number into 16.16 fixed point for matrices and
// dimensions. ReadPict() walks a picture's bytes in order, using BE16() and BE32(), and refuses a
// layout it does not expect; on success it leaves a PictImage, whose At() the tests compare with
// the colours they built the movie from.
constexpr Fixed F(double v) {
    return Fixed(v * 65536.0);
}

// The pixels of a picture made by GetMoviePict: its frame and the 32-bit rows of its one DirectBitsRect.
struct PictImage {
    Rect frame = {};
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // Rows run from the top with no padding between them. The mask drops the top byte, leaving
    // 0xRRGGBB; x must be below width and y below height.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF; }
};

// Built byte by byte, so it works at any alignment and on a host of either byte order.
uint16_t BE16(const uint8_t* p) {
    return uint16_t((p[0] << 8) | p[1]);
}
uint32_t BE32(const uint8_t* p) {
    return (uint32_t(BE16(p)) << 16) | BE16(p + 2);
}

// Each step moves `at` past one opcode and its data, so the order of the reads is the layout
// itself. The pixels are filled in before the last check, so `image` is of use only when the
// answer is true.
bool ReadPict(PicHandle pict, PictImage& image) {
    const auto* p = reinterpret_cast<const uint8_t*>(*pict);
    const size_t size = size_t(QTMLGetHandleSize(reinterpret_cast<Handle>(pict)));
    // The picture's first word holds only 16 bits of size, so it is compared with the handle's
    // size cut to 16 bits.
    if (size < 10 || BE16(p) != uint16_t(size)) return false;
    image.frame = {SInt16(BE16(p + 2)), SInt16(BE16(p + 4)), SInt16(BE16(p + 6)), SInt16(BE16(p + 8))};
    if (BE16(p + 10) != 0x0011 || BE16(p + 12) != 0x02FF || BE16(p + 14) != 0x0C00) return false;
    // The 16 bytes checked so far, then 24 bytes of header data: the clip opcode is at 40.
    size_t at = 16 + 24;
    if (BE16(p + at) != 0x0001) return false; // clip
    // A region's size word counts itself, so adding it to the 2 opcode bytes lands on the next
    // opcode; a region of 10 bytes moves 12.
    at += 2 + BE16(p + at + 2);
    if (BE16(p + at) != 0x009A) return false;
    // Past the opcode and the pixel map's 4-byte base address; the offsets below count from the
    // row bytes field.
    at += 2 + 4;
    // The top two bits are flags and not part of the row length.
    const long rowBytes = BE16(p + at) & 0x3FFF;
    const int height = SInt16(BE16(p + at + 6)) - SInt16(BE16(p + at + 2));
    const int width = SInt16(BE16(p + at + 8)) - SInt16(BE16(p + at + 4));
    const uint16_t packType = BE16(p + at + 12);
    const uint16_t pixelSize = BE16(p + at + 28);
    // Row bytes, bounds, the rest of the pixel map, the source and destination rectangles and the
    // transfer mode: 64 bytes, after which the pixels start.
    at += 2 + 8 + 36 + 8 + 8 + 2;
    if (packType != 1 || pixelSize != 32 || rowBytes != width * 4) return false;
    // Pixels and the 2-byte end opcode must fill the handle exactly, which also keeps the loop
    // below inside it. A 3 by 2 image needs 24 + 2 bytes from here.
    if (at + size_t(rowBytes) * size_t(height) + 2 != size) return false;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.push_back(BE32(p + at + size_t(i) * 4));
    return BE16(p + size - 2) == 0x00FF;
}

} // namespace

class MovieGeometryTest : public MovieTest {};

TEST_F(MovieGeometryTest, ATrackTurned90DegreesSwapsItsNaturalDimensions) {
    MovieBuilder b;
    // The shift of 48 equals the natural height, so the turned track's box still starts at 0 and
    // is 48 wide and 64 high.
    b.AddVideoTrack(64, 48).TrackMatrix(fixtures::Rotated90(F(48))).Frame(0, 600);
    Write("turned.mov", b);
    Movie m = OpenFile("turned.mov");
    ASSERT_NE(nullptr, m);
    Track t = GetMovieIndTrack(m, 1);
    Fixed w = 0, h = 0;
    // These stay the natural dimensions; the matrix has no effect on them.
    GetTrackDimensions(t, &w, &h);
    EXPECT_EQ(F(64), w);
    EXPECT_EQ(F(48), h);
    MatrixRecord matrix;
    SetIdentityMatrix(&matrix);
    GetTrackMatrix(t, &matrix);
    EXPECT_EQ(5, GetMatrixType(&matrix)); // linear and translated: a rotation about the box
    // FixedRect is ordered left, top, right, bottom, unlike Rect, which starts with top.
    FixedRect r = {0, 0, w, h};
    EXPECT_TRUE(TransformFixedRect(&matrix, &r, nullptr));
    EXPECT_EQ(F(48), r.right - r.left);
    EXPECT_EQ(F(64), r.bottom - r.top);
    Rect box;
    GetMovieBox(m, &box);
    EXPECT_EQ((Rect{0, 0, 64, 48}).bottom, box.bottom);
    EXPECT_EQ(48, box.right);
    DisposeMovie(m);
}

TEST_F(MovieGeometryTest, MatrixCallsComposeAsRowVectors) {
    MatrixRecord m;
    SetIdentityMatrix(&m);
    EXPECT_EQ(0, GetMatrixType(&m));
    TranslateMatrix(&m, F(10), 0);
    EXPECT_EQ(1, GetMatrixType(&m));
    ScaleMatrix(&m, F(2), F(4), 0, 0); // after the move: ((x + 10) * 2, y * 4)
    EXPECT_EQ(3, GetMatrixType(&m));
    Point pts[2] = {{0, 0}, {1, 1}}; // v, h
    // (0, 0) becomes ((0 + 10) * 2, 0) = (20, 0), and (1, 1) becomes (22, 4).
    EXPECT_EQ(noErr, TransformPoints(&m, pts, 2));
    EXPECT_EQ(20, pts[0].h);
    EXPECT_EQ(0, pts[0].v);
    EXPECT_EQ(22, pts[1].h);
    EXPECT_EQ(4, pts[1].v);
    MatrixRecord inverse;
    ASSERT_TRUE(InverseMatrix(&m, &inverse));
    ConcatMatrix(&m, &inverse); // inverse := m * inverse
    MatrixRecord identity;
    SetIdentityMatrix(&identity);
    // An exact comparison works because the inverse's scales, 0.5 and 0.25, and its offset, -10,
    // have exact fixed-point values.
    EXPECT_TRUE(EqualMatrix(&identity, &inverse));

    SetIdentityMatrix(&m);
    RotateMatrix(&m, F(90), 0, 0);
    Rect rect = {0, 0, 10, 20}; // top, left, bottom, right: 20 wide, 10 high
    EXPECT_TRUE(TransformRect(&m, &rect, nullptr));
    EXPECT_EQ(20, rect.bottom - rect.top);
    EXPECT_EQ(10, rect.right - rect.left);
    SetIdentityMatrix(&m);
    RotateMatrix(&m, F(45), 0, 0);
    rect = {0, 0, 10, 10};
    // A square turned by 45 degrees is no longer an upright rectangle, which the call reports as
    // false.
    EXPECT_FALSE(TransformRect(&m, &rect, nullptr));
}

TEST_F(MovieGeometryTest, SetMovieBoxScalesAndMovesTheMovie) {
    MovieBuilder b;
    b.AddVideoTrack(40, 30).Frame(0, 600);
    Write("box.mov", b);
    Movie m = OpenFile("box.mov");
    ASSERT_NE(nullptr, m);
    const Rect wanted = {10, 20, 70, 100}; // 80 x 60: twice the size, moved
    SetMovieBox(m, &wanted);
    Rect box;
    GetMovieBox(m, &box);
    EXPECT_EQ(wanted.top, box.top);
    EXPECT_EQ(wanted.left, box.left);
    EXPECT_EQ(wanted.bottom, box.bottom);
    EXPECT_EQ(wanted.right, box.right);
    MatrixRecord mm;
    GetMovieMatrix(m, &mm);
    // Type 3 is scaling with translation: here a scale of 2 and a move to left 20, top 10.
    EXPECT_EQ(3, GetMatrixType(&mm));
    DisposeMovie(m);
}

TEST_F(MovieGeometryTest, AMovieFrameIsAPictOfItsPixelsAtThatTime) {
    MovieBuilder b;
    // The poster time is the start of the second frame, so the poster must be blue.
    b.Poster(600);
    b.AddVideoTrack(3, 2).Frame(0xFF0000, 600).Frame(0x0000FF, 600);
    Write("frames.mov", b);
    Movie m = OpenFile("frames.mov");
    ASSERT_NE(nullptr, m);
    // A frame covers its start but not its end: 599 still shows the first and 600 already shows
    // the second.
    const struct {
        TimeValue time;
        uint32_t colour;
    } cases[] = {{0, 0xFF0000}, {599, 0xFF0000}, {600, 0x0000FF}};
    for (const auto& c : cases) {
        PicHandle pict = GetMoviePict(m, c.time);
        ASSERT_NE(nullptr, pict) << c.time;
        PictImage image;
        ASSERT_TRUE(ReadPict(pict, image)) << c.time;
        EXPECT_EQ(3, image.width);
        EXPECT_EQ(2, image.height);
        EXPECT_EQ(3, image.frame.right);
        // The last pixel of the last row, so a wrong row length or height would show here.
        EXPECT_EQ(c.colour, image.At(2, 1)) << c.time;
        QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    }
    PicHandle poster = GetMoviePosterPict(m);
    ASSERT_NE(nullptr, poster);
    PictImage image;
    ASSERT_TRUE(ReadPict(poster, image));
    EXPECT_EQ(0x0000FFu, image.At(0, 0));
    QTMLDisposeHandle(reinterpret_cast<Handle>(poster));
    EXPECT_EQ(nullptr, GetMoviePict(m, 1200)); // past the end: nothing drawn
    // Drawing nothing is not an error, so a null picture has to be told from a failure through
    // GetMoviesError.
    EXPECT_EQ(noErr, GetMoviesError());
    DisposeMovie(m);
}

TEST_F(MovieGeometryTest, AFrameIsDrawnThroughItsTrackMatrix) {
    MovieBuilder b;
    // Two pixels side by side: red then blue; turned 90 degrees they stand red over blue.
    b.AddVideoTrack(2, 1).TrackMatrix(fixtures::Rotated90(F(1))).FramePixels({0xFF0000, 0x0000FF}, 600);
    Write("turned.mov", b);
    Movie m = OpenFile("turned.mov");
    ASSERT_NE(nullptr, m);
    PicHandle pict = GetMoviePict(m, 0);
    ASSERT_NE(nullptr, pict);
    PictImage image;
    ASSERT_TRUE(ReadPict(pict, image));
    // These stop the test on a mismatch, since At() finds pixels by these dimensions.
    ASSERT_EQ(1, image.width);
    ASSERT_EQ(2, image.height);
    EXPECT_EQ(0xFF0000u, image.At(0, 0));
    EXPECT_EQ(0x0000FFu, image.At(0, 1));
    QTMLDisposeHandle(reinterpret_cast<Handle>(pict));
    DisposeMovie(m);
}

// The video track is disabled and the sound track has nothing to draw, so there is no picture and
// also no error.
TEST_F(MovieGeometryTest, NoPictureWithoutAVisibleVideoTrack) {
    MovieBuilder b;
    b.AddVideoTrack(4, 4).Enabled(false).Frame(0xFFFFFF, 600);
    b.AddSoundTrack(8000).Samples(8000, 1, 1);
    Write("hidden.mov", b);
    Movie m = OpenFile("hidden.mov");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(nullptr, GetMoviePict(m, 0));
    EXPECT_EQ(noErr, GetMoviesError());
    DisposeMovie(m);
}
