// The rendered frame against what went in: the sample picture on an
// unwarped, unlit plane seen by the composition's default camera comes out
// as it went in, upright, at both qualities; bent, the draft and the best
// frame agree in colour, coverage and alpha. The frames are left in
// render_best.png and render_draft.png.

#include "render_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace {

HostPicture samplePicture()
{
    HostPicture picture;
    std::string problem;
    EXPECT_TRUE(readPictureFile(std::string(SAMPLES_DIR) + "/torvalen_sample.png", &picture, &problem)) << problem;
    return picture;
}

constexpr int32_t kWarp1Style = 41, kWarp1Amount = 43;

// Every pixel within 3 of (x, y) is half transparent.
bool insidePanel(const Frame& f, int32_t x, int32_t y)
{
    for (int32_t dy = -3; dy <= 3; ++dy)
        for (int32_t dx = -3; dx <= 3; ++dx) {
            const int32_t nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= f.width || ny >= f.height || std::abs(f.at(nx, ny).alpha - 128) > 1)
                return false;
        }
    return true;
}
constexpr double kChoiceNone = 1, kChoiceBendFromCenter = 2, kChoiceAbsolute = 1;

}  // namespace

TEST_F(RenderTest, AnUnwarpedUnlitPlaneGivesBackTheInputUpright)
{
    useComposition(sampleComposition());
    set(kWarp1Style, kChoiceNone);
    set(kParamMaterialShading, kChoiceAbsolute);
    const Frame input = frameOf(samplePicture());
    const Centre mark = markCentre(input);
    ASSERT_GT(mark.count, 1000);

    struct Case {
        int32_t quality;
        double minimumPsnr;
        const char* file;
    };
    for (const Case& c : {Case{PF_Quality_HI, 30.0, "render_best.png"}, Case{PF_Quality_LO, 26.0, "render_draft.png"}}) {
        const Frame out = render(c.quality);
        ASSERT_EQ(out.outcome.result, PF_Err_NONE) << c.file;
        EXPECT_TRUE(out.write(c.file));
        EXPECT_GE(psnr(out, input, 2), c.minimumPsnr) << c.file;
        std::printf("%s: %.2f dB\n", c.file, psnr(out, input, 2));
        // The arrow sits where it was: neither turned nor mirrored.
        const Centre found = markCentre(out);
        EXPECT_NEAR(found.x, mark.x, 2.0) << c.file;
        EXPECT_NEAR(found.y, mark.y, 2.0) << c.file;
        EXPECT_NEAR(double(found.count), double(mark.count), mark.count * 0.1) << c.file;
    }
}

TEST_F(RenderTest, BentDraftAndBestAgree)
{
    useComposition(sampleComposition());
    set(kWarp1Style, kChoiceBendFromCenter);
    set(kWarp1Amount, 25);
    set(kParamMaterialShading, kChoiceAbsolute);
    // Smaller, so that the frame keeps a margin of background.
    set(kParamXScale, 80);
    set(kParamXScale + 1, 80);
    const Frame best = render(PF_Quality_HI);
    const Frame draft = render(PF_Quality_LO);
    ASSERT_EQ(best.outcome.result, PF_Err_NONE);
    ASSERT_EQ(draft.outcome.result, PF_Err_NONE);

    int64_t pixels = 0, sameCoverage = 0, covered = 0, background = 0, halfTransparent = 0;
    double difference = 0;
    for (int32_t y = 0; y < best.height; ++y)
        for (int32_t x = 0; x < best.width; ++x) {
            const PF_Pixel& b = best.at(x, y);
            const PF_Pixel& d = draft.at(x, y);
            ++pixels;
            sameCoverage += (b.alpha > 0) == (d.alpha > 0);
            if (b.alpha == 0 && d.alpha == 0)
                ++background;
            if (b.alpha == 0 || d.alpha == 0)
                continue;
            ++covered;
            difference += std::abs(b.alpha - d.alpha) + std::abs(b.red - d.red) + std::abs(b.green - d.green) +
                          std::abs(b.blue - d.blue);
            // Inside the half-transparent panel (away from its edges, where
            // both qualities filter differently) alpha and straight colour agree.
            if (insidePanel(best, x, y)) {
                ++halfTransparent;
                EXPECT_NEAR(d.alpha, 128, 2) << x << "," << y;
                EXPECT_NEAR(d.red, b.red, 8) << x << "," << y;
                EXPECT_NEAR(d.green, b.green, 8) << x << "," << y;
                EXPECT_NEAR(d.blue, b.blue, 8) << x << "," << y;
            }
        }
    EXPECT_LE(difference / double(covered * 4), 6.0);
    EXPECT_GE(sameCoverage, pixels * 99 / 100);
    // The bend uncovers the frame's sides; there both leave alpha 0.
    EXPECT_GT(background, pixels / 50);
    EXPECT_GT(halfTransparent, 5000);
    EXPECT_TRUE(best.write("render_bend_best.png"));
    EXPECT_TRUE(draft.write("render_bend_draft.png"));
}

