// The importer kinds of the movie open dialogs, and the settings commands: a component gets the
// caller's settings and hands back its own.
#include "movie/commands/DialogCommands.h"

#include <cstring>

#include "AtomContainers.h"
#include "MacErrors.h"
#include "MacMemory.h"
#include "QTML.h"
#include "QuickDraw.h"
#include "QuickTime.h"
#include "framework/FourD.h"
#include "imaging/AtomPaths.h"
#include "imaging/Handles.h"
#include "imaging/QTCatalogues.h"

namespace {

constexpr Size kMinSettingsSize = 32; // an atom container header and at least one atom

// Which call reads and writes the settings of the component's kind.
struct SettingsCalls {
    ComponentResult (*get)(ComponentInstance, Handle*);
    ComponentResult (*set)(ComponentInstance, Handle);
};

// Opens the component, gives it a copy of the caller's settings, reads its settings back and
// replaces the caller's handle with them. Settings that are missing, too short or without a
// container header are skipped, so the component starts from its own defaults.
long PassSettingsThrough(Component component, Handle* settings, const SettingsCalls& calls) {
    ComponentInstance instance = nullptr;
    OSErr error = OSErr(OpenAComponent(component, &instance));
    if (error != noErr) return error;
    // The size is tested first because the header check reads the handle's contents.
    if (settings && *settings && GetHandleSize(*settings) > kMinSettingsSize &&
        QTAtomUtils_IsValidContainerHeader(**settings)) {
        Handle copy = nullptr;
        // The host's handle and QuickTime's come from different memory managers, so QuickTime gets
        // a copy of its own, disposed of here whether or not the call succeeds.
        error = CopyASIHandleToQTMLHandle(*settings, &copy);
        if (error == noErr) error = OSErr(calls.set(instance, copy));
        if (copy) QTDisposeAtomContainer(copy);
        if (error != noErr) {
            CloseComponent(instance);
            return error;
        }
    }
    // The host's Mac OS environment around where a settings dialog would run; none is shown.
    GrafPtr saved = nullptr;
    GetPort(&saved);
    FourD::SetupMacOSEnv();
    FourD::Setup4DEnv();
    // Whatever port the two environment calls leave current, the one saved above is current again
    // before the component is called.
    SetPort(saved);
    QTAtomContainer current = nullptr;
    error = OSErr(calls.get(instance, &current));
    if (error == noErr && current && settings) {
        Handle out = nullptr;
        // The new handle is made before the old one goes, so a failed copy leaves the caller's
        // settings intact.
        error = CopyQTMLHandleToASIHandle(current, &out);
        if (error == noErr) {
            if (*settings) DisposeHandle(*settings);
            *settings = out;
        }
    }
    if (current) QTDisposeAtomContainer(current);
    CloseComponent(instance);
    return error;
}

} // namespace

// Picks matching records from the catalogue and packs their subtypes into a handle that the caller
// disposes of. An error partway can leave a partial list in *types, so it needs disposing of then
// too.
OSErr BuildImporterTypesArrayForFlags(long flags, Handle* types) {
    *types = nullptr;
    ImporterInfoHandle catalogue = QTUtils_GetSharedSortedMovieImporterInfoHandle();
    if (!catalogue) return memFullErr;
    // The handle is a plain run of records, so its size gives their number.
    const long count =
        long(QTMLGetHandleSize(reinterpret_cast<Handle>(catalogue)) / Size(sizeof(ImporterInfo)));
    for (long i = 0; i < count; ++i) {
        // Taken by value, so no pointer into the catalogue is held across the handle calls below.
        const ComponentDescription d = (*catalogue)[i].description;
        // One matching kind is enough: flags of 6 take 'soun', 'musi' and 'MPEG'.
        // kImporterKindKeepAll matches nothing here, so by itself it leaves *types null.
        const bool taken =
            ((flags & kImporterKindSound) && (d.componentManufacturer == FOUR_CHAR_CODE("soun") ||
                                              d.componentManufacturer == FOUR_CHAR_CODE("musi"))) ||
            ((flags & kImporterKindMPEG) && d.componentManufacturer == FOUR_CHAR_CODE("MPEG")) ||
            ((flags & kImporterKindGrip) && d.componentSubType == FOUR_CHAR_CODE("grip")) ||
            (flags & kImporterKindAll);
        if (!taken) continue;
        const OSType subtype = d.componentSubType;
        OSErr error = noErr;
        if (!*types) error = NewQTMLHandle(types, 0, false);
        if (error == noErr) {
            // The old size is where the new code goes: with two codes held, the third is written
            // at byte 8 and the handle grows to 12.
            const Size size = QTMLGetHandleSize(*types);
            error = ResizeOrNewQTMLHandle(types, size + Size(sizeof subtype));
            if (error == noErr) std::memcpy(**types + size, &subtype, sizeof subtype);
        }
        if (error != noErr) return error;
    }
    return noErr;
}

long KV_DoSaveMovieDialog() {
    return noErr;
}

long KV_DoExportMovieDialog() {
    return noErr;
}

// Import and export share one path and differ in the pair of calls passed; the first argument is
// not used.
long KV_DoImportSettingsDialog(CTextBlock*, Component importer, Handle* settings) {
    return PassSettingsThrough(
        importer, settings, {MovieImportGetSettingsAsAtomContainer, MovieImportSetSettingsFromAtomContainer});
}

long KV_DoExportSettingsDialog(long, Component exporter, Handle* settings) {
    return PassSettingsThrough(
        exporter, settings, {MovieExportGetSettingsAsAtomContainer, MovieExportSetSettingsFromAtomContainer});
}
