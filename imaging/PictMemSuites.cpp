// The memory-function tables of the picture code. Its handles are pictures that QuickTime reads, so
// they are made in QuickTime's memory (the one Memory Manager on the Mac).
#include "imaging/PictMemSuites.h"

#include <cstdlib>

#include "QTML.h"

Ptr MacMem_NewPtr(Size size) {
    return NewPtr(size);
}
Ptr MacMem_NewPtrClear(Size size) {
    return NewPtrClear(size);
}
Size MacMem_GetPtrSize(Ptr p) {
    return GetPtrSize(p);
}
void MacMem_DisposePtr(Ptr p) {
    DisposePtr(p);
}
short MacMem_PtrMemError() {
    return short(MemError());
}
Handle MacMem_NewHandle(Size size) {
    return QTMLNewHandle(size);
}
Handle MacMem_NewHandleClear(Size size) {
    return QTMLNewHandleClear(size);
}
void MacMem_SetHandleSize(Handle h, Size size) {
    QTMLSetHandleSize(h, size);
}
Size MacMem_GetHandleSize(Handle h) {
    return QTMLGetHandleSize(h);
}
void MacMem_HLock(Handle h) {
    QTMLHLock(h);
}
void MacMem_HUnlock(Handle h) {
    QTMLHUnlock(h);
}
void MacMem_DisposeHandle(Handle h) {
    QTMLDisposeHandle(h);
}
short MacMem_HandleMemError() {
    return short(QTMLMemError());
}
void* StdCMem_Malloc(size_t size) {
    return std::malloc(size);
}
void* StdCMem_Realloc(void* p, size_t size) {
    return std::realloc(p, size);
}
void StdCMem_Free(void* p) {
    std::free(p);
}

const PtrMemSuite gMacPtrMemSuiteStruct = {MacMem_NewPtr, MacMem_NewPtrClear, MacMem_GetPtrSize,
                                           MacMem_DisposePtr, MacMem_PtrMemError};
const HandleMemSuite gMacHandleMemSuiteStruct = {
    MacMem_NewHandle, MacMem_NewHandleClear, MacMem_SetHandleSize, MacMem_GetHandleSize,
    MacMem_HLock,     MacMem_HUnlock,        MacMem_DisposeHandle, MacMem_HandleMemError};
const StdCMemSuite gStdCMemSuiteStruct = {StdCMem_Malloc, StdCMem_Realloc, StdCMem_Free};
const PtrMemSuite* const gMacPtrMemSuite = &gMacPtrMemSuiteStruct;
const HandleMemSuite* const gMacHandleMemSuite = &gMacHandleMemSuiteStruct;
const StdCMemSuite* const gStdCMemSuite = &gStdCMemSuiteStruct;

// The platform tables, set before any other code of the picture writer runs (constant initialisation).
const PtrMemSuite* gPictHacksPtrMemSuite = &gMacPtrMemSuiteStruct;
const HandleMemSuite* gPictHacksHandleMemSuite = &gMacHandleMemSuiteStruct;
