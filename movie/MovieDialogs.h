// The file dialogs of the commands that get no path (movie open, movie save, generic save), run where
// the host wants dialogs run.
#pragma once

#include "Files.h"

// The chosen file, or -128 when the user cancels.
OSErr ShowMovieOpenDialog(FSSpec* file);
// The movie save dialog: the chosen file (it may not exist yet), or -128 when the user cancels.
OSErr ThreadedPutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName);
// The generic save dialog for a file of that type and creator; -128 when the user cancels.
OSErr ThreadedPutFile(FSSpec* file, OSType fileType, OSType creator, ConstStr255Param windowTitle,
                      ConstStr255Param defaultName);
