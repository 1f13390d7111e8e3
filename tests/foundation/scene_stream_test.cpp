/*
 * Writes keyword objects through file, string table and host handle streams, reads them back and
 * compares the result with the source object or a golden file. Going out, an object prints itself
 * into a stream that has an output set. Coming back, readAll drives a stream whose root is an
 * empty TestShelf, and the rebuilt boxes turn up in shelf.boxes. readToken answers 0 for a token,
 * -1 for damaged data and -3 at the end of data. Working files go to TEST_OUTPUT_DIR, where a name
 * used twice is overwritten.
 */
#include "foundation/scene_stream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale.h>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "host/host_memory.h"
#include "host/host_session.h"
#include "tests/foundation/keyword_fixture.h"

namespace {

std::string outputPath(const std::string& name)
{
    return std::string(TEST_OUTPUT_DIR) + "/scene_stream_" + name;
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line endings as they are on disk. A missing file gives an empty string
    // instead of a failure, so the caller's comparison is what reports it.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string writeToFile(KeywordObject& object, const std::string& name)
{
    std::string path = outputPath(name);
    BinaryFile f(path.c_str());
    EXPECT_EQ(f.openWrite(), 0);
    FileStream s(&object);
    s.setOutput(&f);
    object.writeObject(s);
    // The text may still sit in the file's buffer, so the file must be closed before it is read
    // back.
    f.close();
    return readFile(path);
}

// A file stream over the given bytes.
struct FileSource {
    // Declared before file, so the path text outlives the BinaryFile that was given a pointer to
    // it.
    std::string path;
    BinaryFile file;
    FileStream stream;
    FileSource(const std::string& name, const std::string& bytes, KeywordObject* root = nullptr)
        : path(outputPath(name)), file(nullptr), stream(root)
    {
        writeFile(path, bytes);
        file.~BinaryFile();
        new (&file) BinaryFile(path.c_str());
        EXPECT_EQ(file.openRead(), 0);
        stream.setInput(&file);
    }
};

// Collects tokens until the first nonzero result. The end of data and an error both just stop the
// list, so a caller that must tell them apart has to call readToken itself.
std::vector<std::string> allTokens(SceneStream& s, int length = 2000)
{
    std::vector<std::string> tokens;
    std::vector<char> buffer(static_cast<size_t>(length));
    // The cap ends the test if a faulty stream keeps returning tokens without reaching an end.
    for (int i = 0; i < 100000; ++i) {
        int r = s.readToken(buffer.data(), length);
        if (r != 0)
            break;
        tokens.push_back(buffer.data());
    }
    return tokens;
}

// Compares name, width, position and lids; the colour is left out. The size check must come first,
// since the loop indexes both lid lists by the length of the first.
void expectSameBox(const TestBox& a, const TestBox& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.at, b.at);
    ASSERT_EQ(a.lids.size(), b.lids.size());
    for (size_t i = 0; i < a.lids.size(); ++i) {
        EXPECT_EQ(a.lids[i]->label, b.lids[i]->label);
        EXPECT_EQ(a.lids[i]->count, b.lids[i]->count);
    }
}

// The object written through a table stream: its literal lines.
std::vector<std::string> tableLiterals(KeywordObject& object)
{
    std::vector<std::string> literal;
    FILE* out = std::tmpfile();
    // ASSERT_NE would not compile in a function that returns a value, hence the check followed by
    // an early return.
    EXPECT_NE(out, nullptr);
    if (!out)
        return literal;
    StringTableStream writer(&object);
    writer.setOutputs(out, nullptr);
    object.writeObject(writer);
    std::fflush(out);
    std::rewind(out);
    char lineText[512];
    // fgets keeps the newline, so entries end in a quote, a comma and the newline. A line of 512
    // characters or more would be split over two entries and upset the callers' counts.
    while (std::fgets(lineText, sizeof lineText, out))
        literal.push_back(lineText);
    std::fclose(out);
    return literal;
}

}  // namespace

