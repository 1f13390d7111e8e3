// The vector artwork reader on files the tests write: which paths become
// which items (names, paint kinds, colours), how lines become curves, the
// colour records, layers, the statuses of files it refuses, large files
// read as they were before, and the index of numbered names behind layers.

#include "formats/illustrator/ai_parser.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "objects/profile.h"
#include "scene/scene_x.h"
#include "tests/formats/ai_fixtures.h"
#include "tests/formats/model_fixtures.h"

namespace {

using ai_fixtures::postScript;

// Writes small pieces of artwork text to disk, has the parser read them into a fresh scene, and
// compares the resulting items with tables of expected names, colours and curves. A Read holds one
// scene with the parser bound to it; the scene is declared first, so it outlives the parser that
// was given its address. Data runs from a test's text through readInto to the parser's result
// list, and items() and names() look at that list afterwards, so they come after the read. Names
// already in the scene affect those the parser hands out, which is why several tests add profiles
// before reading.
struct Read {
    SceneX scene;
    AIParser parser{&scene};
    bool ok = false;

    // Walks the circular list from the sentinel until it comes round again, so an empty list gives
    // an empty vector. The pointers are the list's own nodes, valid no longer than this Read.
    std::vector<AIItem*> items()
    {
        std::vector<AIItem*> out;
        AIResultList* list = parser.resultList();
        for (AIItem* i = list->sentinel.next; i != &list->sentinel; i = i->next)
            out.push_back(i);
        return out;
    }
    // Copies the names into strings, in list order, so that a comparison checks the text and the
    // order of the items together.
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (AIItem* i : items())
            out.push_back(i->name);
        return out;
    }
};

// Writes and parses in one call, as most tests use the same file name. The result goes to r.ok and
// is not asserted here: a test that depends on success checks it itself.
void readInto(Read& r, const std::string& bytes, bool layers = false, bool dismantle = false,
              const char* file = "art.ai")
{
    std::string path = model_fixtures::writeFile(file, bytes);
    r.parser.setFilePath(path.c_str());
    r.ok = r.parser.parseFile(layers, nullptr, 0, dismantle);
}

// Three linetos give four corners; there is no line back to the start and no paint operator, so
// each test appends the operator it wants to try.
const char* kSquare = "0 0 m\n100 0 l\n100 100 l\n0 100 l\n";

}  // namespace

