// The warp scene builder: grids, materials and their grid-line fields, the
// layer maps' image maps, the draft bake and its host maps, displacement,
// the shadow catcher and placement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "objects/primitive_mesh.h"
#include "render/image/image_buffer.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/warp/warp_scene_fixtures.h"
#include "warp/warp_scene.h"
#include "warp/warp_unit.h"

namespace {

using namespace warp_scene_fixtures;

// The names are built here the same way the builder builds them: "WarpMedia" with serial 7 gives
// "|ExtMapWarpMedia7". A build with a different serial would register other names and the lookups
// below would find nothing.
std::string mediaName(const char* part)
{
    return std::string("|ExtMap") + part + std::to_string(kSerial);
}

// A lookup by name only tells that an entry exists, not which texture it holds; tests that care
// compare the entry's texture pointer as well.
bool hostMapListed(const std::string& name)
{
    return MediaLibrary::findHostMap(name.c_str()) != nullptr;
}

// The host maps are process-wide: every test starts and ends without them.
class WarpScene : public ::testing::Test {
protected:
    void SetUp() override { MediaLibrary::clearHostMaps(); }
    // Runs after the test body has returned, so the units local to a test are already destroyed,
    // while the scene member is still alive.
    void TearDown() override { MediaLibrary::clearHostMaps(); }

    // gtest constructs a new fixture for each test, so the scene starts empty. Within one test,
    // repeated builds work on this same scene, which is how the tests see what a build keeps,
    // replaces or removes.
    SceneX scene;
};

}  // namespace

// Two functions are checked as a chain: gridStepForDetail turns the detail choice into a step, and
// primitiveSubdivisions turns that step into cells per side. Choices 0 and 1 both end at a single
// cell, and so do choices outside 0 to 10, such as 11 and -3.
TEST(WarpGridDetail, ChoicesGiveTheStoredStepsAndThePlaneDivisions)
{
    // choice, divisions per side of the plane
    const struct {
        // A double, because a choice may carry a fraction. The fraction is dropped, not rounded:
        // 6.9 gives the 199 divisions of choice 6, not the 400 of choice 7.
        double choice;
        int32_t divisions;
    } cases[] = {{0, 1},  {1, 1},   {2, 10},   {3, 30},   {4, 60},    {5, 100}, {6, 199},
                 {7, 400}, {8, 599}, {9, 800}, {10, 1000}, {11, 1},   {6.9, 199}, {-3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(c.divisions, primitiveSubdivisions(gridStepForDetail(c.choice)));
    }
    // Out-of-range choices and NaN share the step of choice 0, so bad input yields the coarsest
    // plane and not a huge mesh.
    EXPECT_EQ(10.0, gridStepForDetail(0));
    EXPECT_EQ(10.0, gridStepForDetail(11));
    EXPECT_EQ(10.0, gridStepForDetail(std::nan("")));
    // Compared exactly, without a tolerance: the step has to be this very double, not merely one
    // that leads to the same 199 divisions.
    EXPECT_EQ(0.0105263157894737, gridStepForDetail(6));
}

TEST_F(WarpScene, FirstBuildMakesGridsMaterialsAndTheLayerMaps)
{
    WarpUnit u = plainUnit();
    // Setting the flags is enough for these three maps. No pixels are handed over, since the scene
    // refers to them by media name only.
    u.hasColorMap = 1;
    u.hasBackColorMap = 1;
    u.hasReflectionMap = 1;
    // The reflection channel needs both the map and a reflectivity above 0; with either one
    // missing its flag would stay off.
    u.Reflectivity = 0.5;
    u.CullBack = 1;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));

    ObjectP* reference = grid(scene, "WobbetRef");
    ObjectP* warped = grid(scene, "Wobbet");
    ASSERT_TRUE(reference && warped);
    // The reference grid stays in the scene as the flat counterpart of the drawn one. Being
    // disabled and having an opacity of 0, it takes no part in the picture.
    EXPECT_FALSE(reference->isEnabled());
    EXPECT_EQ(0.0, reference->opacity);
    EXPECT_TRUE(warped->isEnabled());
    EXPECT_EQ(1.0, warped->opacity);
    EXPECT_EQ(2, scene.objectCount());
    // The build clears the mark once the grids are made, so the next build can keep them.
    EXPECT_EQ(0, u.rebuildGrids);
    for (ObjectP* g : {reference, warped}) {
        EXPECT_EQ(ObjectP::kPlane, g->primitiveType());
        // Width is left plus right, 250 + 150, and height is top plus bottom, 100 + 200.
        EXPECT_EQ(400.0, g->primVal1());
        EXPECT_EQ(300.0, g->primVal2());
        PolyMesh* m = g->mesh(1);
        ASSERT_TRUE(m);
        EXPECT_EQ(11 * 11, m->vertexCount());  // choice 2: 10 x 10 cells
        // Displacement refuses a mesh that lacks a texture coordinate for some vertex, so the
        // equality matters beyond this test.
        EXPECT_EQ(m->vertexCount(), m->texCoordCount());
    }
    EXPECT_EQ(1, warped->hideBackFaces);
    EXPECT_EQ(0, warped->hideFrontFaces);
    // Follows from hasBackColorMap; without a back colour map it is 0, as the next test shows.
    EXPECT_EQ(1, warped->useBackMaterials);

    MaterialX* front = material(scene, "Wobbet_Material");
    MaterialX* back = material(scene, "Wobbet_BackMaterial");
    ASSERT_TRUE(front && back);
    // The second argument picks the side, 1 for the front and 0 for the back. What comes back is
    // the material itself, so the pointers are compared.
    EXPECT_EQ(front, warped->slotMaterialName(0, 1));
    EXPECT_EQ(back, warped->slotMaterialName(0, 0));
    EXPECT_EQ(mediaName("WarpMedia"), front->mapName(kColorMapSlot).name());
    EXPECT_EQ(mediaName("WarpBackMedia"), back->mapName(kColorMapSlot).name());
    for (MaterialX* m : {front, back}) {
        EXPECT_EQ(mediaName("WarpReflectionMedia"), m->mapName(kReflectionMapSlot).name());
        EXPECT_TRUE(m->channelFlags & kChannelReflectionMap);
        EXPECT_TRUE(m->channelFlags & kChannelColorMap);
        // All four option bytes must be 1; memcmp checks them in one go, and the octal escapes in
        // the literal are the byte values 1, not the digit characters.
        EXPECT_EQ(0, std::memcmp(m->warpOptions, "\1\1\1\1", 4));
    }
    for (const char* part : {"WarpMedia", "WarpBackMedia", "WarpReflectionMedia"}) {
        auto* map = dynamic_cast<ImageMap*>(scene.findImageMap(mediaName(part).c_str()));
        ASSERT_TRUE(map) << part;
        EXPECT_STREQ(mediaName(part).c_str(), map->imageFilePath());
    }
    // One image map per supplied layer map. The reflection map is used by both materials, yet it
    // is listed once.
    EXPECT_EQ(3, scene.imageMapCount());
}

