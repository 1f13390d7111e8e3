#include "platform/gl/gl_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

PIXELFORMATDESCRIPTOR request(DWORD flags)
{
    PIXELFORMATDESCRIPTOR d{};
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = flags;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = 32;
    d.cAlphaBits = 8;
    d.cDepthBits = 32;
    return d;
}

const DWORD kBitmapFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI | PFD_SUPPORT_OPENGL;
const DWORD kWindowFlags = PFD_DOUBLEBUFFER | PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;

// A memory context over a DIB section of the given depth and row order.
struct Section {
    Section(int w, int h, int bits = 32, bool topDown = true) : width(w), height(h)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = topDown ? -h : h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = WORD(bits);
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        hdc = CreateCompatibleDC(nullptr);
        old = SelectObject(hdc, bitmap);
    }
    ~Section() { release(); }
    void release()
    {
        if (!hdc)
            return;
        SelectObject(hdc, old);
        DeleteDC(hdc);
        DeleteObject(bitmap);
        hdc = nullptr;
    }
    // Sets the bitmap format and makes a context.
    HGLRC context()
    {
        PIXELFORMATDESCRIPTOR d = request(kBitmapFlags);
        int format = ChoosePixelFormat(hdc, &d);
        EXPECT_TRUE(SetPixelFormat(hdc, format, &d));
        return wglCreateContext(hdc);
    }
    const uint8_t* row(int memoryRow) const
    {
        return static_cast<const uint8_t*>(pixels) + size_t(memoryRow) * size_t(width) * 4;
    }

    int width, height;
    void* pixels = nullptr;
    HBITMAP bitmap;
    HDC hdc;
    HGDIOBJ old;
};

// Red over the lower half of the viewport, on a blue clear.
void drawLowerHalfRed()
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 0, 0);
    glRectf(-1, -1, 1, 0);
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

    Section s32(8, 8, 32), s24(8, 8, 24);
    EXPECT_EQ(GetDeviceCaps(s32.hdc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(s24.hdc, BITSPIXEL), 24);
    HDC empty = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(empty, BITSPIXEL), 1);
    EXPECT_EQ(GetDeviceCaps(empty, PLANES), 1);
    DeleteDC(empty);
}

TEST_F(GlLayer, PixelFormatsFitOnlyTheirKindOfContext)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GlView";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "GlView", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
    HDC window = GetDC(hwnd);
    Section s32(8, 8, 32), s24(8, 8, 24);
    struct Case {
        const char* what;
        HDC hdc;
        DWORD flags;
        int format;
    } cases[] = {
        {"window format on a window", window, kWindowFlags, 1},
        {"bitmap format on a 32-bit section", s32.hdc, kBitmapFlags, 2},
        {"bitmap format on a 24-bit section", s24.hdc, kBitmapFlags, 0},
        {"window format on a section", s32.hdc, kWindowFlags, 0},
        {"bitmap format on a window", window, kBitmapFlags, 0},
        {"no OpenGL asked", s32.hdc, PFD_DRAW_TO_BITMAP, 0},
    };
    for (const Case& c : cases) {
        PIXELFORMATDESCRIPTOR d = request(c.flags);
        EXPECT_EQ(ChoosePixelFormat(c.hdc, &d), c.format) << c.what;
    }
    PIXELFORMATDESCRIPTOR d = request(kBitmapFlags);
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
    HGLRC rc = s32.context();
    ASSERT_NE(rc, nullptr);
    EXPECT_TRUE(wglMakeCurrent(s32.hdc, rc));
    EXPECT_FALSE(wglMakeCurrent(window, rc));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    ReleaseDC(hwnd, window);
}

TEST_F(GlLayer, SectionContextsDrawGlRowYIntoMemoryRowY)
{
    for (bool topDown : {true, false}) {
        Section s(16, 8, 32, topDown);
        HGLRC rc = s.context();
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
        glReadPixels(3, 0, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, gl);
        EXPECT_EQ(std::memcmp(gl, s.row(0) + 12, 4), 0);
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc);
    }
}

TEST_F(GlLayer, HandlesAreNeverReusedAndEveryMakeCurrentSetsTheViewport)
{
    Section big(64, 48), small(32, 16);
    HGLRC first = big.context();
    ASSERT_TRUE(wglDeleteContext(first));
    HGLRC second = big.context();
    EXPECT_NE(first, second) << "a deleted context's handle stays unused";
    EXPECT_FALSE(wglMakeCurrent(big.hdc, first));

    ASSERT_TRUE(wglMakeCurrent(big.hdc, second));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 64);
    glViewport(0, 0, 1, 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    uint8_t texel[3] = {1, 2, 3};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);

    // The same context rebound to another section: new viewport, same textures.
    PIXELFORMATDESCRIPTOR d = request(kBitmapFlags);
    SetPixelFormat(small.hdc, ChoosePixelFormat(small.hdc, &d), &d);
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
    auto section = std::make_unique<Section>(32, 32);
    HGLRC rc = section->context();
    ASSERT_TRUE(wglMakeCurrent(section->hdc, rc));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    section.reset();
    EXPECT_EQ(wglGetCurrentContext(), rc);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glRectf(-1, -1, 1, 1);
    glFinish();

    // Not current: drawn into, then another context draws while the section goes.
    auto other = std::make_unique<Section>(32, 32);
    Section keeper(32, 32);
    HGLRC second = keeper.context();
    HGLRC third = other->context();
    ASSERT_TRUE(wglMakeCurrent(other->hdc, third));
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(wglMakeCurrent(keeper.hdc, second));
    other.reset();
    drawLowerHalfRed();
    EXPECT_EQ(keeper.row(0)[2], 255);
}

TEST_F(GlLayer, WindowContextsPresentUprightOnSwap)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GlView";
    RegisterClassA(&wc);
    HWND hwnd = CreateWindowExA(0, "GlView", "", WS_POPUP | WS_VISIBLE, 0, 0, 40, 30, nullptr, nullptr, nullptr,
                                nullptr);
    HDC hdc = GetDC(hwnd);
    PIXELFORMATDESCRIPTOR d = request(kWindowFlags);
    d.cColorBits = BYTE(GetDeviceCaps(hdc, BITSPIXEL));
    ASSERT_TRUE(SetPixelFormat(hdc, ChoosePixelFormat(hdc, &d), &d));
    HGLRC rc = wglCreateContext(hdc);
    ASSERT_TRUE(wglMakeCurrent(hdc, rc));
    drawLowerHalfRed();
    EXPECT_EQ(windowPixel(hwnd, 5, 29), RGB(255, 255, 255)) << "nothing shows before the swap";
    ASSERT_TRUE(SwapBuffers(hdc));
    EXPECT_EQ(windowPixel(hwnd, 5, 29), RGB(255, 0, 0)) << "GL's bottom row is the window's bottom row";
    EXPECT_EQ(windowPixel(hwnd, 5, 0), RGB(0, 0, 255));
    ReleaseDC(hwnd, hdc);
}

}  // namespace