TEST(FileStream, NestedObjectMatchesGoldenAndRoundTrips)
{
    std::unique_ptr<TestBox> box(makeSampleBox());
    std::string written = writeToFile(*box, "golden.txt");
    EXPECT_EQ(written, readFile(std::string(TEST_DATA_DIR) + "/keyword/box.txt"));
    EXPECT_EQ(written.find('\r'), std::string::npos);

    TestShelf shelf;
    FileSource source("golden_read.txt", written, &shelf);
    // -3 means the reader came to the end of the data without stopping on an error.
    EXPECT_EQ(readAll(source.stream), -3);
    ASSERT_EQ(shelf.boxes.size(), 1u);
    // Writing the rebuilt box again and comparing bytes also covers fields that no single check
    // here names.
    EXPECT_EQ(writeToFile(*shelf.boxes[0], "golden_again.txt"), written);
}

TEST(FileStream, HandWrittenFileReads)
{
    TestShelf shelf;
    FileSource source("messy.txt", readFile(std::string(TEST_DATA_DIR) + "/keyword/messy.txt"), &shelf);
    std::vector<std::string> messages;
    EXPECT_EQ(readAll(source.stream, &messages), -3);
    ASSERT_EQ(shelf.boxes.size(), 1u);
    TestBox& box = *shelf.boxes[0];
    EXPECT_EQ(box.name, "two words");
    EXPECT_EQ(box.width, 4.0);
    ASSERT_EQ(box.lids.size(), 1u);
    EXPECT_EQ(box.lids[0]->count, 1);
    EXPECT_EQ(box.lids[0]->label, "say \"hi\"");
    ASSERT_EQ(messages.size(), 1u);
    // A find result of 0 means the message starts with this text; whatever follows it is left
    // open. The unknown command costs one warning, and reading still goes on to the end.
    EXPECT_EQ(messages[0].find("Warning: Recovering from scene data error for command <<bogus>> for class <<Box>>"), 0u);
}

TEST(FileStream, CommentsAndBlankLinesOnlyEndAtOnce)
{
    FileSource source("comments.txt", readFile(std::string(TEST_DATA_DIR) + "/keyword/comments_only.txt"));
    char t[256];
    // With nothing but comments and blank lines, the first call runs straight to the end and
    // closes the stream. Asking again repeats -3.
    EXPECT_EQ(source.stream.readToken(t, sizeof t), -3);
    EXPECT_FALSE(source.stream.isOpen());
    EXPECT_EQ(source.stream.readToken(t, sizeof t), -3);
}

TEST(FileStream, TokensAcrossChunkEnds)
{
    const int chunk = FileStream::kChunkSize;
    // Every split of a quoted string with an escaped quote, a bare word and a
    // comment around the chunk end reads as if the file were read at once.
    const std::string piece = "\"ab\\\"c d\" word # note \"x\n \"\" last";
    // The quote in the comment opens no string, and the pair of quotes counts as a token of length
    // zero rather than as nothing.
    const std::vector<std::string> expected = {"ab\"c d", "word", "", "last"};
    // The piece has 33 characters, so the 34 starts run from a piece that ends exactly at the
    // chunk end to one that begins right after it.
    for (int start = chunk - static_cast<int>(piece.size()); start <= chunk; ++start) {
        std::string bytes(static_cast<size_t>(start), ' ');
        // A one-letter token at byte 0 makes the stream begin reading in the first chunk. It is
        // taken off the list again before the comparison.
        bytes[0] = 'a';
        bytes[1] = ' ';
        bytes += piece;
        FileSource source("split.txt", bytes);
        std::vector<std::string> tokens = allTokens(source.stream);
        ASSERT_FALSE(tokens.empty());
        tokens.erase(tokens.begin());
        EXPECT_EQ(tokens, expected) << "start " << start;
    }

    // A token starting at byte 49,998 and a long token across the end.
    std::string bytes(49998, '\n');
    bytes += "keyword 12";
    FileSource at("at49998.txt", bytes);
    EXPECT_EQ(allTokens(at.stream), (std::vector<std::string>{"keyword", "12"}));
    // The text has 49,998 + 10 = 50,008 bytes, and after the last token the position is the index
    // of the final byte, 50,007.
    EXPECT_EQ(at.stream.bytePosition(), static_cast<int32_t>(bytes.size()) - 1);

    std::string longWord(3000, 'L');
    bytes = std::string(chunk - 10, ' ') + longWord + " x";
    FileSource cut("long.txt", bytes);
    // The caller's buffer is larger than the 3,000 letter word, so the stream's own token buffer
    // sets the limit. Letters beyond it are dropped and do not come back as a second token.
    std::vector<std::string> tokens = allTokens(cut.stream, 4000);
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0], std::string(FileStream::kTokenBufferSize, 'L'));
    EXPECT_EQ(tokens[1], "x");
}

