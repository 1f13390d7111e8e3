#include "effects/torvalen/layer_media.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "effects/torvalen/front_end.h"
#include "effects/torvalen/instance_document.h"
#include "effects/torvalen/param_checkout.h"
#include "effects/torvalen/sequence_data.h"
#include "foundation/allocate.h"
#include "geometry/matrix4.h"
#include "render/image/image_buffer.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/camera.h"

namespace {

// trunc(a x (1/255) x c) for every alpha a and colour byte c: the premultiply
// of worldToImage without a multiply per pixel.
struct PremultiplyTable {
    uint8_t value[256][256];
    PremultiplyTable()
    {
        for (int a = 0; a < 256; ++a) {
            const double f = a * (1.0 / 255.0);
            for (int c = 0; c < 256; ++c)
                value[a][c] = uint8_t(f * c);
        }
    }
};

const PremultiplyTable& premultiplyTable()
{
    static const PremultiplyTable table;
    return table;
}

// The displacement value at a point of the texture by channel; -1 for an
// unknown channel.
double channelValue(const ColorRGBA& c, int32_t channel)
{
    switch (channel) {
    case 0:
        return (c.r + c.g + c.b) * 0.3333333333;
    case 1:
        return c.r;
    case 2:
        return c.g;
    case 3:
        return c.b;
    case 4:
        return c.a;
    default:
        return -1.0;
    }
}

// The image's texture; the table memory of the map's previous texture, when
// there is one, is written over rather than new memory mapped every frame.
std::unique_ptr<SummedAreaTexture> textureOf(ImageBuffer* image, const char* name,
                                             SummedAreaTexture* previous = nullptr)
{
    auto texture = std::make_unique<SummedAreaTexture>(nullptr, name, false, false);
    if (previous)
        texture->adoptSumsMemory(*previous);
    texture->build(image, name, false, false);
    return texture;
}

// The same for a map the draft bakes, which takes the image: a half-size
// bake reads its pixels, and the table is built only for a sample that
// needs it.
std::unique_ptr<SummedAreaTexture> heldTextureOf(std::unique_ptr<ImageBuffer> image, const char* name,
                                                 SummedAreaTexture* previous)
{
    auto texture = std::make_unique<SummedAreaTexture>(nullptr, name, false, false);
    if (previous)
        texture->adoptSumsMemory(*previous);
    texture->buildWhenSampled(image.release(), name);
    return texture;
}

typedef uint32_t Word4 __attribute__((vector_size(16)));

// One host row into one image row; mirrored, host pixel x goes to image
// column w - 1 - x.
template <bool Mirror>
void convertRow(const uint8_t* in, uint8_t* out, int32_t w, const PremultiplyTable& table)
{
    auto at = [w](int32_t x) { return size_t(Mirror ? w - 1 - x : x) * 4; };
    int32_t x = 0;
    while (x < w) {
        // A run of opaque pixels: f is exactly 1, the bytes only move (a
        // little-endian word a, r, g, b turns into r, g, b, a), four at a time.
        int32_t end = x;
        while (end < w && in[size_t(end) * 4] == 255)
            ++end;
        for (; x + 4 <= end; x += 4) {
            Word4 v;
            std::memcpy(&v, in + size_t(x) * 4, 16);
            v = (v >> 8) | (v << 24);
            if (Mirror)
                v = Word4{v[3], v[2], v[1], v[0]};
            std::memcpy(out + at(Mirror ? x + 3 : x), &v, 16);
        }
        for (; x < end; ++x) {
            uint32_t v;
            std::memcpy(&v, in + size_t(x) * 4, 4);
            v = (v >> 8) | (v << 24);
            std::memcpy(out + at(x), &v, 4);
        }
        for (; x < w && in[size_t(x) * 4] != 255; ++x) {
            const uint8_t* p = in + size_t(x) * 4;
            const uint8_t* row = table.value[p[0]];
            uint8_t* q = out + at(x);
            q[0] = row[p[1]];
            q[1] = row[p[2]];
            q[2] = row[p[3]];
            q[3] = p[0];
        }
    }
}


// A 64-bit hash of a layer's pixels (its row padding left out), four lanes
// of multiply-rotate rounds: fast enough to run over every frame.
uint64_t rotateLeft(uint64_t v, int bits)
{
    return (v << bits) | (v >> (64 - bits));
}

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full;

uint64_t mixIn(uint64_t h, uint64_t v)
{
    return rotateLeft(h ^ (rotateLeft(v * kPrime2, 31) * kPrime1), 27) * kPrime1 + 0x85EBCA77C2B2AE63ull;
}

uint64_t layerHash(const PF_LayerDef& layer, uint64_t seed)
{
    uint64_t h = mixIn(seed, (uint64_t(uint32_t(layer.width)) << 32) | uint32_t(layer.height));
    if (!ParamCheckout::layerChosen(layer))
        return h;
    uint64_t lanes[4] = {h, h + kPrime1, h ^ kPrime2, h - kPrime1};
    const size_t rowBytes = size_t(layer.width) * 4;
    for (int32_t y = 0; y < layer.height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(layer.data) + ptrdiff_t(layer.rowbytes) * y;
        size_t i = 0;
        for (; i + 32 <= rowBytes; i += 32)
            for (int k = 0; k < 4; ++k) {
                uint64_t v;
                std::memcpy(&v, row + i + 8 * size_t(k), 8);
                lanes[k] = rotateLeft(lanes[k] + v * kPrime2, 31) * kPrime1;
            }
        for (; i < rowBytes; i += 4) {
            uint32_t v;
            std::memcpy(&v, row + i, 4);
            lanes[0] = rotateLeft(lanes[0] + v * kPrime2, 31) * kPrime1;
        }
    }
    for (uint64_t lane : lanes)
        h = mixIn(h, lane);
    return h;
}

// What a conversion reads: the four layers (displacement, front, back,
// reflection) and the settings that key, blur and compose them.
uint64_t mediaFingerprint(const PF_LayerDef* const sources[4], const WarpUnit& warp)
{
    uint64_t h = 0;
    for (int k = 0; k < 4; ++k)
        h = layerHash(*sources[k], h + uint64_t(k));
    const double settings[5] = {warp.DisplacementSmoothness, double(warp.DisplacementRemovePixels),
                                double(warp.DisplacementChannel), warp.DisplacementRemoveTolerance,
                                double(warp.UseBackAlpha)};
    for (double v : settings) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        h = mixIn(h, bits);
    }
    return h;
}

}  // namespace

