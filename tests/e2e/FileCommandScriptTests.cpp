// A kvhost script fills an in/out parameter by assignment before the call: the destination path of a
// conversion, which the command reads and hands back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostScript.h"
#include "MovieTests.h"

namespace {

// Runs a small host script that converts a text file and then opens the result, with both paths
// held in script variables. The second command reads $dest after the first has handed it back, so
// the variable must still name the new file.
class FileCommandScriptTest : public MovieTest {};

// Doubles backslashes so that a Windows path survives as a script string: C:\a becomes C:\\a.
// Quotes are not escaped, so the text must not contain one.
std::string Literal(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

TEST_F(FileCommandScriptTest, AnAssignedDestinationPathIsWhereTheConversionWrites) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script reads it.
    std::ofstream(Posix("lines.txt")) << "one\ntwo\n";
    std::ostringstream out, err;
    kvh::ScriptRunner runner(Host(), out);
    ASSERT_TRUE(runner.Prepare("$source:=\"" + Literal(FullPath("lines.txt")) +
                                   "\"\n"
                                   "$dest:=\"" +
                                   Literal(FullPath("lines.mov")) +
                                   "\"\n"
                                   "$err:=KV_ConvertFileToMovieFile($source;$dest;0;0)\n"
                                   "$err2:=KV_NewMovieFromFile($movie;$dest)\n",
                               "convert.4d", err))
        << err.str();
    runner.Run();
    EXPECT_EQ(kvh::Value::Longint(0), runner.Variables()["$err"]) << out.str();
    EXPECT_TRUE(std::filesystem::exists(Posix("lines.mov"))) << out.str();
    EXPECT_EQ(kvh::Value::Longint(0), runner.Variables()["$err2"]) << out.str();
    EXPECT_NE(0, runner.Variables()["$movie"].longint);
    EXPECT_EQ(FullPath("lines.mov"), runner.Variables()["$dest"].text);
}

} // namespace
