// A movie area on a host form with a movie in it, for the end-to-end tests of what a user does in the
// area: its stored properties, clicks, keys, idle ticks and the edit menu sent as area events, and an
// event method that records every call with the event variables it could read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "HostForms.h"
#include "MovieTests.h"
#include "QuickDraw.h"
#include "tests/fixtures/AtomContainerFixtures.h"

namespace areatest {

using kvh::Value;

inline uint32_t Code4(const char (&s)[5]) {
    return uint32_t(UInt8(s[0])) << 24 | uint32_t(UInt8(s[1])) << 16 | uint32_t(UInt8(s[2])) << 8 |
           UInt8(s[3]);
}

// Stored properties as the form keeps them: the given atoms under 'KVDI'.
inline std::vector<UInt8> Properties(std::vector<fixtures::AtomNode> atoms) {
    return fixtures::AtomContainerBytes({fixtures::AtomNode::Parent(Code4("KVDI"), 1, std::move(atoms))});
}
inline fixtures::AtomNode Prop(const char (&type)[5], int32_t value, int32_t id = 1) {
    return fixtures::AtomNode::Long(Code4(type), id, value);
}
inline fixtures::AtomNode Method(const std::string& name) {
    return fixtures::AtomNode::Text(Code4("EVME"), 1, name);
}

// One call of the event method: its three parameters and the variables as it read them.
struct MethodCall {
    SInt32 area = 0, movie = 0, code = -1;
    std::map<std::string, Value> vars;
    double Real(const std::string& name) const {
        auto it = vars.find(name);
        return it == vars.end() ? -999.0 : it->second.real;
    }
    SInt32 Long(const std::string& name) const {
        auto it = vars.find(name);
        return it == vars.end() ? -999 : it->second.longint;
    }
};

class MovieAreaFormTest : public MovieTest {
protected:
    static constexpr Rect kArea = {20, 10, 260, 330}; // 320 by 240

    void SetUp() override {
        MovieTest::SetUp();
        fForm = std::make_unique<kvh::HostForm>(Host());
        Host().AddMethod("OnMovie", [this](const std::vector<Value>& p) { return Record(p); });
    }
    void TearDown() override {
        fForm.reset();
        MovieTest::TearDown();
    }

    // An area with stored properties, bound to the form's port by its first event.
    // Each new area takes a name of its own; the events go to the last one.
    SInt32 AddArea(std::vector<fixtures::AtomNode> atoms = {}, Rect rect = kArea) {
        fName = "vMovie" + (fAreas++ ? std::to_string(fAreas) : std::string());
        const std::string name = fName;
        kvh::FormArea a;
        a.name = name;
        a.rect = rect;
        if (!atoms.empty()) a.properties = Properties(std::move(atoms));
        fForm->AddArea(a);
        Idle(name);
        return fForm->Area(name)->reference;
    }
    // The method OnMovie for the codes of the mask.
    std::vector<fixtures::AtomNode> WithMethod(SInt32 mask, std::vector<fixtures::AtomNode> more = {}) {
        more.push_back(Prop("EVTS", mask));
        more.push_back(Method("OnMovie"));
        return more;
    }
    SInt32 VideoMovie(int width = 160, int height = 120, const std::string& name = "clip.mov") {
        fixtures::MovieBuilder m;
        m.AddVideoTrack(width, height).Frame(0xFF0000, 600).Frame(0x00FF00, 600).Frame(0x0000FF, 600);
        return OpenOrFail(Write(name, m));
    }
    SInt32 Attach(SInt32 area, SInt32 movie) {
        EXPECT_EQ(0, Call("KV_SetAreaMovie", {Value::Longint(area), Value::Longint(movie)}));
        return movie;
    }
    SInt32 Call(const std::string& command, std::vector<Value> args) {
        return Result(Host().Call(command, args));
    }
    // A getter's result and its last output.
    std::pair<SInt32, SInt32> Get(const std::string& command, SInt32 first, std::vector<Value> more = {}) {
        more.insert(more.begin(), Value::Longint(first));
        more.push_back(Value::Longint(-7));
        kvh::CallResult r = Host().Call(command, more);
        EXPECT_TRUE(r.called) << r.error;
        return {r.result, r.values.empty() ? -999 : r.values.back().longint};
    }

public:
    // Area events, sent as the host sends them with the form's port current.
    kvh::AreaEventResult Event(UInt16 what, UInt32 message = 0, Point where = {0, 0}, UInt16 modifiers = 0,
                               std::string name = std::string()) {
        if (name.empty()) name = fName;
        EventRecord e{};
        e.what = what;
        e.message = message;
        e.where = where;
        e.modifiers = modifiers;
        e.when = TickCount();
        return fForm->Send(name, e);
    }
    kvh::AreaEventResult Click(short v, short h, UInt16 modifiers = 0) {
        // The press ends at once: the release is queued before it.
        EventRecord up{};
        up.what = mouseUp;
        up.where = Point{v, h};
        Host().PostEvent(up);
        kvh::AreaEventResult r = Event(mouseDown, 0, Point{v, h}, modifiers);
        FlushEvents(everyEvent, 0);
        return r;
    }
    kvh::AreaEventResult Key(char c, UInt16 modifiers = 0) {
        return Event(keyDown, UInt32(UInt8(c)), {0, 0}, modifiers);
    }
    void Idle(const std::string& name = std::string()) { Event(nullEvent, 0, {0, 0}, 0, name); }
    void CloseArea() { fForm->Close(fName); }
    void EditMenu(UInt16 what) { Event(what); }

protected:
    std::vector<SInt32> Codes() const {
        std::vector<SInt32> codes;
        for (const MethodCall& c : fCalls)
            codes.push_back(c.code);
        return codes;
    }
    const MethodCall* Last(SInt32 code) const {
        for (auto it = fCalls.rbegin(); it != fCalls.rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }

    // What the method reads and answers; a test changes the answers, the codes that ask for 301, and
    // what the method does inside the call.
    Value Record(const std::vector<Value>& p) {
        MethodCall c;
        if (p.size() == 3) c.area = p[0].longint, c.movie = p[1].longint, c.code = p[2].longint;
        for (const char* name :
             {"gKVEventWhat",      "gKVEventMessage", "gKVEventWhen",   "gKVEventWhereH", "gKVEventWhereV",
              "gKVEventModifiers", "gKVEventChar",    "gKVRate",        "gKVTime",        "gKVVolume",
              "gKVSteps",          "gKVURL",          "gKVNode",        "gKVTargetNode",  "gKVHotSpot",
              "gKVPanAngle",       "gKVTiltAngle",    "gKVFieldOfView", "gKVViewCenterX", "gKVViewCenterY",
              "gKVCallScript"})
            if (std::optional<Value> v = Host().ProcessVariable(name)) c.vars[name] = *v;
        fCalls.push_back(c);
        if (fCallScript.count(c.code)) Host().SetProcessVariable("gKVCallScript", Value::Boolean(true));
        if (fInside) fInside(c);
        auto it = fAnswers.find(c.code);
        return Value::Longint(it == fAnswers.end() ? 0 : it->second);
    }

    std::unique_ptr<kvh::HostForm> fForm;
    std::string fName;
    int fAreas = 0;
    std::vector<MethodCall> fCalls;
    std::map<SInt32, SInt32> fAnswers;
    std::set<SInt32> fCallScript;
    std::function<void(const MethodCall&)> fInside;
};

} // namespace areatest
