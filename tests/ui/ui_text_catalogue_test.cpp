/*
 * Compares the filled catalogue with a sample of ids and texts, then counts its entries to catch
 * additions or losses the sample would not show. The last test goes through uiText instead of the
 * table: that call asks the registered source function, which hands it a table or nothing. The
 * registration outlives a single test, so the earlier source is saved first and put back at the
 * end.
 */
#include "ui/ui_text_catalogue.h"

#include <gtest/gtest.h>

#include "ui/text_table.h"

namespace {

struct Expected {
    int id;
    const char* text;  // null: no entry
};

// Texts as the catalogue stores them: line breaks, blanks and placeholders
// exactly, the neutral wordings of the format and program names, the ids
// that have no text.
const Expected kExpected[] = {
    {0, "Lumenforge"},
    {3, "Render Frame"},
    {4, "Render Frame"},
    {14, "Create a New Scene"},
    {15, "Open a Scene"},
    {16, "Open Vector Artwork File"},
    {20, "Create 3D Primitive"},
    {21, "Cancel"},
    {33, "The font '%s' is missing its printer font.  Please choose another."},
    {46, "Edge Offset:  "},
    {57, "Maintain edge propor-\r\ntions as depth changes"},
    {58, "Use Same Profile\r\nfor Hole Edges"},
    {76, "Views..."},
    {87, "Save View..."},
    {105, "Square Pixels (1.0)"},
    {110, "HD Anamorphic 1080/720 (1.33)"},
    {111, "HD Anamorphic 1080 (1.5)"},
    {113, "Film Standard (0.95)"},
    {114, "Film Anamorphic (1.9)"},
    {153, "NTSC D1 Square Pix,  720 x 540"},
    {154, "PAL D1/DV , 720 x 576"},
    {157, "HD/HDTV, 1280 x 720"},
    {158, "HD Anamorphic, 1440 x 1080"},
    {159, "HD Anamorphic, 960 x 720"},
    {160, "HD Anamorphic, 1280 x 1080"},
    {161, "HDTV, 1920 x 1080"},
    {162, "Film Standard, 1440 x 1024"},
    {163, "Film Scan Half, 1828 x 1332"},
    {164, "Film Scan Full, 3656 x 2664"},
    {222, "Open Vector Artwork File"},
    {227, "Export 3D Object"},
    {228, nullptr},
    {229, "Alpha Channel"},
    {239, "Do you want to save the material (%s) in the editor? If not it will be permanently removed."},
    {242, "Replace the material in dock number %d for all selected objects?"},
    {252, "No valid objects were found in this file.\rPerhaps the wrong format was selected,\ror the file is of an "
          "unsupported version."},
    {263, "The animation information in this file is incompatible with this version of the software."},
    {265, "Camera Animations"},
    {266, nullptr},
    {267, "Easy"},
    {329, "Segment\rTime"},
    {338, "Append Preset"},
    {339, nullptr},
    {340, "     Pose Positioning"},
    {342, "     Use the tools in the Scene Preview window to set camera poses."},
    {354, ""},
    {373, "Num Rotations"},
    {388, "Rotate\rAround\rCommon\rCenter"},
    {406, ""},
    {413, "Light\rTransition"},
    {414, nullptr},
    {415, "   Timing"},
    {437, "Select \\ Structure"},
    {482, ""},
    {505, "Editing tweaked text can cause the letters to shift. We recommend that you reset the tweaks and use the "
          "Pose positioning controls instead.\r\rWould you like to Reset the tweaks or Preserve them?"},
    {510, "You are about to Tweak something. Using Tweaks may make it difficult to make changes or apply the animation "
          "to other objects. We recommend that you use the Pose controls for positioning objects. See the User Guide "
          "for more about Tweaks."},
    {511, nullptr},
    {-1, nullptr},
};

}  // namespace

TEST(UiTextCatalogue, HoldsTheTextsOfTheirIds)
{
    qvTextTable table;
    fillUiTextCatalogue(table);
    for (const Expected& e : kExpected) {
        // The trace adds the id to a failure message, since all entries share the same checks.
        SCOPED_TRACE(e.id);
        const char* text = table.findText(e.id);
        if (e.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            // Unlike the EXPECT checks, this ends the test at once, so the entries after a missing
            // text are not compared.
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, e.text);
        }
    }
}

TEST(UiTextCatalogue, EveryIdButTheFourGapsOnceAnd373Twice)
{
    qvTextTable table;
    fillUiTextCatalogue(table);
    // Counts entries, not ids: 0 to 510 are 511 ids, less the gaps 228, 266, 339 and 414 leaves
    // 507, and the second entry under 373 makes 508.
    EXPECT_EQ(table.count(), 508);
    int present = 0;
    for (int id = 0; id <= 510; ++id)
        present += table.findText(id) != nullptr;
    // findText is asked once per id, so the double entry under 373 adds nothing here.
    EXPECT_EQ(present, 507);
}

namespace {
// The source function takes no argument, so the test passes its table through this variable.
const qvTextTable* sourceTable = nullptr;
const qvTextTable* tableSource() { return sourceTable; }
}  // namespace

TEST(UiTextCatalogue, TextsComeFromTheRegisteredSource)
{
    qvTextTable table;
    fillUiTextCatalogue(table);
    TextCatalogueSource before = setTextCatalogueSource(nullptr);
    EXPECT_EQ(uiText(57), nullptr);  // no source
    EXPECT_EQ(setTextCatalogueSource(tableSource), nullptr);
    sourceTable = nullptr;
    EXPECT_EQ(uiText(57), nullptr);  // a source without a catalogue
    // uiText asks the source at each call, so changing the pointer is enough and no new
    // registration is needed.
    sourceTable = &table;
    // Compares addresses, not characters: uiText returns the table's own string, which lives no
    // longer than the table.
    EXPECT_EQ(uiText(57), table.findText(57));
    EXPECT_STREQ(uiText(57), "Maintain edge propor-\r\ntions as depth changes");
    EXPECT_EQ(uiText(266), nullptr);  // an id without a text
    EXPECT_EQ(setTextCatalogueSource(before), tableSource);
}
