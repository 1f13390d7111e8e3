// The PDF container of the vector artwork reader: every way of storing the
// private data that the reader follows gives exactly the items of the same
// content read from a PostScript-based file; damaged containers are refused
// with status 2 and never allocate what the file cannot hold.

#include "formats/illustrator/ai_parser.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_x.h"
#include "tests/formats/ai_fixtures.h"
#include "tests/formats/model_fixtures.h"

namespace {

using ai_fixtures::PdfOptions;

// Three objects over several lines, with colours, a group and a layer.
const std::string kContent =
    "%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n(Art) Ln\n"
    "0 1 1 0 k\n0 0 m\n100 0 l\n100 100 l\n0 100 l\nf\n"
    "u\n0 0 1 0 K\n200 0 m\n300 0 l\n250 80 290 120 200 100 c\nS\n210 10 m\n220 10 l\n220 20 l\nS\nU\n"
    "0.5 g\n0 200 m\n50 250 0 300 v\n-50 250 l\nb\nLB\n%AI5_EndLayer--\n";

struct Outcome {
    bool ok;
    int32_t status;
    std::string items;
};

struct Case {
    const char* what;
    PdfOptions options;
};

// Options changed from the defaults by set.
template <class Set>
PdfOptions with(Set set)
{
    PdfOptions o;
    set(o);
    return o;
}

Outcome readBytes(const std::string& bytes, const char* name)
{
    SceneX scene;
    AIParser parser(&scene);
    std::string path = model_fixtures::writeFile(name, bytes);
    parser.setFilePath(path.c_str());
    Outcome o;
    o.ok = parser.parseFile(false, nullptr, 0, false);
    o.status = parser.status();
    o.items = ai_fixtures::summary(parser);
    return o;
}

}  // namespace

TEST(AIPdf, EveryStorageGivesTheItemsOfThePostScriptFile)
{
    Outcome expected = readBytes(ai_fixtures::postScript(kContent), "plain.ai");
    ASSERT_TRUE(expected.ok);
    ASSERT_EQ(std::count(expected.items.begin(), expected.items.end(), '\n'), 3) << expected.items;

    // The PDF's private data carries the same lines from the set-up end on.
    const std::string content = "%!PS-Adobe-3.0\n%%EndSetup\n" + kContent + "%%PageTrailer\n";
    const Case cases[] = {
        {"stored", PdfOptions()},
        {"Flate", with([](PdfOptions& o) { o.flate = true; })},
        {"three streams in key order", with([](PdfOptions& o) { o.streams = 3; })},
        {"three Flate streams", with([](PdfOptions& o) { o.streams = 3, o.flate = true; })},
        {"an empty Flate stream between", with([](PdfOptions& o) { o.streams = 2, o.flate = true, o.emptyMiddle = true; })},
        {"an empty stored stream between", with([](PdfOptions& o) { o.streams = 2, o.emptyMiddle = true; })},
        {"Kids[ without a blank", with([](PdfOptions& o) { o.kidsWithoutBlank = true; })},
        {"xref 64 bytes before its offset", with([](PdfOptions& o) { o.xrefShift = 64; })},
        {"xref 3 bytes before its offset", with([](PdfOptions& o) { o.xrefShift = 3; })},
        {"Flate length by reference", with([](PdfOptions& o) { o.flate = true, o.lengthByReference = true; })},
        {"stored length by reference", with([](PdfOptions& o) { o.lengthByReference = true; })},
        {"a length past the file's end", with([](PdfOptions& o) { o.lengthDelta = 100000; })},
        {"a few bytes after the end mark", with([](PdfOptions& o) { o.trailingBytes = 10; })},
    };
    for (const Case& c : cases) {
        Outcome got = readBytes(ai_fixtures::pdf(content, c.options), "art.ai");
        EXPECT_TRUE(got.ok) << c.what;
        EXPECT_EQ(got.items, expected.items) << c.what;
    }
}

TEST(AIPdf, DamagedContainersAreRefused)
{
    const std::string content = "%!PS-Adobe-3.0\n%%EndSetup\n0 0 m\n100 0 l\n100 100 l\nf\n";
    const Case cases[] = {
        {"startxref more than 32 bytes before the end", with([](PdfOptions& o) { o.trailingBytes = 40; })},
        {"xref more than 64 bytes before its offset", with([](PdfOptions& o) { o.xrefShift = 70; })},
        {"a count the file cannot hold", with([](PdfOptions& o) { o.xrefCount = 2000000000; })},
        {"a count a little too large", with([](PdfOptions& o) { o.xrefCount = 40; })},
        {"an object outside the file", with([](PdfOptions& o) { o.rootOffset = 900000; })},
        {"a negative length", with([](PdfOptions& o) { o.lengthDelta = -1000000; })},
    };
    for (const Case& c : cases) {
        Outcome got = readBytes(ai_fixtures::pdf(content, c.options), "bad.ai");
        EXPECT_FALSE(got.ok) << c.what;
        EXPECT_EQ(got.status, 2) << c.what;
        EXPECT_EQ(got.items, "") << c.what;
    }
    // A stream zlib rejects ends the data: what came before it stays.
    const std::string whole = content + "100 200 m\n200 200 l\n200 300 l\nf\n";
    std::string pdf = ai_fixtures::pdf(whole, with([](PdfOptions& o) { o.flate = true, o.streams = 2; }));
    size_t data = pdf.find("stream\n", pdf.find("7 0 obj"));  // the second key's object
    ASSERT_NE(data, std::string::npos);
    pdf[data + 7] ^= 0x55;
    Outcome cut = readBytes(pdf, "cut.ai");
    Outcome firstHalf = readBytes(whole.substr(0, whole.size() / 2), "half.ai");
    EXPECT_TRUE(cut.ok);
    EXPECT_EQ(cut.items, firstHalf.items);
    EXPECT_NE(cut.items, readBytes(whole, "whole.ai").items);
}

TEST(AIPdf, InflatingStopsAt64MiBPerFile)
{
    // A path, 65 MiB of blank lines, another path: the second is not reached.
    std::string content = "%!PS-Adobe-3.0\n%%EndSetup\n0 0 m\n100 0 l\n100 100 l\nf\n";
    content += std::string(size_t(65) << 20, '\n');
    content += "0 0 m\n50 0 l\n50 50 l\nf\n";
    PdfOptions o;
    o.flate = true;
    Outcome got = readBytes(ai_fixtures::pdf(content, o), "big.ai");
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(std::count(got.items.begin(), got.items.end(), '\n'), 1) << got.items;
}
