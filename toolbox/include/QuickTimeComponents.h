// Graphics importers, graphics exporters and movie importers of our platform layer: components of
// types 'grip', 'grex' and 'eat ' that describe themselves with MIME type lists (atom containers).
#pragma once

#include "AtomContainers.h"
#include "Components.h"
#include "Files.h"
#include "Movies.h"
#include "QuickDraw.h"

typedef ComponentInstance GraphicsImportComponent;
typedef ComponentInstance GraphicsExportComponent;
typedef ComponentInstance MovieImportComponent;

enum : OSType {
    GraphicsImporterComponentType = 0x67726970, // 'grip'
    GraphicsExporterComponentType = 0x67726578, // 'grex'
    MovieImportType = 0x65617420,               // 'eat '
};

// Component flags of importers and exporters.
enum : UInt32 {
    canMovieImportValidateFile = 1L << 9,
    canMovieImportInPlace = 1L << 11,
    movieImportSubTypeIsFileExtension = 1L << 12,
    hasMovieImportMIMEList = 1L << 14,
    cmpIsMissing = 1L << 29,
};

#define QT_FUNCTION QT_DECLARE
#include "lists/GraphicsExport.inc"
#include "lists/GraphicsImport.inc"
#include "lists/MovieImport.inc"
#undef QT_FUNCTION
