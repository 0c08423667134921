// The standard image-compression dialog component. The dialog is answered by the test's script:
// a cancel, or the codec type, depth and quality the user picks.
#include <cstring>
#include <vector>

#include "MacMemory.h"
#include "StdCompression.h"
#include "ToolboxControl.h"
#include "internal/ComponentRegistry.h"

namespace {

// Keeps compression settings for each component instance and plays the settings dialog from a
// script. Callers fill an instance's SCState through the set calls; SCRequestImageSettings then
// copies what the dialog would offer into one shared DialogRecord, takes the scripted answer and
// writes it into the settings, where SCGetInfo reads them back. The TBSC functions set the answer
// beforehand and inspect the record afterwards.
struct SCState {
    SCSpatialSettings settings{};
    std::vector<OSType> codecTypes;
    bool hasTestPicture = false;
    // -1 stands for no picture, which keeps it apart from an empty handle of size 0.
    long testPictureSize = -1;
    Rect testRect{};
    SInt16 testFlags = 0;
};

// The pending flag tells a scripted answer from the default one, whose zeros would otherwise
// overwrite the settings.
struct ScriptedAnswer {
    bool pending = false;
    bool cancel = false;
    OSType codecType = 0;
    SInt16 depth = 0;
    CodecQ quality = 0;
};

struct DialogRecord {
    ScriptedAnswer answer;
    long count = 0;
    std::vector<OSType> offered;
    long testPictureSize = -1;
};

DialogRecord& Dialogs() {
    static DialogRecord record;
    return record;
}

// The cast relies on the open procedure registered below, which creates an SCState for this type
// and subtype.
SCState* StateOf(ComponentInstance ci) {
    return static_cast<SCState*>(tb::InstanceState(ci, StandardCompressionType, StandardCompressionSubType));
}

} // namespace

namespace tb {
void RegisterStandardCompression() {
    ComponentClass sc;
    sc.description = {StandardCompressionType, StandardCompressionSubType, FOUR_CHAR_CODE("appl"), 0, 0};
    sc.name = "Standard Image Compression";
    sc.info = "Chooses image compression settings";
    // The state made here is freed by the close procedure, so both must name the same type.
    sc.open = []() -> void* { return new SCState(); };
    sc.close = [](void* state) { delete static_cast<SCState*>(state); };
    RegisterComponent(sc);
}

void ResetStandardCompression() {
    Dialogs() = DialogRecord();
}
} // namespace tb

ComponentResult SCSetInfo(ComponentInstance ci, OSType infoType, void* info) {
    SCState* state = StateOf(ci);
    if (!state) return badComponentInstance;
    if (!info) return paramErr;
    if (infoType == scSpatialSettingsType) {
        std::memcpy(&state->settings, info, sizeof(SCSpatialSettings));
        return noErr;
    }
    if (infoType == scCodecTypeListType) {
        // The info is the address of a handle of codec types.
        Handle list = *static_cast<Handle*>(info);
        // The new list replaces the old one, and a null handle therefore just empties it.
        state->codecTypes.clear();
        if (list) {
            if (!IsHandleValid(list)) return paramErr;
            // The division drops trailing bytes that do not fill a type: a 10-byte handle gives 2
            // types.
            Size n = GetHandleSize(list) / Size(sizeof(OSType));
            for (Size i = 0; i < n; ++i) {
                OSType type;
                std::memcpy(&type, *list + i * Size(sizeof(OSType)), sizeof type);
                state->codecTypes.push_back(type);
            }
        }
        return noErr;
    }
    return badComponentSelector;
}

// Only the spatial settings can be read back; the codec list can be set but asking for it gives
// badComponentSelector.
ComponentResult SCGetInfo(ComponentInstance ci, OSType infoType, void* info) {
    SCState* state = StateOf(ci);
    if (!state) return badComponentInstance;
    if (!info) return paramErr;
    if (infoType == scSpatialSettingsType) {
        std::memcpy(info, &state->settings, sizeof(SCSpatialSettings));
        return noErr;
    }
    return badComponentSelector;
}

// The picture's size is noted but not its handle, so nothing here depends on the picture
// afterwards. A null picture resets the size to -1, and a null rectangle becomes an empty one.
ComponentResult SCSetTestImagePictHandle(ComponentInstance ci, PicHandle testPict, Rect* testRect,
                                         short testFlags) {
    SCState* state = StateOf(ci);
    if (!state) return badComponentInstance;
    Handle h = reinterpret_cast<Handle>(testPict);
    if (h && !IsHandleValid(h)) return paramErr;
    state->hasTestPicture = h != nullptr;
    state->testPictureSize = h ? GetHandleSize(h) : -1;
    state->testRect = testRect ? *testRect : Rect{};
    state->testFlags = testFlags;
    return noErr;
}

ComponentResult SCRequestImageSettings(ComponentInstance ci) {
    SCState* state = StateOf(ci);
    if (!state) return badComponentInstance;
    DialogRecord& dialogs = Dialogs();
    ++dialogs.count;
    dialogs.offered = state->codecTypes;
    dialogs.testPictureSize = state->testPictureSize;
    // The answer is taken out before it is acted on, so a cancel uses it up as well. Without a
    // pending answer the dialog counts as accepted with the settings unchanged.
    ScriptedAnswer answer = dialogs.answer;
    dialogs.answer = ScriptedAnswer();
    if (answer.pending) {
        if (answer.cancel) return scUserCancelled;
        state->settings.codecType = answer.codecType;
        state->settings.depth = answer.depth;
        state->settings.spatialQuality = answer.quality;
    }
    return noErr;
}

// A second call before the next dialog replaces the first answer; answers do not queue.
void TBSC_SetDialogAnswer(Boolean cancel, OSType codecType, SInt16 depth, UInt32 quality) {
    ScriptedAnswer& a = Dialogs().answer;
    a.pending = true;
    a.cancel = cancel;
    a.codecType = codecType;
    a.depth = depth;
    a.quality = quality;
}

long TBSC_DialogCount(void) {
    return Dialogs().count;
}

// Returns the full count even when fewer fit: with 5 types offered and a capacity of 3, it writes
// 3 and returns 5. A capacity of 0 asks for the count alone.
long TBSC_LastOfferedTypes(OSType* types, long capacity) {
    const std::vector<OSType>& offered = Dialogs().offered;
    for (long i = 0; i < capacity && i < long(offered.size()); ++i)
        types[i] = offered[size_t(i)];
    return long(offered.size());
}

long TBSC_LastTestPictureSize(void) {
    return Dialogs().testPictureSize;
}

long TBComponents_LiveInstances(void) {
    return tb::LiveComponentInstances();
}
