// The movie open dialog of the commands that get no path, run where the host wants dialogs run.
#pragma once

#include "Files.h"

// The chosen file, or -128 when the user cancels.
OSErr ShowMovieOpenDialog(FSSpec* file);
// The movie save dialog: the chosen file (it may not exist yet), or -128 when the user cancels.
OSErr ThreadedPutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName);
