// Frames held against what went in. Identity renders (no warp, unlit, the
// composition's camera at its default place) of a chart made here and of a
// photograph give their input back at best quality, and at draft quality as
// far as its half-size bake allows, over the same pixels and in the same
// place; at best quality every opaque pixel exactly, the outermost ring
// included; a moving layer carries its texture along. Also motion blur and
// the composition's camera and lights on a tracked layer. The pictures are
// left in fidelity_chart_best.png, fidelity_chart_draft.png and
// fidelity_photo_best.png (input on the left), and fidelity_exact_chart.png
// and fidelity_exact_photograph.png (pixels that differ in magenta).

#include "fidelity_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kChoiceNone = 1, kChoiceAbsolute = 1;

// The photograph a Debian package ships (libsixel-examples).
const char* const kPhotoPath = "/usr/share/doc/libsixel-examples/examples/images/egret.jpg";

HostPicture photoPicture()
{
    HostPicture picture;
    std::string problem;
    EXPECT_TRUE(readPictureFile(kPhotoPath, &picture, &problem)) << kPhotoPath << ": " << problem;
    return picture;
}

// The photograph filling w x h: its middle rows at the frame's aspect,
// resampled bilinearly.
HostPicture photoPicture(int32_t w, int32_t h)
{
    const HostPicture photo = photoPicture();
    HostPicture p;
    if (photo.width <= 0)
        return p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    const double scale = double(photo.width) / w;
    const double top = (photo.height - h * scale) / 2;
    auto texel = [&](int32_t x, int32_t y) -> const PF_Pixel& {
        x = std::clamp(x, 0, photo.width - 1);
        y = std::clamp(y, 0, photo.height - 1);
        return photo.pixels[size_t(y) * size_t(photo.width) + size_t(x)];
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double sx = (x + 0.5) * scale - 0.5, sy = top + (y + 0.5) * scale - 0.5;
            const int32_t x0 = int32_t(std::floor(sx)), y0 = int32_t(std::floor(sy));
            const double fx = sx - x0, fy = sy - y0;
            auto mix = [&](uint8_t PF_Pixel::*c) {
                const double v = (1 - fy) * ((1 - fx) * texel(x0, y0).*c + fx * texel(x0 + 1, y0).*c) +
                                 fy * ((1 - fx) * texel(x0, y0 + 1).*c + fx * texel(x0 + 1, y0 + 1).*c);
                return uint8_t(std::lround(v));
            };
            p.pixels[size_t(y) * size_t(w) + size_t(x)] =
                PF_Pixel{255, mix(&PF_Pixel::red), mix(&PF_Pixel::green), mix(&PF_Pixel::blue)};
        }
    return p;
}

// The band's alpha: every pixel of it 128, the rows on either side opaque.
void expectBandAlpha(const Frame& f, const PixelRect& band)
{
    int64_t wrong = 0;
    for (int32_t x = 2; x < f.width - 2; ++x) {
        for (int32_t y = band.y0; y < band.y1; ++y)
            wrong += f.at(x, y).alpha != 128;
        wrong += f.at(x, band.y0 - 1).alpha != 255;
        wrong += f.at(x, band.y1).alpha != 255;
    }
    EXPECT_EQ(wrong, 0);
}

// The draft's filtered half-size bake softens the band's edges by up to two
// pixels; inside them the band is 128 within a level.
void expectBandInside(const Frame& f, const PixelRect& band)
{
    int64_t wrong = 0;
    for (int32_t x = 2; x < f.width - 2; ++x)
        for (int32_t y = band.y0 + 2; y < band.y1 - 2; ++y)
            wrong += std::abs(f.at(x, y).alpha - 128) > 1;
    EXPECT_EQ(wrong, 0);
}

// A card dark on its left half and light on its right: one sharp edge down
// its middle.
HostPicture edgeCard(int32_t w, int32_t h)
{
    HostPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t c = x < w / 2 ? 60 : 200;
            p.pixels[size_t(y) * size_t(w) + size_t(x)] = PF_Pixel{255, c, c, c};
        }
    return p;
}

// The centre of the plane's coverage, in pixels across.
double coverageCentre(const Frame& f)
{
    double sx = 0, s = 0;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            sx += x * double(f.at(x, y).alpha);
            s += f.at(x, y).alpha;
        }
    return sx / s;
}

