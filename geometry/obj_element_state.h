#pragma once
// ObjElementState: the attribute tables of an OBJ read. Every distinct
// combination of group names (the names of a "g" line, as a set), material
// ("usemtl") and smoothing group ("s") gets an index, in order of first use;
// a polygon's group number is the index of the combination in force.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class ObjElementState {
public:
    // The names of a "g" line; their order and repeats do not count.
    void setGroups(const std::vector<std::string>& names);
    void setMaterial(const std::string& name);
    // "s off" is 0.
    void setSmoothingGroup(int32_t number);
    // The index of the current combination; a new one is entered.
    int32_t stateIndex();

    int32_t stateCount() const { return int32_t(states_.size()); }
    // The group set, material and smoothing group of a state.
    const std::string& groupsOf(int32_t state) const { return std::get<0>(states_[size_t(state)]); }
    const std::string& materialOf(int32_t state) const { return std::get<1>(states_[size_t(state)]); }
    int32_t smoothingGroupOf(int32_t state) const { return std::get<2>(states_[size_t(state)]); }

private:
    using State = std::tuple<std::string, std::string, int32_t>;
    std::string groups_;  // the sorted distinct names, blank-separated
    std::string material_;
    int32_t smoothing_ = 0;
    std::vector<State> states_;
    std::map<State, int32_t> index_;
};
