// The importer's export with a save dialog: the export dialog names the file, type and settings, then
// the image is exported there. The dialog and the export work on a copy of the caller's settings.
#include "MacErrors.h"
#include "MacMemory.h"
#include "framework/FourD.h"
#include "imaging/AtomPaths.h"
#include "imaging/CImporter.h"
#include "imaging/Handles.h"
#include "imaging/NavExport.h"

OSErr CImporter::ExportToFileWithPrompt(ConstStr255Param windowTitle, FSSpec* file, OSType* fileType,
                                        Handle* settings, unsigned long flags) {
    Str255 name;
    name[0] = 0;
    if (!(settings && *settings && QTAtomUtils::GetString(*settings, "/FNAM?1", name) == noErr && name[0]))
        GetFileName(name);
    const bool offered = name[0] >= 1 && name[0] <= 63;
    Handle copy = nullptr;
    if (settings && *settings) {
        copy = *settings;
        if (OSErr error = HandToHand(&copy)) return error;
    }
    const GraphicInput input = {kGraphicInputImporter, importer, 0, nullptr, nullptr, nullptr};
    OSType type = fileType ? *fileType : 0;
    FSSpec chosen;
    OSErr error =
        FourD::IsVersion11OrLater()
            ? ThreadedNavExportImageDialog(&input, offered ? name : nullptr, windowTitle, &type, &chosen,
                                           &copy)
            : NavExportImageDialog(&input, offered ? name : nullptr, windowTitle, &type, &chosen, &copy);
    if (error == noErr) error = ExportToFile(&chosen, type, &copy, flags);
    if (error == noErr) {
        if (file) *file = chosen;
        if (fileType) *fileType = type;
        if (settings && copy) error = CopyQTMLHandle(copy, settings);
    }
    if (copy) DisposeHandle(copy);
    return error;
}
