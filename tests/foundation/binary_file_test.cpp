/*
 * Drives BinaryFile through real files and devices, and checks many results from outside the
 * class: written bytes are read back with standard streams and open descriptors are counted
 * through /proc, so an error shared by its own reader and writer cannot hide. Each test works on
 * its own file name, so tests do not disturb one another. A file is usually written, closed or
 * destroyed, and only then compared byte for byte. The use of /proc/self/fd and /dev/full ties
 * these tests to Linux.
 */
#include "foundation/binary_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The folder has to exist already, as nothing here creates it. The prefix keeps these files apart
// from others in the same folder.
std::string outputPath(const char* name)
{
    return std::string(TEST_OUTPUT_DIR) + "/binary_file_" + name;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file when
    // the function returns. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, so callers cannot tell a missing file
    // from an empty one.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The count takes in "." and ".." as well as the descriptor that opendir itself holds, so only the
// difference between two calls means anything.
size_t openDescriptorCount()
{
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

}  // namespace

TEST(BinaryFile, OpenModes)
{
    std::string missing = outputPath("missing");
    // A run leaves this file behind holding "x", so it has to go before the checks for a missing
    // file. The result is ignored because there may be nothing to remove.
    std::remove(missing.c_str());
    BinaryFile m(missing.c_str());
    EXPECT_NE(m.openRead(), 0);
    EXPECT_EQ(m.openAppend(), -1);
    EXPECT_FALSE(m.isOpen());

    // Read-write creates a missing file; a later append goes to its end.
    ASSERT_EQ(m.openReadWrite(), 0);
    EXPECT_EQ(m.write("abc", 3), 3u);
    m.close();
    // Three bytes are on disk by now, but size() answers 0 once the file is closed.
    EXPECT_EQ(m.size(), 0);
    ASSERT_EQ(m.openAppend(), 0);
    EXPECT_EQ(m.tell(), 3);
    m.write("de", 2);
    m.close();
    EXPECT_EQ(readFile(missing), "abcde");

    // Opening an existing file read-write keeps its contents and starts at the beginning, unlike
    // openWrite below.
    ASSERT_EQ(m.openReadWrite(), 0);
    // Zero filled, so the two bytes read next are followed by a terminator for the string
    // comparison.
    char buf[8] = {};
    EXPECT_EQ(m.read(buf, 2), 2u);
    EXPECT_STREQ(buf, "ab");
    m.close();

    ASSERT_EQ(m.openWrite(), 0);  // empties
    EXPECT_EQ(m.size(), 0);
    m.write("x", 1);
    EXPECT_EQ(m.size(), 1);
    m.close();
    EXPECT_EQ(readFile(missing), "x");

    ASSERT_EQ(m.openRead(), 0);
    EXPECT_EQ(m.write("y", 1), 0u);  // read-only
    // Asking for 8 bytes when 1 is left gives a short count of 1, and the next read gives 0 at the
    // end of the file.
    EXPECT_EQ(m.read(buf, 8), 1u);
    EXPECT_EQ(m.read(buf, 8), 0u);
    m.close();

    // Only regular files are opened to read, append or update: a folder, a
    // device and a FIFO nobody writes to are refused at once.
    const std::string fifo = outputPath("fifo");
    std::remove(fifo.c_str());
    // mkfifo fails when the path exists, hence the removal just before it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const char* path : {TEST_OUTPUT_DIR, "/dev/zero", fifo.c_str()}) {
        BinaryFile other(path);
        EXPECT_NE(other.openRead(), 0) << path;
        EXPECT_NE(other.openAppend(), 0) << path;
        EXPECT_NE(other.openReadWrite(), 0) << path;
        EXPECT_FALSE(other.isOpen());
    }
    std::remove(fifo.c_str());
    BinaryFile unnamed;
    EXPECT_NE(unnamed.openWrite(), 0);
    EXPECT_EQ(unnamed.read(buf, 1), 0u);
}

TEST(BinaryFile, MarkAndSeek)
{
    std::string path = outputPath("mark");
    writeFile(path, std::string(200, 'a') + "XYZ");
    BinaryFile f(path.c_str());
    ASSERT_EQ(f.openRead(), 0);
    char buf[100];
    f.read(buf, 100);
    // The mark is at 100, so an offset of 100 from it leads to 200, where "XYZ" starts.
    ASSERT_EQ(f.mark(), 0);
    ASSERT_EQ(f.seekFromMark(100), 0);
    EXPECT_EQ(f.tell(), 200);
    EXPECT_EQ(f.read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "XYZ");
    // 100 - 101 would be position -1, before the start of the file, so the seek is refused.
    EXPECT_EQ(f.seekFromMark(-101), -1);
    f.close();
    EXPECT_EQ(f.mark(), -1);
}

