#pragma once
// Inside the host: the state of the command being served, shared by the
// callbacks (effect_host.cpp) and the suites (host_suites.cpp).

#include <list>
#include <map>
#include <string>
#include <vector>

#include "host/effect_host.h"
#include "host/host_session.h"

struct HostCallState {
    EffectPlugin* plugin = nullptr;
    EffectInstance* instance = nullptr;
    PF_Cmd cmd = 0;
    int64_t stopCalls = 0;  // progress and abort calls so far
    int64_t progressBeyondTotal = 0;  // reports whose done lay outside 0 ... total

    struct Checkout {
        PF_ParamDef* param;
        int32_t index;
        PF_Pixel* pixels;
        std::vector<uint8_t> storage;
    };
    std::list<Checkout> checkouts;
    std::vector<std::pair<int32_t, int32_t>> checkoutTimes;  // index, time of every check-out
    int refusedCheckins = 0;  // check-ins that matched no check-out
    std::map<std::string, int> suites;       // acquisitions less releases, by "name version"
    std::vector<ParamDeclaration> declared;  // parameter set-up only

    // The innermost command in progress, or null.
    static HostCallState* current();
};

// The host's basic suite (suites by name and version).
SPBasicSuite* hostBasicSuite();
// Effects, streams and stream values handed out and not yet disposed of.
struct SuiteObjectCounts {
    size_t effects = 0, streams = 0, values = 0;
};
SuiteObjectCounts liveSuiteObjects();

// The picture behind a layer parameter of an instance (index 0: the effect's
// layer), or null when none is chosen.
HostPicture* layerPicture(EffectInstance& instance, int index);
// The composition layer id a layer parameter names (0 when none or a file).
int32_t boundLayerId(EffectInstance& instance, int index);
// A host time as a frame number of the composition.
double frameOfTime(const Composition& comp, double value, uint32_t scale);
