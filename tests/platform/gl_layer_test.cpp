/*
 * Runs OpenGL through the WGL calls on two kinds of target, windows and GlSection bitmaps, and
 * checks the pixels that arrive in section memory or on the window. The order of calls matters: a
 * pixel format is set on the DC, a context is created for it and made current, and only then is
 * anything drawn; a window also needs SwapBuffers before the picture shows. Several tests end with
 * contexts still alive or current, so the GlLayer fixture resets the GL layer both before and
 * after each test.
 */
#include "platform/gl/gl_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "tests/support/gl_section.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A window of the "GlView" class, 40 x 30, shown.
HWND glWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GlView";
    RegisterClassA(&wc);
    // WS_POPUP gives a window without caption or border, so the client area is the full 40 x 30
    // and row 29 is its last row.
    return CreateWindowExA(0, "GlView", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                           nullptr);
}

// Red over the lower half of the viewport, on a blue clear.
void drawLowerHalfRed()
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    // With both matrices at identity, coordinates from -1 to 1 span the viewport, so the rectangle
    // from y = -1 to 0 is the lower half whatever matrices the context held before.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glRectf(-1, -1, 1, 0);
    // Completes the drawing before a caller reads the section's memory directly, without any GL
    // call in between.
    glFinish();
}

class GlLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlLayer();
        resetWindowLayer();
    }
    void TearDown() override { resetGlLayer(); }
};

TEST_F(GlLayer, VersionAndDeviceCapsAnswerWhatTheRendererAsks)
{
    OSVERSIONINFOA info{};
    EXPECT_FALSE(GetVersionExA(&info)) << "the size field must be set";
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, DWORD(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, 5u);

    GlSection s32(8, 8, 32), s24(8, 8, 24);
    EXPECT_EQ(GetDeviceCaps(s32.hdc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(s24.hdc, BITSPIXEL), 24);
    // A new memory DC holds a monochrome 1 x 1 bitmap until another is selected, hence one bit per
    // pixel and one plane.
    HDC empty = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(empty, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(empty, PLANES), 1);
    DeleteDC(empty);
}

TEST_F(GlLayer, PixelFormatsFitOnlyTheirKindOfContext)
{
    HWND hwnd = glWindow();
    HDC window = GetDC(hwnd);
    GlSection s32(8, 8, 32), s24(8, 8, 24);
    // Format 1 is the window format and format 2 the bitmap one; 0 is ChoosePixelFormat's answer
    // when nothing fits.
    struct Case {
        const char* what;
        HDC hdc;
        DWORD flags;
        int format;
    } cases[] = {
        {"window format on a window", window, kWindowFormatFlags, 1},
        {"bitmap format on a 32-bit section", s32.hdc, kBitmapFormatFlags, 2},
        {"bitmap format on a 24-bit section", s24.hdc, kBitmapFormatFlags, 0},
        {"window format on a section", s32.hdc, kWindowFormatFlags, 0},
        {"bitmap format on a window", window, kBitmapFormatFlags, 0},
        {"no OpenGL asked", s32.hdc, PFD_DRAW_TO_BITMAP, 0},
    };
    for (const Case& c : cases) {
        PIXELFORMATDESCRIPTOR d = pixelFormatRequest(c.flags);
        EXPECT_EQ(ChoosePixelFormat(c.hdc, &d), c.format) << c.what;
    }
    PIXELFORMATDESCRIPTOR d = pixelFormatRequest(kBitmapFormatFlags);
    d.nSize = 12;
    EXPECT_EQ(ChoosePixelFormat(s32.hdc, &d), 0) << "a descriptor of the wrong size";

    EXPECT_EQ(wglCreateContext(s32.hdc), nullptr) << "no format set yet";
    EXPECT_FALSE(SetPixelFormat(s32.hdc, 1, &d));
    PIXELFORMATDESCRIPTOR described{};
    EXPECT_EQ(DescribePixelFormat(s32.hdc, 2, sizeof described, &described), 2);
    EXPECT_EQ(described.cDepthBits, 24);
    EXPECT_TRUE(described.dwFlags & PFD_DRAW_TO_BITMAP);

    // A context only becomes current on a context of its own format; a
    // failure leaves none current.
    HGLRC rc = s32.newContext();
    ASSERT_NE(rc, nullptr);
    EXPECT_TRUE(wglMakeCurrent(s32.hdc, rc));
    // The section's context was current just before, so this failed call must also detach it,
    // which the null current context below confirms.
    EXPECT_FALSE(wglMakeCurrent(window, rc));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    ReleaseDC(hwnd, window);
}

TEST_F(GlLayer, SectionContextsDrawGlRowYIntoMemoryRowY)
{
    // Both orientations must give the same memory rows: GL's row 0 goes to the start of the bits,
    // even though a top-down bitmap shows that row at the top.
    for (bool topDown : {true, false}) {
        GlSection s(16, 8, 32, topDown);
        HGLRC rc = s.newContext();
        ASSERT_TRUE(wglMakeCurrent(s.hdc, rc));
        EXPECT_EQ(wglGetCurrentDC(), s.hdc);
        drawLowerHalfRed();
        // Memory bytes are blue, green, red, alpha.
        const uint8_t* bottom = s.row(0);
        const uint8_t* top = s.row(7);
        EXPECT_EQ(bottom[2], 255) << "GL row 0 is memory row 0, topDown " << topDown;
        EXPECT_EQ(bottom[0], 0);
        EXPECT_EQ(top[0], 255) << "the clear colour at the top";
        EXPECT_EQ(top[2], 0);
        // Read-back gives the same rows.
        uint8_t gl[4];
        // GL_BGRA matches the byte order in memory, so the two can be compared directly. Pixel 3
        // of the row starts at byte 3 * 4 = 12.
        glReadPixels(3, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, gl);
        EXPECT_EQ(std::memcmp(gl, s.row(0) + 12, 4), 0);
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc);
    }
}

