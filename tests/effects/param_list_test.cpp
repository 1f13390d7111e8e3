// Global set-up, the about text and the parameter list in the hosts and API
// versions that change them. (The whole table is compared with a golden file
// by the host's tests.)

#include "torvalen_fixture.h"

#include <string>

#include "effects/torvalen/param_list.h"
#include "warp/warp_presets.h"
#include "platform/win/win_script.h"

// The second set of flags is given from API 12.10 on and is 0 below that, while the first set is
// the same in every version tried.
TEST_F(TorvalenTest, GlobalSetUpFlagsFollowTheApiVersion)
{
    struct Case {
        PF_SpecVersion api;
        int32_t flags2;
    };
    // 13.0 is in the list because its minor number is below 10: a check of the minor number alone
    // would take it for an old host.
    for (const Case& c : {Case{{12, 11}, 0x0F}, Case{{12, 10}, 0x0F}, Case{{13, 0}, 0x0F}, Case{{12, 9}, 0}}) {
        SCOPED_TRACE(std::to_string(c.api.major) + "." + std::to_string(c.api.minor));
        plugin->options.api = c.api;
        ASSERT_EQ(plugin->globalSetup().result, PF_Err_NONE);
        EXPECT_EQ(plugin->outFlags, 0x04000035);
        EXPECT_EQ(plugin->outFlags2, c.flags2);
        EXPECT_EQ(plugin->myVersion, 0x00100000u);
    }
    // The static properties must carry the same flags that global set-up reports to a current
    // host, so a change to one has to be made in the other too.
    EXPECT_EQ(uint32_t(kTorvalenProperties.out_flags), 0x04000035u);
    EXPECT_EQ(uint32_t(kTorvalenProperties.out_flags2), 0x0Fu);
}

TEST_F(TorvalenTest, AboutTextShowsTheFileOnlyWithShiftAndFitsItsField)
{
    const std::string dir = "/plug-ins/";
    const std::string longName = std::string(242, 'n') + ".so12345";  // 250 characters
    // The name is long enough to overflow the message whatever the opening text is: the label
    // takes 16 characters with its two line ends and the name 250, together 266 against the 255
    // that fit.
    plugin = std::make_unique<EffectPlugin>(testMain, kTorvalenProperties, dir + longName);
    ASSERT_EQ(plugin->globalSetup().result, PF_Err_NONE);

    resetWindowLayer();
    std::string plain = plugin->about().out.return_msg;
    EXPECT_EQ(plain.rfind("Torvalen for compositing hosts, v1.0.0\r\r", 0), 0u);
    EXPECT_EQ(plain.find("Plug-in Name"), std::string::npos);

    holdKey(VK_SHIFT, true);
    CommandOutcome shifted = plugin->about();
    holdKey(VK_SHIFT, false);
    std::string text(shifted.out.return_msg);
    // The text fills the field and is still terminated, since the string is read up to its
    // terminating zero.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.rfind(plain + "\r\rPlug-in Name: nnn", 0), 0u);
    EXPECT_EQ(text.find("Build Number"), std::string::npos);  // cut off with the field

    plugin = std::make_unique<EffectPlugin>(testMain, kTorvalenProperties, "/plug-ins/Torvalen.so");
    ASSERT_EQ(plugin->globalSetup().result, PF_Err_NONE);
    holdKey(VK_SHIFT, true);
    text = plugin->about().out.return_msg;
    // Shift is released right after the call so that it does not affect anything later.
    holdKey(VK_SHIFT, false);
    // With a short name nothing is cut, so the build number follows. The folder is left out of the
    // name.
    EXPECT_EQ(text, plain + "\r\rPlug-in Name: Torvalen.so\r\rBuild Number: 113");
}

TEST_F(TorvalenTest, TheListDeclaresEveryIndexAsItsId)
{
    start();
    const auto& params = plugin->params();
    ASSERT_EQ(params.size(), size_t(kParamCount));
    // The rest of the code uses the same constants as index and id, so a parameter inserted out of
    // order would break this match.
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_EQ(params[i].def.id, int32_t(i));
    EXPECT_EQ(params[kParamPresets].def.u.popup.num_choices, 5);
    // The separator lines are entries as well and count toward the five choices. <None> stands
    // where the preset names would go.
    EXPECT_STREQ(params[kParamPresets].def.u.popup.names,
                 "Select A Preset|------------------|Save...|-----------------|<None>");
    EXPECT_EQ(params[kParamCameraEnd].def.param_type, PF_Param_GROUP_END);
    EXPECT_EQ(params[kParamLightsGroup].def.param_type, PF_Param_GROUP_START);
    EXPECT_EQ(params[warpGroupStart(1)].def.flags, 0);
    EXPECT_EQ(params[warpGroupStart(2)].def.flags, PF_ParamFlag_START_COLLAPSED);
    EXPECT_EQ(params[warpGroupStart(3) + kWarpStyle].def.u.popup.value, 1);
    EXPECT_EQ(params[warpGroupStart(1) + kWarpStyle].def.u.popup.value, 2);
}

