/*
 * Reads a project's text into a Project and writes one back with the same keywords. read takes one
 * line of words at a time, picks a branch by the first word and stops at the first error.
 * Parameter numbers are checked here for form and count only, as no plug-in's declarations are at
 * hand to give their ranges. openProject and saveProject add the file around the two.
 */
#include "host/project_file.h"

#include <algorithm>

#include "foundation/binary_file.h"
#include "foundation/replace_file.h"

namespace {

// Zero is allowed here; a composition layer refuses it separately. The range test precedes the
// cast to 32 bits, and id is set only on success.
bool parseId(const std::string& word, int32_t* id)
{
    int64_t v;
    if (!parseWholeInt(word, &v) || v < 0 || v > INT32_MAX)
        return false;
    *id = int32_t(v);
    return true;
}

// Reads the words from index from to the last. After false, values may hold the numbers that came
// before the bad one.
bool parseValues(const std::vector<std::string>& words, size_t from, std::vector<double>* values)
{
    values->clear();
    for (size_t i = from; i < words.size(); ++i) {
        double v;
        if (!parseWholeDouble(words[i], &v))
            return false;
        values->push_back(v);
    }
    return true;
}

// Puts a space before each number, so that the result can directly follow an id or a frame.
std::string joinValues(const std::vector<double>& values)
{
    std::string out;
    for (double v : values)
        out += " " + formatNumber(v);
    return out;
}

}  // namespace

// Start with a fresh Project: fields already filled count as given, so a second read into the same
// object reports a duplicate. After false the object keeps whatever was read before the error.
bool Project::read(const std::string& text, const std::string& filePath, HostFileError* error)
{
    path = filePath;
    WordLines lines(text, filePath);
    if (!lines.header("project", error))
        return false;
    std::vector<std::string> words;
    int got;
    while ((got = lines.next(words, error)) > 0) {
        const std::string& key = words[0];
        if (key == "effect" || key == "comp") {
            // An empty name is refused because an empty field means "not given yet" in the
            // duplicate test below.
            if (words.size() != 2 || words[1].empty())
                return lines.fail(error, kFileWrongCount, "\"" + key + "\" takes one name");
            std::string& field = key == "effect" ? matchName : comp;
            if (!field.empty())
                return lines.fail(error, kFileDuplicate, "\"" + key + "\" is given twice");
            field = words[1];
            if (key == "comp")
                compLine = lines.line();
        } else if (key == "value" || key == "key") {
            // Index of the first number, which gives "value" 3 to 5 words and "key" 4 to 6: "key 7
            // 12 0.5" is id 7, frame 12 and one number.
            size_t first = key == "value" ? 2 : 3;
            int32_t id;
            if (words.size() < first + 1 || words.size() > first + 3)
                return lines.fail(error, kFileWrongCount,
                                  key == "value" ? "\"value\" takes an id and one to three numbers"
                                                 : "\"key\" takes an id, a frame and one to three numbers");
            if (!parseId(words[1], &id))
                return lines.fail(error, kFileBadValue, "a parameter id is a whole number from 0");
            std::vector<double> numbers;
            if (!parseValues(words, first, &numbers))
                return lines.fail(error, kFileBadValue, "a value is a number");
            // Looked up before values[id] adds an entry, so found tells what earlier lines gave. A
            // parameter has either one static value or keys, and each branch refuses the other
            // kind.
            auto found = values.find(id);
            if (key == "value") {
                if (found != values.end())
                    return lines.fail(error, kFileDuplicate, "parameter " + words[1] + " has a value or keys already");
                ProjectValue& v = values[id];
                v.line = lines.line();
                v.values = numbers;
                continue;
            }
            double frame;
            if (!parseWholeDouble(words[2], &frame) || frame < -1e9 || frame > 1e9)
                return lines.fail(error, kFileBadValue, "a key's frame is a number");
            if (found != values.end() && !found->second.values.empty())
                return lines.fail(error, kFileDuplicate, "parameter " + words[1] + " has a static value already");
            ProjectValue& v = values[id];
            // The line kept is that of the first key read, which need not be the earliest frame.
            if (v.keys.empty())
                v.line = lines.line();
            // Comparing with one key is enough, as the keys already kept passed this same test.
            if (!v.keys.empty() && v.keys[0].values.size() != numbers.size())
                return lines.fail(error, kFileWrongCount, "the keys of one parameter differ in size");
            // Keeps the keys sorted by frame whatever their order in the file. With keys at 0 and
            // 10, frame 5 finds the key at 10 and goes in before it; a second 10 finds its equal
            // and is refused.
            auto at = std::lower_bound(v.keys.begin(), v.keys.end(), frame,
                                       [](const ProjectKey& k, double f) { return k.frame < f; });
            if (at != v.keys.end() && at->frame == frame)
                return lines.fail(error, kFileDuplicate, "two keys at one frame");
            v.keys.insert(at, ProjectKey{frame, numbers});
        } else if (key == "layer") {
            int32_t id;
            if (words.size() != 4 || !parseId(words[1], &id))
                return lines.fail(error, kFileWrongCount,
                                  "\"layer\" takes an id, then comp and a layer id or file and a file name");
            if (layers.count(id))
                return lines.fail(error, kFileDuplicate, "layer " + words[1] + " is bound twice");
            ProjectLayer binding;
            binding.line = lines.line();
            if (words[2] == "comp") {
                // Zero is refused because write takes a compLayer of 0 to mean a binding to a
                // file.
                if (!parseId(words[3], &binding.compLayer) || binding.compLayer == 0)
                    return lines.fail(error, kFileBadValue, "a composition layer id is from 1");
            } else if (words[2] == "file" && !words[3].empty()) {
                binding.file = words[3];
            } else {
                return lines.fail(error, kFileBadValue, "a layer is bound to comp N or file NAME");
            }
            layers[id] = binding;
        } else if (key == "flat") {
            int64_t size;
            if (words.size() != 2 || !parseWholeInt(words[1], &size) || size < 0)
                return lines.fail(error, kFileWrongCount, "\"flat\" takes a byte count");
            if (hasFlat)
                return lines.fail(error, kFileDuplicate, "the flattened data is given twice");
            // Noted before the bytes are taken, so it is the line of the keyword itself.
            flatLine = lines.line();
            if (!lines.takeBytes(size_t(size), &flat))
                return lines.fail(error, kFileTruncated,
                                  "the flattened data is shorter than its byte count or lacks its closing line end");
            hasFlat = true;
        } else {
            return lines.fail(error, kFileUnknownKeyword, "unknown keyword \"" + key + "\"");
        }
    }
    // next was handed the error, so only the result is passed on.
    if (got < 0)
        return false;
    if (matchName.empty())
        return lines.fail(error, kFileWrongCount, "the project names no effect", 0);
    return true;
}

