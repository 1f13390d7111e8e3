// The WGL calls over OSMesa: pixel formats per device context (per window for
// window contexts), contexts drawing into DIB sections or into a back buffer
// that SwapBuffers presents in the window's surface.
#include "platform/gl/gl_api.h"

#include "platform/win/dc_pixels.h"
#include "platform/win/kept_objects.h"
#include "platform/win/win_api.h"

#include <GL/osmesa.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kWindowFormat = 1;
constexpr int kBitmapFormat = 2;
constexpr int kFormatCount = 2;
constexpr int kDepthBits = 24;

struct Context {
    HGLRC handle = nullptr;
    OSMesaContext mesa = nullptr;
    int format = 0;
    // What it draws into since its last make-current.
    HWND window = nullptr;
    HBITMAP bitmap = nullptr;
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> backBuffer;  // window format: GL rows bottom first
    uint8_t placeholder[4] = {};      // a detached current context draws here
};

struct GlLayer {
    std::vector<std::unique_ptr<Context>> contexts;
    uintptr_t nextHandle = 1;
    Context* current = nullptr;
    HDC currentDc = nullptr;
    std::vector<std::pair<HDC, int>> dcFormats;      // memory contexts
    std::vector<std::pair<HWND, int>> windowFormats;  // window contexts
    bool hookInstalled = false;
};

void bitmapReleased(HBITMAP bitmap, const uint8_t* bits);

// OSMesa does not survive running out of memory inside its own calls (it
// ends the process when a context or its buffers cannot be had), so a
// process whose address space is capped makes sure that the call will find
// room first, and fails it cleanly when not. Uncapped, the system's memory
// is left to the system.
bool addressSpaceFor(size_t bytes)
{
    rlimit cap;
    if (::getrlimit(RLIMIT_AS, &cap) != 0 || cap.rlim_cur == RLIM_INFINITY)
        return true;
    void* room = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    ::munmap(room, bytes);
    return true;
}

// What a context takes: the renderer's threads with their stacks and heaps
// and its compiler, then its buffers (colour, depth and stencil) by pixel.
size_t contextBytes()
{
    const long cores = std::max(1L, std::min(16L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    return (size_t(256) << 20) + size_t(cores) * (size_t(160) << 20);
}

size_t bufferBytes(int width, int height)
{
    return size_t(width) * size_t(height) * 16 + (size_t(64) << 20);
}

GlLayer& layer()
{
    static GlLayer* kept = nullptr;
    GlLayer* l = &keptObject(kept);
    if (!l->hookInstalled) {
        setBitmapReleaseHook(bitmapReleased);
        l->hookInstalled = true;
    }
    return *l;
}

Context* find(HGLRC handle)
{
    for (auto& c : layer().contexts)
        if (c->handle == handle)
            return c.get();
    return nullptr;
}

template <class Key>
int* formatSlot(std::vector<std::pair<Key, int>>& table, Key key, bool create)
{
    for (auto& entry : table)
        if (entry.first == key)
            return &entry.second;
    if (!create)
        return nullptr;
    table.emplace_back(key, 0);
    return &table.back().second;
}

// The format slot of a device context: its window's for a window context.
int* formatOf(HDC hdc, bool create)
{
    DcPixels px;
    if (!dcPixels(hdc, &px))
        return nullptr;
    GlLayer& l = layer();
    return px.window ? formatSlot(l.windowFormats, px.window, create) : formatSlot(l.dcFormats, hdc, create);
}

// Lets the current context finish into its surface before anything else is
// bound: contexts of one size share Mesa's buffer record, so a later flush
// could otherwise land in another context's surface.
void finishCurrent()
{
    if (layer().current)
        glFinish();
}

void makeNothingCurrent()
{
    GlLayer& l = layer();
    finishCurrent();
    if (l.current)
        OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
    l.current = nullptr;
    l.currentDc = nullptr;
}

bool bindTo(Context* c, uint8_t* bits, int width, int height)
{
    if ((width != c->width || height != c->height) && !addressSpaceFor(bufferBytes(width, height)))
        return false;
    if (!OSMesaMakeCurrent(c->mesa, bits, GL_UNSIGNED_BYTE, width, height))
        return false;
    c->bits = bits;
    c->width = width;
    c->height = height;
    glViewport(0, 0, width, height);
    return true;
}

void bitmapReleased(HBITMAP, const uint8_t* bits)
{
    GlLayer& l = layer();
    for (auto& c : l.contexts) {
        if (c->bits != bits)
            continue;
        c->bitmap = nullptr;
        if (c.get() == l.current) {
            glFinish();
            bindTo(c.get(), c->placeholder, 1, 1);
        } else {
            c->bits = nullptr;
        }
    }
}

void describe(int format, PIXELFORMATDESCRIPTOR* d)
{
    std::memset(d, 0, sizeof *d);
    d->nSize = sizeof *d;
    d->nVersion = 1;
    d->dwFlags = PFD_SUPPORT_OPENGL |
                 (format == kWindowFormat ? PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER : PFD_DRAW_TO_BITMAP | PFD_SUPPORT_GDI);
    d->iPixelType = PFD_TYPE_RGBA;
    d->cColorBits = 32;
    d->cRedBits = d->cGreenBits = d->cBlueBits = d->cAlphaBits = 8;
    d->cRedShift = 16;
    d->cGreenShift = 8;
    d->cBlueShift = 0;
    d->cAlphaShift = 24;
    d->cDepthBits = kDepthBits;
    d->iLayerType = PFD_MAIN_PLANE;
}

// The format a context can take: window for window contexts, bitmap for
// memory contexts holding a 32-bit section; 0 for none.
int formatFor(HDC hdc)
{
    DcPixels px;
    if (!dcPixels(hdc, &px))
        return 0;
    if (px.window)
        return kWindowFormat;
    return px.bits && px.bitsPerPixel == 32 ? kBitmapFormat : 0;
}

}  // namespace

int ChoosePixelFormat(HDC hdc, const PIXELFORMATDESCRIPTOR* d)
{
    if (d == nullptr || d->nSize != sizeof(PIXELFORMATDESCRIPTOR) || d->nVersion != 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int format = formatFor(hdc);
    bool toWindow = (d->dwFlags & PFD_DRAW_TO_WINDOW) != 0;
    bool toBitmap = (d->dwFlags & PFD_DRAW_TO_BITMAP) != 0;
    bool fits = (d->dwFlags & PFD_SUPPORT_OPENGL) && d->iPixelType == PFD_TYPE_RGBA && toWindow != toBitmap &&
                format == (toWindow ? kWindowFormat : kBitmapFormat);
    if (!fits) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return 0;
    }
    return format;
}

BOOL SetPixelFormat(HDC hdc, int format, const PIXELFORMATDESCRIPTOR*)
{
    if (format < 1 || format != formatFor(hdc)) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return FALSE;
    }
    *formatOf(hdc, true) = format;
    return TRUE;
}

