// rezc: compiles text resource descriptions (the format of resources/README.md) into one classic
// resource file.   rezc -o OUT.rsrc IN1.r IN2.r ...
// Errors print "file:line: message" and exit with status 1; no output file is written then.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "internal/ByteOrder.h"
#include "internal/CharacterTables.h"
#include "resources/ResourceFork.h"

namespace {

// Turns resource source text into resource entries in two layers: a lexer that yields one token at
// a time, and a recursive-descent compiler that holds a single token of lookahead. main reads each
// input whole and hands it to one Compiler, which appends finished entries to a shared fork;
// because that compiler lives across inputs, duplicates are found between files too. Errors in the
// text travel as a thrown Failure up to main. The output is opened only after the inputs have
// compiled and the fork has been encoded, so a bad input leaves an existing output untouched.
bool ToMacRoman(uint32_t cp, uint8_t& byte) {
    return tb::charsets::UnicodeToMacRoman(cp, byte);
}

struct Failure {
    std::string file;
    int line;
    std::string message;
};

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message) {
    throw Failure{file, line, message};
}

// digits is a minimum width, not a limit: Hex(0xA9, 2) gives "A9", while Hex(0x1F600, 4) gives all
// five digits, "1F600". A 32-bit value needs at most 8 digits, so it fits the buffer.
std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, unsigned(v));
    return buf;
}

// Prints the bytes from the highest down, in the order the source writes them: 0x53545223 gives
// 'STR#' and 0xA96E616D gives '\xA9nam'.
std::string TypeText(uint32_t type) {
    std::string s = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((type >> shift) & 0xFF);
        // The cast to uint8_t matters where char is signed: 0xA9 would otherwise widen to
        // 0xFFFFFFA9 and print eight digits.
        s += (c >= 0x20 && c < 0x7F) ? std::string(1, c) : "\\x" + Hex(uint8_t(c), 2);
    }
    return s + "'";
}

enum class Tok { End, Word, Number, String, Type, LBrace, RBrace };

struct Token {
    Tok kind = Tok::End;
    int line = 0;
    std::string text; // a word; a string's or type's Mac Roman bytes
    // Up to 0xFFFFFFFF in magnitude and possibly negative, hence 64 bits; NumberIn checks it
    // against the range of each use.
    int64_t number = 0;
};

// Cuts one input into tokens on demand, keeping its own copy of the text. A token cannot span
// lines, since Quoted refuses a raw newline, so the line noted at its start holds for the whole
// token.
class Lexer {
public:
    Lexer(std::string file, std::string text) : fFile(std::move(file)), fText(std::move(text)) {}

    const std::string& File() const { return fFile; }

