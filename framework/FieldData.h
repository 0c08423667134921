// A field value of the current record as the plug-in exchanges it with the host, and the field
// attributes the structure queries answer.
#pragma once

#include "framework/HostTypes.h"

// Field types as the host reports them.
enum : SInt16 {
    kFieldAlpha = 0,
    kFieldReal = 1,
    kFieldText = 2,
    kFieldPicture = 3,
    kFieldDate = 4,
    kFieldBoolean = 6,
    kFieldSubtable = 7,
    kFieldInteger = 8,
    kFieldLongint = 9,
    kFieldTime = 11,
};

// The host's trailer after the bytes of a picture field.
enum { kPictureTrailerSize = 6 };

#pragma pack(push, 2)

struct FieldData {
    SInt16 fType;
    union {
        UInt8 fString[82]; // alpha: at most 81 characters
        REAL_U fReal;
        Handle fHandle; // text: the characters; picture: the picture without the host's trailer
        DateBlock fDate;
        UInt8 fBoolean;
        SInt16 fInteger;
        SInt32 fLongint; // longints and times
        UInt8 fRaw[82];
    } u;
};

struct AttributesBlock {
    UInt16 fBits;
};

#pragma pack(pop)

static_assert(sizeof(FieldData) == 84, "field value");
static_assert(sizeof(AttributesBlock) == 2, "field attributes");
