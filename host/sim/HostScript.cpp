// The kvhost script language: parsing a line into a call, and literals into values.
#include "HostScript.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "host/sim/HostCharSets.h"

namespace kvh {

namespace {

bool IsNameChar(char c) {
    return std::isalnum(UInt8(c)) || c == '_';
}

class LineReader {
public:
    explicit LineReader(const std::string& s) : fText(s) {}

    bool AtEnd() const { return fPos >= fText.size(); }
    char Peek() const { return AtEnd() ? 0 : fText[fPos]; }
    void SkipBlanks() {
        while (!AtEnd() && (fText[fPos] == ' ' || fText[fPos] == '\t'))
            ++fPos;
    }
    bool Take(const char* token) {
        std::string t(token);
        if (fText.compare(fPos, t.size(), t) != 0) return false;
        fPos += t.size();
        return true;
    }
    std::string Name() {
        size_t start = fPos;
        while (!AtEnd() && IsNameChar(fText[fPos]))
            ++fPos;
        return fText.substr(start, fPos - start);
    }

    bool Variable(std::string& name, std::string& error) {
        ++fPos; // '$'
        std::string n = Name();
        if (n.empty()) {
            error = "a variable needs a name after '$'";
            return false;
        }
        name = "$" + n;
        return true;
    }

    // A quoted text with the escapes \" \\ \n \r \t; the text comes back in UTF-8.
    bool Quoted(std::string& text, std::string& error) {
        ++fPos; // opening quote
        text.clear();
        while (!AtEnd()) {
            char c = fText[fPos++];
            if (c == '"') return true;
            if (c == '\\' && !AtEnd()) {
                char e = fText[fPos++];
                switch (e) {
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                default:
                    text += e;
                    break;
                }
            } else {
                text += c;
            }
        }
        error = "the text has no closing quote";
        return false;
    }

    bool Number(ScriptArg& arg, std::string& error) {
        size_t start = fPos;
        if (Peek() == '-' || Peek() == '+') ++fPos;
        bool real = false;
        while (!AtEnd() && (std::isdigit(UInt8(fText[fPos])) || fText[fPos] == '.')) {
            real = real || fText[fPos] == '.';
            ++fPos;
        }
        std::string digits = fText.substr(start, fPos - start);
        if (digits.find_first_of("0123456789") == std::string::npos) {
            error = "'" + digits + "' is not a number";
            return false;
        }
        if (real) {
            char* end = nullptr;
            arg.kind = ScriptArg::Real;
            arg.real = std::strtod(digits.c_str(), &end);
            if (*end) {
                error = "'" + digits + "' is not a number";
                return false;
            }
            return true;
        }
        errno = 0;
        long long v = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno || v < -2147483648LL || v > 2147483647LL) {
            error = digits + " does not fit in a longint";
            return false;
        }
        arg.kind = ScriptArg::Longint;
        arg.longint = SInt32(v);
        return true;
    }

    bool Arg(ScriptArg& arg, std::string& error) {
        char c = Peek();
        if (c == '$') {
            arg.kind = ScriptArg::Variable;
            return Variable(arg.text, error);
        }
        if (c == '"') {
            arg.kind = ScriptArg::Text;
            std::string utf8;
            if (!Quoted(utf8, error)) return false;
            arg.text = UTF8ToMacRoman(utf8);
            return true;
        }
        if (std::isdigit(UInt8(c)) || c == '-' || c == '+' || c == '.') return Number(arg, error);
        if (c == 0)
            error = "a parameter is missing";
        else
            error = std::string("unexpected '") + c + "'";
        return false;
    }

private:
    const std::string& fText;
    size_t fPos = 0;
};

// The line without its `//` comment (outside texts) and outer blanks.
std::string StripComment(const std::string& text) {
    bool inText = false;
    size_t end = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        if (inText && text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            inText = !inText;
        } else if (!inText && text.compare(i, 2, "//") == 0) {
            end = i;
            break;
        }
    }
    std::string s = text.substr(0, end);
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

bool ParseScriptLine(const std::string& text, ScriptLine& line, std::string& error) {
    line.source = StripComment(text);
    line.resultVar.clear();
    line.command.clear();
    line.args.clear();
    if (line.source.empty()) return true;

    LineReader r(line.source);
    if (r.Peek() == '$') {
        if (!r.Variable(line.resultVar, error)) return false;
        r.SkipBlanks();
        if (!r.Take(":=")) {
            error = "expected ':=' after " + line.resultVar;
            return false;
        }
        r.SkipBlanks();
    }
    if (!std::isalpha(UInt8(r.Peek())) && r.Peek() != '_') {
        error = "expected a command name";
        return false;
    }
    line.command = r.Name();
    r.SkipBlanks();
    if (r.Take("(")) {
        r.SkipBlanks();
        if (!r.Take(")")) {
            for (;;) {
                r.SkipBlanks();
                ScriptArg arg;
                if (!r.Arg(arg, error)) return false;
                line.args.push_back(arg);
                r.SkipBlanks();
                if (r.Take(")")) break;
                if (!r.Take(";") && !r.Take(",")) {
                    error = r.AtEnd() ? "expected ')'" : "expected ';' or ')'";
                    return false;
                }
            }
        }
        r.SkipBlanks();
    }
    if (!r.AtEnd()) {
        error = "unexpected text after the call";
        return false;
    }
    return true;
}

Value ParseLiteral(const std::string& text) {
    std::string error;
    ScriptLine line;
    if (ParseScriptLine("X(" + text + ")", line, error) && line.args.size() == 1) {
        const ScriptArg& a = line.args[0];
        switch (a.kind) {
        case ScriptArg::Longint:
            return Value::Longint(a.longint);
        case ScriptArg::Real:
            return Value::Real(a.real);
        case ScriptArg::Text:
            return Value::Text(a.text);
        case ScriptArg::Variable:
            break;
        }
    }
    return Value::Text(UTF8ToMacRoman(text));
}

} // namespace kvh