    // Once the text is used up, each further call returns End again, so the compiler may test for
    // End as often as it likes.
    Token Next() {
        SkipBlanks();
        Token t;
        t.line = fLine;
        if (fPos >= fText.size()) return t;
        const char c = fText[fPos];
        if (c == '{' || c == '}') {
            ++fPos;
            t.kind = c == '{' ? Tok::LBrace : Tok::RBrace;
        } else if (c == '"') {
            t.kind = Tok::String;
            t.text = Quoted('"');
        } else if (c == '\'') {
            t.kind = Tok::Type;
            t.text = Quoted('\'');
            // Counted after conversion to Mac Roman, so '\xA9nam' has four bytes. TypeOf and the
            // ostype statement read four bytes without checking and rely on this.
            if (t.text.size() != 4) Fail(fFile, t.line, "a resource type has exactly 4 characters");
        } else if (c == '-' || IsDigit(c)) {
            t.kind = Tok::Number;
            t.number = Number();
        } else if (IsWordStart(c)) {
            t.kind = Tok::Word;
            while (fPos < fText.size() && (IsWordStart(fText[fPos]) || IsDigit(fText[fPos])))
                t.text += fText[fPos++];
        } else {
            Fail(fFile, fLine, std::string("unexpected character '") + c + "'");
        }
        return t;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
    static bool IsWordStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static int HexValue(char c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }

    void SkipBlanks() {
        while (fPos < fText.size()) {
            const char c = fText[fPos];
            if (c == '\n') {
                ++fLine;
                ++fPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++fPos;
            } else if (c == '#') {
                // Stops before the newline so that the loop above counts the line. A # inside
                // quotes does not get here, because Quoted reads the whole text; that keeps 'STR#'
                // intact.
                while (fPos < fText.size() && fText[fPos] != '\n')
                    ++fPos;
            } else {
                break;
            }
        }
    }

    // Reads decimal or 0x digits after an optional minus: "-0x10" gives -16. fPos must stand on a
    // minus or a digit, as Next ensures.
    int64_t Number() {
        const size_t start = fPos;
        bool negative = false;
        if (fText[fPos] == '-') {
            negative = true;
            ++fPos;
        }
        uint64_t value = 0;
        int digits = 0;
        // Looks one character past the 0, so a lone "0" at the very end of the text stays decimal.
        // Setting bit 0x20 makes 'X' match 'x'.
        const bool hex = fPos + 1 < fText.size() && fText[fPos] == '0' && (fText[fPos + 1] | 0x20) == 'x';
        if (hex) fPos += 2;
        while (fPos < fText.size() && (hex ? IsHexDigit(fText[fPos]) : IsDigit(fText[fPos]))) {
            value = value * (hex ? 16 : 10) + uint64_t(HexValue(fText[fPos++]));
            // Checked after each digit, so value is at most 0xFFFFFFFF before the next
            // multiplication and the 64-bit arithmetic cannot overflow.
            if (value > 0xFFFFFFFFull) Fail(fFile, fLine, "number out of range");
            ++digits;
        }
        // Rejects "-" and "0x", which have no digits, and a number that runs into a word, such as
        // "12ab". The message includes the character that stopped the scan.
        if (digits == 0 || (fPos < fText.size() && (IsWordStart(fText[fPos]) || IsDigit(fText[fPos]))))
            Fail(fFile, fLine, "bad number '" + fText.substr(start, fPos - start + 1) + "'");
        return negative ? -int64_t(value) : int64_t(value);
    }

    // A quoted text as Mac Roman bytes: UTF-8 characters converted, \xNN taken as the byte itself.
    std::string Quoted(char quote) {
        ++fPos;
        std::string out;
        for (;;) {
            // Refusing a raw newline keeps a forgotten closing quote from swallowing the lines
            // after it; a line break in the text is written \n or \r.
            if (fPos >= fText.size() || fText[fPos] == '\n') Fail(fFile, fLine, "unterminated text");
            const unsigned char c = uint8_t(fText[fPos]);
            if (c == uint8_t(quote)) {
                ++fPos;
                return out;
            }
            if (c == '\\') {
                out += Escape();
            } else if (c < 0x80) {
                out += char(c);
                ++fPos;
            } else {
                const uint32_t cp = Utf8();
                uint8_t byte;
                if (!ToMacRoman(cp, byte))
                    Fail(fFile, fLine, "character U+" + Hex(cp, 4) + " has no Mac Roman form");
                out += char(byte);
            }
        }
    }

    // fPos stands on the backslash at entry and past the whole escape at return. Unlike in C, \x
    // takes exactly two digits, so "\x41B" gives the two characters AB.
    char Escape() {
        if (fPos + 1 >= fText.size()) Fail(fFile, fLine, "unterminated text");
        const char e = fText[fPos + 1];
        fPos += 2;
        switch (e) {
        case '"':
        case '\'':
        case '\\':
            return e;
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'x':
            if (fPos + 1 < fText.size() && IsHexDigit(fText[fPos]) && IsHexDigit(fText[fPos + 1])) {
                const char byte = char(HexValue(fText[fPos]) * 16 + HexValue(fText[fPos + 1]));
                fPos += 2;
                return byte;
            }
            Fail(fFile, fLine, "\\x needs two hex digits");
        default:
            Fail(fFile, fLine, std::string("unknown escape \\") + e);
        }
    }

    // Decodes the character whose lead byte is at fPos and moves past it only after the checks.
    // For E2 82 AC, extra is 2 and the lead gives 2; then (2 << 6) | 2 = 0x82, and (0x82 << 6) |
    // 0x2C = 0x20AC.
    uint32_t Utf8() {
        const unsigned char lead = uint8_t(fText[fPos]);
        const int extra = lead >= 0xF0 && lead < 0xF5   ? 3
                          : lead >= 0xE0                ? 2
                          : lead >= 0xC2 && lead < 0xE0 ? 1
                                                        : -1;
        if (extra < 0 || fPos + size_t(extra) >= fText.size()) Fail(fFile, fLine, "text is not valid UTF-8");
        // The mask keeps the lead byte's value bits: 0x1F for one following byte, 0x0F for two,
        // 0x07 for three.
        uint32_t cp = lead & (0x3F >> extra);
        for (int i = 1; i <= extra; ++i) {
            const unsigned char b = uint8_t(fText[fPos + size_t(i)]);
            if ((b & 0xC0) != 0x80) Fail(fFile, fLine, "text is not valid UTF-8");
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point for each number of following bytes. A lower result is an overlong
        // form, such as E0 80 80 for 0, and is refused.
        const uint32_t least[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000))
            Fail(fFile, fLine, "text is not valid UTF-8");
        fPos += size_t(extra) + 1;
        return cp;
    }

    std::string fFile;
    std::string fText;
    size_t fPos = 0;
    int fLine = 1;
};

struct Definition {
    std::string file;
    int line;
};

// Parser in which fTok is the next token not yet used: a method checks fTok, consumes it with
// Advance, and leaves the token after its construct for the caller. Whatever is needed from a
// token must be copied before Advance overwrites it.
class Compiler {
public:
    explicit Compiler(tb::ResourceFork& fork) : fFork(fork) {}

