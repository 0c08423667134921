// 4D Server calls: the server side as the host simulator delivers its events through FourDPack to a
// plug-in whose hooks record what reaches them, and the client side over the simulator's channel to
// its server (host calls 102 and 103).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostSim.h"
#include "MacMemory.h"
#include "ToolboxControl.h"
#include "framework/FourD.h"
#include "framework/FourDPlug.h"

namespace {

// Drives the framework's server calls from both ends. In the first fixture the simulated host
// sends events through Entry into FourDPack, the plug-in set in gFourDPlug answers them, and its
// hooks leave a log that the tests compare as one string. In the second, FourD's own calls go out
// through the callback to the simulator's channel, whose replies and errors each test scripts. The
// framework keeps its version, callback and plug-in in globals, so the fixtures reset the ones
// they set. Counts of live handles show whether a call left memory behind.
typedef std::vector<UInt8> Bytes;

Bytes BytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// A null handle and an empty one give different text, "<null>" and "", so the event log shows
// which of them a hook received. The length comes from the handle, as the data has no terminator.
std::string Text(Handle h) {
    return h ? std::string(*h, size_t(GetHandleSize(h))) : std::string("<null>");
}

std::string PStr(const unsigned char* p) {
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The plug-in's entry as the host calls it (the host's selector is a 32-bit long).
void KV_ENTRY_CALL Entry(long selector, void* params, void* data, void* result) {
    FourDPack(selector, params, data, result);
}

// The constructor below passes this record's address to the base class, so it has static storage
// and outlives the plug-ins built on it.
PlugInfo sInfo = {0, 1, sizeof(PlugInfo), "KavimoLight", 0x01628000, 11566, 0, 0, 0, nullptr, nullptr, 0};

// A server plug-in whose hooks note every call; a function call's result is set by the test.
class RecordingPlug : public FourDPlug {
public:
    RecordingPlug() : FourDPlug(&sInfo) {}
    bool TrackClientsOnServer() override { return false; }
    // One cookie is turned away so that a test can take the refusal path.
    bool CanClientConnectOnServer(unsigned long cookie) override { return cookie != 666; }
    void DoClientConnectOnServer(FourDClient* c) override { Note("connect", c); }
    void DoClientDisconnectOnServer(FourDClient* c) override { Note("disconnect", c); }
    // The data is copied into the log at once, because the handle is disposed after the hook
    // returns.
    void DoProcOnServer(FourDClient* c, short selector, char** data) override {
        Note("proc " + std::to_string(selector) + " " + Text(data), c);
    }
    // Keeps the address of the result slot and leaves the slot unset, so a test can read before
    // there is a result and fill it in later. The slot belongs to the kept call and must not be
    // used after that call's cleanup.
    void DoFuncOnServer(FourDClient* c, short selector, char** data, char*** result) override {
        Note("func " + std::to_string(selector) + " " + Text(data), c);
        fResult = result;
    }
    void Note(const std::string& what, FourDClient* c) {
        fEvents.push_back(what + " @" + std::to_string(c->fCookie) + "/" + std::to_string(c->fProcess));
    }

    std::vector<std::string> fEvents;
    char*** fResult = nullptr;
};

class FourDServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fSaved = {gFourDPlug, FourD::fVersion};
        SetVersion(0x1220); // past the hosts whose disconnect event does not count
        fHost.Attach(Entry, {});
        gFourDPlug = &fPlug;
        fPlug.Init(nullptr);
        // Taken after Init, so what the plug-in allocates for itself is not counted as a leak.
        fLive = TBMem_LiveHandles();
    }
    void TearDown() override {
        fPlug.Deinit();
        gFourDPlug = fSaved.plug;
        FourD::fVersion = fSaved.version;
    }
    // The framework and the simulator each hold a version. Both must change together, because the
    // place of the cookie in an event's block depends on it.
    void SetVersion(SInt32 version) {
        FourD::fVersion = version;
        fHost.State().version = version;
    }
    // One comparison of the joined text checks the number, order and content of the events; no
    // events give an empty string.
    std::string Events() const {
        std::string all;
        for (const std::string& e : fPlug.fEvents)
            all += (all.empty() ? "" : "; ") + e;
        return all;
    }

    kvh::HostSim fHost;
    RecordingPlug fPlug;
    long fLive = 0;
    struct {
        FourDPlug* plug;
        SInt32 version;
    } fSaved{};
};

