#pragma once
// MediaEntry: one image file opened for the engine, held as a summed-area
// texture. Movies are not available on this platform: an entry for a file
// that no still-image reader takes has no texture.

class SummedAreaTexture;

class MediaEntry {
public:
    explicit MediaEntry(const char* path);
    ~MediaEntry();
    MediaEntry(const MediaEntry&) = delete;
    MediaEntry& operator=(const MediaEntry&) = delete;

    char* name = nullptr;                   // the path it was opened from
    SummedAreaTexture* texture = nullptr;   // null when the file could not be read
};
