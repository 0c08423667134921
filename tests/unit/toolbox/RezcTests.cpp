// The resource compiler, run as the build runs it: the bytes of every statement, names and attributes,
// several inputs into one file, Mac Roman conversion, and its error messages.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MacMemory.h"
#include "Resources.h"
#include "ToolboxControl.h"

namespace fs = std::filesystem;

namespace {

// The tests put small sources into a temporary directory, run the rezc executable there through
// the shell, and judge it by its exit status, its text on standard error and the out.rsrc it
// leaves. Good output is opened through the Resource Manager and read back by type and ID, so the
// bytes pass through a real reader. The steps share nothing but files in fDir: sources are written
// before Run, and OpenOutput makes sense only after a Run that succeeded.
const ResType kTest = FOUR_CHAR_CODE("TEST");

// Takes ints because a braced list of char would reject 0xFF as a narrowing conversion where char
// is signed. Zeros are kept, since the string counts its length.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += char(v);
    return s;
}

class RezcTest : public ::testing::Test {
protected:
    // Finds rezc beside the running test program through /proc/self/exe, so the current directory
    // does not matter. readlink adds no terminator, so the path is built from the length it
    // returns.
    void SetUp() override {
        TBControl_Reset();
        char self[4096] = {};
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0) << "the test program's own path";
        fRezc = fs::path(std::string(self, size_t(n))).parent_path() / "rezc";
        ASSERT_TRUE(fs::exists(fRezc)) << fRezc;
        // The process ID separates test programs running at the same time, and the counter
        // separates tests within one process.
        static int counter = 0;
        fDir = fs::temp_directory_path() /
               ("kvrez" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(fDir);
    }
    void TearDown() override {
        TBControl_Reset();
        // fDir is still empty if an assertion stopped SetUp early; TearDown runs even then.
        if (!fDir.empty()) fs::remove_all(fDir);
    }

    // The temporary stream is closed at the end of the statement, so the whole text is on disk
    // before rezc starts.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(fDir / name, std::ios::binary) << text;
    }

    // Runs rezc on the named inputs into out.rsrc; answers its exit status, its messages in `messages`.
    int Run(const std::vector<std::string>& inputs, std::string& messages) {
        // Changing into fDir lets inputs be named without a path, which is why the expected
        // messages can begin with plain "in.r:". The quotes keep spaces in paths together; an
        // input name must not contain a single quote itself.
        std::string command = "cd '" + fDir.string() + "' && '" + fRezc.string() + "' -o out.rsrc";
        for (const std::string& input : inputs)
            command += " '" + input + "'";
        // The redirection empties messages.txt first, so a second Run in one test never sees the
        // messages of the one before.
        command += " 2> messages.txt";
        const int status = std::system(command.c_str());
        std::ifstream in(fDir / "messages.txt");
        std::stringstream s;
        s << in.rdbuf();
        messages = s.str();
        // std::system answers a wait status, not the exit code: on Linux an exit with 1 arrives as
        // 256 and has to be unpacked. An abnormal end of the shell gives -1, which no test
        // expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Opening a resource file also makes it the current one, which Get1Resource, Get1NamedResource
    // and Count1Types then search. A failed open gives -1, hence the callers' check for a value
    // above 0.
    short OpenOutput() {
        FSSpec spec = {};
        TBFiles_PathToFSSpec((fDir / "out.rsrc").string().c_str(), &spec);
        return FSpOpenResFile(&spec, fsRdPerm);
    }

    static std::string Contents(Handle h) {
        return h && *h ? std::string(*h, size_t(GetHandleSize(h))) : "<none>";
    }

    fs::path fRezc;
    fs::path fDir;
};

struct StatementCase {
    const char* statement;
    std::string bytes;
};

