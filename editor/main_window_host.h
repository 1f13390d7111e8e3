#pragma once
// The document's main set-up window in a top-level window of its own, as a
// host shows it: the top-level window is made first and handed to the
// document's showMainWindow as the owner, which builds the set-up window (or
// takes the one it keeps) and binds it to that window.

#include <memory>

#include "ui/rect.h"
#include "ui/tree_host.h"

class EffectApplication;

// Where the set-up window sits in its top-level window: room for the viewer,
// the tool palette and the bottom row.
inline qvRect mainWindowBounds()
{
    return qvRect(0, 0, 320, 262);
}

// A shown top-level window carrying the document's main set-up window (on
// its default background).
std::unique_ptr<qvTreeHost> hostMainWindow(EffectApplication& document, const char* title);
