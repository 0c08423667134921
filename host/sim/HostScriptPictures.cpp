// Pictures for people to look at: WRITE WINDOW FILE(path) writes the front form window as drawn, with
// its areas; WRITE PICTURE FILE(path;picture) draws a host picture (a PICT, with or without the host's
// trailer) and writes it. PNG files, or JPEG for a name ending in .jpg or .jpeg.
#include <cstring>
#include <utility>

#include "HostImageFile.h"
#include "MacMemory.h"
#include "QuickDraw.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostScriptInternal.h"

namespace kvh {

namespace {

const int kLargestPicture = 16384;
const size_t kTrailerSize = 6; // the host's picture trailer after the PICT

SInt16 Read16(const UInt8* p, bool littleEndian) {
    return littleEndian ? SInt16(UInt16((p[1] << 8) | p[0])) : SInt16(UInt16((p[0] << 8) | p[1]));
}

Rect Frame(const std::vector<UInt8>& pict, bool littleEndian) {
    return Rect{Read16(&pict[2], littleEndian), Read16(&pict[4], littleEndian),
                Read16(&pict[6], littleEndian), Read16(&pict[8], littleEndian)};
}

bool SizeFits(const std::vector<UInt8>& pict, bool littleEndian) {
    UInt16 size = UInt16(Read16(&pict[0], littleEndian));
    for (size_t trailer : {size_t(0), kTrailerSize})
        if (pict.size() >= trailer && UInt16((pict.size() - trailer) & 0xFFFF) == size) return true;
    return false;
}

bool Plausible(const Rect& frame) {
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    return width > 0 && height > 0 && width <= kLargestPicture && height <= kLargestPicture;
}

// The pixels of a rectangle of a port, through a 32-bit world (A, R, G, B bytes).
bool CopyOut(const BitMap* source, const Rect& from, HostImage& image) {
    Rect bounds = {0, 0, SInt16(from.bottom - from.top), SInt16(from.right - from.left)};
    GWorldPtr world = nullptr;
    if (!source || NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) return false;
    PixMapHandle pixels = GetGWorldPixMap(world);
    LockPixels(pixels);
    CopyBits(source, GetPortBitMapForCopyBits(world), &from, &bounds, srcCopy, nullptr);
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pixels));
    long rowBytes = GetPixRowBytes(pixels);
    image.width = bounds.right;
    image.height = bounds.bottom;
    image.rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    UInt8* out = image.rgb.data();
    for (int y = 0; y < image.height; ++y) {
        const UInt8* row = base + y * rowBytes;
        for (int x = 0; x < image.width; ++x, out += 3)
            std::memcpy(out, row + 4 * x + 1, 3);
    }
    DisposeGWorld(world);
    return true;
}

bool DrawPictureImage(const std::vector<UInt8>& bytes, HostImage& image, std::string& error) {
    if (bytes.size() < 10) {
        error = "the picture is empty";
        return false;
    }
    // The picture's header is big-endian, but the 32-bit Windows host keeps its pictures' headers in its
    // own byte order: a frame that makes no sense one way is read the other way and put right.
    // The size word (the low 16 bits of the picture's size, without or with the trailer) tells first.
    std::vector<UInt8> pict = bytes;
    bool bigSize = SizeFits(pict, false), littleSize = SizeFits(pict, true);
    bool little = littleSize && !bigSize   ? true
                  : bigSize && !littleSize ? false
                                           : !Plausible(Frame(pict, false)) && Plausible(Frame(pict, true));
    Rect frame = Frame(pict, little);
    if (little)
        for (size_t i = 0; i < 10; i += 2)
            std::swap(pict[i], pict[i + 1]);
    if (!Plausible(frame)) {
        error = "the picture's frame is empty or too large";
        return false;
    }
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    Rect bounds = {0, 0, SInt16(height), SInt16(width)};
    GWorldPtr world = nullptr;
    PicHandle picture = reinterpret_cast<PicHandle>(NewHandle(Size(bytes.size())));
    if (!picture || NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) {
        if (picture) DisposeHandle(reinterpret_cast<Handle>(picture));
        error = "out of memory";
        return false;
    }
    std::memcpy(*picture, pict.data(), pict.size());
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    const RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF}, black = {0, 0, 0};
    RGBBackColor(&white);
    RGBForeColor(&black);
    EraseRect(&bounds);
    DrawPicture(picture, &bounds);
    SetGWorld(savedPort, savedDevice);
    bool ok = CopyOut(GetPortBitMapForCopyBits(world), bounds, image);
    DisposeGWorld(world);
    DisposeHandle(reinterpret_cast<Handle>(picture));
    if (!ok) error = "out of memory";
    return ok;
}

bool Write(ScriptRunner& runner, const Value& path, const HostImage& image, std::string& error) {
    std::string local;
    if (!HostPathToLocal(ValueText(path), local, error) || !WriteImageFile(local, image, error)) return false;
    runner.Say("wrote " + local + " (" + std::to_string(image.width) + " x " + std::to_string(image.height) +
               ")");
    return true;
}

} // namespace

bool WriteWindowFile(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&,
                     std::string& error) {
    ScriptWindow* w = runner.Forms().Front();
    if (!w) {
        error = "no form window is open (Open window first)";
        return false;
    }
    // Everything drawn afresh, as the window shows it now.
    runner.Forms().Update(runner, *w, true);
    CGrafPtr port = GetWindowPort(w->form->Window());
    Rect content;
    GetPortBounds(port, &content);
    HostImage image;
    if (!CopyOut(GetPortBitMapForCopyBits(port), content, image)) {
        error = "the window has no pixels";
        return false;
    }
    return Write(runner, args[0], image, error);
}

bool WritePictureFile(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&,
                      std::string& error) {
    const Value& picture = args[1];
    if (picture.kind != ValueKind::Picture || !picture.hasPicture) {
        error = "the second parameter holds no picture";
        return false;
    }
    HostImage image;
    return DrawPictureImage(picture.picture, image, error) && Write(runner, args[0], image, error);
}

} // namespace kvh
