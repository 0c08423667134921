// kvhost scripts: one 4D-style command call a line, such as
//   $err:=KV_NewMovieFromFile($movie;"Disk:clip.mov")
//   KV_FreeMovie($movie)   // no result variable
// with $variables that keep their values from line to line, "text" and number literals (a '.' makes
// a real), `//` comments and blank lines. The parser and the runner are here so tests can drive them.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "HostSim.h"

namespace kvh {

struct ScriptArg {
    enum Kind { Variable, Text, Longint, Real } kind = Longint;
    std::string text; // the variable's name with its '$', or the text (Mac Roman)
    SInt32 longint = 0;
    double real = 0;
};

struct ScriptLine {
    int line = 0;
    std::string source;    // the line as written, without its comment and outer blanks
    std::string resultVar; // "$err", or empty
    std::string command;   // empty for a blank or comment line
    std::vector<ScriptArg> args;
};

// One line; false with a message when it is not a call. Blank and comment lines give no command.
bool ParseScriptLine(const std::string& text, ScriptLine& line, std::string& error);

// A literal as a value (what `kvhost call NAME ARG...` passes): a number, a quoted text, or a bare word
// taken as text.
Value ParseLiteral(const std::string& text);

class ScriptRunner {
public:
    ScriptRunner(HostSim& host, std::ostream& out);

    // Parses and checks every line against the plug-in's commands (unknown command, parameter count,
    // out-parameters that are not variables); prints "FILE:LINE: message" for each fault to `err`.
    bool Prepare(const std::string& text, const std::string& file, std::ostream& err);
    // Runs the prepared lines, printing each line and what it returned and wrote.
    void Run();

    const std::vector<ScriptLine>& Lines() const { return fLines; }
    std::map<std::string, Value>& Variables() { return fVariables; }

private:
    void RunLine(const ScriptLine& line);

    HostSim& fHost;
    std::ostream& fOut;
    std::vector<ScriptLine> fLines;
    std::map<std::string, Value> fVariables;
};

} // namespace kvh
