/*
 * Draws 2D overlays in immediate mode, one unit per window pixel, with y counted up from the
 * viewport's bottom. Once past its early checks, each drawing function builds a PixelSpace, which
 * supplies the viewport rectangle and puts back the matrices and saved state when it goes out of
 * scope, so a later return needs no cleanup. The mask and the guides both ask pillarbox and
 * letterbox on which sides the render area leaves a margin. The current colour is not restored.
 */
#include "render/gl/viewer_overlays.h"

#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"

namespace {

// Window-pixel drawing over the viewport: an orthographic projection and an
// identity view on pushed matrices, lighting off; restored on destruction.
class PixelSpace {
public:
    explicit PixelSpace(bool blending)
        : blending_(blending)
    {
        glGetIntegerv(GL_VIEWPORT, viewport);
        // GL_ENABLE_BIT holds the enable flags (lighting, blending, depth test, 2D texturing) but
        // not the blend function or the matrix mode, which is why those are read separately.
        glPushAttrib(GL_ENABLE_BIT);
        glDisable(GL_LIGHTING);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode_);
        if (blending_) {
            glGetIntegerv(GL_BLEND_SRC, &blendSource_);
            glGetIntegerv(GL_BLEND_DST, &blendDestination_);
        }
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Starting at the viewport's origin makes vertex coordinates equal window pixels even when
        // the viewport is not at (0, 0).
        glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    ~PixelSpace()
    {
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GLenum(matrixMode_));
        if (blending_)
            glBlendFunc(GLenum(blendSource_), GLenum(blendDestination_));
        glPopAttrib();
    }
    PixelSpace(const PixelSpace&) = delete;
    PixelSpace& operator=(const PixelSpace&) = delete;

    GLint viewport[4] = {0, 0, 0, 0};

private:
    bool blending_;
    GLint matrixMode_ = GL_MODELVIEW;
    GLint blendSource_ = GL_ONE;
    GLint blendDestination_ = GL_ZERO;
};

void line(int x0, int y0, int x1, int y1)
{
    glVertex2i(x0, y0);
    glVertex2i(x1, y1);
}

// A closed strip around the area from (x0, y0) to (x1, y1).
void box(double x0, double y0, double x1, double y1)
{
    glBegin(GL_LINE_STRIP);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glVertex2d(x0, y0);
    glEnd();
}

// The viewport is wider than the area a x b but no taller, so margins fall left and right. This
// and letterbox are never both true, and both are false when the viewport exceeds the area in both
// directions or in neither; the mask then draws nothing.
bool pillarbox(int w, int h, int a, int b)
{
    return w > a && h <= b;
}

bool letterbox(int w, int h, int a, int b)
{
    return w <= a && h > b;
}

}  // namespace

void drawRenderAreaMaskGL(const GLRenderOptions& options)
{
    int a = options.renderAreaWidth, b = options.renderAreaHeight;
    if (a == 0 && b == 0)
        return;
    PixelSpace space(true);
    int x = space.viewport[0], y = space.viewport[1], w = space.viewport[2], h = space.viewport[3];
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (pillarbox(w, h, a, b)) {
        // The larger half of an odd leftover: w = 1001 and a = 800 give m = 101, with lines at x +
        // 99 and x + 900 and the shading outside them.
        int m = (w - a) - (w - a) / 2;
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        line(x + m - 2, y - 5, x + m - 2, y + h + 5);
        line(x + m - 1 + a, y - 1, x + m - 1 + a, y + h + 1);
        glEnd();
        glEnable(GL_BLEND);
        glColor4f(0.0f, 0.0f, 0.0f, 0.3f);
        glRectf(float(x), float(y), float(x + m - 2), float(y + h + 1));
        glRectf(float(x + m - 1 + a), float(y), float(x + w + 1), float(y + h + 1));
    } else if (letterbox(w, h, a, b)) {
        int m = (h - b) - (h - b) / 2;
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_LINES);
        line(x - 2, y + m - 2, x + w + 5, y + m - 2);
        line(x - 2, y + m + b, x + w + 1, y + m + b);
        glEnd();
        glEnable(GL_BLEND);
        glColor4f(0.0f, 0.0f, 0.0f, 0.3f);
        glRectf(float(x), float(y), float(x + w), float(y + m - 2));
        glRectf(float(x), float(y + m + b), float(x + w), float(y + h + 1));
    }
}

