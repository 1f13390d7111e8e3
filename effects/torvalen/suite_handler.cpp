/*
 * Every suite goes through one path: an accessor hands its enum value to acquire, which answers
 * the pointer kept in that slot or asks the basic suite for it, and the accessor casts the result
 * to the slot's type. The same number indexes the name table, so the destructor releases a suite
 * under the name and version it was acquired with. Failures leave through commandError and a
 * thrown long.
 */
#include "effects/torvalen/suite_handler.h"

#include "effects/torvalen/front_end.h"

namespace {

struct SuiteName {
    const char* name;
    int32_t version;
};

// Rows stand in the order of the enum in SuiteHandler; two rows swapped would make an accessor
// cast another suite's pointer to its own type.
const SuiteName kSuiteNames[] = {
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion}, {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion},
    {kAEGPLayerSuite, kAEGPLayerSuiteVersion},     {kAEGPStreamSuite, kAEGPStreamSuiteVersion},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion},   {kAEGPLightSuite, kAEGPLightSuiteVersion},
    {kPFParamUtilsSuite, kPFParamUtilsSuiteVersion},
};

}  // namespace

SuiteHandler::SuiteHandler(SPBasicSuite* basic) : basic_(basic) {}

// A slot is filled only when basic_ is not null, so a handler built on null goes away without a
// call.
SuiteHandler::~SuiteHandler()
{
    for (int i = 0; i < kCount; ++i)
        if (suites_[i])
            basic_->ReleaseSuite(kSuiteNames[i].name, kSuiteNames[i].version);
}

const void* SuiteHandler::acquire(int which)
{
    if (suites_[which])
        return suites_[which];
    const void* suite = nullptr;
    if (!basic_ || basic_->AcquireSuite(kSuiteNames[which].name, kSuiteNames[which].version, &suite) != kSPNoError ||
        !suite) {
        // A suite handed out with an error is not ours to keep, nor to release.
        commandError = PF_Err_BAD_CALLBACK_PARAM;
        throw long(PF_Err_BAD_CALLBACK_PARAM);
    }
    suites_[which] = suite;
    return suite;
}

PF_Err SuiteHandler::check(PF_Err status, bool throwOnError)
{
    // Success is stored too, so a passing call replaces the status of an earlier failure.
    commandError = status;
    if (status != PF_Err_NONE && throwOnError)
        throw long(status);
    return status;
}

const AEGP_UtilitySuite3* SuiteHandler::utility()
{
    return static_cast<const AEGP_UtilitySuite3*>(acquire(kUtility));
}

const AEGP_PFInterfaceSuite1* SuiteHandler::pfInterface()
{
    return static_cast<const AEGP_PFInterfaceSuite1*>(acquire(kPFInterface));
}

const AEGP_LayerSuite5* SuiteHandler::layer()
{
    return static_cast<const AEGP_LayerSuite5*>(acquire(kLayer));
}

const AEGP_StreamSuite4* SuiteHandler::stream()
{
    return static_cast<const AEGP_StreamSuite4*>(acquire(kStream));
}

const AEGP_EffectSuite1* SuiteHandler::effect()
{
    return static_cast<const AEGP_EffectSuite1*>(acquire(kEffect));
}

const AEGP_LightSuite1* SuiteHandler::light()
{
    return static_cast<const AEGP_LightSuite1*>(acquire(kLight));
}

const PF_ParamUtilsSuite1* SuiteHandler::paramUtils()
{
    return static_cast<const PF_ParamUtilsSuite1*>(acquire(kParamUtils));
}
