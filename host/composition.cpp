/*
 * Turns a composition's text into a model of layers, streams, keys and planned call failures, and
 * works out layer values, activity and world matrices at a frame. openComposition runs the two
 * stages in order: read parses line by line and records image paths and pattern sizes, then
 * loadPictures fills in the pixels. Layers are owned by the composition, point back to it for
 * their defaults, and are found by id through a lazily rebuilt map that the parser consults for
 * nearly every line about a layer. A failed read or load leaves what was already stored in place,
 * so the composition is usable only after success.
 */
#include "host/composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

namespace {

constexpr uint32_t kAV = 1u << AEGP_ObjectType_AV;
constexpr uint32_t kLight = 1u << AEGP_ObjectType_LIGHT;
constexpr uint32_t kCamera = 1u << AEGP_ObjectType_CAMERA;

// Rows must stay in LayerStreamName order, because the enum value is the index here and in the
// defaults table of streamAt. The last column decides which layer kinds accept the stream in
// readLayerLine, and a host stream of -1 makes readFailure refuse the name.
const LayerStreamInfo kStreams[kLayerStreamCount] = {
    {"anchor", 3, AEGP_LayerStream_ANCHORPOINT, kAV | kLight | kCamera},
    {"position", 3, -1, kAV | kLight | kCamera},
    {"rotation", 3, -1, kAV | kLight | kCamera},
    {"scale", 3, -1, kAV},
    {"zoom", 1, AEGP_LayerStream_ZOOM, kCamera},
    {"intensity", 1, AEGP_LayerStream_INTENSITY, kLight},
    {"color", 3, AEGP_LayerStream_COLOR, kLight},
    {"coneAngle", 1, AEGP_LayerStream_CONE_ANGLE, kLight},
    {"coneFeather", 1, AEGP_LayerStream_CONE_FEATHER, kLight},
    {"shadowDarkness", 1, AEGP_LayerStream_SHADOW_DARKNESS, kLight},
    {"shadowDiffusion", 1, AEGP_LayerStream_SHADOW_DIFFUSION, kLight},
    {"castsShadows", 1, AEGP_LayerStream_CASTS_SHADOWS, kLight},
};

const char* const kLightTypes[] = {"parallel", "spot", "point", "ambient"};  // by AEGP_LightType

// The suite calls a file may make fail.
const char* const kFailingCalls[] = {
    "AEGP_GetEffectLayer",      "AEGP_GetNewEffectForEffect", "AEGP_ConvertEffectToCompTime",
    "AEGP_GetEffectCamera",     "AEGP_GetEffectCameraMatrix", "AEGP_GetCompNumLayers",
    "AEGP_GetCompLayerByIndex", "AEGP_GetLayerParentComp",    "AEGP_GetLayerID",
    "AEGP_GetLayerObjectType",  "AEGP_IsVideoActive",         "AEGP_GetLayerToWorldXform",
    "AEGP_GetNewEffectStreamByIndex", "AEGP_GetNewStreamValue", "AEGP_GetLayerStreamValue",
    "AEGP_GetLightType",
};

// Used for messages only; whatever is not a camera or light reads as a picture layer.
const char* kindName(AEGP_ObjectType type)
{
    return type == AEGP_ObjectType_CAMERA ? "camera" : type == AEGP_ObjectType_LIGHT ? "light" : "picture layer";
}

// Row-vector 4 x 4 products for the world matrices.
A_Matrix4 identityMatrix()
{
    A_Matrix4 m{};
    for (int i = 0; i < 4; ++i)
        m.mat[i][i] = 1;
    return m;
}

// With row vectors, product(a, b) applies a first and b second, so a chain of products reads in
// the order the steps happen. The result must start at zero because the loop adds into it.
A_Matrix4 product(const A_Matrix4& a, const A_Matrix4& b)
{
    A_Matrix4 out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                out.mat[i][j] += a.mat[i][k] * b.mat[k][j];
    return out;
}

A_Matrix4 translationMatrix(double x, double y, double z)
{
    A_Matrix4 m = identityMatrix();
    m.mat[3][0] = x;
    m.mat[3][1] = y;
    m.mat[3][2] = z;
    return m;
}

// About axis 0, 1 or 2, degrees; a row vector p turns into p R.
A_Matrix4 rotationMatrix(int axis, double degrees)
{
    // The other two axes follow in cyclic order, so a positive angle turns axis i towards axis j.
    // For axis 2 these are x and y: at 90 degrees row 0 becomes (0, 1, 0), taking (1, 0, 0) to (0,
    // 1, 0), which is clockwise on screen since y points down.
    const double r = degrees * (M_PI / 180.0);
    const double c = std::cos(r), s = std::sin(r);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    A_Matrix4 m = identityMatrix();
    m.mat[i][i] = c;
    m.mat[i][j] = s;
    m.mat[j][i] = -s;
    m.mat[j][j] = c;
    return m;
}

bool parseSide(const std::string& word, int32_t* side)
{
    int64_t v;
    // The range is checked in 64 bits before narrowing, and the caller's side keeps its old value
    // when the word is refused.
    if (!parseWholeInt(word, &v) || v < 1 || v > kMaxPictureSide)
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
        // 0.9 becomes 9000/10000 and, divided by the common divisor 1000, is stored as 9/10. A
        // tiny positive decimal such as 0.00001 rounds to 0 here and is refused by the check
        // below.
        num = std::llround(v * 10000);
        den = 10000;
    }
    // Both forms meet this check. It keeps the divisor positive for gcd and the results within 32
    // bits.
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
    // The width and height must already be set; the reader takes them from the pattern line.
    p.pixels.resize(size_t(p.width) * size_t(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
        for (int32_t x = 0; x < p.width; ++x) {
            PF_Pixel& px = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
            if (layer.pattern == "checker") {
                // Squares are 16 pixels wide: x = 0 to 15 in the top rows gives 224, x = 16 gives
                // 1 and so 64, and the sum with y shifts the next band of rows by one square.
                uint8_t v = ((x / 16 + y / 16) & 1) ? 64 : 224;
                px = PF_Pixel{255, v, v, v};
            } else {
                // A pattern other than "checker" draws the ramp: red grows with x and green with
                // y, reaching 255 at the last pixel. In a width of 320, x = 160 gives 160 * 255 /
                // 319 = 127. A side of one pixel divides by 1 instead of 0.
                px = PF_Pixel{255, uint8_t(x * 255 / (p.width > 1 ? p.width - 1 : 1)),
                              uint8_t(y * 255 / (p.height > 1 ? p.height - 1 : 1)), 128};
            }
        }
    }
}

}  // namespace

