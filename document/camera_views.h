#pragma once
// Camera views: named placements of the active camera (the first camera of
// the current scene). The document keeps them in its CameraViewList: entry 0
// is the current view, which mirrors the active camera after every camera
// command; the entries after it are user views read from scene files, which
// are written back after the scene block. The list also carries the camera
// commands of the set-up window's view menu: the standard views, fit all,
// fit selected, lens presets and applying a stored view, each with an
// optional undo step.

#include <cstdint>
#include <utility>

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"

class CameraBase;
class CameraViewList;
class SceneX;

class LumoCameraView : public KeywordObject {
public:
    static constexpr int32_t kNameSize = 256;
    static constexpr int32_t kLensTypeLength = 35;

    // Named "tempname" without a name; with a camera, its lens type,
    // placement, ortho width and focal length.
    LumoCameraView(CameraBase* camera, const char* name);
    ~LumoCameraView() override;
    LumoCameraView(const LumoCameraView&) = delete;
    LumoCameraView& operator=(const LumoCameraView&) = delete;

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "LumoCameraView"; }

    // The active camera's values; false, leaving the view as it is, without one.
    bool captureCamera();
    void copyCamera(const CameraBase& camera);
    // At most 255 characters, and at most 35 for the lens type.
    void setName(const char* text);
    void setLensType(const char* text);

    char name[kNameSize] = "tempname";
    char lensType[kLensTypeLength + 1] = "";
    Vec3 eye{0.0, 0.0, 0.0};
    Vec3 target{0.0, 0.0, 0.0};
    double distance = 0.0;
    double tumbleLeftRight = 0.0;
    double tumbleUpDown = 0.0;
    double roll = 0.0;
    double orthoWidth = 0.0;
    double lens = 0.0;  // the focal length at capture; neither written nor applied

private:
    friend class CameraViewList;
    friend int cameraViewNameKeyword(SceneStream& stream, KeywordObject* object);

    CameraViewList* owner_ = nullptr;  // the list a Name line lists it in
    bool listed_ = false;
};

class CameraViewList {
public:
    static constexpr const char* kCurrentViewName = "##LumoCurrentCameraView##";

    CameraViewList();
    // Deletes every view.
    virtual ~CameraViewList();
    CameraViewList(const CameraViewList&) = delete;
    CameraViewList& operator=(const CameraViewList&) = delete;

    int32_t viewCount() const { return views_.count; }
    // i below the count.
    LumoCameraView* view(int32_t i) const { return views_[i]; }
    // Entry 0, made on first use.
    LumoCameraView* currentView();
    // A new view of the active camera (or an empty one without it), appended.
    LumoCameraView* addView(const char* name);
    void storeCurrentView();
    // An empty view for a scene file's view block: the list keeps it, unlisted,
    // until its Name line lists it (or the next block or clearViews drops it).
    LumoCameraView* beginView();

    // 0 to 8: a standard view of the active camera; 10 and on: user view
    // index - 9 when there is one; anything else changes nothing. With
    // withUndo an undo step for the active camera comes first.
    void selectView(int32_t index, bool withUndo);
    // The view's placement and lens on the active camera (with an undo step),
    // then the current view stored.
    void applyView(LumoCameraView* view);
    void frameAll(bool withUndo);
    void frameSelection();
    // Presets 0 to 6; others change nothing after the undo step.
    void setLensPreset(int32_t preset, bool withUndo);

    // The view menu: the eight standard views (10512 to 10519), the user
    // views (10523 + i) between separators, then "Fit All", "Fit Selected"
    // and "Save View..." (10520 to 10522); any menu list with clearItems,
    // addItem (name, key) and addSeparator.
    template <class Menu>
    void fillViewMenu(Menu& menu);

    // Fits the camera aspects, then deletes every view (entry 0 is made again
    // on next use) and refills the set-up window's views menu, when the
    // document has that window. The scene manager calls it before a scene is
    // discarded.
    void clearViews();
    // Fits the camera aspects and refills the views menu; after a scene was
    // opened.
    void refreshViews();
    // Exchanges the views of two lists (a scene kept aside keeps its views).
    void swapViews(CameraViewList& other)
    {
        std::swap(views_, other.views_);
        std::swap(pending_, other.pending_);
        for (CameraViewList* list : {this, &other}) {
            for (LumoCameraView* v : list->views_)
                v->owner_ = list;
            if (list->pending_)
                list->pending_->owner_ = list;
        }
    }

    // The scene's camera of the active camera's name (copied in when
    // missing) takes the active camera's transform and values; and back.
    void copyActiveCameraTo(SceneX* scene);
    void restoreActiveCamera(SceneX* scene);

private:
    friend int cameraViewNameKeyword(SceneStream& stream, KeywordObject* object);
    // The catalogue's text, or "" without one.
    static const char* menuText(int32_t id);
    void list(LumoCameraView* view);
    void recordCameraChange(bool withUndo);

    GrowArray<LumoCameraView*> views_;
    LumoCameraView* pending_ = nullptr;  // owned until listed
};

// The aspect of "dflt_cam" and "profile_cam" of the current scene: from the
// set-up viewer's client rectangle when an editor is registered and its viewer
// has one, else from 0, 0 - width, height (100 x 100 when either is 0);
// "lighting_cam" gets standard view 8 and lens preset 4.
void fitCameraAspects(int32_t width, int32_t height);
// A given aspect other than 1 as it is; else the pixel aspect of the frame
// size (0.9 for 720 x 480, 486 and 534, 1.07 for 720 x 576, ...), 1 for others.
double pixelAspectForFrame(int32_t width, int32_t height, double given);

template <class Menu>
void CameraViewList::fillViewMenu(Menu& menu)
{
    // Front, High Right, High Left, Low Right, Low Left, Right, Left, Top.
    menu.clearItems();
    for (int32_t i = 0; i < 8; ++i)
        menu.addItem(menuText(77 + i), 10512 + i);
    if (views_.count > 1) {
        menu.addSeparator();
        for (int32_t i = 1; i < views_.count; ++i)
            menu.addItem(views_[i]->name, 10523 + i);
    }
    menu.addSeparator();
    for (int32_t i = 0; i < 3; ++i)
        menu.addItem(menuText(85 + i), 10520 + i);
}
