#include "platform/win/kept_objects.h"

#include <vector>

namespace {

// Itself kept: a plain pointer, so that no static destruction touches it.
std::vector<std::function<void()>>* steps = nullptr;

}  // namespace

void keepUntilUnload(std::function<void()> release)
{
    if (steps == nullptr)
        steps = new std::vector<std::function<void()>>();
    steps->push_back(std::move(release));
}

void releaseKeptObjects()
{
    // A step may keep a new object (a release that needs another service):
    // it is released in turn.
    while (steps != nullptr && !steps->empty()) {
        std::function<void()> step = std::move(steps->back());
        steps->pop_back();
        step();
    }
    delete steps;
    steps = nullptr;
}
