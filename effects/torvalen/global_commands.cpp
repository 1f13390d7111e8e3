/*
 * Answers the about and global set-up commands. Set-up prepares the preset folder, keeps the
 * plug-in's file name and reports version and flags to the host; the about text later reads that
 * name back when Shift is held.
 */
#include "effects/torvalen/global_commands.h"

#include <cstdio>
#include <string>

#include "effects/torvalen/front_end.h"
#include "foundation/c_locale.h"
#include "foundation/folders.h"
#include "platform/win/win_api.h"

char pluginFileName[260] = "";

namespace {

// The plug-in file's version (major, minor, release); the files carry no
// version resource here.
constexpr int kFileVersion[3] = {1, 0, 0};

constexpr const char* kBuildNumber = "113";

}  // namespace

PF_Err doAbout(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock&, void*)
{
    // Large enough for three ints of up to 11 characters each, two dots and the terminator, 36
    // bytes in all.
    char version[40];
    formatInCLocale(version, sizeof version, "%d.%d.%d", kFileVersion[0], kFileVersion[1], kFileVersion[2]);
    char line[256];
    formatInCLocale(line, sizeof line, activeFrontEnd().aboutLine, version);
    std::string text = line;
    text += "\r\rKestrine 3D effects.\rCopyright Kestrine. All rights reserved.";
    // The high bit tells that Shift is down at this moment; the other bits are masked off.
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000) {
        text += "\r\rPlug-in Name: ";
        text += pluginFileName;
        text += "\r\rBuild Number: ";
        text += kBuildNumber;
    }
    // The field holds 256 bytes with its terminator.
    if (text.size() > sizeof out_data->return_msg - 1)
        text.resize(sizeof out_data->return_msg - 1);
    // This sprintf is given no buffer size, so the cut above has to come first.
    in_data->utils->ansi.sprintf(out_data->return_msg, "%s", text.c_str());
    return PF_Err_NONE;
}

PF_Err doGlobalSetup(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef**, PF_LayerDef*, SequenceLock&, void*)
{
    setUpPresetsFolder(activeFrontEnd().product);

    char path[260] = {};
    in_data->utils->get_platform_data(in_data->effect_ref, PF_PlatData_EXE_FILE_PATH, path);
    path[sizeof path - 1] = '\0';
    const char* name = path;
    // Ends just past the last separator, so "C:\Fx\A.aex" gives "A.aex"; a path without separators
    // is kept whole.
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    std::snprintf(pluginFileName, sizeof pluginFileName, "%s", name);

    out_data->my_version = kEffectVersion;
    out_data->out_flags = kEffectOutFlags;
    if (hostAtLeast12_10)
        out_data->out_flags2 = kEffectOutFlags2;
    return PF_Err_NONE;
}
