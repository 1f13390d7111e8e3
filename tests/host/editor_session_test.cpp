// The set-up editor opened by the host on a Torvalen instance in this
// process: a start-up choice that fails ends the session with its dialog
// gone.

#include "host/editor_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/commdlg_api.h"
#include "platform/win/ui_script.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/effects/torvalen_fixture.h"

namespace {

class EditorSessionTest : public TorvalenTest {
protected:
    void SetUp() override
    {
        // The window layer is reset before the base set-up and again after the base teardown, so
        // no window state passes between tests.
        resetWindowLayer();
        TorvalenTest::SetUp();
        start();
        HostPicture& input = plugin->composition().effectLayer()->picture;
        input.width = 8;
        input.height = 6;
        input.pixels.assign(48, PF_Pixel{255, 40, 80, 120});
    }
    void TearDown() override
    {
        // The script presses Control and has no step that lets it go, so the key is released here.
        holdKey(VK_CONTROL, false);
        TorvalenTest::TearDown();
        resetWindowLayer();
    }
};

TEST_F(EditorSessionTest, AFailedStartUpChoiceEndsTheSessionWithItsDialogDeleted)
{
    EffectInstance instance(*plugin);
    ASSERT_EQ(instance.sequenceSetup().result, PF_Err_NONE);
    EditorSession session;
    session.startup = true;
    int line = 0;
    std::string problem;
    ASSERT_TRUE(parseUiScript("hold Control\nkey F\n", &session.steps, &line, &problem)) << problem;
    HWND dialog = nullptr;
    // The handle has to be taken while the script runs, because the dialog should no longer exist
    // once the session returns.
    scriptCall([&] { dialog = GetFocus(); });
    scriptFileDialogCall([](HWND) { throw 77; });
    EXPECT_EQ(runEditorSession(instance, session, stdout), 1);
    // IsWindow is also false for a null handle, so without this check the next one would pass even
    // if no dialog had ever opened.
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(instance.sequenceSetdown().result, PF_Err_NONE);
}

}  // namespace