ImageBuffer* worldToImage(const PF_LayerDef& layer, const char* name, bool mirror, ReusedPixels* memory)
{
    std::unique_ptr<ImageBuffer> image;
    if (memory && layer.width > 0 && layer.height > 0) {
        void* pixels = memory->ensure(size_t(layer.width) * size_t(layer.height) * 4);
        if (!pixels)
            throwBadAllocation();
        image = std::make_unique<ImageBuffer>(layer.width, layer.height, RGBA8, pixels);
        std::snprintf(image->path, sizeof image->path, "%s", name ? name : "");
    } else {
        image = std::make_unique<ImageBuffer>(layer.width, layer.height, 4, 8, name);
    }
    const PremultiplyTable& table = premultiplyTable();
    // Rows advance by whole pixels of the row bytes.
    const ptrdiff_t stride = layer.rowbytes / 4;
    PixelArray& pixels = *image->pixels;
    for (int32_t y = 0; y < layer.height; ++y) {
        const uint8_t* in = reinterpret_cast<const uint8_t*>(layer.data + stride * y);
        uint8_t* out = pixels.address(0, layer.height - 1 - y);
        if (mirror)
            convertRow<true>(in, out, layer.width, table);
        else
            convertRow<false>(in, out, layer.width, table);
    }
    return image.release();
}

void keyOutDarkPixels(ImageBuffer* image, SummedAreaTexture* texture, int32_t channel, double tolerance, bool mirror)
{
    if (!(tolerance > 0.0) || !image || !texture || image->layout != RGBA8 || !image->pixels)
        return;
    const int32_t w = image->width, h = image->height;
    const uint8_t clear[4] = {0, 0, 0, 0};
    const bool all = tolerance >= 1.0;
    for (int32_t y = 0; y < h; ++y) {
        const double ty = double(texture->height) * y / h;
        for (int32_t x = 0; x < w; ++x) {
            if (!all) {
                const int32_t column = mirror ? w - 1 - x : x;
                const double tx = double(texture->width) * column / w;
                ColorRGBA c;
                texture->sampleArea(tx, ty, tx, ty, &c);
                if (channelValue(c, channel) > tolerance)
                    continue;
            }
            image->pixels->storeClamped(x, y, clear);
        }
    }
}

