// The host simulator's side of the plug-in entry: the initialisation block, the process selectors,
// the parameter storage of each kind, the result slot, area events and what the host frees. A
// stand-in entry function plays the plug-in and works on the raw host layout.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "HostSim.h"
#include "MacMemory.h"
#include "ToolboxControl.h"

namespace {

// The stand-in plug-in: what it does on each call.
std::function<void(SInt32, void*, void*, void*)> gPlugin;

// Forwards each call to gPlugin; with gPlugin empty it returns at once, so outputs and the result
// slot stay exactly as the host prepared them.
void KV_ENTRY_CALL FakeFourDPack(long selector, void* params, void* data, void* result) {
    if (gPlugin) gPlugin(selector, params, data, result);
}

kvh::CommandInfo Command(SInt16 number, const char* name, std::vector<UInt8> kinds, UInt8 result = 0x49,
                         UInt32 flags = 0) {
    kvh::CommandInfo c;
    c.number = number;
    c.name = name;
    c.kinds = kinds;
    c.resultKind = result;
    c.flags = flags;
    return c;
}

// The host passes params as an array of pointers, one per parameter, and slot i points at the
// host's own storage. The reference therefore reads the in-value and writes the output in place.
// Nothing checks T against the declared kind, so a wrong T misreads the storage.
template <class T> T& Param(void* params, int i) {
    return *static_cast<T*>(static_cast<void**>(params)[i]);
}
// For Pascal strings, where the slot points straight at the length byte and the caller needs that
// address rather than a typed reference.
template <class T> T* ParamPtr(void* params, int i) {
    return static_cast<T*>(static_cast<void**>(params)[i]);
}
// The result slot is written at pointer width, so the SInt32 is sign-extended over the whole slot.
void SetResult(void* result, SInt32 v) {
    *static_cast<intptr_t*>(result) = v;
}

std::string PString(const UInt8* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

class HostCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        gPlugin = nullptr;
        host.State().unicodeStrings = false; // this test's plug-in reads and writes classic strings
        // The tests depend on the order of the kinds in "Everything": index 4 is a text, 6 a
        // string written back, 9 a picture, 10 a string array and 11 a text that is just read.
        // "Nothing" holds a longint, a text and a string array, and "Strings" takes exactly two
        // parameters.
        host.Attach(FakeFourDPack,
                    {Command(1, "Area", {}, 0, kCommandIsArea), Command(7, "Strings", {0x58, 0x58}),
                     Command(10, "Everything",
                             {0x89, 0xC9, 0x81, 0x41, 0xC2, 0x98, 0x58, 0x44, 0x4B, 0x4A, 0x55, 0x82}),
                     Command(11, "Nothing", {0xC9, 0xC2, 0x55})});
    }
    void TearDown() override { gPlugin = nullptr; }

    kvh::HostSim host;
};

struct InitCase {
    SInt32 version;
    bool hasCallBack11;
};

class HostInitTest : public HostCallTest, public ::testing::WithParamInterface<InitCase> {};

// The block seen by the plug-in must be the simulator's own InitBlock(), not a copy. That is why
// the versionEcho written inside the call can be read from the host afterwards.
TEST_P(HostInitTest, InitBlockCarriesTheVersionElevenEntryOnlyFromVersion11) {
    host.State().version = GetParam().version;
    const void* seen = nullptr;
    SInt32 selector = 0;
    gPlugin = [&](SInt32 s, void* params, void*, void*) {
        selector = s;
        seen = params;
        static_cast<PackInitBlock*>(params)->versionEcho = 0x1234;
    };
    host.Init(-1);
    EXPECT_EQ(-1, selector);
    EXPECT_EQ(&host.InitBlock(), seen);
    EXPECT_EQ(GetParam().version, host.InitBlock().version);
    EXPECT_EQ(reinterpret_cast<void*>(&kvh_HostEntry), host.InitBlock().callBack);
    void* expected = GetParam().hasCallBack11 ? reinterpret_cast<void*>(&kvh_HostEntry11) : nullptr;
    EXPECT_EQ(expected, host.InitBlock().callBack11);
    EXPECT_EQ(0x1234, host.InitBlock().versionEcho);
}

