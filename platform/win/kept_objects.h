#pragma once
// Objects made on first use and kept for the rest of the process: they are
// never destroyed with the static objects, so a late caller still finds them.
// A plug-in file frees them all as it is unloaded (releaseKeptObjects), so
// that nothing it made outlives its code.

#include <functional>
#include <utility>

// Adds a release step; releaseKeptObjects runs the steps last added first.
void keepUntilUnload(std::function<void()> release);
// Runs and forgets every release step.
void releaseKeptObjects();

// The object in slot, made with new (from arguments) on first use; its release
// step deletes it and empties the slot (a caller after the release makes a
// fresh one).
template <class T, class... Arguments>
T& keptObject(T*& slot, Arguments&&... arguments)
{
    if (slot == nullptr) {
        slot = new T(std::forward<Arguments>(arguments)...);
        keepUntilUnload([&slot] {
            delete slot;
            slot = nullptr;
        });
    }
    return *slot;
}
