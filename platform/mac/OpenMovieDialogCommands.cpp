// The movie open dialog commands: Navigation Services' movie dialog restricted by importer kinds, the
// chosen files handed back as native paths.
#include <cstring>

#include "MacErrors.h"
#include "MacMemory.h"
#include "framework/CArray.h"
#include "framework/CTextBlock.h"
#include "framework/utils/KFiles.h"
#include "imaging/NavDialogs.h"
#include "movie/commands/DialogCommands.h"

namespace {

// Integer division drops a trailing partial record, and a null handle counts as no files, so
// indexes below this count can be read by SpecAt.
long WholeSpecs(Handle specs) {
    return specs ? long(GetHandleSize(specs) / Size(sizeof(FSSpec))) : 0;
}

// Returns a copy, so no pointer into the relocatable block outlives the call. The index is
// zero-based and unchecked; callers keep it below WholeSpecs.
FSSpec SpecAt(Handle specs, long i) {
    FSSpec spec;
    std::memcpy(&spec, *specs + i * long(sizeof(FSSpec)), sizeof spec);
    return spec;
}

} // namespace

// On noErr the caller owns the handle in *specs and must dispose it; on any error, cancelling
// included, *specs stays null and the handle made here is freed.
OSErr DoOpenMoviesDialog(Handle* specs, const unsigned char* prompt, CTextBlock* location, long flags,
                         Boolean multiple) {
    *specs = nullptr;
    char message[256] = "Open...";
    // The prompt is a Pascal string: its length byte is at most 255, so the text and the
    // terminating zero fit the 256 bytes. A null or empty prompt keeps the default message.
    if (prompt && prompt[0]) {
        std::memcpy(message, prompt + 1, prompt[0]);
        message[prompt[0]] = 0;
    }
    Handle types = nullptr;
    long count = 0;
    // With flags of 0 no type list is built, so the dialog gets a null list and a count of 0.
    if (flags != 0) {
        OSErr error = BuildImporterTypesArrayForFlags(flags, &types);
        if (error != noErr) {
            if (types) DisposeHandle(types);
            return error;
        }
        count = types ? long(GetHandleSize(types) / Size(sizeof(OSType))) : 0;
    }
    NavImportParamBlock block;
    std::memset(&block, 0, sizeof block);
    block.chosenFiles = NewHandle(0);
    if (!block.chosenFiles) {
        if (types) DisposeHandle(types);
        return memFullErr;
    }
    block.windowTitle = "";
    block.message = message;
    block.flags = kNavImportByFileType | kNavImportByExtension;
    if (flags != 0 && !(flags & kImporterKindKeepAll)) block.flags |= kNavImportImportersOnly;
    if (multiple) block.flags |= kNavImportSeveralFiles;
    block.restrictTypes = types ? reinterpret_cast<const OSType*>(*types) : nullptr;
    block.restrictCount = count;
    FSSpec start;
    if (location && location->GetLength() > 0 && CTextBlockToQTMLFileSpec(location, &start) == noErr)
        block.defaultLocation = &start;
    if (types) HLock(types);
    OSErr error = NavGetMovieParamBlockDialog(&block);
    if (error == noErr)
        *specs = block.chosenFiles;
    else
        DisposeHandle(block.chosenFiles);
    if (types) DisposeHandle(types);
    return error;
}

// Even for a single file the selection arrives as a handle of FSSpec records; only the first is
// converted. With a null path the dialog still runs, but a successful choice then ends in
// paramErr.
long KV_DoOpenMovieDialog(CTextBlock* path, const unsigned char* prompt, CTextBlock* location, long flags) {
    if (path) path->SetTo("");
    Handle specs = nullptr;
    OSErr error = DoOpenMoviesDialog(&specs, prompt, location, flags, false);
    if (error == noErr) {
        if (WholeSpecs(specs) >= 1 && path) {
            FSSpec first = SpecAt(specs, 0);
            error = QTMLFileSpecToCTextBlock(&first, path);
        } else {
            error = paramErr;
        }
    }
    if (specs) DisposeHandle(specs);
    return error;
}

long KV_DoOpenMultipleMoviesDialog(CArray* paths, const unsigned char* prompt, CTextBlock* location,
                                   long flags) {
    if (!paths || !paths->IsArrayText()) return paramErr;
    // Emptied before the dialog opens, so a cancelled dialog leaves no paths from an earlier call.
    OSErr error = paths->SetArraySize(0);
    if (error != noErr) return error;
    Handle specs = nullptr;
    error = DoOpenMoviesDialog(&specs, prompt, location, flags, true);
    if (error == noErr) {
        const long count = WholeSpecs(specs);
        error = count > 0 ? paths->SetArraySize(count) : OSErr(paramErr);
        // Stops at the first path that fails to convert; the array keeps its full size, with the
        // later elements not filled in. At counts from 1, the specs from 0.
        for (long i = 0; error == noErr && i < count; ++i) {
            CTextBlock* element = nullptr;
            paths->At(i + 1, &element);
            FSSpec spec = SpecAt(specs, i);
            error = element ? QTMLFileSpecToCTextBlock(&spec, element) : OSErr(paramErr);
        }
    }
    if (specs) DisposeHandle(specs);
    return error;
}