// 0x10FF and 0x1100 sit on either side of the boundary: the first must leave callBack11 null, the
// second must fill it. 0x07651100 shows that a version using its upper 16 bits still gets the
// entry.
INSTANTIATE_TEST_SUITE_P(Versions, HostInitTest,
                         ::testing::Values(InitCase{0x00000680, false}, InitCase{0x000010FF, false},
                                           InitCase{0x00001100, true}, InitCase{0x00001200, true},
                                           InitCase{0x07651100, true}));

// Explicit selectors are passed through unchanged, while Init() and Deinit() without an argument
// send -1 and -2.
TEST_F(HostCallTest, StartAndShutDownSelectorsReachThePlugin) {
    std::vector<SInt32> selectors;
    gPlugin = [&](SInt32 s, void*, void*, void*) { selectors.push_back(s); };
    host.Init(-200);
    host.Deinit(-220);
    host.Init();
    host.Deinit();
    EXPECT_EQ((std::vector<SInt32>{-200, -220, -1, -2}), selectors);
}

// For the process selectors params is the process number itself in pointer form, not an address,
// so it must not be dereferenced. ProcessStart(5) arrives as selector -3 and ProcessEnd(5) as -4,
// and afterwards the current process is 1 again.
TEST_F(HostCallTest, ProcessSelectorsPassTheNumberAndMakeItCurrent) {
    std::vector<std::pair<SInt32, intptr_t>> seen;
    gPlugin = [&](SInt32 s, void* params, void*, void*) {
        // The plug-in calls back into the host while it is being called, which proves that the
        // process is already current during the call.
        ParameterBlock b{};
        kvh_HostEntry(91, &b);
        EXPECT_EQ(intptr_t(b.param1), reinterpret_cast<intptr_t>(params));
        seen.emplace_back(s, reinterpret_cast<intptr_t>(params));
    };
    host.ProcessStart(5);
    host.ProcessEnd(5);
    EXPECT_EQ((std::vector<std::pair<SInt32, intptr_t>>{{-3, 5}, {-4, 5}}), seen);
    EXPECT_EQ(1, host.State().currentProcess);
}

