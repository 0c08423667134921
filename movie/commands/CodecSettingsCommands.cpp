// The image-compression settings dialog (no command of this edition registers it).
#include <cstring>

#include "MacMemory.h"
#include "QTML.h"
#include "StdCompression.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/utils/StringUtils.h"
#include "imaging/Handles.h"
#include "movie/commands/VersionCommands.h"

namespace {

// The four-character codes of elements 1 to the count of a string or text array, in QuickTime memory.
OSErr CodecTypeList(CArray* array, Handle* list) {
    *list = nullptr;
    // No array, or one that is neither string nor text, counts as "no list wanted": noErr with
    // *list left null, so the caller skips the codec type setting.
    if (!array || !(array->IsArrayString() || array->IsArrayText())) return noErr;
    long count = array->GetArraySize();
    if (count < 1) return noErr;
    // The list is packed codes with no header, 4 bytes to an element: 3 elements give 12 bytes,
    // and element 3 is written at byte 8. The caller disposes of it.
    OSErr error = NewQTMLHandle(list, Size(count * sizeof(OSType)), false);
    if (error != noErr) return error;
    for (long i = 1; i <= count; ++i) {
        unsigned char text[256] = {0};
        if (array->IsArrayString()) {
            array->At(i, text);
        } else {
            CTextBlock* element = nullptr;
            array->At(i, &element);
            // A missing text element leaves the zeroed string, so the code is made from an empty
            // string.
            if (element) element->CopyTo(text);
        }
        OSType type = StringToOSType(text);
        std::memcpy(**list + (i - 1) * long(sizeof(OSType)), &type, sizeof type);
    }
    return noErr;
}

} // namespace

// The caller's codec, quality and depth seed the dialog and are overwritten on success alone; a
// cancel or an error leaves them as they were.
long KV_DoCodecSettingsDialog(unsigned char* codecType, long* quality, long* depth, PicHandle testPicture,
                              CArray* codecTypes) {
    SCSpatialSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.codecType = StringToOSType(codecType);
    settings.codec = nullptr;
    settings.depth = SInt16(*depth);
    settings.spatialQuality = CodecQ(*quality);

    ComponentInstance ci = OpenDefaultComponent(StandardCompressionType, StandardCompressionSubType);
    if (!ci) return paramErr;

    PicHandle picture = nullptr;
    Handle types = nullptr;
    long error = noErr;
    if (testPicture) {
        error = ASIPictToQTMLPict(testPicture, &picture);
        if (error == noErr) error = SCSetTestImagePictHandle(ci, picture, nullptr, scPreferCropping);
    }
    if (error == noErr) error = CodecTypeList(codecTypes, &types);
    if (error == noErr && types) error = SCSetInfo(ci, scCodecTypeListType, &types);
    if (error == noErr) error = SCSetInfo(ci, scSpatialSettingsType, &settings);
    if (error == noErr) {
        // A cancel comes back as the dialog component's own result code, so it is turned into
        // userCanceledErr, which callers can test like other cancels.
        ComponentResult answer = SCRequestImageSettings(ci);
        if (answer == scUserCancelled)
            error = userCanceledErr;
        else
            error = answer;
    }
    if (error == noErr) error = SCGetInfo(ci, scSpatialSettingsType, &settings);

    // Close the component first: it was given the picture handle itself, so the handle has to
    // outlive the instance.
    CloseComponent(ci);
    if (picture) QTMLDisposeHandle(reinterpret_cast<Handle>(picture));
    if (types) QTMLDisposeHandle(types);
    if (error != noErr) return error;

    OSTypeToString(settings.codecType, codecType);
    *quality = long(settings.spatialQuality);
    *depth = settings.depth;
    return noErr;
}