// The map name and the channel flag are independent: a material names its medium in any case, and
// the flag alone tells whether the channel is used.
TEST_F(WarpScene, AbsentMapsStillNameTheMediaButLeaveTheirFlagsOff)
{
    WarpUnit u = plainUnit();
    u.hasReflectionMap = 1;  // a reflectivity of 0 turns the reflection off all the same
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    MaterialX* front = material(scene, "Wobbet_Material");
    MaterialX* back = material(scene, "Wobbet_BackMaterial");
    EXPECT_EQ(mediaName("WarpMedia"), front->mapName(kColorMapSlot).name());
    EXPECT_FALSE(front->channelFlags & kChannelColorMap);
    EXPECT_FALSE(back->channelFlags & kChannelColorMap);
    EXPECT_FALSE(front->channelFlags & kChannelReflectionMap);
    EXPECT_FALSE(back->channelFlags & kChannelReflectionMap);
    // Without a back colour map the back faces use the front material, though the back material
    // still exists.
    EXPECT_EQ(0, grid(scene, "Wobbet")->useBackMaterials);
    // Only the reflection map was supplied.
    EXPECT_EQ(1, scene.imageMapCount());
    // The image map follows hasReflectionMap alone. It is made even here, where the zero
    // reflectivity keeps the channel flag off in both materials.
    EXPECT_TRUE(scene.findImageMap(mediaName("WarpReflectionMedia").c_str()));
}

