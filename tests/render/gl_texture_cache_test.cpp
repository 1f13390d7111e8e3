// The per-context texture cache: records per GL context, entries per map,
// sharing, eviction, re-uploads and the per-frame drop.
#include "render/gl/texture_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "render/gl/gl_render_options.h"
#include "render/media/media_entry.h"
#include "render/media/media_library.h"
#include "tests/render/gl_fixtures.h"
#include "tests/render/test_pictures.h"
#include "ui/rect.h"

using namespace gl_fixtures;

namespace {

// The coordinates go unused, so a picture filled with this has one value throughout, and its alpha
// of 255 leaves nothing for a flattening colour to show through.
void opaqueGrey(int, int, uint8_t* p)
{
    p[0] = p[1] = p[2] = 100;
    p[3] = 255;
}

// Half transparent: what the flattening colour shows through.
void halfClear(int, int, uint8_t* p)
{
    // Alpha 128 lets about half of the colour behind through: over full blue that is 255 * 127 /
    // 255 = 127, above the 100 the flattening test asks for.
    p[0] = 200;
    p[1] = p[2] = 0;
    p[3] = 128;
}

class GlTextureCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Host maps, file media and the media time are shared by the whole process, so what one
        // test leaves would reach the next. The movie test, for one, ends with the time at 3.0.
        MediaLibrary::clearHostMaps();
        MediaLibrary::clearFileMedia();
        currentMediaTime = 0.0;
    }
    void TearDown() override
    {
        MediaLibrary::clearHostMaps();
        MediaLibrary::clearFileMedia();
    }

    // A host map and an image map over it, both of that name.
    ImageMap* hostMap(const std::string& name, void (*pixel)(int, int, uint8_t*) = opaqueGrey)
    {
        // The picture and the map carry the same string, which is how the map's path finds the
        // registered picture.
        registerHostPicture(name.c_str(), 4, 4, pixel);
        return addImageMap(fixture.scene(), name.c_str(), name.c_str());
    }
    // Dereferences without a check: recordOf() answers null for a context with no record, so a
    // texture must have been bound in that context first.
    GLContextTextures& record(const OffscreenGL& gl) { return *GLTextureCache::recordOf(gl.context); }

    // A member outlives the test body and TearDown(), so the scene and its maps are still there
    // when the contexts local to a test are destroyed.
    View fixture;
};

// The loop's seven is one more than the six records there are; with another kContextRecords the
// loop and the indices below must change too.
TEST_F(GlTextureCache, ASeventhContextTakesOverTheLeastRecentlyUsedRecord)
{
    ImageMap* map = hostMap("|ExtMapA");
    std::vector<std::unique_ptr<OffscreenGL>> contexts;
    for (int i = 0; i < 7; ++i) {
        contexts.push_back(std::make_unique<OffscreenGL>(4, 4));
        // The binding goes to the current context, so each turn relies on the new OffscreenGL
        // being current and gives it a record of its own.
        bindImageMapTexture(map, ColorRGBA(0, 0, 0, 1), false);
        if (i == 0) {
            EXPECT_EQ(GLTextureCache::recordCount(), 1);
        }
    }
    EXPECT_EQ(GLTextureCache::recordCount(), GLTextureCache::kContextRecords);
    EXPECT_EQ(GLTextureCache::recordOf(contexts[0]->context), nullptr) << "the oldest record went to the seventh";
    ASSERT_NE(GLTextureCache::recordOf(contexts[6]->context), nullptr);
    EXPECT_EQ(record(*contexts[6]).entries.count, 1) << "the taken-over record starts empty";

    // The context that lost its record gets a new one, with a new texture.
    contexts[0]->makeCurrent();
    // By now the records belong to contexts 1 to 6. Context 0 needs one again and takes the
    // oldest, which is context 1's.
    bindImageMapTexture(map, ColorRGBA(0, 0, 0, 1), false);
    ASSERT_NE(GLTextureCache::recordOf(contexts[0]->context), nullptr);
    EXPECT_EQ(record(*contexts[0]).entries.count, 1);
    EXPECT_EQ(GLTextureCache::recordOf(contexts[1]->context), nullptr) << "now the second was the oldest";
    // Destroying a context has to give up its record as well, so the count across all contexts
    // returns to 0.
    contexts.clear();
    EXPECT_EQ(GLTextureCache::recordCount(), 0);
}

