// The typed views of the host's parameters and result slot.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/CXParam.h"

// Casts plain local storage to CXResult and CXParam, so that the raw memory behind the accessors
// can be checked directly. A CXResult is laid over one pointer-sized slot, and a CXParam array
// over a list of pointers to the values.
TEST(CXResult, StoresWidenedValuesInTheSlot) {
    struct Case {
        void (*store)(CXResult*);
        UInt32 expected;
    } cases[] = {
        {[](CXResult* r) { r->SetShort(-1); }, 0xFFFFFFFFu},
        {[](CXResult* r) { r->SetBoolean(2); }, 1u},
        {[](CXResult* r) { r->SetBoolean(0); }, 0u},
        {[](CXResult* r) { r->SetLong(-2010); }, UInt32(-2010)},
    };
    for (const Case& c : cases) {
        union {
            void* slot;
            UInt32 low;
            UInt8 bytes[sizeof(void*)];
        } u;
        // Filling with 0x7F exposes a store that is too narrow: SetShort(-1) writing two bytes
        // would leave 0x7F bytes in the low word.
        std::memset(&u, 0x7F, sizeof u);
        c.store(reinterpret_cast<CXResult*>(&u.slot));
        EXPECT_EQ(c.expected, u.low);
    }
}

TEST(CXResult, StringResultGoesThroughTheSlotsAddress) {
    unsigned char target[256];
    std::memset(target, 0xEE, sizeof target);
    void* slot = target;
    // The literal is split because a, b and c are hex digits and would otherwise be read as part
    // of the \x03 escape.
    const unsigned char text[] = "\x03"
                                 "abc";
    reinterpret_cast<CXResult*>(&slot)->SetString(text);
    EXPECT_EQ(0, std::memcmp(target, text, 4));
    EXPECT_EQ(0xEE, target[4]);
}

TEST(CXParam, ReadsAndWritesThroughTheHostsStorage) {
    SInt32 value = 42;
    double real = 0.5;
    unsigned char empty[256];
    empty[0] = 0;
    empty[1] = 'x';
    void* list[3] = {&value, &real, empty};
    CXParam* params = reinterpret_cast<CXParam*>(list);
    EXPECT_EQ(42, params[0].GetLong());
    EXPECT_DOUBLE_EQ(0.5, params[1].GetNativeReal());
    params[0].SetLong(-7);
    EXPECT_EQ(-7, value);

    unsigned char copy[256];
    std::memset(copy, 0xAA, sizeof copy);
    params[2].GetString(copy);
    EXPECT_EQ(0, copy[0]);
    EXPECT_EQ(0xAA, copy[1]) << "an empty string copies its length byte only";
}