TEST_F(RenderTest, MotionBlurFadesEdgesAndKeepsTheirColour)
{
    // A flat orange card, smaller than the frame, turning about y through a
    // whole frame's shutter.
    HostPicture card;
    card.width = 192;
    card.height = 108;
    const PF_Pixel orange{255, 240, 140, 30};
    card.pixels.assign(size_t(card.width) * size_t(card.height), orange);
    usePicture(card);
    set(kWarp1Style, kChoiceNone);
    set(kParamMaterialShading, kChoiceAbsolute);
    set(kParamXScale, 60);
    set(kParamXScale + 1, 60);
    instance->setKey(kParamXRotation + 1, 0, ParamValue{{0, 0, 0}});
    instance->setKey(kParamXRotation + 1, 1, ParamValue{{90, 0, 0}});
    instance->shutterAngle = 65536;  // the whole frame
    const Frame blurred = renderPasses(8);
    ASSERT_EQ(blurred.outcome.result, PF_Err_NONE);

    int64_t fractional = 0, opaque = 0;
    for (const PF_Pixel& p : blurred.pixels) {
        if (p.alpha == 255)
            ++opaque;
        if (p.alpha == 0 || p.alpha == 255)
            continue;
        ++fractional;
        EXPECT_NEAR(p.red, orange.red, 2);
        EXPECT_NEAR(p.green, orange.green, 2);
        EXPECT_NEAR(p.blue, orange.blue, 2);
    }
    // The sides sweep through many pixels, the middle stays covered.
    EXPECT_GT(fractional, 1000);
    EXPECT_GT(opaque, 1000);
    EXPECT_TRUE(blurred.write("render_motion_blur.png"));
}

TEST_F(RenderTest, CompositionCameraLightsAndATrackedLayer)
{
    // The camera a little above and to the left; the picture follows a
    // turned, smaller layer; a spot from the upper right and a dim ambient
    // light.
    useComposition(sampleComposition() +
                   "value 2 position 250 110 -800\n"
                   "value 2 rotation -5 5 0\n"
                   "layer 3 light spot\n"
                   "value 3 position 420 40 -500\n"
                   "value 3 rotation -25 15 0\n"
                   "value 3 coneAngle 70\n"
                   "value 3 intensity 100\n"
                   "layer 4 light ambient\n"
                   "value 4 intensity 35\n"
                   "layer 5 pattern checker 640 360\n"
                   "value 5 position 330 190 60\n"
                   "value 5 rotation 0 25 8\n"
                   "value 5 scale 70 70 100\n");
    set(kWarp1Style, kChoiceNone);
    set(kParamUseCompLights, 1);
    set(kParamMaterialShading, 2);  // shaded
    LayerBinding track;
    track.compLayer = 5;
    instance->bindLayer(kParamTrackLayer, track);
    const Frame lit = render(PF_Quality_HI);
    ASSERT_EQ(lit.outcome.result, PF_Err_NONE);
    EXPECT_TRUE(lit.write("render_comp_lights.png"));

    // The spot lights the right half more than the ambient light the left;
    // the turned plane leaves background around it.
    double brightness[2] = {0, 0};
    int64_t count[2] = {0, 0}, background = 0;
    for (int32_t y = 0; y < lit.height; ++y)
        for (int32_t x = 0; x < lit.width; ++x) {
            const PF_Pixel& p = lit.at(x, y);
            if (p.alpha == 0) {
                ++background;
                continue;
            }
            const int half = x < lit.width / 2 ? 0 : 1;
            brightness[half] += p.red + p.green + p.blue;
            ++count[half];
        }
    ASSERT_TRUE(count[0] > 0 && count[1] > 0);
    EXPECT_GT(brightness[1] / double(count[1]), 1.5 * brightness[0] / double(count[0]));
    EXPECT_GT(background, 640 * 360 / 10);
}
