// The product's command table: which slots are filled, their kinds, and which commands need QuickTime.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "HostSim.h"
#include "movie/KavimoGlueTable.h"
#include "movie/KavimoPlug.h"

// Walks every slot once. Slot 1 is the area, with its own flag and no result or parameters; the
// other named slots are commands sharing one prefix, flag value and result kind. The total of 55
// is the area plus 54 commands, so adding or removing a command means changing this number.
TEST(CommandTable, FillsTheAreaAndFiftyFourCommands) {
    const CommandEntry* table = gKavimo_GlueTable.fEntries;
    int filled = 0;
    std::set<std::string> names;
    for (int i = 0; i < kKavimoCommandCount; ++i) {
        const CommandEntry& e = table[i];
        if (!e.fName) {
            // Compares the whole entry bytewise with a value-initialised one, so a kind or flag
            // left behind in an unnamed slot fails as well.
            CommandEntry zero{};
            EXPECT_EQ(0, std::memcmp(&zero, &e, sizeof e)) << "slot " << i + 1 << " must be all zero";
            continue;
        }
        ++filled;
        // insert reports false in second when the name is already in the set, which catches two
        // slots with the same name.
        EXPECT_TRUE(names.insert(e.fName).second) << e.fName;
        if (i == 0) {
            EXPECT_STREQ("KMovie_Area", e.fName);
            // The casts make temporaries: EXPECT_EQ takes its arguments by reference, which a
            // wider field of a packed entry cannot be bound to.
            EXPECT_EQ(UInt32(0x80000000), UInt32(e.fFlags));
            EXPECT_EQ(0, e.fResultKind);
            EXPECT_EQ(0, SInt32(e.fParamCount));
        } else {
            EXPECT_EQ(0, std::strncmp(e.fName, "KV_", 3)) << e.fName;
            EXPECT_EQ(0, SInt32(e.fFlags));
            EXPECT_EQ(0x49, e.fResultKind);
            // Kinds past the parameter count must be zero: with two parameters, indices 2 to 24
            // are checked.
            for (int k = e.fParamCount; k < 25; ++k)
                EXPECT_EQ(0, e.fParamKinds[k]) << e.fName;
        }
    }
    EXPECT_EQ(55, filled);
}

TEST(CommandTable, KindsOfSampleEntries) {
    const CommandEntry* t = gKavimo_GlueTable.fEntries;
    struct Case {
        int number;
        const char* name;
        std::vector<UInt8> kinds;
    } cases[] = {
        {7, "KV_GetVersion", {0x58, 0x58}},
        {12, "KV_NewMovieFromFile", {0x49, 0xC2}},
        {15, "KV_FreeMovie", {0xC9}},
        {52, "KV_Play", {0x89, 0x81}},
        {57, "KV_GetMovieDimensions", {0x89, 0x41, 0x41}},
        {67, "KV_GetMovieCreationTime", {0x89, 0x44, 0x4B}},
        {87, "KV_GetMoviePict", {0x89, 0x89, 0x4A}},
        {169, "KV_ConvertFileToMovieFile", {0x82, 0xC2, 0x89, 0x89}},
        {171, "KV_TestMovieFile", {0xC2, 0x58, 0x49}},
        {207, "KV_GetMovieAnnTypes", {0x89, 0x55}},
        {208, "KV_GetMovieAnnotation", {0x89, 0x98, 0x42}},
    };
    for (const Case& c : cases) {
        // Command numbers start at 1 and table indices at 0, so command 7 is found at t[6].
        const CommandEntry& e = t[c.number - 1];
        ASSERT_STREQ(c.name, e.fName);
        // An ASSERT, because the loop below indexes the entry's kinds by the expected count.
        ASSERT_EQ(SInt32(c.kinds.size()), SInt32(e.fParamCount)) << c.name;
        for (size_t k = 0; k < c.kinds.size(); ++k)
            EXPECT_EQ(c.kinds[k], e.fParamKinds[k]) << c.name << " " << k;
    }
    for (int empty : {2, 3, 4, 5, 6, 10, 11, 14, 26, 55, 69, 88, 168, 170, 206, 209, 360})
        EXPECT_EQ(nullptr, t[empty - 1].fName) << empty;
}

// Covers the version command (7), an empty slot (2) and numbers on either side of the table (0 and
// 361). For those last two the answer must be false without an entry being looked up.
TEST(CommandTable, OnlyRegisteredCommandsOtherThanTheVersionNeedQuickTime) {
    EXPECT_FALSE(gKavimoPlug.CommandNeedsQuickTime(7, nullptr, nullptr));
    EXPECT_FALSE(gKavimoPlug.CommandNeedsQuickTime(2, nullptr, nullptr));
    EXPECT_FALSE(gKavimoPlug.CommandNeedsQuickTime(0, nullptr, nullptr));
    EXPECT_FALSE(gKavimoPlug.CommandNeedsQuickTime(361, nullptr, nullptr));
    EXPECT_TRUE(gKavimoPlug.CommandNeedsQuickTime(8, nullptr, nullptr));
    EXPECT_TRUE(gKavimoPlug.CommandNeedsQuickTime(9, nullptr, nullptr));
}

// The host learns the commands from the plug-in's 'KCMD' resource: it lists exactly the table's
// commands, each under its number with its name, flags, result kind and parameter kinds.
TEST(CommandTable, TheCommandResourceListsTheTableEntryByEntry) {
    std::vector<kvh::CommandInfo> listed;
    std::string error;
    ASSERT_TRUE(kvh::HostSim::ReadCommandList(listed, error)) << error;
    std::set<int> seen;
    for (const kvh::CommandInfo& c : listed) {
        SCOPED_TRACE(c.name);
        // Both bounds are asserted before the number is used as an index; a failing ASSERT leaves
        // the test, so the table is not read outside its range.
        ASSERT_GE(c.number, 1);
        ASSERT_LE(c.number, kKavimoCommandCount);
        EXPECT_TRUE(seen.insert(c.number).second) << "listed twice";
        const CommandEntry& e = gKavimo_GlueTable.fEntries[c.number - 1];
        const char* name = e.fName; // a copy: the entry is packed
        ASSERT_NE(nullptr, name) << "command " << c.number << " is an empty slot of the table";
        EXPECT_EQ(std::string(name), c.name);
        EXPECT_EQ(UInt32(e.fFlags), c.flags);
        EXPECT_EQ(UInt8(e.fResultKind), c.resultKind);
        // Equal counts are required first, since the loop indexes both lists with the same k.
        ASSERT_EQ(size_t(e.fParamCount), c.kinds.size());
        for (size_t k = 0; k < c.kinds.size(); ++k)
            EXPECT_EQ(e.fParamKinds[k], c.kinds[k]) << "parameter " << k + 1;
    }
    // The opposite direction: the loop above finds listed commands that the table lacks, this one
    // finds table entries that the resource fails to list.
    for (int n = 1; n <= kKavimoCommandCount; ++n) {
        if (gKavimo_GlueTable.fEntries[n - 1].fName) {
            EXPECT_EQ(1u, seen.count(n)) << "command " << n << " is not listed";
        }
    }
}
