/*
 * Reads and writes the small text formats of the host: the reader walks one in-memory text by
 * line, splitting each line into words, and free functions convert words, numbers and paths. A
 * caller runs header() first, then next() until it answers 0 or -1, with takeBytes() in between
 * for raw blocks. These share one read position and one line counter, so errors name the line last
 * read. The reader only refers to the text, which must outlive it.
 */
#include "host/host_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/c_locale.h"
#include "foundation/text_file.h"

std::string HostFileError::text() const
{
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line);
    return out + ": " + message + " (error " + std::to_string(code) + ")";
}

bool fileError(HostFileError* error, int code, const std::string& file, int line, const std::string& message)
{
    error->code = code;
    error->file = file;
    error->line = line;
    error->message = message;
    return false;
}

bool WordLines::header(const char* kind, HostFileError* error)
{
    std::vector<std::string> words;
    int got = next(words, error);
    if (got < 0)
        return false;
    if (got == 0)
        return fail(error, kFileNotThisKind, "the file is empty", 0);
    if (words.size() != 3 || words[0] != "fxhost" || words[1] != kind || words[2] != "1")
        return fail(error, kFileNotThisKind,
                    std::string("not a ") + kind + " file (the first line must be \"fxhost " + kind + " 1\")");
    return true;
}

// Lines without words are skipped but still counted, so line numbers match what an editor shows.
int WordLines::next(std::vector<std::string>& words, HostFileError* error)
{
    std::string problem;
    while (start_ < text_.size()) {
        size_t end = text_.find('\n', start_);
        if (end == std::string::npos)
            end = text_.size();
        ++line_;
        // Checked before the line is copied; line_ has already moved on, so the error names the
        // overlong line itself.
        if (end - start_ > kMaxTextLine) {
            fail(error, kFileBadValue, overlongLineProblem());
            return -1;
        }
        const std::string line = text_.substr(start_, end - start_);
        // For a last line without LF this lands one past the end of the text, so a position beyond
        // the size is a normal end state.
        start_ = end + 1;
        if (!splitWords(line, words, &problem)) {
            fail(error, kFileBadValue, problem);
            return -1;
        }
        if (!words.empty())
            return 1;
    }
    return 0;
}

bool WordLines::takeBytes(size_t n, std::string* bytes)
{
    // The first test keeps the subtraction from wrapping. The second also guarantees that the byte
    // after the block exists, so a block ending the text without LF is refused.
    if (start_ >= text_.size() || n >= text_.size() - start_ || text_[start_ + n] != '\n')
        return false;
    *bytes = text_.substr(start_, n);
    // Line ends inside the block count too: the five bytes of "ab", LF, "cd" advance the counter
    // by 2.
    line_ += int(std::count(bytes->begin(), bytes->end(), '\n')) + 1;
    start_ += n + 1;
    return true;
}

bool WordLines::fail(HostFileError* error, int code, const std::string& message, int line) const
{
    return fileError(error, code, file_, line < 0 ? line_ : line, message);
}

bool splitWords(const std::string& line, std::vector<std::string>& words, std::string* problem)
{
    words.clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                // A backslash before anything else stays in the word as it is.
                if (d == '\\' && i < n && (line[i] == '"' || line[i] == '\\'))
                    d = line[i++];
                word += d;
            }
            if (!closed) {
                *problem = "a quoted string does not end on its line";
                return false;
            }
        } else {
            // Quotes and '#' are ordinary characters inside a bare word: a#b is one word.
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        // An empty quoted string still counts as a word.
        words.push_back(word);
    }
    return true;
}

std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool parseWholeDouble(const std::string& word, double* value)
{
    if (word.empty() || word.size() > 64 || std::isspace(static_cast<unsigned char>(word[0])))
        return false;
    char* end = nullptr;
    double v = parseDouble(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

bool parseWholeInt(const std::string& word, int64_t* value)
{
    if (word.empty() || word.size() > 19)
        return false;
    size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
    // A lone sign has no digits.
    if (i == word.size())
        return false;
    int64_t v = 0;
    for (size_t k = i; k < word.size(); ++k) {
        if (word[k] < '0' || word[k] > '9')
            return false;
        v = v * 10 + (word[k] - '0');
    }
    *value = word[0] == '-' ? -v : v;
    return true;
}

std::string formatNumber(double value)
{
    char text[40];
    formatInCLocale(text, sizeof text, "%.15g", value);
    // 0.1 survives 15 digits, but 0.1 + 0.2 would come back as 0.3 and so gets 17.
    if (parseDouble(text, nullptr) != value)
        formatInCLocale(text, sizeof text, "%.17g", value);
    // Negative zero compares equal to zero above, so its sign is dropped here.
    if (std::strcmp(text, "-0") == 0)
        return "0";
    return text;
}

bool readWholeFile(const std::string& path, std::string* bytes, std::string* problem)
{
    return readBoundedFile(path, kMaxTextFile, bytes, problem);
}

std::string resolvePath(const std::string& folder, const std::string& path)
{
    if (path.empty() || path[0] == '/' || folder.empty())
        return path;
    return folder + "/" + path;
}

std::string folderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // "/a" gives "/", because an empty folder would make resolvePath leave names relative.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
