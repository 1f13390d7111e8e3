// The command-line host as a program: exit codes, the demo, `info` against
// its golden file and `project` files that read back to the same bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "host/image_files.h"
#include "tests/host/fxhost_run.h"
#include "tests/support/test_movies.h"

using namespace fxhost_test;

// The demo sends the same text to its file and to standard output, so the two captures are
// compared byte for byte. Its content is then checked only at landmarks: the first 19 bytes, one
// material name and the last 16.
TEST(Fxhost, DemoWritesReadsAndPrints)
{
    std::string out = kOut + "fxhost_demo.txt";
    std::string printed = kOut + "fxhost_demo_stdout.txt";
    // A file left by an earlier run would satisfy the checks below even if this run wrote nothing.
    std::remove(out.c_str());
    ASSERT_EQ(run("demo '" + out + "' >'" + printed + "'"), 0);
    std::string file = readFile(out);
    EXPECT_EQ(readFile(printed), file);
    EXPECT_EQ(file.substr(0, 19), " begin DemoScene\n\n ");
    EXPECT_NE(file.find("    name \"Metal 0\"\n\n"), std::string::npos);
    // The closing line with its blank line is 16 bytes: a space, "end", a space, nine letters and
    // two newlines. Comparing the tail shows that the file was written to its end.
    EXPECT_EQ(file.substr(file.size() - 16), " end DemoScene\n\n");
}

// The two failure codes mean different things. 2 is for a command line that cannot be carried out
// as given, such as a missing or extra argument, and 1 is for a well-formed command whose work
// fails.
TEST(Fxhost, ExitCodes)
{
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("demo"), 2);
    EXPECT_EQ(run("demo a b"), 2);
    EXPECT_EQ(run("frobnicate x"), 2);
    // The arguments are in order here and only the folder is missing, so the code is 1 and not 2.
    EXPECT_EQ(run("demo '" + kOut + "no/such/folder/x.txt' >/dev/null"), 1);
    EXPECT_EQ(run("info"), 2);
    EXPECT_EQ(run("info " + kPlugin + " --appl-id TOOLONG"), 2);
    EXPECT_EQ(run("info " + kPlugin + " --api twelve"), 2);
    EXPECT_EQ(run("info '" + kData + "comp.txt'"), 1);  // not a plug-in
}

// The whole listing is compared, so an intended change to a parameter's text, range or flags needs
// the golden file changed with it. The presets and the second application id are checked by
// searching for their own lines only.
TEST(Fxhost, InfoMatchesItsGoldenFile)
{
    const std::string out = kOut + "torvalen_info.txt";
    // Without a home argument, run() uses a fresh folder under /tmp, so presets in the developer's
    // own home cannot alter the listing.
    ASSERT_EQ(run("info " + kPlugin + " >'" + out + "'"), 0);
    EXPECT_EQ(readFile(out), readFile(kData + "torvalen_info.txt"));

    // With presets in the user's folder the popup lists them.
    char pattern[] = "/tmp/fxhost-presets-XXXXXX";
    // mkdtemp writes the folder's final name over the X's, so the pattern has to be a writable
    // array and not a string literal.
    const std::string home = ::mkdtemp(pattern);
    // The "/." at the end of the source copies what the folder holds, hidden entries included, and
    // not the folder itself. The presets therefore land directly under the new home.
    ASSERT_EQ(std::system(("cp -r '" + kData + "home_presets/.' '" + home + "/'").c_str()), 0);
    ASSERT_EQ(run("info " + kPlugin + " >'" + out + "'", nullptr, home), 0);
    // The count of 6 covers the separators too: four fixed entries come first and the two presets
    // follow as 5 and 6.
    EXPECT_NE(readFile(out).find("n 6  flags CANNOT_TIME_VARY|SUPERVISE\n    entries: 1 \"Select A Preset\", "
                                 "2 \"------------------\", 3 \"Save...\", 4 \"-----------------\", 5 \"Wavy\", "
                                 "6 \"Flat Spin\"\n"),
              std::string::npos);
    std::system(("rm -rf '" + home + "'").c_str());

    // In "KeyG" only the preset popup differs.
    ASSERT_EQ(run("info " + kPlugin + " --appl-id KeyG >'" + out + "'"), 0);
    std::string keyG = readFile(out);
    // The whole entry is matched, with its count, flags and single choice, so a popup that kept
    // its other entries or stayed enabled would not pass. The rest of the listing is not compared
    // here.
    const std::string line =
        "1  id 1  group -  popup  \"Effect Presets\"  default 1  n 1  flags CANNOT_TIME_VARY|SUPERVISE  "
        "ui NO_ECW_UI|DISABLED\n    entries: 1 \"<Unavailable in this host>\"\n";
    EXPECT_NE(keyG.find(line), std::string::npos);
}

// Three steps that build on each other: a project is written from options, read and written again
// without changes, then read with two changes on top. The later steps read the first file, so it
// must stay as the first step left it.
TEST(Fxhost, ProjectsReadBackToTheSameBytes)
{
    const std::string first = kOut + "fxhost_project_1.txt", second = kOut + "fxhost_project_2.txt";
    // The options mix the forms a user may type: parameters by name or by id, and popup entries by
    // their text. All of them are stored as ids and numbers, so 'Twist From Center' for 41 becomes
    // "value 41 6", "on" becomes 1 and 43@30=90.25 becomes "key 43 30 90.25".
    ASSERT_EQ(run("project " + kPlugin + " -o '" + first + "' --comp '" + kData + "comp.txt' --set 'Grid Spacing=12.5'" +
                  " --set 102=1,2,3 --set 'Make Black Pixels Transparent=on' --set 41='Twist From Center'" +
                  " --key 43@0=-5 --key 43@30=90.25 --layer 'Color Map=3' --layer 24='" + kData + "palette.png'"),
              0);
    const std::string text = readFile(first);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. It
    // stops before the composition's path, which depends on where the tests lie.
    EXPECT_EQ(text.rfind("fxhost project 1\neffect \"KS_TN_Devel\"\ncomp \"", 0), 0u);
    // The newlines on both sides tie a match to a whole line, so "value 3 12.5" cannot be found
    // inside a longer number. The picture's folder varies, so only the end of its line is matched,
    // together with the flattened data that must follow it directly.
    for (const char* expected : {"\nvalue 3 12.5\n", "\nvalue 37 1\n", "\nvalue 41 6\n", "\nkey 43 0 -5\nkey 43 30 90.25\n",
                                 "\nvalue 102 1 2 3\n", "\nlayer 23 comp 3\n", "palette.png\"\nflat "})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The flattened settings carry the values the instance was set up with.
    EXPECT_NE(text.find("RotOrder xzy"), std::string::npos);

    // Nothing but the first project is given, so equal bytes mean that its values, keys, layers,
    // composition and flattened data came through reading and writing unchanged, order and number
    // format included.
    ASSERT_EQ(run("project " + kPlugin + " --project '" + first + "' -o '" + second + "'"), 0);
    EXPECT_EQ(readFile(second), text);
    // A change on top of a project keeps the rest.
    ASSERT_EQ(run("project " + kPlugin + " --project '" + first + "' -o '" + second + "' --set 3=40 --layer 23=none"), 0);
    std::string changed = readFile(second);
    EXPECT_NE(changed.find("\nvalue 3 40\n"), std::string::npos);
    // Setting a layer to none removes its line. The search leaves out the leading newline so that
    // the words must be missing from the whole file.
    EXPECT_EQ(changed.find("layer 23"), std::string::npos);
    EXPECT_NE(changed.find("\nkey 43 30 90.25\n"), std::string::npos);
}

