// The host's forms with plug-in areas, against a plug-in entry of the test's own: the creation
// records the host sends, the reference it keeps, the port its events run in, pages and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "HostForms.h"
#include "QuickDraw.h"
#include "ToolboxControl.h"

namespace {

// Events the host sends to an area reach AreaPlugin, which copies what it was handed into gSeen
// and then answers as an area would. The tests drive a HostForm and read gSeen afterwards, so they
// judge the host by what arrived and in which order. The fixture attaches AreaPlugin as command 1
// and empties gSeen before each test, since the list is shared by the whole namespace.
struct SeenEvent {
    UInt16 what;
    UInt32 when;
    UInt16 modifiers;
    SInt32 reference;
    std::string name;
    Rect rect;
    GrafPtr port;
    std::vector<UInt8> record; // the creation record of event 602
};
std::vector<SeenEvent> gSeen;
const SInt32 kAreaReference = 0x5150;

// Selector 1 is the one recorded. Its four parameters are pointers to the event, the area's
// rectangle, its name as a length-prefixed string, and the reference, which the plug-in may change
// in place.
void KV_ENTRY_CALL AreaPlugin(long selector, void* params, void*, void*) {
    if (selector != 1) return;
    void** p = static_cast<void**>(params);
    EventRecord* e = static_cast<EventRecord*>(p[0]);
    const UInt8* name = static_cast<const UInt8*>(p[2]);
    SInt32* reference = static_cast<SInt32*>(p[3]);
    SeenEvent s{};
    s.what = e->what;
    s.when = e->when;
    s.modifiers = e->modifiers;
    // Read before the assignments below overwrite it, so a SeenEvent holds the reference the host
    // passed in, not the answer.
    s.reference = *reference;
    s.name.assign(reinterpret_cast<const char*>(name + 1), name[0]);
    std::memcpy(&s.rect, p[1], sizeof s.rect);
    GetPort(&s.port);
    if (e->what == 602) {
        // For event 602 the message carries the record's address. The bytes are copied because the
        // tests read them after the call has returned.
        const UInt8* x = reinterpret_cast<const UInt8*>(uintptr_t(e->message));
        s.record.assign(x, x + 36);
    }
    if (e->what == 16 || e->what == 602) *reference = kAreaReference;
    if (e->what == 602) e->modifiers = 0x600;
    if (e->what == 17) *reference = 0;
    gSeen.push_back(s);
}

class HostFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        gSeen.clear();
        kvh::CommandInfo area;
        area.number = 1;
        area.name = "Area";
        area.flags = kCommandIsArea;
        fHost.Attach(AreaPlugin, {area});
    }
    void TearDown() override { TBControl_Reset(); }
    kvh::HostSim fHost;
};

// Copied rather than cast, because a byte offset in a vector promises no alignment. The value is
// read in the machine's own byte order.
SInt32 Long(const std::vector<UInt8>& r, size_t at) {
    SInt32 v;
    std::memcpy(&v, &r[at], 4);
    return v;
}
SInt16 Short(const std::vector<UInt8>& r, size_t at) {
    SInt16 v;
    std::memcpy(&v, &r[at], 2);
    return v;
}

TEST_F(HostFormTest, AnAreaIsCreatedWithTheHostsRecordAndKeepsItsReference) {
    {
        kvh::HostForm form(fHost, 7);
        kvh::FormArea a;
        a.name = "Clip";
        a.page = 2;
        a.formType = 2;
        a.foreColor = 0x123456;
        a.draggable = true;
        a.properties = {1, 2, 3};
        kvh::AreaEventResult r = form.AddArea(a);
        EXPECT_EQ(kAreaReference, r.reference);
        ASSERT_EQ(1u, gSeen.size());
        const SeenEvent& c = gSeen[0];
        EXPECT_EQ(602, c.what);
        EXPECT_EQ("Clip", c.name);
        EXPECT_EQ(GetWindowPort(form.Window()), c.port) << "the form's port is current";
        EXPECT_EQ(9, c.record[6]);
        EXPECT_EQ(0x123456, Long(c.record, 8));
        EXPECT_EQ(0xFFFFFF, Long(c.record, 12));
        // The count of the properties given above: {1, 2, 3} makes 3.
        EXPECT_EQ(3, Long(c.record, 20));
        EXPECT_EQ(2, c.record[24]);
        EXPECT_EQ(2, Short(c.record, 26));
        EXPECT_EQ(7, Short(c.record, 28));
        EXPECT_EQ(1, c.record[34]);

        EventRecord click{};
        click.what = 1;
        form.Send("Clip", click);
        EXPECT_EQ(kAreaReference, gSeen.back().reference);
        form.GotoPage(2);
        EXPECT_EQ(71, gSeen.back().what);
        // The page number travels in the event's when field.
        EXPECT_EQ(2u, gSeen.back().when);
        form.Close("Clip");
        EXPECT_EQ(17, gSeen.back().what);
        EXPECT_EQ(0, form.Area("Clip")->reference);
        // Counted after the close event, so the Send below must leave the number as it is.
        size_t seen = gSeen.size();
        form.Send("Clip", click);
        EXPECT_EQ(seen, gSeen.size()) << "a closed area gets no events";
    }
}

TEST_F(HostFormTest, ClassicCreationAndClosingWithTheForm) {
    {
        // The inner block ends the form's life before the last checks, which look for the close
        // event its destructor sends.
        kvh::HostForm form(fHost, 3);
        kvh::FormArea a;
        a.name = "Old";
        // Without the extended record the creation event is 16 instead of 602, with the form
        // number in when and the form type in modifiers: here 3 and 1.
        a.extended = false;
        a.formType = 1;
        form.AddArea(a);
        ASSERT_EQ(1u, gSeen.size());
        EXPECT_EQ(16, gSeen[0].what);
        EXPECT_EQ(3u, gSeen[0].when);
        EXPECT_EQ(1, gSeen[0].modifiers);
    }
    ASSERT_EQ(2u, gSeen.size());
    EXPECT_EQ(17, gSeen[1].what) << "a form that goes closes its open areas";
    EXPECT_EQ(kAreaReference, gSeen[1].reference);
}

} // namespace
