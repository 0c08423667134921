// The QuickTime forms of the file functions. QuickTime shares the host's file layer in every build that
// has it, so its specifications are the host's and each function does what its plain counterpart does
// (on 32-bit Windows QuickTime's may hold longer names, which the host's cannot: -37).
#include "framework/utils/KFiles.h"

OSErr QTMLFileSpecToFileSpec(const FSSpec* qtmlSpec, FSSpec* spec) {
    return FSMakeFSSpec(qtmlSpec->vRefNum, qtmlSpec->parID, qtmlSpec->name, spec);
}
OSErr FileSpecToQTMLFileSpec(const FSSpec* spec, FSSpec* qtmlSpec) {
    return FSMakeFSSpec(spec->vRefNum, spec->parID, spec->name, qtmlSpec);
}
OSErr GetParentQTMLFolderSpec(const FSSpec* spec, FSSpec* parent) {
    return GetParentFolderSpec(spec, parent);
}
void GetQTMLFileSpecName(const FSSpec* spec, unsigned char* name) {
    GetFileSpecName(spec, name);
}
void GetQTMLFileSpecNameC(const FSSpec* spec, char* name) {
    GetFileSpecNameC(spec, name);
}
OSErr CopyQTMLFileSpec(const FSSpec* source, const FSSpec* destination, unsigned char replace) {
    return CopyFileSpec(source, destination, replace);
}
OSErr QTMLFileSpecToNativePath(const FSSpec* spec, char* buffer, long* length) {
    return FileSpecToNativePath(spec, buffer, length);
}
OSErr QTMLFileSpecToCTextBlock(const FSSpec* spec, CTextBlock* text) {
    return FileSpecToCTextBlock(spec, text);
}
OSErr NativePathToQTMLFileSpec(const char* path, long length, FSSpec* spec) {
    return NativePathToFileSpec(path, length, spec);
}
OSErr CTextBlockToQTMLFileSpec(CTextBlock* text, FSSpec* spec) {
    return CTextBlockToFileSpec(text, spec);
}
OSErr GetTempQTMLFileSpecInFolder(FSSpec* spec, const FSSpec* folder, const char* base,
                                  const char* extension) {
    return GetTempFileSpecInFolder(spec, folder, base, extension);
}
OSErr CreateSafeOutputQTMLFileSpec(const FSSpec* target, FSSpec* temporary) {
    return CreateSafeOutputFileSpec(target, temporary);
}
OSErr CleanupSafeOutputQTMLFileSpec(long error, const FSSpec* target, const FSSpec* temporary) {
    return CleanupSafeOutputFileSpec(error, target, temporary);
}
