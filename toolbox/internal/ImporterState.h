// The state of an open graphics importer or movie importer instance of our platform layer.
#pragma once

#include <vector>

#include "Movies.h"
#include "QuickDraw.h"
#include "QuickTimeComponents.h"
#include "internal/StillImages.h"

namespace tb {

struct ImporterState {
    Handle dataRef = nullptr; // a copy of the data reference the importer was given
    OSType dataRefType = 0;
    Handle dataHandle = nullptr;             // the caller's data, read and never owned
    Handle settings = nullptr;               // movie importers: their settings container, made on first use
    Handle exportSettings = nullptr;         // graphics importers: the settings their exports start from
    MovieProgressUPP progressProc = nullptr; // movie importers: who hears an import
    long progressRefcon = 0;
    // Drawing state of a graphics importer.
    Rect bounds = {0, 0, 0, 0}; // where Draw puts the image; the natural bounds until set
    bool boundsSet = false;
    Rect source = {0, 0, 0, 0};
    bool sourceSet = false;
    MatrixRecord matrix = {{{0x10000, 0, 0}, {0, 0x10000, 0}, {0, 0, 0x40000000}}};
    UInt32 quality = 512;
    long mode = 0; // srcCopy
    RGBColor opColor = {0xFFFF, 0xFFFF, 0xFFFF};
    CGrafPtr port = nullptr;
    GDHandle device = nullptr;
    long flags = 0;
    ICMProgressProcRecord drawProgress = {nullptr, 0};
    // What a graphics importer reads: the part of its data from the offset to the limit.
    unsigned long refOffset = 0, refLimit = 0xFFFFFFFFUL;
    unsigned long imageIndex = 1;
    std::vector<UInt8> fileBytes; // a data reference's file, read once
    bool fileRead = false;
    StillImage still; // the current image as read (no pixels)
    bool stillRead = false;
};

// A still-image format by a file's first bytes; 0 when none is recognised.
OSType SniffStillFormat(const UInt8* bytes, size_t size);
// The graphics importer that claims a file by its Finder type or its extension; null when none does.
Component GraphicsImporterClaimingFile(const FSSpec* file);

} // namespace tb
