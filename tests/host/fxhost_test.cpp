// The command-line host as a program: exit codes and the demo's output.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int run(const std::string& arguments)
{
    std::string command = std::string("'") + FXHOST_PATH + "' " + arguments + " </dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(Fxhost, DemoWritesReadsAndPrints)
{
    std::string out = std::string(TEST_OUTPUT_DIR) + "/fxhost_demo.txt";
    std::string printed = std::string(TEST_OUTPUT_DIR) + "/fxhost_demo_stdout.txt";
    std::remove(out.c_str());
    ASSERT_EQ(run("demo '" + out + "' >'" + printed + "' 2>/dev/null"), 0);
    std::string file = readFile(out);
    EXPECT_EQ(readFile(printed), file);
    EXPECT_EQ(file.substr(0, 19), " begin DemoScene\n\n ");
    EXPECT_NE(file.find("    name \"Metal 0\"\n\n"), std::string::npos);
    EXPECT_EQ(file.substr(file.size() - 16), " end DemoScene\n\n");
}

TEST(Fxhost, ExitCodes)
{
    EXPECT_EQ(run("2>/dev/null"), 2);
    EXPECT_EQ(run("demo 2>/dev/null"), 2);
    EXPECT_EQ(run("demo a b 2>/dev/null"), 2);
    EXPECT_EQ(run("frobnicate x 2>/dev/null"), 2);
    EXPECT_EQ(run("demo '" + std::string(TEST_OUTPUT_DIR) + "/no/such/folder/x.txt' >/dev/null 2>&1"), 1);
}

TEST(Fxhost, ALostSaveIsAFailure)
{
    // The device takes nothing: the demo must say so and stop, not go on to
    // read back its endless zeros.
    std::string errors = std::string(TEST_OUTPUT_DIR) + "/fxhost_full_stderr.txt";
    EXPECT_EQ(run("demo /dev/full >/dev/null 2>'" + errors + "'"), 1);
    EXPECT_NE(readFile(errors).find("cannot write /dev/full: No space left on device"), std::string::npos)
        << readFile(errors);
    EXPECT_EQ(run("demo '" + std::string(TEST_OUTPUT_DIR) + "/fxhost_demo_full.txt' >/dev/full 2>/dev/null"), 1);
}
