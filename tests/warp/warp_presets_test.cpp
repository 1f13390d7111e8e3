/*
 * Runs WarpPresetLibrary against real files and checks its return codes, the bytes on disk and the
 * message boxes it raises. The fixture points HOME at a temporary folder and builds the same
 * preset path the library is expected to use, so both sides work on the same files. Tests of
 * failing calls take a snapshot first and compare it afterwards. The library's name list belongs
 * to the process and not to the fixture, so a test that reads it sets it first.
 */
#include "warp/warp_presets.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"
#include "foundation/path_string.h"
#include "foundation/scene_stream.h"
#include "platform/win/win_script.h"
#include "tests/foundation/file_size_limit.h"
#include "tests/warp/warp_fixtures.h"
#include "warp/warp_unit.h"

namespace fs = std::filesystem;

namespace {

const char kPlugin[] = "Torvalen";
// The index file inside the folder carries the folder's name too, with the ending .idx.
const char kFolder[] = "Torvalen Presets";

// Binary mode keeps line endings as stored. A file that can't be opened reads as an empty string.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is in the file before the caller's next step.
void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Takes each name's length from count and copies it, so that whole lists can be compared with ==
// and printed on failure.
std::vector<std::string> namesOf(const GrowArray<TextString>& list)
{
    std::vector<std::string> out;
    for (const TextString& t : list)
        out.emplace_back(t.data, t.count);
    return out;
}

// Every entry under a folder, relative, with its bytes: what a failed
// operation must leave as it was.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& root)
{
    std::vector<std::pair<std::string, std::string>> all;
    for (const auto& e : fs::recursive_directory_iterator(root))
        all.emplace_back(fs::relative(e.path(), root).string(), e.is_regular_file() ? readFile(e.path()) : "");
    // Directory iteration has no fixed order; without the sort, two snapshots of the same tree
    // could differ.
    std::sort(all.begin(), all.end());
    return all;
}

// HOME is a fresh temporary folder for each test; message boxes are recorded.
class WarpPresetsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/warp-presets-XXXXXX";
        home = ::mkdtemp(pattern);
        ::setenv("HOME", home.c_str(), 1);
        pluginDir = fs::path(home) / "Documents" / "Kestrine" / kPlugin;
        // The path is only worked out here, not created, because the first scan has to start
        // without the folder.
        presets = pluginDir / kFolder;
        resetWindowLayer();
    }
    void TearDown() override
    {
        // An unset HOME is removed again and not set to an empty string, so tests that run later
        // see the environment as it was.
        if (savedHome)
            ::setenv("HOME", savedHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        fs::remove_all(home);
        resetWindowLayer();
    }

    // A valid preset file with the given text after the unit's own lines.
    void presetFile(const std::string& name, const std::string& extra = "")
    {
        fs::create_directories(presets);
        WarpUnit unit;
        // The name's length goes into the file, so Alpha (5) and Beta (4) differ in content.
        unit.SizeLeft = static_cast<double>(name.size());
        ASSERT_EQ(WarpPresetLibrary::save(kPlugin, kFolder, name.c_str(), unit, false, nullptr), 0);
        if (!extra.empty())
            std::ofstream(presets / (name + ".qtn"), std::ios::app) << extra;
    }

    std::vector<std::string> scanned()
    {
        // scan reports success as 1, while save and load report it as 0.
        GrowArray<TextString> list;
        EXPECT_EQ(WarpPresetLibrary::scan(kPlugin, kFolder, list), 1);
        return namesOf(list);
    }

    // Member initializers run before SetUp, so this still sees the real HOME. The text is copied
    // because setenv may invalidate the pointer from getenv.
    std::optional<std::string> savedHome = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME"))
                                                               : std::nullopt;
    std::string home;
    fs::path pluginDir, presets;
};

}  // namespace

