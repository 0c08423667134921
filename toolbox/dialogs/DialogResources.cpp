// DLOG and DITL resources: fixed fields, a length-prefixed title, and the item list (each item a
// placeholder, its box, its type and its data, padded to an even length). Truncated data is refused.
#include "internal/ByteOrder.h"
#include "internal/DialogResources.h"

namespace tb {

namespace {

Rect ReadRect(BEReader& r) {
    Rect rc;
    rc.top = r.S16();
    rc.left = r.S16();
    rc.bottom = r.S16();
    rc.right = r.S16();
    return rc;
}

} // namespace

bool ParseDLOG(const UInt8* data, size_t size, DialogTemplate& out) {
    out = DialogTemplate();
    if (!data) return false;
    BEReader r(data, size);
    out.bounds = ReadRect(r);
    out.procID = r.S16();
    out.visible = r.U8() != 0;
    r.Skip(1);
    out.goAway = r.U8() != 0;
    r.Skip(1);
    out.refCon = r.S32();
    out.itemsID = r.S16();
    UInt8 length = r.U8();
    const UInt8* title = r.Bytes(length);
    if (!r.ok() || !title) return false;
    out.title.assign(reinterpret_cast<const char*>(title), length);
    // The positioning word follows at an even offset; older resources end after the title.
    if (r.Position() % 2) r.Skip(1);
    if (r.ok() && r.Remaining() >= 2) out.position = r.U16();
    return out.bounds.right >= out.bounds.left && out.bounds.bottom >= out.bounds.top;
}

bool ParseDITL(const UInt8* data, size_t size, std::vector<ItemTemplate>& out) {
    out.clear();
    if (!data) return false;
    BEReader r(data, size);
    SInt16 countMinusOne = r.S16();
    if (!r.ok() || countMinusOne < -1) return false;
    const long count = long(countMinusOne) + 1;
    for (long i = 0; i < count; ++i) {
        ItemTemplate item;
        r.Skip(4); // the handle or procedure placeholder
        item.box = ReadRect(r);
        item.type = r.U8();
        UInt8 length = r.U8();
        const UInt8* bytes = r.Bytes(length);
        if (!r.ok() || (length && !bytes)) return false;
        item.data.assign(bytes, bytes + length);
        if (length % 2 && r.Remaining() > 0) r.Skip(1);
        out.push_back(item);
    }
    return r.ok();
}

} // namespace tb
