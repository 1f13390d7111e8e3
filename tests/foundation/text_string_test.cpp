/*
 * Checks TextString, a text with an explicit count that may contain NUL characters, from
 * construction through copying, number parsing and comparison to splitting. The helpers turn texts
 * and arrays of them into standard strings, so that whole results can be compared at once. Most
 * tests run a table of inputs and expected values, and the split tests pass one array through
 * their cases to show that old elements do not leak into the next result. The last test changes
 * the process locale and LOCPATH and puts both back before it checks anything.
 */
#include "foundation/text_string.h"

#include "foundation/allocate.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// An empty text may have null data, which std::string does not accept even with length 0. Using
// count keeps characters after a NUL.
std::string str(const TextString& t) { return std::string(t.data ? t.data : "", static_cast<size_t>(t.count)); }

std::vector<std::string> strings(const GrowArray<TextString>& a)
{
    std::vector<std::string> out;
    for (const TextString& t : a)
        out.push_back(str(t));
    return out;
}

// Passes the length along, so that a NUL inside the string does not end the text early.
TextString text(const std::string& s) { return TextString(s.data(), static_cast<int32_t>(s.size())); }

}  // namespace

TEST(TextString, ConstructionCapacityAndStep)
{
    struct Case { size_t length; int32_t capacity, step; };
    // Capacity is the next multiple of 128 above the length, leaving room for the NUL: 127 fits in
    // 128, while 128 needs 256. The step is a quarter of the capacity, so 384 gives 96. An empty
    // text has capacity 0 and step 128.
    const Case cases[] = {{0, 0, 128}, {1, 128, 32}, {127, 128, 32}, {128, 256, 64}, {300, 384, 96}};
    for (const Case& c : cases) {
        std::string s(c.length, 'q');
        TextString t(s.c_str());
        EXPECT_EQ(t.count, static_cast<int32_t>(c.length));
        EXPECT_EQ(t.capacity, c.capacity) << c.length;
        EXPECT_EQ(t.step, c.step) << c.length;
        EXPECT_EQ(str(t), s);
    }
    TextString empty;
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.step, 128);
    EXPECT_TRUE(empty.isEmpty());

    TextString chars("abcde", 5);
    // Construction with a length follows another rule: five characters get capacity 10, with no
    // rounding to 128.
    EXPECT_EQ(chars.capacity, 10);
    EXPECT_EQ(str(chars), "abcde");
    TextString none("abc", 0);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.step, 10);

    // New elements of a text array are empty texts with step 128.
    GrowArray<TextString> array;
    array.setCount(3);
    EXPECT_EQ(array[2].step, 128);
    EXPECT_TRUE(array[2].isEmpty());
}

TEST(TextString, SubstringCopyAndCString)
{
    TextString t("abcdef");
    // Both ends are included, so 1 to 3 is three characters. A last index before the first gives
    // an empty text.
    EXPECT_EQ(str(t.substring(1, 3)), "bcd");
    EXPECT_TRUE(t.substring(2, 1).isEmpty());
    EXPECT_EQ(str(t.substring(-5, 99)), "abcdef");  // clamped to the text
    EXPECT_TRUE(t.substring(6, 9).isEmpty());

    char buffer[8] = "xxxxxxx";
    // The size counts the closing NUL: 1 leaves room for no character, 4 for three.
    t.copyTo(buffer, 1);
    EXPECT_STREQ(buffer, "");
    t.copyTo(buffer, 4);
    EXPECT_STREQ(buffer, "abc");
    t.copyTo(buffer, 8);
    EXPECT_STREQ(buffer, "abcdef");
    TextString().copyTo(buffer, 8);
    EXPECT_STREQ(buffer, "");

    char* c = t.newCString();
    EXPECT_STREQ(c, "abcdef");
    // The copy belongs to the caller and must be released, and that includes the one made from an
    // empty text.
    freeBlock(c);
    c = TextString().newCString();
    EXPECT_STREQ(c, "");
    freeBlock(c);
}

TEST(TextString, NumbersFromTheFirst255Characters)
{
    struct Case { std::string in; int32_t i; double d; };
    // Where the 255 character limit bites: after 255 zeros the "12" is not seen, and after 254
    // spaces just the 9 of "98" is. Integers out of range stop at INT_MAX or INT_MIN.
    const Case cases[] = {
        {"  42xyz", 42, 42.0},
        {"-7", -7, -7.0},
        {"3.5e2", 3, 350.0},
        {"\t2.25 rest", 2, 2.25},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {std::string(255, '0') + "12", 0, 0.0},
        {std::string(254, ' ') + "98", 9, 9.0},
        {std::string(300, '9'), INT_MAX, NAN},  // double checked below
        {"-99999999999", INT_MIN, -99999999999.0},
    };
    for (const Case& c : cases) {
        TextString t = text(c.in);
        EXPECT_EQ(t.toInt(), c.i) << c.in.substr(0, 20);
        if (!std::isnan(c.d)) {
            EXPECT_DOUBLE_EQ(t.toDouble(), c.d) << c.in.substr(0, 20);
        }
    }
    // The first 255 nines make about 1e255; reading the full 300 would give about 1e300.
    EXPECT_GT(text(std::string(300, '9')).toDouble(), 9e254);
    EXPECT_LT(text(std::string(300, '9')).toDouble(), 1e256);
}

