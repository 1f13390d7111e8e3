// Quessary's front end: its parameter list, the parameters into the grid
// settings and back, the marks of a reading and of a change, the controls
// Line Visibility greys, the warp resets, the camera fit and the options.

#include "param_changes_fixture.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "effects/quessary/grid_param_list.h"
#include "effects/quessary/grid_settings.h"
#include "effects/quessary/quessary.h"
#include "effects/torvalen/param_list.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_script.h"
#include "render/frame_number.h"
#include "render/media/media_library.h"

namespace {

// Runs the grid effect against a simulated host and checks both directions of its parameter
// traffic. Tests set host values on an instance, then either run a reading inside a render, which
// fills the live record's WarpUnit, or send a change command, which marks that unit and writes
// results back as parameters. One table of parameter, host value, field and expected value serves
// the conversion both ways. The plugin has to be started before an instance is made, and the
// instance set up before its record is used. Rebuild marks live in that record and carry over, so
// tests clear them between cases.
ParamValue value(double v, double g = 0, double b = 0)
{
    return ParamValue{{v, g, b}};
}

// Borrows the parameter-change fixture and points it at Quessary. The helpers that drive commands
// stay the base's own; only the plugin under test and the composition differ.
class QuessaryTest : public ParamChangesTest {
protected:
    QuessaryTest()
    {
        // These are set in the constructor because it runs after the base's constructor and before
        // SetUp, so the plugin that start() brings up later is already this one.
        frontEnd = quessaryFrontEnd;
        properties = &kQuessaryProperties;
        pluginPath = "/plug-ins/Quessary.so";
    }

    void SetUp() override
    {
        ParamChangesTest::SetUp();
        // Layer 1 carries the effect and layer 2 is there to be chosen as a map. The 0.9 pixel
        // aspect matters to the camera fit, which works from the width in square units: 720 * 0.9
        // is 648.
        useComposition("fxhost composition 1\nsize 720 486\npixelAspect 0.9\nlayer 1 pattern ramp 720 486\n"
                       "layer 2 pattern checker 32 32\neffectLayer 1\n");
    }

    // Runs gridParamsToSettings on the live record's own unit; then f.
    template <typename F>
    CommandOutcome read(EffectInstance& instance, F f)
    {
        // The unit being filled belongs to the same record that is passed for comparison. Whatever
        // one reading stores is therefore what the next one is measured against, which the tests
        // of the marks rely on. The callback runs within the command, while the parameters and the
        // record are still held.
        return renderWith(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, SequenceLock& lock) {
            SequenceRecord& record = *lock.record();
            gridParamsToSettings(in, out, params, nullptr, 1, in->current_time, record.state->warp, &record);
            f(in, out, params, record.state->warp);
        });
    }

    static void bind(EffectInstance& instance, int index, int32_t layer)
    {
        // The layer is given by its number in the composition, so 2 means the checker layer from
        // SetUp.
        LayerBinding binding;
        binding.compLayer = layer;
        instance.bindLayer(index, binding);
    }
};

using Field = double (*)(WarpUnit&);

// A parameter's host value and the field value it gives.
struct Mapping {
    // The index is the parameter's place in the list, not its id; the two differ in the line and
    // colour groups.
    int32_t index;
    double value;
    // A plain function pointer, so the accessor can hold no state: the member it reads is fixed
    // when the table is compiled.
    Field field;
    double expected;
};

// A lambda without captures converts to the Field pointer. The cast to double lets integer, enum
// and floating members share one table and one comparison.
#define F(expr) [](WarpUnit& w) { return double(w.expr); }

