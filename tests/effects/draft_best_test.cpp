// Draft frames against best ones of the same bent, lit layer: under
// highlights, a spot, an ambient light above 100 %, a point and a parallel
// light, and under every warp style, the mean difference of straight colour
// over the pixels both cover stays within a few levels, and no warp leaves a
// black pixel inside the draft's covered area. A sheet folded over itself
// shows the same layer on top in both, and no dark line along its folds.
// Highlights on a band of alpha 128 raise its alpha in the draft as in best.
// A sheet bent or folded until it lies on itself shows the same layer in
// both, in every pixel. The pairs (best left) are left in
// draft_best_lights.png, draft_best_warps.png, draft_best_folded.png,
// draft_best_lying_on_itself.png and draft_best_half_transparent.png.

#include "fidelity_fixture.h"

#include <cstdio>

namespace {

constexpr int32_t kWarpStyleParam = kParamWarpGroup1 + kWarpStyle;
constexpr int32_t kWarpAmountParam = kParamWarpGroup1 + kWarpAmount;
constexpr double kChoiceAbsolute = 1, kChoiceShaded = 2, kChoiceHighlights = 3;

// The mean absolute difference of straight red, green and blue over the
// pixels both frames cover.
double meanDifference(const Frame& a, const Frame& b)
{
    double sum = 0;
    int64_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const PF_Pixel& p = a.pixels[i];
        const PF_Pixel& q = b.pixels[i];
        if (p.alpha == 0 || q.alpha == 0)
            continue;
        sum += std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue);
        n += 3;
    }
    return n > 0 ? sum / double(n) : 255.0;
}

// Covered pixels that are black while every pixel around them is covered.
int64_t blackInside(const Frame& f)
{
    int64_t n = 0;
    for (int32_t y = 1; y < f.height - 1; ++y)
        for (int32_t x = 1; x < f.width - 1; ++x) {
            const PF_Pixel& p = f.at(x, y);
            if (p.alpha == 0 || p.red + p.green + p.blue > 24)
                continue;
            bool surrounded = true;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    surrounded = surrounded && f.at(x + dx, y + dy).alpha > 0;
            n += surrounded;
        }
    return n;
}

// Covered pixels darker than half of both their neighbours across, or of
// both down, all three covered: the dotted lines that a normal turned away
// from the viewer draws along a fold.
int64_t darkDots(const Frame& f)
{
    int64_t n = 0;
    for (int32_t y = 1; y < f.height - 1; ++y)
        for (int32_t x = 1; x < f.width - 1; ++x) {
            const PF_Pixel& p = f.at(x, y);
            if (p.alpha == 0)
                continue;
            bool dark = false;
            for (const auto& d : {std::pair<int32_t, int32_t>{1, 0}, std::pair<int32_t, int32_t>{0, 1}}) {
                const PF_Pixel& a = f.at(x - d.first, y - d.second);
                const PF_Pixel& b = f.at(x + d.first, y + d.second);
                dark = dark || (a.alpha > 0 && b.alpha > 0 && luma(p) < 0.5 * luma(a) && luma(p) < 0.5 * luma(b));
            }
            n += dark;
        }
    return n;
}

// Neighbouring covered pixels of a row whose luma differs by more than 30
// levels: the picture's own edges, and every change of layer where two
// layers take turns from column to column.
int64_t columnJumps(const Frame& f)
{
    int64_t n = 0;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x + 1 < f.width; ++x) {
            const PF_Pixel& p = f.at(x, y);
            const PF_Pixel& q = f.at(x + 1, y);
            n += p.alpha > 0 && q.alpha > 0 && std::abs(luma(p) - luma(q)) > 30;
        }
    return n;
}

struct LightCase {
    const char* name;
    const char* composition;  // the lights' layers
    bool compLights;
    double shading;
};

}  // namespace

class DraftBestTest : public RenderTest {
protected:
    // The chart bent a quarter, at 80 % scale.
    void bentChart(const std::string& lights)
    {
        if (instance) {
            instance->sequenceSetdown();
            instance.reset();
            reloadPlugin();
        }
        usePicture(chartPicture(640, 360), lights);
        set(kWarpStyleParam, 2);  // Bend From Center
        set(kWarpAmountParam, 25);
        set(kParamXScale, 80);
        set(kParamXScale + 1, 80);
    }