TEST(TextString, Equals)
{
    EXPECT_TRUE(TextString("abc").equals(text("abc")));
    EXPECT_FALSE(TextString("abc").equals(TextString("abd")));
    EXPECT_FALSE(TextString("abc").equals(TextString("ab")));
    EXPECT_TRUE(TextString().equals(TextString("")));
    EXPECT_TRUE(text(std::string("a\0b", 3)).equals(text(std::string("a\0b", 3))));
    // The texts differ only after the NUL, so a comparison that stopped there would call them
    // equal.
    EXPECT_FALSE(text(std::string("a\0b", 3)).equals(text(std::string("a\0c", 3))));
}

TEST(TextString, SplitWords)
{
    struct Case { std::string in; std::vector<std::string> words; };
    // Space, tab and newline separate words; a carriage return stays part of its word.
    const std::vector<Case> cases = {
        {"  a\t\nb ", {"a", "b"}},
        {"one two  three", {"one", "two", "three"}},
        {"line\r\n", {"line\r"}},
        {"x\ry", {"x\ry"}},
        {"", {}},
        {" \t\n ", {}},
    };
    GrowArray<TextString> words;
    words.setCount(5);  // elements are reused, the count starts again at 0
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.in).splitWords(words), static_cast<int32_t>(c.words.size())) << c.in;
        EXPECT_EQ(strings(words), c.words) << c.in;
    }
}

TEST(TextString, SplitKeepsEmptyFields)
{
    struct Case { std::string in; const char* delimiters; std::vector<std::string> fields; };
    // Each character of the delimiter string separates by itself. Neighbouring delimiters enclose
    // an empty field, and an empty text is one empty field, whereas splitWords finds no words in
    // it.
    const std::vector<Case> cases = {
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {""}},
        {",", ",", {"", ""}},
        {"a;b,c", ",;", {"a", "b", "c"}},
        {"a b", ",", {"a b"}},
        {std::string("a\0b,c", 5), ",", {std::string("a\0b", 3), "c"}},  // NUL is no delimiter
    };
    GrowArray<TextString> fields;
    for (const Case& c : cases) {
        EXPECT_EQ(text(c.in).split(c.delimiters, fields), static_cast<int32_t>(c.fields.size()));
        EXPECT_EQ(strings(fields), c.fields);
    }
    EXPECT_EQ(TextString("k=v").split(fields, "="), 2);
    EXPECT_EQ(strings(fields), (std::vector<std::string>{"k", "v"}));
}

TEST(TextString, NumbersIgnoreTheProcessLocale)
{
    // A comma-decimal locale compiled into a temporary folder, when the
    // system can make one.
    char pattern[] = "/tmp/paths-locale-XXXXXX";
    // mkdtemp writes the final name into pattern, which therefore has to be a writable array.
    std::string folder = ::mkdtemp(pattern);
    std::string command = "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    const char* oldPath = std::getenv("LOCPATH");
    // Copied, because the setenv call below may invalidate the pointer that getenv returned.
    std::string savedPath = oldPath ? oldPath : "";
    std::string savedLocale = std::setlocale(LC_NUMERIC, nullptr);
    bool made = std::system(command.c_str()) == 0;
    ::setenv("LOCPATH", folder.c_str(), 1);
    bool switched = made && std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    // Both values are taken under the comma locale but checked after it is restored, so neither a
    // failed check nor the skip can leave it switched.
    double seen = switched ? TextString("2.5").toDouble() : 0.0;
    double plain = switched ? std::strtod("2.5", nullptr) : 0.0;
    std::setlocale(LC_NUMERIC, savedLocale.c_str());
    if (oldPath)
        ::setenv("LOCPATH", savedPath.c_str(), 1);
    else
        ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
    if (!switched)
        GTEST_SKIP() << "no comma-decimal locale can be made here";
    // With a decimal comma, strtod stops at the point and returns 2.
    EXPECT_EQ(plain, 2.0);  // the locale really reads a comma
    EXPECT_EQ(seen, 2.5);
}
