// The swatch thumbnails of every kind, rendered through the document's
// preview views, saved with their swatches and read back from the files.
// build/test-output/swatch_thumbnails.png shows them a row per kind:
// materials, object styles, lights, a lighting style.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/light_swatches.h"
#include "document/material_swatches.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "document_fixtures.h"
#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "objects/object_p.h"
#include "objects/object_x_style.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/render/gl_fixtures.h"
#include "ui/bitmap.h"

using document_fixtures::OpenDocumentTest;
namespace fs = std::filesystem;

namespace {

// The thumbnails of one kind side by side, a row per kind.
class ThumbnailSheet {
public:
    // Pixels left blank around the sheet and between neighbouring cells and rows.
    static constexpr int kGap = 6;

    // Pixels are copied, so the bitmaps may go away after the call. A null picture becomes a cell
    // of size zero that still takes its gap, which leaves a visible hole in the row.
    void addRow(const std::vector<qvBitmap*>& pictures)
    {
        Row row;
        for (qvBitmap* p : pictures) {
            Cell cell;
            cell.width = p ? p->width() : 0;
            cell.height = p ? p->height() : 0;
            cell.rgb.resize(size_t(cell.width) * size_t(cell.height) * 3);
            for (int y = 0; y < cell.height; ++y)
                for (int x = 0; x < cell.width; ++x) {
                    const uint8_t* bgr = p->pixelAddress(x, y);
                    // Cell rows are packed without padding: in a cell 50 wide, pixel (3, 2) starts
                    // at (2 * 50 + 3) * 3 = 309. The bitmap's blue, green, red order is turned
                    // round on the way.
                    uint8_t* out = &cell.rgb[(size_t(y) * size_t(cell.width) + size_t(x)) * 3];
                    out[0] = bgr[2];
                    out[1] = bgr[1];
                    out[2] = bgr[0];
                }
            row.push_back(cell);
        }
        rows_.push_back(row);
    }

    // Works in two passes, first measuring the sheet and then copying the cells. One row of three
    // 50 by 50 pictures gives a width of 6 + 3 * 56 = 174 and a height of 6 + 56 = 62.
    gl_fixtures::Picture picture() const
    {
        gl_fixtures::Picture sheet;
        int height = kGap;
        for (const Row& row : rows_) {
            int width = kGap, tallest = 0;
            for (const Cell& c : row) {
                width += c.width + kGap;
                tallest = std::max(tallest, c.height);
            }
            sheet.width = std::max(sheet.width, width);
            height += tallest + kGap;
        }
        sheet.height = height;
        // Filling with 255 makes the gaps opaque white. The copy below writes three channels only,
        // so alpha keeps this value.
        sheet.rgba.assign(size_t(sheet.width) * size_t(sheet.height) * 4, 255);
        // left and top must advance exactly as width and height did in the measuring pass,
        // otherwise the copy would run outside the buffer. Shorter cells line up with the top of
        // their row.
        int top = kGap;
        for (const Row& row : rows_) {
            int left = kGap, tallest = 0;
            for (const Cell& c : row) {
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const uint8_t* in = &c.rgb[(size_t(y) * size_t(c.width) + size_t(x)) * 3];
                        uint8_t* out = &sheet.rgba[(size_t(top + y) * size_t(sheet.width) + size_t(left + x)) * 4];
                        out[0] = in[0];
                        out[1] = in[1];
                        out[2] = in[2];
                    }
                left += c.width + kGap;
                tallest = std::max(tallest, c.height);
            }
            top += tallest + kGap;
        }
        return sheet;
    }

private:
    struct Cell {
        int width = 0, height = 0;
        std::vector<uint8_t> rgb;
    };
    using Row = std::vector<Cell>;
    std::vector<Row> rows_;
};

// Holds the steps shared by every kind: finding the saved file, reading it into a fresh swatch,
// comparing it with the rendering and collecting pictures for the sheet.
class SwatchThumbnails : public OpenDocumentTest {
protected:
    fs::path kindFolder(const char* kind) const { return documentsFolder("Kestrine Swatches") / kind; }

