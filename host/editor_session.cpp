/*
 * Runs the set-up editor on an effect instance under a script and prints the state it ends in.
 * readEditorScript comes first: it checks the steps and turns snapshot names into file paths, and
 * needs the session's snapshotDir already set. runEditorSession then updates the parameter
 * interface, renders a draft, queues the script, and shows the optional start-up dialog and the
 * main window. The closing state is read from the live document and window, so it is printed
 * before the window's host goes away.
 */
#include "host/editor_session.h"

#include <cmath>
#include <memory>

#include "document/application.h"
#include "document/object_selection.h"
#include "editor/document_access.h"
#include "editor/main_window_host.h"
#include "editor/palettes.h"
#include "editor/setup_controller.h"
#include "editor/setup_window.h"
#include "host/effect_host.h"
#include "host/host_text.h"
#include "platform/win/win_script.h"
#include "render/gl/gl_render_options.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "ui/button.h"
#include "ui/event.h"
#include "ui/menu_list.h"

namespace {

// A snapshot's name: a plain file name of its own, never a path.
bool plainName(const std::string& name)
{
    // With no slash allowed and no leading dot, "view-1.a" passes while "..", ".x" and "a/b" are
    // refused.
    if (name.empty() || name[0] == '.')
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
              c == '.'))
            return false;
    return true;
}

// Four decimals are what a person compares; the printed text stays the
// same from run to run.
std::string number(double value)
{
    // For example 1.23456 becomes 12345.6, rounds to 12346 and prints as 1.2346.
    return formatNumber(std::round(value * 1e4) / 1e4);
}

std::string onOff(bool on)
{
    return on ? "on" : "off";
}

void printCamera(FILE* out, CameraBase& camera)
{
    const Vec3& eye = camera.eye();
    const Vec3& target = camera.target();
    std::fprintf(out, "camera %s mode %d projection %d\n", quoted(camera.name()).c_str(), int(camera.mode()),
                 int(camera.projection()));
    std::fprintf(out, "  eye %s %s %s target %s %s %s\n", number(eye.x).c_str(), number(eye.y).c_str(),
                 number(eye.z).c_str(), number(target.x).c_str(), number(target.y).c_str(),
                 number(target.z).c_str());
    std::fprintf(out, "  tumble %s %s roll %s distance %s lens %s\n", number(camera.tumbleLeftRight()).c_str(),
                 number(camera.tumbleUpDown()).c_str(), number(camera.roll()).c_str(),
                 number(camera.distance()).c_str(), number(camera.lens()).c_str());
}

void printLight(FILE* out, int index, LightX& light)
{
    const ColorRGBA& c = light.color();
    std::fprintf(out, "light %d %s type %d colour %s %s %s intensity %s shadow %s\n", index,
                 quoted(light.name()).c_str(), int(light.lightType()), number(c.r).c_str(), number(c.g).c_str(),
                 number(c.b).c_str(), number(light.intensity()).c_str(), onOff(light.castsShadow()).c_str());
    std::fprintf(out, "  tumble %s %s distance %s\n", number(light.tumbleLeftRight()).c_str(),
                 number(light.tumbleUpDown()).c_str(), number(light.distance()).c_str());
}

// The camera, the lights, the editor's state and the selection as the
// editor leaves them.
void printEditorState(FILE* out, EffectApplication& document)
{
    // Scene, window and selection may each be missing; the part that depends on a missing one is
    // left out.
    SceneX* scene = currentDocumentScene();
    SetupWindow* window = mainSetupWindow(document);
    if (scene) {
        if (auto* camera = dynamic_cast<CameraBase*>(scene->findCamera("dflt_cam")))
            printCamera(out, *camera);
        // The printed number is the place in the scene plus one, so a light that is not a LightX
        // is skipped but still uses up its number.
        for (int32_t i = 0; i < scene->lightCount(); ++i)
            if (auto* light = dynamic_cast<LightX*>(scene->light(i)))
                printLight(out, int(i + 1), *light);
    }
    if (window) {
        // An enabled restore button is taken as the sign that editing is on.
        std::fprintf(out, "camera editing %s, light editing %s\n", onOff(!window->restoreCamera->isDisabled()).c_str(),
                     onOff(!window->restoreLights->isDisabled()).c_str());
        const SetupController& controller = *window->controller;
        const GLRenderOptions* options = editorRenderOptions();
        // The display style prints as -1 when there is no tool palette or no such button, as does
        // the shading without render options.
        qvToggleButton* style = controller.toolPalette ? controller.toolPalette->displayStyle : nullptr;
        std::fprintf(out, "viewer target %d tool %d display style %d shading %d\n", int(controller.targetKind),
                     int(controller.dragTool), style ? style->state() : -1, options ? int(options->shadingMode) : -1);
    }
    if (ObjectSelection* selection = document.selection) {
        int32_t walk = 0;
        while (NamedObject* object = selection->nextSelected(walk))
            std::fprintf(out, "selected %s\n", quoted(object->name()).c_str());
        std::fprintf(out, "current %s\n",
                     selection->currentObject ? quoted(selection->currentObject->name()).c_str() : "none");
    }
}

