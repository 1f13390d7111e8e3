#include "foundation/replace_file.h"

#include "foundation/binary_file.h"
#include "foundation/temporary_files.h"
#include "tests/foundation/file_size_limit.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ReplaceFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/replace-file-XXXXXX";
        folder = ::mkdtemp(pattern);
        target = folder + "/settings.txt";
        std::ofstream(target, std::ios::binary) << "old contents\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The names in the folder besides the target.
    int otherEntries() const
    {
        int n = 0;
        for (const auto& e : fs::directory_iterator(folder))
            n += e.path() != fs::path(target);
        return n;
    }

    std::string folder;
    std::string target;
};

int writeText(BinaryFile& f, const std::string& text)
{
    return f.write(text.data(), text.size()) == text.size() ? 0 : -1;
}

}  // namespace

TEST_F(ReplaceFileTest, NewContentsReplaceTheFileWhole)
{
    ::chmod(target.c_str(), 0600);
    std::string big(200000, 'x');  // more than the file's write buffer
    EXPECT_EQ(writeFileReplacing(target.c_str(), [&](BinaryFile& f) { return writeText(f, big); }), 0);
    EXPECT_EQ(readFile(target), big);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(otherEntries(), 0);

    std::string fresh = folder + "/new.txt";
    EXPECT_EQ(writeFileReplacing(fresh.c_str(), [](BinaryFile& f) { return writeText(f, "new\n"); }), 0);
    EXPECT_EQ(readFile(fresh), "new\n");
}

TEST_F(ReplaceFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    struct Case {
        const char* name;
        std::function<int()> replace;
        int expected;
    };
    const Case cases[] = {
        {"the writer reports an error",
         [&] { return writeFileReplacing(target.c_str(), [](BinaryFile& f) { return writeText(f, "half") == 0 ? 7 : 0; }); },
         7},
        {"the disk refuses the bytes",
         [&] {
             FileSizeLimit limit(1000);
             return writeFileReplacing(target.c_str(),
                                       [](BinaryFile& f) { return writeText(f, std::string(5000, 'y')); });
         },
         -1},
        {"the bytes fit but the last ones stay in the buffer until the end",
         [&] {
             FileSizeLimit limit(1000);
             return writeFileReplacing(target.c_str(), [](BinaryFile& f) {
                 for (int i = 0; i < 100; ++i)
                     writeText(f, "0123456789abcdefghij");  // 2000 bytes, all buffered
                 return 0;
             });
         },
         -1},
        {"the folder does not exist",
         [&] { return writeFileReplacing((folder + "/missing/settings.txt").c_str(), [](BinaryFile&) { return 0; }); },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.replace(), c.expected);
        EXPECT_EQ(readFile(target), "old contents\n");
        EXPECT_EQ(otherEntries(), 0);
    }
}

TEST_F(ReplaceFileTest, AThrowingWriterLeavesNoTemporaryFile)
{
    EXPECT_THROW(writeFileReplacing(target.c_str(),
                                    [](BinaryFile& f) -> int {
                                        writeText(f, "partial");
                                        throw std::bad_alloc();
                                    }),
                 std::bad_alloc);
    EXPECT_EQ(readFile(target), "old contents\n");
    EXPECT_EQ(otherEntries(), 0);
}

// Files replaced together appear only at the commit; those never committed
// (a failed write, a save abandoned) leave their targets and no temporaries.
TEST_F(ReplaceFileTest, ReplacementsTogetherAppearOnlyAtTheCommit)
{
    const std::string second = folder + "/second.txt";
    {
        FileReplacements files;
        EXPECT_EQ(files.write(target.c_str(), [](BinaryFile& f) { return writeText(f, "first\n"); }), 0);
        EXPECT_EQ(files.write((folder + "/missing/x.txt").c_str(), [](BinaryFile&) { return 0; }), -1);
        EXPECT_EQ(files.write(second.c_str(), [](BinaryFile& f) { return writeText(f, "half") == 0 ? 5 : 0; }), 5);
        EXPECT_EQ(files.write(second.c_str(), [](BinaryFile& f) { return writeText(f, "second\n"); }), 0);
        EXPECT_EQ(readFile(target), "old contents\n");
        EXPECT_FALSE(fs::exists(second));
        EXPECT_EQ(files.commit(), 0);
        EXPECT_EQ(files.commit(), 0);  // nothing left to replace
    }
    EXPECT_EQ(readFile(target), "first\n");
    EXPECT_EQ(readFile(second), "second\n");
    EXPECT_EQ(otherEntries(), 1);

    {
        FileReplacements abandoned;
        EXPECT_EQ(abandoned.write(target.c_str(), [](BinaryFile& f) { return writeText(f, "lost\n"); }), 0);
        std::string reserved;
        ASSERT_TRUE(abandoned.reserve(second.c_str(), &reserved));
        std::ofstream(reserved) << "lost too\n";
    }
    EXPECT_EQ(readFile(target), "first\n");
    EXPECT_EQ(readFile(second), "second\n");
    EXPECT_EQ(otherEntries(), 1);

    // A reserved file is filled by another writer and replaces its target
    // with the rest.
    FileReplacements files;
    std::string reserved;
    ASSERT_TRUE(files.reserve(second.c_str(), &reserved));
    EXPECT_EQ(fs::path(reserved).parent_path(), fs::path(folder));
    std::ofstream(reserved) << "filled elsewhere\n";
    EXPECT_FALSE(files.reserve((folder + "/missing/x.txt").c_str(), &reserved));
    EXPECT_EQ(files.commit(), 0);
    EXPECT_EQ(readFile(second), "filled elsewhere\n");
    EXPECT_EQ(otherEntries(), 1);
}