// Each case is one bad option or one bad file, checked by its exit code and by part of its
// message. The valid project is made first because its own text, up to the flattened data, is the
// base of the damaged one.
TEST(Fxhost, BadInputIsRefusedWithItsReason)
{
    const std::string project = kOut + "fxhost_bad_project.txt";
    const std::string out = "-o '" + kOut + "fxhost_bad_out.txt'";
    ASSERT_EQ(run("project " + kPlugin + " -o '" + project + "'"), 0);
    const std::string good = readFile(project);
    // The newline in front makes this the line that starts the flattened data, and not the same
    // word inside a path or a value.
    const size_t flatAt = good.find("\nflat ");
    ASSERT_NE(flatAt, std::string::npos);
    // The +1 keeps the newline, so head ends with a complete line and a new "flat" line can be put
    // straight after it.
    const std::string head = good.substr(0, flatAt + 1);
    // The length 8 must be given because these bytes include zeros; a string built from the plain
    // literal would stop at the first one.
    const std::string damagedFlat = std::string("FLAT\x20\0\0\0", 8) + " begin WarpInstance 9\n\n**EndOfStream**";
    // The count written is the true size of the bytes, 46 for the damaged data above, so the
    // reader takes in all of it and the refusal comes from the effect and not from a wrong length.
    auto withFlat = [&](const std::string& bytes) { return head + "flat " + std::to_string(bytes.size()) + "\n" + bytes + "\n"; };

    // Damaged compositions: a number that is not finite, an unknown layer
    // kind or stream, a side beyond what a plane size holds.
    const char* const damagedComps[] = {
        "fxhost composition 1\nlayer 2 camera\nvalue 2 zoom nan\n",
        "fxhost composition 1\nlayer 2 sun\n",
        "fxhost composition 1\nlayer 2 light spot\nvalue 2 glow 1\n",
        "fxhost composition 1\nsize 30001 480\n",
    };
    std::vector<std::string> compPaths;
    // The bound must match the number of damaged compositions. The index goes into the file's name
    // because the expected messages quote that name with the line, as in "comp0.txt:3".
    for (size_t i = 0; i < 4; ++i) {
        compPaths.push_back(kOut + "fxhost_damaged_comp" + std::to_string(i) + ".txt");
        writeFile(compPaths.back(), damagedComps[i]);
    }

    // One bad input with the answer it must get. The message needs to be only a part of what is
    // printed, so the cases do not depend on the folder in front of a file's name.
    struct Case {
        std::string arguments;
        std::string file;  // written to the project path first, when not empty
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--comp '" + compPaths[0] + "'", "", 1, "fxhost_damaged_comp0.txt:3: \"nan\" is not a finite number"},
        {"--comp '" + compPaths[1] + "'", "", 1, "fxhost_damaged_comp1.txt:2: a layer is an image"},
        {"--comp '" + compPaths[2] + "'", "", 1, "fxhost_damaged_comp2.txt:3: unknown stream \"glow\""},
        {"--comp '" + compPaths[3] + "'", "", 1,
         "fxhost_damaged_comp3.txt:2: a size is 1 to 16384 pixels a side, at most 67108864 pixels"},
        {"--set", "", 2, "needs a value"},
        {"--frobnicate 1", "", 2, "unknown option"},
        {"--set 'No Such=1'", "", 2, "no parameter is called"},
        {"--set 'Warp Style=2'", "", 2, "ids 41, 55, 69"},
        {"--set 3=0", "", 2, "takes 1 to 10000"},
        {"--set 41=18", "", 2, "from 1 to 17"},
        {"--set 102=1,2", "", 2, "takes 3 numbers"},
        {"--set 6=1", "", 2, "holds no value"},
        {"--set 23=1", "", 2, "use --layer"},
        {"--key 43=1", "", 2, "NAME@FRAME=VALUE"},
        {"--layer 23=99", "", 2, "no layer 99"},
        {"--layer 3=1", "", 2, "not a layer"},
        {"--layer 23='" + kData + "not_a_picture.png'", "", 1, "not a picture"},
        {"--comp '" + kData + "no_such_comp.txt'", "", 1, "cannot read the composition"},
        {"--project '" + project + "'", "fxhost project 1\neffect \"KS_TN_Devel\"\nvalue 3\n", 1,
         "fxhost_bad_project.txt:3: \"value\" takes an id and one to three numbers (error 4)"},
        {"--project '" + project + "'", "fxhost project 1\neffect \"KS_TN_Devel\"\n\nvalue 999 1\n", 1,
         "fxhost_bad_project.txt:4: the effect has no parameter with the id 999 (error 8)"},
        {"--project '" + project + "'", "fxhost project 1\neffect \"KS_TN_Devel\"\nvalue 3 0\n", 1,
         "fxhost_bad_project.txt:3: parameter 3 takes 1 to 10000 (error 5)"},
        {"--project '" + project + "'", "fxhost project 1\neffect \"KS_TN_Devel\"\nkey 41 0 2\nkey 41 10 3\n", 1,
         "fxhost_bad_project.txt:3: parameter 41 cannot vary in time: it takes one value and no keys (error 5)"},
        {"--project '" + project + "'", "fxhost project 1\neffect \"KS_QS_Devel\"\n", 1, "for the effect \"KS_QS_Devel\""},
        {"--project '" + project + "'", withFlat(damagedFlat), 1, ":" + std::to_string(1 + std::count(head.begin(), head.end(), '\n')) + ": the effect refused the flattened data (code 512)"},
        {"--comp '" + kData + "bad_image_comp.txt'", "", 1, "bad_image_comp.txt:3: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The cases that leave the file empty do not read the project, so whatever the previous
        // case wrote there does not matter to them.
        if (!c.file.empty())
            writeFile(project, c.file);
        std::string errors;
        // The case's arguments must come last. The bare "--set" is meant to find nothing after it,
        // and with the output option behind it, it would have a word to take as its value.
        EXPECT_EQ(run("project " + kPlugin + " " + out + " " + c.arguments, &errors), c.status);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST(Fxhost, ALostSaveIsAFailure)
{
    // A device is never written as a file; a lost standard output fails.
    std::string errors;
    // Linux offers /dev/full as a device on which every write fails for lack of space. Here it is
    // the named output and standard output goes to /dev/null, so the refusal can only be about the
    // file.
    EXPECT_EQ(run("demo /dev/full >/dev/null", &errors), 1);
    EXPECT_NE(errors.find("cannot write /dev/full: not a regular file"), std::string::npos) << errors;
    // Now the file itself can be written and only the printed copy is lost, which must still count
    // as a failure. The info command below has no file at all, so its standard output is the whole
    // result.
    EXPECT_EQ(run("demo '" + kOut + "fxhost_demo_full.txt' >/dev/full"), 1);
    EXPECT_EQ(run("info " + kPlugin + " >/dev/full"), 1);
}

namespace {

// The sample picture and its composition, shared by several renders below. The frame it gives has
// to stay 160x90, because the Quessary render test compares a run on that picture with one at
// --size 160x90; a change to the downsampling here needs that size changed too.
const std::string kSample = std::string("-i '") + SAMPLES_DIR + "/torvalen_sample.png' --comp '" + SAMPLES_DIR +
                            "/torvalen_sample_comp.txt' --downsample 4";

}  // namespace

// The first picture is the reference for the rest. A repeated render and a render from the saved
// project must equal it to the byte, while a frame from the numbered range must differ from it.
TEST(Fxhost, RendersRepeatAndReopenToTheSameBytes)
{
    const std::string a = kOut + "fxhost_render_a.png", b = kOut + "fxhost_render_b.png";
    const std::string c = kOut + "fxhost_render_c.png";
    const std::string saved = kOut + "fxhost_render_project.txt", again = kOut + "fxhost_render_project2.txt";
    // readFile would happily return an old picture or project, so leftovers go first and every
    // comparison is about files from this run.
    for (const std::string& f : {a, b, c, saved, again})
        std::remove(f.c_str());
    const std::string values = " --set 43=40 --key 'Y Rotation@0=0' --key 'Y Rotation@1=30' --shutter-angle 180";
    const std::string quiet = " >/dev/null";
    ASSERT_EQ(run("render " + kPlugin + " " + kSample + values + " -o '" + a + "' --save-project '" + saved + "'" +
                  quiet),
              0);
    ASSERT_EQ(run("render " + kPlugin + " " + kSample + values + " -o '" + b + "'" + quiet), 0);
    const std::string first = readFile(a);
    // readFile gives an empty string for a file it cannot open, and two empty strings are equal.
    // This check keeps missing pictures from passing as identical ones.
    ASSERT_GT(first.size(), 1000u);
    // A PNG file starts with the byte 0x89 and then the letters PNG, so the letters are read from
    // offset 1.
    EXPECT_EQ(first.substr(1, 3), "PNG");
    EXPECT_EQ(readFile(b), first);  // a frame rendered on another machine joins without a seam

    // The saved project renders the same frame and saves itself unchanged.
    ASSERT_EQ(run("render " + kPlugin + " " + kSample + " --shutter-angle 180 --project '" + saved + "' -o '" + c +
                  "' --save-project '" + again + "'" + quiet),
              0);
    // This run was given no --set or --key, so the warp value and both rotation keys can have come
    // only from the saved project. The shutter angle was passed again on the command line.
    EXPECT_EQ(readFile(c), first);
    EXPECT_EQ(readFile(again), readFile(saved));

    // A range: one file a frame, the key's turn between them.
    const std::string range = kOut + "fxhost_render_%04d.png";
    // The %04d in the name becomes the frame number in four digits, so frames 1 and 2 land in
    // files ending in 0001 and 0002.
    ASSERT_EQ(run("render " + kPlugin + " " + kSample + values + " --frames 1-2 -o '" + range + "'" + quiet), 0);
    const std::string one = readFile(kOut + "fxhost_render_0001.png"), two = readFile(kOut + "fxhost_render_0002.png");
    EXPECT_GT(one.size(), 1000u);
    EXPECT_GT(two.size(), 1000u);
    // Frame 1 lies on the second key, where the Y rotation has reached 30, so it must not look
    // like the first render.
    EXPECT_NE(one, first);
}

// Whatever the reason, the output must not exist afterwards. Stopped renders and unreadable inputs
// give 1, while options that are out of range or do not fit together give 2.
TEST(Fxhost, ARenderStopsOrRefusesWithoutWritingAFrame)
{
    const std::string out = kOut + "fxhost_render_refused.png";
    const std::string damaged = kOut + "fxhost_damaged.png";
    // The first 300 bytes keep the PNG signature, so the file is taken for a PNG and fails only
    // when its data ends too early.
    writeFile(damaged, readFile(std::string(SAMPLES_DIR) + "/torvalen_sample.png").substr(0, 300));
    const std::string sample = std::string("'") + SAMPLES_DIR + "/torvalen_sample.png'";
    struct Case {
        std::string arguments;
        int status;
        std::string message;
    };
    // The numeric cases sit just outside their limits, such as 721 for a maximum of 720 and -361
    // for a minimum of -360. The range 0-2 is refused because three frames cannot share one file
    // name, and the output name used below holds no %04d.
    const Case cases[] = {
        // Stops: the host gave no code of its own.
        {"-i " + sample + " --downsample 4 --abort-after 40", 1, "answered 517 to RENDER"},
        {"-i " + sample + " --downsample 4 --quality draft --abort-after 0", 1, "answered 517 to RENDER"},
        {"-i '" + damaged + "'", 1, "fxhost_damaged.png: not a readable PNG file"},
        {"-i '" + kOut + "no_such_picture.png'", 1, "no_such_picture.png"},
        {"-i '" + kData + "comp.txt'", 1, "comp.txt"},
        {"-i " + sample + " --frames 0-2", 2, "holds %04d"},
        {"-i " + sample + " --frames 2-1", 2, "frames are FIRST-LAST"},
        {"-i " + sample + " --set 'No Such=1'", 2, "no parameter is called"},
        {"-i " + sample + " --set 3=0", 2, "takes 1 to 10000"},
        {"-i " + sample + " --quality fine", 2, "draft or best"},
        {"-i " + sample + " --shutter-angle 721", 2, "0 to 720 degrees"},
        {"-i " + sample + " --shutter-phase -361", 2, "-360 to 360 degrees"},
        {"-i " + sample + " --downsample 0", 2, "from 1 to 16"},
        {"-i " + sample + " --abort-after -1", 2, "count of progress calls"},
        {"", 2, "-i IN or --size WxH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        // All cases share one output name, so the file is removed before each run; otherwise one
        // bad case would make the cases after it fail too.
        std::remove(out.c_str());
        std::string errors;
        EXPECT_EQ(run("render " + kPlugin + " " + c.arguments + " -o '" + out + "' >/dev/null", &errors), c.status);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(exists(out));
    }
}

// A clip made here (MPEG-4 Part 2: twelve flat colours with their numbers)
// through Torvalen as a numbered sequence at best and at draft: frame k shows
// the clip's frame k (lit alike, so each frame's colour is the clip's times
// one shade), every frame reports its progress, and a second run writes the
// same bytes.
TEST(Fxhost, RendersAMovieClipIntoANumberedSequence)
{
    // The clip's size is set here and the width is checked again on every rendered frame below, so
    // the two have to change together.
    test_movies::MovieRecipe recipe = test_movies::mpeg4Recipe();
    recipe.width = 192;
    recipe.height = 128;
    const std::string clip = kOut + "fxhost_clip.mp4";
    ASSERT_TRUE(test_movies::writeMovie(clip, recipe));
    for (const std::string quality : {"best", "draft"}) {
        SCOPED_TRACE(quality);
        const std::string folder = kOut + "fxhost_clip_" + quality;
        // The folder is emptied first, so the check that there is no frame 12 cannot trip over a
        // file from an earlier, longer run.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // This spells the same name as the -o pattern in the command below; the two must stay in
        // step.
        auto frameFile = [&](int k) {
            char name[32];
            std::snprintf(name, sizeof name, "/f%04d.png", k);
            return folder + name;
        };
        const std::string command = "render " + kPlugin + " -i '" + clip + "' --quality " + quality +
                                    " --frames 0-11 -o '" + folder + "/f%04d.png' >/dev/null";
        std::string errors;
        ASSERT_EQ(run(command, &errors), 0) << errors;
        // The range 0-11 includes both ends and gives twelve files, so a thirteenth would mean
        // that the render ran past its last frame.
        EXPECT_FALSE(exists(frameFile(12)));

        // The first run's files are kept in memory because the second run writes to the same
        // names.
        std::vector<std::string> bytes;
        std::vector<std::vector<double>> centres;
        for (int k = 0; k < 12; ++k) {
            bytes.push_back(readFile(frameFile(k)));
            HostPicture picture;
            std::string problem;
            ASSERT_TRUE(readPictureFile(frameFile(k), &picture, &problem)) << problem;
            ASSERT_EQ(192, picture.width);
            // Pixels are stored row after row, so the index is the row times the width plus the
            // column. For 192x128 the centre is 64 * 192 + 96 = 12384.
            const PF_Pixel p =
                picture.pixels[size_t(picture.height / 2) * size_t(picture.width) + size_t(picture.width / 2)];
            centres.push_back({double(p.red), double(p.green), double(p.blue)});
            // The frame is given by its number from 0 and its place in the run from 1, so the
            // first line reads "frame 0 (1 of 12)".
            EXPECT_NE(errors.find("fxhost: frame " + std::to_string(k) + " (" + std::to_string(k + 1) + " of 12)"),
                      std::string::npos)
                << errors;
        }
        // The shade the lights give every frame alike, then each frame's nearest clip colour.
        double dot = 0, norm = 0;
        // This gathers the sums for a least-squares fit of one factor over all frames and
        // channels: the products of rendered and clip values, and the squares of the clip values.
        // If 200 were rendered as 100 and 100 as 50, the sums would be 25000 and 50000 and the
        // shade 0.5.
        for (int k = 0; k < 12; ++k) {
            const test_movies::Rgba c = test_movies::frameColour(k);
            const double clipColour[3] = {double(c.r), double(c.g), double(c.b)};
            for (int i = 0; i < 3; ++i) {
                dot += centres[size_t(k)][size_t(i)] * clipColour[i];
                norm += clipColour[i] * clipColour[i];
            }
        }
        const double shade = dot / norm;
        // With a shade near zero all the scaled clip colours would crowd together near black, and
        // the nearest one would say little about which frame was shown.
        EXPECT_GT(shade, 0.2);
        // Each rendered centre is matched against all twelve shaded clip colours. The nearest must
        // be the one with the same number, so a frame that is skipped, repeated or out of order
        // shows up as a wrong index.
        for (int k = 0; k < 12; ++k) {
            int nearest = -1;
            double best = 1e30;
            for (int j = 0; j < 12; ++j) {
                const test_movies::Rgba c = test_movies::frameColour(j);
                // Squared distances are enough to find the nearest colour; the root is taken only
                // for the limit below.
                const double d = std::pow(centres[size_t(k)][0] - shade * c.r, 2) +
                                 std::pow(centres[size_t(k)][1] - shade * c.g, 2) +
                                 std::pow(centres[size_t(k)][2] - shade * c.b, 2);
                if (d < best) {
                    best = d;
                    nearest = j;
                }
            }
            EXPECT_EQ(k, nearest) << "output frame " << k;
            // The nearest colour must also be close. Being off by 10 in each channel is a distance
            // of about 17.3 and passes, while 12 in each is about 20.8 and fails.
            EXPECT_LT(std::sqrt(best), 20.0) << "output frame " << k;
        }

        // The command is the same string as before, so any difference in the files comes from the
        // render itself and not from its options.
        ASSERT_EQ(run(command), 0);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(bytes[size_t(k)], readFile(frameFile(k))) << "frame " << k;
    }
}

// The full text is compared, so any intended change to this effect's parameters needs the golden
// file updated as well.
TEST(Fxhost, QuessaryInfoMatchesItsGoldenFile)
{
    const std::string out = kOut + "quessary_info.txt";
    ASSERT_EQ(run("info " + kQuessary + " >'" + out + "'"), 0);
    EXPECT_EQ(readFile(out), readFile(kData + "quessary_info.txt"));
}

// In this effect a parameter's index and its id can differ, so a project written by index would
// set the wrong parameter when read back. The test also checks that a project names its effect and
// is refused by another.
TEST(Fxhost, QuessaryProjectsStoreByIdAndRefuseOtherEffects)
{
    const std::string first = kOut + "quessary_project_1.txt", second = kOut + "quessary_project_2.txt";
    // Line Layout is index 27, id 28; Line Visibility index 43, id 27. Every
    // entry of Material Style's text is taken, beyond its count.
    ASSERT_EQ(run("project " + kQuessary + " -o '" + first + "' --set 'Line Layout=Radial Squares'" +
                  " --set 'Material Style=Filled Hidden Line' --set 31=2.5"),
              0);
    const std::string text = readFile(first);
    EXPECT_EQ(text.rfind("fxhost project 1\neffect \"KS_QS_Devel\"\n", 0), 0u);
    // Names are looked up and stored as ids: Line Layout is written under 28 with its third entry,
    // and Material Style under 42 with its sixth.
    for (const char* expected : {"\nvalue 28 3\n", "\nvalue 42 6\n", "\nvalue 31 2.5\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // 27 is both the index of Line Layout and the id of Line Visibility, which was not set. A line
    // for 27 would mean that the layout had been stored by its index.
    EXPECT_EQ(text.find("\nvalue 27 "), std::string::npos);
    ASSERT_EQ(run("project " + kQuessary + " --project '" + first + "' -o '" + second + "'"), 0);
    EXPECT_EQ(readFile(second), text);

    std::string errors;
    // The project itself reads well and only the added option is out of range, so the code is 2.
    // The project of the other effect further down is a bad file and gives 1.
    EXPECT_EQ(run("project " + kQuessary + " --project '" + first + "' -o '" + second + "' --set 4=-1", &errors), 2);
    EXPECT_NE(errors.find("parameter 4 takes 0 to 100000"), std::string::npos) << errors;
    const std::string torvalenProject = kOut + "quessary_torvalen_project.txt";
    ASSERT_EQ(run("project " + kPlugin + " -o '" + torvalenProject + "'"), 0);
    EXPECT_EQ(run("project " + kQuessary + " --project '" + torvalenProject + "' -o '" + second + "'", &errors), 1);
    EXPECT_NE(errors.find("for the effect \"KS_TN_Devel\", not \"KS_QS_Devel\""), std::string::npos) << errors;
}

// A change goes through the effect, which may set other parameters and grey out controls in
// answer. The test looks for those consequences both in what is printed and in the project that is
// saved.
TEST(Fxhost, ChangeTellsTheEffectAndKeepsWhatItChanged)
{
    const std::string project = kOut + "fxhost_change.txt", changed = kOut + "fxhost_changed.txt";
    const std::string printed = kOut + "fxhost_change_stdout.txt";
    // The amount and the limit start away from their reset values, so the reset has something to
    // undo: 45 goes to 0 and 300 goes to 1000.
    ASSERT_EQ(run("project " + kPlugin + " -o '" + project + "' --set 43=45 --set 44=300"), 0);
    // --- Reset --- of the first warp group: the values it reset and the
    // controls the None style greys out.
    ASSERT_EQ(run("change " + kPlugin + " --project '" + project + "' --param 41=17 -o '" + changed + "' >'" +
                  printed + "'"),
              0);
    const std::string out = readFile(printed);
    // Entry 17 acts as a command and does not stay chosen: after the reset the popup itself is
    // back at 1, "None".
    for (const char* line : {"value 41 \"Warp Style\" 1 \"None\"\n", "value 42 \"Warp Axis\" 1 \"X Axis\"\n",
                             "value 43 \"Warp Amount\" 0\n", "value 44 \"Warp Limits\" 1000\n",
                             "ui 45 \"Limit Smoothing\" DISABLED\n", "ui 47 \"Wave Propagation\" DISABLED\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    const std::string saved = readFile(changed);
    EXPECT_NE(saved.find("\nvalue 41 1\n"), std::string::npos);
    EXPECT_NE(saved.find("\nvalue 43 0\n"), std::string::npos);

    // A new instance fits its camera to the layer's width at the first change.
    ASSERT_EQ(run("change " + kPlugin + " --new --size 720x486 -o '" + changed + "' --param 'Camera Lens=35' >'" +
                  printed + "'"),
              0);
    EXPECT_NE(readFile(printed).find("value 92 \"(O) Camera Distance\" 1000\n"), std::string::npos);

    // All of these are mistakes in the command line, so the code is 2 throughout. A new instance
    // has no project to be written back to and therefore needs -o, and it cannot be combined with
    // --project.
    struct Case {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"--project '" + project + "' --param 41=18", "from 1 to 17"},
        {"--project '" + project + "' --param 'No Such=1'", "no parameter is called"},
        {"--project '" + project + "' --param 41", "is not NAME=VALUE"},
        {"--project '" + project + "' --param 23=1", "is a layer"},
        {"--project '" + project + "'", "--param NAME=VALUE"},
        {"--project '" + project + "' --param 3=40 --answer maybe", "an answer is"},
        {"--new --param 3=40", "-o OUT"},
        {"--new --project '" + project + "' -o x --param 3=40", "either"},
        {"--new -o x --size 0x5 --param 3=40", "a size is"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(run("change " + kPlugin + " " + c.arguments, &errors), 2) << c.arguments;
        EXPECT_NE(errors.find(c.message), std::string::npos) << c.arguments << ": " << errors;
    }
}

// Presets belong to the home folder, so each run here is given the same one. Entry 3 of parameter
// 1 is "Save...", and the --answer options stand in for the user, used up in the order they are
// given.
TEST(Fxhost, PresetsAreSavedByTheAnswersAndListedNextTime)
{
    char pattern[] = "/tmp/fxhost-presets-XXXXXX";
    const std::string home = ::mkdtemp(pattern);
    const std::string project = kOut + "fxhost_preset_project.txt", info = kOut + "fxhost_preset_info.txt";
    std::string errors;
    ASSERT_EQ(run("change " + kPlugin + " --new -o '" + project + "' --param 1=3 --answer name=Wavy >/dev/null",
                  &errors, home),
              0);
    // The two literals join into one string, so the notice must follow the name prompt directly.
    // Only the name was given as an answer, and the notice still gets its OK.
    EXPECT_NE(errors.find("Preset: Set preset name: -> OK \"Wavy\"\n"
                          "Attention !: This preset will be available the next time the application is started. -> OK"),
              std::string::npos)
        << errors;
    ASSERT_EQ(run("info " + kPlugin + " >'" + info + "'", nullptr, home), 0);
    // The newline after "Wavy" shows that it is the last entry, so exactly one preset was added
    // after the four fixed ones.
    EXPECT_NE(readFile(info).find("4 \"-----------------\", 5 \"Wavy\"\n"), std::string::npos);

    // No asks again; with nobody left to answer the prompt is cancelled.
    ASSERT_EQ(run("change " + kPlugin + " --project '" + project + "' --param 1=3 --answer name=Wavy --answer no" +
                      " >/dev/null",
                  &errors, home),
              0);
    // The name already exists, so it leads to the question about replacing it. "no" brings the
    // name prompt back, the answers have run out, and the prompt is cancelled. A cancelled save is
    // not an error, so the exit status is 0.
    EXPECT_NE(errors.find("Would you like to replace it? -> No\nPreset: Set preset name: -> Cancel\n"),
              std::string::npos)
        << errors;

    // A name no file can carry: the save fails, fxhost says so and the
    // project stays as it was.
    const std::string before = readFile(project);
    // File names on the usual Linux file systems hold at most 255 bytes. The 253 letters would fit
    // alone, but with the preset's four-character extension they come to 257.
    EXPECT_EQ(run("change " + kPlugin + " --project '" + project + "' --param 1=3 --answer name=" +
                      std::string(253, 'w') + " >/dev/null",
                  &errors, home),
              1);
    EXPECT_NE(errors.find("fxhost: USER_CHANGED_PARAM failed: Error while saving preset file."), std::string::npos)
        << errors;
    EXPECT_EQ(readFile(project), before);
    std::system(("rm -rf '" + home + "'").c_str());
}

// The dialog runs without a screen or a user: clicks and keys come from a script, and the changed
// settings are printed and stored in the project. Each part works on the project that the part
// before it left.
TEST(Fxhost, OptionsRunTheDialogByScript)
{
    const std::string project = kOut + "fxhost_options.txt", script = kOut + "fxhost_options_script.txt";
    const std::string printed = kOut + "fxhost_options_stdout.txt", picture = kOut + "fxhost_options.png";
    ASSERT_EQ(run("project " + kPlugin + " -o '" + project + "'"), 0);

    // Nobody to answer: the dialog is cancelled and the project stays as it was.
    const std::string before = readFile(project);
    ASSERT_EQ(run("options " + kPlugin + " --project '" + project + "' >'" + printed + "'"), 0);
    EXPECT_EQ(readFile(project), before);
    EXPECT_EQ(readFile(printed), "");

    // Z Clip Far typed into its field, then OK; the next run shows it.
    writeFile(script, "# Z Clip Far\nclick 460 55\ntype \"500\"\nkey Return\nclick 320 400\n");
    // The clicks are positions in the dialog: the first goes to the Z Clip Far field and the last
    // presses OK. If the dialog's layout moves, the script's numbers must move with it.
    ASSERT_EQ(run("options " + kPlugin + " --project '" + project + "' --script '" + script + "' >'" + printed + "'"),
              0);
    // The whole output is compared, so the setting that was typed must be the only one reported.
    EXPECT_EQ(readFile(printed), "ZClipFar 500.000000\n");
    EXPECT_NE(readFile(project).find("ZClipFar 500.000000"), std::string::npos);
    // Without this an older picture could stand in for a snapshot that was never written.
    std::remove(picture.c_str());
    ASSERT_EQ(run("options " + kPlugin + " --project '" + project + "' --snapshot '" + picture + "'"), 0);
    EXPECT_EQ(readFile(picture).substr(1, 3), "PNG");

    writeFile(script, "click 1 2\nfrobnicate\n");
    std::string errors;
    EXPECT_EQ(run("options " + kPlugin + " --project '" + project + "' --script '" + script + "'", &errors), 2);
    EXPECT_NE(errors.find("fxhost_options_script.txt:2: unknown step \"frobnicate\""), std::string::npos) << errors;
}

// The listing is searched for this one text only. The number in it must be changed together with
// the build number.
TEST(Fxhost, InfoWithShiftHeld)
{
    const std::string out = kOut + "fxhost_info_shift.txt";
    ASSERT_EQ(run("info " + kPlugin + " --shift >'" + out + "'"), 0);
    EXPECT_NE(readFile(out).find("Build Number: 113"), std::string::npos);
}

// An effect that draws everything itself needs only a frame size. The size can come from --size or
// from an input picture, and both must give the same bytes, as must a render from the saved
// project.
TEST(Fxhost, QuessaryRendersFromASizeAsFromAPictureAndReopensToTheSameBytes)
{
    const std::string picture = kOut + "quessary_fxhost_input.png";
    const std::string fromSize = kOut + "quessary_fxhost_size.png", fromPicture = kOut + "quessary_fxhost_picture.png";
    const std::string again = kOut + "quessary_fxhost_again.png";
    const std::string saved = kOut + "quessary_fxhost_project.txt", resaved = kOut + "quessary_fxhost_project2.txt";
    const std::string quiet = " >/dev/null";
    const std::string values = " --set 'Line Layout=Radial Circles' --set 4=250 --key 35@0=0 --key 35@1=50";
    // The sheet does not show its input: a picture of the size gives the same bytes.
    ASSERT_EQ(run("render " + kPlugin + " " + kSample + " -o '" + picture + "' --quality draft" + quiet), 0);
    // This run also saves the project that the third render reopens without the values, so the
    // layout and the keys must all come out of that file.
    ASSERT_EQ(run("render " + kQuessary + " --size 160x90 -o '" + fromSize + "' --save-project '" + saved + "'" +
                  values + quiet),
              0);
    ASSERT_EQ(run("render " + kQuessary + " -i '" + picture + "' -o '" + fromPicture + "'" + values + quiet), 0);
    const std::string first = readFile(fromSize);
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(readFile(fromPicture), first);
    ASSERT_EQ(run("render " + kQuessary + " --size 160x90 --project '" + saved + "' -o '" + again +
                  "' --save-project '" + resaved + "'" + quiet),
              0);
    EXPECT_EQ(readFile(again), first);
    EXPECT_EQ(readFile(resaved), readFile(saved));

    std::string errors;
    // The frame size may come from one source only, so --size together with an input picture is
    // refused.
    EXPECT_EQ(run("render " + kQuessary + " --size 160x90 -i '" + picture + "' -o '" + again + "'", &errors), 2);
    EXPECT_EQ(run("render " + kQuessary + " --size 0x90 -o '" + again + "'", &errors), 2);
    // run() replaces the text in errors each time, so this looks at the refusal of 0x90 and not at
    // the one before it.
    EXPECT_NE(errors.find("WIDTHxHEIGHT"), std::string::npos) << errors;
}

TEST(Fxhost, QuessaryOptionsShowTheLineOptionsUnderTheirOwnTitle)
{
    const std::string project = kOut + "quessary_options.txt", script = kOut + "quessary_options_script.txt";
    const std::string printed = kOut + "quessary_options_stdout.txt", picture = kOut + "quessary_options.png";
    ASSERT_EQ(run("project " + kQuessary + " -o '" + project + "'"), 0);
    // Clip Lines With Alpha ticked, then OK: it survives into the project.
    writeFile(script, "click 310 258\nclick 320 400\n");
    // One run takes both the script and the snapshot, so the click that ticks the box, the OK and
    // the picture all belong to the same dialog.
    ASSERT_EQ(run("options " + kQuessary + " --project '" + project + "' --script '" + script + "' --snapshot '" +
                  picture + "' >'" + printed + "'"),
              0);
    // Only the ticked box may be reported; any further line would mean that a click had changed
    // something else.
    EXPECT_EQ(readFile(printed), "ClipLinesWithAlpha 1\n");
    EXPECT_NE(readFile(project).find("ClipLinesWithAlpha 1"), std::string::npos);
    EXPECT_EQ(readFile(picture).substr(1, 3), "PNG");
}

// The scene's two materials must become files in the library under the user's documents, one with
// a plain name and one whose name is a path leading out of it. A second run checks that a file
// that is not a scene neither stops the render nor disappears.
TEST(Fxhost, AStartUpSceneBesideThePluginFillsTheMaterialLibrary)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/fxhost-startup-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    const std::string home = root + "/home", plugin = root + "/plugin";
    fs::create_directories(home);
    fs::create_directories(plugin);
    const std::string copy = plugin + "/Torvalen.so";
    // The scene must lie beside the plug-in and is removed once used, so the test works on a copy
    // in its own folder and leaves the build's folder alone.
    fs::copy_file(TORVALEN_PATH, copy);
    writeFile(plugin + "/Kestrine Lumenforge Startup",
              "Version \"Lumenforge WIN32 Scene Format 4.0\"\n"
              "begin SceneX\n"
              "begin MaterialX\nname \"Fresh\"\ndiffuse 0.9 0.3 0.1 1.0\nend MaterialX\n"
              "begin MaterialX\nname \"../../evil\"\ndiffuse 0.1 0.3 0.9 1.0\nend MaterialX\n"
              "end SceneX\n"
              "begin LumoMaterialStyle\nName \"Fresh\"\nend LumoMaterialStyle\n"
              "begin LumoMaterialStyle\nName \"../../evil\"\nend LumoMaterialStyle\n");
    const std::string frame = kOut + "fxhost_startup_render.png";
    std::remove(frame.c_str());
    std::string errors;
    ASSERT_EQ(run("render '" + copy + "' " + kSample + " -o '" + frame + "' >/dev/null", &errors, home), 0) << errors;
    EXPECT_TRUE(exists(frame));

    const std::string documents = home + "/Documents/Kestrine/Torvalen/";
    const std::string library = documents + "Kestrine Swatches/Material Swatches/";
    EXPECT_TRUE(exists(library + "Fresh.qvm"));
    // The leading dot and both slashes turn into underscores and the other characters stay, so
    // "../../evil" becomes "_._.._evil" and the file remains inside the library.
    EXPECT_TRUE(exists(library + "_._.._evil.qvm")) << "the unsafe name's file under its safe name";
    EXPECT_EQ(readFile(library + "_Material Swatches.idx"), "Fresh\n_._.._evil\n");
    // Taken literally, the name would climb two folders up from the library and end here. The next
    // check covers a climb of one folder.
    EXPECT_FALSE(exists(documents + "evil.qvm"));
    EXPECT_FALSE(exists(documents + "Kestrine Swatches/evil.qvm"));
    EXPECT_FALSE(exists(plugin + "/Kestrine Lumenforge Startup")) << "a start-up scene is used once";

    // One that does not read as a scene stays for the user to mend.
    writeFile(plugin + "/Kestrine Lumenforge Startup", "not a scene\n");
    // A start-up scene that cannot be read is reported, but the render still succeeds with status
    // 0.
    ASSERT_EQ(run("render '" + copy + "' " + kSample + " -o '" + frame + "' >/dev/null", &errors, home), 0) << errors;
    EXPECT_EQ(readFile(plugin + "/Kestrine Lumenforge Startup"), "not a scene\n");
    EXPECT_NE(errors.find("Kestrine Lumenforge Startup is not a scene that reads; it is left where it is."),
              std::string::npos)
        << errors;
    fs::remove_all(root);
}

// ---- the set-up editor ----

namespace {

// A Torvalen project for the editor: the composition of the tests, the
// effect following the composition's camera or not.
std::string editorProject(const std::string& name, bool compCamera)
{
    const std::string project = kOut + name;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string. After a failure the caller still gets the path and fails on its own
    // checks.
    EXPECT_EQ(run("project " + kPlugin + " -o '" + project + "' --comp '" + kData + "comp.txt' --set 'Use Comp Camera=" +
                  (compCamera ? "1" : "0") + "'"),
              0);
    return project;
}

// Returns what the editor printed and puts its exit code into status, so that a test can check
// both. The output goes through a file whose name holds the process id, since tests run side by
// side, and the file is removed once read.
std::string editorRun(const std::string& project, const std::string& options, int* status,
                      std::string* errors = nullptr)
{
    const std::string printed = kOut + "fxhost_editor_stdout_" + std::to_string(::getpid()) + ".txt";
    *status = run("editor " + kPlugin + " --project '" + project + "' --size 64x48 " + options + " >'" + printed + "'",
                  errors);
    std::string values = readFile(printed);
    std::remove(printed.c_str());
    return values;
}

}  // namespace

// Light mode, then camera mode by their keys, Front from the views menu, a
// tumble in the viewer (of the camera, so C was taken), the help window
// opened and closed, and the display style clicked three times: the printed
// state matches its golden file, and a second run prints the same bytes and
// the same picture. The project is not written.
TEST(Fxhost, EditorRunsItsScriptAndPrintsTheState)
{
    const std::string project = editorProject("fxhost_editor.txt", false);
    const std::string before = readFile(project);
    const std::string folder = kOut + "fxhost_editor_shots";
    std::filesystem::create_directories(folder);
    const std::string script = kOut + "fxhost_editor_script.txt";
    writeFile(script,
              "key L\nkey C\n"
              "click 131 248\npick 10512\n"
              "drag 150 100 190 120\n"
              "snapshot tumbled\n"
              "click 190 248\nclick 300 200\n"
              "click 105 225\nwait 600\nclick 105 225\nsnapshot outlines\nwait 600\nclick 105 225\n");
    int status = 0;
    const std::string printed =
        editorRun(project, "--script '" + script + "' --snapshot-dir '" + folder + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(printed, readFile(kData + "editor_script.txt"));
    // The script asks only for "tumbled" and "outlines"; main.png is written without a snapshot
    // step of its own. It is kept in memory because the second run writes over it.
    const std::string picture = readFile(folder + "/main.png");
    EXPECT_EQ(picture.substr(1, 3), "PNG");
    EXPECT_EQ(readFile(folder + "/tumbled.png").substr(1, 3), "PNG");
    EXPECT_EQ(readFile(project), before);

    EXPECT_EQ(editorRun(project, "--script '" + script + "' --snapshot-dir '" + folder + "'", &status), printed);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(folder + "/main.png"), picture);
}

// Following the composition's camera (host "FXTC"), the editor opens with
// its camera parts locked; without a script it ends at once.
TEST(Fxhost, EditorFollowingTheCompositionCameraLocksTheCameraParts)
{
    const std::string project = editorProject("fxhost_editor_comp_camera.txt", true);
    const std::string folder = kOut + "fxhost_editor_comp_camera";
    std::filesystem::create_directories(folder);
    int status = 1;
    // No script is given, so the printed state is the one the editor opens with.
    const std::string printed = editorRun(project, "--appl-id FXTC --snapshot-dir '" + folder + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(printed.find("camera editing off, light editing on\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("viewer target 0 "), std::string::npos) << printed;
    // The picture is also kept under a name of its own in the output folder. Overwriting has to be
    // allowed, or the copy would throw whenever the tests run again.
    std::filesystem::copy_file(folder + "/main.png", kOut + "editor_main_comp_camera.png",
                               std::filesystem::copy_options::overwrite_existing);
}

// With the start-up dialog first, Ctrl+P makes a primitive, which is then
// the selection.
TEST(Fxhost, EditorStartUpMakesAPrimitive)
{
    const std::string project = editorProject("fxhost_editor_startup.txt", false);
    const std::string script = kOut + "fxhost_editor_startup_script.txt";
    // Control is held and released in steps of their own around the key, so that P arrives as
    // Ctrl+P.
    writeFile(script, "hold Control\nkey P\nrelease Control\n");
    int status = 1;
    const std::string printed = editorRun(project, "--startup --script '" + script + "'", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(printed.find("selected \"Primitive.1\"\n"), std::string::npos) << printed;
}

// A script line that does not parse, a snapshot name that is a path, and a
// snapshot without its folder are refused before anything runs.
TEST(Fxhost, EditorRefusesABadScriptNamingItsLine)
{
    const std::string project = editorProject("fxhost_editor_bad.txt", false);
    const std::string script = kOut + "fxhost_editor_bad_script.txt";
    const struct {
        const char* text;
        const char* options;
        const char* problem;
    } cases[] = {
        {"key C\nclick 1\n", "", "fxhost_editor_bad_script.txt:2: click takes X Y"},
        {"key C\n\nsnapshot ../up\n", "--snapshot-dir /tmp", "fxhost_editor_bad_script.txt:3: a snapshot takes a plain name"},
        {"snapshot shot\n", "", "fxhost_editor_bad_script.txt:1: a snapshot needs the folder"},
    };
    for (const auto& c : cases) {
        writeFile(script, c.text);
        std::string errors;
        int status = 0;
        editorRun(project, std::string("--script '") + script + "' " + c.options, &status, &errors);
        EXPECT_EQ(status, 2) << c.text;
        EXPECT_NE(errors.find(c.problem), std::string::npos) << errors;
    }
}

// The README's examples run as written: from the repository's root (a tree
// of links to the build and the samples) and, for those that say so, from
// the plug-in's folder with fxhost on the PATH.
TEST(Fxhost, TheReadmeExamplesRunAsWritten)
{
    namespace fs = std::filesystem;
    // The tree repeats the paths that the README uses, with links in place of the real build and
    // samples. What the examples write beside those links lands under this root and goes away with
    // it.
    const std::string root = freshFolder("fxhost-readme"), home = freshFolder("fxhost-readme-home");
    fs::create_directories(root + "/build/host");
    fs::create_directories(root + "/build/effects/torvalen");
    fs::create_directories(root + "/build/effects/quessary");
    fs::create_symlink(FXHOST_PATH, root + "/build/host/fxhost");
    fs::create_symlink(TORVALEN_PATH, root + "/build/effects/torvalen/Torvalen.so");
    fs::create_symlink(QUESSARY_PATH, root + "/build/effects/quessary/Quessary.so");
    fs::create_symlink(SAMPLES_DIR, root + "/samples");

    // The indented blocks whose every line is a command of this kind.
    std::vector<std::string> blocks;
    std::istringstream readme(readFile(std::string(SAMPLES_DIR) + "/../README.md"));
    std::string line, block;
    bool runnable = true;
    // Closes the current block, keeping it only if it has text and no line ruled it out, and
    // resets both for the next. It runs at every line without the indent, and once more after the
    // loop for a block that ends the file.
    auto finish = [&] {
        if (!block.empty() && runnable)
            blocks.push_back(block);
        block.clear();
        runnable = true;
    };
    while (std::getline(readme, line)) {
        if (line.rfind("    ", 0) != 0) {
            finish();
            continue;
        }
        const std::string command = line.substr(4);
        // Every line added to the block ends in a newline, so the last character of the previous
        // command is the second from the end. A backslash there means that this line carries on
        // that command and need not start with a known one.
        const bool continued = !block.empty() && block[block.size() - 2] == '\\';
        if (!continued) {
            bool known = false;
            for (const char* start : {"build/host/fxhost ", "fxhost ", "cd ", "mkdir ", "printf "})
                known = known || command.rfind(start, 0) == 0;
            // Blocks with a placeholder cannot run as written. A composition's first line also
            // begins with "fxhost ", so it has to be excluded by its second word or it would pass
            // as a command.
            for (const char* placeholder : {"PLUGIN", "fxhost composition"})
                known = known && command.find(placeholder) == std::string::npos;
            // One unknown line rules out the whole block, since running only part of it would not
            // be the example as written.
            runnable = runnable && known;
        }
        block += command + "\n";
    }
    finish();
    // If the README's layout changed and nothing was recognised, the loop below would run no
    // example and the test would pass without having checked one.
    ASSERT_GE(blocks.size(), 4u);
    // A bare fxhost runs in the plug-in's folder, where the README puts a
    // clip and a folder for its frames.
    const std::string pluginFolder = root + "/build/effects/torvalen";
    test_movies::MovieRecipe recipe = test_movies::mpeg4Recipe();
    recipe.width = 64;
    recipe.height = 48;
    ASSERT_TRUE(test_movies::writeMovie(pluginFolder + "/clip.mp4", recipe));
    fs::create_directory(pluginFolder + "/out");
    for (const std::string& b : blocks) {
        SCOPED_TRACE(b);
        const std::string script = root + "/example.sh";
        writeFile(script, b);
        const std::string errors = root + "/errors.txt";
        // Only a block that starts with the bare command runs in the plug-in's folder; all others
        // run from the root, including those that start with cd or mkdir.
        const std::string folder = b.rfind("fxhost ", 0) == 0 ? pluginFolder : root;
        // The -e makes the shell stop at the first command that fails, so a failure early in a
        // block is not hidden by a later success. The blocks run in the README's order with one
        // home and one tree, so an example can use what an earlier one made.
        const int status = std::system(("cd '" + folder + "' && HOME='" + home + "' PATH='" + root +
                                        "/build/host':\"$PATH\" sh -e '" + script + "' >/dev/null 2>'" + errors + "'")
                                           .c_str());
        EXPECT_EQ(statusOf(status), 0) << readFile(errors);
    }
    // These files are made by the examples themselves, which shows that the commands did their
    // work and did not merely exit with 0.
    EXPECT_EQ(readFile(pluginFolder + "/out/f0011.png").substr(1, 3), "PNG");
    EXPECT_EQ(readFile(root + "/out/torvalen_sample.png").substr(1, 3), "PNG");
    EXPECT_TRUE(exists(home + "/Documents/Kestrine/Torvalen/Torvalen Presets/Wavy.qtn"));
    fs::remove_all(root);
    fs::remove_all(home);
}