TEST_F(FourDServerTest, CallIdsRunFromOneAsBigEndianBytesAndWrapToOne) {
    for (UInt8 expected : {1, 2, 3}) {
        // Id 0 with selector -1 asks for a new call id. No client has connected here, so the
        // request is answered without one.
        kvh::ServerReadResult r = fHost.ReadAndCleanupOnServer(1, 0, -1);
        EXPECT_EQ(4, r.size);
        EXPECT_EQ((Bytes{0, 0, 0, expected}), r.bytes);
    }
    // The field holds the last id given out, so the next is 0x01020305. Its four different bytes
    // show the order in which they are sent.
    fPlug.fNextCallID = 0x01020304;
    EXPECT_EQ((Bytes{1, 2, 3, 5}), fHost.ReadAndCleanupOnServer(1, 0, -1).bytes);
    // Bit 31 marks a function call, so ids must stay within 31 bits. After the largest one the
    // count restarts at 1, not 0, which is the id of the requests themselves.
    fPlug.fNextCallID = 2147483647;
    EXPECT_EQ((Bytes{0, 0, 0, 1}), fHost.ReadAndCleanupOnServer(1, 0, -1).bytes);
    EXPECT_EQ(1, fPlug.fNextCallID);
    kvh::ServerReadResult other = fHost.ReadFromServer(1, 0, -3);
    EXPECT_EQ(nullptr, other.pointer) << "id 0 answers only the call-id request";
    EXPECT_EQ(0, other.size);
}

TEST_F(FourDServerTest, AClientConnectsNamesItselfAndLeaves) {
    EXPECT_FALSE(fHost.ConnectClient(666, 4)) << "refused by the plug-in";
    EXPECT_EQ(nullptr, fPlug.GetClientWithCookie(666));
    ASSERT_TRUE(fHost.ConnectClient(42, 7));
    FourDClient* client = fPlug.GetClientWithCookie(42);
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(7, client->fProcess);
    // The identity is three Pascal strings end to end: owner, machine, user. The owner is stored
    // cut to 31 characters, but all 40 must be skipped or the machine name would be read from
    // inside it.
    Bytes identity = {40};
    identity.insert(identity.end(), 40, 'o');
    for (const char* s : {"\x07machine", "\x04user"})
        identity.insert(identity.end(), s, s + 1 + s[0]);
    // Id 0 with selector -2 carries the identity. It reaches no hook, as the event log at the end
    // shows.
    fHost.WriteToServer(42, 0, -2, &identity);
    EXPECT_EQ(std::string(31, 'o'), PStr(client->fOwner)) << "the owner is cut to 31 characters";
    EXPECT_EQ("machine", PStr(client->fMachine));
    EXPECT_EQ("user", PStr(client->fUser));
    fHost.DisconnectClient(42);
    EXPECT_EQ(nullptr, fPlug.GetClientWithCookie(42));
    EXPECT_EQ("connect @42/7; disconnect @42/7", Events());
}

TEST_F(FourDServerTest, AWriteForACookieOfNoClientCallsNoHook) {
    ASSERT_TRUE(fHost.ConnectClient(42, 7));
    // Drops the connect event, so an empty log means that neither write reached a hook.
    fPlug.fEvents.clear();
    Bytes data = BytesOf("data");
    fHost.WriteToServer(43, 5, 9, &data);
    // With bit 31 set this is a function call, the kind that would otherwise be kept until its
    // cleanup.
    fHost.WriteToServer(43, 0x80000005, 9, &data);
    EXPECT_EQ("", Events());
    EXPECT_EQ(fLive, TBMem_LiveHandles()) << "nothing kept for it";
}

TEST_F(FourDServerTest, AProcedureGetsItsDataAndTheHandleGoesAfterwards) {
    ASSERT_TRUE(fHost.ConnectClient(42, 7));
    Bytes data = BytesOf("abc");
    fHost.WriteToServer(42, 5, 9, &data);
    // Without data the hook still gets an empty handle, not a null one: the log has nothing
    // between "proc 10" and the cookie, where a null handle would show "<null>".
    fHost.WriteToServer(42, 6, 10, nullptr);
    EXPECT_EQ("connect @42/7; proc 9 abc @42/7; proc 10  @42/7", Events());
    EXPECT_EQ(fLive, TBMem_LiveHandles());
}

