/*
 * Installs createKind as the factory's creator, after which createChild returns 7.
 */
#include "high/register.h"

#include "high/sub/options.h"
#include "low/factory.h"
#include "mid/kind.h"

void registerKinds() {
    if (kRegisterKinds) setCreator(createKind);
}
