/*
 * Runs the file search, path splitting and save dialog calls against a real temporary folder. The
 * fixture builds that folder afresh for a test and deletes it afterwards, so expected listings
 * depend on exactly what its setup creates. Dialog tests queue their answers first, then open the
 * dialog, which uses them up and returns a path or a refusal without creating or changing a file.
 */
#include "platform/win/commdlg_api.h"
#include "platform/win/file_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A scratch folder with files, a sub-folder and links of every kind.
class FileCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetWindowLayer();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/lumo-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        for (const char* name : {"b.qvs", "a.qvs", "C.QVS", "notes.txt"})
            write(name, "data");
        // The folder must exist before the next write, since opening an output stream creates a
        // file but no missing folders.
        mkdir((root + "/sub").c_str(), 0755);
        // This name would match *.qvs too; its absence from the listings shows that a search does
        // not descend into sub-folders.
        write("sub/deep.qvs", "x");
        symlink((root + "/a.qvs").c_str(), (root + "/z-link.qvs").c_str());
        symlink((root + "/sub").c_str(), (root + "/dir.qvs").c_str());
        symlink((root + "/nowhere").c_str(), (root + "/dangling.qvs").c_str());
        // These two links point at each other, so following either never reaches a file. Like the
        // dangling link, they are expected to be left out of listings.
        symlink((root + "/loop2.qvs").c_str(), (root + "/loop1.qvs").c_str());
        symlink((root + "/loop1.qvs").c_str(), (root + "/loop2.qvs").c_str());
    }
    void TearDown() override
    {
        // rm removes the links themselves and does not follow them to their targets.
        std::string command = "rm -rf '" + root + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        resetWindowLayer();
    }

    void write(const char* name, const char* text)
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before anyone reads it.
        std::ofstream(root + "/" + name) << text;
    }

    // Returns the names in the order the search delivers them, with attributes at matching indexes
    // if asked for. No match gives an empty list.
    std::vector<std::string> list(const std::string& pattern, std::vector<DWORD>* attributes = nullptr)
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA e;
        HANDLE h = FindFirstFileA(pattern.c_str(), &e);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFileA has already filled in the first entry, so it is stored before the next
        // one is requested.
        do {
            names.push_back(e.cFileName);
            if (attributes != nullptr)
                attributes->push_back(e.dwFileAttributes);
        } while (FindNextFileA(h, &e));
        // The error is read before FindClose, which could replace it. It tells a normal end from a
        // search that broke off.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        FindClose(h);
        return names;
    }

    // A save dialog over *.qvs in the scratch folder; the answers are scripted first.
    BOOL save(char* file, DWORD size, const char* defaultExt, DWORD flags = OFN_OVERWRITEPROMPT)
    {
        OPENFILENAMEA ofn{};
        // The filter is a list of label and pattern pairs ended by two NULs: the last one written
        // here and the one the literal adds itself.
        ofn.lpstrFilter = "Styles\0*.qvs\0All files\0*.*\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = size;
        ofn.lpstrInitialDir = root.c_str();
        ofn.lpstrDefExt = defaultExt;
        ofn.Flags = OFN_EXPLORER | flags;
        return GetSaveFileNameA(&ofn);
    }

    std::string root;
};

using Names = std::vector<std::string>;