void composeBackMap(ImageBuffer* back, ImageBuffer* front, SummedAreaTexture* frontTexture)
{
    if (!back || !front || !back->pixels || back->layout != RGBA8)
        return;
    const int32_t bw = back->width, bh = back->height;
    const bool sameSize = front->width == bw && front->height == bh && front->pixels && front->layout == RGBA8;
    if (!sameSize && !frontTexture)
        return;
    // A back map one pixel wide or high samples the front's first column or row.
    const double sx = bw > 1 ? double(front->width - 1) / (bw - 1) : 0.0;
    const double sy = bh > 1 ? double(front->height - 1) / (bh - 1) : 0.0;
    std::vector<uint8_t> row(size_t(bw) * 4), frontRow(sameSize ? size_t(bw) * 4 : 0);
    for (int32_t y = 0; y < bh; ++y) {
        back->pixels->readRow(y, row.data());
        if (sameSize)
            front->pixels->readRow(y, frontRow.data());
        for (int32_t x = 0; x < bw; ++x) {
            uint8_t* p = &row[size_t(x) * 4];
            int c;
            if (sameSize) {
                c = frontRow[size_t(x) * 4 + 3];
                if (c == 0)
                    p[0] = p[1] = p[2] = 0;
            } else {
                const double fx = double(int32_t(x * sx)), fy = double(int32_t(y * sy));
                ColorRGBA color;
                frontTexture->sampleArea(fx, fy, fx, fy, &color);
                const double a = color.a * 255.0;
                c = a <= 0.0 ? 0 : a >= 255.0 ? 255 : int(a);
            }
            p[3] = uint8_t(c);
            if (c > 0 && c < 255) {
                const double f = c * (1.0 / 255.0);
                for (int i = 0; i < 3; ++i)
                    p[i] = uint8_t(p[i] * f);
            }
        }
        back->pixels->writeRow(y, row.data());
    }
}

int hostMatrixToEngine(const A_Matrix4& m, double width, double height, Matrix4* out, double s)
{
    Matrix4 r(m.mat[0][0], m.mat[0][1], m.mat[0][2], m.mat[0][3], m.mat[1][0], m.mat[1][1], m.mat[1][2],
              m.mat[1][3], m.mat[2][0], m.mat[2][1], m.mat[2][2], m.mat[2][3], m.mat[3][0], m.mat[3][1],
              m.mat[3][2], m.mat[3][3]);
    r.m[12] -= width * 0.5;
    r.m[13] = -(r.m[13] - height * 0.5);
    r.m[14] = -r.m[14];
    // The host's y and z axes point the other way.
    r.m[1] = -r.m[1];
    r.m[2] = -r.m[2];
    r.m[4] = -r.m[4];
    r.m[8] = -r.m[8];
    *out = Matrix4::multiply(r, Matrix4::scaling(s, 1.0, 1.0));
    return 0;
}

int compCameraToEngine(CameraBase* camera, double width, double height, const A_Matrix4& m, double s)
{
    // Only the place follows the world's x scaling; the camera's own axes stay
    // square, since the renderers apply the pixel aspect to what it sees.
    Matrix4 placement;
    hostMatrixToEngine(m, width, height, &placement, 1.0);
    placement.m[12] *= s;
    camera->setMode(CameraBase::TRANSFORM);
    camera->localTransform().setMatrix(placement);
    camera->setProjection(CameraBase::PERSPECTIVE);
    camera->setUnderScan(0.0);
    return 0;
}

double readSliderAtTime(PF_InData* in_data, int32_t index, int32_t time)
{
    ParamCheckout param(in_data, index, time);
    if (!param.ok())
        return 0.0;
    if (floatSliders())
        return param.def().u.float_slider.value;
    return param.def().u.slider.value / 65536.0;
}

ColorRGBA readColorAtTime(PF_InData* in_data, int32_t index, int32_t time)
{
    ParamCheckout param(in_data, index, time);
    const PF_Pixel& p = param.def().u.color.value;  // zero after a failed check-out
    return ColorRGBA(p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f, 1.0f);
}

