// Parameters into the settings record and back: every mapping with its
// conversion, the layers that size the plane, the rebuild marks, the frame
// and media time, and the way back that a loaded preset takes.

#include "torvalen_fixture.h"

#include <cmath>
#include <functional>
#include <vector>

#include "effects/torvalen/layer_tracking.h"
#include "effects/torvalen/param_list.h"
#include "effects/torvalen/params_to_settings.h"
#include "objects/profile_m.h"
#include "render/frame_number.h"
#include "render/media/media_library.h"

namespace {

using Field = double (*)(WarpUnit&);

// One parameter's host value and the field value it must give.
struct Mapping {
    // The parameter's place in the host's list, also used to look up the copy when the values are
    // read back.
    int32_t index;
    // In the host's terms: percentages as whole numbers, and menu choices that mostly count from
    // 1.
    double value;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    Field field;
    // The same value after conversion, so it differs from value where a scale or a menu offset
    // applies.
    double expected;
};

// Builds one table that serves both directions: a test sets value and expects expected in the
// field, then writes the settings back and expects value again. A new row must therefore have a
// conversion that can be undone.
std::vector<Mapping> mappings()
{
    // Three conversions appear here. Percentages are divided by 100, so a scale of 150 gives 1.5
    // and a reflectivity of 40 gives 0.4. Menus move from counting from 1 to counting from 0, so
    // shading 3 gives 2 and displacement channel 5 gives 4. The rest pass unchanged, among them
    // the two detail values and the highlight sharpness, which stays 60 while the brightness
    // beside it turns 30 into 0.3.
    std::vector<Mapping> rows = {
        {kParamDraftDetail, 7, [](WarpUnit& w) { return w.DraftGeometryDivisions; }, 7},
        {kParamBestDetail, 9, [](WarpUnit& w) { return w.BestGeometryDivisions; }, 9},
        {9, 11, [](WarpUnit& w) { return w.TransCenter.x; }, 11},
        {10, 12, [](WarpUnit& w) { return w.TransCenter.y; }, 12},
        {11, 13, [](WarpUnit& w) { return w.TransCenter.z; }, 13},
        {12, 14, [](WarpUnit& w) { return w.TransPos.x; }, 14},
        {13, 15, [](WarpUnit& w) { return w.TransPos.y; }, 15},
        {14, 16, [](WarpUnit& w) { return w.TransPos.z; }, 16},
        {15, 17, [](WarpUnit& w) { return w.TransRot.x; }, 17},
        {16, 18, [](WarpUnit& w) { return w.TransRot.y; }, 18},
        {17, 19, [](WarpUnit& w) { return w.TransRot.z; }, 19},
        {18, 150, [](WarpUnit& w) { return w.TransScale.x; }, 1.5},
        {19, 250, [](WarpUnit& w) { return w.TransScale.y; }, 2.5},
        {20, 350, [](WarpUnit& w) { return w.TransScale.z; }, 3.5},
        {kParamMaterialShading, 3, [](WarpUnit& w) { return double(w.RenderingShading); }, 2},
        {kParamReflectivity, 40, [](WarpUnit& w) { return w.Reflectivity; }, 0.4},
        {kParamHighlightSharpness, 60, [](WarpUnit& w) { return w.SpecularSharpness; }, 60},
        {kParamHighlightBrightness, 30, [](WarpUnit& w) { return w.SpecularBrightness; }, 0.3},
        {kParamDisplacementAmount, 21, [](WarpUnit& w) { return w.Displacement; }, 21},
        {kParamDisplacementOffset, 22, [](WarpUnit& w) { return w.DisplacementOffset; }, 22},
        {kParamDisplacementSmoothness, 23, [](WarpUnit& w) { return w.DisplacementSmoothness; }, 23},
        {kParamDisplacementChannel, 5, [](WarpUnit& w) { return double(w.DisplacementChannel); }, 4},
        {kParamBlackTransparent, 1, [](WarpUnit& w) { return double(w.DisplacementRemovePixels); }, 1},
        {kParamBlackTolerance, 35, [](WarpUnit& w) { return w.DisplacementRemoveTolerance; }, 0.35},
        {kParamUseCompCamera, 0, [](WarpUnit& w) { return double(w.UseCompCamera); }, 0},
        {kParamUseCompLights, 1, [](WarpUnit& w) { return double(w.UseCompLights); }, 1},
        {kParamShowLights, 1, [](WarpUnit& w) { return double(w.ShowLights); }, 1},
        {kParamCameraType, 3, [](WarpUnit& w) { return double(w.CameraMode); }, 2},
        {kParamCameraLens, 35, [](WarpUnit& w) { return w.CameraLens; }, 35},
        {kParamTumbleLeft, 31, [](WarpUnit& w) { return w.CameraTumbleLR; }, 31},
        {kParamTumbleUp, 32, [](WarpUnit& w) { return w.CameraTumbleUD; }, 32},
        {kParamCameraDistance, 33, [](WarpUnit& w) { return w.CameraDistance; }, 33},
        {93, 34, [](WarpUnit& w) { return w.CameraTarget.x; }, 34},
        {94, 35, [](WarpUnit& w) { return w.CameraTarget.y; }, 35},
        {95, 36, [](WarpUnit& w) { return w.CameraTarget.z; }, 36},
        {96, 37, [](WarpUnit& w) { return w.CameraEye.x; }, 37},
        {97, 38, [](WarpUnit& w) { return w.CameraEye.y; }, 38},
        {98, 39, [](WarpUnit& w) { return w.CameraEye.z; }, 39},
        {kParamCameraRoll, 41, [](WarpUnit& w) { return w.CameraRoll; }, 41},
        {103, 42, [](WarpUnit& w) { return w.Light1Intensity; }, 42},
        {104, 43, [](WarpUnit& w) { return w.Light1Direction; }, 43},
        {105, 44, [](WarpUnit& w) { return w.Light1Elevation; }, 44},
        {107, 45, [](WarpUnit& w) { return w.Light2Intensity; }, 45},
        {108, 46, [](WarpUnit& w) { return w.Light2Direction; }, 46},
        {109, 47, [](WarpUnit& w) { return w.Light2Elevation; }, 47},
    };
    // The three warp groups, each with values of its own.
    const Field warp[3][12] = {
#define WARP(K)                                                                                                  \
    {[](WarpUnit& w) { return double(w.warps[K].Style); }, [](WarpUnit& w) { return double(w.warps[K].Axis); },  \
     [](WarpUnit& w) { return w.warps[K].Amount; },        [](WarpUnit& w) { return w.warps[K].Limits; },        \
     [](WarpUnit& w) { return w.warps[K].Smoothing; },     [](WarpUnit& w) { return w.warps[K].WaveLength; },    \
     [](WarpUnit& w) { return w.warps[K].Propagation; },   [](WarpUnit& w) { return w.warps[K].Center.x; },      \
     [](WarpUnit& w) { return w.warps[K].Center.y; },      [](WarpUnit& w) { return w.warps[K].Center.z; },      \
     [](WarpUnit& w) { return w.warps[K].Direction; },     [](WarpUnit& w) { return w.warps[K].Rotation; }}
        WARP(0), WARP(1), WARP(2),
#undef WARP
    };
    // Groups are numbered from 1 for warpGroupStart but from 0 in the warps array, hence k + 1
    // here and plain k in the field table.
    for (int k = 0; k < 3; ++k) {
        const int32_t b = warpGroupStart(k + 1);
        // Keeps the groups' values 100 apart, so a value read from the wrong group shows: the
        // amounts are 1, 101 and 201.
        const double d = k * 100;
        // Style and axis are menus and lose one on the way in: styles 12, 13 and 14 give 11, 12
        // and 13, and axes 1, 2 and 3 give 0, 1 and 2.
        rows.push_back({b + kWarpStyle, double(12 + k), warp[k][0], double(11 + k)});
        rows.push_back({b + kWarpAxis, double(1 + k), warp[k][1], double(k)});
        rows.push_back({b + kWarpAmount, d + 1, warp[k][2], d + 1});
        // The setting is half the host's limit, so the later groups' 250 and 350 give 125 and 175.
        rows.push_back({b + kWarpLimits, d + 150, warp[k][3], (d + 150) * 0.5});  // 150 gives 75
        // Smoothing is a percentage, as propagation is below: 20 gives 0.2 and 50 gives 0.5.
        rows.push_back({b + kWarpSmoothing, 20.0 + k, warp[k][4], (20 + k) * 0.01});
        rows.push_back({b + kWarpWaveLength, d + 4, warp[k][5], d + 4});
        rows.push_back({b + kWarpPropagation, 50.0 + k, warp[k][6], (50 + k) * 0.01});
        // The centre's x, y and z are three parameters in a row, so one constant and an offset
        // reach all of them.
        rows.push_back({b + kWarpCenterX, d + 6, warp[k][7], d + 6});
        rows.push_back({b + kWarpCenterX + 1, d + 7, warp[k][8], d + 7});
        rows.push_back({b + kWarpCenterX + 2, d + 8, warp[k][9], d + 8});
        rows.push_back({b + kWarpDirection, d + 9, warp[k][10], d + 9});
        rows.push_back({b + kWarpRotation, d + 10, warp[k][11], d + 10});
    }
    return rows;
}

// Wraps a number in the host's three-part value. A colour uses the parts as red, green and blue;
// for a single number the other two stay 0.
ParamValue value(double v, double g = 0, double b = 0)
{
    return ParamValue{{v, g, b}};
}

// The value a parameter holds, in the host's terms (a colour's red).
double valueOf(const PF_ParamDef& p)
{
    // The parameter's own type picks which member of the value is read, so the definition passed
    // in must still carry the type the plug-in gave it.
    switch (p.param_type) {
    case PF_Param_FLOAT_SLIDER:
        return p.u.float_slider.value;
    // This slider holds 16.16 fixed point, where 65536 stands for 1: a stored 98304 reads as 1.5.
    case PF_Param_FIX_SLIDER:
        return p.u.slider.value / 65536.0;
    case PF_Param_POPUP:
        return p.u.popup.value;
    case PF_Param_CHECKBOX:
        return p.u.checkbox.value;
    case PF_Param_COLOR:
        return p.u.color.value.red;
    // Kinds without a single number read as 0, so a table row for one of them would fail unless it
    // expected 0.
    default:
        return 0;
    }
}

// Points the layer parameter at index to a layer of the composition by its number there; the tests
// pass 2 for the 720 x 486 picture.
void bind(EffectInstance& instance, int index, int32_t layer)
{
    LayerBinding binding;
    binding.compLayer = layer;
    instance.bindLayer(index, binding);
}

// The tests call start themselves, which lets one of them change the plug-in's options first.
class ParamsToSettingsTest : public TorvalenTest {
protected:
    // A composition with a 720 x 486 picture (layer 2) beside the effect's 64 x 48 (layer 1).
    void SetUp() override
    {
        // The base class goes first, because plugin is used at the end of this set-up.
        TorvalenTest::SetUp();
        auto comp = std::make_unique<Composition>();
        HostFileError error;
        ASSERT_TRUE(comp->read("fxhost composition 1\nsize 720 486\nrate 25\nduration 4\npixelAspect 0.9\n"
                               "layer 1 pattern ramp 64 48\nlayer 2 pattern checker 720 486\neffectLayer 1\n",
                               "comp.txt", &error))
            << error.text();
        // The description alone is not enough: the pictures are loaded before the composition is
        // handed over.
        ASSERT_TRUE(comp->loadPictures(&error));
        // Ownership passes to the plug-in here, so comp is empty afterwards and tests reach the
        // composition through plugin.
        plugin->setComposition(std::move(comp));
    }

