#include "host/composition.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int32_t kMaxSide = 16384;

bool parseSide(const std::string& word, int32_t* side)
{
    int64_t v;
    if (!parseWholeInt(word, &v) || v < 1 || v > kMaxSide)
        return false;
    *side = int32_t(v);
    return true;
}

// "N/D" with positive integers, or a positive decimal kept to 1/10000.
bool parseAspect(const std::string& word, PF_RationalScale* aspect)
{
    size_t slash = word.find('/');
    int64_t num, den;
    if (slash != std::string::npos) {
        if (!parseWholeInt(word.substr(0, slash), &num) || !parseWholeInt(word.substr(slash + 1), &den))
            return false;
    } else {
        double v;
        if (!parseWholeDouble(word, &v) || v <= 0 || v > 100)
            return false;
        num = std::llround(v * 10000);
        den = 10000;
    }
    if (num <= 0 || den <= 0 || num > 1000000 || den > 1000000)
        return false;
    int64_t g = std::gcd(num, den);
    aspect->num = int32_t(num / g);
    aspect->den = uint32_t(den / g);
    return true;
}

void fillPattern(CompLayer& layer)
{
    HostPicture& p = layer.picture;
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            PF_Pixel& px = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            if (layer.pattern == "checker") {
                uint8_t v = ((x / 16 + y / 16) & 1) ? 64 : 224;
                px = PF_Pixel{255, v, v, v};
            } else {
                px = PF_Pixel{255, uint8_t(x * 255 / (p.width > 1 ? p.width - 1 : 1)),
                              uint8_t(y * 255 / (p.height > 1 ? p.height - 1 : 1)), 128};
            }
        }
    }
}

}  // namespace

Composition::Composition() = default;

int32_t Composition::totalTime() const
{
    double frames = std::floor(durationSeconds * rateHundredths / 100.0 + 0.5);
    return int32_t(frames * 100);
}

CompLayer* Composition::layerById(int32_t id) const
{
    for (const auto& layer : layers)
        if (layer->id == id)
            return layer.get();
    return nullptr;
}

CompLayer* Composition::effectLayer() const
{
    return effectLayerId ? layerById(effectLayerId) : nullptr;
}

CompLayer* Composition::addLayer(int32_t id)
{
    layers.push_back(std::make_unique<CompLayer>());
    CompLayer* layer = layers.back().get();
    layer->id = id;
    layer->comp = this;
    return layer;
}

void Composition::ensureEffectLayer()
{
    if (effectLayer())
        return;
    int32_t id = 1;
    while (layerById(id))
        ++id;
    CompLayer* layer = addLayer(id);
    layer->picture.width = width;
    layer->picture.height = height;
    layer->picture.pixels.assign(size_t(width) * size_t(height), PF_Pixel{0, 0, 0, 0});
    effectLayerId = id;
}

bool Composition::read(const std::string& text, const std::string& filePath, HostFileError* error)
{
    path = filePath;
    const std::string folder = folderOf(filePath);
    WordLines lines(text, filePath);
    if (!lines.header("composition", error))
        return false;
    std::vector<std::string> words;
    int effectLine = 0;
    int got;
    while ((got = lines.next(words, error)) > 0) {
        const std::string& key = words[0];
        auto count = [&](size_t n) {
            if (words.size() == n)
                return true;
            return lines.fail(error, kFileWrongCount,
                              "\"" + key + "\" takes " + std::to_string(n - 1) + " value" + (n == 2 ? "" : "s"));
        };
        if (key == "size") {
            if (!count(3))
                return false;
            if (!parseSide(words[1], &width) || !parseSide(words[2], &height))
                return lines.fail(error, kFileBadValue, "a size is 1 to 16384 pixels a side");
        } else if (key == "rate") {
            double rate;
            if (!count(2))
                return false;
            if (!parseWholeDouble(words[1], &rate) || rate < 0.01 || rate > 1000)
                return lines.fail(error, kFileBadValue, "the rate is 0.01 to 1000 frames a second");
            rateHundredths = int32_t(std::lround(rate * 100));
        } else if (key == "duration") {
            double seconds;
            if (!count(2))
                return false;
            if (!parseWholeDouble(words[1], &seconds) || seconds < 0 || seconds > 86400)
                return lines.fail(error, kFileBadValue, "the duration is 0 to 86400 seconds");
            durationSeconds = seconds;
        } else if (key == "pixelAspect") {
            if (!count(2))
                return false;
            if (!parseAspect(words[1], &pixelAspect))
                return lines.fail(error, kFileBadValue, "a pixel aspect is N/D or a decimal above 0 and at most 100");
        } else if (key == "layer") {
            int64_t id;
            if (words.size() < 3 || !parseWholeInt(words[1], &id) || id < 1 || id > INT32_MAX)
                return lines.fail(error, kFileBadValue, "a layer needs an id from 1 and a source");
            if (layerById(int32_t(id)))
                return lines.fail(error, kFileDuplicate, "layer " + std::to_string(id) + " is declared twice");
            if (words[2] == "image") {
                if (!count(4))
                    return false;
                if (words[3].empty())
                    return lines.fail(error, kFileBadValue, "an image layer needs a file name");
                CompLayer* layer = addLayer(int32_t(id));
                layer->imagePath = resolvePath(folder, words[3]);
                layer->line = lines.line();
            } else if (words[2] == "pattern") {
                if (!count(6))
                    return false;
                if (words[3] != "checker" && words[3] != "ramp")
                    return lines.fail(error, kFileBadValue, "the patterns are checker and ramp");
                int32_t w, h;
                if (!parseSide(words[4], &w) || !parseSide(words[5], &h) || int64_t(w) * h > kMaxPicturePixels)
                    return lines.fail(error, kFileBadValue, "a pattern is 1 to 16384 pixels a side");
                CompLayer* layer = addLayer(int32_t(id));
                layer->pattern = words[3];
                layer->line = lines.line();
                layer->picture.width = w;
                layer->picture.height = h;
            } else {
                return lines.fail(error, kFileBadValue, "a layer is an image or a pattern");
            }
        } else if (key == "effectLayer") {
            int64_t id;
            if (!count(2))
                return false;
            if (!parseWholeInt(words[1], &id) || id < 1 || id > INT32_MAX)
                return lines.fail(error, kFileBadValue, "the effect layer is a layer id");
            effectLayerId = int32_t(id);
            effectLine = lines.line();
        } else {
            return lines.fail(error, kFileUnknownKeyword, "unknown keyword \"" + key + "\"");
        }
    }
    if (got < 0)
        return false;
    if (effectLayerId && !layerById(effectLayerId))
        return lines.fail(error, kFileBadValue,
                          "the effect layer " + std::to_string(effectLayerId) + " is not a layer of the composition",
                          effectLine);
    return true;
}

bool Composition::loadPictures(HostFileError* error)
{
    for (auto& layer : layers) {
        if (layer->imagePath.empty()) {
            if (layer->picture.pixels.empty())
                fillPattern(*layer);
            continue;
        }
        std::string problem;
        if (!readPictureFile(layer->imagePath, &layer->picture, &problem))
            return fileError(error, kFileBadImage, path, layer->line, layer->imagePath + ": " + problem);
    }
    return true;
}

bool openComposition(const std::string& path, Composition* comp, HostFileError* error)
{
    std::string text, problem;
    if (!readWholeFile(path, &text, &problem))
        return fileError(error, kFileUnreadable, path, 0, "cannot read the composition: " + problem);
    return comp->read(text, path, error) && comp->loadPictures(error);
}
