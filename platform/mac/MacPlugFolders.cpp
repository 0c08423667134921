// The plug-in's folders on the Mac: the folder beside the plug-in, the maker's folder in the host's
// preferences, and the temporary folder private to the running host process.
#include <cstdio>
#include <cstring>

#include "Processes.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/KFiles.h"

namespace {

// Finds the plug-in's folders and, where asked, creates those that are missing. Names are Pascal
// strings, so the first byte must equal the number of characters after it. The preferences lookup
// ends inside its folder, while the temporary lookup returns a specification that names the
// folder.
const unsigned char kVintraName[] = "\x06Vintra";
const unsigned char kEmptyName[] = "";

} // namespace

short FourDPlug::GetPluginParentFolderSpec(FSSpec* spec) {
    ClearSpec(spec);
    return FSMakeFSSpec(gPluginFileSpec.vRefNum, gPluginFileSpec.parID, kEmptyName, spec);
}

short FourDPlug::GetVintraFolderSpec(FSSpec* spec, bool create) {
    ClearSpec(spec);
    OSErr error = MakeFSSpecInFolder(&FourD::fPrefsFolderSpec, kVintraName, spec);
    // Only a missing folder is created; any other error goes back to the caller.
    if (error == fnfErr && create) {
        long created = 0;
        error = FSpDirCreate(spec, smSystemScript, &created);
    }
    if (error != noErr) return error;
    return GoInsideFolder(spec);
}

short FourDPlug::GetTempFolderSpec(FSSpec* spec, bool create) {
    ClearSpec(spec);
    short vRefNum = 0;
    long dirID = 0;
    OSErr error = FindFolder(kOnSystemDisk, kChewableItemsFolderType, create, &vRefNum, &dirID);
    // The second folder type is tried only when the first cannot be found.
    if (error != noErr) error = FindFolder(kOnSystemDisk, kTemporaryFolderType, create, &vRefNum, &dirID);
    if (error != noErr) return error;
    ProcessSerialNumber psn = {0, 0};
    GetCurrentProcess(&psn);
    char name[64];
    // With a product name "P", process numbers 0 and 0x2A give "P_0000002A"; 1 and 0x2A give
    // "P_000000010000002A".
    if (psn.highLongOfPSN != 0)
        std::snprintf(name, sizeof name, "%s_%08X%08X", fPlugInfo->fProductName, unsigned(psn.highLongOfPSN),
                      unsigned(psn.lowLongOfPSN));
    else
        std::snprintf(name, sizeof name, "%s_%08X", fPlugInfo->fProductName, unsigned(psn.lowLongOfPSN));
    unsigned char pname[64];
    pname[0] = UInt8(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    error = FSMakeFSSpec(vRefNum, dirID, pname, spec);
    // Without create, fnfErr reports that the folder is missing.
    if (!create || error != fnfErr) return error;
    long created = 0;
    return FSpDirCreate(spec, smSystemScript, &created);
}