// Style, colour, lighting and line families of both materials over every
// rendering style, line choice and shading.
TEST_F(WarpScene, MaterialsFollowStyleLinesAndShading)
{
    // The three colours differ in their components, so a swapped pair would show, and the fill's
    // alpha of 0.9 tells a copied alpha from a default of 1.
    const ColorRGBA lineU(0.25f, 0.5f, 0.75f, 1), lineV(0.5f, 0.25f, 0.125f, 1), fill(0.1f, 0.2f, 0.3f, 0.9f);
    const ColorRGBA clear(0, 0, 0, 0);
    // What one rendering style should produce. The table below is indexed by the style's number,
    // so its rows have to stay in the order of the enumeration.
    struct Look {
        int32_t style;       // material style, lit
        int32_t styleNone;   // with LinesVisible None
        bool fillColour;     // diffuse is the fill colour whatever the lines
        bool clearFill;      // hidden fill colour (0, 0, 0, 0)
    };
    const Look looks[6] = {
        {STANDARD, STANDARD, true, false},                     // Solid
        {GRID_SOLID_WITH_LINES, STANDARD, false, false},       // SolidWithLines
        {GRID_WIREFRAME, GRID_WIREFRAME, false, true},         // Wireframe
        {GRID_WIREFRAME, GRID_WIREFRAME, false, false},        // FilledWireframe
        {GRID_HIDDENLINE, GRID_HIDDENLINE, false, true},       // HiddenLine
        {GRID_HIDDENLINE, GRID_HIDDENLINE, false, false},      // FilledHiddenLine
    };
    // 6 x 4 x 3 = 72 builds run on the same scene. Fields left over from the previous combination
    // would therefore fail the next one: each look has to be written completely, not only where it
    // departs from a default.
    for (int32_t style = 0; style < 6; ++style) {
        for (int32_t lines = 0; lines < 4; ++lines) {
            for (int32_t shading = 0; shading < 3; ++shading) {
                SCOPED_TRACE(std::string(renderingStyleName(style)) + " " + linesVisibleName(lines) + " " +
                             renderingShadingName(shading));
                WarpUnit u = plainUnit();
                u.RenderingStyle = style;
                u.LinesVisible = lines;
                u.RenderingShading = shading;
                u.LineUColor = lineU;
                u.LineVColor = lineV;
                u.FillColor = fill;
                u.SpecularSharpness = 33;
                u.SpecularBrightness = 44;
                // Asked to be off, so that the 1 expected below for LinesVisible None can only
                // come from the builder forcing it.
                u.ClipLinesWithAlpha = 0;
                u.FillsAreGlassy = 1;
                ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
                const Look& look = looks[style];
                int32_t expected = lines == kLinesNone ? look.styleNone : look.style;
                // Absolute shading has a style of its own only for plain surfaces. SolidWithLines
                // without lines falls to STANDARD and then becomes ABSOLUTE, whereas a Wireframe
                // keeps GRID_WIREFRAME and is merely unlit.
                if (shading == kShadingAbsolute && expected == STANDARD)
                    expected = ABSOLUTE;
                // The diffuse colour doubles as the U line colour. It holds the fill colour when
                // the style is Solid or no lines are visible, and the U line colour otherwise.
                const bool fillColour = look.fillColour || lines == kLinesNone;
                MaterialX* front = material(scene, "Wobbet_Material");
                MaterialX* back = material(scene, "Wobbet_BackMaterial");
                for (MaterialX* m : {front, back}) {
                    EXPECT_EQ(expected, m->style);
                    EXPECT_TRUE(sameColor(fillColour ? fill : lineU, m->diffuse()));
                    EXPECT_TRUE(sameColor(lineV, m->secondaryColor()));
                    EXPECT_EQ(shading == kShadingAbsolute ? 0 : 1, m->lightingOn);
                    // Both highlight fields go back to 0 outside Highlights, so a material that
                    // was shiny in the preceding build does not stay so.
                    EXPECT_EQ(shading == kShadingHighlights ? 33.0 : 0.0, m->specularLevel);
                    EXPECT_EQ(shading == kShadingHighlights ? 44.0 : 0.0, m->shininess);
                    EXPECT_TRUE(sameColor(look.clearFill ? clear : fill, m->hiddenFillColor()));
                    // A fully transparent fill has nothing to be glassy about: the setting is 1 in
                    // the unit, but the two styles with a cleared fill turn it off.
                    EXPECT_EQ(look.clearFill ? 0 : 1, m->shading.fillsAreGlassy);
                    // The comparison with 0 makes this a test of the truth value, whatever
                    // non-zero value the field holds.
                    EXPECT_EQ(lines == kLinesAll || lines == kLinesU, m->shading.showULines != 0);
                    EXPECT_EQ(lines == kLinesAll || lines == kLinesV, m->shading.showVLines != 0);
                    EXPECT_EQ(lines == kLinesNone ? 1 : 0, m->shading.clipLinesWithAlpha);
                    EXPECT_EQ(1, m->useHiddenFillMaterial);
                }
            }
        }
    }
}

TEST_F(WarpScene, GridLineFieldsAreInTextureUnitsOfThePlane)
{
    WarpUnit u = plainUnit();  // W 400, H 300, left 250, bottom 200
    u.LineWidth = Vec2(4, 8);
    u.LineSpacing = Vec2(50, 20);
    u.LineCenter = Vec2(10, 30);
    u.LinePhaseShift = Vec2(25, 75);
    u.LineRotation = 12;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    MaterialX* m = material(scene, "Wobbet_Material");
    // A reference into the scene's material, read again after the second build further down. It
    // holds only because a rebuild updates the existing material and does not replace it.
    const MaterialShadingBlock& s = m->shading;
    // Written back into the unit by the build, here 400 / 300.
    EXPECT_DOUBLE_EQ(400.0 / 300.0, u.mapAspect);
    // Both line widths are divided by the plane's width, unlike the spacings, which use the width
    // for one family and the height for the other: 4 / 400 = 0.01 and 8 / 400 = 0.02.
    EXPECT_DOUBLE_EQ(4.0 / 400, m->lineWidth());
    EXPECT_DOUBLE_EQ(8.0 / 400, m->lineWidth2());
    // Grid: the V spacing across the width, the U spacing up the height.
    EXPECT_DOUBLE_EQ(20.0 / 400, s.lineSpacing[0]);
    // Index 1 is measured against the height: 50 / 300 is a sixth of the texture space, which
    // matches the frequency of 6 checked below.
    EXPECT_DOUBLE_EQ(50.0 / 300, s.lineSpacing[1]);
    // Phase shifts are percentages of a spacing, and they swap places along with the spacings: the
    // V phase of 75 becomes 0.75 at index 0.
    EXPECT_DOUBLE_EQ(0.75, s.linePhase[0]);
    EXPECT_DOUBLE_EQ(0.25, s.linePhase[1]);
    // The frequency is the reciprocal of the spacing at the same index: 400 / 20 = 20 lines across
    // the plane.
    EXPECT_DOUBLE_EQ(400.0 / 20, s.lineFrequency[0]);
    EXPECT_DOUBLE_EQ(300.0 / 50, s.lineFrequency[1]);
    // The centre is given relative to the anchor, while texture space starts at the lower left
    // corner, so the bottom or left extent is added first. Vertically that is (200 + 30) / 300.
    // The vertical value sits at index 0 and the horizontal one, (250 + 10) / 400 = 0.65, at index
    // 1.
    EXPECT_DOUBLE_EQ((200.0 + 30) / 300, s.lineCenter[0]);
    EXPECT_DOUBLE_EQ((250.0 + 10) / 400, s.lineCenter[1]);
    // One unit of the plane expressed in texture space.
    EXPECT_DOUBLE_EQ(1.0 / 400, s.lineScale);
    EXPECT_EQ(12.0, s.lineRotation);
    EXPECT_DOUBLE_EQ(300.0 / 400, s.inverseMapAspect);

    u.LineLayout = kLayoutCircle;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    EXPECT_EQ(kLayoutCircle, s.lineLayout);
    // Rings: the ring spacing across the width, the spoke spacing in degrees.
    EXPECT_DOUBLE_EQ(50.0 / 400, s.lineSpacing[0]);
    // An angle does not depend on the size of the plane, so it is passed on undivided.
    EXPECT_EQ(20.0, s.lineSpacing[1]);
    // With rings the two phases are no longer swapped: the U phase of 25 is at index 0.
    EXPECT_DOUBLE_EQ(0.25, s.linePhase[0]);
    EXPECT_DOUBLE_EQ(0.75, s.linePhase[1]);
}