std::vector<Mapping> mappings()
{
    // Most values differ from row to row, so two swapped fields show up as a mismatch. Three
    // conversions are covered: plain numbers pass through, percentages become fractions (scale 150
    // gives 1.5, opacity 25 gives 0.25), and popup entries, counted from 1, become settings
    // counted from 0 (shading entry 3 gives 2). Highlight Sharpness stays at 60 although its
    // neighbour Highlight Brightness turns 30 into 0.3.
    std::vector<Mapping> rows = {
        {kGridLeftEdge, 600, F(SizeLeft), 600},
        {kGridRightEdge, 200, F(SizeRight), 200},
        {kGridTopEdge, 100, F(SizeTop), 100},
        {kGridBottomEdge, 500, F(SizeBottom), 500},
        {kGridDraftDetail, 7, F(DraftGeometryDivisions), 7},
        {kGridBestDetail, 9, F(BestGeometryDivisions), 9},
        {13, 11, F(TransCenter.x), 11},
        {14, 12, F(TransCenter.y), 12},
        {15, 13, F(TransCenter.z), 13},
        {16, 14, F(TransPos.x), 14},
        {17, 15, F(TransPos.y), 15},
        {18, 16, F(TransPos.z), 16},
        {19, 17, F(TransRot.x), 17},
        {20, 18, F(TransRot.y), 18},
        {21, 19, F(TransRot.z), 19},
        {22, 150, F(TransScale.x), 1.5},
        {23, 250, F(TransScale.y), 2.5},
        {24, 350, F(TransScale.z), 3.5},
        {kGridLineLayout, 4, F(LineLayout), kLayoutTriangle},
        {kGridHLineWidth, 2.5, F(LineWidth.x), 2.5},
        {kGridHLineSpacing, 21, F(LineSpacing.x), 21},
        {kGridHLineCenter, -7, F(LineCenter.x), -7},
        {kGridHPhaseShift, 33, F(LinePhaseShift.x), 33},
        {kGridVLineWidth, 4.5, F(LineWidth.y), 4.5},
        {kGridVLineSpacing, 22, F(LineSpacing.y), 22},
        {kGridVLineCenter, 8, F(LineCenter.y), 8},
        {kGridVPhaseShift, -34, F(LinePhaseShift.y), -34},
        {kGridLineRotation, 12.5, F(LineRotation), 12.5},
        {kGridMaterialStyle, 6, F(RenderingStyle), kRenderFilledHiddenLine},
        {kGridMaterialShading, 3, F(RenderingShading), 2},
        {kGridLineVisibility, 2, F(LinesVisible), kLinesU},
        {kGridHLineOpacity, 25, F(LineUColor.a), 0.25},
        {kGridVLineOpacity, 50, F(LineVColor.a), 0.5},
        {kGridFillOpacity, 75, F(FillColor.a), 0.75},
        {kGridReflectivity, 40, F(Reflectivity), 0.4},
        {kGridHighlightSharpness, 60, F(SpecularSharpness), 60},
        {kGridHighlightBrightness, 30, F(SpecularBrightness), 0.3},
        {kGridUseCompCamera, 0, F(UseCompCamera), 0},
        {kGridUseCompLights, 1, F(UseCompLights), 1},
        {kGridShowLights, 1, F(ShowLights), 1},
        {kGridCameraType, 3, F(CameraMode), 2},
        {kGridCameraLens, 35, F(CameraLens), 35},
        {kGridTumbleLeft, 31, F(CameraTumbleLR), 31},
        {kGridTumbleUp, 32, F(CameraTumbleUD), 32},
        {kGridCameraDistance, 33, F(CameraDistance), 33},
        {108, 34, F(CameraTarget.x), 34},
        {109, 35, F(CameraTarget.y), 35},
        {110, 36, F(CameraTarget.z), 36},
        {111, 37, F(CameraEye.x), 37},
        {112, 38, F(CameraEye.y), 38},
        {113, 39, F(CameraEye.z), 39},
        {kGridCameraRoll, 41, F(CameraRoll), 41},
        {118, 42, F(Light1Intensity), 42},
        {119, 43, F(Light1Direction), 43},
        {120, 44, F(Light1Elevation), 44},
        {122, 45, F(Light2Intensity), 45},
        {123, 46, F(Light2Direction), 46},
        {124, 47, F(Light2Elevation), 47},
    };
    // The accessors cannot capture a loop variable, so the macro writes out a row for each literal
    // warp number. The column order is a contract with the loop below, which picks accessors by
    // position; inserting a column shifts every one after it.
    const Field warp[3][12] = {
#define WARP(K)                                                                                                   \
    {F(warps[K].Style),      F(warps[K].Axis),     F(warps[K].Amount),   F(warps[K].Limits),                    \
     F(warps[K].Smoothing),  F(warps[K].WaveLength), F(warps[K].Propagation), F(warps[K].Center.x),             \
     F(warps[K].Center.y),   F(warps[K].Center.z), F(warps[K].Direction), F(warps[K].Rotation)}
        WARP(0), WARP(1), WARP(2),
#undef WARP
    };
    for (int k = 0; k < 3; ++k) {
        // Warp groups are numbered from 1 here, while the warps array starts at 0.
        const int32_t b = gridWarpGroupStart(k + 1);
        // Moves each warp's values 100 apart, so a value that lands in the wrong warp is noticed:
        // the amounts are 1, 101 and 201.
        const double d = k * 100;
        // Entries 12, 13 and 14 are expected as styles 11, 12 and 13, again one less than the
        // popup's count.
        rows.push_back({b + kWarpStyle, double(12 + k), warp[k][0], double(11 + k)});
        rows.push_back({b + kWarpAxis, double(1 + k), warp[k][1], double(k)});
        rows.push_back({b + kWarpAmount, d + 1, warp[k][2], d + 1});
        // The stored limit is half the slider's value: 80, 180 and 280 give 40, 90 and 140.
        rows.push_back({b + kWarpLimits, d + 80, warp[k][3], (d + 80) * 0.5});  // Limits 40 is 80
        // A percentage: 20, 21 and 22 give 0.20, 0.21 and 0.22. Propagation below is scaled the
        // same way.
        rows.push_back({b + kWarpSmoothing, 20.0 + k, warp[k][4], (20 + k) * 0.01});
        rows.push_back({b + kWarpWaveLength, d + 4, warp[k][5], d + 4});
        rows.push_back({b + kWarpPropagation, 50.0 + k, warp[k][6], (50 + k) * 0.01});
        rows.push_back({b + kWarpCenterX, d + 6, warp[k][7], d + 6});
        // The centre's y and z have no names of their own and follow x by one and two indices.
        rows.push_back({b + kWarpCenterX + 1, d + 7, warp[k][8], d + 7});
        rows.push_back({b + kWarpCenterX + 2, d + 8, warp[k][9], d + 8});
        rows.push_back({b + kWarpDirection, d + 9, warp[k][10], d + 9});
        rows.push_back({b + kWarpRotation, d + 10, warp[k][11], d + 10});
    }
    return rows;
}