TEST_F(FileCalls, SearchesListOneFolderSortedWithLinksByTheirTargets)
{
    std::vector<DWORD> kinds;
    // The order is by byte value, not alphabetical: 'C' is 67 and 'a' is 97, so C.QVS comes first.
    EXPECT_EQ(list(root + "/*.qvs", &kinds), (Names{"C.QVS", "a.qvs", "b.qvs", "dir.qvs", "z-link.qvs"}));
    // Stops the test here on a wrong count, because the lines below index into the vector.
    ASSERT_EQ(kinds.size(), 5u);
    EXPECT_TRUE(kinds[3] & FILE_ATTRIBUTE_DIRECTORY) << "a link to a folder counts as a folder";
    EXPECT_FALSE(kinds[4] & FILE_ATTRIBUTE_DIRECTORY);
    // *.* also matches names without a dot, such as sub.
    EXPECT_EQ(list(root + "/*.*"), (Names{".", "..", "C.QVS", "a.qvs", "b.qvs", "dir.qvs", "notes.txt", "sub",
                                          "z-link.qvs"}));
    EXPECT_EQ(list(root + "\\?.qvs"), (Names{"C.QVS", "a.qvs", "b.qvs"})) << "a backslash separates; case is ignored";

    WIN32_FIND_DATAA e;
    EXPECT_EQ(FindFirstFileA((root + "/*.xyz").c_str(), &e), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A missing folder gives a different error from an existing folder in which nothing matches.
    EXPECT_EQ(FindFirstFileA((root + "/missing/*.*").c_str(), &e), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

    EXPECT_EQ(GetFileAttributesA((root + "/sub").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA((root + "/a.qvs").c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA((root + "/dangling.qvs").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileCalls, PathsSplitIntoDriveFolderNameAndExtension)
{
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // The extension starts at the last dot, so x.tar.gz yields .gz, but only a dot after the last
    // separator counts: the one in /dir.d/file belongs to the folder.
    const Case cases[] = {
        {"C:\\a\\b.txt", "C:", "\\a\\", "b", ".txt"},
        {"/home/u/x.tar.gz", "", "/home/u/", "x.tar", ".gz"},
        {"/dir.d/file", "", "/dir.d/", "file", ""},
        {"name", "", "", "name", ""},
    };
    for (const Case& c : cases) {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], name[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    std::string longName(400, 'n');
    char name[_MAX_FNAME];
    // Parts that are not wanted may be passed as null.
    _splitpath(longName.c_str(), nullptr, nullptr, name, nullptr);
    EXPECT_EQ(std::string(name).size(), size_t(_MAX_FNAME - 1)) << "cut to its buffer";

    char program[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(program[0], '/');
    EXPECT_NE(std::string(program).find("platform_tests"), std::string::npos);
    char shortBuffer[5];
    // With too little room the call returns the buffer size itself and keeps a terminated prefix:
    // 5 bytes hold 4 characters and the NUL.
    EXPECT_EQ(GetModuleFileNameA(nullptr, shortBuffer, sizeof shortBuffer), DWORD(sizeof shortBuffer));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(shortBuffer), std::string(program).substr(0, 4));
}

TEST_F(FileCalls, TypedNamesResolveAgainstTheFolderAndAreAnsweredWholeOrNotAtAll)
{
    struct Case {
        const char* what;
        std::vector<std::string> names;  // typed in order, each with OK
        const char* defaultExt;
        DWORD size;
        BOOL confirmed;
        std::string path;
    };
    std::string shortFolder = root + "/sub/";
    // The last two rows test the exact limit. "/new.qvs" adds 8 characters to the root, and the
    // terminating NUL needs one more, so root.size() + 8 fails and root.size() + 9 fits.
    const Case cases[] = {
        {"relative", {"new.qvs"}, "qvs", MAX_PATH, TRUE, root + "/new.qvs"},
        {"the default extension", {"new"}, "qvs", MAX_PATH, TRUE, root + "/new.qvs"},
        {"no extension for *", {"new"}, "*", MAX_PATH, TRUE, root + "/new"},
        {"absolute", {shortFolder + "x.qvs"}, "qvs", MAX_PATH, TRUE, shortFolder + "x.qvs"},
        {"a folder is entered", {"sub", "y"}, "qvs", MAX_PATH, TRUE, shortFolder + "y.qvs"},
        {"up and back", {"sub", "../z.qvs"}, "qvs", MAX_PATH, TRUE, root + "/z.qvs"},
        {"too long for the buffer", {"new.qvs"}, "qvs", DWORD(root.size() + 8), FALSE, ""},
        {"just fits", {"new.qvs"}, "qvs", DWORD(root.size() + 9), TRUE, root + "/new.qvs"},
    };
    for (const Case& c : cases) {
        for (const std::string& n : c.names)
            scriptAnswer(IDOK, n);
        // Zero filled, so a buffer the dialog leaves alone reads as the empty path that the
        // refused case expects.
        std::vector<char> file(c.size, 0);
        // Passing 0 drops the default overwrite prompt, so the queued answers serve the typed
        // names alone.
        BOOL confirmed = save(file.data(), c.size, c.defaultExt, 0);
        EXPECT_EQ(confirmed, c.confirmed) << c.what;
        EXPECT_EQ(std::string(file.data()), c.path) << c.what;
        if (!confirmed) {
            // The extended error separates a path that did not fit from a plain cancel.
            EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL)) << c.what;
        }
    }
}

TEST_F(FileCalls, ReplacingAFileIsAskedAndNoLeavesIt)
{
    struct Case {
        std::vector<int> answers;  // after "a" with OK: message box answers, then a final cancel
        BOOL confirmed;
    };
    // Yes confirms. No returns to the dialog, which then ends as cancelled. With no answer queued,
    // the question itself goes unconfirmed.
    const Case cases[] = {{{IDYES}, TRUE}, {{IDNO}, FALSE}, {{}, FALSE}};
    for (const Case& c : cases) {
        // Clears the records of the previous round, so that exactly one message box is counted per
        // case.
        resetWindowLayer();
        // "a" gains the default extension and becomes a.qvs, which the fixture has already
        // created.
        scriptAnswer(IDOK, "a");
        for (int a : c.answers)
            scriptAnswer(a);
        char file[MAX_PATH] = "";
        EXPECT_EQ(save(file, MAX_PATH, "qvs"), c.confirmed);
        ASSERT_EQ(messageBoxRecords().size(), 1u);
        EXPECT_EQ(messageBoxRecords()[0].text, "a.qvs already exists.\nDo you want to replace it?");
        // The mask keeps just the button set, so icon or default button flags do not affect the
        // comparison.
        EXPECT_EQ(messageBoxRecords()[0].type & MB_TYPEMASK, UINT(MB_YESNO));
        std::ifstream in(root + "/a.qvs");
        std::string kept;
        in >> kept;
        EXPECT_EQ(kept, "data") << "the dialog never writes";
    }
    // A new name asks nothing.
    resetWindowLayer();
    scriptAnswer(IDOK, "fresh");
    char file[MAX_PATH] = "";
    EXPECT_TRUE(save(file, MAX_PATH, "qvs"));
    EXPECT_TRUE(messageBoxRecords().empty());
}

}  // namespace
