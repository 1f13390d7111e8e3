#pragma once
// Scenes built from nothing and scenes read from streams: the default scene
// of a new document, the preview scenes of the swatches, the default lights,
// the standard camera placements with the lens presets, and the loop that
// reads one scene block.

#include <cstdint>

class CameraBase;
class SceneStream;
class SceneX;

// ---- cameras ----

// Views 0 to 7 (Front, Right, Left, Top, High Right, Low Right, High Left,
// Low Left) look at the origin from their eye and frame every object; view 8
// (the lighting camera's) does not frame. Other numbers and a null camera
// change nothing.
void setStandardCameraView(CameraBase* camera, int32_t view);
// Preset 0 orthographic (aperture 200); 1 to 6 perspective, aperture 35, focal
// lengths 12, 28, 50, 85, 200 and 1000. The lens type becomes the number.
// Other presets and a null camera change nothing.
void setCameraLensPreset(CameraBase* camera, int32_t preset);
// "#" and a focal length: a perspective lens of that length, the text kept as
// the lens type; any other text is a preset number.
void setCameraLensFromType(CameraBase* camera, const char* text);

// ---- lights ----

// "Ambient", "Light 1", "Light 2" and, unless threeOnly, "Light 3" to
// "Light 6", then setUpDefaultLights.
void createDefaultLights(SceneX* scene, bool threeOnly);
// The scene's first seven lights (three with threeOnly) as the default
// lighting: an ambient light, three directional lights, three disabled ones.
void setUpDefaultLights(SceneX* scene, bool threeOnly);

// ---- scenes (the caller owns each) ----

// The marker groups "|LUMO_GROUP0" ..., the cameras "dflt_cam",
// "profile_cam" (front, orthographic) and "lighting_cam", the kept material
// "defaultMtl" and the seven default lights.
SceneX* createDefaultScene(const char* name, bool withBevelProfile);
// An orthographic look at the library's sphere as "ball" with the material
// "ballMtl", lit by the enabled lights of lightSource (copies) or by the
// three default lights.
SceneX* createMaterialPreviewScene(const char* name, SceneX* lightSource);
// The library's direction arrow as "arrow" under the group "parent", pointing
// at the viewer, lit by the enabled lights of lightSource or by an ambient
// light and one light from above.
SceneX* createLightPreviewScene(const char* name, SceneX* lightSource);
// The object-style sample: "dflt_cam" in its fixed placement, the lights
// (copies or the seven defaults), the library's sample object copied as
// "oStyleObject" under the group "parent", centred on its origin, and a
// light grey kept "defaultMtl".
SceneX* createStylePreviewScene(const char* name, SceneX* lightSource);
void createLightPreviewLights(SceneX* scene);

// Reads one scene block (after its "begin SceneX" line) from the stream into
// the scene, or into a new scene when none is given. Answers the scene; the
// end of the data counts as success. After a failure it shows the scene
// message and "Error loading scene data in file:\r  %s", deletes a scene it
// made (a given scene stays, partly filled), leaves the stream's object
// stack as it found it and answers null.
SceneX* loadSceneData(SceneStream& stream, SceneX* scene);