TEST(BinaryFile, ReadLine)
{
    std::string path = outputPath("lines");
    writeFile(path, "\r\nab\r\nc");
    BinaryFile f(path.c_str());
    ASSERT_EQ(f.openRead(), 0);
    char line[8];
    // The empty first line is skipped, so the answer is the length of "ab". The maximum of 7
    // leaves one byte of the buffer for the terminator.
    EXPECT_EQ(f.readLine(line, 7), 2);
    EXPECT_STREQ(line, "ab");
    // The last line counts even though no line end follows it.
    EXPECT_EQ(f.readLine(line, 7), 1);
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(f.readLine(line, 7), 0);
    EXPECT_STREQ(line, "");

    // A line longer than the maximum comes in pieces.
    writeFile(path, "abcdefgh\n");
    BinaryFile g(path.c_str());
    ASSERT_EQ(g.openRead(), 0);
    char small[4];
    EXPECT_EQ(g.readLine(small, 3), 3);
    EXPECT_STREQ(small, "abc");
    // This middle piece is "def"; the rest of the line, "gh", follows with a length of 2.
    EXPECT_EQ(g.readLine(small, 3), 3);
    EXPECT_EQ(g.readLine(small, 3), 2);
    EXPECT_STREQ(small, "gh");
}

TEST(BinaryFile, BigEndianValues)
{
    std::string path = outputPath("be");
    {
        // The inner block destroys this writer before the file is read back. There is no explicit
        // close, so destruction has to deliver the buffered bytes.
        BinaryFile f(path.c_str());
        ASSERT_EQ(f.openWrite(), 0);
        // Only the low byte is stored: 0x1ff becomes 0xff.
        f.writeByte(0x1ff);
        f.writeInt16BE(258);
        f.writeInt16BE(-2);
        f.writeInt32BE(0x01020304);
        f.writeInt32BE(-5);
        f.writeFloatBE(1.0f);
        f.writeFloatBE(-0.15625f);
    }
    // High byte first: 258 is 1 * 256 + 2, giving 1, 2; -2 is 0xfffe; -5 is 0xfffffffb. The floats
    // are their IEEE bit patterns, 0x3f800000 for 1.0 and 0xbe200000 for -0.15625.
    const std::vector<unsigned char> expected = {0xff, 1, 2, 255, 254, 1, 2, 3, 4, 255, 255, 255, 251,
                                                 63, 128, 0, 0, 0xbe, 0x20, 0, 0};
    std::string bytes = readFile(path);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);

    BinaryFile f(path.c_str());
    ASSERT_EQ(f.openRead(), 0);
    uint8_t b = 0;
    int16_t s = 0;
    int32_t i = 0;
    float x = 0;
    // The stored byte is 0xff, yet readBool gives 1 and not 255.
    f.readBool(&b);
    EXPECT_EQ(b, 1);
    f.readInt16BE(&s);
    EXPECT_EQ(s, 258);
    f.readInt16BE(&s);
    EXPECT_EQ(s, -2);
    f.readInt32BE(&i);
    EXPECT_EQ(i, 0x01020304);
    f.readInt32BE(&i);
    EXPECT_EQ(i, -5);
    f.readFloatBE(&x);
    EXPECT_EQ(x, 1.0f);
    f.readFloatBE(&x);
    EXPECT_EQ(x, -0.15625f);
    // i still holds -5 here, so a zero proves that the failed read stores a value.
    f.readInt32BE(&i);  // past the end: zero, not garbage
    EXPECT_EQ(i, 0);
}

