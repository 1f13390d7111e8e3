// The host's duties toward a plug-in, through a small plug-in linked into the
// test: copies of what it declares, fresh parameters per command, check-out at
// any time, progress and abort, suites, the books kept after each command and
// the handling of sequence data.

#include "host/effect_host.h"
#include "host/host_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// What the test plug-in does for each command; set by each test.
std::function<PF_Err(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef**, PF_LayerDef*)> onCommand;

// The values serve both as def.id and as the index into the parameter table. They start at 1
// because index 0 is the effect's input layer, so kCount is 6: five declared parameters plus that
// layer. The order here must match the order of the add() calls in declare().
enum { kAmount = 1, kMode, kEnable, kTint, kMap, kCount };

// Declares its parameters from buffers that it clobbers after each call.
PF_Err declare(PF_InData* in, PF_OutData* out)
{
    out->num_params = kCount;
    char text[64];
    PF_ParamDef def;
    // Hands def to the host and then ruins what it pointed to. If the host had kept the text
    // pointer instead of copying the string, a later read through it could not find the declared
    // words. The last byte of text stays a terminator, while def.name is filled to its end, which
    // is why def is cleared before it is used again.
    auto add = [&]() {
        PF_Err err = in->inter.add_param(in->effect_ref, -1, &def);
        std::memset(text, 'X', sizeof text - 1);
        text[sizeof text - 1] = '\0';
        std::memset(def.name, 'Y', sizeof def.name);
        return err;
    };
    // Clearing def before each declaration matters: the name still holds the filler from the last
    // add(), and the union still holds the previous parameter's fields.
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_FLOAT_SLIDER;
    def.id = kAmount;
    std::strcpy(def.name, "Amount");
    std::strcpy(text, "percent");
    def.u.float_slider.value = def.u.float_slider.default_value = 10;
    def.u.float_slider.valid_max = def.u.float_slider.slider_max = 100;
    def.u.float_slider.value_desc = text;
    add();
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_POPUP;
    def.id = kMode;
    std::strcpy(def.name, "Mode");
    std::strcpy(text, "Alpha|Beta|Gamma");
    def.u.popup.names = text;
    // Must agree with the entries in names, which are separated by bars. Popup values count from
    // 1, so the default 1 is "Alpha" and 3 is "Gamma".
    def.u.popup.num_choices = 3;
    def.u.popup.value = def.u.popup.default_value = 1;
    add();
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_CHECKBOX;
    def.id = kEnable;
    // The check box leaves def.name empty and carries its words in the label, so this case covers
    // a second string that the host has to copy through a pointer.
    std::strcpy(text, "Enable");
    def.u.checkbox.label = text;
    add();
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_COLOR;
    def.id = kTint;
    std::strcpy(def.name, "Tint");
    // The members of PF_Pixel run alpha, red, green, blue, so this is an opaque colour with red
    // 10, green 20 and blue 30.
    def.u.color.value = def.u.color.default_value = PF_Pixel{255, 10, 20, 30};
    add();
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_LAYER;
    def.id = kMap;
    std::strcpy(def.name, "Map");
    return add();
}

// Parameter set-up is answered here and never reaches onCommand, so a test can install its
// function without having to declare the parameters itself. Other commands go to onCommand, or
// succeed without doing anything while it is empty.
PF_Err testEntry(PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_LayerDef* output, void*)
{
    if (cmd == PF_Cmd_PARAMS_SETUP)
        return declare(in, out);
    return onCommand ? onCommand(cmd, in, out, params, output) : PF_Err_NONE;
}

const PF_PluginProperties kTestProperties = {"main", "Tester", "Tests", "TEST_Plugin", 1, 0, 0};