    // Runs paramsToSettings on the live record's own unit (or on what
    // choose gives) at the command's time; then f.
    template <typename F>
    CommandOutcome read(EffectInstance& instance, F f)
    {
        // Hands f the record by reference while the command runs, so what f writes lands in the
        // live record. The pointers belong to the command and must not be kept after it; results
        // leave through captured variables. The wrapper returns nothing, so f may use fatal
        // assertions, which then end f alone and not the test.
        return renderWith(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceLock& lock) {
            f(in, out, params, *lock.record());
        });
    }
};

}  // namespace

// Sets the whole table, reads it into the settings in one go, then writes the settings over wiped
// copies of the parameters and compares with the values first set.
TEST_F(ParamsToSettingsTest, EveryMappedParameterToItsFieldAndBack)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    const std::vector<Mapping> rows = mappings();
    // All values are set before the single read, so a parameter that also overwrote a neighbour's
    // field would be noticed.
    for (const Mapping& m : rows)
        instance.setValue(m.index, value(m.value));
    instance.setValue(kParamLight1Color, value(255, 127, 51));
    // The second light's colour lies four parameters after the first's, the same distance as
    // between the two lights' intensities, 103 and 107.
    instance.setValue(kParamLight1Color + 4, value(1, 2, 3));

    CommandOutcome outcome = read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                                                SequenceRecord& record) {
        WarpUnit& w = record.state->warp;
        // The live record's unit is both the target and, through the record, what the new values
        // are compared with for the rebuild marks.
        paramsToSettings(in, out, params, nullptr, 1, in->current_time, w, &record);
        for (const Mapping& m : rows)
            EXPECT_NEAR(m.field(w), m.expected, 1e-12) << "parameter " << m.index;
        // A colour byte becomes a fraction of 255, and the settings' alpha is 1 whatever the
        // colour.
        EXPECT_FLOAT_EQ(w.Light1Color.g, 127 / 255.0f);
        EXPECT_EQ(w.Light1Color.a, 1.0f);
        EXPECT_FLOAT_EQ(w.Light2Color.b, 3 / 255.0f);

        // Back into parameters that hold other values: every value returns.
        std::vector<PF_ParamDef> copies(kParamCount);
        // The write goes into copies through a pointer table of the same shape as the host's, so
        // the host's own parameters keep their values.
        std::vector<PF_ParamDef*> written(kParamCount);
        for (int i = 0; i < kParamCount; ++i) {
            // Copying the whole definition keeps its type, which valueOf needs later.
            copies[size_t(i)] = *params[i];
            written[size_t(i)] = &copies[size_t(i)];
            // The old value is wiped in several forms because the type decides which is read.
            // Without this a parameter that settingsToParams skipped would still hold the value
            // set above and pass.
            copies[size_t(i)].u.float_slider.value = -1;
            copies[size_t(i)].u.popup.value = -1;
            copies[size_t(i)].u.color.value = PF_Pixel{0, 0, 0, 0};
        }
        ASSERT_EQ(settingsToParams(in, out, written.data(), nullptr, &w), PF_Err_NONE);
        // The tolerance is wider than on the way in, since a fixed-point slider can only hold
        // steps of 1/65536, about 0.000015.
        for (const Mapping& m : rows)
            EXPECT_NEAR(valueOf(copies[size_t(m.index)]), m.value, 1e-4) << "parameter " << m.index;
        const PF_Pixel c = copies[kParamLight1Color].u.color.value;
        EXPECT_EQ((std::vector<int>{c.alpha, c.red, c.green, c.blue}), (std::vector<int>{255, 255, 127, 51}));
    });
    // The message is evaluated only when the check fails, so front is not called on an empty list.
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();
    instance.sequenceSetdown();
}

