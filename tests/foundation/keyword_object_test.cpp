/*
 * Checks how an object reads its keywords from a scene stream, how it writes itself, and what both
 * rest on: the keyword registry and the escaping of quotes. The reading tests wrap their lines in
 * a Table, hand them to a StringTableStream and run commands either on the box directly or through
 * the stream's dispatch, which picks the object on top of its stack. Results show in the return
 * code, in box.width and in sceneMessage(), which the next command resets, so a message has to be
 * checked right after its command.
 */
#include "foundation/keyword_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "tests/foundation/keyword_fixture.h"

namespace {

// A table stream over lines given as strings.
struct Table {
    // The pointers in lines go into these strings, so text must not change once the constructor
    // has run.
    std::vector<std::string> text;
    std::vector<const char*> lines;
    explicit Table(std::vector<std::string> t) : text(std::move(t))
    {
        for (const std::string& s : text)
            lines.push_back(s.c_str());
        // setLines gets no count; the null pointer marks the end of the table.
        lines.push_back(nullptr);
    }
};

}  // namespace

TEST(KeywordObject, UnknownWordsAreSkippedTokenByToken)
{
    TestBox box;
    Table t({"bogus 1 2 3 width 8", "on"});
    StringTableStream s(&box);
    s.setLines(t.lines.data());
    EXPECT_EQ(box.processCommand(s), 0);
    EXPECT_EQ(box.width, 8.0);
    // The offset includes the blank after the word: 5 letters and 1 blank give 6. The tokens 1 2 3
    // are skipped too, but the message still names the first word that failed.
    EXPECT_STREQ(sceneMessage(), "Warning: Recovering from scene data error for command <<bogus>> for class <<Box>> at byte 6.");
    // Each command starts with an empty message and a fresh budget.
    EXPECT_EQ(box.processCommand(s), 0);
    // The offset starts again with each line, and no blank follows here, hence 2.
    EXPECT_STREQ(sceneMessage(), "Warning: Recovering from scene data error for command <<on>> for class <<Box>> at byte 2.");
    EXPECT_EQ(box.processCommand(s), 0);  // end of data
    EXPECT_STREQ(sceneMessage(), "");
}

TEST(KeywordObject, HundredthUnknownWordFailsTheCommand)
{
    TestBox box;
    std::string words;
    for (int i = 1; i <= 100; ++i)
        words += "w" + std::to_string(i) + " ";
    words += "width 3";
    Table t({words});
    StringTableStream s(&box);
    s.setLines(t.lines.data());
    EXPECT_EQ(box.processCommand(s), -1);
    // With their blanks, w1 to w9 take 3 bytes each, w10 to w99 take 4 and w100 takes 5: 27 + 360
    // + 5 = 392.
    EXPECT_STREQ(sceneMessage(), "Scene error: unknown command <<w100>> for class <<Box>> at byte 392.");
    EXPECT_EQ(box.width, 0.0);

    // 99 unknown words still reach the keyword.
    Table t99({words.substr(words.find("w2 "))});
    // Cutting the text at w2 leaves w2 to w100, one word below the limit.
    s.setLines(t99.lines.data());
    EXPECT_EQ(box.processCommand(s), 0);
    EXPECT_EQ(box.width, 3.0);
}

TEST(KeywordObject, HandlerFailuresAndEndTags)
{
    TestBox box;
    Table t({"width abc", "end Lid", "end Box"});
    StringTableStream s(&box);
    s.pushObject(&box);
    s.setLines(t.lines.data());
    EXPECT_EQ(s.processNextCommand(), -1);
    EXPECT_STREQ(sceneMessage(), "Error processing scene command <<width>> for class <<Box>> at byte 9.");
    // An end tag must name the class of the object on top. A wrong name fails and pops nothing, so
    // the depth is still 2 and the right tag can follow.
    EXPECT_EQ(s.processNextCommand(), -1);
    EXPECT_STREQ(sceneMessage(), "Error processing scene command <<end>> for class <<Box>> at byte 7.");
    EXPECT_EQ(s.depth(), 2);
    EXPECT_EQ(s.processNextCommand(), 0);
    EXPECT_EQ(s.depth(), 1);
    s.popObject();
    s.popObject();
    EXPECT_EQ(s.popObject(), 0);
    EXPECT_EQ(s.processNextCommand(), -1);
    EXPECT_STREQ(sceneMessage(), "Error processing command stack while loading scene.");

    // A stream without a root object: once the data pops the last object the
    // null root is on top, and the next command fails the same way.
    Table popped({"end Box width 1"});
    StringTableStream rootless(nullptr);
    rootless.pushObject(&box);
    rootless.setLines(popped.lines.data());
    // The command stops after the pop with width 1 still unread, so the next failure comes from
    // the null root and not from the end of the data.
    EXPECT_EQ(rootless.processNextCommand(), 0);
    EXPECT_EQ(rootless.depth(), 1);
    EXPECT_EQ(rootless.processNextCommand(), -1);
    EXPECT_STREQ(sceneMessage(), "Error processing command stack while loading scene.");
}

