// What the kvhost script runner shares with the host statements: the statement table and the form
// windows a script opens.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostForms.h"
#include "HostScript.h"
#include "host/sim/HostScriptPaths.h"

namespace kvh {

// A host statement or function as a script writes it (names compare without case).
struct ScriptStatement {
    const char* name;
    int minArgs, maxArgs;
    bool function;              // answers a value (can stand right of ":=" and inside expressions)
    std::vector<int> variables; // the parameters (from 0) that must be variables
    // Runs with the evaluated parameters; false with an error message.
    bool (*run)(ScriptRunner& runner, const ScriptLine& line, std::vector<Value>& args, Value& result,
                std::string& error);
};

const ScriptStatement* FindStatement(const std::string& name);

// A form window a script opened, with the plug-in areas it placed on it.
struct ScriptWindow {
    std::unique_ptr<HostForm> form;
    struct Area {
        std::string variable; // the script's variable that holds the area reference
        std::string name;     // the area's name as the plug-in gets it
    };
    std::vector<Area> areas;
    std::string focus; // the area keys and edit actions go to: the last one clicked or placed
};

struct ScriptForms {
    std::vector<std::unique_ptr<ScriptWindow>> windows; // the open ones, the front one last

    ScriptWindow* Front() { return windows.empty() ? nullptr : windows.back().get(); }
    ScriptWindow* Find(SInt32 reference);
    // Sends one event to an area and keeps the script's variable in step with its reference.
    AreaEventResult Send(ScriptRunner& runner, ScriptWindow& window, const ScriptWindow::Area& area,
                         EventRecord event);
    // Draws what needs drawing: the form's background, then an update event to every area.
    void Update(ScriptRunner& runner, ScriptWindow& window, bool all);
    void UpdateAll(ScriptRunner& runner);
    void Close(ScriptRunner& runner, ScriptWindow& window);
    void CloseAll(ScriptRunner& runner);
};

// The statements, by theme (HostScriptForms.cpp, HostScriptPictures.cpp), with the signature of
// ScriptStatement::run.
#define KVH_STATEMENT(name)                                                                                  \
    bool name(ScriptRunner& runner, const ScriptLine& line, std::vector<Value>& args, Value& result,         \
              std::string& error)
KVH_STATEMENT(OpenFormWindow);
KVH_STATEMENT(CloseFormWindow);
KVH_STATEMENT(PlacePluginArea);
KVH_STATEMENT(PostClick);
KVH_STATEMENT(PostKey);
KVH_STATEMENT(Idle);
KVH_STATEMENT(GotoPage);
KVH_STATEMENT(InvokeAction);
KVH_STATEMENT(WriteWindowFile);
KVH_STATEMENT(WritePictureFile);
#undef KVH_STATEMENT

} // namespace kvh
