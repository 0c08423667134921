// The Memory Manager's state and the hooks other managers use: the record behind every handle, the live
// block registry, MemError, failure injection, the resource flag and the StackSpace patch slot.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "MacMemory.h"

// Each copy of the memory layer has its own heap id (the Windows builds link one copy per DLL).
#ifndef KV_TB_HEAP_ID
#define KV_TB_HEAP_ID 1
#endif

namespace tb {

// A Handle is the address of `master`; the rest of the record sits right behind the master pointer.
struct MasterRecord {
    Ptr master; // first: a Handle points here
    UInt32 magic;
    int heap;
    Size size;     // logical size
    Size capacity; // bytes of the block (a shrunk block keeps its capacity)
    UInt8 flags;   // HGetState bits
};

constexpr UInt32 kHandleMagic = 0x48444C21; // 'HDL!'

using StackSpaceProc = long (*)();
using HandleDisposeHook = void (*)(Handle);

struct PtrRecord {
    Size size;
    Size capacity;
};

struct MemoryState {
    std::unordered_set<MasterRecord*> handles;
    std::unordered_map<Ptr, PtrRecord> pointers; // live nonrelocatable blocks
    OSErr memError = noErr;
    bool failArmed = false;
    long failAfter = 0;
    long failCount = 0;
    long stackSpace = 512 * 1024;
    StackSpaceProc stackSpacePatch = nullptr;
    HandleDisposeHook resourceDisposeHook = nullptr;
};

// The layer is single-threaded, as the host's cooperative processes are.
MemoryState& Memory();

inline void SetMemError(OSErr err) {
    Memory().memError = err;
}

// The record of a live handle of this heap, or null after setting MemError (nilHandleErr for null,
// paramErr for anything that is not a live handle). Never reads through an unknown address.
MasterRecord* FindHandle(Handle h);

// Resizes a handle's block: in place when it shrinks, by moving when it grows (refused for a locked
// block with memFullErr). Sets MemError.
bool ResizeHandleBlock(MasterRecord* r, Size newSize);

// A block of n bytes for a handle or pointer, or null when injection or the heap refuses it.
char* AllocateBlock(Size n);
void FreeBlock(char* block, Size capacity);
// Under AddressSanitizer: make the bytes of a block beyond its size unreadable, or readable again.
void PoisonTail(char* block, Size size, Size capacity);
void UnpoisonBlock(char* block, Size capacity);

// The resource flag (HGetState bit 5) is the Resource Manager's: HSetState leaves it alone.
bool SetHandleResourceFlag(Handle h, bool isResource);
// Called with a resource handle just before DisposeHandle frees it, so the Resource Manager forgets it.
void SetResourceDisposeHook(HandleDisposeHook hook);

// The system's own StackSpace (the settable answer), and the patch slot the patching kit fills.
long SystemStackSpace();
void SetStackSpacePatch(StackSpaceProc patch);
StackSpaceProc StackSpacePatch();

} // namespace tb