namespace {

// Runs the work in a child process; its exit status.
int inChild(const std::function<int()>& work)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

const char* signalFolder = nullptr;
volatile sig_atomic_t signalsTaken = 0, temporariesSeen = 0;

// As a plug-in's host would: ends the process at once, removing what is
// noted.
void endNow(int)
{
    removeTemporaryFiles();
    ::_exit(0);
}

// Counts the temporary files there when a signal is taken.
void countTemporaries(int)
{
    ++signalsTaken;
    if (DIR* d = ::opendir(signalFolder)) {
        while (dirent* e = ::readdir(d))
            temporariesSeen += e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 &&
                               std::strcmp(e->d_name, "..") != 0;
        ::closedir(d);
    }
}

}  // namespace

// A signal never finds a temporary file that would outlive the process: in
// a process that removes the noted files when a signal ends it, an end in
// the middle of writes leaves the targets as they were and those already
// replaced as they are now; where nothing removes them (a plug-in's copy of
// the engine), signals wait until the temporary files are gone.
TEST_F(ReplaceFileTest, ASignalMeetsNoTemporaryFileThatWouldOutliveIt)
{
    const std::string second = folder + "/second.txt", third = folder + "/third.txt";
    const int watchedEnd = inChild([&] {
        watchTemporaryFiles();
        std::signal(SIGUSR1, endNow);
        FileReplacements done;
        done.write(second.c_str(), [](BinaryFile& f) { return writeText(f, "second\n"); });
        done.commit();
        FileReplacements pending;
        pending.write(target.c_str(), [](BinaryFile& f) { return writeText(f, "lost\n"); });
        writeFileReplacing(third.c_str(), [](BinaryFile& f) {
            writeText(f, "lost");
            ::raise(SIGUSR1);
            return 0;
        });
        return 1;
    });
    EXPECT_EQ(watchedEnd, 0);
    EXPECT_EQ(readFile(target), "old contents\n");
    EXPECT_EQ(readFile(second), "second\n");
    EXPECT_FALSE(fs::exists(third));
    EXPECT_EQ(otherEntries(), 1);

    signalFolder = folder.c_str();
    const int unwatched = inChild([&] {
        std::signal(SIGUSR1, countTemporaries);
        writeFileReplacing(target.c_str(), [](BinaryFile& f) {
            ::raise(SIGUSR1);
            return writeText(f, "new\n");
        });
        FileReplacements files;
        files.write(third.c_str(), [](BinaryFile& f) { return writeText(f, "third\n"); });
        ::raise(SIGUSR1);
        files.commit();
        return signalsTaken == 2 && temporariesSeen == 0 ? 0 : 1;
    });
    EXPECT_EQ(unwatched, 0);
    EXPECT_EQ(readFile(target), "new\n");
    EXPECT_EQ(readFile(third), "third\n");
    EXPECT_EQ(otherEntries(), 2);
}

// Only regular files are replaced: a folder, a FIFO, a device or a link to
// one of them is refused untouched; a link to a regular file keeps being a
// link and its target gets the new contents.
TEST_F(ReplaceFileTest, OnlyRegularFilesAreReplacedAndLinksAreWrittenThrough)
{
    const std::string fifo = folder + "/fifo", sub = folder + "/sub";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(sub);
    const std::string links[][2] = {
        {folder + "/to_fifo", fifo}, {folder + "/to_sub", sub}, {folder + "/to_null", "/dev/null"},
        {folder + "/broken", folder + "/nowhere"}, {folder + "/to_target", target}};
    for (const auto& link : links)
        fs::create_symlink(link[1], link[0]);

    const struct {
        std::string path;
        int result;
        int error;
    } cases[] = {
        {fifo, -1, EINVAL},           {sub, -1, EISDIR},
        {"/dev/null", -1, EINVAL},    {links[0][0], -1, EINVAL},
        {links[1][0], -1, EINVAL},    {links[2][0], -1, EINVAL},
        {links[3][0], -1, EINVAL},    {links[4][0], 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_EQ(writeFileReplacing(c.path.c_str(), [](BinaryFile& f) { return writeText(f, "new\n"); }), c.result);
        if (c.result != 0) {
            EXPECT_EQ(errno, c.error);
        }
        FileReplacements files;
        EXPECT_EQ(files.write(c.path.c_str(), [](BinaryFile& f) { return writeText(f, "together\n"); }), c.result);
        EXPECT_EQ(files.commit(), 0);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_empty(sub));
    EXPECT_FALSE(fs::exists(folder + "/nowhere"));
    for (const auto& link : links)
        EXPECT_TRUE(fs::is_symlink(link[0])) << link[0];
    EXPECT_EQ(readFile(target), "together\n");
    // Nothing but the target, the FIFO, the folder and the links.
    EXPECT_EQ(otherEntries(), 2 + 5);
}
