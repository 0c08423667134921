// 4D methods registered by tests, the host's command names, and statements: tokenized (a token handle
// holds a tag and the statement's text) and run over a small language: a command, method or variable
// name with an optional "(arguments)", the arguments separated by ';' being numbers, "strings",
// [tables], variables or nested expressions. Declaration commands make their variables; other
// commands answer what the test configured for their name.
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "MacMemory.h"
#include "TextEdit.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostProcessHandlers.h"

namespace kvh {

namespace {

// An array of exactly four characters with no terminating zero, so its sizeof is the length of the
// tag in a token handle.
const char kTokenTag[4] = {'K', 'V', 'T', 'K'};

// One pass over a statement: the parsing functions share this object and move `at` forward as they
// consume text. The text is held by reference, so it has to outlive the parser.
struct Parser {
    HostImpl& host;
    const std::string& text;
    size_t at = 0;
    SInt16 error = noErr;

    void Blanks() {
        // The cast matters for characters above 127, which could be negative as char and are then
        // not valid for isspace.
        while (at < text.size() && std::isspace(UInt8(text[at])))
            ++at;
    }
    // Keeps the first error, and returns false so that a parsing function can fail in one return
    // statement.
    bool Fail(SInt16 e) {
        if (error == noErr) error = e;
        return false;
    }
};

// Only the delimiters end a name. Blanks inside it, accented letters and the "<>" of an
// interprocess variable therefore belong to it, and outer blanks are trimmed afterwards.
bool IsNameChar(char c) {
    return c != '(' && c != ')' && c != ';' && c != '"' && c != '[' && c != ']';
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(UInt8(s[b])))
        ++b;
    while (e > b && std::isspace(UInt8(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// One argument or expression, unevaluated: its text and whether it is a bare name.
struct Term {
    std::string name; // command, method or variable name; empty for literals
    // Read only when the name is empty.
    Value literal;
    std::vector<Term> arguments;
    // Also true for an empty "()", which is how Evaluate tells a call without arguments from a
    // plain variable name.
    bool hasArguments = false;
};

// Declared ahead because terms and argument lists nest in each other.
bool ParseTerm(Parser& p, Term& term);

// Expects `at` on the opening parenthesis and leaves it just after the matching closing one.
bool ParseArguments(Parser& p, Term& term) {
    ++p.at; // '('
    term.hasArguments = true;
    p.Blanks();
    if (p.at < p.text.size() && p.text[p.at] == ')') {
        ++p.at;
        return true;
    }
    for (;;) {
        Term argument;
        // After a semicolon another term is required, so "(1;)" fails here: the closing
        // parenthesis gives an empty name.
        if (!ParseTerm(p, argument)) return false;
        term.arguments.push_back(argument);
        p.Blanks();
        if (p.at >= p.text.size()) return p.Fail(-1);
        char c = p.text[p.at++];
        if (c == ')') return true;
        if (c != ';') return p.Fail(-1);
    }
}

// The first character decides the form: a quote, a bracket, a digit or minus sign, and otherwise a
// name. On success `at` stands just after the term.
bool ParseTerm(Parser& p, Term& term) {
    p.Blanks();
    if (p.at >= p.text.size()) return p.Fail(-1);
    char c = p.text[p.at];
    if (c == '"') {
        // A backslash takes the next character as it stands (an escaped quote, say).
        std::string literal;
        size_t at = p.at + 1;
        for (; at < p.text.size() && p.text[at] != '"'; ++at) {
            if (p.text[at] == '\\' && at + 1 < p.text.size()) ++at;
            literal += p.text[at];
        }
        // The text ended before the closing quote.
        if (at >= p.text.size()) return p.Fail(-1);
        term.literal = Value::Text(literal);
        p.at = at + 1;
        return true;
    }
    if (c == '[') {
        size_t end = p.text.find(']', p.at + 1);
        if (end == std::string::npos) return p.Fail(-1);
        // A table becomes a text without its brackets: [People] gives "People".
        term.literal = Value::Text(p.text.substr(p.at + 1, end - p.at - 1));
        p.at = end + 1;
        return true;
    }
    // A minus sign counts only at the start of a number. There are no operators, so "5-3" stops
    // after the 5 and the rest makes the statement fail.
    if (std::isdigit(UInt8(c)) || c == '-') {
        size_t start = p.at++;
        while (p.at < p.text.size() && (std::isdigit(UInt8(p.text[p.at])) || p.text[p.at] == '.'))
            ++p.at;
        std::string number = p.text.substr(start, p.at - start);
        // A decimal point makes the value a real: 25 is a longint, 25.0 a real.
        if (number.find('.') != std::string::npos)
            term.literal = Value::Real(std::strtod(number.c_str(), nullptr));
        else
            term.literal = Value::Longint(SInt32(std::strtol(number.c_str(), nullptr, 10)));
        return true;
    }
    size_t start = p.at;
    while (p.at < p.text.size() && IsNameChar(p.text[p.at]))
        ++p.at;
    term.name = Trim(p.text.substr(start, p.at - start));
    if (term.name.empty()) return p.Fail(-1);
    p.Blanks();
    if (p.at < p.text.size() && p.text[p.at] == '(') return ParseArguments(p, term);
    return true;
}

bool ParseStatement(HostImpl& host, const std::string& text, Term& term, SInt16& error) {
    Parser p{host, text};
    bool ok = ParseTerm(p, term);
    p.Blanks();
    // The whole text has to be one term; anything left over after it, as in "Foo(1) x", is an
    // error.
    if (ok && p.at != text.size()) ok = p.Fail(-1);
    error = ok ? noErr : p.error;
    return ok;
}

bool IsCommand(const HostState& state, const std::string& name, SInt16* number) {
    // Commands with an empty name are skipped so that they cannot match. The number is written
    // only when a name is found.
    for (const auto& c : state.commandNames)
        if (!c.second.empty() && FoldMacRoman(c.second) == FoldMacRoman(name)) {
            *number = c.first;
            return true;
        }
    return false;
}

// Names starting with "<>" live in one table for all processes, under the name without the prefix;
// others are keyed by the current process and the name. Unlike commands and methods, variable
// names are compared without folding. The returned pointer stays valid while other variables are
// added, since map entries do not move.
ValueBlock* FindVariableSlot(HostImpl& host, const std::string& name, bool create) {
    bool ip = name.size() > 2 && name.compare(0, 2, "<>") == 0;
    if (ip) {
        std::string bare = name.substr(2);
        auto it = host.ipVars.find(bare);
        if (it != host.ipVars.end()) return &it->second;
        return create ? &host.ipVars[bare] : nullptr;
    }
    auto key = std::make_pair(host.state.currentProcess, name);
    auto it = host.processVars.find(key);
    if (it != host.processVars.end()) return &it->second;
    return create ? &host.processVars[key] : nullptr;
}

// The variables a declaration command makes, empty of their kind (an existing one of that kind stays).
bool Declare(HostImpl& host, SInt16 command, const Term& term) {
    Value empty;
    switch (command) {
    case 283:
        empty = Value::Longint(0);
        break;
    case 284:
        empty = Value::Text("");
        break;
    case 285:
        empty = Value::Real(0);
        break;
    case 305:
        empty = Value::Boolean(false);
        break;
    // Not a declaration: Evaluate goes on to the other kinds of command.
    default:
        return false;
    }
    for (const Term& a : term.arguments) {
        if (a.name.empty()) continue;
        ValueBlock* slot = FindVariableSlot(host, a.name, true);
        Value current = FromValueBlock(*slot);
        // A slot just created has kind 0 and must be filled even if its value reads back as the
        // wanted kind. A variable that already has this kind keeps its value.
        if (slot->fKind != 0 && current.kind == empty.kind) continue;
        // The old value's handles are disposed before the block is overwritten, or they would be
        // lost.
        FreeValueBlockStorage(*slot);
        ToValueBlock(empty, *slot);
    }
    return true;
}

// The id is the position in the list plus one, which leaves 0 free to mean not found. If two
// methods fold to the same name, the first is found.
SInt32 FindMethod(const HostState& state, const std::string& name) {
    for (size_t i = 0; i < state.methods.size(); ++i)
        if (FoldMacRoman(state.methods[i].first) == FoldMacRoman(name)) return SInt32(i + 1);
    return 0;
}

// Resolves a term in a fixed order: literal, command, method, variable. A command therefore hides
// a method of the same name, and a method hides a variable.
SInt16 Evaluate(HostImpl& host, const Term& term, Value& result) {
    result = Value();
    if (term.name.empty()) {
        result = term.literal;
        return noErr;
    }
    SInt16 command = 0;
    if (IsCommand(host.state, term.name, &command)) {
        if (Declare(host, command, term)) return noErr;
        std::vector<Value> arguments;
        for (const Term& a : term.arguments)
            arguments.push_back(a.literal);
        SInt16 recordError = noErr;
        if (EvaluateRecordCommand(host, command, arguments, result, recordError)) return recordError;
        if (EvaluateWindowCommand(host, command, arguments, result)) return noErr;
        // Answers are looked up by the command's registered spelling, not the one in the
        // statement, so a difference that folds away does not matter. A command with no configured
        // answer succeeds and leaves the result as it was.
        auto answer = host.state.commandAnswers.find(host.state.commandNames[command]);
        if (answer != host.state.commandAnswers.end()) result = answer->second;
        return noErr;
    }
    if (SInt32 id = FindMethod(host.state, term.name)) {
        std::vector<Value> parameters;
        for (const Term& a : term.arguments) {
            Value v;
            // Arguments are evaluated from left to right, and the first error returns before the
            // method is run.
            if (SInt16 e = Evaluate(host, a, v)) return e;
            parameters.push_back(v);
        }
        result = host.state.methods[size_t(id - 1)].second(parameters);
        return noErr;
    }
    // A variable is tried only for a name without parentheses, so "x()" ends in the error below
    // even when x exists.
    if (!term.hasArguments)
        if (ValueBlock* slot = FindVariableSlot(host, term.name, false)) {
            result = FromValueBlock(*slot);
            return noErr;
        }
    return -1; // not a command, method or variable the host knows
}

SInt16 Run(HostImpl& host, const std::string& text, Value& result) {
    // Recorded before parsing, so statements that fail are in the list too.
    host.state.statements.push_back(text);
    Term term;
    SInt16 error;
    if (!ParseStatement(host, text, term, error)) return error;
    return Evaluate(host, term, result);
}

// The statement of a token handle; false when the handle is not one the tokenizer made.
bool TokensText(Handle tokens, std::string& text) {
    if (!tokens) return false;
    std::vector<UInt8> bytes = HandleBytes(tokens);
    // The size is tested first, so the comparison never reads past a short handle.
    if (bytes.size() < sizeof kTokenTag || std::memcmp(bytes.data(), kTokenTag, sizeof kTokenTag) != 0)
        return false;
    text.assign(bytes.begin() + sizeof kTokenTag, bytes.end());
    return true;
}

std::string HandleText(Handle h) {
    std::vector<UInt8> bytes = HandleBytes(h);
    return std::string(bytes.begin(), bytes.end());
}

// Call parameters are 64 bits wide; going through intptr_t brings the value to the platform's
// pointer size first.
template <class T> T* Pointer(SInt64 param) {
    return reinterpret_cast<T*>(intptr_t(param));
}

} // namespace

// An unknown name is not an error: the id comes back as 0.
SInt16 AnswerMethodID(HostImpl& host, CallFields& f, FDEngineBlock*) {
    f.param1 = FindMethod(host.state, FromPString(f.name));
    return noErr;
}

SInt16 AnswerCallMethod(HostImpl& host, CallFields& f, FDEngineBlock*) {
    SInt64 id = f.param1, count = f.param2;
    if (id < 1 || id > SInt64(host.state.methods.size())) return -1;
    Handle values = static_cast<Handle>(f.handle);
    // Block 0 is for the result and the parameters start at block 1, so two parameters need a
    // handle of at least three blocks.
    if (!values || count < 0 || GetHandleSize(values) < long((count + 1) * sizeof(ValueBlock))) return -50;
    ValueBlock* blocks = reinterpret_cast<ValueBlock*>(*values);
    std::vector<Value> parameters;
    for (SInt64 i = 1; i <= count; ++i)
        parameters.push_back(FromValueBlock(blocks[i]));
    Value result = host.state.methods[size_t(id - 1)].second(parameters);
    // Written after all the parameters have been read and the method has returned.
    ToValueBlock(result, blocks[0]);
    return noErr;
}

SInt16 AnswerCommandName(HostImpl& host, CallFields& f, FDEngineBlock*) {
    auto it = host.state.commandNames.find(f.shortValue);
    if (it == host.state.commandNames.end()) return -1;
    ToPString(it->second, f.string, sizeof f.string);
    return noErr;
}

SInt16 AnswerTokenize(HostImpl& host, CallFields& f, FDEngineBlock*) {
    // A configured error takes precedence, so a test can make tokenizing fail for a valid
    // statement.
    if (host.state.tokenizeError) return host.state.tokenizeError;
    Handle text = static_cast<Handle>(f.handle);
    if (!text) return -50;
    std::string statement = HandleText(text);
    Term term;
    SInt16 error;
    // Parsing here only checks the syntax. The term is dropped, the text is stored and it is
    // parsed again when run, so an unknown name passes now and fails at execution.
    if (!ParseStatement(host, statement, term, error)) return error;
    std::string tokens(kTokenTag, sizeof kTokenTag);
    tokens += statement;
    Handle h = NewHandleOf(tokens.data(), tokens.size());
    if (!h) return memFullErr;
    f.param1 = SInt64(intptr_t(h));
    return noErr;
}

SInt16 AnswerTokenizeV12(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    if (host.state.tokenizeError) return host.state.tokenizeError;
    if (!engine) return -50;
    LiveString* s = host.FindString(engine->fdString);
    if (!s) return -50;
    // The count excludes the terminating zero that the stored units carry.
    std::string statement = UTF16ToMacRoman(s->units.data(), size_t(engine->fdString.fCount));
    Term term;
    SInt16 error;
    if (!ParseStatement(host, statement, term, error)) return error;
    std::string tokens(kTokenTag, sizeof kTokenTag);
    tokens += statement;
    // Version 12 hands out its tokens in host memory.
    Handle h = NewHandleOf(tokens.data(), tokens.size());
    if (!h) return memFullErr;
    // Entered in the host's set and counted, unlike the handle from AnswerTokenize, so it is known
    // as memory the host gave out.
    host.handles.insert(h);
    ++host.counters.handlesGivenOut;
    f.param1 = SInt64(intptr_t(h));
    return noErr;
}

// Only checks the tag; the tokens themselves are left as they are.
SInt16 AnswerSwapTokens(HostImpl&, CallFields& f, FDEngineBlock*) {
    std::string text;
    return TokensText(static_cast<Handle>(f.handle), text) ? noErr : -50;
}

// The statement of a token handle (param1) in a new TextEdit record the plug-in disposes.
SInt16 AnswerDetokenize(HostImpl&, CallFields& f, FDEngineBlock*) {
    std::string text;
    // The tokens arrive in param1 here, while the handle field is used for the answer.
    if (!TokensText(reinterpret_cast<Handle>(intptr_t(f.param1)), text)) return -50;
    Rect none{0, 0, 0, 0};
    TEHandle te = TENew(&none, &none);
    if (!te) return memFullErr;
    // TextEdit copies the text, so the local string may go out of scope.
    TESetText(text.data(), long(text.size()), te);
    f.handle = te;
    return noErr;
}

SInt16 AnswerExecTokens(HostImpl& host, CallFields& f, FDEngineBlock*) {
    std::string text;
    if (!TokensText(static_cast<Handle>(f.handle), text)) return -50;
    Value ignored;
    return Run(host, text, ignored);
}

SInt16 AnswerExecTokensFunc(HostImpl& host, CallFields& f, FDEngineBlock*) {
    std::string text;
    ValueBlock* out = Pointer<ValueBlock>(f.param1);
    // Both inputs are checked before running, so a bad call neither executes nor records a
    // statement.
    if (!out || !TokensText(static_cast<Handle>(f.handle), text)) return -50;
    Value result;
    if (SInt16 e = Run(host, text, result)) return e;
    // The block is cleared, not freed: handles it held before are not disposed here. After an
    // error it is left untouched.
    std::memset(out, 0, sizeof *out);
    ToValueBlock(result, *out);
    if (result.kind == ValueKind::Undefined) out->fKind = kKindUndefined;
    return noErr;
}

SInt16 AnswerExecStatement(HostImpl& host, CallFields& f, FDEngineBlock* engine) {
    std::string text;
    // With a version-11 block the statement is a host string in UTF-16; otherwise it is a handle
    // of plain text without the token tag.
    if (engine) {
        LiveString* s = host.FindString(engine->fdString);
        if (!s) return -50;
        text = UTF16ToMacRoman(s->units.data(), size_t(engine->fdString.fCount));
    } else {
        if (!f.handle) return -50;
        text = HandleText(static_cast<Handle>(f.handle));
    }
    Value ignored;
    return Run(host, text, ignored);
}

namespace {

// Shared start of the two typed functions below: the text handle and the result block in param1
// must both be present before the statement runs.
SInt16 EvaluateText(HostImpl& host, CallFields& f, Value& result) {
    if (!f.handle || !Pointer<ValueBlock>(f.param1)) return -50;
    return Run(host, HandleText(static_cast<Handle>(f.handle)), result);
}

// Text is read up to the first character that is not part of a number, so "12abc" gives 12 and
// "abc" gives 0. Kinds not listed give 0.
double Number(const Value& v) {
    switch (v.kind) {
    case ValueKind::Real:
        return v.real;
    case ValueKind::Longint:
    case ValueKind::Boolean:
    case ValueKind::Time:
        return v.longint;
    case ValueKind::Text:
    case ValueKind::String:
        return std::strtod(v.text.c_str(), nullptr);
    default:
        return 0;
    }
}

} // namespace

SInt16 AnswerExecLongFunc(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Value result;
    if (SInt16 e = EvaluateText(host, f, result)) return e;
    // Only the value is written, not the block's kind. A fraction is cut toward zero: 2.9 becomes
    // 2.
    Pointer<ValueBlock>(f.param1)->u.fLongint = SInt32(Number(result));
    return noErr;
}

SInt16 AnswerExecRealFunc(HostImpl& host, CallFields& f, FDEngineBlock*) {
    Value result;
    if (SInt16 e = EvaluateText(host, f, result)) return e;
    ValueBlock real;
    // Going through a value block gives the real the same form as in every other block; only those
    // bytes are then copied to the caller.
    ToValueBlock(Value::Real(Number(result)), real);
    std::memcpy(&Pointer<ValueBlock>(f.param1)->u.fREAL, &real.u.fREAL, sizeof real.u.fREAL);
    return noErr;
}

SInt32 HostSim::AddMethod(const std::string& name, HostMethod method) {
    State().methods.emplace_back(name, method);
    // The new count is the method's id, matching the numbering of FindMethod. With a repeated name
    // the lookup still finds the earlier method.
    return SInt32(State().methods.size());
}

} // namespace kvh
