/*
 * Holds the process-wide pair of functions through which media read a bound object.
 */
#include "render/media/media_owner.h"

namespace {

const char* noName(const void*)
{
    return nullptr;
}

bool noPremultiply(const void*)
{
    return false;
}

NamedOwnerCalls& calls()
{
    static NamedOwnerCalls theCalls{noName, noPremultiply};
    return theCalls;
}

}  // namespace

void setNamedOwnerCalls(const NamedOwnerCalls& given)
{
    // A null member gets its default, so callers can call both without a check.
    calls().currentName = given.currentName ? given.currentName : noName;
    calls().premultiplies = given.premultiplies ? given.premultiplies : noPremultiply;
}

const NamedOwnerCalls& namedOwnerCalls()
{
    return calls();
}
