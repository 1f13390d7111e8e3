/*
 * Exercises the library of object style swatches on an open document: saving and loading it,
 * reading its keyword lines, marking and removing swatches, dropping styles on objects and drawing
 * the pictures. A swatch refers to a style by name, so the tests first make a style in the current
 * scene and then place a swatch for it in the bin. What is saved goes through files in the
 * documents folder, and reopening the document shows what survives there. The picture tests render
 * through the manager's view or the preview scene and check that both are left as they were.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/render_to_image.h"
#include "document/object_selection.h"
#include "document/object_style_swatches.h"
#include "document/scene_manager.h"
#include "foundation/scene_stream.h"
#include "document_fixtures.h"
#include "objects/composite_curve2.h"
#include "objects/curve2.h"
#include "objects/object_p.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/render_settings.h"
#include "render/image/image_buffer.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/rect.h"

using document_fixtures::OpenDocumentTest;
using document_fixtures::readFile;
namespace fs = std::filesystem;

namespace {

// The accessors go through the document each time they are called, so they stay valid after
// reopen(). Pointers to styles or swatches fetched before it do not.
class ObjectStyleLibrary : public OpenDocumentTest {
protected:
    LumoSceneManager& manager() { return *document->sceneManager; }
    LumoObjectStyleManager& styles() { return *document->objectStyleManager; }
    SwatchBin& bin() { return styles().bin; }
    SceneX* current() { return manager().currentScene; }
    fs::path folder() const { return documentsFolder("Kestrine Swatches") / "Object Style Swatches"; }

    // A style of the current scene with a front material of its own.
    ObjectXStyle* style(const char* name, double depth, const char* materialName)
    {
        // One number sets the style apart in several ways: a depth of 40 also gives a spike angle
        // of 4 and a red value of 0.4, so two styles made with different depths don't compare
        // equal by accident.
        auto* s = new ObjectXStyle(current(), name, ObjectXStyle::kAllParts);
        s->setDepth(depth);
        s->setSpikeAngle(depth / 10.0);
        // An existing material is reused and keeps its colour; the depth then has no effect on it.
        if (!current()->findMaterial(materialName)) {
            auto* m = new MaterialX(current(), materialName);
            m->setDiffuse(ColorRGBA(float(depth / 100.0), 0.3f, 0.6f, 1.0f));
        }
        s->setMaterial(0, materialName, true);
        return s;
    }
    // A placed swatch standing for the style.
    LumoObjectStyle* placed(ObjectXStyle* s)
    {
        auto* swatch = new LumoObjectStyle(current());
        // The swatch takes the style's own name handle, which is what links the two. With the
        // arguments below the bin picks the cell: the first swatch lands at 0,0 and the next at
        // 1,0.
        swatch->setName(s->nameHandle());
        EXPECT_TRUE(bin().place(swatch, -2, -2));
        return swatch;
    }
    void reopen()
    {
        // The old document is closed before the new one is opened, so the two never exist side by
        // side and only what was written to disk can carry over.
        document.reset();
        document = openDocument();
    }
    std::vector<std::string> binNames() { return document_fixtures::binCells(bin()); }
    // The cast is unchecked: the index must be below the bin's count.
    LumoObjectStyle* swatch(int32_t i) { return static_cast<LumoObjectStyle*>(bin()[i]); }
};

// Runs one keyword line on the object.
int runLine(KeywordObject* object, const std::string& line)
{
    // The table ends with a null entry. It only points into the given string, which lives until
    // the call is over, and the stream doesn't outlast it. The result is the command's own: 0 for
    // a line that was handled, -1 for a name that was refused.
    const char* table[] = {line.c_str(), nullptr};
    StringTableStream stream(object);
    stream.setLines(table);
    return stream.processNextCommand();
}

// A picture whose red channel counts the columns and green the rows.
qvBitmap* gradient(int32_t w, int32_t h)
{
    // Each pixel tells where it came from: column 40, row 20 has red 80 and green 60. The values
    // must fit a byte, so a picture may be at most 128 wide and 86 high before they wrap; the
    // tests use up to 110 by 73.
    auto* picture = new qvBitmap(w, h, 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            picture->pixelAddress(x, y)[2] = uint8_t(2 * x);
            picture->pixelAddress(x, y)[1] = uint8_t(3 * y);
        }
    return picture;
}

TEST_F(ObjectStyleLibrary, SavedLibraryLoadsIntoAFreshDocumentWithEverythingItHeld)
{
    ObjectXStyle* deep = style("Deep", 40.0, "Red");
    ObjectXStyle* flat = style("Flat", 5.0, "Blue");
    LumoObjectStyle* first = placed(deep);
    LumoObjectStyle* second = placed(flat);
    // The quotes inside the text are there to test the escaping, both in the written line and when
    // it is read back.
    std::snprintf(first->description, sizeof first->description, "A deep \"bold\" look");
    // The two swatches differ in both flags, so a reload that mixed them up or fell back on
    // defaults would show on one of them.
    first->needsUpdate = 1;
    second->useDefaultScene = 0;
    first->setThumbnail(gradient(64, 73));
    second->setThumbnail(gradient(64, 73));
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Deep@0,0", "Flat@1,0"}));
    EXPECT_EQ(deep->keepFlag, 1);

    ASSERT_EQ(manager().saveObjectStyleSwatches(nullptr, false), 0);
    // The index holds one name per line in the order of the bin, while each swatch has a file of
    // its own named after its style.
    EXPECT_EQ(readFile((folder() / "_Object Style Swatches.idx").string()), "Deep\nFlat\n");
    const std::string written = readFile((folder() / "Deep.qvs").string());
    for (const char* line : {"Description \"A deep \\\"bold\\\" look\"\n", "UseDefaultScene 1\n", "NeedsUpdate 1\n"})
        EXPECT_NE(written.find(line), std::string::npos) << line;
    // The swatch's file carries a small scene, which is how the style and its materials can reach
    // a document that has never seen them.
    EXPECT_NE(written.find("begin SceneX"), std::string::npos);

    // Copies of the saved styles to compare with after the reload.
    SceneX reference;
    // The copies go into a scene of their own because reopening destroys the current scene and the
    // original styles with it.
    auto* deepCopy = new ObjectXStyle(&reference, *deep, kNamingUnique);
    auto* flatCopy = new ObjectXStyle(&reference, *flat, kNamingUnique);

    reopen();
    ASSERT_EQ(manager().loadObjectStyleSwatches(nullptr, true, false), 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Deep@0,0", "Flat@1,0"}));
    ASSERT_NE(swatch(0)->content(), nullptr);
    ASSERT_NE(swatch(1)->content(), nullptr);
    // The loaded style must belong to the new document's scene, not to the scene it was read
    // through.
    EXPECT_EQ(swatch(0)->content()->scene(), current());
    EXPECT_TRUE(swatch(0)->content()->styleEquals(*deepCopy));
    EXPECT_TRUE(swatch(1)->content()->styleEquals(*flatCopy));
    // A comparison that must fail, to show that styleEquals really tells the two styles apart.
    EXPECT_FALSE(swatch(0)->content()->styleEquals(*flatCopy));
    EXPECT_NE(current()->findMaterial("Red"), nullptr) << "the style's materials came along";
    EXPECT_EQ(swatch(0)->content()->keepFlag, 1);
    EXPECT_STREQ(swatch(0)->description, "A deep \"bold\" look");
    EXPECT_STREQ(swatch(1)->description, "");
    EXPECT_EQ(swatch(0)->needsUpdate, 1);
    EXPECT_EQ(swatch(0)->useDefaultScene, 1);
    EXPECT_EQ(swatch(1)->needsUpdate, 0);
    EXPECT_EQ(swatch(1)->useDefaultScene, 0);
    qvBitmap* picture = swatch(0)->thumbnail(-1, -1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 64);
    // The expected values follow from the gradient, 2 * 40 and 3 * 20. A difference of 2 is
    // allowed for what saving the picture may cost.
    EXPECT_NEAR(picture->pixelAddress(40, 20)[2], 80, 2);
    EXPECT_NEAR(picture->pixelAddress(40, 20)[1], 60, 2);

    // The library again, matching the scene: nothing new, nothing moved.
    int32_t found = -1;
    manager().loadObjectStyleSwatches(&found, false, true);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Deep@0,0", "Flat@1,0"}));
    // Loading the library a second time must find the styles that are already there by name
    // instead of adding renamed copies.
    EXPECT_EQ(current()->objectStyleCount(), 3) << "defaultObjXStyle and the two styles, no copies";
}

TEST_F(ObjectStyleLibrary, AnOldWidePictureIsCutToItsMiddle)
{
    LumoObjectStyle* wide = placed(style("Wide", 20.0, "Red"));
    // The picture is 46 columns wider than the 64 that are kept, so 23 are dropped on each side.
    // The height is already right.
    wide->setThumbnail(gradient(110, 73));
    ASSERT_EQ(manager().saveObjectStyleSwatches(nullptr, false), 0);
    reopen();
    manager().loadObjectStyleSwatches(nullptr, true, false);
    ASSERT_EQ(bin().count(), 1);
    qvBitmap* picture = swatch(0)->thumbnail(-1, -1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 64);
    EXPECT_EQ(picture->height(), 73);
    // Column 0 of the cut is column 23 of the old picture.
    EXPECT_NEAR(picture->pixelAddress(0, 10)[2], 46, 2);
    // The last column, 63, was column 86 of the old picture: 2 * 86 is 172. Checking both ends
    // rules out a picture that was scaled down instead of cut.
    EXPECT_NEAR(picture->pixelAddress(63, 10)[2], 172, 2);
}

TEST_F(ObjectStyleLibrary, DescriptionsOfMaxLengthAndLongerAreIgnored)
{
    LumoObjectStyle swatch(current());
    for (size_t length : {254u, 255u, 300u}) {
        const std::string text(length, 'd');
        // The text is set afresh in each round, so a refused line can be told from one that stored
        // something.
        std::snprintf(swatch.description, sizeof swatch.description, "kept");
        // A description that is too long still counts as handled and returns 0; it must not stop
        // the reading of the file.
        EXPECT_EQ(runLine(&swatch, "Description \"" + text + "\""), 0) << length;
        // 254 characters are stored in full. From 255 on the old text stays, so a long line is
        // dropped whole and not shortened.
        EXPECT_EQ(std::string(swatch.description), length < 255 ? text : "kept") << length;
    }
}

TEST_F(ObjectStyleLibrary, NameLinesEnterTheBinOnlyForAStyleOfTheScene)
{
    style("Known", 20.0, "Red");
    // This swatch is made on the heap because reading its name puts it in the bin, which goes on
    // using it after the test's last look at it.
    auto* known = new LumoObjectStyle(current());
    EXPECT_EQ(runLine(known, "Name \"Known\""), 0);
    EXPECT_TRUE(known->enteredBin);
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Known@0,0"}));

    // This one can live on the stack: its name has no style in the scene, so the line fails and
    // the swatch stays out of the bin.
    LumoObjectStyle unknown(current());
    EXPECT_EQ(runLine(&unknown, "Name \"Unknown\""), -1);
    EXPECT_EQ(bin().count(), 1);
}

TEST_F(ObjectStyleLibrary, MarkForUpdateFindsTheSwatchByItsExactName)
{
    placed(style("Deep", 40.0, "Red"));
    // Neither a name in another case nor an unknown one may mark the swatch, and neither is an
    // error.
    styles().markForUpdate("deep");
    styles().markForUpdate("Nothing");
    EXPECT_EQ(swatch(0)->needsUpdate, 0);
    styles().markForUpdate("Deep");
    EXPECT_EQ(swatch(0)->needsUpdate, 1);
}

TEST_F(ObjectStyleLibrary, RemovingSwatchesDeletesThemAndTheirFilesButTheSceneKeepsUsedStyles)
{
    ObjectXStyle* kept = style("Kept", 20.0, "Red");
    placed(kept);
    LumoObjectStyle* gone = placed(style("Gone", 30.0, "Blue"));
    ASSERT_EQ(manager().saveObjectStyleSwatches(nullptr, false), 0);
    // The mark and the bin's count of marked swatches are set separately here, so both have to be
    // given for the bin to be consistent.
    gone->markPrimary();
    bin().markedCount = 1;
    // The first flag limits the removal to marked swatches, the second extends it to their files.
    // The swatch behind gone must not be used after this call.
    styles().removeSwatches(true, true);
    EXPECT_EQ(binNames(), (std::vector<std::string>{"Kept@0,0"}));
    EXPECT_EQ(bin().markedCount, 0);
    EXPECT_FALSE(fs::exists(folder() / "Gone.qvs"));
    EXPECT_TRUE(fs::exists(folder() / "Kept.qvs"));
    // The index is rewritten along with the deletion, otherwise the next load would look for a
    // file that is no longer there.
    EXPECT_EQ(readFile((folder() / "_Object Style Swatches.idx").string()), "Kept\n");
    // No object uses this style, so with its swatch gone nothing holds it in the scene any longer.
    EXPECT_EQ(current()->findObjectStyle("Gone"), nullptr) << "purged once its swatch went";

    // Without marks and files: everything goes from the bin, the files stay.
    styles().removeSwatches(false, false);
    EXPECT_EQ(bin().count(), 0);
    EXPECT_TRUE(fs::exists(folder() / "Kept.qvs"));
}

// An extruded square of side 20 about the origin.
ObjectX* extrudedSquare(SceneX& scene, const char* name, const char* styleName)
{
    // The square runs from -10 to 10 on both axes, so a camera aimed at the origin has it in the
    // middle of the view. The face is shared by name between calls.
    if (!scene.findProfile("square")) {
        auto* face = new ProfileI(&scene, "square");
        CompositeCurve2 outline;
        Curve2 c;
        for (const Vec2& p : {Vec2(-10, -10), Vec2(10, -10), Vec2(10, 10), Vec2(-10, 10)})
            c.addPoint(p);
        c.flags = Curve2::kClosed;
        c.computeLength();
        outline.segments.append(c);
        outline.flags |= CompositeCurve2::kClosed;
        face->curveSet()->outlines.append(outline);
    }
    if (!scene.findChild(kKindObjectStyle, styleName))
        new ObjectXStyle(&scene, styleName, ObjectXStyle::kAllParts);
    auto* o = new ObjectX(&scene, name);
    o->setFace("square");
    o->setStyle(styleName);
    return o;
}

TEST_F(ObjectStyleLibrary, DropsGiveTheStyleToTheExtrudedObjectUnderThePointOnly)
{
    auto* camera = dynamic_cast<CameraBase*>(current()->findCamera("dflt_cam"));
    ASSERT_NE(camera, nullptr);
    // From here the camera looks straight down the z axis at the origin. In a view of 101 by 101
    // the point 50,50 is the centre and falls on the square, while the corner 0,0 misses it.
    camera->setEye(Vec3(0, 0, 300));
    camera->setTarget(Vec3(0, 0, 0));
    ObjectX* target = extrudedSquare(*current(), "target", "plain");

    // The swatch and its style are in a separate scene, as in a drop from elsewhere, so a
    // successful drop must also bring the style into the current scene.
    SceneX library;
    auto* given = new LumoObjectStyle(&library);
    auto* look = new ObjectXStyle(&library, "Given", ObjectXStyle::kAllParts);
    look->setDepth(3.0);
    given->setName(look->nameHandle());

    const qvRect view(0, 0, 101, 101);
    EXPECT_FALSE(styles().dropOnView(given, 0, 0, view));      // empty space
    EXPECT_FALSE(styles().dropOnView(nullptr, 50, 50, view));  // no style behind the swatch
    EXPECT_STREQ(target->styleName().name(), "plain");
    EXPECT_EQ(current()->findObjectStyle("Given"), nullptr);
    // A primitive around it takes nothing.
    auto* box = new ObjectP(current(), "box");
    // With a side of 80 the cube encloses the square, so it is what lies under the point. The drop
    // must be refused there and not pass through to the extruded object behind.
    box->setPrimitiveType(ObjectP::kCube);
    box->setPrimVal1(80.0);
    box->setPrimVal2(80.0);
    box->setPrimVal3(80.0);
    box->markDirty(ObjectP::kRebuildPrimitive);
    box->updateMesh(0);
    EXPECT_FALSE(styles().dropOnView(given, 50, 50, view));
    EXPECT_STREQ(target->styleName().name(), "plain");
    // Once the cube is gone the very same drop reaches the square, so it was the cube that caused
    // the refusal.
    current()->destroyChild(box);
    EXPECT_TRUE(styles().dropOnView(given, 50, 50, view));
    EXPECT_STREQ(target->styleName().name(), "Given");
    ASSERT_NE(target->extrusionStyle(), nullptr);
    // The object gets a style that belongs to the current scene, with the depth of the given one.
    EXPECT_EQ(target->extrusionStyle()->scene(), current());
    EXPECT_EQ(target->extrusionStyle()->depth(), 3.0);

    // Applied to a selection of two, both take it.
    ObjectX* other = extrudedSquare(*current(), "other", "plain");
    current()->select(target);
    current()->addToSelection(other);
    // The selection was made on the scene directly, so the selection commands must be told before
    // a style is applied to it.
    document->selection->selectionChanged();
    // The library's style now differs from the copy of the same name that the first drop left in
    // the scene, 9 against 3. Both objects must still end up with a style called "Given".
    look->setDepth(9.0);
    EXPECT_FALSE(styles().applyToSelection(nullptr, true));
    EXPECT_TRUE(styles().applyToSelection(given, true));
    EXPECT_STREQ(other->styleName().name(), "Given");
    EXPECT_STREQ(target->styleName().name(), "Given");
    // This swatch was never placed in a bin, so the test deletes it itself.
    delete given;
}

TEST_F(ObjectStyleLibrary, APictureOfTheDocumentSceneIsUprightAtCodeSixAndLeavesTheViewAsItWas)
{
    // An asymmetric scene: one cube up and to the left of the centre.
    auto* camera = dynamic_cast<CameraBase*>(current()->findCamera("dflt_cam"));
    ASSERT_NE(camera, nullptr);
    camera->setEye(Vec3(0, 0, 300));
    camera->setTarget(Vec3(0, 0, 0));
    auto* box = new ObjectP(current(), "box");
    box->setPrimitiveType(ObjectP::kCube);
    box->setPrimVal1(50.0);
    box->setPrimVal2(50.0);
    box->setPrimVal3(50.0);
    box->markDirty(ObjectP::kRebuildPrimitive);
    box->updateMesh(0);
    // Moved to the left and upwards by 35, the cube makes the picture differ from its mirror
    // images, so a flip in either direction can be seen.
    box->localTransform().setTranslate(Vec3(-35.0, 35.0, 0.0));
    GLViewContext& view = *manager().viewContext;
    view.setScene(current(), 0);
    // Size, smoothing level and background are chosen to differ from what the swatch needs for
    // itself. The thumbnail borrows this view and must put the size and the level back.
    view.setRenderSize(320, 240);
    view.setAntiAliasLevel(3);
    view.setBackgroundColorRGBA(0.2f, 0.4f, 0.6f, 1.0f);

    LumoObjectStyle* swatch = placed(style("Scene", 20.0, "Red"));
    // With 0 the swatch shows the document's own scene instead of the sample object.
    swatch->useDefaultScene = 0;
    qvBitmap* picture = swatch->thumbnail(64, 73);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 64);
    EXPECT_EQ(picture->height(), 73);
    EXPECT_FALSE(swatch->thumbnailDirty());
    double w = 0, h = 0;
    view.renderSize(&w, &h);
    EXPECT_EQ(w, 320.0);
    EXPECT_EQ(h, 240.0);
    EXPECT_EQ(view.antiAliasLevel(), 3);
    // The image rendered for the swatch must not stay behind in the view.
    EXPECT_EQ(view.renderedImage, nullptr);

    // The same scene rendered apart at code 6: image rows count from the
    // bottom, the picture's from the top; colour is straight.
    RenderSettings settings;
    settings.width = 64;
    settings.height = 73;
    applyAntiAliasLevel(settings, 6);
    std::unique_ptr<ImageBuffer> image(renderSceneToImage(current(), &settings, 0, 0));
    ASSERT_NE(image, nullptr);
    int32_t covered = 0, worst = 0;
    for (int32_t y = 0; y < 73; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            ColorRGBA c;
            // Row y of the picture is row 72 - y of the image, so the top row 0 matches image row
            // 72.
            image->pixels->getColor(x, 72 - y, &c);
            const float background[3] = {0.2f, 0.4f, 0.6f};
            const float channel[3] = {c.r, c.g, c.b};
            if (c.a > 0.0f)
                ++covered;
            for (int k = 0; k < 3; ++k) {
                // The image's colour is not multiplied by its alpha, so it is blended over the
                // view's background here. Where alpha is 0 this leaves the background alone: 51,
                // 102 and 153.
                const double expected = 255.0 * (c.a * channel[k] + (1.0 - c.a) * background[k]);
                // The picture stores blue first and red last, so channel k is found at byte 2 - k.
                const int diff = std::abs(int(picture->pixelAddress(x, y)[2 - k]) - int(expected));
                worst = std::max(worst, diff);
            }
        }
    // Two empty pictures would match as well; this makes sure that the cube was drawn in the image
    // used for comparison.
    EXPECT_GT(covered, 20);
    EXPECT_LE(worst, 2);
    // Upright: the cube is in the top left quarter, none of it bottom right.
    auto isBackground = [&](int32_t x, int32_t y) {
        const uint8_t* p = picture->pixelAddress(x, y);
        // The background 0.2, 0.4, 0.6 becomes 51, 102 and 153 in bytes, with a difference of 1
        // allowed for rounding.
        return std::abs(p[2] - 51) <= 1 && std::abs(p[1] - 102) <= 1 && std::abs(p[0] - 153) <= 1;
    };
    int32_t topLeft = 0, bottomRight = 0;
    // One loop covers two opposite quarters: 0,0 is paired with 63,72. Of the 73 rows the middle
    // one, 36, belongs to neither.
    for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 32; ++x) {
            topLeft += isBackground(x, y) ? 0 : 1;
            bottomRight += isBackground(63 - x, 72 - y) ? 0 : 1;
        }
    EXPECT_GT(topLeft, 20);
    EXPECT_EQ(bottomRight, 0);
}

TEST_F(ObjectStyleLibrary, APictureOfTheStyleShowsItOnTheSampleObjectAndLeavesThePreviewSceneAsItWas)
{
    SceneX* preview = document->preferences->oStyleScene;
    ASSERT_NE(preview, nullptr);
    // The counts are taken before the picture is made. The style and its material have to be
    // brought into the preview scene to be drawn, and must be gone from it afterwards.
    const int32_t styles = preview->objectStyleCount(), materials = preview->materialCount();
    ObjectXStyle* look = style("Red look", 20.0, "Red");
    // The helper gave the material a diffuse colour of 0.2, 0.3, 0.6. Pure red replaces it, so the
    // style's front can be told from the grey behind it.
    static_cast<MaterialX*>(current()->findMaterial("Red"))->setDiffuse(ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f));
    LumoObjectStyle* swatch = placed(look);
    qvBitmap* picture = swatch->thumbnail(64, 73);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 64);
    EXPECT_FALSE(swatch->thumbnailDirty());
    int32_t red = 0, grey = 0;
    for (int32_t y = 0; y < 73; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t* p = picture->pixelAddress(x, y);
            // Shading changes the brightness of the red, so the test asks for a lead of more than
            // 60 over green and not for a fixed colour. The flat background is compared exactly:
            // 204 is 0.8 of 255.
            red += p[2] > p[1] + 60 ? 1 : 0;
            grey += p[0] == 204 && p[1] == 204 && p[2] == 204 ? 1 : 0;
        }
    EXPECT_GT(red, 100) << "the style's front material shows";
    EXPECT_GT(grey, 100) << "over light grey";
    EXPECT_EQ(preview->objectStyleCount(), styles);
    EXPECT_EQ(preview->materialCount(), materials);
    EXPECT_EQ(preview->findObjectStyle("tempStyle"), nullptr);
}

}  // namespace
