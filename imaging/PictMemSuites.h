// The tables of memory functions through which the picture writer allocates: the Memory Manager's
// pointers and handles, and the C library's heap. The writer's two suite pointers start at the
// Memory Manager's tables; a null suite makes the writer skip that call.
#pragma once

#include <cstddef>

#include "MacMemory.h"

struct PtrMemSuite {
    Ptr (*NewPtr)(Size size);
    Ptr (*NewPtrClear)(Size size);
    Size (*GetPtrSize)(Ptr p);
    void (*DisposePtr)(Ptr p);
    short (*MemError)();
};

struct HandleMemSuite {
    Handle (*NewHandle)(Size size);
    Handle (*NewHandleClear)(Size size);
    void (*SetHandleSize)(Handle h, Size size);
    Size (*GetHandleSize)(Handle h);
    void (*HLock)(Handle h);
    void (*HUnlock)(Handle h);
    void (*DisposeHandle)(Handle h);
    short (*MemError)();
};

struct StdCMemSuite {
    void* (*Malloc)(size_t size);
    void* (*Realloc)(void* p, size_t size);
    void (*Free)(void* p);
};

extern const PtrMemSuite gMacPtrMemSuiteStruct;
extern const HandleMemSuite gMacHandleMemSuiteStruct;
extern const StdCMemSuite gStdCMemSuiteStruct;
extern const PtrMemSuite* const gMacPtrMemSuite;
extern const HandleMemSuite* const gMacHandleMemSuite;
extern const StdCMemSuite* const gStdCMemSuite;

extern const PtrMemSuite* gPictHacksPtrMemSuite;
extern const HandleMemSuite* gPictHacksHandleMemSuite;

Ptr MacMem_NewPtr(Size size);
Ptr MacMem_NewPtrClear(Size size);
Size MacMem_GetPtrSize(Ptr p);
void MacMem_DisposePtr(Ptr p);
short MacMem_PtrMemError();
Handle MacMem_NewHandle(Size size);
Handle MacMem_NewHandleClear(Size size);
void MacMem_SetHandleSize(Handle h, Size size);
Size MacMem_GetHandleSize(Handle h);
void MacMem_HLock(Handle h);
void MacMem_HUnlock(Handle h);
void MacMem_DisposeHandle(Handle h);
short MacMem_HandleMemError();
void* StdCMem_Malloc(size_t size);
void* StdCMem_Realloc(void* p, size_t size);
void StdCMem_Free(void* p);