TEST_F(FourDServerTest, AFunctionCallIsKeptUntilTheCleanupOfItsRead) {
    ASSERT_TRUE(fHost.ConnectClient(42, 7));
    // Bit 31 makes the write run the function hook; the same full id then finds the kept call for
    // the reads and the cleanup.
    const UInt32 id = 0x80000007;
    Bytes data = BytesOf("question");
    fHost.WriteToServer(42, id, 4, &data);
    EXPECT_EQ("connect @42/7; func 4 question @42/7", Events());
    ASSERT_NE(nullptr, fPlug.fResult);
    // A read before the result is set must not drop the call, or the later reads would find
    // nothing.
    kvh::ServerReadResult early = fHost.ReadFromServer(42, id, 4);
    EXPECT_EQ(nullptr, early.pointer) << "no result yet";
    EXPECT_EQ(0, early.size);
    *fPlug.fResult = NewHandle(6);
    // The test never disposes this handle: once stored in the slot it belongs to the framework,
    // which frees it at the cleanup.
    std::memcpy(**fPlug.fResult, "answer", 6);
    kvh::ServerReadResult r = fHost.ReadFromServer(42, id, 4);
    EXPECT_EQ(6, r.size);
    EXPECT_EQ(BytesOf("answer"), r.bytes);
    EXPECT_EQ(BytesOf("answer"), fHost.ReadFromServer(42, id, 4).bytes) << "read again before the cleanup";
    fHost.CleanupOnServer(42, id, 4, r.pointer);
    EXPECT_EQ(nullptr, fHost.ReadFromServer(42, id, 4).pointer) << "gone with its cleanup";
    EXPECT_EQ(fLive, TBMem_LiveHandles()) << "the data and the result were disposed";
    fHost.CleanupOnServer(42, id, 4, nullptr); // a second cleanup finds nothing
}

TEST_F(FourDServerTest, From0x1130To0x121FTheProcessEndRemovesTheClientNotTheDisconnect) {
    struct Case {
        // Each limit is tried on both sides. A failure's trace prints the version in decimal, so
        // 0x1130 appears as 4400.
        SInt32 version;
        bool disconnectRemoves;
    } cases[] = {{0x112F, true}, {0x1130, false}, {0x121F, false}, {0x1220, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SetVersion(c.version);
        // The plug-in is shared by all the cases, so the log starts empty for each.
        fPlug.fEvents.clear();
        ASSERT_TRUE(fHost.ConnectClient(42, 7));
        FourDClient* client = fPlug.GetClientWithCookie(42);
        ASSERT_NE(nullptr, client) << "the cookie is read where this host puts it";
        EXPECT_EQ(7, client->fProcess);
        fHost.DisconnectClient(42);
        EXPECT_EQ(c.disconnectRemoves, fPlug.GetClientWithCookie(42) == nullptr);
        // Where the disconnect kept the client, this removes it by its process number. Where it is
        // already gone, nothing more may happen, so every case logs exactly one disconnect.
        fHost.ProcessEnd(7);
        EXPECT_EQ(nullptr, fPlug.GetClientWithCookie(42));
        EXPECT_EQ("connect @42/7; disconnect @42/7", Events());
    }
}

TEST_F(FourDServerTest, ServerEventsWithoutABlockOrAResultSlotAnswerNothing) {
    ASSERT_TRUE(fHost.ConnectClient(42, 7));
    for (SInt32 selector : {-201, -202, -205, -206, -207}) {
        // A recognizable value in the slot proves that nothing was written there.
        intptr_t slot = 0x5A5A;
        FourDPack(selector, nullptr, nullptr, &slot);
        EXPECT_EQ(0x5A5A, slot) << selector;
    }
    UInt8 block[24] = {0};
    SInt32 cookie = 42;
    // Offset 10 is not a multiple of four, so the cookie is copied as bytes rather than stored
    // through a pointer.
    std::memcpy(block + 10, &cookie, 4);
    for (SInt32 selector : {-201, -205, -206, -207})
        FourDPack(selector, block, nullptr, nullptr);
    EXPECT_NE(nullptr, fPlug.GetClientWithCookie(42));
    EXPECT_EQ(fLive, TBMem_LiveHandles());
}

// The client side, over the host's channel to its server.
class FourDClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        fSaved = {FourD::fVersion, FourD::fProcResId};
        FourD::fVersion = 0x1200;
        FourD::fProcResId = 15000;
        FourD::fCallBackAddress = &kvh_HostEntry;
        // Server calls are carried for a client only; with 0 here they fail with -1, as the last
        // test shows.
        fHost.State().programInfo = kvh::kProgramClient;
    }
    void TearDown() override {
        // The simulator goes away with the fixture, so no later call may reach it.
        FourD::fCallBackAddress = nullptr;
        FourD::fVersion = fSaved.version;
        FourD::fProcResId = fSaved.resID;
    }
    // Replies are keyed by call id: a vector is the data sent back, an empty one has no bytes, and
    // nullopt is a null reply.
    kvh::HostServerChannel& Server() { return fHost.State().server; }

    kvh::HostSim fHost;
    RecordingPlug fPlug;
    struct {
        SInt32 version;
        SInt16 resID;
    } fSaved{};
};

