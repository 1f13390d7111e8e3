#pragma once
// The module handle of the file that holds this code: the toolkit loads the
// plug-in's own cursors, bitmaps and dialogs through it.

#include "platform/win/win_types.h"

// The load address (module handle) of the plug-in file, or of the program
// when the engine is linked into one; null when it cannot be found.
HMODULE ownModuleHandle();
