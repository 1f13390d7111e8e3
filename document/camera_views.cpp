/*
 * Keeps a list of saved camera views for a document and moves camera settings between the active
 * camera, those views and the keyword stream. The first entry of the list mirrors the active
 * camera: the operations that pick a view, frame objects or set a lens change the camera first and
 * then store it back into that entry. A view read from a stream waits as the list's pending view
 * until its Name line lists it. The free functions at the end fit the document's named cameras to
 * the viewer's shape and look up a pixel aspect by frame size.
 */
#include "document/camera_views.h"

#include <cstdio>
#include <cstring>

#include "document/application.h"
#include "document/default_scenes.h"
#include "document/editor_factory.h"
#include "document/scene_manager.h"
#include "document/scene_merge.h"
#include "document/setup_controller_calls.h"
#include "foundation/name_registry.h"
#include "foundation/scene_stream.h"
#include "scene/camera.h"
#include "scene/scene_format.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "ui/ui_text_catalogue.h"

namespace {

LumoCameraView& viewOf(KeywordObject* object)
{
    // The cast is unchecked, so the handlers built on it may be registered only for LumoCameraView
    // objects.
    return *static_cast<LumoCameraView*>(object);
}

void copyText(char* to, size_t size, const char* from)
{
    // Text that is too long is cut to size - 1 characters and still ended with a null; a null
    // source gives an empty string.
    std::snprintf(to, size, "%s", from ? from : "");
}

int lensTypeKeyword(SceneStream& stream, KeywordObject* object)
{
    char text[256];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    viewOf(object).setLensType(text);
    return 0;
}

// The field is a template argument, so each instantiation is a plain function that can be
// registered as a handler without carrying any data.
template <Vec3 LumoCameraView::*field>
int vectorKeyword(SceneStream& stream, KeywordObject* object)
{
    return stream.readVec3(&(viewOf(object).*field));
}

template <double LumoCameraView::*field>
int numberKeyword(SceneStream& stream, KeywordObject* object)
{
    return stream.readDouble(&(viewOf(object).*field));
}

int writeQuoted(SceneStream& stream, const char* keyword, const char* text)
{
    stream.formatLine("%s", keyword);
    stream.appendQuoted(text);
    stream.appendLineFeed();
    return stream.writeLine();
}

// The set-up window's views menu lists this list's views again, when the
// current document has the window and this is its list.
void refillSetupWindowViews(CameraViewList* views)
{
    auto* document = dynamic_cast<EffectApplication*>(theApplication());
    if (document == nullptr || document->cameraViews != views)
        return;
    if (SetupWindowCalls* window = setupWindowCalls(document->mainWindow))
        window->refreshViewsMenu();
}

}  // namespace

// The name, at most 255 characters. The first Name line lists the view in
// its list; a later one only renames it.
int cameraViewNameKeyword(SceneStream& stream, KeywordObject* object)
{
    LumoCameraView& view = viewOf(object);
    char text[LumoCameraView::kNameSize];
    if (stream.readToken(text, sizeof text) != 0)
        return -1;
    view.setName(text);
    // Listing moves the view from pending to listed, and listed_ keeps a second Name line from
    // appending the same pointer again, which the list would then delete twice. A view without an
    // owner is only renamed.
    if (view.owner_ && !view.listed_)
        view.owner_->list(&view);
    return 0;
}

// ---- LumoCameraView ----

LumoCameraView::LumoCameraView(CameraBase* camera, const char* viewName)
{
    registerKeyword("Name", cameraViewNameKeyword);
    registerKeyword("Lens-type", lensTypeKeyword);
    registerKeyword("Eye", vectorKeyword<&LumoCameraView::eye>);
    registerKeyword("Target", vectorKeyword<&LumoCameraView::target>);
    registerKeyword("Distance", numberKeyword<&LumoCameraView::distance>);
    registerKeyword("Tumble-left-right", numberKeyword<&LumoCameraView::tumbleLeftRight>);
    registerKeyword("Tumble-up-down", numberKeyword<&LumoCameraView::tumbleUpDown>);
    registerKeyword("Roll", numberKeyword<&LumoCameraView::roll>);
    registerKeyword("OrthoWidth", numberKeyword<&LumoCameraView::orthoWidth>);
    registerKeyword("end", endKeywordHandler);
    // A view from beginView gets no name and no camera, so it is called "tempname" until its Name
    // line is read.
    setName(viewName ? viewName : "tempname");
    if (camera)
        copyCamera(*camera);
}

LumoCameraView::~LumoCameraView() = default;

Registry* LumoCameraView::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

