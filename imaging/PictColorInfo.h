// The depth and colour table a picture really needs, found by playing it into a one-pixel world whose
// drawing procedures only take notes: images raise the depth to theirs and bring their colour table,
// any shape, line or text forces 32 bits.
#pragma once

#include "Components.h"
#include "QuickDraw.h"

// The importer's data, read through one buffer instead of being loaded whole.
#pragma pack(push, 2)
struct BufferInfo {
    ComponentInstance importer;
    long end;        // data offset + data size
    long bufferSize; // 1024
    long first;      // offset of the buffer's first byte
    long last;       // offset just past its last byte
    Ptr buffer;      // null until first use
};
#pragma pack(pop)
#if !defined(KV_TARGET_WIN64)
static_assert(sizeof(BufferInfo) == 24, "BufferInfo");
#endif

// On success the depth goes through `depth` and the table (the caller's, maybe null) through `table`.
OSErr GetPictColorInfo(PicHandle picture, short* depth, CTabHandle* table);
OSErr GetPictColorInfo(ComponentInstance importer, short* depth, CTabHandle* table);

OSErr Read_Buffered_Data(BufferInfo* info, void* destination, long offset, long count);
