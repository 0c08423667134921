// Version texts of NumVersion values: the plug-in's dotted texts and the 4D-style 8-character texts.
#include <gtest/gtest.h>

#include <string>

#include "framework/FourD.h"
#include "framework/FourDPlug.h"

namespace {
std::string P(const unsigned char* s) {
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}
} // namespace

TEST(VersionText, DottedTextsFollowStageAndFixLevel) {
    struct Case {
        unsigned long version;
        const char* text;
    } cases[] = {
        {0x01628000, "1.6.2"}, {0x01206003, "1.2b3"},  {0x01214001, "1.2.1a1"}, {0x02000000, "2.0"},
        {0x02108000, "2.1"},   {0x10002005, "10.0d5"}, {0x01250000, "1.2.5"},   {0x0120FF00, "1.2"},
    };
    for (const Case& c : cases) {
        char text[64];
        FourDPlug::GetVersionCString(c.version, text);
        EXPECT_STREQ(c.text, text) << std::hex << c.version;
        unsigned char ptext[256];
        FourDPlug::GetVersionString(c.version, ptext);
        EXPECT_EQ(c.text, P(ptext));
    }
}

TEST(VersionText, FourDStyleTextsHaveStageLetterAndHexBytes) {
    struct Case {
        unsigned long version;
        const char* text;
    } cases[] = {
        {0x01628000, "F0000162"}, {0x07648000, "F0000764"}, {0x02104003, "A0030210"},
        {0x01206003, "B0030120"}, {0x01202001, "D0010120"}, {0x0120FFAB, "00AB0120"},
        {0, "00000000"},
    };
    for (const Case& c : cases) {
        unsigned char text[256];
        FourD::VersToVers4D(c.version, text);
        EXPECT_EQ(c.text, P(text)) << std::hex << c.version;
    }
}
