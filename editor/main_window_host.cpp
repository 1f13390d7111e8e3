#include "editor/main_window_host.h"

#include "document/application.h"
#include "ui/window.h"

std::unique_ptr<qvTreeHost> hostMainWindow(EffectApplication& document, const char* title)
{
    auto host = std::make_unique<qvTreeHost>(mainWindowBounds(), title);
    qvWindow* window = document.showMainWindow(host->handle(), mainWindowBounds(), 0, nullptr);
    host->root = window;
    // Built hidden: shown, it takes the clicks its host hands on.
    window->show();
    // Its keys (the modes and tools by letter) come through the host.
    host->setFocus(nullptr);
    host->invalidate();
    return host;
}