// The draft frame at the session's time; false when the effect refused it.
bool renderDraft(EffectInstance& instance, int64_t frame)
{
    EffectPlugin& plugin = instance.plugin();
    const HostPicture& input = plugin.composition().effectLayer()->picture;
    const int32_t n = plugin.options.downsample;
    plugin.options.quality = PF_Quality_LO;
    // The time must be set before the render, because EffectPlugin::call copies it into the
    // command's input record. With a time step of 100, frame 3 is time 300.
    instance.currentTime = int32_t(frame * plugin.composition().timeStep());
    std::vector<uint8_t> storage;
    // The frame points into storage, which must outlive the render. Its sides round up: 101 pixels
    // at a downsample of 2 give 51.
    PF_LayerDef output = makeOutputFrame(downsampledSide(input.width, n), downsampledSide(input.height, n), storage);
    return commandSucceeded(instance.render(&output), PF_Cmd_RENDER);
}

}  // namespace

bool readEditorScript(const std::string& path, EditorSession* session, std::string* problem)
{
    std::vector<UiScriptStep> steps;
    if (!readUiScriptFile(path, &steps, problem))
        return false;
    // The steps are changed in a local list and moved into the session only after all have passed,
    // so a refused script leaves the session's steps as they were.
    for (UiScriptStep& step : steps) {
        if (step.kind != UiScriptStep::Snapshot)
            continue;
        const char* refused = session->snapshotDir.empty() ? "a snapshot needs the folder (--snapshot-dir D)"
                              : !plainName(step.text)    ? "a snapshot takes a plain name (letters, digits, - _ .)"
                                                         : nullptr;
        if (refused) {
            *problem = path + ":" + std::to_string(step.line) + ": " + refused;
            return false;
        }
        // With the folder "out", the name "front" becomes "out/front.png".
        step.text = session->snapshotDir + "/" + step.text + ".png";
    }
    session->steps = std::move(steps);
    return true;
}

int runEditorSession(EffectInstance& instance, const EditorSession& session, FILE* out)
{
    // The first failure stops here, with its reason already printed by commandSucceeded.
    if (!commandSucceeded(instance.command(PF_Cmd_UPDATE_PARAMS_UI), PF_Cmd_UPDATE_PARAMS_UI) ||
        !renderDraft(instance, session.frame))
        return 1;
    auto* document = dynamic_cast<EffectApplication*>(theApplication());
    if (document == nullptr) {
        std::fprintf(stderr, "fxhost: the effect has no engine document to edit\n");
        return 1;
    }
    // Queued before a window opens, so that the steps are there for the start-up dialog as well as
    // for the main window.
    queueUiScript(session.steps);
    try {
        if (session.startup)
            document->runStartupDialog(nullptr);
    } catch (...) {
        std::fprintf(stderr, "fxhost: the start-up dialog's choice failed\n");
        return 1;
    }
    try {
        // The host object lives to the end of this block, which keeps the window there for the
        // snapshot and for printEditorState, which reads its buttons.
        std::unique_ptr<qvTreeHost> host = hostMainWindow(*document, document->productName);
        runModalLoop(host->handle());
        if (!session.mainPicture.empty() && !snapshotWindowPng(host->handle(), session.mainPicture.c_str())) {
            std::fprintf(stderr, "fxhost: cannot write %s/main.png\n", session.snapshotDir.c_str());
            return 1;
        }
        printEditorState(out, *document);
    } catch (...) {
        std::fprintf(stderr, "fxhost: the set-up editor failed\n");
        return 1;
    }
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
    // that failed earlier.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(stderr, "fxhost: cannot write the editor's state\n");
        return 1;
    }
    return 0;
}
