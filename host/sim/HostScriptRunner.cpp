// Running a kvhost script: every line checked first against the plug-in's commands, the host's
// statements and the project's methods, then run in order with the script's variables, printing what
// each line returned and wrote.
#include <chrono>
#include <ostream>
#include <sstream>
#include <thread>

#include "HostDialogs.h"
#include "HostWindowServices.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostScriptInternal.h"

namespace kvh {

namespace {

// A parameter that is both in and out does not count here, so CheckLine accepts a constant for it;
// RunCall then has no variable to write the answer to and skips it.
bool IsOutOnly(UInt8 kind) {
    return (kind & kKindOut) && !(kind & kKindIn);
}

// Host lines that answer the next host dialog, as its user would: DIALOG_CLICK(object{;variable;text})
// types the texts and clicks the object; DIALOG_CANCEL closes the dialog.
const char kDialogClick[] = "DIALOG_CLICK";
const char kDialogCancel[] = "DIALOG_CANCEL";

// The two names are compared byte for byte, while FindStatement folds a name before comparing it.
bool IsDialogLine(const ScriptLine& line) {
    return line.command == kDialogClick || line.command == kDialogCancel;
}

// A name starting with $ lives in the innermost frame of the runner; other names are process
// variables kept by the host. The empty test must come first, since the first character is read.
bool IsLocal(const std::string& name) {
    return !name.empty() && name[0] == '$';
}

bool IsNumber(const Value& v) {
    return v.kind == ValueKind::Longint || v.kind == ValueKind::Real;
}

// 4D's `+`: numbers add (a real makes a real), anything with a text joins as texts.
Value Add(const Value& a, const Value& b) {
    // Only Longint and Real count as numbers, so a Boolean on either side sends both values to the
    // text branch.
    if (IsNumber(a) && IsNumber(b)) {
        // The sum is made unsigned because signed overflow is undefined in C++; it wraps instead,
        // so 2147483647 + 1 gives -2147483648.
        if (a.kind == ValueKind::Longint && b.kind == ValueKind::Longint)
            return Value::Longint(SInt32(UInt32(a.longint) + UInt32(b.longint)));
        double x = a.kind == ValueKind::Real ? a.real : a.longint;
        double y = b.kind == ValueKind::Real ? b.real : b.longint;
        return Value::Real(x + y);
    }
    return Value::Text(ValueText(a) + ValueText(b));
}

// Bounds the native recursion of CallMethod and RunLine: calls entered at depths 0 to 31 run, and
// one entered at depth 32 is refused.
const int kMaxMethodDepth = 32;

} // namespace

// The default wait of 16667 microseconds is one sixtieth of a second, the length of a Mac tick.
ScriptRunner::ScriptRunner(HostSim& host, std::ostream& out)
    : fHost(host), fOut(out),
      fTickWait([] { std::this_thread::sleep_for(std::chrono::microseconds(16667)); }) {
    // The script's own $ variables form the bottom frame. CallMethod pops only the frame it
    // pushed, so fFrames.back() is valid in Get and Set even outside a method.
    fFrames.push_back(&fVariables);
}

// The functions AddMethod gave the host capture this runner, so they must not outlive it. Windows
// are closed before the methods are blanked, because closing still works through the runner.
ScriptRunner::~ScriptRunner() {
    CloseWindows();
    // The host keeps the methods; once the runner is gone they answer nothing.
    for (auto& m : fHost.State().methods)
        if (fMethods.count(m.first)) m.second = [](const std::vector<Value>&) { return Value(); };
}

// An empty function is allowed and makes WaitTick return at once, so a run need not spend real
// time.
void ScriptRunner::SetTickWait(std::function<void()> wait) {
    fTickWait = std::move(wait);
}

void ScriptRunner::WaitTick() {
    if (fTickWait) fTickWait();
}

// The forms are made on first use; CloseWindows relies on the null pointer to skip scripts that
// used none.
ScriptForms& ScriptRunner::Forms() {
    if (!fForms) fForms = std::make_unique<ScriptForms>();
    return *fForms;
}

// A variable that was not set reads as a default Value, not as an error. For $ names only the
// innermost frame is searched, so a method does not see its caller's locals.
Value ScriptRunner::Get(const std::string& name) {
    if (IsLocal(name)) {
        auto& frame = *fFrames.back();
        auto it = frame.find(name);
        return it == frame.end() ? Value() : it->second;
    }
    return fHost.ProcessVariable(name).value_or(Value());
}

void ScriptRunner::Set(const std::string& name, const Value& value) {
    if (IsLocal(name))
        (*fFrames.back())[name] = value;
    else
        fHost.SetProcessVariable(name, value);
}

void ScriptRunner::Say(const std::string& text) {
    fOut << fIndent << text << "\n";
}

// False means at least one line was refused and written to err. The accepted lines are still kept
// and the method is still registered, so the caller has to act on the result.
bool ScriptRunner::AddMethod(const std::string& name, const std::string& text, const std::string& file,
                             std::ostream& err) {
    // Taken before the next statement creates the map entry, after which the name would look known
    // in any case.
    bool known = fMethods.count(name) != 0;
    fMethods[name]; // known to its own lines, so it may call itself
    std::vector<ScriptLine> lines;
    bool ok = PrepareLines(text, file, err, lines);
    fMethods[name] = lines;
    // The registered function finds the method by name when it is called, so new text for a known
    // method needs no second registration. It is added again only if the host's list no longer
    // holds the name.
    bool registered = false;
    for (auto& m : fHost.State().methods)
        registered = registered || m.first == name;
    if (!known || !registered)
        fHost.AddMethod(name, [this, name](const std::vector<Value>& p) { return CallMethod(name, p); });
    return ok;
}

// Names are checked against what is known now, so the plug-in's commands must be loaded and the
// methods added before the script that uses them.
bool ScriptRunner::Prepare(const std::string& text, const std::string& file, std::ostream& err) {
    fLines.clear();
    return PrepareLines(text, file, err, fLines);
}

bool ScriptRunner::PrepareLines(const std::string& text, const std::string& file, std::ostream& err,
                                std::vector<ScriptLine>& lines) {
    bool ok = true;
    std::istringstream in(text);
    std::string raw;
    // The counter also advances for refused and empty lines, so the reported numbers match the
    // text. The loop goes on after a fault, which lets one pass report all the bad lines.
    for (int number = 1; std::getline(in, raw); ++number) {
        ScriptLine line;
        std::string error;
        if (!ParseScriptLine(raw, line, error) || !CheckLine(line, error)) {
            err << file << ":" << number << ": " << error << "\n";
            ok = false;
            continue;
        }
        // Both fields are tested after CheckLine, because that call can turn a command into an
        // assignment and clear its command name.
        if (line.command.empty() && !line.assignment) continue;
        line.line = number;
        lines.push_back(line);
    }
    return ok;
}

// The names an argument calls must be functions or methods; bare words are variables otherwise.
bool ScriptRunner::CheckArg(const ScriptArg& arg, std::string& fault) const {
    // A plug-in command cannot be used as a value inside an argument. Statements and methods are
    // looked up first, so a name shared with a command is taken as theirs, and a name unknown to
    // all three is a variable.
    if (arg.kind == ScriptArg::Variable && !IsLocal(arg.text) && !FindStatement(arg.text) &&
        !fMethods.count(arg.text) && fHost.FindCommand(arg.text)) {
        fault = arg.text + " must be called on a line of its own";
        return false;
    }
    if (arg.kind != ScriptArg::Expression || !arg.expr) return true;
    for (const ScriptExpr::Term& t : arg.expr->terms) {
        if (!t.call) continue;
        // Statements win over methods of the same name, in the order EvaluateCall uses at run
        // time; the two must agree or a call would be checked against the wrong rules.
        if (const ScriptStatement* s = FindStatement(t.function)) {
            if (!s->function) {
                fault = t.function + " answers no value";
                return false;
            }
            int n = int(t.args.size());
            if (n < s->minArgs || n > s->maxArgs) {
                fault = t.function + " takes " + std::to_string(s->minArgs) +
                        (s->maxArgs > s->minArgs ? " to " + std::to_string(s->maxArgs) : "") +
                        " parameters, not " + std::to_string(n);
                return false;
            }
        } else if (!fMethods.count(t.function)) {
            fault = fHost.FindCommand(t.function) ? t.function + " must be called on a line of its own"
                                                  : "unknown function " + t.function;
            return false;
        }
        // Arguments may hold calls themselves, so the check goes down through the nesting and
        // stops at the first fault.
        for (const ScriptArg& a : t.args)
            if (!CheckArg(a, fault)) return false;
    }
    return true;
}

// The lookup order is dialog line, statement, method, plug-in command, the same as when the line
// runs. The line is not const because an unknown name may be rewritten as a variable read.
bool ScriptRunner::CheckLine(ScriptLine& line, std::string& fault) const {
    if (line.assignment) return CheckArg(line.value, fault);
    if (line.command.empty()) return true;
    for (const ScriptArg& a : line.args)
        if (!CheckArg(a, fault)) return false;
    if (IsDialogLine(line)) {
        bool texts = true;
        for (const ScriptArg& a : line.args)
            texts = texts && a.kind == ScriptArg::Text;
        // The count must be odd: 1 is a click alone, 3 is a click with one typed text, and 0 or 2
        // is refused. RunLine reads args[0] without a test because of this.
        if (line.command == kDialogClick && (line.args.size() % 2 != 1 || !texts)) {
            fault = "DIALOG_CLICK takes an object name, then pairs of a variable name and a text";
            return false;
        }
        if (line.command == kDialogCancel && !line.args.empty()) {
            fault = "DIALOG_CANCEL takes no parameter";
            return false;
        }
        return true;
    }
    if (const ScriptStatement* s = FindStatement(line.command)) {
        int n = int(line.args.size());
        if (n < s->minArgs || n > s->maxArgs) {
            // With limits 1 and 1 the text reads "takes 1 parameter, not 2"; with 4 and 6 it reads
            // "takes 4 to 6 parameters, not 3".
            fault = line.command + " takes " + std::to_string(s->minArgs) +
                    (s->maxArgs > s->minArgs ? " to " + std::to_string(s->maxArgs) : "") + " parameter" +
                    (s->maxArgs == 1 ? "" : "s") + ", not " + std::to_string(n);
            return false;
        }
        if (!line.resultVar.empty() && !s->function) {
            fault = line.command + " answers no value";
            return false;
        }
        // The listed positions count from 0 while the message counts from 1. An optional parameter
        // that was left out lies at or beyond n and is not checked.
        for (int i : s->variables)
            if (i < n && line.args[size_t(i)].kind != ScriptArg::Variable) {
                fault = "parameter " + std::to_string(i + 1) + " of " + line.command + " must be a variable";
                return false;
            }
        return true;
    }
    // Methods declare no parameter count, so any number passes; a $n that was not given reads as a
    // default Value.
    if (fMethods.count(line.command)) return true;
    const CommandInfo* c = fHost.FindCommand(line.command);
    if (!c) {
        // `$x:=name` of a name that is no command reads the process variable.
        if (!line.resultVar.empty() && !line.parens && line.command.find(' ') == std::string::npos) {
            // The line is changed in place and keeps its resultVar, so RunLine evaluates it as a
            // variable read. `$x:=total` goes this way, while `$x:=total()` or a name with a space
            // remains an unknown command.
            line.assignment = true;
            line.value.kind = ScriptArg::Variable;
            line.value.text = line.command;
            line.command.clear();
            return true;
        }
        fault = "unknown command " + line.command;
        return false;
    }
    if (c->IsArea()) {
        fault =
            line.command + " is an area command: place it on a form (PLACE PLUGIN AREA) to send it events";
        return false;
    }
    // Plug-in commands have no optional parameters. Equal counts also keep kinds[i] in range in
    // the loop below and in RunCall.
    if (line.args.size() != c->kinds.size()) {
        fault = line.command + " takes " + std::to_string(c->kinds.size()) + " parameter" +
                (c->kinds.size() == 1 ? "" : "s") + ", not " + std::to_string(line.args.size());
        return false;
    }
    for (size_t i = 0; i < line.args.size(); ++i)
        if (IsOutOnly(c->kinds[i]) && line.args[i].kind != ScriptArg::Variable) {
            fault = "parameter " + std::to_string(i + 1) + " of " + line.command + " must be a variable";
            return false;
        }
    return true;
}

// A line that fails prints its error and the next line still runs; there is no early stop.
void ScriptRunner::Run() {
    for (const ScriptLine& line : fLines)
        RunLine(line, false);
}

void ScriptRunner::CloseWindows() {
    if (fForms) fForms->CloseAll(*this);
}

// On false, error holds the reason and value must not be used.
bool ScriptRunner::Evaluate(const ScriptArg& arg, Value& value, std::string& error) {
    switch (arg.kind) {
    case ScriptArg::Text:
        value = Value::Text(arg.text);
        return true;
    case ScriptArg::Longint:
        value = Value::Longint(arg.longint);
        return true;
    case ScriptArg::Real:
        value = Value::Real(arg.real);
        return true;
    case ScriptArg::Variable:
        // A bare word that names a function or a method calls it (True, False, ak copy...).
        if (!IsLocal(arg.text) && (FindStatement(arg.text) || fMethods.count(arg.text)))
            return EvaluateCall(arg.text, {}, value, error);
        value = Get(arg.text);
        return true;
    case ScriptArg::Expression:
        break;
    }
    value = Value();
    bool first = true;
    for (const ScriptExpr::Term& t : arg.expr->terms) {
        Value v;
        if (t.call ? !EvaluateCall(t.function, t.args, v, error) : !Evaluate(t.value, v, error)) return false;
        // The first term replaces the blank value, since adding a number to a blank would take the
        // text branch of Add. Terms join left to right, so 1+2+"a" adds 1 and 2 before the text is
        // joined.
        value = first ? v : Add(value, v);
        first = false;
    }
    return true;
}

// Arguments are evaluated in order before the call, and the first failure ends it without running
// the function.
bool ScriptRunner::EvaluateCall(const std::string& name, const std::vector<ScriptArg>& args, Value& value,
                                std::string& error) {
    std::vector<Value> values;
    for (const ScriptArg& a : args) {
        Value v;
        if (!Evaluate(a, v, error)) return false;
        values.push_back(v);
    }
    if (const ScriptStatement* s = FindStatement(name)) {
        // A statement expects the line it stands on, so a nested call gets a made-up one with just
        // the command and its arguments; resultVar stays empty because the caller takes the value.
        ScriptLine line;
        line.command = name;
        line.args = args;
        value = Value();
        return s->run(*this, line, values, value, error);
    }
    value = CallMethod(name, values);
    return true;
}

// Also reached from the host through the function AddMethod registered. An unknown name answers a
// default Value without an error line.
Value ScriptRunner::CallMethod(const std::string& name, const std::vector<Value>& parameters) {
    auto method = fMethods.find(name);
    if (method == fMethods.end()) return Value();
    std::string call = name + "(";
    for (size_t i = 0; i < parameters.size(); ++i)
        call += (i ? ";" : "") + FormatValue(parameters[i]);
    std::string saved = fIndent;
    fIndent += "  ";
    Say(call + ")");
    if (fDepth >= kMaxMethodDepth) {
        Say("  error: methods call each other too deep");
        fIndent = saved;
        return Value();
    }
    std::map<std::string, Value> frame;
    // Parameters become $1, $2 and so on: a call with two values fills $1 and $2 and leaves $3
    // unset.
    for (size_t i = 0; i < parameters.size(); ++i)
        frame["$" + std::to_string(i + 1)] = parameters[i];
    // The list holds a pointer to a local map, so this frame must be popped before the function
    // returns.
    fFrames.push_back(&frame);
    ++fDepth;
    fIndent += "  ";
    // A copy: the method's lines may be replaced while it runs.
    std::vector<ScriptLine> lines = method->second;
    for (const ScriptLine& line : lines)
        RunLine(line, true);
    // $0 is the method's result. If no line set it, the answer is a default Value and no result
    // line is printed.
    Value result = frame.count("$0") ? frame["$0"] : Value();
    if (result.kind != ValueKind::Undefined) Say("$0 = " + FormatValue(result));
    --fDepth;
    fFrames.pop_back();
    fIndent = saved;
    return result;
}

// Method lines run quiet: their source and results are not shown, but errors, alerts and the
// output of statements are.
void ScriptRunner::RunLine(const ScriptLine& line, bool quiet) {
    std::string saved = fIndent;
    if (!quiet) {
        Say(line.source);
        fIndent += "  ";
    }
    // The plug-in's alerts and confirmations show as lines too (the host answers them unseen), under
    // the line that raised them.
    const std::vector<std::string>& alerts = fHost.State().windowServices.alerts;
    // The list belongs to the host and may have become shorter since the last line, so the
    // position is pulled back into range.
    if (fAlertsShown > alerts.size()) fAlertsShown = alerts.size();
    // Only a top-level line skips alerts that are already there. Within a method the position
    // stays, so alerts raised earlier by the calling line are still shown.
    if (!fDepth) fAlertsShown = alerts.size();
    if (line.assignment) {
        Value v;
        std::string error;
        if (!Evaluate(line.value, v, error)) {
            Say("error: " + error);
        } else {
            Set(line.resultVar, v);
            if (!quiet) Say(line.resultVar + " = " + (FormatValue(v)));
        }
    } else if (IsDialogLine(line)) {
        DialogStep step = DialogStep::Cancel();
        if (line.command == kDialogClick) {
            step = DialogStep::Click(line.args[0].text);
            // Pairs start at index 1, after the object name: with three arguments the single pass
            // files args[2] under the variable named by args[1].
            for (size_t i = 1; i + 1 < line.args.size(); i += 2)
                step.typed[line.args[i].text] = line.args[i + 1].text;
        }
        // This only sets up an answer, so the line must come before the one that opens the dialog.
        Dialogs(fHost).Script({step});
        if (!quiet) Say("(answers the next host dialog)");
    } else {
        RunCall(line, quiet);
    }
    // The position is a member, so alerts printed by a method's inner lines are not printed again
    // by the line that called it.
    for (; fAlertsShown < alerts.size(); ++fAlertsShown)
        Say("the plug-in alerts: " + MacRomanToUTF8(alerts[fAlertsShown]));
    fIndent = saved;
}

// Every argument is evaluated before anything is called, including variables that only receive a
// value, whose present content is passed along.
void ScriptRunner::RunCall(const ScriptLine& line, bool quiet) {
    std::vector<Value> args;
    for (const ScriptArg& a : line.args) {
        Value v;
        std::string error;
        if (!Evaluate(a, v, error)) {
            Say("error: " + error);
            return;
        }
        args.push_back(v);
    }
    // Results go through this and stay silent in methods; errors use Say directly so that they
    // show in both cases.
    auto report = [&](const std::string& text) {
        if (!quiet) Say(text);
    };
    const ScriptStatement* statement = FindStatement(line.command);
    if (statement || fMethods.count(line.command)) {
        Value result;
        std::string error;
        if (statement) {
            if (!statement->run(*this, line, args, result, error)) {
                Say("error: " + error);
                return;
            }
        } else {
            result = CallMethod(line.command, args);
        }
        if (!line.resultVar.empty()) {
            Set(line.resultVar, result);
            report(line.resultVar + " = " + (FormatValue(result)));
        }
        return;
    }
    CallResult r = fHost.Call(line.command, args);
    if (!r.called) {
        Say("error: " + r.error);
        return;
    }
    std::string answer = r.resultWritten ? (FormatValue(r.resultValue)) : "<no result>";
    if (!line.resultVar.empty()) {
        // A command that wrote no result leaves the variable as it was, though the printed line
        // says <no result>.
        if (r.resultWritten) Set(line.resultVar, r.resultValue);
        report(line.resultVar + " = " + answer);
    } else {
        report("-> " + answer);
    }
    // Written values are stored after the result, so if one variable takes both the result and an
    // out parameter, it ends with the parameter's value.
    for (size_t i = 0; i < line.args.size() && i < r.values.size(); ++i) {
        if (line.args[i].kind != ScriptArg::Variable || !(r.command->kinds[i] & kKindOut)) continue;
        Set(line.args[i].text, r.values[i]);
        report(line.args[i].text + " = " + (FormatValue(r.values[i])));
    }
}

} // namespace kvh