TEST(FileStream, ReadBytesAndPositions)
{
    std::string bytes = "bin 4 " + std::string(60000, 'z') + " after";
    FileSource source("bytes.txt", bytes);
    char t[256];
    ASSERT_EQ(source.stream.readToken(t, sizeof t), 0);
    EXPECT_EQ(source.stream.bytePosition(), 3);
    ASSERT_EQ(source.stream.readToken(t, sizeof t), 0);
    std::vector<char> block(60000);
    // Reading the token "4" also used up the space behind it, so the raw block starts exactly at
    // the first z.
    ASSERT_EQ(source.stream.readBytes(block.data(), 60000), 0);
    EXPECT_EQ(std::string(block.begin(), block.end()), std::string(60000, 'z'));
    ASSERT_EQ(source.stream.readToken(t, sizeof t), 0);
    EXPECT_STREQ(t, "after");
    EXPECT_EQ(source.stream.readBytes(block.data(), 1), -1);
    char small[4];
    FileSource cutSource("cut.txt", "abcdef");
    // The length counts the terminating NUL: four bytes leave room for "abc", and the word is cut
    // without an error.
    ASSERT_EQ(cutSource.stream.readToken(small, sizeof small), 0);
    EXPECT_STREQ(small, "abc");
}

TEST(SceneStream, TypedReaders)
{
    FileSource source("typed.txt", "on off 7 x 12q -2.5e1 1 2 3 4 0.5 7 9 q 18446744073709551615");
    SceneStream& s = source.stream;
    // An odd start value, so that a reader which reports success without storing shows up.
    int32_t i = -9;
    EXPECT_EQ(s.readInt(&i), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(s.readInt(&i), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(s.readInt(&i), 0);
    EXPECT_EQ(i, 7);
    // The token "x" is not a number: i keeps its 7, yet the token is used up, so the next call
    // sees "12q" and takes the leading 12.
    EXPECT_EQ(s.readInt(&i), -1);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(s.readInt(&i), 0);
    EXPECT_EQ(i, 12);
    double d = 0;
    EXPECT_EQ(s.readDouble(&d), 0);
    EXPECT_EQ(d, -25.0);
    float f[4] = {9, 9, 9, 9};
    EXPECT_EQ(s.readFloats(f, 3), 0);
    EXPECT_EQ(f[2], 3.0f);
    // Three floats were asked for, so the fourth element must keep its 9.
    EXPECT_EQ(f[3], 9.0f);
    Vec2 v;
    EXPECT_EQ(s.readVec2(&v), 0);
    EXPECT_EQ(v, Vec2(4.0, 0.5));
    Vec3 w(0, 0, 0);
    EXPECT_EQ(s.readVec3(&w), -1);  // stops at the first failure
    // 7 and 9 were stored before "q" failed, and z keeps its 0. A failed vector read can therefore
    // leave a partly changed value.
    EXPECT_EQ(w, Vec3(7, 9, 0));
    unsigned long u = 0;
    EXPECT_EQ(s.readULong(&u), 0);
    // The largest 64-bit value, which a reader going through a signed type or a double could not
    // return exactly.
    EXPECT_EQ(u, 18446744073709551615ul);
    // The typed readers turn the -3 of readToken into -1, so their callers cannot tell the end
    // from a bad number.
    EXPECT_EQ(s.readInt(&i), -1);  // end of data
}

// Sets the process locale to one with a decimal comma: an installed one, else
// one generated with localedef into the test output folder. False when neither works.
bool setCommaLocale()
{
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n))
            return true;
    std::string folder = std::string(TEST_OUTPUT_DIR) + "/locales";
    // A locale folder left by an earlier run is used again, as localedef runs only when the folder
    // test fails.
    std::string command = "mkdir -p '" + folder + "' && (test -d '" + folder +
                          "/de_DE.UTF-8' || localedef -i de_DE -f UTF-8 '" + folder +
                          "/de_DE.UTF-8') >/dev/null 2>&1 </dev/null";
    if (std::system(command.c_str()) != 0)
        return false;
    // The C library looks up LOCPATH when a locale is loaded, so it must be set before the call
    // below.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(SceneStream, NumbersIgnoreTheProcessLocale)
{
    if (!setCommaLocale())
        GTEST_SKIP() << "no decimal-comma locale can be had";
    char probe[16];
    // Proves that the comma is really in force; otherwise the checks below would pass without
    // testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");

    TestBox box;
    box.width = 1.5;
    box.at = Vec3(0.25, -2.75, 1e3);
    box.color[0] = 0.5f;
    std::string text = writeToFile(box, "locale.txt");
    EXPECT_NE(text.find("width 1.500000"), std::string::npos);
    EXPECT_NE(text.find("color 0.500000 0.000000"), std::string::npos);
    EXPECT_NE(text.find("at 0.250000 -2.750000 1000.000000"), std::string::npos);
    TestShelf shelf;
    FileSource source("locale_read.txt", text, &shelf);
    EXPECT_EQ(readAll(source.stream), -3);
    ASSERT_EQ(shelf.boxes.size(), 1u);
    EXPECT_EQ(shelf.boxes[0]->width, 1.5);
    EXPECT_EQ(shelf.boxes[0]->color[0], 0.5f);
    // Exact equality holds because 0.25, -2.75 and 1000 lose nothing in six decimals.
    EXPECT_EQ(shelf.boxes[0]->at, box.at);
    // The locale belongs to the whole process, so later tests would otherwise run with a decimal
    // comma.
    std::setlocale(LC_ALL, "C");
}

TEST(SceneStream, WriteHexAndFormatHelpers)
{
    TestBox box;
    FileStream s(&box);
    const unsigned char bytes[] = {0x00, 0x7f, 0xab, 0xff};
    EXPECT_EQ(s.writeHex(bytes, 4), 0);
    EXPECT_STREQ(s.lineBuffer(), "007fabff");
    std::vector<unsigned char> big(30000, 0x11);
    // 30,000 bytes need 60,000 digits. The line stops at 49,998 characters, which is 24,999 whole
    // bytes, and the cut is reported as -1.
    EXPECT_EQ(s.writeHex(big.data(), 30000), -1);
    EXPECT_EQ(std::strlen(s.lineBuffer()), 49998u);

    // formatLine starts the line afresh, so the hex digits are gone. The append calls then add to
    // its end, each putting a space in front.
    s.formatLine("%s", "v");
    s.appendInt(-12);
    s.appendFloat(0.1);
    s.appendFloat(-1234567.0000005);
    // Printed without an exponent this value has 301 digits before the point, far more than a
    // small number buffer would hold.
    s.appendFloat(2.5e300);
    s.appendQuoted("a\"b");
    char expected[512];
    std::snprintf(expected, sizeof expected, "v -12 %f %f %f \"a\\\"b\"", 0.1, -1234567.0000005, 2.5e300);
    EXPECT_STREQ(s.lineBuffer(), expected);
    EXPECT_EQ(s.lineEnd() - s.lineBuffer(), static_cast<long>(std::strlen(s.lineBuffer())));
}

TEST(StringTableStream, RoundTripThroughTableLines)
{
    std::unique_ptr<TestBox> box(makeSampleBox());
    box->name = "Crate A";  // the table form keeps no escapes
    std::vector<std::string> literal = tableLiterals(*box);
    ASSERT_EQ(literal.size(), 14u);
    EXPECT_EQ(literal[0], " \"begin Box\",\n");
    EXPECT_EQ(literal[1], "  \"name \\\"Crate A\\\"\",\n");
    EXPECT_EQ(literal[5], "  \"begin Lid\",\n");
    EXPECT_EQ(literal[6], "   \"label \\\"top\\\"\",\n");

    // Decode the literals into a table and read it back.
    std::vector<std::string> lines;
    for (const std::string& l : literal) {
        std::string body = l.substr(l.find('"') + 1);
        // Drops the closing quote, the comma and the newline. With the escapes undone below, the
        // second literal becomes: name "Crate A".
        body = body.substr(0, body.size() - 3);
        std::string decoded;
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '\\' && i + 1 < body.size())
                ++i;
            decoded += body[i];
        }
        lines.push_back(decoded);
    }
    // The pointers are taken once lines is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    std::vector<const char*> table;
    for (const std::string& l : lines)
        table.push_back(l.c_str());
    table.push_back(nullptr);
    TestShelf shelf;
    StringTableStream reader(&shelf);
    ASSERT_EQ(reader.setLines(table.data()), 0);
    EXPECT_TRUE(reader.hasMoreLines());
    EXPECT_EQ(readAll(reader), -3);
    EXPECT_FALSE(reader.hasMoreLines());
    ASSERT_EQ(shelf.boxes.size(), 1u);
    expectSameBox(*box, *shelf.boxes[0]);
    EXPECT_EQ(tableLiterals(*shelf.boxes[0]), literal);  // byte for byte

    char lineText[8];
    const char* none[] = {nullptr};
    // A table whose first entry is the closing null has no lines and is refused.
    EXPECT_EQ(reader.setLines(none), -1);
    EXPECT_FALSE(reader.hasMoreLines());
    EXPECT_EQ(reader.writeBytes("x", 1), -1);
    EXPECT_EQ(reader.readBytes(lineText, 1), -1);
}

