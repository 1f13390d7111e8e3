/*
 * Checks path splitting, the file dialogs, the folder searches and the thumbnail reader against a
 * scripted window layer. A dialog runs to its end inside the helper's call, so answers, picks and
 * callbacks are queued beforehand, in the order they should happen, with the closing answer last.
 * What the dialog showed is then read from fileDialogRecords(), and the outcome from the helper's
 * path and the caller's variables. The fixtures reset the layer around each test, because the
 * record counts and the script are shared state. FileDialogs also makes a scratch folder the
 * current one, which affects the whole process until TearDown.
 */
#include "ui/file_helper.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win/commdlg_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "platform/win/dialog_api.h"
#include "resources/dialog_resources.h"
#include "ui/bitmap.h"

namespace {

// Resets the layer on both sides of a test, so that record counts start from zero and nothing
// queued is left for the next test.
class FileHelper : public testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override { resetWindowLayer(); }
};

// The first descendant window of the class.
HWND childOfClass(HWND parent, const char* className)
{
    // Carries the wanted name in and the match out through the LPARAM, since a lambda passed as a
    // Windows callback cannot capture.
    struct Search {
        const char* name;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND h, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            char name[32];
            // A class name too long for the 32-byte buffer would arrive cut and never match; the
            // names looked for here are far shorter.
            if (GetClassNameA(h, name, sizeof name) > 0 && std::string(name) == s->name) {
                s->found = h;
                // FALSE ends the enumeration, which keeps the first match from being overwritten
                // by a later one.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    // Still null when no descendant had the class, so callers should check it before use.
    return search.found;
}

// Finds a dialog item by its control id, or gives null when the record has none. The pointer
// points into the record and lasts only as long as it does, and the tests assert it before they
// read through it.
const FileDialogRecord::Item* item(const FileDialogRecord& record, int id)
{
    for (const FileDialogRecord::Item& i : record.items)
        if (i.id == id)
            return &i;
    return nullptr;
}

}  // namespace

TEST_F(FileHelper, SplitAndJoin)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The last separator of either kind splits the path, and the folder keeps it. In "/a\b/c.tga"
    // the split falls after "b/". A path with no separator yields neither a folder nor a name, so
    // "plain" is not taken for a file name.
    const Case cases[] = {
        {"D:\\a\\b.txt", "D:\\a\\", "b.txt"},
        {"/home/u/scene.qvp", "/home/u/", "scene.qvp"},
        {"/a\\b/c.tga", "/a\\b/", "c.tga"},
        {"plain", "", ""},
    };
    for (const Case& c : cases) {
        qvFileHelper helper(c.path);
        EXPECT_STREQ(helper.folder(), c.folder) << c.path;
        EXPECT_STREQ(helper.fileName(), c.name) << c.path;
    }
    // Changing the name leaves the folder alone, and appending a folder slots it in before the
    // name with its own separator: "/maps/" and "more" become "/maps/more/".
    qvFileHelper helper("/maps/old.tga");
    helper.setFileName("new.jpg");
    EXPECT_STREQ(helper.path(), "/maps/new.jpg");
    helper.appendFolder("more");
    EXPECT_STREQ(helper.path(), "/maps/more/new.jpg");
}

