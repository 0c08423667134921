// A fresh platform, a fresh host and a freshly loaded plug-in for every end-to-end test.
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
        fHost = std::make_unique<kvh::HostSim>();
        ASSERT_TRUE(fHost->Load()) << fHost->LoadError();
    }
    void TearDown() override {
        if (fHost) fHost->Unload();
        fHost.reset();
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
};

inline OSType Tag(const char (&s)[5]) {
    return FOUR_CHAR_CODE(s);
}