TEST_F(FourDClientTest, CallIdsComeFromTheServerAndBadRepliesAreRefused) {
    unsigned long id = 0;
    EXPECT_EQ(noErr, fPlug.GetNextCallIDFromServer(&id));
    EXPECT_EQ(1u, id);
    Server().lastCallID = 2147483647;
    EXPECT_EQ(noErr, fPlug.GetNextCallIDFromServer(&id));
    EXPECT_EQ(1u, id) << "the server's ids wrap to 1";
    long live = TBMem_LiveHandles();
    // An empty reply and a null one both give -10003, while three bytes, one short of an id, give
    // -10033.
    Server().replies[0] = Bytes();
    EXPECT_EQ(-10003, fPlug.GetNextCallIDFromServer(&id));
    Server().replies[0] = std::nullopt;
    EXPECT_EQ(-10003, fPlug.GetNextCallIDFromServer(&id));
    Server().replies[0] = Bytes{0, 0, 7};
    EXPECT_EQ(-10033, fPlug.GetNextCallIDFromServer(&id));
    EXPECT_EQ(live, TBMem_LiveHandles()) << "every reply handle was disposed";
    // The short reply is still in place, so -10002 shows that the host's error comes before any
    // check of the reply.
    Server().error = -10002;
    EXPECT_EQ(-10002, fPlug.GetNextCallIDFromServer(&id));
}

TEST_F(FourDClientTest, ProceduresAndFunctionsGoWithTheirIdsSelectorsAndData) {
    EXPECT_EQ(noErr, fPlug.CallProcOnServer(9, const_cast<char*>("abc"), 3));
    Handle result = nullptr;
    // The procedure took id 1, so the function gets 2, sent as 0x80000002 with bit 31 set. The
    // reply must be stored under that full value.
    Server().replies[0x80000002] = BytesOf("xyz");
    EXPECT_EQ(noErr, fPlug.CallFuncOnServer(4, nullptr, 0, &result));
    EXPECT_EQ("xyz", Text(result));
    ASSERT_EQ(2u, Server().writes.size());
    const kvh::ServerMessage& proc = Server().writes[0];
    EXPECT_EQ(1u, proc.callID);
    EXPECT_EQ(9, proc.selector);
    EXPECT_EQ(15000, proc.resID);
    EXPECT_EQ(BytesOf("abc"), proc.data);
    const kvh::ServerMessage& func = Server().writes[1];
    EXPECT_EQ(0x80000002u, func.callID) << "a function sets bit 31";
    EXPECT_EQ(4, func.selector);
    EXPECT_TRUE(func.hasData) << "no data is sent as an empty handle";
    EXPECT_TRUE(func.data.empty());
    DisposeHandle(result);
}

TEST_F(FourDClientTest, ReadOnServerWithANullReplyLeavesAnEmptyHandle) {
    Server().replies[5] = std::nullopt;
    Handle made = nullptr;
    EXPECT_EQ(noErr, FourD::ReadOnServer(5, 3, &made));
    ASSERT_NE(nullptr, made) << "created";
    EXPECT_EQ(0, GetHandleSize(made));
    // Ten old bytes are put in so that the second read has to shrink the handle, not just leave it
    // empty.
    SetHandleSize(made, 10);
    EXPECT_EQ(noErr, FourD::ReadOnServer(5, 3, &made));
    EXPECT_EQ(0, GetHandleSize(made)) << "resized";
    DisposeHandle(made);
    EXPECT_EQ(paramErr, FourD::ReadOnServer(5, 3, nullptr)) << "no result to read into";
    // The call with a null result is refused before it reaches the host, so just the two reads are
    // counted.
    EXPECT_EQ(0, fHost.CountCalls(102, false) - 2);
}

TEST_F(FourDClientTest, WriteOnServerHandsTheBytesAndTheirSizeAndReadsTheError) {
    Handle data = NewHandle(4);
    std::memcpy(*data, "four", 4);
    EXPECT_EQ(noErr, FourD::WriteOnServer(0x80000003, 12, data));
    EXPECT_FALSE(IsHandleLocked(data)) << "locked for the call only";
    // A null handle is passed on as no data at all, unlike CallFuncOnServer, which sends an empty
    // handle.
    EXPECT_EQ(noErr, FourD::WriteOnServer(8, 13, nullptr));
    ASSERT_EQ(2u, Server().writes.size());
    EXPECT_EQ(BytesOf("four"), Server().writes[0].data);
    EXPECT_EQ(0x80000003u, Server().writes[0].callID);
    EXPECT_FALSE(Server().writes[1].hasData);
    Server().error = -10002;
    EXPECT_EQ(-10002, FourD::WriteOnServer(8, 13, data));
    // The channel's error is still -10002, so the -1 shows that the call was turned down before it
    // got there.
    fHost.State().programInfo = 0;
    EXPECT_EQ(-1, FourD::WriteOnServer(8, 13, data)) << "a host that is no client carries no server call";
    DisposeHandle(data);
}

} // namespace