// An empty comp is left out, since read would refuse an empty name. A parameter gives one value
// line, or one key line for each of its keys in frame order.
std::string Project::write() const
{
    std::string out = "fxhost project 1\neffect " + quoted(matchName) + "\n";
    if (!comp.empty())
        out += "comp " + quoted(comp) + "\n";
    for (const auto& entry : values) {
        const std::string id = std::to_string(entry.first);
        if (entry.second.keys.empty()) {
            out += "value " + id + joinValues(entry.second.values) + "\n";
            continue;
        }
        for (const ProjectKey& k : entry.second.keys)
            out += "key " + id + " " + formatNumber(k.frame) + joinValues(k.values) + "\n";
    }
    for (const auto& entry : layers) {
        out += "layer " + std::to_string(entry.first);
        if (entry.second.compLayer)
            out += " comp " + std::to_string(entry.second.compLayer) + "\n";
        else
            out += " file " + quoted(entry.second.file) + "\n";
    }
    // The count covers the data alone; the line end after it is the closing one that read asks
    // for. Five bytes give "flat 5", a line end, the five bytes and another line end.
    if (hasFlat)
        out += "flat " + std::to_string(flat.size()) + "\n" + flat + "\n";
    return out;
}

bool openProject(const std::string& path, Project* project, HostFileError* error)
{
    std::string text, problem;
    if (!readWholeFile(path, &text, &problem))
        return fileError(error, kFileUnreadable, path, 0, "cannot read the project: " + problem);
    return project->read(text, path, error);
}

bool saveProject(const std::string& path, const Project& project, std::string* problem)
{
    const std::string text = project.write();
    // A short write makes the callback return -1, and a result other than 0 is reported as a
    // failure.
    int result = writeFileReplacing(path.c_str(), [&](BinaryFile& file) {
        return file.write(text.data(), text.size()) == text.size() ? 0 : -1;
    });
    if (result != 0) {
        *problem = "the file could not be written";
        return false;
    }
    return true;
}