// Where the card's edge crosses row y (between its dark and light grey),
// found from the frame's middle outward; -1 when the row shows no edge.
double edgeIn(const Frame& f, int32_t y)
{
    const double level = 130;
    for (int32_t x = f.width / 4; x < f.width * 3 / 4; ++x) {
        const PF_Pixel& a = f.at(x - 1, y);
        const PF_Pixel& b = f.at(x, y);
        if (a.alpha == 255 && b.alpha == 255 && luma(a) < level && luma(b) >= level)
            return x - 1 + (level - luma(a)) / (luma(b) - luma(a));
    }
    return -1;
}

}  // namespace

class FidelityTest : public RenderTest {
protected:
    // The picture as the layer of an identity render: no warp, unlit, the
    // composition's camera at its default place.
    void identity(const HostPicture& picture)
    {
        if (instance) {
            instance->sequenceSetdown();
            instance.reset();
            reloadPlugin();
        }
        usePicture(picture);
        for (int k = 1; k <= 3; ++k)
            set(warpGroupStart(k) + kWarpStyle, kChoiceNone);
        set(kParamMaterialShading, kChoiceAbsolute);
    }
};

TEST_F(FidelityTest, IdentityRendersGiveTheChartBack)
{
    // An even size and an odd one.
    for (auto size : {std::pair<int32_t, int32_t>{640, 360}, std::pair<int32_t, int32_t>{317, 211}}) {
        SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
        const HostPicture chart = chartPicture(size.first, size.second);
        identity(chart);
        const Frame input = frameOf(chart);
        const ChartLayout layout(chart.width, chart.height);
        const Frame best = render(PF_Quality_HI);
        const Frame draft = render(PF_Quality_LO);
        ASSERT_EQ(best.outcome.result, PF_Err_NONE);
        ASSERT_EQ(draft.outcome.result, PF_Err_NONE);

        EXPECT_GE(psnrRgb(best, input, 2), 45.0);
        const Shift bestShift = fitShift(best, input, 2);
        EXPECT_LE(std::fabs(bestShift.dx), 0.1);
        EXPECT_LE(std::fabs(bestShift.dy), 0.1);
        EXPECT_GE(checkerContrast(best, input, layout.checker), 0.9);
        expectBandAlpha(best, layout.band);

        // The draft bakes the layer at half size: the checker is beyond it,
        // the rest is there, in place, over exactly the pixels best covers.
        if (chart.width == 640) {
            EXPECT_GE(psnrRgb(draft, input, 2), 30.0);
        }
        const Shift draftShift = fitShift(draft, input, 2, layout.checker);
        EXPECT_LE(std::fabs(draftShift.dx), 0.1);
        EXPECT_LE(std::fabs(draftShift.dy), 0.1);
        expectBandInside(draft, layout.band);
        int64_t coverageDiffers = 0;
        for (int32_t y = 0; y < best.height; ++y)
            for (int32_t x = 0; x < best.width; ++x)
                coverageDiffers += (best.at(x, y).alpha > 0) != (draft.at(x, y).alpha > 0);
        EXPECT_EQ(coverageDiffers, 0);
        std::printf("chart %d x %d: best %.2f dB, draft %.2f dB\n", chart.width, chart.height, psnrRgb(best, input, 2),
                    psnrRgb(draft, input, 2));
        if (chart.width == 640) {
            EXPECT_TRUE(sideBySide({&input, &best}).write("fidelity_chart_best.png"));
            EXPECT_TRUE(sideBySide({&input, &draft}).write("fidelity_chart_draft.png"));
        }
    }
}

TEST_F(FidelityTest, IdentityRenderGivesThePhotographBack)
{
    const HostPicture photo = photoPicture();
    ASSERT_GT(photo.width, 0);
    identity(photo);
    const Frame input = frameOf(photo);
    const Frame best = render(PF_Quality_HI);
    ASSERT_EQ(best.outcome.result, PF_Err_NONE);
    EXPECT_GE(psnrRgb(best, input, 2), 40.0);
    const Shift shift = fitShift(best, input, 2);
    EXPECT_LE(std::fabs(shift.dx), 0.1);
    EXPECT_LE(std::fabs(shift.dy), 0.1);
    std::printf("photograph: best %.2f dB\n", psnrRgb(best, input, 2));
    EXPECT_TRUE(sideBySide({&input, &best}).write("fidelity_photo_best.png"));
}

