/*
 * Defines the process-wide scene flags, all zero at program start.
 */
#include "foundation/scene_flags.h"

int32_t sceneVersionFlag = 0;
uint8_t noThumbnailsFlag = 0;
int32_t textThumbnails = 0;
