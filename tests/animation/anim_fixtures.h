#pragma once
// A small scene for the animation records (two polygon objects, a group
// node, a camera and a light) and helpers that write a record as a whole
// block and read one back.

#include <string>

#include "foundation/keyword_object.h"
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

inline std::string readData(const char* leaf)
{
    return fixtures::readFile(std::string(TEST_DATA_DIR) + "/animation/" + leaf);
}

}  // namespace anim_fixtures