TEST_F(HostCallTest, EveryParameterKindReachesThePluginAndComesBack) {
    gPlugin = [](SInt32 selector, void* p, void*, void* result) {
        ASSERT_EQ(10, selector);
        // In-values as the host stored them.
        EXPECT_EQ(42, Param<SInt32>(p, 0));
        EXPECT_EQ(5, Param<SInt32>(p, 1));
        EXPECT_EQ(0.5, Param<double>(p, 2));
        TextBlock& text = Param<TextBlock>(p, 4);
        ASSERT_EQ(3, text.fLength);
        EXPECT_EQ("abc", std::string(*text.fHandle, 3));
        EXPECT_EQ("in", PString(ParamPtr<UInt8>(p, 5)));
        TextBlock& textIn = Param<TextBlock>(p, 11);
        ASSERT_EQ(2, textIn.fLength);
        EXPECT_EQ("ro", std::string(*textIn.fHandle, 2));
        // Outputs written through the pointers, as the plug-in's accessors do.
        Param<SInt32>(p, 1) = -9;
        Param<double>(p, 3) = 2.25;
        // Resizing may move the block, so *text.fHandle is read again only after SetHandleSize.
        // The length is a separate field: without fLength = 5 the host would still be told 3.
        SetHandleSize(text.fHandle, 5);
        std::memcpy(*text.fHandle, "abcde", 5);
        text.fLength = 5;
        UInt8* out = ParamPtr<UInt8>(p, 6);
        out[0] = 3;
        std::memcpy(out + 1, "out", 3);
        // Day, month, year, the same order as Value::Date below.
        Param<DateBlock>(p, 7) = DateBlock{18, 12, 2026};
        Param<SInt32>(p, 8) = 3723;
        // The plug-in makes this handle but never disposes it; it passes to the host with the
        // slot.
        Handle pict = NewHandle(4);
        std::memcpy(*pict, "PICT", 4);
        Param<Handle>(p, 9) = pict;
        ValueBlock& array = Param<ValueBlock>(p, 10);
        EXPECT_EQ(kKindStringArray, array.fKind);
        // The elements are a 2-byte header followed by 256-byte slots, and slot 0 is not an
        // element. Two strings thus need 2 + 3 * 256 = 770 bytes, with "x" at offset 258 and "yz"
        // at 514. Each copy brings its own length byte, and fCount has to be set as well.
        SetHandleSize(array.u.fArray.fElements, 2 + 3 * 256);
        UInt8* e = reinterpret_cast<UInt8*>(*array.u.fArray.fElements) + 2;
        std::memcpy(e + 256, "\x01x", 2);
        std::memcpy(e + 512, "\x02yz", 3);
        array.u.fArray.fCount = 2;
        SetResult(result, 0);
    };
    kvh::CallResult r = host.Call(
        "Everything", {kvh::Value::Longint(42), kvh::Value::Longint(5), kvh::Value::Real(0.5), kvh::Value(),
                       kvh::Value::Text("abc"), kvh::Value::String("in"), kvh::Value(), kvh::Value(),
                       kvh::Value(), kvh::Value(), kvh::Value(), kvh::Value::Text("ro")});
    ASSERT_TRUE(r.called) << r.error;
    EXPECT_TRUE(r.resultWritten);
    EXPECT_EQ(0, r.result);
    // The raw result is also turned into a value of the command's result kind. Zero counts as a
    // written result, distinct from an untouched slot.
    EXPECT_EQ(kvh::Value::Longint(0), r.resultValue);
    ASSERT_EQ(12u, r.values.size());
    EXPECT_EQ(kvh::Value::Longint(42), r.values[0]);
    EXPECT_EQ(kvh::Value::Longint(-9), r.values[1]);
    EXPECT_EQ(kvh::Value::Real(2.25), r.values[3]);
    EXPECT_EQ(kvh::Value::Text("abcde"), r.values[4]);
    EXPECT_EQ(kvh::Value::String("out"), r.values[6]);
    EXPECT_EQ(kvh::Value::Date(18, 12, 2026), r.values[7]);
    EXPECT_EQ(kvh::Value::Time(3723), r.values[8]);
    EXPECT_EQ(kvh::Value::Picture({'P', 'I', 'C', 'T'}), r.values[9]);
    EXPECT_EQ(kvh::Value::StringArray({"x", "yz"}), r.values[10]);
}

// With a plug-in that does nothing, the arguments must survive the trip into host storage and
// back. The sentinel is what tells an untouched result slot from one the plug-in wrote.
TEST_F(HostCallTest, UntouchedOutputsKeepTheirArgumentsAndTheResultItsSentinel) {
    gPlugin = [](SInt32, void*, void*, void*) {};
    std::vector<kvh::Value> args = {kvh::Value::Longint(77), kvh::Value::Text("keep"),
                                    kvh::Value::StringArray({"a", "b"})};
    kvh::CallResult r = host.Call("Nothing", args);
    ASSERT_TRUE(r.called);
    EXPECT_FALSE(r.resultWritten);
    EXPECT_EQ(kvh::kResultSentinel, r.result);
    EXPECT_EQ(args, r.values);
}

// Reads the block by byte offset instead of through ValueBlock, so that a change in packing is
// noticed. The fields are copied out with memcpy because offsets such as 2 and 6 need not be
// aligned for their types.
TEST_F(HostCallTest, StringArraysHaveTheHostLayout) {
    gPlugin = [](SInt32, void* p, void*, void*) {
        ValueBlock& b = Param<ValueBlock>(p, 2);
        const UInt8* raw = reinterpret_cast<const UInt8*>(&b);
        SInt32 count;
        std::memcpy(&count, raw + 2, 4);
        EXPECT_EQ(2, count);
        Handle elements;
        std::memcpy(&elements, raw + 6, sizeof elements);
        ASSERT_NE(nullptr, elements);
        // Two strings take three slots plus the header: 770 bytes. The header holds the slot size,
        // 256, and the first string starts one slot in, at 2 + 256.
        EXPECT_EQ(2 + 3 * 256, GetHandleSize(elements));
        SInt16 size;
        std::memcpy(&size, *elements, 2);
        EXPECT_EQ(256, size);
        EXPECT_EQ("one", PString(reinterpret_cast<UInt8*>(*elements) + 2 + 256));
        EXPECT_EQ("two", PString(reinterpret_cast<UInt8*>(*elements) + 2 + 512));
        SInt16 current;
        std::memcpy(&current, raw + 10, 2);
        EXPECT_EQ(0, current);
    };
    host.Call("Nothing", {kvh::Value(), kvh::Value(), kvh::Value::StringArray({"one", "two"})});
}

