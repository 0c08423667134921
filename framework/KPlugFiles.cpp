// Temporary resource files for QuickTime.
#include <cstring>

#include "Resources.h"
#include "framework/KPlug.h"
#include "framework/utils/KFiles.h"

// Prepares an empty temporary resource file and hands back its QuickTime-style spec. A missing
// file (fnfErr) is the expected case, and any leftover is deleted before creation. On failure the
// caller gets a zeroed spec.
short KPlug::CreateTempQTMLResFile(FSSpec* spec, const char* base, const char* extension) {
    FSSpec temp;
    short error = GetTempFileSpec(&temp, base, extension);
    if (error != noErr && error != fnfErr) {
        std::memset(spec, 0, sizeof *spec);
        return error;
    }
    FileSpecToQTMLFileSpec(&temp, spec);
    FSpDelete(spec);
    FSpCreateResFile(spec, FOUR_CHAR_CODE("Wemb"), FOUR_CHAR_CODE("RSRC"), smSystemScript);
    error = ResError();
    if (error != noErr) {
        FSpDelete(spec);
        std::memset(spec, 0, sizeof *spec);
    }
    return error;
}
