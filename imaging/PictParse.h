// A table-driven validating walk over a version 2 picture: every opcode's data is stepped over by its
// row's length code or read by its row's procedure, and nothing is read past the end.
#pragma once

#include "QuickDraw.h"
#include "imaging/PictStreams.h"

struct PictOpDef;
typedef OSErr (*PictOpProcPtr)(PictOpDef def, DataStream* stream, void* ref);

// Length codes: 0 or more, a byte count; -1 read by the procedure (none: nothing); -2 a 16-bit length
// and its bytes; -3 a 32-bit length and its bytes; -4 undefined (nothing).
struct PictOpDef {
    unsigned short opcode;
    const char* name;
    long length;
    PictOpProcPtr proc;
};

enum { kLowPictOpcodeCount = 240, kExtPictOpcodeCount = 16 };
extern const PictOpDef gLowPictOpcodes[kLowPictOpcodeCount];
extern const PictOpDef gExtPictOpcodes[kExtPictOpcodeCount];

// 0 at the end opcode or the end of the data; codecBadDataErr or codecDataVersErr for a header that is
// not version 2; eofErr when a length runs past the end; or a procedure's error.
OSErr ParsePict(char* data, unsigned long size);

OSErr SkipRegion(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipPolygon(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipLongComment(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipLongText(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipDHText(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipDVText(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipDHDVText(PictOpDef def, DataStream* stream, void* ref);
OSErr SkipPattern(PictOpDef def, DataStream* stream, void* ref);
OSErr ReadBitsRect(PictOpDef def, DataStream* stream, void* ref);
OSErr ReadBitsRgn(PictOpDef def, DataStream* stream, void* ref);
OSErr ReadPackBitsRect(PictOpDef def, DataStream* stream, void* ref);
OSErr ReadPackBitsRgn(PictOpDef def, DataStream* stream, void* ref);
OSErr ReadDirectBitsRect(PictOpDef def, DataStream* stream, void* ref);
OSErr ReadDirectBitsRgn(PictOpDef def, DataStream* stream, void* ref);
OSErr _ReadPixMap(DataStream* stream);
OSErr _ReadBitMap(DataStream* stream);
OSErr _ReadPixData(DataStream* stream, PixMap* pixMap);