TEST_F(FileHelper, OpenDialogListsTheTypesAndShowsThePrompt)
{
    qvFileHelper helper("/unchanged/x.qvp");
    // With no types there is nothing to choose from: the call succeeds at once, keeps the path and
    // opens no dialog, which the empty record list confirms.
    EXPECT_TRUE(helper.openFile(0, nullptr, "nothing to ask"));
    EXPECT_STREQ(helper.path(), "/unchanged/x.qvp");
    EXPECT_TRUE(fileDialogRecords().empty());

    const int32_t types[] = {qvFileHelper::kProjectFiles, qvFileHelper::kAllFiles};
    // Queued before the call, because openFile returns only once the dialog has been answered.
    scriptAnswer(IDOK, "/work/scenes/first.qvp");
    ASSERT_TRUE(helper.openFile(2, types, "Select a scene"));
    EXPECT_STREQ(helper.path(), "/work/scenes/first.qvp");
    EXPECT_STREQ(helper.fileName(), "first.qvp");
    EXPECT_STREQ(helper.folder(), "/work/scenes/");
    ASSERT_EQ(fileDialogRecords().size(), 1u);
    // A reference into the shared list, so it is read before the next openFile adds another
    // record.
    const FileDialogRecord& r = fileDialogRecords()[0];
    using Filters = std::vector<std::pair<std::string, std::string>>;
    // The pattern is part of the shown name for project files but not for "All files".
    EXPECT_EQ(r.filters, (Filters{{"Kestrine Project (*.qvp)", "*.qvp"}, {"All files", "*.*"}}));
    EXPECT_EQ(r.templateId, kOpenPromptTemplate);
    ASSERT_NE(item(r, kOpenPromptText), nullptr);
    EXPECT_EQ(item(r, kOpenPromptText)->text, "Select a scene");

    // Cancel (here: nobody answers) empties the helper.
    EXPECT_FALSE(helper.openFile(2, types, "Select a scene"));
    EXPECT_STREQ(helper.path(), "");
    EXPECT_STREQ(helper.folder(), "");
}

TEST_F(FileHelper, LocateDialogSkipsAndKeepsTheSkipAllBox)
{
    // The locate dialog turns Cancel into "Skip" and adds a box whose state goes in and out
    // through the skip argument.
    const int32_t types[] = {qvFileHelper::kTargaFiles, qvFileHelper::kJpegFiles};
    struct Case {
        int32_t before;
        bool click;
        int32_t after;
    };
    // A click toggles the box from its starting state, and without a click the value comes back as
    // it went in. The result is written although the dialog ends in a cancel, because skipping is
    // the very case the box is for.
    const Case cases[] = {{0, true, 1}, {1, true, 0}, {1, false, 1}, {0, false, 0}};
    for (const Case& c : cases) {
        // Each pass needs its own clean record list, or the count of one below would fail from the
        // second pass on.
        resetWindowLayer();
        qvFileHelper helper;
        int32_t skip = c.before;
        if (c.click)
            scriptAnswer(kSkipAllBox);
        // Has to follow the click, since the cancel closes the dialog.
        scriptAnswer(IDCANCEL);
        EXPECT_FALSE(helper.locateFile(2, types, &skip, "Please locate image: wood"));
        EXPECT_EQ(skip, c.after);
        ASSERT_EQ(fileDialogRecords().size(), 1u);
        const FileDialogRecord& r = fileDialogRecords()[0];
        EXPECT_EQ(r.title, "Please locate image: wood");
        EXPECT_EQ(r.cancelText, "Skip");
        EXPECT_EQ(r.templateId, kLocateFileTemplate);
        ASSERT_NE(item(r, kSkipAllBox), nullptr);
        // The record holds the box as it was left, not as it opened: in the first case it starts
        // clear, is clicked and is recorded as checked.
        EXPECT_EQ(item(r, kSkipAllBox)->checked, c.after == 1);
    }

    qvFileHelper helper;
    int32_t skip = 0;
    // The OK path gives a success and the chosen file, with the same arguments as the skipped
    // runs.
    scriptAnswer(IDOK, "/maps/wood.tga");
    EXPECT_TRUE(helper.locateFile(2, types, &skip, "Please locate image: wood"));
    EXPECT_STREQ(helper.path(), "/maps/wood.tga");
}

// Tests the dialog layer directly, without the helper. It uses no fixture, so it resets the layer
// itself at both ends.
TEST(CommonFileDialog, ARefusedTooLongPathAndAMissingTemplateFail)
{
    resetWindowLayer();
    char file[8] = "";
    OPENFILENAMEA ofn{};
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    // The path has 23 characters and needs 24 bytes with its terminator, against 8 in the buffer.
    // The call must fail with the size error and leave the buffer empty instead of filling it with
    // a cut path.
    scriptAnswer(IDOK, "/a/much/longer/path.tga");
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    EXPECT_STREQ(file, "");

    // No answer is queued this time: the lookup of template 4242 fails first. The structure is
    // reused, so the check also shows that the new error code replaces the previous one.
    ofn.Flags = OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCEA(4242);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_FINDRESFAILURE));
    resetWindowLayer();
}