// Sends each byte value through the float colour and back. Dropping the fraction on the way back
// could turn a byte into the one below it if the float came out slightly short, so all 256 are
// tried.
TEST_F(ParamsToSettingsTest, ColoursComeBackExactForEveryByte)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // Counts the colours that fail, so a broken conversion gives one message and not hundreds.
    int wrong = 0;
    for (int b = 0; b < 256; ++b) {
        // The three channels run through the bytes in different orders, so swapped channels show.
        // Because 7 is odd, b * 7 modulo 256 also takes each byte value once; 40 gives 280 and so
        // 24.
        instance.setValue(kParamLight1Color, value(b, 255 - b, (b * 7) % 256));
        read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
            WarpUnit& w = record.state->warp;
            paramsToSettings(in, out, params, nullptr, 1, in->current_time, w, &record);
            // Clears alpha as well, so the 255 expected below has to come from settingsToParams.
            params[kParamLight1Color]->u.color.value = PF_Pixel{0, 0, 0, 0};
            settingsToParams(in, out, params, nullptr, &w);
            const PF_Pixel c = params[kParamLight1Color]->u.color.value;
            // Adds one for a colour however many of its bytes differ.
            wrong += c.alpha != 255 || c.red != b || c.green != 255 - b || c.blue != (b * 7) % 256;
        });
    }
    EXPECT_EQ(wrong, 0);
    instance.sequenceSetdown();
}