TEST(AIParser, PaintOperatorsDecideWhichPathsBecomeItems)
{
    struct Case {
        const char* what;
        std::string body;
        bool dismantle;
        std::vector<std::string> names;
        // As the rows show, 0 stands for stroke alone, 1 for fill alone and 2 for both; an
        // unpainted path that is kept also gives 2.
        int32_t kind;  // of the first item
        // Groups and compound paths merge into one item, so three squares between u and U give 3
        // here, and 1 once the group is dismantled. Rows without names leave this and the kind
        // unchecked.
        int32_t outlines;
    };
    const std::string square = kSquare;
    // Several rows differ in one respect: N keeps a square when no layer was named and drops it
    // after an Ln line. The hidden layer's Lb line has 0 in its first and third fields, where the
    // shown layers further down have 1.
    const Case cases[] = {
        {"stroked", square + "s\n", false, {"Object 1"}, 0, 1},
        {"filled", square + "f\n", false, {"Object 1"}, 1, 1},
        {"filled and stroked", square + "b\n", false, {"Object 1"}, 2, 1},
        {"unpainted, no layer", square + "N\n", false, {"Object 1"}, 2, 1},
        {"unpainted after a layer name", "(Layer 1) Ln\n" + square + "N\n", false, {}, 0, 0},
        {"clipping path inside q ... Q", "(Layer 1) Ln\nq\n" + square + "n\nQ\n", false, {"Object 1"}, 2, 1},
        // A path that only clips (W, then no paint) draws nothing: the
        // filled path it clips is the one item, in a clip group or not.
        {"clip path W n, then a fill", "q\n" + square + "W n\n" + square + "f\nQ\n", false, {"Object 1"}, 1, 1},
        {"clip path W n without a layer", square + "W\nn\n" + square + "f\n", false, {"Object 1"}, 1, 1},
        {"clip path in a group", "u\n" + square + "W n\n" + square + "f\nU\n", false, {"Group 5"}, 1, 1},
        {"clip path that is filled too", square + "W\nf\n", false, {"Object 1"}, 1, 1},
        {"a lone *", square + "*\n", false, {}, 0, 0},
        {"group of three filled", "u\n" + square + "f\n" + square + "f\n" + square + "f\nU\n", false, {"Group 5"}, 1, 3},
        {"group dismantled", "u\n" + square + "f\n" + square + "f\n" + square + "f\nU\n", true,
         {"Object 1", "Object 2", "Object 3"}, 1, 1},
        {"group of stroked and filled-stroked", "u\n" + square + "S\n" + square + "B\nU\n", false, {"Group 5"}, 2, 2},
        {"group with nothing kept", "(L) Ln\nu\n" + square + "N\nU\n", false, {}, 0, 0},
        {"compound path", "*u\n" + square + "f\n" + square + "f\n*U\n", false, {"Object 1"}, 1, 2},
        {"unmatched group end", "U\n" + square + "f\nU\n", false, {"Object 1"}, 1, 1},
        {"hidden layer", "%AI5_BeginLayer\n0 1 0 1 0 0 0 0 79 128 255 0 50 Lb\n(Hidden) Ln\n" + square +
                             "f\nLB\n%AI5_EndLayer--\n",
         false, {}, 0, 0},
        {"crop marks", "%AI3_BeginCrops\n" + square + "f\n%AI3_EndCrops\n", false, {}, 0, 0},
        {"after the page trailer", "%%PageTrailer\n" + square + "f\n", false, {}, 0, 0},
        {"segments after a commented moveto", "%_0 0 m\n100 0 l\n100 100 l\nf\n", false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        Read r;
        // Must come before the read. Only the Group stem moves on, from 4 to 5; the Object names
        // still start at 1.
        new ProfileI(&r.scene, "Group 4");  // the numbering starts above the scene's highest
        readInto(r, postScript(c.body), false, c.dismantle);
        ASSERT_TRUE(r.ok) << c.what;
        EXPECT_EQ(r.names(), c.names) << c.what;
        // With no items there is no first one to look at, and indexing the empty vector below
        // would be undefined.
        if (c.names.empty())
            continue;
        // The vector is a temporary, but the pointer copied out of it is a list node and stays
        // valid.
        AIItem* first = r.items()[0];
        EXPECT_EQ(first->profile->paintKind, c.kind) << c.what;
        EXPECT_EQ(first->profile->curveSet()->outlineCount(), c.outlines) << c.what;
        // In this mode the profile can be found in the scene under its own name, and the lookup
        // must give the very same object, not one that is merely equal.
        EXPECT_EQ(r.scene.findProfile(first->profile->name()), first->profile) << c.what;
    }

    // A hidden layer adds nothing in layers mode either.
    Read layers;
    readInto(layers,
             postScript("%AI5_BeginLayer\n0 1 0 1 0 0 0 0 79 128 255 0 50 Lb\n(Hidden) Ln\n" + square +
                        "f\nLB\n%AI5_EndLayer--\n%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n(Shown) Ln\n" +
                        square + "f\nLB\n%AI5_EndLayer--\n"),
             true);
    EXPECT_EQ(layers.names(), std::vector<std::string>{"Shown"});
}

TEST(AIParser, SegmentsBecomeLinearAndBezierCurves)
{
    Read r;
    readInto(r, postScript("0 0 m\n100 0 l\n100 50 l\n80 80 60 90 40 100 c\n20 100 0 60 v\n0 30 l\nf\n"));
    ASSERT_EQ(r.items().size(), 1u);
    const CompositeCurve2& c = r.items()[0]->profile->curveSet()->outlines[0];
    // Two linetos share one segment, c and v make one each, and the last lineto starts a fourth.
    // The fill adds no closing line, or there would be more to count. The assertion also guards
    // the indexing below.
    ASSERT_EQ(c.segments.count, 4);
    const Curve2& lines = c.segments[0];
    EXPECT_EQ(lines.type, Curve2::Linear);
    ASSERT_EQ(lines.pointCount(), 3);
    EXPECT_EQ(lines.points[2], Vec2(100, 50));
    const Curve2& curve = c.segments[1];
    EXPECT_EQ(curve.type, Curve2::Bezier);
    ASSERT_EQ(curve.pointCount(), 4);
    EXPECT_EQ(curve.points[0], Vec2(100, 50)) << "starts at the last lineto point";
    EXPECT_EQ(curve.points[3], Vec2(40, 100));
    const Curve2& three = c.segments[2];
    EXPECT_EQ(three.type, Curve2::Bezier);
    // The v operator carries two points, so with the current point the curve has three: start (40,
    // 100), control (20, 100), end (0, 60).
    ASSERT_EQ(three.pointCount(), 3);
    EXPECT_EQ(three.points[0], Vec2(40, 100));
    EXPECT_EQ(three.points[1], Vec2(20, 100));
    const Curve2& after = c.segments[3];
    EXPECT_EQ(after.type, Curve2::Linear);
    ASSERT_EQ(after.pointCount(), 2);
    EXPECT_EQ(after.points[0], Vec2(0, 60)) << "a lineto after a curve starts at the curve's end";
    // Numbers in every form the C library reads; one beyond float drops its line.
    Read forms;
    // .5e2 and 1e2 read as 50 and 100, while 1e39 exceeds the float range of about 3.4e38. The
    // start and two good linetos leave three points.
    readInto(forms, postScript("0 0 m\n+100 0 l\n.5e2 1e2 l\n1e39 0 l\nf\n"));
    const Curve2& run = forms.items()[0]->profile->curveSet()->outlines[0].segments[0];
    ASSERT_EQ(run.pointCount(), 3);
    EXPECT_EQ(run.points[1], Vec2(100, 0));
    EXPECT_EQ(run.points[2], Vec2(50, 100));
    // Ends near the axis snap onto it; the outline closes on its start.
    Read snapped;
    readInto(snapped, postScript("0.3 -0.2 m\n50 0 l\n50 100.3 l\n0.4 100.3 l\n0.3 -0.2 l\nf\n"));
    const CompositeCurve2& s = snapped.items()[0]->profile->curveSet()->outlines[0];
    EXPECT_TRUE(s.closed());
    EXPECT_EQ(s.segments[0].points[0], Vec2(0, 0));
    // The point was written as (0.4, 100.3): near the axis its height becomes whole too, while
    // (50, 100.3), away from the axis, keeps its fraction.
    EXPECT_EQ(s.segments[0].points[3], Vec2(0, 100));
    EXPECT_EQ(s.segments[0].points[2], Vec2(50, float(100.3)));
}

TEST(AIParser, ColoursAndTheirRecords)
{
    struct Case {
        const char* what;
        const char* ops;
        // 0 means a colour was set and the array beside it is compared; with 1 the array is mere
        // filler.
        int32_t fillAbsent;
        float fill[3];
        int32_t strokeAbsent;
        float stroke[3];
    };
    // CMYK turns into 1 - min(1, ink + black): 0.25 0.5 0 0.25 gives red 1 - 0.5, green 1 - 0.75,
    // blue 1 - 0.25. With 0.8 and 0.5 the sum 1.3 is capped, so red is 0. In the seven-number
    // forms the last three are the RGB values.
    const Case cases[] = {
        {"grey fill", "0.25 g\n", 0, {0.25f, 0.25f, 0.25f}, 1, {}},
        {"grey stroke", "0.5 G\n", 1, {}, 0, {0.5f, 0.5f, 0.5f}},
        {"CMYK fill", "0.25 0.5 0 0.25 k\n", 0, {0.5f, 0.25f, 0.75f}, 1, {}},
        {"CMYK saturates", "0.8 0 0 0.5 k\n", 0, {0, 0.5f, 0.5f}, 1, {}},
        {"custom CMYK stroke", "0 1 0 0 (Red) 0.5 X\n", 1, {}, 0, {1, 0, 1}},
        {"RGB fill, short form", "0.1 0.2 0.3 Xa\n", 0, {0.1f, 0.2f, 0.3f}, 1, {}},
        {"RGB stroke, long form", "0 0 0 0 0.4 0.5 0.6 XA\n", 1, {}, 0, {0.4f, 0.5f, 0.6f}},
        {"custom RGB fill", "0 0 0 0 0.7 0.8 0.9 (Sky) 0 1 Xx\n", 0, {0.7f, 0.8f, 0.9f}, 1, {}},
        {"short lines change nothing", "0.5 0.5 k\n0.5 Xa\n0.5 0.5 0.5 0.5 0.5 XA\ng\n", 1, {}, 1, {}},
    };
    for (const Case& c : cases) {
        Read r;
        // The colour comes before the path it applies to. The square is filled even in the stroke
        // rows, so an item records which colours were set, not which ones its paint operator uses.
        readInto(r, postScript(std::string(c.ops) + kSquare + "f\n"));
        ASSERT_EQ(r.items().size(), 1u) << c.what;
        AIItem* i = r.items()[0];
        EXPECT_EQ(i->fillAbsent, c.fillAbsent) << c.what;
        EXPECT_EQ(i->strokeAbsent, c.strokeAbsent) << c.what;
        for (int k = 0; k < 3; ++k) {
            if (!c.fillAbsent) {
                EXPECT_FLOAT_EQ(i->fill[k], c.fill[k]) << c.what << " " << k;
            }
            if (!c.strokeAbsent) {
                EXPECT_FLOAT_EQ(i->stroke[k], c.stroke[k]) << c.what << " " << k;
            }
        }
    }

    // A colour used twice is one record; the set flags go with their object.
    Read r;
    readInto(r, postScript("0 1 1 0 k\n" + std::string(kSquare) + "f\n0 0 0 1 K\n0 1 1 0 k\n" + kSquare +
                           "b\n" + kSquare + "f\n"));
    // Red is set as a fill twice and counted once; the black stroke adds no record.
    ASSERT_EQ(r.parser.colorList().count, 1);
    const AIColor& red = r.parser.colorList()[0];
    EXPECT_STREQ(red.name, "AIColor 1");
    EXPECT_EQ(red.red, 1.0f);
    EXPECT_EQ(red.green, 0.0f);
    EXPECT_EQ(red.material, nullptr);
    std::vector<AIItem*> items = r.items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1]->strokeAbsent, 0);
    EXPECT_EQ(items[2]->fillAbsent, 1) << "no colour was set since the last object";
    float blue[4] = {0, 0, 1, 1};
    EXPECT_STREQ(r.parser.colorFor(blue)->name, "AIColor 2");
    // The first request for blue added the second record; asking again must return that record,
    // not make a third.
    EXPECT_EQ(r.parser.colorFor(blue), &r.parser.colorList()[1]);
}