TEST_F(WarpScene, DraftBakesHalfSizeTexturesRegisteredButNotOwned)
{
    WarpUnit u = plainUnit();
    u.RenderingStyle = kRenderSolid;
    u.RenderingShading = kShadingHighlights;
    // The green of 0.5 is chosen for the check of the stored byte below: 0.5 x 255 = 127.5, which
    // is cut to 127 and not rounded up.
    u.FillColor = ColorRGBA(1, 0.5f, 0, 1);
    u.hasBackColorMap = 1;
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    ASSERT_TRUE(u.draftColorTexture && u.draftBackTexture);
    // One texel covers two units of the plane: 400 / 2 = 200 and 300 / 2 = 150.
    EXPECT_EQ(200, u.draftColorTexture->width);
    EXPECT_EQ(150, u.draftColorTexture->height);
    // A finished bake clears its mark; left set, it would cause a new bake in the next frame.
    EXPECT_EQ(0, u.rebuildDraftColorTexture);
    EXPECT_EQ(0, u.rebuildDraftBackTexture);
    MediaEntry* entry = MediaLibrary::findHostMap(mediaName("DraftWarpMedia").c_str());
    ASSERT_TRUE(entry);
    // The library only refers to the texture. The unit owns it and frees it, so an entry must not
    // outlive the unit's texture.
    EXPECT_EQ(0, entry->ownsTexture);
    EXPECT_EQ(u.draftColorTexture, entry->texture);
    EXPECT_TRUE(hostMapListed(mediaName("DraftBackWarpMedia")));
    // The bake is unlit: the fill colour as it is.
    uint8_t px[4];
    // An inner texel, well away from the borders. Highlights shading was requested, so any light
    // in the bake would change the bytes below.
    u.draftColorTexture->keptImage->pixels->fetchClamped(100, 70, px);
    EXPECT_EQ(255, px[0]);
    EXPECT_EQ(127, px[1]);
    EXPECT_EQ(0, px[2]);
    EXPECT_EQ(255, px[3]);

    MaterialX* front = material(scene, "Wobbet_Material");
    MaterialX* back = material(scene, "Wobbet_BackMaterial");
    EXPECT_EQ(mediaName("DraftWarpMedia"), front->mapName(kColorMapSlot).name());
    EXPECT_EQ(mediaName("DraftBackWarpMedia"), back->mapName(kColorMapSlot).name());
    for (MaterialX* m : {front, back}) {
        // The colour channel is on for both, although the unit has no front colour map: in draft
        // quality the baked texture takes that place.
        EXPECT_TRUE(m->channelFlags & kChannelColorMap);
        // White, because the fill colour is already in the baked pixels and would otherwise tint
        // them a second time.
        EXPECT_TRUE(sameColor(ColorRGBA(1, 1, 1, 1), m->diffuse()));
        EXPECT_EQ(1, m->lightingOn);  // lit after the bake
        EXPECT_EQ(STANDARD, m->style);
    }
    ASSERT_TRUE(scene.findImageMap(mediaName("DraftWarpMedia").c_str()));

    // A steady draft frame keeps the textures; a rebuild mark bakes anew.
    SummedAreaTexture* first = u.draftColorTexture;
    // Nothing was marked, so the same texture object has to survive the build.
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    EXPECT_EQ(first, u.draftColorTexture);
    u.rebuildDraftColorTexture = 1;
    u.FillColor = ColorRGBA(0, 0, 1, 1);
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    EXPECT_EQ(0, u.rebuildDraftColorTexture);
    entry = MediaLibrary::findHostMap(mediaName("DraftWarpMedia").c_str());
    ASSERT_TRUE(entry);
    // Compared with the library's entry and not with the former pointer: a new texture may well be
    // allocated at the address of the freed one, so inequality would prove nothing.
    EXPECT_EQ(u.draftColorTexture, entry->texture);
    u.draftColorTexture->keptImage->pixels->fetchClamped(0, 0, px);
    // Blue is full only in the new fill colour; the old orange had none of it, so the pixels
    // really are from the second bake.
    EXPECT_EQ(255, px[2]);
    int listed = 0;
    // The new texture has the same name as the old one. Two entries under one name could let a
    // lookup return the freed texture.
    for (MediaEntry* e : MediaLibrary::hostMaps())
        listed += std::string(e->texture->name) == mediaName("DraftWarpMedia");
    EXPECT_EQ(1, listed);
}

