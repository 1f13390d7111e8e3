/*
 * Checks where the folder helpers put documents, application data and presets, by pointing the
 * environment at a throwaway home and looking at the real file system. FoldersTest saves HOME and
 * XDG_DATA_HOME, replaces them for one test and puts them back. PresetsTest builds on it: it lays
 * out a source tree beside the test program, and setUpPresetsFolder copies from there to a target
 * below the temporary home. The environment belongs to the whole process, so these tests must not
 * run on several threads at once.
 */
#include "foundation/folders.h"

#include "foundation/path_string.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Keeps an unset variable apart from an empty one. The value is copied because a later setenv may
// invalidate the pointer from getenv.
std::optional<std::string> savedVariable(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

// A variable that was not set is removed again, not left as an empty string.
void restoreVariable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

// A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Points HOME at a fresh temporary folder and drops XDG_DATA_HOME for the
// length of a test.
class FoldersTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/paths-home-XXXXXX";
        home = ::mkdtemp(pattern);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        restoreVariable("HOME", savedHome);
        restoreVariable("XDG_DATA_HOME", savedData);
        fs::remove_all(home);
    }

    // Member initialisers run when the fixture is constructed, before SetUp changes the variables,
    // so these hold the values from outside the test.
    std::optional<std::string> savedHome = savedVariable("HOME");
    std::optional<std::string> savedData = savedVariable("XDG_DATA_HOME");
    std::string home;
};

}  // namespace

TEST_F(FoldersTest, DocumentsPathIsMadeOnDemand)
{
    PathString p;
    ASSERT_TRUE(makerDocumentsPath(p, "Torvalen", "Prefs", false));
    // With false as the last argument only the path is worked out; nothing appears on disk.
    EXPECT_EQ(std::string(p.text), home + "/Documents/Kestrine/Torvalen/Prefs");
    EXPECT_FALSE(fs::exists(home + "/Documents"));

    ASSERT_TRUE(makerDocumentsPath(p, "Torvalen", "Prefs", true));
    EXPECT_TRUE(fs::is_directory(home + "/Documents/Kestrine/Torvalen"));
    // The folders above the last name are made, but the last name itself is left for the caller to
    // create.
    EXPECT_FALSE(fs::exists(p.text));

    // Existing folders and what they hold are left alone.
    std::ofstream(home + "/Documents/Kestrine/Torvalen/keep") << "data";
    // A null name gives the product folder itself.
    ASSERT_TRUE(makerDocumentsPath(p, "Torvalen", nullptr, true));
    EXPECT_EQ(std::string(p.text), home + "/Documents/Kestrine/Torvalen");
    EXPECT_EQ(readFile(home + "/Documents/Kestrine/Torvalen/keep"), "data");
}

TEST_F(FoldersTest, AppDataPathUsesTheParentOfTheDataFolder)
{
    PathString p;
    ASSERT_TRUE(makerAppDataPath(p, "Lumenforge Prefs"));
    // Without XDG_DATA_HOME the data folder is the standard ~/.local/share, so its parent is
    // ~/.local.
    EXPECT_EQ(std::string(p.text), home + "/.local/Kestrine/Lumenforge Prefs");
    EXPECT_TRUE(fs::is_directory(home + "/.local/Kestrine"));
    EXPECT_FALSE(fs::exists(p.text));

    ::setenv("XDG_DATA_HOME", (home + "/data/share/").c_str(), 1);
    // The trailing slash must not count as a level: the parent of "data/share/" is "data", not
    // "data/share".
    ASSERT_TRUE(makerAppDataPath(p, nullptr));
    EXPECT_EQ(std::string(p.text), home + "/data/Kestrine");
    EXPECT_TRUE(fs::is_directory(p.text));

    ::setenv("XDG_DATA_HOME", "relative/share", 1);  // not absolute: ignored
    ASSERT_TRUE(makerAppDataPath(p, nullptr));
    EXPECT_EQ(std::string(p.text), home + "/.local/Kestrine");
}

TEST_F(FoldersTest, MissingHomeFailsAndCreatesNothing)
{
    // A home that is not there, and a data folder whose parent is not there.
    const std::string missing = home + "/gone/home";
    ::setenv("HOME", missing.c_str(), 1);
    // Starts with text so that the checks below prove a failure empties the path and does not
    // leave the old one.
    PathString p("old");
    EXPECT_FALSE(makerDocumentsPath(p, "Torvalen", "file", true));
    EXPECT_TRUE(p.isEmpty());
    EXPECT_FALSE(makerAppDataPath(p, "Prefs"));
    EXPECT_TRUE(p.isEmpty());
    ::setenv("XDG_DATA_HOME", (home + "/gone/share").c_str(), 1);
    EXPECT_FALSE(makerAppDataPath(p, "Prefs"));
    EXPECT_FALSE(fs::exists(home + "/gone"));
    EXPECT_TRUE(fs::is_empty(home));
}