TEST(AIParser, LayersGiveOneItemEachNamedAfterTheLayer)
{
    std::string body;
    // Octal 157 is 111, the letter o, and double quotes become single ones, hence Front '1'. Back
    // appears twice to show that both layers get the same name.
    const char* layers[] = {"(Back) Ln", "(Fr\\157nt \"1\") Ln", "(Back) Ln"};
    for (const char* ln : layers)
        body += std::string("%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n") + ln + "\n" + kSquare + "f\n" +
                kSquare + "S\nLB\n%AI5_EndLayer--\n";
    Read r;
    new ProfileI(&r.scene, "Back");
    readInto(r, postScript(body), true);
    ASSERT_TRUE(r.ok);
    // Item names are not bound in the scene: the import binds them.
    EXPECT_EQ(r.names(), (std::vector<std::string>{"Back.1", "Front '1'", "Back.1"}));
    for (AIItem* i : r.items()) {
        EXPECT_EQ(i->profile->curveSet()->outlineCount(), 2);
        EXPECT_EQ(i->profile->paintKind, 1) << "a filled path in the layer";
        // The layer keeps its plain name even where the item's name had to change to Back.1.
        EXPECT_STREQ(i->profile->layer(), i == r.items()[0] ? "Back" : i == r.items()[1] ? "Front '1'" : "Back");
    }

    // A layer name whose stem is numbered in the scene gets "1", up to the
    // longest name a line holds; an Ln line too short for a name gives none.
    std::string longName(254, 'n');
    Read numbered;
    new ProfileI(&numbered.scene, (longName + "7").c_str());
    new ProfileI(&numbered.scene, "Edge3");
    // Edge itself is free but Edge3 is taken, so the result is Edge1, without the dot that an
    // exact clash brings.
    readInto(numbered,
             postScript("(Edge) Ln\n" + std::string(kSquare) + "f\n%AI5_EndLayer--\n(" + longName + ") Ln\n" +
                        kSquare + "f\n%AI5_EndLayer--\nLn\n" + kSquare + "f\n%AI5_EndLayer--\n"),
             true);
    std::vector<std::string> names = numbered.names();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Edge1");
    EXPECT_EQ(names[1], longName + "1");
    EXPECT_EQ(names[2], "");
}

