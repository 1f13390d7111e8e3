#pragma once
// What the host's own text files (compositions, projects) share: splitting a
// line into words, quoted strings, numbers in the C locale, and the error
// record that names the file and the line.
//
// A line holds words separated by blanks or tabs; a word that starts with '"'
// runs to the next '"' that no backslash escapes (\" and \\ inside); a word
// that starts with '#' begins a comment. Lines end with LF; a CR before it is
// dropped.

#include <cstdint>
#include <string>
#include <vector>

// Error numbers of the host's files (printed with the message).
enum HostFileErrorCode {
    kFileUnreadable = 1,
    kFileNotThisKind = 2,
    kFileUnknownKeyword = 3,
    kFileWrongCount = 4,
    kFileBadValue = 5,
    kFileDuplicate = 6,
    kFileTruncated = 7,
    kFileUnknownParameter = 8,
    kFileBadImage = 9,
    kFileRefused = 10,  // the plug-in refused what the file holds
};

struct HostFileError {
    int code = 0;
    std::string message;
    std::string file;
    int line = 0;  // 0: the file as a whole
    // "FILE:LINE: MESSAGE (error CODE)".
    std::string text() const;
};

// Fills the error; answers false.
bool fileError(HostFileError* error, int code, const std::string& file, int line, const std::string& message);

// Splits one line into words; false with a message for an unterminated string.
bool splitWords(const std::string& line, std::vector<std::string>& words, std::string* problem);

// A host file's lines, split into words, after its header line
// "fxhost KIND 1" (the first line with words).
class WordLines {
public:
    WordLines(const std::string& text, const std::string& file) : text_(text), file_(file) {}

    // The header; false with the error when it is not this kind's.
    bool header(const char* kind, HostFileError* error);
    // The next line with words: 1, 0 at the end, -1 with the error for a
    // line that does not split.
    int next(std::vector<std::string>& words, HostFileError* error);
    // The n bytes after the current line and the line end after them; false
    // when the text ends first.
    bool takeBytes(size_t n, std::string* bytes);
    // The error at the current line (or at another); answers false.
    bool fail(HostFileError* error, int code, const std::string& message, int line = -1) const;

    int line() const { return line_; }

private:
    const std::string& text_;
    std::string file_;
    size_t start_ = 0;
    int line_ = 0;
};
// "text" with '"' and '\' escaped.
std::string quoted(const std::string& text);

// Whole-word numbers; false for anything else (no trailing characters, no
// blanks, finite values only).
bool parseWholeDouble(const std::string& word, double* value);
bool parseWholeInt(const std::string& word, int64_t* value);
// The shortest of "%.15g" and "%.17g" that reads back as the same double.
std::string formatNumber(double value);

// The whole file (a regular file of at most 64 MB), or false with the reason
// in *problem. WordLines refuses a line longer than 1 MB, naming it.
bool readWholeFile(const std::string& path, std::string* bytes, std::string* problem);
// path when it is absolute, else folder + '/' + path (folder may be empty).
std::string resolvePath(const std::string& folder, const std::string& path);
// The folder part of a path ("" for a bare name).
std::string folderOf(const std::string& path);
