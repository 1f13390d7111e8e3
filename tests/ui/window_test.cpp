/*
 * Drives windowed and windowless qvWindow trees and compares them with what the Windows API
 * reports. The plain tests build their own windows after the layer is reset; the hosted ones share
 * a host window carrying a windowless tree, bound by attachHandle and painted on demand. Pixels
 * are read straight from the host or through a PNG snapshot. The expected places rest on the
 * tree's offsets and on a 1024 x 768 screen.
 */
#include "resources/resource_table.h"
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

class Toolkit : public ::testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
};

TEST_F(Toolkit, TopLevelPopupIsCentredAThirdDownAndAChildStaysPut)
{
    qvWindow popup(qvRect(0, 0, 200, 100), nullptr, "Popup", true, true, false, false);
    ASSERT_EQ(popup.create(), 0u);
    RECT w, c;
    GetWindowRect(popup.handle(), &w);
    GetClientRect(popup.handle(), &c);
    EXPECT_EQ(c.right, 200) << "the bounds are the client area";
    EXPECT_EQ(c.bottom, 100);
    int ww = w.right - w.left, wh = w.bottom - w.top;
    EXPECT_GT(wh, 100);
    // Integer arithmetic on the outer size, frame included. An outer height of 126, say, leaves
    // 768 - 126 = 642, and 2 * 642 / 6 puts the top at 214: a third of the free space above, two
    // thirds below.
    EXPECT_EQ(w.left, (1024 - ww) / 2);
    EXPECT_EQ(w.top, 2 * (768 - wh) / 6);
    EXPECT_EQ(GetPropA(popup.handle(), kQvProp), &popup);

    qvWindow child(qvRect(10, 20, 60, 40), &popup, nullptr, true, false, false, false);
    ASSERT_EQ(child.create(), 0u);
    RECT cw;
    GetWindowRect(child.handle(), &cw);
    POINT origin{0, 0};
    ClientToScreen(popup.handle(), &origin);
    EXPECT_EQ(cw.left - origin.x, 10);
    EXPECT_EQ(cw.top - origin.y, 20);
    EXPECT_FALSE(child.isWindowless());
    EXPECT_EQ(child.rootWindow(), &popup);

    qvPoint d;
    child.offsetFrom(&d, &popup);
    // The child's own 20 and the subtracted 20 cancel out, which leaves the height of the frame
    // above the popup's client area.
    EXPECT_EQ(d.y(), cw.top - w.top - 20) << "against a top-level window, 20 less in y";

    qvWindow low(qvRect(0, 0, 300, 200), nullptr, "Low", true, true, false, false);
    low.create();
    low.placeLowOnScreen();
    GetWindowRect(low.handle(), &w);
    EXPECT_EQ(w.top, 474);
}

TEST_F(Toolkit, EventsSentDuringCreationReachTheObject)
{
    struct Counting : qvWindow {
        using qvWindow::qvWindow;
        bool onCreate(qvEvent& e) override
        {
            ++creates;
            return qvWindow::onCreate(e);
        }
        bool onSize(qvEvent&) override
        {
            ++sizes;
            return true;
        }
        int creates = 0;
        int sizes = 0;
    };
    Counting top(qvRect(0, 0, 80, 60), nullptr, "Counting", true, true, false, false);
    ASSERT_EQ(top.create(), 0u);
    EXPECT_EQ(top.creates, 1) << "bound at WM_CREATE, before CreateWindowExA returns";
    EXPECT_GE(top.sizes, 1);
    Counting child(qvRect(5, 5, 20, 20), &top, nullptr, true, false, false, false);
    ASSERT_EQ(child.create(), 0u);
    EXPECT_EQ(child.creates, 1);
}