// Three reads of one instance: no maps bound, then all five layers bound, then some check-outs
// failing. The later reads start from the settings the earlier ones left.
TEST_F(ParamsToSettingsTest, LayersSizeThePlaneAndTurnTheMapsOn)
{
    // Layers arrive at half size, so the plane comes out right only if the scale is undone.
    plugin->options.downsample = 2;
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    instance.setValue(kParamShowGuideGrid, value(1));
    instance.setValue(kParamGridSpacing, value(25));

    // No colour map: the input layer's size (at full resolution), the front map still on.
    read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
        WarpUnit& w = record.state->warp;
        // Cleared first, so the 1 expected below is raised by this read.
        w.mapsChanged = 0;
        paramsToSettings(in, out, params, nullptr, 1, in->current_time, w, &record);
        // The sizes are half extents, with the pixel aspect applied across only: 64 x 48 gives 32
        // * 0.9 = 28.8 to the left and 24 to the top. With the scale left in they would be 14.4
        // and 12.
        EXPECT_DOUBLE_EQ(w.SizeLeft, 32 * 0.9);
        EXPECT_DOUBLE_EQ(w.SizeTop, 24);
        EXPECT_EQ(w.hasColorMap, 1);
        EXPECT_EQ(w.hasBackColorMap, 0);
        EXPECT_EQ(w.mapsChanged, 1);  // the draft media's serial-less name is never found
        EXPECT_EQ(w.shadowCatcherOn, 0);
        // The fixed line settings and the guide grid.
        EXPECT_EQ(w.LinesVisible, kLinesAll);
        // Solid with lines goes with the guide grid being on; the next read turns it off and
        // expects plain solid.
        EXPECT_EQ(w.RenderingStyle, kRenderSolidWithLines);
        EXPECT_EQ(w.LineLayout, kLayoutGrid);
        EXPECT_EQ(w.LineWidth.y, 3);
        // The one grid spacing parameter drives both directions.
        EXPECT_EQ(w.LineSpacing.x, 25);
        EXPECT_EQ(w.LineSpacing.y, 25);
        EXPECT_EQ(w.LineUColor.g, 0.5f);
        EXPECT_EQ(w.LineVColor.a, 1.0f);
    });

    // A 720 x 486 colour map at 1/2 comes as 360 x 243: the full-resolution half sizes.
    bind(instance, kParamColorMap, 2);
    bind(instance, kParamBackColorMap, 2);
    bind(instance, kParamReflectionMap, 2);
    bind(instance, kParamDisplacementMap, 2);
    bind(instance, kParamShadowCatcher, 2);
    instance.setValue(kParamShowGuideGrid, value(0));
    CommandOutcome outcome = read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params,
                                                SequenceRecord& record) {
        WarpUnit& w = record.state->warp;
        // A transform that is not the identity, so that its reset can be seen below.
        w.shadowCatcherTransform.setTranslate(Vec3(5, 5, 5));
        aegpPluginId = -1;  // no tracking
        paramsToSettings(in, out, params, nullptr, 1, in->current_time, w, &record);
        // Half of 720 times 0.9, which is 324. The bound colour map now sizes the plane in place
        // of the 64 x 48 input layer.
        EXPECT_DOUBLE_EQ(w.SizeRight, 360 * 0.9);
        EXPECT_DOUBLE_EQ(w.SizeBottom, 243);
        EXPECT_EQ(w.hasBackColorMap, 1);
        EXPECT_EQ(w.hasReflectionMap, 1);
        EXPECT_EQ(w.hasDisplacementMap, 1);
        EXPECT_EQ(w.shadowCatcherOn, 1);
        // The shadow catcher takes whole widths in full-resolution pixels, without the halving or
        // the 0.9 that the plane gets.
        EXPECT_EQ(w.shadowCatcherWidth, 720);
        EXPECT_EQ(w.shadowCatcherHeight, 486);
        EXPECT_EQ(w.shadowCatcherTransform.translate().x, 0);
        EXPECT_EQ(w.LinesVisible, kLinesNone);
        EXPECT_EQ(w.RenderingStyle, kRenderSolid);
    });
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();

    // A failed check-out leaves what the layer drives as it was.
    plugin->options.failCheckouts = {kParamColorMap, kParamBackColorMap, kParamShadowCatcher};
    // The reflection map is not among the failing layers, so it shows that one failure does not
    // stop the others from being read.
    read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
        WarpUnit& w = record.state->warp;
        // A size that no layer here gives, so finding it again proves the plane was left alone.
        w.SizeLeft = 1;
        w.hasColorMap = w.hasBackColorMap = 0;
        w.mapsChanged = 0;
        paramsToSettings(in, out, params, nullptr, 1, in->current_time, w, &record);
        EXPECT_EQ(w.SizeLeft, 1);
        EXPECT_EQ(w.hasColorMap, 0);
        EXPECT_EQ(w.hasBackColorMap, 0);
        EXPECT_EQ(w.mapsChanged, 0);
        EXPECT_EQ(w.hasReflectionMap, 1);
        // The catcher differs from the maps: the read before left it on, and a failed check-out
        // turns it off.
        EXPECT_EQ(w.shadowCatcherOn, 0);
    });
    instance.sequenceSetdown();
}

