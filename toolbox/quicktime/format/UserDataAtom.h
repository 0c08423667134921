// User data ('udta'): a list of items, each a type and its bytes. Text items (types beginning with ©)
// hold a list of texts, each {16-bit length, 16-bit language, the characters}.
#pragma once

#include "quicktime/format/Atom.h"

namespace tb::qtf {

struct UserDataItem {
    FourCC type = 0;
    Bytes data;
};
using UserDataList = std::vector<UserDataItem>;

class UserDataAtom : public Atom {
public:
    UserDataAtom() : Atom(FCC("udta")) {}
    OSErr Parse(BEReader& in, const ParseContext&) override;
    void WritePayload(Bytes& out) const override;
    UserDataList fItems;
};

struct UserDataText {
    uint16_t language = 0;
    Bytes text;
};
// The texts of an item; false when the bytes are not a well-formed text list (the texts read before the
// damage are kept).
bool ParseTextList(const Bytes& data, std::vector<UserDataText>& texts);
Bytes FormatTextList(const std::vector<UserDataText>& texts);

// A whole user-data list as QuickTime flattens it into a handle: the items one after another, each with
// its atom header.
Bytes FlattenUserData(const UserDataList& items);
bool UnflattenUserData(const uint8_t* data, size_t size, UserDataList& items);

} // namespace tb::qtf
