#pragma once
// Helpers of the document tests: the window layer reset around each test
// (scripted answers and message-box records start empty), a temporary HOME
// and plug-in folder per test process, and a document set up as the effects
// set it up.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "document/swatch_item.h"
#include "foundation/folders.h"
#include "platform/win/win_script.h"
#include "tests/scene/scene_fixtures.h"

namespace document_fixtures {

namespace fs = std::filesystem;

class WindowLayerTest : public testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override { resetWindowLayer(); }

    // The messages shown since the last forgetMessages.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        const std::vector<MessageBoxRecord>& records = messageBoxRecords();
        for (size_t i = std::min(forgotten, records.size()); i < records.size(); ++i)
            out.push_back(records[i].text);
        return out;
    }
    // Leaves the messages so far out of messages(). Resetting the window
    // layer instead would also free the bitmaps that live swatches hold.
    void forgetMessages() { forgotten = messageBoxRecords().size(); }

    size_t forgotten = 0;
};

inline void writeFile(const std::string& path, const std::string& text)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

// "name@column,row" of every swatch of the bin, in list order.
inline std::vector<std::string> binCells(const SwatchBin& bin)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < bin.count(); ++i)
        out.push_back(bin[i]->name() + std::string("@") + std::to_string(bin[i]->binColumn()) + "," +
                      std::to_string(bin[i]->binRow()));
    return out;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 2 x 2 uncompressed 24-bit Targa image.
inline void writeTarga(const std::string& path)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = 2;
    bytes[14] = 2;
    bytes[16] = 24;
    bytes += std::string(12, '\x80');
    writeFile(path, bytes);
}

// A fresh HOME (Documents, application data) and plug-in folder for the
// test; the folders go afterwards. The product is "Torvalen".
class DocumentFolders : public WindowLayerTest {
protected:
    void SetUp() override
    {
        WindowLayerTest::SetUp();
        root = fs::path(TEST_OUTPUT_DIR) / ("document-" + std::to_string(::getpid()));
        fs::remove_all(root);
        home = root / "home";
        plugin = root / "plugin";
        fs::create_directories(home);
        fs::create_directories(plugin);
        if (const char* h = std::getenv("HOME"))
            savedHome = h;
        if (const char* x = std::getenv("XDG_DATA_HOME"))
            savedData = x;
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
        setPluginFolder(plugin.c_str());
        imageSearchFolders.count = 0;
    }
    void TearDown() override
    {
        setPluginFolder(nullptr);
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        if (savedData)
            ::setenv("XDG_DATA_HOME", savedData->c_str(), 1);
        imageSearchFolders.count = 0;
        fs::remove_all(root);
        WindowLayerTest::TearDown();
    }

    fs::path startupPath() const { return plugin / kStartupSceneName; }
    // <parent of ~/.local/share>/Kestrine/...
    fs::path prefsPath() const { return home / ".local" / "Kestrine" / kPreferencesFileName; }
    fs::path documentsFolder(const std::string& leaf) const
    {
        return home / "Documents" / "Kestrine" / "Torvalen" / leaf;
    }

    // A document as the effects make one: initialise, ensure the scenes and
    // open without a path.
    std::unique_ptr<EffectApplication> openDocument(bool showMessages = true)
    {
        std::unique_ptr<EffectApplication> document(new EffectApplication("Torvalen"));
        document->initialize(showMessages);
        document->sceneManager->ensureScenes();
        document->sceneManager->openScene(nullptr, false, false, false);
        return document;
    }

    fs::path root, home, plugin;
    std::optional<std::string> savedHome, savedData;
};

// A test on a document opened as the effects open one, current while it runs.
class OpenDocumentTest : public DocumentFolders {
protected:
    void SetUp() override
    {
        DocumentFolders::SetUp();
        document = openDocument();
    }
    void TearDown() override
    {
        document.reset();
        DocumentFolders::TearDown();
    }

    SceneX& scene() { return *document->sceneManager->currentScene; }

    std::unique_ptr<EffectApplication> document;
};

}  // namespace document_fixtures