// An empty text is a null handle with length 0, not a handle to an empty block, so plug-in code
// has to look before it dereferences. The omitted arguments still have entries in r.values.
TEST_F(HostCallTest, MissingArgumentsTakeTheKindsEmptyValue) {
    gPlugin = [](SInt32, void* p, void*, void*) {
        EXPECT_EQ(0, Param<SInt32>(p, 0));
        EXPECT_EQ(0, Param<TextBlock>(p, 1).fLength);
        EXPECT_EQ(nullptr, Param<TextBlock>(p, 1).fHandle);
        EXPECT_EQ(0, SInt32(Param<ValueBlock>(p, 2).u.fArray.fCount));
    };
    kvh::CallResult r = host.Call("Nothing");
    EXPECT_EQ(kvh::Value::Longint(0), r.values[0]);
    EXPECT_EQ(kvh::Value::Text(""), r.values[1]);
    EXPECT_EQ(kvh::Value::StringArray({}), r.values[2]);
}

TEST_F(HostCallTest, TheHostFreesEverythingItMadeForACall) {
    // Taken before the call because the check is on the difference: whatever was already live does
    // not matter.
    long before = TBMem_LiveHandles();
    gPlugin = [](SInt32, void* p, void*, void*) {
        // The plug-in empties a text (disposing its handle) and hands back a new picture.
        TextBlock& text = Param<TextBlock>(p, 4);
        // The handle is cleared after disposal so that the slot does not hold a dead handle when
        // the host cleans up.
        DisposeHandle(text.fHandle);
        text.fHandle = nullptr;
        text.fLength = 0;
        // The slot is overwritten without disposing what it held. The count returns to its old
        // level only if the host frees both this new picture and whatever it had put there itself.
        Param<Handle>(p, 9) = NewHandle(20);
    };
    kvh::CallResult r = host.Call("Everything", {kvh::Value(), kvh::Value(), kvh::Value(), kvh::Value(),
                                                 kvh::Value::Text("gone"), kvh::Value(), kvh::Value(),
                                                 kvh::Value(), kvh::Value(), kvh::Value::Picture({1, 2, 3}),
                                                 kvh::Value::StringArray({"s"}), kvh::Value::Text("in")});
    ASSERT_TRUE(r.called);
    EXPECT_EQ(20u, r.values[9].picture.size());
    EXPECT_EQ(before, TBMem_LiveHandles());
}

// Covers an unknown name, an unknown number, three arguments for a command of two, and an area
// command sent through the ordinary call. Refusal is reported in the result through called and
// error.
TEST_F(HostCallTest, CallsThatCannotBeMadeSayWhy) {
    EXPECT_FALSE(host.Call("NoSuchCommand").called);
    EXPECT_FALSE(host.Call(SInt16(99)).called);
    kvh::CallResult tooMany = host.Call("Strings", {kvh::Value(), kvh::Value(), kvh::Value()});
    EXPECT_FALSE(tooMany.called);
    EXPECT_NE(std::string::npos, tooMany.error.find("takes 2"));
    EXPECT_FALSE(host.Call("Area").called);
}

TEST_F(HostCallTest, CommandsAreFoundByNameAndNumber) {
    // The SInt16 cast picks the lookup by number; the assertion guards the dereference on the next
    // line.
    ASSERT_NE(nullptr, host.FindCommand(SInt16(7)));
    EXPECT_EQ("Strings", host.FindCommand(SInt16(7))->name);
    EXPECT_EQ(10, host.FindCommand("Everything")->number);
}

