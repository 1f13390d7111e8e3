#pragma once
// Helpers of the document tests: keyword text through real file streams,
// and the window layer reset around each test so that scripted answers and
// message-box records start empty.

#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win/win_script.h"
#include "tests/scene/scene_fixtures.h"

namespace document_fixtures {

class WindowLayerTest : public testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override { resetWindowLayer(); }

    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const MessageBoxRecord& r : messageBoxRecords())
            out.push_back(r.text);
        return out;
    }
};

inline void writeFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

}  // namespace document_fixtures