TEST(StringTableStream, TokenRules)
{
    // An unclosed quote yields no token, so "open d" vanishes. A backslash does not protect a
    // quote here: the third line gives x with its backslash, then y with a quote, then e. The
    // empty line ends the reading, so "after" is not reached although the table goes on.
    const char* table[] = {"a \"b c\" #rest", "\"open d", "\"x\\\"y\" e", "", "after", nullptr};
    StringTableStream s(nullptr);
    s.setLines(table);
    EXPECT_EQ(allTokens(s), (std::vector<std::string>{"a", "b c", "x\\", "y\"", "e"}));
    EXPECT_FALSE(s.hasMoreLines());
}

TEST(HandleStream, RoundTripGrowthAndEndMarker)
{
    HostSession session;
    std::unique_ptr<TestBox> box(makeSampleBox());
    std::string golden = readFile(std::string(TEST_DATA_DIR) + "/keyword/box.txt");

    // The stream shares the handle with an eight byte prefix, which has to survive both the growth
    // and the final trimming.
    const PF_HandleSize offset = 8;
    PF_Handle h = hostNewHandle(offset + 100);
    ASSERT_NE(h, nullptr);
    std::memcpy(hostLockHandle(h), "FLATsize", 8);
    hostUnlockHandle(h);
    {
        HandleStream w(box.get());
        ASSERT_EQ(w.setOutput(h, offset), 0);
        box->writeObject(w);
        // Growth comes in steps of the free space the handle first had.
        EXPECT_EQ((hostHandleSize(h) - offset - 100) % 100, 0u);
        EXPECT_GT(hostHandleSize(h), golden.size());
        EXPECT_EQ(w.finish(), 0);
        // The end marker " **EndOfStream**" with its newline is 17 characters long.
        EXPECT_EQ(w.writePosition(), offset + golden.size() + 17);
    }
    // The writer holds a lock while it lives, so the count is read after its scope has closed.
    EXPECT_EQ(hostMemoryLockCount(h), 0);
    // finish trims the handle to the text, the marker and one closing NUL, giving back the unused
    // part of the last growth step.
    ASSERT_EQ(hostHandleSize(h), offset + golden.size() + 17 + 1);
    const char* bytes = static_cast<const char*>(hostLockHandle(h));
    EXPECT_EQ(std::string(bytes, 8), "FLATsize");
    EXPECT_EQ(std::string(bytes + offset, golden.size()), golden);
    EXPECT_EQ(std::string(bytes + offset + golden.size(), 18), std::string(" **EndOfStream**\n") + '\0');
    hostUnlockHandle(h);

    TestShelf shelf;
    {
        HandleStream r(&shelf);
        ASSERT_EQ(r.setInput(h, offset), 0);
        EXPECT_TRUE(r.isOpen());
        EXPECT_EQ(readAll(r), -3);
        EXPECT_FALSE(r.isOpen());
        char t[8];
        EXPECT_EQ(r.readToken(t, sizeof t), -3);
    }
    ASSERT_EQ(shelf.boxes.size(), 1u);
    expectSameBox(*box, *shelf.boxes[0]);
    EXPECT_EQ(writeToFile(*shelf.boxes[0], "handle_again.txt"), golden);  // byte for byte
    hostDisposeHandle(h);
}

