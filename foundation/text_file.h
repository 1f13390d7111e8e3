#pragma once
// Reading a whole file that a user named, within bounds: only a regular file
// is opened (a folder, a FIFO or a device is refused at once, never waited
// on), and one larger than the caller's cap is refused before anything is
// read. The readers of such text then hold each line to kMaxTextLine and
// name the line that is longer.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kMaxTextLine = size_t(1) << 20;        // 1 MB a line
constexpr int64_t kMaxTextFile = int64_t(64) << 20;     // 64 MB a file

// The whole file into *bytes; false with the reason ("not a regular file",
// "larger than 64 MB", errno's text) in *problem.
bool readBoundedFile(const std::string& path, int64_t maxBytes, std::string* bytes, std::string* problem);

// The problem a line of more than kMaxTextLine bytes gives.
std::string overlongLineProblem();
