// The software render over scenes whose numbers come from outside: the bytes
// give the render settings, the camera's optics and clip planes, a light, and
// polygons whose corners may be any double (not a number, infinite, huge),
// with the material styles of the renderer's paths. The frame is small; a
// render must end without a crash or a hang, with an image or none.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "document/render_to_image.h"
#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Raw bits: every double there is, not a number included.
    double raw()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // Mostly tame values, sometimes raw ones.
    double number(double scale)
    {
        const uint8_t kind = byte();
        if (kind < 16)
            return raw();
        return (int(byte()) - 128) * scale / 16.0;
    }
    bool more() const { return at_ < size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The renderer's progress lines are not wanted here.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        close(null);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    SceneX scene;
    auto* camera = new CameraX(&scene, "dflt_cam");
    camera->setProjection(in.byte() & 1);
    camera->setLens(in.number(8.0));
    camera->setAperture(in.number(4.0));
    camera->setOrthoWidth(in.number(16.0));
    camera->setAspect(in.number(0.1));
    camera->setClip(in.number(0.1), in.number(100.0));
    camera->setDistance(in.number(10.0));
    camera->setScaleVertically(in.byte() & 1);

    auto* light = new LightX(&scene, "light");
    light->setType(in.byte() & 3);
    light->setShadow(true);
    light->setShadowSoftness(1 + in.byte() % 4);
    light->setConeAngles(in.number(4.0), in.number(8.0));
    light->localTransform().setRotate(Vec3(in.number(8.0), in.number(8.0), 0.0));
    light->localTransform().setTranslate(Vec3(in.number(4.0), in.number(4.0), in.number(16.0)));

    auto* material = new MaterialX(&scene, "defaultMtl");
    material->style = in.byte() % 10;
    material->setTransparency(in.byte() / 255.0);
    material->setLineWidth(in.number(0.5));
    material->setThickenSilhouette(in.byte() & 1);
    material->setUseHiddenFillMaterial(in.byte() & 1);

    auto* object = new ObjectP(&scene, "object");
    object->opacity = (in.byte() & 3) == 0 ? 0.5 : 1.0;
    object->hideBackFaces = in.byte() & 1;
    PolyMesh& mesh = object->storedMesh();
    const int vertices = 3 + in.byte() % 24;
    for (int i = 0; i < vertices; ++i)
        mesh.addVertex(Vec3(in.number(4.0), in.number(4.0), in.number(4.0)));
    while (in.more() && mesh.polygonCount() < 24) {
        const int corners = 3 + in.byte() % 4;
        std::vector<int32_t> v;
        for (int k = 0; k < corners; ++k)
            v.push_back(in.byte() % vertices);
        mesh.addPolygon(0, 0, corners, v.data(), 0, nullptr, 0, nullptr, (in.byte() & 1) ? -1 : 0);
    }
    object->meshChanged();

    RenderSettings settings;
    settings.width = 8 + in.byte() % 24;
    settings.height = 6 + in.byte() % 18;
    settings.antiAliasGrid = uint8_t(in.byte() % 7);  // 0 and 6 are refused
    settings.tileArea = in.byte() % 100;             // 0 is refused
    settings.flags = in.byte() & 1;
    settings.shadowMapSize = in.byte() % 40;
    settings.translucentShadows = in.byte() & 1;
    settings.filterKind = in.byte() % 3;
    settings.filterWidth = 1.0f;
    std::unique_ptr<ImageBuffer> image(renderSceneToImage(&scene, &settings, 0, 0));
    return 0;
}