TEST_F(ParamsToSettingsTest, AZeroAspectDenominatorReadsAsSquarePixelsAtEveryUse)
{
    // Each use of the host's pixel aspect, read with 9/0 and with 1/1: the
    // two agree, where 9/0 read as an infinite aspect.
    struct Use {
        // Names the use in the failure message.
        const char* what;
        // The application code the host reports while this use runs.
        int32_t host;
        // Gives one number that depends on the pixel aspect. These lambdas capture the test's
        // surroundings, so a plain function pointer like Field would not do.
        std::function<double(EffectInstance&)> observe;
    };
    const auto planeWidth = [&](EffectInstance& instance) {
        double width = 0;
        read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
            paramsToSettings(in, out, params, nullptr, 1, in->current_time, record.state->warp, &record);
            width = record.state->warp.SizeLeft;
        });
        return width;
    };
    // Asks hostPixelAspect directly, since no settings are needed, and so goes through renderWith
    // and not read.
    const auto trackedAspect = [&](EffectInstance& instance) {
        double aspect = 0;
        renderWith(instance, [&](PF_InData* in, PF_OutData*, PF_ParamDef**, SequenceLock&) {
            aspect = hostPixelAspect(in, in->width, in->height);
        });
        return aspect;
    };
    // Changing the lens through the user-changed command makes the plug-in fit the camera; the
    // distance it chose is read from the parameters in the command's outcome.
    const auto fittedCamera = [&](EffectInstance& instance) {
        instance.setValue(kParamCameraLens, value(35));
        PF_UserChangedParamExtra extra{kParamCameraLens};
        CommandOutcome outcome = instance.command(PF_Cmd_USER_CHANGED_PARAM, &extra);
        return outcome.params[size_t(kParamCameraDistance)].u.float_slider.value;
    };
    const Use uses[] = {
        {"the plane's size", fourCharCode("FXTC"), planeWidth},
        {"a tracked layer's aspect", fourCharCode("FXTC"), trackedAspect},
        {"a tracked layer's aspect in MOTN", fourCharCode("MOTN"), trackedAspect},
        {"the first camera fit", fourCharCode("FXTC"), fittedCamera},
    };
    start();
    for (const Use& use : uses) {
        plugin->options.applId = use.host;
        // Index 0 holds the result for 9/0 and index 1 the one for 1/1.
        double seen[2];
        const PF_RationalScale aspects[2] = {{9, 0}, {1, 1}};
        for (int k = 0; k < 2; ++k) {
            plugin->composition().pixelAspect = aspects[k];
            // A new instance for each aspect, so nothing fitted under the first one carries into
            // the second.
            EffectInstance instance(*plugin);
            ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
            seen[k] = use.observe(instance);
            instance.sequenceSetdown();
        }
        // Equality alone would accept two infinite results, so the first is also checked to be
        // finite.
        EXPECT_TRUE(std::isfinite(seen[0])) << use.what;
        EXPECT_EQ(seen[0], seen[1]) << use.what;
    }
}