// Gives each test a plug-in with its parameters declared, a two-layer composition and one
// instance. A test then drives commands either through render() or by setting onCommand itself
// when it needs commands other than render.
class EffectHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // onCommand is shared by all the tests in this program, and the functions put there often
        // capture a test's locals by reference, so none may carry over into the next test.
        onCommand = nullptr;
        plugin = std::make_unique<EffectPlugin>(testEntry, kTestProperties, "/plug-ins/Tester.so");
        auto comp = std::make_unique<Composition>();
        // At 25 frames a second a frame lasts 40 ms, which the timing tests rely on. Layer 7 has
        // odd sides, 33 x 17, so that halving it leaves partial blocks at the right and bottom
        // edges. Its id also differs from its index in the composition, which is 1.
        std::string text =
            "fxhost composition 1\nsize 40 30\nrate 25\nlayer 1 pattern ramp 40 30\n"
            "layer 7 pattern checker 33 17\neffectLayer 1\n";
        HostFileError error;
        ASSERT_TRUE(comp->read(text, "comp.txt", &error)) << error.text();
        ASSERT_TRUE(comp->loadPictures(&error));
        plugin->setComposition(std::move(comp));
        // The instance is built after this call, when the parameter table is complete.
        ASSERT_EQ(plugin->paramsSetup().result, PF_Err_NONE);
        instance = std::make_unique<EffectInstance>(*plugin);
    }

    void TearDown() override
    {
        // The instance was built from a reference to *plugin, so it has to go first.
        instance.reset();
        plugin.reset();
        onCommand = nullptr;
    }

    // Runs f as the plug-in's render command.
    CommandOutcome render(std::function<void(PF_InData*, PF_ParamDef**)> f)
    {
        // f is captured by value because onCommand keeps the function after render() has returned.
        // Commands other than render succeed without running f, so a test's checks are not run for
        // them.
        onCommand = [f](PF_Cmd cmd, PF_InData* in, PF_OutData*, PF_ParamDef** params, PF_LayerDef*) {
            if (cmd == PF_Cmd_RENDER)
                f(in, params);
            // An ASSERT that fails inside f returns from f alone, and the command still answers
            // PF_Err_NONE. The failure is recorded by the test framework, not in the outcome.
            return PF_Err_NONE;
        };
        return instance->command(PF_Cmd_RENDER);
    }

    // Declared before instance, so that member destruction, which runs in reverse order, also
    // takes the instance down before the plug-in it refers to.
    std::unique_ptr<EffectPlugin> plugin;
    std::unique_ptr<EffectInstance> instance;
};

}  // namespace

// By the time these strings are read, declare() has returned: its text buffer is gone, and was
// overwritten after each add_param call before that. Matching strings therefore have to come from
// the host's own storage.
TEST_F(EffectHostTest, DeclarationsAreDeepCopies)
{
    const auto& params = plugin->params();
    ASSERT_EQ(params.size(), size_t(kCount));
    EXPECT_EQ(params[0].def.param_type, PF_Param_LAYER);
    EXPECT_STREQ(params[kAmount].def.name, "Amount");
    EXPECT_STREQ(params[kAmount].def.u.float_slider.value_desc, "percent");
    EXPECT_STREQ(params[kMode].def.u.popup.names, "Alpha|Beta|Gamma");
    EXPECT_STREQ(params[kEnable].def.u.checkbox.label, "Enable");
    EXPECT_STREQ(params[kMap].def.name, "Map");
    // The copies survive the host's own copying of the table.
    std::vector<ParamDeclaration> again = params;
    EXPECT_STREQ(again[kMode].def.u.popup.names, "Alpha|Beta|Gamma");
    // Equal text at a different address shows that copying a declaration gives the copy its own
    // string. With a shared pointer, the copy would depend on the lifetime of the table it came
    // from.
    EXPECT_NE(again[kMode].def.u.popup.names, params[kMode].def.u.popup.names);
}

TEST_F(EffectHostTest, AddParamOutsideParameterSetUpIsRefused)
{
    // Starts as success, so the test also fails if the callback is never reached.
    PF_Err answer = PF_Err_NONE;
    // params[1] is the host's own definition of Amount, already accepted once, so the refusal is
    // due to the moment of the call and not to a malformed definition.
    render([&](PF_InData* in, PF_ParamDef** params) { answer = in->inter.add_param(in->effect_ref, -1, params[1]); });
    EXPECT_NE(answer, PF_Err_NONE);
    EXPECT_EQ(plugin->params().size(), size_t(kCount));
}

TEST_F(EffectHostTest, ParametersAreAFreshCopyForEachCommand)
{
    instance->setValue(kAmount, ParamValue{{42, 0, 0}});
    double seen = 0;
    CommandOutcome first = render([&](PF_InData*, PF_ParamDef** params) {
        seen = params[kAmount]->u.float_slider.value;
        params[kAmount]->u.float_slider.value = 999;
        params[kMode]->u.popup.value = 3;
    });
    EXPECT_EQ(seen, 42);
    // What the command wrote is there for the caller to look at, and nowhere else.
    EXPECT_EQ(first.params[kAmount].u.float_slider.value, 999);
    // One sum checks both parameters: Amount's 42 plus Mode's default 1 gives 43. Had the first
    // command's writes leaked into the instance, it would be 999 + 3 = 1002.
    render([&](PF_InData*, PF_ParamDef** params) { seen = params[kAmount]->u.float_slider.value + params[kMode]->u.popup.value; });
    EXPECT_EQ(seen, 43);
}