// Side in pixels, halved and rounded up, gives the texels. A height of 9.5 makes 5 texels, which
// span 10 units, so v reaches 10 / 9.5. The width counts 1 / aspect pixels per unit: 158.5 at an
// aspect of 0.5 is 317 pixels, hence 159 texels and a reach of 318 / 317. A width of 5000 would
// need 2500 texels, is held at 2048 and then reaches exactly 1.
TEST_F(WarpScene, BakeTexelsAreTwoPixelsOfTheFrameAndNeverUnderOne)
{
    // W, H, pixel aspect -> bake width, height and the texture space the
    // texels span: two pixels a texel, a unit of the plane a pixel down and
    // 1 / aspect of one across; an odd side's last texel reaches past the
    // plane, a side of one texel or beyond the longest bake spreads over
    // exactly the plane.
    const struct {
        double left, right, top, bottom, aspect;
        int32_t w, h;
        double uReach, vReach;
    } cases[] = {{1, 1, 1.5, 1.5, 1, 1, 2, 1.0, 4.0 / 3.0},
                 {0.5, 0.5, 0.25, 0.25, 1, 1, 1, 1.0, 1.0},
                 {3, 2.5, 9, 0.5, 1, 3, 5, 6.0 / 5.5, 10.0 / 9.5},
                 {158, 159, 100, 100, 1, 159, 100, 318.0 / 317.0, 1.0},
                 {2500, 2500, 1, 1, 1, 2048, 1, 1.0, 1.0},
                 {79, 79.5, 100, 100, 0.5, 159, 100, 318.0 / 317.0, 1.0},
                 {634, 634, 52.5, 53, 4, 159, 53, 318.0 / 317.0, 106.0 / 105.5},
                 {2, 2, 1, 1, 4, 1, 1, 1.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left + c.right) + " x " + std::to_string(c.top + c.bottom) + " at " +
                     std::to_string(c.aspect));
        // A new unit per row, so each size is baked without a texture left from the one before.
        // The scene is shared, though, so the ranges of the image map have to be set again by
        // every build.
        WarpUnit u = plainUnit();
        u.SizeLeft = c.left;
        u.SizeRight = c.right;
        u.SizeTop = c.top;
        u.SizeBottom = c.bottom;
        u.pixelAspect = c.aspect;
        ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
        ASSERT_TRUE(u.draftColorTexture);
        EXPECT_EQ(c.w, u.draftColorTexture->width);
        EXPECT_EQ(c.h, u.draftColorTexture->height);
        auto* map = dynamic_cast<ImageMap*>(scene.findImageMap(mediaName("DraftWarpMedia").c_str()));
        ASSERT_TRUE(map);
        // The texels are laid from the edge at 0; what an odd side has in excess shows only in the
        // maximum.
        EXPECT_DOUBLE_EQ(0.0, map->uRange.min);
        EXPECT_DOUBLE_EQ(c.uReach, map->uRange.max);
        EXPECT_DOUBLE_EQ(0.0, map->vRange.min);
        EXPECT_DOUBLE_EQ(c.vReach, map->vRange.max);
    }
}

// Draft, best and draft again on one unit: the change of quality alone has to drop the bakes and
// later make them again, as the test sets no rebuild mark.
TEST_F(WarpScene, BestQualityAfterDraftDropsBothBakedTextures)
{
    WarpUnit u = plainUnit();
    u.hasBackColorMap = 1;
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    ASSERT_TRUE(hostMapListed(mediaName("DraftWarpMedia")) && hostMapListed(mediaName("DraftBackWarpMedia")));
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    // The slots must be emptied together with the library entries; a pointer left here would refer
    // to a texture that is gone.
    EXPECT_EQ(nullptr, u.draftColorTexture);
    EXPECT_EQ(nullptr, u.draftBackTexture);
    EXPECT_FALSE(hostMapListed(mediaName("DraftWarpMedia")));
    EXPECT_FALSE(hostMapListed(mediaName("DraftBackWarpMedia")));
    // The front material is switched back from the baked medium to the layer's own.
    EXPECT_EQ(mediaName("WarpMedia"), material(scene, "Wobbet_Material")->mapName(kColorMapSlot).name());
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    EXPECT_TRUE(u.draftColorTexture && u.draftBackTexture);
    EXPECT_TRUE(hostMapListed(mediaName("DraftWarpMedia")));
}

