// The file dialogs the commands show: open dialogs for movies, images and pictures, save dialogs
// for movies and for any file type. Each answers the dialog's result (-128 when cancelled).
#pragma once

#include "Files.h"

OSErr GetMovieFile(FSSpec* file);
OSErr GetImageFile(FSSpec* file);
OSErr GetPictFile(FSSpec* file);
OSErr PutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName);
OSErr PutFile(FSSpec* file, OSType fileType, OSType creator, ConstStr255Param windowTitle,
              ConstStr255Param defaultName);