TEST_F(EffectHostTest, CheckOutInterpolatesKeysLinearlyForSlidersAndColoursOnly)
{
    // Keys are placed by frame number, while the check-outs below ask in milliseconds. Amount and
    // Mode have keys at frames 0 and 10, Tint at 0 and 4, so one time can lie between the keys of
    // one parameter and beyond the last key of another.
    instance->setKey(kAmount, 0, ParamValue{{0, 0, 0}});
    instance->setKey(kAmount, 10, ParamValue{{100, 0, 0}});
    instance->setKey(kTint, 0, ParamValue{{0, 100, 200}});
    instance->setKey(kTint, 4, ParamValue{{100, 0, 0}});
    instance->setKey(kMode, 0, ParamValue{{1, 0, 0}});
    instance->setKey(kMode, 10, ParamValue{{3, 0, 0}});
    // Any time scale: here one unit a millisecond, 40 a frame.
    struct Case {
        int32_t ms;
        double amount;
        PF_Pixel tint;
        int mode;
    };
    // The frame is ms / 40. At 100 ms it is 2.5: Amount is 25, and Tint is 0.625 of the way,
    // giving 62.5, 37.5 and 75, with halves rounded up to 63 and 38. At 396 ms (frame 9.9) Amount
    // is 99 while Mode still holds 1, and it jumps to 3 exactly at 400 ms. Times before the first
    // key or after the last one take that key's value.
    const Case cases[] = {
        {-200, 0, {255, 0, 100, 200}, 1}, {100, 25, {255, 63, 38, 75}, 1}, {40, 10, {255, 25, 75, 150}, 1},
        {396, 99, {255, 100, 0, 0}, 1},   {400, 100, {255, 100, 0, 0}, 3}, {2000, 100, {255, 100, 0, 0}, 3},
    };
    render([&](PF_InData* in, PF_ParamDef**) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.ms);
            const int32_t ms = c.ms;
            // Left uninitialised on purpose of the check-out: every field compared below has to be
            // filled in by the host.
            PF_ParamDef amount, tint, mode;
            ASSERT_EQ(in->inter.checkout_param(in->effect_ref, kAmount, ms, 40, 1000, &amount), PF_Err_NONE);
            ASSERT_EQ(in->inter.checkout_param(in->effect_ref, kTint, ms, 40, 1000, &tint), PF_Err_NONE);
            ASSERT_EQ(in->inter.checkout_param(in->effect_ref, kMode, ms, 40, 1000, &mode), PF_Err_NONE);
            EXPECT_NEAR(amount.u.float_slider.value, c.amount, 1e-9);
            EXPECT_EQ(tint.u.color.value.red, c.tint.red);
            EXPECT_EQ(tint.u.color.value.green, c.tint.green);
            EXPECT_EQ(tint.u.color.value.blue, c.tint.blue);
            // The keys carry three numbers, red, green and blue, so alpha has to come out opaque
            // instead of being interpolated.
            EXPECT_EQ(tint.u.color.value.alpha, 255);
            EXPECT_EQ(mode.u.popup.value, c.mode);
            EXPECT_STREQ(mode.u.popup.names, "Alpha|Beta|Gamma");
            // Each check-out is paired with a check-in before the next case, as the host counts
            // them per command.
            in->inter.checkin_param(in->effect_ref, &amount);
            in->inter.checkin_param(in->effect_ref, &tint);
            in->inter.checkin_param(in->effect_ref, &mode);
        }
    });
}

TEST_F(EffectHostTest, LayersComeDownsampledWithPaddedRowsAndNoLayerIsSuccess)
{
    plugin->options.downsample = 2;
    LayerBinding binding;
    binding.compLayer = 7;
    // These hold copies of the layer records for checks after the command. Pixels are read while
    // the layer is still checked out and are gathered in mapPixels; afterwards the data pointers
    // are not followed.
    PF_LayerDef none{}, map{}, input{};
    std::vector<PF_Pixel> mapPixels;
    int32_t width = 0, height = 0;
    CommandOutcome outcome = render([&](PF_InData* in, PF_ParamDef** params) {
        input = params[0]->u.layer;
        width = in->width;
        height = in->height;
        PF_ParamDef def;
        // Map has no binding yet. The plug-in has to see success with an empty layer, not an
        // error, since an unset layer parameter is an ordinary state.
        ASSERT_EQ(in->inter.checkout_param(in->effect_ref, kMap, 0, 100, 2500, &def), PF_Err_NONE);
        none = def.u.layer;
        in->inter.checkin_param(in->effect_ref, &def);
        // The binding changes in the middle of the command, and the next check-out has to follow
        // it, so layers are resolved at check-out and not when the command starts.
        instance->bindLayer(kMap, binding);
        ASSERT_EQ(in->inter.checkout_param(in->effect_ref, kMap, 0, 100, 2500, &def), PF_Err_NONE);
        map = def.u.layer;
        for (int32_t y = 0; y < map.height; ++y) {
            // Rows are stepped by rowbytes, because they are longer than width * 4 bytes. Stepping
            // by width would read padding as pixels from the second row on.
            const PF_Pixel* row = reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const char*>(map.data) + y * map.rowbytes);
            mapPixels.insert(mapPixels.end(), row, row + map.width);
        }
        EXPECT_EQ(in->inter.checkin_param(in->effect_ref, &def), PF_Err_NONE);
    });
    EXPECT_TRUE(outcome.faults.empty());
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    // 33 x 17 at 1/2: 17 x 9, each pixel its block's average (checker squares of 16).
    EXPECT_EQ(map.width, 17);
    EXPECT_EQ(map.height, 9);
    EXPECT_GT(map.rowbytes, 4 * map.width);
    EXPECT_EQ(map.rowbytes % 4, 0);
    // Squares are 16 wide and blocks 2 wide, so no block straddles two squares and the averages
    // equal the plain square values. Output columns 0-7 come from the first square, 8-15 from the
    // second and 16 from the third.
    EXPECT_EQ(mapPixels[0].red, 224);
    EXPECT_EQ(mapPixels[8].red, 64);   // columns 16-17
    EXPECT_EQ(mapPixels[16].red, 224);  // column 32 alone
    // The last pixel covers the single source pixel at column 32, row 16. Alpha 255 shows that the
    // average divides by the pixels really in the block; dividing by 4 would give about 64.
    EXPECT_EQ(mapPixels.back().alpha, 255);
    // The effect's own layer at the same size; in_data keeps the full size.
    EXPECT_EQ(input.width, 20);
    EXPECT_EQ(input.height, 15);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 30);
}