TEST_F(GlTextureCache, TheSixtyFifthMapEvictsTheLeastRecentlyUsedEntry)
{
    OffscreenGL gl(4, 4);
    std::vector<ImageMap*> maps;
    for (int i = 0; i < 65; ++i)
        maps.push_back(hostMap("|ExtMap" + std::to_string(i)));
    // Fills the record exactly, with map 0 the oldest. Binding map 0 once more moves only its
    // place in the order of use, so map 64 then pushes out map 1.
    for (int i = 0; i < 64; ++i)
        bindImageMapTexture(maps[size_t(i)], ColorRGBA(0, 0, 0, 1), false);
    bindImageMapTexture(maps[0], ColorRGBA(0, 0, 0, 1), false);  // map 1 is now the least recently used
    bindImageMapTexture(maps[64], ColorRGBA(0, 0, 0, 1), false);
    GLContextTextures& r = record(gl);
    ASSERT_EQ(r.entries.count, 64);
    bool hasFirst = false, hasSecond = false;
    for (GLTextureEntry* e : r.entries) {
        // The flags gather over the whole list, so the check does not depend on where an entry
        // sits.
        hasFirst |= std::string(e->keyName) == "|ExtMap0";
        hasSecond |= std::string(e->keyName) == "|ExtMap1";
    }
    EXPECT_TRUE(hasFirst);
    EXPECT_FALSE(hasSecond);
    // The newcomer stands last, at index 63: the evicted entry's place is closed up, not refilled.
    EXPECT_STREQ(r.entries[63]->keyName, "|ExtMap64");
}

TEST_F(GlTextureCache, TwoMapsOfOneFileShareATexture)
{
    std::string path = renderTestPath("shared.tga");
    ASSERT_TRUE(writeFlatTarga(path, 4, 4, Rgba8{10, 20, 30, 255}));
    // The maps differ in name and agree in path, so a texture shared between them must have been
    // found by its file.
    ImageMap* first = addImageMap(fixture.scene(), "first", path.c_str());
    ImageMap* second = addImageMap(fixture.scene(), "second", path.c_str());
    OffscreenGL gl(4, 4);
    bindImageMapTexture(first, ColorRGBA(0, 0, 0, 1), true);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    bindImageMapTexture(second, ColorRGBA(0, 0, 0, 1), true);
    GLint again = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &again);
    // Without this check two failed bindings would both read 0 and pass as equal.
    EXPECT_NE(bound, 0);
    EXPECT_EQ(bound, again);
    EXPECT_EQ(record(gl).entries.count, 1);
}

TEST_F(GlTextureCache, ATranslucentMapIsMadeAgainOnlyForAnotherFlatteningColour)
{
    ImageMap* map = hostMap("|ExtMapHalf", halfClear);
    OffscreenGL gl(4, 4);
    bindImageMapTexture(map, ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), true);
    // The pointer is read again after every later bind, so the test counts on a remake changing
    // the entry in place instead of allocating another.
    GLTextureEntry* entry = record(gl).entries[0];
    EXPECT_EQ(entry->hasAlpha, 1);
    uint8_t texel[4 * 4 * 4];  // the whole 4 x 4 level
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_GT(texel[2], 100) << "the blue flattening colour shows through";

    // The two cases lie on either side of the colour tolerance. Blue 0.9995 is 0.0005 from the
    // stored 1.0 and keeps the texture, so the stored value stays 1.0; 0.998 is then 0.002 away
    // and is taken over.
    struct Case {
        float blue;
        bool remade;
    } cases[] = {{1.0f - 0.0005f, false}, {1.0f - 0.002f, true}};
    for (const Case& c : cases) {
        // A copy, because the bind may overwrite the entry's own colour.
        ColorRGBA before = entry->flatteningColor;
        bindImageMapTexture(map, ColorRGBA(0.0f, 0.0f, c.blue, 1.0f), true);
        EXPECT_EQ(entry->flatteningColor.b != before.b, c.remade) << c.blue;
    }
    // Without the colour check nothing is remade.
    bindImageMapTexture(map, ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), false);
    EXPECT_EQ(entry->flatteningColor.r, 0.0f);
    EXPECT_EQ(record(gl).entries.count, 1);
}