    // Reads a swatch file into the swatch as the library loader does.
    static void readInto(const fs::path& path, SwatchItem& swatch)
    {
        BinaryFile file(path.c_str());
        // The assertion returns from this function only, which is why it returns void. The caller
        // goes on with an unfilled swatch and notices by its missing thumbnail.
        ASSERT_EQ(file.openRead(), 0) << path;
        FileStream stream(swatch.owner());
        stream.setInput(&file);
        // The swatch is the root object on the stream's stack, so the commands in the file fill it
        // in. Reading ends when the stack is empty, the stream closes or a command returns
        // non-zero.
        stream.pushObject(&swatch);
        while (stream.depth() > 0 && stream.isOpen())
            if (stream.processNextCommand() != 0)
                break;
    }

    // The thumbnail a swatch file holds, read into reader, checked against
    // what was rendered (each channel of each pixel two levels off at most on
    // average, none more than four: JPEG at quality 100 at full colour
    // resolution) and kept for the sheet.
    qvBitmap* readBack(const fs::path& path, SwatchItem& reader, qvBitmap* rendered)
    {
        readInto(path, reader);
        // Negative sizes ask for the picture the swatch already holds, so what is compared is the
        // one from the file.
        qvBitmap* picture = reader.thumbnail(-1, -1);
        EXPECT_NE(picture, nullptr) << path;
        if (!picture || !rendered)
            return nullptr;
        const int w = rendered->width(), h = rendered->height();
        EXPECT_EQ(picture->width(), w) << path;
        EXPECT_EQ(picture->height(), h) << path;
        if (picture->width() != w || picture->height() != h)
            return nullptr;
        // worst catches a single bad pixel that the average would hide, and total catches a slight
        // shift over the whole picture. At 50 by 50 there are 7500 samples, so total may reach
        // 15000.
        int worst = 0;
        long total = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(int(picture->pixelAddress(x, y)[c]) - int(rendered->pixelAddress(x, y)[c]));
                    worst = std::max(worst, d);
                    total += d;
                }
        EXPECT_LE(double(total) / (3.0 * w * h), 2.0) << path;
        EXPECT_LE(worst, 4) << path;
        // The reader is a local of the calling loop and is gone before the row is added to the
        // sheet, so a copy is kept. The returned pointer stays valid as kept grows, because only
        // the owning pointers move.
        kept.emplace_back(new qvBitmap(*picture, 0, 0));
        return kept.back().get();
    }

    ThumbnailSheet sheet;
    std::vector<std::unique_ptr<qvBitmap>> kept;
};

