/*
 * Checks PathString and the free path functions beside it, mostly with tables of inputs and
 * expected texts. A PathString holds at most 259 characters, and much here turns on what happens
 * beyond that: a relative string loses its front, while an absolute path is refused, leaving the
 * string empty and a message on stderr. Tests that provoke the message capture stderr first and
 * must fetch it again before the next capture, since only one can be active. The directory test
 * alone works on real files, inside a TempFolder that removes itself.
 */
#include "foundation/path_string.h"

#include "foundation/grow_array.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// 300 characters that differ from their neighbours, so a shifted cut shows.
std::string numberedText(size_t n, char first = 'a')
{
    // The letters repeat every 26, so a cut that is one place off starts with another letter.
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += static_cast<char>(first + i % 26);
    return s;
}

// Owns a fresh folder for the length of a test; the destructor deletes it with its contents.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/paths-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(PathString, LongRelativeStringKeepsItsTail)
{
    const std::string s = numberedText(300);
    // The three lengths lie around the limit: 300 loses its first 41 characters, 260 loses one and
    // 259 stays whole.
    for (const std::string& text : {s, s.substr(0, 260), s.substr(0, 259)}) {
        PathString p(text.c_str());
        std::string expected = text.size() > 259 ? text.substr(text.size() - 259) : text;
        EXPECT_STREQ(p.text, expected.c_str()) << text.size();
    }
    PathString p;
    // Cutting a relative string counts as success, unlike the absolute case below.
    EXPECT_TRUE(p.assign(s.c_str()));
    EXPECT_EQ(p.length(), 259);
    EXPECT_EQ(std::string(p.text), s.substr(41));
}

TEST(PathString, LongAbsolutePathFailsInsteadOfBecomingRelative)
{
    const std::string tail = numberedText(300);
    // Three kinds of absolute path: a leading slash, a drive letter and a server name. Dropping
    // the front of one would remove its root and leave a relative path to some other place.
    for (const std::string& absolute : {"/" + tail, "C:\\" + tail, "\\\\server\\" + tail}) {
        PathString p("kept");
        testing::internal::CaptureStderr();
        EXPECT_FALSE(p.assign(absolute.c_str()));
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Path too long"), std::string::npos);
        // The earlier text must not survive a failure, or a caller that ignores the result would
        // go on with the wrong path.
        EXPECT_TRUE(p.isEmpty()) << absolute.substr(0, 3);
    }

    PathString folder(("/" + numberedText(200)).c_str());
    PathString joined("old");
    testing::internal::CaptureStderr();
    // 201 characters, a separator and 80 more make 282. The failed join empties its destination
    // but not the folder, which the append below needs at full length to fail as well.
    EXPECT_FALSE(folder.joinInto(numberedText(80).c_str(), joined));
    EXPECT_TRUE(joined.isEmpty());
    EXPECT_FALSE(folder.appendComponent(numberedText(80).c_str()));
    EXPECT_TRUE(folder.isEmpty());
    // Without its numbers the path is still 301 characters long. A constructor returns no result,
    // so the empty text is the sign of failure.
    EXPECT_FALSE(PathString(("/" + tail + ",1,2").c_str(), true).text[0]);
    testing::internal::GetCapturedStderr();

    // Exactly 259 characters still fit.
    std::string fits = "/" + numberedText(258);
    EXPECT_TRUE(PathString().assign(fits.c_str()));
    EXPECT_STREQ(PathString(fits.c_str()).text, fits.c_str());
}

