#pragma once
// Render sample shading: one pixel's fragment groups (from a rendered
// VisibilityTile) turned into the pixel's colour. Each group's triangle is
// shaded by its material at the group's centroid weights, with its texture
// footprint taken from the pixel-corner weights; a group whose colour is not
// opaque is laid over what lies behind it; the groups are summed by their
// coverage.
//
// The render records are the objects' shading records (one per binned
// triangle of the tile); the sample context is the material's ShadingSample,
// carrying the eye point and camera matrix of the drawing camera, copied for
// every group.

#include <cstdint>

#include "foundation/color.h"
#include "foundation/grow_array.h"
#include "render/records/shading_record.h"
#include "render/records/shading_sample.h"

class VisibilityTile;
struct FragmentGroup;

// Fills one record per triangle of the rendered tile from the triangle's
// object (ObjectBase::buildRenderGeometry). The array is sized to the next
// multiple of 10 above the triangle count.
void prepareRenderRecords(const VisibilityTile& tile, GrowArray<ShadingRecord>& records);

// What one fragment list contributed besides its colour.
struct SampleOutcome {
    double matte = 0.0;     // the share of the pixel a MATTE surface cut out
    uint8_t drawn = 0;      // a material was shaded
    int32_t lightStop = -1;  // with the record-index flag: the first id whose alpha was above 0
    float lightStopAlpha = 0.0f;  // and that fragment's own alpha
};

// The premultiplied colour of the group list that starts at first (its next
// links), each group shaded with a copy of context. The shading mode is
// handed to the material as its still argument, the record-index flag as its
// shadow-pass argument. The outcome's matte grows by the list's matte share.
ColorRGBA sampleShading(const VisibilityTile& tile, const FragmentGroup* first, const ShadingSample& context,
                        const GrowArray<ShadingRecord>& records, int32_t shadingMode, bool recordIndexFlag,
                        SampleOutcome& outcome);