TEST(AIParser, LinesAndEscapes)
{
    // 300 characters read as two lines: the lineto after the first 259 counts.
    Read r;
    // The letters fill the first piece exactly, so "100 0 l" starts the next one and counts; if it
    // were lost, the segment would have two points instead of three.
    readInto(r, postScript("0 0 m\n" + std::string(259, 'A') + "100 0 l\n100 100 l\nf\n"));
    ASSERT_EQ(r.items().size(), 1u);
    EXPECT_EQ(r.items()[0]->profile->curveSet()->outlines[0].segments[0].pointCount(), 3);

    // CR, LF and CR LF ends and blank lines read alike.
    Read ends;
    readInto(ends, "%!PS-Adobe-3.0\r%%EndSetup\r\n\r\n0 0 m\r100 0 l\n\n100 100 l\r\nf\r");
    EXPECT_EQ(ends.names(), std::vector<std::string>{"Object 1"});

    struct Case {
        const char* in;
        std::string out;
    } cases[] = {{"\\101", "A"}, {"\\777", "\xff"}, {"\\q", "q"}, {"say \"hi\"", "say 'hi'"}, {"a\\\\b", "a\\b"}};
    // Octal 777 is 511, of which one byte keeps 255. An unknown escape loses only its backslash.
    for (const Case& c : cases) {
        char out[64];
        r.parser.unescapeText(c.in, out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }
}

TEST(AIParser, RefusedFilesGiveTheirStatus)
{
    struct Case {
        const char* what;
        std::string bytes;
        // 2 is for a file that can be read but is not accepted; 1, checked below the table, is for
        // a path that gives no readable file.
        int32_t status;
    };
    const Case cases[] = {
        {"another header", "%!PS-Something\n%%EndSetup\n", 2},
        {"no set-up end", "%!PS-Adobe-3.0\n0 0 m\n", 2},
        {"empty", "", 2},
        {"a PDF without private data", "%PDF-1.4\n%%EndSetup\n", 2},
    };
    for (const Case& c : cases) {
        Read r;
        readInto(r, c.bytes);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.parser.status(), c.status) << c.what;
    }
    Read missing;
    missing.parser.setFilePath(model_fixtures::outputPath("no-such-file.ai").c_str());
    EXPECT_FALSE(missing.parser.parseFile(false, nullptr, 0, false));
    EXPECT_EQ(missing.parser.status(), 1);
    Read folder;
    // On Linux a directory can be opened for reading and fails only at the read itself, so this is
    // a different case from a missing file.
    folder.parser.setFilePath(TEST_OUTPUT_DIR);
    EXPECT_FALSE(folder.parser.parseFile(false, nullptr, 0, false));
    EXPECT_EQ(folder.parser.status(), 1);
}

