/*
 * Checks how a warp unit is turned into keyword text and back, and what its assignment and copy do
 * with the fields that are not text. Most tests send a unit through a host handle with two fixture
 * helpers and compare the resulting text, which stands in for comparing the fields one by one. A
 * preset file is the second route, with its own stream and without the motion-blur passes. The
 * window layer is reset around each fixture test, because the reader reports trouble in message
 * boxes and their records are counted.
 */
#include "warp/warp_unit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "host/host_session.h"
#include "platform/win/win_script.h"
#include "render/image/image_buffer.h"
#include "render/media/summed_area_texture.h"
#include "tests/warp/warp_fixtures.h"

namespace {

// Binary mode keeps the line ends as they are, so the comparison is byte for byte. A file that
// cannot be opened yields an empty string, which the caller has to check for.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Host handles need a command in progress; message boxes are recorded.
class WarpUnitTest : public testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override { resetWindowLayer(); }

    // The text writeWarpUnitToHandle leaves in a handle (without the closing NUL).
    std::string flattened(WarpUnit& unit, int* result = nullptr)
    {
        // Deliberately far too small for the text, so the writer has to enlarge the handle.
        PF_Handle h = hostNewHandle(8);
        int r = writeWarpUnitToHandle(h, 0, unit);
        if (result)
            *result = r;
        // The text is copied up to the closing NUL while the handle is locked; the pointer must
        // not be used after the unlock.
        std::string text(static_cast<const char*>(hostLockHandle(h)));
        hostUnlockHandle(h);
        hostDisposeHandle(h);
        return text;
    }
    int readText(const std::string& text, WarpUnit& unit)
    {
        // One byte more than the text, for the closing NUL that is copied along with it.
        PF_Handle h = hostNewHandle(text.size() + 1);
        std::memcpy(hostLockHandle(h), text.c_str(), text.size() + 1);
        hostUnlockHandle(h);
        int r = readWarpUnitFromHandle(h, 0, unit);
        hostDisposeHandle(h);
        return r;
    }

    // A member, so it is there before the first handle of a test is made and lasts until the test
    // is over.
    HostSession session;
};

// Returns a bare pointer; the unit whose slot receives it takes over the ownership.
SummedAreaTexture* smallTexture(const char* name)
{
    return new SummedAreaTexture(new ImageBuffer(2, 2, 4, 8), name, true, false);
}

}  // namespace