TEST_F(FoldersTest, TooLongHomeFailsAndCreatesNothing)
{
    // One name of 240 characters is within the usual limit of 255, so the folder can be made. The
    // 22 characters of the temporary home and a slash bring the path to 263 before a helper adds
    // anything.
    std::string deep = home + "/" + std::string(240, 'h');
    fs::create_directory(deep);
    ::setenv("HOME", deep.c_str(), 1);
    PathString p("old");
    // The failures are reported on stderr. The capture has to start before the calls and lasts
    // until GetCapturedStderr below.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(makerDocumentsPath(p, "Torvalen", "file", true));
    EXPECT_TRUE(p.isEmpty());
    EXPECT_TRUE(fs::is_empty(deep));
    ::setenv("XDG_DATA_HOME", (deep + "/share").c_str(), 1);
    EXPECT_FALSE(makerAppDataPath(p, nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Path too long"), std::string::npos);
    EXPECT_TRUE(p.isEmpty());
}

TEST(PluginFolder, IsTheFolderOfTheFileHoldingTheEngine)
{
    // The engine is linked into this test program.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string folder = exe.substr(0, exe.rfind('/'));
    PathString p;
    ASSERT_TRUE(pluginFolder(p, nullptr));
    EXPECT_EQ(std::string(p.text), folder);
    ASSERT_TRUE(pluginFolder(p, "Torvalen Presets"));
    EXPECT_EQ(std::string(p.text), folder + "/Torvalen Presets");
    EXPECT_FALSE(pluginFolder(p, std::string(300, 'n').c_str()));
    EXPECT_TRUE(p.isEmpty());
    // Works again after the failure, so a name that is too long leaves nothing behind for later
    // calls.
    ASSERT_TRUE(pluginFolder(p, nullptr));
    EXPECT_EQ(std::string(p.text), folder);
}

// The presets tree lives beside the program; each test uses its own product
// name so that runs in parallel do not meet.
class PresetsTest : public FoldersTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since the link and the target below need its temporary
        // home.
        FoldersTest::SetUp();
        product = "PathsTest" + std::to_string(::getpid());
        PathString p;
        ASSERT_TRUE(pluginFolder(p, (product + " Presets").c_str()));
        source = p.text;
        // A run that was cut short may have left a tree under the same process number.
        fs::remove_all(source);
        fs::create_directories(source / "Wood" / ".cache");
        std::ofstream(source / "oak.preset") << "oak";
        std::ofstream(source / "empty.preset");
        std::ofstream(source / ".hidden") << "hidden";
        std::ofstream(source / "Wood" / "pine.preset") << "pine";
        std::ofstream(source / "Wood" / ".cache" / "c") << "c";
        std::ofstream(home + "/outside.preset") << "outside";
        fs::create_symlink(home + "/outside.preset", source / "linked.preset");
        // This link leads back to the top of the tree, so a copy that followed linked folders
        // would never reach an end.
        fs::create_directory_symlink(source, source / "Wood" / "loop");
        // Only the path is built here. Each test decides whether the product folder exists before
        // the call.
        target = fs::path(home) / "Documents" / "Kestrine" / product / (product + " Presets");
    }
    void TearDown() override
    {
        // The source lies outside the temporary home, so the base class would not remove it.
        // remove_all deletes links without following them.
        fs::remove_all(source);
        FoldersTest::TearDown();
    }

    std::string product;
    fs::path source;
    fs::path target;
};

TEST_F(PresetsTest, CopiesTheTreeWhenTheProductFolderIsMissing)
{
    setUpPresetsFolder(product.c_str());

    EXPECT_EQ(readFile(target / "oak.preset"), "oak");
    // A link to a file is copied by content: reading the copy gives the bytes of the file outside
    // the tree.
    EXPECT_EQ(readFile(target / "linked.preset"), "outside");
    EXPECT_EQ(readFile(target / "Wood" / "pine.preset"), "pine");
    // Empty files, names that start with a dot and linked folders are all left out.
    EXPECT_FALSE(fs::exists(target / "empty.preset"));
    EXPECT_FALSE(fs::exists(target / ".hidden"));
    EXPECT_FALSE(fs::exists(target / "Wood" / ".cache"));
    EXPECT_FALSE(fs::exists(target / "Wood" / "loop"));
    EXPECT_FALSE(fs::exists(target.parent_path() / "_test file"));

    // Exactly these entries: no temporary files are left behind.
    int entries = 0;
    // The iterator counts folders as well as files and goes down into Wood, so one stray file at
    // either level changes the total.
    for (const auto& e : fs::recursive_directory_iterator(target)) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 4);  // oak, linked, Wood, Wood/pine
}

TEST_F(PresetsTest, WritableProductFolderCopiesNothing)
{
    // The parent of the target is the product folder. Its being there and writable is enough to
    // stop the copy, even though the presets folder is missing.
    fs::path productFolder = target.parent_path();
    fs::create_directories(productFolder);

    setUpPresetsFolder(product.c_str());

    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_empty(productFolder));

    // A leftover "_test file" that links elsewhere: the link goes, the file it
    // names keeps its bytes.
    std::ofstream(home + "/keep") << "data";
    fs::create_symlink(home + "/keep", productFolder / "_test file");
    setUpPresetsFolder(product.c_str());
    EXPECT_EQ(readFile(home + "/keep"), "data");
    EXPECT_TRUE(fs::is_empty(productFolder));
}

TEST_F(PresetsTest, MissingPresetsBesideThePluginLeaveAnEmptyFolder)
{
    fs::remove_all(source);
    setUpPresetsFolder(product.c_str());
    // The target folder is made even when there is nothing to copy into it.
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
}
