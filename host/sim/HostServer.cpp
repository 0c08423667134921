// 4D Server traffic: the client/server events the host delivers to the plug-in on a server, and the
// channel a client's plug-in reaches its server through (host calls 102 read and 103 write).
#include <cstring>

#include "MacMemory.h"
#include "host/sim/HostInternal.h"

namespace kvh {

namespace {

// The host's record of one client/server event, laid out byte by byte as the host sends it.
struct EventBlock {
    // A byte array is used because the fields are packed and some 4-byte ones start at offsets
    // such as 6 and 10, where a plain struct would add padding. It starts zeroed, so a field that
    // is not put reads as 0.
    UInt8 bytes[24] = {0};

    // memcpy allows unaligned offsets and keeps the machine's own byte order. The offset is not
    // checked: it plus 4 must stay within 24.
    void Put(size_t offset, SInt32 value) { std::memcpy(bytes + offset, &value, sizeof value); }
    void PutShort(size_t offset, SInt16 value) { std::memcpy(bytes + offset, &value, sizeof value); }
    SInt32 Get(size_t offset) const {
        SInt32 value;
        std::memcpy(&value, bytes + offset, sizeof value);
        return value;
    }
};

// The fields follow each other without gaps: the 2-byte selector at 4 ends where the size begins
// at 6, and the size ends where the cookie begins at 10.
enum : size_t { kCallID = 0, kSelector = 4, kDataSize = 6, kCookie = 10, kProcess = 14 };
const SInt32 kUnsetSize = 0x7F7F7F7F;

// The data size and process are left at 0; callers that need a size put it afterwards.
EventBlock Event(UInt32 cookie, UInt32 callID, SInt16 selector) {
    EventBlock b;
    b.Put(kCallID, SInt32(callID));
    b.PutShort(kSelector, selector);
    b.Put(kCookie, SInt32(cookie));
    return b;
}

bool IsClient(const HostImpl& host) {
    return (host.state.programInfo & kProgramClient) != 0;
}

} // namespace

bool HostSim::ConnectClient(UInt32 cookie, SInt32 process) {
    UInt16 word = fImpl->state.VersionWord();
    // For version words 0x1130 to 0x121F the cookie and process sit two bytes later, at 12 and 16
    // instead of 10 and 14.
    bool shifted = word >= 0x1130 && word <= 0x121F;
    EventBlock b;
    b.Put(shifted ? size_t(12) : size_t(kCookie), SInt32(cookie));
    b.Put(shifted ? size_t(16) : size_t(kProcess), process);
    intptr_t slot = 0;
    Raw(-201, b.bytes, nullptr, &slot);
    // Only the first four bytes of the pointer-sized slot are the answer. It starts at 0, so a
    // plug-in that writes nothing counts as refusing the client.
    SInt32 accepted = 0;
    std::memcpy(&accepted, &slot, sizeof accepted);
    return accepted != 0;
}

void HostSim::DisconnectClient(UInt32 cookie) {
    EventBlock b = Event(cookie, 0, 0);
    intptr_t slot = 0;
    Raw(-202, b.bytes, nullptr, &slot);
}

void HostSim::WriteToServer(UInt32 cookie, UInt32 callID, SInt16 selector, const std::vector<UInt8>* data) {
    EventBlock b = Event(cookie, callID, selector);
    b.Put(kDataSize, data ? SInt32(data->size()) : 0);
    // The plug-in gets its own writable copy, so the caller's data cannot change. The copy must
    // live until Raw returns.
    std::vector<UInt8> copy = data ? *data : std::vector<UInt8>();
    void* slot = data ? static_cast<void*>(copy.data()) : nullptr;
    Raw(-206, b.bytes, nullptr, &slot);
}

ServerReadResult HostSim::ReadFromServer(UInt32 cookie, UInt32 callID, SInt16 selector) {
    EventBlock b = Event(cookie, callID, selector);
    // Preset so that a size the plug-in did not write can be told from a real 0.
    b.Put(kDataSize, kUnsetSize);
    void* slot = nullptr;
    Raw(-205, b.bytes, nullptr, &slot);
    ServerReadResult r;
    r.pointer = slot;
    r.size = b.Get(kDataSize);
    // The bytes are copied out at once, because the pointer stays the plug-in's and is handed back
    // to it by the cleanup event.
    if (r.pointer && r.size > 0) {
        const UInt8* at = static_cast<const UInt8*>(r.pointer);
        r.bytes.assign(at, at + r.size);
    }
    return r;
}

void HostSim::CleanupOnServer(UInt32 cookie, UInt32 callID, SInt16 selector, void* pointer) {
    EventBlock b = Event(cookie, callID, selector);
    void* slot = pointer;
    Raw(-207, b.bytes, nullptr, &slot);
}

ServerReadResult HostSim::ReadAndCleanupOnServer(UInt32 cookie, UInt32 callID, SInt16 selector) {
    ServerReadResult r = ReadFromServer(cookie, callID, selector);
    // The cleanup is sent even when the read gave a null pointer. Afterwards use r.bytes; the
    // memory behind r.pointer may be gone.
    CleanupOnServer(cookie, callID, selector, r.pointer);
    return r;
}

// Read (102): param3 = call id, param4 = selector; the reply comes back as a handle the plug-in owns.
SInt16 AnswerReadOnServer(HostImpl& host, CallFields& f, FDEngineBlock*) {
    // Cleared first so that the early returns below leave no old handle in the fields.
    f.handle = nullptr;
    if (!IsClient(host)) return -1;
    HostServerChannel& server = host.state.server;
    if (server.error) return server.error;
    UInt32 id = UInt32(f.param3);
    SInt16 selector = SInt16(f.param4);
    // A listed reply is found by call id alone, whatever the selector. An entry without data
    // answers noErr with a null handle.
    auto listed = server.replies.find(id);
    if (listed != server.replies.end()) {
        if (listed->second) f.handle = NewHandleOf(listed->second->data(), listed->second->size());
        return noErr;
    }
    // Id 0 with selector -1 asks for a new call id; any other unlisted request succeeds with no
    // data.
    if (id != 0 || selector != -1) return noErr;
    // The ids run from 1 to 0x7FFFFFFF and then start at 1 again, so 0 is not handed out.
    server.lastCallID = server.lastCallID >= 0x7FFFFFFF ? 1 : server.lastCallID + 1;
    UInt32 next = server.lastCallID;
    // The id is sent high byte first, whatever the machine: 258 becomes 0, 0, 1, 2.
    const UInt8 bytes[4] = {UInt8(next >> 24), UInt8(next >> 16), UInt8(next >> 8), UInt8(next)};
    f.handle = NewHandleOf(bytes, sizeof bytes);
    return noErr;
}

// Write (103): param1 = resource-id base, param2 = size, param3 = call id, param4 = selector, and the
// data's bytes at `handle`.
SInt16 AnswerWriteOnServer(HostImpl& host, CallFields& f, FDEngineBlock*) {
    if (!IsClient(host)) return -1;
    HostServerChannel& server = host.state.server;
    if (server.error) return server.error;
    ServerMessage m;
    m.resID = SInt32(f.param1);
    m.callID = UInt32(f.param3);
    m.selector = SInt16(f.param4);
    // Kept apart from the bytes, so a pointer given with size 0 is still recorded as having data.
    m.hasData = f.handle != nullptr;
    if (f.handle && f.param2 > 0) {
        const UInt8* at = static_cast<const UInt8*>(f.handle);
        m.data.assign(at, at + f.param2);
    }
    // The write is only recorded; it adds nothing to the replies that a later read looks up.
    server.writes.push_back(m);
    return noErr;
}

} // namespace kvh
