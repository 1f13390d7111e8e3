#pragma once
// The warp preset library: named WarpUnit settings kept as files in a
// plug-in's preset folder (Documents/Kestrine/<plug-in>/<preset folder>), one
// "<name>.qtn" file of the unit's bare keyword lines per preset, and an index
// "<preset folder>.idx" of names, one a line, read first when the presets are
// listed. The list of the preset popup is one process-wide name list.
//
// Every operation takes the plug-in folder name and the preset folder name:
// "Torvalen" and "Torvalen Presets" for the first plug-in, "Quessary" and
// "Quessary Presets" for the second.
//
// A preset name names a file: one that is empty, begins with '.', holds '/',
// '\' or a control character, or is too long for a file name is never turned
// into a path.

#include <cstdint>
#include <functional>

#include "foundation/grow_array.h"
#include "foundation/text_string.h"

class PathString;
class WarpUnit;

namespace WarpPresetLibrary {

// The full path of a file in the preset folder; makes the maker and plug-in
// folders when missing (not the preset folder). False when the path cannot be
// had or would not fit.
bool presetPath(const char* pluginFolder, const char* presetFolder, const char* fileName, PathString& out);

// What a listed preset must give the effect: loaded over `start` (a
// default unit when none), the unit must pass `fits`.
struct PresetCheck {
    const WarpUnit* start = nullptr;
    std::function<bool(WarpUnit& unit)> fits;
};

// Appends the names of the presets that load without error (and that the
// check, when given, accepts): the index's names in its order, then the
// folder's ".qtn" files not listed yet, in name order. A preset file that
// opens but holds no settings, does not load whole or fails the check is
// passed over with a warning on the engine's channel. Makes the preset
// folder when missing. Answers 1.
int scan(const char* pluginFolder, const char* presetFolder, GrowArray<TextString>& list,
         const PresetCheck* check = nullptr);

// The process-wide name list, and its replacement by a copy of a list.
GrowArray<TextString>& names();
void setNames(const GrowArray<TextString>& list);

// True when the list holds exactly this name (same length, same bytes).
bool contains(const GrowArray<TextString>& list, const TextString& name);

// True when the name's preset file can be opened for reading.
bool exists(const char* pluginFolder, const char* presetFolder, const char* name);

// Reads the name's preset file into the unit: -1 when the file does not open
// (or the name is not usable), kPresetCut when the file ends inside one of
// its blocks, kPresetEmpty when it holds no settings, else 0 or the first
// non-zero result of the command reader, whose message (naming the command
// and the byte) stays in sceneMessage(). Nothing is shown.
constexpr int kPresetCut = -2;
constexpr int kPresetEmpty = -4;
int load(const char* pluginFolder, const char* presetFolder, const char* name, WarpUnit& unit);

// Writes the unit into the name's preset file (nothing for an empty name);
// with rewriteIndex and a list, writes the list as the index. Each file is
// replaced whole or not at all; a failure is shown in the attention box
// ("Error while saving preset. Try a different name.", "Error while saving
// index file.") and answered with a non-zero code. 0 on success.
int save(const char* pluginFolder, const char* presetFolder, const char* name, WarpUnit& unit, bool rewriteIndex,
         const GrowArray<TextString>* list);

}  // namespace WarpPresetLibrary