TEST_F(WarpScene, TexturesAnAssignmentRetiredLeaveTheLibraryWithTheNextBuild)
{
    WarpUnit u = plainUnit();
    u.hasBackColorMap = 1;
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    // A preset taken over: both slots are emptied, their textures retired
    // while the library still lists them.
    WarpUnit preset = plainUnit();
    // The textures are only set aside at this point, since freeing them at once would leave the
    // library with entries pointing to them.
    u.assign(preset);
    ASSERT_EQ(2, u.retiredTextureCount());
    // The order inside this build matters: the retired front texture and the new one share a name,
    // so the old entry has to go for the lookup below to find the new texture.
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));  // no back map this time
    EXPECT_EQ(0, u.retiredTextureCount());
    EXPECT_FALSE(hostMapListed(mediaName("DraftBackWarpMedia")));
    MediaEntry* entry = MediaLibrary::findHostMap(mediaName("DraftWarpMedia").c_str());
    ASSERT_TRUE(entry);
    EXPECT_EQ(u.draftColorTexture, entry->texture);
    // Just the front bake is left. The back one was retired, and the new values ask for no back
    // map.
    EXPECT_EQ(1, static_cast<int>(MediaLibrary::hostMaps().count));
}

// A unit's baked textures leave the library with the unit, in their slots or
// retired by an assignment, so a later build never meets an entry whose
// texture is gone.
TEST_F(WarpScene, AUnitTakesItsBakedHostMapsWithIt)
{
    for (bool retired : {false, true}) {
        {
            // The inner block ends the unit's life while the scene and the library live on, which
            // is the situation under test.
            WarpUnit u = plainUnit();
            u.hasBackColorMap = 1;
            ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
            if (retired)
                u.assign(plainUnit());
            // Two entries in both rounds: an assignment by itself does not take the retired
            // textures out of the library.
            ASSERT_EQ(2, static_cast<int>(MediaLibrary::hostMaps().count));
        }
        EXPECT_EQ(0, static_cast<int>(MediaLibrary::hostMaps().count)) << retired;
        WarpUnit next = plainUnit();
        // The scene still holds materials and image maps naming the former bakes. A second unit
        // registers its own textures under those same names.
        ASSERT_EQ(0, buildWarpScene(next, true, kSerial, &scene));
        EXPECT_TRUE(hostMapListed(mediaName("DraftWarpMedia")));
    }
}

TEST_F(WarpScene, GridsAreKeptUntilMarkedOrMissing)
{
    WarpUnit u = plainUnit();
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    ObjectP* warped = grid(scene, "Wobbet");
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    // The same pointer shows that an unmarked build keeps the grid object and does not make an
    // equal one.
    EXPECT_EQ(warped, grid(scene, "Wobbet"));
    u.rebuildGrids = 1;
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    // A marked rebuild replaces the pair. A count of 4 would mean that the old grids were left in
    // the scene.
    EXPECT_EQ(2, scene.objectCount());
    // Only one of the two is removed and no mark is set, so the build has to notice the gap by
    // itself.
    scene.destroyChild(grid(scene, "WobbetRef"));
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    EXPECT_EQ(2, scene.objectCount());
    EXPECT_TRUE(grid(scene, "WobbetRef") && grid(scene, "Wobbet"));
}

// The plane spans SizeLeft to the left of its anchor, SizeRight to the
// right, and turns about the anchor.
TEST_F(WarpScene, PlacementPutsTheAnchorWhereTheExtentsSay)
{
    WarpUnit u = plainUnit();
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    Box3 box = grid(scene, "Wobbet")->worldBoundsOfMode(1);
    // The anchor is at the origin, so the bounds are the extents with their signs: left and bottom
    // negative, right and top positive.
    EXPECT_NEAR(-250, box.x.min, 1e-9);
    EXPECT_NEAR(150, box.x.max, 1e-9);
    EXPECT_NEAR(-200, box.y.min, 1e-9);
    EXPECT_NEAR(100, box.y.max, 1e-9);

    // The degree constants are not exact: a quarter turn is off by a few millionths.
    u.TransRot = Vec3(0, 0, 90);
    u.TransPos = Vec3(10, 20, 30);
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    box = grid(scene, "Wobbet")->worldBoundsOfMode(1);
    // A turn by 90 degrees takes (x, y) to (-y, x). The former y range of -200 to 100 becomes an x
    // range of -100 to 200, and the x range of -250 to 150 becomes the y range; then the position
    // is added.
    EXPECT_NEAR(10 - 100, box.x.min, 1e-4);
    EXPECT_NEAR(10 + 200, box.x.max, 1e-4);
    EXPECT_NEAR(20 - 250, box.y.min, 1e-4);
    EXPECT_NEAR(20 + 150, box.y.max, 1e-4);
    EXPECT_NEAR(30, box.z.min, 1e-4);

    // The middle of the unturned plane lies at ((150 - 250) / 2, (100 - 200) / 2) = (-50, -50)
    // from the anchor. The quarter turn makes that (50, -50), and the position of (10, 20, 30)
    // gives (60, -30, 30).
    const Vec3 centre = warpObjectCenter(grid(scene, "Wobbet")->localTransform(), &scene);
    EXPECT_NEAR(10 + 50, centre.x, 1e-4);
    EXPECT_NEAR(20 - 50, centre.y, 1e-4);
    EXPECT_NEAR(30, centre.z, 1e-4);
}

