// Presets from the Effect Presets popup: saving under a name the user is
// asked for, replacing, refusing names, loading into the parameters and the
// instance's settings, and damaged files.

#include "param_changes_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <dirent.h>
#include <sys/stat.h>

#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/param_changes.h"
#include "effects/torvalen/param_list.h"
#include "platform/win/win_script.h"
#include "render/image/image_buffer.h"
#include "render/media/summed_area_texture.h"

namespace {

std::string presetFile(const std::string& name)
{
    return std::string(std::getenv("HOME")) + "/Documents/Kestrine/Torvalen/Torvalen Presets/" + name + ".qtn";
}

bool fileExists(const std::string& path)
{
    struct stat s;
    return ::stat(path.c_str(), &s) == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The texts of the message boxes shown since the count was taken.
std::vector<std::string> messagesSince(size_t count)
{
    std::vector<std::string> texts;
    for (size_t i = count; i < messageBoxRecords().size(); ++i)
        texts.push_back(messageBoxRecords()[i].text);
    return texts;
}

SummedAreaTexture* smallTexture()
{
    return new SummedAreaTexture(new ImageBuffer(2, 2, 4, 8), "|ExtMapPresetTest", true, false);
}

class PresetsTest : public ParamChangesTest {
protected:
    // Every test starts without presets (the tests share one home folder).
    void SetUp() override
    {
        ParamChangesTest::SetUp();
        const std::string folder = presetFile("x").substr(0, presetFile("x").size() - 5);
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    std::remove((folder + entry->d_name).c_str());
            ::closedir(dir);
        }
    }

    // Asks for Save... with the answers queued for its prompts and questions.
    CommandOutcome save(EffectInstance& instance) { return change(instance, kParamPresets, 3); }

    // A value of every mapped parameter (and the guide grid) other than its default.
    void setEveryMappedParameter(EffectInstance& instance)
    {
        const FrontEndParams& table = torvalenParams();
        for (size_t i = 0; i < table.fieldCount; ++i) {
            const int32_t index = table.fields[i].index;
            const PF_ParamDef& d = plugin->params()[size_t(index)].def;
            ParamValue v;
            switch (d.param_type) {
            case PF_Param_FLOAT_SLIDER:
                v.v[0] = d.u.float_slider.value + 1.5 <= d.u.float_slider.valid_max ? d.u.float_slider.value + 1.5
                                                                                  : d.u.float_slider.value - 1.5;
                break;
            case PF_Param_POPUP:
                v.v[0] = d.u.popup.default_value % d.u.popup.num_choices + 1;
                break;
            case PF_Param_CHECKBOX:
                v.v[0] = d.u.checkbox.default_value ? 0 : 1;
                break;
            case PF_Param_COLOR:
                v = ParamValue{{10, 20, 30}};
                break;
            default:
                FAIL() << "parameter " << index << " is not mapped";
            }
            instance.setValue(index, v);
        }
        instance.setValue(kParamShowGuideGrid, ParamValue{{1, 0, 0}});
        instance.setValue(kParamGridSpacing, ParamValue{{12.5, 0, 0}});
    }

    static void setOptionMembers(WarpUnit& w)
    {
        w.GlobLoc = kGlobal;
        w.CullFront = 1;
        w.UseRippleControls = 1;
        w.NumWaves = 7;
        w.FadeWaves = 2;
        w.ClipLinesWithAlpha = 1;
        w.LinesOverlaySurfaces = w.LinesAreGlassy = w.FillsAreGlassy = 0;
        w.SpherifyCustomWidth = 640;
        w.SpherifyCustomHeight = 480;
        w.ZClipNear = 10;
        w.ZClipFar = 500;
        w.NumMotionBlurPasses = 16;
        w.UseBackAlpha = 1;
        std::snprintf(w.RotOrder, sizeof w.RotOrder, "zyx");
    }
};

}  // namespace

