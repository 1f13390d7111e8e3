#pragma once
// Running fxhost as a program from the host tests: its exit status (or the
// signal that ended it), what it printed, and small file helpers.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fxhost_test {

inline const std::string kData = std::string(TEST_DATA_DIR) + "/host/";
inline const std::string kOut = std::string(TEST_OUTPUT_DIR) + "/";
inline const std::string kPlugin = std::string("'") + TORVALEN_PATH + "'";
inline const std::string kQuessary = std::string("'") + QUESSARY_PATH + "'";

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline bool exists(const std::string& path)
{
    return ::access(path.c_str(), F_OK) == 0;
}

// A fresh folder of its own under the temporary folder.
inline std::string freshFolder(const char* name)
{
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    return ::mkdtemp(&pattern[0]);
}

// The exit status, or 128 + the signal that ended it (as a shell shows it).
inline int statusOf(int waited)
{
    if (WIFEXITED(waited))
        return WEXITSTATUS(waited);
    return WIFSIGNALED(waited) ? 128 + WTERMSIG(waited) : -1;
}

// Runs fxhost with a home of its own (or the one given) and a shell command
// line's arguments; standard error into errors when given. Standard output
// goes where the arguments say (the test output's file otherwise).
inline int run(const std::string& arguments, std::string* errors = nullptr, std::string home = std::string(),
               const std::string& environment = std::string())
{
    static std::string ownHome;
    if (ownHome.empty())
        ownHome = freshFolder("fxhost-home");
    if (home.empty())
        home = ownHome;
    // Tests run side by side in processes of their own.
    const std::string errorFile = kOut + "fxhost_stderr_" + std::to_string(::getpid()) + ".txt";
    const std::string command = "HOME='" + home + "' " + environment + " '" + FXHOST_PATH + "' " + arguments +
                                " </dev/null 2>'" + errorFile + "'";
    const int status = std::system(command.c_str());
    if (errors)
        *errors = readFile(errorFile);
    std::remove(errorFile.c_str());
    return statusOf(status);
}

// The entries of a folder, by name, sorted.
inline std::string entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names)
        out += name + " ";
    return out;
}

}  // namespace fxhost_test
