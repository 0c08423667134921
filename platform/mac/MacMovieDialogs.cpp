// From 4D v11 on, dialogs run on the host's main thread: the command waits while the host runs the
// dialog there.
#include "framework/FourD.h"
#include "imaging/FileDialogs.h"
#include "movie/MovieDialogs.h"

#include "MacErrors.h"

namespace {

// Runs the open and save dialogs directly on hosts before version 11 and on the host's main thread
// from then on. For the main thread, a command packs its arguments into a request on its own stack
// and passes its address with a small callback, which runs the dialog and stores the answer in the
// request. The request stays valid because the command waits for the callback. A host error takes
// precedence over the dialog's result.
struct MovieFileRequest {
    FSSpec* file;
    OSErr result;
};

void _GetMovieFile(void* data) {
    auto* request = static_cast<MovieFileRequest*>(data);
    request->result = GetMovieFile(request->file);
}

struct PutMovieFileRequest {
    FSSpec* file;
    ConstStr255Param windowTitle;
    ConstStr255Param defaultName;
    SInt32 result;
};

void _PutMovieFile(void* data) {
    auto* request = static_cast<PutMovieFileRequest*>(data);
    request->result = PutMovieFile(request->file, request->windowTitle, request->defaultName);
}

struct PutFileRequest {
    FSSpec* file;
    OSType fileType;
    OSType creator;
    ConstStr255Param windowTitle;
    ConstStr255Param defaultName;
    SInt32 result;
};

void _PutFile(void* data) {
    auto* request = static_cast<PutFileRequest*>(data);
    request->result = PutFile(request->file, request->fileType, request->creator, request->windowTitle,
                              request->defaultName);
}

} // namespace

OSErr ShowMovieOpenDialog(FSSpec* file) {
    if (!FourD::IsVersion11OrLater()) return GetMovieFile(file);
    // Not run at all (the host refused) reads as a cancel: no file was chosen.
    MovieFileRequest request = {file, userCanceledErr};
    // The file pointer inside the request is the caller's own, so the dialog writes the choice
    // straight into it and nothing is copied back here.
    SInt32 error = FourD::ExecuteOnMainThreadV11(_GetMovieFile, &request);
    return error != noErr ? OSErr(error) : request.result;
}

OSErr ThreadedPutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName) {
    if (!FourD::IsVersion11OrLater()) return PutMovieFile(file, windowTitle, defaultName);
    // The result starts as userCanceledErr, so a callback that never ran cannot pass for a saved
    // file.
    PutMovieFileRequest request = {file, windowTitle, defaultName, userCanceledErr};
    SInt32 error = FourD::ExecuteOnMainThreadV11(_PutMovieFile, &request);
    return error != noErr ? OSErr(error) : OSErr(request.result);
}

OSErr ThreadedPutFile(FSSpec* file, OSType fileType, OSType creator, ConstStr255Param windowTitle,
                      ConstStr255Param defaultName) {
    if (!FourD::IsVersion11OrLater()) return PutFile(file, fileType, creator, windowTitle, defaultName);
    PutFileRequest request = {file, fileType, creator, windowTitle, defaultName, userCanceledErr};
    SInt32 error = FourD::ExecuteOnMainThreadV11(_PutFile, &request);
    // The host's error is narrowed to the 16 bits of an OSErr.
    return error != noErr ? OSErr(error) : OSErr(request.result);
}
