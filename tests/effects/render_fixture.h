#pragma once
// Rendering through the host in-process: a composition, one instance of
// Torvalen, frames rendered into output frames of any size, and the measures
// the render tests compare frames with.

#include "torvalen_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/application.h"
#include "document/scene_manager.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/render_road.h"
#include "host/image_files.h"
#include "render/gl/gl_view_context.h"

// The sample picture in a composition of its size with one camera at its
// default place (the picture fills the frame).
inline std::string sampleComposition()
{
    return "fxhost composition 1\nsize 640 360\nlayer 1 image \"torvalen_sample.png\"\nlayer 2 camera\n"
           "effectLayer 1\n";
}

// A host frame of pixels rows from the top, packed.
struct Frame {
    int32_t width = 0, height = 0;
    std::vector<PF_Pixel> pixels;
    CommandOutcome outcome;

    const PF_Pixel& at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    bool write(const std::string& file) const
    {
        PF_LayerDef def{const_cast<PF_Pixel*>(pixels.data()), width * 4, width, height};
        std::string problem;
        return writeFramePng(std::string(TEST_OUTPUT_DIR) + "/" + file, def, &problem);
    }
};

inline Frame frameOf(const HostPicture& picture)
{
    Frame f;
    f.width = picture.width;
    f.height = picture.height;
    f.pixels = picture.pixels;
    return f;
}

// Peak signal to noise over the four channels (straight colour), a border
// of the given width left out; in dB.
inline double psnr(const Frame& a, const Frame& b, int32_t border)
{
    double sum = 0;
    int64_t n = 0;
    for (int32_t y = border; y < a.height - border; ++y)
        for (int32_t x = border; x < a.width - border; ++x) {
            const PF_Pixel& p = a.at(x, y);
            const PF_Pixel& q = b.at(x, y);
            for (int d : {p.alpha - q.alpha, p.red - q.red, p.green - q.green, p.blue - q.blue})
                sum += double(d) * d;
            n += 4;
        }
    const double mse = sum / double(n);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The centre of the sample's white mark (the arrow), in pixels.
struct Centre {
    double x = -1, y = -1;
    int64_t count = 0;
};

inline Centre markCentre(const Frame& f)
{
    Centre c;
    double sx = 0, sy = 0;
    for (int32_t y = 0; y < f.height; ++y)
        for (int32_t x = 0; x < f.width; ++x) {
            const PF_Pixel& p = f.at(x, y);
            if (p.alpha > 250 && p.red > 235 && p.green > 230 && p.blue > 212) {
                sx += x;
                sy += y;
                ++c.count;
            }
        }
    if (c.count > 0) {
        c.x = sx / double(c.count);
        c.y = sy / double(c.count);
    }
    return c;
}

class RenderTest : public TorvalenTest {
protected:
    // Reads the composition (image paths relative to the samples folder),
    // sets the plug-in up and makes one instance.
    void useComposition(const std::string& text)
    {
        auto comp = std::make_unique<Composition>();
        HostFileError error;
        ASSERT_TRUE(comp->read(text, std::string(SAMPLES_DIR) + "/comp.txt", &error)) << error.text();
        ASSERT_TRUE(comp->loadPictures(&error)) << error.text();
        plugin->setComposition(std::move(comp));
        start();
        instance = std::make_unique<EffectInstance>(*plugin);
        ASSERT_EQ(instance->sequenceSetup().result, PF_Err_NONE);
    }

    // A composition of the picture's size whose effect layer is the
    // picture, with a camera at its default place, and anything else.
    void usePicture(const HostPicture& picture, const std::string& more = std::string())
    {
        const std::string size = std::to_string(picture.width) + " " + std::to_string(picture.height);
        useComposition("fxhost composition 1\nsize " + size + "\nlayer 1 pattern ramp " + size +
                       "\nlayer 2 camera\neffectLayer 1\n" + more);
        plugin->composition().effectLayer()->picture = picture;
    }

    void TearDown() override
    {
        if (instance)
            instance->sequenceSetdown();
        instance.reset();
        TorvalenTest::TearDown();
    }

    void set(int32_t index, double v) { instance->setValue(index, ParamValue{{v, 0, 0}}); }

    // One frame at the instance's time into an output frame of w x h (the
    // input's size when 0), filled with fill first.
    Frame render(int32_t quality, int32_t w = 0, int32_t h = 0, uint8_t fill = 0)
    {
        plugin->options.quality = quality;
        const HostPicture& input = plugin->composition().effectLayer()->picture;
        const int32_t n = plugin->options.downsample;
        Frame f;
        f.width = w > 0 ? w : downsampledSide(input.width, n);
        f.height = h > 0 ? h : downsampledSide(input.height, n);
        std::vector<uint8_t> storage;
        PF_LayerDef output = makeOutputFrame(f.width, f.height, storage);
        std::fill(storage.begin(), storage.end(), fill);
        f.outcome = instance->render(&output);
        EXPECT_TRUE(f.outcome.faults.empty()) << f.outcome.faults.front();
        f.pixels.resize(size_t(f.width) * size_t(f.height));
        for (int32_t y = 0; y < f.height; ++y)
            std::memcpy(&f.pixels[size_t(y) * size_t(f.width)], storage.data() + size_t(y) * size_t(output.rowbytes),
                        size_t(f.width) * 4);
        return f;
    }

    // A best frame with motion blur of this many passes in the record (the
    // options' count, which no parameter sets), at the instance's shutter.
    Frame renderPasses(int32_t passes, uint8_t fill = 0)
    {
        passCount() = passes;
        testTable().handlers[PF_Cmd_RENDER] = [](PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                                                 PF_LayerDef* output, SequenceLock& lock, void* extra) {
            lock.state()->warp.NumMotionBlurPasses = passCount();
            return doRender(in, out, params, output, lock, extra);
        };
        Frame f = render(PF_Quality_HI, 0, 0, fill);
        testTable().handlers[PF_Cmd_RENDER] = doRender;
        return f;
    }
    static int32_t& passCount()
    {
        static int32_t count = 4;
        return count;
    }

    // The instance's document view (current after any of its commands).
    static GLViewContext& view() { return *theApplication()->sceneManager->viewContext; }

    std::unique_ptr<EffectInstance> instance;
};
