// Profiles: the lazy outline build and its counters, the area filter of
// imported outlines, bounds, ProfileI's and ProfileL's keywords, copies and
// assignment, and loading from a library.

#include <gtest/gtest.h>

#include <string>

#include "objects/profile.h"
#include "tests/objects/profile_fixtures.h"

using namespace profile_fixtures;

namespace {

// The stand-in library of the tests: one profile at index 4.
ProfileI* standInProfile = nullptr;

// Only index 4 resolves, and only once standInProfile is set. Null reports an index without a
// profile, which is how the load with libIdx 500 comes to fail.
NamedObject* standInLibrary(int32_t index)
{
    return index == 4 ? standInProfile : nullptr;
}

}  // namespace

TEST(Profile, BuildsLazilyAndEveryRebuildBumpsTheCounter)
{
    SceneX scene;
    auto* p = new ProfileL(&scene, "bevel");
    p->curveSet()->outlines.append(square(0, 0, 10));
    // A new profile starts at 1 with builtAtCounter at 0. The two differ, so the first request has
    // to build.
    EXPECT_EQ(p->changeCounter(), 1);
    EXPECT_EQ(p->builtAtCounter(), 0);
    int32_t counter = 0;
    OutlineMesh2* first = p->buildOutline(0.5, 30, &counter);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(p->changeCounter(), 2);
    EXPECT_EQ(first->polygons[0].length, 40.0);  // measured

    // Only a changed tolerance causes a rebuild, and the counter then goes from 2 to 3. Every call
    // returns the same address, because the outline is rebuilt in place; a caller that keeps the
    // pointer has to watch the counter to notice new content.
    struct Step {
        double tolerance, crease;
        int32_t counter;
    } steps[] = {{0.5, 30, 2}, {0.5, 120, 2}, {0.25, 30, 3}, {0.25, 30, 3}};
    for (const Step& s : steps) {
        EXPECT_EQ(p->buildOutline(s.tolerance, s.crease, &counter), first);
        EXPECT_EQ(counter, s.counter) << s.tolerance << " " << s.crease;
    }
    // The crease angle alone does not rebuild: the outline is still the 30-degree one.
    EXPECT_EQ(first->polygons[0].pointIndices.count, 7);

    // The bump takes the counter from 3 to 4 and the rebuild takes it to 5. Only now does the
    // crease angle of 120 take effect: the square's corners turn by 90 degrees, which is above 30
    // but below 120.
    p->bumpChangeCounter();
    p->buildOutline(0.25, 120, &counter);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(first->polygons[0].pointIndices.count, 6);  // the closing point now repeats the first
}

TEST(Profile, ImportedOutlinesDropPolygonsOfNoArea)
{
    SceneX scene;
    auto* p = new ProfileI(&scene, "sliver");
    p->curveSet()->outlines.append(square(0, 0, 0.01));  // area 0.0001
    // An open straight line encloses no area, so this polygon is dropped as well and nothing
    // remains.
    p->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(0, 100)})}));
    EXPECT_EQ(p->buildOutline(0.1, 30), nullptr);
    EXPECT_EQ(p->changeCounter(), 2);  // the failed build still counted
    // The first call returned null because no polygon survived. This one finds the build up to
    // date and returns the stored outline, which is empty, so a non-null result does not promise
    // any polygons.
    OutlineMesh2* again = p->buildOutline(0.1, 30);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->polygons.count, 0);

    // A conversion failure leaves the counters; ProfileL keeps every polygon.
    auto* l = new ProfileL(&scene, "thin");
    l->curveSet()->outlines.append(square(0, 0, 0.01));
    ASSERT_NE(l->buildOutline(0.1, 30), nullptr);
    EXPECT_EQ(l->builtOutline().polygons.count, 1);
    l->curveSet()->outlines[0].segments[0].type = 9;
    // Editing the curves does not mark the profile as changed; without the bump the old outline
    // would be returned.
    l->bumpChangeCounter();
    EXPECT_EQ(l->buildOutline(0.1, 30), nullptr);
    // The counter went to 2 with the build and to 3 with the bump, and the failure adds nothing.
    // builtAtCounter stays at 2, so the profile still counts as out of date.
    EXPECT_EQ(l->changeCounter(), 3);
    EXPECT_EQ(l->builtAtCounter(), 2);
}

