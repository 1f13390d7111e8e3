// formats_import FILE: reads an OBJ file into a new scene and closes the
// scene, and nothing else: the import as a process of its own, which
// formats_bench times beside `assimp info FILE -r`. It links the formats
// layer and what that calls, as a program that imports models would.
// Exit 0 when the file was read, 1 when it could not be, 2 on bad usage.

#include "formats/obj/obj_file.h"
#include "foundation/grow_array.h"
#include "scene/named_object.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: formats_import FILE.obj\n");
        return 2;
    }
    auto* scene = new SceneX;
    GrowArray<NamedObject*> objects;
    const int result = read_obj(argv[1], scene->rootNode(), objects);
    delete scene;
    return result == 0 ? 0 : 1;
}