TEST_F(WarpPresetsTest, ScanListsTheIndexFirstThenTheFolder)
{
    // No folder yet: an empty list, and the folder exists afterwards.
    EXPECT_TRUE(scanned().empty());
    EXPECT_TRUE(fs::is_directory(presets));

    for (const char* name : {"Alpha", "Beta", "Gamma"})
        presetFile(name);
    // Mixes both line endings, a blank line and a name without a file. Beta and Alpha keep the
    // index's order, Missing drops out, and Gamma, found only in the folder, follows.
    writeFile(presets / "Torvalen Presets.idx", "Beta\r\n\r\nAlpha\nMissing\n");
    EXPECT_EQ(scanned(), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));

    // Not listed: a dot file, the index itself, a file without the ending, a
    // folder, a preset whose handler fails, one with 100 unknown words in a
    // row. Listed: one with a few unknown words.
    writeFile(presets / ".Hidden.qtn", readFile(presets / "Alpha.qtn"));
    writeFile(presets / "notes.txt", "SizeLeft 3\n");
    fs::create_directory(presets / "Sub.qtn");
    presetFile("Broken", "SizeTop many\n");
    std::string words;
    for (int i = 0; i < 100; ++i)
        words += "w" + std::to_string(i) + " ";
    presetFile("Noisy", words + "\n");
    presetFile("Chatty", "Sparkle 1 2 3\n");
    // Chatty and Gamma aren't in the index, so they come after it in alphabetical order, although
    // Gamma's file was made first.
    EXPECT_EQ(scanned(), (std::vector<std::string>{"Beta", "Alpha", "Chatty", "Gamma"}));

    // A name listed twice in the index is listed twice.
    writeFile(presets / "Torvalen Presets.idx", "Gamma\nGamma\n");
    EXPECT_EQ(scanned(), (std::vector<std::string>{"Gamma", "Gamma", "Alpha", "Beta", "Chatty"}));
    EXPECT_TRUE(messageBoxRecords().empty());  // scanning shows nothing
}

TEST_F(WarpPresetsTest, SaveAndLoadEveryFieldButTheMotionBlurPasses)
{
    fs::create_directories(presets);
    WarpUnit changed;
    changeEveryField(changed);
    ASSERT_EQ(WarpPresetLibrary::save(kPlugin, kFolder, "Every field", changed, true, nullptr), 0);
    EXPECT_FALSE(fs::exists(presets / "Torvalen Presets.idx"));  // no list: the index stays as it is
    std::string text = readFile(presets / "Every field.qtn");
    EXPECT_EQ(text.find("NumMotionBlurPasses"), std::string::npos);
    EXPECT_EQ(text.find("EndOfStream"), std::string::npos);

    WarpUnit back;
    // A marker: if load touched this field, the 2 would not survive.
    back.NumMotionBlurPasses = 2;
    ASSERT_EQ(WarpPresetLibrary::load(kPlugin, kFolder, "Every field", back), 0);
    EXPECT_EQ(back.NumMotionBlurPasses, 2);
    back.NumMotionBlurPasses = changed.NumMotionBlurPasses;
    // Written again, the loaded unit gives the same file.
    ASSERT_EQ(WarpPresetLibrary::save(kPlugin, kFolder, "Again", back, false, nullptr), 0);
    // Comparing the text covers every written field at once. A field lost in loading would return
    // at its default, which changeEveryField avoided, and so change the text.
    EXPECT_EQ(readFile(presets / "Again.qtn"), text);

    // An empty name writes no preset; the index is written from a given list.
    GrowArray<TextString> list;
    list.append(TextString("Again"));
    list.append(TextString("Every field"));
    auto before = snapshot(presets);
    ASSERT_EQ(WarpPresetLibrary::save(kPlugin, kFolder, "", back, true, &list), 0);
    EXPECT_EQ(readFile(presets / "Torvalen Presets.idx"), "Again\nEvery field\n");
    // The one new entry is the index; a preset written under the empty name would make it two.
    EXPECT_EQ(snapshot(presets).size(), before.size() + 1);
    EXPECT_TRUE(messageBoxRecords().empty());
}

TEST_F(WarpPresetsTest, ExistsAsSoonAsTheFileIsThere)
{
    fs::create_directories(presets);
    EXPECT_FALSE(WarpPresetLibrary::exists(kPlugin, kFolder, "Odd"));
    // exists looks only for the file and doesn't judge its content.
    writeFile(presets / "Odd.qtn", "not a preset at all");
    EXPECT_TRUE(WarpPresetLibrary::exists(kPlugin, kFolder, "Odd"));
    WarpUnit unit;
    EXPECT_EQ(WarpPresetLibrary::load(kPlugin, kFolder, "Absent", unit), -1);
}