namespace {

// A scratch folder for the dialogs, searches and thumbnail fixtures.
class FileDialogs : public testing::Test {
protected:
    // Builds the folder in steps that depend on each other: the scratch folder, the fixed
    // subfolder, the saved current folder, the change into the new one, and then the files.
    void SetUp() override
    {
        resetWindowLayer();
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lumo-dialogs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        // A fixed name under the scratch folder, so that pictures come out the same.
        root = scratch + "/Artwork";
        mkdir(root.c_str(), 0755);
        // Dialogs without a folder of their own open in the current one.
        ASSERT_NE(getcwd(startFolder, sizeof startFolder), nullptr);
        ASSERT_EQ(chdir(root.c_str()), 0);
        // "beta" is written before "alpha", so the order the search test expects does not simply
        // follow the order of creation.
        for (const char* name : {"beta.qvs", "alpha.qvs", "scene.qvp", "logo.ai"})
            write(name, "x");
        mkdir((root + "/models").c_str(), 0755);
    }
    // Leaves the scratch folder before deleting it. Otherwise the process would sit in a removed
    // folder and the getcwd of the next SetUp would fail.
    void TearDown() override
    {
        EXPECT_EQ(chdir(startFolder), 0);
        std::string command = "rm -rf '" + scratch + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
        resetWindowLayer();
    }

    // Writes a file under root, replacing one of the same name. Binary mode keeps the CR and LF
    // bytes as given, and the temporary stream closes at the end of the statement, so the file is
    // complete on return.
    void write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
    }

    // Snapshots the dialog box into the test output while it is open.
    static void snapshot(const char* name)
    {
        // The callback is queued like an answer, so its place in the script decides what the
        // picture shows: after the picks, before the closing answer. It runs after this function
        // has returned, so the name is captured by value and the text it points to must live on,
        // as a literal does.
        scriptFileDialogCall([name](HWND box) {
            std::string path = std::string(TEST_OUTPUT_DIR) + "/" + name;
            EXPECT_TRUE(snapshotWindowPng(box, path.c_str()));
        });
    }

    // The folder the process was in before SetUp.
    char startFolder[4096] = "";
    // The unique outer folder, which TearDown removes with all its contents.
    std::string scratch;
    // The inner folder, kept without a trailing slash; callers add one where they need it.
    std::string root;
};

// A vector artwork file with an 8-bit thumbnail: palette entry i is
// (i, 255 - i, i / 2); the bytes after the palette are given.
std::string artworkFile(const char* eol, int width, int height, int depth, const std::vector<uint8_t>& pixels,
                        long countOverride = -1)
{
    std::vector<uint8_t> data;
    // 256 entries of three bytes make a palette of 768 bytes, which comes before the pixel data.
    // paletteColour uses the same formula, so the two have to change together.
    for (int i = 0; i < 256; ++i) {
        data.push_back(uint8_t(i));
        data.push_back(uint8_t(255 - i));
        data.push_back(uint8_t(i / 2));
    }
    data.insert(data.end(), pixels.begin(), pixels.end());
    std::string out = std::string("%!PS") + eol + "%%Creator: toolkit tests" + eol;
    out += "%AI7_Thumbnail: " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(depth) + eol;
    // The count covers the hex digits only, not the "%" marks or line ends. Four pixel bytes after
    // the palette give 772 bytes and a count of 1544. An override of 0 or more replaces the true
    // count, which lets a test claim too much or too little.
    long count = countOverride >= 0 ? countOverride : long(data.size()) * 2;
    out += "%%BeginData: " + std::to_string(count) + " Hex Bytes" + eol;
    static const char digits[] = "0123456789ABCDEF";
    // Each line holds up to 32 bytes, that is "%" and 64 digits. With 772 bytes there are 24 full
    // lines and a last one of 4 bytes, which is why the inner loop also stops at the end of the
    // data.
    for (size_t i = 0; i < data.size(); i += 32) {
        out += "%";
        for (size_t j = i; j < std::min(data.size(), i + 32); ++j) {
            out += digits[data[j] >> 4];
            out += digits[data[j] & 15];
        }
        out += eol;
    }
    out += std::string("%%EndData") + eol + "%%EOF" + eol;
    return out;
}

