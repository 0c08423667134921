// A light-weight walk over the opcodes of a version 1 or 2 picture that draws nothing and stops at the
// first pixel image: it hands back an indexed image's colour table (mode 0), narrows the components of
// a deep direct image to 8 bits in place (mode 1), or reports a compressed QuickTime image's depth
// and colour table (mode 2).
#pragma once

#include "QuickDraw.h"
#include "imaging/PictStreams.h"

// One row of the opcode table: a length of 0 or more is a byte count, -1 a 16-bit length and its
// bytes; opcodes with a rule of their own carry 0.
struct PictOpcodeInfo {
    const char* name;
    long length;
    const char* description;
};
extern const PictOpcodeInfo codes[0xA2];

enum { kHackGetColorTable = 0, kHackDirectBitsComponentSize = 1, kHackGetQTDepth = 2 };

// The record of mode 0; either pointer may be null.
struct HackColorTableRecord {
    long* seed;
    CTabHandle* table;
};
// The record of mode 2; any pointer may be null.
struct HackQTDepthRecord {
    short* depth;
    short* clutID;
    CTabHandle* table;
};

// The stream covers the picture from its size word on. Outputs not reached keep their values.
void HackPICTImage(BlobStream* stream, long mode, void* record);
void HackPictGetColorTableInfo(void* data, unsigned long size, long* seed, CTabHandle* table);
void HackPictDirectBitsComponentSize(void* data, unsigned long size);
void HackPictGetQTDepth(void* data, unsigned long size, short* depth, short* clutID, CTabHandle* table);

// A cleared table of n entries (values 0..n-1, the first white, the last black); null when it cannot
// be made.
CTabHandle NewQTMLColorTable(short n);
