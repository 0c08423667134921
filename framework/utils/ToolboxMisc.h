// Small Toolbox helpers shared by several modules: the host picture trailer and the empty host
// picture, version texts, colour numbers, length-prefixed string formatting, full paths and the
// clipboard.
#pragma once

#include "Files.h"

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

// A 16-byte, all-zero host picture (an empty picture and an empty trailer), made when missing.
OSErr SetEmptyPict(Picture*** picture);
// The text of the plug-in's 'vers' resource `id`: its short version string when `shortText` is set,
// else the text built from its version number (1.2b3, 1.2.5); empty without the resource.
void GetVersionString(short id, unsigned char* out, unsigned char shortText);
// The colon-separated full path of an existing item in a new handle (folders end with ':').
OSErr zGetFullPath(const FSSpec* spec, short* length, char*** path);
// One flavour of the current scrap in a new handle (null on error); without a place for the handle,
// only whether the scrap holds the flavour.
OSErr GetFromClip(OSType type, char*** data);

typedef struct OpaqueControlRef* ControlRef;
// Draws a control into the current port.
void DoDraw1Control(ControlRef control);