#undef F

double valueOf(const PF_ParamDef& p)
{
    // The value sits in a different union member for each type, so the type must be looked at
    // first. Other types read as 0, which would make a table row of such a type fail unless it
    // expects 0.
    switch (p.param_type) {
    case PF_Param_FLOAT_SLIDER:
        return p.u.float_slider.value;
    case PF_Param_POPUP:
        return p.u.popup.value;
    case PF_Param_CHECKBOX:
        return p.u.checkbox.value;
    default:
        return 0;
    }
}

}  // namespace

TEST_F(QuessaryTest, IdsDifferFromIndicesInTheLineAndColourGroups)
{
    start();
    const auto& params = plugin->params();
    ASSERT_EQ(params.size(), size_t(kGridParamCount));
    // A set drops duplicates, so equal sizes below mean that no two parameters share an id.
    std::set<int32_t> ids;
    for (size_t i = 0; i < params.size(); ++i)
        ids.insert(params[i].def.id);
    EXPECT_EQ(ids.size(), params.size());
    EXPECT_EQ(params[kGridLineVisibility].def.id, 27);
    EXPECT_EQ(params[kGridLineLayout].def.id, 28);
    // By index the four H controls come first and then the four V controls, but their ids
    // alternate: H takes the odd ones from 29 to 35, V the even ones from 30 to 36. The host
    // matches saved values by id, so renumbering these to follow the indices would attach stored
    // values to the wrong controls.
    const int32_t lineIds[8] = {29, 31, 33, 35, 30, 32, 34, 36};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(params[size_t(kGridHLineWidth + k)].def.id, lineIds[k]) << kGridHLineWidth + k;
    // Samples outside the reordered stretches, where id and index agree.
    for (int32_t i : {0, 1, 26, 44, 56, 102, 126})
        EXPECT_EQ(params[size_t(i)].def.id, i);
    EXPECT_STREQ(params[kGridHLineSpacing].def.name, "H Line Spacing");
    EXPECT_EQ(params[kGridVLineSpacing].def.u.float_slider.value, 30);
}

