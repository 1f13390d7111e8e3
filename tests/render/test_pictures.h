#pragma once
// Small pictures written as uncompressed Targa files, for tests that load
// images by path. Row 0 is the bottom row, as the engine's readers give it.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

struct Rgba8 {
    uint8_t r, g, b, a;
};

// Writes a width x height picture with 3 (no alpha) or 4 channels; pixel(x, y)
// gives each pixel. False when the file cannot be written.
inline bool writeTargaPicture(const std::string& path, int width, int height, int channels,
                              const std::function<Rgba8(int x, int y)>& pixel)
{
    std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  uint8_t(width & 255), uint8_t(width >> 8), uint8_t(height & 255),
                                  uint8_t(height >> 8), uint8_t(channels * 8), uint8_t(channels == 4 ? 8 : 0)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba8 p = pixel(x, y);
            bytes.push_back(p.b);
            bytes.push_back(p.g);
            bytes.push_back(p.r);
            if (channels == 4)
                bytes.push_back(p.a);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A flat colour.
inline bool writeFlatTarga(const std::string& path, int width, int height, Rgba8 colour)
{
    return writeTargaPicture(path, width, height, 3, [&](int, int) { return colour; });
}