// A failed line does not stop the ones after it; the result is -1 if at least one failed. The lens
// value is not written, only the lens type, from which applyView sets the camera's lens.
int LumoCameraView::writeKeywords(SceneStream& stream)
{
    int result = 0;
    auto line = [&result](int r) {
        if (r != 0)
            result = -1;
    };
    line(writeQuoted(stream, "Name", name));
    line(writeQuoted(stream, "Lens-type", lensType));
    line(writeFormattedLine(stream, "Eye %lf %lf %lf\n", eye.x, eye.y, eye.z));
    line(writeFormattedLine(stream, "Target %lf %lf %lf\n", target.x, target.y, target.z));
    line(writeFormattedLine(stream, "Distance %lf\n", distance));
    line(writeFormattedLine(stream, "Tumble-left-right %lf\n", tumbleLeftRight));
    line(writeFormattedLine(stream, "Tumble-up-down %lf\n", tumbleUpDown));
    line(writeFormattedLine(stream, "Roll %lf\n", roll));
    line(writeFormattedLine(stream, "OrthoWidth %lf\n", orthoWidth));
    return result;
}

void LumoCameraView::setName(const char* text)
{
    copyText(name, sizeof name, text);
}

void LumoCameraView::setLensType(const char* text)
{
    copyText(lensType, sizeof lensType, text);
}

void LumoCameraView::copyCamera(const CameraBase& camera)
{
    setLensType(camera.lensType());
    eye = camera.eye();
    target = camera.target();
    distance = camera.orbitDistance();
    tumbleLeftRight = camera.tumbleLeftRight();
    tumbleUpDown = camera.tumbleUpDown();
    roll = camera.roll();
    orthoWidth = camera.orthoWidth();
    lens = camera.lens();
}

// Overwrites the camera settings but keeps the view's name. Without an active camera it returns
// false and leaves the view as it was.
bool LumoCameraView::captureCamera()
{
    CameraX* camera = activeCamera();
    if (!camera)
        return false;
    copyCamera(*camera);
    return true;
}

// ---- CameraViewList ----

CameraViewList::CameraViewList()
{
    views_.step = 10;
}

CameraViewList::~CameraViewList()
{
    for (LumoCameraView* view : views_)
        delete view;
    // The pending view is not in views_, so it needs its own delete; list() clears pending_ on
    // listing, which keeps the two sets apart.
    delete pending_;
}

const char* CameraViewList::menuText(int32_t id)
{
    const char* text = uiText(id);
    return text ? text : "";
}

// Takes ownership of the view. Clearing pending_ matters because beginView, clearViews and the
// destructor delete whatever it still points to.
void CameraViewList::list(LumoCameraView* view)
{
    views_.append(view);
    view->owner_ = this;
    view->listed_ = true;
    if (pending_ == view)
        pending_ = nullptr;
}

// Entry 0 is the current view, made on demand, so the result stays valid only until clearViews or
// the destructor deletes it.
LumoCameraView* CameraViewList::currentView()
{
    if (views_.count == 0)
        addView(kCurrentViewName);
    return views_[0];
}

LumoCameraView* CameraViewList::addView(const char* name)
{
    auto* view = new LumoCameraView(activeCamera(), name);
    list(view);
    return view;
}

void CameraViewList::storeCurrentView()
{
    currentView()->captureCamera();
}

LumoCameraView* CameraViewList::beginView()
{
    delete pending_;
    // Cleared before the allocation, so that if new throws, pending_ does not keep pointing at the
    // deleted view.
    pending_ = nullptr;
    pending_ = new LumoCameraView(nullptr, nullptr);
    // The owner must be set before the Name line is read, since that handler lists the view
    // through it.
    pending_->owner_ = this;
    return pending_;
}

// Callers run this before they touch the camera, so that the record is made from the state ahead
// of the change.
void CameraViewList::recordCameraChange(bool withUndo)
{
    if (withUndo)
        if (CameraX* camera = activeCamera())
            recordObjectChange(camera, 0);
}

// Indices 0 to 8 pick a standard view, and 10 upwards pick saved views from entry 1 on, as entry 0
// is the current view. With three entries, 10 gives views_[1] and 11 gives views_[2], while 12
// fails the test (3 < 3) and changes nothing. Index 9 and negative ones change nothing either.
void CameraViewList::selectView(int32_t index, bool withUndo)
{
    recordCameraChange(withUndo);
    if (index >= 0 && index <= 8) {
        setStandardCameraView(activeCamera(), index);
        storeCurrentView();
    } else if (index >= 10 && index - 9 < views_.count) {
        applyView(views_[index - 9]);
    }
}

void CameraViewList::applyView(LumoCameraView* view)
{
    if (CameraX* camera = activeCamera()) {
        recordObjectChange(camera, 0);
        camera->setEye(view->eye);
        camera->setLensType(view->lensType);
        camera->setTarget(view->target);
        camera->setDistance(view->distance);
        camera->setTumbleLeftRight(view->tumbleLeftRight);
        camera->setTumbleUpDown(view->tumbleUpDown);
        camera->setRoll(view->roll);
        camera->setOrthoWidth(view->orthoWidth);
        setCameraLensFromType(camera, view->lensType);
    }
    // Copies the applied settings into entry 0; the chosen view itself keeps its values.
    storeCurrentView();
}

