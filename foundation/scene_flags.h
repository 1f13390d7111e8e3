#pragma once
// Process-wide flags that the document sets and the scene's readers and
// writers test.

#include <cstdint>

// 1 while a scene file of the first file version is read: thumbnails are then
// read with four bytes per pixel. Set by the document's header reader.
extern int32_t sceneVersionFlag;

// While set, image files write no thumbnail.
extern uint8_t noThumbnailsFlag;

// The SaveMode preference: image files write their thumbnails as JPEG data
// in hexadecimal text (1) or as raw JPEG bytes (0).
extern int32_t textThumbnails;
