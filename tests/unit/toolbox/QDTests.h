// Helpers of the QuickDraw, window and dialog tests: a fresh platform per test, offscreen worlds that
// go away with the test, and reading a port's pixels back.
#pragma once

#include <gtest/gtest.h>

#include "MacMemory.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"

class QDTest : public ::testing::Test {
protected:
    void SetUp() override { TBControl_Reset(); }
    void TearDown() override { TBControl_Reset(); }
};

inline bool operator==(const RGBColor& a, const RGBColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline std::ostream& operator<<(std::ostream& os, const RGBColor& c) {
    return os << std::hex << "{" << c.red << ", " << c.green << ", " << c.blue << "}" << std::dec;
}

const RGBColor kBlack = {0, 0, 0};
const RGBColor kWhite = {0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kRed = {0xFFFF, 0, 0};
const RGBColor kBlue = {0, 0, 0xFFFF};

inline Rect MakeRect(short left, short top, short right, short bottom) {
    Rect r;
    SetRect(&r, left, top, right, bottom);
    return r;
}

// A world of that depth and size at (0, 0), erased white; disposed by its owner's destructor.
class World {
public:
    World(short depth, short width, short height, const Rect* bounds = nullptr) {
        Rect r = bounds ? *bounds : MakeRect(0, 0, width, height);
        fError = NewGWorld(&fWorld, depth, &r, nullptr, nullptr, 0);
        if (fWorld) {
            GrafPtr saved;
            GDHandle device;
            GetGWorld(&saved, &device);
            SetGWorld(fWorld, nullptr);
            EraseRect(&r);
            SetGWorld(saved, device);
        }
    }
    ~World() {
        if (fWorld) DisposeGWorld(fWorld);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    GWorldPtr get() const { return fWorld; }
    QDErr error() const { return fError; }
    const BitMap* bits() const { return GetPortBitMapForCopyBits(fWorld); }

    // The colour of one pixel (local coordinates), as the port's own table maps it.
    RGBColor Pixel(short h, short v) const {
        GrafPtr saved;
        GetPort(&saved);
        SetPort(fWorld);
        RGBColor c;
        GetCPixel(h, v, &c);
        SetPort(saved);
        return c;
    }
    // Paints a rectangle in a colour, with the world current only for the call.
    void Paint(const Rect& r, const RGBColor& color) const {
        GrafPtr saved;
        GetPort(&saved);
        SetPort(fWorld);
        RGBColor fore;
        GetForeColor(&fore);
        RGBForeColor(&color);
        PaintRect(&r);
        RGBForeColor(&fore);
        SetPort(saved);
    }

private:
    GWorldPtr fWorld = nullptr;
    QDErr fError = noErr;
};
