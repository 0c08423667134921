// The sequence grabber: a component ('barg') that previews and records from capture channels
// (video and sound, each a channel component) into a graphics world.
#pragma once

#include "Components.h"
#include "QuickDraw.h"

typedef UInt8 Byte;
typedef ComponentInstance SeqGrabComponent;
typedef ComponentInstance SGChannel;
typedef struct SGOutputRecord* SGOutput;

enum : OSType {
    SeqGrabComponentType = 0x62617267,    // 'barg'
    SeqGrabChannelType = 0x73676368,      // 'sgch'
    SeqGrabVideoChannelType = 0x76696465, // 'vide'
    SeqGrabSoundChannelType = 0x736F756E, // 'soun'
};
// Channel usage.
enum : long { seqGrabRecord = 1, seqGrabPreview = 2, seqGrabPlayDuringRecord = 4 };
// Where recorded data goes.
enum : long { seqGrabToDisk = 1, seqGrabToMemory = 2, seqGrabDontMakeMovie = 32 };
// SGGrabPict flags.
enum : long { grabPictOffScreen = 1, grabPictIgnoreClip = 2, grabPictCurrentImage = 4 };

#define QT_FUNCTION QT_DECLARE
#include "lists/SequenceGrabber.inc"
#undef QT_FUNCTION
