#pragma once
// Profiles: named scene objects (kind 8) that hold a 2D outline, the face of
// an extruded object or the cross-section of a bevel. A profile keeps its
// source curves as an InputProfile2 and builds from them, on demand and at a
// requested tolerance, the OutlineMesh2 that the extrusion consumes; its
// change counter tells consumers when the outline changed (every rebuild
// bumps it).
//
// ProfileBase is the base of ProfileI (curves from an imported outline
// file), ProfileL (curves copied from the built-in bevel library by index),
// ProfileM (a sequence of profiles chosen by frame, profile_m.h) and ProfileT
// (one character of a text block, profile_t.h).

#include <cstdint>

#include "foundation/path_string.h"
#include "geometry/outline_mesh2.h"
#include "objects/composite_curve2.h"
#include "scene/named_object.h"

class ProfileBase : public NamedObject {
public:
    ProfileBase(SceneX* scene, const char* name);
    ProfileBase(SceneX* scene, const char* name, const ProfileBase& source);
    ProfileBase(SceneX* scene, const ProfileBase& source, int32_t namingMode);

    int32_t kindCode() const override { return kKindProfile; }
    // Marks the profile only (a sequence also marks what it names).
    void markInUse() override { NamedObject::markInUse(); }
    virtual int32_t changeCounter() = 0;
    // Adds 1 (-1 becomes 1); the new value.
    virtual int32_t bumpChangeCounter() = 0;
    // The source curves; null when there are none (a sequence showing nothing).
    virtual InputProfile2* curveSet() = 0;
    // The outline built at the tolerance (rebuilt when the curves changed or
    // the tolerance differs from the last build's), or null when the build
    // failed. The change counter is stored in *counter when asked for.
    virtual OutlineMesh2* buildOutline(double tolerance, double creaseAngle, int32_t* counter = nullptr) = 0;
    // The bounds of the outline as last built (nothing is built).
    virtual void outlineBounds(OutlineBounds* box) = 0;
};

// The fields and the build that ProfileI, ProfileL and ProfileT share: the
// source curves, the built outline, the last tolerance, the counter the
// outline was built at and the change counter.
class CurveProfile : public ProfileBase {
public:
    int32_t changeCounter() override { return changeCounter_; }
    int32_t bumpChangeCounter() override;
    InputProfile2* curveSet() override { return &curves_; }
    OutlineMesh2* buildOutline(double tolerance, double creaseAngle, int32_t* counter = nullptr) override;
    void outlineBounds(OutlineBounds* box) override;

    const OutlineMesh2& builtOutline() const { return outline_; }
    double lastTolerance() const { return lastTolerance_; }
    int32_t builtAtCounter() const { return builtAt_; }

protected:
    CurveProfile(SceneX* scene, const char* name) : ProfileBase(scene, name) {}
    CurveProfile(SceneX* scene, const char* name, const CurveProfile& source);
    CurveProfile(SceneX* scene, const CurveProfile& source, int32_t namingMode);

    // Curves, built outline and last tolerance; the outline is built again
    // on the next request.
    void copyCurvesFrom(const CurveProfile& source);
    // Imported outlines drop their polygons of (almost) no area and fail
    // when none is left.
    virtual bool keepsOnlyAreaPolygons() const { return false; }
    // Writes the source curves as a nested block.
    int writeCurves(SceneStream& stream) { return curves_.writeObject(stream); }

    double lastTolerance_ = 0.0;
    int32_t builtAt_ = 0;
    InputProfile2 curves_;
    OutlineMesh2 outline_;
    int32_t changeCounter_ = 1;

private:
    bool rebuild(double tolerance, double creaseAngle);
};

// A profile whose curves come from a layer of an imported outline file.
class ProfileI : public CurveProfile {
public:
    ProfileI(SceneX* scene, const char* name);
    ProfileI(SceneX* scene, const char* name, const ProfileI& source);
    ProfileI(SceneX* scene, const ProfileI& source, int32_t namingMode);

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ProfileI"; }

    // File, layer, curves, built outline, last tolerance and paint kind; the
    // outline is built again on the next request.
    void assign(const ProfileI& source);
    void setFilename(const char* path);
    // Cuts a trailing pair of comma-separated integers (the keyword's form).
    void setFilenameFromText(const char* text);
    void setLayer(const char* layer);
    const char* filename() const { return filename_.c_str(); }
    const char* layer() const { return layer_; }
    // Snaps the curves' points near the axis ends to (0, 0) and (0, 100).
    void snapCurveEnds();

    // How the outline was painted in its file (0 stroked, 1 filled, 2 both):
    // set by the Illustrator import, never written.
    int32_t paintKind = 0;

protected:
    bool keepsOnlyAreaPolygons() const override { return true; }

private:
    void registerKeywords();

    PathString filename_;
    char layer_[256] = "";
};

// A profile whose curves are copied from the built-in bevel library.
class ProfileL : public CurveProfile {
public:
    ProfileL(SceneX* scene, const char* name);
    ProfileL(SceneX* scene, const char* name, const ProfileL& source);
    ProfileL(SceneX* scene, const ProfileL& source, int32_t namingMode);

    int writeKeywords(SceneStream& stream) override;
    Registry* keywordRegistry() override;
    const char* className() override { return "ProfileL"; }

    void assign(const ProfileL& source);
    void setLibIdx(int32_t index);
    int32_t libIdx() const { return libIdx_; }
    // Replaces the curves by a copy of the library profile's at libIdx: 0, or
    // -1 when the library has none there. The change counter stays.
    int loadFromLibrary();

    // Where the library's profiles come from: none (null) until the built-in
    // library sets itself as it loads, or a test sets a stand-in; returns the
    // previous one.
    using Library = NamedObject* (*)(int32_t index);
    static Library setLibrary(Library library);

private:
    void registerKeywords();

    int32_t libIdx_ = -1;
};
