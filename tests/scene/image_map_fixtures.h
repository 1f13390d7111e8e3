#pragma once
// An image map and its image file in a scene, for tests of the objects that
// name maps.

#include <string>

#include "scene/image_file.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"

namespace fixtures {

// An image map "name" of the scene whose image file ("name-file") has that path.
inline ImageMap* addMap(SceneX& scene, const char* name, const char* path)
{
    std::string fileName = std::string(name) + "-file";
    auto* file = new ImageFile(&scene, fileName.c_str());
    file->setPath(path);
    auto* map = new ImageMap(&scene, name);
    map->setImageFileName(fileName.c_str());
    return map;
}

}  // namespace fixtures
