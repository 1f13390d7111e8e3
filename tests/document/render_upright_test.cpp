// The software render against the OpenGL draft of the same scene: an
// up-right arrow in the upper-left quarter of a textured plane, unlit and
// flat lit. Both put the bottom of the picture in row 0, so the two must
// agree pixel for pixel away from the silhouette. The picture
// tile_upright.png shows each pair and their difference.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/document/best_picture.h"
#include "tests/document/gl_document_fixture.h"
#include "ui/rect.h"

using namespace gl_fixtures;

namespace {

constexpr int kW = 128;
constexpr int kH = 96;

// Grey with a red arrow pointing up and to the right, in the upper-left
// quarter of the picture (row 0 is the bottom).
void arrowPicture(int x, int y, uint8_t* p)
{
    // The quarter spans x 0 ... 31, y 32 ... 63 of a 64 x 64 picture.
    const int u = x, v = y - 32;
    const bool inQuarter = u >= 0 && u < 32 && v >= 0 && v < 32;
    const bool shaft = inQuarter && u - v > -3 && u - v < 3 && u > 3 && u < 24;
    const bool head = inQuarter && u >= 16 && v >= 16 && u < 29 && v < 29 && u + v >= 41;
    const bool red = shaft || head;
    p[0] = red ? 230 : 150;
    p[1] = red ? 40 : 160;
    p[2] = red ? 30 : 170;
    p[3] = 255;
}

struct Comparison {
    int compared = 0;
    int within = 0;
};

// Pixels more than two pixels from a silhouette are compared channel by
// channel: from any change of coverage in either picture, and from the
// outline of the arrow, which the draft draws with its texels' hard edges
// and the software render filtered.
Comparison compare(const Picture& a, const Picture& b, int tolerance)
{
    Comparison c;
    auto covered = [](const Picture& p, int x, int y) { return p.at(x, y)[3] > 0; };
    auto differs = [tolerance](const uint8_t* p, const uint8_t* q) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(int(p[k]) - int(q[k])) > tolerance)
                return true;
        return false;
    };
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            bool nearEdge = covered(a, x, y) != covered(b, x, y);
            for (int dy = -2; dy <= 2 && !nearEdge; ++dy)
                for (int dx = -2; dx <= 2 && !nearEdge; ++dx) {
                    const int nx = std::min(std::max(x + dx, 0), a.width - 1);
                    const int ny = std::min(std::max(y + dy, 0), a.height - 1);
                    nearEdge = covered(a, nx, ny) != covered(a, x, y) || covered(b, nx, ny) != covered(b, x, y) ||
                               differs(a.at(nx, ny), a.at(x, y));
                }
            if (nearEdge || !covered(a, x, y))
                continue;
            ++c.compared;
            c.within += !differs(a.at(x, y), b.at(x, y));
        }
    return c;
}

// The centre of the arrow's red pixels, in picture halves from the top left.
bool redSitsTopLeft(const Picture& p)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* q = p.at(x, y);
            if (q[0] > 200 && q[1] < 90) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return n > 30 && sx / n < p.width / 2.0 && sy / n < p.height / 2.0;
}

}  // namespace

TEST(RenderUpright, SoftwareRenderAgreesWithTheOpenGLDraft)
{
    Document doc;
    MediaLibrary::clearHostMaps();
    SceneX& scene = doc.scene();
    addCamera(scene);
    useEffectOptions(doc.view());
    doc.view().setRenderSize(kW, kH);
    registerHostPicture("|ExtMapArrow", 64, 64, arrowPicture);
    addImageMap(scene, "arrowMap", "|ExtMapArrow");

    MaterialX* unlit = addMaterial(scene, "unlit", ColorRGBA(1, 1, 1, 1));
    unlit->style = ABSOLUTE;
    unlit->setColorMap("arrowMap");
    unlit->channelFlags |= kChannelColorMap;
    MaterialX* lit = addMaterial(scene, "lit", ColorRGBA(0.7f, 0.6f, 0.4f, 1.0f));
    lit->channelFlags &= ~kChannelSpecular;
    ObjectP* plane = addPlane(scene, "plane", 60.0, 45.0, 0.0, unlit);
    // Turned a little, so that the plane's silhouette is not square to the view.
    plane->localTransform().setRotate(Vec3(0, 0, 8));
    LightX* key = addLight(scene, "key", LightX::DIRECTIONAL, Vec3(0, 0, 100));
    key->localTransform().setRotate(Vec3(-25, 20, 0));

    std::vector<Picture> rows;
    for (MaterialX* material : {unlit, lit}) {
        plane->setSlotMaterial(0, material->name(), 1);
        key->setFlags(material == unlit, TransformNode::kDisabled);
        qvBitmap* bitmap = doc.view().renderOffscreen(qvRect(0, 0, kW, kH), 32, doc.view().options->displayFlags,
                                                      false, false);
        ASSERT_NE(nullptr, bitmap);
        const Picture draft = pictureOf(*bitmap);

        const Picture best = bestPicture(scene, kW, kH);
        ASSERT_EQ(kW, best.width);

        const Comparison c = compare(draft, best, 6);
        EXPECT_GT(c.compared, kW * kH / 3) << material->name();
        EXPECT_GE(c.within, c.compared * 99 / 100) << material->name() << ": " << c.within << " of " << c.compared;

        // The arrow's red lies in the upper-left quarter in both.
        if (material == unlit) {
            EXPECT_TRUE(redSitsTopLeft(draft));
            EXPECT_TRUE(redSitsTopLeft(best));
        }

        Picture difference = draft;
        for (size_t i = 0; i < difference.rgba.size(); i += 4) {
            for (int k = 0; k < 3; ++k)
                difference.rgba[i + k] = uint8_t(std::min(255, 8 * std::abs(int(draft.rgba[i + k]) - int(best.rgba[i + k]))));
            difference.rgba[i + 3] = 255;
        }
        rows.push_back(draft);
        rows.push_back(best);
        rows.push_back(difference);
    }

    // Draft, software and difference (times 8) side by side; unlit above lit;
    // over white where the render left nothing.
    const Picture sheet = contactSheet(rows, 3, [](int, int) { return 255; });
    EXPECT_TRUE(writePng(sheet, outputPng("tile_upright.png")));
    MediaLibrary::clearHostMaps();
}
