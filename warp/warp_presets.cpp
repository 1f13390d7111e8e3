/*
 * Turns preset names into paths, and passes a WarpUnit through a FileStream to read or write it as
 * keywords. Names of presets go through presetFilePath, which refuses unusable ones before a file
 * is touched; the index name is built here and goes straight to presetPath. scan puts each
 * candidate through a full load before listing it, so a listing reads the preset files whole. scan
 * and save work on the list the caller hands them, and the shared list changes only when a caller
 * passes its result to setNames or edits names() directly.
 */
#include "warp/warp_presets.h"

#include <sys/stat.h>

#include <string>

#include "foundation/binary_file.h"
#include "foundation/diagnostics.h"
#include "foundation/folders.h"
#include "foundation/path_string.h"
#include "foundation/replace_file.h"
#include "foundation/scene_stream.h"
#include "ui/event.h"
#include "warp/warp_unit.h"

namespace WarpPresetLibrary {

namespace {

const char kPresetSuffix[] = ".qtn";
// Must stay the length of kPresetSuffix without its terminating zero: the length limit and the
// suffix stripping in scan both count with it.
const int32_t kSuffixLength = 4;
const int32_t kMaxNameLength = 255;  // of a file name, and of an index line

// A name that can safely become "<name>.qtn" in the preset folder.
bool isUsableName(const char* name)
{
    if (!name || !*name || name[0] == '.')
        return false;
    size_t n = 0;
    // Read as unsigned, since where char is signed the bytes from 0x80 up (UTF-8 letters) would be
    // negative and be refused as control characters.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c, ++n)
        if (*c < 0x20 || *c == 0x7f || *c == '/' || *c == '\\')
            return false;
    // The suffix counts towards the limit: a name of 251 bytes gives 255 and passes, one of 252 is
    // refused.
    return n + kSuffixLength <= static_cast<size_t>(kMaxNameLength);
}

bool presetFilePath(const char* pluginFolder, const char* presetFolder, const char* name, PathString& out)
{
    if (!isUsableName(name))
        return false;
    std::string file = std::string(name) + kPresetSuffix;
    return presetPath(pluginFolder, presetFolder, file.c_str(), out);
}

std::string indexFileName(const char* presetFolder) { return std::string(presetFolder) + ".idx"; }

// Loads the name into a default unit to see that it reads whole and passes
// the check; appends it then. A file that is not there is passed over in
// silence, a damaged one with a warning.
void appendWhenItLoads(const char* pluginFolder, const char* presetFolder, const char* name,
                       GrowArray<TextString>& list, const PresetCheck* check)
{
    WarpUnit unit;
    // The file is read over these values, so a setting it does not mention reaches the fits test
    // with the start unit's value.
    if (check && check->start)
        unit = *check->start;
    // The message buffer is shared, so a load that fails without writing one would otherwise be
    // reported with the text of an earlier failure.
    sceneMessage()[0] = 0;
    const int result = load(pluginFolder, presetFolder, name, unit);
    if (result == -1)
        return;
    if (result == kPresetCut)
        engineWarning("The preset \"%s\" in %s is not listed: the file ends inside a block.", name, presetFolder);
    else if (result == kPresetEmpty)
        engineWarning("The preset \"%s\" in %s is not listed: the file holds no settings.", name, presetFolder);
    else if (result != 0)
        engineWarning("The preset \"%s\" in %s is not listed: %s", name, presetFolder,
                      sceneMessage()[0] ? sceneMessage() : "it does not read.");
    else if (check && check->fits && !check->fits(unit))
        engineWarning("The preset \"%s\" in %s is not listed: it gives values the effect does not take.", name,
                      presetFolder);
    else
        list.append(TextString(name));
}

}  // namespace

bool presetPath(const char* pluginFolder, const char* presetFolder, const char* fileName, PathString& out)
{
    return makerDocumentsPath(out, pluginFolder, nullptr, true) && out.appendComponent(presetFolder) &&
           out.appendComponent(fileName);
}

int scan(const char* pluginFolder, const char* presetFolder, GrowArray<TextString>& list, const PresetCheck* check)
{
    const std::string indexName = indexFileName(presetFolder);
    PathString path;
    if (presetPath(pluginFolder, presetFolder, indexName.c_str(), path)) {
        BinaryFile index(path.text);
        if (index.openRead(512000) == 0) {
            char line[kMaxNameLength + 1];
            while (index.readLine(line, kMaxNameLength) > 0)
                appendWhenItLoads(pluginFolder, presetFolder, line, list, check);
        }
        // The path still names the index file; without its last part it is the preset folder. The
        // result of mkdir is ignored because it fails in the usual case, when the folder exists.
        path.stripFileName();
        ::mkdir(path.text, 0777);
        for (const std::string& entry : sortedFolderEntries(path.text)) {
            std::string name = entry.substr(0, kMaxNameLength);
            if (name[0] == '.' || name == indexName)
                continue;
            // "wave.qtn" becomes "wave". An entry without the suffix, say "notes", keeps its name,
            // and load then looks for "notes.qtn", so a stray file is passed over silently when no
            // such preset exists.
            if (name.size() > static_cast<size_t>(kSuffixLength) &&
                name.compare(name.size() - kSuffixLength, kSuffixLength, kPresetSuffix) == 0)
                name.resize(name.size() - kSuffixLength);
            if (!contains(list, TextString(name.c_str(), static_cast<int32_t>(name.size()))))
                appendWhenItLoads(pluginFolder, presetFolder, name.c_str(), list, check);
        }
    }
    // Also reached when the path could not be had; the list is then simply left as it came.
    return 1;
}

GrowArray<TextString>& names()
{
    static GrowArray<TextString> list;
    return list;
}

void setNames(const GrowArray<TextString>& list)
{
    GrowArray<TextString>& kept = names();
    // Passing names() itself would otherwise empty the source before it is copied.
    if (&list == &kept)
        return;
    // The elements keep their blocks, so the texts reuse them where they fit.
    kept.count = 0;
    for (const TextString& name : list)
        kept.append(name);
}

bool contains(const GrowArray<TextString>& list, const TextString& name)
{
    for (const TextString& entry : list)
        if (entry.equals(name))
            return true;
    return false;
}

bool exists(const char* pluginFolder, const char* presetFolder, const char* name)
{
    PathString path;
    if (!presetFilePath(pluginFolder, presetFolder, name, path))
        return false;
    BinaryFile file(path.text);
    // Tells nothing of the content: a damaged preset exists here although scan leaves it out.
    return file.openRead(512000) == 0;
}

int load(const char* pluginFolder, const char* presetFolder, const char* name, WarpUnit& unit)
{
    PathString path;
    if (!presetFilePath(pluginFolder, presetFolder, name, path))
        return -1;
    BinaryFile file(path.text);
    if (file.openRead(512000) != 0)
        return -1;
    FileStream stream(&unit);
    stream.setInput(&file);
    // Taken before the unit is pushed, so the loop runs for as long as the unit is still on the
    // stream.
    int32_t depth = stream.depth();
    stream.pushObject(&unit);
    bool read = false;
    while (stream.depth() > depth && stream.isOpen()) {
        int result = stream.processNextCommand();
        // With a starting depth of 0 the unit sits at 1: an end met at depth 1 is a proper one, at
        // 2 a block was still open.
        if (result == -3)  // the end of the file: outside the unit's blocks only
            return stream.depth() > depth + 1 ? kPresetCut : read ? 0 : kPresetEmpty;
        // Commands before the failing one have already been read into the unit, so a caller that
        // must keep its settings loads into a spare unit, as appendWhenItLoads does.
        if (result != 0)
            return result;
        read = true;
    }
    return 0;
}

int save(const char* pluginFolder, const char* presetFolder, const char* name, WarpUnit& unit, bool rewriteIndex,
         const GrowArray<TextString>* list)
{
    if (name && *name) {
        PathString path;
        // Stays -1 when the name is refused, so an unusable name gives the same message as a
        // failed write.
        int result = -1;
        if (presetFilePath(pluginFolder, presetFolder, name, path)) {
            result = writeFileReplacing(path.text, [&unit](BinaryFile& file) {
                FileStream stream(&unit);
                stream.setOutput(&file);
                return unit.writeKeywords(stream);
            });
        }
        // Returns before the index is touched, so a failed preset leaves the old index in place.
        if (result != 0) {
            showAttention("Error while saving preset. Try a different name.");
            return result;
        }
    }
    // The list is written as given; the name just saved is not added to it here, so the caller
    // puts it in first.
    if (rewriteIndex && list) {
        PathString path;
        const std::string indexName = indexFileName(presetFolder);
        int result = -1;
        if (presetPath(pluginFolder, presetFolder, indexName.c_str(), path)) {
            result = writeFileReplacing(path.text, [list](BinaryFile& file) {
                for (const TextString& entry : *list) {
                    // A short write counts as a failure. "wave" goes out as 4 bytes and a newline,
                    // without a terminating zero.
                    bool written = file.write(entry.data, static_cast<size_t>(entry.count)) ==
                                       static_cast<size_t>(entry.count) &&
                                   file.write("\n", 1) == 1;
                    if (!written)
                        return -1;
                }
                return 0;
            });
        }
        // The preset written above stays on disk even when the index fails.
        if (result != 0) {
            showAttention("Error while saving index file.");
            return result;
        }
    }
    return 0;
}

}  // namespace WarpPresetLibrary