TEST_F(RezcTest, EveryStatementWritesItsBytes) {
    // Numbers may be signed or unsigned, so long -1 and long 4294967295 give the same bytes. align
    // pads with zeros to a multiple counted from the start of the resource: after one byte, align
    // 4 adds three, after two shorts none. pstring63 always fills 64 bytes, here a length, two
    // characters and 61 zeros. pstrings puts a two-byte count before its strings. The literal
    // "\x03" stands apart from "abc" because a, b and c would be read as more hex digits.
    const std::vector<StatementCase> cases = {
        {"byte 7", Bytes({7})},
        {"byte -1", Bytes({0xFF})},
        {"byte 0xfe", Bytes({0xFE})},
        {"short 0x1234", Bytes({0x12, 0x34})},
        {"short -2", Bytes({0xFF, 0xFE})},
        {"long 0x01020304", Bytes({1, 2, 3, 4})},
        {"long -1", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"long 4294967295", Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {"ostype 'STR#'", "STR#"},
        {"pstring \"abc\"", "\x03"
                            "abc"},
        {"pstring \"\"", Bytes({0})},
        {"pstring63 \"hi\"", "\x02hi" + std::string(61, '\0')},
        {"cstring \"ab\"", std::string("ab\0", 3)},
        {"chars \"ab\\\"c\"", "ab\"c"},
        {"chars \"\\\\ \\n\\r\\t\\x00\\xfF\"", std::string("\\ \n\r\t\0\xff", 7)},
        {"hex \"00 01\tfF\"", Bytes({0, 1, 0xFF})},
        {"fill 3", std::string(3, '\0')},
        {"fill 2 0x41", "AA"},
        {"byte 1 align 4 byte 2", Bytes({1, 0, 0, 0, 2})},
        {"short 1 short 2 align 4 byte 3", Bytes({0, 1, 0, 2, 3})},
        {"pstrings { \"a\" \"bc\" }", Bytes({0, 2, 1, 'a', 2, 'b', 'c'})},
        {"pstrings { }", Bytes({0, 0})},
        {"chars \"\xC3\xA9\xC2\xA9\xE2\x82\xAC\"", Bytes({0x8E, 0xA9, 0xDB})}, // é © €, UTF-8 in
        {"", ""},
    };
    // All statements go into one source, with table index i as resource ID i + 1. The closing
    // brace needs its own line because the # note runs to the end of the line before it.
    std::string source = "# one resource per statement\n";
    for (size_t i = 0; i < cases.size(); ++i)
        source +=
            "resource 'TEST' " + std::to_string(i + 1) + " {\n    " + cases[i].statement + "  # note\n}\n";
    Write("all.r", source);
    std::string messages;
    ASSERT_EQ(0, Run({"all.r"}, messages)) << messages;
    EXPECT_EQ("", messages);
    ASSERT_GT(OpenOutput(), 0);
    // The last case has no statement at all and must still give a resource, with "" as its
    // contents.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].bytes, Contents(Get1Resource(kTest, short(i + 1)))) << cases[i].statement;
}

TEST_F(RezcTest, NamesAttributesAndSeveralInputsGoIntoOneFile) {
    Write("a.r", "resource 'TEST' -3 \"Caf\xC3\xA9\" attributes 0x30 { byte 1 }\n");
    Write("b.r", "resource 'STR#' 128 {\n  pstrings { \"one\" \"two\" }\n}\nresource 'TEST' 4 { }\n");
    std::string messages;
    ASSERT_EQ(0, Run({"a.r", "b.r"}, messages)) << messages;
    ASSERT_GT(OpenOutput(), 0);
    // The two UTF-8 bytes of é become the single byte 0x8E, so the stored name is 4 characters
    // long, not 5. The length byte is a separate literal because C is a hex digit.
    Handle named = Get1NamedResource(kTest, reinterpret_cast<ConstStr255Param>("\x04"
                                                                               "Caf\x8E"));
    ASSERT_NE(nullptr, named);
    short id = 0;
    GetResInfo(named, &id, nullptr, nullptr);
    EXPECT_EQ(-3, id);
    EXPECT_EQ(0x30, GetResAttrs(named));
    EXPECT_EQ("", Contents(Get1Resource(kTest, 4)));
    Str255 text;
    // GetIndString counts from 1 and reads the layout pstrings writes, so index 2 is "two".
    GetIndString(text, 128, 2);
    EXPECT_EQ("two", std::string(reinterpret_cast<char*>(text + 1), text[0]));
}

TEST_F(RezcTest, NoInputsGiveAnEmptyResourceFile) {
    std::string messages;
    // An empty input list is no error: the output is a file that opens and holds no types.
    ASSERT_EQ(0, Run({}, messages)) << messages;
    ASSERT_GT(OpenOutput(), 0);
    EXPECT_EQ(0, Count1Types());
}

struct ErrorCase {
    const char* source;
    const char* message; // what rezc prints, after "in.r:"
};

TEST_F(RezcTest, ErrorsNameTheFileAndLineAndWriteNothing) {
    const std::vector<ErrorCase> cases = {
        {"resource 'TEST' 1 {\n  word 5\n}\n", "2: unknown statement 'word'"},
        {"byte 1\n", "1: expected 'resource', found 'byte'"},
        {"\n\nresource 'TEST' 1 { byte 256 }\n", "3: byte out of range (-128 to 255)"},
        {"resource 'TEST' 1 { short 65536 }\n", "1: short out of range (-32768 to 65535)"},
        {"resource 'TEST' 1 { long 4294967296 }\n", "1: number out of range"},
        {"resource 'TEST' 40000 { }\n", "1: resource ID out of range (-32768 to 32767)"},
        {"resource 'TES' 1 { }\n", "1: a resource type has exactly 4 characters"},
        {"resource 'TEST' 1 { pstring \"open\n}\n", "1: unterminated text"},
        {"resource 'TEST' 1 { chars \"\\q\" }\n", "1: unknown escape \\q"},
        {"resource 'TEST' 1 { chars \"\\x4\" }\n", "1: \\x needs two hex digits"},
        {"resource 'TEST' 1 {\n chars \"\xE4\xBD\xA0\" }\n", "2: character U+4F60 has no Mac Roman form"},
        {"resource 'TEST' 1 { chars \"\xFF\" }\n", "1: text is not valid UTF-8"},
        {"resource 'TEST' 1 { hex \"0 1 2\" }\n", "1: hex text has an odd number of digits"},
        {"resource 'TEST' 1 { hex \"0g\" }\n", "1: 'g' is not a hex digit"},
        {"resource 'TEST' 1 { pstring63 \"0123456789012345678901234567890123456789012345678901234567890123\" "
         "}\n",
         "1: a pstring63 has at most 63 characters"},
        {"resource 'TEST' 1 { fill 2 300 }\n", "1: fill value out of range (-128 to 255)"},
        {"resource 'TEST' 1 { align 0 }\n", "1: alignment out of range (1 to 65536)"},
        {"resource 'TEST' 1 { pstrings { \"a\" 5 } }\n", "1: expected a text or '}', found a number"},
        {"resource 'TEST' 1 {\n byte 1\n", "3: missing '}' of the resource that starts at line 1"},
        {"resource 'TEST' 1 { byte 12ab }\n", "1: bad number '12a'"},
        {"resource 'TEST' 1 attributes 256 { }\n", "1: attributes out of range (0 to 255)"},
        {"resource 'TEST' 1 { } resource 'TEST' 1 { }\n",
         "1: duplicate resource 'TEST' 1 (first defined at in.r:1)"},
    };
    for (const ErrorCase& c : cases) {
        Write("in.r", c.source);
        // Without this, output left by an earlier case would make the check below fail for the
        // wrong one.
        fs::remove(fDir / "out.rsrc");
        std::string messages;
        EXPECT_EQ(1, Run({"in.r"}, messages)) << c.source;
        EXPECT_EQ(std::string("in.r:") + c.message + "\n", messages) << c.source;
        EXPECT_FALSE(fs::exists(fDir / "out.rsrc")) << c.source;
    }
}

TEST_F(RezcTest, LongTextsAreRefused) {
    // 256 is one more than the length byte of a pstring can hold.
    Write("in.r", "resource 'TEST' 1 { pstring \"" + std::string(256, 'x') + "\" }\n");
    std::string messages;
    EXPECT_EQ(1, Run({"in.r"}, messages));
    EXPECT_EQ("in.r:1: a pstring has at most 255 characters\n", messages);
}

TEST_F(RezcTest, DuplicatesAcrossFilesPointAtTheFirstDefinition) {
    Write("a.r", "\nresource 'TEST' 1 { }\n");
    Write("b.r", "resource 'TEST' 2 { }\nresource 'TEST' 1 { }\n");
    std::string messages;
    EXPECT_EQ(1, Run({"a.r", "b.r"}, messages));
    EXPECT_EQ("b.r:2: duplicate resource 'TEST' 1 (first defined at a.r:2)\n", messages);
}

TEST_F(RezcTest, MissingInputAndMissingOutputAreErrors) {
    std::string messages;
    EXPECT_EQ(1, Run({"nothere.r"}, messages));
    EXPECT_EQ("nothere.r:0: cannot read the file\n", messages);
    // Run always passes -o, so the command without an output is put together by hand.
    const std::string usage = "'" + fRezc.string() + "' in.r 2>/dev/null";
    const int status = std::system(usage.c_str());
    EXPECT_EQ(1, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

} // namespace
