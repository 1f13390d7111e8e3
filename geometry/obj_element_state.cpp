/*
 * Numbers each distinct combination of groups, material and smoothing number, so that equal
 * combinations share one index.
 */
#include "geometry/obj_element_state.h"

#include <algorithm>

void ObjElementState::setGroups(const std::vector<std::string>& names)
{
    // Order and repeats must not matter: "b a b" and "a b" both become "a b".
    std::vector<std::string> sorted(names);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    groups_.clear();
    for (const std::string& n : sorted)
        groups_ += (groups_.empty() ? "" : " ") + n;
}

void ObjElementState::setMaterial(const std::string& name)
{
    material_ = name;
}

void ObjElementState::setSmoothingGroup(int32_t number)
{
    smoothing_ = number;
}

int32_t ObjElementState::stateIndex()
{
    State s(groups_, material_, smoothing_);
    auto found = index_.find(s);
    if (found != index_.end())
        return found->second;
    // Taken before the push, so it is the position the new state gets in states_.
    int32_t index = int32_t(states_.size());
    states_.push_back(s);
    index_.emplace(s, index);
    return index;
}
