// The kvhost script language: parsing a line into a call or an assignment, and literals into values.
#include "HostScript.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "host/sim/HostCharSets.h"

namespace kvh {

namespace {

// Parses one line of script by recursive descent. ParseScriptLine strips the comment, looks for a
// variable and ":=", then has LineReader read a sum of terms, whose calls may hold further sums as
// arguments. A single name or call becomes the line's command; any other sum needs a variable to
// go to and becomes an assigned value. ParseLiteral reuses the same parser for single values, and
// ValueText turns a value back into text.
bool IsNameChar(char c) {
    // The cast matters because isalnum is undefined for negative values, which a plain char above
    // 127 can have.
    return std::isalnum(UInt8(c)) || c == '_';
}

// A cursor over one line. The parsing methods that take an `error` return false after setting it,
// and the position is then wherever reading stopped, so a caller should give up rather than try
// something else.
class LineReader {
public:
    explicit LineReader(const std::string& s) : fText(s) {}

    bool AtEnd() const { return fPos >= fText.size(); }
    size_t Position() const { return fPos; }
    void Rewind(size_t position) { fPos = position; }
    // The 0 at the end matches no token, so callers can test the next character without checking
    // for the end first.
    char Peek() const { return AtEnd() ? 0 : fText[fPos]; }
    void SkipBlanks() {
        while (!AtEnd() && (fText[fPos] == ' ' || fText[fPos] == '\t'))
            ++fPos;
    }
    // Moves past the token only if it is next; otherwise nothing is consumed and the caller can
    // try another.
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

    // The caller must have seen the '$'. It stays in the stored name, which keeps a local apart
    // from a process variable of the same name.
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
        // Takes all digits and dots, even too many: "1.2.3" is read whole, then refused below
        // because strtod stops at the second dot.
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
        // errno catches numbers too large even for a long long, and the bounds catch those too
        // large for 32 bits: 2147483648 is refused.
        if (errno || v < -2147483648LL || v > 2147483647LL) {
            error = digits + " does not fit in a longint";
            return false;
        }
        arg.kind = ScriptArg::Longint;
        arg.longint = SInt32(v);
        return true;
    }

    // A name: words of letters, digits and '_', one blank between words ("POST CLICK").
    std::string Words() {
        std::string name = Name();
        // A blank is taken only if a letter or '_' follows. In "POST CLICK (1)" the name therefore
        // ends before the last blank, and two blanks in a row end it as well.
        while (fPos + 1 < fText.size() && fText[fPos] == ' ' &&
               (std::isalpha(UInt8(fText[fPos + 1])) || fText[fPos + 1] == '_')) {
            ++fPos;
            name += ' ' + Name();
        }
        return name;
    }

    // One term: a variable, a literal, or a name with optional "(arguments)".
    bool Term(ScriptExpr::Term& term, std::string& error) {
        char c = Peek();
        if (c == '$') {
            term.value.kind = ScriptArg::Variable;
            return Variable(term.value.text, error);
        }
        if (c == '"') {
            term.value.kind = ScriptArg::Text;
            std::string utf8;
            if (!Quoted(utf8, error)) return false;
            term.value.text = UTF8ToMacRoman(utf8);
            return true;
        }
        if (std::isdigit(UInt8(c)) || c == '-' || c == '+' || c == '.') return Number(term.value, error);
        if (std::isalpha(UInt8(c)) || c == '_') {
            // A bare word is marked as a call too; `parens` records whether a list followed, and
            // Simplified relies on that difference.
            term.call = true;
            term.function = Words();
            SkipBlanks();
            if (Take("(")) {
                term.parens = true;
                return Arguments(term.args, error);
            }
            return true;
        }
        if (c == 0)
            error = "a parameter is missing";
        else
            error = std::string("unexpected '") + c + "'";
        return false;
    }

    // The arguments after "(", up to and with ")".
    bool Arguments(std::vector<ScriptArg>& args, std::string& error) {
        SkipBlanks();
        // An empty list is accepted only here. After a separator an argument must follow, so
        // "(1;)" fails on the ')'.
        if (Take(")")) return true;
        for (;;) {
            SkipBlanks();
            ScriptArg arg;
            if (!Arg(arg, error)) return false;
            args.push_back(arg);
            SkipBlanks();
            if (Take(")")) return true;
            if (!Take(";") && !Take(",")) {
                error = AtEnd() ? "expected ')'" : "expected ';' or ')'";
                return false;
            }
        }
    }

    // A sum of terms.
    bool Expr(ScriptExpr& expr, std::string& error) {
        for (;;) {
            SkipBlanks();
            ScriptExpr::Term term;
            if (!Term(term, error)) return false;
            expr.terms.push_back(term);
            SkipBlanks();
            // Plus is the sole operator. Anything else is left unread for the caller, which
            // expects a separator, a ')' or the end of the line.
            if (!Take("+")) return true;
        }
    }