// A host scale with a zero side (either number) sizes the plane as at full
// size, where 1/0 read as an infinite scale and 0/1 as an infinite plane.
TEST_F(ParamsToSettingsTest, AZeroDownsampleSideReadsAsFullSize)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // The first scale is the reference; the others have a zero below, above, and in both places.
    const PF_RationalScale scales[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
    double sizes[4][2] = {};
    for (int k = 0; k < 4; ++k) {
        read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
            // Changed inside the command, just before the read, so the rest of the host still runs
            // at its own scale.
            in->downsample_x = in->downsample_y = scales[k];
            paramsToSettings(in, out, params, nullptr, 1, in->current_time, record.state->warp, &record);
            sizes[k][0] = record.state->warp.SizeLeft;
            sizes[k][1] = record.state->warp.SizeTop;
        });
    }
    // Guards the comparisons below, which would also hold if all the sizes were 0.
    EXPECT_GT(sizes[0][0], 0.0);
    for (int k = 1; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sizes[k][0], sizes[0][0]);
        EXPECT_EQ(sizes[k][1], sizes[0][1]);
    }
    instance.sequenceSetdown();
}

// Changes one parameter at a time and checks which marks the read raises, then that marks last
// until cleared, and that reading into a copy leaves the live record alone.
TEST_F(ParamsToSettingsTest, RebuildMarksFollowTheLiveRecord)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    instance.setValue(kParamGridSpacing, value(40));
    struct Case {
        const char* what;
        int32_t index;
        double value;
        // textures stands for the two draft texture marks, which are expected to move together;
        // geometry is the mark for the grids.
        bool textures, geometry;
    } cases[] = {
        {"the same values", kParamGridSpacing, 40, false, false},
        {"spacing by 1e-6 less a little", kParamGridSpacing, 40 + 0.9e-6, false, false},
        {"spacing by 0.001", kParamGridSpacing, 40.001, true, false},
        {"the guide grid", kParamShowGuideGrid, 1, true, false},
        {"best detail", kParamBestDetail, 6, false, true},
        {"draft detail", kParamDraftDetail, 9, false, true},
        {"a warp amount", warpGroupStart(1) + kWarpAmount, 55, false, false},
    };
    // Reads the parameters into the live record and returns the colour texture, back texture and
    // grid marks in that order. With clear set, what comes back was raised by this read; without
    // it, earlier marks are still included.
    auto readAndMark = [&](bool clear) {
        uint8_t marks[3] = {0, 0, 0};
        read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
            WarpUnit& w = record.state->warp;
            if (clear)
                w.rebuildDraftColorTexture = w.rebuildDraftBackTexture = w.rebuildGrids = 0;
            paramsToSettings(in, out, params, nullptr, 1, in->current_time, w, &record);
            marks[0] = w.rebuildDraftColorTexture;
            marks[1] = w.rebuildDraftBackTexture;
            marks[2] = w.rebuildGrids;
        });
        return std::vector<uint8_t>(marks, marks + 3);
    };
    // Brings the live record up to the current parameters. Otherwise the first case would count
    // the spacing of 40 set above as a change. The marks it returns are not needed.
    readAndMark(true);
    // The order matters, since each case is compared with what the one before it left: a spacing
    // of 40 becomes 40.0000009, too small a step to mark, and then 40.001, which marks.
    for (const Case& c : cases) {
        instance.setValue(c.index, value(c.value));
        EXPECT_EQ(readAndMark(true), (std::vector<uint8_t>{c.textures, c.textures, c.geometry})) << c.what;
    }
    // Marks are only ever raised: a read that changes nothing keeps them.
    instance.setValue(kParamBestDetail, value(2));
    // Detail goes from the 6 set in the cases to 2, which raises the grid mark; the next read
    // finds 2 again and must not lower it.
    EXPECT_EQ(readAndMark(true), (std::vector<uint8_t>{0, 0, 1}));
    EXPECT_EQ(readAndMark(false), (std::vector<uint8_t>{0, 0, 1}));

    // A copy (a preset save) is compared with the live record; the marks land
    // in the copy alone.
    instance.setValue(kParamBestDetail, value(8));
    // The live record still holds a detail of 2 here, because the 8 has been set in the host but
    // not yet read.
    read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
        WarpUnit& live = record.state->warp;
        live.rebuildDraftColorTexture = live.rebuildDraftBackTexture = live.rebuildGrids = 0;
        WarpUnit copy(live);
        copy.rebuildGrids = 0;
        // The target is the copy while the comparison still uses the live record, so 8 against 2
        // raises the copy's mark.
        paramsToSettings(in, out, params, nullptr, 1, in->current_time, copy, &record);
        EXPECT_EQ(copy.rebuildGrids, 1);
        EXPECT_EQ(copy.BestGeometryDivisions, 8);
        EXPECT_EQ(live.BestGeometryDivisions, 2);
        // The marks are unsigned, so their sum is 0 only when all three are.
        EXPECT_EQ(live.rebuildGrids + live.rebuildDraftColorTexture + live.rebuildDraftBackTexture, 0);
    });
    instance.sequenceSetdown();
}

