// Image files: the image keyword, thumbnails in and out, merging files of one
// path, and locating missing files through a loader.

#include "scene/image_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/scene_flags.h"
#include "render/media/media_library.h"
#include "scene/image_map.h"
#include "scene/scene_x.h"
#include "tests/render/test_pictures.h"
#include "tests/scene/scene_fixtures.h"
#include "ui/bitmap.h"

namespace {

using fixtures::afterNameLine;
using fixtures::keywordLines;
using fixtures::readKeywordLines;

// Writes a flat 8 x 8 picture and returns its path. A failed write is reported but does not stop
// the test, and the same leaf gives the same path again, which the test of a file found later
// relies on.
std::string picturePath(const std::string& leaf)
{
    std::string path = fixtures::tempPath(leaf);
    EXPECT_TRUE(writeFlatTarga(path, 8, 8, {30, 160, 90, 255}));
    return path;
}

// A 2 x 1 thumbnail with distinct pixels.
qvBitmap* smallThumbnail()
{
    // At 24 bits a pixel takes three bytes, so the 2 x 1 bitmap holds exactly the six bytes copied
    // into row 0. The tests hand the new bitmap to setThumbnail and never delete it themselves.
    auto* b = new qvBitmap(2, 1, 24);
    uint8_t* p = b->pixelAddress(0, 0);
    const uint8_t bytes[6] = {1, 2, 3, 10, 11, 12};
    std::copy(bytes, bytes + 6, p);
    return b;
}

TEST(ImageFile, ImageLinesCutTheTrailingNumberPair)
{
    SceneX scene;
    // A comma may belong to a file name, so just a pair of numbers at the very end is cut:
    // ",12,34" goes, while a single ",12" and the comma in "a,b.tga" stay.
    struct Case {
        const char* line;
        const char* path;
    } cases[] = {
        {"image \"/pics/a.tga,12,34\"", "/pics/a.tga"},
        {"image \"/pics/a,b.tga\"", "/pics/a,b.tga"},
        {"image \"/pics/a.tga,12\"", "/pics/a.tga,12"},
    };
    for (const Case& c : cases) {
        auto* file = new ImageFile(&scene, "f");
        ASSERT_EQ(readKeywordLines(*file, c.line), 0);
        EXPECT_STREQ(file->path(), c.path) << c.line;
        delete file;
    }
}

TEST(ImageFile, WritesNameImageAndThumbnailAndReadsThemBack)
{
    // The SaveMode preference picks the thumbnail's form: JPEG bytes, or the
    // same JPEG data as hexadecimal text.
    struct Case {
        int32_t text;
        const char* form;
    } cases[] = {{0, " JPEGBinaryThumbnail\n"}, {1, " JPEGThumbnail\n\n"}};
    // The preference is a global that other tests see too, so its value is kept here and put back
    // after the loop.
    const int32_t saved = textThumbnails;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        textThumbnails = c.text;
        SceneX scene;
        ImageFile file(&scene, "Wood dark");
        // The quotes in the path must be written as \" or the reader would end the string at the
        // first of them.
        file.setPath("/pics/a \"quoted\" name.tga");
        file.setThumbnail(smallThumbnail(), false);
        const std::string text = keywordLines(file);
        const std::string head = " name \"Wood dark\"\n\n image \"/pics/a \\\"quoted\\\" name.tga\"\n\n"
                                 " ThumbnailSize 2 1\n\n";
        // This has to hold before the next check: compare throws when its start lies past the end
        // of the text, and a text that begins with head is long enough.
        ASSERT_EQ(text.substr(0, head.size()), head);
        EXPECT_EQ(text.compare(head.size(), std::strlen(c.form), c.form), 0) << text.substr(head.size());

        ImageFile back(&scene, "other");
        // The name line is left out because `file` still holds that name in the same scene;
        // everything after it is read into `back`.
        ASSERT_EQ(readKeywordLines(back, afterNameLine(text)), 0);
        EXPECT_STREQ(back.path(), file.path());
        ASSERT_NE(back.thumbnail(), nullptr);
        ASSERT_EQ(back.thumbnail()->width(), 2);
        // JPEG at full quality: each byte within a few levels of the original.
        const uint8_t* from = file.thumbnail()->pixelAddress(0, 0);
        const uint8_t* to = back.thumbnail()->pixelAddress(0, 0);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(to[k], from[k], 6) << k;

        // Without thumbnails only the name and the image lines.
        noThumbnailsFlag = 1;
        EXPECT_EQ(keywordLines(file), " name \"Wood dark\"\n\n image \"/pics/a \\\"quoted\\\" name.tga\"\n\n");
        // Cleared inside the loop, since the next case must write its thumbnail again.
        noThumbnailsFlag = 0;
    }
    textThumbnails = saved;
}

