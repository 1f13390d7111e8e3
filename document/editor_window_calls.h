#pragma once
// What the document, the libraries and the viewer call on an attached editor
// main window. The window lives in the editor; callers reach it through the
// document's editorWindow and do nothing when none is attached.

#include "ui/window.h"

class EditorWindowCalls {
public:
    virtual ~EditorWindowCalls() = default;
    // The material bin shows the current selection.
    virtual void refreshMaterialBin() = 0;
    // After the viewer's scene tool let go: the lights panel follows the edit.
    virtual void afterViewerEdit() = 0;
};

// The attached window's calls, or null.
inline EditorWindowCalls* editorWindowCalls(qvWindow* editorWindow)
{
    return dynamic_cast<EditorWindowCalls*>(editorWindow);
}
