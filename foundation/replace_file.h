#pragma once
// Replacing a file whole: the new contents go into a temporary file beside the
// target (a dot name, so that folder listings of presets and libraries skip
// it), which is renamed over the target only when every byte is on the disk.
// A failed write therefore leaves the old file as it was and no temporary
// file behind.

#include <functional>

class BinaryFile;

// `fill` writes the contents into the open temporary file and answers 0 or an
// error. Answers 0 when the target now holds what fill wrote; fill's non-zero
// answer; or -1 when the temporary file cannot be made, written or renamed.
int writeFileReplacing(const char* path, const std::function<int(BinaryFile&)>& fill);