TEST_F(WarpPresetsTest, NamesThatAreNotPlainFileNamesNeverReachTheFiles)
{
    fs::create_directories(presets);
    presetFile("Kept");
    // A valid preset one folder up, and one at the root of the temporary home.
    WarpUnit outside;
    outside.SizeTop = 77;
    for (const fs::path& p : {pluginDir / "escape.qtn", fs::path(home) / "escape.qtn"}) {
        std::ofstream out(p);
        // The first file is where "../escape" would lead from the preset folder. Were it read,
        // SizeTop would become 77 and fail the check for 150 below.
        out << "SizeTop 77\n";
    }
    // Covers a leading dot, both kinds of separator, control characters and the empty name. The
    // 252 letters plus ".qtn" make 256, one over the usual limit of 255 bytes for a file name.
    const std::string bad[] = {".profile", "../escape", "a/b", "..\\escape", "tab\there", std::string("bell\a"),
                               "del\x7f", "", std::string(252, 'n')};
    auto before = snapshot(home);
    for (const std::string& name : bad) {
        SCOPED_TRACE(name);
        // Clears the records for each name, so that the count of one below belongs to this save
        // alone.
        resetWindowLayer();
        WarpUnit unit;
        EXPECT_FALSE(WarpPresetLibrary::exists(kPlugin, kFolder, name.c_str()));
        EXPECT_EQ(WarpPresetLibrary::load(kPlugin, kFolder, name.c_str(), unit), -1);
        EXPECT_EQ(unit.SizeTop, 150.0);
        if (name.empty())
            continue;  // an empty name is no preset to save
        EXPECT_NE(WarpPresetLibrary::save(kPlugin, kFolder, name.c_str(), unit, false, nullptr), 0);
        ASSERT_EQ(messageBoxRecords().size(), 1u);
        EXPECT_EQ(messageBoxRecords()[0].caption, "Attention !");
        EXPECT_EQ(messageBoxRecords()[0].text, "Error while saving preset. Try a different name.");
    }
    // The snapshot spans the whole home, so a file written outside the preset folder would show as
    // well.
    EXPECT_EQ(snapshot(home), before);

    // The same names in the index are not listed.
    std::string index;
    for (const std::string& name : bad)
        index += name + "\n";
    writeFile(presets / "Torvalen Presets.idx", index);
    EXPECT_EQ(scanned(), std::vector<std::string>{"Kept"});
}

TEST_F(WarpPresetsTest, AFailedWriteKeepsTheOldFiles)
{
    presetFile("Old");
    GrowArray<TextString> list;
    // At one name per line these take 16 to 18 bytes each, 3490 in all, well past the limit of
    // 1000 set below.
    for (int i = 0; i < 200; ++i)
        list.append(TextString(("Preset number " + std::to_string(i)).c_str()));
    writeFile(presets / "Torvalen Presets.idx", "Old\n");
    auto before = snapshot(home);

    WarpUnit changed;
    changeEveryField(changed);
    {
        FileSizeLimit limit(1000);  // a preset file is about 3 KB, the index 4 KB
        EXPECT_NE(WarpPresetLibrary::save(kPlugin, kFolder, "Old", changed, false, nullptr), 0);
        // With an empty name the call goes straight to the index, which gives the second message
        // its different text.
        EXPECT_NE(WarpPresetLibrary::save(kPlugin, kFolder, "", changed, true, &list), 0);
    }
    // Equality also means that no partial or temporary file stays behind.
    EXPECT_EQ(snapshot(home), before);
    ASSERT_EQ(messageBoxRecords().size(), 2u);
    EXPECT_EQ(messageBoxRecords()[0].text, "Error while saving preset. Try a different name.");
    EXPECT_EQ(messageBoxRecords()[1].text, "Error while saving index file.");

    // A missing preset folder cannot take a preset either.
    fs::remove_all(presets);
    // Unlike scan, save doesn't create the folder, which is why presetFile makes it first.
    EXPECT_NE(WarpPresetLibrary::save(kPlugin, kFolder, "New", changed, false, nullptr), 0);
    EXPECT_FALSE(fs::exists(presets));
}

