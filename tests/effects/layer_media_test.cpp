// Host layers as engine media: the conversion, the key-out of dark pixels,
// the back map's alpha, the host matrices in engine space, values read at a
// time and the whole update of an instance's media through the host.

#include "torvalen_fixture.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "document/application.h"
#include "document/scene_manager.h"
#include "effects/torvalen/layer_media.h"
#include "effects/torvalen/param_list.h"
#include "geometry/matrix4.h"
#include "platform/win/win_script.h"
#include "render/image/image_buffer.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "tests/render/gl_fixtures.h"

namespace {

const LayerMediaParams kMedia = {kParamColorMap, kParamBackColorMap, kParamReflectionMap, kParamDisplacementMap};

// A host layer over its own bytes, rows padded beyond the pixels with junk.
struct TestLayer {
    int32_t width, height, rowbytes;
    std::vector<uint8_t> bytes;

    TestLayer(int32_t w, int32_t h, int32_t padding = 12)
        : width(w), height(h), rowbytes(w * 4 + padding), bytes(size_t(rowbytes) * size_t(h), 0xEE)
    {
    }
    void set(int32_t x, int32_t y, uint8_t a, uint8_t r, uint8_t g, uint8_t b)
    {
        PF_Pixel* p = reinterpret_cast<PF_Pixel*>(bytes.data() + size_t(y) * size_t(rowbytes)) + x;
        *p = PF_Pixel{a, r, g, b};
    }
    PF_LayerDef def() { return PF_LayerDef{reinterpret_cast<PF_Pixel*>(bytes.data()), rowbytes, width, height}; }
};

std::vector<uint8_t> pixelAt(ImageBuffer& image, int32_t x, int32_t y)
{
    std::vector<uint8_t> p(4);
    image.pixels->fetchClamped(x, y, p.data());
    return p;
}

// An RGBA8 image whose pixels come from f(x, y) (row 0 first).
template <typename F>
std::unique_ptr<ImageBuffer> imageOf(int32_t w, int32_t h, F f)
{
    auto image = std::make_unique<ImageBuffer>(w, h, 4, 8);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            std::vector<uint8_t> p = f(x, y);
            image->pixels->storeClamped(x, y, p.data());
        }
    return image;
}

using Bytes = std::vector<uint8_t>;

}  // namespace

TEST(LayerMedia, WorldToImagePremultipliesByTruncationAndPutsTheTopRowLast)
{
    TestLayer layer(3, 2);
    layer.set(0, 0, 33, 255, 128, 0);   // 33 x (1/255) x 255 is just below 33
    layer.set(1, 0, 128, 255, 10, 200);
    layer.set(2, 0, 255, 1, 2, 3);
    layer.set(0, 1, 0, 90, 90, 90);
    layer.set(1, 1, 255, 40, 50, 60);
    layer.set(2, 1, 1, 255, 255, 255);
    const PF_LayerDef def = layer.def();
    std::unique_ptr<ImageBuffer> image(worldToImage(def, "layer", false));
    ASSERT_EQ(image->layout, RGBA8);
    ASSERT_EQ(image->width, 3);
    EXPECT_STREQ(image->path, "layer");  // the name an image is made under
    // The host's top row is the image's last.
    EXPECT_EQ(pixelAt(*image, 0, 1), (Bytes{32, 16, 0, 33}));
    EXPECT_EQ(pixelAt(*image, 1, 1), (Bytes{128, 5, 100, 128}));
    EXPECT_EQ(pixelAt(*image, 2, 1), (Bytes{1, 2, 3, 255}));
    EXPECT_EQ(pixelAt(*image, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*image, 1, 0), (Bytes{40, 50, 60, 255}));
    EXPECT_EQ(pixelAt(*image, 2, 0), (Bytes{1, 1, 1, 1}));

    std::unique_ptr<ImageBuffer> mirrored(worldToImage(def, "back", true));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(pixelAt(*mirrored, x, y), pixelAt(*image, 2 - x, y));
}

