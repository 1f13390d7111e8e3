/*
 * Pairs each successful check-out with one check-in: held_ is set only on success, and checkIn
 * clears it before calling the host, so the destructor does not check in again.
 */
#include "effects/torvalen/param_checkout.h"

#include <cstring>

ParamCheckout::ParamCheckout(PF_InData* in_data, int32_t index, int32_t time) : in_(in_data)
{
    std::memset(&def_, 0, sizeof def_);
    status_ = in_->inter.checkout_param(in_->effect_ref, index, time, in_->time_step, in_->time_scale, &def_);
    if (status_ != PF_Err_NONE)
        std::memset(&def_, 0, sizeof def_);
    held_ = status_ == PF_Err_NONE;
}

ParamCheckout::~ParamCheckout()
{
    if (held_)
        in_->inter.checkin_param(in_->effect_ref, &def_);
}

PF_Err ParamCheckout::checkIn()
{
    if (!held_)
        return status_;
    held_ = false;
    return in_->inter.checkin_param(in_->effect_ref, &def_);
}