PF_Err updateLayerMedia(PF_InData* in_data, PF_ParamDef* params[], bool, bool* converted, SequenceRecord* record,
                        const LayerMediaParams& layers)
{
    *converted = false;
    SequenceState& state = *record->state;
    WarpUnit& warp = state.warp;
    const int32_t time = in_data->current_time;
    char name[96];

    // All four layers are checked out first: when neither their pixels nor
    // the settings the conversion reads changed since the last conversion,
    // and its media are still there, nothing is converted again.
    std::optional<ParamCheckout> displacementLayer, colorLayer, backLayer, reflectionLayer;
    if (layers.displacementMap >= 0)
        displacementLayer.emplace(in_data, layers.displacementMap, time);
    colorLayer.emplace(in_data, layers.colorMap, time);
    backLayer.emplace(in_data, layers.backColorMap, time);
    reflectionLayer.emplace(in_data, layers.reflectionMap, time);
    auto chosen = [](const std::optional<ParamCheckout>& layer) { return layer && layer->ok() && layer->layerChosen(); };
    const PF_LayerDef none{};
    const PF_LayerDef& frontSource = !colorLayer->ok()           ? none
                                     : colorLayer->layerChosen() ? colorLayer->def().u.layer
                                     : layers.inputStandsIn      ? params[0]->u.layer
                                                                 : none;
    const PF_LayerDef* sources[4] = {chosen(displacementLayer) ? &displacementLayer->def().u.layer : &none,
                                     &frontSource, chosen(backLayer) ? &backLayer->def().u.layer : &none,
                                     chosen(reflectionLayer) ? &reflectionLayer->def().u.layer : &none};
    const uint64_t fingerprint = mediaFingerprint(sources, warp);
    const auto registered = [&](const char* word, const PF_LayerDef& source) {
        MediaLibrary::instanceMediaName(name, sizeof name, word, record->serial);
        return !ParamCheckout::layerChosen(source) || MediaLibrary::findHostMap(name) != nullptr;
    };
    if (state.mediaConverted && state.mediaFingerprint == fingerprint &&
        (!ParamCheckout::layerChosen(*sources[0]) || warp.displacementTexture) &&
        registered(kFrontMediaWord, *sources[1]) && registered(kBackMediaWord, *sources[2]) &&
        registered(kReflectionMediaWord, *sources[3]))
        return reflectionLayer->checkIn();
    state.mediaConverted = false;

    // The table memory of a map's last texture goes to its next one.
    std::unique_ptr<SummedAreaTexture> previousDisplacement;
    if (layers.displacementMap >= 0) {
        previousDisplacement.reset(warp.displacementTexture);
        warp.displacementTexture = nullptr;
    }

    // Before a map is converted again its old media go: the cached texture
    // of the scene's image map and the host map itself.
    SummedAreaTexture previous(nullptr, nullptr, false, false);
    auto forget = [&](const char* word) {
        MediaLibrary::instanceMediaName(name, sizeof name, word, record->serial);
        dropSceneMapTexture(name);
        if (MediaEntry* entry = MediaLibrary::findHostMap(name); entry && entry->texture)
            previous.adoptSumsMemory(*entry->texture);
        MediaLibrary::removeHostMap(name);
    };
    auto keyOut = [&](ImageBuffer* image) {
        if (warp.DisplacementRemovePixels && warp.displacementTexture)
            keyOutDarkPixels(image, warp.displacementTexture, warp.DisplacementChannel,
                             warp.DisplacementRemoveTolerance, false);
    };
    auto registerMap = [&](ImageBuffer* image) {
        std::unique_ptr<SummedAreaTexture> texture = textureOf(image, name, &previous);
        MediaLibrary::registerHostMap(texture.get(), 1);
        return texture.release();
    };
    auto registerHeldMap = [&](std::unique_ptr<ImageBuffer> image) {
        std::unique_ptr<SummedAreaTexture> texture = heldTextureOf(std::move(image), name, &previous);
        MediaLibrary::registerHostMap(texture.get(), 1);
        return texture.release();
    };

    if (displacementLayer) {
        forget(kDisplacementMediaWord);
        if (chosen(displacementLayer)) {
            *converted = true;
            std::unique_ptr<ImageBuffer> image(worldToImage(*sources[0], name, false, &state.mapPixels));
            if (warp.DisplacementSmoothness > 0.0)
                image->boxBlur(float(warp.DisplacementSmoothness), 15);
            warp.displacementTexture = textureOf(image.get(), name, previousDisplacement.get()).release();
        }
        previousDisplacement.reset();
        displacementLayer->checkIn();
    }

    // The front's texture holds its image (and pixels) until the next
    // conversion; the back map reads it.
    ImageBuffer* front = nullptr;
    SummedAreaTexture* frontTexture = nullptr;
    forget(kFrontMediaWord);
    // An input without pixels (no render command) gives no front media.
    if (ParamCheckout::layerChosen(frontSource)) {
        *converted = true;
        std::unique_ptr<ImageBuffer> image(worldToImage(frontSource, name, false, &state.frontPixels));
        keyOut(image.get());
        front = image.get();
        frontTexture = registerHeldMap(std::move(image));
    }
    colorLayer->checkIn();

    forget(kBackMediaWord);
    if (chosen(backLayer)) {
        *converted = true;
        std::unique_ptr<ImageBuffer> back(worldToImage(*sources[2], name, true, &state.backPixels));
        if (!warp.UseBackAlpha)
            composeBackMap(back.get(), front, frontTexture);
        else
            keyOut(back.get());
        registerHeldMap(std::move(back));
    }
    backLayer->checkIn();

    forget(kReflectionMediaWord);
    if (chosen(reflectionLayer)) {
        *converted = true;
        std::unique_ptr<ImageBuffer> image(worldToImage(*sources[3], name, false, &state.mapPixels));
        registerMap(image.get());
    }
    state.mediaFingerprint = fingerprint;
    state.mediaConverted = true;
    return reflectionLayer->checkIn();
}