TEST_F(PresetsTest, SavingAsksForANameUntilOneIsTaken)
{
    start();
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    const int32_t amount = warpGroupStart(1) + kWarpAmount;
    instance.setValue(amount, ParamValue{{45, 0, 0}});

    // A new name: saved, and the user told when it will be listed.
    size_t shown = messageBoxRecords().size();
    scriptAnswer(IDOK, "Wavy");
    CommandOutcome outcome = save(instance);
    EXPECT_EQ(outcome.result, PF_Err_NONE);
    EXPECT_EQ(number(outcome, kParamPresets), 1);
    EXPECT_TRUE(changed(outcome, kParamPresets));
    EXPECT_EQ(outcome.out.out_flags, 0x420000);
    EXPECT_EQ(messagesSince(shown),
              std::vector<std::string>{"This preset will be available the next time the application is started."});
    EXPECT_NE(readFile(presetFile("Wavy")).find("Amount 45"), std::string::npos);
    EXPECT_EQ(presetSavePending, kParamPresets);

    // Save... reported again right after a save only ends the save.
    scriptAnswer(IDOK, "Unasked");
    save(instance);
    EXPECT_EQ(presetSavePending, 0);
    EXPECT_TRUE(scriptTakeAnswer(nullptr));
    EXPECT_FALSE(fileExists(presetFile("Unasked")));

    // A taken name is replaced only with Yes; refused names are asked again.
    instance.setValue(amount, ParamValue{{60, 0, 0}});
    shown = messageBoxRecords().size();
    scriptAnswer(IDOK, "Wavy");
    scriptAnswer(IDNO);
    // Each refusal is shown in a box that takes an answer of its own.
    for (const char* name : {".hidden", "a|b", "a/b", "a\\b", "tab\there"}) {
        scriptAnswer(IDOK, name);
        scriptAnswer(IDOK);
    }
    scriptAnswer(IDOK, "Wavy");
    scriptAnswer(IDYES);
    save(instance);
    EXPECT_FALSE(scriptHasAnswers());
    const std::string refused = "Presets cannot contain the characters | / \\ or control characters. Please try again.";
    EXPECT_EQ(messagesSince(shown), (std::vector<std::string>{"Presets cannot start with a period. Please try again.",
                                                              refused, refused, refused, refused}));
    EXPECT_NE(readFile(presetFile("Wavy")).find("Amount 60"), std::string::npos);
    EXPECT_FALSE(fileExists(presetFile(".hidden")));

    // A name too long for its path is refused by the file's save; nothing is written.
    const std::string longName(240, 'x');
    change(instance, kParamCameraLens, 31);  // ends the pending save
    shown = messageBoxRecords().size();
    scriptAnswer(IDOK, longName);
    // The second message goes to the host, as an error it shows, so that the host knows too.
    const CommandOutcome failed = save(instance);
    EXPECT_EQ(messagesSince(shown), (std::vector<std::string>{"Error while saving preset. Try a different name."}));
    EXPECT_STREQ(failed.out.return_msg, "Error while saving preset file.");
    EXPECT_TRUE(failed.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
    EXPECT_EQ(failed.result, PF_Err_NONE);
    EXPECT_FALSE(fileExists(presetFile(longName)));

    // Nobody to answer: the question counts as No and the prompt as Cancel.
    change(instance, kParamCameraLens, 32);  // ends the pending save
    instance.setValue(amount, ParamValue{{70, 0, 0}});
    scriptAnswer(IDOK, "Wavy");
    testing::internal::CaptureStderr();
    save(instance);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(readFile(presetFile("Wavy")).find("Amount 60"), std::string::npos);
    instance.sequenceSetdown();
}

TEST_F(PresetsTest, ALoadedPresetBringsBackItsParametersAndOptions)
{
    start();
    {
        EffectInstance source(*plugin);
        ASSERT_EQ(source.sequenceSetup().result, PF_Err_NONE);
        setEveryMappedParameter(source);
        setOptionMembers(warpOf(source));
        scriptAnswer(IDOK, "Everything");
        ASSERT_EQ(save(source).result, PF_Err_NONE);
        source.sequenceSetdown();
    }
    // The popup lists it from the next parameter set-up on.
    reloadPlugin();
    start();
    EffectInstance source(*plugin);
    setEveryMappedParameter(source);
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    WarpUnit& w = warpOf(instance);
    clearMarks(w);
    w.draftColorTexture = smallTexture();
    w.draftBackTexture = smallTexture();
    CommandOutcome outcome = change(instance, kParamPresets, kFirstPresetEntry);
    ASSERT_EQ(outcome.result, PF_Err_NONE);
    EXPECT_EQ(number(outcome, kParamPresets), 1);
    EXPECT_EQ(outcome.out.out_flags, 0x420000);

    const FrontEndParams& table = torvalenParams();
    for (size_t i = 0; i < table.fieldCount; ++i) {
        const int32_t index = table.fields[i].index;
        const ParamValue expected = source.valueAt(index, 0);
        const PF_ParamDef& p = outcome.params[size_t(index)];
        EXPECT_TRUE(changed(outcome, index)) << index;
        if (p.param_type == PF_Param_COLOR) {
            EXPECT_EQ(p.u.color.value.red, 10) << index;
            EXPECT_EQ(p.u.color.value.blue, 30) << index;
        } else if (p.param_type == PF_Param_CHECKBOX) {
            EXPECT_EQ(p.u.checkbox.value, expected.v[0]) << index;
        } else {
            EXPECT_NEAR(number(outcome, index), expected.v[0], 1e-4) << index;
        }
    }
    EXPECT_EQ(outcome.params[kParamShowGuideGrid].u.checkbox.value, 1);
    EXPECT_NEAR(number(outcome, kParamGridSpacing), 12.5, 1e-9);

    // The option members come back; the motion-blur passes are not in presets.
    WarpUnit expected;
    setOptionMembers(expected);
    EXPECT_EQ(w.GlobLoc, expected.GlobLoc);
    EXPECT_EQ(w.CullFront, 1);
    EXPECT_EQ(w.UseRippleControls, 1);
    EXPECT_EQ(w.NumWaves, 7);
    EXPECT_EQ(w.FadeWaves, 2);
    EXPECT_EQ(w.ClipLinesWithAlpha, 1);
    EXPECT_EQ(w.LinesOverlaySurfaces + w.LinesAreGlassy + w.FillsAreGlassy, 0);
    EXPECT_EQ(w.SpherifyCustomWidth, 640);
    EXPECT_EQ(w.SpherifyCustomHeight, 480);
    EXPECT_EQ(w.ZClipNear, 10);
    EXPECT_EQ(w.ZClipFar, 500);
    EXPECT_EQ(w.UseBackAlpha, 1);
    EXPECT_STREQ(w.RotOrder, "zyx");
    EXPECT_EQ(w.NumMotionBlurPasses, WarpUnit().NumMotionBlurPasses);

    // Everything is built again; the baked textures are out of the record.
    EXPECT_TRUE(w.rebuildGrids && w.rebuildDraftColorTexture && w.rebuildDraftBackTexture);
    EXPECT_EQ(w.draftColorTexture, nullptr);
    EXPECT_EQ(w.draftBackTexture, nullptr);
    instance.sequenceSetdown();
}

TEST_F(PresetsTest, ADamagedPresetLeavesTheInstanceAsItWas)
{
    start();
    {
        EffectInstance source(*plugin);
        ASSERT_EQ(source.sequenceSetup().result, PF_Err_NONE);
        scriptAnswer(IDOK, "Soon Broken");
        ASSERT_EQ(save(source).result, PF_Err_NONE);
        source.sequenceSetdown();
    }
    reloadPlugin();
    start();
    std::ofstream(presetFile("Soon Broken"), std::ios::binary) << "begin WarpInstance 9\nAmount 5\nend WarpInstance\n";

    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    change(instance, kParamCameraLens, 40);
    WarpUnit& w = warpOf(instance);
    w.warps[0].Amount = 33;
    w.ZClipFar = 77;
    clearMarks(w);
    const size_t shown = messageBoxRecords().size();
    CommandOutcome outcome = change(instance, kParamPresets, kFirstPresetEntry);
    EXPECT_EQ(messagesSince(shown), std::vector<std::string>{"Error while loading preset."});
    EXPECT_EQ(w.warps[0].Amount, 33);
    EXPECT_EQ(w.ZClipFar, 77);
    EXPECT_FALSE(w.rebuildGrids);
    EXPECT_EQ(number(outcome, kParamPresets), 1);
    EXPECT_FALSE(changed(outcome, warpGroupStart(1) + kWarpAmount));
    instance.sequenceSetdown();
}