TEST_F(Toolkit, ChildListsHoldEachChildOnce)
{
    qvWindow parent(qvRect(0, 0, 10, 10), nullptr, nullptr, true, false, true, false);
    // Constructing with a parent already enters the child in its list, before any create(). This
    // one is on the heap so that it can be destroyed while the parent lives.
    auto* a = new qvWindow(qvRect(0, 0, 1, 1), &parent, nullptr, true, false, false, false);
    qvWindow b(qvRect(0, 0, 1, 1), &parent, nullptr, true, false, false, false);
    EXPECT_TRUE(a->isWindowless()) << "under a windowless root";
    EXPECT_EQ(parent.addChild(a), 0) << "already there";
    EXPECT_EQ(parent.children.count, 2);
    qvWindow stranger(qvRect(0, 0, 1, 1), nullptr, nullptr, true, false, false, false);
    parent.removeChild(&stranger);
    EXPECT_EQ(parent.children.count, 2);
    delete a;
    ASSERT_EQ(parent.children.count, 1);
    EXPECT_EQ(parent.children[0], &b);
}

TEST_F(Toolkit, AParentDestroyedFirstLeavesItsChildrenAlone)
{
    for (bool windowless : {true, false}) {
        auto parent = std::make_unique<qvWindow>(qvRect(0, 0, 40, 40), nullptr, "Parent", true, true, windowless,
                                                 false);
        parent->create();
        qvWindow child(qvRect(0, 0, 10, 10), parent.get(), nullptr, true, false, false, false);
        child.create();
        qvWindow grandchild(qvRect(0, 0, 5, 5), &child, nullptr, true, false, false, false);
        grandchild.create();
        parent.reset();  // the children are not the list's to delete
        // A child's destructor takes it out of its parent's list, so a pointer left standing here
        // would lead into freed memory at the end of the loop body. Only the direct link is cut.
        EXPECT_EQ(child.parent(), nullptr);
        EXPECT_EQ(grandchild.parent(), &child);
        EXPECT_EQ(child.children.count, 1);
    }
}

TEST_F(Toolkit, SecondClassRegistrationOnlyAddsAnAtomReference)
{
    qvWindow w(qvRect(0, 0, 10, 10), nullptr, nullptr, true, true, false, false);
    w.registerClasses();
    WNDCLASSA wc;
    ASSERT_TRUE(GetClassInfoA(w.moduleInstance, "__qvWindowClassName", &wc));
    EXPECT_EQ(wc.style, UINT(CS_NOCLOSE | CS_DBLCLKS));
    w.registerClasses();
    w.unregisterClasses();
    EXPECT_TRUE(GetClassInfoA(w.moduleInstance, "__qvWindowClassName", &wc)) << "one reference is left";
    w.unregisterClasses();
    // Two registrations need two releases; the class is gone here only if nothing else held a
    // reference when the test began.
    EXPECT_FALSE(GetClassInfoA(w.moduleInstance, "__qvWindowClassName", &wc));
}

// A host window with a windowless tree: root at host (10, 5), a at (20, 10)
// in the root, b at (5, 5) in a.
class HostedTree : public Toolkit {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the reset has to be called here, before the
        // first window is made.
        Toolkit::SetUp();
        host = std::make_unique<qvWindow>(qvRect(0, 0, 160, 100), nullptr, "Host", true, true, false, false);
        host->create();
        root = std::make_unique<FilledWindow>(qvRect(0, 0, 120, 80), nullptr, RGB(0, 0, 255));
        // FilledWindow's constructor passes false for the windowless flag, so it is set here,
        // before a and b are built under root.
        root->windowless = true;
        root->attachHandle(host->handle(), 10, 5);
        a = std::make_unique<FilledWindow>(qvRect(20, 10, 70, 50), root.get(), RGB(0, 255, 0));
        b = std::make_unique<FilledWindow>(qvRect(5, 5, 25, 25), a.get(), RGB(255, 0, 0));
        runPending();
    }
    void TearDown() override
    {
        // From the leaf up: each child leaves its parent's list while the parent still exists, and
        // the host outlives the tree that borrows its handle.
        b.reset();
        a.reset();
        root.reset();
        host.reset();
    }

    std::unique_ptr<qvWindow> host;
    std::unique_ptr<FilledWindow> root, a, b;
};