TEST_F(TorvalenTest, PresetsAreUnavailableInKeyG)
{
    plugin->options.applId = fourCharCode("KeyG");
    start();
    const PF_ParamDef& presets = plugin->params()[kParamPresets].def;
    EXPECT_STREQ(presets.u.popup.names, "<Unavailable in this host>");
    EXPECT_EQ(presets.u.popup.num_choices, 1);
    // The number pins the flags' actual bits, and the next line shows which named flags they are.
    EXPECT_EQ(presets.ui_flags, 0x28);
    EXPECT_EQ(presets.ui_flags, PF_PUI_NO_ECW_UI | PF_PUI_DISABLED);
}

TEST_F(TorvalenTest, OlderHostsGetFixedSlidersWithTheTablesValues)
{
    plugin->options.api = PF_SpecVersion{12, 9};
    start();
    const auto& params = plugin->params();
    const PF_ParamDef& highlight = params[kParamHighlightSharpness].def;
    ASSERT_EQ(highlight.param_type, PF_Param_FIX_SLIDER);
    EXPECT_EQ(highlight.u.slider.value, 80 << 16);
    EXPECT_EQ(highlight.u.slider.default_value, 80 << 16);
    EXPECT_EQ(highlight.u.slider.valid_min, 2 << 16);
    EXPECT_EQ(highlight.u.slider.slider_max, 200 << 16);
    EXPECT_EQ(highlight.u.slider.precision, 1);
    // The negative value is multiplied because shifting a negative number left is not defined in
    // older C++ standards.
    EXPECT_EQ(params[kParamLight1Color + 2].def.u.slider.value, -38 * 65536);
    // Beyond what 16.16 holds, the range ends where it can.
    const PF_ParamDef& distance = params[kParamCameraDistance].def;
    // 16.16 ends just below 32768, so a larger limit is clamped, while the value 900 still fits as
    // 58982400.
    EXPECT_EQ(distance.u.slider.valid_max, INT32_MAX);
    EXPECT_EQ(distance.u.slider.value, 900 << 16);
    EXPECT_EQ(distance.flags, PF_ParamFlag_SUPERVISE | PF_ParamFlag_COLLAPSE_TWIRLY);
}

TEST_F(TorvalenTest, ARefusedDeclarationEndsTheSetUpWithTheHostsError)
{
    // The set-up steps are called one by one here so that the outcome of paramsSetup itself can be
    // examined.
    ASSERT_EQ(plugin->globalSetup().result, PF_Err_NONE);
    plugin->options.failAddParamAt = 50;
    CommandOutcome outcome = plugin->paramsSetup();
    EXPECT_EQ(outcome.result, PF_Err_OUT_OF_MEMORY);
    // The host keeps its old table after a failed set-up; a retry completes it.
    EXPECT_EQ(plugin->params().size(), 1u);
    plugin->options.failAddParamAt = -1;
    EXPECT_EQ(plugin->paramsSetup().result, PF_Err_NONE);
    EXPECT_EQ(plugin->params().size(), size_t(kParamCount));
}

TEST_F(TorvalenTest, PresetsFillThePopupInListOrderLeavingOutNamesWithABar)
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/torvalen-presets-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    ASSERT_EQ(std::system(("cp -r '" + std::string(TEST_DATA_DIR) + "/host/home_presets/.' '" + home + "/'").c_str()), 0);
    ::setenv("HOME", home.c_str(), 1);
    // HOME has to point to the copied presets before this call, because the popup's names are
    // fixed when the parameters are declared.
    start();
    const PF_ParamDef& presets = plugin->params()[kParamPresets].def;
    EXPECT_STREQ(presets.u.popup.names, "Select A Preset|------------------|Save...|-----------------|Wavy|Flat Spin");
    // Four fixed entries and two presets make six. A name containing a bar would be split into two
    // entries, since the bar separates them, so it is left out of both the popup and the list.
    EXPECT_EQ(presets.u.popup.num_choices, 6);
    // Entry 5 + i is preset i of the process-wide list.
    const GrowArray<TextString>& names = WarpPresetLibrary::names();
    ASSERT_EQ(names.count, 2);
    EXPECT_EQ(std::string(names[0].data, size_t(names[0].count)), "Wavy");
    EXPECT_EQ(std::string(names[1].data, size_t(names[1].count)), "Flat Spin");
    EXPECT_EQ(std::system(("rm -rf '" + home + "'").c_str()), 0);
}