// The colour artworkFile stores for an index; 40 gives (40, 215, 20) and 200 gives (200, 55, 100).
COLORREF paletteColour(int i)
{
    return RGB(i, 255 - i, i / 2);
}

// The bitmap stores a pixel as blue, green, red, while RGB takes red first, so the bytes are read
// in reverse.
COLORREF pixelOf(qvBitmap& b, int x, int y)
{
    const uint8_t* p = b.pixelAddress(x, y);
    return RGB(p[2], p[1], p[0]);
}

}  // namespace

TEST_F(FileDialogs, ThumbnailsReadFromTheirBlockWithSizesChecked)
{
    // The indexes are the expected palette entries row by row, starting with the row at y = 0.
    struct Case {
        const char* what;
        std::string file;
        int width;  // 0: no picture
        std::vector<int> indexes;
    };
    const std::vector<uint8_t> raw = {1, 2, 3, 250};
    // After the "RLE" mark, FD starts a run: the next byte is the count and the one after it the
    // value. The literal data below shows the exception, where FD followed by FD stands for a
    // single FD pixel.
    const std::vector<uint8_t> rle = {'R', 'L', 'E', 0xFD, 0x05, 0x20};
    const std::vector<uint8_t> literal = {'R', 'L', 'E', 0xFD, 0xFD, 0x07};
    const Case cases[] = {
        {"CR line ends", artworkFile("\r", 2, 2, 8, raw), 2, {1, 2, 3, 250}},
        {"CR LF line ends", artworkFile("\r\n", 2, 2, 8, raw), 2, {1, 2, 3, 250}},
        {"LF only", artworkFile("\n", 2, 2, 8, raw), 0, {}},
        {"FD 05 20 is five of 0x20", artworkFile("\r", 5, 1, 8, rle), 5, {0x20, 0x20, 0x20, 0x20, 0x20}},
        {"FD FD is one FD", artworkFile("\r", 2, 1, 8, literal), 2, {0xFD, 0x07}},
        {"depth 24 has no preview", artworkFile("\r", 2, 2, 24, raw), 0, {}},
        {"a side of 0", artworkFile("\r", 0, 2, 8, raw), 0, {}},
        {"a side over 1,024", artworkFile("\r", 1025, 1, 8, raw), 0, {}},
        {"more data claimed than the file holds", artworkFile("\r", 2, 2, 8, raw, 1L << 30), 0, {}},
        {"no whole palette", artworkFile("\r", 2, 2, 8, raw, 700), 0, {}},
        {"no begin line", std::string("%AI7_Thumbnail: 2 2 8\r%Data\r"), 0, {}},
    };
    for (const Case& c : cases) {
        write("art.ai", c.file);
        // The caller owns the returned bitmap, so it is held in a unique_ptr and freed on each
        // pass.
        std::unique_ptr<qvBitmap> b(readIllustratorThumbnail((root + "/art.ai").c_str()));
        if (c.width == 0) {
            EXPECT_EQ(b, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(b, nullptr) << c.what;
        // A fatal check, because the pixel positions below are worked out from this width.
        ASSERT_EQ(b->width(), c.width) << c.what;
        // Index i lies at x = i % width and y = i / width, so in a picture 2 wide, i = 3 is the
        // pixel (1, 1).
        for (size_t i = 0; i < c.indexes.size(); ++i)
            EXPECT_EQ(pixelOf(*b, int(i) % c.width, int(i) / c.width), paletteColour(c.indexes[i]))
                << c.what << " pixel " << i;
    }
    EXPECT_EQ(readIllustratorThumbnail((root + "/missing.ai").c_str()), nullptr);
}

TEST_F(FileDialogs, SavePicksTheFilterTypeAndProposesTheLastTypesExtension)
{
    const int32_t types[] = {qvFileHelper::kMaterialLibraries, qvFileHelper::kObjectStyleLibraries};
    qvFileHelper helper((root + "/").c_str());
    // The position counts from 0 and goes both ways: in, it picks the filter shown first; out, it
    // tells which row was chosen.
    int32_t chosen = -1, position = 1;
    std::string initial = root + "/untitled";
    // Filter rows count from 1 here, so this moves from the second row, preset by position 1, to
    // the first, which comes back as position 0.
    scriptFileType(1);
    snapshot("file_save.png");
    // A bare name gets both its folder and its extension from the dialog. The extension is the
    // proposed "qvs", even though the material library row was chosen.
    scriptAnswer(IDOK, "lib");
    ASSERT_TRUE(helper.saveFile(2, types, "Save the styles as:", initial.c_str(), &chosen, &position));
    EXPECT_EQ(chosen, qvFileHelper::kMaterialLibraries);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(std::string(helper.path()), root + "/lib.qvs") << "the last listed type's extension";
    const FileDialogRecord& r = fileDialogRecords().back();
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.defaultExtension, "qvs");
    EXPECT_EQ(r.initialName, "untitled");
    EXPECT_TRUE(r.flags & OFN_OVERWRITEPROMPT);
    using Filters = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(r.filters, (Filters{{"Kestrine Material Library (*.qvm)", "*.qvm"},
                                  {"Kestrine Object Style Library (*.qvs)", "*.qvs"}}));

    // The second filter from the given position; a cancel gives the first type.
    position = 1;
    scriptAnswer(IDCANCEL);
    EXPECT_FALSE(helper.saveFile(2, types, "Save", nullptr, &chosen, &position));
    // The dialog's filter index counts from 1, so a position of 1 is recorded as 2.
    EXPECT_EQ(fileDialogRecords().back().filterIndex, 2);
    EXPECT_EQ(chosen, qvFileHelper::kMaterialLibraries);
    EXPECT_EQ(position, 0);
    EXPECT_STREQ(helper.path(), "");

    // The open dialog lists what the filter matches.
    const int32_t open[] = {qvFileHelper::kObjectStyleLibraries, qvFileHelper::kAllFiles};
    scriptFileSelect(root + "/alpha.qvs");
    snapshot("file_open.png");
    // OK without a path accepts the file selected in the list.
    scriptAnswer(IDOK);
    ASSERT_TRUE(helper.openFile(2, open, "Choose a style library:"));
    EXPECT_EQ(std::string(helper.path()), root + "/alpha.qvs");
    // One notification for the opening and one for the single selection, in that order.
    EXPECT_EQ(fileDialogRecords().back().notifications,
              (std::vector<UINT>{CDN_INITDONE, CDN_SELCHANGE}));

    // Starts on and is clicked off, and the 0 must come back through the cancel.
    int32_t skip = 1;
    scriptAnswer(kSkipAllBox);
    snapshot("file_locate.png");
    scriptAnswer(IDCANCEL);
    EXPECT_FALSE(helper.locateFile(2, open, &skip, "Please locate image: wood"));
    EXPECT_EQ(skip, 0);
}

TEST_F(FileDialogs, ExportGreysQualityForTheEnginesOwnTypeAndRenamesTheFile)
{
    // The starting values differ from the expected results, so each check at the end shows that
    // its control was really read back.
    qvFileHelper helper;
    int32_t scope = 2, quality = 0;
    bool bake = false;
    double scale = 1.0;
    // Handle of the child dialog that holds the template's controls. The first callback fills it
    // in and the later one relies on it, so their order matters. The lambda below captures it by
    // reference because it is still null here.
    HWND items = nullptr;
    auto enabled = [&items](int id) { return IsWindowEnabled(GetDlgItem(items, id)) != FALSE; };
    // Runs before the first pick and so sees the dialog as it opened: scope 2 checks the "visible"
    // radio, and a scale of 1.0 is shown as a percentage, "100.000".
    scriptFileDialogCall([&](HWND box) {
        items = childOfClass(box, "#32770");
        EXPECT_TRUE(IsDlgButtonChecked(items, kExportVisibleRadio));
        EXPECT_TRUE(enabled(kQualityFirstRadio)) << "row 2 is a model type";
        char text[32];
        GetDlgItemTextA(items, kScaleField, text, sizeof text);
        EXPECT_STREQ(text, "100.000");
    });
    // Moves to a type for which the quality, bake and scale controls are greyed, while the choice
    // of scope stays open.
    scriptFileType(1);
    scriptFileDialogCall([&](HWND) {
        for (int id : {kQualityFirstRadio, kQualitySecondRadio, kBakeTransformsBox, kScaleField})
            EXPECT_FALSE(enabled(id)) << id;
        EXPECT_TRUE(enabled(kExportAllRadio));
    });
    // A model type again, chosen before the clicks below so that they act on enabled controls.
    scriptFileType(3);
    scriptAnswer(kExportSelectedRadio);
    scriptAnswer(kQualitySecondRadio);
    scriptAnswer(kBakeTransformsBox);
    // The field is in percent, so "250" comes back as a scale of 2.5.
    scriptAnswer(kScaleField, "250");
    snapshot("file_export.png");
    // The typed name ends in ".obj" while row 3 is chosen. The helper swaps the extension for that
    // row's, and the recorded default "tga" plays no part in the result.
    scriptAnswer(IDOK, root + "/model.obj");
    ASSERT_TRUE(helper.exportDialog("Export object(s) to:", 3, &scope, &quality, &bake, &scale, false));
    EXPECT_EQ(std::string(helper.path()), root + "/model.3ds") << "the chosen row's extension";
    EXPECT_STREQ(helper.fileName(), "model.3ds");
    EXPECT_EQ(scope, 1);
    EXPECT_EQ(quality, 1);
    EXPECT_TRUE(bake);
    EXPECT_DOUBLE_EQ(scale, 2.5);
    EXPECT_EQ(fileDialogRecords().back().templateId, kExportFinalTemplate);
    EXPECT_EQ(fileDialogRecords().back().defaultExtension, "tga");
}

TEST_F(FileDialogs, ArtworkOptionsCoupleAndTheSelectionShowsItsPreview)
{
    // A picture of 60 by 40 with index 40 in the left half and 200 in the right, so that a shift
    // or a mirrored row would show in the sampled pixels.
    std::vector<uint8_t> picture;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            picture.push_back(uint8_t(x < 30 ? 40 : 200));
    // Replaces the one-byte placeholder from SetUp, which has no thumbnail to show.
    write("logo.ai", artworkFile("\r\n", 60, 40, 8, picture));

    qvFileHelper helper;
    // The last two start out opposite to what is expected, which proves that they are written.
    bool layers = true, cycle = true, colors = true, dismantle = true, centre = false;
    HWND preview = nullptr;
    scriptAnswer(kOpenAsLayersBox);  // off: the layer cycle goes too
    scriptAnswer(kLayerCycleBox);     // on: layers come back
    scriptAnswer(kUseArtworkColorsBox);
    scriptFileSelect(root + "/logo.ai");
    scriptFileDialogCall([&](HWND box) {
        preview = childOfClass(box, "qvAiThumb");
        ASSERT_NE(preview, nullptr);
        // Paints at once what is still pending, so that the pixels read below are current.
        UpdateWindow(preview);
        EXPECT_EQ(windowPixel(preview, 0, 0), RGB(0, 0, 0)) << "the frame";
        EXPECT_EQ(windowPixel(preview, 3, 3), RGB(255, 255, 255)) << "the white ground";
        // The 60 x 40 picture centred in the 126-pixel inside.
        EXPECT_EQ(windowPixel(preview, 1 + 33 + 10, 1 + 43 + 10), paletteColour(40));
        // The 1 is the frame, 33 is (126 - 60) / 2 and 43 is (126 - 40) / 2. This reads picture
        // pixel (50, 10) in the right half; the check before it reads (10, 10) in the left.
        EXPECT_EQ(windowPixel(preview, 1 + 33 + 50, 1 + 43 + 10), paletteColour(200));
    });
    snapshot("file_vector_open.png");
    scriptAnswer(IDOK);
    ASSERT_TRUE(helper.openIllustratorFile(false, true, &layers, &cycle, &colors, &dismantle, &centre, nullptr));
    EXPECT_TRUE(layers);
    EXPECT_TRUE(cycle);
    EXPECT_TRUE(colors) << "the box was clicked on from off";
    EXPECT_FALSE(dismantle) << "options start off";
    EXPECT_TRUE(centre) << "moving to the centre starts on";
    const FileDialogRecord& r = fileDialogRecords().back();
    EXPECT_EQ(r.title, "Open");
    EXPECT_EQ(r.templateId, kArtworkOpenTemplate);
    EXPECT_EQ(r.defaultExtension, "ai");
    // The handle was kept from the callback, so it can be tested after the dialog has closed.
    EXPECT_FALSE(IsWindow(preview)) << "the preview goes with the dialog";

    // Kept options: the boxes are greyed, the layer cycle hidden, nothing written back.
    layers = false;
    // Looks at the controls while the dialog is open; their handles mean nothing once it has
    // closed.
    scriptFileDialogCall([&](HWND box) {
        HWND items = childOfClass(box, "#32770");
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(items, kOpenAsLayersBox)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(items, kLayerCycleBox)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(items, kPreviewPlaceholder)));
    });
    scriptAnswer(IDOK, root + "/logo.ai");
    ASSERT_TRUE(helper.openIllustratorFile(true, false, &layers, &cycle, &colors, &dismantle, &centre, nullptr));
    EXPECT_FALSE(layers);
}

