// The Mac build's save-as-export dialogs: a Navigation Services save dialog with a format pop-up of
// the exporters, an options button for the chosen exporter's settings and a line showing them; and
// the wrappers that run the dialog and export an image to the chosen file.
#pragma once

#include "Dialogs.h"
#include "Navigation.h"
#include "imaging/QTCatalogues.h"
#include "imaging/QTExport.h"

// A replacement for NavPutFile, with its arguments.
typedef OSErr (*NavPutFileProcPtr)(AEDesc* defaultLocation, NavReplyRecord* reply, NavDialogOptions* options,
                                   NavEventUPP eventProc, OSType fileType, OSType fileCreator,
                                   void* callBackUD);

// Flags of the export dialogs.
enum : long {
    kNavExportFromProceduresOnly = 0x8000, // only exporters that can export from procedures
    kNavExportValidateMovie = 0x10000,     // the exporter must accept the movie
};

// The custom item list of the export dialogs: the format pop-up, the options button, the settings.
enum : short { kNavExportItemsID = 11566 };
enum : short { kNavExportFormatItem = 1, kNavExportOptionsItem = 2, kNavExportSettingsItem = 3 };

struct NavExportParamBlock {
    long flags;
    ConstStr255Param windowTitle;     // or NULL
    ConstStr255Param defaultFileName; // or NULL
    FSSpec* file;                     // out
    Component exporter;               // in: preselects it; out: the one chosen
    QTAtomContainer settings;         // in: applied to the chosen exporter; out: its settings
    const OSType* restrictList;       // pairs of subtype and manufacturer (0: any)
    long restrictCount;               // pairs
    long refCon;
    NavPutFileProcPtr putFileProc; // or NULL
};

struct MovieInput {
    Movie movie;
    Track track; // may be NULL
    TimeValue start;
    TimeValue duration; // -1: to the end of the track, or of the movie
};

struct NavExportHandler;
typedef OSErr (*NavExportHandlerProcPtr)(NavCBRecPtr cb, NavExportHandler* handler);

// The state of one export dialog.
struct NavExportHandler {
    ExporterInfo* records;
    long count;
    ExporterInfo* selected; // or NULL
    ComponentInstance exporter;
    union {
        MovieInput movie;
        GraphicInput graphic;
    } input;
    NavExportParamBlock* block;
    NavExportHandlerProcPtr start;
    NavExportHandlerProcPtr customize;
    NavExportHandlerProcPtr format;
    NavExportHandlerProcPtr options;
    long refCon;
};

// The custom area's edges the customize procedure left last.
extern short gLastTryWidth;
extern short gLastTryHeight;

OSErr NavExportMovieParamBlockDialog(const MovieInput* input, NavExportParamBlock* block);
OSErr NavExportImageParamBlockDialog(const GraphicInput* input, NavExportParamBlock* block);
OSErr NavExportImageDialog(const GraphicInput* input, ConstStr255Param defaultName,
                           ConstStr255Param windowTitle, OSType* fileType, FSSpec* file, Handle* settings);
// NavExportImageDialog on the host's main thread.
OSErr ThreadedNavExportImageDialog(const GraphicInput* input, ConstStr255Param defaultName,
                                   ConstStr255Param windowTitle, OSType* fileType, FSSpec* file,
                                   Handle* settings);
OSErr ExportImageViaNavParamBlockDialog(const GraphicInput* input, NavExportParamBlock* block);
OSErr NavGraphicsImportDoExportImageFileDialog(GraphicsImportComponent importer, const FSSpec* defaultFile,
                                               ConstStr255Param windowTitle, OSType* fileType, FSSpec* file,
                                               ScriptCode* script);

// The movie exporters the dialog offers for that input, sorted by name.
ExporterInfoHandle BuildMovieExporterInfoHandle(const MovieInput* input, const NavExportParamBlock* block);

void NavExportEventProc(NavEventCallbackMessage message, NavCBRecPtr cb, void* ud);
OSErr NavExportHandlerStart(NavCBRecPtr cb, NavExportHandler* handler);
OSErr NavExportHandlerCustomize(NavCBRecPtr cb, NavExportHandler* handler);
OSErr NavExportMovieHandlerFormat(NavCBRecPtr cb, NavExportHandler* handler);
OSErr NavExportMovieHandlerOptions(NavCBRecPtr cb, NavExportHandler* handler);
OSErr NavExportImageHandlerFormat(NavCBRecPtr cb, NavExportHandler* handler);
OSErr NavExportImageHandlerOptions(NavCBRecPtr cb, NavExportHandler* handler);
