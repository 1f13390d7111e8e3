#pragma once
// The document's text and track managers. Neither holds data of its own in
// this system, and neither is written to scene or preferences files. The
// track manager is where the editor's tools and the undo ask for animation
// tracks and report frame changes: it answers the current scene's current
// frame, reports no tracks and lets the hooks pass.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"

class NamedObject;

class LumoTextManager : public KeywordObject {
public:
    LumoTextManager() = default;
    ~LumoTextManager() override = default;

    int writeKeywords(SceneStream&) override { return 0; }
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoTextManager"; }
};

class LumoTrackManager : public KeywordObject {
public:
    LumoTrackManager() = default;
    ~LumoTrackManager() override = default;

    int writeKeywords(SceneStream&) override { return 0; }
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoTrackManager"; }

    // The current frame of the document's current scene; 0 without one.
    int32_t currentFrame() const;
    // Sets the caller's list up empty (no block, step 10): no tracks.
    void trackList(GrowArray<NamedObject*>& list) const;
    int updateTracks(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
    int frameChanged(int32_t) { return 0; }
    int refresh() { return 0; }

    // The manager's own record; nothing reads it in this system.
    int32_t state = 0;
    GrowArray<NamedObject*> lists[3];
    uint8_t flag = 0;
    int32_t values[2] = {0, 0};
    uint8_t active = 1;
};
