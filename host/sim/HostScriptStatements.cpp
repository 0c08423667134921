// The host's own statements and functions in kvhost scripts and methods, by their 4D names: ALERT,
// String, True, False, Tickcount, the modifier-key masks and edit-action constants, and the form,
// event and picture statements of HostScriptForms.cpp and HostScriptPictures.cpp.
#include "Events.h"
#include "host/sim/HostCharSets.h"
#include "host/sim/HostScriptInternal.h"

namespace kvh {

namespace {

// ALERT(text): a headless host shows the alert as a line of output.
bool Alert(ScriptRunner& runner, const ScriptLine&, std::vector<Value>& args, Value&, std::string&) {
    // The text is Mac Roman inside the host and is converted only for output. args[0] is there
    // because the table sets the minimum to 1 and the script was checked against it.
    runner.Say("ALERT: " + MacRomanToUTF8(ValueText(args[0])));
    return true;
}

bool String(ScriptRunner&, const ScriptLine&, std::vector<Value>& args, Value& result, std::string&) {
    result = Value::Text(ValueText(args[0]));
    return true;
}

// Since it takes no parameters, the bare word True reaches this function through Evaluate, without
// parentheses.
bool True(ScriptRunner&, const ScriptLine&, std::vector<Value>&, Value& result, std::string&) {
    result = Value::Boolean(true);
    return true;
}

bool False(ScriptRunner&, const ScriptLine&, std::vector<Value>&, Value& result, std::string&) {
    result = Value::Boolean(false);
    return true;
}

// The tick count is unsigned and Longint is signed, so a count above 2147483647 shows as a
// negative number.
bool Tickcount(ScriptRunner&, const ScriptLine&, std::vector<Value>&, Value& result, std::string&) {
    result = Value::Longint(SInt32(TickCount()));
    return true;
}

// Makes one statement function that ignores its parameters and answers a fixed value; the table
// below lists each of them with 0 parameters.
#define KVH_CONSTANT(function, value)                                                                        \
    bool function(ScriptRunner&, const ScriptLine&, std::vector<Value>&, Value& result, std::string&) {      \
        result = value;                                                                                      \
        return true;                                                                                         \
    }
// The masks are the Mac event modifier bits. Each is a separate bit, so a script can combine them
// with +: shift 512 plus command 256 gives 768.
KVH_CONSTANT(ShiftKeyMask, Value::Longint(shiftKey))
KVH_CONSTANT(CommandKeyMask, Value::Longint(cmdKey))
KVH_CONSTANT(OptionKeyMask, Value::Longint(optionKey))
KVH_CONSTANT(ControlKeyMask, Value::Longint(controlKey))
KVH_CONSTANT(CapsLockKeyMask, Value::Longint(alphaLock))
KVH_CONSTANT(AkUndo, Value::Text("undo"))
KVH_CONSTANT(AkCut, Value::Text("cut"))
KVH_CONSTANT(AkCopy, Value::Text("copy"))
KVH_CONSTANT(AkPaste, Value::Text("paste"))
KVH_CONSTANT(AkClear, Value::Text("clear"))
KVH_CONSTANT(AkSelectAll, Value::Text("selectAll"))
#undef KVH_CONSTANT

const ScriptStatement kStatements[] = {
    {"ALERT", 1, 1, false, {}, Alert},
    {"String", 1, 1, true, {}, String},
    {"True", 0, 0, true, {}, True},
    {"False", 0, 0, true, {}, False},
    {"Tickcount", 0, 0, true, {}, Tickcount},
    {"Shift key mask", 0, 0, true, {}, ShiftKeyMask},
    {"Command key mask", 0, 0, true, {}, CommandKeyMask},
    {"Option key mask", 0, 0, true, {}, OptionKeyMask},
    {"Control key mask", 0, 0, true, {}, ControlKeyMask},
    {"Caps lock key mask", 0, 0, true, {}, CapsLockKeyMask},
    {"ak undo", 0, 0, true, {}, AkUndo},
    {"ak cut", 0, 0, true, {}, AkCut},
    {"ak copy", 0, 0, true, {}, AkCopy},
    {"ak paste", 0, 0, true, {}, AkPaste},
    {"ak clear", 0, 0, true, {}, AkClear},
    {"ak select all", 0, 0, true, {}, AkSelectAll},
    {"Open window", 4, 6, true, {}, OpenFormWindow},
    {"CLOSE WINDOW", 0, 1, false, {}, CloseFormWindow},
    {"PLACE PLUGIN AREA", 6, 8, false, {0}, PlacePluginArea},
    {"POST CLICK", 2, 3, false, {}, PostClick},
    {"POST KEY", 1, 2, false, {}, PostKey},
    {"IDLE", 0, 1, false, {}, Idle},
    {"FORM GOTO PAGE", 1, 1, false, {}, GotoPage},
    {"GOTO PAGE", 1, 1, false, {}, GotoPage},
    {"INVOKE ACTION", 1, 1, false, {}, InvokeAction},
    {"WRITE WINDOW FILE", 1, 1, false, {}, WriteWindowFile},
    {"WRITE PICTURE FILE", 2, 2, false, {}, WritePictureFile},
};

} // namespace

// A table row gives the name, the least and most parameters, whether it answers a value, which
// parameters must be variables (from 0), and the function. PLACE PLUGIN AREA, for example, takes 6
// to 8 and its first must be a variable. Both names are folded before comparing, and the first
// match wins. The pointer leads into a static table, so callers may keep it.
const ScriptStatement* FindStatement(const std::string& name) {
    std::string folded = FoldMacRoman(name);
    for (const ScriptStatement& s : kStatements)
        if (FoldMacRoman(s.name) == folded) return &s;
    // Null is a normal answer: callers go on to look for a method and then for a plug-in command.
    return nullptr;
}

} // namespace kvh