TEST_F(EffectHostTest, ProgressAndAbortStopAfterTheirAllowance)
{
    // progress and abort draw on one shared count. With an allowance of 3, the first three calls
    // answer 0 whichever of the two they are, and the fourth and fifth answer cancel.
    plugin->options.abortAfter = 3;
    std::vector<PF_Err> answers;
    // The second run has to give the same answers as the first, which it could not if the count
    // carried over.
    for (int run = 0; run < 2; ++run) {
        answers.clear();
        render([&](PF_InData* in, PF_ParamDef**) {
            answers.push_back(in->inter.progress(in->effect_ref, 1, 10));
            answers.push_back(in->inter.abort(in->effect_ref));
            answers.push_back(in->inter.progress(in->effect_ref, 2, 10));
            answers.push_back(in->inter.abort(in->effect_ref));
            answers.push_back(in->inter.progress(in->effect_ref, 3, 10));
        });
        // The allowance is per command.
        EXPECT_EQ(answers, (std::vector<PF_Err>{0, 0, 0, PF_Interrupt_CANCEL, PF_Interrupt_CANCEL}));
    }
}

TEST_F(EffectHostTest, SuitesByNameAndVersion)
{
    // Withholds a suite that the host otherwise offers, as the camera and light test shows by
    // using it, so that a plug-in's handling of its absence can be exercised.
    plugin->options.missingSuites.insert(kAEGPLightSuite);
    render([&](PF_InData* in, PF_ParamDef**) {
        SPBasicSuite* basic = in->pica_basicP;
        const void* suite = nullptr;
        // The name is known, as version 5 is acquired below, but version 4 is refused: both have
        // to match. On refusal the caller's pointer stays null.
        EXPECT_EQ(basic->AcquireSuite(kAEGPLayerSuite, 4, &suite), kSPSuiteNotFoundError);
        EXPECT_EQ(suite, nullptr);
        EXPECT_EQ(basic->AcquireSuite(kAEGPLightSuite, kAEGPLightSuiteVersion, &suite), kSPSuiteNotFoundError);
        ASSERT_EQ(basic->AcquireSuite(kAEGPPFInterfaceSuite, 1, &suite), kSPNoError);
        auto* pf = static_cast<const AEGP_PFInterfaceSuite1*>(suite);
        const void* layerSuite = nullptr;
        ASSERT_EQ(basic->AcquireSuite(kAEGPLayerSuite, 5, &layerSuite), kSPNoError);
        auto* layers = static_cast<const AEGP_LayerSuite5*>(layerSuite);

        AEGP_LayerH effectLayer = nullptr;
        ASSERT_EQ(pf->AEGP_GetEffectLayer(in->effect_ref, &effectLayer), PF_Err_NONE);
        AEGP_CompH comp = nullptr;
        ASSERT_EQ(layers->AEGP_GetLayerParentComp(effectLayer, &comp), PF_Err_NONE);
        int32_t count = 0;
        layers->AEGP_GetCompNumLayers(comp, &count);
        EXPECT_EQ(count, 2);
        AEGP_LayerH second = nullptr;
        // Layers are indexed from 0 in the order of the composition, so index 1 is the layer with
        // id 7 and index 2 is already past the end.
        ASSERT_EQ(layers->AEGP_GetCompLayerByIndex(comp, 1, &second), PF_Err_NONE);
        AEGP_LayerIDVal id = 0;
        layers->AEGP_GetLayerID(second, &id);
        EXPECT_EQ(id, 7);
        EXPECT_NE(layers->AEGP_GetCompLayerByIndex(comp, 2, &second), PF_Err_NONE);
        // Starts as a valid layer, so that the null found below must have been written by the
        // call. A composition without a camera is a success with no layer, not an error.
        AEGP_LayerH camera = effectLayer;
        A_Time time{0, 2500};
        EXPECT_EQ(pf->AEGP_GetEffectCamera(in->effect_ref, &time, &camera), PF_Err_NONE);
        EXPECT_EQ(camera, nullptr);

        // The two acquisitions that succeeded are released here; the two refused ones have nothing
        // to give back.
        basic->ReleaseSuite(kAEGPLayerSuite, 5);
        basic->ReleaseSuite(kAEGPPFInterfaceSuite, 1);
    });
}