TEST_F(FileDialogs, SearchesWalkTheFolderByTypePattern)
{
    // The trailing slash makes root the folder to search and leaves the name empty.
    qvFileHelper helper((root + "/").c_str());
    struct Case {
        int32_t type;
        std::vector<std::string> names;
    };
    // The names are expected in sorted order. The pattern for all files also matches folders and
    // the "." and ".." entries, so callers that want files only must filter them out.
    const Case cases[] = {
        {qvFileHelper::kObjectStyleLibraries, {"alpha.qvs", "beta.qvs"}},  // no default extension: "*.qvs"
        {qvFileHelper::kArtworkFiles, {"logo.ai"}},
        {qvFileHelper::kAllFiles, {".", "..", "alpha.qvs", "beta.qvs", "logo.ai", "models", "scene.qvp"}},
        {qvFileHelper::kTargaFiles, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        // findFirst only starts the search; the first name, like the rest, comes from findNext.
        // Reading a name straight after findFirst would give a stale one.
        if (helper.findFirst(c.type))
            while (helper.findNext()) {
                seen.push_back(helper.fileName());
                EXPECT_EQ(std::string(helper.path()), root + "/" + helper.fileName());
            }
        EXPECT_EQ(seen, c.names) << c.type;
        // Asking again after the end must stay false and not start the search over.
        EXPECT_FALSE(helper.findNext()) << "the search ended";
    }
    helper.setFileName("scene.qvp");
    EXPECT_TRUE(helper.exists());
    helper.setFileName("nothing.qvp");
    EXPECT_FALSE(helper.exists());
    // The text serves as a marker: a type without a default extension leaves the buffer untouched,
    // so callers must fill it beforehand. When there is one, it is written with its dot.
    char ext[8] = "keep";
    helper.defaultExtension(qvFileHelper::kProjectFiles, ext);
    EXPECT_STREQ(ext, "keep");
    helper.defaultExtension(qvFileHelper::kImageFiles, ext);
    EXPECT_STREQ(ext, ".bmp");

    // This constructor takes the path of the running program, so the check depends on the test
    // binary having "ui_tests" in its name.
    qvFileHelper self(true);
    EXPECT_EQ(self.path()[0], '/');
    EXPECT_NE(std::string(self.fileName()).find("ui_tests"), std::string::npos);
}