TEST(Profile, BoundsAreThoseOfTheLastBuild)
{
    SceneX scene;
    auto* p = new ProfileL(&scene, "b");
    OutlineBounds box;
    p->outlineBounds(&box);
    // Before any build the box is inverted, with its minimum above its maximum. This differs from
    // a sequence without a profile, which gives zeros.
    EXPECT_EQ(box.x.min, 1e20);
    EXPECT_EQ(box.x.max, -1e20);
    EXPECT_EQ(box.y.min, 1e20);
    EXPECT_EQ(box.y.max, -1e20);
    p->curveSet()->outlines.append(square(1, 2, 3));
    p->curveSet()->outlines.append(square(-5, 0, 1));
    p->outlineBounds(&box);
    EXPECT_EQ(box.x.min, 1e20);  // not built yet
    p->buildOutline(0.1, 30);
    p->outlineBounds(&box);
    // The box joins both squares: x covers 1 to 4 and -5 to -4, y covers 2 to 5 and 0 to 1.
    EXPECT_EQ(box.x.min, -5);
    EXPECT_EQ(box.x.max, 4);
    EXPECT_EQ(box.y.min, 0);
    EXPECT_EQ(box.y.max, 5);
}

TEST(Profile, ProfileIKeywordsRoundTripAndLoadAlwaysFails)
{
    SceneX scene;
    auto* p = new ProfileI(&scene, "imported");
    // The quotes inside the name test the escaping in the written block.
    p->setFilename("/art/logo \"v2\".ai");
    p->setLayer("Layer 1");
    p->curveSet()->outlines.append(square(0, 0, 5));
    std::string text = blockText(*p, &scene);
    EXPECT_EQ(plainLines(text),
              "begin ProfileI\nname \"imported\"\nfilename \"/art/logo \\\"v2\\\".ai\"\nlayer \"Layer 1\"\n"
              "begin InputProfile2\nbegin CompositeCurve2\nclosed 1\nbegin Curve2\ntype Linear\n"
              "p 0.000000 0.000000\np 5.000000 0.000000\np 5.000000 5.000000\np 0.000000 5.000000\n"
              "attachedHead 0\nattachedTail 0\nclosed 1\nend Curve2\nend CompositeCurve2\nend InputProfile2\n"
              "end ProfileI\n");
    SceneX other;
    ASSERT_EQ(readChildren(other, text), 0);
    auto* back = dynamic_cast<ProfileI*>(other.findProfile("imported"));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->filename(), p->filename());
    EXPECT_EQ(blockText(*back, &other), text);

    // Two numbers after commas at the end are cut off, even when nothing is left before them. The
    // last row keeps its commas, because its final part is not a plain number.
    struct Case {
        const char* value;
        const char* stored;
    } cases[] = {{"a/b.ai,12,3", "a/b.ai"}, {",7,8", ""}, {"clip,1,2.mov", "clip,1,2.mov"}};
    for (const Case& c : cases) {
        int32_t before = back->changeCounter();
        ASSERT_EQ(fixtures::readKeywordLines(*back, std::string("filename \"") + c.value + "\""), 0);
        EXPECT_STREQ(back->filename(), c.stored) << c.value;
        // Each filename line counts as one change.
        EXPECT_EQ(back->changeCounter(), before + 1);
    }

    // load: fails always; bumps only with a file and a layer.
    back->setLayer("");
    int32_t before = back->changeCounter();
    EXPECT_EQ(fixtures::readKeywordLines(*back, "load"), -1);
    EXPECT_EQ(back->changeCounter(), before);
    back->setLayer("Layer 2");
    before = back->changeCounter();
    EXPECT_EQ(fixtures::readKeywordLines(*back, "load"), -1);
    EXPECT_EQ(back->changeCounter(), before + 1);
    // Curves belong inside the nested InputProfile2 block and are refused directly under the
    // profile.
    EXPECT_EQ(fixtures::readKeywordLines(*back, "begin Curve2"), -1);
    EXPECT_EQ(fixtures::readKeywordLines(*back, "end ProfileL"), -1);
}