TEST(PathString, WithoutTrailingNumbers)
{
    // The last two fields go only if both are numbers; a sign and a blank before the digits are
    // allowed. With three numbers the first stays, and one number alone is not enough. A comma at
    // the very start leaves nothing, whatever follows it.
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/movies/clip.mov,12,3", "/movies/clip.mov"},
        {"C:\\movies\\clip.mov,12,3", "C:\\movies\\clip.mov"},
        {"name,-4, 7", "name"},
        {"x,1,2,3", "x,1"},
        {"a,b,c", "a,b,c"},
        {"a,12", "a,12"},
        {"clip,1,2.mov", "clip,1,2.mov"},  // a file name that only looks numbered
        {"a,1,", "a,1,"},
        {",x", ""},
        {",1,2", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The old text shows that the call replaces what was there, even when the result is empty.
        PathString p("old");
        p.assignWithoutTrailingNumbers(c.in);
        EXPECT_STREQ(p.text, c.out) << c.in;
        EXPECT_STREQ(PathString(c.in, true).text, c.out) << c.in;
    }
    EXPECT_STREQ(PathString("clip.mov,12,3", false).text, "clip.mov,12,3");

    // The cut happens before the tail is kept.
    std::string longName = numberedText(262) + ",1,2";
    // Of 266 characters the numbers take 4, and the remaining 262 lose their first 3. In the other
    // order 7 would go from the front and then 4 from the end, leaving only 255.
    EXPECT_EQ(std::string(PathString(longName.c_str(), true).text), numberedText(262).substr(3));
}

TEST(PathString, JoinAndSplit)
{
    PathString folder("/home/user/Documents");
    PathString file;
    EXPECT_TRUE(folder.joinInto("a.txt", file));
    EXPECT_STREQ(file.text, "/home/user/Documents/a.txt");
    // Source and destination are the same object, so the join must not clear the destination
    // before it has read the folder.
    EXPECT_TRUE(folder.joinInto("b", folder));  // into itself
    EXPECT_STREQ(folder.text, "/home/user/Documents/b");
    EXPECT_TRUE(folder.appendComponent("c"));
    EXPECT_STREQ(folder.text, "/home/user/Documents/b/c");

    PathString root("/");
    // The root already ends in a separator, and no second one is added.
    EXPECT_TRUE(root.appendComponent("x"));
    EXPECT_STREQ(root.text, "/x");

    PathString copy("/target");
    // Both kinds of slash separate the name from its folder, also on a path from another system.
    EXPECT_TRUE(copy.appendFileNameOf("C:\\Presets\\Wood\\oak.preset"));
    EXPECT_STREQ(copy.text, "/target/oak.preset");
    EXPECT_TRUE(copy.appendFileNameOf("plain"));
    EXPECT_STREQ(copy.text, "/target/oak.preset/plain");

    struct Case { const char* in; const char* out; };
    const Case strips[] = {
        {"/a/b/c.txt", "/a/b"},
        {"/a/b/", "/a/b"},
        {"/c.txt", "/"},
        {"c.txt", ""},
        {"", ""},
        {"C:\\dir\\f.txt", "C:\\dir"},
        {"C:\\f.txt", "C:\\"},
        {"rel/dir\\f", "rel/dir"},
    };
    for (const Case& c : strips) {
        PathString p(c.in);
        p.stripFileName();
        EXPECT_STREQ(p.text, c.out) << c.in;
    }
}

TEST(PathString, EqualsComparesTheLast255Characters)
{
    const std::string common = numberedText(255);
    // The lengths are 256 and 257 and the fronts differ, but the last 255 characters agree. In the
    // next line the added z shifts the compared part by one.
    EXPECT_TRUE(PathString(("x" + common).c_str()).equals(PathString(("yy" + common).c_str())));
    EXPECT_FALSE(PathString(("x" + common).c_str()).equals(PathString((common + "z").c_str())));
    EXPECT_TRUE(PathString("/a/b").equals(PathString("/a/b")));
    // Short paths are compared whole, so a matching end is not enough.
    EXPECT_FALSE(PathString("/a/b").equals(PathString("/x/a/b")));
    EXPECT_FALSE(PathString("/a/b").equals(PathString("/a/B")));
    EXPECT_TRUE(PathString().equals(PathString("")));

    // Arrays of paths grow and copy like any other element.
    GrowArray<PathString> paths;
    for (int i = 0; i < 25; ++i)
        paths.append(PathString(std::to_string(i).c_str()));
    EXPECT_STREQ(paths[24].text, "24");
}