    // An argument: a plain variable or literal stays one; anything else is an expression.
    bool Arg(ScriptArg& arg, std::string& error) {
        auto expr = std::make_shared<ScriptExpr>();
        if (!Expr(*expr, error)) return false;
        arg = Simplified(expr);
        return true;
    }

    static ScriptArg Simplified(const std::shared_ptr<ScriptExpr>& expr) {
        if (expr->terms.size() == 1 && !expr->terms[0].call) return expr->terms[0].value;
        if (expr->terms.size() == 1 && !expr->terms[0].parens &&
            expr->terms[0].function.find(' ') == std::string::npos) {
            // A bare word: a process variable, unless the runner finds a function of that name.
            ScriptArg a;
            a.kind = ScriptArg::Variable;
            a.text = expr->terms[0].function;
            // The expression is kept beside the variable's name so that the runner can still make
            // the call.
            a.expr = expr;
            return a;
        }
        ScriptArg a;
        a.kind = ScriptArg::Expression;
        a.expr = expr;
        return a;
    }

private:
    // A reference, not a copy: the string must outlive the reader.
    const std::string& fText;
    size_t fPos = 0;
};

// The line without its `//` comment (outside texts) and outer blanks.
std::string StripComment(const std::string& text) {
    bool inText = false;
    size_t end = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after a backslash is skipped, so an escaped quote does not end the text
        // and a // behind it is not taken for a comment.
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
    line = ScriptLine();
    line.source = StripComment(text);
    // A blank line or a lone comment is valid and leaves the source empty, so callers must check
    // for that before running it.
    if (line.source.empty()) return true;

    LineReader r(line.source);
    // The variable an assignment sets: a local ($name) or a process variable (a bare name).
    size_t before = r.Position();
    if (r.Peek() == '$') {
        if (!r.Variable(line.resultVar, error)) return false;
        r.SkipBlanks();
        if (!r.Take(":=")) {
            error = "expected ':=' after " + line.resultVar;
            return false;
        }
    } else if (std::isalpha(UInt8(r.Peek())) || r.Peek() == '_') {
        // A bare name may be a target or the start of a command, and only the ":=" tells which.
        // Without it the reader goes back, so that Expr reads the whole name, further words
        // included.
        std::string name = r.Name();
        r.SkipBlanks();
        if (r.Take(":="))
            line.resultVar = name;
        else
            r.Rewind(before);
    }
    r.SkipBlanks();
    if (line.resultVar.empty() && !std::isalpha(UInt8(r.Peek())) && r.Peek() != '_') {
        error = "expected a command name";
        return false;
    }
    ScriptExpr expr;
    if (!r.Expr(expr, error)) return false;
    if (!r.AtEnd()) {
        error = "unexpected text after the call";
        return false;
    }
    // This also covers calls with a target: "$x := Foo(1)" gives command Foo, one argument and the
    // result variable $x. "$x := y" comes this way too, as command y without parentheses.
    if (expr.terms.size() == 1 && expr.terms[0].call) {
        line.command = expr.terms[0].function;
        line.args = expr.terms[0].args;
        line.parens = expr.terms[0].parens;
        return true;
    }
    // Reached by a sum such as "a + 1" with no variable to receive it.
    if (line.resultVar.empty()) {
        error = "expected a command name";
        return false;
    }
    line.assignment = true;
    line.value = LineReader::Simplified(std::make_shared<ScriptExpr>(expr));
    return true;
}

Value ParseLiteral(const std::string& text) {
    std::string error;
    ScriptLine line;
    // Wrapping the text in a call lets the line parser do the work. "12" gives a longint, while
    // "1;2" gives two arguments and so falls through to plain text, as does a bare word.
    if (ParseScriptLine("X(" + text + ")", line, error) && line.args.size() == 1) {
        const ScriptArg& a = line.args[0];
        switch (a.kind) {
        case ScriptArg::Longint:
            return Value::Longint(a.longint);
        case ScriptArg::Real:
            return Value::Real(a.real);
        case ScriptArg::Text:
            return Value::Text(a.text);
        default:
            break;
        }
    }
    return Value::Text(UTF8ToMacRoman(text));
}

std::string ValueText(const Value& value) {
    switch (value.kind) {
    case ValueKind::Text:
    case ValueKind::String:
        return value.text;
    case ValueKind::Undefined:
        return std::string();
    default:
        // Texts parsed here are already in MacRoman and are returned as they are above, so a
        // formatted value is converted to match them.
        return UTF8ToMacRoman(FormatValue(value));
    }
}

} // namespace kvh