TEST_F(ParamsToSettingsTest, FrameAndMediaTime)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // 25 frames a second for 4 seconds: 100 frames of 100 time units.
    // The profiles' frame is whole and kept within the limit; the frame
    // number the maps' clock counts is not.
    struct Case {
        // In host time units: 2500 make a second, so 1250 with a step of 100 is frame 12.5 at 0.5
        // seconds.
        int32_t time, step;
        // The limit is the duration in frames, 10000 / 100 = 100. The frame is whole, so 1299 /
        // 100 = 12.99 gives 12.
        int32_t limit, frame;
        double frameNumber, seconds;
    } cases[] = {
        {1250, 100, 100, 12, 12.5, 0.5},
        {1299, 100, 100, 12, 12.99, 0.5196},
        {0, 0, 0, 12, 0.0, 0.0},             // no step: frame 0 of none; the frame stays
        {20000, 100, 100, 12, 200.0, 8.0},   // past the end: the frame stays, the time goes on
        {9900, 100, 100, 99, 99.0, 3.96},
    };
    // The order matters: the rows that expect the frame to stay look for the 12 left by the rows
    // before them.
    for (const Case& c : cases) {
        read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord& record) {
            in->time_step = c.step;
            // The time is passed as its own argument, so the command's current time need not
            // change.
            paramsToSettings(in, out, params, nullptr, 1, c.time, record.state->warp, &record);
        });
        // These values live outside the settings record, so they can be read after the command has
        // ended.
        EXPECT_EQ(ProfileM::frameLimit(), c.limit) << c.time;
        EXPECT_EQ(ProfileM::currentFrame(), c.frame) << c.time;
        EXPECT_NEAR(currentFrameNumber(), c.frameNumber, 1e-12) << c.time;
        EXPECT_NEAR(currentMediaTime, c.seconds, 1e-12) << c.time;
    }
    instance.sequenceSetdown();
}

