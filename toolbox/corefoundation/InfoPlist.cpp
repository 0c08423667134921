// The property-list reader: a small tokenizer over tags, text, entities and CDATA.
#include "corefoundation/InfoPlist.h"

#include <cctype>
#include <cstdlib>

namespace tb::cf {
namespace {

// Reads the string pairs of a property list in one forward pass, without building a tree. Parser
// keeps a position in the text, and each read moves it on. ReadText stops at the next tag and
// ReadTag consumes that tag, so the two are called in turn. ReadInfoPlistStrings drives them: it
// checks the plist and dict openings, then loops over the dictionary, storing string values and
// skipping other elements whole. A false from any step ends the reading.
struct Tag {
    std::string name;
    bool closing = false;
    bool empty = false; // <name/>
};

class Parser {
public:
    explicit Parser(const std::string& text) : fText(text) {}

    // Whitespace, comments, processing instructions and the document type.
    void SkipMisc() {
        while (fPos < fText.size()) {
            if (std::isspace(static_cast<unsigned char>(fText[fPos]))) {
                ++fPos;
            } else if (StartsWith("<!--")) {
                SkipPast("-->");
            } else if (StartsWith("<?")) {
                // An unterminated construct moves the position to the end of the text, so the next
                // ReadTag fails instead of looping.
                SkipPast("?>");
            } else if (StartsWith("<!DOCTYPE")) {
                SkipPast(">");
            } else {
                break;
            }
        }
    }

    bool ReadTag(Tag& tag) {
        SkipMisc();
        if (fPos >= fText.size() || fText[fPos] != '<') return false;
        size_t end = fText.find('>', fPos);
        if (end == std::string::npos) return false;
        std::string inside = fText.substr(fPos + 1, end - fPos - 1);
        fPos = end + 1;
        // Callers reuse one Tag for many reads, so the flags of the previous tag must be cleared
        // here.
        tag = Tag();
        if (!inside.empty() && inside[0] == '/') {
            tag.closing = true;
            inside.erase(0, 1);
        }
        if (!inside.empty() && inside.back() == '/') {
            tag.empty = true;
            inside.pop_back();
        }
        // The name ends at the first white space, which drops attributes: <plist version="1.0"> is
        // named "plist".
        size_t n = 0;
        while (n < inside.size() && !std::isspace(static_cast<unsigned char>(inside[n])))
            ++n;
        tag.name = inside.substr(0, n);
        return !tag.name.empty();
    }

    // Character data up to the next tag, entities decoded, CDATA sections taken as they are.
    bool ReadText(std::string& out) {
        out.clear();
        while (fPos < fText.size()) {
            if (StartsWith("<![CDATA[")) {
                // The opening mark is nine characters long. Text inside the section is copied
                // without looking for entities or tags.
                size_t end = fText.find("]]>", fPos + 9);
                if (end == std::string::npos) return false;
                out += fText.substr(fPos + 9, end - fPos - 9);
                fPos = end + 3;
            } else if (StartsWith("<!--")) {
                SkipPast("-->");
            } else if (fText[fPos] == '<') {
                return true;
            } else if (fText[fPos] == '&') {
                if (!ReadEntity(out)) return false;
            } else {
                out += fText[fPos++];
            }
        }
        // Running out of text is a failure, because every caller still expects a tag to follow.
        return false;
    }

    // The rest of an element whose opening tag was read.
    bool SkipElement(const Tag& open) {
        if (open.empty) return true;
        // Only nesting is counted; names are not compared. For
        // <array><string>a</string><true/></array> the depth runs 1, 2, 1, 1, 0.
        int depth = 1;
        while (depth > 0) {
            std::string ignored;
            if (!ReadText(ignored)) return false;
            Tag tag;
            if (!ReadTag(tag)) return false;
            if (tag.closing)
                --depth;
            else if (!tag.empty)
                ++depth;
        }
        return true;
    }

    // The text of a simple element such as <key> or <string>.
    bool ReadSimple(const Tag& open, std::string& value) {
        value.clear();
        if (open.empty) return true;
        Tag close;
        // A nested element fails here, since the tag after the text must close the one that was
        // opened.
        return ReadText(value) && ReadTag(close) && close.closing && close.name == open.name;
    }

private:
    bool StartsWith(const char* s) const {
        // Near the end of the text compare sees fewer characters than s has, which counts as a
        // mismatch and reads nothing beyond the end.
        return fText.compare(fPos, std::char_traits<char>::length(s), s) == 0;
    }
    void SkipPast(const char* s) {
        size_t end = fText.find(s, fPos);
        fPos = end == std::string::npos ? fText.size() : end + std::char_traits<char>::length(s);
    }

    bool ReadEntity(std::string& out) {
        size_t end = fText.find(';', fPos);
        // At most nine characters may stand between '&' and ';'. That is enough for "#x10FFFF" and
        // keeps a stray '&' from pairing with a distant semicolon.
        if (end == std::string::npos || end - fPos > 10) return false;
        std::string name = fText.substr(fPos + 1, end - fPos - 1);
        fPos = end + 1;
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#')
            return AppendCodePoint(name, out);
        else
            return false;
        return true;
    }

    static bool AppendCodePoint(const std::string& name, std::string& out) {
        bool hex = name[1] == 'x' || name[1] == 'X';
        // Digits start after "#" or after "#x".
        const char* digits = name.c_str() + (hex ? 2 : 1);
        char* end = nullptr;
        unsigned long cp = std::strtoul(digits, &end, hex ? 16 : 10);
        // Rejects missing digits, trailing characters, zero, values above the Unicode range and
        // surrogates, none of which may reach the output.
        if (end == digits || *end != '\0' || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        // The size of the code point selects one to four UTF-8 bytes. "#233" is 0xE9, which
        // becomes 0xC3 0xA9.
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        return true;
    }

    // This is a reference, so the text must outlive the parser.
    const std::string& fText;
    size_t fPos = 0;
};

} // namespace

bool ReadInfoPlistStrings(const std::string& xml, std::map<std::string, std::string>& values) {
    // Old entries go first, even when reading then fails. A failure further on leaves the pairs
    // stored up to that point.
    values.clear();
    Parser p(xml);
    Tag tag;
    if (!p.ReadTag(tag) || tag.closing || tag.name != "plist" || tag.empty) return false;
    if (!p.ReadTag(tag) || tag.closing || tag.name != "dict") return false;
    // An empty <dict/> is a valid list without pairs.
    if (tag.empty) return true;
    while (true) {
        std::string ignored;
        if (!p.ReadText(ignored) || !p.ReadTag(tag)) return false;
        // The closing tag of the dictionary ends the reading; what follows it is not examined.
        if (tag.closing) return tag.name == "dict";
        if (tag.name != "key") {
            if (!p.SkipElement(tag)) return false;
            continue;
        }
        std::string key;
        if (!p.ReadSimple(tag, key)) return false;
        // A key must be followed by a value, so a closing tag here is an error.
        if (!p.ReadText(ignored) || !p.ReadTag(tag) || tag.closing) return false;
        if (tag.name == "string") {
            std::string value;
            if (!p.ReadSimple(tag, value)) return false;
            // When a key occurs twice, the later string replaces the earlier one.
            values[key] = value;
        } else if (!p.SkipElement(tag)) {
            return false;
        }
    }
}

} // namespace tb::cf
