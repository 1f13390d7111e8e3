#include "editor/editor_panels.h"

#include <cstring>

#include "objects/object_p.h"

namespace {

struct ProfileName {
    const char* name;
    const char* display;  // null: shown under its own name
};

// The bevel profiles the object panel knows, in the library's order.
const ProfileName kProfileNames[] = {
    {"Basic, Flat Sides", nullptr},
    {"Basic, Highlight Edges", nullptr},
    {"Bead, Double Edge", "Half Pipe, Double"},
    {"Bead, Medium", "Half Pipe, Medium"},
    {"Bead, Small", "Half Pipe, Small"},
    {"Bevel, Small Front", nullptr},
    {"Bevel, Small", nullptr},
    {"Bevel, Medium Front", nullptr},
    {"Bevel, Medium", nullptr},
    {"Bevel, Large Front", nullptr},
    {"Bevel, Large", nullptr},
    {"Bevel, Power", nullptr},
    {"Bevel, Power Grooves", nullptr},
    {"Bevel, Flat", nullptr},
    {"Bevel, Flatter", nullptr},
    {"Bevel with In-Point", nullptr},
    {"Bevel with Point", nullptr},
    {"Bevel with Scoop", nullptr},
    {"Bowl, Crescent", nullptr},
    {"Bowl, L", nullptr},
    {"Bowl, T", nullptr},
    {"Bulb, Holiday", nullptr},
    {"Bulb, Light", nullptr},
    {"Chiseled", nullptr},
    {"Chiseled, Beveled", nullptr},
    {"Chiseled, Double", nullptr},
    {"Chiseled, Small Lip", nullptr},
    {"Chiseled, Medium Lip", nullptr},
    {"Chiseled, Large Lip", nullptr},
    {"Chiseled, Rounded", nullptr},
    {"Chiseled, Steps", nullptr},
    {"Circle, Rim", nullptr},
    {"Circle, Shallow", "Shallow Half Pipe"},
    {"Circle, Shallow Flanged", "Shallow Half Pipe, Flanged"},
    {"Circle, Shallow Scooped", "Shallow Half Pipe, Scooped"},
    {"Constructionist 1", nullptr},
    {"Constructionist 2", nullptr},
    {"Corrugated", nullptr},
    {"Deco 1", nullptr},
    {"Deco 2", nullptr},
    {"Fins, Thin", nullptr},
    {"Fins, Thin Stepped", nullptr},
    {"Fins, Medium", nullptr},
    {"Fins, Medium Stepped", nullptr},
    {"Fins, Large", nullptr},
    {"Fins, Large Stepped", nullptr},
    {"Flare, Curved", nullptr},
    {"Flare, Straight", nullptr},
    {"Grooves, Beveled", nullptr},
    {"Grooves, Small", nullptr},
    {"Grooves, Large", nullptr},
    {"Grooves, 3 Inlaid", nullptr},
    {"Halo", nullptr},
    {"Heart", nullptr},
    {"Heart, Clipped", nullptr},
    {"Outline", nullptr},
    {"Outline, Box", nullptr},
    {"Outline, Pressed Box", nullptr},
    {"Outline, Rounded Box", nullptr},
    {"Pipe, Full", nullptr},
    {"Piping, Small", "Pipe, Small"},
    {"Piping, Large", "Pipe, Large"},
    {"Pleats, 2", nullptr},
    {"Pleats, 3", nullptr},
    {"Pleats, 4", nullptr},
    {"Pleats, 10", nullptr},
    {"Point, Small", nullptr},
    {"Point, Medium", nullptr},
    {"Point, Wide", nullptr},
    {"Point, Full", nullptr},
    {"Round & Grooved", nullptr},
    {"Round Edges, Small", nullptr},
    {"Round Edges, Large", nullptr},
    {"Round Edges + 3 Grooves", nullptr},
    {"Round, Bubble Rims", nullptr},
    {"Round, Bumper", nullptr},
    {"Round, Butterfly Rims", nullptr},
    {"Round, Double", nullptr},
    {"Round, Half", nullptr},
    {"Round, Mushroom Cap", nullptr},
    {"Round, Quarter", nullptr},
    {"Scallops, 2 Point", nullptr},
    {"Scallops, 3 Point", nullptr},
    {"Scoop, Full", nullptr},
    {"Scoop, Half", nullptr},
    {"Semicircle", "Half Pipe"},
    {"Semicircle, 4 Stripe", "Half Pipe, 3 Stripe"},
    {"Semicircle, 6 Stripe", "Half Pipe, 5 Stripe"},
    {"Semicircle, Grooved", "Half Pipe, Grooved"},
    {"Semicircle, Scooped", "Half Pipe, Scooped"},
    {"Shrinkwrap", nullptr},
    {"Star, Overhang", nullptr},
    {"Star, Overhanging", nullptr},
    {"Star, Shallow", nullptr},
    {"Star, Sharp", nullptr},
    {"Steps", nullptr},
    {"Thrashed", nullptr},
    {"Threads", nullptr},
    {"Tiers, Beveled", nullptr},
    {"Tiers, Rounded", nullptr},
    {"Tongue, Beveled", nullptr},
    {"Tongue, Small", nullptr},
    {"Tongue, Large", nullptr},
    {"VexCave", nullptr},
    {"VexCave, Pouting", nullptr},
    {"Wacko", nullptr},
    {"Wavey", nullptr},
};

}  // namespace

std::string ObjectPanel::profileDisplayName(const char* profileName)
{
    if (profileName == nullptr)
        return {};
    for (const ProfileName& row : kProfileNames)
        if (std::strcmp(row.name, profileName) == 0)
            return row.display ? row.display : row.name;
    return {};
}

std::vector<std::string> PrimitivePanel::faceLabels(int32_t primitiveType)
{
    switch (primitiveType) {
    case ObjectP::kCube:
        return {"Front", "Top", "Left", "Back", "Bottom", "Right"};
    case ObjectP::kCylinder:
        return {"Sides", "Top", "Bottom"};
    case ObjectP::kCone:
        return {"Sides", "Bottom"};
    case ObjectP::kPyramid3:
        return {"Right", "Left", "Back", "Bottom"};
    case ObjectP::kPyramid4:
        return {"Front", "Back", "Right", "Left", "Bottom"};
    default:
        return {};
    }
}
