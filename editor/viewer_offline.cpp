// EditorMainWindow: the viewer's offline state and the banner texture the
// view draws over an offline viewer.

#include "editor/editor_main_window.h"

#include <vector>

#include "document/application.h"
#include "document/scene_manager.h"
#include "editor/setup_controller.h"
#include "editor/viewer_window.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/gl/texture_cache.h"
#include "resources/dialog_resources.h"
#include "ui/bitmap.h"
#include "ui/event.h"

namespace {

constexpr WPARAM kViewerOfflineCommand = 10306;
constexpr LPARAM kAnnouncedOffline = 111;

}  // namespace

// The byte in the scene manager remembers the state last set, so a repeated call sends no second
// command unless force is set. The byte changes only after sendCommand has returned. Without a
// viewer or a scene manager nothing happens.
void EditorMainWindow::setViewerOffline(bool offline, bool disable, bool force, bool quiet)
{
    LumoApplication* document = theApplication();
    SetupController* controller = currentSetupController();
    LumoViewerWindow* viewer = controller ? controller->viewer : nullptr;
    if (!viewer || !document->sceneManager)
        return;
    uint8_t& offlineByte = document->sceneManager->viewerOffline;
    const LPARAM value = quiet ? 0 : kAnnouncedOffline;
    // The viewer is enabled on every call, and disable is looked at only on the way back online;
    // an offline viewer therefore stays enabled whatever disable says.
    viewer->setEnabled(true);
    viewer->setOffline(offline);
    if (offline) {
        if (force || !offlineByte) {
            sendCommand(kViewerOfflineCommand, value, kEventOther);
            offlineByte = 1;
        }
        return;
    }
    if (force || offlineByte)
        sendCommand(kViewerOfflineCommand, value, kEventOther);
    offlineByte = 0;
    if (disable)
        viewer->setEnabled(false);
}

// Built on first use and then reused until releaseTextures; a GL context must be current.
uint32_t EditorMainWindow::bannerTexture()
{
    if (banner != 0)
        return banner;
    qvBitmap picture(kOfflineBannerBitmap);
    const int32_t width = picture.width(), height = picture.height();
    const int32_t channels = picture.bitCount() == 32 ? 4 : 3;
    // Other bit depths are not converted; they give a texture name without an image.
    const bool hasPixels = (picture.bitCount() == 24 || picture.bitCount() == 32) && width > 0 && height > 0 &&
                           picture.pixelAddress(0, 0) != nullptr;
    // A size of -1 marks a texture without a picture, while 0 means that none has been built.
    bannerSize[0] = hasPixels ? width : -1;
    bannerSize[1] = hasPixels ? height : -1;
    banner = generateGLTexture();
    glBindTexture(GL_TEXTURE_2D, banner);
    // The rows below are packed without padding. At 3 channels a width of 5 takes 15 bytes, and
    // GL's default alignment of 4 would read 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    setGLTextureFilters(false);
    if (hasPixels) {
        // GL wants the bottom row first and red first.
        std::vector<uint8_t> rows(size_t(width) * size_t(height) * size_t(channels));
        uint8_t* out = rows.data();
        for (int32_t y = height - 1; y >= 0; --y) {
            // The address is fetched anew for each row, so padding at the end of a bitmap row is
            // never copied.
            const uint8_t* in = picture.pixelAddress(0, y);
            for (int32_t x = 0; x < width; ++x, in += channels, out += channels) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                if (channels == 4)
                    out[3] = in[3];
            }
        }
        buildGLMipmaps(channels, width, height, channels == 4 ? GL_RGBA : GL_RGB, rows.data());
    }
    return banner;
}

void EditorMainWindow::releaseTextures()
{
    if (banner != 0)
        deleteGLTexture(banner);
    // With the name back at 0 the next bannerTexture call builds the texture again.
    banner = 0;
    bannerSize[0] = bannerSize[1] = 0;
    GLViewContext* view = currentDocumentViewContext();
    if (view && view->options && view->options->backgroundTexture != 0) {
        deleteGLTexture(view->options->backgroundTexture);
        // Zeroed so that a second release does not delete the same name again.
        view->options->backgroundTexture = 0;
    }
}