TEST_F(EffectHostTest, CameraAndLightLayersAnswerFromTheComposition)
{
    auto comp = std::make_unique<Composition>();
    // The layers stand in the order 1, 3, 4, so the light has index 1. The offset places the
    // effect layer's frame 0 at composition frame 2.5. The last line makes one particular call
    // fail with 33: the cone angle stream of layer 3.
    const std::string text = "fxhost composition 1\nsize 40 30\nrate 25\nlayer 1 pattern ramp 40 30\n"
                             "effectLayer 1\neffectOffset 2.5\n"
                             "layer 3 light ambient\nvalue 3 color 0.5 0.25 1\nkey 3 intensity 0 0\n"
                             "key 3 intensity 10 100\nactive 3 0 6\n"
                             "layer 4 camera\noff 4\nvalue 4 zoom 77\nvalue 4 position 1 2 3\n"
                             "fail AEGP_GetLayerStreamValue 33 3 coneAngle\n";
    HostFileError error;
    ASSERT_TRUE(comp->read(text, "comp.txt", &error)) << error.text();
    ASSERT_TRUE(comp->loadPictures(&error));
    plugin->setComposition(std::move(comp));
    instance->currentTime = 250;  // frame 2.5 of the effect
    instance->setKey(kAmount, 0, ParamValue{{0, 0, 0}});
    instance->setKey(kAmount, 10, ParamValue{{100, 0, 0}});
    CommandOutcome outcome = render([&](PF_InData* in, PF_ParamDef**) {
        const void* s = nullptr;
        in->pica_basicP->AcquireSuite(kAEGPPFInterfaceSuite, 1, &s);
        auto* pf = static_cast<const AEGP_PFInterfaceSuite1*>(s);
        in->pica_basicP->AcquireSuite(kAEGPLayerSuite, 5, &s);
        auto* layers = static_cast<const AEGP_LayerSuite5*>(s);
        in->pica_basicP->AcquireSuite(kAEGPStreamSuite, 4, &s);
        auto* streams = static_cast<const AEGP_StreamSuite4*>(s);
        in->pica_basicP->AcquireSuite(kAEGPLightSuite, 1, &s);
        auto* lights = static_cast<const AEGP_LightSuite1*>(s);

        A_Time time{};
        ASSERT_EQ(pf->AEGP_ConvertEffectToCompTime(in->effect_ref, in->current_time, in->time_scale, &time),
                  PF_Err_NONE);
        // One frame is 100 units, so the effect's time 250 plus the offset of 2.5 frames, 250
        // units, is 500.
        EXPECT_EQ(time.value, 500);  // frame 5 of the composition
        AEGP_LayerH camera = nullptr;
        ASSERT_EQ(pf->AEGP_GetEffectCamera(in->effect_ref, &time, &camera), PF_Err_NONE);
        ASSERT_NE(camera, nullptr);  // switched off, still the camera
        // Starts as the opposite of the expected answer, so an unwritten result fails. The same
        // variable is then false when the light is asked, where true is expected.
        bool active = true;
        layers->AEGP_IsVideoActive(camera, AEGP_LTimeMode_CompTime, &time, &active);
        EXPECT_FALSE(active);
        A_Matrix4 m;
        double zoom = 0;
        int16_t w = 0, h = 0;
        ASSERT_EQ(pf->AEGP_GetEffectCameraMatrix(in->effect_ref, &time, &m, &zoom, &w, &h), PF_Err_NONE);
        EXPECT_EQ(zoom, 77);
        // The camera's position is 1 2 3, and its z is found in the last row of the matrix, so
        // translation sits in row 3, not in column 3. The size returned below is the composition's
        // 40 x 30.
        EXPECT_EQ(m.mat[3][2], 3);
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
        AEGP_ObjectType type = -1;
        layers->AEGP_GetLayerObjectType(camera, &type);
        EXPECT_EQ(type, AEGP_ObjectType_CAMERA);
        AEGP_StreamVal value;
        AEGP_StreamType kind;
        EXPECT_NE(streams->AEGP_GetLayerStreamValue(camera, AEGP_LayerStream_INTENSITY, AEGP_LTimeMode_CompTime, &time,
                                                    false, &value, &kind),
                  PF_Err_NONE);  // a camera has no light streams

        AEGP_CompH compH = nullptr;
        layers->AEGP_GetLayerParentComp(camera, &compH);
        AEGP_LayerH light = nullptr;
        ASSERT_EQ(layers->AEGP_GetCompLayerByIndex(compH, 1, &light), PF_Err_NONE);
        AEGP_LightType lightType = -1;
        EXPECT_EQ(lights->AEGP_GetLightType(light, &lightType), PF_Err_NONE);
        EXPECT_EQ(lightType, AEGP_LightType_AMBIENT);
        EXPECT_NE(lights->AEGP_GetLightType(camera, &lightType), PF_Err_NONE);
        layers->AEGP_IsVideoActive(light, AEGP_LTimeMode_CompTime, &time, &active);
        EXPECT_TRUE(active);
        ASSERT_EQ(streams->AEGP_GetLayerStreamValue(light, AEGP_LayerStream_INTENSITY, AEGP_LTimeMode_CompTime, &time,
                                                    false, &value, &kind),
                  PF_Err_NONE);
        EXPECT_DOUBLE_EQ(value.one_d, 50);  // keyed 0 at frame 0, 100 at frame 10
        EXPECT_EQ(kind, AEGP_StreamType_ONE_D);
        streams->AEGP_GetLayerStreamValue(light, AEGP_LayerStream_COLOR, AEGP_LTimeMode_CompTime, &time, false,
                                          &value, &kind);
        EXPECT_EQ(kind, AEGP_StreamType_COLOR);
        EXPECT_EQ(value.color.alpha, 1);
        EXPECT_EQ(value.color.green, 0.25);
        // The injected failure is handed to the plug-in as it stands. Intensity and colour of the
        // same light succeeded just before, so it is tied to this stream and not to the whole
        // layer.
        EXPECT_EQ(streams->AEGP_GetLayerStreamValue(light, AEGP_LayerStream_CONE_ANGLE, AEGP_LTimeMode_CompTime,
                                                    &time, false, &value, &kind),
                  33);

        // The effect's own streams at a composition time: the effect layer's frame 2.5.
        in->pica_basicP->AcquireSuite(kAEGPEffectSuite, 1, &s);
        auto* effects = static_cast<const AEGP_EffectSuite1*>(s);
        AEGP_EffectRefH effect = nullptr;
        AEGP_StreamRefH amountStream = nullptr;
        AEGP_StreamValue amount;
        pf->AEGP_GetNewEffectForEffect(1, in->effect_ref, &effect);
        streams->AEGP_GetNewEffectStreamByIndex(1, effect, kAmount, &amountStream);
        ASSERT_EQ(streams->AEGP_GetNewStreamValue(1, amountStream, AEGP_LTimeMode_CompTime, &time, false, &amount),
                  PF_Err_NONE);
        // Composition time 500 is frame 5, less the 2.5 frame offset is the effect layer's frame
        // 2.5, a quarter of the way from 0 to 100. Reading the keys at composition time would give
        // 50.
        EXPECT_DOUBLE_EQ(amount.val.one_d, 25);
        // Disposal runs from the inside out: the value, then its stream, then the effect, and the
        // suites last, since their functions are needed to dispose of the others.
        streams->AEGP_DisposeStreamValue(&amount);
        streams->AEGP_DisposeStream(amountStream);
        effects->AEGP_DisposeEffect(effect);
        in->pica_basicP->ReleaseSuite(kAEGPEffectSuite, 1);

        in->pica_basicP->ReleaseSuite(kAEGPPFInterfaceSuite, 1);
        in->pica_basicP->ReleaseSuite(kAEGPLayerSuite, 5);
        in->pica_basicP->ReleaseSuite(kAEGPStreamSuite, 4);
        in->pica_basicP->ReleaseSuite(kAEGPLightSuite, 1);
    });
    // No faults means that every suite and handle taken above was given back, and that refused or
    // deliberately failed calls are not themselves counted as faults.
    EXPECT_TRUE(outcome.faults.empty());
}

