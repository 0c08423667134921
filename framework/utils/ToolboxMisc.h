// Small Toolbox helpers shared by several modules: the host picture trailer, version texts, colour
// numbers and length-prefixed string formatting.
#pragma once

#include "MacTypes.h"

struct Picture;

#pragma pack(push, 2)
// The six bytes that follow the picture data in every host picture; their meaning is the host's.
struct PictEndBlock {
    UInt32 fValue;
    UInt16 fShort;
};
#pragma pack(pop)
static_assert(sizeof(PictEndBlock) == 6, "picture trailer");

OSErr AddPictTrailer(Picture** picture, PictEndBlock* trailer);
OSErr RemovePictTrailer(Picture** picture, PictEndBlock* trailer);
long RGB2FourDColor(const RGBColor* color);
void VersToVesr4D(unsigned long version, unsigned char* out);
char* _p2c(unsigned char* pstring);
short _psprintf(unsigned char* out, const char* format, ...);