TEST_F(QuessaryTest, EveryRowIntoItsFieldAndBack)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    const std::vector<Mapping> rows = mappings();
    // All rows are set before a single reading, so a row that overwrites another row's field is
    // caught as well.
    for (const Mapping& m : rows)
        instance.setValue(m.index, value(m.value));
    instance.setValue(kGridHLineColor, value(51, 52, 158));
    instance.setValue(kGridFillColor, value(128, 0, 255));
    instance.setValue(kGridLight1Color, value(255, 127, 51));
    // The second light's controls repeat the first's four indices later, as the intensities at 118
    // and 122 do.
    instance.setValue(kGridLight1Color + 4, value(1, 2, 3));

    CommandOutcome outcome = read(instance, [&](PF_InData* in, PF_OutData* out, PF_ParamDef** params, WarpUnit& w) {
        for (const Mapping& m : rows)
            EXPECT_NEAR(m.field(w), m.expected, 1e-6) << "parameter " << m.index;
        // Colour channels go from 0..255 to 0..1, so 52 becomes 52/255 and 255 becomes exactly 1.
        EXPECT_FLOAT_EQ(w.LineUColor.g, 52 / 255.0f);
        EXPECT_FLOAT_EQ(w.FillColor.b, 1.0f);
        EXPECT_FLOAT_EQ(w.Light1Color.g, 127 / 255.0f);
        // The host value set above has no alpha; the reading itself supplies full alpha for a
        // light.
        EXPECT_EQ(w.Light1Color.a, 1.0f);
        EXPECT_EQ(w.hasColorMap, 0);  // no Color Map: no front map, the input does not stand in
        EXPECT_EQ(w.mapsChanged, 0);

        // Back into parameters that hold other values: every written value
        // returns, and what is not written stays as it was.
        std::vector<PF_ParamDef> copies(kGridParamCount);
        // These pointers refer into copies, which is given its full size up front; growing it
        // later would leave them dangling.
        std::vector<PF_ParamDef*> written(kGridParamCount);
        for (int i = 0; i < kGridParamCount; ++i) {
            PF_ParamDef& p = copies[size_t(i)];
            // The whole definition is copied first, so types and layer parameters match the
            // originals. Only the value is then replaced by -1, which no row uses, or by a colour
            // with alpha 0. Whatever still holds that afterwards was not written.
            p = *params[i];
            written[size_t(i)] = &p;
            if (p.param_type == PF_Param_FLOAT_SLIDER)
                p.u.float_slider.value = -1;
            else if (p.param_type == PF_Param_POPUP)
                p.u.popup.value = -1;
            else if (p.param_type == PF_Param_CHECKBOX)
                p.u.checkbox.value = -1;
            else if (p.param_type == PF_Param_COLOR)
                p.u.color.value = PF_Pixel{0, 0, 0, 0};
        }
        // A failed assertion here leaves only the callback, so the set-down at the end of the test
        // still runs.
        ASSERT_EQ(gridSettingsToParams(in, out, written.data(), nullptr, &w), PF_Err_NONE);
        // The tolerance is wider than on the way in because a percentage is scaled twice, for
        // example 350 to 3.5 and back to 350.
        for (const Mapping& m : rows)
            EXPECT_NEAR(valueOf(copies[size_t(m.index)]), m.value, 1e-4) << "parameter " << m.index;
        // These popups have no setting to be restored from, so they must keep the -1.
        for (int32_t i : {kGridPresets, kGridCentering, kGridView})
            EXPECT_EQ(copies[size_t(i)].u.popup.value, -1) << i;
        // Layer parameters are compared byte for byte with the originals: writing the settings
        // back must not disturb which layer is chosen.
        for (int32_t i : {kGridInput, kGridTrackLayer, kGridColorMap, kGridBackColorMap, kGridReflectionMap})
            EXPECT_EQ(std::memcmp(&copies[size_t(i)].u, &params[i]->u, sizeof params[i]->u), 0) << i;
        // The alpha was 0 before the call, so 255 shows that the entire colour was written and not
        // just its three channels.
        const PF_Pixel c = copies[kGridHLineColor].u.color.value;
        EXPECT_EQ((std::vector<int>{c.alpha, c.red, c.green, c.blue}), (std::vector<int>{255, 51, 52, 158}));
        EXPECT_EQ(copies[kGridFillColor].u.color.value.blue, 255);
        EXPECT_EQ(copies[kGridLight1Color + 4].u.color.value.green, 2);
        // The host takes up a value changed by the effect only when this flag is set. Comparing
        // for equality also rules out further flags.
        EXPECT_EQ(copies[kGridHPhaseShift].change_flags, PF_ChangeFlag_CHANGED_VALUE);
        EXPECT_NE(out->out_flags & PF_OutFlag_REFRESH_UI, 0);
    });
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(outcome.faults.empty()) << outcome.faults.front();

    // Chosen map layers turn their maps on; still nothing marks them changed.
    bind(instance, kGridColorMap, 2);
    bind(instance, kGridBackColorMap, 2);
    bind(instance, kGridReflectionMap, 2);
    read(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, WarpUnit& w) {
        EXPECT_EQ(w.hasColorMap, 1);
        EXPECT_EQ(w.hasBackColorMap, 1);
        EXPECT_EQ(w.hasReflectionMap, 1);
        EXPECT_EQ(w.mapsChanged, 0);
    });
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, AReadingMarksWhatChangedSinceTheLiveRecord)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    instance.setValue(kGridHLineOpacity, value(50));
    // Values are not put back between rows, so each row differs from the one before in a single
    // parameter. The first row changes nothing and must mark nothing. The two opacity rows bracket
    // a tolerance: 50.05 is too close to 50 to mark, while 50.2 marks although it is at most 0.2
    // away. The textures flag stands for the front and back draft textures together, geometry for
    // the grids.
    struct Case {
        const char* what;
        int32_t index;
        double value;
        bool textures, geometry;
    } cases[] = {
        {"the same values", kGridHLineOpacity, 50, false, false},
        {"right edge", kGridRightEdge, 401, true, true},
        {"H opacity 50.05", kGridHLineOpacity, 50.05, false, false},
        {"H opacity 50.2", kGridHLineOpacity, 50.2, true, false},
        {"H phase shift + 0.5", kGridHPhaseShift, 0.5, true, false},
        {"V line centre", kGridVLineCenter, 3, true, false},
        {"line rotation", kGridLineRotation, 1, true, false},
        {"line layout", kGridLineLayout, 2, true, false},
        {"material style", kGridMaterialStyle, 1, true, false},
        {"line visibility", kGridLineVisibility, 3, true, false},
        {"fill red by one level", kGridFillColor, 129, true, false},
        {"draft detail", kGridDraftDetail, 5, false, true},
        {"material shading", kGridMaterialShading, 1, false, false},
        {"a warp amount", gridWarpGroupStart(2) + kWarpAmount, 55, false, false},
    };
    // The marks are copied out because the unit is only reached inside the callback. Clearing them
    // there keeps one row's marks from showing up in the next.
    auto readMarks = [&](bool clear) {
        uint8_t marks[3] = {};
        read(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, WarpUnit& w) {
            marks[0] = w.rebuildDraftColorTexture;
            marks[1] = w.rebuildDraftBackTexture;
            marks[2] = w.rebuildGrids;
            EXPECT_EQ(w.mapsChanged, 0);
            if (clear)
                w.rebuildDraftColorTexture = w.rebuildDraftBackTexture = w.rebuildGrids = 0;
        });
        return std::vector<int>{marks[0], marks[1], marks[2]};
    };
    // Brings the live record level with the parameters, including the opacity of 50 set above, and
    // throws away the marks of getting there. Without this the first row would see leftovers.
    readMarks(true);
    readMarks(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A colour needs all its channels. Green and blue repeat the default 128 and 255, so red
        // alone moves, from 128 to 129.
        if (c.index == kGridFillColor)
            instance.setValue(c.index, value(c.value, 128, 255));
        else
            instance.setValue(c.index, value(c.value));
        EXPECT_EQ(readMarks(true), (std::vector<int>{c.textures, c.textures, c.geometry}));
    }
    instance.sequenceSetdown();
}

