#pragma once
// The editor main window's object panels: the names they show for bevel
// profiles and primitive faces.

#include <cstdint>
#include <string>
#include <vector>

class ObjectPanel {
public:
    // The display name of a bevel profile, looked up exactly; empty for a
    // name the table does not list.
    static std::string profileDisplayName(const char* profileName);
};

class PrimitivePanel {
public:
    // The labels of the face check boxes of a primitive type, in order;
    // empty for types without face switches.
    static std::vector<std::string> faceLabels(int32_t primitiveType);
};
