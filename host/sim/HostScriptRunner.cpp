// Running a kvhost script: every line checked against the plug-in's commands first, then called in
// order with the script's variables, printing what each call returned and wrote.
#include <ostream>
#include <sstream>

#include "HostDialogs.h"
#include "HostScript.h"

namespace kvh {

namespace {

bool IsOutOnly(UInt8 kind) {
    return (kind & kKindOut) && !(kind & kKindIn);
}

// Host lines that answer the next host dialog, as its user would: DIALOG_CLICK(object{;variable;text})
// types the texts and clicks the object; DIALOG_CANCEL closes the dialog.
const char kDialogClick[] = "DIALOG_CLICK";
const char kDialogCancel[] = "DIALOG_CANCEL";

bool IsDialogLine(const ScriptLine& line) {
    return line.command == kDialogClick || line.command == kDialogCancel;
}

} // namespace

ScriptRunner::ScriptRunner(HostSim& host, std::ostream& out) : fHost(host), fOut(out) {}

bool ScriptRunner::Prepare(const std::string& text, const std::string& file, std::ostream& err) {
    fLines.clear();
    bool ok = true;
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        ScriptLine line;
        std::string error;
        auto fault = [&](const std::string& message) {
            err << file << ":" << number << ": " << message << "\n";
            ok = false;
        };
        if (!ParseScriptLine(raw, line, error)) {
            fault(error);
            continue;
        }
        if (line.command.empty()) continue;
        line.line = number;
        if (IsDialogLine(line)) {
            bool texts = true;
            for (const ScriptArg& a : line.args)
                texts = texts && a.kind == ScriptArg::Text;
            if (line.command == kDialogClick && (line.args.size() % 2 != 1 || !texts))
                fault("DIALOG_CLICK takes an object name, then pairs of a variable name and a text");
            else if (line.command == kDialogCancel && !line.args.empty())
                fault("DIALOG_CANCEL takes no parameter");
            else
                fLines.push_back(line);
            continue;
        }
        const CommandInfo* c = fHost.FindCommand(line.command);
        if (!c) {
            fault("unknown command " + line.command);
            continue;
        }
        if (c->IsArea()) {
            fault(line.command + " is an area command: it takes area events, not calls");
            continue;
        }
        if (line.args.size() != c->kinds.size()) {
            fault(line.command + " takes " + std::to_string(c->kinds.size()) + " parameter" +
                  (c->kinds.size() == 1 ? "" : "s") + ", not " + std::to_string(line.args.size()));
            continue;
        }
        bool argsOk = true;
        for (size_t i = 0; i < line.args.size(); ++i)
            if (IsOutOnly(c->kinds[i]) && line.args[i].kind != ScriptArg::Variable) {
                fault("parameter " + std::to_string(i + 1) + " of " + line.command + " must be a variable");
                argsOk = false;
            }
        if (argsOk) fLines.push_back(line);
    }
    return ok;
}

void ScriptRunner::Run() {
    for (const ScriptLine& line : fLines)
        RunLine(line);
}

void ScriptRunner::RunLine(const ScriptLine& line) {
    if (IsDialogLine(line)) {
        DialogStep step = DialogStep::Cancel();
        if (line.command == kDialogClick) {
            step = DialogStep::Click(line.args[0].text);
            for (size_t i = 1; i + 1 < line.args.size(); i += 2)
                step.typed[line.args[i].text] = line.args[i + 1].text;
        }
        Dialogs(fHost).Script({step});
        fOut << line.source << "\n  (answers the next host dialog)\n";
        return;
    }
    std::vector<Value> args;
    for (const ScriptArg& a : line.args) {
        switch (a.kind) {
        case ScriptArg::Variable: {
            auto it = fVariables.find(a.text);
            args.push_back(it == fVariables.end() ? Value() : it->second);
            break;
        }
        case ScriptArg::Text:
            args.push_back(Value::Text(a.text));
            break;
        case ScriptArg::Longint:
            args.push_back(Value::Longint(a.longint));
            break;
        case ScriptArg::Real:
            args.push_back(Value::Real(a.real));
            break;
        }
    }
    fOut << line.source << "\n";
    CallResult r = fHost.Call(line.command, args);
    if (!r.called) {
        fOut << "  error: " << r.error << "\n";
        return;
    }
    if (!line.resultVar.empty()) {
        if (r.resultWritten) fVariables[line.resultVar] = r.resultValue;
        fOut << "  " << line.resultVar << " = "
             << (r.resultWritten ? FormatValue(r.resultValue) : "<no result>") << "\n";
    } else {
        fOut << "  -> " << (r.resultWritten ? FormatValue(r.resultValue) : "<no result>") << "\n";
    }
    for (size_t i = 0; i < line.args.size() && i < r.values.size(); ++i) {
        if (line.args[i].kind != ScriptArg::Variable || !(r.command->kinds[i] & kKindOut)) continue;
        fVariables[line.args[i].text] = r.values[i];
        fOut << "  " << line.args[i].text << " = " << FormatValue(r.values[i]) << "\n";
    }
}

} // namespace kvh
