#pragma once
// Cameras. CameraBase is a transformable node that carries a view: how it is
// placed (ORBIT about a target, HANDHELD at an eye, LOOKAT from an eye to a
// target, or TRANSFORM by the node's own values), how it projects, and the
// optics a renderer needs. Every light is placed the same way (LightBase
// derives from it). CameraX is the concrete camera of a scene's camera list.
//
// The camera looks down its own -z axis with y up; fields a mode does not use
// keep their values. Nothing is cached on the camera: the local and world
// matrices are recomputed on every request.
//
// Sections: snapshot record; CameraBase (placement, keywords and writer in
// camera.cpp; projection, pick rays and framing in camera_projection.cpp);
// CameraX. ViewFrustum is in scene/view_frustum.h.

#include <cstdint>

#include "foundation/grow_array.h"
#include "foundation/vec.h"
#include "geometry/matrix4.h"
#include "scene/transform_node.h"

class CameraBase;

// A camera's placement and, when asked for, its optics, carried by the
// animation system. It carries the aperture but not the focal length.
struct CameraSnapshot {
    int32_t mode = 0;
    int32_t projection = 0;
    char lensType[32] = "";
    double aperture = 0.0;
    double aspect = 0.0;
    double orthoWidth = 0.0;
    Vec3 eye{0.0, 0.0, 100.0};
    Vec3 target{0.0, 0.0, 0.0};
    double distance = 100.0;
    double tumbleLeftRight = 0.0;
    double tumbleUpDown = 0.0;
    double roll = 0.0;

    void takeOptics(CameraBase& camera);
    void applyOptics(CameraBase& camera) const;
    // Eye, target, distance and the three angles; not the optics.
    void copyPlacement(const CameraSnapshot& other);
};

// The two points of a ray through a view position: on the near and on the
// far clipping plane.
struct PickRay {
    Vec3 nearPoint;
    Vec3 farPoint;
};

// A pixel rectangle in the order the renderer hands it over.
struct CameraRect {
    int32_t left, right, top, bottom;
};

class CameraBase : public TransformNode {
public:
    enum Mode : int32_t { ORBIT = 0, HANDHELD = 1, LOOKAT = 2, TRANSFORM = 3 };
    enum Projection : int32_t { PERSPECTIVE = 0, ORTHOGRAPHIC = 1 };
    static constexpr int kLensTypeSize = 32;  // 31 characters and the NUL

    CameraBase(SceneX* scene, int32_t kind, const char* name);
    // A new node under root with the source's transform and camera values.
    CameraBase(SceneX* scene, int32_t kind, const char* name, const CameraBase& source);
    CameraBase(SceneX* scene, int32_t kind, const CameraBase& source, int32_t namingMode);
    ~CameraBase() override;

    // The node's lines, then the camera's.
    int writeKeywords(SceneStream& stream) override;
    // The placement of modes ORBIT, HANDHELD and LOOKAT is stored into the
    // node's transform value first; TRANSFORM returns it unchanged.
    TransformValue& localTransform() override;
    using TransformNode::localTransform;
    // The node's keywords, then the camera's (with "end").
    void registerKeywords() override;

    virtual void setDefaults();
    // Mode, projection, lens type, the optics and placement values, under-scan
    // and the scale-vertically flag; not the transform.
    virtual void copyParameters(const CameraBase& camera);
    // The transform, then the parameters.
    virtual void assign(const CameraBase& camera);
    void copyFrom(const CameraBase& camera) { copyParameters(camera); }
    // Placement into and from snapshots, through the getters and setters.
    void takeSnapshot(CameraSnapshot& snapshot, bool withOptics);
    void applySnapshot(const CameraSnapshot& snapshot, bool withOptics);

    // Values outside the lists are ignored.
    void setMode(int32_t mode);
    int32_t mode() const { return mode_; }
    // Longer text is cut to 31 characters.
    void setLensType(const char* text);
    const char* lensType() const { return lensType_; }
    void setProjection(int32_t projection);
    int32_t projection() const { return projection_; }
    void setAspect(double aspect) { aspect_ = aspect; }
    double aspect() const { return aspect_; }
    void setEye(const Vec3& eye) { eye_ = eye; }
    void setTarget(const Vec3& target) { target_ = target; }
    // The orbit distance; a light answers its own range instead.
    virtual void setDistance(double distance) { distance_ = distance; }
    void setTumbleLeftRight(double degrees) { tumbleLeftRight_ = degrees; }
    void setTumbleUpDown(double degrees) { tumbleUpDown_ = degrees; }
    void setRoll(double degrees) { roll_ = degrees; }
    const Vec3& eye() const { return eye_; }
    const Vec3& target() const { return target_; }
    virtual double distance() const { return distance_; }
    // The orbit distance whatever the class.
    double orbitDistance() const { return distance_; }
    double tumbleLeftRight() const { return tumbleLeftRight_; }
    double tumbleUpDown() const { return tumbleUpDown_; }
    double roll() const { return roll_; }
    // -1 and no change unless the value is above 0.
    int setLens(double lens);
    double lens() const { return lens_; }
    int setAperture(double aperture);
    double aperture() const { return aperture_; }
    int setOrthoWidth(double width);
    double orthoWidth() const { return orthoWidth_; }

