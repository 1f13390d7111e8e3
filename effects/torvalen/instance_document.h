#pragma once
// Where an effect instance meets the engine document: creating and
// destroying the instance's document, making it current, the media every
// instance shares, and the engine's progress and abort hooks. Every lifecycle
// command reaches the document through these calls only.

#include <cstdint>

class CameraBase;
class CameraViewList;
class EffectApplication;
class GLViewContext;
class SceneX;

// Creates the instance's document for the product, makes it current and
// initialises it with messages shown, then makes sure of its scenes and opens
// the start-up scene. *initialized: what the initialisation answered.
EffectApplication* createInstanceDocument(const char* product, bool* initialized);
// What constructs the documents (and makes each current); null puts back the
// effect's own. Tests use a document whose initialisation fails.
using InstanceDocumentMaker = EffectApplication* (*)(const char* product);
void setInstanceDocumentMaker(InstanceDocumentMaker maker);
// Makes a document (or none) current.
void makeDocumentCurrent(EffectApplication* document);
void destroyInstanceDocument(EffectApplication* document);
// Releases the OpenGL textures of every context, purges the file media and
// deletes every host-supplied map.
void releaseSharedMedia();
// The same without the host maps.
void releaseFileMedia();
// Removes the engine's progress hook and clears its abort state.
void clearEngineHooks();
// The current document's switches: the composition's camera (lights) drive
// the scene's camera (lights).
void setCompCameraOn(bool on);
bool compCameraOn();
void setCompLightsOn(bool on);
bool compLightsOn();
// The current document's active camera and current scene, or none.
CameraBase* documentActiveCamera();
SceneX* documentCurrentScene();
// The current document's camera views, or none.
CameraViewList* documentCameraViews();
// The current document's view (its render settings, OpenGL options and
// offscreen frame); throws "bad allocation" without a document.
GLViewContext* documentView();
// Switches the document render context's shadows on (the OpenGL and the
// software render's) with square shadow maps of that side.
void enableDocumentShadows(int32_t shadowMapSize);
// The pixel aspect of a frame of that size as the camera views tell it (for
// hosts that give none), a when the size is not one of theirs.
double framePixelAspect(int32_t width, int32_t height, double a);
// When the current scene holds an image map of that name, drops its cached
// OpenGL texture.
void dropSceneMapTexture(const char* name);
