/*
 * Each class registers handlers for its keywords, and a handler stores what it reads from the
 * stream in its object. A "begin" handler creates a child, records it in the parent and pushes it
 * on the stream, so that the commands that follow go to the child. Writing runs the other way:
 * writeKeywords prints lines that the same handlers can read back. Parents own their children and
 * delete them, so a parent has to outlive any stream that still refers to a child.
 */
#pragma once
// Small keyword classes for the stream and keyword-object tests: a Box that
// holds Lids, read from a Shelf container.

#include <cstring>
#include <string>
#include <vector>

#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"

class TestLid : public KeywordObject {
public:
    std::string label = "lid";
    int32_t count = 0;
    Registry* keywordRegistry() override
    {
        // One registry serves all Lids; it is built on the first call. The other two classes each
        // have their own, so the same keyword can mean different things in each.
        static Registry r(4093);
        return &r;
    }
    const char* className() override { return "Lid"; }
    TestLid()
    {
        // The lambda captures nothing, so the object arrives as an argument. The cast is only
        // valid while this handler is run for Lids alone.
        registerKeyword("label", [](SceneStream& s, KeywordObject* o) {
            char t[256];
            if (s.readToken(t, sizeof t) != 0)
                return -1;
            static_cast<TestLid*>(o)->label = t;
            return 0;
        });
        registerKeyword("count", [](SceneStream& s, KeywordObject* o) {
            return s.readInt(&static_cast<TestLid*>(o)->count);
        });
        registerKeyword("end", endKeywordHandler);
    }
    int writeKeywords(SceneStream& s) override
    {
        char escaped[256];
        // Quotes inside the label have to be escaped, or the quoted text on the line would end
        // early when read back.
        escapedName(label.c_str(), escaped);
        writeFormattedLine(s, "label \"%s\"\n", escaped);
        writeFormattedLine(s, "count %d\n", count);
        return 0;
    }
};

class TestBox : public KeywordObject {
public:
    std::string name = "box";
    double width = 0;
    float color[4] = {0, 0, 0, 0};
    Vec3 at = Vec3(0, 0, 0);
    // Owned by the box, which deletes them in its destructor.
    std::vector<TestLid*> lids;
    // Makes writeKeywords answer -1 after all its lines are out, so a test can play through a
    // failed write.
    bool failWriting = false;

    Registry* keywordRegistry() override
    {
        static Registry r(4093);
        return &r;
    }
    const char* className() override { return "Box"; }
    TestBox()
    {
        registerKeyword("name", [](SceneStream& s, KeywordObject* o) {
            char t[256];
            if (s.readToken(t, sizeof t) != 0)
                return -1;
            static_cast<TestBox*>(o)->name = t;
            return 0;
        });
        registerKeyword("width", [](SceneStream& s, KeywordObject* o) {
            return s.readDouble(&static_cast<TestBox*>(o)->width);
        });
        registerKeyword("color", [](SceneStream& s, KeywordObject* o) {
            return s.readFloats(static_cast<TestBox*>(o)->color, 4);
        });
        registerKeyword("at", [](SceneStream& s, KeywordObject* o) {
            return s.readVec3(&static_cast<TestBox*>(o)->at);
        });
        registerKeyword("begin", [](SceneStream& s, KeywordObject* o) {
            char t[256];
            // Only a Lid may sit inside a Box; another name, or none, fails the command.
            if (s.readToken(t, sizeof t) != 0 || std::strcmp(t, "Lid") != 0)
                return -1;
            TestLid* lid = new TestLid;
            // The lid is recorded before it is pushed, so the box frees it even if reading stops
            // before the lid's "end".
            static_cast<TestBox*>(o)->lids.push_back(lid);
            s.pushObject(lid);
            return 0;
        });
        registerKeyword("end", endKeywordHandler);
    }
    ~TestBox() override
    {
        for (TestLid* l : lids)
            delete l;
    }
    int writeKeywords(SceneStream& s) override
    {
        char escaped[256];
        escapedName(name.c_str(), escaped);
        writeFormattedLine(s, "name \"%s\"\n", escaped);
        // %lf prints six decimals, so a value with more than that would not come back the same.
        writeFormattedLine(s, "width %lf\n", width);
        writeFormattedLine(s, "color %f %f %f %f\n", color[0], color[1], color[2], color[3]);
        writeFormattedLine(s, "at %lf %lf %lf\n", at.x, at.y, at.z);
        // The lids are written after the box's own values, inside its block, where the "begin"
        // handler above picks them up.
        for (TestLid* l : lids)
            l->writeObject(s);
        return failWriting ? -1 : 0;
    }
};

// Reads Boxes; its begin handler makes one per "begin Box".
class TestShelf : public KeywordObject {
public:
    std::vector<TestBox*> boxes;
    Registry* keywordRegistry() override
    {
        static Registry r(4093);
        return &r;
    }
    const char* className() override { return "Shelf"; }
    TestShelf()
    {
        // The shelf registers no "end": it is the outermost container.
        registerKeyword("begin", [](SceneStream& s, KeywordObject* o) {
            char t[256];
            if (s.readToken(t, sizeof t) != 0 || std::strcmp(t, "Box") != 0)
                return -1;
            TestBox* box = new TestBox;
            static_cast<TestShelf*>(o)->boxes.push_back(box);
            s.pushObject(box);
            return 0;
        });
    }
    ~TestShelf() override
    {
        for (TestBox* b : boxes)
            delete b;
    }
    int writeKeywords(SceneStream&) override { return 0; }
};

// Runs commands until one answers non-zero; that answer. A cap guards the
// test against a loop that would never end.
inline int readAll(SceneStream& stream, std::vector<std::string>* messages = nullptr)
{
    for (int i = 0; i < 100000; ++i) {
        int r = stream.processNextCommand();
        // Collected before the answer is looked at, so the message of the command that ends the
        // loop is kept too.
        if (messages && sceneMessage()[0])
            messages->push_back(sceneMessage());
        if (r != 0)
            return r;
    }
    // Reached after 100000 commands that all answered 0. The answer is still non-zero, so callers
    // must compare with the value they expect.
    return 1;
}

// A box with two lids, quotes in a name, and awkward numbers.
inline TestBox* makeSampleBox()
{
    TestBox* box = new TestBox;
    box->name = "Crate \"A\"";
    box->width = 2.5;
    box->color[0] = 0.25f;
    box->color[1] = 1.0f;
    box->color[2] = 0.125f;
    box->color[3] = 0.5f;
    // All numbers here are exact in binary and need at most six decimals, such as 0.0625, so they
    // survive being written as text and can be compared for equality.
    box->at = Vec3(-1.0, 1234.5, 0.0625);
    TestLid* lid = new TestLid;
    lid->label = "top";
    lid->count = 7;
    box->lids.push_back(lid);
    lid = new TestLid;
    // A space and a # inside the quotes check that the label is read as one token.
    lid->label = "side #2";
    lid->count = -3;
    box->lids.push_back(lid);
    return box;
}
