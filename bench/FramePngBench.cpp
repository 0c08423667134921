// One movie frame to a PNG file, as a whole process: loads the plug-in in our host, opens the movie
// (KV_NewMovieFromFile), takes the frame at a time in seconds (KV_GetMoviePict), plays the host picture
// into a 32-bit world and writes its rows with libpng. bench/frame-png times it beside
// `ffmpeg -ss T -i FILE -frames:v 1 out.png` on the same file.
//   bench_frame_png MOVIE SECONDS OUT.png
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacMemory.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"

namespace {

// Prints the reason and returns 1, which lets main end on any failure with a single return
// statement.
int Fail(const std::string& what) {
    std::fprintf(stderr, "bench_frame_png: %s\n", what.c_str());
    return 1;
}

// The host picture's pixels as RGB rows.
bool PictureRows(const std::vector<UInt8>& hostPicture, int& width, int& height, std::vector<UInt8>& rgb) {
    // Sixteen bytes leave ten once the six-byte trailer is gone, just enough for the frame
    // rectangle that is read from bytes 2 to 9.
    if (hostPicture.size() < 16) return false;
    const size_t size = hostPicture.size() - 6; // the host's trailer
    Handle h = NewHandle(Size(size));
    if (!h) return false;
    std::memcpy(*h, hostPicture.data(), size);
    // Numbers in the picture are big-endian whatever the machine. The cast to short keeps the
    // sign, so bytes FF F6 give -10.
    auto be16 = [&](size_t at) { return short((hostPicture[at] << 8) | hostPicture[at + 1]); };
    const Rect frame = {be16(2), be16(4), be16(6), be16(8)};
    width = frame.right - frame.left;
    height = frame.bottom - frame.top;
    // The frame may start anywhere, but the world starts at 0,0. A frame with top 10, left 20,
    // bottom 130, right 180 gives a box 160 wide and 120 high, so the picture is drawn at its own
    // size.
    const Rect box = {0, 0, short(height), short(width)};
    GWorldPtr world = nullptr;
    // The size test comes first, so no world is asked for when the frame is empty or inverted. On
    // this path only the handle needs freeing.
    if (width <= 0 || height <= 0 || NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != noErr) {
        DisposeHandle(h);
        return false;
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PixMapHandle pm = GetGWorldPixMap(world);
    // The base address taken below is used until UnlockPixels, so the pixels must stay locked
    // through the whole copy.
    LockPixels(pm);
    DrawPicture(reinterpret_cast<PicHandle>(h), &box);
    // The top two bits of rowBytes are flags, not length: 0x8280 masks to 0x0280, which is 640
    // bytes or 160 pixels. Rows may be padded, so the loop steps by this value and not by width *
    // 4.
    const long rowBytes = (**pm).rowBytes & 0x3FFF;
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    rgb.resize(size_t(width) * 3 * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Each 32-bit pixel has an unused byte first, then red, green and blue. The output rows
        // are packed, three bytes per pixel.
        const UInt8* p = base + long(y) * rowBytes;
        UInt8* q = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x, p += 4, q += 3)
            q[0] = p[1], q[1] = p[2], q[2] = p[3];
    }
    UnlockPixels(pm);
    // The earlier port comes back before the world is disposed, so the current port never points
    // at freed memory.
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    DisposeHandle(h);
    return true;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<UInt8>& rgb) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // setjmp runs only when both structs exist. A later libpng error jumps back here with a
    // nonzero value, so creation and write failures share this cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Quick settings, as a frame grab wants: one filter, fast deflate.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a failed fclose counts as a failed
    // write.
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) return Fail("usage: bench_frame_png MOVIE SECONDS OUT.png");
    char real[4096];
    // Resolves a relative path or symbolic link to the full path that the HFS conversion needs,
    // and fails when the file does not exist.
    if (!realpath(argv[1], real)) return Fail(std::string("no such movie: ") + argv[1]);
    char hfs[4096];
    if (TBFiles_PosixToHFSPath(real, hfs, sizeof hfs) != noErr) return Fail("no full path for the movie");
    const double seconds = std::atof(argv[2]);

    kvh::HostSim host;
    if (!host.Load()) return Fail(host.LoadError());
    host.Init();
    // The leading 0 is a placeholder for the movie reference; the command's answer is read back
    // from the same position in open.values.
    kvh::CallResult open = host.Call("KV_NewMovieFromFile", {kvh::Value::Longint(0), kvh::Value::Text(hfs)});
    if (open.result != 0 || open.values.empty())
        return Fail("KV_NewMovieFromFile answered " + std::to_string(open.result));
    const SInt32 movie = open.values[0].longint;
    kvh::CallResult scale =
        host.Call("KV_GetTimeScale", {kvh::Value::Longint(movie), kvh::Value::Longint(0)});
    const SInt32 timeScale = scale.values.size() > 1 ? scale.values[1].longint : 600;
    // Movie time counts in units of the time scale: 2.5 seconds at a scale of 600 becomes 1500.
    const SInt32 time = SInt32(std::lround(seconds * timeScale));
    kvh::CallResult frame =
        host.Call("KV_GetMoviePict", {kvh::Value::Longint(movie), kvh::Value::Longint(time), kvh::Value()});
    if (frame.result != 0 || frame.values.size() < 3 || !frame.values[2].hasPicture)
        return Fail("KV_GetMoviePict answered " + std::to_string(frame.result));
    int width = 0, height = 0;
    std::vector<UInt8> rgb;
    if (!PictureRows(frame.values[2].picture, width, height, rgb)) return Fail("the picture does not draw");
    if (!WritePng(argv[3], width, height, rgb)) return Fail(std::string("cannot write ") + argv[3]);
    host.Call("KV_FreeMovie", {kvh::Value::Longint(movie)});
    return 0;
}
