// An offscreen world of QuickTime's own QuickDraw, for the tests that hand a world to QuickTime: on
// 32-bit Windows QuickTime keeps its ports and memory apart from the host's (elsewhere they are one).
#pragma once

#include "QTML.h"
#include "tests/unit/toolbox/QDTests.h"

// A world of that depth and size at (0, 0), erased white; disposed by its owner's destructor.
class QTWorld {
public:
    QTWorld(short depth, short width, short height) {
        Rect r = MakeRect(0, 0, width, height);
        fError = QTMLNewGWorld(&fWorld, depth, &r, nullptr, nullptr, 0);
        if (fWorld) Paint(r, kWhite);
    }
    ~QTWorld() {
        if (fWorld) QTMLDisposeGWorld(fWorld);
    }
    QTWorld(const QTWorld&) = delete;
    QTWorld& operator=(const QTWorld&) = delete;

    GWorldPtr get() const { return fWorld; }
    QDErr error() const { return fError; }

    // The colour of one pixel (local coordinates).
    RGBColor Pixel(short h, short v) const {
        CGrafPtr saved;
        GDHandle device;
        QTMLGetGWorld(&saved, &device);
        QTMLSetGWorld(fWorld, nullptr);
        RGBColor c;
        QTMLGetCPixel(h, v, &c);
        QTMLSetGWorld(saved, device);
        return c;
    }
    // Fills a rectangle with a colour (erased in it), with the world current only for the call.
    void Paint(const Rect& r, const RGBColor& color) const {
        CGrafPtr saved;
        GDHandle device;
        QTMLGetGWorld(&saved, &device);
        QTMLSetGWorld(fWorld, nullptr);
        RGBColor back;
        QTMLGetBackColor(&back);
        QTMLRGBBackColor(&color);
        QTMLEraseRect(&r);
        QTMLRGBBackColor(&back);
        QTMLSetGWorld(saved, device);
    }

private:
    GWorldPtr fWorld = nullptr;
    QDErr fError = noErr;
};
