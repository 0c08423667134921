// Export through QuickTime's export components: a movie exporter's settings as one line of text, the
// depth held in export settings, and an image (importer, GWorld, pixel map or image data) exported by
// a graphics exporter to a data reference, a handle or a file, with settings the exporter understands
// and IPTC metadata put into JPEG output. The Mac build only.
#pragma once

#include "AtomContainers.h"
#include "Files.h"
#include "Movies.h"
#include "QuickTime.h"
#include "QuickTimeComponents.h"

#pragma pack(push, 2)
// The image to export.
struct GraphicInput {
    OSType kind;  // kGraphicInput...
    void* source; // the importer instance, the GWorld, the data pointer or the pixel map handle
    long size;    // data size ('PTR ' only)
    ImageDescriptionHandle description; // 'PTR ' only
    UserData userData;                  // may be NULL
    Handle profile;                     // ICC profile data, may be NULL
};
#pragma pack(pop)
#if !defined(_WIN64)
static_assert(sizeof(GraphicInput) == 24, "GraphicInput");
#endif

enum : OSType {
    kGraphicInputImporter = 0x47524950, // 'GRIP'
    kGraphicInputGWorld = 0x47574C44,   // 'GWLD'
    kGraphicInputPtr = 0x50545220,      // 'PTR '
    kGraphicInputPixMap = 0x50584D50,   // 'PXMP'
};

// Export flags.
enum : unsigned long {
    kExportEmbedProfile = 2,
    kExportMetadata = 4,  // tags, Exif, IPTC
    kExportThumbnail = 8, // and, for JPEG without metadata, Exif
};

extern long gExportExifThumbWidth;
extern long gExportExifThumbHeight;

// Gives the exporter the image as its input of that kind; an unknown kind: paramErr.
OSErr SetExporterInput(const GraphicInput* input, GraphicsExportComponent exporter);

OSErr QTUtils_GetMovieExportSettingsAsText(ComponentInstance exporter, char* text, long size);
// The depth of the 'sptl' atom under the 'vide' atom (0: find it); 0 when absent.
short GetExportSettingsDepth(QTAtomContainer settings, QTAtom vide);
OSErr SetExportSettingsDepth(QTAtomContainer settings, QTAtom vide, short depth);

OSErr QTUtils_ExportToDataRef(const GraphicInput* input, Handle dataRef, OSType dataRefType,
                              Component exporter, Handle* settings, unsigned long flags);
OSErr QTUtils_ExportToDataRefWithExporter(const GraphicInput* input, Handle dataRef, OSType dataRefType,
                                          GraphicsExportComponent exporter, Handle* settings,
                                          unsigned long flags);
// *out is disposed first; on success it is a new handle of the exported data.
OSErr QTUtils_ExportToHandle(const GraphicInput* input, Handle* out, OSType fileType, Handle* settings,
                             unsigned long flags);
OSErr QTUtils_ExportToFile(const GraphicInput* input, const FSSpec* file, OSType fileType, Handle* settings,
                           unsigned long flags);

// A save-as-export dialog, then the export to the chosen file; -128 when the user cancels.
OSErr QTUtils_ExportToFileWithPrompt(const GraphicInput* input, ConstStr255Param windowTitle,
                                     ConstStr255Param defaultName, FSSpec* file, OSType* fileType,
                                     Handle* settings, unsigned long flags);

short GetGraphicInputDepth(const GraphicInput* input);
void GetGraphicInputRes(const GraphicInput* input, Fixed* hRes, Fixed* vRes);