TEST_F(EffectHostTest, LayerStreamsNameTheBoundLayer)
{
    LayerBinding binding;
    binding.compLayer = 7;
    instance->bindLayer(kMap, binding);
    instance->setValue(kAmount, ParamValue{{33, 0, 0}});
    CommandOutcome outcome = render([&](PF_InData* in, PF_ParamDef**) {
        const void* s = nullptr;
        in->pica_basicP->AcquireSuite(kAEGPPFInterfaceSuite, 1, &s);
        auto* pf = static_cast<const AEGP_PFInterfaceSuite1*>(s);
        in->pica_basicP->AcquireSuite(kAEGPStreamSuite, 4, &s);
        auto* streams = static_cast<const AEGP_StreamSuite4*>(s);
        in->pica_basicP->AcquireSuite(kAEGPEffectSuite, 1, &s);
        auto* effects = static_cast<const AEGP_EffectSuite1*>(s);
        AEGP_EffectRefH effect = nullptr;
        ASSERT_EQ(pf->AEGP_GetNewEffectForEffect(1, in->effect_ref, &effect), PF_Err_NONE);
        AEGP_StreamRefH layerStream = nullptr, amountStream = nullptr;
        ASSERT_EQ(streams->AEGP_GetNewEffectStreamByIndex(1, effect, kMap, &layerStream), PF_Err_NONE);
        ASSERT_EQ(streams->AEGP_GetNewEffectStreamByIndex(1, effect, kAmount, &amountStream), PF_Err_NONE);
        A_Time time{0, 2500};
        AEGP_StreamValue value, amount;
        // Both values are fetched before either is checked, so two results held at the same time
        // have to be kept apart.
        ASSERT_EQ(streams->AEGP_GetNewStreamValue(1, layerStream, AEGP_LTimeMode_CompTime, &time, false, &value),
                  PF_Err_NONE);
        ASSERT_EQ(streams->AEGP_GetNewStreamValue(1, amountStream, AEGP_LTimeMode_CompTime, &time, false, &amount),
                  PF_Err_NONE);
        // A layer parameter's stream gives the bound layer's id, 7, and not its index in the
        // composition, which is 1.
        EXPECT_EQ(value.val.layer_id, 7);
        EXPECT_EQ(amount.val.one_d, 33);
        streams->AEGP_DisposeStreamValue(&value);
        streams->AEGP_DisposeStreamValue(&amount);
        streams->AEGP_DisposeStream(layerStream);
        streams->AEGP_DisposeStream(amountStream);
        effects->AEGP_DisposeEffect(effect);
        EXPECT_NE(effects->AEGP_DisposeEffect(effect), PF_Err_NONE);  // twice is refused
        in->pica_basicP->ReleaseSuite(kAEGPPFInterfaceSuite, 1);
        in->pica_basicP->ReleaseSuite(kAEGPStreamSuite, 4);
        in->pica_basicP->ReleaseSuite(kAEGPEffectSuite, 1);
    });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
}

