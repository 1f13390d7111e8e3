#pragma once
// Owning wrappers over GDI: device contexts bound to a window, the screen or a
// bitmap; the context of one paint; an off-screen 24-bit DIB the size of a
// window; pens, fonts and brushes; polygon regions. For a windowless window the
// contexts draw into the root's host device context with the origin moved to
// the window's place.

#include <cstdint>

#include "platform/win/win_types.h"
#include "ui/color.h"
#include "ui/rect.h"

class qvBitmap;
class qvWindow;
class qvBrush;
class qvRegion;

class qvDC {
public:
    qvDC(qvWindow* owner, bool acquireNow);
    // A memory context with the DIB section selected into it.
    explicit qvDC(HBITMAP section);
    explicit qvDC(HDC foreign);
    virtual ~qvDC();

    qvDC(const qvDC&) = delete;
    qvDC& operator=(const qvDC&) = delete;

    virtual HDC hdc() { return deviceContext; }
    virtual void moveTo(int x, int y);
    virtual void lineTo(int x, int y);
    virtual void rectangle(const qvRect& rect);
    virtual void frameRect(const qvRect& rect, qvBrush& brush);
    virtual void hatchedFrame(const qvRect& rect);
    virtual void frameHatched(const qvRect& rect, qvBrush& first, qvBrush& second);
    virtual void invertRect(const qvRect& rect);
    virtual void fillRgn(qvRegion& region, qvBrush& brush);
    virtual void frameRgn(qvRegion& region, qvBrush& brush);
    virtual void fillRect(const qvRect& rect, qvBrush& brush);
    // DT_WORDBREAK, plus DT_CENTER for flag bit 0; bit 1 centres the text
    // vertically, wrapped lines too.
    virtual int drawText(const char* text, const qvRect& rect, int flags);
    virtual int drawTextInRect(const char* text, const qvRect& rect, int flags, bool wordBreak);
    virtual int tabbedTextExtent(const char* text);
    virtual void drawFocusRect(const qvRect& rect);
    virtual void reserved16() {}
    virtual void setBkColor(const qvColor& colour);
    virtual void clientRect(qvRect* out);
    virtual void acquire();
    virtual void release();
    virtual void reset();

    qvWindow* owner = nullptr;
    int16_t savedOriginX = 0;
    int16_t savedOriginY = 0;
    HDC deviceContext = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    bool acquired = false;
    bool releaseOnDestroy = true;
    bool memoryContext = false;

protected:
    qvDC() = default;
    // Windowless owner: the root's host context, its origin saved; answers
    // the owner's place in the root.
    qvRect takeHostContext();
    // The origin moved so that the owner's (0, 0) falls on its place.
    void moveOriginTo(const qvRect& place);
};

class qvPaintDC : public qvDC {
public:
    explicit qvPaintDC(qvWindow* window);
    ~qvPaintDC() override;

    virtual void clearClip();
    virtual void begin();
    virtual void end();

    HRGN savedClip = nullptr;
    PAINTSTRUCT paint{};
    bool begun = false;
};

class qvDibDC : public qvDC {
public:
    explicit qvDibDC(qvWindow* window);
    // A memory context with the bitmap's own DIB section selected; the
    // section stays the bitmap's.
    explicit qvDibDC(qvBitmap& bitmap);
    ~qvDibDC() override;

    void copyTo(qvDC& target);
    // source.y counts from the bottom row, as SetDIBitsToDevice does.
    void copyRectTo(qvDC& target, const qvPoint& source, const qvRect& destination);

    HBITMAP section = nullptr;
    HGDIOBJ previousSection = nullptr;
    void* bits = nullptr;
    BITMAPINFOHEADER header{};
    int height = 0;
    int width = 0;
};

class qvGdiObject {
public:
    qvGdiObject() = default;
    virtual ~qvGdiObject() = default;
    qvGdiObject(const qvGdiObject&) = delete;
    qvGdiObject& operator=(const qvGdiObject&) = delete;

    // Selects the object once; answers the object it replaced.
    virtual HGDIOBJ select(qvDC& dc);
    virtual void restore();
    virtual void clear();

    HGDIOBJ gdiHandle = nullptr;
    HGDIOBJ previous = nullptr;
    qvDC* selectedInto = nullptr;
    HDC selectedHdc = nullptr;  // the context itself, in case the qvDC goes first

protected:
    // What pens, fonts and brushes do when destroyed: deselect, then delete.
    void destroy();
    // Not selected anywhere any more: no previous object, no context.
    void forgetSelection();
};

class qvPen : public qvGdiObject {
public:
    qvPen(int width, const qvColor* colour);
    ~qvPen() override;
    void clear() override {}
};

class qvFont : public qvGdiObject {
public:
    qvFont(const char* face, int height, bool bold, bool italic);
    ~qvFont() override;
    void clear() override {}
};

class qvBrush : public qvGdiObject {
public:
    explicit qvBrush(const qvColor& colour);
    ~qvBrush() override;
    void clear() override {}
};

class qvRegion {
public:
    qvRegion(const qvPoint* points, int count);
    virtual ~qvRegion();
    virtual void clear() { region = nullptr; }
    qvRegion(const qvRegion&) = delete;
    qvRegion& operator=(const qvRegion&) = delete;

    HRGN region = nullptr;
};
