// Quessary's render road: the grid sheet in every layout at both qualities
// (pictures), where the sheet lands and how its lines and fill come out, an
// opaque sheet opaque in every draft pixel,
// hidden lines hidden at both qualities, what the road converts and bakes
// from render to render (seen in the media library), and the failures and
// set-downs that must leave the maps right.

#include "fidelity_fixture.h"

#include <cstdlib>

#include "effects/quessary/grid_param_list.h"
#include "effects/quessary/grid_render.h"
#include "effects/quessary/quessary.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"

namespace {

class QuessaryRenderTest : public RenderTest {
protected:
    QuessaryRenderTest()
    {
        frontEnd = quessaryFrontEnd;
        properties = &kQuessaryProperties;
        pluginPath = "/plug-ins/Quessary.so";
    }

    // A composition of w x h with a camera at its default place; the effect
    // layer's picture is transparent (the sheet does not show it).
    void useSize(int32_t w, int32_t h, const std::string& more = std::string())
    {
        HostPicture picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.assign(size_t(w) * size_t(h), PF_Pixel{0, 0, 0, 0});
        usePicture(picture, more);
    }

    void setEdges(double left, double right, double top, double bottom)
    {
        set(kGridLeftEdge, left);
        set(kGridRightEdge, right);
        set(kGridTopEdge, top);
        set(kGridBottomEdge, bottom);
    }

    // Flat and unwarped: Warp 1 None, Absolute shading.
    void flatSheet()
    {
        set(gridWarpGroupStart(1) + kWarpStyle, 1);
        set(kGridMaterialShading, 1);
    }

    static WarpUnit& warp(EffectInstance& instance) { return recordOf(instance).state->warp; }

    static bool covered(const PF_Pixel& p) { return p.alpha > 127; }
};

struct Box {
    int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Box coverageBox(const Frame& f)
{
    Box b;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            if (f.at(x, y).alpha > 127) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

// Line pixels of the unlit sheet: red well below the fill's 128.
bool isLine(const PF_Pixel& p)
{
    return p.alpha > 127 && p.red < 100;
}

// The runs of line pixels along a row or a column.
int crossings(const Frame& f, bool alongRow, int32_t at, int32_t from, int32_t to)
{
    int runs = 0;
    bool inside = false;
    for (int32_t i = from; i <= to; ++i) {
        const bool line = isLine(alongRow ? f.at(i, at) : f.at(at, i));
        runs += line && !inside;
        inside = line;
    }
    return runs;
}

}  // namespace

TEST_F(QuessaryRenderTest, EveryLayoutAtBothQualities)
{
    useSize(480, 320);
    setEdges(200, 200, 130, 130);
    set(gridWarpGroupStart(1) + kWarpAmount, 35);
    set(kGridLineRotation, 10);
    const char* layouts[4] = {"grid", "circle", "square", "triangle"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(layouts[k]);
        set(kGridLineLayout, k + 1);
        Frame draft = render(PF_Quality_LO);
        Frame best = render(PF_Quality_HI);
        ASSERT_EQ(draft.outcome.result, PF_Err_NONE);
        ASSERT_EQ(best.outcome.result, PF_Err_NONE);
        EXPECT_TRUE(draft.write(std::string("quessary_") + layouts[k] + "_draft.png"));
        EXPECT_TRUE(best.write(std::string("quessary_") + layouts[k] + "_best.png"));
        // The sheet in the middle, the corners clear, both qualities alike.
        for (const Frame* f : {&draft, &best}) {
            EXPECT_TRUE(covered(f->at(240, 160)));
            EXPECT_EQ(f->at(2, 2).alpha, 0);
        }
        int64_t differ = 0;
        for (size_t i = 0; i < best.pixels.size(); ++i)
            differ += covered(best.pixels[i]) != covered(draft.pixels[i]);
        EXPECT_LT(double(differ), 0.01 * double(best.pixels.size()));
    }
}

TEST_F(QuessaryRenderTest, AnOpaqueSheetIsOpaqueInEveryDraftPixel)
{
    // Where a line's edge meets the fill the shading sums to one a rounding
    // step short; the draft must still read the sheet back opaque, its
    // outline included.
    useSize(1280, 720);
    const char* layouts[] = {"circle", "square", "triangle"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(layouts[k]);
        set(kGridLineLayout, k + 2);
        const Frame draft = render(PF_Quality_LO);
        ASSERT_EQ(draft.outcome.result, PF_Err_NONE);
        int64_t sheet = 0, partial = 0;
        for (const PF_Pixel& p : draft.pixels) {
            sheet += p.alpha > 0;
            partial += p.alpha > 0 && p.alpha < 255;
        }
        EXPECT_GT(sheet, 400000);
        EXPECT_EQ(partial, 0);
    }
}

TEST_F(QuessaryRenderTest, TheSheetLandsWhereItsEdgesSayWithItsLinesAndFill)
{
    useSize(1300, 1100);
    flatSheet();
    setEdges(600, 200, 100, 500);
    const int32_t cx = 650, cy = 550;
    Frame best = render(PF_Quality_HI);
    Frame draft = render(PF_Quality_LO);
    for (const Frame* f : {&best, &draft}) {
        const Box b = coverageBox(*f);
        EXPECT_NEAR(b.left, cx - 600, 1);
        EXPECT_NEAR(b.right, cx + 200 - 1, 1);
        EXPECT_NEAR(b.top, cy - 100, 1);
        EXPECT_NEAR(b.bottom, cy + 500 - 1, 1);
        // A column crosses height / H spacing lines, a row width / V spacing.
        EXPECT_NEAR(crossings(*f, false, cx - 195, cy - 100, cy + 499), 600 / 40, 1);
        EXPECT_NEAR(crossings(*f, true, cy + 210, cx - 600, cx + 199), 800.0 / 30, 1);
    }

    // At best, the line centres and the fill take their colours.
    int lines = 0, fills = 0;
    for (int32_t y = cy - 90; y < cy + 490; ++y)
        for (int32_t x = cx - 590; x < cx + 190; x += 7) {
            const PF_Pixel& p = best.at(x, y);
            if (std::abs(p.red - 51) <= 2 && std::abs(p.green - 51) <= 2 && std::abs(p.blue - 158) <= 2)
                ++lines;
            else if (std::abs(p.red - 128) <= 2 && std::abs(p.green - 128) <= 2 && std::abs(p.blue - 255) <= 2)
                ++fills;
        }
    EXPECT_GT(lines, 400);
    EXPECT_GT(fills, 20000);

    // Draft against best: close on the covered pixels, coverage nearly equal.
    double sum = 0;
    int64_t both = 0, differ = 0, any = 0;
    for (size_t i = 0; i < best.pixels.size(); ++i) {
        const PF_Pixel& p = best.pixels[i];
        const PF_Pixel& q = draft.pixels[i];
        if (!covered(p) && !covered(q))
            continue;
        ++any;
        if (covered(p) != covered(q)) {
            ++differ;
            continue;
        }
        ++both;
        sum += (std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue)) / 3.0;
    }
    EXPECT_LE(sum / double(both), 12.0);
    EXPECT_LE(double(differ), 0.01 * double(any));

