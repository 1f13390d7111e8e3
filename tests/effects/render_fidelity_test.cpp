// Frames held against what went in. Identity renders (no warp, unlit, the
// composition's camera at its default place) of a chart made here and of a
// photograph give their input back at best quality, and at draft quality as
// far as its half-size bake allows, over the same pixels and in the same
// place; at best quality every opaque pixel exactly, the outermost ring
// included; a moving layer carries its texture along; drafts of odd-sized
// layers keep their edges in place across the frame. With non-square pixels
// the chart comes back as with square ones, a camera moved sideways moves it
// as far, and a light and a turned camera see wide pixels as twice as many
// square ones. Also motion blur and the composition's camera and lights on a
// tracked layer. The pictures are left in fidelity_chart_best.png,
// fidelity_chart_draft.png, fidelity_odd_draft_*.png and
// fidelity_photo_best.png (input on the left), fidelity_exact_chart.png and
// fidelity_exact_photograph.png (pixels that differ in magenta),
// fidelity_pixel_aspects.png (best and draft per aspect),
// fidelity_draft_pixel_aspects.png (input, drafts at aspects 1/2 and 4),
// fidelity_camera_moved.png and fidelity_wide_pixels.png (square pixels
// halved on the left).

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

// An opaque grey card, each pixel dark (60) or light (200) as light(x, y) says.
template <typename Light>
HostPicture greyCard(int32_t w, int32_t h, Light light)
{
    HostPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t c = light(x, y) ? 200 : 60;
            p.pixels[size_t(y) * size_t(w) + size_t(x)] = PF_Pixel{255, c, c, c};
        }
    return p;
}

// Dark on its left half and light on its right: one sharp edge down its middle.
HostPicture edgeCard(int32_t w, int32_t h)
{
    return greyCard(w, h, [w](int32_t x, int32_t) { return x >= w / 2; });
}

// Squares of side pixels, dark and light in turn from the top left.
HostPicture checkerCard(int32_t w, int32_t h, int32_t side)
{
    return greyCard(w, h, [side](int32_t x, int32_t y) { return ((x / side + y / side) & 1) != 0; });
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

// Pixel aspects of the composition, as its file writes them.
const char* const kPixelAspects[] = {"10/11", "2", "1/2"};

int64_t coveredPixels(const Frame& f)
{
    int64_t n = 0;
    for (const PF_Pixel& p : f.pixels)
        n += p.alpha > 0;
    return n;
}

// How many pixels of row y the plane covers, a partly covered one by its share.
double coveredWidth(const Frame& f, int32_t y)
{
    double w = 0;
    for (int32_t x = 0; x < f.width; ++x)
        w += f.at(x, y).alpha / 255.0;
    return w;
}

// The frame as a camera dx pixels further right sees it: moved dx to the
// left, nothing beyond its right edge.
Frame movedLeft(const Frame& f, int32_t dx)
{
    Frame g = f;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x)
            g.pixels[size_t(y) * size_t(f.width) + size_t(x)] =
                x + dx < f.width ? f.at(x + dx, y) : PF_Pixel{0, 0, 0, 0};
    return g;
}

// The picture with every column twice: what a pixel twice as wide as high
// shows, in square pixels.
HostPicture doubledColumns(const HostPicture& p)
{
    HostPicture q;
    q.width = p.width * 2;
    q.height = p.height;
    for (const PF_Pixel& px : p.pixels) {
        q.pixels.push_back(px);
        q.pixels.push_back(px);
    }
    return q;
}

// The frame half as wide, each pair of columns one pixel (colour weighted by
// alpha).
Frame halvedColumns(const Frame& f)
{
    Frame g;
    g.width = f.width / 2;
    g.height = f.height;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
            const PF_Pixel& a = f.at(2 * x, y);
            const PF_Pixel& b = f.at(2 * x + 1, y);
            const int32_t alpha = a.alpha + b.alpha;
            auto mix = [&](uint8_t p, uint8_t q) {
                return alpha > 0 ? uint8_t((p * a.alpha + q * b.alpha + alpha / 2) / alpha) : uint8_t(0);
            };
            g.pixels.push_back(PF_Pixel{uint8_t((alpha + 1) / 2), mix(a.red, b.red), mix(a.green, b.green),
                                        mix(a.blue, b.blue)});
        }
    return g;
}

}  // namespace