    void CompileFile(const std::string& file, const std::string& text) {
        Lexer lexer(file, text);
        // Points at a local, so the parsing methods may run only inside this call.
        fLexer = &lexer;
        Advance();
        while (fTok.kind != Tok::End)
            Resource();
        fLexer = nullptr;
    }

private:
    void Advance() { fTok = fLexer->Next(); }
    [[noreturn]] void Error(const std::string& message) { Fail(fLexer->File(), fTok.line, message); }

    std::string Describe() const {
        switch (fTok.kind) {
        case Tok::End:
            return "end of file";
        case Tok::Word:
            return "'" + fTok.text + "'";
        case Tok::Number:
            return "a number";
        case Tok::String:
            return "a text";
        case Tok::Type:
            return "a type";
        case Tok::LBrace:
            return "'{'";
        case Tok::RBrace:
            return "'}'";
        }
        return "?";
    }

    void Expect(Tok kind, const char* what) {
        if (fTok.kind != kind) Error(std::string("expected ") + what + ", found " + Describe());
    }

    // Both bounds are inclusive. The check comes before Advance, so the error names the number's
    // own line.
    int64_t NumberIn(int64_t low, int64_t high, const char* what) {
        Expect(Tok::Number, what);
        const int64_t v = fTok.number;
        if (v < low || v > high)
            Error(std::string(what) + " out of range (" + std::to_string(low) + " to " +
                  std::to_string(high) + ")");
        Advance();
        return v;
    }

    std::string Text(const char* what) {
        Expect(Tok::String, what);
        std::string s = fTok.text;
        Advance();
        return s;
    }

    // Needs four bytes, which the lexer guarantees for Tok::Type. 'STR#' becomes 0x53545223.
    static uint32_t TypeOf(const std::string& four) { return tb::ReadBE32(four.data()); }