TEST_F(FidelityTest, IdentityRendersAreExactToTheEdge)
{
    // Every pixel but those of the chart's half-transparent band comes back
    // as it went in, the outermost ring included.
    struct Case {
        const char* name;
        int32_t width, height;
        bool chart;
    } cases[] = {{"chart", 640, 360, true},
                 {"chart", 1920, 1080, true},
                 {"photograph", 640, 360, false},
                 {"photograph", 1920, 1080, false}};
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + " " + std::to_string(c.width) + " x " + std::to_string(c.height);
        SCOPED_TRACE(name);
        const HostPicture picture = c.chart ? chartPicture(c.width, c.height) : photoPicture(c.width, c.height);
        ASSERT_EQ(picture.width, c.width);
        identity(picture);
        const Frame input = frameOf(picture);
        const Frame best = render(PF_Quality_HI);
        ASSERT_EQ(best.outcome.result, PF_Err_NONE);
        const PixelRect band = c.chart ? ChartLayout(c.width, c.height).band : PixelRect{0, 0, 0, 0};
        int64_t differ = 0, ring = 0;
        Frame marks = best;  // differing pixels in magenta
        for (int32_t y = 0; y < best.height; ++y)
            for (int32_t x = 0; x < best.width; ++x) {
                const PF_Pixel& p = best.at(x, y);
                const PF_Pixel& q = input.at(x, y);
                if (band.contains(x, y) || std::memcmp(&p, &q, sizeof p) == 0)
                    continue;
                ++differ;
                ring += x == 0 || y == 0 || x == best.width - 1 || y == best.height - 1;
                marks.pixels[size_t(y) * size_t(best.width) + size_t(x)] = PF_Pixel{255, 255, 0, 255};
            }
        std::printf("%s: %lld pixels differ, %lld of them on the outer ring\n", name.c_str(), (long long)differ,
                    (long long)ring);
        EXPECT_EQ(differ, 0);
        if (c.width == 640) {
            EXPECT_TRUE(marks.write(std::string("fidelity_exact_") + c.name + ".png"));
        }
    }
}

TEST_F(FidelityTest, TinyLayersAreCoveredWhole)
{
    for (auto size : {std::pair<int32_t, int32_t>{1, 1}, std::pair<int32_t, int32_t>{2, 3}}) {
        HostPicture p;
        p.width = size.first;
        p.height = size.second;
        for (int32_t i = 0; i < p.width * p.height; ++i)
            p.pixels.push_back(PF_Pixel{255, uint8_t(40 + 60 * i), 200, uint8_t(220 - 30 * i)});
        identity(p);
        for (int32_t quality : {PF_Quality_HI, PF_Quality_LO}) {
            const Frame f = render(quality);
            ASSERT_EQ(f.outcome.result, PF_Err_NONE);
            for (int32_t i = 0; i < p.width * p.height; ++i)
                EXPECT_EQ(f.pixels[size_t(i)].alpha, 255)
                    << p.width << " x " << p.height << " quality " << quality << " pixel " << i;
        }
    }
}

TEST_F(FidelityTest, TextureAndGeometryMoveWithTheLayer)
{
    identity(edgeCard(400, 240));
    set(kParamXScale, 50);
    set(kParamXScale + 1, 50);
    set(kParamXRotation + 2, 3);  // edges slanting across rows, so that coverage measures fractions
    for (int32_t quality : {PF_Quality_HI, PF_Quality_LO}) {
        std::vector<double> firstEdges;
        double firstCentre = 0, worstRow = 0;
        for (int32_t k = 0; k <= 4; ++k) {
            set(kParamXPosition, 2.5 * k);
            const Frame f = render(quality);
            ASSERT_EQ(f.outcome.result, PF_Err_NONE);
            if (k == 0) {
                firstCentre = coverageCentre(f);
                for (int32_t y = 0; y < f.height; ++y)
                    firstEdges.push_back(edgeIn(f, y));
                continue;
            }
            // The plane as a whole, and the texture row by row, moved as the layer did.
            EXPECT_NEAR(coverageCentre(f) - firstCentre, 2.5 * k, 0.25) << quality << " frame " << k;
            int32_t rows = 0;
            for (int32_t y = 0; y < f.height; ++y) {
                const double edge = edgeIn(f, y);
                if (edge < 0 || firstEdges[size_t(y)] < 0)
                    continue;
                ++rows;
                worstRow = std::max(worstRow, std::fabs(edge - firstEdges[size_t(y)] - 2.5 * k));
            }
            EXPECT_GT(rows, 60) << quality << " frame " << k;
        }
        std::printf("q%d worst row %.3f\n", quality, worstRow);
        EXPECT_LE(worstRow, 0.25) << quality;
    }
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
    set(warpGroupStart(1) + kWarpStyle, kChoiceNone);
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
    set(warpGroupStart(1) + kWarpStyle, kChoiceNone);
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
