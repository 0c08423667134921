// The plug-in's file-specification layer: specifications and native path text, folder tests and
// walks, unique temporary names, file copies and folder deletion. Native paths are HFS paths on the
// Mac and Windows paths on Windows; the "QTML" functions take specifications as QuickTime expects them.
#pragma once

#include "Files.h"

class CTextBlock;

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

OSErr QTMLFileSpecToFileSpec(const FSSpec* qtmlSpec, FSSpec* spec);
OSErr FileSpecToQTMLFileSpec(const FSSpec* spec, FSSpec* qtmlSpec);