TEST_F(WarpScene, CentreWithoutTheWarpedGridIsTheOrigin)
{
    TransformValue moved;
    // Away from the origin on all axes, so a result of zero shows that the transform is not used
    // when there is no grid to measure.
    moved.setTranslate(Vec3(5, 6, 7));
    const Vec3 c = warpObjectCenter(moved, &scene);
    EXPECT_EQ(0.0, c.x);
    EXPECT_EQ(0.0, c.y);
    EXPECT_EQ(0.0, c.z);
    // Asking for the centre must not create the missing grid.
    EXPECT_EQ(0, scene.objectCount());
}

TEST_F(WarpScene, WarpsBendTheDrawnGridAndLeaveTheReference)
{
    WarpUnit u = plainUnit();
    u.warps[0].Style = kBendFromCenter;
    u.warps[0].Axis = kAxisY;
    u.warps[0].Amount = 100;
    u.warps[0].Limits = 400;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    PolyMesh* warped = grid(scene, "Wobbet")->mesh(1);
    PolyMesh* reference = grid(scene, "WobbetRef")->mesh(1);
    double lifted = 0;
    for (int32_t i = 0; i < warped->vertexCount(); ++i) {
        // Exact equality: the reference is not touched by the warps at all. One index serves both
        // meshes, as they are built with the same divisions.
        EXPECT_EQ(0.0, reference->vertex(i).z);
        lifted = std::max(lifted, std::fabs(warped->vertex(i).z));
    }
    // A loose bound that tells a real bend from rounding noise; the exact shape is not checked
    // here.
    EXPECT_GT(lifted, 10.0);
    // Normals follow the bent surface, one per vertex.
    EXPECT_EQ(warped->vertexCount(), warped->normalCount());
}

TEST_F(WarpScene, DisplacementLiftsByTheMapAndAsksForFreshGrids)
{
    // An 8 x 1 map: black on the left half, white on the right.
    auto* image = new ImageBuffer(8, 1, 4, 8, "disp");
    // Opaque in both halves, so black and white differ only in the colour channels.
    const uint8_t black[4] = {0, 0, 0, 255}, white[4] = {255, 255, 255, 255};
    for (int32_t x = 0; x < 8; ++x)
        image->pixels->storeClamped(x, 0, x < 4 ? black : white);
    SummedAreaTexture texture(image, "disp", true, false);

    WarpUnit u = plainUnit();
    u.hasDisplacementMap = 1;
    // The texture is lent. It is declared before the unit and so outlives it, and the unit does
    // not free it.
    u.displacementTexture = &texture;
    u.Displacement = 40;
    u.DisplacementOffset = 2;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    // Displacement changes the reference grid too, so the build leaves the mark set. Without it,
    // the next build would displace an already displaced surface.
    EXPECT_EQ(1, u.rebuildGrids);
    PolyMesh* m = grid(scene, "Wobbet")->mesh(1);
    // The vertices are picked by their texture coordinate, so the test does not depend on the
    // order in which the mesh stores them.
    const GrowArray<Vec3>& uv = m->texCoords();
    for (int32_t i = 0; i < m->vertexCount(); ++i) {
        if (uv[i].x == 0.0) {
            // Offset plus displacement times the sampled value: 2 + 40 x 0 on the black edge, 2 +
            // 40 x 1 = 42 on the white one. Only these two edge columns are checked, far from the
            // step in the middle.
            EXPECT_NEAR(2.0, m->vertex(i).z, 1e-4);
        }
        if (uv[i].x == 1.0) {
            EXPECT_NEAR(42.0, m->vertex(i).z, 1e-4);
        }
    }
    // The next build starts from a fresh, flat reference grid.
    u.hasDisplacementMap = 0;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    m = grid(scene, "Wobbet")->mesh(1);
    for (int32_t i = 0; i < m->vertexCount(); ++i)
        EXPECT_EQ(0.0, m->vertex(i).z);
}

