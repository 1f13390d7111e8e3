// A model imported into the document's current scene redraws the set-up
// editor's viewer, shown again if it was hidden; one imported into another
// scene leaves it as it was.

#include <gtest/gtest.h>

#include <string>

#include "document/object_selection.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/scene_x.h"
#include "tests/document/document_fixtures.h"
#include "tests/editor/editor_fixtures.h"
#include "tests/support/diagnostics_capture.h"

namespace {

const char* kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng Tri\nf 1 2 3\n";

class ModelImportViewer : public editor_fixtures::EditorTest {};

}  // namespace

TEST_F(ModelImportViewer, AnImportIntoTheCurrentSceneRedrawsTheSetUpViewer)
{
    std::string file = (root / "tri.obj").string();
    document_fixtures::writeFile(file, kTriangleObj);
    SceneX other;
    struct Case {
        SceneX* given;
        bool shown;
    } cases[] = {{&other, false}, {nullptr, true}};
    for (const Case& c : cases) {
        controller->viewer->hide();
        ASSERT_FALSE(IsWindowVisible(controller->viewer->handle()));
        scriptAnswer(IDOK, file);
        captureDiagnostics();
        ASSERT_EQ(document->selection->importModelFile(c.given, nullptr, nullptr), 0);
        capturedDiagnostics();
        EXPECT_EQ(IsWindowVisible(controller->viewer->handle()) != 0, c.shown) << (c.given ? "given scene" : "current scene");
    }
}
