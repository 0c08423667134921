// Handles and pictures on both sides of the plug-in: host memory (ASI: what 4D hands over or gets
// back) and QuickTime memory (QTML: what QuickTime reads and writes). On the Mac both are the one
// Memory Manager; on 32-bit Windows they are two heaps and a block crosses only by copying.
#pragma once

#include "Files.h"

struct Picture;
typedef Picture** PicHandle;

// Host memory.
OSErr ResizeOrNewHandle(Handle* h, Size size);
OSErr CopyHandle(Handle source, Handle* destination);

// QuickTime memory and the crossings.
Boolean IsQTMLHandleLocked(Handle h);
OSErr ResizeOrNewQTMLHandle(Handle* h, Size size);
OSErr CopyQTMLHandle(Handle source, Handle* destination);
OSErr CopyASIHandleToQTMLHandle(Handle source, Handle* destination);
OSErr CopyQTMLHandleToASIHandle(Handle source, Handle* destination);
OSErr NewQTMLHandle(Handle* h, Size size, Boolean temporaryFirst);

// Pictures: a QuickTime picture is a plain PICT (at least 10 bytes); a host picture is a PICT
// followed by the host's 6-byte trailer; PICT file data is 512 zero bytes and the PICT.
OSErr SetEmptyQTMLPict(PicHandle* picture);
OSErr QTMLPictToASIPict(PicHandle source, PicHandle* destination);
OSErr ASIPictToQTMLPict(PicHandle source, PicHandle* destination);
OSErr QTMLPictToQTMLPictData(PicHandle picture, Handle* data);
OSErr ASIPictToQTMLPictData(PicHandle picture, Handle* data);

// The same file: same volume, same folder, names equal ignoring case.
Boolean SameQTMLFile(const FSSpec* a, const FSSpec* b);