// Each kind goes through the same round: build the swatches, place them in their bin, render,
// save, read every file into an empty scratch scene, compare and add a row. Materials come first
// because the object styles refer to them by name.
TEST_F(SwatchThumbnails, EachKindRendersSavesAndReadsBackItsThumbnails)
{
    // Materials in styles 0 to 6, each saved with its thumbnail.
    struct Look {
        const char* name;
        int32_t style;
        ColorRGBA diffuse;
    } looks[] = {
        {"Standard", STANDARD, ColorRGBA(0.85f, 0.25f, 0.15f, 1.0f)},
        {"Absolute", ABSOLUTE, ColorRGBA(0.2f, 0.6f, 0.9f, 1.0f)},
        {"Cartoon", CARTOON, ColorRGBA(0.95f, 0.8f, 0.2f, 1.0f)},
        {"Matte", MATTE, ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)},
        {"Catcher", SHADOW_CATCHER, ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)},
        {"Wire", WIREFRAME, ColorRGBA(0.2f, 0.8f, 0.3f, 1.0f)},
        {"Hidden", HIDDENLINE, ColorRGBA(0.7f, 0.3f, 0.8f, 1.0f)},
    };
    LumoMaterialManager& materials = *document->materialManager;
    std::vector<qvBitmap*> rendered;
    for (const Look& look : looks) {
        auto* m = new MaterialX(&scene(), look.name);
        m->setDiffuse(look.diffuse);
        // Diffuse colour and style are both set before the thumbnail is requested, so the
        // rendering shows the final look.
        m->style = look.style;
        LumoMaterialStyle* swatch = materials.swatchForMaterial(m);
        // The save call further down names no swatch, so each one has to be in the bin by then.
        materials.bin.place(swatch, -2, -2);
        qvBitmap* picture = swatch->thumbnail(50, 50);
        ASSERT_NE(picture, nullptr) << look.name;
        rendered.push_back(picture);
    }
    // Every style looks different from the plain one.
    for (size_t i = 1; i < rendered.size(); ++i) {
        bool differs = false;
        // 150 bytes are 50 pixels of three bytes. Comparing row by row leaves out any padding
        // between rows, and the loop ends at the first row that differs.
        for (int y = 0; y < 50 && !differs; ++y)
            differs = std::memcmp(rendered[0]->pixelAddress(0, y), rendered[i]->pixelAddress(0, y), 150) != 0;
        EXPECT_TRUE(differs) << looks[i].name;
    }
    ASSERT_EQ(document->sceneManager->saveMaterialSwatches(nullptr, false), 0);

    std::vector<qvBitmap*> materialRow;
    for (size_t i = 0; i < std::size(looks); ++i) {
        // A new scene for each file keeps the reader apart from the document's materials and from
        // earlier passes. It is declared before the reader, so it is destroyed after it.
        SceneX scratch("read back");
        LumoMaterialStyle reader(&scratch);
        // Set before reading starts, so that it is in force for the whole file.
        reader.readingLibraryFile = true;
        materialRow.push_back(readBack(kindFolder("Material Swatches") / (std::string(looks[i].name) + ".qvm"),
                                       reader, rendered[i]));
    }
    sheet.addRow(materialRow);

    // Object styles on the preview object, each with its front material.
    struct Styling {
        const char* name;
        // Must match a name in the looks table above, since the style finds its material by that
        // name.
        const char* material;
    } stylings[] = {{"RedFront", "Standard"}, {"BlueFront", "Absolute"}, {"WireFront", "Wire"}};
    LumoObjectStyleManager& styles = *document->objectStyleManager;
    std::vector<qvBitmap*> renderedStyles;
    for (const Styling& styling : stylings) {
        auto* style = new ObjectXStyle(&scene(), styling.name, ObjectXStyle::kAllParts);
        style->setMaterial(0, styling.material, true);
        auto* swatch = new LumoObjectStyle(&scene());
        // The swatch is constructed with the scene alone, so this shared name is what ties it to
        // the style.
        swatch->setName(style->nameHandle());
        styles.bin.place(swatch, -2, -2);
        renderedStyles.push_back(
            swatch->thumbnail(LumoObjectStyle::kThumbnailWidth, LumoObjectStyle::kThumbnailHeight));
        ASSERT_NE(renderedStyles.back(), nullptr) << styling.name;
    }
    ASSERT_EQ(document->sceneManager->saveObjectStyleSwatches(nullptr, false), 0);
    std::vector<qvBitmap*> styleRow;
    for (size_t i = 0; i < std::size(stylings); ++i) {
        SceneX scratch("read back");
        LumoObjectStyle reader(&scratch);
        reader.readingLibraryFile = true;
        styleRow.push_back(readBack(kindFolder("Object Style Swatches") / (std::string(stylings[i].name) + ".qvs"),
                                    reader, renderedStyles[i]));
    }
    sheet.addRow(styleRow);

    // Lights: the preview balls lit by each light alone.
    LumoLightManager& lights = *document->lightManager;
    // Lights and their swatches are created in the light bin's scene, not in the document scene
    // used for the other kinds.
    SceneX* lightBin = document->sceneManager->lightBinScene;
    struct Lamp {
        const char* name;
        int32_t type;
        ColorRGBA colour;
    } lamps[] = {
        {"Warm", LightX::DIRECTIONAL, ColorRGBA(1.0f, 0.7f, 0.4f, 1.0f)},
        {"Cool", LightX::POINT, ColorRGBA(0.4f, 0.6f, 1.0f, 1.0f)},
        {"Dim", LightX::AMBIENT, ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f)},
    };
    std::vector<qvBitmap*> renderedLights;
    for (const Lamp& lamp : lamps) {
        auto* light = new LightX(lightBin, lamp.name);
        light->setType(lamp.type);
        light->setColor(lamp.colour);
        // All three lamps get the same placement, so the rows differ by type and colour alone.
        // Rotation matters to the directional light and position to the point light.
        light->localTransform().setRotate(Vec3(-30.0, 40.0, 0.0));
        light->localTransform().setTranslate(Vec3(-80.0, 80.0, 120.0));
        auto* swatch = new LumoLightStyle(lightBin, light, 1);
        lights.bin.place(swatch, -2, -2);
        renderedLights.push_back(swatch->thumbnail(50, 50));
        ASSERT_NE(renderedLights.back(), nullptr) << lamp.name;
    }
    ASSERT_EQ(document->sceneManager->saveLightSwatches(nullptr, false), 0);
    std::vector<qvBitmap*> lightRow;
    for (size_t i = 0; i < std::size(lamps); ++i) {
        SceneX scratch("read back");
        LumoLightStyle reader(&scratch);
        reader.readingLibraryFile = true;
        lightRow.push_back(readBack(kindFolder("Light Swatches") / (std::string(lamps[i].name) + ".qvl"), reader,
                                    renderedLights[i]));
    }
    sheet.addRow(lightRow);

    // A lighting style: its lights over the document scene, here a cube.
    auto* cube = new ObjectP(&scene(), "Cube");
    cube->setPrimitiveType(ObjectP::kCube);
    cube->setPrimVal1(120);
    cube->setPrimVal2(120);
    cube->setPrimVal3(120);
    // Marked after the three sizes are set, so the rebuilt cube has them.
    cube->markDirty(ObjectP::kRebuildPrimitive);
    cube->localTransform().setRotate(Vec3(20.0, 30.0, 0.0));
    // Supplies the lights for the style. As a local of the test body it outlives both the
    // rendering and the save.
    SceneX setUp("set-up");
    auto* key = new LightX(&setUp, "Key");
    key->setType(LightX::DIRECTIONAL);
    key->setColor(ColorRGBA(1.0f, 0.9f, 0.8f, 1.0f));
    auto* lighting = new LumoLightingStyle(&scene(), &setUp);
    // The name also becomes the file name, read back below as Evening.qvi.
    lighting->rename("Evening");
    document->lightingStyleManager->bin.place(lighting, -2, -2);
    qvBitmap* renderedLighting = lighting->thumbnail(LumoLightingStyle::kThumbnailWidth,
                                                     LumoLightingStyle::kThumbnailHeight);
    ASSERT_NE(renderedLighting, nullptr);
    ASSERT_EQ(document->sceneManager->saveLightingStyleSwatches(nullptr, false), 0);
    {
        SceneX scratch("read back");
        // Constructed without a set-up scene, so what it shows has to come from the file.
        LumoLightingStyle reader(&scratch, nullptr);
        reader.readingLibraryFile = true;
        sheet.addRow({readBack(kindFolder("Lighting Style Swatches") / "Evening.qvi", reader, renderedLighting)});
    }

    // Comparisons that fail in readBack do not end the test, so the sheet is still written and can
    // be looked at. A failed assertion in the test body does skip it.
    EXPECT_TRUE(gl_fixtures::writePng(sheet.picture(), gl_fixtures::outputPng("swatch_thumbnails.png")));
}

}  // namespace
