// Event Manager of our platform layer: a classic event queue that tests fill, the mouse button, the key
// map and a tick count that advances only when told to; and the few Carbon Event Manager calls the
// plug-in's own progress window uses (events made from the same queue).
#pragma once

#include "QuickDraw.h"

typedef UInt16 EventKind;
typedef UInt16 EventMask;
typedef UInt16 EventModifiers;
typedef UInt32 KeyMap[4]; // bit (code mod 8) of byte (code / 8), read as bytes
typedef unsigned char KeyMapByteArray[16];

enum {
    nullEvent = 0,
    mouseDown = 1,
    mouseUp = 2,
    keyDown = 3,
    keyUp = 4,
    autoKey = 5,
    updateEvt = 6,
    diskEvt = 7,
    activateEvt = 8,
    osEvt = 15,
    kHighLevelEvent = 23,
};
enum : EventMask {
    mDownMask = 1 << mouseDown,
    mUpMask = 1 << mouseUp,
    keyDownMask = 1 << keyDown,
    keyUpMask = 1 << keyUp,
    autoKeyMask = 1 << autoKey,
    updateMask = 1 << updateEvt,
    diskMask = 1 << diskEvt,
    activMask = 1 << activateEvt,
    highLevelEventMask = 0x0400,
    osMask = 1 << osEvt,
    everyEvent = 0xFFFF,
};
enum : EventModifiers {
    activeFlag = 0x0001,
    btnState = 0x0080,
    cmdKey = 0x0100,
    shiftKey = 0x0200,
    alphaLock = 0x0400,
    optionKey = 0x0800,
    controlKey = 0x1000,
};
enum : UInt32 { charCodeMask = 0x000000FF, keyCodeMask = 0x0000FF00 };
enum { kEscapeCharCode = 27, kReturnCharCode = 13, kEnterCharCode = 3 };

// Carbon events.
struct OpaqueEventRef;
typedef OpaqueEventRef* EventRef;
struct OpaqueEventTargetRef;
typedef OpaqueEventTargetRef* EventTargetRef;
struct OpaqueEventHandlerRef;
typedef OpaqueEventHandlerRef* EventHandlerRef;
struct OpaqueEventHandlerCallRef;
typedef OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent,
                                        void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;
typedef double EventTimeout;
typedef double EventTime;
typedef OSType EventParamName;
typedef OSType EventParamType;
constexpr EventTime kEventDurationSecond = 1.0;
constexpr EventTime kEventDurationForever = -1.0;
constexpr EventTime kEventDurationNoWait = 0.0;

#pragma pack(push, 2)
struct EventTypeSpec {
    UInt32 eventClass;
    UInt32 eventKind;
};
struct HICommand {
    UInt32 attributes;
    UInt32 commandID;
    struct {
        void* menuRef;
        UInt16 menuItemIndex;
    } menu;
};
#pragma pack(pop)

enum : UInt32 {
    kEventClassMouse = 0x6D6F7573,    // 'mous'
    kEventClassKeyboard = 0x6B657962, // 'keyb'
    kEventClassWindow = 0x77696E64,   // 'wind'
    kEventClassCommand = 0x636D6473,  // 'cmds'
    kEventClassClassic = 0x656F7070,  // 'eopp': a classic event without a Carbon form
};
enum : UInt32 {
    kEventMouseDown = 1,
    kEventMouseUp = 2,
    kEventRawKeyDown = 1,
    kEventRawKeyUp = 3,
    kEventWindowUpdate = 1,
    kEventCommandProcess = 1,
};
enum : OSType {
    kEventParamDirectObject = 0x2D2D2D2D,    // '----'
    typeHICommand = 0x68636D64,              // 'hcmd'
    kEventParamMouseLocation = 0x6D6C6F63,   // 'mloc'
    typeQDPoint = 0x51447074,                // 'QDpt'
    kEventParamKeyMacCharCodes = 0x6B636872, // 'kchr'
    typeChar = 0x54455854,                   // 'TEXT'
    kEventParamKeyModifiers = 0x6B6D6F64,    // 'kmod'
    typeUInt32 = 0x6D61676E,                 // 'magn'
    kHICommandCancel = 0x6E6F7421,           // 'not!'
    kHICommandOK = 0x6F6B2020,               // 'ok  '
};
constexpr OSStatus eventNotHandledErr = -9874;
constexpr OSStatus eventLoopTimedOutErr = -9875;
constexpr OSStatus eventParameterNotFoundErr = -9870;
constexpr OSStatus eventHandlerAlreadyInstalledErr = -9872;
constexpr OSStatus eventInternalErr = -9868;

#define TB_FUNCTION TB_DECLARE
#include "lists/Events.inc"
#undef TB_FUNCTION
