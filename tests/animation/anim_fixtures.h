#pragma once
// A small scene for the animation records (two polygon objects, a group
// node, a camera and a light) and helpers that write a record as a whole
// block and read one back.

#include <gtest/gtest.h>

#include <string>

#include "foundation/keyword_object.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "objects/object_p.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"
#include "tests/scene/scene_fixtures.h"

namespace anim_fixtures {

struct SmallScene {
    SceneX scene;
    ObjectP* cube = new ObjectP(&scene, "Cube");
    ObjectP* ball = new ObjectP(&scene, "Ball");
    Group* group = new Group(&scene, "Gang");
    CameraX* camera = new CameraX(&scene, "Eye");
    LightX* light = new LightX(&scene, "Lamp");
};

// The whole block: begin, the keywords one level in, end.
inline std::string block(KeywordObject& object, bool referenceFlag = false)
{
    std::string path = fixtures::tempPath("anim_block.txt");
    {
        BinaryFile file(path.c_str());
        file.openWrite();
        FileStream stream(nullptr, referenceFlag);
        stream.popObject();  // no root: the block starts at the margin
        stream.setOutput(&file);
        object.writeObject(stream);
        file.close();
    }
    std::string text = fixtures::readFile(path);
    std::remove(path.c_str());
    return text;
}

// Reads a whole block (its begin line first) into object; the last
// command's result.
inline int readBlock(KeywordObject& object, const std::string& text, bool referenceFlag = false)
{
    std::string body = text.substr(text.find('\n') + 1);
    fixtures::TextReader reader(&object, body, "anim_in.txt");
    reader.stream.referenceFlag = referenceFlag;
    FileStream& stream = reader.stream;
    int result = 0;
    while (stream.depth() > 1 && (result = stream.processNextCommand()) == 0 && stream.isOpen()) {
    }
    return result;
}

// A fresh window layer with one visible window of the size on a screen of
// the same size, painted white: the canvas of a picture test. Its device
// context through dc.
inline HWND pictureWindow(const char* className, int width, int height, HDC* dc)
{
    resetWindowLayer();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    setScreenSize(width, height);
    HWND window = CreateWindowExA(0, className, "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                  nullptr, nullptr);
    if (!window)
        return nullptr;
    *dc = GetDC(window);
    RECT all{0, 0, width, height};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(*dc, &all, white);
    DeleteObject(white);
    SetBkMode(*dc, TRANSPARENT);
    SetTextColor(*dc, RGB(0, 0, 0));
    return window;
}

// A line from a to b in the pen.
inline void line(HDC dc, HPEN pen, POINT a, POINT b)
{
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
    SelectObject(dc, old);
}

// Each component within the tolerance.
inline void expectNear(const Vec3& want, const Vec3& got, double tolerance = 1e-9)
{
    EXPECT_NEAR(want.x, got.x, tolerance);
    EXPECT_NEAR(want.y, got.y, tolerance);
    EXPECT_NEAR(want.z, got.z, tolerance);
}

inline std::string readData(const char* leaf)
{
    return fixtures::readFile(std::string(TEST_DATA_DIR) + "/animation/" + leaf);
}

}  // namespace anim_fixtures