TEST_F(WarpPresetsTest, ADamagedPresetFailsWithTheReadersMessage)
{
    struct Case {
        const char* text;
        const char* message;
    };
    // Bytes count from zero. "begin Curve2" has 12 characters, so byte 12 is the space after it;
    // in the third text 21 + 9 + 12 = 42 is the newline after "end WarpUnit". The first text
    // breaks off after 18 characters and reports its last, 17. The third fails because "end" must
    // name the innermost open object, still WarpInstance.
    const Case cases[] = {
        {"SizeLeft 3\nSizeTop", "Error processing scene command <<SizeTop>> for class <<WarpUnit>> at byte 17."},
        {"SizeLeft x1\n", "Error processing scene command <<SizeLeft>> for class <<WarpUnit>> at byte 11."},
        {"begin WarpInstance 0\nAmount 5\nend WarpUnit\n",
         "Error processing scene command <<end>> for class <<WarpInstance>> at byte 42."},
        {"begin Curve2 0\n", "Error processing scene command <<begin>> for class <<WarpUnit>> at byte 12."},
    };
    fs::create_directories(presets);
    GrowArray<TextString> kept;
    kept.append(TextString("Good"));
    // A known list, to show that a failed load leaves the process-wide names alone.
    WarpPresetLibrary::setNames(kept);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(presets / "Damaged.qtn", c.text);
        auto before = snapshot(home);
        WarpUnit unit;
        EXPECT_NE(WarpPresetLibrary::load(kPlugin, kFolder, "Damaged", unit), 0);
        EXPECT_STREQ(sceneMessage(), c.message);
        EXPECT_EQ(snapshot(home), before);
        EXPECT_EQ(namesOf(WarpPresetLibrary::names()), std::vector<std::string>{"Good"});
    }
    EXPECT_TRUE(messageBoxRecords().empty());
    // The end marker of flattened data ends a preset too.
    writeFile(presets / "Flat.qtn", "SizeLeft 5\n**EndOfStream**\nSizeLeft 6\n");
    WarpUnit unit;
    EXPECT_EQ(WarpPresetLibrary::load(kPlugin, kFolder, "Flat", unit), 0);
    // The 6 after the marker is never read.
    EXPECT_EQ(unit.SizeLeft, 5.0);
}

TEST(WarpPresetNames, TheProcessWideListIsACopy)
{
    GrowArray<TextString> list;
    list.append(TextString("One"));
    list.append(TextString("Two"));
    WarpPresetLibrary::setNames(list);
    list[0] = TextString("Changed");
    EXPECT_EQ(namesOf(WarpPresetLibrary::names()), (std::vector<std::string>{"One", "Two"}));
    // Passes the library its own list: emptying the target before copying would lose both names.
    WarpPresetLibrary::setNames(WarpPresetLibrary::names());
    EXPECT_EQ(WarpPresetLibrary::names().count, 2);
    GrowArray<TextString> shorter;
    shorter.append(TextString("Three"));
    WarpPresetLibrary::setNames(shorter);
    EXPECT_EQ(namesOf(WarpPresetLibrary::names()), std::vector<std::string>{"Three"});

    EXPECT_TRUE(WarpPresetLibrary::contains(list, TextString("Two")));
    EXPECT_FALSE(WarpPresetLibrary::contains(list, TextString("Tw")));
    EXPECT_FALSE(WarpPresetLibrary::contains(list, TextString("two")));
    // contains searches the list it is given, where "One" was replaced by "Changed" above.
    EXPECT_FALSE(WarpPresetLibrary::contains(list, TextString("One")));
    GrowArray<TextString> empty;
    // Setting an empty list clears the names, which also leaves none behind for later tests.
    WarpPresetLibrary::setNames(empty);
    EXPECT_EQ(WarpPresetLibrary::names().count, 0);
}
