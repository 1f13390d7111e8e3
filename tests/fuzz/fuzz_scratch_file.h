#pragma once
// For fuzz targets whose readers take a path: the bytes go into a scratch
// file of this process (in TMPDIR, else /tmp), removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const std::string& fuzzScratchFile()
{
    static std::string path;
    if (path.empty()) {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/fuzz-input-" + std::to_string(::getpid());
        std::atexit([] { std::remove(fuzzScratchFile().c_str()); });
    }
    return path;
}

// The scratch file holding exactly these bytes; false when it cannot be written.
inline bool writeFuzzScratchFile(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(fuzzScratchFile().c_str(), "wb");
    if (!f)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}
