#pragma once
// The host's plug-in suites, acquired by name and version on first use and
// all released when the handler goes out of scope, also when an exception
// passes. A suite the host does not have sets `commandError` to 516 and
// throws 516 as a long; a failing call checked with `check` stores its status
// in `commandError` and throws it.

#include "platform/host/host_api.h"

class SuiteHandler {
public:
    explicit SuiteHandler(SPBasicSuite* basic);
    ~SuiteHandler();
    SuiteHandler(const SuiteHandler&) = delete;
    SuiteHandler& operator=(const SuiteHandler&) = delete;

    const AEGP_UtilitySuite3* utility();
    const AEGP_PFInterfaceSuite1* pfInterface();
    const AEGP_LayerSuite5* layer();
    const AEGP_StreamSuite4* stream();
    const AEGP_EffectSuite1* effect();
    const AEGP_LightSuite1* light();
    const PF_ParamUtilsSuite1* paramUtils();

    // status into `commandError`; a non-zero status is thrown as a long
    // unless throwOnError is false. Answers the status.
    static PF_Err check(PF_Err status, bool throwOnError = true);

private:
    enum { kUtility, kPFInterface, kLayer, kStream, kEffect, kLight, kParamUtils, kCount };
    const void* acquire(int which);

    SPBasicSuite* basic_;
    const void* suites_[kCount] = {};
};