// The grid's reading sets the frame clock its maps are sampled at, as
// Torvalen's does: 12.5 frames at 30 a second.
TEST_F(QuessaryTest, AReadingSetsTheFrameClock)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // With 100 time units to a frame this falls halfway between frames 12 and 13, so a clock that
    // rounded to whole frames would fail.
    instance.currentTime = 1250;
    read(instance, [&](PF_InData*, PF_OutData*, PF_ParamDef**, WarpUnit&) {
        EXPECT_DOUBLE_EQ(currentFrameNumber(), 12.5);
        // The same moment in seconds, about 0.4167.
        EXPECT_DOUBLE_EQ(currentMediaTime, 12.5 / 30.0);
    });
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, ChangesMarkWhatTheRenderMustRedo)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    WarpUnit& w = warpOf(instance);
    // Unlike a reading, a change can mark the maps. Reflection Map marks only those, while Color
    // Map and Back Color Map mark the draft textures too. An edge of the sheet marks textures and
    // grids; shading, reflectivity and a warp amount mark nothing.
    struct Case {
        int32_t index;
        double value;
        int media, textures, geometry;
    } cases[] = {
        {kGridMaterialShading, 1, 0, 0, 0},  {kGridMaterialStyle, 3, 0, 1, 0},
        {kGridReflectionMap, 0, 1, 0, 0},    {kGridColorMap, 0, 1, 1, 0},
        {kGridBackColorMap, 0, 1, 1, 0},     {kGridRightEdge, 10, 0, 1, 1},
        {kGridBestDetail, 6, 0, 0, 1},       {kGridHPhaseShift, 5, 0, 1, 0},
        {kGridLineRotation, 5, 0, 1, 0},     {kGridLineVisibility, 2, 0, 1, 0},
        {kGridFillOpacity, 5, 0, 1, 0},      {kGridReflectivity, 5, 0, 0, 0},
        {gridWarpGroupStart(1) + kWarpAmount, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A mark left from the row before would otherwise be taken for this row's.
        clearMarks(w);
        change(instance, c.index, c.value);
        EXPECT_EQ(w.mapsChanged, c.media);
        EXPECT_EQ(w.rebuildDraftColorTexture, c.textures);
        EXPECT_EQ(w.rebuildDraftBackTexture, c.textures);
        EXPECT_EQ(w.rebuildGrids, c.geometry);
    }
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, TheFirstChangeFitsTheCameraAndResetEntriesResetTheirGroups)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // 720 wide at aspect 0.9: the host's default camera 900 away.
    CommandOutcome first = change(instance, kGridReflectivity, 10);
    // Reflectivity has nothing to do with the camera, so the fit comes from this being the first
    // change. The eye's z, two indices after its x, is expected to agree with the distance.
    EXPECT_NEAR(number(first, kGridCameraDistance), 900, 1e-3);
    EXPECT_NEAR(number(first, kGridEyeX + 2), 900, 1e-3);

    for (int k = 1; k <= 3; ++k) {
        // Style opens its group, so amount and limits are reached by adding 2 and 3 to its index.
        const int32_t style = gridWarpGroupStart(k) + kWarpStyle;
        SCOPED_TRACE(style);
        instance.setValue(style + 2, value(77));  // the amount
        instance.setValue(style + 3, value(40));  // the limits
        // The reset entry acts as a command: the popup goes back to entry 1 and the group's
        // values, here 77 and 40, are replaced by 0 and 1000.
        CommandOutcome reset = change(instance, style, kResetStyleEntry);
        EXPECT_EQ(number(reset, style), 1);
        EXPECT_EQ(number(reset, style + 2), 0);
        EXPECT_EQ(number(reset, style + 3), 1000);
        // The new amount must also be flagged, or the host would go on using 77.
        EXPECT_TRUE(changed(reset, style + 2));
    }
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, LineVisibilityGreysTheLinesItHides)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    // Each list joins four indices from the line group with two from the colour group, so hiding a
    // direction greys its colour controls as well.
    const int32_t hControls[6] = {28, 29, 30, 31, 44, 45};
    const int32_t vControls[6] = {32, 33, 34, 35, 46, 47};
    // Starting with both directions hidden makes the later rows prove that controls are enabled
    // again, not merely left alone.
    struct Case {
        int visibility;
        bool hOn, vOn;
    } cases[] = {{4, false, false}, {2, true, false}, {3, false, true}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visibility);
        instance.setValue(kGridLineVisibility, value(c.visibility));
        // Setting a value does not touch the controls; their state is worked out when the host
        // sends this command.
        ASSERT_EQ(instance.command(PF_Cmd_UPDATE_PARAMS_UI).result, PF_Err_NONE);
        for (int k = 0; k < 6; ++k) {
            // Tests the one bit, since a control may carry other flags.
            EXPECT_EQ((instance.uiFlags(hControls[k]) & PF_PUI_DISABLED) == 0, c.hOn) << hControls[k];
            EXPECT_EQ((instance.uiFlags(vControls[k]) & PF_PUI_DISABLED) == 0, c.vOn) << vControls[k];
        }
    }
    // The shared controls still follow the tracked layer.
    EXPECT_EQ(instance.uiFlags(kGridCentering) & PF_PUI_DISABLED, 0);
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, TheOptionsDialogMarksTheFrontTextureToo)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    WarpUnit& w = warpOf(instance);
    clearMarks(w);
    w.ClipLinesWithAlpha = 0;
    EXPECT_EQ(instance.command(PF_Cmd_DO_DIALOG).result, PF_Err_NONE);  // nobody answers: cancelled
    // The dialog was cancelled, yet the maps and the front texture are marked: the marks do not
    // depend on the answer. The back texture and the grids stay as they were.
    EXPECT_EQ(w.mapsChanged, 1);
    EXPECT_EQ(w.rebuildDraftColorTexture, 1);
    EXPECT_EQ(w.rebuildDraftBackTexture, 0);
    EXPECT_EQ(w.rebuildGrids, 0);
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, PresetsRoundTripInTheirOwnFolderAndLoadWithinRange)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    instance.setValue(kGridLineLayout, value(4));
    instance.setValue(kGridMaterialStyle, value(6));
    instance.setValue(kGridHPhaseShift, value(33));
    instance.setValue(kGridHLineOpacity, value(25));
    instance.setValue(kGridFillColor, value(10, 20, 30));
    // The answer is queued first because the name prompt takes it while the command runs.
    scriptAnswer(IDOK, "Sheet");
    ASSERT_EQ(change(instance, kGridPresets, 3).result, PF_Err_NONE);
    const std::string file = std::string(std::getenv("HOME")) + "/Documents/Kestrine/Quessary/Quessary Presets/Sheet.qtn";
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(text.find("LineLayout"), std::string::npos) << file;

    // A value beyond its slider's range (a hand-edited file) comes in clamped.
    const size_t right = text.find("SizeRight ");
    ASSERT_NE(right, std::string::npos);
    // Replaces everything up to the line's end, so it works whatever number was saved there.
    text.replace(right, text.find('\n', right) - right, "SizeRight -50");
    // The temporary stream closes at the end of the statement, so the edited file is complete
    // before the preset is loaded.
    std::ofstream(file, std::ios::binary) << text;

    // Listed after the next parameter set-up; loading writes every value back.
    ASSERT_EQ(plugin->paramsSetup().result, PF_Err_NONE);
    // Moves the parameters away from the saved values, so the matches below can only come from the
    // file.
    instance.setValue(kGridLineLayout, value(1));
    instance.setValue(kGridMaterialStyle, value(2));
    instance.setValue(kGridHPhaseShift, value(0));
    instance.setValue(kGridHLineOpacity, value(100));
    CommandOutcome loaded = change(instance, kGridPresets, 5);
    ASSERT_EQ(loaded.result, PF_Err_NONE);
    EXPECT_EQ(number(loaded, kGridLineLayout), 4);
    EXPECT_EQ(number(loaded, kGridMaterialStyle), 6);
    EXPECT_NEAR(number(loaded, kGridHPhaseShift), 33, 1e-4);
    EXPECT_NEAR(number(loaded, kGridHLineOpacity), 25, 1e-4);
    // The file's -50 is brought up to the slider's lower end, 0.
    EXPECT_EQ(number(loaded, kGridRightEdge), 0);
    EXPECT_EQ(loaded.params[kGridFillColor].u.color.value.green, 20);
    instance.sequenceSetdown();
}

