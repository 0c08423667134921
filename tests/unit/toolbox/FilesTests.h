// A temporary folder mounted as the volume "TestVol" for the File Manager and Core Foundation tests,
// with small helpers for Pascal strings and files on disk. The folder is removed after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Files.h"
#include "ToolboxControl.h"
#include "tests/support/Links.h"

namespace filestest {

// A Pascal string of the given bytes.
inline std::string P(const std::string& s) {
    return std::string(1, char(s.size())) + s;
}
inline ConstStr255Param PS(const std::string& pascal) {
    return reinterpret_cast<ConstStr255Param>(pascal.data());
}
// A four-character code from a string of four characters.
inline OSType Code(const char* s) {
    return (OSType(UInt8(s[0])) << 24) | (OSType(UInt8(s[1])) << 16) | (OSType(UInt8(s[2])) << 8) |
           OSType(UInt8(s[3]));
}
inline std::string NameOf(const FSSpec& spec) {
    return std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]);
}

class TestVolume : public ::testing::Test {
protected:
    void SetUp() override {
        TBControl_Reset();
        static int counter = 0;
        namespace fs = std::filesystem;
        fs::path folder;
        do {
            folder = fs::temp_directory_path() /
                     ("kvtb-files-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        } while (fs::exists(folder));
        ASSERT_TRUE(fs::create_directories(folder));
        // The folder as the file layer names it: links resolved, '/' between components.
#if defined(_WIN32)
        fRoot = fs::absolute(folder).lexically_normal().generic_string();
#else
        fRoot = fs::canonical(folder).string();
#endif
        fVRefNum = TBFiles_AddVolume("TestVol", fRoot.c_str());
        ASSERT_LT(fVRefNum, -100);
    }
    void TearDown() override {
        TBControl_Reset();
        testsupport::RemoveTree(fRoot);
    }

    std::string PathOf(const std::string& rel) const {
        return rel.empty() ? fRoot : fRoot + "/" + rel;
    }
    void MakeFolder(const std::string& rel) const {
        ASSERT_TRUE(std::filesystem::create_directory(std::filesystem::u8path(PathOf(rel)))) << rel;
    }
    void WriteFile(const std::string& rel, const std::string& contents) const {
        std::ofstream(std::filesystem::u8path(PathOf(rel)), std::ios::binary) << contents;
    }
    std::string ReadFile(const std::string& rel) const {
        std::ifstream in(std::filesystem::u8path(PathOf(rel)), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& rel) const {
        std::error_code ignored;
        return std::filesystem::exists(
            std::filesystem::symlink_status(std::filesystem::u8path(PathOf(rel)), ignored));
    }
    // The file specification of an item below the volume's root ("a:b"), through FSMakeFSSpec.
    OSErr Spec(const std::string& partialPath, FSSpec& spec) const {
        std::string name = P(":" + partialPath);
        return FSMakeFSSpec(fVRefNum, fsRtDirID, PS(name), &spec);
    }
    FSSpec SpecOf(const std::string& partialPath) const {
        FSSpec spec{};
        OSErr err = Spec(partialPath, spec);
        EXPECT_TRUE(err == noErr || err == fnfErr) << partialPath << ": " << err;
        return spec;
    }
    // The directory id of an existing folder below the root.
    long DirIDOf(const std::string& partialPath) const {
        if (partialPath.empty()) return fsRtDirID;
        CInfoPBRec pb{};
        std::string name = P(":" + partialPath);
        pb.ioNamePtr = reinterpret_cast<StringPtr>(name.data());
        pb.ioVRefNum = fVRefNum;
        pb.ioDirID = fsRtDirID;
        EXPECT_EQ(noErr, PBGetCatInfoSync(&pb)) << partialPath;
        return pb.ioDirID;
    }

    std::string fRoot;
    short fVRefNum = 0;
};

} // namespace filestest
