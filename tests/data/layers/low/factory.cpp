/*
 * Holds one replaceable creator; createChild returns 0 while it is null.
 */
#include "low/factory.h"

namespace {
Creator registered = nullptr;
}

Creator setCreator(Creator creator) {
    Creator previous = registered;
    registered = creator;
    return previous;
}

int createChild() { return registered ? registered() : 0; }