TEST(WarpNames, TablesAndTheirEdges)
{
    struct Case {
        // The two directions of one table, with the number of its entries and the name expected at
        // its end.
        const char* (*name)(int32_t);
        int32_t (*value)(const char*);
        int32_t count;
        const char* last;
    };
    const Case cases[] = {
        {warpStyleName, warpStyleFromName, 16, "SpherifyCustom"},
        {warpAxisName, warpAxisFromName, 3, "Z"},
        {cameraModeName, cameraModeFromName, 3, "LookAt"},
        {linesVisibleName, linesVisibleFromName, 4, "None"},
        {lineLayoutName, lineLayoutFromName, 4, "Triangle"},
        {renderingStyleName, renderingStyleFromName, 6, "FilledHiddenLine"},
        {renderingShadingName, renderingShadingFromName, 3, "Highlights"},
        {globLocName, globLocFromName, 2, "Global"},
        {displacementChannelName, displacementChannelFromName, 5, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        EXPECT_STREQ(c.name(c.count - 1), c.last);
        for (int32_t v = 0; v < c.count; ++v)
            EXPECT_EQ(c.value(c.name(v)), v);
        // One past the end and -1 both fall back to the first name, so a damaged value still
        // yields readable text.
        EXPECT_STREQ(c.name(c.count), c.name(0));
        EXPECT_STREQ(c.name(-1), c.name(0));
        // In the other direction, unknown names and null become 0, which again is the first entry.
        EXPECT_EQ(c.value("nonsense"), 0);
        EXPECT_EQ(c.value(nullptr), 0);
    }
    EXPECT_STREQ(warpStyleName(16), "None");
    EXPECT_EQ(warpStyleFromName("bulge"), 0);  // exact case only
    EXPECT_EQ(warpStyleFromName("Spherify_800x600"), kSpherify800x600);
}

TEST_F(WarpUnitTest, DefaultUnitWritesTheGoldenLines)
{
    WarpUnit unit;
    int result = -1;
    std::string golden = fileText(TEST_DATA_DIR "/warp/default_unit_flattened.txt");
    // Guards against a missing data file, which would otherwise show up as a confusing difference
    // in the next comparison.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(flattened(unit, &result), golden);
    EXPECT_EQ(result, 0);
    // The writer sets this while it works and must clear it; the preset written next would
    // otherwise not leave out the passes.
    EXPECT_EQ(unit.writingFlattened, 0);

    // A preset file holds the same lines without the motion-blur passes and the end marker.
    char path[] = "/tmp/warp-unit-XXXXXX";
    ::close(::mkstemp(path));
    {
        BinaryFile file(path);
        ASSERT_EQ(file.openWrite(), 0);
        FileStream stream(&unit);
        stream.setOutput(&file);
        EXPECT_EQ(unit.writeKeywords(stream), 0);
    }
    // The expected preset is cut out of the golden text, so there is only one file to maintain. If
    // a piece is not found, erase throws and the test fails.
    std::string preset = golden;
    preset.erase(preset.find(" NumMotionBlurPasses 4\n\n"), std::strlen(" NumMotionBlurPasses 4\n\n"));
    preset.erase(preset.find(" **EndOfStream**\n"));
    EXPECT_EQ(fileText(path), preset);
    ::unlink(path);
}

TEST_F(WarpUnitTest, EveryFieldSurvivesAHostHandleAndAPresetFile)
{
    WarpUnit changed;
    // Moves the fields off their defaults; a field the writer or reader forgot would keep its
    // default and show in the comparison.
    changeEveryField(changed);
    int result = -1;
    std::string text = flattened(changed, &result);
    ASSERT_EQ(result, 0);

    WarpUnit back;
    ASSERT_EQ(readText(text, back), 0);
    // Equal text alone could hide a value lost on both ways, so a few fields are also checked
    // directly below.
    EXPECT_EQ(flattened(back), text);
    EXPECT_STREQ(back.RotOrder, "zxy");
    EXPECT_EQ(back.NumMotionBlurPasses, 11);
    EXPECT_EQ(back.warps[2].Center, Vec3(306, 307, 308));
    EXPECT_EQ(back.FillColor, changed.FillColor);
    // No box means that the reader knew every keyword the writer produced.
    EXPECT_TRUE(messageBoxRecords().empty());

    // Through a preset file the reading unit keeps its own motion-blur passes.
    char path[] = "/tmp/warp-unit-XXXXXX";
    ::close(::mkstemp(path));
    {
        BinaryFile file(path);
        ASSERT_EQ(file.openWrite(), 0);
        FileStream stream(&changed);
        stream.setOutput(&file);
        ASSERT_EQ(changed.writeKeywords(stream), 0);
    }
    WarpUnit fromPreset;
    // 2 is neither the default of 4 nor the 11 of the written unit, so it can only survive if the
    // preset leaves it alone.
    fromPreset.NumMotionBlurPasses = 2;
    {
        BinaryFile file(path);
        ASSERT_EQ(file.openRead(), 0);
        FileStream stream(&fromPreset);
        stream.setInput(&file);
        stream.pushObject(&fromPreset);
        int r = 0;
        // The unit pushed above raises the depth, and the loop runs while it is still on the
        // stack. A preset has no end marker, so reading stops with -3 at the end of the file.
        while (r == 0 && stream.depth() > 1 && stream.isOpen())
            r = stream.processNextCommand();
        ASSERT_EQ(r, -3) << sceneMessage();  // the end of the file
    }
    ::unlink(path);
    EXPECT_EQ(fromPreset.NumMotionBlurPasses, 2);
    // Evens out the one field a preset does not carry, so the whole text can be compared.
    fromPreset.NumMotionBlurPasses = 11;
    EXPECT_EQ(flattened(fromPreset), text);
}

// Each row is read into a new unit. A result of 0 can still mean that a value was replaced: an
// unknown name becomes the first entry of its table, and the index "21x" lands in warp 2.
// Malformed numbers give -1 and leave the field at its default.
TEST_F(WarpUnitTest, ReadingSingleLines)
{
    struct Case {
        const char* text;
        int result;
        void (*check)(const WarpUnit&);
    };
    const Case cases[] = {
        {"RotOrder xzy", 0, [](const WarpUnit& u) { EXPECT_STREQ(u.RotOrder, "xzy"); }},
        {"RotOrder zyxzy", 0, [](const WarpUnit& u) { EXPECT_STREQ(u.RotOrder, "zyx"); }},
        {"RotOrder \"\"", -1, [](const WarpUnit& u) { EXPECT_STREQ(u.RotOrder, "xyz"); }},
        {"RotOrder \"x y\"", -1, [](const WarpUnit& u) { EXPECT_STREQ(u.RotOrder, "xyz"); }},
        {"DraftDetail 12", 0, [](const WarpUnit& u) { EXPECT_EQ(u.DraftGeometryDivisions, 6.0); }},
        {"DraftDetail 7", 0, [](const WarpUnit& u) { EXPECT_EQ(u.DraftGeometryDivisions, 4.0); }},
        {"DraftDetail 6.9", 0, [](const WarpUnit& u) { EXPECT_EQ(u.DraftGeometryDivisions, 3.0); }},
        {"BestDetail 10", 0,
         [](const WarpUnit& u) {
             // BestDetail is translated, 10 becoming choice 6, whereas BestGeometryDivisions below
             // stores its number as it stands. The draft choice is not affected.
             EXPECT_EQ(u.BestGeometryDivisions, 6.0);
             EXPECT_EQ(u.DraftGeometryDivisions, 0.0);
         }},
        {"BestGeometryDivisions 9", 0, [](const WarpUnit& u) { EXPECT_EQ(u.BestGeometryDivisions, 9.0); }},
        {"CullFront 5\nCullBack on\nLinesAreGlassy off", 0,
         [](const WarpUnit& u) {
             // Flags are stored as 0 or 1: the 5 in the text becomes 1, and the words on and off
             // are accepted too.
             EXPECT_EQ(u.CullFront, 1);
             EXPECT_EQ(u.CullBack, 1);
             EXPECT_EQ(u.LinesAreGlassy, 0);
         }},
        {"LinesVisible \"Sideways\"\nCameraMode \"Handheld\"", 0,
         [](const WarpUnit& u) {
             EXPECT_EQ(u.LinesVisible, kLinesAll);
             EXPECT_EQ(u.CameraMode, kCameraHandheld);
         }},
        {"begin WarpInstance 2\nStyle \"Wobble\"\nAxis \"X\"\nAmount 12.5\nCenter 1 2 3\nend WarpInstance\nSizeTop 7",
         0,
         [](const WarpUnit& u) {
             // An unknown style name gives entry 0 and not an error, and the lines after it are
             // still read.
             EXPECT_EQ(u.warps[2].Style, kStyleNone);
             EXPECT_EQ(u.warps[2].Axis, kAxisX);
             EXPECT_EQ(u.warps[2].Amount, 12.5);
             EXPECT_EQ(u.warps[2].Center, Vec3(1, 2, 3));
             for (int i = 0; i < 2; ++i) {
                 EXPECT_EQ(u.warps[i].Style, kBendFromCenter);
                 EXPECT_EQ(u.warps[i].Amount, 100.0);
             }
             EXPECT_EQ(u.SizeTop, 7.0);  // back at the unit after the warp's end line
         }},
        {"begin WarpInstance 21x\nAmount 3\nend WarpInstance", 0,
         [](const WarpUnit& u) { EXPECT_EQ(u.warps[2].Amount, 3.0); }},
        {"begin WarpInstance 3\nAmount 5\nend WarpInstance", -1,
         [](const WarpUnit& u) {
             // The unit has warps 0 to 2. Index 3 is refused before its Amount line could reach
             // any of them.
             for (const WarpInstance& w : u.warps)
                 EXPECT_EQ(w.Amount, 100.0);
         }},
        {"begin Camera 0", -1, [](const WarpUnit&) {}},
        {"SizeLeft abc", -1, [](const WarpUnit& u) { EXPECT_EQ(u.SizeLeft, 200.0); }},
        {"LineWidth 1 x", -1, [](const WarpUnit& u) { EXPECT_EQ(u.LineWidth, Vec2(3, 3)); }},
        {"FillColor 1 1 1", -1, [](const WarpUnit& u) { EXPECT_EQ(u.FillColor, ColorRGBA(0, 0, 0, 1)); }},
        {"NumWaves many", -1, [](const WarpUnit& u) { EXPECT_EQ(u.NumWaves, 5); }},
        {"SizeLeft 10\n**EndOfStream**\nSizeLeft 20", 0, [](const WarpUnit& u) { EXPECT_EQ(u.SizeLeft, 10.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WarpUnit unit;
        EXPECT_EQ(readText(c.text, unit), c.result);
        // Runs for failed reads too: a rejected line must leave the default in place.
        c.check(unit);
    }
}

TEST_F(WarpUnitTest, ReaderMessagesAreShown)
{
    WarpUnit unit;
    // An unknown keyword is reported but does not stop the reading; the SizeLeft line after it
    // still takes effect.
    EXPECT_EQ(readText("Sparkle 3\nSizeLeft 9", unit), 0);
    EXPECT_EQ(unit.SizeLeft, 9.0);
    ASSERT_EQ(messageBoxRecords().size(), 1u);
    EXPECT_EQ(messageBoxRecords()[0].caption, "Attention !");
    // A position of 0 means the box text begins with this sentence; what follows it is left open.
    EXPECT_EQ(messageBoxRecords()[0].text.find("Warning: Recovering from scene data error for command <<Sparkle>>"), 0u);

    // Here the reading does stop. The two lines have 11 + 20 = 31 characters, and with the closing
    // NUL the handle holds 32 bytes, the position named in the message.
    EXPECT_EQ(readText("SizeLeft 1\nbegin WarpInstance 7", unit), -1);
    EXPECT_EQ(messageBoxRecords().back().text,
              "Error processing scene command <<begin>> for class <<WarpUnit>> at byte 32.");
}

TEST_F(WarpUnitTest, WriterEdgeValues)
{
    WarpUnit unit;
    // The fraction is cut towards zero on writing: 5.7 becomes 5 and -2.5 becomes -2.
    unit.DraftGeometryDivisions = 5.7;
    unit.BestGeometryDivisions = -2.5;
    // 16 is one past the last style and -1 is below the first; both are written as the first name.
    unit.warps[0].Style = 16;
    unit.warps[1].Style = -1;
    unit.warps[2].Axis = 3;
    unit.RenderingStyle = 6;
    unit.DisplacementChannel = 5;
    std::string text = flattened(unit);
    for (const char* line : {" DraftGeometryDivisions 5\n", " BestGeometryDivisions -2\n", "  Style \"None\"\n",
                             " RenderingStyle \"Solid\"\n", " DisplacementChannel \"RGB\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The first and the last hit are at the same place, so the default style is written once.
    EXPECT_EQ(text.find("Style \"BendFromCenter\""), text.rfind("Style \"BendFromCenter\""));  // warp 2 only
    EXPECT_NE(text.find("  Axis \"X\"\n\n  Amount"), std::string::npos);

    // A handle that cannot be written to fails.
    EXPECT_EQ(writeWarpUnitToHandle(nullptr, 0, unit), -1);
    EXPECT_EQ(readWarpUnitFromHandle(nullptr, 0, unit), -1);
}

TEST_F(WarpUnitTest, AssignmentKeepsItsOwnCatcherAndTextures)
{
    WarpUnit source;
    changeEveryField(source);
    source.shadowCatcherOn = 1;
    source.shadowCatcherWidth = 640;
    source.shadowCatcherHeight = 480;
    source.shadowCatcherTransform.setTranslate(Vec3(1, 2, 3));
    source.mapsChanged = 1;
    source.lastRenderTime = 77;
    source.rebuildGrids = 0;
    source.mapAspect = 1.25;
    source.pixelAspect = 0.5;
    source.hasColorMap = source.hasBackColorMap = source.hasReflectionMap = source.hasDisplacementMap = 1;
    SummedAreaTexture lent(new ImageBuffer(2, 2, 4, 8), "|ExtMapDisplacement", true, false);
    source.displacementTexture = &lent;
    source.draftColorTexture = smallTexture("|ExtMapDraftWarpMedia1");
    // Cleared in the source, so the 1 expected in the target cannot have been copied from here.
    source.rebuildDraftColorTexture = 0;

    WarpUnit target;
    target.shadowCatcherWidth = 100;
    target.shadowCatcherHeight = 50;
    target.shadowCatcherTransform.setScale(Vec3(2, 2, 2));
    SummedAreaTexture* baked = smallTexture("|ExtMapDraftWarpMedia2");
    SummedAreaTexture* bakedBack = smallTexture("|ExtMapDraftBackWarpMedia2");
    target.draftColorTexture = baked;
    target.draftBackTexture = bakedBack;
    target.rebuildDraftColorTexture = target.rebuildDraftBackTexture = 0;

    target = source;
    EXPECT_EQ(flattened(target), flattened(source));
    // Whether the catcher is on is taken over, but its size and transform remain the target's own.
    EXPECT_EQ(target.shadowCatcherOn, 1);
    EXPECT_EQ(target.shadowCatcherWidth, 100);
    EXPECT_EQ(target.shadowCatcherHeight, 50);
    EXPECT_EQ(target.shadowCatcherTransform.scale(), Vec3(2, 2, 2));
    EXPECT_EQ(target.shadowCatcherTransform.translate(), Vec3(0, 0, 0));
    EXPECT_EQ(target.mapsChanged, 1);
    EXPECT_EQ(target.lastRenderTime, 77);
    EXPECT_EQ(target.rebuildGrids, 0);
    EXPECT_EQ(target.mapAspect, 1.25);
    EXPECT_EQ(target.pixelAspect, 0.5);
    EXPECT_EQ(target.hasDisplacementMap, 1);
    // The displacement map is lent, so both units may point to the same texture. Baked textures
    // are owned and must not be shared, or they would be freed twice.
    EXPECT_EQ(target.displacementTexture, &lent);
    EXPECT_EQ(target.draftColorTexture, nullptr);
    EXPECT_EQ(target.draftBackTexture, nullptr);
    // An emptied slot has to be marked, so that the next draft build bakes a new texture.
    EXPECT_EQ(target.rebuildDraftColorTexture, 1);
    EXPECT_EQ(target.rebuildDraftBackTexture, 1);
    // The old baked textures stay usable until released.
    EXPECT_EQ(target.retiredTextureCount(), 2);
    // Reading through the old pointers is allowed here because the textures are only retired;
    // after releaseRetiredTextures they must not be touched.
    EXPECT_STREQ(baked->name, "|ExtMapDraftWarpMedia2");
    EXPECT_EQ(bakedBack->width, 2);

    // Assigning to itself empties the slots the same way.
    source = *&source;
    EXPECT_EQ(source.draftColorTexture, nullptr);
    EXPECT_EQ(source.rebuildDraftColorTexture, 1);
    EXPECT_EQ(source.retiredTextureCount(), 1);
    // Values survive a self-assignment, including the catcher's size.
    EXPECT_EQ(source.shadowCatcherWidth, 640);
    EXPECT_EQ(source.NumWaves, 7);

    target.releaseRetiredTextures();
    EXPECT_EQ(target.retiredTextureCount(), 0);
    // A copy starts from the other unit's values and has no textures of its own.
    target.draftColorTexture = smallTexture("|ExtMapDraftWarpMedia3");
    // Unlike an assignment, a copy has no catcher size of its own to keep, so its width starts at
    // 0 and not at the target's 100.
    WarpUnit copy(target);
    EXPECT_EQ(copy.draftColorTexture, nullptr);
    EXPECT_EQ(copy.retiredTextureCount(), 0);
    EXPECT_EQ(copy.shadowCatcherWidth, 0);
    EXPECT_EQ(flattened(copy), flattened(target));
    // The units free what they still hold (the lent texture is not theirs).
}
