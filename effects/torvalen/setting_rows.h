// Builders of the rows that map an effect's parameters to the settings
// record, shared by the tables of both plug-ins.
#pragma once

#include <vector>

#include "effects/torvalen/front_end_params.h"
#include "effects/torvalen/param_list.h"
#include "warp/warp_unit.h"

// The field a row reads and writes.
#define SETTING_FIELD(expr) [](WarpUnit& w) -> auto& { return w.expr; }

namespace setting_rows {

// Fills the double accessor and leaves the other three null, so the kind decides which pointer a
// user of the row may call. The accessor answers a reference, which lets one row serve for reading
// and for writing. Rows that give factors here give reciprocal ones, 0.01 with 100.0 or 0.5 with
// 2.0; change one and the other must follow.
inline SettingField slider(int32_t index, double& (*field)(WarpUnit&), double toSettings = 1.0, double toParams = 1.0)
{
    return SettingField{index, FieldKind::Slider, toSettings, toParams, field, nullptr, nullptr, nullptr};
}

// The accessor must answer an int32_t reference. SETTING_FIELD deduces its type from the field, so
// a row built on a field of another type does not compile.
inline SettingField choice(int32_t index, int32_t& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Choice, 1.0, 1.0, nullptr, field, nullptr, nullptr};
}

// Uses the same double accessor as slider; only the kind tells the two apart.
inline SettingField count(int32_t index, double& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Count, 1.0, 1.0, field, nullptr, nullptr, nullptr};
}

inline SettingField onOff(int32_t index, uint8_t& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Switch, 1.0, 1.0, nullptr, nullptr, field, nullptr};
}

inline SettingField color(int32_t index, ColorRGBA& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Color, 1.0, 1.0, nullptr, nullptr, nullptr, field};
}

// Takes the same accessor as color, so a colour and its opacity can sit in one ColorRGBA field
// under two parameters. The factors pair 100 in the parameter with 1.0 in the record.
inline SettingField opacity(int32_t index, ColorRGBA& (*field)(WarpUnit&))
{
    return SettingField{index, FieldKind::Opacity, 0.01, 100.0, nullptr, nullptr, nullptr, field};
}

// The twelve transform rows (centre, position, rotation, scale, each X, Y,
// Z), laid out alike in both plug-ins from the X centre at parameter b.
inline void addTransform(std::vector<SettingField>& rows, int32_t b)
{
    // Only b is passed, so the twelve parameters must lie side by side in this order: with b at
    // 20, X position is 23 and Z scale is 31. Scale alone has factors.
    const std::vector<SettingField> transform = {
        slider(b, SETTING_FIELD(TransCenter.x)),
        slider(b + 1, SETTING_FIELD(TransCenter.y)),
        slider(b + 2, SETTING_FIELD(TransCenter.z)),
        slider(b + 3, SETTING_FIELD(TransPos.x)),
        slider(b + 4, SETTING_FIELD(TransPos.y)),
        slider(b + 5, SETTING_FIELD(TransPos.z)),
        slider(b + 6, SETTING_FIELD(TransRot.x)),
        slider(b + 7, SETTING_FIELD(TransRot.y)),
        slider(b + 8, SETTING_FIELD(TransRot.z)),
        slider(b + 9, SETTING_FIELD(TransScale.x), 0.01, 100.0),
        slider(b + 10, SETTING_FIELD(TransScale.y), 0.01, 100.0),
        slider(b + 11, SETTING_FIELD(TransScale.z), 0.01, 100.0),
    };
    rows.insert(rows.end(), transform.begin(), transform.end());
}

// The twelve rows of warp slot K, whose group starts at parameter b.
template <int K>
void addWarpGroup(std::vector<SettingField>& rows, int32_t b)
{
    // K is a template argument because the accessors are plain function pointers: a lambda that
    // captured a run-time slot number would not convert to one. Each K gets accessors of its own,
    // and it must be a valid index of warps.
    rows.push_back(choice(b + kWarpStyle, SETTING_FIELD(warps[K].Style)));
    rows.push_back(choice(b + kWarpAxis, SETTING_FIELD(warps[K].Axis)));
    rows.push_back(slider(b + kWarpAmount, SETTING_FIELD(warps[K].Amount)));
    // A parameter value of 100 stands for 50 in the record.
    rows.push_back(slider(b + kWarpLimits, SETTING_FIELD(warps[K].Limits), 0.5, 2.0));
    rows.push_back(slider(b + kWarpSmoothing, SETTING_FIELD(warps[K].Smoothing), 0.01, 100.0));
    rows.push_back(slider(b + kWarpWaveLength, SETTING_FIELD(warps[K].WaveLength)));
    rows.push_back(slider(b + kWarpPropagation, SETTING_FIELD(warps[K].Propagation), 0.01, 100.0));
    rows.push_back(slider(b + kWarpCenterX, SETTING_FIELD(warps[K].Center.x)));
    // Y and Z are counted on from the X centre.
    rows.push_back(slider(b + kWarpCenterX + 1, SETTING_FIELD(warps[K].Center.y)));
    rows.push_back(slider(b + kWarpCenterX + 2, SETTING_FIELD(warps[K].Center.z)));
    rows.push_back(slider(b + kWarpDirection, SETTING_FIELD(warps[K].Direction)));
    rows.push_back(slider(b + kWarpRotation, SETTING_FIELD(warps[K].Rotation)));
}

// The camera and light rows, laid out alike in both plug-ins from the
// Use Comp Camera check box at parameter b.
inline void addCameraAndLights(std::vector<SettingField>& rows, int32_t b)
{
    // Offsets 3, 4, 17 and 18 have no row but still count, so the rows after them keep their
    // distance from b.
    const std::vector<SettingField> cameraAndLights = {
        onOff(b, SETTING_FIELD(UseCompCamera)),
        onOff(b + 1, SETTING_FIELD(UseCompLights)),
        onOff(b + 2, SETTING_FIELD(ShowLights)),
        choice(b + 5, SETTING_FIELD(CameraMode)),
        slider(b + 6, SETTING_FIELD(CameraLens)),
        slider(b + 7, SETTING_FIELD(CameraTumbleLR)),
        slider(b + 8, SETTING_FIELD(CameraTumbleUD)),
        slider(b + 9, SETTING_FIELD(CameraDistance)),
        slider(b + 10, SETTING_FIELD(CameraTarget.x)),
        slider(b + 11, SETTING_FIELD(CameraTarget.y)),
        slider(b + 12, SETTING_FIELD(CameraTarget.z)),
        slider(b + 13, SETTING_FIELD(CameraEye.x)),
        slider(b + 14, SETTING_FIELD(CameraEye.y)),
        slider(b + 15, SETTING_FIELD(CameraEye.z)),
        slider(b + 16, SETTING_FIELD(CameraRoll)),
        color(b + 19, SETTING_FIELD(Light1Color)),
        slider(b + 20, SETTING_FIELD(Light1Intensity)),
        slider(b + 21, SETTING_FIELD(Light1Direction)),
        slider(b + 22, SETTING_FIELD(Light1Elevation)),
        color(b + 23, SETTING_FIELD(Light2Color)),
        slider(b + 24, SETTING_FIELD(Light2Intensity)),
        slider(b + 25, SETTING_FIELD(Light2Direction)),
        slider(b + 26, SETTING_FIELD(Light2Elevation)),
    };
    rows.insert(rows.end(), cameraAndLights.begin(), cameraAndLights.end());
}

}  // namespace setting_rows