void CameraViewList::frameAll(bool withUndo)
{
    recordCameraChange(withUndo);
    if (CameraX* camera = activeCamera())
        camera->frameAllObjects(0.1);
    storeCurrentView();
}

void CameraViewList::frameSelection()
{
    recordCameraChange(true);
    if (CameraX* camera = activeCamera())
        camera->frameSelection(0.1);
    storeCurrentView();
}

void CameraViewList::setLensPreset(int32_t preset, bool withUndo)
{
    recordCameraChange(withUndo);
    if (preset < 0 || preset > 6)
        return;
    setCameraLensPreset(activeCamera(), preset);
    storeCurrentView();
}

void CameraViewList::clearViews()
{
    // Zero sizes mean that no fallback size is offered: the aspect comes from the viewer, or is 1
    // without a usable one.
    fitCameraAspects(0, 0);
    for (LumoCameraView* view : views_)
        delete view;
    views_.count = 0;
    delete pending_;
    pending_ = nullptr;
    // After the deletion, so that the menu keeps no entry of a deleted view.
    refillSetupWindowViews(this);
}

void CameraViewList::refreshViews()
{
    fitCameraAspects(0, 0);
    refillSetupWindowViews(this);
}

void CameraViewList::copyActiveCameraTo(SceneX* scene)
{
    CameraX* camera = activeCamera();
    if (!scene || !camera)
        return;
    // The search may return the active camera itself when it already belongs to this scene, hence
    // the test before assigning. A copy found from earlier is brought up to date by the
    // assignment.
    if (auto* copy = dynamic_cast<CameraX*>(findOrCopyToSceneByOwnName(scene, camera)))
        if (copy != camera)
            copy->assign(*camera);
}

// The reverse of copyActiveCameraTo, matched by camera name. It creates nothing: if the scene has
// no such camera, the active one stays unchanged.
void CameraViewList::restoreActiveCamera(SceneX* scene)
{
    CameraX* camera = activeCamera();
    if (!scene || !camera)
        return;
    if (auto* stored = dynamic_cast<CameraX*>(scene->findCamera(camera->name())))
        if (stored != camera)
            camera->assign(*stored);
}

// ---- free functions ----

void fitCameraAspects(int32_t width, int32_t height)
{
    // The square default gives aspect 1 and keeps the division below away from zero. A viewer area
    // with positive sides wins over the arguments: with a 640 by 480 viewer the aspect is 1.333,
    // whatever width and height say.
    double left = 0.0, top = 0.0, right = 100.0, bottom = 100.0;
    SetupControllerCalls* controller = currentDocumentSetupController();
    const qvRect client = controller ? controller->viewerClientRect() : qvRect();
    if (client.width() > 0 && client.height() > 0) {
        left = client.left();
        top = client.top();
        right = client.right();
        bottom = client.bottom();
    } else if (width != 0 && height != 0) {
        right = width;
        bottom = height;
    }
    const double aspect = (right - left) / (bottom - top);
    SceneX* scene = currentDocumentScene();
    if (!scene)
        return;
    for (const char* name : {"dflt_cam", "profile_cam"})
        if (auto* camera = dynamic_cast<CameraX*>(scene->findCamera(name)))
            camera->setAspect(aspect);
    // This camera gets no aspect here; it is put back to a fixed standard view and lens preset on
    // each call.
    if (auto* lighting = dynamic_cast<CameraX*>(scene->findCamera("lighting_cam"))) {
        setStandardCameraView(lighting, 8);
        setCameraLensPreset(lighting, 4);
    }
}

double pixelAspectForFrame(int32_t width, int32_t height, double given)
{
    // A given aspect of exactly 1.0 counts as unspecified and may be replaced from the table;
    // another value is returned as it is. So 720 by 576 with 1.0 gives 1.07, but with 1.2 it stays
    // 1.2.
    if (given != 1.0)
        return given;
    static const struct {
        int32_t width, height;
        double aspect;
    } kFrames[] = {{720, 480, 0.9},  {720, 486, 0.9},   {720, 534, 0.9},  {720, 576, 1.07},
                   {1440, 1080, 1.33}, {1440, 1024, 1.9}, {960, 720, 1.33}, {1280, 1080, 1.5}};
    // Both sides must match exactly; 1920 by 1080 is not listed and falls through to 1.0.
    for (const auto& frame : kFrames)
        if (frame.width == width && frame.height == height)
            return frame.aspect;
    return 1.0;
}