TEST(KeywordObject, EndOfDataEndsTheReadingLoop)
{
    TestBox box;
    Table empty({""});
    StringTableStream s(&box);
    s.setLines(empty.lines.data());
    // The command itself answers 0 at the end of the data ...
    EXPECT_EQ(box.processCommand(s), 0);
    // ... and the dispatch reports it, so a loop on 0 stops.
    Table t({"width 2"});
    s.setLines(t.lines.data());
    EXPECT_EQ(readAll(s), -3);
    EXPECT_EQ(box.width, 2.0);
    EXPECT_FALSE(s.isOpen());

    // The marker ends the data in the middle of a line, so width 6 is not applied.
    Table marker({"width 5 **EndOfStream** width 6"});
    s.setLines(marker.lines.data());
    EXPECT_EQ(readAll(s), -3);
    EXPECT_EQ(box.width, 5.0);
}

TEST(KeywordObject, LongTokensAndMessagesAreCut)
{
    TestBox box;
    std::string huge(2000, 'x');
    Table t({huge + " width 1"});
    StringTableStream s(&box);
    s.setLines(t.lines.data());
    EXPECT_EQ(box.processCommand(s), 0);
    EXPECT_EQ(std::strlen(sceneMessage()), 255u);
    // The fixed text before the word is 56 characters long, so a prefix of 60 shows the first four
    // x.
    EXPECT_EQ(std::string(sceneMessage()).substr(0, 60),
              "Warning: Recovering from scene data error for command <<" + std::string(4, 'x'));
    EXPECT_EQ(box.width, 1.0);
}

TEST(KeywordObject, WriteObjectWritesEndEvenOnFailure)
{
    TestBox box;
    box.failWriting = true;
    std::string path = std::string(TEST_OUTPUT_DIR) + "/keyword_fail.txt";
    BinaryFile f(path.c_str());
    ASSERT_EQ(f.openWrite(), 0);
    FileStream s(&box);
    s.setOutput(&f);
    EXPECT_EQ(box.writeObject(s), -1);
    // The failed write must still take the box off the stack, leaving just the root.
    EXPECT_EQ(s.depth(), 1);
    f.close();
    ASSERT_EQ(f.openRead(), 0);
    std::string text(static_cast<size_t>(f.size()), '\0');
    f.read(&text[0], text.size());
    EXPECT_NE(text.find(" end Box\n\n"), std::string::npos);
}

TEST(KeywordObject, RegisteringTwiceKeepsOneEntry)
{
    TestLid lid;
    Registry* r = lid.keywordRegistry();
    // The handlers differ in their result so that they are two distinct functions whose pointers
    // can be told apart.
    auto first = [](SceneStream&, KeywordObject*) { return 1; };
    auto second = [](SceneStream&, KeywordObject*) { return 2; };
    lid.registerKeyword("probe", first);
    EXPECT_EQ(lid.registerKeyword("probe", second), 0);
    RegEntry* e = r->find("probe");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->count, 2);
    EXPECT_EQ(reinterpret_cast<KeywordHandler>(e->value), static_cast<KeywordHandler>(second));
    // A null handler leaves the registered one in place.
    lid.registerKeyword("probe", nullptr);
    EXPECT_EQ(reinterpret_cast<KeywordHandler>(e->value), static_cast<KeywordHandler>(second));
}

TEST(KeywordObject, EscapeQuotes)
{
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain name", "plain name"},
        {"a\"b", "a\\\"b"},
        {"\"\"", "\\\"\\\""},
        {std::string(254, 'n') + "\"", std::string(254, 'n')},  // the escape does not fit
        {std::string(300, 'n'), std::string(255, 'n')},
    };
    for (const auto& c : cases) {
        // The zero fill supplies the terminator, as memcpy copies the characters alone.
        char buffer[512] = {};
        std::memcpy(buffer, c.in.data(), c.in.size());
        escapeQuotes(buffer);
        EXPECT_EQ(buffer, c.out) << c.in;
    }
    // The text fills all 6 bytes with its terminator. The added backslash needs a place, so the
    // last letter is dropped.
    char small[6] = "a\"bcd";
    escapeQuotes(small, sizeof small);
    EXPECT_STREQ(small, "a\\\"bc");
}