TEST_F(HostedTree, WindowlessWindowsLiveInRootCoordinates)
{
    ASSERT_TRUE(b->isWindowless());
    EXPECT_EQ(b->handle(), host->handle());
    qvRect r;
    b->rectInRoot(&r);
    // Offsets add up along the chain, root's place in the host included: 10 + 20 + 5 = 35 across
    // and 5 + 10 + 5 = 20 down.
    EXPECT_EQ(r.left(), 35);
    EXPECT_EQ(r.top(), 20);
    EXPECT_EQ(r.right(), 55);
    EXPECT_EQ(r.bottom(), 40);
    b->getClientRect(&r);
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.width(), 20);

    EXPECT_EQ(root->childAt(40, 25), b.get());
    EXPECT_EQ(root->childAt(31, 16), a.get());
    EXPECT_EQ(root->childAt(55, 40), a.get()) << "right and bottom edges are outside b";
    EXPECT_EQ(root->childAt(5, 5), nullptr);
    b->hide();
    EXPECT_EQ(root->childAt(40, 25), a.get()) << "hidden windows are not hit";
}

TEST_F(HostedTree, RootPaintsTheTreeChildrenFirstWithExclusions)
{
    // With a clip region on the context, each painted child is cut out of it, so the later fills
    // of a and root cannot cover what lies inside them.
    paintHostedTree(*root, host->handle(), true);
    HWND h = host->handle();
    EXPECT_EQ(windowPixel(h, 35, 20), RGB(255, 0, 0)) << "b's top-left";
    EXPECT_EQ(windowPixel(h, 54, 39), RGB(255, 0, 0));
    EXPECT_EQ(windowPixel(h, 55, 39), RGB(0, 255, 0)) << "a around b";
    EXPECT_EQ(windowPixel(h, 30, 15), RGB(0, 255, 0));
    EXPECT_EQ(windowPixel(h, 29, 15), RGB(0, 0, 255)) << "the root around a";
    EXPECT_EQ(windowPixel(h, 10, 5), RGB(0, 0, 255));
    EXPECT_NE(windowPixel(h, 9, 5), RGB(0, 0, 255)) << "nothing outside the root";

    // A windowless DC puts the window's (0, 0) on its place in the root.
    HDC hdc = GetDC(h);
    root->hostDC = hdc;
    {
        // The inner block ends dc before the origin is read, because its destructor is what puts
        // the origin back.
        qvDC dc(b.get(), true);
        SetPixel(dc.hdc(), 0, 0, RGB(1, 2, 3));
    }
    POINT origin;
    GetWindowOrgEx(hdc, &origin);
    EXPECT_EQ(origin.x, 0) << "release puts the origin back";
    root->hostDC = nullptr;
    ReleaseDC(h, hdc);
    EXPECT_EQ(windowPixel(h, 35, 20), RGB(1, 2, 3));
}

TEST_F(HostedTree, WithoutAClipRegionParentsPaintOverAndNoExclusionIsLeft)
{
    HDC hdc = GetDC(host->handle());
    root->hostDC = hdc;
    root->paintTree(true);
    // GetClipRgn copies into an existing region, so one must be made first. Its result of 0 means
    // the context has no clip region.
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(hdc, probe), 0);
    DeleteObject(probe);
    root->hostDC = nullptr;
    ReleaseDC(host->handle(), hdc);
    EXPECT_EQ(windowPixel(host->handle(), 40, 25), RGB(0, 0, 255)) << "the root painted last, unclipped";
}

// A picture whose every pixel tells its own place: red = x, green = y.
struct Picture {
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 80;
    std::vector<uint8_t> bytes;