TEST(HandleStream, GrowsByTheFirstFreeSpace)
{
    HostSession session;
    PF_Handle h = hostNewHandle(1010);
    TestBox box;
    HandleStream w(&box);
    ASSERT_EQ(w.setOutput(h, 10), 0);
    std::vector<PF_HandleSize> sizes;
    for (int i = 0; i < 300; ++i) {
        w.formatLine("line %d\n", i);
        w.writeLine();
        if (sizes.empty() || sizes.back() != hostHandleSize(h))
            sizes.push_back(hostHandleSize(h));
    }
    ASSERT_GT(sizes.size(), 2u);
    // 1010 bytes less the offset of 10 leave 1000 free, so the sizes go 1010, 2010, 3010. The 300
    // lines hold 2,590 characters of text, enough for two growths.
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(sizes[i], 1010u + 1000u * i);
    w.finish();
    EXPECT_EQ(hostHandleSize(h), w.writePosition() + 1);
    // The write position stands on the closing NUL, so the marker is the 17 characters just before
    // it.
    std::string tail(static_cast<const char*>(hostLockHandle(h)) + w.writePosition() - 17, 17);
    hostUnlockHandle(h);
    EXPECT_EQ(tail, " **EndOfStream**\n");
    hostDisposeHandle(h);
}