    // Field of view in degrees, from the aperture and the focal length.
    int setFieldOfView(double degrees);
    double fieldOfView() const;
    void orthoExtents(double* left, double* right, double* bottom, double* top) const;
    void setClip(double nearClip, double farClip);
    double nearClip() const { return nearClip_; }
    double farClip() const { return farClip_; }
    void setUnderScan(double underScan) { underScan_ = underScan; }
    double underScan() const { return underScan_; }
    void setScaleVertically(bool on) { scaleVertically_ = on ? 1 : 0; }
    uint8_t scaleVertically() const { return scaleVertically_; }

    // The largest rectangle of the aspect centred in rect (whose left and top
    // are 0), narrowed by the under-scan.
    void fitRectToAspect(const CameraRect& rect, double aspect, CameraRect* out) const;

    // Framing: moves the camera so that the objects fill the view with the
    // margin (a fraction of the view) around them.
    void frameAllObjects(double margin);
    void frameFirstSelected(double margin);
    void frameSelection(double margin);
    void fitToBox(GrowArray<TransformNode*> objects, double margin);
    void fitToObjects(const Box3& box, const GrowArray<Vec3>& points, double margin);

    // Projection matrices as OpenGL's glFrustum or glOrtho builds them; the
    // out pointers may be null and receive the final left, right, top and
    // bottom extents. Shifts move the window by a fraction of its size.
    Matrix4 projectionMatrix(double pixelFactor, double shiftX, double shiftY, double viewAspect, double* left,
                             double* right, double* top, double* bottom);
    Matrix4 projectionMatrixScaled(double pixelFactor, double viewAspect, double shiftX, double shiftY,
                                   double* left, double* right, double* top, double* bottom);
    Matrix4 frustumMatrix(double pixelFactor, double viewAspect, double shiftX, double shiftY);
    // Without under-scan, shift or pixel factor: the matrix that pickRay inverts.
    Matrix4 depthMatrix(double viewAspect);
    // (x, y) from 0 to 1 across the view from the left and from the bottom.
    PickRay pickRayWorld(double x, double y);
    PickRay pickRay(double x, double y) const;

protected:
    // The placement matrix of modes ORBIT, HANDHELD and LOOKAT.
    Matrix4 placementMatrix() const;

private:
    void copyFields(const CameraBase& camera);
    // glFrustum or glOrtho of the extents, by projection.
    Matrix4 projectExtents(double l, double r, double b, double t) const;
    // W: the perspective half width at the near plane, with under-scan.
    double halfWidth() const;

    int32_t mode_ = TRANSFORM;
    int32_t projection_ = PERSPECTIVE;
    char lensType_[kLensTypeSize] = "3";
    double lens_ = 50.0;
    double aperture_ = 35.0;
    double aspect_ = 1.0;
    double nearClip_ = 1.0;
    double farClip_ = 10000.0;
    double orthoWidth_ = 400.0;
    Vec3 eye_{0.0, 0.0, 100.0};
    Vec3 target_{0.0, 0.0, 0.0};
    double distance_ = 100.0;
    double tumbleLeftRight_ = 0.0;
    double tumbleUpDown_ = 0.0;
    double roll_ = 0.0;
    double underScan_ = 0.0;
    uint8_t scaleVertically_ = 0;
};

class CameraX : public CameraBase {
public:
    // Camera defaults in ORBIT, with the camera keywords registered.
    CameraX(SceneX* scene, const char* name);
    CameraX(SceneX* scene, const char* name, const CameraX& source);
    CameraX(SceneX* scene, const CameraX& source, int32_t namingMode);
    ~CameraX() override;

    Registry* keywordRegistry() override;
    const char* className() override { return "CameraX"; }
    int32_t kindCode() const override { return kKindCamera; }
    void markInUse() override { NamedObject::markInUse(); }
    void setDefaults() override;
};