    Picture()
    {
        // Bitmap rows are padded to 4 bytes; 120 * 3 = 360 needs no padding, so rows can be
        // indexed directly.
        int row = kWidth * 3;  // a multiple of 4
        bytes.resize(sizeof(BITMAPINFOHEADER) + size_t(row) * kHeight);
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h;
        h.biWidth = kWidth;
        h.biHeight = kHeight;
        h.biPlanes = 1;
        h.biBitCount = 24;
        std::memcpy(bytes.data(), &h, sizeof h);
        for (int y = 0; y < kHeight; ++y)  // stored bottom-up
            for (int x = 0; x < kWidth; ++x) {
                // A positive biHeight means the bottom row comes first, so y = 0 lands in stored
                // row 79. Within a pixel the order is blue, green, red.
                uint8_t* p = &bytes[sizeof h + size_t(kHeight - 1 - y) * size_t(row) + size_t(x) * 3];
                p[0] = 7;
                p[1] = uint8_t(y);
                p[2] = uint8_t(x);
            }
    }
};

struct PngImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    COLORREF at(int x, int y) const
    {
        const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
        return RGB(p[0], p[1], p[2]);
    }
};

bool readPng(const std::string& path, PngImage* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // The format must be chosen before PNG_IMAGE_SIZE, which depends on it. RGB gives three bytes
    // a pixel, and the row stride of 0 below packs the rows without gaps, as at() expects.
    image.format = PNG_FORMAT_RGB;
    out->width = int(image.width);
    out->height = int(image.height);
    out->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

TEST_F(Toolkit, BackgroundPictureContinuesFromOwnerIntoChildren)
{
    // The resource entry carries a pointer to these bytes, so they are static and stay in place
    // after the test ends.
    static Picture picture;
    addResourceEntry(ResourceEntry{kResourceBitmap, 9301, picture.bytes.data(), uint32_t(picture.bytes.size())});
    qvWindow host(qvRect(0, 0, 160, 100), nullptr, "Backgrounds", true, true, false, false);
    host.create();
    qvWindow root(qvRect(0, 0, 120, 80), nullptr, nullptr, true, false, true, false);
    root.attachHandle(host.handle(), 10, 5);
    root.setBackgroundPicture(9301);
    qvWindow a(qvRect(20, 10, 70, 50), &root, nullptr, true, false, false, false);
    qvWindow b(qvRect(5, 5, 25, 25), &a, nullptr, true, false, false, false);
    runPending();
    paintHostedTree(root, host.handle(), true);

    std::string path = std::string(TEST_OUTPUT_DIR) + "/toolkit_background_continuation.png";
    ASSERT_TRUE(snapshotWindowPng(host.handle(), path.c_str()));
    PngImage png;
    ASSERT_TRUE(readPng(path, &png));
    POINT origin{0, 0};
    ClientToScreen(host.handle(), &origin);
    RECT frame;
    GetWindowRect(host.handle(), &frame);
    // The snapshot covers the whole window, so client coordinates are shifted by the width of the
    // frame.
    int fx = origin.x - frame.left, fy = origin.y - frame.top;
    // Probes in the root, in a and in b: each shows the picture pixel of its
    // place in the root.
    const POINT probes[] = {{12, 7}, {31, 16}, {60, 45}, {36, 21}, {54, 39}, {129, 84}};
    for (const POINT& p : probes) {
        // Takes off root's place in the host. Probe (36, 21) is b's own (1, 1) but must show
        // picture pixel (26, 16), so RGB(26, 16, 7); a picture restarted in b would give RGB(1, 1,
        // 7). Probe (129, 84) is the last pixel, (119, 79).
        int px = p.x - 10, py = p.y - 5;
        EXPECT_EQ(png.at(fx + p.x, fy + p.y), RGB(px, py, 7)) << p.x << "," << p.y;
    }
}

}  // namespace