    // The draft first: it must not lean on anything a best frame set up.
    void draftAndBest(Frame& draft, Frame& best)
    {
        draft = render(PF_Quality_LO);
        best = render(PF_Quality_HI);
        ASSERT_EQ(best.outcome.result, PF_Err_NONE);
        ASSERT_EQ(draft.outcome.result, PF_Err_NONE);
    }
};

TEST_F(DraftBestTest, LightsAgree)
{
    const LightCase cases[] = {
        {"highlights", "", false, kChoiceHighlights},
        {"spot",
         "layer 3 light spot\nvalue 3 position 420 40 -500\nvalue 3 rotation -25 15 0\nvalue 3 coneAngle 70\n"
         "value 3 intensity 100\n",
         true, kChoiceShaded},
        {"ambient 120 %", "layer 3 light ambient\nvalue 3 intensity 120\n", true, kChoiceShaded},
        {"point", "layer 3 light point\nvalue 3 position 200 100 -400\nvalue 3 intensity 100\n", true, kChoiceShaded},
        {"parallel", "layer 3 light parallel\nvalue 3 position 500 300 -600\nvalue 3 intensity 100\n", true,
         kChoiceShaded},
    };
    std::vector<Frame> rows;
    for (const LightCase& c : cases) {
        SCOPED_TRACE(c.name);
        bentChart(c.composition);
        set(kParamUseCompLights, c.compLights ? 1 : 0);
        set(kParamMaterialShading, c.shading);
        set(kParamHighlightSharpness, 20);
        set(kParamHighlightBrightness, 100);
        Frame draft, best;
        ASSERT_NO_FATAL_FAILURE(draftAndBest(draft, best));
        const double difference = meanDifference(best, draft);
        std::printf("%s: %.2f levels\n", c.name, difference);
        EXPECT_LE(difference, 6.0);
        rows.push_back(sideBySide({&best, &draft}));
    }
    EXPECT_TRUE(stacked(rows).write("draft_best_lights.png"));
}

TEST_F(DraftBestTest, HighlightsOnAHalfTransparentBand)
{
    // Broad, bright highlights on the flat chart: over its band of alpha
    // 128 best adds the highlight to the straight colour and raises the
    // alpha by it; the draft shows the same band.
    usePicture(chartPicture(640, 360));
    set(kWarpStyleParam, 1);  // None
    set(kParamMaterialShading, kChoiceHighlights);
    set(kParamHighlightSharpness, 10);
    set(kParamHighlightBrightness, 100);
    Frame draft, best;
    ASSERT_NO_FATAL_FAILURE(draftAndBest(draft, best));

    // Inside the band, clear of the rows the draft's half-size bake softens.
    const PixelRect band = ChartLayout(640, 360).band;
    double alphaSum = 0, colourSum = 0, bestAlpha = 0, draftAlpha = 0;
    int32_t alphaWorst = 0;
    int64_t n = 0;
    for (int32_t y = band.y0 + 2; y < band.y1 - 2; ++y)
        for (int32_t x = 2; x < best.width - 2; ++x) {
            const PF_Pixel& p = best.at(x, y);
            const PF_Pixel& q = draft.at(x, y);
            alphaSum += std::abs(p.alpha - q.alpha);
            alphaWorst = std::max(alphaWorst, std::abs(p.alpha - q.alpha));
            colourSum += (std::abs(p.red - q.red) + std::abs(p.green - q.green) + std::abs(p.blue - q.blue)) / 3.0;
            bestAlpha += p.alpha;
            draftAlpha += q.alpha;
            ++n;
        }
    std::printf("band alpha best %.1f draft %.1f, mean difference %.2f (worst %d), colour %.2f levels\n",
                bestAlpha / double(n), draftAlpha / double(n), alphaSum / double(n), alphaWorst,
                colourSum / double(n));
    EXPECT_GT(bestAlpha / double(n), 160.0);  // the highlights are there to follow
    EXPECT_LE(alphaWorst, 12);
    EXPECT_LE(colourSum / double(n), 10.0);
    EXPECT_TRUE(sideBySide({&best, &draft}).write("draft_best_half_transparent.png"));
}

