/*
 * Builds, writes and reads back a small tree of keyword objects: a scene owns its shapes and a
 * shape owns at most one material. Each constructor sets defaults and ties keywords to the handler
 * functions, which cast the object they are given back to its class and store the parsed value in
 * it. The begin handlers build the tree: they attach the nested object to its parent, then push it
 * on the stream. Writing walks the same tree from the top, and readDemoScene drives the stream
 * until its data ends.
 */
#include "host/demo_scene.h"

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"

#include <cstdio>
#include <cstring>

namespace {

// The limit of 256 is the size of the name arrays in DemoMaterial and DemoShape, so the three must
// change together.
int readName(SceneStream& stream, char* name)
{
    return stream.readToken(name, 256) == 0 ? 0 : -1;
}

int materialName(SceneStream& s, KeywordObject* o)
{
    return readName(s, static_cast<DemoMaterial*>(o)->name);
}

int materialColor(SceneStream& s, KeywordObject* o)
{
    return s.readFloats(static_cast<DemoMaterial*>(o)->color, 4);
}

int materialShine(SceneStream& s, KeywordObject* o)
{
    return s.readDouble(&static_cast<DemoMaterial*>(o)->shine);
}

int shapeName(SceneStream& s, KeywordObject* o)
{
    return readName(s, static_cast<DemoShape*>(o)->name);
}

int shapeVisible(SceneStream& s, KeywordObject* o)
{
    return s.readInt(&static_cast<DemoShape*>(o)->visible);
}

int shapePosition(SceneStream& s, KeywordObject* o)
{
    return s.readVec3(&static_cast<DemoShape*>(o)->position);
}

int shapeScale(SceneStream& s, KeywordObject* o)
{
    return s.readDouble(&static_cast<DemoShape*>(o)->scale);
}

int shapeBegin(SceneStream& s, KeywordObject* o)
{
    DemoShape* shape = static_cast<DemoShape*>(o);
    char tag[256];
    if (s.readToken(tag, sizeof tag) != 0 || std::strcmp(tag, "DemoMaterial") != 0)
        return -1;
    // A material the shape already has is used again, so a second begin line in the same shape
    // writes over its values and the first object is not lost.
    if (!shape->material)
        shape->material = new DemoMaterial;
    s.pushObject(shape->material);
    return 0;
}

// A shape, or the scene's own begin line when the scene is read as the stream's root.
int sceneBegin(SceneStream& s, KeywordObject* o)
{
    char tag[256];
    if (s.readToken(tag, sizeof tag) != 0)
        return -1;
    // The scene's own begin line creates nothing; the object itself is pushed.
    if (std::strcmp(tag, "DemoScene") == 0) {
        s.pushObject(o);
        return 0;
    }
    if (std::strcmp(tag, "DemoShape") != 0)
        return -1;
    DemoScene* scene = static_cast<DemoScene*>(o);
    DemoShape* shape = new DemoShape;
    // The scene takes ownership before the shape is read, so a shape cut short by an error is
    // still deleted with the scene.
    scene->shapes.append(shape);
    s.pushObject(shape);
    return 0;
}

}  // namespace

DemoMaterial::DemoMaterial() : name(), color{1.0f, 1.0f, 1.0f, 1.0f}, shine(0.0)
{
    std::strcpy(name, "plain");
    registerKeyword("name", materialName);
    registerKeyword("color", materialColor);
    registerKeyword("shine", materialShine);
    registerKeyword("end", endKeywordHandler);
}

Registry* DemoMaterial::keywordRegistry()
{
    // Built on the first call and shared by all materials; the other two classes each have their
    // own.
    static Registry registry(4093);
    return &registry;
}

int DemoMaterial::writeKeywords(SceneStream& s)
{
    char escaped[256];
    escapedName(name, escaped);
    writeFormattedLine(s, "name \"%s\"\n", escaped);
    // %f prints six decimals, so values with more come back rounded.
    writeFormattedLine(s, "color %f %f %f %f\n", color[0], color[1], color[2], color[3]);
    writeFormattedLine(s, "shine %lf\n", shine);
    return 0;
}

