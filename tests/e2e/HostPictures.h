// The pixels of a host picture as a test reads them: the picture (its trailer dropped) played into a
// 32-bit world of its frame's size.
#pragma once

#include <cstring>
#include <vector>

#include "HostSim.h"
#include "MacMemory.h"
#include "QuickDraw.h"

struct HostPicturePixels {
    short width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB, rows top to bottom
};

// Plays a host picture (its trailer dropped) into a 32-bit world and reads its pixels back.
inline HostPicturePixels DecodeHostPicture(const kvh::Value& picture) {
    HostPicturePixels d;
    std::vector<UInt8> bytes = picture.picture;
    if (bytes.size() < 16) return d;
    bytes.resize(bytes.size() - 6);
#if defined(KV_TARGET_WIN32)
    for (size_t i = 0; i < 10; i += 2)
        std::swap(bytes[i], bytes[i + 1]); // the host keeps its own order
#endif
    Handle h = NewHandle(Size(bytes.size()));
    std::memcpy(*h, bytes.data(), bytes.size());
    auto be16 = [&](size_t at) { return short((bytes[at] << 8) | bytes[at + 1]); };
    const Rect frame = {be16(2), be16(4), be16(6), be16(8)};
    d.width = short(frame.right - frame.left);
    d.height = short(frame.bottom - frame.top);
    const Rect box = {0, 0, d.height, d.width};
    GWorldPtr world = nullptr;
    if (NewGWorld(&world, 32, &box, nullptr, nullptr, 0) != noErr || !world) {
        DisposeHandle(h);
        return d;
    }
    CGrafPtr savedPort = nullptr;
    GDHandle savedDevice = nullptr;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    PixMapHandle pm = GetGWorldPixMap(world);
    LockPixels(pm);
    DrawPicture(reinterpret_cast<PicHandle>(h), &box);
    const long rowBytes = (*pm)->rowBytes & 0x3FFF;
    const UInt8* base = reinterpret_cast<const UInt8*>(GetPixBaseAddr(pm));
    for (short y = 0; y < d.height; ++y)
        for (short x = 0; x < d.width; ++x) {
            const UInt8* p = base + y * rowBytes + x * 4;
            d.rgb.push_back(uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        }
    UnlockPixels(pm);
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
    DisposeHandle(h);
    return d;
}