class FidelityTest : public RenderTest {
protected:
    // The picture as the layer of an identity render: no warp, unlit, the
    // composition's camera at its default place.
    void identity(const HostPicture& picture, const std::string& more = std::string())
    {
        if (instance) {
            instance->sequenceSetdown();
            instance.reset();
            reloadPlugin();
        }
        usePicture(picture, more);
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

TEST_F(FidelityTest, OddSizedDraftsKeepTheirEdgesInPlaceAcrossTheFrame)
{
    // The half-size bake of an odd side: its texels must land where the
    // plane shows them, at the left as at the right, so that every sharp
    // edge of the layer stays where it was; an even size for comparison.
    for (auto size : {std::pair<int32_t, int32_t>{317, 211}, std::pair<int32_t, int32_t>{17, 9},
                      std::pair<int32_t, int32_t>{318, 212}}) {
        const std::string name = std::to_string(size.first) + " x " + std::to_string(size.second);
        SCOPED_TRACE(name);
        const HostPicture card = checkerCard(size.first, size.second, 4);
        identity(card);
        const Frame input = frameOf(card);
        const Frame draft = render(PF_Quality_LO);
        ASSERT_EQ(draft.outcome.result, PF_Err_NONE);
        for (int32_t third = 0; third < 3; ++third) {
            const PixelRect area{card.width * third / 3, 0, card.width * (third + 1) / 3, card.height};
            const EdgeShift shift = edgeShift(draft, input, area);
            std::printf("%s third %d: %+.3f %+.3f (%lld, %lld edges)\n", name.c_str(), third, shift.dx, shift.dy,
                        (long long)shift.across, (long long)shift.down);
            ASSERT_GT(shift.across, 0) << "third " << third;
            ASSERT_GT(shift.down, 0) << "third " << third;
            EXPECT_LE(std::fabs(shift.dx), 0.1) << "third " << third;
            EXPECT_LE(std::fabs(shift.dy), 0.1) << "third " << third;
        }
        EXPECT_TRUE(sideBySide({&input, &draft})
                        .write("fidelity_odd_draft_" + std::to_string(size.first) + "x" +
                               std::to_string(size.second) + ".png"));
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

TEST_F(FidelityTest, IdentityRendersGiveTheChartBackAtNonSquarePixels)
{
    // The plane is as wide as the layer shows and the camera sees it whole:
    // every pixel covered and the chart back pixel for pixel; the draft as
    // close as with square pixels.
    const HostPicture chart = chartPicture(640, 360);
    const Frame input = frameOf(chart);
    identity(chart);
    const double squareDraft = psnrRgb(render(PF_Quality_LO), input, 2);
    std::vector<Frame> rows;
    for (const char* aspect : kPixelAspects) {
        SCOPED_TRACE(aspect);
        identity(chart, std::string("pixelAspect ") + aspect + "\n");
        const Frame best = render(PF_Quality_HI);
        const Frame draft = render(PF_Quality_LO);
        ASSERT_EQ(best.outcome.result, PF_Err_NONE);
        ASSERT_EQ(draft.outcome.result, PF_Err_NONE);
        const double bestDb = psnrRgb(best, input, 2), draftDb = psnrRgb(draft, input, 2);
        std::printf("aspect %s: best %.2f dB, %lld covered; draft %.2f dB (%.2f square), %lld covered\n", aspect,
                    bestDb, (long long)coveredPixels(best), draftDb, squareDraft, (long long)coveredPixels(draft));
        EXPECT_GE(bestDb, 45.0);
        EXPECT_EQ(coveredPixels(best), 640 * 360);
        EXPECT_NEAR(draftDb, squareDraft, 1.0);
        EXPECT_EQ(coveredPixels(draft), 640 * 360);
        rows.push_back(sideBySide({&best, &draft}));
    }
    EXPECT_TRUE(stacked(rows).write("fidelity_pixel_aspects.png"));
}

TEST_F(FidelityTest, ACompositionCameraMovedSidewaysMovesThePictureAsFar)
{
    // The camera 40 host pixels to the right of its default place (its zoom
    // and distance 900): the chart moves 40 pixels to the left.
    const HostPicture chart = chartPicture(640, 360);
    const Frame expected = movedLeft(frameOf(chart), 40);
    std::vector<std::string> aspects = {"1"};
    aspects.insert(aspects.end(), std::begin(kPixelAspects), std::end(kPixelAspects));
    std::vector<Frame> rows;
    for (const std::string& aspect : aspects) {
        SCOPED_TRACE(aspect);
        identity(chart, "pixelAspect " + aspect + "\nvalue 2 zoom 900\nvalue 2 position 360 180 -900\n");
        for (int32_t quality : {PF_Quality_HI, PF_Quality_LO}) {
            const Frame f = render(quality);
            ASSERT_EQ(f.outcome.result, PF_Err_NONE);
            const double width = coveredWidth(f, 100), db = psnrRgb(f, expected, 2);
            std::printf("aspect %s q%d: %.2f pixels covered, %.2f dB\n", aspect.c_str(), quality, width, db);
            EXPECT_NEAR(width, 600, 0.5) << quality;
            EXPECT_GE(db, quality == PF_Quality_HI ? 45.0 : 28.0) << quality;
            if (quality == PF_Quality_HI)
                rows.push_back(f);
        }
    }
    EXPECT_TRUE(stacked(rows).write("fidelity_camera_moved.png"));
}

TEST_F(FidelityTest, WidePixelsSeeTheCompositionAsTwiceAsManySquareOnes)
{
    // A spot light and a turned camera over a picture of pixels twice as wide
    // as high, and over the same picture with every column twice in square
    // pixels (its places twice as far across): the same frame, at half the
    // width.
    const HostPicture narrow = chartPicture(320, 360);
    const HostPicture wide = doubledColumns(narrow);
    auto composition = [](double across) {
        auto x = [&](double v) { return std::to_string(v * across); };
        return "value 2 zoom 900\nvalue 2 position " + x(150) + " 165 -880\nvalue 2 rotation 6 -9 4\n" +
               "layer 3 light spot\nvalue 3 position " + x(250) + " 60 -500\nvalue 3 rotation -25 15 0\n" +
               "value 3 coneAngle 70\nlayer 4 light ambient\nvalue 4 intensity 30\n";
    };
    std::vector<Frame> rows;
    for (int32_t quality : {PF_Quality_HI, PF_Quality_LO}) {
        SCOPED_TRACE(quality);
        identity(wide, composition(2));
        set(kParamUseCompLights, 1);
        set(kParamMaterialShading, 2);  // shaded
        const Frame square = render(quality);
        identity(narrow, "pixelAspect 2\n" + composition(1));
        set(kParamUseCompLights, 1);
        set(kParamMaterialShading, 2);
        const Frame f = render(quality);
        ASSERT_EQ(square.outcome.result, PF_Err_NONE);
        ASSERT_EQ(f.outcome.result, PF_Err_NONE);
        const Frame halved = halvedColumns(square);
        int64_t alphaDiffers = 0;
        for (size_t i = 0; i < f.pixels.size(); ++i)
            alphaDiffers += std::abs(f.pixels[i].alpha - halved.pixels[i].alpha) > 64;
        const double db = psnrRgb(f, halved, 2);
        std::printf("q%d: %.2f dB, %lld pixels' alpha differs, %lld covered of %lld\n", quality, db,
                    (long long)alphaDiffers, (long long)coveredPixels(f), (long long)coveredPixels(halved));
        EXPECT_GE(db, 45.0);
        EXPECT_LE(alphaDiffers, 2 * f.height);
        EXPECT_GT(coveredPixels(halved), 320 * 360 / 2);
        rows.push_back(sideBySide({&halved, &f}));
    }
    EXPECT_TRUE(stacked(rows).write("fidelity_wide_pixels.png"));
}

TEST_F(FidelityTest, DraftsAtNonSquarePixelsKeepThePictureInPlace)
{
    // The half-size bake's texels land on the plane exactly at any pixel
    // aspect, two of the frame's pixels each way: the draft is where the
    // layer is and as close to it as with square pixels (an odd size too).
    struct Case {
        const char* name;
        HostPicture picture;
        bool chart;  // its checker patch, which the draft softens, is left out of the fit
        bool shown;  // a row of the picture written
    } cases[] = {{"chart", chartPicture(640, 360), true, true},
                 {"odd chart", chartPicture(317, 211), true, false},
                 {"photograph", photoPicture(), false, true}};
    std::vector<Frame> rows;
    for (const Case& c : cases) {
        ASSERT_GT(c.picture.width, 0);
        const Frame input = frameOf(c.picture);
        const PixelRect skip = c.chart ? ChartLayout(c.picture.width, c.picture.height).checker : PixelRect{0, 0, 0, 0};
        identity(c.picture);
        const double squareDb = psnrRgb(render(PF_Quality_LO), input, 2);
        std::vector<const Frame*> row = {&input};
        std::vector<Frame> drafts;
        drafts.reserve(2);
        for (const char* aspect : {"1/2", "4"}) {
            SCOPED_TRACE(std::string(c.name) + " at " + aspect);
            identity(c.picture, std::string("pixelAspect ") + aspect + "\n");
            drafts.push_back(render(PF_Quality_LO));
            const Frame& draft = drafts.back();
            ASSERT_EQ(draft.outcome.result, PF_Err_NONE);
            const Shift shift = fitShift(draft, input, 2, skip);
            const double db = psnrRgb(draft, input, 2);
            std::printf("%s at %s: draft %+.2f %+.2f px, %.2f dB (%.2f square)\n", c.name, aspect, shift.dx, shift.dy,
                        db, squareDb);
            EXPECT_LE(std::fabs(shift.dx), 0.1);
            EXPECT_LE(std::fabs(shift.dy), 0.1);
            EXPECT_NEAR(db, squareDb, 1.0);
            row.push_back(&draft);
        }
        if (c.shown)
            rows.push_back(sideBySide(row));
    }
    EXPECT_TRUE(stacked(rows).write("fidelity_draft_pixel_aspects.png"));
}
