// The Windows file layer's own functions: Windows errors as Mac OS codes, long and short path forms,
// folder emptying, and the compatibility library's specification helpers. Native paths are Windows
// paths in the ANSI code page; a folder's path ends with '\'.
#pragma once

#include "Files.h"

// The Mac OS code of the calling thread's last Windows error.
OSErr GetLastOSErr();
OSErr MacErrorOfWindowsError(unsigned long error);

// Deletes every file and, recursively, every folder inside a folder; links and junctions inside are
// removed as links, never entered. True when the folder could be listed.
bool EmptyDirectory(const char* folder);
void strrep(char* text, char from, char to);
// The long form of an existing path (each component as Windows reports it); the length written, or the
// size needed when dst is too small; 0 when src does not exist.
unsigned long ShortToLongPathName(const char* src, char* dst, unsigned long size);
// GetLongPathNameA when the system has it, otherwise ShortToLongPathName.
unsigned long GetLongPathNameCompat(const char* src, char* dst, unsigned long size);

// A specification made through its full path (so it is path-based), and the path of one.
OSErr ASI_FSMakeFSSpec(short vRefNum, long dirID, const unsigned char* name, FSSpec* spec);
OSErr ASI_FSSpecToPath(const FSSpec* spec, char* path);
