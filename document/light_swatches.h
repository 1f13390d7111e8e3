#pragma once
// The two lighting libraries. LumoLightStyle is the swatch of one light (the
// LightX its name entry points to; the light bin's lights live in the scene
// manager's light-bin scene) and LumoLightManager its five-row bin, which also
// keeps and restores the first seven lights of the current scene around the
// set-up window. LumoLightingStyle is a whole lighting set-up: a scene of
// lights that the swatch owns and names after itself; applying it gives the
// lights of a scene the settings of its lights, index by index.
// LumoLightingStyleManager is its one-row bin.

#include <cstdint>

#include "document/swatch_item.h"

class LightX;

class LumoLightStyle : public SwatchItem {
public:
    static const char kFreshName[];  // "New Light."

    // A fresh swatch: a unique name from "New Light." made safe as a file
    // name, with no light behind it (in the default name registry).
    explicit LumoLightStyle(SceneX* owner);
    // A copy of a swatch that stands for a light (else "bad allocation"): its
    // thumbnail, and its light copied into the owner (copy mode) under the
    // name ("New Light." when empty).
    LumoLightStyle(SceneX* owner, LumoLightStyle& source, const char* name, int32_t copyMode);
    // A swatch of the light; a light of another scene is copied into the
    // owner under its own name first (copy mode).
    LumoLightStyle(SceneX* owner, LightX* light, int32_t copyMode);
    // Lets go of its light's keep flag.
    ~LumoLightStyle() override;

    // -1 without light; else the thumbnail and a scratch scene holding a copy
    // of the light.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoLightStyle"; }
    // The preview balls lit by the light alone.
    qvBitmap* renderThumbnail(int32_t width, int32_t height) override;
    bool hasMissingMedia() override { return false; }
    void collectMissingMedia(GrowArray<ImageFile*>& files) override { files.count = 0; }

    // The light behind the name, or null.
    LightX* light() const;

private:
    void registerLightKeywords();
    static int nameKeyword(SceneStream& stream, KeywordObject* object);
};

class LumoLightingStyle : public SwatchItem {
public:
    static const char kFreshName[];  // "New Lighting Style."
    static const int32_t kThumbnailWidth = 110;
    static const int32_t kThumbnailHeight = 73;

    // A fresh swatch named uniquely from "New Lighting Style." (file-safe).
    // With a source scene it gets a lighting scene of its name holding a copy
    // of each of the source's lights, enabled or not as they are, and a
    // thumbnail of the document scene.
    LumoLightingStyle(SceneX* owner, SceneX* lightSource);
    // A copy of a swatch: its description and thumbnail, the given name
    // (made unique in the owner; fresh when empty) and a lighting scene with
    // copies of the source's lights (copy mode).
    LumoLightingStyle(SceneX* owner, LumoLightingStyle& source, const char* name, int32_t copyMode);
    // Deletes the lighting scene.
    ~LumoLightingStyle() override;

    // -1 without lighting scene; else the thumbnail, the description and the
    // lighting scene.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoLightingStyle"; }
    // False when an object of the owner holds the name; else the swatch and
    // its lighting scene take it.
    bool rename(const char* newName) override;
    // The document scene as it looks now over the view's background colour.
    qvBitmap* renderThumbnail(int32_t width, int32_t height) override;
    bool hasMissingMedia() override { return false; }
    void collectMissingMedia(GrowArray<ImageFile*>& files) override { files.count = 0; }
    virtual SceneX* content() const { return lightingScene_; }

    // Takes the scene (owned; one it had before is deleted); the swatch is
    // named after it.
    void setLightingScene(SceneX* scene);

    char description[kDescriptionSize] = {};

private:
    void registerLightingKeywords();
    // A lighting scene of the swatch's name with a copy of each light of the
    // source (copy mode), enabled or not as the source's.
    void copyLightsOf(SceneX* source, int32_t copyMode);
    static int nameKeyword(SceneStream& stream, KeywordObject* object);
    static int descriptionKeyword(SceneStream& stream, KeywordObject* object);
    static int beginKeyword(SceneStream& stream, KeywordObject* object);

    SceneX* lightingScene_ = nullptr;  // owned
};

class LumoLightManager {
public:
    // The lights kept and restored around the set-up window.
    static const int32_t kMaxLights = 7;

    LumoLightManager() : bin(SwatchBin::kManyRows) {}
    LumoLightManager(const LumoLightManager&) = delete;
    LumoLightManager& operator=(const LumoLightManager&) = delete;

    // Deletes every swatch.
    void clear() { bin.clear(); }
    // Deletes swatches (the marked ones only when asked) with the lights they
    // stand for, and their files when asked; with deleteFiles the bin is
    // closed up and the index rewritten.
    void removeSwatches(bool markedOnly, bool deleteFiles);
    // The scene's lights of the current scene's first seven lights' names (or
    // copies made there) take their settings.
    void stashLights(SceneX* scene);
    // The current scene's first seven lights take the settings of the given
    // scene's lights of the same index (a disabled one disables); lights past
    // the seventh are deleted.
    void restoreLights(SceneX* scene);

    SwatchBin bin;
};

class LumoLightingStyleManager {
public:
    LumoLightingStyleManager() : bin(SwatchBin::kOneRow) {}
    LumoLightingStyleManager(const LumoLightingStyleManager&) = delete;
    LumoLightingStyleManager& operator=(const LumoLightingStyleManager&) = delete;

    // The scene's lights take the style's lights' settings index by index,
    // keeping their names and count (one undo step). False without swatch,
    // scene or lighting scene, and when the style has fewer lights than the
    // scene (names the style's lights took by then stay).
    bool applyToScene(SwatchItem* swatch, SceneX* scene);

    SwatchBin bin;
};

// The current document's light and lighting-style managers, or null.
LumoLightManager* currentLightManager();
LumoLightingStyleManager* currentLightingStyleManager();