TEST(AIParser, LargeFilesGiveTheItemsTheyGaveBefore)
{
    // Digests of every item (names, colours, paint kinds, outlines to the
    // bit) as the reader gave them before it was made to grow no faster
    // than n log n.
    struct Case {
        const char* what;
        std::string body;
        bool layers, dismantle, namedFirst;
        // A recorded value: changing the generators or the digest function alters it just as a
        // change in the reader does.
        uint64_t digest;
    };
    const Case cases[] = {
        {"a zig-zag path of 50,000 lines", ai_fixtures::zigZagPath(50000), false, false, false,
         0xae480fdd3eed6da9ull},
        {"5,000 small paths", ai_fixtures::smallPaths(5000), false, false, false, 0x11f31bd41515b540ull},
        {"2,000 layers read as one", ai_fixtures::smallLayers(2000), false, false, false, 0xb6081c8039973dbaull},
        {"2,000 layers beside profiles named like them", ai_fixtures::smallLayers(2000), true, false, true,
         0x611959c67a6647c6ull},
        {"2,000 curves and as many specks", ai_fixtures::curvesWithSpecks(2000), false, false, false,
         0x13d1436d4b95310dull},
        {"2,000 paths in groups", ai_fixtures::groupedPaths(2000), false, false, false, 0x4128cdb223428055ull},
        {"2,000 paths in groups, dismantled", ai_fixtures::groupedPaths(2000), false, true, false,
         0x70b86f51d048f5e3ull},
        {"2,000 paths in groups, as layers", ai_fixtures::groupedPaths(2000), true, false, false,
         0x50dbec7b3a8c9c3eull},
    };
    for (const Case& c : cases) {
        // The same text is read plain and then from three compressed PDF streams, and both must
        // give the one digest.
        for (bool pdf : {false, true}) {
            Read r;
            if (c.namedFirst)
                for (const char* name : {"Layer 12", "Layer 3", "Input 7", "Layer 250"})
                    new ProfileI(&r.scene, name);
            ai_fixtures::PdfOptions o;
            o.flate = true;
            o.streams = 3;
            const std::string file = postScript(c.body);
            readInto(r, pdf ? ai_fixtures::pdf(file, o) : file, c.layers, c.dismantle);
            ASSERT_TRUE(r.ok) << c.what;
            EXPECT_EQ(ai_fixtures::digest(r.parser), c.digest) << c.what << (pdf ? " (PDF)" : "");
        }
    }
}