// An area event arrives under the area command's own number, 1, with the event, the rectangle, the
// name and a reference as its parameters. Event and reference travel both ways: the plug-in's
// changes come back in the AreaEventResult.
TEST_F(HostCallTest, AreaEventsCarryTheFourAreaParameters) {
    gPlugin = [](SInt32 selector, void* p, void*, void*) {
        EXPECT_EQ(1, selector);
        EventRecord& e = Param<EventRecord>(p, 0);
        EXPECT_EQ(6, e.what);
        EXPECT_EQ(0x1234u, UInt32(e.message));
        Rect& r = Param<Rect>(p, 1);
        EXPECT_EQ(10, r.top);
        EXPECT_EQ(200, r.right);
        EXPECT_EQ("MovieArea", PString(ParamPtr<UInt8>(p, 2)));
        EXPECT_EQ(0, Param<SInt32>(p, 3));
        Param<SInt32>(p, 3) = 0x0BADCAFE;
        e.what = 0;
    };
    EventRecord event{};
    event.what = 6;
    event.message = 0x1234;
    // Rect is ordered top, left, bottom, right, so 10 is the top and 200 the right edge checked
    // above.
    Rect rect{10, 20, 100, 200};
    kvh::AreaEventResult r = host.SendAreaEvent(event, rect, "MovieArea", 0);
    EXPECT_EQ(0x0BADCAFE, r.reference);
    EXPECT_EQ(0, r.event.what);
    EXPECT_FALSE(r.resultWritten);
}

// The command list resource.

std::vector<UInt8> Bytes(std::initializer_list<int> b) {
    // Taking ints lets character literals and values such as 0xFF share one braced list; each is
    // then converted to a byte.
    return std::vector<UInt8>(b.begin(), b.end());
}

// Numbers are big-endian. An entry is a 2-byte number, 4 bytes of flags, the result kind, a count
// and that many kinds, then a length and the name. In the first entry the flag byte 0x80 sets the
// top bit, which makes it an area; both its result kind and its kind count are 0.
TEST(HostCommandList, ReadsEntriesInOrder) {
    std::vector<UInt8> data = Bytes({0, 2,                                    // count
                                     0, 1, 0x80, 0, 0, 0, 0,    0, 1,    'A', // area, no params
                                     0, 7, 0,    0, 0, 0, 0x49, 2, 0x58, 0x58, 2, 'K', 'V'});
    std::vector<kvh::CommandInfo> list;
    std::string error;
    ASSERT_TRUE(kvh::ParseCommandList(data.data(), data.size(), list, error)) << error;
    ASSERT_EQ(2u, list.size());
    EXPECT_TRUE(list[0].IsArea());
    EXPECT_EQ("A", list[0].name);
    EXPECT_EQ(7, list[1].number);
    EXPECT_EQ(0x49, list[1].resultKind);
    EXPECT_EQ((std::vector<UInt8>{0x58, 0x58}), list[1].kinds);
    EXPECT_EQ("KV", list[1].name);
}

// A refusal must leave the list empty and give an error text. The cut in the kinds promises 2 but
// holds 1; the cut in the name promises 5 characters but holds 2. 0xFFFF is read as signed, hence
// -1. The size printed on failure tells which case it was.
TEST(HostCommandList, DamagedListsAreRefused) {
    std::vector<std::vector<UInt8>> damaged = {
        Bytes({}),
        Bytes({0, 1}),                                         // a count without entries
        Bytes({0, 1, 0, 7, 0, 0, 0, 0, 0x49, 2, 0x58}),        // cut in the kinds
        Bytes({0, 1, 0, 7, 0, 0, 0, 0, 0x49, 0, 5, 'a', 'b'}), // cut in the name
        Bytes({0xFF, 0xFF}),                                   // negative count
    };
    for (const auto& d : damaged) {
        std::vector<kvh::CommandInfo> list;
        std::string error;
        EXPECT_FALSE(kvh::ParseCommandList(d.data(), d.size(), list, error)) << d.size();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(list.empty());
    }
}

} // namespace
