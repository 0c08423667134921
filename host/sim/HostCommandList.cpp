// The plug-in's command list, read from its 'KCMD' resource.
#include "HostSim.h"
#include "toolbox/internal/ByteOrder.h"

namespace kvh {

// Reads a big-endian signed 16-bit count and then the entries one after another, each with its
// number, flags, result kind, counted parameter kinds and counted name. On failure it sets the
// error text and leaves the list empty, so a caller never sees half a list.
bool ParseCommandList(const UInt8* data, size_t size, std::vector<CommandInfo>& commands,
                      std::string& error) {
    commands.clear();
    tb::BEReader r(data, size);
    SInt16 count = r.S16();
    if (!r.ok() || count < 0) {
        error = "no command count";
        return false;
    }
    for (SInt16 i = 0; i < count; ++i) {
        CommandInfo c;
        c.number = r.S16();
        c.flags = r.U32();
        c.resultKind = r.U8();
        UInt8 paramCount = r.U8();
        const UInt8* kinds = r.Bytes(paramCount);
        UInt8 nameLength = r.U8();
        const UInt8* name = r.Bytes(nameLength);
        // The reader is asked once per entry, before the two byte pointers are used. Entries are
        // numbered from 1 in the messages.
        if (!r.ok()) {
            error = "entry " + std::to_string(i + 1) + " of " + std::to_string(count) + " is cut short";
            commands.clear();
            return false;
        }
        // The count is a byte and could reach 255, so it is limited before the kinds are stored.
        if (paramCount > 25) {
            error =
                "entry " + std::to_string(i + 1) + " declares " + std::to_string(paramCount) + " parameters";
            commands.clear();
            return false;
        }
        c.kinds.assign(kinds, kinds + paramCount);
        c.name.assign(reinterpret_cast<const char*>(name), nameLength);
        commands.push_back(c);
    }
    return true;
}

} // namespace kvh