TEST_F(EffectHostTest, UnbalancedBooksAreReported)
{
    // Made before the command with a lock count of 0, which is the starting point that the first
    // fault compares against.
    PF_Handle kept = hostMemoryNew(16);
    PF_Handle made = nullptr;
    AEGP_EffectRefH effect = nullptr;
    const AEGP_EffectSuite1* effects = nullptr;
    CommandOutcome outcome = render([&](PF_InData* in, PF_ParamDef**) {
        in->utils->host_lock_handle(kept);
        PF_ParamDef def;
        in->inter.checkout_param(in->effect_ref, kAmount, 0, 100, 2500, &def);
        // No check-out ever filled this record, so checking it in is counted separately from
        // Amount, which stays checked out.
        PF_ParamDef never{};
        in->inter.checkin_param(in->effect_ref, &never);
        const void* s = nullptr;
        in->pica_basicP->AcquireSuite(kAEGPPFInterfaceSuite, 1, &s);
        static_cast<const AEGP_PFInterfaceSuite1*>(s)->AEGP_GetNewEffectForEffect(1, in->effect_ref, &effect);
        // The suite table outlives the command: the effect handle goes after the check.
        const void* e = nullptr;
        // Acquired and released in balance, so it adds no fault of its own. The function table
        // pointer is kept for the clean-up at the end of the test.
        in->pica_basicP->AcquireSuite(kAEGPEffectSuite, 1, &e);
        effects = static_cast<const AEGP_EffectSuite1*>(e);
        in->pica_basicP->ReleaseSuite(kAEGPEffectSuite, 1);
        // A handle made during the command may stay locked (engine images do).
        made = in->utils->host_new_handle(8);
        in->utils->host_lock_handle(made);
    });
    // Exactly five faults: the lock, the check-out, the stray check-in, the suite and the effect
    // handle. It is an ASSERT because the lines below index the list. A sixth would mean that the
    // locked new handle or the balanced effect suite had been reported too.
    ASSERT_EQ(outcome.faults.size(), 5u);
    EXPECT_NE(outcome.faults[0].find("lock count went from 0 to 1"), std::string::npos);
    EXPECT_NE(outcome.faults[1].find("parameter 1 was checked out"), std::string::npos);
    EXPECT_NE(outcome.faults[2].find("1 check-ins matched no check-out"), std::string::npos);
    EXPECT_NE(outcome.faults[3].find("AEGP PF Interface Suite 1"), std::string::npos);
    EXPECT_NE(outcome.faults[4].find("effect handle"), std::string::npos);
    for (PF_Handle h : {kept, made}) {
        hostMemoryUnlock(h);
        hostMemoryDispose(h);
    }
    ASSERT_TRUE(effects && effect);
    // The books have been read by now, so disposing of the leaked handle here cleans up without
    // changing the outcome.
    effects->AEGP_DisposeEffect(effect);
}

