#pragma once
// Scenes built from nothing and scenes read from streams: the default scene
// of a new document and the loop that reads one scene block.

class SceneStream;
class SceneX;

// A new scene of that name with what every document scene starts with: the
// marker groups, the camera "dflt_cam" (eye (300, 200, 300) looking at the
// origin, 50 degrees, clip 0.1 to 10000) and the kept material "defaultMtl".
// The caller owns it.
SceneX* createDefaultScene(const char* name, bool withBevelProfile);

// Reads one scene block (after its "begin SceneX" line) from the stream into
// the scene, or into a new scene when none is given. Answers the scene; the
// end of the data counts as success. After a failure it shows the scene
// message and "Error loading scene data in file:\r  %s", deletes a scene it
// made (a given scene stays, partly filled), leaves the stream's object
// stack as it found it and answers null.
SceneX* loadSceneData(SceneStream& stream, SceneX* scene);
