// Animation globals: defaults, the frame-start rule, the keyword block and
// its writer.

#include <gtest/gtest.h>

#include <string>

#include "foundation/keyword_object.h"
#include "scene/anim_globals.h"
#include "scene/scene_x.h"
#include "tests/scene/scene_fixtures.h"

namespace {

// Hands back the reader's own result. The tests below take 0 for a block whose end names
// AnimGlobals, even when a value in it was rejected, and -1 when the end names another tag.
int read(AnimGlobals* g, const std::string& text)
{
    return fixtures::readText(g, text, "globals_in.txt");
}

// Gives the keyword lines alone, with no begin or end around them. That is why looking for the
// whole block takes the scene's writer instead.
std::string write(AnimGlobals* g)
{
    return fixtures::writeText(g, "globals_out.txt", [&](SceneStream& s) { g->writeKeywords(s); });
}

}  // namespace

TEST(AnimGlobals, DefaultsAndNoBlockForAFreshScene)
{
    SceneX scene;
    AnimGlobals* g = scene.animGlobals();
    EXPECT_EQ(kKindAnimGlobals, g->kindCode());
    EXPECT_EQ(4096, g->keywordRegistry()->buckets.count);  // not the usual 4093
    EXPECT_EQ(0, g->frameStart());
    EXPECT_EQ(300, g->frameEnd());
    EXPECT_EQ(0, g->currentFrame());
    EXPECT_EQ(30.0f, g->framesPerSecond());
    EXPECT_EQ(1, g->motionBlurPasses());
    EXPECT_EQ(180.0, g->motionBlurShutter());
    EXPECT_EQ(0, g->isModified());
    EXPECT_EQ(
        " frameStart 0.000000\n\n frameEnd 300.000000\n\n currFrame 0.000000\n\n workFrameStart 0.000000\n\n"
        " workFrameEnd 150.000000\n\n visibleFrameStart 0.000000\n\n visibleFrameEnd 300.000000\n\n"
        " framesPerSecond 30.000000\n\n displayAsFrames 0\n\n",
        write(g));

    // Even with writeAll set, globals that are still unmodified leave no block in the scene's
    // text.
    scene.writeAll = 1;
    std::string text = fixtures::writeText(&scene, "scene_globals.txt", [&](SceneStream& s) { scene.writeObject(s); });
    EXPECT_EQ(std::string::npos, text.find("AnimGlobals"));
    // The shutter has no line of its own in the block, yet changing it is enough to make the scene
    // write the block.
    g->setMotionBlurShutter(90.0);
    text = fixtures::writeText(&scene, "scene_globals.txt", [&](SceneStream& s) { scene.writeObject(s); });
    EXPECT_NE(std::string::npos, text.find("  begin AnimGlobals\n"));
}

TEST(AnimGlobals, FrameStartDragsTheWorkingStartOnlyWhenTheySat)
{
    SceneX scene;
    AnimGlobals* g = scene.animGlobals();
    // Both starts are still 0 here, so they count as sitting together, and setting one to 10 takes
    // the other along.
    g->setFrameStart(10);
    EXPECT_NE(std::string::npos, write(g).find("workFrameStart 10.000000"));
    // Moving the working start to 5 parts it from the frame start at 10, so the next change to 20
    // has to leave it at 5.
    g->setWorkFrameStart(5);
    g->setFrameStart(20);
    EXPECT_EQ(20, g->frameStart());
    EXPECT_NE(std::string::npos, write(g).find("workFrameStart 5.000000"));
    EXPECT_EQ(1, g->isModified());
}

TEST(AnimGlobals, KeywordBlockReadsEveryValue)
{
    // Frames are cut toward zero, so 120.7 gives 120 and -2.9 gives -2, not -3. A value that can't
    // be stored leaves the default, and the written line shows that default.
    struct Case {
        const char* text;
        const char* expectedLine;  // in the written block, or null
        int32_t passes;
    } cases[] = {
        {"frameEnd 120.7", "frameEnd 120.000000", 1},
        {"frameStart -2.9", "frameStart -2.000000", 1},
        {"currFrame 1e12", "currFrame 0.000000", 1},  // no 32-bit frame: nothing stored
        {"visibleFrameEnd oops", "visibleFrameEnd 300.000000", 1},
        {"framesPerSecond 24.5", "framesPerSecond 24.500000", 1},
        {"framesPerSecond 1e300", "framesPerSecond 30.000000", 1},  // no float holds it: nothing stored
        {"displayAsFrames on", "displayAsFrames 1", 1},
        {"displayAsFrames 7", "displayAsFrames 1", 1},
        {"motionBlurPasses 4", nullptr, 4},
        {"motionBlurShutter 45 motionBlurPasses 2", nullptr, 2},
    };
    // A fresh scene for each case keeps a value read in one from hiding a failure in the next.
    for (const Case& c : cases) {
        SceneX scene;
        AnimGlobals* g = scene.animGlobals();
        EXPECT_EQ(0, read(g, std::string(c.text) + " end AnimGlobals")) << c.text;
        std::string text = write(g);
        if (c.expectedLine) {
            EXPECT_NE(std::string::npos, text.find(c.expectedLine)) << c.text << "\n" << text;
        }
        // The motion blur values are read from text but not written back, so those cases can be
        // checked through the getter alone.
        EXPECT_EQ(std::string::npos, text.find("motionBlur")) << c.text;
        EXPECT_EQ(c.passes, g->motionBlurPasses()) << c.text;
    }
    SceneX scene;
    read(scene.animGlobals(), "motionBlurPasses 4 end AnimGlobals");
    EXPECT_EQ(1, scene.animGlobals()->isModified());
}

TEST(AnimGlobals, EndMustNameTheTag)
{
    SceneX scene;
    int32_t depth = 0;
    // The closing word names another tag, so it is the end command that fails, and the message
    // names end and not frameEnd.
    EXPECT_EQ(-1, fixtures::readText(scene.animGlobals(), "frameEnd 5 end AnimTrack", "globals_end.txt", &depth));
    EXPECT_EQ(2, depth);
    EXPECT_NE(std::string::npos,
              std::string(sceneMessage()).find("Error processing scene command <<end>> for class <<AnimGlobals>>"));
}

TEST(AnimGlobals, AssignCopiesValuesButNotTheName)
{
    SceneX a, b;
    a.animGlobals()->setFrameEnd(77);
    a.animGlobals()->setMotionBlurPasses(3);
    // No setter runs on b, so its modified state has to come from assign, while its scene must
    // stay b and not follow the source.
    b.animGlobals()->assign(*a.animGlobals());
    EXPECT_EQ(77, b.animGlobals()->frameEnd());
    EXPECT_EQ(3, b.animGlobals()->motionBlurPasses());
    EXPECT_EQ(1, b.animGlobals()->isModified());
    EXPECT_STREQ("Animation Globals", b.animGlobals()->name());
    EXPECT_EQ(&b, b.animGlobals()->scene());
}