    // Parses: resource 'TYPE' ID, an optional name, an optional "attributes N", then statements in
    // braces. The entry is built locally and joins the fork only after its closing brace and the
    // duplicate check.
    void Resource() {
        if (fTok.kind != Tok::Word || fTok.text != "resource")
            Error("expected 'resource', found " + Describe());
        // Kept now because fTok has moved on by the time a missing brace or a duplicate is
        // reported.
        const int line = fTok.line;
        Advance();
        Expect(Tok::Type, "a resource type such as 'STR#'");
        tb::ResourceEntry entry;
        entry.type = TypeOf(fTok.text);
        Advance();
        entry.id = int16_t(NumberIn(-32768, 32767, "resource ID"));
        if (fTok.kind == Tok::String) {
            entry.name = Text("a name");
            // A flag of its own, because an empty name "" still counts as a name.
            entry.hasName = true;
            if (entry.name.size() > 255) Error("a resource name has at most 255 characters");
        }
        if (fTok.kind == Tok::Word && fTok.text == "attributes") {
            Advance();
            entry.attributes = uint8_t(NumberIn(0, 255, "attributes"));
        }
        Expect(Tok::LBrace, "'{'");
        Advance();
        while (fTok.kind != Tok::RBrace) {
            // Without this test End would reach Statement, whose error does not say which resource
            // is still open.
            if (fTok.kind == Tok::End)
                Error("missing '}' of the resource that starts at line " + std::to_string(line));
            Statement(entry.data);
        }
        Advance();

        const auto key = std::make_pair(entry.type, entry.id);
        auto seen = fDefined.find(key);
        if (seen != fDefined.end())
            Fail(fLexer->File(), line,
                 "duplicate resource " + TypeText(entry.type) + " " + std::to_string(entry.id) +
                     " (first defined at " + seen->second.file + ":" + std::to_string(seen->second.line) +
                     ")");
        fDefined[key] = Definition{fLexer->File(), line};
        fFork.resources.push_back(std::move(entry));
    }

    // Writes one length byte, then the characters: "abc" gives 03 61 62 63. The limit of 255 is
    // what the length byte can hold.
    void PString(std::vector<uint8_t>& out, const std::string& s) {
        if (s.size() > 255) Error("a pstring has at most 255 characters");
        tb::AppendBE8(out, uint8_t(s.size()));
        tb::AppendBytes(out, s.data(), s.size());
    }

    void Statement(std::vector<uint8_t>& out) {
        if (fTok.kind != Tok::Word) Error("expected a statement, found " + Describe());
        const std::string word = fTok.text;
        Advance();
        if (word == "byte") {
            // The range joins the signed and the unsigned one, and the cast keeps the low 8 bits,
            // so -1 and 255 both give FF. short and long work the same way.
            tb::AppendBE8(out, uint8_t(NumberIn(-128, 255, "byte")));
        } else if (word == "short") {
            tb::AppendBE16(out, uint16_t(NumberIn(-32768, 65535, "short")));
        } else if (word == "long") {
            tb::AppendBE32(out, uint32_t(NumberIn(INT32_MIN, UINT32_MAX, "long")));
        } else if (word == "ostype") {
            Expect(Tok::Type, "a four-character code such as 'abcd'");
            tb::AppendBytes(out, fTok.text.data(), 4);
            Advance();
        } else if (word == "pstring") {
            PString(out, Text("a text"));
        } else if (word == "pstring63") {
            const std::string s = Text("a text");
            if (s.size() > 63) Error("a pstring63 has at most 63 characters");
            PString(out, s);
            // PString has added 1 + size bytes, so this brings the field to 64 in total: "abc"
            // takes 4 bytes and 60 zeros follow.
            out.resize(out.size() + 63 - s.size(), 0);
        } else if (word == "cstring") {
            const std::string s = Text("a text");
            tb::AppendBytes(out, s.data(), s.size());
            tb::AppendBE8(out, 0);
        } else if (word == "chars") {
            const std::string s = Text("a text");
            tb::AppendBytes(out, s.data(), s.size());
        } else if (word == "hex") {
            Hex(out, Text("a text of hex digits"));
        } else if (word == "fill") {
            const int64_t n = NumberIn(0, 16 * 1024 * 1024, "fill count");
            // The value is optional. Statements begin with a word, so a number here can only be
            // the fill value.
            const uint8_t value = fTok.kind == Tok::Number ? uint8_t(NumberIn(-128, 255, "fill value")) : 0;
            out.resize(out.size() + size_t(n), value);
        } else if (word == "align") {
            const int64_t n = NumberIn(1, 65536, "alignment");
            // Rounds up to a multiple of n, counted from the start of this resource's data: size 5
            // with n 4 gives (5 + 3) / 4 * 4 = 8, and size 8 stays 8.
            out.resize((out.size() + size_t(n) - 1) / size_t(n) * size_t(n), 0);
        } else if (word == "pstrings") {
            Expect(Tok::LBrace, "'{'");
            Advance();
            // The count precedes the strings in the data but is known only after the last one, so
            // they collect here first. An empty list gives just a count of 0.
            std::vector<uint8_t> strings;
            long count = 0;
            while (fTok.kind == Tok::String) {
                PString(strings, Text("a text"));
                ++count;
            }
            Expect(Tok::RBrace, "a text or '}'");
            Advance();
            if (count > 32767) Error("a string list holds at most 32767 strings");
            tb::AppendBE16(out, uint16_t(count));
            tb::AppendBytes(out, strings.data(), strings.size());
        } else {
            Error("unknown statement '" + word + "'");
        }
    }

