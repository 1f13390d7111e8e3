#pragma once
// Following another layer of the composition: the layer a layer parameter
// names is looked up by its id among the layers of the effect's own
// composition, and its world matrix and anchor point place the warped object
// or the shadow-catcher plane.
//
// Host failures store their code in `commandError` and throw it as a long;
// every effect, stream and stream value asked for is disposed of on the way.

#include <cstdint>

#include "platform/host/host_api.h"

class SuiteHandler;
class WarpUnit;

// The composition time of an effect time: converted by the host, except in
// the hosts that cannot ("KeyG", "MOTN", "PrMr"), where it stays the effect
// time. The host's status is not looked at.
A_Time compTimeOf(PF_InData* in_data, SuiteHandler& suites, int32_t time);

// The composition's layer with the id that the layer parameter names at the
// composition time, or null when the effect's composition has none.
AEGP_LayerH findTrackedLayer(PF_InData* in_data, SuiteHandler& suites, int32_t paramIndex, const A_Time& compTime);

// A host's rational, num / den; 1 when the denominator is 0, so that a pixel
// aspect the host leaves unset reads as square pixels.
double rationalValue(const PF_RationalScale& r);

// The pixel aspect of the host's frames: the in-data ratio, or in "MOTN" the
// one of its frame size.
double hostPixelAspect(PF_InData* in_data, int32_t width, int32_t height);

enum class TrackTarget { Object, ShadowCatcher };
// Places the target by the tracked layer (the caller checked that the plug-in
// is registered and the parameter holds a layer): the object's TransCenter,
// TransPos, TransRot and TransScale composed with the layer's world
// transform, or the shadow-catcher transform replaced by it. A layer of
// another composition changes nothing.
void trackLayer(PF_InData* in_data, int32_t paramIndex, int32_t time, WarpUnit& settings, TrackTarget target);
