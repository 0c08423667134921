// kvhost scripts and methods: 4D-style lines such as
//   $err:=KV_NewMovieFromFile($movie;"Disk:clip.mov")
//   KV_FreeMovie($movie)   // no result variable
//   $path:="Disk:out.mov"  // an assignment
//   ALERT("time "+String($t))
// with $local variables that keep their values from line to line, process variables (names without
// '$', such as gKVEventWhat), "text" and number literals (a '.' makes a real), `+`, `//` comments and
// blank lines; plus the host's own statements (forms, events, pictures: see HostScriptStatements.cpp).
// Methods are files Methods/NAME.4dm in the same language, called with $1, $2, ... and answering $0.
// The parser and the runner are here so tests can drive them.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"

namespace kvh {

struct ScriptExpr;

struct ScriptArg {
    // Variable: `text` is "$name" (local) or a process variable's name. Expression: anything else
    // (a function call, a sum), in `expr`.
    enum Kind { Variable, Text, Longint, Real, Expression } kind = Longint;
    std::string text; // the variable's name, or the text (Mac Roman)
    SInt32 longint = 0;
    double real = 0;
    std::shared_ptr<ScriptExpr> expr;
};

// A sum of terms ("a"+String($n)); a term is a value (literal or variable) or a call name(args).
struct ScriptExpr {
    struct Term {
        bool call = false;
        ScriptArg value;      // when not a call
        std::string function; // when a call
        std::vector<ScriptArg> args;
        bool parens = false;
    };
    std::vector<Term> terms;
};

struct ScriptLine {
    int line = 0;
    std::string source;    // the line as written, without its comment and outer blanks
    std::string resultVar; // the variable left of ":=", or empty
    std::string command;   // the command, statement or function called; empty for a blank line or
                           // an assignment of a value
    std::vector<ScriptArg> args;
    bool parens = false;     // the command was written with "(...)"
    bool assignment = false; // resultVar:=value, no call
    ScriptArg value;
};

// One line; false with a message when it is not a call or an assignment. Blank and comment lines give
// no command.
bool ParseScriptLine(const std::string& text, ScriptLine& line, std::string& error);

// A literal as a value (what `kvhost call NAME ARG...` passes): a number, a quoted text, or a bare word
// taken as text.
Value ParseLiteral(const std::string& text);

// A value as text, the way 4D's String() gives it (numbers in decimal, booleans True/False).
std::string ValueText(const Value& value);

struct ScriptForms;

class ScriptRunner {
public:
    ScriptRunner(HostSim& host, std::ostream& out);
    ~ScriptRunner(); // closes the form windows still open; the methods it registered answer nothing
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // The methods of a project: every Methods/NAME.4dm of the folder becomes the host method NAME
    // (checked as scripts are). Call before Prepare, so scripts can call them.
    bool LoadMethods(const std::string& folder, std::ostream& err);
    // One method from its text (the file is named in fault messages).
    bool AddMethod(const std::string& name, const std::string& text, const std::string& file,
                   std::ostream& err);

    // Parses and checks every line against the plug-in's commands, the host's statements and the
    // methods (unknown command, parameter count, out-parameters that are not variables); prints
    // "FILE:LINE: message" for each fault to `err`.
    bool Prepare(const std::string& text, const std::string& file, std::ostream& err);
    // Runs the prepared lines, printing each line and what it returned and wrote.
    void Run();
    // Closes the form windows the script left open (their areas get their close events).
    void CloseWindows();

    // How IDLE waits one tick (default: a sixtieth of a second of real time, as the movies' clock
    // runs on real time); tests that drive the clock by hand replace it.
    void SetTickWait(std::function<void()> wait);

    const std::vector<ScriptLine>& Lines() const { return fLines; }
    std::map<std::string, Value>& Variables() { return fVariables; }

    // For the host statements (HostScriptStatements.cpp and the files beside it).
    HostSim& Host() { return fHost; }
    std::ostream& Out() { return fOut; }
    const std::string& Indent() const { return fIndent; }
    Value Get(const std::string& name);
    void Set(const std::string& name, const Value& value);
    ScriptForms& Forms();
    void WaitTick();
    // One line of output (UTF-8) at the current indent.
    void Say(const std::string& text);

private:
    bool CheckLine(ScriptLine& line, std::string& fault) const;
    bool CheckArg(const ScriptArg& arg, std::string& fault) const;
    bool PrepareLines(const std::string& text, const std::string& file, std::ostream& err,
                      std::vector<ScriptLine>& lines);
    void RunLine(const ScriptLine& line, bool quiet);
    void RunCall(const ScriptLine& line, bool quiet);
    bool Evaluate(const ScriptArg& arg, Value& value, std::string& error);
    bool EvaluateCall(const std::string& name, const std::vector<ScriptArg>& args, Value& value,
                      std::string& error);
    Value CallMethod(const std::string& name, const std::vector<Value>& parameters);

    HostSim& fHost;
    std::ostream& fOut;
    std::vector<ScriptLine> fLines;
    std::map<std::string, Value> fVariables;
    std::vector<std::map<std::string, Value>*> fFrames; // the locals of the running script or method
    std::map<std::string, std::vector<ScriptLine>> fMethods;
    std::string fIndent;
    int fDepth = 0;
    size_t fAlertsShown = 0; // the host's alerts printed so far
    std::function<void()> fTickWait;
    std::unique_ptr<ScriptForms> fForms;
};

} // namespace kvh