TEST(ImageFile, ThumbnailSizesOutsideTheLimitsDropTheThumbnail)
{
    SceneX scene;
    // Each limit is broken once by the width and once by the height: 0 and -1 from below, 4097
    // from above.
    const char* sizes[] = {"0 5", "5 -1", "4097 2", "2 4097"};
    for (const char* size : sizes) {
        ImageFile file(&scene, "f");
        // The file starts with a thumbnail, so a null afterwards shows that the bad size removed
        // the old one and did not merely fail to make a new one.
        file.setThumbnail(smallThumbnail(), false);
        // Reading goes on after the size: the path that follows is taken.
        std::string text = std::string("ThumbnailSize ") + size + "\nimage \"/after.tga\"";
        ASSERT_EQ(readKeywordLines(file, text), 0) << size;
        EXPECT_EQ(file.thumbnail(), nullptr) << size;
        EXPECT_STREQ(file.path(), "/after.tga");
    }
    ImageFile file(&scene, "f");
    // A valid size alone already creates the bitmap, before any pixel rows arrive.
    ASSERT_EQ(readKeywordLines(file, "ThumbnailSize 3 2"), 0);
    ASSERT_NE(file.thumbnail(), nullptr);
    EXPECT_EQ(file.thumbnail()->width(), 3);
    // Rows that do not read drop the thumbnail.
    ASSERT_EQ(readKeywordLines(file, "ThumbnailSize 2 1\nThumbnail\n0102030a0b\nimage \"/x.tga\""), 0);
    // Two pixels need six bytes, that is twelve hexadecimal digits; the row above has ten, one
    // byte too few.
    EXPECT_EQ(file.thumbnail(), nullptr);
}

TEST(ImageFile, HostMapsAndNonRegularFilesAreNeverOpened)
{
    SceneX scene;
    ImageFile host(&scene, "host");
    // A path of this form names a map of the host and not a file on disk, so locateFile succeeds
    // without marking it missing or giving it a placeholder.
    host.setPath("|ExtMap1");
    EXPECT_EQ(host.locateFile(nullptr, nullptr, true), 0);
    EXPECT_EQ(host.missing(), 0);
    EXPECT_EQ(host.thumbnail(), nullptr);

    // A pipe would block whoever opens it for reading; a folder is no file.
    std::string pipe = fixtures::tempPath("pipe.tga");
    ::unlink(pipe.c_str());
    // mkfifo fails when the path exists, which is why a pipe left by an earlier run is unlinked
    // first.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string folder = fixtures::tempPath("folder.tga");
    ::mkdir(folder.c_str(), 0755);
    for (const std::string& path : {pipe, folder}) {
        ImageFile file(&scene, "f");
        file.setPath(path.c_str());
        // A file that cannot be used is no error of the call: the result stays 0, and the missing
        // flag and the placeholder carry the news.
        EXPECT_EQ(file.locateFile(nullptr, nullptr, true), 0);
        EXPECT_EQ(file.missing(), 1) << path;
        EXPECT_TRUE(file.isPlaceholderThumbnail());
    }
    ::unlink(pipe.c_str());
    ::rmdir(folder.c_str());
}

// A loader that answers from a script and records what it was offered.
struct LoaderScript {
    std::vector<int> answers;
    std::vector<std::string> offered;
    std::string foundPath;  // written into the path when the answer is 0
};
// The loader's parameters have no room for a context, so the script reaches it through this
// global, which must be set before the scene calls the loader.
LoaderScript* gScript = nullptr;

int scriptedLoader(const char* fileName, PathString& path, qvBitmap**)
{
    gScript->offered.push_back(fileName);
    // The name was pushed first, so size - 1 is the index of this call. With more calls than
    // answers, at() throws instead of reading past the end.
    int answer = gScript->answers.at(gScript->offered.size() - 1);
    if (answer == 0)
        path.assign(gScript->foundPath.c_str());
    return answer;
}

TEST(ImageFile, MissingFilesAreOfferedToTheLoaderUntilACancel)
{
    SceneX scene;
    std::string found = picturePath("found.tga");
    // The second path uses backslashes, yet the loader is offered plain "b.tga": the leaf is found
    // behind either kind of separator.
    const char* paths[] = {"/nowhere/a.tga", "C:\\old\\b.tga", "/nowhere/c.tga", "/nowhere/d.tga"};
    std::vector<ImageFile*> files;
    for (const char* p : paths) {
        files.push_back(new ImageFile(&scene, "file"));
        files.back()->setPath(p);
    }
    LoaderScript script{{5, 0, -3}, {}, found};
    gScript = &script;
    // Starts at a value the merge does not write, so the 1 checked below must come from the call.
    uint8_t changed = 7;
    EXPECT_EQ(scene.mergeDuplicateImageFiles(scriptedLoader, &changed, true), -1);
    // "other" leaves a missing file and goes on; 0 finds the file; after the
    // cancel the last file is not offered.
    EXPECT_EQ(script.offered, (std::vector<std::string>{"a.tga", "b.tga", "c.tga"}));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(files[0]->missing(), 1);
    EXPECT_TRUE(files[0]->isPlaceholderThumbnail());
    EXPECT_EQ(files[1]->missing(), 0);
    EXPECT_STREQ(files[1]->path(), found.c_str());
    ASSERT_NE(files[1]->thumbnail(), nullptr);
    EXPECT_EQ(files[1]->thumbnail()->width(), ImageFile::kThumbnailWidth);
    EXPECT_FALSE(files[1]->isPlaceholderThumbnail());
    EXPECT_EQ(files[2]->missing(), 1);
    // The cancel ends the questions but not the marking: this file was never offered and is still
    // flagged missing.
    EXPECT_EQ(files[3]->missing(), 1);

    // Files already marked missing are not offered again.
    script.offered.clear();
    // Without an offer there is no cancel either, so the same script now gives 0, and changed is
    // written back to 0.
    EXPECT_EQ(scene.mergeDuplicateImageFiles(scriptedLoader, &changed, true), 0);
    EXPECT_TRUE(script.offered.empty());
    EXPECT_EQ(changed, 0);
    gScript = nullptr;
}