TEST(HandleStream, FailsCleanly)
{
    TestBox box;
    {
        // No host command: nothing can be locked.
        HandleStream s(&box);
        EXPECT_EQ(s.setInput(nullptr, 0), -1);
        EXPECT_FALSE(s.isOpen());
        char t[8];
        EXPECT_EQ(s.readToken(t, sizeof t), -3);
        EXPECT_EQ(s.setOutput(nullptr, 0), -1);
        // formatLine merely fills the line buffer and works without an output. The missing memory
        // shows when writeLine tries to store the text, and then as an exception, not a return
        // code.
        s.formatLine("x");
        EXPECT_THROW(s.writeLine(), BadAllocation);
    }
    HostSession session;
    PF_Handle h = hostNewHandle(20);
    std::memcpy(hostLockHandle(h), "a \"q\\\"x\"\n\n# c\nb", 15);
    hostUnlockHandle(h);
    {
        HandleStream s(&box);
        ASSERT_EQ(s.setInput(h, 0), 0);
        // Unlike the table form, a handle stream honours the escaped quote and passes over an
        // empty line.
        EXPECT_EQ(allTokens(s), (std::vector<std::string>{"a", "q\"x", "b"}));
        char raw[4];
        EXPECT_EQ(s.readBytes(raw, 1), -3);
        // Setting the input again starts over at the given offset, even after the end was reached.
        ASSERT_EQ(s.setInput(h, 0), 0);
        EXPECT_EQ(s.readBytes(raw, 2), 0);
        EXPECT_EQ(std::string(raw, 2), "a ");
        EXPECT_EQ(s.bytePosition(), 2);
        // A handle with no room to grow.
        HandleStream full(&box);
        // An offset equal to the handle's size leaves no free space, so the growth step is zero
        // and the first line cannot be stored.
        ASSERT_EQ(full.setOutput(h, 20), 0);
        full.formatLine("x");
        EXPECT_THROW(full.writeLine(), BadAllocation);
        // One lock for the reader and one for the writer, both on the same handle.
        EXPECT_EQ(hostMemoryLockCount(h), 2);
    }
    EXPECT_EQ(hostMemoryLockCount(h), 0);
    hostDisposeHandle(h);
}

