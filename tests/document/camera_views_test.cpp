// Camera views: the view menu's commands on the active camera, the views'
// keyword blocks in scene files, the camera aspects and the pixel aspect of
// host frames.

#include "document/camera_views.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/application.h"
#include "document/scene_manager.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/scene_x.h"
#include "scene/undo_history.h"
#include "tests/document/document_fixtures.h"

namespace {

using document_fixtures::OpenDocumentTest;

// What fillViewMenu gives any menu list: the items in order.
struct RecordingMenu {
    std::vector<std::pair<std::string, int32_t>> items;
    void clearItems() { items.clear(); }
    void addItem(const char* name, int32_t key) { items.emplace_back(name, key); }
    // A separator is stored as an ordinary item, so that a comparison of the whole list also
    // checks where it stands.
    void addSeparator() { addItem("---", 9999); }
};

class CameraViews : public OpenDocumentTest {
protected:
    CameraViewList& views() { return *document->cameraViews; }
    // Fetched anew at each call, so no reference is kept across an undo step or the opening of a
    // file.
    CameraX& camera() { return *activeCamera(); }
};

// Returns the whole block as written, including the opening line that a reader must not be given
// again.
std::string viewText(LumoCameraView& view)
{
    return fixtures::writeText(&view, "view_out.txt", [&](SceneStream& s) { view.writeObject(s); });
}

// A view with every value its own.
void fillView(LumoCameraView& v)
{
    // The quotes inside the name check that it is escaped on writing and restored on reading. The
    // values below all differ, so two swapped fields would be noticed.
    v.setName("Over \"the\" shoulder");
    v.setLensType("#35");
    v.eye = Vec3(1.5, -2.25, 300);
    v.target = Vec3(4, 5, 6);
    v.distance = 321.125;
    v.tumbleLeftRight = 30;
    v.tumbleUpDown = -20;
    v.roll = 2.5;
    v.orthoWidth = 250;
}

}  // namespace

TEST_F(CameraViews, SelectingViewsMovesTheActiveCameraAndStoresIt)
{
    ASSERT_NE(activeCamera(), nullptr);
    EXPECT_STREQ(camera().name(), "dflt_cam");
    // A new document looks from High Right.
    EXPECT_EQ(camera().eye(), Vec3(300, 500, 500));
    ASSERT_GE(views().viewCount(), 1);
    EXPECT_STREQ(views().view(0)->name, CameraViewList::kCurrentViewName);

    // Indices 0 to 8 are the standard views. Each selection must also be copied into list entry 0,
    // the current view.
    for (int32_t index = 0; index <= 8; ++index) {
        SCOPED_TRACE(index);
        views().selectView(index, false);
        EXPECT_EQ(views().view(0)->eye, camera().eye());
        EXPECT_EQ(views().view(0)->distance, camera().orbitDistance());
        EXPECT_EQ(views().view(0)->tumbleUpDown, camera().tumbleUpDown());
    }
    EXPECT_EQ(camera().eye(), Vec3(0, 0, 9));
    // The nine selections overwrote the one entry instead of adding to the list.
    EXPECT_EQ(views().viewCount(), 1);

    // 9 and user views that do not exist change nothing.
    views().selectView(2, false);
    // Remembered after a valid selection, for the rejected indices here and for the undo check at
    // the end.
    const Vec3 eye = camera().eye();
    // User views begin at index 10, which is list entry 1. None exists yet, so 10 is as invalid as
    // -1 or 200.
    for (int32_t index : {9, 10, -1, 200}) {
        views().selectView(index, false);
        EXPECT_EQ(camera().eye(), eye) << index;
    }

    // A user view: placement and lens from its lens type.
    LumoCameraView* user = views().addView("Close");
    fillView(*user);
    // Passing true records an undo step; the selections above passed false and recorded none.
    views().selectView(10, true);
    EXPECT_EQ(camera().eye(), Vec3(1.5, -2.25, 300));
    EXPECT_EQ(camera().target(), Vec3(4, 5, 6));
    EXPECT_EQ(camera().orbitDistance(), 321.125);
    EXPECT_EQ(camera().roll(), 2.5);
    EXPECT_EQ(camera().orthoWidth(), 250.0);
    // The lens is derived from the type "#35", as fillView sets no lens value itself.
    EXPECT_EQ(camera().lens(), 35.0);
    EXPECT_STREQ(camera().lensType(), "#35");
    EXPECT_EQ(views().view(0)->eye, Vec3(1.5, -2.25, 300));

    // The undo step puts the camera back.
    EXPECT_GE(undoLastStep(&scene()), 0);
    // One step back leads to view 2, the last placement before the recorded selection.
    EXPECT_EQ(activeCamera()->eye(), eye);
}

