#pragma once
// Small helpers for the render tests: files under the build's test output folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

// A file of this name for the running test alone: ctest runs the tests of
// one binary as parallel processes.
inline std::string renderTestPath(const std::string& name)
{
    std::string folder = std::string(TEST_OUTPUT_DIR) + "/render";
    ::mkdir(TEST_OUTPUT_DIR, 0755);
    ::mkdir(folder.c_str(), 0755);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "." : "";
    return folder + "/" + prefix + name;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline std::vector<uint8_t> readBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

inline bool fileExists(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0;
}