TEST(FileStream, LostWritesAndEndlessZerosFail)
{
    // Written to a full device: the loss shows once the file is flushed, or
    // at once for output beyond the file's buffer.
    std::unique_ptr<TestBox> box(makeSampleBox());
    // On Linux this device opens normally but refuses written data as if the disk had no space
    // left.
    BinaryFile full("/dev/full");
    ASSERT_EQ(full.openWrite(), 0);
    FileStream writer(box.get());
    writer.setOutput(&full);
    box->writeObject(writer);
    EXPECT_FALSE(writer.writeFailed()) << "still in the file's buffer";
    EXPECT_EQ(full.close(), -1);
    // The stream still learns of the failure after the file was closed, so writeFailed is worth
    // asking after close, not before.
    EXPECT_TRUE(writer.writeFailed());

    ASSERT_EQ(full.openWrite(), 0);
    FileStream lines(nullptr);
    lines.setOutput(&full);
    int failed = 0;
    // 2,000 lines of at least 63 characters make 126,000 bytes, meant to outgrow the file's
    // buffer; the loop ends at the first reported failure.
    for (int i = 0; i < 2000 && failed == 0; ++i) {
        lines.formatLine("line %d of a long text that does not fit the buffer of the file\n", i);
        failed = lines.writeLine() != 0;
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(lines.writeFailed());
    full.close();

    // A file of nothing but zeros: an error, not a token that runs on.
    const std::string zeroPath = outputPath("zeros.txt");
    {
        std::ofstream out(zeroPath, std::ios::binary);
        out << std::string(1 << 20, '\0');
    }
    BinaryFile zeros(zeroPath.c_str());
    ASSERT_EQ(zeros.openRead(), 0);
    TestShelf shelf;
    FileStream reader(&shelf);
    reader.setInput(&zeros);
    char t[256];
    EXPECT_EQ(reader.readToken(t, sizeof t), -1);
    EXPECT_EQ(readAll(reader), -1);
    EXPECT_NE(std::string(sceneMessage()).find("Scene error"), std::string::npos) << sceneMessage();

    // A NUL inside a word or a quoted string ends that token as damaged; the
    // text after it still reads.
    FileSource source("nul.txt", std::string("begin\0 \"two\0words\" # note\0\nend", 30));
    // The calls go: "begin" damaged, "two" damaged, then the rest of the quoted string as a bare
    // word that keeps its closing quote, then the NUL in the comment as an error, then "end".
    EXPECT_EQ(source.stream.readToken(t, sizeof t), -1);
    EXPECT_EQ(source.stream.readToken(t, sizeof t), -1);
    EXPECT_EQ(source.stream.readToken(t, sizeof t), 0);
    EXPECT_STREQ(t, "words\"");
    EXPECT_EQ(source.stream.readToken(t, sizeof t), -1);
    EXPECT_EQ(source.stream.readToken(t, sizeof t), 0);
    EXPECT_STREQ(t, "end");
}
