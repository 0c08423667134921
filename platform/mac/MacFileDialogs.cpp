// The file dialogs of the Mac build: Navigation Services, files recognised by file type and by name
// extension.
#include "imaging/FileDialogs.h"

#include "imaging/NavDialogs.h"

OSErr GetMovieFile(FSSpec* file) {
    return NavGetMovieFile(file, nullptr, nullptr, kNavImportByFileType | kNavImportByExtension);
}

OSErr GetImageFile(FSSpec* file) {
    return NavGetImageFile(file, nullptr, nullptr, kNavImportByFileType | kNavImportByExtension);
}

OSErr GetPictFile(FSSpec* file) {
    return NavGetPictFile(file);
}

OSErr PutMovieFile(FSSpec* file, ConstStr255Param windowTitle, ConstStr255Param defaultName) {
    return NavPutMovieFile(file, windowTitle, defaultName);
}

OSErr PutFile(FSSpec* file, OSType fileType, OSType creator, ConstStr255Param windowTitle,
              ConstStr255Param defaultName) {
    NavPutFileParamBlock block = {0, windowTitle, defaultName, file, fileType, creator};
    return NavPutFileParamBlockDialog(&block);
}
