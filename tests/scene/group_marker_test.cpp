/*
 * Checks that the full prefix "|LUMO_GROUP" alone makes a name a marker, whatever follows it; a
 * tail that is no number reads as 0, so a number of 0 does not tell markers from other names.
 */
#include "scene/group_marker.h"

#include <gtest/gtest.h>

TEST(GroupMarkers, NamesAndNumbers)
{
    struct Case {
        const char* name;
        int32_t number;
        bool marker;
    };
    const Case cases[] = {
        {"|LUMO_GROUP", 0, true},  {"|LUMO_GROUP12", 12, true}, {"|LUMO_GROUPx", 0, true},
        {"|LUMO_GROU", 0, false},  {"Group3", 0, false},        {"|LUMO_GROUP-2", -2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(groupMarkerNumber(c.name), c.number) << c.name;
        EXPECT_EQ(isGroupMarkerName(c.name), c.marker) << c.name;
    }
    char name[32];
    groupMarkerName(7, name, sizeof name);
    EXPECT_STREQ(name, "|LUMO_GROUP7");
}