TEST_F(GlLayer, HandlesAreNeverReusedAndEveryMakeCurrentSetsTheViewport)
{
    GlSection big(64, 48), small(32, 16);
    HGLRC first = big.newContext();
    ASSERT_TRUE(wglDeleteContext(first));
    // Made after the first context is deleted, when its handle could be given out again. A reused
    // value would let the stale handle name the new context.
    HGLRC second = big.newContext();
    EXPECT_NE(first, second) << "a deleted context's handle stays unused";
    EXPECT_FALSE(wglMakeCurrent(big.hdc, first));

    ASSERT_TRUE(wglMakeCurrent(big.hdc, second));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    // Spoils the viewport on purpose, so the 32 x 16 found after the next wglMakeCurrent can only
    // have been set by that call.
    glViewport(0, 0, 1, 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A generated name becomes a texture only once it is bound, and glIsTexture further down
    // depends on that.
    glBindTexture(GL_TEXTURE_2D, texture);
    uint8_t texel[3] = {1, 2, 3};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);

    // The same context rebound to another section: new viewport, same textures.
    ASSERT_TRUE(small.setBitmapFormat());
    ASSERT_TRUE(wglMakeCurrent(small.hdc, second));
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[2], 32);
    EXPECT_EQ(viewport[3], 16);
    EXPECT_TRUE(glIsTexture(texture));
    EXPECT_EQ(wglGetCurrentContext(), second);
}

TEST_F(GlLayer, DeletingTheSectionAContextDrawsIntoDetachesItFirst)
{
    // Current context: the section goes while bound; later drawing must not
    // touch its freed bits (the address sanitizer watches).
    auto section = std::make_unique<GlSection>(32, 32);
    HGLRC rc = section->newContext();
    ASSERT_TRUE(wglMakeCurrent(section->hdc, rc));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    section.reset();
    // The context outlives its section and stays current, so the clear and rectangle that follow
    // run with no section behind them.
    EXPECT_EQ(wglGetCurrentContext(), rc);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glRectf(-1, -1, 1, 1);
    glFinish();

    // Not current: drawn into, then another context draws while the section goes.
    auto other = std::make_unique<GlSection>(32, 32);
    GlSection keeper(32, 32);
    HGLRC second = keeper.newContext();
    HGLRC third = other->newContext();
    ASSERT_TRUE(wglMakeCurrent(other->hdc, third));
    glClear(GL_COLOR_BUFFER_BIT);
    // Leaves the third context bound to the other section but no longer current, so deleting that
    // section has to reach a context that is not the current one.
    ASSERT_TRUE(wglMakeCurrent(keeper.hdc, second));
    other.reset();
    drawLowerHalfRed();
    EXPECT_EQ(keeper.row(0)[2], 255);
}

TEST_F(GlLayer, WindowContextsPresentUprightOnSwap)
{
    HWND hwnd = glWindow();
    HDC hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR d = pixelFormatRequest(kWindowFormatFlags);
    d.cColorBits = BYTE(GetDeviceCaps(hdc, BITSPIXEL));
    ASSERT_TRUE(SetPixelFormat(hdc, ChoosePixelFormat(hdc, &d), &d));
    HGLRC rc = wglCreateContext(hdc);
    ASSERT_TRUE(wglMakeCurrent(hdc, rc));
    drawLowerHalfRed();
    // Drawing goes to a back buffer, so the window is still white here.
    EXPECT_EQ(windowPixel(hwnd, 5, 29), RGB(255, 255, 255)) << "nothing shows before the swap";
    ASSERT_TRUE(SwapBuffers(hdc));
    // Window rows count from the top, so GL's row 0 has to arrive at row 29. The swap therefore
    // turns the picture over, unlike a section, where row 0 stays row 0.
    EXPECT_EQ(windowPixel(hwnd, 5, 29), RGB(255, 0, 0)) << "GL's bottom row is the window's bottom row";
    EXPECT_EQ(windowPixel(hwnd, 5, 0), RGB(0, 0, 255));
    ReleaseDC(hwnd, hdc);
}

}  // namespace
