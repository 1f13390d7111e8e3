#pragma once
// What the document makes of the set-up editor: the main set-up window, which
// an effect document keeps, and the start-up dialog, which runs for the
// user's first choice. The editor registers its factory at start-up; without
// one the document shows neither.

#include <cstdint>

#include "platform/win/win_types.h"
#include "ui/window.h"

class SetupControllerCalls;
class qvColor;
class qvRect;

// What the document calls on the main set-up window it keeps.
class SetupWindowCalls {
public:
    // The window's own set-up controller.
    virtual SetupControllerCalls* windowController() = 0;
    virtual void refreshViewsMenu() = 0;
    // With false the camera (or light) editing is locked.
    virtual void setViewEditing(bool on) = 0;
    virtual void setLightEditing(bool on) = 0;

protected:
    ~SetupWindowCalls() = default;
};

// The calls of a window the factory built, or null.
inline SetupWindowCalls* setupWindowCalls(qvWindow* window)
{
    return dynamic_cast<SetupWindowCalls*>(window);
}

class EditorFactory {
public:
    // A new main set-up window, hidden, under the parent (none for null);
    // the background colour may be null. It is a SetupWindowCalls.
    virtual qvWindow* makeSetupWindow(const qvRect& position, qvWindow* parent, int reserved,
                                      const qvColor* background) = 0;
    // Shows the start-up dialog of the product (its parent the owner, when
    // given), runs it and carries out the choice: the choice's result, 0
    // for success. What the choice throws passes on.
    virtual int32_t runStartupDialog(HWND owner, const char* productName) = 0;

protected:
    ~EditorFactory() = default;
};

// The registered factory, or null: the program has no editor.
EditorFactory* editorFactory();
// Registers the factory (null for none); it must outlive its use.
void setEditorFactory(EditorFactory* factory);