const LayerStreamInfo& layerStreamInfo(int stream)
{
    return kStreams[stream];
}

const StreamTrack* CompLayer::trackOf(int stream) const
{
    for (const LayerTrack& t : tracks)
        if (t.stream == stream)
            return &t.track;
    return nullptr;
}

// The reference points into the tracks vector, so it holds only until another track is added to
// this layer; use it at once.
StreamTrack& CompLayer::trackFor(int stream)
{
    for (LayerTrack& t : tracks)
        if (t.stream == stream)
            return t.track;
    tracks.emplace_back();
    tracks.back().stream = stream;
    return tracks.back().track;
}

// Keys win over a plain value, and a plain value over the default. All three places in out are
// written, whatever the stream's own count.
void CompLayer::streamAt(int stream, double frame, double out[3]) const
{
    const StreamTrack* track = trackOf(stream);
    const int n = kStreams[stream].values;
    if (track && !track->keys.empty()) {
        const std::vector<StreamKey>& keys = track->keys;
        // Finds the first key strictly after the frame, so a frame that falls on a key takes that
        // key as the start of its span, with t = 0.
        auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                     [](double f, const StreamKey& k) { return f < k.frame; });
        // Before the first key and from the last key on, the nearest key's value is held; a single
        // key therefore gives a constant.
        if (next == keys.begin() || next == keys.end()) {
            const StreamKey& k = next == keys.begin() ? keys.front() : keys.back();
            std::copy(k.v, k.v + 3, out);
        } else {
            const StreamKey& b = *next;
            const StreamKey& a = *(next - 1);
            // The divisor cannot be zero for keys that came through readLayerLine, which refuses
            // two keys at one frame. With x keyed 320 at frame 0 and 400 at frame 30, frame 15
            // gives t = 0.5 and x = 360.
            const double t = (frame - a.frame) / (b.frame - a.frame);
            for (int i = 0; i < 3; ++i)
                out[i] = a.v[i] + (b.v[i] - a.v[i]) * t;
        }
        return;
    }
    if (track && track->hasValue) {
        std::copy(track->v, track->v + 3, out);
        return;
    }
    const double w = comp ? comp->width : 0, h = comp ? comp->height : 0;
    const double zoom = comp ? comp->defaultZoom() : 0;
    const bool av = type == AEGP_ObjectType_AV;
    // One row for each LayerStreamName, in the same order. In a composition 720 wide the zoom is
    // 720 * 50 / 36 = 1000, so a default camera stands at z = -1000. The anchor row uses the
    // picture's size, so an image layer's default anchor depends on its picture having been
    // loaded.
    const double defaults[kLayerStreamCount][3] = {
        {av ? picture.width * 0.5 : 0, av ? picture.height * 0.5 : 0, 0},
        {w * 0.5, h * 0.5, av ? 0 : -zoom},
        {0, 0, 0},
        {100, 100, 100},
        {zoom, 0, 0},
        {100, 0, 0},
        {1, 1, 1},
        {90, 0, 0},
        {50, 0, 0},
        {100, 0, 0},
        {0, 0, 0},
        {0, 0, 0},
    };
    std::copy(defaults[stream], defaults[stream] + n, out);
    std::fill(out + n, out + 3, 0.0);
}