void drawViewerGuidesGL(const GLRenderOptions& options)
{
    if (!(options.actionSafe || options.titleSafe || options.lowerThird || options.upperThird ||
          options.twelveFieldGrid || options.fourByThreeInside))
        return;
    PixelSpace space(false);
    glDisable(GL_BLEND);
    int x = space.viewport[0], y = space.viewport[1], w = space.viewport[2], h = space.viewport[3];
    int a = options.renderAreaWidth, b = options.renderAreaHeight;
    int dx = 0, dy = 0;
    // Moves the guides from the viewport's corner to the render area: w = 1000 and a = 800 give dx
    // = 99, one pixel right of the mask's left line.
    if (pillarbox(w, h, a, b))
        dx = (w - a) - (w - a) / 2 - 1;
    else if (letterbox(w, h, a, b))
        dy = (h - b) / 2 - 1;
    double X = x + dx, Y = y + dy, A = a, B = b;
    glColor3f(0.5f, 0.5f, 0.5f);
    // On a 1920 x 1080 area the insets are 96 and 54 here, and 192 and 108 for the title box.
    if (options.actionSafe)
        box(X + A * 0.05, Y + B * 0.05, X + A - A * 0.05, Y + B - B * 0.05);
    if (options.titleSafe)
        box(X + A * 0.1, Y + B * 0.1, X + A - A * 0.1, Y + B - B * 0.1);
    for (int which = 0; which < 2; ++which) {
        if (!(which == 0 ? options.lowerThird : options.upperThird))
            continue;
        double v = Y + B * (which == 0 ? 0.33333333 : 0.66666667);
        glColor3f(0.5f, 0.5f, 0.5f);
        glBegin(GL_LINE_STRIP);
        glVertex2d(X, v);
        glVertex2d(X + A + 2, v);
        glEnd();
    }
    if (options.twelveFieldGrid) {
        glBegin(GL_LINES);
        for (int g = 1; g <= 11; ++g) {
            // The centre line (6) is darkest, the quarter lines (3 and 9) come next and the others
            // are lightest; on a 1920-wide area g = 3 lies at u = 480.
            float grey = (g == 3 || g == 9) ? 0.6f : g == 6 ? 0.5f : 0.7f;
            glColor3f(grey, grey, grey);
            double u = g * A / 12.0, v = g * B / 12.0;
            glVertex2d(X, Y + v);
            glVertex2d(X + A + 2, Y + v);
            glVertex2d(X + u, Y - 2);
            glVertex2d(X + u, Y + B + 1);
        }
        glEnd();
    }
    if (options.fourByThreeInside) {
        // An eighth off each side leaves three quarters of the width, which turns 16:9 into 4:3:
        // 1920 x 1080 loses 240 twice and keeps 1440 x 1080. Areas of another shape do not come
        // out as 4:3.
        double r = A * 0.125;
        glColor3f(0.5f, 0.5f, 0.5f);
        glBegin(GL_LINES);
        glVertex2d(X + r, Y - 1);
        glVertex2d(X + r, Y + B + 1);
        glVertex2d(X + A - r, Y - 1);
        glVertex2d(X + A - r, Y + B + 1);
        glEnd();
        // A tenth of the inner width on top of r: 240 + 144 = 384.
        double inset = r + (A - 2 * r) * 0.1;
        box(X + inset, Y + B * 0.1, X + A - inset, Y + B - B * 0.1);
    }
    // The grid's own middle lines already mark the centre, so the cross is left out with it.
    if (!options.twelveFieldGrid) {
        glColor3f(0.7f, 0.7f, 0.7f);
        double cx = X + A / 2, cy = Y + B / 2;
        glBegin(GL_LINES);
        glVertex2d(cx - A / 12, cy);
        glVertex2d(cx + A / 12, cy);
        glVertex2d(cx, cy - B / 12);
        glVertex2d(cx, cy + B / 12);
        glEnd();
    }
}

void drawOfflineOverlayGL(unsigned int bannerTexture, int bannerWidth, int bannerHeight)
{
    constexpr int kBar = 6;          // the side and bottom bars
    constexpr int kBannerMargin = 2; // above and below the banner in the top bar
    const bool banner = bannerTexture != 0 && bannerWidth > 0 && bannerHeight > 0;
    PixelSpace space(true);
    const int x = space.viewport[0], y = space.viewport[1], w = space.viewport[2], h = space.viewport[3];
    const int top = banner ? bannerHeight + 2 * kBannerMargin : kBar;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.85f, 0.0f, 0.0f, 0.45f);
    // The side bars stop where the top and bottom bars begin; overlapping translucent red would
    // blend twice in the corners.
    glRecti(x, y + h - top, x + w, y + h);                   // top
    glRecti(x, y, x + w, y + kBar);                           // bottom
    glRecti(x, y + kBar, x + kBar, y + h - top);              // left
    glRecti(x + w - kBar, y + kBar, x + w, y + h - top);      // right
    if (!banner)
        return;
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, bannerTexture);
    GLint envMode = GL_MODULATE;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
    // GL_REPLACE shows the texels as they are; modulating would tint them with the red still
    // current. The mode lies outside GL_ENABLE_BIT, so it is put back by hand below.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const int left = x + (w - bannerWidth) / 2, bottom = y + h - kBannerMargin - bannerHeight;
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2i(left, bottom);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2i(left + bannerWidth, bottom);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2i(left + bannerWidth, bottom + bannerHeight);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2i(left, bottom + bannerHeight);
    glEnd();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
    glBindTexture(GL_TEXTURE_2D, 0);
}
