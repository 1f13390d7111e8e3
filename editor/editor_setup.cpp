/*
 * Gives the document layer a factory through which it can open the editor's set-up window and
 * start-up dialog without naming either class.
 */
#include "editor/editor_setup.h"

#include "document/document_setup.h"
#include "document/editor_factory.h"
#include "editor/setup_window.h"
#include "editor/startup_dialog.h"

namespace {

class SetupEditorFactory final : public EditorFactory {
public:
    qvWindow* makeSetupWindow(const qvRect& position, qvWindow* parent, int reserved,
                              const qvColor* background) override
    {
        return new SetupWindow(position, parent, reserved, background);
    }

    int32_t runStartupDialog(HWND owner, const char* productName) override
    {
        return ::runStartupDialog(owner, productName);
    }
};

}  // namespace

void setUpEditor()
{
    static bool done = false;
    if (done)
        return;
    // Set before the calls below, so a nested call returns at once.
    done = true;
    setUpDocumentLayer();
    // Static because only its address is registered.
    static SetupEditorFactory factory;
    setEditorFactory(&factory);
}
