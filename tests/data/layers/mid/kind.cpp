/*
 * Supplies a creator whose 7 differs from createChild's fallback of 0.
 */
#include "mid/kind.h"

#include "low/factory.h"

int createKind() { return 7; }
