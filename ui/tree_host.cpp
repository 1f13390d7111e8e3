#include "ui/tree_host.h"

#include "platform/win/win_api.h"
#include "ui/dc.h"
#include "ui/event.h"

namespace {

// A window, then its shown children over it, each with its own children.
void paintDown(qvWindow* window)
{
    qvEvent event(window, 0, 0, 0);
    window->onPaint(event);
    for (qvWindow* child : window->children)
        if (!child->hidden)
            paintDown(child);
}

}  // namespace

qvTreeHost::qvTreeHost(qvWindow* tree, const char* title)
    : qvWindow(qvRect(0, 0, tree->bounds.width(), tree->bounds.height()), nullptr, title, true, true, false, false),
      root(tree)
{
    create();
    root->attachHandle(windowHandle, 0, 0);
}

qvTreeHost::qvTreeHost(const qvRect& area, const char* title)
    : qvWindow(qvRect(0, 0, area.width(), area.height()), nullptr, title, true, true, false, false)
{
    create();
}

qvTreeHost::~qvTreeHost()
{
    if (root && root->windowHandle == windowHandle)
        root->attachHandle(nullptr, 0, 0);
}

bool qvTreeHost::onPaint(qvEvent&)
{
    PAINTSTRUCT paint;
    HDC hdc = BeginPaint(windowHandle, &paint);
    if (root) {
        root->hostDC = hdc;
        paintDown(root);
        root->hostDC = nullptr;
    }
    EndPaint(windowHandle, &paint);
    return true;
}

bool qvTreeHost::onEraseBackground(qvEvent&)
{
    return true;
}

qvWindow* qvTreeHost::targetAt(const qvPoint& point)
{
    qvWindow* hit = root->childAt(point.x(), point.y());
    return hit ? hit : root;
}

bool qvTreeHost::onMouseDown(qvEvent& event)
{
    // The toolkit echoes every release as a press posted to the root window,
    // without the button held: that one is the root's, not the child's under
    // the point (which would take it for a new press).
    if (root && !(event.wParam & MK_LBUTTON))
        return root->onMouseDown(event);
    lastPointer = event.position;
    pressed = targetAt(event.position);
    return pressed->onMouseDown(event);
}

bool qvTreeHost::onMouseMove(qvEvent& event)
{
    lastPointer = event.position;
    return (pressed ? pressed : targetAt(event.position))->onMouseMove(event);
}

bool qvTreeHost::onMouseUp(qvEvent& event)
{
    lastPointer = event.position;
    qvWindow* target = pressed ? pressed : targetAt(event.position);
    pressed = nullptr;
    return target->onMouseUp(event);
}

bool qvTreeHost::onDoubleClick(qvEvent& event)
{
    lastPointer = event.position;
    return targetAt(event.position)->onDoubleClick(event);
}

bool qvTreeHost::onKeyDown(qvEvent& event)
{
    // The window under the pointer first, then its parents up to the root,
    // until one takes the key.
    for (qvWindow* w = pressed ? pressed : targetAt(lastPointer); w != nullptr; w = w == root ? nullptr : w->parent())
        if (w->onKeyDown(event))
            return true;
    return false;
}

bool qvTreeHost::onKeyUp(qvEvent& event)
{
    return (pressed ? pressed : targetAt(lastPointer))->onKeyUp(event);
}