TEST(LayerMedia, KeyOutClearsPixelsAtOrBelowTheTolerance)
{
    // Displacement: the left half black, the right half white.
    auto map = imageOf(4, 2, [](int32_t x, int32_t) { return x < 2 ? Bytes{0, 0, 0, 255} : Bytes{255, 255, 255, 255}; });
    SummedAreaTexture texture(map.get(), "displacement", false, false);
    auto cleared = [&](double tolerance, int32_t channel, bool mirror) {
        auto image = imageOf(4, 2, [](int32_t, int32_t) { return Bytes{9, 9, 9, 255}; });
        keyOutDarkPixels(image.get(), &texture, channel, tolerance, mirror);
        std::string row;  // 'x' cleared, '.' kept, along row 1
        for (int32_t x = 0; x < 4; ++x) {
            const Bytes p = pixelAt(*image, x, 1);
            row += p == Bytes{0, 0, 0, 0} ? 'x' : p == Bytes{9, 9, 9, 255} ? '.' : '?';
            EXPECT_EQ(pixelAt(*image, x, 0), p);
        }
        return row;
    };
    struct Case {
        double tolerance;
        int32_t channel;
        bool mirror;
        const char* row;
    } cases[] = {
        {0.0, 0, false, "...."},   // nothing, however dark
        {-1.0, 0, false, "...."},
        {0.3, 0, false, "xx.."},
        {0.3, 1, false, "xx.."},
        {0.3, 0, true, "..xx"},    // columns sampled from the other side
        {0.3, 4, false, "...."},   // alpha is 1 everywhere
        {0.3, 7, false, "xxxx"},   // an unknown channel reads -1
        {1.0, 4, false, "xxxx"},   // everything, however bright
        {2.5, 0, false, "xxxx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cleared(c.tolerance, c.channel, c.mirror), c.row)
            << "tolerance " << c.tolerance << " channel " << c.channel << " mirror " << c.mirror;
}

TEST(LayerMedia, BackMapTakesTheFrontsAlpha)
{
    auto back = [](int32_t w, int32_t h) {
        return imageOf(w, h, [](int32_t, int32_t) { return Bytes{200, 100, 50, 255}; });
    };
    // Same sizes: the front image's alpha, colours cleared under alpha 0.
    const uint8_t alphas[4] = {0, 128, 255, 51};
    auto front = imageOf(4, 1, [&](int32_t x, int32_t) { return Bytes{7, 7, 7, alphas[x]}; });
    auto same = back(4, 1);
    composeBackMap(same.get(), front.get(), nullptr);
    EXPECT_EQ(pixelAt(*same, 0, 0), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(*same, 1, 0), (Bytes{100, 50, 25, 128}));  // 128 x (1/255) x 200 = 100.39
    EXPECT_EQ(pixelAt(*same, 2, 0), (Bytes{200, 100, 50, 255}));
    EXPECT_EQ(pixelAt(*same, 3, 0), (Bytes{40, 20, 10, 51}));

    // Other sizes: the front texture at the scaled point; alpha 0 keeps the colours.
    auto wide = imageOf(4, 1, [](int32_t x, int32_t) { return x < 2 ? Bytes{0, 0, 0, 0} : Bytes{9, 9, 9, 255}; });
    SummedAreaTexture texture(wide.get(), "front", false, false);
    auto narrow = back(3, 1);
    composeBackMap(narrow.get(), wide.get(), &texture);
    EXPECT_EQ(pixelAt(*narrow, 0, 0), (Bytes{200, 100, 50, 0}));
    EXPECT_EQ(pixelAt(*narrow, 1, 0), (Bytes{200, 100, 50, 0}));
    EXPECT_EQ(pixelAt(*narrow, 2, 0), (Bytes{200, 100, 50, 255}));

    // A back map one pixel wide or high samples the front's first column or row.
    for (auto size : {std::pair<int32_t, int32_t>{1, 3}, {3, 1}, {1, 1}}) {
        auto thin = back(size.first, size.second);
        composeBackMap(thin.get(), wide.get(), &texture);
        EXPECT_EQ(pixelAt(*thin, 0, 0)[3], 0) << size.first << " x " << size.second;
    }
    auto wideOpaque = imageOf(4, 1, [](int32_t, int32_t) { return Bytes{9, 9, 9, 255}; });
    SummedAreaTexture opaque(wideOpaque.get(), "front", false, false);
    auto column = back(1, 2);
    composeBackMap(column.get(), wideOpaque.get(), &opaque);
    EXPECT_EQ(pixelAt(*column, 0, 1), (Bytes{200, 100, 50, 255}));

    // Without a front image nothing changes.
    auto alone = back(2, 2);
    composeBackMap(alone.get(), nullptr, &texture);
    EXPECT_EQ(pixelAt(*alone, 1, 1), (Bytes{200, 100, 50, 255}));
}

TEST(LayerMedia, HostMatricesBecomeEngineSpace)
{
    // For any host matrix H and layer point p: the engine's form of p, moved
    // by the converted matrix, is the engine's form of p H, centred on the
    // layer, with x scaled by s.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    const double w = 720, h = 486;
    for (int round = 0; round < 50; ++round) {
        A_Matrix4 host{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                host.mat[i][j] = u(random);
        for (int j = 0; j < 3; ++j)
            host.mat[3][j] = u(random) * 500;
        host.mat[3][3] = 1;
        const double s = round == 0 ? 1.0 : 0.9;
        Matrix4 engine;
        ASSERT_EQ(hostMatrixToEngine(host, w, h, &engine, s), 0);
        const double p[3] = {u(random) * 100, u(random) * 100, u(random) * 100};
        double q[3];
        for (int j = 0; j < 3; ++j)
            q[j] = p[0] * host.mat[0][j] + p[1] * host.mat[1][j] + p[2] * host.mat[2][j] + host.mat[3][j];
        const Vec3 got = engine.transformPoint(Vec3(p[0], -p[1], -p[2]));
        EXPECT_NEAR(got.x, (q[0] - w * 0.5) * s, 1e-9);
        EXPECT_NEAR(got.y, -(q[1] - h * 0.5), 1e-9);
        EXPECT_NEAR(got.z, -q[2], 1e-9);
    }
}

TEST_F(TorvalenTest, SlidersAndColoursAreReadAtATime)
{
    // Doubles from API 12.10 on, 16.16 values before.
    for (PF_SpecVersion api : {PF_SpecVersion{12, 11}, PF_SpecVersion{12, 9}}) {
        reloadPlugin();
        plugin->options.api = api;
        start();
        EffectInstance instance(*plugin);
        ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
        instance.setKey(kParamCameraLens, 0, ParamValue{{10, 0, 0}});
        instance.setKey(kParamCameraLens, 10, ParamValue{{30, 0, 0}});
        instance.setKey(kParamLight1Color, 0, ParamValue{{0, 100, 255}});
        instance.setKey(kParamLight1Color, 10, ParamValue{{200, 100, 55}});
        plugin->options.failCheckouts = {kParamCameraRoll, kParamLight1Color + 4};
        double lens = -1, roll = -1;
        ColorRGBA color, failed;
        CommandOutcome outcome = renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
            lens = readSliderAtTime(in, kParamCameraLens, 250);  // frame 2.5
            roll = readSliderAtTime(in, kParamCameraRoll, 250);
            color = readColorAtTime(in, kParamLight1Color, 500);
            failed = readColorAtTime(in, kParamLight1Color + 4, 500);
        });
        // The failed check-outs read 0 and were not checked in.
        EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
        EXPECT_DOUBLE_EQ(lens, 15);
        EXPECT_EQ(roll, 0);
        EXPECT_FLOAT_EQ(color.r, 100 / 255.0f);
        EXPECT_FLOAT_EQ(color.g, 100 / 255.0f);
        EXPECT_FLOAT_EQ(color.b, 155 / 255.0f);
        EXPECT_EQ(color.a, 1.0f);
        EXPECT_EQ(failed.r + failed.g + failed.b, 0.0f);
        instance.sequenceSetdown();
    }
}

namespace {

// A picture layer of the composition whose pixels come from f(x, y).
template <typename F>
void addPicture(Composition& comp, int32_t id, int32_t w, int32_t h, F f)
{
    CompLayer* layer = comp.addLayer(id);
    layer->picture.width = w;
    layer->picture.height = h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            layer->picture.pixels.push_back(f(x, y));
}

// The four bytes of a texture's pixel (row 0 the image's first, the picture's bottom).
Bytes texel(SummedAreaTexture* texture, int32_t x, int32_t y)
{
    Bytes p(4);
    texture->boxAverage(x, y, x, y, p.data());
    return p;
}

SummedAreaTexture* hostMap(const char* name)
{
    MediaEntry* entry = MediaLibrary::findHostMap(name);
    return entry ? entry->texture : nullptr;
}

void bind(EffectInstance& instance, int index, int32_t layer)
{
    LayerBinding binding;
    binding.compLayer = layer;
    instance.bindLayer(index, binding);
}

enum { kInput = 1, kFront, kBackSame, kBackSmall, kDisplacement, kReflection };

std::unique_ptr<Composition> mediaComposition()
{
    auto comp = std::make_unique<Composition>();
    comp->width = 8;
    comp->height = 6;
    addPicture(*comp, kInput, 6, 4, [](int32_t x, int32_t y) { return PF_Pixel{255, uint8_t(x * 40), uint8_t(y * 60), 7}; });
    addPicture(*comp, kFront, 8, 6, [](int32_t x, int32_t y) { return PF_Pixel{255, uint8_t(x * 30), uint8_t(y * 40), 99}; });
    addPicture(*comp, kBackSame, 8, 6, [](int32_t, int32_t) { return PF_Pixel{255, 200, 100, 50}; });
    addPicture(*comp, kBackSmall, 5, 3, [](int32_t, int32_t) { return PF_Pixel{255, 200, 100, 50}; });
    addPicture(*comp, kDisplacement, 8, 6, [](int32_t x, int32_t) {
        return x < 4 ? PF_Pixel{255, 0, 0, 0} : PF_Pixel{255, 255, 255, 255};
    });
    addPicture(*comp, kReflection, 4, 4, [](int32_t, int32_t) { return PF_Pixel{255, 1, 2, 3}; });
    comp->effectLayerId = kInput;
    return comp;
}

}  // namespace

TEST_F(TorvalenTest, LayerMediaAreConvertedUnderTheInstancesNames)
{
    plugin->setComposition(mediaComposition());
    start();
    EffectInstance first(*plugin), second(*plugin);
    ASSERT_EQ(first.sequenceSetup().result, PF_Err_NONE);
    ASSERT_EQ(second.sequenceSetup().result, PF_Err_NONE);
    bool converted = false;
    PF_Err result = -1;
    auto update = [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock& lock) {
        result = updateLayerMedia(in, params, false, &converted, lock.record(), kMedia);
    };

    // Nothing chosen: the input layer is the front, under each instance's serial.
    CommandOutcome outcome = renderWith(first, update);
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    EXPECT_TRUE(converted);
    EXPECT_EQ(result, PF_Err_NONE);
    renderWith(second, update);
    SummedAreaTexture* front = hostMap("|ExtMapWarpMedia100");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(hostMap("|ExtMapWarpMedia101"), nullptr);
    EXPECT_EQ(MediaLibrary::hostMaps().count, 2);
    EXPECT_EQ(front->width, 6);
    EXPECT_EQ(texel(front, 5, 0), (Bytes{200, 180, 7, 255}));  // the input's bottom row, padded rows apart

    // Every map chosen; black displacement pixels keyed out of the front, and
    // the back (same size) takes the front's alpha.
    bind(first, kParamColorMap, kFront);
    bind(first, kParamBackColorMap, kBackSame);
    bind(first, kParamDisplacementMap, kDisplacement);
    bind(first, kParamReflectionMap, kReflection);
    SequenceState* state = recordOf(first).state;
    state->warp.DisplacementRemovePixels = 1;
    state->warp.DisplacementRemoveTolerance = 0.5;
    outcome = renderWith(first, update);
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    EXPECT_EQ(MediaLibrary::hostMaps().count, 4);  // front, back and reflection of 100; front of 101
    ASSERT_NE(state->warp.displacementTexture, nullptr);
    EXPECT_STREQ(state->warp.displacementTexture->name, "|ExtMapWarpDisplacementMedia100");
    front = hostMap("|ExtMapWarpMedia100");
    SummedAreaTexture* back = hostMap("|ExtMapWarpBackMedia100");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(hostMap("|ExtMapWarpReflectionMedia100"), nullptr);
    EXPECT_EQ(front->width, 8);
    EXPECT_EQ(texel(front, 1, 2), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(texel(front, 6, 2), (Bytes{180, 120, 99, 255}));
    // The back is mirrored: its image column x shows the layer's column 7 - x,
    // and it takes the alpha of the front's column x.
    EXPECT_EQ(texel(back, 1, 2), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(texel(back, 6, 2), (Bytes{200, 100, 50, 255}));

    // A back of another size samples the front texture.
    bind(first, kParamBackColorMap, kBackSmall);
    renderWith(first, update);
    back = hostMap("|ExtMapWarpBackMedia100");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 5);
    EXPECT_EQ(texel(back, 0, 1)[3], 0);
    EXPECT_EQ(texel(back, 4, 1), (Bytes{200, 100, 50, 255}));

    // With the back's own alpha it is keyed instead, unmirrored as the front.
    state->warp.UseBackAlpha = 1;
    bind(first, kParamBackColorMap, kBackSame);
    renderWith(first, update);
    back = hostMap("|ExtMapWarpBackMedia100");
    EXPECT_EQ(texel(back, 1, 2), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(texel(back, 6, 2), (Bytes{200, 100, 50, 255}));

    // A failed check-out: the old map is gone and nothing takes its place;
    // the reflection's failure is the answer.
    plugin->options.failCheckouts = {kParamColorMap, kParamReflectionMap};
    converted = false;
    outcome = renderWith(first, update);
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    EXPECT_EQ(result, PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(hostMap("|ExtMapWarpMedia100"), nullptr);
    EXPECT_EQ(hostMap("|ExtMapWarpReflectionMedia100"), nullptr);
    EXPECT_NE(hostMap("|ExtMapWarpBackMedia100"), nullptr);
    EXPECT_NE(hostMap("|ExtMapWarpMedia101"), nullptr);
    EXPECT_TRUE(converted);

    first.sequenceSetdown();
    second.sequenceSetdown();
    EXPECT_EQ(MediaLibrary::hostMaps().count, 0);
}

namespace {

// A texture as a top-down RGB picture over a grey checkerboard that shows
// its transparency (the texture holds premultiplied colours).
void writeTexturePng(SummedAreaTexture* texture, const std::string& file)
{
    const int32_t w = texture->width, h = texture->height;
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const Bytes p = texel(texture, x, h - 1 - y);
            const int board = ((x / 8 + y / 8) & 1) ? 96 : 160;
            for (int c = 0; c < 3; ++c)
                rgb[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
                    uint8_t(p[size_t(c)] + board * (255 - p[3]) / 255);
        }
    ASSERT_TRUE(writeRgbPng(w, h, rgb.data(), (std::string(TEST_OUTPUT_DIR) + "/" + file).c_str()));
}

}  // namespace

// The front: a colour field, an "F" in its upper left corner, with soft
// transparent corners, keyed by a map of dark rings. The back: a blue
// checker with a "B", mirrored, taking the front's alpha.
TEST_F(TorvalenTest, LayerMediaPictures)
{
    const int32_t w = 160, h = 120;
    auto letter = [](int32_t x, int32_t y, bool back) {
        // A block letter in the top-left 40 x 50 pixels: the stem and the arms.
        if (x < 10 || x >= 50 || y < 10 || y >= 60)
            return false;
        const int32_t u = x - 10, v = y - 10;
        if (u < 8)
            return true;
        return back ? (v < 8 || (v >= 21 && v < 29) || v >= 42) && u < 32 : (v < 8 && u < 40) || (v >= 21 && v < 29 && u < 28);
    };
    auto comp = std::make_unique<Composition>();
    comp->width = w;
    comp->height = h;
    addPicture(*comp, 1, w, h, [](int32_t, int32_t) { return PF_Pixel{255, 0, 0, 0}; });
    addPicture(*comp, 2, w, h, [&](int32_t x, int32_t y) {
        const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
        const double fade = std::min(1.0, std::max(0.0, (1.3 - std::sqrt(dx * dx + dy * dy)) * 3));
        if (letter(x, y, false))
            return PF_Pixel{255, 255, 255, 255};
        return PF_Pixel{uint8_t(255 * fade), uint8_t(x * 255 / w), 140, uint8_t(y * 255 / h)};
    });
    addPicture(*comp, 3, w, h, [&](int32_t x, int32_t y) {
        if (letter(x, y, true))
            return PF_Pixel{255, 255, 220, 0};
        return ((x / 20 + y / 20) & 1) ? PF_Pixel{255, 30, 60, 200} : PF_Pixel{255, 120, 170, 255};
    });
    addPicture(*comp, 4, w, h, [&](int32_t x, int32_t y) {
        const double r = std::hypot(x - w * 0.7, y - h * 0.6);
        const uint8_t v = std::fmod(r, 24.0) < 5.0 ? 20 : 230;
        return PF_Pixel{255, v, v, v};
    });
    comp->effectLayerId = 1;
    plugin->setComposition(std::move(comp));
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    bind(instance, kParamColorMap, 2);
    bind(instance, kParamBackColorMap, 3);
    bind(instance, kParamDisplacementMap, 4);
    SequenceState* state = recordOf(instance).state;
    state->warp.DisplacementRemovePixels = 1;
    state->warp.DisplacementRemoveTolerance = 0.2;
    renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock& lock) {
        bool converted;
        updateLayerMedia(in, params, false, &converted, lock.record(), kMedia);
    });
    SummedAreaTexture* front = hostMap("|ExtMapWarpMedia100");
    SummedAreaTexture* back = hostMap("|ExtMapWarpBackMedia100");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    writeTexturePng(front, "media_front_keyed.png");
    writeTexturePng(back, "media_back_composed.png");
    instance.sequenceSetdown();
}

// A map converted again drops the texture that OpenGL cached for the scene's
// image map of that name.
TEST_F(TorvalenTest, AConvertedMapDropsItsCachedTexture)
{
    plugin->setComposition(mediaComposition());
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    int cachedBefore = -1, cachedAfter = -1;
    renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef** params, SequenceLock& lock) {
        bool converted;
        updateLayerMedia(in, params, false, &converted, lock.record(), kMedia);
        SceneX* scene = static_cast<LumoApplication*>(theApplication())->sceneManager->currentScene;
        ImageMap* map = gl_fixtures::addImageMap(*scene, "|ExtMapWarpMedia100", "|ExtMapWarpMedia100");
        gl_fixtures::OffscreenGL gl(8, 8);
        bindImageMapTexture(map, ColorRGBA(0, 0, 0, 1), false);
        cachedBefore = GLTextureCache::recordOf(gl.context)->entries.count;
        params[0]->u.layer.data[0].red ^= 0xFF;  // a new picture: converted again
        updateLayerMedia(in, params, false, &converted, lock.record(), kMedia);
        cachedAfter = GLTextureCache::recordOf(gl.context)->entries.count;
    });
    EXPECT_EQ(cachedBefore, 1);
    EXPECT_EQ(cachedAfter, 0);
    instance.sequenceSetdown();
}