TEST(ImageFile, AFileFoundAgainLosesItsPlaceholder)
{
    SceneX scene;
    std::string path = fixtures::tempPath("later.tga");
    ::unlink(path.c_str());
    ImageFile file(&scene, "f");
    file.setPath(path.c_str());
    // With no loader the missing file is only marked and given a placeholder.
    ASSERT_EQ(file.locateFile(nullptr, nullptr, false), 0);
    ASSERT_EQ(file.missing(), 1);
    ASSERT_TRUE(file.isPlaceholderThumbnail());

    picturePath("later.tga");
    // The missing flag does not stop locateFile from looking at the disk again; finding the file
    // clears the flag and replaces the placeholder.
    ASSERT_EQ(file.locateFile(nullptr, nullptr, false), 0);
    EXPECT_EQ(file.missing(), 0);
    ASSERT_NE(file.thumbnail(), nullptr);
    EXPECT_FALSE(file.isPlaceholderThumbnail());
    // The thumbnail shows the picture: its flat colour (stored blue, green, red).
    const uint8_t* p = file.thumbnail()->pixelAddress(18, 16);
    // The picture was written as red 30, green 160, blue 90, so the first byte is the 90.
    EXPECT_EQ(p[0], 90);
    EXPECT_EQ(p[1], 160);
    EXPECT_EQ(p[2], 30);

    // A real thumbnail of a file that is there is left alone.
    file.setThumbnail(smallThumbnail(), false);
    ASSERT_EQ(file.locateFile(nullptr, nullptr, false), 0);
    // A thumbnail made from the file is wider than 18 pixels, as the read of column 18 above
    // needs, so a width of 2 means the one set by hand survived.
    EXPECT_EQ(file.thumbnail()->width(), 2);
}

TEST(ImageFile, FilesOfOnePathMergeIntoTheFirst)
{
    SceneX scene;
    auto* first = new ImageFile(&scene, "first");
    auto* other = new ImageFile(&scene, "other");
    auto* second = new ImageFile(&scene, "second");
    first->setPath("|ExtMap1");
    other->setPath("|ExtMap2");
    second->setPath("|ExtMap1");
    auto* a = new ImageMap(&scene, "a");
    auto* b = new ImageMap(&scene, "b");
    // This map refers to the file that will be merged away, the next one to a file with a path of
    // its own, which must keep its reference.
    a->setImageFileName("second");
    b->setImageFileName("other");
    EXPECT_EQ(scene.mergeDuplicateImageFiles(nullptr, nullptr, true), 0);
    EXPECT_EQ(scene.imageFileCount(), 2);
    // The merged file is looked up by name; the pointer `second` is not used after the merge.
    EXPECT_EQ(scene.findImageFile("second"), nullptr);
    EXPECT_EQ(a->imageFile(), first);
    EXPECT_EQ(b->imageFile(), other);
}

TEST(ImageFile, CopiesTakePathFlagAndThumbnail)
{
    SceneX one, two;
    ImageFile source(&one, "src");
    source.setPath("/pics/s.tga");
    source.setMissing(1);
    source.setThumbnail(smallThumbnail(), false);
    ImageFile copy(&two, source, kNamingKeep);
    EXPECT_STREQ(copy.name(), "src");
    EXPECT_STREQ(copy.path(), "/pics/s.tga");
    EXPECT_EQ(copy.missing(), 1);
    ASSERT_NE(copy.thumbnail(), nullptr);
    // The copy needs a bitmap of its own, or a change to one file's thumbnail would show in the
    // other.
    EXPECT_NE(copy.thumbnail(), source.thumbnail());
    EXPECT_EQ(keywordLines(copy), keywordLines(source));

    ImageFile bare(&two, "bare");
    // Assigning an empty file clears what the target had: the thumbnail goes, the path becomes
    // empty and the flag 0.
    copy.assign(bare);
    EXPECT_EQ(copy.thumbnail(), nullptr);
    EXPECT_STREQ(copy.path(), "");
    EXPECT_EQ(copy.missing(), 0);
}

}  // namespace