TEST(PathFunctions, CopyPathTailAndFileName)
{
    char buffer[16];
    struct Tail { const char* in; int32_t n; const char* out; };
    // The count leaves out the terminator; zero or less gives an empty string and still succeeds.
    const Tail tails[] = {
        {"abcdef", 3, "def"}, {"abc", 3, "abc"}, {"ab", 5, "ab"}, {"abc", 0, ""}, {"abc", -2, ""},
    };
    for (const Tail& t : tails) {
        // Filling the buffer with x makes a missing terminator show up as extra text.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_TRUE(copyPathTail(t.in, buffer, t.n));
        EXPECT_STREQ(buffer, t.out) << t.in << " " << t.n;
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(copyPathTail("/abcdef", buffer, 3));
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buffer, "");

    struct Name { const char* in; int32_t n; const char* out; };
    // Here the limit keeps the start of the name, abc from abcde, where copyPathTail keeps the
    // end.
    const Name names[] = {
        {"C:\\dir\\abcde", 3, "abc"},
        {"/dir/abcde", 10, "abcde"},
        {"/dir/sub\\win.txt", 10, "win.txt"},
        {"plain", 10, "plain"},
        {"/dir/", 10, ""},
        {"/dir/abc", 0, ""},
    };
    for (const Name& c : names) {
        std::memset(buffer, 'x', sizeof buffer);
        fileNameOfPath(c.in, buffer, c.n);
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

TEST(PathFunctions, MakeSafeFileName)
{
    struct Case { const char* in; const char* out; };
    // Only a dot in first place is replaced, so .. becomes _. and later dots stay. The reserved
    // names match in exact case. Control characters and bytes outside ASCII become underscores,
    // one for each.
    const Case cases[] = {
        {".a:b?", "_a_b_"},
        {"defaultMtl", "Pick_A_Different_Name"},
        {"defaultObjXStyle", "Pick_A_Different_Name"},
        {"defaultProfileI", "Pick_A_Different_Name"},
        {"DefaultMtl", "DefaultMtl"},
        {"a\"*/:<>?\\|b", "a_________b"},
        {"..", "_."},
        {"../etc", "_._etc"},
        {"tab\there\x01", "tab_here_"},
        {"caf\xe9", "caf_"},
        {"Wood.2 copy", "Wood.2 copy"},
        {"", "_"},
    };
    for (const Case& c : cases) {
        // The result can be longer than the input, 21 characters for the 10 of defaultMtl, so the
        // buffer needs room beyond the name.
        char name[64];
        std::strcpy(name, c.in);
        EXPECT_EQ(makeSafeFileName(name), 0);
        EXPECT_STREQ(name, c.out) << c.in;
    }
}

TEST(PathFunctions, DirectoryEntriesInNameOrder)
{
    TempFolder t;
    // b is created before a, so creation order would not give the expected list.
    for (const char* name : {"b", "a", ".hidden"})
        std::ofstream(t.path + "/" + name) << "x";
    std::filesystem::create_directory(t.path + "/c");

    const char* expected[] = {".", "..", ".hidden", "a", "b", "c"};
    for (int32_t n = 1; n <= 6; ++n) {
        // Entries count from 1, with . and .. among them. The caller owns the returned path, hence
        // the unique_ptr.
        std::unique_ptr<PathString> entry(directoryEntryPath(t.path.c_str(), n));
        ASSERT_TRUE(entry) << n;
        EXPECT_EQ(std::string(entry->text), t.path + "/" + expected[n - 1]);
    }
    EXPECT_EQ(directoryEntryPath(t.path.c_str(), 7), nullptr);
    EXPECT_EQ(directoryEntryPath(t.path.c_str(), 0), nullptr);
    EXPECT_EQ(directoryEntryPath("", 1), nullptr);  // never the root
    EXPECT_EQ(directoryEntryPath((t.path + "/missing").c_str(), 1), nullptr);
    EXPECT_EQ(directoryEntryPath((t.path + "/a").c_str(), 1), nullptr);  // a file

    EXPECT_EQ(removeFile((t.path + "/a").c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(t.path + "/a"));
    // Removing a file that is already gone also answers 0.
    EXPECT_EQ(removeFile((t.path + "/a").c_str()), 0);
}
