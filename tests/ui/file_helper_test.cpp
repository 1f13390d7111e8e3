#include "ui/file_helper.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/win/commdlg_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "resources/dialog_resources.h"

namespace {

class FileHelper : public testing::Test {
protected:
    void SetUp() override { resetWindowLayer(); }
    void TearDown() override { resetWindowLayer(); }
};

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
    qvFileHelper helper("/maps/old.tga");
    helper.setFileName("new.jpg");
    EXPECT_STREQ(helper.path(), "/maps/new.jpg");
    helper.appendFolder("more");
    EXPECT_STREQ(helper.path(), "/maps/more/new.jpg");
}

TEST_F(FileHelper, OpenDialogListsTheTypesAndShowsThePrompt)
{
    qvFileHelper helper("/unchanged/x.qvp");
    EXPECT_TRUE(helper.openFile(0, nullptr, "nothing to ask"));
    EXPECT_STREQ(helper.path(), "/unchanged/x.qvp");
    EXPECT_TRUE(fileDialogRecords().empty());

    const int32_t types[] = {qvFileHelper::kProjectFiles, qvFileHelper::kAllFiles};
    scriptAnswer(IDOK, "/work/scenes/first.qvp");
    ASSERT_TRUE(helper.openFile(2, types, "Select a scene"));
    EXPECT_STREQ(helper.path(), "/work/scenes/first.qvp");
    EXPECT_STREQ(helper.fileName(), "first.qvp");
    EXPECT_STREQ(helper.folder(), "/work/scenes/");
    ASSERT_EQ(fileDialogRecords().size(), 1u);
    const FileDialogRecord& r = fileDialogRecords()[0];
    using Filters = std::vector<std::pair<std::string, std::string>>;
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
    const int32_t types[] = {qvFileHelper::kTargaFiles, qvFileHelper::kJpegFiles};
    struct Case {
        int32_t before;
        bool click;
        int32_t after;
    };
    const Case cases[] = {{0, true, 1}, {1, true, 0}, {1, false, 1}, {0, false, 0}};
    for (const Case& c : cases) {
        resetWindowLayer();
        qvFileHelper helper;
        int32_t skip = c.before;
        if (c.click)
            scriptAnswer(kSkipAllBox);
        scriptAnswer(IDCANCEL);
        EXPECT_FALSE(helper.locateFile(2, types, &skip, "Please locate image: wood"));
        EXPECT_EQ(skip, c.after);
        ASSERT_EQ(fileDialogRecords().size(), 1u);
        const FileDialogRecord& r = fileDialogRecords()[0];
        EXPECT_EQ(r.title, "Please locate image: wood");
        EXPECT_EQ(r.cancelText, "Skip");
        EXPECT_EQ(r.templateId, kLocateFileTemplate);
        ASSERT_NE(item(r, kSkipAllBox), nullptr);
        EXPECT_EQ(item(r, kSkipAllBox)->checked, c.after == 1);
    }

    qvFileHelper helper;
    int32_t skip = 0;
    scriptAnswer(IDOK, "/maps/wood.tga");
    EXPECT_TRUE(helper.locateFile(2, types, &skip, "Please locate image: wood"));
    EXPECT_STREQ(helper.path(), "/maps/wood.tga");
}

TEST(CommonFileDialog, ARefusedTooLongPathAndAMissingTemplateFail)
{
    resetWindowLayer();
    char file[8] = "";
    OPENFILENAMEA ofn{};
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    scriptAnswer(IDOK, "/a/much/longer/path.tga");
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(FNERR_BUFFERTOOSMALL));
    EXPECT_STREQ(file, "");

    ofn.Flags = OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = MAKEINTRESOURCEA(4242);
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_FINDRESFAILURE));
    resetWindowLayer();
}