int GetPixelFormat(HDC hdc)
{
    int* slot = formatOf(hdc, false);
    return slot ? *slot : 0;
}

int DescribePixelFormat(HDC, int format, UINT size, PIXELFORMATDESCRIPTOR* descriptor)
{
    if (format < 1 || format > kFormatCount)
        return 0;
    if (descriptor && size >= sizeof(PIXELFORMATDESCRIPTOR))
        describe(format, descriptor);
    return kFormatCount;
}

HGLRC wglCreateContext(HDC hdc)
{
    int format = GetPixelFormat(hdc);
    if (format == 0) {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    if (!addressSpaceFor(contextBytes())) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    OSMesaContext mesa = OSMesaCreateContextExt(OSMESA_BGRA, kDepthBits, 0, 0, nullptr);
    if (!mesa)
        return nullptr;
    GlLayer& l = layer();
    auto c = std::make_unique<Context>();
    c->handle = reinterpret_cast<HGLRC>(l.nextHandle++);
    c->mesa = mesa;
    c->format = format;
    HGLRC handle = c->handle;
    l.contexts.push_back(std::move(c));
    return handle;
}

BOOL wglDeleteContext(HGLRC handle)
{
    GlLayer& l = layer();
    Context* c = find(handle);
    if (!c)
        return FALSE;
    if (c == l.current)
        makeNothingCurrent();
    OSMesaDestroyContext(c->mesa);
    l.contexts.erase(std::find_if(l.contexts.begin(), l.contexts.end(),
                                  [&](const std::unique_ptr<Context>& p) { return p.get() == c; }));
    return TRUE;
}

BOOL wglMakeCurrent(HDC hdc, HGLRC handle)
{
    GlLayer& l = layer();
    if (handle == nullptr) {
        makeNothingCurrent();
        return TRUE;
    }
    Context* c = find(handle);
    DcPixels px;
    // On failure the thread is left with no current context, as on Windows.
    if (!c || !dcPixels(hdc, &px) || GetPixelFormat(hdc) != c->format) {
        makeNothingCurrent();
        SetLastError(c ? ERROR_INVALID_PIXEL_FORMAT : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    finishCurrent();
    uint8_t* bits = px.bits;
    if (c->format == kWindowFormat) {
        size_t bytes = size_t(px.width) * size_t(px.height) * 4;
        if (c->backBuffer.size() != bytes)
            c->backBuffer.assign(bytes, 0);
        bits = c->backBuffer.data();
    }
    if (!bits || px.width < 1 || px.height < 1 || !bindTo(c, bits, px.width, px.height)) {
        makeNothingCurrent();
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    c->window = px.window;
    c->bitmap = px.bitmap;
    l.current = c;
    l.currentDc = hdc;
    return TRUE;
}

HGLRC wglGetCurrentContext()
{
    Context* c = layer().current;
    return c ? c->handle : nullptr;
}

HDC wglGetCurrentDC()
{
    return layer().current ? layer().currentDc : nullptr;
}

BOOL SwapBuffers(HDC hdc)
{
    GlLayer& l = layer();
    DcPixels px;
    if (!dcPixels(hdc, &px) || !px.window)
        return FALSE;
    Context* c = nullptr;
    for (auto& candidate : l.contexts)
        if (candidate->window == px.window && candidate->bits == candidate->backBuffer.data())
            c = candidate.get();
    if (!c)
        return FALSE;
    if (c == l.current)
        glFinish();
    // The back buffer's bottom row lands on the surface's bottom row.
    int rows = std::min(c->height, px.height);
    size_t rowBytes = size_t(std::min(c->width, px.width)) * 4;
    for (int y = 0; y < rows && px.bits; ++y)
        std::memcpy(px.bits + size_t(px.height - 1 - y) * size_t(px.stride),
                    c->backBuffer.data() + size_t(y) * size_t(c->width) * 4, rowBytes);
    return TRUE;
}

void resetGlLayer()
{
    GlLayer& l = layer();
    makeNothingCurrent();
    for (auto& c : l.contexts)
        OSMesaDestroyContext(c->mesa);
    l.contexts.clear();
    l.dcFormats.clear();
    l.windowFormats.clear();
}
