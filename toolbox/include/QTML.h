// QuickTime Media Layer: the calls of QuickTime for Windows that the Mac has no counterpart for. The
// 32-bit Windows plug-in reaches them through the glue table like every QuickTime call.
#pragma once

#include "Files.h"
#include "QuickDraw.h"
#include "ToolboxBinding.h"

// The standard file dialogs' records, as QuickTime for Windows keeps them.
typedef OSType SFTypeList[4];
typedef const OSType* ConstSFTypeListPtr;
typedef Boolean (*FileFilterUPP)(void* catalogInfo);
typedef short (*DlgHookYDUPP)(short item, void* dialog, void* yourDataPtr);
typedef Boolean (*ModalFilterYDUPP)(void* dialog, void* event, short* itemHit, void* yourDataPtr);
typedef void (*ActivateYDUPP)(void* dialog, short itemNo, Boolean activating, void* yourDataPtr);
typedef short* ActivationOrderListPtr;

#pragma pack(push, 2)
struct StandardFileReply {
    Boolean sfGood;
    Boolean sfReplacing;
    OSType sfType;
    FSSpec sfFile;
    SInt16 sfScript;
    SInt16 sfFlags;
    Boolean sfIsFolder;
    Boolean sfIsVolume;
    SInt32 sfReserved1;
    SInt16 sfReserved2;
};
#pragma pack(pop)
static_assert(sizeof(StandardFileReply) == 18 + sizeof(FSSpec),
              "the standard file reply is 88 bytes with a 70-byte FSSpec");

#define QT_FUNCTION QT_DECLARE
#include "lists/QTML.inc"
#undef QT_FUNCTION
