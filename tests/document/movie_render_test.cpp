// A plane whose material's colour map is a movie made here (MPEG-4 Part 2,
// and FFV1 with alpha), rendered at draft (OpenGL) and best (software) at the
// frames 0, 5 and 11 of the frame clock: each frame shows its own colour,
// its alpha flattening it onto the material's white as both renderers
// flatten maps; with the colour-map alpha the effect's materials use, the
// best frame takes the movie's alpha. The picture movie_render.png shows
// every render, draft above best.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/frame_number.h"
#include "render/media/media_entry.h"
#include "tests/document/best_picture.h"
#include "tests/document/gl_document_fixture.h"
#include "tests/support/test_movies.h"
#include "ui/rect.h"

using namespace gl_fixtures;

namespace {

constexpr int kW = 128;
constexpr int kH = 96;

// The mean of the 7 x 7 pixels about the picture's centre, away from the
// frame number drawn in the movie's corner.
std::vector<double> centre(const Picture& p)
{
    std::vector<double> sum(4, 0.0);
    for (int y = p.height / 2 - 3; y <= p.height / 2 + 3; ++y)
        for (int x = p.width / 2 - 3; x <= p.width / 2 + 3; ++x)
            for (int k = 0; k < 4; ++k)
                sum[size_t(k)] += p.at(x, y)[k] / 49.0;
    return sum;
}

}  // namespace

TEST(MovieRender, EachFrameShowsItsOwnColourAtDraftAndBest)
{
    Document doc;
    EXPECT_EQ(1, movieServicesReady) << "the document's start-up starts the movie layer";
    MediaLibrary::clearFileMedia();
    SceneX& scene = doc.scene();
    addCamera(scene);
    useEffectOptions(doc.view());
    doc.view().setRenderSize(kW, kH);
    MaterialX* unlit = addMaterial(scene, "unlit", ColorRGBA(1, 1, 1, 1));
    unlit->style = ABSOLUTE;
    unlit->channelFlags |= kChannelColorMap;
    addPlane(scene, "plane", 60.0, 45.0, 0.0, unlit);

    const struct {
        const char* leaf;
        test_movies::MovieRecipe recipe;
        int tolerance;
    } kinds[] = {{"movie_render.mp4", test_movies::mpeg4Recipe(), 12},
                 {"movie_render.mkv", test_movies::ffv1AlphaRecipe(), 3}};
    std::vector<Picture> panels;
    for (const auto& kind : kinds) {
        const std::string path = outputPng(kind.leaf);
        ASSERT_TRUE(test_movies::writeMovie(path, kind.recipe));
        addImageMap(scene, kind.leaf, path.c_str());
        unlit->setColorMap(kind.leaf);
        for (bool best : {false, true}) {
            for (int frame : {0, 5, 11}) {
                // As the front end sets the clock for frame k at 30 frames a second.
                setCurrentFrameNumber(frame);
                currentMediaTime = frame / 30.0;
                Picture picture;
                if (best) {
                    picture = bestPicture(scene, kW, kH);
                } else {
                    qvBitmap* bitmap = doc.view().renderOffscreen(qvRect(0, 0, kW, kH), 32,
                                                                  doc.view().options->displayFlags, false, false);
                    ASSERT_NE(nullptr, bitmap);
                    picture = pictureOf(*bitmap);
                }
                ASSERT_EQ(kW, picture.width);
                const std::vector<double> got = centre(picture);
                const test_movies::Rgba c = test_movies::frameColour(frame);
                const double a = kind.recipe.alpha ? c.a / 255.0 : 1.0;
                const double want[3] = {c.r * a + 255 * (1 - a), c.g * a + 255 * (1 - a), c.b * a + 255 * (1 - a)};
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(want[k], got[size_t(k)], kind.tolerance)
                        << kind.leaf << (best ? " best" : " draft") << " frame " << frame << " channel " << k;
                EXPECT_NEAR(255, got[3], 1) << kind.leaf << (best ? " best" : " draft") << " frame " << frame;
                panels.push_back(picture);
            }
        }
    }

    // The colour map's alpha as the surface's: the best frame keeps the movie's.
    unlit->warpOptions[1] = 1;
    for (int frame : {0, 5, 11}) {
        currentMediaTime = frame / 30.0;
        panels.push_back(bestPicture(scene, kW, kH));
        ASSERT_EQ(kW, panels.back().width);
        EXPECT_NEAR(test_movies::frameColour(frame).a, centre(panels.back())[3], 3) << "frame " << frame;
    }

    // Three frames a row: MPEG-4 draft and best, FFV1 draft and best, FFV1
    // best with the map's alpha; over a grey and white check so that alpha
    // shows.
    const Picture sheet = contactSheet(panels, 3, [](int x, int y) { return ((x / 8 + y / 8) & 1) ? 255 : 190; });
    EXPECT_TRUE(writePng(sheet, outputPng("movie_render.png")));
    MediaLibrary::clearFileMedia();
}