TEST(WarpDisplace, ChannelsAndTheCheckOfTheTextureCoordinates)
{
    SceneX scene;
    auto* image = new ImageBuffer(1, 1, 4, 8, "disp");
    const uint8_t px[4] = {51, 102, 153, 204};  // 0.2, 0.4, 0.6, 0.8
    image->pixels->storeClamped(0, 0, px);
    SummedAreaTexture texture(image, "disp", true, false);
    // RGB is the plain mean, (0.2 + 0.4 + 0.6) / 3 = 0.4. An unknown channel counts as 0 and
    // leaves just the offset.
    const double expected[6] = {0.4, 0.2, 0.4, 0.6, 0.8, 0.0};  // RGB, R, G, B, A, other
    for (int32_t channel = 0; channel < 6; ++channel) {
        // A new grid per channel, since displacement moves the vertices in place and a second pass
        // would add to the first.
        ObjectP* g = createWarpGrid("G", 5, 5, 5, 5, false, 10, 10, &scene);
        ASSERT_TRUE(g);
        ASSERT_EQ(0, displaceGrid(g, texture, 10, 1, channel, false));
        // For red that is 1 + 10 x 0.2 = 3. With a single texel the whole grid samples the same
        // value, so one vertex is enough.
        EXPECT_NEAR(1 + 10 * expected[channel], g->mesh(1)->vertex(0).z, 1e-5) << channel;
        scene.destroyChild(g);
    }
    // A mesh without a texture coordinate per vertex is refused.
    ObjectP* g = createWarpGrid("G", 5, 5, 5, 5, false, 10, 10, &scene);
    // The added vertex brings no texture coordinate, which makes the two counts differ by one.
    g->mesh(1)->addVertex(Vec3(0, 0, 0));
    EXPECT_EQ(-1, displaceGrid(g, texture, 10, 1, kChannelRGB, false));
    // The same mismatched mesh is accepted with an amount of 0: there is nothing to displace, so
    // the coordinates are not checked.
    EXPECT_EQ(0, displaceGrid(g, texture, 0, 1, kChannelRGB, false));
}

TEST_F(WarpScene, ShadowCatcherIsMadeAnewEveryBuild)
{
    WarpUnit u = plainUnit();
    u.shadowCatcherOn = 1;
    // The catcher has a size and transform of its own and does not follow the plane of 400 x 300.
    u.shadowCatcherWidth = 1000;
    u.shadowCatcherHeight = 600;
    u.shadowCatcherTransform.setTranslate(Vec3(0, -150, 0));
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    ObjectP* catcher = grid(scene, "WobbetShad");
    ASSERT_TRUE(catcher);
    EXPECT_EQ(1000.0, catcher->primVal1());
    EXPECT_EQ(600.0, catcher->primVal2());
    EXPECT_EQ(-150.0, catcher->localTransform().translate().y);
    MaterialX* m = material(scene, "WobbetShad_Material");
    ASSERT_TRUE(m);
    EXPECT_EQ(SHADOW_CATCHER, m->style);
    EXPECT_EQ(m, catcher->slotMaterialName(0, 1));
    // The two grids and the catcher.
    EXPECT_EQ(3, scene.objectCount());

    u.shadowCatcherOn = 0;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    // Switching it off removes the object made by the build before; it is not merely hidden.
    EXPECT_FALSE(scene.findObject("WobbetShad"));
    EXPECT_EQ(2, scene.objectCount());
}

TEST_F(WarpScene, APlaneWithoutWidthOrHeightIsNotDrawn)
{
    WarpUnit u = plainUnit();
    // A normal build first, so the next one has grids to remove and does not just skip making
    // them.
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    u.SizeLeft = 0;
    u.SizeRight = 0;
    u.shadowCatcherOn = 1;
    u.shadowCatcherWidth = 100;
    u.shadowCatcherHeight = 100;
    // A plane without an area is no error: the build succeeds and carries on with the catcher.
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    EXPECT_FALSE(scene.findObject("Wobbet"));
    EXPECT_FALSE(scene.findObject("WobbetRef"));
    EXPECT_TRUE(scene.findObject("WobbetShad"));
    // The mark stays set because the grids are still owed; they are made once the plane has a size
    // again.
    EXPECT_EQ(1, u.rebuildGrids);
    // Back to a size: the plane comes back.
    u.SizeLeft = u.SizeRight = 50;
    ASSERT_EQ(0, buildWarpScene(u, false, kSerial, &scene));
    ASSERT_TRUE(grid(scene, "Wobbet"));
    EXPECT_EQ(100.0, grid(scene, "Wobbet")->primVal1());
}

TEST_F(WarpScene, LayerMapsAreNeverMarkedMissingNorLookedFor)
{
    WarpUnit u = plainUnit();
    u.hasColorMap = u.hasBackColorMap = u.hasReflectionMap = 1;
    ASSERT_EQ(0, buildWarpScene(u, true, kSerial, &scene));
    static int asked;
    // Reset separately, because the initialisation of a static runs only once even if the test is
    // repeated in one process. The counter is static so that the lambda needs no capture and can
    // be passed as a plain function pointer.
    asked = 0;
    auto loader = [](const char*, PathString&, qvBitmap**) {
        ++asked;
        // Reports failure, so a layer map that was looked for would be counted here and could not
        // be found.
        return -1;
    };
    uint8_t changed = 0;
    EXPECT_EQ(0, scene.mergeDuplicateImageFiles(loader, &changed, true));
    EXPECT_EQ(0, asked);
    ASSERT_EQ(5, scene.imageFileCount());  // three layer maps, two baked textures
    for (int32_t i = 0; i < scene.imageFileCount(); ++i) {
        auto* file = static_cast<ImageFile*>(scene.imageFile(i));
        // The leading bar comes from the media names. Such a path names an entry in the media
        // library and not a file on disk.
        EXPECT_EQ('|', file->path()[0]);
        EXPECT_EQ(0, file->missing());
    }
}