TEST(BinaryFile, LittleEndianValues)
{
    std::string path = outputPath("le");
    {
        BinaryFile f(path.c_str());
        ASSERT_EQ(f.openWrite(), 0);
        f.writeInt16LE(258);
        f.writeInt16LE(-2);
        f.writeInt32LE(0x01020304);
        f.writeFloatLE(-0.15625f);
    }
    // Low byte first, so 258 becomes 2, 1 and the float's 0xbe200000 ends with its sign byte 0xbe.
    const std::vector<unsigned char> expected = {2, 1, 254, 255, 4, 3, 2, 1, 0, 0, 0x20, 0xbe};
    std::string bytes = readFile(path);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);

    BinaryFile f(path.c_str());
    ASSERT_EQ(f.openRead(), 0);
    int16_t s = 0;
    int32_t i = 0;
    float x = 0;
    f.readInt16LE(&s);
    EXPECT_EQ(s, 258);
    f.readInt16LE(&s);
    EXPECT_EQ(s, -2);
    f.readInt32LE(&i);
    EXPECT_EQ(i, 0x01020304);
    f.readFloatLE(&x);
    EXPECT_EQ(x, -0.15625f);
    f.readInt32LE(&i);  // past the end: zero
    EXPECT_EQ(i, 0);
}

TEST(BinaryFile, BufferedWritesShowImmediately)
{
    std::string path = outputPath("rw");
    BinaryFile f(path.c_str());
    ASSERT_EQ(f.openWrite(), 0);
    std::string big(100000, 'b');
    f.write("head", 4);
    EXPECT_EQ(f.tell(), 4);
    EXPECT_EQ(f.write(big.data(), big.size()), big.size());
    // The mark is at 4 + 100000 = 100004. Going back to it makes "TAIL" overwrite "tail", so the
    // size stays 100008.
    ASSERT_EQ(f.mark(), 0);
    f.write("tail", 4);
    EXPECT_EQ(f.size(), 100008);
    ASSERT_EQ(f.seekFromMark(0), 0);
    f.write("TAIL", 4);
    // f lives on the stack, so it is given 0 here; the heap object below gets 1 and is not touched
    // afterwards.
    f.destroy(0);
    std::string all = readFile(path);
    EXPECT_EQ(all.size(), 100008u);
    EXPECT_EQ(all.substr(0, 4), "head");
    EXPECT_EQ(all.substr(100004), "TAIL");

    BinaryFile* heap = new BinaryFile(path.c_str());
    ASSERT_EQ(heap->openReadWrite(), 0);
    heap->write("HEAD", 4);
    char buf[4];
    // Reading straight after writing goes on at position 4. A C stream would need a flush or seek
    // between the two, so callers rely on BinaryFile to handle the switch.
    EXPECT_EQ(heap->read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "bbbb");
    heap->destroy(1);
    EXPECT_EQ(readFile(path).substr(0, 4), "HEAD");

    // Resetting an open file closes it: its writes land and no descriptor is left behind.
    size_t descriptors = openDescriptorCount();
    BinaryFile r(path.c_str());
    ASSERT_EQ(r.openWrite(), 0);
    r.write("kept", 4);
    EXPECT_EQ(openDescriptorCount(), descriptors + 1);
    r.reset();
    EXPECT_FALSE(r.isOpen());
    EXPECT_EQ(r.fileName(), nullptr);
    EXPECT_EQ(readFile(path), "kept");
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST(BinaryFile, LostWritesAreReportedUpToTheClose)
{
    // /dev/full refuses every write: a small one waits in the buffer and is
    // lost at the close, a large one at once, and nothing goes in after it.
    BinaryFile full("/dev/full");
    // openWrite accepts a device, whereas the other three modes refuse /dev/zero in OpenModes.
    ASSERT_EQ(full.openWrite(), 0);
    EXPECT_EQ(full.write("abc", 3), 3u);
    EXPECT_EQ(full.writeError(), 0);
    EXPECT_EQ(full.close(), -1);
    // The error stays readable after the close, until the next open clears it.
    EXPECT_EQ(full.writeError(), ENOSPC);

    ASSERT_EQ(full.openWrite(), 0);
    EXPECT_EQ(full.writeError(), 0) << "a new open starts clean";
    std::string big(100000, 'x');
    EXPECT_LT(full.write(big.data(), big.size()), big.size());
    EXPECT_EQ(full.writeError(), ENOSPC);
    EXPECT_EQ(full.write("abc", 3), 0u);
    // The close also reports the loss that an earlier write has already shown.
    EXPECT_EQ(full.close(), -1);

    std::string path = outputPath("closed");
    BinaryFile fine(path.c_str());
    ASSERT_EQ(fine.openWrite(), 0);
    fine.write("abc", 3);
    EXPECT_EQ(fine.close(), 0);
    EXPECT_EQ(fine.close(), 0) << "closing a closed file";
}