TEST_F(CameraViews, LensPresetsAndFramingStoreTheCurrentView)
{
    views().setLensPreset(3, false);
    EXPECT_EQ(camera().lens(), 50.0);
    EXPECT_STREQ(views().currentView()->lensType, "3");
    EXPECT_EQ(views().currentView()->lens, 50.0);
    views().setLensPreset(5, false);
    // Preset 7 does not exist and is ignored, so the 200 and the type "5" of the call before
    // remain.
    views().setLensPreset(7, false);
    EXPECT_EQ(camera().lens(), 200.0);
    EXPECT_STREQ(camera().lensType(), "5");

    auto* box = new ObjectP(&scene(), "box");
    box->setPrimitiveType(ObjectP::kCube);
    box->setPrimVal1(400);
    // The size set above reaches the mesh only through this mark and the update after it; framing
    // needs the finished mesh.
    box->markDirty(ObjectP::kRebuildPrimitive);
    box->updateMesh(0);
    const double before = camera().orbitDistance();
    views().frameAll(true);
    EXPECT_NE(camera().orbitDistance(), before);
    EXPECT_EQ(views().currentView()->distance, camera().orbitDistance());
    int32_t undoable = 0, redoable = 0;
    undoState(&scene(), &undoable, &redoable);
    // The presets passed false and the box was never recorded, so the step to undo comes from
    // frameAll(true).
    EXPECT_EQ(undoable, 1);
}

TEST(CameraView, WritesItsBlockAsTheGoldenAndReadsItBack)
{
    // Without a name the view calls itself "tempname".
    LumoCameraView view(nullptr, nullptr);
    EXPECT_STREQ(view.name, "tempname");
    fillView(view);
    const std::string text = viewText(view);
    EXPECT_EQ(text, document_fixtures::readFile(std::string(TEST_DATA_DIR) + "/document/camera_view.txt"));

    LumoCameraView back(nullptr, nullptr);
    // The reader starts inside the block, so the "begin" line is cut off first. Zero means the
    // block was read without error.
    ASSERT_EQ(0, fixtures::readText(&back, text.substr(text.find('\n') + 1), "view_in.txt"));
    // Writing the copy again compares every written field at once.
    EXPECT_EQ(viewText(back), text);
    EXPECT_STREQ(back.name, "Over \"the\" shoulder");

    // The lens type keeps 35 characters, the name 255.
    const std::string longType(40, '7'), longName(300, 'n');
    LumoCameraView cut(nullptr, nullptr);
    ASSERT_EQ(0, fixtures::readText(&cut, "Lens-type \"" + longType + "\"\nName \"" + longName + "\"\nend LumoCameraView\n",
                                    "view_long.txt"));
    // Longer text is cut, not rejected: of 40 characters 35 remain, of 300 in the name 255, and
    // the read still returns 0.
    EXPECT_EQ(std::string(cut.lensType), longType.substr(0, 35));
    EXPECT_EQ(std::string(cut.name), longName.substr(0, 255));
}

