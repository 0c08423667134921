// Full paths (the host's text form of a file: an HFS path on the Mac, a Windows path on Windows) to
// and from file specifications, also for an item that does not exist yet.
#pragma once

#include "Files.h"

class CTextBlock;

// The file specification of the item at the path: 0 when it exists, fnfErr with a usable specification when
// only its last component is missing, another error otherwise.
OSErr P_FSpLocationFromFullPath(short length, const void* path, FSSpec* spec);
// The full path of an existing item in a new handle; on error the handle is null and the length 0.
OSErr P_FSpGetFullPath(const FSSpec* spec, short* length, char*** path);
OSErr CTextBlockToFSSpec(CTextBlock* text, FSSpec* spec);
OSErr FSSpecToCTextBlock(FSSpec* spec, CTextBlock* text);