DemoShape::DemoShape() : name(), visible(1), position(0.0, 0.0, 0.0), scale(1.0), material(nullptr)
{
    std::strcpy(name, "shape");
    registerKeyword("name", shapeName);
    registerKeyword("visible", shapeVisible);
    registerKeyword("position", shapePosition);
    registerKeyword("scale", shapeScale);
    registerKeyword("begin", shapeBegin);
    registerKeyword("end", endKeywordHandler);
}

DemoShape::~DemoShape()
{
    delete material;
}

Registry* DemoShape::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int DemoShape::writeKeywords(SceneStream& s)
{
    // Written with the fast appends; reads back like the printf forms.
    s.lineBuffer()[0] = '\0';
    // The appends add to the stream's line buffer, so it is emptied before each line built this
    // way.
    s.appendText("name");
    s.appendQuoted(name);
    s.appendLineFeed();
    s.writeLine();
    writeFormattedLine(s, "visible %d\n", visible);
    s.lineBuffer()[0] = '\0';
    s.appendText("position");
    s.appendFloat(position.x);
    s.appendFloat(position.y);
    s.appendFloat(position.z);
    s.appendLineFeed();
    s.writeLine();
    writeFormattedLine(s, "scale %lf\n", scale);
    if (material)
        return material->writeObject(s);
    return 0;
}

DemoScene::DemoScene()
{
    registerKeyword("begin", sceneBegin);
    registerKeyword("end", endKeywordHandler);
}

DemoScene::~DemoScene()
{
    shapes.deleteAllAndFree();
}

Registry* DemoScene::keywordRegistry()
{
    static Registry registry(4093);
    return &registry;
}

int DemoScene::writeKeywords(SceneStream& s)
{
    // The first shape that fails ends the writing, with the earlier shapes already written.
    for (DemoShape* shape : shapes)
        if (shape->writeObject(s) != 0)
            return -1;
    return 0;
}

void fillDemoScene(DemoScene& scene, int count)
{
    for (int i = 0; i < count; ++i) {
        DemoShape* shape = new DemoShape;
        // Shape 0 is named Shape 0 "ring" and shape 1 Shape 1 "box"; the quotes inside the names
        // make the writer and the reader deal with escaping.
        std::snprintf(shape->name, sizeof shape->name, "Shape %d \"%s\"", i, i % 3 ? "box" : "ring");
        shape->visible = i % 4 != 3;
        // Shape 2 lands at (2.5, -1, 0.333...). Subtracting from 0.0 gives shape 0 a plain zero,
        // where -0.5 * i would give a negative zero.
        shape->position = Vec3(i * 1.25, 0.0 - 0.5 * i, 1.0 / (i + 1));
        shape->scale = 1.0 + i * 0.001;
        if (i % 2 == 0) {
            shape->material = new DemoMaterial;
            std::snprintf(shape->material->name, sizeof shape->material->name, "Metal %d", i);
            shape->material->color[0] = 0.25f;
            shape->material->color[1] = static_cast<float>(i % 10) / 10.0f;
            shape->material->color[2] = 0.75f;
            shape->material->color[3] = 1.0f;
            shape->material->shine = 0.5 + i;
        }
        scene.shapes.append(shape);
    }
}

int readDemoScene(SceneStream& stream)
{
    int result = 0;
    for (;;) {
        // A message is printed even when the command succeeded; only a nonzero result ends the
        // loop, and of those -3 means the data ended normally.
        result = stream.processNextCommand();
        if (sceneMessage()[0] != '\0')
            std::fprintf(stderr, "%s\n", sceneMessage());
        if (result != 0)
            break;
    }
    return result == -3 ? 0 : -1;
}