TEST_F(QuessaryTest, ARecordRebuiltFromFlatDataKeepsItsOptionsAndLines)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    instance.setValue(kGridLineLayout, value(3));
    instance.setValue(kGridVLineSpacing, value(17.5));
    instance.setValue(kGridVLineOpacity, value(40));
    // The reading first takes the three parameters into the record, then the callback sets the
    // options directly on the unit. In this order the reading cannot overwrite them.
    read(instance, [](PF_InData*, PF_OutData*, PF_ParamDef**, WarpUnit& w) {
        w.ClipLinesWithAlpha = 1;
        w.LinesAreGlassy = 0;
        w.NumWaves = 6;
    });
    std::string flat;
    ASSERT_EQ(instance.flattenAndResetup(&flat).result, PF_Err_NONE);

    // None of the values were set on this second instance, so what it holds must come from the
    // flat data.
    EffectInstance rebuilt(*plugin);
    ASSERT_EQ(rebuilt.resetupFrom(flat).result, PF_Err_NONE);
    const WarpUnit& w = warpOf(rebuilt);
    EXPECT_EQ(w.ClipLinesWithAlpha, 1);
    EXPECT_EQ(w.LinesAreGlassy, 0);
    EXPECT_EQ(w.NumWaves, 6);
    // Layout entry 3 is stored as the square, as entry 4 is the triangle in the table above.
    EXPECT_EQ(w.LineLayout, kLayoutSquare);
    EXPECT_DOUBLE_EQ(w.LineSpacing.y, 17.5);
    EXPECT_FLOAT_EQ(w.LineVColor.a, 0.4f);
    rebuilt.sequenceSetdown();
    instance.sequenceSetdown();
}