// A scene file with two views: the first becomes the current view again, the
// second the one user view of the menu. A second Name line renames a view.
TEST_F(CameraViews, ViewsOfASceneFileJoinTheListAndTheMenu)
{
    LumoCameraView current(nullptr, "##LumoCurrentCameraView##");
    LumoCameraView user(nullptr, "Top shot");
    user.eye = Vec3(0, 800, 0);
    const std::string path = (root / "views.qvp").string();
    // The view blocks stand after the end of the SceneX block, beside it and not inside it.
    document_fixtures::writeFile(path, "Version \"Lumenforge WIN32 Scene Format 4.0\"\nbegin SceneX\nbegin CameraX\n"
                                           "name \"dflt_cam\"\nend CameraX\nend SceneX\n" +
                                           viewText(current) + viewText(user) +
                                           "begin LumoCameraView\nName \"First\"\nName \"Renamed\"\n"
                                           "end LumoCameraView\nbegin LumoCameraView\nEye 1 2 3\nend LumoCameraView\n");
    ASSERT_EQ(0, document->sceneManager->openScene(path.c_str(), false, false, false));
    ASSERT_EQ(views().viewCount(), 3);  // the nameless block is not listed
    EXPECT_STREQ(views().view(1)->name, "Top shot");
    EXPECT_STREQ(views().view(2)->name, "Renamed");

    RecordingMenu menu;
    views().fillViewMenu(menu);
    // The current view, entry 0, is left out; entries 1 and 2 get the keys 10524 and 10525 between
    // the two separators.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"Front", 10512},   {"High Right", 10513}, {"High Left", 10514}, {"Low Right", 10515},
        {"Low Left", 10516}, {"Right", 10517},     {"Left", 10518},      {"Top", 10519},
        {"---", 9999},      {"Top shot", 10524},   {"Renamed", 10525},   {"---", 9999},
        {"Fit All", 10520}, {"Fit Selected", 10521}, {"Save View...", 10522}};
    EXPECT_EQ(menu.items, expected);

    views().selectView(10, false);
    EXPECT_EQ(camera().eye(), Vec3(0, 800, 0));
    views().clearViews();
    // Clearing removes the current view as well, not just the user views.
    EXPECT_EQ(views().viewCount(), 0);
}

TEST_F(CameraViews, CameraAspectsFollowTheViewAndTheLightingCameraItsPlace)
{
    CameraX* profile = static_cast<CameraX*>(scene().findCamera("profile_cam"));
    CameraX* lighting = static_cast<CameraX*>(scene().findCamera("lighting_cam"));
    ASSERT_TRUE(profile && lighting);
    // Moved away on purpose, so that the place checked below can only come from fitCameraAspects.
    lighting->setEye(Vec3(1, 1, 1));
    fitCameraAspects(640, 480);
    EXPECT_DOUBLE_EQ(camera().aspect(), 640.0 / 480.0);
    EXPECT_DOUBLE_EQ(profile->aspect(), 640.0 / 480.0);
    EXPECT_EQ(lighting->eye(), Vec3(0, 0, 9));
    EXPECT_EQ(lighting->lens(), 85.0);
    // A width or height of zero gives an aspect of 1 instead of a division by zero.
    fitCameraAspects(0, 0);
    EXPECT_EQ(camera().aspect(), 1.0);
    fitCameraAspects(640, 0);
    EXPECT_EQ(profile->aspect(), 1.0);
}

TEST_F(CameraViews, TheActiveCameraTravelsToAnotherSceneAndBack)
{
    SceneX other("setup");
    camera().setEye(Vec3(7, 8, 9));
    views().copyActiveCameraTo(&other);
    auto* copy = dynamic_cast<CameraX*>(other.findCamera("dflt_cam"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->eye(), Vec3(7, 8, 9));
    // The copy is a separate camera; its changes reach the active one only through
    // restoreActiveCamera.
    copy->setEye(Vec3(-1, -2, -3));
    copy->setRoll(12);
    views().restoreActiveCamera(&other);
    EXPECT_EQ(camera().eye(), Vec3(-1, -2, -3));
    EXPECT_EQ(camera().roll(), 12.0);
}

// A given aspect of 1.0 counts as not given, and the frame size decides: 720 x 486 yields 0.9. Any
// other given value wins, so the same frame with 1.2 stays 1.2. Sizes not recognised, such as 486
// x 720 with its sides swapped, yield 1.0.
TEST(PixelAspect, ByFrameSizeUnlessGiven)
{
    const struct {
        int32_t width, height;
        double given, expected;
    } cases[] = {{720, 480, 1.0, 0.9},    {720, 486, 1.0, 0.9},  {720, 534, 1.0, 0.9},   {720, 576, 1.0, 1.07},
                 {1440, 1080, 1.0, 1.33}, {1440, 1024, 1.0, 1.9}, {960, 720, 1.0, 1.33}, {1280, 1080, 1.0, 1.5},
                 {1920, 1080, 1.0, 1.0},  {720, 486, 1.2, 1.2},  {486, 720, 1.0, 1.0},   {0, 0, 1.0, 1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(pixelAspectForFrame(c.width, c.height, c.given), c.expected) << c.width << " x " << c.height;
}