// A stand-in movie: ten seconds, its picture a still of the file's colour.
MediaEntry* movieMaker(const char* path, const MediaOwner*, double, uint8_t)
{
    ImageBuffer image(4, 4, RGBA8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            opaqueGrey(x, y, image.pixels->address(x, y));
    auto* entry = new MediaEntry(new SummedAreaTexture(&image, path, false, false), 1);
    entry->path.assign(path);
    // Both media times the test uses, 2.0 and 3.0, fall inside this length.
    entry->duration = 10.0;
    return entry;
}

TEST_F(GlTextureCache, AMovieMapIsMadeAgainWhenItsFrameTimeChanges)
{
    // With this maker in place the map's path is never opened as a file, so it need not exist. The
    // maker is static to the library, hence the previous one is put back at the end.
    MediaLibrary::EntryMaker previous = MediaLibrary::setEntryMaker(movieMaker);
    ImageMap* movie = addImageMap(fixture.scene(), "movie", "/nowhere/clip.mov");
    OffscreenGL gl(4, 4);
    currentMediaTime = 2.0;
    bindImageMapTexture(movie, ColorRGBA(0, 0, 0, 1), false);
    ASSERT_EQ(record(gl).entries.count, 1);
    GLTextureEntry* first = record(gl).entries[0];
    EXPECT_EQ(first->isMovie, 1);
    EXPECT_EQ(first->movieTime, 2.0);

    bindImageMapTexture(movie, ColorRGBA(0, 0, 0, 1), false);
    EXPECT_EQ(record(gl).entries[0], first) << "the same frame keeps its entry";
    currentMediaTime = 3.0;
    // The entry for 2.0 goes with this bind, so the checks below fetch entries[0] again and leave
    // the old pointer alone.
    bindImageMapTexture(movie, ColorRGBA(0, 0, 0, 1), false);
    ASSERT_EQ(record(gl).entries.count, 1) << "the stale frame's entry went";
    EXPECT_EQ(record(gl).entries[0]->movieTime, 3.0);
    MediaLibrary::setEntryMaker(previous);
}

TEST_F(GlTextureCache, FrameDropsTakeOnlyHostMapsAndRamps)
{
    std::string path = renderTestPath("kept.tga");
    ASSERT_TRUE(writeFlatTarga(path, 4, 4, Rgba8{10, 20, 30, 255}));
    ImageMap* file = addImageMap(fixture.scene(), "file", path.c_str());
    ImageMap* host = hostMap("|ExtMapFrame");
    ImageMap* other = hostMap("|Other");
    OffscreenGL gl(4, 4);
    bindImageMapTexture(file, ColorRGBA(0, 0, 0, 1), false);
    bindImageMapTexture(host, ColorRGBA(0, 0, 0, 1), false);
    bindImageMapTexture(other, ColorRGBA(0, 0, 0, 1), false);
    // A null map asks for a ramp. Two equal requests still add two entries, which with the three
    // maps makes five.
    bindImageMapTexture(nullptr, ColorRGBA(1, 0, 0, 1), false);
    bindImageMapTexture(nullptr, ColorRGBA(1, 0, 0, 1), false);
    EXPECT_EQ(record(gl).entries.count, 5) << "every ramp is a new entry";

    GLRenderOptions keep;
    keep.dropTexturesAfterFrame = 0;
    dropFrameTextures(keep);
    EXPECT_EQ(record(gl).entries.count, 5);
    GLRenderOptions options;
    // Options as constructed have the drop switched on. Both host pictures were registered the
    // same way, yet "|ExtMapFrame" goes and "|Other" stays, so the name decides; the survivors
    // keep their order.
    dropFrameTextures(options);
    ASSERT_EQ(record(gl).entries.count, 2);
    EXPECT_STREQ(record(gl).entries[0]->keyName, "file");
    EXPECT_STREQ(record(gl).entries[1]->keyName, "|Other");

    // Dropping by map goes further than the frame drop: the medium leaves the library along with
    // the texture entry.
    GLTextureCache::dropTexture(file);
    ASSERT_EQ(record(gl).entries.count, 1);
    for (MediaEntry* m : MediaLibrary::fileMedia())
        EXPECT_STRNE(m->path.c_str(), path.c_str()) << "the file's medium left the library too";
}

TEST_F(GlTextureCache, AReplacedOffscreenContextUploadsAfresh)
{
    addCamera(fixture.scene());
    ImageMap* map = hostMap("|ExtMapView");
    GLViewContext& view = fixture.view();
    view.setRenderSize(8, 8);
    view.renderOffscreen(qvRect(0, 0, 8, 8), 32, 0, false, false);
    // The bind below must land in the view's own context for the lookup by its handle to find it.
    view.makeOffscreenCurrent();
    bindImageMapTexture(map, ColorRGBA(0, 0, 0, 1), false);
    // The handle is kept by value because the view clears or replaces its own; afterwards it
    // serves only as a key and for comparison.
    HGLRC released = view.offscreenContext;
    ASSERT_EQ(GLTextureCache::recordOf(released)->entries.count, 1);

    view.releaseOffscreenContext();
    EXPECT_EQ(GLTextureCache::recordOf(released), nullptr) << "its record is forgotten with it";
    view.renderOffscreen(qvRect(0, 0, 8, 8), 32, 0, false, false);
    EXPECT_NE(view.offscreenContext, released);
    // No call to make the context current is needed here, since renderOffscreen() leaves it
    // current when not told to release it.
    bindImageMapTexture(map, ColorRGBA(0, 0, 0, 1), false);
    GLContextTextures* fresh = GLTextureCache::recordOf(view.offscreenContext);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->entries.count, 1);
    // glIsTexture() asks the current context, so a name merely carried over from the released one
    // would not count.
    EXPECT_TRUE(glIsTexture(fresh->entries[0]->texture)) << "a name of the new context";
}

}  // namespace
