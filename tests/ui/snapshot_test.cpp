/*
 * Creates small windows, lets them paint, saves them as PNG files and checks the files and single
 * pixels. ShapesWindow does its drawing in onPaint, so the first test calls runPending before it
 * takes the picture or reads pixels. These tests have no fixture, so each one resets the window
 * layer itself.
 */
#include "tests/ui/toolkit_fixture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <sys/stat.h>

namespace {

// Draws an outlined box, a filled box, a cross and a centred, wrapped caption.
class ShapesWindow : public qvWindow {
public:
    using qvWindow::qvWindow;
    bool onPaint(qvEvent&) override
    {
        qvPaintDC dc(this);
        paintBackground(dc);
        qvRect client;
        getClientRect(&client);
        qvColor blue(0, 0, 0xFFFF, 0), orange(0xFFFF, 0x8000, 0, 0), black(0, 0, 0, 0);
        qvBrush fill(orange);
        dc.fillRect(qvRect(10, 10, 50, 40), fill);
        qvPen pen(1, &blue);
        pen.select(dc);
        dc.rectangle(qvRect(5, 5, 55, 45));
        dc.moveTo(70, 10);
        dc.lineTo(110, 40);
        dc.moveTo(110, 10);
        dc.lineTo(70, 40);
        // Ends the use of the pen in the DC before the text and the focus rectangle are drawn.
        pen.restore();
        qvFont font("MS Sans Serif", -12, false, false);
        font.select(dc);
        dc.drawTextInRect("Centred text that wraps in its box", qvRect(5, 50, client.right() - 5, 90), 1, true);
        qvRect focus(4, 49, client.right() - 4, 91);
        dc.drawFocusRect(focus);
        return true;
    }
};

TEST(Snapshot, SmallWindowTreeWithShapesAndText)
{
    resetWindowLayer();
    qvWindow top(qvRect(0, 0, 240, 150), nullptr, "Toolkit snapshot", true, true, false, false);
    ASSERT_EQ(top.create(), 0u);
    ShapesWindow shapes(qvRect(10, 10, 150, 110), &top, nullptr, true, false, false, false);
    ASSERT_EQ(shapes.create(), 0u);
    FilledWindow swatch(qvRect(160, 10, 230, 60), &top, RGB(0, 128, 0));
    ASSERT_EQ(swatch.create(), 0u);
    FilledWindow hidden(qvRect(160, 70, 230, 140), &top, RGB(255, 0, 255));
    // Has to be set before create, which reads it.
    hidden.shownAtCreation = false;
    ASSERT_EQ(hidden.create(), 0u);
    runPending();

    std::string path = std::string(TEST_OUTPUT_DIR) + "/toolkit_window_tree.png";
    ASSERT_TRUE(snapshotWindowPng(top.handle(), path.c_str()));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 200);

    HWND s = shapes.handle();
    // Colour channels are 16 bits wide and keep their high byte on screen, so 0x8000 becomes 0x80.
    EXPECT_EQ(windowPixel(s, 10, 10), RGB(0xFF, 0x80, 0));
    EXPECT_EQ(windowPixel(s, 5, 5), RGB(0, 0, 0xFF));
    // The right and bottom edges are exclusive: a rectangle from 5 to 55 and 45 has its last pixel
    // at 54, 44, and 55 shows the background.
    EXPECT_EQ(windowPixel(s, 54, 44), RGB(0, 0, 0xFF));
    EXPECT_EQ(windowPixel(s, 55, 44), RGB(0xEE, 0xEE, 0xEE)) << "the outline stays inside";
    EXPECT_EQ(windowPixel(swatch.handle(), 3, 3), RGB(0, 128, 0));
}

TEST(Snapshot, AWindowLargerThanItsSurfaceIsPicturedAtTheSurfacesSize)
{
    resetWindowLayer();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "Plain";
    RegisterClassA(&wc);
    HWND wide = CreateWindowExA(0, "Plain", "", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 2000000000, 12, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(wide, nullptr);
    RECT client;
    GetClientRect(wide, &client);
    std::string path = std::string(TEST_OUTPUT_DIR) + "/toolkit_wide_window.png";
    ASSERT_TRUE(snapshotWindowPng(wide, path.c_str()));
    png_image image{};
    // libpng requires the version to be filled in before the structure is used.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(int(image.width), client.right + 2) << "the surface and its one-pixel border";
    // The requested height of 12 already includes the border, so it is not added again as it is
    // for the width.
    EXPECT_EQ(int(image.height), 12);
    // Only the header was read, so the reading state has to be released by hand.
    png_image_free(&image);
}

}  // namespace
