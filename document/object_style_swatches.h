#pragma once
// The object-style library: LumoObjectStyle, the swatch of one ObjectXStyle
// of its owner scene (the style its name entry points to) with a picture, a
// description and a flag that says the picture is out of date, and
// LumoObjectStyleManager, the document's one-row bin of such swatches with
// the commands that give a swatch's style to objects. While a swatch stands
// for a style that style is kept from the scene's purge.

#include <cstdint>

#include "document/swatch_item.h"

class ObjectXStyle;
class qvRect;

class LumoObjectStyle : public SwatchItem {
public:
    static const char kFreshName[];  // "New Object Style."
    static const char kPreviewStyleName[];  // "tempStyle", the copy on the sample object
    static const float kPreviewBackground[3];
    // Pictures of this width are older ones, cut to the current size on reading.
    static const int32_t kOldThumbnailWidth = 110;
    static const int32_t kThumbnailWidth = 64;
    static const int32_t kThumbnailHeight = 73;
    // The anti-alias code of a picture of the document scene.
    static const int32_t kThumbnailAntiAlias = 6;

    // A fresh swatch: a unique name from "New Object Style." made safe as a
    // file name, with no style behind it.
    explicit LumoObjectStyle(SceneX* owner);
    // A copy of a swatch that stands for a style (else "bad allocation"):
    // its scene flag, description and thumbnail, and its style copied into
    // the owner (copy mode, with its profiles and materials) under the name
    // ("New Object Style." when empty).
    LumoObjectStyle(SceneX* owner, LumoObjectStyle& source, const char* name, int32_t copyMode);
    // Lets go of its style's keep flag.
    ~LumoObjectStyle() override;

    // -1 without style; else the thumbnail, the description and both flags,
    // and a scratch scene holding a copy of the style.
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoObjectStyle"; }
    // The style on the preview object, or (useDefaultScene 0) the document
    // scene as it looks now, over the view's background colour.
    qvBitmap* renderThumbnail(int32_t width, int32_t height) override;
    bool hasMissingMedia() override;
    void collectMissingMedia(GrowArray<ImageFile*>& files) override;
    // The style behind the name, or null.
    virtual ObjectXStyle* content() const;
    // A picture of the older width is replaced by its middle at the current
    // size (at the end of a swatch block, and after a library file).
    void cutOldThumbnail();

    char description[kDescriptionSize] = {};
    uint8_t needsUpdate = 0;      // the style changed in the scene since the picture was made
    uint8_t useDefaultScene = 1;  // 1 the preview object, 0 the document scene

private:
    void registerObjectStyleKeywords();
    static int nameKeyword(SceneStream& stream, KeywordObject* object);
    static int descriptionKeyword(SceneStream& stream, KeywordObject* object);
    static int useDefaultSceneKeyword(SceneStream& stream, KeywordObject* object);
    static int needsUpdateKeyword(SceneStream& stream, KeywordObject* object);
    static int endKeyword(SceneStream& stream, KeywordObject* object);
};

class LumoObjectStyleManager {
public:
    LumoObjectStyleManager() : bin(SwatchBin::kOneRow) {}
    LumoObjectStyleManager(const LumoObjectStyleManager&) = delete;
    LumoObjectStyleManager& operator=(const LumoObjectStyleManager&) = delete;

    // The first swatch of exactly that name learns that its picture is out
    // of date.
    void markForUpdate(const char* styleName);
    // The swatch's style given to every selected extruded object (each its
    // own copy unless shared); false without swatch or style, or when no
    // object took it.
    bool applyToSelection(SwatchItem* swatch, bool shared);
    // The swatch's style given to the extruded object under the point
    // (pixels of the view, y from the bottom) picked through "dflt_cam", with
    // an undo step. True when the object took it.
    bool dropOnView(SwatchItem* swatch, int32_t x, int32_t y, const qvRect& view);
    // Takes swatches out of the library (the marked ones only when asked)
    // and deletes them, with their files when asked; the scene keeps the
    // styles its objects use. With deleteFiles the bin is closed up and the
    // index rewritten.
    void removeSwatches(bool markedOnly, bool deleteFiles);

    SwatchBin bin;
};

// The current document's object-style manager, or null.
LumoObjectStyleManager* currentObjectStyleManager();