    // H Lines Only: a row crosses no vertical line.
    set(kGridLineVisibility, 2);
    Frame hOnly = render(PF_Quality_HI);
    EXPECT_EQ(crossings(hOnly, true, cy + 210, cx - 600, cx + 199), 0);
    EXPECT_NEAR(crossings(hOnly, false, cx - 195, cy - 100, cy + 499), 600 / 40, 1);
}

TEST_F(QuessaryRenderTest, WhatTheRoadConvertsAndBakesFromRenderToRender)
{
    useSize(160, 120, "layer 3 pattern checker 64 64\n");
    setEdges(70, 70, 50, 50);
    auto bakesOf = [&]() {
        return MediaLibrary::findHostMap("|ExtMapDraftWarpMedia100") != nullptr;
    };
    Frame first = render(PF_Quality_LO);
    ASSERT_EQ(first.outcome.result, PF_Err_NONE);
    ASSERT_TRUE(bakesOf());
    EXPECT_EQ(MediaLibrary::findHostMap("|ExtMapWarpMedia100"), nullptr);  // no Color Map: no front media

    // Again at the same time: nothing converted, nothing baked.
    uint64_t generation = MediaLibrary::generation();
    Frame again = render(PF_Quality_LO);
    EXPECT_EQ(MediaLibrary::generation(), generation);
    EXPECT_EQ(again.pixels.size(), first.pixels.size());
    EXPECT_EQ(std::memcmp(again.pixels.data(), first.pixels.data(), first.pixels.size() * 4), 0);

    // Time moving without maps: no bake.
    instance->currentTime = 100;
    generation = MediaLibrary::generation();
    render(PF_Quality_LO);
    EXPECT_EQ(MediaLibrary::generation(), generation);

    // A Color Map chosen: the change marks the maps, the reading marks
    // nothing, the next render converts.
    LayerBinding binding;
    binding.compLayer = 3;
    instance->bindLayer(kGridColorMap, binding);
    PF_UserChangedParamExtra extra{kGridColorMap};
    instance->command(PF_Cmd_USER_CHANGED_PARAM, &extra);
    EXPECT_EQ(warp(*instance).mapsChanged, 1);
    render(PF_Quality_LO);
    EXPECT_NE(MediaLibrary::findHostMap("|ExtMapWarpMedia100"), nullptr);
    EXPECT_EQ(warp(*instance).mapsChanged, 0);

    // A keyed line colour bakes again at every frame.
    instance->setKey(kGridHLineColor, 0, ParamValue{{0, 0, 0}});
    instance->setKey(kGridHLineColor, 10, ParamValue{{250, 0, 0}});
    for (int32_t t : {200, 300, 400}) {
        instance->currentTime = t;
        generation = MediaLibrary::generation();
        render(PF_Quality_LO);
        EXPECT_NE(MediaLibrary::generation(), generation) << t;
    }

    // Pixels of another aspect: the sheet, 140 units wide, is baked anew at
    // two pixels a texel, 140 across at aspect 1/2.
    ASSERT_EQ(warp(*instance).draftColorTexture->width, 70);
    plugin->composition().pixelAspect = PF_RationalScale{1, 2};
    render(PF_Quality_LO);
    EXPECT_EQ(warp(*instance).draftColorTexture->width, 140);
    EXPECT_EQ(warp(*instance).draftColorTexture->height, 50);
}

TEST_F(QuessaryRenderTest, AFailedReadingLeavesTheMapsMarkedForTheNextRender)
{
    useSize(160, 120, "layer 3 pattern checker 64 64\n");
    setEdges(70, 70, 50, 50);
    ASSERT_EQ(render(PF_Quality_LO).outcome.result, PF_Err_NONE);
    LayerBinding binding;
    binding.compLayer = 3;
    instance->bindLayer(kGridColorMap, binding);
    PF_UserChangedParamExtra extra{kGridColorMap};
    instance->command(PF_Cmd_USER_CHANGED_PARAM, &extra);

    // The composition camera cannot be placed: the render fails.
    plugin->composition().failures.push_back(CallFailure{"AEGP_GetLayerToWorldXform", 5, 2, -1});
    EXPECT_NE(render(PF_Quality_LO).outcome.result, PF_Err_NONE);
    EXPECT_EQ(warp(*instance).mapsChanged, 1);
    plugin->composition().failures.clear();
    render(PF_Quality_LO);
    EXPECT_NE(MediaLibrary::findHostMap("|ExtMapWarpMedia100"), nullptr);
}

TEST_F(QuessaryRenderTest, SettingDownOneInstanceLeavesTheOthersMaps)
{
    useSize(160, 120, "layer 3 pattern checker 64 64\n");
    setEdges(70, 70, 50, 50);
    LayerBinding binding;
    binding.compLayer = 3;
    instance->bindLayer(kGridColorMap, binding);
    const Frame before = render(PF_Quality_LO);
    {
        EffectInstance other(*plugin);
        ASSERT_EQ(other.sequenceSetup().result, PF_Err_NONE);
        other.bindLayer(kGridColorMap, binding);
        std::vector<uint8_t> storage;
        PF_LayerDef output = makeOutputFrame(160, 120, storage);
        ASSERT_EQ(other.render(&output).result, PF_Err_NONE);
        EXPECT_NE(MediaLibrary::findHostMap("|ExtMapWarpMedia101"), nullptr);
        ASSERT_TRUE(other.sequenceSetdown().faults.empty());
        EXPECT_EQ(MediaLibrary::findHostMap("|ExtMapWarpMedia101"), nullptr);
        EXPECT_EQ(MediaLibrary::findHostMap("|ExtMapDraftWarpMedia101"), nullptr);
    }
    EXPECT_NE(MediaLibrary::findHostMap("|ExtMapWarpMedia100"), nullptr);
    EXPECT_NE(MediaLibrary::findHostMap("|ExtMapDraftWarpMedia100"), nullptr);
    const Frame after = render(PF_Quality_LO);
    EXPECT_EQ(std::memcmp(after.pixels.data(), before.pixels.data(), before.pixels.size() * 4), 0);
}

TEST_F(QuessaryRenderTest, HiddenLineHidesTheLinesBehindTheSheet)
{
    // The sheet bent round into a tube seen across: its back shows through
    // the gaps between the front's lines unless the sheet hides it.
    useSize(480, 320);
    setEdges(150, 150, 100, 100);
    set(gridWarpGroupStart(1) + kWarpStyle, 2);  // Bend From Center
    set(gridWarpGroupStart(1) + kWarpAmount, 100);
    set(kGridMaterialShading, 1);
    set(kGridMaterialStyle, 3);  // Wireframe
    const Frame wireBest = render(PF_Quality_HI);
    set(kGridMaterialStyle, 5);  // Hidden Line
    const Frame hiddenBest = render(PF_Quality_HI);
    const Frame hiddenDraft = render(PF_Quality_LO);
    int64_t wire = 0, hidden = 0, onlyHidden = 0, behind = 0, behindInDraft = 0;
    for (size_t i = 0; i < wireBest.pixels.size(); ++i) {
        const bool w = covered(wireBest.pixels[i]), h = covered(hiddenBest.pixels[i]);
        wire += w;
        hidden += h;
        onlyHidden += h && !w;
        // A line of the tube's back: drawn by the wireframe only.
        if (w && !h) {
            ++behind;
            behindInDraft += covered(hiddenDraft.pixels[i]);
        }
    }
    EXPECT_EQ(onlyHidden, 0);
    EXPECT_GT(behind, wire / 4);
    // The draft hides the same lines.
    EXPECT_LT(behindInDraft, behind / 10);
    EXPECT_TRUE(sideBySide({&wireBest, &hiddenBest, &hiddenDraft}).write("quessary_hidden_line.png"));
}