bool CompLayer::activeAt(double frame) const
{
    // Being switched off overrides the range.
    if (off)
        return false;
    // The range is half open: 10 to 40 includes frame 10 but not 40, and equal ends mean the layer
    // is never active.
    return !hasActiveRange || (frame >= activeFrom && frame < activeTo);
}

A_Matrix4 CompLayer::worldMatrixAt(double frame) const
{
    // A matrix given by the file replaces the streams altogether and stays the same at every
    // frame.
    if (hasMatrix)
        return matrix;
    double position[3], rotation[3];
    streamAt(kStreamPosition, frame, position);
    streamAt(kStreamRotation, frame, rotation);
    A_Matrix4 m = identityMatrix();
    // Anchor and scale are applied to picture layers only; an anchor on a camera or light is
    // accepted by the reader but has no effect here.
    if (type == AEGP_ObjectType_AV) {
        double anchor[3], scale[3];
        streamAt(kStreamAnchor, frame, anchor);
        streamAt(kStreamScale, frame, scale);
        // The anchor goes to the origin first so that scale and rotation work around it, and the
        // position comes last. A 320 x 240 picture in a 720 x 486 composition has its centre (160,
        // 120) moved to (0, 0) and then to (360, 243).
        m = translationMatrix(-anchor[0], -anchor[1], -anchor[2]);
        A_Matrix4 s{};
        for (int i = 0; i < 3; ++i)
            s.mat[i][i] = scale[i] * 0.01;
        // Scale covers only the first three diagonal places. Without this 1 the bottom row would
        // lose its last element and the position added at the end would vanish.
        s.mat[3][3] = 1;
        m = product(m, s);
    }
    // Rotates about x, then y, then z; rotations do not commute, so the order is part of the
    // result.
    for (int axis = 0; axis < 3; ++axis)
        m = product(m, rotationMatrix(axis, rotation[axis]));
    return product(m, translationMatrix(position[0], position[1], position[2]));
}

Composition::Composition() = default;

int32_t Composition::totalTime() const
{
    // Rounds to the nearest whole frame before going to 1/100 frame units: 10 seconds at 29.97 is
    // 299.7 frames, which becomes 300 and a total of 30000.
    double frames = std::floor(durationSeconds * rateHundredths / 100.0 + 0.5);
    return int32_t(frames * 100);
}

CompLayer* Composition::layerById(int32_t id) const
{
    // Only a change in the number of layers is noticed. Code that alters an id, or swaps one layer
    // for another, without changing the count would leave a stale entry. Though const, this call
    // may rewrite the map.
    if (layerIds_.size() != layers.size()) {
        layerIds_.clear();
        // The first layer of an id wins, as a walk of the list would find it.
        for (const auto& layer : layers)
            layerIds_.emplace(layer->id, layer.get());
    }
    auto found = layerIds_.find(id);
    return found == layerIds_.end() ? nullptr : found->second;
}

