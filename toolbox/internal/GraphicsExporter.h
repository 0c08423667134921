// The state of an open graphics exporter or movie exporter of our platform layer: its input, its
// output (a handle or a file through a data reference, with a mark), its settings container and depth.
#pragma once

#include "AtomContainers.h"
#include "Movies.h"
#include "QuickDraw.h"

namespace tb {

struct ExportState {
    OSType subtype = 0;
    OSType inputKind = 0; // 'GWLD', 'PXMP', 'PTR ', 'GRIP'; 0 before an input is given
    GWorldPtr gworld = nullptr;
    PixMapHandle pixmap = nullptr;
    Ptr data = nullptr;
    unsigned long dataSize = 0;
    ImageDescriptionHandle description = nullptr; // the caller's, never owned
    ComponentInstance importer = nullptr;
    Handle outputRef = nullptr; // a copy of the output data reference
    OSType outputRefType = 0;
    unsigned long mark = 0;
    QTAtomContainer settings = nullptr;
    long depth = 0;
    MovieProgressUPP progressProc = nullptr; // movie exporters: who hears an export
    long progressRefcon = 0;
    long quality = 512; // set by GraphicsExportSetCompressionQuality, else the settings'
    bool qualitySet = false;
};

// A new state with the default settings of an exporter of that type and subtype.
ExportState* NewExportState(OSType type, OSType subtype);
void DisposeExportState(ExportState* state);

} // namespace tb