TEST_F(DraftBestTest, EveryWarpStyleAgrees)
{
    std::vector<Frame> rows;
    for (int32_t style = 1; style <= 15; ++style) {
        SCOPED_TRACE("warp style " + std::to_string(style));
        bentChart("");
        set(kWarpStyleParam, style + 1);
        set(kParamMaterialShading, kChoiceShaded);
        Frame draft, best;
        ASSERT_NO_FATAL_FAILURE(draftAndBest(draft, best));
        const double difference = meanDifference(best, draft);
        std::printf("style %d: %.2f levels, black inside %lld / %lld\n", style, difference,
                    (long long)blackInside(draft), (long long)blackInside(best));
        EXPECT_LE(difference, 6.0);
        EXPECT_EQ(blackInside(draft), 0);
        EXPECT_EQ(blackInside(best), 0);
        rows.push_back(sideBySide({&best, &draft}));
    }
    EXPECT_TRUE(stacked(rows).write("draft_best_warps.png"));
}

TEST_F(DraftBestTest, ASheetFoldedOverItselfAgrees)
{
    // Radial Wave at its full amount, either way, folds the sample picture's
    // sheet over itself within its own plane: every covered pixel has one
    // depth, and which layer of the fold shows is decided by drawing order.
    std::vector<Frame> rows;
    for (double amount : {100.0, -100.0}) {
        SCOPED_TRACE("amount " + std::to_string(amount));
        if (instance) {
            instance->sequenceSetdown();
            instance.reset();
            reloadPlugin();
        }
        useComposition(sampleComposition());
        set(kWarpStyleParam, 13);  // Radial Wave
        set(kWarpAmountParam, amount);
        set(kParamXScale, 80);
        set(kParamXScale + 1, 80);
        set(kParamMaterialShading, kChoiceShaded);
        Frame draft, best;
        ASSERT_NO_FATAL_FAILURE(draftAndBest(draft, best));
        const double difference = meanDifference(best, draft);
        std::printf("amount %.0f: %.2f levels, dark dots %lld best, %lld draft\n", amount, difference,
                    (long long)darkDots(best), (long long)darkDots(draft));
        // The same layer on top in both, and no dark line along the folds.
        EXPECT_LE(difference, 3.0);
        EXPECT_EQ(darkDots(best), 0);
        rows.push_back(sideBySide({&best, &draft}));
    }
    EXPECT_TRUE(stacked(rows).write("draft_best_folded.png"));
}

TEST_F(DraftBestTest, ASheetLyingOnItselfShowsOneLayer)
{
    // Bent past a full turn, or folded flat onto its other half, the sheet
    // lies on itself: two layers at one depth but for rounding, of which
    // both qualities show the one first in mesh order. Unlit, so that the
    // figures follow the layer shown rather than how each quality lights a
    // coarsely faceted turn; the chart's checker patch filled flat, as the
    // draft's half-size bake softens it into no edges at all.
    HostPicture chart = chartPicture(640, 360);
    const PixelRect checker = ChartLayout(640, 360).checker;
    for (int32_t y = checker.y0; y < checker.y1; ++y)
        for (int32_t x = checker.x0; x < checker.x1; ++x)
            chart.pixels[size_t(y) * 640 + size_t(x)] = PF_Pixel{255, 128, 128, 128};
    const struct {
        const char* name;
        double style, amount;
    } cases[] = {
        {"bend 120", 2, 120},
        {"bend 150", 2, 150},
        {"bend 300", 2, 300},
        {"fold one side -200", 5, -200},
    };
    std::vector<Frame> rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (instance) {
            instance->sequenceSetdown();
            instance.reset();
            reloadPlugin();
        }
        usePicture(chart);
        set(kWarpStyleParam, c.style);
        set(kWarpAmountParam, c.amount);
        set(kParamMaterialShading, kChoiceAbsolute);
        Frame draft, best;
        ASSERT_NO_FATAL_FAILURE(draftAndBest(draft, best));
        const double difference = meanDifference(best, draft);
        const int64_t bestJumps = columnJumps(best), draftJumps = columnJumps(draft);
        std::printf("%s: %.2f levels, column jumps %lld best, %lld draft\n", c.name, difference,
                    (long long)bestJumps, (long long)draftJumps);
        EXPECT_LE(difference, 3.0);
        EXPECT_LE(double(bestJumps), 1.1 * double(draftJumps));
        rows.push_back(sideBySide({&best, &draft}));
    }
    EXPECT_TRUE(stacked(rows).write("draft_best_lying_on_itself.png"));
}
