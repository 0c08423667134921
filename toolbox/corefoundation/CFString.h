// Core Foundation strings: immutable UTF-16 text.
#pragma once

#include <string>

#include "corefoundation/CFObject.h"

namespace tb::cf {

class String : public Object {
public:
    explicit String(std::u16string chars) : Object(kStringTypeID), fChars(std::move(chars)) {}
    std::u16string fChars;
};

// A new string (count 1) of UTF-16 text, or of UTF-8 text (nullptr when it is not valid UTF-8).
CFStringRef NewString(std::u16string chars);
CFStringRef NewStringUTF8(const std::string& utf8);

inline const String* AsString(CFTypeRef ref) {
    return As<String>(ref, kStringTypeID);
}
// The UTF-8 form of a string; false for a reference that is no string (or holds a lone surrogate).
bool StringToUTF8(CFStringRef ref, std::string& utf8);

} // namespace tb::cf