TEST(Profile, CopiesAndAssignmentRebuildOnTheirFirstRequest)
{
    SceneX scene, other;
    auto* p = new ProfileI(&scene, "src");
    p->setFilename("f.ai");
    p->setLayer("L");
    p->paintKind = 2;
    p->curveSet()->outlines.append(square(0, 0, 2));
    // The source is built first, so the copies have an outline and a tolerance to take over.
    p->buildOutline(0.3, 30);

    auto* named = new ProfileI(&scene, "named", *p);
    auto* moded = new ProfileI(&other, *p, kNamingKeep);
    auto* assigned = new ProfileI(&other, "target");
    assigned->assign(*p);
    for (ProfileI* c : {named, moded, assigned}) {
        EXPECT_STREQ(c->filename(), "f.ai");
        EXPECT_STREQ(c->layer(), "L");
        EXPECT_EQ(c->paintKind, 2);
        EXPECT_EQ(c->builtOutline().polygons.count, 1);
        EXPECT_EQ(c->lastTolerance(), 0.3);
        // The outline and tolerance are copied, but builtAtCounter starts at 0. The same tolerance
        // of 0.3 therefore still causes a rebuild on the first request.
        EXPECT_EQ(c->builtAtCounter(), 0);
        int32_t before = c->changeCounter();
        c->buildOutline(0.3, 30);
        EXPECT_EQ(c->changeCounter(), before + 1);
    }
    EXPECT_EQ(named->changeCounter(), 2);
    // The counter goes from 1 to 2 with the assignment and to 3 with the build.
    EXPECT_EQ(assigned->changeCounter(), 3);  // the assignment bumped too
    EXPECT_STREQ(moded->name(), "src");
}

TEST(Profile, ProfileLLoadsFromTheLibrary)
{
    SceneX library, scene;
    standInProfile = new ProfileI(&library, "Bevel, Stand-in");
    standInProfile->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(5, 50), Vec2(0, 100)})}));
    // The library is set for the whole class, so the previous one is kept and put back at the end
    // of the test.
    ProfileL::Library previous = ProfileL::setLibrary(standInLibrary);

    auto* p = new ProfileL(&scene, "lib");
    p->curveSet()->outlines.append(square(0, 0, 1));
    // The index must come before load, which uses the value set at that moment.
    std::string good = "name \"lib\"\nlibIdx 4\nload\n";
    ASSERT_EQ(fixtures::readKeywordLines(*p, good), 0);
    EXPECT_EQ(p->libIdx(), 4);
    // Loading replaces the square instead of adding to it: there is still one outline, now with
    // three points.
    ASSERT_EQ(p->curveSet()->outlineCount(), 1);
    EXPECT_EQ(p->curveSet()->outlines[0].segments[0].points.count, 3);
    EXPECT_EQ(p->changeCounter(), 2);  // libIdx bumped; load did not
    // The curves are not written. The block holds the index and a load line, so reading it back
    // depends on the library in use then.
    EXPECT_EQ(plainLines(blockText(*p, &scene)), "begin ProfileL\nname \"lib\"\nlibIdx 4\nload\nend ProfileL\n");

    EXPECT_EQ(fixtures::readKeywordLines(*p, "libIdx 500\nload"), -1);
    // A failed load leaves the curves of the last successful one in place.
    EXPECT_EQ(p->curveSet()->outlines[0].segments[0].points.count, 3);  // kept

    ProfileL::setLibrary(previous);
    // The built-in library is not loaded in this process: its load fails.
    EXPECT_EQ(fixtures::readKeywordLines(*p, "libIdx 0\nload"), -1);
}
