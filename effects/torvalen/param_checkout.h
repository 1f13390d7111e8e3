#pragma once
// A parameter checked out through the host's interaction callbacks at a
// time, and checked in again when it goes out of scope (also when an
// exception passes). A failed check-out leaves the record zeroed and is
// never checked in.

#include "platform/host/host_api.h"

class ParamCheckout {
public:
    // At time, with in_data's time step and scale.
    ParamCheckout(PF_InData* in_data, int32_t index, int32_t time);
    ~ParamCheckout();
    ParamCheckout(const ParamCheckout&) = delete;
    ParamCheckout& operator=(const ParamCheckout&) = delete;

    // What the check-out answered.
    PF_Err status() const { return status_; }
    bool ok() const { return status_ == PF_Err_NONE; }
    const PF_ParamDef& def() const { return def_; }
    // A layer is chosen: pixels, a width and a height.
    bool layerChosen() const { return layerChosen(def_.u.layer); }
    static bool layerChosen(const PF_LayerDef& layer)
    {
        return layer.data != nullptr && layer.width != 0 && layer.height != 0;
    }
    // Checks in now (once); the check-in's answer, or the check-out's error.
    PF_Err checkIn();

private:
    PF_InData* in_;
    PF_ParamDef def_;
    PF_Err status_;
    bool held_;
};
