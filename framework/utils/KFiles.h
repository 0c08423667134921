// The plug-in's file-specification layer: specifications and native path text, folder tests and
// walks, unique temporary names, file copies and folder deletion. Native paths are HFS paths on the
// Mac and Windows paths on Windows; the "QTML" functions take specifications as QuickTime expects them.
#pragma once

#include "Files.h"

class CTextBlock;

// Empties a specification the way every file and folder operation clears its output: volume, parent
// folder and name length 0 (the name's other bytes are left).
inline void ClearSpec(FSSpec* spec) {
    spec->vRefNum = 0;
    spec->parID = 0;
    spec->name[0] = 0;
}
// Zeroes every byte of a specification (the host wrapper's "no such file").
inline void ZeroSpec(FSSpec* spec) {
    *spec = FSSpec();
}

OSErr IsFolder(const FSSpec* spec, unsigned char* isFolder);
Boolean IsFolderSpec(const FSSpec* spec);
Boolean IsFolderPath(const char* path);
OSErr GoInsideFolder(FSSpec* spec);
OSErr GoInsideFolderSpec(FSSpec* spec);
OSErr GetParentFolderSpec(const FSSpec* spec, FSSpec* parent);
OSErr GetFileSpecInfo(FSSpec* spec, FInfo* info);
void GetFileSpecName(const FSSpec* spec, unsigned char* name);
void GetFileSpecNameC(const FSSpec* spec, char* name);
OSErr MakeFSSpecInFolder(const FSSpec* folder, const unsigned char* name, FSSpec* spec);
// Native paths with a length protocol: *length is the buffer's capacity on entry and the full length
// on exit; a capacity below 1 (or not smaller than the path) copies the whole path; no terminator.
OSErr XFileSpecToNativePath(const FSSpec* spec, char* buffer, long* length);
OSErr FileSpecToNativePath(const FSSpec* spec, char* buffer, long* length);
OSErr XFileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text);
OSErr FileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text);
OSErr NativePathToFileSpec(const char* path, long length, FSSpec* spec);
OSErr CTextBlockToFileSpec(CTextBlock* text, FSSpec* spec);
OSErr GetTempFolderSpec(FSSpec* spec);
OSErr GetTempFileSpecInFolder(FSSpec* spec, const FSSpec* folder, const char* base, const char* extension);
OSErr GetTempFileSpec(FSSpec* spec, const char* base, const char* extension);
OSErr CopyFileSpec(const FSSpec* source, const FSSpec* destination, unsigned char replace);
OSErr DeleteDirSpec(const FSSpec* folder);
OSErr CreateSafeOutputFileSpec(const FSSpec* target, FSSpec* temporary);
OSErr CleanupSafeOutputFileSpec(long error, const FSSpec* target, const FSSpec* temporary);

// Specifications as QuickTime expects them: on the Mac the same FSSpec, each function doing what its
// plain counterpart does (the two conversions re-make the file specification).
OSErr QTMLFileSpecToFileSpec(const FSSpec* qtmlSpec, FSSpec* spec);
OSErr FileSpecToQTMLFileSpec(const FSSpec* spec, FSSpec* qtmlSpec);
OSErr GetParentQTMLFolderSpec(const FSSpec* spec, FSSpec* parent);
void GetQTMLFileSpecName(const FSSpec* spec, unsigned char* name);
void GetQTMLFileSpecNameC(const FSSpec* spec, char* name);
OSErr CopyQTMLFileSpec(const FSSpec* source, const FSSpec* destination, unsigned char replace);
OSErr QTMLFileSpecToNativePath(const FSSpec* spec, char* buffer, long* length);
OSErr QTMLFileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text);
OSErr NativePathToQTMLFileSpec(const char* path, long length, FSSpec* spec);
OSErr CTextBlockToQTMLFileSpec(CTextBlock* text, FSSpec* spec);
OSErr GetTempQTMLFileSpecInFolder(FSSpec* spec, const FSSpec* folder, const char* base,
                                  const char* extension);
OSErr CreateSafeOutputQTMLFileSpec(const FSSpec* target, FSSpec* temporary);
OSErr CleanupSafeOutputQTMLFileSpec(long error, const FSSpec* target, const FSSpec* temporary);
