// A fresh platform, a fresh host and a freshly loaded plug-in for every end-to-end test; after the
// plug-in's shut-down every block it made in the host's and QuickTime's heaps is gone again.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "HostSim.h"
#include "MacMemory.h"
#include "ToolboxControl.h"

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        fLiveHandles = TBMem_LiveHandles();
        fLivePointers = TBMem_LivePointers();
        fLiveQTHandles = TBQTML_LiveHandles();
        fHost = std::make_unique<kvh::HostSim>();
        ASSERT_TRUE(fHost->Load()) << fHost->LoadError();
    }
    void TearDown() override {
        if (fHost) fHost->Unload();
        fHost.reset();
        EXPECT_EQ(fLiveHandles, TBMem_LiveHandles()) << "handles left in the host's heap";
        EXPECT_EQ(fLivePointers, TBMem_LivePointers()) << "pointers left in the host's heap";
        if (TBQTML_HeapID() != TBMem_HeapID()) {
            EXPECT_EQ(fLiveQTHandles, TBQTML_LiveHandles()) << "handles left in QuickTime's heap";
        }
        TBControl_Reset();
    }

    kvh::HostState& State() { return fHost->State(); }
    kvh::HostSim& Host() { return *fHost; }

    // Calls a command that must exist and answers its longint result.
    SInt32 Result(const kvh::CallResult& r) {
        EXPECT_TRUE(r.called) << r.error;
        return r.result;
    }

    std::unique_ptr<kvh::HostSim> fHost;
    long fLiveHandles = 0, fLivePointers = 0, fLiveQTHandles = 0;
};

inline OSType Tag(const char (&s)[5]) {
    return FOUR_CHAR_CODE(s);
}
