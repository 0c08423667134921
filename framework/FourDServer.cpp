// 4D Server client/server calls: the server keeps its clients and pending function calls and hands
// out call ids; the client side asks for ids and sends procedure and function calls.
#include <cstdlib>
#include <cstring>

#include "MacMemory.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"
#include "framework/utils/generic_list.h"

namespace {

// Marks the id of a function call, whose answer must be kept for a later read. The bit is free for
// this because HandleReadOnServer restarts its count at 1 as soon as an id turns negative.
const unsigned long kFunctionBit = 0x80000000UL;
long gOnServerCommandLock = 0;

// The list passes the key untyped, so callers must hand over the address of a long here, but of an
// unsigned long for CompareClient.
int CompareServerCall(void* item, void* key) {
    return static_cast<FourDServerCall*>(item)->fCallID == *static_cast<long*>(key);
}
int CompareClient(void* item, void* key) {
    return static_cast<FourDClient*>(item)->fCookie == *static_cast<unsigned long*>(key);
}
int CompareClientProcess(void* item, void* key) {
    return static_cast<FourDClient*>(item)->fProcess == *static_cast<long*>(key);
}

// From 0x1130 to 0x121F the host sends the connect event's cookie and process two bytes further on.
bool ConnectFieldsShifted() {
    return FourD::IsVersion113OrLater() && !FourD::IsVersion122OrLater();
}

// Copies byte by byte because the connect fields can start at offsets such as 10 or 14, which need
// not be aligned for a 32-bit read.
SInt32 ReadLong(const void* at) {
    SInt32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Copies a length-prefixed string of the identity, cut to `capacity` characters; answers the bytes used.
long CopyIdentityString(const UInt8* data, long available, unsigned char* out, long capacity) {
    out[0] = 0;
    if (available < 1) return available;
    long length = data[0];
    if (length > available - 1) length = available - 1;
    long kept = length > capacity ? capacity : length;
    out[0] = UInt8(kept);
    std::memcpy(out + 1, data + 1, size_t(kept));
    return 1 + length;
}

// Serialises the plug-in's own client calls between host processes.
struct SServerCallLock {
    SServerCallLock() {
        // Waits by yielding, and nothing yields between the last test and taking the lock. The
        // lock does not nest: a holder that asked for it again would wait forever.
        while (gOnServerCommandLock)
            FourD::YieldToOthers();
        gOnServerCommandLock = 1;
    }
    ~SServerCallLock() { --gOnServerCommandLock; }
};

short FourDWriteOnServer(unsigned long id, short selector, char** data) {
    return FourD::WriteOnServer(id, selector, data);
}
short FourDReadOnServer(unsigned long id, short selector, char*** result) {
    return FourD::ReadOnServer(id, selector, result);
}

} // namespace

// False means refused, out of memory or no client list. The plug-in is asked first, so a refused
// client leaves nothing to undo.
bool FourDPlug::HandleClientConnectOnServer(ReadWriteBlock* block) {
    const UInt8* raw = reinterpret_cast<const UInt8*>(block);
    bool shifted = ConnectFieldsShifted();
    // Reads by raw offset because the fields' place depends on the host version, which the
    // declared structure cannot express. The cast to UInt32 keeps a cookie with its top bit set
    // from being sign-extended where long is wider.
    unsigned long cookie = UInt32(ReadLong(raw + (shifted ? 12 : 10)));
    long process = ReadLong(raw + (shifted ? 16 : 14));
    if (!CanClientConnectOnServer(cookie)) return false;
    auto* client = static_cast<FourDClient*>(std::calloc(1, sizeof(FourDClient)));
    if (!client || !fClients) {
        std::free(client);
        return false;
    }
    client->fCookie = cookie;
    client->fProcess = process;
    // Listed before the hook runs, so the hook can already find the client through
    // GetClientWithCookie. Its owner, machine and user names are still empty, and arrive with a
    // later write.
    add_to_list(fClients, client);
    DoClientConnectOnServer(client);
    return true;
}

void FourDPlug::HandleClientDisconnectOnServer(ReadWriteBlock* block) {
    // Versions with shifted connect fields skip this event and rely on HandleProcessEnd. From
    // 0x1220 both routes are active: whichever comes first removes the client, and the other finds
    // nothing.
    if (ConnectFieldsShifted() || !fClients) return;
    unsigned long cookie = UInt32(block->fCookie);
    auto* client = static_cast<FourDClient*>(first_that(fClients, CompareClient, &cookie));
    if (!client) return;
    // The hook sees the client while it is still listed and allocated; unlinking comes before the
    // free so the list never holds a dead pointer.
    DoClientDisconnectOnServer(client);
    remove_from_list(fClients, client);
    std::free(client);
}

// Removes a client by its process number instead of its cookie, from version 11.3 on. Processes
// that belong to no client are ignored.
void FourDPlug::HandleProcessEnd(long process) {
    if (!FourD::IsVersion113OrLater() || !fClients) return;
    auto* client = static_cast<FourDClient*>(first_that(fClients, CompareClientProcess, &process));
    if (!client) return;
    DoClientDisconnectOnServer(client);
    remove_from_list(fClients, client);
    std::free(client);
}

FourDClient* FourDPlug::GetClientWithCookie(unsigned long cookie) {
    if (!fClients) return nullptr;
    return static_cast<FourDClient*>(first_that(fClients, CompareClient, &cookie));
}

// Takes three kinds of message: call id 0 with selector -2 brings the client's identity, an id
// without the function bit runs a procedure, and one with it runs a function. A cookie that
// matches no client is ignored.
void FourDPlug::HandleWriteOnServer(ReadWriteBlock* block, char* data) {
    FourDClient* client = GetClientWithCookie(UInt32(block->fCookie));
    if (!client) return;
    long size = data ? block->fDataSize : 0;
    if (size < 0) size = 0;
    if (block->fCallID == 0) {
        if (block->fSelector != -2 || !data) return;
        // The identity is three length-prefixed strings back to back: owner, machine, user. Each
        // step moves on by the bytes used, and a message that ends early leaves the remaining
        // names empty.
        const UInt8* at = reinterpret_cast<const UInt8*>(data);
        long left = size;
        long used = CopyIdentityString(at, left, client->fOwner, 31);
        at += used, left -= used;
        used = CopyIdentityString(at, left, client->fMachine, 255);
        at += used, left -= used;
        CopyIdentityString(at, left, client->fUser, 31);
        return;
    }
    Handle h = NewHandle(size);
    if (!h) return;
    if (size > 0) std::memcpy(*h, data, size_t(size));
    unsigned long id = UInt32(block->fCallID);
    if (!(id & kFunctionBit)) {
        // The data handle lives only for the duration of the hook, which must neither keep nor
        // dispose it.
        DoProcOnServer(client, block->fSelector, h);
        DisposeHandle(h);
        return;
    }
    auto* call = static_cast<FourDServerCall*>(std::calloc(1, sizeof(FourDServerCall)));
    if (!call || !fServerCalls) {
        std::free(call);
        DisposeHandle(h);
        return;
    }
    call->fSelector = block->fSelector;
    // The id is stored with its function bit, the same form in which the client's later read and
    // the cleanup look it up.
    call->fCallID = block->fCallID;
    call->fData = h;
    // From here the list entry owns the data handle and any result; both last until
    // HandleCleanupOnServer.
    add_to_list(fServerCalls, call);
    DoFuncOnServer(client, block->fSelector, h, &call->fResult);
}

char* FourDPlug::HandleReadOnServer(ReadWriteBlock* block) {
    // Set first so that each null answer below also reports zero bytes.
    block->fDataSize = 0;
    if (block->fCallID == 0) {
        if (block->fSelector != -1) return nullptr;
        auto* buffer = static_cast<UInt8*>(std::malloc(4));
        if (!buffer) return nullptr;
        // Adds in unsigned arithmetic to avoid signed overflow. With a 32-bit long, 0x7FFFFFFF
        // becomes negative and the count restarts at 1, so 0 stays reserved for requests without a
        // call.
        fNextCallID = long(UInt32(fNextCallID) + 1);
        if (fNextCallID < 0) fNextCallID = 1;
        UInt32 id = UInt32(fNextCallID);
        // Written high byte first, so client and server need not share a byte order: id 258
        // travels as 0, 0, 1, 2 and GetNextCallIDFromServer rebuilds it. HandleCleanupOnServer
        // frees the buffer.
        buffer[0] = UInt8(id >> 24), buffer[1] = UInt8(id >> 16), buffer[2] = UInt8(id >> 8),
        buffer[3] = UInt8(id);
        block->fDataSize = 4;
        return reinterpret_cast<char*>(buffer);
    }
    if (!fServerCalls) return nullptr;
    long id = block->fCallID;
    auto* call = static_cast<FourDServerCall*>(first_that(fServerCalls, CompareServerCall, &id));
    if (!call || !call->fResult) return nullptr;
    block->fDataSize = GetHandleSize(call->fResult);
    // The caller gets a pointer into the handle, so the block must not move before cleanup
    // disposes it.
    HLock(call->fResult);
    return *call->fResult;
}

// For id 0, `data` is the malloc'd id buffer. Otherwise it is not freed here, since the result
// bytes belong to the call's handle, which goes with the list entry.
void FourDPlug::HandleCleanupOnServer(ReadWriteBlock* block, char* data) {
    if (block->fCallID == 0) {
        std::free(data);
        return;
    }
    if (!fServerCalls) return;
    long id = block->fCallID;
    auto* call = static_cast<FourDServerCall*>(first_that(fServerCalls, CompareServerCall, &id));
    if (!call) return;
    if (call->fData) DisposeHandle(call->fData);
    if (call->fResult) DisposeHandle(call->fResult);
    remove_from_list(fServerCalls, call);
    std::free(call);
}

// `*id` is written only on success. An empty reply and one of the wrong size get different error
// codes, and the reply handle is disposed either way.
short FourDPlug::GetNextCallIDFromServer(unsigned long* id) {
    Handle reply = nullptr;
    short error = FourDReadOnServer(0, -1, &reply);
    if (error == noErr) {
        long size = reply ? GetHandleSize(reply) : 0;
        if (size == 0)
            error = -10003;
        else if (size != 4)
            error = -10033;
        else {
            const UInt8* b = reinterpret_cast<const UInt8*>(*reply);
            *id = (UInt32(b[0]) << 24) | (UInt32(b[1]) << 16) | (UInt32(b[2]) << 8) | UInt32(b[3]);
        }
    }
    if (reply) DisposeHandle(reply);
    return error;
}

short FourDPlug::CallProcOnServer(short selector, char** data) {
    // Held over both the id request and the write, and released by the destructor on every return.
    SServerCallLock lock;
    unsigned long id = 0;
    short error = GetNextCallIDFromServer(&id);
    if (error == noErr) error = FourDWriteOnServer(id, selector, data);
    return error;
}

short FourDPlug::CallProcOnServer(short selector, void* data, long size) {
    Handle h = nullptr;
    // Null data is sent as an empty handle, whatever `size` says. The lock is left to the overload
    // called below, because taking it here too would hang.
    OSErr error = data ? PtrToHand(data, &h, size) : ((h = NewHandle(0)) ? noErr : memFullErr);
    if (error != noErr) return error;
    short answer = CallProcOnServer(selector, h);
    DisposeHandle(h);
    return answer;
}

short FourDPlug::CallFuncOnServer(short selector, char** data, char*** result) {
    SServerCallLock lock;
    unsigned long id = 0;
    short error = GetNextCallIDFromServer(&id);
    if (error != noErr) return error;
    // The id gets the bit before the write, so the server keeps the call, and the read below must
    // use the same id: 5 becomes 0x80000005.
    id |= kFunctionBit;
    error = FourDWriteOnServer(id, selector, data);
    if (error != noErr) return error;
    return FourDReadOnServer(id, selector, result);
}

short FourDPlug::CallFuncOnServer(short selector, void* data, long size, char*** result) {
    Handle h = nullptr;
    OSErr error = data ? PtrToHand(data, &h, size) : ((h = NewHandle(0)) ? noErr : memFullErr);
    if (error != noErr) return error;
    short answer = CallFuncOnServer(selector, h, result);
    DisposeHandle(h);
    return answer;
}
