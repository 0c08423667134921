// The pixel format of an image: the 'cspc' extension of its description when it has one, else its
// depth; and a graphics importer's raw image data in a handle of its own.
#pragma once

#include "Movies.h"
#include "QuickTimeComponents.h"

OSErr GetPixelFormatFromImageDesc(ImageDescriptionHandle description, OSType* format);
OSErr GetNativePixelFormatFromGraphicsImporter(GraphicsImportComponent importer, OSType* format);
// The importer's data (its offset and size) in a new cleared handle; disposed again on a read error.
OSErr GetCompressedPixelDataInHandle(GraphicsImportComponent importer, Handle* data);
// A new world of the image's natural bounds and pixel format holding its raw data decompressed.
OSErr DrawIntoAndGetGWorldFromGraphicsImporter(GraphicsImportComponent importer, GWorldPtr* world);
