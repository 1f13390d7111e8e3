#pragma once
// Small stand-ins for the scene classes that live elsewhere (objects,
// cameras, lights, materials, maps, files, styles, profiles), with just the
// tags, kinds and name references that the scene's passes look at, plus
// helpers that write and read keyword text through real file streams.

#include <cstdio>
#include <string>
#include <unistd.h>
#include <utility>

#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"
#include "foundation/name_registry.h"
#include "foundation/scene_stream.h"
#include "scene/child_factory.h"
#include "scene/named_object.h"
#include "scene/scene_x.h"
#include "scene/transform_node.h"

namespace fixtures {

// What the stand-ins share: any tag and kind, and one other object that they
// may name and then mark along with themselves.
template <class Base>
class Fake : public Base {
public:
    template <class... BaseArgs>
    Fake(const char* tag, int32_t kind, const char* uses, BaseArgs&&... baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...), tag_(tag), kind_(kind)
    {
        if (uses)
            uses_.bind(this->scene()->nameRegistry(), uses);
        this->registerKeywords();
        this->registerKeyword("end", endKeywordHandler);
    }

    Registry* keywordRegistry() override
    {
        static Registry registry(4093);
        return &registry;
    }
    const char* className() override { return tag_.c_str(); }
    int32_t kindCode() const override { return kind_; }
    void markInUse() override
    {
        NamedObject::markInUse();
        if (uses_.value())
            static_cast<NamedObject*>(uses_.value())->markInUse();
    }

protected:
    std::string tag_;
    int32_t kind_;
    NameHandle uses_;
};

// A plain named object.
class FakeItem : public Fake<NamedObject> {
public:
    FakeItem(SceneX* scene, const char* tag, int32_t kind, const char* name, const char* uses = nullptr)
        : Fake(tag, kind, uses, scene, kind, name)
    {
    }
    FakeItem(SceneX* scene, const FakeItem& source, int32_t mode)
        : Fake(source.tag_.c_str(), source.kind_, nullptr, scene, source.kind_, source, mode)
    {
    }
};

// A node (3D object, camera or light) with a settable local box.
class FakeNode : public Fake<TransformNode> {
public:
    FakeNode(SceneX* scene, const char* tag, int32_t kind, const char* name, const char* uses = nullptr)
        : Fake(tag, kind, uses, scene, kind, name)
    {
    }

    Box3 localBounds(int) override { return box; }

    Box3 box;
};

inline Box3 cube(double half)
{
    Box3 b;
    b.x = Range(-half, half);
    b.y = Range(-half, half);
    b.z = Range(-half, half);
    return b;
}

inline NamedObject* makeObjectP(SceneX* s, const char* n) { return new FakeNode(s, "ObjectP", kKindObject, n); }
inline NamedObject* makeCamera(SceneX* s, const char* n) { return new FakeNode(s, "CameraX", kKindCamera, n); }
inline NamedObject* makeLight(SceneX* s, const char* n) { return new FakeNode(s, "LightX", kKindLight, n); }
inline NamedObject* makeMaterial(SceneX* s, const char* n) { return new FakeItem(s, "MaterialX", kKindMaterial, n); }
inline NamedObject* makeImageMap(SceneX* s, const char* n) { return new FakeItem(s, "ImageMap", kKindImageMap, n); }
inline NamedObject* makeImageFile(SceneX* s, const char* n) { return new FakeItem(s, "ImageFile", kKindImageFile, n); }
inline NamedObject* makeStyle(SceneX* s, const char* n) { return new FakeItem(s, "ObjectXStyle", kKindObjectStyle, n); }
inline NamedObject* makeProfile(SceneX* s, const char* n) { return new FakeItem(s, "ProfileI", kKindProfile, n); }
inline NamedObject* makeTextBlock(SceneX* s, const char* n) { return new FakeItem(s, "TextBlock", kKindTextBlock, n); }
inline NamedObject* makeAnimTrack(SceneX* s, const char* n) { return new FakeItem(s, "AnimTrack", kKindAnimTrack, n); }

// Joins the stand-ins to the child factory for the life of a test and puts
// the default-name counter back to 0.
class FactoryScope {
public:
    FactoryScope()
    {
        setDefaultNameCounter(0);
        join("ObjectP", makeObjectP);
        join("CameraX", makeCamera);
        join("LightX", makeLight);
        join("MaterialX", makeMaterial);
        join("ImageMap", makeImageMap);
        join("ImageFile", makeImageFile);
        join("ObjectXStyle", makeStyle);
        join("ProfileI", makeProfile);
        join("TextBlock", makeTextBlock);
        join("AnimTrack", makeAnimTrack);
    }
    ~FactoryScope()
    {
        for (int i = count_ - 1; i >= 0; --i)
            setSceneChildCreator(tags_[i], previous_[i]);
    }

private:
    void join(const char* tag, SceneChildCreator creator)
    {
        tags_[count_] = tag;
        previous_[count_++] = setSceneChildCreator(tag, creator);
    }

