// Commands that show file dialogs for movies and pass the settings of import and export components
// through to 4D (none is registered in this edition).
#pragma once

#include "Components.h"
#include "Files.h"

class CArray;
class CTextBlock;

// Importer-kind flags.
enum : long {
    kImporterKindKeepAll = 1, // keeps the dialog's importers-only flag off
    kImporterKindMPEG = 2,
    kImporterKindSound = 4,
    kImporterKindGrip = 8,
    kImporterKindAll = 16,
};

// The subtypes of the catalogue's movie importers the flags take (*types NULL when none).
OSErr BuildImporterTypesArrayForFlags(long flags, Handle* types);
// A handle of the FSSpec records chosen in the movie open dialog (Mac build).
OSErr DoOpenMoviesDialog(Handle* specs, const unsigned char* prompt, CTextBlock* location, long flags,
                         Boolean multiple);

long KV_DoOpenMovieDialog(CTextBlock* path, const unsigned char* prompt, CTextBlock* location, long flags);
long KV_DoOpenMultipleMoviesDialog(CArray* paths, const unsigned char* prompt, CTextBlock* location,
                                   long flags);
long KV_DoSaveMovieDialog();
long KV_DoExportMovieDialog();
long KV_DoImportSettingsDialog(CTextBlock* unused, Component importer, Handle* settings);
long KV_DoExportSettingsDialog(long unused, Component exporter, Handle* settings);
