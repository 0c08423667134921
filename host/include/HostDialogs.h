// The host's dialogs: forms of the plug-in's resources opened as host dialogs, their objects and
// variables, the modal passes answered by a script a test sets, and plug-in areas inside them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacWindows.h"

namespace kvh {

// Form objects the host reads from the form's 'OBJ ' atoms: kind byte, pad byte, rectangle (top,
// left, bottom, right), length-prefixed name.
enum class FormObjectKind : UInt8 {
    AcceptButton = 1,
    CancelButton = 2,
    TextEntry = 3,
    PluginArea = 4,
    Other = 5
};

struct FormObject {
    FormObjectKind kind = FormObjectKind::Other;
    Rect rect{0, 0, 0, 0};
    std::string name;
    bool enabled = true, visible = true, editable = true;
    std::string title;
};

// A FONT atom as the host found it when it built the dialog.
struct FormFont {
    SInt16 font = 0, size = 0, style = 0;
};

struct HostArray {
    ValueKind kind = ValueKind::Undefined;
    std::vector<Value> elements; // element 0 first
};

struct HostDialog;

// One modal pass: what the user types (variable name to text; a number over a longint variable stays
// a longint: a box clicked, a pop-up entry or list row chosen), then the object clicked. The pass ends
// the dialog when the object is an accept button (done) or a cancel button (done and cancelled).
struct DialogStep {
    std::string object;
    std::map<std::string, std::string> typed;
    bool cancel = false; // the user closes the dialog (done and cancelled) whatever the object
    // When set, decides the pass from what the dialog shows, before the typed texts are applied.
    std::function<void(HostDialog& dialog, DialogStep& step)> decide;

    static DialogStep Click(const std::string& object, std::map<std::string, std::string> typed = {});
    static DialogStep Cancel();
};

struct AreaHandler {
    void* handler = nullptr;
    void* data = nullptr;
};

struct HostDialog {
    bool isContext = true; // a context (call 200) until a form is opened on it
    bool open = false;
    std::string form, title;
    SInt16 kind = 0;
    SInt32 option = 0, tag = 0;
    UInt8 flag = 0;
    Rect rect{0, 0, 0, 0};
    WindowRef window = nullptr;
    SInt32 process = 0;
    SInt32 page = 1;
    void* userData = nullptr;
    std::vector<FormObject> objects;
    std::vector<FormFont> fonts;
    std::map<std::string, Value> variables;
    std::map<std::string, HostArray> arrays;
    std::map<std::string, AreaHandler> areas;
    std::string lastObject;
    long modalPasses = 0, filterCalls = 0;
    double numMin = 0, numMax = 0;
    int pendingEnd = 0; // 1 validate, 2 cancel (calls -425)

    FormObject* Object(const std::string& name);
};

class DialogHost {
public:
    // The answers of the next modal passes, in order; with none left a pass cancels the dialog.
    void Script(const std::vector<DialogStep>& steps);
    size_t StepsLeft() const { return fSteps.size(); }
    void DropSteps() { fSteps.clear(); }

    // Every dialog and context the host made, in order (closed ones stay, marked closed).
    const std::vector<std::unique_ptr<HostDialog>>& All() const { return fDialogs; }
    HostDialog* Last();
    HostDialog* Find(const void* reference);
    HostDialog* FindByWindow(WindowRef window);
    long OpenCount() const;
    // Forgets the dialogs that are closed (a host that runs for long, such as a fuzz target, keeps
    // only the live ones).
    void ForgetClosed();

    // A host event for the plug-in area in an object of an open dialog (false: no area there).
    bool SendAreaEvent(HostDialog& dialog, const std::string& object, EventRecord& event);

    // The host side, for the entry functions.
    HostDialog* NewDialog();
    bool NextStep(DialogStep& step);
    void CloseDialog(HostDialog& dialog);

private:
    std::vector<std::unique_ptr<HostDialog>> fDialogs;
    std::vector<DialogStep> fSteps;
};

DialogHost& Dialogs(HostSim& host);

} // namespace kvh
