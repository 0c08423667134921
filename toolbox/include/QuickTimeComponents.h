// Graphics importers, graphics exporters and movie importers of our platform layer: components of
// types 'grip', 'grex' and 'eat ' that describe themselves with MIME type lists (atom containers).
#pragma once

#include "AtomContainers.h"
#include "Components.h"
#include "Files.h"
#include "Movies.h"
#include "QTML.h"
#include "QuickDraw.h"

typedef ComponentInstance GraphicsImportComponent;
typedef ComponentInstance GraphicsExportComponent;
typedef ComponentInstance MovieImportComponent;
typedef ComponentInstance MovieExportComponent;

enum : OSType {
    GraphicsImporterComponentType = 0x67726970, // 'grip'
    GraphicsExporterComponentType = 0x67726578, // 'grex'
    MovieImportType = 0x65617420,               // 'eat '
    MovieExportType = 0x73706974,               // 'spit'
};

// Component flags of importers and exporters.
enum : UInt32 {
    hasMovieImportUserInterface = 1L << 2,
    canMovieExportFiles = 1L << 4,
    hasMovieExportUserInterface = 1L << 5,
    canMovieImportValidateFile = 1L << 9,
    canMovieImportInPlace = 1L << 11,
    movieImportSubTypeIsFileExtension = 1L << 12,
    hasMovieImportMIMEList = 1L << 14,
    canMovieExportFromProcedures = 1L << 15,
    canMovieExportValidateMovie = 1L << 16,
    movieExportNeedsResourceFork = 1L << 17,
    movieExportMustGetSourceMediaType = 1L << 19,
    cmpIsMissing = 1L << 29,
};

// Selectors of the exporters' own calls, asked with ComponentFunctionImplemented.
enum : short {
    kGraphicsExportRequestSettingsSelect = 11,
    kGraphicsExportGetSettingsAsTextSelect = 14,
    kMovieExportDoUserDialogSelect = 134,
    kMovieExportFromProceduresSelect = 137,
};

// How a movie importer is looked for, and how it imports.
enum : long {
    kGetMovieImporterValidateToFind = 1L << 0,
    kGetMovieImporterAllowNewFile = 1L << 1,
    movieImportCreateTrack = 1,
    movieImportInParallel = 2,
    movieImportMustUseTrack = 4,
    movieImportResultUsedMultipleTracks = 8,
};

// How a graphics importer reports the progress of a long draw.
typedef OSErr (*ICMProgressProcPtr)(short message, Fixed completeness, long refcon);
struct ICMProgressProcRecord {
    ICMProgressProcPtr progressProc;
    long progressRefCon;
};
typedef ICMProgressProcRecord* ICMProgressProcRecordPtr;

// Graphics importer flags.
enum : long {
    kGraphicsImporterDontDoGammaCorrection = 1L << 0,
    kGraphicsImporterTrustResolutionFromFile = 1L << 1,
    kGraphicsImporterEnableSubPixelPositioning = 1L << 2,
    kGraphicsImporterDontUseColorMatching = 1L << 3,
};

#define QT_FUNCTION QT_DECLARE
#include "lists/GraphicsExport.inc"
#include "lists/GraphicsImport.inc"
#include "lists/MovieImport.inc"
#undef QT_FUNCTION
