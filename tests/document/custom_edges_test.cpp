// The custom edge styles read at set-up from the "Custom Edges" folder of
// the documents folder: one bevel profile per layer of each vector artwork
// file there, named after its layer; folders, the dot entries, pipes and
// files of other kinds add nothing.

#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "document/swatch_renderer.h"
#include "objects/profile.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/formats/ai_fixtures.h"

namespace {

using document_fixtures::OpenDocumentTest;

std::string layer(const std::string& name, int x)
{
    const std::string a = std::to_string(x), b = std::to_string(x + 40);
    return "%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n(" + name + ") Ln\n" + a + " 0 m\n" + b +
           " 0 l\n" + b + " 100 l\n" + a + " 100 l\nf\nLB\n%AI5_EndLayer--\n";
}

class CustomEdges : public OpenDocumentTest {};

}  // namespace

TEST_F(CustomEdges, EveryLayerOfEveryArtworkFileBecomesAProfile)
{
    namespace fs = std::filesystem;
    const fs::path folder = documentsFolder("Custom Edges");
    fs::create_directories(folder / "nested");
    const std::string three = ai_fixtures::postScript(layer("Round", 0) + layer("Ogee", 50) + layer("Step", 100));
    document_fixtures::writeFile((folder / "edges.ai").string(), three);
    document_fixtures::writeFile((folder / "nested" / "more.ai").string(), three);
    document_fixtures::writeFile((folder / "notes.txt").string(), "not artwork\n");
    ASSERT_EQ(::mkfifo((folder / "pipe.ai").c_str(), 0644), 0);

    SwatchRenderer& previews = *document->preferences;
    ASSERT_TRUE(previews.loadUserEdgeStyles());
    SceneX* edges = previews.customEdgeScene;
    ASSERT_NE(edges, nullptr);
    std::vector<std::string> names;
    for (int32_t i = 0; i < edges->profileCount(); ++i) {
        auto* p = dynamic_cast<ProfileI*>(edges->profile(i));
        ASSERT_NE(p, nullptr);
        names.push_back(p->name());
        EXPECT_STREQ(p->layer(), p->name());
        EXPECT_EQ(p->curveSet()->outlineCount(), 1);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Round", "Ogee", "Step"}));

    // A second file with the same layers: its profiles take free names.
    document_fixtures::writeFile((folder / "again.ai").string(), ai_fixtures::postScript(layer("Round", 0)));
    ASSERT_TRUE(previews.loadUserEdgeStyles());
    EXPECT_EQ(previews.customEdgeScene->profileCount(), 4);
    EXPECT_NE(previews.customEdgeScene->findProfile("Round.1"), nullptr);
}
