#include "document/default_scenes.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "scene/camera.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"

using document_fixtures::WindowLayerTest;

namespace {

class LoadSceneData : public WindowLayerTest {};

}  // namespace

TEST(DefaultScene, HoldsTheMarkerGroupTheCameraAndTheKeptMaterial)
{
    std::unique_ptr<SceneX> scene(createDefaultScene("Untitled", true));
    EXPECT_STREQ(scene->sceneName(), "Untitled");
    EXPECT_NE(scene->findGroup("|LUMO_GROUP0"), nullptr);
    auto* camera = dynamic_cast<CameraX*>(scene->findCamera("dflt_cam"));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(scene->camera(0), camera);
    EXPECT_DOUBLE_EQ(camera->eye().x, 300.0);
    NamedObject* material = scene->findMaterial("defaultMtl");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->keepFlag, 1);
}

TEST_F(LoadSceneData, ReadsABlockEndOfDataIncluded)
{
    SceneX root;
    {
        fixtures::TextReader reader(&root, "name \"Shot\"\nbegin MaterialX\nname \"Gold\"\nend MaterialX\n"
                                           "begin MaterialX\nname \"defaultMtl\"\nend MaterialX\nend SceneX\n",
                                    "load_ok.txt");
        std::unique_ptr<SceneX> scene(loadSceneData(reader.stream, nullptr));
        ASSERT_NE(scene, nullptr);
        EXPECT_STREQ(scene->sceneName(), "Shot");
        EXPECT_NE(scene->findMaterial("Gold"), nullptr);
        EXPECT_EQ(scene->findMaterial("defaultMtl")->keepFlag, 1);
        EXPECT_EQ(reader.stream.depth(), 2);
    }
    {
        // The data ends inside the block.
        fixtures::TextReader reader(&root, "begin MaterialX\nname \"Gold\"\nend MaterialX\n", "load_short.txt");
        std::unique_ptr<SceneX> scene(loadSceneData(reader.stream, nullptr));
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->findMaterial("Gold"), nullptr);
        EXPECT_EQ(reader.stream.depth(), 2);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(LoadSceneData, AFailedLoadKeepsAGivenSceneAndReportsThePath)
{
    SceneX root;
    SceneX given("given");
    new MaterialX(&given, "Kept");
    fixtures::TextReader reader(&root, "begin MaterialX\nname \"Gold\"\nend MaterialX\nbegin Nonsense\nend SceneX\n",
                                "load_bad.txt");
    EXPECT_EQ(loadSceneData(reader.stream, &given), nullptr);
    EXPECT_NE(given.findMaterial("Kept"), nullptr);
    EXPECT_NE(given.findMaterial("Gold"), nullptr);  // what was read before stays
    EXPECT_EQ(reader.stream.depth(), 2);
    std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("<<begin>>"), std::string::npos);
    EXPECT_EQ(shown[1].rfind("Error loading scene data in file:\r  ", 0), 0u);
    EXPECT_NE(shown[1].find("load_bad.txt"), std::string::npos);
}