CompLayer* Composition::firstCamera() const
{
    // Goes by list order alone and does not ask whether the camera is off or active.
    for (const auto& layer : layers)
        if (layer->type == AEGP_ObjectType_CAMERA)
            return layer.get();
    return nullptr;
}

PF_Err Composition::failureOf(const char* call, const CompLayer* layer, int stream) const
{
    // The first entry that matches answers, so a general failure listed before a narrower one for
    // the same call hides it.
    for (const CallFailure& f : failures) {
        if (f.call != call)
            continue;
        // An entry tied to a layer does not match a call made without one.
        if (f.layer != 0 && (!layer || layer->id != f.layer))
            continue;
        // Stream numbers here are the host's AEGP_LayerStream values, as readFailure stores them,
        // not LayerStreamName indexes.
        if (f.stream >= 0 && f.stream != stream)
            continue;
        return f.code;
    }
    return PF_Err_NONE;
}

CompLayer* Composition::effectLayer() const
{
    return effectLayerId ? layerById(effectLayerId) : nullptr;
}

// Does not check for a duplicate id; the callers look it up first. The returned pointer stays good
// as the list grows, because the list holds owning pointers and not the layers themselves.
CompLayer* Composition::addLayer(int32_t id)
{
    layers.push_back(std::make_unique<CompLayer>());
    CompLayer* layer = layers.back().get();
    layer->id = id;
    // This back pointer relies on the composition staying at one address, which its deleted copy
    // operations ensure.
    layer->comp = this;
    // The map is extended only if it matched the list before this layer; otherwise it is left for
    // layerById to rebuild. This keeps a long file from rebuilding it after every layer.
    if (layerIds_.size() + 1 == layers.size())
        layerIds_.emplace(id, layer);
    return layer;
}

bool Composition::ensureEffectLayer(HostPicture* shown)
{
    // An id that names no existing layer counts as no effect layer and is replaced below.
    if (effectLayer())
        return false;
    int32_t id = 1;
    // Takes the lowest unused id: with layers 1, 2 and 5 the new one is 3. It joins at the end of
    // the list.
    while (layerById(id))
        ++id;
    CompLayer* layer = addLayer(id);
    if (shown) {
        layer->picture = std::move(*shown);
    } else {
        layer->picture.width = width;
        layer->picture.height = height;
        // The pixels are made here, so a later loadPictures sees a filled picture and does not
        // draw a pattern over it.
        layer->picture.pixels.assign(size_t(width) * size_t(height), PF_Pixel{0, 0, 0, 0});
    }
    effectLayerId = id;
    return true;
}