TEST(AIParser, NameNumberIndexAnswersAsTheScene)
{
    // Every prefix of every name, and a few more, asked of the index and of
    // the scene: after the names the parser reports, and after a change it
    // was not told of.
    SceneX scene;
    // Covers leading zeros, text after a number, a bare number, the largest 32-bit value and one
    // beyond it, and a 255-character name.
    std::vector<std::string> names = {"Layer 12", "Layer 007", "Layer 3x4", "Input 99999999999", "12",
                                      "Layer 1", "0", "Input 2147483647", "Input 000000000000000000005",
                                      std::string(250, 'n') + "12345"};
    for (const std::string& n : names)
        new ProfileI(&scene, n.c_str());
    NameNumberIndex index;
    // Captures names by reference, so names added later widen the next round of prefixes. Cuts
    // inside a number count as well: "Layer 1" taken from "Layer 12" leaves 2 as the number.
    auto expectSame = [&](const char* when) {
        std::vector<std::string> prefixes = {"", "nothing", "Layer 12 ", "Input 2147483648"};
        for (const std::string& n : names)
            for (size_t k = 0; k <= n.size(); ++k)
                prefixes.push_back(n.substr(0, k));
        for (const std::string& p : prefixes)
            EXPECT_EQ(index.highest(scene.nameRegistry(), p.c_str()), scene.highestNameNumber(p.c_str()))
                << when << ": \"" << p << "\"";
    };
    expectSame("at first");
    for (const char* n : {"Input 100", "Layer 1200", "Layer 1"}) {
        // Taken before the profile exists, because constructing it adds the name and nameAdded is
        // to be given the count from before that.
        const uint64_t before = scene.nameRegistry().changeCount();
        auto* profile = new ProfileI(&scene, n);
        index.nameAdded(scene.nameRegistry(), profile->nameHandle().entry, before);
        names.push_back(n);
    }
    expectSame("after the names reported");
    // Here the index has to notice the change by itself. The prefix "Layer 12" shows it: 129
    // leaves 9, where 1200 left only 00.
    new ProfileI(&scene, "Layer 129");
    names.push_back("Layer 129");
    expectSame("after a name not reported");
}
