// The movie area's properties record and the atom container 4D stores with the form: a 'KVDI' root
// holding one big-endian long atom per option and the event method's name. Every build writes and reads
// the same bytes, so a form saved on one platform opens on the others.
#pragma once

#include "AtomContainers.h"

#pragma pack(push, 2)
struct KavimoProps {
    SInt32 placement;         // 0 centred, 1 top-left, 2 stretched, -1 free
    SInt32 controllerVisible; // 1 shows the controller
    SInt32 badge;
    SInt32 looping; // 0 none, 1 loop, 2 back and forth
    SInt32 playAllFrames;
    SInt32 playSelection;
    SInt32 keys;
    SInt32 drag;
    SInt32 editing;
    // Controller parts: 1 visible, 0 hidden, -1 as the controller has it (the frame: 1 = a frame).
    SInt32 frame;             // controller part 1
    SInt32 stepButtons;       // controller part 2
    SInt32 speakerButton;     // controller part 3
    SInt32 customButton;      // controller part 4
    SInt32 vrBackButton;      // controller part 16
    SInt32 vrZoomButtons;     // controller part 17
    SInt32 vrHotSpotButton;   // controller part 18
    SInt32 vrTranslateButton; // controller part 19
    SInt32 vrHelpText;        // controller part 20
    SInt32 vrHotSpotNames;    // controller part 21
    SInt32 eventMask;         // bit n enables event code n
    Str31 eventMethod;        // at most 31 characters
};
#pragma pack(pop)
static_assert(sizeof(KavimoProps) == 112, "KavimoProps");

// Stored bytes are taken for a properties container only when they are at least an empty container's
// size and start with a container header.
constexpr long kMinPropertiesContainerSize = 32;
Boolean IsPropertiesContainerBlock(const void* data, long size);

// The movie area's operations on its properties (the area class takes them as its own).
class CKavimoAreaProps {
public:
    static void SetDefaultProperties(KavimoProps* props);
    static void SetStandaloneWindowProperties(KavimoProps* props);
    // Fills a new container or rewrites an existing one; the atom calls' own errors are not reported.
    static void PackPropertiesIntoContainer(const KavimoProps* props, QTAtomContainer container);
    // The defaults, then every atom that can be read.
    static void UnpackPropertiesFromContainer(QTAtomContainer container, KavimoProps* props);
    // A new container of the defaults (NULL and the error when it cannot be made).
    static OSErr GetDefaultPropertiesContainer(QTAtomContainer* container);
};