    // Joins digits in pairs, holding the first in pending until the second comes; blanks may fall
    // anywhere, even inside a pair. "4E 75" gives 4 * 16 + 14 = 0x4E, then 0x75.
    void Hex(std::vector<uint8_t>& out, const std::string& text) {
        int pending = -1;
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
            int v;
            if (c >= '0' && c <= '9')
                v = c - '0';
            else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                v = (c | 0x20) - 'a' + 10;
            else
                Error(std::string("'") + c + "' is not a hex digit");
            if (pending < 0) {
                pending = v;
            } else {
                out.push_back(uint8_t(pending * 16 + v));
                pending = -1;
            }
        }
        if (pending >= 0) Error("hex text has an odd number of digits");
    }

    tb::ResourceFork& fFork;
    Lexer* fLexer = nullptr;
    Token fTok;
    // Keyed by type and ID together, so two types may use the same ID.
    std::map<std::pair<uint32_t, int16_t>, Definition> fDefined;
};

// Binary mode keeps the bytes as they are; the lexer skips a \r between tokens as a blank. An
// empty file gives empty text and success.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

int Usage() {
    std::fprintf(stderr, "usage: rezc -o OUT.rsrc IN.r ...\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    std::string output;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        // -o may stand anywhere among the inputs, and the last one given wins.
        if (std::strcmp(argv[i], "-o") == 0) {
            if (++i >= argc) return Usage();
            output = argv[i];
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (output.empty()) return Usage();

    tb::ResourceFork fork;
    Compiler compiler(fork);
    try {
        for (const std::string& input : inputs) {
            std::string text;
            if (!ReadFile(input, text)) Fail(input, 0, "cannot read the file");
            compiler.CompileFile(input, text);
        }
    } catch (const Failure& f) {
        std::fprintf(stderr, "%s:%d: %s\n", f.file.c_str(), f.line, f.message.c_str());
        return 1;
    }

    std::vector<uint8_t> bytes;
    if (tb::WriteResourceFork(fork, bytes) != tb::kResForkOK) {
        std::fprintf(stderr, "%s:0: the resources do not fit in one resource file\n", output.c_str());
        return 1;
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closing flushes the buffered bytes, so the test below also catches a write that fails only
    // then, such as on a full disk.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s:0: cannot write the file\n", output.c_str());
        return 1;
    }
    return 0;
}
