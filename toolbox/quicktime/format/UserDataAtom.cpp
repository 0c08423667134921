// Reading and writing user data and its text lists.
#include "quicktime/format/UserDataAtom.h"

namespace tb::qtf {

namespace {

bool ReadItems(BEReader& in, UserDataList& items) {
    while (in.Remaining() > 0) {
        // Fewer than 8 bytes cannot hold an atom header, so only zero padding is accepted here;
        // any other byte makes the whole list damaged. Items read before the damage stay in the
        // list.
        if (in.Remaining() < 8) {
            // The list may end with a 32-bit zero.
            while (in.Remaining() > 0)
                if (in.U8() != 0) return false;
            break;
        }
        AtomHeader header;
        if (!ReadAtomHeader(in, header)) return false;
        UserDataItem item;
        item.type = header.type;
        const uint8_t* p = in.Bytes(size_t(header.payloadSize));
        // An item without payload is kept, with empty data.
        if (header.payloadSize) item.data.assign(p, p + header.payloadSize);
        items.push_back(std::move(item));
    }
    return in.ok();
}

void WriteItems(Bytes& out, const UserDataList& items) {
    // No closing zero is written, so a list that was read with one comes out shorter by it. An
    // item with 5 bytes of data takes 13.
    for (const auto& item : items) {
        AppendBE32(out, uint32_t(8 + item.data.size()));
        AppendBE32(out, item.type);
        AppendBytes(out, item.data.data(), item.data.size());
    }
}

} // namespace

OSErr UserDataAtom::Parse(BEReader& in, const ParseContext&) {
    return ReadItems(in, fItems) ? noErr : invalidMovie;
}

void UserDataAtom::WritePayload(Bytes& out) const {
    WriteItems(out, fItems);
}

bool ParseTextList(const Bytes& data, std::vector<UserDataText>& texts) {
    BEReader in(data.data(), data.size());
    while (in.Remaining() > 0) {
        // Each text needs its 4 bytes of length and language; unlike an item list, no padding is
        // allowed at the end.
        if (in.Remaining() < 4) return false;
        const uint16_t length = in.U16();
        UserDataText t;
        t.language = in.U16();
        const uint8_t* p = in.Bytes(length);
        // A null pointer is an error only when characters were expected, since an empty text is
        // valid.
        if (!p && length) return false;
        t.text.assign(p, p + length);
        texts.push_back(std::move(t));
    }
    return true;
}

Bytes FormatTextList(const std::vector<UserDataText>& texts) {
    Bytes out;
    for (const auto& t : texts) {
        // The length field has 16 bits while all the characters are written, so a text must not
        // exceed 65535 bytes.
        AppendBE16(out, uint16_t(t.text.size()));
        AppendBE16(out, t.language);
        AppendBytes(out, t.text.data(), t.text.size());
    }
    return out;
}

Bytes FlattenUserData(const UserDataList& items) {
    Bytes out;
    WriteItems(out, items);
    return out;
}

bool UnflattenUserData(const uint8_t* data, size_t size, UserDataList& items) {
    // Items are added to those already in the list.
    BEReader in(data, size);
    return ReadItems(in, items);
}

} // namespace tb::qtf
