// The material editor's map thumbnail of a movie: the image file found on
// disk makes its thumbnail from the movie's middle frame, and the editor's
// colour-map row shows that picture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "document/material_swatches.h"
#include "editor/swatch_palettes.h"
#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/material.h"
#include "tests/document/document_fixtures.h"
#include "tests/support/test_movies.h"
#include "ui/bitmap.h"

namespace {

using document_fixtures::OpenDocumentTest;

class MovieThumbnail : public OpenDocumentTest {};

}  // namespace

TEST_F(MovieThumbnail, TheMaterialEditorShowsTheMiddleFrame)
{
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/movie_thumbnail.mkv";
    ASSERT_TRUE(test_movies::writeMovie(path, test_movies::ffv1AlphaRecipe()));
    auto* material = new MaterialX(&scene(), "Clip");
    auto* map = new ImageMap(&scene(), "clipMap");
    map->setImageFile(path.c_str());
    material->setMap(kColorMapSlot, "clipMap");
    material->channelFlags |= MaterialX::channelOfSlot(kColorMapSlot);
    // Found on disk after it was missing: the file makes its thumbnail.
    map->imageFile()->setMissing(1);
    ASSERT_EQ(0, map->imageFile()->locateFile(nullptr, nullptr, false));
    EXPECT_FALSE(map->imageFile()->isPlaceholderThumbnail());

    MaterialPalette palette(&document->materialManager->bin);
    palette.setEditorSwatch(document->materialManager->swatchForMaterial(material));
    const qvBitmap* thumbnail = palette.mapRows[MaterialPalette::kColorMapRow].thumbnail.get();
    ASSERT_NE(nullptr, thumbnail);
    ASSERT_EQ(ImageFile::kThumbnailWidth, thumbnail->width());
    // The middle of the twelve frames is frame 6, its alpha flattened onto
    // black; away from the number in its upper-left corner.
    const test_movies::Rgba c = test_movies::frameColour(6);
    const double a = c.a / 255.0;
    const uint8_t* p = const_cast<qvBitmap*>(thumbnail)->pixelAddress(28, 24);
    ASSERT_NE(nullptr, p);
    EXPECT_NEAR(c.r * a, p[2], 3);
    EXPECT_NEAR(c.g * a, p[1], 3);
    EXPECT_NEAR(c.b * a, p[0], 3);
}