    const char* tags_[16];
    SceneChildCreator previous_[16];
    int count_ = 0;
};

// ctest runs every test in its own process, in parallel: each process gets
// its own files.
inline std::string tempPath(const std::string& leaf)
{
    return std::string(TEST_OUTPUT_DIR) + "/scene-" + std::to_string(getpid()) + "-" + leaf;
}

inline std::string readFile(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// What write(stream) puts into a file stream whose root is root.
template <class Write>
std::string writeText(KeywordObject* root, const std::string& leaf, Write write)
{
    std::string path = tempPath(leaf);
    {
        BinaryFile file(path.c_str());
        file.openWrite();
        FileStream stream(root);
        stream.setOutput(&file);
        write(stream);
        file.close();
    }
    std::string text = readFile(path);
    std::remove(path.c_str());
    return text;
}

// A text file read through a file stream with object pushed on it; the file
// goes when the reader does.
class TextReader {
public:
    TextReader(KeywordObject* object, const std::string& text, const std::string& leaf)
        : path_(tempPath(leaf)), file_(writeFile(path_, text)), stream(object)
    {
        file_.openRead();
        stream.setInput(&file_);
        stream.pushObject(object);
    }
    ~TextReader()
    {
        file_.close();
        std::remove(path_.c_str());
    }

private:
    static const char* writeFile(const std::string& path, const std::string& text)
    {
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path.c_str();
    }

    std::string path_;
    BinaryFile file_;

public:
    FileStream stream;
};

// Reads keyword text into object, which is on the stack below it: runs
// commands until object's own end pops it, the data end, or a command fails.
// Returns the last command's result; the message is left in sceneMessage().
inline int readText(KeywordObject* object, const std::string& text, const std::string& leaf,
                    int32_t* depthAfter = nullptr)
{
    TextReader reader(object, text, leaf);
    FileStream& stream = reader.stream;
    int result = 0;
    while (stream.depth() > 1 && (result = stream.processNextCommand()) == 0 && stream.isOpen()) {
    }
    if (depthAfter)
        *depthAfter = stream.depth();
    return result;
}

// Like readText, but a failed command does not stop the reading: the block
// reads on to its end. The messages of the failed commands, one a line.
inline std::string readTextGoingOn(KeywordObject* object, const std::string& text, const std::string& leaf)
{
    TextReader reader(object, text, leaf);
    FileStream& stream = reader.stream;
    std::string failures;
    for (int result = 0; stream.depth() > 1 && result != -3 && stream.isOpen();) {
        result = stream.processNextCommand();
        if (result == -1)
            failures += std::string(sceneMessage()) + "\n";
    }
    return failures;
}

// The keyword lines an object writes, without begin and end.
template <class Object>
std::string keywordLines(Object& object)
{
    return writeText(&object, "keywords_out.txt", [&](SceneStream& s) { object.writeKeywords(s); });
}

// Reads keyword lines into the object, closed by its own end line.
inline int readKeywordLines(KeywordObject& object, const std::string& text)
{
    return readText(&object, text + "\nend " + object.className() + "\n", "keywords_in.txt");
}

// The lines after the name line (and the empty line it leaves): read into
// another object, a name line would rename that object.
inline std::string afterNameLine(const std::string& text)
{
    return text.substr(text.find("\n\n") + 2);
}

// The text without its indents and empty lines.
inline std::string plainLines(const std::string& text)
{
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos)
            out += line.substr(first) + "\n";
        at = end + 1;
    }
    return out;
}

}  // namespace fixtures
