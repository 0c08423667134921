// The plug-in on 4D Server through FourDPack: the host connects clients, hands out call ids, carries
// procedure and function calls and cleans up after its reads; this product's hooks answer nothing.
#include "PluginFixture.h"

#include <vector>

namespace {

// The tests play the host's side of a server conversation: start the plug-in as a server, connect
// a client, write a call's data under an id, read the answer and clean up. The id's high bit
// separates function calls, whose data stays until the cleanup, from procedure calls, whose data
// is gone once the write returns.
typedef std::vector<UInt8> Bytes;

class ServerTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // Set before Init, so the start-up already runs as on a server.
        State().programInfo = kvh::kProgramServer;
        Host().Init();
    }
};

TEST_F(ServerTest, CallIdsAreOneTwoThreeAsFourBigEndianBytes) {
    // The plug-in is fresh for this test, so the count starts at 1; the third read gives 0, 0, 0,
    // 3.
    for (UInt8 id : {1, 2, 3}) {
        kvh::ServerReadResult r = Host().ReadAndCleanupOnServer(1, 0, -1);
        EXPECT_EQ(4, r.size);
        EXPECT_EQ((Bytes{0, 0, 0, id}), r.bytes);
    }
    kvh::ServerReadResult other = Host().ReadFromServer(1, 0, -2);
    EXPECT_EQ(nullptr, other.pointer);
    EXPECT_EQ(0, other.size) << "the size is set to 0 first";
}

TEST_F(ServerTest, ClientsConnectOnEveryHostVersionAndCallsForNoClientAreIgnored) {
    Host().Deinit(); // each version starts the plug-in anew
    for (SInt32 version : {0x0680, 0x1130, 0x1220}) {
        SCOPED_TRACE(version);
        State().version = version;
        Host().Init();
        EXPECT_TRUE(Host().ConnectClient(42, 1));
        Bytes data = {1, 2, 3};
        // Only client 42 is connected, so neither write for 43 may leave anything for the read
        // below.
        Host().WriteToServer(43, 5, 9, &data);
        Host().WriteToServer(43, 0x80000005, 9, &data);
        EXPECT_EQ(nullptr, Host().ReadFromServer(43, 0x80000005, 9).pointer);
        Host().DisconnectClient(42);
        Host().ProcessEnd(1);
        Host().Deinit();
    }
}

TEST_F(ServerTest, AFunctionCallWithoutAResultAnswersNothingUntilItsCleanup) {
    ASSERT_TRUE(Host().ConnectClient(42, 1));
    // Three strings, each led by its length: 3 for own, 4 for host, 2 for me.
    Bytes identity = {3, 'o', 'w', 'n', 4, 'h', 'o', 's', 't', 2, 'm', 'e'};
    Host().WriteToServer(42, 0, -2, &identity);
    Bytes data = {7};
    // Counted after the identity is written, so a handle kept for it does not blur the comparison.
    long live = TBMem_LiveHandles();
    Host().WriteToServer(42, 0x80000007, 4, &data);
    EXPECT_EQ(live + 1, TBMem_LiveHandles()) << "the call's data is kept";
    kvh::ServerReadResult r = Host().ReadFromServer(42, 0x80000007, 4);
    EXPECT_EQ(nullptr, r.pointer);
    EXPECT_EQ(0, r.size);
    Host().CleanupOnServer(42, 0x80000007, 4, r.pointer);
    EXPECT_EQ(live, TBMem_LiveHandles()) << "and released with the cleanup";
    Host().WriteToServer(42, 8, 4, &data);
    EXPECT_EQ(live, TBMem_LiveHandles()) << "a procedure's data goes after the call";
}

TEST_F(ServerTest, EventsWithoutABlockOrAResultSlotAreIgnored) {
    for (SInt32 selector : {-201, -202, -205, -206, -207}) {
        // A marker value: finding it unchanged shows that the slot was not written.
        intptr_t slot = 0x5A5A;
        Host().Raw(selector, nullptr, nullptr, &slot);
        EXPECT_EQ(0x5A5A, slot) << selector;
        UInt8 block[24] = {0};
        Host().Raw(selector, block, nullptr, nullptr);
    }
    EXPECT_TRUE(Host().ConnectClient(42, 1)) << "the plug-in still serves";
}

} // namespace