bool Composition::read(const std::string& text, const std::string& filePath, HostFileError* error)
{
    // Kept first because loadPictures names this file in its own messages.
    path = filePath;
    const std::string folder = folderOf(filePath);
    WordLines lines(text, filePath);
    if (!lines.header("composition", error))
        return false;
    std::vector<std::string> words;
    int effectLine = 0;
    int got;
    // A positive result is a line to handle, zero ends the file, and a negative one is an error
    // dealt with after the loop.
    while ((got = lines.next(words, error)) > 0) {
        const std::string& key = words[0];
        // n counts the keyword as well, so "size" asks for 3 and its message says 2 values.
        auto count = [&](size_t n) {
            if (words.size() == n)
                return true;
            return lines.fail(error, kFileWrongCount,
                              "\"" + key + "\" takes " + std::to_string(n - 1) + " value" + (n == 2 ? "" : "s"));
        };
        if (key == "size") {
            if (!count(3))
                return false;
            if (!parseSide(words[1], &width) || !parseSide(words[2], &height) || !pictureSizeAllowed(width, height))
                return lines.fail(error, kFileBadValue, std::string("a size is ") + kPictureSizeLimit);
        } else if (key == "rate") {
            double rate;
            if (!count(2))
                return false;
            if (!parseWholeDouble(words[1], &rate) || rate < 0.01 || rate > 1000)
                return lines.fail(error, kFileBadValue, "the rate is 0.01 to 1000 frames a second");
            // Rounds instead of cutting, since a decimal such as 29.97 has no exact binary form;
            // it is kept as 2997. The lower limit of 0.01 gives 1, so the time scale is not zero.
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
            // Ids start at 1 because 0 stands for "none named" in effectLayerId and "every layer"
            // in a failure.
            if (words.size() < 3 || !parseWholeInt(words[1], &id) || id < 1 || id > INT32_MAX)
                return lines.fail(error, kFileBadValue, "a layer needs an id from 1 and a source");
            // Unique ids also keep the id map the same size as the list; a repeat would make
            // layerById rebuild the map on every call.
            if (layerById(int32_t(id)))
                return lines.fail(error, kFileDuplicate, "layer " + std::to_string(id) + " is declared twice");
            if (words[2] == "image") {
                if (!count(4))
                    return false;
                if (words[3].empty())
                    return lines.fail(error, kFileBadValue, "an image layer needs a file name");
                // The layer is added only once the whole line has been accepted. The image is not
                // opened yet, so the line number is kept for loadPictures to report a bad file.
                CompLayer* layer = addLayer(int32_t(id));
                layer->imagePath = resolvePath(folder, words[3]);
                layer->line = lines.line();
            } else if (words[2] == "pattern") {
                if (!count(6))
                    return false;
                if (words[3] != "checker" && words[3] != "ramp")
                    return lines.fail(error, kFileBadValue, "the patterns are checker and ramp");
                int32_t w, h;
                if (!parseSide(words[4], &w) || !parseSide(words[5], &h) || !pictureSizeAllowed(w, h))
                    return lines.fail(error, kFileBadValue, std::string("a pattern is ") + kPictureSizeLimit);
                CompLayer* layer = addLayer(int32_t(id));
                layer->pattern = words[3];
                layer->line = lines.line();
                // Only the size is set; the empty pixels are what tells loadPictures to draw the
                // pattern.
                layer->picture.width = w;
                layer->picture.height = h;
            } else if (words[2] == "camera") {
                if (!count(3))
                    return false;
                CompLayer* layer = addLayer(int32_t(id));
                layer->type = AEGP_ObjectType_CAMERA;
                layer->line = lines.line();
            } else if (words[2] == "light") {
                if (!count(4))
                    return false;
                const auto type = std::find(std::begin(kLightTypes), std::end(kLightTypes), words[3]);
                if (type == std::end(kLightTypes))
                    return lines.fail(error, kFileBadValue, "a light is parallel, spot, point or ambient");
                CompLayer* layer = addLayer(int32_t(id));
                layer->type = AEGP_ObjectType_LIGHT;
                // The position in the name table is the enum value, so "spot" gives 1; the table
                // must keep the order of AEGP_LightType.
                layer->lightType = AEGP_LightType(type - std::begin(kLightTypes));
                layer->line = lines.line();
            } else {
                return lines.fail(error, kFileBadValue, "a layer is an image, a pattern, a camera or a light");
            }
        } else if (key == "effectLayer") {
            int64_t id;
            if (!count(2))
                return false;
            if (!parseWholeInt(words[1], &id) || id < 1 || id > INT32_MAX)
                return lines.fail(error, kFileBadValue, "the effect layer is a layer id");
            // The layer need not be declared yet, so its existence and kind are checked after the
            // last line. A second such line replaces the first, and effectLine follows it so the
            // error points at the right place.
            effectLayerId = int32_t(id);
            effectLine = lines.line();
        } else if (key == "effectOffset") {
            if (!count(2))
                return false;
            if (!parseWholeDouble(words[1], &effectOffsetFrames) || std::fabs(effectOffsetFrames) > 1e6)
                return lines.fail(error, kFileBadValue, "the effect offset is a number of frames, at most 1000000");
        } else if (key == "value" || key == "key" || key == "matrix" || key == "active" || key == "off") {
            if (!readLayerLine(lines, words, error))
                return false;
        } else if (key == "fail") {
            if (!readFailure(lines, words, error))
                return false;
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
    // effectLayer cannot be null here, since the check above has already found the id.
    if (effectLayerId && effectLayer()->type != AEGP_ObjectType_AV)
        return lines.fail(error, kFileBadValue, "the effect sits on a picture layer, not a camera or light",
                          effectLine);
    return true;
}

// "value", "key", "matrix", "active" and "off": a line about a declared layer.
bool Composition::readLayerLine(WordLines& lines, const std::vector<std::string>& words, HostFileError* error)
{
    const std::string& key = words[0];
    int64_t id;
    CompLayer* layer = nullptr;
    // A malformed id and an unknown one both leave layer null and share one message.
    if (words.size() >= 2 && parseWholeInt(words[1], &id) && id >= 1 && id <= INT32_MAX)
        layer = layerById(int32_t(id));
    if (!layer)
        return lines.fail(error, kFileBadValue, "\"" + key + "\" names a layer declared before it");
    // n numbers from words[first] on, all finite.
    auto numbers = [&](size_t first, size_t n, double* out) {
        // The word count must match exactly. The number in the message includes the layer id and
        // stream: a three-value stream starts at word 3, so "value" reports 3 + 3 - 1 = 5.
        if (words.size() != first + n)
            return lines.fail(error, kFileWrongCount,
                              "\"" + key + "\" takes " + std::to_string(first + n - 1) + " values here");
        for (size_t i = 0; i < n; ++i)
            if (!parseWholeDouble(words[first + i], &out[i]) || std::fabs(out[i]) > 1e9)
                return lines.fail(error, kFileBadValue, "\"" + words[first + i] + "\" is not a finite number up to 1e9");
        return true;
    };
    if (key == "off") {
        if (words.size() != 2)
            return lines.fail(error, kFileWrongCount, "\"off\" takes a layer id");
        layer->off = true;
        return true;
    }
    if (key == "active") {
        double range[2];
        if (!numbers(2, 2, range))
            return false;
        // Equal ends are accepted and give a layer that is never active.
        if (range[1] < range[0])
            return lines.fail(error, kFileBadValue, "an active range ends at or after its start");
        layer->hasActiveRange = true;
        layer->activeFrom = range[0];
        layer->activeTo = range[1];
        return true;
    }
    if (key == "matrix") {
        double m[16];
        if (!numbers(2, 16, m))
            return false;
        layer->hasMatrix = true;
        // The 16 numbers come row by row, which is how mat lies in memory, so they are copied as
        // one block.
        std::memcpy(layer->matrix.mat, m, sizeof m);
        return true;
    }
    // value LAYER STREAM V... / key LAYER STREAM FRAME V...
    if (words.size() < 3)
        return lines.fail(error, kFileWrongCount, "\"" + key + "\" takes a layer id, a stream and values");
    int stream = 0;
    while (stream < kLayerStreamCount && words[2] != kStreams[stream].name)
        ++stream;
    if (stream == kLayerStreamCount)
        return lines.fail(error, kFileUnknownKeyword, "unknown stream \"" + words[2] + "\"");
    const LayerStreamInfo& info = kStreams[stream];
    // Tests the layer's kind against the stream's bit mask, so "intensity" on a camera stops here
    // before any track is made.
    if (!(info.kinds & (1u << layer->type)))
        return lines.fail(error, kFileBadValue,
                          "a " + std::string(kindName(layer->type)) + " has no stream \"" + info.name + "\"");
    // Room for a frame and three values, with zeros for what the stream does not use. "key 5 zoom
    // 30 900" gives {30, 900, 0, 0}, from which frame 30 and the value (900, 0, 0) are taken.
    double v[4] = {0, 0, 0, 0};  // a key's frame first
    if (!numbers(3, size_t(info.values) + (key == "key" ? 1 : 0), v))
        return false;
    StreamTrack& track = layer->trackFor(stream);
    if (key == "value") {
        track.hasValue = true;
        // Keys outrank a value in streamAt, so earlier keys must go for this line to take effect.
        // A key given later takes over again.
        track.keys.clear();
        std::copy(v, v + 3, track.v);
        return true;
    }
    StreamKey k;
    k.frame = v[0];
    std::copy(v + 1, v + 4, k.v);
    // Finds the place that keeps keys in frame order, which streamAt's search depends on, so the
    // file may list them in any order: frame 10 goes between 0 and 30.
    auto at = std::lower_bound(track.keys.begin(), track.keys.end(), k.frame,
                               [](const StreamKey& a, double f) { return a.frame < f; });
    // Two keys at one frame would make streamAt divide by zero between them.
    if (at != track.keys.end() && at->frame == k.frame)
        return lines.fail(error, kFileDuplicate, "two keys at one frame");
    track.keys.insert(at, k);
    return true;
}

// fail CALL CODE [LAYER [STREAM]]
bool Composition::readFailure(WordLines& lines, const std::vector<std::string>& words, HostFileError* error)
{
    if (words.size() < 3 || words.size() > 5)
        return lines.fail(error, kFileWrongCount, "\"fail\" takes a call, a code and perhaps a layer and a stream");
    CallFailure f;
    // Only listed names are accepted, so a misspelt call is reported instead of becoming a failure
    // that never matches.
    if (std::find(std::begin(kFailingCalls), std::end(kFailingCalls), words[1]) == std::end(kFailingCalls))
        return lines.fail(error, kFileUnknownKeyword, "unknown suite call \"" + words[1] + "\"");
    f.call = words[1];
    int64_t code;
    // Zero is refused because failureOf returns PF_Err_NONE, which is 0, to say that the call
    // works.
    if (!parseWholeInt(words[2], &code) || code == 0 || code < INT32_MIN || code > INT32_MAX)
        return lines.fail(error, kFileBadValue, "a failure code is a non-zero 32-bit number");
    f.code = PF_Err(code);
    if (words.size() >= 4) {
        int64_t id;
        if (!parseWholeInt(words[3], &id) || id < 1 || id > INT32_MAX || !layerById(int32_t(id)))
            return lines.fail(error, kFileBadValue, "\"fail\" names a layer declared before it");
        f.layer = int32_t(id);
    }
    if (words.size() == 5) {
        if (f.call != "AEGP_GetLayerStreamValue")
            return lines.fail(error, kFileBadValue, "only AEGP_GetLayerStreamValue fails by stream");
        int stream = 0;
        // Streams without a host number are passed over, so "position" is reported as unknown.
        // Storing their -1 would widen the failure to every stream of the layer.
        while (stream < kLayerStreamCount &&
               (words[4] != kStreams[stream].name || kStreams[stream].hostStream < 0))
            ++stream;
        if (stream == kLayerStreamCount)
            return lines.fail(error, kFileUnknownKeyword, "unknown stream \"" + words[4] + "\"");
        f.stream = kStreams[stream].hostStream;
    }
    // Added only when the whole line is valid, and in file order, which sets the precedence in
    // failureOf.
    failures.push_back(f);
    return true;
}

bool Composition::loadPictures(HostFileError* error)
{
    // Layers that show one file share its reading.
    std::unordered_map<std::string, const HostPicture*> read;
    for (auto& layer : layers) {
        if (layer->imagePath.empty()) {
            // Pixels already present are left alone, so running this again does not redraw a
            // pattern, and a layer made by ensureEffectLayer keeps its picture.
            if (layer->picture.pixels.empty())
                fillPattern(*layer);
            continue;
        }
        auto earlier = read.find(layer->imagePath);
        if (earlier != read.end()) {
            // Each layer gets its own copy of the pixels; only the reading and decoding is shared.
            layer->picture = *earlier->second;
            continue;
        }
        std::string problem;
        if (!readPictureFile(layer->imagePath, &layer->picture, &problem))
            return fileError(error, kFileBadImage, path, layer->line, layer->imagePath + ": " + problem);
        // The stored pointer leads into a layer held by unique_ptr, and the loop adds no layers,
        // so it stays good until the map goes. Only a successful reading is entered.
        read.emplace(layer->imagePath, &layer->picture);
    }
    return true;
}

bool openComposition(const std::string& path, Composition* comp, HostFileError* error)
{
    std::string text, problem;
    if (!readWholeFile(path, &text, &problem))
        return fileError(error, kFileUnreadable, path, 0, "cannot read the composition: " + problem);
    // Pictures are loaded only after the text is accepted, since loading needs the resolved paths
    // and sizes that read stores.
    return comp->read(text, path, error) && comp->loadPictures(error);
}