// Checks settingsToParams alone: a null record, values that need rounding or limiting, and the
// flags it leaves for the host.
TEST_F(ParamsToSettingsTest, SettingsIntoParameters)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    instance.setValue(kParamCameraLens, value(50));
    // Starts switched on, so the 0 expected below must have been written.
    instance.setValue(kParamShowGuideGrid, value(1));
    read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceRecord&) {
        out->out_flags = 0;
        EXPECT_EQ(settingsToParams(in, out, params, nullptr, nullptr), PF_Err_NONE);
        EXPECT_EQ(out->out_flags, 0);  // nothing without a record

        WarpUnit w;
        // Lines in this one setting do not count as the guide grid, so the checkbox goes off; with
        // kLinesAll further down it comes on again.
        w.LinesVisible = kLinesU;
        // The fraction is dropped, not rounded, so the menu gets 3.
        w.DraftGeometryDivisions = 3.9;
        // Here too the fraction goes: 0.5 * 255 = 127.5 gives 127, and 0.2 * 255 gives 51.
        w.Light1Color = ColorRGBA(1.0f, 0.5f, 0.2f, 1.0f);
        w.Light2Color = ColorRGBA(2.0f, -1.0f, 0.0f, 1.0f);  // kept within a byte
        // Doubled on the way back to 150. Index 1 is the second group, which is why
        // warpGroupStart(2) is read below.
        w.warps[1].Limits = 75;
        w.CameraLens = 50.000005;  // within 0.00001 of the slider's value
        ASSERT_EQ(settingsToParams(in, out, params, nullptr, &w), PF_Err_NONE);
        EXPECT_EQ(out->out_flags & PF_OutFlag_REFRESH_UI, PF_OutFlag_REFRESH_UI);
        // Starts at 1, leaving out the input layer at 0. The lens is marked as changed too,
        // although its value stays.
        for (int i = 1; i < kParamCount; ++i)
            EXPECT_EQ(params[i]->change_flags, PF_ChangeFlag_CHANGED_VALUE) << i;
        EXPECT_EQ(params[kParamShowGuideGrid]->u.checkbox.value, 0);
        EXPECT_EQ(params[kParamDraftDetail]->u.popup.value, 3);
        const PF_Pixel c = params[kParamLight1Color]->u.color.value;
        EXPECT_EQ((std::vector<int>{c.alpha, c.red, c.green, c.blue}), (std::vector<int>{255, 255, 127, 51}));
        const PF_Pixel d = params[kParamLight1Color + 4]->u.color.value;
        EXPECT_EQ((std::vector<int>{d.red, d.green, d.blue}), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(params[warpGroupStart(2) + kWarpLimits]->u.float_slider.value, 150);
        // Exactly 50: the difference of 0.000005 is too small for the slider to be rewritten.
        EXPECT_EQ(params[kParamCameraLens]->u.float_slider.value, 50);
        w.LinesVisible = kLinesAll;
        settingsToParams(in, out, params, nullptr, &w);
        EXPECT_EQ(params[kParamShowGuideGrid]->u.checkbox.value, 1);
    });
    instance.sequenceSetdown();
}