TEST_F(EffectHostTest, SequenceDataTheHostHandedOverIsNeverTouchedAgain)
{
    // A baseline, not an assumed zero, as other handles may be alive already. Two are made below,
    // live and flat, and both must be gone by the end.
    const size_t before = hostMemoryLiveCount();
    PF_Handle live = nullptr, flat = nullptr, passedToResetup = nullptr;
    onCommand = [&](PF_Cmd cmd, PF_InData* in, PF_OutData* out, PF_ParamDef**, PF_LayerDef*) {
        switch (cmd) {
        case PF_Cmd_SEQUENCE_SETUP:
            out->sequence_data = live = in->utils->host_new_handle(4);
            break;
        case PF_Cmd_SEQUENCE_FLATTEN:
            // The flat record is a second handle and live is left alone, so the plug-in still owns
            // both. Four of its twelve bytes are written; the test checks those and the total
            // size.
            out->sequence_data = flat = in->utils->host_new_handle(12);
            std::memcpy(in->utils->host_lock_handle(flat), "flat", 4);
            in->utils->host_unlock_handle(flat);
            break;
        case PF_Cmd_SEQUENCE_RESETUP:
            passedToResetup = in->sequence_data;
            out->sequence_data = live;  // took the live record back
            break;
        case PF_Cmd_SEQUENCE_SETDOWN:
            in->utils->host_dispose_handle(in->sequence_data);
            break;
        }
        return PF_Err_NONE;
    };
    ASSERT_EQ(instance->sequenceSetup().result, PF_Err_NONE);
    EXPECT_EQ(instance->sequenceData, live);
    std::string bytes;
    // Sends flatten, takes the bytes for the caller, then sends resetup with the flat handle as
    // its input. The plug-in answers with live, which becomes the instance's sequence data again.
    ASSERT_EQ(instance->flattenAndResetup(&bytes).result, PF_Err_NONE);
    EXPECT_EQ(bytes.substr(0, 4), "flat");
    EXPECT_EQ(bytes.size(), 12u);
    EXPECT_EQ(passedToResetup, flat);
    EXPECT_EQ(instance->sequenceData, live);
    // Neither the flattened live handle nor the flat one passed on was disposed of by the host.
    EXPECT_EQ(hostMemoryLockCount(live), 0);
    EXPECT_EQ(hostMemoryLockCount(flat), 0);
    // The plug-in disposes of live in its set-down, and the instance then has to drop its pointer
    // to it.
    instance->sequenceSetdown();
    EXPECT_EQ(instance->sequenceData, nullptr);
    // Nobody else frees the flat handle: the host leaves it alone and the resetup handler above
    // did not take it, so the test does. A disposal too many or too few would upset the count
    // checked next.
    hostMemoryDispose(flat);
    EXPECT_EQ(hostMemoryLiveCount(), before);
}

TEST_F(EffectHostTest, InDataRecordsOutliveTheirCommands)
{
    // Keeps the raw pointers after their commands have ended, as a plug-in might. If the host
    // reused or freed the records, the loop below would read stale memory.
    std::vector<PF_InData*> seen;
    onCommand = [&](PF_Cmd, PF_InData* in, PF_OutData*, PF_ParamDef**, PF_LayerDef*) {
        seen.push_back(in);
        return PF_Err_NONE;
    };
    for (int i = 0; i < 50; ++i)
        instance->command(PF_Cmd_FRAME_SETUP);
    // Every record the plug-in was given still holds the host's callbacks.
    for (PF_InData* in : seen) {
        ASSERT_NE(in->utils, nullptr);
        PF_Handle h = in->utils->host_new_handle(1);
        in->utils->host_dispose_handle(h);
        // The record is still readable and its callbacks can be called, but progress belongs to a
        // running command, so outside one it has to answer with an error.
        EXPECT_EQ(in->inter.progress(in->effect_ref, 0, 0), PF_Err_BAD_CALLBACK_PARAM);  // no command now
    }
}
