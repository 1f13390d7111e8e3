#pragma once
// The scene's camera and lights for one effect time: the camera follows the
// composition's active camera or the effect's own camera controls, the lights
// follow the composition's light layers or the effect's two lights.
//
// Light order of a document scene: light 0 serves ambient composition
// lights only, lights 1 and 2 are the effect's own, further lights serve
// composition lights. A scene short of lights gets them made as composition
// lights are; without a camera the camera steps are skipped.

#include <cstdint>

#include "platform/host/host_api.h"

class CameraBase;
class SceneX;
class WarpUnit;
struct CameraLightParams;

// The own-camera setters that ran, as bits.
enum OwnCameraChange : uint32_t {
    kChangedEye = 1,
    kChangedTarget = 2,
    kChangedDistance = 4,
    kChangedTumbleLeftRight = 8,
    kChangedTumbleUpDown = 16,
    kChangedRoll = 32,
    kChangedLens = 64,
};

struct SceneCameraTarget {
    CameraBase* camera = nullptr;  // the document's active camera
    SceneX* scene = nullptr;       // the document's current scene
    bool compCameraOn = false;
    bool compLightsOn = false;
    // Out: composition lights were applied, so shadows are rendered with a
    // map of this size.
    bool renderShadows = false;
    int32_t shadowMapSize = 0;
    bool compCameraApplied = false;
    uint32_t ownCameraChanges = 0;
};

// Sets the target's camera, clip planes and lights for the effect time from
// the composition or the parameters (clip planes from the settings'
// ZClipNear and ZClipFar). Host failures of the composition camera are thrown
// (see layer_tracking.h); those of the composition lights end the lights'
// part and leave their code in `commandError`.
void updateCameraAndLights(PF_InData* in_data, PF_ParamDef* params[], int32_t time, const WarpUnit& settings,
                           const CameraLightParams& table, SceneCameraTarget& target);
