#pragma once
// A small nested keyword object for `fxhost demo` and the stream benchmark:
// a scene of shapes, each with an optional material, until the effects exist.

#include "foundation/grow_array.h"
#include "foundation/keyword_object.h"
#include "foundation/vec.h"

class DemoMaterial : public KeywordObject {
public:
    char name[256];
    float color[4];
    double shine;

    DemoMaterial();
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "DemoMaterial"; }
};

class DemoShape : public KeywordObject {
public:
    char name[256];
    int32_t visible;
    Vec3 position;
    double scale;
    DemoMaterial* material;  // owned; null when none

    DemoShape();
    ~DemoShape() override;
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "DemoShape"; }
};

class DemoScene : public KeywordObject {
public:
    GrowArray<DemoShape*> shapes;  // owned

    DemoScene();
    ~DemoScene() override;
    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "DemoScene"; }
};

// A scene of count shapes with varied values (every other one with a material).
void fillDemoScene(DemoScene& scene, int count);
// Runs the stream's commands (into its root scene) until the data ends: 0,
// or -1 with the reason in sceneMessage().
int readDemoScene(SceneStream& stream);
